/*
 * Checks how colour formats are grouped, listed, edited and matched to apps in the settings
 * window, first through plain rule functions and then through the live pane. The pane tests share
 * one fixture: a user action goes in through a widget or pane method, and the result is read back
 * from the settings, the format library or the recorded alerts. Changes also run the other way,
 * with the test writing to settings or the current colour and expecting the open widgets to
 * follow. Alerts are answered by a button index that has to be set before the action that raises
 * them. The last test swaps the fake app directory for the desktop's own and a real X11 client.
 */
#include "SettingsWindowSupport.h"
#include "Views/MiddleElidedLabel.h"

#include "Platform/ApplicationDirectory.h"
#include "SettingsWindow/FormatEditor.h"
#include "SettingsWindow/FormatsModel.h"
#include "SettingsWindow/FormatsSettings.h"
#include "SettingsWindow/ReadoutList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>

namespace tessik::settingstest {
namespace {

// The id doubles as the name, so a failed comparison shows directly which input went astray.
ColorFormat format(const QString& id, const QString& group) {
    return {id, id, QStringLiteral("{hex}"), group, false};
}

QStringList groupNames(const GroupedFormats& groups) {
    QStringList names;
    for (const auto& [group, formats] : groups)
        names.append(group);
    return names;
}

TEST(GroupedFormats, FixedOrderThenTheRestByName) {
    // The input is shuffled on purpose. Web and Other belong to the fixed order and come first,
    // although Other was given first; Alpha and Zeta are outside it and follow by name. The two
    // Web entries are apart in the input, yet end up in one group in the order they were given.
    const auto groups = groupedFormats({format("o", "Other"), format("w1", "Web"), format("z", "Zeta"),
                                        format("a", "Alpha"), format("w2", "Web")});
    EXPECT_EQ(groupNames(groups), QStringList({"Web", "Other", "Alpha", "Zeta"}));
    ASSERT_EQ(groups[0].second.size(), 2u);
    EXPECT_EQ(groups[0].second[0].id, QStringLiteral("w1"));
    EXPECT_EQ(groups[0].second[1].id, QStringLiteral("w2"));
    // Group names compare exactly: "custom" is a group of its own, after "Custom".
    EXPECT_EQ(groupNames(groupedFormats({format("l", "custom"), format("u", "Custom"), format("b", "beta")})),
              QStringList({"Custom", "beta", "custom"}));
    EXPECT_TRUE(groupedFormats({}).empty());
    // The built-in formats use just the fixed groups, so this pins that whole order, including the
    // three groups the shuffled input above lacks.
    EXPECT_EQ(groupNames(groupedFormats(ColorFormat::builtIn())),
              QStringList({"Web", "CSS", "Swift", "Android", "Other"}));
}

TEST(ReadoutOps, AddRemoveAndMove) {
    const auto all = ColorFormat::builtIn();
    const QStringList four = {"hex", "css-rgb", "css-hsl", "css-oklch"};
    EXPECT_EQ(ReadoutOps::added(four, "swiftui"),
              QStringList({"hex", "css-rgb", "css-hsl", "css-oklch", "swiftui"}));
    // Removal works by id and not by position, so both copies of "hex" go in one call.
    EXPECT_EQ(ReadoutOps::removed({"hex", "css-rgb", "hex"}, "hex"), QStringList({"css-rgb"}));
    EXPECT_EQ(ReadoutOps::moved(four, all, {3}, 0), QStringList({"css-oklch", "hex", "css-rgb", "css-hsl"}));
    // The target is a gap counted before the moved rows are taken out. With four rows, gap 4 lies
    // after the last one, so "hex" ends up at the end.
    EXPECT_EQ(ReadoutOps::moved(four, all, {0}, 4), QStringList({"css-rgb", "css-hsl", "css-oklch", "hex"}));
    // Several rows move as a block and keep their order: rows 0 and 1 dropped at gap 3 land just
    // before "css-oklch", which was row 3.
    EXPECT_EQ(ReadoutOps::moved(four, all, {0, 1}, 3),
              QStringList({"css-hsl", "hex", "css-rgb", "css-oklch"}));
    // Only a list of exactly one id keeps its last row, whether that id has a row or not.
    EXPECT_FALSE(ReadoutOps::canRemove({"hex"}));
    EXPECT_TRUE(ReadoutOps::canRemove({"custom-gone", "hex"}));
    // An empty list passes too, because the rule blocks a size of exactly one and does not ask for
    // at least two.
    EXPECT_TRUE(ReadoutOps::canRemove({}));
    EXPECT_EQ(ReadoutOps::available(four, all).size(), all.size() - 4);
}

TEST(ReadoutOps, DragWithAnIdThatNamesNoFormatMovesTheShownRows) {
    const auto all = ColorFormat::builtIn();
    // Rows: Hex, RGB, HSL; "custom-gone" has none.
    const QStringList list = {"hex", "custom-gone", "css-rgb", "css-hsl"};
    // Sources and targets are row numbers, not list indexes. Row 2 is "css-hsl", which sits at
    // index 3 of the list because the id without a row takes up index 1.
    EXPECT_EQ(ReadoutOps::moved(list, all, {2}, 0),
              QStringList({"css-hsl", "hex", "custom-gone", "css-rgb"}));
    // Gap 2 is the one before row 2, "css-hsl", so "hex" goes between "css-rgb" and "css-hsl".
    // Reading the 2 as a list index would have put it before "css-rgb".
    EXPECT_EQ(ReadoutOps::moved(list, all, {0}, 2),
              QStringList({"custom-gone", "css-rgb", "hex", "css-hsl"}));
    // Gap 3 is past the last of three rows and means the end of the whole list. The hidden id
    // stays behind "hex", its neighbour.
    EXPECT_EQ(ReadoutOps::moved(list, all, {1}, 3),
              QStringList({"hex", "custom-gone", "css-hsl", "css-rgb"}));
}

TEST(FormatEditorRules, ValidityPreviewAndSaving) {
    const struct {
        const char* name;
        const char* templ;
        bool valid;
    } cases[] = {
        {"Mine", "{hex}", true}, {"Mine", "", false},   {" \t ", "{hex}", false},
        {"Mine", "   ", true},   {" Mine ", "x", true}, {"", "x", false},
    };
    // Name and template are judged differently: a name of nothing but white space is refused,
    // while a template of three spaces is accepted and only an empty one fails.
    for (const auto& c : cases) {
        const ColorFormat f{"custom-1", QString::fromUtf8(c.name), QString::fromUtf8(c.templ), "Custom",
                            false};
        EXPECT_EQ(FormatEditorRules::isValid(f), c.valid) << c.name << "|" << c.templ;
    }
    // A template may hold 64 KiB of UTF-8, counted in bytes, not characters.
    const std::pair<QString, bool> sizes[] = {
        {QString(65536, u'a'), true},
        {QString(65537, u'a'), false},
        {QString(21845, u'€'), true},  // 65,535 bytes
        {QString(21846, u'€'), false}, // 65,538 bytes in 21,846 characters
        {QString(16384, u'a') + QString(8192, u'é') + QString(10922, u'€'), true}, // 65,534 bytes
        {QString(2'000'000, u'a'), false},
    };
    // The sizes sit close to 65,536 bytes on either side. The mixed string adds up as 16,384 × 1 +
    // 8,192 × 2 + 10,922 × 3 = 65,534 bytes, so it fits, which a check assuming one fixed width
    // for every character could get wrong.
    for (const auto& [templ, fits] : sizes) {
        const ColorFormat f{"custom-1", "Big", templ, "Custom", false};
        EXPECT_EQ(FormatEditorRules::isValid(f), fits) << templ.toUtf8().size() << " bytes";
        // The problem text must be empty exactly when the size fits, so the editor cannot refuse a
        // template for its size without a message to show.
        EXPECT_EQ(FormatEditorRules::templateProblem(templ).isEmpty(), fits);
    }
    EXPECT_EQ(FormatEditorRules::templateProblem(QString(70000, u'x')),
              QStringLiteral(
                  "This template is larger than 64 KB, the most a format can hold. Shorten it to save it."));
    // In decimal the channels are 13, 117 and 238. The first has a leading zero in hex, so a
    // formatter that drops the padding would be noticed.
    const ColorValue color = ColorValue::sRGB8(0x0D, 0x75, 0xEE);
    // The dash stands in for an empty template only. Spaces are a real template and come back
    // unchanged, in line with the validity rule.
    EXPECT_EQ(FormatEditorRules::preview("", color), QStringLiteral("—"));
    EXPECT_EQ(FormatEditorRules::preview("   ", color), QStringLiteral("   "));
    // A token that is not known stays in the output as typed, braces included, so a misspelling is
    // visible in the preview.
    EXPECT_EQ(FormatEditorRules::preview("#{HEX} {nope}", color), QStringLiteral("#0D75EE {nope}"));
    EXPECT_EQ(FormatEditorRules::describe("r"), QStringLiteral("red 0-255"));
    // Token names are case-sensitive: "r" has a description, while "R" is no token and gives an
    // empty string.
    EXPECT_EQ(FormatEditorRules::describe("R"), QString());
    int tokens = 0;
    for (const auto& [group, list] : FormatEditorRules::tokenGroups())
        tokens += int(list.size());
    // These totals pin the token table. Adding or dropping a token or a group has to be matched
    // here.
    EXPECT_EQ(FormatEditorRules::tokenGroups().size(), 9u);
    EXPECT_EQ(tokens, 39);
    // Saving forces the group to "Custom", whatever the format came with, here "Web". Name and
    // template keep their outer spaces, so nothing is trimmed on the way to the library.
    const ColorFormat saved = FormatEditorRules::saved({"custom-1", " Mine ", "a ", "Web", false});
    EXPECT_EQ(saved.group, QStringLiteral("Custom"));
    EXPECT_EQ(saved.name, QStringLiteral(" Mine "));
    EXPECT_EQ(saved.templateText, QStringLiteral("a "));
}

// Opens the formats pane for each test with a known colour and a fake app directory, so that app
// names do not depend on what the machine has installed. Only two apps are known to the fake; the
// rule label test relies on other ids being unknown to it.
class FormatsPane : public SettingsWindowTest {
protected:
    FakeApplicationDirectory directory;

