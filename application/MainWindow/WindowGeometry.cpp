/*
 * Works out window sizes and actions from plain values; nothing is remembered here, so the caller
 * supplies the frame from before the zoom.
 */
#include "WindowGeometry.h"

#include <cstdlib>

namespace tessik::WindowGeometry {

// Compares sizes only, not positions. The limit is exclusive: 1 pixel short still counts as
// zoomed, 2 pixels does not.
bool isZoomed(const QRect& frame, const QRect& available) {
    return std::abs(frame.width() - available.width()) < zoomedTolerance &&
           std::abs(frame.height() - available.height()) < zoomedTolerance;
}

QRect zoomTarget(const QRect& frame, const QRect& available, const std::optional<QRect>& preZoomFrame) {
    if (!isZoomed(frame, available)) return available;
    const QPoint centred(available.left() + (available.width() - initialContentSize.width()) / 2,
                         available.top() + (available.height() - initialContentSize.height()) / 2);
    QRect target = preZoomFrame.value_or(QRect(centred, initialContentSize));
    // Kept on the screen: no larger than the area, then moved inside it.
    target.setSize(target.size().boundedTo(available.size()));
    if (target.right() > available.right()) target.moveRight(available.right());
    if (target.bottom() > available.bottom()) target.moveBottom(available.bottom());
    // Needed when the area is smaller than the default size: in one 800 wide starting at 0, the
    // centred left is -120, and this moves it back to 0.
    if (target.left() < available.left()) target.moveLeft(available.left());
    if (target.top() < available.top()) target.moveTop(available.top());
    return target;
}

DoubleClickAction doubleClickAction(const std::optional<QString>& preference) {
    // An unset preference equals neither string, so it ends as zoom.
    if (preference == QStringLiteral("Minimize")) return DoubleClickAction::minimize;
    if (preference == QStringLiteral("None")) return DoubleClickAction::none;
    return DoubleClickAction::zoom;
}

} // namespace tessik::WindowGeometry
