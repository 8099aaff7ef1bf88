#pragma once

// Soft shadows for the loupe's plate and pill. QPainter has no shadow of its
// own, so the shape is drawn into an alpha mask and blurred.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSizeF>

namespace tessik::loupe {

// The shadow of a rounded rectangle of the given size, blurred over `blur`
// points (Gaussian, sigma = blur / 2). The image is the rectangle grown by
// `blur` on every side, at the given pixel ratio: draw it at the shape's
// top left minus (blur, blur), plus the shadow's offset.
QImage roundedShadow(QSizeF size, double radius, double blur, const QColor& colour, double pixelRatio);

// The same shadow, blurred at a smaller size and stretched (columns and rows
// clear of the ends by more than the blur reaches are all alike, so it is
// the same picture for a fraction of the blurring), written straight onto a
// clear image of device pixels with its top left at device pixel `at`, in place of building the
// whole picture and drawing it: the loupe's plate shadow is about as large
// as the loupe, and making it anew at every size was most of a resize.
// Every pixel of the rectangle it returns is written, the rest untouched;
// so may be pixels in `hidden` (which the caller covers): most rows there
// are left alone.
QRect paintStretchedRoundedShadow(QImage& target, QPoint at, QSizeF size, double radius, double blur,
                                  const QColor& colour, double pixelRatio, const QRect& hidden = {});

// The blurred coverage of a rounded rectangle (Alpha8), which roundedShadow
// colours: the rectangle grown by `blur` on every side, at the pixel ratio.
// A blur of more than a dozen device pixels each way is made on a coarser
// grid and read back smoothly (within a few levels of the fine blur).
QImage roundedShadowMask(QSizeF size, double radius, double blur, double pixelRatio);

// The image widened by `extra` copies of its column `column`, put right
// after it: a rounded shape's middle, stretched.
QImage stretchColumn(const QImage& image, int column, int extra);
// Which column (or row) of such a picture shows at `i`.
int stretchedIndex(int i, int middle, int extra);

// Shadows of rounded rectangles of one height and changing widths, as the
// readout pill asks for whenever its text changes. Blurring is the costly
// part, and columns clear of both ends by more than the blur reaches are
// all alike: a wider shadow is a narrow one with its middle column repeated.
// Widths too narrow for a middle are blurred afresh.
class StretchedShadow {
public:
    QImage shadow(QSizeF size, double radius, double blur, const QColor& colour, double pixelRatio);

private:
    struct Key {
        double height = 0, width = 0, radius = 0, blur = 0, ratio = 0;
        QRgb colour = 0;
        bool operator==(const Key&) const = default;
    };
    Key m_key;
    QImage m_narrow;
};

} // namespace tessik::loupe
