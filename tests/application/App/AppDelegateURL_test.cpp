// URL commands performed by the application delegate, each test in its own
// child process (see AppDelegateTestSupport.h).

#include "AppDelegateTestSupport.h"
#include "Platform/Notices.h"

#include "Color/CSSColorParser.h"
#include "Dock/DockController.h"
#include "Formats/FormatRenderer.h"
#include "MainWindow/MainWindowController.h"
#include "SettingsWindow/SettingsWindowController.h"

#include <QMainWindow>

using namespace tessik;
using namespace tessik::apptest;

namespace {

// launchForPicks() names this application's bundle id in the css-hsl rule and also puts it in
// front, so both sides of the per-application rule agree.
const RunningApplication editor{QStringLiteral("org.example.Editor"), 0x200, 22};

class AppDelegateURL : public DelegateTest {
protected:
    // Dereferences the parser's result unchecked, so css must be a colour the parser accepts.
    // Texts that are meant to fail, such as "notacolour", go into the links instead.
    ColorValue color(const char* css) { return *CSSColorParser::parse(QString::fromUtf8(css)); }
    // The expected text comes from the library's own template for the format, so these checks
    // follow the template and repeat no literal. Call launch() first, since library() goes through
    // the delegate.
    QString rendered(const QString& formatID, const ColorValue& c) {
        return FormatRenderer::render(library().format(formatID).templateText, c);
    }
    // A null window counts as not shown, so this can be asked before anything has opened the
    // window.
    bool mainWindowShown() {
        return delegate->mainWindowForTesting()->window() &&
               delegate->mainWindowForTesting()->window()->isVisible();
    }
    // Hiding between commands makes a later visible window the work of the command just handled.
    // Without a window there is nothing to do.
    void hideMainWindow() {
        if (auto* w = delegate->mainWindowForTesting()->window()) w->hide();
    }
    // A later launch with picks going to the scripted system sampler.
    void launchForPicks() {
        // The delegate starts first, then the settings are put over whatever the launch left. With
        // the rule on and the editor in front, a pick without a format has css-hsl to choose,
        // which differs from the other formats the tests expect.
        launch();
        settings().setPickerMode(PickerMode::system);
        settings().setSmartFormat(SmartFormatRules(true, {{editor.bundleID, QStringLiteral("css-hsl")}}));
        workspace.frontmost = editor;
    }
};

TEST_F(AppDelegateURL, ColorCopiesOnlyWithCopyOne) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launch();
    // The expected colour is parsed from CSS text, so the link's path and this text must lead to
    // equal values.
    const ColorValue orange = color("#ff8800");

    // %23 is the encoded '#'. A bare '#' would begin the URL's fragment and take the digits out of
    // the path. The expected text follows from the hex pairs: ff is 255, 88 is 8*16+8 = 136, and
    // 00 is 0.
    delegate->handle(QStringLiteral("tessik://color/%23ff8800?copy=1&format=css-rgb"));
    EXPECT_EQ(state().currentColor(), orange);
    EXPECT_EQ(pasteboard.contents, QStringLiteral("rgb(255 136 0)"));
    EXPECT_EQ(state().lastCopiedForTesting(), QStringLiteral("rgb(255 136 0)"));
    EXPECT_EQ(state().lastCopiedColorForTesting(), orange);
    // SetUp() emptied the list of played sounds, so one copy gives one entry with the setting on
    // and none with it off. The test does not depend on the default.
    EXPECT_EQ(Sounds::shared().played.size(), settings().playSound() ? 1 : 0);

    // Both values are taken after the first command and compared at the end, so the four links
    // that follow must neither count as picks nor enter the history.
    const qint64 seq = state().pickSeq();
    const int historySize = int(library().history().entries.size());
    for (const char* url : {"tessik://color/00ff00?format=css-rgb", "tessik://color/00ff00?copy=true",
                            "tessik://color/00ff00?copy"}) {
        SCOPED_TRACE(url);
        // Counting writes catches a copy whatever its text. A missing copy, the word "true" and a
        // copy without a value all leave the count alone, while the colour still changes to green.
        const int writes = pasteboard.writes;
        delegate->handle(QString::fromUtf8(url));
        EXPECT_EQ(state().currentColor(), color("#00ff00"));
        EXPECT_EQ(pasteboard.writes, writes);
    }
    // Bare hexadecimal digits are the same colour; the pick count and the history stay.
    delegate->handle(QStringLiteral("tessik://color/ff8800"));
    // The colour was green after the loop, so orange here shows that the form without '#' was
    // read.
    EXPECT_EQ(state().currentColor(), orange);
    EXPECT_EQ(state().pickSeq(), seq);
    EXPECT_EQ(library().history().entries.size(), historySize);
}

