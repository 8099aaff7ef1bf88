// The website fetch's decoding and scans over arbitrary page and stylesheet
// bytes in several encodings: every stylesheet link and import found is an absolute
// address, and the page's CSS is made of whole lines.

#include "Extract/WebsiteScan.h"
#include "Tokens/TextEncoding.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks a Content-Type charset, so the encodings' decoders
    // are fuzzed too; the rest is the page's and the stylesheet's bytes.
    static const QByteArray types[] = {"",
                                       "text/css; charset=utf-16",
                                       "text/css;charset=windows-1252",
                                       "text/html; charset=\"shift_jis\"",
                                       "text/css; charset=koi8-r",
                                       "text/css; charset=x-user-defined",
                                       "text/css; charset=nonsense"};
    const QByteArray& type = types[data[0] % std::size(types)];
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const QUrl base(QStringLiteral("https://example.test/a/b.html"));
    const auto page = tessik::TextEncoding::decodePage(bytes, type);
    const QString css = tessik::WebsiteScan::pageCSS(page.text);
    if (!css.isEmpty() && !css.endsWith(QLatin1Char('\n'))) __builtin_trap();
    for (const QUrl& url : tessik::WebsiteScan::stylesheetLinks(page.text, base))
        if (!url.isValid() || url.isRelative()) __builtin_trap();
    if (const auto sheet = tessik::TextEncoding::decodeStylesheet(bytes, type, page.encoding)) {
        for (const QUrl& url : tessik::WebsiteScan::imports(sheet->text, base))
            if (!url.isValid() || url.isRelative()) __builtin_trap();
    }
    return 0;
}
