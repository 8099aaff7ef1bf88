#include "LoupeShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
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

} // namespace tessik::loupe
