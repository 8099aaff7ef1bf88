#pragma once

// Where the extraction sheet's work off the main thread runs: decoding a
// picture, clustering its pixels, reading a page and its stylesheets and
// counting their colours. It has a pool of its own, which the program's end
// does not wait for as it waits for the shared one: a quit sets every cancel
// token, and each piece reads its token between its steps, so none of
// it holds up the end of the program.

#include "Foundation/CancelToken.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <functional>

namespace tessik::ExtractionWork {

// A piece's cancel flag is the program's one cancel token (the import queue
// reads its files here under the same kind of token).
using Cancel = CancelToken;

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
