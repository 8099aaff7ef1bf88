#include "AppDelegate.h"

#include "App/CommandPalettes.h"
#include "App/InstallPing.h"
#include "App/LibraryFolderNotice.h"
#include "App/LibraryPrefetch.h"
#include "App/MainMenu.h"
#include "App/NoTrayFallback.h"
#include "App/RenameMigration.h"
#include "Bridge/BridgeServer.h"
#include "Color/CSSColorParser.h"
#include "Dock/DockController.h"
#include "Export/ExportSheet.h"
#include "Extract/ExtractSheet.h"
#include "Extract/ExtractionWork.h"
#include "Extract/WebsiteColors.h"
#include "Formats/FormatRenderer.h"
#include "Foundation/DebounceTimer.h"
#include "Foundation/Log.h"
#include "MainWindow/MainWindowController.h"
#include "MenuBar/StatusItemController.h"
#include "Palettes/FileStore.h"
#include "Picker/HUDPanel.h"
#include "Picker/ScreenSampler.h"
#include "Platform/Dialogs.h"
#include "Platform/FolderMoveWatch.h"
#include "Platform/Notices.h"
#include "Platform/Pasteboard.h"
#include "Platform/StatusItem.h"
#include "Platform/TrayHost.h"
#include "Platform/UserDefaults.h"
#include "Settings/AppSettings.h"
#include "Settings/HotKeyCenter.h"
#include "SettingsWindow/PaneServices.h"
#include "SettingsWindow/SettingsWindowController.h"
#include "State/AppState.h"
#include "State/FormatsLeftOutNotice.h"
#include "State/Library.h"
#include "State/LibraryRecovery.h"
#include "State/LibrarySaveNotice.h"
#include "State/NamesCutNotice.h"
#include "State/PalettesLeftOutNotice.h"
#include "Updates/UpdaterController.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace tessik {

namespace {
const QString seededStarterKey = QStringLiteral("seededSevrantaPalette");

// Where a quit forced on the program notes what it lost when neither the
// data folder nor the preferences folder took the recovery file: a third
// folder, the user's state folder, and a small file.
QString stateFolder() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QLatin1String("/.local/state");
    return base + QLatin1String("/app.tessik");
}

std::optional<QUuid> strictUUID(const std::optional<QString>& text) {
    if (!text || text->size() != 36) return std::nullopt;
    const QUuid id = QUuid::fromString(*text);
    if (id.isNull()) return std::nullopt;
    return id;
}
} // namespace

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() {
    // Controllers refer to the state and the library: drop them first.
    m_bridge.reset();
    m_updater.reset();
    m_dock.reset();
    m_settingsWindow.reset();
    m_mainWindow.reset();
    m_statusItem.reset();
    m_earlyStatusItem.reset();
    m_state.reset();
    // The library's last flush may fail once the windows are gone: logged only.
    m_saveNotice.reset();
    m_folderWatch.reset();
    m_recovery.reset();
    m_library.reset();
    m_store.reset();
}

const QString& AppDelegate::bundleID() {
    return ownBundleID();
}

QString AppDelegate::dataDirectory() {
    const QString fromEnvironment = qEnvironmentVariable("TESSIK_DATA_DIR");
    // An empty value counts as unset: it would otherwise put the library in the working folder.
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return FileStore::defaultBaseURL(bundleID());
}

void AppDelegate::adoptStatusItem(std::unique_ptr<StatusItem> item) {
    m_earlyStatusItem = std::move(item);
}

void AppDelegate::adoptLibraryWindow(std::unique_ptr<LibraryWindow> window) {
    m_earlyWindow = std::move(window);
}

