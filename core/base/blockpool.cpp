#include "core/base/blockpool.h"

#include <algorithm>
#include <new>
#include <thread>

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
};

namespace {
constexpr size_t kHeader = (sizeof(void*) * 4 + 16 + 63) & ~size_t(63);
}  // namespace

BlockPool::BlockPool(size_t size)
    : size_((std::max<size_t>(size, sizeof(void*)) + 15) & ~size_t(15)),
      capacity_(uint32_t((kSlabBytes - kHeader) / size_)) {
  static_assert(sizeof(Slab) <= kHeader);
}

BlockPool::~BlockPool() {
  // Only slabs with nothing out can go: a block still out would be left
  // pointing into freed memory.
  if (spare_) ::operator delete(spare_, std::align_val_t(kSlabBytes));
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
  if (s) {
    spare_ = nullptr;
  } else {
    s = static_cast<Slab*>(::operator new(kSlabBytes, std::align_val_t(kSlabBytes)));
    ++slabs_;
  }
  *s = Slab{};
  return s;
}

void BlockPool::Unlink(Slab* s) {
  if (s->prev) s->prev->next = s->next;
  if (s->next) s->next->prev = s->prev;
  if (open_ == s) open_ = s->next;
  s->prev = s->next = nullptr;
  s->open = false;
}

void* BlockPool::Take() {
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
    s->free = *static_cast<void**>(block);
  } else {
    block = reinterpret_cast<char*>(s) + kHeader + size_t(s->used) * size_;
    ++s->used;
  }
  ++s->live;
  if (!s->free && s->used == capacity_) Unlink(s);
  Unlock();
  return block;
}

void BlockPool::Give(void* block) {
  if (!block) return;
  auto* s = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t(kSlabBytes - 1));
  Lock();
  *static_cast<void**>(block) = s->free;
  s->free = block;
  if (--s->live == 0) {
    if (s->open) Unlink(s);
    if (!spare_) {
      spare_ = s;
    } else {
      --slabs_;
      ::operator delete(s, std::align_val_t(kSlabBytes));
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
