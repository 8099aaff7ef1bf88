// The tessik executable: one instance per data folder; a later launch hands
// its URL (or a reopen) to the running one and exits.

#include "App/AppDelegate.h"
#include "App/CommandLine.h"
#include "App/CommandPalettes.h"
#include "App/CrashLog.h"
#include "App/LaunchProblem.h"
#include "App/LibraryPrefetch.h"
#include "App/RenameMigration.h"
#include "Foundation/Log.h"
#include "MainWindow/MainWindowController.h"
#include "Platform/Appearance.h"
#include "Platform/GraphicsWarmup.h"
#include "Platform/HotKeyBackend.h"
#include "Platform/SingleInstance.h"
#include "Platform/StatusItem.h"
#include "Platform/TerminationSignals.h"
#include "Platform/UserDefaults.h"
#include "Settings/AppSettings.h"
#include "State/LibraryRecovery.h"
#include "Views/ApplicationStyle.h"
#include "Views/FocusMark.h"

#include <QApplication>
#include <QDir>
#include <QSessionManager>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <optional>

using namespace tessik;

namespace {

// The URL argument as it will be once QApplication has taken its own options
// out, read before there is one: forwarding needs neither Qt nor a display.
QString urlArgument(const QStringList& arguments) {
    // Qt's options that take a value (QGuiApplication and the xcb platform).
    static const QStringList withValue{QStringLiteral("-platform"),
                                       QStringLiteral("-platformpluginpath"),
                                       QStringLiteral("-platformtheme"),
                                       QStringLiteral("-plugin"),
                                       QStringLiteral("-qwindowgeometry"),
                                       QStringLiteral("-qwindowicon"),
                                       QStringLiteral("-qwindowtitle"),
                                       QStringLiteral("-display"),
                                       QStringLiteral("-geometry"),
                                       QStringLiteral("-title"),
                                       QStringLiteral("-name"),
                                       QStringLiteral("-style"),
                                       QStringLiteral("-stylesheet"),
                                       QStringLiteral("-session"),
                                       QStringLiteral("-qmljsdebugger")};
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (withValue.contains(arguments[i]))
            ++i;
        else
            rest << arguments[i];
    }
    return CommandLine::parse(rest).url;
}

