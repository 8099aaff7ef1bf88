/*
 * Makes a frameless top-level window filled by one content view, and lets the pick session show,
 * focus and hide it. The constructor sizes window and content to the screen, orderFront() shows it
 * there, and makeKey() then hands the keyboard focus to the content view.
 */
#include "OverlayWindow.h"

#include "Picker/OverlayContentView.h"

#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace tessik {

OverlayWindow::OverlayWindow(QScreen* screen)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      m_screen(screen) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("Tessik Picker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_content = new OverlayContentView(this);
    layout->addWidget(m_content);
    setFocusProxy(m_content);
    if (screen) {
        setScreen(screen);
        setGeometry(screen->geometry());
        // The layout sizes the content only once it is activated, as show() does; until then this
        // gives it the right size.
        m_content->resize(screen->geometry().size());
    }
}

quint32 OverlayWindow::windowNumber() {
    return quint32(winId());
}

void OverlayWindow::orderFront() {
    // The screen may have moved or changed size since construction; once it is gone m_screen is
    // null and the last geometry stays.
    if (m_screen) setGeometry(m_screen->geometry());
    show();
    raise();
}

void OverlayWindow::makeKey() {
    // An override-redirect window gets the focus straight from the X server.
    activateWindow();
    m_content->setFocus(Qt::OtherFocusReason);
}

void OverlayWindow::orderOut() {
    hide();
}

void OverlayWindow::setIgnoresMouseEvents(bool ignores) {
    m_ignoresMouse = ignores;
    // On the native window, so the change takes effect without re-creating it.
    if (QWindow* handle = windowHandle())
        handle->setFlag(Qt::WindowTransparentForInput, ignores);
    else
        setWindowFlag(Qt::WindowTransparentForInput, ignores);
}

} // namespace tessik
