#include "core/base/blockpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace sulka {
namespace {

enum class Order { Forward, Backward, Shuffled, EveryOtherFirst };

std::vector<void*> Ordered(std::vector<void*> blocks, Order order) {
  switch (order) {
    case Order::Forward:
      break;
    case Order::Backward:
      std::reverse(blocks.begin(), blocks.end());
      break;
    case Order::Shuffled:
      std::shuffle(blocks.begin(), blocks.end(), std::mt19937(7));
      break;
    case Order::EveryOtherFirst: {
      std::vector<void*> out;
      for (size_t i = 0; i < blocks.size(); i += 2) out.push_back(blocks[i]);
      for (size_t i = 1; i < blocks.size(); i += 2) out.push_back(blocks[i]);
      blocks = out;
      break;
    }
  }
  return blocks;
}

// Whatever order the blocks come back in, each was a block of its own, and
// once all are back the pool holds no more than the one slab it keeps at
// hand.
TEST(BlockPool, EveryBlockIsItsOwnAndAllSlabsButOneGoWhenAllAreBack) {
  // Blocks are aligned as asked (16 unless told), and a size that is a
  // multiple of a smaller alignment is not rounded further.
  struct Case {
    size_t size, count;
    Order order;
    size_t align = 16, blockSize = 0;  // 0: not checked
  } cases[] = {
      {1, 1, Order::Forward},        {8, 3, Order::Backward},
      {88, 5000, Order::Forward},    {88, 5000, Order::Backward},
      {128, 2000, Order::Shuffled},  {128, 2000, Order::EveryOtherFirst},
      {200, 1, Order::Shuffled},     {4000, 100, Order::Shuffled},
      {120, 3000, Order::Shuffled, 8, 120},  {184, 1000, Order::Backward, 8, 184},
      {1, 5, Order::Forward, 1, 8},  {100, 700, Order::EveryOtherFirst, 8, 104},
      {88, 10, Order::Forward, 16, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " B x " + std::to_string(c.count) + ", order " +
                 std::to_string(int(c.order)) + ", aligned to " + std::to_string(c.align));
    BlockPool pool(c.size, c.align);
    const size_t align = std::max(c.align, sizeof(void*));
    EXPECT_GE(pool.BlockSize(), c.size);
    EXPECT_EQ(pool.BlockSize() % align, 0u);
    if (c.blockSize) {
      EXPECT_EQ(pool.BlockSize(), c.blockSize);
    }
    std::vector<void*> blocks;
    for (size_t i = 0; i < c.count; ++i) {
      void* b = pool.Take();
      ASSERT_EQ(reinterpret_cast<uintptr_t>(b) % align, 0u);
      // Filled whole: a block reaching into its neighbour or the slab's
      // header would spoil a mark checked below or the pool itself.
      std::memset(b, int(i & 0x7f), pool.BlockSize());
      blocks.push_back(b);
    }
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), c.count);
    for (size_t i = 0; i < c.count; ++i)
      EXPECT_EQ(static_cast<unsigned char*>(blocks[i])[pool.BlockSize() - 1], i & 0x7f);
    const size_t perSlab = pool.BlocksPerSlab();
    ASSERT_GE(perSlab * pool.BlockStride(), BlockPool::kSlabBytes / 2);
    EXPECT_EQ(pool.SlabCount(), (c.count + perSlab - 1) / perSlab);
    for (void* b : Ordered(blocks, c.order)) pool.Give(b);
    EXPECT_LE(pool.SlabCount(), 1u);
  }
}

// Blocks given back are taken again before a new slab is begun, and a
// slab emptied and kept at hand is filled again from its start.
TEST(BlockPool, BlocksGivenBackAreTakenBeforeANewSlab) {
  BlockPool pool(96);
  std::vector<void*> blocks;
  for (size_t i = 0; i < 3 * pool.BlocksPerSlab(); ++i) blocks.push_back(pool.Take());
  const size_t slabs = pool.SlabCount();
  std::set<void*> back;
  for (size_t i = 0; i < blocks.size(); i += 3) {
    pool.Give(blocks[i]);
    back.insert(blocks[i]);
  }
  std::vector<void*> again;
  for (size_t i = 0; i < back.size(); ++i) again.push_back(pool.Take());
  EXPECT_EQ(pool.SlabCount(), slabs);
  EXPECT_EQ(std::set<void*>(again.begin(), again.end()), back);
  for (void* b : blocks)
    if (!back.count(b)) pool.Give(b);
  for (void* b : again) pool.Give(b);
  ASSERT_EQ(pool.SlabCount(), 1u);
  void* first = pool.Take();
  void* second = pool.Take();
  EXPECT_EQ(static_cast<char*>(second) - static_cast<char*>(first), ptrdiff_t(pool.BlockStride()));
  pool.Give(first);
  pool.Give(second);
}