    void SetUp() override {
        SettingsWindowTest::SetUp();
        // The fake has to be in place before the pane is shown, or the pane could pick up its app
        // names from the real directory.
        ApplicationDirectory::setSharedForTesting(&directory);
        directory.apps.insert("org.gnome.TextEditor", {"org.gnome.TextEditor", "Text Editor", ""});
        directory.apps.insert("jetbrains-studio", {"jetbrains-studio", "Android Studio", ""});
        state->setCurrentColor(ColorValue::sRGB8(0x0D, 0x75, 0xEE));
        controller->show(SettingsTab::formats);
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use the pane
        // without checking it again.
        ASSERT_TRUE(formats());
    }
    void TearDown() override {
        // The base class goes first, so whatever it takes down still finds the fake. The shared
        // pointer is cleared afterwards, before the fixture and its directory member are
        // destroyed.
        SettingsWindowTest::TearDown();
        ApplicationDirectory::setSharedForTesting(nullptr);
    }
    FormatsSettings* formats() { return paneAs<FormatsSettings>(); }
    FormatEditor* editor() { return formats()->editorForTesting(); }
    // Text is trimmed so that comparisons do not depend on any padding around an entry.
    QStringList pickerEntries(QComboBox* picker) {
        QStringList entries;
        for (int i = 0; i < picker->count(); ++i)
            entries.append(picker->itemText(i).trimmed());
        return entries;
    }
};

TEST_F(FormatsPane, DefaultPickerListsGroupsWithSamples) {
    QComboBox* picker = formats()->defaultPickerForTesting();
    const QStringList entries = pickerEntries(picker);
    EXPECT_EQ(entries.value(0), QStringLiteral("Web"));
    EXPECT_EQ(entries.value(1), QStringLiteral("Hex  ·  #0D75EE"));
    EXPECT_EQ(picker->currentData().toString(), QStringLiteral("hex"));
    QStringList headers;
    // Group headings are marked by a value in the role after the one that holds the format id.
    // They are ordinary items of the combo box otherwise, and so share its index range with the
    // formats.
    for (int i = 0; i < picker->count(); ++i)
        if (picker->itemData(i, Qt::UserRole + 1).isValid()) headers.append(picker->itemText(i));
    EXPECT_EQ(headers, QStringList({"Web", "CSS", "Swift", "Android", "Other"}));

    const int oklch = picker->findData(QStringLiteral("css-oklch"));
    picker->setCurrentIndex(oklch);
    // Qt emits activated only for a choice made by the user. Setting the index from code does not,
    // so the signal is sent by hand to stand for the click.
    emit picker->activated(oklch);
    EXPECT_EQ(settings.defaultFormatID(), QStringLiteral("css-oklch"));

    // The samples follow the current colour.
    state->setCurrentColor(ColorValue::sRGB8(0xFF, 0, 0));
    EXPECT_TRUE(
        pickerEntries(formats()->defaultPickerForTesting()).contains(QStringLiteral("Hex  ·  #FF0000")));
}

TEST_F(FormatsPane, ReadoutListRowsAndEdits) {
    ReadoutList* list = formats()->readoutListForTesting();
    EXPECT_EQ(list->rowTitlesForTesting(), QStringList({"Hex", "RGB", "HSL", "OKLCH"}));
    // One call has to update both sides: the order stored in settings and the rows shown.
    list->move({3}, 0);
    EXPECT_EQ(settings.readoutFormatIDs(), QStringList({"css-oklch", "hex", "css-rgb", "css-hsl"}));
    EXPECT_EQ(list->rowTitlesForTesting(), QStringList({"OKLCH", "Hex", "RGB", "HSL"}));

    // An id without a format: no row, but it counts for the last-row rule.
    settings.setReadoutFormatIDs({"custom-gone", "hex"});
    EXPECT_EQ(list->rowTitlesForTesting(), QStringList({"Hex"}));
    ASSERT_TRUE(list->removeButtonForTesting(0));
    EXPECT_TRUE(list->removeButtonForTesting(0)->isEnabled());
    list->removeButtonForTesting(0)->click();
    // The wait allows for a removal that is carried out on a later pass of the event loop and not
    // within the click itself.
    EXPECT_TRUE(
        testing::waitUntil([&] { return settings.readoutFormatIDs() == QStringList({"custom-gone"}); }));
    // The remaining id names no format, so the stored list holds one entry while the widget shows
    // no row.
    EXPECT_TRUE(list->rowTitlesForTesting().isEmpty());

    settings.setReadoutFormatIDs({"hex"});
    EXPECT_FALSE(list->removeButtonForTesting(0)->isEnabled());
    // The add menu offers what is not listed, by group, and appends.
    QMenu* menu = list->addButtonForTesting()->menu();
    QAction* rgb = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("RGB")) rgb = action;
    ASSERT_TRUE(rgb);
    // Formats that are already listed must not be offered, which keeps the menu from adding an id
    // twice.
    for (QAction* action : menu->actions())
        EXPECT_NE(action->text(), QStringLiteral("Hex"));
    rgb->trigger();
    EXPECT_TRUE(testing::waitUntil([&] {
        return settings.readoutFormatIDs() == QStringList({"hex", "css-rgb"});
    }));

