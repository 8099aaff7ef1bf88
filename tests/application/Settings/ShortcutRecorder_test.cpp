// The shortcut recorder: its label, the key handling rules, the application-
// wide key watch that exists only while recording, and the refusal of a
// combination another X client holds.

#include "Platform/Dialogs.h"
#include "Platform/HotKeyBackend.h"
#include "Platform/HotKeyBackendDouble.h"
#include "Settings/HotKeyCenter.h"
#include "Settings/ShortcutRecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tessik {
namespace {

constexpr std::uint16_t keyK = 40;
constexpr std::uint16_t keyD = 2;
constexpr std::uint16_t escapeKey = 53;
constexpr std::uint16_t deleteKey = 51;
constexpr std::uint16_t tabKey = 48;
// Command stands for the Ctrl key here and option for Alt: tests below press Ctrl+Alt+K and expect
// these two flags.
constexpr std::uint64_t cmdOpt = KeyCombo::command | KeyCombo::option;

// Gives each test a recorder cut off from the desktop: alerts land in a fake, suspending grabs
// does nothing, and the availability probe notes the combination and answers with systemAccepts. A
// recorder that a test makes for itself shares only the dialogs, so it needs hooks of its own to
// stay away from the real system.
class ShortcutRecorderTest : public ::testing::Test {
protected:
    FakeDialogs dialogs;
    // The combinations the probe was asked about, in order. An empty list shows that a key was
    // settled before the system was consulted.
    QList<KeyCombo> probed;
    bool systemAccepts = true;
    std::unique_ptr<ShortcutRecorder> recorder;

    void SetUp() override {
        Dialogs::setSharedForTesting(&dialogs);
        recorder = std::make_unique<ShortcutRecorder>();
        recorder->setGrabSuspensionForTesting([](bool) {});
        recorder->setAvailabilityProbeForTesting([this](const KeyCombo& combo) {
            probed << combo;
            return systemAccepts;
        });
    }
    void TearDown() override {
        // The recorder goes first, while its dialogs are still installed. The shared pointer is
        // then cleared, because dialogs dies with the fixture.
        recorder.reset();
        Dialogs::setSharedForTesting(nullptr);
    }
};

TEST_F(ShortcutRecorderTest, LabelStyleAndClearButtonFollowTheShortcut) {
    EXPECT_EQ(recorder->label(), "Record Shortcut");
    EXPECT_TRUE(recorder->labelIsSecondary());
    EXPECT_FALSE(recorder->showsClearButton());
    EXPECT_EQ(recorder->sizeHint(), QSize(150, 22));

    const KeyCombo pick{8, cmdOpt};
    recorder->setCombo(pick);
    EXPECT_EQ(recorder->label(), pick.displayString());
    EXPECT_FALSE(recorder->labelIsSecondary());
    EXPECT_TRUE(recorder->showsClearButton());

    // press() is a toggle: the first call starts recording and the second ends it.
    recorder->press();
    EXPECT_TRUE(recorder->isRecordingForTesting());
    EXPECT_EQ(recorder->label(), "Type shortcut");
    EXPECT_TRUE(recorder->labelIsSecondary());
    EXPECT_FALSE(recorder->showsClearButton());
    recorder->press();
    EXPECT_FALSE(recorder->isRecordingForTesting());

    // Made only now, so the single signal can come from nothing but clear(). Its empty optional is
    // how listeners learn that the shortcut was removed.
    QSignalSpy edits(recorder.get(), &ShortcutRecorder::comboEdited);
    recorder->clear();
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits[0][0].value<std::optional<KeyCombo>>(), std::nullopt);
    EXPECT_EQ(recorder->label(), "Record Shortcut");
}

