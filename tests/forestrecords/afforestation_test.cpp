// Afforestation and damage rows: areas against shares, the soil-improving
// test against the ameliorating-species table, and the damage texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/tables/yieldtables.h"
#include "forestdata/records/model/records.h"
#include "drevina_fixture.h"
#include "tables/table.h"

namespace sulka::testing {
namespace {

// All rows go into one collection, that of the storey etaz. The helpers only append to it, so a
// test that needs a fresh set of rows must call FreeAllElements first.
class AfforestationTest : public SpeciesTest {
 protected:
  // Afforestation rows with the shares and areas, in order.
  std::vector<TZalesneni*> Rows(const std::vector<int32_t>& shares, const std::vector<double>& areas = {}) {
    std::vector<TZalesneni*> rows;
    for (size_t i = 0; i < shares.size(); ++i) {
      TZalesneniMN* m = etaz->GetZalesneniMN();
      // The new row becomes the current one, which is how the next line gets hold of it.
      m->SetNovyPrvekVzdy("Z" + std::to_string(i));
      TZalesneni* z = m->GetAktualni();
      // The second row is the broadleaved one; the balancing test relies on this for its split
      // into conifers and broadleaves.
      z->SetZAL_DR(i == 0 ? "SM" : (i == 1 ? "BK" : "JD"));
      z->ZAL_DR_P = shares[i];
      // areas may be shorter than shares; the remaining rows keep the area they were created with.
      if (i < areas.size()) z->ZAL_P = areas[i];
      rows.push_back(z);
    }
    return rows;
  }
  // TB_Mel_Drev with the rows (set number, forest types, species).
  void MelDrev(const std::vector<std::vector<std::string>>& rows) {
    // Values are given as text in the order of the fields, the set number included.
    MakeCodeTable(CodeTable::TB_Mel_Drev, "meldrev.db",
              {{"Cislo_HS", FieldType::Integer, 0},
               {"Mel_DR1", FieldType::String, 3},
               {"LT", FieldType::String, 40},
               {"Mel_dr2", FieldType::String, 3}},
              rows, "Cislo_HS;Mel_DR1");
  }
  // Appends one row and returns it. The code serves both as the element's name and as its species.
  TZalesneni* Afforestation(const std::string& code) {
    etaz->GetZalesneniMN()->SetNovyPrvekVzdy(code);
    TZalesneni* z = etaz->GetZalesneniMN()->GetAktualni();
    z->SetZAL_DR(code);
    return z;
  }
};

TEST_F(AfforestationTest, AreaSpreadOverTheRowsByShares) {
  struct Row {
    std::vector<int32_t> shares;
    double area;
    std::vector<double> areas;
  };
  const Row rows[] = {
      {{50, 30, 20}, 1.0, {0.5, 0.3, 0.2}},
      {{33, 33, 34}, 1.0, {0.33, 0.33, 0.34}},
      {{33, 33, 33}, 1.0, {0.34, 0.33, 0.33}},  // the first of the largest takes the rest
      {{100}, 2.346, {2.35}},                   // the area is taken to 0.01 ha first
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.shares.size());
    // Rows left from the case before would take a part of the area.
    etaz->GetZalesneniMN()->FreeAllElements();
    std::vector<TZalesneni*> zs = Rows(r.shares);
    // With three shares of 33 and an area of 1.0, each row gets 0.33. The 0.01 left over goes to
    // the first row, so the areas still add up to the whole.
    etaz->GetZalesneniMN()->SetPlochaZalesneni(r.area);
    for (size_t i = 0; i < zs.size(); ++i) {
      EXPECT_NEAR(zs[i]->ZAL_P, r.areas[i], 1e-9) << i;
      EXPECT_TRUE(zs[i]->BylEditovan);
    }
  }
  etaz->GetZalesneniMN()->FreeAllElements();
  etaz->GetZalesneniMN()->SetPlochaZalesneni(1.0);  // nothing to spread over
  EXPECT_EQ(etaz->GetZalesneniMN()->GetCount(), 0);
}

TEST_F(AfforestationTest, SharesFromAreas) {
  struct Row {
    std::vector<double> areas;
    std::vector<int32_t> shares;
  };
  const Row rows[] = {
      {{0.5, 0.25, 0.25}, {50, 25, 25}},
      {{0.1, 0.1, 0.1}, {34, 33, 33}},
      {{0, 0, 0}, {7, 8, 9}},  // no area: the shares stay
  };
  for (const Row& r : rows) {
    etaz->GetZalesneniMN()->FreeAllElements();
    std::vector<TZalesneni*> zs = Rows({7, 8, 9}, r.areas);
    // Three areas of 0.1 give 33 percent each, 99 together, and the missing point goes to the
    // first row: 34, 33, 33. The starting shares 7, 8 and 9 show whether anything was written when
    // the total area is zero.
    etaz->GetZalesneniMN()->ComputeZAL_DR_P();
    for (size_t i = 0; i < zs.size(); ++i) EXPECT_EQ(zs[i]->ZAL_DR_P, r.shares[i]) << i;
  }
}

TEST_F(AfforestationTest, BalancingAreasAgainstTheStoreysArea) {
  std::vector<TZalesneni*> zs = Rows({60, 39}, {0.6, 0.3});
  etaz->ZalP = 1.0;
  etaz->BalanceZAL_P();  // the shares add up to 99: nothing changes
  EXPECT_DOUBLE_EQ(zs[0]->ZAL_P, 0.6);
  zs[1]->ZAL_DR_P = 40;
  // The shares now add up to 100, so the balance runs. The areas sum to 0.9 against 1.0, and the
  // missing 0.1 goes to the first row, while the second keeps its 0.3.
  etaz->BalanceZAL_P();
  EXPECT_NEAR(zs[0]->ZAL_P, 0.7, 1e-9);
  EXPECT_TRUE(zs[0]->BylEditovan);
  EXPECT_DOUBLE_EQ(zs[1]->ZAL_P, 0.3);

  TZalesneniMN* m = etaz->GetZalesneniMN();
  EXPECT_NEAR(m->GetPlochaZalesneni(), 1.0, 1e-9);
  EXPECT_EQ(m->GetProcentoZalesneni(), 100);
  EXPECT_NEAR(m->GetPl_Jehlicnata(), 0.7, 1e-9);
  EXPECT_NEAR(m->GetPl_Listnata(), 0.3, 1e-9);
}

TEST_F(AfforestationTest, AreaTextAndCodeChecks) {
  TZalesneni* z = Afforestation("sm");
  EXPECT_EQ(z->GetPropertyText("ZAL_DR"), "SM");
  // Blanks around the number are ignored and a decimal comma is accepted.
  z->SetPropertyText("ZAL_P_st", " 1,5 ");
  EXPECT_DOUBLE_EQ(z->ZAL_P, 1.5);
  // Text that is no number sets the area to 0 instead of keeping the earlier 1.5.
  z->SetPropertyText("ZAL_P_st", "abc");
  EXPECT_DOUBLE_EQ(z->ZAL_P, 0);
  EXPECT_TRUE(z->GetJehlicnaty());
  EXPECT_TRUE(z->GetZAL_DRvPoradku());  // no code lists
  SpeciesCodeList();
  EXPECT_TRUE(z->GetZAL_DRvPoradku());
  EXPECT_EQ(z->GetZAL_DR_zkratka_nebo_nazev_nemecky(), "Fi");
  // Once the list is loaded, a code missing from it fails.
  EXPECT_FALSE(Afforestation("QQ")->GetZAL_DRvPoradku());
  EXPECT_EQ(Afforestation("  ")->GetZAL_DR_zkratka_nebo_nazev_nemecky(), "");
}

TEST_F(AfforestationTest, SoilImprovingSpeciesFromTheTableOrTheBuiltInRows) {
  skupina->LT = "0X";
  etaz->HS = 7;
  // Without the table the built-in minimum-share rows decide.
  EXPECT_TRUE(Afforestation("BK")->GetZAL_DRjeMelioracni());
  // The expected value comes from the built-in function itself, so this pins down which rows are
  // asked and not what they answer.
  EXPECT_EQ(Afforestation("QQ")->GetZAL_DRjeMelioracni(), IsMelioracniDrevina("QQ", "0X", "xxx"));
  // An empty table: the same.
  MelDrev({});
  EXPECT_TRUE(Afforestation("BK")->GetZAL_DRjeMelioracni());
}

TEST_F(AfforestationTest, TheTableCoversEverySetNumber) {
  // Rows only for sets above 1000: the table still rules.
  MelDrev({{"9999", "QQ", "0X 1A", ""}, {"9999", "DB", "X", ""}, {"5000", "JD", "3B", "KL"}});
  skupina->LT = "0X";
  etaz->HS = 7;  // a set the table has no row for
  // The built-in rows accepted BK for this same forest type and set. A table with rows replaces
  // them entirely, even for a set it does not mention.
  EXPECT_FALSE(Afforestation("BK")->GetZAL_DRjeMelioracni());

  struct Row {
    int32_t hs;
    const char* lt;
    const char* code;
    bool melioracni;
  };
  // The forest type column can list several types separated by blanks: "0X 1A" matches 0X and 1A
  // but not 2A. A lone "X" matches every type, here 0Y.
  const Row rows[] = {
      {9999, "0X", "QQ", true},   // the forest type itself
      {9999, "1A", "QQ", true},
      {9999, "2A", "QQ", false},
      {9999, "0Y", "DB", true},   // rows for every forest type
      {5000, "3B", "KL", true},   // the second species column
      {5000, "3C", "KL", false},
      {5000, "3B", "kl", true},  // a code is taken in capitals
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.lt) + " " + r.code);
    // Set and forest type are read from the storey and the group, so both must be in place before
    // the new row is asked.
    etaz->HS = r.hs;
    skupina->LT = r.lt;
    EXPECT_EQ(Afforestation(r.code)->GetZAL_DRjeMelioracni(), r.melioracni);
  }
}

