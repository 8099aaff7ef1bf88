/*
 * Builds sound packs from JSON, one pack for each readable file in a folder. loadFrom opens the
 * files, read walks the "sounds" object of one file, and the fromJSON functions decode layers and
 * their filters. Bad input is dropped at the smallest level that can do without it: a filter from
 * its layer, a layer from its sound, a sound without layers from its pack, a broken file from the
 * list. The finished list is sorted for display at the end.
 */
#include "SoundPack.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace tessik {
namespace {

// A value of the wrong kind counts as missing; a JSON boolean is not a number.
std::optional<double> number(const QJsonObject& json, const QString& key) {
    const QJsonValue value = json.value(key);
    if (!value.isDouble()) return std::nullopt;
    return value.toDouble();
}

// The fallback covers a missing key and a value of the wrong kind alike; an explicit 0 is kept.
double number(const QJsonObject& json, const QString& key, double fallback) {
    return number(json, key).value_or(fallback);
}

// The array's elements when every one of them is an object; none otherwise.
std::optional<QList<QJsonObject>> arrayOfObjects(const QJsonValue& value) {
    // An empty array gives an empty list, not nullopt. Callers depend on the difference: an empty
    // "layers" leaves the sound without layers instead of reading the sound itself as one.
    if (!value.isArray()) return std::nullopt;
    QList<QJsonObject> objects;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject()) return std::nullopt;
        objects.append(element.toObject());
    }
    return objects;
}

const QStringList displayOrder = {"mechanical", "minimal", "soft",    "crisp",
                                  "retro",      "organic", "playful", "core"};

// Listed ids rank 0 to 7, so 99 puts any other id behind them. sortForDisplay tests for the same
// 99 and has to change with it.
int displayRank(const QString& id) {
    const qsizetype index = displayOrder.indexOf(id);
    return index < 0 ? 99 : int(index);
}

} // namespace

// Matching is exact and case-sensitive; an unknown name makes Layer::fromJSON reject the layer.
std::optional<Sound::Wave> waveFromRawValue(const QString& raw) {
    if (raw == QLatin1String("sine")) return Sound::Wave::sine;
    if (raw == QLatin1String("triangle")) return Sound::Wave::triangle;
    if (raw == QLatin1String("square")) return Sound::Wave::square;
    if (raw == QLatin1String("sawtooth")) return Sound::Wave::sawtooth;
    if (raw == QLatin1String("noise")) return Sound::Wave::noise;
    return std::nullopt;
}

std::optional<Sound::Filter::Kind> filterKindFromRawValue(const QString& raw) {
    using Kind = Sound::Filter::Kind;
    if (raw == QLatin1String("lowpass")) return Kind::lowpass;
    if (raw == QLatin1String("highpass")) return Kind::highpass;
    if (raw == QLatin1String("bandpass")) return Kind::bandpass;
    if (raw == QLatin1String("notch")) return Kind::notch;
    if (raw == QLatin1String("peaking")) return Kind::peaking;
    if (raw == QLatin1String("lowshelf")) return Kind::lowshelf;
    if (raw == QLatin1String("highshelf")) return Kind::highshelf;
    return std::nullopt;
}

// Type and frequency are required; resonance and gain fall back to 1 and 0.
std::optional<Sound::Filter> Sound::Filter::fromJSON(const QJsonObject& json) {
    const QJsonValue type = json.value(QLatin1String("type"));
    const std::optional<Kind> kind = type.isString() ? filterKindFromRawValue(type.toString()) : std::nullopt;
    const std::optional<double> frequency = number(json, QStringLiteral("frequency"));
    if (!kind || !frequency) return std::nullopt;

    Filter filter;
    filter.kind = *kind;
    filter.frequency = *frequency;
    filter.q = number(json, QStringLiteral("resonance"), 1);
    filter.gainDB = number(json, QStringLiteral("gain"), 0);
    const QJsonValue envelope = json.value(QLatin1String("envelope"));
    if (envelope.isObject()) {
        const QJsonObject object = envelope.toObject();
        // The envelope counts only with a numeric peak. Without one, its attack and decay are
        // ignored and the filter keeps its default envelope fields.
        if (const std::optional<double> peak = number(object, QStringLiteral("peak"))) {
            filter.envelopePeak = peak;
            filter.envelopeAttack = number(object, QStringLiteral("attack"), 0);
            filter.envelopeDecay = number(object, QStringLiteral("decay"), 0);
        }
    }
    return filter;
}

