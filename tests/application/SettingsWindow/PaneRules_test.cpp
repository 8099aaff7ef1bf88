// The texts and choices of the Picker, Shortcuts, Color, Library and About panes.

#include "SettingsWindow/AboutTexts.h"
#include "SettingsWindow/ColorPaneRules.h"
#include "SettingsWindow/LibraryPaneRules.h"
#include "SettingsWindow/PickerPaneRules.h"
#include "SettingsWindow/ShortcutRows.h"

#include "Platform/UserDefaults.h"
#include "Platform/UserDefaultsMemory.h"
#include "Settings/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tessik {
namespace {

// A stored size is a factor, so 1.0 is 100 percent. Any value may be stored, not just the slider's
// own steps, and the text must round it rather than cut it.
TEST(PickerPaneRules, PercentOfAnyStoredSize) {
    // The last three cases fix the rounding: 1.234 gives 123, 1.235 gives 124, and 0.005, which is
    // half a percent, gives 1. Cutting off the decimals, or rounding halves to the even number,
    // would turn that last one into 0%.
    const std::pair<double, const char*> cases[] = {
        {1.0, "100%"},   {2.6, "260%"},   {0.6, "60%"},  {0.7, "70%"},
        {1.234, "123%"}, {1.235, "124%"}, {0.005, "1%"},
    };
    for (const auto& [scale, text] : cases)
        EXPECT_EQ(PickerPaneRules::percentText(scale), text) << scale;
    // The slider stops at its ends for sizes a pick stored outside them.
    EXPECT_EQ(PickerPaneRules::sliderPosition(2.6), 22);
    // The slider counts in tenths of the scale, from 7 to 22. A stored 0.6 would be position 6, so
    // it is held at 7, just as 2.6 is held at 22 instead of 26.
    EXPECT_EQ(PickerPaneRules::sliderPosition(0.6), 7);
    // Inside the range the two conversions undo each other: 1.3 goes to 13 and 13 back to 1.3.
    EXPECT_EQ(PickerPaneRules::sliderPosition(1.3), 13);
    EXPECT_DOUBLE_EQ(PickerPaneRules::scaleForSlider(13), 1.3);
}

TEST(PickerPaneRules, MenusShowStoredValuesTheyDoNotOffer) {
    using Choice = PickerPaneRules::Choice;
    // 6 is one of the seven offers, so nothing is added to the menu.
    EXPECT_EQ(PickerPaneRules::choices(PickerPaneRules::zoomOffers, 6).size(), 7);
    // 5 is not offered, so it joins the seven as an eighth entry, in numeric order between 4 and
    // 6. The false marks it as stored but not offered.
    EXPECT_EQ(
        PickerPaneRules::choices(PickerPaneRules::zoomOffers, 5),
        (QList<Choice>{
            {2, true}, {3, true}, {4, true}, {5, false}, {6, true}, {8, true}, {12, true}, {16, true}}));
    // 9 is larger than the offered apertures, so the extra entry comes last.
    EXPECT_EQ(PickerPaneRules::choices(PickerPaneRules::apertureOffers, 9).constLast(), (Choice{9, false}));
    EXPECT_EQ(PickerPaneRules::zoomLabel(16), "16×");
    // An aperture of 1 averages nothing, so it gets a wording of its own instead of "1 × 1
    // average".
    EXPECT_EQ(PickerPaneRules::apertureLabel(1), "1 × 1 pixel (exact)");
    EXPECT_EQ(PickerPaneRules::apertureLabel(5), "5 × 5 average");
}

// The labels are collected in the order of allTokenCopyStyles(), so moving a style there fails
// this test just as a changed wording does. The same token, blue-500, is written out in each style
// to show what would be copied.
TEST(PickerPaneRules, TokenStyleLabels) {
    QStringList labels;
    for (TokenCopyStyle style : allTokenCopyStyles())
        labels.append(PickerPaneRules::tokenStyleLabel(style));
    EXPECT_EQ(labels, (QStringList{"Name  ·  blue-500", "CSS variable  ·  var(--blue-500)",
                                   "SCSS variable  ·  $blue-500", "Tailwind class  ·  bg-blue-500"}));
    EXPECT_TRUE(PickerPaneRules::captureStatus(DisplaySession::x11).ok);
    EXPECT_FALSE(PickerPaneRules::captureStatus(DisplaySession::wayland).ok);
}

// The rows are compared by action and in order. The key checks at the end pick rows 7 and 8 by
// index, so a row inserted before them needs those numbers moved too.
TEST(ShortcutRows, ReferenceListsInOrder) {
    QStringList picking, window;
    for (const KeyRow& row : ShortcutRows::whilePicking())
        picking.append(row.action);
    for (const KeyRow& row : ShortcutRows::libraryWindow())
        window.append(row.action);
    EXPECT_EQ(picking, (QStringList{"Pick and close", "Pick and keep picking",
                                    "Pick the color's palette name instead of its value", "Cancel",
                                    "Freeze the screen under the loupe, and release it",
                                    "Nudge one pixel; ten with Shift",
                                    "Aperture: one pixel, or a 3×3, 5×5, 7×7 average", "Zoom in and out",
                                    "Bigger or smaller loupe", "Show or hide the pixel grid",
                                    "Scroll the page underneath"}));
    EXPECT_EQ(window,
              (QStringList{"Pick Color", "New Palette", "New Palette from Image, Camera or Website…",
                           "Import Palette…", "Export Palette…", "Delete Palette…", "Undo and redo",
                           "Library, Scale, Design System", "Bigger or smaller swatches; the size that fits",
                           "Toggle Color Dock", "Settings", "Tessik Help"}));
    // Minus signs, not hyphens.
    EXPECT_EQ(ShortcutRows::whilePicking()[7].keys, QString::fromUtf8("= and \u2212, or Alt+scroll"));
    // Row 8 is the one for swatch sizes. It holds three shortcuts with spaces between them, so
    // "Ctrl++" is Ctrl with the plus key.
    EXPECT_EQ(ShortcutRows::libraryWindow()[8].keys, QString::fromUtf8("Ctrl++ Ctrl+\u2212 Ctrl+0"));
}

// The pick field must refuse the dock's shortcut and the dock field the pick's. Each list
// therefore names the other action, never the field's own.
TEST(ShortcutRows, EachFieldRefusesTheOthersShortcut) {
    // Fresh storage in memory holds no shortcuts yet, which is why the expected values below are
    // the defaults.
    auto storage = std::make_shared<MemoryDefaultsStorage>();
    UserDefaults defaults{storage, QStringLiteral("app.tessik")};
    AppSettings settings{defaults};
    EXPECT_EQ(ShortcutRows::takenForPick(settings),
              (ShortcutRecorder::Taken{{AppSettings::defaultDockHotKey(), "Toggle color dock"}}));
    EXPECT_EQ(ShortcutRows::takenForDock(settings),
              (ShortcutRecorder::Taken{{AppSettings::defaultPickHotKey(), "Pick color"}}));
    // A shortcut that has been cleared blocks nothing: the list becomes empty instead of keeping
    // an entry without a key.
    settings.setDockHotKey(std::nullopt);
    EXPECT_TRUE(ShortcutRows::takenForPick(settings).isEmpty());
}

TEST(ColorPaneRules, ProfileLabelsAndScreenRows) {
    EXPECT_EQ(ColorPaneRules::profileLabel(ProfileOverride::display), "What the display uses (recommended)");
    EXPECT_EQ(ColorPaneRules::profileLabel(ProfileOverride::sRGB), "Assume sRGB");
    EXPECT_EQ(ColorPaneRules::profileLabel(ProfileOverride::displayP3), "Assume Display P3");

    const QList<DisplayInfo> screens{{"Built-in", std::nullopt, 1.0},
                                     {"DELL U2720Q", QStringLiteral("DELL U2720Q calibrated"), 2.0},
                                     {"HDMI-1", QString(), 1.5}};
    // The scale is cut to a whole number, so the screen at 1.5 reads 1×. Rounding would give 2×.
    EXPECT_EQ(ColorPaneRules::displayRows(screens),
              (QList<ColorPaneRules::DisplayRow>{{"Built-in", "Unknown profile · 1×"},
                                                 {"DELL U2720Q", "DELL U2720Q calibrated · 2×"},
                                                 {"HDMI-1", "Unknown profile · 1×"}}));
}

TEST(LibraryPaneRules, PathStatusAndManifest) {
    EXPECT_EQ(LibraryPaneRules::abbreviatedPath("/home/ada/.local/share/app.tessik", "/home/ada"),
              "~/.local/share/app.tessik");
    // This path begins with the same characters as the home folder but lies in a sibling folder.
    // The match has to end at a path separator, or the text would become "~m/data".
    EXPECT_EQ(LibraryPaneRules::abbreviatedPath("/home/adam/data", "/home/ada"), "/home/adam/data");
    EXPECT_EQ(LibraryPaneRules::abbreviatedPath("/srv/tessik", "/home/ada"), "/srv/tessik");

    using Line = LibraryPaneRules::StatusLine;
    // The flag in the line marks an error. Having no status yet is not one, so it stays false.
    EXPECT_EQ(LibraryPaneRules::bridgeStatus(std::nullopt), (Line{"Starting…", false}));
    // A default status is not running and has no error either, and reads the same as no status at
    // all.
    EXPECT_EQ(LibraryPaneRules::bridgeStatus(BridgeStatus{}), (Line{"Starting…", false}));
    EXPECT_EQ(LibraryPaneRules::bridgeStatus(BridgeStatus{true, std::nullopt, 12, 48123}),
              (Line{"Listening on 127.0.0.1:48123 · 12 requests", false}));
    // The port the server reports, not the usual one.
    EXPECT_EQ(LibraryPaneRules::bridgeStatus(BridgeStatus{true, std::nullopt, 1, 50211}).text,
              "Listening on 127.0.0.1:50211 · 1 requests");
    // When the bridge is not running and has an error, the error's own text becomes the line and
    // the flag turns true.
    EXPECT_EQ(
        LibraryPaneRules::bridgeStatus(BridgeStatus{false, QStringLiteral("Address already in use"), 0}),
        (Line{"Address already in use", true}));

    // The folder starts empty, so the first check fails for lack of the file.
    QTemporaryDir plugin;
    EXPECT_FALSE(LibraryPaneRules::hasPluginManifest(plugin.path()));
    QFile manifest(QDir(plugin.path()).filePath("manifest.json"));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    // Nothing was written: an empty manifest.json is enough, because its presence counts and not
    // its content.
    manifest.close();
    EXPECT_TRUE(LibraryPaneRules::hasPluginManifest(plugin.path()));
}

TEST(AboutTexts, VersionFallbacksAndLinks) {
    // With no build values at all, version and build number each have a fallback, while the build
    // date has none and stays absent.
    EXPECT_EQ(AboutTexts::versionText({}), "dev (0)");
    EXPECT_EQ(AboutTexts::builtText({}), std::nullopt);
    EXPECT_EQ(AboutTexts::applicationName({}), "Tessik");
    // The fallbacks work one by one: with just the build number set, the version still reads
    // "dev".
    BuildValues some;
    some.build = QStringLiteral("412");
    EXPECT_EQ(AboutTexts::versionText(some), "dev (412)");
    some.version = QStringLiteral("1.4.0");
    some.buildDate = QStringLiteral("2025-06-01 10:00 UTC");
    EXPECT_EQ(AboutTexts::versionText(some), "1.4.0 (412)");
    EXPECT_EQ(AboutTexts::builtText(some), "2025-06-01 10:00 UTC");

    QStringList labels, texts;
    // Product links come before legal ones, and the indexes used below rely on that order: 1 is
    // Documentation and 3 is Support.
    for (const auto& row : AboutTexts::productLinks() + AboutTexts::legalLinks()) {
        labels.append(row.label);
        texts.append(AboutTexts::linkText(row.address));
    }
    EXPECT_EQ(labels,
              (QStringList{"Website", "Documentation", "What's New", "Support", "Privacy Policy", "Terms"}));
    EXPECT_EQ(texts[1], "tessik.app/docs");
    EXPECT_EQ(texts[3], "support@tessik.app");
    // The shown text drops the scheme of web and mail addresses alike.
    for (const QString& text : texts)
        EXPECT_FALSE(text.contains("://") || text.startsWith("mailto:")) << text.toStdString();
}

} // namespace
} // namespace tessik