// Each row starts recording with the same old combination, feeds in one key, and checks that
// recording ended, which combination is held and whether comboEdited fired. Escape keeps the old
// value and delete clears it even with a modifier held, while Tab is refused only alone or with
// Shift.
TEST_F(ShortcutRecorderTest, KeyRules) {
    const KeyCombo old{8, cmdOpt};
    const struct {
        const char* name;
        std::optional<ShortcutRecorder::Key> key;
        // Kept apart from result, since typing the same combination again leaves the same value
        // and must still send no signal.
        bool edits;
        std::optional<KeyCombo> result;
    } cases[] = {
        {"no event", std::nullopt, false, old},
        {"escape", ShortcutRecorder::Key{escapeKey, 0}, false, old},
        {"command-escape", ShortcutRecorder::Key{escapeKey, KeyCombo::command}, false, old},
        {"delete", ShortcutRecorder::Key{deleteKey, 0}, true, std::nullopt},
        {"shift-delete", ShortcutRecorder::Key{deleteKey, KeyCombo::shift}, true, std::nullopt},
        {"letter alone", ShortcutRecorder::Key{keyK, 0}, false, old},
        {"same combination", ShortcutRecorder::Key{8, cmdOpt}, false, old},
        {"new combination", ShortcutRecorder::Key{keyK, cmdOpt}, true, KeyCombo{keyK, cmdOpt}},
        // Flags other than the four modifiers are dropped.
        {"extra flags", ShortcutRecorder::Key{keyK, KeyCombo::shift | 0x800000}, true,
         KeyCombo{keyK, KeyCombo::shift}},
        // Tab and Shift+Tab are the keyboard's way out of the field, never a hot key.
        {"tab", ShortcutRecorder::Key{tabKey, 0}, false, old},
        {"shift-tab", ShortcutRecorder::Key{tabKey, KeyCombo::shift}, false, old},
        {"control-shift-tab", ShortcutRecorder::Key{tabKey, KeyCombo::control | KeyCombo::shift}, true,
         KeyCombo{tabKey, KeyCombo::control | KeyCombo::shift}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->setCombo(old);
        recorder->setRecording(true);
        // Made after the reset to old, so that nothing setCombo does is counted as the user's
        // edit.
        QSignalSpy edits(recorder.get(), &ShortcutRecorder::comboEdited);
        recorder->handleKey(c.key);
        EXPECT_FALSE(recorder->isRecordingForTesting());
        EXPECT_EQ(recorder->comboForTesting(), c.result);
        EXPECT_EQ(edits.size(), c.edits ? 1 : 0);
    }
    // A letter without a modifier is dropped in silence; alerts are for combinations that someone
    // else holds.
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    // Only the new combinations met the system probe.
    EXPECT_EQ(probed,
              (QList<KeyCombo>{
                  {keyK, cmdOpt}, {keyK, KeyCombo::shift}, {tabKey, KeyCombo::control | KeyCombo::shift}}));
}

// Joins the recorder to a HotKeyCenter over the double: starting to record must drop the center's
// grabs, and ending it must bring them back under the same id. While a grab is held, its key would
// go to the registered handler and could not be typed into the recorder.
TEST_F(ShortcutRecorderTest, OurOwnGrabsAreLetGoWhileRecording) {
    auto owned = std::make_unique<HotKeyBackendDouble>();
    HotKeyBackendDouble* backend = owned.get();
    HotKeyCenter center(std::move(owned));
    const KeyCombo dock{keyD, cmdOpt};
    int toggles = 0;
    const auto id = center.registerHotKey(dock, [&] { ++toggles; });
    ASSERT_TRUE(id);
    // Replaces the empty hook from SetUp. It gets true when recording starts, and false when
    // recording ends or the recorder is destroyed in the middle of it.
    recorder->setGrabSuspensionForTesting(
        [&center](bool suspend) { suspend ? center.suspend() : center.resume(); });
    recorder->setAvailabilityProbeForTesting([&center](const KeyCombo& c) { return center.isAvailable(c); });
    // This list lets the alert name the shortcut's owner; the system's refusal can say only that
    // something has claimed the combination.
    recorder->setTaken({{dock, QStringLiteral("Toggle color dock")}});

    recorder->setRecording(true);
    EXPECT_TRUE(backend->grabbed.isEmpty()); // the dock's key now reaches the recorder
    recorder->handleKey(ShortcutRecorder::Key{keyD, cmdOpt});
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].informativeText, "It’s already the shortcut for Toggle color dock.");
    EXPECT_EQ(backend->grabbed.value(*id), dock); // grabbed again once recording ended
    EXPECT_EQ(toggles, 0);

    // A recorder destroyed while recording gives the grabs back too.
    recorder->setRecording(true);
    EXPECT_TRUE(backend->grabbed.isEmpty());
    // Destroyed here and not left to TearDown: center is a local of this test and would be gone by
    // then, while the hooks still refer to it.
    recorder.reset();
    EXPECT_EQ(backend->grabbed.value(*id), dock);
}