void AppDelegate::applicationDidFinishLaunching() {
    const QString id = bundleID();
    UserDefaults& defaults = UserDefaults::standard();
    // A first launch records several preferences before the tray icon is up
    // (migration done, starter palette offered, install notification owed);
    // they reach the disk together at the end rather than one wait each.
    const UserDefaults::HeldWrites heldWrites(defaults);
    RenameMigration::run(id, defaults);

    AppSettings& settings = AppSettings::shared();
    settings.applyAppearance();

    const auto report = [](const QString& message) { Log::error(message); };
    // A library whose changes an earlier run kept, and whose folder is no
    // longer at this path: what stands there now is not it, and the program
    // is opened as that library, away, until it is back. Else the folder is
    // the library, given an id now if it has none.
    const std::optional<LibraryRecovery::Away> away =
        LibraryRecovery::libraryAwayFrom(UserDefaults::configFolder(), dataDirectory());
    m_store = std::make_unique<FileStore>(dataDirectory(), report,
                                          away ? std::optional<QUuid>(away->id) : std::nullopt);
    if (!away) m_store->claimLibrary();
    Library::Services services;
    // A read ahead of this folder is not waited for: the launch goes on with
    // an empty library, which takes the contents when the read has finished.
    services.contentsFollow = LibraryPrefetch::isPending(m_store->baseURL());
    if (!services.contentsFollow) {
        services.contents = LibraryPrefetch::take(m_store->folder(), report);
        // This process holds the data folder's instance lock: no other save can
        // be under way. A read ahead has already taken in what stopped saves left.
        if (!services.contents) {
            QList<KeptCopy> kept = m_store->takeInLeftoversOfStoppedSaves();
            services.contents = m_store->loadContents();
            services.contents->keptCopies = std::move(kept);
        }
    }
    services.starterFlag.isSet = [&defaults] { return defaults.boolValue(seededStarterKey); };
    services.starterFlag.set = [&defaults] { defaults.setBool(seededStarterKey, true); };
    m_library = std::make_unique<Library>(*m_store, int(settings.historyLimit()), std::move(services));
    if (!m_library->isLoaded()) {
        QPointer<AppDelegate> self(this);
        LibraryPrefetch::whenRead(this, [self] {
            if (self) self->adoptLibrary(false);
        });
    }

    // The notification loads the network and TLS stack: it waits until the
    // tray icon and any first window are up.
    // The first launch is recorded at once, so a short first run still owes
    // the notification to the next launch.
    if (!settings.hasCompletedOnboarding()) InstallPing::markPending(defaults);
    QTimer::singleShot(UpdaterController::launchGraceMilliseconds, this, [&defaults] {
        InstallPing::run(defaults, false);
        // Whatever network work the launch owed has started by now; checks
        // of what a quiet launch loads wait for this line.
        Log::info(QStringLiteral("the launch grace is over"));
    });

    // A first launch opens the library window: the window goes on screen
    // first, and the tray icon and the active-window tracker (a display
    // connection of its own) follow it. A later launch puts the icon up first.
    const bool firstLaunch = !settings.hasCompletedOnboarding();
    m_state = firstLaunch ? std::make_unique<AppState>(settings, *m_library, defaults, nullptr)
                          : std::make_unique<AppState>(settings, *m_library, defaults);
    // Imports read their files on the extraction pool, which reads files
    // from anywhere already and whose work the program's end does not wait
    // for; the pointer is busy meanwhile.
    m_state->runOffMainThread = [](std::function<void()> work) { ExtractionWork::start(std::move(work)); };
    connect(m_state.get(), &AppState::importingChanged, this, [state = m_state.get()] {
        if (state->isImporting())
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
    // A write that fails after the change was answered "ok" is shown, not only logged.
    m_saveNotice = std::make_unique<LibrarySaveNotice>(*m_library, Notices::shared());
    // What an earlier run could not save comes back once the library is in;
    // beside the preferences when the data folder could not take it.
    m_recovery = std::make_unique<LibraryRecovery>(*m_library, UserDefaults::configFolder(), stateFolder());
    m_library->whenLoaded([self = QPointer<AppDelegate>(this)] {
        if (self && self->m_recovery) self->m_recovery->restoreAndTell(Notices::shared());
    });
    new FormatsLeftOutNotice(*m_library, Notices::shared(), m_library.get());
    new PalettesLeftOutNotice(*m_library, Notices::shared(), m_library.get());
    m_library->whenLoaded([self = QPointer<AppDelegate>(this)] {
        if (!self) return;
        self->publishPalettes();
        connect(self->m_library.get(), &Library::palettesChanged, self.data(), &AppDelegate::publishPalettes);
    });
    // The folder the store was made on, once any rename migration is done:
    // the library's, known by its id, wherever a copy of it came from.
    m_folderWatch = std::make_unique<FolderMoveWatch>(
        m_store->baseURL(), [store = m_store.get()] { return !store->folderReplaced(); });
    auto* folderNotice = new LibraryFolderNotice(*m_folderWatch, Notices::shared(), m_folderWatch.get());
    if (away) folderNotice->libraryNotHere(away->lastPlace, m_recovery->fallbackPath());
    m_recovery->setFolderPlace([watch = m_folderWatch.get()] { return watch->whereNow(); });
    // A save that lands is a moment to look too: the library may be back in
    // another folder, which the store took for it.
    connect(m_library.get(), &Library::fileWritten, this, &AppDelegate::checkDataFolder);
    // Which shortened names the user was told of is this machine's: a synced
    // data folder is told of on each computer once.
    new NamesCutNotice(*m_library, Notices::shared(), stateFolder() + QStringLiteral("/names-told.json"),
                       m_library.get());

    // X11 can't leave our own windows out of a screen capture: the sampler
    // keeps its earlier snapshot while the heads-up panel is on screen.
    HUDPanel::shared().exclusion = [](quint32 window, bool shown) {
        QSet<quint32>& excluded = ScreenSampler::excludedWindowIDs();
        if (shown)
            excluded.insert(window);
        else
            excluded.remove(window);
    };

    if (!firstLaunch) makeStatusItem();
    m_mainWindow = std::make_unique<MainWindowController>(*m_state);
    m_mainWindow->adoptWindow(std::move(m_earlyWindow));
    // Whole-program checks run beside other instances on one machine: they
    // give each its own port.
    bool portGiven = false;
    const uint givenPort = qEnvironmentVariable("TESSIK_BRIDGE_PORT").toUInt(&portGiven);
    const quint16 bridgePort =
        portGiven && givenPort > 0 && givenPort <= 65535 ? quint16(givenPort) : BridgeServer::port;
    {
        MainWindowController::Sheets sheets = m_mainWindow->sheets();
        // The extraction sheet fetches websites through this fetcher.
        // A fetched page and its crawl are kept from the port this program's bridge listens on.
        sheets.extract = [state = m_state.get(), bridgePort](const ExtractRequest& request,
                                                             std::function<void(const Palette&)> onCreate,
                                                             QWidget* parent) -> QDialog* {
            WebsiteFetcher fetcher = [bridgePort](const QUrl& url, WebsiteFetchCompletion done) {
                return WebsiteColors::fetch(url, std::move(done), bridgePort);
            };
            return new ExtractSheet(*state, std::move(fetcher), request, std::move(onCreate), parent);
        };
        sheets.exportSheet = [state = m_state.get()](const Palette& palette, QWidget* parent) -> QDialog* {
            return new ExportSheet(*state, palette, parent);
        };
        m_mainWindow->setSheets(std::move(sheets));
    }
    m_settingsWindow = std::make_unique<SettingsWindowController>(*m_state);
    m_dock = std::make_unique<DockController>(*m_state);
    m_updater = std::make_unique<UpdaterController>(settings);

    QPointer<AppState> weakState(m_state.get());
    m_updater->setOnReminder([weakState](std::optional<QString> version) {
        if (weakState) weakState->setAvailableUpdate(version);
    });

    m_bridge = std::make_unique<BridgeServer>(bridgePort);
    m_bridge->library = m_library.get();
    m_bridge->defaults = &defaults;
    QPointer<AppDelegate> self(this);
    m_bridge->onColor = [self](const ColorValue& color, const std::optional<QString>& name) {
        if (self) self->onBridgeColor(color, name);
    };
    AppState* strongState = m_state.get();
    m_bridge->current = [strongState] {
        return std::pair{strongState->currentColor(), strongState->pickSeq()};
    };
    m_state->setBridge(m_bridge.get());
    observeBridge();
    wirePaneServices();

    installCommands();

    MainMenu::Actions actions;
    actions.startPicking = [weakState] {
        if (weakState) weakState->startPicking();
    };
    actions.importPalettesFromPanel = [weakState, library = QPointer<Library>(m_library.get())] {
        if (weakState && library)
            library->whenLoaded([weakState] {
                if (weakState) weakState->importPalettesFromPanel();
            });
    };
    actions.renamePalette = [self = QPointer<AppDelegate>(this)](const QUuid& id) {
        if (self && self->m_mainWindow) self->m_mainWindow->model().setRenameRequest(id);
    };
    MainMenu& menu = MainMenu::install(*m_state, settings, *m_library, std::move(actions));
    m_state->installMenuBar = [&menu](QMainWindow* window) { menu.fill(window->menuBar()); };

    registerHotKeys();
    observeSettings();

    if (firstLaunch) {
        QPointer<AppDelegate> self(this);
        const auto afterWindow = [self] {
            if (!self) return;
            self->m_state->followWorkspace();
            self->makeStatusItem();
        };
        connect(m_mainWindow.get(), &MainWindowController::firstFrameShown, this, afterWindow,
                Qt::SingleShotConnection);
        // A window that never shows a frame (started minimised, or on another
        // desktop) must not keep the tray icon away: it comes up regardless.
        QTimer::singleShot(firstLaunchTrayIconLimitMilliseconds, this, afterWindow);
        settings.setHasCompletedOnboarding(true);
        m_state->showMainWindow(std::nullopt);
    } else if (NoTrayFallback::appliesTo(QGuiApplication::platformName())) {
        // Without a tray host the icon has no place: the library window
        // opens, unless one of our windows or the popover is up by then, or
        // a pick has begun meanwhile.
        QPointer<AppDelegate> self(this);
        const auto openWindow = [self] {
            if (self && !hasVisibleWindows() && !(self->m_statusItem && self->m_statusItem->panel()))
                self->m_state->showMainWindow(std::nullopt);
        };
        m_noTrayFallback = std::make_unique<NoTrayFallback>(TrayHost::shared(),
                                                            std::make_unique<QtDebounceTimer>(), openWindow);
        NoTrayFallback* fallback = m_noTrayFallback.get();
        connect(m_state.get(), &AppState::pickingChanged, fallback, [fallback, state = m_state.get()] {
            if (state->isPicking()) fallback->pickBegan();
        });
        m_noTrayFallback->start();
    }

    // URL commands read the library (formats, palettes): they run once it is in.
    const QStringList queued = std::exchange(m_pendingURLs, {});
    for (const QString& url : queued)
        handleWhenLoaded(url);
}

void AppDelegate::makeStatusItem() {
    if (m_statusItem) return;
    m_statusItem = std::make_unique<StatusItemController>(*m_state, std::move(m_earlyStatusItem));
    QPointer<AppDelegate> self(this);
    m_statusItem->checkForUpdates = [self] {
        if (self && self->m_updater) self->m_updater->checkForUpdates();
    };
}

void AppDelegate::adoptLibrary(bool atOnce) {
    if (!m_library || m_library->isLoaded()) return;
    if (!m_library->isAdopting()) {
        const auto report = [](const QString& message) { Log::error(message); };
        std::optional<FileStore::Contents> contents = LibraryPrefetch::take(m_store->folder(), report);
        if (!contents) {
            QList<KeptCopy> kept = m_store->takeInLeftoversOfStoppedSaves();
            contents = m_store->loadContents();
            contents->keptCopies = std::move(kept);
        }
        // A large library goes in over several turns of the event loop, so
        // the tray, the dock and the bridge keep answering meanwhile.
        m_library->adoptInSlices(std::move(*contents));
    }
    if (atOnce) m_library->finishAdoption();
}

void AppDelegate::publishPalettesTo(std::shared_ptr<CommandPalettes> palettes) {
    m_commandPalettes = std::move(palettes);
    if (m_library && m_library->isLoaded()) publishPalettes();
}

void AppDelegate::publishPalettes() {
    if (m_commandPalettes && m_library)
        m_commandPalettes->set(m_library->palettes(), m_library->paletteFilesLeftOut());
}

bool AppDelegate::tellMissingPalette(const QString& url) {
    const std::optional<QString> why =
        CommandPalettes::missing(url, CommandPalettes::idsOf(m_library->palettes()),
                                 CommandPalettes::leftOutByID(m_library->paletteFilesLeftOut()));
    if (!why) return false;
    Log::error(QStringLiteral("not carried out: ") + url + QStringLiteral(": ") + *why);
    Alert alert;
    alert.message = QStringLiteral("Tessik did not carry out the link");
    alert.informativeText =
        QStringLiteral("A link named a palette that is not in the library, so nothing was "
                       "done: ") +
        *why + u'.';
    alert.critical = true;
    Notices::shared().show(QStringLiteral("link-palette-missing"), alert);
    return true;
}

void AppDelegate::handleWhenLoaded(const QString& url) {
    QPointer<AppDelegate> self(this);
    m_library->whenLoaded([self, url] {
        if (self) self->handle(url);
    });
}

void AppDelegate::applicationWillTerminate() {
    // An import still being read is not taken in: its file stays as it is.
    if (m_state) m_state->stopImports();
    // Edits made while the library was still being read are kept for it:
    // they are made, and written, before the program ends.
    adoptLibrary(true);
    if (m_library) m_library->flush();
    // What still cannot be written goes where the next launch finds it. A
    // quit the user confirmed has told them what is lost; any other (the
    // session ending, SIGTERM) leaves a note for the next launch.
    if (!m_recovery) return;
    if (m_quitConfirmed)
        m_recovery->keepUnsaved();
    else
        m_recovery->keepAtForcedQuit();
}

void AppDelegate::quitFromMenu() {
    adoptLibrary(true);
    if (m_recovery && !m_recovery->mayQuit(Dialogs::shared())) return;
    m_quitConfirmed = true;
    QCoreApplication::quit();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (!hasVisibleWindows && m_statusItem && !m_statusItem->panel()) m_statusItem->togglePopover();
    // A minimised library window comes back on a reopen.
    if (m_mainWindow && m_mainWindow->window() && m_mainWindow->window()->isVisible() &&
        m_mainWindow->window()->isMinimized())
        m_mainWindow->show(std::nullopt);
    return hasVisibleWindows;
}

bool AppDelegate::hasVisibleWindows() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget->isVisible() && (type == Qt::Window || type == Qt::Dialog) &&
            !(widget->windowFlags() & (Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)))
            return true;
    }
    return false;
}

