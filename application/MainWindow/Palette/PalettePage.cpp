#include "PalettePage.h"

#include "MainWindow/MainWindowModel.h"
#include "MainWindow/NavigateLater.h"
#include "MainWindow/PageHeader.h"
#include "MainWindow/Palette/DroppedSwatches.h"
#include "MainWindow/Palette/PaletteDropData.h"
#include "MainWindow/Palette/PalettePageActions.h"
#include "MainWindow/Palette/SwatchList.h"
#include "MainWindow/PaletteDeletion.h"
#include "MainWindow/Swatches/SwatchGrid.h"
#include "MainWindow/Swatches/SwatchGridLayout.h"
#include "MainWindow/Swatches/SwatchGridSelection.h"
#include "MainWindow/Swatches/SwatchSelection.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/DestructiveMenuStyle.h"
#include "Views/IconView.h"
#include "Views/TextElision.h"

#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tessik {
namespace {

double easeOut(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return 1 - (1 - t) * (1 - t) * (1 - t);
}

// The sample tiles of the empty page: shades of the current colour that rise
// into place one after another, and a dashed tile with a plus.
class SampleTilesView final : public QWidget {
public:
    SampleTilesView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
        setObjectName(QStringLiteral("sampleTiles"));
        m_timer.setInterval(16);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            update();
            if (m_clock.elapsed() > 900) m_timer.stop();
        });
        connect(&state, &AppState::currentColorChanged, this, qOverload<>(&QWidget::update));
    }
    void setPageWidth(double width) {
        m_tiles = PalettePage::sampleTiles(width);
        setFixedSize(m_tiles.count * m_tiles.size + m_tiles.count * 12 + m_tiles.size, m_tiles.size + 8);
        update();
    }
    void appear() {
        m_clock.start();
        m_timer.start();
        update();
    }
    PalettePage::SampleTiles sampleTiles() const { return m_tiles; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ColorValue base = m_state.currentColor();
        if (base.oklch().c < 0.04) {
            const QColor accent = palette().color(QPalette::Highlight);
            base = ColorValue::sRGB8(accent.red(), accent.green(), accent.blue());
        }
        const auto colors = base.scale(m_tiles.count + 2, 0.92, 0.35, 0.85);
        const double elapsed = m_clock.isValid() ? m_clock.elapsed() / 1000.0 : 10.0;
        const double size = m_tiles.size;
        for (int i = 0; i <= m_tiles.count; ++i) {
            const bool add = i == m_tiles.count;
            const double delay = add ? 0.3 : 0.05 * i;
            const double progress = easeOut((elapsed - delay) / 0.5);
            const double lift = add ? 0 : 8 * (1 - progress);
            const QRectF rect(i * (size + 12), lift, size, size);
            painter.setOpacity(progress);
            QPainterPath path;
            path.addRoundedRect(rect, 10, 10);
            if (!add) {
                const ColorValue shown = m_state.shown(colors[size_t(i)]);
                const auto rgb = shown.rgb8();
                painter.fillPath(path, QColor(rgb[0], rgb[1], rgb[2]));
                continue;
            }
            QColor tertiary = palette().color(QPalette::WindowText);
            tertiary.setAlphaF(0.35);
            QPen pen(tertiary, 1.5);
            pen.setDashPattern({5 / 1.5, 4 / 1.5});
            painter.setPen(pen);
            QPainterPath inner;
            inner.addRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), 9.25, 9.25);
            painter.drawPath(inner);
            const QIcon plus = makeIcon(Icon::add, tertiary);
            plus.paint(&painter, QRectF(rect.center() - QPointF(9, 9), QSizeF(18, 18)).toRect());
        }
    }

private:
    AppState& m_state;
    PalettePage::SampleTiles m_tiles{3, 32};
    QElapsedTimer m_clock;
    QTimer m_timer;
};

} // namespace

// --- Empty state