    QStringList allIDs;
    for (const ColorFormat& f : ColorFormat::builtIn())
        allIDs.append(f.id);
    settings.setReadoutFormatIDs(allIDs);
    // With every built-in format listed and no custom ones saved, there is nothing left to add.
    EXPECT_FALSE(list->addButtonForTesting()->isEnabled());
}

TEST_F(FormatsPane, NewDuplicateAndEditOpenTheEditor) {
    formats()->newFormat();
    ASSERT_TRUE(editor());
    EXPECT_TRUE(editor()->isNewForTesting());
    EXPECT_EQ(editor()->title(), QStringLiteral("New Format"));
    EXPECT_EQ(editor()->saveButtonForTesting()->text(), QStringLiteral("&Add"));
    EXPECT_EQ(editor()->nameFieldForTesting()->text(), QStringLiteral("My format"));
    // Proposed, not typed: the first key typed replaces it.
    EXPECT_EQ(editor()->nameFieldForTesting()->selectedText(), QStringLiteral("My format"));
    EXPECT_EQ(editor()->templateFieldForTesting()->text(), QStringLiteral("rgb({r} {g} {b})"));
    // The generated id is "custom-" and eight lowercase hex digits, a form that none of the
    // built-in ids used in these tests has.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^custom-[0-9a-f]{8}$"))
                    .match(editor()->formatForTesting().id)
                    .hasMatch());
    editor()->cancelButtonForTesting()->click();
    EXPECT_TRUE(library->customFormats().empty());

