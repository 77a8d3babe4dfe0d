/*
 * Checks persons, the taxators assigned to forest units, and the owners with their lists. Full
 * names are joined from two stored names and split again when written. A taxator may be held at
 * any of four levels of the forest tree, and the tests compare who holds each unit directly with
 * who is found for it by looking upward. Owners derive kind and code from their number unless
 * these are fixed, and an owner list can take in a copy of an owner from another list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "forest_fixture.h"

namespace sulka {
namespace {

using namespace sulka::testing;

// Names are trimmed and joined with one blank, which is left out when the second name is empty. A
// written full name splits at the first run of blanks, and everything after it stays together.
// SwapName decides which side comes first, so "Dvořák Petr Jiří" gives second name "Dvořák" and
// first name "Petr Jiří"; it has to be set before the name is written.
TEST(PersonTest, FullNameJoinsAndSplitsTheNames) {
  struct Case {
    bool swap;
    const char* first;
    const char* second;
    const char* written;  // nullptr: only read
    const char* full;
    const char* firstAfter;
    const char* secondAfter;
  };
  const Case cases[] = {
      {false, "Jan", "", nullptr, "Jan", "Jan", ""},
      {false, " Jan ", "Novák", nullptr, "Jan Novák", "Jan", "Novák"},
      {true, "Jan", "Novák", nullptr, "Novák Jan", "Jan", "Novák"},
      {false, "", "", "Jan  Novák", "Jan Novák", "Jan", "Novák"},
      {false, "", "", "  Šárka", "Šárka", "Šárka", ""},
      {true, "", "", "Dvořák Petr Jiří", "Dvořák Petr Jiří", "Petr Jiří", "Dvořák"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full);
    Owned<TPersonElement> p(new TPersonElement());
    p->SwapName = c.swap;
    p->SetPropertyText("FirstName", c.first);
    p->SetPropertyText("SecondName", c.second);
    if (c.written) p->SetPropertyText("FullName", c.written);
    EXPECT_EQ(p->GetPropertyText("FullName"), c.full);
    EXPECT_EQ(p->GetName(), c.full);
    EXPECT_EQ(p->GetFirstName(), c.firstAfter);
    EXPECT_EQ(p->GetSecondName(), c.secondAfter);
  }
}

// Compartment O with sub-compartments DA (stands PA1 with groups G1, G2,
// and PA2 with G3) and DB (stand PB1 with G4); two taxators A and B.
class TaxatorTest : public ForestTest {
 protected:
  void SetUp() override {
    ForestTest::SetUp();
    model = new Tgis_ForestModel();
    taxators = new Tgis_Taxator_Collection();
    A = new Tgis_Taxator();
    A->SetPropertyText("FullName", "Anna Horáková");
    A->PIN = 11;
    B = new Tgis_Taxator();
    B->SetPropertyText("FullName", "Bedřich Kos");
    B->PIN = 22;
    taxators->SetNextElement(A);
    taxators->SetNextElement(B);
    // Equal leading path parts lead to the same parents: G1 and G2 share stand PA1, and G3 differs
    // in the stand label, so it opens PA2 in the same sub-compartment. The higher units are then
    // reached from the groups upward.
    G1 = model->FindOrCreateSkupinaByPath(1, 1, 10, "A", "1", "1a1");
    G2 = model->FindOrCreateSkupinaByPath(1, 1, 10, "A", "1", "1a2");
    G3 = model->FindOrCreateSkupinaByPath(1, 1, 10, "A", "2", "2a1");
    G4 = model->FindOrCreateSkupinaByPath(1, 1, 10, "B", "1", "1b1");
    PA1 = G1->Get_Porost();
    PA2 = G3->Get_Porost();
    PB1 = G4->Get_Porost();
    DA = PA1->Get_Dilec();
    DB = PB1->Get_Dilec();
    O = DA->Get_Oddeleni();
  }
  void TearDown() override {
    taxators->Free();
    model->Free();
    ForestTest::TearDown();
  }
  // Returns null for an unknown label, and the tests use the result unchecked, so the tables may
  // name only labels listed in Units().
  Tgis_ForestUnit* Unit(const std::string& label) {
    for (auto [l, u] : Units())
      if (label == l) return u;
    return nullptr;
  }
  // The order fixes which letter stands for which unit in the strings of ten below. Adding or
  // moving a unit means rewriting every expected string.
  std::vector<std::pair<std::string, Tgis_ForestUnit*>> Units() {
    return {{"O", O},     {"DA", DA},   {"DB", DB}, {"PA1", PA1}, {"PA2", PA2},
            {"PB1", PB1}, {"G1", G1},   {"G2", G2}, {"G3", G3},   {"G4", G4}};
  }
  // Any other letter, such as '-', means no taxator, which removes an assignment.
  Tgis_Taxator* Taxator(char c) { return c == 'A' ? A : c == 'B' ? B : nullptr; }
  // Every taxator other than the one passed as a is shown as 'B', so this works for two taxators
  // only.
  static char Letter(Tgis_Taxator* t, Tgis_Taxator* a) { return t ? (t == a ? 'A' : 'B') : '-'; }
  // Who holds each unit, in the order of Units().
  std::string Holders() {
    std::string out;
    for (auto [l, u] : Units()) out += Letter(u->OwnTaxator(), A);
    return out;
  }
  // Unlike Holders, this asks for the taxator in force: a unit without its own answers the one
  // found above it.
  std::string Effective() {
    std::string out;
    for (auto [l, u] : Units()) out += Letter(u->Get_Taxator(), A);
    return out;
  }

  Tgis_ForestModel* model = nullptr;
  Tgis_Taxator_Collection* taxators = nullptr;
  Tgis_Taxator* A = nullptr;
  Tgis_Taxator* B = nullptr;
  Tgis_Oddeleni* O = nullptr;
  Tgis_Dilec *DA = nullptr, *DB = nullptr;
  Tgis_Porost *PA1 = nullptr, *PA2 = nullptr, *PB1 = nullptr;
  Tgis_PorostniSkupina *G1 = nullptr, *G2 = nullptr, *G3 = nullptr, *G4 = nullptr;
};

// Two rules are checked. Assigning a unit clears other taxators held below it. Assigning a unit
// beneath a holding of another taxator breaks that holding up, so that the remaining units keep
// their taxator.
TEST_F(TaxatorTest, AssignmentsKeepTheHighestOnAPathAndSplitHoldings) {
  struct Assign {
    const char* unit;
    char taxator;
  };
  struct Case {
    const char* what;
    std::vector<Assign> before;
    Assign assign;
    const char* holders;    // O DA DB PA1 PA2 PB1 G1 G2 G3 G4
    const char* effective;  // the same order
    const char* taxPro;     // of the assigned unit
  };
  // A holding is handed down to the level of the assigned unit throughout the compartment, not
  // just along one path. With O held by A, giving PA1 to B leaves A on PA2 and PB1, while DA and
  // DB hold nothing. Giving G2 to B goes one level further and puts A on G1, G3 and G4. TaxPro
  // names the level where the taxator in force is held; if both O and DA hold A, the higher one
  // counts and it reads "ODD".
  const Case cases[] = {
      {"a compartment", {}, {"O", 'A'}, "A---------", "AAAAAAAAAA", "ODD"},
      {"a compartment over sub-compartments held by another",
       {{"DA", 'B'}, {"DB", 'B'}}, {"O", 'A'}, "A---------", "AAAAAAAAAA", "ODD"},
      {"a compartment over a stand group held by another",
       {{"G2", 'B'}}, {"O", 'A'}, "A---------", "AAAAAAAAAA", "ODD"},
      {"a sub-compartment to the taxator of its compartment",
       {{"O", 'A'}}, {"DA", 'A'}, "AA--------", "AAAAAAAAAA", "ODD"},
      {"a sub-compartment to another taxator splits the compartment",
       {{"O", 'A'}}, {"DA", 'B'}, "-BA-------", "-BABBABBBA", "DIL"},
      {"a stand to another taxator hands the other stands down",
       {{"O", 'A'}}, {"PA1", 'B'}, "---BAA----", "---BAABBAA", "POR"},
      {"a stand group to another taxator hands the other groups down",
       {{"O", 'A'}}, {"G2", 'B'}, "------ABAA", "------ABAA", "PSK"},
      {"a sub-compartment without any holder above", {}, {"DB", 'B'}, "--B-------", "--B--B---B", "DIL"},
      {"removing an assignment", {{"DA", 'B'}}, {"DA", '-'}, "----------", "----------", "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    O->Set_Taxator(nullptr);
    for (auto [l, u] : Units()) u->Set_Taxator(nullptr);
    // All cases share one tree, so a leftover holder would distort the next case; ASSERT ends the
    // test here instead.
    ASSERT_EQ(Holders(), "----------");
    for (const Assign& a : c.before) Unit(a.unit)->Set_Taxator(Taxator(a.taxator));
    Unit(c.assign.unit)->Set_Taxator(Taxator(c.assign.taxator));
    EXPECT_EQ(Holders(), c.holders);
    EXPECT_EQ(Effective(), c.effective);
    EXPECT_EQ(Unit(c.assign.unit)->GetPropertyText("TaxPro"), c.taxPro);
  }
}

TEST_F(TaxatorTest, AStandGroupAnswersWhereItsTaxatorWasAssigned) {
  O->Set_Taxator(A);
  EXPECT_EQ(G2->GetPropertyText("TaxPro"), "ODD");
  EXPECT_EQ(G2->GetPropertyText("Taxator"), "Anna Horáková");
  // Appending to the taxator is the same assignment as setting the unit's.
  B->SetNextElement(G2);
  EXPECT_EQ(G2->GetPropertyText("TaxPro"), "PSK");
  EXPECT_EQ(G2->GetPropertyText("Taxator"), "Bedřich Kos");
  EXPECT_EQ(G2->GetPropertyText("TaxatorPIN"), "22");
  EXPECT_EQ(O->OwnTaxator(), nullptr);
  EXPECT_EQ(G1->OwnTaxator(), A);
  // A now sits on the stand groups, below DB. The lookup goes upward only, so DB answers 0 and "-"
  // although its group G4 still has a taxator.
  EXPECT_EQ(DB->GetPropertyText("TaxatorPIN"), "0");
  EXPECT_EQ(DB->GetPropertyText("Taxator"), "-");
}

TEST_F(TaxatorTest, ATaxatorTakesOnlyForestUnits) {
  auto* other = new TOwnerEntity();
  taxators->SetNextElement(other);
  // Neither a plain element nor the taxator itself is accepted, and the count stays 0. Appending a
  // forest unit it already holds does not list it twice.
  A->SetNextElement(other);
  A->SetNextElement(A);
  EXPECT_EQ(A->GetCount(), 0);
  A->SetNextElement(DA);
  A->SetNextElement(DA);
  EXPECT_EQ(A->GetCount(), 1);
}

// A reference set as text names a live element by handle and must be of the
// property's class; a number that is no handle (an address, say) reads nil.
TEST_F(TaxatorTest, ATaxatorSetByTextIsTakenOnlyThroughAHandleOfATaxator) {
  struct Case {
    const char* what;
    std::string text;
    Tgis_Taxator* expected;
  };
  // The rows build on each other. The refused handle leaves DA with A from the row before, whereas
  // a number that is no handle clears the link. The mask keeps the address within a non-negative
  // 32-bit number.
  const Case cases[] = {
      {"a taxator's handle", std::to_string(A->Handle()), A},
      {"another element's handle is refused", std::to_string(G1->Handle()), A},
      {"a number that is no handle is nil",
       std::to_string(static_cast<int32_t>(reinterpret_cast<intptr_t>(B) & 0x7fffffff)), nullptr},
      {"the other taxator's handle", std::to_string(B->Handle()), B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DA->SetPropertyText("_Taxator", c.text);
    EXPECT_EQ(DA->OwnTaxator(), c.expected);
  }
  // The refused handle of G1 must not have slipped into A's list either.
  EXPECT_EQ(A->IndexOf(G1), -1);
}

TEST(OwnerTest, KindAndCodeComeFromTheNumberUnlessFixed) {
  struct Case {
    const char* cislo;
    bool fix;
    int32_t fixedKind;
    const char* fixedCode;
    int32_t kind;
    const char* code;
  };
  // The first character gives the kind and the rest the code: "31234" is kind 3, code "1234". With
  // nothing after the first character the code is "0", and a first character that is no digit
  // gives kind 0, as in "x12". With FixMaj the stored values are answered as they are, even an
  // empty code.
  const Case cases[] = {
      {"31234", false, 0, "", 3, "1234"}, {"3", false, 0, "", 3, "0"},   {"", false, 0, "", 0, "0"},
      {"x12", false, 0, "", 0, "12"},     {"31234", true, 7, "99", 7, "99"}, {"", true, 0, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cislo) + (c.fix ? " fixed" : ""));
    Owned<Tgis_Majitel> m(new Tgis_Majitel());
    m->SetPropertyText("Cislo", c.cislo);
    // The stored kind and code are written in the unfixed cases too, where the values derived from
    // the number must still win.
    m->SetPropertyText("MAJ_DRUH", std::to_string(c.fixedKind));
    m->SetPropertyText("MAJ_KOD", c.fixedCode);
    m->SetPropertyText("FixMaj", c.fix ? "True" : "False");
    EXPECT_EQ(m->GetPropertyInteger("MAJ_DRUH"), c.kind);
    EXPECT_EQ(m->GetPropertyText("MAJ_KOD"), c.code);
  }
}

TEST(OwnerTest, NameAndFullName) {
  struct Case {
    bool swap, fullToName, adresaToName;
    const char* name;
    const char* full;
  };
  // The name is the owner's number unless FullNameToName is set. AdresaToName only adds to that
  // longer form, so on its own it still gives "1052", and FullName never contains the address.
  const Case cases[] = {
      {false, false, false, "1052", "Jiří Černý"},
      {true, false, false, "1052", "Černý Jiří"},
      {false, true, false, "Jiří Černý", "Jiří Černý"},
      {false, true, true, "Jiří Černý Lesní 5, Vranov", "Jiří Černý"},
      {false, false, true, "1052", "Jiří Černý"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<Tgis_Majitel> m(new Tgis_Majitel());
    m->Cislo = "1052";
    m->Jmeno = "Jiří";
    m->Prijmeni = "Černý";
    m->Adresa = "Lesní 5, Vranov";
    m->SwapJmeno = c.swap;
    m->FullNameToName = c.fullToName;
    m->AdresaToName = c.adresaToName;
    EXPECT_EQ(m->GetName(), c.name);
    EXPECT_EQ(m->GetPropertyText("FullName"), c.full);
  }
  Owned<Tgis_Majitel> bare(new Tgis_Majitel());
  EXPECT_EQ(bare->GetFullName(), " ");  // the blank is always there
}

class OwnerListTest : public ForestTest {};

TEST_F(OwnerListTest, FindsAreExactAndSortingIsNumeric) {
  Owned<Tgis_Majitele> list(new Tgis_Majitele());
  Tgis_Majitel* m10 = list->FindOrCreateMajitel("10");
  Tgis_Majitel* m9 = list->FindOrCreateMajitel("9");
  Tgis_Majitel* m100 = list->FindOrCreateMajitel("100");
  Tgis_Majitel* m123 = list->FindOrCreateMajitel("123");
  EXPECT_EQ(list->FindOrCreateMajitel("9"), m9);
  EXPECT_EQ(list->GetCount(), 4);
  // Finding compares the number as text, so "0123" does not match "123", and the failed search
  // leaves no current owner.
  EXPECT_EQ(list->FindMajitel("0123"), nullptr);
  EXPECT_EQ(list->GetActualMajitel(), nullptr);
  list->SetPropertyText("FindMajitelCislo", "123");
  EXPECT_EQ(list->GetActualMajitel(), m123);
  // The search has to follow a changed number: the old one no longer finds the owner and the new
  // one does.
  m123->SetPropertyText("Cislo", "124");
  EXPECT_EQ(list->FindMajitel("123"), nullptr);
  EXPECT_EQ(list->FindMajitel("124"), m123);
  list->SetPropertyText("SortByCislo", "True");
  std::vector<TElement*> order(list->Children());
  // By value the order is 9, 10, 100, 124; as text, "9" would come last. m123 carries number 124
  // by now.
  EXPECT_EQ(order, (std::vector<TElement*>{m9, m10, m100, m123}));
  EXPECT_EQ(list->FindMajitel("10"), m10);
}

TEST_F(OwnerListTest, ACopyStandsForAnOwnerOfAnotherList) {
  Owned<Tgis_Majitele> mine(new Tgis_Majitele());
  Owned<Tgis_Majitele> theirs(new Tgis_Majitele());
  Tgis_Majitel* there = theirs->FindOrCreateMajitel("41234");
  there->Jmeno = "Eva";
  there->Prijmeni = "Malá";
  there->SwapJmeno = true;
  Tgis_Majitel* held = mine->FindOrCreateMajitel("5");
  // Null gives null, and an owner already in this list is returned as it is; only an owner from
  // another list is copied.
  EXPECT_EQ(mine->AddMajitelCopy(nullptr), nullptr);
  EXPECT_EQ(mine->AddMajitelCopy(held), held);
  Tgis_Majitel* copy = mine->AddMajitelCopy(there);
  ASSERT_NE(copy, there);
  EXPECT_EQ(mine->GetActualMajitel(), copy);
  // The surname comes first, so the swap setting was copied along with the names.
  EXPECT_EQ(copy->GetFullName(), "Malá Eva");
  // The copy keeps the kind and code the original answered at that moment.
  EXPECT_EQ(copy->GetStoredMAJ_DRUH(), 4);
  EXPECT_EQ(copy->GetStoredMAJ_KOD(), "1234");
  // A second request finds the earlier copy instead of adding another, so the list holds just
  // owner 5 and the copy.
  EXPECT_EQ(mine->AddMajitelCopy(there), copy);
  EXPECT_EQ(mine->GetCount(), 2);
}

}  // namespace
}  // namespace sulka
