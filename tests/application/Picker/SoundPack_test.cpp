/*
 * Checks how JSON text becomes playable sound packs, from single layers and filters up to whole
 * folders. Layer and filter rules are tried on Sound::Layer::fromJSON directly, while defaults,
 * fallbacks and refusals of a pack go through SoundPack::read. Further tests cover ordering, names
 * made from ids and loading from disk, and the last one renders the shipped packs through
 * SoundRenderer. The tests share helpers but no state, so they can run in any order.
 */
#include "Picker/SoundPack.h"
#include "Picker/SoundRenderer.h"
#include "Picker/Sounds.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tessik;

namespace {

// Text that does not parse gives an empty object, not an error. A literal that a test expects to
// be refused must therefore be well-formed JSON, or it is refused for the wrong reason.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

std::optional<Sound::Layer> layer(const char* json) {
    return Sound::Layer::fromJSON(object(json));
}

// The last two members stay empty because the ordering test that uses this depends on ids and
// names alone.
SoundPack pack(const QString& id, const QString& name) {
    return SoundPack{id, name, {}, {}};
}

// Keeps the order of the list, so comparing the result checks the sequence as well as which packs
// are present.
QStringList ids(const QList<SoundPack>& packs) {
    QStringList result;
    for (const SoundPack& p : packs)
        result.append(p.id);
    return result;
}

} // namespace

TEST(SoundPackTest, SmallestPackTakesEveryDefault) {
    // With no "name" in the JSON, the name is built from the id passed in: "soft pastel" becomes
    // "Soft Pastel".
    const auto p = SoundPack::read(
        "soft pastel", R"({"sounds": {"select": {"source": {"type": "sine", "frequency": 440}}}})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, "Soft Pastel");
    EXPECT_EQ(p->description, "");
    ASSERT_EQ(p->sounds.keys(), QStringList{"select"});
    ASSERT_EQ(p->sounds["select"].layers.size(), 1);
    // Only wave and frequency are set, so equality shows that the reader leaves every other
    // compared member at its default.
    Sound::Layer expected;
    expected.wave = Sound::Wave::sine;
    expected.frequency = 440;
    EXPECT_EQ(p->sounds["select"].layers.first(), expected);
    const Sound::Layer l = p->sounds["select"].layers.first();
    // The numbers are spelled out because the comparison above would still pass if a default
    // changed in Sound::Layer itself.
    EXPECT_EQ(l.gain, 0.3);
    EXPECT_EQ(l.attack, 0);
    EXPECT_EQ(l.decay, 0.5);
    EXPECT_EQ(l.sustain, 0);
    EXPECT_EQ(l.release, 0);
    EXPECT_EQ(l.delay, 0);
    EXPECT_FALSE(l.frequencyEnd);
    EXPECT_FALSE(l.fmRatio);
    EXPECT_TRUE(l.filters.isEmpty());
}

TEST(SoundPackTest, FilesThatAreNotPacks) {
    // The last literal is a complete pack followed by a stray word: the bytes must be one JSON
    // document and nothing more.
    for (const char* bytes :
         {R"([{"sounds": {}}])", R"({"sounds": []})", R"({"name": "No sounds"})", "{not json",
          R"({"sounds": {"select": {"source": {"type": "sine", "frequency": 440}}}} trailing)"})
        EXPECT_FALSE(SoundPack::read("x", bytes)) << bytes;
    // Present but with nothing valid in it is still a pack, with no sounds.
    const auto empty = SoundPack::read("x", R"({"name": 3, "description": false, "sounds": {"select": 1}})");
    ASSERT_TRUE(empty);
    // A name of the wrong kind counts as missing, so the id "x" supplies "X".
    EXPECT_EQ(empty->name, "X");
    EXPECT_EQ(empty->description, "");
    EXPECT_TRUE(empty->sounds.isEmpty());
}

TEST(SoundPackTest, LayersKeepTheValidOnesAndFallBackToOneLayer) {
    const auto p = SoundPack::read("x", R"({"sounds": {
        "mixed": {"layers": [{"source": {"type": "sine", "frequency": 220}}, {"source": {"type": "Sine", "frequency": 1}}]},
        "allInvalid": {"layers": [{"source": {"type": "sine"}}]},
        "notObjects": {"layers": [1, {"source": {"type": "sine", "frequency": 5}}], "source": {"type": "square", "frequency": 7}},
        "layersObject": {"layers": {"source": {"type": "sine", "frequency": 9}}, "source": {"type": "triangle", "frequency": 8}}
    }})");
    ASSERT_TRUE(p);
    // Keys come out sorted, not in file order. "allInvalid" is gone because its only layer lacks a
    // frequency, and a sound without layers is dropped.
    EXPECT_EQ(p->sounds.keys(), (QStringList{"layersObject", "mixed", "notObjects"}));
    ASSERT_EQ(p->sounds["mixed"].layers.size(), 1);
    EXPECT_EQ(p->sounds["mixed"].layers[0].frequency, 220);
    // "layers" that is not an array of objects: the sound object itself is the one layer.
    ASSERT_EQ(p->sounds["notObjects"].layers.size(), 1);
    // The number 1 spoils the whole array, so even the valid 5 Hz layer beside it is ignored and
    // the square wave at 7 Hz is used.
    EXPECT_EQ(p->sounds["notObjects"].layers[0].wave, Sound::Wave::square);
    EXPECT_EQ(p->sounds["layersObject"].layers[0].frequency, 8);
}

