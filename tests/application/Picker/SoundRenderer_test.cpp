#include "Picker/Biquad.h"
#include "Picker/SoundRenderer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>

using namespace tessik;

namespace {

constexpr double rate = 48000;

// A square wave at 0 Hz never leaves phase 0, so it plays +1 and the output is
// the envelope itself; a sawtooth at 0 Hz plays -1.
Sound::Layer dc(double gain, Sound::Wave wave = Sound::Wave::square) {
    Sound::Layer layer;
    layer.wave = wave;
    layer.frequency = 0;
    layer.gain = gain;
    return layer;
}

std::vector<float> render(const QList<Sound::Layer>& layers, double sampleRate = rate) {
    const auto samples = SoundRenderer::render(Sound{layers}, sampleRate);
    return samples.value_or(std::vector<float>{});
}

// The response of the section's coefficients at a frequency.
double magnitude(const Biquad& b, double frequency) {
    const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * frequency / b.sampleRate);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((b.b0 + b.b1 * z1 + b.b2 * z2) / (1.0 + b.a1 * z1 + b.a2 * z2));
}

} // namespace

TEST(SoundRendererTest, BufferLastsForTheLatestLayerPlusATenthAndDelaysLayers) {
    Sound::Layer early = dc(0.2);
    early.decay = 0.2;
    Sound::Layer late = dc(0.3);
    late.delay = 0.1;
    late.attack = 0.05;
    late.decay = 0.3;
    late.release = 0.1;
    late.sustain = 0.5;
    const double D = SoundRenderer::duration(Sound{{early, late}});
    EXPECT_NEAR(D, 0.65, 1e-12);
    const std::vector<float> samples = render({late, early});
    ASSERT_EQ(samples.size(), size_t(D * rate));

    const std::vector<float> alone = render({late});
    // Nothing before the delay; the attack starts at 0 from there.
    for (size_t j = 0; j <= 4800; ++j)
        EXPECT_EQ(alone[j], 0.0f) << j;
    EXPECT_NEAR(alone[4800 + 1200], 0.3 * 1200 / 2400, 1e-6);
}

TEST(SoundRendererTest, TheLastEightMillisecondsOfEachLayerFadeLinearly) {
    Sound::Layer held = dc(0.5);
    held.sustain = 1; // level stays at the gain
    held.decay = 0.2;
    Sound::Layer shorter = held;
    shorter.decay = 0.1;
    shorter.delay = 0.05;
    const size_t fade = 384, n = size_t(0.3 * rate);
    const std::vector<float> samples = render({held});
    ASSERT_EQ(samples.size(), n);
    EXPECT_FLOAT_EQ(samples[n - fade], 0.5f);
    for (size_t j = n - fade + 1; j < n; ++j)
        EXPECT_NEAR(samples[j], 0.5 * double(n - j) / fade, 1e-6) << j;

    // The second layer fades inside the buffer, at its own end.
    const std::vector<float> mixed = render({held, shorter});
    const size_t end = 2400 + size_t(0.2 * rate);
    EXPECT_NEAR(mixed[end - fade], 1.0, 1e-6);
    EXPECT_NEAR(mixed[end - fade / 2], 0.5 + 0.5 * 0.5, 1e-6);
    EXPECT_NEAR(mixed[end], 0.5, 1e-6);
}

TEST(SoundRendererTest, LayersAddingUpBeyondFullScaleAreClipped) {
    const std::vector<float> high = render({dc(0.8), dc(0.8)});
    EXPECT_EQ(high[0], 1.0f);
    const std::vector<float> low = render({dc(0.8, Sound::Wave::sawtooth), dc(0.8, Sound::Wave::sawtooth)});
    EXPECT_EQ(low[0], -1.0f);
    const std::vector<float> one = render({dc(0.8)});
    EXPECT_FLOAT_EQ(one[0], 0.8f);
}

TEST(SoundRendererTest, EnvelopeLevels) {
    struct Case {
        const char* name;
        double attack, decay, sustain, release, gain, t, expected;
    };
    const double tau = 0.1, L = 0.15, R = L + (0.3 - L) * std::exp(-3.0) - 0.0001;
    const Case cases[] = {
        {"attack 0 starts at full gain", 0, 0.3, 0, 0, 0.3, 0, 0.3},
        {"linear attack", 0.1, 0.3, 0, 0, 0.3, 0.05, 0.15},
        {"plain decay", 0, 0.3, 0, 0, 0.3, 0.2, (0.3 - 0.0001) * std::exp(-0.2 / tau) + 0.0001},
        {"plain decay has no release", 0, 0.3, 0, 0.2, 0.3, 0.4,
         (0.3 - 0.0001) * std::exp(-0.4 / tau) + 0.0001},
        {"short decay floors its time constant", 0, 0, 0, 0, 0.3, 0.000125,
         (0.3 - 0.0001) * std::exp(-1.25) + 0.0001},
        {"decay towards the sustain level", 0, 0.3, 0.5, 0.2, 0.3, 0.2, L + (0.3 - L) * std::exp(-0.2 / tau)},
        {"at the end of the decay", 0, 0.3, 0.5, 0.2, 0.3, 0.3, L + (0.3 - L) * std::exp(-3.0)},
        {"release from the level then", 0, 0.3, 0.5, 0.2, 0.3, 0.35,
         std::exp(-0.05 / (0.2 / 3)) * R + 0.0001},
        {"release after an attack", 0.1, 0.3, 0.5, 0.2, 0.3, 0.45, std::exp(-0.05 / (0.2 / 3)) * R + 0.0001},
    };
    for (const Case& c : cases) {
        Sound::Layer layer = dc(c.gain);
        layer.attack = c.attack;
        layer.decay = c.decay;
        layer.sustain = c.sustain;
        layer.release = c.release;
        const std::vector<float> samples = render({layer});
        const size_t j = size_t(std::lround(c.t * rate));
        ASSERT_LT(j, samples.size()) << c.name;
        EXPECT_NEAR(samples[j], c.expected, 2e-6) << c.name;
    }
}

