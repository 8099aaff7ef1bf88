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

// The counted stylesheet colours of a page and an image of the rendered page.
struct Result {
    std::vector<CSSColorCensus::Entry> entries; // the census's order, most used first
    std::optional<QImage> snapshot;             // none when the page could not be rendered in time
    // Why there is no snapshot.
    PageSnapshot::Failure snapshotFailure = PageSnapshot::Failure::unknown;
    // The stylesheets that came but could not be read (their colours are
    // not counted), in the order they were requested.
    QList<QUrl> unreadableSheets;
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
using WebsiteFetchCompletion = std::function<void(const WebsiteFetchOutcome&)>;
// Starts a fetch of an absolute address; the completion runs once on the
// main thread, never before the call returns.
using WebsiteFetcher = std::function<std::unique_ptr<WebsiteFetchHandle>(const QUrl&, WebsiteFetchCompletion)>;

} // namespace tessik