int runApp(int argc, char** argv) {
    // Help and version need neither a display nor the running instance.
    QStringList rawArguments;
    for (int i = 1; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = CommandLine::parse(rawArguments);
    switch (commandLine.action) {
    case CommandLine::Action::help:
        fputs(CommandLine::usage().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::version:
        fputs(CommandLine::versionText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::error:
        fputs(("tessik: " + commandLine.error + "\n\n" + CommandLine::usage()).toLocal8Bit().constData(),
              stderr);
        return 2;
    case CommandLine::Action::run:
        break;
    }

    // The first launch on a data folder becomes the instance; a later one hands
    // its command over and ends, saying so when that fails or the running
    // instance does not answer.
    const QString commandURL = urlArgument(rawArguments);
    if (!commandURL.isEmpty() && !SingleInstance::isCommandURL(commandURL)) {
        fputs(("tessik: not a tessik: URL: " + commandURL + "\n").toLocal8Bit().constData(), stderr);
        return 2;
    }
    // The notices of later launches meet beside the running instance's socket.
    QString channelProblem;
    const QString socketPath =
        SingleInstance::socketPath(qEnvironmentVariable("TESSIK_DATA_DIR"), &channelProblem);
    // Said on screen too: a user who clicked a link has no terminal.
    if (const qsizetype bytes = commandURL.toUtf8().size(); bytes > SingleInstance::maximumURLSize)
        return LaunchProblem::urlTooLong(bytes).tell(argc, argv, socketPath);
    // The data folder is made by the claim, once no running instance answers:
    // one whose folder was moved away must not find an empty library made in
    // its old place.
    const QString dataDir = AppDelegate::dataDirectory();
    SingleInstance instance(socketPath, dataDir);
    if (channelProblem.isEmpty()) {
        const SingleInstance::Outcome outcome = instance.claimOrForward(commandURL);
        if (outcome.role == SingleInstance::Role::forwarded) return 0;
        if (outcome.role != SingleInstance::Role::first)
            return LaunchProblem::handOver(outcome, commandURL, instance.awaitedAnswer())
                .tell(argc, argv, socketPath);
    } else {
        QDir().mkpath(dataDir);
        // Another instance holds the folder and there is no safe way to reach it.
        if (!instance.tryLock()) return LaunchProblem::unreachable(channelProblem).tell(argc, argv);
    }

    CrashLog::install();
    // A write past the file-size limit then fails with EFBIG, which an export
    // reports as "File too large", instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // Without a display the library, URL commands and bridge still run offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Global hot keys and the active-window tracker need X11.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessik"));
    QApplication::setOrganizationDomain(QStringLiteral("tessik.app"));
    QApplication::setDesktopFileName(QStringLiteral("app.tessik"));
    // Items that delete or remove are drawn in red in every menu; control
    // edges stand out in dark as in light and cut texts end in an ellipsis;
    // toolbars fetch their overflow icon only if it is ever drawn.
    QApplication::setStyle(makeApplicationStyle());
    showFocusMarkFromFirstStop();
    // A menu-bar style application: closing the last window does not quit it.
    QApplication::setQuitOnLastWindowClosed(false);
    Q_ASSERT(QThread::currentThread() == app.thread());
    // A first launch opens the library window: it goes on screen at once,
    // with nothing in it yet, and the launch sequence builds its content
    // before the first frame. Its fonts and image plugins then load beside the
    // launch (begun before the window, they delayed it). Later launches start
    // in the tray without them.
    const bool firstLaunch = !AppSettings::storedHasCompletedOnboarding(UserDefaults::standard());
    std::unique_ptr<LibraryWindow> earlyWindow;
    if (firstLaunch) {
        // In the appearance chosen, as stored: the launch sets it again once
        // any one-time migration of the preferences is done.
        QtAppearance().apply(AppSettings::storedColorScheme(UserDefaults::standard()));
        earlyWindow = MainWindowController::showEarly(UserDefaults::standard());
    }
    std::optional<GraphicsWarmup> graphicsWarmup;
    if (firstLaunch) graphicsWarmup.emplace();
    // A later launch puts the tray icon up first: the panel shows it while the
    // rest starts. A first launch puts it up once its window's first frame is out.
    std::unique_ptr<StatusItem> statusItem;
    if (!firstLaunch) statusItem = StatusItem::make();
    // The global hot keys are grabbed before the first frame, on a display
    // connection of their own: a first launch opens it beside the launch. A
    // later launch, whose tray icon comes first, opens it when it grabs the
    // keys: a worker beside the icon's docking delayed the icon.
    if (firstLaunch) HotKeyBackend::prepareDefault();

    // This instance owns the data folder: its library files are read on a
    // worker thread while the launch goes on. Only a folder whose one-time
    // migration is behind it reads ahead. Not before QApplication: a big
    // library was then in 5-15 ms sooner, but the toolkit started slower
    // beside the read and the tray icon docked 15-20 ms later. A folder that
    // stands where a library with kept changes was is not read at all.
    if (RenameMigration::isDone(UserDefaults::standard()) &&
        !LibraryRecovery::libraryAwayFrom(UserDefaults::configFolder(), dataDir))
        LibraryPrefetch::start(dataDir);

    // QApplication has taken its own options (-platform, -display …) out.
    const QString url = CommandLine::parse(QApplication::arguments().mid(1)).url;

    // A later launch's command naming a palette the library does not hold
    // is refused where it is answered, so that launch fails and says why.
    const auto commandPalettes = std::make_shared<CommandPalettes>();
    instance.refusal = [commandPalettes](const QString& url) { return commandPalettes->refusal(url); };
    if (!channelProblem.isEmpty())
        Log::error(QStringLiteral("URL commands from later launches cannot reach this instance: ") +
                   channelProblem);
    else if (!instance.listen())
        Log::error(QStringLiteral("Could not listen for URL commands from later launches"));

    UserDefaults::standard().remove(QStringLiteral("AppleShowScrollBars"));

    AppDelegate delegate;
    delegate.adoptStatusItem(std::move(statusItem));
    delegate.adoptLibraryWindow(std::move(earlyWindow));
    delegate.publishPalettesTo(commandPalettes);
    // A command from a later launch is the moment to look whether the data
    // folder is still in its place: the user may have moved it meanwhile.
    QObject::connect(&instance, &SingleInstance::urlReceived, &delegate, &AppDelegate::checkDataFolder);
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate, &AppDelegate::checkDataFolder);
    QObject::connect(&instance, &SingleInstance::urlReceived, &delegate, &AppDelegate::handleGetURL);
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate, [&delegate] {
        delegate.applicationShouldHandleReopen(AppDelegate::hasVisibleWindows());
    });
    QObject::connect(&app, &QApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &delegate,
                     [&delegate](QSessionManager&) { delegate.applicationWillTerminate(); });
    TerminationSignals::quitOnTerminate();

    delegate.handleGetURL(url);
    // The first launch's window must not be painted before its content is
    // in: its launch runs before the event loop. A later launch, whose tray
    // icon is docking meanwhile, runs it on the loop's first turn.
    // The launch sequence may move an earlier library into the folder's
    // place (the one-time migration): the lock follows it.
    const auto finishLaunching = [&delegate, &instance] {
        delegate.applicationDidFinishLaunching();
        instance.followFolder();
    };
    if (firstLaunch)
        finishLaunching();
    else
        QTimer::singleShot(0, &delegate, finishLaunching);
    app.exec();
    instance.close();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return runApp(argc, argv);
}
