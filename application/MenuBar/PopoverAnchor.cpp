/*
 * Picks the panel's anchor: a known press overrules any icon frame that does not contain it.
 */
#include "PopoverAnchor.h"

namespace tessik::PopoverAnchor {

QRect forClick(const QRect& frame, std::optional<QPoint> pressedAt) {
    if (!pressedAt) return frame.isEmpty() ? QRect() : frame;
    if (!frame.isEmpty() && frame.contains(*pressedAt)) return frame;
    return QRect(*pressedAt, QSize(1, 1));
}

} // namespace tessik::PopoverAnchor