// Blocks taken on one thread and given back on another, while both take
// and give: none is handed out twice and all slabs but one go at the end.
TEST(BlockPool, ThreadsShareOnePool) {
  BlockPool pool(64);
  constexpr int kThreads = 4, kRounds = 200, kBatch = 300;
  std::vector<std::vector<void*>> handed(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        std::vector<void*> mine;
        for (int i = 0; i < kBatch; ++i) {
          auto* b = static_cast<uint32_t*>(pool.Take());
          b[0] = uint32_t(t);
          b[1] = uint32_t(i);
          mine.push_back(b);
        }
        for (int i = 0; i < kBatch; ++i) {
          auto* b = static_cast<uint32_t*>(mine[size_t(i)]);
          EXPECT_EQ(b[0], uint32_t(t));
          EXPECT_EQ(b[1], uint32_t(i));
        }
        // Half go back here, half are kept for the thread after this one.
        for (int i = 0; i < kBatch; i += 2) pool.Give(mine[size_t(i)]);
        if (r + 1 == kRounds)
          for (int i = 1; i < kBatch; i += 2) handed[size_t(t)].push_back(mine[size_t(i)]);
        else
          for (int i = 1; i < kBatch; i += 2) pool.Give(mine[size_t(i)]);
      }
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t)
    for (void* b : handed[size_t((t + 1) % kThreads)]) pool.Give(b);
  EXPECT_LE(pool.SlabCount(), 1u);
}

// Pools of several sizes cut their slabs from shared pieces: taken in
// turns, their blocks are all distinct and whole, the pieces held are as
// few as the slabs need, and once every block is back and the pools are
// gone no piece is left.
TEST(BlockPool, PoolsShareThePiecesAndGiveThemAllBack) {
  const size_t before = BlockPool::PieceCount();
  {
    BlockPool small(48), large(208);
    const size_t slabs = 2 * BlockPool::kSlabsPerPiece + 3;
    struct Taken {
      BlockPool* pool;
      void* block;
      unsigned char mark;
    };
    std::vector<Taken> blocks;
    std::set<void*> seen;
    for (size_t s = 0; s < slabs; ++s) {
      BlockPool& pool = s % 2 ? large : small;
      for (size_t i = 0; i < pool.BlocksPerSlab(); ++i) {
        void* b = pool.Take();
        const auto mark = static_cast<unsigned char>(blocks.size() & 0x7f);
        std::memset(b, mark, pool.BlockSize());
        ASSERT_TRUE(seen.insert(b).second);
        blocks.push_back({&pool, b, mark});
      }
    }
    EXPECT_EQ(small.SlabCount() + large.SlabCount(), slabs);
    EXPECT_LE(BlockPool::PieceCount() - before,
              (slabs + BlockPool::kSlabsPerPiece - 1) / BlockPool::kSlabsPerPiece);
    for (const Taken& t : blocks) {
      const auto* bytes = static_cast<const unsigned char*>(t.block);
      EXPECT_EQ(bytes[0], t.mark);
      EXPECT_EQ(bytes[t.pool->BlockSize() - 1], t.mark);
    }
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(11));
    for (const Taken& t : blocks) t.pool->Give(t.block);
    EXPECT_LE(small.SlabCount(), 1u);
    EXPECT_LE(large.SlabCount(), 1u);
    EXPECT_LE(BlockPool::PieceCount() - before, 2u);
  }
  EXPECT_EQ(BlockPool::PieceCount(), before);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressChecker = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressChecker = true;
#else
constexpr bool kAddressChecker = false;
#endif
#else
constexpr bool kAddressChecker = false;
#endif

// A block given back twice is not taken twice: the address checker stops
// the program there, and without it the second give-back is refused, so the
// block goes to one owner only.
TEST(BlockPool, ABlockGivenBackTwiceIsCaught) {
  BlockPool pool(40);
  void* a = pool.Take();
  void* keep = pool.Take();
  pool.Give(a);
  if (kAddressChecker) {
    EXPECT_DEATH(pool.Give(a), "vrácen podruhé");
  } else {
    ::testing::internal::CaptureStderr();
    pool.Give(a);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("vrácen podruhé"), std::string::npos);
    void* first = pool.Take();
    void* second = pool.Take();
    EXPECT_NE(first, second);
    pool.Give(first);
    pool.Give(second);
  }
  // A block taken again after its one give-back goes back as usual.
  void* again = pool.Take();
  pool.Give(again);
  pool.Give(keep);
  EXPECT_EQ(pool.SlabCount(), 1u);
}

}  // namespace
}  // namespace sulka
