// Palettes imported from files (CSS, design tokens, the program's own
// palette JSON) and linked palettes reloaded from theirs.

#include "Library.h"

#include "Foundation/Log.h"
#include "Palettes/DataFile.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/NameBound.h"
#include "Palettes/PaletteJSONImport.h"
#include "Tokens/TokenImporter.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace tessik {

namespace {

// Whether the palette's file would be small enough for the store to read it back.
bool fitsInAFile(const FileStore& store, const Palette& palette) {
    try {
        return store.fitsInAFile(JSONCoding::encode(palette.toJSON()));
    } catch (const JSONEncodingError&) {
        return false;
    }
}

// The whole file as UTF-8 text, or nothing. Only regular files are opened: a
// path taken from a backup or a stored palette could name a FIFO or a device,
// and reading one would hang or never end. The check runs on the open
// descriptor, so the path cannot be swapped for something else in between.
std::optional<QString> readRegularUTF8File(const QString& path) {
    const auto bytes = DataFile::read(path).bytes;
    if (!bytes) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

} // namespace

// --- ImportError

Library::ImportError::ImportError(Kind kind, QString fileName, QString note)
    : which(kind), name(std::move(fileName)), extra(std::move(note)) {
    text = errorDescription().toUtf8();
}

QString Library::ImportError::errorDescription() const {
    const QString note = extra.isEmpty() ? QString() : QLatin1Char(' ') + extra;
    switch (which) {
    case Kind::unreadable:
        return QStringLiteral("Could not read ") + name + QStringLiteral(".") + note;
    case Kind::noColors:
        break;
    case Kind::notTokensOrPalette:
        return QStringLiteral("No colors found in ") + name +
               QStringLiteral(
                   ". Its JSON is neither Design Tokens (Figma, Tokens Studio, variables2json) nor a "
                   "palette exported as Tessik JSON, so nothing was imported.") +
               note;
    case Kind::damagedPalette:
        return name +
               QStringLiteral(" is a palette exported as Tessik JSON, but part of it could not be read, so "
                              "nothing was imported.") +
               note;
    case Kind::tooLarge:
        return name +
               QStringLiteral(" holds too many colors: as a palette it would be larger than a palette file "
                              "can hold (%1 MB), so nothing was imported.")
                   .arg(DataFile::maximumSize / (1024 * 1024)) +
               note;
    }
    return QStringLiteral("No colors found in ") + name +
           QStringLiteral(
               ". Tessik reads CSS custom properties and Design Tokens JSON (Figma, Tokens Studio, "
               "variables2json).") +
           note;
}

// --- Import and linked palettes

Palette Library::importPalette(const QString& path, QString* leftOut, NameBound::Cuts* cuts) {
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString absolute = info.filePath();
    const QString fileName = info.fileName();

    const auto linked = std::find_if(palettesList.cbegin(), palettesList.cend(), [&](const Palette& palette) {
        return palette.sourcePath && *palette.sourcePath == absolute;
    });
    if (linked != palettesList.cend()) {
        const QUuid id = linked->id;
        if (!reloadLinkedPalette(id)) throw ImportError(ImportError::Kind::noColors, fileName);
        for (const Palette& palette : palettesList)
            if (palette.id == id) return palette;
        throw ImportError(ImportError::Kind::noColors, fileName);
    }

    const auto text = readRegularUTF8File(absolute);
    if (!text) throw ImportError(ImportError::Kind::unreadable, fileName);
    // Names and notes are cut as the file is read, or as the palette comes in.
    // Our own palette JSON first: the token reader would take its names and
    // dates for tokens and its colours for nothing.
    PaletteJSONImport::Reading own = PaletteJSONImport::read(*text, now());
    if (own.shape == PaletteJSONImport::Shape::damaged)
        throw ImportError(ImportError::Kind::damagedPalette, fileName);
    if (own.palette) {
        Palette& palette = *own.palette;
        palette = inCreationOrder(std::move(palette));
        palette.name = uniquePaletteName(palette.name);
        if (!fitsInAFile(fileStore, palette)) throw ImportError(ImportError::Kind::tooLarge, fileName);
        insert(palette, QStringLiteral("Import Palette"));
        if (cuts) *cuts = own.cuts;
        return palette;
    }

    QString base = info.completeBaseName();
    if (base.isEmpty()) base = fileName; // ".css": a dot file has no extension to drop
    TokenImporter::Notes notes;
    auto imported =
        TokenImporter::palette(*text, uniquePaletteName(base), absolute, TokenImporter::Kind::auto_, &notes);
    const QString cut = TokenImporter::describe(notes);
    if (!cut.isEmpty()) Log::info(fileName + QStringLiteral(": ") + cut);
    if (!imported) {
        // Colour tokens the reader recognised but does not read make the file
        // design tokens after all, whatever else it holds.
        const bool json = text->trimmed().startsWith(u'{') || text->trimmed().startsWith(u'[');
        const bool tokens = notes.colourSpaceObjects > 0;
        throw ImportError(json && !tokens ? ImportError::Kind::notTokensOrPalette
                                          : ImportError::Kind::noColors,
                          fileName, cut);
    }
    NameBound::Cuts tokensCut = NameBound::bound(*imported);
    tokensCut.names += notes.namesCut;
    if (!fitsInAFile(fileStore, *imported)) throw ImportError(ImportError::Kind::tooLarge, fileName);
    *imported = inCreationOrder(std::move(*imported));
    insert(*imported, QStringLiteral("Import Palette"));
    if (leftOut) *leftOut = cut;
    if (cuts) *cuts = tokensCut;
    return *imported;
}

bool Library::reloadLinkedPalette(const QUuid& id) {
    const auto it = std::find_if(palettesList.cbegin(), palettesList.cend(),
                                 [&](const Palette& palette) { return palette.id == id; });
    if (it == palettesList.cend() || !it->isLinked()) return false;
    const qsizetype index = it - palettesList.cbegin();
    const QString sourcePath = *it->sourcePath;
    const auto text = readRegularUTF8File(sourcePath);
    if (!text) return false;
    auto imported = TokenImporter::palette(*text, it->name, sourcePath, TokenImporter::Kind::auto_);
    if (!imported) return false;
    NameBound::bound(*imported);
    if (!fitsInAFile(fileStore, *imported)) {
        Log::error(sourcePath + QStringLiteral(" was not reloaded: its palette would be too large to store"));
        return false;
    }
    transaction(QStringLiteral("Reload Palette"), [&] {
        Palette& palette = palettesList[index];
        palette.swatches = imported->swatches;
        palette.children = imported->children;
        palette.updatedAt = now();
        emit palettesChanged();
        markDirty(id);
    });
    return true;
}

} // namespace tessik