EmptyPaletteView::EmptyPaletteView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("emptyPalette"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 40, 40, 40);
    outer->addStretch();
    auto* tiles = new SampleTilesView(state, this);
    m_tiles = tiles;
    outer->addWidget(tiles, 0, Qt::AlignHCenter);
    outer->addSpacing(24);
    m_titleLabel = new QLabel(QStringLiteral("No colors yet"), this);
    QFont font = m_titleLabel->font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    font.setWeight(QFont::DemiBold);
    m_titleLabel->setFont(font);
    outer->addWidget(m_titleLabel, 0, Qt::AlignHCenter);
    outer->addSpacing(6);
    m_textLabel = new QLabel(
        QStringLiteral("Pick one from the screen, add the current color, or drop a hex value anywhere here."),
        this);
    m_textLabel->setWordWrap(true);
    m_textLabel->setAlignment(Qt::AlignCenter);
    m_textLabel->setFixedWidth(340);
    m_textLabel->setFixedHeight(m_textLabel->heightForWidth(340));
    m_textLabel->setForegroundRole(QPalette::PlaceholderText);
    outer->addWidget(m_textLabel, 0, Qt::AlignHCenter);
    outer->addSpacing(24);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    m_pickButton = new QPushButton(QStringLiteral("Pick Color"), this);
    m_pickButton->setDefault(true);
    m_pickButton->setAutoDefault(true);
    m_addButton = new QPushButton(QStringLiteral("Add Current Color"), this);
    buttons->addWidget(m_pickButton);
    buttons->addWidget(m_addButton);
    buttons->addStretch();
    outer->addLayout(buttons);
    outer->addStretch();
}

void EmptyPaletteView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int textWidth = std::clamp(width() - 80, 120, 340);
    m_textLabel->setFixedWidth(textWidth);
    // As many lines as the wrapped hint needs at that width, so none is cut off.
    m_textLabel->setFixedHeight(m_textLabel->heightForWidth(textWidth));
}

void EmptyPaletteView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    static_cast<SampleTilesView*>(m_tiles)->appear();
}

// --- Page

PaletteView::PaletteView(AppState& state, MainWindowModel& model, const QUuid& paletteID, QWidget* parent)
    : QWidget(parent), m_state(state), m_model(model), m_paletteID(paletteID) {
    setObjectName(QStringLiteral("page.palette"));
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("paletteHeader"));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(12, 6, 12, 8);
    headerLayout->setSpacing(2);
    // The page's own buttons on a bar of their own, so the title and its
    // summary keep the whole width.
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    m_back = pageButton(QString(), Icon::chevronLeft, QString(), header);
    m_back->setObjectName(QStringLiteral("backButton"));
    row->addWidget(m_back);
    row->addStretch(1);
    m_pick = pageButton(QStringLiteral("Pick into palette"), Icon::pickInto,
                        QStringLiteral("Pick a color from the screen into this palette"), header);
    m_export = pageButton(QStringLiteral("Export"), Icon::export_,
                          QStringLiteral("Export as CSS, Tailwind, Swift, Figma variables…"), header);
    m_edit = pageButton(QString(), Icon::generator, QString(), header);
    m_more = makeMoreButton(header);
    m_moreMenu = m_more->menu();
    for (QToolButton* button : {m_pick, m_export, m_edit, m_more})
        row->addWidget(button);
    headerLayout->addLayout(row);
    const PageTitles pageTitles = makePageTitles(QString(), header);
    m_title = pageTitles.title;
    m_subtitle = pageTitles.subtitle;
    m_subtitle->setMinimumWidth(0);
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerLayout->addWidget(m_title);
    headerLayout->addWidget(m_subtitle);
    layout->addWidget(header);

    m_content = new QStackedWidget(this);
    m_empty = new EmptyPaletteView(state, m_content);
    m_list = new SwatchList(state, model, m_content);
    m_selection = std::make_unique<SwatchSelection>(state, model);
    m_gridSelection = gridSelection(*m_selection, model);
    m_grid = new SwatchGrid(state, model, *m_gridSelection, m_content);
    m_grid->pageDrop = [this](const QMimeData& data, bool apply) {
        if (!apply) return takesDrop(data);
        return PalettePage::dropOnPage(m_state.library(), m_paletteID, PaletteDropData::entries(data));
    };
    m_content->addWidget(m_empty);
    m_content->addWidget(m_list);
    m_content->addWidget(m_grid);
    layout->addWidget(m_content, 1);

    connect(m_back, &QToolButton::clicked, this, [this] {
        const auto parentPalette = PalettePage::parentOf(m_state.library(), m_paletteID);
        if (!parentPalette) return;
        m_model.setSelectedSwatchIDs({});
        navigateLater(m_model, MainWindowRoute::palette(parentPalette->id));
    });
    connect(m_pick, &QToolButton::clicked, this, &PaletteView::pickIntoPalette);
    connect(m_export, &QToolButton::clicked, this, [this] {
        if (const auto palette = m_state.library().palette(m_paletteID)) m_model.setExportPalette(*palette);
    });
    connect(m_edit, &QToolButton::clicked, this, [this] {
        if (const auto palette = m_state.library().palette(m_paletteID)) m_model.edit(*palette);
    });
    connect(m_moreMenu, &QMenu::aboutToShow, this, &PaletteView::rebuildMoreMenu);
    connect(m_empty->pickButton(), &QPushButton::clicked, this, &PaletteView::pickIntoPalette);
    connect(m_empty->addButton(), &QPushButton::clicked, this,
            [this] { PalettePage::addCurrentColor(m_state, m_paletteID); });

    connect(&state.library(), &Library::palettesChanged, this, &PaletteView::refresh);
    connect(&model, &MainWindowModel::swatchLayoutChanged, this, &PaletteView::refresh);
    rebuildMoreMenu();
    refresh();
}

