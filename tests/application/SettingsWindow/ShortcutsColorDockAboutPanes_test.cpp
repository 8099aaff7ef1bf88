// The Shortcuts, Color, Color Dock and About panes inside the settings window.

#include "SettingsWindowSupport.h"

#include "SettingsWindow/AboutSection.h"
#include "SettingsWindow/ColorSections.h"
#include "SettingsWindow/DockSettings.h"
#include "SettingsWindow/PaneServices.h"
#include "SettingsWindow/ResetFooter.h"
#include "SettingsWindow/ShortcutsSettings.h"

#include "Platform/Displays.h"
#include "Platform/FakeDisplays.h"
#include "Settings/ShortcutRecorder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>

namespace tessik::settingstest {
namespace {

// pane() looks up the page the window currently holds, so a test first shows its tab through the
// controller and asserts the pointer before using it.
class ShortcutsPane : public SettingsWindowTest {
protected:
    ShortcutsSettings* pane() { return paneAs<ShortcutsSettings>(); }
    // Types a combination into a recorder that the desktop would accept.
    static void type(ShortcutRecorder* recorder, const KeyCombo& combo) {
        // Every combination counts as free here, so the outcome depends on the pane's own rules
        // and not on what the running desktop has already taken.
        recorder->setAvailabilityProbeForTesting([](const KeyCombo&) { return true; });
        recorder->setGrabSuspensionForTesting([](bool) {});
        // Recording is opened before the key and closed after it, so one call is a complete entry
        // and the same recorder can be typed into again, as the test below does.
        recorder->setRecording(true);
        recorder->handleKey(ShortcutRecorder::Key{combo.keyCode, combo.modifiers, QString()});
        recorder->setRecording(false);
    }
};

// The clash is tried in both directions, because each field has to name the other one's action. A
// refusal must raise one alert and leave the stored shortcut as it was.
TEST_F(ShortcutsPane, EachFieldRefusesTheOthersShortcutByName) {
    controller->show(SettingsTab::shortcuts);
    ASSERT_TRUE(pane());
    const KeyCombo pick = AppSettings::defaultPickHotKey(), dock = AppSettings::defaultDockHotKey();
    EXPECT_EQ(pane()->pickRecorderForTesting()->comboForTesting(), pick);

    type(pane()->pickRecorderForTesting(), dock);
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].message, dock.displayString() + " can’t be used");
    EXPECT_EQ(dialogs.alerts[0].informativeText, "It’s already the shortcut for Toggle color dock.");
    // The alert alone proves little; the stored value must also still be the old one.
    EXPECT_EQ(settings.pickHotKey(), pick);

    type(pane()->dockRecorderForTesting(), pick);
    ASSERT_EQ(dialogs.alerts.size(), 2);
    EXPECT_EQ(dialogs.alerts[1].informativeText, "It’s already the shortcut for Pick color.");
    EXPECT_EQ(settings.dockHotKey(), dock);

    // With the dock's shortcut cleared, the pick field takes it.
    pane()->dockRecorderForTesting()->clear();
    // Clearing a field is stored as no shortcut at all, which frees its combination for the other
    // field.
    EXPECT_EQ(settings.dockHotKey(), std::nullopt);
    type(pane()->pickRecorderForTesting(), dock);
    // Still two alerts: the combination refused at the start is now accepted without a third one.
    EXPECT_EQ(dialogs.alerts.size(), 2);
    EXPECT_EQ(settings.pickHotKey(), dock);

    if (onX11()) {
        ASSERT_TRUE(shownAndExposed());
        // By now pick holds the dock's combination and the dock has none. Setting pick first gives
        // that combination up before the dock takes it back, so the two never share one.
        settings.setPickHotKey(pick);
        settings.setDockHotKey(dock);
        screenshot(QStringLiteral("settings-shortcuts.png"));
    }
}

// Puts two invented screens in place of the real ones, so the rows have known texts on every
// machine.
class ColorPane : public SettingsWindowTest {
protected:
    FakeDisplays displays;
    void SetUp() override {
        SettingsWindowTest::SetUp();
        // One screen has no profile name and scale 1, the other has both a name and scale 2, which
        // covers both forms of a row.
        displays.list = {{"Built-in", std::nullopt, 1.0},
                         {"DELL U2720Q", QStringLiteral("U2720Q calibrated"), 2.0}};
        Displays::setSharedForTesting(&displays);
    }
    void TearDown() override {
        // The fake is a member of this fixture and dies with it, so the shared pointer has to be
        // cleared here or later tests would follow a dangling one.
        Displays::setSharedForTesting(nullptr);
        SettingsWindowTest::TearDown();
    }
    ColorSections* pane() { return paneAs<ColorSections>(); }
};

