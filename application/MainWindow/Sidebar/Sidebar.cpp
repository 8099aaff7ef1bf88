#include "Sidebar.h"

#include "MainWindow/MainWindowModel.h"
#include "State/AppState.h"
#include "State/ExtractRequest.h"
#include "State/Library.h"
#include "Views/Icon.h"
#include "Views/IconView.h"
#include "Views/MiddleElidedLabel.h"
#include "Views/SidebarRow.h"
#include "Views/TextEntry.h"
#include "Views/UIState.h"
#include "Views/ViewStyle.h"

#include "MainWindow/Palette/PaletteDropData.h"
#include "MainWindow/Palette/PaletteRowMenu.h"
#include "MainWindow/Palette/SidebarDrop.h"
#include "MainWindow/WindowImport.h"
#include "Views/ContextMenu.h"
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

namespace tessik {
namespace {

constexpr int routeRole = Qt::UserRole;
constexpr int paletteRole = Qt::UserRole + 1;
constexpr int indentPerLevel = 16;
// Palette rows start where the shared row look puts a route row's icon.
constexpr int rowLeading = SidebarRowStyle::fillInset + 6;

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

void SidebarList::mousePressEvent(QMouseEvent* event) {
    // A context click shows the row's menu and leaves the page as it is: the
    // list would otherwise make the clicked row current, which opens its page.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void SidebarList::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F2 && held == Qt::NoModifier && onRenameKey && currentItem()) {
        onRenameKey(currentItem());
        event->accept();
        return;
    }
    // "+" comes with Shift on most layouts.
    const bool sign = event->key() == Qt::Key_Plus || event->key() == Qt::Key_Minus;
    if ((held == Qt::NoModifier || (sign && held == Qt::ShiftModifier)) && onDisclosureKey && currentItem()) {
        std::optional<SidebarTree::DisclosureKey> key;
        switch (event->key()) {
        case Qt::Key_Right:
            key = SidebarTree::DisclosureKey::right;
            break;
        case Qt::Key_Left:
            key = SidebarTree::DisclosureKey::left;
            break;
        case Qt::Key_Plus:
            key = SidebarTree::DisclosureKey::plus;
            break;
        case Qt::Key_Minus:
            key = SidebarTree::DisclosureKey::minus;
            break;
        default:
            break;
        }
        if (key && onDisclosureKey(currentItem(), *key)) {
            event->accept();
            return;
        }
    }
    QListWidget::keyPressEvent(event);
}

void SidebarList::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() != this && acceptsExternal && acceptsExternal(*event->mimeData())) {
        event->acceptProposedAction();
        return;
    }
    QListWidget::dragEnterEvent(event);
}

void SidebarList::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() != this && acceptsExternal && acceptsExternal(*event->mimeData())) {
        event->acceptProposedAction();
        return;
    }
    QListWidget::dragMoveEvent(event);
}

void SidebarList::dropEvent(QDropEvent* event) {
    if (event->source() != this && onExternalDrop) {
        if (onExternalDrop(*event))
            event->acceptProposedAction();
        else
            event->ignore();
        return;
    }
    // Rows never move themselves: the library reorders and the list follows it.
    if (event->source() != this || !onMove) {
        event->ignore();
        return;
    }
    const int source = currentRow();
    QListWidgetItem* target = itemAt(event->position().toPoint());
    int destination = target ? row(target) : count();
    if (target && dropIndicatorPosition() == QAbstractItemView::BelowItem) ++destination;
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    const auto move = onMove;
    QTimer::singleShot(0, this, [move, source, destination] { move(source, destination); });
}

void SidebarList::followViewportWidth(int oldWidth, int newWidth) {
    if (newWidth < oldWidth) scheduleDelayedItemsLayout();
}

void SidebarList::updateGeometries() {
    QListWidget::updateGeometries();
    if (onGeometries) onGeometries();
}

QPixmap SidebarList::dragImage(QListWidgetItem* item) const {
    return item ? viewport()->grab(visualItemRect(item)) : QPixmap();
}

