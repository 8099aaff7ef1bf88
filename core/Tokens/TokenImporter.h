#pragma once

// Reads colour tokens from a stylesheet's custom properties or from a
// design-token JSON file (W3C tokens and design-tool variable exports), and
// turns a token list into a palette linked to the file it came from.
// Pure functions: no state, no files, no exceptions.

#include "Palettes/Palette.h"
#include "Tokens/DesignTokens.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <array>
#include <optional>

namespace tessik::TokenImporter {

// `auto_` is the case "auto" (a C++ keyword).
enum class Kind { auto_, css, tokensJSON };

QString toRawValue(Kind kind);
std::optional<Kind> kindFromRawValue(const QString& raw);
const std::array<Kind, 3>& allKinds();

// What a reader had to leave out, for the message that reports the import.
struct Notes {
    // Set when groups nested deeper than this many levels were not read.
    std::optional<int> leftOutDeeperThan;
    // Tokens left out because a reference in braces (or to a name) led to no
    // token of the file, or ran more than four deep or in a circle.
    int unresolvedReferences = 0;
    // Tokens left out because a design tool's alias named a variable that the
    // file does not hold.
    int unknownAliases = 0;
    // Colour tokens whose value is written as a colour-space object
    // ({"colorSpace", "components", …}), which is not read, and tokens left
    // out because their reference leads to one of them.
    int colourSpaceObjects = 0;
    int referencesToColourSpace = 0;
    // Design-tool variables that came after one of the same name in their
    // own collection. (Collections that share names keep their variables
    // apart, each under its collection's name; such a made name takes no
    // name the file gives, so no variable is lost to it.)
    int repeatedVariables = 0;
    // A design tool's variables hold a value per mode and one of them is
    // read: per collection that left modes out, the names (or ids) of the
    // modes read and of those left out, as that collection names its modes.
    // The collection is named only when the file has more than one with modes.
    struct Modes {
        QString collection;
        QStringList read;
        QStringList leftOut;
    };
    QList<Modes> modes;
    // Token names longer than the library keeps, cut as they were read
    // (NameBound): the import tells of them as of every name it cuts. Not
    // described here.
    quint64 namesCut = 0;
};

// The notes as sentences for the user ("3 tokens were left out: …"), or the
// empty text when nothing was left out.
QString describe(const Notes& notes);

// Never fails; an empty list means no colour token was found.
QList<DesignToken> importTokens(const QString& text, const QString& setName, Kind kind,
                                Notes* notes = nullptr);

// CSS custom properties, with one level of var() followed. A hexadecimal
// colour needs its "#" here, as in CSS.
QList<DesignToken> parseCSS(const QString& text, const QString& set);

// W3C design tokens and design-tool variable exports; references in braces
// are followed at most four deep (Style Dictionary's "{a.b.value}" names the
// token a.b), and so are design-tool aliases, by name or by variable id.
// Groups more than maximumPaletteDepth names down are left out (and noted).
// A variable with values per mode is read in its collection's default mode,
// else in the first mode the file writes for it (the others are noted).
// A token's name longer than the library keeps (NameBound) is cut as every
// name that enters is, and names the cut makes alike are numbered; references
// still go by the whole name the file writes.
QList<DesignToken> parseTokensJSON(const QString& text, const QString& set, Notes* notes = nullptr);

// The tokens of the text as a palette with a new id, or nothing when the text
// holds no colour token.
std::optional<Palette> palette(const QString& text, const QString& name,
                               const std::optional<QString>& sourcePath, Kind kind, Notes* notes = nullptr);

// Tokens grouped by their dotted or slashed name, one level deep.
Palette palette(const QList<DesignToken>& tokens, const QString& name,
                const std::optional<QString>& sourcePath, const QUuid& id);

} // namespace tessik::TokenImporter
