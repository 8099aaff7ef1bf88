// The bridge under load, driven by ApacheBench (apache2-utils) as outside
// clients: many concurrent /ping requests must all be answered, also while
// 100 idle connections and a client sending one byte a second are open, and
// those must be gone once their deadline has passed; and the palette list of
// a 200-palette library, kept between requests or written afresh for each.
// Run by hand:
//   build/bench/bench_app_bridge_load
#include "Bridge/BridgeServer.h"
#include "Bridge/HTTPRequest.h"
#include "Color/ColorValue.h"
#include "Foundation/Clock.h"
#include "Foundation/DebounceTimer.h"
#include "Palettes/FileStore.h"
#include "State/Library.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include "Foundation/ManualClock.h"
#include "Foundation/ManualDebounceTimer.h"
#include "support/BenchCoreApplication.h"
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace tessik;

namespace {

QCoreApplication& application() {
    return bench::coreApplication("bench_app_bridge_load");
}

void turnEventLoop(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

struct Rig {
    QTemporaryDir dir;
    FileStore store{dir.path()};
    ManualClock clock;
    std::unique_ptr<Library> library;
    BridgeServer server{0};

    Rig() {
        application();
        Library::Services services;
        services.clock = &clock;
        services.flushTimer = std::make_unique<ManualDebounceTimer>(clock);
        library = std::make_unique<Library>(store, 200, std::move(services));
        server.library = library.get();
        server.start();
    }
};

// A plain client socket; the server runs on this thread, so connecting and
// waiting keep its event loop turning.
struct Client {
    int fd = -1;
    explicit Client(quint16 port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        for (int i = 0; i < 1000; ++i) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 0) > 0) break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
    }
    ~Client() { ::close(fd); }
    void send(char byte) { ::send(fd, &byte, 1, MSG_NOSIGNAL); }
    // The server has closed this connection (end of stream or reset).
    bool isClosed() {
        char byte;
        const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
};

struct ABResult {
    bool ran = false;
    double complete = 0;
    double failed = 0;
    double non2xx = 0;
    double perSecond = 0;
    double p99 = 0; // milliseconds
};

// ApacheBench against `path`, with the event loop turning while it runs.
ABResult runAB(quint16 port, int requests, int concurrency, const QString& path = QStringLiteral("/ping")) {
    ABResult result;
    QProcess ab;
    ab.start(QStringLiteral("ab"),
             {"-q", "-s", "20", "-n", QString::number(requests), "-c", QString::number(concurrency),
              QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)});
    if (!ab.waitForStarted(5000)) return result;
    while (ab.state() != QProcess::NotRunning)
        turnEventLoop(5);
    const QString output = QString::fromUtf8(ab.readAllStandardOutput());
    auto number = [&](const char* label) {
        const auto match =
            QRegularExpression(QString::fromLatin1(label) + QStringLiteral(":\\s+([0-9.]+)")).match(output);
        return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
    };
    result.ran = ab.exitCode() == 0;
    result.complete = number("Complete requests");
    result.failed = number("Failed requests");
    result.non2xx = number("Non-2xx responses");
    result.perSecond = number("Requests per second");
    const auto p99 = QRegularExpression(QStringLiteral("\\n\\s*99%\\s+([0-9]+)")).match(output);
    if (p99.hasMatch()) result.p99 = p99.captured(1).toDouble();
    return result;
}

bool haveAB() {
    return !QStandardPaths::findExecutable(QStringLiteral("ab")).isEmpty();
}

