/*
 * Converts between colour spaces on plain triples of doubles and supplies the numeric helpers
 * those conversions share. Linear light goes through the matrices, with XYZ relative to D65 as the
 * common ground and a Bradford step to D50 for Lab. The HSL, HSB and CMYK formulas work on
 * gamma-encoded sRGB instead, so a caller must apply the Transfer curves when crossing from one
 * group to the other. Hues pass through normalizeHue before use, and the functions keep no state
 * apart from one matrix built on first use.
 */
#include "ColorSpaces.h"

#include "FastConversions.h"
#include "FastMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tessik {

std::size_t hashDouble(double value) {
    if (value == 0) value = 0; // -0 hashes like 0
    return std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(value));
}

std::size_t hashCombine(std::size_t seed, std::size_t value) {
    // The running seed is shifted into the sum, so the order of the components matters: (1, 0, 0)
    // and (0, 1, 0) are combined differently.
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

double clamped01(double value) {
    // Written as a negated comparison because every comparison with NaN is false; `value < 0`
    // would let NaN through.
    if (!(value >= 0)) return 0;
    return std::min(value, 1.0);
}

double normalizeHue(double degrees) {
    // fmod keeps the sign of its argument: -30 stays -30 and becomes 330 on the next line. An
    // infinite angle gives NaN, which is caught below.
    double h = std::fmod(degrees, 360.0);
    if (h < 0) h += 360.0;
    if (std::isnan(h)) return 0;
    // fmod of a tiny negative can round up to exactly 360 after the addition.
    if (h >= 360.0) h -= 360.0;
    return h;
}

RGB RGB::clipped() const {
    return {clamped01(r), clamped01(g), clamped01(b)};
}

bool RGB::isInGamut(double slack) const {
    // NaN fails both comparisons and so counts as out of gamut.
    auto in = [slack](double v) { return v >= -slack && v <= 1 + slack; };
    return in(r) && in(g) && in(b);
}

std::array<int, 3> RGB::bytes() const {
    // 0.5 gives 127.5 and rounds to 128. The clamp also turns NaN into 0, which matters because
    // casting NaN to int is undefined.
    auto byte = [](double v) { return static_cast<int>(std::round(clamped01(v) * 255.0)); };
    return {byte(r), byte(g), byte(b)};
}

namespace Transfer {

double srgbToLinear(double x) {
    const double a = std::fabs(x);
    // The straight part near zero keeps the sign by itself. Beyond it the power needs a
    // non-negative base, so it works on the magnitude and the sign is put back afterwards.
    if (a <= 0.04045) return x / 12.92;
    const double v = std::pow((a + 0.055) / 1.055, 2.4);
    return std::signbit(x) ? -v : v;
}

double linearToSRGB(double x) {
    const double a = std::fabs(x);
    if (a <= 0.0031308) return 12.92 * x;
    const double v = 1.055 * std::pow(a, 0.4166666666666667) - 0.055;
    return std::signbit(x) ? -v : v;
}

} // namespace Transfer

namespace ColorMath {

// The digits below are the ones the system has always used; they are taken as
// written and not recomputed from the rational forms.
const Mat3 linearSRGBToXYZ = {{
    {0.4123907992659595, 0.35758433938387796, 0.1804807884018343},
    {0.21263900587151036, 0.7151686787677559, 0.07219231536073371},
    {0.01933081871559185, 0.11919477979462599, 0.9505321522496606},
}};
// Inverse of the matrix above, to the digits given; the two have to change together, or a round
// trip drifts.
const Mat3 xyzToLinearSRGB = {{
    {3.2409699419045213, -1.5373831775700935, -0.4986107602930033},
    {-0.9692436362808798, 1.8759675015077206, 0.04155505740717561},
    {0.05563007969699361, -0.20397695888897657, 1.0569715142428786},
}};
const Mat3 linearP3ToXYZ = {{
    {0.4865709486482162, 0.26566769316909306, 0.1982172852343625},
    {0.2289745640697488, 0.6917385218365064, 0.079286914093745},
    {0, 0.04511338185890264, 1.043944368900976},
}};
const Mat3 xyzToLinearP3 = {{
    {2.493496911941425, -0.9313836179191239, -0.40271078445071684},
    {-0.8294889695615747, 1.7626640603183463, 0.023624685841943577},
    {0.03584583024378447, -0.07617238926804182, 0.9568845240076872},
}};
const Mat3 bradfordD65ToD50 = {{
    {1.0479298208405488, 0.022946793341019088, -0.05019222954313557},
    {0.029627815688159344, 0.990434484573249, -0.01707382502938514},
    {-0.009243058152591178, 0.015055144896577895, 0.7518742899580008},
}};
const Mat3 bradfordD50ToD65 = {{
    {0.9554734527042182, -0.023098536874261423, 0.0632593086610217},
    {-0.028369706963208136, 1.0099954580058226, 0.021041398966943008},
    {0.012314001688319899, -0.020507696433477912, 1.3303659366080753},
}};
const Vec3 whiteD50 = {0.9642956764295677, 1.0, 0.8251046025104602};

namespace {
// The two constants multiply to exactly 8, the lightness where the Lab curve changes from a line
// to a cube; labToXYZ tests against that 8.
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;
constexpr double kRadians = std::numbers::pi / 180.0;
} // namespace

// Treats `v` as a column, so in a chain of matrices the one applied first stands rightmost.
Vec3 multiply(const Mat3& m, const Vec3& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

OKLab linearSRGBToOKLab(const Vec3& c) {
    return FastConversions::linearSRGBToOKLab(c[0], c[1], c[2]);
}

Vec3 okLabToLinearSRGB(const OKLab& lab) {
    return FastConversions::okLabToLinearSRGB(lab);
}

} // namespace ColorMath

namespace FastConversions {
const ColorMath::Mat3& linearSRGBToRelativeD50() {
    // sRGB → XYZ → Bradford to D50 → relative to the white, as one matrix
    // (the same numbers to within rounding).
    static const ColorMath::Mat3 combined = [] {
        using namespace ColorMath;
        Mat3 m{};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                double sum = 0;
                for (int i = 0; i < 3; ++i)
                    sum += bradfordD65ToD50[row][i] * linearSRGBToXYZ[i][col];
                // Dividing each row by the white's component makes the result relative to white,
                // so linear white (1, 1, 1) comes out as 1, 1, 1 to within rounding.
                m[row][col] = sum / whiteD50[row];
            }
        return m;
    }();
    return combined;
}
} // namespace FastConversions

namespace ColorMath {

// Undoes the Lab curve relative to the D50 white and then adapts to D65. L = 100 with a = b = 0
// makes all three f values 1, which is the white itself.
XYZ labToXYZ(const Lab& lab) {
    const double fy = (lab.l + 16) / 116;
    const double fx = lab.a / 500 + fy;
    const double fz = fy - lab.b / 200;
    auto inv = [](double f) {
        const double f3 = f * f * f;
        return f3 > kEpsilon ? f3 : (116 * f - 16) / kKappa;
    };
    const double x = inv(fx) * whiteD50[0];
    // The same two branches as inv(), chosen by lightness. No white factor is needed because its Y
    // is 1.
    const double y = lab.l > 8 ? fy * fy * fy : lab.l / kKappa;
    const double z = inv(fz) * whiteD50[2];
    const Vec3 d65 = multiply(bradfordD50ToD65, {x, y, z});
    return {d65[0], d65[1], d65[2]};
}

namespace {
template <typename Cartesian, typename Polar> Cartesian toCartesian(const Polar& lch) {
    const double h = normalizeHue(lch.h) * kRadians;
    // Fills the target by position, so it must declare lightness, a and b in that order, as Lab
    // and OKLab do.
    return {lch.l, lch.c * std::cos(h), lch.c * std::sin(h)};
}
} // namespace

Lab lchToLab(const LCH& lch) {
    return toCartesian<Lab>(lch);
}
OKLab oklchToOKLab(const OKLCH& lch) {
    return toCartesian<OKLab>(lch);
}

namespace {
// Hue of an RGB triple from its max channel; ties go to red, then green.
double hueOf(double r, double g, double b, double max, double d) {
    double h;
    if (max == r) {
        // `d` must not be zero; both callers return early for greys. The 6 keeps the hue positive
        // when blue exceeds green: (1, 0, 0.5) gives -0.5 + 6 = 5.5, or 330 degrees.
        h = (g - b) / d + (g < b ? 6 : 0);
    } else if (max == g) {
        h = (b - r) / d + 2;
    } else {
        h = (r - g) / d + 4;
    }
    return normalizeHue(h * 60);
}
} // namespace

HSL rgbToHSL(const RGB& c) {
    const double max = std::max({c.r, c.g, c.b});
    const double min = std::min({c.r, c.g, c.b});
    const double d = max - min;
    const double l = (max + min) * 0.5;
    // A grey has no hue, and the divisions below would blow up rounding noise or divide by zero.
    if (d < 1e-9) return {0, 0, l};
    const double s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
    return {hueOf(c.r, c.g, c.b, max, d), s, l};
}

HSB rgbToHSB(const RGB& c) {
    const double max = std::max({c.r, c.g, c.b});
    const double min = std::min({c.r, c.g, c.b});
    const double d = max - min;
    if (d < 1e-9) return {0, 0, max};
    return {hueOf(c.r, c.g, c.b, max, d), d / max, max};
}

CMYK rgbToCMYK(const RGB& c) {
    const double k = 1 - std::max({c.r, c.g, c.b});
    // Black would divide by 1 - k = 0. Otherwise (0.5, 0.25, 0) gives k = 0.5 and c, m, y = 0,
    // 0.5, 1.
    if (k >= 0.999999999) return {0, 0, 0, 1};
    return {(1 - c.r - k) / (1 - k), (1 - c.g - k) / (1 - k), (1 - c.b - k) / (1 - k), k};
}

RGB hslToRGB(const HSL& hsl) {
    const double t = normalizeHue(hsl.h) / 360.0;
    const double s = clamped01(hsl.s);
    const double l = clamped01(hsl.l);
    if (s == 0) return {l, l, l};
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    // Gives one channel from its position on the hue circle, a third of a turn apart. As t is in
    // [0, 1), one step of wrapping is enough. Hue 120 at full saturation and half lightness has p
    // = 0 and q = 1, which gives (0, 1, 0).
    auto f = [p, q](double x) {
        if (x < 0) x += 1;
        if (x > 1) x -= 1;
        if (x < 1.0 / 6) return p + (q - p) * 6 * x;
        if (x < 1.0 / 2) return q;
        if (x < 2.0 / 3) return p + (q - p) * (2.0 / 3 - x) * 6;
        return p;
    };
    return {f(t + 1.0 / 3), f(t), f(t - 1.0 / 3)};
}

RGB hsbToRGB(const HSB& hsb) {
    const double h = normalizeHue(hsb.h);
    const double s = clamped01(hsb.s);
    const double v = clamped01(hsb.b);
    const double x = h / 60;
    const double i = std::floor(x);
    const double f = x - i;
    // Within a 60 degree sector one channel is at v, one at p and the third moves: t rises in even
    // sectors, q falls in odd ones. Hue 90 with s = v = 1 is sector 1 with f = 0.5, giving (0.5,
    // 1, 0).
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (static_cast<int>(i) % 6) {
    case 0:
        return {v, t, p};
    case 1:
        return {q, v, p};
    case 2:
        return {p, v, t};
    case 3:
        return {p, q, v};
    case 4:
        return {t, p, v};
    default:
        return {v, p, q};
    }
}

RGB cmykToRGB(const CMYK& c) {
    // Inverse of rgbToCMYK: m = 0.5 with k = 0.5 gives back 0.25. Unlike the HSL and HSB readers
    // it does not clamp, so components outside [0, 1] carry through to the result.
    return {(1 - c.c) * (1 - c.k), (1 - c.m) * (1 - c.k), (1 - c.y) * (1 - c.k)};
}

} // namespace ColorMath
} // namespace tessik
