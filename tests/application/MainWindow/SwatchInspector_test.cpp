// The swatch inspector: every edit one library transaction under the
// swatch's key, `original` kept and cleared, unchanged writes skipped, and
// views updated in place while they are being used.

#include "MainWindow/ColorPreview.h"
#include "MainWindow/Inspector/AnalysisRows.h"
#include "MainWindow/Inspector/ChannelSlider.h"
#include "MainWindow/Inspector/ColorAnalysisSections.h"
#include "MainWindow/Inspector/ColorEditor.h"
#include "MainWindow/Inspector/InspectorStack.h"
#include "MainWindow/Inspector/SwatchInspector.h"
#include "MainWindow/InspectorPane.h"
#include "MainWindow/MainWindowModel.h"
#include "Palettes/NameBound.h"
#include "Views/ColorInputField.h"
#include "Views/NoteText.h"
#include "application/State/AppStateTestSupport.h"
#include "support/Artifacts.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace tessik {
namespace {

// Drives a live inspector over a small two-palette library and reads the outcome back from that
// library rather than from the widgets alone. A test opens the inspector on one of two stored
// swatches, edits it through real key and mouse events or through its edit object, then compares
// the stored swatch, the number of undo steps and the current colour. Whether edits join into one
// step depends on the fixture's clock, which moves only when a test advances it, so gaps between
// edits are exact. Widget pointers taken before an edit are compared afterwards to prove that the
// views were updated and not rebuilt. Tests that depend on keyboard focus must show and activate
// the window first.
class SwatchInspectorTest : public appstatetest::AppStateTest {
protected:
    // Sky starts out as this colour, so undo and reset are both expected to lead back to it; the
    // other two are distinct targets for edits.
    const ColorValue a = ColorValue::sRGB8(40, 120, 200);
    const ColorValue b = ColorValue::sRGB8(200, 60, 40);
    const ColorValue c = ColorValue::sRGB8(30, 160, 90);
    QUuid brandID = QUuid::createUuid();
    QUuid bluesID = QUuid::createUuid();
    QUuid swatchID = QUuid::createUuid();
    QUuid otherID = QUuid::createUuid();
    // Owns the inspector as its parent widget, so replacing or resetting it deletes the inspector
    // too.
    std::unique_ptr<QWidget> window;

    // The order matters. Inserting the palettes registers an undo step and a save of its own, so
    // both are cleared before a test begins; otherwise step counts would start at one and the
    // check for pending saves would fail. The state is made last, over the finished library.
    void SetUp() override {
        AppStateTest::SetUp();
        const QDateTime at = clock.now();
        // Blues is nested inside Brand, and both swatches live in Blues, so its ID is the one
        // passed along with each swatch ID. Glass is the awkward case: Display P3, alpha 0.5 and a
        // note, where Sky is opaque sRGB with an empty note.
        Palette blues(bluesID, QStringLiteral("Blues"), QString(),
                      {Swatch(swatchID, a, QStringLiteral("Sky"), QString(), at),
                       Swatch(otherID, ColorValue::displayP3(0.9, 0.2, 0.3, 0.5), QStringLiteral("Glass"),
                              QStringLiteral("Hover fills"), at)},
                      {}, at, at);
        library->insert(Palette(brandID, QStringLiteral("Brand"), QString(), {}, {blues}, at, at),
                        QStringLiteral("Add"));
        library->undoManager().removeAllActions();
        library->flush();
        makeState();
    }
    // The inspector was built on the state the base class provides, so its window goes before the
    // base is torn down.
    void TearDown() override {
        window.reset();
        AppStateTest::TearDown();
    }

