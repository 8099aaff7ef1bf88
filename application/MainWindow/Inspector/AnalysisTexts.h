#pragma once

// What the analysis cards of the inspectors say, decided without widgets:
// the rows of the formats card, the contrast pairs with their level badges
// and the distance texts of the nearest-colour rows.

#include "Color/ColorValue.h"
#include "Contrast/Contrast.h"
#include "Formats/ColorFormat.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessik::AnalysisTexts {

// The inks the cards tint texts and badges with.
enum class Tint { green, orange, red, secondary };

// "name" first, then the readout formats without another "name", then
// "css-p3" when the P3 readout is on.
QList<ColorFormat> formatRows(const QList<ColorFormat>& readoutFormats, bool showP3Readout);

struct ContrastPair {
    QString label;
    ColorValue fg; // the text
    ColorValue bg; // the background
};
// "On white", "On black", "White text", "Black text".
QList<ContrastPair> contrastPairs(const ColorValue& color);

struct LevelBadge {
    QString text;
    Tint tint;
};
LevelBadge levelBadge(WCAG::Level level);
QString ratioText(double ratio); // "4.50"
QString lcText(double lc);       // "Lc -58": the sign says light text on dark

// The distance column of a nearest row: "Copied", "exact" or "ΔE 0.012".
struct Distance {
    QString text;
    Tint tint;
};
Distance distance(double deltaE, bool copied);

// Palette names top-level first, as the nearest rows show them.
QString nearestPath(const QStringList& topLevelFirst);
// The inspector header names the swatch's own palette first.
QString swatchPath(const QStringList& topLevelFirst);
QString copyNameHelp(const QString& displayName);

} // namespace tessik::AnalysisTexts
