// The central state's construction, the copy target it follows, and the
// small services it offers views: formats, readout, display colour, sounds and
// palette import.

#include "AppStateTestSupport.h"

#include "Foundation/CancelToken.h"
#include "Palettes/Exporters.h"
#include "Platform/FakeDialogs.h"
#include "Vision/ColorVision.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <deque>
#include <thread>

namespace tessik::appstatetest {
namespace {

using Event = Sounds::Event;

// Drives an AppState through its calls and checks what comes out: colours, formats, readout lines,
// recorded sounds, pages and alerts. The starting colour and the last other application are
// settled at construction, so tests prepare the history and the frontmost application before
// makeState, while settings changed afterwards show at the next call. The import fixtures add
// files on disk and a record of the pages shown, and differ in where a read runs: as the state
// comes, on a pool thread, or held in a queue until the test runs it. Held reads let a test stop
// between a request, its read and its handover to the main thread. The last test calls the
// library's reader directly, without a state.
class AppStateServicesTest : public AppStateTest {};

TEST_F(AppStateServicesTest, CurrentColourStartsAsTheDefaultBlueOrTheNewestPick) {
    makeState();
    // With no picks in the history the colour is this fixed blue, and pickSeq is still 0: showing
    // a starting colour does not count as a pick.
    EXPECT_EQ(state->currentColor(), ColorValue::sRGB8(13, 117, 238, 1));
    EXPECT_EQ(state->pickSeq(), 0);
    EXPECT_FALSE(state->isPicking());
    EXPECT_FALSE(state->lastCopiedForTesting());

    library->recordPick(srgb8(1, 2, 3));
    library->recordPick(srgb8(200, 100, 50));
    // A second state is made because the newest pick is looked up at construction. The later of
    // the two picks wins: 200, 100, 50 is c8, 64, 32 in hex.
    makeState();
    EXPECT_EQ(state->currentColor().hex(), QStringLiteral("c86432"));
}

// A library read after the launch brings its history once the state exists:
// the newest pick becomes current then, unless a colour was made current
// meanwhile, and a history that is empty leaves the first-launch blue.
TEST_F(AppStateServicesTest, CurrentColourFollowsTheNewestPickOnceALibraryReadLaterIsIn) {
    const ColorValue blue = ColorValue::sRGB8(13, 117, 238, 1);
    // One library that arrives late: the picks it holds, a colour set before it arrives, if any,
    // and the colour that must be current afterwards.
    struct Case {
        const char* name;
        QList<ColorValue> picks; // oldest first
        std::optional<ColorValue> chosenMeanwhile;
        ColorValue expected;
    };
    const Case cases[] = {
        {"newest pick", {srgb8(1, 2, 3), srgb8(0x33, 0x66, 0xff)}, std::nullopt, srgb8(0x33, 0x66, 0xff)},
        {"no history", {}, std::nullopt, blue},
        {"chosen meanwhile", {srgb8(0x33, 0x66, 0xff)}, srgb8(9, 9, 9), srgb8(9, 9, 9)},
        // Choosing the colour it already shows is still a choice the history must not undo.
        {"blue chosen meanwhile", {srgb8(0x33, 0x66, 0xff)}, blue, blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openLibrary();
        // Picks are added oldest first, so the last one added is the newest. In the first case
        // that is 3366ff, which must win over 010203.
        History history({}, 200);
        for (const ColorValue& color : c.picks)
            history.add(color);
        // Written to the store and not to the open library, because the library made below has to
        // find the history when loadContents reads it back.
        store->save(history);

        // The state is dropped before the library it was made over, and both go before a new
        // library opens the same store.
        state.reset();
        library.reset();
        Library::Services services = testing::settledServices(clock, library);
        // Makes the library start without its contents; they come in only with adoptForTesting
        // below. That gap is what lets the test set a colour in between.
        services.contentsFollow = true;
        library = std::make_unique<Library>(*store, 200, std::move(services));
        makeState();
        // The saved picks must not show yet: until the contents are adopted the state knows of no
        // history and keeps the first-launch blue.
        EXPECT_EQ(state->currentColor(), blue);
        if (c.chosenMeanwhile) state->setCurrentColor(*c.chosenMeanwhile);

        // Created after the colour chosen meanwhile is set, so it counts only the signals that
        // adopting the contents causes.
        QSignalSpy spy(state.get(), &AppState::currentColorChanged);
        library->adoptForTesting(store->loadContents());
        EXPECT_EQ(state->currentColor(), c.expected);
        // The condition groups as (chosen or no picks) ? 0 : 1. Only the "newest pick" case
        // changes the colour on adoption and so signals once; in the other three the colour stays
        // and no signal may come.
        EXPECT_EQ(spy.count(), c.chosenMeanwhile || c.picks.isEmpty() ? 0 : 1);
    }
}

TEST_F(AppStateServicesTest, CurrentColourNotifiesOnlyOnChange) {
    makeState();
    QSignalSpy spy(state.get(), &AppState::currentColorChanged);
    // The same blue the state starts with, so setting it must stay silent.
    state->setCurrentColor(ColorValue::sRGB8(13, 117, 238, 1));
    EXPECT_EQ(spy.count(), 0);
    // The channels are unchanged and only the source profile differs. Equality covers that field
    // too, so this counts as a new colour and signals.
    state->setCurrentColor(srgb8(13, 117, 238).withSource(ColorProfile::displayICC)); // field by field
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(AppStateServicesTest, LastOtherAppFollowsOtherApplicationsOnly) {
    // Set before makeState, because the state looks at the frontmost application when it is made.
    // Our own application does not count as another one, which leaves the value empty.
    workspace.frontmost = ourselves;
    makeState();
    EXPECT_FALSE(state->lastOtherAppForTesting()); // launched while we are in front

    workspace.switchTo(figma);
    // Runs the event loop once after the switch, so that a change delivered as an event has
    // arrived before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(state->lastOtherAppForTesting(), figma);

    workspace.switchTo(ourselves);
    QCoreApplication::processEvents();
    // Coming back to ourselves must not replace the value: figma stays the application a copied
    // colour is meant for.
    EXPECT_EQ(state->lastOtherAppForTesting(), figma);

    // Also while a pick runs.
    state->startPicking();
    // An assertion that ends the test, as the switch below says something about a running pick
    // only if one really runs.
    ASSERT_TRUE(state->isPicking());
    workspace.switchTo(editor);
    QCoreApplication::processEvents();
    EXPECT_EQ(state->lastOtherAppForTesting(), editor);
}

TEST_F(AppStateServicesTest, LastOtherAppStartsAsAnotherFrontmostApplication) {
    // The counterpart of the launch with ourselves in front: another application that is already
    // in front is taken at once, without waiting for a switch.
    workspace.frontmost = editor;
    makeState();
    EXPECT_EQ(state->lastOtherAppForTesting(), editor);
}

TEST_F(AppStateServicesTest, ResolvedFormat) {
    // A default other than hex, so that the cases can tell a fall back to the default from the
    // last resort, which is hex.
    settings.setDefaultFormatID(QStringLiteral("css-rgb"));
    struct Case {
        const char* name;
        SmartFormatRules rules;
        std::optional<QString> bundleID;
        const char* formatID;
    };
    // A rule counts only when rules are on, a target is given and the rule names it; otherwise the
    // default css-rgb applies. A rule that names a format no longer there gives hex and not the
    // default: the rule still matched, only its format could not be found.
    const Case cases[] = {
        {"rule", SmartFormatRules(true, {{figma.bundleID, QStringLiteral("tailwind")}}), figma.bundleID,
         "tailwind"},
        {"rules off", SmartFormatRules(false, {{figma.bundleID, QStringLiteral("tailwind")}}), figma.bundleID,
         "css-rgb"},
        {"no rule", SmartFormatRules(true, {}), figma.bundleID, "css-rgb"},
        {"no target", SmartFormatRules(true, {{figma.bundleID, QStringLiteral("tailwind")}}), std::nullopt,
         "css-rgb"},
        {"rule to a deleted format",
         SmartFormatRules(true, {{figma.bundleID, QStringLiteral("custom-gone1234")}}), figma.bundleID,
         "hex"},
    };
    // Made once before the loop: each case changes the rules on the live settings, so the test
    // also shows that they are read at the call and not kept from construction.
    makeState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setSmartFormat(c.rules);
        EXPECT_EQ(state->resolvedFormat(c.bundleID).id, QLatin1String(c.formatID));
    }
    settings.setSmartFormat(SmartFormatRules(true, {}));
    // An id that matches no format is treated alike wherever it comes from: as the default it
    // resolves to hex, just as it does in a rule.
    settings.setDefaultFormatID(QStringLiteral("nonexistent"));
    EXPECT_EQ(state->resolvedFormat(figma.bundleID).id, QStringLiteral("hex"));
}

TEST_F(AppStateServicesTest, ResolvedFormatFindsCustomFormats) {
    ColorFormat custom;
    custom.id = QStringLiteral("custom-abcd1234");
    custom.name = QStringLiteral("Mine");
    custom.templateText = QStringLiteral("0x{HEX}");
    library->saveCustomFormat(custom);
    settings.setDefaultFormatID(custom.id);
    makeState();
    // The template is compared and not just the id, which shows that the format found is the one
    // saved in the library.
    EXPECT_EQ(state->resolvedFormat(std::nullopt).templateText, QStringLiteral("0x{HEX}"));
}

TEST_F(AppStateServicesTest, ReadoutFormatsKeepOrderRepeatsAndUnknownIdsAsHex) {
    // Four ids, one unknown and one repeated. The unknown one keeps its place and becomes hex, so
    // the result is css-rgb, hex, hex, css-rgb: nothing is dropped, merged or sorted.
    settings.setReadoutFormatIDs({QStringLiteral("css-rgb"), QStringLiteral("hex"), QStringLiteral("nope"),
                                  QStringLiteral("css-rgb")});
    makeState();
    QStringList ids;
    for (const ColorFormat& format : state->readoutFormats())
        ids.append(format.id);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("css-rgb"), QStringLiteral("hex"), QStringLiteral("hex"),
                                QStringLiteral("css-rgb")}));
}

