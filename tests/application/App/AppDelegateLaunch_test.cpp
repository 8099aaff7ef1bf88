// The launch sequence, the URL queue, termination and the bridge and hot-key
// wiring of the application delegate, each test in its own child process.

#include "AppDelegateTestSupport.h"

#include "App/LibraryPrefetch.h"
#include "App/NoTrayFallback.h"

#include "Bridge/BridgeServer.h"
#include "Color/CSSColorParser.h"
#include "MainWindow/LibraryWindow.h"
#include "MainWindow/MainWindowController.h"
#include "MenuBar/StatusItemController.h"
#include "Palettes/FileStore.h"
#include "Platform/LoopbackListener.h"
#include "Platform/SingleInstance.h"
#include "Settings/HotKeyCenter.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QMainWindow>
#include <future>

using namespace tessik;
using namespace tessik::apptest;

namespace {

// These tests read the window, the stored preferences and the files on disk, since much of the
// launch can be seen only there.
class AppDelegateLaunch : public DelegateTest {
protected:
    bool mainWindowShown() {
        return delegate->mainWindowForTesting()->window() &&
               delegate->mainWindowForTesting()->window()->isVisible();
    }
    // Palette files are named by the id in upper case without braces. QUuid writes lower case, so
    // without toUpper() the file would not be found on a case-sensitive file system.
    static QString paletteFile(const QUuid& id) {
        return dataPath(QStringLiteral("palettes/") + id.toString(QUuid::WithoutBraces).toUpper() +
                        QStringLiteral(".json"));
    }
};

TEST_F(AppDelegateLaunch, FirstRunOpensTheLibraryWindowOnRecentPicksAndRecordsIt) {
    TESSIK_RUN_ISOLATED();
    EXPECT_FALSE(settings().hasCompletedOnboarding());
    launch();
    EXPECT_TRUE(settings().hasCompletedOnboarding());
    // Checked in the stored preferences as well as in the settings object, because the next launch
    // has only the stored value to go by.
    EXPECT_TRUE(UserDefaults::standard().boolValue(QStringLiteral("hasCompletedOnboarding")));
    EXPECT_TRUE(mainWindowShown());
    EXPECT_EQ(delegate->mainWindowForTesting()->model().route(), MainWindowRoute::history());
    // The first launch owes the install notification.
    EXPECT_TRUE(UserDefaults::standard().boolValue(QStringLiteral("installPingPending")));
}

TEST_F(AppDelegateLaunch, FirstRunPutsUpTheTrayIconAndFollowsTheDesktopOnceTheWindowIsOnScreen) {
    TESSIK_RUN_ISOLATED();
    const RunningApplication editor{QStringLiteral("org.example.Editor"), 42, 7};
    // Set before the launch, so that the check for no last app below shows the launch putting the
    // question off, not a desktop with nothing in front.
    workspace.frontmost = editor;
    launch();
    ASSERT_TRUE(mainWindowShown());
    // The window comes first on a first run. Right after the launch there is neither a tray icon
    // nor a known last application; both follow from the event loop.
    EXPECT_FALSE(delegate->statusItemForTesting());
    EXPECT_FALSE(state().lastOtherAppForTesting());
    // A command may arrive before the tray icon exists, so closing the popover has to do nothing
    // then.
    state().closePopover(); // nothing to close yet
    ASSERT_TRUE(waitUntil([&] { return delegate->statusItemForTesting() != nullptr; }, 10000));
    // The application already in front is picked up when the icon appears, without waiting for the
    // next switch.
    EXPECT_EQ(state().lastOtherAppForTesting(), editor);
    // Following from then on.
    const RunningApplication browser{QStringLiteral("org.example.Browser"), 43, 8};
    workspace.switchTo(browser);
    EXPECT_TRUE(waitUntil([&] { return state().lastOtherAppForTesting() == browser; }));
}

TEST_F(AppDelegateLaunch, FirstRunPutsUpTheTrayIconEvenWhenTheWindowNeverShowsAFrame) {
    TESSIK_RUN_ISOLATED();
    launch();
    ASSERT_TRUE(mainWindowShown());
    EXPECT_FALSE(delegate->statusItemForTesting());
    // No first frame is ever reported, as for a window started minimised.
    delegate->mainWindowForTesting()->libraryWindowForTesting()->afterFirstFrame = nullptr;
    // With the callback gone, the icon has to come by a way that does not depend on a frame. The
    // limit is twice that of the test above, to leave time for it.
    ASSERT_TRUE(waitUntil([&] { return delegate->statusItemForTesting() != nullptr; }, 20000));
}

TEST_F(AppDelegateLaunch, LaterRunOpensNoWindowAndUsesTheDataDirectory) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launch();
    EXPECT_FALSE(mainWindowShown());
    // Only a first run owes the notification, so the key must be absent here, not merely false.
    EXPECT_FALSE(UserDefaults::standard().containsForTesting(QStringLiteral("installPingPending")));
    EXPECT_EQ(AppDelegate::dataDirectory(), isolatedRoot() + QStringLiteral("/data"));
    // The built-in palette goes into TESSIK_DATA_DIR.
    ASSERT_FALSE(library().palettes().isEmpty());
    // Terminating writes what is still pending, so the file can be checked at once instead of
    // after the library's write delay.
    delegate->applicationWillTerminate();
    EXPECT_TRUE(QFile::exists(paletteFile(library().palettes().first().id)));
}