TEST_F(AppDelegateURL, ColorWithoutAColourChangesNothing) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launch();
    // A known colour is set first, so that "unchanged" means this colour and not whatever the
    // launch began with. The link has no copy option, which keeps the write count at 0.
    delegate->handle(QStringLiteral("tessik://color/%23123456"));
    const ColorValue before = state().currentColor();
    for (const char* url : {"tessik://color?copy=1&open=1", "tessik://color/notacolour?copy=1&open=1",
                            "tessik://color/%23zz?copy=1&open=1"}) {
        SCOPED_TRACE(url);
        // The three links have no colour, an unknown name and bad hex digits. Each also asks for
        // copy=1 and open=1, so the options must be dropped together with the colour.
        delegate->handle(QString::fromUtf8(url));
        EXPECT_EQ(state().currentColor(), before);
        EXPECT_EQ(pasteboard.writes, 0);
        EXPECT_FALSE(mainWindowShown());
    }
}

TEST_F(AppDelegateURL, ColorNamedWithOpenShowsTheMainWindowOnItsPage) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launch();
    const QUuid id = library().addPalette(QStringLiteral("Mine")).id;
    // The route is moved to a palette page first. If open=1 went to a page of its own, the route
    // check at the end would show it.
    delegate->mainWindowForTesting()->model().setRoute(MainWindowRoute::palette(id));
    delegate->handle(QStringLiteral("tessik://color/tomato?open=1"));
    EXPECT_EQ(state().currentColor(), color("tomato"));
    EXPECT_TRUE(mainWindowShown());
    EXPECT_EQ(delegate->mainWindowForTesting()->model().route(), MainWindowRoute::palette(id));
}

TEST_F(AppDelegateURL, ColorCopiesInTheDefaultFormatNotThePerApplicationOne) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launchForPicks();
    settings().setDefaultFormatID(QStringLiteral("css-oklch"));
    // launchForPicks() put an application with a css-hsl rule in front, and the default is now
    // css-oklch. The pasteboard text therefore tells which of the two a colour link used.
    delegate->handle(QStringLiteral("tessik://color/%23ff8800?copy=1"));
    EXPECT_EQ(pasteboard.contents, rendered(QStringLiteral("css-oklch"), color("#ff8800")));
    // An unknown format id copies as hex.
    delegate->handle(QStringLiteral("tessik://color/%23ff8800?copy=1&format=nope"));
    EXPECT_EQ(pasteboard.contents, rendered(QStringLiteral("hex"), color("#ff8800")));
}

TEST_F(AppDelegateURL, ColorAddsToAPaletteNamedByAUUID) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launch();
    const QUuid id = library().addPalette(QStringLiteral("Mine")).id;
    const QString text = id.toString(QUuid::WithoutBraces);
    // The same id is sent once in upper and once in lower case, and both colours must land in the
    // one palette in the order sent.
    delegate->handle(QStringLiteral("tessik://color/%23ff8800?palette=") + text.toUpper());
    delegate->handle(QStringLiteral("tessik://color/%23000080?palette=") + text.toLower());
    // Not a UUID, or a UUID that names no palette: nothing is added, nor
    // made current, and the user is told.
    FakeNotices notices;
    // The shared pointer refers to a local object, so it is set back to null before the test can
    // leave. The ASSERT lines, which return at once on failure, come after that.
    Notices::setSharedForTesting(&notices);
    const ColorValue current = state().currentColor();
    const QUuid missing = QUuid::createUuid();
    // QUuid::fromString() would read the braced form, but a link's palette id must come without
    // braces. This one is refused as no id at all, the next as an id the library does not hold.
    delegate->handle(QStringLiteral("tessik://color/red?palette={") + text + QStringLiteral("}"));
    delegate->handle(QStringLiteral("tessik://color/red?palette=") + missing.toString(QUuid::WithoutBraces));
    Notices::setSharedForTesting(nullptr);
    EXPECT_EQ(state().currentColor(), current);
    ASSERT_EQ(notices.shown.size(), 2);
    EXPECT_EQ(notices.shown[0].second.message, "Tessik did not carry out the link");
    EXPECT_TRUE(notices.shown[0].second.informativeText.contains("not a palette id"));
    // The link carried the id in lower case, as QUuid writes it. The notice gives it in upper
    // case.
    EXPECT_TRUE(notices.shown[1].second.informativeText.contains(
        "the library holds no palette " + missing.toString(QUuid::WithoutBraces).toUpper()));
    const auto palette = library().palette(id);
    ASSERT_TRUE(palette);
    // The size is asserted before the swatches are indexed. Two means that neither refused link
    // added its red.
    ASSERT_EQ(palette->swatches.size(), 2);
    EXPECT_EQ(palette->swatches[0].color, color("#ff8800"));
    EXPECT_EQ(palette->swatches[0].name, QString());
    EXPECT_EQ(palette->swatches[1].color, color("#000080"));
}

