/*
 * Maps icons to their names and back through one table indexed by the enum's numeric value.
 * toRawValue reads the table directly, while iconFromRawValue hands the list of all icons and the
 * text to caseWithRawValue. The table must keep the enum's declaration order, or an icon takes
 * another one's name and drawing.
 */
#include "Views/Icon.h"

#include "RawValue.h"

namespace tessik {

namespace {
const char* const rawValues[] = {
    "pick",        "history",     "tokens",      "formats",  "library",  "palette",    "contrast",
    "vision",      "generator",   "dock",        "settings", "advanced", "add",        "addToPalette",
    "trash",       "copy",        "clipboard",   "warning",  "more",     "moreCircle", "power",
    "chevronDown", "chevronLeft", "arrowRight",  "swap",     "import",   "export",     "clear",
    "remove",      "sidebar",     "inspector",   "update",   "grid",     "list",       "check",
    "checkCircle", "shieldOK",    "shieldAlert", "colors",   "info",     "image",      "camera",
    "globe",       "save",        "pickInto",    "system",   "keyboard"};
// Catches a missing or extra name, but not two that are swapped.
static_assert(std::size(rawValues) == 47);
} // namespace

const std::array<Icon, 47>& allIcons() {
    static const std::array<Icon, 47> icons = [] {
        std::array<Icon, 47> all{};
        // The cast relies on the enum giving no case an explicit value, so they run from 0 to 46.
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = Icon(i);
        return all;
    }();
    return icons;
}

QString toRawValue(Icon icon) {
    return QString::fromLatin1(rawValues[std::size_t(icon)]);
}

std::optional<Icon> iconFromRawValue(const QString& raw) {
    return caseWithRawValue(allIcons(), raw);
}

} // namespace tessik
