#include "HistoryView.h"

#include "Foundation/Clock.h"
#include "MainWindow/History/HistoryPageActions.h"
#include "MainWindow/MainWindowModel.h"
#include "MainWindow/PageHeader.h"
#include "MainWindow/Swatches/SwatchGridLayout.h"
#include "MainWindow/Palette/SwatchList.h"
#include "MainWindow/Swatches/SwatchSelectionMenu.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"

#include "Views/FlowLayout.h"
#include "Views/IconView.h"
#include "Views/SwatchTile.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessik {
namespace {

// The empty history: the pick icon, "No picks yet" and how to pick.
class EmptyHistory final : public QWidget {
public:
    explicit EmptyHistory(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("history.empty"));
        auto* layout = new QVBoxLayout(this);
        layout->addStretch();
        layout->addWidget(new IconView(Icon::pick, 44, this), 0, Qt::AlignHCenter);
        m_title = new QLabel(HistoryPage::emptyTitle, this);
        QFont font = m_title->font();
        font.setPointSizeF(font.pointSizeF() * 1.3);
        font.setWeight(QFont::DemiBold);
        m_title->setFont(font);
        m_title->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_title);
        m_text = new QLabel(this);
        m_text->setObjectName(QStringLiteral("history.emptyText"));
        m_text->setAlignment(Qt::AlignCenter);
        m_text->setWordWrap(true);
        m_text->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(m_text);
        layout->addStretch();
    }
    QLabel* text() const { return m_text; }

private:
    QLabel* m_title;
    QLabel* m_text;
};

// One pick: its tile and "#RRGGBB" below; the whole cell takes the clicks.
class PickCell final : public QWidget {
public:
    PickCell(AppState& state, const Swatch& pick, int side, bool selected, QWidget* parent)
        : QWidget(parent), m_id(pick.id) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        tile = new SwatchTile(state, pick.color, side, 10, selected, this);
        layout->addWidget(tile);
        auto* caption = new QLabel(QStringLiteral("#") + pick.color.hex().toUpper(), this);
        QFont font = caption->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        caption->setFont(font);
        caption->setForegroundRole(QPalette::PlaceholderText);
        caption->setFixedWidth(side);
        // A caption wider than the tile shrinks, down to three quarters of its size.
        const double fits = double(side) / std::max(1, caption->fontMetrics().horizontalAdvance(caption->text()));
        if (fits < 1) {
            font.setPointSizeF(font.pointSizeF() * std::max(fits, 0.75));
            caption->setFont(font);
        }
        layout->addWidget(caption);
        setAccessibleName(pick.displayName() + QStringLiteral(", ") + pick.color.roughDescription());
    }
    std::function<void(const QUuid&, Qt::KeyboardModifiers)> clicked;
    std::function<void(const QUuid&, const QPoint&)> contextMenu;
    SwatchTile* tile;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && clicked) clicked(m_id, event->modifiers());
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (contextMenu) contextMenu(m_id, event->globalPos());
    }

private:
    QUuid m_id;
};

} // namespace

int HistoryView::tileSide(double width, double zoom) { return int(SwatchGridRules::tileSize(width, zoom)); }

