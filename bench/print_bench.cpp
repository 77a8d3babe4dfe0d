// Printing the sample map (data/samples/VRANOV.BLK through the standard
// interpret script) to PDF files: at 1 : 10,000 on A4 as a map window
// prints what it shows, and filling one A0 page at 300 dpi as a script
// prints a desktop, drawn directly and as one bitmap rendered in pieces.
// Time per print and the growth of the peak resident memory.
// Run from the source folder, or name the samples folder in SULKA_SAMPLE_DIR;
// with SULKA_BENCH_DIR=<folder> the PDF files are kept there.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/registerall.h"
#include "bench/offscreenapp.h"
#include "core/base/paths.h"
#include "core/elements/owned.h"
#include "exchange/block/blockreader.h"
#include "geometry/features.h"
#include "geometry/printer.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/qt/qtprintspooler.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/colorpalette.h"
#include "render/layout/desktop.h"
#include "render/drawing/interpretscript.h"
#include "render/layout/print.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/strokefont.h"
#include "render/drawing/universal.h"
#include "support/platform/headlessservices.h"
#include "peakmemory.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

std::string SampleFolder() {
  const char* env = std::getenv("SULKA_SAMPLE_DIR");
  return env ? env : "data/samples/";
}

// The program's start-up as far as printing needs it.
void Start() {
  static bool done = false;
  if (done) return;
  done = true;
  EnsureOffscreenApplication();
  RegisterAllClasses();
  Services().Install(QtBitmapServices());
  Services().Install(QtPrinterServices());
  const fs::path data = fs::path(SampleFolder()).parent_path().parent_path();
  SetServiceDirectory(data.string());
  SetDataFolder((data / "fonts").string());
  CreateDefaultPalette();
}

void PdfPaper(double widthMm, double heightMm) {
  TDeviceMode mode;
  mode.Fields = TDeviceMode::fmOrientation | TDeviceMode::fmPaperSize | TDeviceMode::fmResolution;
  mode.PaperWidth = widthMm;
  mode.PaperHeight = heightMm;
  mode.Resolution = 300;
  Printer().SetPrinter(kPdfPrinterDevice, "", "", mode);
}

// The map, a desktop over it, and a map window's interpret on both.
struct Sample {
  Owned<TRectEntity> envelope;
  Owned<TUniversalInterpret> interpret;
  fs::path dir;

  explicit Sample(bool withDesktop) {
    dir = fs::temp_directory_path() / ("sulka_print_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::remove_all(dir / "VRANOV.BLK");
    fs::copy(fs::path(SampleFolder()) / "VRANOV.BLK", dir / "VRANOV.BLK");
    Owned<TMaveLBlokReader> reader(new TMaveLBlokReader());
    reader->SetBlockName((dir / "VRANOV.BLK").string());
    auto* map = new TRectEntity();
    for (TElement* layer : {static_cast<TElement*>(reader->ReadAreas()), static_cast<TElement*>(reader->ReadLines()),
                            static_cast<TElement*>(reader->ReadPoints()), static_cast<TElement*>(reader->ReadTexts())})
      if (layer) map->AddElement(layer);
    map->ExtendByChildren();
    envelope.reset(new TRectEntity());
    envelope->AddElement(map);
    if (withDesktop) {
      auto* desktop = new TDesktop();
      desktop->SetBounds({map->GetMinX(), map->GetMinY(), map->GetMaxX(), map->GetMaxY()});
      envelope->AddElement(desktop);
    }
    auto* screen = new TBitmapDevice();
    screen->SetOwnsBitmap(true);
    screen->SetBitmap(CreateBitmap(800, 600).release());
    screen->GetProjection()->Recalculate({map->GetCenterX(), map->GetCenterY()}, screen->GetPage(), 10000);
    screen->GetProjection()->SetVirtualScale(10000);
    Owned<TUniversalMavelScriptCreator> creator(new TUniversalMavelScriptCreator());
    creator->DoIt();
    interpret.reset(new TUniversalInterpret());
    interpret->SetScript(static_cast<TInterpretScript*>(creator->GetOutput()));
    interpret->SetDevice(screen);
    interpret->SetInput(envelope.get());
  }
  ~Sample() { fs::remove_all(dir); }
};

void Report(benchmark::State& state, long before, const fs::path& pdf, const std::string& name) {
  state.counters["peak_growth_MB"] = (PeakRssKb() - before) / 1e3;
  std::error_code ec;
  state.counters["pdf_kB"] = static_cast<double>(fs::file_size(pdf, ec)) / 1e3;
  if (const char* keep = std::getenv("SULKA_BENCH_DIR")) {
    fs::copy_file(pdf, fs::path(keep) / (name + ".pdf"), fs::copy_options::overwrite_existing, ec);
  }
}

void BM_PrintSampleA4At10000(benchmark::State& state) {
  Start();
  ScopedHeadlessServices services;
  PdfPaper(210, 297);
  Sample sample(false);
  const fs::path pdf = sample.dir / "a4.pdf";
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = PeakRssKb();
  for (auto _ : state) {
    Owned<TPrint> print(new TPrint());
    print->SetInput(sample.interpret.get());
    print->OutputFileName = pdf.string();
    print->DoIt();
    services.pump.ProcessMessages();
  }
  Report(state, before, pdf, "a4_10000");
}
BENCHMARK(BM_PrintSampleA4At10000)->Unit(benchmark::kMillisecond);

// A desktop over the map, fitted to one A0 page (about 1 : 713).
void PrintA0(benchmark::State& state, bool asBitmap) {
  Start();
  ScopedHeadlessServices services;
  PdfPaper(841, 1189);
  Sample sample(true);
  const fs::path pdf = sample.dir / "a0.pdf";
  Printer().OutputFileName = pdf.string();
  Owned<TDynamicPrint> print(new TDynamicPrint());
  print->SetInterpret(sample.interpret.get());
  print->FitToPage = true;
  print->Tiled = asBitmap;
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = PeakRssKb();
  for (auto _ : state) {
    print->SetBeginDoc(true);
    print->DoIt();
    print->SetEndDoc(true);
    services.pump.ProcessMessages();
    if (print->Error != 0) {
      state.SkipWithError("the print failed");
      break;
    }
  }
  Report(state, before, pdf, asBitmap ? "a0_bitmap" : "a0");
}

void BM_PrintSampleA0At300Dpi(benchmark::State& state) { PrintA0(state, false); }
BENCHMARK(BM_PrintSampleA0At300Dpi)->Unit(benchmark::kMillisecond);

void BM_PrintSampleA0At300DpiAsBitmap(benchmark::State& state) { PrintA0(state, true); }
BENCHMARK(BM_PrintSampleA0At300DpiAsBitmap)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace sulka