void SidebarList::startDrag(Qt::DropActions supportedActions) {
    QListWidgetItem* item = currentItem();
    if (!item || !(item->flags() & Qt::ItemIsDragEnabled)) return;
    QMimeData* data = model()->mimeData({indexFromItem(item)});
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(dragImage(item));
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    drag->setHotSpot(pointer - visualItemRect(item).topLeft());
    // Rows never remove themselves after a move: the drop reorders the
    // library, and the list follows it.
    drag->exec(supportedActions, defaultDropAction());
}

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

Sidebar::ShownRow Sidebar::paletteRow(const SidebarTree::VisibleRow& palette) {
    ShownRow shown;
    shown.row = palette;
    shown.renaming = m_tree.renamingID() == palette.id;
    shown.expanded = m_tree.isExpanded(palette.id);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("paletteRow"));
    shown.widget = row;
    row->setAccessibleName(accessibleLabel(palette.name, palette.count, palette.sourcePath.has_value()));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(rowLeading + palette.depth * indentPerLevel, 0, rowLeading, 0);
    layout->setSpacing(8);
    // The row is as wide as the list, never wider: in a narrow sidebar the
    // name (or its field) gives way to the last pixel before the count does.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    // The shared chevron; rows without sub-palettes keep its frame, empty.
    UIState<bool>* open = nullptr;
    if (palette.hasChildren) {
        open = new UIState<bool>(shown.expanded, row);
        const QUuid id = palette.id;
        connect(open, &UIStateBase::changed, this,
                [this, open, id] { m_tree.setExpanded(id, open->value()); });
    }
    shown.open = open;
    auto* disclosure = new SidebarDisclosure(open, row);
    disclosure->setObjectName(QStringLiteral("disclosure"));
    layout->addWidget(disclosure);

    if (shown.renaming) {
        auto* field = new QLineEdit(m_tree.renameText(), row);
        field->setObjectName(QStringLiteral("renameField"));
        TextEntry::name(field);
        field->setPlaceholderText(QStringLiteral("Name"));
        field->setFrame(false);
        field->setMinimumWidth(1);
        QFont title = field->font();
        title.setPixelSize(SidebarRowStyle::titlePixelSize);
        field->setFont(title);
        field->installEventFilter(this);
        const QUuid id = palette.id;
        connect(field, &QLineEdit::textEdited, this,
                [this](const QString& text) { m_tree.setRenameText(text); });
        // Return and losing the focus both store the name.
        // A field whose row was replaced (the list deletes it later) must not
        // end a rename that has moved on.
        QPointer<QLineEdit> self(field);
        connect(field, &QLineEdit::editingFinished, this, [this, id, self] {
            if (!self || self != m_renameField) return;
            // Return (the field still has the focus) hands the keyboard back
            // to the list, on the row just named, so F2 or the arrows go on
            // from there; a click elsewhere keeps the focus where it went.
            const bool keyboard = self->hasFocus();
            QTimer::singleShot(0, this, [this, id, keyboard] {
                m_tree.commitRename(id);
                if (keyboard) m_list->setFocus(Qt::OtherFocusReason);
            });
        });
        layout->addWidget(field, 1);
        m_renameField = field;
        QPointer<QLineEdit> guard(field);
        QTimer::singleShot(0, field, [guard] {
            if (!guard) return;
            guard->setFocus(Qt::OtherFocusReason);
            guard->selectAll();
        });
    } else {
        // A long name gives way before the count, keeping in sight what
        // tells it from the other rows ("Palette 12 with…", "… 2"); the row
        // tells it whole on hover.
        auto* name = new MiddleElidedLabel(palette.name, row);
        name->setElidesApart([this, id = palette.id] { return nameApart(id); });
        name->setObjectName(QStringLiteral("paletteName"));
        name->setMinimumWidth(1);
        name->setTextFormat(Qt::PlainText);
        QFont title = name->font();
        title.setPixelSize(SidebarRowStyle::titlePixelSize);
        name->setFont(title);
        layout->addWidget(name, 1);
        shown.name = name;
    }
    if (palette.sourcePath) {
        auto* link = new IconView(Icon::tokens, 11, row);
        link->setObjectName(QStringLiteral("linkIcon"));
        QPalette tertiary = link->palette();
        tertiary.setColor(QPalette::WindowText, withOpacity(primaryInk(tertiary), 0.3));
        link->setPalette(tertiary);
        link->setToolTip(QStringLiteral("Linked to ") + QUrl::fromLocalFile(*palette.sourcePath).fileName());
        layout->addWidget(link);
    }
    auto* count = new QLabel(QString::number(palette.count), row);
    count->setObjectName(QStringLiteral("paletteCount"));
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.85);
    small.setStyleHint(QFont::Monospace);
    count->setFont(small);
    count->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(count);
    shown.count = count;
    for (QWidget* child : row->findChildren<QLabel*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The labels let the pointer through to the list (hover, drag), so the
    // row asks for the name's tooltip on their behalf.
    row->installEventFilter(this);
    return shown;
}

