// Faults planted on purpose, in a library built like the program's own, so
// the sanitizer check sees what it would see in a real library of ours.
#include <cstdint>
#include <cstring>

#include "core/base/blockpool.h"

namespace sanitizercheck {

namespace {
// Of a pooled element's size that is not a multiple of 16: the pool rounds
// it up, and the bytes past it are no more the element's than the guard.
struct Pooled {
  int32_t values[5];
};
}  // namespace

int ReadPooledAfterFree(int count) {
  sulka::BlockPool& pool = sulka::PoolOf<Pooled>();
  auto* held = static_cast<Pooled*>(sulka::TakeBlock(pool, sizeof(Pooled)));
  auto* freed = static_cast<Pooled*>(sulka::TakeBlock(pool, sizeof(Pooled)));
  std::memset(freed, 0, sizeof(Pooled));
  sulka::GiveBlock(pool, freed, sizeof(Pooled));
  const int v = freed->values[count % 5];  // the planted use after free
  sulka::GiveBlock(pool, held, sizeof(Pooled));
  return v;
}

int ReadPooledPastTheEnd(int count) {
  sulka::BlockPool& pool = sulka::PoolOf<Pooled>();
  auto* block = static_cast<Pooled*>(sulka::TakeBlock(pool, sizeof(Pooled)));
  std::memset(block, 0, sizeof(Pooled));
  const int32_t* values = block->values;
  const int v = values[count - 2];  // one past the end
  sulka::GiveBlock(pool, block, sizeof(Pooled));
  return v;
}

int ReadPastTheEnd(int count) {
  int* values = new int[count];
  std::memset(values, 0, sizeof(int) * count);
  const int v = values[count];  // one past the end: the planted heap fault
  delete[] values;
  return v;
}

int32_t AddPastTheTop(int32_t a, int32_t b) { return a + b; }

}  // namespace sanitizercheck
