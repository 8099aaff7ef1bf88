// Counts the colours of arbitrary stylesheet text and ranks them. Counts are
// positive, names carry their "--", and the ranked shares are finite and no
// more than the whole.

#include "Tokens/CSSColorCensus.h"

#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::vector<tessik::CSSColorCensus::Entry> entries = tessik::CSSColorCensus::census(text);
    for (const auto& entry : entries) {
        if (entry.count <= 0) __builtin_trap();
        for (const QString& name : entry.names)
            if (!name.startsWith(QLatin1String("--"))) __builtin_trap();
    }
    for (bool vibrant : {false, true}) {
        double total = 0;
        for (const auto& extracted : tessik::CSSColorCensus::rank(entries, 8, true, vibrant)) {
            if (!std::isfinite(extracted.share) || extracted.share < 0) __builtin_trap();
            total += extracted.share;
        }
        if (total > 1.000001) __builtin_trap();
    }
    return 0;
}
