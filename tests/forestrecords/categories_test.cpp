// A stand's categories, special statuses and organisation levels through
// their single-value and list forms.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "tables/table.h"
#include "standfixture.h"

namespace sulka::testing {
namespace {

using CategoriesTest = StandUnitTest;

// Returns the codes in list order with blanks and duplicates kept, so a test can compare exact
// positions and not just membership.
std::vector<std::string> Statuses(TPorost* p) {
  std::vector<std::string> out;
  for (int i = 0; i < p->GetZvlStMN()->GetCount(); ++i) out.push_back(p->GetZvlStAt(i)->GetZVL_STATUT());
  return out;
}

std::vector<int> Levels(TPorost* p) {
  std::vector<int> out;
  TOrg_UrovenMN* m = p->GetOrg_UrovenMN();
  for (int i = 0; i < m->GetCount(); ++i) out.push_back(m->GetElement(i)->As<TOrg_Uroven>()->ORG_UROVEN);
  return out;
}

TEST_F(CategoriesTest, ListFormsAndTheMainCategoryNumber) {
  struct Row {
    const char* set;
    // The separator only selects which setter is used. Reading back gives "/" in either case, so
    // "32A,10" comes back as "32A/10".
    const char* separator;  // "/" or ","
    const char* lom;
    const char* blanks;
    // The main category's letter turns into a last digit and a missing letter into 0: 10 gives
    // 100, 32A gives 321, 31c gives 313. For 5 the two forms differ: the text is empty while the
    // integer is 50.
    const char* cisHlKateg;
    int katInt;
  } rows[] = {
      {"10/32A/31c", "/", "10/32A/31c", "10 32A 31c", "100", 100},
      {"32A,10", ",", "32A/10", "32A 10", "321", 321},
      {"5", "/", "5", "5", "", 50},
      {"31c", "/", "31c", "31c", "313", 313},
      {"", "/", "", "", "", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.set);
    TKategorie1MN* m = por->GetKategorie1MN();
    m->SetNovaKategorieVcetnePrekryvu("99/98");  // replaced whole
    // Wrapped in std::string because == on two const char pointers would compare addresses, not
    // characters.
    if (std::string(r.separator) == ",")
      m->SetPropertyText("NovaKategorieVcetnePrekryvuSCarkama", r.set);
    else
      m->SetPropertyText("NovaKategorieVcetnePrekryvu", r.set);
    EXPECT_EQ(m->GetPropertyText("KategorieVcetnePrekryvu"), r.lom);
    EXPECT_EQ(m->GetPropertyText("KategorieVcetnePrekryvuSMezerama"), r.blanks);
    EXPECT_EQ(por->GetPropertyText("CisHlKATEG"), r.cisHlKateg);
    EXPECT_EQ(m->GetPropertyInteger("KATEGORIEint"), r.katInt);
  }
  // The elements are named after their categories.
  por->GetKategorie1MN()->SetNovaKategorieVcetnePrekryvu("10/32A");
  EXPECT_EQ(por->GetKategorie1At(1)->GetName(), "KTG 32A");
}

TEST_F(CategoriesTest, MainCategoryWithTheSwissVersion) {
  struct Row {
    // With the switch on, a 31c further back wins over a leading 31a or 31B, but not over a
    // leading 10. With it off the first category is the main one. The result is lower case even
    // when the list says 31C.
    const char* categories;
    bool verze;
    const char* main;
  } rows[] = {
      {"31a/31c", true, "31c"}, {"31a/31c", false, "31a"}, {"31c/31a", true, "31c"},
      {"31c/31a", false, "31c"}, {"31B/10/31C", true, "31c"}, {"10/31c", true, "10"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.categories) + (r.verze ? " on" : " off"));
    lhc->VerzeProCesSvyc = r.verze;
    por->GetKategorie1MN()->SetNovaKategorieVcetnePrekryvu(r.categories);
    EXPECT_EQ(por->GetPropertyText("HlavniKATEGORIE"), r.main);
  }
}

TEST_F(CategoriesTest, StatusesSortTheFrontCodesFirst) {
  struct Row {
    // Front codes sort by their number minus 50, so they come before the others: 5/2/10 has the
    // keys 5, -48 and -40 and becomes 2/10/5. Codes such as 1, 3, 5 and 7 are not moved forward.
    const char* statuses;
    const char* sorted;
  } rows[] = {
      {"5/2/10", "2/10/5"},
      {"2/6/11/10", "2/6/10/11"},  // -48, -44, -39, -40
      {"2/6/10/11", "2/6/10/11"},  // in order already
      {"1/3", "1/3"},
      {"7", "7"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.statuses);
    TZvlStMN* m = por->GetZvlStMN();
    m->SetNovaZvlStVcetnePrekryvu(r.statuses);
    // The current element is cleared first, so the check below can only pass if the sort itself
    // makes the new first element current.
    m->SetAktualniPrvek(nullptr);
    m->SortByCisloZvlSt();
    EXPECT_EQ(m->GetZvlStVcetnePrekryvu(), r.sorted);
    // A single status leaves nothing to sort, and the test makes no demand on the current element
    // then.
    if (m->GetCount() >= 2) {
      EXPECT_EQ(m->GetAktualniPrvek(), m->GetElement(0));
    }
  }
  por->GetZvlStMN()->SetNovaZvlStVcetnePrekryvu("5/2/10");
  std::vector<int> keys;
  for (int i = 0; i < 3; ++i) keys.push_back(por->GetZvlStAt(i)->GetPropertyInteger("CisloZvlStInduktDopredu"));
  EXPECT_EQ(keys, (std::vector<int>{5, -48, -40}));
}

TEST_F(CategoriesTest, ExportFormsOfStatus29) {
  struct Row {
    bool exportProZaz;
    // Without the export switch 29 is written as 53. The list 29/53 would then hold 53 twice, so
    // the joined form gives it once; with the switch on both codes stay, as 29$53.
    const char* xml;
    const char* secondP;
  } rows[] = {{false, "53", "53"}, {true, "29$53", "53"}};
  for (const Row& r : rows) {
    lhc->ExportProZAZ = r.exportProZaz;
    por->GetZvlStMN()->SetNovaZvlStVcetnePrekryvu("29/53");
    EXPECT_EQ(por->GetZvlStAt(0)->GetPropertyText("ZVL_STATUT_P"), r.exportProZaz ? "29" : "53");
    EXPECT_EQ(por->GetZvlStAt(1)->GetPropertyText("ZVL_STATUT_P"), r.secondP);
    // The second status is the one left blank when the first is already exported as 53.
    EXPECT_EQ(por->GetZvlStAt(1)->GetPropertyText("ZVL_STATUT_XML"), r.exportProZaz ? "53" : "");
    EXPECT_EQ(por->GetPropertyText("ZVL_STATUT_XML"), r.xml);
  }
  // A status outside a unit counts as not exported for the state forests.
  Owned<TZvlSt> alone = MakeOwned<TZvlSt>();
  alone->SetZVL_STATUT("29");
  EXPECT_EQ(alone->GetZVL_STATUT_P(), "53");
}

TEST_F(CategoriesTest, StatusSettersByPosition) {
  struct Step {
    const char* property;
    const char* value;
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
    // Setting the second or third position on an empty stand fills the positions before it with
    // "0", so "7" as third gives 0, 0, 7. A blank value adds no element, but it does overwrite a
    // first status that exists.
    std::vector<std::string> statuses;
  } rows[] = {
      {"third on an empty stand", {{"ZVL_STATUT3", "7"}}, {"0", "0", "7"}},
      {"second on an empty stand", {{"ZVL_STATUT2", "4"}}, {"0", "4"}},
      {"blank first on an empty stand", {{"ZVL_STATUT", " "}}, {}},
      {"blank first overwrites", {{"ZVL_STATUT", "5"}, {"ZVL_STATUT", ""}}, {""}},
      {"blank second stops at one", {{"ZVL_STATUT", "5"}, {"ZVL_STATUT2", " "}}, {"5"}},
      {"blank third stops at two", {{"ZVL_STATUT2", "4"}, {"ZVL_STATUT3", ""}}, {"0", "4"}},
      {"blank second and third on an empty stand", {{"ZVL_STATUT2", ""}, {"ZVL_STATUT3", " "}}, {}},
      {"blank third after one", {{"ZVL_STATUT", "5"}, {"ZVL_STATUT3", ""}}, {"5"}},
      {"second overwritten", {{"ZVL_STATUT2", "4"}, {"ZVL_STATUT2", "8"}}, {"0", "8"}},
      {"export form", {{"ZVL_STATUT_XML", "2$$53"}}, {"2", "", "53"}},
      {"export form with a closing $", {{"ZVL_STATUT_XML", "2$53$"}}, {"2", "53"}},
      {"blank export form empties", {{"ZVL_STATUT", "5"}, {"ZVL_STATUT_XML", "  "}}, {}},
      {"add once", {{"ZVL_ST_Pridej", " 1 2"}, {"ZVL_ST_Pridej", "12"}, {"ZVL_ST_Pridej", ""}}, {"12"}},
      {"kept when added again", {{"NovaZvlStVcetnePrekryvu", "1/2"}, {"ZvlStVcetnePrekryvuBezMazani", "3/1"}},
       {"3", "1", "1", "2"}},
  };
  // The remaining rows cover the list setters. In the export form an empty part between two $
  // keeps its place, while a closing $ adds nothing. ZVL_ST_Pridej drops blanks, so " 1 2" and
  // "12" are one code and it is added once. ZvlStVcetnePrekryvuBezMazani puts its codes in front
  // and keeps duplicates: 3/1 on 1/2 gives 3, 1, 1, 2.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    por->GetZvlStMN()->FreeAllElements();
    for (const Step& s : r.steps) {
      const std::string p = s.property;
      // rfind with position 0 is a starts-with test. Properties beginning this way belong to the
      // status list, the others to the stand.
      if (p.rfind("Nova", 0) == 0 || p.rfind("ZvlStVcetne", 0) == 0)
        por->GetZvlStMN()->SetPropertyText(p, s.value);
      else
        por->SetPropertyText(p, s.value);
    }
    EXPECT_EQ(Statuses(por), r.statuses);
  }
  por->GetZvlStMN()->FreeAllElements();
  por->SetPropertyText("ZVL_STATUT3", "7");
  EXPECT_EQ(por->GetPropertyText("ZVL_STATUT3"), "7");
  EXPECT_EQ(por->GetPropertyText("ZVL_STATUT2"), "0");
  // The main status is the first element, here the "0" that was put in as filler.
  EXPECT_EQ(por->GetPropertyText("HlavniZVL_STATUT"), "0");
  EXPECT_EQ(por->GetPropertyText("ZVL_STATUTLom"), "0/0/7");
  EXPECT_TRUE(por->MaZvlSt("7"));
  EXPECT_FALSE(por->MaZvlSt("8"));
  // Adding a code that is there leaves no current element.
  por->SetPropertyText("ZVL_ST_Pridej", "7");
  EXPECT_EQ(por->GetZvlStMN()->GetAktualniPrvek(), nullptr);
}

