#pragma once

// Draws what of a laid-out swatch grid meets an area: section headers with
// their "open" arrow, and the cells in view. The widget paints through it
// and so does the benchmark.

#include "MainWindow/Swatches/SwatchGridLayout.h"

#include <QList>
#include <QPalette>
#include <QRectF>
#include <QRegion>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>

class QPainter;

namespace tessik {

class SwatchGridTiles;

// `area` is in content coordinates (the painter already translated);
// `shown` maps a colour to what the colour-vision simulation shows.
// `tiles` keeps what the cells share between paints (the grid is then
// painted over the palette's window colour); without it every cell is
// painted the plain way. `background`, given with `tiles`, is the part of
// the target not yet filled (content coordinates, whole points, the painter
// on whole device pixels): the grid fills it with the window colour itself,
// but for the cells drawn from kept pictures, which cover their rectangle.
// Returns how many cells were drawn.
qsizetype paintSwatchGrid(QPainter& painter, const SwatchGridLayout& layout,
                          const QList<SwatchGridSection>& sections, const QRectF& area,
                          const QSet<QUuid>& selected,
                          const std::function<ColorValue(const ColorValue&)>& shown, const QPalette& palette,
                          bool openButtons = true, SwatchGridTiles* tiles = nullptr,
                          const QRegion* background = nullptr);

// What a laid-out grid draws in an area, enough to tell what a change
// did to it on screen: the headers and cells that meet it, in page order.
struct SwatchGridScreen {
    struct Header {
        QRectF rect;
        QString title;
        QString detail;
    };
    struct Cell {
        QRectF rect;
        qsizetype section = 0;
        QUuid id; // the selection goes by id
        ColorValue color;
        QString name;
        TextElision::Apart apart; // a neighbour's new name can change how this caption gives way
    };
    QList<Header> headers;
    QList<Cell> cells;
};
SwatchGridScreen swatchGridScreen(const SwatchGridLayout& layout, const QList<SwatchGridSection>& sections,
                                  const QRectF& area);

// Where two screens of one area (painted with the same selection, palette
// and buttons) differ, as a few rectangles in content coordinates: each
// changed header, and per section the box of the cells that changed. A
// tile put into a day of the recent picks marks that day's cells from the
// tile on, never the days below it when the day keeps its height. Costs in
// proportion to what is on screen, not to the swatches.
QList<QRectF> changedGridArea(const SwatchGridScreen& before, const SwatchGridScreen& after);

// The tiles' frames for the selection logic: every cell, by swatch id.
QHash<QUuid, QRectF> swatchGridFrames(const SwatchGridLayout& layout,
                                      const QList<SwatchGridSection>& sections);

} // namespace tessik
