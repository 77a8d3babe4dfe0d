// Command scripts: a loop whose every pass creates and runs a small tool.

#include <benchmark/benchmark.h>

#include "core/commands/commandline.h"
#include "core/registration.h"
#include "core/tools/world.h"
#include "platform/ui.h"
#include "script/registration.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

void BM_ScriptLoopWithToolCalls(benchmark::State& state) {
  RegisterCoreClasses();
  RegisterScriptClasses();
  ScopedHeadlessServices services;
  auto* world = new TWorld();
  const int passes = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto* cl = new TCommandLine();
    cl->SetNextLine("i : INTEGER");
    cl->SetNextLine("REPEAT");
    cl->SetNextLine("  i = {i + 1}");
    cl->SetNextLine("  WORLD.ResultTool(Result:'x')");
    cl->SetNextLine("UNTIL i = " + std::to_string(passes));
    cl->DoIt();
    cl->Free();
  }
  // Three lines a pass.
  state.SetItemsProcessed(state.iterations() * passes * 3);
  world->Free();
}
BENCHMARK(BM_ScriptLoopWithToolCalls)->Arg(33334)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
