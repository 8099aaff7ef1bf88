// Palettes imported from files (CSS, design tokens, the program's own
// palette JSON) and linked palettes reloaded from theirs.

#include "Library.h"

#include "Foundation/Log.h"
#include "Palettes/DataFile.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/NameBound.h"
#include "Palettes/PaletteJSONImport.h"
#include "Tokens/ImportText.h"
#include "Tokens/TokenImporter.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tessik {

namespace {

// The palette as the store writes it, in bytes; none when it cannot be
// written (a number that is not finite).
std::optional<qint64> encodedSize(const Palette& palette) {
    try {
        return JSONCoding::encode(palette.toJSON()).size();
    } catch (const JSONEncodingError&) {
        return std::nullopt;
    }
}

// What the palette's own fields (name, note, dates, link, order) take of
// its encoding: the rest, its swatches and sub-palettes, is written alike
// whatever those are, so a palette renamed or re-dated as it comes in is
// measured again without encoding it all on the main thread.
qint64 ownFieldsSize(Palette palette) {
    palette.swatches = {};
    palette.children.clear();
    return encodedSize(palette).value_or(0);
}

// Whether the palette read, as it now stands, would be small enough for
// the store to read it back.
bool fitsInAFile(const FileStore& store, const Library::ImportReading& reading, const Palette& palette) {
    return reading.encodedSize &&
           store.fitsInAFile(*reading.encodedSize - reading.ownFieldsSize + ownFieldsSize(palette));
}

const QString whatWeRead = QStringLiteral(
    "Tessik imports CSS custom properties, Design Tokens JSON (Figma, Tokens Studio, variables2json) and "
    "palettes exported as Tessik JSON.");

// Where a file stops being UTF-8, and what the user can do about it.
QString notUTF8Detail(const ImportText::Place& place, bool json) {
    const QString where =
        QStringLiteral("the first byte that is not is byte %1, on line %2").arg(place.byte).arg(place.line);
    if (json)
        return QStringLiteral("JSON must be UTF-8 text, and this file is not (") + where +
               QStringLiteral("). Save it as UTF-8 and import it again.");
    return QStringLiteral("it is not UTF-8 text (") + where +
           QStringLiteral(") and declares no other encoding. Save it as UTF-8, or begin it with an @charset "
                          "rule that names its encoding (such as @charset \"iso-8859-1\";), and import it "
                          "again.");
}

} // namespace

// --- ImportError

