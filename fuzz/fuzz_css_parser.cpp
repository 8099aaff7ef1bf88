// Feeds arbitrary text to the CSS colour parser. Whatever it accepts must be
// a colour that can be stored and shown: finite components, alpha in [0, 1],
// and a hexadecimal form that reads back to itself.

#include "Color/CSSColorParser.h"

#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto fromStylesheet = tessik::CSSColorParser::parseStylesheetValue(text);
    // Stylesheet values accept a subset of what people type.
    if (fromStylesheet && !tessik::CSSColorParser::parse(text)) __builtin_trap();
    for (const auto& color :
         {tessik::CSSColorParser::parse(text), tessik::CSSColorParser::parseHex(text), fromStylesheet}) {
        if (!color) continue;
        if (!std::isfinite(color->lr) || !std::isfinite(color->lg) || !std::isfinite(color->lb))
            __builtin_trap();
        if (!(color->alpha >= 0 && color->alpha <= 1)) __builtin_trap();
        const QString hex8 = color->hex8();
        const auto again = tessik::CSSColorParser::parse(QStringLiteral("#") + hex8);
        if (!again || again->hex8() != hex8) __builtin_trap();
    }
    return 0;
}
