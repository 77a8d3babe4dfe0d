/*
 * Writes hatch symbol definitions to a file, has the library read them back and draws areas with
 * them. Most drawing tests look at pixels: they take a row or column across the area and measure
 * the lengths of the inked and blank runs. Sizes in the definitions are millimetres, and at this
 * fixture's scale 0.1 mm is one pixel. The later tests turn to the reader: which definitions it
 * accepts, the order in which layers and styles are held, and how often the file is read.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "geometry/geometryclasses.h"
#include "recording_canvas.h"
#include "render/drawing/areasymbols.h"
#include "support/platform/headlessservices.h"
#include "symbol_fixture.h"

namespace sulka {
namespace {

using testing::SymbolFixture;

// One symbol of one layer with one style.
std::string OneStyle(int code, const std::string& angle, const std::string& style, const std::string& head = "") {
  // The three END lines close the style, the layer and the symbol, in that order. The head is
  // placed in the symbol's own section and must bring its own line end, while the style must not.
  // KOD stays directly after the section line, as the reader requires.
  return "[PLOSNAZNACKA]\nKOD=" + std::to_string(code) + "\nNAZEV=zkouška\n" + head + "[VRSTVASRAF]\nUHEL=" + angle +
         "\n[SRAFA]\n" + style + "\n[END]\n[END]\n[END]\n";
}

struct Runs {
  std::vector<int> ink, gap;  // lengths of the inner runs (the first and last are cut off by the edge)
};

// Samples both ends inclusively and groups equal neighbours. The samples 1 0 0 1 1 0 form runs of
// 1, 2, 2 and 1, and the inner two give gap {2} and ink {2}. With fewer than three runs both lists
// are empty, so callers should check ink before trusting a loop over it.
template <typename InkAt>
Runs MeasureRuns(int from, int to, InkAt ink) {
  std::vector<std::pair<bool, int>> runs;
  for (int i = from; i <= to; ++i) {
    const bool v = ink(i);
    if (runs.empty() || runs.back().first != v) runs.push_back({v, 0});
    ++runs.back().second;
  }
  Runs r;
  // Written as k + 1 < size because size() - 1 would wrap round on an empty list.
  for (size_t k = 1; k + 1 < runs.size(); ++k) (runs[k].first ? r.ink : r.gap).push_back(runs[k].second);
  return r;
}

class HatchTest : public SymbolFixture {
 protected:
  HatchTest() : SymbolFixture(200, 150) {}
  TPlosnaZnacka* Load(const std::string& text, int code) {
    // Replaces the library held from the last call, so a symbol obtained earlier must not be used
    // after another Load. The tests do not free the symbol. Null means that the code was not found
    // or not accepted.
    lib = std::make_unique<TPlosneZnacky>(WriteFile("Srafy.txt", text), device);
    return lib->GetSymbol(code);
  }
  // A rectangle of pixels, hatched with its origin at its upper-left corner.
  void HatchRect(TPlosnaZnacka& s, int32_t l, int32_t t, int32_t r, int32_t b) {
    std::vector<TPixelPoint> pts = {{l, t}, {r, t}, {r, b}, {l, b}};
    // The list {4} says how many of the points belong to each outline, here a single one of four.
    // The last two arguments are the origin the pattern is anchored to.
    s.Hatch(canvas, pts, {4}, l, t);
  }
  std::unique_ptr<TPlosneZnacky> lib;
};

TEST_F(HatchTest, SpacingAndWidthMeasuredAcrossTheLines) {
  struct Row {
    const char* angle;
    const char* style;
    int width, gap;    // pixels across the lines
    bool alongColumn;  // the lines are horizontal: measure down a column
  };
  const Row rows[] = {
      {"0", "SIRKA=0.2\nVZDALENOST=0.8", 2, 8, true},
      {"180", "SIRKA=0.1\nVZDALENOST=0.5", 1, 5, true},
      {"90", "SIRKA=0.3\nVZDALENOST=1", 3, 10, false},
      {"-90", "SIRKA=0.2\nVZDALENOST=0.4", 2, 4, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.angle) + " / " + row.style);
    // A fresh canvas for each row, otherwise the ink of the previous pattern would be measured
    // too.
    canvas = testing::TPixelCanvas(200, 150);
    TPlosnaZnacka* s = Load(OneStyle(1001, row.angle, row.style), 1001);
    if (!s) {
      // Records the failure and goes on with the next row, where an ASSERT would leave the whole
      // test.
      ADD_FAILURE() << "not read";
      continue;
    }
    HatchRect(*s, 20, 10, 180, 140);
    canvas.SaveIfAsked(std::string("hatch_straight_") + row.angle);
    const Runs r = row.alongColumn ? MeasureRuns(10, 140, [&](int y) { return canvas.Ink(100, y); })
                                   : MeasureRuns(20, 180, [&](int x) { return canvas.Ink(x, 70); });
    // Without this check an area left blank would pass, since the loops below would have nothing
    // to compare.
    EXPECT_FALSE(r.ink.empty());
    for (int w : r.ink) EXPECT_EQ(w, row.width);
    for (int g : r.gap) EXPECT_EQ(g, row.gap);
    // Every line runs the whole width of the area and nothing is drawn outside it.
    int outside = 0;
    // The right and lower edges count as inside, so ink at x = 180 or y = 140 is allowed.
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x)
        if (canvas.Ink(x, y) && (x < 20 || x > 180 || y < 10 || y > 140)) ++outside;
    EXPECT_EQ(outside, 0);
  }
}

// The angles 45 and -45 lean the same way, 135 and 315 the other. For 45 a stripe moves one column
// left for each row up.
TEST_F(HatchTest, DiagonalsRunAtFortyFiveDegreesWithTheirSpacingAlongTheRow) {
  struct Row {
    const char* angle;
    int shift;       // column change of a stripe one row up
    int width, gap;  // along a pixel row
  };
  // 0.2 mm is 2 px: along a row 2 x 1.41 rounded, less one; the spacing
  // 6 px becomes 6 x 1.41 rounded, plus one.
  const Row rows[] = {{"45", -1, 2, 9}, {"-45", -1, 2, 9}, {"135", 1, 2, 9}, {"315", 1, 2, 9}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.angle);
    canvas = testing::TPixelCanvas(200, 150);
    TPlosnaZnacka* s = Load(OneStyle(1002, row.angle, "SIRKA=0.2\nVZDALENOST=0.6"), 1002);
    if (!s) {
      ADD_FAILURE() << "not read";
      continue;
    }
    HatchRect(*s, 20, 10, 180, 140);
    canvas.SaveIfAsked(std::string("hatch_diagonal_") + row.angle);
    // Measured along a row and not across the stripe: 2 x 1.41 = 2.82 rounds to 3, less one is 2,
    // and 6 x 1.41 = 8.46 rounds to 8, plus one is 9.
    const Runs r = MeasureRuns(20, 180, [&](int x) { return canvas.Ink(x, 70); });
    EXPECT_FALSE(r.ink.empty());
    for (int w : r.ink) EXPECT_EQ(w, row.width);
    for (int g : r.gap) EXPECT_EQ(g, row.gap);
    // One row up, the same pattern one column over.
    int mismatches = 0;
    // The checked box keeps clear of the edges, so the neighbour one row up and one column aside
    // is also inside the hatched area.
    for (int y = 20; y < 130; ++y)
      for (int x = 40; x < 160; ++x)
        if (canvas.Ink(x, y) != canvas.Ink(x + row.shift, y - 1)) ++mismatches;
    EXPECT_EQ(mismatches, 0);
  }
}

TEST_F(HatchTest, ThinDiagonalLinesAreStillDrawn) {
  // One pixel across is less than one and a half along the row; the line
  // keeps one pixel a row instead of vanishing.
  TPlosnaZnacka* s = Load(OneStyle(1003, "45", "SIRKA=0.1\nVZDALENOST=0.5"), 1003);
  ASSERT_NE(s, nullptr);
  HatchRect(*s, 20, 10, 180, 140);
  const Runs r = MeasureRuns(20, 180, [&](int x) { return canvas.Ink(x, 70); });
  ASSERT_FALSE(r.ink.empty());
  // The rule of the previous test would give 1.41 rounded to 1, less one, which is no ink at all.
  // The width has to be held at one pixel.
  for (int w : r.ink) EXPECT_EQ(w, 1);
}

TEST_F(HatchTest, DashesAreAnchoredAtTheAreasLeftEdge) {
  struct Row {
    const char* style;
    int dash, gap;  // along the line; 0 dash: solid
    int firstDash;  // offset of the first dash from the left edge
  };
  const Row rows[] = {
      {"SIRKA=0.2\nVZDALENOST=0.8\nD1=0.2\nDELKAVZORU=0.5\nD2=0.3", 5, 5, 2},
      {"SIRKA=0.2\nVZDALENOST=0.8\nD1=0\nDELKAVZORU=0.4\nD2=0.6", 4, 6, 0},
      {"SIRKA=0.2\nVZDALENOST=0.8\nD1=0\nDELKAVZORU=0.5\nD2=0", 0, 0, 0},  // no gaps: solid
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.style);
    canvas = testing::TPixelCanvas(200, 150);
    TPlosnaZnacka* s = Load(OneStyle(1004, "0", row.style), 1004);
    if (!s) {
      ADD_FAILURE() << "not read";
      continue;
    }
    // The left edge is 23 so that it does not fall on the 10 pixel period. Dashes counted from
    // canvas column 0 would cover 22 to 26 in the first row of the table, and the offset would
    // come out as 0 instead of 2.
    HatchRect(*s, 23, 10, 180, 140);
    canvas.SaveIfAsked("hatch_dashes");
    // A row with ink.
    int y = 10;
    // Several columns are probed because a single one could lie in a gap of a dashed line and the
    // line would be missed.
    while (y < 140 && !canvas.Ink(100, y) && !canvas.Ink(101, y) && !canvas.Ink(102, y) && !canvas.Ink(103, y) &&
           !canvas.Ink(104, y) && !canvas.Ink(105, y))
      ++y;
    // No inked row was found, and the search for the first dash further down would have nothing to
    // stop at.
    if (y >= 140) {
      ADD_FAILURE() << "no hatch line";
      continue;
    }
    if (row.dash == 0) {
      // A solid line is one single run, for which MeasureRuns returns nothing, so its pixels are
      // checked directly.
      for (int x = 23; x <= 180; ++x) EXPECT_TRUE(canvas.Ink(x, y)) << x;
      continue;
    }
    const Runs r = MeasureRuns(23, 180, [&](int x) { return canvas.Ink(x, y); });
    for (int w : r.ink) EXPECT_EQ(w, row.dash);
    for (int g : r.gap) EXPECT_EQ(g, row.gap);
    int first = 23;
    while (!canvas.Ink(first, y)) ++first;
    EXPECT_EQ(first - 23, row.firstDash);
  }
}

// The tops are 10 and 13 and the period is 10. Measured from its own top, each area must have ink
// at the same offsets. One common origin would shift the two sets by 3 against each other.
TEST_F(HatchTest, AdjacentAreasAreEachAnchoredAtTheirOwnTop) {
  TPlosnaZnacka* s = Load(OneStyle(1005, "0", "SIRKA=0.2\nVZDALENOST=0.8"), 1005);
  ASSERT_NE(s, nullptr);
  HatchRect(*s, 20, 10, 99, 140);
  HatchRect(*s, 100, 13, 180, 140);
  std::set<int> left, right;
  for (int y = 0; y < 150; ++y) {
    if (canvas.Ink(60, y)) left.insert((y - 10) % 10);
    if (canvas.Ink(140, y)) right.insert((y - 13) % 10);
  }
  EXPECT_EQ(left, right);
  // Two offsets, because a line is 2 pixels wide. This also rules out two empty sets being equal.
  EXPECT_EQ(left.size(), 2u);
}

TEST_F(HatchTest, HolesStayEmptyAndConcaveOutlinesAreFollowed) {
  TPlosnaZnacka* s = Load(OneStyle(1006, "90", "SIRKA=0.1\nVZDALENOST=0.1"), 1006);
  ASSERT_NE(s, nullptr);
  // An outline with a notch from above, and a square hole.
  std::vector<TPixelPoint> pts = {{20, 10},  {80, 10}, {100, 60}, {120, 10}, {180, 10}, {180, 140},
                                  {20, 140}, {40, 90}, {40, 120}, {70, 120}, {70, 90}};
  // The first 7 points are the outline and the next 4 the hole. The counts must add up to the
  // number of points.
  s->Hatch(canvas, pts, {7, 4}, 20, 10);
  canvas.SaveIfAsked("hatch_hole");
  int inHole = 0, inNotch = 0;
  // Stays two pixels within the hole, whose corners are (40, 90) and (70, 120), so its edge does
  // not matter.
  for (int y = 92; y < 119; ++y)
    for (int x = 42; x < 69; ++x) inHole += canvas.Ink(x, y);
  for (int y = 12; y < 40; ++y) inNotch += canvas.Ink(100, y);
  EXPECT_EQ(inHole, 0);
  EXPECT_EQ(inNotch, 0);
  int around = 0;
  for (int x = 22; x < 178; ++x) around += canvas.Ink(x, 130);
  // Row 130 runs below the hole. One inked and one blank column in turn over 156 columns make
  // about 78, so 60 leaves some room.
  EXPECT_GT(around, 60);
}

TEST_F(HatchTest, ThroughTheLibraryAreasFillTheBackgroundAndHatchFromTheirCorner) {
  lib = std::make_unique<TPlosneZnacky>(
      WriteFile("Srafy.txt", OneStyle(1007, "0", "SIRKA=0.2\nVZDALENOST=0.8\nBARVA=-1", "PODKLAD=-2\n")), device);
  auto* area = new TAreaElement();
  // This call takes an area element in model coordinates, so the pixel corners are converted back
  // first.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{20, 10}, {180, 10}, {180, 140}, {20, 140}})
    area->AddXY(MX(x), MY(y));
  lib->HatchArea(area, 1007, 0x0000FF);
  // HatchArea does not take the area over, so the test frees it.
  area->Free();
  canvas.SaveIfAsked("hatch_library");
  // Background and lines both in the element's colour: the whole inside.
  EXPECT_EQ(canvas.At(100, 70), 0x0000FF);
  EXPECT_EQ(canvas.At(5, 5), testing::TPixelCanvas::kWhite);
}

// Each row gives a definition, the code asked for and what must come out. Directions are held as 0
// for horizontal, 2 for vertical, and 1 and 3 for the two diagonals. A layer without UHEL gets 0.
TEST_F(HatchTest, ReadingRulesTable) {
  struct Row {
    const char* name;
    std::string text;
    int code;
    bool found;
    int layers;
    // The -1 in rows without layers is a filler and is not compared.
    int direction;  // of the first layer
    bool backgroundOnly;
  };
  const std::string style = "[SRAFA]\nSIRKA=0.2\nVZDALENOST=0.5\n[END]\n";
  // Puts KOD on the line right after the section start. The row that has a comment line between
  // them writes its own text to show that the symbol is then not found.
  auto sym = [](const std::string& body) { return "[PLOSNAZNACKA]\nKOD=2001\n" + body + "[END]\n"; };
  const Row rows[] = {
      {"UHEL 90 vertical", sym("[VRSTVASRAF]\nUHEL=90\n" + style + "[END]\n"), 2001, true, 1, 2, false},
      {"UHEL 135", sym("[VRSTVASRAF]\nUHEL=135\n" + style + "[END]\n"), 2001, true, 1, 3, false},
      {"UHEL -45", sym("[VRSTVASRAF]\nUHEL=-45\n" + style + "[END]\n"), 2001, true, 1, 1, false},
      {"UHEL 180", sym("[VRSTVASRAF]\nUHEL=180\n" + style + "[END]\n"), 2001, true, 1, 0, false},
      {"width 0 dropped with its layer",
       sym("[VRSTVASRAF]\nUHEL=0\n[SRAFA]\nSIRKA=0\n[END]\n[END]\nZAKLADNIZNACKA=5\n"), 2001, true, 0, -1, true},
      {"neither layers nor base symbol", sym("NAZEV=prázdná\n"), 2001, false, 0, -1, false},
      {"all hatch colours the background", sym("PODKLAD=3\n[VRSTVASRAF]\n[SRAFA]\nSIRKA=0.2\nBARVA=3\n[END]\n[END]\n"),
       2001, true, 1, 0, true},
      {"KOD not first is not found", "[PLOSNAZNACKA]\n;x\nKOD=2001\n[VRSTVASRAF]\n" + style + "[END]\n[END]\n", 2001,
       false, 0, -1, false},
      {"code below 1000 reads the first definition", sym("[VRSTVASRAF]\n" + style + "[END]\n"), 5, true, 1, 0, false},
      {"no END: reading stops at the file's end", "[PLOSNAZNACKA]\nKOD=2001\n[VRSTVASRAF]\n[SRAFA]\nSIRKA=1\n", 2001,
       false, 0, -1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TPlosnaZnacka* s = Load(row.text, row.code);
    EXPECT_EQ(s != nullptr, row.found);
    // A symbol that was rightly not found has nothing more to compare.
    if (!s) continue;
    EXPECT_EQ(static_cast<int>(s->Layers.size()), row.layers);
    if (row.layers > 0) {
      EXPECT_EQ(s->Layers[0].Direction, row.direction);
    }
    // True when no layer is left, as with the zero width, and also when a layer is kept but its
    // styles have the background's colour.
    EXPECT_EQ(s->BackgroundOnly, row.backgroundOnly);
    // Holds for the request with code 5 as well: the symbol keeps the code from its definition,
    // not the one asked for.
    EXPECT_EQ(s->Code, 2001);
  }
}

TEST_F(HatchTest, LayersAndStylesAreHeldInReverseFileOrder) {
  TPlosnaZnacka* s = Load(
      "[PLOSNAZNACKA]\nKOD=3001\n[VRSTVASRAF]\nUHEL=0\n[SRAFA]\nSIRKA=0.1\n[END]\n[SRAFA]\nSIRKA=0.2\n[END]\n[END]\n"
      "[VRSTVASRAF]\nUHEL=90\n[SRAFA]\nSIRKA=0.3\n[END]\n[END]\n[END]\n",
      3001);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Layers.size(), 2u);
  // The layer with UHEL=90 is second in the file but comes first here.
  EXPECT_EQ(s->Layers[0].Direction, 2);
  ASSERT_EQ(s->Layers[1].Styles.size(), 2u);
  // Widths are held in pixels: 0.2 became 2, and this style stood after the 0.1 one in the file.
  EXPECT_EQ(s->Layers[1].Styles[0].Width, 2);
  EXPECT_EQ(s->Layers[1].Styles[1].Width, 1);
}

TEST_F(HatchTest, AMissingCodeIsLookedForOncePerRun) {
  Load(OneStyle(1001, "0", "SIRKA=0.2"), 1001);
  // Taken after the first lookup, so reading the valid symbol is not counted below.
  const int reads = lib->FileReads();
  EXPECT_EQ(lib->GetSymbol(4444), nullptr);
  EXPECT_EQ(lib->GetSymbol(4444), nullptr);
  EXPECT_EQ(lib->GetSymbol(1001), lib->GetSymbol(1001));
  // The first request for 4444 reads the file once more. The second one and both requests for 1001
  // are answered without reading.
  EXPECT_EQ(lib->FileReads(), reads + 1);
}

TEST_F(HatchTest, ADefinitionWithoutEndIsReportedOnceAndNotUsed) {
  // A service set of its own, whose message texts are counted at the end.
  ScopedHeadlessServices local;
  lib = std::make_unique<TPlosneZnacky>(
      WriteFile("Srafy.txt", "[PLOSNAZNACKA]\nKOD=1001\n[VRSTVASRAF]\n[SRAFA]\nSIRKA=1\n[END]\n"), device);
  {
    ReportScope scope;
    EXPECT_EQ(lib->GetSymbol(1001), nullptr);
    EXPECT_EQ(lib->GetSymbol(1001), nullptr);
  }
  int boxes = 0;
  // Counted after the report scope has closed. Two failed lookups must leave one message.
  for (const std::string& t : local.ui.Texts()) boxes += t.find("without its END") != std::string::npos;
  EXPECT_EQ(boxes, 1);
}

// Drawing calls are recorded here instead of pixels, because lines in the background's colour
// could not be told from the background.
TEST_F(HatchTest, ABackgroundOnlySymbolDrawsNoLines) {
  testing::TRecordingCanvas rec({0, 0, 200, 150});
  device->SetCanvas(&rec);
  device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
  TPlosnaZnacka* s = Load(OneStyle(1008, "0", "SIRKA=0.2\nBARVA=4", "PODKLAD=4\n"), 1008);
  ASSERT_NE(s, nullptr);
  std::vector<TPixelPoint> pts = {{20, 10}, {180, 10}, {180, 140}, {20, 140}};
  // Goes through the symbol's own DrawArea, which draws the background too, while Hatch in the
  // other tests is given a canvas directly.
  s->DrawArea(*device, pts, {4}, MX(20), MY(10));
  int polys = 0, lines = 0;
  for (const std::string& c : rec.Calls) {
    polys += c.rfind("PolyPolygon", 0) == 0;
    lines += c.rfind("LineTo", 0) == 0;
  }
  EXPECT_EQ(polys, 1);
  EXPECT_EQ(lines, 0);
  // The recording canvas is local to this test and the device lives on in the fixture, so the
  // fixture's canvas is put back.
  device->SetCanvas(&canvas);
}

}  // namespace
}  // namespace sulka
