#pragma once

// A scripted website fetcher for the extraction sheet: it records what was
// asked and answers only when the test says so, like a slow network.

#include "Extract/ExtractionWork.h"
#include "Extract/WebsiteFetching.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <memory>

namespace tessik::extracttest {

struct FakeFetcher {
    struct Pending {
        QUrl url;
        WebsiteFetchCompletion completion;
        std::shared_ptr<bool> cancelled;
    };
    QList<Pending> fetches;

    WebsiteFetcher fetcher() {
        return [this](const QUrl& url,
                      WebsiteFetchCompletion completion) -> std::unique_ptr<WebsiteFetchHandle> {
            auto cancelled = std::make_shared<bool>(false);
            fetches.append({url, std::move(completion), cancelled});
            struct Handle : WebsiteFetchHandle {
                std::shared_ptr<bool> flag;
                ~Handle() override { *flag = true; }
            };
            auto handle = std::make_unique<Handle>();
            handle->flag = cancelled;
            return handle;
        };
    }
    // Answers the latest fetch, as a careless fetcher would even when
    // cancelled, and lets the ranking of its colours (on the extraction
    // pool) publish. A test of what happens meanwhile calls the completion.
    void answer(const WebsiteFetchOutcome& outcome) {
        fetches.last().completion(outcome);
        ExtractionWork::waitForDoneForTesting();
        QCoreApplication::processEvents();
    }
};

// Stylesheet entries of well-separated colours, most used first.
inline std::vector<CSSColorCensus::Entry> entries(int count) {
    std::vector<CSSColorCensus::Entry> result;
    for (int i = 0; i < count; ++i) {
        CSSColorCensus::Entry entry;
        entry.color = ColorValue::oklch({0.45 + 0.04 * (i % 3), 0.15, 360.0 * i / count});
        entry.count = 100 - i;
        result.push_back(entry);
    }
    return result;
}

// Vertical bands of the given colours.
inline QImage bands(const QList<QColor>& colours, int width = 120, int height = 80) {
    QImage image(width, height, QImage::Format_ARGB32);
    QPainter painter(&image);
    const int band = width / int(colours.size());
    for (int i = 0; i < colours.size(); ++i)
        painter.fillRect(i * band, 0, i + 1 == colours.size() ? width - i * band : band, height, colours[i]);
    return image;
}

// A PNG of side x side transparent black pixels, whose data inflates to a
// gigabyte and more: a few megabytes that take a decoder seconds. The zlib
// stream is written by hand (a zero, then copies of 258 bytes at distance
// 1, in fixed codes), as zlib itself would take seconds to deflate it.
inline QByteArray transparentPNG(quint32 side) {
    QByteArray out;
    quint32 bits = 0;
    int held = 0;
    const auto put = [&](quint32 value, int count) { // deflate packs from the low bit up
        bits |= value << held;
        held += count;
        for (; held >= 8; held -= 8, bits >>= 8)
            out.append(char(bits & 0xff));
    };
    const auto code = [&](quint32 huffman, int count) { // Huffman codes go high bit first
        quint32 reversed = 0;
        for (int i = 0; i < count; ++i)
            reversed |= ((huffman >> i) & 1u) << (count - 1 - i);
        put(reversed, count);
    };
    const quint64 size = quint64(side) * (1 + 4 * quint64(side)); // a filter byte before each row
    QByteArray zlib("\x78\x01", 2);
    out.reserve(int(size / 258 * 13 / 8 + 64));
    put(1, 1);     // the last block
    put(1, 2);     // fixed codes
    code(0x30, 8); // the literal 0
    quint64 left = size - 1;
    for (; left >= 258; left -= 258) {
        code(0xC5, 8); // length 258
        code(0, 5);    // distance 1
    }
    for (; left > 0; --left)
        code(0x30, 8);
    code(0, 7); // end of block
    if (held > 0) put(0, 8 - held);
    zlib += out;
    const quint32 adler = quint32(size % 65521) << 16 | 1u; // every byte is zero
    const auto bigEndian = [](quint32 v) {
        const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    zlib += bigEndian(adler);
    const auto crc = [](const QByteArray& data) {
        quint32 c = 0xffffffffu;
        for (const char byte : data) {
            c ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    const auto chunk = [&](const char* kind, const QByteArray& body) {
        const QByteArray typed = QByteArray(kind, 4) + body;
        return bigEndian(quint32(body.size())) + typed + bigEndian(crc(typed));
    };
    // 8-bit RGBA, no interlacing.
    const QByteArray header = bigEndian(side) + bigEndian(side) + QByteArray("\x08\x06\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) +
           chunk("IEND", {});
}

} // namespace tessik::extracttest
