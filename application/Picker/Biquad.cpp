/*
 * Turns a filter's kind, cutoff, q and gain into the five coefficients that process() runs on. The
 * constructor computes them once; update() can be called again between samples to sweep the
 * cutoff, because it leaves the stored inputs and outputs alone.
 */
#include "Biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessik {

Biquad::Biquad(const Sound::Filter& filter, double sampleRate) : filter(filter), sampleRate(sampleRate) {
    update(filter.frequency);
}

void Biquad::update(double frequency) {
    using Kind = Sound::Filter::Kind;
    lastFrequency = frequency;
    // Keeps the cutoff between 1 Hz and just under half the sample rate: at 48000 a request for
    // 30000 becomes 23999. NaN is caught first because clamp would let it through, and the inner
    // max keeps the upper bound from falling below the lower, which clamp forbids.
    const double cutoff =
        std::isnan(frequency) ? 1.0 : std::clamp(frequency, 1.0, std::max(1.0, sampleRate / 2 - 1));
    const double w0 = 2 * std::numbers::pi * cutoff / sampleRate;
    // The square root of the linear gain: 12 dB gives about 2, and peaking reaches A squared,
    // about 4, at its centre. At 0 dB A is 1 and peaking passes the sound unchanged.
    const double A = std::pow(10.0, filter.gainDB / 40);
    const double sinW = std::sin(w0), c = std::cos(w0);

    double alpha = 0;
    switch (filter.kind) {
    case Kind::lowshelf:
    case Kind::highshelf: {
        // For shelves q is the slope; the floor avoids a division by zero.
        const double S = std::max(filter.q, 0.001);
        // Steep slopes with large gains would take the root of a negative number.
        alpha = sinW / 2 * std::sqrt(std::max(0.0, (A + 1 / A) * (1 / S - 1) + 2));
        break;
    }
    case Kind::lowpass:
    case Kind::highpass:
        // The resonance of these two is in decibels.
        alpha = sinW / (2 * std::pow(10.0, filter.q / 20));
        break;
    case Kind::bandpass:
    case Kind::notch:
    case Kind::peaking:
        alpha = sinW / (2 * std::max(filter.q, 0.001));
        break;
    }

    double nb0 = 1, nb1 = 0, nb2 = 0, na0 = 1, na1 = 0, na2 = 0;
    // Used by the two shelves only.
    const double k = 2 * std::sqrt(A) * alpha;
    switch (filter.kind) {
    case Kind::lowpass:
        nb0 = (1 - c) / 2, nb1 = 1 - c, nb2 = (1 - c) / 2;
        na0 = 1 + alpha, na1 = -2 * c, na2 = 1 - alpha;
        break;
    case Kind::highpass:
        nb0 = (1 + c) / 2, nb1 = -(1 + c), nb2 = (1 + c) / 2;
        na0 = 1 + alpha, na1 = -2 * c, na2 = 1 - alpha;
        break;
    case Kind::bandpass:
        nb0 = alpha, nb1 = 0, nb2 = -alpha;
        na0 = 1 + alpha, na1 = -2 * c, na2 = 1 - alpha;
        break;
    case Kind::notch:
        nb0 = 1, nb1 = -2 * c, nb2 = 1;
        na0 = 1 + alpha, na1 = -2 * c, na2 = 1 - alpha;
        break;
    case Kind::peaking:
        nb0 = 1 + alpha * A, nb1 = -2 * c, nb2 = 1 - alpha * A;
        na0 = 1 + alpha / A, na1 = -2 * c, na2 = 1 - alpha / A;
        break;
    case Kind::lowshelf:
        nb0 = A * ((A + 1) - (A - 1) * c + k), nb1 = 2 * A * ((A - 1) - (A + 1) * c),
        nb2 = A * ((A + 1) - (A - 1) * c - k);
        na0 = (A + 1) + (A - 1) * c + k, na1 = -2 * ((A - 1) + (A + 1) * c), na2 = (A + 1) + (A - 1) * c - k;
        break;
    case Kind::highshelf:
        nb0 = A * ((A + 1) + (A - 1) * c + k), nb1 = -2 * A * ((A - 1) + (A + 1) * c),
        nb2 = A * ((A + 1) + (A - 1) * c - k);
        na0 = (A + 1) - (A - 1) * c + k, na1 = 2 * ((A - 1) - (A + 1) * c), na2 = (A + 1) - (A - 1) * c - k;
        break;
    }
    // Every branch leaves its own na0, so the division comes last and process() needs none.
    b0 = nb0 / na0;
    b1 = nb1 / na0;
    b2 = nb2 / na0;
    a1 = na1 / na0;
    a2 = na2 / na0;
}

} // namespace tessik