void Sidebar::insertPaletteRow(qsizetype index, const SidebarTree::VisibleRow& row) {
    auto* item = new QListWidgetItem;
    item->setData(routeRole, int(MainWindowRoute::Kind::palette));
    item->setData(paletteRole, row.id.toString());
    item->setData(Qt::AccessibleTextRole, accessibleLabel(row.name, row.count, row.sourcePath.has_value()));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
    item->setSizeHint(QSize(0, 28));
    m_list->insertItem(m_firstPaletteRow + int(index), item);
    ShownRow shown;
    shown.row = row;
    shown.renaming = m_tree.renamingID() == row.id;
    shown.expanded = m_tree.isExpanded(row.id);
    m_shown.insert(index, shown);
}

void Sidebar::updateRow(qsizetype index, const SidebarTree::VisibleRow& row) {
    ShownRow& shown = m_shown[index];
    const bool renaming = m_tree.renamingID() == row.id;
    const bool expanded = m_tree.isExpanded(row.id);
    if (shown.row == row && shown.renaming == renaming && shown.expanded == expanded) return;
    QListWidgetItem* item = m_list->item(m_firstPaletteRow + int(index));
    const QString label = accessibleLabel(row.name, row.count, row.sourcePath.has_value());
    if (item->data(Qt::AccessibleTextRole).toString() != label) item->setData(Qt::AccessibleTextRole, label);
    if (!shown.widget) {
        shown.row = row;
        shown.renaming = renaming;
        shown.expanded = expanded;
        return; // it gets its widget when it comes near the view
    }
    if (row.depth != shown.row.depth || row.hasChildren != shown.row.hasChildren ||
        row.sourcePath != shown.row.sourcePath || renaming != shown.renaming) {
        // The replaced widget goes later; its rename field no longer counts.
        forgetRenameFieldOf(shown);
        const bool placed = shown.placed;
        dropRow(index);
        shown = paletteRow(row);
        if (placed) placeRow(index);
        return;
    }
    shown.row = row;
    shown.expanded = expanded;
    shown.widget->setAccessibleName(label);
    if (shown.name) shown.name->setText(row.name);
    shown.count->setText(QString::number(row.count));
    // The chevron turns with the tree (a reveal opens ancestors); setting the
    // state it already has does nothing.
    if (shown.open) shown.open->set(expanded);
}

void Sidebar::forgetRenameFieldOf(const ShownRow& shown) {
    // Only the row's own field: another row may have started a rename since.
    if (m_renameField && shown.widget && shown.widget->isAncestorOf(m_renameField)) m_renameField = nullptr;
}

