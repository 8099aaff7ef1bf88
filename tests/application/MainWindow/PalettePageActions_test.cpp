// The palette page's subtitle and its "More" menu as plain code: each edit
// with its undo name, the prompts, the duplicate rule, copy all and the
// sample tiles of the empty page.

#include "MainWindow/Palette/DroppedSwatches.h"
#include "MainWindow/Palette/PalettePageActions.h"
#include "Palettes/NameBound.h"
#include "Views/NoteText.h"
#include "Views/TextEntry.h"
#include "application/State/AppStateTestSupport.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tessik {
namespace {

// Edits of the palette page run here without a dialog. SetUp puts a recorder in place of the
// page's prompter: it notes each prompt it is given and returns whatever the test has stored as
// the answer. The program's own prompter is kept aside, put back in TearDown, and called directly
// by the one test that drives the real prompts by keys.
class PageActionsTest : public appstatetest::AppStateTest {
protected:
    QList<PalettePage::TextPrompt> prompts;
    // Empty stands for a cancelled prompt, and that is also how it starts: a test that sets no
    // answer cancels.
    std::optional<QString> answer;
    PalettePage::Prompter saved;

    void SetUp() override {
        AppStateTest::SetUp();
        makeState();
        saved = PalettePage::prompter();
        // prompter() hands out a reference to one shared function, so the assignment changes it
        // for the whole process. The recorder reads the answer when it is called, so a test may
        // change the answer between two prompts.
        PalettePage::prompter() = [this](const PalettePage::TextPrompt& prompt) {
            prompts.append(prompt);
            return answer;
        };
    }
    void TearDown() override {
        // The recorder holds a pointer to this fixture and must not stay installed after the
        // fixture is gone.
        PalettePage::prompter() = saved;
        AppStateTest::TearDown();
    }
    // Takes the palette first and the name last, so that the many unnamed swatches can leave the
    // name out.
    Swatch add(const QUuid& to, const ColorValue& color, const QString& name = {}) {
        return library->addSwatch(color, name, to);
    }
    // Lets the event loop turn once before it reads the name, so edits made before and after a
    // call fall in different passes.
    QString lastStep() {
        testing::nextEventLoopPass();
        return library->undoManager().undoActionName();
    }
    // Own swatches in their stored order, sub-palettes left out. The id must name a palette in the
    // library, as the result is read without a check.
    QStringList names(const QUuid& id) const {
        QStringList list;
        const auto palette = library->palette(id); // kept: the loop reads its swatches
        for (const Swatch& swatch : palette->swatches)
            list.append(swatch.name);
        return list;
    }
};

TEST_F(PageActionsTest, SubtitleParts) {
    const Palette root = library->addPalette(QStringLiteral("Brand"));
    const Palette child = library->addPalette(QStringLiteral("Blues"), root.id);
    const Palette grandchild = library->addPalette(QStringLiteral("Deep"), child.id);
    // The one colour sits at the lowest level, so the "1 colors" of Brand and of Blues can only
    // come from counting downwards.
    add(grandchild.id, ColorValue::sRGB8(0, 0, 90));

    // Deep colours count, sub-palettes counted even when one.
    EXPECT_EQ(PalettePage::subtitle(*library, root.id), QStringLiteral("1 colors · 1 sub-palettes"));
    // The parents come first, joined by "›" from the top down. Sub-palettes are counted one level
    // deep: Brand holds Blues and, below it, Deep, yet its subtitle says 1.
    EXPECT_EQ(PalettePage::subtitle(*library, child.id), QStringLiteral("Brand · 1 colors · 1 sub-palettes"));
    EXPECT_EQ(PalettePage::subtitle(*library, grandchild.id), QStringLiteral("Brand › Blues · 1 colors"));
    // A top palette has no parent to give; for a nested one it is the nearest, so Deep gives Blues
    // and not Brand.
    EXPECT_FALSE(PalettePage::parentOf(*library, root.id));
    EXPECT_EQ(PalettePage::parentOf(*library, grandchild.id)->id, child.id);

    // Sets source, recipe and note in one edit, so that the next check also fixes their order:
    // counts, file, recipe, note. Of the path only the last part is shown.
    library->updatePalette(root.id, QStringLiteral("Edit"), std::nullopt, [](Palette& p) {
        p.sourcePath = QStringLiteral("/home/ada/tokens/brand.css");
        p.recipe = PaletteRecipe{DesignSystemGenerator::Spec{}};
        p.note = QStringLiteral("Web only");
    });
    EXPECT_EQ(
        PalettePage::subtitle(*library, root.id),
        QStringLiteral("1 colors · 1 sub-palettes · from brand.css · made with Design System · Web only"));
    // An id the library does not know gives a plain zero count.
    EXPECT_EQ(PalettePage::subtitle(*library, QUuid::createUuid()), QStringLiteral("0 colors"));

    // A note of several lines reads on the subtitle's one line; a huge one
    // gives its start.
    library->updatePalette(root.id, QStringLiteral("Edit"), std::nullopt,
                           [](Palette& p) { p.note = QStringLiteral("Web only\nPrint too"); });
    EXPECT_TRUE(PalettePage::subtitle(*library, root.id).endsWith(QStringLiteral(" · Web only Print too")));
    library->updatePalette(root.id, QStringLiteral("Edit"), std::nullopt,
                           [](Palette& p) { p.note = QStringLiteral("Web only ").repeated(1'000'000); });
    // The text handed over is 9 characters repeated a million times; the subtitle must stay under
    // 5000 whatever the note holds.
    EXPECT_LT(PalettePage::subtitle(*library, root.id).size(), 5000);
}

TEST_F(PageActionsTest, RenameAndDescriptionPrompts) {
    const Palette palette = library->addPalette(QStringLiteral("Brand"));
    // Spaces and tabs on both sides, so the name stored below shows that both ends are trimmed.
    answer = QStringLiteral(" \tNew name\t ");
    PalettePage::rename(*library, palette.id);
    // Stops the test here when no prompt was recorded, as the lines below read the first one.
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].message, QStringLiteral("Rename Palette"));
    EXPECT_EQ(prompts[0].acceptButton, QStringLiteral("Rename"));
    EXPECT_EQ(prompts[0].placeholder, QStringLiteral("Palette name"));
    EXPECT_EQ(prompts[0].text, QStringLiteral("Brand"));
    EXPECT_FALSE(prompts[0].severalLines);
    EXPECT_EQ(library->palette(palette.id)->name, QStringLiteral("New name"));
    EXPECT_EQ(lastStep(), QStringLiteral("Rename Palette"));

    // Counted after lastStep() has let the event loop turn, so the rename above is already in the
    // number.
    const qsizetype steps = library->undoManager().undoCountForTesting();
    // Neither a name of blanks only nor a cancelled prompt may change the name or leave an undo
    // step.
    for (const std::optional<QString>& ignored : {std::optional<QString>(" \t "), std::optional<QString>()}) {
        answer = ignored; // blank, then cancelled
        PalettePage::rename(*library, palette.id);
    }
    EXPECT_EQ(library->palette(palette.id)->name, QStringLiteral("New name"));
    EXPECT_EQ(library->undoManager().undoCountForTesting(), steps);

    answer = QStringLiteral("  For print\n");
    PalettePage::editDescription(*library, palette.id);
    EXPECT_EQ(prompts.last().message, QStringLiteral("Palette Description"));
    EXPECT_EQ(prompts.last().informativeText, QStringLiteral("Shown under the palette name."));
    EXPECT_EQ(prompts.last().acceptButton, QStringLiteral("Save"));
    EXPECT_EQ(prompts.last().placeholder, QStringLiteral("Description or usage note"));
    EXPECT_TRUE(prompts.last().severalLines);
    // Entered: trimmed at both ends, line breaks there included.
    EXPECT_EQ(library->palette(palette.id)->note, QStringLiteral("For print"));
    EXPECT_EQ(lastStep(), QStringLiteral("Edit Description"));
    // A blank description is a real answer, unlike a blank name: it empties the note.
    answer = QStringLiteral("   ");
    PalettePage::editDescription(*library, palette.id);
    EXPECT_TRUE(library->palette(palette.id)->note.isEmpty());
}

