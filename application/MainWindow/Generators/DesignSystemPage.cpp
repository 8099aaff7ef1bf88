/*
 * Builds the design-system page and keeps its widgets in step with MainWindowModel. Control edits
 * go to that model, directly or through the page model m_page; the signals that come back run the
 * refresh methods, which write the state into the widgets. Scales take one step more: m_page
 * regenerates them and emits scalesChanged, which leads to refreshScales. The constructor creates
 * the widgets first, then connects the signals, and finally runs the four refreshes, which rely on
 * those widgets being there. Seed chips are rebuilt on each refresh, while scale strips are
 * reused.
 */
#include "DesignSystemPage.h"

#include "MainWindow/Generators/GeneratorActions.h"
#include "MainWindow/Generators/GeneratorParts.h"
#include "MainWindow/Generators/ScaleStrip.h"
#include "MainWindow/MainWindowModel.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/ContextMenu.h"
#include "Views/DestructiveMenuStyle.h"
#include "Views/FocusMark.h"
#include "Views/IconView.h"
#include "Views/InfoTip.h"
#include "Views/MenuAction.h"
#include "Views/SegmentedControl.h"
#include "Views/SwatchTile.h"
#include "Views/ViewStyle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

namespace tessik {
namespace {

constexpr std::array<int, 3> hueChoices{8, 12, 16};

QLabel* title(const QString& text, QWidget* parent) {
    return new QLabel(text, parent);
}

} // namespace

SeedChip::SeedChip(AppState& state, DesignSystemPageModel& page, int index, const ColorValue& color,
                   QWidget* parent)
    : QWidget(parent), m_state(state), m_page(page), m_index(index), m_color(color) {
    setFixedSize(22, 22);
    // The help text is rendered once, here. A chip therefore shows a new default format only after
    // refreshSeeds has replaced it.
    setToolTip(page.seedHelp(index));
    setAccessibleName(page.seedHelp(index));
}

void SeedChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSwatchTile(painter, QRectF(0, 0, 22, 22), m_color, m_state.shown(m_color), 6, false, palette());
    // Index 0 is the brand colour; the other seeds carry no marker.
    if (m_index != 0) return;
    // The brand marker: a white dot with a faint shadow, top right.
    const QRectF dot(22 - 3 - 5, 3, 5, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 84));
    // Growing the 5-pixel dot by 0.8 on each side gives a dark disc 6.6 pixels wide, which leaves
    // a thin rim around the white dot drawn over it. The dot spans 14 to 19 across and 3 to 8
    // down.
    painter.drawEllipse(dot.adjusted(-0.8, -0.8, 0.8, 0.8));
    painter.setBrush(Qt::white);
    painter.drawEllipse(dot);
}

void SeedChip::fillMenu(QMenu& menu) {
    // The actions capture the page model and the index, not the chip. The index matches the seed's
    // place in the list because refreshSeeds builds new chips whenever the seeds change.
    DesignSystemPageModel* page = &m_page;
    const int i = m_index;
    menu.addAction(new MenuAction(
        QStringLiteral("Pick again…"), [page, i] { page->pickAgain(i); }, &menu));
    // The first seed is the brand colour already, so the item would do nothing there.
    if (i != 0)
        menu.addAction(new MenuAction(
            QStringLiteral("Make brand color"), [page, i] { page->makeBrand(i); }, &menu));
    menu.addSeparator();
    auto* remove = new MenuAction(
        QStringLiteral("Remove"), [page, i] { page->removeSeed(i); }, &menu);
    remove->setObjectName(QStringLiteral("removeSeed"));
    // The last remaining seed can't be removed. The item shows this by being disabled, and
    // removeSeed checks the same limit itself.
    remove->setEnabled(page->canRemoveSeeds());
    markDestructive(remove);
    menu.addAction(remove);
}

void SeedChip::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    fillMenu(menu);
    ContextMenu::exec(menu, event->globalPos());
}

