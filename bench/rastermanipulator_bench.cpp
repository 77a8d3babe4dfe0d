// The raster manipulator's file work: moving a 10,000 x 10,000 8-bit
// GeoTIFF (the shifted copy with its world file and rewritten tags, then the
// raster opened on it), and loading a folder of 500 rasters' headers into a
// layer. With SULKA_BENCH_RASTERSHIFT naming a folder, the big raster is
// written there and kept, so that bench/run-rastershift-bench.sh can give
// gdal_translate the same file.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <tiffio.h>

#include "benchfolder.h"
#include "core/elements/owned.h"
#include "editing/editors/rastermanipulator.h"
#include "exchange/raster/rasters.h"
#include "exchange/raster/rastershift.h"
#include "exchange/raster/rasterstore.h"
#include "geometry/rectentity.h"
#include "toolworld_fixture.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kSide = 10000;
const WorldFile kPlacement{0.5, 0, 0, -0.5, -720000.25, -1045000.25};

// An uncompressed 8-bit grey GeoTIFF of strips of 16 rows with its world
// file.
bool WriteGreyTiff(const std::string& path, int32_t width, int32_t height) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
  std::vector<uint8_t> row(size_t(width), 0);
  bool ok = true;
  for (int32_t y = 0; y < height && ok; ++y) {
    for (int32_t x = 0; x < width; ++x) row[size_t(x)] = uint8_t((x + y) & 0xFF);
    ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
  }
  TIFFClose(tif);
  std::string error;
  std::ofstream(WorldFileNameFor(path), std::ios::binary) << WorldFileText(kPlacement);
  return ok && WriteGeoTiffPlacement(path, kPlacement, error);
}

std::string BigRaster() {
  static const std::string path = [] {
    const char* kept = std::getenv("SULKA_BENCH_RASTERSHIFT");
    const std::string folder = kept ? std::string(kept) : BenchFolder("rastershift");
    fs::create_directories(folder);
    const std::string p = folder + "/velky.tif";
    std::error_code ec;
    const uintmax_t size = fs::file_size(p, ec);
    if ((ec || size < uintmax_t(kSide) * kSide) && !WriteGreyTiff(p, kSide, kSide)) return std::string();
    return p;
  }();
  return path;
}

struct RasterWorld : ToolWorld {
  RasterWorld() {
    layer = new TRectEntity();
    layer->SetName("RASTRY");
    world->GetObjectModel()->SetNextElement(layer);
    tool = new TRasterManipulator();
    world->SetNextElement(tool);
    tool->RasterLayerName = "WORLD.ObjectModel.RASTRY";
  }
  TRectEntity* layer = nullptr;
  TRasterManipulator* tool = nullptr;
};

void BM_RasterMove10k(benchmark::State& state) {
  const std::string path = BigRaster();
  if (path.empty()) {
    state.SkipWithError("the raster could not be written");
    return;
  }
  RasterWorld w;
  auto* raster = new TRaster();
  raster->SetFileName(path);
  raster->SetActive(true);
  w.layer->AddElement(raster);
  double shift = 0;
  for (auto _ : state) {
    shift += 12.5;
    if (!w.tool->MoveRaster(raster, 0, 0, 12.5, -12.5)) {
      state.SkipWithError("the move failed");
      break;
    }
  }
  // What the script compares with: the copy written by the last move.
  std::error_code ec;
  state.counters["bytes"] = double(fs::file_size(raster->GetFileName(), ec));
  std::ofstream(fs::path(path).parent_path() / "last-copy.txt") << raster->GetFileName() << "\n" << shift << "\n";
}
BENCHMARK(BM_RasterMove10k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RasterFolderLoad500(benchmark::State& state) {
  static const std::string folder = [] {
    const std::string f = BenchFolder("rasterfolder") + "/rastry";
    fs::create_directories(f);
    for (int i = 0; i < 500; ++i) {
      const std::string p = f + "/list_" + std::to_string(i) + ".tif";
      if (fs::exists(p)) continue;
      WriteGreyTiff(p, 64, 64);
      WorldFile w = kPlacement;
      w.C += (i % 25) * 32.0;
      w.F -= (i / 25) * 32.0;
      std::ofstream(WorldFileNameFor(p), std::ios::binary) << WorldFileText(w);
    }
    return f;
  }();
  RasterWorld w;
  w.tool->Directory = folder;
  for (auto _ : state) {
    w.tool->LoadDirectory();
    w.services.pump.ProcessMessages();
  }
  state.counters["rasters"] = double(w.layer->GetCount());
}
BENCHMARK(BM_RasterFolderLoad500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace sulka
