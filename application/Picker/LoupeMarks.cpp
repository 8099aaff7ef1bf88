#include "LoupeMarks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace tessik::loupe {

namespace {

// Adds the overlap of each pixel [i, i + 1) with [from, to) to cover[i].
void addOverlap(std::vector<double>& cover, double from, double to) {
    const int count = int(cover.size());
    if (to <= from) return;
    const int first = std::max(0, int(std::floor(from)));
    const int last = std::min(count - 1, int(std::ceil(to)) - 1);
    for (int i = first; i <= last; ++i)
        cover[size_t(i)] += std::max(0.0, std::min(to, i + 1.0) - std::max(from, double(i)));
}

// x × a / 255 on the four channels of a premultiplied pixel, rounded as
// the raster engine rounds.
QRgb scaled(QRgb x, uint a) {
    quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return QRgb(uint(t) | uint(t >> 24));
}

// The lines' positions as the grid lays them out, in points.
std::vector<double> linePositions(double start, double lensStart, double lensEnd, double unit,
                                  double lineWidth) {
    std::vector<double> lines;
    for (double at = start; at < lensEnd; at += unit)
        if (at >= lensStart - lineWidth) lines.push_back(at);
    return lines;
}

struct Axis {
    std::vector<double> lines;  // coverage of the lines across this axis
    std::vector<double> extent; // coverage of the lens's span (how far the other lines run)
};

Axis axis(int pixels, double layerStart, double k, double lensStart, double lensEnd, double start,
          double unit, double lineWidth, double drawnWidth) {
    Axis a{std::vector<double>(size_t(pixels)), std::vector<double>(size_t(pixels))};
    const double lensFrom = (lensStart - layerStart) * k;
    const double lensTo = (lensEnd - layerStart) * k;
    for (double at : linePositions(start, lensStart, lensEnd, unit, lineWidth))
        addOverlap(a.lines, (at - drawnWidth / 2 - layerStart) * k, (at + drawnWidth / 2 - layerStart) * k);
    addOverlap(a.extent, lensFrom, lensTo);
    return a;
}

} // namespace

void fillGrid(QImage& layer, QPointF layerOrigin, double k, const QRectF& lens, QPointF first, double unit,
              double lineWidth, QRgb colour) {
    if (layer.isNull() || unit <= 0) return;
    // Lines no wider than a device pixel are drawn as the painter draws
    // them: a device pixel wide, shaded by their width.
    const bool thin = lineWidth * k <= 1;
    const double drawnWidth = thin ? 1 / k : lineWidth;
    const double strength = thin ? lineWidth * k : 1;
    const Axis across = axis(layer.width(), layerOrigin.x(), k, lens.left(), lens.right(), first.x(), unit,
                             lineWidth, drawnWidth);
    const Axis down = axis(layer.height(), layerOrigin.y(), k, lens.top(), lens.bottom(), first.y(), unit,
                           lineWidth, drawnWidth);

    // The colour at each coverage, as the raster engine blends a solid fill.
    std::array<QRgb, 256> tinted{};
    for (uint a = 0; a < 256; ++a)
        tinted[a] = scaled(colour, a);
    const auto shade = [&](double area) {
        return tinted[size_t(std::clamp(int(area * strength * 256), 0, 255))];
    };
    // A crossing is covered by both lines, one over the other, as the
    // painter strokes each line of the grid on its own.
    const auto over = [&](QRgb top, QRgb under) { return top + scaled(under, 255 - qAlpha(top)); };

    const int width = layer.width();
    const int height = layer.height();
    std::vector<int> columns; // the columns a vertical line touches
    for (int x = 0; x < width; ++x)
        if (across.lines[size_t(x)] > 0) columns.push_back(x);
    // A row is made by its two coverages alone, and most rows repeat one
    // made before (all rows between lines, and lines at the same fraction
    // of a pixel): those are copied.
    std::vector<std::pair<std::pair<double, double>, int>> made; // (horizontal, vertical) → row
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(layer.scanLine(y));
        const double vertical = down.extent[size_t(y)];
        const double horizontal = down.lines[size_t(y)];
        if (horizontal <= 0 && vertical <= 0) {
            std::fill(line, line + width, 0u);
            continue;
        }
        const std::pair key{horizontal, vertical};
        const auto same =
            std::find_if(made.begin(), made.end(), [&](const auto& m) { return m.first == key; });
        if (same != made.end()) {
            std::memcpy(line, layer.constScanLine(same->second), size_t(width) * sizeof(QRgb));
            continue;
        }
        if (horizontal > 0) {
            for (int x = 0; x < width; ++x) {
                const QRgb crossing = shade(horizontal * across.extent[size_t(x)]);
                const QRgb along = shade(across.lines[size_t(x)] * vertical);
                line[x] = over(crossing, along);
            }
        } else {
            std::fill(line, line + width, 0u);
            for (int x : columns)
                line[x] = shade(across.lines[size_t(x)] * vertical);
        }
        if (made.size() < 64) made.push_back({key, y});
    }
}

} // namespace tessik::loupe
