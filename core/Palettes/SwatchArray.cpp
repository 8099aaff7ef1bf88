/*
 * Keeps a long list of swatches as shared chunks plus a table of running totals, `ends`. Reading
 * by index searches that table for the chunk and then looks inside it. A change edits the chunk
 * concerned, splits or merges chunks where the sizes call for it, and then brings the totals up to
 * date from the first chunk affected. Iterators carry raw pointers into both lists along with
 * their index, and compare by index alone.
 */
#include "Palettes/SwatchArray.h"

#include <algorithm>

namespace tessik {

// --- Iterator

SwatchArray::const_iterator::const_iterator(const SwatchArray& array, qsizetype index)
    : chunks(array.chunks.constData()), ends(array.ends.constData()), chunkCount(array.chunks.size()),
      index(index) {
    // An empty list has no chunk to point into, so the pointers stay null and only the index
    // counts.
    if (chunkCount == 0) return;
    const Place place = locate(ends, chunkCount, index);
    if (place.chunk >= chunkCount || place.chunk < 0) {
        // The end: just past the last swatch of the last chunk.
        enterChunk(chunkCount);
        return;
    }
    chunk = place.chunk;
    item = chunks[chunk].constData() + place.offset;
    chunkEnd = chunks[chunk].constData() + chunks[chunk].size();
}

// Moves the pointers only; the caller sets index. There must be at least one chunk, as the else
// branch reads the last one.
void SwatchArray::const_iterator::enterChunk(qsizetype k) {
    if (k < chunkCount) {
        chunk = k;
        item = chunks[k].constData();
        chunkEnd = item + chunks[k].size();
    } else {
        chunk = chunkCount - 1;
        item = chunkEnd = chunks[chunk].constData() + chunks[chunk].size();
    }
}

// With chunks of 128, going from index 130 by 3 moves offset 2 to 5 and stays in the chunk. Going
// by -5 gives offset -3, so the search below finds index 125 in the first chunk.
SwatchArray::const_iterator& SwatchArray::const_iterator::operator+=(difference_type n) {
    if (n == 0) return *this;
    const qsizetype total = chunkCount == 0 ? 0 : ends[chunkCount - 1];
    const qsizetype target = index + n;
    // Steps within the current chunk need no search.
    if (index < total && target < total) {
        const SwatchChunk& list = chunks[chunk];
        const qsizetype offset = (item - list.constData()) + n;
        if (offset >= 0 && offset < list.size()) {
            index = target;
            item = list.constData() + offset;
            return *this;
        }
    }
    index = target;
    if (chunkCount == 0) return *this;
    const Place place = locate(ends, chunkCount, target);
    // The search puts a negative target in chunk 0 with a negative offset, hence the separate
    // test. A target outside the list keeps its number in index while item waits at the end of the
    // last chunk.
    if (place.chunk >= chunkCount || target < 0) {
        enterChunk(chunkCount);
    } else {
        enterChunk(place.chunk);
        item += place.offset;
    }
    return *this;
}

// --- Construction and conversion

SwatchArray::SwatchArray(std::initializer_list<Swatch> swatches) : SwatchArray(QList<Swatch>(swatches)) {}

SwatchArray::SwatchArray(QList<Swatch> swatches) {
    if (swatches.isEmpty()) return;
    // Rounded up: 300 swatches make three chunks of 128, 128 and 44.
    chunks.reserve((swatches.size() + chunkSize - 1) / chunkSize);
    for (qsizetype at = 0; at < swatches.size(); at += chunkSize)
        chunks.append(SwatchChunk(swatches.constData() + at, std::min(chunkSize, swatches.size() - at)));
    recountFrom(0);
}

QList<Swatch> SwatchArray::toList() const {
    QList<Swatch> list;
    list.reserve(size());
    for (const SwatchChunk& chunk : chunks)
        for (qsizetype j = 0; j < chunk.size(); ++j)
            list.append(chunk.at(j));
    return list;
}

// --- Reading

SwatchArray::Place SwatchArray::locate(const qsizetype* ends, qsizetype chunkCount, qsizetype i) {
    // The first chunk whose end lies past i; i == size() lands past the last chunk.
    const qsizetype k = std::upper_bound(ends, ends + chunkCount, i) - ends;
    // With ends of 128, 256 and 300, index 128 gives chunk 1 at offset 0, and index 300 gives
    // chunk 3, one past the last.
    return {k, i - (k == 0 ? 0 : ends[k - 1])};
}

const Swatch& SwatchArray::at(qsizetype i) const {
    Q_ASSERT_X(i >= 0 && i < size(), "SwatchArray::at", "index out of range");
    const Place place = locate(i);
    return chunks.at(place.chunk).at(place.offset);
}

// Scans from the front, with `start` counting the swatches of the chunks already passed; of two
// swatches with the same id the first is found.
qsizetype SwatchArray::indexOf(const QUuid& id) const {
    qsizetype start = 0;
    for (const SwatchChunk& chunk : chunks) {
        const Swatch* data = chunk.constData();
        for (qsizetype j = 0; j < chunk.size(); ++j)
            if (data[j].id == id) return start + j;
        start += chunk.size();
    }
    return -1;
}

bool operator==(const SwatchArray& a, const SwatchArray& b) {
    if (a.size() != b.size()) return false;
    // Copies not changed since they were made share one list of chunks, so the pointer settles it.
    if (a.chunks.constData() == b.chunks.constData()) return true;
    if (a.ends == b.ends) {
        // Same chunk layout: a shared chunk compares without a look.
        for (qsizetype k = 0; k < a.chunks.size(); ++k)
            if (a.chunks.at(k) != b.chunks.at(k)) return false;
        return true;
    }
    // Equal lists can be cut differently, such as 100 and 100 against 128 and 72, so they are
    // walked swatch by swatch. The size check above keeps the walk within b.
    return std::equal(a.begin(), a.end(), b.begin());
}

// --- Changing

Swatch& SwatchArray::mutableAt(qsizetype i) {
    Q_ASSERT_X(i >= 0 && i < size(), "SwatchArray::mutableAt", "index out of range");
    const Place place = locate(i);
    // The size stays the same, so the totals need no update.
    return chunks[place.chunk].mutableAt(place.offset);
}

void SwatchArray::append(const Swatch& swatch) {
    // The copy is made first, so the argument may be a swatch of this same list even if its chunk
    // moves while growing.
    append(Swatch(swatch));
}

void SwatchArray::append(Swatch&& swatch) {
    if (chunks.isEmpty() || chunks.constLast().size() >= chunkSize) {
        SwatchChunk chunk;
        // A list that has filled a chunk is a long one: its next chunk takes
        // its whole room at once rather than growing (and moving its
        // swatches) seven times and ending with room it never uses.
        if (!chunks.isEmpty()) chunk.reserve(chunkSize);
        chunk.append(std::move(swatch));
        chunks.append(std::move(chunk));
        // size() still reads the old last total here, so this must come before any other change to
        // `ends`.
        ends.append(size() + 1);
        return;
    }
    chunks.last().append(std::move(swatch));
    ++ends.last();
}

void SwatchArray::insert(qsizetype i, const Swatch& swatch) {
    Q_ASSERT_X(i >= 0 && i <= size(), "SwatchArray::insert", "index out of range");
    // The end belongs to no chunk: locate() would give an index past the last one.
    if (i == size()) {
        append(swatch);
        return;
    }
    const Place place = locate(i);
    SwatchChunk& chunk = chunks[place.chunk];
    chunk.insert(place.offset, swatch);
    // A chunk that reaches 257 is split into 128 and 129. `chunk` must not be used after the
    // insertion into `chunks`, which can move the elements.
    if (chunk.size() > 2 * chunkSize) {
        SwatchChunk tail = chunk.mid(chunkSize, chunk.size() - chunkSize);
        chunk.truncate(chunkSize);
        chunks.insert(place.chunk + 1, std::move(tail));
    }
    recountFrom(place.chunk);
}

// Chunks are not merged at the seam, so a short one may end up in the middle: 100 and 100 stay two
// chunks.
void SwatchArray::append(const SwatchArray& more) {
    if (more.isEmpty()) return;
    const qsizetype from = chunks.size();
    chunks.append(more.chunks);
    recountFrom(from);
}

void SwatchArray::removeAt(qsizetype i) {
    Q_ASSERT_X(i >= 0 && i < size(), "SwatchArray::removeAt", "index out of range");
    const Place place = locate(i);
    SwatchChunk& chunk = chunks[place.chunk];
    chunk.removeAt(place.offset);
    qsizetype from = place.chunk;
    // No empty chunk may stay in the list. The next one slides into its place, so the recount
    // still starts at the same position.
    if (chunk.isEmpty()) {
        chunks.removeAt(place.chunk);
    } else if (chunk.size() < chunkSize / 2) {
        // Folded into a neighbour when the two fit in one chunk.
        if (place.chunk + 1 < chunks.size() &&
            chunk.size() + chunks.at(place.chunk + 1).size() <= chunkSize) {
            chunk.append(chunks.at(place.chunk + 1));
            chunks.removeAt(place.chunk + 1);
        } else if (place.chunk > 0 && chunk.size() + chunks.at(place.chunk - 1).size() <= chunkSize) {
            chunks[place.chunk - 1].append(chunks.at(place.chunk));
            chunks.removeAt(place.chunk);
            // The preceding chunk has grown, so its total has to be counted again too.
            from = place.chunk - 1;
        }
    }
    recountFrom(std::max<qsizetype>(0, std::min(from, chunks.size())));
}

void SwatchArray::clear() {
    // Both lists go together, since size() reads only `ends`.
    chunks.clear();
    ends.clear();
}

SwatchArray SwatchArray::mid(qsizetype position, qsizetype length) const {
    const qsizetype total = size();
    const qsizetype from = std::clamp<qsizetype>(position, 0, total);
    // Compared by subtraction, so a huge length does not overflow the sum. A negative position
    // uses up part of the length: -2 with length 5 takes the first three of ten.
    const qsizetype to = length < 0 || length >= total - position
                             ? total
                             : std::clamp<qsizetype>(position + length, from, total);
    SwatchArray result;
    if (from >= to) return result;
    if (from == 0 && to == total) return *this;
    for (Place place = locate(from); startOf(place.chunk) < to; place = {place.chunk + 1, 0}) {
        const SwatchChunk& chunk = chunks.at(place.chunk);
        const qsizetype start = startOf(place.chunk);
        // With chunks of 128, mid(100, 100) takes 28 swatches from the first chunk and 72 from the
        // second.
        const qsizetype take = std::min(chunk.size(), to - start) - place.offset;
        result.chunks.append(place.offset == 0 && take == chunk.size() ? chunk
                                                                       : chunk.mid(place.offset, take));
        if (place.chunk + 1 == chunks.size()) break;
    }
    result.recountFrom(0);
    return result;
}

// --- Bookkeeping

void SwatchArray::recountFrom(qsizetype chunk) {
    // Totals before `chunk` must already be right, as the count goes on from them; `chunk` may
    // equal the number of chunks, which only trims the table.
    ends.resize(chunks.size());
    qsizetype total = startOf(chunk);
    for (qsizetype k = chunk; k < chunks.size(); ++k) {
        total += chunks.at(k).size();
        ends[k] = total;
    }
}

// Leaves `ends` out of date, so a recount from 0 must follow. After a merge k stays, so the grown
// chunk is tried against its next neighbour: 40, 50, 30 and 60 become 120 and 60.
void SwatchArray::compact() {
    for (qsizetype k = 0; k + 1 < chunks.size();) {
        if (chunks.at(k).size() + chunks.at(k + 1).size() <= chunkSize) {
            chunks[k].append(chunks.at(k + 1));
            chunks.removeAt(k + 1);
        } else {
            ++k;
        }
    }
}

} // namespace tessik
