// Structured Zof figures: compiling a generated program of 10,000 lines,
// and running a loop of ten million passes (bench/run-structured-bench.sh
// runs the same loop in python3 beside it and prints the ratio).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/registration.h"
#include "script/structured/zofcompiler.h"

namespace sulka {
namespace {

std::vector<std::string> GeneratedProgram(int lines) {
  std::vector<std::string> text = {"PROGRAM generated;", "FUNCTION twice(n : INTEGER) : INTEGER;", "BEGIN",
                                   "  RESULT := n * 2;", "END;", "BEGIN", "  total : INTEGER := 0;",
                                   "  name : STRING := 'a';"};
  for (int i = 0; static_cast<int>(text.size()) < lines - 1; ++i) {
    switch (i % 5) {
      case 0:
        text.push_back("  BEGIN v : FLOAT := " + std::to_string(i) + ".5 * 2; IF v > 100.0 THEN total := total + 1; END;");
        break;
      case 1: text.push_back("  total := total + twice(" + std::to_string(i) + ") MOD 7;"); break;
      case 2: text.push_back("  IF total > 1000 THEN total := total - 1000 ELSE name := name + 'x';"); break;
      case 3: text.push_back("  BEGIN k : INTEGER; FOR k := 1 TO 3 DO total := total + k; END;"); break;
      default: text.push_back("  WHILE total > 5000 DO total := total DIV 2; // halve"); break;
    }
  }
  text.push_back("END.");
  return text;
}

void BM_StructuredCompile10000Lines(benchmark::State& state) {
  RegisterCoreClasses();
  const std::vector<std::string> lines = GeneratedProgram(10'000);
  for (auto _ : state) {
    Owned<TZofProgram> program = CompileZofProgram(lines);
    benchmark::DoNotOptimize(program.get());
  }
  state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_StructuredCompile10000Lines)->Unit(benchmark::kMillisecond);

// The loop python3 runs beside it (run-structured-bench.sh).
void BM_StructuredLoop10M(benchmark::State& state) {
  RegisterCoreClasses();
  Owned<TZofProgram> program = CompileZofProgram({
      "PROGRAM loop;",
      "BEGIN",
      "  i, s : INTEGER;",
      "  FOR i := 1 TO 10000000 DO BEGIN s := s + (i * 3) MOD 7; IF s > 1000000 THEN s := s - 1000000; END;",
      "  ID := s;",
      "END.",
  });
  auto* holder = new TOwnerEntity();
  program->SetStartElement(holder);
  for (auto _ : state) benchmark::DoNotOptimize(program->Run());
  holder->Free();
}
BENCHMARK(BM_StructuredLoop10M)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace sulka
