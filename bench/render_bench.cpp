// Drawing figures: a full redraw of 50,000 filled areas of about 40
// vertices and 100,000 lines into 1920 x 1080 and 4000 x 3000 pictures, the
// redraw of one element's region, and an A0 page at 300 dpi with two 30 %
// transparent layers rendered in pieces, with the peak memory against the
// piece budget.
//
// With SULKA_BENCH_SHAPES=<folder>, BM_ShapefilesToPng draws the generated
// forest unit (bench/support/genunit.h: 50,000 stand groups with their
// islands, about 150,000 boundary lines) as a map, from two shapefiles
// (areas.shp, lines.shp) it writes there on its first run with the extent
// in extent.txt, so that bench/mapserver_compare.sh can draw the same
// features with another renderer: it does what that renderer's whole run
// does, reads the two shapefiles with their colours from the tables, draws
// them and writes the picture as PNG the way that renderer writes it.

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/registration.h"
#include "exchange/block/blockelements.h"
#include "exchange/registration.h"
#include "exchange/shape/shapefile.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/registration.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/interpretscript.h"
#include "render/registration.h"
#include "render/drawing/universal.h"
#include "support/genunit.h"
#include "support/platform/headlessservices.h"
#include "peakmemory.h"

namespace sulka {
namespace {

constexpr int kAreas = 50'000;
constexpr int kLines = 100'000;
// The scene spans 12 x 8 km in S-JTSK-sized coordinates.
constexpr double kMinX = -750000, kMinY = -1050000, kWidth = 12000, kHeight = 8000;

void Register() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterExchangeClasses();
  RegisterRenderClasses();
}

// The headless services with Qt's bitmaps, for one benchmark: each one
// installs them in its own scope, as the scope puts back at its end what
// stood before it.
struct DrawingServices : ScopedHeadlessServices {
  DrawingServices() { Services().Install(QtBitmapServices()); }
};

// True when some pixel of the picture is not the white page: a run that
// drew nothing fails its benchmark instead of reporting the time of no work.
bool Painted(const TBitmap* bitmap) {
  const auto* qt = dynamic_cast<const TQtBitmap*>(bitmap);
  if (!qt || qt->IsNull()) return false;
  const QImage& image = qt->Image();
  if (image.format() != QImage::Format_RGB888) return !image.isNull();
  const auto rowBytes = static_cast<size_t>(image.width()) * 3;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    for (size_t i = 0; i < rowBytes; ++i)
      if (row[i] != 0xFF) return true;
  }
  return false;
}

// Writes the picture as MapServer's AGG/PNG output does (its files show
// every row unfiltered and zlib's default level): 8-bit RGB rows. Qt's own
// writer tries every filter on every row, work the peer never does, which
// would weigh on the side-by-side figures of bench/mapserver_compare.sh.
bool WritePngAsThePeer(const QImage& image, const std::string& path) {
  const std::string part = path + ".part";
  FILE* file = std::fopen(part.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  volatile bool written = false;
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, Z_DEFAULT_COMPRESSION);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    // The rows are read where they lie. A copy of the picture, even one Qt
    // would share, is a second picture while a painter is still open on it
    // (144 MB at 8000 x 6000), which the peer, writing its own rows, never
    // holds; a picture of another format is converted a row at a time.
    const bool rgb = image.format() == QImage::Format_RGB888;
    for (int y = 0; y < image.height(); ++y) {
      if (rgb) {
        png_write_row(png, image.constScanLine(y));
        continue;
      }
      const QImage row = image.copy(0, y, image.width(), 1).convertToFormat(QImage::Format_RGB888);
      png_write_row(png, row.constScanLine(0));
    }
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  written = std::fclose(file) == 0 && written;
  std::error_code error;
  if (written) std::filesystem::rename(part, path, error);
  if (!written || error) std::filesystem::remove(part, error);
  return written && !error;
}

