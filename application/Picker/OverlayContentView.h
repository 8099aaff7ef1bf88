#pragma once

// The content of a pick overlay. X11 cannot leave our own windows out of a
// capture, so the overlay is opaque: it paints the snapshot of its screen
// taken before the pick began, and the loupe (a child widget) on top of it.
// The crosshair cursor covers it; it takes the keyboard focus and tracks the
// mouse, so the session sees every move, click and key (through an event
// filter it installs on this view).

#include <QImage>
#include <QWidget>

namespace tessik {

class OverlayContentView : public QWidget {
    Q_OBJECT
public:
    explicit OverlayContentView(QWidget* parent = nullptr);

    // The screen as it looked before the overlays appeared, in device pixels
    // (its pixel ratio tells how it maps to the view). A null image paints black.
    void setSnapshot(const QImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_snapshot;
};

} // namespace tessik