TEST_F(AppStateServicesTest, ShownFollowsTheVisionSimulation) {
    makeState();
    const ColorValue red = srgb8(220, 30, 30);
    // Without a simulation the colour must come back equal, not merely look alike.
    EXPECT_EQ(state->shown(red), red);
    settings.setVisionSimulation(ColorVision::deuteranopia);
    EXPECT_EQ(state->shown(red), simulate(ColorVision::deuteranopia, red));
    // Guards the check above: if the simulation left this red as it is, that check would hold even
    // with the setting ignored.
    EXPECT_NE(state->shown(red).hex(), red.hex());
}

TEST_F(AppStateServicesTest, SoundPlaysWithThePackOnlyWhenSoundsAreOn) {
    settings.setSoundPack(QStringLiteral("glass"));
    makeState();
    state->sound(Event::delete_);
    ASSERT_EQ(Sounds::shared().played.size(), 1);
    // The pack name is handed over with the event, so the pack chosen in the settings decides
    // which sound is heard.
    EXPECT_EQ(Sounds::shared().played.first(), std::make_pair(Event::delete_, QStringLiteral("glass")));
    settings.setPlaySound(false);
    state->sound(Event::delete_);
    // The count stays at 1: with sounds off the second request does not reach the player at all.
    EXPECT_EQ(Sounds::shared().played.size(), 1);
}