HistoryView::HistoryView(AppState& state, MainWindowModel& model, QWidget* parent, const Clock* clock)
    : QWidget(parent), m_state(state), m_model(model), m_clock(clock ? *clock : SystemClock::shared()),
      m_selection(state, model) {
    setObjectName(QStringLiteral("page.history"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    const PageTitles pageTitles = makePageTitles(HistoryPage::title, header);
    m_title = pageTitles.title;
    m_subtitle = pageTitles.subtitle;
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    m_save = pageButton(HistoryPage::saveTitle, Icon::addToPalette, HistoryPage::saveHelp, header);
    m_save->setObjectName(QStringLiteral("saveAsPalette"));
    m_more = makeMoreButton(header);
    m_more->setObjectName(QStringLiteral("more"));
    m_moreMenu = m_more->menu();
    row->addWidget(m_save, 0, Qt::AlignTop);
    row->addWidget(m_more, 0, Qt::AlignTop);
    layout->addWidget(header);

    m_content = new QStackedWidget(this);
    auto* empty = new EmptyHistory(m_content);
    m_emptyText = empty->text();
    m_content->addWidget(empty);
    m_list = new SwatchList(state, model, m_content);
    m_list->fillContextMenu = [this](QMenu& menu, const QList<Swatch>& swatches) {
        SwatchSelectionMenu::build(menu, m_state, m_model, swatches, SwatchSource::history());
    };
    m_content->addWidget(m_list);
    m_grid = new QScrollArea(m_content);
    m_grid->setObjectName(QStringLiteral("history.grid"));
    m_grid->setWidgetResizable(true);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_content->addWidget(m_grid);
    layout->addWidget(m_content, 1);

    connect(m_save, &QToolButton::clicked, this, [this] { HistoryPage::saveAsPalette(m_state, m_model); });
    connect(m_moreMenu, &QMenu::aboutToShow, this, &HistoryView::rebuildMoreMenu);
    connect(&state.library(), &Library::historyChanged, this, &HistoryView::refresh);
    connect(&model, &MainWindowModel::swatchLayoutChanged, this, &HistoryView::refresh);
    connect(&model, &MainWindowModel::gridZoomChanged, this, &HistoryView::refresh);
    connect(&model, &MainWindowModel::selectedSwatchIDsChanged, this, &HistoryView::updateSelection);
    connect(&state.settings(), &AppSettings::pickHotKeyChanged, this, &HistoryView::refresh);
    rebuildMoreMenu();
    refresh();
}

bool HistoryView::showsEmptyState() const { return m_content->currentIndex() == 0; }
bool HistoryView::showsList() const { return m_content->currentWidget() == m_list; }

QStringList HistoryView::groupTitles() const {
    QStringList out;
    for (const QLabel* label : m_groupTitles) out << label->text();
    return out;
}

void HistoryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

void HistoryView::refresh() {
    const QList<Swatch>& picks = m_state.library().history().entries;
    m_subtitle->setText(HistoryPage::subtitle(picks.size()));
    m_save->setEnabled(!picks.isEmpty());
    m_more->setEnabled(!picks.isEmpty());
    m_selection.setSwatches(picks, SwatchSource::history());
    if (picks.isEmpty()) {
        m_emptyText->setText(HistoryPage::emptyDescription(m_state.settings().pickHotKey()));
        m_content->setCurrentIndex(0);
        m_shown.clear();
        return;
    }
    const auto groups = HistoryPage::groups(m_state.library(), m_clock.now());
    if (SwatchGridRules::showsList(width(), m_model.swatchLayout())) {
        m_list->setContent(picks, false, SwatchTableGroup::dates(groups), SwatchSource::history());
        m_content->setCurrentWidget(m_list);
        return;
    }
    // The page's own width: the scroll area is laid out only after this runs.
    const int side = tileSide(width() - 2 * 20 - m_grid->verticalScrollBar()->sizeHint().width(), m_model.gridZoom());
    if (picks != m_shown || side != m_tileSide || m_gridContent == nullptr) {
        m_shown = picks;
        m_tileSide = side;
        rebuildGrid();
    }
    m_content->setCurrentWidget(m_grid);
}

void HistoryView::rebuildGrid() {
    m_groupTitles.clear();
    m_tiles.clear();
    m_tileIDs.clear();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("history.gridContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(groupSpacing);
    const QList<Swatch> picks = m_shown;
    for (const auto& group : HistoryPage::groups(m_state.library(), m_clock.now())) {
        auto* block = new QWidget(content);
        auto* blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(0, 0, 0, 0);
        blockLayout->setSpacing(10);
        auto* headerRow = new QHBoxLayout;
        headerRow->setSpacing(8);
        auto* title = new QLabel(group.title, block);
        QFont bold = title->font();
        bold.setWeight(QFont::DemiBold);
        title->setFont(bold);
        title->setForegroundRole(QPalette::PlaceholderText);
        auto* count = new QLabel(QString::number(group.entries.size()), block);
        QPalette faint = count->palette();
        QColor tertiary = faint.color(QPalette::PlaceholderText);
        tertiary.setAlphaF(tertiary.alphaF() * 0.6);
        faint.setColor(QPalette::WindowText, tertiary);
        count->setPalette(faint);
        auto* line = new QFrame(block);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setForegroundRole(QPalette::Mid);
        auto* titles = new QHBoxLayout;
        titles->setSpacing(5);
        titles->addWidget(title);
        titles->addWidget(count);
        headerRow->addLayout(titles);
        headerRow->addWidget(line, 1);
        blockLayout->addLayout(headerRow);
        m_groupTitles.append(title);

        auto* tiles = new QWidget(block);
        auto* flow = new FlowLayout(tiles, tileSpacing);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const Swatch& pick : group.entries) {
            auto* cell = new PickCell(m_state, pick, m_tileSide, m_model.selectedSwatchIDs().contains(pick.id), tiles);
            cell->clicked = [this](const QUuid& id, Qt::KeyboardModifiers modifiers) {
                m_selection.clickTile(id, modifiers);
            };
            cell->contextMenu = [this, picks](const QUuid& id, const QPoint& at) {
                const auto it = std::find_if(picks.begin(), picks.end(), [&](const Swatch& s) { return s.id == id; });
                if (it == picks.end()) return;
                QMenu menu;
                SwatchSelectionMenu::build(menu, m_state, m_model, SwatchSelection::menuTargets(m_model, *it, picks),
                                           SwatchSource::history());
                menu.exec(at);
            };
            flow->addWidget(cell);
            m_tiles.append(cell->tile);
            m_tileIDs.append(pick.id);
        }
        blockLayout->addWidget(tiles);
        column->addWidget(block);
    }
    column->addStretch(1);
    m_gridContent = content;
    m_grid->setWidget(content); // deletes the previous content
}

void HistoryView::updateSelection() {
    const QSet<QUuid>& selected = m_model.selectedSwatchIDs();
    for (int i = 0; i < m_tiles.size(); ++i) m_tiles[i]->setSelected(selected.contains(m_tileIDs[i]));
}

void HistoryView::rebuildMoreMenu() {
    m_moreMenu->clear();
    AppState* state = &m_state;
    QAction* copy = m_moreMenu->addAction(HistoryPage::copyAllTitle(m_state));
    connect(copy, &QAction::triggered, this, [state] { HistoryPage::copyAll(*state); });
    m_moreMenu->addSeparator();
    QAction* clear = m_moreMenu->addAction(HistoryPage::clearTitle);
    clear->setObjectName(QStringLiteral("clear"));
    // Queued: the question runs after the menu has closed.
    connect(clear, &QAction::triggered, this, [state] { HistoryPage::clear(*state); }, Qt::QueuedConnection);
}

} // namespace tessik
