// The road of a pick through the central state: permission, the two pick
// modes, applying the colour, the one-shot handler, token copies and the copy.

#include "AppStateTestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace tessik::appstatetest {
namespace {

using Event = Sounds::Event;

// In hex 13, 117, 238 is 0d, 75, ee, so the tests expect #0D75EE in the default format and rgb(13
// 117 238) under a css-rgb rule.
const ColorValue picked = srgb8(13, 117, 238);

// SetUp leaves the state unbuilt: each test calls makeState() itself, after setting the
// preferences and fakes it wants in place from the start. Figma is the application in front unless
// a test says otherwise.
class AppStatePickTest : public AppStateTest {
protected:
    void SetUp() override {
        AppStateTest::SetUp();
        workspace.frontmost = figma;
    }

    // A system-sampler pick that answers with `color` (none: cancelled).
    void systemPick(std::optional<ColorValue> color) {
        // The mode stays in the settings, so a plain startPicking() later in the same test goes to
        // the sampler as well.
        settings.setPickerMode(PickerMode::system);
        // The answer is kept for later picks too; several tests pick a second time without setting
        // it again.
        sampler.next = std::move(color);
        state->startPicking();
    }

    PickerSession& loupe() {
        // Valid only between a startPicking() that opened the loupe and the session's onEnd, which
        // releases the object behind this reference.
        PickerSession* session = AppStateTestAccess::session(*state);
        EXPECT_NE(session, nullptr);
        return *session;
    }
};

TEST_F(AppStatePickTest, SystemPickCopiesInTheDefaultFormatWithOnlyThePickSound) {
    makeState();
    QSignalSpy seq(state.get(), &AppState::pickSeqChangedForTesting);
    access.granted = false; // the system sampler needs no permission
    systemPick(picked.withSource(ColorProfile::displayICC));

    EXPECT_EQ(sampler.picks, 1);
    EXPECT_EQ(access.requests, 0);
    EXPECT_FALSE(state->isPicking());
    EXPECT_EQ(state->pickSeq(), 1);
    // One pick means one step of the counter and one notification, not a signal for each part of
    // the work.
    EXPECT_EQ(seq.count(), 1);
    // hex() is lower case without a hash, while the copied format below is upper case with one.
    EXPECT_EQ(state->currentColor().hex(), QStringLiteral("0d75ee"));
    EXPECT_EQ(state->lastPickTargetBundleID(), figma.bundleID);

    EXPECT_EQ(pasteboard.contents, QStringLiteral("#0D75EE"));
    EXPECT_EQ(pasteboard.writes, 1);
    EXPECT_EQ(state->lastCopiedForTesting(), QStringLiteral("#0D75EE"));
    ASSERT_TRUE(state->lastCopiedColorForTesting());
    EXPECT_EQ(state->lastCopiedColorForTesting()->hex(), QStringLiteral("0d75ee"));

    ASSERT_EQ(library->history().entries.size(), 1);
    EXPECT_EQ(library->history().entries.first().color.hex(), QStringLiteral("0d75ee"));

    // The copy that follows a pick is silent; a second sound here would mean that the pick also
    // went through the audible copy.
    EXPECT_EQ(soundsPlayed(), QList<Event>{Event::pick});
    EXPECT_EQ(Sounds::shared().played.first().second, settings.soundPack());
    EXPECT_EQ(hudShows(), 1);
    ASSERT_TRUE(hud());
    EXPECT_EQ(hud()->text, QStringLiteral("#0D75EE"));
    ASSERT_TRUE(hud()->color);
    EXPECT_EQ(hud()->color->hex(), QStringLiteral("0d75ee"));
    EXPECT_FALSE(hud()->detail);
    // The system sampler gives the target back by itself: no reactivation.
    EXPECT_TRUE(workspace.activated.isEmpty());
}

// Each of the three preferences switches off only its own effect. The clipboard and the pick
// counter depend on none of them.
TEST_F(AppStatePickTest, QuietPreferencesLeaveOutSoundPanelAndHistory) {
    settings.setPlaySound(false);
    settings.setShowHUD(false);
    settings.setAddPicksToHistory(false);
    makeState();
    systemPick(picked);

    EXPECT_EQ(pasteboard.contents, QStringLiteral("#0D75EE"));
    EXPECT_EQ(state->pickSeq(), 1);
    EXPECT_TRUE(soundsPlayed().isEmpty());
    EXPECT_EQ(hudShows(), 0);
    EXPECT_TRUE(library->history().entries.isEmpty());
}

TEST_F(AppStatePickTest, FrontmostApplicationsRuleChoosesTheFormat) {
    // The rule ties one bundle identifier to a format, and the leading true switches the rules on.
    settings.setSmartFormat(SmartFormatRules(true, {{figma.bundleID, QStringLiteral("css-rgb")}}));
    makeState();
    systemPick(picked);
    EXPECT_EQ(pasteboard.contents, QStringLiteral("rgb(13 117 238)"));

    // Another application in front: back to the default format.
    workspace.frontmost = editor;
    // The target is worked out anew for each pick, so the rule for Figma must not carry over to
    // the editor.
    state->startPicking();
    EXPECT_EQ(state->lastPickTargetBundleID(), editor.bundleID);
    EXPECT_EQ(pasteboard.contents, QStringLiteral("#0D75EE"));
}

TEST_F(AppStatePickTest, PickFromOurOwnWindowCopiesForTheApplicationUsedBefore) {
    settings.setSmartFormat(SmartFormatRules(true, {{editor.bundleID, QStringLiteral("css-rgb")}}));
    // The editor is in front before the state is built, so the state can know it as the last other
    // application once our own window takes over.
    workspace.frontmost = editor;
    makeState();
    workspace.switchTo(ourselves);
    // Lets anything the switch has queued arrive before the state is read.
    QCoreApplication::processEvents();
    ASSERT_EQ(state->lastOtherAppForTesting(), editor);

    systemPick(picked);
    // Our own window is in front at this moment, yet both the target and the format rule are those
    // of the editor.
    EXPECT_EQ(state->lastPickTargetBundleID(), editor.bundleID);
    EXPECT_EQ(pasteboard.contents, QStringLiteral("rgb(13 117 238)"));
}

TEST_F(AppStatePickTest, NoTargetAtAllUsesTheDefaultFormat) {
    // With our own window in front from the start, no other application has been seen, so there is
    // no target to remember.
    workspace.frontmost = ourselves;
    makeState();
    systemPick(picked);
    EXPECT_FALSE(state->lastPickTargetBundleID());
    EXPECT_EQ(pasteboard.contents, QStringLiteral("#0D75EE"));
}

// A handler replaces the copy and what belongs to it, the clipboard, the panel and the last-copied
// values. The pick itself is still counted, heard and kept in the history.
TEST_F(AppStatePickTest, HandlerTakesTheColourInsteadOfTheCopy) {
    makeState();
    pasteboard.contents = QStringLiteral("before");
    QList<ColorValue> received;
    state->pickHandler = [&](const ColorValue& color) { received.append(color); };
    systemPick(picked);

    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().hex(), QStringLiteral("0d75ee"));
    EXPECT_FALSE(state->pickHandler);
    EXPECT_EQ(pasteboard.contents, QStringLiteral("before"));
    // Stricter than comparing the contents, since it would also catch a write of the same text.
    EXPECT_EQ(pasteboard.writes, 0);
    EXPECT_FALSE(state->lastCopiedForTesting());
    EXPECT_FALSE(state->lastCopiedColorForTesting());
    EXPECT_EQ(hudShows(), 0);
    // Everything before the copy still happens.
    EXPECT_EQ(state->pickSeq(), 1);
    EXPECT_EQ(soundsPlayed(), QList<Event>{Event::pick});
    EXPECT_EQ(library->history().entries.size(), 1);

