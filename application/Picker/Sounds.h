#pragma once

// Interface sounds: short synthesized sounds from the sound packs, rendered once
// per pack and event at the output's rate, cached, and played on four voices in
// turn. No device means silence (logged once), never an error.

#include "Platform/AudioOutput.h"
#include "SoundPack.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <utility>

namespace tessik {

class Sounds {
public:
    enum class Event { pick, copy, delete_, success, error, toggleOn, toggleOff };
    using Pack = SoundPack;

    static constexpr int playerCount = 4;

    // The packs of the resources and the system output, made on first use.
    static Sounds& shared();
    Sounds(QList<Pack> packs, AudioOutput& output);
    ~Sounds();
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;

    // Plays the event's sound from the pack (the first pack when no pack has
    // that id) and returns at once. Never fails.
    void play(Event event, const QString& pack);

    // The pack with exactly this id, else the first; none without packs.
    const Pack* pack(const QString& id) const;
    const QList<Pack>& packs() const { return m_packs; }

    // The packs of the resource folder ":/Sounds", in display order.
    static QList<Pack> loadPacks();

    // Stops the output and forgets the voices, the cache and the format; the
    // next play sets everything up again at the output's rate then.
    void tearDown();

    // The rendered sounds by pack id + "/" + event key, and the rate they were
    // rendered at (none until the output is set up).
    const QHash<QString, AudioBuffer>& cacheForTesting() const { return m_cache; }
    std::optional<int> formatForTesting() const { return m_format; }

    // What was asked to play, newest last (tests read it).
    QList<std::pair<Event, QString>> played;

private:
    bool ensureRunning();
    void playSound(const Sound& sound, const QString& cacheKey);

    QList<Pack> m_packs;
    AudioOutput& m_output;
    int m_players = 0;
    int m_nextPlayer = 0;
    QHash<QString, AudioBuffer> m_cache;
    std::optional<int> m_format;
    bool m_silenceLogged = false;
    // Queued teardowns die with it.
    QObject m_context;
};

QString toRawValue(Sounds::Event event);
// The key under which a pack stores the event's sound ("select" for pick and copy).
QString packKey(Sounds::Event event);

} // namespace tessik
