// A website fetch's crawl of 30 local stylesheets through the program's HTTP
// path (one tessik-fetch helper per request) against a server on 127.0.0.1,
// and the text scans over a page at the size cap. Run by hand:
//   build/bench/bench_app_website_fetch
#include "Extract/StylesheetCrawl.h"
#include "Extract/WebsiteScan.h"
#include "Platform/Network.h"
#include "support/LocalHTTPServer.h"

#include <QCoreApplication>
#include <QThread>
#include <benchmark/benchmark.h>
#include <optional>

using namespace tessik;
using tessik::testing::LocalHTTPServer;

namespace {

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "bench_app_website_fetch";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

QByteArray sheet(int n) {
    QByteArray css;
    for (int rule = 0; rule < 400; ++rule)
        css += ".c" + QByteArray::number(n) + "-" + QByteArray::number(rule) + "{color:#" +
               QByteArray::number(0x100000 + n * 4099 + rule * 31, 16).right(6) + ";margin:0 auto}\n";
    return css;
}

// 25 linked sheets; the first five import one more each: 30 requests.
void BM_CrawlOf30LocalSheets(benchmark::State& state) {
    application();
    QHash<QByteArray, QByteArray> answers;
    QByteArray page = "<html><head><style>body{color:#333}</style>";
    for (int i = 0; i < 25; ++i) {
        page += "<link rel=\"stylesheet\" href=\"/s" + QByteArray::number(i) + ".css\">";
        answers["/s" + QByteArray::number(i) + ".css"] =
            (i < 5 ? "@import \"/i" + QByteArray::number(i) + ".css\";\n" : QByteArray()) + sheet(i);
        if (i < 5) answers["/i" + QByteArray::number(i) + ".css"] = sheet(100 + i);
    }
    answers["/"] = page + "</head><body></body></html>";
    LocalHTTPServer server([&](const QByteArray& request) {
        return LocalHTTPServer::response(200, "OK", answers.value(LocalHTTPServer::path(request)));
    });
    qint64 bytes = 0;
    for (auto _ : state) {
        std::optional<StylesheetCrawl::Outcome> outcome;
        StylesheetCrawl crawl(NetworkServices::shared().http(), {}, {},
                              [&](StylesheetCrawl::Outcome result) { outcome = std::move(result); });
        crawl.start(server.url(QStringLiteral("/")));
        while (!outcome) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!outcome) QThread::usleep(200);
        }
        if (!std::holds_alternative<QString>(*outcome)) {
            state.SkipWithError("the crawl failed");
            break;
        }
        bytes += std::get<QString>(*outcome).size();
    }
    state.counters["requests"] = double(server.requests.size()) / double(state.iterations());
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_CrawlOf30LocalSheets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The page's own scans over 5 MiB of markup with styles and links throughout.
void BM_ScanOfAPageAtTheSizeCap(benchmark::State& state) {
    QString page;
    for (int i = 0; page.size() < 5 * 1024 * 1024; ++i)
        page += QStringLiteral("<div class=\"item\" style=\"color:#%1;padding:4px\"><p>Some text of item %2</p></div>\n"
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

} // namespace
