#include "Sidebar.h"

#include "MainWindow/MainWindowModel.h"
#include "MainWindow/Palette/PaletteDropData.h"
#include "MainWindow/Palette/PaletteRowMenu.h"
#include "MainWindow/Palette/SidebarDrop.h"
#include "MainWindow/WindowImport.h"
#include "State/AppState.h"
#include "State/ExtractRequest.h"
#include "State/Library.h"
#include "Views/ContextMenu.h"
#include "Views/Icon.h"
#include "Views/IconView.h"
#include "Views/MiddleElidedLabel.h"
#include "Views/SidebarRow.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace tessik {
namespace {

constexpr int routeRole = SidebarList::routeRole;
constexpr int paletteRole = SidebarList::paletteRole;

QVariant routeValue(const MainWindowRoute& route) {
    return int(route.kind);
}

QFont headerFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 12.0 / 13.0);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

Sidebar::Sidebar(AppState& state, MainWindowModel& model, QWidget* parent)
    : QWidget(parent), m_state(state), m_model(model), m_tree(state.library(), model) {
    setObjectName(QStringLiteral("sidebar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new SidebarList(this);
    m_list->setObjectName(QStringLiteral("sidebarList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setItemDelegate(new SidebarRowDelegate(m_list));
    switchOffSelectionHighlight(m_list);
    m_list->setMouseTracking(true);
    applyGround();
    layout->addWidget(m_list);
    m_rowSheet = new QWidget(m_list->viewport());
    m_rowSheet->setObjectName(QStringLiteral("paletteRows"));

    m_addButton = new QToolButton(this);
    m_addButton->setObjectName(QStringLiteral("newPaletteMenu"));
    m_addButton->setIcon(makeIcon(Icon::add));
    m_addButton->setIconSize(QSize(14, 14));
    m_addButton->setAutoRaise(true);
    m_addButton->setPopupMode(QToolButton::InstantPopup);
    m_addButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_addButton->setToolTip(QStringLiteral("New palette, or import a CSS/tokens file"));
    auto* menu = new QMenu(m_addButton);
    AppState* s = &state;
    MainWindowModel* m = &model;
    menu->addAction(QStringLiteral("New Palette"), this, [this] { newPalette(std::nullopt); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("From Image, Camera or Website…"), this, [m] {
        ExtractRequest request;
        request.source = ExtractRequest::Source::image;
        m->setExtractRequest(request);
    });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Import from File…"), this, [s] { s->importPalettesFromPanel(); });
    m_addButton->setMenu(menu);

    m_list->acceptsExternal = [](const QMimeData& data) {
        return SidebarDrop::accepts(data) || PaletteDropData::canRead(data);
    };
    m_list->onExternalDrop = [this](const QDropEvent& event) {
        const QMimeData& data = *event.mimeData();
        const QListWidgetItem* item = m_list->itemAt(event.position().toPoint());
        const bool onRow = item && item->data(routeRole).toInt() == int(MainWindowRoute::Kind::palette) &&
                           !item->data(paletteRole).toString().isEmpty();
        // Files always go to the import, wherever they land.
        if (onRow && WindowImport::localFiles(data).isEmpty())
            return SidebarDrop::dropOnRow(QUuid(item->data(paletteRole).toString()),
                                          PaletteDropData::entries(data), m_state);
        return SidebarDrop::dropOnList(data, m_state, m_model);
    };
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QListWidgetItem* item = m_list->itemAt(at);
        if (!item || item->data(routeRole).toInt() != int(MainWindowRoute::Kind::palette)) return;
        const auto palette = m_state.library().palette(QUuid(item->data(paletteRole).toString()));
        if (!palette) return;
        PaletteRowMenu::Hooks hooks;
        hooks.rename = [this](const QUuid& id) { m_tree.startRename(id); };
        hooks.newSubPalette = [this](const QUuid& id) { newPalette(id); };
        QMenu* menu = PaletteRowMenu::build(*palette, m_state, m_model, hooks, this);
        menu->setObjectName(QStringLiteral("paletteRowMenu"));
        ContextMenu::popup(menu, m_list->viewport()->mapToGlobal(at));
    });

    m_list->onMove = [this](int sourceRow, int destinationRow) {
        const int source = sourceRow - m_firstPaletteRow;
        // The rows follow every change as it happens, so the tree's rows now are the rows shown.
        const auto visible = m_tree.visiblePalettes();
        const int destination = std::clamp(destinationRow - m_firstPaletteRow, 0, int(visible.size()));
        if (source < 0 || source >= visible.size()) return;
        m_tree.moveVisible(visible, {source}, destination);
    };
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (m_syncing || !item || !(item->flags() & Qt::ItemIsSelectable)) return;
        const auto kind = MainWindowRoute::Kind(item->data(routeRole).toInt());
        if (kind == MainWindowRoute::Kind::palette)
            m_model.setRoute(MainWindowRoute::palette(QUuid(item->data(paletteRole).toString())));
        else
            m_model.setRoute(MainWindowRoute{kind, {}});
    });
    const auto renameRow = [this](QListWidgetItem* item) {
        if (item && item->data(routeRole).toInt() == int(MainWindowRoute::Kind::palette))
            m_tree.startRename(QUuid(item->data(paletteRole).toString()));
    };
    connect(m_list, &QListWidget::itemDoubleClicked, this, renameRow);
    m_list->onRenameKey = renameRow;
    m_list->onDisclosureKey = [this](QListWidgetItem* item, SidebarTree::DisclosureKey key) {
        if (item->data(routeRole).toInt() != int(MainWindowRoute::Kind::palette)) return false;
        const qsizetype index = m_list->row(item) - m_firstPaletteRow;
        if (index < 0 || index >= m_shown.size()) return false;
        const SidebarTree::VisibleRow& row = m_shown[index].row;
        const SidebarTree::VisibleRow* next = index + 1 < m_shown.size() ? &m_shown[index + 1].row : nullptr;
        const auto step = SidebarTree::disclosureStep(row, m_tree.isExpanded(row.id), next, key);
        using Kind = SidebarTree::DisclosureStep::Kind;
        switch (step.kind) {
        case Kind::open:
        case Kind::close:
            m_tree.setExpanded(step.id, step.kind == Kind::open);
            break;
        case Kind::select:
            m_model.setRoute(MainWindowRoute::palette(step.id));
            break;
        case Kind::none:
            break;
        }
        // A palette row's keys never fall through: the list would move the
        // selection sideways, which a tree does not.
        return true;
    };
    // A command from outside the window (the menu's "New Palette") asks for
    // its palette's name field; a request made before the window was built
    // is taken once it is.
    const auto takeRenameRequest = [this] {
        const std::optional<QUuid> id = m_model.renameRequest();
        if (!id) return;
        m_model.setRenameRequest(std::nullopt);
        m_tree.startRename(*id);
    };
    connect(&model, &MainWindowModel::renameRequestChanged, this, takeRenameRequest);

    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &Sidebar::realizeRowsInView);
    m_list->onGeometries = [this] { followRowGeometries(); };
    m_list->viewport()->installEventFilter(this);
    connect(&state.library(), &Library::palettesChanged, this, &Sidebar::sync);
    connect(&m_tree, &SidebarTree::expandedChanged, this, &Sidebar::sync);
    connect(&m_tree, &SidebarTree::renamingChanged, this, &Sidebar::sync);
    connect(&model, &MainWindowModel::routeChanged, this, [this] {
        m_tree.revealSelection(m_model.route()); // syncs when it opened something
        selectRoute();
    });
    m_tree.revealSelection(model.route());

    // The section rows stay; the palette rows between them follow the library.
    addHeader(QStringLiteral("Library"));
    addRouteRow(QStringLiteral("Recent picks"), Icon::history, MainWindowRoute::history());
    addHeader(QStringLiteral("Palettes"), m_addButton);
    m_firstPaletteRow = m_list->count();
    addHeader(QStringLiteral("Tools"));
    addRouteRow(QStringLiteral("Scale"), Icon::generator, MainWindowRoute::scale());
    addRouteRow(QStringLiteral("Design System"), Icon::system, MainWindowRoute::system());
    sync();
    takeRenameRequest();
}

