#pragma once

// The heads-up panel's life after each show: fade in, stay, fade out, hide.
// Every show restarts the cycle; a fade-out that ends after a newer show
// leaves the panel alone (the newer show hides it later itself). Plain
// logic over a window interface and two timers, so tests run it on a
// manual clock.

#include "Foundation/DebounceTimer.h"

#include <QtGlobal>

#include <functional>

namespace tessik {

class HUDTimeline {
public:
    // What the timeline does to the panel's window.
    class Window {
    public:
        virtual ~Window() = default;
        // Sets the opacity now (milliseconds 0) or animates to it.
        virtual void setAlpha(double alpha, int milliseconds) = 0;
        virtual void orderFront() = 0;
        virtual void orderOut() = 0;
        virtual quint32 windowNumber() = 0;
    };

    // `hideTimer` waits for the fade-out, `fadeTimer` for its end. With
    // `animated` false (no compositor) the panel shows and hides at once.
    HUDTimeline(Window& window, DebounceTimer& hideTimer, DebounceTimer& fadeTimer, bool animated);

    // Called with the panel's window number and true when it is shown, false
    // when it has hidden, so screen captures can leave it out meanwhile.
    std::function<void(quint32, bool)> exclusion;

    void show();
    // Whether later shows and hides fade (a compositor runs).
    void setAnimated(bool animated) { m_animated = animated; }

    enum class Phase { hidden, shown, fadingOut };
    Phase phase() const { return m_phase; }

private:
    void fadeOut();
    void finishFadeOut(quint64 generation);

    Window& m_window;
    DebounceTimer& m_hideTimer;
    DebounceTimer& m_fadeTimer;
    bool m_animated;
    Phase m_phase = Phase::hidden;
    quint64 m_generation = 0;
};

} // namespace tessik