TEST_F(ShortcutRecorderTest, AKeyWithoutACodeKeepsRecordingAndSaysWhy) {
    recorder->setCombo(KeyCombo{8, cmdOpt});
    recorder->setRecording(true);
    // A key that is present but has no code differs from no key at all: the latter ends recording,
    // while this one keeps it going so the user can try another.
    recorder->handleKey(ShortcutRecorder::Key{std::nullopt, cmdOpt, QStringLiteral("Menu")});
    EXPECT_TRUE(recorder->isRecordingForTesting());
    EXPECT_EQ(recorder->hintForTesting(),
              QStringLiteral("“Menu” can’t be part of a shortcut. Use a letter, digit, function, "
                             "arrow or editing key."));
    EXPECT_EQ(recorder->comboForTesting(), (KeyCombo{8, cmdOpt}));
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    // The next usable key is taken as usual, and the hint goes.
    recorder->handleKey(ShortcutRecorder::Key{keyK, cmdOpt});
    EXPECT_FALSE(recorder->isRecordingForTesting());
    EXPECT_TRUE(recorder->hintForTesting().isEmpty());
    EXPECT_EQ(recorder->comboForTesting(), (KeyCombo{keyK, cmdOpt}));
}

TEST_F(ShortcutRecorderTest, TakenAndClaimedCombinationsAreRefusedWithAnAlert) {
    const KeyCombo dock{keyD, cmdOpt};
    recorder->setTaken({{dock, QStringLiteral("Toggle color dock")}});
    QSignalSpy edits(recorder.get(), &ShortcutRecorder::comboEdited);

    // The list of taken combinations is consulted before the system, so the dock's key is refused
    // with probed still empty.
    recorder->handleKey(ShortcutRecorder::Key{keyD, cmdOpt});
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].message, dock.displayString() + " can’t be used");
    EXPECT_EQ(dialogs.alerts[0].informativeText, "It’s already the shortcut for Toggle color dock.");
    EXPECT_TRUE(probed.isEmpty());

    // The next key is not in the list, so now the probe decides, and the alert can no longer name
    // who holds it.
    systemAccepts = false;
    recorder->handleKey(ShortcutRecorder::Key{keyK, cmdOpt});
    ASSERT_EQ(dialogs.alerts.size(), 2);
    EXPECT_EQ(dialogs.alerts[1].message, (KeyCombo{keyK, cmdOpt}.displayString() + " can’t be used"));
    EXPECT_EQ(dialogs.alerts[1].informativeText,
              "The desktop or another app has already claimed it. Pick a different combination.");
    // This alert tells and does not ask, so it names no buttons, unlike the question about a
    // common editing key.
    EXPECT_EQ(dialogs.alerts[1].buttons, QStringList{});
    EXPECT_EQ(edits.size(), 0);
    EXPECT_FALSE(recorder->comboForTesting().has_value());
}

