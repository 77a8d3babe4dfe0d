/*
 * Draws block-format areas, lines and points into a small pixel picture and judges the result by
 * counting inked pixels. Each test adds elements given in pixel coordinates, runs one interpret
 * over them and then counts ink in chosen rectangles. The fixture points the service directory at
 * the source tree's data before anything is drawn and puts the old one back afterwards.
 */
#include "render/drawing/blockinterprets.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "render/pixel_canvas.h"
#include "support/platform/headlessservices.h"

namespace sulka {

// Declared in the named namespace on purpose: inside the unnamed one below they would be different
// functions, and the calls would not link.
std::string ServiceDirectory();
void SetServiceDirectory(std::string_view folder);

namespace {

// The block format's elements drawn with the symbols the program ships, on
// a picture of 10 pixels a millimetre (scale and virtual scale 1 : 1000).
class BlockInterpretTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = ServiceDirectory();
    SetServiceDirectory(std::string(SULKA_SOURCE_DIR) + "/data");
    device = new TCanvasDevice();
    device->SetCanvas(&canvas);
    device->GetProjection()->SetVirtualScale(1000);
    device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
    root = new TOwnerEntity();
  }
  void TearDown() override {
    root->Free();
    device->Free();
    SetServiceDirectory(saved);
  }
  // The inverse of the projection: pixel (100, 75), the middle of the picture, is the model
  // origin, and y is flipped. Pixel (10, 10) becomes (-9, 6.5).
  static double MX(double px) { return (px - 100) / 10; }
  static double MY(double py) { return (75 - py) / 10; }
  template <typename E, typename G>
  E* Add(int znacka, int barva, std::initializer_list<std::pair<double, double>> pixels) {
    auto* e = new E();
    auto* g = new G();
    // A point takes its place from the first pixel alone, written straight into the minimum
    // corner, with no coordinate list and no bounds to recalculate.
    if constexpr (std::is_same_v<G, TPointElement>) {
      g->SetMinX(MX(pixels.begin()->first));
      g->SetMinY(MY(pixels.begin()->second));
    } else {
      for (auto [x, y] : pixels) g->AddXY(MX(x), MY(y));
      g->RecalculateBoundsFromCoords();
    }
    e->SetGeometry(g);
    e->Znacka = static_cast<int16_t>(znacka);
    e->Barva = static_cast<int16_t>(barva);
    // The element hangs on root, which TearDown frees. The vector just keeps the pointers in
    // drawing order for Run.
    root->SetNextElement(e);
    elements.push_back(e);
    return e;
  }
  // As the drawing walk does: each element handed to the interpret.
  void Run(TInterpret* i) {
    i->Start(device);
    for (TElement* e : elements) {
      i->SetInput(e);
      i->DoIt();
    }
    i->Finish();
    // Run uses up the interpret it is given, so callers pass a new one and must not touch it
    // again.
    i->Free();
  }
  // Both ends of each range are included: 12 to 88 is 77 pixels.
  int InkIn(int l, int t, int r, int b) const {
    int n = 0;
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x) n += canvas.Ink(x, y);
    return n;
  }

  ScopedHeadlessServices services;
  testing::TPixelCanvas canvas{200, 150};
  TCanvasDevice* device = nullptr;
  TOwnerEntity* root = nullptr;
  std::vector<TElement*> elements;
  std::string saved;
};

TEST_F(BlockInterpretTest, AreasAreHatchedWithTheirSymbolAndPlainAreasFilled) {
  Add<TMavelAreaElement, TAreaElement>(1002, 13, {{10, 10}, {90, 10}, {90, 90}, {10, 90}});   // hatched
  Add<TMavelAreaElement, TAreaElement>(5, 13, {{110, 10}, {190, 10}, {190, 90}, {110, 90}});  // plain fill
  Add<TMavelAreaElement, TAreaElement>(0, 13, {{10, 100}, {90, 100}, {90, 140}, {10, 140}});  // nothing
  Add<TMavelAreaElement, TAreaElement>(1002, 13, {{120, 120}, {121, 120}, {121, 121}});       // too small
  Run(new TInterpretMavPloch());
  canvas.SaveIfAsked("block_areas");
  // The rectangle lies two pixels inside the area, so ink on its border does not count.
  const int hatched = InkIn(12, 12, 88, 88);
  EXPECT_GT(hatched, 200);
  EXPECT_LT(hatched, 77 * 77 / 2);  // lines, not a fill
  EXPECT_EQ(InkIn(112, 12, 188, 88), 77 * 77);
  EXPECT_EQ(InkIn(10, 100, 90, 140), 0);
}

TEST_F(BlockInterpretTest, LinesAreDrawnWithTheirLineSymbolOrPlain) {
  Add<TMavelLineElement, TPolyLineElement>(1003, 13, {{10, 20}, {190, 20}});   // dashed
  Add<TMavelLineElement, TPolyLineElement>(2, 13, {{10, 60}, {190, 60}});      // plain
  Add<TMavelLineElement, TPolyLineElement>(1003, 0, {{10, 100}, {190, 100}});  // colour 0: not drawn
  Run(new TInterpretMavLinii());
  canvas.SaveIfAsked("block_lines");
  const int dashed = InkIn(10, 20, 189, 20), plain = InkIn(10, 60, 189, 60);
  EXPECT_EQ(plain, 180);
  EXPECT_GT(dashed, 100);
  EXPECT_LT(dashed, 180);
  EXPECT_EQ(InkIn(0, 95, 199, 105), 0);
}

TEST_F(BlockInterpretTest, PointsGetTheirSymbolOrACross) {
  Add<TMavelPointElement, TPointElement>(1065, 13, {{50, 75}});
  Add<TMavelPointElement, TPointElement>(999, 13, {{150, 75}});
  Run(new TInterpretMavBodu());
  canvas.SaveIfAsked("block_points");
  EXPECT_GT(InkIn(35, 60, 65, 90), 10);
  // The cross: two pixels each way.
  EXPECT_EQ(InkIn(140, 65, 160, 85), InkIn(148, 75, 152, 75) + InkIn(150, 73, 150, 77) - 1);
  // The equality above counts the centre pixel in both arms, hence its minus 1; it also shows that
  // the rest of the 21 by 21 window is blank.
  EXPECT_GE(InkIn(148, 75, 152, 75), 4);
}

}  // namespace
}  // namespace sulka
