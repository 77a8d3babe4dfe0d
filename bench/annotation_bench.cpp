// The labels of a forest unit's 50,000 stand groups (bench/support/genunit.h),
// an annotation layer made in code, drawn at full view into a 1920 x 1080
// picture through the standard interpret script, as the map window draws a
// project's annotation layer. Each label reads its text from its stand
// group's attributes while it is drawn.
//
// With SULKA_BENCH_LABELS=<folder> the label points and texts are also
// written there as a point shapefile (labels.shp, field TXT) with the extent
// in extent.txt, so that bench/run-annotation-bench.sh can draw the same
// labels with MapServer's map2img; BM_AnnotationLabelsToPng then does the
// whole of that run's job but reading: draws the labels and writes the PNG.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/registerall.h"
#include "core/base/paths.h"
#include "core/elements/owned.h"
#include "editing/annotation/annotation.h"
#include "editing/annotation/annotationinterpret.h"
#include "exchange/block/blockelements.h"
#include "geometry/geometryclasses.h"
#include "geometry/qt/qtcanvas.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/strokefont.h"
#include "render/drawing/universal.h"
#include "support/genunit.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// Label height in model units: about six pixels at the full view of the
// unit in 1920 x 1080, the size the comparison's map file asks for.
constexpr double kLabelHeight = 110;

struct LabelScene {
  TOwnerEntity* root = nullptr;  // the unit's layers and the labels, never freed
  TGeometryAnnotationCollection* labels = nullptr;
  TRectRec extent;
  int count = 0;
};