// The program's own prompts, driven by keys. The description opens with the
// cursor after its text and says under the field how to save; Return is a
// new line, Ctrl+Return saves. Escape cancels at once when nothing was
// typed, and asks first when something was ("Keep Editing" keeps the
// prompt open). A note at its bound takes no more and says so; a paste too
// long for the room left keeps its start. The rename prompt takes a paste
// by the rule of a name.
TEST_F(PageActionsTest, ThePromptsHoldWhatIsTypedAndAskBeforeEscapeThrowsItAway) {
    // 12 characters repeated 1000 times give 12,000, then cut to the bound. The cases below count
    // their free room back from this text, so it must really reach the bound.
    const QString full = QStringLiteral("Hover fills ").repeated(1000).left(NameBound::maximumNoteLength);
    // One flag is a single character to the reader but two code points, each a surrogate pair: 4
    // units of QString length. The paste cases rest on that difference.
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");
    // Goes through the clipboard and the key shortcut, so the field's own handling of a paste is
    // what runs.
    const auto paste = [](QWidget* field, const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    };
    const struct {
        const char* label;
        bool severalLines;
        QString text;
        // Called while the prompt is open and its field has the focus. It should end by closing
        // the prompt; the runner closes one that is still open.
        std::function<void(QWidget* field)> keys;
        std::optional<QString> answer;
        QStringList questions; // the alerts asked, by message
        QString said;          // the line under the field at the end
    } cases[] = {
        {"typed at the end",
         true,
         "For print",
         [](QWidget* field) {
             // Plain Return must reach the text as a line break. Only the later Return, with Ctrl
             // held, ends the prompt, so the answer has two lines.
             QTest::keyClick(field, Qt::Key_Return);
             QTest::keyClicks(field, QStringLiteral("Web too"));
             QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
         },
         QStringLiteral("For print\nWeb too"),
         {},
         ""},
        {"escape with nothing typed",
         true,
         "For print",
         [](QWidget* field) { QTest::keyClick(field, Qt::Key_Escape); },
         std::nullopt,
         {},
         ""},
        {"escape after typing, kept, then saved",
         true,
         "For print",
         [this](QWidget* field) {
             QTest::keyClicks(field, QStringLiteral("!"));
             // Set before Escape, because the question is asked and answered while that key is
             // being handled.
             dialogs.nextButton = 1; // Keep Editing
             QTest::keyClick(field, Qt::Key_Escape);
             // Saving still works after the question, and the "!" typed before it is part of the
             // answer.
             QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
         },
         QStringLiteral("For print!"),
         {"Discard what you typed?"},
         ""},
        {"escape after typing, discarded",
         true,
         "For print",
         [this](QWidget* field) {
             QTest::keyClicks(field, QStringLiteral("!"));
             dialogs.nextButton = 0; // Discard
             QTest::keyClick(field, Qt::Key_Escape);
         },
         std::nullopt,
         {"Discard what you typed?"},
         ""},
        {"a note at its bound",
         true,
         full,
         [](QWidget* field) {
             // No room is left, so the three letters are refused and the answer equals the text
             // the prompt opened with.
             QTest::keyClicks(field, QStringLiteral("abc"));
             // Enter is the key of the number pad, a different key code from Return; both save
             // with Ctrl.
             QTest::keyClick(field, Qt::Key_Enter, Qt::ControlModifier);
         },
         full,
         {},
         "The note is full: nothing more fits."},
        {"a paste past the bound",
         true,
         full.left(full.size() - 3),
         [&](QWidget* field) {
             // Room for 3 units, and a flag needs 4. Nothing goes in, since a part of a flag would
             // be a broken character.
             paste(field, flag + flag);
             QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
         },
         full.left(full.size() - 3),
         {},
         "The note is full: nothing more fits."},
        {"a paste that partly fits",
         true,
         full.left(full.size() - 5),
         [&](QWidget* field) {
             // Room for 5 units: the first flag takes 4, and the 1 that is left cannot hold the
             // second. The message counts what the reader sees, so the flag is "the first
             // character", not four.
             paste(field, flag + flag);
             QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
         },
         full.left(full.size() - 5) + flag,
         {},
         "Only the first character fits in the note; the rest was left out."},
        {"a rename pasted over",
         false,
         "Brand",
         [&](QWidget* field) {
             // The line break becomes a space and the lone half of a surrogate pair becomes the
             // replacement character. It stays alone because the flag after it starts with a first
             // half too. The text before the flags is 17 units; 251 flags of 4 make 1021, and one
             // more would make 1025. Counted as characters, 17 and 251 give the 268 in the
             // message.
             paste(field, QStringLiteral("Spring\ncampaign ") + QString(QChar(0xD83C)) + flag.repeated(400));
             QTest::keyClick(field, Qt::Key_Return);
         },
         QStringLiteral("Spring campaign ") + QChar(QChar::ReplacementCharacter) + flag.repeated(251),
         {},
         "Only the first 268 characters fit in the name; the rest was left out."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The alerts of the case before would otherwise be compared with this case's questions.
        dialogs.alerts.clear();
        QString held, keysLine, said;
        bool endCursor = false;
        // Must be queued before the prompt opens: the call to saved() below returns only when the
        // prompt is closed, so the keys have to come from the event loop that runs in between.
        QTimer::singleShot(0, [&] {
            QWidget* prompt = nullptr;
            testing::waitUntil([&] { return (prompt = QApplication::activeModalWidget()) != nullptr; });
            // Notes are edited in a NoteEditor, names in a QLineEdit. The cast gives both branches
            // one type.
            QWidget* field =
                !prompt ? nullptr
                : c.severalLines
                    ? static_cast<QWidget*>(prompt->findChild<NoteEditor*>(QStringLiteral("promptText")))
                    : prompt->findChild<QLineEdit*>();
            // Keys go out only once the field has the focus. On a failure the prompt is closed as
            // well, or saved() would wait for good and the test would hang instead of failing.
            if (!field || !testing::waitUntil([&] { return field->hasFocus(); })) {
                ADD_FAILURE() << "no field with the keyboard's focus";
                if (prompt) prompt->close();
                return;
            }
            // Text, cursor and key hint are read before any key is sent, as they describe how the
            // prompt opens.
            if (auto* editor = qobject_cast<NoteEditor*>(field)) {
                held = editor->toPlainText();
                endCursor =
                    editor->textCursor().position() == held.size() && !editor->textCursor().hasSelection();
                if (auto* keys = prompt->findChild<QLabel*>(QStringLiteral("promptKeys")))
                    keysLine = keys->text();
            } else {
                held = static_cast<QLineEdit*>(field)->text();
            }
            // The keys may close the prompt and even delete it. The guarded pointer turns null in
            // that case, so the close below never touches a dead widget.
            QPointer<QWidget> open(prompt);
            c.keys(field);
            if (TextEntry* entry = TextEntry::of(field)) said = entry->saidForTesting();
            // Ends a prompt that the keys left open, so that saved() returns and the checks can
            // report what went wrong.
            if (open) open->close();
        });
        // Calls the program's own prompter, past the recorder of the fixture. The wording is the
        // same in all cases, the rename included; only the text and the kind of field differ.
        const std::optional<QString> answer =
            saved({QStringLiteral("Palette Description"), QString(), QStringLiteral("Save"), QString(),
                   c.text, c.severalLines});
        EXPECT_EQ(held, c.text);
        if (c.severalLines) {
            EXPECT_TRUE(endCursor);
            EXPECT_EQ(keysLine, QStringLiteral("Return starts a new line; Ctrl+Return saves."));
        }
        QStringList questions;
        for (const Alert& alert : dialogs.alerts)
            questions.append(alert.message);
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(said, c.said);
        // Cancelled and saved are told apart first; the texts are compared only when both sides
        // have one.
        EXPECT_EQ(answer.has_value(), c.answer.has_value());
        if (answer && c.answer) {
            // Compared as a plain truth value, with the first 80 characters printed, so a failing
            // case does not write out a whole note at its bound.
            EXPECT_TRUE(*answer == *c.answer) << answer->left(80).toStdString();
        }
    }
}

TEST_F(PageActionsTest, SortsAreStableAndTouchOnlyOwnSwatches) {
    const Palette palette = library->addPalette(QStringLiteral("P"));
    const Palette child = library->addPalette(QStringLiteral("C"), palette.id);
    add(child.id, ColorValue::oklch({0.9, 0.1, 200}), QStringLiteral("child2"));
    add(child.id, ColorValue::oklch({0.2, 0.1, 100}), QStringLiteral("child1"));
    add(palette.id, ColorValue::oklch({0.5, 0.1, 350}), QStringLiteral("h350"));
    add(palette.id, ColorValue::oklch({0.5, 0.1, 10}), QStringLiteral("h10"));
    add(palette.id, ColorValue::oklch({0.7, 0.1, 120}), QStringLiteral("light"));
    // Closes the pass in which the swatches were added, so the sort below starts in one of its
    // own.
    testing::nextEventLoopPass();

    PalettePage::sortByHue(*library, palette.id);
    // Rising hue: 10, 120, 350. The swatches were added as 350, 10, 120.
    EXPECT_EQ(names(palette.id), (QStringList{"h10", "light", "h350"}));
    EXPECT_EQ(lastStep(), QStringLiteral("Sort by Hue"));

    PalettePage::sortByLightness(*library, palette.id);
    // Lightest first: 0.7 before the two at 0.5. Those two keep the order the hue sort gave them,
    // not the one they were added in.
    EXPECT_EQ(names(palette.id), (QStringList{"light", "h10", "h350"})); // equal lightness keeps its order
    EXPECT_EQ(lastStep(), QStringLiteral("Sort by Lightness"));
    EXPECT_EQ(names(child.id), (QStringList{"child2", "child1"}));
}

TEST_F(PageActionsTest, RemoveDuplicatesKeepsTheFirstOfEachHex) {
    const Palette palette = library->addPalette(QStringLiteral("Brand"));
    add(palette.id, ColorValue::sRGB8(255, 0, 0), QStringLiteral("Red"));
    add(palette.id, ColorValue::sRGB8(0, 255, 0), QStringLiteral("Green"));
    // Same red at half opacity. Opacity is not part of the hex compared, so this counts as a
    // duplicate, and as the later of the two it is the one to go.
    add(palette.id, ColorValue::sRGB8(255, 0, 0, 0.5), QStringLiteral("Red again"));
    testing::nextEventLoopPass();

    // The result is the number of swatches removed, here 1 of 3.
    EXPECT_EQ(PalettePage::removeDuplicates(*library, palette.id), 1);
    EXPECT_EQ(names(palette.id), (QStringList{"Red", "Green"}));
    EXPECT_EQ(lastStep(), QStringLiteral("Remove Duplicates"));
    EXPECT_TRUE(dialogs.alerts.isEmpty());

    const qsizetype steps = library->undoManager().undoCountForTesting();
    // With nothing to remove the user gets an alert instead of a silent click, and no undo step is
    // left behind.
    EXPECT_EQ(PalettePage::removeDuplicates(*library, palette.id), 0);
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].message, QStringLiteral("No duplicates"));
    EXPECT_EQ(dialogs.alerts[0].informativeText, QStringLiteral("Every color in “Brand” is unique."));
    testing::nextEventLoopPass();
    EXPECT_EQ(library->undoManager().undoCountForTesting(), steps);

    // A long name is quoted as every alert quotes one.
    const QString longName = QStringLiteral("Brand \U0001F468\u200D\U0001F469\u200D\U0001F467 ").repeated(60);
    // The name is 15 units repeated 60 times, 900 in all, with joined emoji that a careless cut
    // would split.
    library->updatePalette(palette.id, QStringLiteral("Rename"), std::nullopt,
                           [&](Palette& p) { p.name = longName; });
    PalettePage::removeDuplicates(*library, palette.id);
    ASSERT_EQ(dialogs.alerts.size(), 2);
    EXPECT_EQ(dialogs.alerts[1].informativeText,
              QStringLiteral("Every color in “") + alertName(longName) + QStringLiteral("” is unique."));
    EXPECT_LT(dialogs.alerts[1].informativeText.size(), 100);
}

