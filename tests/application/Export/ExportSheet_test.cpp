// The sheet on the virtual display, presented by the library window as the
// program does: its look (screenshots), focus, and a real click behind it.

#include "Export/ExportSheet.h"
#include "Export/ExportSheetModel.h"
#include "Platform/FakeWindowClickMonitor.h"
#include "Platform/WindowClickMonitor.h"
#include "Views/MiddleElidedLabel.h"
#include "application/MainWindow/MainWindowSupport.h"
#include "support/Legibility.h"
#include "support/TabWalk.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QThreadPool>

namespace tessik {
namespace {

using PaletteExporter::Kind;

class ExportSheetWindowTest : public mainwindowtest::WindowTest {
protected:
    Palette palette;

    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        const QDateTime at = clock.now();
        QList<Swatch> swatches;
        const QStringList names{"Sky", "Ocean", "Ink", ""};
        for (int i = 0; i < names.size(); ++i)
            swatches.append(
                Swatch(QUuid::createUuid(), ColorValue::sRGB8(20 * i, 90 + 30 * i, 230), names[i], {}, at));
        palette = Palette(QUuid::createUuid(), "Brand", {}, SwatchArray(swatches),
                          {Palette(QUuid::createUuid(), "Greys", {},
                                   SwatchArray({Swatch(QUuid::createUuid(), ColorValue::sRGB8(128, 128, 128),
                                                       "Grey", {}, at)}),
                                   {}, at, at)},
                          at, at);
        MainWindowController& main = open();
        MainWindowController::Sheets sheets;
        sheets.exportSheet = [this](const Palette& p, QWidget* parent) -> QDialog* {
            return new ExportSheet(*state, p, parent);
        };
        main.setSheets(sheets);
        main.show();
        ASSERT_TRUE(shownAndExposed());
        ASSERT_TRUE(place(QRect(available().topLeft() + QPoint(40, 40), QSize(1000, 700))));
    }

    ExportSheet* present() {
        model().setExportPalette(palette);
        auto* sheet = qobject_cast<ExportSheet*>(controller->exportSheetForTesting());
        if (!sheet) return nullptr;
        const bool up = testing::waitUntil([sheet] {
            return sheet->isVisible() && sheet->windowHandle() && sheet->windowHandle()->isExposed();
        });
        return up ? sheet : nullptr;
    }

    static bool xdotool(const QStringList& arguments) {
        return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
    }
    static bool clickAt(QPoint global, int button) {
        return xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())}) &&
               xdotool({"click", QString::number(button)});
    }
    static void shot(QWidget* sheet, const QString& name) {
        testing::waitUntil([] { return false; }, 100); // the last repaint lands
        sheet->grab().save(testing::artifactPath(name));
    }
};

// Code reads left to right: a line that starts with an Arabic name keeps
// its order ("--name: value;"), not the right-to-left one of that script.
TEST_F(ExportSheetWindowTest, ThePreviewLaysOutEveryLineLeftToRight) {
    palette.name = QStringLiteral("\u0623\u0644\u0648\u0627\u0646");
    palette.swatches.mutableAt(0).name = QStringLiteral("\u0633\u0645\u0627\u0621");
    ExportSheet* sheet = present();
    ASSERT_TRUE(sheet);
    sheet->modelForTesting().setChoice(ExportChoice::of(Kind::cssVariables));
    const QTextDocument* document = sheet->previewTextForTesting()->document();
    ASSERT_TRUE(
        sheet->previewTextForTesting()->toPlainText().contains(QStringLiteral("\u0633\u0645\u0627\u0621")));
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next())
        EXPECT_EQ(block.textDirection(), Qt::LeftToRight) << block.text().toStdString();
    EXPECT_TRUE(sheet->previewTextForTesting()->toPlainText().contains(
        QStringLiteral("--\u2068\u0633\u0645\u0627\u0621\u2069:")));
    shot(sheet, "export_sheet_arabic.png");
    // A copy of the text shown is the code itself.
    sheet->previewTextForTesting()->selectAll();
    sheet->previewTextForTesting()->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), sheet->modelForTesting().preview());
}

