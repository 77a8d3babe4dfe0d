/*
 * Checks the conversion between model coordinates, whose Y grows upwards, and page pixels, whose
 * rows grow downwards. A T_Page supplies the extent and the resolution in pixels per metre; a
 * TPageProjection adds scale and centre and derives from them the pixel size and the model
 * position of the page's origin. After a page's rectangles or flags change, the tests hand the
 * page to the projection again so that the origin is derived anew. The later tests write page and
 * projection in two file formats, load them back and compare what each format keeps.
 */
#include "geometry/projection.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "core/files/objectstream.h"
#include "core/base/strutil.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// 200 dots per inch in pixels per metre.
constexpr double k200Dpi = 7874.0157480314965;

// A page of the given size at the given resolution; freed by the fixture.
class ProjectionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Freed in the order of creation, so a page goes before the projections made on it. This
    // relies on a projection letting go of a freed page, which AFreedPageIsGoneFromTheProjection
    // checks.
    for (TElement* e : owned_) e->Free();
  }
  // What is registered here must not be freed by the test itself, or it would be freed twice.
  template <class T> T* Own(T* e) {
    owned_.push_back(e);
    return e;
  }
  T_Page* Page(int32_t width, int32_t height, double hRes = k200Dpi, double vRes = k200Dpi) {
    auto* page = Own(new T_Page());
    // Right and bottom equal width and height, so they lie one past the last pixel.
    page->PageRect = {0, 0, width, height};
    page->SetResolution(hRes, vRes);
    return page;
  }
  // The page remains the caller's, and several projections may share one, as the round trip test
  // does.
  TPageProjection* Projection(T_Page* page, double scale, double cx, double cy) {
    auto* p = Own(new TPageProjection());
    p->SetPage(page);
    p->SetScale(scale);
    p->SetCenter({cx, cy});
    return p;
  }

 private:
  std::vector<TElement*> owned_;
};

TEST_F(ProjectionTest, PixelSizesAndOriginOfAPage) {
  TPageProjection* p = Projection(Page(1000, 800), 5000, 1000, 2000);
  // A pixel is scale / resolution: 5000 / 7874.0157 = 0.635 metres.
  EXPECT_DOUBLE_EQ(p->GetPixelX(), 0.635);
  EXPECT_DOUBLE_EQ(p->GetPixelY(), 0.635);
  EXPECT_DOUBLE_EQ(p->GetPixel(), 0.635);
  double x = 0, y = 0;
  // The middle pixel of a 1000 by 800 page shows the projection's centre.
  p->PageToModelPoint(500, 400, x, y);
  EXPECT_DOUBLE_EQ(x, 1000);
  EXPECT_DOUBLE_EQ(y, 2000);
  p->PageToModelPoint(0, 0, x, y);
  // Half a page from the centre: 1000 - 500 * 0.635 = 682.5 and, as Y grows upwards, 2000 + 400 *
  // 0.635 = 2254.
  EXPECT_DOUBLE_EQ(x, 682.5);
  EXPECT_DOUBLE_EQ(y, 2254);
  EXPECT_EQ(p->ModelXToPage(1000), 500);
  EXPECT_EQ(p->ModelYToPage(2000), 400);
  EXPECT_EQ(p->ModelToPagePoint(682.5, 2254), (TPagePoint{0, 0}));

  // The bottom row gives the minimum Y.
  TRectRec r;
  p->PageToModelRect(0, 0, 1000, 800, r);
  EXPECT_DOUBLE_EQ(r.MinX, 682.5);
  // 800 rows below the origin: 2254 - 800 * 0.635 = 1746.
  EXPECT_DOUBLE_EQ(r.MinY, 1746);
  EXPECT_DOUBLE_EQ(r.MaxX, 1317.5);
  EXPECT_DOUBLE_EQ(r.MaxY, 2254);
  TRectRec page;
  // The whole page gives the same rectangle as converting its corners by hand.
  p->GetPageModelRect(page);
  EXPECT_DOUBLE_EQ(page.MinY, 1746);
  EXPECT_DOUBLE_EQ(p->GetModelMaxX(), 1317.5);
  EXPECT_DOUBLE_EQ(p->GetModelMinY(), 1746);
}

