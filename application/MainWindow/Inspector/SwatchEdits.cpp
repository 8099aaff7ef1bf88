/*
 * Turns edits of one swatch into library updates, holding only the swatch and palette ids. Each
 * write first looks the swatch up through stored() and compares, so a missing swatch or an equal
 * value sends no update. Colour edits and resets also set the app's current colour.
 */
#include "SwatchEdits.h"

#include "State/AppState.h"
#include "State/Library.h"

namespace tessik {

SwatchEdits::SwatchEdits(AppState& state, const QUuid& swatchID, const QUuid& paletteID)
    : m_state(state), m_swatchID(swatchID), m_paletteID(paletteID) {}

// The ids must change as a pair: stored() looks for the swatch only inside that palette.
void SwatchEdits::retarget(const QUuid& swatchID, const QUuid& paletteID) {
    m_swatchID = swatchID;
    m_paletteID = paletteID;
}

std::optional<Swatch> SwatchEdits::stored() const {
    const auto palette = m_state.library().palette(m_paletteID);
    if (!palette) return std::nullopt;
    for (const Swatch& swatch : palette->swatches)
        if (swatch.id == m_swatchID) return swatch;
    return std::nullopt;
}

// An equal colour skips the library write but still becomes the current colour.
void SwatchEdits::editColor(const ColorValue& color) {
    const auto swatch = stored();
    if (swatch && swatch->color != color)
        m_state.library().updateSwatch(m_swatchID, m_paletteID, editColorStep,
                                       [&](Swatch& s) { s.edit(color); });
    m_state.setCurrentColor(color);
}

void SwatchEdits::reset() {
    const auto swatch = stored();
    if (!swatch || !swatch->original) return;
    const ColorValue original = *swatch->original;
    m_state.library().updateSwatch(m_swatchID, m_paletteID, editColorStep, [](Swatch& s) { s.reset(); });
    m_state.setCurrentColor(original);
}

// Backing out of typing also lands here: with "Red" stored, typing "Reds" writes once and Escape
// writes "Red" again, since it differs from what is then stored.
void SwatchEdits::rename(const QString& name) {
    const auto swatch = stored();
    if (!swatch || swatch->name == name) return;
    m_state.library().updateSwatch(m_swatchID, m_paletteID, renameStep, [&](Swatch& s) { s.name = name; });
}

void SwatchEdits::editNote(const QString& note) {
    const auto swatch = stored();
    if (!swatch || swatch->note == note) return;
    m_state.library().updateSwatch(m_swatchID, m_paletteID, editNoteStep, [&](Swatch& s) { s.note = note; });
}

} // namespace tessik
