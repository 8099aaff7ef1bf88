/*
 * Shows the scale generator and keeps its widgets in step with the window model. Edits go round in
 * one direction: a control writes to the model, the model's change signal calls refresh(), and
 * that sets the controls, strip and table from the model again. A second path, refreshSource(),
 * follows the edited palette and sets the editing line and the save control. The scale last drawn
 * is kept in m_shown, and saving or updating writes that one.
 */
#include "ScaleGeneratorPage.h"

#include "Color/NamedColors.h"
#include "MainWindow/Generators/GeneratorActions.h"
#include "MainWindow/Generators/GeneratorParts.h"
#include "MainWindow/Generators/ScaleStrip.h"
#include "MainWindow/Generators/StepTableView.h"
#include "MainWindow/MainWindowModel.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "State/ScaleRules.h"
#include "Views/ColorInputField.h"
#include "Views/InfoTip.h"
#include "Views/MenuAction.h"
#include "Views/SwatchTile.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessik {

ScaleGeneratorPage::ScaleGeneratorPage(AppState& state, MainWindowModel& model, QWidget* parent)
    : QWidget(parent), m_state(state), m_model(model), m_generator(state, model) {
    setObjectName(QStringLiteral("page.scale"));
    // update() still calls refreshSource() after the generator has navigated, so the page must
    // outlive that call.
    m_generator.navigate = navigateLater(model);
    const PageFrame frame = makePageFrame(this);
    QVBoxLayout* page = frame.page;
    frame.actions->addWidget(actionButton(
        QStringLiteral("expandButton"), QStringLiteral("Expand into a design system"), Icon::system,
        QStringLiteral("Use this base as the brand color of a full design system"),
        [this] { m_generator.expandIntoSystem(); }, this));
    m_save = new SaveControl(
        QStringLiteral("Save the scale as a new palette"), [this] { save(); }, [this] { update(); }, this);
    endActionBar(
        frame, m_save, QStringLiteral("Export the scale as CSS, Tailwind, Swift, Figma variables…"),
        [this] { m_generator.exportScale(); }, this);

    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("controlsArea"));
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);

    // Base controls.
    m_baseTile = new SwatchTile(state, model.generatorBase(), 22, 6, false, area);
    m_baseField = new ColorInputField(model.generatorBase(), QStringLiteral("#hex, rgb(), oklch()…"), area);
    m_baseField->setObjectName(QStringLiteral("baseField"));
    m_baseField->setAccessibleName(QStringLiteral("Base color"));
    m_baseField->setFixedWidth(130);
    // Writes to the model alone; tile, field, strip and table follow through refresh().
    connect(m_baseField, &ColorInputField::colorCommitted, this,
            [this](const ColorValue& color) { m_model.setGeneratorBase(color); });
    m_name = makeNameField(model.generatorName(), area);
    // textEdited fires for typing but not for setText(), so refresh() can fill the field without
    // writing back to the model.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model.setGeneratorName(text); });
    auto* current = new QPushButton(QStringLiteral("Current"), area);
    current->setObjectName(QStringLiteral("currentButton"));
    current->setToolTip(QStringLiteral("Use the last picked color as the base"));
    connect(current, &QPushButton::clicked, this, [this] { m_generator.useCurrentColor(); });
    QWidget* base = controlGroup(area, 12, {m_baseTile, m_baseField, m_name, current});

    // Scale controls.
    auto* stepsTitle = new QLabel(QStringLiteral("Steps"), area);
    m_steps = new QSpinBox(area);
    m_steps->setObjectName(QStringLiteral("stepsField"));
    m_steps->setAccessibleName(QStringLiteral("Steps"));
    m_steps->setRange(MainWindowModel::minimumSteps, MainWindowModel::maximumSteps);
    m_steps->setAlignment(Qt::AlignRight);
    // Set before the connection below, so filling in the first value doesn't write to the model.
    // valueChanged also fires for setValue(), unlike the signals used for the name and the range.
    m_steps->setValue(model.generatorSteps());
    connect(m_steps, &QSpinBox::valueChanged, this, [this](int steps) { m_model.setGeneratorSteps(steps); });
    m_range = new QComboBox(area);
    m_range->setObjectName(QStringLiteral("rangePicker"));
    m_range->setAccessibleName(QStringLiteral("Range"));
    // The items follow the order of allScaleRanges(); the handler below and refresh() both rely on
    // it to turn an index into a range and back.
    for (ScaleRange range : allScaleRanges())
        m_range->addItem(displayName(range));
    // activated fires for a user's choice, not for setCurrentIndex(), so refresh() starts no new
    // round.
    connect(m_range, &QComboBox::activated, this,
            [this](int index) { m_model.setGeneratorRange(allScaleRanges().at(std::size_t(index))); });
    auto* info =
        new InfoTip(QStringLiteral("Lightness steps evenly in OKLCH and the hue never moves, so every step "
                                   "reads as the same color. The dot marks the step closest to your base. "
                                   "Click a step to copy it."),
                    area);
    info->setToolTip(QStringLiteral("Number of steps in the scale, 3 to 12. 11 is Tailwind's 50…950."));
    auto* stepsGroup = controlGroup(area, 4, {stepsTitle, m_steps});
    auto* rangeTitle = new QLabel(QStringLiteral("Range"), area);
    QWidget* rangeGroup = controlGroup(area, 6, {rangeTitle, m_range});
    QWidget* scale = controlGroup(area, 12, {stepsGroup, rangeGroup, info});

    // Side by side the groups stand at least 16 apart; when that doesn't fit, {1, 1} gives each
    // its own line, 10 apart. The row spacing of 12 counts as part of the 16, not on top of it.
    m_controls = new TwoArrangements({base, scale}, {1, 1}, 16, 12, 10, area);
    m_controls->setObjectName(QStringLiteral("controlsRow"));
    column->addWidget(m_controls);

    m_strip = new ScaleStrip(
        state, {}, {}, std::nullopt, 132,
        [this](QMenu& menu, const ColorValue& color) {
            menu.addAction(new MenuAction(
                QStringLiteral("Use as base"), [this, color] { m_generator.useAsBase(color); }, &menu));
        },
        area);
    m_strip->setObjectName(QStringLiteral("scaleStrip"));
    column->addWidget(m_strip);

    m_editing = new EditingLine([this] { m_generator.startFresh(); }, area);
    column->addWidget(m_editing);
    page->addWidget(area);

    m_table = new StepTableView(
        state, [this](const ColorValue& color) { m_generator.useAsBase(color); }, this);
    m_table->setObjectName(QStringLiteral("stepTable"));
    page->addWidget(m_table, 1);

    // The name is listed too, because its field must follow when startFresh() clears it.
    for (auto signal : {&MainWindowModel::generatorBaseChanged, &MainWindowModel::generatorStepsChanged,
                        &MainWindowModel::generatorRangeChanged, &MainWindowModel::generatorNameChanged})
        connect(&model, signal, this, &ScaleGeneratorPage::refresh);
    connect(&model, &MainWindowModel::scaleSourceIDChanged, this, &ScaleGeneratorPage::refreshSource);
    // The source ID can stay the same while its palette is renamed or deleted, so the library is
    // watched as well.
    connect(&state.library(), &Library::palettesChanged, this, &ScaleGeneratorPage::refreshSource);
    // The two calls reach widgets from all over the page, so they run once everything is built.
    refresh();
    refreshSource();
}