DesignSystemPage::DesignSystemPage(AppState& state, MainWindowModel& model, QWidget* parent)
    : QWidget(parent), m_state(state), m_model(model), m_page(state, model) {
    setObjectName(QStringLiteral("page.system"));
    // With this function set, the page model's go() calls it after a save or an update instead of
    // setting the route on the main model directly.
    m_page.navigate = navigateLater(model);
    const PageFrame frame = makePageFrame(this);
    QVBoxLayout* page = frame.page;
    m_save = new SaveControl(
        QStringLiteral("Save the system as a palette with one sub-palette per hue"),
        [this] { m_page.save(); },
        [this] {
            // The source is looked up again at the moment of the click, since the palette may have
            // left the library since the control was last refreshed. In that case nothing is
            // updated, and refreshSource brings the control back in line.
            if (const auto source = m_page.sourcePalette()) m_page.update(*source);
            refreshSource();
        },
        this);
    endActionBar(
        frame, m_save, QStringLiteral("Export the system as CSS, Tailwind, Swift, Figma variables…"),
        [this] { m_page.exportSystem(); }, this);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("systemScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No Tab stop of its own, which would show nothing: it scrolls to the
    // control Tab reaches.
    scroll->setFocusPolicy(Qt::NoFocus);
    keepFocusInView(scroll);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);

    // Seeds row.
    auto* seedsTitle = title(QStringLiteral("Seeds"), content);
    useSecondaryInk(seedsTitle);
    m_chipBox = new QWidget(content);
    m_chipRow = new QHBoxLayout(m_chipBox);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(8);
    auto* add = new QToolButton(content);
    add->setObjectName(QStringLiteral("addSeedButton"));
    add->setIcon(makeIcon(Icon::add));
    add->setIconSize(QSize(14, 14));
    add->setPopupMode(QToolButton::InstantPopup);
    add->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    add->setToolTip(QStringLiteral(
        "Add a seed. The first is the brand color; others take over the hue nearest to them."));
    m_addMenu = new QMenu(add);
    m_addMenu->addAction(new MenuAction(
        QStringLiteral("Pick from screen…"), [this] { m_page.pickNewSeed(); }, m_addMenu));
    m_addMenu->addAction(new MenuAction(
        QStringLiteral("Current color"), [this] { m_page.addCurrentColor(); }, m_addMenu));
    m_addMenu->addAction(new MenuAction(
        QStringLiteral("Paste"), [this] { m_page.pasteSeed(); }, m_addMenu));
    add->setMenu(m_addMenu);
    m_name = makeNameField(model.systemName(), content);
    // textEdited reports typing but not setText, so refreshSeeds can fill the field without the
    // text being sent back to the model.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model.setSystemName(text); });
    m_pasteErrorLabel = new QLabel(QStringLiteral("No color on the clipboard"), content);
    m_pasteErrorLabel->setObjectName(QStringLiteral("pasteError"));
    m_pasteErrorLabel->setFont(styledFont(TextStyle::caption));
    useSecondaryInk(m_pasteErrorLabel);
    QWidget* seedsRow = controlGroup(content, 8, {seedsTitle, m_chipBox, add, m_name, m_pasteErrorLabel});

    // Hues: 8, 12 or 16; another stored count checks none of them.
    auto* hueBox = new QWidget(content);
    auto* hueRow = new QHBoxLayout(hueBox);
    hueRow->setContentsMargins(0, 0, 0, 0);
    hueRow->setSpacing(0);
    hueRow->addWidget(title(QStringLiteral("Hues"), hueBox));
    hueRow->addSpacing(6);
    m_hues = new QButtonGroup(this);
    for (int count : hueChoices) {
        // Push buttons, as every segmented chooser: a tool button under a
        // style sheet draws no focus mark.
        auto* segment = new QPushButton(hueBox);
        segment->setObjectName(QStringLiteral("hues%1").arg(count));
        segment->setText(QString::number(count));
        segment->setCheckable(true);
        // The hue count doubles as the button's id. idClicked then delivers the count itself, and
        // refreshSettings can find the button with button(count).
        m_hues->addButton(segment, count);
        hueRow->addWidget(segment);
    }
    styleAsSegments(m_hues->buttons());
    // idClicked comes from a click and not from setChecked, so refreshSettings does not write to
    // the model through this connection.
    connect(m_hues, &QButtonGroup::idClicked, this, [this](int count) { m_model.setSystemHueCount(count); });

    // Parameters.
    m_range = new QComboBox(content);
    m_range->setObjectName(QStringLiteral("rangePicker"));
    for (ScaleRange range : allScaleRanges())
        m_range->addItem(displayName(range));
    // activated fires when the user chooses an entry, not on setCurrentIndex. The index is looked
    // up in the same list that filled the box, so both must keep the same order; this holds for
    // the shades and gamut boxes below too.
    connect(m_range, &QComboBox::activated, this,
            [this](int i) { m_model.setSystemRange(allScaleRanges().at(std::size_t(i))); });
    m_shades = new QComboBox(content);
    m_shades->setObjectName(QStringLiteral("shadesPicker"));
    for (auto naming : DesignSystemGenerator::allStepNamings())
        m_shades->addItem(DesignSystemGenerator::displayName(naming));
    connect(m_shades, &QComboBox::activated, this, [this](int i) {
        m_model.setSystemSteps(DesignSystemGenerator::allStepNamings().at(std::size_t(i)));
    });
    m_gamut = new QComboBox(content);
    m_gamut->setObjectName(QStringLiteral("gamutPicker"));
    for (auto gamut : DesignSystemGenerator::allGamuts())
        m_gamut->addItem(DesignSystemGenerator::displayName(gamut));
    connect(m_gamut, &QComboBox::activated, this,
            [this](int i) { m_model.setSystemGamut(DesignSystemGenerator::allGamuts().at(std::size_t(i))); });
    m_neutrals = new QCheckBox(QStringLiteral("Neutrals"), content);
    m_neutrals->setObjectName(QStringLiteral("neutralsBox"));
    m_neutrals->setToolTip(QStringLiteral("Adds a grey ramp and one tinted toward the brand hue"));
    // Unlike the signals of the other controls, toggled also fires when refreshSettings calls
    // setChecked. The value it sends then is the one just read from the model.
    connect(m_neutrals, &QCheckBox::toggled, this, [this](bool on) { m_model.setSystemNeutrals(on); });
    auto* footnoteBox = new QWidget(content);
    m_footnoteSlot = new QHBoxLayout(footnoteBox);
    m_footnoteSlot->setContentsMargins(0, 0, 0, 0);
    // The parameters are separate groups so that a narrow page wraps them.
    const QList<QWidget*> parameters{
        controlGroup(content, 6, {title(QStringLiteral("Range"), content), m_range}),
        controlGroup(content, 6, {title(QStringLiteral("Shades"), content), m_shades}),
        controlGroup(content, 6, {title(QStringLiteral("Gamut"), content), m_gamut}), m_neutrals,
        footnoteBox};

    // The two counts cover the seven widgets of the joined list in order: the seeds row and the
    // hue box, then the five parameters. A widget added to the first group needs the 2 raised as
    // well.
    m_controls = new TwoArrangements(QList<QWidget*>{seedsRow, hueBox} + parameters,
                                     {2, int(parameters.size())}, std::nullopt, 12, 10, content);
    m_controls->setObjectName(QStringLiteral("controlsRow"));
    column->addWidget(m_controls);

    auto* strips = new QWidget(content);
    strips->setObjectName(QStringLiteral("strips"));
    m_stripColumn = new QVBoxLayout(strips);
    m_stripColumn->setContentsMargins(0, 0, 0, 0);
    m_stripColumn->setSpacing(16);
    column->addWidget(strips);

    m_editing = new EditingLine([this] { m_page.startFresh(); }, content);
    column->addWidget(m_editing);
    column->addStretch(1);
    scroll->setWidget(content);
    page->addWidget(scroll, 1);

    // The strips follow the page model's signal and not the main model's, because the scales must
    // have been regenerated before they are read. The page model's first regeneration ran in its
    // constructor, before this connection, so refreshScales is also called once below.
    connect(&m_page, &DesignSystemPageModel::scalesChanged, this, &DesignSystemPage::refreshScales);
    connect(&model, &MainWindowModel::systemSeedsChanged, this, &DesignSystemPage::refreshSeeds);
    // A name change can alter both the field and its placeholder, which refreshSeeds sets along
    // with the chips.
    connect(&model, &MainWindowModel::systemNameChanged, this, &DesignSystemPage::refreshSeeds);
    // The array deduces one element type, so a signal added here must have the same signature as
    // the others.
    for (auto signal : {&MainWindowModel::systemHueCountChanged, &MainWindowModel::systemRangeChanged,
                        &MainWindowModel::systemStepsChanged, &MainWindowModel::systemGamutChanged,
                        &MainWindowModel::systemNeutralsChanged})
        connect(&model, signal, this, &DesignSystemPage::refreshSettings);
    connect(&model, &MainWindowModel::systemSourceIDChanged, this, &DesignSystemPage::refreshSource);
    // The palette being edited can be renamed or removed elsewhere, which changes the editing line
    // and the save control.
    connect(&state.library(), &Library::palettesChanged, this, &DesignSystemPage::refreshSource);
    connect(&m_page.pasteError(), &UIStateBase::changed, this,
            [this] { m_pasteErrorLabel->setVisible(m_page.pasteError().value()); });
    // Chip tooltips contain the seed rendered in the default format, and chip tiles are painted
    // with the simulated colour, so both settings lead to new chips.
    connect(&state.settings(), &AppSettings::defaultFormatIDChanged, this, &DesignSystemPage::refreshSeeds);
    connect(&state.settings(), &AppSettings::visionSimulationChanged, this, &DesignSystemPage::refreshSeeds);
    m_pasteErrorLabel->setVisible(false);
    refreshSeeds();
    refreshSettings();
    refreshScales();
    refreshSource();
}

