// The memory ceiling's watch: it sums a tree's processes, ends the tree
// once the sum passes the ceiling (not at it), says so before the tree
// ends, and looks no more after that, after the tree is gone or after it
// is stopped; and the /proc reader finds a real tree, a process that left
// the group included, and ends all of it.

#include "Platform/MemoryCeiling.h"
#include "support/ProcessTreeMemory.h"
#include "support/WaitUntil.h"

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <unistd.h>

using namespace tessik;
using tessik::testing::waitUntil;

namespace {

// A tree whose members' memory follows a script, one entry a look (the
// last repeats); it records what the watch did.
class ScriptedTree final : public ProcessTree {
public:
    explicit ScriptedTree(std::vector<std::vector<qint64>> looks) : m_looks(std::move(looks)) {}

    std::vector<Member> members() override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The first look repeats until the test has the watch in hand.
        const size_t at = holding ? 0 : std::min(size_t(looked), m_looks.size() - 1);
        if (!holding) ++looked;
        std::vector<Member> members;
        for (qint64 bytes : m_looks[at])
            members.push_back({qint64(members.size() + 1), bytes});
        return members;
    }
    void killAll() override {
        passedWhenKilled = watch.load() && watch.load()->passed();
        ++kills;
    }

    std::atomic<int> looked{0};
    std::atomic<int> kills{0};
    std::atomic<bool> passedWhenKilled{false};
    std::atomic<MemoryWatch*> watch{nullptr};
    std::atomic<bool> holding{true};

private:
    std::mutex m_mutex;
    std::vector<std::vector<qint64>> m_looks;
};

struct Watched {
    ScriptedTree* tree;
    std::unique_ptr<MemoryWatch> watch;
};
Watched watching(std::vector<std::vector<qint64>> looks, qint64 ceiling) {
    auto tree = std::make_unique<ScriptedTree>(std::move(looks));
    ScriptedTree* seen = tree.get();
    auto watch =
        std::make_unique<MemoryWatch>(std::move(tree), MemoryCeiling(ceiling), std::chrono::milliseconds(1));
    seen->watch = watch.get();
    seen->holding = false;
    return {seen, std::move(watch)};
}

TEST(MemoryWatchTest, EndsTheTreeOnceItsProcessesTogetherPassTheCeiling) {
    // One process under the ceiling, two at it, two past it by one byte.
    Watched w = watching({{100}, {200, 150}, {200, 151}, {10}}, 350);
    ASSERT_TRUE(waitUntil([&] { return w.tree->kills > 0; }, 10000));
    w.watch->stop();
    EXPECT_EQ(w.tree->looked, 3);
    EXPECT_EQ(w.tree->kills, 1);
    EXPECT_TRUE(w.watch->passed());
    EXPECT_TRUE(w.tree->passedWhenKilled) << "the reason must be there before the tree ends";
}

TEST(MemoryWatchTest, StopsWithoutEndingWhenTheTreeIsGoneOrTheWatchIsStopped) {
    Watched gone = watching({{100, 100}, {}}, 350);
    ASSERT_TRUE(waitUntil([&] { return gone.tree->looked >= 2; }, 10000));
    gone.watch->stop();
    EXPECT_EQ(gone.tree->looked, 2) << "looked again after the tree was gone";

    Watched stopped = watching({{100}}, 350);
    ASSERT_TRUE(waitUntil([&] { return stopped.tree->looked >= 3; }, 10000));
    stopped.watch->stop();

    for (const Watched* w : {&gone, &stopped}) {
        EXPECT_EQ(w->tree->kills, 0);
        EXPECT_FALSE(w->watch->passed());
    }
}

// A real tree in a group of its own, as the program starts its helper: a
// shell that keeps a child in the group and one that left it (setsid), then
// becomes a Python process holding 96 MiB. With a 64 MiB ceiling all three end.
TEST(SystemProcessTreeTest, FindsTheWholeTreeAndEndsAllOfIt) {
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("setsid")).isEmpty())
        GTEST_SKIP() << "python3 or setsid is missing";
    QProcess root;
    root.setChildProcessModifier([] { ::setpgid(0, 0); });
    root.start(QStringLiteral("sh"),
               {QStringLiteral("-c"),
                QStringLiteral("sleep 1000 & echo $!; setsid sleep 1000 & echo $!; "
                               "exec python3 -c 'import sys; kept = b\"x\" * (96 << 20); print(\"full\", "
                               "flush=True); sys.stdin.read()'")});
    ASSERT_TRUE(root.waitForStarted());
    QByteArray said;
    ASSERT_TRUE(waitUntil(
        [&] {
            said += root.readAllStandardOutput();
            return said.contains("full");
        },
        60000));
    const QList<QByteArray> lines = said.split('\n');
    const qint64 inGroup = lines.value(0).toLongLong();
    const qint64 leftGroup = lines.value(1).toLongLong();
    ASSERT_GT(inGroup, 0);
    ASSERT_GT(leftGroup, 0);

    SystemProcessTree tree(root.processId());
    std::vector<qint64> found;
    qint64 total = 0;
    for (const ProcessTree::Member& member : tree.members()) {
        found.push_back(member.pid);
        total += member.residentBytes;
    }
    EXPECT_NE(std::find(found.begin(), found.end(), root.processId()), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), inGroup), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), leftGroup), found.end());
    EXPECT_GT(total, 96LL << 20);

    MemoryWatch watch(std::make_unique<SystemProcessTree>(root.processId()), MemoryCeiling(64LL << 20),
                      std::chrono::milliseconds(10));
    EXPECT_TRUE(root.waitForFinished(30000));
    EXPECT_EQ(root.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(watch.passed());
    EXPECT_TRUE(waitUntil(
        [&] { return !tessik::testing::running(inGroup) && !tessik::testing::running(leftGroup); }, 30000))
        << "a child of the tree was left running";
}

} // namespace
