#pragma once

// The window's size rules, free of widgets so tests check them directly.
// Rectangles are in Qt's screen coordinates (y downwards).

#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace tessik::WindowGeometry {

inline constexpr QSize initialContentSize{1040, 680};
inline constexpr QSize minimumContentSize{640, 400};
// A window within this many pixels of the available area in both directions counts as zoomed.
inline constexpr int zoomedTolerance = 2;
// Where the frame is kept between runs (a user default holding the saved geometry).
inline const QString autosaveName = QStringLiteral("TessikMainWindow");

bool isZoomed(const QRect& frame, const QRect& available);

// The frame the zoom toggle moves to: back to the frame before the last zoom
// (or a centred 1040 x 680 one) when the window fills the area, else the area.
QRect zoomTarget(const QRect& frame, const QRect& available, const std::optional<QRect>& preZoomFrame);

// What a double click on the toolbar background does, from the desktop's
// preference ("Minimize", "None", anything else maximises).
enum class DoubleClickAction { zoom, minimize, none };
DoubleClickAction doubleClickAction(const std::optional<QString>& preference);

} // namespace tessik::WindowGeometry
