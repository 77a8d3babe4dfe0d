// Runs one planted fault, chosen by its name; the sanitizers must stop the
// program with their report. Not a test of the program: a check that the
// build that runs the tests still catches what it should.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace sanitizercheck {
int ReadPastTheEnd(int count);
int32_t AddPastTheTop(int32_t a, int32_t b);
int ReadPooledAfterFree(int count);
int ReadPooledPastTheEnd(int count);
}  // namespace sanitizercheck

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  volatile int count = 7;
  if (std::strcmp(argv[1], "heap") == 0)
    std::printf("%d\n", sanitizercheck::ReadPastTheEnd(count));
  else if (std::strcmp(argv[1], "pooled") == 0)
    std::printf("%d\n", sanitizercheck::ReadPooledAfterFree(count));
  else if (std::strcmp(argv[1], "pooledend") == 0)
    std::printf("%d\n", sanitizercheck::ReadPooledPastTheEnd(count));
  else if (std::strcmp(argv[1], "overflow") == 0)
    std::printf("%d\n", sanitizercheck::AddPastTheTop(std::numeric_limits<int32_t>::max(), count));
  else
    return 2;
  // Reaching this line means the fault went unseen.
  std::puts("planted fault not caught");
  return 0;
}
