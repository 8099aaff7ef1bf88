#pragma once

// What the extraction sheet needs of a website fetch: start one for an
// address, learn its outcome once on the main thread, and cancel it by
// dropping the handle. The sheet's model takes a `WebsiteFetcher` so tests
// can hand it a fake; the program passes `WebsiteColors::fetch`.

#include "Platform/PageSnapshot.h"
#include "Tokens/CSSColorCensus.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tessik {

namespace WebsiteColors {

// A stylesheet of the page whose colours are not all counted, and why.
struct LeftOutSheet {
    enum class Why {
        unreadable, // it came, but as bytes no encoding reads, or as an answer a browser reads otherwise
        timedOut,   // nothing of it came in time
        cutOff,     // it stopped partway; the colours that came are counted
        noAnswer,   // no answer: refused, no such host, closed before a head came
        tooManyRedirects,
        tooLarge,   // past the bound of one sheet or of all the page's CSS
        notAllowed, // at a place the page may not lead the crawl (this computer for a public page, the
                    // bridge)
        notWeb,     // not an http or https address
        failed,     // any other failure (a secure connection that failed, an answer no HTTP server gives)
    };
    QUrl url;
    Why why = Why::unreadable;
    bool operator==(const LeftOutSheet&) const = default;
};

// The counted stylesheet colours of a page and an image of the rendered page.
struct Result {
    std::vector<CSSColorCensus::Entry> entries; // the census's order, most used first
    std::optional<QImage> snapshot;             // none when the page could not be rendered in time
    // Why there is no snapshot.
    PageSnapshot::Failure snapshotFailure = PageSnapshot::Failure::unknown;
    // The stylesheets whose colours are not all counted, in the order they
    // were requested.
    QList<LeftOutSheet> leftOutSheets;
};

// A failed fetch, with the text shown to the user.
struct FetchError {
    QString errorDescription;
};

} // namespace WebsiteColors

// One running fetch. Destroying it cancels the fetch: its completion is then
// never called.
class WebsiteFetchHandle {
public:
    virtual ~WebsiteFetchHandle() = default;
};

using WebsiteFetchOutcome = std::variant<WebsiteColors::Result, WebsiteColors::FetchError>;
// The outcome is the completion's to keep: a census of a hundred thousand
// colours is moved into the sheet, not copied on the main thread.
using WebsiteFetchCompletion = std::function<void(WebsiteFetchOutcome)>;
// Starts a fetch of an absolute address; the completion runs once on the
// main thread, never before the call returns.
using WebsiteFetcher =
    std::function<std::unique_ptr<WebsiteFetchHandle>(const QUrl&, WebsiteFetchCompletion)>;

} // namespace tessik
