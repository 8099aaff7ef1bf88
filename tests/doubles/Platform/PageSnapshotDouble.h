#pragma once

// A page snapshot for tests: it records what was asked and answers when the
// test says so; a dropped snapshot counts as cancelled.

#include "Platform/PageSnapshot.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

namespace tessik {

class PageSnapshotDouble final : public PageSnapshot {
public:
    struct Taken {
        QUrl url;
        Options options;
        Completion done;
        bool cancelled = false;
        bool answered = false;
    };

    // Every snapshot asked for, in order.
    std::vector<std::shared_ptr<Taken>> taken;
    // When set, each snapshot answers with it on the next turn of the event loop.
    std::optional<Outcome> answerAtOnce;

    std::unique_ptr<Pending> take(const QUrl& url, const Options& options, Completion done) override {
        auto record = std::make_shared<Taken>(Taken{url, options, std::move(done)});
        taken.push_back(record);
        auto pending = std::make_unique<Held>(record);
        if (answerAtOnce) {
            QTimer::singleShot(0, &pending->context, [this, record] { answer(*record, *answerAtOnce); });
        }
        return pending;
    }

    // Answers a snapshot still running.
    static void answer(Taken& snapshot, const Outcome& outcome) {
        if (snapshot.cancelled || snapshot.answered) return;
        snapshot.answered = true;
        if (snapshot.done) snapshot.done(outcome);
    }

private:
    struct Held final : Pending {
        explicit Held(std::shared_ptr<Taken> record) : record(std::move(record)) {}
        ~Held() override {
            if (!record->answered) record->cancelled = true;
        }
        std::shared_ptr<Taken> record;
        QObject context;
    };
};

} // namespace tessik
