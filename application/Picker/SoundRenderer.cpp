/*
 * Turns a sound description into one mono float buffer by mixing its layers. Rendering measures
 * the sound, refuses unusable rates and lengths, allocates a zeroed buffer, lets each layer add
 * its samples and then clips the sum. Within a layer each sample takes the same path: oscillator
 * or noise, filters in list order, gain envelope, closing fade. Phase, filter and noise state
 * belong to a single layer's pass, so layers meet only in the buffer.
 */
#include "SoundRenderer.h"

#include "Biquad.h"
#include "Foundation/Log.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessik::SoundRenderer {
namespace {

constexpr double twoPi = 2 * std::numbers::pi;
// Decays without a sustain, and releases, approach this level in place of zero; the closing fade
// removes what remains.
constexpr double floorLevel = 0.0001;

double layerDuration(const Sound::Layer& layer) {
    return layer.delay + layer.attack + layer.decay + layer.release + 0.1;
}

// The cutoff of a filter with an envelope at t seconds into its layer.
double envelopedCutoff(const Sound::Filter& filter, double t) {
    // Reads the optional peak unchecked, so callers must test it first. The cutoff rises linearly
    // to the peak and falls back exponentially: with base 400, peak 1600, attack 0.1 and decay 0.2
    // it is 1000 at t = 0.05, 800 at t = 0.2 (1600 * 0.25^0.5) and 400 from t = 0.3 on.
    const double base = filter.frequency, peak = *filter.envelopePeak;
    const double attack = filter.envelopeAttack, decay = filter.envelopeDecay;
    if (t < attack) return base + t * (peak - base) / attack;
    if (decay > t - attack && decay > 0)
        return peak * std::pow(std::max(base, 1.0) / peak, (t - attack) / decay);
    return base;
}

class Noise {
public:
    explicit Noise(Sound::Layer::NoiseColor color)
        : m_color(color), m_random(QRandomGenerator::system()->generate()) {}

