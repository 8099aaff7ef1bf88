#include "Extract/ExtractionWork.h"

#include <QThread>
#include <QThreadPool>

namespace tessik::ExtractionWork {
namespace {

// How long the quit gives cancelled work to reach its next check. A step
// takes milliseconds; should one take longer, the program ends regardless.
constexpr int settleMilliseconds = 500;

// Made on first use, on the main thread, and never deleted: a pool's
// destructor waits for its work, which the program's end must not.
QThreadPool& pool() {
    static QThreadPool* shared = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [made] {
                CancelToken::endProgram();
                // What was waiting to start never starts; what runs ends at its
                // next check, before the statics it reads go with the program.
                made->clear();
                made->waitForDone(settleMilliseconds);
            });
        }
        return made;
    }();
    return *shared;
}

} // namespace

void start(std::function<void()> work) {
    pool().start(std::move(work));
}

void waitForDoneForTesting() {
    pool().waitForDone();
}

} // namespace tessik::ExtractionWork
