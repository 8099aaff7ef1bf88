/*
 * Holds the logic behind the design-system page: it edits the seed list, regenerates the scales,
 * and saves, updates or exports the result. The seeds and settings live in MainWindowModel. A seed
 * edit copies the list, changes the copy and sets it back, and the resulting signal runs
 * regenerate, which replaces m_scales and emits scalesChanged. Saving and updating build a fresh
 * palette from the current spec, write it to the library and then move to that palette's route.
 */
#include "DesignSystemPageModel.h"

#include "Color/CSSColorParser.h"
#include "Formats/FormatRenderer.h"
#include "MainWindow/Generators/CopyFormats.h"
#include "MainWindow/MainWindowModel.h"
#include "Platform/Pasteboard.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "State/ScaleRules.h"

#include <QPointer>
#include <QRegularExpression>
#include <algorithm>

namespace tessik {

void DesignSystemPageModel::go(const MainWindowRoute& route) {
    if (navigate)
        navigate(route);
    else
        m_model.setRoute(route);
}

DesignSystemPageModel::DesignSystemPageModel(AppState& state, MainWindowModel& model, QObject* parent)
    : QObject(parent), m_state(state), m_model(model) {
    // These signals lead to new scales; changes of the system's name or source do not.
    for (auto signal : {&MainWindowModel::systemSeedsChanged, &MainWindowModel::systemHueCountChanged,
                        &MainWindowModel::systemCurveChanged, &MainWindowModel::systemRangeChanged,
                        &MainWindowModel::systemStepsChanged, &MainWindowModel::systemNeutralsChanged,
                        &MainWindowModel::systemGamutChanged})
        connect(&model, signal, this, &DesignSystemPageModel::regenerate);
    // This first run fills the scales before a page reads them.
    regenerate();
}

void DesignSystemPageModel::regenerate() {
    m_scales = DesignSystemGenerator::generate(m_model.systemSpec());
    ++m_generations;
    emit scalesChanged();
}

QStringList DesignSystemPageModel::labels() const {
    return DesignSystemGenerator::names(m_model.systemSteps());
}

QString DesignSystemPageModel::systemName() const {
    return ScaleRules::systemName(m_model.systemName(), m_model.systemSeeds());
}

std::optional<Palette> DesignSystemPageModel::sourcePalette() const {
    const auto id = m_model.systemSourceID();
    if (!id) return std::nullopt;
    return m_state.library().palette(*id);
}

// Appends a seed unless it is already present or the list has reached the hue count: with 8 hues,
// a ninth seed is ignored. The paste error is cleared even when nothing is added.
void DesignSystemPageModel::addSeed(const ColorValue& color) {
    m_pasteError.set(false);
    std::vector<ColorValue> seeds = m_model.systemSeeds();
    if (std::find(seeds.begin(), seeds.end(), color) != seeds.end()) return;
    if (int(seeds.size()) >= m_model.systemHueCount()) return;
    seeds.push_back(color);
    m_model.setSystemSeeds(seeds);
}

void DesignSystemPageModel::pasteSeed() {
    const QString text = Pasteboard::shared().text();
    // The whole text first, so an rgb() written with commas stays one colour.
    if (const auto whole = CSSColorParser::parse(text.trimmed())) {
        addSeed(*whole);
        return;
    }
    // Line breaks, commas, semicolons, spaces and tabs all separate colours, and a run of them
    // counts as one separator. Splitting "rgb(1,2,3)" here would give "rgb(1", "2" and "3)", which
    // is why the whole text is tried before this.
    static const QRegularExpression separators(
        QStringLiteral("[\\n\\x{000B}\\f\\r\\x{0085}\\x{2028}\\x{2029},; \\t]+"));
    std::vector<ColorValue> colors;
    for (const QString& piece : text.split(separators, Qt::SkipEmptyParts))
        if (const auto color = CSSColorParser::parse(piece)) colors.push_back(*color);
    // Pieces that do not parse are skipped silently, and the error appears when none of them did.
    if (colors.empty()) {
        m_pasteError.set(true);
        m_state.sound(Sounds::Event::error);
        return;
    }
    // addSeed applies its limits to each colour in turn. With 8 hues and 6 seeds, pasting four new
    // colours keeps the first two.
    for (const ColorValue& color : colors)
        addSeed(color);
}

void DesignSystemPageModel::addCurrentColor() {
    addSeed(m_state.currentColor());
}

void DesignSystemPageModel::pickNewSeed() {
    // The pick ends some time after this method returns, and the page model may be gone by then,
    // so the handler checks a guarded pointer.
    QPointer<DesignSystemPageModel> self(this);
    m_state.pickHandler = [self](const ColorValue& color) {
        if (self) self->addSeed(color);
    };
    m_state.startPicking();
}

void DesignSystemPageModel::pickAgain(int index) {
    // The handler guards the main model and not this object, so a pick still replaces the seed
    // when the page model has been destroyed in the meantime. The seeds are read again and the
    // index checked then, since the list may have changed during the pick.
    QPointer<MainWindowModel> model(&m_model);
    m_state.pickHandler = [model, index](const ColorValue& color) {
        if (!model) return;
        std::vector<ColorValue> seeds = model->systemSeeds();
        if (index < 0 || index >= int(seeds.size())) return;
        seeds[index] = color;
        model->setSystemSeeds(seeds);
    };
    m_state.startPicking();
}

void DesignSystemPageModel::makeBrand(int index) {
    std::vector<ColorValue> seeds = m_model.systemSeeds();
    if (index <= 0 || index >= int(seeds.size())) return;
    // The old brand colour takes the chosen seed's place: A, B, C with index 2 becomes C, B, A.
    std::swap(seeds[0], seeds[index]);
    m_model.setSystemSeeds(seeds);
}

// Overwrites the first seed, so the former brand colour is dropped, whereas makeBrand keeps it
// further down the list.
void DesignSystemPageModel::useAsBrand(const ColorValue& color) {
    std::vector<ColorValue> seeds = m_model.systemSeeds();
    if (seeds.empty())
        seeds.push_back(color);
    else
        seeds[0] = color;
    m_model.setSystemSeeds(seeds);
}

bool DesignSystemPageModel::canRemoveSeeds() const {
    return m_model.systemSeeds().size() > 1;
}

void DesignSystemPageModel::removeSeed(int index) {
    std::vector<ColorValue> seeds = m_model.systemSeeds();
    // At least one seed stays, the same limit that canRemoveSeeds reports to the menu.
    if (seeds.size() < 2 || index < 0 || index >= int(seeds.size())) return;
    seeds.erase(seeds.begin() + index);
    m_model.setSystemSeeds(seeds);
}

QString DesignSystemPageModel::seedHelp(int index) const {
    const auto& seeds = m_model.systemSeeds();
    if (index < 0 || index >= int(seeds.size())) return {};
    const QString rendered =
        FormatRenderer::render(CopyFormats::defaultFormat(m_state).templateText, seeds[index]);
    return index == 0 ? QStringLiteral("Brand color · ") + rendered : rendered;
}

QString designSystemFootnote(const std::vector<DesignSystemGenerator::Scale>& scales, std::size_t seedCount) {
    // The two neutral ramps are recognised by name and left out of the count: ten scales including
    // Gray and Slate read as 8 hues. Renaming either ramp in the generator would make it count as
    // a hue.
    const auto hues = std::count_if(scales.begin(), scales.end(), [](const auto& scale) {
        return scale.name != QLatin1String("Gray") && scale.name != QLatin1String("Slate");
    });
    QString text =
        QString::number(hues) +
        QStringLiteral(" hues × 10 shades on one shared lightness curve, so 500 means the same thing in "
                       "every hue. ");
    text +=
        seedCount == 1
            ? QStringLiteral("Your brand color sits exactly on its nearest shade (the dot); the rest of the "
                             "system is spaced evenly around it.")
            : QStringLiteral("Each seed sits exactly on its nearest shade (the dots) and takes over the hue "
                             "closest to it.");
    return text + QStringLiteral(" Click a shade to copy it.");
}

QString DesignSystemPageModel::footnote() const {
    return designSystemFootnote(m_scales, m_model.systemSeeds().size());
}

Palette DesignSystemPageModel::generatedPalette() const {
    return DesignSystemGenerator::palette(m_model.systemSpec(), systemName());
}

QUuid DesignSystemPageModel::save() {
    Library& library = m_state.library();
    const Palette generated = generatedPalette();
    // Adding the palette and filling in its contents run inside one named transaction, which
    // passes the new palette's id out.
    const QUuid id = library.transaction(QStringLiteral("Save Design System"), [&] {
        const Palette palette = library.addPalette(generated.name);
        library.updatePalette(palette.id, QStringLiteral("Edit Palette"), std::nullopt, [&](Palette& p) {
            p.note = generated.note;
            p.recipe = generated.recipe;
            p.children = generated.children;
        });
        return palette.id;
    });
    // Recording the new palette as the source makes the page show its editing line and offer an
    // update from now on.
    m_model.setSystemSourceID(id);
    m_model.setSelectedSwatchIDs({});
    m_state.sound(Sounds::Event::success);
    go(MainWindowRoute::palette(id));
    return id;
}

bool DesignSystemPageModel::update(const Palette& source) {
    Library& library = m_state.library();
    // The caller's copy may be older than the library, so a palette that has since been removed
    // ends the update before anything changes.
    if (!library.palette(source.id)) return false;
    const Palette generated = generatedPalette();
    library.updatePalette(source.id, QStringLiteral("Update Design System"), std::nullopt, [&](Palette& p) {
        p.name = generated.name;
        p.note = generated.note;
        p.recipe = generated.recipe;
        // The palette keeps its id, but its contents are replaced: swatches at its top level are
        // dropped and the sub-palettes are exchanged for the generated ones.
        p.swatches.clear();
        p.children = generated.children;
    });
    // The selection may refer to swatches that were just replaced, so it is cleared before the
    // palette is shown.
    m_model.setSelectedSwatchIDs({});
    m_state.sound(Sounds::Event::success);
    go(MainWindowRoute::palette(source.id));
    return true;
}

// Breaks the link to the saved palette and clears the name. The seeds and the other settings stay,
// so the next save adds a new palette from them.
void DesignSystemPageModel::startFresh() {
    m_model.setSystemSourceID(std::nullopt);
    m_model.setSystemName(QString());
}

void DesignSystemPageModel::exportSystem() {
    // The export takes a palette generated on the spot, so the system need not be saved to the
    // library first.
    m_model.setExportPalette(generatedPalette());
}

} // namespace tessik
