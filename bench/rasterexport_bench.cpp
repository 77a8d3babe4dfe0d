// Raster export figures: a model of 10 × 10 km with lines exported at
// 0.5 m into a one-bit CCITT G4 GeoTIFF of 20,000 × 20,000 pixels (tiles
// drawn with Qt, rows through the work file, the final copy), with the peak
// memory against the tile budget; and the writing stage alone (the work
// file's rows copied into the G4 target) for the comparison with
// gdal_translate in bench/run-rasterexport-bench.sh.
//
// Files go to SULKA_BENCH_DIR (default: the temporary folder); the writing
// stage leaves its input beside as an uncompressed one-bit TIFF
// ("rows-1bit.tif") for the other program.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/registration.h"
#include "exchange/raster/geotiffwriter.h"
#include "exchange/registration.h"
#include "geometry/geometryclasses.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/rectentity.h"
#include "geometry/registration.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/rasterexport.h"
#include "render/drawing/universal.h"
#include "support/platform/headlessservices.h"
#include "peakmemory.h"

namespace sulka {
namespace {

constexpr double kMinX = -750000, kMinY = -1050000, kSide = 10000;
constexpr int32_t kPixels = 20000;

void Register() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterExchangeClasses();
  RegisterDeviceModule();
  RegisterInterpretModule();
  RegisterInterpretScriptModule();
  RegisterUniversalModule();
  RegisterRasterExportModule();
}

std::string BenchDir() {
  const char* d = std::getenv("SULKA_BENCH_DIR");
  const std::filesystem::path p = d && *d ? d : (std::filesystem::temp_directory_path() / "sulka-rasterexport-bench");
  std::filesystem::create_directories(p);
  return p.string();
}

class TLineBenchInterpret : public TRectInterpret {
 public:
  TLineBenchInterpret() = default;
  bool IsItsClass(TElement* e) override { return e && e->Is<TPolyLineElement>(); }
  void Process(TElement* e) override {
    auto* line = static_cast<TPolyLineElement*>(e);
    if (!line->IntersectsRect(visibleMinX_, visibleMinY_, visibleMaxX_, visibleMaxY_)) return;
    TDevice* d = GetDevice();
    d->SetPen({0, 1, TPenStyle::psSolid});
    d->Polyline(line);
  }
  bool QGoInside(TElement*) override { return false; }
};

// A 100 m grid of long lines and 5,000 short random lines of 2 to 12
// vertices over the square.
TOwnerEntity* BuildModel() {
  auto* root = new TOwnerEntity();
  for (int i = 0; i <= 100; ++i) {
    for (bool across : {false, true}) {
      auto* line = new TPolyLineElement();
      const double t = i * kSide / 100;
      if (across) {
        line->AddXY(kMinX, kMinY + t);
        line->AddXY(kMinX + kSide, kMinY + t);
      } else {
        line->AddXY(kMinX + t, kMinY);
        line->AddXY(kMinX + t, kMinY + kSide);
      }
      line->RecalculateBoundsFromCoords();
      root->SetNextElement(line);
    }
  }
  std::mt19937 random(2026);
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < 5000; ++i) {
    auto* line = new TPolyLineElement();
    double x = kMinX + kSide * u(random), y = kMinY + kSide * u(random);
    for (int k = 0; k < 2 + i % 11; ++k) {
      line->AddXY(x, y);
      x += 60 * (u(random) - 0.5);
      y += 60 * (u(random) - 0.5);
    }
    line->RecalculateBoundsFromCoords();
    root->SetNextElement(line);
  }
  return root;
}