// A sawtooth at full level shows its phase: the step between samples is the frequency.
TEST(SoundRendererTest, GlideReachesItsEndFrequencyAndHoldsIt) {
    Sound::Layer layer;
    layer.wave = Sound::Wave::sawtooth;
    layer.frequency = 880;
    layer.frequencyEnd = 440;
    layer.attack = 0.01;
    layer.decay = 0.15; // with release 0: the glide lasts 0.16 s
    layer.sustain = 1;
    layer.gain = 1;
    const std::vector<float> samples = render({layer});
    auto frequencyAt = [&](double t) {
        const size_t j = size_t(t * rate);
        double step = (samples[j] - samples[j - 1]) / 2.0;
        step -= std::floor(step);
        return step * rate;
    };
    EXPECT_NEAR(frequencyAt(0.08), 880 * std::pow(0.5, 0.5), 0.5);
    EXPECT_NEAR(frequencyAt(0.16), 440, 0.5);
    EXPECT_NEAR(frequencyAt(0.2), 440, 0.5);
    // The phase moves before the first sample is taken.
    Sound::Layer flat = layer;
    flat.attack = 0;
    flat.frequencyEnd.reset();
    EXPECT_NEAR(render({flat})[0], 2 * (880.0 / rate) - 1, 1e-6);

    // Detune moves both ends of the glide.
    flat.frequencyEnd = 440;
    flat.detune = 1200;
    const std::vector<float> octave = render({flat});
    double step = (octave[9600] - octave[9599]) / 2.0;
    EXPECT_NEAR((step - std::floor(step)) * rate, 880, 0.5);
}

TEST(SoundRendererTest, LowpassResonanceIsInDecibels) {
    // A lowpass section's gain at its cutoff is its Q.
    Sound::Filter filter;
    filter.kind = Sound::Filter::Kind::lowpass;
    filter.frequency = 1000;
    filter.q = 0;
    EXPECT_NEAR(magnitude(Biquad(filter, rate), 1000), 1.0, 1e-9);
    filter.q = 1;
    EXPECT_NEAR(magnitude(Biquad(filter, rate), 1000), 1.1220184543, 1e-9);
    // The others take the quality factor as it is, at least 0.001.
    filter.kind = Sound::Filter::Kind::peaking;
    filter.gainDB = 6;
    filter.q = 0;
    const Biquad floored(filter, rate);
    filter.q = 0.001;
    EXPECT_EQ(floored.b0, Biquad(filter, rate).b0);
}

TEST(SoundRendererTest, CutoffIsClampedToTheAudibleRange) {
    Sound::Filter filter;
    filter.kind = Sound::Filter::Kind::lowpass;
    for (auto [asked, used] : {std::pair{30000.0, 23999.0}, std::pair{0.0, 1.0}, std::pair{-5.0, 1.0}}) {
        filter.frequency = asked;
        const Biquad clamped(filter, rate);
        filter.frequency = used;
        const Biquad expected(filter, rate);
        EXPECT_EQ(clamped.lastFrequency, asked);
        EXPECT_EQ(clamped.b0, expected.b0) << asked;
        EXPECT_EQ(clamped.a1, expected.a1) << asked;
        EXPECT_EQ(clamped.a2, expected.a2) << asked;
    }
}

