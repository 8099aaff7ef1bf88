// Renders arbitrary templates for arbitrary stored colours (the first 32
// bytes are the colour's four numbers, as a hand-edited file could hold them).
// Rendering must never fail, text without "{" must come back unchanged, and
// no placeholder may blow the output up beyond a few hundred characters.

#include "Formats/FormatRenderer.h"

#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tessik::ColorValue color = tessik::ColorValue::sRGB8(13, 117, 238);
    if (size >= 32) {
        double v[4];
        std::memcpy(v, data, sizeof v);
        for (double& d : v)
            if (!std::isfinite(d)) d = 0.5; // stored colours are JSON numbers, always finite
        color.lr = v[0];
        color.lg = v[1];
        color.lb = v[2];
        color.alpha = v[3];
        data += 32;
        size -= 32;
    }
    const QString templateText =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString out = tessik::FormatRenderer::render(templateText, color);
    if (!templateText.contains(u'{') && out != templateText) __builtin_trap();
    if (out.size() > 3 + templateText.size() * 420) __builtin_trap();
    return 0;
}
