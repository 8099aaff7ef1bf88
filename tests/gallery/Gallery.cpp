// The widget gallery. Without arguments it opens the window; with
// --screenshot it saves views-gallery.png and the all-formats sheet (whole,
// searched, no match) in the artefacts folder and exits (77 without a display).

#include "Foundation/Clock.h"
#include "Foundation/DebounceTimer.h"
#include "Palettes/FileStore.h"
#include "Platform/Appearance.h"
#include "Platform/FakeWorkspace.h"
#include "Platform/UserDefaults.h"
#include "Platform/UserDefaultsMemory.h"
#include "Platform/Workspace.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/AllFormatsSheet.h"
#include "Views/AnchoredMenuButton.h"
#include "Views/ApplicationStyle.h"
#include "Views/Badge.h"
#include "Views/Checkerboard.h"
#include "Views/ColorInputField.h"
#include "Views/EmptyState.h"
#include "Views/FlowLayout.h"
#include "Views/FormatRow.h"
#include "Views/IconView.h"
#include "Views/InfoTip.h"
#include "Views/LegibleControlsStyle.h"
#include "Views/SectionTitle.h"
#include "Views/SegmentedControl.h"
#include "Views/SidebarRow.h"
#include "Views/SwatchTile.h"
#include "Views/ViewAsMenu.h"
#include "Views/ViewStyle.h"
#include "support/Artifacts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

using namespace tessik;

namespace {

// Holds what the widgets are built on. The members stand in order of need: each later one is made
// from earlier ones, and destruction in reverse order takes the state down before the library, and
// the library before the store and its folder.
struct Services {
    std::shared_ptr<MemoryDefaultsStorage> storage = std::make_shared<MemoryDefaultsStorage>();
    UserDefaults defaults{storage, QStringLiteral("app.tessik.gallery")};
    AppSettings settings{defaults};
    // A second set of preferences with a simulation on, for the active looks.
    std::shared_ptr<MemoryDefaultsStorage> simulatingStorage = std::make_shared<MemoryDefaultsStorage>();
    UserDefaults simulatingDefaults{simulatingStorage, QStringLiteral("app.tessik.gallery.simulating")};
    AppSettings simulating{simulatingDefaults};
    // The folder is removed with its contents when this struct is destroyed, so files written
    // there do not outlive the run.
    QTemporaryDir dataDir;
    FileStore store{dataDir.path()};
    // Held by pointer because it can only be made in the constructor body, once its own services
    // have been put together.
    std::unique_ptr<Library> library;
    FakeWorkspace workspace;
    std::unique_ptr<AppState> state;

    Services() {
        // Changes only the second set of preferences; the first stays at its defaults, so panel()
        // can show both.
        simulating.setVisionSimulation(ColorVision::deuteranopia);
        Library::Services services;
        services.clock = &SystemClock::shared();
        services.flushTimer = std::make_unique<QtDebounceTimer>();
        library = std::make_unique<Library>(store, 200, std::move(services));
        state = std::make_unique<AppState>(settings, *library, defaults, workspace);
    }
};

// Adds a small gap, the title and the content to the column. The column is the layout of a page,
// so the page becomes the parent of both widgets and deletes them.
void addSection(QVBoxLayout* column, const QString& title, QWidget* content) {
    column->addSpacing(6);
    column->addWidget(new SectionTitle(title));
    column->addWidget(content);
}

// Puts the widgets side by side, centred vertically. The returned box owns them through its layout
// but has no parent itself, so the caller has to place it in a layout.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 10) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets)
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    // The stretch at the end takes the spare width, so the widgets stay together at the start of
    // the row.
    layout->addStretch(1);
    return box;
}

// Fills a grid with everything allIcons() gives, at one size, with the raw name as tool tip. The
// column count divides the index, so it must be above zero.
QWidget* iconGrid(double size, int columns) {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    int i = 0;
    for (Icon icon : allIcons()) {
        auto* view = new IconView(icon, size);
        view->setToolTip(toRawValue(icon));
        // Row and column come from the running index: with 16 columns, index 17 lands in row 1,
        // column 1.
        layout->addWidget(view, i / columns, i % columns);
        ++i;
    }
    // This column lies just past the last icon; it takes the spare width, so the icons keep close
    // together.
    layout->setColumnStretch(columns, 1);
    return grid;
}

