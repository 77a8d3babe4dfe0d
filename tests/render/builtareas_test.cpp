// Areas built from boundary lines in a process that draws: the drawing
// library puts each built area's label point inside the area, where the box
// centre of a bent area would fall outside it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "platform/ui.h"

namespace sulka {
namespace {

struct XY {
  double x, y;
};
using Line = std::vector<XY>;

TEST(BuiltAreasTest, EveryBuiltAreaGetsItsLabelPointInside) {
  struct Row {
    const char* name;
    std::vector<Line> lines;
    size_t areas;
  } rows[] = {
      {"square of four lines", {{{0, 0}, {0, 10}}, {{0, 10}, {10, 10}}, {{10, 10}, {10, 0}}, {{10, 0}, {0, 0}}}, 1},
      // The box centre (50, 50) lies in the opening of the C.
      {"C open to the right",
       {{{0, 0}, {100, 0}, {100, 10}, {10, 10}, {10, 90}, {100, 90}, {100, 100}, {0, 100}, {0, 0}}},
       1},
      // Two stands sharing a boundary; the left one is an L whose box centre
      // lies in the right one.
      {"L beside a square sharing the bend",
       {{{0, 0}, {100, 0}, {100, 40}}, {{100, 40}, {40, 40}, {40, 100}}, {{40, 100}, {0, 100}, {0, 0}},
        {{100, 40}, {100, 100}, {40, 100}}},
       2},
  };
  ASSERT_NE(GetAreaLabelPointPlacer(), nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScopedHeadlessServices services;
    auto* world = new TWorld();
    world->SetMainTool(new TTechnology());
    auto* layer = new TPolyLineString();
    for (const Line& l : r.lines) {
      auto* line = new TPolyLineElement();
      for (const XY& p : l) line->AddXY(p.x, p.y);
      line->RecalculateBoundsFromCoords();
      layer->AddElement(line);
    }
    auto* tool = new TCreateAreasFromLinesTool();
    tool->SetInput(layer);
    tool->DoIt();
    services.pump.ProcessMessages();
    auto* areas = tool->GetOutput() ? tool->GetOutput()->As<TAreaString>() : nullptr;
    EXPECT_NE(areas, nullptr);
    size_t seen = 0;
    if (areas)
      for (TElement* e : areas->Children()) {
        auto* a = e->As<TAreaElement>();
        if (!a) continue;
        ++seen;
        const double x = a->GetAbsRefX(), y = a->GetAbsRefY();
        EXPECT_TRUE(a->IsPointInside(x, y)) << "area of " << a->GetArea() << " has its point at " << x << " ; " << y;
      }
    EXPECT_EQ(seen, r.areas);
    if (TElement* out = tool->GetOutput()) out->Free();
    tool->Free();
    layer->Free();
    services.pump.ProcessMessages();
    world->Free();
  }
}

}  // namespace
}  // namespace sulka
