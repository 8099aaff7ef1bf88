#pragma once

// The swatches of one palette: a list value whose copies share their storage
// until one of them changes. The swatches sit in chunks of about
// `chunkSize`, each shared on its own, so changing, inserting or removing one
// swatch copies one chunk and the short list of chunks, never the whole list;
// comparing two lists that came from one another skips the chunks they still
// share. This keeps an edit of one swatch in a large palette (and its undo
// snapshot) cheap.
//
// Iteration and indexing are read-only, so reading never copies a chunk;
// `mutableAt` is the one way to change a swatch in place. Iterators and
// references are invalidated by any change, as with QList.

#include "Palettes/Swatch.h"
#include "Palettes/SwatchChunk.h"

#include <QList>
#include <QUuid>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>

namespace tessik {

class SwatchArray {
public:
    // Appending fills chunks up to this size; an insertion splits a chunk
    // that grows past twice this size.
    static constexpr qsizetype chunkSize = 128;

    using value_type = Swatch;
    using size_type = qsizetype;
    using difference_type = qsizetype;
    using const_reference = const Swatch&;
    using reference = const Swatch&;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = Swatch;
        using difference_type = qsizetype;
        using pointer = const Swatch*;
        using reference = const Swatch&;

        const_iterator() = default;

        reference operator*() const { return *item; }
        pointer operator->() const { return item; }
        reference operator[](difference_type n) const { return *(*this + n); }

        const_iterator& operator++() {
            ++index;
            if (++item == chunkEnd) enterChunk(chunk + 1);
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        const_iterator& operator--() { return *this -= 1; }
        const_iterator operator--(int) {
            const_iterator before = *this;
            --*this;
            return before;
        }
        const_iterator& operator+=(difference_type n);
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return a.index - b.index;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.index == b.index;
        }
        friend std::strong_ordering operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.index <=> b.index;
        }

    private:
        friend class SwatchArray;
        // Like QList's, an iterator points into the shared storage, not at
        // the list object, so it stays usable while any list holds that storage.
        const_iterator(const SwatchArray& array, qsizetype index);
        // Points at the first swatch of chunk `k` when there is one; past the
        // last chunk the iterator stays at the end of the last one.
        void enterChunk(qsizetype k);

        const SwatchChunk* chunks = nullptr;
        const qsizetype* ends = nullptr;
        qsizetype chunkCount = 0;
        qsizetype index = 0;
        qsizetype chunk = 0;
        const Swatch* item = nullptr;
        const Swatch* chunkEnd = nullptr;
    };
    using iterator = const_iterator;

    SwatchArray() = default;
    SwatchArray(std::initializer_list<Swatch> swatches);
    // Implicit, so a plain list can stand wherever swatches are taken.
    SwatchArray(QList<Swatch> swatches);

    // A plain list of the same swatches.
    QList<Swatch> toList() const;

    qsizetype size() const { return ends.isEmpty() ? 0 : ends.constLast(); }
    bool isEmpty() const { return size() == 0; }

    const Swatch& at(qsizetype i) const;
    const Swatch& operator[](qsizetype i) const { return at(i); }
    const Swatch& first() const { return chunks.constFirst().constFirst(); }
    const Swatch& last() const { return chunks.constLast().constLast(); }
    // The index of the swatch with this id, or -1.
    qsizetype indexOf(const QUuid& id) const;

    // The swatch at `i` (which must be in range), to change in place; copies
    // only its chunk if that is shared.
    Swatch& mutableAt(qsizetype i);

    void append(const Swatch& swatch);
    void append(Swatch&& swatch);
    // Appends every swatch of `more`, sharing its chunks rather than copying them.
    void append(const SwatchArray& more);
    // `i` in 0...size().
    void insert(qsizetype i, const Swatch& swatch);
    // `i` in range.
    void removeAt(qsizetype i);
    // Removes every swatch the predicate holds for; the number removed.
    template <class Predicate> qsizetype removeIf(Predicate predicate);
    void clear();
    void reserve(qsizetype) {}
    // As QList::mid: `length` -1 takes the rest; whole chunks inside the
    // range stay shared with this list.
    SwatchArray mid(qsizetype position, qsizetype length = -1) const;

    const_iterator begin() const { return const_iterator(*this, 0); }
    const_iterator end() const { return const_iterator(*this, size()); }
    const_iterator cbegin() const { return begin(); }

    // Chunks both lists still share compare by identity, the rest swatch by swatch.
    friend bool operator==(const SwatchArray& a, const SwatchArray& b);

private:
    // Which chunk holds swatch `i` (in 0...size()), and where in it.
    struct Place {
        qsizetype chunk;
        qsizetype offset;
    };
    static Place locate(const qsizetype* ends, qsizetype chunkCount, qsizetype i);
    Place locate(qsizetype i) const { return locate(ends.constData(), ends.size(), i); }
    qsizetype startOf(qsizetype chunk) const { return chunk == 0 ? 0 : ends[chunk - 1]; }
    void recountFrom(qsizetype chunk);
    // Merges neighbouring chunks that fit in one, so removals cannot leave
    // the list spread over many small chunks.
    void compact();

    // Never an empty chunk; ends[k] is the number of swatches in chunks 0...k.
    QList<SwatchChunk> chunks;
    QList<qsizetype> ends;
};

template <class Predicate> qsizetype SwatchArray::removeIf(Predicate predicate) {
    qsizetype removed = 0;
    for (qsizetype k = 0; k < chunks.size(); ++k) {
        // Read first: a chunk with nothing to remove stays shared.
        const SwatchChunk& chunk = chunks.at(k);
        qsizetype j = 0;
        while (j < chunk.size() && !predicate(chunk.at(j)))
            ++j;
        if (j == chunk.size()) continue;
        SwatchChunk kept = chunk.mid(0, j);
        for (++j; j < chunk.size(); ++j)
            if (!predicate(chunk.at(j))) kept.append(chunk.at(j));
        removed += chunk.size() - kept.size();
        chunks[k] = std::move(kept);
    }
    if (removed == 0) return 0;
    chunks.removeIf([](const SwatchChunk& chunk) { return chunk.isEmpty(); });
    compact();
    recountFrom(0);
    return removed;
}

} // namespace tessik
