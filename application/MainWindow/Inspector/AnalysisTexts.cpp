/*
 * Turns colours, contrast levels and distances into the labels, tints and row lists of the
 * analysis cards. No function keeps state between calls, so a card simply asks again after a
 * change. The order of the returned lists matters, because the callers build their rows from it.
 */
#include "AnalysisTexts.h"

#include <algorithm>

namespace tessik::AnalysisTexts {

namespace {
const QString separator = QStringLiteral(" › ");
}

QList<ColorFormat> formatRows(const QList<ColorFormat>& readoutFormats, bool showP3Readout) {
    const QString nameID = QStringLiteral("name");
    QList<ColorFormat> rows;
    // A lookup that finds no built-in format leaves its row out, here and for "css-p3" below.
    if (auto name = ColorFormat::builtIn(nameID)) rows.append(*name);
    for (const ColorFormat& format : readoutFormats)
        if (format.id != nameID) rows.append(format);
    if (showP3Readout)
        if (auto p3 = ColorFormat::builtIn(QStringLiteral("css-p3"))) rows.append(*p3);
    return rows;
}

QList<ContrastPair> contrastPairs(const ColorValue& color) {
    // ColorAnalysisSections::refreshContrast pairs these entries with its existing rows by index,
    // so their order and number must stay the same for every colour.
    return {
        {QStringLiteral("On white"), color, ColorValue::white()},
        {QStringLiteral("On black"), color, ColorValue::black()},
        {QStringLiteral("White text"), ColorValue::white(), color},
        {QStringLiteral("Black text"), ColorValue::black(), color},
    };
}

LevelBadge levelBadge(WCAG::Level level) {
    const QString text = WCAG::toRawValue(level);
    switch (level) {
    case WCAG::Level::aaa:
    case WCAG::Level::aa:
        return {text, Tint::green};
    case WCAG::Level::aaLarge:
        return {text, Tint::orange};
    case WCAG::Level::fail:
        break;
    }
    return {text, Tint::red};
}

QString ratioText(double ratio) {
    return QString::asprintf("%.2f", ratio);
}

QString lcText(double lc) {
    return QString::asprintf("Lc %.0f", lc);
}

Distance distance(double deltaE, bool copied) {
    // A fresh copy takes precedence over the distance, whatever its value.
    if (copied) return {QStringLiteral("Copied"), Tint::secondary};
    if (deltaE < 0.005) return {QStringLiteral("exact"), Tint::green};
    // The tint follows the unrounded distance: 0.0199 and 0.02 both read "ΔE 0.020", but the first
    // is green and the second secondary.
    return {QString::asprintf("ΔE %.3f", deltaE), deltaE < 0.02 ? Tint::green : Tint::secondary};
}

QString nearestPath(const QStringList& topLevelFirst) {
    return topLevelFirst.join(separator);
}

QString swatchPath(const QStringList& topLevelFirst) {
    // The reversal works in place, hence the copy: "Brand", "Web" becomes "Web › Brand".
    QStringList names = topLevelFirst;
    std::reverse(names.begin(), names.end());
    return names.join(separator);
}

QString copyNameHelp(const QString& displayName) {
    return QStringLiteral("Copy “") + displayName + QStringLiteral("”");
}

} // namespace tessik::AnalysisTexts
