/*
 * Drives the general pane of the settings window through its real controls and checks that the
 * preferences, the stored defaults, the history library and the sound log follow. The fixture
 * shows the pane before each of its tests; a test then clicks a control and reads the value back,
 * or sets a preference directly and looks at the control. Thumbnail drawing and the stepper's
 * arithmetic are tested without a window. The sound log belongs to a shared object, so tests that
 * count sounds need it empty or cleared first.
 */
#include "SettingsWindowSupport.h"

#include "SettingsWindow/AppearancePicker.h"
#include "SettingsWindow/GeneralSettings.h"
#include "SettingsWindow/ResetFooter.h"

#include "Platform/Appearance.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace tessik::settingstest {
namespace {

class GeneralPane : public SettingsWindowTest {
protected:
    // The base set-up has to run first, as controller comes from the base class. A failed ASSERT
    // here keeps GoogleTest from running the test body, which is why the tests use general()
    // without a null check.
    void SetUp() override {
        SettingsWindowTest::SetUp();
        controller->show(SettingsTab::general);
        ASSERT_TRUE(general());
    }
    // Looks the pane up at each call, so no test holds a pointer across a change of tab.
    GeneralSettings* general() { return paneAs<GeneralSettings>(); }
    void click(QAbstractButton* button) { button->click(); }
    // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the user,
    // so it is emitted by hand. The index must be valid; the caller checks the number of packs
    // first.
    void pickPack(int index) {
        QComboBox* packs = general()->soundPackPickerForTesting();
        packs->setCurrentIndex(index);
        emit packs->activated(index);
    }
};

TEST_F(GeneralPane, TogglesWriteTheirPreferences) {
    const struct {
        const char* title;
        // A pointer to the getter lets one loop read five different preferences. The call needs
        // its brackets, (settings.*row.read)(), because .* binds more loosely than the call.
        bool (AppSettings::*read)() const;
        const char* key;
    } rows[] = {
        {"Copy to clipboard", &AppSettings::copyOnPick, "copyOnPick"},
        {"Show a confirmation", &AppSettings::showHUD, "showHUD"},
        {"Add to recent picks", &AppSettings::addPicksToHistory, "addPicksToHistory"},
        {"Play sounds", &AppSettings::playSound, "playSound"},
        {"Check for updates automatically", &AppSettings::automaticUpdates, "automaticUpdates"},
    };
    for (const auto& row : rows) {
        QCheckBox* box = general()->toggle(QString::fromUtf8(row.title));
        ASSERT_TRUE(box) << row.title;
        // Read rather than assumed, so a row works whichever way its default stands: from true,
        // the first click must give false and the second true again.
        const bool before = (settings.*row.read)();
        EXPECT_EQ(box->isChecked(), before) << row.title;
        box->click();
        EXPECT_EQ((settings.*row.read)(), !before) << row.title;
        // Looks at the stored value by its key as well, so a click that changed only the settings
        // object would fail here.
        EXPECT_EQ(defaults.boolValue(QString::fromUtf8(row.key)), !before) << row.title;
        // And the other way: a change made elsewhere shows in the pane.
        box->click();
        EXPECT_EQ((settings.*row.read)(), before) << row.title;
    }

    general()->menuBarIconPickerForTesting()->button(int(MenuBarIcon::lastPick))->click();
    EXPECT_EQ(settings.menuBarIcon(), MenuBarIcon::lastPick);
    // The slider counts in thousandths: 250 is an opacity of 0.25, and 0.75 set from outside moves
    // it to 750.
    general()->opacitySliderForTesting()->setValue(250);
    EXPECT_DOUBLE_EQ(settings.popoverOpacity(), 0.25);
    settings.setPopoverOpacity(0.75);
    EXPECT_EQ(general()->opacitySliderForTesting()->value(), 750);
}

TEST_F(GeneralPane, AppearanceThumbnailsSetThePreference) {
    AppearancePicker* picker = general()->appearancePickerForTesting();
    // Fatal, because the indices 0 to 2 are used below without another check.
    ASSERT_EQ(picker->thumbsForTesting().size(), 3);
    QStringList labels;
    for (auto* thumb : picker->thumbsForTesting())
        labels.append(thumb->text());
    // Pins the order the indices rely on: 0 is light, 1 is dark, 2 is the system's choice,
    // labelled Auto.
    EXPECT_EQ(labels, QStringList({"Light", "Dark", "Auto"}));

    picker->thumbsForTesting()[1]->click();
    EXPECT_EQ(settings.appearance(), AppAppearance::dark);
    EXPECT_TRUE(picker->thumbsForTesting()[1]->chosenForTesting());
    EXPECT_FALSE(picker->thumbsForTesting()[0]->chosenForTesting());
    // Clicking the chosen one writes it again; the ring stays.
    defaults.remove(QStringLiteral("appearance"));
    picker->thumbsForTesting()[1]->click();
    // The key was removed just before, so it can only be back if the click wrote it although dark
    // was already chosen.
    EXPECT_EQ(defaults.string(QStringLiteral("appearance")), QStringLiteral("dark"));
    EXPECT_TRUE(picker->thumbsForTesting()[1]->chosenForTesting());
    settings.setAppearance(AppAppearance::system);
    EXPECT_TRUE(picker->thumbsForTesting()[2]->chosenForTesting());
    EXPECT_FALSE(picker->thumbsForTesting()[1]->chosenForTesting());
}

TEST(AppearanceThumb, AutoIsSplitExactlyAtHalf) {
    // One size and format for all three, so single pixels can be compared for equality.
    QImage light(92, 60, QImage::Format_ARGB32), dark(92, 60, QImage::Format_ARGB32),
        autoThumb(92, 60, QImage::Format_ARGB32);
    // The pairs hold pointers, so the loop draws into the images above and not into copies.
    for (auto [image, appearance] :
         {std::pair{&light, AppAppearance::light}, std::pair{&dark, AppAppearance::dark},
          std::pair{&autoThumb, AppAppearance::system}}) {
        // A new QImage has undefined contents; without the fill, pixels the drawing leaves open or
        // blends would differ from run to run.
        image->fill(Qt::transparent);
        QPainter painter(image);
        drawAppearanceThumb(painter, QRectF(0, 0, 92, 60), appearance, QColor(0, 122, 255));
    }
    // The middle of 92 columns lies between 45 and 46, so column 45 must still match the light
    // image and column 46 already the dark one.
    for (int y : {2, 40, 58}) {
        EXPECT_EQ(autoThumb.pixel(45, y), light.pixel(45, y)) << y;
        EXPECT_EQ(autoThumb.pixel(46, y), dark.pixel(46, y)) << y;
        // Without a difference between light and dark at this column, the check before it would
        // prove nothing.
        EXPECT_NE(light.pixel(46, y), dark.pixel(46, y)) << y;
    }
    // Fixed colours: the light background's top-leading end.
    EXPECT_NEAR(QColor(light.pixel(0, 0)).redF(), 0.55, 0.02);
    EXPECT_NEAR(QColor(dark.pixel(91, 59)).blueF(), 0.22, 0.03);
}

TEST(HistoryStepper, StepsWithinItsRangeAndToleratesAStoredValueAbove) {
    // One step is 20 and the range runs from 20 to 1000; a step past either end stays at that end.
    EXPECT_EQ(HistoryStepper::stepped(200, +1), 220);
    EXPECT_EQ(HistoryStepper::stepped(200, -1), 180);
    EXPECT_EQ(HistoryStepper::stepped(20, -1), 20);
    EXPECT_FALSE(HistoryStepper::canStep(20, -1));
    EXPECT_EQ(HistoryStepper::stepped(1000, +1), 1000);
    EXPECT_FALSE(HistoryStepper::canStep(1000, +1));
    EXPECT_FALSE(HistoryStepper::canStep(1500, +1));
    // One step down from 1500 would be 1480, still above the range, so the result is its upper
    // end.
    EXPECT_EQ(HistoryStepper::stepped(1500, -1), 1000);
    EXPECT_EQ(HistoryStepper::label(200), QStringLiteral("Keep 200 recent picks"));
}

TEST_F(GeneralPane, StepperReachesTheLibraryAtOnce) {
    EXPECT_EQ(general()->historyLabelForTesting()->text(), QStringLiteral("Keep 200 recent picks"));
    general()->historyUpForTesting()->click();
    EXPECT_EQ(settings.historyLimit(), 220);
    // Read straight after the click with no event loop pass between, so the limit must reach the
    // library synchronously.
    EXPECT_EQ(library->history().limit, 220);
    EXPECT_EQ(general()->historyLabelForTesting()->text(), QStringLiteral("Keep 220 recent picks"));
    settings.setHistoryLimit(20);
    EXPECT_EQ(library->history().limit, 20);
    EXPECT_FALSE(general()->historyDownForTesting()->isEnabled());
    // click() does nothing on a disabled button, so the limit stays at 20.
    general()->historyDownForTesting()->click();
    EXPECT_EQ(settings.historyLimit(), 20);

    // A stored length above the range shows as it is and is not rewritten.
    settings.setHistoryLimit(1500);
    // Leaving the tab and coming back shows the pane again with 1500 stored; showing it must not
    // pull the value into the range. Only the click on the down button below does that.
    controller->show(SettingsTab::about);
    controller->show(SettingsTab::general);
    EXPECT_EQ(general()->historyLabelForTesting()->text(), QStringLiteral("Keep 1500 recent picks"));
    EXPECT_FALSE(general()->historyUpForTesting()->isEnabled());
    EXPECT_EQ(settings.historyLimit(), 1500);
    general()->historyDownForTesting()->click();
    EXPECT_EQ(settings.historyLimit(), 1000);
}

TEST_F(GeneralPane, ChoosingASoundPackPlaysItsSelectionSoundOnce) {
    // The test picks index 1, which exists only with two packs.
    if (Sounds::shared().packs().size() < 2) GTEST_SKIP() << "needs two sound packs";
    EXPECT_TRUE(Sounds::shared().played.isEmpty()) << "showing the pane plays nothing";
    settings.setPlaySound(false);
    EXPECT_FALSE(general()->soundPackRowForTesting()->isEnabled());
    settings.setPlaySound(true);
    EXPECT_TRUE(general()->soundPackRowForTesting()->isEnabled());
    EXPECT_TRUE(Sounds::shared().played.isEmpty()) << "turning sounds on plays nothing";

    const QString second = Sounds::shared().packs()[1].id;
    pickPack(1);
    EXPECT_EQ(settings.soundPack(), second);
    // Exactly one, although pickPack can make the combo box emit both currentIndexChanged and
    // activated. It is fatal because the first entry is read next.
    ASSERT_EQ(Sounds::shared().played.size(), 1);
    EXPECT_EQ(Sounds::shared().played[0], std::pair(Sounds::Event::copy, second));
}

TEST_F(GeneralPane, ResetAsksThenRestoresDefaultsAndTheHistoryLength) {
    settings.setCopyOnPick(false);
    settings.setHistoryLimit(400);
    settings.setMenuBarIcon(MenuBarIcon::lastPick);
    // Empties the log so that what is counted below comes from the two reset clicks alone.
    Sounds::shared().played.clear();

    // An index into the alert's buttons, Reset being 0 and Cancel 1. It is set before the click
    // because the alert is answered while the click is handled.
    dialogs.nextButton = 1; // Cancel
    general()->footerForTesting()->buttonForTesting()->click();
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].message, QStringLiteral("Reset all settings?"));
    EXPECT_EQ(dialogs.alerts[0].buttons, QStringList({"Reset", "Cancel"}));
    EXPECT_FALSE(settings.copyOnPick());
    EXPECT_EQ(settings.historyLimit(), 400);
    EXPECT_TRUE(Sounds::shared().played.isEmpty());

    dialogs.nextButton = 0; // Reset
    general()->footerForTesting()->buttonForTesting()->click();
    EXPECT_TRUE(settings.copyOnPick());
    EXPECT_EQ(settings.historyLimit(), 200);
    // The library must follow the restored limit too, not just the preference.
    EXPECT_EQ(library->history().limit, 200);
    EXPECT_EQ(settings.menuBarIcon(), MenuBarIcon::monochrome);
    EXPECT_TRUE(general()->toggle(QStringLiteral("Copy to clipboard"))->isChecked());
    EXPECT_EQ(general()->historyLabelForTesting()->text(), QStringLiteral("Keep 200 recent picks"));
    QList<Sounds::Event> events;
    for (const auto& [event, pack] : Sounds::shared().played)
        events.append(event);
    // Compares the whole list: restoring the preferences may add no sound of its own beside the
    // single success.
    EXPECT_EQ(events, QList<Sounds::Event>({Sounds::Event::success}));
}

TEST_F(GeneralPane, Screenshots) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(shownAndExposed());
    settings.setAppearance(AppAppearance::light);
    screenshot(QStringLiteral("settings-general-light.png"));
    general()->appearancePickerForTesting()->grab().save(
        testing::artifactPath(QStringLiteral("settings-appearance-row.png")));
    // The test's preferences have no appearance service: apply the palettes as the application does.
    const QPalette before = QGuiApplication::palette();
    // The palette belongs to the application and outlives this test, so the one saved above is put
    // back at the end.
    QApplication::setPalette(QtAppearance::darkPalette());
    settings.setAppearance(AppAppearance::dark);
    screenshot(QStringLiteral("settings-general-dark.png"));
    QApplication::setPalette(before);
    settings.setAppearance(AppAppearance::light);
}

} // namespace
} // namespace tessik::settingstest
