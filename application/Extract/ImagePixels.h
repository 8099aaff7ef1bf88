#pragma once

// Turns a picture into what the palette extractor reads: at most `maxSide`
// pixels on the longest side, in sRGB, 8-bit RGBA with premultiplied alpha
// (transparent areas are zero bytes). Also reads image files at a reduced
// size: a camera photo decoded whole only to be scaled down to a few hundred
// pixels spends nearly all its time in the decoder.

#include "Palettes/PaletteExtractor.h"

#include <QImage>
#include <QString>
#include <functional>
#include <optional>

class QIODevice;

namespace tessik {

class ImagePixels {
public:
    // None for a null image.
    static std::optional<ImagePixels> make(const QImage& image, int maxSide);

    PaletteExtractor::Pixels pixels() const;

private:
    explicit ImagePixels(QImage raster) : m_raster(std::move(raster)) {}
    QImage m_raster; // Format_RGBA8888_Premultiplied, sRGB
};

// The longest side images are read at for the sheet: enough for its preview,
// and JPEG decodes it at a quarter or an eighth of a photo's size directly.
inline constexpr int imageReadSide = 768;

// The image in the file, read at no more than `maxSide` on its longest side
// and converted to sRGB; a null image when the file is no picture of a kind
// read here, is refused for its size or does not decode (PictureDecoder
// says why). Once `cancelled` (when given) says so, the decoder's next read
// fails, which ends the decode, and the image is null.
QImage readImage(const QString& path, int maxSide = imageReadSide,
                 const std::function<bool()>& cancelled = {});
QImage readImage(QIODevice* device, int maxSide = imageReadSide, const std::function<bool()>& cancelled = {});

// Whether the PNG on the device (left where it was) describes its colours
// only by a gamma of 1/2.2 with sRGB's primaries (or none): no ICC profile
// and no sRGB chunk. False for anything else, and for sequential devices.
bool pngTaggedWithSRGBGamma(QIODevice* device);

// Converts a colour-tagged image to sRGB; untagged images are taken as sRGB.
QImage toSRGB(QImage image);

} // namespace tessik
