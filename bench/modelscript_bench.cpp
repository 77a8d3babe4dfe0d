// Building the sample model from its model script: the areas, lines,
// points and texts of data/samples/VRANOV.BLK, each an interpret layer.
// Run from the source folder, or name the samples folder in
// SULKA_SAMPLE_DIR.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/registerall.h"
#include "core/elements/owned.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"
#include "render/modelbuilder.h"
#include "render/modelscript.h"

namespace sulka {
namespace {

std::string SampleFolder() {
  const char* env = std::getenv("SULKA_SAMPLE_DIR");
  return env ? env : "data/samples/";
}

void BM_BuildSampleModel(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  Owned<TModelScriptCreator> creator(new TModelScriptCreator());
  creator->DataDirectory = SampleFolder();
  for (const char* line : {"ARE=VRANOV.BLK", "LIN=VRANOV.BLK", "PNT=VRANOV.BLK", "TXT=VRANOV.BLK", "LINSYM=VRANOV.BLK"})
    creator->SetNextLayer(line);
  creator->DoIt();
  Owned<TModelScript> script(creator->GetOutput()->As<TModelScript>());
  int64_t layers = 0;
  for (auto _ : state) {
    Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
    builder->SetInput(script.get());
    builder->DoIt();
    Owned<TElement> model(builder->GetOutput());
    if (!model || !model->AsEntity() || model->AsEntity()->GetCount() == 0) {
      state.SkipWithError("the sample model is empty");
      break;
    }
    layers += model->AsEntity()->GetCount();
  }
  state.counters["layers/s"] = benchmark::Counter(static_cast<double>(layers), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildSampleModel)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
