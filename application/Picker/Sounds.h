#pragma once

// Interface sounds. PLACEHOLDER: the synthesized sound engine with its sound
// packs replaces this; for now a play is recorded and logged, nothing is heard.

#include <QList>
#include <QString>
#include <utility>

namespace tessik {

class Sounds {
public:
    enum class Event { pick, copy, delete_, success, error, toggleOn, toggleOff };

    static Sounds& shared();
    // Plays the event's sound from the pack and returns at once. Never fails.
    void play(Event event, const QString& pack);

    // What was played, newest last (tests read it).
    QList<std::pair<Event, QString>> played;
};

QString toRawValue(Sounds::Event event);

} // namespace tessik
