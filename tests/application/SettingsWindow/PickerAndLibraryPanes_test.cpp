// The Picker and Library panes inside the settings window.

#include "SettingsWindowSupport.h"

#include "SettingsWindow/BackupSections.h"
#include "SettingsWindow/PaneServices.h"
#include "SettingsWindow/PickerPaneRules.h"
#include "SettingsWindow/PickerSettings.h"
#include "SettingsWindow/ResetFooter.h"
#include "SettingsWindow/SettingsForm.h"

#include "Bridge/BridgeServer.h"
#include "Palettes/SevrantaPalette.h"
#include "Platform/FakeFileManager.h"
#include "Platform/FakeSaveFilePanel.h"
#include "Platform/FileManager.h"
#include "Platform/SaveFilePanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTcpServer>
#include <QTemporaryDir>

namespace tessik::settingstest {
namespace {

// SetUp of the base class has already opened the window, on another pane. A test first stores the
// settings it needs and then calls open(), so that the pane is built from them.
class PickerPane : public SettingsWindowTest {
protected:
    // Asks for the current pane on each call. Leaving the pane and coming back builds a new one,
    // so a pointer kept across open() may be stale.
    PickerSettings* pane() { return paneAs<PickerSettings>(); }
    void open() {
        controller->show(SettingsTab::picker);
        ASSERT_TRUE(pane());
    }
};

TEST_F(PickerPane, ShowsStoredValuesItDoesNotOfferWithoutRewritingThem) {
    // What a running pick may leave behind.
    settings.setLoupeScale(2.6);
    // 5 and 9 are not among the menus' offers, and 2.6 lies past the slider's end at 2.2.
    settings.setLoupeZoom(5);
    settings.setAperture(9);
    settings.setTokenCopyStyle(TokenCopyStyle::scssVar);
    open();
    EXPECT_EQ(pane()->sizePercentForTesting()->text(), "260%");
    // The slider rests at its end, 22, while the label beside it still tells the true 260%.
    // Putting the slider there must not count as a move by the user, or 2.2 would be stored.
    EXPECT_EQ(pane()->sizeSliderForTesting()->value(), 22);
    EXPECT_EQ(pane()->zoomMenuForTesting()->currentText(), "5×");
    EXPECT_EQ(pane()->apertureMenuForTesting()->currentText(), "9 × 9 average");
    // Names off: the style menu is greyed out but shows the stored style.
    EXPECT_FALSE(pane()->styleMenuForTesting()->isEnabled());
    EXPECT_EQ(pane()->styleMenuForTesting()->currentText(), "SCSS variable  ·  $blue-500");

    // Leaving the pane is checked as well as opening it, since either could write the shown values
    // back.
    controller->show(SettingsTab::general); // the visit ends
    EXPECT_DOUBLE_EQ(settings.loupeScale(), 2.6);
    EXPECT_EQ(settings.loupeZoom(), 5);
    EXPECT_EQ(settings.aperture(), 9);
    // These two look at the stored numbers themselves, past the getters of the settings.
    EXPECT_EQ(defaults.integerForTesting("loupeZoom"), 5);
    EXPECT_EQ(defaults.integerForTesting("aperture"), 9);

    // Moving the slider stores sizes inside the offered range only.
    open();
    // Position 21 is a scale of 2.1, stored as soon as the slider moves.
    pane()->sizeSliderForTesting()->setValue(21);
    EXPECT_DOUBLE_EQ(settings.loupeScale(), 2.1);
    EXPECT_EQ(pane()->sizePercentForTesting()->text(), "210%");
    // A pick writing a value shows at once.
    settings.setLoupeZoom(12);
    EXPECT_EQ(pane()->zoomMenuForTesting()->currentText(), "12×");
    EXPECT_EQ(pane()->zoomMenuForTesting()->count(), 7)
        << "the stored 5 is gone from the menu once not stored";
    // Turning names on enables the style menu but must not touch the style that was stored while
    // the menu was disabled.
    pane()->matchToggleForTesting()->click();
    EXPECT_TRUE(settings.matchTokens());
    EXPECT_TRUE(pane()->styleMenuForTesting()->isEnabled());
    EXPECT_EQ(settings.tokenCopyStyle(), TokenCopyStyle::scssVar);
}

// The settings are moved off their defaults first, so that a reset can be told from no change: the
// zoom goes to 16 and its default is 6.
TEST_F(PickerPane, ResetAsksThenRestoresOnlyThePicker) {
    settings.setPickerMode(PickerMode::system);
    settings.setLoupeZoom(16);
    // This one serves as the control: it must still be false after the reset.
    settings.setShowP3Readout(false);
    open();
    ResetFooter* footer = pane()->footerForTesting();
    EXPECT_EQ(footer->noteForTesting()->text(),
              "Only the picker: engine, size, zoom, aperture, grid and palette names.");
    EXPECT_EQ(footer->buttonForTesting()->text(), "Reset Picker…");

    // The number is an index into the alert's buttons, Reset and Cancel, so 1 cancels and 0
    // resets.
    dialogs.nextButton = 1; // Cancel
    footer->buttonForTesting()->click();
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].message, "Reset picker settings?");
    EXPECT_EQ(
        dialogs.alerts[0].informativeText,
        "The picker engine, size, zoom, aperture, grid and palette-name options go back to their defaults. "
        "Nothing else changes.");
    EXPECT_EQ(dialogs.alerts[0].buttons, (QStringList{"Reset", "Cancel"}));
    // Cancelling leaves the zoom at 16.
    EXPECT_EQ(settings.loupeZoom(), 16);

