#pragma once

// One proposed colour in the extraction sheet's result strip: the tile, its
// upper-case hex under it, struck through and faded when the colour is left
// out. A click toggles it.

#include "Palettes/PaletteExtractor.h"

#include <QAbstractButton>

namespace tessik {

class AppState;

class ResultTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int width = 56;
    static constexpr int tileSide = 44;
    static constexpr double leftOutOpacity = 0.45;

    ResultTile(AppState& state, const PaletteExtractor::Extracted& colour, QWidget* parent = nullptr);

    const PaletteExtractor::Extracted& colour() const { return m_colour; }
    QString hexText() const; // "#4682B4"
    bool isLeftOutForTesting() const { return m_leftOut; }
    void setLeftOut(bool leftOut);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppState& m_state;
    PaletteExtractor::Extracted m_colour;
    bool m_leftOut = false;
};

} // namespace tessik