TEST_F(ColorPane, ProfileChoiceIsStoredByItsRawValueAndScreensAreListed) {
    controller->show(SettingsTab::color);
    ASSERT_TRUE(pane());
    QComboBox* menu = pane()->profileMenuForTesting();
    QStringList labels;
    for (int i = 0; i < menu->count(); ++i)
        labels.append(menu->itemText(i));
    // The order matters as well as the words, since index 0 is used further down as the display's
    // own profile.
    EXPECT_EQ(labels,
              (QStringList{"What the display uses (recommended)", "Assume sRGB", "Assume Display P3"}));
    const int assumeSRGB = menu->findText("Assume sRGB");
    menu->setCurrentIndex(assumeSRGB);
    // QComboBox sends activated only for a user's choice, not for setCurrentIndex, so the test
    // emits it by hand after moving the index.
    emit menu->activated(assumeSRGB);
    EXPECT_EQ(settings.profileOverride(), ProfileOverride::sRGB);
    EXPECT_EQ(defaults.string("profileOverride"), "sRGB");
    menu->setCurrentIndex(0);
    emit menu->activated(0);
    // Going back to the first entry writes an explicit value; the key is not simply left at its
    // previous one.
    EXPECT_EQ(defaults.string("profileOverride"), "display");

    using Row = QPair<QString, QString>;
    // A row is the screen's name, then profile and scale: a missing profile reads "Unknown
    // profile", and scale 2.0 is shown as 2× without decimals.
    EXPECT_EQ(pane()->displayRowTextsForTesting(),
              (QList<Row>{{"Built-in", "Unknown profile · 1×"}, {"DELL U2720Q", "U2720Q calibrated · 2×"}}));
    // A screen unplugged while the pane shows stays until the pane is evaluated again.
    displays.list.removeLast();
    EXPECT_EQ(pane()->displayRowTextsForTesting().size(), 2);
    // Any change that makes the pane evaluate again would do; this click also checks that the
    // toggle writes its preference. The row count then drops from 2 to 1.
    pane()->p3ToggleForTesting()->click();
    EXPECT_FALSE(settings.showP3Readout());
    EXPECT_EQ(pane()->displayRowTextsForTesting().size(), 1);

    if (onX11()) {
        // The second screen is put back before the preference changes, because rows are read again
        // only when the pane is evaluated.
        displays.list = {{"Built-in", std::nullopt, 1.0},
                         {"DELL U2720Q", QStringLiteral("U2720Q calibrated"), 2.0}};
        settings.setShowP3Readout(true);
        ASSERT_TRUE(shownAndExposed());
        screenshot(QStringLiteral("settings-color.png"));
    }
}

class DockPane : public SettingsWindowTest {
protected:
    DockSettings* pane() { return paneAs<DockSettings>(); }
    Palette withSwatches(const QString& name, int count, const std::optional<QUuid>& parent = std::nullopt) {
        const Palette palette = library->addPalette(name, parent);
        // Red wraps at 256 while blue falls by 30 a step, so the colours stay in range up to a
        // count of 7: i = 6 gives (240, 120, 20).
        for (int i = 0; i < count; ++i)
            library->addSwatch(ColorValue::sRGB8(40 * i % 256, 120, 200 - 30 * i), QString(), palette.id);
        // The copy returned by addPalette was taken before the swatches were added, so the palette
        // is read again by its id.
        return *library->palette(palette.id);
    }
    QMenu* submenu(QMenu* menu, const QString& title) {
        // The first entry with this title decides. The result is null when there is none, or when
        // that entry is a plain item without a menu of its own.
        for (QAction* action : menu->actions())
            if (action->text() == title) return action->menu();
        return nullptr;
    }
    static QAction* item(QMenu* menu, const QString& title) {
        // Null means that no entry has the title, which the tests use to show that a palette is
        // not on offer.
        for (QAction* action : menu->actions())
            if (action->text() == title) return action;
        return nullptr;
    }
};

TEST_F(DockPane, EmptyLibraryDisablesBothButtons) {
    controller->show(SettingsTab::dock);
    ASSERT_TRUE(pane());
    EXPECT_FALSE(pane()->addButtonForTesting()->isEnabled());
    EXPECT_FALSE(pane()->removeAllButtonForTesting()->isEnabled());
    EXPECT_EQ(pane()->listForTesting()->count(), 0);
    EXPECT_EQ(pane()->footerForTesting()->buttonForTesting()->text(), "Reset Dock…");
}

