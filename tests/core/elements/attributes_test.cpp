/*
 * Checks how elements answer to property names given as text, through dynamic attribute bags and
 * through views bound to another element. A bag turns the first write of a name into a typed child
 * attribute, and later writes convert to that type. TProperty shows one property chosen by element
 * and index, while TInstanceProperties selects by name or index, can list the whole element as
 * items, and forwards names it does not know itself. Both views need an element and a valid index
 * before they answer anything. Most tests run a table of cases, build fresh objects and hand them
 * to the fixture, which frees them at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/base/numtext.h"
#include "core/elements/propertytext.h"
#include "core/elements/owned.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"
#include "test_classes.h"

namespace sulka {
namespace {

using testing::TProbe;

// Holds the headless platform services and the elements a test must free. An element belongs in
// the list only if nothing else frees it: children put into a bag are not registered, only the bag
// is.
class AttributesTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the services still exist while the elements are
  // being freed.
  void TearDown() override {
    for (TElement* e : owned) e->Free();
  }
  template <class T> T* Own(T* e) {
    owned.push_back(e);
    return e;
  }
  // Takes the pointer out of its Owned holder first; otherwise both the holder and the list would
  // free it.
  template <class T> T* Own(Owned<T> e) { return Own(e.release()); }
  ScopedHeadlessServices services;
  std::vector<TElement*> owned;
};

// --- attribute bags ---------------------------------------------------------

enum class Op { SetText, SetInteger, SetBoolean };

// Plays each row's writes into a new bag and expects exactly one attribute at the end. The first
// write fixes the attribute's class; a later write of another kind is converted or ignored, but
// never changes the class or adds a second attribute.
TEST_F(AttributesTest, WritesCreateAttributesOfTheirKindOnlyWhenAbsent) {
  struct Write {
    Op op;
    const char* name;
    const char* text;
    int32_t number;  // also the Boolean written
  };
  struct Case {
    const char* title;
    std::vector<Write> writes;
    const char* read;  // the attribute read back, by the name of the last write
    const char* kind;
    const char* text;
    int32_t asInteger;
    bool asBoolean;
  } cases[] = {
      {"text creates a string", {{Op::SetText, "Kod", "12", 0}}, "Kod", "TStringElement", "12", 12, true},
      {"integer into a string attribute keeps it a string",
       {{Op::SetText, "Kod", "12", 0}, {Op::SetInteger, "Kod", "", 13}},
       "Kod", "TStringElement", "13", 13, true},
      {"integer creates an integer", {{Op::SetInteger, "Area", "", 5}}, "Area", "TIntegerElement", "5", 5, true},
      {"text into an integer converts", {{Op::SetInteger, "Area", "", 5}, {Op::SetText, "AREA", "7", 0}},
       "area", "TIntegerElement", "7", 7, true},
      {"text that is no number leaves an integer alone",
       {{Op::SetInteger, "Area", "", 5}, {Op::SetText, "Area", "velká", 0}}, "Area", "TIntegerElement", "5", 5,
       true},
      {"Boolean creates a Boolean", {{Op::SetBoolean, "Lesni", "", 1}}, "Lesni", "TBooleanElement", "true", 0, true},
      {"integer into a Boolean attribute changes nothing",
       {{Op::SetBoolean, "Lesni", "", 1}, {Op::SetInteger, "Lesni", "", 0}}, "Lesni", "TBooleanElement", "true", 0,
       true},
      {"Boolean into a string writes its text", {{Op::SetText, "Stav", "x", 0}, {Op::SetBoolean, "Stav", "", 0}},
       "Stav", "TStringElement", "FALSE", 0, false},
  };
  // The row "text into an integer converts" writes 5 to "Area", then the text "7" to "AREA", and
  // reads "area". One TIntegerElement with the value 7 remains, which shows that writes and reads
  // both match names without regard to case.
  for (const auto& c : cases) {
    auto* bag = Own(new TDynamicProperties());
    for (const auto& w : c.writes) {
      switch (w.op) {
        case Op::SetText: bag->SetPropertyText(w.name, w.text); break;
        case Op::SetInteger: bag->SetPropertyInteger(w.name, w.number); break;
        case Op::SetBoolean: bag->SetPropertyBoolean(w.name, w.number != 0); break;
      }
    }
    EXPECT_EQ(bag->GetCount(), 1) << c.title;
    // GetElement(0) below needs an attribute to exist, so a wrong count skips the rest of this row
    // but still lets the other rows run.
    if (bag->GetCount() != 1) continue;
    EXPECT_EQ(bag->GetElement(0)->ClassName(), c.kind) << c.title;
    EXPECT_TRUE(bag->HasProperty(c.read)) << c.title;
    EXPECT_EQ(bag->GetPropertyText(c.read), c.text) << c.title;
    EXPECT_EQ(bag->GetPropertyInteger(c.read), c.asInteger) << c.title;
    // The three readings are independent, not derived from one another. A true Boolean attribute
    // reads as "true" and as true, yet its integer is 0; the string "FALSE" reads as false, and
    // the string "13" reads as true.
    EXPECT_EQ(bag->GetPropertyBoolean(c.read), c.asBoolean) << c.title;
  }
}

TEST_F(AttributesTest, AbsentAttributesReadEmptyAndAreNotCreated) {
  auto* bag = Own(new TDynamicProperties());
  bag->SetName("Atributy");
  // Published properties do not answer through a bag.
  for (const char* name : {"Lesni", "Name", "Count", "ID"}) {
    EXPECT_FALSE(bag->HasProperty(name)) << name;
    EXPECT_EQ(bag->GetPropertyText(name), "") << name;
    EXPECT_EQ(bag->GetPropertyInteger(name), 0) << name;
    EXPECT_FALSE(bag->GetPropertyBoolean(name)) << name;
  }
  // The reads above, whatever their kind, must not have left an attribute behind.
  EXPECT_EQ(bag->GetCount(), 0);
  // An attribute may share its name with a published property. The bag's own name stays
  // "Atributy", while the attribute called "Name" is stored and read separately.
  bag->SetPropertyText("Name", "Porost");
  EXPECT_EQ(bag->GetName(), "Atributy");
  EXPECT_EQ(bag->GetPropertyText("name"), "Porost");
  // Children that hold no value are not attributes.
  auto* other = new TOwnerEntity();
  other->SetName("Skupina");
  bag->SetNextElement(other);
  EXPECT_FALSE(bag->HasProperty("Skupina"));
  EXPECT_EQ(bag->Attribute("Skupina"), nullptr);
}

// Fills a bag with one attribute of each of five kinds, so that class, name, text and position can
// be compared between the original and the copy.
TEST_F(AttributesTest, CopyOfABagCopiesEveryAttribute) {
  auto* target = Own(new TProbe());
  auto* bag = Own(new TDynamicProperties());
  bag->SetPropertyText("Druh", "SM");
  bag->SetPropertyInteger("Vek", 85);
  bag->SetPropertyBoolean("Lesni", true);
  auto* ref = TPointerElement::Create(target);
  ref->SetName("Odkaz");
  bag->SetNextElement(ref);
  bag->SetNextElement(TFloatElement::CreateNamed("Plocha", 1.5));

  TDynamicProperties* copy = Own(CopyDynamicProperties(bag));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetCount(), bag->GetCount());
  // Comparing by index also requires the copy to keep the order of the attributes.
  for (int i = 0; i < bag->GetCount(); ++i) {
    TElement* a = bag->GetElement(i);
    TElement* b = copy->GetElement(i);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->ClassName(), a->ClassName());
    EXPECT_EQ(b->GetName(), a->GetName());
    EXPECT_EQ(copy->GetPropertyText(b->GetName()), bag->GetPropertyText(a->GetName())) << a->GetName();
  }
  // References point at the same element; the values are the copy's own.
  EXPECT_EQ(static_cast<TPointerElement*>(copy->Attribute("Odkaz"))->GetAsPointer(), target);
  // Changing the copy's 85 to 90 must leave the original at 85, otherwise the two bags would share
  // their attributes.
  copy->SetPropertyInteger("Vek", 90);
  EXPECT_EQ(bag->GetPropertyInteger("Vek"), 85);
  EXPECT_EQ(CopyDynamicProperties(nullptr), nullptr);
  EXPECT_NE(FindElementClass("TDynamicProperties"), nullptr);
}

// --- property views ---------------------------------------------------------

TEST_F(AttributesTest, PropertyViewOfOneProperty) {
  auto* probe = Own(new TProbe());
  probe->Number = 7;
  probe->Flag = true;
  probe->Colour = testing::TColour::Blue;
  probe->Text = "smrk";
  // The probe links to itself, so a class property can be tested without a second element; its
  // expected text and number are the probe's own handle.
  probe->Link = probe;
  struct Case {
    const char* prop;
    TTypeKind kind;
    bool stored;
    const char* text;
    int32_t longInt;
  } cases[] = {
      {"Number", tkInteger, true, "7", 7},
      {"Flag", tkEnumeration, true, "True", 1},
      {"Colour", tkEnumeration, true, "clBlue", 2},
      {"Text", tkLString, true, "smrk", 0},
      {"Value", tkFloat, true, "0", 0},
      {"Link", tkClass, true, "", 0},  // text and number: the handle, checked below
      {"Hidden", tkInteger, false, "0", 0},
      {"Name", tkLString, false, "TProbe", 0},  // a name never set is not stored
      {"WriteOnly", tkInteger, true, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prop);
    auto* view = Own(new TProperty());
    view->SetInstance(probe);
    // The index goes in by property name rather than through SetPropIndex, so the published side
    // of the view is exercised along with the binding itself.
    view->SetPropertyInteger("PropIndex", GetPropIndexByName(probe, c.prop));
    EXPECT_EQ(view->GetName(), c.prop);
    EXPECT_EQ(view->GetTypeKind(), c.kind) << c.prop;
    EXPECT_EQ(view->GetPropertyText("IsStored"), c.stored ? "True" : "False") << c.prop;
    // A handle is known only at run time and cannot stand in the table, so this kind is compared
    // here and leaves the loop body early.
    if (c.kind == tkClass) {
      EXPECT_EQ(view->GetPropString(), IntToStr(probe->Handle()));
      EXPECT_EQ(view->GetPropLongInt(), probe->Handle());
      continue;
    }
    EXPECT_EQ(view->GetPropertyText("PropString"), c.text) << c.prop;
    EXPECT_EQ(view->GetPropertyInteger("PropLongInt"), c.longInt) << c.prop;
  }
  // Writing goes to the element's property.
  auto* view = Own(new TProperty());
  // Here the index is set before the element, the reverse of the loop above. The view keeps its
  // class name until the element arrives, then binds with the index it already holds.
  view->SetPropIndex(GetPropIndexByName(probe, "Text"));
  EXPECT_EQ(view->GetName(), "TProperty");  // no element yet: bound to nothing
  // As text, an element reference is its handle in decimal digits.
  view->SetPropertyText("Instance", IntToStr(probe->Handle()));
  EXPECT_EQ(view->GetName(), "Text");
  view->SetPropertyText("PropString", "jedle");
  EXPECT_EQ(probe->Text, "jedle");
}

// Covers the ways a view can lack a property: no element, a negative index, or an index equal to
// the property count, one past the last valid one. Reads then give empty values.
TEST_F(AttributesTest, PropertyViewWithoutPropertyAnswersNothing) {
  auto* probe = Own(new TProbe());
  struct Case {
    const char* title;
    bool withInstance;
    int32_t index;
  } cases[] = {
      {"no element", false, 0},
      {"no index", true, -1},
      {"index past the table", true, GetPropCount(probe)},
  };
  for (const auto& c : cases) {
    auto* view = Own(new TProperty());
    if (c.withInstance) view->SetInstance(probe);
    view->SetPropIndex(c.index);
    EXPECT_EQ(view->Property(), nullptr) << c.title;
    EXPECT_FALSE(view->GetIsStored()) << c.title;
    EXPECT_EQ(view->GetTypeKind(), tkUnknown) << c.title;
    EXPECT_EQ(view->GetPropString(), "") << c.title;
    EXPECT_EQ(view->GetPropLongInt(), 0) << c.title;
    // A write without a property must be dropped quietly; an exception here would fail the test.
    view->SetPropString("5");
  }
  // An element freed under the view leaves it bound to nothing.
  auto* gone = new TProbe();
  auto* view = Own(new TProperty());
  view->SetInstance(gone);
  view->SetPropIndex(GetPropIndexByName(gone, "Number"));
  // This probe was not handed to Own, because the test frees it itself and the fixture would free
  // it again. The view must notice the loss instead of keeping a dangling pointer.
  gone->Free();
  EXPECT_EQ(view->Property(), nullptr);
  EXPECT_EQ(view->GetPropString(), "");
}

// Walks one view through its whole life: unbound, bound, selecting, writing, listing, and unbound
// again. The steps build on one another, so their order matters.
TEST_F(AttributesTest, InstanceViewSelectsAndListsProperties) {
  auto* view = Own(new TInstanceProperties());
  EXPECT_EQ(view->GetPropertyText("InstClassName"), "Unknown class");
  EXPECT_EQ(view->GetPropCount(), 0);
  EXPECT_EQ(view->GetPropIndex(), -1);
  // With no element bound, choosing a name selects nothing, even one that elements usually have.
  view->SetPropName("Name");
  EXPECT_EQ(view->GetActualProperty(), nullptr);

  auto* probe = Own(new TProbe());
  probe->SetName("Porost 12");
  probe->Number = 3;
  view->SetPropertyText("Instance", IntToStr(probe->Handle()));
  // The view's name is made from the element's class, not from the element's own name, which is
  // "Porost 12".
  EXPECT_EQ(view->GetName(), "TProbe_Instance");
  EXPECT_EQ(view->GetPropertyText("InstClassName"), "TProbe");
  EXPECT_EQ(view->GetPropCount(), GetPropCount(probe));

  // Selection ignores case, but PropName afterwards gives the spelling of the declaration: "name"
  // goes in and "Name" comes out.
  view->SetPropertyText("PropName", "name");
  EXPECT_EQ(view->GetPropertyText("PropString"), "Porost 12");
  EXPECT_EQ(view->GetPropertyText("PropName"), "Name");
  EXPECT_EQ(view->GetPropIndex(), GetPropIndexByName(probe, "Name"));
  EXPECT_EQ(view->GetPropKind(), tkLString);
  ASSERT_NE(view->GetActualProperty(), nullptr);
  EXPECT_EQ(view->GetActualProperty()->GetName(), "Name");
  EXPECT_EQ(view->GetCount(), 0);  // the current property is no item of the list

  // Unknown names and indexes keep the selection.
  view->SetPropName("NoSuchProperty");
  // Valid indexes run from 0 to the count less one, so the count itself and -1 are the nearest
  // values outside the range on either side.
  view->SetPropIndex(GetPropCount(probe));
  view->SetPropIndex(-1);
  EXPECT_EQ(view->GetPropName(), "Name");

  view->SetPropIndex(GetPropIndexByName(probe, "Number"));
  // Text written through the view is converted to the type of the selected property, so the string
  // "41" arrives in the probe as the integer 41.
  view->SetPropString("41");
  EXPECT_EQ(probe->Number, 41);
  EXPECT_EQ(view->GetPropertyText("PropKind"), "tkInteger");

  // Reading some properties changes others (sizes mark the ID), so the
  // items are checked by name and by the values that stay put.
  view->SetPropertyText("IsList", "True");
  std::vector<std::string> names;
  for (int i = 0; i < GetPropCount(probe); ++i) names.push_back(GetPropNameByIndex(probe, i));
  // Reads the items anew at every call, so the same helper serves both the first listing and the
  // one that replaces it.
  auto itemNames = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < view->GetCount(); ++i) out.push_back(view->GetItemName(i));
    return out;
  };
  EXPECT_EQ(itemNames(), names);
  EXPECT_EQ(view->GetValueByName("Name"), "Porost 12");
  EXPECT_EQ(view->GetValueByName("Number"), "41");
  // The colour was never set, so this is the value a new probe starts with.
  EXPECT_EQ(view->GetValueByName("Colour"), "clRed");
  // A write-only property still gets its item, so the list matches the table of names, but its
  // value is empty.
  EXPECT_EQ(view->GetValueByName("WriteOnly"), "");
  // Listing moves the selection along, so it ends on the last property and no longer on "Number",
  // which was selected before.
  EXPECT_EQ(view->GetPropIndex(), GetPropCount(probe) - 1);
  view->SetIsList(true);  // listing again replaces the items
  EXPECT_EQ(itemNames(), names);
  view->SetIsList(false);
  EXPECT_EQ(view->GetCount(), 0);

  // Without an element there is nothing to list.
  view->SetInstance(nullptr);
  EXPECT_EQ(view->GetPropCount(), 0);
  view->SetIsList(true);
  EXPECT_EQ(view->GetCount(), 0);
}

// A name the view publishes itself is answered by the view; any other name is tried on the
// element, and using it there also selects that property. All rows share one view, so the
// selection expected in a row may come from an earlier one: "Number" is chosen in the second row
// and stays through the next three, until "colour" replaces it.
TEST_F(AttributesTest, InstanceViewPassesOtherNamesToTheElement) {
  auto* probe = Own(new TProbe());
  probe->SetName("Porost");
  probe->Text = "buk";
  auto* view = Own(new TInstanceProperties());
  view->SetInstance(probe);
  struct Case {
    const char* name;
    const char* write;  // nullptr: read only
    const char* read;
    const char* selected;  // PropName afterwards
  } cases[] = {
      {"Text", nullptr, "buk", "Text"},
      {"Number", "17", "17", "Number"},
      {"InstClassName", nullptr, "TProbe", "Number"},   // the view's own
      {"Name", nullptr, "TProbe_Instance", "Number"},   // the view's own
      {"NoSuchProperty", "9", "", "Number"},            // neither: nothing read or written
      {"colour", "clGreen", "clGreen", "Colour"},
  };
  for (const auto& c : cases) {
    if (c.write) view->SetPropertyText(c.name, c.write);
    EXPECT_EQ(view->GetPropertyText(c.name), c.read) << c.name;
    EXPECT_EQ(view->GetPropName(), c.selected) << c.name;
  }
  // The 17 written under a name unknown to the view must have reached the element, not just the
  // view.
  EXPECT_EQ(probe->Number, 17);
  EXPECT_TRUE(view->HasProperty("Flag"));
  EXPECT_TRUE(view->HasProperty("IsList"));
  EXPECT_FALSE(view->HasProperty("NoSuchProperty"));
}

// A view bound to itself, or two views bound to each other, reach their own
// PropString again; that reads nothing and writes nothing instead of calling
// itself without end.
TEST_F(AttributesTest, PropertyViewsThatReachThemselves) {
  auto* self = Own(new TInstanceProperties());
  self->SetInstance(self);
  // Reading PropString reads the selected property, and that is now PropString of the same view,
  // so the request comes back to where it started.
  self->SetPropName("PropString");
  auto* a = Own(new TInstanceProperties());
  auto* b = Own(new TInstanceProperties());
  // Here the circle has two steps, from a to b and back to a, so comparing a view only with its
  // direct element would not detect it.
  a->SetInstance(b);
  b->SetInstance(a);
  a->SetPropName("PropString");
  b->SetPropName("PropString");
  auto* single = Own(new TProperty());
  single->SetInstance(single);
  single->SetPropIndex(GetPropIndexByName(single, "PropString"));
  struct Case {
    const char* title;
    TElement* view;
    const char* name;
  } cases[] = {
      {"view on itself", self, "PropString"},
      {"views on each other", a, "PropString"},
      {"single property on itself", single, "PropString"},
  };
  for (const auto& c : cases) {
    // Reading before and after the write shows that the "x" was neither stored nor passed on, and
    // that the view still answers after a refused call.
    EXPECT_EQ(c.view->GetPropertyText(c.name), "") << c.title;
    c.view->SetPropertyText(c.name, "x");
    EXPECT_EQ(c.view->GetPropertyText(c.name), "") << c.title;
  }
  EXPECT_EQ(self->GetPropName(), "PropString");

  // Listing itself, also started by writing IsList through the view, which
  // frees the property view doing the writing.
  for (bool throughView : {false, true}) {
    if (throughView) {
      // Selecting IsList on the view itself makes the next write to PropString switch on its own
      // listing. The second round starts with the items of the first, so the unchanged count also
      // shows that they were replaced.
      self->SetPropName("IsList");
      self->SetPropString("True");
    } else {
      self->SetIsList(true);
    }
    EXPECT_EQ(self->GetCount(), GetPropCount(self)) << throughView;
    EXPECT_EQ(self->GetValueByName("InstClassName"), "TInstanceProperties") << throughView;
    EXPECT_EQ(self->GetValueByName("PropString"), "") << throughView;
  }
}

}  // namespace
}  // namespace sulka
