/*
 * Checks the catalogue of element classes, which maps class names to descriptions and is used to
 * create and copy elements by name. Registration adds an entry per class, kept sorted by locale
 * and numbered in order of arrival; look-ups ignore case and remember their results until entries
 * come or go. Property tables start with the inherited properties, and copying follows their
 * stored rules. Some tests read or briefly change the process-wide catalogue, and must leave it as
 * they found it, while others build a catalogue of their own and free it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/text.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"
#include "test_classes.h"

namespace sulka {
namespace {

using testing::TColour;
using testing::TProbe;
using testing::TRedeclared;

// Gives every test fresh headless services, whose user interface records the messages shown
// instead of displaying them. Unlike a fixture that collects elements, this one frees none, so
// each test releases what it creates.
class CatalogueTest : public ::testing::Test {
 protected:
  ScopedHeadlessServices services;
};

// The position in this list is the expected number, starting at 0: TElement is 3 and TOwnerEntity
// is 8. Registering another class ahead of these would shift the numbers.
TEST_F(CatalogueTest, ClassNumbersFollowRegistrationOrder) {
  const char* order[] = {"TFenraClass", "TFenraClasses", "TFenraClassProperty", "TElement",
                         "TNameElement", "TOwnerElement", "TEntity", "TNameEntity",
                         "TOwnerEntity", "TEnvelopeEntity", "TQuickEntity"};
  for (int i = 0; i < static_cast<int>(std::size(order)); ++i) {
    TFenraClass* c = ElementClasses()->FindClass(order[i]);
    EXPECT_NE(c, nullptr) << order[i];
    if (!c) continue;
    EXPECT_EQ(c->ClassNumber, i) << order[i];
  }
}

// Walks stamp their marks into every element they pass, the catalogue's
// entries included; the number of a class must read the same afterwards.
TEST_F(CatalogueTest, ClassNumbersSurviveWalks) {
  TFenraClasses* cat = ElementClasses();
  std::vector<std::string> numbers;
  // The numbers are taken by position before any walk and compared by position afterwards, which
  // works because a walk does not reorder the entries.
  for (TElement* e : cat->Children()) numbers.push_back(e->GetPropertyText("ID"));
  const std::string world = cat->FindClass("TFenraClasses")->GetPropertyText("ID");
  EXPECT_EQ(world, "1");
  struct Walk {
    const char* name;
    std::function<void()> run;
  } walks[] = {
      {"whole size", [&] { cat->GetWholeSize(); }},
      {"mark", [&] { cat->Mark(); }},
      {"whole size of one entry", [&] { cat->FindClass("TFenraClasses")->GetWholeSize(); }},
  };
  for (const auto& w : walks) {
    SCOPED_TRACE(w.name);
    w.run();
    // The raw ID field now holds the mark, while the property read as text below still gives the
    // class number. Without this check the test could pass with walks that never touched the
    // entries.
    EXPECT_LT(cat->FindClass("TFenraClasses")->ID, -2);  // the walk did stamp its mark
    for (size_t i = 0; i < numbers.size(); ++i)
      EXPECT_EQ(cat->GetElement(static_cast<int>(i))->GetPropertyText("ID"), numbers[i])
          << cat->GetElement(static_cast<int>(i))->GetName();
  }
  // An entry no catalogue numbered reads its ID as any element does.
  auto* loose = new TFenraClass();
  EXPECT_EQ(loose->GetPropertyText("ID"), "-1");
  loose->Mark();
  // With no class number to protect, the property simply shows the field, mark included.
  EXPECT_EQ(loose->GetPropertyText("ID"), IntToStr(loose->ID));
  loose->Free();
}

TEST_F(CatalogueTest, EntriesAreSortedAndFoundIgnoringCase) {
  TFenraClasses* cat = ElementClasses();
  // Compares neighbours with the locale comparison that also places new entries; a result of 0 is
  // allowed because equal names may stand side by side.
  for (int i = 1; i < cat->GetCount(); ++i)
    EXPECT_LE(CompareTextLocale(cat->GetElement(i - 1)->GetName(), cat->GetElement(i)->GetName()), 0);
  EXPECT_EQ(FindElementClass("tentity"), &TEntity::StaticClass());
  EXPECT_EQ(FindElementClass("TOWNERENTITY"), &TOwnerEntity::StaticClass());
  EXPECT_EQ(FindElementClass("Entity"), nullptr);  // no "T" added here
  // GetElementClass returns a reference, so it cannot report a miss as null the way
  // FindElementClass does; it throws instead.
  EXPECT_EQ(&GetElementClass("TProbe"), &TProbe::StaticClass());
  try {
    GetElementClass("Xyz");
    FAIL() << "no exception";
  } catch (const EClassNotFound& e) {
    EXPECT_STREQ(e.what(), "Fenra nenašel třídu Xyz");
  }
}

// Search returns the index of a match or -1, and sets a second index telling where a new entry of
// that name would go. In that index -1 means append at the end. The catalogue is a private one, so
// the process-wide order stays untouched.
TEST_F(CatalogueTest, SortedInsertionIntoOwnCatalogue) {
  auto* cat = new TFenraClasses();
  int ins = 0;
  EXPECT_EQ(cat->Search("TM", ins), -1);
  EXPECT_EQ(ins, -1);  // empty: append
  auto add = [&](const char* name) {
    auto* c = new TFenraClass();
    c->SetName(name);
    cat->AddClass(c);
    return c;
  };
  TFenraClass* m = add("TM");
  add("TA");        // smaller than all: at 0
  add("TZ");        // larger than all: appended
  add("TF");        // between: bisection
  add("TChata");    // Czech: "ch" after "h"
  add("THrad");
  std::vector<std::string> names;
  for (TElement* e : cat->Children()) names.push_back(e->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"TA", "TF", "THrad", "TChata", "TM", "TZ"}));
  // The number does not follow the sorted position: TM was added first and keeps 0, although it
  // ends up at index 4.
  EXPECT_EQ(m->ID, 0);  // running numbers in order of adding

  // With the order TA, TF, THrad, TChata, TM, TZ, the name "TG" is not found and belongs between
  // TF at 1 and THrad at 2, giving -1 and 2. A match gives the slot after itself, as with "tchata"
  // at 3 and 4. For TZ at 5 that slot is the end, hence -1.
  struct Case {
    const char* name;
    int result;
    int insertIndex;
  } cases[] = {
      {"TZ", 5, -1},     // equal to the last
      {"TZZ", -1, -1},   // after the last
      {"TA", 0, 1},      // equal to the first
      {"T0", -1, 0},     // before the first
      {"tchata", 3, 4},  // found by bisection, case ignored
      {"TG", -1, 2},
  };
  for (const auto& c : cases) {
    // Starts with a value Search never gives here, so an index left unset would show up.
    int idx = 99;
    EXPECT_EQ(cat->Search(c.name, idx), c.result) << c.name;
    EXPECT_EQ(idx, c.insertIndex) << c.name;
  }
  // A second entry of an existing name goes right after the first.
  TFenraClass* again = add("TF");
  // TF stands at index 1, so its duplicate takes index 2 and pushes THrad and the rest back by
  // one.
  EXPECT_EQ(cat->GetElement(2), again);
  cat->Free();
}

// Creation accepts a class name with or without its leading "T". The error message always carries
// an added "T", so the unknown "TXyz" is reported as "TTXyz".
TEST_F(CatalogueTest, CreateElementByName) {
  struct Case {
    const char* name;
    const ElementClass* cls;
    const char* message;
  } cases[] = {
      {"Entity", &TEntity::StaticClass(), nullptr},
      {"TEntity", &TEntity::StaticClass(), nullptr},
      {"probe", &TProbe::StaticClass(), nullptr},
      {"Xyz", nullptr, "Neregistrovaný element: TXyz"},
      {"TXyz", nullptr, "Neregistrovaný element: TTXyz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the messages of the previous row, so that the count below belongs to this row alone.
    services.ui.Clear();
    Owned<TElement> e = CreateElementByName(c.name);
    if (c.cls) {
      EXPECT_NE(e, nullptr);
      if (!e) continue;
      EXPECT_EQ(&e->ClassType(), c.cls);
      EXPECT_EQ(e->ID, -1);
      EXPECT_TRUE(services.ui.shown.empty());
    } else {
      EXPECT_EQ(e, nullptr);
      // An unknown name gives null and exactly one message with an OK button; no exception is
      // thrown.
      EXPECT_EQ(services.ui.shown.size(), 1u);
      if (services.ui.shown.empty()) continue;
      EXPECT_EQ(services.ui.shown[0].text, c.message);
      EXPECT_EQ(services.ui.shown[0].buttons, MsgButtons::Ok);
    }
  }
}

// A derived class repeats its ancestor's properties first and in the same order, so an index valid
// for the ancestor means the same property in the descendant.
TEST_F(CatalogueTest, PropertyListsKeepBaseOrder) {
  const ElementClass& probe = TProbe::StaticClass();
  const ElementClass& owner = TOwnerEntity::StaticClass();
  ASSERT_GT(probe.Props.size(), owner.Props.size());
  for (size_t i = 0; i < owner.Props.size(); ++i) EXPECT_EQ(probe.Props[i].Name, owner.Props[i].Name);
  EXPECT_EQ(owner.Props[0].Name, "ID");
  EXPECT_EQ(owner.Props[1].Name, "Name");

  // A redeclared property keeps its position; new ones follow.
  const ElementClass& red = TRedeclared::StaticClass();
  // Only one property is really new. The redeclared "Number" takes over its old slot and does not
  // lengthen the table.
  ASSERT_EQ(red.Props.size(), probe.Props.size() + 1);
  const int number = probe.IndexOfProp("Number");
  EXPECT_EQ(red.IndexOfProp("NUMBER"), number);
  // The slot is the old one but its content is the new declaration, here with a rule that it is
  // never stored.
  EXPECT_EQ(red.Props[static_cast<size_t>(number)].Stored, StoredRule::Never);
  EXPECT_EQ(red.Props.back().Name, "Extra");

  struct Case {
    const char* name;
    TTypeKind kind;
  } kinds[] = {{"ID", tkInteger},     {"Name", tkLString}, {"Flag", tkEnumeration},
               {"Colour", tkEnumeration}, {"Options", tkSet}, {"Value", tkFloat},
               {"Big", tkInt64},      {"Link", tkClass},   {"Letter", tkChar},
               {"NextElement", tkClass}};
  for (const auto& k : kinds) {
    const PropInfo* p = probe.FindProp(k.name);
    EXPECT_NE(p, nullptr) << k.name;
    if (!p) continue;
    EXPECT_EQ(p->Kind, k.kind) << k.name;
  }
  EXPECT_EQ(probe.FindProp("Link")->PropClass(), &TElement::StaticClass());
  EXPECT_EQ(probe.FindProp("Flag")->Enum->Values[1], "True");
}

// The by-name look-up answers as a scan of the list would, whatever the
// case of the name: for every property of every class in the catalogue.
TEST_F(CatalogueTest, PropertyLookUpByNameAgreesWithAScan) {
  // A plain linear search that returns the first match; it is the yardstick for the faster look-up
  // and deliberately does not use it.
  auto scan = [](const ElementClass& c, std::string_view name) {
    for (size_t i = 0; i < c.Props.size(); ++i)
      if (SameTextAscii(c.Props[i].Name, name)) return static_cast<int>(i);
    return -1;
  };
  // Counts the properties compared, so that an empty or nearly empty catalogue cannot make the
  // test pass without checking anything.
  int checked = 0;
  for (TElement* e : ElementClasses()->Children()) {
    // A catalogue can also contain children that are no class entries, and entries without a class
    // behind them; both are skipped.
    auto* entry = e ? e->As<TFenraClass>() : nullptr;
    const ElementClass* c = entry ? entry->ElementClassRef() : nullptr;
    if (!c) continue;
    for (const PropInfo& p : c->Props) {
      for (const std::string& name : {p.Name, AsciiUpperCase(p.Name), AsciiLowerCase(p.Name)})
        ASSERT_EQ(c->IndexOfProp(name), scan(*c, name)) << c->Name << "." << name;
      ++checked;
    }
    EXPECT_EQ(c->IndexOfProp(""), -1) << c->Name;
    EXPECT_EQ(c->IndexOfProp("NoSuchPropertyAnywhere"), -1) << c->Name;
  }
  EXPECT_GT(checked, 100);

  // A class extended after it was indexed still finds every property.
  ElementClass grown;
  grown.Props = TProbe::StaticClass().Props;
  // The index is built here on purpose, before the two additions, so that it would be out of date
  // if adding a property did not account for it.
  grown.IndexProps();
  AddOrReplaceProp(grown, "Late", tkInteger);
  AddOrReplaceProp(grown, "number", tkInteger);  // replaced in place
  // "Late" is still last although "number" was added after it, because that name matched the
  // existing "Number" and replaced it in place.
  EXPECT_EQ(grown.IndexOfProp("LATE"), static_cast<int>(grown.Props.size()) - 1);
  EXPECT_EQ(grown.IndexOfProp("Number"), TProbe::StaticClass().IndexOfProp("Number"));
  EXPECT_EQ(grown.IndexOfProp("Absent"), -1);
}

// An entry has one child for each property of its class, in table order, so child i and property i
// must agree. The count is asserted first because the loop casts every child to
// TFenraClassProperty without a check.
TEST_F(CatalogueTest, CatalogueEntryDescribesItsClass) {
  TFenraClass* entry = ElementClasses()->FindClass("TProbe");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetElementClassName(), "TProbe");
  EXPECT_EQ(entry->GetAncestorClassName(), "TOwnerEntity");
  EXPECT_EQ(entry->GetUnitName(), "T_Tests");
  ASSERT_EQ(entry->GetCount(), entry->GetPropCount());
  for (int i = 0; i < entry->GetPropCount(); ++i) {
    auto* prop = static_cast<TFenraClassProperty*>(entry->GetElement(i));
    EXPECT_EQ(prop->GetName(), entry->GetPropName(i));
    EXPECT_EQ(prop->GetTypeKind(), entry->GetPropKind(i));
  }
  EXPECT_EQ(entry->IndexOfProp("readonly"), TProbe::StaticClass().IndexOfProp("ReadOnly"));
  EXPECT_EQ(entry->IndexOfProp("nothing"), -1);

  struct Case {
    const char* prop;
    bool readOrWriteOnly;
    bool stored;
  } cases[] = {{"Number", false, true}, {"ReadOnly", true, true}, {"WriteOnly", true, true},
               {"Hidden", false, false}, {"Name", false, true},  {"ID", false, false}};
  // "Name" counts as stored here, since the entry knows only the class; whether a given element
  // has a name to store is decided on that element. "Hidden" and "ID" are not stored at all.
  for (const auto& c : cases) {
    int i = entry->IndexOfProp(c.prop);
    EXPECT_GE(i, 0) << c.prop;
    if (i < 0) continue;
    EXPECT_EQ(entry->IsReadOrWriteOnly(i), c.readOrWriteOnly) << c.prop;
    EXPECT_EQ(entry->IsStoredProp(i), c.stored) << c.prop;
  }
  EXPECT_EQ(entry->GetPropClass(entry->IndexOfProp("Link")), &TElement::StaticClass());
  // A property that is not class-typed has no class to report, so the answer is null.
  EXPECT_EQ(entry->GetPropClass(entry->IndexOfProp("Number")), nullptr);

  // A lost property reports the kind it had in the file.
  TFenraClassProperty lost;
  lost.LostProperty = true;
  lost.LostTypeKind = tkFloat;
  EXPECT_EQ(lost.GetTypeKind(), tkFloat);
}

// The same binder and the same index give two answers, false before the name is set and true
// after. The rule is therefore asked of the element at every call, and no result may be kept from
// an earlier one.
TEST_F(CatalogueTest, InstanceStoredRuleIsEvaluatedOnTheObject) {
  auto* unnamed = new TProbe();
  auto* binder = new TFenraInstance();
  binder->SetInstance(unnamed);
  const int name = binder->IndexOfProp("Name");
  EXPECT_FALSE(binder->IsStoredProp(name));
  unnamed->SetName("pojmenovaný");
  EXPECT_TRUE(binder->IsStoredProp(name));
  // Freeing the binder leaves the element it points to alive, so the element is freed separately.
  binder->Free();
  unnamed->Free();
}

// Gives the source a distinct value for each kind of property, so that a value lost or mixed up in
// copying shows. Properties that are never stored must keep the defaults of a new element.
TEST_F(CatalogueTest, CopyElementCopiesStoredReadWriteProperties) {
  auto* target = new TProbe();
  auto* src = new TProbe();
  src->Number = -7;
  src->Flag = true;
  src->Colour = TColour::Blue;
  src->Options = 0b101;
  src->Value = 2.5;
  src->Text = "Příliš žluťoučký kůň";
  // Needs more than 32 bits, so a copy that passed through a 32-bit integer would lose the value.
  src->Big = int64_t{1} << 40;
  src->Link = target;
  src->Hidden = 99;  // never stored: not copied
  src->Letter = 'Z';
  src->ID = 17;      // never stored: the copy keeps -1

  TElement* e = CopyElement(src).release();
  ASSERT_NE(e, nullptr);
  auto* copy = static_cast<TProbe*>(e);
  EXPECT_EQ(copy->GetName(), "TProbe");  // no stored name: class name
  EXPECT_FALSE(copy->IsNameStored());
  EXPECT_EQ(copy->Number, -7);
  EXPECT_TRUE(copy->Flag);
  EXPECT_EQ(copy->Colour, TColour::Blue);
  EXPECT_EQ(copy->Options, 0b101u);
  EXPECT_DOUBLE_EQ(copy->Value, 2.5);
  EXPECT_EQ(copy->Text, "Příliš žluťoučký kůň");
  EXPECT_EQ(copy->Big, int64_t{1} << 40);
  EXPECT_EQ(copy->Link, target);  // referenced, not copied
  EXPECT_EQ(copy->Hidden, 0);
  EXPECT_EQ(copy->Letter, 'Z');
  EXPECT_EQ(copy->ID, -1);

  // Once set, the name counts as stored, so the second copy takes it over where the first fell
  // back to the class name.
  src->SetName("Porost 12a");
  TElement* named = CopyElement(src).release();
  EXPECT_EQ(named->GetName(), "Porost 12a");
  named->Free();
  copy->Free();
  src->Free();
  target->Free();
}

// A class whose setter refuses some values that its getter can give.
class TPicky : public TOwnerEntity {
  SULKA_CLASS(TPicky, TOwnerEntity)
 public:
  TPicky() { ++live; }
  // Both constructors must count, because the destructor subtracts one however the object was
  // built.
  explicit TPicky(RawInit r) : TOwnerEntity(r) { ++live; }
  ~TPicky() override { --live; }
  static inline int live = 0;
  int32_t Small = 0;
  int32_t GetSmall() const { return Small; }
  void SetSmall(int32_t v) {
    if (v >= 100) throw Exception("příliš velké");
    Small = v;
  }
};
SULKA_DEFINE_CLASS(TPicky, "T_Tests") { b.Integer<&TPicky::GetSmall, &TPicky::SetSmall>("Small"); }

TEST_F(CatalogueTest, CopyThatFailsHalfwayLeavesNothing) {
  auto* src = new TPicky();
  // Writes the field directly, since the setter would already refuse 100. The getter then supplies
  // a value that the setter rejects in the middle of copying.
  src->Small = 100;
  EXPECT_THROW(CopyElement(src), Exception);
  // Only the source may still be alive; a 2 would mean that the half-filled copy was left behind.
  EXPECT_EQ(TPicky::live, 1);
  src->Free();
}

TEST_F(CatalogueTest, LookupsSurviveFreedEntriesAndStrayChildren) {
  auto* cat = new TFenraClasses();
  cat->RegisterClass(TProbe::StaticClass());
  TFenraClass* entry = cat->FindClass("TProbe");  // remembered for the next look-up
  ASSERT_NE(entry, nullptr);
  // The look-up above has just remembered this entry, so freeing it must also drop the remembered
  // pointer, or the next search would return a freed element.
  cat->FreeElement(entry);
  EXPECT_EQ(cat->FindClass("TProbe"), nullptr);
  // A script can add any element to a catalogue; it is no class entry.
  auto* stray = new TNameElement();
  stray->SetName("TStray");
  cat->SetNextElement(stray);
  // Sharing the list is not enough: a child that is no TFenraClass must not be found, neither as
  // an entry nor as a class reference.
  EXPECT_EQ(cat->FindClass("TStray"), nullptr);
  EXPECT_EQ(cat->FindClassRef("TStray"), nullptr);
  cat->Free();
}

TEST_F(CatalogueTest, RememberedNamesGoWhenEntriesComeOrGo) {
  auto* cat = new TFenraClasses();
  cat->RegisterClass(TRedeclared::StaticClass());
  // Misses are remembered too, under the name as written.
  EXPECT_EQ(cat->FindClass("TProbe"), nullptr);
  // The two spellings are remembered as separate misses, so the registration that follows must
  // clear both and not just the one equal to the new name.
  EXPECT_EQ(cat->FindClass("tprobe"), nullptr);
  cat->RegisterClass(TProbe::StaticClass());
  TFenraClass* entry = cat->FindClass("TProbe");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(cat->FindClass("tprobe"), entry);
  // Takes the entry out without freeing it, which is why the same pointer can be inserted again
  // below. While it is out, the name must not be found.
  cat->DeleteElement(cat->IndexOf(entry));
  EXPECT_EQ(cat->FindClass("TProbe"), nullptr);
  // Entering by the general insertion, without AddClass or RegisterClass, must clear the
  // remembered miss too.
  cat->InsertElement(0, entry);
  EXPECT_EQ(cat->FindClass("tprobe"), entry);
  entry->Free();  // leaves the catalogue on its own
  EXPECT_EQ(cat->FindClass("TProbe"), nullptr);
  // Only the process-wide catalogue's changes make what was worked out
  // from it stale.
  const uint64_t version = CatalogueVersion();
  cat->RegisterClass(TProbe::StaticClass());
  // The version stands for the process-wide catalogue only, so a class registered in this private
  // one leaves it unchanged.
  EXPECT_EQ(CatalogueVersion(), version);
  auto* stray = new TNameElement();
  ElementClasses()->SetNextElement(stray);
  // Adding any element moves the version forward, even one that is no class entry.
  EXPECT_GT(CatalogueVersion(), version);
  // Takes the stray element out of the shared catalogue again, so that later tests do not meet it.
  ElementClasses()->FreeElement(stray);
  cat->Free();
}

// Puts the catalogue into an ordinary container twice and lets the container free it, first by
// name and then along with itself. Both times the catalogue must only be detached: same pointer,
// no owners left, and its classes still found.
TEST_F(CatalogueTest, ProcessCatalogueOutlivesTheContainersItIsLentTo) {
  TFenraClasses* cat = ElementClasses();
  auto* holder = new TOwnerEntity();
  holder->SetNextElement(cat);
  holder->FreeElement(cat);
  holder->SetNextElement(cat);
  holder->Free();
  EXPECT_EQ(ElementClasses(), cat);
  EXPECT_EQ(cat->GetOwnersCount(), 0);
  EXPECT_EQ(FindElementClass("TEntity"), &TEntity::StaticClass());
}

TEST_F(CatalogueTest, ObjectPropertiesRejectElementsOfTheWrongClass) {
  // A class-typed property that wants a TProbe takes nothing else.
  auto* probe = new TProbe();
  auto* other = new TProbe();
  auto* plain = new TNameElement();
  const PropInfo* partner = TProbe::StaticClass().FindProp("Partner");
  ASSERT_NE(partner, nullptr);
  // The class is checked before anything is stored, so after the exception the property is still
  // null.
  EXPECT_THROW(partner->SetObj(*probe, plain), EInvalidCast);
  EXPECT_EQ(probe->Partner, nullptr);
  partner->SetObj(*probe, other);
  EXPECT_EQ(probe->Partner, other);
  // Null passes the class check and clears the link.
  partner->SetObj(*probe, nullptr);
  EXPECT_EQ(probe->Partner, nullptr);
  const PropInfo* next = TEntity::StaticClass().FindProp("NextElement");
  // Setting NextElement appends the element as a child, so the probe's count becomes 1. From here
  // on the plain element belongs to the probe, and only the two probes are freed below.
  next->SetObj(*probe, plain);  // any element is welcome here
  EXPECT_EQ(probe->GetCount(), 1);
  probe->Free();
  other->Free();
}

}  // namespace
}  // namespace sulka
