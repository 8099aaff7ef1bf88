// Importing CSS and design-token files, linked palettes and reloading.
#include "LibraryTestSupport.h"
#include "Palettes/ColorListWriter.h"
#include "Palettes/Exporters.h"
#include "Palettes/NameBound.h"

#include <sys/stat.h>

#include <thread>

using namespace tessik;
using namespace tessik::testing;

namespace {

const char* const noColorsTail =
    ". Tessik reads CSS custom properties and Design Tokens JSON (Figma, Tokens Studio, variables2json).";

// Takes the place of noColorsTail when the file parses as JSON but has the shape of neither
// format. Like the other tail it comes straight after the file name, so it begins with the full
// stop.
const char* const notTokensOrPaletteTail = ". Its JSON is neither Design Tokens (Figma, Tokens Studio, "
                                           "variables2json) nor a palette exported as Tessik "
                                           "JSON, so nothing was imported.";

// Gives false when the file cannot be opened or takes fewer bytes than given, so a case does not
// go on with half a file. WriteOnly replaces earlier contents, and the QFile closes on return,
// which flushes the bytes before the caller imports the path.
bool written(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Turns the thrown ImportError into its text, so that a case can compare strings. Only ImportError
// is caught; another exception leaves the helper and fails the test. An import that succeeds still
// changes the library, and gives "(no error)", which matches none of the expected messages.
QString importFailure(Library& lib, const QString& path) {
    try {
        lib.importPaletteForTesting(path);
    } catch (const Library::ImportError& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("(no error)");
}

} // namespace

// The name comes from the file, "brand" for brand.css. The palette added first already holds that
// name, so the import has to become "brand 2", while tokens.json finds its name free and keeps it.
TEST_F(LibraryTest, ImportMakesALinkedPaletteWithAUniqueName) {
    Library& lib = open();
    lib.addPalette("brand");
    const QString path = data("brand.css");
    const Palette imported = lib.importPaletteForTesting(path);
    EXPECT_EQ(imported.name, "brand 2");
    EXPECT_EQ(imported.sourcePath, std::optional<QString>(path));
    EXPECT_EQ(imported.totalCount(), 3);
    ASSERT_EQ(lib.palettes().size(), 2);
    EXPECT_TRUE(lib.palettes()[1] == imported);
    EXPECT_EQ(lib.undoManager().undoActionName(), "Import Palette");
    // The stored file is looked for only after the test clock has moved on, not straight after the
    // import. The other tests here that check what is stored do the same.
    clock.advance(400);
    EXPECT_TRUE(hasFile(imported.id));

    const Palette tokens = lib.importPaletteForTesting(data("tokens.json"));
    EXPECT_EQ(tokens.name, "tokens");
    EXPECT_EQ(tokens.totalCount(), 2);
}

// The path decides whether an import is a reload. The palette already linked to it keeps its id,
// its place before "After" and the name the user gave it, and only its colours are replaced, three
// by the two of the second version.
TEST_F(LibraryTest, ImportingTheSameFileAgainReloadsTheFirstImport) {
    Library& lib = open();
    const QString path = copyOf("brand.css");
    const Palette first = lib.importPaletteForTesting(path);
    lib.addPalette("After");
    lib.updatePalette(first.id, "Rename Palette", std::nullopt, [](Palette& p) { p.name = "Brand colours"; });
    // QFile::copy does not overwrite, so the old file has to go before the new version can take
    // its path.
    QFile::remove(path);
    QFile::copy(data("brand-v2.css"), path);
    // Puts the edits above and the reload in different passes of the event loop, because the
    // single undo below must take back the reload alone. Were the edits undone with it, "After"
    // would be first in the list, with no colours instead of three.
    tessik::testing::nextEventLoopPass();

    const Palette again = lib.importPaletteForTesting(path);
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(again.name, "Brand colours");
    EXPECT_EQ(again.totalCount(), 2);
    EXPECT_EQ(lib.palettes().size(), 2);
    EXPECT_EQ(lib.palettes()[0].id, first.id);
    EXPECT_EQ(lib.undoManager().undoActionName(), "Reload Palette");

    // A reload is one step: undo brings the earlier colours back; the file stays.
    lib.undoManager().undo();
    EXPECT_EQ(lib.palettes()[0].totalCount(), 3);
    EXPECT_TRUE(QFileInfo::exists(path));
    lib.undoManager().redo();
    EXPECT_EQ(lib.palettes()[0].totalCount(), 2);

    // The file is gone: the import fails as "no colors" and nothing changes.
    QFile::remove(path);
    const QList<Palette> before = lib.palettes();
    EXPECT_EQ(importFailure(lib, path), "No colors found in brand.css" + QString(noColorsTail));
    EXPECT_TRUE(lib.palettes() == before);
}

// Reading a file for an import needs no library: the reading runs on a
// thread of its own before any library exists, stops when told to, and the
// library takes in later what importing the file there and then gives.
TEST_F(LibraryTest, ReadingAFileForAnImportNeedsNoLibrary) {
    const QDateTime at = clock.now();
    const Palette blue(QUuid::createUuid(), QStringLiteral("Blue"), {},
                       {Swatch(QUuid::createUuid(), rgb(0, 51, 255), QStringLiteral("500"), {}, at)}, {}, at,
                       at);
    const QString own = dir.filePath(QStringLiteral("Blue.json"));
    {
        // The inner scope closes the file, so its bytes are on disk before the thread reads it.
        QFile file(own);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(PaletteExporter::export_(blue, PaletteExporter::Kind::json, ColorFormat::hex()));
    }
    // The order matters, as the checks below go by index: 0 is a stylesheet that will be linked, 1
    // a palette in the program's own JSON, 2 a file that does not exist and 3 one without colours.
    const QStringList paths = {data("brand.css"), own, data("missing.css"), data("nocolors.css")};
    // The fixture has opened no library yet, so what follows shows that readImport works without
    // one.
    ASSERT_FALSE(library);
    QList<Library::ImportReading> readings;
    // The thread is joined at once, so it has finished appending before the test looks at the
    // list, and the list needs no lock.
    std::thread([&] {
        for (const QString& path : paths)
            readings.append(Library::readImport(path));
    }).join();
    ASSERT_EQ(readings.size(), 4);

    const Library::ImportReading& tokens = readings[0];
    EXPECT_FALSE(tokens.error);
    EXPECT_FALSE(tokens.ownPalette);
    ASSERT_TRUE(tokens.palette);
    // The reading carries the plain name from the file. Making it unique waits until adoptImport,
    // which knows the other palettes; there the same reading becomes "brand 2".
    EXPECT_EQ(tokens.palette->name, "brand");
    EXPECT_EQ(tokens.palette->sourcePath, std::optional<QString>(paths[0]));
    EXPECT_EQ(tokens.palette->totalCount(), 3);
    // A reading without an encoded size counts as 0 here and fails the check, so this asks both
    // that the size is set and that the whole is larger than the palette's own fields.
    EXPECT_GT(tokens.encodedSize.value_or(0), tokens.ownFieldsSize);
    ASSERT_TRUE(readings[1].palette);
    EXPECT_TRUE(readings[1].ownPalette);
    EXPECT_EQ(readings[1].palette->name, "Blue");
    EXPECT_FALSE(readings[1].palette->sourcePath);
    // A failed reading does not throw. It carries the error as a value and no palette, and
    // adoptImport throws that error later, as the last reading shows below.
    for (const auto& [reading, kind] : {std::pair{readings[2], Library::ImportError::Kind::unreadable},
                                        std::pair{readings[3], Library::ImportError::Kind::noColors}}) {
        SCOPED_TRACE(reading.fileName.toStdString());
        EXPECT_FALSE(reading.palette);
        ASSERT_TRUE(reading.error);
        EXPECT_EQ(reading.error->kindForTesting(), kind);
    }

    // Told to stop, it stops before the file is read.
    int asked = 0;
    // The callback answers true the first time it is asked, since ++asked makes 1. The count of 1
    // afterwards shows that the reading did not ask again, and a stopped reading has neither a
    // palette nor an error.
    const Library::ImportReading stopped =
        Library::readImport(paths[0], Library::ReadAs::import, [&asked] { return ++asked > 0; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.palette);
    EXPECT_FALSE(stopped.error);
    EXPECT_EQ(asked, 1);

    // Taken in, the readings make what the import makes of the files.
    Library& lib = open();
    lib.addPalette(QStringLiteral("brand"));
    EXPECT_EQ(lib.adoptImport(readings[0]).name, "brand 2");
    EXPECT_EQ(lib.adoptImport(readings[1]).createdAt, clock.now());
    EXPECT_EQ(lib.undoManager().undoActionName(), "Import Palette");
    try {
        // The line after this one is reached only if nothing was thrown, so a silent success is
        // reported as a failure.
        lib.adoptImport(readings[3]);
        ADD_FAILURE() << "no colours were taken in";
    } catch (const Library::ImportError& error) {
        EXPECT_EQ(error.errorDescription(), "No colors found in nocolors.css" + QString(noColorsTail));
    }
    // Three palettes: the "brand" added by hand, the linked "brand 2" and "Blue". The refused
    // reading added none, and "brand 2" at index 1 is the one the next reading of brand.css must
    // find again.
    ASSERT_EQ(lib.palettes().size(), 3);
    // The same file again reloads the palette linked to it.
    const QUuid linked = lib.palettes()[1].id;
    EXPECT_EQ(lib.adoptImport(Library::readImport(paths[0])).id, linked);
    EXPECT_EQ(lib.palettes().size(), 3);
}

TEST_F(LibraryTest, ImportErrorsCarryTheUserFacingTexts) {
    Library& lib = open();
    // Counted before the first import, so that the check at the end shows that a refused import
    // leaves no undo step behind.
    const qsizetype steps = lib.undoManager().undoCountForTesting();
    struct Case {
        QString path;
        QString expected;
    };
    const QList<Case> cases = {
        {data("nocolors.css"), "No colors found in nocolors.css" + QString(noColorsTail)},
        {data("latin1.css"), "Could not read latin1.css: it is not UTF-8 text (the first byte that is not is "
                             "byte 32, on line 2) and "
                             "declares no other encoding. Save it as UTF-8, or begin it with an @charset "
                             "rule that names its encoding "
                             "(such as @charset \"iso-8859-1\";), and import it again."},
        {data("missing.css"), "Could not read missing.css."},
        {QStringLiteral(TESSIK_TEST_DATA_DIR "/library/"), "Could not read library."}, // a folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(importFailure(lib, c.path), c.expected) << c.path.toStdString();
    EXPECT_TRUE(lib.palettes().isEmpty());
    EXPECT_EQ(lib.undoManager().undoCountForTesting(), steps);

    // The text is built from the kind and the file name alone, so an error made without a library
    // or a file reads the same as one from an import.
    const Library::ImportError error(Library::ImportError::Kind::unreadable, "a.css");
    EXPECT_EQ(error.errorDescription(), "Could not read a.css.");
    EXPECT_EQ(error.fileName(), "a.css");
}

// A file refused says why: text that is not UTF-8 and where, a kind of file
// the exports write, JSON cut short or broken. Nothing comes in.
TEST_F(LibraryTest, ARefusedImportSaysWhyInWordsTheUserCanActOn) {
    Library& lib = open();
    QTemporaryDir files;
    const Palette blue(QUuid::createUuid(), QStringLiteral("Blue"), {},
                       {Swatch(QUuid::createUuid(), rgb(0, 51, 255), QStringLiteral("500"), {}, clock.now())},
                       {}, clock.now(), clock.now());
    const QString tail =
        QStringLiteral(", a kind of file Tessik exports but does not read. Tessik imports CSS custom "
                       "properties, Design Tokens "
                       "JSON (Figma, Tokens Studio, variables2json) and palettes exported as Tessik JSON.");
    const QString halfWritten =
        QStringLiteral("), so nothing was imported. The file may have been cut short or "
                       "still be being written; import it again once it is whole.");
    const QByteArray tessikJSON =
        PaletteExporter::export_(blue, PaletteExporter::Kind::json, ColorFormat::hex());
    const struct {
        const char* file;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"tokens.json", "{\n  \"brand\": {\"$value\": \"#ff0000\", \"$description\": \"\xa9 2024\"}\n}\n",
         "Could not read tokens.json: JSON must be UTF-8 text, and this file is not (the first byte that is "
         "not is "
         "byte 53, on line 2). Save it as UTF-8 and import it again."},
        {"declared.css", "@charset \"utf-8\";\n:root { --brand: #ff0000; } /* \xa9 */\n",
         "Could not read declared.css: it is not UTF-8 text (the first byte that is not is byte 50, on line "
         "2) and "
         "declares no other encoding. Save it as UTF-8, or begin it with an @charset rule that names its "
         "encoding "
         "(such as @charset \"iso-8859-1\";), and import it again."},
        {"swatches.ase", PaletteExporter::export_(blue, PaletteExporter::Kind::ase, ColorFormat::hex()),
         "Could not import swatches.ase: it is an Adobe Swatch Exchange file (.ase)" + tail},
        {"renamed.txt", PaletteExporter::export_(blue, PaletteExporter::Kind::ase, ColorFormat::hex()),
         "Could not import renamed.txt: it is an Adobe Swatch Exchange file (.ase)" + tail},
        {"Blue.clr", ColorListWriter::data("Blue", {ColorListWriter::Entry{"500", 0, 0.2f, 1, 1}}),
         "Could not import Blue.clr: it is an Apple color list (.clr)" + tail},
        {"half.json", "{\n  \"brand\": {\n    \"red\": {\"$value\": \"#ff0000\"},\n    \"blue\": {\"$val",
         "Could not import half.json: its JSON ends before it is complete (it stops at line 4, column 19" +
             halfWritten},
        {"cut.json", tessikJSON.left(tessikJSON.size() / 2),
         "Could not import cut.json: its JSON ends before it is complete (it stops at line "},
        {"broken.json", "{\"red\": \"#ff0000\" \"blue\": \"#0000ff\"}",
         "Could not import broken.json: its JSON has an error (unterminated object at line 1, column 20), so "
         "nothing was imported. Correct the file and import it again."},
    };
    // Both swatches.ase and renamed.txt hold an Adobe Swatch Exchange export, so the kind has to
    // be told by the contents, not by the ending. In half.json the last line has 18 characters and
    // the message names column 19, just past the end. In broken.json the quote that should follow
    // a comma is in column 19, and the message names column 20.
    for (const auto& c : cases) {
        const QString path = files.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(written(path, c.bytes));
        // The text streamed after the check is made only when the check fails, and it runs the
        // import a second time to get it.
        EXPECT_TRUE(importFailure(lib, path).startsWith(c.expected))
            << importFailure(lib, path).toStdString();
    }
    EXPECT_TRUE(lib.palettes().isEmpty());
}

// A stylesheet in the encoding it declares, by @charset or a byte order
// mark, comes in as a browser would read it.
TEST_F(LibraryTest, AStylesheetIsReadInTheEncodingItDeclares) {
    Library& lib = open();
    QTemporaryDir files;
    // FF FE is the byte order mark of little-endian UTF-16. The loop copies each QChar as it lies
    // in memory, so the text agrees with the mark on a little-endian machine.
    QByteArray utf16 = "\xff\xfe";
    for (QChar c : QStringLiteral(":root { --cr\u00e8me: #fffdd0; }"))
        utf16 += QByteArray(reinterpret_cast<const char*>(&c), 2);
    // The letter è is the single byte E8 in the first file and a 16-bit unit in the second. Both
    // must give the same swatch name, with the leading dashes of the property kept.
    const struct {
        const char* file;
        QByteArray bytes;
    } cases[] = {
        {"latin1.css", "@charset \"iso-8859-1\";\n/* \xa9 2024 */\n:root { --cr\xe8me: #fffdd0; }\n"},
        {"utf16.css", utf16},
    };
    for (const auto& c : cases) {
        const QString path = files.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(written(path, c.bytes));
        const Palette imported = lib.importPaletteForTesting(path);
        ASSERT_EQ(imported.swatches.size(), 1) << c.file;
        EXPECT_EQ(imported.swatches[0].name, QStringLiteral("--cr\u00e8me")) << c.file;
    }
}

TEST_F(LibraryTest, ImportOfTokensNestedTooDeepSaysWhatWasLeftOut) {
    Library& lib = open();
    // The only colour sits below the deepest level a palette may have.
    QString json = QStringLiteral("\"#ff0000\"");
    // Wraps the colour from the inside out, so "g0" is the innermost group and "g99" the
    // outermost. With 100 groups above it the colour lies well below level 64, and nothing else in
    // the file could be imported.
    for (int level = 0; level < 100; ++level)
        json = QStringLiteral("{\"g%1\": %2}").arg(level).arg(json);
    const QString path = dir.filePath(QStringLiteral("deep.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json.toUtf8());
    // The QFile is still in scope during the import, so it has to be closed here for the bytes to
    // be on disk by then.
    file.close();
    EXPECT_EQ(importFailure(lib, path), "No colors found in deep.json" + QString(notTokensOrPaletteTail) +
                                            " Groups nested deeper than 64 levels were left out.");
}

// A reload that cannot be done returns false instead of throwing, and leaves both the palettes and
// the undo steps as they were. The cases are a palette without a source, a sub-palette of a linked
// one, an id no palette has, and a linked palette whose file is gone.
TEST_F(LibraryTest, ReloadRefusesWhatItCannotRead) {
    Library& lib = open();
    const QString path = copyOf("brand.css");
    const Palette linked = lib.importPaletteForTesting(path);
    const Palette plain = lib.addPalette("Plain");
    lib.updatePalette(linked.id, "Edit Palette", std::nullopt, [](Palette&) {});
    const QUuid sub = lib.addPalette("Sub", linked.id).id;
    // Ends the pass in which the palettes were made, before the list and the number of steps are
    // noted. The reload at the end can then be counted as exactly one step more.
    tessik::testing::nextEventLoopPass();
    const QList<Palette> before = lib.palettes();
    const qsizetype steps = lib.undoManager().undoCountForTesting();

    EXPECT_FALSE(lib.reloadLinkedPaletteForTesting(plain.id));
    EXPECT_FALSE(lib.reloadLinkedPaletteForTesting(sub));
    EXPECT_FALSE(lib.reloadLinkedPaletteForTesting(QUuid::createUuid()));
    QFile::remove(path);
    EXPECT_FALSE(lib.reloadLinkedPaletteForTesting(linked.id));
    EXPECT_TRUE(lib.palettes() == before);
    EXPECT_EQ(lib.undoManager().undoCountForTesting(), steps);

    QFile::copy(data("brand.css"), path);
    EXPECT_TRUE(lib.reloadLinkedPaletteForTesting(linked.id)); // a step even when unchanged
    EXPECT_EQ(lib.undoManager().undoCountForTesting(), steps + 1);
}

TEST_F(LibraryTest, ALinkedPaletteOnlyReadsRegularFiles) {
    // A source path from a backup can name anything: a FIFO would block the
    // reading forever, a folder or device is no source at all.
    const QString fifo = dir.filePath("pipe.css");
    // Opening a FIFO to read waits until something opens it to write, and nothing here does. A
    // reading that did not check the kind of file first would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QDateTime at = clock.now();
    for (const QString& source : {fifo, QStringLiteral("/dev/zero"), dir.path()}) {
        const Palette linked(QUuid::createUuid(), "Linked", {}, {}, {}, at, at, source);
        // Saved through the store before the library is opened, because an import would not make a
        // palette linked to such a path. The library then loads them as it would load any stored
        // palette.
        store->save(linked);
    }
    Library& lib = open();
    ASSERT_EQ(lib.palettes().size(), 3);
    for (const Palette& p : lib.palettes()) {
        EXPECT_FALSE(lib.reloadLinkedPaletteForTesting(p.id)) << p.sourcePath->toStdString();
        // Only the first 16 characters are compared, the length of "No colors found ", as the file
        // name that follows differs. A path that a palette is linked to gives this text when it
        // cannot be read, while the folder in the error texts test, linked to nothing, gives
        // "Could not read".
        EXPECT_EQ(importFailure(lib, *p.sourcePath).left(16), "No colors found ");
    }
    EXPECT_FALSE(lib.undoManager().canUndo());
}

TEST_F(LibraryTest, AnImportTooLargeToStoreIsRefusedAndWhatIsStoredReadsBack) {
    // A small cap stands in for the real one, so the case needs no huge files.
    store->setMaximumFileSizeForTesting(64 * 1024);
    QByteArray css = ":root {\n";
    // Starting from 0x100000 gives each colour six hex digits and a different value, up to 1007cf
    // for the last. The stylesheet comes to 38,900 bytes, less than the limit, so it is the
    // palette in its stored form that is too large and not the file read.
    for (int i = 0; i < 2000; ++i)
        css += "  --c" + QByteArray::number(i) + ": #" + QByteArray::number(0x100000 + i, 16) + ";\n";
    css += "}\n";
    const QString big = dir.filePath("big.css");
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(css);
    file.close();

    Library& lib = open();
    const QString failure = importFailure(lib, big);
    EXPECT_TRUE(failure.startsWith("big.css holds too many colors")) << failure.toStdString();
    EXPECT_TRUE(failure.contains("nothing was imported")) << failure.toStdString();
    EXPECT_TRUE(lib.palettes().isEmpty());

    const Palette small = lib.importPaletteForTesting(data("brand.css"));
    clock.advance(400);
    // Opening again loads the palettes from the store, which shows that the small import was
    // really written under the same limit. lib is not used after this.
    Library& again = open();
    ASSERT_EQ(again.palettes().size(), 1);
    EXPECT_EQ(again.palettes()[0].id, small.id);
}

namespace {

// "Blue" with the steps 50 to 950, notes, a sub-palette with one of its own,
// colours that are no whole bytes and one outside the sRGB gamut.
Palette bluePalette() {
    const QDateTime at = QDateTime::fromString(QStringLiteral("2025-03-01T10:00:00Z"), Qt::ISODate);
    const int steps[] = {50, 100, 200, 300, 400, 500, 600, 700, 800, 900, 950};
    QList<Swatch> swatches;
    for (int i = 0; i < 11; ++i) {
        // Lightness falls from 0.97 to 0.22 and chroma rises from 0.02 to 0.15 over the eleven
        // steps. Step 500, at i = 5, has 0.595 and 0.085 and is the only one with a note, so both
        // empty and filled notes make the round trip.
        Swatch s(QUuid::createUuid(), ColorValue::oklch({0.97 - i * 0.075, 0.02 + i * 0.013, 255.5}),
                 QString::number(steps[i]),
                 i == 5 ? QStringLiteral("Primary — buttons and links") : QString(), at);
        swatches.append(s);
    }
    Swatch wide(QUuid::createUuid(), ColorValue::displayP3(0, 0.2, 1), QStringLiteral("Vivid"),
                QStringLiteral("Outside sRGB"), at);
    // The swatch now has an original that differs from its colour, so an export or import that
    // dropped or mixed up the two would be noticed.
    wide.original = ColorValue::sRGB8(0, 51, 255);
    const Palette deeper(QUuid::createUuid(), QStringLiteral("Deeper"), QString(),
                         {Swatch(QUuid::createUuid(), ColorValue::sRGB(0.1, 0.2, 0.3), "ink", QString(), at)},
                         {}, at, at);
    const Palette accents(QUuid::createUuid(), QStringLiteral("Accents"), QStringLiteral("For charts only"),
                          {wide}, {deeper}, at, at);
    return Palette(QUuid::createUuid(), QStringLiteral("Blue"), QStringLiteral("Brand blue, 2025"), swatches,
                   {accents}, at, at, std::nullopt, 3);
}

// Compares names, notes, colours and order through the whole tree, while the ids must differ at
// each level because an import is a copy. Dates are not compared. The size checks are ASSERTs so
// that no index runs past the shorter list; they leave only the current call, so the caller goes
// on with the next child.
void expectSameTree(const Palette& back, const Palette& sent) {
    SCOPED_TRACE(sent.name.toStdString());
    EXPECT_NE(back.id, sent.id);
    EXPECT_EQ(back.name, sent.name);
    EXPECT_EQ(back.note, sent.note);
    ASSERT_EQ(back.swatches.size(), sent.swatches.size());
    for (qsizetype i = 0; i < sent.swatches.size(); ++i) {
        const Swatch& a = back.swatches[i];
        const Swatch& b = sent.swatches[i];
        EXPECT_NE(a.id, b.id);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.note, b.note);
        EXPECT_EQ(a.color, b.color) << a.name.toStdString(); // exact, not rounded to bytes
        EXPECT_EQ(a.original, b.original);
    }
    ASSERT_EQ(back.children.size(), sent.children.size());
    for (qsizetype i = 0; i < sent.children.size(); ++i)
        expectSameTree(back.children[i], sent.children[i]);
}

} // namespace

// The program's own JSON is imported as a copy, not as a link. That is why the second import of
// the same path adds "Blue 2" with new ids down to the swatches and sub-palettes, where a
// stylesheet would have been reloaded.
TEST_F(LibraryTest, TessikJSONComesBackWhole) {
    Library& lib = open();
    const Palette blue = bluePalette();
    const QString path = dir.filePath(QStringLiteral("Blue.json"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(PaletteExporter::export_(blue, PaletteExporter::Kind::json, ColorFormat::hex()));
    }

    const Palette back = lib.importPaletteForTesting(path);
    expectSameTree(back, blue);
    EXPECT_FALSE(back.sourcePath.has_value()); // a copy, not linked to the file
    ASSERT_EQ(lib.palettes().size(), 1);
    EXPECT_TRUE(lib.palettes()[0] == back);
    EXPECT_EQ(lib.undoManager().undoActionName(), "Import Palette");

    // Importing again adds a second copy under new ids; the first stays.
    const Palette again = lib.importPaletteForTesting(path);
    EXPECT_EQ(again.name, "Blue 2");
    EXPECT_NE(again.id, back.id);
    EXPECT_NE(again.swatches[0].id, back.swatches[0].id);
    EXPECT_NE(again.children[0].id, back.children[0].id);
    ASSERT_EQ(lib.palettes().size(), 2);
    EXPECT_TRUE(lib.palettes()[0] == back);

    // Both are stored and read back as they are.
    clock.advance(400);
    EXPECT_TRUE(hasFile(back.id));
    EXPECT_TRUE(hasFile(again.id));
}

// The library lists palettes without a place by creation: an import is
// created when it is imported, whatever date its file carries, so after a
// restart it stays where it appeared, below the palettes made before it.
TEST_F(LibraryTest, AnImportedPaletteKeepsItsPlaceAfterARestart) {
    Library& lib = open();
    const Palette first = lib.addPalette(QStringLiteral("First"));
    // Moves the clock on between the palettes, so that the three have different creation times and
    // the order after the restart does not rest on a tie.
    clock.advance(60000);

    Palette old = bluePalette();
    // Years before "First" was made. If the import kept this date, the palette would move to the
    // top of the list after the restart.
    old.createdAt = old.updatedAt = QDateTime(QDate(2020, 5, 1), QTime(8, 0), Qt::UTC);
    // With a place of its own the palette would not be listed by creation, and the test would not
    // reach the rule it is about.
    old.sortIndex.reset();
    const QString path = dir.filePath(QStringLiteral("Old.json"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(PaletteExporter::export_(old, PaletteExporter::Kind::json, ColorFormat::hex()));
    }
    const Palette imported = lib.importPaletteForTesting(path);
    EXPECT_EQ(imported.createdAt, clock.now());
    EXPECT_EQ(imported.updatedAt, clock.now());
    EXPECT_FALSE(imported.sortIndex.has_value());
    clock.advance(60000);
    const Palette last = lib.addPalette(QStringLiteral("Last"));
    clock.advance(400);

    const auto order = [](const Library& l) {
        QList<QUuid> ids;
        for (const Palette& p : l.palettes())
            ids.append(p.id);
        return ids;
    };
    const QList<QUuid> shown = {first.id, imported.id, last.id};
    // Checked before the restart as well, so that the check below compares the loaded order with
    // one that was really shown.
    ASSERT_EQ(order(lib), shown);
    Library& again = open();
    EXPECT_EQ(order(again), shown);
    // Its sub-palettes keep the dates they had.
    EXPECT_EQ(again.palettes()[1].children[0].createdAt, old.children[0].createdAt);
}

TEST_F(LibraryTest, JSONThatIsNeitherTokensNorAPaletteIsRefused) {
    Library& lib = open();
    const auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile file(path);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
        // return the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    // The first file does hold a "$value", but one of type dimension. A token that is not a colour
    // is not enough for the file to count as Design Tokens, and the array in the second has no
    // names at all.
    const std::pair<const char*, QByteArray> neither[] = {
        {"settings.json", R"({"version": 3, "fontSize": {"$value": "16px", "$type": "dimension"}})"},
        {"list.json", R"([1, 2, 3])"},
    };
    for (const auto& [name, bytes] : neither)
        EXPECT_EQ(importFailure(lib, write(name, bytes)),
                  QString::fromUtf8(name).prepend("No colors found in ") + notTokensOrPaletteTail)
            << name;

    // Shaped like our export, with a swatch whose colour does not read.
    const QByteArray damaged =
        R"({"id": "8E3F4D0B-5C55-4C0C-9F57-1D2A3B4C5D6E", "name": "Blue", "children": [],
            "swatches": [{"name": "500", "color": "blue"}]})";
    EXPECT_EQ(
        importFailure(lib, write("damaged.json", damaged)),
        "damaged.json is a palette exported as Tessik JSON, but part of it could not be read, so nothing "
        "was imported.");
    EXPECT_TRUE(lib.palettes().isEmpty());
}

// What was left out is told in two ways. When colours came in, it is put into the note passed by
// pointer; when none did, it follows the usual text of the error.
TEST_F(LibraryTest, ImportNotesNameTheModesLeftOutAndColourSpaceTokens) {
    Library& lib = open();
    const QString tokens = QStringLiteral(TESSIK_TEST_DATA_DIR "/tokens/");
    QString note;
    const Palette modes = lib.importPaletteForTesting(tokens + "modes.json", &note);
    EXPECT_EQ(note, "Only the mode Light was read; the modes Dim and Dark were left out.");
    EXPECT_EQ(modes.allSwatches()[0].color.hex(), "ffffff");

    // Colour tokens that are only left out make the file design tokens: no
    // colours, but not "neither Design Tokens nor a palette".
    EXPECT_EQ(importFailure(lib, tokens + "colour-space.tokens.json"),
              "No colors found in colour-space.tokens.json" + QString(noColorsTail) +
                  " 3 tokens were left out: 2 written as color-space objects, which are not read, 1 with a "
                  "reference to one of them.");
}

TEST_F(LibraryTest, OurTokenExportOfAPaletteAsDeepAsAllowedImportsWithoutANote) {
    Library& lib = open();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Palette deepest(
        QUuid::createUuid(), QStringLiteral("L%1").arg(maximumPaletteDepth), QString(),
        {Swatch(QUuid::createUuid(), ColorValue::sRGB8(1, 2, 3), QStringLiteral("s"), QString(), now)}, {},
        now, now);
    // Builds from the innermost palette outwards: each turn puts the tree so far into a new
    // parent, ending with "L1" on top. With one swatch at each level, the total at the end equals
    // maximumPaletteDepth only if no level was cut off.
    for (int level = maximumPaletteDepth - 1; level >= 1; --level)
        deepest = Palette(QUuid::createUuid(), QStringLiteral("L%1").arg(level), QString(),
                          {Swatch(QUuid::createUuid(), ColorValue::sRGB8(level, 2, 3), QStringLiteral("s"),
                                  QString(), now)},
                          {deepest}, now, now);
    const QString path = dir.filePath(QStringLiteral("deep.tokens.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PaletteExporter::export_(deepest, PaletteExporter::Kind::figmaTokens, ColorFormat::hex()));
    file.close();

    // Starts with a text no import gives, so an empty note afterwards shows that the import set it
    // and had nothing to report.
    QString note = QStringLiteral("(unset)");
    const Palette imported = lib.importPaletteForTesting(path, &note);
    EXPECT_EQ(note, "");
    EXPECT_EQ(imported.totalCount(), maximumPaletteDepth);
}

// Groups whose names differ only past the length a name keeps come in told
// apart by their names: the program's own palette JSON as palettes, design
// tokens as swatches, whose names (the path down to them) are cut before
// they are grouped.
TEST_F(LibraryTest, ImportedGroupsTheCutMakesEqualKeepDifferentNames) {
    Library& lib = open();
    // The stem alone fills the whole length a name may have, so the "a" and "b" that tell the
    // groups apart are the first characters to be cut.
    const QString stem(NameBound::maximumLength, u'g');
    const QString tokens = QStringLiteral(R"({"%1a": {"ink": {"$type": "color", "$value": "#112233"}},
                                              "%1b": {"ink": {"$type": "color", "$value": "#445566"}}})")
                               .arg(stem);
    const QDateTime at = clock.now();
    const Palette own(QUuid::createUuid(), QStringLiteral("Own"), {}, {},
                      {Palette(QUuid::createUuid(), stem + "a", {}, {}, {}, at, at),
                       Palette(QUuid::createUuid(), stem + "b", {}, {}, {}, at, at)},
                      at, at);
    const QByteArray ownJSON = PaletteExporter::export_(own, PaletteExporter::Kind::json, ColorFormat::hex());
    for (const auto& [file, bytes] : {std::pair{QStringLiteral("tokens.json"), tokens.toUtf8()},
                                      std::pair{QStringLiteral("own.json"), ownJSON}}) {
        SCOPED_TRACE(file.toStdString());
        const QString path = dir.filePath(file);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        lib.importPaletteForTesting(path);
        // An import is added at the end of the list, so the last palette is the one from this
        // turn.
        const Palette& imported = lib.palettes().last();
        QStringList names;
        if (file == QStringLiteral("own.json")) {
            for (const Palette& group : imported.children)
                names.append(group.name);
        } else {
            EXPECT_TRUE(imported.children.isEmpty());
            for (const Swatch& swatch : imported.swatches)
                names.append(swatch.name);
        }
        // The number has to fit within the limit too, so the second name gives up two characters
        // for " 2". If the limit were 10, the names would be ten g's, and eight g's followed by "
        // 2".
        EXPECT_EQ(names, (QStringList{stem, stem.left(NameBound::maximumLength - 2) + " 2"}));
    }
}