    // A built-in format is duplicated into a new one with its own id, so saving adds to the
    // library and leaves the original Hex as it was.
    formats()->duplicate(ColorFormat::hex());
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->nameFieldForTesting()->text(), QStringLiteral("Hex copy"));
    EXPECT_EQ(editor()->templateFieldForTesting()->text(), QStringLiteral("#{HEX}"));
    EXPECT_NE(editor()->formatForTesting().id, QStringLiteral("hex"));
    editor()->saveButtonForTesting()->click();
    ASSERT_EQ(library->customFormats().size(), 1u);
    // Taken by value, because it is used again after later saves have changed the library's list.
    const ColorFormat copy = library->customFormats()[0];
    EXPECT_EQ(copy.name, QStringLiteral("Hex copy"));
    EXPECT_EQ(copy.group, QStringLiteral("Custom"));
    EXPECT_EQ(ColorFormat::hex().name, QStringLiteral("Hex"));
    EXPECT_TRUE(pickerEntries(formats()->defaultPickerForTesting()).contains(QStringLiteral("Custom")));

    // Edit: not new; saving replaces it in place.
    library->saveCustomFormat({"custom-00000002", "Second", "{r}", "Custom", false});
    // A second format was saved first so that position means something: if saving removed the old
    // entry and appended the new one, the renamed format would be at index 1 instead of 0.
    formats()->edit(copy);
    ASSERT_TRUE(editor());
    EXPECT_FALSE(editor()->isNewForTesting());
    EXPECT_EQ(editor()->saveButtonForTesting()->text(), QStringLiteral("&Save"));
    editor()->nameFieldForTesting()->setText(QStringLiteral("  Renamed "));
    editor()->saveButtonForTesting()->click();
    ASSERT_EQ(library->customFormats().size(), 2u);
    EXPECT_EQ(library->customFormats()[0].id, copy.id);
    EXPECT_EQ(library->customFormats()[0].name, QStringLiteral("  Renamed "));
}

