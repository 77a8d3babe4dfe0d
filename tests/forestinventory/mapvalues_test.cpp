// The map values carried into the records of one compartment: each value
// of the transfer set from the map feature (or its overlay pieces) to the
// record, the look-up failures in the error set, the notes and the order
// in which stand values are taken.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/elements/classinfo.h"
#include "core/elements/element.h"
#include "core/elements/owned.h"
#include "forestdata/codelists/tables/transfer.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/tables/yieldtables.h"
#include "forestdata/records/model/switches.h"
#include "support/tables/filledtable.h"
#include "tables/table.h"
#include "forestdata/inventory/transfer/mapvalues.h"
#include "forestdata/records/model/records.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "support/forestinventory/transfermap.h"
#include "transferfixture.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using V = SPozadovaneNacteniZQaru;
using testing::Records;
using testing::SetGuard;
using testing::TransferMap;
using testing::ValuedFeature;

class MapTransferTest : public ::testing::Test {
 protected:
  // A valued feature of the stand "3"/"a" of unit 7, compartment 12.
  ValuedFeature* Feature(const std::string& name, int32_t lhc = 7) {
    Tgis_Porost* stand = map.Forest()->FindOrCreatePorostByPath(lhc, 4, 12, "3", "a");
    auto* f = new ValuedFeature();
    f->SetName(name);
    stand->CreateItems();
    stand->GetItems()->SetNextElement(f);
    return f;
  }
  // Every value a feature answers in the value table, with two area parts
  // and forest-type and parcel pieces.
  ValuedFeature* FullFeature(const std::string& name) {
    ValuedFeature* f = Feature(name);
    f->values = {{"MAJ_KOD", "00412"}, {"MAJ_DRUH", "3"},     {"KVAL_P", "2"},        {"KU_KOD", "612345"},
                 {"SK_PARC", "17"},     {"KATPAR_KOD", "4"},  {"ZVL_STATUT", "1,5"},  {"KATS", "10,32a"},
                 {"KAT", "10"},         {"LVS", "5"},         {"LV", "321"},          {"LS_Kod", "4"},
                 {"PAS_OHR", "2B"},     {"BLABLABLA", "orna"}};
    f->plocha = 1.25;
    f->vymera = 1.3;
    f->SetNextGeometry(testing::HectareRect(0.6, 0, 0));
    f->SetNextGeometry(testing::HectareRect(0.65, 500, 0));
    map.OverlayPiece(f, 0.6, {{"LT", "3K1"}, {"SLT", "3K"}, {"LES_OBL", "31"}, {"LO_CAST", "ab"}});
    map.OverlayPiece(f, 0.3, {{"LT", "5B2"}, {"SLT", "5B"}, {"LES_OBL", "30"}, {"LO_CAST", "cd"}});
    map.ParcelPiece(f, 0.5, map.Parcel(100, 0, 10));
    map.ParcelPiece(f, 0.2, map.Parcel(101, 0, 14));
    return f;
  }
  void Run(Records& r, const TransferChoices& extra = {}) {
    TransferChoices choices = extra;
    choices.ObjectModel = map.ObjectModel();
    TransferOddeleni(*r.odd, errors, [&](std::string_view l) { protocol.emplace_back(l); },
                     [&](std::string_view s) { status.emplace_back(s); }, choices);
  }
  // The error records, all or of one number.
  std::vector<std::string> ErrorTexts(int cislo = 0) const {
    std::vector<std::string> out;
    for (TElement* e : errors.Children())
      if (auto* c = e->As<TOznaceniPorSkupinyHlaskaChyby>(); c && (cislo == 0 || c->cisloChyby == cislo))
        out.push_back(std::to_string(c->cisloChyby) + " " + c->Psk + " " + c->HlaskaChyby);
    return out;
  }

  ScopedHeadlessServices services;
  SetGuard guard;
  TransferMap map;
  TOznaceniPorSkupinyHlaskaChybyMN errors;
  std::vector<std::string> protocol;
  std::vector<std::string> status;
};

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

