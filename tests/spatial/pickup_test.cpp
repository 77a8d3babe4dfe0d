// The pick-up walkers: which kinds each one finds, into which containers it
// descends, exact feature classes, the part of a multi-area, tolerances and
// trees that hold themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/pickup.h"
#include "tests/geometry/geometry_fixture.h"

namespace sulka {
namespace {

using testing::Make;
using testing::XY;

// Hands back the pointer it was given with its own type kept, so an element can be made, named and
// nested inside an initializer list as one expression.
template <class T>
T* Named(T* e, const char* name) {
  e->SetName(name);
  return e;
}

// The corners run from the low one up, across and down, and the first is not repeated at the end.
// Square(40, 0, 4, ...) covers 40 to 44 in x and 0 to 4 in y.
TAreaElement* Square(double x, double y, double side, const char* name) {
  return Named(Make<TAreaElement>({{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}}), name);
}

TPointElement* Point(double x, double y, const char* name) {
  auto* p = new TPointElement();
  p->SetMinX(x);
  p->SetMinY(y);
  return Named(p, name);
}

// Keeps the container's concrete type, so the result fits both a plain TElement* child list and a
// typed local such as `multi`.
template <class T>
T* Holding(T* container, std::initializer_list<TElement*> children, const char* name) {
  // The children go in before the bounds are recalculated, since the container's box is to be
  // worked out from them. Their order here is the container's child order.
  for (TElement* c : children) container->AddElement(c);
  // A feature's box is its geometry's.
  if (!container->template Is<TGeometryElement>()) container->RecalculateBounds();
  return Named(container, name);
}

// One map of every kind, some placed where a walker must not look.
struct PickUpMap {
  // Registration comes first because the test creates its walkers by class name. The elements are
  // spread out so that a query point singles out one candidate, and each decoy lies exactly under
  // its query point: INAREAS runs along y = 8 and is asked for at (5, 8). A nil answer there can
  // only come from not descending.
  PickUpMap() {
    RegisterPickUpModule();
    // The parts span x 40 to 44 and 50 to 54, which leaves a gap for the query at x = 47.
    auto* multi = Holding(new TMultiAreaElement(), {Square(40, 0, 4, "PART1"), Square(50, 0, 4, "PART2")}, "MULTI");
    auto* feature = Holding(new TGeometryElement(), {Square(60, 0, 5, "F1AREA")}, "F1");
    auto* propertyFeature = Holding(new TPropertyGeometryElement(), {Square(70, 0, 5, "F2AREA")}, "F2");
    // An area holding a point and a line holding a line: no walker goes
    // into the geometry of its own kind or of the others.
    auto* areaWithPoint = Square(80, 0, 10, "AREA2");
    // The point lies inside the square's 80 to 90 by 0 to 10, so one query at (82, 2) serves two
    // rows: the area walker must answer AREA2 and the point walker nothing.
    areaWithPoint->AddElement(Point(82, 2, "INAREA"));
    root.reset(Holding(
        new TRectEntity(),
        {Holding(new TRectEntity(), {Named(Make<TPolyLineElement>({{0, 0}, {10, 0}}), "L1")}, "LINES"),
         Holding(new TPolyLineString(),
                 {Named(Make<TPolyLineElement>({{0, 5}, {10, 5}}), "L2"), Point(100, 100, "INLINES")}, "LSTRING"),
         Holding(new TAreaString(),
                 {Square(20, 0, 10, "A1"), Named(Make<TPolyLineElement>({{0, 8}, {10, 8}}), "INAREAS"),
                  Point(5, 9, "PINAREAS")},
                 "ASTRING"),
         Holding(new TPointString(),
                 {Point(5, 2, "P1"), Named(Make<TPolyLineElement>({{0, 20}, {10, 20}}), "INPOINTS")}, "PSTRING"),
         multi, Holding(new TRectEntity(), {feature, propertyFeature}, "FEATURES"), areaWithPoint},
        "MAP"));
  }
  // Keeps the whole tree alive while walkers hold plain pointers into it as input and output.
  Owned<TRectEntity> root;
};

struct PickRow {
  const char* what;
  const char* walker;
  // Nil means the property is never set. That differs from an unknown name, which is set and must
  // then filter nothing.
  const char* className;  // ElementClassName, or nil to leave it
  double x, y, tolerance;
  const char* found;       // the Output's name, or nil for nothing found
  const char* multiOf;     // MultiElement's name, or nil
};

TEST(PickUpWalkers, FindTheirKindWhereTheyMayLook) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // L1 runs along y = 0, so a query at y = 0.5 is 0.5 away and within a tolerance of 1, while y =
  // 1.5 is not. The same 0.5 with a tolerance of -3 or NaN must miss, which shows that such values
  // count as zero rather than as their size or as unlimited.
  const PickRow rows[] = {
      {"a line in a layer", "TPickUpPolyLineElement", nullptr, 5, 0.5, 1, "L1", nullptr},
      {"a line beyond the tolerance", "TPickUpPolyLineElement", nullptr, 5, 1.5, 1, nullptr, nullptr},
      {"a negative tolerance is none", "TPickUpPolyLineElement", nullptr, 5, 0.5, -3, nullptr, nullptr},
      {"a non-finite tolerance is none", "TPickUpPolyLineElement", nullptr, 5, 0.5, nan, nullptr, nullptr},
      {"a non-finite point hits nothing", "TPickUpPolyLineElement", nullptr, nan, 0, 1, nullptr, nullptr},
      {"a line in a line string", "TPickUpPolyLineElement", nullptr, 5, 5, 0.1, "L2", nullptr},
      {"no line walk into an area string", "TPickUpPolyLineElement", nullptr, 5, 8, 0.1, nullptr, nullptr},
      {"no line walk into a point string", "TPickUpPolyLineElement", nullptr, 5, 20, 0.1, nullptr, nullptr},
      {"the line walker skips areas", "TPickUpPolyLineElement", nullptr, 25, 5, 0, nullptr, nullptr},
      {"a point in a point string", "TPickUpPointElement", nullptr, 5.5, 2, 1, "P1", nullptr},
      {"no point walk into a line string", "TPickUpPointElement", nullptr, 100, 100, 1, nullptr, nullptr},
      {"no point walk into an area string", "TPickUpPointElement", nullptr, 5, 9, 1, nullptr, nullptr},
      {"no point walk into an area", "TPickUpPointElement", nullptr, 82, 2, 1, nullptr, nullptr},
      {"an area in an area string", "TPickUpAreaElement", nullptr, 25, 5, 0, "A1", nullptr},
      {"an area holding a point", "TPickUpAreaElement", nullptr, 82, 2, 0, "AREA2", nullptr},
      {"the second part of a multi-area", "TPickUpAreaElement", nullptr, 52, 2, 0, "PART2", "MULTI"},
      {"the first part of a multi-area", "TPickUpAreaElement", nullptr, 41, 1, 0, "PART1", "MULTI"},
      {"between the parts", "TPickUpAreaElement", nullptr, 47, 2, 0, nullptr, nullptr},
      {"a feature's area as an area", "TPickUpAreaElement", nullptr, 62, 2, 0, "F1AREA", nullptr},
      {"any feature", "TPickUpGeometryElement", nullptr, 72, 2, 0, "F2", nullptr},
      {"a feature of the exact class", "TPickUpGeometryElement", "TGeometryElement", 62, 2, 0, "F1", nullptr},
      {"not a descendant of the class", "TPickUpGeometryElement", "TGeometryElement", 72, 2, 0, nullptr, nullptr},
      {"the descendant class itself", "TPickUpGeometryElement", "TPropertyGeometryElement", 72, 2, 0, "F2",
       nullptr},
      {"an unknown class is no class", "TPickUpGeometryElement", "TNoSuchFeature", 72, 2, 0, "F2", nullptr},
      {"the base walker finds nothing", "TPickUpGeometry", nullptr, 5, 0, 1, nullptr, nullptr},
  };
  // One map serves all rows, while each row gets a new walker, so no class filter or result
  // carries over between rows.
  PickUpMap map;
  for (const PickRow& r : rows) {
    SCOPED_TRACE(r.what);
    // `made` owns the walker and `walker` is only a typed view of it, valid until the end of this
    // iteration.
    Owned<TElement> made = CreateElementByName(r.walker);
    auto* walker = made ? made->As<TPickUpGeometry>() : nullptr;
    // A fatal check, because the lines below dereference the pointer. A name that cannot be
    // created ends the test at that row.
    ASSERT_NE(walker, nullptr);
    if (r.className) walker->SetPropertyText("ElementClassName", r.className);
    walker->X = r.x;
    walker->Y = r.y;
    walker->SetTolerance(r.tolerance);
    // What a previous search left must not show through.
    walker->Found = true;
    walker->Multi = true;
    walker->SetInput(map.root.get());
    walker->DoIt();
    EXPECT_EQ(walker->Found, r.found != nullptr);
    // A nil output reads as an empty name, so one comparison covers hits and misses. Every element
    // in the map is named, so an empty name cannot hide a wrong hit.
    EXPECT_EQ(walker->GetOutput() ? walker->GetOutput()->GetName() : std::string(), r.found ? r.found : "");
    EXPECT_EQ(walker->Multi, r.multiOf != nullptr);
    // For a hit in a multi-area the output is the part and this is the whole: at (52, 2) they are
    // PART2 and MULTI.
    EXPECT_EQ(walker->GetMultiElement() ? walker->GetMultiElement()->GetName() : std::string(),
              r.multiOf ? r.multiOf : "");
  }
}

// Writes through the setter and reads through the property text, so both ways must agree. An
// unknown name is not kept as text but reads back empty, just as an empty one does.
TEST(PickUpWalkers, ElementClassNameReadsTheClassOrNothing) {
  RegisterPickUpModule();
  const struct {
    const char* set;
    const char* read;
  } rows[] = {{"TPropertyGeometryElement", "TPropertyGeometryElement"}, {"TNoSuchFeature", ""}, {"", ""}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.set);
    TPickUpGeometryElement walker;
    walker.SetElementClassName(r.set);
    EXPECT_EQ(walker.GetPropertyText("ElementClassName"), r.read);
  }
}

