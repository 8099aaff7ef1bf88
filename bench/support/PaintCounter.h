#pragma once

// Counts the paints a widget receives, so a benchmark can tell that what it
// timed reached the screen. Header-only, for the benchmarks.
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace tessik::bench {

struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
    int count = 0;
};

} // namespace tessik::bench
