/*
 * Derives fonts and inks from the application font and a given palette. The simple inks are plain
 * palette roles, while legibleSecondaryInk() and controlEdgeInk() search: they blend towards the
 * window's text colour in small steps and take the first blend whose contrastRatio() is high
 * enough. Nothing is cached, so a caller that keeps a result must ask again after a palette or
 * font change.
 */
#include "Views/ViewStyle.h"
#include "Views/LegibleInk.h"

#include "Contrast/Contrast.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <iterator>

namespace tessik {

namespace {
// With a body of 10 points, callout is 9, caption 8 and caption2 7.5; headline differs from body
// by weight alone.
double pointSizeFor(TextStyle style, double body) {
    switch (style) {
    case TextStyle::body:
        return body;
    case TextStyle::callout:
        return body - 1;
    case TextStyle::headline:
        return body;
    case TextStyle::caption:
        return body - 2;
    case TextStyle::caption2:
        return body - 2.5;
    }
    return body;
}
} // namespace

QFont styledFont(TextStyle style) {
    return styledFont(style, style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
}

QFont styledFont(TextStyle style, QFont::Weight weight) {
    QFont font = QApplication::font();
    // A font sized in pixels reports -1 points, so 10 stands in as the body size.
    const double body = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    // The floor keeps small styles readable: a body of 8 would give caption2 5.5 points, and it
    // gets 6.
    font.setPointSizeF(std::max(6.0, pointSizeFor(style, body)));
    font.setWeight(weight);
    return font;
}

QColor primaryInk(const QPalette& palette) {
    return palette.color(QPalette::WindowText);
}

QColor secondaryInk(const QPalette& palette) {
    return palette.color(QPalette::PlaceholderText);
}

void useSecondaryInk(QWidget* widget) {
    widget->setForegroundRole(QPalette::PlaceholderText);
}

QColor accentInk(const QPalette& palette) {
    return palette.color(QPalette::Highlight);
}

double contrastRatio(const QColor& first, const QColor& second) {
    // Alpha is dropped here, so a translucent colour must first be laid over its ground, as
    // legibleSecondaryInk() does.
    const auto value = [](const QColor& color) {
        const QColor rgb = color.toRgb();
        return ColorValue::sRGB(rgb.redF(), rgb.greenF(), rgb.blueF());
    };
    return WCAG::ratio(value(first), value(second));
}

QColor legibleSecondaryInk(const QPalette& palette) {
    // A margin over 4.5:1, so rounding of the channels never takes it under.
    constexpr double wanted = 4.6;
    const QColor window = palette.color(QPalette::Window).toRgb();
    const QColor text = palette.color(QPalette::WindowText).toRgb();
    const QColor muted = secondaryInk(palette).toRgb();
    const auto mix = [](const QColor& from, const QColor& to, double t) {
        return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                                float(from.greenF() + (to.greenF() - from.greenF()) * t),
                                float(from.blueF() + (to.blueF() - from.blueF()) * t));
    };
    // A translucent muted ink is flattened to what is seen on the window; at alpha 0.5 that is
    // halfway between the two.
    const QColor laid = mix(window, muted, muted.alphaF());
    // Step 0 is the muted ink itself and step 20 the text colour, so an ink that is already
    // legible comes back unchanged apart from the flattening.
    for (int step = 0; step <= 20; ++step) {
        const QColor ink = mix(laid, text, step / 20.0);
        if (contrastRatio(ink, window) >= wanted) return ink;
    }
    return text;
}

QColor controlEdgeInk(const QPalette& palette) {
    // Non-text contrast asks 3:1; the margin keeps anti-aliased curves and
    // grounds a shade off the palette's (cards, rows) there too.
    constexpr double wanted = 3.6;
    const QColor window = palette.color(QPalette::Window).toRgb();
    const QColor text = palette.color(QPalette::WindowText).toRgb();
    const QColor grounds[] = {window, palette.color(QPalette::Base), palette.color(QPalette::Button),
                              palette.color(QPalette::AlternateBase), palette.color(QPalette::Midlight)};
    // Starts at 30% of the way to the text and moves by 2%. With black text and five white
    // grounds, step 23 reaches about 3.47 and step 24 about 3.71, so the edge lies 48% of the way.
    for (int step = 15; step <= 50; ++step) {
        const double t = step / 50.0;
        const QColor edge = QColor::fromRgbF(float(window.redF() + (text.redF() - window.redF()) * t),
                                             float(window.greenF() + (text.greenF() - window.greenF()) * t),
                                             float(window.blueF() + (text.blueF() - window.blueF()) * t));
        if (std::all_of(std::begin(grounds), std::end(grounds),
                        [&](const QColor& ground) { return contrastRatio(edge, ground) >= wanted; }))
            return edge;
    }
    return text;
}

QColor systemGray() {
    return QColor(142, 142, 147);
}

QColor withOpacity(QColor color, double opacity) {
    // The product is clamped, so an opacity above 1 cannot push alpha out of range.
    color.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return color;
}

} // namespace tessik