TEST_F(MapTransferTest, EveryValueGoesFromTheMapToItsRecordField) {
  FullFeature("1");
  FullFeature("801");
  FullFeature("802");
  FullFeature("803");
  using Read = std::function<std::string(Records&)>;
  struct Case {
    V value;
    Read read;
    std::string expected;
  };
  const Case cases[] = {
      {V::PLOCHAdoPlocha0PSK, [](Records& r) { return Num(r.psk->Plocha0); }, "1.25"},
      {V::VYMERAdoVymeraPSK, [](Records& r) { return Num(r.psk->Vymera); }, "1.30"},
      {V::PLOCHAdoPlocha0BZL, [](Records& r) { return Num(r.bzl->Plocha0) + Num(r.jp->Plocha0); }, "1.250.90"},
      {V::VYMERAdoVymeraBZL, [](Records& r) { return Num(r.bzl->Vymera); }, "1.30"},
      {V::PLOCHAdoPlocha0JP, [](Records& r) { return Num(r.jp->Plocha0) + Num(r.ost->Plocha0); }, "1.250.90"},
      {V::VYMERAdoVymeraJP, [](Records& r) { return Num(r.jp->Vymera); }, "1.30"},
      {V::PLOCHAdoPlocha0OST, [](Records& r) { return Num(r.ost->Plocha0) + Num(r.psk->Plocha0); }, "1.250.90"},
      {V::VYMERAdoVymeraOST, [](Records& r) { return Num(r.ost->Vymera); }, "1.30"},
      {V::MAJ_KODdoMAJ_KOD, [](Records& r) { return r.por->MAJ_KOD; }, "00412"},
      {V::MAJ_DRUHdoMAJ_DRUH, [](Records& r) { return std::to_string(r.por->MAJ_DRUH); }, "3"},
      {V::KVAL_PdoPSK_KVAL_Vypocet, [](Records& r) { return std::to_string(r.psk->KVAL_P) + " " + Num(r.psk->Plocha); },
       "2 0.90"},
      {V::KVAL_PdoBZL_KVAL_Vypocet, [](Records& r) { return std::to_string(r.bzl->KVAL_P); }, "2"},
      {V::KVAL_PdoJP_KVAL_Vypocet, [](Records& r) { return std::to_string(r.jp->KVAL_P); }, "2"},
      {V::KVAL_PdoOST_KVAL_Vypocet, [](Records& r) { return std::to_string(r.ost->KVAL_P); }, "2"},
      {V::KU_KODdoKU_KODPSK, [](Records& r) { return std::to_string(r.psk->KU_KOD); }, "612345"},
      {V::SK_PARCdoSKUPPARCPSK, [](Records& r) { return r.psk->SKUPPARC; }, "17"},
      {V::KATPAR_KODdoPOT_VLASTPSK, [](Records& r) { return std::to_string(r.psk->POT_VLAST); }, "4"},
      {V::KU_KODdoKU_KODBZL, [](Records& r) { return std::to_string(r.bzl->KU_KOD); }, "612345"},
      {V::SK_PARCdoSKUPPARCBZL, [](Records& r) { return r.bzl->SKUPPARC; }, "17"},
      {V::KATPAR_KODdoPOT_VLASTBZL, [](Records& r) { return std::to_string(r.bzl->POT_VLAST); }, "4"},
      {V::KU_KODdoKU_KODJP, [](Records& r) { return std::to_string(r.jp->KU_KOD); }, "612345"},
      {V::SK_PARCdoSKUPPARCJP, [](Records& r) { return r.jp->SKUPPARC; }, "17"},
      {V::KATPAR_KODdoPOT_VLASTJP, [](Records& r) { return std::to_string(r.jp->POT_VLAST); }, "4"},
      {V::KU_KODdoKU_KODOST, [](Records& r) { return std::to_string(r.ost->KU_KOD); }, "612345"},
      {V::SK_PARCdoSKUPPARCOST, [](Records& r) { return r.ost->SKUPPARC; }, "17"},
      {V::KATPAR_KODdoPOT_VLASTOST, [](Records& r) { return std::to_string(r.ost->POT_VLAST); }, "4"},
      {V::ZVL_STATUTdoZvlStVcetnePrekryvu, [](Records& r) { return r.por->GetZvlStMN()->GetZvlStVcetnePrekryvu(); },
       "1/5"},
      {V::KATSdoKategorieVcetnePrekryvu,
       [](Records& r) { return r.por->GetKategorie1MN()->GetKategorieVcetnePrekryvu(); }, "10/32a"},
      {V::LTdoLTPsk, [](Records& r) { return r.psk->LT + " " + r.bzl->LT; }, "3K1 3K1"},
      {V::LTdoLTBzlJPOst, [](Records& r) { return r.bzl->LT + r.jp->LT + r.ost->LT; }, "3K13K13K1"},
      {V::SLTDoSLTPsk, [](Records& r) { return r.psk->SLT; }, "3K"},
      {V::SLTDoSLTBzlJPOst, [](Records& r) { return r.bzl->SLT + r.jp->SLT + r.ost->SLT; }, "3K3K3K"},
      {V::LES_OBLDoLES_OBL, [](Records& r) { return r.por->LES_OBL; }, "31"},
      {V::LO_CASTDoLES_PODOBL, [](Records& r) { return r.por->LES_PODOBL; }, "41ab"},
      {V::DalsiLTdoPSK_TEXT, [](Records& r) { return r.psk->PSK_TEXT; }, " Další LT: 5B2."},
      {V::PocetCastiDoPocetCasti, [](Records& r) { return std::to_string(r.psk->PocetCasti) + r.psk->PSK_TEXT; },
       "2"},
      {V::PocetCastiDoPSK_TEXT, [](Records& r) { return std::to_string(r.psk->PocetCasti) + r.psk->PSK_TEXT; },
       "2 2 části."},
      {V::LVSdoLVSPSK, [](Records& r) { return std::to_string(r.psk->LVS); }, "5"},
      {V::LVSdoLVSBzlJPOst, [](Records& r) { return std::to_string(r.bzl->LVS + r.jp->LVS + r.ost->LVS); }, "15"},
      {V::LVdoCislo_Tel,
       [](Records& r) {
         return r.psk->GetCISLO_TEL_XML() + r.bzl->GetCISLO_TEL_XML() + r.jp->GetCISLO_TEL_XML() +
                r.ost->GetCISLO_TEL_XML();
       },
       "321321321321"},
      {V::BLABLABLAdoBZL_DRUH, [](Records& r) { return r.bzl->VYUZITI + r.jp->VYUZITI + r.ost->VYUZITI; },
       "ORNAORNAORNA"},
      {V::LS_KODDoOrgUr, [](Records& r) { return r.por->GetORG_UROVEN1() + "|" + r.por->GetORG_UROVEN2(); }, "0|4"},
      {V::KULTURAdoDRUH_POZJP, [](Records& r) { return r.jp->DRUH_POZ + "|" + r.ost->DRUH_POZ; }, "10|"},
      {V::KULTURAdoDRUH_POZOST, [](Records& r) { return r.jp->DRUH_POZ + "|" + r.ost->DRUH_POZ; }, "|10"},
      {V::PAS_OHRdoPAS_OHR, [](Records& r) { return r.por->PAS_OHR; }, "2B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(PozadovaneNacteniKey(c.value)));
    SetGuard::Only({c.value});
    Records r;
    Run(r);
    EXPECT_EQ(c.read(r), c.expected);
  }
  EXPECT_TRUE(ErrorTexts().empty());
}

// The cadastral code gives the municipality's office through the code
// lists of the records' unit.
TEST_F(MapTransferTest, TheCadastralCodeGivesTheOfficeOfEveryKindOfElement) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sulka-maptransfer-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ScopedKatastr6mist9Mist mode("dleDat");
  for (const char* name : {"1", "801", "802", "803"}) Feature(name)->values = {{"KU_KOD", "600001"}};
  {
    std::unique_ptr<Table> ku6 = testing::MakeFilledTable(
        dir.string(), "ku6.db", {{"KODKU6", FieldType::String, 6}, {"KODOB", FieldType::String, 6}}, {},
        {{"600001", "500011"}});
    std::unique_ptr<Table> obce = testing::MakeFilledTable(
        dir.string(), "obce.db", {{"KODOB", FieldType::String, 6}, {"CISORP", FieldType::Integer, 0}}, {},
        {{"500011", "4105"}});
    struct Case {
      V value;
      std::function<TLesniPlosnyPrvek*(Records&)> element;
    };
    const Case cases[] = {
        {V::KU_KODdoORPzKU6PSK, [](Records& r) { return r.psk; }},
        {V::KU_KODdoORPzKU6BZL, [](Records& r) { return r.bzl; }},
        {V::KU_KODdoORPzKU6JP, [](Records& r) { return r.jp; }},
        {V::KU_KODdoORPzKU6OST, [](Records& r) { return r.ost; }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(PozadovaneNacteniKey(c.value)));
      SetGuard::Only({c.value});
      Records r;
      auto* codeLists = new tciselnik();
      r.lhc->TOwnerEntity::SetNextElement(codeLists);
      codeLists->SetTable(CodeTable::tb_KU6b, ku6.get());
      codeLists->SetTable(CodeTable::tbObce6, obce.get());
      Run(r);
      // The municipality's number plus 200000.
      EXPECT_EQ(c.element(r)->GetLLES_URAD(), 204105);
      EXPECT_EQ(r.psk->GetLLES_URAD() + r.bzl->GetLLES_URAD() + r.jp->GetLLES_URAD() + r.ost->GetLLES_URAD(),
                204105);
    }
  }
  std::filesystem::remove_all(dir);
}

