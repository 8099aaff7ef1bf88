#pragma once

// Where the notices of later launches meet, so a problem is on screen once
// however many launches meet it. Five links clicked while the running
// program is stopped are five launches; each would show its notice, stacked
// on one spot. Instead the first claims a place of its kind (a local socket
// beside the running program's) for its notice, and a later launch of the
// same kind hands itself to that notice, which then tells of one more.
//
// A launch whose message was handed over to a program that does not answer
// also hands over the connection it sent the message on: the running program
// answers there once it runs again, and the notice, which watches every such
// connection, goes once all of them are answered, or says which were not.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace tessik::NoticeMeeting {

// A place claimed for the notice about to be shown: a socket listening and
// the lock that makes it this notice's alone. The descriptors go over to the
// notice's process across the fork.
struct Place {
    QString path;
    int listening = -1;
    int lock = -1;
};

enum class Outcome {
    joined,  // the notice on screen took this launch in: nothing more to show
    claimed, // the place is this launch's: it shows its own notice there
    alone,   // no place to be had (or no answer from the notice on screen): it shows its own
};

// How long a launch waits for the notice on screen to take it in.
inline constexpr int joinWaitMilliseconds = 5000;

// In a launch about to show a notice of the kind that meets at `path`: hands
// this launch and `awaitedAnswer` (a connection on which the running
// program's answer is awaited, or -1) to the notice of that kind on screen,
// or claims the place (`claimed` says where) for its own notice.
Outcome meet(const QString& path, int awaitedAnswer, Place& claimed, int waitMs = joinWaitMilliseconds);

// In the notice's process: takes in the launches that join it and watches
// the running program's answers on their connections. A launch is counted as
// told; an answer that says the program took the message counts as taken,
// any other end of its connection as lost.
class Gathering final : public QObject {
    Q_OBJECT
public:
    // Takes over the place (none when its path is empty) and the connection
    // `awaitedAnswer` (-1: none) of the launch that shows the notice.
    Gathering(const Place& place, int awaitedAnswer, QObject* parent = nullptr);
    ~Gathering() override;

    int told() const { return m_told; }
    int lost() const { return m_lost; }
    int awaitedForTesting() const { return int(m_awaited.size()); }
    // Gives up the place: later launches show a notice of their own.
    void leave();

signals:
    // A launch joined, or an answer was lost.
    void changed();
    // Every answer awaited came and said the message was taken (once).
    void allTaken();

private:
    void acceptJoiners();
    // Takes in every launch waiting in the place's queue.
    void takeQueue();
    void takeJoiner(int fd);
    void watch(int fd);
    void readAnswer(int fd);
    void forget(int fd);
    void settle();

    Place m_place;
    QSocketNotifier* m_listening = nullptr;
    QHash<int, QSocketNotifier*> m_joiners;
    struct Awaited {
        QSocketNotifier* notifier = nullptr;
        QByteArray received;
    };
    QHash<int, Awaited> m_awaited;
    int m_told = 1;
    int m_lost = 0;
    bool m_everAwaited = false;
    bool m_allTaken = false;
    bool m_accepting = false;
};

} // namespace tessik::NoticeMeeting