TEST(SoundPackTest, LayerReadingRules) {
    struct Case {
        const char* json;
        bool valid;
    };
    // Type names are case-sensitive, and a tone needs a numeric frequency or a glide with both
    // start and end. Noise needs neither, so the same half glide that sinks a sine is accepted
    // there.
    const Case cases[] = {
        {R"({"source": {"type": "Sine", "frequency": 440}})", false},
        {R"({"source": {"type": "sine"}})", false},
        {R"({"source": {"type": "sine", "frequency": {"start": 880}}})", false},
        {R"({"source": {"type": "sine", "frequency": true}})", false},
        {R"({"source": {"type": "sine", "frequency": "440"}})", false},
        {R"({"source": "sine"})", false},
        {R"({"envelope": {}})", false},
        {R"({"source": {"type": "noise", "frequency": {"start": 880}}})", true},
        {R"({"source": {"type": "sawtooth", "frequency": 3}})", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layer(c.json).has_value(), c.valid) << c.json;

    EXPECT_EQ(layer(R"({"source": {"type": "noise", "frequency": {"start": 880}}})")->frequency, 0);
    const auto glide = layer(R"({"source": {"type": "sine", "frequency": {"start": 880, "end": 440}}})");
    EXPECT_EQ(glide->frequency, 880);
    EXPECT_EQ(glide->frequencyEnd, 440);

    using Color = Sound::Layer::NoiseColor;
    EXPECT_EQ(layer(R"({"source": {"type": "noise", "color": "pink"}})")->noiseColor, Color::pink);
    EXPECT_EQ(layer(R"({"source": {"type": "noise", "color": "brown"}})")->noiseColor, Color::brown);
    // An unknown colour falls back to white without making the layer invalid; a colour on a tone
    // is ignored.
    EXPECT_EQ(layer(R"({"source": {"type": "noise", "color": "Pink"}})")->noiseColor, Color::white);
    EXPECT_EQ(layer(R"({"source": {"type": "sine", "frequency": 1, "color": "pink"}})")->noiseColor,
              Color::white);

    // Ratio and depth count only as a pair: with the depth missing, the ratio is dropped too, but
    // the layer stays valid.
    const auto fmHalf = layer(R"({"source": {"type": "sine", "frequency": 1, "fm": {"ratio": 2}}})");
    EXPECT_FALSE(fmHalf->fmRatio);
    EXPECT_EQ(fmHalf->fmDepth, 0);
    const auto fm = layer(
        R"({"source": {"type": "sine", "frequency": 1, "fm": {"ratio": 2, "depth": 30}, "detune": -12}})");
    EXPECT_EQ(fm->fmRatio, 2);
    EXPECT_EQ(fm->fmDepth, 30);
    EXPECT_EQ(fm->detune, -12);

    // A boolean is not a number: the key takes its default.
    const auto wrongKinds = layer(R"({"source": {"type": "sine", "frequency": 1}, "gain": true, "delay": "1",
                                      "envelope": {"attack": 0.01, "decay": false, "sustain": 0.5, "release": null}})");
    EXPECT_EQ(wrongKinds->gain, 0.3);
    EXPECT_EQ(wrongKinds->delay, 0);
    // Each envelope key is judged alone: attack and sustain survive although decay and release are
    // of the wrong kind.
    EXPECT_EQ(wrongKinds->attack, 0.01);
    EXPECT_EQ(wrongKinds->decay, 0.5);
    EXPECT_EQ(wrongKinds->sustain, 0.5);
    EXPECT_EQ(wrongKinds->release, 0);
}