void AppDelegate::checkDataFolder() {
    if (m_folderWatch) m_folderWatch->check();
}

void AppDelegate::handleGetURL(const QString& url) {
    // Text that is no URL (spaces, broken percent escapes, a stray argument) is
    // dropped without a trace rather than read as a command without a host.
    if (url.isEmpty() || !QUrl(url, QUrl::StrictMode).isValid()) return;
    if (m_state)
        handleWhenLoaded(url);
    else
        m_pendingURLs.append(url);
}

// The settings panes read the bridge's fields and start update checks
// through these, since they cannot reach either feature themselves.
void AppDelegate::wirePaneServices() {
    QPointer<AppDelegate> self(this);
    PaneServices& services = PaneServices::shared();
    services.bridgeStatus = [self]() -> std::optional<BridgeStatus> {
        if (!self || !self->m_bridge) return std::nullopt;
        return BridgeStatus{self->m_bridge->isRunning, self->m_bridge->lastError,
                            self->m_bridge->requestCount, self->m_bridge->serverPort()};
    };
    services.checkForUpdates = [] {
        if (UpdaterController* updater = UpdaterController::shared()) updater->checkForUpdates();
    };
}

void AppDelegate::installCommands() {
    QPointer<AppDelegate> self(this);
    AppState& state = *m_state;
    // The windows show the library and edit it: they open once it is in.
    state.showMainWindow = [self](std::optional<MainWindowRoute> route) {
        if (self)
            self->m_library->whenLoaded([self, route] {
                if (self) self->m_mainWindow->show(route);
            });
    };
    state.showSettings = [self](std::optional<SettingsTab> tab) {
        if (self)
            self->m_library->whenLoaded([self, tab] {
                if (self) self->m_settingsWindow->show(tab);
            });
    };
    state.toggleDock = [self] {
        if (self) self->m_dock->toggle();
    };
    state.zoomSwatches = [self](int steps) {
        if (!self) return;
        MainWindowModel& model = self->m_mainWindow->model();
        model.setGridZoom(MainWindowModel::zoomed(model.gridZoom(), steps));
    };
    state.exportCurrent = [self] {
        if (!self) return;
        MainWindowModel& model = self->m_mainWindow->model();
        const auto palette = model.exportable(*self->m_library);
        if (!palette) {
            QApplication::beep();
            return;
        }
        self->m_mainWindow->show(std::nullopt);
        model.setExportPalette(palette);
    };
    state.deleteCurrentPalette = [self] {
        if (!self) return;
        MainWindowModel& model = self->m_mainWindow->model();
        const auto route = model.route();
        if (!route || route->kind != MainWindowRoute::Kind::palette) {
            QApplication::beep();
            return;
        }
        const auto palette = self->m_library->palette(route->paletteID);
        if (!palette) {
            QApplication::beep();
            return;
        }
        deletePaletteWithConfirmation(*palette, *self->m_state, model);
    };
    state.quit = [self] {
        if (self) self->quitFromMenu();
    };
    state.closePopover = [self] {
        if (self && self->m_statusItem) self->m_statusItem->closePopover();
    };
    state.showExtract = [self](const ExtractRequest& request) {
        if (!self) return;
        self->m_mainWindow->show(std::nullopt);
        self->m_mainWindow->model().setExtractRequest(request);
    };
}