TEST_F(ExportSheetWindowTest, ShowsTextAndBinaryChoicesWithNoControlFocused) {
    settings.setDefaultFormatID("css-rgb");
    ExportSheet* sheet = present();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isModal());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->width(), 560);
    EXPECT_EQ(sheet->findChild<QLabel*>("exportSummary")->text(), "5 colors in 1 group");
    EXPECT_EQ(sheet->colorsAsPickerForTesting()->currentData().toString(),
              "css-rgb"); // the default copy format
    EXPECT_EQ(sheet->previewStackForTesting()->height(), 240);
    EXPECT_TRUE(testing::waitUntil([sheet] { return sheet->isActiveWindow(); }));
    testing::waitUntil([] { return false; }, 50);
    EXPECT_EQ(sheet->focusWidget(), nullptr);
    EXPECT_EQ(sheet->previewTextForTesting()->toPlainText(), sheet->modelForTesting().preview());
    EXPECT_TRUE(sheet->previewTextForTesting()->toPlainText().contains("rgb("));
    shot(sheet, "export_sheet_text.png");

    sheet->modelForTesting().setChoice(ExportChoice::colorList());
    EXPECT_EQ(sheet->previewStackForTesting()->currentIndex(), 1);
    EXPECT_FALSE(sheet->copyButtonForTesting()->isEnabled());
    EXPECT_FALSE(sheet->colorsAsPickerForTesting()->isEnabled());
    EXPECT_TRUE(sheet->colorsAsPickerForTesting()->isVisible());
    EXPECT_TRUE(sheet->findChild<QLabel*>("exportDetail")->text().contains("on a Mac"));
    shot(sheet, "export_sheet_binary.png");

    // Away to another window and back: still nothing focused.
    QWidget other;
    other.setGeometry(QRect(available().topLeft() + QPoint(1100, 40), QSize(120, 80)));
    other.show();
    other.activateWindow();
    ASSERT_TRUE(testing::waitUntil([&] { return other.isActiveWindow(); }));
    sheet->activateWindow();
    ASSERT_TRUE(testing::waitUntil([sheet] { return sheet->isActiveWindow(); }));
    testing::waitUntil([] { return false; }, 50);
    EXPECT_EQ(sheet->focusWidget(), nullptr);

    // Copy shows the passing note; Escape ends the sheet and the presentation.
    sheet->modelForTesting().setChoice(ExportChoice::of(Kind::plainText));
    ASSERT_TRUE(sheet->copyButtonForTesting()->isEnabled());
    sheet->copyButtonForTesting()->click();
    EXPECT_EQ(pasteboard.contents, sheet->modelForTesting().preview());
    EXPECT_TRUE(sheet->copiedNoteForTesting()->isVisible());
    EXPECT_TRUE(testing::waitUntil([sheet] { return !sheet->copiedNoteForTesting()->isVisible(); }, 5000));
    QPointer<ExportSheet> watched(sheet);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(testing::waitUntil([&] { return !watched || !watched->isVisible(); }));
    EXPECT_TRUE(testing::waitUntil([&] { return !model().exportPalette(); }));
}

// Walked with Tab from its first control round and back: every control is a
// stop and shows that it holds the focus, the default button Save… too.
TEST_F(ExportSheetWindowTest, EveryControlIsATabStopWithItsFocusMark) {
    testing::useLooks(ColorScheme::light); // the program's own style, which draws the focus mark
    ExportSheet* sheet = present();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(testing::waitUntil([sheet] { return sheet->isActiveWindow(); }));
    testing::waitUntil([] { return false; }, 50); // the sheet drops the focus it opened with
    QTest::keyClick(sheet, Qt::Key_Tab);
    ASSERT_TRUE(QApplication::focusWidget());
    const auto stops = testing::walkTabStops(sheet, QStringLiteral("focus-export"));
    QStringList names;
    for (const auto& stop : stops)
        names << stop.name;
    EXPECT_EQ(testing::lines(testing::tabWalkFaults(stops, testing::actionableControls(sheet))), "")
        << "stops: " << testing::lines(names);
}