TEST_F(AppDelegateLaunch, LaterRunWithoutATrayHostOpensTheLibraryWindowAfterAWait) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no desktop to show it on";
    // Has to be set before the launch, which is when the tray host is looked for.
    trayHost.running = false;
    launch();
    // The window must not come at once: a tray host may still start up after the application, and
    // then no window is wanted.
    EXPECT_FALSE(mainWindowShown());
    EXPECT_EQ(trayHost.watches, 1);
    // The fallback's own wait plus ten seconds, so that a slow machine does not fail the test.
    EXPECT_TRUE(waitUntil([&] { return mainWindowShown(); }, NoTrayFallback::waitMilliseconds + 10000));
}

TEST_F(AppDelegateLaunch, EmptyDataDirectoryVariableCountsAsUnset) {
    TESSIK_RUN_ISOLATED();
    // The variable stays set but empty. Taken literally it would give an empty path, so the
    // directory under the home folder is expected instead.
    qputenv("TESSIK_DATA_DIR", "");
    EXPECT_EQ(AppDelegate::dataDirectory(), isolatedRoot() + QStringLiteral("/home/.local/share/app.tessik"));
}

TEST_F(AppDelegateLaunch, URLsBeforeLaunchAreQueuedAndPerformedInOrderAfterTheFirstRunStep) {
    TESSIK_RUN_ISOLATED();
    // The delegate is made here and not by launch(), because the URLs have to arrive before
    // applicationDidFinishLaunching().
    delegate = std::make_unique<AppDelegate>();
    // %23 is an escaped "#". Left bare, it would start the URL's fragment and the colour would be
    // lost from the path.
    delegate->handleGetURL(QStringLiteral("tessik://color/%23ff0000?copy=1&format=css-rgb"));
    delegate->handleGetURL(QString()); // no URL: dropped
    delegate->handleGetURL(QStringLiteral("tessik://color/%230000ff?copy=1&format=css-rgb"));
    EXPECT_EQ(pasteboard.writes, 0);

    // Each copy records whether the library window was already up.
    struct RecordingPasteboard : MemoryPasteboard {
        std::function<bool()> windowShown;
        QList<std::pair<QString, bool>> log;
        // The base class still keeps the text and the count, so the recording can be handed back
        // to the fixture's pasteboard afterwards.
        void setText(const QString& text) override {
            MemoryPasteboard::setText(text);
            log.append({text, windowShown()});
        }
    } recording;
    // This is asked in the middle of the launch, so the main window controller may not be there
    // yet and is tested first.
    recording.windowShown = [this] { return delegate->mainWindowForTesting() && mainWindowShown(); };
    Pasteboard::setSharedForTesting(&recording);
    delegate->applicationDidFinishLaunching();
    // Put back as soon as the launch returns: recording is local to this test, and the copy at the
    // end is looked for in the fixture's pasteboard.
    Pasteboard::setSharedForTesting(&pasteboard);
    // Red before blue shows that the order was kept; true in both shows that the first-run step
    // had already opened the window.
    const QList<std::pair<QString, bool>> expected{{QStringLiteral("rgb(255 0 0)"), true},
                                                   {QStringLiteral("rgb(0 0 255)"), true}};
    EXPECT_EQ(recording.log, expected);
    pasteboard.contents = recording.contents;
    pasteboard.writes = recording.writes;
    // Two writes for three calls: the empty URL left nothing in the queue.
    EXPECT_EQ(pasteboard.writes, 2);
    EXPECT_EQ(pasteboard.contents, QStringLiteral("rgb(0 0 255)"));
    EXPECT_EQ(state().currentColor(), *CSSColorParser::parse(QStringLiteral("#0000ff")));
    EXPECT_TRUE(mainWindowShown());

    // After launch a URL is performed at once.
    delegate->handleGetURL(QStringLiteral("tessik://color/%2300ff00?copy=1&format=css-rgb"));
    EXPECT_EQ(pasteboard.contents, QStringLiteral("rgb(0 255 0)"));
}

