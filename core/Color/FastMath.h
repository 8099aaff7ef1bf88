#pragma once

// Replacements for the libm calls on the colour conversions' hot paths:
// within about an ulp of the true value, inlinable, with short dependency
// chains (a conversion is one chain from its input to its result, so its
// latency is most of its cost). The tables and fitted coefficients are
// written by scripts/fit-fast-math.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessik::FastMath {

namespace detail {
// A node of the cube root: y0 (17 significant bits), y0³ (exact) and 1/y0³.
struct CubeRootNode {
    double root, cube, inverseCube;
};
// FastMathTables.cpp: the cube root's nodes, and the arctangent's rational
// remainder R = P/Q (coefficients from s⁰ up).
extern const CubeRootNode kCubeRootNodes[192];
struct CubeRootOctave {
    std::uint16_t firstNode, scaleExponent;
};
extern const CubeRootOctave kCubeRootOctaves[2048];
extern const double kAtanP[7];
extern const double kAtanQ[7];
using Double2 = double __attribute__((vector_size(16)));
using Bits2 = std::uint64_t __attribute__((vector_size(16)));
// The hue's quotient, A's and B's coefficient of each power of s together.
using HueTerm = Double2;
extern const HueTerm kHueTerms[8];

constexpr std::uint64_t kSignBit = 0x8000000000000000ULL;
constexpr std::uint64_t kExponentMask = 0x7FF0000000000000ULL;
constexpr std::uint64_t kFractionMask = 0x000FFFFFFFFFFFFFULL;

// ((1 + w)^(1/3) − 1) / w by the binomial series to w⁷, for |w| < 2^-7: the
// first term left out is below 2^-62. Estrin's scheme keeps the chain short.
inline double cubeRootSeriesOverW(double w) {
    const double w2 = w * w, w4 = w2 * w2;
    const double p01 = 1.0 / 3 - (1.0 / 9) * w;
    const double p23 = 5.0 / 81 - (10.0 / 243) * w;
    const double p45 = 22.0 / 729 - (154.0 / 6561) * w;
    const double p67 = (374.0 / 19683) * w2;
    return p01 + w2 * p23 + w4 * (p45 + p67);
}
} // namespace detail

// The real cube root, within 0.51 ulp (0.507 seen over 2·10⁷ samples),
// with no division.
//
// A normal x is m · 2^(3q) with m in [1, 8). The node of m's 1/64 octave gives
// y0 near cbrt(m) with y0³ exact, so m − y0³ is exact too (the two are within
// a factor of two), and cbrt(m) = y0 (1 + w)^(1/3) with w = (m − y0³)/y0³,
// |w| < 2^-7. Everything before the last addition is exact or carries errors
// below 2^-60, so the result is the rounding of the true root plus that.
[[gnu::always_inline]] inline double cbrt(double x) {
    using namespace detail;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t exponent = (bits & kExponentMask) >> 52;
    // Zero, subnormals, infinities and NaN (exponent 0 or 0x7FF): the library's answer.
    if (exponent - 1 >= 0x7FE) return std::cbrt(x);
    // exponent − 1023 = 3q + r with r in {0, 1, 2}: the table gives 64 r (m's
    // first node) and q + 1023, by one load rather than a division by 3.
    const CubeRootOctave octave = kCubeRootOctaves[exponent];
    const std::uint64_t mBits =
        (bits & kFractionMask) | ((std::uint64_t(1023) << 52) + (std::uint64_t(octave.firstNode) << 46));
    const CubeRootNode& node = kCubeRootNodes[octave.firstNode + ((bits >> 46) & 63)];
    // ±2^q, exact.
    const double scale =
        std::bit_cast<double>((std::uint64_t(octave.scaleExponent) << 52) | (bits & kSignBit));

    // The scale is ready long before w: applied to the node first (exactly),
    // it leaves the chain after w one multiplication shorter, and so does
    // multiplying by w beside the series rather than after it.
    const double root = node.root * scale;
    const double w = (std::bit_cast<double>(mBits) - node.cube) * node.inverseCube;
    return root + (root * w) * cubeRootSeriesOverW(w);
}

namespace detail {
// atan2 = offset + sign · atan(min/max) per octant, indexed by
// (|y| > |x|) · 2 + (x < 0); offsets as hi + lo.
struct Octant {
    double offsetHi, offsetLo, sign;
};
inline constexpr double kPiHi = 3.141592653589793, kPiLo = 1.2246467991473532e-16;
inline constexpr Octant kOctants[4] = {
    {0, 0, 1},
    {kPiHi, kPiLo, -1},
    {kPiHi / 2, kPiLo / 2, -1},
    {kPiHi / 2, kPiLo / 2, 1},
};

// Degree 6 in s by Estrin's scheme (a shorter chain than Horner's).
inline double estrin6(const double (&c)[7], double s, double s2, double s4) {
    return (c[0] + c[1] * s) + s2 * (c[2] + c[3] * s) + s4 * (c[4] + c[5] * s + c[6] * s2);
}
} // namespace detail