// --- Loupe readout

TEST_F(AppStateServicesTest, ReadoutSecondaryLine) {
    // A default format, the P3 setting and a colour, with the two lines the readout must show for
    // them. An empty secondary means that no second line is shown.
    struct Case {
        const char* name;
        const char* defaultFormat;
        bool showP3;
        ColorValue color;
        const char* primary;   // nullptr: not checked
        const char* secondary; // a prefix for out-of-gamut colours
    };
    // The second line adds what the first does not say. With hex as the format there is nothing to
    // add; with another format it gives the hex, 13, 117, 238 being #0d75ee. A colour outside sRGB
    // shows its P3 form there instead, but only while that setting is on. With it off the colour
    // is treated like any other: nothing beside hex, and the clipped #ff0000 beside css-rgb.
    const Case cases[] = {
        {"hex format", "hex", true, srgb8(13, 117, 238), "#0D75EE", ""},
        {"other format", "css-rgb", true, srgb8(13, 117, 238), "rgb(13 117 238)", "#0d75ee"},
        {"outside sRGB", "hex", true, ColorValue::displayP3(1, 0, 0), nullptr,
         "outside sRGB · color(display-p3 "},
        {"outside sRGB, P3 line off, hex", "hex", false, ColorValue::displayP3(1, 0, 0), nullptr, ""},
        {"outside sRGB, P3 line off, other", "css-rgb", false, ColorValue::displayP3(1, 0, 0), nullptr,
         "#ff0000"},
    };
    makeState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setDefaultFormatID(QLatin1String(c.defaultFormat));
        settings.setShowP3Readout(c.showP3);
        const PickerSession::Readout readout = state->readout(c.color);
        // For the colours outside sRGB the first line is left unchecked; those cases are about the
        // second line.
        if (c.primary) {
            EXPECT_EQ(readout.primary, QLatin1String(c.primary));
        }
        const QString expected = QString::fromUtf8(c.secondary);
        // Only the start is compared here, so the way the P3 components are written out is not
        // fixed by this test.
        if (expected.startsWith(QLatin1String("outside"))) {
            EXPECT_TRUE(readout.secondary.startsWith(expected)) << readout.secondary.toStdString();
        } else {
            EXPECT_EQ(readout.secondary, expected);
        }
        EXPECT_TRUE(readout.token.isEmpty());
        // With no token to show, the match counts as exact, so tokenExact means something only
        // beside a token that is not empty.
        EXPECT_TRUE(readout.tokenExact);
    }
}

TEST_F(AppStateServicesTest, ReadoutUsesThePickTargetsFormat) {
    settings.setSmartFormat(SmartFormatRules(true, {{figma.bundleID, QStringLiteral("css-rgb")}}));
    settings.setPickerMode(PickerMode::loupe);
    // The application in front when the pick starts is its target, so the rule for figma must
    // decide the format although no id is passed in.
    workspace.frontmost = figma;
    makeState();
    state->startPicking();
    PickerSession* session = AppStateTestAccess::session(*state);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->formatter);
    // A copy, since the test goes on calling the formatter after the state is destroyed.
    const auto formatter = session->formatter;
    EXPECT_EQ(formatter(srgb8(13, 117, 238)).primary, QStringLiteral("rgb(13 117 238)"));
    EXPECT_EQ(formatter(srgb8(13, 117, 238)).secondary, QStringLiteral("#0d75ee"));

    // Once the state is gone the readout is the bare hex form.
    state.reset();
    // The formatter can outlive the state, so it has to notice that the state is gone and not
    // reach into it. It then loses the css-rgb rule and falls back to plain hex.
    const PickerSession::Readout orphan = formatter(srgb8(13, 117, 238));
    EXPECT_EQ(orphan.primary, QStringLiteral("#0d75ee"));
    EXPECT_TRUE(orphan.secondary.isEmpty());
    EXPECT_TRUE(orphan.token.isEmpty());
    EXPECT_TRUE(orphan.tokenExact);
}