// The lookup goes by the exact set of modifiers. Key 9 is Paste with command, and with command and
// shift, but has no role once option is added.
TEST(ShortcutRecorderRules, CommonEditingKeysAreKnownByWhatTheyDo) {
    // Called ctrl because command shows as Ctrl. KeyCombo::control is a different flag, and key 9
    // with it has no role.
    constexpr std::uint64_t ctrl = KeyCombo::command;
    constexpr std::uint64_t ctrlShift = KeyCombo::command | KeyCombo::shift;
    const struct {
        KeyCombo combo;
        const char* role;
    } cases[] = {
        {{9, ctrl}, "Paste"},
        {{8, ctrl}, "Copy"},
        {{7, ctrl}, "Cut"},
        {{6, ctrl}, "Undo"},
        {{0, ctrl}, "Select All"},
        {{1, ctrl}, "Save"},
        {{9, ctrlShift}, "Paste"},
        {{6, ctrlShift}, "Redo"},
        {{1, ctrlShift}, "Save As"},
        // Other modifiers leave them free: the usual hot keys.
        {{9, ctrl | KeyCombo::option}, ""},
        {{8, KeyCombo::option}, ""},
        {{9, KeyCombo::control}, ""},
        {{9, ctrlShift | KeyCombo::option}, ""},
        // A key no editing habit holds.
        {{40, ctrl}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortcutRecorder::commonEditingRole(c.combo), QString::fromUtf8(c.role))
            << c.combo.displayString().toStdString();
}

TEST_F(ShortcutRecorderTest, ACommonEditingKeyIsKeptOnlyWhenTheUserSaysSo) {
    const KeyCombo old{keyK, cmdOpt};
    const KeyCombo paste{9, KeyCombo::command};
    recorder->setCombo(old);
    // These words complete the question: "Use it as the pick key anyway?"
    recorder->setPurpose(QStringLiteral("the pick key"));
    QSignalSpy edits(recorder.get(), &ShortcutRecorder::comboEdited);

    // No, the default (Return, Escape and closing the question choose it).
    dialogs.nextButton = 1;
    recorder->press();
    recorder->handleKey(ShortcutRecorder::Key{paste.keyCode, paste.modifiers});
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].message, "Ctrl+V is the key for Paste in most programs.");
    EXPECT_EQ(dialogs.alerts[0].informativeText, "Use it as the pick key anyway?");
    EXPECT_EQ(dialogs.alerts[0].buttons, QStringList({"Use Anyway", "No"}));
    // An index into the buttons above: 0 is Use Anyway and 1 is No, the same numbers that
    // nextButton answers with.
    EXPECT_EQ(dialogs.alerts[0].defaultButton, 1);
    EXPECT_EQ(edits.size(), 0);
    EXPECT_EQ(recorder->comboForTesting(), old);
    EXPECT_TRUE(probed.isEmpty()); // never grabbed, not even to ask the desktop

    // Yes: taken, once the desktop lets it go.
    dialogs.nextButton = 0;
    recorder->press();
    recorder->handleKey(ShortcutRecorder::Key{paste.keyCode, paste.modifiers});
    ASSERT_EQ(dialogs.alerts.size(), 2);
    // The spy has watched both rounds, so one signal in all means that the refused round sent
    // none.
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(recorder->comboForTesting(), paste);
}

// Keys typed anywhere in the application go to the recorder, not to the
// focused field, and only while it records.
TEST_F(ShortcutRecorderTest, RecordsTheNextKeyPressOfTheWholeApplication) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* recorderInWindow = new ShortcutRecorder(&window);
    // This is not the fixture's recorder, so without a probe of its own it would ask the real
    // hot-key registry.
    recorderInWindow->setAvailabilityProbeForTesting([](const KeyCombo&) { return true; });
    layout->addWidget(field);
    layout->addWidget(recorderInWindow);
    window.show();
    field->setFocus();

    recorderInWindow->press();
    // Modifiers pressed on their own neither end recording nor reach the field.
    QTest::keyPress(field, Qt::Key_Control, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorderInWindow->isRecordingForTesting());
    // Sent to the line edit on purpose: the recorder must catch the key on its way there and turn
    // Qt's K with Ctrl and Alt into code 40 with command and option.
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyRelease(field, Qt::Key_Control);
    EXPECT_TRUE(field->text().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_FALSE(recorderInWindow->isRecordingForTesting());
    EXPECT_EQ(recorderInWindow->comboForTesting(), (KeyCombo{keyK, cmdOpt}));

    // Recording over: keys reach the field again.
    QTest::keyClicks(field, "ab");
    EXPECT_EQ(field->text(), "ab");
}