PaletteView::~PaletteView() {
    // The grid holds on to the selection adapter: it goes first.
    delete m_grid;
    m_grid = nullptr;
}

bool PaletteView::showsEmptyState() const {
    return m_content->currentWidget() == m_empty;
}

bool PaletteView::showsList() const {
    return m_content->currentWidget() == m_list;
}

void PaletteView::pickIntoPalette() {
    Library* library = &m_state.library();
    const QUuid id = m_paletteID;
    m_state.pickHandler = [library, id](const ColorValue& color) {
        library->addSwatch(color, QString(), id);
    };
    m_state.startPicking(std::nullopt);
}

void PaletteView::refresh() {
    const Library& library = m_state.library();
    const Palette palette = PalettePage::paletteOr(library, m_paletteID);
    m_title->setText(palette.name);
    m_subtitle->setText(PalettePage::subtitle(library, m_paletteID));
    m_subtitle->setToolTip(m_subtitle->text()); // the whole of it, where the line is shortened
    const auto parentPalette = PalettePage::parentOf(library, m_paletteID);
    m_back->setVisible(parentPalette.has_value());
    if (parentPalette) {
        // The button stays a button's width: a long parent name gives way.
        constexpr double widestName = 240;
        const QString name = TextElision::elideName(parentPalette->name, widestName, m_back->font());
        m_back->setText(QStringLiteral("Back to ") + name);
        m_back->setToolTip(QStringLiteral("Back to ") +
                           TextElision::bounded(parentPalette->name, m_back->font()));
    }
    m_export->setEnabled(palette.totalCount() > 0);
    m_edit->setVisible(palette.recipe.has_value());
    if (palette.recipe) {
        const QString tool = palette.recipe->toolName();
        m_edit->setText(QStringLiteral("Edit in ") + tool);
        m_edit->setIcon(makeIcon(palette.recipe->isScale() ? Icon::generator : Icon::system));
        m_edit->setToolTip(QStringLiteral("Reopen this palette in ") + tool +
                           QStringLiteral(" and save changes back"));
    }
    m_listFilled = m_gridFilled = false;
    if (palette.totalCount() == 0) {
        static_cast<SampleTilesView*>(m_empty->tiles())->setPageWidth(width());
        m_content->setCurrentWidget(m_empty);
        return;
    }
    showContent(palette);
}