TEST_F(FormatsPane, EditorValidityPreviewAndTokens) {
    if (!onX11()) GTEST_SKIP() << "focus needs an X display";
    ASSERT_TRUE(shownAndExposed());
    formats()->newFormat();
    FormatEditor* sheet = editor();
    ASSERT_TRUE(testing::waitUntil([&] { return sheet->isVisible(); }));
    sheet->templateFieldForTesting()->clear();
    EXPECT_EQ(sheet->previewLabelForTesting()->text(), QStringLiteral("—"));
    EXPECT_FALSE(sheet->saveButtonForTesting()->isEnabled());
    // An unclosed bracket is still a valid template, since the editor checks only for emptiness
    // and size and not for the syntax of the result.
    sheet->templateFieldForTesting()->setText(QStringLiteral("rgb("));
    EXPECT_TRUE(sheet->saveButtonForTesting()->isEnabled());
    sheet->nameFieldForTesting()->setFocus();
    // The cursor goes to the start, and focus to the other field, to show that neither decides
    // where a token lands. It is appended: "rgb(" becomes "rgb({r}", and with red at 0x0D the
    // preview reads "rgb(13".
    sheet->templateFieldForTesting()->setCursorPosition(0);
    QAction* red = nullptr;
    for (QAction* action : sheet->tokenMenuForTesting()->actions())
        if (action->text() == QStringLiteral("{r}  red 0-255")) red = action;
    ASSERT_TRUE(red);
    red->trigger();
    EXPECT_EQ(sheet->templateFieldForTesting()->text(), QStringLiteral("rgb({r}"));
    // Choosing a token hands focus back to the template, so that typing can go on there.
    EXPECT_TRUE(testing::waitUntil([&] { return sheet->templateFieldForTesting()->hasFocus(); }));
    EXPECT_EQ(sheet->previewLabelForTesting()->text(), QStringLiteral("rgb(13"));
    EXPECT_EQ(sheet->hexLabelForTesting()->text(), QStringLiteral("#0d75ee"));
    // The open editor follows the current colour without being reopened: red goes from 13 to 255.
    state->setCurrentColor(ColorValue::sRGB8(0xFF, 0, 0));
    EXPECT_EQ(sheet->previewLabelForTesting()->text(), QStringLiteral("rgb(255"));
    sheet->nameFieldForTesting()->setText(QStringLiteral(" \t"));
    EXPECT_FALSE(sheet->saveButtonForTesting()->isEnabled());
    sheet->nameFieldForTesting()->setText(QStringLiteral("Red"));
    sheet->templateFieldForTesting()->setText(QStringLiteral("{r} / {p3.hex}"));
    testing::nextEventLoopPass();
    sheet->grab().save(testing::artifactPath(QStringLiteral("settings-format-editor.png")));
    // Escape asks first, the typing being lost; "Keep Editing" keeps the
    // sheet, "Discard" closes it without saving.
    dialogs.nextButton = 1;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the sheet itself and not to a text field, so it is the sheet's own handling
    // of Escape that is tested.
    QApplication::sendEvent(sheet, &escape);
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].message, QStringLiteral("Discard what you typed?"));
    EXPECT_TRUE(sheet->isVisible());
    dialogs.nextButton = 0;
    // A new event is built because the first one still carries the accepted state left by its
    // delivery.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(sheet, &again);
    // The editor goes away some time after the key is handled, so the pane is asked for it and the
    // old sheet pointer is no longer used.
    EXPECT_TRUE(testing::waitUntil([&] { return !formats()->editorForTesting(); }));
    EXPECT_TRUE(library->customFormats().empty());
}

TEST_F(FormatsPane, EditorRefusesATemplateOverTheLimit) {
    ASSERT_TRUE(shownAndExposed());
    formats()->newFormat();
    FormatEditor* sheet = editor();
    ASSERT_TRUE(testing::waitUntil([&] { return sheet->isVisible(); }));
    EXPECT_FALSE(sheet->problemLabelForTesting()->isVisible());
    // 22,000 euro signs are 66,000 bytes, within the field's character limit.
    sheet->templateFieldForTesting()->setText(QString(22000, u'€'));
    // If the field had cut the text, the byte count could have fallen under the limit and the
    // checks below would prove nothing.
    ASSERT_EQ(sheet->templateFieldForTesting()->text().size(), 22000);
    EXPECT_TRUE(sheet->problemLabelForTesting()->isVisible());
    EXPECT_EQ(sheet->problemLabelForTesting()->text(),
              QStringLiteral(
                  "This template is larger than 64 KB, the most a format can hold. Shorten it to save it."));
    EXPECT_FALSE(sheet->saveButtonForTesting()->isEnabled());
    testing::nextEventLoopPass();
    sheet->grab().save(testing::artifactPath(QStringLiteral("settings-format-editor-too-large.png")));
    // Return (the default button) and a direct save both do nothing.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(sheet, &enter);
    // Calling save directly bypasses the disabled button, so the method has to check validity
    // itself.
    sheet->save();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(library->customFormats().empty());

    // At 300 bytes the template fits again. The message has to go and the button has to recover in
    // the same open sheet.
    sheet->templateFieldForTesting()->setText(QString(100, u'€'));
    EXPECT_FALSE(sheet->problemLabelForTesting()->isVisible());
    ASSERT_TRUE(sheet->saveButtonForTesting()->isEnabled());
    sheet->saveButtonForTesting()->click();
    ASSERT_EQ(library->customFormats().size(), 1u);
    EXPECT_EQ(library->customFormats()[0].templateText, QString(100, u'€'));
}

