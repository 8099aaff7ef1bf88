#include "WebsiteColors.h"

#include "Extract/ExtractionWork.h"
#include "Extract/StylesheetCrawl.h"
#include "Platform/Network.h"

#include <QCoreApplication>

namespace tessik::WebsiteColors {
namespace {

bool isWeb(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// One fetch: the page snapshot runs alongside the crawl; the census follows
// the crawl; the completion waits for both. A failing page ends the snapshot
// (its process gone) before the error is handed on.
class Fetch final : public WebsiteFetchHandle {
public:
    Fetch(const Services& services, const Limits& limits, WebsiteFetchCompletion done)
        : m_services(services), m_limits(limits), m_done(std::move(done)) {}

    ~Fetch() override { m_cancel.set(); }

    void start(const QUrl& address) {
        // Credentials written into the address are never offered to the site.
        QUrl url = address;
        url.setUserInfo(QString());
        if (!isWeb(url)) {
            return deliver(FetchError{notWebAddressDescription()});
        }
        // The page's own requests are kept from the bridge as the crawl's are.
        PageSnapshot::Options snapshot = m_limits.snapshot;
        snapshot.refusedLoopbackPort = m_limits.bridgePort;
        // The page's own connections keep the crawl's bounds.
        snapshot.idleMilliseconds = m_limits.idleMilliseconds;
        snapshot.maximumPageBytes = m_limits.maximumPageBytes;
        snapshot.maximumSheetBytes = m_limits.maximumSheetBytes;
        m_snapshot = m_services.snapshot->take(url, snapshot, [this](const PageSnapshot::Outcome& outcome) {
            m_image = outcome.image;
            m_imageFailure = outcome.failure;
            m_snapshotDone = true;
            completeIfReady();
        });
        m_crawl = std::make_unique<StylesheetCrawl>(
            *m_services.http, m_limits, m_services.pageIsLocal,
            [this](StylesheetCrawl::Outcome outcome) { crawled(std::move(outcome)); });
        m_crawl->start(url);
    }

private:
    void crawled(StylesheetCrawl::Outcome outcome) {
        if (auto* error = std::get_if<FetchError>(&outcome)) {
            // The snapshot is cancelled and its process reaped first.
            m_snapshot.reset();
            return deliver(*error);
        }
        auto gathered = std::get<StylesheetCrawl::Gathered>(std::move(outcome));
        m_leftOutSheets = std::move(gathered.leftOutSheets);
        // Counting the colours of up to all the CSS allowed is kept off the
        // main thread too, and stops when the fetch is dropped.
        ExtractionWork::run(
            m_cancel,
            [css = std::move(gathered.css), cancelled = m_cancel.check()] {
                return CSSColorCensus::census(css, cancelled);
            },
            [this](std::vector<CSSColorCensus::Entry> entries) {
                m_entries = std::move(entries);
                m_counted = true;
                completeIfReady();
            });
    }

    void completeIfReady() {
        if (!m_counted || !m_snapshotDone) return;
        deliver(Result{std::move(m_entries), std::move(m_image), m_imageFailure, std::move(m_leftOutSheets)});
    }

    // Once, from the event loop: the caller may drop this fetch inside its
    // completion, which must not happen inside a callback of its own parts.
    void deliver(WebsiteFetchOutcome outcome) {
        if (m_delivered) return;
        m_delivered = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [cancel = m_cancel, done = std::move(m_done), outcome = std::move(outcome)]() mutable {
                if (!cancel.isSet() && done) done(std::move(outcome));
            },
            Qt::QueuedConnection);
    }

    Services m_services;
    Limits m_limits;
    WebsiteFetchCompletion m_done;
    std::unique_ptr<PageSnapshot::Pending> m_snapshot;
    std::unique_ptr<StylesheetCrawl> m_crawl;
    std::vector<CSSColorCensus::Entry> m_entries;
    QList<LeftOutSheet> m_leftOutSheets;
    std::optional<QImage> m_image;
    PageSnapshot::Failure m_imageFailure = PageSnapshot::Failure::unknown;
    bool m_counted = false;
    bool m_snapshotDone = false;
    bool m_delivered = false;
    // Set when the fetch is dropped: the census stops, and nothing of the
    // fetch is handed on.
    ExtractionWork::Cancel m_cancel;
};

} // namespace

QString badResponseDescription(int status) {
    return QStringLiteral("The site answered with HTTP ") + QString::number(status) + QLatin1Char('.');
}

QString notHTMLDescription() {
    return QStringLiteral("That address isn't a web page.");
}

QString notWebAddressDescription() {
    return QStringLiteral("That doesn't look like a web address.");
}

QString timedOutDescription() {
    return QStringLiteral("The site took too long to answer.");
}

QString leftOutSheetDescription(const QString& address, LeftOutSheet::Why why) {
    using Why = LeftOutSheet::Why;
    const char* text = "The stylesheet %1 could not be read.";
    switch (why) {
    case Why::unreadable:
        break;
    case Why::timedOut:
        text = "The stylesheet %1 took too long to answer.";
        break;
    case Why::cutOff:
        text = "The stylesheet %1 was cut off; the colors that arrived are counted.";
        break;
    case Why::noAnswer:
        text = "The stylesheet %1 did not answer.";
        break;
    case Why::tooManyRedirects:
        text = "The stylesheet %1 redirected too many times.";
        break;
    case Why::tooLarge:
        text = "The stylesheet %1 is too large to read.";
        break;
    case Why::notAllowed:
        text = "The stylesheet %1 is at an address this page may not lead to.";
        break;
    case Why::notWeb:
        text = "The stylesheet %1 is not at a web address.";
        break;
    case Why::failed:
        text = "The stylesheet %1 could not be fetched.";
        break;
    }
    return QString::fromLatin1(text).arg(address);
}

std::unique_ptr<WebsiteFetchHandle> fetch(const QUrl& url, WebsiteFetchCompletion done, quint16 bridgePort) {
    Services services;
    services.http = &NetworkServices::shared().http();
    services.snapshot = &PageSnapshot::shared();
    Limits limits;
    limits.bridgePort = bridgePort;
    return fetchWith(url, std::move(done), services, limits);
}

std::unique_ptr<WebsiteFetchHandle> fetchWith(const QUrl& url, WebsiteFetchCompletion done,
                                              const Services& services, const Limits& limits) {
    auto running = std::make_unique<Fetch>(services, limits, std::move(done));
    running->start(url);
    return running;
}

} // namespace tessik::WebsiteColors
