#include "render/drawing/cadastralsheetinterpret.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/elements/classbuilder.h"
#include "geometry/cadastralsheets.h"
#include "render/drawing/device.h"
#include "render/pixel_canvas.h"
#include "support/platform/headlessservices.h"

namespace sulka {

// A class derived from the sheet: the interpret draws sheets by class
// identity and leaves it alone.
class TDerivedMap_SK : public TMap_SK {
  SULKA_CLASS(TDerivedMap_SK, TMap_SK)
 public:
  TDerivedMap_SK() = default;
};
SULKA_DEFINE_CLASS(TDerivedMap_SK, "test") {}

namespace {

constexpr TColor kOutline = 0x123456;
constexpr TColor kSections = 0x00AA00;
constexpr TColor kRed = 255;

// A page of 200 x 150 pixels, 10 a model unit, the model's (0, 0) in the
// middle: pixel (px, py) shows model ((px - 100) / 10, (75 - py) / 10).
class SheetGridDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCadastralSheetsModule();
    device = new TCanvasDevice();
    device->SetCanvas(&canvas);
    device->GetProjection()->SetVirtualScale(1000);
    device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
    grid = new TMaps_SK();
    west = AddSheet("VS-I-1", -9);   // pixels x 10 .. 90, y 25 .. 125
    east = AddSheet("VS-II-1", 1);   // pixels x 110 .. 190
    grid->UpdateAll();
  }
  void TearDown() override {
    grid->Free();
    device->Free();
  }
  TMap_SK* AddSheet(const char* name, double minX, TMap_SK* s = nullptr) {
    if (!s) s = new TMap_SK();
    s->SetFullName(name);
    s->X1 = minX, s->Y1 = 5;
    s->X2 = minX + 8, s->Y2 = 5;
    s->X3 = minX + 8, s->Y3 = -5;
    s->X4 = minX, s->Y4 = -5;
    grid->AddMap(s);
    return s;
  }
  void Draw(TInterpretMap_SK* i) {
    i->Start(device);
    i->SetInput(grid);
    i->DoIt();
    i->Finish();
  }

  ScopedHeadlessServices services;
  testing::TPixelCanvas canvas{200, 150};
  TCanvasDevice* device = nullptr;
  TMaps_SK* grid = nullptr;
  TMap_SK* west = nullptr;
  TMap_SK* east = nullptr;
};

TEST_F(SheetGridDrawing, ClassIdentityOnly) {
  Owned<TInterpretMap_SK> i(new TInterpretMap_SK());
  Owned<TDerivedMap_SK> derived(new TDerivedMap_SK());
  Owned<TRectEntity> plain(new TRectEntity());
  EXPECT_TRUE(i->IsItsClass(grid));
  EXPECT_TRUE(i->IsItsClass(west));
  EXPECT_TRUE(i->QProcessBefore(grid));
  EXPECT_TRUE(i->QProcessBefore(west));
  EXPECT_FALSE(i->IsItsClass(derived.get()));
  EXPECT_FALSE(i->QProcessBefore(derived.get()));
  EXPECT_FALSE(i->IsItsClass(plain.get()));
  EXPECT_FALSE(i->IsItsClass(nullptr));
}

TEST_F(SheetGridDrawing, OutlinesAndSectionsInTheirRgbColours) {
  Owned<TInterpretMap_SK> i(new TInterpretMap_SK());
  // Set by name, as the overlay tool and scripts do.
  i->SetPropertyInteger("Color", kOutline);
  i->SetPropertyInteger("SectionsColor", kSections);
  Draw(i.get());
  EXPECT_EQ(canvas.At(50, 25), kOutline);   // northern edge
  EXPECT_EQ(canvas.At(10, 75), kOutline);   // western edge
  EXPECT_EQ(canvas.At(150, 25), kOutline);  // the other sheet
  EXPECT_FALSE(canvas.Ink(30, 75));         // no section lines
  EXPECT_FALSE(canvas.Ink(50, 45));
  EXPECT_FALSE(canvas.Ink(50, 75));         // no fill without a sheet found

  i->SetPropertyBoolean("ShowSections", true);
  Draw(i.get());
  canvas.SaveIfAsked("sheet_grid_sections");
  // Quarters of the width (px 30, 50, 70) and fifths of the height (px 45,
  // 65, 85, 105), the outline over their ends.
  for (int x : {30, 50, 70}) EXPECT_EQ(canvas.At(x, 60), kSections) << x;
  for (int y : {45, 65, 85, 105}) EXPECT_EQ(canvas.At(20, y), kSections) << y;
  EXPECT_FALSE(canvas.Ink(40, 55));
  EXPECT_EQ(canvas.At(30, 25), kOutline);
  EXPECT_EQ(canvas.At(10, 45), kOutline);
}

TEST_F(SheetGridDrawing, TheSheetFoundIsFilledRedUnlessNoSelect) {
  ASSERT_EQ(grid->FindMapAt(-5, 0), west);
  Owned<TInterpretMap_SK> i(new TInterpretMap_SK());
  i->Color = kOutline;
  i->NoSelect = true;
  Draw(i.get());
  EXPECT_FALSE(canvas.Ink(50, 75));

  i->SetPropertyBoolean("NoSelect", false);
  Draw(i.get());
  canvas.SaveIfAsked("sheet_grid_selected");
  EXPECT_EQ(canvas.At(50, 75), kRed);
  EXPECT_EQ(canvas.At(12, 27), kRed);
  EXPECT_FALSE(canvas.Ink(150, 75));
  // The outline is drawn after the fill, over it.
  EXPECT_EQ(canvas.At(50, 25), kOutline);
}

TEST_F(SheetGridDrawing, SheetsOutsideTheViewAndWithoutAPlaceAreLeftOut) {
  TMap_SK* far = AddSheet("VS-III-1", 1000);
  TMap_SK* broken = AddSheet("VS-IV-1", -9);
  broken->X2 = broken->Y1 = std::numeric_limits<double>::quiet_NaN();
  grid->UpdateAll();
  Owned<TInterpretMap_SK> i(new TInterpretMap_SK());
  i->Color = kOutline;
  Draw(i.get());
  const int drawn = canvas.LineCalls;
  EXPECT_EQ(drawn, 8);  // two sheets of four edges
  grid->SetActualMap(broken);
  Draw(i.get());
  EXPECT_FALSE(canvas.Ink(50, 75));
  EXPECT_EQ(canvas.PolyCalls, 0);
  (void)far;
}

}  // namespace
}  // namespace sulka
