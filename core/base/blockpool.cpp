#include "core/base/blockpool.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define SULKA_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SULKA_POOL_ASAN 1
#endif
#endif
#ifdef SULKA_POOL_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace sulka {

// A slab begins with this header; its blocks follow. Blocks never handed
// out yet are taken in address order (used counts them), so a new slab is
// touched only as far as it is filled and a read lays its objects out in
// the order it makes them.
struct BlockPool::Slab {
  void* free = nullptr;  // blocks given back, last first
  uint32_t used = 0;     // blocks ever taken from the untouched rest
  uint32_t live = 0;     // blocks out
  Slab* prev = nullptr;  // in the list of slabs with room
  Slab* next = nullptr;
  bool open = false;     // in that list
  void* piece = nullptr; // the piece it was cut from
};

namespace {
constexpr size_t kHeader = (sizeof(void*) * 5 + 16 + 63) & ~size_t(63);

// What the address checker is told: bytes no caller may touch, and bytes
// handed out.
#ifdef SULKA_POOL_ASAN
constexpr size_t kGuard = 16;
void Forbid(void* p, size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
void Allow(void* p, size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
constexpr size_t kGuard = 0;
void Forbid(void*, size_t) {}
void Allow(void*, size_t) {}
#endif

// Whether a block is back already. The address checker knows: a block out
// has its first byte open, one back has it closed. Without it, a block back
// carries beside its link a mark made of its own address, which a block out
// loses when it is taken (every block has room for both words).
#ifdef SULKA_POOL_ASAN
bool GivenBack(void* block) { return __asan_address_is_poisoned(block) != 0; }
void MarkGivenBack(void*) {}
void MarkTaken(void*) {}
#else
uintptr_t BackMark(void* block) { return reinterpret_cast<uintptr_t>(block) ^ uintptr_t(0x5a17b10c6b4c6b4cULL); }
bool GivenBack(void* block) { return static_cast<uintptr_t*>(block)[1] == BackMark(block); }
void MarkGivenBack(void* block) { static_cast<uintptr_t*>(block)[1] = BackMark(block); }
void MarkTaken(void* block) { static_cast<uintptr_t*>(block)[1] = 0; }
#endif

void GivenTwice(void* block) {
  std::fprintf(stderr, "Blok paměti %p vrácen podruhé; podruhé nepřijat.\n", block);
#ifdef SULKA_POOL_ASAN
  __sanitizer_print_stack_trace();
  std::abort();
#endif
}

// A run of slabs cut from one heap block; its slabs are handed out in
// address order, those given back again before the untouched rest.
struct Piece {
  void* block = nullptr;  // the heap block, a slab longer than its slabs
  char* first = nullptr;  // the first slab, aligned to the slab size
  void* free = nullptr;   // slabs given back, linked through their first word
  uint32_t used = 0;      // slabs ever taken from the untouched rest
  uint32_t out = 0;       // slabs out
  Piece* prev = nullptr;  // in the list of pieces with room
  Piece* next = nullptr;
  bool open = false;
};

// The pieces of every pool: slabs are taken and given back only when a
// pool begins one or empties one beside the one it keeps, so one lock for
// all costs nothing a block would notice.
class SlabSource {
 public:
  void* Take(void*& piece) {
    std::lock_guard hold(lock_);
    Piece* p = open_;
    if (!p) {
      p = new Piece();
      try {
        // A plain block one slab longer, aligned inside: the heap gives a
        // freed piece's block to the next piece whole, where an aligned
        // request for the same bytes asks for more than the hole it left
        // and a layer read after another grew the heap by every piece.
        p->block = ::operator new((BlockPool::kSlabsPerPiece + 1) * BlockPool::kSlabBytes);
        p->first = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p->block) + BlockPool::kSlabBytes - 1) &
                                           ~uintptr_t(BlockPool::kSlabBytes - 1));
      } catch (...) {
        delete p;
        throw;
      }
      Forbid(p->first, BlockPool::kSlabsPerPiece * BlockPool::kSlabBytes);
      ++pieces_;
      Open(p);
    }
    void* slab;
    if (p->free) {
      slab = p->free;
      Allow(slab, sizeof(void*));
      p->free = *static_cast<void**>(slab);
    } else {
      slab = p->first + size_t(p->used) * BlockPool::kSlabBytes;
      ++p->used;
    }
    ++p->out;
    if (!p->free && p->used == BlockPool::kSlabsPerPiece) Close(p);
    piece = p;
    // The header is the pool's; its blocks stay forbidden till handed out.
    Allow(slab, kHeader);
    return slab;
  }
  void Give(void* slab, void* piece) {
    auto* p = static_cast<Piece*>(piece);
    std::lock_guard hold(lock_);
    Forbid(slab, BlockPool::kSlabBytes);
    Allow(slab, sizeof(void*));
    *static_cast<void**>(slab) = p->free;
    Forbid(slab, sizeof(void*));
    p->free = slab;
    if (--p->out == 0) {
      if (p->open) Close(p);
      Allow(p->first, BlockPool::kSlabsPerPiece * BlockPool::kSlabBytes);
      ::operator delete(p->block);
      delete p;
      --pieces_;
    } else if (!p->open) {
      Open(p);
    }
  }
  size_t Pieces() const {
    std::lock_guard hold(lock_);
    return pieces_;
  }

