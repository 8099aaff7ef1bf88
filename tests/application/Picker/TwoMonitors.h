#pragma once

// Splits the virtual display's one screen into two side-by-side monitors
// (RandR monitors) for as long as the object lives, and restores it after.

#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

namespace tessik::testing {

class TwoMonitors {
public:
    TwoMonitors() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
        if (QStandardPaths::findExecutable(QStringLiteral("xrandr")).isEmpty()) return;
        if (QGuiApplication::screens().size() != 1) return;
        QScreen* screen = QGuiApplication::primaryScreen();
        output = screen->name();
        const QSize size(qRound(screen->geometry().width() * screen->devicePixelRatio()),
                         qRound(screen->geometry().height() * screen->devicePixelRatio()));
        const int half = size.width() / 2;
        const auto geometry = [&](int x) {
            return QStringLiteral("%1/100x%2/100+%3+0").arg(half).arg(size.height()).arg(x);
        };
        if (run({"--setmonitor", "tessik-left", geometry(0), output}) &&
            run({"--setmonitor", "tessik-right", geometry(half), "none"}))
            active = waitUntil([] { return QGuiApplication::screens().size() == 2; });
        if (!active) restore();
    }
    ~TwoMonitors() { restore(); }
    TwoMonitors(const TwoMonitors&) = delete;
    TwoMonitors& operator=(const TwoMonitors&) = delete;

    bool active = false;

    static QScreen* screen(const QString& name) {
        for (QScreen* s : QGuiApplication::screens())
            if (s->name() == name) return s;
        return nullptr;
    }

private:
    static bool run(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("xrandr"), arguments);
        return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    void restore() {
        if (output.isEmpty()) return;
        run({"--delmonitor", "tessik-left"});
        run({"--delmonitor", "tessik-right"});
        waitUntil([] { return QGuiApplication::screens().size() == 1; });
        output.clear();
        active = false;
    }
    QString output;
};

} // namespace tessik::testing
