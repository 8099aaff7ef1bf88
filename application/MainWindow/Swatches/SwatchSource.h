#pragma once

// Where a shown set of swatches comes from: a palette page (the palette may
// be top level or nested) or the recent picks. It decides the delete or
// remove wording, whether move and duplicate are offered, how removal works
// and which palette the target menus leave out.

#include <QUuid>
#include <optional>

namespace tessik {

struct SwatchSource {
    enum class Kind { palette, history };
    Kind kind = Kind::history;
    QUuid paletteID; // only for Kind::palette

    static SwatchSource palette(const QUuid& id) { return {Kind::palette, id}; }
    static SwatchSource history() { return {Kind::history, {}}; }

    bool isHistory() const { return kind == Kind::history; }
    std::optional<QUuid> sourcePaletteID() const {
        return kind == Kind::palette ? std::optional(paletteID) : std::nullopt;
    }
    bool operator==(const SwatchSource&) const = default;
};

} // namespace tessik