// A long palette name and a long custom format: the heading gives way inside
// its quotes before the summary (whole on hover), the labels stay whole, and
// the chosen long format is shortened in its picker.
TEST_F(ExportSheetWindowTest, LongNamesGiveWayAndTheLabelsStayWhole) {
    library->saveCustomFormat(
        ColorFormat(QStringLiteral("custom-long"),
                    QStringLiteral("Kotlin Compose color with alpha for the design system"),
                    QStringLiteral("Color(0x{HEX})"), QStringLiteral("Custom"), false));
    palette.name =
        QStringLiteral("Design tokens for the marketing site, print stylesheet and email templates 2");
    ExportSheet* sheet = present();
    ASSERT_TRUE(sheet);
    sheet->colorsAsPickerForTesting()->setCurrentIndex(sheet->colorsAsPickerForTesting()->count() - 1);
    testing::nextEventLoopPass();
    auto* title = sheet->findChild<MiddleElidedLabel*>(QStringLiteral("exportTitle"));
    ASSERT_TRUE(title);
    const QString heading = title->shownText();
    EXPECT_TRUE(heading.startsWith(QStringLiteral("Export \u201c"))) << heading.toStdString();
    EXPECT_TRUE(heading.endsWith(QStringLiteral("\u2026 2\u201d"))) << heading.toStdString();
    EXPECT_EQ(title->wholeText(), sheet->windowTitle());
    const auto* summary = sheet->findChild<QLabel*>(QStringLiteral("exportSummary"));
    EXPECT_LE(title->geometry().right(), summary->geometry().left());
    EXPECT_EQ(testing::lines(testing::textsPastTheirWidget(sheet)), "");
    EXPECT_LE(sheet->width(), 560);
    shot(sheet, QStringLiteral("export-sheet-long-names.png"));
}

TEST_F(ExportSheetWindowTest, ClickBehindClosesTheSheetAndGoesNoFurther) {
    ExportSheet* sheet = present();
    ASSERT_TRUE(sheet);
    QPointer<ExportSheet> watched(sheet);
    // A click inside the sheet (right button, on its summary) leaves it open.
    QLabel* summary = sheet->findChild<QLabel*>("exportSummary");
    ASSERT_TRUE(clickAt(summary->mapToGlobal(summary->rect().center()), 3));
    testing::waitUntil([] { return false; }, 150);
    EXPECT_TRUE(sheet->isVisible());

    // Something in the window behind that would notice a press reaching it.
    int pressesBehind = 0;
    struct Counter : QObject {
        int& count;
        explicit Counter(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) ++count;
            return false;
        }
    } counter(pressesBehind);
    window().windowHandle()->installEventFilter(&counter);

    const QRect frame = window().geometry();
    const QPoint behind = frame.topLeft() + QPoint(30, frame.height() - 30); // clear of the centred sheet
    ASSERT_FALSE(sheet->frameGeometry().contains(behind));
    ASSERT_TRUE(clickAt(behind, 1));
    ASSERT_TRUE(testing::waitUntil([&] { return !watched || !watched->isVisible(); }));
    EXPECT_TRUE(testing::waitUntil([&] { return !model().exportPalette(); }));
    testing::waitUntil([] { return false; }, 100);
    EXPECT_EQ(pressesBehind, 0);
    window().windowHandle()->removeEventFilter(&counter);
}

