#pragma once

// One part of the library (a palette, the history or the custom formats)
// saved, then edited while its file takes no writes, for tables of cases that
// follow the edit into backups, imports, quits and launches.

#include "Formats/ColorFormat.h"
#include "Palettes/FileStore.h"
#include "State/Library.h"

#include <QUuid>
#include <algorithm>

namespace tessik::testing {

enum class LibraryPart { palette, history, formats };

inline const char* describe(LibraryPart part) {
    switch (part) {
    case LibraryPart::palette:
        return "a palette";
    case LibraryPart::history:
        return "the history";
    case LibraryPart::formats:
        return "the custom formats";
    }
    return "";
}

class UnsavedEdit {
public:
    explicit UnsavedEdit(LibraryPart part) : part(part) {}

    // Makes the part and writes it; its file, which then exists. The palette
    // (named "Synced") is larger than the 8 KB a full disk takes.
    QString save(Library& library) {
        switch (part) {
        case LibraryPart::palette:
            paletteID = library.addPalette("Synced").id;
            for (int i = 0; i < 100; ++i)
                library.addSwatch(ColorValue::sRGB8(i, 0, 0), QStringLiteral("Swatch %1").arg(i), paletteID);
            library.flush();
            return library.store().palettePath(paletteID);
        case LibraryPart::history:
            library.recordPick(ColorValue::sRGB8(1, 1, 1));
            library.flush();
            return library.store().historyPath();
        case LibraryPart::formats:
            library.saveCustomFormat(ColorFormat("custom-0000000a", "Saved", "{hex}", "Custom", false));
            library.flush();
            return library.store().formatsPath();
        }
        return {};
    }
    // The edit, and the flush that tries to write it.
    void make(Library& library) const {
        switch (part) {
        case LibraryPart::palette:
            library.addSwatch(ColorValue::sRGB8(1, 2, 3), "Unsaved", paletteID);
            break;
        case LibraryPart::history:
            library.recordPick(pick);
            break;
        case LibraryPart::formats:
            library.saveCustomFormat(format);
            break;
        }
        library.flush();
    }

    bool isIn(const QList<Palette>& palettes, const History& history,
              const std::vector<ColorFormat>& formats) const {
        switch (part) {
        case LibraryPart::palette:
            return std::any_of(palettes.cbegin(), palettes.cend(), [&](const Palette& p) {
                return p.id == paletteID && p.swatches.size() == 101;
            });
        case LibraryPart::history:
            return std::any_of(history.entries.cbegin(), history.entries.cend(),
                               [&](const Swatch& s) { return s.color == pick; });
        case LibraryPart::formats:
            return std::find(formats.cbegin(), formats.cend(), format) != formats.cend();
        }
        return false;
    }
    bool isIn(const Library& library) const {
        return isIn(library.palettes(), library.history(), library.customFormats());
    }
    bool isIn(const FileStore::Backup& backup) const {
        return isIn(backup.palettes, backup.history, backup.customFormats);
    }
    bool isOnDisk(const FileStore& store) const {
        return isIn(store.loadPalettes(), store.loadHistory(), store.loadCustomFormats());
    }

private:
    LibraryPart part;
    QUuid paletteID;
    const ColorValue pick = ColorValue::sRGB8(7, 7, 7);
    const ColorFormat format{"custom-0000000b", "Unsaved", "{rgb}", "Custom", false};
};

} // namespace tessik::testing