void AppDelegate::onBridgeColor(const ColorValue& color, const std::optional<QString>& name) {
    AppSettings& settings = m_state->settings();
    m_state->setCurrentColor(color);
    m_state->setPickSeq(m_state->pickSeq() + 1);
    if (settings.addPicksToHistory()) {
        m_library->recordPick(color);
        if (name) m_library->nameLatestHistoryEntry(color, *name);
    }
    if (settings.playSound()) Sounds::shared().play(Sounds::Event::pick, settings.soundPack());
}

void AppDelegate::observeBridge() {
    // Queued so the setting has its new value when the server follows it.
    QPointer<AppDelegate> self(this);
    connect(
        &m_state->settings(), &AppSettings::figmaBridgeChanged, this,
        [self] {
            if (!self || !self->m_bridge) return;
            if (self->m_state->settings().figmaBridge())
                self->m_bridge->start();
            else
                self->m_bridge->stop();
        },
        Qt::QueuedConnection);
    if (m_state->settings().figmaBridge()) m_bridge->start();
}

void AppDelegate::observeSettings() {
    AppSettings& settings = m_state->settings();
    connect(&settings, &AppSettings::pickHotKeyChanged, this, &AppDelegate::registerHotKeys,
            Qt::QueuedConnection);
    connect(&settings, &AppSettings::dockHotKeyChanged, this, &AppDelegate::registerHotKeys,
            Qt::QueuedConnection);
}

