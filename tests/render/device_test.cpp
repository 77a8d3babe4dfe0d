/*
 * Checks how drawing devices turn model coordinates into canvas calls, by comparing the text a
 * recording canvas writes down with the text expected. The fixture connects a canvas device to
 * that canvas and builds shapes from pixel positions through the inverse of the projection, so
 * expected strings read directly as pixels. Tables hold input and expected text side by side, and
 * the record is cleared before each case. Later tests make their own objects to check the base
 * device, the area clipper, the memory figures and the print device, which turns coloured lines
 * into filled polygons.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "recording_canvas.h"
#include "render/memory_bitmap.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/device.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using testing::TRecordingCanvas;

struct Px {
  double X;
  double Y;
};

// A 100 x 100 page at 10,000 pixels a metre and scale 1 : 1000, centred on
// the model origin: pixel (px, py) is model ((px - 50) / 10, (50 - py) / 10).
class CanvasDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device = new TCanvasDevice();
    device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
    device->SetCanvas(&canvas);
    // Connecting the canvas may already record calls; tests read the record by position or compare
    // it whole, so it has to start empty.
    canvas.Calls.clear();
  }
  void TearDown() override {
    device->Free();
    for (TElement* e : made) e->Free();
  }
  // Inverse of the projection while the view is not rotated: MX(90) = 4, which the device turns
  // back into 50 + 10 * 4 = 90.
  static double MX(double px) { return (px - 50) / 10; }
  static double MY(double py) { return (50 - py) / 10; }
  // A ring of vertex children at the given pixels.
  TRectEntity* Ring(const std::vector<Px>& pixels) {
    auto* ring = new TRectEntity();
    for (const Px& p : pixels) {
      auto* c = new T2DCoordinate();
      c->SetX(MX(p.X));
      c->SetY(MY(p.Y));
      ring->AddElement(c);
    }
    made.push_back(ring);
    return ring;
  }
  TAreaElement* Area(const std::vector<Px>& pixels) {
    auto* area = new TAreaElement();
    for (const Px& p : pixels) area->AddXY(MX(p.X), MY(p.Y));
    return area;
  }

  // Declared before the canvas, so it is destroyed after it; TearDown frees the device while both
  // still exist.
  ScopedHeadlessServices services;
  TRecordingCanvas canvas;
  TCanvasDevice* device = nullptr;
  // Elements that TearDown frees. Ring adds its result itself; Area does not, so its caller must
  // push the area here or hand it to an owner, as with AddHole.
  std::vector<TElement*> made;
};

TEST_F(CanvasDeviceTest, PageFollowsTheCanvas) {
  const T_Page* page = device->GetPage();
  EXPECT_EQ(page->PageRect, (TPixelRect{0, 0, 100, 100}));
  // The draw rectangle starts as the whole page, so tests that merely switch on UseDrawRect cut at
  // 0 and 100.
  EXPECT_EQ(page->DrawRect, page->PageRect);
  EXPECT_NEAR(page->HRes, 10000, 1e-9);
  EXPECT_EQ(device->GetProjection()->ModelXToPage(1), 60);
  EXPECT_EQ(device->GetProjection()->ModelYToPage(1), 40);
}

TEST_F(CanvasDeviceTest, PolygonsAreClippedToTheDrawRectangle) {
  struct Row {
    const char* name;
    std::vector<Px> ring;
    std::vector<std::string> drawn;
  };
  // A cut fill repeats its first point at the end, an uncut one does not. In the left and upper
  // case the edge from (-10,10) to (10,-10) passes through (0,0), and the other two edges cross
  // the sides at (10,0) and (0,10).
  const std::vector<Row> rows = {
      {"inside, duplicate pixels dropped", {{10, 10}, {10, 10}, {20, 10}, {20, 20}}, {"Polygon 10,10 20,10 20,20"}},
      // Cut, the fill goes without its outline; the outline follows only
      // the shape's own edges, not where the rectangle cut it.
      {"across the right edge", {{90, 10}, {110, 10}, {110, 20}, {90, 20}},
       {"Polygon 90,10 100,10 100,20 90,20 90,10", "Polyline 100,20 90,20 90,10 100,10"}},
      // The crossings lie on the rectangle's own lower edge, as on the others.
      {"across the lower edge", {{10, 90}, {20, 90}, {20, 110}, {10, 110}},
       {"Polygon 10,100 10,90 20,90 20,100 10,100", "Polyline 10,100 10,90 20,90 20,100"}},
      {"across the left and upper edges", {{-10, 10}, {10, -10}, {10, 10}},
       {"Polygon 0,10 0,0 10,0 10,10 0,10", "Polyline 10,0 10,10 0,10"}},
      {"wholly beyond one side", {{110, 10}, {120, 10}, {120, 20}}, {}},
      {"fewer than three distinct pixels", {{10, 10}, {10, 10}, {20, 20}}, {}},
  };
  device->GetPage()->UseDrawRect = true;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    canvas.Calls.clear();
    device->Polygon(Ring(row.ring));
    // Drawn() leaves out the pen style calls that Calls keeps, so the pen changes around a cut
    // shape are checked separately below.
    EXPECT_EQ(canvas.Drawn(), row.drawn);
  }
  // The cut fill goes with a clear pen, which is given back for the outline;
  // a clear pen of the device leaves the cut fill alone.
  const Row& cut = rows[1];
  canvas.Calls.clear();
  device->Polygon(Ring(cut.ring));
  // Without the return to style 0 the outline would be drawn with the clear pen of the fill.
  EXPECT_EQ(canvas.Calls, (std::vector<std::string>{"SetPenStyle 5", cut.drawn[0], "SetPenStyle 0", cut.drawn[1]}));
  device->SetPen({0, 1, TPenStyle::psClear});
  canvas.Calls.clear();
  device->Polygon(Ring(cut.ring));
  EXPECT_EQ(canvas.Drawn(), std::vector<std::string>{cut.drawn[0]});
}

TEST_F(CanvasDeviceTest, WithoutADrawRectangleShapesAreCutFarOutsideThePage) {
  struct Row {
    const char* name;
    bool polygon;
    std::vector<Px> shape;
    std::vector<std::string> drawn;
  };
  // The far polygon is cut at x = 1048676, which is 1048576 pixels beyond the page's right edge at
  // 100. On the side from (3e7,10) to (90,90) that x gives y = 10 + 80 * 28951324 / 29999910,
  // about 87.2, so pixel 87. A point at 110 is inside that limit, so fill and outline stay one
  // Polygon call.
  const std::vector<Row> rows = {
      {"polygon just across the edge", true, {{90, 10}, {110, 10}, {110, 20}}, {"Polygon 90,10 110,10 110,20"}},
      {"polygon far across the edge", true, {{90, 10}, {3e7, 10}, {90, 90}},
       {"Polygon 90,10 1048676,10 1048676,87 90,90 90,10", "Polyline 1048676,87 90,90 90,10 1048676,10"}},
      {"line just across the edge", false, {{90, 10}, {110, 10}}, {"Polyline 90,10 110,10"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    canvas.Calls.clear();
    if (row.polygon)
      device->Polygon(Ring(row.shape));
    else
      device->Polyline(Ring(row.shape));
    EXPECT_EQ(canvas.Drawn(), row.drawn);
  }
}

// A shape's own vertex store is read directly, other rings through their
// vertex children: both give the same pixels for the same vertices.
TEST_F(CanvasDeviceTest, OwnVerticesDrawAsVertexChildrenDo) {
  struct Row {
    const char* name;
    bool polygon;
    std::vector<Px> shape;
  };
  const std::vector<Row> rows = {
      {"polygon inside, duplicate pixels", true, {{10, 10}, {10, 10}, {20, 10}, {20, 20}}},
      {"polygon across the edge", true, {{90, 10}, {110, 10}, {110, 20}, {90, 20}}},
      {"polygon wholly beyond", true, {{110, 10}, {120, 10}, {120, 20}}},
      {"line inside, duplicate pixels", false, {{10, 10}, {20, 10}, {20, 10}, {20, 20}}},
      {"line leaving and coming back", false, {{90, 10}, {110, 10}, {110, 20}, {90, 20}}},
  };
  device->GetPage()->UseDrawRect = true;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    canvas.Calls.clear();
    if (row.polygon)
      device->Polygon(Ring(row.shape));
    else
      device->Polyline(Ring(row.shape));
    // The drawing made from child vertices serves as the expected value; exact pixels are pinned
    // by the clipping tables.
    const std::vector<std::string> children = canvas.Drawn();
    TPolyElement* own = nullptr;
    if (row.polygon) {
      own = Area(row.shape);
    } else {
      own = new TPolyLineElement();
      for (const Px& p : row.shape) own->AddXY(MX(p.X), MY(p.Y));
    }
    made.push_back(own);
    canvas.Calls.clear();
    if (row.polygon)
      device->Polygon(own);
    else
      device->Polyline(own);
    EXPECT_EQ(canvas.Drawn(), children);
  }
}

TEST_F(CanvasDeviceTest, ClippedPolylinesStayOpen) {
  struct Row {
    const char* name;
    std::vector<Px> line;
    std::vector<std::string> drawn;
  };
  // A stretch inside the rectangle becomes a polyline of its own. In the row that comes back, the
  // part from 110,10 to 110,20 lies beyond the edge, so one line ends at 100,10 and another begins
  // at 100,20; joining them would draw a stroke along the edge that the shape does not have.
  const std::vector<Row> rows = {
      {"inside", {{10, 10}, {20, 10}, {20, 20}}, {"Polyline 10,10 20,10 20,20"}},
      {"leaving on the right", {{90, 10}, {110, 10}, {110, 20}}, {"Polyline 90,10 100,10"}},
      {"leaving and coming back", {{90, 10}, {110, 10}, {110, 20}, {90, 20}},
       {"Polyline 90,10 100,10", "Polyline 100,20 90,20"}},
      {"crossing the page", {{-10, 50}, {50, 50}, {110, 50}}, {"Polyline 0,50 50,50 100,50"}},
      {"wholly outside", {{110, 10}, {120, 10}}, {}},
  };
  device->GetPage()->UseDrawRect = true;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    canvas.Calls.clear();
    device->Polyline(Ring(row.line));
    EXPECT_EQ(canvas.Drawn(), row.drawn);
  }
}

TEST_F(CanvasDeviceTest, ShapesOfMoreThan312500VerticesAreDrawn) {
  std::vector<Px> zigzag;
  // The two positions alternate because equal neighbouring pixels are dropped, and a run of one
  // position would collapse. Index 399999 is odd, so the last point is 20,20.
  for (int i = 0; i < 400000; ++i) zigzag.push_back(i % 2 ? Px{20, 20} : Px{10, 10});
  device->Polyline(Ring(zigzag));
  device->Polygon(Ring(zigzag));
  EXPECT_EQ(canvas.Drawn(),
            (std::vector<std::string>{"Polyline n=400000 10,10 .. 20,20", "Polygon n=400000 10,10 .. 20,20"}));
  std::vector<TPixelPoint> points;
  device->DevicePoints(made.back(), points);
  EXPECT_EQ(points.size(), 400000u);
}

TEST_F(CanvasDeviceTest, EveryShapeTurnsWithARotatedView) {
  const double a = 0.5;
  device->GetProjection()->SetRotateCenter_X(0);
  device->GetProjection()->SetRotateCenter_Y(0);
  device->GetProjection()->SetAngle(a);
  // The view turns the model clockwise about the centre.
  auto turned = [&](double x, double y) {
    const double tx = x * std::cos(a) + y * std::sin(a);
    const double ty = -x * std::sin(a) + y * std::cos(a);
    return fmt::format("{},{}", std::lround(50 + 10 * tx), std::lround(50 - 10 * ty));
  };
  TRectEntity* ring = Ring({{30, 30}, {60, 30}, {60, 60}});
  struct Row {
    const char* name;
    std::function<void()> draw;
    std::string drawn;
  };
  // The rectangle goes out as a four-cornered polygon, since its sides no longer run along the
  // pixel axes. Text turns through the font's escapement in tenths of a degree: 0.5 radians is
  // 28.65 degrees, hence -286 for a clockwise turn.
  const std::vector<Row> rows = {
      {"polygon", [&] { device->Polygon(ring); },
       "Polygon " + turned(-2, 2) + " " + turned(1, 2) + " " + turned(1, -1)},
      {"polyline", [&] { device->Polyline(ring); },
       "Polyline " + turned(-2, 2) + " " + turned(1, 2) + " " + turned(1, -1)},
      {"rectangle", [&] { device->Rectangle(-2, -1, 1, 2); },
       "Polygon " + turned(-2, -1) + " " + turned(1, -1) + " " + turned(1, 2) + " " + turned(-2, 2)},
      {"text", [&] { device->TextOut("Les", 1, 2); }, "TextOut " + turned(1, 2) + " Les esc=-286"},
      {"line",
       [&] {
         device->MoveTo(0, 0);
         device->LineTo(2, 1);
       },
       "LineTo " + turned(2, 1)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    canvas.Calls.clear();
    row.draw();
    EXPECT_EQ(canvas.Drawn(), std::vector<std::string>{row.drawn});
  }
}

TEST_F(CanvasDeviceTest, LinesSkipRepeatedPixelsAndClipToAnEnabledDrawRectangle) {
  device->MoveTo(MX(10), MY(10));
  device->LineTo(MX(20), MY(10));
  // 20.01 still rounds to pixel 20, so this segment has no length on the canvas and is left out.
  device->LineTo(MX(20.01), MY(10));
  EXPECT_EQ(canvas.Drawn(), std::vector<std::string>{"LineTo 20,10"});

  device->GetPage()->UseDrawRect = true;
  canvas.Calls.clear();
  device->MoveTo(MX(110), MY(10));
  device->LineTo(MX(120), MY(20));  // wholly beyond the right edge
  EXPECT_TRUE(canvas.Drawn().empty());
  // The current point moves even when nothing is drawn; if it stayed at 110,10, the next line
  // would start from the wrong place.
  EXPECT_EQ(device->LastX, 120);
  device->LineTo(MX(90), MY(20));  // starts from the point not drawn
  EXPECT_EQ(canvas.Calls.back(), "LineTo 90,20");
  // The line from (120,20) to (90,20) enters the rectangle at x = 100, so the canvas position is
  // set there first.
  EXPECT_EQ(canvas.Calls[canvas.Calls.size() - 2], "MoveTo 100,20");
}

TEST_F(CanvasDeviceTest, AreasWithHolesFillAllRingsAtOnce) {
  TAreaElement* area = Area({{10, 10}, {90, 10}, {90, 90}, {10, 90}});
  made.push_back(area);
  device->PolyPolygon(area);
  EXPECT_EQ(canvas.Drawn(), std::vector<std::string>{"Polygon 10,10 90,10 90,90 10,90"});

  area->SetHolesEntity(new THolesEntity());  // empty: still one ring
  canvas.Calls.clear();
  device->PolyPolygon(area);
  EXPECT_EQ(canvas.Drawn(), std::vector<std::string>{"Polygon 10,10 90,10 90,90 10,90"});

  // A hole that can be drawn switches the call from Polygon to PolyPolygon, with one bracketed
  // group per ring, the outer ring first.
  area->AddHole(Area({{30, 30}, {40, 30}, {40, 40}}));
  area->AddHole(Area({{3e7, 3e7}, {3e7 + 10, 3e7}, {3e7 + 10, 3e7 + 10}}));  // far off the page: left out
  canvas.Calls.clear();
  device->PolyPolygon(area);
  EXPECT_EQ(canvas.Drawn(),
            std::vector<std::string>{"PolyPolygon [ 10,10 90,10 90,90 10,90 ] [ 30,30 40,30 40,40 ]"});

  // A canvas that refuses the call is answered with a beep; a count of 1 also shows that the
  // successful calls above made none.
  canvas.PolyPolygonSucceeds = false;
  device->PolyPolygon(area);
  EXPECT_EQ(services.ui.beeps, 1);
}

TEST_F(CanvasDeviceTest, FontAnglePenWidthAndDevicePoints) {
  device->SetFontAngle(45);
  EXPECT_EQ(device->GetFont()->Escapement, 450);
  // Widths are in model units: 0.01 is a tenth of a pixel and is raised to 1, while 0.5 gives 5
  // pixels.
  device->SetPenWidth(0.01);
  EXPECT_EQ(device->GetPen()->Width, 1);
  device->SetPenWidth(0.5);
  EXPECT_EQ(device->GetPen()->Width, 5);
  EXPECT_EQ(canvas.Calls.back(), "SetPenStyle 0");

  std::vector<TPixelPoint> points;
  device->DevicePoints(Ring({{10, 10}, {1e7, -1e7}}), points);
  ASSERT_EQ(points.size(), 2u);
  // DevicePoints limits each coordinate to 32000 either way instead of cutting the shape, so 1e7
  // becomes 32000 and the vertex count stays that of the ring.
  EXPECT_EQ(points[1].X, 32000);
  EXPECT_EQ(points[1].Y, -32000);
}

TEST_F(CanvasDeviceTest, ClearFillsThePageOrTheDrawRectangle) {
  device->GetPage()->SetColor(0x00FF00);
  device->Clear();
  EXPECT_EQ(canvas.Calls.back(), "FillRect 0,0,100,100");
  device->GetPage()->UseDrawRect = true;
  device->GetPage()->SetDrawRect({10, 20, 30, 40});
  // BeginDrawing clears by itself, so the fill appears without a call to Clear, now limited to the
  // draw rectangle; the brush takes the page colour just before it.
  device->BeginDrawing();
  EXPECT_EQ(canvas.Calls.back(), "FillRect 10,20,30,40");
  EXPECT_EQ(canvas.Calls[canvas.Calls.size() - 2], "SetBrush 00FF00");
}

TEST_F(CanvasDeviceTest, TheForwardingDeviceDrawsOnTheWrappedOne) {
  auto* proxy = new TDevice_Device();
  proxy->Polygon(Ring({{10, 10}, {20, 10}, {20, 20}}));  // nothing wrapped: nothing happens
  EXPECT_EQ(proxy->GetPen(), nullptr);
  proxy->SetDevice(device);
  EXPECT_EQ(proxy->GetPage(), device->GetPage());
  EXPECT_EQ(proxy->GetProjection(), device->GetProjection());
  // The same ring is used again, so a single polygon in Drawn() also proves that the call without
  // a wrapped device drew nothing.
  proxy->Polygon(made.back());
  proxy->BeginTransparency(50);
  EXPECT_EQ(canvas.Drawn(), std::vector<std::string>{"Polygon 10,10 20,10 20,20"});
  // TearDown still frees the wrapped device, so releasing the proxy must leave it alive.
  proxy->Free();
}

TEST_F(CanvasDeviceTest, PicturesDrawWholeOrTheGivenPart) {
  testing::TMemoryBitmap band(8, 2);
  // Source parts are left, top, width and height, but the canvas text shows edges: 2,1,4,1 becomes
  // 2,1,6,2. The target likewise turns 10,20 with size 4 by 2 into 10,20,14,22. A part of zero
  // size means the whole picture, and naming the whole picture gives the same call without a
  // source rectangle.
  struct Row {
    const char* name;
    int32_t sx, sy, sw, sh;
    const char* drawn;
  } rows[] = {
      {"no part named", 0, 0, 0, 0, "StretchDraw 10,20,14,22 8x2"},
      {"the whole picture", 0, 0, 8, 2, "StretchDraw 10,20,14,22 8x2"},
      {"its left half", 0, 0, 4, 2, "StretchDraw 10,20,14,22 8x2 from 0,0,4,2"},
      {"its lower row", 2, 1, 4, 1, "StretchDraw 10,20,14,22 8x2 from 2,1,6,2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    canvas.Calls.clear();
    device->StretchDrawDev(10, 20, 4, 2, row.sx, row.sy, row.sw, row.sh, &band);
    EXPECT_EQ(canvas.Drawn(), std::vector<std::string>{row.drawn});
  }
  canvas.Calls.clear();
  device->DrawDev(3, 4, &band);
  EXPECT_EQ(canvas.Drawn(), std::vector<std::string>{"Draw 3,4 8x2"});
}

TEST(DeviceTest, TheBaseDeviceRefusesWhatOnlyRealDevicesDo) {
  // The base device throws on these drawing operations but answers GetPen with null, and
  // SetPenWidth has to accept that null without throwing.
  auto* device = new TDevice();
  EXPECT_THROW(device->Clear(), EAbstractDevice);
  EXPECT_THROW(device->BeginDrawing(), EAbstractDevice);
  EXPECT_THROW(device->Write("x"), EAbstractDevice);
  EXPECT_EQ(device->GetPen(), nullptr);
  device->SetPenWidth(1);  // no pen: nothing
  device->Free();
}

TEST(AreaClipperTest, SidesNoPointCrossesAreLeftAlone) {
  // Three points inside the 0 to 10 square come back as three: no closing point is added when
  // nothing is cut.
  TOrezavacPloch clipper({0, 0, 10, 10}, {{2, 2}, {8, 2}, {8, 8}});
  clipper.Execute();
  EXPECT_EQ(clipper.GetResult().size(), 3u);
  TOrezavacPloch below({0, 0, 10, 10}, {{2, 2}, {8, 2}, {8, 30}});
  below.Execute();
  for (const TPixelPoint& p : below.GetResult()) EXPECT_LE(p.Y, 10);
}

TEST(MemoryElementTest, FiguresComeFromTheSourceAndSaturate) {
  ScopedServices services(ServiceSet().With<MemoryStatusService>([] {
    TMemoryStatus s;
    s.TotalPhys = 8ull << 30;
    s.AvailPhys = 2ull << 30;
    s.AvailPageFile = 3'000'000;
    s.TotalVirtual = 16ull << 30;
    s.AvailVirtual = 1'000'000;
    return s;
  }));
  auto* memory = new TMemoryElement();
  EXPECT_EQ(memory->GetName(), "Memory status");
  // 8 GiB is 8589934592, more than 32 bits hold, so the figure stops at 0xFFFFFFFF; plain
  // truncation would give 0.
  EXPECT_EQ(memory->GetTotalPhys(), 0xFFFFFFFFu);
  EXPECT_EQ(memory->GetAvailMemory(), 1'000'000u);
  // Used share of physical memory: (8 - 2) / 8 = 75 percent. It must come from the 64-bit figures,
  // since a total capped at 4 GiB would give 50.
  EXPECT_EQ(memory->GetMemoryLoad(), 75u);
  EXPECT_EQ(memory->GetPropertyText("AvailPageFile"), "3000000");
  memory->Free();
}

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

TEST(PrintDeviceTest, ColouredSegmentsBecomeFilledQuadrilaterals) {
  struct Row {
    const char* name;
    TColor color;
    int32_t width;
    TPixelPoint from, to;
    std::vector<std::string> drawn;
  };
  // The corners are the end points shifted to both sides of the line by half the width, but by at
  // least one pixel. Width 1 therefore spans y 9 to 11, and width 6 shifts by 3, so a vertical
  // line at x = 10 spans 7 to 13. Black and white keep the plain line call, and a segment with
  // both ends on one pixel draws nothing.
  const std::vector<Row> rows = {
      {"thin coloured pen: two pixels wide", 0x0000FF, 1, {10, 10}, {20, 10}, {"Polygon 10,9 10,11 20,11 20,9"}},
      {"wide coloured pen", 0x00FF00, 6, {10, 10}, {10, 30}, {"Polygon 13,10 7,10 7,30 13,30"}},
      {"black pen: a plain line", 0, 6, {10, 10}, {20, 10}, {"LineTo 20,10"}},
      {"white pen: a plain line", 0xFFFFFF, 6, {10, 10}, {20, 10}, {"LineTo 20,10"}},
      {"shorter than a pixel", 0x0000FF, 3, {10, 10}, {10, 10}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::TRecordingCanvas canvas;
    auto* device = new TPrintDevice();
    device->SetRunningJob(true);
    device->SetCanvas(&canvas);
    device->SetPen({row.color, row.width, TPenStyle::psSolid});
    canvas.Calls.clear();
    device->DrawSegment(row.from.X, row.from.Y, row.to.X, row.to.Y);
    EXPECT_EQ(canvas.Drawn(), row.drawn);
    // The pen and brush are the caller's again afterwards.
    EXPECT_EQ(device->GetPen()->Style, TPenStyle::psSolid);
    // The test sets no brush, so white is what the device had before DrawSegment changed it for
    // the fill.
    EXPECT_EQ(device->GetBrush()->Color, 0xFFFFFF);
    device->Free();
  }
}

TEST(PrintDeviceTest, RasterizedModelLinesAreQuadrilateralsToo) {
  testing::TRecordingCanvas canvas;
  auto* device = new TPrintDevice();
  device->SetRunningJob(true);
  device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
  device->SetCanvas(&canvas);
  device->RasterizeLines = true;
  device->SetPen({0x0000FF, 1, TPenStyle::psSolid});
  canvas.Calls.clear();
  device->MoveTo(-4, 4);
  device->LineTo(-3, 4);
  // LineToDev takes pixels and goes on from 20,10, where LineTo ended. The direction (-10,20) has
  // length 22.36, so the sideways shift is (0.89,0.45): 20.89,10.45 rounds to 21,10 and 19.11,9.55
  // to 19,10.
  device->LineToDev(10, 30);
  EXPECT_EQ(canvas.Drawn(), (std::vector<std::string>{"Polygon 10,9 10,11 20,11 20,9", "Polygon 21,10 19,10 9,30 11,30"}));
  device->Free();
}

}  // namespace
}  // namespace sulka
