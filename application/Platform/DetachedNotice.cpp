#include "Platform/DetachedNotice.h"

#include "Platform/Notices.h"

#include <QApplication>
#include <QStyle>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tessik::DetachedNotice {
namespace {

bool showsWindows(QByteArrayView platform) {
    return platform != "offscreen" && platform != "minimal";
}

// In the child: the notice, until the user closes it.
[[noreturn]] void runNotice(const Alert& notice, int& argc, char** argv, QStyle* (*makeStyle)()) {
    {
        QApplication app(argc, argv);
        if (showsWindows(QGuiApplication::platformName().toLatin1())) {
            QApplication::setApplicationName(QStringLiteral("Tessik"));
            QApplication::setDesktopFileName(QStringLiteral("app.tessik"));
            if (makeStyle) QApplication::setStyle(makeStyle());
            // The notice is the only window: closing it ends the process.
            QApplication::setQuitOnLastWindowClosed(true);
            Notices::shared().show(QStringLiteral("launch"), notice);
            app.exec();
        }
    }
    ::_exit(0);
}

} // namespace

bool show(const Alert& notice, int& argc, char** argv, QStyle* (*makeStyle)()) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // A display that cannot be opened leaves the child on the offscreen
    // platform, where nothing shows, rather than ending it in Qt's abort.
    if (platform.isEmpty()) {
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
        else if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "wayland;offscreen");
        else
            return false;
    } else if (!showsWindows(platform)) {
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child > 0) return true;
    // The child outlives the launch: a session of its own, and none of the
    // launch's standard streams, so whoever reads them sees their end when
    // the launch ends.
    ::setsid();
    if (const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC); null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        if (null > STDERR_FILENO) ::close(null);
    }
    runNotice(notice, argc, argv, makeStyle);
}

} // namespace tessik::DetachedNotice