void WriteLabelShapefile(const std::vector<TGeometry*>& anchors, const std::vector<std::string>& texts,
                         const TRectRec& extent, const std::string& dir) {
  auto be32 = [](std::ofstream& f, int32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    f.write(reinterpret_cast<const char*>(b), 4);
  };
  auto le32 = [](std::ofstream& f, int32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto le64 = [](std::ofstream& f, double v) { f.write(reinterpret_cast<const char*>(&v), 8); };
  const std::string base = dir + "/labels";
  std::ofstream shp(base + ".shp", std::ios::binary), shx(base + ".shx", std::ios::binary),
      dbf(base + ".dbf", std::ios::binary);
  const int32_t n = static_cast<int32_t>(anchors.size());
  constexpr int32_t kRecord = 4 + 16;  // shape type, x, y
  auto header = [&](std::ofstream& f, int64_t bytes) {
    be32(f, 9994);
    for (int i = 0; i < 5; ++i) be32(f, 0);
    be32(f, static_cast<int32_t>(bytes / 2));
    le32(f, 1000);
    le32(f, 1);
    for (double v : {extent.MinX, extent.MinY, extent.MaxX, extent.MaxY, 0.0, 0.0, 0.0, 0.0}) le64(f, v);
  };
  header(shp, 100 + int64_t{8 + kRecord} * n);
  header(shx, 100 + int64_t{8} * n);
  for (int32_t i = 0; i < n; ++i) {
    be32(shx, (100 + (8 + kRecord) * i) / 2);
    be32(shx, kRecord / 2);
    be32(shp, i + 1);
    be32(shp, kRecord / 2);
    le32(shp, 1);
    le64(shp, anchors[static_cast<size_t>(i)]->GetX());
    le64(shp, anchors[static_cast<size_t>(i)]->GetY());
  }
  constexpr int kWidth = 12;
  const unsigned char head[4] = {3, 126, 1, 1};
  dbf.write(reinterpret_cast<const char*>(head), 4);
  le32(dbf, n);
  const int16_t headerLen = 32 + 32 + 1, recordLen = 1 + kWidth;
  dbf.write(reinterpret_cast<const char*>(&headerLen), 2);
  dbf.write(reinterpret_cast<const char*>(&recordLen), 2);
  for (int i = 0; i < 20; ++i) dbf.put(0);
  char field[32] = {'T', 'X', 'T'};
  field[11] = 'C';
  field[16] = kWidth;
  dbf.write(field, 32);
  dbf.put(0x0D);
  for (const std::string& t : texts) {
    std::string cell = t.substr(0, kWidth);
    cell.resize(kWidth, ' ');
    dbf.put(' ');
    dbf << cell;
  }
  dbf.put(0x1A);
  std::ofstream(dir + "/extent.txt") << std::fixed << extent.MinX << " " << extent.MinY << " " << extent.MaxX
                                     << " " << extent.MaxY << "\n";
}

// The text styles of the benchmark: style 1 in model units.
std::string StyleFolder() {
  static const std::string dir = [] {
    const auto d = std::filesystem::temp_directory_path() / ("sulka-annotation-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    std::ofstream(d / "Styly.txt", std::ios::binary)
        << "[STYL]\r\nDRUH=1\r\nREZIM=D\r\nFONT=0\r\nVYSKA=" << kLabelHeight
        << "\r\nSIRKA=1\r\nSKLON=0\r\nROZESTUPY=0\r\nBARVA=0\r\nDRUHCARY=0\r\nSILAPERA=0\r\n[END]\r\n";
    return d.string();
  }();
  return dir;
}

void UseFonts() {
  SetServiceDirectory(StyleFolder());
  SetDataFolder((std::filesystem::path(SULKA_SOURCE_DIR) / "data" / "fonts").string());
}

LabelScene& SharedLabels() {
  static LabelScene scene = [] {
    RegisterAllClasses();
    Services().Install(QtBitmapServices());
    ScopedHeadlessServices services;
    UseFonts();
    LabelScene s;
    s.root = new TOwnerEntity();
    bench::ForestUnit unit = bench::GenerateForestUnit(s.root);
    s.labels = new TGeometryAnnotationCollection();
    s.labels->SetElementClassName("TMavelAreaElement");
    s.labels->PropertyName = "PSK";
    s.labels->Style = 1;
    s.root->SetNextElement(s.labels);
    // The labels are measured with the font and centred on their stand
    // groups' label points, as the anchoring tool places them.
    Owned<TBGIFont> font(new TBGIFont());
    Owned<TBGIText> text(new TBGIText());
    font->SetText(text.get());
    std::vector<TGeometry*> anchors;
    std::vector<std::string> texts;
    for (TMavelAreaElement* cell : unit.cells) {
      TGeometry* g = cell->GetGeometry();
      auto* a = new TGeometryTextAnnotation();
      s.labels->SetNextElement(a);
      a->SetNextElement(g);
      a->SetX(g->GetX());
      a->SetY(g->GetY());
      MeasureAnnotation(*font, *a, *s.labels);
      a->OffsetBounds(-a->GetWidth() / 2, -a->GetHeight() / 2);
      anchors.push_back(g);
      texts.push_back(a->GetText());
    }
    s.labels->SetUpdateNoReset(true);
    s.count = static_cast<int>(unit.cells.size());
    TRectangle* box = unit.areas->GetRectangle();
    s.extent = {box->GetMinX(), box->GetMinY(), box->GetMaxX(), box->GetMaxY()};
    if (const char* dir = std::getenv("SULKA_BENCH_LABELS"); dir && *dir)
      WriteLabelShapefile(anchors, texts, s.extent, dir);
    return s;
  }();
  return scene;
}

TBitmapDevice* LabelDevice(const LabelScene& s, int32_t w, int32_t h) {
  auto* d = new TBitmapDevice();
  d->SetOwnsBitmap(true);
  d->SetBitmap(CreateBitmap(w, h).release());
  d->GetPage()->SetColor(0xFFFFFF);
  d->GetProjection()->FitRectToPage(s.extent, d->GetPage());
  return d;
}

// The map window's drawing: the universal interpret with the standard script.
TUniversalInterpret* LabelDrawing(TDevice* device) {
  Owned<TUniversalMavelScriptCreator> creator(new TUniversalMavelScriptCreator());
  creator->DoIt();
  auto* u = new TUniversalInterpret();
  u->SetScript(dynamic_cast<TInterpretScript*>(creator->GetOutput()));
  u->SetDevice(device);
  return u;
}

void Run(benchmark::State& state, bool png) {
  LabelScene& s = SharedLabels();
  ScopedHeadlessServices services;
  UseFonts();
  const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  TBitmapDevice* device = LabelDevice(s, w, h);
  TUniversalInterpret* u = LabelDrawing(device);
  u->SetInput(s.labels);
  const char* dir = std::getenv("SULKA_BENCH_LABELS");
  const std::string file = std::string(dir ? dir : "/tmp") + "/sulka_labels_" + std::to_string(w) + ".png";
  for (auto _ : state) {
    device->BeginDrawing();
    u->DoIt();
    services.pump.ProcessMessages();
    if (png) {
      auto* qt = dynamic_cast<TQtBitmap*>(device->GetBitmap());
      if (!qt || !qt->Image().save(QString::fromStdString(file), "PNG")) state.SkipWithError("picture not written");
    }
  }
  if (!png && dir && *dir)
    if (auto* qt = dynamic_cast<TQtBitmap*>(device->GetBitmap()))
      qt->Image().save(QString::fromStdString(std::string(dir) + "/sulka_labels_drawn.png"), "PNG");
  state.counters["labels"] = s.count;
  state.counters["labels/s"] =
      benchmark::Counter(static_cast<double>(s.count) * state.iterations(), benchmark::Counter::kIsRate);
  u->SetDevice(nullptr);
  u->Free();
  device->Free();
}

void BM_AnnotationLabelsFullView(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_AnnotationLabelsFullView)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnnotationLabelsToPng(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_AnnotationLabelsToPng)->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace sulka