    // Reads the library afresh and returns a copy, so a result kept from before an edit stays a
    // valid snapshot. Blues must still be in the library; a swatch that is not in it comes back
    // default-constructed.
    Swatch stored(const QUuid& id) const {
        const auto palette = library->palette(bluesID);
        for (const Swatch& s : palette->swatches)
            if (s.id == id) return s;
        return {};
    }
    // A null ID means Sky. The returned reference lasts until the window is reset or this is
    // called again. The window is not shown here, and without a layout the inspector has to be
    // sized by hand to match it.
    SwatchInspector& open(const QUuid& id = {}) {
        window = std::make_unique<QWidget>();
        window->resize(340, 900);
        auto* inspector =
            new SwatchInspector(*state, stored(id.isNull() ? swatchID : id), bluesID, window.get());
        inspector->resize(window->size());
        return *inspector;
    }
    // Activation is granted by the window system some time after it is requested, hence the wait.
    // The result is false when it did not arrive in time, and callers assert on it because
    // keyboard focus needs an active window.
    bool showActive() {
        window->show();
        window->activateWindow();
        return testing::waitUntil([&] { return QApplication::activeWindow() == window.get(); });
    }
    qsizetype steps() const { return library->undoManager().undoCountForTesting(); }
};

TEST_F(SwatchInspectorTest, HeaderShowsTheNameAndThePathInnermostFirst) {
    SwatchInspector& inspector = open(otherID);
    EXPECT_EQ(inspector.nameField()->text(), QStringLiteral("Glass"));
    EXPECT_EQ(inspector.pathLabelForTesting()->text(), QStringLiteral("Blues › Brand"));
    EXPECT_EQ(inspector.profileBadgeForTesting()->text(), QStringLiteral("Display P3"));
    EXPECT_EQ(inspector.noteSectionForTesting()->noteLabelForTesting()->textForTesting(),
              QStringLiteral("Hover fills"));
    // A swatch that has a note offers Edit; the note editor test below sees Add… for Sky, whose
    // note is empty.
    EXPECT_EQ(inspector.noteSectionForTesting()->trailingButtonForTesting()->text(), QStringLiteral("Edit"));
    // The analysis leaves the inspected swatch out.
    for (auto* row : inspector.analysisForTesting()->nearestRowsForTesting())
        EXPECT_NE(row->match().swatch.id, otherID);
}

// Five moves, at x = 40, 60, 80, 100 and 120, each change the colour, with the clock advanced by
// 100 before each. They must still merge into a single step that one undo takes back completely.
TEST_F(SwatchInspectorTest, SliderDragIsOneEditColorStep) {
    SwatchInspector& inspector = open();
    ASSERT_TRUE(showActive());
    inspector.editorForTesting()->setMode(EditorChannels::Mode::oklch);
    QWidget* track = inspector.editorForTesting()->channelSlidersForTesting()[0]->trackForTesting();
    const int y = track->height() / 2;
    QTest::mousePress(track, Qt::LeftButton, Qt::NoModifier, QPoint(30, y));
    for (int x = 40; x <= 120; x += 20) {
        // Lets queued work run while the button is down, so anything that would replace the
        // sliders in answer to a stored edit gets its chance in the middle of the drag.
        testing::nextEventLoopPass();
        clock.advance(100);
        QTest::mouseMove(track, QPoint(x, y));
    }
    QTest::mouseRelease(track, Qt::LeftButton, Qt::NoModifier, QPoint(120, y));
    testing::nextEventLoopPass();
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Edit Color"));
    const Swatch edited = stored(swatchID);
    EXPECT_NE(edited.color, a);
    // The original is the colour from before the press, not one of the colours passed through on
    // the way.
    EXPECT_EQ(edited.original, a);
    EXPECT_EQ(state->currentColor(), edited.color);
    // The slider that was dragged is the one still shown.
    EXPECT_EQ(inspector.editorForTesting()->channelSlidersForTesting()[0]->trackForTesting(), track);
    library->undoManager().undo();
    EXPECT_EQ(stored(swatchID).color, a);
    EXPECT_FALSE(stored(swatchID).original.has_value());
}

// Three writes 300 apart on the clock, b, c and then the reset, count as one step, even though the
// colour ends where it began. The two later writes are 2000 apart, too far to join, so the total
// is 1 + 1 + 1 = 3.
TEST_F(SwatchInspectorTest, ResetAfterTwoEditsReturnsToTheStart) {
    SwatchInspector& inspector = open();
    inspector.editsForTesting().editColor(b);
    testing::nextEventLoopPass();
    clock.advance(300);
    inspector.editsForTesting().editColor(c);
    testing::nextEventLoopPass();
    // The second edit must not move the original on to b; it stays at the colour held before the
    // first.
    EXPECT_EQ(stored(swatchID).original, a);
    ASSERT_TRUE(inspector.editorForTesting()->resetButtonForTesting()->isEnabled());
    clock.advance(300);
    inspector.editorForTesting()->resetButtonForTesting()->click();
    testing::nextEventLoopPass();
    EXPECT_EQ(stored(swatchID).color, a);
    EXPECT_FALSE(stored(swatchID).original.has_value());
    EXPECT_EQ(state->currentColor(), a);
    EXPECT_FALSE(inspector.editorForTesting()->resetButtonForTesting()->isEnabled());
    EXPECT_EQ(steps(), 1);

    // Away and back by hand: no original, but the step stays.
    clock.advance(2000);
    // This write sets the original to a again. The next one returns to that very colour, which
    // clears the original without the reset button.
    inspector.editsForTesting().editColor(b);
    testing::nextEventLoopPass();
    clock.advance(2000);
    inspector.editsForTesting().editColor(a);
    testing::nextEventLoopPass();
    EXPECT_FALSE(stored(swatchID).original.has_value());
    EXPECT_EQ(steps(), 3);
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Edit Color"));
}

// Each call writes what is already stored: the same colour, the same name, the empty note, and a
// reset where no original exists. The save check is meaningful because the fixture flushed the
// library beforehand.
TEST_F(SwatchInspectorTest, UnchangedWritesFormNoStepAndNoSave) {
    SwatchInspector& inspector = open();
    inspector.editsForTesting().editColor(a);
    inspector.editsForTesting().rename(QStringLiteral("Sky"));
    inspector.editsForTesting().editNote(QString());
    inspector.editsForTesting().reset();
    testing::nextEventLoopPass();
    EXPECT_EQ(steps(), 0);
    EXPECT_FALSE(library->hasPendingSaves());
    EXPECT_FALSE(stored(swatchID).original.has_value());
    EXPECT_EQ(state->currentColor(), a); // the current colour follows every colour write

    // A swatch that is gone takes no edit, but the current colour follows.
    library->removeSwatch(swatchID, bluesID);
    inspector.editsForTesting().editColor(b);
    EXPECT_EQ(state->currentColor(), b);
}

// The clock moves 500 between the colour edit and the typing, still close enough to join. The
// joined step keeps the action name of its first edit, and one undo restores colour and name
// together.
TEST_F(SwatchInspectorTest, RenamingJustAfterAColourEditJoinsItsStep) {
    SwatchInspector& inspector = open();
    ASSERT_TRUE(showActive());
    inspector.editsForTesting().editColor(b);
    testing::nextEventLoopPass();
    clock.advance(500);
    InlineField* name = inspector.nameField();
    name->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(testing::waitUntil([&] { return name->hasFocus(); }));
    // With the old name selected, the first key replaces it, so the three keys store "S", "Se" and
    // "Sea" in turn.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Sea"));
    testing::nextEventLoopPass();
    EXPECT_EQ(stored(swatchID).name, QStringLiteral("Sea"));
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Edit Color"));
    // Each keystroke rebuilt the inspector's values; the field kept its place.
    EXPECT_EQ(inspector.nameField(), name);
    EXPECT_TRUE(name->hasFocus());
    EXPECT_EQ(name->cursorPosition(), 3);
    library->undoManager().undo();
    EXPECT_EQ(stored(swatchID).color, a);
    EXPECT_EQ(stored(swatchID).name, QStringLiteral("Sky"));
    // Undo has to reach the field even while it holds the focus.
    EXPECT_EQ(name->text(), QStringLiteral("Sky"));

    // An emptied name is stored as it is and shows the placeholder.
    clock.advance(2000);
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(stored(swatchID).name, QString());
    EXPECT_EQ(name->placeholderText(), QStringLiteral("Untitled"));
}

// Escape backs out of a rename as the sidebar's does, though each key was
// written through: the name the field had when it took the focus comes back.
// A note being edited backs out the same way, after asking.
TEST_F(SwatchInspectorTest, EscapeBacksOutOfTheNameAndTheNote) {
    SwatchInspector& inspector = open();
    ASSERT_TRUE(showActive());
    InlineField* name = inspector.nameField();
    QSignalSpy escaped(name, &InlineField::escaped);
    name->setFocus(Qt::ShortcutFocusReason);
    ASSERT_TRUE(testing::waitUntil([&] { return name->hasFocus(); }));
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Oops"));
    // Confirms that the typed name really reached the library; without this, the check after
    // Escape would also pass if nothing had been written.
    ASSERT_EQ(stored(swatchID).name, QStringLiteral("Oops"));
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(stored(swatchID).name, QStringLiteral("Sky"));
    EXPECT_EQ(name->text(), QStringLiteral("Sky"));
    EXPECT_EQ(escaped.size(), 1);

    NoteSection* note = inspector.noteSectionForTesting();
    note->trailingButtonForTesting()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return note->editorForTesting()->hasFocus(); }));
    QTest::keyClicks(note->editorForTesting(), QStringLiteral("Draft"));
    ASSERT_EQ(stored(swatchID).note, QStringLiteral("Draft"));
    // The dialog is answered by button index, which must be set before the key that raises it.
    // Each alert shown is also recorded, so the list tells how often the user was asked.
    dialogs.nextButton = 1; // Keep Editing
    QTest::keyClick(note->editorForTesting(), Qt::Key_Escape);
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].message, QStringLiteral("Discard what you typed?"));
    EXPECT_TRUE(*note->editingForTesting());
    EXPECT_EQ(stored(swatchID).note, QStringLiteral("Draft"));
    dialogs.nextButton = 0; // Discard
    QTest::keyClick(note->editorForTesting(), Qt::Key_Escape);
    EXPECT_FALSE(*note->editingForTesting());
    EXPECT_EQ(stored(swatchID).note, QString());
    // Nothing typed: Escape just closes it, without a question.
    note->trailingButtonForTesting()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return note->editorForTesting()->hasFocus(); }));
    QTest::keyClick(note->editorForTesting(), Qt::Key_Escape);
    EXPECT_FALSE(*note->editingForTesting());
    // One alert for Keep Editing and one for Discard; closing the untouched editor added none.
    EXPECT_EQ(dialogs.alerts.size(), 2);
}

