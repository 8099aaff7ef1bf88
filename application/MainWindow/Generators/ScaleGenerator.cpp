/*
 * Turns the base, step count and range held in the window model into a scale, and writes that
 * scale to the library as a palette. The source ID in the model links the two: saving sets it,
 * sourcePalette() looks it up for an update, and starting fresh clears it. The scale isn't cached
 * here, so the caller passes colours and labels back in when it saves. Palette edits run inside a
 * library transaction, and the move to another page comes after all other changes.
 */
#include "ScaleGenerator.h"

#include "MainWindow/MainWindowModel.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "State/ScaleRules.h"

namespace tessik {

void ScaleGenerator::go(const MainWindowRoute& route) {
    if (navigate)
        navigate(route);
    else
        m_model.setRoute(route);
}

CurrentScale ScaleGenerator::current() const {
    CurrentScale scale;
    const ColorValue& base = m_model.generatorBase();
    scale.colors = ScaleRules::scaleColors(base, m_model.generatorSteps(), m_model.generatorRange());
    scale.labels = ScaleRules::labels(m_model.generatorSteps());
    // Needs the finished colours, since the result is a position among them.
    scale.baseIndex = ScaleRules::nearestStep(base, scale.colors);
    return scale;
}

PaletteRecipe ScaleGenerator::recipe() const {
    return PaletteRecipe{PaletteRecipe::ScaleRecipe{m_model.generatorBase(), m_model.generatorSteps(),
                                                    m_model.generatorRange()}};
}

// Looked up afresh each time: the ID can outlast its palette, and then the result is empty, just
// as when no ID is set.
std::optional<Palette> ScaleGenerator::sourcePalette() const {
    const auto id = m_model.scaleSourceID();
    if (!id) return std::nullopt;
    return m_state.library().palette(*id);
}

QUuid ScaleGenerator::save(const std::vector<ColorValue>& colors, const QStringList& labels) {
    Library& library = m_state.library();
    const QString name = ScaleRules::scaleName(m_model.generatorName(), m_model.generatorBase());
    const PaletteRecipe made = recipe();
    const QUuid id = library.transaction(QStringLiteral("Save Scale"), [&] {
        const Palette palette = library.addPalette(name);
        library.updatePalette(palette.id, QStringLiteral("Edit Palette"), std::nullopt,
                              [&](Palette& p) { p.recipe = made; });
        // A colour without a label gets an empty one: with 5 colours and 3 labels, indexes 3 and 4
        // go unnamed.
        for (std::size_t i = 0; i < colors.size(); ++i)
            library.addSwatch(colors[i], i < std::size_t(labels.size()) ? labels[int(i)] : QString(),
                              palette.id);
        return palette.id;
    });
    m_model.setScaleSourceID(id);
    m_model.setSelectedSwatchIDs({});
    m_state.sound(Sounds::Event::success);
    go(MainWindowRoute::palette(id));
    return id;
}

bool ScaleGenerator::update(const Palette& source, const std::vector<ColorValue>& colors,
                            const QStringList& labels) {
    Library& library = m_state.library();
    // Checked before the transaction opens, so a missing palette starts no undo step.
    if (!library.palette(source.id)) return false;
    const QString name = ScaleRules::scaleName(m_model.generatorName(), m_model.generatorBase());
    const PaletteRecipe made = recipe();
    // The swatches are made by the library (new ids, its clock); the edits
    // fold into the one named step.
    library.transaction(QStringLiteral("Update Scale"), [&] {
        library.updatePalette(source.id, QStringLiteral("Update Scale"), std::nullopt, [&](Palette& p) {
            // The palette keeps its ID, while name, recipe and swatches are replaced. Swatches
            // changed by hand since the last save are therefore lost.
            p.name = name;
            p.recipe = made;
            p.swatches.clear();
        });
        for (std::size_t i = 0; i < colors.size(); ++i)
            library.addSwatch(colors[i], i < std::size_t(labels.size()) ? labels[int(i)] : QString(),
                              source.id);
    });
    // The old swatches are gone, so a selection could still hold their IDs.
    m_model.setSelectedSwatchIDs({});
    m_state.sound(Sounds::Event::success);
    go(MainWindowRoute::palette(source.id));
    return true;
}

// Base, steps and range stay, so the scale itself doesn't change; the link to the palette and the
// name go.
void ScaleGenerator::startFresh() {
    m_model.setScaleSourceID(std::nullopt);
    m_model.setGeneratorName(QString());
}

void ScaleGenerator::exportScale() {
    m_model.setExportPalette(ScaleRules::scalePalette(m_model.generatorBase(), m_model.generatorSteps(),
                                                      m_model.generatorRange(), m_model.generatorName()));
}

// An old source ID left in place would keep the system page tied to the palette it edited before.
// The inputs are set before the move, so the new page finds them ready.
void ScaleGenerator::expandIntoSystem() {
    m_model.setSystemSeeds({m_model.generatorBase()});
    m_model.setSystemName(QString());
    m_model.setSystemSourceID(std::nullopt);
    go(MainWindowRoute::system());
}

void ScaleGenerator::useAsBase(const ColorValue& color) {
    m_model.setGeneratorBase(color);
}

void ScaleGenerator::useCurrentColor() {
    m_model.setGeneratorBase(m_state.currentColor());
}

} // namespace tessik