// A later launch whose library is read ahead: one palette on disk, and the
// read held back until the test lets it go.
class HeldLibraryLaunch : public AppDelegateLaunch {
protected:
    // Must be the same id as in the file prepare() writes, or the tests would look for a palette
    // that is not on disk.
    const QUuid stored = QUuid::fromString(QStringLiteral("{6B1C5F0E-3D2A-4E6B-9C1F-2A7D8E9F0A1B}"));
    // Can be set once only, so each test lets the read go at a single point.
    std::promise<void> release;

public:
    // Public and static, so that it can be passed as the preparation step and also be called by
    // prepareWithHistory() outside the class. It runs before the launch, when there is no delegate
    // to use.
    static void prepare(const QString& root) {
        notFirstRun(root);
        QDir(root).mkpath(QStringLiteral("data/palettes"));
        QDir(root).mkpath(QStringLiteral("data/tokens"));
        QFile file(root + QStringLiteral("/data/palettes/6B1C5F0E-3D2A-4E6B-9C1F-2A7D8E9F0A1B.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The palette starts without swatches, so each swatch found later was added by a command
        // in the test.
        file.write(R"({"id": "6B1C5F0E-3D2A-4E6B-9C1F-2A7D8E9F0A1B", "name": "Stored", "swatches": []})");
    }

protected:
    void launchWithHeldRead() {
        // A shared future, because a lambda holding a plain std::future could not be copied.
        // get_future() may be called once per promise, so a test may call this method only once.
        std::shared_future<void> held = release.get_future().share();
        // Started before launch() and on the same directory, so that the launch finds a read
        // already under way and does not begin its own.
        LibraryPrefetch::start(AppDelegate::dataDirectory(), [held] { held.wait(); });
        launch();
    }
};

// The launch finishes without waiting for the read; a URL command, a pick and
// a bridge colour that come meanwhile take effect once the library is in.
TEST_F(HeldLibraryLaunch, TheLaunchGoesOnAndWhatComesBeforeTheLibraryIsNotLost) {
    TESSIK_RUN_ISOLATED(prepare);
    launchWithHeldRead();
    // Makes sure the read is really being held. If the library were already in, the checks below
    // would pass without showing anything.
    ASSERT_FALSE(library().isLoaded());
    EXPECT_TRUE(library().palettes().isEmpty());

    delegate->handleGetURL(QStringLiteral("tessik://color/%23ff8800?copy=1&format=css-rgb&palette=") +
                           stored.toString(QUuid::WithoutBraces));
    // The pick comes after the command, yet it goes into the history while the command, run last,
    // decides the current colour.
    state().handlePicked(ColorValue::sRGB8(1, 2, 3), false);
    EXPECT_EQ(pasteboard.writes, 0); // the command and the pick's copy wait for the library's formats
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return library().isLoaded(); }));

    const std::optional<Palette> palette = library().palette(stored);
    ASSERT_TRUE(palette.has_value());
    ASSERT_EQ(palette->swatches.size(), 1);
    EXPECT_EQ(palette->swatches[0].color.hex(), QStringLiteral("ff8800"));
    // At least one copy, since the command asks for one; how many the pick adds is left open.
    EXPECT_GE(pasteboard.writes, 1);
    ASSERT_FALSE(library().history().entries.isEmpty());
    EXPECT_EQ(library().history().entries[0].color, ColorValue::sRGB8(1, 2, 3));
    EXPECT_EQ(state().currentColor().hex(),
              QStringLiteral("ff8800")); // the command ran once the library was in
}

