#pragma once

// Turns seed colours into a design system: hue scales of ten steps that share
// one OKLCH lightness curve (so a step means the same lightness in every hue),
// plus two optional neutral scales. Chroma follows a shape and a peak fitted
// from the built-in palette. The records (Spec, Scale, Curve, ...) live in
// DesignSystemSpec.h.

#include "Color/ColorValue.h"
#include "Palettes/DesignSystemSpec.h"
#include "Palettes/Palette.h"

#include <QString>
#include <array>
#include <vector>

namespace tessik::DesignSystemGenerator {

// A stored or bridge-supplied spec is decoded without clamping its hue count;
// generation makes at most this many hue scales so such a spec cannot make the
// app allocate and name an unbounded number of them.
inline constexpr int maxGeneratedHueScales = 64;

// The model fitted once from the chromatic scales of the built-in palette.
struct Fit {
    std::array<double, 10> lightness{};
    std::array<double, 10> chromaShape{};
    double peakChroma = 0;

    static const Fit& shared(); // built on first use, from any thread
};

std::vector<double> lightness(Curve curve);   // ten values, step 0 lightest
std::vector<double> chromaShape(Curve curve); // ten values

// Neutrals first, then the hue scales in slot order. Empty without seeds.
std::vector<Scale> generate(const Spec& spec);

// The design system as a palette tree, one child per scale, recipe `system`.
Palette palette(const Spec& spec, const QString& name);

// The nearest of seventeen named hues; ties go to the earlier entry.
QString hueName(double hue);

// Index of the curve value closest to the colour's OKLCH lightness (ties to the
// lower index); 5 for an empty curve.
int nearestStep(const ColorValue& color, const std::vector<double>& curve);

// The spec's curve moved into its range for the primary colour.
std::vector<double> lightnessCurve(const Spec& spec, const ColorValue& primary);

// The peak chroma a seed implies at a step of the given chroma shape; the
// fitted peak for a nearly grey seed or a seed at the first or last step.
double peakChroma(const ColorValue& seed, int step, const std::vector<double>& shape);

} // namespace tessik::DesignSystemGenerator
