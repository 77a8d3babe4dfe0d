// Structured Zof figures: compiling a generated program of 10,000 lines,
// and running a loop of ten million passes (bench/run-structured-bench.sh
// runs the same loop in python3 beside it and prints the ratio), the same
// loop in the debug tree; sums of Plocha over 100,000 children, by index
// and by name, each beside the command-script interpreter doing the same
// walk; 100,000 calls of a small tool.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/commands/commandline.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/registration.h"
#include "core/tools/tool.h"
#include "script/registration.h"
#include "script/structured/zofcompiler.h"
#include "script/structured/zofdebug.h"
#include "support/platform/headlessservices.h"

namespace sulka {

// A stand group's area as the walks read it.
class TZofBenchArea : public TOwnerEntity {
  SULKA_CLASS(TZofBenchArea, TOwnerEntity)
 public:
  TZofBenchArea() = default;
  double Plocha = 0;
};
SULKA_DEFINE_CLASS(TZofBenchArea, "ZofBench") { b.Float<&TZofBenchArea::Plocha, &TZofBenchArea::Plocha>("Plocha"); }

// The small tool of the call figure: takes a count, gives its input.
class TZofBenchTool : public TTool {
  SULKA_CLASS(TZofBenchTool, TTool)
 public:
  TZofBenchTool() = default;
  int32_t Count = 0;
  std::string GetArgumentName(int index) override { return index == 0 ? "Count" : ""; }
  void DoIt() override { SetOutput(GetInput()); }
};
SULKA_DEFINE_CLASS(TZofBenchTool, "ZofBench") { b.Integer<&TZofBenchTool::Count, &TZofBenchTool::Count>("Count"); }

namespace {

constexpr int kWalk = 100'000;

void RegisterBenchClasses() {
  RegisterCoreClasses();
  // The command interpreter's expressions come from the script library.
  RegisterScriptClasses();
  static const bool once = [] {
    RegisterElementClass(TZofBenchArea::StaticClass());
    RegisterElementClass(TZofBenchTool::StaticClass());
    return true;
  }();
  (void)once;
}

// 100,000 areas of 0.5 each.
Owned<TOwnerEntity> Areas() {
  Owned<TOwnerEntity> root(new TOwnerEntity());
  for (int i = 0; i < kWalk; ++i) {
    auto* a = new TZofBenchArea();
    a->Plocha = 0.5;
    root->SetNextElement(a);
  }
  return root;
}

// A group "G" whose areas C, B and A (the last) have 2 each.
Owned<TOwnerEntity> Group() {
  Owned<TOwnerEntity> root(new TOwnerEntity());
  auto* group = new TOwnerEntity();
  group->SetName("G");
  for (const char* name : {"C", "B", "A"}) {
    auto* a = new TZofBenchArea();
    a->SetName(name);
    a->Plocha = 2;
    group->SetNextElement(a);
  }
  root->SetNextElement(group);
  return root;
}

void RunStructured(benchmark::State& state, Owned<TOwnerEntity> root, const std::vector<std::string>& lines,
                   double expected) {
  RegisterBenchClasses();
  ScopedHeadlessServices services;
  Owned<TZofProgram> program = CompileZofProgram(lines);
  program->SetStartElement(root.get());
  for (auto _ : state) {
    program->Run();
    // The sum is left in the result's slot: the last variable.
    TZofStack* stack = program->GetStack();
    if (stack->At(stack->Count() - 1).v.AsFloat() != expected) state.SkipWithError("wrong sum");
  }
  state.SetItemsProcessed(state.iterations() * kWalk);
}

void RunCommands(benchmark::State& state, Owned<TOwnerEntity> root, const std::vector<std::string>& lines) {
  RegisterBenchClasses();
  ScopedHeadlessServices services;
  for (auto _ : state) {
    auto* cl = new TCommandLine();
    cl->SetActiveElement(root.get());
    for (const std::string& line : lines) cl->SetNextLine(line);
    cl->DoIt();
    cl->Free();
  }
  if (!services.ui.Texts().empty()) state.SkipWithError(services.ui.Texts().front().c_str());
  state.SetItemsProcessed(state.iterations() * kWalk);
}

// Child by index: [i] from the active element.
void BM_StructuredSumPlochaByIndex(benchmark::State& state) {
  RunStructured(state, Areas(),
                {"PROGRAM s;", "BEGIN", "  i : INTEGER;", "  t : FLOAT;",
                 "  FOR i := 0 TO 99999 DO t := t + [i].Plocha;", "END."},
                kWalk * 0.5);
}
BENCHMARK(BM_StructuredSumPlochaByIndex)->Unit(benchmark::kMillisecond);

// The command-script interpreter's walk over the same children.
void BM_CommandSumPlochaByIndex(benchmark::State& state) {
  RunCommands(state, Areas(), {"t : FLOAT", "FOR p IN ACTIVEELEMENT", "  t = {t + p.Plocha}", "END"});
}
BENCHMARK(BM_CommandSumPlochaByIndex)->Unit(benchmark::kMillisecond);

// Two name steps a pass: the group, then its child A (the last of three).
void BM_StructuredSumPlochaByName(benchmark::State& state) {
  RunStructured(state, Group(),
                {"PROGRAM s;", "BEGIN", "  i : INTEGER;", "  t : FLOAT;",
                 "  FOR i := 1 TO 100000 DO t := t + \\G\\A.Plocha;", "END."},
                kWalk * 2.0);
}
BENCHMARK(BM_StructuredSumPlochaByName)->Unit(benchmark::kMillisecond);

void BM_CommandSumPlochaByName(benchmark::State& state) {
  RunCommands(state, Group(), {"t : FLOAT", "i : INTEGER", "REPEAT", "  i = {i + 1}", "  t = {t + ACTIVEELEMENT.G.A.Plocha}",
                      "UNTIL i = 100000"});
}
BENCHMARK(BM_CommandSumPlochaByName)->Unit(benchmark::kMillisecond);

// 100,000 calls of a small tool on the active element.
void BM_StructuredToolCalls100k(benchmark::State& state) {
  RegisterBenchClasses();
  ScopedHeadlessServices services;
  Owned<TOwnerEntity> root = Areas();
  Owned<TZofProgram> program = CompileZofProgram({"PROGRAM s;", "BEGIN", "  i : INTEGER;", "  e : TElement;",
                                                  "  FOR i := 1 TO 100000 DO e := ZofBenchTool(i);", "END."});
  program->SetStartElement(root.get());
  for (auto _ : state) benchmark::DoNotOptimize(program->Run());
  state.SetItemsProcessed(state.iterations() * kWalk);
}
BENCHMARK(BM_StructuredToolCalls100k)->Unit(benchmark::kMillisecond);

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
  // The loop's sum (the ID it leaves on the element it ran on), which
  // run-structured-bench.sh checks against python3's.
  state.counters["sum"] = holder->ID;
  holder->Free();
}
BENCHMARK(BM_StructuredLoop10M)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same loop in the debug tree with no breakpoint set (nothing receives
// its messages): the price of carrying lines and breakpoint slots.
void BM_StructuredLoop10MDebugTree(benchmark::State& state) {
  RegisterCoreClasses();
  RegisterZofDebugNodes();
  Owned<TZofProgram> program = CompileZofProgram(
      {
          "PROGRAM loop;",
          "BEGIN",
          "  i, s : INTEGER;",
          "  FOR i := 1 TO 10000000 DO BEGIN s := s + (i * 3) MOD 7; IF s > 1000000 THEN s := s - 1000000; END;",
          "  ID := s;",
          "END.",
      },
      true);
  auto* holder = new TOwnerEntity();
  program->SetStartElement(holder);
  for (auto _ : state) benchmark::DoNotOptimize(program->Run());
  holder->Free();
}
BENCHMARK(BM_StructuredLoop10MDebugTree)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace sulka
