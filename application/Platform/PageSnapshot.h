#pragma once

// An image of a web page as a browser would draw it: the page is loaded
// off-screen at a fixed size with nothing kept afterwards (no cookies, cache
// or storage), and drawn once its first load has finished and it has settled
// briefly. Never a failure: a page that fails, takes too long, or cannot be
// drawn yields no image. The program's implementation renders in the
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
    };

    // A snapshot under way. Dropping it ends the render at once (its process
    // is gone when the destructor returns); its completion then never runs.
    class Pending {
    public:
        virtual ~Pending() = default;
    };
    using Completion = std::function<void(const std::optional<QImage>&)>;

    virtual ~PageSnapshot() = default;

    // Starts rendering `url` (http or https); `done` runs once on the main
    // thread, never before take returns.
    virtual std::unique_ptr<Pending> take(const QUrl& url, const Options& options, Completion done) = 0;

    // The program's: the helper process, found beside the program or where it
    // is installed; without it every snapshot yields no image.
    static PageSnapshot& shared();
    static void setShared(PageSnapshot* override); // tests install a double; nullptr restores
};

} // namespace tessik