    // One shot: the next pick copies again.
    state->startPicking();
    // Still 1, because the handler was removed after its first colour.
    EXPECT_EQ(received.size(), 1);
    EXPECT_EQ(pasteboard.contents, QStringLiteral("#0D75EE"));
}

TEST_F(AppStatePickTest, CopyOnPickOffChangesEverythingButTheClipboard) {
    settings.setCopyOnPick(false);
    makeState();
    // A colour other than the usual one: 200, 10, 10 is c80a0a, so the current colour is known to
    // come from this pick.
    systemPick(srgb8(200, 10, 10));

    EXPECT_EQ(state->currentColor().hex(), QStringLiteral("c80a0a"));
    EXPECT_EQ(state->pickSeq(), 1);
    EXPECT_EQ(library->history().entries.size(), 1);
    EXPECT_EQ(pasteboard.writes, 0);
    EXPECT_FALSE(state->lastCopiedForTesting());
    // The panel announces copies, so without a copy it stays away even though the colour was
    // picked.
    EXPECT_EQ(hudShows(), 0);
    EXPECT_EQ(soundsPlayed(), QList<Event>{Event::pick});
}

TEST_F(AppStatePickTest, CancelledSystemPickAppliesNothingAndDropsAPendingHandler) {
    makeState();
    int handled = 0;
    state->pickHandler = [&](const ColorValue&) { ++handled; };
    systemPick(std::nullopt);

    // The sampler counts the attempt, although it gave no colour.
    EXPECT_EQ(sampler.picks, 1);
    EXPECT_FALSE(state->isPicking());
    EXPECT_EQ(state->pickSeq(), 0);
    EXPECT_TRUE(soundsPlayed().isEmpty());
    EXPECT_TRUE(library->history().entries.isEmpty());
    // A cancelled pick has to drop the handler; otherwise it would take the colour of some later
    // pick meant for the clipboard.
    EXPECT_FALSE(state->pickHandler);

    // The user's next ordinary pick is copied, not swallowed by the old handler.
    sampler.next = picked;
    state->startPicking();
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(pasteboard.contents, QStringLiteral("#0D75EE"));
}