TEST(PickUpWalkers, ATreeHoldingItselfEndsTheWalk) {
  RegisterPickUpModule();
  // A group that holds its own container: the walk never enters a
  // container already on its path, so it ends; what lies beyond is found.
  Owned<TRectEntity> outer(Named(new TRectEntity(), "OUTER"));
  auto* inner = Named(new TRectEntity(), "INNER");
  outer->AddElement(inner);
  // Closes the ring: outer holds inner, and inner holds outer.
  inner->AddElement(outer.get());
  // Added after the back reference, so a walk taking children in order must pass over outer and
  // carry on with its siblings to reach the line.
  inner->AddElement(Named(Make<TPolyLineElement>({{0, 0}, {10, 0}}), "L"));
  const struct {
    // At y = 0 the point is on the line. At y = 50 nothing is within 0.5, so no hit can cut the
    // walk short and it has to end by itself.
    double y;
    const char* found;
  } rows[] = {{0, "L"}, {50, nullptr}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.y);
    TPickUpPolyLineElement walker;
    walker.X = 5;
    walker.Y = r.y;
    walker.SetTolerance(0.5);
    walker.SetInput(outer.get());
    walker.DoIt();
    EXPECT_EQ(walker.GetOutput() ? walker.GetOutput()->GetName() : std::string(), r.found ? r.found : "");
  }
  // Opens the ring again while both groups are alive, before `outer` lets go of its element at the
  // end of the scope.
  inner->SetElementToRemove(outer.get());
}

}  // namespace
}  // namespace sulka
