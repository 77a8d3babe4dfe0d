// The map window's hatching monitor on a real picture, with a drawing that
// lets pending messages run halfway and then paints the rest of the map
// over whatever was drawn meanwhile, as the real window's drawing does. A
// hatch drawn once while the window draws is lost to that drawing; the
// monitor's hatch is drawn after the drawing has ended, once, and again
// after every later full redraw.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/rectentity.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/interpretscript.h"
#include "shell/graphicform.h"
#include "shell/patternmonitor.h"
#include "shell/selectedgeometry.h"
#include "shell_fixture.h"
#include "support/render/fakedrawing.h"

namespace sulka::testing {
namespace {

constexpr int32_t kPatternSide = 100;

// Public: the table rows of the tests reach it through a reference.
class PatternMonitorTest : public ShellTest {
 public:
  using ShellTest::Deliver;
  void SetUp() override {
    ShellTest::SetUp();
    Services().Install(QtBitmapServices());
    window = new TGraphicForm();
    world->SetNextElement(window);
    device = window->GetDevice()->As<TBitmapDevice>();
    ASSERT_NE(device, nullptr);
    // The window's picture follows its image when the window shows.
    ASSERT_NE(window->Image(), nullptr);
    window->Image()->SetBounds(0, 0, kPatternSide, kPatternSide);
    window->SetVisible(true);
    ASSERT_NE(device->GetBitmap(), nullptr);
    ASSERT_EQ(device->GetBitmap()->Width(), kPatternSide);
    ASSERT_EQ(device->GetBitmap()->Height(), kPatternSide);
    drawing = new TFakeDrawing();
    window->SetInterpret(drawing);
    drawing->SetDevice(device);
    // Halfway the drawing lets messages run; then it paints the map.
    drawing->during = [this](TFakeDrawing& f) {
      if (halfway) halfway(f);
      if (paints) Paint();
    };
    auto* monitors = new TTechnology();
    monitors->SetName("MONITORS");
    window->AddTool(monitors);
    monitor = new TPatternMonitor();
    monitors->AddTool(monitor);
    auto* map = new TRectEntity();
    map->SetBounds({0, 0, 1000, 1000});
    world->SetNextElement(map);
    window->SetInput(map);
    Redraw();
    blank = Picture();
    area = Area(20, 60);
    // The picture with the hatch drawn once over the map.
    Hatch(area);
    hatched = Picture();
    Paint();
  }
  void Paint() {
    for (int32_t y = 0; y < kPatternSide; ++y) std::memset(device->GetBitmap()->ScanLine(y), 0xFF, kPatternSide * 3);
  }
  std::vector<uint8_t> Picture() const {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < kPatternSide; ++y) {
      const uint8_t* row = device->GetBitmap()->ScanLine(y);
      out.insert(out.end(), row, row + kPatternSide * 3);
    }
    return out;
  }
  // A square area between the two pixel positions, held by the world.
  TGeometryElement* Area(double from, double to) {
    auto* g = new TGeometryElement();
    auto* a = new TAreaElement();
    TPageProjection* p = device->GetProjection();
    for (auto [px, py] : {std::pair{from, from}, {to, from}, {to, to}, {from, to}})
      a->AddXY(p->PageXToModel(px), p->PageYToModel(py));
    a->RecalculateBoundsFromCoords();
    g->SetGeometry(a);
    world->SetNextElement(g);
    return g;
  }
  void Hatch(TElement* e) {
    Owned<TSelectedGeometryInterpret> in(new TSelectedGeometryInterpret());
    in->SetInput(e);
    in->Start(device);
    in->DoIt();
    in->SetDevice(nullptr);
  }
  // A full redraw (or one of the element) asked for as a script or the
  // window asks, and everything it posts delivered.
  void PostRedraw(TElement* only = nullptr) { PostMessageTo(nullptr, MessageCode::Redraw, window, only); }
  void DeliverAll() {
    for (int i = 0; i < 8; ++i) Deliver();
  }
  void Redraw(TElement* only = nullptr) {
    PostRedraw(only);
    DeliverAll();
  }

  TGraphicForm* window = nullptr;
  TBitmapDevice* device = nullptr;
  TFakeDrawing* drawing = nullptr;
  TPatternMonitor* monitor = nullptr;
  TGeometryElement* area = nullptr;
  std::function<void(TFakeDrawing&)> halfway;
  bool paints = true;
  std::vector<uint8_t> blank, hatched;
};

TEST_F(PatternMonitorTest, TheHatchIsDrawnOnceAfterTheDrawingEnds) {
  ASSERT_NE(hatched, blank);
  struct Row {
    const char* name;
    int passes;
    // What happens between the redraw asked for and its end.
    std::function<void(PatternMonitorTest&)> before;
    std::function<void(PatternMonitorTest&, TFakeDrawing&)> halfway;
  };
  const Row rows[] = {
      // The check's button: the script that hatches runs while the window draws.
      {"set while the drawing runs", 1, nullptr,
       [](PatternMonitorTest& t, TFakeDrawing& f) {
         if (f.runs == 1) t.monitor->SetElement(t.area);
       }},
      {"set while the last of two passes runs", 2, nullptr,
       [](PatternMonitorTest& t, TFakeDrawing& f) {
         if (f.Pass() == 1) t.monitor->SetElement(t.area);
       }},
      {"set before the drawing begins", 1, [](PatternMonitorTest& t) { t.monitor->SetElement(t.area); }, nullptr},
      // A redraw asked for meanwhile stops the drawing and draws again.
      {"set in a drawing that starts again", 1, nullptr,
       [](PatternMonitorTest& t, TFakeDrawing& f) {
         if (f.runs != 1) return;
         t.monitor->SetElement(t.area);
         t.PostRedraw();
         t.Deliver();
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    monitor->SetElement(nullptr);
    Redraw();
    ASSERT_EQ(Picture(), blank);
    drawing->runs = 0;
    drawing->passes = r.passes;
    halfway = [this, &r](TFakeDrawing& f) {
      if (r.halfway) r.halfway(*this, f);
    };
    PostRedraw();
    if (r.before) r.before(*this);
    DeliverAll();
    halfway = nullptr;
    drawing->passes = 1;
    EXPECT_EQ(Picture(), hatched);
    EXPECT_TRUE(monitor->Shown());
    // Every later full redraw brings it back.
    Redraw();
    EXPECT_EQ(Picture(), hatched);
  }
}

TEST_F(PatternMonitorTest, TheHatchFollowsTheElementAndTheWindowsRedraws) {
  TGeometryElement* other = Area(70, 90);
  Hatch(other);
  const auto otherHatched = Picture();
  Paint();

  // Set while the window rests: drawn at once.
  monitor->SetElement(area);
  EXPECT_EQ(Picture(), hatched);
  // The same again leaves it; a redraw of one element leaves the rest of
  // the picture, the hatch with it.
  monitor->SetElement(area);
  EXPECT_EQ(Picture(), hatched);
  paints = false;
  Redraw(area);
  EXPECT_EQ(Picture(), hatched);
  paints = true;

  // Another element takes the old hatch away.
  monitor->SetElement(other);
  EXPECT_EQ(Picture(), otherHatched);
  Redraw();
  EXPECT_EQ(Picture(), otherHatched);

  // The element freed (its tool went): the next redraw leaves the map bare.
  other->Free();
  EXPECT_EQ(monitor->GetElement(), nullptr);
  Redraw();
  EXPECT_EQ(Picture(), blank);
}

}  // namespace
}  // namespace sulka::testing
