#include "LoupeShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tessik::loupe {

namespace {

// One box-blur pass over a line of `count` values `stride` apart.
void boxLine(uchar* line, int count, int stride, int radius, std::vector<int>& buffer) {
    buffer.resize(count);
    for (int i = 0; i < count; ++i) buffer[i] = line[i * stride];
    const int window = 2 * radius + 1;
    int sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < count) ? buffer[i] : 0;
    for (int i = 0; i < count; ++i) {
        line[i * stride] = uchar(sum / window);
        const int out = i - radius;
        const int in = i + radius + 1;
        if (out >= 0) sum -= buffer[out];
        if (in < count) sum += buffer[in];
    }
}

void boxBlur(QImage& mask, int radius) {
    std::vector<int> buffer;
    const int w = mask.width();
    const int h = mask.height();
    const int bpl = int(mask.bytesPerLine());
    uchar* bits = mask.bits();
    // Three passes of a box come close to a Gaussian.
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) boxLine(bits + y * bpl, w, 1, radius, buffer);
        for (int x = 0; x < w; ++x) boxLine(bits + x, h, bpl, radius, buffer);
    }
}

} // namespace

QImage roundedShadow(QSizeF size, double radius, double blur, const QColor& colour, double pixelRatio) {
    const double k = pixelRatio > 0 ? pixelRatio : 1;
    const QSize pixels(int(std::ceil((size.width() + 2 * blur) * k)), int(std::ceil((size.height() + 2 * blur) * k)));
    if (pixels.isEmpty()) return {};

    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(k, k);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(blur, blur), size), radius, radius);
        p.fillPath(path, Qt::black);
    }
    const int boxRadius = std::max(0, int(std::lround(blur / 2 * k - 0.5)));
    if (boxRadius > 0) boxBlur(mask, boxRadius);

    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(colour);
    {
        QPainter p(&shadow);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    shadow.setDevicePixelRatio(k);
    return shadow;
}

QImage StretchedShadow::shadow(QSizeF size, double radius, double blur, const QColor& colour, double pixelRatio) {
    const double k = pixelRatio > 0 ? pixelRatio : 1;
    // Three box passes reach 1.5 × blur either way; the narrow rectangle's
    // middle is clear of its ends by well over that, on both sides.
    // The narrow one is narrower by whole device pixels, so the rounded
    // ends fall on the same fractions of a pixel in both.
    const double clear = 2 * (radius + 4 * blur + 2);
    const double extra = std::floor((size.width() - clear) * k);
    if (extra < 0) return roundedShadow(size, radius, blur, colour, k);
    const double narrowWidth = size.width() - extra / k;

    const Key key{size.height(), narrowWidth, radius, blur, k, colour.rgba()};
    if (m_narrow.isNull() || !(key == m_key)) {
        m_narrow = roundedShadow(QSizeF(narrowWidth, size.height()), radius, blur, colour, k);
        m_key = key;
    }
    if (m_narrow.isNull()) return {};
    return stretchColumn(m_narrow, m_narrow.width() / 2, int(std::lround(extra)));
}

QImage stretchedRoundedShadow(QSizeF size, double radius, double blur, const QColor& colour, double pixelRatio) {
    const double k = pixelRatio > 0 ? pixelRatio : 1;
    // Three box passes reach 1.5 × blur either way; the narrow one is
    // smaller by whole device pixels, so its ends fall on the same fractions
    // of a pixel.
    const double clear = 2 * (radius + 1.5 * blur + 2);
    const double extraX = std::max(0.0, std::floor((size.width() - clear) * k));
    const double extraY = std::max(0.0, std::floor((size.height() - clear) * k));
    const QImage narrow = roundedShadow(QSizeF(size.width() - extraX / k, size.height() - extraY / k), radius, blur, colour, k);
    const QImage wide = stretchColumn(narrow, narrow.width() / 2, int(extraX));
    return stretchRow(wide, wide.height() / 2, int(extraY));
}

QImage stretchRow(const QImage& image, int row, int extra) {
    if (image.isNull() || extra <= 0 || row < 0 || row >= image.height()) return image;
    QImage tall(image.width(), image.height() + extra, image.format());
    const auto bytes = size_t(image.width()) * sizeof(QRgb);
    for (int y = 0; y < tall.height(); ++y) {
        const int from = y <= row ? y : y <= row + extra ? row : y - extra;
        std::memcpy(tall.scanLine(y), image.constScanLine(from), bytes);
    }
    tall.setDevicePixelRatio(image.devicePixelRatio());
    return tall;
}

QImage stretchColumn(const QImage& image, int column, int extra) {
    if (image.isNull() || extra <= 0 || column < 0 || column >= image.width()) return image;
    QImage wide(image.width() + extra, image.height(), image.format());
    for (int y = 0; y < wide.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(wide.scanLine(y));
        std::copy(in, in + column + 1, out);
        std::fill(out + column + 1, out + column + 1 + extra, in[column]);
        std::copy(in + column + 1, in + image.width(), out + column + 1 + extra);
    }
    wide.setDevicePixelRatio(image.devicePixelRatio());
    return wide;
}

} // namespace tessik::loupe
