/*
 * Converts colours between the program's model and Qt, and finds and names screens.
 */
#include "ColorBridging.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace tessik {

QColor toQColor(const ColorValue& color) {
    const RGB encoded = color.srgb();
    // fromRgbF keeps components outside 0…1 as an extended-RGB colour.
    return QColor::fromRgbF(float(encoded.r), float(encoded.g), float(encoded.b),
                            float(std::clamp(color.alpha, 0.0, 1.0)));
}

ColorValue colorValueFromForTesting(const QColor& color, ColorProfile source) {
    if (!color.isValid()) return ColorValue::black();
    QColor rgb = color;
    // HSV, CMYK and other specs go through extended RGB, so the components read below are RGB
    // ones.
    if (rgb.spec() != QColor::Rgb && rgb.spec() != QColor::ExtendedRgb) rgb = rgb.toExtendedRgb();
    if (!rgb.isValid()) return ColorValue::black();
    float r = 0, g = 0, b = 0, a = 1;
    rgb.getRgbF(&r, &g, &b, &a);
    // Only alpha is clamped here; r, g and b are passed on as read, even outside 0…1.
    ColorValue value = ColorValue::sRGB(r, g, b, std::clamp(double(a), 0.0, 1.0));
    value.source = source;
    return value;
}

QString screenID(const QScreen* screen) {
    return screen ? screen->name() : QString();
}

QScreen* screenContaining(const QPointF& point) {
    for (QScreen* screen : QGuiApplication::screens()) {
        // Compared by x + width, as QRect::right() is one less: on a screen 1920 wide from 0,
        // 1919.5 is inside and 1920 belongs to the next.
        const QRect g = screen->geometry();
        if (point.x() >= g.x() && point.x() < g.x() + g.width() && point.y() >= g.y() &&
            point.y() < g.y() + g.height())
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

} // namespace tessik