 private:
  void Open(Piece* p) {
    p->open = true;
    p->prev = nullptr;
    p->next = open_;
    if (open_) open_->prev = p;
    open_ = p;
  }
  void Close(Piece* p) {
    if (p->prev) p->prev->next = p->next;
    if (p->next) p->next->prev = p->prev;
    if (open_ == p) open_ = p->next;
    p->prev = p->next = nullptr;
    p->open = false;
  }
  mutable std::mutex lock_;
  Piece* open_ = nullptr;
  size_t pieces_ = 0;
};

// Never destroyed: a pool may still give a slab back while the program ends.
SlabSource& Slabs() {
  static SlabSource* source = new SlabSource();
  return *source;
}
}  // namespace

size_t BlockPool::PieceCount() { return Slabs().Pieces(); }

BlockPool::BlockPool(size_t size, size_t align)
    : size_((std::max(size, sizeof(void*)) + std::max(align, sizeof(void*)) - 1) & ~(std::max(align, sizeof(void*)) - 1)),
      stride_(size_ + kGuard),
      capacity_(uint32_t((kSlabBytes - kHeader) / stride_)) {
  static_assert(sizeof(Slab) <= kHeader);
}

BlockPool::~BlockPool() {
  // Only slabs with nothing out can go: a block still out would be left
  // pointing into freed memory.
  if (spare_) Slabs().Give(spare_, spare_->piece);
}

void BlockPool::Lock() const {
  while (taken_.exchange(true, std::memory_order_acquire))
    while (taken_.load(std::memory_order_relaxed)) std::this_thread::yield();
}

void BlockPool::Unlock() const { taken_.store(false, std::memory_order_release); }

size_t BlockPool::SlabCount() const {
  Lock();
  const size_t n = slabs_;
  Unlock();
  return n;
}

BlockPool::Slab* BlockPool::NewSlab() {
  Slab* s = spare_;
  void* piece;
  if (s) {
    spare_ = nullptr;
    piece = s->piece;
  } else {
    s = static_cast<Slab*>(Slabs().Take(piece));
    ++slabs_;
  }
  *s = Slab{};
  s->piece = piece;
  return s;
}

void BlockPool::Unlink(Slab* s) {
  if (s->prev) s->prev->next = s->next;
  if (s->next) s->next->prev = s->prev;
  if (open_ == s) open_ = s->next;
  s->prev = s->next = nullptr;
  s->open = false;
}

void* BlockPool::Take(size_t used) {
  Lock();
  Slab* s = open_;
  if (!s) {
    try {
      s = NewSlab();
    } catch (...) {
      Unlock();
      throw;
    }
    s->open = true;
    open_ = s;
  }
  void* block;
  if (s->free) {
    block = s->free;
    Allow(block, sizeof(void*));
    s->free = *static_cast<void**>(block);
  } else {
    block = reinterpret_cast<char*>(s) + kHeader + size_t(s->used) * stride_;
    ++s->used;
  }
  ++s->live;
  if (!s->free && s->used == capacity_) Unlink(s);
  MarkTaken(block);
  Forbid(block, size_);
  Allow(block, used == 0 || used > size_ ? size_ : used);
  Unlock();
  return block;
}

void BlockPool::Give(void* block) {
  if (!block) return;
  auto* s = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t(kSlabBytes - 1));
  Lock();
  // A block given back twice would be handed out twice, to two owners at
  // once: refused, and said.
  if (GivenBack(block)) {
    Unlock();
    GivenTwice(block);
    return;
  }
  Forbid(block, size_);
  Allow(block, sizeof(void*));
  *static_cast<void**>(block) = s->free;
  MarkGivenBack(block);
  // The link too: a block read after it came back is reported from its
  // first byte.
  Forbid(block, sizeof(void*));
  s->free = block;
  if (--s->live == 0) {
    if (s->open) Unlink(s);
    if (!spare_) {
      spare_ = s;
    } else {
      --slabs_;
      Slabs().Give(s, s->piece);
    }
  } else if (!s->open) {
    // It has room again: taken from before a new slab is begun.
    s->open = true;
    s->next = open_;
    if (open_) open_->prev = s;
    open_ = s;
  }
  Unlock();
}

}  // namespace sulka
