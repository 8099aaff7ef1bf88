#include "Export/ExportFolder.h"
#include "Export/ExportSheetModel.h"
#include "Palettes/ColorListWriter.h"
#include "Views/AfterDelay.h"
#include "application/State/AppStateTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <QThreadPool>
#include <QTimer>
#include <sys/fsuid.h>
#include <unistd.h>

namespace tessik {
namespace {

using PaletteExporter::Kind;

Swatch swatch(const QString& name, const ColorValue& color) {
    return Swatch(QUuid::createUuid(), color, name, QString(), QDateTime::currentDateTimeUtc());
}

Palette palette(const QString& name, QList<Swatch> swatches = {}, QList<Palette> children = {}) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return Palette(QUuid::createUuid(), name, QString(), SwatchArray(swatches), children, now, now);
}

// Two own colours and a sub-palette with one: enough for every kind to differ by format.
Palette sample() {
    return palette(
        "Brand",
        {swatch("Blue", ColorValue::sRGB8(0, 96, 255)), swatch("", ColorValue::sRGB(1, 0.5, 0, 0.5))},
        {palette("Greys", {swatch("Grey", ColorValue::sRGB8(128, 128, 128))})});
}

// `count` named colours in sub-palettes of 100: far past the bound of what
// is made at once.
Palette large(qsizetype count) {
    const QStringList hues{"Blue", "Red", "Green", "Slate"};
    QList<Palette> groups;
    for (qsizetype g = 0; g * 100 < count; ++g) {
        QList<Swatch> swatches;
        for (qsizetype i = g * 100; i < std::min(count, (g + 1) * 100); ++i)
            swatches.append(
                swatch(hues[i % 4] + QString::number(i), ColorValue::sRGB8(i % 256, (i / 256) % 256, 7)));
        groups.append(palette("Group " + QString::number(g), swatches));
    }
    return palette("Large", {}, groups);
}

// What a run on the pool has handed back to the main thread, delivered.
void poolDone() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ExportSheetModelTest : public appstatetest::AppStateTest {
protected:
    ManualAfterDelay delays{clock};
    void SetUp() override {
        AppStateTest::SetUp();
        AfterDelay::setSharedForTesting(&delays);
        makeState();
    }
    void TearDown() override {
        AfterDelay::setSharedForTesting(nullptr);
        AppStateTest::TearDown();
    }
};

TEST_F(ExportSheetModelTest, SummaryCountsEveryColorAndTheDirectGroups) {
    QList<Palette> threeGroups;
    for (int g = 0; g < 3; ++g) {
        QList<Swatch> four;
        for (int i = 0; i < 4; ++i)
            four.append(swatch(QString::number(i), ColorValue::sRGB8(i, g, 0)));
        threeGroups.append(palette(QString::number(g), four));
    }
    const struct {
        Palette palette;
        QString summary;
    } cases[] = {
        {palette("One", {swatch("A", ColorValue::sRGB8(1, 2, 3))}), "1 color"},
        {palette("Twelve", {}, threeGroups), "12 colors in 3 groups"},
        {palette("Empty", {}, {palette("Nothing")}), "0 colors in 1 group"},
        {palette("None"), "0 colors"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportSheetModel(*state, c.palette).summary(), c.summary) << c.palette.name.toStdString();
}

TEST_F(ExportSheetModelTest, MenuGroupsAndWhatEachChoiceEnables) {
    QStringList menu;
    for (const auto& group : ExportChoice::menu()) {
        menu << group.title;
        for (const auto& choice : group.choices)
            menu << "  " + choice.title();
    }
    EXPECT_EQ(menu, QStringList({"Code", "  CSS variables", "  SCSS variables", "  Tailwind @theme",
                                 "  SwiftUI extension", "  UIKit extension", "  Android colors.xml",
                                 "  Jetpack Compose", "Design tools", "  Figma variables",
                                 "  Adobe Swatch Exchange", "  Apple color list", "Data", "  Tessik JSON",
                                 "  Plain text"}));

    ExportSheetModel model(*state, sample());
    EXPECT_EQ(model.choice(), ExportChoice::of(Kind::cssVariables)); // each presentation starts here
    const struct {
        ExportChoice choice;
        bool copy, format;
    } cases[] = {
        {ExportChoice::of(Kind::ase), false, false},         {ExportChoice::colorList(), false, false},
        {ExportChoice::of(Kind::tailwindV4), true, false},   {ExportChoice::of(Kind::plainText), true, true},
        {ExportChoice::of(Kind::scssVariables), true, true}, {ExportChoice::of(Kind::json), true, false},
    };
    for (const auto& c : cases) {
        model.setChoice(c.choice);
        EXPECT_EQ(model.copyEnabled(), c.copy) << c.choice.id().toStdString();
        EXPECT_EQ(model.formatEnabled(), c.format) << c.choice.id().toStdString();
        EXPECT_EQ(model.preview().isEmpty(), c.choice.isBinary()) << c.choice.id().toStdString();
    }
}

TEST_F(ExportSheetModelTest, ChosenFormatReachesPreviewsAndSavedFilesAndUnknownIdsRenderAsHex) {
    const ColorFormat mine("custom-mine", "Mine", "<{HEX}>", "Custom", false);
    library->saveCustomFormat(mine);
    settings.setDefaultFormatID("custom-mine");
    ExportSheetModel model(*state, sample());
    EXPECT_EQ(model.formatID(), "hex");
    model.shown();
    EXPECT_EQ(model.formatID(), "custom-mine");
    EXPECT_EQ(model.formats().size(), qsizetype(ColorFormat::builtIn().size()) + 1);
    EXPECT_EQ(model.formats().last().id, "custom-mine");

    for (const Kind kind : {Kind::cssVariables, Kind::scssVariables, Kind::plainText}) {
        model.setChoice(ExportChoice::of(kind));
        EXPECT_EQ(model.preview(), PaletteExporter::text(model.palette(), kind, mine));
        EXPECT_TRUE(model.preview().contains("<0060FF>")) << model.preview().toStdString();
        dialogs.nextSavePath = dir.filePath("mine." + model.choice().fileExtension());
        ASSERT_TRUE(model.save());
        EXPECT_EQ(readAll(dialogs.nextSavePath), PaletteExporter::export_(model.palette(), kind, mine));
    }

    model.setFormatID("deleted-format");
    EXPECT_EQ(model.preview(), PaletteExporter::text(model.palette(), Kind::plainText, ColorFormat::hex()));
}

TEST_F(ExportSheetModelTest, CopiedNoteEndsOnePointTwoSecondsAfterTheFirstPress) {
    ExportSheetModel model(*state, sample());
    model.setChoice(ExportChoice::of(Kind::plainText));
    model.copy();
    EXPECT_EQ(pasteboard.contents, model.preview());
    EXPECT_EQ(state->lastCopiedForTesting(), model.preview());
    EXPECT_EQ(soundsPlayed(), QList<Sounds::Event>{Sounds::Event::copy});
    EXPECT_TRUE(model.copied());
    clock.advance(1000);
    model.copy(); // a second press does not put the first reset off
    clock.advance(199);
    EXPECT_TRUE(model.copied());
    clock.advance(1);
    EXPECT_FALSE(model.copied());
    clock.advance(1000); // the second reset finds nothing left to do
    EXPECT_FALSE(model.copied());

    model.setChoice(ExportChoice::of(Kind::ase)); // nothing to copy for a binary file
    pasteboard.contents.clear();
    model.copy();
    EXPECT_TRUE(pasteboard.contents.isEmpty());
}

TEST_F(ExportSheetModelTest, SavingEachKindWritesTheExportersBytes) {
    ExportSheetModel model(*state, sample());
    bool first = true;
    for (const Kind kind : PaletteExporter::allKinds()) {
        model.setChoice(ExportChoice::of(kind));
        const QString path = dir.filePath("out-" + PaletteExporter::toRawValue(kind));
        dialogs.nextSavePath = path;
        Sounds::shared().played.clear();
        ASSERT_TRUE(model.save()) << path.toStdString();
        EXPECT_EQ(dialogs.savePanels.last().nameFieldText, "Brand." + PaletteExporter::fileExtension(kind));
        // Every kind starts where the last export went.
        if (!first) EXPECT_EQ(dialogs.savePanels.last().directory, dir.path());
        first = false;
        EXPECT_EQ(readAll(path), PaletteExporter::export_(model.palette(), kind, ColorFormat::hex()))
            << PaletteExporter::toRawValue(kind).toStdString();
        EXPECT_EQ(soundsPlayed(), QList<Sounds::Event>{Sounds::Event::success});
    }
    EXPECT_TRUE(dialogs.alerts.isEmpty());
}

TEST_F(ExportSheetModelTest, ColorListSaveTellsWhereMacsLookAndWritesEveryKey) {
    const Palette blues = palette("Blues", {swatch("Blue", ColorValue::sRGB(0, 0, 1)),
                                            swatch("Blue", ColorValue::sRGB(0, 0, 0.5)),
                                            swatch("Blue 2", ColorValue::sRGB(0, 0, 0.25))});
    ExportSheetModel model(*state, blues);
    model.setChoice(ExportChoice::colorList());
    state->defaults().setText(ExportFolder::preferenceKey, dir.path());
    dialogs.nextSavePath = dir.filePath("Blues.clr");
    ASSERT_TRUE(model.save());
    const SavePanel& panel = dialogs.savePanels.last();
    EXPECT_EQ(panel.nameFieldText, "Blues.clr");
    // This desktop has no colour-list folder: the last export's folder, as for every kind.
    EXPECT_EQ(panel.directory, dir.path());
    EXPECT_TRUE(panel.message.contains("~/Library/Colors on a Mac")) << panel.message.toStdString();
    EXPECT_EQ(readAll(dialogs.nextSavePath),
              ColorListWriter::data(
                  "Blues", {{"Blue", 0, 0, 1, 1}, {"Blue 3", 0, 0, 0.5f, 1}, {"Blue 2", 0, 0, 0.25f, 1}}));
}

TEST_F(ExportSheetModelTest, EverySwatchGetsAKeyOfItsOwn) {
    const ColorValue grey = ColorValue::sRGB8(0x12, 0x34, 0x56);
    const struct {
        QStringList names, keys;
    } cases[] = {
        {{"Blue", "Blue", "Blue"}, {"Blue", "Blue 2", "Blue 3"}},
        {{"", ""}, {"#123456", "#123456 2"}},
        {{"Blue", "Blue", "Blue 2"}, {"Blue", "Blue 3", "Blue 2"}},
        {{"Blue 2", "Blue", "Blue"}, {"Blue 2", "Blue", "Blue 3"}},
        {{"Red", "red", "Red"}, {"Red", "red", "Red 2"}},
    };
    for (const auto& c : cases) {
        QList<Swatch> swatches;
        for (const QString& name : c.names)
            swatches.append(swatch(name, grey));
        QStringList keys;
        for (const auto& [key, swatch] : ExportSheetModel::uniqueNames(swatches))
            keys << key;
        EXPECT_EQ(keys, c.keys) << c.names.join(",").toStdString();
    }
}

// A long name is proposed as much of it as fits the file system's name
// limit with the extension, cut between grapheme clusters, and what is
// proposed saves under that name (the dialog's name is the path).
TEST_F(ExportSheetModelTest, ALongNameIsProposedAsMuchAsFitsAndSaves) {
    const QString family =
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
    const auto repeated = [](const QString& unit, qsizetype units) {
        QString text;
        while (text.size() < units)
            text += unit;
        return text;
    };
    const struct {
        const char* label;
        QString name;
    } cases[] = {
        {"300 letters", QString(300, u'a')},
        {"251 letters", QString(251, u'a')}, // with ".css" exactly the limit
        {"families", QStringLiteral("ab") + repeated(family, 600)},
        {"flags", QStringLiteral("a") + repeated(flag, 400)},
        {"marks", repeated(QStringLiteral("e\u0301\u0323"), 600)},
        {"two-byte letters", QString(200, QChar(0xE9))},
    };
    for (const auto& c : cases) {
        ExportSheetModel model(*state, palette(c.name, {swatch("Blue", ColorValue::sRGB8(0, 96, 255))}));
        const QString proposed = model.proposedFileName();
        ASSERT_TRUE(proposed.endsWith(".css")) << c.label;
        const QString kept = proposed.chopped(4);
        EXPECT_TRUE(c.name.startsWith(kept)) << c.label;
        EXPECT_LE(proposed.toUtf8().size(), 255) << c.label;
        // Cut between clusters, and no shorter than it must be: the next
        // cluster would not fit.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, c.name);
        finder.setPosition(kept.size());
        EXPECT_TRUE(finder.isAtBoundary()) << c.label;
        if (kept.size() < c.name.size()) {
            const qsizetype next = finder.toNextBoundary();
            EXPECT_GT(c.name.first(next).toUtf8().size() + 4, 255) << c.label;
        }
        dialogs.nextSavePath = dir.filePath(proposed);
        EXPECT_TRUE(model.save()) << c.label;
        EXPECT_EQ(readAll(dialogs.nextSavePath), model.fileData()) << c.label;
        EXPECT_EQ(QDir(dir.path()).entryList({"*.css*"}, QDir::Files | QDir::Hidden), QStringList{proposed})
            << c.label;
        QFile::remove(dialogs.nextSavePath);
    }
}

// A palette of any size opens the sheet at once: its preview is made from
// its first colours, whose file starts as the whole one does, in whole lines
// within the bounds, and says how many colours the whole holds; Copy takes
// the whole file.
TEST_F(ExportSheetModelTest, APreviewOfABigPaletteIsItsStartAndCopyTakesAll) {
    QList<Swatch> many;
    many.reserve(150'000);
    for (int i = 0; i < 150'000; ++i)
        many.append(Swatch(QUuid::createUuid(), ColorValue::sRGB8(i % 256, (i / 256) % 256, 7), QString(),
                           QString(), QDateTime::currentDateTimeUtc()));
    ExportSheetModel model(*state,
                           palette("Big", many.mid(0, 149'000), {palette("Tail", many.mid(149'000))}));
    for (const Kind kind : PaletteExporter::allKinds()) {
        const ExportChoice choice = ExportChoice::of(kind);
        if (choice.isBinary()) continue;
        model.setChoice(choice);
        const QString preview = model.preview();
        const qsizetype cut = preview.lastIndexOf(u'\n') + 1;
        const std::string label = PaletteExporter::toRawValue(kind).toStdString();
        EXPECT_LE(preview.count(u'\n'), ExportSheetModel::previewMostLines) << label;
        EXPECT_LE(cut, ExportSheetModel::previewMostCharacters) << label;
        EXPECT_EQ(preview.sliced(cut), QStringLiteral("\u2026 150,000 colors in all")) << label;
        // One export that writes a palette's own colours first, one that
        // writes its sub-palettes first, and the plainest.
        if (kind == Kind::cssVariables || kind == Kind::json || kind == Kind::plainText) {
            const QString whole = model.text();
            EXPECT_TRUE(whole.startsWith(preview.first(cut))) << label;
        }
    }
    model.setChoice(ExportChoice::of(Kind::plainText));
    model.copy();
    ASSERT_TRUE(testing::waitUntil([&] { return model.work() == ExportSheetModel::Work::none; }, 120'000));
    EXPECT_EQ(pasteboard.contents.count(u'\n'), 150'001); // the name, then a colour a line
}

// A note of megabytes is previewed by its start: every kind's preview is
// made from a sample whose long notes end in an ellipsis, so it costs what a
// short note's does; Copy takes the whole note.
TEST_F(ExportSheetModelTest, APreviewShowsTheStartOfAHugeNote) {
    const QString note = QString("Hover fills and links ").repeated(500'000); // 11 MB
    Palette noted = sample();
    noted.note = note;
    noted.swatches.mutableAt(0).note = note;
    ExportSheetModel model(*state, noted);
    const auto part = ExportSheetModel::sample(noted, ExportSheetModel::previewMostLines);
    ASSERT_TRUE(part);
    const QString start = note.first(ExportSheetModel::sampleMostNote) + QChar(0x2026);
    EXPECT_EQ(part->note, start);
    EXPECT_EQ(part->swatches[0].note, start);
    EXPECT_EQ(part->children, noted.children);
    for (const Kind kind : PaletteExporter::allKinds()) {
        const ExportChoice choice = ExportChoice::of(kind);
        if (choice.isBinary()) continue;
        model.setChoice(choice);
        const QString preview = model.preview();
        const std::string label = PaletteExporter::toRawValue(kind).toStdString();
        EXPECT_LT(preview.size(), 20'000) << label;
        EXPECT_TRUE(preview.endsWith(QStringLiteral("\u2026 3 colors in all"))) << label;
    }
    model.setChoice(ExportChoice::of(Kind::json));
    EXPECT_TRUE(model.preview().contains(start)) << model.preview().left(300).toStdString();
    model.copy();
    ASSERT_TRUE(testing::waitUntil([&] { return model.work() == ExportSheetModel::Work::none; }, 120'000));
    EXPECT_TRUE(pasteboard.contents.contains(note));
}

// Colours, palettes and the characters of their names and notes weigh a
// palette; past the bound its file is made off the main thread.
TEST_F(ExportSheetModelTest, LargePalettesAndLongNamesAreMadeOffTheMainThread) {
    QList<Swatch> colours;
    for (int i = 0; i < 1000; ++i)
        colours.append(swatch("", ColorValue::sRGB8(i % 256, 0, 0)));
    Swatch noted = colours[0];
    noted.note = QString(40'000, u'n');
    const struct {
        const char* label;
        Palette palette;
        bool background;
    } cases[] = {
        {"three colours", sample(), false},
        {"999 colours and the palette", palette("P", colours.mid(0, 999)), false},
        {"999 colours named with 40 characters in all", palette(QString(40, u'a'), colours.mid(0, 999)),
         true},
        {"1,000 colours and the palette", palette("P", colours), true},
        {"in sub-palettes",
         palette("P", {}, {palette("A", colours.mid(0, 600)), palette("B", colours.mid(600))}), true},
        {"a name of 40,000 characters", palette(QString(40'000, u'a'), colours.mid(0, 2)), true},
        {"a note of 40,000 characters", palette("P", {noted}), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportSheetModel::madeInBackground(c.palette), c.background) << c.label;
}

// Copy of a large palette returns at once and the event loop turns while
// the file is made; the clipboard then holds exactly what a copy made at
// once holds, with the same note and sound. Neither Copy nor Save starts
// again meanwhile.
TEST_F(ExportSheetModelTest, ACopyOfALargePaletteLeavesTheLoopTurningAndCopiesAll) {
    ExportSheetModel model(*state, large(20'000));
    model.setChoice(ExportChoice::of(Kind::json)); // the slowest kind
    QSignalSpy work(&model, &ExportSheetModel::workChanged);
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { turns += model.work() == ExportSheetModel::Work::copying; });
    ticker.start(0);
    model.copy();
    EXPECT_EQ(model.work(), ExportSheetModel::Work::copying);
    EXPECT_TRUE(pasteboard.contents.isEmpty());
    model.copy();
    EXPECT_FALSE(model.save());
    EXPECT_TRUE(dialogs.savePanels.isEmpty());
    ASSERT_TRUE(testing::waitUntil([&] { return model.work() == ExportSheetModel::Work::none; }, 120'000));
    EXPECT_GT(turns, 0);
    EXPECT_EQ(work.size(), 2);
    EXPECT_EQ(pasteboard.contents, model.text());
    EXPECT_EQ(state->lastCopiedForTesting(), pasteboard.contents);
    EXPECT_EQ(soundsPlayed(), QList<Sounds::Event>{Sounds::Event::copy});
    EXPECT_TRUE(model.copied());
    clock.advance(1200);
    EXPECT_FALSE(model.copied());
    poolDone(); // the second press made nothing
    EXPECT_EQ(soundsPlayed(), QList<Sounds::Event>{Sounds::Event::copy});
}

// The sheet closed (the work abandoned) or deleted while the file is made:
// nothing reaches the clipboard or the disk, and nothing runs on the model.
TEST_F(ExportSheetModelTest, WorkAbandonedOrItsModelDeletedIsDropped) {
    ExportSheetModel model(*state, large(20'000));
    model.setChoice(ExportChoice::of(Kind::plainText));
    model.copy();
    model.abandonWork();
    EXPECT_EQ(model.work(), ExportSheetModel::Work::none);
    poolDone();
    EXPECT_TRUE(pasteboard.contents.isEmpty());
    EXPECT_FALSE(model.copied());

    dialogs.nextSavePath = dir.filePath("Large.txt");
    EXPECT_FALSE(model.save());
    EXPECT_EQ(model.work(), ExportSheetModel::Work::saving);
    model.abandonWork();
    poolDone();
    EXPECT_FALSE(QFile::exists(dialogs.nextSavePath));

    auto* copying = new ExportSheetModel(*state, large(20'000));
    copying->copy();
    auto* saving = new ExportSheetModel(*state, large(20'000));
    EXPECT_FALSE(saving->save());
    delete copying;
    delete saving;
    poolDone();
    EXPECT_TRUE(pasteboard.contents.isEmpty());
    EXPECT_FALSE(QFile::exists(dialogs.nextSavePath));
    EXPECT_TRUE(soundsPlayed().isEmpty());
    EXPECT_TRUE(dialogs.alerts.isEmpty());
}

// Save of a large palette writes the bytes a save made at once writes, then
// says it saved; a failure shows the same alert and is never called saved.
TEST_F(ExportSheetModelTest, ASaveOfALargePaletteWritesTheSameFileOrTellsWhyNot) {
    ExportSheetModel model(*state, large(20'000));
    QSignalSpy saved(&model, &ExportSheetModel::saved);
    for (const ExportChoice& choice : {ExportChoice::of(Kind::json), ExportChoice::colorList()}) {
        model.setChoice(choice);
        dialogs.nextSavePath = dir.filePath("Large." + choice.fileExtension());
        Sounds::shared().played.clear();
        EXPECT_FALSE(model.save());
        EXPECT_EQ(model.work(), ExportSheetModel::Work::saving);
        const qsizetype before = saved.size();
        ASSERT_TRUE(testing::waitUntil([&] { return saved.size() > before; }, 120'000))
            << choice.id().toStdString();
        EXPECT_EQ(model.work(), ExportSheetModel::Work::none);
        EXPECT_EQ(readAll(dialogs.nextSavePath), model.fileData()) << choice.id().toStdString();
        EXPECT_EQ(soundsPlayed(), QList<Sounds::Event>{Sounds::Event::success});
    }
    EXPECT_EQ(state->defaults().string(ExportFolder::preferenceKey), dir.path());

    if (QFile::exists("/dev/full")) {
        dialogs.nextSavePath = "/dev/full";
        Sounds::shared().played.clear();
        EXPECT_FALSE(model.save());
        ASSERT_TRUE(testing::waitUntil([&] { return !dialogs.alerts.isEmpty(); }, 120'000));
        EXPECT_EQ(dialogs.alerts[0].message, QString::fromUtf8("“full” couldn’t be saved."));
        EXPECT_EQ(dialogs.alerts[0].informativeText, "/dev/full is a device, which is not a regular file");
        EXPECT_EQ(model.work(), ExportSheetModel::Work::none);
        EXPECT_EQ(saved.size(), 2);
        EXPECT_TRUE(soundsPlayed().isEmpty());
    }
}

// Each palette's first colours, and the first colours and sub-palettes in
// the tree's order within the whole bound, make the sample; a palette within
// the bounds has none.
TEST_F(ExportSheetModelTest, TheSampleKeepsTheFirstColoursAndSubPalettes) {
    const auto swatches = [](int count, int from) {
        QList<Swatch> list;
        for (int i = 0; i < count; ++i)
            list.append(swatch(QString::number(from + i), ColorValue::sRGB8(from + i, 0, 0)));
        return list;
    };
    const Palette tree = palette(
        "Top", swatches(3, 0),
        {palette("A", swatches(2, 10), {palette("A1", swatches(2, 20))}), palette("B", swatches(2, 30))});
    EXPECT_FALSE(ExportSheetModel::sample(tree, 3)); // 9 colours and 3 sub-palettes: 12 of 4 × 3
    const auto names = [](const Palette& p) {
        QStringList out{p.name};
        for (const LocatedSwatch& s : p.locatedSwatches({}))
            out << s.swatch.name;
        return out;
    };
    const struct {
        qsizetype most;
        QStringList kept;
    } cases[] = {
        {1, {"Top", "0", "10"}},                        // 4 in all: one colour, A and one, A1
        {2, {"Top", "0", "1", "10", "11", "20", "21"}}, // 8 in all: B does not fit
    };
    for (const auto& c : cases) {
        const auto part = ExportSheetModel::sample(tree, c.most);
        ASSERT_TRUE(part) << c.most;
        EXPECT_EQ(names(*part), c.kept) << c.most;
        EXPECT_EQ(part->id, tree.id);
    }
}

// Right-to-left names are isolated between the code's punctuation, so the
// code around them keeps its order; other text is left as it is.
TEST_F(ExportSheetModelTest, RightToLeftNamesAreIsolatedFromTheCodeAroundThem) {
    const QString sky = QStringLiteral("\u0633\u0645\u0627\u0621");
    const QString two = sky + QStringLiteral(" \u05D0\u05D1");
    const QString in = QString(ExportSheetModel::isolateStart), out = QString(ExportSheetModel::isolateEnd);
    const struct {
        QString code;
        QString shown;
    } cases[] = {
        {"--sky: #005AE6;", "--sky: #005AE6;"},
        {"--" + sky + ": #005AE6;", "--" + in + sky + out + ": #005AE6;"},
        {"/* " + two + " */\n", "/*" + in + " " + two + " " + out + "*/\n"},
        {"--" + sky + "-500: #123;", "--" + in + sky + out + "-500: #123;"},
        // The first strong letter is a Latin one: that isolate reads left to right.
        {"  Brand " + sky + " = 1", in + "  Brand " + sky + " " + out + "= 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportSheetModel::isolatingRightToLeft(c.code), c.shown) << c.code.toStdString();
}

// The rule on texts: one that fits shows whole; a long one stops at a line
// break within the bounds; one long line shows as far as it goes.
TEST_F(ExportSheetModelTest, APreviewShowsWholeLinesWithinItsBounds) {
    const qsizetype most = ExportSheetModel::previewMostCharacters;
    QString manyLines;
    for (int i = 0; i < 1000; ++i)
        manyLines += QStringLiteral("line %1\n").arg(i);
    const QString wideLines = QString(most / 2, u'a') + "\n" + QString(most / 2, u'b') + "\n" + "c\n";
    const struct {
        const char* label;
        QString text;
        QString shown;
    } cases[] = {
        {"short", "a\nb", "a\nb"},
        {"at the line bound", manyLines.first(manyLines.indexOf("line 500")),
         manyLines.first(manyLines.indexOf("line 500"))},
        {"past the line bound", manyLines,
         manyLines.first(manyLines.indexOf("line 500")) + "\u2026 1,000 lines in all"},
        {"past the character bound", wideLines, QString(most / 2, u'a') + "\n\u2026 3 lines in all"},
        {"one long line", QString(most + 10, u'x'), QString(most, u'x') + "\n\u2026 1 line in all"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportSheetModel::previewOf(c.text), c.shown) << c.label;
}

TEST_F(ExportSheetModelTest, ProposedNameKeepsSlashesAndNulOutOfThePath) {
    ExportSheetModel model(*state, palette(QStringLiteral("Light/Dark") + QChar(u'\0') + "x"));
    model.setChoice(ExportChoice::of(Kind::composeKotlin));
    EXPECT_EQ(model.proposedFileName(), "Light-Dark-x.kt");
    // The path the user confirms is honoured as given.
    QDir(dir.path()).mkdir("Light");
    dialogs.nextSavePath = dir.filePath("Light/Dark.kt");
    EXPECT_TRUE(model.save());
    EXPECT_TRUE(QFile::exists(dialogs.nextSavePath));
}

TEST_F(ExportSheetModelTest, FailedWriteShowsTheAlertAndLeavesTheOldFile) {
    const QString folder = dir.filePath("locked");
    QDir().mkpath(folder);
    const QString path = folder + "/Brand.css";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
    // Root writes anywhere; act as an ordinary user for the file checks.
    const bool asRoot = geteuid() == 0;
    if (asRoot) setfsuid(65534);
    ExportSheetModel model(*state, sample());
    dialogs.nextSavePath = path;
    const bool saved = model.save();
    if (asRoot) setfsuid(0);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_FALSE(saved);
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].message, QString::fromUtf8("“Brand.css” couldn’t be saved."));
    EXPECT_FALSE(dialogs.alerts[0].informativeText.isEmpty());
    EXPECT_EQ(readAll(path), "old contents");
    EXPECT_TRUE(soundsPlayed().isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Brand.css"}); // no leftovers

    dialogs.nextSavePath.clear(); // cancelled: nothing happens
    EXPECT_FALSE(model.save());
    EXPECT_EQ(dialogs.alerts.size(), 1);
}

TEST_F(ExportSheetModelTest, WriteFailuresGiveTheSystemsReasonAndKeepTheOldFile) {
    const QString path = dir.filePath("Brand.json");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ExportSheetModel model(*state, sample());
    model.setChoice(ExportChoice::of(Kind::json));
    ASSERT_GT(model.fileData().size(), 16);
    dialogs.nextSavePath = path;
    bool saved = true;
    {
        const testing::FileSizeLimit limit(16);
        saved = model.save();
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].message, QString::fromUtf8("“Brand.json” couldn’t be saved."));
    EXPECT_EQ(dialogs.alerts[0].informativeText, "File too large");
    EXPECT_EQ(readAll(path), "old");
    EXPECT_EQ(QDir(dir.path()).entryList({"Brand.json*"}, QDir::Files), QStringList{"Brand.json"});

    // A device is refused, and said to be, never reported as saved.
    if (QFile::exists("/dev/full")) {
        dialogs.nextSavePath = "/dev/full";
        EXPECT_FALSE(model.save());
        ASSERT_EQ(dialogs.alerts.size(), 2);
        EXPECT_EQ(dialogs.alerts[1].message, QString::fromUtf8("“full” couldn’t be saved."));
        EXPECT_EQ(dialogs.alerts[1].informativeText, "/dev/full is a device, which is not a regular file");
    }
    EXPECT_TRUE(soundsPlayed().isEmpty());
    // A failed export's folder is not where the next one starts.
    EXPECT_FALSE(state->defaults().string(ExportFolder::preferenceKey).has_value());
}

TEST_F(ExportSheetModelTest, SavePanelStartsInTheLastExportFolderElseDocumentsElseHome) {
    const QString documents = dir.filePath("Documents");
    const QString home = dir.filePath("home");
    QDir().mkpath(documents);
    QDir().mkpath(home);
    const QString gone = dir.filePath("gone");
    const QString file = dir.filePath("a-file");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        QString remembered, documents, expected;
    };
    for (const Case& c :
         {Case{dir.path(), documents, dir.path()}, Case{gone, documents, documents},
          Case{{}, documents, documents}, Case{file, documents, documents},
          Case{"relative/folder", documents, documents}, Case{{}, gone, home}, Case{gone, {}, home}})
        EXPECT_EQ(ExportFolder::startFolder(c.remembered, c.documents, home), c.expected)
            << c.remembered.toStdString() << " | " << c.documents.toStdString();

    // The sheet: never the working folder; after an export, that export's folder.
    ExportSheetModel model(*state, sample());
    dialogs.nextSavePath.clear();
    model.save();
    const QString first = dialogs.savePanels.last().directory;
    EXPECT_FALSE(first.isEmpty());
    EXPECT_NE(QDir(first), QDir::current());
    const QString documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_TRUE(first == (QFileInfo(documentsFolder).isDir() ? documentsFolder : QDir::homePath()))
        << first.toStdString();

    const QString exports = dir.filePath("exports");
    QDir().mkpath(exports);
    dialogs.nextSavePath = exports + "/Brand.css";
    ASSERT_TRUE(model.save());
    EXPECT_EQ(state->defaults().string(ExportFolder::preferenceKey), exports);
    ExportSheetModel next(*state, sample());
    dialogs.nextSavePath.clear();
    next.save();
    EXPECT_EQ(dialogs.savePanels.last().directory, exports);
}

TEST_F(ExportSheetModelTest, ModelDeletedWhileThePanelRunsDoesNothingAfterIt) {
    auto* model = new ExportSheetModel(*state, sample());
    dialogs.nextSavePath = dir.filePath("Brand.css");
    dialogs.whileOpen = [&] { delete model; };
    EXPECT_FALSE(model->save());
    dialogs.whileOpen = nullptr;
    EXPECT_FALSE(QFile::exists(dialogs.nextSavePath));
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    EXPECT_TRUE(soundsPlayed().isEmpty());
}

} // namespace
} // namespace tessik
