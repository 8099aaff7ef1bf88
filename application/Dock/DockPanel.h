#pragma once

// The dock's top-level window. Where a compositing manager runs the window
// is translucent and a margin round the view holds the panel's soft shadow,
// which the window manager does not draw for a frameless tool window; the
// margin lets the pointer through to the windows below. Without a compositor
// there is no margin and no shadow: the window is cut to the dock's outline.

#include <QRegion>
#include <QWidget>

namespace tessik {

class DockView;

class DockPanel final : public QWidget {
    Q_OBJECT
public:
    // Room on every side for the shadow's blur and its drop.
    static constexpr int shadowMargin = 14;

    explicit DockPanel(bool composited);

    bool isComposited() const { return m_composited; }
    // The margin between the window's edge and the view: shadowMargin over a compositor, else 0.
    int margin() const { return m_composited ? shadowMargin : 0; }
    void setView(DockView* view) { m_view = view; }
    // Places the window so that the view lands on `viewFrame` (global coordinates),
    // and shapes it: cut to the outline, or open to input over the view only.
    void place(const QRect& viewFrame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool m_composited;
    DockView* m_view = nullptr;
    QRegion m_input;
    // The input region is sent again once the window is on screen: a window
    // manager that frames the window copies it only from then on.
    bool m_inputSentWhileShown = false;
};

} // namespace tessik
