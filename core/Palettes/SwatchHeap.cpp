#include "Palettes/SwatchHeap.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include <sys/mman.h>

namespace tessik::SwatchHeap {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool regionsInUse = false;
#else
constexpr bool regionsInUse = true;
#endif

// Room reserved per region: address space only until it is written.
constexpr std::size_t regionSize = std::size_t(32) << 20;
// The kernel backs a range with a huge page only where a whole aligned one fits.
constexpr std::size_t hugePageSize = std::size_t(2) << 20;
constexpr std::size_t slabSize = hugePageSize;
constexpr std::size_t blockAlignment = 16;
// Smaller blocks come from malloc even in bulk: a chunk that grows by
// appending leaves its smaller rooms behind, and malloc reuses those.
constexpr std::size_t smallestRegionBlock = std::size_t(16) << 10;

thread_local int bulkDepth = 0;

} // namespace

struct Region {
    char* base = nullptr;
    std::size_t size = 0;
    std::size_t used = 0;
    // The chunks and slabs not yet let go of, plus one while it is current.
    std::atomic<std::size_t> holds{1};
};

namespace {

// One thread's run of room within a region: each thread in bulk fills a
// huge page of its own, so no thread waits while another's first write to
// a shared one has the kernel clear it.
struct Slab {
    Region* region = nullptr;
    char* next = nullptr;
    char* end = nullptr;
};

// Guards the current region.
std::mutex regionsMutex;
Region* current = nullptr;
std::atomic<int> mapped{0};

Region* mapRegion(std::size_t size) {
    // Mapped one huge page larger and trimmed, so the region starts on a
    // huge-page boundary and all of it can be backed by huge pages.
    const std::size_t span = size + hugePageSize;
    void* raw =
        ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + hugePageSize - 1) & ~(std::uintptr_t(hugePageSize) - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const std::uintptr_t end = start + span;
    if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    // Advice only: without it (or without huge pages) the region still works.
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    auto* region = new Region;
    region->base = reinterpret_cast<char*>(aligned);
    region->size = size;
    mapped.fetch_add(1, std::memory_order_relaxed);
    return region;
}

void drop(Region* region) {
    if (region->holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    ::munmap(region->base, region->size);
    mapped.fetch_sub(1, std::memory_order_relaxed);
    delete region;
}

// Lets go of a slab. What it never reached stays as it
// is: giving part of a huge page back splits it, and reading the rest then
// costs more than the room was worth.
void closeSlab(Slab& slab) {
    if (!slab.region) return;
    drop(slab.region);
    slab = Slab();
}

// This thread's slab: kept from one bulk read to the next, let go of when
// the thread ends.
struct ThreadSlab {
    Slab slab;
    ~ThreadSlab() { closeSlab(slab); }
};

// A fresh slab for this thread (under the mutex); false when no region can be mapped.
bool refill(Slab& slab) {
    closeSlab(slab);
    if (!current || current->size - current->used < slabSize) {
        Region* fresh = mapRegion(regionSize);
        if (!fresh) return false;
        // The full region stays mapped for as long as its chunks live.
        if (current) drop(current);
        current = fresh;
    }
    slab.region = current;
    slab.next = current->base + current->used;
    slab.end = slab.next + slabSize;
    current->used += slabSize;
    current->holds.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Room from this thread's slab; null when there is none to be had.
void* fromRegions(std::size_t bytes, Region** region) {
    bytes = (bytes + blockAlignment - 1) & ~(blockAlignment - 1);
    if (bytes > slabSize) return nullptr;
    thread_local ThreadSlab mine;
    Slab& slab = mine.slab;
    if (std::size_t(slab.end - slab.next) < bytes) {
        const std::lock_guard lock(regionsMutex);
        if (!refill(slab)) return nullptr;
    }
    void* memory = slab.next;
    slab.next += bytes;
    slab.region->holds.fetch_add(1, std::memory_order_relaxed);
    *region = slab.region;
    return memory;
}

} // namespace

BulkScope::BulkScope() {
    ++bulkDepth;
}
BulkScope::~BulkScope() {
    --bulkDepth;
}

bool inBulk() {
    return regionsInUse && bulkDepth > 0;
}

void* allocate(std::size_t bytes, Region** region) {
    *region = nullptr;
    if (bytes >= smallestRegionBlock && inBulk())
        if (void* memory = fromRegions(bytes, region)) return memory;
    void* memory = std::malloc(bytes);
    if (!memory) throw std::bad_alloc();
    return memory;
}

void release(void* memory, Region* region) {
    if (!region) {
        std::free(memory);
        return;
    }
    drop(region);
}

int regionCountForTesting() {
    return mapped.load(std::memory_order_relaxed);
}

} // namespace tessik::SwatchHeap