// A later launch that sends a command while the library is being taken in
// hears at once that it was taken: the event loop is inside the adoption and
// does not turn while the launch waits for its answer. The command runs once,
// after the adoption, behind the one that came before it.
TEST_F(HeldLibraryLaunch, ACommandSentDuringTheAdoptionIsAnsweredAtOnceAndRunsOnceAfterIt) {
    TESSIK_RUN_ISOLATED(prepare);
    launchWithHeldRead();
    // The path is derived from the data directory, which is this test's own, so no running
    // instance can be reached by mistake.
    const QString socket = SingleInstance::socketPath(qEnvironmentVariable("TESSIK_DATA_DIR"));
    SingleInstance instance(socket);
    ASSERT_TRUE(instance.listen());
    QObject::connect(&instance, &SingleInstance::urlReceived, delegate.get(), &AppDelegate::handleGetURL);
    const QString id = stored.toString(QUuid::WithoutBraces);
    // Sent while the read is held, so it is waiting when the second command arrives. This fixes
    // the order checked at the end.
    delegate->handleGetURL(QStringLiteral("tessik://color/%23112233?palette=") + id);

    std::optional<SingleInstance::Result> answer;
    bool adoptingWhenAnswered = false;
    // The signal comes while the library is being taken in, which puts the code below inside the
    // adoption.
    QObject::connect(&library(), &Library::palettesChanged, delegate.get(), [&] {
        // The signal can come more than once, but the command must be sent just once.
        if (answer) return;
        // A second object on the same path plays the later launch. forward() blocks this thread
        // until the answer comes, so an answer that needed this event loop would never arrive and
        // the call would run into its 60 second limit.
        answer =
            SingleInstance(socket).forward(QStringLiteral("tessik://color/%23ff8800?palette=") + id, 60000);
        // Noted inside the slot, since the adoption is over by the time the test could ask.
        adoptingWhenAnswered = library().isAdopting();
    });
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return library().isLoaded(); }, 60000));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->delivery, SingleInstance::Delivery::delivered) << answer->problem.toStdString();
    EXPECT_TRUE(adoptingWhenAnswered);

    // Looks the palette up afresh at each call, because an earlier copy would not show swatches
    // added since.
    const auto swatches = [&] { return library().palette(stored)->swatches; };
    ASSERT_TRUE(waitUntil([&] { return swatches().size() >= 2; }));
    // After two swatches have appeared, the loop turns once more so that a command run twice would
    // show up as a third.
    QCoreApplication::processEvents();
    ASSERT_EQ(swatches().size(), 2);
    EXPECT_EQ(swatches()[0].color.hex(), QStringLiteral("112233"));
    EXPECT_EQ(swatches()[1].color.hex(), QStringLiteral("ff8800"));
}

