// A website fetch's crawl of a page and 30 local stylesheets through the
// program's HTTP path (one tessik-fetch helper for the crawl) against a
// keep-alive server on 127.0.0.1, beside curl fetching the same addresses
// over one connection; and the text scans over a page at the size cap. Run
// by hand:
//   build/bench/bench_app_website_fetch
#include "Extract/StylesheetCrawl.h"
#include "Extract/WebsiteScan.h"
#include "Platform/Network.h"
#include "support/KeepAliveServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <benchmark/benchmark.h>

#include "support/BenchCoreApplication.h"
#include <optional>

using namespace tessik;
using tessik::bench::KeepAliveServer;

namespace {

QCoreApplication& application() {
    return bench::coreApplication("bench_app_website_fetch");
}

QByteArray sheet(int n) {
    QByteArray css;
    for (int rule = 0; rule < 400; ++rule)
        css += ".c" + QByteArray::number(n) + "-" + QByteArray::number(rule) + "{color:#" +
               QByteArray::number(0x100000 + n * 4099 + rule * 31, 16).right(6) + ";margin:0 auto}\n";
    return css;
}

// 25 linked sheets, the first five importing one more each: the page and
// 30 sheets, 31 requests, served on 127.0.0.1 over keep-alive connections.
QHash<QByteArray, QByteArray> site() {
    QHash<QByteArray, QByteArray> bodies;
    QByteArray page = "<html><head><style>body{color:#333}</style>";
    for (int i = 0; i < 25; ++i) {
        page += "<link rel=\"stylesheet\" href=\"/s" + QByteArray::number(i) + ".css\">";
        bodies["/s" + QByteArray::number(i) + ".css"] =
            (i < 5 ? "@import \"/i" + QByteArray::number(i) + ".css\";\n" : QByteArray()) + sheet(i);
        if (i < 5) bodies["/i" + QByteArray::number(i) + ".css"] = sheet(100 + i);
    }
    bodies["/"] = page + "</head><body></body></html>";
    return bodies;
}

double milliseconds(KeepAliveServer::Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

// The whole crawl through the program's HTTP path (the tessik-fetch helper),
// page included. Counters: requests per crawl, and how long after the page's
// answer went out the first sheet's request arrived.
void BM_CrawlOf31Requests(benchmark::State& state) {
    application();
    KeepAliveServer server(site());
    const QUrl page(QStringLiteral("http://127.0.0.1:%1/").arg(server.port()));
    qint64 bytes = 0;
    double firstSheet = 0;
    size_t requests = 0;
    for (auto _ : state) {
        std::optional<StylesheetCrawl::Outcome> outcome;
        // Waits in the event loop as the program does, not spinning beside the crawl.
        QEventLoop loop;
        StylesheetCrawl crawl(NetworkServices::shared().http(), {}, {}, [&](StylesheetCrawl::Outcome result) {
            outcome = std::move(result);
            loop.quit();
        });
        crawl.start(page);
        loop.exec();
        if (!std::holds_alternative<StylesheetCrawl::Gathered>(*outcome)) {
            state.SkipWithError("the crawl failed");
            break;
        }
        bytes += std::get<StylesheetCrawl::Gathered>(*outcome).css.size();
        const auto events = server.takeEvents();
        requests += events.size();
        if (events.size() > 1) firstSheet += milliseconds(events[1].arrived - events[0].answered);
    }
    state.counters["requests"] = double(requests) / double(state.iterations());
    state.counters["first_sheet_ms"] = firstSheet / double(state.iterations());
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_CrawlOf31Requests)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The baseline: curl fetching the same 31 addresses in the crawl's order over
// one connection, one after the other, process start included.
void BM_CurlOf31RequestsOverOneConnection(benchmark::State& state) {
    application();
    const QHash<QByteArray, QByteArray> bodies = site();
    KeepAliveServer server(bodies);
    QStringList urls{QStringLiteral("http://127.0.0.1:%1/").arg(server.port())};
    for (int i = 0; i < 25; ++i)
        urls << QStringLiteral("http://127.0.0.1:%1/s%2.css").arg(server.port()).arg(i);
    for (int i = 0; i < 5; ++i)
        urls << QStringLiteral("http://127.0.0.1:%1/i%2.css").arg(server.port()).arg(i);
    size_t requests = 0;
    for (auto _ : state) {
        QProcess curl;
        curl.setStandardOutputFile(QProcess::nullDevice());
        curl.start(QStringLiteral("curl"),
                   QStringList{QStringLiteral("--silent"), QStringLiteral("--fail")} + urls);
        if (!curl.waitForFinished(30000) || curl.exitCode() != 0) {
            state.SkipWithError("curl failed (is it installed?)");
            break;
        }
        requests += server.takeEvents().size();
    }
    state.counters["requests"] = double(requests) / double(state.iterations());
}
BENCHMARK(BM_CurlOf31RequestsOverOneConnection)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// For comparison, what the crawl's transport cost before sessions: the same
// 31 addresses one after the other, each in a helper of its own.
void BM_31RequestsOneHelperEach(benchmark::State& state) {
    application();
    KeepAliveServer server(site());
    QList<QUrl> urls{QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.port()))};
    for (int i = 0; i < 25; ++i)
        urls << QUrl(QStringLiteral("http://127.0.0.1:%1/s%2.css").arg(server.port()).arg(i));
    for (int i = 0; i < 5; ++i)
        urls << QUrl(QStringLiteral("http://127.0.0.1:%1/i%2.css").arg(server.port()).arg(i));
    HTTPClient& http = NetworkServices::shared().http();
    for (auto _ : state) {
        for (const QUrl& url : urls) {
            HTTPClient::Request request;
            request.url = url;
            QEventLoop loop;
            http.send(request, [&](const HTTPClient::Answer&) { loop.quit(); });
            loop.exec();
        }
        server.takeEvents();
    }
}
BENCHMARK(BM_31RequestsOneHelperEach)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The page's own scans over 5 MiB of markup with styles and links throughout.
void BM_ScanOfAPageAtTheSizeCap(benchmark::State& state) {
    QString page;
    for (int i = 0; page.size() < 5 * 1024 * 1024; ++i)
        page += QStringLiteral(
                    "<div class=\"item\" style=\"color:#%1;padding:4px\"><p>Some text of item %2</p></div>\n"
                    "<link rel=\"stylesheet\" href=\"/s%2.css\">\n<style>.x%2{color:red}</style>\n")
                    .arg(i % 0xffffff, 6, 16, QLatin1Char('0'))
                    .arg(i);
    const QUrl base(QStringLiteral("https://example.test/"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(WebsiteScan::pageCSS(page));
        benchmark::DoNotOptimize(WebsiteScan::stylesheetLinks(page, base));
    }
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
BENCHMARK(BM_ScanOfAPageAtTheSizeCap)->Unit(benchmark::kMillisecond);

// The same scans over 1 MiB of openings that never end: link tags without
// a ">", style blocks without a closing. Each should take about as long as
// markup of its size.
void scanOfOpenings(benchmark::State& state, const QString& opening) {
    const QString page = opening.repeated(1024 * 1024 / opening.size());
    const QUrl base(QStringLiteral("https://example.test/"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(WebsiteScan::pageCSS(page));
        benchmark::DoNotOptimize(WebsiteScan::stylesheetLinks(page, base));
    }
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
void BM_ScanOfLinkOpenings1MiB(benchmark::State& state) {
    scanOfOpenings(state, QStringLiteral("<link "));
}
void BM_ScanOfStyleOpenings1MiB(benchmark::State& state) {
    scanOfOpenings(state, QStringLiteral("<style>"));
}
void BM_ScanOfStyleTagsWithoutEnd1MiB(benchmark::State& state) {
    scanOfOpenings(state, QStringLiteral("<style "));
}
BENCHMARK(BM_ScanOfLinkOpenings1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanOfStyleOpenings1MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanOfStyleTagsWithoutEnd1MiB)->Unit(benchmark::kMillisecond);

} // namespace
