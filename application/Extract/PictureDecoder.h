#pragma once

// Reads the pictures the extraction sheet takes, under bounds that hold
// before a decoder sees a byte. The kind is told by the bytes alone and must
// be one of the short list below: Qt would otherwise hand the bytes to any
// image plug-in installed that claims them, including ones that inflate and
// parse without bound (compressed SVG) or loop on a read that fails. The
// file is read into memory whole (at most 256 MiB), and the size the picture
// declares must be one its kind can be decoded at within bounded memory and
// time. Anything else is refused in words.
//
// Vector drawings (SVG, SVGZ) are refused: parsing and drawing one is
// bounded neither in memory nor in time, and neither stops when asked.
//
// A decode stops at its next read once `cancelled` says so: the decoder reads
// from a device that fails every read from then on. Every kind read here
// ends at the first failed read, and the declared-size bounds keep what a
// decoder does after its last read (a truncated file, the scaling after it)
// short.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

class QIODevice;

namespace tessik {

struct PictureKind {
    QString name;      // as the refusal names it: "PNG"
    QByteArray format; // Qt's reader for it
    // The most pixels a picture of this kind may declare: what its decoder
    // does after its last read, which no cancel stops, stays short.
    qint64 maxPixels;
};

// A picture read: the image, or why it was refused in words. Both empty
// when the bytes were of a kind read here but did not decode, or the read
// was cancelled.
struct DecodedPicture {
    QImage image;
    QString refusal;
};

namespace PictureDecoder {

// The kinds read, in the order the refusal names them.
const std::vector<PictureKind>& kinds();

// The kind of the picture whose first bytes are `head`, by its signature;
// null for anything not read here.
const PictureKind* kindOf(QByteArrayView head);

// The largest file read.
inline constexpr qint64 maxFileBytes = qint64(256) << 20;

// The most samples of a JPEG whose decoder holds the whole picture
// (progressive ones): 8 million pixels at 4:2:0, whose last pass takes
// a quarter of a second of processor time.
inline constexpr qint64 maxWholeJPEGSamples = 12'000'000;

// Qt's allocation limit for one decoded image, in megabytes.
inline constexpr int allocationLimitMB = 256;

// The refusals.
QString unknownKind();
QString tooManyPixels(qint64 width, qint64 height);
QString fileTooLarge();

// Decodes `bytes` at no more than `maxSide` on the longest side, in sRGB.
DecodedPicture decode(const QByteArray& bytes, int maxSide, const std::function<bool()>& cancelled = {});

// Reads the device whole (bounded, stopping once cancelled), then decodes.
DecodedPicture read(QIODevice* device, int maxSide, const std::function<bool()>& cancelled = {});
// The same for the file at the path, which must be a regular file: a FIFO,
// a device, a socket or a folder there reads as nothing, at once.
DecodedPicture read(const QString& path, int maxSide, const std::function<bool()>& cancelled = {});

} // namespace PictureDecoder
} // namespace tessik
