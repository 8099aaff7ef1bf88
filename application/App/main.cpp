// The tessik executable: one instance per user; a later launch hands its URL
// (or a reopen) to the running one and exits.

#include "App/AppDelegate.h"
#include "App/CrashLog.h"
#include "Platform/SingleInstance.h"
#include "Platform/TerminationSignals.h"
#include "Platform/UserDefaults.h"

#include <QApplication>
#include <QSessionManager>
#include <QThread>
#include <QTimer>
#include <QWidget>

using namespace tessik;

namespace {

int runApp(int argc, char** argv) {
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

    const QStringList args = QApplication::arguments();
    const QString url = args.size() > 1 ? args.at(1) : QString();

    SingleInstance instance(SingleInstance::socketPath(qEnvironmentVariable("TESSIK_DATA_DIR")));
    if (instance.forward(url)) return 0;
    // Another instance that began listening in the meantime gets the URL instead.
    if (!instance.listen() && instance.forward(url)) return 0;

    UserDefaults::standard().remove(QStringLiteral("AppleShowScrollBars"));

    AppDelegate delegate;
    QObject::connect(&instance, &SingleInstance::urlReceived, &delegate, &AppDelegate::handleGetURL);
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate,
                     [&delegate] { delegate.applicationShouldHandleReopen(AppDelegate::hasVisibleWindows()); });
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
