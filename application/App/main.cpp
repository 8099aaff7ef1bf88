// The tessik executable: one instance per user; a later launch hands its URL
// (or a reopen) to the running one and exits.

#include "App/AppDelegate.h"
#include "App/CommandLine.h"
#include "App/CrashLog.h"
#include "Platform/SingleInstance.h"
#include "Platform/TerminationSignals.h"
#include "Platform/UserDefaults.h"

#include <QApplication>
#include <QSessionManager>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdio>

using namespace tessik;

namespace {

// Titled windows only: the popover, the dock and the heads-up panel are tool
// windows, and tooltips and menus are popups.
bool hasVisibleWindows() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget->isVisible() && (type == Qt::Window || type == Qt::Dialog)) return true;
    }
    return false;
}

int runApp(int argc, char** argv) {
    // Help and version need neither a display nor the running instance.
    QStringList rawArguments;
    for (int i = 1; i < argc; ++i) rawArguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = CommandLine::parse(rawArguments);
    switch (commandLine.action) {
    case CommandLine::Action::help:
        fputs(CommandLine::usage().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::version:
        fputs(CommandLine::versionText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::error:
        fputs(("tessik: " + commandLine.error + "\n\n" + CommandLine::usage()).toLocal8Bit().constData(), stderr);
        return 2;
    case CommandLine::Action::run: break;
    }

    CrashLog::install();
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
    // A menu-bar style application: closing the last window does not quit it.
    QApplication::setQuitOnLastWindowClosed(false);
    Q_ASSERT(QThread::currentThread() == app.thread());

    // QApplication has taken its own options (-platform, -display …) out.
    const QString url = CommandLine::parse(QApplication::arguments().mid(1)).url;

    SingleInstance instance(SingleInstance::socketPath(qEnvironmentVariable("TESSIK_DATA_DIR")));
    if (instance.forward(url)) return 0;
    // Another instance that began listening in the meantime gets the URL instead.
    if (!instance.listen() && instance.forward(url)) return 0;

    UserDefaults::standard().remove(QStringLiteral("AppleShowScrollBars"));

    AppDelegate delegate;
    QObject::connect(&instance, &SingleInstance::urlReceived, &delegate, &AppDelegate::handleGetURL);
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate,
                     [&delegate] { delegate.applicationShouldHandleReopen(hasVisibleWindows()); });
    QObject::connect(&app, &QApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &delegate,
                     [&delegate](QSessionManager&) { delegate.applicationWillTerminate(); });
    TerminationSignals::quitOnTerminate();

    delegate.handleGetURL(url);
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    app.exec();
    return 0;
}

} // namespace

int main(int argc, char** argv) { return runApp(argc, argv); }
