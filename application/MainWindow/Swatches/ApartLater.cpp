/*
 * Runs the name comparison either directly or as a job off the main thread, whose result is queued
 * back to the main thread. The cancel token travels with the job and is tested at each stage.
 */
#include "MainWindow/Swatches/ApartLater.h"

#include "State/AppState.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace tessik::ApartLater {

void start(AppState& state, QObject* receiver, const CancelToken& cancel, qsizetype count, Texts texts,
           qsizetype most, Done done) {
    // A count of exactly 4000 is still compared here, and done has then run before start returns.
    if (count <= atOnceMost || !state.runOffMainThread) {
        done(TextElision::apart(texts(), most));
        return;
    }
    // Handed back through the application: the receiver may go meanwhile,
    // which only the main thread can tell.
    state.runOffMainThread([receiver = QPointer<QObject>(receiver), cancel, texts = std::move(texts), most,
                            done = std::move(done)]() mutable {
        if (cancel.isSet()) return;
        QList<TextElision::Apart> aparts = TextElision::apart(texts(), most);
        QCoreApplication* app = QCoreApplication::instance();
        // Tested again because the comparison may have taken long; the last test, before done,
        // covers the wait in the event queue.
        if (cancel.isSet() || !app) return;
        QMetaObject::invokeMethod(
            app,
            [receiver, cancel, aparts = std::move(aparts), done = std::move(done)]() mutable {
                if (receiver && !cancel.isSet()) done(std::move(aparts));
            },
            Qt::QueuedConnection);
    });
}

} // namespace tessik::ApartLater
