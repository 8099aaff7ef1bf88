#pragma once

// The website source of the extraction sheet: gathers the CSS a page uses
// (its style blocks and style attributes, the stylesheets it links and those
// they import), counts its colours with the stylesheet colour census, and
// takes an image of the rendered page alongside. `fetch` fits a
// `WebsiteFetcher`; dropping its handle cancels the crawl and the snapshot.

#include "Extract/WebsiteFetching.h"
#include "Platform/HTTPClient.h"
#include "Platform/PageSnapshot.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

namespace tessik::WebsiteColors {

// Every time-out and bound of one fetch.
struct Limits {
    int idleMilliseconds = 10000;     // one request without data
    int deadlineMilliseconds = 60000; // the page and the whole crawl; the crawl then ends with what it has
    int maximumLinks = 25;            // stylesheet links of the page that start the crawl
    int maximumSheetRequests = 30;
    int maximumRedirects = 10;
    qint64 maximumPageBytes = 5 * 1024 * 1024;  // the page is cut here
    qint64 maximumSheetBytes = 2 * 1024 * 1024; // a larger sheet is skipped
    qint64 maximumCSSBytes = 16 * 1024 * 1024;  // all CSS; a sheet past it is skipped
    // The design-tool bridge's port: never requested on loopback, by the
    // crawl nor by the page in its snapshot. The program gives the port its
    // bridge listens on.
    quint16 bridgePort = 48123;
    PageSnapshot::Options snapshot;
};

// What a fetch works with.
struct Services {
    HTTPClient* http = nullptr;
    PageSnapshot* snapshot = nullptr;
    // Whether the page answered from this computer or its network (then its
    // stylesheets may be there too). Empty: what the HTTP client found.
    std::function<bool(const HTTPClient::Answer& page)> pageIsLocal;
};

// The headers every request of the crawl carries.
inline constexpr const char* userAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 "
    "Safari/605.1.15";
inline constexpr const char* accept = "text/html,text/css,*/*;q=0.8";

// The errors' texts.
QString badResponseDescription(int status);
QString notHTMLDescription();
QString notWebAddressDescription();
QString timedOutDescription();
// What the sheet says of a stylesheet left out (or cut off), the address as shown.
QString leftOutSheetDescription(const QString& address, LeftOutSheet::Why why);

// With the program's HTTP client, page snapshot and the usual limits, kept
// from the bridge listening on `bridgePort`.
std::unique_ptr<WebsiteFetchHandle> fetch(const QUrl& url, WebsiteFetchCompletion done, quint16 bridgePort);
// With the given services and limits.
std::unique_ptr<WebsiteFetchHandle> fetchWith(const QUrl& url, WebsiteFetchCompletion done,
                                              const Services& services, const Limits& limits);

} // namespace tessik::WebsiteColors