TEST_F(FormatsPane, DeletingAsksAndADeletedFormatShowsAsMissing) {
    const ColorFormat mine{"custom-0000000a", "Mine", "{r}", "Custom", false};
    library->saveCustomFormat(mine);
    // The format is put to use in both places before it is deleted, as the default and in an app
    // rule, so that both are left with an id that names nothing.
    settings.setDefaultFormatID(mine.id);
    SmartFormatRules rules = settings.smartFormat();
    rules.rules.insert("org.gnome.TextEditor", mine.id);
    settings.setSmartFormat(rules);

    // The index follows the button order checked below: 1 is "Cancel", 0 is "Delete".
    dialogs.nextButton = 1;
    formats()->deleteFormat(mine);
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].message, QStringLiteral("Delete “Mine”?"));
    EXPECT_EQ(dialogs.alerts[0].buttons, QStringList({"Delete", "Cancel"}));
    EXPECT_EQ(library->customFormats().size(), 1u);
    dialogs.nextButton = 0;
    formats()->deleteFormat(mine);
    EXPECT_TRUE(library->customFormats().empty());

    // Both pickers show the id that names nothing as one missing entry, and copying uses Hex.
    EXPECT_EQ(formats()->defaultPickerForTesting()->currentText(), missingFormatLabel);
    // Deleting a format does not rewrite the settings that refer to it. The stored id stays, and
    // the fallback to Hex happens only when the format is resolved.
    EXPECT_EQ(settings.defaultFormatID(), mine.id);
    auto* rulePicker =
        formats()->rulesHostForTesting()->findChild<QComboBox*>(QString(), Qt::FindChildrenRecursively);
    bool ruleShowsMissing = false;
    // The right picker is found by its accessible name, which is the app's display name and not
    // its id.
    for (QComboBox* picker : formats()->rulesHostForTesting()->findChildren<QComboBox*>())
        if (picker->accessibleName() == QStringLiteral("Text Editor"))
            ruleShowsMissing = picker->currentText() == missingFormatLabel;
    EXPECT_TRUE(rulePicker);
    EXPECT_TRUE(ruleShowsMissing);
    EXPECT_EQ(state->resolvedFormat(QStringLiteral("org.gnome.TextEditor")).id, QStringLiteral("hex"));
}

TEST_F(FormatsPane, RuleRowsAreLabelledAndSorted) {
    SmartFormatRules rules = settings.smartFormat();
    rules.rules.insert("com.jetbrains.", "css-rgb");
    rules.rules.insert("com.acme.", "css-rgb");
    rules.rules.insert("org.example.Unknown", "hex");
    rules.rules.insert("org.gnome.TextEditor", "hex");
    settings.setSmartFormat(rules);
    const QList<std::pair<QString, QString>> labels = formats()->ruleLabelsForTesting();
    // A key ending in a dot stands for a family of apps and gets a group label, with the key
    // beside it. An id the directory does not know is its own label, with nothing beside it. The
    // order ignores case, or "Text Editor" would come before "org.example.Unknown". The Android
    // Studio row was not added here; it comes from the rules already in the settings.
    const QList<std::pair<QString, QString>> expected = {
        {"All com.acme apps", "com.acme."},      {"Android Studio", "jetbrains-studio"},
        {"JetBrains IDEs", "com.jetbrains."},    {"org.example.Unknown", ""},
        {"Text Editor", "org.gnome.TextEditor"},
    };
    EXPECT_EQ(labels, expected);

    formats()->removeRule("com.acme.");
    EXPECT_FALSE(settings.smartFormat().rules.contains("com.acme."));
    formats()->setRuleFormat("com.jetbrains.", "swiftui");
    EXPECT_EQ(settings.smartFormat().rules.value("com.jetbrains."), QStringLiteral("swiftui"));
}

