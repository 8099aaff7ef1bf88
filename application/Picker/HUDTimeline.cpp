/*
 * Drives the window through one cycle per show(): the hide timer leads to fadeOut(), which reaches
 * finishFadeOut() directly or through the fade timer. A generation count raised by each show tells
 * a stale ending from the current one.
 */
#include "HUDTimeline.h"

#include "Picker/HUDLayout.h"

namespace tessik {

HUDTimeline::HUDTimeline(Window& window, DebounceTimer& hideTimer, DebounceTimer& fadeTimer, bool animated)
    : m_window(window), m_hideTimer(hideTimer), m_fadeTimer(fadeTimer), m_animated(animated) {}

void HUDTimeline::show() {
    m_hideTimer.cancel();
    ++m_generation; // a fade-out still running no longer hides the panel
    m_phase = Phase::shown;
    if (m_animated) {
        m_window.setAlpha(0, 0);
        m_window.orderFront();
        m_window.setAlpha(1, hud::fadeInMilliseconds);
    } else {
        // Full opacity is set again because an earlier animated fade-out may have left it at 0.
        m_window.setAlpha(1, 0);
        m_window.orderFront();
    }
    if (exclusion) exclusion(m_window.windowNumber(), true);
    m_hideTimer.start(hud::visibleMilliseconds, [this] { fadeOut(); });
}

void HUDTimeline::fadeOut() {
    const quint64 generation = m_generation;
    if (!m_animated) {
        finishFadeOut(generation);
        return;
    }
    m_phase = Phase::fadingOut;
    m_window.setAlpha(0, hud::fadeOutMilliseconds);
    m_fadeTimer.start(hud::fadeOutMilliseconds, [this, generation] { finishFadeOut(generation); });
}

void HUDTimeline::finishFadeOut(quint64 generation) {
    // A fade begun at generation 4 and overtaken by show 5 returns here.
    if (generation != m_generation) return;
    m_phase = Phase::hidden;
    m_window.orderOut();
    if (exclusion) exclusion(m_window.windowNumber(), false);
}

} // namespace tessik
