/*
 * Merges one list of custom formats into another in a single pass over the joining list, matching
 * entries by id. Comparing the two versions, and the base when there is one, decides whether a
 * joining format is appended, skipped, put in place or added as a renamed copy. The list taken by
 * value is edited directly and moved into the result at the end.
 */
#include "Palettes/KeptCopy.h"

#include "Palettes/NameBound.h"

#include <QStringList>
#include <algorithm>

namespace tessik {

namespace {

ColorFormat* withID(std::vector<ColorFormat>& list, const QString& id) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const ColorFormat& f) { return f.id == id; });
    return it == list.end() ? nullptr : &*it;
}

const ColorFormat* withID(const std::vector<ColorFormat>& list, const QString& id) {
    const auto it =
        std::find_if(list.cbegin(), list.cend(), [&](const ColorFormat& f) { return f.id == id; });
    return it == list.cend() ? nullptr : &*it;
}

} // namespace

JoinedFormats joinFormats(std::vector<ColorFormat> inPlace, const std::vector<ColorFormat>& joining,
                          const std::vector<ColorFormat>* base) {
    JoinedFormats joined;
    for (const ColorFormat& format : joining) {
        ColorFormat* present = withID(inPlace, format.id);
        if (!present) {
            inPlace.push_back(format);
            joined.added.push_back(format);
            continue;
        }
        if (*present == format) continue;
        const ColorFormat* before = base ? withID(*base, format.id) : nullptr;
        if (before && *before == format) continue; // changed in place only
        if (before && *before == *present) {
            *present = format; // changed by the joining side only
            continue;
        }
        // Gathered anew for each clash, so that copies appended earlier in this loop count as
        // taken too.
        QStringList taken;
        for (const ColorFormat& f : inPlace)
            taken << f.name;
        ColorFormat copy = format;
        copy.id = ColorFormat::makeCustomID();
        copy.name = NameBound::copyName(format.name, taken);
        // Recorded before the append below: `present` points into `inPlace`, and push_back may
        // reallocate the vector and leave it dangling.
        joined.copies.push_back({*present, copy});
        inPlace.push_back(copy);
        joined.added.push_back(copy);
    }
    joined.formats = std::move(inPlace);
    return joined;
}

} // namespace tessik
