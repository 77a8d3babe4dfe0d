#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/vocabulary/querycolumns.h"
#include "drevina_fixture.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {
namespace {

class StoreyTextsTest : public SpeciesTest {
 protected:
  TDrevina* Row(const std::string& code, int32_t zast, int32_t d = 0, int32_t h = 0, int damage = 0) {
    TDrevina* r = Species(code);
    r->ZAST = zast;
    r->TLOUSTKA = d;
    r->VYSKA = h;
    for (int i = 1; i <= damage; ++i) {
      r->GetPoskozeniMN()->SetNovyPrvek(std::to_string(i));
      r->GetPoskozeni()->SetPOSKOZ_D(i);
    }
    return r;
  }
};

TEST_F(StoreyTextsTest, Descriptions) {
  etaz->VEK = 45;
  etaz->ZAKM = 9;
  EXPECT_EQ(etaz->GetPopisZast(), "");
  EXPECT_EQ(etaz->GetPopisBonVekZakmZast(), " 45 9 ");  // ends with the blank after ZAKM
  EXPECT_EQ(etaz->GetETAZzkrPopis(), "V45Z9 ");
  Row("SM", 70, 28, 24)->BON_A = 2;
  TDrevina* bk = Row("BK", 30, 22, 20);
  bk->BON_A = 3;  // the current row gives the site class
  EXPECT_EQ(etaz->GetPopisZast(), "SM70, BK30");
  EXPECT_EQ(etaz->GetPopisBonVekZakmZast(), "3 45 9 SM70, BK30");
  EXPECT_EQ(etaz->GetETAZzkrPopis(), "V45Z9  SM 70%D28H24 BK 30%D22H20");
  EXPECT_EQ(etaz->GetPrumernaVyskaProPlanPece(), 23);  // (24*70 + 20*30) / 100 = 22.8
}

TEST_F(StoreyTextsTest, LineCounts) {
  struct Case {
    std::vector<int> damage;  // damage rows per species row
    int32_t lines, damages, groupLines;
  };
  const Case cases[] = {
      {{}, 0, 0, 2},
      {{0}, 1, 0, 2},
      {{3}, 3, 3, 2},
      {{1, 0, 2}, 4, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage.size());
    etaz->GetDrevinaMN()->FreeAllElements();
    int n = 0;
    for (int damage : c.damage) Row("D" + std::to_string(++n), 10, 0, 0, damage);
    EXPECT_EQ(etaz->GetPocetRadkuDrevVcetnePoskozeni(), c.lines);
    EXPECT_EQ(etaz->GetPocetPoskozeniVEtazi(), c.damages);
    EXPECT_EQ(skupina->GetPocetRadkuProPlanPece(), c.groupLines);
  }
  // A second storey without species adds its own two lines.
  skupina->GetEtazMN()->SetNovyPrvek("2");
  EXPECT_EQ(skupina->GetPocetRadkuProPlanPece(), 6);
}

TEST_F(StoreyTextsTest, UrgencyAndPlannedInterventions) {
  struct Case {
    const char* name;
    int32_t vek;
    bool species;
    double proP;
    const char* proNal;
    double tvP;
    const char* tvNal;
    const char* toZpusob;
    const char* toNal;
    const char* urgency;
    const char* planned;
  };
  const Case cases[] = {
      // Without code lists the method's text is the marked code.
      {"bare land", 0, false, 1, "3", 1, "2", "1", "3", "1", "prořezávka,probírka 0 m3,*zz1*1 0 m3"},
      {"cleaning 2, thinning 5", 30, true, 1, "2", 1, "5", "0", "", "1", "prořezávka,probírka 0 m3"},
      {"nothing", 30, true, 0, "", 0, "", "", "", "", ""},
      {"cleaning only", 12, true, 0.5, "0", 0, "", "0", "", "3", "prořezávka"},
      {"regeneration wins over thinning", 90, true, 0, "", 1, "3", "2", "4", "2", "probírka 0 m3,*zz1*2 0 m3"},
      {"thinning urgency 1 stays", 90, true, 0, "", 1, "1", "2", "4", "1", "probírka 0 m3,*zz1*2 0 m3"},
      {"a tiny area counts as none", 30, true, 0.001, "5", 0, "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    etaz->GetDrevinaMN()->FreeAllElements();
    if (c.species) Row("SM", 100);
    etaz->VEK = c.vek;
    etaz->PRO_P = c.proP;
    etaz->PRO_NAL = c.proNal;
    etaz->TV_P = c.tvP;
    etaz->TV_NAL = c.tvNal;
    etaz->TO_ZPUSOB = c.toZpusob;
    etaz->TO_NAL = c.toNal;
    EXPECT_EQ(etaz->GetNalehavostProPlanPece(), c.urgency);
    EXPECT_EQ(etaz->GetPlanovanyZasah(), c.planned);
  }
}

TEST_F(StoreyTextsTest, AfforestationToCareFor) {
  EXPECT_EQ(etaz->GetZalesneniDoPece(), "");
  for (auto [code, share] : std::vector<std::pair<std::string, int32_t>>{{"BK", 60}, {"JD", 40}}) {
    auto* z = new TZalesneni();
    etaz->GetZalesneniMN()->SetNextElement(z);
    z->SetZAL_DR(code);
    z->ZAL_DR_P = share;
  }
  EXPECT_EQ(etaz->GetZalesneniDoPece(), "BK 60%, JD 40%");
}

// --- query columns -------------------------------------------------------------------------

TEST(QueryColumns, ExportFlagAndValueKind) {
  Owned<TKolonkaDotazu> k = MakeOwned<TKolonkaDotazu>();
  EXPECT_EQ(k->GetExportovat(), "");
  const std::pair<const char*, const char*> exportCases[] = {
      {"ano", "ANO"}, {"  Ano ", "ANO"}, {"A", "ANO"}, {"a", "ANO"}, {"yes", "NE"}, {"ne", "NE"}, {"x", "NE"}, {"", "NE"}};
  for (auto [in, out] : exportCases) {
    k->SetPropertyText("Exportovat", in);
    EXPECT_EQ(k->GetPropertyText("Exportovat"), out) << in;
  }
  EXPECT_EQ(k->GetPropertyText("TypeKind_nazev"), "Unknown");
  k->SetPropertyText("TypeKind_nazev", "String");
  EXPECT_EQ(k->GetTypeKind(), 5);
  for (const char* ignored : {"string", "STRING", "tkString", ""}) {
    k->SetPropertyText("TypeKind_nazev", ignored);
    EXPECT_EQ(k->GetTypeKind(), 5) << ignored;
  }
  for (int code = 0; code < kQueryValueKinds; ++code) {
    k->SetPropertyText("TypeKind_nazev", QueryValueKindName(code));
    EXPECT_EQ(k->GetTypeKind(), code);
    EXPECT_EQ(k->GetPropertyText("TypeKind_nazev"), QueryValueKindName(code));
  }
  k->SetTypeKind(18);
  EXPECT_EQ(k->GetPropertyText("TypeKind_nazev"), "");
  k->SetPropertyText("Kolonka", "DR_ZKR");
  k->SetPropertyText("Objekt", "TDrevina");
  k->SetPropertyText("Podminka", "ZAST > 10");
  k->SetPropertyInteger("DelkaFtString", 3);
  EXPECT_EQ(k->Kolonka + k->Objekt + k->Podminka, "DR_ZKRTDrevinaZAST > 10");
  EXPECT_EQ(k->DelkaFtString, 3);
}

TEST(QueryColumns, TheSetMadeByNameTakesOnlyColumns) {
  ScopedHeadlessServices services;
  const ElementClass* cls = FindElementClass("TKolonkaDotazuMN");
  ASSERT_NE(cls, nullptr);
  ASSERT_NE(FindElementClass("TKolonkaDotazu"), nullptr);
  Owned<TElement> made(cls->Factory());
  auto* set = made->As<TKolonkaDotazuMN>();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->PredponaName, "KOL_DOT");
  set->SetPropertyText("Nazev", "Dřeviny");
  set->SetPropertyText("OdkudPochazi", "sestava");
  EXPECT_EQ(set->Nazev + "/" + set->OdkudPochazi, "Dřeviny/sestava");
  set->SetNovyPrvek("1");
  ASSERT_NE(set->GetAktualniPrvek(), nullptr);
  EXPECT_EQ(set->GetAktualniPrvek()->GetName(), "KOL_DOT 1");
  EXPECT_TRUE(set->GetAktualniPrvek()->Is<TKolonkaDotazu>());
  auto* wrong = new TDrevina();
  set->SetNextElement(wrong);
  EXPECT_FALSE(set->ContainsElement(wrong));
  if (!set->ContainsElement(wrong) && wrong->HasNoOwner()) wrong->Free();
}

}  // namespace
}  // namespace sulka::testing
