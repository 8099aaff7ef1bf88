#pragma once

// The HTTP side of a website fetch: one request for the page, then a bounded
// breadth-first crawl of its stylesheets. The result is the CSS text: the
// page's style blocks, its style attributes, then the fetched stylesheets in
// the order they were requested. A failing page is an error. A stylesheet
// is decoded as a browser decodes it (TextEncoding::decodeStylesheet, with
// the page's encoding or the importing sheet's for what referred to it);
// one whose colours are not all taken is named with why (LeftOutSheet):
// its body is no text (compressed bytes, a NUL), a browser would not have
// read it as that body (a head the snapshot's strict reader refuses or
// reads otherwise), it failed, took too long, was too large, or stopped
// partway (what arrived of it is taken). The text scans run off the main
// thread (ExtractionWork, stopped when the crawl goes); everything else, and
// the completion, on it.
//
// The crawl is the same as one made a request at a time, only quicker: it
// runs in one HTTP session, and the next few addresses of its queue are
// requested before the sheets ahead of them have answered. Whatever a sheet
// changes (the text, the queue, the room left for CSS) is applied in request
// order, once all the sheets before it are in, so neither the order nor the
// bounds depend on which answer comes first: an address already at the front
// of the queue is where the one-at-a-time crawl would take it next, since a
// sheet's imports go to the back; and one requested with more room than it
// turns out to have is skipped as it would have been refused.

#include "Extract/ExtractionWork.h"
#include "Extract/WebsiteColors.h"
#include "Platform/HTTPClient.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <variant>

namespace tessik {

class StylesheetCrawl {
public:
    struct Gathered {
        QString css;
        // The stylesheets whose colours are not all in `css`, in request order.
        QList<WebsiteColors::LeftOutSheet> leftOutSheets;
    };
    using Outcome = std::variant<Gathered, WebsiteColors::FetchError>;

    // Stylesheet requests under way, or answered and waiting for those before them.
    static constexpr int requestsAhead = 5;

    // `done` runs once, never within start(); not after the crawl is destroyed,
    // which cancels the request under way.
    StylesheetCrawl(HTTPClient& http, WebsiteColors::Limits limits,
                    std::function<bool(const HTTPClient::Answer&)> pageIsLocal,
                    std::function<void(Outcome)> done);
    ~StylesheetCrawl();

    void start(const QUrl& page);

private:
    HTTPClient::Request request(const QUrl& url) const;
    void pageAnswered(const QUrl& requested, const HTTPClient::Answer& answer);
    struct Sheet;
    void requestMore();
    void sheetAnswered(const std::shared_ptr<Sheet>& sheet, const HTTPClient::Answer& answer);
    // Its text and imports into the crawl, or its name among those left out.
    void take(const Sheet& sheet);
    void takeAnswered();
    void fail(const QString& description);
    void finish();
    void stopRequests();

    HTTPClient& m_http;
    const WebsiteColors::Limits m_limits;
    std::function<bool(const HTTPClient::Answer&)> m_pageIsLocal;
    std::function<void(Outcome)> m_done;

    // The page and its stylesheets share it; dropped, it takes the helper with it.
    std::unique_ptr<HTTPClient> m_session;
    std::unique_ptr<HTTPClient::Pending> m_pending;
    // Requested and not yet taken into the text, in request order.
    QList<std::shared_ptr<Sheet>> m_sheets;
    QTimer m_deadline;
    bool m_pageArrived = false;
    bool m_pageIsLocalAddress = false;
    bool m_finished = false;
    QString m_css;
    QList<WebsiteColors::LeftOutSheet> m_leftOut;
    qint64 m_cssBytes = 0; // the page's CSS and the stylesheets' bytes so far
    // An address to request, with the encoding of what referred to it.
    struct Queued {
        QUrl url;
        QByteArray referrerEncoding;
    };
    QList<Queued> m_queue;
    QSet<QString> m_visited;
    int m_requests = 0; // stylesheets taken from the queue (requested or skipped)
    // Set once the crawl is gone: a scan under way stops between its steps,
    // and one that ends later hands its result to no one.
    ExtractionWork::Cancel m_cancel;
};

} // namespace tessik
