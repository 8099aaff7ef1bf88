/*
 * Checks a swatch list kept in shared chunks by giving the same changes to it and to a plain
 * QList, then comparing the two. Copies share chunks until one of them is changed, so the tests
 * look at contents to see that copies stay independent, and at element addresses to see which
 * chunks are still shared. Positions cluster around multiples of the chunk size, where an index
 * passes from one chunk to the next.
 */
#include "Palettes/SwatchArray.h"

#include <QList>
#include <QTimeZone>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace tessik;

namespace {

// Most positions follow this size, but some tests use index 300 in arrays of four or five chunks,
// so the size must stay above 75.
constexpr qsizetype chunk = SwatchArray::chunkSize;

// Everything but the id follows from n: 300 gives the name "300" and the color bytes 44, 1, 9. The
// id is new on each call, so two swatches made from the same n are not interchangeable; a test
// must make one and put it into both lists.
Swatch numbered(int n) {
    return Swatch(QUuid::createUuid(), ColorValue::sRGB8(n % 256, (n / 256) % 256, 9), QString::number(n), {},
                  QDateTime::fromSecsSinceEpoch(1700000000 + n, QTimeZone::utc()));
}

QList<Swatch> numberedList(int count, int from = 0) {
    QList<Swatch> list;
    for (int i = 0; i < count; ++i)
        list.append(numbered(from + i));
    return list;
}

// Built one append at a time, as a palette grows.
SwatchArray appended(const QList<Swatch>& list) {
    SwatchArray array;
    for (const Swatch& swatch : list)
        array.append(swatch);
    return array;
}

// The names in order, of a SwatchArray or a plain list alike.
template <class Swatches> QStringList names(const Swatches& swatches) {
    QStringList out;
    for (const Swatch& swatch : swatches)
        out.append(swatch.name);
    return out;
}

// Every way of reading the array agrees with the plain list.
void expectSame(const SwatchArray& array, const QList<Swatch>& list) {
    // Ends only this helper on a mismatch, before the reads below could run past the shorter one.
    ASSERT_EQ(array.size(), list.size());
    EXPECT_EQ(names(array), names(list));
    EXPECT_EQ(array.toList(), list);
    // Names and toList have already covered every position, so indexing is only sampled.
    for (qsizetype i = 0; i < list.size(); i += 37)
        EXPECT_EQ(array[i].id, list[i].id) << i;
    if (!list.isEmpty()) {
        EXPECT_EQ(array.first().id, list.first().id);
        EXPECT_EQ(array.last().id, list.last().id);
        // Stepping back from the end has to land inside the last chunk.
        EXPECT_EQ((array.end() - 1)->id, list.last().id);
    }
    EXPECT_EQ(array.end() - array.begin(), list.size());
}

} // namespace

TEST(SwatchArray, ConvertsToAndFromAPlainList) {
    // Empty, a single swatch, one chunk exactly full, one swatch over, and many chunks.
    for (const int count : {0, 1, int(chunk), int(chunk) + 1, 1000}) {
        SCOPED_TRACE(count);
        const QList<Swatch> list = numberedList(count);
        // Built in one go from the list here, and by single appends on the next line; both must
        // read the same.
        expectSame(SwatchArray(list), list);
        expectSame(appended(list), list);
    }
}

