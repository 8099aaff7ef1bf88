#pragma once

// One pick overlay: a borderless top-level covering one screen for the
// length of a pick, above everything (override-redirect, so no window
// manager moves, decorates or lists it). Its content is an
// OverlayContentView, which hosts the loupe while the cursor is on this
// screen.

#include <QPointer>
#include <QWidget>

#include <QScreen>

namespace tessik {

class OverlayContentView;

class OverlayWindow : public QWidget {
    Q_OBJECT
public:
    // Covers the screen's geometry; not shown until orderFront().
    explicit OverlayWindow(QScreen* screen);

    QScreen* targetScreen() const { return m_screen; }
    OverlayContentView* contentView() const { return m_content; }

    // The X window id (what the sampler's exclusion list holds); created on
    // first use.
    quint32 windowNumber();

    // Shows and raises it without activating the application.
    void orderFront();
    // Gives it the keyboard focus (the overlay becomes the key window).
    void makeKey();
    // Hides it; close() ends it for good.
    void orderOut();

    // While true, clicks and moves pass through to the windows below (the
    // loupe stays visible).
    void setIgnoresMouseEvents(bool ignores);
    bool ignoresMouseEventsForTesting() const { return m_ignoresMouse; }

private:
    QPointer<QScreen> m_screen;
    OverlayContentView* m_content = nullptr;
    bool m_ignoresMouse = false;
};

} // namespace tessik