TEST_F(FormatsPane, AddingApps) {
    directory.runningApps = {{ownBundleID(), "Tessik", {}},
                             {"org.gnome.TextEditor", "Text Editor", {}},
                             {"org.zed.Zed", "zed", {}},
                             {"XMessage", "", {}},
                             {"jetbrains-studio", "Android Studio", {}}, // has a built-in rule
                             {"org.acme.Tool", "Acme", {}}};
    SmartFormatRules rules = settings.smartFormat();
    rules.rules.insert("org.gnome.", "hex"); // a prefix hides nothing
    settings.setSmartFormat(rules);
    // Two of the six entries drop out: the app itself, and the one whose exact id has a rule
    // already. The rest are sorted by name: the nameless XMessage first, then Acme, Text Editor
    // and zed.
    const auto running = SmartRules::runningApps(settings.smartFormat(), directory);
    QStringList ids;
    for (const auto& app : running)
        ids.append(app.id);
    EXPECT_EQ(ids, QStringList({"XMessage", "org.acme.Tool", "org.gnome.TextEditor", "org.zed.Zed"}));

    settings.setDefaultFormatID("css-oklch");
    // A new rule copies the default format at the moment it is added. Changing the default
    // afterwards must leave the rule at "css-oklch".
    formats()->addRunningApp("org.zed.Zed");
    EXPECT_EQ(settings.smartFormat().rules.value("org.zed.Zed"), QStringLiteral("css-oklch"));
    settings.setDefaultFormatID("hex");
    EXPECT_EQ(settings.smartFormat().rules.value("org.zed.Zed"), QStringLiteral("css-oklch"));

    const struct {
        std::optional<QString> typed;
        std::optional<QString> key;
    } typedCases[] = {
        {QStringLiteral("  com.acme.tool \t"), QStringLiteral("com.acme.tool")},
        {QStringLiteral("   "), std::nullopt},
        {std::nullopt, std::nullopt}, // Cancel
    };
    for (const auto& c : typedCases) {
        const auto before = settings.smartFormat();
        // Replaces the question to the user. An absent value means Cancel, which has to be told
        // apart from text that is merely blank, though both leave the rules untouched.
        formats()->promptForKey = [&] { return c.typed; };
        formats()->addTypedKey();
        if (c.key) {
            EXPECT_EQ(settings.smartFormat().rules.value(*c.key), QStringLiteral("hex"));
            // Growth by exactly one shows that the key was stored trimmed and not also as typed.
            EXPECT_EQ(settings.smartFormat().rules.size(), before.rules.size() + 1);
        } else {
            EXPECT_EQ(settings.smartFormat(), before);
        }
    }
    // A typed key that has a rule gets the default format again.
    formats()->promptForKey = [] { return QStringLiteral("org.zed.Zed"); };
    formats()->addTypedKey();
    EXPECT_EQ(settings.smartFormat().rules.value("org.zed.Zed"), QStringLiteral("hex"));
}

TEST_F(FormatsPane, RestoringDefaultsKeepsTheToggle) {
    formats()->smartToggleForTesting()->click();
    EXPECT_FALSE(settings.smartFormat().isEnabled);
    // Rules can be added while the feature is switched off. This one serves as the trace that
    // restoring has to wipe out.
    formats()->addRunningApp("org.zed.Zed");
    dialogs.nextButton = 1;
    formats()->restoreDefaultRules();
    EXPECT_TRUE(settings.smartFormat().rules.contains("org.zed.Zed"));
    dialogs.nextButton = 0;
    formats()->restoreDefaultRules();
    ASSERT_EQ(dialogs.alerts.size(), 2);
    EXPECT_EQ(dialogs.alerts[1].message, QStringLiteral("Restore the default app rules?"));
    // Restoring replaces the whole rule set and does not merge, so the added rule is gone. Only
    // the rules are reset: the switch turned off at the start stays off, in settings and on
    // screen.
    EXPECT_EQ(settings.smartFormat().rules, SmartFormatRules::defaultRules());
    EXPECT_FALSE(settings.smartFormat().isEnabled);
    EXPECT_FALSE(formats()->smartToggleForTesting()->isChecked());
}