    dialogs.nextButton = 0;
    footer->buttonForTesting()->click();
    EXPECT_EQ(settings.pickerMode(), PickerMode::loupe);
    EXPECT_EQ(settings.loupeZoom(), 6);
    EXPECT_FALSE(settings.showP3Readout()) << "not a picker preference";
    // The ids in the button group are the PickerMode values as integers. The open pane follows the
    // reset without being shown again.
    EXPECT_TRUE(pane()->engineGroupForTesting()->button(int(PickerMode::loupe))->isChecked());
    EXPECT_EQ(pane()->zoomMenuForTesting()->currentText(), "6×");
}

// The desktop's sampler missing on this desktop: the pane says so under the
// engine choice; with it there, nothing is said.
TEST_F(PickerPane, SaysWhenTheDesktopSamplerIsMissing) {
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing);
        sampler.unavailable = missing ? QStringLiteral("no portal") : QString();
        // Asking for the pane already on show would keep the same widget. Going to General first
        // makes open() build a new pane, which then sees the sampler's new answer.
        controller->show(SettingsTab::general);
        open();
        // isVisibleTo() tells whether the row would show if the pane did, so the check does not
        // depend on the window being on a screen.
        EXPECT_EQ(pane()->samplerRowForTesting()->parentWidget()->isVisibleTo(pane()), missing);
        if (missing) {
            EXPECT_EQ(pane()->samplerTextForTesting()->text(), PickerPaneRules::samplerMissingText);
            // The line under the choice has a fixed wording; the sampler's own reason appears in
            // the tool tip.
            EXPECT_EQ(pane()->samplerTextForTesting()->toolTip(), QStringLiteral("no portal"));
        }
    }
}

TEST_F(PickerPane, Screenshot) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    settings.setLoupeScale(2.6);
    sampler.unavailable = QStringLiteral("no portal"); // the row that says so shows too
    open();
    // A grab taken before the window is exposed could miss its final layout.
    ASSERT_TRUE(shownAndExposed());
    EXPECT_EQ(pane()->captureTextForTesting()->text(), "Screen capture needs no permission on X11.");
    screenshot(QStringLiteral("settings-picker.png"));
    QScrollBar* bar = pane()->findChild<QScrollArea*>()->verticalScrollBar();
    // The form scrolls, so a second picture is taken from its end.
    bar->setValue(bar->maximum());
    screenshot(QStringLiteral("settings-picker-end.png"));
}

