#pragma once

// Pulls a small palette out of raw pixels: the colours that cover most of an
// image ("dominant") or the ones that stand out ("vibrant"), each with the
// share of the image it stands for. Pure computation; the same pixels and
// options always give the same colours, on any thread.

#include "Color/ColorValue.h"

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tessik::PaletteExtractor {

enum class Mode { dominant, vibrant };

QString toRawValue(Mode mode);
std::optional<Mode> modeFromRawValue(const QString& raw);
QString displayName(Mode mode);
const std::array<Mode, 2>& allModes();

struct Options {
    int count = 6;
    Mode mode = Mode::dominant;
    bool ignoreBackground = false;
    double mergeDistance = 0.02;
    int maxSamples = 24000;

    // Only `count` is clamped, into 1 ... 32.
    Options(int count, Mode mode, bool ignoreBackground, double mergeDistance = 0.02, int maxSamples = 24000);
};

// An 8-bit RGBA raster the caller owns: row-major, top row first, four bytes a
// pixel (red, green, blue, alpha), sRGB-encoded and used as they stand
// (premultiplied alpha is not undone). Rows may be padded (`bytesPerRow` at
// least 4 * width). A QImage in Format_RGBA8888 maps onto it without copying:
// {w, h, bytesPerLine(), {constBits(), sizeInBytes()}}.
struct Pixels {
    int width = 0;
    int height = 0;
    std::ptrdiff_t bytesPerRow = 0;
    std::span<const std::uint8_t> data;
};

struct Extracted {
    ColorValue color;
    double share = 0; // fraction of the sampled pixels its cluster holds
    bool operator==(const Extracted&) const = default;
};

struct Lab {
    double l = 0, a = 0, b = 0;
    bool operator==(const Lab&) const = default;
};

std::size_t qHash(const Extracted& value, std::size_t seed = 0) noexcept;
std::size_t qHash(const Lab& value, std::size_t seed = 0) noexcept;

// At most `options.count` colours, in result order. An image without usable
// pixels (empty, or every pixel below half opacity) gives an empty list.
std::vector<Extracted> extract(const Pixels& pixels, const Options& options);

} // namespace tessik::PaletteExtractor
