#pragma once

// The rows of the analysis cards: a nearest library colour, which copies
// the swatch's name on a click, and a text/background contrast pair.

#include "MainWindow/Inspector/AnalysisTexts.h"
#include "Palettes/NearestSwatch.h"
#include "Views/CopyRow.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace tessik {

class AppState;
class Badge;
class IconView;
class SwatchTile;

QColor tintColor(AnalysisTexts::Tint tint, const QPalette& palette);

class NearestRow final : public CopyRow {
    Q_OBJECT
public:
    NearestRow(AppState& state, const SwatchMatch& match, QWidget* parent = nullptr);
    const SwatchMatch& match() const { return m_match; }
    // Same swatch, fresh values (its name, colour, distance or place).
    void setMatch(const SwatchMatch& match);
    QString distanceTextForTesting() const;
    QString pathText() const;
    // What a click does: the name (not a colour value) to the clipboard.
    void copy();

private:
    void refresh();

    AppState& m_state;
    SwatchMatch m_match;
    SwatchTile* m_tile;
    QLabel* m_name;
    QLabel* m_path;
    QLabel* m_distance;
    IconView* m_copyIcon;
};

// The sample shows the pair as the user sees it (colour-vision simulation
// applied); the numbers are those of the real colours.
class ContrastPairRow final : public QWidget {
    Q_OBJECT
public:
    ContrastPairRow(AppState& state, const AnalysisTexts::ContrastPair& pair, QWidget* parent = nullptr);
    void setPair(const AnalysisTexts::ContrastPair& pair);
    QString ratioTextForTesting() const;
    QString levelTextForTesting() const;
    QString lcTextForTesting() const;
    QColor sampleTextForTesting() const;

private:
    void refresh();

    AppState& m_state;
    AnalysisTexts::ContrastPair m_pair;
    QWidget* m_sample;
    QLabel* m_label;
    QLabel* m_ratio;
    Badge* m_badge = nullptr;
    QLabel* m_lc;
};

} // namespace tessik