// Replaces the file panel, the file manager and the pane services, which are shared by the whole
// process, with doubles owned by the fixture.
class LibraryPane : public SettingsWindowTest {
protected:
    QTemporaryDir plugin;
    QTemporaryDir files;
    FakeSaveFilePanel savePanel;
    FakeFileManager fileManager;
    // Read through the function set in SetUp on each call, so a test may change it at any time.
    std::optional<BridgeStatus> bridge;
    QList<MainWindowRoute> routes;

    void SetUp() override {
        // The base class comes first because it makes the state whose showMainWindow is replaced
        // below. The Library pane itself is built later, by open().
        SettingsWindowTest::SetUp();
        SaveFilePanel::setSharedForTesting(&savePanel);
        FileManager::setSharedForTesting(&fileManager);
        PaneServices::shared().pluginFolder = plugin.path();
        PaneServices::shared().clock = &clock;
        PaneServices::shared().bridgeStatus = [this] { return bridge; };
        // Records where the pane sends the main window instead of opening one. A call without a
        // route is not recorded.
        state->showMainWindow = [this](std::optional<MainWindowRoute> route) {
            if (route) routes.append(*route);
        };
    }
    void TearDown() override {
        // The shared objects outlive the fixture. They must let go of its members and of the
        // functions that capture it before it is destroyed.
        PaneServices::shared() = PaneServices{};
        SaveFilePanel::setSharedForTesting(nullptr);
        FileManager::setSharedForTesting(nullptr);
        SettingsWindowTest::TearDown();
    }
    // An empty file will do. Call this before open(): without a manifest the pane has no plug-in
    // section.
    void installPlugin() {
        QFile manifest(QDir(plugin.path()).filePath("manifest.json"));
        ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    }
    BackupSections* pane() { return paneAs<BackupSections>(); }
    void open() {
        controller->show(SettingsTab::library);
        ASSERT_TRUE(pane());
    }
};

// The button follows the library as it changes. The pane is opened once and never refreshed by
// hand here.
TEST_F(LibraryPane, RestoreIsOfferedOnlyWhileTheStarterPaletteIsGone) {
    open();
    EXPECT_TRUE(pane()->restoreButtonForTesting()->isEnabled());
    EXPECT_EQ(
        pane()->starterCaptionForTesting()->text(),
        "Brings back the Sevranta palette: sixteen hues, ten shades each, on one OKLCH lightness curve.");
    pane()->restoreButtonForTesting()->click();
    ASSERT_FALSE(library->palettes().isEmpty());
    const Palette first = library->palettes().constFirst();
    EXPECT_EQ(first.name, "Sevranta");
    // Restoring also leads the user to the palette, with one route that carries its id.
    ASSERT_EQ(routes.size(), 1);
    EXPECT_EQ(routes[0], MainWindowRoute::palette(first.id));
    EXPECT_FALSE(pane()->restoreButtonForTesting()->isEnabled());
    EXPECT_EQ(pane()->starterCaptionForTesting()->text(),
              "The Sevranta palette is in your library. Delete it from the sidebar like any other palette.");

    library->deletePalette(first.id);
    EXPECT_TRUE(pane()->restoreButtonForTesting()->isEnabled());
    // The name inside another palette does not count.
    const Palette outer = library->addPalette("Outer");
    // The second argument puts this palette inside Outer. The button stays enabled, as the starter
    // palette is looked for at the top level.
    library->addPalette("Sevranta", outer.id);
    EXPECT_TRUE(pane()->restoreButtonForTesting()->isEnabled());
}

TEST_F(LibraryPane, BackupResultLineAndFolders) {
    open();
    EXPECT_TRUE(pane()->messageLabelForTesting()->isHidden());
    EXPECT_FALSE(pane()->pluginSectionForTesting()) << "no plug-in manifest, no Figma section";
    // The fake panel returns this path as the user's choice. The message then names the file
    // without its folder.
    savePanel.nextPath = files.filePath("Tessik backup 2025-01-31.json");
    pane()->exportBackup();
    EXPECT_EQ(pane()->messageLabelForTesting()->text(), "Saved to Tessik backup 2025-01-31.json.");
    EXPECT_FALSE(pane()->messageLabelForTesting()->isHidden());
    savePanel.nextPath.reset(); // a cancelled panel keeps the line
    pane()->exportBackup();
    EXPECT_EQ(pane()->messageForTesting(), "Saved to Tessik backup 2025-01-31.json.");

    // The tool tip gives the full path in its cleaned form, while the file manager below gets the
    // folder exactly as the store reports it.
    EXPECT_EQ(pane()->locationLabelForTesting()->toolTip(), QDir::cleanPath(store->baseURL()));
    pane()->showLibraryFolder();
    EXPECT_EQ(fileManager.shown, QStringList{store->baseURL()});
}

