#pragma once

// What a pane with nothing to show displays: seven colour tiles rising
// and falling in a wave, an optional bold title and a short centred text.
// It takes all the room it is given and centres itself in it.

#include <QColor>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <optional>

class QLabel;

namespace tessik {

class Clock;
class MotionPreference;

class EmptyState : public QWidget {
    Q_OBJECT
public:
    // `title` is not shown in the small form. The clock and the motion
    // preference default to the system's.
    EmptyState(std::optional<QString> title, const QString& text, bool small = false,
               QWidget* parent = nullptr, const Clock* clock = nullptr,
               const MotionPreference* motion = nullptr);

    QLabel* titleLabelForTesting() const { return m_title; } // null when no title is shown
    QLabel* textLabelForTesting() const { return m_text; }
    QWidget* artForTesting() const { return m_art; }
    // Whether the redraw timer runs (only while shown and motion is allowed).
    bool isAnimatingForTesting() const { return m_timer.isActive(); }

    // The seven tile colours.
    static const std::array<QColor, 7>& tiles();
    // How far tile `index` is raised at time t (seconds since 1 January 2001):
    // 0 at rest, 1 at the top of the wave; each tile lags the one before it
    // by 0.2 s and a full wave takes 2.8 s.
    static double lift(double t, int index);
    // The animation time now; 0 while motion is reduced (a still pose).
    double animationTime() const;

    static constexpr int frameIntervalMs = 34; // at most 30 redraws a second

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool reduceMotion() const;

    QLabel* m_title = nullptr;
    QLabel* m_text;
    QWidget* m_art;
    QTimer m_timer;
    const Clock* m_clock;
    const MotionPreference* m_motion;
};

} // namespace tessik