TEST_F(AppDelegateURL, PickCopyOptionAndFormat) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launchForPicks();
    // #336699 is 51, 102, 153 in decimal (0x33, 0x66, 0x99), which gives the literal text in the
    // last case below.
    const ColorValue picked = color("#336699");
    sampler.next = picked;
    const struct {
        const char* url;
        QString expected;
    } cases[] = {
        // Without a format the per-application rule of the application in front chooses.
        {"tessik://pick", rendered(QStringLiteral("css-hsl"), picked)},
        {"tessik://pick?copy=false", rendered(QStringLiteral("css-hsl"), picked)},
        {"tessik://pick?copy", rendered(QStringLiteral("css-hsl"), picked)},
        {"tessik://pick?format=nope", rendered(QStringLiteral("hex"), picked)},
        {"tessik://pick?format=hex&format=css-rgb", QStringLiteral("rgb(51 102 153)")},
    };
    // Neither "false" nor a copy without a value turns copying off. An unknown format gives hex
    // and does not fall back to the rule, and of two formats the last counts: hex, then css-rgb,
    // copies rgb(51 102 153).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The first three cases expect the same text, so without clearing, the text left by one
        // would let the next pass even if it copied nothing.
        pasteboard.contents.clear();
        const qint64 seq = state().pickSeq();
        delegate->handle(QString::fromUtf8(c.url));
        EXPECT_EQ(pasteboard.contents, c.expected);
        EXPECT_EQ(state().lastCopiedForTesting(), c.expected);
        // A pick raises the count by one, unlike a colour link, which leaves it as it was.
        EXPECT_EQ(state().pickSeq(), seq + 1);
        // No handler may be left in the state once the pick is over, whatever options the link
        // had.
        EXPECT_FALSE(state().pickHandler);
    }
}

TEST_F(AppDelegateURL, PickWithCopyZeroOnlyAddsToThePalette) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launchForPicks();
    // Copying on a pick is turned on in the settings, so the empty pasteboard can only come from
    // the link's copy=0.
    settings().setCopyOnPick(true);
    const QUuid id = library().addPalette(QStringLiteral("Mine")).id;
    sampler.next = color("#336699");
    delegate->handle(QStringLiteral("tessik://pick?copy=0&palette=") + id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(pasteboard.writes, 0);
    EXPECT_EQ(state().currentColor(), color("#336699"));
    const auto palette = library().palette(id);
    ASSERT_EQ(palette->swatches.size(), 1);
    EXPECT_EQ(palette->swatches[0].color, color("#336699"));
    EXPECT_EQ(palette->swatches[0].name, QString());
}

