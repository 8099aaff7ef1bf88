/*
 * Decides a strip's look from numbers and colours alone, without touching a widget. One tile width
 * picks both tier and padding. The ink chosen for a colour feeds its contrast and its tooltip too,
 * so what is painted and what is explained agree.
 */
#include "ScaleStripRules.h"

#include <algorithm>

namespace tessik::ScaleStripRules {

double tileWidth(double width, int count) {
    // An empty scale divides by 1 and gives the full width, not a division by zero.
    return width / std::max(count, 1);
}

Tier tier(double tileWidth) {
    if (tileWidth >= codeMinWidth) return Tier::full;
    if (tileWidth >= labelMinWidth) return Tier::labelOnly;
    return Tier::bare;
}

double padding(double tileWidth) {
    return tileWidth >= codeMinWidth ? 8 : 5;
}

bool inkIsBlack(const ColorValue& color) {
    return color.prefersDarkForeground();
}

double inkContrast(const ColorValue& color) {
    const double l1 = color.relativeLuminance();
    const double l2 = (inkIsBlack(color) ? ColorValue::black() : ColorValue::white()).relativeLuminance();
    // A white tile with black ink gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

QString label(const QStringList& labels, int index) {
    return index >= 0 && index < labels.size() ? labels[index] : QString();
}

QString codeLine(const ColorValue& color, bool hovered, double height) {
    if (hovered && height < copyBelowMinHeight) return QStringLiteral("Copy");
    return QLatin1Char('#') + color.hex().toUpper();
}

bool copyLineBelow(bool hovered, double height) {
    return hovered && height >= copyBelowMinHeight;
}

QString tooltip(const QString& rendered, const ColorValue& color) {
    return rendered + QStringLiteral(" · ") + QString::asprintf("%.1f", inkContrast(color)) +
           QStringLiteral(":1 with ") +
           (inkIsBlack(color) ? QStringLiteral("black") : QStringLiteral("white")) + QStringLiteral(" text");
}

} // namespace tessik::ScaleStripRules
