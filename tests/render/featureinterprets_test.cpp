/*
 * Runs interprets, which turn map elements into drawing, and checks what reaches the device as
 * recorded canvas calls, as pixels or as strokes in model units. Small builders make the elements
 * and set their bounds from the inside out, Draw takes an interpret through one redraw, and Fills
 * or Stroke turn the record into text to compare. Areas are checked for fill, outline, layer
 * settings and hatching, polylines for vertex marks, and grids for their spacing and for how often
 * an unusable spacing is reported.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/classbuilder.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "recording_canvas.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/device.h"
#include "render/drawing/featureinterprets.h"
#include "render/drawing/strokefont.h"
#include "support/platform/headlessservices.h"
#include "symbol_fixture.h"

namespace sulka {
namespace {

using testing::TRecordingCanvas;

// Colour and symbol come from the test, as the forest interprets take them
// from their features.
class TTestAreaInterpret : public TGeometryAreaElementInterpret {
  SULKA_CLASS(TTestAreaInterpret, TGeometryAreaElementInterpret)
 public:
  TTestAreaInterpret() = default;
  // A palette code, not a TColor; expected fills pass it through ColorCodeToColor.
  int32_t colour = 10;
  int32_t symbol = 1;
  int32_t ElementColor(TElement*) override { return colour; }
  int32_t ElementSymbol(TElement*) override { return symbol; }
};
SULKA_DEFINE_CLASS(TTestAreaInterpret, "T_Tests") {}

// Writes down the model-coordinate strokes and boxes drawn.
class TStrokeDevice : public TDevice {
  SULKA_CLASS(TStrokeDevice, TDevice)
 public:
  TStrokeDevice() = default;
  // Gives a real pen where the base device answers null, so the settings an interpret chooses are
  // kept for the test to read.
  TDevicePen* GetPen() override { return &pen; }
  TDeviceBrush* GetBrush() override { return &brush; }
  void SetPen(const TDevicePen& p) override { pen = p; }
  void SetBrush(const TDeviceBrush& b) override { brush = b; }
  void SetPenWidth(double w) override { penWidth = w; }
  // Each MoveTo opens a stroke, so the number of strokes is the number of MoveTo calls; a LineTo
  // without one before it is dropped.
  void MoveTo(double x, double y) override { strokes.push_back({{x, y}}); }
  void LineTo(double x, double y) override {
    if (!strokes.empty()) strokes.back().push_back({x, y});
  }
  void Rectangle(double x1, double y1, double x2, double y2) override {
    boxes.push_back({x1, y1, x2, y2});
    // The colour is taken now because the interpret may change the pen later; boxPens[i] goes with
    // boxes[i].
    boxPens.push_back(pen.Color);
  }
  std::vector<std::vector<TPointRec>> strokes;
  std::vector<TRectRec> boxes;
  std::vector<TColor> boxPens;
  TDevicePen pen;
  TDeviceBrush brush;
  double penWidth = 0;
};
SULKA_DEFINE_CLASS(TStrokeDevice, "T_Tests") {}

// A page `pixels` wide and high at 10,000 pixels a metre, centred on the
// model origin.
template <class D>
D* MakeDevice(double scale, int32_t pixels = 100) {
  auto* device = new D();
  device->GetPage()->PageRect = {0, 0, pixels, pixels};
  device->GetPage()->SetResolution(10000, 10000);
  // The page must be filled in before this call, as no canvas does it here. The view is pixels /
  // 10000 * scale wide: 100 pixels at scale 1000 give 10 model units, from -5 to 5.
  device->GetProjection()->Recalculate({0, 0}, device->GetPage(), scale);
  return device;
}

TAreaElement* SquareArea(double minX, double minY, double side) {
  auto* a = new TAreaElement();
  a->AddXY(minX, minY);
  a->AddXY(minX + side, minY);
  a->AddXY(minX + side, minY + side);
  a->AddXY(minX, minY + side);
  a->RecalculateBoundsFromCoords();
  return a;
}

TGeometryElement* Feature(TGeometry* g) {
  auto* f = new TGeometryElement();
  // The geometry now belongs to the feature, so tests free just the feature or the layer above it.
  f->AddElement(g);
  f->ExtendByChildren();
  return f;
}

// One whole redraw, in the order an interpret needs. Tests may repeat it with one interpret, so
// anything remembered between redraws must survive Finish and the next Start.
void Draw(TInterpret* interpret, TDevice* device, TElement* input) {
  interpret->Start(device);
  interpret->SetInput(input);
  interpret->DoIt();
  interpret->Finish();
}

// What each filled area was drawn with: "brush colour / pen colour or clear".
std::vector<std::string> Fills(const TRecordingCanvas& canvas) {
  std::vector<std::string> out;
  // Settings are recorded apart from the shapes, so the last values seen are carried along and
  // read when a fill comes. Only a SetPenStyle call changes the style here; SetPen leaves the
  // earlier one in force.
  std::string brush, pen, style;
  for (const std::string& c : canvas.Calls) {
    // The prefixes end in a space so that the one for SetPen does not catch SetPenStyle. Polyline
    // matches none of them, so an outline drawn apart from its fill is not counted.
    if (c.rfind("SetBrush ", 0) == 0) brush = c.substr(9);
    else if (c.rfind("SetPen ", 0) == 0) pen = c.substr(7);
    else if (c.rfind("SetPenStyle ", 0) == 0) style = c.substr(12);
    else if (c.rfind("PolyPolygon", 0) == 0 || c.rfind("Polygon", 0) == 0)
      out.push_back(brush + " / " + (style == std::to_string(int(TPenStyle::psClear)) ? "clear" : pen));
  }
  return out;
}

std::string Stroke(const std::vector<TPointRec>& points) {
  std::string s;
  for (const TPointRec& p : points) s += fmt::format(" {},{}", p.X, p.Y);
  return s;
}

std::string Hex(TColor c) { return fmt::format("{:06X}", c); }

// Page 100 x 100 pixels at 1 : 1000: a pixel is 0.1 model units, the page
// spans -5 .. 5.
class AreaInterpretTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The palette has to exist before a colour code is looked up, by the interprets or by a test's
    // own ColorCodeToColor.
    CreateDefaultPalette();
    device = MakeDevice<TCanvasDevice>(1000);
    device->SetCanvas(&canvas);
  }
  void TearDown() override {
    device->Free();
    GlobalPalette()->Free();
  }
  ScopedHeadlessServices services;
  TRecordingCanvas canvas;
  TCanvasDevice* device = nullptr;
};

TEST_F(AreaInterpretTest, FillsOutlinesAndForcedSettingsTable) {
  struct Row {
    const char* name;
    int32_t symbol;          // of the element
    bool layerUseColor;
    int32_t layerColor;  // a colour code
    bool layerUseSymbol;
    int32_t layerSymbol;
    double side;             // model units; a pixel is 0.1
    std::vector<std::string> fills;
  };
  const std::string palette11 = Hex(ColorCodeToColor(11));  // blue
  const std::string palette14 = Hex(ColorCodeToColor(14));
  // Layer settings win over the element's own. A forced colour fills even symbol 0 and drops the
  // outline, while a forced symbol decides whether the area shows: 0 hides an element of symbol 5,
  // and 4 shows one of symbol 0. The size limit works in pixels: 0.3 units are 3 and pass, 0.29
  // are 2.9 and do not.
  const Row rows[] = {
      {"symbol 5: filled in its colour, outlined black", 5, false, 0, false, 0, 2, {palette11 + " / 000000 1"}},
      {"symbol 0: nothing", 0, false, 0, false, 0, 2, {}},
      {"negative symbol: nothing", -3, false, 0, false, 0, 2, {}},
      {"layer colour: no outline", 5, true, 14, false, 0, 2, {palette14 + " / clear"}},
      {"layer colour even for symbol 0", 0, true, 14, false, 0, 2, {palette14 + " / clear"}},
      {"layer symbol 0 hides the area", 5, false, 0, true, 0, 2, {}},
      {"layer symbol 4 shows an area of symbol 0", 0, false, 0, true, 4, 2, {palette11 + " / 000000 1"}},
      {"three pixels on the larger side: drawn", 5, false, 0, false, 0, 0.3, {palette11 + " / 000000 1"}},
      {"under three pixels: not drawn", 5, false, 0, false, 0, 0.29, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    canvas.Calls.clear();
    auto* layer = new TAreaCollection();
    layer->UseColor = row.layerUseColor;
    layer->Color = row.layerColor;
    layer->UseSymbol = row.layerUseSymbol;
    layer->Symbol = row.layerSymbol;
    layer->AddElement(Feature(SquareArea(-1, -1, row.side)));
    // The layer is extended last, because it takes its bounds from a feature whose own bounds must
    // already be final.
    layer->ExtendByChildren();
    auto* interpret = new TTestAreaInterpret();
    interpret->colour = 11;
    interpret->symbol = row.symbol;
    Draw(interpret, device, layer);
    EXPECT_EQ(Fills(canvas), row.fills);
    interpret->Free();
    layer->Free();
  }
}

TEST_F(AreaInterpretTest, OnlyItsOwnClassAndLayersAreItsOwn) {
  auto* interpret = new TGeometryAreaElementInterpret();
  auto* layer = new TAreaCollection();
  auto* feature = Feature(SquareArea(0, 0, 1));
  auto* points = new TPointCollection();
  // An area layer is both claimed and entered to reach its features; a feature is claimed but not
  // entered, since it is what gets drawn.
  EXPECT_TRUE(interpret->IsItsClass(layer));
  EXPECT_TRUE(interpret->IsItsClass(feature));
  EXPECT_FALSE(interpret->IsItsClass(points));
  EXPECT_TRUE(interpret->QGoInside(layer));
  EXPECT_FALSE(interpret->QGoInside(feature));
  for (TElement* e : std::vector<TElement*>{interpret, layer, feature, points}) e->Free();
}

TEST_F(AreaInterpretTest, PlainFeatureIsPaletteColourTenOutlinedBlack) {
  auto* interpret = new TGeometryAreaElementInterpret();
  auto* feature = Feature(SquareArea(-1, -1, 2));
  Draw(interpret, device, feature);
  EXPECT_EQ(Fills(canvas), std::vector<std::string>{Hex(ColorCodeToColor(10)) + " / 000000 1"});
  interpret->Free();
  feature->Free();
}

TEST_F(AreaInterpretTest, LineBoundedAreaIsFilledWithoutOutline) {
  auto* bounded = new TPolyLineAreaElement();
  auto* line = new TPolyLineElement();
  // The ring is built as a line, so it is closed by repeating (-1,-1) at the end.
  for (auto [x, y] : std::vector<std::pair<double, double>>{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}})
    line->AddXY(x, y);
  line->RecalculateBoundsFromCoords();
  bounded->AddLine(line, true);
  bounded->ExtendByChildren();
  auto* feature = Feature(bounded);
  auto* interpret = new TTestAreaInterpret();
  interpret->colour = 3;
  // Symbol 5 brings an outline in the table above, so its absence here comes from the kind of
  // geometry.
  interpret->symbol = 5;
  Draw(interpret, device, feature);
  EXPECT_EQ(Fills(canvas), std::vector<std::string>{Hex(ColorCodeToColor(3)) + " / clear"});
  interpret->Free();
  feature->Free();
}

TEST_F(AreaInterpretTest, EveryMemberOfAMultiAreaIsDrawnPastOneThatIsNoArea) {
  auto* multi = new TMultiAreaElement();
  multi->AddElement(SquareArea(-4, -4, 1));
  // Not an area: it cannot be drawn, the others still are.
  auto* notArea = new TPolyLineElement();
  notArea->AddXY(0, 0);
  notArea->AddXY(1, 1);
  notArea->RecalculateBoundsFromCoords();
  // It stands between the two areas, so a loop that gave up here would leave one fill instead of
  // two.
  multi->AddElement(notArea);
  multi->AddElement(SquareArea(2, 2, 1));
  multi->ExtendByChildren();
  auto* feature = Feature(multi);
  auto* interpret = new TTestAreaInterpret();
  interpret->symbol = 5;
  Draw(interpret, device, feature);
  EXPECT_EQ(Fills(canvas).size(), 2u);
  interpret->Free();
  feature->Free();
}

// Hatching through the library of the service directory, on pixels.
class AreaHatchTest : public testing::SymbolFixture {
 protected:
  void SetUp() override {
    SymbolFixture::SetUp();
    // The directory is global, so the old value is read before it is replaced, and TearDown puts
    // it back for the tests that follow.
    previous = ServiceDirectory();
    // The library holds the single pattern 1005, which is why 1099 in the table below finds
    // nothing.
    WriteFile("Srafy.txt",
              "[PLOSNAZNACKA]\nKOD=1005\nNAZEV=šrafa\nPODKLAD=-2\n[VRSTVASRAF]\nUHEL=0\n[SRAFA]\n"
              "SIRKA=0.2\nVZDALENOST=0.8\nBARVA=-1\n[END]\n[END]\n[END]\n");
    SetServiceDirectory(testing::TestFolder());
  }
  void TearDown() override {
    SetServiceDirectory(previous);
    SymbolFixture::TearDown();
  }
  std::string previous;
};

TEST_F(AreaHatchTest, HatchSymbolsTable) {
  struct Row {
    const char* name;
    int32_t symbol;
    bool hole;
    bool inked;
  };
  const Row rows[] = {
      {"1005 hatched from the library", 1005, false, true},
      {"a hole is not hatched", 1005, true, false},
      {"a pattern the library lacks leaves the area empty", 1099, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new canvas for the row; otherwise ink from the 1005 row would remain for the rows that
    // expect none.
    canvas = testing::TPixelCanvas(200, 150);
    device->SetCanvas(&canvas);
    TAreaElement* area = SquareArea(MX(20), MY(140), 13);
    area->SetIsHole(row.hole);
    auto* feature = Feature(area);
    auto* interpret = new TTestAreaInterpret();
    interpret->colour = 4;
    interpret->symbol = row.symbol;
    Draw(interpret, device, feature);
    canvas.SaveIfAsked(std::string("area_interpret_") + std::to_string(row.symbol));
    EXPECT_EQ(canvas.At(80, 80), row.inked ? ColorCodeToColor(4) : testing::TPixelCanvas::kWhite);
    EXPECT_EQ(canvas.At(5, 5), testing::TPixelCanvas::kWhite);
    interpret->Free();
    feature->Free();
  }
}

TEST(PolyLineInterpret, LineThenVertexMarksTheFirstLarger) {
  ScopedHeadlessServices services;
  auto* device = MakeDevice<TStrokeDevice>(1000);
  auto* line = new TPolyLineElement();
  line->AddXY(0, 0);
  line->AddXY(1, 0);
  line->AddXY(1, 2);
  line->RecalculateBoundsFromCoords();
  auto* interpret = new TPolyLineElementInterpret();
  interpret->Color = 0x123456;
  interpret->LinePoints = true;
  Draw(interpret, device, line);
  ASSERT_EQ(device->strokes.size(), 1u);
  EXPECT_EQ(Stroke(device->strokes[0]), " 0,0 1,0 1,2");
  // A pixel is 0.1 units here, so a mark reaches 0.3 from its vertex. The first reaches 1.5 times
  // as far, 0.45, and its box runs from -0.45 to 0.45.
  const double r = 0.3;  // three pixels
  ASSERT_EQ(device->boxes.size(), 3u);
  struct Row {
    double x, y, h;
  };
  const Row rows[] = {{0, 0, 1.5 * r}, {1, 0, r}, {1, 2, r}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(device->boxes[i].MinX, rows[i].x - rows[i].h, 1e-9);
    EXPECT_NEAR(device->boxes[i].MaxY, rows[i].y + rows[i].h, 1e-9);
    // The marks have their own pen colour, 255, although the line's Color is 0x123456.
    EXPECT_EQ(device->boxPens[i], 255u);
  }
  EXPECT_EQ(device->brush.Style, TBrushStyle::bsClear);
  interpret->Free();
  line->Free();
  device->Free();
}

TEST(PolyLineInterpret, WithoutMarksOnlyTheLineOutsideTheViewNothing) {
  ScopedHeadlessServices services;
  auto* device = MakeDevice<TStrokeDevice>(1000);
  auto* inside = new TPolyLineElement();
  inside->AddXY(0, 0);
  inside->AddXY(1, 1);
  inside->RecalculateBoundsFromCoords();
  auto* outside = new TPolyLineElement();
  // The view spans -5 to 5, so this line lies wholly outside; one stroke from two Draw calls means
  // it was skipped.
  outside->AddXY(100, 100);
  outside->AddXY(101, 101);
  outside->RecalculateBoundsFromCoords();
  auto* interpret = new TPolyLineElementInterpret();
  Draw(interpret, device, inside);
  Draw(interpret, device, outside);
  EXPECT_EQ(device->strokes.size(), 1u);
  EXPECT_TRUE(device->boxes.empty());
  for (TElement* e : std::vector<TElement*>{interpret, inside, outside, device}) e->Free();
}

// Over a page 200,000 model units wide (-100,000 .. 100,000).
TEST(GridInterprets, SpacingTable) {
  struct Row {
    const char* name;
    bool lines;
    double width, height;
    bool refused;
    size_t strokes;
  };
  // Both edges count: 200000 / 1000 + 1 = 201 columns and as many rows, and two bars a cross make
  // 80,802 strokes. Lines add up instead of multiplying: 401 + 101 = 502. A spacing of 199.9 gives
  // about 1000.5 steps and is refused, while the 400 steps of 500 are drawn.
  const Row rows[] = {
      {"crosses every 1000: 201 x 201, edges included", false, 1000, 1000, false, 201u * 201u * 2},
      {"crosses every 100: too many", false, 100, 1000, true, 0},
      {"crosses of zero height", false, 1000, 0, true, 0},
      {"crosses of negative width", false, -1000, 1000, true, 0},
      {"lines every 1000: 201 each way", true, 1000, 1000, false, 402},
      {"lines every 500 by 2000", true, 500, 2000, false, 401 + 101},
      {"lines every 199.9: too many", true, 199.9, 1000, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Made anew for the row, so the messages are counted from zero.
    ScopedHeadlessServices services;
    // 0.01 m of paper at 1 : 20,000,000.
    auto* device = MakeDevice<TStrokeDevice>(20000000);
    TElement* grid = nullptr;
    TInterpret* interpret = nullptr;
    if (row.lines) {
      auto* l = new TLines();
      l->Width = row.width;
      l->Height = row.height;
      grid = l;
      interpret = new TLinesInterpret();
    } else {
      auto* c = new TCross();
      c->Width = row.width;
      c->Height = row.height;
      c->Size = 10;
      grid = c;
      interpret = new TInterpretKrizku();
    }
    Draw(interpret, device, grid);
    EXPECT_EQ(device->strokes.size(), row.strokes);
    const std::vector<std::string> texts = services.ui.Texts();
    EXPECT_EQ(texts.size(), row.refused ? 1u : 0u);
    // EXPECT_EQ does not stop the test, so the check for empty guards texts[0] when no message
    // came.
    if (row.refused && !texts.empty()) {
      EXPECT_EQ(texts[0], "Objekt " + grid->ClassName() + ":" + grid->GetName() +
                              " má vzhledem k zobrazované ploše nevhodně nastavenou šířku či výšku");
    }
    interpret->Free();
    grid->Free();
    device->Free();
  }
}

// A spacing that does not fit the view is told once, not at every redraw;
// once it fits again, a later misfit is told anew.
TEST(GridInterprets, AMisfitIsToldOnceNotAtEveryRedraw) {
  ScopedHeadlessServices services;
  auto* device = MakeDevice<TStrokeDevice>(20000000);  // -100,000 .. 100,000
  auto* lines = new TLines();
  auto* other = new TLines();
  // One interpret serves both grids, so a reported misfit has to be remembered per grid element.
  auto* interpret = new TLinesInterpret();
  struct Step {
    TLines* grid;
    double width;
    size_t boxes;  // shown so far
  };
  // The last number is a running total. Width 150 differs from 100 but is still a misfit, so the
  // total stays 1; width 1000 fits and adds nothing, yet ends the silence, so the next 100 raises
  // it from 2 to 3.
  const Step steps[] = {
      {lines, 100, 1}, {lines, 100, 1}, {lines, 150, 1},  // redraws of the same misfit
      {other, 100, 2},                                    // another element is told of itself
      {lines, 1000, 2}, {lines, 100, 3},                  // fitted, then a misfit again
  };
  for (const Step& s : steps) {
    s.grid->Width = s.width;
    s.grid->Height = 1000;
    Draw(interpret, device, s.grid);
    EXPECT_EQ(services.ui.shown.size(), s.boxes) << s.width;
  }
  for (TElement* e : std::vector<TElement*>{interpret, lines, other, device}) e->Free();
}

TEST(GridInterprets, CrossBarsAndLinesRunWhereTheyShould) {
  ScopedHeadlessServices services;
  auto* device = MakeDevice<TStrokeDevice>(1000);  // -5 .. 5
  auto* cross = new TCross();
  // Step sets both spacings at once: the columns and the rows below come from this one value.
  cross->SetPropertyText("Step", "4");
  cross->Size = 1;
  cross->PenWidth = 0.2;
  cross->Color = 0x00AA00;
  auto* krizky = new TInterpretKrizku();
  Draw(krizky, device, cross);
  // Columns at -4, 0, 4 (truncated toward zero from -5), rows likewise.
  ASSERT_EQ(device->strokes.size(), 18u);
  // Size is the full length of a bar, so 1 reaches half a unit to either side, and the upright bar
  // comes first. -5 / 4 = -1.25 is cut to -1, which puts the first centre at -4; 3 x 3 crosses of
  // two bars make 18 strokes.
  EXPECT_EQ(Stroke(device->strokes[0]), " -4,-4.5 -4,-3.5");
  EXPECT_EQ(Stroke(device->strokes[1]), " -4.5,-4 -3.5,-4");
  EXPECT_EQ(device->pen.Color, 0x00AA00u);
  EXPECT_DOUBLE_EQ(device->penWidth, 0.2);

  // The device is used again, so the strokes of the crosses must go before the lines are counted.
  device->strokes.clear();
  auto* lines = new TLines();
  lines->Width = 5;
  lines->Height = 10;
  lines->PenWidth = 2;
  auto* linesInterpret = new TLinesInterpret();
  Draw(linesInterpret, device, lines);
  ASSERT_EQ(device->strokes.size(), 4u);  // x = -5, 0, 5; y = 0
  EXPECT_EQ(Stroke(device->strokes[0]), " -5,-5 -5,5");
  // Uprights are drawn first, so index 3 is the one horizontal line. It lies at 0 because -5 / 10
  // = -0.5 is cut to 0.
  EXPECT_EQ(Stroke(device->strokes[3]), " -5,0 5,0");
  EXPECT_DOUBLE_EQ(device->penWidth, 2);
  for (TElement* e : std::vector<TElement*>{cross, krizky, lines, linesInterpret, device}) e->Free();
}

}  // namespace
}  // namespace sulka
