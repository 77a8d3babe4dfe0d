/*
 * Draws shapes through bitmap, canvas and tile devices and checks the pixels, the piece counts or
 * the messages that result. Coordinates are chosen as page pixels and turned into model
 * coordinates by the device's projection, so a test can later read the same pixels back with
 * PixelAt. The scene tests run TUniversalInterpret with a script that ties TPolyElement to
 * TColourInterpret, once straight onto a bitmap and once through a tile device. How finely a page
 * is split is steered by replacing MemoryStatusService before the pieces are prepared. Devices,
 * shapes and interprets live on the heap and are released with Free.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <cmath>

#include <QImage>

#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "geometry/geometryclasses.h"
#include "geometry/qt/qtcanvas.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/universal.h"
#include "support/platform/headlessservices.h"
#include "bitmap_pixel.h"

namespace sulka {
namespace {

// A TColor keeps red in its lowest byte and blue in its third, so these constants read in reverse
// of the usual RGB notation.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x00FF00;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kWhite = 0xFFFFFF;

// Draws areas filled and outlined and lines in the colour the shape was
// given in its Index, so that scenes can be drawn twice alike.
class TColourInterpret : public TRectInterpret {
  SULKA_CLASS(TColourInterpret, TRectInterpret)
 public:
  TColourInterpret() = default;
  void Process(TElement* e) override {
    auto* shape = dynamic_cast<TPolyElement*>(e);
    TDevice* d = GetDevice();
    // Elements that are not polygons or lines are passed over, and without a device nothing is
    // drawn.
    if (!shape || !d) return;
    d->SetPen({shape->Index, 1, TPenStyle::psSolid});
    // Lines return before the brush is set, because an open line has an outline but no inside to
    // fill.
    if (shape->Is<TPolyLineElement>()) {
      d->Polyline(shape);
      return;
    }
    // Flipping one bit in each channel keeps the fill 32 steps away from the outline: Index
    // 0x0000FF gives the fill 0x2020DF. An outline that is missing or misplaced therefore shows up
    // as differing pixels.
    d->SetBrush({shape->Index ^ 0x202020, TBrushStyle::bsSolid});
    d->PolyPolygon(shape);
  }
  bool QGoInside(TElement*) override { return false; }
};

using testing::PixelAt;

// Each channel within the tolerance.
bool Near(TColor a, TColor b, int tolerance = 2) {
  // The shifts pick out red, green and blue in turn; bits above the third byte are not compared.
  for (int shift : {0, 8, 16})
    if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

// Writes a picture only when SULKA_SAVE_IMAGES names a folder and the bitmap is a Qt one. The
// result of save is ignored, so a picture that can't be written does not fail a test.
void SaveForViewing(TBitmap* bitmap, const std::string& name) {
  const char* dir = std::getenv("SULKA_SAVE_IMAGES");
  if (auto* qt = dynamic_cast<TQtBitmap*>(bitmap); qt && dir) qt->Image().save(QString::fromStdString(std::string(dir) + "/" + name));
}

// How many pixels of two pictures of one size differ.
int64_t DifferingPixels(TBitmap& a, TBitmap& b) {
  // The loops run over the size of a, so b must be at least as large. The comparison is exact,
  // unlike Near, and one step in one channel counts as a difference.
  int64_t differing = 0;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x) differing += PixelAt(a, x, y) != PixelAt(b, x, y);
  return differing;
}

// A bitmap device of the given size at 1 : 1000 centred on the origin.
TBitmapDevice* BitmapDevice(int32_t w, int32_t h, double scale = 1000) {
  auto* d = new TBitmapDevice();
  d->GetProjection()->Recalculate({0, 0}, d->GetPage(), scale);
  // The device is told that it owns the bitmap, since release() gives up the smart pointer's hold
  // on it. The caller in turn must Free the device.
  d->SetOwnsBitmap(true);
  d->SetBitmap(CreateBitmap(w, h).release());
  d->GetPage()->SetColor(kWhite);
  return d;
}

// The corners are converted with the projection as it stands at the call, so the device must
// already have its scale and, if one is wanted, its angle. The caller frees the area unless it
// hands it on, as with AddHole.
TAreaElement* AreaAtPixels(TDevice* d, const std::vector<std::pair<double, double>>& pixels) {
  auto* area = new TAreaElement();
  for (const auto& [px, py] : pixels)
    area->AddXY(d->GetProjection()->PageXToModel(px), d->GetProjection()->PageYToModel(py));
  return area;
}

class ImageTest : public ::testing::Test {
 protected:
  ScopedHeadlessServices services;
};

TEST_F(ImageTest, FillsOutlinesAndHoles) {
  TBitmapDevice* d = BitmapDevice(100, 100);
  d->BeginDrawing();
  TAreaElement* area = AreaAtPixels(d, {{20, 20}, {80, 20}, {80, 80}, {20, 80}});
  // The hole goes over to the area, and only the area is freed at the end of the test.
  area->AddHole(AreaAtPixels(d, {{40, 40}, {60, 40}, {60, 60}, {40, 60}}));
  d->SetPen({kBlue, 1, TPenStyle::psSolid});
  d->SetBrush({kRed, TBrushStyle::bsSolid});
  d->PolyPolygon(area);
  auto* line = new TPolyLineElement();
  line->AddXY(d->GetProjection()->PageXToModel(5), d->GetProjection()->PageYToModel(90));
  line->AddXY(d->GetProjection()->PageXToModel(95), d->GetProjection()->PageYToModel(90));
  // Three pixels centred on y = 90 cover 89 to 91, which is why the table expects green at 91 and
  // white again at 93.
  d->SetPen({kGreen, 3, TPenStyle::psSolid});
  d->Polyline(line);
  SaveForViewing(d->GetBitmap(), "fills.png");
  struct Row {
    const char* name;
    int32_t x, y;
    TColor colour;
  };
  // Each point tests one region: the square spans 20 to 80 and its hole 40 to 60, so (30, 30) is
  // fill, (50, 50) is open page, and x = 20 and x = 40 at mid height lie on the two outlines.
  const std::vector<Row> rows = {
      {"outside", 10, 10, kWhite},      {"fill", 30, 30, kRed},         {"outline", 20, 50, kBlue},
      {"inside the hole", 50, 50, kWhite}, {"hole outline", 40, 50, kBlue}, {"line", 50, 90, kGreen},
      {"line is three pixels wide", 50, 91, kGreen}, {"beside the line", 50, 93, kWhite},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_PRED3(Near, PixelAt(*d->GetBitmap(), row.x, row.y), row.colour, 2);
  }
  area->Free();
  line->Free();
  d->Free();
}

TEST_F(ImageTest, TransparentLayersLetWhatLiesBeneathShowThrough) {
  struct Row {
    const char* name;
    int32_t percent;
    TColor overBlue, overWhite;
  };
  // At 30 % the layer gives 0.7 x 255 = 178 (0xB2) of red and the ground 0.3 x 255 = 76 (0x4C) of
  // its own channels. Over blue that makes 0x4C00B2; over white red stays full, giving 0x4C4CFF.
  const std::vector<Row> rows = {
      {"30 %", 30, 0x4C00B2, 0x4C4CFF},   // 70 % of the red layer, 30 % of what lies beneath
      {"50 %", 50, 0x7F007F, 0x7F7FFF},
      {"0 %: opaque", 0, kRed, kRed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TBitmapDevice* target = BitmapDevice(100, 100);
    auto* band = new TTransparentTileDevice();
    band->PrepareTiles(target);
    // The test draws once and steps on once, so it holds only while the page fits in a single
    // tile.
    ASSERT_EQ(band->GetTileCount(), 1);
    band->BeginDrawing();
    TPageProjection* p = band->GetProjection();
    band->SetBrush({kBlue, TBrushStyle::bsSolid});
    // Blue fills the left half, x from 0 to 50, and the layer spans 30 to 80. So (40, 50) has the
    // layer over blue and (70, 50) has it over white.
    band->FillRect({p->PageXToModel(0), p->PageYToModel(100), p->PageXToModel(50), p->PageYToModel(0)});
    band->BeginTransparency(row.percent);
    TAreaElement* layer = AreaAtPixels(band, {{30, 30}, {80, 30}, {80, 70}, {30, 70}});
    band->SetPen({kRed, 1, TPenStyle::psSolid});
    band->SetBrush({kRed, TBrushStyle::bsSolid});
    band->Polygon(layer);
    // The layer is closed before the tile's drawing ends, and the tile ends before NextTile. With
    // one tile that step finishes the run, and the pixels are then read from the target, not from
    // the band.
    band->EndTransparency();
    band->EndDrawing();
    band->NextTile();
    EXPECT_TRUE(band->GetDone());
    SaveForViewing(target->GetBitmap(), std::string("transparency_") + std::to_string(row.percent) + ".png");
    TBitmap& image = *target->GetBitmap();
    EXPECT_PRED3(Near, PixelAt(image, 40, 50), row.overBlue, 2);
    EXPECT_PRED3(Near, PixelAt(image, 70, 50), row.overWhite, 2);
    EXPECT_PRED3(Near, PixelAt(image, 10, 10), kBlue, 0);   // untouched by the layer
    EXPECT_PRED3(Near, PixelAt(image, 90, 90), kWhite, 0);
    layer->Free();
    band->Free();
    target->Free();
  }
}

TEST_F(ImageTest, PiecesFollowTheMemoryBudget) {
  // Static, so that the lambda can read it without a capture while the loop below changes it for
  // each row.
  static uint64_t avail = 0;
  Services().Set<MemoryStatusService>([] {
    TMemoryStatus s;
    s.AvailVirtual = avail;
    s.AvailPageFile = 1ull << 33;
    return s;
  });
  struct Row {
    const char* name;
    int32_t w, h;
    uint64_t avail;
    int32_t transparentTiles, bands;
  };
  // The same page can split differently by device: 1000 x 1000 under the small budget gives four
  // transparent tiles but two bands. In the last row 11000 pixels take 33,000 bytes even at three
  // bytes a pixel, more than 32767, so the transparent device needs two tiles while one band is
  // enough.
  const std::vector<Row> rows = {
      {"4000 x 3000, default budget", 4000, 3000, 1ull << 32, 4, 2},
      {"small page", 300, 200, 1ull << 32, 1, 1},
      {"too little memory: 2,000,000 bytes", 1000, 1000, 1'000'000, 4, 2},
      {"11000 pixels wide: rows within 32767 bytes", 11000, 10, 1ull << 32, 2, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    avail = row.avail;
    auto* target = new TCanvasDevice();
    // One pixel is enough for a canvas, because the page size comes from PageRect and this test
    // only plans the pieces without drawing them.
    TQtBitmap surface(1, 1);
    target->SetCanvas(&surface.Canvas());
    target->GetPage()->PageRect = {0, 0, row.w, row.h};
    target->GetProjection()->Recalculate({0, 0}, target->GetPage(), 1000);
    auto* grid = new TTransparentTileDevice();
    grid->PrepareTiles(target);
    EXPECT_EQ(grid->GetTileCount(), row.transparentTiles);
    int64_t covered = 0;
    // The areas of the tiles must add up to the page, so a strip lost or counted twice by rounding
    // shows. The cast comes first so that the product is formed in 64 bits.
    for (const TTileRecord& t : grid->Tiles()) covered += int64_t{t.Width} * t.Height;
    EXPECT_EQ(covered, int64_t{row.w} * row.h);
    auto* bands = new TTileDevice();
    bands->PrepareTiles(target);
    EXPECT_EQ(bands->GetTileCount(), row.bands);
    grid->Free();
    bands->Free();
    // The canvas belongs to the local surface, so it is taken from the device before the device is
    // freed.
    target->SetCanvas(nullptr);
    target->Free();
  }
}

// The same scene drawn whole and in pieces gives the same picture.
TEST_F(ImageTest, ABandByBandRenderEqualsASingleRender) {
  Services().Set<MemoryStatusService>([] {
    TMemoryStatus s;  // no memory to speak of: 2,000,000 bytes a piece
    s.AvailPageFile = 1ull << 33;
    return s;
  });
  // An odd height can't be cut into two or four equal parts, so the pieces have to cope with a
  // remainder.
  const int32_t w = 1500, h = 1001;
  // The fixed seed gives the same scene on each run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 random(7);
  auto* scene = new TOwnerEntity();
  {
    // The probe only lends its projection for turning pixels into model coordinates. The shapes
    // keep those coordinates after it is freed.
    TBitmapDevice* probe = BitmapDevice(w, h);
    TPageProjection* p = probe->GetProjection();
    // Centres may lie up to 50 pixels outside the page and sizes reach 300, so many shapes cross
    // the page edge as well as the seams between pieces.
    std::uniform_real_distribution<double> px(-50, w + 50), py(-50, h + 50), size(5, 300);
    std::uniform_int_distribution<int32_t> colour(0, 0xFFFFFF), corners(3, 9);
    for (int i = 0; i < 300; ++i) {
      const bool line = i % 3 == 0;
      TPolyElement* shape = line ? static_cast<TPolyElement*>(new TPolyLineElement()) : new TAreaElement();
      const double cx = px(random), cy = py(random), s = size(random);
      const int n = corners(random);
      for (int k = 0; k < n; ++k) {
        const double a = 6.283185307179586 * k / n;
        // The horizontal radius alternates between 0.5 s and 1.5 s, which makes uneven shapes.
        // With n = 3 the corners lie at cx + 0.5 s, cx - 0.75 s and cx - 0.25 s.
        shape->AddXY(p->PageXToModel(cx + s * std::cos(a) * (0.5 + (k % 2))), p->PageYToModel(cy + s * std::sin(a)));
      }
      shape->Index = colour(random);
      // Done after the last corner is added, so that the bounds take in the whole shape.
      shape->RecalculateBoundsFromCoords();
      scene->SetNextElement(shape);
    }
    probe->Free();
  }
  // Draws the scene on a new bitmap, in one go when pieces is null and otherwise through that tile
  // device. The caller frees the returned target.
  auto render = [&](TTileDevice* pieces, double angle) {
    TBitmapDevice* target = BitmapDevice(w, h);
    target->GetProjection()->SetRotateCenter_X(0);
    target->GetProjection()->SetRotateCenter_Y(0);
    target->GetProjection()->SetAngle(angle);
    auto* u = new TUniversalInterpret();
    auto* script = new TInterpretScript();
    script->AddClassInterpret(&TPolyElement::StaticClass(), new TColourInterpret());
    u->SetScript(script);
    u->SetDevice(target);
    u->SetInput(scene);
    target->BeginDrawing();
    if (pieces) {
      u->SetTileDevice(pieces);
      u->SetTile(true);
    }
    u->DoIt();
    // Drawing in pieces must leave the interpret pointing at the original target again.
    EXPECT_EQ(u->GetDevice(), target);
    // The target is detached first because it is returned and read after the interpret is gone.
    u->SetDevice(nullptr);
    u->Free();
    return target;
  };
  struct Row {
    const char* name;
    bool transparent;
    double angle;
    int32_t pieces;
  };
  const std::vector<Row> rows = {
      {"bands", false, 0, 4},
      {"tiles", true, 0, 8},
      {"bands, turned view", false, 0.3, 4},
      {"tiles, turned view", true, 0.3, 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TBitmapDevice* whole = render(nullptr, row.angle);
    TTileDevice* pieces = row.transparent ? new TTransparentTileDevice() : new TTileDevice();
    TBitmapDevice* banded = render(pieces, row.angle);
    // No tolerance is allowed: a seam, a shifted edge or a shape missing from one piece fails the
    // test, with the view turned or not.
    EXPECT_EQ(DifferingPixels(*whole->GetBitmap(), *banded->GetBitmap()), 0);
    SaveForViewing(whole->GetBitmap(), std::string("whole_") + row.name + ".png");
    SaveForViewing(banded->GetBitmap(), std::string("pieces_") + row.name + ".png");
    whole->Free();
    banded->Free();
  }
  scene->Free();
}

// A filled and outlined area redrawn part by part (the strips a pan
// uncovers, a spot repainted after an edit) looks as it does drawn whole:
// its outline runs along its own edges, not along the edges of a part.
TEST_F(ImageTest, PartialRedrawsGiveTheWholeDrawsPixels) {
  using Pixels = std::vector<std::pair<double, double>>;
  struct Shape {
    const char* name;
    Pixels outer;
    Pixels hole;
    int32_t penWidth;
  };
  const std::vector<Shape> shapes = {
      {"square", {{20, 20}, {80, 20}, {80, 80}, {20, 80}}, {}, 1},
      {"triangle", {{20, 20}, {80, 80}, {20, 80}}, {}, 1},
      {"square with a hole", {{20, 20}, {80, 20}, {80, 80}, {20, 80}}, {{35, 35}, {65, 35}, {65, 65}, {35, 65}}, 1},
      {"square, wide outline", {{20, 20}, {80, 20}, {80, 80}, {20, 80}}, {}, 3},
  };
  struct Parts {
    const char* name;
    std::vector<TPixelRect> rects;  // redrawn in this order
  };
  // The cuts at 50, 37 and 63 run through the squares and the hole. The spot from 30 to 70 lies
  // inside the plain square, so an outline drawn along the edges of a part would appear where only
  // fill belongs.
  const std::vector<Parts> partings = {
      {"four quarters", {{0, 0, 50, 50}, {50, 0, 100, 50}, {0, 50, 50, 100}, {50, 50, 100, 100}}},
      {"uneven strips", {{0, 0, 37, 100}, {37, 0, 63, 100}, {63, 0, 100, 100}}},
      {"a spot repainted", {{0, 0, 100, 100}, {30, 30, 70, 70}}},
  };
  for (const Shape& shape : shapes) {
    TBitmapDevice* whole = BitmapDevice(100, 100);
    // The area is built with the projection of the whole picture but also drawn on the parted one.
    // Both have the same size and scale, so its corners fall on the same pixels.
    TAreaElement* area = AreaAtPixels(whole, shape.outer);
    if (!shape.hole.empty()) area->AddHole(AreaAtPixels(whole, shape.hole));
    auto draw = [&](TDevice* d) {
      d->SetPen({kBlue, shape.penWidth, TPenStyle::psSolid});
      d->SetBrush({kRed, TBrushStyle::bsSolid});
      d->PolyPolygon(area);
    };
    whole->BeginDrawing();
    draw(whole);
    for (const Parts& parts : partings) {
      SCOPED_TRACE(std::string(shape.name) + ", " + parts.name);
      TBitmapDevice* parted = BitmapDevice(100, 100);
      T_Page* page = parted->GetPage();
      parted->BeginDrawing();
      page->UseDrawRect = true;
      for (const TPixelRect& rect : parts.rects) {
        page->SetDrawRect(rect);
        // Clearing must stay within the draw rectangle. If it wiped the whole page, only the last
        // part would survive and the comparison would fail.
        parted->Clear();
        draw(parted);
      }
      EXPECT_EQ(DifferingPixels(*whole->GetBitmap(), *parted->GetBitmap()), 0);
      SaveForViewing(parted->GetBitmap(), std::string("parts_") + shape.name + "_" + parts.name + ".png");
      parted->Free();
    }
    area->Free();
    whole->Free();
  }
}

TEST_F(ImageTest, PiecesAreReportedAndTheDeviceComesBack) {
  Services().Set<MemoryStatusService>([] {
    TMemoryStatus s;
    s.AvailVirtual = 1'000'000;  // raised to 2,000,000: four pieces of 1000 x 1000
    s.AvailPageFile = 1ull << 33;
    return s;
  });
  // A static pointer lets the captureless router lambda reach the local vector.
  static std::vector<std::string>* texts = nullptr;
  std::vector<std::string> seen;
  texts = &seen;
  Services().Set<MessageRouterService>([](TFenraMessage* m) {
    if (auto* t = dynamic_cast<TFenraTextMessage*>(m)) texts->push_back(std::to_string(m->Message) + " " + t->Text);
    if (auto* p = dynamic_cast<TProgressMessage*>(m)) texts->push_back(std::to_string(m->Message) + " " + p->ProcessName);
    return false;
  });
  TBitmapDevice* target = BitmapDevice(1000, 1000);
  auto* u = new TUniversalInterpret();
  auto* script = new TInterpretScript();
  script->AddClassInterpret(&TPolyElement::StaticClass(), new TColourInterpret());
  u->SetScript(script);
  u->SetDevice(target);
  // The scene stays empty, so the messages come from the splitting itself and not from any drawn
  // shape.
  auto* scene = new TOwnerEntity();
  u->SetInput(scene);
  u->SetTile(true);
  u->DoIt();
  // Runs the pump before the comparison, so that messages still waiting there are counted too.
  services.pump.ProcessMessages();
  EXPECT_EQ(u->GetDevice(), target);
  // The whole list is compared, so the order matters and an extra or repeated message fails as
  // well.
  const std::vector<std::string> expected = {
      "47 TILE... Počet dlaždic 4",       "10 Interpretace Bitmapových Dlaždic", "14 Inicializace....",
      "14 Interpretace 1. dlaždice z 4", "14 Interpretace 2. dlaždice z 4",     "14 Interpretace 3. dlaždice z 4",
      "14 Interpretace 4. dlaždice z 4"};
  EXPECT_EQ(seen, expected);
  // The router writes into a local vector, so it is removed before that vector goes out of scope.
  Services().Set<MessageRouterService>(nullptr);
  u->SetDevice(nullptr);
  u->Free();
  target->Free();
  scene->Free();
}

TEST_F(ImageTest, TheImageDeviceTellsItsOwnersToRepaint) {
  std::vector<int32_t>* seen = new std::vector<int32_t>();
  static std::vector<int32_t>* sink = nullptr;
  sink = seen;
  Services().Set<MessageRouterService>([](TFenraMessage* m) {
    sink->push_back(m->Message);
    return false;
  });
  auto* window = new TOwnerEntity();
  auto* d = new TImageCanvasDevice();
  // The device is handed to the window, and freeing the window at the end is enough.
  window->SetNextElement(d);
  d->EndDrawing();
  services.pump.ProcessMessages();
  EXPECT_EQ(*seen, std::vector<int32_t>{52});
  // Removed before the window is freed and the vector deleted, so a late message can't be written
  // to freed memory.
  Services().Set<MessageRouterService>(nullptr);
  window->Free();
  delete seen;
}

}  // namespace
}  // namespace sulka

namespace sulka {
// Stands outside the unnamed namespace but within sulka, where the class name can still be found.
SULKA_DEFINE_CLASS(TColourInterpret, "T_TestInterprets") {}
}  // namespace sulka
