#include "Color/OKLabGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace tessik;

namespace {

// The first of `kept` closer than `radius` to `lab`, by comparing with each.
std::ptrdiff_t firstByEach(const std::vector<OKLab>& kept, const OKLab& lab, double radius) {
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const double dl = kept[i].l - lab.l, da = kept[i].a - lab.a, db = kept[i].b - lab.b;
        if (std::sqrt(dl * dl + da * da + db * db) < radius) return std::ptrdiff_t(i);
    }
    return -1;
}

} // namespace

// Colours merged as the stylesheet ranking merges them (each absorbed by the
// first kept one within the radius, else kept): the grid finds the same one
// as comparing with each, for colours packed densely across the cubes'
// borders, on both sides of zero, far outside any gamut and not finite.
TEST(OKLabGrid, FindsTheFirstKeptWithinTheRadiusAsComparingEachDoes) {
    constexpr double radius = 0.02;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> near(-0.06, 0.06);
    std::vector<OKLab> colours;
    for (int i = 0; i < 6000; ++i)
        colours.push_back({0.5 + near(random), near(random), near(random)});
    // On the borders of cubes (0.025 wide) and a hair either side of them.
    for (int i = -8; i <= 8; ++i)
        for (const double hair : {0.0, 1e-12, -1e-12, 0.0199, -0.0199})
            colours.push_back({0.025 * i + hair, 0.025 * (i % 3) - hair, hair});
    const double huge = 1e20, inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const OKLab far :
         {OKLab{huge, 0, 0}, OKLab{huge, 0, 0}, OKLab{huge, 0.01, 0}, OKLab{-huge, huge, 0.5},
          OKLab{1125899906842624.0, 0, 0}, OKLab{1125899906842623.875, 0, 0}, OKLab{inf, 0, 0},
          OKLab{inf, 0, 0}, OKLab{nan, 0, 0}, OKLab{nan, 0, 0}})
        colours.push_back(far);

    OKLabGrid grid(radius);
    std::vector<OKLab> kept;
    int absorbed = 0;
    for (const OKLab& lab : colours) {
        const std::ptrdiff_t expected = firstByEach(kept, lab, radius);
        ASSERT_EQ(grid.firstWithin(lab), expected) << lab.l << " " << lab.a << " " << lab.b;
        if (expected >= 0) {
            ++absorbed;
        } else {
            grid.add(lab);
            kept.push_back(lab);
        }
    }
    // Both outcomes were tried many times over.
    EXPECT_GT(absorbed, 1000);
    EXPECT_GT(kept.size(), 100u);
}