TEST(SwatchArray, AChangeThroughOneCopyNeverShowsInAnother) {
    const QList<Swatch> plain = numberedList(5 * int(chunk));
    const SwatchArray original = appended(plain);

    // Each change made to a copy, and the same change to a plain list.
    struct Case {
        const char* name;
        std::function<void(SwatchArray&)> change;
        std::function<void(QList<Swatch>&)> expected;
    };
    // One swatch shared by both sides of each case, so that the ids agree.
    const Swatch extra = numbered(9999);
    // The insertion falls on the border between the first two chunks, and the removal takes the
    // last swatch of the first chunk.
    const QList<Case> cases = {
        {"edit one", [](SwatchArray& a) { a.mutableAt(300).name = "x"; },
         [](QList<Swatch>& l) { l[300].name = "x"; }},
        {"append", [&](SwatchArray& a) { a.append(extra); }, [&](QList<Swatch>& l) { l.append(extra); }},
        {"insert", [&](SwatchArray& a) { a.insert(chunk, extra); },
         [&](QList<Swatch>& l) { l.insert(chunk, extra); }},
        {"remove", [](SwatchArray& a) { a.removeAt(chunk - 1); },
         [](QList<Swatch>& l) { l.removeAt(chunk - 1); }},
        {"remove if",
         [](SwatchArray& a) { a.removeIf([](const Swatch& s) { return s.name.endsWith('7'); }); },
         [](QList<Swatch>& l) { l.removeIf([](const Swatch& s) { return s.name.endsWith('7'); }); }},
        {"clear", [](SwatchArray& a) { a.clear(); }, [](QList<Swatch>& l) { l.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwatchArray copy = original;
        c.change(copy);
        QList<Swatch> expected = plain;
        c.expected(expected);
        expectSame(copy, expected);
        expectSame(original, plain);
        // Each case really changes something, or the independence checks would pass for nothing.
        EXPECT_NE(copy, original);

        // And the other way round: the original changes, an earlier copy stays.
        SwatchArray changed = original;
        const SwatchArray earlier = changed;
        c.change(changed);
        expectSame(earlier, plain);
    }
}

TEST(SwatchArray, AnEditCopiesOnlyTheChunkItTouches) {
    const SwatchArray original(numberedList(4 * int(chunk)));
    SwatchArray copy = original;
    copy.mutableAt(chunk + 5).name = "x";
    // The edited swatch is in the second chunk, so it has a new address in the copy. The two
    // checks after it take the nearest swatches in the chunks on either side, which must still be
    // the original's own.
    EXPECT_NE(&copy[chunk + 5], &original[chunk + 5]);
    EXPECT_EQ(&copy[chunk - 1], &original[chunk - 1]);
    EXPECT_EQ(&copy[2 * chunk], &original[2 * chunk]);

    // Reading a copy never copies anything.
    const SwatchArray reader = original;
    const qsizetype at =
        std::find_if(reader.begin(), reader.end(), [](const Swatch& s) { return s.name == "300"; }) -
        reader.begin();
    EXPECT_EQ(at, 300);
    EXPECT_EQ(reader.indexOf(original[300].id), 300);
    EXPECT_EQ(reader.indexOf(QUuid::createUuid()), -1);
    // Same address after iterating, searching and indexing, so none of these reads made the reader
    // detach.
    EXPECT_EQ(&reader[at], &original[at]);
}

TEST(SwatchArray, EqualityAcrossSharedAndSeparateChunks) {
    const QList<Swatch> plain = numberedList(3 * int(chunk) + 10);
    const SwatchArray base = appended(plain);
    SwatchArray edited = base;
    edited.mutableAt(2 * chunk).name = "other";
    SwatchArray editedBack = edited;
    // The name is the same again but the chunk is now a separate copy, so equality cannot be
    // decided by shared storage alone.
    editedBack.mutableAt(2 * chunk).name = plain[2 * chunk].name;
    // Another layout: a front insertion splits the first chunk differently.
    SwatchArray shifted(plain.mid(1));
    shifted.insert(0, plain.first());
    // The difference sits in the very last swatch, so the comparison has to walk both layouts to
    // the end to find it.
    SwatchArray shiftedLast = shifted;
    shiftedLast.mutableAt(shiftedLast.size() - 1).note = "changed";

    struct Case {
        const char* name;
        SwatchArray a, b;
        bool equal;
    };
    const QList<Case> cases = {
        {"a copy", base, base, true},
        {"built separately", base, SwatchArray(plain), true},
        {"one swatch differs in a shared layout", base, edited, false},
        {"changed and changed back", base, editedBack, true},
        {"another chunk layout", base, shifted, true},
        {"another layout, last swatch differs", base, shiftedLast, false},
        {"one swatch fewer", base, SwatchArray(plain.mid(1)), false},
        {"empty", SwatchArray(), SwatchArray(QList<Swatch>()), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared both ways round, since the two sides may be split into chunks differently.
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(SwatchArray, InsertAndRemoveAcrossChunkBoundaries) {
    const QList<Swatch> plain = numberedList(3 * int(chunk));
    // Both ends of the list and the positions just before, on and after a chunk border. For the
    // last index, the removal makes `at` equal to the size, so the insertion that follows goes at
    // the very end.
    for (const qsizetype at : {qsizetype(0), chunk - 1, chunk, chunk + 1, 2 * chunk, plain.size() - 1}) {
        SCOPED_TRACE(at);
        SwatchArray array = appended(plain);
        QList<Swatch> expected = plain;
        array.removeAt(at);
        expected.removeAt(at);
        expectSame(array, expected);
        const Swatch inserted = numbered(-1);
        array.insert(at, inserted);
        expected.insert(at, inserted);
        expectSame(array, expected);
    }

    // Growing one chunk by insertions splits it; emptying chunks drops them.
    SwatchArray array = appended(plain);
    QList<Swatch> expected = plain;
    // All the insertions go to one position inside the first chunk, three chunks' worth of them,
    // so it cannot hold them without splitting.
    for (int i = 0; i < 3 * chunk; ++i) {
        const Swatch inserted = numbered(10000 + i);
        array.insert(chunk / 2, inserted);
        expected.insert(chunk / 2, inserted);
    }
    expectSame(array, expected);
    // Removing a third of the way in works through the chunks as the size shrinks, instead of
    // emptying them from one end.
    while (array.size() > 1) {
        array.removeAt(array.size() / 3);
        expected.removeAt(expected.size() / 3);
    }
    expectSame(array, expected);
    array.removeAt(0);
    EXPECT_TRUE(array.isEmpty());
    // An empty array must give equal iterators, or a loop over it would start reading.
    EXPECT_EQ(array.begin(), array.end());
}

TEST(SwatchArray, RandomChangesMatchAPlainList) {
    // A fixed seed makes each run take the same steps, so a failure can be repeated.
    std::mt19937 random(7);
    SwatchArray array;
    QList<Swatch> expected;
    // Copies taken along the way must keep what they held.
    QList<std::pair<SwatchArray, QList<Swatch>>> kept;
    int next = 0;
    for (int step = 0; step < 4000; ++step) {
        // The bound must not be zero, as it is a divisor. Insertion therefore passes the size plus
        // one, which also allows the end position, and the other cases first check that the list
        // is not empty.
        const auto pick = [&](qsizetype bound) { return qsizetype(random() % std::uint32_t(bound)); };
        // Three of the six draws add a swatch and one removes one, so the list gains about one
        // swatch every three steps and reaches some 1300 by the end, enough to span several
        // chunks.
        switch (random() % 6) {
        case 0:
        case 1: {
            const Swatch swatch = numbered(next++);
            array.append(swatch);
            expected.append(swatch);
            break;
        }
        case 2: {
            const qsizetype at = pick(expected.size() + 1);
            const Swatch swatch = numbered(next++);
            array.insert(at, swatch);
            expected.insert(at, swatch);
            break;
        }
        case 3:
            if (!expected.isEmpty()) {
                const qsizetype at = pick(expected.size());
                array.removeAt(at);
                expected.removeAt(at);
            }
            break;
        case 4:
            if (!expected.isEmpty()) {
                const qsizetype at = pick(expected.size());
                array.mutableAt(at).name += "'";
                expected[at].name += "'";
            }
            break;
        case 5:
            // Keeps only some copies: 80 of the 4000 steps qualify, and about one in six of those
            // draws this case.
            if (step % 50 == 5) kept.append({array, expected});
            break;
        }
    }
    expectSame(array, expected);
    // Checked only now, after all later changes had their chance to leak into the copies.
    for (const auto& [copy, list] : kept)
        expectSame(copy, list);
}

TEST(SwatchArray, MidAgreesWithQListAndSharesWholeChunks) {
    const QList<Swatch> plain = numberedList(3 * int(chunk));
    const SwatchArray array = appended(plain);
    const qsizetype n = plain.size();
    // Includes what QList::mid clips: a length of -1 runs to the end, position -5 with length 10
    // leaves the first 5 swatches, and a start past the end gives nothing.
    const QList<std::pair<qsizetype, qsizetype>> ranges = {
        {0, -1},    {0, 10},  {5, chunk}, {chunk, chunk}, {chunk - 1, 2 * chunk + 1}, {n - 3, 10}, {n, 1},
        {n + 1, 1}, {-5, 10}, {-5, -1},   {2, 0},
    };
    for (const auto& [position, length] : ranges) {
        SCOPED_TRACE(testing::Message() << position << ", " << length);
        expectSame(array.mid(position, length), plain.mid(position, length));
    }
    // Covers index chunk - 1 to 2 * chunk, so it holds one swatch of the first chunk, the whole
    // second chunk and one swatch of the third. Its index 1 is therefore the start of the whole
    // one.
    const SwatchArray middle = array.mid(chunk - 1, chunk + 2);
    EXPECT_EQ(&middle[1], &array[chunk]); // a whole chunk inside the range is shared
}

TEST(SwatchArray, AppendingAListSharesItsChunksAndStaysApartFromIt) {
    // Lengths that leave the first list's last chunk part full, full, and empty.
    for (const int first : {0, 5, int(chunk), 2 * int(chunk) + 3}) {
        SCOPED_TRACE(first);
        const QList<Swatch> a = numberedList(first), b = numberedList(2 * int(chunk) + 7, 1000);
        SwatchArray joined = appended(a);
        const SwatchArray more = appended(b);
        joined.append(more);
        expectSame(joined, a + b);
        // Holds even when the first list ends in a part-full chunk: the second list's chunks are
        // taken over as they are, not used to fill the gap.
        EXPECT_EQ(&joined[first], &more[0]); // shared, not copied
        // Changing either afterwards leaves the other as it was.
        joined.mutableAt(first).name = QStringLiteral("changed");
        joined.append(numbered(9999));
        // With an empty first list, position 0 holds the swatch just renamed, so its neighbour is
        // removed instead. With the other lengths, position 0 belongs to the first list.
        joined.removeAt(0 < first ? 0 : 1);
        EXPECT_EQ(names(more), names(b));
    }
}

TEST(SwatchArray, IteratorsOutliveTheListObjectWhileTheStorageLives) {
    // Shares its chunks with the temporary below and so keeps them alive after the temporary is
    // gone.
    const SwatchArray holder(numberedList(2 * int(chunk) + 1));
    SwatchArray::const_iterator it, end;
    {
        const SwatchArray temporary = holder;
        // The iterators must refer to the shared chunks and not to this object, which is destroyed
        // at the closing brace before they are used.
        it = temporary.begin();
        end = temporary.end();
    }
    QStringList seen;
    for (; it != end; ++it)
        seen.append(it->name);
    EXPECT_EQ(seen, names(holder));
}
