/*
 * Keeps a run of swatches in one block, a counted header with the items right after it, which
 * copies share until one of them changes. Before a change, the block is kept if this chunk is its
 * only holder and there is room; otherwise `prepare` moves or copies the swatches into a fresh
 * one. `Header::size` counts the constructed swatches, so `release` knows what to destroy when the
 * last holder lets go.
 */
#include "Palettes/SwatchChunk.h"

#include "Palettes/SwatchHeap.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <utility>

namespace tessik {

struct SwatchChunk::Header {
    std::atomic<int> ref{1};
    qsizetype size = 0;
    qsizetype capacity = 0;
    SwatchHeap::Region* region = nullptr;

    Swatch* items() { return reinterpret_cast<Swatch*>(this + 1); }
};

namespace {
// The room a chunk that grows by appending starts with.
constexpr qsizetype smallestRoom = 4;
} // namespace

SwatchChunk::Header* SwatchChunk::allocate(qsizetype capacity) {
    static_assert(sizeof(Header) % alignof(Swatch) == 0, "the swatches follow the header");
    SwatchHeap::Region* region = nullptr;
    void* memory = SwatchHeap::allocate(sizeof(Header) + std::size_t(capacity) * sizeof(Swatch), &region);
    auto* header = new (memory) Header;
    header->capacity = capacity;
    header->region = region;
    return header;
}

void SwatchChunk::release(Header* header) noexcept {
    if (!header || header->ref.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    std::destroy_n(header->items(), header->size);
    // Read out before the header is destroyed, since it is stored in the very block being given
    // back.
    SwatchHeap::Region* region = header->region;
    header->~Header();
    SwatchHeap::release(header, region);
}

SwatchChunk::SwatchChunk(const Swatch* first, qsizetype count) {
    if (count <= 0) return;
    d = allocate(count);
    try {
        std::uninitialized_copy_n(first, count, d->items());
    } catch (...) {
        // No destructor runs for a chunk whose constructor throws. `size` is still 0 here, so this
        // frees the block without destroying swatches the failed copy has already destroyed.
        release(d);
        throw;
    }
    d->size = count;
}

SwatchChunk::SwatchChunk(const SwatchChunk& other) noexcept : d(other.d) {
    if (d) d->ref.fetch_add(1, std::memory_order_relaxed);
}

SwatchChunk& SwatchChunk::operator=(const SwatchChunk& other) noexcept {
    // Holds the other block before letting go of its own, so assigning a chunk to itself is
    // harmless.
    SwatchChunk copy(other);
    std::swap(d, copy.d);
    return *this;
}

SwatchChunk& SwatchChunk::operator=(SwatchChunk&& other) noexcept {
    std::swap(d, other.d);
    return *this;
}

SwatchChunk::~SwatchChunk() {
    release(d);
}

qsizetype SwatchChunk::size() const {
    return d ? d->size : 0;
}
const Swatch* SwatchChunk::constData() const {
    return d ? d->items() : nullptr;
}

void SwatchChunk::prepare(qsizetype capacity) {
    const qsizetype count = size();
    const bool alone = d && d->ref.load(std::memory_order_acquire) == 1;
    if (alone && d->capacity >= capacity) return;
    // A capacity below the present count, as from a small `reserve` on a shared chunk, still
    // leaves room for every swatch.
    Header* fresh = allocate(std::max(capacity, count));
    if (alone) {
        // Moved out, then the old storage goes with nothing left in it.
        std::uninitialized_move_n(d->items(), count, fresh->items());
        std::destroy_n(d->items(), count);
        d->size = 0;
    } else if (count > 0) {
        try {
            std::uninitialized_copy_n(d->items(), count, fresh->items());
        } catch (...) {
            release(fresh);
            throw;
        }
    }
    fresh->size = count;
    release(std::exchange(d, fresh));
}

// `i` must be below size(). Take the reference after any copy of the chunk: a copy made later
// shares the block and would see writes through it.
Swatch& SwatchChunk::mutableAt(qsizetype i) {
    prepare(size());
    return d->items()[i];
}

void SwatchChunk::reserve(qsizetype capacity) {
    prepare(capacity);
}

void SwatchChunk::makeRoomForOne() {
    const qsizetype count = size();
    // Without this test, 5 swatches in room for 8 would ask `prepare` for 10 and move on every
    // append.
    if (d && d->ref.load(std::memory_order_acquire) == 1 && d->capacity > count) return;
    // Grows by doubling, as QList does, so adding one by one stays linear.
    prepare(std::max<qsizetype>(smallestRoom, count * 2));
}

void SwatchChunk::append(Swatch&& swatch) {
    makeRoomForOne();
    new (d->items() + d->size) Swatch(std::move(swatch));
    ++d->size;
}

void SwatchChunk::append(const SwatchChunk& other) {
    if (other.isEmpty()) return;
    // `other` may be this very chunk: hold its storage while this one changes.
    const SwatchChunk source(other);
    const qsizetype count = size();
    prepare(count + source.size());
    std::uninitialized_copy_n(source.constData(), source.size(), d->items() + count);
    d->size += source.size();
}

void SwatchChunk::insert(qsizetype i, const Swatch& swatch) {
    if (i == size()) {
        append(swatch);
        return;
    }
    // Copied first, as `swatch` may lie in this chunk and be moved or shifted below.
    Swatch copy(swatch);
    makeRoomForOne();
    const qsizetype count = d->size;
    Swatch* items = d->items();
    // The last one moves into the fresh slot, the rest shift up by one.
    new (items + count) Swatch(std::move(items[count - 1]));
    ++d->size;
    // Inserting at 1 in a, b, c: c is already in slot 3, b moves to 2, and slot 1 takes the copy.
    std::move_backward(items + i, items + count - 1, items + count);
    items[i] = std::move(copy);
}

void SwatchChunk::removeAt(qsizetype i) {
    prepare(size());
    Swatch* items = d->items();
    std::move(items + i + 1, items + d->size, items + i);
    std::destroy_at(items + d->size - 1);
    --d->size;
}

void SwatchChunk::truncate(qsizetype count) {
    if (count >= size()) return;
    // Shared swatches are copied in full, even those dropped next, so other holders keep theirs.
    prepare(size());
    std::destroy(d->items() + count, d->items() + d->size);
    d->size = count;
}

bool operator==(const SwatchChunk& a, const SwatchChunk& b) {
    if (a.d == b.d) return true;
    return std::equal(a.constData(), a.constData() + a.size(), b.constData(), b.constData() + b.size());
}

} // namespace tessik
