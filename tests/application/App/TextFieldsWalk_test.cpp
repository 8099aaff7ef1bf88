// Every text field of the program's windows, found in their widget trees
// (line fields, and with them the line of every editable combo box and spin
// box, plain and rich text editors), takes a megabyte of emoji, combining
// marks, flags, line breaks and a lone surrogate pasted into it, and is
// committed as a user commits it: Return, Ctrl+Return in a dialog's note,
// the page's Save. Each field holds the text rule: the paste is cut to the
// field's bound, which the field says, and what it says is its accessible
// description; every field has an accessible name. What reaches the library
// and the preferences is valid Unicode, every name one line, and what came
// of the paste is its start, cut between characters.

#include "AppDelegateTestSupport.h"

#include "Dock/DockController.h"
#include "Extract/ExtractSheet.h"
#include "MainWindow/Inspector/ColorAnalysisSections.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/MainWindowModel.h"
#include "MainWindow/Palette/PalettePageActions.h"
#include "MainWindow/Sidebar/Sidebar.h"
#include "MenuBar/MenuBarPanel.h"
#include "MenuBar/StatusItemController.h"
#include "Palettes/NameBound.h"
#include "Palettes/ValidUnicode.h"
#include "SettingsWindow/FormatsSettings.h"
#include "SettingsWindow/SettingsWindow.h"
#include "SettingsWindow/SettingsWindowController.h"
#include "Views/AllFormatsSheet.h"
#include "Views/TextEntry.h"
#include "Views/ViewStyle.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextEdit>
#include <QTimer>

using namespace tessik;
using namespace tessik::apptest;

namespace {

// Where a text came of the paste: it starts so.
const QString pasteStart = QStringLiteral("Zq ");

QString megabyte() {
    const QString family = QString("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString flag = QString("\U0001F1EB\U0001F1F7");
    const QString piece = pasteStart + family + QStringLiteral(" e\u0301\u0323 ") + flag + flag +
                          QStringLiteral("\nx") + QChar(0xD83C) + QStringLiteral(" y\n");
    return piece.repeated(1'000'000 / piece.size());
}

bool endsBetweenCharacters(const QString& whole, qsizetype at) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(whole).left(at + 2).toString());
    finder.setPosition(at);
    return finder.isAtBoundary();
}

bool holdsALineBreak(const QString& text) {
    for (const QChar c : text)
        if ((c >= u'\n' && c <= u'\r') || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029))
            return true;
    return false;
}

QString describe(const QWidget* field) {
    return QString::fromLatin1(field->metaObject()->className()) + QLatin1Char(' ') + field->objectName() +
           QStringLiteral(" “") + field->accessibleName() + QStringLiteral("” in ") +
           QString::fromLatin1(field->window()->metaObject()->className()) + QLatin1Char(' ') +
           field->window()->objectName();
}

class TextFieldsWalk : public DelegateTest {
protected:
    const QString paste = megabyte();
    // The paste as the rule makes a name of it, and other text.
    const QString nameForm = NameBound::cut(paste, paste.size());
    const QString textForm = ValidUnicode::text(paste);
    QList<QPointer<QWidget>> seen;
    QStringList walked;
    int fromPaste = 0;   // texts stored that came of the paste
    int heldAtBound = 0; // fields the paste was cut to their bound in