void pingUnderLoad(benchmark::State& state) {
    if (!haveAB()) return state.SkipWithError("ab (apache2-utils) is not installed");
    Rig rig;
    ABResult result;
    for (auto _ : state)
        result = runAB(rig.server.serverPort(), 5000, int(state.range(0)));
    if (!result.ran) return state.SkipWithError("ab failed");
    state.counters["complete"] = result.complete;
    state.counters["failed"] = result.failed;
    state.counters["non2xx"] = result.non2xx;
    state.counters["requests_per_s"] = result.perSecond;
}
BENCHMARK(pingUnderLoad)->Arg(10)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void pingBesideIdleAndTricklingClients(benchmark::State& state) {
    if (!haveAB()) return state.SkipWithError("ab (apache2-utils) is not installed");
    Rig rig;
    const quint16 port = rig.server.serverPort();
    ABResult result;
    double idleClosed = 0;
    double trickleClosed = 0;
    double openAfter = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Client>> idle;
        for (int i = 0; i < 100; ++i)
            idle.push_back(std::make_unique<Client>(port));
        Client trickle(port);
        QElapsedTimer since; // the last of them is accepted within this
        since.start();
        const QByteArray request =
            "GET /ping HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n";
        qsizetype sent = 0;
        QTimer drip;
        QObject::connect(&drip, &QTimer::timeout, [&] {
            if (sent < request.size()) trickle.send(request[sent++]);
        });
        drip.start(1000);

        result = runAB(port, 2000, 50);

        // Past the deadline of the last of them, all are gone.
        turnEventLoop(int(BridgeServer::requestDeadlineMilliseconds + 1000 - since.elapsed()));
        drip.stop();
        idleClosed = 0;
        for (const auto& client : idle)
            idleClosed += client->isClosed();
        trickleClosed = trickle.isClosed();
        openAfter = rig.server.openConnectionsForTesting();
    }
    if (!result.ran) return state.SkipWithError("ab failed");
    state.counters["complete"] = result.complete;
    state.counters["failed"] = result.failed;
    state.counters["requests_per_s"] = result.perSecond;
    state.counters["idle_closed_of_100"] = idleClosed;
    state.counters["trickle_closed"] = trickleClosed;
    state.counters["open_after_deadline"] = openAfter;
    if (result.failed > 0 || result.complete < 2000 || idleClosed < 100 || !trickleClosed || openAfter > 0)
        state.SkipWithError("a client was refused or a slow one outlived its deadline");
}
BENCHMARK(pingBesideIdleAndTricklingClients)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 200 palettes of 12 swatches each, as a designer's library might hold.
void fillLibrary(Library& library) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int p = 0; p < 200; ++p) {
        QList<Swatch> swatches;
        for (int s = 0; s < 12; ++s)
            swatches.append(Swatch(QUuid::createUuid(), ColorValue::sRGB(p / 200.0, s / 12.0, 0.5),
                                   QStringLiteral("Tone %1").arg(s), QString(), now));
        library.insert(Palette(QUuid::createUuid(), QStringLiteral("Palette %1").arg(p), QString(), swatches,
                               {}, now, now),
                       QStringLiteral("Add Palette"));
    }
}

// One GET /palettes answered in this process. Argument 1: the library signals
// a change before each request, so the list is written afresh every time (as
// it was for every request before the list was kept).
void paletteList(benchmark::State& state) {
    Rig rig;
    fillLibrary(*rig.library);
    const auto request = HTTPRequest::parseForTesting("GET /palettes HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const bool changed = state.range(0) == 1;
    qint64 bytes = 0;
    for (auto _ : state) {
        if (changed) emit rig.library->palettesChanged();
        bytes = rig.server.handle(*request).bytes().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
    state.counters["builds"] = double(rig.server.paletteListBuildsForTesting());
}
BENCHMARK(paletteList)->ArgName("changed_each_time")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 50 clients at once. Argument 1: the library signals a change on every turn
// of the event loop, so (nearly) every request writes the list afresh.
void paletteListUnderLoad(benchmark::State& state) {
    if (!haveAB()) return state.SkipWithError("ab (apache2-utils) is not installed");
    Rig rig;
    fillLibrary(*rig.library);
    QTimer change;
    QObject::connect(&change, &QTimer::timeout, rig.library.get(), &Library::palettesChanged);
    if (state.range(0) == 1) change.start(0);
    ABResult result;
    for (auto _ : state)
        result = runAB(rig.server.serverPort(), 5000, 50, QStringLiteral("/palettes"));
    if (!result.ran) return state.SkipWithError("ab failed");
    state.counters["complete"] = result.complete;
    state.counters["failed"] = result.failed;
    state.counters["requests_per_s"] = result.perSecond;
    state.counters["p99_ms"] = result.p99;
}
BENCHMARK(paletteListUnderLoad)
    ->ArgName("changed_each_turn")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
