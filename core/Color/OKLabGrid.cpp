#include "Color/OKLabGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace tessik {
namespace {

// From here on a double's neighbours lie 0.25 or more apart: past the
// radius, so colours within it share the value and need no cube.
constexpr double far = 1125899906842624.0; // 2^50

// The box of cubes held in an array: lightness from -0.25 to 1.25, a and b
// from -0.5 to 0.5, which sRGB, Display P3 and Rec. 2020 fill well inside.
constexpr double boxLow[3] = {-0.25, -0.5, -0.5};
constexpr double boxHigh[3] = {1.25, 0.5, 0.5};
// A radius so small that the box would take more cubes than this keeps
// every cube in the map.
constexpr std::int64_t mostBoxCubes = std::int64_t(1) << 21;

} // namespace

OKLabGrid::OKLabGrid(double radius)
    // A cube a quarter wider than the radius: two values closer than the
    // radius then lie in neighbouring cubes even after the rounding of a
    // division.
    : m_radius(radius), m_nearlySquared(radius * radius * (1 + 1e-9)), m_side(radius * 1.25) {
    std::int64_t cubes = 1;
    for (int i = 0; i < 3; ++i) {
        m_boxStart[i] = std::int64_t(std::floor(boxLow[i] / m_side));
        m_boxSize[i] = std::int64_t(std::floor(boxHigh[i] / m_side)) - m_boxStart[i] + 1;
        cubes *= m_boxSize[i];
    }
    if (cubes > mostBoxCubes) {
        m_boxSize = {0, 0, 0};
        cubes = 0;
    }
    m_boxFirst.assign(std::size_t(cubes), -1);
    m_boxLast.assign(std::size_t(cubes), -1);
}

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

std::ptrdiff_t OKLabGrid::boxIndex(const Key& key) const {
    if (key.exact) return -1;
    std::ptrdiff_t index = 0;
    for (int i = 0; i < 3; ++i) {
        const std::int64_t at = key.cell[i] - m_boxStart[i];
        if (at < 0 || at >= m_boxSize[i]) return -1;
        index = index * std::ptrdiff_t(m_boxSize[i]) + std::ptrdiff_t(at);
    }
    return index;
}

std::ptrdiff_t OKLabGrid::firstIn(const Key& key, const OKLab& lab, std::ptrdiff_t first) const {
    const auto near = [&](std::int32_t index) {
        const OKLab& k = m_colours[std::size_t(index)];
        const double dL = k.l - lab.l, dA = k.a - lab.a, dB = k.b - lab.b;
        const double squared = dL * dL + dA * dA + dB * dB;
        // Most are plainly further; the root decides near the radius.
        return squared < m_nearlySquared && std::sqrt(squared) < m_radius;
    };
    // Each cube lists its colours in the order added: the search ends at the
    // first near one, or at one added after the first found elsewhere.
    if (const std::ptrdiff_t box = boxIndex(key); box >= 0) {
        for (std::int32_t index = m_boxFirst[std::size_t(box)]; index >= 0;
             index = m_next[std::size_t(index)]) {
            if (first >= 0 && index >= first) break;
            if (near(index)) return index;
        }
        return first;
    }
    const auto found = m_outside.find(key);
    if (found == m_outside.end()) return first;
    for (const std::int32_t index : found->second) {
        if (first >= 0 && index >= first) break;
        if (near(index)) return index;
    }
    return first;
}

std::ptrdiff_t OKLabGrid::firstWithin(const OKLab& lab) const {
    const Key centre = keyOf(lab);
    // How far the colour lies from the cubes below and above its own along
    // each component, squared: a cube further than the radius is not
    // searched, nor one beside a component that holds its own bits.
    const double values[3] = {lab.l, lab.a, lab.b};
    double below[3], above[3];
    for (int i = 0; i < 3; ++i) {
        if (centre.exact & (1u << i)) {
            below[i] = above[i] = m_nearlySquared;
            continue;
        }
        const double low = values[i] - double(centre.cell[i]) * m_side;
        const double high = m_side - low;
        below[i] = low * low;
        above[i] = high * high;
    }
    std::ptrdiff_t first = -1;
    for (int dl = -1; dl <= 1; ++dl) {
        for (int da = -1; da <= 1; ++da) {
            for (int db = -1; db <= 1; ++db) {
                const int offsets[3] = {dl, da, db};
                Key key = centre;
                double gap = 0;
                for (int i = 0; i < 3; ++i) {
                    if (offsets[i] == 0) continue;
                    gap += offsets[i] < 0 ? below[i] : above[i];
                    key.cell[i] += offsets[i];
                }
                if (gap < m_nearlySquared) first = firstIn(key, lab, first);
            }
        }
    }
    return first;
}

void OKLabGrid::add(const OKLab& lab) {
    const auto index = std::int32_t(m_colours.size());
    const Key key = keyOf(lab);
    m_colours.push_back(lab);
    m_next.push_back(-1);
    if (const std::ptrdiff_t box = boxIndex(key); box >= 0) {
        std::int32_t& last = m_boxLast[std::size_t(box)];
        if (last >= 0)
            m_next[std::size_t(last)] = index;
        else
            m_boxFirst[std::size_t(box)] = index;
        last = index;
    } else {
        m_outside[key].push_back(index);
    }
}

} // namespace tessik