Library::ImportError::ImportError(Kind kind, QString fileName, QString note, QString inside)
    : which(kind), name(std::move(fileName)), extra(std::move(note)), detail(std::move(inside)) {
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
    case Kind::notUTF8:
        return QStringLiteral("Could not read ") + name + QStringLiteral(": ") + detail + note;
    case Kind::writtenNotRead:
        return QStringLiteral("Could not import ") + name + QStringLiteral(": it is ") + detail +
               QStringLiteral(", a kind of file Tessik exports but does not read. ") + whatWeRead + note;
    case Kind::incompleteJSON:
        return QStringLiteral("Could not import ") + name +
               QStringLiteral(": its JSON ends before it is complete (") + detail +
               QStringLiteral(
                   "), so nothing was imported. The file may have been cut short or still be being "
                   "written; import it again once it is whole.") +
               note;
    case Kind::invalidJSON:
        return QStringLiteral("Could not import ") + name + QStringLiteral(": its JSON has an error (") +
               detail + QStringLiteral("), so nothing was imported. Correct the file and import it again.") +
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

Library::ImportReading Library::readImport(const QString& path, ReadAs as,
                                           const std::function<bool()>& stop) {
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    ImportReading reading;
    reading.path = info.filePath();
    reading.fileName = info.fileName();
    const auto stopped = [&] { return stop && (reading.stopped = stop()); };
    const auto fail = [&](ImportError::Kind kind, const QString& note = {}, const QString& detail = {}) {
        reading.error = ImportError(kind, reading.fileName, note, detail);
        return reading;
    };
    // The size the palette would be written at, taken last: encoding a large
    // palette takes as long as parsing it did.
    const auto measured = [&](Palette palette) {
        if (stopped()) return reading;
        reading.encodedSize = encodedSize(palette);
        reading.ownFieldsSize = ownFieldsSize(palette);
        reading.palette = std::move(palette);
        return reading;
    };

    // Only regular files are opened: a path taken from a backup or a stored
    // palette could name a FIFO or a device, and reading one would hang or
    // never end. The check runs on the open descriptor, so the path cannot be
    // swapped for something else in between.
    if (stopped()) return reading;
    std::optional<QString> text;
    {
        // The bytes go once decoded: for a large file they are as much again.
        // A cancel is heard within the read too: a large file on a slow disk
        // or share takes long to arrive.
        const DataFile::ReadResult file = DataFile::read(reading.path, DataFile::maximumSize, stop);
        if (file.stopped) {
            reading.stopped = true;
            return reading;
        }
        const auto& bytes = file.bytes;
        if (!bytes) return fail(ImportError::Kind::unreadable);
        if (stopped()) return reading;
        ImportText::Decoded decoded = ImportText::decode(*bytes, info.suffix());
        if (decoded.written)
            return fail(ImportError::Kind::writtenNotRead, {},
                        *decoded.written == ImportText::WrittenKind::aseFile
                            ? QStringLiteral("an Adobe Swatch Exchange file (.ase)")
                            : QStringLiteral("an Apple color list (.clr)"));
        if (decoded.notUTF8)
            return fail(ImportError::Kind::notUTF8, {}, notUTF8Detail(*decoded.notUTF8, decoded.json));
        text = std::move(decoded.text);
    }
    if (!text) return fail(ImportError::Kind::unreadable);
    if (stopped()) return reading;
    // Names and notes are cut as the file is read, or as the palette comes in.
    // Our own palette JSON first: the token reader would take its names and
    // dates for tokens and its colours for nothing. A linked palette's file
    // is design tokens, whatever it holds now.
    if (as == ReadAs::import) {
        PaletteJSONImport::Reading own = PaletteJSONImport::read(*text, QDateTime::currentDateTimeUtc());
        if (own.shape == PaletteJSONImport::Shape::damaged) return fail(ImportError::Kind::damagedPalette);
        if (own.palette) {
            reading.ownPalette = true;
            // Held here, off the main thread, as adoptImport() takes it in
            // without another look.
            reading.cuts = own.cuts;
            reading.cuts += NameBound::bound(*own.palette);
            return measured(std::move(*own.palette));
        }
        if (stopped()) return reading;
    }

    QString base = info.completeBaseName();
    if (base.isEmpty()) base = reading.fileName; // ".css": a dot file has no extension to drop
    TokenImporter::Notes notes;
    auto imported = TokenImporter::palette(*text, base, reading.path, TokenImporter::Kind::auto_, &notes);
    reading.leftOut = TokenImporter::describe(notes);
    if (!imported) {
        // Colour tokens the reader recognised but does not read make the file
        // design tokens after all, whatever else it holds.
        const bool json = text->trimmed().startsWith(u'{') || text->trimmed().startsWith(u'[');
        // JSON that does not parse is broken or cut short, not another kind.
        if (json) {
            if (const auto problem = ImportText::jsonProblem(*text)) {
                const QString where =
                    QStringLiteral("line %1, column %2").arg(problem->line).arg(problem->column);
                if (problem->incomplete)
                    return fail(ImportError::Kind::incompleteJSON, reading.leftOut,
                                QStringLiteral("it stops at ") + where);
                return fail(ImportError::Kind::invalidJSON, reading.leftOut,
                            problem->what + QStringLiteral(" at ") + where);
            }
        }
        const bool tokens = notes.colourSpaceObjects > 0;
        return fail(json && !tokens ? ImportError::Kind::notTokensOrPalette : ImportError::Kind::noColors,
                    reading.leftOut);
    }
    if (stopped()) return reading;
    reading.cuts = NameBound::bound(*imported);
    reading.cuts.names += notes.namesCut;
    return measured(std::move(*imported));
}

Palette Library::adoptImport(ImportReading reading, QString* leftOut, NameBound::Cuts* cuts) {
    const QString& fileName = reading.fileName;
    const auto linked = std::find_if(palettesList.cbegin(), palettesList.cend(), [&](const Palette& palette) {
        return palette.sourcePath && *palette.sourcePath == reading.path;
    });
    if (linked != palettesList.cend()) {
        const QUuid id = linked->id;
        if (!adoptReload(id, reading)) throw ImportError(ImportError::Kind::noColors, fileName);
        for (const Palette& palette : palettesList)
            if (palette.id == id) return palette;
        throw ImportError(ImportError::Kind::noColors, fileName);
    }
    if (!reading.leftOut.isEmpty()) Log::info(fileName + QStringLiteral(": ") + reading.leftOut);
    if (reading.error) throw *reading.error;
    // Only a reading that was stopped has neither.
    if (!reading.palette) throw ImportError(ImportError::Kind::unreadable, fileName);

    Palette palette = std::move(*reading.palette);
    reading.palette.reset();
    // Created as it comes in, however long the reading took (a file's own
    // dates would put it among the palettes of that time).
    if (reading.ownPalette) palette.createdAt = palette.updatedAt = now();
    palette = inCreationOrder(std::move(palette));
    palette.name = uniquePaletteName(palette.name);
    // The rest of it was held to the rule as it was read.
    NameBound::bound(palette.name);
    if (!fitsInAFile(fileStore, reading, palette)) throw ImportError(ImportError::Kind::tooLarge, fileName);
    insertHeld(palette, QStringLiteral("Import Palette"));
    if (leftOut && !reading.ownPalette) *leftOut = reading.leftOut;
    if (cuts) *cuts = reading.cuts;
    return palette;
}

Palette Library::importPaletteForTesting(const QString& path, QString* leftOut, NameBound::Cuts* cuts) {
    return adoptImport(readImport(path), leftOut, cuts);
}

std::optional<QString> Library::linkedSource(const QUuid& id) const {
    for (const Palette& palette : palettesList)
        if (palette.id == id) return palette.sourcePath;
    return std::nullopt;
}

bool Library::reloadLinkedPaletteForTesting(const QUuid& id) {
    const auto source = linkedSource(id);
    return source && adoptReload(id, readImport(*source, ReadAs::designTokens));
}

bool Library::adoptReload(const QUuid& id, const ImportReading& reading) {
    const auto it = std::find_if(palettesList.cbegin(), palettesList.cend(),
                                 [&](const Palette& palette) { return palette.id == id; });
    if (it == palettesList.cend() || !it->isLinked()) return false;
    if (reading.ownPalette || !reading.palette) return false;
    const qsizetype index = it - palettesList.cbegin();
    Palette reloaded = *it;
    reloaded.swatches = reading.palette->swatches;
    reloaded.children = reading.palette->children;
    reloaded.updatedAt = now();
    if (!fitsInAFile(fileStore, reading, reloaded)) {
        Log::error(*it->sourcePath +
                   QStringLiteral(" was not reloaded: its palette would be too large to store"));
        return false;
    }
    transaction(QStringLiteral("Reload Palette"), [&] {
        palettesList[index] = std::move(reloaded);
        emit palettesChanged();
        markDirty(id);
    });
    return true;
}

} // namespace tessik