// A layer needs a source object with a known wave type and, unless it is noise, a usable
// frequency. Everything else has a fallback.
std::optional<Sound::Layer> Sound::Layer::fromJSON(const QJsonObject& json) {
    const QJsonValue sourceValue = json.value(QLatin1String("source"));
    if (!sourceValue.isObject()) return std::nullopt;
    const QJsonObject source = sourceValue.toObject();
    const QJsonValue type = source.value(QLatin1String("type"));
    const std::optional<Wave> wave = type.isString() ? waveFromRawValue(type.toString()) : std::nullopt;
    if (!wave) return std::nullopt;

    Layer layer;
    layer.wave = *wave;
    if (*wave == Wave::noise) {
        // A missing or unknown colour gives an empty or unmatched string and ends up as white.
        const QString color = source.value(QLatin1String("color")).toString();
        layer.noiseColor = color == QLatin1String("pink")    ? NoiseColor::pink
                           : color == QLatin1String("brown") ? NoiseColor::brown
                                                             : NoiseColor::white;
    }

    const QJsonValue frequency = source.value(QLatin1String("frequency"));
    // toObject() on a plain number gives an empty object, so start and end are simply absent in
    // that case.
    const QJsonObject glide = frequency.toObject();
    const std::optional<double> start = number(glide, QStringLiteral("start"));
    const std::optional<double> end = number(glide, QStringLiteral("end"));
    // A frequency of 440 is a fixed pitch; {"start": 880, "end": 220} sets frequency 880 and
    // frequencyEnd 220. A glide lacking either end counts as no frequency, which noise accepts as
    // 0 and the other waves do not.
    if (frequency.isDouble()) {
        layer.frequency = frequency.toDouble();
    } else if (frequency.isObject() && start && end) {
        layer.frequency = *start;
        layer.frequencyEnd = end;
    } else if (*wave == Wave::noise) {
        layer.frequency = 0;
    } else {
        return std::nullopt;
    }

    layer.detune = number(source, QStringLiteral("detune"), 0);
    const QJsonValue fm = source.value(QLatin1String("fm"));
    if (fm.isObject()) {
        const std::optional<double> ratio = number(fm.toObject(), QStringLiteral("ratio"));
        const std::optional<double> depth = number(fm.toObject(), QStringLiteral("depth"));
        // Ratio and depth are taken together or not at all, so a half-given "fm" leaves the
        // layer's defaults in place.
        if (ratio && depth) {
            layer.fmRatio = ratio;
            layer.fmDepth = *depth;
        }
    }

    // A missing envelope becomes an empty object, and the fallbacks then give a decay of 0.5 with
    // attack, sustain and release at 0.
    const QJsonObject envelope = json.value(QLatin1String("envelope")).toObject();
    layer.attack = number(envelope, QStringLiteral("attack"), 0);
    layer.decay = number(envelope, QStringLiteral("decay"), 0.5);
    layer.sustain = number(envelope, QStringLiteral("sustain"), 0);
    layer.release = number(envelope, QStringLiteral("release"), 0);
    layer.gain = number(json, QStringLiteral("gain"), 0.3);
    layer.delay = number(json, QStringLiteral("delay"), 0);

    // A valid "filters" array wins, even an empty one. If it is missing or has an element that is
    // not an object, the single "filter" is tried instead.
    QList<QJsonObject> filters;
    if (std::optional<QList<QJsonObject>> list = arrayOfObjects(json.value(QLatin1String("filters"))))
        filters = *list;
    else if (json.value(QLatin1String("filter")).isObject())
        filters = {json.value(QLatin1String("filter")).toObject()};
    // Filters keep their order from the file; one that can't be decoded is skipped without losing
    // the layer.
    for (const QJsonObject& object : filters)
        if (std::optional<Filter> filter = Filter::fromJSON(object)) layer.filters.append(*filter);
    return layer;
}