TEST_F(AppStateServicesTest, ReadoutTokenLine) {
    const ColorValue brand = srgb8(13, 117, 238);
    // The token is shown without its leading dashes and followed by its palette, so
    // --brand-primary in Brand reads "brand-primary · Brand".
    addPalette(QStringLiteral("Brand"), QStringLiteral("--brand-primary"), brand);
    settings.setMatchTokens(true);
    makeState();

    PickerSession::Readout exact = state->readout(brand);
    EXPECT_EQ(exact.token, QStringLiteral("brand-primary · Brand"));
    EXPECT_TRUE(exact.tokenExact);

    // Differs from the brand colour in blue alone, 250 against 238: near enough to match the token
    // but not to be the same colour.
    const ColorValue near = srgb8(13, 117, 250);
    const auto match = state->tokenMatch(near);
    ASSERT_TRUE(match);
    // Makes sure that the distance is large enough for the match to count as inexact; otherwise
    // the check of tokenExact below would test nothing.
    ASSERT_GE(match->deltaE, 0.005);
    PickerSession::Readout close = state->readout(near);
    EXPECT_EQ(close.token, QStringLiteral("brand-primary · Brand"));
    EXPECT_FALSE(close.tokenExact);

    settings.setMatchTokens(false);
    // The setting switches off the lookup itself and not only the line, even for a colour that
    // equals the token.
    EXPECT_FALSE(state->tokenMatch(brand));
    EXPECT_TRUE(state->readout(brand).token.isEmpty());
}

// --- Palette import

class ImportFilesTest : public AppStateTest {
protected:
    // Until the files asked for are read and taken in.
    void waitForImports() {
        // Sleeps until an event arrives and does not spin. The loop has to run on the main thread,
        // because a file read on a worker is taken in there.
        while (state->isImporting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void importAndWait(const QStringList& paths) {
        state->importPalettes(paths);
        waitForImports();
    }
    QString writeFile(const QString& name, const QByteArray& contents) {
        const QString path = dir.filePath(name);
        QFile file(path);
        // An EXPECT, because the ASSERT form returns without a value and cannot be used in a
        // function that returns one. The file is closed when it goes out of scope, so its contents
        // are on disk before a caller imports the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }
    // The contents are the same under every name, so tests tell the resulting palettes apart by
    // their source path and not by their colours.
    QString cssFile(const QString& name) {
        return writeFile(name, ":root {\n  --brand: #ff0000;\n  --accent: #00aa00;\n}\n");
    }
    // Finds the palette a file became by its source path, made absolute since the library's paths
    // are compared in that form. Gives nothing when the file was not imported, which tests use as
    // the sign of a failed, dropped or still waiting import.
    std::optional<QUuid> paletteFrom(const QString& path) const {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        for (const Palette& palette : library->palettes())
            if (palette.sourcePath == absolute) return palette.id;
        return std::nullopt;
    }

    QList<MainWindowRoute> pages;
    void SetUp() override {
        AppStateTest::SetUp();
        makeState();
        // The hook belongs to this state object, so it is set after makeState and would be lost if
        // a test made another state. Opening the window without a route is not recorded.
        state->showMainWindow = [this](std::optional<MainWindowRoute> route) {
            if (route) pages.append(*route);
        };
    }
};

// Each import test runs twice: with the files read on the main thread, and
// read on a worker as the program reads them.
class AppStateImportTest : public ImportFilesTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // Has to come first: it makes the state whose runner is replaced below. With the parameter
        // false the state keeps the runner it came with.
        ImportFilesTest::SetUp();
        if (GetParam())
            state->runOffMainThread = [](std::function<void()> work) {
                QThreadPool::globalInstance()->start(std::move(work));
            };
    }
};

INSTANTIATE_TEST_SUITE_P(ReadOnEitherThread, AppStateImportTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Becomes the end of the test name, which googletest requires to be
                             // unique and free of spaces and punctuation.
                             return info.param ? "OffTheMainThread" : "OnTheMainThread";
                         });

// Notes what had happened when the alert came up.
class OrderedDialogs : public FakeDialogs {
public:
    std::function<void()> onAlert;
    int runAlert(const Alert& alert) override {
        // Runs before the base class records and answers the alert, so the hook sees things as
        // they were when the alert appeared.
        if (onAlert) onAlert();
        return FakeDialogs::runAlert(alert);
    }
};

