// Areas built from boundary lines: networks with known faces, the cleaning
// that nodes them first, and the faces' walk on large and broken networks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/faces.h"
#include "geometry/spatial/joinlines.h"
#include "geometry/spatial/labelplacer.h"
#include "geometry/spatial/nodes.h"
#include "geometry/spatial/qtree.h"
#include "spatial_fixture.h"

namespace sulka::testing {
namespace {

using Line = std::vector<XY>;

// Turns line networks into areas and checks the result in two ways. Where the faces are known in
// advance, Summarise() reduces the output to sorted numbers and a hole count; where two ways of
// building must agree, Shown() writes everything out as text and the texts are compared. Build()
// runs the two-step tool, cleaning first and then face building, and keeps it in the fixture. The
// output is freed by the tests, separately from the tool. The messages collect in main->seen,
// which has to be emptied before each run that is compared.
struct Built {
  std::vector<double> areas;  // net areas, ascending
  int holes = 0;              // holes taken in by the areas
  // The signed values from GetWholeArea(), which the network test expects to be negative for a
  // hole.
  std::vector<double> holeAreas;
};

Built Summarise(TElement* out) {
  Built r;
  auto* areas = out ? out->As<TAreaString>() : nullptr;
  // No output, or output of another kind, gives an empty result, which is what a network that
  // closes no face is compared with.
  if (!areas) return r;
  for (TElement* e : areas->Children()) {
    auto* a = e->As<TAreaElement>();
    if (!a) continue;
    r.areas.push_back(a->GetArea());
    if (THolesEntity* h = a->GetHoles())
      for (TElement* he : h->Children())
        if (auto* ha = he->As<TAreaElement>()) {
          ++r.holes;
          r.holeAreas.push_back(ha->GetWholeArea());
        }
  }
  // Sorted so that the expected values need not follow the order in which the faces are found.
  std::sort(r.areas.begin(), r.areas.end());
  return r;
}

// Holds the tool of the latest Build() so that TearDown() can free it when a test has not. A test
// that builds more than once must free the tool and reset the pointer in between, because Build()
// overwrites it.
class AreasFromLinesTest : public SpatialWorldTest {
 protected:
  // Runs the whole pipeline on the layer; the output is the area string.
  TElement* Build(TPolyLineString* layer, double snap = 0) {
    tool = new TCreateAreasFromLinesTool();
    // Step 0 is the cleaning, as the last test in the file confirms; the cast relies on it. A snap
    // of 0 leaves the tool's own distance in place.
    if (snap > 0) static_cast<TClearLines*>(tool->GetTool(0))->SnapDistance = snap;
    tool->SetInput(layer);
    tool->DoIt();
    Deliver();
    return tool->GetOutput();
  }
  void TearDown() override {
    if (tool) tool->Free();
    SpatialWorldTest::TearDown();
  }
  TCreateAreasFromLinesTool* tool = nullptr;
};

// The first corner is repeated at the end, since an open line would lack the fourth side.
Line SquareRing(double x, double y, double s) { return {{x, y}, {x, y + s}, {x + s, y + s}, {x + s, y}, {x, y}}; }

struct NetworkCase {
  const char* name;
  std::vector<Line> lines;
  double snap;
  std::vector<double> areas;  // expected net areas, ascending
  int holes;
  // Snapped ends move onto their neighbours, so the faces change a little.
  double tolerance = 1e-9;
};

// The line with every segment cut into N pieces along it.
Line Dense(const Line& l, int n) {
  // Each segment adds its pieces without its start point, so shared vertices appear once: a ring
  // of 5 points cut into 60 has 1 + 4 * 60 = 241 points. The line must have at least one point.
  Line out{l.front()};
  for (size_t i = 1; i < l.size(); ++i)
    for (int k = 1; k <= n; ++k)
      out.push_back({l[i - 1].x + (l[i].x - l[i - 1].x) * k / n, l[i - 1].y + (l[i].y - l[i - 1].y) * k / n});
  return out;
}

// Makes each unit edge of an n by n grid a line of its own, so the lines meet at their ends only.
// There are 2 * n * (n + 1) of them, 24 for n = 3, and they enclose n * n faces of area 1.
std::vector<Line> NodedGrid(int n) {
  std::vector<Line> lines;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j < n; ++j) {
      lines.push_back({{double(j), double(i)}, {double(j + 1), double(i)}});
      lines.push_back({{double(i), double(j)}, {double(i), double(j + 1)}});
    }
  return lines;
}

TEST_F(AreasFromLinesTest, NetworksGiveTheirKnownFaces) {
  // Areas are net of holes, and an island is also a face itself: rings of side 10, 6 and 2 give
  // 100 - 36 = 64, 36 - 4 = 32 and 4, with two holes. The line at y = 1.015 splits the square of
  // side 2 into 2 * 1.015 = 2.03 and 1.97; with vertices 1/30 apart it meets the sides between two
  // of them. With the tool's own snap distance a gap of 0.005 closes and one of 0.02 does not.
  const std::vector<NetworkCase> cases = {
      {"noded 3x3 grid", NodedGrid(3), 0, std::vector<double>(9, 1.0), 0},
      {"noded 12x12 grid, its ends spread over several buckets", NodedGrid(12), 0, std::vector<double>(144, 1.0), 0},
      {"square of four lines meeting at the corners",
       {{{0, 0}, {0, 1}}, {{0, 1}, {1, 1}}, {{1, 1}, {1, 0}}, {{1, 0}, {0, 0}}}, 0, {1.0}, 0},
      {"dangles inside and outside a square",
       {SquareRing(0, 0, 2), {{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}, {{1, 2}, {1, 1.5}}}, 0, {4.0}, 0},
      {"lines crossing without a vertex",
       {SquareRing(0, 0, 2), {{-1, 1}, {3, 1}}, {{1, -1}, {1, 3}}}, 0, {1.0, 1.0, 1.0, 1.0}, 0},
      {"long sides of many vertices crossed where they have none", {Dense(SquareRing(0, 0, 2), 60), {{-1, 1.015}, {3, 1.015}}},
       0, {1.97, 2.03}, 0, 1e-9},
      {"a line ending on a side without a vertex there",
       {SquareRing(0, 0, 2), {{0, 1}, {2, 1}}}, 0, {2.0, 2.0}, 0},
      {"the same square drawn twice", {SquareRing(0, 0, 1), SquareRing(0, 0, 1)}, 0, {1.0}, 0},
      {"a square drawn twice the other way round",
       {SquareRing(0, 0, 1), {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}}, 0, {1.0}, 0},
      {"a stretch overlapping one side",
       {SquareRing(0, 0, 2), {{0, 0}, {1, 0}}, {{2, 0}, {1.5, 0}}}, 0, {4.0}, 0},
      {"ends missing each other by 0.005",
       {{{0, 0}, {0, 1}}, {{0.005, 1}, {1, 1}}, {{1, 0.995}, {1, 0}}, {{1.004, 0}, {0.003, 0}}}, 0, {1.0}, 0, 0.01},
      {"ends missing each other by 0.02 stay open",
       {{{0, 0}, {0, 1}}, {{0.02, 1}, {1, 1}}, {{1, 1}, {1, 0}}, {{1, 0}, {0, 0}}}, 0, {}, 0},
      {"ends 0.02 apart close with snap 0.03",
       {{{0, 0}, {0, 1}}, {{0.02, 1}, {1, 1}}, {{1, 1}, {1, 0}}, {{1, 0}, {0, 0}}}, 0.03, {1.0}, 0, 0.02},
      {"an island inside a square is its hole",
       {SquareRing(0, 0, 10), SquareRing(4, 4, 2)}, 0, {4.0, 96.0}, 1},
      {"nested rings: each ring is a hole of the next one out",
       {SquareRing(0, 0, 10), SquareRing(2, 2, 6), SquareRing(4, 4, 2)}, 0, {4.0, 32.0, 64.0}, 2},
      {"an island goes to the square holding it, not its neighbour",
       {SquareRing(0, 0, 4), SquareRing(4, 0, 4), SquareRing(5, 1, 1)}, 0, {1.0, 15.0, 16.0}, 1},
  };
  for (const NetworkCase& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<TPolyLineString> layer(LineLayer(c.lines));
    TElement* out = Build(layer.get(), c.snap);
    Built b = Summarise(out);
    EXPECT_EQ(b.areas.size(), c.areas.size()) << "face count";
    // The sizes may differ after the failed check above, and indexing must not run past the
    // shorter list. Going on instead of stopping also lets the cleanup below run for each case.
    if (b.areas.size() == c.areas.size()) {
      for (size_t i = 0; i < c.areas.size(); ++i) {
        EXPECT_NEAR(b.areas[i], c.areas[i], c.tolerance) << "area " << i;
      }
    }
    EXPECT_EQ(b.holes, c.holes);
    for (double h : b.holeAreas) EXPECT_LT(h, 0);
    if (out) out->Free();
    tool->Free();
    // Reset so that TearDown() does not free the same tool a second time.
    tool = nullptr;
  }
}

// What a build shows, in the order it shows it: every area of the output
// with its value, label point, member lines (vertices in the order used)
// and holes; the lines of the layer after the cleaning; and the messages
// that reached the main tool.
std::string Shown(TElement* out, const TPolyLineString* layer, const std::vector<TGeoRecorder::Seen>& seen) {
  std::string s;
  const auto ring = [&](const TAreaElement* a) {
    // fmt prints a double with the shortest digits that read back as the same value, so even a
    // difference in the last bit makes the texts differ.
    s += fmt::format(" [{} {} {} {} {}", a->GetArea(), a->GetWholeArea(), a->GetAbsRefX(), a->GetAbsRefY(),
                     a->GetIsHole());
    if (const auto* lined = a->As<TPolyLineAreaElement>())
      for (int i = 0; i < lined->GetCount(); ++i) {
        const auto* l = lined->GetElement(i)->As<TPolyLineElement>();
        s += fmt::format(" {}:", lined->GetLineOrigin(i));
        // A member that is not a polyline leaves its origin in the text but no vertices.
        if (l)
          for (const TPointRec& p : l->Points()) s += fmt::format("{},{};", p.X, p.Y);
      }
    s += "]";
  };
  // Without an area string the text still holds the layer and the messages, so two runs that built
  // nothing can be compared too.
  if (auto* areas = out ? out->As<TAreaString>() : nullptr)
    for (TElement* e : areas->Children()) {
      auto* a = e->As<TAreaElement>();
      if (!a) continue;
      s += "\narea";
      ring(a);
      if (THolesEntity* h = a->GetHoles())
        for (TElement* he : h->Children())
          if (auto* ha = he->As<TAreaElement>()) ring(ha);
    }
  s += "\nlayer";
  for (TElement* e : layer->Children())
    if (auto* l = e->As<TPolyLineElement>()) {
      s += " (";
      for (const TPointRec& p : l->Points()) s += fmt::format("{},{};", p.X, p.Y);
      s += ")";
    }
  for (const TGeoRecorder::Seen& m : seen) s += fmt::format("\nmessage {} {}", m.code, m.text);
  return s;
}

// Lines that meet the others only end to end skip the full comparison; the
// areas, their label points, their order, the cleaned lines and the
// messages are those of the full comparison of every line, also where such
// lines lie among lines that the comparison changes.
TEST_F(AreasFromLinesTest, LinesMeetingOnlyEndToEndGiveWhatTheFullComparisonGives) {
  struct Case {
    const char* name;
    std::vector<Line> lines;
    std::vector<Line> fixed;
    double snap = 0;
  };
  std::vector<Line> grid = NodedGrid(4);
  // The flag puts the extra lines at the front of the layer. The case names pair the end of the
  // layer with "handled first" and the front with "handled last", so the same extra line is tried
  // in both positions.
  const auto with = [&](std::vector<Line> extra, bool first) {
    std::vector<Line> all = grid;
    all.insert(first ? all.begin() : all.end(), extra.begin(), extra.end());
    return all;
  };
  const std::vector<Case> cases = {
      {"a noded grid", grid, {}},
      {"a line ending inside another, handled first", with({{{1.5, 0}, {1.5, -1}}}, false), {}},
      {"a line ending inside another, handled last", with({{{1.5, 0}, {1.5, -1}}}, true), {}},
      {"a line ending on an inner vertex of another",
       {{{0, 0}, {1, 0}, {2, 0}}, {{2, 0}, {2, 1}, {0, 1}, {0, 0}}, {{1, 0}, {1, 1}}}, {}},
      {"lines touching in their interiors", with({{{0.5, 0.5}, {1, 1}, {1.5, 0.5}}}, false), {}},
      {"a line drawn twice", with({{{2, 2}, {3, 2}}}, false), {}},
      {"a line drawn twice the other way round", with({{{3, 2}, {2, 2}}}, true), {}},
      {"a line crossing the grid, handled first", with({{{-0.5, 0.5}, {4.5, 3.5}}}, false), {}},
      {"a line crossing the grid, handled last", with({{{-0.5, 0.5}, {4.5, 3.5}}}, true), {}},
      {"an end 0.005 off a corner", with({{{4.005, 4}, {5, 5}, {4, 5}, {4, 4}}}, false), {}},
      {"a line 0.015 along a side", with({{{0.2, 4.015}, {0.8, 4.015}}}, false), {}},
      {"a line with a segment shorter than the snap distance",
       with({{{4, 0}, {5, 0}, {5.004, 0}, {5, 1}, {4, 1}}}, false), {}},
      {"a closed line touching the grid at a corner", with({{{4, 4}, {5, 4}, {5, 5}, {4, 5}, {4, 4}}}, false), {}},
      {"fixed lines met end to end and crossed",
       {{{0, 0}, {0, 2}}, {{0, 2}, {2, 2}}, {{2, 2}, {2, 0}}, {{2, 0}, {0, 0}}},
       {{{0, 0}, {-1, -1}}, {{1, -1}, {1, 3}}}},
      {"ends missing each other by 0.02, closed with snap 0.03",
       {{{0, 0}, {0, 1}}, {{0.02, 1}, {1, 1}}, {{1, 1}, {1, 0}}, {{1, 0}, {0, 0}}}, {}, 0.03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string shown[2];
    // Run 0 makes the full comparison and run 1 takes the quick way; all else is set up alike.
    for (int quick = 0; quick < 2; ++quick) {
      // Built anew for each run, because the cleaning changes the lines of the layer it is given.
      Owned<TPolyLineString> layer(LineLayer(c.lines));
      Owned<TPolyLineString> fixed(LineLayer(c.fixed));
      // Messages left from the previous run would otherwise appear in this run's text.
      main->seen.clear();
      tool = new TCreateAreasFromLinesTool();
      auto* clear = static_cast<TClearLines*>(tool->GetTool(0));
      clear->QuickWay = quick == 1;
      if (c.snap > 0) clear->SnapDistance = c.snap;
      if (!c.fixed.empty()) clear->SetFixedLines(fixed.get());
      tool->SetInput(layer.get());
      tool->DoIt();
      Deliver();
      TElement* out = tool->GetOutput();
      // Taken before the output, the tool and the layer are freed, since the text is read from all
      // of them.
      shown[quick] = Shown(out, layer.get(), main->seen);
      if (out) out->Free();
      tool->Free();
      tool = nullptr;
    }
    EXPECT_EQ(shown[1], shown[0]);
    // Two equal texts that contain no area would show little, so each case must also build one.
    EXPECT_NE(shown[0].find("area"), std::string::npos);
  }
}

// The build goes through the area tree's areas as one list for the holes
// and the collection; the areas come out as the model walkers of those
// steps, run one after the other as tools, give them: same holes, same
// order, same label points, same messages.
TEST_F(AreasFromLinesTest, TheBuildGivesWhatItsStepsGiveRunAsWalkers) {
  std::vector<Line> lines = NodedGrid(5);
  // None of the rings touches a grid line or another ring, so the network needs no cleaning. Two
  // lie inside single cells, (0, 0) and (2, 3); the ring from -3 to 9 surrounds everything; the
  // last, from 7 to 8, lies inside that ring but beside the grid, which ends at 5.
  for (const Line& l : {SquareRing(0.25, 0.25, 0.5), SquareRing(2.2, 3.1, 0.3), SquareRing(-3, -3, 12), SquareRing(7, 0, 1)})
    lines.push_back(l);
  std::string shown[2];
  for (int byWalkers = 0; byWalkers < 2; ++byWalkers) {
    Owned<TPolyLineString> layer(LineLayer(lines));
    main->seen.clear();
    TElement* out = nullptr;
    if (!byWalkers) {
      // The second step is run alone here, without the cleaning, so that both ways start from the
      // same lines.
      Owned<TAreasFromClearLines> build(new TAreasFromClearLines());
      build->SetInput(layer.get());
      build->DoIt();
      out = build->GetOutput();
    } else {
      // From here each walker depends on what the one before left behind: the lines are read into
      // a tree of ends, nodes are put in and connected, single lines and direct relations are
      // removed, and only then are the faces made. The steps up to the faces work on the same tree
      // in ends.
      TReadLinesIntoQTree read;
      read.SetInput(layer.get());
      read.DoIt();
      Owned<TElement> ends(read.GetOutput());
      TPutNodesIntoQTree put;
      put.SetInput(ends.get());
      put.DoIt();
      TNodesConector con;
      con.MaxCoordsCount = 200;
      con.SetInput(ends.get());
      con.DoIt();
      TRemoveSingleLinesInQTree remove;
      remove.SetInput(ends.get());
      remove.DoIt();
      TDeleteDirectRelationsToLinesInQTree drop;
      drop.SetInput(ends.get());
      drop.DoIt();
      TCreateAreasForQTree faces;
      faces.SetInput(ends.get());
      faces.DoIt();
      // The faces come as a second tree; the holes are assigned in it before the areas are
      // collected.
      Owned<TElement> tree(faces.GetOutput());
      TSubAreaMakerInQTree holes;
      holes.SetInput(tree.get());
      holes.DoIt();
      auto* areas = new TAreaString();
      THledacPloch collect;
      // The collector fills a string supplied by the test, so its output must be set before
      // DoIt().
      collect.SetOutput(areas);
      collect.SetInput(tree.get());
      collect.DoIt();
      Owned<TAreaPointPlacer> placer(new TAreaPointPlacer());
      for (TElement* e : areas->Children()) {
        auto* a = e->As<TAreaElement>();
        // Label points are placed again only for areas that have taken in holes; the others keep
        // the point they came with.
        if (!a->GetHoles() || a->GetHoles()->IsEmpty()) continue;
        placer->SetInput(a);
        placer->DoIt();
      }
      // Both trees are freed at the end of this block, while the collected areas are still read by
      // Shown() below.
      out = areas;
    }
    Deliver();
    shown[byWalkers] = Shown(out, layer.get(), main->seen);
    if (out) out->Free();
  }
  EXPECT_EQ(shown[0], shown[1]);
  // The hole flag is followed by a space only when a member line comes after it, so this asks for
  // a hole that is made of lines.
  EXPECT_NE(shown[0].find(" true "), std::string::npos) << "no hole taken in";
}

TEST_F(AreasFromLinesTest, ATangleOfClosedLinesOnAQuarterGridIsFinished) {
  // Crossings computed next to segment ends once cut ever shorter pieces
  // whose rounded crossings were cut again, without end.
  std::mt19937 rng(12);
  std::uniform_real_distribution<double> coord(0, 10);
  std::uniform_int_distribution<int> vertices(2, 5);
  std::vector<Line> lines;
  for (int i = 0; i < 60; ++i) {
    Line l;
    const int n = vertices(rng);
    // Rounds to quarters, for example 3.37 * 4 = 13.48, then 13 / 4 = 3.25, which makes shared
    // vertices and overlapping stretches likely. With n = 2 the closed line runs out and back
    // along one segment.
    for (int k = 0; k < n; ++k) l.push_back({std::round(coord(rng) * 4) / 4, std::round(coord(rng) * 4) / 4});
    l.push_back(l.front());
    lines.push_back(l);
  }
  Owned<TPolyLineString> layer(LineLayer(lines));
  TElement* out = Build(layer.get());
  Built b = Summarise(out);
  EXPECT_GT(b.areas.size(), 1000u);
  double sum = 0;
  for (double a : b.areas) sum += a;
  EXPECT_GT(sum, 50);
  // All vertices lie in the square from 0 to 10, so net areas that do not overlap cannot add up to
  // more than 100; a face counted twice could.
  EXPECT_LE(sum, 100);
  if (out) out->Free();
}

TEST_F(AreasFromLinesTest, ThePipelineHoldsItsTwoStepsAlsoWhenReadFromAFile) {
  Owned<TCreateAreasFromLinesTool> made(new TCreateAreasFromLinesTool());
  ASSERT_EQ(made->ToolCount(), 2);
  // This order is what the casts of GetTool(0) in the other tests depend on.
  EXPECT_TRUE(made->GetTool(0)->Is<TClearLines>());
  EXPECT_TRUE(made->GetTool(1)->Is<TAreasFromClearLines>());
  const std::string file = (std::filesystem::temp_directory_path() / "sulka-areas-tool.fnr").string();
  auto* save = new TSave();
  save->SetPropertyText("FileName", file);
  save->SetInput(made.get());
  save->DoIt();
  save->Free();
  auto* load = new TLoad();
  load->SetPropertyText("FileName", file);
  load->DoIt();
  Owned<TElement> loaded(load->GetOutput());
  load->Free();
  std::filesystem::remove(file);
  // This local hides the fixture's tool, which stays null, so TearDown() frees nothing and loaded
  // alone owns the element.
  auto* tool = loaded.get() ? loaded->As<TCreateAreasFromLinesTool>() : nullptr;
  ASSERT_NE(tool, nullptr);
  // Still two: if reading added the stored steps to those the constructor had already made, there
  // would be four.
  EXPECT_EQ(tool->ToolCount(), 2);
}

}  // namespace
}  // namespace sulka::testing
