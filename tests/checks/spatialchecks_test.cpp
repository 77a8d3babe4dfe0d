/*
 * Runs the spatial and code page checks over small hand-made features and compares error number,
 * state, marker count and first marker with expected values. A table carries the simple cases: a
 * row gives a factory for the check, a function building its inputs inside a World, and the
 * results, and one parameterised test works through it. The World keeps layers, features and the
 * check itself in a single element tree, so freeing the root ends a case. The separate tests cover
 * what a row cannot express: lines left unchanged, page state carried from text to text, and
 * settings given by name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "checks/framework/checktool.h"
#include "checks/framework/codepagechecks.h"
#include "checks/framework/spatialchecks.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/qtree.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"

namespace sulka {
namespace {

using Pts = std::vector<TPointRec>;

// What a case builds its features into: a container with an interpret
// layer of points and one of lines, as a loaded project holds them.
struct World {
  // The one element the destructor frees, so whatever a case creates has to hang below it,
  // directly or through a collection.
  TRectEntity* root = nullptr;
  TPointCollection* points = nullptr;
  TPolyLineCollection* lines = nullptr;
  // Features put here lie outside both interpret layers, so a line in it is not one of the LIN
  // layer's lines.
  TGeometryElementCollection* other = nullptr;
  TInterpretLayer* pointLayer = nullptr;
  TInterpretLayer* lineLayer = nullptr;

  World() {
    root = new TRectEntity();
    pointLayer = new TInterpretLayer();
    pointLayer->LayerType = "PNT";
    lineLayer = new TInterpretLayer();
    // The point-to-line cases depend on this type: with it changed to "X" the check finds no lines
    // and passes points it would otherwise fail.
    lineLayer->LayerType = "LIN";
    root->SetNextElement(pointLayer);
    root->SetNextElement(lineLayer);
    points = new TPointCollection();
    pointLayer->SetNextElement(points);
    lines = new TPolyLineCollection();
    lineLayer->SetNextElement(lines);
    other = new TGeometryElementCollection();
    root->SetNextElement(other);
  }
  ~World() { root->Free(); }

  // Serves open lines as well as rings, since it adds just the given vertices and does not repeat
  // the first one at the end. The bounds come from the coordinates, so they are computed after the
  // last vertex. The result belongs to no element until the caller attaches it.
  template <class G>
  G* Ring(const Pts& pts) {
    auto* g = new G();
    for (const auto& p : pts) g->AddXY(p.X, p.Y);
    g->RecalculateBoundsFromCoords();
    return g;
  }
  // With no f given the feature is a plain TGeometryElement, which the point-to-line check does
  // not take for a block point even if its geometry is a point.
  TGeometryElement* Feature(TGeometry* g, TGeometryElement* f = nullptr) {
    if (!f) f = new TGeometryElement();
    f->SetGeometry(g);
    other->SetNextElement(f);
    return f;
  }
  TGeometryElement* Line(const Pts& pts) { return Feature(Ring<TPolyLineElement>(pts)); }
  // A block line feature of the "LIN" layer.
  TMavelLineElement* MapLine(const Pts& pts) {
    auto* f = new TMavelLineElement();
    f->SetGeometry(Ring<TPolyLineElement>(pts));
    lines->SetNextElement(f);
    return f;
  }
  // Each hole is a ring of its own, flagged as a hole before the outer ring takes it. The label
  // pointer is read only during the call, so cases may pass the address of a local; with null the
  // reference point stays as the constructor left it.
  TGeometryElement* Area(const Pts& ring, const std::vector<Pts>& holes = {}, const TPointRec* label = nullptr) {
    auto* a = Ring<TAreaElement>(ring);
    for (const Pts& h : holes) {
      auto* hole = Ring<TAreaElement>(h);
      hole->SetIsHole(true);
      a->AddHole(hole);
    }
    if (label) {
      a->SetAbsRefX(label->X);
      a->SetAbsRefY(label->Y);
    }
    return Feature(a);
  }
  // A point has no vertex list here: its position is given by the minimum corner of its bounds.
  TPointElement* PointGeometry(double x, double y) {
    auto* g = new TPointElement();
    g->SetMinX(x);
    g->SetMinY(y);
    return g;
  }
  TMavelPointElement* Point(double x, double y) {
    auto* f = new TMavelPointElement();
    f->SetGeometry(PointGeometry(x, y));
    points->SetNextElement(f);
    return f;
  }
  // The position is fixed at (1, 1), which puts the text sqrt(2) from a point at the origin; the
  // case of a text near a point counts on that distance. The page is a property of the feature,
  // while the characters sit in the geometry as UTF-8.
  TMavelTextElement* Text(const std::string& utf8, TCodePage page) {
    auto* t = new TTextElement();
    t->Text = utf8;
    t->SetX(1);
    t->SetY(1);
    auto* f = new TMavelTextElement();
    f->SetGeometry(t);
    f->CodePage = page;
    other->SetNextElement(f);
    return f;
  }
};

// The trailing fields describe the first marker only. A case that expects markers must put the
// feature behind the first marker last in its inputs, because the runner compares that marker's
// geometry with the last input's and then runs the same feature again.
struct SpatialCase {
  const char* label;
  std::function<TCheckTool*()> check;
  // The features the check runs over, in order; the last one's result is
  // what the case expects.
  std::function<std::vector<TElement*>(World&)> inputs;
  int32_t error;
  // With -1 the runner also leaves the marker's position uncompared, so x and y mean nothing in
  // such a row.
  int32_t state;  // -1: not a located check
  int markers;
  std::string name;  // the first marker's name ("" with no marker)
  double x = 0, y = 0;  // the first marker's position
};

// Returns a factory rather than a check, because the table is built once and shared while every
// case needs a fresh check that its own World can own. The set callback runs last and can
// therefore override the defaults. ErrorCode 77 differs from the 5xxx and 6xxx numbers the located
// checks put in Error, so the two cannot be mistaken for each other.
template <class C>
std::function<TCheckTool*()> Make(std::function<void(C&)> set = nullptr, bool full = false) {
  return [set, full]() -> TCheckTool* {
    auto* c = new C();
    c->SetName(C::StaticClass().Name);
    c->ErrorCode = 77;
    c->FullCheck = full;
    c->CreateErrorElements = true;
    if (set) set(*c);
    return c;
  };
}

// The angles as the engine's arc cosine gives them (a little off pi / 2
// and pi): markers are named by the measured value.
const double kRight = GeoMath::VectorsAngle({0, 0}, {10, 0}, {10, 10});
const double kStraight = GeoMath::VectorsAngle({0, 0}, {10, 0}, {20, 0});
const double kThird = std::numbers::pi / 3;

// Marker names are compared as text, so expected values go through the same number formatting as
// the rest of the program instead of being typed in as literals.
std::string V(double v) { return FloatToStr(v); }

// Byte 0xAC ("Č" in page 852) is no letter of page 1250 or Kamenický; 0x9F
// ("č" in 852) is "ť" in Kamenický; 0x9E ("ž" in 1250) is "Ř" in Kamenický
// and no letter of page 852.
const std::vector<SpatialCase>& Cases() {
  // Built on the first call and kept, so an index means the same row in the test body and in the
  // name generator.
  static const std::vector<SpatialCase> cases = {
      // --- vertex angles ---
      {"right angle below MinValue 1.6", Make<TCheckPolyAngle>([](auto& c) { c.MinValue = 1.6, c.MaxValue = 4; }),
       [](World& w) { return std::vector<TElement*>{w.Line({{0, 0}, {10, 0}, {10, 10}})}; }, 5001, 1, 1, V(kRight),
       10, 0},
      {"right angle inside an outside range", Make<TCheckPolyAngle>([](auto& c) {
         // The range is forbidden here instead of required: the right angle, about 1.571, lies
         // between 1.5 and 1.7 and fails with a number and state of its own, 5003 and 3.
         c.OutSide = true, c.MinValue = 1.5, c.MaxValue = 1.7;
       }),
       [](World& w) { return std::vector<TElement*>{w.Line({{0, 0}, {10, 0}, {10, 10}})}; }, 5003, 3, 1, V(kRight),
       10, 0},
      {"right angle above MaxValue", Make<TCheckPolyAngle>([](auto& c) { c.MinValue = 0, c.MaxValue = 1; }),
       [](World& w) { return std::vector<TElement*>{w.Line({{0, 0}, {10, 0}, {10, 10}})}; }, 5002, 2, 1, V(kRight),
       10, 0},
      {"angle on the bound passes", Make<TCheckPolyAngle>([](auto& c) { c.MinValue = kRight, c.MaxValue = 4; }),
       [](World& w) { return std::vector<TElement*>{w.Line({{0, 0}, {10, 0}, {10, 10}})}; }, 0, 0, 0, "", 0, 0},
      {"two vertices have no angle", Make<TCheckPolyAngle>([](auto& c) { c.MinValue = 4, c.MaxValue = 5; }),
       [](World& w) { return std::vector<TElement*>{w.Line({{0, 0}, {10, 0}})}; }, 0, 0, 0, "", 0, 0},
      {"a zero leg gives angle 0", Make<TCheckPolyAngle>([](auto& c) { c.MinValue = 0.1, c.MaxValue = 4; }),
       [](World& w) { return std::vector<TElement*>{w.Line({{0, 0}, {0, 0}, {5, 0}})}; }, 5001, 1, 1, V(0), 0, 0},
      {"triangle: all three angles (full check)",
       Make<TCheckPolyAngle>([](auto& c) { c.MinValue = 1.1, c.MaxValue = 4; }, true),
       [](World& w) { return std::vector<TElement*>{w.Area({{0, 0}, {10, 0}, {5, 10 * std::sin(kThird)}})}; },
       5001, 1, 3, V(GeoMath::VectorsAngle({0, 0}, {10, 0}, {5, 10 * std::sin(kThird)})), 10, 0},
      {"triangle: the ring ends at the first fault",
       Make<TCheckPolyAngle>([](auto& c) { c.MinValue = 1.1, c.MaxValue = 4; }),
       [](World& w) { return std::vector<TElement*>{w.Area({{0, 0}, {10, 0}, {5, 10 * std::sin(kThird)}})}; },
       5001, 1, 1, V(GeoMath::VectorsAngle({0, 0}, {10, 0}, {5, 10 * std::sin(kThird)})), 10, 0},
      {"a hole is examined after its ring", Make<TCheckPolyAngle>([](auto& c) { c.MinValue = 1.6, c.MaxValue = 4; }),
       [](World& w) {
         // All eight corners are about 1.571, below 1.6, yet two markers are expected: without the
         // full check each ring stops at its first fault, and the hole is still examined after the
         // outer ring has failed. The first marker is at (10, 0), the second vertex, where the
         // first angle is measured.
         return std::vector<TElement*>{
             w.Area({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{4, 4}, {6, 4}, {6, 6}, {4, 6}}})};
       },
       5001, 1, 2, V(kRight), 10, 0},
      {"a three-vertex line: one angle",
       Make<TCheckPolyAngle>([](auto& c) { c.MinValue = 4, c.MaxValue = 5; }, true),
       [](World& w) { return std::vector<TElement*>{w.Line({{0, 0}, {10, 0}, {20, 0}})}; }, 5001, 1, 1,
       V(kStraight), 10, 0},
      // --- segment lengths ---
      {"a zero-length segment at its first vertex",
       Make<TCheckPolyDistance>([](auto& c) { c.MinValue = 0.01, c.MaxValue = 100; }),
       [](World& w) { return std::vector<TElement*>{w.Line({{0, 0}, {5, 0}, {5, 0}, {9, 0}})}; }, 5011, 1, 1, V(0),
       5, 0},
      {"too long", Make<TCheckPolyDistance>([](auto& c) { c.MinValue = 0, c.MaxValue = 3; }, true),
       [](World& w) { return std::vector<TElement*>{w.Line({{0, 0}, {5, 0}, {7, 0}, {11, 0}})}; }, 5012, 2, 2, V(5),
       0, 0},
      {"a ring's closing edge is not measured",
       Make<TCheckPolyDistance>([](auto& c) { c.MinValue = 0, c.MaxValue = 1.2; }),
       [](World& w) { return std::vector<TElement*>{w.Area({{0, 0}, {1, 0}, {1, 1}})}; }, 0, 0, 0, "", 0, 0},
      {"a single vertex has no segment", Make<TCheckPolyDistance>([](auto& c) { c.MinValue = 1, c.MaxValue = 2; }),
       [](World& w) { return std::vector<TElement*>{w.Line({{0, 0}})}; }, 0, 0, 0, "", 0, 0},
      // --- overlays: the comparator tells, no marker is left ---
      {"the first line passes", Make<TCheckPolyLineOverlay>([](auto& c) { c.Tolerance = 0.01; }),
       [](World& w) { return std::vector<TElement*>{w.Line({{0, 0}, {10, 0}})}; }, 0, 0, 0, "", 0, 0},
      {"apart lines pass", Make<TCheckPolyLineOverlay>([](auto& c) { c.Tolerance = 0.01; }),
       [](World& w) {
         return std::vector<TElement*>{w.Line({{0, 0}, {10, 0}}), w.Line({{0, 5}, {10, 5}})};
       },
       0, 0, 0, "", 0, 0},
      {"a crossing line fails unmarked", Make<TCheckPolyLineOverlay>([](auto& c) { c.Tolerance = 0.01; }),
       [](World& w) {
         // The lines cross at (5, 0), inside both of them and at no vertex of either.
         return std::vector<TElement*>{w.Line({{0, 0}, {10, 0}}), w.Line({{5, -5}, {5, 5}})};
       },
       5021, 1, 0, "", 0, 0},
      {"lines meeting end to end pass", Make<TCheckPolyLineOverlay>([](auto& c) { c.Tolerance = 0.01; }),
       [](World& w) {
         // The only shared place is (10, 0), an end of both lines, and that does not count as an
         // overlay.
         return std::vector<TElement*>{w.Line({{0, 0}, {10, 0}}), w.Line({{10, 0}, {10, 10}})};
       },
       0, 0, 0, "", 0, 0},
      {"a line repeating an earlier one", Make<TCheckPolyLineOverlay>([](auto& c) { c.Tolerance = 0.01; }),
       [](World& w) {
         return std::vector<TElement*>{w.Line({{0, 0}, {10, 0}}), w.Line({{0, 0}, {10, 0}})};
       },
       5021, 1, 0, "", 0, 0},
      {"a line overlapping part of an earlier one", Make<TCheckPolyLineOverlay>([](auto& c) { c.Tolerance = 0.01; }),
       [](World& w) {
         // The common stretch runs from x = 5 to x = 10; neither line contains the other.
         return std::vector<TElement*>{w.Line({{0, 0}, {10, 0}}), w.Line({{5, 0}, {15, 0}})};
       },
       5021, 1, 0, "", 0, 0},
      {"a line crossing itself", Make<TCheckPolyLineOverlay>([](auto& c) { c.Tolerance = 0.01; }),
       [](World& w) {
         // The first line lies far away, so only the second line's own shape can fail it: its last
         // segment, from (10, 10) to (5, -5), crosses the first one at about (6.67, 0).
         return std::vector<TElement*>{w.Line({{100, 100}, {101, 100}}),
                                       w.Line({{0, 0}, {10, 0}, {10, 10}, {5, -5}})};
       },
       5021, 1, 0, "", 0, 0},
      // --- points near points ---
      {"exactly Tolerance apart passes", Make<TCheckPointPointDistance>([](auto& c) { c.Tolerance = 2; }),
       [](World& w) { return std::vector<TElement*>{w.Point(0, 0), w.Point(2, 0)}; }, 0, 0, 0, "", 0, 0},
      {"nearer fails at the later point", Make<TCheckPointPointDistance>([](auto& c) { c.Tolerance = 2; }),
       [](World& w) { return std::vector<TElement*>{w.Point(0, 0), w.Point(1.5, 0)}; }, 6021, 1, 1, V(1.5), 1.5, 0},
      {"a text near a point", Make<TCheckPointPointDistance>([](auto& c) { c.Tolerance = 2; }),
       [](World& w) { return std::vector<TElement*>{w.Point(0, 0), w.Text("a", TCodePage::cpWindows)}; }, 6021, 1,
       1, V(std::sqrt(2.0)), 1, 1},
      {"a line is no point", Make<TCheckPointPointDistance>([](auto& c) { c.Tolerance = 2; }),
       [](World& w) { return std::vector<TElement*>{w.Point(0, 0), w.Line({{0, 0}, {1, 0}})}; }, 0, 0, 0, "", 0, 0},
      // --- points and lines ---
      {"a point on a line of the LIN layer", Make<TCheckPointLineDistance>([](auto& c) { c.Tolerance = 0.5; }),
       [](World& w) {
         // The line is only placed in the LIN layer and is not an input; the check has to find it
         // by itself. The point is 0.2 from it, within the tolerance of 0.5.
         w.MapLine({{0, 0}, {10, 0}});
         return std::vector<TElement*>{w.Point(5, 0.2)};
       },
       6021, 1, 1, V(0), 5, 0.2},
      {"a point off the lines passes", Make<TCheckPointLineDistance>([](auto& c) { c.Tolerance = 0.5; }),
       [](World& w) {
         w.MapLine({{0, 0}, {10, 0}});
         return std::vector<TElement*>{w.Point(5, 3)};
       },
       0, 0, 0, "", 0, 0},
      {"InTolerance: a point off every line", Make<TCheckPointLineDistance>([](auto& c) {
         // InTolerance turns the rule round: being near a line is now required, and a point
         // farther away than the tolerance is the fault.
         c.Tolerance = 0.5, c.InTolerance = true;
       }),
       [](World& w) {
         w.MapLine({{0, 0}, {10, 0}});
         // The marker count covers both points, so a count of one at (5, 3) also proves that the
         // point 0.2 from the line was left unmarked.
         return std::vector<TElement*>{w.Point(5, 0.2), w.Point(5, 3)};
       },
       6021, 1, 1, V(0), 5, 3},
      {"no line layer: passes", Make<TCheckPointLineDistance>([](auto& c) { c.Tolerance = 0.5, c.InTolerance = true; }),
       [](World& w) {
         // InTolerance is on and there is no line near the point, so this would fail if a missing
         // layer were treated like an empty one.
         w.lineLayer->LayerType = "X";
         return std::vector<TElement*>{w.Point(5, 0)};
       },
       0, 0, 0, "", 0, 0},
      {"Lines given: not the layer's", Make<TCheckPointLineDistance>([](auto& c) { c.Tolerance = 0.5; }),
       [](World& w) {
         // This line runs under the first point, (5, 0). If the check still looked at the layer
         // after being given its own lines, that point would be marked as well and the count would
         // be two.
         w.MapLine({{0, 0}, {10, 0}});
         auto* own = new TPolyLineCollection();
         w.root->SetNextElement(own);
         auto* f = new TMavelLineElement();
         f->SetGeometry(w.Ring<TPolyLineElement>({{0, 10}, {10, 10}}));
         own->SetNextElement(f);
         // The collection comes first because the runner hands it to SetLines instead of checking
         // it, and that has to happen before the points are run.
         return std::vector<TElement*>{own, w.Point(5, 0), w.Point(5, 10)};
       },
       6021, 1, 1, V(0), 5, 10},
      {"the filter passes a point of another value", Make<TCheckPointLineDistance>([](auto& c) {
         // The point lies exactly on the line, so only the property filter can make it pass.
         c.Tolerance = 0.5, c.SetPropertyName("ID"), c.SetValuesString("5");
       }),
       [](World& w) {
         w.MapLine({{0, 0}, {10, 0}});
         return std::vector<TElement*>{w.Point(5, 0)};
       },
       0, 0, 0, "", 0, 0},
      {"a plain feature is no block point", Make<TCheckPointLineDistance>([](auto& c) { c.Tolerance = 0.5; }),
       [](World& w) {
         w.MapLine({{0, 0}, {10, 0}});
         // The geometry is a point on the line, just as in the failing case, but the feature is
         // not a TMavelPointElement.
         return std::vector<TElement*>{w.Feature(w.PointGeometry(5, 0))};
       },
       0, 0, 0, "", 0, 0},
      // --- label points ---
      {"a label point inside passes", Make<TCheckAreaPointInside>(),
       [](World& w) {
         const TPointRec at{2, 2};
         // The label point (2, 2) is inside the square and clear of the hole, which spans 4 to 6
         // both ways.
         return std::vector<TElement*>{w.Area({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{4, 4}, {6, 4}, {6, 6}, {4, 6}}}, &at)};
       },
       0, 0, 0, "", 0, 0},
      {"a label point in a hole", Make<TCheckAreaPointInside>(),
       [](World& w) {
         // The centre of the hole is still inside the outer ring, so a test of that ring alone
         // would let it pass.
         const TPointRec at{5, 5};
         return std::vector<TElement*>{w.Area({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{4, 4}, {6, 4}, {6, 6}, {4, 6}}}, &at)};
       },
       6001, 1, 1, " X: " + V(5) + " Y: " + V(5), 5, 5},
      {"a label point outside the ring", Make<TCheckAreaPointInside>(),
       [](World& w) {
         // The ring's slanted side is x + y = 10 and the label's sum is 19, so it is outside; it
         // is still within the bounding box, so comparing bounds would not be enough.
         const TPointRec at{9.5, 9.5};
         return std::vector<TElement*>{w.Area({{0, 0}, {10, 0}, {0, 10}}, {}, &at)};
       },
       6001, 1, 1, " X: " + V(9.5) + " Y: " + V(9.5), 9.5, 9.5},
      {"a line has no label point to test", Make<TCheckAreaPointInside>(),
       [](World& w) { return std::vector<TElement*>{w.Line({{0, 0}, {10, 0}})}; }, 0, 0, 0, "", 0, 0},
      // --- code pages ---
      {"ASCII fits every page", Make<TCheckTextCodePage>([](auto& c) { c.CodePage = 0; }),
       [](World& w) { return std::vector<TElement*>{w.Text("Les 12a", TCodePage::cpLatin2)}; }, 0, -1, 0, "", 0, 0},
      {"a page 852 text expected as 1250", Make<TCheckTextCodePage>([](auto& c) { c.CodePage = 1250; }),
       [](World& w) { return std::vector<TElement*>{w.Text("Č", TCodePage::cpLatin2)}; }, 77, -1, 1,
       "Má být [1250] je [852]", 0, 0},
      {"the real pages only", Make<TCheckTextCodePage>([](auto& c) { c.CodePage = 1250, c.RealCPOnly = true; }),
       [](World& w) { return std::vector<TElement*>{w.Text("č", TCodePage::cpLatin2)}; }, 77, -1, 1, "cp [852][Kam]", 0,
       0},
      {"a page 1250 text passes 1250", Make<TCheckTextCodePage>([](auto& c) { c.CodePage = 1250; }),
       [](World& w) { return std::vector<TElement*>{w.Text("Žďár", TCodePage::cpWindows)}; }, 0, -1, 0, "", 0, 0},
      {"expected plain", Make<TCheckTextCodePage>([](auto& c) { c.CodePage = 0; }),
       [](World& w) { return std::vector<TElement*>{w.Text("ž", TCodePage::cpWindows)}; }, 77, -1, 1,
       "Má být [IBM] je [1250][Kam]", 0, 0},
      {"a text without geometry passes", Make<TCheckTextCodePage>([](auto& c) { c.CodePage = 1250; }),
       [](World& w) {
         auto* t = w.Text("č", TCodePage::cpLatin2);
         // The same character in the same page fails 1250 when the geometry is present. The
         // characters live in the geometry, so without it there is nothing to test.
         t->SetGeometry(nullptr);
         return std::vector<TElement*>{t};
       },
       0, -1, 0, "", 0, 0},
      {"auto page: the next text is tested against the page seen",
       Make<TCheckTextCodePage>([](auto& c) { c.SetAutoCodePage(true); }),
       [](World& w) { return std::vector<TElement*>{w.Text("č", TCodePage::cpLatin2), w.Text("č", TCodePage::cpLatin2)}; },
       0, -1, 0, "", 0, 0},
      {"a property text: the first page that fits", Make<TCheckGeometryElementCodePage>([](auto& c) {
         c.CodePage = 852, c.PropertyName = "Name";
       }),
       [](World& w) {
         auto* f = w.Line({{0, 0}, {1, 0}});
         // The name is the text under test, and it also appears after the colon in the expected
         // marker name.
         f->SetName("ž");
         return std::vector<TElement*>{f};
       },
       77, -1, 1, "Má být [852] je [1250]: ž", 0, 0},
      {"an empty property passes", Make<TCheckGeometryElementCodePage>([](auto& c) {
         c.CodePage = 852, c.PropertyName = "Name";
       }),
       [](World& w) { return std::vector<TElement*>{w.Line({{0, 0}, {1, 0}})}; }, 0, -1, 0, "", 0, 0},
  };
  return cases;
}

// The parameter is a row index, not the row, so the body and the name generator both look the row
// up in Cases().
class SpatialChecks : public ::testing::TestWithParam<size_t> {};

TEST_P(SpatialChecks, SpatialCase) {
  const SpatialCase& c = Cases()[GetParam()];
  SCOPED_TRACE(c.label);
  World w;
  TCheckTool* check = c.check();
  // Root takes the check over, so it sits in the same tree as the layers and is freed with the
  // World.
  w.root->SetNextElement(check);
  std::vector<TElement*> inputs = c.inputs(w);
  for (TElement* input : inputs) {
    // A collection of lines among the inputs is a setting for the point-to-line check, not a
    // feature, so it is handed over and no run is made for it.
    if (auto* lines = input->As<TPolyLineCollection>(); lines && check->Is<TCheckPointLineDistance>()) {
      check->As<TCheckPointLineDistance>()->SetLines(lines);
      continue;
    }
    check->SetInput(input);
    check->DoIt();
  }
  // Error is read after the last run, whereas the marker count further down adds up over all
  // inputs.
  EXPECT_EQ(check->Error, c.error);
  // The cast gives null for the code page checks, which have no State to compare.
  if (auto* located = check->As<TCheckSpaceEntity>()) {
    EXPECT_EQ(located->State, c.state);
  }
  // The collection is null as long as no marker has been made, so null counts as zero.
  TErrorElementCollection* errors = check->ErrorsIfAny();
  const int markers = errors ? errors->GetCount() : 0;
  // A wrong count has to end the test here, because the lines below read the first marker.
  ASSERT_EQ(markers, c.markers);
  if (markers == 0) return;
  auto* first = errors->GetElement(0)->As<TErrorGeometryElement>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetName(), c.name);
  // The marker carries the ErrorCode set by Make, even when the check's own Error is a number such
  // as 5001.
  EXPECT_EQ(first->ErrorCode, 77);
  if (c.state >= 0) {
    EXPECT_DOUBLE_EQ(first->ErrX, c.x);
    EXPECT_DOUBLE_EQ(first->ErrY, c.y);
  }
  // The marker holds the feature's own geometry.
  auto* feature = inputs.back()->As<TGeometryElement>();
  // Compares pointers, not coordinates: a copy of the geometry would fail.
  EXPECT_EQ(first->GetGeometry(), feature->GetGeometry());

  // A second run over the faulty feature marks nothing again. (Only over
  // that one: the checks with a tree would rightly find the earlier
  // features too near the later ones now.)
  check->SetInput(inputs.back());
  check->DoIt();
  EXPECT_EQ(check->Error, c.error);
  // The collection fetched before the second run is read again, so an added marker would show up
  // here.
  EXPECT_EQ(errors->GetCount(), markers);
}

// The range excludes its upper end, so each row becomes one test and a new row is picked up
// without a change here.
INSTANTIATE_TEST_SUITE_P(Table, SpatialChecks, ::testing::Range<size_t>(0, Cases().size()),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so "right
                           // angle below MinValue 1.6" becomes "right_angle_below_MinValue_1_6".
                           // Labels must still differ after this replacement, as duplicate test
                           // names are rejected. The cast to unsigned char is needed because
                           // isalnum is undefined for negative values.
                           std::string n;
                           for (char ch : std::string(Cases()[info.param].label))
                             n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

// The comparator moves and inserts vertices of the lines it compares: the
// overlay check compares copies, so the map's lines stay as they were.
TEST(SpatialChecksOverlay, LeavesTheMapLinesAsTheyWere) {
  World w;
  auto* check = new TCheckPolyLineOverlay();
  w.root->SetNextElement(check);
  // The tolerance is wide on purpose: the middle vertex of b is 0.2 from a, near enough for the
  // comparator to have a reason to move it.
  check->Tolerance = 0.5;
  // Neither a nor c has a vertex where b crosses, so a vertex inserted into the original would
  // raise its count from 2 to 3.
  auto* a = w.Line({{0, 0}, {10, 0}});
  auto* b = w.Line({{5, -5}, {5, 0.2}, {5, 5}});
  auto* c = w.Line({{0, 0}, {10, 0}});
  for (TElement* f : {a, b, c}) {
    check->SetInput(f);
    check->DoIt();
  }
  // This is the result for c, which repeats a.
  EXPECT_EQ(check->Error, 5021);
  auto pts = [](TGeometryElement* f) {
    std::vector<TPointRec> out;
    f->GetGeometry()->As<TPolyElement>()->GetPoints(out);
    return out.size();
  };
  EXPECT_EQ(pts(a), 2u);
  EXPECT_EQ(pts(b), 3u);
  EXPECT_EQ(pts(c), 2u);
  // A moved vertex leaves the count alone, so its coordinate is compared too.
  EXPECT_DOUBLE_EQ(b->GetGeometry()->As<TPolyElement>()->GetCoordY(1), 0.2);
  // The tree holds one line for each feature tested; no marker is made.
  ASSERT_NE(check->GetQTree(), nullptr);
  EXPECT_EQ(check->ErrorsIfAny(), nullptr);
  EXPECT_EQ(check->GetErrorMsg(), " sour:" + check->GetPositionText());
}

TEST(SpatialChecksCodePage, PagesSeenAndAutomaticPage) {
  World w;
  auto* check = new TCheckTextCodePage();
  w.root->SetNextElement(check);
  check->CodePage = 1250;
  check->SetInput(w.Text("Les", TCodePage::cpLatin2));
  check->DoIt();
  EXPECT_EQ(check->Error, 0);
  // The plain text fits any page and passes, yet its feature is marked 852 while 1250 is expected.
  // MultiCp and ErrCodePage record that difference even though Error is 0.
  EXPECT_TRUE(check->MultiCp);
  EXPECT_EQ(check->ErrCodePage, 852);

  // Automatic: the first text sets the page, a later one of another page
  // is tested against it.
  check->SetPropertyText("AutoCodePage", "TRUE");
  EXPECT_EQ(check->CodePage, -1);
  EXPECT_FALSE(check->MultiCp);
  check->SetInput(w.Text("ř", TCodePage::cpWindows));
  check->DoIt();
  EXPECT_EQ(check->CodePage, 1250);
  EXPECT_FALSE(check->MultiCp);
  check->SetInput(w.Text("Č", TCodePage::cpLatin2));
  check->DoIt();
  EXPECT_TRUE(check->MultiCp);
  // The page has followed the text from 1250 to 852 and Error is 0, so in automatic mode it is
  // MultiCp that tells that pages are mixed.
  EXPECT_EQ(check->CodePage, 852);
  EXPECT_EQ(check->Error, 0);

  // A stored page byte the block format does not know reads as -1.
  EXPECT_EQ(TextCodePageNumber(7), -1);
}

// The settings go in as text, the way a script gives them. Page 0 stands for plain text and shows
// as [IBM] in the message, which is put together from the expected page, the page found and the
// property's value.
TEST(SpatialChecksCodePage, PropertyTextNamesTheFirstPageThatFits) {
  World w;
  auto* check = new TCheckGeometryElementCodePage();
  w.root->SetNextElement(check);
  check->SetPropertyText("CodePage", "0");
  check->SetPropertyText("PropertyName", "Name");
  check->ErrorCode = 9;
  auto* f = w.Line({{0, 0}, {1, 0}});
  f->SetName("Černá");
  check->SetInput(f);
  check->DoIt();
  // Unlike the located checks, this one reports the configured ErrorCode itself as Error.
  EXPECT_EQ(check->Error, 9);
  EXPECT_EQ(check->ErrCodePage, 1250);
  EXPECT_EQ(check->GetPropertyText("ErrorMsg"), "Má být [IBM] je [1250]: Černá");
}

// Scripts reach every setting by name.
TEST(SpatialChecksScripts, SettingsByName) {
  World w;
  auto* check = new TCheckPointLineDistance();
  w.root->SetNextElement(check);
  // A decimal comma is accepted: "0,5" reads as 0.5.
  check->SetPropertyText("Tolerance", "0,5");
  check->SetPropertyText("InTolerance", "TRUE");
  check->SetPropertyText("Exclude", "TRUE");
  check->SetPropertyText("PropertyName", "Druh");
  // The list is parsed, not stored as typed: the blank and the entry that is no number are
  // dropped, so it reads back as "1,2,3".
  check->SetPropertyText("ValuesString", "1, 2,x,3");
  EXPECT_DOUBLE_EQ(check->Tolerance, 0.5);
  EXPECT_TRUE(check->InTolerance);
  EXPECT_EQ(check->GetPropertyText("ValuesString"), "1,2,3");
  EXPECT_EQ(check->GetPropertyText("PropertyName"), "Druh");
  EXPECT_EQ(check->GetPropertyText("Exclude"), "True");
  // A check can be created by name only if its class is in the catalogue, so a new check class
  // belongs in this list as well.
  for (const char* name : {"TCheckPolyAngle", "TCheckPolyDistance", "TCheckPolyLineOverlay", "TCheckPointPointDistance",
                           "TCheckPointLineDistance", "TCheckAreaPointInside", "TCheckTextCodePage",
                           "TCheckGeometryElementCodePage"})
    EXPECT_NE(FindElementClass(name), nullptr) << name;
}

}  // namespace
}  // namespace sulka