// One dock list is followed through adding, moving, renaming and removing, so each step starts
// from the order the previous one left. A deleted palette's id stays in front throughout and
// shifts the positions.
TEST_F(DockPane, ListAndMenuFollowTheLibrary) {
    const Palette blue = withSwatches("Blue", 3);
    const Palette brand = withSwatches("Brand", 1);
    const Palette primary = withSwatches("Primary", 7, brand.id);
    const Palette accent = withSwatches("Accent", 2, brand.id);
    const Palette gone = withSwatches("Gone", 1);
    // The id is stored while its palette still exists and the palette is deleted afterwards, which
    // leaves an entry that points at nothing.
    settings.setDockPaletteIDs({gone.id, blue.id});
    library->deletePalette(gone.id);
    controller->show(SettingsTab::dock);
    ASSERT_TRUE(pane());

    // The deleted palette keeps its place but shows no row.
    EXPECT_EQ(pane()->rowTextsForTesting(), QStringList{"Blue"});
    // Two items but one visible text: the entry for the deleted palette still takes up a place in
    // the list widget.
    EXPECT_EQ(pane()->listForTesting()->count(), 2);
    EXPECT_TRUE(pane()->removeAllButtonForTesting()->isEnabled());

    QMenu* menu = pane()->addMenuForTesting();
    ASSERT_TRUE(submenu(menu, "Brand"));
    QStringList brandItems;
    for (QAction* action : submenu(menu, "Brand")->actions())
        if (!action->isSeparator()) brandItems.append(action->text());
    // The entry for the whole group comes first, then the children in the order they were created.
    EXPECT_EQ(brandItems, (QStringList{"All of Brand", "Primary", "Accent"}));
    EXPECT_FALSE(item(menu, "Blue")) << "already on the dock";
    item(submenu(menu, "Brand"), "Accent")->trigger();
    EXPECT_EQ(settings.dockPaletteIDs(), (QList<QUuid>{gone.id, blue.id, accent.id}));
    EXPECT_EQ(pane()->rowTextsForTesting(), (QStringList{"Blue", "Brand › Accent"}));

    // Dragging Accent before Blue: positions count the hidden entry.
    pane()->moveRows({2}, 1);
    EXPECT_EQ(settings.dockPaletteIDs(), (QList<QUuid>{gone.id, accent.id, blue.id}));

    item(pane()->addMenuForTesting(), "All Palettes")->trigger();
    // Only Primary is appended. Entries already there keep their order, and Brand itself is not
    // added, although it has a swatch of its own.
    EXPECT_EQ(settings.dockPaletteIDs(), (QList<QUuid>{gone.id, accent.id, blue.id, primary.id}));
    EXPECT_FALSE(pane()->addButtonForTesting()->isEnabled());
    EXPECT_FALSE(settings.dockEnabled()) << "adding never shows the dock";

    library->updatePalette(primary.id, "Rename", std::nullopt, [](Palette& p) { p.name = "Main"; });
    // Rows show the new name at once and keep the dock's order, not the library's.
    EXPECT_EQ(pane()->rowTextsForTesting(), (QStringList{"Brand › Accent", "Blue", "Brand › Main"}));

    pane()->takeOff(blue.id);
    EXPECT_EQ(settings.dockPaletteIDs(), (QList<QUuid>{gone.id, accent.id, primary.id}));
    EXPECT_TRUE(pane()->addButtonForTesting()->isEnabled());

    if (onX11()) {
        settings.setDockEnabled(true);
        ASSERT_TRUE(shownAndExposed());
        screenshot(QStringLiteral("settings-dock.png"));
    }

    // The number is an index into the alert's buttons, Remove and Cancel, so 1 declines and must
    // leave the list alone.
    dialogs.nextButton = 1; // Cancel
    pane()->removeAllButtonForTesting()->click();
    // The three are the hidden entry, Accent and Primary.
    EXPECT_EQ(settings.dockPaletteIDs().size(), 3);
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].message, "Remove all palettes from the dock?");
    EXPECT_EQ(dialogs.alerts[0].buttons, (QStringList{"Remove", "Cancel"}));
    dialogs.nextButton = 0;
    pane()->removeAllButtonForTesting()->click();
    EXPECT_TRUE(settings.dockPaletteIDs().isEmpty());
    EXPECT_FALSE(pane()->removeAllButtonForTesting()->isEnabled());
    EXPECT_TRUE(settings.dockEnabled()) << "removing never hides the dock";
}

