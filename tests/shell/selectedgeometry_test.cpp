// The selected-geometry highlight on a real picture: each kind of feature
// changes the picture, the same highlight drawn again gives the picture
// back, and what has nothing to show leaves it alone.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/elements/owned.h"
#include "geometry/canvas.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "render/drawing/bitmapdevice.h"
#include "shell/graphicform.h"
#include "shell/selectedgeometry.h"
#include "shell_fixture.h"

namespace sulka::testing {
namespace {

constexpr int32_t kBitmapSide = 100;

// Gives each test a white bitmap device whose bytes can be compared before and after a highlight.
// The helpers take pixel positions and turn them into model coordinates, so the tests need not
// know the scale.
class SelectedGeometryTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // This has to come before CreateBitmap below, so that the bitmap is made by the Qt services.
    Services().Install(QtBitmapServices());
    device = new TBitmapDevice();
    device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
    // The bitmap's smart pointer gives up ownership through release(), so the device must own the
    // bitmap or nobody would free it.
    device->SetOwnsBitmap(true);
    device->SetBitmap(CreateBitmap(kBitmapSide, kBitmapSide).release());
    for (int32_t y = 0; y < kBitmapSide; ++y) std::memset(device->GetBitmap()->ScanLine(y), 0xFF, kBitmapSide * 3);
    world->SetNextElement(device);
  }
  // Model coordinates of a pixel.
  double X(double px) const { return device->GetProjection()->PageXToModel(px); }
  double Y(double py) const { return device->GetProjection()->PageYToModel(py); }
  // Copies 100 rows of 300 bytes each, 30000 in all. Padding at the end of a scan line is left
  // out, because SetUp does not fill it and it is no part of the picture.
  std::vector<uint8_t> Picture() const {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < kBitmapSide; ++y) {
      const uint8_t* row = device->GetBitmap()->ScanLine(y);
      out.insert(out.end(), row, row + kBitmapSide * 3);
    }
    return out;
  }
  // Makes one complete run with a new interpret each time, so a second highlight cannot lean on
  // anything the first one kept. The fixture's device is detached before the interpret is freed at
  // the end of the scope.
  void Highlight(TElement* e) {
    Owned<TSelectedGeometryInterpret> in(new TSelectedGeometryInterpret());
    in->SetInput(e);
    in->Start(device);
    in->DoIt();
    in->SetDevice(nullptr);
  }
  TPolyLineElement* Line(std::vector<std::pair<double, double>> px) {
    auto* l = new TPolyLineElement();
    for (auto [x, y] : px) l->AddXY(X(x), Y(y));
    return l;
  }
  // A null geometry is skipped, which leaves a feature with nothing to show; one of the rows below
  // needs just that.
  TGeometryElement* Feature(TGeometry* g) {
    auto* f = new TGeometryElement();
    if (g) f->SetGeometry(g);
    return f;
  }

  TBitmapDevice* device = nullptr;
};

TEST_F(SelectedGeometryTest, DrawingTwiceGivesThePictureBack) {
  struct Row {
    const char* name;
    std::function<TElement*()> make;
    bool draws;
  };
  // Each row holds a function and not an element, so the element is made when its turn comes and
  // freed by its owner before the next row.
  const std::vector<Row> rows = {
      {"line", [this] { return Line({{10, 10}, {50, 60}, {90, 20}}); }, true},
      {"area",
       [this] {
         auto* a = new TAreaElement();
         for (auto [x, y] : std::vector<std::pair<double, double>>{{20, 20}, {80, 20}, {80, 80}, {20, 80}})
           a->AddXY(X(x), Y(y));
         return a;
       },
       true},
      {"area bounded by lines",
       [this] {
         auto* a = new TPolyLineAreaElement();
         // The two lines meet at (80,80) and (20,20), so only both together close the square.
         a->AddLine(Line({{20, 20}, {80, 20}, {80, 80}}), true);
         a->AddLine(Line({{80, 80}, {20, 80}, {20, 20}}), true);
         return a;
       },
       true},
      {"point",
       [this] {
         auto* p = new TPointElement();
         p->SetMinX(X(50));
         p->SetMinY(Y(50));
         return p;
       },
       true},
      {"text",
       [this] {
         auto* t = new TTextElement();
         t->SetBounds({X(30), Y(60), X(70), Y(40)});
         return t;
       },
       true},
      {"a layer of features",
       [this] {
         auto* layer = new TOwnerEntity();
         layer->SetNextElement(Feature(Line({{5, 5}, {95, 95}})));
         layer->SetNextElement(Feature(Line({{5, 95}, {95, 5}})));
         return layer;
       },
       true},
      {"a feature listed in two layers",
       [this] {
         auto* both = new TOwnerEntity();
         auto* first = new TOwnerEntity();
         auto* second = new TOwnerEntity();
         // The same feature is reached twice in a single run. Inverting the same pixels twice
         // would cancel out, so it has to be drawn once for the picture to change at all.
         TGeometryElement* f = Feature(Line({{5, 5}, {95, 95}}));
         first->SetNextElement(f);
         second->SetNextElement(f);
         both->SetNextElement(first);
         both->SetNextElement(second);
         return both;
       },
       true},
      {"a one-vertex line", [this] { return Line({{40, 40}}); }, false},
      {"a feature without geometry", [this] { return Feature(nullptr); }, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Owned<TElement> e(r.make());
    // The second highlight of a row brings the picture back, so the next row starts from white
    // again. If one row fails to restore it, the later rows compare with what it left behind.
    const std::vector<uint8_t> before = Picture();
    Highlight(e.get());
    EXPECT_EQ(Picture() != before, r.draws);
    Highlight(e.get());
    EXPECT_TRUE(Picture() == before);
  }
}

TEST_F(SelectedGeometryTest, TheMapWindowHighlightsAndRemovesAnElementAndDrawsInCopyModeAfter) {
  auto* window = new TGraphicForm();
  world->SetNextElement(window);
  auto* d = window->GetDevice()->As<TBitmapDevice>();
  ASSERT_NE(d, nullptr);
  d->SetBitmap(CreateBitmap(kBitmapSide, kBitmapSide).release());
  d->SetOwnsBitmap(true);
  d->GetProjection()->Recalculate({0, 0}, d->GetPage(), 1000);  // as the fixture's page
  for (int32_t y = 0; y < kBitmapSide; ++y) std::memset(d->GetBitmap()->ScanLine(y), 0xFF, kBitmapSide * 3);
  // Line converts pixels through the fixture's device, not the window's. The points fall on the
  // same pixels here only because both projections were set up alike.
  Owned<TElement> line(Line({{10, 10}, {90, 90}}));
  auto picture = [d] {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < kBitmapSide; ++y) out.insert(out.end(), d->GetBitmap()->ScanLine(y), d->GetBitmap()->ScanLine(y) + kBitmapSide * 3);
    return out;
  };
  const auto before = picture();
  window->SetElementForPattern(line.get());
  EXPECT_NE(picture(), before);
  // Checked while the highlight is still on the picture: the pen must be back in copy mode, or
  // whatever is drawn next would be combined with the pixels below it.
  EXPECT_EQ(d->GetPen()->Mode, TPenMode::pmCopy);
  // Passing the same element again takes the highlight off, and every byte must be as before.
  window->SetElementForPattern(line.get());
  EXPECT_EQ(picture(), before);
}

}  // namespace
}  // namespace sulka::testing
