// The panes as a person sees them, light and dark, measured in the rendered
// window: every check box and radio button edge stands out at least 3:1 from
// its ground, a chosen segment stands out from the others, no text runs
// past its widget, even with a custom format named in 90 characters, and
// every control is a stop of the Tab key that shows it holds the focus.
#include "SettingsWindowSupport.h"

#include "SettingsWindow/FormatEditor.h"
#include "SettingsWindow/FormatsSettings.h"
#include "support/Legibility.h"
#include "support/TabWalk.h"

#include <QButtonGroup>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

namespace tessik::settingstest {
namespace {

class PaneLooks : public SettingsWindowTest, public ::testing::WithParamInterface<ColorScheme> {
protected:
    void SetUp() override {
        // Built in the other appearance and switched once shown, as a person does.
        testing::useLooks(GetParam() == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark);
        SettingsWindowTest::SetUp();
    }
    void TearDown() override {
        SettingsWindowTest::TearDown();
        QtAppearance().apply(ColorScheme::light);
    }
    QImage shot(const QString& pane) {
        testing::nextEventLoopPass();
        const QImage image = window().grab().toImage();
        image.save(testing::artifactPath(
            QStringLiteral("looks-%1-%2.png").arg(pane, testing::schemeName(GetParam()))));
        return image;
    }
    void showPane(SettingsTab tab) {
        controller->show(tab);
        ASSERT_TRUE(shownAndExposed());
        // Tall enough that the measured rows are on screen without scrolling.
        window().resize(window().width(), 760);
        ASSERT_TRUE(testing::waitUntil([&] { return window().height() == 760; }));
        QtAppearance().apply(GetParam());
    }
};

TEST_P(PaneLooks, PickerPaneRadioButtonsAndCheckBoxesCanBeSeen) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    showPane(SettingsTab::picker);
    const QImage image = shot(QStringLiteral("picker"));
    ASSERT_GE(window().findChildren<QRadioButton*>().size(), 2);
    EXPECT_EQ(testing::lines(testing::faintIndicators(&window(), image)), "");
    EXPECT_EQ(testing::lines(testing::textsPastTheirWidget(pane())), "");
}

TEST_P(PaneLooks, DockPaneCheckBoxAndSegmentsCanBeSeen) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    showPane(SettingsTab::dock);
    const QImage image = shot(QStringLiteral("dock"));
    EXPECT_FALSE(window().findChildren<QCheckBox*>().isEmpty());
    EXPECT_EQ(testing::lines(testing::faintIndicators(&window(), image)), "");
    for (auto* group : pane()->findChildren<QButtonGroup*>()) {
        if (!group->checkedButton() || group->buttons().size() < 2) continue;
        EXPECT_GE(testing::chosenSegmentContrast(&window(), image, group->buttons()), 2.0)
            << group->checkedButton()->text().toStdString();
    }
    EXPECT_EQ(testing::lines(testing::textsPastTheirWidget(pane())), "");
}

TEST_P(PaneLooks, FormatsPaneShortensALongFormatNameAndTellsItWhole) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    const QString longName =
        QStringLiteral("Design tokens for the marketing site, print stylesheet and email "
                       "templates, second version");
    ASSERT_EQ(longName.size(), 90);
    const ColorFormat mine{"custom-0000000b", longName, "{hex}", "Custom", false};
    library->saveCustomFormat(mine);
    settings.setDefaultFormatID(mine.id);
    SmartFormatRules rules = settings.smartFormat();
    rules.rules.insert("org.gnome.TextEditor", mine.id);
    settings.setSmartFormat(rules);
    showPane(SettingsTab::formats);
    const QImage image = shot(QStringLiteral("formats"));
    EXPECT_EQ(testing::lines(testing::textsPastTheirWidget(pane())), "");
    EXPECT_EQ(testing::lines(testing::faintIndicators(&window(), image)), "");

    auto* pane = paneAs<FormatsSettings>();
    QList<QComboBox*> pickers{pane->defaultPickerForTesting()};
    for (QComboBox* picker : pane->rulesHostForTesting()->findChildren<QComboBox*>())
        if (picker->currentText().contains(longName.left(20))) pickers.append(picker);
    ASSERT_EQ(pickers.size(), 2);
    for (QComboBox* picker : pickers) {
        const QString shown = LegibleControlsStyle::shownText(picker);
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        // Shortened in the middle: the end of the entry (the default's sample) stays.
        EXPECT_EQ(shown.right(4), picker->currentText().right(4)) << shown.toStdString();
        // Hovering tells the whole entry.
        QHelpEvent hover(QEvent::ToolTip, QPoint(10, 5), picker->mapToGlobal(QPoint(10, 5)));
        QApplication::sendEvent(picker, &hover);
        EXPECT_TRUE(testing::waitUntil([&] { return QToolTip::isVisible(); }));
        EXPECT_EQ(QToolTip::text(), picker->currentText());
        QToolTip::hideText();
    }
}

