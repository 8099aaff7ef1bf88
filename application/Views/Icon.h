#pragma once

// The application's own monochrome interface icons. Each case has one SVG
// drawing named after its raw value (the case name) in the "Icons" resources.

#include <QString>
#include <array>
#include <optional>

namespace tessik {

enum class Icon {
    pick,
    history,
    tokens,
    formats,
    library,
    palette,
    contrast,
    vision,
    generator,
    dock,
    settings,
    advanced,
    add,
    addToPalette,
    trash,
    copy,
    clipboard,
    warning,
    more,
    moreCircle,
    power,
    chevronDown,
    chevronLeft,
    arrowRight,
    swap,
    import,
    export_,
    clear,
    remove,
    sidebar,
    inspector,
    update,
    grid,
    list,
    check,
    checkCircle,
    shieldOK,
    shieldAlert,
    colors,
    info,
    image,
    camera,
    globe,
    save,
    pickInto,
    system,
    keyboard
};

// Every case in declaration order.
const std::array<Icon, 47>& allIcons();

// The case name ("addToPalette"; the export case is "export").
QString toRawValue(Icon icon);
// The case with exactly this raw value; nothing for any other text, also one
// that differs only in letter case.
std::optional<Icon> iconFromRawValue(const QString& raw);

} // namespace tessik
