#include "Platform/PhysicalKeys.h"

#include <QGuiApplication>
#include <QString>

#include <array>
#include <utility>

namespace tessik {
namespace {

// X key code (the kernel's evdev position + 8, which every current X server
// uses) → stored key code.
constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 75> positions{{
    {9, 53},    {10, 18},  {11, 19},   {12, 20},  {13, 21},  {14, 23},   {15, 22},   {16, 26},   {17, 28},
    {18, 25},   {19, 29},  {20, 27},   {21, 24},  {22, 51},  {23, 48},   {24, 12},   {25, 13},   {26, 14},
    {27, 15},   {28, 17},  {29, 16},   {30, 32},  {31, 34},  {32, 31},   {33, 35},   {34, 33},   {35, 30},
    {36, 36},   {38, 0},   {39, 1},    {40, 2},   {41, 3},   {42, 5},    {43, 4},    {44, 38},   {45, 40},
    {46, 37},   {47, 41},  {48, 39},   {49, 50},  {51, 42},  {52, 6},    {53, 7},    {54, 8},    {55, 9},
    {56, 11},   {57, 45},  {58, 46},   {59, 43},  {60, 47},  {61, 44},   {63, 67},   {65, 49},   {79, 89},
    {80, 91},   {81, 92},  {82, 78},   {83, 86},  {84, 87},  {85, 88},   {86, 69},   {87, 83},   {88, 84},
    {89, 85},   {90, 82},  {91, 65},   {104, 76}, {106, 75}, {111, 126}, {113, 123}, {114, 124}, {116, 125},
    {119, 117}, {125, 81}, {110, 115},
}};

} // namespace

std::optional<std::uint16_t> keyCodeForX11KeyCode(std::uint32_t x11KeyCode) {
    for (const auto& [x11, code] : positions)
        if (x11 == x11KeyCode) return code;
    return std::nullopt;
}

bool scanCodesArePositions() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace tessik