// The chips are found through their parent, so no separate list has to be kept in step when
// refreshSeeds deletes them.
QList<SeedChip*> DesignSystemPage::chips() const {
    return m_chipBox->findChildren<SeedChip*>();
}

void DesignSystemPage::refreshSeeds() {
    // chips() returns a list of its own, so deleting while looping doesn't disturb the iteration.
    // Each deleted chip also leaves the layout and its parent.
    for (SeedChip* chip : chips())
        delete chip;
    const auto& seeds = m_model.systemSeeds();
    // A chip's index, colour and tooltip are fixed when it is constructed, so changed seeds need
    // new chips rather than updated ones.
    for (int i = 0; i < int(seeds.size()); ++i)
        m_chipRow->addWidget(new SeedChip(m_state, m_page, i, seeds[i], m_chipBox));
    m_chipBox->setVisible(!seeds.empty());
    // While the user types, the edit comes back here through systemNameChanged. setText would move
    // the cursor to the end, so it is skipped when the text already matches.
    if (m_name->text() != m_model.systemName()) m_name->setText(m_model.systemName());
    // The placeholder uses the page model's name, worked out from the typed name and the seeds. It
    // is the name that saving passes on, so an empty field still shows what the palette will be
    // called.
    m_name->setPlaceholderText(m_page.systemName());
}

