#pragma once

// Where the extraction sheet's work off the main thread runs: decoding a
// picture, clustering its pixels, reading a page and its stylesheets and
// counting their colours. It has a pool of its own, which the program's end
// does not wait for as it waits for the shared one: a quit sets every piece's
// cancel flag, and each piece reads its flag between its steps, so none of
// it holds up the end of the program.

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <functional>
#include <memory>

namespace tessik::ExtractionWork {

// The cancel flag of one piece of work, shared by the work and whoever may
// drop it (copies share the flag). Set from the main thread, read anywhere.
class Cancel {
public:
    Cancel() : m_flag(std::make_shared<std::atomic_bool>(false)) {}
    void set() const { m_flag->store(true); }
    // Set by set(), or by the program's quit.
    bool isSet() const;
    // isSet as a function, for work that asks one.
    std::function<bool()> check() const {
        return [flag = m_flag] { return flag->load() || programEnding(); };
    }
    static bool programEnding();

private:
    std::shared_ptr<std::atomic_bool> m_flag;
};

// Runs `work` on the extraction pool; it owns what it reads.
void start(std::function<void()> work);

// Waits until no work runs or waits to run (for tests: their late results
// are then queued for the main thread).
void waitForDone();

// Runs `work` on the extraction pool unless `cancel` is set first, then
// hands its result to `then` on the main thread unless `cancel` is set by then.
template <typename Work, typename Then> void run(const Cancel& cancel, Work work, Then then) {
    start([cancel, work = std::move(work), then = std::move(then)]() mutable {
        if (cancel.isSet()) return;
        auto result = work();
        QCoreApplication* app = QCoreApplication::instance();
        if (cancel.isSet() || !app) return;
        QMetaObject::invokeMethod(
            app,
            [cancel, result = std::move(result), then = std::move(then)]() mutable {
                if (!cancel.isSet()) then(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

} // namespace tessik::ExtractionWork
