/*
 * Checks which map sheet outlines are drawn for a sheet element at a given view scale, with what
 * pen and for which classes. A recording device stands in for the drawing surface and keeps each
 * outline as a list of model points. MakeOutlineDevice sets up its page and projection,
 * DrawOutlines runs the interpret over one element, and the tests then look at the recorded points
 * and the pen left on the device.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/classbuilder.h"
#include "geometry/mapszm.h"
#include "render/drawing/device.h"
#include "render/drawing/interpretzm.h"
#include "platform/ui.h"

namespace sulka {
namespace {

// Writes down the outlines drawn, in model coordinates.
class TOutlineDevice : public TDevice {
  SULKA_CLASS(TOutlineDevice, TDevice)
 public:
  TOutlineDevice() = default;
  TDevicePen* GetPen() override { return &pen_; }
  void SetPen(const TDevicePen& pen) override {
    pen_ = pen;
    ++penSets;
  }
  // Each MoveTo opens a new outline, so the number of outlines equals the number of sheets drawn.
  void MoveTo(double x, double y) override { outlines.push_back({{x, y}}); }
  void LineTo(double x, double y) override {
    // A LineTo before the first MoveTo has no outline to extend and is dropped.
    if (!outlines.empty()) outlines.back().push_back({x, y});
  }
  std::vector<std::vector<TPointRec>> outlines;
  int penSets = 0;

 private:
  TDevicePen pen_;
};
SULKA_DEFINE_CLASS(TOutlineDevice, "T_Tests") {}

class TMyZM : public TMapsZM {
  SULKA_CLASS(TMyZM, TMapsZM)
 public:
  TMyZM() = default;
};
SULKA_DEFINE_CLASS(TMyZM, "T_Tests") {}

// A square page `metres` of paper wide, 10 000 pixels a metre, centred on
// the point at the scale.
TOutlineDevice* MakeOutlineDevice(TPointRec centre, double scale, double metres) {
  auto* device = new TOutlineDevice();
  T_Page* page = device->GetPage();
  // Paper metres to pixels: 4 metres give a side of 40000.
  const auto side = static_cast<int32_t>(metres * 10000);
  page->PageRect = {0, 0, side, side};
  page->SetResolution(10000, 10000);
  // The projection is worked out from the page, so the page's rectangle and resolution have to be
  // set first.
  device->GetProjection()->Recalculate(centre, page, scale);
  return device;
}

// Runs one full drawing in the order Start, SetInput, DoIt, Finish. The interpret is freed here,
// while the element and the device stay with the caller; the outlines are returned as a copy.
std::vector<std::vector<TPointRec>> DrawOutlines(TMapsZM* zm, TOutlineDevice* device) {
  auto* interpret = new TInterpretZM();
  interpret->Start(device);
  interpret->SetInput(zm);
  interpret->DoIt();
  interpret->Finish();
  interpret->Free();
  return device->outlines;
}

constexpr TPointRec kCountryCentre{-640000, -1090000};

// The limits in the table lie at 40 times a level's scale. The 1:200000 sheets still show at
// exactly 8000000, but finer levels need a view scale below their limit: 1:100000 adds its 80 at
// 3900000 and not at 4000000. Levels add up, so 50000 gives 20 + 80 + 320 = 420. An element at
// 10000 skips the 1:25000 level: 420 + 8000 = 8420. A scale of 30000 draws as 50000 does, and an
// element at 200000 never gets finer sheets.
TEST(InterpretZM, LevelsShowAsTheViewScaleGrows) {
  struct Case {
    int32_t scale;      // of the element
    double viewScale;   // of the projection
    size_t outlines;
  };
  // 20 sheets, 80 at 1:100000, 320 at 1:50000, 1280 at 1:25000, 8000 at 1:10000.
  const Case cases[] = {
      {200000, 6e6, 20},    {200000, 8e6, 20},   {200000, 8.000001e6, 0}, {100000, 3.9e6, 100},
      {100000, 4e6, 20},    {50000, 1.9e6, 420}, {50000, 2e6, 100},       {25000, 9.9e5, 1700},
      {25000, 1e6, 420},    {10000, 3.9e5, 8420}, {10000, 4e5, 420},      {30000, 1.9e6, 420},
      {200000, 3.9e5, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.scale << " at " << c.viewScale);
    auto* zm = new TMapsZM();
    zm->Scale = c.scale;
    // Four metres of paper keep all sheets in view even at the smallest view scale here: 4 ×
    // 390000 is 1560 kilometres.
    TOutlineDevice* device = MakeOutlineDevice(kCountryCentre, c.viewScale, 4);
    const auto outlines = DrawOutlines(zm, device);
    EXPECT_EQ(outlines.size(), c.outlines);
    for (const auto& o : outlines) {
      // Four corners and the first one again; the comparison is exact because the closing point
      // must be the same corner, not one computed anew.
      EXPECT_EQ(o.size(), 5u);
      if (o.size() == 5) {
        EXPECT_EQ(o.front().X, o.back().X);
        EXPECT_EQ(o.front().Y, o.back().Y);
      }
    }
    device->Free();
    zm->Free();
  }
}

TEST(InterpretZM, DrawsOnlyTheSheetsInViewWithTheElementsPen) {
  auto* zm = new TMapsZM();
  zm->Color = 0x0000FF;
  zm->PenStyle = TPenStyle::psDash;
  // Sheet 13 is selected only to read its centre. The element is then set to 12-3, so the outlines
  // show that the view, not the selected sheet, decides what is drawn.
  zm->SetMap200(13);
  const TPointRec centre{zm->GetZMCenterX(), zm->GetZMCenterY()};
  zm->SetMap200(12);
  zm->SetMap100(3);
  zm->Scale = 100000;
  // One kilometre around the middle of sheet 13 (a corner of its quarters).
  TOutlineDevice* device = MakeOutlineDevice(centre, 1000, 1);
  const auto outlines = DrawOutlines(zm, device);
  // Sheet 13 and its four quarters, which all touch the middle.
  EXPECT_EQ(outlines.size(), 5u);
  // The coarser level is drawn first, so the first outline is the whole sheet 13 and its quarters
  // follow.
  const TZMQuad sheet = ZMSheet200(13);
  ASSERT_FALSE(outlines.empty());
  // Corner 1, 2, 4, 3 and back.
  const int order[] = {0, 1, 3, 2, 0};
  // Going round needs corner 4 before corner 3; taken in stored order, the outline would cross
  // itself. The loop is also bounded by the recorded size, so a short outline is not read past its
  // end.
  for (int i = 0; i < 5 && i < static_cast<int>(outlines[0].size()); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(outlines[0][static_cast<size_t>(i)].X, sheet.C[static_cast<size_t>(order[i])].X);
    EXPECT_EQ(outlines[0][static_cast<size_t>(i)].Y, sheet.C[static_cast<size_t>(order[i])].Y);
  }
  ASSERT_NE(device->GetPen(), nullptr);
  EXPECT_EQ(device->GetPen()->Color, 0x0000FF);
  EXPECT_EQ(device->GetPen()->Style, TPenStyle::psDash);
  EXPECT_GE(device->GetPen()->Width, 1);
  // Drawing leaves the element's own sheet as it was.
  EXPECT_EQ(zm->GetMap200(), 12);
  EXPECT_EQ(zm->GetMap100(), 3);
  EXPECT_EQ(zm->GetMapName(), "12-3");
  device->Free();
  zm->Free();
}

TEST(InterpretZM, TakesTheClassAndDrawsOnlyItsOwn) {
  auto* interpret = new TInterpretZM();
  auto* zm = new TMapsZM();
  auto* mine = new TMyZM();
  auto* other = new TOwnerEntity();
  EXPECT_TRUE(interpret->IsItsClass(zm));
  EXPECT_TRUE(interpret->IsItsClass(mine));
  EXPECT_FALSE(interpret->IsItsClass(other));
  // IsItsClass accepts derived classes, but QProcessBefore lets through only TMapsZM itself. That
  // is why the TMyZM element below draws nothing, although 1:200000 sheets show at this view
  // scale.
  EXPECT_TRUE(interpret->QProcessBefore(zm));
  EXPECT_FALSE(interpret->QProcessBefore(mine));
  TOutlineDevice* device = MakeOutlineDevice(kCountryCentre, 6e6, 4);
  EXPECT_TRUE(DrawOutlines(mine, device).empty());
  device->Free();
  other->Free();
  mine->Free();
  zm->Free();
  interpret->Free();
}

}  // namespace
}  // namespace sulka