// Over the page the column holds an Escape shortcut that sends the inspector
// away; the note editor's Escape comes first, as the name field's does, so
// typing is asked about rather than left behind with the editor open.
TEST_F(SwatchInspectorTest, TheNoteEditorsEscapeComesBeforeTheColumnsShortcut) {
    SwatchInspector& inspector = open();
    // With this context the shortcut also matches while a child of the window has the focus, the
    // note editor included. Qt offers the key to the focused widget first, as a shortcut override,
    // and the editor has to claim it there to keep the shortcut from firing.
    auto* sendAway = new QShortcut(QKeySequence(Qt::Key_Escape), window.get());
    sendAway->setContext(Qt::WidgetWithChildrenShortcut);
    QSignalSpy sentAway(sendAway, &QShortcut::activated);
    ASSERT_TRUE(showActive());
    NoteSection* note = inspector.noteSectionForTesting();
    note->trailingButtonForTesting()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return note->editorForTesting()->hasFocus(); }));
    QTest::keyClicks(note->editorForTesting(), QStringLiteral("Draft"));
    dialogs.nextButton = 0; // Discard
    QTest::keyClick(note->editorForTesting(), Qt::Key_Escape);
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_FALSE(*note->editingForTesting());
    EXPECT_EQ(stored(swatchID).note, QString());
    EXPECT_EQ(sentAway.size(), 0);
    // Closed, the editor claims no Escape: the next one is the column's.
    QTest::keyClick(note->trailingButtonForTesting(), Qt::Key_Escape);
    EXPECT_EQ(sentAway.size(), 1);
}

