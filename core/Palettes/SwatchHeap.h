#pragma once

// Where the storage of swatch chunks comes from. Ordinary chunks come from
// malloc. A library read at launch makes hundreds of thousands of swatches at
// once, and touching that much fresh memory a small page at a time (one
// kernel fault every 4 KB) cost as much as decoding it: while a thread holds
// a `BulkScope`, its large chunks come instead from large regions that the
// kernel may back with huge pages, one fault per 2 MB.
//
// A region's room is handed out once, front to back, a huge page at a time
// to each thread, and never reused; the region goes back to the system when
// the last chunk taken from it is released (after a newer region has taken
// over handing out room). So it suits storage made in one go and kept, as a
// library read is.

#include <cstddef>

namespace tessik::SwatchHeap {

struct Region;

// While one is alive, this thread's large chunks come from the regions.
class BulkScope {
public:
    BulkScope();
    ~BulkScope();
    BulkScope(const BulkScope&) = delete;
    BulkScope& operator=(const BulkScope&) = delete;
};

// Whether this thread is inside a BulkScope (and regions are in use at all:
// under the address checker every chunk comes from malloc, so it sees them).
bool inBulk();

// `bytes` of storage aligned for any swatch: from a region when this thread
// is in bulk and the block is a large one (then `*region` names it), else
// from malloc (`*region` is null). Throws std::bad_alloc when there is none.
void* allocate(std::size_t bytes, Region** region);

// Gives back what `allocate` gave, with the region it named.
void release(void* memory, Region* region);

// How many regions are mapped now (for tests).
int regionCountForTesting();

} // namespace tessik::SwatchHeap