// With a history on disk, the newest pick is the current colour once the
// library read ahead is in; a colour made current by a URL command before
// then stays current.
void prepareWithHistory(const QString& root) {
    HeldLibraryLaunch::prepare(root);
    History history({}, 200);
    history.add(ColorValue::sRGB8(1, 2, 3));
    history.add(ColorValue::sRGB8(0x33, 0x66, 0xff));
    FileStore(root + QStringLiteral("/data")).save(history);
}

TEST_F(HeldLibraryLaunch, TheNewestPickIsCurrentOnceTheLibraryIsIn) {
    TESSIK_RUN_ISOLATED(prepareWithHistory);
    launchWithHeldRead();
    // While the read is held, the current colour is neither of the two in the history, so the
    // change to 3366ff below can only come from the library.
    EXPECT_EQ(state().currentColor().hex(), QStringLiteral("0d75ee"));
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return library().isLoaded(); }));
    EXPECT_EQ(state().currentColor().hex(), QStringLiteral("3366ff"));
}

TEST_F(HeldLibraryLaunch, AColourACommandMadeCurrentBeforeTheLibraryIsInStaysCurrent) {
    TESSIK_RUN_ISOLATED(prepareWithHistory);
    launchWithHeldRead();
    // Here the command sets the colour first. Without the rule under test, taking in the library
    // would replace 112233 with the newest pick, 3366ff.
    delegate->handleGetURL(QStringLiteral("tessik://color/%23112233"));
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return library().isLoaded(); }));
    EXPECT_EQ(state().currentColor().hex(), QStringLiteral("112233"));
}

// Quitting before the read has finished still writes what was made meanwhile.
TEST_F(HeldLibraryLaunch, QuittingBeforeTheLibraryIsInWritesWhatWasMadeMeanwhile) {
    TESSIK_RUN_ISOLATED(prepare);
    launchWithHeldRead();
    delegate->handleGetURL(QStringLiteral("tessik://color/%23ff8800?palette=") +
                           stored.toString(QUuid::WithoutBraces));
    // The event loop does not turn between this line and the next. Termination itself therefore
    // has to take in the library, run the waiting command and write the result.
    release.set_value();
    delegate->applicationWillTerminate();
    EXPECT_TRUE(library().isLoaded());
    EXPECT_FALSE(library().hasPendingSaves());
    QFile file(paletteFile(stored));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read from disk: the file held no swatches, so the single one is the command's.
    EXPECT_EQ(
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("swatches")).toArray().size(),
        1);
}

TEST_F(AppDelegateLaunch, TextThatIsNoURLIsDroppedBeforeAndAfterLaunch) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    // Each would open the library window or switch the dock if it were taken for a URL.
    const QStringList notURLs{QStringLiteral("tessik://palette/a b"), QStringLiteral("tessik://nothing/%zz"),
                              QStringLiteral("tessik://dock?x=a b"), QStringLiteral("no url at all")};
    delegate = std::make_unique<AppDelegate>();
    for (const QString& text : notURLs)
        delegate->handleGetURL(text);
    // Performs whatever was queued, so text wrongly kept before the launch would show its effect
    // here.
    delegate->applicationDidFinishLaunching();
    EXPECT_FALSE(mainWindowShown());
    EXPECT_FALSE(settings().dockEnabled());
    for (const QString& text : notURLs) {
        SCOPED_TRACE(text.toStdString());
        delegate->handleGetURL(text);
        EXPECT_FALSE(mainWindowShown());
        EXPECT_FALSE(settings().dockEnabled());
    }
    // The counterpart: a well-formed URL with an unknown command does open the window, which shows
    // that the checks above could have failed.
    delegate->handleGetURL(QStringLiteral("tessik://nothing"));
    EXPECT_TRUE(mainWindowShown());
}

