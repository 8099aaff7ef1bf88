#include "StylesheetCrawl.h"

#include "Extract/WebsiteScan.h"
#include "Tokens/TextEncoding.h"

namespace tessik {
namespace {

bool isWeb(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

using LeftOutSheet = WebsiteColors::LeftOutSheet;

struct PageScan {
    std::optional<QString> css;
    QList<QUrl> links;
    QByteArray encoding;
};

struct SheetScan {
    std::optional<QString> text;
    QByteArray encoding;
    QList<QUrl> imports;
    std::optional<LeftOutSheet::Why> leftOut; // why its colours are not all in `text`
};

// Why a sheet whose whole answer did not come is left out, unless what came
// of it is taken (nullopt).
std::optional<LeftOutSheet::Why> whyNotWhole(const HTTPClient::Answer& answer) {
    using Failure = HTTPClient::Failure;
    using Why = LeftOutSheet::Why;
    using Unanswered = HTTPClient::Answer::Unanswered;
    switch (answer.failure) {
    case Failure::none:
        return std::nullopt;
    case Failure::tooLarge:
        return Why::tooLarge;
    case Failure::timedOut:
        return answer.body.isEmpty() ? Why::timedOut : Why::cutOff;
    case Failure::error:
        if (answer.statusError) return std::nullopt;
        // A head came, and then the body stopped.
        if (answer.status != 0) return Why::cutOff;
        switch (answer.unanswered) {
        case Unanswered::noAnswer:
            return Why::noAnswer;
        case Unanswered::tooManyRedirects:
            return Why::tooManyRedirects;
        case Unanswered::refusedAddress:
            return Why::notAllowed;
        case Unanswered::other:
            return Why::failed;
        }
    }
    return Why::failed;
}

} // namespace

// One stylesheet taken from the queue.
struct StylesheetCrawl::Sheet {
    QUrl url;
    QByteArray referrerEncoding;
    std::unique_ptr<HTTPClient::Pending> pending;
    bool done = false; // answered and scanned, failed, or never requested
    qint64 size = 0;   // the body's bytes
    SheetScan scan;    // empty text: skipped, and named when scan.leftOut says why
};

StylesheetCrawl::StylesheetCrawl(HTTPClient& http, WebsiteColors::Limits limits,
                                 std::function<bool(const HTTPClient::Answer&)> pageIsLocal,
                                 std::function<void(Outcome)> done)
    : m_http(http), m_limits(std::move(limits)), m_pageIsLocal(std::move(pageIsLocal)),
      m_done(std::move(done)) {
    m_deadline.setSingleShot(true);
    QObject::connect(&m_deadline, &QTimer::timeout, [this] {
        // The requests under way go, named; the sheets that did come are
        // taken in their order; the crawl ends with what it has.
        for (const auto& sheet : std::as_const(m_sheets)) {
            if (sheet->done)
                take(*sheet);
            else
                m_leftOut << LeftOutSheet{sheet->url, LeftOutSheet::Why::timedOut};
        }
        stopRequests();
        if (!m_pageArrived)
            fail(WebsiteColors::timedOutDescription());
        else
            finish();
    });
}

StylesheetCrawl::~StylesheetCrawl() {
    m_cancel.set();
}

HTTPClient::Request StylesheetCrawl::request(const QUrl& url) const {
    HTTPClient::Request request;
    request.url = url;
    request.headers = {{"User-Agent", WebsiteColors::userAgent}, {"Accept", WebsiteColors::accept}};
    request.timeoutMilliseconds = m_limits.idleMilliseconds;
    // A large page on a slow line may take longer than the idle time-out in
    // all; the crawl's own deadline bounds it.
    request.deadlineMilliseconds = m_limits.deadlineMilliseconds;
    request.maximumRedirects = m_limits.maximumRedirects;
    request.refusedLoopbackPort = m_limits.bridgePort;
    return request;
}

void StylesheetCrawl::start(const QUrl& page) {
    m_deadline.start(m_limits.deadlineMilliseconds);
    m_session = m_http.session();
    HTTPClient::Request get = request(page);
    get.maximumAnswerSize = m_limits.maximumPageBytes;
    get.truncateOverLimit = true;
    // The page the user asked for is fetched wherever it is, but a public
    // page may not redirect onto this computer or its network.
    get.localAddresses = HTTPClient::Request::LocalAddresses::notAfterPublic;
    m_pending =
        m_session->start(get, [this, page](const HTTPClient::Answer& answer) { pageAnswered(page, answer); });
}

void StylesheetCrawl::pageAnswered(const QUrl& requested, const HTTPClient::Answer& answer) {
    m_pending.reset();
    m_pageArrived = true;
    switch (answer.failure) {
    case HTTPClient::Failure::none:
        break;
    case HTTPClient::Failure::timedOut:
        return fail(WebsiteColors::timedOutDescription());
    case HTTPClient::Failure::tooLarge:
        return fail(answer.error);
    case HTTPClient::Failure::error:
        if (!answer.statusError) return fail(answer.error);
        break;
    }
    if (answer.status != 0 && (answer.status < 200 || answer.status > 299))
        return fail(WebsiteColors::badResponseDescription(answer.status));
    const QUrl base = answer.url.isValid() && !answer.url.isEmpty() ? answer.url : requested;
    m_pageIsLocalAddress = m_pageIsLocal ? m_pageIsLocal(answer) : answer.local;
    ExtractionWork::run(
        m_cancel,
        [body = answer.body, contentType = answer.contentType, base, cancel = m_cancel] {
            PageScan scan;
            const TextEncoding::Decoded page = TextEncoding::decodePage(body, contentType);
            if (cancel.isSet()) return scan;
            scan.css = WebsiteScan::pageCSS(page.text);
            if (cancel.isSet()) return scan;
            scan.links = WebsiteScan::stylesheetLinks(page.text, base);
            scan.encoding = page.encoding;
            return scan;
        },
        [this](PageScan scan) {
            if (m_finished) return;
            if (!scan.css) return fail(WebsiteColors::notHTMLDescription());
            m_css = std::move(*scan.css);
            m_cssBytes = m_css.size();
            for (const QUrl& link : scan.links.mid(0, m_limits.maximumLinks))
                m_queue << Queued{link, scan.encoding};
            requestMore();
            takeAnswered();
        });
}

void StylesheetCrawl::requestMore() {
    // However low the bound, the first stylesheet is requested.
    const int maximum = qMax(1, m_limits.maximumSheetRequests);
    while (!m_finished && m_sheets.size() < requestsAhead && m_requests < maximum) {
        Queued next;
        while (!m_queue.isEmpty()) {
            Queued candidate = m_queue.takeFirst();
            if (m_visited.contains(WebsiteScan::addressText(candidate.url))) continue;
            next = std::move(candidate);
            break;
        }
        const QUrl url = next.url;
        if (url.isEmpty()) return;
        m_visited.insert(WebsiteScan::addressText(url));
        ++m_requests;
        auto sheet = std::make_shared<Sheet>();
        sheet->url = url;
        sheet->referrerEncoding = next.referrerEncoding;
        m_sheets.append(sheet);

        // A sheet that may not be requested is skipped like one that failed:
        // other schemes (files, data, resources), and what is left of the
        // room for CSS. The room counts only the sheets taken in so far, so
        // it may yet shrink; takeAnswered holds the sheet to what is left then.
        const qint64 room = qMin(m_limits.maximumSheetBytes, m_limits.maximumCSSBytes - m_cssBytes);
        if (!isWeb(url) || room <= 0) {
            sheet->scan.leftOut = isWeb(url) ? LeftOutSheet::Why::tooLarge : LeftOutSheet::Why::notWeb;
            sheet->done = true;
            continue;
        }
        HTTPClient::Request get = request(url);
        get.maximumAnswerSize = room;
        // A public page may not steer the crawl onto this computer or its network.
        get.localAddresses = m_pageIsLocalAddress ? HTTPClient::Request::LocalAddresses::notAfterPublic
                                                  : HTTPClient::Request::LocalAddresses::refused;
        sheet->pending = m_session->start(
            get, [this, weak = std::weak_ptr<Sheet>(sheet)](const HTTPClient::Answer& answer) {
                if (auto sheet = weak.lock()) sheetAnswered(sheet, answer);
            });
    }
}

void StylesheetCrawl::sheetAnswered(const std::shared_ptr<Sheet>& sheet, const HTTPClient::Answer& answer) {
    sheet->pending.reset();
    // An answer a browser would have read otherwise is not taken as what
    // the lenient reader made of it.
    if (answer.readOtherwise) {
        sheet->scan.leftOut = LeftOutSheet::Why::unreadable;
        sheet->done = true;
        return takeAnswered();
    }
    // The status is not looked at: an error page with a body that reads
    // counts as stylesheet text. Of a sheet that stopped partway, what came
    // is taken: its colours are as good as the whole sheet's.
    const std::optional<LeftOutSheet::Why> notWhole = whyNotWhole(answer);
    if (notWhole && *notWhole != LeftOutSheet::Why::cutOff) {
        sheet->scan.leftOut = notWhole;
        sheet->done = true;
        return takeAnswered();
    }
    sheet->size = answer.body.size();
    // Imports resolve against the address requested, not where a redirect led.
    ExtractionWork::run(
        m_cancel,
        [body = answer.body, contentType = answer.contentType, referrer = sheet->referrerEncoding,
         requested = sheet->url, notWhole, cancel = m_cancel] {
            SheetScan scan;
            if (auto decoded = TextEncoding::decodeStylesheet(body, contentType, referrer)) {
                if (cancel.isSet()) return scan;
                scan.imports = WebsiteScan::imports(decoded->text, requested);
                scan.text = std::move(decoded->text);
                scan.encoding = std::move(decoded->encoding);
                scan.leftOut = notWhole;
            } else {
                scan.leftOut = LeftOutSheet::Why::unreadable;
            }
            return scan;
        },
        [this, weak = std::weak_ptr<Sheet>(sheet)](SheetScan scan) {
            auto sheet = weak.lock();
            if (!sheet || m_finished) return;
            sheet->scan = std::move(scan);
            sheet->done = true;
            takeAnswered();
        });
}

void StylesheetCrawl::take(const Sheet& sheet) {
    const qint64 room = qMin(m_limits.maximumSheetBytes, m_limits.maximumCSSBytes - m_cssBytes);
    std::optional<LeftOutSheet::Why> leftOut = sheet.scan.leftOut;
    if (sheet.scan.text && sheet.size > room) leftOut = LeftOutSheet::Why::tooLarge;
    if (leftOut) m_leftOut << LeftOutSheet{sheet.url, *leftOut};
    if (sheet.scan.text && sheet.size <= room) {
        m_cssBytes += sheet.size;
        m_css += *sheet.scan.text;
        m_css += QLatin1Char('\n');
        for (const QUrl& target : sheet.scan.imports)
            if (!m_visited.contains(WebsiteScan::addressText(target)))
                m_queue.append(Queued{target, sheet.scan.encoding});
    }
}

void StylesheetCrawl::takeAnswered() {
    while (!m_finished && !m_sheets.isEmpty() && m_sheets.first()->done) {
        take(*m_sheets.takeFirst());
        requestMore();
    }
    // Nothing under way and nothing more to request: the crawl is over.
    if (!m_finished && m_sheets.isEmpty()) finish();
}

void StylesheetCrawl::stopRequests() {
    m_pending.reset();
    m_sheets.clear();
    // The helper goes with the session, at once.
    m_session.reset();
}

void StylesheetCrawl::fail(const QString& description) {
    if (m_finished) return;
    m_finished = true;
    m_deadline.stop();
    stopRequests();
    if (m_done) m_done(WebsiteColors::FetchError{description});
}

void StylesheetCrawl::finish() {
    if (m_finished) return;
    m_finished = true;
    m_deadline.stop();
    stopRequests();
    if (m_done) m_done(Gathered{std::move(m_css), std::move(m_leftOut)});
}

} // namespace tessik