// The keyboard alone: Tab reaches the field and its clear button, Space or
// Return starts recording, the next combination is taken, Escape keeps the
// old one, and Space on the clear button clears it and leaves the focus on
// the field.
TEST_F(ShortcutRecorderTest, DrivenFromTheKeyboardAlone) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* recorderInWindow = new ShortcutRecorder(&window);
    recorderInWindow->setAvailabilityProbeForTesting([](const KeyCombo&) { return true; });
    recorderInWindow->setGrabSuspensionForTesting([](bool) {});
    layout->addWidget(field);
    layout->addWidget(recorderInWindow);
    window.show();
    const KeyCombo old{8, cmdOpt};
    const struct {
        const char* name;
        Qt::Key start;
        Qt::Key next;
        // Held only with next; the key that starts recording is pressed alone.
        Qt::KeyboardModifiers held;
        std::optional<KeyCombo> result;
    } cases[] = {
        {"space, then a combination", Qt::Key_Space, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier,
         KeyCombo{keyK, cmdOpt}},
        {"return, then a combination", Qt::Key_Return, Qt::Key_K, Qt::ShiftModifier | Qt::AltModifier,
         KeyCombo{keyK, KeyCombo::shift | KeyCombo::option}},
        {"space, then escape", Qt::Key_Space, Qt::Key_Escape, Qt::NoModifier, old},
        {"return, then backspace", Qt::Key_Return, Qt::Key_Backspace, Qt::NoModifier, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorderInWindow->setCombo(old);
        // The row before left the focus on the recorder, so it goes back to the line edit for Tab
        // to have somewhere to come from.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Tab);
        // Asks the window for its focus widget, not the application, so the check holds even if
        // the window is not the active one.
        ASSERT_EQ(window.focusWidget(), recorderInWindow);
        // The key that starts recording is not itself recorded: after its press and release the
        // recorder still waits for the next one.
        QTest::keyClick(recorderInWindow, c.start);
        EXPECT_TRUE(recorderInWindow->isRecordingForTesting());
        QTest::keyClick(recorderInWindow, c.next, c.held);
        QCoreApplication::processEvents();
        EXPECT_FALSE(recorderInWindow->isRecordingForTesting());
        EXPECT_EQ(recorderInWindow->comboForTesting(), c.result);
        EXPECT_EQ(window.focusWidget(), recorderInWindow);
    }

    // The last row cleared the shortcut, and an empty recorder shows no clear button for Tab to
    // reach.
    recorderInWindow->setCombo(old);
    QTest::keyClick(recorderInWindow, Qt::Key_Tab);
    QWidget* clear = window.focusWidget();
    ASSERT_NE(clear, recorderInWindow);
    ASSERT_TRUE(recorderInWindow->isAncestorOf(clear));
    EXPECT_EQ(clear->accessibleName(), "Clear shortcut");
    QTest::keyClick(clear, Qt::Key_Space);
    EXPECT_FALSE(recorderInWindow->comboForTesting().has_value());
    // Clearing takes the button away, so the focus must be handed back to the recorder or it would
    // pass to some other widget.
    EXPECT_EQ(window.focusWidget(), recorderInWindow);
}