TEST_P(AppStateImportTest, SecondOfThreeFailing) {
    OrderedDialogs ordered;
    // From here on alerts land in this object and not in the fixture's dialogs, so the checks
    // below read ordered.alerts.
    Dialogs::setSharedForTesting(&ordered);
    // Start at -1, a count that cannot occur, so an alert that never came differs from one that
    // came before any sound or page.
    qsizetype soundsAtAlert = -1, pagesAtAlert = -1;
    ordered.onAlert = [&] {
        soundsAtAlert = Sounds::shared().played.size();
        pagesAtAlert = pages.size();
    };
    const QString first = cssFile(QStringLiteral("first.css"));
    const QString third = cssFile(QStringLiteral("third.css"));
    importAndWait({first, dir.filePath(QStringLiteral("missing.css")), third});

    EXPECT_EQ(soundsPlayed(), QList<Event>{Event::success});
    ASSERT_EQ(pages.size(), 1);
    ASSERT_TRUE(paletteFrom(third));
    // One page is shown for the whole request, that of the last file that succeeded. The failure
    // in the middle does not stop the third file.
    EXPECT_EQ(pages.first(), MainWindowRoute::palette(*paletteFrom(third)));
    EXPECT_TRUE(paletteFrom(first));

    ASSERT_EQ(ordered.alerts.size(), 1);
    EXPECT_EQ(ordered.alerts.first().message, QStringLiteral("Import failed"));
    EXPECT_EQ(ordered.alerts.first().informativeText, QStringLiteral("Could not read missing.css."));
    EXPECT_TRUE(ordered.alerts.first().buttons.size() <= 1);
    // Both counts are already 1, which fixes the order: the sound and the page come first, and the
    // alert does not hold them back.
    EXPECT_EQ(soundsAtAlert, 1);
    EXPECT_EQ(pagesAtAlert, 1);
}

TEST_P(AppStateImportTest, FilesImportedInOneGoAreUndoneInOneStep) {
    const QString a = cssFile(QStringLiteral("a.css"));
    const QString b = cssFile(QStringLiteral("b.css"));
    importAndWait({a, b});
    ASSERT_EQ(library->palettes().size(), 2);
    // A single undo has to remove both palettes; with one step for each file, one palette would
    // remain.
    library->undoManager().undo();
    EXPECT_TRUE(library->palettes().isEmpty());
}

TEST_P(AppStateImportTest, TwoFailuresAreCountedInOneAlert) {
    // Readable but without any colour, so this file fails differently from the missing one: both
    // kinds count as failures and share the alert.
    const QString empty = writeFile(QStringLiteral("empty.css"), "body { margin: 0; }\n");
    importAndWait({dir.filePath(QStringLiteral("gone.json")), empty});

    // Nothing was taken in, so there is neither a success sound nor a page to go to.
    EXPECT_TRUE(soundsPlayed().isEmpty());
    EXPECT_TRUE(pages.isEmpty());
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts.first().message, QStringLiteral("2 files couldn’t be imported"));
    const QStringList lines = dialogs.alerts.first().informativeText.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Could not read gone.json."));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("No colors found in empty.css. Tessik reads")));
}

// An import that goes ahead without part of its file says what it left out,
// beside the failures of the other files.
TEST_P(AppStateImportTest, WhatAnImportLeftOutIsToldInTheAlert) {
    // Four tokens: red has a value, text refers to red, gone refers to a colour that is not in the
    // file, and Alias points to a variable id that is not there either. The first two become
    // swatches and the last two are counted by reason.
    const QString tokens = writeFile(QStringLiteral("tokens.json"), R"({"color": {
        "red": {"value": "#ff0000"}, "text": {"value": "{color.red.value}"}, "gone": {"value": "{color.green}"}},
        "variables": [{"name": "Alias", "resolvedType": "COLOR",
                       "valuesByMode": {"1:0": {"type": "VARIABLE_ALIAS", "id": "VariableID:9:9"}}}]})");
    importAndWait({tokens});
    ASSERT_EQ(library->palettes().size(), 1);
    EXPECT_EQ(library->palettes().first().swatches.size(), 2); // red, and text through its reference
    // An import with parts left out still counts as a success and plays the sound; the alert comes
    // in addition.
    EXPECT_EQ(soundsPlayed(), QList<Event>{Event::success});
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts.first().message, QStringLiteral("Not everything was imported"));
    EXPECT_EQ(dialogs.alerts.first().informativeText.toStdString(),
              QStringLiteral("tokens.json was imported without part of it. 2 tokens were left out: 1 with an "
                             "unresolved reference, 1 with an alias to an unknown variable.")
                  .toStdString());

    // Cleared so that the count after the next import covers that import alone.
    dialogs.alerts.clear();
    importAndWait({dir.filePath(QStringLiteral("gone.json")), writeFile(QStringLiteral("b.json"),
                                                                        R"({"a": {"value": "{b}"},
                                                                                    "c": "#00ff00"})")});
    ASSERT_EQ(dialogs.alerts.size(), 1);
    // With a failed file and an incomplete one in the same request, the failure decides the
    // heading, and the incomplete file adds a line of its own.
    EXPECT_EQ(dialogs.alerts.first().message, QStringLiteral("Import failed"));
    EXPECT_EQ(
        dialogs.alerts.first().informativeText,
        QStringLiteral("Could not read gone.json.\nb.json was imported without part of it. 1 token was left "
                       "out: 1 with an unresolved reference."));
}

