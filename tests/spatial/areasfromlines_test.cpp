// Areas built from boundary lines: networks with known faces, the cleaning
// that nodes them first, and the faces' walk on large and broken networks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/faces.h"
#include "geometry/spatial/joinlines.h"
#include "geometry/spatial/nodes.h"
#include "geometry/spatial/qtree.h"
#include "spatial_fixture.h"

namespace sulka::testing {
namespace {

using Line = std::vector<XY>;

// A layer of lines that takes in split parts, as layers do.
TPolyLineString* Layer(const std::vector<Line>& lines) {
  auto* layer = new TPolyLineString();
  for (const Line& l : lines) layer->AddElement(MakeFrom<TPolyLineElement>(l));
  return layer;
}

struct Built {
  std::vector<double> areas;  // net areas, ascending
  int holes = 0;              // holes taken in by the areas
  std::vector<double> holeAreas;
};

Built Summarise(TElement* out) {
  Built r;
  auto* areas = out ? out->As<TAreaString>() : nullptr;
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
  std::sort(r.areas.begin(), r.areas.end());
  return r;
}

class AreasFromLinesTest : public SpatialWorldTest {
 protected:
  // Runs the whole pipeline on the layer; the output is the area string.
  TElement* Build(TPolyLineString* layer, double snap = 0) {
    tool = new TCreateAreasFromLinesTool();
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

Line Square(double x, double y, double s) { return {{x, y}, {x, y + s}, {x + s, y + s}, {x + s, y}, {x, y}}; }

struct NetworkCase {
  const char* name;
  std::vector<Line> lines;
  double snap;
  std::vector<double> areas;  // expected net areas, ascending
  int holes;
  // Snapped ends move onto their neighbours, so the faces change a little.
  double tolerance = 1e-9;
};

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
  const std::vector<NetworkCase> cases = {
      {"noded 3x3 grid", NodedGrid(3), 0, std::vector<double>(9, 1.0), 0},
      {"square of four lines meeting at the corners",
       {{{0, 0}, {0, 1}}, {{0, 1}, {1, 1}}, {{1, 1}, {1, 0}}, {{1, 0}, {0, 0}}}, 0, {1.0}, 0},
      {"dangles inside and outside a square",
       {Square(0, 0, 2), {{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}, {{1, 2}, {1, 1.5}}}, 0, {4.0}, 0},
      {"lines crossing without a vertex",
       {Square(0, 0, 2), {{-1, 1}, {3, 1}}, {{1, -1}, {1, 3}}}, 0, {1.0, 1.0, 1.0, 1.0}, 0},
      {"a line ending on a side without a vertex there",
       {Square(0, 0, 2), {{0, 1}, {2, 1}}}, 0, {2.0, 2.0}, 0},
      {"the same square drawn twice", {Square(0, 0, 1), Square(0, 0, 1)}, 0, {1.0}, 0},
      {"a square drawn twice the other way round",
       {Square(0, 0, 1), {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}}, 0, {1.0}, 0},
      {"a stretch overlapping one side",
       {Square(0, 0, 2), {{0, 0}, {1, 0}}, {{2, 0}, {1.5, 0}}}, 0, {4.0}, 0},
      {"ends missing each other by 0.005",
       {{{0, 0}, {0, 1}}, {{0.005, 1}, {1, 1}}, {{1, 0.995}, {1, 0}}, {{1.004, 0}, {0.003, 0}}}, 0, {1.0}, 0, 0.01},
      {"ends missing each other by 0.02 stay open",
       {{{0, 0}, {0, 1}}, {{0.02, 1}, {1, 1}}, {{1, 1}, {1, 0}}, {{1, 0}, {0, 0}}}, 0, {}, 0},
      {"ends 0.02 apart close with snap 0.03",
       {{{0, 0}, {0, 1}}, {{0.02, 1}, {1, 1}}, {{1, 1}, {1, 0}}, {{1, 0}, {0, 0}}}, 0.03, {1.0}, 0, 0.02},
      {"an island inside a square is its hole",
       {Square(0, 0, 10), Square(4, 4, 2)}, 0, {4.0, 96.0}, 1},
      {"nested rings: each ring is a hole of the next one out",
       {Square(0, 0, 10), Square(2, 2, 6), Square(4, 4, 2)}, 0, {4.0, 32.0, 64.0}, 2},
      {"an island goes to the square holding it, not its neighbour",
       {Square(0, 0, 4), Square(4, 0, 4), Square(5, 1, 1)}, 0, {1.0, 15.0, 16.0}, 1},
  };
  for (const NetworkCase& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<TPolyLineString> layer(Layer(c.lines));
    TElement* out = Build(layer.get(), c.snap);
    Built b = Summarise(out);
    EXPECT_EQ(b.areas.size(), c.areas.size()) << "face count";
    if (b.areas.size() == c.areas.size()) {
      for (size_t i = 0; i < c.areas.size(); ++i) {
        EXPECT_NEAR(b.areas[i], c.areas[i], c.tolerance) << "area " << i;
      }
    }
    EXPECT_EQ(b.holes, c.holes);
    for (double h : b.holeAreas) EXPECT_LT(h, 0);
    if (out) out->Free();
    tool->Free();
    tool = nullptr;
  }
}

}  // namespace
}  // namespace sulka::testing