// Builds a sample tree with plain rows, a group that is expanded, a group that is not, and a
// selected child row.
QWidget* sidebar() {
    auto* model = new QStandardItemModel;
    auto item = [](const QString& title, const char* icon) {
        auto* it = new QStandardItem(title);
        it->setData(QString::fromLatin1(icon), SidebarRowDelegate::IconRole);
        return it;
    };
    auto* palettes = item(QStringLiteral("Palettes"), "library");
    palettes->appendRow(item(QStringLiteral("Brand"), "palette"));
    palettes->appendRow(item(QStringLiteral("Web safe"), "palette"));
    model->appendRow(item(QStringLiteral("Recent picks"), "history"));
    model->appendRow(palettes);
    auto* closed = item(QStringLiteral("Archive"), "library");
    closed->appendRow(item(QStringLiteral("Old"), "palette"));
    model->appendRow(closed);
    model->appendRow(item(QStringLiteral("Generator"), "generator"));
    auto* tree = new SidebarTreeView;
    // A Qt view does not own its model, so the model is made a child of the tree and goes with it.
    model->setParent(tree);
    tree->setModel(model);
    tree->expand(model->index(1, 0));
    // The inner index is Palettes at row 1, so this selects its first child, Brand.
    tree->setCurrentIndex(model->index(0, 0, model->index(1, 0)));
    tree->setFixedSize(220, 160);
    // The viewport is a widget of its own, so both have to stop filling their ground for the
    // page's colour to show behind the rows.
    tree->setAutoFillBackground(false);
    tree->viewport()->setAutoFillBackground(false);
    return tree;
}

