#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/codelists/tables/yieldtables.h"
#include "groupfixture.h"

namespace sulka {
namespace {

using RepairsTest = GroupTest;

TEST_F(RepairsTest, AnEmptyCompartmentGetsAPathOfDashes) {
  Owned<TOddeleni> empty = MakeOwned<TOddeleni>();
  empty->PrepareCurrentPath();
  TDilecMN* dilce = empty->GetDilecMN();
  ASSERT_EQ(dilce->GetCount(), 1);
  TDilec* d = dilce->GetAktualni();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetDIL(), "-");
  ASSERT_EQ(d->GetPorostMN()->GetCount(), 1);
  EXPECT_EQ(d->GetPorost()->GetPOR(), "-");
}

TEST_F(RepairsTest, TheFirstElementOfEveryLevelBecomesCurrent) {
  AddGroup(por, "2");  // now current
  dil->GetPorostMN()->SetNovyPrvek("b");
  TPorost* b = dil->GetPorost();
  b->SetPOR("b");
  odd->GetDilecMN()->SetNovyPrvek("4");  // a sub-compartment without stands, current
  TDilec* d4 = odd->GetDilec();
  d4->SetDIL("4");

  odd->PrepareCurrentPath();
  EXPECT_EQ(odd->GetDilec(), dil);
  EXPECT_EQ(dil->GetPorost(), por);
  EXPECT_EQ(por->GetPorostniSkupina(), psk);
  EXPECT_EQ(b->GetPorostniSkupinaMN()->GetCount(), 0);
  ASSERT_EQ(d4->GetPorostMN()->GetCount(), 1);
  EXPECT_EQ(d4->GetPorostAt(0)->GetPOR(), "-");
}

TEST_F(RepairsTest, AFreeStandLetter) {
  struct Row {
    std::vector<std::string> used;
    std::string free;
  };
  std::vector<std::string> allLetters;
  for (char c = 'a'; c <= 'z'; ++c) allLetters.emplace_back(1, c);
  for (const Row& r : {Row{{"a", "b", "d"}, "c"}, Row{{}, "a"}, Row{{"b", "A"}, "a"}, Row{allLetters, "{"}}) {
    Owned<TDilec> d = MakeOwned<TDilec>();
    for (const std::string& por : r.used) {
      d->GetPorostMN()->SetNovyPrvek(por);
      d->GetPorost()->SetPOR(por);
    }
    EXPECT_EQ(d->GetPorostMN()->GetFreePOR(), r.free) << r.used.size();
  }
}

// Non-stand land found on the map: the code's kind by the land-kind limits
// in force, and the place by sub-compartment and stand.
TEST_F(RepairsTest, NonStandLandOfACode) {
  const SpodniMeze m = GetSpodniMeze();
  const std::string bezlesi = std::to_string(m.Bezlesi + 20);
  const std::string jine = std::to_string(m.Jine);
  const std::string ostatni = std::to_string(m.Ostatni + 1);

  // The first sub-compartment's first stand without a place given.
  odd->AddNeporostniPrvek("", "", bezlesi);
  ASSERT_EQ(por->GetBezlesiMN()->GetCount(), 1);
  EXPECT_EQ(por->GetBezlesiAt(0)->GetBZL(), m.Bezlesi + 20);
  // The same code again, also with a leading zero or blank, adds nothing.
  for (const std::string& again : {bezlesi, "0" + bezlesi, " " + bezlesi}) odd->AddNeporostniPrvek("3", "a", again);
  EXPECT_EQ(por->GetBezlesiMN()->GetCount(), 1);

  odd->AddNeporostniPrvek("3", "a", jine);
  odd->AddNeporostniPrvek("3", "a", ostatni);
  ASSERT_EQ(por->GetJinyPozemekMN()->GetCount(), 1);
  EXPECT_EQ(por->GetJinyPozemekAt(0)->GetJP(), m.Jine);
  ASSERT_EQ(por->GetOstatniMN()->GetCount(), 1);
  EXPECT_EQ(por->GetOstatniAt(0)->GetOST(), m.Ostatni + 1);

  // A code of no kind, and a text that is no whole number, add nothing.
  for (const std::string& none : {std::to_string(m.Bezlesi - 1), std::string("abc"), bezlesi + " "})
    odd->AddNeporostniPrvek("9", "z", none);
  EXPECT_EQ(odd->GetDilecMN()->GetCount(), 1);

  // A place that does not exist is made under the keys it was looked for
  // by, so that the next call finds it.
  odd->AddNeporostniPrvek("7", "x", bezlesi);
  odd->AddNeporostniPrvek("7", "x", bezlesi);
  ASSERT_EQ(odd->GetDilecMN()->GetCount(), 2);
  TDilec* d7 = odd->DilecJmenem("7");
  ASSERT_NE(d7, nullptr);
  EXPECT_EQ(d7->GetDIL(), "7");
  ASSERT_EQ(d7->GetPorostMN()->GetCount(), 1);
  EXPECT_EQ(d7->GetPorostAt(0)->GetPOR(), "x");
  EXPECT_EQ(d7->GetPorostAt(0)->GetBezlesiMN()->GetCount(), 1);
  EXPECT_TRUE(Shown().empty());
}

// The clean-ups before the forest-plan XML.

TEST_F(RepairsTest, TheStatusesTheExportLeavesOutAreFreed) {
  struct Row {
    std::string statuses;
    std::string kept;
  };
  const Row rows[] = {
      {"1,2,29,31", "1/31"},
      {"3,4,6,7,8,10,11,12,13,30,55,56,57", ""},
      {"5,9,14,28,31,54,58", "5/9/14/28/31/54/58"},
      {"", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.statuses);
    por->GetZvlStMN()->SetNovaZvlStVcetnePrekryvuSCarkama(r.statuses);
    odd->RemoveSelectedZvlSt();
    EXPECT_EQ(por->GetZvlStMN()->GetZvlStVcetnePrekryvu(), r.kept);
  }
}

TEST_F(RepairsTest, AStandWithoutACategoryGetsCategoryTen) {
  dil->GetPorostMN()->SetNovyPrvek("b");
  TPorost* b = dil->GetPorost();
  b->SetPOR("b");
  b->GetKategorie1MN()->SetNovaKategorieVcetnePrekryvuSCarkama("21,32a");
  odd->FillMissingKategorie();
  EXPECT_EQ(por->GetKategorie1MN()->GetKategorieVcetnePrekryvu(), "10");
  EXPECT_EQ(b->GetKategorie1MN()->GetKategorieVcetnePrekryvu(), "21/32a");
  odd->FillMissingKategorie();
  EXPECT_EQ(por->GetKategorie1MN()->GetCount(), 1);
}

TEST_F(RepairsTest, AfforestationRowsWithoutASpeciesAreFreed) {
  TEtaz* e1 = AddStorey(psk, "1");
  TEtaz* e2 = AddStorey(psk, "2");
  AddAfforestation(e1, "SM", 0.5, 60);
  AddAfforestation(e1, "  ", 0.1, 0);
  AddAfforestation(e1, "BK", 0.3, 40);
  AddAfforestation(e2, "", 0.2, 0);
  odd->RemoveEmptyZalesneni();
  ASSERT_EQ(e1->GetZalesneniMN()->GetCount(), 2);
  EXPECT_EQ(TrimSpaces(e1->GetZalesneniAt(0)->GetZAL_DR()), "SM");
  EXPECT_EQ(TrimSpaces(e1->GetZalesneniAt(1)->GetZAL_DR()), "BK");
  EXPECT_EQ(e2->GetZalesneniMN()->GetCount(), 0);
}

TEST_F(RepairsTest, MinimumSharePairsAreAddedOnceInOrder) {
  auto* fenra = new TCiselFenra();
  fenra->SetName("CiselFenra");
  lhc->TOwnerEntity::SetNextElement(fenra);
  TMZDHospSoubMN* list = fenra->MZDHospSoubMN.get();
  ASSERT_NE(list, nullptr);
  struct Storey {
    const char* group;  // one storey in each group
    const char* lt;
    int hs;
  };
  struct Row {
    std::vector<std::string> before;  // CISLO_HS and LT_SLT of rows already listed
    std::vector<Storey> storeys;
    std::vector<std::string> after;
  };
  const Row rows[] = {
      {{}, {{"1", "3K", 13}, {"2", "3K", 13}, {"3", "4B", 2}}, {"000024B ", "000133K "}},
      {{"000024B "}, {{"1", "4B", 2}}, {"000024B "}},
      {{"000024B ", "000133K "}, {{"1", "5A", 1}, {"2", "3K1", 13}, {"3", "9Z", 99}},
       {"000015A ", "000024B ", "000133K ", "000133K1", "000999Z "}},
  };
  for (const Row& r : rows) {
    list->FreeAll();
    por->GetPorostniSkupinaMN()->FreeAll();
    for (const std::string& key : r.before) {
      auto* row = new TMZDHospSoub();
      row->CISLO_HS = std::stoi(key.substr(0, 5));
      row->LT_SLT = key.substr(5);
      list->SetNextElement(row);
    }
    for (const Storey& s : r.storeys) {
      TPorostniSkupina* g = AddGroup(por, s.group);
      g->LT = s.lt;
      AddStorey(g, "1")->HS = s.hs;
    }
    odd->CollectMZDHospSoub();
    std::vector<std::string> keys;
    for (int i = 0; i < list->GetCount(); ++i) keys.push_back(list->GetElement(i)->GetPropertyText("CISLOHS_LTSLT"));
    EXPECT_EQ(keys, r.after);
  }
  // A compartment whose unit has no plan-setting set has no list to fill.
  Owned<TOddeleni> alone = MakeOwned<TOddeleni>();
  alone->CollectMZDHospSoub();
}

TEST_F(RepairsTest, TheOwnerTransformLeavesTheCompartment) {
  TTransforDleMajiteleMN rows;
  por->MAJ_KOD = "1";
  TOddeleni::ApplyTransforDleMajitele(odd, &rows);
  TOddeleni::ApplyTransforDleMajitele(nullptr, &rows);
  EXPECT_EQ(por->MAJ_KOD, "1");
  EXPECT_EQ(dil->GetPorostMN()->GetCount(), 1);
}

}  // namespace
}  // namespace sulka