TEST_F(DockPane, ControlsWriteTheirPreferencesAndResetRestoresThem) {
    controller->show(SettingsTab::dock);
    ASSERT_TRUE(pane());
    pane()->enabledToggleForTesting()->click();
    // Buttons in the group carry the enum's integer value as their id.
    pane()->orientationGroupForTesting()->button(int(DockOrientation::vertical))->click();
    // One slider step is two units of swatch size: 14 is stored as 28, and the default 16 appears
    // as 8 after the reset.
    pane()->sizeSliderForTesting()->setValue(14);
    EXPECT_TRUE(settings.dockEnabled());
    EXPECT_EQ(settings.dockOrientation(), DockOrientation::vertical);
    EXPECT_DOUBLE_EQ(settings.dockSwatchSize(), 28);
    // Set directly, so that the reset is seen to forget the dock's position along with the values
    // shown in the pane.
    settings.setDockCenter(QPointF(10, 20));

    dialogs.nextButton = 0;
    pane()->footerForTesting()->buttonForTesting()->click();
    EXPECT_EQ(dialogs.alerts.constLast().message, "Reset color dock settings?");
    EXPECT_FALSE(settings.dockEnabled());
    EXPECT_EQ(settings.dockOrientation(), DockOrientation::horizontal);
    EXPECT_DOUBLE_EQ(settings.dockSwatchSize(), 16);
    EXPECT_EQ(settings.dockCenter(), std::nullopt);
    // The controls must follow the reset too, not just the stored preferences.
    EXPECT_FALSE(pane()->enabledToggleForTesting()->isChecked());
    EXPECT_EQ(pane()->sizeSliderForTesting()->value(), 8);
}

class AboutPane : public SettingsWindowTest {
protected:
    void TearDown() override {
        // A test installs a lambda that refers to one of its local variables. Resetting the shared
        // services keeps that lambda from outliving the variable.
        PaneServices::shared() = PaneServices{};
        SettingsWindowTest::TearDown();
    }
};

TEST_F(AboutPane, WithoutBuildValuesShowsDevZeroAndNoBuiltRow) {
    // Build values are passed in by hand, so both the empty and the filled case can be checked
    // whatever this program was built with.
    AboutSection bare(*state, model(), BuildValues{});
    EXPECT_EQ(bare.versionValueForTesting()->text(), "dev (0)");
    // Without a date the whole row is absent, so there is a null pointer here and not an empty
    // label.
    EXPECT_EQ(bare.builtValueForTesting(), nullptr);
    EXPECT_EQ(bare.nameLabelForTesting()->text(), "Tessik");

    BuildValues values;
    values.version = QStringLiteral("1.4.0");
    values.build = QStringLiteral("412");
    values.buildDate = QStringLiteral("2025-06-01");
    AboutSection built(*state, model(), values);
    EXPECT_EQ(built.versionValueForTesting()->text(), "1.4.0 (412)");
    ASSERT_TRUE(built.builtValueForTesting());
    EXPECT_EQ(built.builtValueForTesting()->text(), "2025-06-01");

    // No update controller: the button does nothing; with one it starts a check.
    built.updateButtonForTesting()->click();
    int checks = 0;
    // Installed after the section was built, so the button has to look the service up when
    // clicked. The count of 1 also shows that the earlier click did not get through.
    PaneServices::shared().checkForUpdates = [&checks] { ++checks; };
    built.updateButtonForTesting()->click();
    EXPECT_EQ(checks, 1);

    ASSERT_EQ(built.linksForTesting().size(), 6);
    QStringList texts;
    for (QLabel* link : built.linksForTesting())
        texts.append(link->text());
    Workspace::setSharedForTesting(&workspace);
    emit built.linksForTesting()[3]->linkActivated(QString());
    // Cleared before the assertions, because a failing ASSERT leaves the test at once and would
    // keep the fake installed.
    Workspace::setSharedForTesting(nullptr);
    ASSERT_EQ(workspace.opened.size(), 1);
    EXPECT_EQ(workspace.opened[0], QUrl("mailto:support@tessik.app"));
    EXPECT_TRUE(texts[3].contains(">support@tessik.app<")) << texts[3].toStdString();
}

TEST_F(AboutPane, ProgramBuildValuesAndScreenshot) {
    controller->show(SettingsTab::about);
    auto* pane = paneAs<AboutSection>();
    ASSERT_TRUE(pane);
    const BuildValues values = BuildValues::current();
    EXPECT_EQ(values.version, QStringLiteral(TESSIK_VERSION)) << "CMake records the project's version";
    ASSERT_TRUE(values.buildDate);
    EXPECT_EQ(pane->versionValueForTesting()->text(),
              *values.version + " (" + values.build.value_or("0") + ")");
    ASSERT_TRUE(pane->builtValueForTesting());
    EXPECT_EQ(pane->builtValueForTesting()->text(), *values.buildDate);
    // The skip comes after the text checks, so those run on every platform and only the picture
    // needs a display.
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(shownAndExposed());
    screenshot(QStringLiteral("settings-about.png"));
}

} // namespace
} // namespace tessik::settingstest