// Builds one page of samples from top to bottom in the given palette. It is called once for light
// and once for dark; both pages share one state and one simulating set of preferences, and differ
// in palette and heading.
QWidget* panel(AppState& state, AppSettings& simulating, const QPalette& palette, const QString& name) {
    auto* page = new QWidget;
    page->setPalette(palette);
    // A plain child widget shows its parent's ground unless it fills its own. The two pages share
    // one window, so each has to paint its own colour.
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(4);
    auto* title = new QLabel(name);
    title->setFont(styledFont(TextStyle::headline));
    column->addWidget(title);

    addSection(column, QStringLiteral("Icons at 16"), iconGrid(16, 16));
    addSection(
        column, QStringLiteral("Icons at 9 and 24"),
        row({new IconView(Icon::chevronDown, 9), new IconView(Icon::check, 9), new IconView(Icon::pick, 9),
             new IconView(Icon::copy, 9), new IconView(Icon::pick, 24), new IconView(Icon::palette, 24),
             new IconView(Icon::settings, 24), new IconView(Icon::shieldOK, 24),
             new IconLabel(QStringLiteral("Export"), Icon::export_, 16),
             new InfoTip(QStringLiteral("Copies use the default format, never the simulated colour."))}));

    // Controls as the program's style draws them: edges that can be seen on
    // this ground, the chosen segment in the accent colour, a text too long
    // for its control shortened with an ellipsis.
    auto* unchecked = new QCheckBox(QStringLiteral("Name colors"));
    auto* checked = new QCheckBox(QStringLiteral("Neutrals"));
    checked->setChecked(true);
    auto* radio = new QRadioButton(QStringLiteral("Loupe"));
    radio->setChecked(true);
    auto* otherRadio = new QRadioButton(QStringLiteral("Sampler"));
    // The group makes the two radio buttons exclude each other. It does not own them, so it gets
    // the page as its parent to be deleted with it.
    auto* radios = new QButtonGroup(page);
    radios->addButton(radio);
    radios->addButton(otherRadio);
    // Made in the page: a style sheet takes the palette the button has when it is applied.
    auto* segmentsBox = new QWidget(page);
    auto* segmentsRow = new QHBoxLayout(segmentsBox);
    segmentsRow->setContentsMargins(0, 0, 0, 0);
    segmentsRow->setSpacing(0);
    // A button group is exclusive by default, so these checkable buttons act as one choice:
    // checking one releases the other.
    auto* segments = new QButtonGroup(page);
    for (const char* text : {"OKLCH", "HSB", "RGB"}) {
        auto* segment = new QPushButton(QString::fromUtf8(text), segmentsBox);
        segment->setCheckable(true);
        segments->addButton(segment);
        segmentsRow->addWidget(segment);
    }
    // The group lists its buttons in the order they were added, so OKLCH starts as the chosen one.
    segments->buttons().constFirst()->setChecked(true);
    styleAsSegments(segments->buttons());
    auto* field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Untitled"));
    field->setFixedWidth(90);
    auto* combo = new QComboBox;
    combo->addItem(
        QStringLiteral("Design tokens for the marketing site, print stylesheet and email templates"));
    // With this policy the width comes from the 12-character minimum below and not from the entry,
    // so the long text cannot fit and has to be shortened.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    setTextElideMode(combo, Qt::ElideMiddle);
    addSection(column, QStringLiteral("Controls"),
               row({unchecked, checked, radio, otherRadio, segmentsBox, field, combo}));

    auto* selected = new SwatchTile(state, ColorValue::sRGB8(90, 130, 230), 36, 8, true);
    // The tiles cover opaque sRGB, an alpha of 0.45 and a Display P3 green that lies outside sRGB:
    // converted, its red component would be negative.
    addSection(column, QStringLiteral("Tiles and badges"),
               row({new SwatchTile(state, ColorValue::sRGB8(255, 127, 80), 36, 8, false),
                    new SwatchTile(state, ColorValue::sRGB8(20, 160, 120, 0.45), 36, 8, false), selected,
                    new SwatchTile(state, ColorValue::displayP3(0.1, 0.9, 0.2), 36, 8, false),
                    new Badge(QStringLiteral("Linked"), QColor(0, 122, 255)),
                    new Badge(QStringLiteral("Outside sRGB"), QColor(255, 149, 0))}));

    auto* rows = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(2);
    const ColorValue coral = ColorValue::sRGB8(255, 127, 80);
    auto* hovered = new FormatRow(state, *ColorFormat::builtIn(QStringLiteral("css-rgb")), coral, 80);
    // The hover and copied looks are switched on from code, as nobody points at or clicks the rows
    // in a screenshot run.
    hovered->hoveringForTesting().set(true);
    auto* copied = new FormatRow(state, *ColorFormat::builtIn(QStringLiteral("css-oklch")), coral, 80);
    copied->copiedForTesting().set(true);
    rowColumn->addWidget(new FormatRow(state, ColorFormat::hex(), coral, 80));
    rowColumn->addWidget(hovered);
    rowColumn->addWidget(copied);
    addSection(column, QStringLiteral("Format rows"), rows);

    auto* valid = new ColorInputField(coral, QStringLiteral("Hex or CSS color"));
    auto* invalid = new ColorInputField(coral, QStringLiteral("Hex or CSS color"));
    // Marked once on screen (a field that comes on screen starts from its colour).
    QTimer::singleShot(0, invalid, [invalid] {
        invalid->setText(QStringLiteral("not a colour"));
        // Setting text from code does not count as typing in Qt, so the signal is sent by hand
        // before the text is committed.
        emit invalid->textEdited(invalid->text());
        invalid->commit();
    });
    valid->setFixedWidth(130);
    invalid->setFixedWidth(130);
    // The menu comes from a function, not a ready object: each call makes a new one without a
    // parent.
    auto* more = new AnchoredMenuButton(
        [] {
            auto* menu = new QMenu;
            menu->addAction(QStringLiteral("New palette with this color…"));
            return menu;
        },
        new IconView(Icon::more, 16));
    addSection(column, QStringLiteral("Controls"), row({valid, invalid, more}));
    // The disclosure needs its state when it is made, so the state starts without a parent and is
    // given to the disclosure afterwards, to be deleted with it. The closed state below can name
    // that disclosure as parent at once.
    UIState<bool>* open = new UIState<bool>(true);
    auto* disclosure = new SidebarDisclosure(open);
    open->setParent(disclosure);
    addSection(column, QStringLiteral("View as (normal, simulating) and disclosures"),
               row({new ViewAsMenu(state.settings(), false), new ViewAsMenu(state.settings(), true),
                    new ViewAsMenu(simulating, false), new ViewAsMenu(simulating, true), disclosure,
                    new SidebarDisclosure(new UIState<bool>(false, disclosure))}));

    auto* flow = new QWidget;
    auto* flowLayout = new FlowLayout(flow, 6);
    for (const char* text :
         {"Steps 10", "Hue 210°", "Chroma 0.12", "Lightness curve", "Name", "Save as palette"})
        flowLayout->addWidget(new QPushButton(QString::fromUtf8(text)));
    // The height of wrapped rows depends on the width, so the layout is asked for its height at
    // the same 330 the widget is fixed to. The buttons have to be in the layout by then.
    flow->setFixedWidth(330);
    flow->setFixedHeight(flowLayout->heightForWidth(330));

    auto* checker = new Checkerboard;
    checker->setFixedSize(40, 26);
    addSection(column, QStringLiteral("Sidebar, flow layout, checkerboard"), row({sidebar(), flow, checker}));

    auto* empty = new EmptyState(QStringLiteral("No color selected"),
                                 QStringLiteral("Select a swatch to see its formats, contrast and names."));
    auto* small = new EmptyState(std::nullopt, QStringLiteral("Generate a scale to see it here."), true);
    empty->setFixedHeight(190);
    small->setFixedHeight(190);
    addSection(column, QStringLiteral("Empty states"), row({empty, small}, 0));
    // Spare height collects at the bottom, so the sections stay packed at the top of the page.
    column->addStretch(1);
    return page;
}

} // namespace