// The sidebar's ground: the control background with the text colour at 4 %
// over it, from the sidebar's own palette, so it follows a change of appearance.
void Sidebar::applyGround() {
    QPalette ground = palette();
    const QColor base = ground.color(QPalette::Base), ink = ground.color(QPalette::Text);
    const auto mix = [](int a, int b) { return int(a * 0.96 + b * 0.04 + 0.5); };
    ground.setColor(QPalette::Base, QColor(mix(base.red(), ink.red()), mix(base.green(), ink.green()),
                                           mix(base.blue(), ink.blue())));
    m_list->setPalette(ground);
}

void Sidebar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_list) applyGround();
}

void Sidebar::addHeader(const QString& title, QWidget* trailing) {
    auto* item = new QListWidgetItem(m_list);
    item->setFlags(Qt::NoItemFlags);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(SidebarRowStyle::fillInset, 8, SidebarRowStyle::fillInset, 2);
    auto* label = new QLabel(title, row);
    label->setFont(headerFont(font()));
    label->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(label);
    layout->addStretch();
    if (trailing) {
        trailing->setParent(row);
        trailing->show();
        layout->addWidget(trailing);
    }
    item->setSizeHint(row->sizeHint());
    m_list->setItemWidget(item, row);
}

void Sidebar::addRouteRow(const QString& title, Icon icon, const MainWindowRoute& route) {
    auto* item = new QListWidgetItem(title, m_list);
    item->setData(SidebarRowDelegate::IconRole, toRawValue(icon));
    item->setData(routeRole, routeValue(route));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setSizeHint(QSize(0, 28));
}

int Sidebar::rowOf(const MainWindowRoute& route) const {
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        if (!(item->flags() & Qt::ItemIsSelectable) || item->data(routeRole).toInt() != int(route.kind))
            continue;
        if (route.kind != MainWindowRoute::Kind::palette ||
            QUuid(item->data(paletteRole).toString()) == route.paletteID)
            return i;
    }
    return -1;
}

void Sidebar::selectRoute() {
    m_syncing = true;
    const auto route = m_model.route();
    const int row = route ? rowOf(*route) : -1;
    if (row < 0) {
        m_list->clearSelection();
        m_list->setCurrentRow(-1);
    } else {
        m_list->setCurrentRow(row);
        m_list->scrollToItem(m_list->item(row));
    }
    m_syncing = false;
}

void Sidebar::newPalette(const std::optional<QUuid>& parent) {
    m_tree.newPalette(parent);
}

bool Sidebar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && watched != m_list->viewport()) {
        const auto* name = watched->findChild<MiddleElidedLabel*>(QStringLiteral("paletteName"));
        if (name && name->isShortened()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                               TextElision::bounded(name->wholeText(), name->font()),
                               static_cast<QWidget*>(watched));
            return true;
        }
        return false;
    }
    if (watched == m_list->viewport() && event->type() == QEvent::Resize) {
        // A taller sidebar shows more rows; they need widgets before they
        // paint. Rows keep their places whatever the height.
        realizeRowsInView();
        const auto* resize = static_cast<QResizeEvent*>(event);
        m_list->followViewportWidth(resize->oldSize().width(), resize->size().width());
        return false;
    }
    if (watched == m_renameField && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_tree.cancelRename();
        m_list->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tessik