TEST_F(AppDelegateLaunch, TerminationWritesAnEditAtOnce) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launch();
    // Writes the built-in palette first, so that there is a file to compare with. The delegate
    // goes on working afterwards and is terminated a second time below.
    delegate->applicationWillTerminate();
    const QUuid id = library().palettes().first().id;
    // Counts what is on disk. A file that cannot be opened gives -1, which keeps it apart from a
    // palette with no swatches.
    const auto swatchCount = [&] {
        QFile file(paletteFile(id));
        if (!file.open(QIODevice::ReadOnly)) return qsizetype(-1);
        return QJsonDocument::fromJson(file.readAll())
            .object()
            .value(QStringLiteral("swatches"))
            .toArray()
            .size();
    };
    const qsizetype before = swatchCount();
    ASSERT_GE(before, 0);

    // Well inside the library's write delay.
    delegate->handle(QStringLiteral("tessik://color/%23ff8800?palette=") + id.toString(QUuid::WithoutBraces));
    ASSERT_TRUE(library().hasPendingSaves());
    // The edit is in memory only at this point. If it were already on disk, the test would say
    // nothing about termination.
    EXPECT_EQ(swatchCount(), before);
    delegate->applicationWillTerminate();
    EXPECT_FALSE(library().hasPendingSaves());
    EXPECT_EQ(swatchCount(), before + 1);
}

TEST_F(AppDelegateLaunch, BridgeColourMovesCurrentAndSequenceAndHistoryOnlyWhenAsked) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launch();
    BridgeServer* bridge = state().bridgeForTesting();
    ASSERT_TRUE(bridge);
    EXPECT_EQ(bridge->library, &library());
    EXPECT_FALSE(bridge->isRunning);
    EXPECT_EQ(bridge->requestCount, 0);

    const ColorValue teal = *CSSColorParser::parse(QStringLiteral("teal"));
    // With this off, a colour from the bridge still becomes current, raises the sequence number
    // and plays the pick sound, but leaves the history alone.
    settings().setAddPicksToHistory(false);
    settings().setPlaySound(true);
    const auto historyBefore = library().history().entries;
    const qint64 seq = state().pickSeq();
    // The callback is called directly, without a running server, so only the delegate's wiring is
    // tested.
    bridge->onColor(teal, QStringLiteral("Brand"));
    EXPECT_EQ(state().currentColor(), teal);
    EXPECT_EQ(state().pickSeq(), seq + 1);
    EXPECT_EQ(library().history().entries, historyBefore);
    EXPECT_EQ(pasteboard.writes, 0);
    ASSERT_FALSE(Sounds::shared().played.isEmpty());
    EXPECT_EQ(Sounds::shared().played.last().first, Sounds::Event::pick);
    // The bridge reports the same colour and sequence number as the state, so both sides agree on
    // the latest pick.
    EXPECT_EQ(bridge->current(), std::pair(teal, seq + 1));

    settings().setAddPicksToHistory(true);
    const ColorValue navy = *CSSColorParser::parse(QStringLiteral("navy"));
    bridge->onColor(navy, QString());
    ASSERT_FALSE(library().history().entries.isEmpty());
    EXPECT_EQ(library().history().entries.first().color, navy);
    EXPECT_EQ(library().history().entries.first().name, QString());
    bridge->onColor(teal, QStringLiteral("Brand"));
    EXPECT_EQ(library().history().entries.first().name, QStringLiteral("Brand"));
}

TEST_F(AppDelegateLaunch, BridgeFollowsItsPreference) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launch();
    BridgeServer* bridge = state().bridgeForTesting();
    // Has to be set before the preference is switched on, because that is when the bridge starts
    // listening.
    bridge->listeningPort = 0; // any free port: the real one may be taken
    settings().setFigmaBridge(true);
    EXPECT_TRUE(waitUntil([&] { return bool(bridge->isRunning); }, 2000));
    ASSERT_TRUE(bridge->listener);
    // A weak pointer, so that the test does not itself keep the old listener alive after the
    // bridge has let go of it.
    std::weak_ptr<LoopbackListener> first = bridge->listener;
    bridge->lastError = QStringLiteral("earlier failure");

    settings().setFigmaBridge(false);
    EXPECT_TRUE(waitUntil([&] { return bool(!bridge->isRunning); }, 2000));
    EXPECT_FALSE(bridge->listener);
    // Switching the bridge off is no reason to forget why it last failed.
    EXPECT_EQ(bridge->lastError, QStringLiteral("earlier failure"));

    settings().setFigmaBridge(true);
    EXPECT_TRUE(waitUntil([&] { return bool(bridge->isRunning); }, 2000));
    ASSERT_TRUE(bridge->listener);
    // lock() gives null once the old listener is gone, so this holds only if a new listener was
    // made.
    EXPECT_NE(bridge->listener, first.lock());
}