// The root and its "sounds" must both be objects, otherwise there is no pack. A pack whose sounds
// were all dropped is still returned, with an empty map.
std::optional<SoundPack> SoundPack::read(const QString& id, const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue soundsValue = root.value(QLatin1String("sounds"));
    if (!soundsValue.isObject()) return std::nullopt;

    SoundPack pack;
    pack.id = id;
    const QJsonValue name = root.value(QLatin1String("name"));
    pack.name = name.isString() ? name.toString() : capitalised(id);
    pack.description = root.value(QLatin1String("description")).toString();

    const QJsonObject sounds = soundsValue.toObject();
    for (auto it = sounds.begin(); it != sounds.end(); ++it) {
        if (!it.value().isObject()) continue;
        const QJsonObject value = it.value().toObject();
        // "layers" that is not an array of objects: the value is read as one layer.
        const QList<QJsonObject> layerObjects =
            arrayOfObjects(value.value(QLatin1String("layers"))).value_or(QList<QJsonObject>{value});
        Sound sound;
        for (const QJsonObject& object : layerObjects)
            if (std::optional<Sound::Layer> layer = Sound::Layer::fromJSON(object))
                sound.layers.append(*layer);
        // Sounds left with no readable layer are not inserted, so each stored sound has at least
        // one.
        if (!sound.layers.isEmpty()) pack.sounds.insert(it.key(), sound);
    }
    return pack;
}

// Files are taken in name order, which decides ties because the later sort is stable. Unreadable
// files are passed over, and a folder without matches gives an empty list.
QList<SoundPack> SoundPack::loadFrom(const QString& folder) {
    QList<SoundPack> packs;
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        QFile handle(dir.filePath(file));
        if (!handle.open(QIODevice::ReadOnly)) continue;
        // Cuts the five characters of the extension: "soft.json" gives the id "soft", which
        // displayRank looks up.
        const QString id = file.chopped(int(qstrlen(".json")));
        if (std::optional<SoundPack> pack = read(id, handle.readAll())) packs.append(*pack);
    }
    sortForDisplay(packs);
    return packs;
}

// Listed packs come first in displayOrder, the rest follow by name: "retro" (rank 4) precedes
// "arcade" and "zen" (both 99), which are then compared by name. Two packs with the same listed
// rank compare as equal and keep their incoming order.
void SoundPack::sortForDisplay(QList<SoundPack>& packs) {
    std::stable_sort(packs.begin(), packs.end(), [](const SoundPack& a, const SoundPack& b) {
        const int rankA = displayRank(a.id), rankB = displayRank(b.id);
        if (rankA != rankB) return rankA < rankB;
        return rankA == 99 && a.name < b.name;
    });
}

// Lowercases everything, then raises the first letter of each word: "LOUD-mix" becomes "Loud-Mix".
QString SoundPack::capitalised(const QString& id) {
    QString result = id.toLower();
    bool wordStart = true;
    for (QChar& c : result) {
        if (c.isLetterOrNumber()) {
            if (wordStart) c = c.toUpper();
            wordStart = false;
        } else {
            // Any separator except an apostrophe starts a new word, so "rock'n'roll_kit" becomes
            // "Rock'n'roll_Kit" and not "Rock'N'Roll_Kit".
            wordStart = c != QLatin1Char('\'');
        }
    }
    return result;
}

} // namespace tessik