TEST_F(AppStatePickTest, LoupeEndedWithoutAPickDropsAPendingHandlerAndReturnsToTheTarget) {
    makeState();
    int handled = 0;
    state->pickHandler = [&](const ColorValue&) { ++handled; };
    state->startPicking();
    ASSERT_TRUE(state->isPicking());
    // Ends the session the way the loupe does when the user gives up: onEnd without an onPick
    // before it.
    loupe().onEnd(); // Escape

    EXPECT_FALSE(state->isPicking());
    EXPECT_EQ(state->sessionForTesting(), nullptr);
    EXPECT_FALSE(state->pickHandler);
    // Unlike the system sampler, the loupe needs the state to bring the target application back to
    // the front.
    EXPECT_EQ(workspace.activated, QList<RunningApplication>{figma});
    EXPECT_EQ(state->pickSeq(), 0);
    // The session was released, so its deferred start does nothing.
    QCoreApplication::processEvents();
    // A start that still ran would find no capture and fall back to the sampler, as in the capture
    // failure test below, so zero shows that it did not run.
    EXPECT_EQ(sampler.picks, 0);
    EXPECT_EQ(handled, 0);
}

TEST_F(AppStatePickTest, LoupePickCopiesThenEndReactivatesTheTarget) {
    makeState();
    state->startPicking();
    PickerSession& session = loupe();
    // A pick with keepPicking is applied in full, with its own history entry and counter step,
    // while the loupe stays open.
    session.onPick({srgb8(255, 0, 0), /*keepPicking*/ true, false});
    session.onPick({picked, false, false});
    // Even the last pick does not finish the session; onEnd does, and only then is the target
    // reactivated.
    EXPECT_TRUE(state->isPicking());
    EXPECT_EQ(state->pickSeq(), 2);
    EXPECT_EQ(pasteboard.contents, QStringLiteral("#0D75EE"));
    EXPECT_EQ(library->history().entries.size(), 2);
    session.onEnd();

    EXPECT_FALSE(state->isPicking());
    // One activation for two picks.
    EXPECT_EQ(workspace.activated, QList<RunningApplication>{figma});
}