// Tab and Shift+Tab while recording leave the field as from any other
// control: recording ends, the focus moves on or back, and the shortcut
// stays as it was, with nothing asked of the system. Shift+Tab arrives as
// Backtab, and from some keyboards as Tab with Shift held.
TEST_F(ShortcutRecorderTest, TabAndShiftTabWhileRecordingMoveTheFocusAndKeepTheShortcut) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Qt's default tab order is the order in which widgets are made, not their place in the
    // layout. Creating these three in another order would change where Tab and Shift+Tab lead.
    auto* before = new QLineEdit(&window);
    auto* recorderInWindow = new ShortcutRecorder(&window);
    auto* after = new QLineEdit(&window);
    QList<KeyCombo> asked;
    recorderInWindow->setAvailabilityProbeForTesting([&asked](const KeyCombo& combo) {
        asked << combo;
        return true;
    });
    recorderInWindow->setGrabSuspensionForTesting([](bool) {});
    layout->addWidget(before);
    layout->addWidget(recorderInWindow);
    layout->addWidget(after);
    window.show();
    const KeyCombo old{8, cmdOpt};
    recorderInWindow->setCombo(old);
    // The next stop after the field is its clear button, back once recording ends.
    auto* clear = recorderInWindow->findChild<QAbstractButton*>();
    // The rows below copy this pointer as the expected focus, so a missing button has to stop the
    // test here.
    ASSERT_TRUE(clear);
    QSignalSpy edits(recorderInWindow, &ShortcutRecorder::comboEdited);
    const struct {
        const char* name;
        Qt::Key start;
        Qt::Key key;
        Qt::KeyboardModifiers held;
        // Where the focus must end up. Forward means the recorder's own clear button and not
        // after, since the button is a tab stop in between.
        QWidget* focus;
    } cases[] = {
        {"space, then tab", Qt::Key_Space, Qt::Key_Tab, Qt::NoModifier, clear},
        {"return, then tab", Qt::Key_Return, Qt::Key_Tab, Qt::NoModifier, clear},
        {"space, then backtab", Qt::Key_Space, Qt::Key_Backtab, Qt::ShiftModifier, before},
        {"return, then shift and tab", Qt::Key_Return, Qt::Key_Tab, Qt::ShiftModifier, before},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorderInWindow->setFocus();
        QTest::keyClick(recorderInWindow, c.start);
        ASSERT_TRUE(recorderInWindow->isRecordingForTesting());
        QTest::keyClick(recorderInWindow, c.key, c.held);
        QCoreApplication::processEvents();
        EXPECT_FALSE(recorderInWindow->isRecordingForTesting());
        // The clear button is hidden during recording, so recording has to end before the focus
        // moves. Moving first would skip the button and land on after.
        EXPECT_EQ(window.focusWidget(), c.focus);
        EXPECT_EQ(recorderInWindow->comboForTesting(), old);
        // The key went nowhere else: the fields were left as they were.
        EXPECT_TRUE(before->text().isEmpty() && after->text().isEmpty());
    }
    EXPECT_EQ(edits.size(), 0);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(dialogs.alerts.isEmpty());
}

TEST_F(ShortcutRecorderTest, AClickElsewhereEndsRecordingAndStillTakesEffect) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* recorderInWindow = new ShortcutRecorder(&window);
    layout->addWidget(field);
    layout->addWidget(recorderInWindow);
    window.show();

    QTest::mouseClick(recorderInWindow, Qt::LeftButton);
    EXPECT_TRUE(recorderInWindow->isRecordingForTesting());
    // A click on the field itself toggles recording off.
    QTest::mouseClick(recorderInWindow, Qt::LeftButton);
    EXPECT_FALSE(recorderInWindow->isRecordingForTesting());

    QTest::mouseClick(recorderInWindow, Qt::LeftButton);
    // setText puts the cursor at the end, position 5. The click two pixels from the left edge
    // moves it to 0, which proves that the line edit got the click that ended recording.
    field->setText("hello");
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(2, field->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_FALSE(recorderInWindow->isRecordingForTesting());
    EXPECT_EQ(field->cursorPosition(), 0);
}

