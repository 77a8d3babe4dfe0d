/*
 * Exercises the geometry classes from single vertices up to areas with holes and composites built
 * from lines. Most tests build small shapes with Make, ask for length, signed area, box or hits,
 * and compare with hand-computed values. Others follow state that has to stay in step: the
 * direction bit of each member line, the tags and heights of vertices, the owner of a hole, and
 * the one box a geometry shares with its feature. The tests that depend on messages run in
 * GeoWorldTest, where posted messages arrive only once Deliver pumps them. The last group writes
 * elements to an object file and compares what is loaded with the original.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/propertytext.h"
#include "geometry/geomath.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry_fixture.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {
// The fixture header only declares the recorder, and its class definition has to sit in the same
// namespace as that declaration.
SULKA_DEFINE_CLASS(TGeoRecorder, "T_GeoTests") {}
}  // namespace sulka::testing

namespace sulka {
namespace {

using testing::GeoWorldTest;
using testing::Make;
using testing::RoundTrip;

constexpr double kPi = GeoMath::kPi;

// Square 10 x 10 at the origin, running clockwise (positive area).
TAreaElement* SquareCW() { return Make<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}}); }

// The ring of SquareCW as three member lines, the middle one used reversed.
TPolyLineAreaElement* LineBoundedSquare() {
  // Followed in their directions of use, the members join end to end: (0,0) to (10,10), then the
  // second line from its last vertex (10,10) back to (10,0), then home to (0,0). The flag passed
  // to AddLine is true when the stored order is the order of use. The caller receives a raw
  // pointer and has to give it an owner.
  auto* g = new TPolyLineAreaElement();
  g->AddLine(Make<TPolyLineElement>({{0, 0}, {0, 10}, {10, 10}}), true);
  g->AddLine(Make<TPolyLineElement>({{10, 0}, {10, 10}}), false);
  g->AddLine(Make<TPolyLineElement>({{10, 0}, {0, 0}}), true);
  return g;
}

struct Hit {
  // What the tolerance means depends on the class: it widens a line but narrows an area, as the
  // rows below show.
  double x, y, tolerance;
  bool expected;
};

struct GeometryCase {
  const char* name;
  // A function rather than a ready object, so each geometry is built inside the loop and handed to
  // an Owned there.
  std::function<TPolyElement*()> make;
  double length;
  // Signed: positive for a clockwise ring, negative for a counter-clockwise one.
  double area;
  TRectRec box;
  std::vector<Hit> hits;
};

TEST(GeoClasses, MeasuresBoxesAndHitsOfATableOfGeometries) {
  // An area is hit only by a point inside it and farther from the edge than the tolerance, so (5,
  // 0.5) misses the square at tolerance 1. A line is hit by a point nearer than the tolerance, so
  // 0.2 away passes at 0.5 and exactly 0.5 does not. An open line still reports the area of its
  // closed ring: the bent line encloses a counter-clockwise triangle of 10 * 10 / 2, hence -50. A
  // multi-area adds up its parts, 100 + 25, but reports no length.
  const std::vector<GeometryCase> cases = {
      {"clockwise square", SquareCW, 40, 100, {0, 0, 10, 10},
       {{5, 5, 1, true}, {10, 5, 0, false}, {0, 0, 0, false}, {5, 0.5, 1, false}, {11, 5, 0.5, false}}},
      // The perimeter includes the closing side whether the ring repeats its
      // first vertex or not.
      {"counter-clockwise square", [] { return Make<TAreaElement>({{0, 0}, {10, 0}, {10, 10}, {0, 10}}); }, 40,
       -100, {0, 0, 10, 10}, {{5, 5, 1, true}, {5, 10, 0, false}}},
      {"closed counter-clockwise square",
       [] { return Make<TAreaElement>({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}); }, 40, -100, {0, 0, 10, 10},
       {{5, 5, 1, true}}},
      {"square with a hole",
       [] {
         TAreaElement* a = SquareCW();
         // The 2 x 2 hole takes 4 off the size of the area, leaving 96. This hole runs against the
         // outer ring, but a hole running the same way is subtracted just the same.
         a->AddHole(Make<TAreaElement>({{4, 4}, {6, 4}, {6, 6}, {4, 6}}));
         return a;
       },
       // A point on the hole's edge is not in the hole, so it is in the area.
       40, 96, {0, 0, 10, 10}, {{5, 5, 0.5, false}, {2, 2, 1, true}, {4, 5, 0.1, true}}},
      // A counter-clockwise outer ring keeps its sign and still loses the hole.
      {"counter-clockwise square with a hole",
       [] {
         auto* a = Make<TAreaElement>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
         // The hole reduces the magnitude and not the signed number, so -100 becomes -96 and not
         // -104.
         a->AddHole(Make<TAreaElement>({{4, 4}, {4, 6}, {6, 6}, {6, 4}}));
         return a;
       },
       40, -96, {0, 0, 10, 10}, {{5, 5, 0.5, false}, {2, 2, 1, true}}},
      {"multi-area",
       [] {
         auto* m = new TMultiAreaElement();
         m->AddElement(SquareCW());
         m->AddElement(Make<TAreaElement>({{20, 0}, {20, 5}, {25, 5}, {25, 0}}));
         return m;
       },
       0, 125, {0, 0, 25, 10}, {{5, 5, 1, true}, {22, 2, 1, true}, {15, 2, 1, false}, {22, 7, 1, false}}},
      {"degenerate ring of two vertices", [] { return Make<TAreaElement>({{0, 0}, {10, 0}}); }, 20, 0,
       {0, 0, 10, 0}, {{5, 0, 0, false}}},
      {"ring of one repeated point", [] { return Make<TAreaElement>({{3, 3}, {3, 3}, {3, 3}}); }, 0, 0,
       {3, 3, 3, 3}, {{3, 3, 0, false}}},
      // The ring runs out to (5, 0) and back along a spike into the square.
      {"self-touching ring",
       [] { return Make<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, 0}, {5, 5}, {5, 0}}); }, 50, 100,
       {0, 0, 10, 10}, {{2, 5, 1, true}, {5, 2, 0, false}, {7, 5, 1, true}}},
      {"line-bounded area", LineBoundedSquare, 40, 100, {0, 0, 10, 10},
       {{5, 5, 1, true}, {10, 5, 0, false}, {5, 9.5, 1, false}}},
      {"line", [] { return Make<TPolyLineElement>({{0, 0}, {10, 0}, {10, 10}}); }, 20, -50, {0, 0, 10, 10},
       {{5, 0.2, 0.5, true}, {5, 0.5, 0.5, false}, {0.3, 0.3, 0.5, true}, {5, 5, 1, false}}},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<TPolyElement> g(c.make());
    EXPECT_DOUBLE_EQ(g->GetLength(), c.length);
    EXPECT_DOUBLE_EQ(g->GetArea(), c.area);
    EXPECT_DOUBLE_EQ(g->GetMinX(), c.box.MinX);
    EXPECT_DOUBLE_EQ(g->GetMinY(), c.box.MinY);
    EXPECT_DOUBLE_EQ(g->GetMaxX(), c.box.MaxX);
    EXPECT_DOUBLE_EQ(g->GetMaxY(), c.box.MaxY);
    for (const Hit& h : c.hits) {
      SCOPED_TRACE(::testing::Message() << "hit at " << h.x << ", " << h.y << " tolerance " << h.tolerance);
      EXPECT_EQ(g->IsHit(h.x, h.y, h.tolerance), h.expected);
    }
  }
}

TEST(GeoClasses, LabelPointAtHalfTheLength) {
  struct Case {
    const char* name;
    std::function<TPolyElement*()> make;
    double x, y, angle;
  };
  // The angle is the direction of the segment at the halfway point plus pi/2, not reduced to one
  // turn; a segment along +X has direction 2*pi, which gives 2*pi + pi/2. When halfway falls on a
  // vertex, the segment leaving it counts: at the square's corner (10, 10) that one runs down,
  // 3*pi/2, and the sum is 2*pi. A line of no length gets angle 0.
  const std::vector<Case> cases = {
      {"straight line", [] { return Make<TPolyLineElement>({{0, 0}, {10, 0}}); }, 5, 0, kPi / 2 + 2 * kPi},
      {"line of no length", [] { return Make<TPolyLineElement>({{2, 3}, {2, 3}, {2, 3}}); }, 2, 3, 0},
      {"bent line", [] { return Make<TPolyLineElement>({{0, 0}, {0, 10}, {10, 10}}); }, 0, 10, 2 * kPi + kPi / 2},
      // Half the perimeter of the square, closing side included, is its
      // opposite corner.
      {"square", SquareCW, 10, 10, 2 * kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<TPolyElement> g(c.make());
    // Setting this property acts as a command: it places the reference point and the angle that
    // are read below.
    g->SetPropertyText("RecalculateLabelProps", "True");
    EXPECT_NEAR(g->GetAbsRefX(), c.x, 1e-9);
    EXPECT_NEAR(g->GetAbsRefY(), c.y, 1e-9);
    EXPECT_NEAR(g->Angle, c.angle, 1e-12);
  }
}

TEST(GeoClasses, ComposedVertexChainsFollowTheOriginBits) {
  Owned<TPolyLineAreaElement> g(new TPolyLineAreaElement());
  g->AddLine(Make<TPolyLineElement>({{0, 0}, {1, 0}, {2, 0}}), true);
  g->AddLine(Make<TPolyLineElement>({{2, 5}, {2, 3}, {2, 0}}), false);
  g->AddLine(Make<TPolyLineElement>({{2, 5}, {1, 5}, {0, 0}}), true);
  // Each member gives all its vertices except the last in its direction of use, because the next
  // member starts there. Three members of three vertices make 3 * 2 = 6: (0,0), (1,0), then (2,0),
  // (2,3) from the reversed one, then (2,5), (1,5).
  EXPECT_EQ(g->GetCoordsCount(), 6);
  EXPECT_EQ(g->GetCoordX(2), 2);  // the reversed member's last vertex
  EXPECT_EQ(g->GetCoordY(2), 0);
  EXPECT_EQ(g->GetCoordY(3), 3);
  // An index past the end reads as 0 rather than failing.
  EXPECT_EQ(g->GetCoordY(6), 0);  // out of range
  TPointRec p;
  EXPECT_FALSE(g->GetPointAt(-1, p));

  Owned<TMultiPolyLineElement> m(new TMultiPolyLineElement());
  m->AddLine(Make<TPolyLineElement>({{0, 0}, {3, 4}}), true);
  m->AddLine(Make<TPolyLineElement>({{6, 8}, {3, 4}}), false);
  EXPECT_EQ(m->GetCoordsCount(), 2);  // a multi-line's very last vertex is not listed
  // The length still includes the final stretch: 5 for (0,0)-(3,4) and 5 for (3,4)-(6,8).
  EXPECT_DOUBLE_EQ(m->GetLength(), 10);
  EXPECT_EQ(m->GetMaxX(), 6);  // the box grew with every member
  EXPECT_TRUE(m->IsHit(4.5, 6, 0.1));
  EXPECT_EQ(m->GetHitGeometry(4.5, 6, 0.1), m->GetElement(1));
  EXPECT_EQ(m->GetHitGeometry(40, 6, 0.1), nullptr);
}

TEST(GeoClasses, OriginBitsAsHexadecimalText) {
  struct Case {
    const char* name;
    std::vector<bool> bits;
    std::string hex;
  };
  // Eight members share a byte, the first one in the lowest bit, and the bytes are written in
  // order. In the nine-member row bits 0, 2 and 3 give 1 + 4 + 8 = 13, or 0D, and the ninth member
  // opens a second byte, 01.
  const std::vector<Case> cases = {
      {"none", {}, ""},
      {"nine members", {1, 0, 1, 1, 0, 0, 0, 0, 1}, "0D01"},
      {"byte ten", {0, 1, 0, 1}, "0A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<TMultiPolyLineElement> m(new TMultiPolyLineElement());
    for (size_t i = 0; i < c.bits.size(); ++i) m->SetLineOrigin(static_cast<int>(i), c.bits[i]);
    EXPECT_EQ(m->GetPropertyText("LinesOriginesHex"), c.hex);
    // Another class reads the text back, so both composites must use the same bit order. No member
    // lines are needed for the bits to be kept.
    Owned<TPolyLineAreaElement> back(new TPolyLineAreaElement());
    back->SetPropertyText("LinesOriginesHex", c.hex);
    for (size_t i = 0; i < c.bits.size(); ++i) EXPECT_EQ(back->GetLineOrigin(static_cast<int>(i)), c.bits[i]) << i;
  }
  Owned<TPolyLineAreaElement> g(new TPolyLineAreaElement());
  g->SetLinesOriginesHex("0D0");  // an odd last character is ignored
  EXPECT_EQ(g->GetLinesOriginesHex(), "0D");
  g->SetLinesOriginesHex("");
  // Bit 20 is bit 4 of the third byte, so the text grows to three bytes with 10 in the last.
  g->SetLineOrigin(20, true);
  EXPECT_EQ(g->GetLinesOriginesHex(), "000010");
  // A negative index is ignored on writing, and an index outside the stored bits reads as false.
  g->SetLineOrigin(-1, true);
  EXPECT_FALSE(g->GetLineOrigin(-1));
  EXPECT_FALSE(g->GetLineOrigin(400));
}

TEST(GeoClasses, OriginBitsMoveWithInsertedAndRemovedMembers) {
  Owned<TMultiPolyLineElement> m(new TMultiPolyLineElement());
  auto* a = Make<TPolyLineElement>({{0, 0}, {1, 0}});
  auto* b = Make<TPolyLineElement>({{1, 0}, {2, 0}});
  auto* c = Make<TPolyLineElement>({{2, 0}, {3, 0}});
  m->AddLine(a, true);
  m->AddLine(c, false);
  // Inserting at 1 must move the bit of c from place 1 to place 2 together with the line, or c
  // would take on the direction of b.
  m->InsertLine(1, b, true);
  ASSERT_EQ(m->GetCount(), 3);
  EXPECT_EQ(m->GetElement(1), b);
  EXPECT_TRUE(m->HasLineWithOrigin(a, true));
  EXPECT_TRUE(m->HasLineWithOrigin(b, true));
  EXPECT_TRUE(m->HasLineWithOrigin(c, false));
  // Because the insertion is refused, the line still belongs to this Owned; a composite that took
  // it would leave it with two owners.
  Owned<TPolyLineElement> stray(new TPolyLineElement());
  m->InsertLine(7, stray.get(), true);  // beyond the end: refused
  EXPECT_EQ(m->GetCount(), 3);
  // The bits were 1, 1, 0 and must become 1, 0. Without the shift c, now at place 1, would read
  // the old bit of b and appear to run forward.
  m->FreeElement(a);
  ASSERT_EQ(m->GetCount(), 2);
  EXPECT_TRUE(m->HasLineWithOrigin(b, true));
  EXPECT_TRUE(m->HasLineWithOrigin(c, false));
}

// Gives these tests a suite name of their own on top of the fixture with a running world.
class GeoSplit : public GeoWorldTest {};

TEST_F(GeoSplit, SplitMembersJoinTheirComposites) {
  struct Case {
    const char* name;
    bool origin;      // how the split member is used
    double oldAngle;  // 1.0: the new part runs against the old line
    int newIndex;
    bool newOrigin;
  };
  // A forward member gets the new part in front of it, at its old index 1, and a reversed member
  // gets it behind, at index 2, since the composite walks that line from its far end. The new part
  // takes the member's own direction flag, turned over when the part runs against the old line.
  const std::vector<Case> cases = {
      {"forward member, same direction", true, 0, 1, true},
      {"forward member, against it", true, 1.0, 1, false},
      {"reversed member, same direction", false, 0, 2, false},
      {"reversed member, against it", false, 1.0, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* g = new TPolyLineAreaElement();
    g->AddLine(Make<TPolyLineElement>({{0, 0}, {0, 10}}), true);
    auto* old = Make<TPolyLineElement>({{0, 10}, {10, 10}});
    g->AddLine(old, c.origin);
    g->AddLine(Make<TPolyLineElement>({{10, 10}, {0, 0}}), true);
    auto* part = Make<TPolyLineElement>({{5, 10}, {10, 10}});
    // The angle carries the direction of the new part to the handler, so it has to be set before
    // the message is sent.
    old->Angle = c.oldAngle;
    // A sent message is handled before the call returns, so the result can be checked at once; the
    // posted one further down needs Deliver first.
    SendMessageTo(old, 64, g, part);
    ASSERT_EQ(g->GetCount(), 4);
    EXPECT_EQ(g->IndexOf(part), c.newIndex);
    EXPECT_EQ(g->GetLineOrigin(c.newIndex), c.newOrigin);
    EXPECT_TRUE(g->GetLineOrigin(0));
    // The last member moved from place 2 to place 3, and its direction bit had to move with it.
    EXPECT_TRUE(g->GetLineOrigin(3));
    g->Free();
  }
  // A string of geometries takes the new part in; a plain geometry ignores it.
  Owned<TPolyLineString> s(new TPolyLineString());
  auto* line = Make<TPolyLineElement>({{0, 0}, {1, 1}});
  s->AddElement(line);
  auto* part = Make<TPolyLineElement>({{1, 1}, {2, 2}});
  PostMessageTo(line, 64, s.get(), part);
  Deliver();
  EXPECT_EQ(s->GetCount(), 2);
  EXPECT_EQ(s->GetElement(1), part);
}

TEST(GeoClasses, PointsInsideAreasAndHoles) {
  Owned<TAreaElement> a(SquareCW());
  auto* hole = Make<TAreaElement>({{4, 4}, {6, 4}, {6, 6}, {4, 6}});
  a->AddHole(hole);
  // The ring test looks at the outer boundary alone, while IsPointInside also leaves out the
  // holes, so the centre is in the one and not in the other.
  EXPECT_TRUE(a->IsPointInRing(5, 5));
  EXPECT_FALSE(a->IsPointInside(5, 5));
  EXPECT_TRUE(a->IsPointInside(1, 1));
  EXPECT_FALSE(a->IsPointInside(0, 5));  // boundary
  EXPECT_EQ(a->FindHoleAt(5, 5), hole);
  EXPECT_TRUE(hole->GetIsHole());
  EXPECT_EQ(hole->GetHoleOwnerArea(), a.get());
  EXPECT_EQ(a->GetHoles()->GetOwnerArea(), a.get());
  EXPECT_EQ(a->GetHoleOwnerArea(), nullptr);
  // The whole area ignores the hole, so it is 100 where GetArea would give 96.
  EXPECT_DOUBLE_EQ(a->GetWholeArea(), 100);
  EXPECT_DOUBLE_EQ(a->GetSavedArea(), 100);
  EXPECT_DOUBLE_EQ(hole->GetWholeArea(), -4);  // counter-clockwise

  // A container given in place of the present one releases the old one.
  const int32_t oldHoles = HandleOf(a->GetHoles());
  auto* other = new THolesEntity();
  a->SetHolesEntity(other);
  EXPECT_EQ(ElementByHandle(oldHoles), nullptr);
  EXPECT_EQ(other->GetOwnerArea(), a.get());
  // The hole went away with the old container, and the new one is empty.
  EXPECT_EQ(a->FindHoleAt(5, 5), nullptr);
}

TEST(GeoClasses, FixedAreasOfMultiAreas) {
  Owned<TMultiAreaElement> m(new TMultiAreaElement());
  // With no parts there is nothing to disagree about, so the index is 0 and the parts count as
  // having the same one.
  EXPECT_EQ(m->GetFixedAreaIndex(), 0);
  EXPECT_TRUE(m->GetSameFAI());
  TAreaElement* a = SquareCW();
  a->SetFixedArea(1.5);
  a->SetFixedAreaIndex(3);
  TAreaElement* b = SquareCW();
  b->SetFixedArea(2.25);
  b->SetFixedAreaIndex(3);
  m->AddElement(a);
  m->AddElement(b);
  // The fixed areas add up, 1.5 + 2.25, while the index is the one the parts have in common.
  EXPECT_DOUBLE_EQ(m->GetFixedArea(), 3.75);
  EXPECT_EQ(m->GetFixedAreaIndex(), 3);
  EXPECT_TRUE(m->GetSameFAI());
  b->SetFixedAreaIndex(4);
  EXPECT_FALSE(m->GetSameFAI());
  EXPECT_EQ(m->GetPart(1), b);
  EXPECT_EQ(m->GetPart(2), nullptr);
}

TEST(GeoClasses, PlainAreaFromALineBoundedOne) {
  Owned<TPolyLineAreaElement> g(LineBoundedSquare());
  g->SetFixedArea(0.01);
  g->SetFixedAreaIndex(2);
  g->SetRelRef(0.5, 0.5);  // moves the box around the reference point
  auto* hole = new TPolyLineAreaElement();
  hole->AddLine(Make<TPolyLineElement>({{4, 4}, {4, 6}, {6, 6}}), true);
  // Both lines run from (4,4) to (6,6). Using the second one reversed closes the ring, clockwise
  // like the outer one and with area 4.
  hole->AddLine(Make<TPolyLineElement>({{4, 4}, {6, 4}, {6, 6}}), false);
  g->AddHole(hole);
  g->AddHole(Make<TAreaElement>({{1, 1}, {1, 2}, {2, 2}}));  // plain holes are not converted
  // The square of 100 loses the line-bounded hole, 4, and the plain triangle, 0.5.
  EXPECT_DOUBLE_EQ(g->GetArea(), 96 - 0.5);

  Owned<TAreaElement> a(g->CreateAreaElement());
  ASSERT_EQ(a->ClassType().Name, "TAreaElement");
  // The plain ring repeats its first vertex at the end, so it has five vertices where the composed
  // chain lists four.
  const std::vector<TPointRec> ring = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  ASSERT_EQ(a->GetCoordsCount(), static_cast<int>(ring.size()));
  for (size_t i = 0; i < ring.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a->GetCoordX(static_cast<int>(i)), ring[i].X);
    EXPECT_EQ(a->GetCoordY(static_cast<int>(i)), ring[i].Y);
  }
  // The box was moved by SetRelRef above, and the new area has to end up with the same one along
  // with the reference point.
  EXPECT_EQ(a->GetMaxX(), g->GetMaxX());
  EXPECT_EQ(a->GetRelRefX(), 0.5);
  EXPECT_EQ(a->GetFixedArea(), 0.01);
  EXPECT_EQ(a->GetFixedAreaIndex(), 2);
  ASSERT_NE(a->GetHoles(), nullptr);
  // Only the line-bounded hole is carried over, which is why the area below is 96 and not the 95.5
  // of the source.
  ASSERT_EQ(a->GetHoles()->GetCount(), 1);
  auto* h = a->GetHoles()->GetElement(0)->As<TAreaElement>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetCoordsCount(), 5);
  // The index 2 belongs to the outer area; the hole does not inherit it.
  EXPECT_EQ(h->GetFixedAreaIndex(), 0);
  EXPECT_DOUBLE_EQ(a->GetArea(), 96);
  EXPECT_TRUE(g->IsPointInside(2, 5));
  EXPECT_FALSE(g->IsPointInside(5, 5));
}

TEST(GeoClasses, VertexTagsAndZTravelWithTheVertices) {
  Owned<TPolyLineElement> g(new TPolyLineElement());
  g->AddXY(0, 0);
  g->AddXYZ(1, 1, 250.5);
  g->AddXY(2, 2);
  g->SetCoordCS(2, 7);
  // Every vertex moves up by one, and its tag and height must move too: the height 250.5 goes from
  // index 1 to 2 and the tag 7 from 2 to 3.
  g->InsertXY(0, -1, -1);
  g->InsertXY(9, 5, 5);  // out of range: ignored
  ASSERT_EQ(g->GetCoordsCount(), 4);
  // A vertex without a height reads as -1.
  EXPECT_EQ(g->GetCoordZ(0), -1);
  EXPECT_EQ(g->GetCoordZ(2), 250.5);
  EXPECT_EQ(g->GetCoordCS(3), 7);
  EXPECT_EQ(g->GetCoordCS(0), 0);
  // The class of the created element follows the vertex: a three-dimensional one when it has a
  // height, otherwise a two-dimensional one.
  Owned<TCoordinate> v(g->CreateCoord(2));
  EXPECT_EQ(v->ClassType().Name, "T3DCoordinate");
  EXPECT_EQ(v->GetZ(), 250.5);
  Owned<TCoordinate> w(g->CreateCoord(3));
  EXPECT_EQ(w->ClassType().Name, "T2DCoordinate");
  EXPECT_EQ(w->CS, 7);
  EXPECT_EQ(g->CreateCoord(4), nullptr);

  // Counted from either end, each vertex as an element of its own kind.
  struct Directed {
    int index;
    bool forward;
    double x, z;  // x < -1e9: none
  };
  // The vertices are -1, 0, 1, 2 on both axes. Counting backward starts at the last, so index 0
  // gives 2 and index 3 gives -1. An index outside 0 to 3 must give nothing in either direction.
  for (const Directed d : {Directed{0, true, -1, -1}, Directed{2, true, 1, 250.5}, Directed{0, false, 2, -1},
                           Directed{2, false, 0, -1}, Directed{1, false, 1, 250.5}, Directed{3, false, -1, -1},
                           Directed{4, true, -2e9, 0}, Directed{4, false, -2e9, 0}, Directed{-1, true, -2e9, 0},
                           Directed{-1, false, -2e9, 0}}) {
    SCOPED_TRACE(std::to_string(d.index) + (d.forward ? " forward" : " backward"));
    Owned<TCoordinate> c = g->GetCoordDirected(d.index, d.forward);
    if (d.x < -1e9) {
      EXPECT_EQ(c, nullptr);
      continue;
    }
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetX(), d.x);
    // x serves for both axes because every vertex so far lies on the diagonal.
    EXPECT_EQ(c->GetY(), d.x);
    EXPECT_EQ(c->GetZ(), d.z);
  }

  // A vertex element given to the geometry joins its vertices.
  auto* extra = new T2DCoordinate(9, 9);
  extra->CS = 3;
  g->AddElement(extra);
  ASSERT_EQ(g->GetCoordsCount(), 5);
  EXPECT_EQ(g->GetCount(), 5);  // the vertices are the children
  // Vertices are counted by GetCount as if they were children but live in the geometry's own
  // storage, so the real child list stays empty.
  EXPECT_TRUE(g->Children().empty());
  EXPECT_EQ(g->GetCoordX(4), 9);
  EXPECT_EQ(g->GetCoordCS(4), 3);
  EXPECT_EQ(g->GetMaxX(), 9);
  auto* twice = new T2DCoordinate(10, 10);
  // Giving the same element twice adds two vertices, which takes the count from 5 to 7.
  g->SetNextElement(twice);
  g->SetNextElement(twice);
  EXPECT_EQ(g->GetCoordsCount(), 7);
  // The higher index goes first; after removing 5 there would be no index 6 left.
  g->DeleteCoord(6);
  g->DeleteCoord(5);

  Owned<TPolyLineElement> copy(new TPolyLineElement());
  // The flag false appends the vertices from last to first, so (9, 9) with its tag comes at index
  // 0 and the height 250.5 stays at index 2, the middle of five.
  copy->AppendCoords(g.get(), false);
  ASSERT_EQ(copy->GetCoordsCount(), 5);
  EXPECT_EQ(copy->GetCoordX(0), 9);
  EXPECT_EQ(copy->GetCoordCS(0), 3);
  EXPECT_EQ(copy->GetCoordZ(2), 250.5);
  g->SetCoordX(0, 4);  // the copy has vertices of its own
  EXPECT_EQ(copy->GetCoordX(4), -1);
}

TEST_F(GeoSplit, AFailedAreaIsReportedToTheProtocolAndMarkedInvalid) {
  // Products of two coordinates reach 1e600, beyond the range of a double, so the sum cannot come
  // out as a finite number.
  Owned<TAreaElement> a(Make<TAreaElement>({{0, 0}, {0, 1e300}, {1e300, 1e300}, {1e300, 0}}));
  const TAreaValue v = a->CalculateArea();
  EXPECT_FALSE(v.Valid);
  EXPECT_TRUE(std::isnan(a->GetArea()));
  EXPECT_TRUE(std::isnan(a->GetWholeArea()));
  EXPECT_EQ(a->GetSavedArea(), 0);  // a failure is not remembered as an area
  Owned<TMultiAreaElement> m(new TMultiAreaElement());
  m->AddElement(SquareCW());
  m->AddElement(Make<TAreaElement>({{0, 0}, {0, NAN}, {1, 1}}));
  // One part without a valid area spoils the total, even though the square beside it is sound.
  EXPECT_FALSE(m->CalculateArea().Valid);
  // The reports are posted, so the recorder sees them only after the pump has run.
  Deliver();
  int reports = 0;
  for (const auto& s : main->seen)
    if (s.code == 8 && s.text == "GetCalculatedArea Error") ++reports;
  // A lower bound, because each further question about the area may report the failure again.
  EXPECT_GE(reports, 3);
  EXPECT_TRUE(services.ui.shown.empty());  // never a modal box
}

TEST(GeoClasses, IsDoneLivesInTheID) {
  Owned<TPointElement> p(new TPointElement());
  EXPECT_FALSE(p->GetIsDone());
  p->SetPropertyText("IsDone", "True");
  // There is no separate flag: done is stored as ID 0, and not done as -1.
  EXPECT_EQ(p->ID, 0);
  p->SetIsDone(false);
  EXPECT_EQ(p->ID, -1);
  // A point has a box of no size, so setting a minimum moves the maximum along with it.
  p->SetMinX(4);
  p->SetMinY(5);
  EXPECT_EQ(p->GetMaxX(), 4);
  EXPECT_EQ(p->GetMaxY(), 5);
  p->SetRelRef(0, 0);
  // The point is 0.5 away, which must be less than the tolerance; an equal tolerance misses.
  EXPECT_TRUE(p->IsHit(4.5, 5, 0.6));
  EXPECT_FALSE(p->IsHit(4.5, 5, 0.5));
  Owned<TTextElement> t(new TTextElement());
  t->SetBounds({0, 0, 10, 2});
  // A text is hit by its box, edges included, and the tolerance does not widen it: 0.1 outside
  // misses even with tolerance 5.
  EXPECT_TRUE(t->IsHit(10, 2, 0));
  EXPECT_FALSE(t->IsHit(10.1, 2, 5));
}

TEST(GeoClasses, PublishedPropertiesInOrder) {
  struct Case {
    const ElementClass& cls;
    std::vector<std::string> tail;
  };
  // Only the end of each list is compared. Inherited properties come before a class's own, so some
  // rows start with the last property of the parent to pin down the join.
  const std::vector<Case> cases = {
      {TGeometry::StaticClass(), {"IsDone", "Angle"}},
      {TTextElement::StaticClass(), {"Angle", "Text"}},
      {TPolyElement::StaticClass(), {"CoordsCount", "Length", "LastLength", "Area", "RecalculateLabelProps"}},
      {TMultiPolyLineElement::StaticClass(), {"RecalculateLabelProps", "LinesOriginesHex"}},
      {TAreaElement::StaticClass(),
       {"RecalculateLabelProps", "Holes", "IsHole", "HoleOwnerArea", "WholeArea", "SavedArea", "SameFAI",
        "FixedArea", "FixedAreaIndex"}},
      {TPolyLineAreaElement::StaticClass(), {"FixedAreaIndex", "LinesOriginesHex"}},
      {THolesEntity::StaticClass(), {"UpdateByElement", "OwnerArea"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls.Name);
    // Stops the test when a list is too short, since the unsigned subtraction below would
    // otherwise wrap to a huge index.
    ASSERT_GE(c.cls.Props.size(), c.tail.size());
    const size_t from = c.cls.Props.size() - c.tail.size();
    for (size_t i = 0; i < c.tail.size(); ++i) EXPECT_EQ(c.cls.Props[from + i].Name, c.tail[i]);
  }
  const std::vector<std::string> registered = {
      "TGeometry",        "TPointElement",        "TTextElement", "TPolyElement",  "TPolyLineElement",
      "TMultiPolyLineElement", "TAreaElement",    "TMultiAreaElement", "TPolyLineAreaElement", "THolesEntity",
      "TPointString",     "TTextString",          "TPolyLineString", "TAreaString"};
  for (const std::string& name : registered) EXPECT_NE(FindElementClass(name), nullptr) << name;
}

// A box whose min lies at 0 (left out of the file) or whose extent is 0
// (stored as the floor it reads as) loads as it was written.
TEST(GeoClasses, StoredBoxesLoadAsWritten) {
  ScopedHeadlessServices services;
  struct Case {
    const char* name;
    TRectRec box;
    bool point;
  };
  // The values are exact in binary, so the comparison after loading can demand equality. In the
  // flat box MinY equals MaxY, giving an extent of 0 on one axis only.
  const std::vector<Case> cases = {
      {"box at the origin", {0, 0, 10, 20}, false},
      {"flat box", {-3, 4, 7, 4}, false},
      {"point at the origin", {0, 0, 0, 0}, true},
      {"point", {-600000.5, -1200000.25, -600000.5, -1200000.25}, true},
      {"empty box", {kEmptyBoxBound, kEmptyBoxBound, -kEmptyBoxBound, -kEmptyBoxBound}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cast gives both branches a common type; the two element classes are unrelated pointers
    // to the conditional operator.
    TGeometry* g = c.point ? static_cast<TGeometry*>(new TPointElement()) : new TTextElement();
    if (c.point) {
      // Two calls are enough for a point, whose maximum follows its minimum.
      g->SetMinX(c.box.MinX);
      g->SetMinY(c.box.MinY);
    } else {
      g->SetBounds(c.box);
    }
    Owned<TGeometry> keep(g);
    Owned<TElement> loaded(RoundTrip(g));
    ASSERT_NE(loaded.get(), nullptr);
    auto* b = loaded->As<TGeometry>();
    EXPECT_EQ(b->GetMinX(), c.box.MinX);
    EXPECT_EQ(b->GetMinY(), c.box.MinY);
    EXPECT_EQ(b->GetMaxX(), c.box.MaxX);
    EXPECT_EQ(b->GetMaxY(), c.box.MaxY);
  }
}

// A geometry's box is one element for the geometry's whole life: a box
// given to it is copied in (and freed), nil empties it, and its feature's
// box is the same element.
TEST(GeoClasses, AGeometryKeepsOneBoxForItsWholeLife) {
  ScopedHeadlessServices services;
  const std::vector<std::pair<const char*, std::function<TGeometry*()>>> kinds = {
      {"point", [] { return new TPointElement(); }},
      {"text", [] { return new TTextElement(); }},
      {"line", [] { return Make<TPolyLineElement>({{0, 0}, {3, 4}}); }},
      {"area", [] { return SquareCW(); }},
      {"line-bounded area", [] { return LineBoundedSquare(); }},
      {"multi-area", [] {
         auto* m = new TMultiAreaElement();
         m->AddElement(SquareCW());
         return m;
       }},
  };
  // A freshly made rectangle serves as the measure of what empty looks like.
  const TRectangle empty;
  for (const auto& [name, make] : kinds) {
    SCOPED_TRACE(name);
    Owned<TGeometryElement> feature(new TGeometryElement());
    TGeometry* g = make();
    feature->SetGeometry(g);
    // The address is what matters from here on: others hold on to it, so every change below must
    // go into this element and not replace it.
    TRectangle* box = g->GetRectangle();
    EXPECT_EQ(feature->GetRectangle(), box);

    g->SetRectangle(new TRectangle(1, 2, 3, 4));
    EXPECT_EQ(g->GetRectangle(), box);
    EXPECT_EQ(box->GetMinX(), 1);
    EXPECT_EQ(box->GetMaxY(), 4);
    // Here source and target are one element, which must be neither freed nor emptied.
    g->SetRectangle(box);  // its own box: kept
    EXPECT_EQ(box->GetMaxX(), 3);

    feature->SetRectangle(new TRectangle(5, 6, 7, 8));  // the feature's box is the geometry's
    EXPECT_EQ(g->GetRectangle(), box);
    EXPECT_EQ(g->GetMinY(), 6);

    Owned<TGeometry> other(make());
    // Assign copies the bounds into the box the other geometry already has, so the later change to
    // 70 does not reach g.
    other->Assign(g);
    EXPECT_NE(other->GetRectangle(), box);
    EXPECT_EQ(other->GetMaxX(), 7);
    other->SetMaxX(70);
    EXPECT_EQ(g->GetMaxX(), 7);  // a copy, not shared

    g->SetRectangle(nullptr);
    EXPECT_EQ(g->GetRectangle(), box);
    EXPECT_FALSE(g->GetIsValid());
    EXPECT_EQ(box->GetMinX(), empty.GetMinX());
    EXPECT_EQ(box->GetMaxY(), empty.GetMaxY());
    g->RecalculateBounds();  // an emptied box is extended as a new one
    // The kinds with vertices or members can work out their box again and become valid; a point or
    // a text has nothing to compute it from and stays empty.
    EXPECT_EQ(g->GetIsValid(), g->Is<TPolyElement>());
  }
}

// Every class through a real object file.
TEST(GeoClasses, EveryClassThroughAnObjectFile) {
  ScopedHeadlessServices services;
  auto* root = new TRectEntity();
  root->SetName("Geometrie");
  auto* point = new TPointElement();
  point->SetMinX(-600000.5);
  point->SetMinY(-1200000.25);
  point->Angle = 0.75;
  auto* text = new TTextElement();
  text->Text = "Porost 13c";
  text->SetBounds({1, 2, 30, 4});
  auto* line = Make<TPolyLineElement>({{-600000.125, -1200000.5}, {-600010, -1200020}, {-600030, -1200000}});
  // Added after Make so that the line holds a vertex with a height next to three without, and the
  // loader has to keep them apart.
  line->AddXYZ(-600040, -1200001, 412.25);
  line->SetCoordCS(1, 5);
  auto* multi = new TMultiPolyLineElement();
  multi->AddLine(Make<TPolyLineElement>({{0, 0}, {1, 1}}), true);
  multi->AddLine(Make<TPolyLineElement>({{2, 2}, {1, 1}}), false);
  auto* area = SquareCW();
  area->AddHole(Make<TAreaElement>({{4, 4}, {6, 4}, {6, 6}, {4, 6}}));
  area->SetFixedArea(0.0096);
  area->SetFixedAreaIndex(1);
  auto* marea = new TMultiAreaElement();
  marea->AddElement(SquareCW());
  marea->AddElement(Make<TAreaElement>({{20, 0}, {20, 5}, {25, 5}, {25, 0}}));
  auto* lba = LineBoundedSquare();
  auto* strings = new TAreaString();
  strings->AddElement(SquareCW());
  auto* poly = new TPolyElement();
  poly->AddXY(1, 2);
  // The order matters: the area at index 4 and the line-bounded area at index 6 are looked up by
  // position after loading. The bare classes at the end check that empty elements survive too.
  std::vector<TElement*> items = {point, text, line, multi, area, marea, lba, strings, new TPointString(),
                                  new TTextString(), new TPolyLineString(), new TGeometry(), poly,
                                  new TGeometryString()};
  for (TElement* e : items) root->AddElement(e);

  TElement* loaded = RoundTrip(root);
  ASSERT_NE(loaded, nullptr);
  Owned<TElement> keep(loaded);
  Owned<TRectEntity> keepRoot(root);
  TEntity* copy = loaded->AsEntity();
  ASSERT_EQ(copy->GetCount(), static_cast<int>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    TElement* a = items[i];
    TElement* b = copy->GetElement(static_cast<int>(i));
    SCOPED_TRACE(a->ClassName());
    // Each class has one description object, so comparing addresses is enough to tell that the
    // loaded element is of the same class.
    ASSERT_EQ(&a->ClassType(), &b->ClassType());
    // ID is left out, and with it IsDone, which is only another view of the ID. Properties that
    // hold objects have no plain text to compare; the holes are checked separately below.
    for (const PropInfo& p : a->ClassType().Props)
      if (p.CanRead() && p.Name != "ID" && p.Name != "IsDone" && p.Kind != tkClass) {
        EXPECT_EQ(GetPropText(b, &p), GetPropText(a, &p)) << p.Name;
      }
    if (auto* pa = a->As<TPolyElement>()) {
      auto* pb = b->As<TPolyElement>();
      // The count must match before the loop reads both geometries with the same index.
      ASSERT_EQ(pb->GetCoordsCount(), pa->GetCoordsCount());
      for (int k = 0; k < pa->GetCoordsCount(); ++k) {
        EXPECT_EQ(pb->GetCoordX(k), pa->GetCoordX(k)) << k;
        EXPECT_EQ(pb->GetCoordY(k), pa->GetCoordY(k)) << k;
        EXPECT_EQ(pb->GetCoordZ(k), pa->GetCoordZ(k)) << k;
        EXPECT_EQ(pb->GetCoordCS(k), pa->GetCoordCS(k)) << k;
      }
      EXPECT_EQ(pb->GetCount(), pa->GetCount());
    }
  }
  // The holes came back nested in their area, owned by it.
  auto* area2 = copy->GetElement(4)->As<TAreaElement>();
  ASSERT_NE(area2->GetHoles(), nullptr);
  // The link from the container back to its area must be set up again on loading and point to the
  // loaded area.
  EXPECT_EQ(area2->GetHoles()->GetOwnerArea(), area2);
  ASSERT_EQ(area2->GetHoles()->GetCount(), 1);
  auto* hole2 = area2->GetHoles()->GetElement(0)->As<TAreaElement>();
  EXPECT_EQ(hole2->GetHoleOwnerArea(), area2);
  EXPECT_DOUBLE_EQ(area2->GetArea(), 96);
  auto* lba2 = copy->GetElement(6)->As<TPolyLineAreaElement>();
  // The middle line must come back reversed, or the three members would no longer form the ring
  // whose area is checked next.
  EXPECT_FALSE(lba2->GetLineOrigin(1));
  EXPECT_DOUBLE_EQ(lba2->GetArea(), 100);
  // The saved tree still has its vertices where they were.
  EXPECT_EQ(line->GetCoordsCount(), 4);
  // Saving presents vertices as child elements, but must leave the source with its own storage
  // filled and its child list empty.
  EXPECT_EQ(line->GetCount(), 4);
  EXPECT_TRUE(line->Children().empty());
  EXPECT_EQ(line->GetCoordZ(3), 412.25);
  EXPECT_TRUE(services.ui.shown.empty());
}

}  // namespace
}  // namespace sulka
