/*
 * Shows the recent picks on one of three stacked pages: the empty text, the list or the grid.
 * Changes in the library, the window model and the hot key setting, and resizes too, end in
 * refresh(), which rereads the picks, updates the selection and the day groups, then chooses the
 * page. The list is handed its whole content, but the grid can be edited step by step: the groups
 * report what changed since their previous update, and showGroups() applies that as long as
 * m_gridCurrent says the grid was in line before it.
 */
#include "HistoryView.h"

#include "Foundation/Clock.h"
#include "MainWindow/History/HistoryPageActions.h"
#include "MainWindow/MainWindowModel.h"
#include "MainWindow/PageHeader.h"
#include "MainWindow/Palette/SwatchList.h"
#include "MainWindow/Swatches/SwatchGrid.h"
#include "MainWindow/Swatches/SwatchGridLayout.h"
#include "MainWindow/Swatches/SwatchGridSelection.h"
#include "MainWindow/Swatches/SwatchSelectionMenu.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"

#include "Views/ContextMenu.h"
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
        // This stretch and the one after the text share the spare height, which keeps the icon and
        // both labels in the vertical middle.
        layout->addStretch();
        layout->addWidget(new IconView(Icon::pick, 44, this), 0, Qt::AlignHCenter);
        m_title = new QLabel(HistoryPage::emptyTitle, this);
        QFont font = m_title->font();
        font.setPointSizeF(font.pointSizeF() * 1.3);
        font.setWeight(QFont::DemiBold);
        m_title->setFont(font);
        m_title->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_title);
        // Left empty here. refresh() writes the text whenever there are no picks, since it names
        // the hot key, which can change while the page exists.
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

} // namespace

// The view holds the clock by reference, so a clock passed in has to outlive it. Without one the
// shared system clock is used.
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
    // Has to be added first: refresh() and showsEmptyStateForTesting() know the empty page by its
    // index 0, and the other two by their widget.
    m_content->addWidget(empty);
    m_list = new SwatchList(state, model, m_content);
    m_list->fillContextMenu = [this](QMenu& menu, const QList<Swatch>& swatches) {
        SwatchSelectionMenu::build(menu, m_state, m_model, swatches, SwatchSource::history());
    };
    m_content->addWidget(m_list);
    // The painted swatch grid with the palette pages' selection logic; a new
    // pick changes its sections, never builds widgets.
    m_gridSelection = historyGridSelection(m_selection, model);
    m_grid = new SwatchGrid(state, model, *m_gridSelection, m_content);
    m_grid->setObjectName(QStringLiteral("history.grid"));
    m_grid->setOpensSections(false);
    m_grid->setTakesDrops(false);
    m_grid->setContextMenuHandler([this](const QList<Swatch>& targets, const QPoint& at) {
        QMenu menu(m_grid);
        SwatchSelectionMenu::build(menu, m_state, m_model, targets, SwatchSource::history());
        ContextMenu::exec(menu, at);
    });
    m_content->addWidget(m_grid);
    layout->addWidget(m_content, 1);

    connect(m_save, &QToolButton::clicked, this, [this] { HistoryPage::saveAsPalette(m_state, m_model); });
    connect(m_moreMenu, &QMenu::aboutToShow, this, &HistoryView::rebuildMoreMenu);
    connect(&state.library(), &Library::historyChanged, this, &HistoryView::refresh);
    connect(&model, &MainWindowModel::swatchLayoutChanged, this, &HistoryView::refresh);
    connect(&model, &MainWindowModel::gridZoomChanged, this, &HistoryView::refresh);
    connect(&state.settings(), &AppSettings::pickHotKeyChanged, this, &HistoryView::refresh);
    // Fills the menu once now, so it has its actions before it is first opened. After that
    // aboutToShow rebuilds it.
    rebuildMoreMenu();
    refresh();
}

// A child widget would otherwise be deleted by the QWidget base destructor, which runs after the
// members, m_gridSelection among them, are gone. Deleting the grid here puts it first, and also
// takes it out of the parent's children, so it is not deleted twice.
HistoryView::~HistoryView() {
    // The grid refers to the selection logic, which goes with the members.
    delete m_grid;
    m_grid = nullptr;
}

bool HistoryView::showsEmptyStateForTesting() const {
    return m_content->currentIndex() == 0;
}
bool HistoryView::showsListForTesting() const {
    return m_content->currentWidget() == m_list;
}

// Reads the sections the grid holds, not m_groups, so while the list or the empty page shows, the
// answer is whatever the grid was last given.
QStringList HistoryView::groupTitlesForTesting() const {
    QStringList out;
    for (const SwatchGridSection& section : m_grid->sections())
        if (section.title) out << *section.title;
    return out;
}

// The width takes part in the choice between list and grid, so a resize has to go through the
// whole choice again.
void HistoryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

