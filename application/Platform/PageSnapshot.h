#pragma once

// An image of a web page as a browser would draw it: the page is loaded
// off-screen at a fixed size with nothing kept afterwards (no cookies, cache
// or storage), and drawn once its first load has finished and it has settled
// briefly. Never an error: a page that fails, takes too long, or cannot be
// drawn yields no image, with the reason as far as it is known. The program's implementation renders in the
// tessik-snapshot helper, one short process per snapshot, so the web engine
// never loads into the program. Main thread only.

#include <QImage>
#include <QSize>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace tessik {

class PageSnapshot {
public:
    struct Options {
        QSize size{1280, 800};
        // How long the page's first load may take before there is no image.
        int raceMilliseconds = 15000;
        // How long a loaded page settles (late layout, web fonts) before it is drawn.
        int settleMilliseconds = 800;
        // A port no request of the page may reach on this machine's loopback
        // (the design-tool bridge's); 0: none.
        quint16 refusedLoopbackPort = 0;
        // Bounds of the page's connections, those of the program's own
        // requests (0: none): a connection with no data either way for the
        // idle time is closed, a response larger than a page or stylesheet
        // may be is ended.
        int idleMilliseconds = 0;
        qint64 maximumPageBytes = 0;
        qint64 maximumSheetBytes = 0;
    };

    // A snapshot under way. Dropping it ends the render at once (its process
    // is gone when the destructor returns); its completion then never runs.
    class Pending {
    public:
        virtual ~Pending() = default;
    };

    // Why there is no image, for the user.
    enum class Failure {
        unknown,
        notInstalled,      // no renderer on this system, or it would not run
        sandboxAsRoot,     // the renderer's sandbox cannot run as root, and it stays on
        engineDidNotStart, // the web engine failed to start
        pageDidNotLoad,
        timedOut,
        // The page needed more memory than a page image may take.
        tooMuchMemory,
        crashed,   // the renderer ended before the image was taken
        unguarded, // the renderer's route goes past its guard, so the page was not drawn
    };
    struct Outcome {
        std::optional<QImage> image;
        Failure failure = Failure::unknown; // meaningful only without an image

        static Outcome of(QImage picture) { return {std::move(picture), Failure::unknown}; }
        static Outcome failed(Failure why) { return {std::nullopt, why}; }
    };
    using Completion = std::function<void(const Outcome&)>;

    virtual ~PageSnapshot() = default;

    // Starts rendering `url` (http or https); `done` runs once on the main
    // thread, never before take returns.
    virtual std::unique_ptr<Pending> take(const QUrl& url, const Options& options, Completion done) = 0;

    // The program's: the helper process, found beside the program or where it
    // is installed; without it every snapshot yields no image.
    static PageSnapshot& shared();
    static void setSharedForTesting(PageSnapshot* override); // tests install a double; nullptr restores
};

} // namespace tessik
