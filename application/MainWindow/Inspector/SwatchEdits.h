#pragma once

// The swatch inspector's writes: each goes through Library::updateSwatch
// under the swatch's coalescing key, so a drag, a burst of typing or a reset
// right after an edit is one undo step. A write that would change nothing is
// not sent at all: it would still cost a file save.

#include "Color/ColorValue.h"

#include <QString>
#include <QUuid>
#include <optional>

namespace tessik {

class AppState;
struct Swatch;

class SwatchEdits {
public:
    SwatchEdits(AppState& state, const QUuid& swatchID, const QUuid& paletteID);

    const QUuid& paletteID() const { return m_paletteID; }
    void retarget(const QUuid& swatchID, const QUuid& paletteID);

    // The swatch as the library holds it now; nothing once it is gone.
    std::optional<Swatch> stored() const;

    // Stores the colour, keeping the colour before the first effective edit
    // in `original` until the colour returns to it. The current colour
    // follows even when the swatch is gone.
    void editColor(const ColorValue& color);
    // Back to `original`; nothing when the swatch has none.
    void reset();
    void rename(const QString& name);
    void editNote(const QString& note);

    static inline const QString editColorStep = QStringLiteral("Edit Color");
    static inline const QString renameStep = QStringLiteral("Rename Color");
    static inline const QString editNoteStep = QStringLiteral("Edit Note");

private:
    AppState& m_state;
    QUuid m_swatchID;
    QUuid m_paletteID;
};

} // namespace tessik
