#pragma once

// One chunk of a SwatchArray: a short run of swatches whose copies share
// their storage until one of them changes, as a QList's do. Its storage comes
// from SwatchHeap, so the chunks of a library read at launch can sit in
// memory the kernel backs with huge pages. Reading never copies; every
// change first makes this chunk the only holder of its storage.

#include "Palettes/Swatch.h"

#include <QtGlobal>
#include <cstddef>

namespace tessik {

namespace SwatchHeap {
struct Region;
}

class SwatchChunk {
public:
    SwatchChunk() noexcept = default;
    // A chunk of copies of `count` swatches from `first`.
    SwatchChunk(const Swatch* first, qsizetype count);
    SwatchChunk(const SwatchChunk& other) noexcept;
    SwatchChunk(SwatchChunk&& other) noexcept : d(other.d) { other.d = nullptr; }
    SwatchChunk& operator=(const SwatchChunk& other) noexcept;
    SwatchChunk& operator=(SwatchChunk&& other) noexcept;
    ~SwatchChunk();

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    const Swatch* constData() const;
    const Swatch& at(qsizetype i) const { return constData()[i]; }
    const Swatch& constFirst() const { return at(0); }
    const Swatch& constLast() const { return at(size() - 1); }
    // Whether the two hold the same storage (so they are equal without a look).
    bool sharesWithForTesting(const SwatchChunk& other) const { return d == other.d; }

    // The swatch at `i`, to change in place.
    Swatch& mutableAt(qsizetype i);
    // Room for `capacity` swatches in storage of its own.
    void reserve(qsizetype capacity);
    void append(Swatch&& swatch);
    void append(const Swatch& swatch) { append(Swatch(swatch)); }
    // Appends every swatch of `other`.
    void append(const SwatchChunk& other);
    // `i` in 0...size().
    void insert(qsizetype i, const Swatch& swatch);
    void removeAt(qsizetype i);
    // Keeps the first `count` swatches.
    void truncate(qsizetype count);
    // The `count` swatches from `position` (both in range), as a chunk of their own.
    SwatchChunk mid(qsizetype position, qsizetype count) const {
        return SwatchChunk(constData() + position, count);
    }

    friend bool operator==(const SwatchChunk& a, const SwatchChunk& b);

private:
    struct Header;
    static Header* allocate(qsizetype capacity);
    static void release(Header* header) noexcept;
    // This chunk as the only holder of storage with room for `capacity`.
    void prepare(qsizetype capacity);
    // Storage of its own with room for one more swatch.
    void makeRoomForOne();

    Header* d = nullptr;
};

} // namespace tessik

Q_DECLARE_TYPEINFO(tessik::SwatchChunk, Q_RELOCATABLE_TYPE);
