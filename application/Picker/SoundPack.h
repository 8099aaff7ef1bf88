#pragma once

// Sound packs: the descriptions of the interface sounds (layers of oscillators
// or noise with envelopes and filters) and their lenient JSON reading. Plain
// Qt Core, so tests read packs without an audio device.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace tessik {

struct Sound {
    enum class Wave { sine, triangle, square, sawtooth, noise };

    struct Filter {
        enum class Kind { lowpass, highpass, bandpass, notch, peaking, lowshelf, highshelf };

        Kind kind = Kind::lowpass;
        double frequency = 0;
        // Decibels for lowpass and highpass, the quality factor for bandpass,
        // notch and peaking, the slope for the shelves.
        double q = 1;
        double gainDB = 0;
        double envelopeAttack = 0;
        std::optional<double> envelopePeak;
        double envelopeDecay = 0;

        // None when "type" or "frequency" is missing or of the wrong kind.
        static std::optional<Filter> fromJSON(const QJsonObject& json);
        bool operator==(const Filter&) const = default;
    };

    struct Layer {
        enum class NoiseColor { white, pink, brown };

        Wave wave = Wave::sine;
        NoiseColor noiseColor = NoiseColor::white;
        double frequency = 0;
        std::optional<double> frequencyEnd;
        double detune = 0;
        std::optional<double> fmRatio;
        double fmDepth = 0;
        double attack = 0;
        double decay = 0.5;
        double sustain = 0;
        double release = 0;
        double gain = 0.3;
        double delay = 0;
        QList<Filter> filters;

        // None when the source is missing, names no wave, or a tone has no frequency.
        static std::optional<Layer> fromJSON(const QJsonObject& json);
        bool operator==(const Layer&) const = default;
    };

    QList<Layer> layers;
    bool operator==(const Sound&) const = default;
};

struct SoundPack {
    QString id;
    QString name;
    QString description;
    QMap<QString, Sound> sounds;

    // A pack from a file's bytes; none when they are not a JSON object with a
    // "sounds" object. Invalid sounds, layers and filters are left out.
    static std::optional<SoundPack> read(const QString& id, const QByteArray& bytes);
    // Every "*.json" file of the folder (a resource folder too), in display order.
    static QList<SoundPack> loadFrom(const QString& folder);
    // Stable: the known ids in their fixed order, then the others by name.
    static void sortForDisplay(QList<SoundPack>& packs);
    // "soft pastel" -> "Soft Pastel": each word's first letter up, the rest down.
    static QString capitalised(const QString& id);
};

std::optional<Sound::Wave> waveFromRawValue(const QString& raw);
std::optional<Sound::Filter::Kind> filterKindFromRawValue(const QString& raw);

} // namespace tessik
