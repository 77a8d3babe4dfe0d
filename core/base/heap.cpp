#include "core/base/heap.h"

#include <cstddef>
#include <cstdint>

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
  // so freeing them leaves one free top that the trim threshold keeps.
  constexpr size_t kPiece = size_t(30) << 20;
  constexpr int kPieces = 17;
  constexpr size_t kHugePage = size_t(2) << 20;
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  char* const start = static_cast<char*>(sbrk(0));
  void* pieces[kPieces] = {};
  for (void*& p : pieces) p = malloc(kPiece);
  for (int i = kPieces; i-- > 0;) free(pieces[i]);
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