// A copy of a large palette: the pressed button says so, neither button
// starts another, the sheet keeps drawing; then "Copied" and the whole text.
// Cancel, or the sheet deleted, while it copies drops the text.
// 50,000 named colours in 500 sub-palettes: seconds of work for Tessik JSON.
Palette largePalette(const QDateTime& at) {
    QList<Palette> groups;
    for (int g = 0; g < 500; ++g) {
        SwatchArray swatches;
        for (int i = 0; i < 100; ++i)
            swatches.append(Swatch(QUuid::createUuid(), ColorValue::sRGB8(i, g % 256, 9),
                                   "Tint " + QString::number(g * 100 + i), {}, at));
        groups.append(Palette(QUuid::createUuid(), "Group " + QString::number(g), {}, swatches, {}, at, at));
    }
    return Palette(QUuid::createUuid(), "Large", {}, SwatchArray(), groups, at, at);
}

TEST_F(ExportSheetWindowTest, ALargeCopySaysSoAndClosingTheSheetDropsIt) {
    palette = largePalette(clock.now());
    ExportSheet* sheet = present();
    ASSERT_TRUE(sheet);
    sheet->modelForTesting().setChoice(ExportChoice::of(Kind::json));
    const QString copyText = sheet->copyButtonForTesting()->text();
    const int copyWidth = sheet->copyButtonForTesting()->width();
    // Pressed from the keyboard: the focus is on no other button meanwhile
    // (a second Space would press it), and back on Copy afterwards.
    sheet->copyButtonForTesting()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sheet->copyButtonForTesting(), Qt::Key_Space);
    EXPECT_EQ(sheet->focusWidget(), nullptr);
    EXPECT_EQ(sheet->copyButtonForTesting()->text(), ExportSheet::copyingText);
    EXPECT_FALSE(sheet->copyButtonForTesting()->isEnabled());
    EXPECT_FALSE(sheet->saveButtonForTesting()->isEnabled());
    EXPECT_EQ(sheet->saveButtonForTesting()->text(), QStringLiteral("Save\u2026"));
    // Drawn while it copies: the main thread is free.
    sheet->repaint();
    sheet->grab().save(testing::artifactPath("export_sheet_copying.png"));
    EXPECT_EQ(sheet->copyButtonForTesting()->width(), copyWidth);
    ASSERT_TRUE(testing::waitUntil([&] { return sheet->copiedNoteForTesting()->isVisible(); }, 120'000));
    EXPECT_EQ(sheet->copyButtonForTesting()->text(), copyText);
    EXPECT_TRUE(sheet->copyButtonForTesting()->isEnabled());
    EXPECT_EQ(sheet->focusWidget(), sheet->copyButtonForTesting());
    EXPECT_TRUE(sheet->saveButtonForTesting()->isEnabled());
    EXPECT_EQ(pasteboard.contents, sheet->modelForTesting().text());

    pasteboard.contents.clear();
    sheet->copyButtonForTesting()->click();
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->modelForTesting().work(), ExportSheetModel::Work::none);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(pasteboard.contents.isEmpty());

    sheet = present();
    ASSERT_TRUE(sheet);
    sheet->copyButtonForTesting()->click();
    delete sheet;
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(pasteboard.contents.isEmpty());
    EXPECT_EQ(soundsPlayed(), QList<Sounds::Event>{Sounds::Event::copy});
}

// The test runs outside any event loop, where processEvents() leaves
// deferred deletions alone: deliver them as the return to the main loop would.
template <class T> bool deletedAfterwards(const QPointer<T>& watched) {
    return testing::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    });
}