TEST_P(PaneLooks, NewFormatPreviewGivesWayBeforeTheHex) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    showPane(SettingsTab::formats);
    auto* pane = paneAs<FormatsSettings>();
    pane->newFormat();
    FormatEditor* sheet = pane->editorForTesting();
    ASSERT_TRUE(testing::waitUntil([&] { return sheet && sheet->isVisible(); }));
    sheet->templateFieldForTesting()->setText(
        QStringLiteral("[UIColor colorWithDisplayP3Red:{r} green:{g} blue:{b} alpha:{a}] /* {hex} */"));
    testing::nextEventLoopPass();
    const QString whole = sheet->previewLabelForTesting()->text();
    EXPECT_EQ(sheet->previewLabelForTesting()->toolTip(), whole);
    EXPECT_EQ(testing::lines(testing::textsPastTheirWidget(sheet)), "");
    // The preview ends before the hex begins.
    const QLabel* hex = nullptr;
    for (auto* label : sheet->findChildren<QLabel*>())
        if (label->text().startsWith(QLatin1Char('#')) && label->isVisible()) hex = label;
    ASSERT_TRUE(hex);
    const QLabel* preview = sheet->previewLabelForTesting();
    EXPECT_LE(preview->mapTo(sheet, QPoint(preview->width(), 0)).x(), hex->mapTo(sheet, QPoint(0, 0)).x());
    sheet->grab().save(testing::artifactPath(
        QStringLiteral("looks-format-editor-%1.png").arg(testing::schemeName(GetParam()))));
}

// Every pane, scrolled to its end, walked with Tab from the search field
// round the window and back to it: every control of the pane is a stop, each
// stop shows that it holds the focus, the pane scrolls to show it, and the
// stops come in reading order.
TEST_P(PaneLooks, EveryControlIsATabStopInViewWithItsFocusMark) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    // Content for every list, so its row buttons are there to reach.
    const Palette brand = library->addPalette(QStringLiteral("Brand colours"));
    library->addSwatch(ColorValue::sRGB8(13, 117, 238), QString(), brand.id);
    settings.setDockPaletteIDs({brand.id});
    // Two rows in each list, so the order among them counts too.
    library->saveCustomFormat(ColorFormat::customCopy(*ColorFormat::builtIn(QStringLiteral("hex"))));
    library->saveCustomFormat(ColorFormat::customCopy(*ColorFormat::builtIn(QStringLiteral("css-rgb"))));
    SmartFormatRules rules = settings.smartFormat();
    rules.rules.insert(QStringLiteral("org.gnome.TextEditor"), QStringLiteral("hex"));
    rules.rules.insert(QStringLiteral("jetbrains-studio"), QStringLiteral("css-rgb"));
    settings.setSmartFormat(rules);
    for (SettingsTab tab : allSettingsTabs()) {
        const QString name = toRawValue(tab);
        SCOPED_TRACE(name.toStdString());
        showPane(tab);
        // Short enough that most panes scroll, and scrolled to the end: the
        // first stops lie above the part in view.
        window().resize(window().width(), 440);
        ASSERT_TRUE(testing::waitUntil([&] { return window().height() == 440; })) << window().height();
        for (auto* scroll : pane()->findChildren<QScrollArea*>()) {
            testing::nextEventLoopPass();
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        }
        window().activateWindow();
        ASSERT_TRUE(testing::waitUntil([&] { return window().isActiveWindow(); }));
        QWidget* search = sidebar().searchFieldForTesting();
        search->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(testing::waitUntil([&] { return QApplication::focusWidget() == search; }));
        const QList<testing::TabStop> stops = testing::walkTabStops(
            &window(), QStringLiteral("focus-%1-%2").arg(name, testing::schemeName(GetParam())));
        QStringList names;
        for (const auto& stop : stops)
            names << stop.name;
        EXPECT_EQ(testing::lines(testing::tabWalkFaults(stops, testing::actionableControls(pane()))), "")
            << "stops: " << testing::lines(names);
        // Tab follows the reading order, rows made after the pane included.
        EXPECT_EQ(testing::lines(testing::outOfReadingOrder(stops, pane())), "")
            << "stops: " << testing::lines(names);
    }
}

// The custom format editor, the pane's own sheet, walked with Tab from the
// control it opens with round and back: every control a stop with its focus mark,
// the default button "Add" too.
TEST_P(PaneLooks, FormatEditorControlsAreTabStopsWithTheirFocusMark) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    showPane(SettingsTab::formats);
    auto* pane = paneAs<FormatsSettings>();
    pane->newFormat();
    FormatEditor* sheet = pane->editorForTesting();
    ASSERT_TRUE(testing::waitUntil([&] { return sheet && sheet->isVisible() && sheet->isActiveWindow(); }));
    testing::waitUntil([] { return false; }, 50); // the sheet puts the focus where it opens with it
    if (!QApplication::focusWidget() || !sheet->isAncestorOf(QApplication::focusWidget()))
        QTest::keyClick(sheet, Qt::Key_Tab);
    ASSERT_TRUE(QApplication::focusWidget() && sheet->isAncestorOf(QApplication::focusWidget()));
    const auto stops = testing::walkTabStops(
        sheet, QStringLiteral("focus-format-editor-%1").arg(testing::schemeName(GetParam())));
    QStringList names;
    for (const auto& stop : stops)
        names << stop.name;
    EXPECT_EQ(testing::lines(testing::tabWalkFaults(stops, testing::actionableControls(sheet))), "")
        << "stops: " << testing::lines(names);
}

INSTANTIATE_TEST_SUITE_P(Appearances, PaneLooks, ::testing::Values(ColorScheme::light, ColorScheme::dark),
                         [](const auto& info) { return testing::schemeName(info.param).toStdString(); });

} // namespace
} // namespace tessik::settingstest
