#include "LoupeChrome.h"

#include <cmath>

namespace tessik::LoupeChrome {

namespace {

struct Key {
    int degree;
    std::uint32_t rgb;
};

// Measured points of the reflection; the degrees between them blend
// linearly. Besides the landmarks, extra keys hold the narrow features in
// place: the iridescent fringe after the first highlight, the navy band, the
// warm flash and brown band, the cyan-to-blue strip, the red-to-yellow fringe
// before the brightest white, and the violet-grey dip near the end.
constexpr Key keys[] = {
    {0, 0xA1A2B4},   {15, 0xBABDCC},  {30, 0xD2D5E2},  {45, 0xE3E6F0},  {60, 0xF5F7FD},  {61, 0xE9E3F0},
    {62, 0xD9A8C6},  {63, 0xB794B6},  {64, 0x8E9CC6},  {66, 0x5B6088},  {68, 0x383B5C},  {73, 0x22243E},
    {75, 0x292C45},  {80, 0x3A3E58},  {85, 0x565B73},  {90, 0x7B8094},  {105, 0xADB3C1}, {110, 0xB3B9C7},
    {115, 0xAEB4C2}, {120, 0x969DAD}, {126, 0x6C7387}, {129, 0x41465C}, {131, 0x23263A}, {132, 0x202337},
    {134, 0x5F5A62}, {136, 0xD9CFC6}, {137, 0xFFF6E8}, {138, 0xF8F5F3}, {140, 0xF3E2CC}, {141, 0x93674C},
    {144, 0x744937}, {150, 0x825F4B}, {158, 0xA3826B}, {164, 0xD0BA9F}, {166, 0xE9D9C4}, {168, 0xD6E6EE},
    {169, 0x9ED8F2}, {171, 0xB8E2F7}, {173, 0x72B6E9}, {176, 0x3E70C6}, {177, 0x9A7CA6}, {178, 0xF25A6C},
    {179, 0xFA6B7A}, {180, 0xFABF6A}, {181, 0xF7DD62}, {182, 0xF4EE9E}, {183, 0xF8F9FD}, {192, 0xFAFBFE},
    {195, 0xEEF1F8}, {202, 0xD3D8E1}, {209, 0xB0B6BF}, {216, 0xD3D7E0}, {225, 0xE1E4EC}, {240, 0xDCDEE6},
    {255, 0xD2D5DD}, {270, 0xCACCD4}, {285, 0xC1C2CB}, {300, 0xBBBCC5}, {305, 0xBBBBC5}, {315, 0xC3C3CE},
    {322, 0x9898AB}, {329, 0x64647A}, {336, 0x7C7C92}, {345, 0x9393A7}, {359, 0x9EA0B3},
};

int channel(std::uint32_t rgb, int shift) {
    return int((rgb >> shift) & 0xFF);
}

std::array<std::uint32_t, 360> build() {
    std::array<std::uint32_t, 360> table{};
    constexpr int count = int(std::size(keys));
    for (int k = 0; k + 1 < count; ++k) {
        const Key a = keys[k];
        const Key b = keys[k + 1];
        for (int d = a.degree; d <= b.degree; ++d) {
            const double t = double(d - a.degree) / (b.degree - a.degree);
            std::uint32_t value = 0;
            for (int shift : {16, 8, 0}) {
                const double mixed =
                    channel(a.rgb, shift) + t * (channel(b.rgb, shift) - channel(a.rgb, shift));
                value |= std::uint32_t(std::lround(mixed)) << shift;
            }
            table[d] = value;
        }
    }
    return table;
}

} // namespace

const std::array<std::uint32_t, 360>& ring() {
    static const std::array<std::uint32_t, 360> table = build();
    return table;
}

QList<QColor> colors() {
    QList<QColor> list;
    list.reserve(360);
    for (std::uint32_t rgb : ring())
        list.append(QColor::fromRgb(channel(rgb, 16), channel(rgb, 8), channel(rgb, 0)));
    return list;
}

QList<double> locations() {
    QList<double> list;
    list.reserve(360);
    for (int i = 0; i < 360; ++i)
        list.append(i / 360.0);
    return list;
}

} // namespace tessik::LoupeChrome