TEST_F(PageActionsTest, AddScaleIsOneSubPaletteUndoneInOneStep) {
    const Palette palette = library->addPalette(QStringLiteral("Brand"));
    // Keeps the palette and the scale in separate passes; otherwise the single undo below could
    // take the palette back too.
    testing::nextEventLoopPass();
    PalettePage::addScale(*library, palette.id, ColorValue::sRGB8(255, 0, 0));
    const auto after = library->palette(palette.id);
    ASSERT_EQ(after->children.size(), 1);
    // The sub-palette is named after the base colour, pure red here.
    EXPECT_EQ(after->children[0].name, QStringLiteral("Red scale"));
    QStringList steps;
    for (const Swatch& swatch : after->children[0].swatches)
        steps.append(swatch.name);
    EXPECT_EQ(steps,
              (QStringList{"50", "100", "200", "300", "400", "500", "600", "700", "800", "900", "950"}));
    EXPECT_EQ(lastStep(), QStringLiteral("Add Scale"));
    // One undo has to take back the sub-palette together with its eleven swatches.
    library->undoManager().undo();
    EXPECT_TRUE(library->palette(palette.id)->children.isEmpty());
}

TEST_F(PageActionsTest, CopyAllPutsTheTreeOnTheClipboardInTheDefaultFormat) {
    const Palette palette = library->addPalette(QStringLiteral("Brand"));
    const Palette child = library->addPalette(QStringLiteral("C"), palette.id);
    // The child's colour is added first on purpose: the copied text still starts with the
    // palette's own red, so the order follows the tree and not the time of adding.
    add(child.id, ColorValue::sRGB8(0, 0, 255));
    add(palette.id, ColorValue::sRGB8(255, 0, 0));
    settings.setDefaultFormatID(QStringLiteral("no-such-format")); // falls back to hex
    PalettePage::copyAll(*state, palette.id);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("#FF0000\n#0000FF"));
    EXPECT_EQ(PalettePage::copyAllTitle(*state), QStringLiteral("Copy all as Hex"));
}

