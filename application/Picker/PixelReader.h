#pragma once

#include <QImage>
#include <QtGlobal>

#include <array>
#include <optional>

namespace tessik {

// Reads single pixels of 32-bit, 8-bit-per-component bitmaps. Where the red,
// green and blue bytes sit inside the four bytes of a pixel depends on the
// word's byte order and on whether alpha comes first.
namespace PixelReader {

struct Layout {
    int bitsPerComponent = 8;
    int bitsPerPixel = 32;
    bool littleEndian = false; // the pixel is a little-endian 32-bit word
    bool alphaFirst = false;   // alpha (or padding) is the word's most significant byte
};

// Byte positions of red, green and blue inside one pixel.
std::array<int, 3> byteOffsets(bool littleEndian, bool alphaFirst);

// The layout of a QImage format; nothing for formats that are not 32 bits
// per pixel with 8-bit components.
std::optional<Layout> layout(QImage::Format format);

// Red, green and blue as byte / 255, or nothing when the pixel is outside the
// image, the layout is not 32/8, or the pixel's bytes lie past the data.
std::optional<std::array<double, 3>> rgb(const uchar* data, qsizetype length, int width, int height,
                                         qsizetype bytesPerRow, const Layout& layout, int x, int y);

std::optional<std::array<double, 3>> rgb(const QImage& image, int x, int y);

} // namespace PixelReader

} // namespace tessik