// Started from our own window (the library in front), the pick copies for
// the last other application but leaves our window in front.
TEST_F(AppStatePickTest, APickStartedFromOurOwnWindowReactivatesNothing) {
    makeState();
    workspace.switchTo(RunningApplication{ownBundleID(), 77, 1});
    QCoreApplication::processEvents();
    state->startPicking();
    // Figma was in front when the state was built, so it remains the target for the format after
    // our window comes forward.
    EXPECT_EQ(state->lastPickTargetBundleID(), figma.bundleID);
    loupe().onPick({picked, false, false});
    loupe().onEnd();
    EXPECT_TRUE(workspace.activated.isEmpty());
}

TEST_F(AppStatePickTest, LoupeKeepsAHandlerThatAPickConsumed) {
    makeState();
    int handled = 0;
    state->pickHandler = [&](const ColorValue&) { ++handled; };
    state->startPicking();
    loupe().onPick({picked, false, false});
    // The end comes after the handler has been used up. It must neither call it again nor turn the
    // pick into a copy.
    loupe().onEnd();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(pasteboard.writes, 0);
}

// A failed loupe is not a cancelled one: the pick goes on in the sampler, so the handler has to
// survive the change of engine.
TEST_F(AppStatePickTest, LoupeCaptureFailureFallsBackToTheSystemSamplerWithTheHandlerKept) {
    makeState();
    sampler.next = picked;
    QList<ColorValue> received;
    state->pickHandler = [&](const ColorValue& color) { received.append(color); };
    state->startPicking();
    // startPicking() creates the session but its start is deferred to the event loop, which is why
    // the sampler is still untouched here.
    ASSERT_NE(state->sessionForTesting(), nullptr);
    EXPECT_EQ(sampler.picks, 0);

    QCoreApplication::processEvents(); // the session starts and finds no capture
    EXPECT_EQ(sampler.picks, 1);
    EXPECT_EQ(state->sessionForTesting(), nullptr);
    EXPECT_FALSE(state->isPicking());
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().hex(), QStringLiteral("0d75ee"));
}

// Three ways for the sampler to give no colour: missing as the loupe's fallback, cancelled as the
// fallback, and missing as the chosen engine. Only the missing ones raise an alert.
TEST_F(AppStatePickTest, WhenNothingCanPickAnAlertSaysWhy) {
    makeState();
    sampler.unavailable = QStringLiteral("no portal");
    state->startPicking(); // the loupe cannot read the screen, the portal is missing
    QCoreApplication::processEvents();
    EXPECT_EQ(sampler.picks, 1);
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].message, QStringLiteral("Tessik can't pick a color here"));
    // The sampler's own reason is passed on to the user in brackets.
    EXPECT_TRUE(dialogs.alerts[0].informativeText.contains(QStringLiteral("(no portal)")));
    EXPECT_FALSE(state->isPicking());

    // A cancelled fallback shows nothing.
    sampler.unavailable.clear();
    state->startPicking();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.alerts.size(), 1);
    // The sampler chosen as the engine and missing on this desktop: the pick
    // says so instead of ending without a word.
    sampler.unavailable = QStringLiteral("no portal");
    settings.setPickerMode(PickerMode::system);
    state->startPicking();
    // The third attempt, after one missing and one cancelled sampler. No events are run first,
    // since system mode asks the sampler directly and has no deferred start.
    EXPECT_EQ(sampler.picks, 3);
    ASSERT_EQ(dialogs.alerts.size(), 2);
    EXPECT_EQ(dialogs.alerts[1].message, QStringLiteral("Tessik can't pick a color here"));
    EXPECT_TRUE(dialogs.alerts[1].informativeText.startsWith(AppState::noSamplerInformative));
    EXPECT_TRUE(dialogs.alerts[1].informativeText.contains(QStringLiteral("(no portal)")));
    EXPECT_FALSE(state->isPicking());
}

