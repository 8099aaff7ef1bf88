#pragma once

// The built-in palette: sixteen named scales of ten shades on one OKLCH
// lightness curve, so a shade number means the same lightness in every hue.
// The design-system generator fits its model from the chromatic scales.

#include "Palettes/Palette.h"

#include <QString>
#include <array>
#include <string_view>

namespace tessik::SevrantaPalette {

struct Scale {
    std::string_view name;
    std::array<std::string_view, 10> hexes; // lightest first, "rrggbb"
};

inline constexpr std::string_view name = "Sevranta";

inline constexpr std::array<std::string_view, 10> steps = {"50",  "100", "200", "300", "400",
                                                           "500", "600", "700", "800", "900"};

// The first three scales are the neutrals.
inline constexpr int neutralCount = 3;

inline constexpr std::array<Scale, 16> scales = {{
    {"Charcoal",
     {"f5f5f7", "e4e4e7", "cacace", "aaaaac", "89898c", "69696b", "4d4d4e", "353535", "222222", "141414"}},
    {"Metal",
     {"f4f5f7", "e2e4e9", "c6cad5", "a5aaba", "838998", "636978", "484c5d", "313541", "1f212a", "12131b"}},
    {"Haiti",
     {"f6f4fa", "e6e3ee", "cbc8d7", "aca8b8", "8a8796", "6a6480", "4d476b", "342f56", "1f1a43", "120e2d"}},
    {"Purple",
     {"f2efff", "e2dcff", "cac1ff", "aea3ff", "8c80ff", "6e63e5", "514bc3", "3938a0", "282a87", "1f216b"}},
    {"Blue Berry",
     {"ecf2ff", "d6e1ff", "b6c9ff", "93adff", "6a8cff", "4f6de8", "3953c4", "283da1", "1b2d88", "15236d"}},
    {"Blue",
     {"e8f3ff", "cae5ff", "9cd1ff", "64b8ff", "309bef", "0d75ee", "005ac5", "0043a1", "003287", "002570"}},
    {"Sky",
     {"cdfcfd", "9bf2fc", "64def7", "31c2ee", "00a0e4", "0080c9", "0062ac", "004891", "03367b", "032b60"}},
    {"Turquoise",
     {"cdfef4", "95f6ea", "53e4de", "00c9d0", "00a8bd", "0088a8", "006991", "004f7a", "003c6a", "002f54"}},
    {"Persian Green",
     {"cfffe9", "9af8d5", "63e5c1", "3ecbb0", "22ab9c", "0b8c8b", "0c6d76", "0c5363", "0c4055", "083343"}},
    {"Pastel Green",
     {"d6ffd4", "a5f9ab", "72e985", "48d06c", "0db34f", "00934a", "007344", "00593c", "004634", "003729"}},
    {"Grass",
     {"e3fad6", "bff3ab", "93e380", "69cc5e", "3db13a", "27922e", "137423", "065b1c", "004819", "003912"}},
    {"Carrot",
     {"fdf1d3", "f9dea5", "f0c373", "e3a345", "d37e00", "b46200", "954800", "773400", "632400", "4f1c00"}},
    {"Orange",
     {"ffefdd", "ffd9bb", "ffb88d", "ff8e5c", "fc541e", "d83614", "b21a0a", "8f0505", "730006", "5d0006"}},
    {"Red",
     {"ffeee5", "ffd7ca", "ffb6a6", "ff8b7d", "ff4b44", "da2c38", "b11832", "8b0b2e", "70012a", "5a0122"}},
    {"Raspberry",
     {"ffedeb", "ffd6d5", "ffb3b8", "ff869a", "ff4175", "d7256b", "ad0d60", "870055", "6a004b", "55003b"}},
    {"Fuchsia",
     {"ffebf7", "ffd1f1", "ffaaec", "ff70ee", "f000ef", "c100d2", "9500b2", "6f0394", "53077d", "430364"}},
}};

inline constexpr std::string_view note =
    "Sixteen scales of ten shades on one OKLCH lightness curve, so the same shade number means the "
    "same thing in every hue.";

// A new palette tree holding the whole table: fresh UUIDs and the current date.
Palette make();

} // namespace tessik::SevrantaPalette
