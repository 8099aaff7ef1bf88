#include "Color/OKLabGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace tessik {
namespace {

// From here on a double's neighbours lie 0.25 or more apart: past the
// radius, so colours within it share the value and need no cube.
constexpr double far = 1125899906842624.0; // 2^50

} // namespace

OKLabGrid::OKLabGrid(double radius)
    // A cube a quarter wider than the radius: two values closer than the
    // radius then lie in neighbouring cubes even after the rounding of a
    // division.
    : m_radius(radius), m_side(radius * 1.25) {}

std::size_t OKLabGrid::KeyHash::operator()(const Key& key) const noexcept {
    std::uint64_t h = key.exact;
    for (const std::int64_t c : key.cell)
        h = (h ^ std::uint64_t(c)) * 0x9E3779B97F4A7C15ull + (h >> 29);
    return std::size_t(h ^ (h >> 32));
}

OKLabGrid::Key OKLabGrid::keyOf(const OKLab& lab) const {
    Key key;
    const double values[3] = {lab.l, lab.a, lab.b};
    for (int i = 0; i < 3; ++i) {
        if (std::abs(values[i]) < far) {
            key.cell[i] = std::int64_t(std::floor(values[i] / m_side));
        } else {
            key.cell[i] = std::bit_cast<std::int64_t>(values[i]);
            key.exact |= std::uint8_t(1u << i);
        }
    }
    return key;
}

std::ptrdiff_t OKLabGrid::firstWithin(const OKLab& lab) const {
    const Key centre = keyOf(lab);
    std::ptrdiff_t first = -1;
    for (int dl = -1; dl <= 1; ++dl) {
        for (int da = -1; da <= 1; ++da) {
            for (int db = -1; db <= 1; ++db) {
                const int offsets[3] = {dl, da, db};
                Key key = centre;
                bool skip = false;
                for (int i = 0; i < 3 && !skip; ++i) {
                    if (offsets[i] == 0) continue;
                    if (centre.exact & (1u << i))
                        skip = true; // only its own value there
                    else
                        key.cell[i] += offsets[i];
                }
                if (skip) continue;
                const auto found = m_cells.find(key);
                if (found == m_cells.end()) continue;
                for (const std::size_t index : found->second) {
                    if (first >= 0 && index >= std::size_t(first)) break; // each cube's list ascends
                    const OKLab& k = m_colours[index];
                    const double dL = k.l - lab.l, dA = k.a - lab.a, dB = k.b - lab.b;
                    if (std::sqrt(dL * dL + dA * dA + dB * dB) < m_radius) {
                        first = std::ptrdiff_t(index);
                        break;
                    }
                }
            }
        }
    }
    return first;
}

void OKLabGrid::add(const OKLab& lab) {
    m_cells[keyOf(lab)].push_back(m_colours.size());
    m_colours.push_back(lab);
}

} // namespace tessik
