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
    Cancel() : m_node(std::make_shared<Node>()) {}
    void set() const { m_node->flag.store(true); }
    // Set by set(), by the set() of the flag this one is a part of, or by
    // the program's quit.
    bool isSet() const { return m_node->anySet() || programEnding(); }
    // isSet as a function, for work that asks one.
    std::function<bool()> check() const {
        return [node = m_node] { return node->anySet() || programEnding(); };
    }
    // A flag of its own for a part of this work, which a newer part can
    // replace: setting it leaves this one alone, setting this one sets it.
    Cancel part() const;
    static bool programEnding();

private:
    struct Node {
        mutable std::atomic_bool flag{false};
        std::shared_ptr<const Node> whole;
        bool anySet() const {
            for (const Node* node = this; node; node = node->whole.get())
                if (node->flag.load()) return true;
            return false;
        }
    };
    explicit Cancel(std::shared_ptr<Node> node) : m_node(std::move(node)) {}
    std::shared_ptr<Node> m_node;
};

// Runs `work` on the extraction pool; it owns what it reads.
void start(std::function<void()> work);

// Waits until no work runs or waits to run (for tests: their late results
// are then queued for the main thread).
void waitForDoneForTesting();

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