// A recorder that goes away while recording must not leave the whole
// application's keyboard swallowed behind it.
TEST_F(ShortcutRecorderTest, GoingAwayWhileRecordingReleasesTheKeyboard) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(field);
    window.show();

    {
        ShortcutRecorder doomed;
        doomed.show();
        QCoreApplication::processEvents();
        doomed.press();
        QTest::keyClicks(field, "x");
        EXPECT_TRUE(field->text().isEmpty());
    }
    QTest::keyClicks(field, "ok");
    // The x typed during recording is lost for good; it is not delivered once the recorder has
    // gone.
    EXPECT_EQ(field->text(), "ok");

    ShortcutRecorder hidden;
    hidden.show();
    QCoreApplication::processEvents();
    hidden.press();
    // The object outlives this call, so no destructor helps: hiding must itself end recording, and
    // at once, as the check below runs without a turn of the event loop.
    hidden.hide();
    EXPECT_FALSE(hidden.isRecordingForTesting());
    QTest::keyClicks(field, "!");
    EXPECT_EQ(field->text(), "ok!");
}

// Both conditions count. DISPLAY lets the test open its own connection, but it can also be set in
// a Wayland session, where Qt itself may not be talking to X.
bool onX11() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") && QGuiApplication::platformName() == "xcb";
}

// Another X client holds Ctrl+Alt+K; the recorder asks the real hot-key
// registry and refuses it. A free combination is accepted and left free.
TEST_F(ShortcutRecorderTest, CombinationHeldByAnotherClientIsRefused) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    // The X server treats a second connection as another client, so one process can play both
    // sides of the conflict.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window root = DefaultRootWindow(other);
    // X grabs take a keycode that depends on the keyboard, so it is looked up here; keyK is the
    // application's own number for the key.
    const KeyCode k = XKeysymToKeycode(other, XK_k);
    XGrabKey(other, k, ControlMask | Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
    // Xlib buffers its requests. XSync sends the grab and waits for the server to handle it;
    // otherwise the recorder could ask first and find the key free.
    XSync(other, False);

    ShortcutRecorder real;
    real.handleKey(ShortcutRecorder::Key{keyK, cmdOpt});
    EXPECT_FALSE(real.comboForTesting().has_value());
    ASSERT_EQ(dialogs.alerts.size(), 1);
    const QString display = (KeyCombo{keyK, cmdOpt}).displayString();
    EXPECT_TRUE(display.contains("Ctrl") && display.contains("Alt")) << display.toStdString();
    EXPECT_EQ(dialogs.alerts[0].message, display + " can’t be used");
    EXPECT_EQ(dialogs.alerts[0].informativeText,
              "The desktop or another app has already claimed it. Pick a different combination.");

    XUngrabKey(other, k, ControlMask | Mod1Mask, root);
    XSync(other, False);
    real.handleKey(ShortcutRecorder::Key{keyK, cmdOpt});
    EXPECT_EQ(real.comboForTesting(), (KeyCombo{keyK, cmdOpt}));
    // Still the one alert from the first try: the second was accepted in silence.
    EXPECT_EQ(dialogs.alerts.size(), 1);

    // The probe left nothing grabbed: the other client can take it now.
    static bool refused = false;
    // Xlib wants a plain function pointer, so the handler can capture nothing and has to write to
    // a static. A static keeps its value if the test is repeated in one process, hence this reset.
    refused = false;
    // A refused XGrabKey is reported only through an error event, and Xlib's default handler would
    // end the program.
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) {
        refused = true;
        return 0;
    });
    XGrabKey(other, k, ControlMask | Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
    // Any error arrives before this returns, so it has to come before the previous handler is put
    // back.
    XSync(other, False);
    XSetErrorHandler(previous);
    EXPECT_FALSE(refused);
    // The last grab needs no XUngrabKey: the server drops a client's grabs when its connection
    // closes.
    XCloseDisplay(other);
}

} // namespace
} // namespace tessik