// A visit means taking the focus and losing it again without typing. Glass is the swatch for this
// because a translucent Display P3 colour is easily altered if the field's text is read back and
// stored on leaving.
TEST_F(SwatchInspectorTest, VisitingTheColourFieldLeavesATranslucentP3SwatchAlone) {
    SwatchInspector& inspector = open(otherID);
    ASSERT_TRUE(showActive());
    const Swatch before = stored(otherID);
    ColorInputField* field = inspector.editorForTesting()->fieldForTesting();
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
    ASSERT_TRUE(testing::waitUntil([&] { return field->hasFocus(); }));
    QTest::mouseClick(inspector.nameField(), Qt::LeftButton, Qt::NoModifier,
                      inspector.nameField()->rect().center());
    // The field has to have lost the focus before the comparison, since that is the moment a stray
    // write would happen.
    ASSERT_TRUE(testing::waitUntil([&] { return !field->hasFocus(); }));
    testing::nextEventLoopPass();
    EXPECT_EQ(stored(otherID), before);
    EXPECT_EQ(steps(), 0);
}

TEST_F(SwatchInspectorTest, NoteEditorClosesForAnotherSwatchWithTheTextStored) {
    SwatchInspector& inspector = open();
    ASSERT_TRUE(showActive());
    NoteSection* note = inspector.noteSectionForTesting();
    EXPECT_EQ(note->trailingButtonForTesting()->text(), QStringLiteral("Add…"));
    note->trailingButtonForTesting()->click();
    ASSERT_TRUE(*note->editingForTesting());
    ASSERT_TRUE(testing::waitUntil([&] { return note->editorForTesting()->hasFocus(); }));
    // The empty editor's height is its minimum, so a single typed line must not change it.
    const int threeLines = note->editorForTesting()->height();
    QTest::keyClicks(note->editorForTesting(), QStringLiteral("Links"));
    EXPECT_EQ(note->editorForTesting()->height(), threeLines);
    EXPECT_EQ(stored(swatchID).note, QStringLiteral("Links"));
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Edit Note"));
    EXPECT_TRUE(note->editorForTesting()->hasFocus()); // the editor was not rebuilt under the typing
    // Twelve returns after "Links" make 13 lines, past the height at which the editor stops
    // growing. One more return therefore leaves the height alone, and the stored note ends in 12 +
    // 1 = 13 newlines.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(note->editorForTesting(), Qt::Key_Return);
    EXPECT_GT(note->editorForTesting()->height(), threeLines);
    const int eightLines = note->editorForTesting()->height();
    QTest::keyClick(note->editorForTesting(), Qt::Key_Return);
    EXPECT_EQ(note->editorForTesting()->height(), eightLines);
    EXPECT_EQ(stored(swatchID).note, QStringLiteral("Links") + QString(13, QLatin1Char('\n')));
    // Back to one line, so that the label can be compared with plain "Links" later on.
    note->editorForTesting()->setPlainText(QStringLiteral("Links"));
    // The same inspector is handed another swatch while its note editor is open. The editor must
    // close, and the text must already be stored under the first swatch, as the return to it
    // shows.
    inspector.setSwatch(stored(otherID), bluesID);
    EXPECT_FALSE(*note->editingForTesting());
    EXPECT_EQ(note->noteLabelForTesting()->textForTesting(), QStringLiteral("Hover fills"));
    inspector.setSwatch(stored(swatchID), bluesID);
    EXPECT_EQ(note->noteLabelForTesting()->textForTesting(), QStringLiteral("Links"));
    note->trailingButtonForTesting()->click();
    note->doneButtonForTesting()->click();
    EXPECT_FALSE(*note->editingForTesting());
}

