#include "Platform/DetachedNotice.h"

#include "Platform/NoticeMeeting.h"
#include "Platform/Notices.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyle>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tessik::DetachedNotice {
namespace {

bool showsWindows(QByteArrayView platform) {
    return platform != "offscreen" && platform != "minimal";
}

// The notice's window says `notice` from now on.
void retell(const Alert& notice) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (!box || !box->isVisible()) continue;
        box->setIcon(notice.critical  ? QMessageBox::Critical
                     : notice.warning ? QMessageBox::Warning
                                      : QMessageBox::Information);
        box->setText(notice.message);
        box->setInformativeText(notice.informativeText);
    }
}

// In the child: the notice, until the user closes it, or until the running
// program has taken every message the notice waits for.
[[noreturn]] void runNotice(const Alert& notice, int& argc, char** argv, const Options& options,
                            const NoticeMeeting::Place& place) {
    {
        QApplication app(argc, argv);
        if (showsWindows(QGuiApplication::platformName().toLatin1())) {
            QApplication::setApplicationName(QStringLiteral("Tessik"));
            QApplication::setDesktopFileName(QStringLiteral("app.tessik"));
            if (options.makeStyle) QApplication::setStyle(options.makeStyle());
            // The notice is the only window: closing it ends the process.
            QApplication::setQuitOnLastWindowClosed(true);
            Notices::shared().show(QStringLiteral("launch"), notice);
            NoticeMeeting::Gathering gathering(place, options.awaitedAnswer);
            QObject::connect(&gathering, &NoticeMeeting::Gathering::changed, [&] {
                if (options.text) retell(options.text(gathering.told(), gathering.lost()));
            });
            // What it said is no longer so: the program runs and took it all.
            QObject::connect(&gathering, &NoticeMeeting::Gathering::allTaken, [&] {
                gathering.leave();
                QApplication::closeAllWindows();
            });
            app.exec();
        }
    }
    ::_exit(0);
}

} // namespace

bool show(const Alert& notice, int& argc, char** argv, const Options& options) {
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
    NoticeMeeting::Place place;
    if (!options.meetingPlace.isEmpty() && NoticeMeeting::meet(options.meetingPlace, options.awaitedAnswer,
                                                               place) == NoticeMeeting::Outcome::joined)
        return true;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child != 0) {
        // The child holds the place now (or nobody, when the fork failed).
        if (place.listening >= 0) ::close(place.listening);
        if (place.lock >= 0) ::close(place.lock);
        return child > 0;
    }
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
    runNotice(notice, argc, argv, options, place);
}

} // namespace tessik::DetachedNotice