void Sidebar::sync() {
    m_syncing = true;
    m_realizing = true; // the rows are in flux until the end
    const int scroll = m_list->verticalScrollBar() ? m_list->verticalScrollBar()->value() : 0;
    const QList<SidebarTree::VisibleRow> rows = m_tree.visibleRows();

    if (appendRows(rows)) {
        finishSync(scroll);
        return;
    }
    // Rows that are no longer shown go first, so the rest only need moving,
    // inserting and updating.
    QSet<QUuid> wanted;
    wanted.reserve(rows.size());
    for (const auto& row : rows)
        wanted.insert(row.id);
    for (qsizetype i = m_shown.size() - 1; i >= 0; --i) {
        if (wanted.contains(m_shown[i].row.id)) continue;
        forgetRenameFieldOf(m_shown[i]);
        dropRow(i);
        delete m_list->takeItem(m_firstPaletteRow + int(i));
        m_shown.removeAt(i);
    }
    QSet<QUuid> shownIDs;
    shownIDs.reserve(m_shown.size());
    for (const ShownRow& shown : m_shown)
        shownIDs.insert(shown.row.id);

    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QUuid& id = rows[i].id;
        if (i >= m_shown.size() || m_shown[i].row.id != id) {
            if (!shownIDs.contains(id)) {
                insertPaletteRow(i, rows[i]);
                shownIDs.insert(id);
                continue;
            }
            // Shown further down: the item moves up, its widget with it.
            qsizetype from = i + 1;
            while (m_shown[from].row.id != id)
                ++from;
            m_list->model()->moveRow(QModelIndex(), m_firstPaletteRow + int(from), QModelIndex(),
                                     m_firstPaletteRow + int(i));
            m_shown.move(from, i);
        }
        updateRow(i, rows[i]);
    }
    finishSync(scroll);
}

bool Sidebar::appendRows(const QList<SidebarTree::VisibleRow>& rows) {
    // The usual change of a big library, a palette added at the end, keeps
    // every shown row where it is: one pass finds that without the sets.
    if (rows.size() < m_shown.size()) return false;
    for (qsizetype i = 0; i < m_shown.size(); ++i)
        if (m_shown[i].row.id != rows[i].id) return false;
    for (qsizetype i = m_shown.size(); i < rows.size(); ++i)
        insertPaletteRow(i, rows[i]);
    for (qsizetype i = 0; i < rows.size(); ++i)
        updateRow(i, rows[i]);
    return true;
}

TextElision::Apart Sidebar::nameApart(const QUuid& id) const {
    if (!m_namesApart) {
        QStringList names;
        names.reserve(m_shown.size());
        for (const ShownRow& shown : m_shown)
            names.append(shown.row.name);
        // Most changes (a colour added, a count) leave every name as it was:
        // where they part is then what it was.
        if (m_namesApartIDs.size() == m_shown.size() && names == m_namesApartFor) {
            bool sameRows = true;
            for (qsizetype i = 0; i < m_shown.size() && sameRows; ++i)
                sameRows = m_namesApartIDs[i] == m_shown[i].row.id;
            if (sameRows) {
                m_namesApart = m_namesApartKept;
                return m_namesApart->value(id);
            }
        }
        // Only what could show on the widest screen is compared.
        const QList<TextElision::Apart> aparts =
            TextElision::apart(names, TextElision::mostShownOnScreen(font()));
        m_namesApart.emplace();
        m_namesApart->reserve(m_shown.size());
        for (qsizetype i = 0; i < m_shown.size(); ++i)
            m_namesApart->insert(m_shown[i].row.id, aparts[i]);
        m_namesApartFor = names;
        m_namesApartKept = *m_namesApart;
        m_namesApartIDs.clear();
        m_namesApartIDs.reserve(m_shown.size());
        for (const ShownRow& shown : m_shown)
            m_namesApartIDs.append(shown.row.id);
    }
    return m_namesApart->value(id);
}

void Sidebar::finishSync(int scroll) {
    m_syncing = false;
    // The names shown may have changed: those that give way ask again, and
    // only a row whose shortening moved is drawn again.
    m_namesApart.reset();
    // Rows held out of view work theirs out when they come back.
    for (const ShownRow& shown : std::as_const(m_shown))
        if (shown.name && shown.placed) shown.name->refreshShown();
    // The current item follows its row through inserts and moves: only a
    // selection that no longer matches the route is set again (and scrolled to).
    const auto route = m_model.route();
    const QListWidgetItem* current = m_list->currentItem();
    const bool selectionHolds = route && current && current->isSelected() &&
                                current->data(routeRole).toInt() == int(route->kind) &&
                                (route->kind != MainWindowRoute::Kind::palette ||
                                 QUuid(current->data(paletteRole).toString()) == route->paletteID);
    if (!selectionHolds) {
        selectRoute();
        if (m_list->verticalScrollBar()) m_list->verticalScrollBar()->setValue(scroll);
    }
    m_realizing = false;
    realizeRowsInView();
}

