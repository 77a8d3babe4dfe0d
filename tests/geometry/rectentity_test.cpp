/*
 * Checks the geometry elements with GoogleTest: 2D and 3D vertices, the plain rectangle, and the
 * entity that joins a box, a reference point and child elements. Tests build elements directly,
 * change them through setters or through properties given as text, and compare the resulting box
 * with ExpectBox. The object-file tests send elements through an in-memory writer and reader,
 * through a property-by-property copy, or through a saved file, and compare what comes back.
 * Elements live on the stack, in an Owned holder, or on the heap until Free() is called on them or
 * on the element that holds them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/base/exceptions.h"
#include "core/elements/filer.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "core/base/strutil.h"
#include "geometry/coordinate.h"
#include "core/walk/walker.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"
#include "support/core/roundtrip.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// An empty box has its min corner at +kBig and its max corner at -kBig, so the first point added
// lowers every min and raises every max, and so defines the box alone.
constexpr double kBig = 1e30;

// The caller owns the result and wraps it in Owned. The reference fractions are still 0 here, so
// the reference point lies on the min corner, which the expected values in the tests below rely
// on.
TRectEntity* EntityWithBox(double minX, double minY, double maxX, double maxY) {
  auto* e = new TRectEntity();
  e->SetBounds({minX, minY, maxX, maxY});
  return e;
}

// EXPECT_DOUBLE_EQ allows a few units in the last place, so corners computed by shifting a box
// still match. A mismatch is reported without ending the test, and r must not be null.
void ExpectBox(const TRectangle* r, double minX, double minY, double maxX, double maxY) {
  EXPECT_DOUBLE_EQ(r->GetMinX(), minX);
  EXPECT_DOUBLE_EQ(r->GetMinY(), minY);
  EXPECT_DOUBLE_EQ(r->GetMaxX(), maxX);
  EXPECT_DOUBLE_EQ(r->GetMaxY(), maxY);
}

// --- Coordinates ------------------------------------------------------------------

TEST(GeoCoordinate, ZOnlyIn3D) {
  T2DCoordinate a(1, 2);
  a.SetZ(7);
  // A 2D vertex accepts SetZ without effect and reads -1 for Z.
  EXPECT_EQ(a.GetZ(), -1);
  T3DCoordinate b(1, 2, 3);
  b.SetZ(7);
  EXPECT_EQ(b.GetZ(), 7);
  // The base vertex stores no place at all: SetX is accepted, yet X, Y and Z all read -1. It is
  // made through its class object and therefore released with Free().
  auto* base = static_cast<TCoordinate*>(TCoordinate::StaticClass().Create());
  base->SetX(5);
  EXPECT_EQ(base->GetX(), -1);
  EXPECT_EQ(base->GetY(), -1);
  EXPECT_EQ(base->GetZ(), -1);
  base->Free();
  EXPECT_EQ(GetPropTextByName(&a, "Z"), "");  // no such property on a 2D vertex
  EXPECT_EQ(GetPropTextByName(&b, "Z"), "7");
}

TEST(GeoCoordinate, CloneEnvelopeAndBounds) {
  struct Case {
    TCoordinate* source;
    double z;
  };
  // The sources are on the heap because each pass ends by freeing its own.
  const std::vector<Case> cases = {{new T2DCoordinate(1.5, -2), -1}, {new T3DCoordinate(1.5, -2, 9), 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source->ClassName());
    // A tag other than 0 is what tells the two copies apart: Clone() carries 42 over, while the
    // envelope starts again at 0.
    c.source->CS = 42;
    Owned<TCoordinate> clone(c.source->Clone());
    EXPECT_EQ(&clone->ClassType(), &c.source->ClassType());
    EXPECT_EQ(clone->GetX(), 1.5);
    EXPECT_EQ(clone->GetY(), -2);
    EXPECT_EQ(clone->GetZ(), c.z);
    EXPECT_EQ(clone->CS, 42);

    Owned<TElement> env(c.source->CreateEnvelope());
    auto* ec = env->As<TCoordinate>();
    EXPECT_NE(ec, nullptr);
    if (!ec) continue;
    EXPECT_EQ(ec->GetX(), 1.5);
    EXPECT_EQ(ec->GetZ(), c.z);
    EXPECT_EQ(ec->CS, 0);  // the tag is not part of the envelope

    // A vertex reports a box of no size, with min and max equal on both axes.
    TRectRec r;
    c.source->GetBounds(r);
    EXPECT_EQ(r.MinX, 1.5);
    EXPECT_EQ(r.MaxX, 1.5);
    EXPECT_EQ(r.MinY, -2);
    EXPECT_EQ(r.MaxY, -2);
    c.source->Free();
  }
}

TEST(GeoCoordinate, ClassesAreRegisteredInModuleOrder) {
  const char* order[] = {"T2DCoordinate", "T3DCoordinate", "TRectangle", "TDrawRectangle",
                         "TText",         "TRectEntity",   "TSelectedElement"};
  // Starting from the lowest value lets the first class pass with nearly any number, so only the
  // order between the classes is tested.
  int32_t previous = std::numeric_limits<int32_t>::min();
  for (const char* name : order) {
    TFenraClass* entry = ElementClasses()->FindClass(name);
    EXPECT_NE(entry, nullptr) << name;
    // A missing class is reported and skipped, so the names after it are still checked against the
    // last number found.
    if (!entry) continue;
    EXPECT_GT(entry->ClassNumber, previous) << name;  // the running class number
    previous = entry->ClassNumber;
    EXPECT_EQ(entry->GetUnitName(), "G_RectEntity");
  }
  // The abstract side of the family stays out of the registry: TCoordinate has a class object, but
  // it cannot be looked up by name.
  EXPECT_EQ(FindElementClass("TCoordinate"), nullptr);
}

// --- TRectangle ---------------------------------------------------------------------

TEST(GeoRectangle, EmptyBoxAndExtending) {
  Owned<TRectangle> r(new TRectangle());
  ExpectBox(r.get(), kBig, kBig, -kBig, -kBig);
  EXPECT_FALSE(r->IsValid());

  r->ExtendByXY(3, 4);  // the first point defines the box
  ExpectBox(r.get(), 3, 4, 3, 4);
  EXPECT_TRUE(r->IsValid());
  r->ExtendByXY(3, 4);
  ExpectBox(r.get(), 3, 4, 3, 4);
  // Each axis is handled alone: X -1 lowers the min from 3, Y 10 raises the max from 4, and the
  // other two sides stay.
  r->ExtendByXY(-1, 10);
  ExpectBox(r.get(), -1, 4, 3, 10);

  // Only X and Y count. X 5 raises the max from 3, Y 0 lowers the min from 4, and Z 100 has no
  // influence.
  T3DCoordinate c(5, 0, 100);
  r->ExtendByCoordinate(&c);
  r->ExtendByCoordinate(nullptr);
  ExpectBox(r.get(), -1, 0, 5, 10);

  Owned<TRectangle> empty(new TRectangle());
  r->ExtendByRectangle(empty.get());  // an invalid box adds nothing
  r->ExtendByRectangle(nullptr);
  ExpectBox(r.get(), -1, 0, 5, 10);
  // The union of (-1, 0, 5, 10) and (-3, 2, 4, 20) takes the lower min and the higher max per
  // axis, giving (-3, 0, 5, 20).
  Owned<TRectangle> other(new TRectangle(-3, 2, 4, 20));
  r->ExtendByRectangle(other.get());
  ExpectBox(r.get(), -3, 0, 5, 20);

  r->Reset();
  ExpectBox(r.get(), kBig, kBig, -kBig, -kBig);
}

TEST(GeoRectangle, ValidityAndIntersection) {
  struct Valid {
    TRectRec box;
    bool valid;
  };
  // Equal corners are valid, but max below min on either axis is not. A side at -kBig also makes
  // the box invalid although min is below max there, while 9.9e29 is still inside the limit.
  const std::vector<Valid> valids = {
      {{0, 0, 1, 1}, true},  {{0, 0, 0, 0}, true},   {{1, 0, 0, 1}, false},
      {{0, 1, 1, 0}, false}, {{-kBig, 0, 1, 1}, false}, {{0, 0, 1, 9.9e29}, true},
  };
  for (const Valid& v : valids) {
    // The constructor keeps the corners as given, even swapped ones; otherwise the invalid rows
    // could not be built.
    Owned<TRectangle> r(new TRectangle(v.box.MinX, v.box.MinY, v.box.MaxX, v.box.MaxY));
    EXPECT_EQ(r->IsValid(), v.valid) << v.box.MinX << " " << v.box.MinY << " " << v.box.MaxX;
  }

  struct Meet {
    TRectRec other;
    bool meets;
  };
  Owned<TRectangle> r(new TRectangle(0, 0, 10, 10));
  // Edges belong to the box, so sharing only the line X = 10 is a meeting, and 10.1 is a miss.
  // Both axes must overlap: the last row overlaps in X but starts at Y 11.
  const std::vector<Meet> meets = {
      {{5, 5, 20, 20}, true}, {{10, 0, 20, 10}, true},  // touching counts
      {{10.1, 0, 20, 10}, false}, {{2, 2, 3, 3}, true}, {{-5, 11, 5, 12}, false},
  };
  for (const Meet& m : meets) {
    Owned<TRectangle> o(new TRectangle(m.other.MinX, m.other.MinY, m.other.MaxX, m.other.MaxY));
    EXPECT_EQ(r->Intersects(*o.get()), m.meets) << m.other.MinX << " " << m.other.MinY;
  }
}

TEST(GeoRectangle, SizeOperations) {
  Owned<TRectangle> r(new TRectangle(0, 0, 100, 40));
  // Both finite calls fit a factor of (1 + z) / 2. With z = 1.5 the 100 by 40 box becomes 125 by
  // 50 around (50, 20); with z = 0 that becomes 62.5 by 25 around the same centre.
  r->Zoom(1.5);  // 1.25 times, about the centre
  ExpectBox(r.get(), -12.5, -5, 112.5, 45);
  r->Zoom(0);  // half
  ExpectBox(r.get(), 18.75, 7.5, 81.25, 32.5);
  r->Zoom(std::numeric_limits<double>::infinity());  // no size: the box stays
  ExpectBox(r.get(), 18.75, 7.5, 81.25, 32.5);
  r->Zoom(std::nan(""));
  ExpectBox(r.get(), 18.75, 7.5, 81.25, 32.5);

  Owned<TRectangle> g(new TRectangle(0, 0, 10, 10));
  // The amount is the total change of size, split between both sides: X goes from 0..10 to -2..12,
  // Y from 0..10 to 1..9.
  g->Grow(4, -2);
  ExpectBox(g.get(), -2, 1, 12, 9);
  // The width is 14 and would become -26, so it is held at 0. The min side still moves by 20, from
  // -2 to 18, and the max side ends there too.
  g->Grow(-40, 0);  // the width does not go below 0; the box still moves by half the request
  ExpectBox(g.get(), 18, 1, 18, 9);

  g->Offset(2, -1);
  ExpectBox(g.get(), 20, 0, 20, 8);
  TRectRec m;
  // The margin is 10 on each side, so a box of no width, X 20..20, becomes 10..30 and has an area
  // again.
  g->GetRectWithMargin(m);
  EXPECT_EQ(m.MinX, 10);
  EXPECT_EQ(m.MinY, -10);
  EXPECT_EQ(m.MaxX, 30);
  EXPECT_EQ(m.MaxY, 18);
  double cx = 0, cy = 0;
  g->GetCenter(cx, cy);
  EXPECT_EQ(cx, 20);
  EXPECT_EQ(cy, 4);

  Owned<TRectangle> n(new TRectangle(5, 7, 1, 2));
  // Sorts each axis separately: X 5..1 becomes 1..5 and Y 7..2 becomes 2..7.
  n->Normalize();
  ExpectBox(n.get(), 1, 2, 5, 7);
}

TEST(GeoRectangle, PropertiesCloneAssignAndSize) {
  Owned<TRectangle> r(new TRectangle(1, 2, 11, 7));
  EXPECT_EQ(GetPropTextByName(r.get(), "Width"), "10");
  EXPECT_EQ(GetPropTextByName(r.get(), "Height"), "5");
  // Width and Height are derived from the corners. Writing 4 sets max X to 1 + 4 = 5, and writing
  // 1 sets max Y to 2 + 1 = 3.
  SetPropTextByName(r.get(), "Width", "4");  // the max corner moves
  SetPropTextByName(r.get(), "Height", "1");
  ExpectBox(r.get(), 1, 2, 5, 3);

  Owned<TRectangle> c(r->Clone());
  ExpectBox(c.get(), 1, 2, 5, 3);
  Owned<TRectangle> env(static_cast<TRectangle*>(r->CreateEnvelope()));
  ExpectBox(env.get(), 1, 2, 5, 3);

  // Assigning from an element that is no rectangle leaves the box as it was, without an exception.
  T2DCoordinate notARectangle(9, 9);
  c->Assign(&notARectangle);
  ExpectBox(c.get(), 1, 2, 5, 3);

  // The corners are values inside the box, not elements of their own.
  EXPECT_EQ(r->GetSize(), static_cast<int32_t>(sizeof(TRectangle)));

  // A rectangle made without its constructor has its corners at (0, 0).
  Owned<TRectangle> raw(static_cast<TRectangle*>(TRectangle::StaticClass().CreateRaw()));
  ExpectBox(raw.get(), 0, 0, 0, 0);
}

// --- TRectEntity -------------------------------------------------------------------

// A groupper filing boxed elements into boxed groups grows each group and
// the boxed containers above it; before, nothing installed the routine that
// does it, and the groups kept their empty box.
TEST(GeoRectEntity, GroupsOfAGroupperGrowByWhatIsFiledIntoThem) {
  auto* groupper = new TGroupper();
  auto* level = new TPropertyList();
  // The one grouping level compares Name, so the two items called "a" share a group and "b" gets
  // its own.
  level->SetNextName("Name");
  groupper->SetCriterion(level);
  groupper->SetOwnerClass("TRectEntity");
  Owned<TRectEntity> out(new TRectEntity());
  groupper->SetOutput(out.get());
  struct Item {
    const char* name;
    double minX, minY, maxX, maxY;
  } items[] = {{"a", 0, 0, 10, 10}, {"a", 20, 5, 30, 40}, {"b", -5, -5, -1, -1}};
  for (const Item& it : items) {
    auto* e = new TRectEntity();  // the group it is filed under owns it
    e->SetName(it.name);
    // The box must be set before DoIt(), because the group grows by the box the element has when
    // it is filed; a later change would not be noticed.
    e->SetBounds(TRectRec{it.minX, it.minY, it.maxX, it.maxY});
    groupper->SetInput(e);
    groupper->DoIt();
  }
  auto* a = out->FindElementByName("a")->As<TRectEntity>();
  auto* b = out->FindElementByName("b")->As<TRectEntity>();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Group "a" is the union of its two items, (0, 0, 30, 40). The output holds both groups, so its
  // min comes from "b" and its max from "a".
  struct Want {
    TRectEntity* box;
    double minX, minY, maxX, maxY;
  } wants[] = {{a, 0, 0, 30, 40}, {b, -5, -5, -1, -1}, {out.get(), -5, -5, 30, 40}};
  for (const Want& w : wants) {
    SCOPED_TRACE(w.box->GetName());
    EXPECT_EQ(w.box->GetMinX(), w.minX);
    EXPECT_EQ(w.box->GetMinY(), w.minY);
    EXPECT_EQ(w.box->GetMaxX(), w.maxX);
    EXPECT_EQ(w.box->GetMaxY(), w.maxY);
  }
  groupper->Free();
}

TEST(GeoRectEntity, NewEntityHasTheEmptyBox) {
  Owned<TRectEntity> e(new TRectEntity());
  // Width is max minus min, here -1e30 - 1e30. The small floor for a zero extent does not apply to
  // this negative one.
  EXPECT_EQ(e->GetWidth(), -2e30);
  EXPECT_EQ(e->GetHeight(), -2e30);
  EXPECT_FALSE(e->GetIsValid());
  EXPECT_EQ(e->GetRefPosition(), 1);
  // With both fractions at 0 the reference point is the min corner, which is at +kBig in an empty
  // box.
  EXPECT_EQ(e->GetX(), kBig);
  EXPECT_EQ(GetPropTextByName(e.get(), "IsValid"), "False");
  EXPECT_EQ(GetPropTextByName(e.get(), "HorizAllign"), "LEFT");
  EXPECT_EQ(GetPropTextByName(e.get(), "VertAllign"), "DOWN");
}

TEST(GeoRectEntity, ZeroExtentReadsAFloor) {
  Owned<TRectEntity> e(EntityWithBox(10, 20, 10, 30));
  // A zero width reads as 0.00001, so a fraction of the width can be computed without dividing by
  // zero. The stored corners stay equal.
  EXPECT_EQ(e->GetWidth(), 0.00001);
  EXPECT_EQ(e->GetMaxSize(), 10);
  // Puts the point on the min corner, fraction 0. The next call keeps the point at 10 and shifts
  // the box by 0.5 * 0.00001, so min X becomes 9.999995.
  e->SetAbsRefX(10);
  e->SetRelRefX(0.5);
  EXPECT_DOUBLE_EQ(e->GetX(), e->GetMinX() + 0.000005);
  EXPECT_DOUBLE_EQ(e->GetX(), 10);  // the box moved to keep the point
  // A fraction of a tiny box stays defined.
  Owned<TRectEntity> f(EntityWithBox(10, 20, 10, 30));
  f->SetAbsRefX(10.000005);
  // The fraction is (10.000005 - 10) / 0.00001. The subtraction loses digits that the small
  // divisor magnifies, hence a tolerance instead of an exact comparison.
  EXPECT_NEAR(f->GetRelRefX(), 0.5, 1e-6);
  EXPECT_DOUBLE_EQ(f->GetX(), 10.000005);
}

TEST(GeoRectEntity, SettingTheAbsolutePoint) {
  Owned<TRectEntity> invalid(new TRectEntity());
  // An empty axis has no size to keep, so placing the point sets both of its sides to that value.
  // After both calls the box is the single point (7, -3).
  invalid->SetX(7);
  invalid->SetY(-3);
  ExpectBox(invalid->GetRectangle(), 7, -3, 7, -3);

  Owned<TRectEntity> e(EntityWithBox(0, 0, 10, 20));
  e->SetRelRef(0.5, 0.25);  // the box moves around the point at (0, 0)
  ExpectBox(e->GetRectangle(), -5, -5, 5, 15);
  // The min side is the point minus fraction times size: 100 - 0.5 * 10 = 95 in X and 50 - 0.25 *
  // 20 = 45 in Y.
  e->SetX(100);
  e->SetY(50);  // moves the box, keeps its size
  ExpectBox(e->GetRectangle(), 95, 45, 105, 65);
  EXPECT_DOUBLE_EQ(e->GetX(), 100);
  EXPECT_DOUBLE_EQ(e->GetY(), 50);
  // The delta is the distance from the min corner to the point: 100 - 95 in X and 50 - 45 in Y.
  EXPECT_DOUBLE_EQ(e->GetDeltaRefX(), 5);
  EXPECT_DOUBLE_EQ(e->GetDeltaRefY(), 5);

  e->SetAbsRefX(105);  // moves the point, not the box
  // The box stays at 95..105, so the fraction is recomputed as (105 - 95) / 10 = 1.
  EXPECT_DOUBLE_EQ(e->GetRelRefX(), 1);
  ExpectBox(e->GetRectangle(), 95, 45, 105, 65);

  // The delta of 10 in a height of 20 gives fraction 0.5, and min Y becomes 50 - 10 = 40.
  e->SetDeltaRefY(10);  // the point stays, the box moves
  EXPECT_DOUBLE_EQ(e->GetRelRefY(), 0.5);
  EXPECT_DOUBLE_EQ(e->GetY(), 50);
  ExpectBox(e->GetRectangle(), 95, 40, 105, 60);
  // The point is at X 105 from the call above, so a delta of 0 brings the min side there and the
  // box becomes 105..115.
  e->SetDeltaRefX(0);
  EXPECT_EQ(e->GetRelRefX(), 0);
  EXPECT_DOUBLE_EQ(e->GetX(), 105);
  ExpectBox(e->GetRectangle(), 105, 40, 115, 60);

  e->SetWidth(4);  // the min corner stays, the point keeps its place
  ExpectBox(e->GetRectangle(), 105, 40, 109, 60);
  EXPECT_DOUBLE_EQ(e->GetX(), 105);
  // Y grows from 40..60 to 40..80. The point stays at 50, so its fraction has to change to (50 -
  // 40) / 40 = 0.25.
  e->SetHeight(40);
  ExpectBox(e->GetRectangle(), 105, 40, 109, 80);
  EXPECT_DOUBLE_EQ(e->GetY(), 50);
  EXPECT_DOUBLE_EQ(e->GetRelRefY(), 0.25);

  // SetDeltaX and SetDeltaY shift the whole box by the given amount, unlike SetDeltaRefX and
  // SetDeltaRefY, which set the distance to the point.
  e->SetDeltaX(-5);
  e->SetDeltaY(1);
  ExpectBox(e->GetRectangle(), 100, 41, 104, 81);
}

TEST(GeoRectEntity, ReferencePositions) {
  struct Case {
    int32_t code;
    double fx, fy;
    TRectRec box;  // (0, 0, 10, 20) moved so that the point stays at (0, 0)
  };
  // Codes run up each column first: (code - 1) / 3 picks the X fraction and (code - 1) % 3 the Y
  // fraction out of 0, 0.5 and 1. Code 6 gives 0.5 and 1, so the box starts at (-0.5 * 10, -1 *
  // 20) = (-5, -20).
  const std::vector<Case> cases = {
      {1, 0, 0, {0, 0, 10, 20}},        {2, 0, 0.5, {0, -10, 10, 10}},  {3, 0, 1, {0, -20, 10, 0}},
      {4, 0.5, 0, {-5, 0, 5, 20}},      {5, 0.5, 0.5, {-5, -10, 5, 10}}, {6, 0.5, 1, {-5, -20, 5, 0}},
      {7, 1, 0, {-10, 0, 0, 20}},       {8, 1, 0.5, {-10, -10, 0, 10}}, {9, 1, 1, {-10, -20, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Owned<TRectEntity> e(EntityWithBox(0, 0, 10, 20));
    SetPropTextByName(e.get(), "RefPosition", std::to_string(c.code));
    EXPECT_EQ(e->GetRelRefX(), c.fx);
    EXPECT_EQ(e->GetRelRefY(), c.fy);
    EXPECT_EQ(e->GetRefPosition(), c.code);
    ExpectBox(e->GetRectangle(), c.box.MinX, c.box.MinY, c.box.MaxX, c.box.MaxY);
    EXPECT_DOUBLE_EQ(e->GetX(), 0);
    EXPECT_DOUBLE_EQ(e->GetY(), 0);
  }

  Owned<TRectEntity> e(EntityWithBox(0, 0, 10, 20));
  // Fractions off the nine-point grid have no code and read as 0. Writing 0 or a code above 9 is
  // ignored, so that 0 read from one entity and written to another does no harm to its fractions.
  e->SetRelRef(0.25, 0.5);
  EXPECT_EQ(e->GetRefPosition(), 0);
  e->SetRefPosition(0);  // changes nothing
  e->SetRefPosition(10);
  EXPECT_EQ(e->GetRelRefX(), 0.25);
  EXPECT_EQ(e->GetRelRefY(), 0.5);
}

TEST(GeoRectEntity, AlignmentWords) {
  struct Case {
    const char* property;
    const char* word;
    double fx, fy;
    const char* horiz;
    const char* vert;
  };
  // Words match in either case and read back in capitals. OTHER is only an answer for fractions
  // without a word; writing it is ignored like an unknown word, and each property leaves the other
  // axis alone.
  const std::vector<Case> cases = {
      {"HorizAllign", "center", 0.5, 0, "CENTER", "DOWN"},
      {"HorizAllign", "Right", 1, 0, "RIGHT", "DOWN"},
      {"HorizAllign", "middle", 0, 0, "LEFT", "DOWN"},  // unknown words are ignored
      {"HorizAllign", "OTHER", 0, 0, "LEFT", "DOWN"},
      {"VertAllign", "TOP", 0, 1, "LEFT", "TOP"},
      {"VertAllign", "Center", 0, 0.5, "LEFT", "CENTER"},
      {"VertAllign", "down", 0, 0, "LEFT", "DOWN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + "=" + c.word);
    Owned<TRectEntity> e(EntityWithBox(0, 0, 10, 20));
    SetPropTextByName(e.get(), c.property, c.word);
    EXPECT_EQ(e->GetRelRefX(), c.fx);
    EXPECT_EQ(e->GetRelRefY(), c.fy);
    EXPECT_EQ(GetPropTextByName(e.get(), "HorizAllign"), c.horiz);
    EXPECT_EQ(GetPropTextByName(e.get(), "VertAllign"), c.vert);
    EXPECT_DOUBLE_EQ(e->GetX(), 0);  // the box moved, the point did not
  }
  Owned<TRectEntity> e(EntityWithBox(0, 0, 10, 20));
  e->SetRelRef(0.3, 0.7);
  EXPECT_EQ(e->GetHorizAllign(), "OTHER");
  EXPECT_EQ(e->GetVertAllign(), "OTHER");
}

TEST(GeoRectEntity, PlacementSetBeforeTheBoxKeepsTheBoxEmpty) {
  // A label or container is often told its alignment before it has a box;
  // the empty box must stay empty so that the first points define it.
  struct Case {
    const char* property;
    const char* value;
    double fx, fy;
  };
  // A decimal comma is accepted in the text, as "0,5" shows. A DeltaRefX of 3 has no width to be a
  // part of while the box is empty, so the fraction stays 0.
  const std::vector<Case> cases = {
      {"RefPosition", "9", 1, 1},      {"RefPosition", "5", 0.5, 0.5}, {"HorizAllign", "RIGHT", 1, 0},
      {"VertAllign", "TOP", 0, 1},     {"RelRefX", "0,5", 0.5, 0},     {"RelRefY", "1", 0, 1},
      {"DeltaRefX", "3", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + "=" + c.value);
    Owned<TRectEntity> e(new TRectEntity());
    SetPropTextByName(e.get(), c.property, c.value);
    EXPECT_EQ(e->GetRelRefX(), c.fx);
    EXPECT_EQ(e->GetRelRefY(), c.fy);
    ExpectBox(e->GetRectangle(), kBig, kBig, -kBig, -kBig);
    // The first two points alone must define the box: X from -3 to 5 and Y from 5 to 8. Had the
    // placement shifted the empty corners, traces of kBig could remain.
    e->AddElement(new T2DCoordinate(5, 5));
    e->AddElement(new T2DCoordinate(-3, 8));
    ExpectBox(e->GetRectangle(), -3, 5, 5, 8);
    EXPECT_TRUE(e->GetIsValid());

    // The same after the box was emptied for a rebuild.
    e->SetRelRef(0, 0);
    // Writing False empties the box and True rebuilds it from the children. For RefPosition 9,
    // clearing the fractions had moved the box to (5, 8, 13, 11); the rebuild brings back (-3, 5,
    // 5, 8) although the property was set in between.
    SetPropTextByName(e.get(), "UpdateNoReset", "False");
    SetPropTextByName(e.get(), c.property, c.value);
    SetPropTextByName(e.get(), "UpdateNoReset", "True");
    ExpectBox(e->GetRectangle(), -3, 5, 5, 8);
  }

  // Placed on one axis only: that axis keeps its point, the other stays empty.
  Owned<TRectEntity> e(new TRectEntity());
  // Only X gets a value, 7..7. RefPosition 5 then shifts X by half the floor width, 0.000005, to
  // keep the point at 7, and must not touch the empty Y axis.
  e->SetX(7);
  e->SetRefPosition(5);
  ExpectBox(e->GetRectangle(), 7 - 0.000005, kBig, 7 - 0.000005, -kBig);
  // The empty Y axis becomes 3..3 without regard to the fraction of 0.5, so the point reads back
  // half the floor height above 3.
  e->SetY(3);
  EXPECT_DOUBLE_EQ(e->GetX(), 7);
  EXPECT_DOUBLE_EQ(e->GetY(), 3 + 0.000005);
}

TEST(GeoRectEntity, BoxTests) {
  Owned<TRectEntity> e(EntityWithBox(0, 0, 10, 10));
  struct Case {
    TRectRec q;
    bool intersects, inside, contains;
  };
  // The flag inside means the entity lies within the query box, and contains means the reverse.
  // Shared edges count for both, so equal boxes satisfy all three tests.
  const std::vector<Case> cases = {
      {{2, 2, 8, 8}, true, false, true},
      {{-1, -1, 11, 11}, true, true, false},
      {{0, 0, 10, 10}, true, true, true},
      {{10, 10, 20, 20}, true, false, false},  // touching at a corner
      {{10.5, 0, 20, 10}, false, false, false},
      {{5, -5, 15, 5}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.q.MinX << " " << c.q.MinY << " " << c.q.MaxX << " " << c.q.MaxY);
    EXPECT_EQ(e->IntersectsRect(c.q.MinX, c.q.MinY, c.q.MaxX, c.q.MaxY), c.intersects);
    // MeetsRect has to agree with IntersectsRect on each row.
    EXPECT_EQ(e->MeetsRect(c.q.MinX, c.q.MinY, c.q.MaxX, c.q.MaxY), c.intersects);
    EXPECT_EQ(e->IsInsideRect(c.q.MinX, c.q.MinY, c.q.MaxX, c.q.MaxY), c.inside);
    EXPECT_EQ(e->ContainsRect(c.q.MinX, c.q.MinY, c.q.MaxX, c.q.MaxY), c.contains);
  }

  EXPECT_TRUE(e->ContainsXY(10, 0));
  EXPECT_TRUE(e->IsHit(10, 10, 0));
  EXPECT_FALSE(e->IsHit(10.001, 5, 100));  // the tolerance plays no part in the base
  T2DCoordinate in(5, 5), out(-0.001, 5);
  // A vertex is tested by its X and Y. A null one is a miss, not an error.
  EXPECT_TRUE(e->IsHitCoord(&in, 0));
  EXPECT_FALSE(e->IsHitCoord(&out, 1));
  EXPECT_FALSE(e->IsHitCoord(nullptr, 1));

  struct Overlap {
    TRectRec with, result;
  };
  // An overlap without area gives all zeros, the same result as no overlap, so touching boxes
  // cannot be told from distant ones here, although IntersectsRect does count them.
  const std::vector<Overlap> overlaps = {
      {{5, 5, 20, 20}, {5, 5, 10, 10}},
      {{10, 0, 20, 10}, {0, 0, 0, 0}},  // touching along an edge
      {{0, 10, 10, 20}, {0, 0, 0, 0}},
      {{20, 20, 30, 30}, {0, 0, 0, 0}},
      {{-5, 2, 15, 3}, {0, 2, 10, 3}},
  };
  for (const Overlap& o : overlaps) {
    SCOPED_TRACE("row " + std::to_string(&o - &overlaps[0]));
    // Starts from values that no row expects, so a call that left r unwritten would fail.
    TRectRec r{-1, -1, -1, -1};
    e->GetIntersection(o.with, r);
    EXPECT_EQ(r.MinX, o.result.MinX);
    EXPECT_EQ(r.MinY, o.result.MinY);
    EXPECT_EQ(r.MaxX, o.result.MaxX);
    EXPECT_EQ(r.MaxY, o.result.MaxY);
  }
  EXPECT_DOUBLE_EQ(e->GetCenterX(), 5);
  EXPECT_EQ(GetPropTextByName(e.get(), "CenterY"), "5");
}

TEST(GeoRectEntity, BoundsFollowChildren) {
  ScopedHeadlessServices services;
  Owned<TRectEntity> layer(new TRectEntity());
  auto* line = new TRectEntity();
  line->AddElement(new T2DCoordinate(1, 2));
  line->AddElement(new T3DCoordinate(5, -3, 100));
  ExpectBox(line->GetRectangle(), 1, -3, 5, 2);
  layer->AddElement(line);
  layer->AddElement(new TRectEntity());  // an empty box adds nothing
  layer->AddElement(new TNameElement());  // neither does an element without a place
  layer->AddElement(nullptr);
  // The empty entity and the element without a place are children all the same; only the null is
  // dropped.
  EXPECT_EQ(layer->GetCount(), 3);
  ExpectBox(layer->GetRectangle(), 1, -3, 5, 2);

  line->SetBounds({0, 0, 1, 1});  // not noticed until rebuilt
  ExpectBox(layer->GetRectangle(), 1, -3, 5, 2);
  // Empties the box first, so it can shrink. It takes the child's box as it stands, (0, 0, 1, 1),
  // and does not go down to the child's own vertices, which would give (1, -3, 5, 2) again.
  layer->RecalculateBounds();
  ExpectBox(layer->GetRectangle(), 0, 0, 1, 1);

  SetPropTextByName(layer.get(), "UpdateNoReset", "False");
  ExpectBox(layer->GetRectangle(), kBig, kBig, -kBig, -kBig);
  SetPropTextByName(layer.get(), "UpdateNoReset", "True");
  ExpectBox(layer->GetRectangle(), 0, 0, 1, 1);

  T2DCoordinate far(50, 60);
  // Widens the box by the place of the given element, from (0, 0, 1, 1) to (0, 0, 50, 60).
  EXPECT_TRUE(SetObjectPropByName(layer.get(), "UpdateByElement", &far));
  ExpectBox(layer->GetRectangle(), 0, 0, 50, 60);
  layer->ExtendByChildren();  // extends, never shrinks
  ExpectBox(layer->GetRectangle(), 0, 0, 50, 60);
}

TEST(GeoRectEntity, AssignEnvelopeAndOwnership) {
  ScopedHeadlessServices services;
  Owned<TRectEntity> a(EntityWithBox(1, 2, 3, 4));
  a->Index = 17;
  // The point stays at (1, 2), so the 2 by 2 box moves to (0, 1, 2, 3), which is the box the copy
  // must have.
  a->SetRelRef(0.5, 0.5);
  Owned<TRectEntity> b(new TRectEntity());
  // Kept only to compare addresses. Assign gives b a different rectangle object, so this pointer
  // must not be followed afterwards.
  TRectangle* old = b->GetRectangle();
  b->Assign(a.get());
  EXPECT_EQ(b->Index, 17);
  EXPECT_NE(b->GetRectangle(), old);
  EXPECT_NE(b->GetRectangle(), a->GetRectangle());  // a copy, not shared
  ExpectBox(b->GetRectangle(), 0, 1, 2, 3);
  EXPECT_EQ(b->GetRelRefX(), 0);  // the reference point is not copied
  T2DCoordinate notAnEntity(0, 0);
  b->Assign(&notAnEntity);
  EXPECT_EQ(b->Index, 17);

  // The new vertex lowers min Y to 0, so the envelope is compared with a's current box instead of
  // fixed numbers.
  a->AddElement(new T2DCoordinate(0, 0));
  Owned<TElement> env(a->CreateEnvelope());
  auto* re = env->As<TRectEntity>();
  ASSERT_NE(re, nullptr);
  ExpectBox(re->GetRectangle(), a->GetMinX(), a->GetMinY(), a->GetMaxX(), a->GetMaxY());
  EXPECT_EQ(re->GetCount(), 1);

  // Taking the box or the point it already holds keeps them alive.
  b->SetRectangle(b->GetRectangle());
  b->SetRefPoint(b->GetRefPoint());
  ExpectBox(b->GetRectangle(), 0, 1, 2, 3);
  // The given vertex is read as fractions, not as a place: (1, 1) puts the point on the max
  // corner, so X reads 2.
  b->SetRefPoint(new T2DCoordinate(1, 1));  // fractions: the box stays, the point moves
  ExpectBox(b->GetRectangle(), 0, 1, 2, 3);
  EXPECT_DOUBLE_EQ(b->GetX(), 2);
  b->SetRectangle(nullptr);  // a new empty box on next use
  EXPECT_FALSE(b->GetIsValid());

  // A new entity counts neither a box nor a reference point, since these are separate objects made
  // when needed. The size of b must be this base plus the sizes of both.
  const int32_t plain = Owned<TRectEntity>(new TRectEntity())->GetSize();
  EXPECT_EQ(b->GetSize(), plain + b->GetRectangle()->GetSize() + b->GetRefPoint()->GetSize());
}

TEST(GeoRectEntity, TextBoxIgnoresChildren) {
  Owned<TText> t(new TText());
  t->SetBounds({0, 0, 30, 10});
  // Half of the height 10 moves the box down by 5, while the point stays at Y 0.
  t->SetRelRefY(0.5);
  ExpectBox(t->GetRectangle(), 0, -5, 30, 5);
  // A vertex far outside would stretch an ordinary entity to (100, 100) on the rebuild below. A
  // text box keeps the bounds it was given.
  t->SetNextElement(new T2DCoordinate(100, 100));
  SetPropTextByName(t.get(), "UpdateNoReset", "True");
  ExpectBox(t->GetRectangle(), 0, -5, 30, 5);
  EXPECT_DOUBLE_EQ(t->GetY(), 0);
  t->RecalculateBounds();  // a reset text box stays empty
  EXPECT_FALSE(t->GetIsValid());
}

TEST(GeoRectEntity, SelectionMarkNamesItsElement) {
  ScopedHeadlessServices services;
  Owned<TSelectedElement> mark(new TSelectedElement());
  EXPECT_EQ(GetPropTextByName(mark.get(), "SelectName"), "");
  auto* target = new TNameElement();
  target->SetName("Porost 12a");
  mark->SetSelected(target);
  EXPECT_EQ(GetPropTextByName(mark.get(), "SelectName"), "Porost 12a");
  // The mark only refers to its element. Freeing the element clears the reference, so the mark
  // reads as empty afterwards and holds no dangling pointer.
  target->Free();
  EXPECT_EQ(mark->GetSelected(), nullptr);
  EXPECT_EQ(GetPropTextByName(mark.get(), "SelectName"), "");
}

TEST(GeoRectEntity, DrawingAttributesStartAtZero) {
  Owned<TDrawRectangle> d(new TDrawRectangle());
  // The enumerated styles read as the names of their zero values, and can be set by name as well.
  EXPECT_EQ(GetPropTextByName(d.get(), "PenStyle"), "psSolid");
  EXPECT_EQ(GetPropTextByName(d.get(), "BrushStyle"), "bsSolid");
  EXPECT_EQ(GetPropTextByName(d.get(), "PenColor"), "0");
  EXPECT_EQ(GetPropTextByName(d.get(), "PenWidth"), "0");
  SetPropTextByName(d.get(), "BrushStyle", "bsDiagCross");
  EXPECT_EQ(d->BrushStyle, TBrushStyle::bsDiagCross);
  Owned<TText> t(new TText());
  EXPECT_EQ(GetPropTextByName(t.get(), "Text"), "");
  EXPECT_EQ(GetPropTextByName(t.get(), "FontStyle"), "0");
  EXPECT_EQ(GetPropTextByName(t.get(), "Charset"), "0");
}

// --- Object files ---------------------------------------------------------------------

// Values as the older object-file writer hands them over, kept in memory.
struct Item {
  // One item stands for one write call. The kind tells which field holds the value; a boolean is
  // kept in i as 0 or 1.
  enum Kind { Int, Float, Str, Bool, ListBegin, ListEnd, Raw } kind;
  int32_t i = 0;
  long double f = 0;
  std::string s;
  std::vector<unsigned char> raw;
};

// Records each call as an item, in order. The short initialisers follow the field order of Item,
// so a float or a string has to fill the fields before it with 0; reordering the fields would
// break them.
class MemoryWriter : public FilerWriter {
 public:
  void WriteInteger(int32_t v) override { items.push_back({Item::Int, v}); }
  void WriteFloat(long double v) override { items.push_back({Item::Float, 0, v}); }
  void WriteString(std::string_view s) override { items.push_back({Item::Str, 0, 0, std::string(s)}); }
  void WriteBoolean(bool v) override { items.push_back({Item::Bool, v ? 1 : 0}); }
  void WriteListBegin() override { items.push_back({Item::ListBegin}); }
  void WriteListEnd() override { items.push_back({Item::ListEnd}); }
  void WriteBuffer(const void* data, size_t size) override {
    Item it{Item::Raw};
    it.raw.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
    items.push_back(std::move(it));
  }
  std::vector<Item> items;
};

// Replays recorded items and insists on the same sequence of kinds, so a record read differently
// from how it was written fails at the first wrong step. It keeps a reference to the list, which
// must outlive it and stay unchanged.
class MemoryReader : public FilerReader {
 public:
  explicit MemoryReader(const std::vector<Item>& items) : items_(items) {}
  int32_t ReadInteger() override { return Take(Item::Int).i; }
  long double ReadFloat() override { return Take(Item::Float).f; }
  std::string ReadString() override { return Take(Item::Str).s; }
  bool ReadBoolean() override { return Take(Item::Bool).i != 0; }
  void ReadListBegin() override { Take(Item::ListBegin); }
  void ReadListEnd() override { Take(Item::ListEnd); }
  // Only looks ahead: the end mark remains and must still be taken by ReadListEnd(). At the end of
  // the data the answer is false, so a list without its end mark fails at the next read.
  bool EndOfList() override { return pos_ < items_.size() && items_[pos_].kind == Item::ListEnd; }
  void ReadBuffer(void* data, size_t size) override {
    const Item& it = Take(Item::Raw);
    // The size is checked before copying, so a record of another length can neither overrun the
    // target nor leave it half filled.
    if (it.raw.size() != size) throw Exception("raw size");
    std::memcpy(data, it.raw.data(), size);
  }
  bool AtEnd() const { return pos_ == items_.size(); }

 private:
  // Checks the kind before advancing, so a mismatch leaves the position where it was. The
  // reference returned points into the list itself.
  const Item& Take(Item::Kind kind) {
    if (pos_ >= items_.size() || items_[pos_].kind != kind) throw Exception("unexpected item");
    return items_[pos_++];
  }
  const std::vector<Item>& items_;
  size_t pos_ = 0;
};

// Writes the elements in the order given (children before their containers)
// and reads them back the way the older loader does: bare instances that
// rebuild themselves from their own data.
std::vector<TElement*> RoundTripAll(const std::vector<TElement*>& elements, TQuickEntity& container) {
  MemoryWriter w;
  // All IDs are set before anything is written, so a container written later can refer to its
  // children by number. With an empty container at the start, each ID is also the element's index
  // there.
  for (size_t i = 0; i < elements.size(); ++i) elements[i]->ID = static_cast<int32_t>(i);
  for (TElement* e : elements) e->WriteData(w);
  MemoryReader r(w.items);
  std::vector<TElement*> read;
  for (size_t i = 0; i < elements.size(); ++i) {
    // A record starts with its class name, which is taken here to choose the class; ReadData
    // continues with what follows.
    const ElementClass* cls = FindElementClass(r.ReadString());
    EXPECT_NE(cls, nullptr);
    // Without the class the length of the record is unknown, so nothing after it can be read. The
    // shorter result then fails the caller's size check.
    if (!cls) break;
    TElement* e = cls->CreateRaw();
    e->ReadData(r, &container);
    // Elements join the container as soon as they are read, so that the ones after them can find
    // them there.
    container.SetNextElement(e);
    read.push_back(e);
  }
  // Items left over mean that some class reads less than it writes.
  EXPECT_TRUE(r.AtEnd());
  return read;
}

TEST(GeoObjectFile, OlderRecordsRoundTrip) {
  ScopedHeadlessServices services;
  // 4.9e-324 is the smallest positive double and would be lost by any rounding on the way.
  auto* v2 = new T2DCoordinate(0.1, 4.9e-324);
  v2->CS = 200;
  auto* v3 = new T3DCoordinate(-748123.456789, -1043210.987654, 512.25);
  v3->CS = 7;
  auto* rect = new TRectangle(1, 2, 3, 4);
  auto* text = new TText();
  text->SetName("Popis");
  text->SetBounds({10, 20, 40, 26});
  text->Text = "Lesní úsek";
  text->Orientation = 0.75;
  auto* root = new TRectEntity();
  root->SetName("Vrstva");
  root->AddElement(v2);
  root->AddElement(v3);
  root->AddElement(text);
  root->SetNextElement(rect);
  const std::vector<TElement*> written = {v2, v3, text, rect, root};

  auto* container = new TQuickEntity();
  const std::vector<TElement*> read = RoundTripAll(written, *container);
  ASSERT_EQ(read.size(), written.size());

  auto* r2 = read[0]->As<T2DCoordinate>();
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(r2->GetX(), 0.1);  // raw doubles come back bit for bit
  EXPECT_EQ(r2->GetY(), 4.9e-324);
  EXPECT_EQ(r2->CS, 200);
  EXPECT_EQ(r2->GetZ(), -1);
  auto* r3 = read[1]->As<T3DCoordinate>();
  ASSERT_NE(r3, nullptr);
  EXPECT_EQ(r3->GetX(), -748123.456789);
  EXPECT_EQ(r3->GetY(), -1043210.987654);
  EXPECT_EQ(r3->GetZ(), 512.25);
  EXPECT_EQ(r3->CS, 7);
  auto* rt = read[2]->As<TText>();
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->GetName(), "Popis");
  EXPECT_EQ(rt->Text, "Lesní úsek");
  EXPECT_EQ(rt->Orientation, 0.75);
  ExpectBox(rt->GetRectangle(), 10, 20, 40, 26);
  auto* rr = read[3]->As<TRectangle>();
  ASSERT_NE(rr, nullptr);
  ExpectBox(rr, 1, 2, 3, 4);
  auto* re = read[4]->As<TRectEntity>();
  ASSERT_NE(re, nullptr);
  EXPECT_EQ(re->GetName(), "Vrstva");
  // The min corner comes from the 3D vertex and the max corner from the text box.
  ExpectBox(re->GetRectangle(), -748123.456789, -1043210.987654, 40, 26);
  ASSERT_EQ(re->GetCount(), 4);
  // The same instances, not equal copies: the container's children must be resolved to the
  // elements read before it.
  EXPECT_EQ(re->GetElement(0), r2);
  EXPECT_EQ(re->GetElement(3), rr);

  container->SetClearIt(true);  // the container only indexes them
  container->Free();
  re->Free();
  root->Free();
}

TEST(GeoObjectFile, VertexRecordLayout) {
  T2DCoordinate v(1.5, -2);
  v.CS = 3;
  v.ID = 9;
  MemoryWriter w;
  v.WriteData(w);
  // A vertex record is the class name, the ID, the tag and one raw block, in this order.
  ASSERT_EQ(w.items.size(), 4u);
  EXPECT_EQ(w.items[0].s, "T2DCoordinate");
  EXPECT_EQ(w.items[1].i, 9);
  EXPECT_EQ(w.items[2].kind, Item::Int);
  EXPECT_EQ(w.items[2].i, 3);
  ASSERT_EQ(w.items[3].kind, Item::Raw);
  // 16 bytes: X then Y as little-endian IEEE doubles.
  const std::vector<unsigned char> expected = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0};
  EXPECT_EQ(w.items[3].raw, expected);

  // A filer that cannot carry raw bytes says so rather than dropping them.
  struct NoRawWriter : MemoryWriter {
    // Steps past MemoryWriter, which would record the bytes, to the base version, which throws.
    void WriteBuffer(const void* data, size_t size) override { FilerWriter::WriteBuffer(data, size); }
  } noRaw;
  EXPECT_THROW(v.WriteData(noRaw), Exception);
}

// The newer object file stores the published properties marked stored and
// sets them, in index order, on an element made by its class's constructor.
TEST(GeoObjectFile, StoredPropertiesRebuildTheElement) {
  auto* text = new TText();
  text->SetBounds({10, 20, 110, 60});
  // The box is 100 by 40 and the point stays at (10, 20), so the box moves to (-40, 10, 60, 50).
  text->SetRelRef(0.5, 0.25);
  text->Index = -4;
  text->Text = "Smrk";
  text->Orientation = 1.25;
  text->Color = 0x00FF00;
  text->FontName = "Arial";
  text->FontStyle = 0b0101;
  text->Charset = 238;
  auto* draw = new TDrawRectangle();
  draw->SetBounds({-5, -5, 5, 5});
  // Position 9 is the max corner. The point stays at (-5, -5), so the box becomes (-15, -15, -5,
  // -5).
  draw->SetRefPosition(9);
  draw->PenWidth = 0.35;
  draw->PenStyle = TPenStyle::psDashDot;
  draw->BrushColor = 0x123456;
  draw->BrushStyle = TBrushStyle::bsCross;
  auto* v3 = new T3DCoordinate(1, 2, 3);
  v3->CS = 5;
  auto* rect = new TRectangle(-1, -2, 3, 4);

  for (TElement* source : std::vector<TElement*>{text, draw, v3, rect}) {
    SCOPED_TRACE(source->ClassName());
    TElement* copy = source->ClassType().Create();
    // Copies in the order of the property list, as loading does. Because several setters move the
    // box or the point, a property set later must not undo one set earlier.
    for (const PropInfo& p : source->ClassType().Props)
      if (p.IsStoredFor(*source) && p.CanRead() && p.CanWrite()) p.Set(*copy, p.Get(*source));
    // Compares all readable properties, including those derived or not stored, which must follow
    // from the stored ones. The ID is left out.
    for (const PropInfo& p : source->ClassType().Props)
      if (p.CanRead() && p.Name != "ID") {
        EXPECT_EQ(GetPropText(copy, &p), GetPropText(source, &p)) << p.Name;
      }
    copy->Free();
  }
  EXPECT_EQ(text->GetRelRefX(), 0.5);  // the box moved around the point
  EXPECT_EQ(text->GetMinX(), -40);
  for (TElement* e : std::vector<TElement*>{text, draw, v3, rect}) e->Free();
}


// Rectangle entities, rectangles and vertices through a real object file.
TEST(GeoObjectFile, SavedAndLoadedThroughAnObjectFile) {
  ScopedHeadlessServices services;
  auto* root = new TRectEntity();
  root->SetName("Vrstva");
  // This box lies far from the children, so a load that rebuilt it from them would not give these
  // corners.
  root->SetBounds({-600000.5, -1200000.25, -599000, -1199000});
  auto* text = new TText();
  text->SetBounds({10, 20, 110, 60});
  text->SetRelRef(0.5, 0.25);
  text->Text = "Smrk ztepilý";
  text->Orientation = 1.25;
  auto* v3 = new T3DCoordinate(1, 2, 3);
  auto* rect = new TRectangle(-1, -2, 3, 4);
  root->SetNextElement(text);
  root->SetNextElement(v3);
  root->SetNextElement(rect);

  TElement* loaded = sulka::testing::RoundTrip(root);

  ASSERT_NE(loaded, nullptr);
  // Must hold before the cast to TRectEntity further down.
  ASSERT_EQ(&loaded->ClassType(), &TRectEntity::StaticClass());
  TEntity* copy = loaded->AsEntity();
  ASSERT_EQ(copy->GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    TElement* a = root->GetElement(i);
    TElement* b = copy->GetElement(i);
    SCOPED_TRACE(a->ClassName());
    EXPECT_EQ(&a->ClassType(), &b->ClassType());
    // The property entries of a are used to read b as well, which only makes sense when both have
    // the same class.
    if (&a->ClassType() != &b->ClassType()) continue;
    for (const PropInfo& p : a->ClassType().Props) {
      // Properties that hold another element are skipped, as is the ID; the rest are compared as
      // text.
      if (p.CanRead() && p.Name != "ID" && p.Kind != tkClass) {
        EXPECT_EQ(GetPropText(b, &p), GetPropText(a, &p)) << p.Name;
      }
    }
  }
  auto* box = static_cast<TRectEntity*>(loaded);
  EXPECT_EQ(box->GetName(), "Vrstva");
  EXPECT_EQ(box->GetMinX(), -600000.5);
  EXPECT_EQ(box->GetMinY(), -1200000.25);
  EXPECT_EQ(static_cast<TText*>(copy->GetElement(0))->Text, "Smrk ztepilý");
  // Neither saving nor loading may have shown a message.
  EXPECT_TRUE(services.ui.shown.empty());
  loaded->Free();
  root->Free();
}

// A new rectangle entity starts as the empty box, not at 0: a coordinate of
// 0 is a value of its own and must come back as such.
TEST(GeoObjectFile, ZeroCoordinatesSurviveSaveAndLoad) {
  ScopedHeadlessServices services;
  // The rows put 0 on each side of the box in turn, alone or with others, and one row has no 0 at
  // all for comparison.
  const TRectRec boxes[] = {
      {0, 0, 10, 20}, {-5, 0, 0, 3}, {0, -7, 5, 0}, {0, 0, 1, 1}, {1, 2, 3, 4}, {-1, -2, 0, 0},
  };
  auto* root = new TOwnerEntity();
  for (const TRectRec& r : boxes) {
    // The list type is spelled out because the four pointers have different types, from which the
    // compiler could not deduce one.
    for (TRectEntity* e : std::initializer_list<TRectEntity*>{new TRectEntity(), new TText(), new TDrawRectangle(),
                                                             new TSelectedElement()}) {
      e->SetBounds(r);
      root->SetNextElement(e);
    }
    root->SetNextElement(new TRectangle(r.MinX, r.MinY, r.MaxX, r.MaxY));
  }
  root->SetNextElement(new TRectEntity());  // the empty box stays empty

  TElement* loaded = sulka::testing::RoundTrip(root);

  ASSERT_NE(loaded, nullptr);
  TEntity* copy = loaded->AsEntity();
  // Six boxes with five elements each plus the empty one make 31 children, and the loop below
  // relies on both sides having the same number.
  ASSERT_EQ(copy->GetCount(), root->GetCount());
  for (int i = 0; i < root->GetCount(); ++i) {
    TElement* a = root->GetElement(i);
    TElement* b = copy->GetElement(i);
    SCOPED_TRACE(a->ClassName() + " #" + std::to_string(i));
    EXPECT_EQ(&a->ClassType(), &b->ClassType());
    for (const char* name : {"MinX", "MinY", "MaxX", "MaxY", "Width", "Height", "IsValid"}) {
      // The classes do not all have to publish each of these names, so one that a class lacks is
      // skipped.
      if (!a->ClassType().FindProp(name)) continue;
      EXPECT_EQ(b->GetPropertyText(name), a->GetPropertyText(name)) << name;
    }
  }
  EXPECT_TRUE(services.ui.shown.empty());
  loaded->Free();
  root->Free();
}

}  // namespace
}  // namespace sulka