TEST_F(LibraryPane, BridgeStatusAfterTurningItOnAndAfterAPortClash) {
    installPlugin();
    // The port is taken before the bridge tries it.
    QTcpServer squatter;
    // Port 0 lets the system choose a free port. The squatter keeps it, and the server is then
    // given the same number, so the clash is certain whatever else runs on the machine.
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    BridgeServer server(squatter.serverPort());
    bridge.reset();
    // Replaces the fixture's function with one that reads the real server's fields each time the
    // pane asks.
    PaneServices::shared().bridgeStatus = [&server]() -> std::optional<BridgeStatus> {
        return BridgeStatus{server.isRunning, server.lastError, server.requestCount, server.serverPort()};
    };
    open();
    ASSERT_TRUE(pane()->pluginSectionForTesting());
    EXPECT_FALSE(pane()->statusShownForTesting()) << "no status while the bridge is off";

    // The click stores the preference and shows the status. Nothing here starts the server in
    // response, so it has neither an error nor a running state and the line reads "Starting…".
    pane()->bridgeToggleForTesting()->click();
    EXPECT_TRUE(settings.figmaBridge());
    EXPECT_TRUE(pane()->statusShownForTesting());
    EXPECT_EQ(pane()->statusLabelForTesting()->text(), "Starting…");

    server.start(); // as the start-up does when the preference turns on
    ASSERT_FALSE(server.isRunning);
    ASSERT_TRUE(server.lastError);
    // Reads the status again now instead of waiting for the pane to do so. The server's own error
    // text is shown, in red.
    pane()->refresh();
    EXPECT_EQ(pane()->statusLabelForTesting()->text(), *server.lastError);
    EXPECT_EQ(pane()->statusLabelForTesting()->palette().color(QPalette::WindowText), QColor(Qt::red));

    // With the port free again the same server can start. The old error is cleared first, so that
    // any error seen afterwards comes from the second try.
    squatter.close();
    server.lastError.reset();
    server.start();
    ASSERT_TRUE(server.isRunning) << server.lastError.value_or(QString()).toStdString();
    // The count is set directly; no request is sent.
    server.requestCount = 12;
    // The port it really listens on (here not the usual one), not a fixed number.
    const QString listening =
        QStringLiteral("Listening on 127.0.0.1:%1 · 12 requests").arg(server.serverPort());
    // The fields change without notice: the pane reads them again while it shows.
    if (onX11()) {
        // With a real window the pane has to pick up the change by itself, so the test waits for
        // it and does not call refresh().
        ASSERT_TRUE(shownAndExposed());
        EXPECT_TRUE(testing::waitUntil([&] { return pane()->statusLabelForTesting()->text() == listening; }));
    } else {
        pane()->refresh();
        EXPECT_EQ(pane()->statusLabelForTesting()->text(), listening);
    }
    server.stop();

    pane()->showPluginFolder();
    // The file manager is given the manifest inside the folder, not the folder itself.
    EXPECT_EQ(fileManager.shown, QStringList{QDir(plugin.path()).filePath("manifest.json")});
}

TEST_F(LibraryPane, Screenshot) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    installPlugin();
    // Set before opening, because the status line is not shown while the bridge is off.
    settings.setFigmaBridge(true);
    bridge = BridgeStatus{true, std::nullopt, 12};
    open();
    ASSERT_TRUE(shownAndExposed());
    savePanel.nextPath = files.filePath("Tessik backup 2025-01-31.json");
    // Exporting first puts the result line into the picture.
    pane()->exportBackup();
    screenshot(QStringLiteral("settings-library.png"));
}

} // namespace
} // namespace tessik::settingstest