TEST_F(AppDelegateLaunch, ReopenWithoutVisibleWindowsOpensThePopoverOnce) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launch();
    StatusItemController& status = *delegate->statusItemForTesting();
    // True means that a visible window is there to be shown, so no popover opens. The answer is
    // false when the popover took care of it.
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(true));
    EXPECT_FALSE(status.panel());
    EXPECT_FALSE(delegate->applicationShouldHandleReopen(false));
    QWidget* panel = status.panel();
    ASSERT_TRUE(panel);
    delegate->applicationShouldHandleReopen(false);
    // The same pointer shows that a second reopen neither closes the popover nor builds another.
    EXPECT_EQ(status.panel(), panel);
    state().closePopover();
    EXPECT_FALSE(status.panel());
}

TEST_F(AppDelegateLaunch, HotKeysFollowTheirPreferences) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "global hot keys need X11";
    launch();
    HotKeyCenter& center = HotKeyCenter::shared();
    ASSERT_TRUE(delegate->pickHotKeyIDForTesting());
    ASSERT_TRUE(delegate->dockHotKeyIDForTesting());
    // Kept as a copy, because the delegate's own id is empty once the shortcut is removed and the
    // old registration could not be looked up.
    const auto pickID = delegate->pickHotKeyIDForTesting();

    // Only the dock shortcut changes: the pick key keeps its registration.
    settings().setDockHotKey(KeyCombo{3, KeyCombo::option | KeyCombo::command});
    EXPECT_TRUE(waitUntil(
        [&] {
            return bool(delegate->dockHotKeyIDForTesting() && *delegate->dockHotKeyIDForTesting() > *pickID);
        },
        2000));
    EXPECT_EQ(delegate->pickHotKeyIDForTesting(), pickID);
    EXPECT_TRUE(center.isRegisteredForTesting(*pickID));

    settings().setPickHotKey(std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return bool(!delegate->pickHotKeyIDForTesting()); }, 2000));
    // Clearing the delegate's id is not enough: the key has to be released as well, or it would
    // stay taken from other applications.
    EXPECT_FALSE(center.isRegisteredForTesting(*pickID));

    settings().setPickHotKey(AppSettings::defaultPickHotKey());
    EXPECT_TRUE(waitUntil([&] { return bool(delegate->pickHotKeyIDForTesting().has_value()); }, 2000));
    // The key is registered anew and gets a new id, so an id kept from before must not be used
    // again.
    EXPECT_NE(delegate->pickHotKeyIDForTesting(), pickID);
    EXPECT_TRUE(center.isRegisteredForTesting(*delegate->pickHotKeyIDForTesting()));
}

} // namespace

// Runs in the shared test process, unlike the tests above, so a window left by another test would
// spoil the first check; hence the skip.
TEST(AppDelegateWindows, OnlyTitledWindowsCountAsVisible) {
    if (AppDelegate::hasVisibleWindows()) GTEST_SKIP() << "another test left a window open";
    // Qt embeds a tray icon in a frameless window that bypasses the window manager.
    QWidget trayLike(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    trayLike.show();
    // The second kind that must not count: a frameless tool window, visible but without a title
    // bar.
    QWidget tool(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    tool.show();
    EXPECT_FALSE(AppDelegate::hasVisibleWindows());
    // A widget with no parent and no flags becomes an ordinary window with a title bar. The two
    // others are still open, so it alone changes the answer.
    QWidget titled;
    titled.show();
    EXPECT_TRUE(AppDelegate::hasVisibleWindows());
}