// Fills areas and draws lines in the colour kept in the shape's Index,
// skipping what lies outside the visible rectangle as the map interprets do.
class TBenchInterpret : public TRectInterpret {
 public:
  TBenchInterpret() = default;
  void Process(TElement* e) override {
    auto* shape = static_cast<TPolyElement*>(e);
    if (!shape->IntersectsRect(visibleMinX_, visibleMinY_, visibleMaxX_, visibleMaxY_)) return;
    TDevice* d = GetDevice();
    d->SetPen({shape->Index, 1, TPenStyle::psSolid});
    if (shape->Is<TPolyLineElement>()) {
      d->Polyline(shape);
      return;
    }
    d->SetBrush({shape->Index ^ 0x303030, TBrushStyle::bsSolid});
    d->PolyPolygon(shape);
  }
  bool QGoInside(TElement*) override { return false; }
};

// Shapefile features in the colours their table gives ("#rrggbb" in FILL
// and LINE), as the other renderer's class styles take them.
class TShapeBenchInterpret : public TRectInterpret {
 public:
  TShapeBenchInterpret() = default;
  void Process(TElement* e) override {
    auto* feature = static_cast<TSHPFileElement*>(e);
    auto* shape = feature->GetGeometry() ? feature->GetGeometry()->As<TPolyElement>() : nullptr;
    if (!shape || !shape->IntersectsRect(visibleMinX_, visibleMinY_, visibleMaxX_, visibleMaxY_)) return;
    TDevice* d = GetDevice();
    d->SetPen({Colour(feature->GetPropertyText("LINE")), 1, TPenStyle::psSolid});
    if (shape->Is<TPolyLineElement>()) {
      d->Polyline(shape);
      return;
    }
    d->SetBrush({Colour(feature->GetPropertyText("FILL")), TBrushStyle::bsSolid});
    d->PolyPolygon(shape);
  }
  bool QGoInside(TElement*) override { return false; }

 private:
  static int32_t Colour(const std::string& text) {
    if (text.size() < 7 || text[0] != '#') return 0;
    const auto rgb = static_cast<int32_t>(std::strtol(text.c_str() + 1, nullptr, 16));
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  }
};

struct Scene {
  TOwnerEntity* root = nullptr;
  TInterpretLayer* layers[3] = {};  // the base and two 30 % transparent layers
};