void DesignSystemPage::refreshSettings() {
    // button() returns null for a count that has no segment, for example 10.
    QAbstractButton* checked = m_hues->button(m_model.systemHueCount());
    if (checked) {
        checked->setChecked(true);
    } else {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted while all of them are cleared and then restored for the next click.
        m_hues->setExclusive(false);
        for (QAbstractButton* button : m_hues->buttons())
            button->setChecked(false);
        m_hues->setExclusive(true);
    }
    // The boxes were filled in the order of these lists, so a value's distance from the beginning
    // is its index in the box.
    const auto& ranges = allScaleRanges();
    m_range->setCurrentIndex(
        int(std::find(ranges.begin(), ranges.end(), m_model.systemRange()) - ranges.begin()));
    m_range->setToolTip(detail(m_model.systemRange()));
    const auto& namings = DesignSystemGenerator::allStepNamings();
    m_shades->setCurrentIndex(
        int(std::find(namings.begin(), namings.end(), m_model.systemSteps()) - namings.begin()));
    const auto& gamuts = DesignSystemGenerator::allGamuts();
    m_gamut->setCurrentIndex(
        int(std::find(gamuts.begin(), gamuts.end(), m_model.systemGamut()) - gamuts.begin()));
    m_neutrals->setChecked(m_model.systemNeutrals());
}

