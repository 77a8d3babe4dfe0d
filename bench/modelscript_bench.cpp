// Building the sample model from its model script: the areas, lines,
// points and texts of data/samples/VRANOV.BLK, each an interpret layer;
// and drawing that model through the standard interpret script into a
// 1000 x 700 bitmap at 1:5000, 1:10000 and 1:25000, with its symbols,
// hatching and stroke-font texts from data/. Run from the source folder,
// or name the samples folder in SULKA_SAMPLE_DIR.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/registerall.h"
#include "core/base/paths.h"
#include "core/elements/owned.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/interpretscript.h"
#include "render/models/modelbuilder.h"
#include "render/models/modelscript.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/strokefont.h"
#include "render/drawing/universal.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

std::string SampleFolder() {
  const char* env = std::getenv("SULKA_SAMPLE_DIR");
  return env ? env : "data/samples/";
}

// The folder of the program's service files: the samples folder's parent.
std::string DataFolderOfSamples() {
  std::filesystem::path samples(SampleFolder());
  if (samples.filename().empty()) samples = samples.parent_path();
  return samples.parent_path().string();
}

Owned<TModelScript> SampleModelScript() {
  Owned<TModelScriptCreator> creator(new TModelScriptCreator());
  creator->DataDirectory = SampleFolder();
  for (const char* line : {"ARE=VRANOV.BLK", "LIN=VRANOV.BLK", "PNT=VRANOV.BLK", "TXT=VRANOV.BLK", "LINSYM=VRANOV.BLK"})
    creator->SetNextLayer(line);
  creator->DoIt();
  return Owned<TModelScript>(creator->GetOutput()->As<TModelScript>());
}

void BM_BuildSampleModel(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  Owned<TModelScript> script = SampleModelScript();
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

// One full drawing of the sample model at the scale given, centred on it.
void BM_DrawSampleModel(benchmark::State& state) {
  RegisterAllClasses();
  Services().Install(QtBitmapServices());
  ScopedHeadlessServices services;
  CreateDefaultPalette();
  const std::string savedService = ServiceDirectory(), savedData = DataFolder();
  SetServiceDirectory(DataFolderOfSamples());
  SetDataFolder(DataFolderOfSamples() + "/fonts");

  Owned<TModelScript> script = SampleModelScript();
  Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
  builder->SetInput(script.get());
  builder->DoIt();
  Owned<TElement> model(builder->GetOutput());
  auto* box = model ? model->As<TRectEntity>() : nullptr;
  if (!box || box->GetCount() == 0) {
    state.SkipWithError("the sample model is empty");
    return;
  }
  box->ExtendByChildren();

  const double scale = static_cast<double>(state.range(0));
  Owned<TBitmapDevice> device(new TBitmapDevice());
  device->SetOwnsBitmap(true);
  device->SetBitmap(CreateBitmap(1000, 700).release());
  device->GetPage()->SetColor(0xFFFFFF);
  device->GetProjection()->SetVirtualScale(scale);
  device->GetProjection()->Recalculate(
      {(box->GetMinX() + box->GetMaxX()) / 2, (box->GetMinY() + box->GetMaxY()) / 2}, device->GetPage(), scale);
  Owned<TUniversalMavelScriptCreator> standard(new TUniversalMavelScriptCreator());
  standard->DoIt();
  Owned<TUniversalInterpret> universal(new TUniversalInterpret());
  universal->SetScript(static_cast<TInterpretScript*>(standard->GetOutput()));
  universal->Start(device.get());
  universal->SetInput(model.get());

  int64_t drawings = 0;
  for (auto _ : state) {
    device->BeginDrawing();
    universal->DoIt();
    ++drawings;
  }
  universal->Finish();
  // How much of the picture the map covers, as a check that it was drawn.
  int64_t inked = 0;
  TBitmap* bitmap = device->GetBitmap();
  for (int32_t y = 0; y < bitmap->Height(); ++y) {
    const uint8_t* row = bitmap->ScanLine(y);
    for (int32_t x = 0; x < bitmap->Width(); ++x)
      inked += row[3 * x] != 0xFF || row[3 * x + 1] != 0xFF || row[3 * x + 2] != 0xFF;
  }
  state.counters["drawings/s"] = benchmark::Counter(static_cast<double>(drawings), benchmark::Counter::kIsRate);
  state.counters["inked px"] = static_cast<double>(inked);
  SetServiceDirectory(savedService);
  SetDataFolder(savedData);
  GlobalPalette()->Free();
}
BENCHMARK(BM_DrawSampleModel)->Arg(5000)->Arg(10000)->Arg(25000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