TEST_F(PageActionsTest, PageDropAddsOnlyWhatIsNotYetInTheTree) {
    const Palette palette = library->addPalette(QStringLiteral("Brand"));
    const Swatch own = add(palette.id, ColorValue::sRGB8(9, 9, 9), QStringLiteral("Own"));
    const Palette other = library->addPalette(QStringLiteral("Other"));
    QList<DroppedSwatch> three;
    for (int i = 0; i < 3; ++i) {
        const Swatch s = add(other.id, ColorValue::sRGB8(i * 50, 0, 0), QStringLiteral("S%1").arg(i));
        three.append({s.id, s.color, s.name});
    }
    testing::nextEventLoopPass();
    // True means that something was added. The three swatches belong to another palette, so all of
    // them are new to this one.
    EXPECT_TRUE(PalettePage::dropOnPage(*library, palette.id, three));
    EXPECT_EQ(names(palette.id), (QStringList{"Own", "S0", "S1", "S2"}));
    EXPECT_EQ(lastStep(), QStringLiteral("Add 3 Colors"));
    // The swatch already belongs to this palette, so nothing is added and the drop reports false.
    EXPECT_FALSE(PalettePage::dropOnPage(*library, palette.id, {{own.id, own.color, own.name}}));
}

TEST_F(PageActionsTest, SampleTilesOfTheEmptyPage) {
    // The pairs at 379 and 380 mark the switch: the first number goes from 3 to 5 and the second
    // drops from 56 to 40. The other widths show the second number staying between 32 and 56.
    const std::vector<std::pair<double, PalettePage::SampleTiles>> cases{
        {40, {3, 32}}, {200, {3, 32}}, {379, {3, 56}}, {380, {5, 40}}, {1000, {5, 56}}};
    for (const auto& [width, tiles] : cases)
        EXPECT_EQ(PalettePage::sampleTiles(width), tiles) << width;
}

} // namespace
} // namespace tessik