    static QList<QWidget*> fieldsIn(QWidget* root) {
        QList<QWidget*> fields;
        for (QWidget* widget : root->findChildren<QWidget*>())
            if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
                qobject_cast<QTextEdit*>(widget))
                fields.append(widget);
        return fields;
    }

    static bool readOnly(QWidget* field) {
        if (auto* line = qobject_cast<QLineEdit*>(field)) return line->isReadOnly();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) return plain->isReadOnly();
        return static_cast<QTextEdit*>(field)->isReadOnly();
    }

    static bool focus(QWidget* field) {
        QWidget* window = field->window();
        if (!window->isActiveWindow()) {
            window->raise();
            window->activateWindow();
            waitUntil([&] { return window->isActiveWindow(); });
        }
        field->setFocus(Qt::OtherFocusReason);
        return waitUntil([&] { return field->hasFocus(); });
    }

    // Pastes into every field under `root` not walked yet that a user can
    // type into, replacing what it held; a line field outside a dialog is
    // committed with Return at once, a dialog's fields by commit().
    void walk(QWidget* root, bool commitLines = true) {
        QList<QPointer<QWidget>> fields;
        for (QWidget* field : fieldsIn(root))
            fields.append(field);
        for (const QPointer<QWidget>& alive : fields) {
            QWidget* field = alive;
            if (!field || seen.contains(field) || !field->isVisible() || !field->isEnabled()) continue;
            seen.append(field);
            walked.append(describe(field));
            if (readOnly(field)) {
                EXPECT_FALSE(field->accessibleName().isEmpty())
                    << "no accessible name: " << describe(field).toStdString();
                continue;
            }
            if (!focus(field)) {
                ADD_FAILURE() << "no focus: " << describe(field).toStdString();
                continue;
            }
            QGuiApplication::clipboard()->setText(paste);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            const QPointer<QWidget> kept(field);
            expectHeldAtItsBound(field);
            if (!kept) continue;
            if (commitLines && qobject_cast<QLineEdit*>(field) && !qobject_cast<QDialog*>(field->window()))
                QTest::keyClick(field, Qt::Key_Return);
        }
    }

    static qsizetype lengthOf(QWidget* field) {
        if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text().size();
        if (auto* note = qobject_cast<NoteEditor*>(field)) return note->length();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
            return plain->document()->characterCount() - 1;
        return static_cast<QTextEdit*>(field)->document()->characterCount() - 1;
    }

    // The field, just pasted into, as the text rule holds it: its start up
    // to the field's bound, said, and told with the field; a name for it.
    void expectHeldAtItsBound(QWidget* given) {
        // A field whose edit the library took at once may be made anew.
        const QPointer<QWidget> field(given);
        tessik::testing::nextEventLoopPass();
        if (!field) return;
        const std::string where = describe(field).toStdString();
        // A combo box's or a spin box's line is named as its box.
        QWidget* box = field->parentWidget();
        const bool ownLine = qobject_cast<QComboBox*>(box) || qobject_cast<QAbstractSpinBox*>(box);
        EXPECT_FALSE((ownLine ? box : field.data())->accessibleName().isEmpty())
            << "no accessible name: " << where;
        if (qobject_cast<QAbstractSpinBox*>(box)) {
            // A number field refuses what is no number whole, as it always has.
            EXPECT_LE(lengthOf(field), 16) << where;
            return;
        }
        TextEntry* entry = TextEntry::of(field);
        if (!entry) {
            ADD_FAILURE() << "outside the text rule, " << lengthOf(field)
                          << " units after the paste: " << where;
            return;
        }
        const qsizetype length = lengthOf(field);
        EXPECT_LE(length, entry->most()) << where;
        // Cut between characters: at most one of the paste's clusters short.
        EXPECT_GT(length, entry->most() - 12) << where;
        const QString said = entry->saidForTesting();
        EXPECT_TRUE(said.startsWith(QStringLiteral("Only the first ")))
            << where << ": " << said.toStdString();
        EXPECT_TRUE(!said.isEmpty() && field->accessibleDescription().contains(said))
            << "what the field says is not told with it: " << where;
        if (QLabel* line = entry->lineForTesting(); line && line->isVisible()) {
            EXPECT_EQ(line->text(), said) << where;
            const QPalette ground = line->parentWidget()->palette();
            const QColor ink = line->palette().color(line->foregroundRole());
            const QColor fill = line->autoFillBackground() ? line->palette().color(line->backgroundRole())
                                                           : ground.color(QPalette::Window);
            EXPECT_GE(contrastRatio(ink, fill), 4.5) << "the line under " << where;
        } else {
            ADD_FAILURE() << "nothing said under the field: " << where;
        }
        ++heldAtBound;
    }

    // Commits a dialog as a user does: Ctrl+Return from its note, else Return
    // from its last line field. One that stays open (it refuses what it
    // holds) is closed.
    static void commit(QDialog* given) {
        // A sheet may go (deleted on closing) while its commit is handled.
        QPointer<QDialog> dialog(given);
        if (!dialog || !dialog->isVisible()) return;
        QList<QWidget*> fields;
        for (QWidget* field : fieldsIn(dialog))
            if (field->isVisible() && !readOnly(field)) fields.append(field);
        if (!fields.isEmpty()) {
            const auto note = std::find_if(fields.cbegin(), fields.cend(), [](QWidget* field) {
                return qobject_cast<QPlainTextEdit*>(field);
            });
            QWidget* last = note != fields.cend() ? *note : fields.last();
            if (focus(last))
                QTest::keyClick(last, Qt::Key_Return,
                                note != fields.cend() ? Qt::ControlModifier : Qt::NoModifier);
        }
        tessik::testing::nextEventLoopPass();
        if (dialog && dialog->isVisible()) dialog->reject();
    }

    // Walks the modal dialog `open` runs, and commits it.
    void walkModal(const std::function<void()>& open) {
        bool found = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = nullptr;
            waitUntil([&] { return (modal = QApplication::activeModalWidget()) != nullptr; });
            if (!modal) return;
            found = true;
            walk(modal);
            commit(qobject_cast<QDialog*>(modal));
        });
        open();
        EXPECT_TRUE(found) << "no dialog opened";
    }

    void expectName(const QString& name, const std::string& where) {
        EXPECT_TRUE(name.isValidUtf16()) << where;
        EXPECT_FALSE(holdsALineBreak(name)) << where;
        EXPECT_LE(name.size(), NameBound::maximumLength) << where;
        if (!name.startsWith(pasteStart)) return;
        ++fromPaste;
        // A name a palette already had is numbered: the paste's start, " 2".
        QString kept = name;
        static const QRegularExpression number(QStringLiteral(" [0-9]+$"));
        if (!nameForm.startsWith(kept)) kept.remove(number);
        EXPECT_TRUE(nameForm.startsWith(kept)) << where;
        EXPECT_TRUE(endsBetweenCharacters(nameForm, kept.size())) << where;
    }

    void expectText(const QString& text, qsizetype most, const std::string& where) {
        EXPECT_TRUE(text.isValidUtf16()) << where;
        EXPECT_LE(text.size(), most) << where;
        if (!text.startsWith(pasteStart)) return;
        ++fromPaste;
        EXPECT_TRUE(textForm.startsWith(text)) << where;
        EXPECT_TRUE(endsBetweenCharacters(textForm, text.size())) << where;
    }

    void expectHeldToTheRule(const std::string& where) {
        const std::function<void(const Palette&)> tree = [&](const Palette& palette) {
            expectName(palette.name, where + ": a palette's name");
            expectText(palette.note, NameBound::maximumNoteLength, where + ": a palette's note");
            for (const Swatch& swatch : palette.swatches) {
                expectName(swatch.name, where + ": a swatch's name");
                expectText(swatch.note, NameBound::maximumNoteLength, where + ": a swatch's note");
            }
            for (const Palette& child : palette.children)
                tree(child);
        };
        for (const Palette& palette : library().palettes())
            tree(palette);
        for (const Swatch& pick : library().history().entries)
            expectName(pick.name, where + ": a pick's name");
        for (const ColorFormat& format : library().customFormats()) {
            expectName(format.name, where + ": a format's name");
            expectText(format.templateText, FieldBound::formatTemplate, where + ": a format's template");
        }
        for (const QString& key : settings().smartFormat().rules.keys())
            expectName(key, where + ": an app rule's id");
    }
};

