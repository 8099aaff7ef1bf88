#pragma once

// Colours kept at least `radius` apart in OKLab, and the question which of
// them is the first kept within `radius` of another colour, answered without
// comparing it with each: the colours sit in cubes a little wider than the
// radius, and only the 27 cubes around the colour asked about are searched.
// Colours kept that far apart fill a cube with a bounded number of them, so
// a question costs the same however many are kept.

#include "Color/ColorSpaces.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tessik {

class OKLabGrid {
public:
    // `radius` below 0.1.
    explicit OKLabGrid(double radius);

    // The index (in the order added) of the first colour added whose
    // Euclidean distance to `lab` is less than the radius; -1 for none.
    // A colour with a component that is not finite is near none.
    std::ptrdiff_t firstWithin(const OKLab& lab) const;
    // Adds a colour; the caller adds none within the radius of another.
    void add(const OKLab& lab);

private:
    // Per component the cube's index, or, far past any gamut (from 2^50 on,
    // where neighbouring doubles lie further apart than the radius), the
    // component's own bits: a neighbour there lies at the same value.
    struct Key {
        std::array<std::int64_t, 3> cell{};
        std::uint8_t exact = 0; // one bit a component that holds its own bits
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };
    Key keyOf(const OKLab& lab) const;
    // The cube's place in the box, or -1 outside it.
    std::ptrdiff_t boxIndex(const Key& key) const;
    // The first colour of the cube within the radius of `lab` and before
    // `first` (when that is not -1); else `first`.
    std::ptrdiff_t firstIn(const Key& key, const OKLab& lab, std::ptrdiff_t first) const;

    double m_radius;
    // A little over the radius squared: past it no colour is near.
    double m_nearlySquared;
    double m_side;
    std::vector<OKLab> m_colours;
    // The cubes of a box that holds every colour of the gamuts with room to
    // spare, in an array: each the first colour in it and the last, the
    // colours after each in its cube in `m_next` (in the order added).
    std::array<std::int64_t, 3> m_boxStart{};
    std::array<std::int64_t, 3> m_boxSize{};
    std::vector<std::int32_t> m_boxFirst;
    std::vector<std::int32_t> m_boxLast;
    std::vector<std::int32_t> m_next;
    // Cubes outside the box.
    std::unordered_map<Key, std::vector<std::int32_t>, KeyHash> m_outside;
};

} // namespace tessik