void AppDelegate::registerHotKeys() {
    HotKeyCenter& center = HotKeyCenter::shared();
    AppSettings& settings = m_state->settings();
    QPointer<AppDelegate> self(this);

    const std::optional<KeyCombo> pick = settings.pickHotKey();
    if (!m_lastPickCombo || *m_lastPickCombo != pick) {
        center.unregisterHotKey(m_pickHotKeyID);
        m_pickHotKeyID = pick ? center.registerHotKey(*pick,
                                                      [self] {
                                                          if (self && self->m_state)
                                                              self->m_state->startPicking();
                                                      })
                              : std::nullopt;
        m_lastPickCombo = pick;
    }

    const std::optional<KeyCombo> dock = settings.dockHotKey();
    if (!m_lastDockCombo || *m_lastDockCombo != dock) {
        center.unregisterHotKey(m_dockHotKeyID);
        m_dockHotKeyID = dock ? center.registerHotKey(*dock,
                                                      [self] {
                                                          if (self && self->m_dock) self->m_dock->toggle();
                                                      })
                              : std::nullopt;
        m_lastDockCombo = dock;
    }
}

void AppDelegate::copyForCommand(const ColorValue& color, const ColorFormat& format) {
    m_state->copyColor(FormatRenderer::render(format.templateText, color), color, std::nullopt);
}

