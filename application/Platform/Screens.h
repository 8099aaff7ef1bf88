#pragma once

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace tessik {

// The screen under the mouse, else the primary one (may be null without screens).
inline QScreen* screenUnderMouse() {
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace tessik
