#pragma once

// What can be done to a set of swatches shown in the library window: copy
// them as text, add copies to a palette, move them there, delete them, make
// a new palette of them. Built on demand for one action; every library
// change is one named undo step.

#include "MainWindow/Swatches/SwatchSource.h"
#include "Palettes/Palette.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace tessik {

class AppState;
class MainWindowModel;
struct ColorFormat;

class SwatchActions {
public:
    SwatchActions(AppState& state, MainWindowModel& model, QList<Swatch> swatches, SwatchSource source);

    QList<ColorValue> colors() const;

    // One swatch: its text with its colour (the heads-up panel shows the
    // chip); several: their texts one a line.
    void copy(const ColorFormat& format);
    // Appends copies (new ids, names kept, notes empty) to the palette's own
    // swatches as one step. Returns the swatches that were copied: none when
    // the palette is gone.
    QList<Swatch> add(const QUuid& paletteID);
    // Adds copies to the palette, then removes the swatches that were
    // copied, as one step. A palette that has gone changes nothing.
    void move(const QUuid& paletteID);
    // Removes the swatches from their palettes (or the recent picks) as one
    // step, with no question; undo brings them back.
    void delete_();
    // A new top-level palette "New palette" holding copies, shown at once.
    // Callers wrap it in a "New Palette" step.
    void newPalette();

    // Undo step names, counted: "Add Color", "Add 3 Colors".
    static QString addName(qsizetype count);
    static QString moveName(qsizetype count);
    static QString deleteName(const SwatchSource& source, qsizetype count);

    // Opens the scale generator on one swatch's colour and name, no longer
    // tied to a saved palette. The library is not changed.
    static void generateScale(MainWindowModel& model, const Swatch& swatch);
    // The palette of the source tree that owns the swatch, if the source is
    // a palette that still exists.
    static std::optional<QUuid> owner(const AppState& state, const SwatchSource& source, const QUuid& swatch);
    // Inserts a copy (new id, same colour, name and note) right after the
    // swatch in its owner palette, as the step "Duplicate Color".
    static void duplicate(AppState& state, const QUuid& owner, const QUuid& swatch);

private:
    void remove(const QList<Swatch>& which);

    AppState& m_state;
    MainWindowModel& m_model;
    QList<Swatch> m_swatches;
    SwatchSource m_source;
};

} // namespace tessik