void HistoryView::refresh() {
    const QList<Swatch>& picks = m_state.library().history().entries;
    m_subtitle->setText(HistoryPage::subtitle(picks.size()));
    m_save->setEnabled(!picks.isEmpty());
    m_more->setEnabled(!picks.isEmpty());
    // Handed over before any page is filled, so the selection already works on the new picks when
    // the list or the grid changes.
    m_selection.setSwatches(picks, SwatchSource::history());
    // Grouped on every change, also while another layout shows, so the
    // grid always knows what changed since it was last in line.
    const HistoryGroups::Update update = m_groups.update(picks, m_clock.now());
    if (picks.isEmpty()) {
        m_emptyText->setText(HistoryPage::emptyDescription(m_state.settings().pickHotKey()));
        m_content->setCurrentIndex(0);
        // The grid is not touched on this path, so it misses the edits in this update. Clearing
        // the flag makes the next showGroups() set all sections anew instead of applying later
        // edits to outdated ones. The list path below does the same.
        m_gridCurrent = false;
        return;
    }
    if (SwatchGridRules::showsList(width(), m_model.swatchLayout())) {
        m_list->setContent(picks, false, SwatchTableGroup::dates(m_groups.groups()), SwatchSource::history());
        m_content->setCurrentWidget(m_list);
        m_gridCurrent = false;
        return;
    }
    // Filled before it is made the current page, so the grid does not come up with its former
    // sections.
    showGroups(update, picks);
    m_content->setCurrentWidget(m_grid);
}

// Works in one of two ways: it replaces all sections, or it replays the update's edits on those
// the grid already has. The second is only valid if the grid matched the groups just before this
// update, which is what m_gridCurrent records.
void HistoryView::showGroups(const HistoryGroups::Update& update, const QList<Swatch>& picks) {
    const auto countText = [](qsizetype count) { return QString::number(count); };
    if (update.regrouped || !m_gridCurrent) {
        QList<SwatchGridSection> sections;
        for (const auto& group : m_groups.groups())
            sections.append({QUuid(), group.title, group.entries, countText(group.entries.size())});
        m_grid->setSections(QUuid(), sections, picks);
        m_gridCurrent = true;
        return;
    }
    // Reached only when the grid was in line, so without edits its sections already match and stay
    // untouched.
    if (update.edits.isEmpty()) return;
    m_grid->editSections(
        [&](QList<SwatchGridSection>& sections) {
            using Kind = HistoryGroups::Edit::Kind;
            // The order matters: an edit's indices are applied to the sections as the earlier
            // edits left them. For a first pick on a new day, insertGroup at 0 adds an empty
            // section with the count "0", and insertEntry at group 0, index 0 then puts the swatch
            // in and makes it "1".
            for (const HistoryGroups::Edit& edit : update.edits) {
                switch (edit.kind) {
                case Kind::insertGroup:
                    sections.insert(edit.group, SwatchGridSection{QUuid(), edit.title, {}, QString()});
                    break;
                case Kind::removeGroup:
                    sections.removeAt(edit.group);
                    // Skips the recount below, because edit.group no longer names the removed
                    // section. With three sections and the last removed, index 2 would be past the
                    // end; with an earlier one removed, it would name its successor.
                    continue;
                case Kind::insertEntry:
                    sections[edit.group].swatches.insert(edit.index, edit.entry);
                    break;
                case Kind::removeEntry:
                    sections[edit.group].swatches.removeAt(edit.index);
                    break;
                case Kind::replaceEntry:
                    sections[edit.group].swatches.mutableAt(edit.index) = edit.entry;
                    break;
                }
                // Recounted from the swatches after the edit rather than adjusted by one, so the
                // same lines serve inserting, removing and replacing.
                SwatchGridSection& section = sections[edit.group];
                section.detail = countText(section.swatches.size());
            }
        },
        picks);
}

// Runs each time the menu is about to open, so the copy action names the default format of that
// moment. clear() also deletes the actions the menu owns, and their connections with them, so
// repeated openings do not pile them up.
void HistoryView::rebuildMoreMenu() {
    m_moreMenu->clear();
    // The actions capture this pointer by value and use the view as their context, so a queued
    // clear is dropped if the view is destroyed before it runs.
    AppState* state = &m_state;
    QAction* copy = m_moreMenu->addAction(HistoryPage::copyAllTitle(m_state));
    connect(copy, &QAction::triggered, this, [state] { HistoryPage::copyAll(*state); });
    m_moreMenu->addSeparator();
    QAction* clear = m_moreMenu->addAction(HistoryPage::clearTitle);
    clear->setObjectName(QStringLiteral("clear"));
    // Queued: the question runs after the menu has closed.
    connect(
        clear, &QAction::triggered, this, [state] { HistoryPage::clear(*state); }, Qt::QueuedConnection);
}

} // namespace tessik
