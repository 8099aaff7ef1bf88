// A page snapshot's cost in the tessik-snapshot helper, measured from
// outside on its whole process tree (the helper and every process its web
// engine starts): the peak resident memory of each process, summed; how many
// processes it ran; the time from its start until it has handed over the
// image and ended; and the CPU time the tree used. Each round renders a
// plain page, or a page with a 1 MiB stylesheet, served on 127.0.0.1, with no
// time to settle. With TESSIK_SNAPSHOT_BASELINE naming another build's helper
// (an earlier commit's), that helper takes its turn in every round, first in
// every other one, so both are measured under the same load; the counters
// are medians, and the ratios this build's median over the baseline's. A line
// per benchmark also gives the range of the rounds' ratios. Run by hand:
//   TESSIK_SNAPSHOT_BASELINE=<other build>/application/tessik-snapshot build/bench/bench_app_page_snapshot
// TESSIK_SNAPSHOT_HELPER names the helper measured (by default the one beside
// this program); TESSIK_BENCH_ROUNDS the rounds (20).

#include "support/BenchCoreApplication.h"
#include "support/LocalHTTPServer.h"
#include "support/ProcessTreeMemory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

using tessik::testing::LocalHTTPServer;

namespace {

QCoreApplication& application() {
    return tessik::bench::coreApplication("bench_app_page_snapshot");
}

int rounds() {
    bool ok = false;
    const int given = qEnvironmentVariableIntValue("TESSIK_BENCH_ROUNDS", &ok);
    return ok && given > 0 ? given : 20;
}

QString measuredHelper() {
    const QString given = qEnvironmentVariable("TESSIK_SNAPSHOT_HELPER");
    return given.isEmpty()
               ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessik-snapshot"))
               : given;
}

// The CPU time a process has used so far, in clock ticks; 0 once it is gone.
qint64 cpuTicksOf(qint64 pid) {
    const QList<QByteArray> stat = tessik::testing::statOf(pid);
    // After the command name: state is field 3, utime 14, stime 15.
    return stat.size() > 12 ? stat[11].toLongLong() + stat[12].toLongLong() : 0;
}

// Looks at the tree under `root` every 2 ms on a thread of its own until it
// is dropped, keeping each process's peak memory and CPU time, so the figures
// stand once the tree is gone. What a process did in its last moments may be
// missed, by both helpers alike.
class TreeSampler {
public:
    explicit TreeSampler(qint64 root) : m_root(root) {
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_stopping) {
                for (qint64 pid : tessik::testing::treeOf(m_root)) {
                    Seen& seen = m_seen[pid];
                    seen.peakKiB = std::max(seen.peakKiB, tessik::testing::peakMemoryOf(pid));
                    seen.cpuTicks = std::max(seen.cpuTicks, cpuTicksOf(pid));
                }
                m_wake.wait_for(lock, std::chrono::milliseconds(2), [this] { return m_stopping; });
            }
        });
    }
    ~TreeSampler() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    struct Figures {
        double peakMiB = 0;
        double cpuMilliseconds = 0;
        int processes = 0;
    };
    Figures figures() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        Figures figures;
        qint64 kib = 0;
        qint64 ticks = 0;
        for (const auto& [pid, seen] : m_seen) {
            kib += seen.peakKiB;
            ticks += seen.cpuTicks;
        }
        figures.peakMiB = double(kib) / 1024;
        figures.cpuMilliseconds = double(ticks) * 1000 / double(::sysconf(_SC_CLK_TCK));
        figures.processes = int(m_seen.size());
        return figures;
    }

private:
    struct Seen {
        qint64 peakKiB = 0;
        qint64 cpuTicks = 0;
    };
    qint64 m_root;
    std::map<qint64, Seen> m_seen;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

struct Snapshot {
    double milliseconds = 0;
    TreeSampler::Figures tree;
};

// One snapshot of `url` by `helper`, as the program asks for it (its size
// and bounds, no time to settle); nothing when it gave no image.
std::optional<Snapshot> snapshotBy(const QString& helper, const QUrl& url) {
    QProcess process;
    process.setProgram(helper);
    process.setStandardErrorFile(QProcess::nullDevice());
    std::unique_ptr<TreeSampler> sampler;
    QObject::connect(&process, &QProcess::started,
                     [&] { sampler = std::make_unique<TreeSampler>(process.processId()); });
    QByteArray image;
    QObject::connect(&process, &QProcess::readyReadStandardOutput,
                     [&] { image += process.readAllStandardOutput(); });
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted()) return std::nullopt;
    process.write(url.toEncoded() + "\n30000\n0\n1280\n800\n0\n10000\n" +
                  QByteArray::number(5 * 1024 * 1024) + '\n' + QByteArray::number(2 * 1024 * 1024) + '\n');
    process.closeWriteChannel();
    if (process.state() != QProcess::NotRunning) loop.exec();
    Snapshot snapshot;
    snapshot.milliseconds = double(clock.nsecsElapsed()) / 1e6;
    image += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        !image.startsWith("\x89PNG"))
        return std::nullopt;
    snapshot.tree = sampler->figures();
    return snapshot;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Series {
    std::vector<double> peakMiB, milliseconds, cpuMilliseconds, processes;
    void add(const Snapshot& s) {
        peakMiB.push_back(s.tree.peakMiB);
        milliseconds.push_back(s.milliseconds);
        cpuMilliseconds.push_back(s.tree.cpuMilliseconds);
        processes.push_back(s.tree.processes);
    }
};