TEST_F(AfforestationTest, DamageValuesAndExchangeForms) {
  TDrevina* d = Species("SM");
  d->GetPoskozeniMN()->SetNovyPrvek("3");
  TPoskozeni* p = d->GetPoskozeni();
  p->SetPOSKOZ_D(3);
  struct Row {
    int32_t r;
    int32_t r10;
    const char* xml;
  };
  // Tenths are rounded with halves going to the even number: 25 gives 2 and 35 gives 4. The result
  // is at least 1, so 4 gives 1 as well. For 0 the two forms part: POSKOZ_R10 still says 1, while
  // the xml text is empty.
  for (const Row& r : {Row{0, 1, ""}, Row{4, 1, "1"}, Row{25, 2, "2"}, Row{35, 4, "4"}, Row{100, 10, "10"}}) {
    p->POSKOZ_R = r.r;
    EXPECT_EQ(p->GetPropertyText("POSKOZ_R10"), std::to_string(r.r10)) << r.r;
    EXPECT_EQ(p->GetPropertyText("POSKOZ_R_xml"), r.xml) << r.r;
  }
  // Writing goes the other way and multiplies by ten, so 3 becomes 30.
  p->SetPropertyText("POSKOZ_R10", "3");
  EXPECT_EQ(p->POSKOZ_R, 30);
  // The leading x is skipped and the 5 is read as tenths, giving 50.
  p->SetPropertyText("POSKOZ_R_xml", "x5");
  EXPECT_EQ(p->POSKOZ_R, 50);
  EXPECT_EQ(p->GetPropertyText("POSKOZ_ciselne"), "3-50%");
  EXPECT_EQ(p->GetPropertyText("POSKOZ_D_xml"), "3");
  p->SetPropertyText("POSKOZ_D_xml", "12");
  EXPECT_EQ(p->GetPOSKOZ_D(), 12);
  // The name follows the damage code: it was created as "3" and now carries 12.
  EXPECT_EQ(p->GetName(), "POSK 12");
  // Empty text clears the code, and a cleared code reads back as empty text, not as a number.
  p->SetPropertyText("POSKOZ_D_xml", "");
  EXPECT_EQ(p->GetPropertyText("POSKOZ_D_xml"), "");
}

}  // namespace
}  // namespace sulka::testing
