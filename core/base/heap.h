#pragma once

namespace sulka {

// Readies the C heap for the large models the program holds (a forest unit
// with its tables is several hundred megabytes of small blocks): the heap's
// first span (an eighth of the memory, half a gigabyte to one and a half)
// is taken at once and backed by huge pages where the system offers them, and freed memory is kept for reuse instead of being
// handed back to the system and faulted in again page by page. Call once,
// first thing in main; later calls do nothing. Does nothing under the
// address sanitizer, whose allocator is not the C heap.
void PrepareHeap();

}  // namespace sulka
