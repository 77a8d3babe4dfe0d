/*
 * Checks how line symbols read from a text file are drawn along a line, and how a line parallel to
 * another is made. The drawing tests build the symbol text with Symbol and Dash, write it to a
 * file, load it through TLinioveZnacky and compare the strokes noted by a recording device as
 * text. The fixture sets a projection in which one unit of symbol size equals one model unit, so
 * table values can be read straight off the line. The last tests cover ParallelLine and the
 * TParalel tool, which need no symbol.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/geometryclasses.h"
#include "render/drawing/linesymbols.h"
#include "geometry/paralleltool.h"
#include "render/drawing/strokefont.h"
#include "render/drawing/symbolfont.h"
#include "support/platform/headlessservices.h"
#include "symbol_fixture.h"

namespace sulka {
namespace {

// Writes down the lines drawn in model units.
class TLineRecordingDevice : public TCanvasDevice {
 public:
  std::vector<std::string> Lines;
  // Only the position is kept; a stroke is written down when LineTo follows. LineTo moves the
  // position on, so a polyline of three points gives two entries.
  void MoveTo(double x, double y) override { x_ = x, y_ = y; }
  void LineTo(double x, double y) override {
    Lines.push_back(fmt::format("{:.2f},{:.2f}-{:.2f},{:.2f}", Z(x_), Z(y_), Z(x), Z(y)));
    x_ = x, y_ = y;
  }

 private:
  // Values that would round to zero are made plain zero; otherwise -0.001 would print as "-0.00"
  // and not match "0.00".
  static double Z(double v) { return std::fabs(v) < 0.005 ? 0.0 : v; }
  double x_ = 0, y_ = 0;
};

// Puts KOD directly after the header, where the reader needs it. The first [END] closes the chain
// and the second the symbol.
std::string Symbol(const std::string& chain) {
  return "[LINIOVAZNACKA]\nKOD=1001\n[RETEZ]\n" + chain + "[END]\n[END]\n";
}
// One segment: the length drawn, the gap after it and further settings, each of which must end
// with a line break because [END] follows directly.
std::string Dash(double length, double gap, const std::string& more = "") {
  return fmt::format("[CLANEK]\nVELIKOST={}\nVZDALENOST={}\n{}[END]\n", length, gap, more);
}

class LineSymbolTest : public testing::SymbolFixture {
 protected:
  void SetUp() override {
    rec = new TLineRecordingDevice();
    rec->SetCanvas(&canvas);
    // At 1:1000 a millimetre of the symbol covers one metre of the model, so Dash(2, 1) draws 2
    // units and skips 1.
    rec->GetProjection()->SetVirtualScale(1000);
    rec->GetProjection()->Recalculate({0, 0}, rec->GetPage(), 1000);
    device = rec;
  }
  std::vector<std::string> Draw(const std::string& text, const std::vector<TPointRec>& line, int code = 1001) {
    lib = std::make_unique<TLinioveZnacky>(WriteFile("linzn.txt", text), rec);
    // Cleared just before drawing, so a second call within a test does not see the strokes of the
    // first.
    rec->Lines.clear();
    TLiniovaZnacka* s = lib->GetSymbol(code);
    // A missing symbol gives a text of its own, because an empty list is a valid result for some
    // rows.
    if (!s) return {"(no symbol)"};
    s->NoClip = true;
    s->DrawSymbol(*rec, 0x123456, {-100, -100, 100, 100}, false, line);
    return rec->Lines;
  }
  TLineRecordingDevice* rec = nullptr;
  std::unique_ptr<TLinioveZnacky> lib;
};

// The pattern is walked along the line and what is left of it at a vertex is carried to the next
// edge. Dash(2, 1) on 10 units starts at 0, 3, 6 and 9; the last dash has 1 unit left and is drawn
// short, unless KRESLITZBYTEK=0 leaves it out. A segment turned by UHEL still uses up its length
// along the line: the tick of 2 and the gap of 2 repeat every 4 units, at 0 and 4.
TEST_F(LineSymbolTest, ChainWalkTable) {
  struct Row {
    const char* name;
    std::string chain;
    std::vector<TPointRec> line;
    std::vector<std::string> drawn;
  };
  const std::vector<TPointRec> straight = {{0, 0}, {10, 0}};
  // In the corner rows the second dash starts at 4 on an edge of 5. Bent, it draws 1 unit before
  // the vertex and 2 after it, then skips 1 and goes on from 3. With LAMATZNACKU=0 it starts again
  // at the vertex. With KRESLITPOSLEDNI=1 as well it runs straight on to 7, and the next one
  // starts at 3 on the second edge, since 2 units of dash and 1 of gap are carried over.
  const Row rows[] = {
      {"straight line, the rest at its end drawn",
       Dash(2, 1),
       straight,
       {"0.00,0.00-2.00,0.00", "3.00,0.00-5.00,0.00", "6.00,0.00-8.00,0.00", "9.00,0.00-10.00,0.00"}},
      {"straight line, the rest at its end left out",
       Dash(2, 1, "KRESLITZBYTEK=0\n"),
       straight,
       {"0.00,0.00-2.00,0.00", "3.00,0.00-5.00,0.00", "6.00,0.00-8.00,0.00"}},
      {"corner: the dash is bent at the vertex",
       Dash(3, 1),
       {{0, 0}, {5, 0}, {5, 5}},
       {"0.00,0.00-3.00,0.00", "4.00,0.00-5.00,0.00", "5.00,0.00-5.00,2.00", "5.00,3.00-5.00,5.00"}},
      {"corner without bending: the dash moves to the next edge",
       Dash(3, 1, "LAMATZNACKU=0\n"),
       {{0, 0}, {5, 0}, {5, 5}},
       {"0.00,0.00-3.00,0.00", "5.00,0.00-5.00,3.00"}},
      {"corner, dash drawn whole past the vertex",
       Dash(3, 1, "LAMATZNACKU=0\nKRESLITPOSLEDNI=1\n"),
       {{0, 0}, {5, 0}, {5, 5}},  // also at the line's end
       {"0.00,0.00-3.00,0.00", "4.00,0.00-7.00,0.00", "5.00,3.00-5.00,6.00"}},
      {"edges shorter than the carry",
       Dash(3, 1),
       {{0, 0}, {1, 0}, {1, 1}, {1, 5}},
       {"0.00,0.00-1.00,0.00", "1.00,0.00-1.00,1.00", "1.00,1.00-1.00,2.00", "1.00,3.00-1.00,5.00"}},
      {"closed line: each edge as long as the carry starts afresh",
       Dash(3, 1),
       {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}},
       {"0.00,0.00-3.00,0.00", "4.00,0.00-4.00,3.00", "4.00,4.00-1.00,4.00", "0.00,4.00-0.00,1.00"}},
      {"one edge shorter than the first segment", Dash(3, 1), {{0, 0}, {2, 0}}, {"0.00,0.00-2.00,0.00"}},
      {"one short edge, no rest drawn", Dash(3, 1, "KRESLITZBYTEK=0\n"), {{0, 0}, {2, 0}}, {}},
      {"tick across the line",
       Dash(2, 0, "UHEL=90\n") + Dash(0, 2),
       {{0, 0}, {8, 0}},
       {"0.00,0.00-0.00,2.00", "4.00,0.00-4.00,2.00"}},
      {"HARMONIKA with one segment draws nothing", "HARMONIKA=1\n" + Dash(1, 1), straight, {}},
      {"HARMONIKA: start piece and the second repeated, no end piece",
       "HARMONIKA=1\n" + Dash(1, 0, "UHEL=90\n") + Dash(2, 2),
       {{0, 0}, {8, 0}},
       {"0.00,0.00-0.00,1.00", "0.00,0.00-2.00,0.00", "4.00,0.00-6.00,0.00"}},
      {"HARMONIKA with an end piece",
       "HARMONIKA=1\n" + Dash(1, 0, "UHEL=90\n") + Dash(2, 2) + Dash(1, 0, "UHEL=270\n"),
       {{0, 0}, {8, 0}},
       {"0.00,0.00-0.00,1.00", "0.00,0.00-2.00,0.00", "4.00,0.00-6.00,0.00", "8.00,0.00-8.00,-1.00"}},
      {"offset chain left of the line", "VZDALENOST=2\nSTRANA=L\n", straight, {"0.00,2.00-10.00,2.00"}},
      {"offset chain without a side is left too", "VZDALENOST=2\n", straight, {"0.00,2.00-10.00,2.00"}},
      {"offset chain right of the line", "VZDALENOST=2\nSTRANA=P\n", straight, {"0.00,-2.00-10.00,-2.00"}},
      {"offset line mitred at a corner",
       "VZDALENOST=1\nSTRANA=R\n",
       {{0, 0}, {4, 0}, {4, -4}},
       {"0.00,-1.00-3.00,-1.00", "3.00,-1.00-3.00,-4.00"}},
  };
  // With HARMONIKA=1 the first segment is drawn once at the start without moving the walk, the
  // second repeats, and a third is drawn once at the end: on 8 units the pieces stand at 0 and 8
  // and the dashes at 0 and 4. One segment alone draws nothing. A chain with only a distance draws
  // the whole line shifted; L or no side means left, P and R mean right.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Draw(Symbol(row.chain), row.line), row.drawn);
  }
}

TEST_F(LineSymbolTest, DrawingTwiceDrawsTheSameAndLeavesTheSymbolUnchanged) {
  const std::string text =
      Symbol("HARMONIKA=1\n" + Dash(1, 0, "UHEL=90\n") + Dash(2.5, 1.5) + Dash(1, 0, "UHEL=270\n"));
  lib = std::make_unique<TLinioveZnacky>(WriteFile("linzn.txt", text), rec);
  TLiniovaZnacka* s = lib->GetSymbol(1001);
  ASSERT_NE(s, nullptr);
  s->NoClip = true;
  // Edge lengths that do not divide evenly by the pattern leave a remainder at the vertices, so
  // anything kept from the first drawing would shift the second.
  const std::vector<TPointRec> line = {{0, 0}, {3.3, 0}, {3.3, 7.1}, {-2, 9}};
  s->DrawSymbol(*rec, 0, {}, false, line);
  const auto first = rec->Lines;
  rec->Lines.clear();
  s->DrawSymbol(*rec, 0, {}, false, line);
  EXPECT_EQ(rec->Lines, first);
  // The start and end pieces are treated apart while drawing, but must still be in the chain
  // afterwards.
  EXPECT_EQ(s->Chains[0]->Segments.size(), 3u);
}

TEST_F(LineSymbolTest, ClippedEdgesKeepThePatternsPhase) {
  lib = std::make_unique<TLinioveZnacky>(WriteFile("linzn.txt", Symbol(Dash(3, 1))), rec);
  TLiniovaZnacka* s = lib->GetSymbol(1001);
  ASSERT_NE(s, nullptr);
  const std::vector<TPointRec> line = {{0, 0}, {5, 0}, {5, 50}, {10, 50}};
  rec->Lines.clear();
  // The window reaches up to 20, so it holds the first edge, cuts the second, which runs to 50,
  // and misses the third.
  s->DrawSymbol(*rec, 0, {-1, -1, 20, 20}, true, line);
  const auto clipped = rec->Lines;
  rec->Lines.clear();
  s->DrawSymbol(*rec, 0, {-100, -100, 100, 100}, true, line);
  // Collects strokes that start at Y 50, which is where the last edge lies. The dash after the
  // number ties the match to the start point, so a stroke of the middle edge ending at 50 is not
  // taken.
  std::vector<std::string> lastEdge;
  for (const std::string& l : rec->Lines)
    if (l.find(",50.00-") != std::string::npos) lastEdge.push_back(l);
  // The last edge is off the window: the first and second edges only...
  for (const std::string& l : clipped) EXPECT_EQ(l.find(",50.00-"), std::string::npos) << l;
  EXPECT_FALSE(lastEdge.empty());
  // ...and the middle one, partly in the window, has the same dashes both times.
  std::vector<std::string> middleClipped, middleWhole;
  // Strokes starting at X 5 belong to the middle edge. In the list of the large window those at Y
  // 50 must be left out, as the last edge also starts at X 5.
  for (const std::string& l : clipped)
    if (l.rfind("5.00,", 0) == 0) middleClipped.push_back(l);
  for (const std::string& l : rec->Lines)
    if (l.rfind("5.00,", 0) == 0 && l.find(",50.00-") == std::string::npos) middleWhole.push_back(l);
  // Equal lists mean that clipping works on whole edges: an edge partly in the window is drawn to
  // its end, past 20 too, and starts with the carry from the edge before it.
  EXPECT_EQ(middleClipped, middleWhole);
}

TEST_F(LineSymbolTest, ReadingRulesTable) {
  struct Row {
    const char* name;
    std::string text;
    int code;
    bool found;
  };
  // KOD counts only on the line after the header; a comment or a NAZEV in between hides the
  // symbol. A symbol without a chain, or with an [END] missing, is not found either, even when its
  // code matches.
  const Row rows[] = {
      {"KOD right after the header", Symbol(Dash(1, 1)), 1001, true},
      {"KOD after a comment is not found",
       "[LINIOVAZNACKA]\n;poznámka\nKOD=1001\n[RETEZ]\n" + Dash(1, 1) + "[END]\n[END]\n", 1001, false},
      {"KOD after NAZEV is not found",
       "[LINIOVAZNACKA]\nNAZEV=hranice\nKOD=1001\n[RETEZ]\n" + Dash(1, 1) + "[END]\n[END]\n", 1001, false},
      {"another code", Symbol(Dash(1, 1)), 1002, false},
      {"no chain", "[LINIOVAZNACKA]\nKOD=1001\n[END]\n", 1001, false},
      {"missing END of the symbol", "[LINIOVAZNACKA]\nKOD=1001\n[RETEZ]\n" + Dash(1, 1) + "[END]\n", 1001, false},
      {"missing END of a segment", "[LINIOVAZNACKA]\nKOD=1001\n[RETEZ]\n[CLANEK]\nVELIKOST=1\n", 1001, false},
      {"second definition found",
       Symbol(Dash(1, 1)) + "[LINIOVAZNACKA]\nKOD=1002\n[RETEZ]\n" + Dash(2, 1) + "[END]\n[END]\n", 1002, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Collects messages made while reading; the rows judge only whether the symbol was found.
    ReportScope scope;
    lib = std::make_unique<TLinioveZnacky>(WriteFile("linzn.txt", row.text), rec);
    EXPECT_EQ(lib->GetSymbol(row.code) != nullptr, row.found);
  }
}

TEST_F(LineSymbolTest, AMissingCodeIsLookedForOncePerRun) {
  lib = std::make_unique<TLinioveZnacky>(WriteFile("linzn.txt", Symbol(Dash(1, 1))), rec);
  EXPECT_EQ(lib->GetSymbol(7777), nullptr);
  EXPECT_EQ(lib->GetSymbol(7777), nullptr);
  EXPECT_EQ(lib->GetSymbol(7777), nullptr);
  // The first miss is remembered, so the two further calls must not open the file again.
  EXPECT_EQ(lib->FileReads(), 1);
}

TEST_F(LineSymbolTest, SmallPatternsBecomeAPlainLine) {
  // 0.2 mm segments are 2 pixels at this scale: the chain is one polyline.
  lib = std::make_unique<TLinioveZnacky>(WriteFile("linzn.txt", Symbol(Dash(0.2, 0.1))), rec);
  TLiniovaZnacka* s = lib->GetSymbol(1001);
  ASSERT_NE(s, nullptr);
  rec->Lines.clear();
  s->DrawSymbol(*rec, 0, {-100, -100, 100, 100}, true, {{0, 0}, {10, 0}, {10, 3}});
  // The gaps are gone and the vertices are joined directly, one stroke for each edge.
  EXPECT_EQ(rec->Lines, (std::vector<std::string>{"0.00,0.00-10.00,0.00", "10.00,0.00-10.00,3.00"}));
}

TEST(ParallelLineTest, RoundedOuterCornersStayAtTheDistance) {
  const std::vector<TPointRec> line = {{0, 0}, {10, 0}, {10, 10}};
  // The arguments after the line are the side, the rounding and the distance. The line turns left,
  // so its right side is the outer one and gets an arc.
  const auto out = ParallelLine(line, 1, 5, 2);  // right of the line: the corner is outer
  ASSERT_GT(out.size(), 4u);
  // The first and last points belong to the shifted ends. Those between form the arc, and each
  // must lie 2 from the vertex at (10, 0).
  for (size_t i = 1; i + 1 < out.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(std::hypot(out[i].X - 10, out[i].Y - 0), 2, 1e-9);
  }
  EXPECT_NEAR(out.front().Y, -2, 1e-9);
  EXPECT_NEAR(out.back().X, 12, 1e-9);
  // A single point has no direction to shift from, so the result is empty.
  EXPECT_TRUE(ParallelLine({{0, 0}}, 1, 0, 1).empty());
}

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

TEST(ParallelToolTest, TheToolLeavesANewLineOfCoordinates) {
  ScopedHeadlessServices services;
  struct Row {
    const char* name;
    std::vector<TPointRec> line;
    // 0 is left and 1 is right, seen along the line.
    int side;
    std::vector<TPointRec> expected;  // empty: no output
  };
  const Row rows[] = {
      {"right of an edge", {{0, 0}, {10, 0}}, 1, {{0, -2}, {10, -2}}},
      {"left of an edge", {{0, 0}, {10, 0}}, 0, {{0, 2}, {10, 2}}},
      {"mitred inner corner", {{0, 0}, {10, 0}, {10, 10}}, 0, {{0, 2}, {8, 2}, {8, 10}}},
      {"one vertex", {{0, 0}}, 1, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* line = new TPolyLineElement();
    for (const TPointRec& p : row.line) line->AddXY(p.X, p.Y);
    auto* tool = new TParalel();
    tool->SetParams(row.side, 150, 2);  // rounding above 99 is held at 99
    tool->SetInput(line);
    tool->DoIt();
    EXPECT_DOUBLE_EQ(tool->Rounding, 99);
    // A line with one vertex gives no output at all, not an empty one, so null is checked before
    // the conversion.
    TEntity* out = tool->GetOutput() ? tool->GetOutput()->AsEntity() : nullptr;
    EXPECT_EQ(out == nullptr, row.expected.empty());
    if (out) {
      // The inner corner gives three points even with the rounding at 99: the shifted edges simply
      // meet at (8, 2), and no arc is added on that side.
      EXPECT_EQ(out->GetCount(), static_cast<int>(row.expected.size()));
      for (int i = 0; i < out->GetCount() && i < static_cast<int>(row.expected.size()); ++i) {
        auto* c = dynamic_cast<TCoordinate*>(out->GetElement(i));
        ASSERT_NE(c, nullptr);
        EXPECT_NEAR(c->GetX(), row.expected[static_cast<size_t>(i)].X, 1e-9) << i;
        EXPECT_NEAR(c->GetY(), row.expected[static_cast<size_t>(i)].Y, 1e-9) << i;
      }
      // The output is freed here apart from the tool and the input line, so each of the three is
      // released once.
      out->Free();
    }
    tool->Free();
    line->Free();
  }
}

}  // namespace
}  // namespace sulka
