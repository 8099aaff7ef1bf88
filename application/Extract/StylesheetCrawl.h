#pragma once

// The HTTP side of a website fetch: one request for the page, then a bounded
// breadth-first crawl of its stylesheets, one request at a time. The result
// is the CSS text: the page's style blocks, its style attributes, then the
// fetched stylesheets in the order they were requested. A failing page is an
// error; a failing stylesheet is skipped. The text scans run off the main
// thread; everything else, and the completion, on it.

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
    using Outcome = std::variant<QString, WebsiteColors::FetchError>;

    // `done` runs once, never within start(); not after the crawl is destroyed,
    // which cancels the request under way.
    StylesheetCrawl(HTTPClient& http, WebsiteColors::Limits limits,
                    std::function<bool(const HTTPClient::Answer&)> pageIsLocal, std::function<void(Outcome)> done);
    ~StylesheetCrawl();

    void start(const QUrl& page);

private:
    HTTPClient::Request request(const QUrl& url) const;
    void pageAnswered(const QUrl& requested, const HTTPClient::Answer& answer);
    void next();
    void sheetAnswered(const QUrl& requested, const HTTPClient::Answer& answer);
    void afterRequest();
    void fail(const QString& description);
    void finish();

    HTTPClient& m_http;
    const WebsiteColors::Limits m_limits;
    std::function<bool(const HTTPClient::Answer&)> m_pageIsLocal;
    std::function<void(Outcome)> m_done;

    std::unique_ptr<HTTPClient::Pending> m_pending;
    QTimer m_deadline;
    bool m_pageArrived = false;
    bool m_pageIsLocalAddress = false;
    bool m_finished = false;
    QString m_css;
    qint64 m_cssBytes = 0; // the page's CSS and the stylesheets' bytes so far
    QList<QUrl> m_queue;
    QSet<QString> m_visited;
    int m_requests = 0;
    // Read on the main thread only: false once the crawl is gone, so a scan
    // that ends later hands its result to no one.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tessik
