/*
 * Exercises map features, elements that carry one geometry and, in some kinds, a record of named
 * values, from a bare feature up to layers written to an object file and read back. Reads and
 * writes by property name run through much of it: a feature answers from its published properties,
 * then from its record, and an overlay passes prefixed names on to its two sources. Ownership is
 * the other thread. Geometries, records and sources are handed over as raw pointers and go with
 * the element that takes them, so the tests mostly hold just the outermost element in an Owned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/attributes.h"
#include "core/elements/message.h"
#include "core/elements/pathlang.h"
#include "core/elements/classbuilder.h"
#include "core/elements/catalogue.h"
#include "core/elements/propertytext.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry_fixture.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using testing::GeoWorldTest;
using testing::Make;
using testing::RoundTrip;

// A feature that gathers several areas into a multi-area, as parcels do.
class TTestParcel : public TPropertyGeometryElement {
  SULKA_CLASS(TTestParcel, TPropertyGeometryElement)
 public:
  TTestParcel() = default;
  // Decides what SetNextGeometry does with a second geometry: with true it is gathered beside the
  // first, while a plain TGeometryElement replaces the one it had.
  bool GetMultiElement() const override { return true; }
  // The class of the collector that takes the place of the single geometry once a second one
  // arrives.
  const ElementClass* GetMultiGeometryClass() const override { return &TMultiAreaElement::StaticClass(); }
};

}  // namespace

// Placed between the two unnamed namespaces, so the macro expands directly in sulka.
SULKA_DEFINE_CLASS(TTestParcel, "T_GeoTests") {}

namespace {

// Axis-aligned square with (x, y) as its lowest corner and first vertex, so Square(10, 10, 5)
// spans 10 to 15 both ways. The caller owns it until a feature or multi-area takes it.
TAreaElement* Square(double x, double y, double side) {
  return Make<TAreaElement>({{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}});
}

// Builds a loose record on the heap; SetProperties hands it to the feature, which releases it when
// another record comes.
TDynamicProperties* Record(std::initializer_list<std::pair<const char*, const char*>> values) {
  auto* r = new TDynamicProperties();
  for (const auto& [name, value] : values) r->SetPropertyText(name, value);
  return r;
}

TEST(GeoFeatures, AFeatureWithoutGeometryKeepsItsOwnBox) {
  Owned<TGeometryElement> f(new TGeometryElement());
  EXPECT_EQ(f->GetPropertyText("SpaceID"), "-1");
  EXPECT_EQ(f->GetPropertyText("Group"), "-1");
  EXPECT_EQ(f->GetAngle(), 0);
  f->SetAngle(2);  // ignored without geometry
  EXPECT_EQ(f->GetAngle(), 0);
  EXPECT_TRUE(f->GetNoGeometry());
  EXPECT_FALSE(f->GetIsValid());
  // The third value is the one read back as MaxX, so the order is minimum corner, then maximum
  // corner.
  f->SetBounds({1, 2, 3, 4});
  EXPECT_EQ(f->GetMaxX(), 3);

  // Setting the geometry drops the own box: the feature's box is the geometry's.
  TAreaElement* a = Square(10, 10, 5);
  f->SetGeometry(a);
  EXPECT_EQ(f->GetGeometry(), a);
  EXPECT_EQ(f->GetRectangle(), a->GetRectangle());
  EXPECT_EQ(f->GetMinX(), 10);
  // 10 + 5, read through the published property as text and no longer the 4 set by SetBounds.
  EXPECT_EQ(f->GetPropertyText("MaxY"), "15");
  f->SetAngle(0.5);
  EXPECT_EQ(a->Angle, 0.5);
  EXPECT_EQ(f->FindElementByName("geometry"), a);
  EXPECT_EQ(GetElementByPath(f.get(), "Geometry"), a);
  EXPECT_TRUE(f->IsHit(12, 12, 1));
  EXPECT_FALSE(f->IsHit(1, 1, 1));
  EXPECT_EQ(f->GetHitGeometry(12, 12, 1), a);

  // Setting the same geometry again keeps it; another one replaces it.
  f->SetGeometry(a);
  EXPECT_EQ(f->GetGeometry(), a);
  TAreaElement* b = Square(0, 0, 1);
  // The square b is still loose here and is attached two lines on; the pointer a is not used again
  // after this call.
  f->SetGeometry(nullptr);  // nil only removes
  EXPECT_TRUE(f->GetNoGeometry());
  f->SetGeometry(b);
  EXPECT_EQ(f->GetCount(), 1);
  f->FreeElement(b);  // taken away elsewhere: the feature notices
  EXPECT_TRUE(f->GetNoGeometry());
}

TEST(GeoFeatures, NamesWithoutAPublishedPropertyFallToTheRecord) {
  Owned<TPropertyGeometryElement> f(new TPropertyGeometryElement());
  f->SetPropertyText("Porost", "13c");  // no record: dropped
  EXPECT_FALSE(f->HasProperty("Porost"));
  EXPECT_EQ(f->GetPropertyText("Porost"), "");
  EXPECT_TRUE(f->HasNoProperties());

  f->SetProperties(Record({{"Porost", "13c"}, {"Drevina", "modřín"}}));
  struct Case {
    const char* name;
    bool has;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"Porost", true, "13c"},
      {"DREVINA", true, "modřín"},
      {"Index", true, "0"},  // a published property answers first
      {"Vek", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f->HasProperty(c.name), c.has);
    EXPECT_EQ(f->GetPropertyText(c.name), c.text);
  }
  // A published name is written to the feature itself. Had it gone to the record, the record would
  // hold an Index that reads by name could never reach.
  f->SetPropertyText("Index", "7");
  EXPECT_EQ(f->Index, 7);
  EXPECT_FALSE(f->GetProperties()->HasProperty("Index"));
  // The same kind of write that was dropped earlier for want of a record now adds a new name to
  // it.
  f->SetPropertyText("Vek", "85");
  EXPECT_EQ(f->GetProperties()->GetPropertyText("Vek"), "85");

  // Replacing the record releases the old one.
  f->SetProperties(Record({{"Porost", "14a"}}));
  // The record is counted among the feature's elements, so a leftover old one would make this 2.
  EXPECT_EQ(f->CountOfClass(TDynamicProperties::StaticClass()), 1);
  EXPECT_EQ(f->GetPropertyText("Porost"), "14a");
}

class GeoFeatureSplit : public GeoWorldTest {};

TEST_F(GeoFeatureSplit, ASplitGeometryLeavesTwoFeaturesInTheLayer) {
  auto* layer = new TPolyLineCollection();
  layer->SetName("CESTY");
  auto* f = new TPropertyGeometryElement();
  f->Index = 42;
  f->SetProperties(Record({{"Typ", "lesní cesta"}}));
  auto* line = Make<TPolyLineElement>({{0, 0}, {10, 0}});
  f->SetGeometry(line);
  layer->AddElement(f);
  auto* part = Make<TPolyLineElement>({{10, 0}, {20, 0}});

  // Announces that line was split and part is the piece cut off. The effects are checked after
  // Deliver has run.
  PostToOwners(line, 64, part);
  Deliver();

  ASSERT_EQ(layer->GetCount(), 2);
  auto* added = layer->GetElement(1)->As<TPropertyGeometryElement>();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Index, 42);
  EXPECT_EQ(added->GetGeometry(), part);
  ASSERT_NE(added->GetProperties(), nullptr);
  // Each feature needs a record of its own with equal content; a shared one would have two owners
  // and edits to one feature would show in the other.
  EXPECT_NE(added->GetProperties(), f->GetProperties());
  EXPECT_EQ(added->GetPropertyText("Typ"), "lesní cesta");
  EXPECT_EQ(f->GetGeometry(), line);
  // The new feature's line reaches x = 20, yet the layer still reports the 10 it had from the
  // original line.
  EXPECT_EQ(layer->GetMaxX(), 10);  // the layer's box is not extended

  // A message from something other than the feature's geometry changes nothing.
  auto* stranger = Make<TPolyLineElement>({{0, 0}, {1, 1}});
  auto* other = Make<TPolyLineElement>({{1, 1}, {2, 2}});
  // Added as an ordinary child, so it has f as owner without being what GetGeometry returns.
  f->AddElement(stranger);
  PostToOwners(stranger, 64, other);
  Deliver();
  EXPECT_EQ(layer->GetCount(), 2);
  // The ignored message left this line with the test, so it is freed by hand; freeing the layer
  // takes the features and their children with it.
  other->Free();
  layer->Free();

  // A feature in no layer: the copy has nobody to go to and is not kept.
  Owned<TPropertyGeometryElement> alone(new TPropertyGeometryElement());
  auto* own = Make<TPolyLineElement>({{0, 0}, {1, 0}});
  alone->SetGeometry(own);
  // Counted before the cut-off part is made on the next line. The allowance of one covers that
  // part alone, so a copied feature kept alive as well would exceed it.
  const size_t handles = LiveHandleCount();
  PostToOwners(own, 64, Make<TPolyLineElement>({{1, 0}, {2, 0}}));
  Deliver();
  EXPECT_EQ(alone->GetGeometry(), own);
  EXPECT_LE(LiveHandleCount(), handles + 1);
}

TEST(GeoFeatures, NextGeometryGathersPartsIntoAMultiArea) {
  Owned<TTestParcel> parcel(new TTestParcel());
  TAreaElement* first = Square(0, 0, 10);
  first->SetRelRef(0.5, 0.5);
  // Read before the hand-over, to compare with the multi-area, which must take its reference point
  // from the first part.
  const double refX = first->GetAbsRefX();
  parcel->SetNextGeometry(first);
  EXPECT_EQ(parcel->GetGeometry(), first);
  TAreaElement* second = Square(20, 0, 5);
  parcel->SetNextGeometry(second);

  auto* multi = parcel->GetGeometry()->As<TMultiAreaElement>();
  ASSERT_NE(multi, nullptr);
  ASSERT_EQ(multi->GetCount(), 2);
  EXPECT_EQ(multi->GetPart(0), first);
  EXPECT_EQ(multi->GetPart(1), second);
  EXPECT_EQ(multi->GetAbsRefX(), refX);
  // 10 × 10 plus 5 × 5.
  EXPECT_DOUBLE_EQ(multi->GetArea(), 125);
  // Just the multi-area is left directly under the parcel; both squares now sit inside it.
  EXPECT_EQ(parcel->GetCount(), 1);

  // A given multi-area hands over its parts and stays as it was.
  Owned<TMultiAreaElement> more(new TMultiAreaElement());
  more->AddElement(Square(40, 0, 1));
  // Unlike the loose squares above, this argument stays with its Owned holder, so the parcel must
  // not take it over.
  parcel->SetNextGeometry(more.get());
  EXPECT_EQ(multi->GetCount(), 3);
  EXPECT_EQ(more->GetCount(), 1);

  // A feature that gathers nothing just replaces its geometry.
  Owned<TGeometryElement> plain(new TGeometryElement());
  plain->SetNextGeometry(Square(0, 0, 1));
  TAreaElement* replacement = Square(5, 5, 1);
  plain->SetNextGeometry(replacement);
  EXPECT_EQ(plain->GetGeometry(), replacement);
  EXPECT_EQ(plain->GetCount(), 1);
}

TEST(GeoFeatures, OverlayNamesReachTheirSources) {
  Owned<TOverlayGeometryElement> o(new TOverlayGeometryElement());
  EXPECT_TRUE(o->GetIsEmpty());
  auto* stand = new TPropertyGeometryElement();
  stand->SetProperties(Record({{"Porost", "13c"}}));
  stand->SetGeometry(Square(0, 0, 10));
  stand->GetGeometry()->Angle = 0.25;
  auto* parcel = new TPropertyGeometryElement();
  parcel->SetProperties(Record({{"Parcela", "1024/3"}}));
  auto* parts = new TMultiAreaElement();
  parts->AddElement(Square(0, 0, 4));
  TAreaElement* under = Square(4, 4, 4);
  under->Angle = 1.5;
  parts->AddElement(under);
  parcel->SetGeometry(parts);

  o->SetA1(stand);
  // One source is not enough; both A1 and A2 have to be set.
  EXPECT_FALSE(o->GetIsFull());
  o->SetA2(parcel);
  EXPECT_TRUE(o->GetIsFull());
  EXPECT_EQ(o->GetIsA1(), 1);
  auto* geometry = Square(5, 5, 2);
  geometry->SetRelRef(0.5, 0.5);  // reference point (5, 5), inside the second parcel part
  o->SetGeometry(geometry);
  // The area of the 2 by 2 geometry itself, not of either source.
  EXPECT_DOUBLE_EQ(o->GetOverlayArea(), 4);

  struct Case {
    const char* name;
    bool has;
    std::string text;
  };
  // A1_ and A2_ read the sources' records, G1_ and G2_ their geometries. As the parcel has a
  // multi-area, G2_ picks the part under the overlay's reference point: (5, 5) lies in the square
  // from 4 to 8, hence its 1.5. Numbers come out with a decimal comma, and a prefix with nothing
  // after it is no property.
  const std::vector<Case> cases = {
      {"A1_Porost", true, "13c"},
      {"A2_Parcela", true, "1024/3"},
      {"A2_Porost", false, ""},
      {"G2_Angle", true, "1,5"},
      {"G1_Angle", true, "0,25"},
      {"a1_Porost", false, ""},  // lower case is no prefix
      {"IsFull", true, "True"},
      {"A1_", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(o->HasProperty(c.name), c.has);
    EXPECT_EQ(o->GetPropertyText(c.name), c.text);
  }
  // Nothing under the reference point: the part prefix reads nothing.
  geometry->SetX(20);
  // The parcel and its parts are still attached; the lookup fails because both parts end at x = 8.
  EXPECT_EQ(o->GetPropertyText("G2_Angle"), "");
  EXPECT_FALSE(o->HasProperty("G2_Angle"));

  // Replacing a source releases the old one.
  const int32_t oldHandle = HandleOf(stand);
  o->SetA1(nullptr);
  EXPECT_EQ(ElementByHandle(oldHandle), nullptr);
  EXPECT_EQ(o->GetPropertyText("A1_Porost"), "");
  EXPECT_EQ(o->GetIsA1(), 0);
}

TEST(GeoFeatures, FeaturesAndLayersThroughAnObjectFile) {
  ScopedHeadlessServices services;
  auto* root = new TAreaCollection();
  root->SetName("POROSTY");
  root->Color = 12;
  // UseSymbol is left unset although Symbol has a value, which shows that the two are stored
  // independently.
  root->UseColor = true;
  root->Symbol = 301;
  auto* f = new TPropertyGeometryElement();
  f->Index = 5;
  f->SetProperties(Record({{"Porost", "13c"}}));
  f->SetGeometry(Square(0, 0, 10));
  root->AddElement(f);
  auto* g = new TGeometryElement();
  g->SetGeometry(Make<TPolyLineElement>({{0, 0}, {3, 4}}));
  root->AddElement(g);
  auto* o = new TOverlayGeometryElement();
  o->SetGeometry(Square(1, 1, 1));
  root->AddElement(o);
  std::vector<TElement*> layers = {new TPointCollection(), new TPolyLineCollection(), new TTextCollection(),
                                   new TGeometryElementCollection()};
  for (TElement* l : layers) root->AddElement(l);

  TElement* loaded = RoundTrip(root);
  ASSERT_NE(loaded, nullptr);
  Owned<TElement> keep(loaded);
  Owned<TAreaCollection> keepRoot(root);
  auto* copy = loaded->As<TAreaCollection>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Color, 12);
  EXPECT_TRUE(copy->UseColor);
  EXPECT_FALSE(copy->UseSymbol);
  EXPECT_EQ(copy->Symbol, 301);
  // Fatal on a mismatch, since the loop below uses the same index in both layers.
  ASSERT_EQ(copy->GetCount(), root->GetCount());
  for (int i = 0; i < root->GetCount(); ++i) {
    TElement* a = root->GetElement(i);
    TElement* b = copy->GetElement(i);
    SCOPED_TRACE(a->ClassName());
    // Compares the addresses of the class descriptions, so a child restored as a base or sibling
    // class fails here.
    ASSERT_EQ(&a->ClassType(), &b->ClassType());
    // Compares the readable published properties of each direct child as text. ID is left out, and
    // so are class-valued properties, whose contents are checked by hand further down for the
    // first two children.
    for (const PropInfo& p : a->ClassType().Props)
      if (p.CanRead() && p.Name != "ID" && p.Kind != tkClass) {
        EXPECT_EQ(GetPropText(b, &p), GetPropText(a, &p)) << p.Name;
      }
  }
  auto* f2 = copy->GetElement(0)->As<TPropertyGeometryElement>();
  EXPECT_EQ(f2->GetPropertyText("Porost"), "13c");
  ASSERT_NE(f2->GetGeometry(), nullptr);
  EXPECT_DOUBLE_EQ(f2->GetGeometry()->As<TAreaElement>()->GetArea(), 100);
  EXPECT_EQ(f2->GetMaxX(), 10);
  auto* g2 = copy->GetElement(1)->As<TGeometryElement>();
  // The line from (0, 0) to (3, 4) has length 5.
  EXPECT_DOUBLE_EQ(g2->GetGeometry()->As<TPolyElement>()->GetLength(), 5);
  EXPECT_TRUE(services.ui.shown.empty());
}

TEST(GeoFeatures, ClassesRegisteredInOrder) {
  const std::vector<std::string> names = {"TGeometryElement",  "TPropertyGeometryElement", "TGeometryElementCollection",
                                          "TPointCollection",  "TPolyLineCollection",      "TAreaCollection",
                                          "TTextCollection",   "TOverlayGeometryElement"};
  for (const std::string& n : names) EXPECT_NE(FindElementClass(n), nullptr) << n;
  const auto& props = TGeometryElementCollection::StaticClass().Props;
  const std::vector<std::string> tail = {"Color", "UseColor", "Symbol", "UseSymbol", "BlockName", "TYPE"};
  ASSERT_GE(props.size(), tail.size());
  // Compares from the end of the list: with 10 properties, entries 4 to 9 are matched with the six
  // names. Properties ahead of them may change freely. The size check above keeps the unsigned
  // subtraction from wrapping.
  for (size_t i = 0; i < tail.size(); ++i) EXPECT_EQ(props[props.size() - tail.size() + i].Name, tail[i]);
}

}  // namespace
}  // namespace sulka