    double next() {
        const double w = m_random.generateDouble() * 2 - 1;
        switch (m_color) {
        case Sound::Layer::NoiseColor::white:
            return w;
        case Sound::Layer::NoiseColor::pink:
            // Three leaky sums of the same white value, from slow to fast, plus a share of it
            // direct. The state carries over between calls, so one object serves one layer, sample
            // by sample.
            m_b0 = 0.99765 * m_b0 + 0.099046 * w;
            m_b1 = 0.963 * m_b1 + 0.2965164 * w;
            m_b2 = 0.57 * m_b2 + 1.0526913 * w;
            return (m_b0 + m_b1 + m_b2 + 0.1848 * w) * 0.25;
        case Sound::Layer::NoiseColor::brown:
            // The division takes back what the sum gains: with w in -1...1 the state stays in that
            // range too, and the output within 3.5 either way.
            m_b0 = (m_b0 + 0.02 * w) / 1.02;
            return 3.5 * m_b0;
        }
        return w;
    }

private:
    Sound::Layer::NoiseColor m_color;
    QRandomGenerator m_random;
    double m_b0 = 0, m_b1 = 0, m_b2 = 0;
};

void renderLayer(const Sound::Layer& layer, double r, qsizetype frames, qsizetype fade,
                 std::vector<float>& buffer) {
    const qsizetype start = qsizetype(r * layer.delay);
    // Limits the layer to the frames left after its start, so that start + j cannot pass the end
    // of the buffer.
    const qsizetype n = std::min<qsizetype>(
        frames - start, qsizetype(r * (layer.attack + layer.decay + layer.release + 0.1)));
    if (n <= 0) return;

    // Detune is in cents: 1200 doubles the frequency, -1200 halves it.
    const double d = std::pow(2.0, layer.detune / 1200);
    const double f0 = layer.frequency * d;
    const bool glides = f0 > 0 && layer.frequencyEnd;
    // The glide is exponential, so equal times give equal pitch steps: from 400 to 100 Hz the
    // ratio is 0.25 and the midpoint 200 Hz. The end is held at 1 Hz or more, since a ratio of
    // zero or below has no usable power.
    const double glideRatio = glides ? std::max(*layer.frequencyEnd, 1.0) * d / f0 : 1;
    const double glideTime = std::max(layer.attack + layer.decay + layer.release, 0.000001);
    const bool modulated = layer.fmRatio.has_value();
    // The modulator follows the detuned starting frequency, not the glide.
    const double modulatorRate = twoPi * layer.fmRatio.value_or(0) * f0;

    std::vector<Biquad> sections;
    sections.reserve(size_t(layer.filters.size()));
    for (const Sound::Filter& filter : layer.filters)
        sections.emplace_back(filter, r);

    const double g = layer.gain;
    // A third of the decay time, so e^-3, about 5 %, of the drop is left when the decay ends. The
    // minimum avoids a division by zero.
    const double tauDecay = std::max(layer.decay / 3, 0.0001);
    const bool sustains = layer.sustain > 0;
    const double L = sustains ? std::max(layer.sustain * g, floorLevel) : 0;
    // The level reached when the decay ends, less the floor, so the release starts without a jump.
    // With gain 0.3 and sustain 0.5, L is 0.15 and the release starts near 0.1575.
    const double R = sustains ? L + (g - L) * std::exp(-layer.decay / tauDecay) - floorLevel : 0;
    const double tauRelease = layer.release / 3;
    const double releaseStart = layer.attack + layer.decay;

    std::optional<Noise> noise;
    if (layer.wave == Sound::Wave::noise) noise.emplace(layer.noiseColor);

    double phase = 0;
    for (qsizetype j = 0; j < n; ++j) {
        const double t = double(j) / r;

        double frequency = glides ? f0 * std::pow(glideRatio, std::min(t / glideTime, 1.0)) : f0;
        if (modulated) frequency += layer.fmDepth * std::sin(modulatorRate * t);
        // The phase moves on before the sample is taken.
        phase += frequency / r;
        // Keeps the phase in 0...1, also when modulation drives the frequency below zero.
        phase -= std::floor(phase);

        double s = 0;
        switch (layer.wave) {
        case Sound::Wave::sine:
            s = std::sin(twoPi * phase);
            break;
        case Sound::Wave::triangle:
            s = 1 - 4 * std::abs(phase - 0.5);
            break;
        case Sound::Wave::square:
            s = phase < 0.5 ? 1 : -1;
            break;
        case Sound::Wave::sawtooth:
            s = 2 * phase - 1;
            break;
        case Sound::Wave::noise:
            s = noise->next();
            break;
        }

        for (Biquad& section : sections) {
            if (section.filter.envelopePeak) {
                const double cutoff = envelopedCutoff(section.filter, t);
                // Updated only when the cutoff has moved, so a filter whose envelope is over costs
                // no further updates.
                if (cutoff != section.lastFrequency) section.update(cutoff);
            }
            s = section.process(s);
        }

        double v;
        if (t < layer.attack) {
            v = g * t / layer.attack;
        } else {
            const double e = std::exp(-(t - layer.attack) / tauDecay);
            if (!sustains)
                v = (g - floorLevel) * e + floorLevel;
            else if (layer.release > 0 && t > releaseStart)
                v = std::exp(-(t - releaseStart) / tauRelease) * R + floorLevel;
            else
                v = L + (g - L) * e;
        }

        double sample = s * v;
        // Ramps the last 8 ms down so the layer does not end in a click: at 48000 Hz that is 384
        // frames, and the last sample is scaled by 1/384. A fade of 0 frames never gets here, so
        // nothing is divided by zero.
        if (j > n - fade) sample *= double(n - j) / double(fade);
        const qsizetype index = start + j;
        // A negative delay starts the layer before the buffer: its head is cut off.
        if (index >= 0) buffer[size_t(index)] += float(sample);
    }
}

} // namespace

double duration(const Sound& sound) {
    double longest = 0;
    for (const Sound::Layer& layer : sound.layers)
        longest = std::max(longest, layerDuration(layer));
    return longest;
}

std::optional<std::vector<float>> render(const Sound& sound, double sampleRate) {
    // The negated comparison refuses NaN as well, which would pass a test for sampleRate <= 0.
    if (!(sampleRate > 0) || !std::isfinite(sampleRate)) return std::nullopt;
    const double D = duration(sound);
    if (!(D <= maximumDuration)) {
        Log::error(QStringLiteral("sound refused: %1 s is longer than the %2 s a sound may last")
                       .arg(D)
                       .arg(maximumDuration));
        return std::nullopt;
    }
    const qsizetype frames = qsizetype(D * sampleRate);
    if (frames <= 0) return std::nullopt;

    std::vector<float> buffer(size_t(frames), 0.0f);
    const qsizetype fade = qsizetype(sampleRate * 0.008);
    for (const Sound::Layer& layer : sound.layers)
        renderLayer(layer, sampleRate, frames, fade, buffer);

    // No normalisation: layers adding up beyond full scale are clipped.
    for (float& sample : buffer)
        sample = std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
    return buffer;
}

} // namespace tessik::SoundRenderer
