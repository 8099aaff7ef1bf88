#pragma once

// What the overlay window tests share: running the X tools that drive and
// inspect the display, and counting the clicks a view receives.

#include <QEvent>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tessik::overlaytest {

// Runs the program to its end (at most five seconds) and returns what it printed.
inline QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Counts the mouse presses that reach the object it filters.
struct ClickCounter : QObject {
    int presses = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) ++presses;
        return false;
    }
};

} // namespace tessik::overlaytest
