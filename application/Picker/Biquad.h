#pragma once

// One second-order filter section (the Web Audio / Audio EQ Cookbook forms),
// direct form I, in doubles.

#include "SoundPack.h"

namespace tessik {

struct Biquad {
    Sound::Filter filter;
    double sampleRate = 48000;
    // Already divided by a0.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // The cutoff the coefficients were made for (unclamped).
    double lastFrequency = -1;

    Biquad(const Sound::Filter& filter, double sampleRate);

    // Recomputes the coefficients for a new cutoff; the state is kept.
    void update(double frequency);

    double process(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

} // namespace tessik
