#include "Views/ViewStyle.h"

#include <QApplication>
#include <QWidget>

namespace tessik {

namespace {
double pointSizeFor(TextStyle style, double body) {
    switch (style) {
    case TextStyle::body: return body;
    case TextStyle::callout: return body - 1;
    case TextStyle::headline: return body;
    case TextStyle::caption: return body - 2;
    case TextStyle::caption2: return body - 2.5;
    }
    return body;
}
} // namespace

QFont styledFont(TextStyle style) {
    return styledFont(style, style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
}

QFont styledFont(TextStyle style, QFont::Weight weight) {
    QFont font = QApplication::font();
    const double body = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    font.setPointSizeF(std::max(6.0, pointSizeFor(style, body)));
    font.setWeight(weight);
    return font;
}

QColor primaryInk(const QPalette& palette) { return palette.color(QPalette::WindowText); }

QColor secondaryInk(const QPalette& palette) { return palette.color(QPalette::PlaceholderText); }

void useSecondaryInk(QWidget* widget) { widget->setForegroundRole(QPalette::PlaceholderText); }

QColor accentInk(const QPalette& palette) { return palette.color(QPalette::Highlight); }

QColor systemGray() { return QColor(142, 142, 147); }

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return color;
}

} // namespace tessik