// The two-argument arctangent, within 2 ulp (1.7 seen over 2·10⁷ samples;
// std::atan2 is within 0.52), with std::atan2's answers for zeros,
// infinities and NaN.
//
// t = min(|x|, |y|) / max(|x|, |y|) lies in [0, 1], where
// atan t = t + t s R(s), s = t², and R is a fitted rational of degree (6, 6),
// relative error below 2^-54 (scripts/fit-fast-math). The octant then adds a
// multiple of π/2 (carried as hi + lo) and a sign. The correction t s R is at
// most 0.22 t, so the rounding of its two polynomials and their quotient
// weighs little; the division for t and the final sums give the rest.
[[gnu::always_inline]] inline double atan2(double y, double x) {
    using namespace detail;
    const double ax = std::fabs(x), ay = std::fabs(y);
    if (!(ax < INFINITY && ay < INFINITY) || ax == 0 || ay == 0) return std::atan2(y, x);
    const double t = std::min(ax, ay) / std::max(ax, ay);
    const double s = t * t, s2 = s * s, s4 = s2 * s2;
    const double correction = t * s * (estrin6(kAtanP, s, s2, s4) / estrin6(kAtanQ, s, s2, s4));

    const Octant& o = kOctants[(ay > ax) * 2 + std::signbit(x)];
    // Two-sum of the large parts (exact: the offset, when not zero, is the larger).
    const double head = o.offsetHi + o.sign * t;
    const double tail = (o.offsetHi - head) + o.sign * t;
    return std::copysign(head + (tail + o.offsetLo + o.sign * correction), y);
}

// degrees + 360 when degrees < 0, without a branch: across colours the sign
// of a hue angle is a coin toss, and a mispredicted branch costs more than
// the masking.
inline double plusTurnIfNegative(double degrees) {
    const std::uint64_t mask = 0 - std::uint64_t(degrees < 0);
    return degrees + std::bit_cast<double>(std::bit_cast<std::uint64_t>(360.0) & mask);
}

namespace detail {
// hue = offset + sign · atan(min/max) in degrees, indexed by
// (y < 0) · 4 + (x < 0) · 2 + (|y| > |x|); the offsets are exact.
struct HueOctant {
    double offset;
    std::uint64_t signBit;
};
inline constexpr HueOctant kHueOctants[8] = {
    {0, 0}, {90, kSignBit}, {180, kSignBit}, {90, 0}, {360, kSignBit}, {270, 0}, {180, 0}, {270, kSignBit},
};

// min and max of a vector and its swap give n and d in both lanes, as the
// polynomials use them: no broadcast on the chain, and no branch (a compiler
// may make a scalar max a jump, mispredicted for half of all hues).
inline Double2 lanewiseMin(Double2 a, Double2 b) {
#if defined(__SSE2__)
    return _mm_min_pd(a, b);
#else
    return Double2{std::min(a[0], b[0]), std::min(a[1], b[1])};
#endif
}
inline Double2 lanewiseMax(Double2 a, Double2 b) {
#if defined(__SSE2__)
    return _mm_max_pd(a, b);
#else
    return Double2{std::max(a[0], b[0]), std::max(a[1], b[1])};
#endif
}
} // namespace detail

// The angle of (x, y) in degrees in [0, 360), as atan2(y, x) · 180/π with one
// turn added to the negative half; 0 for NaN. Within 6 ulp of the angle
// (5.7 seen over 4·10⁵ samples), to set against the two ulp of atan2: it
// trades the accuracy of the small correction for one division on the chain
// instead of two.
//
// With t = n/d (n, d the smaller and larger of |x|, |y|) and s = t², the
// arctangent's fit written as one quotient t A(s) / B(s) is, multiplied out
// by d¹⁴, n Ã(n², d²) / (d B̃(n², d²)) with Ã, B̃ homogeneous of degree 7:
// both are polynomials in n² and d² alone, evaluated as the two lanes of one
// vector. All of A's coefficients but the last (below 2·10⁻⁶ of the first) and
// all of B's are positive, so neither sum cancels. Outside [2^-60, 2^60],
// where the powers of d could leave the range of doubles, and for zeros,
// infinities and NaN, it takes atan2.
[[gnu::always_inline]] inline double hueDegrees(double y, double x) {
    using namespace detail;
    const double ax = std::fabs(x), ay = std::fabs(y);
    // The sum keeps a NaN that min and max may drop (and bounds max).
    if (!(std::min(ax, ay) >= 0x1p-60 && ax + ay <= 0x1p60)) [[unlikely]] {
        double h = plusTurnIfNegative(atan2(y, x) * (180.0 / 3.141592653589793));
        if (h >= 360.0) h -= 360.0;
        return std::isnan(h) ? 0.0 : h;
    }
    const Double2 xy = {ax, ay}, yx = {ay, ax};
    const Double2 n = lanewiseMin(xy, yx), d = lanewiseMax(xy, yx);
    const Double2 u = n * n, v = d * d;
    const Double2 u2 = u * u, v2 = v * v;
    const Double2 e0 = kHueTerms[0] * v + kHueTerms[1] * u, e1 = kHueTerms[2] * v + kHueTerms[3] * u;
    const Double2 e2 = kHueTerms[4] * v + kHueTerms[5] * u, e3 = kHueTerms[6] * v + kHueTerms[7] * u;
    const Double2 scale = {n[0], d[1]};
    const Double2 low = (e0 * v2 + e1 * u2) * (scale * (v2 * v2));
    const Double2 high = (e2 * v2 + e3 * u2) * (scale * (u2 * u2));
    const Double2 quotient = low + high;
    // The octant's sign joins the numerator last, by its sign bit: it is
    // found by comparisons and a load, later than the polynomials need it.
    const HueOctant& o = kHueOctants[(y < 0) * 4 + (x < 0) * 2 + (ay > ax)];
    const double numerator = std::bit_cast<Double2>(std::bit_cast<Bits2>(quotient) ^ Bits2{o.signBit, 0})[0];
    const double h = o.offset + numerator / quotient[1];
    return h >= 360.0 ? h - 360.0 : h;
}

// x⁷ by three multiplications.
inline double pow7(double x) {
    const double x2 = x * x;
    const double x3 = x2 * x;
    return x3 * x3 * x;
}

} // namespace tessik::FastMath