// The lowest and highest of the rounds' ratios.
std::pair<double, double> ratioRange(const std::vector<double>& ours, const std::vector<double>& theirs) {
    double low = 1e9;
    double high = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        low = std::min(low, ours[i] / theirs[i]);
        high = std::max(high, ours[i] / theirs[i]);
    }
    return {low, high};
}

void measure(benchmark::State& state, const char* name, const QByteArray& page, const QByteArray& sheet) {
    application();
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    LocalHTTPServer site([&](const QByteArray& request) {
        if (LocalHTTPServer::path(request) == "/sheet.css")
            return "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Length: " +
                   QByteArray::number(sheet.size()) + "\r\nConnection: close\r\n\r\n" + sheet;
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
               QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
    });
    const QUrl url = site.url(QStringLiteral("/"));
    const QString helper = measuredHelper();
    const QString baseline = qEnvironmentVariable("TESSIK_SNAPSHOT_BASELINE");
    if (!QFile::exists(helper)) return state.SkipWithError("no tessik-snapshot to measure");
    if (!baseline.isEmpty() && !QFile::exists(baseline)) return state.SkipWithError("no baseline helper");
    Series ours;
    Series theirs;
    int round = 0;
    for (auto _ : state) {
        std::optional<Snapshot> mine;
        std::optional<Snapshot> other;
        const bool baselineFirst = !baseline.isEmpty() && round++ % 2 == 1;
        if (baselineFirst) other = snapshotBy(baseline, url);
        mine = snapshotBy(helper, url);
        if (!baseline.isEmpty() && !baselineFirst) other = snapshotBy(baseline, url);
        if (!mine || (!baseline.isEmpty() && !other)) return state.SkipWithError("a snapshot gave no image");
        state.SetIterationTime(mine->milliseconds / 1000);
        ours.add(*mine);
        if (other) theirs.add(*other);
    }
    state.counters["peak_MiB"] = median(ours.peakMiB);
    state.counters["cpu_ms"] = median(ours.cpuMilliseconds);
    state.counters["processes"] = median(ours.processes);
    if (baseline.isEmpty()) return;
    state.counters["base_peak_MiB"] = median(theirs.peakMiB);
    state.counters["base_ms"] = median(theirs.milliseconds);
    state.counters["base_cpu_ms"] = median(theirs.cpuMilliseconds);
    state.counters["base_processes"] = median(theirs.processes);
    state.counters["peak_ratio"] = median(ours.peakMiB) / median(theirs.peakMiB);
    state.counters["time_ratio"] = median(ours.milliseconds) / median(theirs.milliseconds);
    state.counters["cpu_ratio"] = median(ours.cpuMilliseconds) / median(theirs.cpuMilliseconds);
    const auto [peakLow, peakHigh] = ratioRange(ours.peakMiB, theirs.peakMiB);
    const auto [timeLow, timeHigh] = ratioRange(ours.milliseconds, theirs.milliseconds);
    const auto [cpuLow, cpuHigh] = ratioRange(ours.cpuMilliseconds, theirs.cpuMilliseconds);
    const auto [fewest, most] = std::minmax_element(ours.processes.begin(), ours.processes.end());
    const auto [baseFewest, baseMost] = std::minmax_element(theirs.processes.begin(), theirs.processes.end());
    std::printf(
        "%s over %zu rounds: median peak %.0f vs %.0f MiB, time %.0f vs %.0f ms, CPU %.0f vs %.0f ms, "
        "processes %.0f-%.0f vs %.0f-%.0f; the rounds' ratios: peak %.2f-%.2f, time %.2f-%.2f, "
        "CPU %.2f-%.2f\n",
        name, ours.peakMiB.size(), median(ours.peakMiB), median(theirs.peakMiB), median(ours.milliseconds),
        median(theirs.milliseconds), median(ours.cpuMilliseconds), median(theirs.cpuMilliseconds), *fewest,
        *most, *baseFewest, *baseMost, peakLow, peakHigh, timeLow, timeHigh, cpuLow, cpuHigh);
}

void BM_PlainPage(benchmark::State& state) {
    measure(
        state, "a plain page",
        "<!doctype html><html><head><title>Plain</title><style>body{background:#2a9d4b;color:#fff}</style>"
        "</head><body><h1>Plain page</h1><p>A paragraph of text.</p></body></html>",
        {});
}

// Rules a MiB long, as a site's bundled stylesheet is.
QByteArray mebibyteSheet() {
    QByteArray css;
    for (int rule = 0; css.size() < 1024 * 1024; ++rule)
        css += ".c" + QByteArray::number(rule) + "{color:#" +
               QByteArray::number(0x100000 + rule * 37 % 0xefffff, 16) + ";margin:0 auto;padding:2px 4px}\n";
    return css;
}

void BM_PageWithAMebibyteSheet(benchmark::State& state) {
    measure(state, "a page with a 1 MiB sheet",
            "<!doctype html><html><head><title>Sheet</title><link rel=stylesheet href=/sheet.css></head>"
            "<body><h1 class=c1>A page with a large stylesheet</h1><p class=c2>Text.</p></body></html>",
            mebibyteSheet());
}

} // namespace

BENCHMARK(BM_PlainPage)->Iterations(rounds())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageWithAMebibyteSheet)->Iterations(rounds())->UseManualTime()->Unit(benchmark::kMillisecond);
