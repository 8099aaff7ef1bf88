#pragma once

// Small pictures that cost a decoder much: headers declaring a large size
// over a few bytes of data, and a gzip member for compressed drawings.
// Shared by the decoder's tests and its benchmark.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>

namespace tessik::picturebombs {

inline QByteArray littleEndian(quint32 value, int bytes) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
    return out;
}

// A JPEG of a few hundred bytes whose frame header declares width x height:
// its data ends long before the picture does.
inline QByteArray jpegDeclaring(int width, int height, bool progressive = false) {
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(QColor(200, 40, 40));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(small)) return {};
    QByteArray bytes = buffer.data();
    const QByteArray frame = progressive ? QByteArray("\xff\xc2", 2) : QByteArray("\xff\xc0", 2);
    const qsizetype at = bytes.indexOf(frame);
    if (at < 0) return {};
    bytes[at + 5] = char(height >> 8);
    bytes[at + 6] = char(height);
    bytes[at + 7] = char(width >> 8);
    bytes[at + 8] = char(width);
    return bytes;
}

// A GIF declaring width x height, with a two-colour table and a few bytes of image data.
inline QByteArray gifDeclaring(int width, int height) {
    return QByteArray("GIF89a") + littleEndian(width, 2) + littleEndian(height, 2) +
           QByteArray("\x80\x00\x00\xff\x00\x00\x00\x00\xff", 9) + QByteArray("\x2c", 1) +
           littleEndian(0, 4) + littleEndian(width, 2) + littleEndian(height, 2) +
           QByteArray("\x00\x02\x02\x4c\x01\x00\x3b", 7);
}

// A 24-bit BMP declaring width x height, with a few bytes of pixels.
inline QByteArray bmpDeclaring(int width, int height) {
    const quint32 row = (3 * quint32(width) + 3) & ~3u;
    return QByteArray("BM") + littleEndian(54 + row * quint32(height), 4) + littleEndian(0, 4) +
           littleEndian(54, 4) + littleEndian(40, 4) + littleEndian(width, 4) + littleEndian(height, 4) +
           littleEndian(1, 2) + littleEndian(24, 2) + littleEndian(0, 4) + littleEndian(0, 4) +
           littleEndian(2835, 4) + littleEndian(2835, 4) + littleEndian(0, 8) + QByteArray(64, '\x7f');
}

// A gzip member of `text`, as an SVGZ file is.
inline QByteArray gzipped(const QByteArray& text) {
    const QByteArray zlib = qCompress(text, 9); // a length, then a zlib stream
    const QByteArray deflated = zlib.mid(6, zlib.size() - 6 - 4);
    quint32 crc = 0xffffffffu;
    for (const char byte : text) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10) + deflated + littleEndian(~crc, 4) +
           littleEndian(quint32(text.size()), 4);
}

} // namespace tessik::picturebombs