void Sidebar::realizeRowsInView() {
    if (m_realizing || m_shown.isEmpty()) return;
    m_realizing = true;
    // The palette rows the viewport shows, and a few more either side so a
    // small scroll finds them ready.
    constexpr int spare = 8;
    const QRect view = m_list->viewport()->rect();
    const auto paletteIndexAt = [&](const QPoint& point, qsizetype fallback) {
        const QModelIndex index = m_list->indexAt(point);
        return index.isValid() ? qsizetype(index.row() - m_firstPaletteRow) : fallback;
    };
    qsizetype first = paletteIndexAt(view.topLeft(), 0);
    // Past the list's end (or before its first layout) the rows that would fit count.
    qsizetype last =
        paletteIndexAt(view.bottomLeft(), first + view.height() / SidebarRowStyle::minimumHeight + 1);
    // Above the palette rows the section rows show: the range starts at the first.
    first = std::clamp<qsizetype>(first - spare, 0, m_shown.size() - 1);
    last = std::clamp<qsizetype>(last + spare, first, m_shown.size() - 1);
    // A row made once stays made, up to `keptRows`, parked while out of
    // view: coming back costs it a move, not its widgets.
    qsizetype made = 0;
    for (const ShownRow& shown : std::as_const(m_shown))
        if (shown.widget) ++made;
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        ShownRow& shown = m_shown[i];
        const bool inView = (i >= first && i <= last) || shown.renaming;
        if (inView) {
            if (shown.placed) continue;
            if (!shown.widget) {
                shown = paletteRow(shown.row);
                ++made;
            }
            placeRow(i);
        } else if (shown.widget && made > keptRows) {
            dropRow(i);
            --made;
        } else if (shown.placed) {
            holdRow(i);
        }
    }
    m_realizing = false;
}

namespace {
// Where parked rows wait: left of the sheet, where nothing is drawn.
constexpr int parkedX = -30000;
} // namespace

QRect Sidebar::rowRect(qsizetype index) const {
    return m_list->visualItemRect(m_list->item(m_firstPaletteRow + int(index)))
        .translated(0, m_list->contentOffset());
}

void Sidebar::placeRow(qsizetype index) {
    ShownRow& shown = m_shown[index];
    QWidget* row = shown.widget;
    if (row->parentWidget() != m_rowSheet) row->setParent(m_rowSheet);
    row->setGeometry(rowRect(index));
    // Shown once, when first placed: a parked row stays shown.
    if (row->isHidden()) row->show();
    shown.placed = true;
}

void Sidebar::holdRow(qsizetype index) {
    ShownRow& shown = m_shown[index];
    shown.widget->move(parkedX, 0);
    shown.placed = false;
}

void Sidebar::dropRow(qsizetype index) {
    ShownRow& shown = m_shown[index];
    if (shown.widget) {
        shown.widget->hide();
        shown.widget->deleteLater();
    }
    shown = ShownRow{shown.row, shown.renaming, shown.expanded};
}

void Sidebar::followRowGeometries() {
    const QRect view = m_list->viewport()->rect();
    m_rowSheet->setGeometry(0, -m_list->contentOffset(), view.width(),
                            std::max(m_list->contentHeight(), view.height()));
    for (qsizetype i = 0; i < m_shown.size(); ++i)
        if (m_shown[i].placed) m_shown[i].widget->setGeometry(rowRect(i));
}

QWidget* Sidebar::paletteRowWidget(int listRow) const {
    const qsizetype index = listRow - m_firstPaletteRow;
    if (index < 0 || index >= m_shown.size() || !m_shown[index].placed) return nullptr;
    return m_shown[index].widget;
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