TEST_F(AppDelegateURL, PaletteSettingsDockAndUnknownCommands) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launch();
    // The reference is used through the whole test. The delegate that owns the window controller
    // lives until TearDown().
    MainWindowModel& model = delegate->mainWindowForTesting()->model();
    const QUuid id = library().addPalette(QStringLiteral("Shown")).id;

    delegate->handle(QStringLiteral("tessik://palette/") + id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(model.route(), MainWindowRoute::palette(id));
    EXPECT_TRUE(mainWindowShown());
    // A palette not in the library is told, and nothing opens.
    hideMainWindow();
    FakeNotices notices;
    Notices::setSharedForTesting(&notices);
    // The first link names no UUID, the second a fresh UUID that no palette has. Each must give a
    // notice of its own, hence two.
    delegate->handle(QStringLiteral("tessik://palette/not-a-uuid"));
    delegate->handle(QStringLiteral("tessik://palette/") +
                     QUuid::createUuid().toString(QUuid::WithoutBraces));
    Notices::setSharedForTesting(nullptr);
    EXPECT_EQ(notices.shown.size(), 2);
    EXPECT_EQ(model.route(), MainWindowRoute::palette(id));
    EXPECT_FALSE(mainWindowShown());

    SettingsWindowController& settingsWindow = *delegate->settingsWindowForTesting();
    delegate->handle(QStringLiteral("tessik://settings/formats"));
    EXPECT_EQ(settingsWindow.currentTabForTesting(), SettingsTab::formats);
    ASSERT_TRUE(settingsWindow.windowForTesting());
    EXPECT_TRUE(settingsWindow.windowForTesting()->isVisible());
    for (const char* url : {"tessik://settings/bogus", "tessik://settings", "tessik://settings/Formats"}) {
        // Hidden before each link, so the window must be shown again by that link. An unknown or
        // missing tab name leaves the formats tab chosen above.
        settingsWindow.windowForTesting()->hide();
        delegate->handle(QString::fromUtf8(url));
        EXPECT_EQ(settingsWindow.currentTabForTesting(), SettingsTab::formats) << url;
        EXPECT_TRUE(settingsWindow.windowForTesting()->isVisible()) << url;
    }

    // The setting is read and not assumed. The first link flips it and the second flips it back,
    // which also shows that a path and a query do not matter to this command.
    const bool dock = settings().dockEnabled();
    delegate->handle(QStringLiteral("tessik://dock"));
    EXPECT_EQ(settings().dockEnabled(), !dock);
    delegate->handle(QStringLiteral("tessik://dock/anything?x=1"));
    EXPECT_EQ(settings().dockEnabled(), dock);

    // A host is compared exactly: "COLOR" is no command and only opens the window.
    for (const char* url : {"tessik://COLOR/ff0000", "tessik://nothing", "tessik:"}) {
        hideMainWindow();
        // If the host were matched without regard to case, the first link would turn the current
        // colour to red. The route must also stay on the palette page, so opening the window does
        // not navigate.
        const ColorValue before = state().currentColor();
        delegate->handle(QString::fromUtf8(url));
        EXPECT_TRUE(mainWindowShown()) << url;
        EXPECT_EQ(state().currentColor(), before) << url;
        EXPECT_EQ(model.route(), MainWindowRoute::palette(id)) << url;
    }
}

TEST_F(AppDelegateURL, ExtractOpensTheSheetOnAWebAddressOrAnImage) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launch();
    MainWindowModel& model = delegate->mainWindowForTesting()->model();
    // The address is encoded as a single query value. Decoded, %3Fa%3D1 becomes ?a=1, and the
    // page's own query must still be there in the request.
    delegate->handle(QStringLiteral("tessik://extract?url=https%3A%2F%2Fexample.com%2Fshop%3Fa%3D1"));
    ASSERT_TRUE(model.extractRequest());
    EXPECT_EQ(model.extractRequest()->source, ExtractRequest::Source::website);
    EXPECT_EQ(model.extractRequest()->url, QUrl(QStringLiteral("https://example.com/shop?a=1")));
    EXPECT_FALSE(model.extractRequest()->image);
    EXPECT_FALSE(model.extractRequest()->imageName);
    EXPECT_EQ(model.route(), MainWindowRoute::history());
    EXPECT_TRUE(mainWindowShown());
    // Kept to show that a later link makes a new request and does not reuse this one.
    const QUuid firstID = model.extractRequest()->id;

    // No address, or one that is not a web page with a host: the image source.
    for (const char* url : {"tessik://extract", "tessik://extract?url=file%3A%2F%2F%2Fetc%2Fpasswd",
                            "tessik://extract?url=javascript:alert(1)", "tessik://extract?url=http%3A%2F%2F",
                            "tessik://extract?url=not%20a%20url", "tessik://extract?url"}) {
        SCOPED_TRACE(url);
        delegate->handle(QString::fromUtf8(url));
        ASSERT_TRUE(model.extractRequest());
        EXPECT_EQ(model.extractRequest()->source, ExtractRequest::Source::image);
        EXPECT_FALSE(model.extractRequest()->url);
        EXPECT_NE(model.extractRequest()->id, firstID);
    }
}

} // namespace