TEST_F(AppStatePickTest, StartWhilePickingChangesNothing) {
    makeState();
    int popoverCloses = 0;
    state->closePopover = [&] { ++popoverCloses; };
    state->startPicking();
    ASSERT_TRUE(state->isPicking());
    ASSERT_EQ(popoverCloses, 1);
    PickerSession* first = state->sessionForTesting();

    // The front application and the mode both change, so a second start that did anything would
    // show up in the target, the session or the sampler count.
    workspace.frontmost = editor;
    settings.setPickerMode(PickerMode::system);
    state->startPicking();
    // The form with an explicit mode has to be refused in the same way as the plain one.
    state->startPicking(PickerMode::system);

    EXPECT_EQ(popoverCloses, 1);
    EXPECT_EQ(state->lastPickTargetBundleID(), figma.bundleID);
    EXPECT_EQ(state->sessionForTesting(), first);
    EXPECT_EQ(sampler.picks, 0);
    EXPECT_EQ(access.requests, 0);

    // A handler installed meanwhile takes the running pick's colour.
    QList<ColorValue> received;
    // The handler is looked up when the colour arrives, not when the pick starts.
    state->pickHandler = [&](const ColorValue& color) { received.append(color); };
    first->onPick({picked, false, false});
    first->onEnd();
    EXPECT_EQ(received.size(), 1);
    // The target was fixed at the start, so Figma comes back although the editor is in front by
    // now.
    EXPECT_EQ(workspace.activated, QList<RunningApplication>{figma});
}

// --- Screen-capture permission

TEST_F(AppStatePickTest, MissingPermissionRequestsFirstThenExplains) {
    access.granted = false;
    makeState();

    state->startPicking();
    EXPECT_EQ(access.requests, 1);
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("screenRecordingRequested")));
    EXPECT_FALSE(state->isPicking());
    EXPECT_EQ(state->sessionForTesting(), nullptr);
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    // The target is recorded before permission is checked, so it is set even though no pick began.
    EXPECT_EQ(state->lastPickTargetBundleID(), figma.bundleID);

    dialogs.nextButton = 2; // Cancel
    state->startPicking();
    ASSERT_EQ(dialogs.alerts.size(), 1);
    const Alert& alert = dialogs.alerts.first();
    EXPECT_EQ(alert.message, QStringLiteral("Tessik needs Screen Recording access for the magnifier"));
    EXPECT_EQ(alert.informativeText, AppState::permissionInformative);
    EXPECT_EQ(alert.buttons.size(), 3);
    EXPECT_EQ(alert.buttons.last(), QStringLiteral("Cancel"));
    EXPECT_FALSE(state->isPicking());
    EXPECT_EQ(sampler.picks, 0);
    EXPECT_TRUE(workspace.opened.isEmpty());
    // Cancelling does not clear the record, so the next pick would explain again.
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("screenRecordingRequested")));
}

TEST_F(AppStatePickTest, PermissionTextsNameNoMacOSThing) {
    for (const QString& text : {AppState::permissionMessage, AppState::permissionInformative}) {
        for (const char* word : {"macOS", "System Settings", "Apple", "Applications"})
            EXPECT_FALSE(text.contains(QLatin1String(word))) << text.toStdString() << " names " << word;
    }
    // Three paragraphs, as on every desktop.
    EXPECT_EQ(AppState::permissionInformative.split(QStringLiteral("\n\n")).size(), 3);
}

