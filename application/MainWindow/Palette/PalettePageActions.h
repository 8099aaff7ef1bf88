#pragma once

// What the palette page shows about its palette and what its "More" menu
// does, as plain code over the library. Every edit is one named undo step.
// An id the library no longer holds reads as an empty palette and edits of
// it do nothing.

#include "Color/ColorValue.h"
#include "MainWindow/Palette/DroppedSwatches.h"
#include "Palettes/Palette.h"

#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace tessik {

class AppState;
class Library;

namespace PalettePage {

// The palette, or an empty one when the library no longer holds it.
Palette paletteOr(const Library& library, const QUuid& id);
// Path to the parent (top-level palettes have none), colour and sub-palette
// counts, linked file, generator and note, joined by " · ".
QString subtitle(const Library& library, const QUuid& id);
// The parent of a sub-palette, for the back button.
std::optional<Palette> parentOf(const Library& library, const QUuid& id);

// A modal question with one line of text, or several.
struct TextPrompt {
    QString message;
    QString informativeText;
    QString acceptButton;
    QString placeholder;
    QString text; // what the field holds at first
    // A field for several lines, held to the rule of a note (else of a
    // name): Return starts a new line, Ctrl+Return (or the button) accepts,
    // as the line under the field says. Escape cancels, after asking when
    // the text was changed.
    bool severalLines = false;
};
// The text on accept, nothing on cancel. Tests install a scripted one.
using Prompter = std::function<std::optional<QString>(const TextPrompt&)>;
Prompter& prompter();

void rename(Library& library, const QUuid& id);          // "Rename Palette"; blank text ignored
void editDescription(Library& library, const QUuid& id); // "Edit Description"; empty clears
void newSubPalette(Library& library, const QUuid& id);   // "Sub-palette"
void addCurrentColor(AppState& state, const QUuid& id);  // "Add Color"
// An 11-step scale of the colour as a new sub-palette named after its
// nearest CSS name ("Red scale"), in one step "Add Scale".
void addScale(Library& library, const QUuid& id, const ColorValue& color);
void sortByHue(Library& library, const QUuid& id);       // ascending OKLCH hue, stable
void sortByLightness(Library& library, const QUuid& id); // lightest first, stable
// Swatches of the same hex colour after the first go; with none, an alert
// says so and nothing changes. Answers how many went.
qsizetype removeDuplicates(Library& library, const QUuid& id);
// Every colour of the tree in the default format, one per line.
QString allColorsText(const Library& library, const QUuid& id, const QString& formatID);
void copyAll(AppState& state, const QUuid& id);
// "Copy all as " and the default format's name.
QString copyAllTitle(AppState& state);

// The sample tiles of the empty page at this width: how many and how big.
struct SampleTiles {
    int count;
    int size;
    bool operator==(const SampleTiles&) const = default;
};
SampleTiles sampleTiles(double width);

// The page's drop: swatches and colours not yet in the tree are appended to
// the palette's own swatches ("Add Color", "Add 3 Colors").
bool dropOnPage(Library& library, const QUuid& id, const QList<DroppedSwatch>& entries);

} // namespace PalettePage
} // namespace tessik
