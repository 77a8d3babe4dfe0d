// Faults planted on purpose, in a library built like the program's own, so
// the sanitizer check sees what it would see in a real library of ours.
#include <cstdint>
#include <cstring>

namespace sanitizercheck {

int ReadPastTheEnd(int count) {
  int* values = new int[count];
  std::memset(values, 0, sizeof(int) * count);
  const int v = values[count];  // one past the end: the planted heap fault
  delete[] values;
  return v;
}

int32_t AddPastTheTop(int32_t a, int32_t b) { return a + b; }

}  // namespace sanitizercheck
