#pragma once

// Counts how often each colour occurs in stylesheet text (colour literals and
// var() uses of custom properties that resolve to a colour) and ranks the
// counts into the few colours a new palette is made from. Colours are told
// apart by their 8-bit hexadecimal form with alpha, so notations add up.

#include "Color/ColorValue.h"
#include "Palettes/PaletteExtractor.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tessik::CSSColorCensus {

struct Entry {
    ColorValue color; // as parsed at the last occurrence counted
    int count = 0;
    QStringList names; // custom properties ("--name") resolving to this colour, ascending
    bool operator==(const Entry&) const = default;
};

std::size_t qHash(const Entry& entry, std::size_t seed = 0) noexcept;

// Ordered by count, larger first, then by six-digit hex ascending. Never
// fails. Time linear in the text. Between its steps the census asks
// `cancelled` (when given) and, once it says so, ends with no entries.
std::vector<Entry> census(const QString& text, const std::function<bool()>& cancelled = {});

// At most `count` colours with their shares of the remaining counts. Time
// n log n in the entries. It asks `cancelled` (when given) as it goes and,
// once it says so, ends with no colours.
std::vector<PaletteExtractor::Extracted> rank(const std::vector<Entry>& entries, int count,
                                              bool ignoreBackground, bool vibrant,
                                              const std::function<bool()>& cancelled = {});

} // namespace tessik::CSSColorCensus