// An import whose names were longer than a name may be says how many it
// shortened, and the alert says names were shortened when that is all.
TEST_P(AppStateImportTest, AnImportSaysHowManyNamesItShortened) {
    // The second token adds an x to this name, which keeps the two keys different in the JSON
    // object while both are too long.
    const QString longName(5000, u'n');
    const QString file = writeFile(QStringLiteral("long.json"),
                                   QStringLiteral(R"({"%1": {"$type": "color", "$value": "#336699"},
                                                     "%1x": {"$type": "color", "$value": "#112233"}})")
                                       .arg(longName)
                                       .toUtf8());
    importAndWait({file});
    // Shortening leaves nothing out: the palette is there, and the alert has a heading of its own
    // instead of the one for missing parts.
    ASSERT_EQ(library->palettes().size(), 1);
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts.first().message, QStringLiteral("Some names were shortened"));
    EXPECT_EQ(dialogs.alerts.first().informativeText,
              QStringLiteral("long.json: 2 names were too long to show whole and were shortened."));
}

TEST_P(AppStateImportTest, NothingToImportDoesNothing) {
    // An empty request must also leave the state idle, or the wait inside this call would not end.
    importAndWait({});
    EXPECT_TRUE(soundsPlayed().isEmpty());
    EXPECT_TRUE(pages.isEmpty());
    EXPECT_TRUE(dialogs.alerts.isEmpty());
}

TEST_P(AppStateImportTest, SuccessWithSoundsOffChangesThePageSilently) {
    // The setting silences only the sound; the page still changes, and no alert takes the place of
    // the sound.
    settings.setPlaySound(false);
    importAndWait({cssFile(QStringLiteral("a.css"))});
    EXPECT_TRUE(soundsPlayed().isEmpty());
    EXPECT_EQ(pages.size(), 1);
    EXPECT_TRUE(dialogs.alerts.isEmpty());
}

TEST_P(AppStateImportTest, FromPanelImportsTheChosenFilesOrNothing) {
    // No files have been set for the panel to return, so this first call stands for a cancelled
    // one.
    state->importPalettesFromPanel();
    ASSERT_EQ(dialogs.panels.size(), 1);
    // Refers into the list of recorded panels, so it is read only before the next call opens
    // another panel.
    const OpenPanel& panel = dialogs.panels.first();
    EXPECT_EQ(panel.title, QStringLiteral("Import Palette"));
    EXPECT_EQ(panel.prompt, QStringLiteral("Import"));
    EXPECT_EQ(panel.message,
              QStringLiteral("Choose a CSS file with custom properties (Tailwind @theme works), a "
                             "Design Tokens JSON export (Figma, Tokens Studio, variables2json) or a "
                             "palette exported as Tessik JSON."));
    EXPECT_TRUE(panel.multiple);
    EXPECT_TRUE(pages.isEmpty()); // cancelled
    EXPECT_TRUE(library->palettes().isEmpty());

    const QString a = cssFile(QStringLiteral("a.css"));
    const QString b = cssFile(QStringLiteral("b.css"));
    dialogs.nextFiles = {QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)};
    state->importPalettesFromPanel();
    waitForImports();
    ASSERT_EQ(pages.size(), 1);
    ASSERT_TRUE(paletteFrom(b));
    // The chosen files go in as one request in the order given, so the page is that of b, the last
    // one, just as for files passed directly.
    EXPECT_EQ(pages.first(), MainWindowRoute::palette(*paletteFrom(b)));
    EXPECT_TRUE(paletteFrom(a));
}

// A palette, its colours and its sub-palettes, as the user sees them: the
// same files imported twice get new ids and dates.
void expectSameContent(const Palette& a, const Palette& b) {
    // Traces nest with the recursion, so a failure in a sub-palette names its parents too.
    SCOPED_TRACE(b.name.toStdString());
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.note, b.note);
    EXPECT_EQ(a.sourcePath, b.sourcePath);
    // Ends the comparison of this palette before the loop below could index past the shorter list.
    // It returns from this call only; the caller goes on.
    ASSERT_EQ(a.swatches.size(), b.swatches.size());
    for (qsizetype i = 0; i < a.swatches.size(); ++i) {
        EXPECT_EQ(a.swatches[i].name, b.swatches[i].name);
        EXPECT_EQ(a.swatches[i].note, b.swatches[i].note);
        EXPECT_EQ(a.swatches[i].color, b.swatches[i].color);
    }
    ASSERT_EQ(a.children.size(), b.children.size());
    for (qsizetype i = 0; i < a.children.size(); ++i)
        expectSameContent(a.children[i], b.children[i]);
}

