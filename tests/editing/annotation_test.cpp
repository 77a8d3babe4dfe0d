/*
 * Tests the label model by itself, with no editor or window. A label sits in an annotation layer
 * that names a feature class and a property, and it holds geometries that it shares with their
 * features; from these links it derives its text and flags. Most tests build such a small world,
 * attach children and read the results back. The later ones check what stays behind when a
 * geometry, a link or the label itself goes away. The order of the children matters, because a
 * leader serves the anchor standing directly after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "editing/annotation/annotation.h"
#include "editing/annotation_fixture.h"

namespace sulka::testing {
namespace {

// Class numbers have to rise strictly in the order of the list. Only "greater" is asked, so other
// classes may be registered in between.
TEST(AnnotationModel, ClassesRegisteredInOrder) {
  const std::vector<std::string> names = {"TGeometryAnnotationCollection", "TGeometryAnnotation",
                                          "TGeometryTextAnnotation",       "TAnnotationAbscissa",
                                          "TAnnotationLostAnchor",         "TLinkTextElement"};
  int previous = -1;
  for (const std::string& n : names) {
    ASSERT_NE(FindElementClass(n), nullptr) << n;
    TFenraClass* entry = ElementClasses()->FindClass(n);
    ASSERT_NE(entry, nullptr) << n;
    const int number = entry->ClassNumber;
    EXPECT_GT(number, previous) << n;
    previous = number;
  }
}

// A name the catalogue cannot resolve is kept all the same and reads back as given. The failure
// shows in Error, which turns 1, and in a null element class.
TEST(AnnotationModel, ElementClassNameResolvesTheClass) {
  struct Case {
    const char* name;
    bool resolved;
  };
  const Case cases[] = {{"TGeometryElement", true}, {"TNoSuchFeature", false}, {"", false},
                        {"TPropertyGeometryElement", true}};
  Owned<TGeometryAnnotationCollection> layer(new TGeometryAnnotationCollection());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layer->SetPropertyText("ElementClassName", c.name);
    EXPECT_EQ(layer->GetPropertyText("ElementClassName"), c.name);
    EXPECT_EQ(layer->GetPropertyInteger("Error"), c.resolved ? 0 : 1);
    EXPECT_EQ(layer->GetElementClass() != nullptr, c.resolved);
  }
}

// Each row but the first changes one link of the chain from the label to its text: the layer, the
// feature class, the property name, the child, or the feature found among that child's owners.
TEST(AnnotationModel, TextReadFromTheLabelledFeature) {
  enum class Setup { Plain, NoLayer, UnknownClass, EmptyProperty, AltText, NoGeometryLayer, NoAnchor, ForeignOwner };
  struct Case {
    const char* what;
    Setup setup;
    const char* text;
  };
  const Case cases[] = {
      {"the feature's property", Setup::Plain, "12a"},
      {"without a layer", Setup::NoLayer, ""},
      {"a class the catalogue does not hold", Setup::UnknownClass, ""},
      {"an empty property name", Setup::EmptyProperty, "???"},
      {"the alternative property", Setup::AltText, "7"},
      {"a layer without geometries", Setup::NoGeometryLayer, "12a"},
      {"no geometry child", Setup::NoAnchor, ""},
      {"a geometry of no feature of the class", Setup::ForeignOwner, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnnotationWorld w;
    TGeometryElement* f = w.AddFeature("12a", 0, 0);
    TGeometryTextAnnotation* a = nullptr;
    switch (c.setup) {
      case Setup::NoLayer:
        a = new TGeometryTextAnnotation();
        w.features->SetNextElement(a);  // owned, but by no annotation layer
        break;
      case Setup::NoGeometryLayer:
        // In such a layer the label holds the feature itself instead of its geometry. That is why
        // the common attach step below leaves this setup out.
        w.labels->NoGeometry = true;
        a = w.AddLabel();
        a->SetNextElement(f);
        break;
      default:
        a = w.AddLabel();
        break;
    }
    if (c.setup == Setup::UnknownClass) w.labels->SetElementClassName("TNoSuchFeature");
    if (c.setup == Setup::EmptyProperty) w.labels->PropertyName.clear();
    // The layer names the alternative property, but the label's own AltText flag selects it: Index
    // 7 comes out as "7" although the feature is still called 12a.
    if (c.setup == Setup::AltText) {
      w.labels->AltPropertyName = "Index";
      f->Index = 7;
      a->SetPropertyBoolean("AltText", true);
    }
    // The area does have an owner here, but the climb from it meets a polyline collection and the
    // feature layer, with no feature of the wanted class on the way.
    if (c.setup == Setup::ForeignOwner) {
      auto* loose = new TPolyLineCollection();
      w.features->AddElement(loose);
      TAreaElement* g = AnnotationSquare(50, 50, 5);
      loose->SetNextElement(g);
      a->SetNextElement(g);
    } else if (c.setup != Setup::NoAnchor && c.setup != Setup::NoGeometryLayer) {
      a->SetNextElement(f->GetGeometry());
    }
    EXPECT_EQ(a->GetPropertyText("Text"), c.text);
  }
}

// The label is told nothing of the renaming. A text kept from the first GetText would still read
// "1a", so it has to be looked up again.
TEST(AnnotationModel, TextFollowsTheFeature) {
  AnnotationWorld w;
  TGeometryElement* f = w.AddFeature("1a", 0, 0);
  TGeometryTextAnnotation* a = w.AddLabel();
  a->SetNextElement(f->GetGeometry());
  EXPECT_EQ(a->GetText(), "1a");
  f->SetName("1b");
  EXPECT_EQ(a->GetText(), "1b");
}

// IsUpperCase fails as soon as the text holds a lower-case letter, accented ones included, so
// "125" passes it without holding a letter. IsNumber does not tolerate a leading blank: " 12"
// fails.
TEST(AnnotationModel, DerivedTestsOfTheText) {
  struct Case {
    const char* text;
    bool number;
    bool upper;
  };
  const Case cases[] = {
      {"", true, true},      {"125", true, true},    {"12a", false, false}, {"12A", false, true},
      {"ČÁST", false, true}, {"část", false, false}, {" 12", false, true},  {"Žďár", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AnnotationWorld w;
    // This feature class takes its values from an attached record. The layer's class and property
    // must both match what is built below, or the text would not be found.
    w.labels->SetElementClassName("TPropertyGeometryElement");
    w.labels->PropertyName = "Porost";
    auto* f = new TPropertyGeometryElement();
    auto* record = new TDynamicProperties();
    record->SetPropertyText("Porost", c.text);
    f->SetProperties(record);
    f->SetGeometry(AnnotationSquare(0, 0, 10));
    w.features->AddElement(f);
    TGeometryTextAnnotation* a = w.AddLabel();
    a->SetNextElement(f->GetGeometry());
    EXPECT_EQ(a->GetText(), c.text);
    EXPECT_EQ(a->GetPropertyBoolean("IsNumber"), c.number);
    EXPECT_EQ(a->GetPropertyBoolean("IsUpperCase"), c.upper);
  }
}

// Multi asks for more than one anchor, MishMash whether the anchors disagree. Normally they
// disagree when they belong to different features, even if both read "7b"; with ByText the texts
// count, compared without case, so "7b" and "7B" agree while "7c" does not.
TEST(AnnotationModel, DerivedTestsOfTheChildren) {
  enum class Setup { One, TwoOfOneFeature, TwoFeatures, TwoFeaturesSameText, TwoFeaturesOtherText, Linked,
                     NoGeometryLayer, UnknownClass };
  struct Case {
    const char* what;
    Setup setup;
    bool byText;
    bool multi;
    bool mishMash;
    bool linked;
    bool hasLink;
  };
  const Case cases[] = {
      {"one anchor", Setup::One, false, false, false, false, false},
      {"two parts of one feature", Setup::TwoOfOneFeature, false, true, false, false, false},
      {"two features", Setup::TwoFeatures, false, true, true, false, false},
      {"two features, texts compared, same text", Setup::TwoFeaturesSameText, true, true, false, false, false},
      {"two features, texts compared, case ignored", Setup::TwoFeaturesSameText, true, true, false, false, false},
      {"two features, texts compared, other text", Setup::TwoFeaturesOtherText, true, true, true, false, false},
      {"a linked label", Setup::Linked, false, false, false, true, false},
      {"a layer without geometries", Setup::NoGeometryLayer, false, true, false, false, false},
      {"an unknown class", Setup::UnknownClass, false, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnnotationWorld w;
    w.labels->ByText = c.byText;
    TGeometryElement* f1 = w.AddFeature("7b", 0, 0);
    TGeometryTextAnnotation* a = w.AddLabel();
    a->SetNextElement(f1->GetGeometry());
    switch (c.setup) {
      case Setup::One:
        break;
      case Setup::TwoOfOneFeature: {
        // A second part held under the feature, one level below it.
        auto* parts = new TRectEntity();
        // The extra container lies between the feature and the part, so the owner search has to
        // climb two steps before both anchors lead to f1.
        f1->SetNextElement(parts);
        TAreaElement* part = AnnotationSquare(20, 0, 5);
        parts->SetNextElement(part);
        a->SetNextElement(part);
        break;
      }
      case Setup::TwoFeatures:
      case Setup::NoGeometryLayer:
      case Setup::UnknownClass:
        // Three rows share these two anchors. In the last two of them the layer settings changed
        // below leave no features to compare, so MishMash turns false although the features
        // differ.
        a->SetNextElement(w.AddFeature("7b", 20, 0)->GetGeometry());
        break;
      case Setup::TwoFeaturesSameText:
        a->SetNextElement(w.AddFeature("7B", 20, 0)->GetGeometry());
        break;
      case Setup::TwoFeaturesOtherText:
        a->SetNextElement(w.AddFeature("7c", 20, 0)->GetGeometry());
        break;
      case Setup::Linked: {
        TGeometryTextAnnotation* master = w.AddLabel();
        master->SetNextElement(f1->GetGeometry());
        master->SetNextElement(a);
        // The two flags see a pair from opposite sides: the label holding another label has
        // HasLink, the one held is Linked.
        EXPECT_TRUE(master->GetPropertyBoolean("HasLink"));
        EXPECT_FALSE(master->GetPropertyBoolean("Linked"));
        break;
      }
    }
    if (c.setup == Setup::NoGeometryLayer) w.labels->NoGeometry = true;
    if (c.setup == Setup::UnknownClass) w.labels->SetElementClassName("TNoSuchFeature");
    EXPECT_EQ(a->GetPropertyBoolean("Multi"), c.multi);
    EXPECT_EQ(a->GetPropertyBoolean("MishMash"), c.mishMash);
    EXPECT_EQ(a->GetPropertyBoolean("Linked"), c.linked);
    EXPECT_EQ(a->GetPropertyBoolean("HasLink"), c.hasLink);
    EXPECT_EQ(a->GetPropertyBoolean("ByText"), c.byText);
  }
}

// Without a layer there is no class to search features by and no ByText setting to take over, so
// both answers are false. Multi needs only the children and still holds.
TEST(AnnotationModel, MishMashWithoutALayer) {
  AnnotationWorld w;
  Owned<TGeometryTextAnnotation> a(new TGeometryTextAnnotation());
  a->SetNextElement(w.AddFeature("1", 0, 0)->GetGeometry());
  a->SetNextElement(w.AddFeature("2", 20, 0)->GetGeometry());
  EXPECT_FALSE(a->GetMishMash());
  EXPECT_FALSE(a->GetByText());
  EXPECT_TRUE(a->GetMulti());
}

// Children as letters: G0, G1, G2 the geometries of three features, L a
// leader, A a lost anchor, F a lost anchor that had a leader.
struct RemovalCase {
  const char* what;
  const char* before;
  int removed;  // the geometry taken away
  bool noAnchor;
  bool destroyed;  // the geometry is freed elsewhere instead of removed
  const char* after;
};

// Spells the children in their order so that a whole list can be compared at once. The digit after
// G is the index in geometries; an entry set to null matches no child, so the other numbers stay
// unchanged after a geometry is freed.
std::string Describe(const TGeometryTextAnnotation* a, const std::vector<TGeometry*>& geometries) {
  std::string s;
  for (TElement* c : a->Children()) {
    if (!s.empty()) s += ' ';
    if (auto* lost = c->As<TAnnotationLostAnchor>()) {
      s += lost->Fous ? "F" : "A";
    } else if (c->Is<TAnnotationAbscissa>()) {
      s += "L";
    } else {
      for (size_t i = 0; i < geometries.size(); ++i)
        if (geometries[i] == c) s += "G" + std::to_string(i);
    }
  }
  return s;
}

// A lost anchor takes the exact place of the removed geometry. A leader directly before it goes
// too, and the lost anchor is then marked F. In "L G0 G1" the leader precedes G0, so removing G1
// leaves it alone. NoAnchor drops the geometry and its leader and puts nothing in their place.
TEST(AnnotationModel, RemovingAnAnchorLeavesALostAnchor) {
  const RemovalCase cases[] = {
      {"no leader", "G0", 0, false, false, "A"},
      {"a leader", "L G0", 0, false, false, "F"},
      {"NoAnchor", "G0", 0, true, false, ""},
      {"NoAnchor with a leader", "L G0", 0, true, false, ""},
      {"the last child", "G0 G1", 1, false, false, "G0 A"},
      {"a middle child", "G0 G1 G2", 1, false, false, "G0 A G2"},
      {"a middle child with its leader", "G0 L G1 G2", 1, false, false, "G0 F G2"},
      {"the leader of another anchor stays", "L G0 G1", 1, false, false, "L G0 A"},
      {"a destroyed geometry", "G0 G1", 0, false, true, "A G1"},
      {"a destroyed geometry with a leader", "G0 L G1", 1, false, true, "G0 F"},
      {"a destroyed geometry, NoAnchor", "L G0 G1", 0, true, true, "G1"},
  };
  for (const RemovalCase& c : cases) {
    SCOPED_TRACE(c.what);
    AnnotationWorld w;
    std::vector<TGeometry*> g;
    for (int i = 0; i < 3; ++i) g.push_back(w.AddFeature(std::to_string(i), 20.0 * i, 0)->GetGeometry());
    TGeometryTextAnnotation* a = w.AddLabel();
    a->NoAnchor = c.noAnchor;
    std::vector<int32_t> leaders;
    const std::string before = c.before;
    for (size_t p = 0; p < before.size(); ++p) {
      if (before[p] == 'L') {
        // The position in the string goes into the start point to keep leaders apart: in "G0 L G1"
        // the L is at index 3, which gives (103, 203).
        TAnnotationAbscissa* l = AnnotationWorld::Leader(100 + p, 200 + p, 300, 300);
        leaders.push_back(l->Handle());
        a->SetNextElement(l);
      } else if (before[p] == 'G') {
        a->SetNextElement(g[static_cast<size_t>(before[p + 1] - '0')]);
      }
    }
    ASSERT_EQ(Describe(a, g), c.before);
    TGeometry* removed = g[static_cast<size_t>(c.removed)];
    // Everything needed for the comparison is read now. After the removal the leader is gone, and
    // in the destroyed rows the geometry as well.
    const double x = removed->GetX(), y = removed->GetY();
    const int index = a->IndexOf(removed);
    // Only the direct neighbour before the geometry counts as its leader; the test on index keeps
    // a first child from asking for element -1.
    const bool hadLeader = index > 0 && a->GetElement(index - 1)->Is<TAnnotationAbscissa>();
    const double x1 = hadLeader ? a->GetElement(index - 1)->As<TAnnotationAbscissa>()->X1 : 0;
    const double y1 = hadLeader ? a->GetElement(index - 1)->As<TAnnotationAbscissa>()->Y1 : 0;
    if (c.destroyed) {
      removed->Free();
      g[static_cast<size_t>(c.removed)] = nullptr;
    } else {
      a->SetElementToRemove(removed);
      EXPECT_FALSE(removed->IsOwnedBy(a));
      EXPECT_EQ(removed->GetOwnersCount(), 1);  // its feature keeps it
    }
    EXPECT_EQ(Describe(a, g), c.after);
    for (TElement* child : a->Children())
      if (auto* lost = child->As<TAnnotationLostAnchor>()) {
        // With a leader the lost anchor stands at the leader's first end, without one at the
        // geometry's own point.
        EXPECT_DOUBLE_EQ(lost->X, hadLeader ? x1 : x);
        EXPECT_DOUBLE_EQ(lost->Y, hadLeader ? y1 : y);
      }
    if (hadLeader) {
      int alive = 0;
      for (int32_t h : leaders) alive += IsAlive(h) ? 1 : 0;
      EXPECT_EQ(alive, static_cast<int>(leaders.size()) - 1);
    }
  }
}

// Freeing a geometry reaches each of its holders: the feature then reports having none, and each
// label swaps in a lost anchor of its own. Label a had no leader, so its mark stands at the
// geometry's point (5, 5); that of b takes the start (1, 2) of the freed leader and has Fous set.
TEST(AnnotationModel, ADestroyedGeometryLeavesALostAnchorInEveryLabel) {
  AnnotationWorld w;
  TGeometryElement* f = w.AddFeature("3", 0, 0);
  TGeometry* g = f->GetGeometry();
  TGeometryTextAnnotation* a = w.AddLabel();
  TGeometryTextAnnotation* b = w.AddLabel();
  a->SetNextElement(g);
  b->SetNextElement(AnnotationWorld::Leader(1, 2, 3, 4));
  b->SetNextElement(g);
  g->Free();
  EXPECT_TRUE(f->GetNoGeometry());
  ASSERT_EQ(a->GetCount(), 1);
  ASSERT_EQ(b->GetCount(), 1);
  auto* la = a->GetElement(0)->As<TAnnotationLostAnchor>();
  auto* lb = b->GetElement(0)->As<TAnnotationLostAnchor>();
  ASSERT_NE(la, nullptr);
  ASSERT_NE(lb, nullptr);
  EXPECT_DOUBLE_EQ(la->X, 5);
  EXPECT_DOUBLE_EQ(la->Y, 5);
  EXPECT_FALSE(la->Fous);
  EXPECT_DOUBLE_EQ(lb->X, 1);
  EXPECT_DOUBLE_EQ(lb->Y, 2);
  EXPECT_TRUE(lb->Fous);
}

// The reverse case: the label goes and the geometry stays, since the feature and another label
// still hold it. The leader belongs to the label alone and dies with it. A label linked to the
// freed one lives on as an ordinary label.
TEST(AnnotationModel, AFreedLabelLeavesItsAnchorsWithTheirFeatures) {
  struct Case {
    const char* what;
    bool linked;
  };
  for (const Case c : {Case{"a label", false}, Case{"a label that holds a link", true}}) {
    SCOPED_TRACE(c.what);
    AnnotationWorld w;
    TGeometryElement* f = w.AddFeature("4", 0, 0);
    TGeometry* g = f->GetGeometry();
    TGeometryTextAnnotation* a = w.AddLabel();
    TAnnotationAbscissa* l = AnnotationWorld::Leader(1, 2, 3, 4);
    a->SetNextElement(l);
    a->SetNextElement(g);
    TGeometryTextAnnotation* other = w.AddLabel();
    other->SetNextElement(g);
    TGeometryTextAnnotation* link = nullptr;
    if (c.linked) {
      link = w.AddLabel();
      link->SetNextElement(g);
      a->SetNextElement(link);
    }
    const int32_t hl = l->Handle(), hg = g->Handle();
    w.labels->FreeElement(a);
    EXPECT_FALSE(IsAlive(hl));
    EXPECT_TRUE(IsAlive(hg));
    EXPECT_EQ(f->GetGeometry(), g);
    EXPECT_FALSE(g->IsOwnedBy(a));
    EXPECT_EQ(other->GetCount(), 1);
    EXPECT_EQ(other->GetElement(0), g);
    for (TElement* e : w.labels->Children())
      for (TElement* child : e->AsEntity()->Children()) EXPECT_FALSE(child->Is<TAnnotationLostAnchor>());
    if (link) {
      EXPECT_FALSE(link->GetLinked());
      EXPECT_EQ(link->GetElement(0), g);
    }
  }
}

// AllowsFree is a holder's consent to freeing a child it shares. A label gives it for a geometry
// and refuses it for a leader.
TEST(AnnotationModel, ALabelNeverKeepsAGeometryAlive) {
  AnnotationWorld w;
  TGeometry* g = w.AddFeature("5", 0, 0)->GetGeometry();
  TGeometryTextAnnotation* a = w.AddLabel();
  a->SetNextElement(g);
  auto* leader = AnnotationWorld::Leader(0, 0, 1, 1);
  a->SetNextElement(leader);
  EXPECT_TRUE(a->AllowsFree(g));
  EXPECT_FALSE(a->AllowsFree(leader));
  // A holder that lets its shared children go frees the geometry through the
  // label's consent.
  auto* holder = new TGeometryAnnotationCollection();
  Owned<TGeometryAnnotationCollection> keep(holder);
  auto* solo = new TGeometryTextAnnotation();
  holder->SetNextElement(solo);
  // No feature owns this area, only the two labels do. As both consent, freeing it through one
  // destroys it, and the other is left with a lost anchor.
  TAreaElement* own = AnnotationSquare(0, 0, 1);
  solo->SetNextElement(own);
  a->SetNextElement(own);
  const int32_t h = own->Handle();
  EXPECT_TRUE(own->CanBeFreed());
  a->FreeElement(own);
  EXPECT_FALSE(IsAlive(h));
  ASSERT_EQ(solo->GetCount(), 1);
  EXPECT_TRUE(solo->GetElement(0)->Is<TAnnotationLostAnchor>());
}

// UnLink is a command in the form of a property: setting it on either half parts the pair, and on
// a label without a link it changes nothing.
TEST(AnnotationModel, UnLinkPartsAPair) {
  enum class Who { Linked, Master, Neither };
  for (Who who : {Who::Linked, Who::Master, Who::Neither}) {
    SCOPED_TRACE(static_cast<int>(who));
    AnnotationWorld w;
    TGeometry* g = w.AddFeature("6", 0, 0)->GetGeometry();
    TGeometryTextAnnotation* master = w.AddLabel();
    master->SetNextElement(g);
    // The link gets a layer of its own as a second owner besides the master. Its owners drop from
    // 2 to 1 on parting, and the label survives.
    auto* links = new TGeometryAnnotationCollection();
    w.features->SetNextElement(links);
    TGeometryTextAnnotation* link = w.AddLabel(links);
    link->SetNextElement(g);
    master->SetNextElement(link);
    TGeometryTextAnnotation* alone = w.AddLabel();
    alone->SetNextElement(g);
    TGeometryTextAnnotation* target = who == Who::Linked ? link : who == Who::Master ? master : alone;
    target->SetPropertyBoolean("UnLink", true);
    const bool parted = who != Who::Neither;
    EXPECT_EQ(master->GetHasLink(), !parted);
    EXPECT_EQ(link->GetLinked(), !parted);
    EXPECT_EQ(master->GetCount(), parted ? 1 : 2);
    EXPECT_EQ(link->GetOwnersCount(), parted ? 1 : 2);
    EXPECT_EQ(alone->GetCount(), 1);
    EXPECT_EQ(link->GetElement(0), g);
  }
}

// Setting Anchor to true works like removing each geometry in turn: "L G0 G1 L" becomes "F A L",
// the first leader being used up by G0. With NoAnchor only the last leader remains. Setting false
// leaves the children as they were.
TEST(AnnotationModel, AnchorTurnsEveryAnchorIntoALostAnchor) {
  struct Case {
    bool value;
    bool noAnchor;
    const char* after;
  };
  const Case cases[] = {{true, false, "F A L"}, {false, false, "L G0 G1 L"}, {true, true, "L"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    AnnotationWorld w;
    std::vector<TGeometry*> g = {w.AddFeature("a", 0, 0)->GetGeometry(), w.AddFeature("b", 20, 0)->GetGeometry()};
    TGeometryTextAnnotation* a = w.AddLabel();
    a->NoAnchor = c.noAnchor;
    a->SetNextElement(AnnotationWorld::Leader(1, 1, 2, 2));
    a->SetNextElement(g[0]);
    a->SetNextElement(g[1]);
    // A leader standing after the last anchor serves none.
    a->SetNextElement(AnnotationWorld::Leader(3, 3, 4, 4));
    a->SetPropertyBoolean("Anchor", c.value);
    EXPECT_EQ(Describe(a, g), c.after);
  }
}

// The first end is the larger on both axes, so the box from (-5, 7) to (10, 40) comes out only if
// minimum and maximum are taken over both ends.
TEST(AnnotationModel, LeaderBoxFromBothEnds) {
  Owned<TAnnotationAbscissa> l(new TAnnotationAbscissa());
  l->SetPropertyText("X1", "10");
  l->SetPropertyText("Y1", "40");
  l->SetPropertyText("X2", "-5");
  l->SetPropertyText("Y2", "7");
  l->RecalculateBounds();
  EXPECT_EQ(l->GetMinX(), -5);
  EXPECT_EQ(l->GetMinY(), 7);
  EXPECT_EQ(l->GetMaxX(), 10);
  EXPECT_EQ(l->GetMaxY(), 40);
}

TEST(AnnotationModel, LinkTextReadsItsFirstChild) {
  struct Case {
    const char* what;
    bool child;
    const char* property;
    const char* text;
  };
  const Case cases[] = {{"no child", false, "", ""},
                        {"the child's name", true, "", "Dílec 7"},
                        {"a named property", true, "Index", "7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedHeadlessServices services;
    Owned<TLinkTextElement> t(new TLinkTextElement());
    Owned<TGeometryElement> f(new TGeometryElement());
    f->SetName("Dílec 7");
    f->Index = 7;
    if (c.child) t->SetNextElement(f.get());
    t->SetPropertyText("PropertyName", c.property);
    EXPECT_EQ(t->GetPropertyText("Text"), c.text);
    EXPECT_EQ(t->GetPropertyBoolean("NoLink"), !c.child);
    // Locals are destroyed in reverse order, so f goes before t. Detaching it first leaves t with
    // no child that is about to disappear.
    if (c.child) t->SetElementToRemove(f.get());
  }
}

// Owners are searched upwards from the geometry, and here that path runs b, a, b and so on without
// end. The search has to stop by itself and report no feature.
TEST(AnnotationModel, CyclicOwnerChainsEndTheSearch) {
  AnnotationWorld w;
  // Two containers holding each other, the geometry in one of them.
  auto* a = new TRectEntity();
  auto* b = new TRectEntity();
  w.features->SetNextElement(a);
  a->SetNextElement(b);
  b->SetNextElement(a);
  TAreaElement* g = AnnotationSquare(0, 0, 1);
  b->SetNextElement(g);
  TGeometryTextAnnotation* label = w.AddLabel();
  label->SetNextElement(g);
  w.labels->SetElementClassName("TPropertyGeometryElement");
  EXPECT_EQ(label->GetText(), "");
  EXPECT_FALSE(label->GetMishMash());
  // Opens the ring before the world is torn down, as two containers that own each other would keep
  // one another alive.
  b->SetElementToRemove(a);
}

}  // namespace
}  // namespace sulka::testing