TEST(SoundRendererTest, FilterEnvelopeSweepsTheCutoff) {
    // White noise through a lowpass whose cutoff opens from 200 Hz to 12 kHz and
    // falls back: the sweep lets far more energy through than the fixed filter.
    Sound::Layer layer;
    layer.wave = Sound::Wave::noise;
    layer.decay = 0.3;
    layer.sustain = 1;
    layer.gain = 0.5;
    Sound::Filter filter;
    filter.kind = Sound::Filter::Kind::lowpass;
    filter.frequency = 200;
    filter.q = 0;
    layer.filters = {filter};
    // Each render draws fresh noise: energies are summed over several renders,
    // so one unlucky draw cannot decide the comparison.
    constexpr int renders = 16;
    auto energy = [](const std::vector<std::vector<float>>& all, size_t from, size_t to) {
        double sum = 0;
        for (const std::vector<float>& s : all)
            for (size_t j = from; j < to; ++j)
                sum += double(s[j]) * s[j];
        return sum;
    };
    std::vector<std::vector<float>> fixed, swept;
    for (int i = 0; i < renders; ++i)
        fixed.push_back(render({layer}));
    layer.filters[0].envelopePeak = 12000;
    layer.filters[0].envelopeAttack = 0.05;
    layer.filters[0].envelopeDecay = 0.1;
    for (int i = 0; i < renders; ++i)
        swept.push_back(render({layer}));
    EXPECT_GT(energy(swept, 1200, 4800), 10 * energy(fixed, 1200, 4800));
    // After the envelope the cutoff is back at its base.
    EXPECT_LT(energy(swept, 9600, 14000), 2 * energy(fixed, 9600, 14000));
}

TEST(SoundRendererTest, SoundsThatRenderToNothing) {
    Sound::Layer layer = dc(0.3);
    EXPECT_FALSE(SoundRenderer::render(Sound{}, rate));
    EXPECT_FALSE(SoundRenderer::render(Sound{{layer}}, 0));
    Sound::Layer negative = layer;
    negative.decay = -1;
    EXPECT_FALSE(SoundRenderer::render(Sound{{negative}}, rate));

    // A huge duration is refused with a log line rather than allocated.
    Sound::Layer huge = layer;
    huge.release = 3600 * 24;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(SoundRenderer::render(Sound{{huge}}, rate));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("sound refused"), std::string::npos);
    huge.release = 9;
    EXPECT_TRUE(SoundRenderer::render(Sound{{huge}}, rate));

    // A layer set before the start of the sound loses its head, nothing else.
    Sound::Layer early = layer;
    early.delay = -0.2;
    early.decay = 0.5;
    Sound::Layer anchor = layer;
    anchor.gain = 0;
    anchor.decay = 0.5;
    const std::vector<float> cut = render({early, anchor});
    ASSERT_EQ(cut.size(), size_t(SoundRenderer::duration(Sound{{anchor}}) * rate));
    EXPECT_NEAR(cut[0], (0.3 - 0.0001) * std::exp(-0.2 / (0.5 / 3)) + 0.0001, 1e-6);
}

// The sections are compared with an independent computation of the same
// filters (cookbook formulas in numpy, response by scipy): the impulse
// response here must give the same frequency response there.
TEST(SoundRendererTest, FrequencyResponseMatchesAnIndependentComputation) {
    // Debian's own python3 first: numpy and scipy come from its packages.
    QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
    if (python.isEmpty()) python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
    using Kind = Sound::Filter::Kind;
    struct Case {
        Kind kind;
        const char* name;
        double frequency, q, gainDB, sampleRate;
    };
    const Case cases[] = {
        {Kind::lowpass, "lowpass", 1000, 0, 0, 48000},
        {Kind::lowpass, "lowpass", 3000, 12, 0, 44100},
        {Kind::highpass, "highpass", 500, 1, 0, 48000},
        {Kind::highpass, "highpass", 8000, -3, 0, 96000},
        {Kind::bandpass, "bandpass", 2000, 4, 0, 48000},
        {Kind::notch, "notch", 1200, 0.7, 0, 48000},
        {Kind::peaking, "peaking", 800, 2, 9, 48000},
        {Kind::peaking, "peaking", 5000, 0.5, -12, 44100},
        {Kind::lowshelf, "lowshelf", 300, 1, 6, 48000},
        {Kind::lowshelf, "lowshelf", 300, 0.4, -10, 48000},
        {Kind::highshelf, "highshelf", 4000, 1, -6, 48000},
        {Kind::highshelf, "highshelf", 4000, 2, 3, 44100},
        {Kind::bandpass, "bandpass", 15000, 0.3, 0, 32000},
    };
    QJsonArray filters;
    for (const Case& c : cases) {
        Sound::Filter filter;
        filter.kind = c.kind;
        filter.frequency = c.frequency;
        filter.q = c.q;
        filter.gainDB = c.gainDB;
        Biquad section(filter, c.sampleRate);
        QJsonArray impulse;
        for (int j = 0; j < 8192; ++j)
            impulse.append(section.process(j == 0 ? 1.0 : 0.0));
        filters.append(QJsonObject{{"type", c.name},
                                   {"frequency", c.frequency},
                                   {"q", c.q},
                                   {"gainDB", c.gainDB},
                                   {"sampleRate", c.sampleRate},
                                   {"impulse", impulse}});
    }
    QTemporaryDir dir;
    QFile file(dir.filePath("filters.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(filters).toJson(QJsonDocument::Compact));
    file.close();

    QProcess process;
    process.start(python, {QStringLiteral(TESSIK_SOURCE_DIR "/tests/application/Picker/biquad_reference.py"),
                           file.fileName()});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output =
        QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    if (process.exitCode() == 77) GTEST_SKIP() << output.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
}