// Builds both pages in one window, then either runs until the user ends it or saves the pictures
// through a chain of timers. A screenshot run returns 1 if a picture could not be saved.
int main(int argc, char** argv) {
    const bool screenshot = argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--screenshot");
    // This has to come before QApplication, which ends the program itself when it cannot open a
    // display.
    if (screenshot && qEnvironmentVariableIsEmpty("DISPLAY")) return 77;
    QApplication app(argc, argv);
    QApplication::setStyle(makeApplicationStyle());
    // Declared before the window, so it is destroyed after it: the widgets are gone before the
    // state and preferences they were built on.
    Services services;
    AppState& state = *services.state;

    QWidget window;
    window.setWindowTitle(QStringLiteral("Tessik widget gallery"));
    auto* sides = new QHBoxLayout(&window);
    sides->setContentsMargins(0, 0, 0, 0);
    sides->setSpacing(0);
    sides->addWidget(
        panel(state, services.simulating, QtAppearance::lightPalette(), QStringLiteral("Light")));
    sides->addWidget(panel(state, services.simulating, QtAppearance::darkPalette(), QStringLiteral("Dark")));

    // Made in both modes: the button opens it in the window run, and the timers show it in the
    // screenshot run.
    auto* sheet = new AllFormatsSheet(state, ColorValue::sRGB8(255, 127, 80), &window);
    if (!screenshot) {
        auto* open = new QPushButton(QStringLiteral("All formats…"), &window);
        QObject::connect(open, &QPushButton::clicked, sheet, &QDialog::open);
        // Placed by hand on top of the pages, outside the layout; a screenshot run goes without
        // it, so it covers nothing in the picture.
        open->move(8, 8);
    }
    window.show();
    if (!screenshot) return app.exec();

    int status = 0;
    // The waits let layout, painting and the zero-delay timers from panel() finish before each
    // grab. Capturing by reference holds because these locals outlive the event loop below.
    QTimer::singleShot(300, [&] {
        // A failed save only sets the status; the chain goes on, so the later pictures are still
        // tried.
        if (!window.grab().save(testing::artifactPath(QStringLiteral("views-gallery.png")))) status = 1;
        sheet->show();
        QTimer::singleShot(200, [&] {
            if (!sheet->grab().save(testing::artifactPath(QStringLiteral("views-all-formats.png"))))
                status = 1;
            // The text has capitals and spaces around it, so the picture also shows how the search
            // treats both.
            sheet->searchFieldForTesting()->setText(QStringLiteral("  RGB  "));
            QTimer::singleShot(100, [&] {
                if (!sheet->grab().save(
                        testing::artifactPath(QStringLiteral("views-all-formats-search.png"))))
                    status = 1;
                sheet->searchFieldForTesting()->setText(QStringLiteral(" teal? "));
                QTimer::singleShot(100, [&] {
                    if (!sheet->grab().save(
                            testing::artifactPath(QStringLiteral("views-all-formats-none.png"))))
                        status = 1;
                    sheet->close();
                    // Quitting in the innermost timer ends the event loop only after the last
                    // picture, and main() then returns the collected status.
                    app.quit();
                });
            });
        });
    });
    app.exec();
    return status;
}