// A note of megabytes (a synced file, the bridge) is kept to the library's
// bound and shows its first lines; Edit holds the note kept, and stores
// nothing until the user types. At its bound the editor takes no more keys,
// at its end or its start: the note, the text and the cursor stay, and the
// line under the editor says it is full. Closed, the editor lets the text go.
TEST_F(SwatchInspectorTest, AHugeNoteShowsItsStartAndTheEditorHoldsWhatLaysOutAtOnce) {
    SwatchInspector& inspector = open(otherID);
    ASSERT_TRUE(showActive());
    // 22 characters repeated 500,000 times, which is 11 million characters.
    const QString huge = QStringLiteral("Hover fills and links\n").repeated(500'000);
    inspector.editsForTesting().editNote(huge);
    const QString kept = stored(otherID).note;
    EXPECT_EQ(kept, NameBound::cutNote(huge));
    NoteSection* note = inspector.noteSectionForTesting();
    EXPECT_EQ(note->noteLabelForTesting()->textForTesting(),
              NoteText::excerpt(kept, NoteSection::shownLines, NoteSection::shownCharacters));
    // N lines are separated by N - 1 newlines; the ellipsis checked next marks that text was left
    // out.
    EXPECT_EQ(note->noteLabelForTesting()->textForTesting().count(u'\n'), NoteSection::shownLines - 1);
    EXPECT_TRUE(note->noteLabelForTesting()->textForTesting().endsWith(QChar(0x2026)));
    // The local hides the fixture's method of the same name, hence the explicit this-> from here
    // on. Counting from this point leaves out the step made by storing the huge note.
    const qsizetype steps = this->steps();
    note->trailingButtonForTesting()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return note->editorForTesting()->hasFocus(); }));
    EXPECT_EQ(note->editorForTesting()->toPlainText(), kept);
    QLabel* line = note->editorForTesting()->entry()->lineForTesting();
    ASSERT_TRUE(line);
    // The line stays hidden on a note that is merely at its bound; it appears once a key has been
    // refused.
    EXPECT_FALSE(line->isVisible());
    testing::nextEventLoopPass();
    EXPECT_EQ(stored(otherID).note, kept);
    EXPECT_EQ(this->steps(), steps);
    // Both ends are tried because an editor that accepted a key and then trimmed the excess could
    // look right at the end, yet at the start it would push out the note's last characters. An
    // unchanged cursor position shows that the keys were refused outright.
    for (const auto place : {QTextCursor::End, QTextCursor::Start}) {
        note->editorForTesting()->moveCursor(place);
        const int at = note->editorForTesting()->textCursor().position();
        QTest::keyClicks(note->editorForTesting(), QStringLiteral("!?"));
        QTest::keyClick(note->editorForTesting(), Qt::Key_Return);
        EXPECT_EQ(note->editorForTesting()->textCursor().position(), at);
    }
    testing::nextEventLoopPass();
    EXPECT_EQ(note->editorForTesting()->toPlainText(), kept);
    EXPECT_EQ(stored(otherID).note, kept);
    EXPECT_EQ(this->steps(), steps);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), QStringLiteral("The note is full: nothing more fits."));
    inspector.window()->grab().save(testing::artifactPath(QStringLiteral("swatch-inspector-note-full.png")));
    note->doneButtonForTesting()->click();
    EXPECT_TRUE(note->editorForTesting()->document()->isEmpty());
    EXPECT_TRUE(note->noteLabelForTesting()->isVisible());
}