void PaletteView::showContent(const Palette& palette) {
    if (SwatchGridRules::showsList(width(), m_model.swatchLayout())) {
        if (!m_listFilled)
            m_list->setContent(palette.sharedSwatches(), true, SwatchTableGroup::palette(palette),
                               SwatchSource::palette(m_paletteID));
        m_listFilled = true;
        m_content->setCurrentWidget(m_list);
    } else {
        if (!m_gridFilled) {
            m_selection->setSwatches(palette.sharedSwatches(), SwatchSource::palette(m_paletteID));
            m_grid->setPalette(palette);
        }
        m_gridFilled = true;
        m_content->setCurrentWidget(m_grid);
    }
}

void PaletteView::rebuildMoreMenu() {
    m_moreMenu->clear();
    const QUuid id = m_paletteID;
    AppState* s = &m_state;
    MainWindowModel* m = &m_model;
    Library* library = &m_state.library();
    // Queued: the prompts and alerts run after the menu has closed.
    const auto add = [this](const QString& title, std::function<void()> run) {
        QAction* action = m_moreMenu->addAction(title);
        connect(
            action, &QAction::triggered, this, [run] { run(); }, Qt::QueuedConnection);
        return action;
    };
    add(QStringLiteral("Rename…"), [library, id] { PalettePage::rename(*library, id); });
    add(QStringLiteral("Edit description…"), [library, id] { PalettePage::editDescription(*library, id); });
    m_moreMenu->addSeparator();
    QAction* sub =
        add(QStringLiteral("New sub-palette"), [library, id] { PalettePage::newSubPalette(*library, id); });
    add(QStringLiteral("Add current color"), [s, id] { PalettePage::addCurrentColor(*s, id); });
    QAction* scale = add(QStringLiteral("Add scale of current color"),
                         [s, library, id] { PalettePage::addScale(*library, id, s->currentColor()); });
    if (!library->canAddSubPalette(id)) {
        m_moreMenu->setToolTipsVisible(true);
        for (QAction* action : {sub, scale}) {
            action->setEnabled(false);
            action->setToolTip(Library::subPaletteDepthMessage());
        }
    }
    m_moreMenu->addSeparator();
    add(QStringLiteral("Sort by hue"), [library, id] { PalettePage::sortByHue(*library, id); });
    add(QStringLiteral("Sort by lightness"), [library, id] { PalettePage::sortByLightness(*library, id); });
    add(QStringLiteral("Remove duplicates"), [library, id] { PalettePage::removeDuplicates(*library, id); });
    m_moreMenu->addSeparator();
    add(QStringLiteral("Export…"), [s, m, id] {
        if (const auto palette = s->library().palette(id)) m->setExportPalette(*palette);
    });
    add(PalettePage::copyAllTitle(m_state), [s, id] { PalettePage::copyAll(*s, id); });
    m_moreMenu->addSeparator();
    QAction* remove = add(QStringLiteral("Delete palette…"), [s, m, id] {
        if (const auto palette = s->library().palette(id)) deletePaletteWithConfirmation(*palette, *s, *m);
    });
    markDestructive(remove);
}

void PaletteView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (showsEmptyState()) static_cast<SampleTilesView*>(m_empty->tiles())->setPageWidth(width());
    // A width that crosses between list and grid only switches them: the
    // one coming back still holds the palette unless it changed since.
    else if (showsList() != SwatchGridRules::showsList(width(), m_model.swatchLayout()))
        showContent(PalettePage::paletteOr(m_state.library(), m_paletteID));
}

bool PaletteView::takesDrop(const QMimeData& data) const {
    // Only what would add a colour is accepted, so the drag source never
    // hears of a success that did not happen; files pass up to the window.
    return PaletteDropData::canRead(data) &&
           !DroppedSwatches::fresh(m_state.library(), m_paletteID, PaletteDropData::entries(data)).isEmpty();
}

void PaletteView::dragEnterEvent(QDragEnterEvent* event) {
    if (PaletteDropData::canRead(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PaletteView::dragMoveEvent(QDragMoveEvent* event) {
    if (takesDrop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PaletteView::dropEvent(QDropEvent* event) {
    const QList<DroppedSwatch> entries = PaletteDropData::entries(*event->mimeData());
    if (PalettePage::dropOnPage(m_state.library(), m_paletteID, entries))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace tessik
