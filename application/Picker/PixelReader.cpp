/*
 * Turns the bytes of a 32-bit bitmap pixel into red, green and blue fractions. The QImage overload
 * derives a layout from the image's format and passes the raw bytes on to the buffer overload,
 * which checks bounds and then picks the bytes through byteOffsets. No state is kept between
 * calls, and a pixel that can't be read comes back as nullopt.
 */
#include "PixelReader.h"

#include <QSysInfo>

namespace tessik::PixelReader {

// With alpha first, the word 0xFF102030 lies in little-endian memory as 30 20 10 FF, so red (0x10)
// is byte 2 and the result is {2, 1, 0}.
std::array<int, 3> byteOffsets(bool littleEndian, bool alphaFirst) {
    if (alphaFirst) return littleEndian ? std::array<int, 3>{2, 1, 0} : std::array<int, 3>{1, 2, 3};
    return littleEndian ? std::array<int, 3>{3, 2, 1} : std::array<int, 3>{0, 1, 2};
}

std::optional<Layout> layout(QImage::Format format) {
    constexpr bool hostLittle = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        // 0xAARRGGBB words in the host's byte order.
        return Layout{8, 32, hostLittle, true};
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        // Bytes R, G, B, A in memory whatever the host.
        return Layout{8, 32, false, false};
    default:
        return std::nullopt;
    }
}

std::optional<std::array<double, 3>> rgb(const uchar* data, qsizetype length, int width, int height,
                                         qsizetype bytesPerRow, const Layout& layout, int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
    if (layout.bitsPerComponent != 8 || layout.bitsPerPixel != 32 || !data) return std::nullopt;
    const qsizetype offset = qsizetype(y) * bytesPerRow + qsizetype(x) * 4;
    // All four bytes must fit, alpha included: pixel (1, 1) with 8 bytes per row starts at offset
    // 12 and needs a length of at least 16.
    if (offset < 0 || offset + 3 >= length) return std::nullopt;
    const std::array<int, 3> at = byteOffsets(layout.littleEndian, layout.alphaFirst);
    const uchar* pixel = data + offset;
    return std::array<double, 3>{pixel[at[0]] / 255.0, pixel[at[1]] / 255.0, pixel[at[2]] / 255.0};
}

std::optional<std::array<double, 3>> rgb(const QImage& image, int x, int y) {
    const std::optional<Layout> l = layout(image.format());
    if (!l || image.isNull()) return std::nullopt;
    return rgb(image.constBits(), image.sizeInBytes(), image.width(), image.height(), image.bytesPerLine(),
               *l, x, y);
}

} // namespace tessik::PixelReader