TEST_F(AppStatePickTest, PermissionPromptButtons) {
    struct Case {
        // Index into the alert's buttons: 0 opens the privacy page, 1 picks with the system
        // sampler this time, 2 cancels.
        int button;
        int samplerPicks;
        int pagesOpened;
    };
    for (const Case& c : {Case{0, 0, 1}, Case{1, 1, 0}, Case{2, 0, 0}}) {
        SCOPED_TRACE(c.button);
        // Without this record the first pick would only ask the system and never reach the prompt.
        defaults.setBool(QStringLiteral("screenRecordingRequested"), true);
        access.granted = false;
        // The fakes live through all rounds, so their counters and contents are cleared by hand
        // before each new state is built.
        sampler.picks = 0;
        workspace.opened.clear();
        pasteboard.contents.clear();
        // An answer is ready in every round, so a sampler used by mistake would also show in the
        // clipboard.
        sampler.next = picked;
        dialogs.nextButton = c.button;
        makeState();

        state->startPicking();
        EXPECT_EQ(sampler.picks, c.samplerPicks);
        EXPECT_EQ(workspace.opened.size(), c.pagesOpened);
        if (c.pagesOpened) {
            EXPECT_EQ(workspace.opened.first(), QUrl(AppState::privacyPageURL));
        }
        EXPECT_EQ(pasteboard.contents, c.samplerPicks ? QStringLiteral("#0D75EE") : QString());
        EXPECT_FALSE(state->isPicking());
        EXPECT_EQ(state->sessionForTesting(), nullptr);
    }
}

TEST_F(AppStatePickTest, PermissionGrantedOnRequestStartsTheLoupe) {
    access.granted = false;
    access.grantOnRequest = true;
    makeState();
    state->startPicking();
    EXPECT_EQ(access.requests, 1);
    // The same call carries on into the loupe; the user does not have to pick a second time.
    EXPECT_TRUE(state->isPicking());
    EXPECT_NE(state->sessionForTesting(), nullptr);
    // The record exists only for a request that was not granted, so the key must be absent and not
    // merely false.
    EXPECT_FALSE(defaults.containsForTesting(QStringLiteral("screenRecordingRequested")));
}

// --- Design-token names

TEST_F(AppStatePickTest, LoupeTokenPickCopiesTheStyledTokenName) {
    settings.setMatchTokens(true);
    settings.setTokenCopyStyle(TokenCopyStyle::cssVar);
    addPalette(QStringLiteral("Brand"), QStringLiteral("--brand-primary"), picked);
    makeState();
    state->startPicking();
    // wantsToken is part of the pick itself, so the session decides for each pick whether the name
    // or the value is copied.
    loupe().onPick({picked, false, /*wantsToken*/ true});

    EXPECT_EQ(pasteboard.contents, QStringLiteral("var(--brand-primary)"));
    EXPECT_EQ(state->lastCopiedForTesting(), QStringLiteral("var(--brand-primary)"));
    // A token name is copied as text, so no copied colour is remembered and the panel shows no
    // swatch.
    EXPECT_FALSE(state->lastCopiedColorForTesting());
    ASSERT_TRUE(hud());
    EXPECT_EQ(hud()->text, QStringLiteral("var(--brand-primary)"));
    EXPECT_FALSE(hud()->color);
    EXPECT_FALSE(hud()->detail);
    EXPECT_EQ(soundsPlayed(), QList<Event>{Event::pick}); // no copy sound
}

