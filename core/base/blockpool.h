#pragma once
// Blocks of one size for objects a large model makes by the hundred
// thousand (the features, register owners, lines and vertex stores of a
// shapefile read), handed out from slabs of 64 KiB instead of a heap block
// each: taking and giving back a block costs a few instructions and no
// bookkeeping word beside it, where the heap's own search and merging cost
// a read and a free as much as building the objects. A slab whose blocks
// have all come back is given up, all but one a pool keeps at hand for the
// next block: a model that is freed leaves each pool it used one empty
// slab, and that slab keeps its piece (below) from the heap, so up to one
// piece, about a megabyte, a pool stays held until the program ends.
//
// Slabs are cut from pieces of kSlabsPerPiece slabs that every pool shares:
// a slab must start at a multiple of its size (a block finds its slab's
// header by its address), and taken from the heap one by one with that
// alignment each left a gap of half a slab on average in front of it,
// more than the small blocks of a read filled: a layer of lines held half
// as much memory again as it used. A piece leaves one such gap for all its
// slabs, and goes back to the heap once all its slabs are back.
//
// Safe from any thread: elements are made and freed on worker threads too.
//
// Under the address checker the pools stay on, so that what runs under the
// tests is what runs for the user, and the checker is told which bytes are
// out: a block is poisoned when it comes back and unpoisoned, as far as it
// was asked for, when it goes out, and every block is followed by a guard
// that is never handed out. A block used after it came back, or read past
// its end, is then reported as a heap block would be ("use-after-poison").

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

namespace sulka {

class BlockPool {
 public:
  // Blocks of at least size bytes, rounded up to the alignment (a power of
  // two; 16, what the heap gives, unless the objects need less).
  explicit BlockPool(size_t size, size_t align = 16);
  ~BlockPool();
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  size_t BlockSize() const { return size_; }
  // From one block to the next in a slab: the size, and the guard after it
  // under the address checker.
  size_t BlockStride() const { return stride_; }
  size_t BlocksPerSlab() const { return capacity_; }
  // A block; of its bytes the first used (all when 0) may be touched.
  void* Take(size_t used = 0);
  // A block this pool gave, never given back before.
  void Give(void* block);
  // Slabs held, the one at hand included.
  size_t SlabCount() const;

  static constexpr size_t kSlabBytes = size_t(64) << 10;
  static constexpr size_t kSlabsPerPiece = 16;
  // Pieces held by all pools together (their slabs in use or at hand).
  static size_t PieceCount();

 private:
  struct Slab;
  Slab* NewSlab();
  void Unlink(Slab* s);
  void Lock() const;
  void Unlock() const;

  size_t size_;
  size_t stride_;
  uint32_t capacity_;     // blocks in a slab
  Slab* open_ = nullptr;  // slabs with room, the one to take from first
  Slab* spare_ = nullptr; // an empty slab kept back from the heap
  size_t slabs_ = 0;
  mutable std::atomic<bool> taken_{false};
};

// Whether element classes take their blocks from pools: always, the
// sanitized build too (see above), but kept as the one switch to turn them
// off when a pool itself is in doubt.
inline constexpr bool kPooledElements = true;

// What a pooled class's own operator new and delete do: a block of the
// pool's size from the pool, a larger one (a class derived later) from the
// heap. Each goes back where it came from by the size given back, the one
// asked for.
// The pool of blocks of T's size for a class whose objects take their
// blocks from one. Never destroyed: an object may still be freed while the
// program ends. Aligned as T needs, not to 16: an element of 120 bytes
// takes a block of 120, not 128.
template <class T>
BlockPool& PoolOf() {
  static BlockPool* const pool = new BlockPool(sizeof(T), alignof(T));
  return *pool;
}

inline void* TakeBlock(BlockPool& pool, size_t size) {
  if (kPooledElements && size <= pool.BlockSize()) return pool.Take(size);
  return ::operator new(size);
}
inline void GiveBlock(BlockPool& pool, void* p, size_t size) {
  if (kPooledElements && size <= pool.BlockSize())
    pool.Give(p);
  else
    ::operator delete(p);
}

}  // namespace sulka
