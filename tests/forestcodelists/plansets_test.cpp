/*
 * Checks the collections of plan code lists held by a TCiselFenra: look-ups by column, age or
 * number, setters that normalise or refuse text, expansion of list rows, and loading from files
 * and a Paradox table. The holder keeps its collections as ordered children and also as named
 * members. Loading from a folder and expanding by the built-in table replace a collection: the new
 * one goes to the end, and a member whose file gives nothing becomes null. A pointer taken before
 * such a call is outdated, so the member has to be read again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "codelists_fixture.h"
#include "forestdata/codelists/base/collectionfiles.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "tables/table.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

class PlanSetsTest : public CodeListsTest {
 protected:
  void SetUp() override {
    CodeListsTest::SetUp();
    fenra = new TCiselFenra();
    owned.push_back(fenra);
  }

  // Adds the row straight to the holder's set, where GetCisHsValue looks it up by cislo.
  TCisHs* CisHs(int32_t cislo, int32_t obmyti, int32_t obnDoba, int32_t pror, int32_t prob, int32_t mytklid) {
    auto* row = new TCisHs();
    row->CISLO_HS = cislo;
    row->OBMYTI = obmyti;
    row->OBN_DOBA = obnDoba;
    row->POC_PROR = pror;
    row->POC_PROB = prob;
    row->POC_MYTKLID = mytklid;
    fenra->CisHsMN->SetNextElement(row);
    return row;
  }

  TMZDHospSoub* Mzd(TMZDHospSoubMN* m, const std::string& key, int32_t cislo, int32_t mzd, const std::string& dr,
                    const std::string& lt) {
    auto* row = new TMZDHospSoub();
    row->SetName(key);
    row->CISLO_HS = cislo;
    row->MZD = mzd;
    row->DR_ZKR = dr;
    row->LT_SLT = lt;
    m->SetNextElement(row);
    return row;
  }

  // (CISLO_HS, LT_SLT, DR_ZKR, MZD) of every row.
  using MzdRow = std::tuple<int32_t, std::string, std::string, int32_t>;
  // Children of another class, such as a collection's own property list, are passed over, so the
  // result holds rows only, in child order.
  static std::vector<MzdRow> Rows(TMZDHospSoubMN* m) {
    std::vector<MzdRow> out;
    for (TElement* e : m->Children())
      if (auto* r = e->As<TMZDHospSoub>()) out.emplace_back(r->CISLO_HS, r->LT_SLT, r->DR_ZKR, r->MZD);
    return out;
  }
  static std::vector<MzdRow> Expand(int32_t cislo, const std::string& lt, int32_t mzd,
                                    const std::vector<std::string>& species) {
    std::vector<MzdRow> out;
    for (const std::string& s : species) out.emplace_back(cislo, lt, s, mzd);
    return out;
  }

  // Elements free their children only when freed, never as plain objects.
  template <class T> T* Own(T* e) {
    owned.push_back(e);
    return e;
  }

  TCiselFenra* fenra = nullptr;
};

TEST_F(PlanSetsTest, HolderMembersInOrder) {
  std::vector<std::string> names;
  // Class and name are compared together because the three TOrgUrMN share a class and differ only
  // by name. LoadsTheSetFilesOfAFolder counts on the same 15 members.
  for (TElement* e : fenra->Children()) names.push_back(e->ClassType().Name + ":" + e->GetName());
  const std::vector<std::string> expected = {
      "THospSoubPhsMN:THospSoubPhsMN", "TLesTypPhsMN:TLesTypPhsMN", "TDrKtgPhsMN:TDrKtgPhsMN",
      "TSpecPodHSPhsMN:TSpecPodHSPhsMN", "TProbirkaPhsMN:TProbirkaPhsMN", "TCisHsMN:TCisHsMN",
      "TMZDHospSoubMN:TMZDHospSoubMN", "TOrgUrMN:OrgUr1MN", "TOrgUrMN:OrgUr2MN", "TOrgUrMN:OrgUr3MN",
      "TCisSCHUMN:CisSCHUMN", "TOLHMN:TOLHMN", "TKodPopisMN:katastryMN", "TmajetkyMN:TmajetkyMN",
      "TTypRozhodnutiMN:TTypRozhodnutiMN"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(fenra->GetOLHMN(), fenra->OLHMN.get());
}

TEST_F(PlanSetsTest, ForestTypeColumns) {
  TLesTypPhsMN* lt = fenra->LTPhsMN;
  auto* a = new TLesTypPhs();
  a->SlLesTyp[2] = "3K";
  a->SlLesTyp[5] = "4B1";
  auto* b = new TLesTypPhs();
  b->SlLesTyp[7] = "4B1";  // the later occurrence wins
  b->SlLesTyp[9] = "5B";
  lt->SetNextElement(a);
  lt->SetNextElement(b);
  struct Case {
    const char* code;
    int32_t column;
  };
  // A code is trimmed and compared without regard to case; when it isn't listed itself, its group
  // decides, so 3K1 finds 3K in column 2. An unknown or empty code gives -1.
  for (const Case& c : {Case{"3K", 2}, Case{"3K1", 2}, Case{" 3k ", 2}, Case{"4B1", 7}, Case{"5b3", 9},
                        Case{"6A", -1}, Case{"", -1}}) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(lt->IndexOfLesTyp(c.code), c.column);
  }
}

TEST_F(PlanSetsTest, ManagementSetOfAColumnOrTheNearestToItsLeft) {
  THospSoubPhs row;
  row.SlHospSoub[4] = "21";
  row.SlHospSoub[10] = "45";
  struct Case {
    int k;
    const char* text;
  };
  // Column 7 is empty, so the answer comes from column 4; column 3 has nothing filled at or before
  // it and gives an empty text.
  for (const Case& c : {Case{7, "21"}, Case{4, "21"}, Case{10, "45"}, Case{20, "45"}, Case{3, ""}, Case{0, ""}}) {
    SCOPED_TRACE(c.k);
    EXPECT_EQ(row.GetSlHospSoubOrLower(c.k), c.text);
  }
  EXPECT_EQ(row.GetPropertyText("SlHospSoub10"), "45");
}

TEST_F(PlanSetsTest, ThinningPercentageByAge) {
  TProbirkaPhs row;
  // Column i belongs to age 10 + 5i, so ages 10, 15 and 100 hit columns 0, 1 and 18 exactly. Below
  // 10 the first column holds, above 100 column 18.
  for (int i = 0; i < TProbirkaPhs::kSloupcu; ++i) row.ProcTV[static_cast<size_t>(i)] = 20 + 10 * i;
  // The drop to 7 makes the last interval fall: age 97 lies between 190 at 95 and 7 at 100, (3 x
  // 190 + 2 x 7) / 5 = 116.8, rounded to 117.
  row.ProcTV[18] = 7;
  struct Case {
    int32_t vek;
    int32_t proc;
  };
  // 12 years: (3 x 20 + 2 x 30) / 5; 13: (2 x 20 + 3 x 30) / 5 = 26.
  for (const Case& c : {Case{12, 24}, Case{13, 26}, Case{10, 20}, Case{5, 20}, Case{0, 20}, Case{15, 30},
                        Case{97, 117}, Case{100, 7}, Case{150, 7}}) {
    SCOPED_TRACE(c.vek);
    EXPECT_EQ(row.GetProcTVProVek(c.vek), c.proc);
  }
  // Property names count from 1 here, so ProcTV2 is ProcTV[1]; SlHospSoub10 in the test before
  // reads index 10.
  EXPECT_EQ(row.GetPropertyText("ProcTV2"), "30");
}

TEST_F(PlanSetsTest, ManagementSetCodeListValues) {
  struct Case {
    int32_t obmyti, obnDoba, pocObnovy;
  };
  // The results agree with OBMYTI less half of OBN_DOBA, taken down to a full ten, plus 1: 100 -
  // 15 = 85, then 80, then 81.
  for (const Case& c : {Case{100, 30, 81}, Case{110, 20, 101}, Case{0, 0, 1}}) {
    TCisHs row;
    row.OBMYTI = c.obmyti;
    row.OBN_DOBA = c.obnDoba;
    EXPECT_EQ(row.GetPropertyInteger("POC_OBNOVY"), c.pocObnovy);
  }
  struct Dto {
    const char* value;
    const char* stored;
  };
  // After trimming, a text starting with n in either case is stored as N; the other texts here,
  // the empty one included, become A.
  for (const Dto& c : {Dto{" n ", "N"}, Dto{"", "A"}, Dto{"ne", "N"}, Dto{"x", "A"}, Dto{"ano", "A"}}) {
    SCOPED_TRACE(c.value);
    TCisHs row;
    row.SetPropertyText("JdeDoSestavDTO", c.value);
    EXPECT_EQ(row.GetJdeDoSestavDTO(), c.stored);
  }
  EXPECT_EQ(TCisHs().PovolenaTezbaPod80DleObmyti, "A");
  EXPECT_EQ(fenra->CisHsMN->GetHScoNejdouDoSestavDTO(), "");
  CisHs(21, 100, 30, 0, 0, 0)->SetJdeDoSestavDTO("N");
  CisHs(23, 100, 30, 0, 0, 0);
  CisHs(45, 100, 30, 0, 0, 0)->SetJdeDoSestavDTO("n");
  // Set 23 keeps its initial value and counts as included, so only 21 and 45 are listed, in row
  // order.
  EXPECT_EQ(fenra->CisHsMN->GetPropertyText("HScoNejdouDoSestavDTO"), "21,45");

  TMZDHospSoub mzd;
  mzd.CISLO_HS = 21;
  mzd.LT_SLT = "3K";
  // The number is padded to five digits and the forest type to three places: 00021 and "3K ".
  EXPECT_EQ(mzd.GetPropertyText("CISLOHS_LTSLT"), "000213K ");
}

TEST_F(PlanSetsTest, MeasureCodes) {
  // With the ages 10, 30 and 80 the codes go from o to p to v as the stand grows older. A starting
  // age belongs to its own range: set 22 gives v10 at exactly 30. Past the third age the answer is
  // o again, as for set 22 at 95, unless a felling percentage is found.
  CisHs(21, 100, 30, 10, 30, 80);
  CisHs(22, 100, 5, 10, 30, 80);  // a regeneration period outside the table: no felling percentage
  CisHs(23, 100, 5, 0, 0, 0);
  struct Case {
    int32_t cislo, vek;
    const char* code;
  };
  for (const Case& c : {Case{21, 95, "t50"},  // past POC_MYTKLID, the percentage wins
                        Case{21, 60, "v10"}, Case{21, 20, "p1"}, Case{21, 5, "o"}, Case{22, 95, "o"},
                        Case{22, 30, "v10"}, Case{23, 50, "o"}, Case{99, 50, "neni soubor"}}) {
    SCOPED_TRACE(std::to_string(c.cislo) + "/" + std::to_string(c.vek));
    EXPECT_EQ(fenra->GetCisHsValue(c.cislo, c.vek), c.code);
  }
}

TEST_F(PlanSetsTest, CommaListsAndRowNumbers) {
  struct Case {
    const char* list;
    const char* value;
    bool contains;
  };
  // List entries are trimmed but the value is not, and whole entries are compared with case. An
  // empty list counts as one empty entry and a trailing comma adds one, so an empty value is found
  // in "" and "SM," but not in "SM".
  for (const Case& c : {Case{"SM, BK ,DB", "BK", true}, Case{"SM,BK", "bk", false}, Case{"SM,BK", " BK", false},
                        Case{"SMX", "SM", false}, Case{"", "", true}, Case{"SM,", "", true},
                        Case{"SM", "", false}}) {
    SCOPED_TRACE(std::string(c.list) + "|" + c.value);
    EXPECT_EQ(CommaListContains(c.list, c.value), c.contains);
  }
  TDrKtgPhs k;
  k.ZkrDrev = "SM,JD";
  k.DrevPodpur = "BK";
  k.Ktg_ZvlSt = "10a, 32c";
  // The second argument picks the list: false searches ZkrDrev, true searches DrevPodpur.
  EXPECT_TRUE(k.HasDrevina("JD", false));
  EXPECT_FALSE(k.HasDrevina("JD", true));
  EXPECT_TRUE(k.HasDrevina("BK", true));
  EXPECT_TRUE(k.HasKtgZvlSt("32c"));
  TProbirkaPhs p;
  p.Drevina = "BO, MD";
  EXPECT_TRUE(p.HasDrevina("MD"));

  TDrKtgPhsMN* m = fenra->DrKtgPhsMN;
  for (int32_t n : {4, 7, 4, 9}) {
    auto* row = new TDrKtgPhs();
    row->CisRadku = n;
    m->SetNextElement(row);
  }
  EXPECT_EQ(IndexOfCisRadku(m, 4), 2);
  EXPECT_EQ(IndexOfCisRadku(m, 9), 3);
  EXPECT_EQ(IndexOfCisRadku(m, 5), -1);
  EXPECT_EQ(IndexOfCisRadku(nullptr, 4), -1);
  // The collection's own property list is no row.
  m->EnsureVlastnostiMN();
  EXPECT_EQ(IndexOfCisRadku(m, 0), -1);

  EXPECT_TRUE(m->GetKTGaZvlStDohromady());
  // The flag is stored as 3 for true and 2 for false, and 0 reads as true, so a collection without
  // a stored choice behaves as true.
  EXPECT_EQ(m->iKTGaZvlStDohromady, 3);
  m->SetPropertyText("KTGaZvlStDohromady", "False");
  EXPECT_EQ(m->iKTGaZvlStDohromady, 2);
  m->iKTGaZvlStDohromady = 0;
  EXPECT_TRUE(m->GetKTGaZvlStDohromady());
}

TEST_F(PlanSetsTest, NatureProtectionSettersRefuseWhatIsNoNumber) {
  struct Case {
    const char* property;
    const char* value;
    const char* stored;   // what the property holds afterwards (it starts at "1")
    const char* message;  // empty when accepted
  };
  // Backslashes turn into slashes, slashes at the ends and blanks go, and v becomes V. Whether a
  // slash may stay inside depends on the property: EVLphs and NPRphs take lists such as 3/4, POphs
  // refuses them.
  const Case cases[] = {
      {"EVLphs", "\\12\\15\\", "12/15", ""},
      {"EVLphs", " v ", "V", ""},
      {"NPPphs", "/", "", ""},
      {"NPRphs", "3/4", "3/4", ""},
      {"POphs", "12 3", "123", ""},
      {"SCHUphs", "", "", ""},
      {"POphs", "12/15", "1", "PO může být jen číslo nebo písmeno \"V\"."},
      {"CHKO_Zphs", "A", "1", "CHKO_Z může být jen číslo nebo písmeno \"V\"."},
      {"NP_Zphs", "x", "1", "NP_Z může být jen číslo nebo písmeno \"V\"."},
      {"EVLphs", "12a", "1", "EVL může být jen číslo, čísla oddělená lomítkem nebo písmeno \"V\"."},
      {"NPRphs", "VV", "1", "NPR může být jen číslo, čísla oddělená lomítkem nebo písmeno \"V\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + "=" + c.value);
    services.ui.Clear();
    TDrKtgPhs row;
    // Starting from 1 shows the difference between a refused value, which leaves the 1, and an
    // accepted empty one, which clears it.
    row.SetPropertyText(c.property, "1");
    row.SetPropertyText(c.property, c.value);
    EXPECT_EQ(row.GetPropertyText(c.property), c.stored);
    if (*c.message)
      EXPECT_EQ(Shown(), std::vector<std::string>{c.message});
    else
      EXPECT_TRUE(Shown().empty());
  }
}

TEST_F(PlanSetsTest, ListRowsExpand) {
  TMZDHospSoubMN* m = fenra->MZDHospSoubMN;
  // The $ separates entries, and each species is paired with each forest type: 2 x 2 rows here, 1
  // x 2 for the empty species of the next row and 1 for the last, 7 in all. Names join key,
  // species and type with underscores, so an empty species leaves two in a row.
  Mzd(m, "MzdHS 1", 21, 30, "BK$DB", "3K$4K");
  Mzd(m, "MzdHS 2", 23, 25, "", "1N$2N");
  Mzd(m, "MzdHS 3", 25, 20, "JD", "5K");
  m->RozvinSeznamy();
  std::vector<std::string> names;
  for (TElement* e : m->Children()) names.push_back(e->GetName());
  // From the last source row to the first; each source row goes.
  EXPECT_EQ(names, (std::vector<std::string>{"MzdHS 3_JD_5K", "MzdHS 2__1N", "MzdHS 2__2N", "MzdHS 1_BK_3K",
                                             "MzdHS 1_BK_4K", "MzdHS 1_DB_3K", "MzdHS 1_DB_4K"}));
  EXPECT_EQ(Rows(m), (std::vector<MzdRow>{{25, "5K", "JD", 20},
                                          {23, "1N", "", 25},
                                          {23, "2N", "", 25},
                                          {21, "3K", "BK", 30},
                                          {21, "4K", "BK", 30},
                                          {21, "3K", "DB", 30},
                                          {21, "4K", "DB", 30}}));
}

TEST_F(PlanSetsTest, MinimumSharesFromTheBuiltInTable) {
  TMZDHospSoubMN* m = fenra->MZDHospSoubMN;
  Mzd(m, "a", 21, 0, "", "1N");   // rows 7 and 8 hold 1N; without a qualifier row 7
  Mzd(m, "b", 25, 0, "", "1N");   // set 25 asks for oak: row 8
  Mzd(m, "c", 43, 0, "", "3K2");  // not in the table: its group 3K, pine for set 43 (row 33)
  Mzd(m, "d", 41, 0, "", "3K7");  // the same group again, no qualifier: row 32
  Mzd(m, "e", 46, 0, "", "4K");   // exact, beech for set 46: row 34
  fenra->RozvinMZDHospSoub();
  // The call puts a new collection into the holder, so m no longer stands for the current one and
  // the member has to be read again.
  TMZDHospSoubMN* result = fenra->MZDHospSoubMN;
  ASSERT_NE(result, nullptr);
  EXPECT_NE(result, m);
  EXPECT_EQ(fenra->IndexOf(result), fenra->GetCount() - 1);
  std::vector<MzdRow> expected;
  // Results follow the order of the source rows, unlike those of RozvinSeznamy. Their forest type
  // is the table's entry, so 3K2 and 3K7 both come out as 3K, and MZD comes from the table instead
  // of the 0 put in.
  for (auto part : {Expand(21, "1N", 30, {"BK", "DB", "DBZ", "LP", "LPV", "HB", "JD", "BR"}),
                    Expand(25, "1N", 30, {"BK", "LP", "LPV", "HB", "BR", "JD", "DB", "DBZ"}),
                    Expand(43, "3K", 25, {"BK", "DB", "DBZ", "LP", "LPV", "HB", "JD"}),
                    Expand(41, "3K", 25, {"BK", "DB", "DBZ", "LP", "LPV", "HB", "JD", "DG"}),
                    Expand(46, "4K", 25, {"BK", "DB", "DBZ", "LP", "LPV", "HB", "JD"})})
    expected.insert(expected.end(), part.begin(), part.end());
  EXPECT_EQ(Rows(result), expected);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(PlanSetsTest, MinimumSharesSkipAForestTypeTheTableLacks) {
  // A forest type neither listed nor of a listed group follows a found one:
  // it used to expand from the earlier row's table row under its key.
  TMZDHospSoubMN* m = fenra->MZDHospSoubMN;
  Mzd(m, "a", 21, 0, "", "1N");
  Mzd(m, "b", 21, 0, "", "ZZ9");
  Mzd(m, "c", 21, 0, "", "YY");
  fenra->RozvinMZDHospSoub();
  std::vector<MzdRow> rows = Rows(fenra->MZDHospSoubMN);
  // The 8 rows are the expansion of 1N alone; the two unknown types add no rows and one message
  // each, quoting the type.
  EXPECT_EQ(rows.size(), 8u);
  for (const MzdRow& r : rows) EXPECT_EQ(std::get<1>(r), "1N");
  const std::vector<std::string> shown = Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("\"ZZ9\""), std::string::npos);
  EXPECT_NE(shown[1].find("\"YY\""), std::string::npos);

  // The first row of all lacking: nothing before it to read.
  services.ui.Clear();
  TCiselFenra& alone = *Own(new TCiselFenra());
  Mzd(alone.MZDHospSoubMN, "x", 21, 0, "", "QQ1");
  alone.RozvinMZDHospSoub();
  EXPECT_TRUE(Rows(alone.MZDHospSoubMN).empty());
  EXPECT_EQ(Shown().size(), 1u);
}

TEST_F(PlanSetsTest, LoadsTheSetFilesOfAFolder) {
  const fs::path folder = dir / "phs";
  {
    // The files as the converter writes them: one collection each.
    auto& hs = *Own(new THospSoubPhsMN());
    auto* row = new THospSoubPhs();
    row->CisRad1 = 1;
    row->SlHospSoub[3] = "21";
    hs.SetNextElement(row);
    ASSERT_TRUE(SaveOwnerEntityFile(&hs, (folder / "HsPhs.Fnr").string(), 0));
    auto& lt = *Own(new TLesTypPhsMN());
    auto* typ = new TLesTypPhs();
    typ->SlLesTyp[3] = "3K";
    lt.SetNextElement(typ);
    ASSERT_TRUE(SaveOwnerEntityFile(&lt, (folder / "LTPhs.Fnr").string(), 0));
    auto& ktg = *Own(new TDrKtgPhsMN());
    // Set to false because an unset flag reads as true; only false proves that the file brought
    // the value back.
    ktg.SetKTGaZvlStDohromady(false);
    auto* k = new TDrKtgPhs();
    k->SetPropertyText("EVLphs", "12/15");
    ktg.SetNextElement(k);
    ASSERT_TRUE(SaveOwnerEntityFile(&ktg, (folder / "DrKtgPhs.Fnr").string(), 0));
    auto& cis = *Own(new TCisHsMN());
    auto* h = new TCisHs();
    h->CISLO_HS = 21;
    h->SetJdeDoSestavDTO("N");
    cis.SetNextElement(h);
    ASSERT_TRUE(SaveOwnerEntityFile(&cis, (folder / "CisHsPhs.Fnr").string(), 0));
    // The special conditions' file holds the wrong set.
    auto& wrong = *Own(new TLesTypPhsMN());
    ASSERT_TRUE(SaveOwnerEntityFile(&wrong, (folder / "SpecPPhs.Fnr").string(), 0));
  }
  TProbirkaPhsMN* probirky = fenra->ProbirkaPhsMN;
  // The second round finds the sets loaded by the first; unchanged counts show that loading
  // replaces them instead of adding to them.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    services.ui.Clear();
    fenra->LoadFromDir(folder.string(), true);
    ASSERT_NE(fenra->HsPhsMN.get(), nullptr);
    EXPECT_EQ(fenra->HsPhsMN->GetCount(), 1);
    EXPECT_EQ(fenra->HsPhsMN->GetElement(0)->As<THospSoubPhs>()->GetSlHospSoubOrLower(5), "21");
    ASSERT_NE(fenra->LTPhsMN.get(), nullptr);
    EXPECT_EQ(fenra->LTPhsMN->IndexOfLesTyp("3K1"), 3);
    ASSERT_NE(fenra->DrKtgPhsMN.get(), nullptr);
    EXPECT_FALSE(fenra->DrKtgPhsMN->GetKTGaZvlStDohromady());
    EXPECT_EQ(fenra->DrKtgPhsMN->GetElement(0)->GetPropertyText("EVLphs"), "12/15");
    ASSERT_NE(fenra->CisHsMN.get(), nullptr);
    EXPECT_EQ(fenra->CisHsMN->GetHScoNejdouDoSestavDTO(), "21");
    EXPECT_EQ(fenra->SpecPPhsMN.get(), nullptr);
    EXPECT_EQ(Shown().size(), 1u);
    // The other members stay; the loaded sets come last, in file order.
    EXPECT_EQ(fenra->ProbirkaPhsMN.get(), probirky);
    // Of the 15 original members five are given up and four come back, since the wrong class in
    // SpecPPhs.Fnr is refused: 15 - 5 + 4 = 14. The ten that stay take indexes 0 to 9, so the
    // loaded ones start at 10.
    EXPECT_EQ(fenra->GetCount(), 14);
    EXPECT_EQ(fenra->IndexOf(fenra->HsPhsMN), 10);
    EXPECT_EQ(fenra->IndexOf(fenra->CisHsMN), 13);
  }

  // A folder without the files: the sets go, reported only when asked.
  services.ui.Clear();
  fenra->LoadFromDir((dir / "prazdna").string(), false);
  EXPECT_EQ(fenra->HsPhsMN.get(), nullptr);
  EXPECT_EQ(fenra->CisHsMN.get(), nullptr);
  EXPECT_TRUE(Shown().empty());
  // Without the set the look-up answers as for an unknown number.
  EXPECT_EQ(fenra->GetCisHsValue(21, 50), "neni soubor");
  fenra->LoadFromDir((dir / "prazdna").string(), true);
  EXPECT_EQ(Shown().size(), 5u);
  EXPECT_EQ(fenra->GetCount(), 10);
}

TEST_F(PlanSetsTest, LoadsDecisionTypesFromAParadoxTable) {
  const FieldDefs defs = {{"Typ_Dokum", FieldType::String, 10},
                          {"Kod", FieldType::String, 6},
                          {"Popis", FieldType::String, 60}};
  MakeTable("ciselnik/CisDokum.DB", defs, {},
            {{"ROZ", "1", "Rozhodnutí o výjimce"}, {"ROZ", "2", "Souhlas orgánu"}, {"POV", "1", "Povolení"},
             {"ROZ", "1", "Znovu tentýž klíč"}});
  fenra->LoadFromParadoxTable((dir / "ciselnik" / "CisDokum.DB").string());
  TTypRozhodnutiMN* m = fenra->TypRozhodnutiMN;
  EXPECT_TRUE(Shown().empty());
  // The name is built from Typ_Dokum and Kod and works as the key: the fourth record repeats ROZ-1
  // and is passed over without a message, so the first description stays.
  EXPECT_EQ(Values(m, "Name"),
            (std::vector<std::string>{"TypRozh ROZ-1", "TypRozh ROZ-2", "TypRozh POV-1"}));
  EXPECT_EQ(Values(m, "Popis"),
            (std::vector<std::string>{"Rozhodnutí o výjimce", "Souhlas orgánu", "Povolení"}));
  EXPECT_EQ(Values(m, "JedinecnyTyp"), (std::vector<std::string>{"ROZ1", "ROZ2", "POV1"}));

  // A table without the description: the rest is read.
  TCiselFenra& other = *Own(new TCiselFenra());
  MakeTable("other/Dokum2.DB", {{"Typ_Dokum", FieldType::String, 10}, {"Kod", FieldType::String, 6}}, {},
            {{"X", "9"}});
  other.LoadFromParadoxTable((dir / "other" / "Dokum2.DB").string());
  EXPECT_EQ(Values(other.TypRozhodnutiMN, "Kod"), std::vector<std::string>{"9"});

  // A table that cannot be opened: one message with the step.
  services.ui.Clear();
  const std::string missing = (dir / "ciselnik" / "Neni.DB").string();
  other.LoadFromParadoxTable(missing);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Problémy v tabulce \"" + missing +
                                              "\". Volejte horkou linku. Pkod= Krok=1"});
}

TEST_F(PlanSetsTest, RecordsWithListsOfTheirOwnComeBackWhole) {
  // A record that makes its lists when created brings them back from a
  // file once, not twice.
  TPoznNmdDto& note = *Own(new TPoznNmdDto());
  auto* text = new TVybText();
  text->VybTxt = "probírka";
  note.GetNmd()->SetNextElement(text);
  const std::string file = (dir / "pozn.Fnr").string();
  ASSERT_TRUE(SaveOwnerEntityFile(&note, file, 0));
  TOwnerEntity* loaded = LoadOwnerEntityFile(file, true);
  ASSERT_NE(loaded, nullptr);
  // Handed to owned before the next checks, so the fixture has the record even if one of them ends
  // the test.
  owned.push_back(loaded);
  auto* copy = loaded->As<TPoznNmdDto>();
  ASSERT_NE(copy, nullptr);
  // The constructor makes three lists and the file holds three; a reader that added instead of
  // filling would end with six.
  EXPECT_EQ(copy->CountOfClass(TVybTextMN::StaticClass()), 3);
  ASSERT_NE(copy->GetNmd(), nullptr);
  EXPECT_EQ(Values(copy->GetNmd(), "VybTxt"), std::vector<std::string>{"probírka"});

  auto* owner = new Tmajetky();
  fenra->majetkyMN->SetNextElement(owner);
  owner->GetMajPoPorostechMN()->SetNextElement(new TMajPoPorostech());
  const std::string holderFile = (dir / "fenra.Fnr").string();
  ASSERT_TRUE(SaveOwnerEntityFile(fenra, holderFile, 0));
  TOwnerEntity* holder = LoadOwnerEntityFile(holderFile, true);
  ASSERT_NE(holder, nullptr);
  owned.push_back(holder);
  auto* fenraCopy = holder->As<TCiselFenra>();
  ASSERT_NE(fenraCopy, nullptr);
  // The holder also makes its collections when constructed, so equal counts show the same for it;
  // the stand list checked below sits deeper, inside an owner.
  EXPECT_EQ(fenraCopy->GetCount(), fenra->GetCount());
  ASSERT_NE(fenraCopy->majetkyMN.get(), nullptr);
  ASSERT_EQ(fenraCopy->majetkyMN->GetCount(), 1);
  EXPECT_EQ(fenraCopy->majetkyMN->GetElement(0)->As<Tmajetky>()->GetMajPoPorostechMN()->GetCount(), 1);
}

}  // namespace
}  // namespace sulka::testing
