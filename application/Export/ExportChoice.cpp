#include "Export/ExportChoice.h"

namespace tessik {

QString ExportChoice::title() const {
    return kind ? PaletteExporter::displayName(*kind) : QStringLiteral("Apple color list");
}

QString ExportChoice::detail() const {
    if (kind) return PaletteExporter::detail(*kind);
    // Only macOS reads colour lists; on this desktop the file is for sharing.
    return QStringLiteral(".clr file for the macOS color panel. Copy it into ~/Library/Colors on a Mac and "
                          "every app there sees it.");
}

QString ExportChoice::fileExtension() const {
    return kind ? PaletteExporter::fileExtension(*kind) : QStringLiteral("clr");
}

QString ExportChoice::id() const {
    return kind ? PaletteExporter::toRawValue(*kind) : QStringLiteral("appleColorList");
}

QList<ExportChoice::Group> ExportChoice::menu() {
    QList<Group> groups;
    for (const PaletteExporter::Group group : PaletteExporter::allGroups()) {
        Group entry{PaletteExporter::toRawValue(group), {}};
        for (const PaletteExporter::Kind kind : PaletteExporter::kinds(group))
            entry.choices.append(of(kind));
        if (group == PaletteExporter::Group::design) entry.choices.append(colorList());
        groups.append(entry);
    }
    return groups;
}

} // namespace tessik