void ScaleGeneratorPage::refresh() {
    const ColorValue& base = m_model.generatorBase();
    m_baseTile->setColor(base);
    m_baseField->setColor(base);
    // Skipped when equal, as setText() would move the cursor to the end while the user types.
    if (m_name->text() != m_model.generatorName()) m_name->setText(m_model.generatorName());
    m_name->setPlaceholderText(ScaleRules::scaleName(QString(), base));
    if (m_steps->value() != m_model.generatorSteps()) m_steps->setValue(m_model.generatorSteps());
    const auto& ranges = allScaleRanges();
    // A range missing from the list would give the list's size, which is no valid index, and the
    // box would show no choice.
    const int rangeIndex =
        int(std::find(ranges.begin(), ranges.end(), m_model.generatorRange()) - ranges.begin());
    m_range->setCurrentIndex(rangeIndex);
    m_range->setToolTip(detail(m_model.generatorRange()));

    m_shown = m_generator.current();
    m_strip->setScale(m_shown.colors, m_shown.labels, m_shown.baseIndex);
    m_table->setScale(m_shown.colors, m_shown.labels, m_shown.baseIndex);
}

void ScaleGeneratorPage::refreshSource() {
    const auto source = m_generator.sourcePalette();
    m_editing->setVisible(source.has_value());
    if (source) m_editing->setPaletteName(source->name);
    m_save->setSource(source ? std::optional<QString>(source->name) : std::nullopt);
}

void ScaleGeneratorPage::save() {
    m_generator.save(m_shown.colors, m_shown.labels);
}

void ScaleGeneratorPage::update() {
    // Looked up at the click, because the palette may be gone by then. If so nothing is written,
    // and refreshSource() turns the button back to saving a new palette.
    if (const auto source = m_generator.sourcePalette())
        m_generator.update(*source, m_shown.colors, m_shown.labels);
    refreshSource();
}

} // namespace tessik