void AppDelegate::addToPalette(const ColorValue& color, const std::optional<QString>& paletteID) {
    if (const auto id = strictUUID(paletteID)) m_library->addSwatch(color, QString(), *id);
}

void AppDelegate::handle(const QString& url) {
    Log::info(QStringLiteral("handling ") + url);
    // A command for a palette the library does not hold does nothing else
    // either: a colour picked or copied for it would seem to have gone in.
    if (tellMissingPalette(url)) return;
    const URLCommand command = URLCommand::parse(url);
    AppState& state = *m_state;
    AppSettings& settings = state.settings();

    if (command.command == QLatin1String("pick")) {
        std::optional<ColorFormat> chosen;
        if (const auto id = command.option(QStringLiteral("format"))) chosen = m_library->format(*id);
        const bool copy = command.option(QStringLiteral("copy")) != QStringLiteral("0");
        const std::optional<QString> paletteID = command.option(QStringLiteral("palette"));
        QPointer<AppDelegate> self(this);
        state.pickHandler = [self, chosen, copy, paletteID](const ColorValue& color) {
            if (!self) return;
            if (copy) {
                const ColorFormat format =
                    chosen ? *chosen : self->m_state->resolvedFormat(self->m_state->lastPickTargetBundleID());
                self->copyForCommand(color, format);
                self->m_state->sound(Sounds::Event::copy);
            }
            self->addToPalette(color, paletteID);
        };
        state.startPicking();
    } else if (command.command == QLatin1String("color")) {
        const auto word = command.firstPathWord();
        const auto color = word ? CSSColorParser::parse(*word) : std::nullopt;
        if (!color) return;
        state.setCurrentColor(*color);
        if (command.option(QStringLiteral("copy")) == QStringLiteral("1")) {
            const ColorFormat format = m_library->format(
                command.option(QStringLiteral("format")).value_or(settings.defaultFormatID()));
            copyForCommand(*color, format);
            state.sound(Sounds::Event::copy);
        }
        addToPalette(*color, command.option(QStringLiteral("palette")));
        if (command.option(QStringLiteral("open")) == QStringLiteral("1")) m_mainWindow->show(std::nullopt);
    } else if (command.command == QLatin1String("palette")) {
        const auto id = strictUUID(command.firstPathWord());
        m_mainWindow->show(id ? std::optional(MainWindowRoute::palette(*id)) : std::nullopt);
    } else if (command.command == QLatin1String("settings")) {
        const auto word = command.firstPathWord();
        m_settingsWindow->show(word ? settingsTabFromRawValue(*word) : std::nullopt);
    } else if (command.command == QLatin1String("dock")) {
        m_dock->toggle();
    } else if (command.command == QLatin1String("extract")) {
        ExtractRequest request;
        const auto address = command.option(QStringLiteral("url"));
        const QUrl parsed = address ? QUrl(*address, QUrl::StrictMode) : QUrl();
        // Any web page can open our URLs: only web addresses may reach the fetcher.
        const QString scheme = parsed.scheme().toLower();
        if (parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
            !parsed.host().isEmpty()) {
            request.source = ExtractRequest::Source::website;
            request.url = parsed;
        } else {
            request.source = ExtractRequest::Source::image;
        }
        if (state.showExtract) state.showExtract(request);
    } else {
        m_mainWindow->show(std::nullopt);
    }
}

} // namespace tessik