TEST_F(AppStatePickTest, TokenPickWithoutAMatchCopiesTheFormattedValue) {
    struct Case {
        const char* name;
        bool matchTokens;
        ColorValue color;
        const char* copied;
    };
    // Either condition alone is enough to fall back to the value. In the second row matching is
    // on, but 250, 200, 0 is far from the only token, so its own hex FAC800 is copied.
    const Case cases[] = {
        {"matching off", false, picked, "#0D75EE"},
        {"nothing near", true, srgb8(250, 200, 0), "#FAC800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openLibrary();
        addPalette(QStringLiteral("Brand"), QStringLiteral("--brand-primary"), picked);
        settings.setMatchTokens(c.matchTokens);
        makeState();
        state->startPicking();
        loupe().onPick({c.color, false, true});
        EXPECT_EQ(pasteboard.contents, QLatin1String(c.copied));
        // Falling back makes this an ordinary colour copy again, so the colour is remembered,
        // unlike with a token name.
        ASSERT_TRUE(state->lastCopiedColorForTesting());
    }
}

TEST_F(AppStatePickTest, MatchedTokenIsTheDetailLineOfTheCopy) {
    struct Case {
        const char* set;
        const char* detail;
    };
    for (const Case& c : {Case{"Brand", "brand-primary · Brand"}, Case{"", "brand-primary"}}) {
        SCOPED_TRACE(c.set);
        openLibrary();
        addPalette(QLatin1String(c.set), QStringLiteral("--brand-primary"), picked);
        settings.setMatchTokens(true);
        makeState();
        // Even an exact match leaves the clipboard with the colour's value here; the token is only
        // mentioned in the panel.
        systemPick(picked);
        EXPECT_EQ(pasteboard.contents, QStringLiteral("#0D75EE"));
        ASSERT_TRUE(hud());
        // The detail drops the token's leading dashes and can add the palette's name:
        // --brand-primary in Brand reads brand-primary · Brand. The dot is not ASCII, hence
        // fromUtf8.
        EXPECT_EQ(hud()->detail, QString::fromUtf8(c.detail));
    }
}

// --- copyText

TEST_F(AppStatePickTest, CopyTextAnnouncesAndSoundsOnlyWhenAskedAndAllowed) {
    struct Case {
        // The first two are what the caller asks for, the last two what the user's preferences
        // allow.
        bool announce, sound, showHUD, playSound;
        bool shown, copySound;
    };
    // The panel needs announce and showHUD together, the sound needs sound and playSound. In the
    // third row both are asked for but neither is allowed, so nothing is shown or heard.
    const Case cases[] = {
        {true, true, true, true, true, true},     {false, false, true, true, false, false},
        {true, true, false, false, false, false}, {true, false, true, true, true, false},
        {false, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.announce << c.sound << c.showHUD << c.playSound);
        settings.setShowHUD(c.showHUD);
        settings.setPlaySound(c.playSound);
        makeState();
        // The sound and panel objects are shared and outlive each state, so the previous round's
        // records have to go first.
        Sounds::shared().played.clear();
        HUDPanel::shared().showCount = 0;
        HUDPanel::shared().lastShown.reset();
        systemPick(picked); // leaves a copied colour behind
        // The preparing pick may have played its own sound, which must not be taken for the
        // copy's.
        Sounds::shared().played.clear();
        // The pick may also have shown the panel, so only the difference from this count belongs
        // to copyText.
        const int shownBefore = hudShows();

        state->copyText(QStringLiteral("--brand"), c.announce, c.sound);
        EXPECT_EQ(pasteboard.contents, QStringLiteral("--brand"));
        EXPECT_EQ(state->lastCopiedForTesting(), QStringLiteral("--brand"));
        ASSERT_TRUE(state->lastCopiedColorForTesting()); // untouched by a text copy
        EXPECT_EQ(state->lastCopiedColorForTesting()->hex(), QStringLiteral("0d75ee"));
        EXPECT_EQ(hudShows() - shownBefore, c.shown ? 1 : 0);
        if (c.shown) {
            EXPECT_EQ(hud()->text, QStringLiteral("--brand"));
            EXPECT_FALSE(hud()->color);
            EXPECT_FALSE(hud()->detail);
        }
        EXPECT_EQ(soundsPlayed(), c.copySound ? QList<Event>{Event::copy} : QList<Event>{});
    }
}

TEST_F(AppStatePickTest, CopyingTheSameTextAgainNotifiesNobody) {
    makeState();
    QSignalSpy copied(state.get(), &AppState::lastCopiedChangedForTesting);
    state->copyText(QStringLiteral("a"), false, false);
    state->copyText(QStringLiteral("a"), false, false);
    // The first copy changes the value from nothing to "a"; the second finds it equal and sends no
    // signal.
    EXPECT_EQ(copied.count(), 1);
    // The clipboard is written regardless, since another program may have replaced its contents in
    // the meantime.
    EXPECT_EQ(pasteboard.writes, 2); // the clipboard is still written each time
    state->copyText(QStringLiteral("b"), false, false);
    EXPECT_EQ(copied.count(), 2);
}

} // namespace
} // namespace tessik::appstatetest