// Areas of 36 to 44 vertices, 20 to 80 m across; lines of 2 to 12 vertices.
Scene BuildScene() {
  Scene s;
  s.root = new TOwnerEntity();
  for (int l = 0; l < 3; ++l) {
    s.layers[l] = new TInterpretLayer();
    s.layers[l]->SetTransparency(l == 0 ? 0 : 30);
    s.root->SetNextElement(s.layers[l]);
  }
  std::mt19937 random(2026);
  std::uniform_real_distribution<double> x(kMinX, kMinX + kWidth), y(kMinY, kMinY + kHeight), unit(0, 1);
  std::uniform_int_distribution<int32_t> colour(0, 0xFFFFFF);
  for (int i = 0; i < kAreas; ++i) {
    auto* area = new TAreaElement();
    const double cx = x(random), cy = y(random), r = 10 + 30 * unit(random);
    const int n = 36 + i % 9;
    for (int k = 0; k < n; ++k) {
      const double a = 2 * M_PI * k / n;
      const double rr = r * (0.7 + 0.3 * unit(random));
      area->AddXY(cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    area->Index = colour(random);
    area->RecalculateBoundsFromCoords();
    s.layers[i % 3]->SetNextElement(area);
  }
  for (int i = 0; i < kLines; ++i) {
    auto* line = new TPolyLineElement();
    double px = x(random), py = y(random);
    const int n = 2 + i % 11;
    for (int k = 0; k < n; ++k) {
      line->AddXY(px, py);
      px += 40 * (unit(random) - 0.5);
      py += 40 * (unit(random) - 0.5);
    }
    line->Index = colour(random);
    line->RecalculateBoundsFromCoords();
    s.layers[i % 3]->SetNextElement(line);
  }
  return s;
}

// A shape of the comparison's shapefiles: its rings (of an area the outer
// one first, then its holes) and its fill and line colours as the device
// takes them.
struct PeerShape {
  std::vector<std::vector<TPointRec>> rings;
  int32_t fill = 0, line = 0;
};

// The shapefile writer for the comparison: little-endian records, big-
// endian file header words, as the format has them; the extent goes to
// extent.txt and the number of shapes to features.txt.
void WriteShapefiles(const std::vector<PeerShape>& areaShapes, const std::vector<PeerShape>& lineShapes,
                     const TRectRec& extent, const std::string& dir) {
  auto be32 = [](std::ofstream& f, int32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    f.write(reinterpret_cast<const char*>(b), 4);
  };
  auto le32 = [](std::ofstream& f, int32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto le64 = [](std::ofstream& f, double v) { f.write(reinterpret_cast<const char*>(&v), 8); };
  for (const bool areas : {true, false}) {
    const std::vector<PeerShape>& shapes = areas ? areaShapes : lineShapes;
    const std::string base = dir + (areas ? "/areas" : "/lines");
    std::ofstream shp(base + ".shp", std::ios::binary), shx(base + ".shx", std::ios::binary),
        dbf(base + ".dbf", std::ios::binary);
    auto header = [&](std::ofstream& f, int64_t bytes) {
      be32(f, 9994);
      for (int i = 0; i < 5; ++i) be32(f, 0);
      be32(f, static_cast<int32_t>(bytes / 2));
      le32(f, 1000);
      le32(f, areas ? 5 : 3);
      for (double v : {extent.MinX, extent.MinY, extent.MaxX, extent.MaxY, 0.0, 0.0, 0.0, 0.0}) le64(f, v);
    };
    // The rings as written: an area's closed, its outer ring clockwise and
    // its holes the other way, as the format has them.
    std::vector<std::vector<std::vector<TPointRec>>> written;
    std::vector<int32_t> lengths;
    int64_t shpBytes = 100;
    for (const PeerShape& shape : shapes) {
      std::vector<std::vector<TPointRec>>& rings = written.emplace_back(shape.rings);
      int32_t points = 0;
      for (size_t r = 0; r < rings.size(); ++r) {
        std::vector<TPointRec>& pts = rings[r];
        if (areas) {
          const size_t n = pts.size();
          double sum = 0;
          for (size_t k = 0; k < n; ++k) sum += (pts[(k + 1) % n].X - pts[k].X) * (pts[(k + 1) % n].Y + pts[k].Y);
          if ((sum < 0) == (r == 0)) std::reverse(pts.begin(), pts.end());
          pts.push_back(pts.front());
        }
        points += static_cast<int32_t>(pts.size());
      }
      lengths.push_back(4 + 32 + 4 + 4 + 4 * static_cast<int32_t>(rings.size()) + 16 * points);
      shpBytes += 8 + lengths.back();
    }
    header(shp, shpBytes);
    header(shx, 100 + 8 * static_cast<int64_t>(shapes.size()));
    int64_t offset = 100;
    for (size_t i = 0; i < shapes.size(); ++i) {
      const std::vector<std::vector<TPointRec>>& rings = written[i];
      be32(shx, static_cast<int32_t>(offset / 2));
      be32(shx, lengths[i] / 2);
      be32(shp, static_cast<int32_t>(i + 1));
      be32(shp, lengths[i] / 2);
      le32(shp, areas ? 5 : 3);
      double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
      int32_t points = 0;
      for (const auto& ring : rings)
        for (const TPointRec& q : ring) {
          minX = std::min(minX, q.X), minY = std::min(minY, q.Y), maxX = std::max(maxX, q.X), maxY = std::max(maxY, q.Y);
          ++points;
        }
      for (double v : {minX, minY, maxX, maxY}) le64(shp, v);
      le32(shp, static_cast<int32_t>(rings.size()));
      le32(shp, points);
      int32_t first = 0;
      for (const auto& ring : rings) {
        le32(shp, first);
        first += static_cast<int32_t>(ring.size());
      }
      for (const auto& ring : rings)
        for (const TPointRec& q : ring) {
          le64(shp, q.X);
          le64(shp, q.Y);
        }
      offset += 8 + lengths[i];
    }
    // Two text fields, FILL and LINE, with the colours as #rrggbb.
    const int32_t records = static_cast<int32_t>(shapes.size());
    const unsigned char dbfHead[4] = {3, 126, 1, 1};
    dbf.write(reinterpret_cast<const char*>(dbfHead), 4);
    le32(dbf, records);
    const int16_t headerLen = 32 + 2 * 32 + 1, recordLen = 1 + 7 + 7;
    dbf.write(reinterpret_cast<const char*>(&headerLen), 2);
    dbf.write(reinterpret_cast<const char*>(&recordLen), 2);
    for (int i = 0; i < 20; ++i) dbf.put(0);
    for (const char* name : {"FILL", "LINE"}) {
      char field[32] = {};
      std::snprintf(field, 11, "%s", name);
      field[11] = 'C';
      field[16] = 7;
      dbf.write(field, 32);
    }
    dbf.put(0x0D);
    auto hex = [](int32_t c) {
      char text[8];
      std::snprintf(text, sizeof text, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
      return std::string(text, 7);
    };
    for (const PeerShape& shape : shapes) {
      dbf.put(' ');
      dbf << hex(shape.fill) << hex(shape.line);
    }
    dbf.put(0x1A);
  }
  std::ofstream(dir + "/extent.txt") << std::fixed << extent.MinX << " " << extent.MinY << " " << extent.MaxX << " "
                                     << extent.MaxY << "\n";
  std::ofstream(dir + "/features.txt") << areaShapes.size() + lineShapes.size() << "\n";
}

// The comparison's scene: the generated forest unit (bench/support/genunit.h)
// as a forest map draws it, stand groups filled by kind with their islands
// as holes, the boundary lines over them, written as the two shapefiles.
void WriteUnitShapefiles(const std::string& dir) {
  Owned<TRectEntity> holder(new TRectEntity());
  const bench::ForestUnitSize size;
  const bench::ForestUnit unit = bench::GenerateForestUnit(holder.get(), size);
  // Colours as the device takes them (0xBBGGRR): three greens of stand
  // groups, the islands' meadows; the boundary lines brown inside, black
  // on the unit's edge, blue round the islands.
  auto bgr = [](int32_t rgb) { return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16); };
  const int32_t fills[] = {bgr(0xB5D99C), bgr(0x8CC084), bgr(0xD8E8B0), bgr(0xF2E6A0)};
  const int32_t lines[] = {bgr(0x7A5A30), bgr(0x000000), bgr(0x3050A0)};
  std::vector<PeerShape> areaShapes, lineShapes;
  std::vector<TPointRec> pts;
  for (TElement* e : unit.areas->Children()) {
    auto* a = e->As<TMavelAreaElement>();
    auto* g = a ? a->GetGeometry()->As<TAreaElement>() : nullptr;
    if (!g) continue;
    PeerShape& shape = areaShapes.emplace_back();
    g->GetPoints(pts);
    shape.rings.push_back(pts);
    if (const THolesEntity* holes = g->GetHoles())
      for (TElement* h : holes->Children()) {
        h->As<TAreaElement>()->GetPoints(pts);
        shape.rings.push_back(pts);
      }
    shape.fill = fills[std::clamp<int>(a->Druh, 1, 4) - 1];
    shape.line = lines[0];
  }
  for (TElement* e : unit.lines->Children()) {
    auto* l = e->As<TMavelLineElement>();
    auto* g = l ? l->GetGeometry()->As<TPolyElement>() : nullptr;
    if (!g) continue;
    PeerShape& shape = lineShapes.emplace_back();
    g->GetPoints(pts);
    shape.rings.push_back(pts);
    shape.line = lines[std::clamp<int>(l->Druh, 1, 3) - 1];
  }
  WriteShapefiles(areaShapes, lineShapes,
                  {size.x0, size.y0, size.x0 + size.columns * size.side, size.y0 + size.rows * size.side}, dir);
}

Scene& SharedScene() {
  static Scene scene = [] {
    Register();
    return BuildScene();
  }();
  return scene;
}

TBitmapDevice* BitmapDevice(int32_t w, int32_t h,
                            const TRectRec& extent = {kMinX, kMinY, kMinX + kWidth, kMinY + kHeight}) {
  auto* d = new TBitmapDevice();
  d->SetOwnsBitmap(true);
  d->SetBitmap(CreateBitmap(w, h).release());
  d->GetPage()->SetColor(0xFFFFFF);
  d->GetProjection()->FitRectToPage(extent, d->GetPage());
  return d;
}

TUniversalInterpret* Universal(TDevice* device, TElement* input) {
  auto* u = new TUniversalInterpret();
  auto* script = new TInterpretScript();
  script->AddClassInterpret(&TPolyElement::StaticClass(), new TBenchInterpret());
  u->SetScript(script);
  u->SetDevice(device);
  u->SetInput(input);
  return u;
}

void BM_FullRedraw(benchmark::State& state) {
  DrawingServices services;
  Scene& scene = SharedScene();
  for (TInterpretLayer* l : scene.layers) l->SetTransparency(0);
  TBitmapDevice* device = BitmapDevice(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  TUniversalInterpret* u = Universal(device, scene.root);
  for (auto _ : state) {
    device->BeginDrawing();
    u->DoIt();
    services.pump.ProcessMessages();
  }
  // Each run starts from a cleared page, so the last picture tells.
  if (!Painted(device->GetBitmap())) state.SkipWithError("the picture is empty");
  if (const char* dir = std::getenv("SULKA_BENCH_SHAPES"))
    if (auto* qt = dynamic_cast<TQtBitmap*>(device->GetBitmap()))
      qt->Image().save(QString::fromStdString(std::string(dir) + "/sulka_" + std::to_string(state.range(0)) + ".png"));
  state.counters["features"] = kAreas + kLines;
  u->SetDevice(nullptr);
  u->Free();
  device->Free();
}
BENCHMARK(BM_FullRedraw)->Args({1920, 1080})->Args({4000, 3000})->Unit(benchmark::kMillisecond);

// Reading the two shapefiles, drawing them and writing the PNG, each time
// from nothing: the whole of what the other renderer's run does.
void BM_ShapefilesToPng(benchmark::State& state) {
  const char* dir = std::getenv("SULKA_BENCH_SHAPES");
  if (!dir || !*dir) {
    state.SkipWithError("SULKA_BENCH_SHAPES names no folder");
    return;
  }
  DrawingServices services;
  // A process that only turns files into a picture (bench/mapserver_compare.sh
  // times it whole) reads the shapefiles an earlier run wrote.
  Register();
  if (!std::filesystem::exists(std::string(dir) + "/extent.txt")) WriteUnitShapefiles(dir);
  TRectRec extent;
  std::ifstream(std::string(dir) + "/extent.txt") >> extent.MinX >> extent.MinY >> extent.MaxX >> extent.MaxY;
  int64_t expected = 0;
  std::ifstream(std::string(dir) + "/features.txt") >> expected;
  const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  const std::string png = std::string(dir) + "/sulka_files_" + std::to_string(w) + ".png";
  int64_t features = 0;
  for (auto _ : state) {
    // The readers stay while the features are drawn: without a world their
    // registers answer the colours from the tables.
    std::vector<Owned<TShapeFileImport>> readers;
    Owned<TOwnerEntity> root(new TOwnerEntity());
    auto* layer = new TInterpretLayer();
    root->SetNextElement(layer);
    for (const char* name : {"/areas.shp", "/lines.shp"}) {
      readers.emplace_back(new TShapeFileImport());
      TShapeFileImport* reader = readers.back().get();
      reader->SetFileName(std::string(dir) + name);
      TGeometryElementCollection* read = name[1] == 'a' ? static_cast<TGeometryElementCollection*>(reader->ReadAreas())
                                                        : static_cast<TGeometryElementCollection*>(reader->ReadLines());
      if (!read) continue;
      features += read->GetCount();
      layer->AddElement(read);
    }
    TBitmapDevice* device = BitmapDevice(w, h, extent);
    auto* u = new TUniversalInterpret();
    auto* script = new TInterpretScript();
    script->AddClassInterpret(&TSHPFileElement::StaticClass(), new TShapeBenchInterpret());
    u->SetScript(script);
    u->SetDevice(device);
    u->SetInput(root.get());
    device->BeginDrawing();
    u->DoIt();
    services.pump.ProcessMessages();
    auto* qt = dynamic_cast<TQtBitmap*>(device->GetBitmap());
    state.PauseTiming();
    const bool painted = Painted(qt);
    state.ResumeTiming();
    if (!painted) state.SkipWithError("the picture is empty");
    else if (!WritePngAsThePeer(qt->Image(), png)) state.SkipWithError("picture not written");
    u->SetDevice(nullptr);
    u->Free();
    device->Free();
  }
  state.counters["features"] = static_cast<double>(features) / static_cast<double>(state.iterations());
  if (expected <= 0 || features != expected * state.iterations()) state.SkipWithError("features missing");
}
BENCHMARK(BM_ShapefilesToPng)->Args({1920, 1080})->Args({4000, 3000})->Args({8000, 6000})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// One area's region (its box and 10 m around) redrawn on a full-HD map.
void BM_RegionRedraw(benchmark::State& state) {
  DrawingServices services;
  Scene& scene = SharedScene();
  for (TInterpretLayer* l : scene.layers) l->SetTransparency(0);
  TBitmapDevice* device = BitmapDevice(1920, 1080);
  TUniversalInterpret* u = Universal(device, scene.root);
  device->BeginDrawing();
  u->DoIt();
  TElement* target = scene.layers[0]->GetElement(scene.layers[0]->GetCount() / 2);
  // A white page again: what the region's redraws leave on it shows that
  // they drew.
  device->BeginDrawing();
  for (auto _ : state) {
    auto* msg = new TFenraMessage(35, nullptr, u, target);
    bool handled = false;
    u->HandleMessage(msg, handled);
    msg->Free();
  }
  if (!Painted(device->GetBitmap())) state.SkipWithError("the region's picture is empty");
  u->SetDevice(nullptr);
  u->Free();
  device->Free();
}
BENCHMARK(BM_RegionRedraw)->Unit(benchmark::kMillisecond);

// A page that only measures: what the pieces are copied onto costs nothing,
// so the figure is the drawing and blending of the pieces.
class TPageCanvas final : public TCanvas {
 public:
  TPageCanvas(int32_t w, int32_t h, int32_t ppi) : w_(w), h_(h), ppi_(ppi) {}
  void SetPen(TColor, int32_t) override {}
  void SetBrush(TColor, bool) override {}
  void MoveTo(int32_t, int32_t) override {}
  void LineTo(int32_t, int32_t) override {}
  void Rectangle(const TPixelRect&) override {}
  void Polygon(const TPixelPoint*, size_t) override {}
  void TextOut(int32_t, int32_t, std::string_view) override {}
  void Draw(int32_t, int32_t, const TBitmap& piece) override {
    ++pieces;
    // One piece with a picture is enough, and costs the scan once.
    if (!painted) painted = Painted(&piece);
  }
  TPixelRect ClipRect() const override { return {0, 0, w_, h_}; }
  int32_t PixelsPerInchX() const override { return ppi_; }
  int32_t PixelsPerInchY() const override { return ppi_; }
  int pieces = 0;
  bool painted = false;

 private:
  int32_t w_, h_, ppi_;
};

void BM_A0Page300DpiTwoTransparentLayers(benchmark::State& state) {
  DrawingServices services;
  Scene& scene = SharedScene();
  scene.layers[1]->SetTransparency(30);
  scene.layers[2]->SetTransparency(30);
  // 841 x 1189 mm at 300 dpi.
  TPageCanvas page(9933, 14043, 300);
  auto* target = new TCanvasDevice();
  target->SetCanvas(&page);
  target->GetProjection()->FitRectToPage({kMinX, kMinY, kMinX + kWidth, kMinY + kHeight}, target->GetPage());
  TUniversalInterpret* u = Universal(target, scene.root);
  u->SetTile(true);
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
  const long before = PeakRssKb();
  int32_t tiles = 0;
  int64_t pieceBytes = 0;
  for (auto _ : state) {
    u->DoIt();
    services.pump.ProcessMessages();
    auto* grid = static_cast<TTransparentTileDevice*>(u->GetTileDevice());
    tiles = grid->GetTileCount();
    if (!grid->Tiles().empty())
      pieceBytes = 2 * 3 * int64_t{grid->Tiles()[0].Width} * grid->Tiles()[0].Height;
  }
  if (!page.painted) state.SkipWithError("no piece of the page has a picture");
  state.counters["pieces"] = tiles;
  state.counters["piece_MB"] = pieceBytes / 1e6;
  state.counters["budget_MB"] = TileMemoryBudget(nullptr) / 1e6;
  state.counters["peak_growth_MB"] = (PeakRssKb() - before) / 1e3;
  state.counters["page_MB_whole"] = 3.0 * 9933 * 14043 / 1e6;
  u->SetDevice(nullptr);
  u->Free();
  target->SetCanvas(nullptr);
  target->Free();
}
BENCHMARK(BM_A0Page300DpiTwoTransparentLayers)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sulka