TEST(SoundPackTest, FilterReadingRules) {
    const auto l = layer(R"({"source": {"type": "sine", "frequency": 1}, "filters": [
        {"type": "lowpass", "frequency": 1000},
        {"type": "peaking", "frequency": 2000, "resonance": 4, "gain": -6, "envelope": {"attack": 1, "decay": 2}},
        {"type": "highpass"},
        {"type": "LowPass", "frequency": 5},
        {"type": "bandpass", "frequency": 300, "envelope": {"peak": 900}},
        {"type": "notch", "frequency": 300, "envelope": {"peak": 900, "attack": 0.1, "decay": 0.2}}
    ]})");
    ASSERT_TRUE(l);
    // Six filters are listed and four remain: "highpass" has no frequency and "LowPass" is in the
    // wrong case. A bad filter is dropped without costing the layer.
    ASSERT_EQ(l->filters.size(), 4);
    // The values are positional: kind, frequency, resonance, gain, then the envelope's attack,
    // peak and decay. Reordering the members of Sound::Filter would change what these lines
    // compare.
    EXPECT_EQ(l->filters[0], (Sound::Filter{Sound::Filter::Kind::lowpass, 1000, 1, 0, 0, std::nullopt, 0}));
    // An envelope without a peak is ignored, attack and decay included.
    EXPECT_EQ(l->filters[1], (Sound::Filter{Sound::Filter::Kind::peaking, 2000, 4, -6, 0, std::nullopt, 0}));
    // A peak alone makes an envelope; its missing attack and decay become 0.
    EXPECT_EQ(l->filters[2], (Sound::Filter{Sound::Filter::Kind::bandpass, 300, 1, 0, 0, 900.0, 0}));
    EXPECT_EQ(l->filters[3], (Sound::Filter{Sound::Filter::Kind::notch, 300, 1, 0, 0.1, 900.0, 0.2}));

    // "filter" is read only when "filters" is not an array of objects.
    const auto single = layer(
        R"({"source": {"type": "sine", "frequency": 1}, "filters": [{"type": "notch", "frequency": 1}, 2],
                                  "filter": {"type": "lowshelf", "frequency": 100}})");
    ASSERT_EQ(single->filters.size(), 1);
    EXPECT_EQ(single->filters[0].kind, Sound::Filter::Kind::lowshelf);
    const auto both = layer(R"({"source": {"type": "sine", "frequency": 1}, "filters": [],
                                "filter": {"type": "lowshelf", "frequency": 100}})");
    // An empty array still counts as an array of objects, so it wins over "filter" and leaves
    // none.
    EXPECT_TRUE(both->filters.isEmpty());
}

TEST(SoundPackTest, DisplayOrder) {
    QList<SoundPack> packs = {pack("zeta", "Zeta"),      pack("core", "Aardvark"), pack("alpha", "Beta"),
                              pack("mechanical", "Zzz"), pack("omega", "Alpha"),   pack("soft", "Soft")};
    SoundPack::sortForDisplay(packs);
    // "mechanical" and "soft" lead because of their ids, despite the names "Zzz" and "Soft". Names
    // decide among omega, alpha and zeta: Alpha, Beta, Zeta.
    EXPECT_EQ(ids(packs), (QStringList{"mechanical", "soft", "core", "omega", "alpha", "zeta"}));
}

TEST(SoundPackTest, CapitalisedIDs) {
    // A space or hyphen starts a new word, an underscore does not, and the remaining letters are
    // lowered, as in "LOUD".
    const std::pair<QString, QString> cases[] = {
        {"mechanical", "Mechanical"},
        {"soft pastel", "Soft Pastel"},
        {"LOUD-ones", "Loud-Ones"},
        {"retro_8bit", "Retro_8bit"},
        {"", ""},
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(SoundPack::capitalised(id), name) << id.toStdString();
}

TEST(SoundPackTest, FolderSkipsWhatIsNotAPack) {
    QTemporaryDir dir;
    // The file is closed, and so flushed, when the lambda returns, before loadFrom reads the
    // folder. A failed ASSERT_TRUE leaves only the lambda, not the test.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("core.json", R"({"name": "Zed", "sounds": {}})");
    write("mechanical.json", R"({"name": "Mech", "sounds": {}})");
    write("broken.json", "{");
    write("array.json", "[]");
    // The content would be a valid pack, so only the file's extension keeps it out.
    write("notes.txt", R"({"sounds": {}})");
    const QList<SoundPack> packs = SoundPack::loadFrom(dir.path());
    EXPECT_EQ(ids(packs), (QStringList{"mechanical", "core"}));
    EXPECT_TRUE(SoundPack::loadFrom(dir.filePath("missing")).isEmpty());
}

// The packs we ship: all eight, every event, each one short, audible and unclipped.
TEST(SoundPackTest, ShippedPacksAreCompleteAndClean) {
    const QList<SoundPack> packs = Sounds::loadPacks();
    EXPECT_EQ(ids(packs),
              (QStringList{"mechanical", "minimal", "soft", "crisp", "retro", "organic", "playful", "core"}));
    for (const SoundPack& p : packs) {
        EXPECT_FALSE(p.description.isEmpty()) << p.id.toStdString();
        // The match is exact: an extra event fails just as a missing one does. The expected list
        // must stay sorted, like the keys.
        EXPECT_EQ(p.sounds.keys(),
                  (QStringList{"delete", "error", "select", "success", "toggle-off", "toggle-on"}))
            << p.id.toStdString();
        for (auto it = p.sounds.begin(); it != p.sounds.end(); ++it) {
            const std::string where = (p.id + "/" + it.key()).toStdString();
            const auto samples = SoundRenderer::render(it.value(), 48000);
            ASSERT_TRUE(samples) << where;
            // At 48000 samples per second this limits each sound to one second.
            EXPECT_LE(samples->size(), 48000u) << where;
            float peak = 0;
            for (float s : *samples)
                peak = std::max(peak, std::abs(s));
            EXPECT_GT(peak, 0.1f) << where;
            // The renderer clips at 1, so a peak under 0.8 shows that no sample reached the limit.
            EXPECT_LT(peak, 0.8f) << where;
        }
    }
}
