/*
 * Plays the interface sound for an event: it finds the pack, maps the event to the pack's key,
 * gets the output going, takes the samples from the cache or renders them, and schedules them on
 * the next voice. The voices, the format and the cache all belong to one set-up of the output.
 * They are therefore dropped together when its configuration changes, and the next sound builds
 * them again.
 */
#include "Sounds.h"

#include "Foundation/Log.h"
#include "SoundRenderer.h"

#include <QMetaObject>

// Outside the namespace: the resource initialiser of the static library.
static void initSoundResources() {
    // Resources in a static library are not registered by themselves, and the macro must be used
    // outside any namespace; without this call the packs would not be found.
    Q_INIT_RESOURCE(Sounds);
}

namespace tessik {

Sounds& Sounds::shared() {
    static Sounds engine(loadPacks(), AudioOutput::shared());
    return engine;
}

Sounds::Sounds(QList<Pack> packs, AudioOutput& output) : m_packs(std::move(packs)), m_output(output) {
    m_output.onConfigurationChange = [this] {
        // The output's format is stale now; drop everything made for it, after
        // the notification has returned.
        QMetaObject::invokeMethod(
            &m_context, [this] { tearDown(); }, Qt::QueuedConnection);
    };
}

Sounds::~Sounds() {
    m_output.onConfigurationChange = nullptr;
}

QList<Sounds::Pack> Sounds::loadPacks() {
    initSoundResources();
    return SoundPack::loadFrom(QStringLiteral(":/Sounds"));
}

const Sounds::Pack* Sounds::pack(const QString& id) const {
    for (const Pack& pack : m_packs)
        if (pack.id == id) return &pack;
    return m_packs.isEmpty() ? nullptr : &m_packs.first();
}

void Sounds::play(Event event, const QString& packID) {
    // Bounded so a long session does not grow without end.
    if (played.size() >= 64) played.removeFirst();
    // Recorded before any lookup, so requests that end in silence are listed too.
    played.append({event, packID});

    const Pack* p = pack(packID);
    if (!p) return;
    const QString key = packKey(event);
    const auto sound = p->sounds.constFind(key);
    if (sound == p->sounds.constEnd()) return;
    // The key uses the id of the pack found, not the one asked for: an unknown id that falls back
    // to a pack "soft" shares its entry "soft/select".
    playSound(*sound, p->id + QLatin1Char('/') + key);
}

void Sounds::playSound(const Sound& sound, const QString& cacheKey) {
    // Must come before rendering, because the sample rate is known only once the output is set up.
    if (!ensureRunning() || !m_format) return;
    AudioBuffer buffer = m_cache.value(cacheKey);
    if (!buffer) {
        std::optional<std::vector<float>> rendered = SoundRenderer::render(sound, *m_format);
        // A refused sound is not cached, so it is rendered and refused again at each request, and
        // it uses up no voice.
        if (!rendered) return;
        buffer = std::make_shared<const std::vector<float>>(std::move(*rendered));
        m_cache.insert(cacheKey, buffer);
    }
    const int player = m_nextPlayer;
    // Voices go 0, 1, 2, 3, 0; a fifth sound returns to the voice of the first.
    m_nextPlayer = (m_nextPlayer + 1) % m_players;
    m_output.schedule(player, std::move(buffer));
}

bool Sounds::ensureRunning() {
    if (m_output.isRunning() && m_players > 0) return true;
    if (m_players == 0) {
        const int rate = m_output.sampleRate();
        if (rate <= 0) {
            if (!m_silenceLogged)
                Log::info(QStringLiteral("no audio output device: interface sounds are silent"));
            m_silenceLogged = true;
            return false;
        }
        if (!m_output.setUp(rate, playerCount)) return false;
        // Set before the start is tried: if starting fails, the next call skips the set-up and
        // only tries to start again.
        m_format = rate;
        m_players = playerCount;
    }
    QString error;
    if (!m_output.start(error)) {
        Log::error(QStringLiteral("audio engine failed to start: ") + error);
        return false;
    }
    return true;
}

void Sounds::tearDown() {
    m_output.tearDown();
    // Zero voices make the next play query the rate and set up anew. The cache has to go too, as
    // its samples were rendered for the old rate.
    m_players = 0;
    m_cache.clear();
    m_format.reset();
}

QString toRawValue(Sounds::Event event) {
    switch (event) {
    case Sounds::Event::pick:
        return QStringLiteral("pick");
    case Sounds::Event::copy:
        return QStringLiteral("copy");
    case Sounds::Event::delete_:
        return QStringLiteral("delete");
    case Sounds::Event::success:
        return QStringLiteral("success");
    case Sounds::Event::error:
        return QStringLiteral("error");
    case Sounds::Event::toggleOn:
        return QStringLiteral("toggleOn");
    case Sounds::Event::toggleOff:
        return QStringLiteral("toggleOff");
    }
    return {};
}

// Several events may share a key, so this is not interchangeable with the raw value: copy gives
// "copy" there but "select" here, and toggleOn becomes "toggle-on".
QString packKey(Sounds::Event event) {
    switch (event) {
    case Sounds::Event::pick:
    case Sounds::Event::copy:
        return QStringLiteral("select");
    case Sounds::Event::delete_:
        return QStringLiteral("delete");
    case Sounds::Event::success:
        return QStringLiteral("success");
    case Sounds::Event::error:
        return QStringLiteral("error");
    case Sounds::Event::toggleOn:
        return QStringLiteral("toggle-on");
    case Sounds::Event::toggleOff:
        return QStringLiteral("toggle-off");
    }
    return {};
}

} // namespace tessik