// Files read on a worker end in the library that the import on the calling
// thread makes of them, failures and a reload of the same file included.
TEST_P(AppStateImportTest, EndsInTheLibraryTheImportOnTheCallingThreadMakes) {
    const QDateTime at = clock.now();
    // Has a note and a sub-palette, so the trip through JSON also covers what the CSS and token
    // files here do not contain.
    const Palette blue(
        QUuid::createUuid(), QStringLiteral("Blue"), QStringLiteral("Brand blue"),
        {Swatch(QUuid::createUuid(), srgb8(0, 51, 255), QStringLiteral("500"), {}, at)},
        {Palette(QUuid::createUuid(), QStringLiteral("Accents"), {},
                 {Swatch(QUuid::createUuid(), srgb8(9, 9, 9), QStringLiteral("ink"), {}, at)}, {}, at, at)},
        at, at);
    const QString css = cssFile(QStringLiteral("brand.css"));
    // Six paths with different ends: three make a palette each (brand.css, Blue.json,
    // tokens.json), missing.css and settings.json fail, and the repeated brand.css reloads its
    // palette instead of adding a fourth.
    const QStringList paths = {
        css,
        dir.filePath(QStringLiteral("missing.css")),
        writeFile(QStringLiteral("Blue.json"),
                  PaletteExporter::export_(blue, PaletteExporter::Kind::json, ColorFormat::hex())),
        writeFile(QStringLiteral("tokens.json"),
                  R"({"color": {"red": {"value": "#ff0000"}, "gone": {"value": "{color.green}"}}})"),
        writeFile(QStringLiteral("settings.json"), R"({"version": 3})"),
        css, // linked by the first: reloaded
    };
    importAndWait(paths);

    QTemporaryDir otherDir;
    FileStore otherStore(otherDir.path());
    std::unique_ptr<Library> other;
    // The services take the pointer itself while it is still empty, which is why it is declared
    // before the library is made.
    other = std::make_unique<Library>(otherStore, 200, testing::settledServices(clock, other));
    QStringList failures;
    for (const QString& path : paths) {
        try {
            // The direct import throws for a file it cannot use. Each error is kept in path order,
            // and the loop goes on as the queued import does.
            other->importPaletteForTesting(path);
        } catch (const Library::ImportError& error) {
            failures.append(error.errorDescription());
        }
    }

    EXPECT_EQ(failures.size(), 2);
    ASSERT_EQ(library->palettes().size(), 3);
    ASSERT_EQ(library->palettes().size(), other->palettes().size());
    for (qsizetype i = 0; i < other->palettes().size(); ++i)
        expectSameContent(library->palettes()[i], other->palettes()[i]);
    ASSERT_EQ(dialogs.alerts.size(), 1);
    // Only the first two lines are compared. The note on what tokens.json left out follows them,
    // although that file comes before settings.json: failures are listed ahead of incomplete
    // imports.
    EXPECT_EQ(dialogs.alerts.first().informativeText.split(QLatin1Char('\n')).mid(0, failures.size()),
              failures);
}

// The program's runner: each read handed over is held until the test runs it.
class AppStateHeldImportTest : public ImportFilesTest {
protected:
    std::deque<std::function<void()>> held;
    void SetUp() override {
        ImportFilesTest::SetUp();
        state->runOffMainThread = [this](std::function<void()> work) { held.push_back(std::move(work)); };
    }
    // Runs the oldest read held on a thread of its own, then hands what it
    // read to the main thread.
    void runHeld() {
        // Taking the front of an empty deque is undefined, so a missing read ends this helper as a
        // failure.
        ASSERT_FALSE(held.empty());
        std::function<void()> work = std::move(held.front());
        held.pop_front();
        // Joined at once, so the read has ended and its result is posted before the main thread
        // goes on.
        std::thread(std::move(work)).join();
        // Delivers the posted result on the main thread. The import is taken in here, and a
        // waiting request may then put its own read into the queue.
        QCoreApplication::sendPostedEvents();
    }
};

TEST_F(AppStateHeldImportTest, AnImportAskedForWhileOneIsReadFollowsIt) {
    const QString a = cssFile(QStringLiteral("a.css"));
    const QString b = cssFile(QStringLiteral("b.css"));
    QSignalSpy importing(state.get(), &AppState::importingChanged);
    state->importPalettes({a});
    state->importPalettes({dir.filePath(QStringLiteral("gone.css")), b});
    EXPECT_TRUE(state->isImporting());
    // The second request waits inside the state; its read is not handed over before the first has
    // been taken in.
    EXPECT_EQ(held.size(), 1u); // one read at a time

    runHeld();
    EXPECT_TRUE(paletteFrom(a));
    EXPECT_FALSE(paletteFrom(b));
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    // Still busy, because the second request has begun. The state does not turn idle between the
    // two.
    EXPECT_TRUE(state->isImporting());

    // One run covers both paths of the second request: a request is handed over as a single read,
    // not one for each file.
    runHeld();
    ASSERT_TRUE(paletteFrom(b));
    EXPECT_EQ(library->palettes().size(), 2);
    // One page for each request, in the order they were asked for.
    EXPECT_EQ(pages, (QList<MainWindowRoute>{MainWindowRoute::palette(*paletteFrom(a)),
                                             MainWindowRoute::palette(*paletteFrom(b))}));
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts.first().informativeText, QStringLiteral("Could not read gone.css."));
    EXPECT_FALSE(state->isImporting());
    EXPECT_EQ(importing.size(), 2); // busy once, then done
    EXPECT_TRUE(held.empty());
}