TEST_F(MapTransferTest, MissingFeaturesGoIntoTheErrorSetAndKeepTheirValues) {
  SetGuard::Only({V::PLOCHAdoPlocha0PSK, V::PLOCHAdoPlocha0BZL, V::PLOCHAdoPlocha0JP, V::PLOCHAdoPlocha0OST});
  Feature("9");  // the stand exists, its group does not
  Records r;
  Run(r);
  EXPECT_EQ(ErrorTexts(), (std::vector<std::string>{"1 1 Plocha není v Qaru.   Skupina neni",
                                                    "1 801 Bezlesí není v Qaru", "1 802 Jiný pozemek není v Qaru",
                                                    "1 803 Ostatní plocha není v Qaru"}));
  auto* first = errors.Children().front()->As<TOznaceniPorSkupinyHlaskaChyby>();
  EXPECT_EQ(first->Odd, 12);
  EXPECT_EQ(first->Dil, "3");
  EXPECT_EQ(first->Por, "a");
  EXPECT_DOUBLE_EQ(r.psk->Plocha0, 0.9);
  EXPECT_EQ(status.back(), "nacteno ODD 12");
}

TEST_F(MapTransferTest, AMissingOverlayKeepsTheRecordsValues) {
  SetGuard::Only({V::LTdoLTPsk, V::SLTDoSLTPsk, V::LES_OBLDoLES_OBL, V::LTdoLTBzlJPOst, V::KULTURAdoDRUH_POZJP});
  Feature("1");
  Feature("802");
  Records r;
  r.psk->SLT = "3K";
  r.jp->DRUH_POZ = "10";
  Run(r);
  EXPECT_EQ(r.psk->LT, "3K1");
  EXPECT_EQ(r.psk->SLT, "3K");
  EXPECT_EQ(r.por->LES_OBL, "41");
  EXPECT_EQ(r.jp->LT, "3K1");
  EXPECT_EQ(r.jp->DRUH_POZ, "10");
}