TEST_F(CategoriesTest, OrganisationLevels) {
  struct Step {
    const char* property;
    const char* value;
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
    // The numbers are integers, so an empty part reads as 0: "7$$8" gives 7, 0, 8 and is joined
    // again as 7$0$8. A closing $ makes no further level.
    std::vector<int> levels;
    const char* joined;
  } rows[] = {
      {"list with a closing $", {{"ORG_UROVEN", "12$5$"}}, {12, 5}, "12$5"},
      {"second on an empty stand", {{"ORG_UROVEN2", "4"}}, {0, 4}, "0$4"},
      {"third on an empty stand", {{"ORG_UROVEN3", "9"}}, {0, 0, 9}, "0$0$9"},
      {"first then overwritten", {{"ORG_UROVEN1", "3"}, {"ORG_UROVEN1", "6"}}, {6}, "6"},
      {"blank first does nothing", {{"ORG_UROVEN1", " "}}, {}, ""},
      {"blank list empties", {{"ORG_UROVEN", "1$2"}, {"ORG_UROVEN", " "}}, {}, ""},
      {"empty part keeps its place", {{"ORG_UROVEN", "7$$8"}}, {7, 0, 8}, "7$0$8"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    por->GetOrg_UrovenMN()->FreeAllElements();
    for (const Step& s : r.steps) por->SetPropertyText(s.property, s.value);
    EXPECT_EQ(Levels(por), r.levels);
    EXPECT_EQ(por->GetPropertyText("ORG_UROVEN"), r.joined);
  }
  por->SetPropertyText("ORG_UROVEN", "12$5$");
  EXPECT_EQ(por->GetPropertyText("ORG_UROVEN1"), "12");
  EXPECT_EQ(por->GetPropertyText("ORG_UROVEN2"), "5");
  // Reading a level beyond the end gives an empty text, not "0", and the two levels stay two.
  EXPECT_EQ(por->GetPropertyText("ORG_UROVEN3"), "");
  // The first element keeps the name it was made with when its number changes.
  por->SetPropertyText("ORG_UROVEN1", "3");
  EXPECT_EQ(por->GetOrg_UrovenMN()->GetElement(0)->GetName(), "ORGU 12");
}

TEST_F(CategoriesTest, CompartmentNumberFromTheFirstStandsLevels) {
  struct Row {
    // The first level counts millions, the second thousands, the third ones, and a fourth is
    // ignored: 12$5$7$9 gives 12005007. With PUVOD_DAT "LHP 160" the first level alone is the
    // number, so 12$5 gives 12.
    const char* levels;
    const char* puvod;
    int id;
  } rows[] = {
      {"12$5$", "", 12 * 1000000 + 5 * 1000},
      {"12$5$7$9", "", 12005007},
      {"3", "", 3000000},
      {"12$5", "LHP 160", 12},
      {"", "LHP 160", 0},
      {"", "", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.levels);
    lhc->PUVOD_DAT = r.puvod;
    por->SetPropertyText("ORG_UROVEN", r.levels);
    EXPECT_EQ(odd->GetPropertyInteger("Id_z_Orgur"), r.id);
  }
  // Only the first stand of the first sub-compartment counts.
  por->SetPropertyText("ORG_UROVEN", "1$1");
  // The loop's last row already left this text empty. Clearing it here keeps the result below
  // independent of the table's order, since "LHP 160" would give 1 instead of 1001000.
  lhc->PUVOD_DAT.clear();
  dil->GetPorostMN()->SetNovyPrvek("b");
  // If this second stand were read, the number would be 9009000.
  dil->GetPorost()->SetPropertyText("ORG_UROVEN", "9$9");
  EXPECT_EQ(odd->Id_z_Orgur(), 1001000);
  Owned<TOddeleni> empty = MakeOwned<TOddeleni>();
  // A compartment without any sub-compartment has no stand to ask and answers 0.
  EXPECT_EQ(empty->Id_z_Orgur(), 0);
}

TEST_F(CategoriesTest, StatusTextsFromTheCodeLists) {
  // Without a holder the texts are empty.
  por->GetZvlStMN()->SetNovaZvlStVcetnePrekryvu("1/2");
  EXPECT_EQ(por->GetZvlStAt(0)->GetPropertyText("ZVL_STATUT_nazev"), "");
  CodeList(CodeTable::tb_ZVL_Stat, {{"1", "Lázeňské lesy"}, {"2", "Lesy v NP"}});
  // The two lists serve different readers: ZVL_STATUT_nazev of a status takes the full name, while
  // the stand's property of the same name joins the short forms with "/".
  CodeList(CodeTable::tb_ZVL_StatZkr, {{"1", "LL"}, {"2", "NP"}});
  EXPECT_EQ(por->GetZvlStAt(0)->GetPropertyText("ZVL_STATUT_nazev"), "Lázeňské lesy");
  EXPECT_EQ(por->GetZvlStAt(1)->GetPropertyText("ZVL_STATUT_nazevZkr"), "NP");
  EXPECT_EQ(por->GetPropertyText("ZVL_STATUT_nazev"), "LL/NP");
  por->GetZvlStMN()->SetNovaZvlStVcetnePrekryvu("1/77");
  // A code the list does not know is shown behind a marker, so it stays visible in the joined text
  // and does not vanish.
  EXPECT_EQ(por->GetPropertyText("ZVL_STATUT_nazev"), "LL/*zz2*77");
}

}  // namespace
}  // namespace sulka::testing
