#include "Palettes/SwatchChunk.h"
#include "Palettes/SwatchHeap.h"

#include <QList>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace tessik;

namespace {

Swatch numbered(int n) {
    return Swatch(QUuid::createUuid(), ColorValue::sRGB8(n % 256, 7, 9), QString::number(n),
                  QStringLiteral("note"), QDateTime::fromSecsSinceEpoch(1700000000 + n, QTimeZone::utc()));
}

SwatchChunk chunkOf(int count) {
    SwatchChunk chunk;
    for (int i = 0; i < count; ++i)
        chunk.append(numbered(i));
    return chunk;
}

QList<Swatch> listOf(const SwatchChunk& chunk) {
    return QList<Swatch>(chunk.constData(), chunk.constData() + chunk.size());
}

} // namespace

// Every change to a copy leaves the chunk it was copied from as it was, and
// does to the copy what the same change does to a plain list.
TEST(SwatchChunk, ChangesToACopyLeaveTheOriginalAlone) {
    const Swatch extra = numbered(99);
    struct Case {
        const char* name;
        std::function<void(SwatchChunk&)> onChunk;
        std::function<void(QList<Swatch>&)> onList;
    };
    const std::vector<Case> cases = {
        {"append", [&](SwatchChunk& c) { c.append(extra); }, [&](QList<Swatch>& l) { l.append(extra); }},
        {"append itself", [](SwatchChunk& c) { c.append(c); },
         [](QList<Swatch>& l) { l.append(QList<Swatch>(l)); }},
        {"insert at the front", [&](SwatchChunk& c) { c.insert(0, extra); },
         [&](QList<Swatch>& l) { l.insert(0, extra); }},
        {"insert in the middle", [&](SwatchChunk& c) { c.insert(3, extra); },
         [&](QList<Swatch>& l) { l.insert(3, extra); }},
        {"insert at the end", [&](SwatchChunk& c) { c.insert(c.size(), extra); },
         [&](QList<Swatch>& l) { l.insert(l.size(), extra); }},
        {"remove the first", [](SwatchChunk& c) { c.removeAt(0); }, [](QList<Swatch>& l) { l.removeAt(0); }},
        {"remove the last", [](SwatchChunk& c) { c.removeAt(c.size() - 1); },
         [](QList<Swatch>& l) { l.removeLast(); }},
        {"truncate", [](SwatchChunk& c) { c.truncate(2); }, [](QList<Swatch>& l) { l.resize(2); }},
        {"edit one", [](SwatchChunk& c) { c.mutableAt(4).name = QStringLiteral("edited"); },
         [](QList<Swatch>& l) { l[4].name = QStringLiteral("edited"); }},
        {"reserve", [](SwatchChunk& c) { c.reserve(64); }, [](QList<Swatch>&) {}},
    };
    for (const Case& test : cases) {
        for (int room : {0, 32}) {
            SCOPED_TRACE(std::string(test.name) + (room ? ", with room to spare" : ", full"));
            SwatchChunk original = chunkOf(6);
            if (room) original.reserve(room);
            const QList<Swatch> before = listOf(original);
            SwatchChunk copy = original;
            EXPECT_TRUE(copy.sharesWithForTesting(original));
            test.onChunk(copy);
            QList<Swatch> expected = before;
            test.onList(expected);
            EXPECT_EQ(listOf(copy), expected);
            EXPECT_EQ(listOf(original), before);
            EXPECT_EQ(copy == original, expected == before);
        }
    }
}

TEST(SwatchChunk, SharedChunksCompareEqualAndMidCopiesOut) {
    const SwatchChunk a = chunkOf(10);
    const SwatchChunk b = a;
    EXPECT_TRUE(a == b);
    const SwatchChunk part = a.mid(3, 4);
    ASSERT_EQ(part.size(), 4);
    EXPECT_FALSE(part.sharesWithForTesting(a));
    EXPECT_EQ(part.constFirst().name, QStringLiteral("3"));
    EXPECT_EQ(part.constLast().name, QStringLiteral("6"));
    EXPECT_TRUE(SwatchChunk(a.constData(), a.size()) == a); // equal by value, storage apart
    EXPECT_TRUE(SwatchChunk() == SwatchChunk(nullptr, 0));
}

// A library read makes its full chunks in the bulk regions; they outlive the
// threads that made them, and a region goes back to the system once a newer
// one has taken over and its last chunk is gone.
TEST(SwatchHeap, BulkChunksLiveInRegionsThatGoBackWhenEmptied) {
    const int before = SwatchHeap::regionCountForTesting();
    std::vector<SwatchChunk> chunks;
    bool regionsInUse = false;
    std::thread reader([&] {
        const SwatchHeap::BulkScope bulk;
        regionsInUse = SwatchHeap::inBulk();
        if (!regionsInUse) return;
        // Full chunks until a second region has been mapped.
        for (int i = 0; SwatchHeap::regionCountForTesting() < before + 2; ++i) {
            SwatchChunk chunk;
            chunk.reserve(128);
            chunk.append(numbered(i));
            chunks.push_back(std::move(chunk));
        }
    });
    reader.join();
    if (!regionsInUse) GTEST_SKIP() << "this build takes every chunk from malloc";
    ASSERT_GT(chunks.size(), 1u);
    EXPECT_EQ(chunks.front().constFirst().name, QStringLiteral("0"));
    EXPECT_EQ(chunks.back().constFirst().name, QString::number(int(chunks.size()) - 1));
    // A copy made outside bulk, changed, is a chunk of its own.
    SwatchChunk edited = chunks.front();
    edited.mutableAt(0).name = QStringLiteral("edited");
    EXPECT_EQ(chunks.front().constFirst().name, QStringLiteral("0"));

    // Every chunk of the full region gone: it is unmapped (another thread's
    // leftover room may hold an older one); the current one stays.
    const int during = SwatchHeap::regionCountForTesting();
    chunks.clear();
    EXPECT_LE(SwatchHeap::regionCountForTesting(), during - 1);
    EXPECT_GE(SwatchHeap::regionCountForTesting(), 1);
    EXPECT_EQ(edited.constFirst().name, QStringLiteral("edited"));
}

TEST(SwatchHeap, OutsideBulkChunksComeFromMalloc) {
    const int before = SwatchHeap::regionCountForTesting();
    std::thread([] {
        SwatchChunk chunk;
        chunk.reserve(128);
        chunk.append(numbered(1));
    }).join();
    EXPECT_EQ(SwatchHeap::regionCountForTesting(), before);
    EXPECT_FALSE(SwatchHeap::inBulk());
}