TEST_F(MapTransferTest, OverlayValuesAreListedInTheProtocol) {
  SetGuard::Only({V::LTdoLTPsk});
  FullFeature("1");
  Records r;
  Run(r);
  EXPECT_EQ(protocol, (std::vector<std::string>{"3K1  0.60", "5B2  0.30"}));
}

TEST_F(MapTransferTest, FurtherForestTypesKeepSmallAndInvalidTypesOut) {
  SetGuard::Only({V::DalsiLTdoPSK_TEXT});
  ValuedFeature* f = Feature("1");
  map.OverlayPiece(f, 0.5, {{"LT", "3K1"}});  // the group's own type
  map.OverlayPiece(f, 0.0050, {{"LT", "4A"}});
  map.OverlayPiece(f, 0.0052, {{"LT", "5B"}});  // a code only with "0" appended
  map.OverlayPiece(f, 0.2, {{"LT", "XYZ"}});
  map.OverlayPiece(f, 0.3, {{"LT", "6C12"}});
  Records r;
  r.psk->PSK_TEXT = "Pozn. Další LT: 1A1. NMD: x";
  Run(r);
  EXPECT_EQ(r.psk->PSK_TEXT, "Pozn.   Další LT: 5B.NMD: x");
}

TEST_F(MapTransferTest, PartCountReplacesAnOldCountInTheNote) {
  struct Case {
    const char* note;
    int parts;
    const char* expected;
  };
  const Case cases[] = {
      {"Pozn. 3 části; dále", 2, "Pozn.  dále 2 části."},
      {"Pozn. 2 části.", 2, "Pozn. 2 části."},  // the wording is there already
      {"5 částí.", 3, " 3 části."},
      {"", 6, " 6 částí."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    ValuedFeature* f = Feature("1");
    for (int i = 0; i < c.parts; ++i) f->SetNextGeometry(testing::HectareRect(0.1, 300.0 * i, 0));
    SetGuard::Only({V::PocetCastiDoPSK_TEXT});
    Records r;
    r.psk->PSK_TEXT = c.note;
    Run(r);
    EXPECT_EQ(r.psk->PocetCasti, c.parts);
    EXPECT_EQ(r.psk->PSK_TEXT, c.expected);
    f->Free();
  }
}

TEST_F(MapTransferTest, ANoteOverItsColumnIsRefusedWholeWithAnError) {
  ValuedFeature* f = Feature("1");
  map.OverlayPiece(f, 0.5, {{"LT", "5B2"}});
  f->SetNextGeometry(testing::HectareRect(0.1, 0, 0));
  f->SetNextGeometry(testing::HectareRect(0.1, 300, 0));
  const std::string note = std::string(245, 'x') + "ěščřž";  // 250 characters
  struct Case {
    V value;
    const char* error;
  };
  const Case cases[] = {
      {V::DalsiLTdoPSK_TEXT, "2 1 PSK_TEXT delší 255 zn. Neuloženo \"í LT: 5B2.\""},
      {V::PocetCastiDoPSK_TEXT, "2 1 PSK_TEXT je delší než 255 znaků. Přidávalo se \"2 části.\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    errors.FreeAll();
    SetGuard::Only({c.value});
    Records r;
    r.psk->PSK_TEXT = note;
    Run(r);
    EXPECT_EQ(r.psk->PSK_TEXT, note);
    EXPECT_EQ(ErrorTexts(2), std::vector<std::string>{c.error});
  }
  // A note of exactly 255 characters is stored.
  errors.FreeAll();
  SetGuard::Only({V::PocetCastiDoPSK_TEXT});
  Records r;
  r.psk->PSK_TEXT = std::string(241, 'x') + "ěščřž";
  Run(r);
  EXPECT_EQ(r.psk->PSK_TEXT, std::string(241, 'x') + "ěščřž 2 části.");
  EXPECT_TRUE(ErrorTexts(2).empty());
}

TEST_F(MapTransferTest, StandValuesComeFromTheLastGroupFoundElseFromNonStandLand) {
  SetGuard::Only({V::MAJ_KODdoMAJ_KOD, V::KATSdoKategorieVcetnePrekryvu});
  Feature("1")->values = {{"MAJ_KOD", "111"}, {"KATS", "10,32a"}, {"KAT", "10"}};
  Feature("2")->values = {{"MAJ_KOD", "222"}, {"KATS", "21"}, {"KAT", "21"}};
  Feature("801")->values = {{"MAJ_KOD", "801"}, {"KATS", "32b,10"}, {"KAT", "32b"}};
  {
    Records r;
    Records::Group(r.por, "2");
    Run(r);
    EXPECT_EQ(r.por->MAJ_KOD, "222");
    EXPECT_EQ(r.por->GetKategorie1MN()->GetKategorieVcetnePrekryvu(), "21");
  }
  {
    Records r;
    r.psk->SetPSK("5");  // not on the map
    Run(r);
    EXPECT_EQ(r.por->MAJ_KOD, "801");
    EXPECT_EQ(r.por->GetKategorie1MN()->GetKategorieVcetnePrekryvu(), "32b");
  }
}

TEST_F(MapTransferTest, TheOrganisationLevelFollowsTheChoice) {
  SetGuard::Only({V::LS_KODDoOrgUr});
  Feature("1")->values = {{"LS_Kod", "4"}};
  struct Case {
    const char* choice;
    const char* expected;
  };
    // Levels above the one written read 0.
  const Case cases[] = {{"1 - správa", "4||"}, {"2 - revír", "0|4|"}, {" 3 - lesní úsek", "0|0|4"}, {"x", "||"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    Records r;
    TransferChoices choices;
    choices.OrgUroven = c.choice;
    Run(r, choices);
    EXPECT_EQ(r.por->GetORG_UROVEN1() + "|" + r.por->GetORG_UROVEN2() + "|" + r.por->GetORG_UROVEN3(), c.expected);
  }
}

TEST_F(MapTransferTest, PasmoOhranyIsEchoedWhenTheFeatureHasIt) {
  SetGuard::Only({V::PAS_OHRdoPAS_OHR});
  Feature("1")->values = {{"PAS_OHR", "2B"}};
  Records r;
  Run(r);
  EXPECT_EQ(r.por->PAS_OHR, "2B");
  EXPECT_EQ(protocol, std::vector<std::string>{"*2B*"});
}

TEST_F(MapTransferTest, TheUnitCodePicksTheMapUnit) {
  SetGuard::Only({V::MAJ_KODdoMAJ_KOD});
  Feature("1", 5)->values = {{"MAJ_KOD", "five"}};
  Feature("1", 7)->values = {{"MAJ_KOD", "seven"}};
  Records r;
  Run(r);
  EXPECT_EQ(r.por->MAJ_KOD, "seven");
}

TEST_F(MapTransferTest, MissingNonStandLandIsAddedAndNothingDeleted) {
  const SpodniMeze m = GetSpodniMeze();
  const std::string bezlesi = std::to_string(m.Bezlesi + 20);
  const std::string jine = std::to_string(m.Jine + 2);
  const std::string ostatni = std::to_string(m.Ostatni + 3);
  for (V value : {V::DoplnBezlJinOSTKdyzNeni, V::SmazADoplnBezlJinOST}) {
    SCOPED_TRACE(std::string(PozadovaneNacteniKey(value)));
    TransferMap fresh;
    for (const std::string& name : {std::string("1"), bezlesi, jine, ostatni})
      fresh.Feature(7, 4, 12, "3", "a", name);
    fresh.Feature(7, 4, 12, "3", "b", bezlesi);
    SetGuard::Only({value});
    Records r;
    TransferChoices choices;
    choices.ObjectModel = fresh.ObjectModel();
    protocol.clear();
    TransferOddeleni(*r.odd, errors, [&](std::string_view l) { protocol.emplace_back(l); }, {}, choices);
    // The records' own non-stand land (801 ...) stays.
    ASSERT_EQ(r.por->GetBezlesiMN()->GetCount(), 2);
    EXPECT_EQ(r.por->GetBezlesiAt(0)->GetBZL(), 801);
    EXPECT_EQ(std::to_string(r.por->GetBezlesiAt(1)->GetBZL()), bezlesi);
    ASSERT_EQ(r.por->GetJinyPozemekMN()->GetCount(), 2);
    EXPECT_EQ(std::to_string(r.por->GetJinyPozemekAt(1)->GetJP()), jine);
    ASSERT_EQ(r.por->GetOstatniMN()->GetCount(), 2);
    EXPECT_EQ(std::to_string(r.por->GetOstatniAt(1)->GetOST()), ostatni);
    TPorost* b = r.odd->DilecJmenem("3")->PorostJmenem("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetBezlesiMN()->GetCount(), 1);
    ASSERT_EQ(protocol.size(), 5u);
    EXPECT_EQ(protocol[1], "123a " + bezlesi + " " + bezlesi);
  }
}

// Every stored value of the records below the compartment, by the path
// of names from the compartment and the property's name.
using Values = std::map<std::string, std::string>;
void Collect(TElement* e, const std::string& path, Values& out) {
  std::set<std::string> seen;
  // A collection's own properties are bookkeeping (its file, its prefix);
  // its rows are what it holds.
  if (e->Is<TLesniMnozina>()) seen.insert("*");
  for (const ElementClass* c = &e->ClassType(); c; c = c->Parent)
    for (const PropInfo& p : c->Props) {
      if (seen.count("*")) break;
      if (p.Kind == tkClass || p.Kind == tkMethod || p.Stored == StoredRule::Never || !p.CanRead() || !p.CanWrite())
        continue;
      if (!seen.insert(p.Name).second) continue;
      out[path + "." + p.Name] = e->GetPropertyText(p.Name);
    }
  if (TEntity* holder = e->AsEntity())
    for (TElement* child : holder->Children())
      if (child) Collect(child, path + "/" + child->ClassType().Name + ":" + child->GetName(), out);
}
Values RecordValues(Records& r) {
  Values v;
  Collect(r.odd, "odd", v);
  return v;
}
// The values changed, added or gone, as "path.property".
std::set<std::string> Changed(const Values& before, const Values& after) {
  std::set<std::string> out;
  for (const auto& [k, v] : before)
    if (auto it = after.find(k); it == after.end() || it->second != v) out.insert(k);
  for (const auto& [k, v] : after)
    if (!before.count(k)) out.insert(k);
  return out;
}
// The property names of the changed values (the part after the last ".").
std::set<std::string> ChangedNames(const std::set<std::string>& changed) {
  std::set<std::string> names;
  for (const std::string& k : changed) names.insert(k.substr(k.rfind('.') + 1));
  return names;
}

// Records whose values differ from anything the map gives, so that every
// value a transfer writes shows.
void GiveOwnValues(Records& r) {
  for (TLesniPlosnyPrvek* e : std::initializer_list<TLesniPlosnyPrvek*>{r.psk, r.bzl, r.jp, r.ost}) {
    e->KU_KOD = 611001;
    e->SKUPPARC = "9";
    e->POT_VLAST = 2;
    e->KVAL_P = 1;
    e->LVS = 3;
    e->SetLLES_URAD(204000);
    e->SetCISLO_TEL_XML("77");
  }
  for (TLesniPlosnyPrvek* e : std::initializer_list<TLesniPlosnyPrvek*>{r.psk, r.bzl, r.jp, r.ost}) {
    e->LT = "1A1";
    e->SLT = "1A";
  }
  r.psk->PSK_TEXT = "Pozn.";
  r.psk->PocetCasti = 3;
  r.bzl->VYUZITI = "LOUKA";
  r.jp->DRUH_POZ = "2";
  r.ost->DRUH_POZ = "3";
  r.por->MAJ_KOD = "1";
  r.por->MAJ_DRUH = 1;
  r.por->SetPAS_OHR("1A");
  r.por->SetORG_UROVEN2("9");
  r.por->GetZvlStMN()->SetNovaZvlStVcetnePrekryvuSCarkama("31");
  r.por->GetKategorie1MN()->SetNovaKategorieVcetnePrekryvuSCarkama("21");
}

TEST_F(MapTransferTest, NothingTickedChangesNoRecordValue) {
  for (const char* name : {"1", "801", "802", "803"}) FullFeature(name);
  SetGuard::Only({});
  Records r;
  GiveOwnValues(r);
  const Values before = RecordValues(r);
  ASSERT_GT(before.size(), 100u);
  Run(r);
  EXPECT_EQ(Changed(before, RecordValues(r)), std::set<std::string>{});
  EXPECT_TRUE(ErrorTexts().empty());
  EXPECT_TRUE(protocol.empty());
}

// Each item ticked alone changes the values it names and nothing else.
TEST_F(MapTransferTest, EachItemChangesOnlyItsOwnValues) {
  for (const char* name : {"1", "801", "802", "803"}) FullFeature(name);
  using Names = std::set<std::string>;
  // A value is seen under each of its names (a field and its aliases); a
  // row made anew shows all its own values.
  auto with = [](Names a, const Names& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  const Names row = {"BylEditovan", "Name", "Puvodni_oznaceni", "RId", "Vazba"};
  const Names standRow = with(row, {"JeNactenCely", "KontrolaP0110"});
  struct Case {
    V value;
    Names names;
  };
  const Case cases[] = {
      {V::PLOCHAdoPlocha0PSK, {"Plocha0", "PSK_P0"}},
      {V::VYMERAdoVymeraPSK, {"Vymera", "PSK_V"}},
      {V::PLOCHAdoPlocha0BZL, {"Plocha0", "BZL_P0"}},
      {V::VYMERAdoVymeraBZL, {"Vymera", "BZL_V", "BZL_V_st"}},
      {V::PLOCHAdoPlocha0JP, {"Plocha0", "JP_P0"}},
      {V::VYMERAdoVymeraJP, {"Vymera", "JP_V", "JP_V_st"}},
      {V::PLOCHAdoPlocha0OST, {"Plocha0", "OST_P0", "OP_P0"}},
      {V::VYMERAdoVymeraOST, {"Vymera", "OST_V", "OST_V_st", "OP_V"}},
      {V::MAJ_KODdoMAJ_KOD, {"MAJ_KOD"}},
      {V::MAJ_DRUHdoMAJ_DRUH, {"MAJ_DRUH"}},
      // The area recomputed from the quality, and the area it had.
      {V::KVAL_PdoPSK_KVAL_Vypocet, {"KVAL_P", "Plocha", "StaraPlocha"}},
      {V::KVAL_PdoBZL_KVAL_Vypocet, {"KVAL_P", "KVAL_P_BZL", "Plocha", "StaraPlocha", "BZL_P", "BZL_P_st"}},
      {V::KVAL_PdoJP_KVAL_Vypocet, {"KVAL_P", "KVAL_P_JP", "Plocha", "StaraPlocha", "JP_P", "JP_P_st"}},
      {V::KVAL_PdoOST_KVAL_Vypocet,
       {"KVAL_P", "KVAL_P_OST", "Plocha", "StaraPlocha", "OST_P", "OST_P_st", "OP_P"}},
      {V::KU_KODdoKU_KODPSK, {"KU_KOD", "KU_KOD_xml", "KATUZE_KOD"}},
      {V::KU_KODdoORPzKU6PSK, {}},  // no code lists: the office stays
      {V::SK_PARCdoSKUPPARCPSK, {"SKUPPARC"}},
      {V::KATPAR_KODdoPOT_VLASTPSK, {"POT_VLAST", "KAT_PAR_KOD"}},
      {V::KU_KODdoKU_KODBZL, {"KU_KOD", "KU_KOD_xml", "KATUZE_KOD", "KU_KOD_BZL"}},
      {V::KU_KODdoORPzKU6BZL, {}},
      {V::SK_PARCdoSKUPPARCBZL, {"SKUPPARC", "SKUPPARC_BZL"}},
      {V::KATPAR_KODdoPOT_VLASTBZL, {"POT_VLAST", "KAT_PAR_KOD", "POT_VLAST_BZL", "KAT_PAR_KOD_BZL"}},
      {V::KU_KODdoKU_KODJP, {"KU_KOD", "KU_KOD_xml", "KATUZE_KOD", "KU_KOD_JP"}},
      {V::KU_KODdoORPzKU6JP, {}},
      {V::SK_PARCdoSKUPPARCJP, {"SKUPPARC", "SKUPPARC_JP"}},
      {V::KATPAR_KODdoPOT_VLASTJP, {"POT_VLAST", "KAT_PAR_KOD", "POT_VLAST_JP", "KAT_PAR_KOD_JP"}},
      {V::KU_KODdoKU_KODOST, {"KU_KOD", "KU_KOD_xml", "KATUZE_KOD", "KU_KOD_OST"}},
      {V::KU_KODdoORPzKU6OST, {}},
      {V::SK_PARCdoSKUPPARCOST, {"SKUPPARC", "SKUPPARC_OST"}},
      {V::KATPAR_KODdoPOT_VLASTOST, {"POT_VLAST", "KAT_PAR_KOD", "POT_VLAST_OST", "KAT_PAR_KOD_OST"}},
      {V::ZVL_STATUTdoZvlStVcetnePrekryvu, with(standRow, {"ZVL_STATUT", "Z_Porostu"})},
      {V::KATSdoKategorieVcetnePrekryvu, with(standRow, {"KATEGORIE"})},
      {V::KATSdoTB_PorKtg, {}},  // the run's, not the compartment's
      {V::ZVL_STATUTdoTB_PorZvl, {}},
      {V::LTdoLTPsk, {"LT"}},
      {V::LTdoLTBzlJPOst, {"LT", "LT_BZL"}},
      {V::SLTDoSLTPsk, {"SLT"}},
      {V::SLTDoSLTBzlJPOst, {"SLT", "SLT_BZL", "SLT_XML"}},
      {V::LES_OBLDoLES_OBL, {"LES_OBL"}},
      {V::LO_CASTDoLES_PODOBL, {"LES_PODOBL"}},
      {V::DalsiLTdoPSK_TEXT, {"PSK_TEXT"}},
      {V::PocetCastiDoPocetCasti, {"PocetCasti"}},
      {V::PocetCastiDoPSK_TEXT, {"PocetCasti", "PSK_TEXT"}},
      {V::LVSdoLVSPSK, {"LVS"}},
      {V::LVSdoLVSBzlJPOst, {"LVS", "LVS_BZL", "LVS_JP"}},
      {V::LVdoCislo_Tel, with(row, {"CISLO_TEL"})},
      {V::BLABLABLAdoBZL_DRUH, {"BZL_DRUH", "JP_DRUH", "OP_DRUH"}},
      {V::LS_KODDoOrgUr, {"ORG_UROVEN"}},
      {V::KULTURAdoDRUH_POZJP, {"DRUH_POZ", "DRUH_POZ_JP"}},
      {V::KULTURAdoDRUH_POZOST, {"DRUH_POZ", "DRUH_POZ_OST"}},
      {V::PAS_OHRdoPAS_OHR, {"PAS_OHR"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(PozadovaneNacteniKey(c.value)));
    SetGuard::Only({c.value});
    Records r;
    GiveOwnValues(r);
    const Values before = RecordValues(r);
    Run(r);
    const std::set<std::string> changed = Changed(before, RecordValues(r));
    EXPECT_EQ(ChangedNames(changed), c.names) << ::testing::PrintToString(changed);
  }
}

// A feature that the parcel link, the levelling of areas and the overlays
// have not reached yet gives no cadastral code, office, parcel group,
// official area, area quality, ownership kind or overlay value: with every
// item ticked the records keep theirs, and only what the map does give
// (the drawn area, the part count, the district) is written. One part
// needs no words in the note.
TEST_F(MapTransferTest, ValuesTheMapCannotGiveLeaveTheRecordsAsTheyWere) {
  for (const char* name : {"1", "801", "802", "803"}) map.Feature(7, 4, 12, "3", "a", name, 0.75);
  SetGuard::Only({});
  // All but the two that add the non-stand land the map has and the records
  // lack (their own test above).
  for (int i = 0; i < kPocetPozadovanychNacteni; ++i)
    if (V(i) != V::DoplnBezlJinOSTKdyzNeni && V(i) != V::SmazADoplnBezlJinOST) PozadovaneNacteni().Include(V(i));
  Records r;
  GiveOwnValues(r);
  const Values before = RecordValues(r);
  Run(r);
  const std::set<std::string> changed = Changed(before, RecordValues(r));
  EXPECT_EQ(ChangedNames(changed), (std::set<std::string>{"Plocha0", "PSK_P0", "BZL_P0", "JP_P0", "OST_P0", "OP_P0", "PocetCasti", "ORG_UROVEN"}))
      << ::testing::PrintToString(changed);
  for (TLesniPlosnyPrvek* e : std::initializer_list<TLesniPlosnyPrvek*>{r.psk, r.bzl, r.jp, r.ost}) {
    SCOPED_TRACE(e->GetName());
    EXPECT_EQ(e->KU_KOD, 611001);
    EXPECT_EQ(e->GetLLES_URAD(), 204000);
    EXPECT_EQ(e->SKUPPARC, "9");
    EXPECT_EQ(e->POT_VLAST, 2);
    EXPECT_EQ(e->KVAL_P, 1);
    EXPECT_DOUBLE_EQ(e->Vymera, 1.1);
    EXPECT_DOUBLE_EQ(e->Plocha, 2.0);
    EXPECT_DOUBLE_EQ(e->Plocha0, 0.75);
  }
  EXPECT_EQ(r.por->MAJ_KOD, "1");
  EXPECT_EQ(r.por->GetKategorie1MN()->GetKategorieVcetnePrekryvu(), "21");
  EXPECT_EQ(r.psk->PSK_TEXT, "Pozn.");
  EXPECT_EQ(r.psk->LT, "1A1");
  EXPECT_EQ(r.por->GetORG_UROVEN2(), "4");
}

}  // namespace
}  // namespace sulka
