#pragma once

// Palette trees to files: stylesheet variables, platform colour code, design
// tokens, the library's own JSON, plain text (PaletteExporter) and Adobe
// Swatch Exchange (ASEWriter). Pure functions; nothing here fails.

#include "Formats/ColorFormat.h"
#include "Palettes/Palette.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace tessik {

namespace PaletteExporter {

enum class Kind {
    cssVariables,
    scssVariables,
    tailwindV4,
    swiftUI,
    uiKit,
    androidXML,
    composeKotlin,
    figmaTokens,
    json,
    ase,
    plainText,
};

// The groups of the export menu (Kind.Group); the raw value is the title.
enum class Group { code, design, data };

const std::array<Kind, 11>& allKinds();
QString toRawValue(Kind kind); // the case name, also the kind's id
inline QString id(Kind kind) {
    return toRawValue(kind);
}
std::optional<Kind> kindFromRawValue(const QString& raw);
QString displayName(Kind kind);
QString detail(Kind kind);
QString fileExtension(Kind kind); // without a dot
bool usesColorFormat(Kind kind);
bool isBinary(Kind kind);
Group group(Kind kind);

const std::array<Group, 3>& allGroups();
QString toRawValue(Group group);
std::optional<Group> groupFromRawValue(const QString& raw);
QList<Kind> kinds(Group group);

// The file: ASE bytes for `ase`, otherwise text() as UTF-8 without a BOM.
// (`export` is a C++ keyword.)
QByteArray export_(const Palette& palette, Kind as, const ColorFormat& format);

// The text of a text kind; empty for `ase`. Only the kinds with
// usesColorFormat() look at `format`.
QString text(const Palette& palette, Kind as, const ColorFormat& format);

} // namespace PaletteExporter

namespace ASEWriter {

// The tree as an Adobe Swatch Exchange 1.0 file: one group per palette,
// nested as the tree is, RGB entries without alpha. Names too long for the
// format's 16-bit length are shortened.
QByteArray data(const Palette& palette);

} // namespace ASEWriter

} // namespace tessik
