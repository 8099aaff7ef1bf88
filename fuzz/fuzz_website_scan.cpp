// The website fetch's scans over arbitrary page and stylesheet bytes: a page
// always decodes, every stylesheet link and import found is an absolute
// address, and the page's CSS is made of whole lines.

#include "Extract/WebsiteScan.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QUrl base(QStringLiteral("https://example.test/a/b.html"));
    const auto page = tessik::WebsiteScan::decodePage(bytes);
    if (!page) __builtin_trap();
    const QString css = tessik::WebsiteScan::pageCSS(*page);
    if (!css.isEmpty() && !css.endsWith(QLatin1Char('\n'))) __builtin_trap();
    for (const QUrl& url : tessik::WebsiteScan::stylesheetLinks(*page, base))
        if (!url.isValid() || url.isRelative()) __builtin_trap();
    if (const auto sheet = tessik::WebsiteScan::decodeStylesheet(bytes)) {
        for (const QUrl& url : tessik::WebsiteScan::imports(*sheet, base))
            if (!url.isValid() || url.isRelative()) __builtin_trap();
    }
    return 0;
}