// The same inspector and colour editor must survive both a stored edit and a change of selection.
// No event loop pass is made in between, so the pane has to have followed each change by the time
// the call returns.
TEST_F(SwatchInspectorTest, PaneKeepsTheInspectorForLibraryChangesAndOtherSwatches) {
    MainWindowModel model(defaults);
    InspectorPane pane(*state, model);
    model.setRoute(MainWindowRoute::palette(bluesID));
    model.setSelectedSwatchIDs({swatchID});
    auto* inspector = pane.findChild<SwatchInspector*>();
    ASSERT_TRUE(inspector);
    ColorEditor* editor = inspector->editorForTesting();
    inspector->editsForTesting().editColor(b);
    EXPECT_EQ(pane.findChild<SwatchInspector*>(), inspector);
    EXPECT_EQ(inspector->editorForTesting(), editor);
    EXPECT_EQ(editor->colorForTesting(), b);
    model.setSelectedSwatchIDs({otherID});
    EXPECT_EQ(pane.findChild<SwatchInspector*>(), inspector);
    EXPECT_EQ(inspector->nameField()->text(), QStringLiteral("Glass"));
    EXPECT_EQ(inspector->swatch().id, otherID);
}

// Blocks until the tool exits. Failure to start, a crash and a non-zero exit all give false.
bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}
// Takes screen coordinates, so a position inside a widget must be mapped to global first.
bool movePointerTo(const QPoint& global) {
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

// Repeats the drag with input that comes through the X server instead of being delivered straight
// to the widget. That input arrives in its own time, so each press, release and animation is
// waited for rather than assumed.
TEST_F(SwatchInspectorTest, DragWithTheRealPointerIsOneStepWithTheKnobShown) {
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs an X display and xdotool";
    SwatchInspector& inspector = open();
    ASSERT_TRUE(showActive());
    inspector.editorForTesting()->setMode(EditorChannels::Mode::oklch);
    // The chroma track of a mid-light blue is mid-grey to blue: darker than the knob.
    ChannelSlider* chroma = inspector.editorForTesting()->channelSlidersForTesting()[1];
    QWidget* track = chroma->trackForTesting();
    const int y = track->height() / 2;
    const auto at = [&](int x) { return track->mapToGlobal(QPoint(x, y)); };
    ASSERT_TRUE(movePointerTo(at(20)));
    ASSERT_TRUE(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    ASSERT_TRUE(testing::waitUntil([&] { return *chroma->pressedForTesting(); }));
    // The pointer stops at x = 40, 70, 100, 130 and 160; the last of these is the position the
    // stored chroma is compared with at the end.
    for (int x = 40; x <= 160; x += 30) {
        ASSERT_TRUE(movePointerTo(at(x)));
        // The condition is never true, so this is simply a pause of the full timeout after each
        // move.
        testing::waitUntil([] { return false; }, 30);
    }
    // The knob grows while it is held; waiting until the scale is nearly settled keeps the picture
    // from catching it halfway.
    ASSERT_TRUE(testing::waitUntil([&] { return chroma->knobScaleForTesting() > 1.29; }));
    inspector.editorForTesting()->grab().save(
        testing::artifactPath(QStringLiteral("color-editor-dragging.png")));
    // Grabbed with the button still down, since the knob is to be checked during the drag.
    const QImage image = track->grab().toImage();
    // The offset follows from the channel's value over the range 0 to 0.4, and the 10 added moves
    // the sample to the knob's middle.
    const int knobCentre =
        int(EditorChannels::knobOffset(chroma->channelForTesting().value, track->width(), 0, 0.4)) + 10;
    EXPECT_GT(qGray(image.pixel(knobCentre, y)), 200); // the knob, not the track under it
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    ASSERT_TRUE(testing::waitUntil([&] { return !*chroma->pressedForTesting(); }));
    movePointerTo({0, 0});
    testing::nextEventLoopPass();
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Edit Color"));
    // The chroma is worked out from the final pointer position over the same 0 to 0.4 range, so
    // this also shows that the last move was stored and not just an earlier one.
    EXPECT_NEAR(stored(swatchID).color.oklch().c, EditorChannels::valueAt(160, track->width(), 0, 0.4), 1e-3);
}

TEST_F(SwatchInspectorTest, Screenshot) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    // Edited before the inspector opens, because open() takes its copy of the swatch from the
    // library at that moment.
    library->updateSwatch(otherID, bluesID, QStringLiteral("Edit"),
                          [](Swatch& s) { s.edit(ColorValue::displayP3(1, 0.1, 0.2)); });
    SwatchInspector& inspector = open(otherID);
    window->resize(340, 1250);
    // The inspector does not follow its window's size by itself, so both are resized.
    inspector.resize(window->size());
    ASSERT_TRUE(showActive());
    testing::waitUntil([] { return false; }, 200);
    // Nothing reaches past the column's right edge.
    EXPECT_LE(inspector.stackForTesting()->widget()->width(),
              inspector.stackForTesting()->viewport()->width());
    window->grab().save(testing::artifactPath(QStringLiteral("swatch-inspector.png")));
}

} // namespace
} // namespace tessik