// A custom format's row short of room: its name gives way first, down to a
// few letters, while its template and its sample stay whole.
TEST_F(FormatsPane, ALongNameGivesWayBeforeTheTemplateAndTheSample) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    const struct {
        ColorFormat format;
        bool nameShortened;
    } rows[] = {
        {{"custom-0000000c", "Kotlin Compose color with alpha for the design system, with the token's name",
          "rgba({r}, {g}, {b}, {alpha})", "Custom", false},
         true},
        {{"custom-0000000d", "Hex copy", "#{HEX}", "Custom", false}, false},
    };
    for (const auto& row : rows)
        library->saveCustomFormat(row.format);
    window().resize(640, 780);
    ASSERT_TRUE(shownAndExposed());
    // A window manager may not grant the exact size, so any width up to 700 will do. The result of
    // the wait is not checked.
    testing::waitUntil([&] { return window().width() <= 700; }, 1000);
    testing::nextEventLoopPass();
    // Rows replaced during the two saves stay children of the pane until their deferred deletion
    // runs. Without this the search below would count them too, and the size check would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the rows of earlier lists
    const QList<QWidget*> shown = formats()->findChildren<QWidget*>(QStringLiteral("customFormat"));
    ASSERT_EQ(shown.size(), qsizetype(std::size(rows)));
    // Rows are matched to the cases by position, so the pane has to list custom formats in the
    // order they were saved.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const auto text = [&](const char* name) {
            return shown[i]->findChild<MiddleElidedLabel*>(QString::fromLatin1(name));
        };
        ASSERT_TRUE(text("customName") && text("customTemplate") && text("customSample"));
        EXPECT_EQ(text("customName")->isShortened(), rows[i].nameShortened)
            << text("customName")->shownText().toStdString();
        // The lower bound keeps the name from being squeezed to nothing, which the shortened flag
        // alone would not reveal.
        EXPECT_GE(text("customName")->width(), 40);
        EXPECT_FALSE(text("customTemplate")->isShortened())
            << text("customTemplate")->shownText().toStdString();
        EXPECT_FALSE(text("customSample")->isShortened()) << text("customSample")->shownText().toStdString();
    }
    screenshot(QStringLiteral("settings-formats-narrow.png"));
}

TEST_F(FormatsPane, Screenshot) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    // Adds a custom format and, below, a rule for a family of apps, so that the picture includes
    // these kinds of row.
    library->saveCustomFormat({"custom-0000000b", "Tailwind arbitrary", "bg-[#{hex}]", "Custom", false});
    SmartFormatRules rules = settings.smartFormat();
    rules.rules.insert("com.jetbrains.", "css-rgb");
    settings.setSmartFormat(rules);
    window().resize(753, 780);
    ASSERT_TRUE(shownAndExposed());
    testing::waitUntil([&] { return window().height() == 780; }, 1000);
    screenshot(QStringLiteral("settings-formats.png"));
}

} // namespace
} // namespace tessik::settingstest

#include <QProcess>
#include <QStandardPaths>

namespace tessik::settingstest {
namespace {

// The desktop's own directory: a running X11 client is offered by its window
// class and, once chosen, has a rule with the default format.
TEST_F(SettingsWindowTest, RunningX11ClientIsOfferedAndAdded) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    if (QStandardPaths::findExecutable(QStringLiteral("xmessage")).isEmpty())
        GTEST_SKIP() << "needs xmessage";
    XdgApplicationDirectory directory;
    QProcess client;
    client.start(QStringLiteral("xmessage"),
                 {QStringLiteral("-geometry"), QStringLiteral("+40+40"), QStringLiteral("a running client")});
    ASSERT_TRUE(client.waitForStarted());
    const auto listed = [&] {
        // The id to look for is the client's window class, "Xmessage", which differs in case from
        // the name of the program started.
        for (const ListedApplication& app : directory.running())
            if (app.id == QStringLiteral("Xmessage")) return true;
        return false;
    };
    // The client has to map its window before it can be listed, so this wait is given up to ten
    // seconds.
    EXPECT_TRUE(testing::waitUntil(listed, 10000));

    controller->show(SettingsTab::formats);
    auto* formats = paneAs<FormatsSettings>();
    ASSERT_TRUE(formats);
    formats->directory = &directory;
    QMenu* menu = formats->addAppButtonForTesting()->menu();
    // The menu is never opened here. Sending the signal by hand makes it refresh its entries,
    // which is needed after the directory was swapped.
    emit menu->aboutToShow();
    QAction* xmessage = nullptr;
    for (QAction* action : menu->actions()) {
        EXPECT_NE(action->text(), QStringLiteral("app.tessik"));
        if (action->text() == QStringLiteral("Xmessage")) xmessage = action;
    }
    ASSERT_TRUE(xmessage);
    // Changed after the menu was filled but before the choice, which shows that the default is
    // read when the entry is triggered.
    settings.setDefaultFormatID(QStringLiteral("css-rgb"));
    xmessage->trigger();
    EXPECT_TRUE(testing::waitUntil([&] {
        return settings.smartFormat().rules.value(QStringLiteral("Xmessage")) == QStringLiteral("css-rgb");
    }));
    // With its rule in place the client is no longer offered.
    emit menu->aboutToShow();
    for (QAction* action : menu->actions())
        EXPECT_NE(action->text(), QStringLiteral("Xmessage"));
    client.kill();
    // Waiting after the kill lets the process end before its QProcess object is destroyed, which
    // Qt would otherwise warn about.
    client.waitForFinished();
}

} // namespace
} // namespace tessik::settingstest
