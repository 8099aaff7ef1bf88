// Importing CSS and design-token files, linked palettes and reloading.
#include "LibraryTestSupport.h"

#include <sys/stat.h>

using namespace tessik;
using namespace tessik::testing;

namespace {

const char* const noColorsTail =
    ". Tessik reads CSS custom properties and Design Tokens JSON (Figma, Tokens Studio, variables2json).";

QString importFailure(Library& lib, const QString& path) {
    try {
        lib.importPalette(path);
    } catch (const Library::ImportError& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("(no error)");
}

} // namespace

TEST_F(LibraryTest, ImportMakesALinkedPaletteWithAUniqueName) {
    Library& lib = open();
    lib.addPalette("brand");
    const QString path = data("brand.css");
    const Palette imported = lib.importPalette(path);
    EXPECT_EQ(imported.name, "brand 2");
    EXPECT_EQ(imported.sourcePath, std::optional<QString>(path));
    EXPECT_EQ(imported.totalCount(), 3);
    ASSERT_EQ(lib.palettes().size(), 2);
    EXPECT_TRUE(lib.palettes()[1] == imported);
    EXPECT_EQ(lib.undoManager().undoActionName(), "Import Palette");
    clock.advance(400);
    EXPECT_TRUE(hasFile(imported.id));

    const Palette tokens = lib.importPalette(data("tokens.json"));
    EXPECT_EQ(tokens.name, "tokens");
    EXPECT_EQ(tokens.totalCount(), 2);
}

TEST_F(LibraryTest, ImportingTheSameFileAgainReloadsTheFirstImport) {
    Library& lib = open();
    const QString path = copyOf("brand.css");
    const Palette first = lib.importPalette(path);
    lib.addPalette("After");
    lib.updatePalette(first.id, "Rename Palette", std::nullopt, [](Palette& p) { p.name = "Brand colours"; });
    QFile::remove(path);
    QFile::copy(data("brand-v2.css"), path);
    tessik::testing::nextEventLoopPass();

    const Palette again = lib.importPalette(path);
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

TEST_F(LibraryTest, ImportErrorsCarryTheUserFacingTexts) {
    Library& lib = open();
    const qsizetype steps = lib.undoManager().undoCount();
    struct Case {
        QString path;
        QString expected;
    };
    const QList<Case> cases = {
        {data("nocolors.css"), "No colors found in nocolors.css" + QString(noColorsTail)},
        {data("latin1.css"), "Could not read latin1.css."},
        {data("missing.css"), "Could not read missing.css."},
        {QStringLiteral(TESSIK_TEST_DATA_DIR "/library/"), "Could not read library."}, // a folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(importFailure(lib, c.path), c.expected) << c.path.toStdString();
    EXPECT_TRUE(lib.palettes().isEmpty());
    EXPECT_EQ(lib.undoManager().undoCount(), steps);

    const Library::ImportError error(Library::ImportError::Kind::unreadable, "a.css");
    EXPECT_EQ(error.errorDescription(), "Could not read a.css.");
    EXPECT_EQ(error.fileName(), "a.css");
}

TEST_F(LibraryTest, ImportOfTokensNestedTooDeepSaysWhatWasLeftOut) {
    Library& lib = open();
    // The only colour sits below the deepest level a palette may have.
    QString json = QStringLiteral("\"#ff0000\"");
    for (int level = 0; level < 100; ++level)
        json = QStringLiteral("{\"g%1\": %2}").arg(level).arg(json);
    const QString path = dir.filePath(QStringLiteral("deep.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json.toUtf8());
    file.close();
    EXPECT_EQ(importFailure(lib, path), "No colors found in deep.json" + QString(noColorsTail) +
                                            " Groups nested deeper than 64 levels were left out.");
}

TEST_F(LibraryTest, ReloadRefusesWhatItCannotRead) {
    Library& lib = open();
    const QString path = copyOf("brand.css");
    const Palette linked = lib.importPalette(path);
    const Palette plain = lib.addPalette("Plain");
    lib.updatePalette(linked.id, "Edit Palette", std::nullopt, [](Palette&) {});
    const QUuid sub = lib.addPalette("Sub", linked.id).id;
    tessik::testing::nextEventLoopPass();
    const QList<Palette> before = lib.palettes();
    const qsizetype steps = lib.undoManager().undoCount();

    EXPECT_FALSE(lib.reloadLinkedPalette(plain.id));
    EXPECT_FALSE(lib.reloadLinkedPalette(sub));
    EXPECT_FALSE(lib.reloadLinkedPalette(QUuid::createUuid()));
    QFile::remove(path);
    EXPECT_FALSE(lib.reloadLinkedPalette(linked.id));
    EXPECT_TRUE(lib.palettes() == before);
    EXPECT_EQ(lib.undoManager().undoCount(), steps);

    QFile::copy(data("brand.css"), path);
    EXPECT_TRUE(lib.reloadLinkedPalette(linked.id)); // a step even when unchanged
    EXPECT_EQ(lib.undoManager().undoCount(), steps + 1);
}

TEST_F(LibraryTest, ALinkedPaletteOnlyReadsRegularFiles) {
    // A source path from a backup can name anything: a FIFO would block the
    // reading forever, a folder or device is no source at all.
    const QString fifo = dir.filePath("pipe.css");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QDateTime at = clock.now();
    for (const QString& source : {fifo, QStringLiteral("/dev/zero"), dir.path()}) {
        const Palette linked(QUuid::createUuid(), "Linked", {}, {}, {}, at, at, source);
        store->save(linked);
    }
    Library& lib = open();
    ASSERT_EQ(lib.palettes().size(), 3);
    for (const Palette& p : lib.palettes()) {
        EXPECT_FALSE(lib.reloadLinkedPalette(p.id)) << p.sourcePath->toStdString();
        EXPECT_EQ(importFailure(lib, *p.sourcePath).left(16), "No colors found ");
    }
    EXPECT_FALSE(lib.undoManager().canUndo());
}

TEST_F(LibraryTest, AnImportTooLargeToStoreIsRefusedAndWhatIsStoredReadsBack) {
    // A small cap stands in for the real one, so the case needs no huge files.
    store->setMaximumFileSize(64 * 1024);
    QByteArray css = ":root {\n";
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

    const Palette small = lib.importPalette(data("brand.css"));
    clock.advance(400);
    Library& again = open();
    ASSERT_EQ(again.palettes().size(), 1);
    EXPECT_EQ(again.palettes()[0].id, small.id);
}
