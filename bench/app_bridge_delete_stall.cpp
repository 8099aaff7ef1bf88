// A bridge DELETE sent while a very large palette's save is being written:
// the delete's file goes behind that write, and its answer waits for it,
// but the program must not. Clients on threads of their own send the DELETE
// and ping the bridge every 20 ms until the DELETE is answered; the slowest
// ping is the longest the program kept a client waiting. Target: no ping
// over 100 ms. Run by hand:
//   build/bench/bench_app_bridge_delete_stall
#include "Bridge/BridgeServer.h"
#include "Color/ColorValue.h"
#include "Palettes/FileStore.h"
#include "Palettes/JSONCoding.h"
#include "State/Library.h"
#include "support/EventLoopStall.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "support/BenchCoreApplication.h"

using namespace tessik;

namespace {

QCoreApplication& application() {
    return bench::coreApplication("bench_app_bridge_delete_stall");
}

// One request on a blocking socket; the status, or 0 when none came.
int request(quint16 port, const QByteArray& method, const QByteArray& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return 0;
    }
    const QByteArray bytes = method + ' ' + path +
                             " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                             "\r\nContent-Length: 0\r\n\r\n";
    ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    QByteArray answer;
    char chunk[4096];
    for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
        answer.append(chunk, n);
    ::close(fd);
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

void deleteWhileALargeSaveIsWritten(benchmark::State& state) {
    application();
    const int swatchCount = int(state.range(0));
    // In the build tree rather than /tmp, which may be a RAM disk.
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/bridge-delete-XXXXXX"));
    FileStore store(dir.path());
    Library library(store, 200); // the real save delay on the event loop
    BridgeServer bridge(0);
    bridge.library = &library;
    bridge.start();
    const quint16 port = bridge.serverPort();

    const Palette large = library.addPalette(QStringLiteral("Large"));
    library.updatePalette(large.id, QStringLiteral("Fill"), std::nullopt, [&](Palette& palette) {
        for (int i = 0; i < swatchCount; ++i)
            palette.swatches.append(Swatch(QUuid::createUuid(), ColorValue::sRGB8(i % 256, i / 256 % 256, 7),
                                           QStringLiteral("Swatch %1").arg(i), QString(),
                                           QDateTime::currentDateTimeUtc()));
    });
    library.flush();

    double worstPing = 0;
    double deleteAnswer = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        const Palette small = library.addPalette(QStringLiteral("Small"));
        library.flush();
        library.updatePalette(large.id, QStringLiteral("Rename"), std::nullopt, [&](Palette& palette) {
            palette.name = QStringLiteral("Large %1").arg(round);
        });
        // The save delay passes and the large palette's write begins.
        if (!bench::EventLoopStall::runUntil([&] { return library.isWriting(); })) {
            state.SkipWithError("the save did not start");
            return;
        }
        std::atomic<bool> answered{false};
        std::atomic<int> status{0};
        std::atomic<qint64> slowest{0};
        std::atomic<int> pings{0};
        QElapsedTimer sinceDelete;
        sinceDelete.start();
        std::thread deleting([&] {
            status = request(port, "DELETE", "/palettes/" + JSONCoding::uuidText(small.id).toLatin1());
            deleteAnswer = double(sinceDelete.elapsed());
            answered = true;
        });
        std::thread pinging([&] {
            while (!answered) {
                QElapsedTimer timer;
                timer.start();
                if (request(port, "GET", "/ping") != 200) return;
                slowest = std::max<qint64>(slowest, timer.elapsed());
                ++pings;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        bench::EventLoopStall::runUntil([&] { return answered.load(); });
        pinging.join();
        deleting.join();
        if (status != 200) {
            state.SkipWithError("the delete was not answered with 200");
            return;
        }
        worstPing = std::max(worstPing, double(slowest));
        state.counters["pings"] = double(pings.load());
        library.flush();
    }
    state.counters["worst_ping_ms"] = worstPing;
    state.counters["delete_answer_ms"] = deleteAnswer;
    if (worstPing > 100) state.SkipWithError("a ping waited over 100 ms");
}

} // namespace

BENCHMARK(deleteWhileALargeSaveIsWritten)->Arg(150000)->Iterations(3)->Unit(benchmark::kMillisecond);