TEST_F(ProjectionTest, UnequalResolutionsTakeTheLargerPixel) {
  TPageProjection* p = Projection(Page(1000, 800, k200Dpi, k200Dpi / 2), 5000, 1000, 2000);
  EXPECT_DOUBLE_EQ(p->GetPixelX(), 0.635);
  // Half the vertical resolution doubles the height of a pixel: 0.635 * 2 = 1.27.
  EXPECT_DOUBLE_EQ(p->GetPixelY(), 1.27);
  EXPECT_DOUBLE_EQ(p->GetPixel(), 1.27);
  // The distance 6.35 is 10 pixels across but 5 down. A length has no direction and is measured
  // with the larger pixel, so it gives 5 as well.
  EXPECT_EQ(p->ModelToPageDX(6.35), 10);
  EXPECT_EQ(p->ModelToPageDY(6.35), 5);
  EXPECT_EQ(p->ModelToPageLength(6.35), 5);
  EXPECT_DOUBLE_EQ(p->PageToModelDX(10), 6.35);
  // Back with the larger pixel again: 10 * 1.27 = 12.7.
  EXPECT_DOUBLE_EQ(p->PageToModelLength(10), 12.7);
}

TEST_F(ProjectionTest, FarPointsClampOnlyInTheSingleAxisConversions) {
  TPageProjection* p = Projection(Page(1000, 800), 5000, 1000, 2000);
  const double far = 1e12;
  // 1e12 / 0.635 is about 1.57e12 pixels, far beyond 32 bits, so the result stops at the largest
  // value.
  EXPECT_EQ(p->ModelXToPage(1000 + far), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so negating it would give a
  // wider type.
  EXPECT_EQ(p->ModelXToPage(1000 - far), -2147483647 - 1);
  // The signs are reversed against X: a point far below the centre in the model has a large row
  // number.
  EXPECT_EQ(p->ModelYToPage(2000 - far), 2147483647);
  EXPECT_EQ(p->ModelYToPage(2000 + far), -2147483647 - 1);
  const TPagePoint point = p->ModelToPagePoint(1000 + far, 2000 + far);
  // The point conversion answers 64-bit values and keeps the true pixel, still rounding halves to
  // even.
  EXPECT_EQ(point.X, RoundHalfEven((1000 + far - p->GetOriginX()) / p->GetPixelX()));
  EXPECT_EQ(point.Y, RoundHalfEven((p->GetOriginY() - 2000 - far) / p->GetPixelY()));
  EXPECT_GT(point.X, int64_t{1} << 40);
  // A page rectangle holds 32-bit pixels: what lies beyond stops at the ends.
  const TPixelRect r = p->ModelToPageRect(1000 - far, 1000, 1000 + far, 3000);
  EXPECT_EQ(r.Left, -2147483647 - 1);
  EXPECT_EQ(r.Right, 2147483647);
  // Arithmetic that yields no number answers 0.
  EXPECT_EQ(p->ModelXToPage(std::nan("")), 0);
  // Infinity counts as no number here and gives 0; it is not clamped like a distant finite value.
  EXPECT_EQ(p->ModelXToPage(INFINITY), 0);
  EXPECT_EQ(p->ModelToPagePoint(std::nan(""), 2000).X, 0);
}

TEST_F(ProjectionTest, WithoutPixelSizeConversionsAnswerZero) {
  // A page without resolution has no pixel size.
  TPageProjection* p = Projection(Page(1000, 800, 0, 0), 5000, 1000, 2000);
  EXPECT_EQ(p->GetPixelX(), 0);
  EXPECT_EQ(p->ModelXToPage(1234), 0);
  EXPECT_EQ(p->ModelYToPage(1234), 0);
  EXPECT_EQ(p->ModelToPagePoint(1234, 5678), (TPagePoint{0, 0}));
  EXPECT_EQ(p->ModelToPageDX(10), 0);
  EXPECT_EQ(p->ModelToPageDY(10), 0);
  // Only the vertical size missing: the point is (0, 0), X alone converts.
  TPageProjection* q = Projection(Page(1000, 800, k200Dpi, 0), 5000, 1000, 2000);
  EXPECT_EQ(q->ModelToPagePoint(1000, 2000), (TPagePoint{0, 0}));
  // The point at the centre converts to half the width, which does not depend on the vertical
  // resolution.
  EXPECT_EQ(q->ModelXToPage(1000), 500);
}

TEST_F(ProjectionTest, RoundingTakesHalvesToEven) {
  // One metre per pixel and the origin at 0: the model value is the pixel.
  T_Page* page = Page(0, 0, 1, 1);
  TPageProjection* p = Projection(page, 1, 0, 0);
  // The halves are exact in binary, so these are real ties: 2.5 goes down to 2 and 3.5 up to 4,
  // the even neighbour each time. The values next to 2.5 go to the nearest pixel as usual.
  struct Row {
    double model;
    int32_t pixel;
  } rows[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {2.5001, 3}, {0.5, 0}, {1.5, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.model);
    EXPECT_EQ(p->ModelXToPage(row.model), row.pixel);
    // Y is negated because rows count against the model's Y; the same pixel must come out.
    EXPECT_EQ(p->ModelYToPage(-row.model), row.pixel);
    EXPECT_EQ(p->ModelToPagePoint(row.model, -row.model), (TPagePoint{row.pixel, row.pixel}));
    EXPECT_EQ(p->ModelToPageDX(row.model), row.pixel);
  }
}

// Turns a point about a centre, as the devices do before converting.
TPointRec Rotated(const TPointRec& pt, double angle, double cx, double cy) {
  // A positive angle turns counterclockwise when Y points up. Turning by the negated angle about
  // the same centre undoes it.
  const double c = std::cos(angle), s = std::sin(angle);
  const double dx = pt.X - cx, dy = pt.Y - cy;
  return {cx + dx * c - dy * s, cy + dx * s + dy * c};
}

TEST_F(ProjectionTest, RoundTripsAtScalesAndRotations) {
  // The large negative coordinates put the digits under strain: pixel fractions have to survive
  // beside values above a million.
  struct Row {
    double scale;
    double angle;
    double cx, cy;
  } rows[] = {
      {500, 0, -600000, -1200000},
      {5000, 0, -600000, -1200000},
      {5000, std::numbers::pi / 6, -600000, -1200000},
      {10000, std::numbers::pi / 2, -745123.25, -1043987.5},
      {25000, 2.5, 1000, 2000},
      {50000, -1.0, -600000, -1200000},
      {1e6, std::numbers::pi, -700000, -1100000},
  };
  T_Page* page = Page(2000, 1500);
  const std::vector<TPointRec> pixels = {{0, 0}, {1999, 1499}, {1000, 750}, {17, 1203}, {1500, 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "scale " << row.scale << " angle " << row.angle);
    // A new projection for each row, because SetAngle sets the rotation centre just while it is
    // unset; a reused one would keep the centre of the first row.
    TPageProjection* p = Projection(page, row.scale, row.cx, row.cy);
    p->SetAngle(row.angle);
    EXPECT_EQ(p->GetRotateCenter_X(), row.cx);
    EXPECT_EQ(p->GetRotateCenter_Y(), row.cy);
    EXPECT_DOUBLE_EQ(p->GetPixel(), row.scale / k200Dpi);
    for (const TPointRec& px : pixels) {
      // Pixel to model (turning back) and on to the pixel again is exact.
      double mx = 0, my = 0;
      p->PageToModelPoint(px.X, px.Y, mx, my);
      // The projection itself does not rotate, so the point it yields is in turned coordinates.
      // Turning it back gives the true model point, which the next line turns forward again before
      // converting.
      const TPointRec model = Rotated({mx, my}, -p->GetAngle(), p->GetRotateCenter_X(), p->GetRotateCenter_Y());
      const TPointRec turned = Rotated(model, p->GetAngle(), p->GetRotateCenter_X(), p->GetRotateCenter_Y());
      const TPagePoint back = p->ModelToPagePoint(turned.X, turned.Y);
      EXPECT_EQ(back.X, static_cast<int64_t>(px.X));
      EXPECT_EQ(back.Y, static_cast<int64_t>(px.Y));
      EXPECT_EQ(p->ModelXToPage(turned.X), static_cast<int32_t>(px.X));
      EXPECT_EQ(p->ModelYToPage(turned.Y), static_cast<int32_t>(px.Y));
      // A model point lands within half a pixel of where it was.
      const TPointRec off = Rotated({model.X + 0.3 * p->GetPixelX(), model.Y - 0.2 * p->GetPixelY()}, p->GetAngle(),
                                    p->GetRotateCenter_X(), p->GetRotateCenter_Y());
      const TPagePoint q = p->ModelToPagePoint(off.X, off.Y);
      double bx = 0, by = 0;
      p->PageToModelPoint(static_cast<double>(q.X), static_cast<double>(q.Y), bx, by);
      // Rounding to the nearest pixel costs at most half a pixel; the small addition allows for
      // floating point error at these large coordinates.
      EXPECT_LE(std::fabs(bx - off.X), p->GetPixelX() / 2 + 1e-6);
      EXPECT_LE(std::fabs(by - off.Y), p->GetPixelY() / 2 + 1e-6);
    }
    // Lengths both ways.
    EXPECT_EQ(p->ModelToPageLength(p->PageToModelLength(123)), 123);
  }
}

TEST_F(ProjectionTest, AngleMovesOnlyAnUnsetRotationCentre) {
  TPageProjection* p = Projection(Page(1000, 800), 5000, 1000, 2000);
  // The first angle takes the current centre as the centre of rotation.
  p->SetAngle(0.5);
  EXPECT_EQ(p->GetAngle(), 0.5);
  EXPECT_EQ(p->GetRotateCenter_X(), 1000);
  EXPECT_EQ(p->GetRotateCenter_Y(), 2000);
  // Moving the view later leaves the rotation centre where it was, and so does a second angle.
  p->SetCenter({3000, 4000});
  p->SetAngle(0.75);
  EXPECT_EQ(p->GetAngle(), 0.75);
  EXPECT_EQ(p->GetRotateCenter_X(), 1000);
  EXPECT_EQ(p->GetRotateCenter_Y(), 2000);
  // The conversions do not rotate.
  EXPECT_EQ(p->ModelXToPage(3000), 500);
}

TEST_F(ProjectionTest, VirtualScaleAndIsOK) {
  auto* p = Own(new TPageProjection());
  EXPECT_EQ(p->GetPropertyText("VirtualScale"), "5000");
  // Zero is refused and the earlier value stays.
  p->SetVirtualScale(0);
  EXPECT_EQ(p->GetVirtualScale(), 5000);
  p->SetVirtualScale(2880);
  EXPECT_EQ(p->GetVirtualScale(), 2880);

  // The centre must not be exactly (0, 0), though one coordinate may be 0, and the scale must be
  // above 0 and below 1e30. The limit itself is refused, while 9.9e29 passes.
  struct Row {
    double cx, cy, scale;
    bool ok;
  } rows[] = {
      {0, 0, 5000, false},  {1, 0, 5000, true},   {0, -1, 5000, true}, {1, 1, 0, false},
      {1, 1, -5, false},    {1, 1, 1e30, false},  {1, 1, 9.9e29, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.cx << "," << row.cy << " 1:" << row.scale);
    // The projection has no page here, so the answer rests on centre and scale alone.
    p->SetCenter({row.cx, row.cy});
    p->SetScale(row.scale);
    EXPECT_EQ(p->GetIsOK(), row.ok);
    EXPECT_EQ(p->GetPropertyText("IsOK"), row.ok ? "True" : "False");
  }
}

TEST_F(ProjectionTest, FitRectFillsThePage) {
  T_Page* page = Page(1000, 800);
  TPageProjection* p = Projection(page, 5000, 1000, 2000);
  // Twice as wide as the page's aspect: the width sets the scale.
  p->FitRect({10000, 20000, 12500, 20500});
  // 1000 pixels are 0.127 metres, so the width asks for 2500 / 0.127, about 19685. The height
  // would need just 500 / 0.1016, about 4921; the larger scale wins, or the sides would be cut
  // off.
  EXPECT_DOUBLE_EQ(p->GetScale(), 2500 / (1000 / k200Dpi));
  // The centre moves to the middle of the rectangle: (10000 + 12500) / 2 and (20000 + 20500) / 2.
  EXPECT_DOUBLE_EQ(p->GetCenter_X(), 11250);
  EXPECT_DOUBLE_EQ(p->GetCenter_Y(), 20250);
  TRectRec shown;
  p->GetPageModelRect(shown);
  EXPECT_NEAR(shown.MinX, 10000, 1e-6);
  EXPECT_NEAR(shown.MaxX, 12500, 1e-6);
  // At 2.5 metres per pixel the 800 rows cover 2000 metres, from 19250 to 21250, so there is room
  // to spare above and below.
  EXPECT_LT(shown.MinY, 20000 - 100);
  EXPECT_GT(shown.MaxY, 20500 + 100);
  // A tall rectangle: the height sets it.
  p->FitRect({0, 0, 100, 1600});
  // Here the height asks for 1600 / 0.1016, about 15748, against 787 for the width.
  EXPECT_DOUBLE_EQ(p->GetScale(), 1600 / (800 / k200Dpi));

  // A page that cannot take it leaves the projection as it was.
  struct Row {
    const char* name;
    int32_t right, bottom;
    double hRes, vRes;
  } rows[] = {
      {"empty page", 0, 0, k200Dpi, k200Dpi},
      {"no width", 0, 800, k200Dpi, k200Dpi},
      {"no height", 1000, 0, k200Dpi, k200Dpi},
      {"no resolution", 1000, 800, 0, 0},
      {"no vertical resolution", 1000, 800, k200Dpi, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    T_Page* bad = Page(row.right, row.bottom, row.hRes, row.vRes);
    TPageProjection* q = Projection(bad, 5000, 1000, 2000);
    // Derived values are remembered too, since a refused fit must not leave the origin or pixel
    // size half changed.
    const double originX = q->GetOriginX(), originY = q->GetOriginY(), pixel = q->GetPixel();
    q->FitRect({10000, 20000, 12500, 20500});
    EXPECT_EQ(q->GetScale(), 5000);
    EXPECT_EQ(q->GetCenter_X(), 1000);
    EXPECT_EQ(q->GetCenter_Y(), 2000);
    EXPECT_EQ(q->GetOriginX(), originX);
    EXPECT_EQ(q->GetOriginY(), originY);
    EXPECT_EQ(q->GetPixel(), pixel);
  }
  auto* without = Own(new TPageProjection());
  without->FitRect({0, 0, 10, 10});
  // A new projection has scale 0, and without a page it keeps it.
  EXPECT_EQ(without->GetScale(), 0);

  // Onto another page, also from a rectangle element.
  T_Page* other = Page(500, 500);
  p->FitRectToPage({0, 0, 100, 100}, other);
  EXPECT_EQ(p->GetPage(), other);
  // The new page's own size counts: 100 metres on 500 pixels, with width and height asking for the
  // same scale.
  EXPECT_DOUBLE_EQ(p->GetScale(), 100 / (500 / k200Dpi));
  auto* rect = Own(new TRectangle(0, 0, 200, 50));
  p->FitRectangleToPage(rect, page);
  EXPECT_EQ(p->GetPage(), page);
  // Back on the wide page the 200 metre width sets the scale; the height of 50 would need less.
  EXPECT_DOUBLE_EQ(p->GetScale(), 200 / (1000 / k200Dpi));
}

TEST_F(ProjectionTest, DrawRectangle) {
  T_Page* page = Page(1000, 800);
  // 201 pixels each way, an odd extent, so that halving has to drop a remainder.
  page->DrawRect = {100, 200, 301, 401};
  TPageProjection* p = Projection(page, 5000, 1000, 2000);
  TRectRec draw, whole;
  p->GetPageModelRect(whole);
  p->GetDrawModelRect(draw);
  EXPECT_DOUBLE_EQ(draw.MinY, whole.MinY);  // without UseDrawRect the page counts

  page->UseDrawRect = true;
  p->GetDrawModelRect(draw);
  EXPECT_DOUBLE_EQ(draw.MinX, p->PageXToModel(100));
  // The bottom edge, row 401, gives the minimum Y, as with the whole page.
  EXPECT_DOUBLE_EQ(draw.MinY, p->PageYToModel(401));
  EXPECT_DOUBLE_EQ(draw.MaxX, p->PageXToModel(301));
  EXPECT_DOUBLE_EQ(draw.MaxY, p->PageYToModel(200));
  EXPECT_EQ(p->ModelXToPage(1000), 500);  // centred on the page still

  page->CenterOnDrawRect = true;
  // Setting the same page again is what makes the projection take up the changed flag.
  p->SetPage(page);
  EXPECT_EQ(p->ModelXToPage(1000), 200);  // 100 + 201 div 2
  // 200 + 201 div 2 = 300.
  EXPECT_EQ(p->ModelYToPage(2000), 300);

  // Negative extents: div truncates toward zero.
  page->DrawRect = {-10, -10, -21, -21};
  p->SetPage(page);
  // The extent is -11, and -11 div 2 is -5, so the centre is -10 - 5 = -15. Rounding downwards
  // would give -16.
  EXPECT_EQ(p->ModelXToPage(1000), -15);

  page->CenterOnDrawRect = false;
  p->SetPage(page);
  // Without the draw rectangle the page's extent counts, not its position.
  page->PageRect = {10, 20, 1010, 820};
  p->SetPage(page);
  // Half of 1010 - 10 is 500; the left edge of 10 is not added.
  EXPECT_EQ(p->ModelXToPage(1000), 500);
  EXPECT_EQ(p->ModelYToPage(2000), 400);
  // The model rectangle runs from low to high Y, so row 90 is passed as the minimum and row 20 as
  // the maximum. The page rectangle comes back with 20 on top.
  p->SetDrawRectFromModel({p->PageXToModel(10), p->PageYToModel(90), p->PageXToModel(50), p->PageYToModel(20)});
  EXPECT_EQ(page->DrawRect, (TPixelRect{10, 20, 50, 90}));
}

TEST_F(ProjectionTest, AssignCopiesAllButTheRotation) {
  TPageProjection* source = Projection(Page(1000, 800), 5000, 1000, 2000);
  source->SetVirtualScale(10000);
  source->SetAngle(0.25);
  // Given half the resolution on purpose: had the target worked out its own pixel size, it would
  // be 1.27 instead of the source's 0.635.
  TPageProjection* target = Projection(Page(400, 400, k200Dpi / 2, k200Dpi / 2), 100, 5, 5);
  target->Assign(source);
  EXPECT_EQ(target->GetCenter_X(), 1000);
  EXPECT_EQ(target->GetCenter_Y(), 2000);
  EXPECT_EQ(target->GetScale(), 5000);
  EXPECT_EQ(target->GetVirtualScale(), 10000);
  // The derived values are taken over as they are, though they do not match the target's own page.
  EXPECT_EQ(target->GetPixelX(), source->GetPixelX());
  EXPECT_EQ(target->GetPixelY(), source->GetPixelY());
  EXPECT_EQ(target->GetPixel(), source->GetPixel());
  EXPECT_EQ(target->GetOriginX(), source->GetOriginX());
  EXPECT_EQ(target->GetOriginY(), source->GetOriginY());
  // The target was not turned before and stays so.
  EXPECT_EQ(target->GetAngle(), 0);
  EXPECT_EQ(target->GetRotateCenter_X(), 0);
  // The page is not copied either; the target goes on referring to its own.
  EXPECT_NE(target->GetPage(), source->GetPage());
}

TEST_F(ProjectionTest, AFreedPageIsGoneFromTheProjection) {
  // Not registered with the fixture, since this test frees the page itself.
  auto* page = new T_Page();
  page->PageRect = {0, 0, 100, 100};
  page->SetResolution(k200Dpi, k200Dpi);
  TPageProjection* p = Projection(page, 5000, 1000, 2000);
  page->Free();
  // The projection is told when its page goes and drops the reference, so the calls below run as
  // if it had none.
  EXPECT_EQ(p->GetPage(), nullptr);
  TRectRec r;
  p->GetDrawModelRect(r);  // reads no freed memory
  p->SetScale(1000);
  p->FitRect({0, 0, 1, 1});
  p->SetDrawRectFromModel({0, 0, 1, 1});
  // The scale can still be set without a page, and the fit after it changed nothing.
  EXPECT_EQ(p->GetScale(), 1000);
}

TEST_F(ProjectionTest, PageValuesAndAssign) {
  T_Page* page = Page(1000, 800, 100, 50);
  page->PageRect = {10, 20, 1010, 820};
  // The extent is right minus left, 1010 - 10, not the right edge itself.
  EXPECT_EQ(page->GetPropertyText("Width"), "1000");
  EXPECT_EQ(page->GetPropertyText("Height"), "800");
  EXPECT_EQ(page->GetPropertyText("HRes"), "100");
  EXPECT_EQ(page->GetPropertyText("VRes"), "50");
  for (const char* name : {"Width", "Height", "HRes", "VRes"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(page->ClassType().FindProp(name)->CanWrite());
  }
  page->SetColor(0x123456);
  page->SetDrawRect({1, 2, 3, 4});
  page->UseDrawRect = true;
  page->CenterOnDrawRect = true;
  // A page that differs in size, resolution and flags, so values left uncopied would show.
  T_Page* copy = Page(1, 1);
  copy->Assign(page);
  EXPECT_EQ(copy->Color, 0x123456);
  EXPECT_EQ(copy->HRes, 100);
  EXPECT_EQ(copy->VRes, 50);
  EXPECT_EQ(copy->PageRect, page->PageRect);
  EXPECT_EQ(copy->DrawRect, (TPixelRect{1, 2, 3, 4}));
  EXPECT_TRUE(copy->UseDrawRect);
  EXPECT_TRUE(copy->CenterOnDrawRect);
}

TEST(PageRecord, OlderRecordLayout) {
  auto* page = new T_Page();
  // The two resolutions, the rectangle sides and the two flags below differ from one another, so
  // fields swapped in the record would be noticed.
  page->ID = 7;
  page->SetColor(0x00C0FFEE);
  page->SetResolution(1.5, -2.25);
  page->PageRect = {-1, 2, 300000, -4};
  page->DrawRect = {5, 6, 7, 8};
  page->UseDrawRect = true;
  std::string bytes;
  ValueWriter w(bytes);
  page->WriteData(w);
  w.Flush();
  page->Free();
  ASSERT_GE(bytes.size(), 56u);
  // Fixed fields end the record, while the class name stands at its start. Counting from the end
  // avoids depending on the length of what goes before. The colour is at 2, the resolutions at 6
  // and 14, the rectangles at 22 and 38, and the flags at 54 and 55.
  const std::string raw = bytes.substr(bytes.size() - 56);
  auto u8 = [&](size_t at) { return static_cast<unsigned char>(raw[at]); };
  EXPECT_EQ(u8(0), 0);
  EXPECT_EQ(u8(1), 0);
  // Numbers are stored with the lowest byte first, so the colour 0x00C0FFEE begins with EE and
  // ends with 00.
  EXPECT_EQ(u8(2), 0xEE);
  EXPECT_EQ(u8(5), 0x00);
  // The length is given because the text holds zero bytes, which would otherwise end it at once.
  EXPECT_EQ(raw.substr(6, 8), std::string("\x00\x00\x00\x00\x00\x00\xF8\x3F", 8));   // 1.5
  EXPECT_EQ(raw.substr(14, 8), std::string("\x00\x00\x00\x00\x00\x00\x02\xC0", 8));  // -2.25
  EXPECT_EQ(raw.substr(22, 4), std::string("\xFF\xFF\xFF\xFF", 4));
  // The right side, third of four 32-bit values: 22 + 2 * 4 = 30.
  EXPECT_EQ(raw.substr(30, 4), std::string("\xE0\x93\x04\x00", 4));
  EXPECT_EQ(u8(38), 5);
  EXPECT_EQ(u8(50), 8);
  EXPECT_EQ(u8(54), 1);
  EXPECT_EQ(u8(55), 0);

  ValueReader r(bytes);
  // WriteData puts the class name first but ReadData does not take it, so it has to be read here
  // before the fields.
  EXPECT_EQ(r.ReadString(), "T_Page");
  auto* back = new T_Page();
  back->ReadData(r, nullptr);
  EXPECT_EQ(back->ID, 7);
  EXPECT_EQ(back->Color, 0x00C0FFEE);
  EXPECT_EQ(back->VRes, -2.25);
  EXPECT_EQ(back->PageRect, (TPixelRect{-1, 2, 300000, -4}));
  EXPECT_TRUE(back->UseDrawRect);
  EXPECT_FALSE(back->CenterOnDrawRect);
  back->Free();
}

std::string TempPath(const char* name) {
  // The process id keeps test processes running side by side from using the same file.
  return (std::filesystem::temp_directory_path() /
          ("sulka_prj_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

TElement* LoadFile(const std::string& path) {
  auto* load = new TLoad();
  load->SetPropertyText("FileName", path);
  load->DoIt();
  // The output is fetched before the loader is freed and outlives it; the caller has to free it.
  TElement* loaded = load->GetOutput();
  load->Free();
  // The file goes as soon as it is read, so a path can be loaded once.
  std::filesystem::remove(path);
  return loaded;
}

// A device's page and projection under one holder.
TOwnerEntity* Device(TPageProjection*& projection, T_Page*& page) {
  auto* holder = new TOwnerEntity();
  holder->SetName("Zařízení");
  page = new T_Page();
  page->SetName("Strana");
  page->PageRect = {0, 0, 1000, 800};
  // Unequal resolutions, so swapped axes would show after loading.
  page->SetResolution(k200Dpi, k200Dpi / 2);
  page->SetColor(0xFFFFFF);
  page->DrawRect = {10, 20, 510, 420};
  page->UseDrawRect = true;
  // Centring on the draw rectangle makes the origin depend on more than the page's extent, which
  // the loaded copy has to reproduce.
  page->CenterOnDrawRect = true;
  projection = new TPageProjection();
  projection->SetName("Projekce");
  projection->SetPage(page);
  projection->SetScale(5000);
  projection->SetCenter({-600000.5, -1200000.25});
  // Takes the centre as the rotation centre. The next line then moves X alone, so Y keeps
  // -1200000.25, a value the object file test expects.
  projection->SetAngle(0.5);
  projection->SetRotateCenter_X(-600001);
  projection->SetVirtualScale(10000);
  // The page goes in first; the tests find it at index 0 and the projection at 1.
  holder->SetNextElement(page);
  holder->SetNextElement(projection);
  return holder;
}

TEST(ProjectionObjectFile, OlderFormatKeepsPageAndProjection) {
  ScopedHeadlessServices services;
  TPageProjection* projection = nullptr;
  T_Page* page = nullptr;
  TOwnerEntity* holder = Device(projection, page);
  const std::string path = TempPath("old.fnr");
  holder->MarkAll();
  auto* saver = new TSaver();
  saver->SetName(path);
  saver->SetInput(holder);
  saver->DoIt();
  saver->Free();

  TElement* loaded = LoadFile(path);
  ASSERT_NE(loaded, nullptr);
  TEntity* copy = loaded->AsEntity();
  ASSERT_EQ(copy->GetCount(), 2);
  auto* p2 = copy->GetElement(0)->As<T_Page>();
  auto* j2 = copy->GetElement(1)->As<TPageProjection>();
  ASSERT_NE(p2, nullptr);
  ASSERT_NE(j2, nullptr);
  EXPECT_EQ(p2->GetName(), "Strana");
  EXPECT_EQ(p2->Color, 0xFFFFFF);
  EXPECT_EQ(p2->HRes, page->HRes);
  EXPECT_EQ(p2->VRes, page->VRes);
  EXPECT_EQ(p2->PageRect, page->PageRect);
  EXPECT_EQ(p2->DrawRect, page->DrawRect);
  EXPECT_TRUE(p2->UseDrawRect);
  EXPECT_TRUE(p2->CenterOnDrawRect);
  EXPECT_EQ(j2->GetName(), "Projekce");
  // The reference must lead to the loaded page, not merely to one with equal values.
  EXPECT_EQ(j2->GetPage(), p2);
  EXPECT_EQ(j2->GetCenter_X(), -600000.5);
  EXPECT_EQ(j2->GetCenter_Y(), -1200000.25);
  EXPECT_EQ(j2->GetScale(), 5000);
  EXPECT_EQ(j2->GetVirtualScale(), 10000);
  // Compared for exact equality, as the stored numbers must come back without loss of digits.
  EXPECT_EQ(j2->GetPixelX(), projection->GetPixelX());
  EXPECT_EQ(j2->GetPixelY(), projection->GetPixelY());
  EXPECT_EQ(j2->GetPixel(), projection->GetPixel());
  EXPECT_EQ(j2->GetOriginX(), projection->GetOriginX());
  // The origin's Y is not in the file; it follows from the page again.
  EXPECT_EQ(j2->GetOriginY(), projection->GetOriginY());
  EXPECT_EQ(j2->ModelToPagePoint(-600000, -1200000), projection->ModelToPagePoint(-600000, -1200000));
  // The older data carries no rotation.
  EXPECT_EQ(j2->GetAngle(), 0);
  // Saving and loading raised no message to the user.
  EXPECT_TRUE(services.ui.shown.empty());
  loaded->Free();
  // The original is kept until now because the comparisons above read from it; freeing the holder
  // covers its page and projection.
  holder->Free();
}

TEST(ProjectionObjectFile, OlderFormatWithoutPage) {
  ScopedHeadlessServices services;
  auto* projection = new TPageProjection();
  projection->SetScale(2000);
  projection->SetCenter({1, 2});
  const std::string path = TempPath("nopage.fnr");
  projection->MarkAll();
  auto* saver = new TSaver();
  saver->SetName(path);
  // Saved by itself without a holder, so the loaded element is the projection and not an entity
  // around it.
  saver->SetInput(projection);
  saver->DoIt();
  saver->Free();
  TElement* loaded = LoadFile(path);
  ASSERT_NE(loaded, nullptr);
  auto* back = loaded->As<TPageProjection>();
  ASSERT_NE(back, nullptr);
  // A reference to no page has to come back as none, with scale and centre unharmed.
  EXPECT_EQ(back->GetPage(), nullptr);
  EXPECT_EQ(back->GetScale(), 2000);
  EXPECT_EQ(back->GetCenter_Y(), 2);
  loaded->Free();
  projection->Free();
}

TEST(ProjectionObjectFile, SavedAndLoadedThroughAnObjectFile) {
  ScopedHeadlessServices services;
  TPageProjection* projection = nullptr;
  T_Page* page = nullptr;
  TOwnerEntity* holder = Device(projection, page);
  const std::string path = TempPath("new.fnr");
  auto* save = new TSave();
  // The file name is a property here, while the older saver takes it as its name. The same
  // LoadFile reads both results.
  save->SetPropertyText("FileName", path);
  save->SetInput(holder);
  save->DoIt();
  save->Free();

  TElement* loaded = LoadFile(path);
  ASSERT_NE(loaded, nullptr);
  TEntity* copy = loaded->AsEntity();
  ASSERT_EQ(copy->GetCount(), 2);
  auto* p2 = copy->GetElement(0)->As<T_Page>();
  auto* j2 = copy->GetElement(1)->As<TPageProjection>();
  ASSERT_NE(p2, nullptr);
  ASSERT_NE(j2, nullptr);
  // The page's published values are read-only: the device fills them again.
  EXPECT_EQ(p2->GetName(), "Strana");
  EXPECT_EQ(j2->GetName(), "Projekce");
  // The properties are compared as text. IsOK is among them though it follows from the others,
  // which shows that centre and scale came back usable.
  for (const char* name :
       {"Scale", "Angle", "RotateCenter_X", "RotateCenter_Y", "VirtualScale", "Center_X", "Center_Y", "IsOK"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(j2->GetPropertyText(name), projection->GetPropertyText(name));
  }
  // X was set by hand and Y came from SetAngle; both survive, unlike in the older format.
  EXPECT_EQ(j2->GetRotateCenter_X(), -600001);
  EXPECT_EQ(j2->GetRotateCenter_Y(), -1200000.25);
  EXPECT_TRUE(services.ui.shown.empty());
  // Once given its page, the loaded projection converts as the original.
  p2->Assign(page);
  // The order matters: the page gets its extent, resolution and flags first, and setting it
  // afterwards lets the projection derive pixel size and origin from them.
  j2->SetPage(p2);
  EXPECT_EQ(j2->ModelToPagePoint(-600100, -1200100), projection->ModelToPagePoint(-600100, -1200100));
  loaded->Free();
  holder->Free();
}

}  // namespace
}  // namespace sulka
