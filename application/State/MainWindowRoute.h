#pragma once

#include <QUuid>

namespace tessik {

// The page the main window shows.
struct MainWindowRoute {
    enum class Kind { palette, history, scale, system };
    Kind kind = Kind::history;
    QUuid paletteID; // only for Kind::palette

    static MainWindowRoute palette(const QUuid& id) { return {Kind::palette, id}; }
    static MainWindowRoute history() { return {Kind::history, {}}; }
    static MainWindowRoute scale() { return {Kind::scale, {}}; }
    static MainWindowRoute system() { return {Kind::system, {}}; }
    bool operator==(const MainWindowRoute&) const = default;
};

} // namespace tessik
