// The benchmarks start the way the program does: the heap readied first, so
// the figures are the ones a user gets.

#include <benchmark/benchmark.h>

#include "core/base/heap.h"

int main(int argc, char** argv) {
  sulka::PrepareHeap();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