// The save panel runs its own event loop; whatever it delivers meanwhile is
// played here by the panel double: a press on the window behind, a close of
// the sheet with its deletion asked for, the sheet deleted outright.
class ExportSheetPanelTest : public ExportSheetWindowTest {
protected:
    FakeWindowClickMonitor clicks;
    void SetUp() override {
        WindowClickMonitor::setSharedForTesting(&clicks);
        ExportSheetWindowTest::SetUp();
    }
    void TearDown() override {
        dialogs.whileOpen = nullptr;
        ExportSheetWindowTest::TearDown();
        WindowClickMonitor::setSharedForTesting(nullptr);
    }
    // What the panel's event loop would run: queued calls and deletions.
    static void panelLoopPass() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(ExportSheetPanelTest, ClickBehindWhileThePanelIsOpenLeavesTheSheetAndTheSaveGoesThrough) {
    ExportSheet* sheet = present();
    ASSERT_TRUE(sheet);
    QPointer<ExportSheet> watched(sheet);
    const QString path = dir.filePath("Brand.css");
    const qint64 expected = sheet->modelForTesting().fileData().size();
    dialogs.nextSavePath = path;
    bool shownThroughout = false;
    dialogs.whileOpen = [&] {
        clicks.press(window().windowHandle());
        panelLoopPass();
        shownThroughout = watched && watched->isVisible();
    };
    sheet->saveButtonForTesting()->click();
    dialogs.whileOpen = nullptr;
    EXPECT_TRUE(shownThroughout);
    EXPECT_EQ(QFile(path).size(), expected);
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    // Saved: the sheet ends, and with it the presentation; a click behind it closes it no more.
    EXPECT_TRUE(deletedAfterwards(watched));
    EXPECT_FALSE(model().exportPalette());
    EXPECT_TRUE(clicks.watched.isEmpty());
}

// A large save: "Saving…" once the panel is confirmed, then the file the
// exporter makes, and the sheet ends.
TEST_F(ExportSheetPanelTest, ALargeSaveSaysSoAndClosesTheSheetWhenWritten) {
    palette = largePalette(clock.now());
    ExportSheet* sheet = present();
    ASSERT_TRUE(sheet);
    QPointer<ExportSheet> watched(sheet);
    sheet->modelForTesting().setChoice(ExportChoice::of(Kind::json));
    const QByteArray expected = sheet->modelForTesting().fileData();
    dialogs.nextSavePath = dir.filePath("Large.json");
    sheet->saveButtonForTesting()->click();
    EXPECT_EQ(sheet->saveButtonForTesting()->text(), ExportSheet::savingText);
    EXPECT_FALSE(sheet->saveButtonForTesting()->isEnabled());
    EXPECT_FALSE(sheet->copyButtonForTesting()->isEnabled());
    EXPECT_TRUE(sheet->isVisible());
    sheet->repaint();
    sheet->grab().save(testing::artifactPath("export_sheet_saving.png"));
    ASSERT_TRUE(testing::waitUntil([&] { return !watched || !watched->isVisible(); }, 120'000));
    QFile file(dialogs.nextSavePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected);
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    EXPECT_TRUE(deletedAfterwards(watched));
    EXPECT_FALSE(model().exportPalette());
}

TEST_F(ExportSheetPanelTest, SheetClosedWhileThePanelIsOpenIsDeletedOnlyAfterIt) {
    ExportSheet* sheet = present();
    ASSERT_TRUE(sheet);
    QPointer<ExportSheet> watched(sheet);
    const QString path = dir.filePath("Brand.css");
    dialogs.nextSavePath = path;
    bool keptThroughout = false;
    dialogs.whileOpen = [&] {
        model().setExportPalette(std::nullopt); // the presentation ends: close and delete the sheet
        panelLoopPass();
        keptThroughout = !watched.isNull();
    };
    sheet->saveButtonForTesting()->click();
    dialogs.whileOpen = nullptr;
    EXPECT_TRUE(keptThroughout);
    EXPECT_TRUE(QFile::exists(path)); // the user confirmed the panel
    EXPECT_TRUE(deletedAfterwards(watched));
}

TEST_F(ExportSheetPanelTest, SheetDeletedWhileThePanelIsOpenIsLeftAlone) {
    ExportSheet* sheet = present();
    ASSERT_TRUE(sheet);
    QPointer<ExportSheet> watched(sheet);
    dialogs.nextSavePath = dir.filePath("Brand.css");
    dialogs.whileOpen = [&] { delete watched.data(); };
    sheet->saveButtonForTesting()->click();
    dialogs.whileOpen = nullptr;
    EXPECT_TRUE(watched.isNull());
    EXPECT_FALSE(QFile::exists(dialogs.nextSavePath));
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    EXPECT_TRUE(clicks.watched.isEmpty());
}

} // namespace
} // namespace tessik