// A quit drops what was not taken in yet: a read that had not begun does
// nothing when it runs, and later imports are not started.
TEST_F(AppStateHeldImportTest, StoppedImportsTakeNothingIn) {
    const QString a = cssFile(QStringLiteral("a.css"));
    state->importPalettes({a});
    state->importPalettes({cssFile(QStringLiteral("b.css"))});
    // Makes the state idle at once, without waiting for the read that was already handed over.
    state->stopImports();
    EXPECT_FALSE(state->isImporting());
    // The runner still holds that read and will run it, so it must be harmless to run late. It
    // also must not start the second request, as the empty queue then shows.
    runHeld();
    EXPECT_TRUE(held.empty());
    // Stopping is final for this state: a new request hands nothing over, whereas after a cancel a
    // new import may follow.
    state->importPalettes({a});
    EXPECT_TRUE(held.empty());
    EXPECT_TRUE(library->palettes().isEmpty());
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    EXPECT_TRUE(soundsPlayed().isEmpty());
}

// Cancel drops the import whatever it had reached: not begun, being read,
// or read to its end with its reading on the way to the main thread. The
// library stays as it was, nothing is said, and the next import starts once
// the cancelled read has stopped.
TEST_F(AppStateHeldImportTest, CancelledImportsTakeNothingIn) {
    const QString a = cssFile(QStringLiteral("a.css"));
    const QString b = cssFile(QStringLiteral("b.css"));
    const auto nothingTaken = [&] {
        EXPECT_TRUE(library->palettes().isEmpty());
        EXPECT_TRUE(dialogs.alerts.isEmpty());
        EXPECT_TRUE(soundsPlayed().isEmpty());
        // An undo step left behind would let the user undo an import that never took place.
        EXPECT_FALSE(library->undoManager().canUndo());
    };
    struct Case {
        const char* name;
        std::function<void()> cancelAndRun;
    };
    const QList<Case> cases{
        {"before the read begins",
         [&] {
             state->cancelImports();
             runHeld();
         }},
        {"after the read ended, before its reading is taken in",
         [&] {
             // Does the work of runHeld by hand so that the cancel falls between its two halves:
             // the read has finished and its result is posted, but the main thread has not
             // received it.
             std::function<void()> work = std::move(held.front());
             held.pop_front();
             std::thread(std::move(work)).join();
             state->cancelImports();
             QCoreApplication::sendPostedEvents();
         }},
    };
    // The cases share one state, so each must leave it idle with an empty queue; the second case
    // thus also shows that importing works again after a cancel.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->importPalettes({a});
        state->importPalettes({b}); // waits behind it, dropped with it
        ASSERT_TRUE(state->isImporting());
        c.cancelAndRun();
        EXPECT_FALSE(state->isImporting());
        EXPECT_FALSE(state->importProgress());
        // Empty also means that the waiting b was dropped: had it survived, the end of the first
        // read would have handed it over.
        EXPECT_TRUE(held.empty());
        nothingTaken();
    }

    // An import asked for while a cancelled read winds down waits for it.
    state->importPalettes({a});
    state->cancelImports();
    state->importPalettes({b});
    EXPECT_TRUE(state->isImporting());
    // The one read held is still the cancelled one for a, not the new one for b. Reads stay one at
    // a time even when the running one is no longer wanted.
    EXPECT_EQ(held.size(), 1u);
    runHeld(); // the cancelled read ends, the next begins
    nothingTaken();
    // Now it is the read for b, handed over when the cancelled one came back. Cancelling a must
    // not carry over to it.
    ASSERT_EQ(held.size(), 1u);
    runHeld();
    EXPECT_TRUE(paletteFrom(b));
    EXPECT_FALSE(paletteFrom(a));
    EXPECT_FALSE(state->isImporting());
}

// The read looks at its token between its steps: a cancel while a file is
// read stops it at the next step, and the reading comes back marked stopped.
TEST(ImportQueueTest, ACancelStopsTheReadAtItsNextStep) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tokens.css"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(":root { --brand: #336699; }\n");
    // Closed before the read, since data still in the buffer would not be seen through the path.
    file.close();
    CancelToken cancel;
    int steps = 0;
    const Library::ImportReading reading = Library::readImport(path, Library::ReadAs::import, [&] {
        // The first question is answered with no, so the read really begins; the second sets the
        // token and is answered with yes.
        if (++steps == 2) cancel.set(); // set as the first step ends
        return cancel.isSet();
    });
    EXPECT_TRUE(reading.stopped);
    EXPECT_FALSE(reading.palette);
    // Exactly two questions: after the yes the read must not go on to another step and ask again.
    EXPECT_EQ(steps, 2);
}

} // namespace
} // namespace tessik::appstatetest
