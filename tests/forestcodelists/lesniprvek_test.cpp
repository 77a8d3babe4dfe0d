/*
 * Checks how collections of records name, find, select, sort, sum and copy their children, and how
 * a record asks its owners for data. Most tests build a collection of TTestPrvek records from keys
 * and then watch two things: the order of the children and the current element, which many calls
 * move as a side effect. Where a test needs a child that the collection's own SetNextElement would
 * rename or refuse, it calls the base class version instead. The sort is compared with a reference
 * written out here, which fixes even the order of equal keys. Later tests cover shared records and
 * owner cycles, where a walk must still end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/tables/sums.h"
#include "forestdata/codelists/util/routines.h"
#include "records_fixture.h"

namespace sulka::testing {
namespace {

// Collection, Values, Shown and owned used below are inherited from RecordsTest.
class CollectionTest : public RecordsTest {
 protected:
  static std::vector<std::string> Names(TLesniMnozina* m) {
    std::vector<std::string> out;
    for (TElement* e : m->Children()) out.push_back(e->GetName());
    return out;
  }
};

TEST_F(CollectionTest, NewElementsAreNamedByPrefixAndBecomeCurrent) {
  struct Case {
    const char* prefix;
    const char* nameAdded;   // an element added under this name
    const char* expected;
  };
  // A name that already starts with the prefix stays as it is, even without a blank, as TPx does.
  // The comparison minds case: "dil 1" does not start with DIL and becomes "DIL dil 1". An empty
  // prefix adds nothing on this path, so "5" stays "5".
  for (const Case& c : {Case{"TP", "5", "TP 5"}, Case{"TP", "TPx", "TPx"}, Case{"TP", "TP 7", "TP 7"},
                        Case{"", "5", "5"}, Case{"DIL", "DILx", "DILx"}, Case{"DIL", "dil 1", "DIL dil 1"}}) {
    SCOPED_TRACE(std::string(c.prefix) + "/" + c.nameAdded);
    TTestMnozina* m = Collection({});
    m->PredponaName = c.prefix;
    auto* e = new TTestPrvek();
    e->SetName(c.nameAdded);
    m->SetNextElement(e);
    EXPECT_EQ(e->GetName(), c.expected);
    EXPECT_EQ(m->GetAktualniPrvek(), e);
  }
  // An empty prefix names new elements with a blank and the key.
  TTestMnozina* m = Collection({});
  m->PredponaName = "";
  // Unlike SetNextElement above, this call builds the name from prefix, blank and key, so the
  // blank is there even when the prefix is empty. Reading the key skips it again.
  m->SetNovyPrvek("k");
  EXPECT_EQ(m->GetAktualniPrvek()->GetName(), " k");
  EXPECT_EQ(m->GetJmenoAktualnihoPrvku(), "k");
}

TEST_F(CollectionTest, NovyPrvekRefusesAnExistingKey) {
  TTestMnozina* m = Collection({});
  m->SetNovyPrvek("a");
  TElement* a = m->GetAktualniPrvek();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetName(), "TP a");
  // A refusal adds nothing but clears the current element, so a caller can tell it by the nil.
  m->SetNovyPrvek("A");  // keys are found without regard to case
  EXPECT_EQ(m->GetAktualniPrvek(), nullptr);
  EXPECT_EQ(m->GetCount(), 1);
  // With an existing key this selects the element; with a new one, as "b" below, it adds it.
  m->SetNovyNeboAktualniPrvek("a");
  EXPECT_EQ(m->GetAktualniPrvek(), a);
  m->SetNovyNeboAktualniPrvek("b");
  EXPECT_EQ(m->GetCount(), 2);
  EXPECT_EQ(m->GetJmenoAktualnihoPrvku(), "b");
  EXPECT_EQ(m->JmenoStarehoPrvku, "b");  // adding sets it twice
  // JmenoStarehoPrvku takes the key of the element that stops being current. Here that is b, so
  // the value stays the same although a is now current.
  m->SetJmenoAktualnihoPrvku("a");
  EXPECT_EQ(m->JmenoStarehoPrvku, "b");
  // An unknown key leaves no element current, and the key then reads PrvekNeni.
  m->SetJmenoAktualnihoPrvku("zz");
  EXPECT_EQ(m->GetAktualniPrvek(), nullptr);
  EXPECT_EQ(m->GetJmenoAktualnihoPrvku(), "PrvekNeni");
}

// The key of the current element is its name past the prefix and the
// blank, counted in characters, whatever kind of element it is; making
// another element current keeps the key it had.
TEST_F(CollectionTest, KeyOfTheCurrentElementForEveryKindOfElement) {
  struct Case {
    const char* what;
    const char* prefix;
    std::function<TElement*()> make;
    const char* key;
  };
  auto named = [](TElement* e, const char* name) {
    e->SetName(name);
    return e;
  };
  // The cut is the prefix length plus one for the blank. ČŘ is two characters but four bytes in
  // UTF-8, so three characters are dropped from "ČŘ abc". The unnamed record goes by its class
  // name TTestPrvek; with an empty prefix the one character still goes, which leaves TestPrvek.
  const Case cases[] = {
      {"record", "ČŘ", [&] { return named(new TTestPrvek(), "ČŘ abc"); }, "abc"},
      {"unnamed record", "", [] { return new TTestPrvek(); }, "TestPrvek"},
      {"field", "VLAS", [&] { return named(new TVlastnosti(), "VLAS Plocha"); }, "Plocha"},
      {"other container", "X", [&] { return named(new TOwnerEntity(), "X žluť"); }, "žluť"},
      {"plain element", "X", [&] { return named(new TNameElement(), "X b"); }, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTestMnozina* m = Collection({});
    // The collection takes only elements of the class in TridaPrvku, so it is widened for the rows
    // that are not records.
    m->TridaPrvku = &TElement::StaticClass();
    m->PredponaName = c.prefix;
    TElement* e = c.make();
    m->SetNextElement(e);
    ASSERT_EQ(m->GetAktualniPrvek(), e);
    EXPECT_EQ(m->GetJmenoAktualnihoPrvku(), c.key);
    m->SetAktualniPrvek(nullptr);
    EXPECT_EQ(m->JmenoStarehoPrvku, c.key);
    EXPECT_EQ(m->GetJmenoAktualnihoPrvku(), "PrvekNeni");
    // The second nil has no outgoing element, so the kept key is overwritten by PrvekNeni. The old
    // key survives just one change.
    m->SetAktualniPrvek(nullptr);
    EXPECT_EQ(m->JmenoStarehoPrvku, "PrvekNeni");
  }
}

// The search by name compares a record's kept name in place; it must
// answer as the plain container search does: the first child of the name,
// case ignored, the class name for an unnamed record, a renamed record by
// its new name only, and children of other classes by their own names.
TEST_F(CollectionTest, FindByNameAnswersAsTheContainerSearch) {
  TTestMnozina* m = Collection({"a", "b"});
  TElement* a = m->GetElement(0);
  TElement* b = m->GetElement(1);
  auto* unnamed = new TTestPrvek();
  auto* other = new TNameElement();
  other->SetName("cizi");
  auto* secondB = new TTestPrvek();
  secondB->SetName("TP b");
  for (TElement* e : {static_cast<TElement*>(unnamed), static_cast<TElement*>(other), static_cast<TElement*>(secondB)})
    m->TEntity::SetNextElement(e);  // the plain add: no prefix, no class check
  // The rename comes after the adding, so a search that relied on a name kept from then would
  // still find "TP a" and miss "TP z".
  a->SetName("TP z");
  struct Case {
    const char* name;
    TElement* found;
  };
  // Names must match in full: "TP" is only a beginning and "TP b " has a blank too many, and
  // neither finds anything. "tp B" has two bearers and gives the earlier one.
  for (const Case& c : {Case{"tp B", b}, Case{"TP a", nullptr}, Case{"tp Z", a}, Case{"ttestprvek", unnamed},
                        Case{"CIZI", other}, Case{"TP", nullptr}, Case{"TP b ", nullptr}, Case{"", nullptr}}) {
    EXPECT_EQ(m->FindElementByName(c.name), c.found) << c.name;
    EXPECT_EQ(m->FindElementByName(c.name), m->TEntity::FindElementByName(c.name)) << c.name;
  }
  // With the first bearer gone, the search must move on to the next one of the same name.
  m->FreeElement(b);
  EXPECT_EQ(m->FindElementByName("TP B"), secondB);
  m->SetNovyPrvek("z");  // the renamed record holds the key
  EXPECT_EQ(m->GetAktualniPrvek(), nullptr);
  m->SetJmenoAktualnihoPrvku("Z");
  EXPECT_EQ(m->GetAktualniPrvek(), a);
}

TEST_F(CollectionTest, AnElementOfAnotherClassIsRefused) {
  TTestMnozina* m = Collection({"a"});
  TElement* current = m->GetAktualniPrvek();
  auto* other = new TLesniMnozina();
  other->SetName("cizi");
  // The refusal leaves both the children and the current element alone and shows a message quoting
  // the element's name.
  m->SetNextElement(other);
  EXPECT_EQ(m->GetCount(), 1);
  EXPECT_EQ(m->GetAktualniPrvek(), current);
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown().back(), "Prvek \"cizi\" neni typem pro mnozinu \"TTestMnozina\"");
  // The refused element got no owner, so the test still has to free it.
  other->Free();
}

TEST_F(CollectionTest, CurrentElementAccessors) {
  struct Case {
    const char* accessor;
    std::vector<std::string> keys;  // the collection, no element current
    const char* expectedKey;        // nullptr: nil
    int expectedCount;
  };
  // With nothing current the three accessors differ. The first adds an element with the key Vzdy
  // even beside a and b, giving three. The second adds one only to an empty collection and
  // otherwise takes the first child. The third adds nothing and takes the last child, or nil when
  // there is none.
  const Case cases[] = {
      {"AktualniPrvekVzdy", {}, "Vzdy", 1},
      {"AktualniPrvekVzdy", {"a", "b"}, "Vzdy", 3},
      {"AktualniPrvekVzdyN", {}, "Vzdy", 1},
      {"AktualniPrvekVzdyN", {"a", "b"}, "a", 2},
      {"AktualniPrvekKdyzJe", {}, nullptr, 0},
      {"AktualniPrvekKdyzJe", {"a", "b"}, "b", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.accessor) + " of " + std::to_string(c.keys.size()));
    TTestMnozina* m = Collection(c.keys);
    // Filling the collection leaves its last element current, which would hide what the accessor
    // does without one.
    m->SetAktualniPrvek(nullptr);
    // Read by name, as the rule vocabulary and scripts read it.
    TElement* e = GetObjectPropByName(m, c.accessor);
    if (c.expectedKey) {
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->GetName(), std::string("TP ") + c.expectedKey);
      EXPECT_EQ(m->GetAktualniPrvek(), e);
    } else {
      EXPECT_EQ(e, nullptr);
    }
    EXPECT_EQ(m->GetCount(), c.expectedCount);
  }
}

TEST_F(CollectionTest, SelectNextAndPositions) {
  TTestMnozina* m = Collection({"a", "b", "c"});
  m->SetAktualniPrvek(nullptr);
  // Position 0 is also the answer when nothing is current, so it does not by itself mean that the
  // first element is selected.
  EXPECT_EQ(m->GetPoradiAktualnihoPrvku(), 0);
  // With nothing current, the step goes to the first element.
  m->SelectNext();
  EXPECT_EQ(m->GetJmenoAktualnihoPrvku(), "a");
  m->SelectNext();
  m->SelectNext();
  EXPECT_EQ(m->GetPoradiAktualnihoPrvku(), 2);
  m->SelectNext();  // at the last one nothing changes
  EXPECT_EQ(m->GetJmenoAktualnihoPrvku(), "c");
  EXPECT_EQ(m->GetPocetPrvku(), 3);
  // CountShown leaves out elements whose Zobrazit is false: 3 - 1 = 2.
  m->GetElement(1)->As<TObecnyLesniPrvek>()->Zobrazit = false;
  EXPECT_EQ(m->CountShown(), 2);
}

TEST_F(CollectionTest, OneElementModeKeepsOneElement) {
  TTestMnozina* m = Collection({});
  // With this switch on, adding an element drops the one before it, so the count stays at 1 while
  // the key moves on.
  m->NechavatJenJedenPrvek = true;
  for (const char* k : {"1", "2", "3"}) {
    m->SetNovyPrvek(k);
    EXPECT_EQ(m->GetPocetPrvku(), 1);
    EXPECT_EQ(m->GetJmenoAktualnihoPrvku(), k);
  }
}

TEST_F(CollectionTest, CurrentElementRemovedOrFreed) {
  TTestMnozina* m = Collection({"a", "b"});
  TElement* b = m->GetAktualniPrvek();
  // Unlinked, not freed: still the current element, but no longer one of them.
  m->SetElementToRemove(b);
  EXPECT_EQ(m->GetAktualniPrvek(), b);
  EXPECT_EQ(m->GetJmenoAktualnihoPrvku(), "PrvekNeni");
  EXPECT_FALSE(m->ContainsAktualniPrvek());
  EXPECT_EQ(m->GetPoradiAktualnihoPrvku(), -1);
  // The current element is compared before the children, so it is found although it is no longer
  // one of them.
  EXPECT_EQ(m->PrvekPodleHodnotyProperty("Kod", "b"), b);
  b->Free();
  // A freed current element is never reached again.
  EXPECT_EQ(m->GetAktualniPrvek(), nullptr);
  m->SetJmenoAktualnihoPrvku("a");
  // Freeing a child that is still linked also takes it out of the collection, hence the count of 0
  // below.
  m->GetElement(0)->Free();
  EXPECT_EQ(m->GetAktualniPrvek(), nullptr);
  EXPECT_EQ(m->GetCount(), 0);
}

TEST_F(CollectionTest, ValuesByPropertyName) {
  TTestMnozina* m = Collection({"a", " A ", "č", "b"});
  struct Case {
    const char* value;
    int count;
  };
  // Equal after trimming blanks and upper-casing a-z only.
  for (const Case& c : {Case{"a", 2}, Case{"A", 2}, Case{"Č", 0}, Case{"č ", 1}, Case{"x", 0}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(m->CountPropertyValue("Kod", c.value), c.count);
    EXPECT_EQ(m->ExistujePrvekPodleHodnotyProperty("Kod", c.value), c.count > 0);
  }
  m->GetElement(0)->SetPropertyText("Cislo", "1");
  m->GetElement(1)->SetPropertyText("Cislo", "2");
  EXPECT_EQ(m->LookupPropertyValue("Kod", "a", "Cislo"), "2");  // the last match
  // The two failures differ: "*" when no element matches, "*0" when the collection is empty.
  EXPECT_EQ(m->LookupPropertyValue("Kod", "x", "Cislo"), "*");
  EXPECT_EQ(Collection({})->LookupPropertyValue("Kod", "a", "Cislo"), "*0");
  // The current element is compared first, then the last match wins.
  m->SetAktualniPrvek(m->GetElement(0));
  EXPECT_EQ(m->PrvekPodleHodnotyProperty("Kod", "A"), m->GetElement(0));
  // The current element b does not match, so the search goes through the children, and of the
  // matches at 0 and 1 the later one is returned.
  m->SetAktualniPrvek(m->GetElement(3));
  EXPECT_EQ(m->PrvekPodleHodnotyProperty("Kod", "A"), m->GetElement(1));
  EXPECT_EQ(m->PrvekPodleHodnotyProperty("Kod", "q"), nullptr);
}

TEST_F(CollectionTest, SumsMaximaAndJoins) {
  TTestMnozina* m = Collection({"a", " ", "b"});
  const char* plochy[] = {"3", "7", "7"};
  for (int i = 0; i < 3; ++i) m->GetElement(i)->SetPropertyText("Plocha", plochy[i]);
  EXPECT_DOUBLE_EQ(m->SumProperty("Plocha"), 17.0);
  // Elements 1 and 2 both hold 7; on a tie the earlier one is kept.
  EXPECT_EQ(m->ElementWithMaxProperty("Plocha"), m->GetElement(1));
  // The blank value in the middle is skipped together with its separator, so no empty place
  // appears between a and b.
  EXPECT_EQ(m->JoinPropertyValues("Kod", ", "), "a, b");
  EXPECT_EQ(Collection({" ", ""})->JoinPropertyValues("Kod", ", "), "");
  // A value of -1E22 is not taken as a maximum. A collection holding only such values answers nil,
  // just like an empty one.
  for (int i = 0; i < 3; ++i) m->GetElement(i)->SetPropertyText("Plocha", "-1E22");
  EXPECT_EQ(m->ElementWithMaxProperty("Plocha"), nullptr);
  EXPECT_EQ(Collection({})->ElementWithMaxProperty("Plocha"), nullptr);
  // A value that is no number fails the call.
  EXPECT_THROW(m->SumProperty("Kod"), EConvertError);
  // The search for the maximum throws on a missing property, whereas the sum below passes over
  // such elements.
  EXPECT_THROW(m->ElementWithMaxProperty("NeniTaková"), EConvertError);
  // Elements without the property are skipped by the sum.
  auto* bare = new TObecnyLesniPrvek();
  // The bare record is not a TTestPrvek, so the accepted class has to be widened before it is
  // added. It has no Plocha, and the sum stays 3 times -1E22.
  m->TridaPrvku = &TObecnyLesniPrvek::StaticClass();
  m->SetNextElement(bare);
  EXPECT_DOUBLE_EQ(m->SumProperty("Plocha"), -3e22);
}

TEST_F(CollectionTest, SettingPropertiesFromLists) {
  TTestMnozina* m = Collection({"a"});
  // The collection starts with one element and grows to three, one for each value in the list.
  m->SetPropertyFromList("Cislo", "4;5;6", ";");
  EXPECT_EQ(Values(m, "Cislo"), (std::vector<std::string>{"4", "5", "6"}));
  m->SetNamesFromList("x;y;", ";");
  // The third name is taken from the collection itself, so this line fixes the first two names and
  // the count, but not what the empty entry after the last separator is called.
  EXPECT_EQ(Names(m), (std::vector<std::string>{"TP x", "TP y", Names(m)[2]}));
  m->SetPropertyForAll("Kod", "z");
  EXPECT_EQ(Values(m, "Kod"), (std::vector<std::string>{"z", "z", "z"}));
}

TEST_F(CollectionTest, RangeOfIntFindsWhereAValueIsOrWouldBe) {
  TTestMnozina* m = Collection({"a", "b", "c", "d"});
  // RangeOfInt and FindSortedInt expect the values in ascending order, so the test writes them
  // that way.
  const int values[] = {1, 3, 3, 5};
  for (int i = 0; i < 4; ++i) m->GetElement(i)->SetPropertyInteger("Cislo", values[i]);
  struct Case {
    int value, first, count;
  };
  // The count is the number of equal values. When it is 0, first is the index where the value
  // would go in: 4 belongs before the 5 at index 3, and 9 belongs at index 4, one past the last
  // element.
  for (const Case& c : {Case{3, 1, 2}, Case{4, 3, 0}, Case{0, 0, 0}, Case{9, 4, 0}, Case{1, 0, 1}, Case{5, 3, 1},
                        Case{2, 1, 0}}) {
    SCOPED_TRACE(c.value);
    // The starting value -7 is no possible answer, so it shows that both results are written, for
    // an empty collection too.
    int32_t first = -7, count = -7;
    m->RangeOfInt("Cislo", c.value, first, count);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(count, c.count);
  }
  int32_t first = -7, count = -7;
  Collection({})->RangeOfInt("Cislo", 3, first, count);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(count, 0);
  // The last of equal values is returned, here index 2. The result does not prove a match: 0 is
  // not among the values and still gives index 0. Only an empty collection gives -1.
  EXPECT_EQ(m->FindSortedInt("Cislo", 3), 2);
  EXPECT_EQ(m->FindSortedInt("Cislo", 0), 0);
  EXPECT_EQ(Collection({})->FindSortedInt("Cislo", 0), -1);
}

TEST_F(CollectionTest, SortedTextSearchAndCopies) {
  TTestMnozina* m = Collection({"a", "b", "č", "c", "d"});
  // Without accents č and c have the same key, and they come out as c, č although č stood first
  // before the sort.
  m->SortByProperty("Kod", true);
  EXPECT_EQ(Values(m, "Kod"), (std::vector<std::string>{"a", "b", "c", "č", "d"}));
  EXPECT_EQ(m->FindSortedText("Kod", "c"), 3);  // č and c are the same key
  EXPECT_EQ(m->FindSortedText("Kod", " b "), 1);
  EXPECT_EQ(m->FindSortedText("Kod", "A"), 0);
  TTestMnozina* target = Collection({});
  // Unlike the sorted search, the copy tells č from c, so only one of the two neighbours with the
  // same key is copied. Later copies are appended to what the target already holds.
  m->CopyElementsWithText("Kod", "č", target);
  EXPECT_EQ(Values(target, "Kod"), (std::vector<std::string>{"č"}));
  m->CopyElementsWithText("Kod", "a", target);
  EXPECT_EQ(Values(target, "Kod"), (std::vector<std::string>{"č", "a"}));
  m->CopyElementsWithText("Kod", "q", target);
  EXPECT_EQ(target->GetCount(), 2);
}

TEST_F(CollectionTest, SortingByAMissingPropertyChangesNothing) {
  TTestMnozina* m = Collection({"b", "a"});
  // When the property is missing, the sort shows a message and returns with the order untouched.
  m->SortByProperty("Neni", true);
  EXPECT_EQ(Values(m, "Kod"), (std::vector<std::string>{"b", "a"}));
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown().back(), "V prvcích množiny TTestMnozina není properta \"Neni\"");
}

// The sort as the insertion into a growing list would do it, one element
// at a time, with the values read at every comparison.
std::vector<TElement*> ReferenceSort(TLesniMnozina* m, const char* name, bool ascending, bool integers) {
  // Texts are ordered by the bytes of their code page 1250 form, after accents and outer blanks
  // are removed.
  auto key = [&](TElement* e) { return Utf8ToCp1250(TrimSpaces(RemoveDiacritics(e->GetPropertyText(name)))); };
  auto greater = [&](TElement* a, TElement* b) {
    return integers ? a->GetPropertyInteger(name) > b->GetPropertyInteger(name) : key(a) > key(b);
  };
  // For texts this compares the value as stored, with accents and blanks, so it can separate two
  // elements whose keys are equal.
  auto rawLess = [&](TElement* a, TElement* b) {
    return integers ? a->GetPropertyInteger(name) < b->GetPropertyInteger(name)
                    : Utf8ToCp1250(a->GetPropertyText(name)) < Utf8ToCp1250(b->GetPropertyText(name));
  };
  std::vector<TElement*> temp;
  const auto& children = m->Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    TElement* e = *it;
    int n = static_cast<int>(temp.size());
    int d = -1;
    if (n > 0) {
      int result = 0, step = n;
      // Ends with result at the last element not greater than e, or at 0. With three elements all
      // below e, step 2 moves result to 2; step 1 would then probe index 3, so result goes back to
      // 1, index 2 is probed and result is 2 again. The element goes in at 3.
      while (step > 1) {
        step = (step + 1) / 2;
        if (result + step > n - 1) result = n - step - 1;
        if (!greater(temp[static_cast<size_t>(result + step)], e)) result += step;
      }
      d = result;
    }
    int pos = d + 1;
    // The search never probes index 0, so a result of 0 does not say on which side of the first
    // element e belongs. The stored values decide: "a" goes before "á", and "á" goes after "a".
    if (d == 0) pos = rawLess(e, temp[0]) ? 0 : 1;
    temp.insert(temp.begin() + pos, e);
  }
  // Descending order is the ascending one turned round, so elements with equal keys change places
  // too. A sort with the comparison reversed would not give the same list.
  if (!ascending) std::reverse(temp.begin(), temp.end());
  return temp;
}

TEST_F(CollectionTest, SortingGivesTheOrderOfTheInsertionIntoASortedList) {
  TTestMnozina* m = Collection({"b", "a", "c"});
  m->SortByProperty("Kod", true);
  EXPECT_EQ(Values(m, "Kod"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(m->GetJmenoAktualnihoPrvku(), "c");

  // Many equal values, accented letters and blanks, both directions.
  std::mt19937 rng(7);
  const std::vector<std::string> texts = {"a", "á", "A", " a", "b", "č", "c", "Č", "ž", "z", "", "ab", "áb"};
  for (bool integers : {false, true}) {
    for (bool ascending : {true, false}) {
      // Sizes 1 and 2 never enter the search loop of the reference, because it needs two elements
      // already in the list; 3 is the first size that does. With 600 elements and few different
      // values there are many ties.
      for (int size : {1, 2, 3, 17, 600}) {
        SCOPED_TRACE(std::to_string(integers) + "/" + std::to_string(ascending) + "/" + std::to_string(size));
        TTestMnozina* c = Collection({});
        for (int i = 0; i < size; ++i) {
          c->SetNovyPrvekVzdy(std::to_string(i));
          c->GetAktualniPrvek()->SetPropertyText("Kod", texts[rng() % texts.size()]);
          c->GetAktualniPrvek()->SetPropertyInteger("Cislo", static_cast<int>(rng() % 9) - 4);
        }
        const char* property = integers ? "Cislo" : "Kod";
        // The order of equal keys depends on the order before the sort, so the reference must be
        // computed first.
        const std::vector<TElement*> expected = ReferenceSort(c, property, ascending, integers);
        if (integers)
          c->SortByIntProperty(property, ascending);
        else
          c->SortByProperty(property, ascending);
        EXPECT_EQ(c->Children(), expected);
        // Sorting also moves the current element to the last one of the new order.
        EXPECT_EQ(c->GetAktualniPrvek(), expected.back());
      }
    }
  }
}

TEST_F(CollectionTest, SortingKeepsChildrenOfOtherClasses) {
  TTestMnozina* m = Collection({"b", "a"});
  auto* list = new TStringListElement();
  // The base class call gets the string list past the check of the element class. It has no Kod to
  // sort by, but it must not be lost; where it ends up is left open.
  m->TObecnyLesniPrvek::SetNextElement(list);
  m->SortByProperty("Kod", true);
  EXPECT_EQ(m->GetCount(), 3);
  EXPECT_TRUE(list->IsOwnedBy(m));
}

class RecordTest : public RecordsTest {};

// A record without a known kind asks its owners, and the answer is stored on the way back, in the
// middle collection as well. An undetermined answer does not block a later question, but a known
// one is not asked for again: after the unit changes to kTypDatOracle, the record still gives
// kTypDatKev98.
TEST_F(RecordTest, DataKindComesFromTheOwners) {
  auto* unit = new TLesniMnozina();
  owned.push_back(unit);
  auto* middle = new TLesniMnozina();
  unit->SetNextElement(middle);
  auto* record = new TTestPrvek();
  middle->SetNextElement(record);
  EXPECT_EQ(record->GetTypDat(), kTypDatNeurceno);
  EXPECT_EQ(record->StoredTypDat(), kTypDatNeurceno);
  unit->SetTypDat(kTypDatKev98);
  EXPECT_EQ(record->GetTypDat(), kTypDatKev98);
  EXPECT_EQ(record->StoredTypDat(), kTypDatKev98);
  EXPECT_EQ(middle->StoredTypDat(), kTypDatKev98);
  unit->SetTypDat(kTypDatOracle);  // kept once known
  EXPECT_EQ(record->GetTypDat(), kTypDatKev98);
}

TEST_F(RecordTest, OwnerChainLookUps) {
  // A record held by two collections: the unit is asked of the owners in
  // order and the first unit found counts, so the second collection's nil
  // answer does not hide it; the plan-setting set takes the first too.
  auto* first = new TLesniMnozina();
  auto* second = new TLesniMnozina();
  owned.push_back(first);
  owned.push_back(second);
  auto* lhc = new TTestPrvek();
  lhc->SetName("TLHC");
  // The base class call adds the child without touching its name, and the look-up finds it by
  // exactly this name.
  first->TObecnyLesniPrvek::SetNextElement(lhc);
  auto* fenra = new TTestPrvek();
  fenra->SetName("CiselFenra");
  first->TObecnyLesniPrvek::SetNextElement(fenra);
  auto* record = new TTestPrvek();
  first->SetNextElement(record);
  // The record now has two owners, with first ahead of second; the answers below depend on that
  // order.
  second->SetNextElement(record);
  EXPECT_EQ(first->GetLHCOwnEnt(), lhc);
  EXPECT_EQ(record->GetLHCOwnEnt(), lhc);
  EXPECT_EQ(second->GetLHCOwnEnt(), nullptr);
  // Without a unit the code reads -1.
  EXPECT_EQ(second->GetLHC_KODOwnEnt(), -1);
  EXPECT_EQ(record->GetCiselFenraOwnEnt(), fenra);
  EXPECT_EQ(record->GetCiselnik(), nullptr);
  EXPECT_EQ(TObecnyLesniPrvek::FindOwnerOfClass(record, TLesniMnozina::StaticClass()), first);
  EXPECT_EQ(record->GetOwnerMnozina(), first);
  // A nil start gives nil and also shows a message, which the next line reads.
  EXPECT_EQ(TObecnyLesniPrvek::FindOwnerOfClass(nullptr, TLesniMnozina::StaticClass()), nullptr);
  EXPECT_EQ(Shown().back(), "cau");
  // The export list: the child of that name, else the owners' last answer.
  auto* export_ = new TLesniStringListElement();
  export_->SetName("SeznamExportStandard");
  first->TObecnyLesniPrvek::SetNextElement(export_);
  EXPECT_EQ(first->GetSeznamExportStandard(), export_);
  // The owner first has the list, but second is asked after it and its nil replaces that answer.
  // Once second holds the list too, the record finds it. This is the opposite of the unit above,
  // where the first hit counts.
  EXPECT_EQ(record->GetSeznamExportStandard(), nullptr);
  second->TObecnyLesniPrvek::SetNextElement(export_);
  EXPECT_EQ(record->GetSeznamExportStandard(), export_);
}

TEST_F(RecordTest, SelectingFirstRecordsEverywhereVisitsSharedRecordsAndEndsOnCycles) {
  auto* root = new TLesniMnozina();
  owned.push_back(root);
  auto* a = new TLesniMnozina();
  auto* b = new TLesniMnozina();
  root->SetNextElement(a);
  root->SetNextElement(b);
  auto* first = new TTestPrvek();
  auto* shared = new TTestPrvek();
  a->SetNextElement(first);
  a->SetNextElement(shared);
  b->SetNextElement(shared);  // held by both
  auto* inner = new TLesniMnozina();
  shared->SetNextElement(inner);
  auto* x = new TTestPrvek();
  auto* y = new TTestPrvek();
  inner->SetNextElement(x);
  inner->SetNextElement(y);
  // Something below lists the root again: the walk must still end.
  inner->SetNextElement(root);
  // Each collection starts on its last child, so a collection the walk misses would still show it
  // below.
  for (TLesniMnozina* m : {root, a, b, inner}) m->SetAktualniPrvek(m->GetElement(m->GetCount() - 1));
  // The walk goes down through children that are not current as well: b is reached although a
  // becomes the current one, and inner is reached through the shared record.
  root->SelectFirstRecursive();
  EXPECT_EQ(root->GetAktualniPrvek(), a);
  EXPECT_EQ(a->GetAktualniPrvek(), first);
  EXPECT_EQ(b->GetAktualniPrvek(), shared);
  EXPECT_EQ(inner->GetAktualniPrvek(), x);
  // Up a chain of single containers, and around a cycle of them.
  EXPECT_EQ(TObecnyLesniPrvek::FindOwnerOfClass(x, TLesniMnozina::StaticClass()), inner);
  EXPECT_EQ(TObecnyLesniPrvek::FindOwnerOfClass(inner, TTestMnozina::StaticClass()), nullptr);
  // The link back to the root is taken out again once the checks on it are done.
  inner->SetElementToRemove(root);
  auto* p = new TTestPrvek();
  auto* q = new TTestPrvek();
  p->SetNextElement(q);
  q->SetNextElement(p);
  // p and q own each other and neither is of the class sought, so the search upwards must notice
  // the loop and answer nil.
  EXPECT_EQ(TObecnyLesniPrvek::FindOwnerOfClass(p, TTestMnozina::StaticClass()), nullptr);
  // With the loop cut, q hangs below p alone, and only p is handed to owned.
  q->SetElementToRemove(p);
  owned.push_back(p);
}

TEST_F(RecordTest, FlagsSumsAndClones) {
  auto* m = Collection({"a", "b"});
  // With this text in Puvodni_oznaceni the records do not count as newly made, so the edited flag
  // set next is the only thing that can turn the answer to true.
  for (TElement* e : m->Children()) e->As<TObecnyLesniPrvek>()->Puvodni_oznaceni = "x";
  EXPECT_FALSE(m->GetBylEditovanNeboNoveVytvorenRekurz());
  m->GetElement(1)->As<TObecnyLesniPrvek>()->BylEditovan = true;
  EXPECT_TRUE(m->GetBylEditovanNeboNoveVytvorenRekurz());
  EXPECT_FALSE(m->GetMaSmazanyRekurz());

  m->GetElement(0)->SetPropertyText("Plocha", "1,25");
  m->GetElement(1)->SetPropertyText("Plocha", "1,25");
  // The decimal comma is accepted, and the sum is rounded, not its parts: 1.25 + 1.25 = 2.5 gives
  // 2, and 1.25 + 2.25 = 3.5 gives 4 below.
  EXPECT_EQ(m->SumaPodleProperty("Plocha"), 2);  // 2.5 to the even neighbour
  m->GetElement(1)->SetPropertyText("Plocha", "2,25");
  EXPECT_EQ(m->SumaPodleProperty("Plocha"), 4);

  auto* source = m->GetElement(0)->As<TTestPrvek>();
  // Values other than -1 are set so that the copy's -1 is seen to be a reset: a clone takes over
  // the data but not these two, and it counts as newly made.
  source->RId = 12;
  source->Vazba = 3;
  Owned<TObecnyLesniPrvek> copy(source->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ClassType().Name, "TTestPrvek");
  EXPECT_EQ(copy->GetPropertyText("Kod"), "a");
  EXPECT_EQ(copy->RId, -1);
  EXPECT_EQ(copy->Vazba, -1);
  EXPECT_TRUE(copy->GetBylNoveVytvoren());
  EXPECT_FALSE(source->GetBylNoveVytvoren());

  m->FreeChildrenOfClass(TTestPrvek::StaticClass());
  EXPECT_EQ(m->GetCount(), 0);
}

TEST_F(RecordTest, PublishedPropertiesByName) {
  auto* m = Collection({});
  struct Case {
    const char* property;
    const char* written;
    const char* read;
  };
  // The rows run in order on one collection and build on each other. Writing NovyPrvek adds 1 and
  // NovyPrvekVzdy adds 2; NovyNeboAktualniPrvek then selects 1 again, which is why the position
  // reads 0 and the count stays 2. A nullptr means that the property is not written or not read in
  // that row.
  for (const Case& c : {Case{"PredponaName", "DIL", "DIL"}, Case{"NovyPrvek", "1", nullptr},
                        Case{"JmenoAktualnihoPrvku", "1", "1"}, Case{"NovyPrvekVzdy", "2", nullptr},
                        Case{"PocetPrvku", nullptr, "2"}, Case{"NovyNeboAktualniPrvek", "1", nullptr},
                        Case{"PoradiAktualnihoPrvku", nullptr, "0"}, Case{"NechavatJenJedenPrvek", "True", "True"},
                        Case{"KontrolovatSdileni", nullptr, "False"}, Case{"PouzeCteni", "True", "True"},
                        Case{"RId", "-1", "-1"}, Case{"Puvodni_oznaceni", "+-=+-=", "+-=+-="},
                        Case{"BylNoveVytvoren", nullptr, "True"}, Case{"LHC_KODOwnEnt", nullptr, "-1"}}) {
    SCOPED_TRACE(c.property);
    EXPECT_TRUE(m->HasProperty(c.property));
    if (c.written) m->SetPropertyText(c.property, c.written);
    if (c.read) {
      EXPECT_EQ(m->GetPropertyText(c.property), c.read);
    }
  }
  EXPECT_EQ(m->GetCount(), 2);
  EXPECT_EQ(m->GetElement(1)->GetName(), "DIL 2");
}

TEST_F(RecordTest, HelpersOfTheLoaders) {
  std::vector<std::string> list;
  AddUniqueString(list, "a");
  // Case is ignored and the spelling that came first is kept.
  AddUniqueString(list, "A");
  AddUniqueString(list, "b");
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
  std::vector<std::string> pairs;
  // Names are padded with blanks on the left to three characters before they are compared. So "1"
  // and "  1" are the same name and the first value x stays, while "12" is stored as " 12".
  AddUniqueNameValue(pairs, "1", "x");
  AddUniqueNameValue(pairs, "  1", "y");
  AddUniqueNameValue(pairs, "12", "z");
  EXPECT_EQ(pairs, (std::vector<std::string>{"  1=x", " 12=z"}));
  EXPECT_EQ(StringListToElement(nullptr), nullptr);
  Owned<TStringListElement> element(StringListToElement(&list));
  ASSERT_EQ(element->GetCount(), 2);
  // Each string of the list serves as both the name and the value of its item.
  EXPECT_EQ(element->GetItemName(1), "b");
  EXPECT_EQ(element->GetValue(1), "b");

  auto* root = new TLesniMnozina();
  owned.push_back(root);
  auto* inner = new TLesniMnozina();
  inner->SetName("vnitřní");
  root->SetNextElement(inner);
  auto* leaf = new TTestPrvek();
  leaf->SetName("list č1");
  inner->SetNextElement(leaf);
  // Only the letters a-z are raised, so ř, í and č keep their case. The names below the root are
  // changed at every depth shown here.
  UpperCaseNamesRecursive(root);
  EXPECT_EQ(inner->GetName(), "VNITřNí");
  EXPECT_EQ(leaf->GetName(), "LIST č1");
}

}  // namespace
}  // namespace sulka::testing