// Blocks are added or dropped at the end until there is one per scale, and then all of them are
// refilled. m_blocks, m_blockNames and m_strips run in parallel: the same index must mean the same
// scale in each.
void DesignSystemPage::refreshScales() {
    const auto& scales = m_page.scales();
    const QStringList labels = m_page.labels();
    while (m_blocks.size() > qsizetype(scales.size())) {
        // The label and the strip are children of the block and are deleted with it, so the other
        // two lists merely drop their pointers.
        delete m_blocks.takeLast();
        m_blockNames.removeLast();
        m_strips.removeLast();
    }
    while (m_blocks.size() < qsizetype(scales.size())) {
        auto* block = new QWidget(m_stripColumn->parentWidget());
        auto* layout = new QVBoxLayout(block);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto* name = new QLabel(block);
        name->setFont(styledFont(TextStyle::callout, QFont::Medium));
        layout->addWidget(name);
        // The strip starts without colours and is filled by the loop below, as the reused ones
        // are. The callback adds two items to a shade's menu: one replaces the first seed, the
        // other appends a seed.
        auto* strip = new ScaleStrip(
            m_state, {}, {}, std::nullopt, 132,
            [this](QMenu& menu, const ColorValue& color) {
                menu.addAction(new MenuAction(
                    QStringLiteral("Use as brand color"), [this, color] { m_page.useAsBrand(color); },
                    &menu));
                menu.addAction(new MenuAction(
                    QStringLiteral("Add as seed"), [this, color] { m_page.addSeed(color); }, &menu));
            },
            block);
        layout->addWidget(strip);
        m_stripColumn->addWidget(block);
        m_blocks.append(block);
        m_blockNames.append(name);
        m_strips.append(strip);
    }
    // Reused blocks are refilled too, because a change of seeds or settings can put a different
    // scale at the same position.
    for (std::size_t i = 0; i < scales.size(); ++i) {
        m_blockNames[qsizetype(i)]->setText(scales[i].name);
        m_strips[qsizetype(i)]->setScale(scales[i].colors, labels, scales[i].seedIndex);
    }
    const QString text = m_page.footnote();
    // The tip is given its text on construction, so a new text means a new InfoTip. An unchanged
    // footnote keeps the existing one, and on the first run there is none yet.
    if (!m_footnote || m_footnote->text() != text) {
        delete m_footnote;
        m_footnote = new InfoTip(text, m_footnoteSlot->parentWidget());
        m_footnote->setObjectName(QStringLiteral("footnote"));
        m_footnoteSlot->addWidget(m_footnote);
    }
}

void DesignSystemPage::refreshSource() {
    // An empty result covers a system that was never saved as well as a source no longer in the
    // library. Both hide the editing line and give the save control no source name.
    const auto source = m_page.sourcePalette();
    m_editing->setVisible(source.has_value());
    if (source) m_editing->setPaletteName(source->name);
    m_save->setSource(source ? std::optional<QString>(source->name) : std::nullopt);
}

} // namespace tessik
