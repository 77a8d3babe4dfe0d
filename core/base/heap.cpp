#include "core/base/heap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <malloc.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>
#define SULKA_PREPARE_HEAP 1
#endif

namespace sulka {

void PrepareHeap() {
#ifdef SULKA_PREPARE_HEAP
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  // Pieces below the mapping threshold come from the heap's own segment,
  // so freeing them leaves one free top that the trim threshold keeps. The
  // span is an eighth of the memory, at least half a gigabyte and at most
  // one and a half: a session holding two large layers stays on huge pages
  // instead of faulting its second layer in page by page past the span.
  // Untouched, the span costs address space only.
  constexpr size_t kPiece = size_t(30) << 20;
  constexpr size_t kMinSpan = size_t(510) << 20, kMaxSpan = size_t(1530) << 20;
  constexpr size_t kHugePage = size_t(2) << 20;
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  const size_t memory = pages > 0 && pageSize > 0 ? size_t(pages) * size_t(pageSize) : 0;
  const size_t span = std::clamp(memory / 8, kMinSpan, kMaxSpan);
  const int count = int(span / kPiece);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // A model is freed as it was made, block after neighbouring block: freed
  // at once, each block merges with the one freed before it, still in the
  // cache. Held in fast bins instead, the blocks of a whole layer are merged
  // in one later sweep that visits them in no order, which cost a large
  // read as much again as reading it.
  mallopt(M_MXFAST, 0);
  // Above the span, so that freeing the pieces keeps it.
  mallopt(M_TRIM_THRESHOLD, int(std::max(size_t(1) << 30, span + (size_t(256) << 20))));
  char* const start = static_cast<char*>(sbrk(0));
  std::vector<void*> pieces(size_t(count), nullptr);
  for (void*& p : pieces) p = malloc(kPiece);
  for (int i = count; i-- > 0;) free(pieces[size_t(i)]);
  char* const end = static_cast<char*>(sbrk(0));
  if (start == reinterpret_cast<char*>(-1) || end == reinterpret_cast<char*>(-1)) return;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(end) & ~uintptr_t(kHugePage - 1);
  // Every small block of a model would otherwise cost a page fault of its
  // own the first time the heap grows over it; a system without huge pages
  // refuses the advice and the heap stays as it was.
  if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

}  // namespace sulka
