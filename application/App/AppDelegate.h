#pragma once

// Builds every long-lived object of the application in a fixed order, owns
// them for the whole run, keeps the hot keys and the bridge in step with the
// preferences, performs URL commands (queueing those that arrive before the
// state exists) and flushes pending library saves at exit.

#include "App/URLCommand.h"
#include "Color/ColorValue.h"
#include "Formats/ColorFormat.h"
#include "Platform/KeyCombo.h"

#include <QObject>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

namespace tessik {

class AppSettings;
class AppState;
class BridgeServer;
class DockController;
class FileStore;
class FolderMoveWatch;
class Library;
class LibrarySaveNotice;
class LibraryRecovery;
class LibraryWindow;
class MainWindowController;
class NoTrayFallback;
class SettingsWindowController;
class StatusItem;
class StatusItemController;
class UpdaterController;
class CommandPalettes;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    // On a first launch the tray icon follows the library window's first
    // frame, and comes up after this long even when that frame never does.
    static constexpr int firstLaunchTrayIconLimitMilliseconds = 2000;

    static const QString& bundleID();
    // TESSIK_DATA_DIR when set and not empty, else ~/.local/share/app.tessik.
    static QString dataDirectory();

    // The tray icon made as soon as the application object exists, so the
    // panel shows it while the launch goes on; the launch sequence takes it over.
    void adoptStatusItem(std::unique_ptr<StatusItem> item);
    // The library window a first launch put on screen before the launch
    // sequence: the launch builds its content into it.
    void adoptLibraryWindow(std::unique_ptr<LibraryWindow> window);
    // The launch sequence: a first launch runs it before the event loop starts,
    // a later one on the loop's first turn.
    void applicationDidFinishLaunching();
    // Writes pending library saves and keeps what cannot be written for the
    // next launch; nothing else is saved at exit.
    void applicationWillTerminate();
    // A quit the user asked for: when what is not on disk cannot be kept
    // either, asks first.
    void quitFromMenu();
    // Opens the popover when no window is visible and none is open.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // Whether one of our titled windows (library, settings, dialogs) is visible.
    // Tool windows (popover, dock, heads-up panel), menus, tooltips and the
    // frameless window Qt embeds in an X11 tray do not count.
    static bool hasVisibleWindows();

    // Kept up to date with the library's palettes once it is in, for the
    // listener that judges later launches' commands on its own thread.
    void publishPalettesTo(std::shared_ptr<CommandPalettes> palettes);

    // A URL delivered from outside: performed once the state exists and the
    // library's contents are in, in the order of arrival.
    void handleGetURL(const QString& url);
    // Looks whether the data folder is still in its place, telling the user
    // when it left it. Runs whenever a later launch hands a command over.
    void checkDataFolder();
    void handle(const QString& url);

    void registerHotKeys();

    AppState* stateForTesting() const { return m_state.get(); }
    Library* libraryForTesting() const { return m_library.get(); }
    MainWindowController* mainWindowForTesting() const { return m_mainWindow.get(); }
    SettingsWindowController* settingsWindowForTesting() const { return m_settingsWindow.get(); }
    DockController* dockForTesting() const { return m_dock.get(); }
    // Null on a first launch until the library window's first frame is out.
    StatusItemController* statusItemForTesting() const { return m_statusItem.get(); }
    std::optional<std::uint32_t> pickHotKeyIDForTesting() const { return m_pickHotKeyID; }
    std::optional<std::uint32_t> dockHotKeyIDForTesting() const { return m_dockHotKeyID; }

private:
    void observeBridge();
    void observeSettings();
    void wirePaneServices();
    void installCommands();
    // The tray icon and its controller (taking the early icon when there is one).
    void makeStatusItem();
    // Gives the library the contents read ahead (or read now, when that read
    // is gone), in slices; `atOnce` finishes the adoption before returning.
    void adoptLibrary(bool atOnce);
    void handleWhenLoaded(const QString& url);
    void onBridgeColor(const ColorValue& color, const std::optional<QString>& name);
    void copyForCommand(const ColorValue& color, const ColorFormat& format);
    void addToPalette(const ColorValue& color, const std::optional<QString>& paletteID);
    // Tells the user that a command's palette is not in the library, when it
    // names one: the listener could not refuse it while the library was read.
    bool tellMissingPalette(const QString& url);
    void publishPalettes();

    std::unique_ptr<FileStore> m_store;
    std::unique_ptr<Library> m_library;
    std::unique_ptr<LibrarySaveNotice> m_saveNotice;
    std::unique_ptr<LibraryRecovery> m_recovery;
    std::unique_ptr<FolderMoveWatch> m_folderWatch;
    bool m_quitConfirmed = false;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<StatusItem> m_earlyStatusItem;
    std::unique_ptr<LibraryWindow> m_earlyWindow;
    std::unique_ptr<StatusItemController> m_statusItem;
    std::unique_ptr<MainWindowController> m_mainWindow;
    std::unique_ptr<SettingsWindowController> m_settingsWindow;
    std::unique_ptr<DockController> m_dock;
    std::unique_ptr<UpdaterController> m_updater;
    std::unique_ptr<BridgeServer> m_bridge;
    std::unique_ptr<NoTrayFallback> m_noTrayFallback;
    std::shared_ptr<CommandPalettes> m_commandPalettes;

    std::optional<std::uint32_t> m_pickHotKeyID;
    std::optional<std::uint32_t> m_dockHotKeyID;
    QStringList m_pendingURLs;
    std::optional<std::optional<KeyCombo>> m_lastPickCombo; // outer empty: never applied
    std::optional<std::optional<KeyCombo>> m_lastDockCombo;
};

} // namespace tessik