void BM_RasterExport20kOneBitG4(benchmark::State& state) {
  Register();
  ScopedHeadlessServices services;
  Services().Install(QtBitmapServices());
  TOwnerEntity* root = BuildModel();
  // The window the export starts from: 1 : 10,000.
  auto* window = new TCanvasDevice();
  window->GetPage()->PageRect = {0, 0, 1000, 800};
  window->GetPage()->SetResolution(3779.5, 3779.5);
  window->GetProjection()->Recalculate({kMinX + kSide / 2, kMinY + kSide / 2}, window->GetPage(), 10000);
  auto* universal = new TUniversalInterpret();
  auto* script = new TInterpretScript();
  script->AddClassInterpret(&TPolyLineElement::StaticClass(), new TLineBenchInterpret());
  universal->SetScript(script);
  universal->SetDevice(window);
  universal->SetInput(root);
  // ByModel widens the input by 10 m on every side: 10 km exactly.
  auto* box = new TRectEntity();
  box->SetBounds({kMinX + 10, kMinY + 10, kMinX + kSide - 10, kMinY + kSide - 10});
  auto* tool = new TRasTest();
  tool->SetInterpret(universal);
  tool->SetInput(box);
  tool->ByModel = true;
  tool->FileName = BenchDir() + "/export-20k.tif";
  tool->PixelSizeH = tool->PixelSizeV = 0.5;
  tool->Rastyp = 0;
  tool->Compress = 4;
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
  const long before = PeakRssKb();
  bool ok = true;
  for (auto _ : state) ok = tool->Export() && ok;
  if (!ok) state.SkipWithError("export failed");
  state.counters["peak_growth_MB"] = (PeakRssKb() - before) / 1e3;
  state.counters["budget_MB"] = TileMemoryBudget(nullptr) / 1e6;
  state.counters["file_MB"] = double(std::filesystem::file_size(tool->FileName)) / 1e6;
  tool->Free();
  box->Free();
  universal->SetDevice(nullptr);
  universal->Free();
  window->Free();
  root->Free();
}
BENCHMARK(BM_RasterExport20kOneBitG4)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The rows of a drawn map: white, with lines every 500 pixels each way and
// a diagonal hatch every 2,000.
void PatternRow(int32_t y, std::vector<uint8_t>& row) {
  std::fill(row.begin(), row.end(), uint8_t(0xFF));
  auto ink = [&](int32_t x) {
    if (x >= 0 && x < kPixels) row[size_t(x) / 8] &= uint8_t(~(0x80 >> (x % 8)));
  };
  if (y % 500 < 2) {
    std::fill(row.begin(), row.end(), uint8_t(0));
    return;
  }
  for (int32_t x = 0; x < kPixels; x += 500) ink(x), ink(x + 1);
  for (int32_t x = y % 2000; x < kPixels; x += 2000) ink(x);
}

// The writing stage: the work file's rows read back and written as G4.
void BM_RasterWriteStage20kOneBitG4(benchmark::State& state) {
  const std::string dir = BenchDir();
  const std::string work = dir + "/rows-1bit.raw";
  const size_t rowBytes = GeoTiffRowWriter::RowBytes(kPixels, true);
  std::vector<uint8_t> row(rowBytes);
  {
    const int fd = ::open(work.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int32_t y = 0; y < kPixels; ++y) {
      PatternRow(y, row);
      if (::write(fd, row.data(), rowBytes) != ssize_t(rowBytes)) state.SkipWithError("work file not written");
    }
    ::close(fd);
  }
  const GeoTiffOrigin place{kMinX, kMinY + kSide, 0.5, 0.5};
  {
    // The same rows as an uncompressed one-bit TIFF for gdal_translate.
    GeoTiffRowWriter raw(dir + "/rows-1bit.tif", kPixels, kPixels, true, 1, place);
    for (int32_t y = 0; y < kPixels; ++y) {
      PatternRow(y, row);
      raw.WriteRow(row.data());
    }
    raw.Commit();
  }
  for (auto _ : state) {
    const int fd = ::open(work.c_str(), O_RDONLY);
    GeoTiffRowWriter out(dir + "/write-20k-g4.tif", kPixels, kPixels, true, 4, place);
    for (int32_t y = 0; y < kPixels; ++y) {
      if (::pread(fd, row.data(), rowBytes, off_t(y) * off_t(rowBytes)) != ssize_t(rowBytes))
        state.SkipWithError("work file not read");
      out.WriteRow(row.data());
    }
    out.Commit();
    ::close(fd);
  }
  state.counters["file_MB"] = double(std::filesystem::file_size(dir + "/write-20k-g4.tif")) / 1e6;
  std::filesystem::remove(work);
}
BENCHMARK(BM_RasterWriteStage20kOneBitG4)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace sulka
