// The check drawings of built areas, recorded on a surface of our own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "geometry/geometryclasses.h"
#include "geometry/spatial/areacheck.h"
#include "spatial_fixture.h"

namespace sulka::testing {
namespace {

// Writes each drawing call down as one line of text, so that a test can compare a whole drawing,
// order included, with a list of strings. DrawAreaCheck() receives the recorder as its surface and
// fills ops; a fresh recorder per drawing keeps the lists apart. A polygon is recorded by its
// vertex counts alone, the outer ring first and then its holes. The remaining tests cover which
// elements are handled at all and which are large enough and in view.
class Recorder : public IAreaCheckSurface {
 public:
  std::vector<std::string> ops;
  void SetBrush(int32_t color, bool clear) override { ops.push_back(fmt::format("brush {} {}", color, clear)); }
  void SetPen(int32_t color, int32_t width) override { ops.push_back(fmt::format("pen {} {}", color, width)); }
  void PolyPolygon(TAreaElement& area) override {
    std::vector<TPointRec> ring;
    area.GetPoints(ring);
    std::string s = fmt::format("poly {}", ring.size());
    if (THolesEntity* holes = area.GetHoles())
      for (TElement* e : holes->Children())
        if (auto* h = e ? e->As<TAreaElement>() : nullptr) {
          // The vector is used again for each hole; the expected "poly 4 4" holds because
          // GetPoints() replaces what was in it.
          h->GetPoints(ring);
          s += fmt::format(" {}", ring.size());
        }
    ops.push_back(s);
  }
  void MoveTo(double x, double y) override { ops.push_back(fmt::format("move {:g} {:g}", x, y)); }
  void LineTo(double x, double y) override { ops.push_back(fmt::format("line {:g} {:g}", x, y)); }
  void Beep() override { ops.push_back("beep"); }
};

// Four corners without repeating the first one, hence the "poly 4" in the expected drawings.
TAreaElement* Square(double x, double y, double s) {
  return Make<TAreaElement>({{x, y}, {x, y + s}, {x + s, y + s}, {x + s, y}});
}

// The cross for a reference point at (0, 0), with arms of 5 to each side. For the part at (5, 5)
// the same arms run from 0 to 10, as written out in the multi-area row.
const std::vector<std::string> kCross = {"pen 255 1", "move -5 0", "line 5 0", "move 0 -5", "line 0 5"};

TEST(AreaCheckTest, WhatEachKindOfAreaDraws) {
  struct Row {
    const char* name;
    // A plain function pointer, so the lambdas in the rows capture nothing and must return exactly
    // TAreaElement*; the multi-area row casts its result for that reason.
    TAreaElement* (*make)();
    bool outline;
    std::vector<std::string> ops;
  };
  auto withCross = [](std::vector<std::string> head) {
    head.insert(head.end(), kCross.begin(), kCross.end());
    return head;
  };
  const std::vector<Row> rows = {
      {"plain area filled, with a cross at its reference point",
       [] { return Square(0, 0, 10); }, false, withCross({"brush 16776960 false", "pen 0 1", "poly 4"})},
      {"area with a hole: both rings in one fill",
       [] {
         TAreaElement* a = Square(0, 0, 10);
         a->AddHole(Square(4, 4, 2));
         return a;
       },
       false, withCross({"brush 16776960 false", "pen 0 1", "poly 4 4"})},
      {"outline only: clear brush, no cross", [] { return Square(0, 0, 10); }, true,
       {"brush 16776960 true", "pen 16776960 1", "poly 4"}},
      {"multi-area part by part in the multi colour",
       [] {
         auto* m = new TMultiAreaElement();
         m->AddElement(Square(0, 0, 1));
         m->AddElement(Square(5, 5, 1));
         return static_cast<TAreaElement*>(m);
       },
       false,
       {"brush 255 false", "pen 0 1", "poly 4", "pen 255 1", "move -5 0", "line 5 0", "move 0 -5", "line 0 5",
        "brush 255 false", "pen 0 1", "poly 4", "pen 255 1", "move 0 5", "line 10 5", "move 5 0", "line 5 10"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Owned<TAreaElement> area(r.make());
    Recorder rec;
    TAreaCheckStyle style;
    // The other style members keep their defaults, and the colours and pen widths expected above
    // come from those.
    style.Outline = r.outline;
    DrawAreaCheck(area.get(), style, rec);
    EXPECT_EQ(rec.ops, r.ops);
  }
}

TEST(AreaCheckTest, ALineBoundedAreaIsDrawnThroughAPlainCopy) {
  Owned<TRectEntity> layer(new TRectEntity());
  // The two lines share both end points and together close a square of side 10.
  auto* a = Make<TPolyLineElement>({{0, 0}, {0, 10}, {10, 10}});
  auto* b = Make<TPolyLineElement>({{10, 10}, {10, 0}, {0, 0}});
  layer->AddElement(a);
  layer->AddElement(b);
  auto* area = new TPolyLineAreaElement();
  area->AddLine(a, true);
  area->AddLine(b, true);
  layer->AddElement(area);
  Recorder rec;
  TAreaCheckStyle style;
  style.Outline = true;
  DrawAreaCheck(area, style, rec);
  ASSERT_EQ(rec.ops.size(), 3u);
  // rfind() from position 0 matches at the start only, so this tests the prefix and leaves the
  // vertex count open.
  EXPECT_EQ(rec.ops[2].rfind("poly ", 0), 0u);
  EXPECT_EQ(layer->GetCount(), 3);  // the copy is gone again
}

TEST(AreaCheckTest, SmallOrOutsideAreasAreNotDrawn) {
  struct Row {
    const char* name;
    double side;
    TRectRec visible;
    bool drawn;
  };
  // Both limits are inclusive: a side of exactly 3 is drawn and 2.999 is not, and a square ending
  // at (10, 10) counts as visible in a rectangle that begins there.
  const std::vector<Row> rows = {
      {"large enough and visible", 3, {0, 0, 100, 100}, true},
      {"just under three pixels", 2.999, {0, 0, 100, 100}, false},
      {"outside the visible rectangle", 10, {50, 50, 100, 100}, false},
      {"touching the visible rectangle", 10, {10, 10, 100, 100}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Owned<TAreaElement> a(Square(0, 0, r.side));
    EXPECT_EQ(AreaCheckVisible(a.get(), 3, r.visible), r.drawn);
  }
  Owned<TAreaElement> a(Square(0, 0, 1));
  // Being handled depends on the kind of element, not its size: side 1 is below the limit of 3
  // used above and is still accepted.
  EXPECT_TRUE(AreaCheckHandles(a.get()));
  Owned<TPolyLineElement> l(Make<TPolyLineElement>({{0, 0}, {1, 1}}));
  EXPECT_FALSE(AreaCheckHandles(l.get()));
}

}  // namespace
}  // namespace sulka::testing