TEST_F(TextFieldsWalk, EveryFieldHoldsWhatIsPastedToTheRule) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launch();
    ASSERT_TRUE(waitUntil([&] { return library().isLoaded(); }));
    const QDateTime at = QDateTime::currentDateTimeUtc();
    const Swatch coral(QUuid::createUuid(), ColorValue::sRGB8(255, 127, 80), QStringLiteral("Coral"),
                       QStringLiteral("Buttons"), at);
    const Palette brand(QUuid::createUuid(), QStringLiteral("Brand"), QString(), {coral}, {}, at, at);
    library().insert(brand, QStringLiteral("Add"));
    MainWindowController& windows = *delegate->mainWindowForTesting();

    // The library window on the palette, its swatch in the inspector with
    // its note open for editing.
    state().showMainWindow(MainWindowRoute::palette(brand.id));
    QWidget* window = windows.window();
    ASSERT_TRUE(window);
    windows.model().setSelectedSwatchIDs({coral.id});
    auto* noteButton = window->findChild<QAbstractButton*>(QStringLiteral("noteButton"));
    ASSERT_TRUE(waitUntil([&] {
        return (noteButton = window->findChild<QAbstractButton*>(QStringLiteral("noteButton"))) &&
               noteButton->isVisible();
    }));
    noteButton->click();
    walk(window);
    expectHeldToTheRule("library window");

    // The inspector's sheet of every format, with its search.
    auto* analysis = window->findChild<ColorAnalysisSections*>();
    ASSERT_TRUE(analysis);
    analysis->allFormatsButtonForTesting()->click();
    ASSERT_TRUE(waitUntil([&] {
        return analysis->allFormatsSheetForTesting() && analysis->allFormatsSheetForTesting()->isVisible();
    }));
    walk(analysis->allFormatsSheetForTesting());
    analysis->allFormatsSheetForTesting()->reject();

    // The sidebar's rename field (F2 on the palette's row).
    auto* list = window->findChild<SidebarList*>();
    auto* sidebar = window->findChild<Sidebar*>();
    ASSERT_TRUE(list && sidebar);
    list->setFocus(Qt::OtherFocusReason);
    list->setCurrentRow(sidebar->rowOf(MainWindowRoute::palette(brand.id)));
    QTest::keyClick(list, Qt::Key_F2);
    ASSERT_TRUE(waitUntil([&] { return sidebar->renameField() && sidebar->renameField()->isVisible(); }));
    walk(window);
    ASSERT_TRUE(waitUntil([&] { return !sidebar->renameField(); }));
    expectHeldToTheRule("sidebar");

    // The palette page's prompts.
    walkModal([&] { PalettePage::rename(library(), brand.id); });
    walkModal([&] { PalettePage::editDescription(library(), brand.id); });
    expectHeldToTheRule("prompts");

    // The generator pages, each saved as a palette.
    for (const MainWindowRoute& route : {MainWindowRoute::scale(), MainWindowRoute::system()}) {
        windows.model().setRoute(route);
        const auto unwalked = [&] {
            for (QWidget* field : fieldsIn(window))
                if (field->isVisible() && !seen.contains(field)) return true;
            return false;
        };
        EXPECT_TRUE(waitUntil(unwalked)) << "the generator page showed no field";
        walk(window);
        if (auto* save = window->findChild<QAbstractButton*>(QStringLiteral("saveButton"));
            save && save->isVisible() && save->isEnabled()) {
            save->click();
            // The window goes on to the palette saved a moment later.
            waitUntil([&] {
                return windows.model().route() &&
                       windows.model().route()->kind == MainWindowRoute::Kind::palette;
            });
        }
        expectHeldToTheRule("generator page");
    }

    // The extraction sheet on a picture, created.
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(QColor(255, 127, 80));
    for (int y = 32; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixelColor(x, y, QColor(30, 30, 90));
    ExtractRequest request;
    request.image = picture;
    request.imageName = QStringLiteral("picture.png");
    state().showExtract(request);
    QDialog* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = windows.extractSheetForTesting()) && sheet->isVisible(); }));
    QAbstractButton* create = nullptr;
    for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>())
        if (button->text() == QStringLiteral("Create Palette")) create = button;
    ASSERT_TRUE(create);
    ASSERT_TRUE(waitUntil([&] { return create->isEnabled(); }, 10000));
    const qsizetype palettes = library().palettes().size();
    walk(sheet);
    commit(sheet);
    EXPECT_EQ(library().palettes().size(), palettes + 1);
    expectHeldToTheRule("extraction sheet");

    // The extraction sheet on a web page, its address pasted into (and not
    // fetched).
    ExtractRequest web;
    web.source = ExtractRequest::Source::website;
    state().showExtract(web);
    ASSERT_TRUE(waitUntil([&] {
        return (sheet = windows.extractSheetForTesting()) && sheet->isVisible() &&
               sheet->findChild<QLineEdit*>(QStringLiteral("urlField")) &&
               sheet->findChild<QLineEdit*>(QStringLiteral("urlField"))->isVisible();
    }));
    walk(sheet);
    sheet->reject();

    // The export sheet.
    windows.model().setRoute(MainWindowRoute::palette(brand.id));
    state().exportCurrent();
    QDialog* exportSheet = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (exportSheet = windows.exportSheetForTesting()) && exportSheet->isVisible(); }));
    walk(exportSheet);
    commit(exportSheet);
    expectHeldToTheRule("export sheet");

    // Every pane of the settings window, the format editor and the app rule's question.
    for (const SettingsTab tab : allSettingsTabs()) {
        state().showSettings(tab);
        tessik::testing::nextEventLoopPass();
        walk(delegate->settingsWindowForTesting()->windowForTesting());
        auto* formats =
            delegate->settingsWindowForTesting()->windowForTesting()->findChild<FormatsSettings*>();
        if (tab == SettingsTab::formats && formats) {
            formats->newFormat();
            ASSERT_TRUE(waitUntil(
                [&] { return formats->editorForTesting() && formats->editorForTesting()->isVisible(); }));
            walk(formats->editorForTesting());
            commit(formats->editorForTesting());
            walkModal([&] { formats->addTypedKey(); });
        }
        expectHeldToTheRule("settings window");
    }

    // The popover.
    delegate->statusItemForTesting()->togglePopover();
    ASSERT_TRUE(waitUntil([&] {
        return delegate->statusItemForTesting()->panel() &&
               delegate->statusItemForTesting()->panel()->isVisible();
    }));
    walk(delegate->statusItemForTesting()->panel());
    delegate->statusItemForTesting()->closePopover();
    expectHeldToTheRule("popover");

    // The dock.
    if (!settings().dockEnabled()) state().toggleDock();
    ASSERT_TRUE(waitUntil([&] { return delegate->dockForTesting()->isShownForTesting(); }));
    walk(delegate->dockForTesting()->panelForTesting());

    std::cout << "Fields walked:\n" << walked.join(QLatin1Char('\n')).toStdString() << std::endl;
    EXPECT_GE(walked.size(), 10);
    EXPECT_GT(fromPaste, 5) << "the commits reached the library and the preferences";
    EXPECT_GT(heldAtBound, 10) << "the pastes were cut at the fields' bounds";
}

} // namespace
