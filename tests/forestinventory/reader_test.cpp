// Reading Kev 98 sources into the forest-plan records, compartment by
// compartment, over small sources made in the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/tables/skupinydrevin.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/reader.h"
#include "forestdata/records/model/records.h"
#include "sourcefixture.h"
#include "support/platform/headlessservices.h"
#include "tables/table.h"
#include "tables/tablefiles.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "forestdata/inventory/kev98/fieldmaps.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "support/forestinventory/kevunit.h"
#include "tables/field.h"
#include "forestdata/inventory/kev98/schema.h"

namespace sulka {
namespace {

class KevReader : public ::testing::Test {
 protected:
  bool ShownContaining(std::string_view part) const {
    for (const std::string& t : services.ui.Texts())
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
  // Every compartment of the source, in table order.
  std::vector<Owned<TOddeleni>> ReadAll(TOvr98& dm) {
    std::vector<Owned<TOddeleni>> out;
    dm.TB_ODD->First();
    while (!dm.TB_ODD->Eof()) {
      TOddeleni* odd = nullptr;
      NactiOddeleni_DB98(odd, dm, false);
      out.emplace_back(odd);
    }
    return out;
  }
  // The compartment 1 / "a" / "1" / "1a" / storey "1" source with extra
  // rows under it.
  static void AddOneStorey(KevSourceFixture& source) {
    source.AddRow("LHC.DB", {{"ID", 1.0}, {"LHC_KOD", 312.0}, {"LHC_NAZ", std::string("Hájenka Žďár")}});
    source.AddRow("ODDELENI.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"ODD", int64_t{1}}});
    source.AddRow("DILEC.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"DIL", std::string("a")}});
    source.AddRow("POROST.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"POR", std::string("1")}});
    source.AddRow("PS.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"PSK", std::string("1a")}});
    source.AddRow("ETAZ.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"ETAZ", std::string("1")}});
  }
  // The unit, compartment 1, sub-compartment "a" and stand "1", each the
  // first row of its table.
  static void AddUnitDownToStand(KevSourceFixture& source) {
    source.AddRow("LHC.DB", {{"ID", 1.0}});
    source.AddRow("ODDELENI.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"ODD", int64_t{1}}});
    source.AddRow("DILEC.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"DIL", std::string("a")}});
    source.AddRow("POROST.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"POR", std::string("1")}});
  }
  static TEtaz* FirstStorey(TOddeleni& odd) {
    return odd.GetDilecAt(0)->GetPorostAt(0)->GetPorostniSkupinaAt(0)->GetEtazAt(0);
  }

  ScopedHeadlessServices services;
};

TEST_F(KevReader, ReadsTheUnitAndEachCompartment) {
  KevSourceFixture source;
  source.AddSmallUnit();
  TOvr98 dm;
  Owned<TLHC> lhc = MakeOwned<TLHC>();
  NactiLHC_DB98(*lhc, dm);
  EXPECT_EQ(lhc->LHC_KOD, 312);
  EXPECT_EQ(lhc->LHC_NAZ, "Hájenka Žďár");
  EXPECT_EQ(lhc->PUVOD_DAT, "KEV 98");
  auto odds = ReadAll(dm);
  ASSERT_EQ(odds.size(), 2u);
  const char* species[] = {"SM", "BK"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TOddeleni& odd = *odds[i];
    EXPECT_EQ(odd.GetODD(), i + 1);
    EXPECT_EQ(odd.RId, i + 1);
    TDilec* dil = odd.GetDilecAt(0);
    ASSERT_NE(dil, nullptr);
    EXPECT_EQ(dil->GetDIL(), "a");
    TPorost* por = dil->GetPorostAt(0);
    ASSERT_NE(por, nullptr);
    EXPECT_EQ(por->GetPOR(), "1");
    TEtaz* e = FirstStorey(odd);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->VEK, 40 * (i + 1));
    ASSERT_EQ(e->GetDrevinaMN()->GetPocetPrvku(), 1);
    auto* dr = static_cast<TDrevina*>(e->GetDrevinaMN()->GetElement(0));
    EXPECT_EQ(TrimSpaces(dr->GetDR_ZKR()), species[i]);
    EXPECT_EQ(dr->ZAST, 100);
  }
  // The reader leaves ODDELENI.DB after the last compartment read.
  EXPECT_TRUE(dm.TB_ODD->Eof());
}

// Messages about a stand read name it as "ODD 1a1", before and after the
// unit's collection takes the compartment in (never by the class name).
TEST_F(KevReader, StandsAreDesignatedByTheirCompartmentNumber) {
  KevSourceFixture source;
  source.AddSmallUnit();
  TOvr98 dm;
  auto odds = ReadAll(dm);
  ASSERT_EQ(odds.size(), 2u);
  TPorost* por = odds[0]->GetDilecAt(0)->GetPorostAt(0);
  EXPECT_EQ(por->GetCeleOznaceni(), "Porost: ODD 1a1");
  Owned<TLHC> lhc = MakeOwned<TLHC>();
  TOddeleni* first = odds[0].release();
  lhc->GetOddeleniMN()->SetNextElement(first);
  EXPECT_EQ(first->GetName(), "ODD 1");
  EXPECT_EQ(por->GetCeleOznaceni(), "Porost: ODD 1a1");
  lhc->GetOddeleniMN()->SetJmenoAktualnihoPrvku("1");
  EXPECT_EQ(lhc->GetOddeleniMN()->GetAktualni(), first);
}

TEST_F(KevReader, CompartmentWithoutSubCompartmentsGetsTheDashPath) {
  KevSourceFixture source;
  source.AddRow("LHC.DB", {{"ID", 1.0}});
  source.AddRow("ODDELENI.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"ODD", int64_t{7}}});
  TOvr98 dm;
  auto odds = ReadAll(dm);
  ASSERT_EQ(odds.size(), 1u);
  ASSERT_EQ(odds[0]->GetDilecMN()->GetPocetPrvku(), 1);
  EXPECT_EQ(odds[0]->GetDilecAt(0)->GetDIL(), "-");
  EXPECT_EQ(odds[0]->GetDilecAt(0)->GetPorostAt(0)->GetPOR(), "-");
}

// A second living row of a species already read used to overwrite the
// first without a word; it is now told and the first row's values stay.
// A dead-standing row (PROC_SOUS 100) beside a living one of the same code
// is a species of its own, in either order.
TEST_F(KevReader, SpeciesRowsOfOneCode) {
  struct Case {
    const char* name;
    int firstSous, secondSous;
    int speciesCount;
    bool told;
  };
  const Case cases[] = {
      {"two living rows", 0, 0, 1, true},
      {"living then dead standing", 0, 100, 2, false},
      {"dead standing then living", 100, 0, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    KevSourceFixture src;
    AddOneStorey(src);
    src.AddRow("DREVINA.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"DR_ZKR", std::string("SM")},
                              {"ZAST", int64_t{60}}, {"PROC_SOUS", int64_t{c.firstSous}}});
    src.AddRow("DREVINA.DB", {{"VAZBA", 1.0}, {"ID", 2.0}, {"DR_ZKR", std::string("SM")},
                              {"ZAST", int64_t{40}}, {"PROC_SOUS", int64_t{c.secondSous}}});
    TOvr98 dm;
    auto odds = ReadAll(dm);
    ASSERT_EQ(odds.size(), 1u);
    TDrevinaMN* list = FirstStorey(*odds[0])->GetDrevinaMN();
    ASSERT_EQ(list->GetPocetPrvku(), c.speciesCount);
    EXPECT_EQ(ShownContaining("vyskytuje se duplicitní drevina"), c.told);
    int sous100 = 0;
    for (int i = 0; i < list->GetPocetPrvku(); ++i) {
      auto* dr = static_cast<TDrevina*>(list->GetElement(i));
      EXPECT_EQ(TrimSpaces(dr->GetDR_ZKR()), "SM");
      if (dr->PROC_SOUS == 100) ++sous100;
    }
    EXPECT_EQ(sous100, c.firstSous + c.secondSous == 100 ? 1 : 0);
    if (c.speciesCount == 1) {
      EXPECT_EQ(static_cast<TDrevina*>(list->GetElement(0))->ZAST, 60);
    }
  }
}

// A processing status marks volumes stored under bark; the reader gives
// them back over bark and never mixes the status itself into the volume.
TEST_F(KevReader, BarkStatusConvertsVolumesOnly) {
  struct Case {
    const char* stav;
    int stored;
    int expected;
  };
  const Case cases[] = {
      {"", 100, 100},
      {"0", 100, 100},
      {"7", 100, ZasobaSKurou(100, "SM")},
      {"3", 250, ZasobaSKurou(250, "SM")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stav);
    KevSourceFixture src;
    AddOneStorey(src);
    src.AddRow("DREVINA.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"DR_ZKR", std::string("SM")},
                              {"DR_ZAS_CELK", int64_t{c.stored}}, {"DR_ZAS_HA", int64_t{c.stored}},
                              {"STAV_ZPRAC", std::string(c.stav)}});
    TOvr98 dm;
    auto odds = ReadAll(dm);
    auto* dr = static_cast<TDrevina*>(FirstStorey(*odds[0])->GetDrevinaMN()->GetElement(0));
    EXPECT_EQ(GetPropTextByName(dr, "DR_ZAS_CEL"), std::to_string(c.expected));
    EXPECT_EQ(GetPropTextByName(dr, "DR_ZAS_HA"), std::to_string(c.expected));
  }
}

TEST(KevReaderYears, TwoDigitYearsAreWindowedWholeYearsKept) {
  const int cases[][2] = {{7, 2007}, {87, 1987}, {0, 2000}, {49, 2049}, {50, 1950},
                          {1995, 1995}, {2050, 2050}, {2007, 2007}};
  for (const auto& c : cases) EXPECT_EQ(RokZeDvouCislic(c[0]), c[1]) << c[0];
}

// The stand's own status (its ZVL_STATUS column) and the rows of the
// status table: each row gives the status of its own code, and the stand's
// own status stays even when no row fills it.
TEST_F(KevReader, StandStatusesKeepTheirCodes) {
  struct Case {
    const char* name;
    std::vector<int> rows;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"own status has a row", {3, 5}, {"3", "5"}},
      {"own status without a row", {4, 5}, {"3", "4", "5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KevSourceFixture src;
    src.AddRow("LHC.DB", {{"ID", 1.0}});
    src.AddRow("ODDELENI.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"ODD", int64_t{1}}});
    src.AddRow("DILEC.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"DIL", std::string("a")}});
    src.AddRow("POROST.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"POR", std::string("1")},
                             {"ZVL_STATUS", std::string("3")}});
    double id = 10;
    for (int code : c.rows)
      src.AddRow("ZvlSt.DB", {{"VAZBA", 1.0}, {"ID", id++}, {"ZVL_STATUT", std::to_string(code)}});
    TOvr98 dm;
    auto odds = ReadAll(dm);
    ASSERT_EQ(odds.size(), 1u);
    TZvlStMN* list = odds[0]->GetDilecAt(0)->GetPorostAt(0)->GetZvlStMN();
    std::vector<std::string> codes;
    for (int i = 0; i < list->GetPocetPrvku(); ++i)
      codes.push_back(static_cast<TZvlSt*>(list->GetElement(i))->GetZVL_STATUT());
    EXPECT_EQ(codes, c.expected);
    // A row keeps its own identity under its own code.
    for (int i = 0; i < list->GetPocetPrvku(); ++i) {
      auto* st = static_cast<TZvlSt*>(list->GetElement(i));
      if (st->GetZVL_STATUT() == "4") {
        EXPECT_EQ(st->RId, 10);
      }
    }
  }
}

// A status colour that is no number is told on its own; the status and
// the rest of the stand stay read.
TEST_F(KevReader, StatusColourFailureIsToldAndTheStatusKept) {
  struct Case {
    const char* name;
    std::string colour;
    bool told;
  };
  const Case cases[] = {
      {"colour code", "255", false},
      {"no number", "modrá", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    KevSourceFixture src;
    KevTable zvlst = *FindKevTable("ZvlSt.DB");
    for (KevColumn& col : zvlst.Columns)
      if (SameTextAscii(col.Name, "ZVL_STATUT_br")) {
        col.Type = KevType::Alpha;
        col.Width = 20;
      }
    CreateKevTable(src.Data(), zvlst);
    AddUnitDownToStand(src);
    src.AddRow("ZvlSt.DB", {{"VAZBA", 1.0}, {"ID", 10.0}, {"ZVL_STATUT", std::string("4")},
                            {"ZVL_STATUT_br", c.colour}});
    TOvr98 dm;
    auto odds = ReadAll(dm);
    ASSERT_EQ(odds.size(), 1u);
    TZvlStMN* list = odds[0]->GetDilecAt(0)->GetPorostAt(0)->GetZvlStMN();
    ASSERT_EQ(list->GetPocetPrvku(), 1);
    auto* status = static_cast<TZvlSt*>(list->GetElement(0));
    EXPECT_EQ(status->GetZVL_STATUT(), "4");
    EXPECT_EQ(status->RId, 10);
    EXPECT_EQ(ShownContaining("Chyba při načítání barva ZvlSt : "), c.told);
  }
}

// Non-stocked land rows of one code take the next free letter; a row
// without a code is told and left out.
TEST_F(KevReader, NonStockedLandKeys) {
  KevSourceFixture src;
  AddOneStorey(src);
  double id = 1;
  for (int bzl : {3, 3, 0, 3})
    src.AddRow("BEZLESI.DB", {{"VAZBA", 1.0}, {"ID", id++}, {"BZL", double(bzl)}});
  TOvr98 dm;
  auto odds = ReadAll(dm);
  ASSERT_EQ(odds.size(), 1u);
  TBezlesiMN* list = odds[0]->GetDilecAt(0)->GetPorostAt(0)->GetBezlesiMN();
  // The letters only serve to create each element; every one keeps its
  // code.
  ASSERT_EQ(list->GetPocetPrvku(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<TBezlesi*>(list->GetElement(i))->GetBZL(), 3);
  EXPECT_TRUE(ShownContaining(" vyskytuje se chybné označení bezlesi."));
}

// The forest office is stored as read; an office code of the older
// numbering beside a six-digit cadastral code asks the code lists for the
// municipality, and without code lists to ask the stored code stays.
TEST_F(KevReader, ForestOfficeIsReadIntoTheStoredCode) {
  struct Case {
    double lesUrad, kuKod;
    int32_t read;
  } cases[] = {{2100, 612345, 2100}, {204105, 612345, 204105}, {150000, 61234, 150000}, {150000, 612345, 150000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lesUrad);
    KevSourceFixture src;
    AddOneStorey(src);
    src.AddRow("BEZLESI.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"BZL", 3.0}, {"LES_URAD", c.lesUrad}, {"KU_KOD", c.kuKod}});
    TOvr98 dm;
    auto odds = ReadAll(dm);
    ASSERT_EQ(odds.size(), 1u);
    TPorost* por = odds[0]->GetDilecAt(0)->GetPorostAt(0);
    auto* bzl = static_cast<TBezlesi*>(por->GetBezlesiMN()->GetElement(0));
    EXPECT_EQ(bzl->LLES_URAD, c.read);
  }
}

// Thinning and felling rows are matched to the species by the occurrence
// of its code among the storey's species rows.
TEST_F(KevReader, SpeciesTakeTheirProposalRows) {
  struct Row {
    const char* code;
    int sous;
  };
  struct Case {
    const char* name;
    std::vector<Row> species;
    std::vector<std::pair<int, std::string>> proposals;  // kind, code; volumes 10, 20 ...
    std::vector<int> tv, to;                              // per species
    bool toMissingTold;
  };
  const Case cases[] = {
      {"one species, one thinning row", {{"SM", 0}}, {{11, "SM"}}, {10}, {0}, false},
      {"two SM species, two thinning rows", {{"SM", 0}, {"SM", 100}}, {{11, "SM"}, {11, "SM"}}, {10, 20}, {0, 0},
       false},
      {"thinning of another species", {{"BK", 0}}, {{11, "SM"}}, {0}, {0}, false},
      {"felling of another species", {{"BK", 0}}, {{10, "SM"}}, {0}, {0}, true},
      {"felling of the species", {{"BK", 0}}, {{10, "BK"}}, {0}, {10}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    KevSourceFixture src;
    AddOneStorey(src);
    double id = 1;
    for (const Row& r : c.species)
      src.AddRow("DREVINA.DB", {{"VAZBA", 1.0}, {"ID", id++}, {"DR_ZKR", std::string(r.code)},
                                {"PROC_SOUS", int64_t{r.sous}}});
    id = 1;
    int volume = 10;
    for (const auto& [kind, code] : c.proposals) {
      src.AddRow("NAVRH.DB", {{"Vazba", 1.0}, {"ID", id++}, {"N_Druh_vykonu", int64_t{kind}},
                              {"N_Zkratka_dreviny", code}, {"N_Objem", double(volume)}});
      volume += 10;
    }
    TOvr98 dm;
    auto odds = ReadAll(dm);
    ASSERT_EQ(odds.size(), 1u);
    TDrevinaMN* list = FirstStorey(*odds[0])->GetDrevinaMN();
    ASSERT_EQ(list->GetPocetPrvku(), static_cast<int>(c.species.size()));
    for (int i = 0; i < list->GetPocetPrvku(); ++i) {
      auto* dr = static_cast<TDrevina*>(list->GetElement(i));
      EXPECT_EQ(dr->DR_TV, c.tv[i]) << i;
      EXPECT_EQ(dr->DR_TO, c.to[i]) << i;
    }
    EXPECT_EQ(ShownContaining(" chybí v TO dřevina. Zruš TO a navrhni jej znovu."), c.toMissingTold);
  }
}

// Data whose storey table lacks the stocking column are read without it and
// the missing column is told; the program goes on.
TEST_F(KevReader, StoreyWithoutStockingColumnIsRead) {
  KevSourceFixture src;
  KevTable etaz = *FindKevTable("ETAZ.DB");
  std::erase_if(etaz.Columns, [](const KevColumn& c) { return c.Name == "ZAKM_ET" || c.Name == "ZAKM_ET_br"; });
  CreateKevTable(src.Data(), etaz);
  AddOneStorey(src);
  src.AddRow("DREVINA.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"DR_ZKR", std::string("SM")}});
  TOvr98 dm;
  ASSERT_EQ(dm.TB_ETAZ->FindField("ZAKM_ET"), nullptr);
  auto odds = ReadAll(dm);
  ASSERT_EQ(odds.size(), 1u);
  TEtaz* e = FirstStorey(*odds[0]);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetDrevinaMN()->GetPocetPrvku(), 1);
  EXPECT_TRUE(ShownContaining("ZAKM_ET"));
}

TEST_F(KevReader, UnitRowOriginAndOwnerKind) {
  struct Case {
    const char* puv;
    const char* expected;
  };
  const Case cases[] = {{"", "KEV 98"}, {"0", "KEV 98"}, {"ÚHÚL Brandýs", "ÚHÚL Brandýs"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.puv);
    KevSourceFixture src;
    src.AddRow("LHC.DB", {{"ID", 1.0}, {"Puv_Dat", std::string(c.puv)}});
    TOvr98 dm;
    Owned<TLHC> lhc = MakeOwned<TLHC>();
    NactiLHC_DB98(*lhc, dm);
    EXPECT_EQ(lhc->PUVOD_DAT, c.expected);
  }
}

// The stocking year read from a storey row: whole years as they stand, two
// digits through the window.
TEST_F(KevReader, StoreySurveyYearRead) {
  const int cases[][2] = {{2050, 2050}, {1995, 1995}, {7, 2007}, {87, 1987}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    KevSourceFixture src;
    AddUnitDownToStand(src);
    src.AddRow("PS.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"PSK", std::string("1a")}});
    src.AddRow("ETAZ.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"ETAZ", std::string("1")},
                           {"Rok_zjisteni_zasoby", int64_t{c[0]}}});
    TOvr98 dm;
    auto odds = ReadAll(dm);
    ASSERT_EQ(odds.size(), 1u);
    EXPECT_EQ(FirstStorey(*odds[0])->Rok_zjisteni_zasoby, c[1]);
  }
}

// A whole number read from a number column is rounded half to even and an
// empty one reads 0, as the table's field gives them; its colour is read
// beside it.
TEST_F(KevReader, WholeNumbersOfNumberColumnsReadAsTheirFieldsGiveThem) {
  struct Case {
    TableValue stored;
    int32_t read;
  };
  const Case cases[] = {{2.5, 2}, {3.5, 4}, {-1.5, -2}, {7.0, 7}, {TableValue(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    KevSourceFixture src;
    AddUnitDownToStand(src);
    src.AddRow("PS.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"PSK", std::string("1a")}, {"HOSP_ZP", c.stored},
                         {"HOSP_ZP_br", int64_t{5}}});
    TOvr98 dm;
    auto odds = ReadAll(dm);
    ASSERT_EQ(odds.size(), 1u);
    TPorostniSkupina* group = odds[0]->GetDilecAt(0)->GetPorostAt(0)->GetPorostniSkupinaAt(0);
    EXPECT_EQ(group->HOSP_ZP, c.read);
    EXPECT_EQ(group->GetBarvaVlastnosti("HOSP_ZP"), kClAqua);
  }
}

// Every row of a table, by its ID.
std::map<int64_t, std::map<std::string, std::string>> RowsById(const std::string& folder, std::string_view file,
                                                               const KevFieldMap& map) {
  Table t;
  t.SetDatabaseName(folder);
  t.SetTableName(file);
  t.ReadOnly = true;
  t.Open();
  std::map<int64_t, std::map<std::string, std::string>> rows;
  for (t.First(); !t.Eof(); t.Next()) {
    auto& row = rows[t.FieldByName("ID").AsInteger()];
    for (const KevFieldEntry& e : map.Entries) {
      Field* f = t.FindField(e.Column);
      if (!f) continue;
      if (e.Read == KevConv::Integer) row[e.Property] = std::to_string(f->IsNull() ? 0 : f->AsInteger());
      if (e.Read == KevConv::Text) row[e.Property] = f->AsString();
    }
  }
  return rows;
}

// The mapped plain columns (whole numbers and texts stored without an
// accessor) of every record of a generated unit hold the table's values:
// Czech texts, empty texts and the largest values the generator writes.
TEST_F(KevReader, GeneratedUnitsReadIntoEveryMappedColumn) {
  KevUnitShape shapes[2];
  shapes[1].Compartments = 1;
  shapes[1].Species = 5;
  shapes[1].Layout = KevLayoutKind::Upgraded;
  for (const KevUnitShape& shape : shapes) {
    SCOPED_TRACE(static_cast<int>(shape.Layout));
    KevSourceFixture src;
    WriteKevUnit(src.Data(), src.Phs(), shape);
    TOvr98 dm;
    auto odds = ReadAll(dm);
    ASSERT_EQ(static_cast<int>(odds.size()), shape.Compartments);
    struct Level {
      const char* map;
      std::vector<TObecnyLesniPrvek*> records;
    };
    Level levels[] = {{"ODDELENI.DB", {}}, {"DILEC.DB", {}}, {"POROST.DB", {}},
                      {"PS.DB", {}},       {"ETAZ.DB", {}},  {"DREVINA.DB", {}}};
    for (auto& odd : odds) {
      levels[0].records.push_back(odd.get());
      for (int d = 0; d < odd->GetDilecMN()->GetPocetPrvku(); ++d) {
        TDilec* dil = odd->GetDilecAt(d);
        levels[1].records.push_back(dil);
        for (int p = 0; p < dil->GetPorostMN()->GetPocetPrvku(); ++p) {
          TPorost* por = dil->GetPorostAt(p);
          levels[2].records.push_back(por);
          for (int g = 0; g < por->GetPorostniSkupinaMN()->GetPocetPrvku(); ++g) {
            TPorostniSkupina* psk = por->GetPorostniSkupinaAt(g);
            levels[3].records.push_back(psk);
            for (int e = 0; e < psk->GetEtazMN()->GetPocetPrvku(); ++e) {
              TEtaz* etaz = psk->GetEtazAt(e);
              levels[4].records.push_back(etaz);
              for (int k = 0; k < etaz->GetDrevinaMN()->GetPocetPrvku(); ++k)
                levels[5].records.push_back(static_cast<TObecnyLesniPrvek*>(etaz->GetDrevinaMN()->GetElement(k)));
            }
          }
        }
      }
    }
    for (const Level& level : levels) {
      SCOPED_TRACE(level.map);
      const KevFieldMap* map = FindKevFieldMap(level.map);
      ASSERT_NE(map, nullptr);
      const auto rows = RowsById(src.Data(), map->Table, *map);
      EXPECT_EQ(level.records.size(), rows.size());
      int compared = 0;
      for (TObecnyLesniPrvek* r : level.records) {
        auto it = rows.find(r->RId);
        ASSERT_NE(it, rows.end()) << r->RId;
        for (const KevFieldEntry& e : map->Entries) {
          if (e.Setter || e.Special != KevSpecial::None || e.Property.empty()) continue;
          if (e.Read != KevConv::Integer && e.Read != KevConv::Text) continue;
          auto v = it->second.find(e.Property);
          if (v == it->second.end()) continue;
          // The parcel numbers are held as a list behind accessors, not as
          // a plain value.
          if (e.Column == "CISLO_TEL") continue;
          EXPECT_EQ(GetPropTextByName(r, e.Property), v->second) << e.Column << " id " << r->RId;
          ++compared;
        }
      }
      EXPECT_GT(compared, 0);
    }
  }
}

TEST_F(KevReader, ReadsTheSampleUnit) {
  namespace fs = std::filesystem;
  const fs::path sample = fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "kev98";
  KevSourceFixture src;
  for (const char* sub : {"ZDROJ", "PHS"})
    for (const auto& e : fs::directory_iterator(sample / sub))
      fs::copy_file(e.path(), fs::path(std::string(sub) == "ZDROJ" ? src.Data() : src.Phs()) / e.path().filename(),
                    fs::copy_options::overwrite_existing);
  TOvr98 dm;
  Owned<TLHC> lhc = MakeOwned<TLHC>();
  NactiLHC_DB98(*lhc, dm);
  EXPECT_FALSE(lhc->LHC_NAZ.empty());
  auto odds = ReadAll(dm);
  ASSERT_EQ(odds.size(), 2u);
  int species = 0;
  for (auto& odd : odds)
    for (int d = 0; d < odd->GetDilecMN()->GetPocetPrvku(); ++d) {
      TPorost* por = odd->GetDilecAt(d)->GetPorostAt(0);
      ASSERT_NE(por, nullptr);
      for (int g = 0; g < por->GetPorostniSkupinaMN()->GetPocetPrvku(); ++g)
        for (int e = 0; e < por->GetPorostniSkupinaAt(g)->GetEtazMN()->GetPocetPrvku(); ++e)
          species += por->GetPorostniSkupinaAt(g)->GetEtazAt(e)->GetDrevinaMN()->GetPocetPrvku();
    }
  // Two compartments of two sub-compartments; the first stand of each has
  // one group of two storeys and three species.
  EXPECT_EQ(species, 2 * 2 * 1 * 2 * 3);
}

// A table reopened or rewritten with other columns between two compartments
// is read as a fresh data module reads it: no column looked up for the first
// compartment stands for another, or for a field that is gone.
TEST_F(KevReader, TableChangedBetweenCompartments) {
  struct Case {
    const char* what;
    // Columns whose names the rewritten DREVINA.DB exchanges; without
    // them a new first column shifts the others.
    const char* a;
    const char* b;
    bool rewrite;
  };
  const Case cases[] = {
      {"reopened", "", "", false},
      {"new first column", "", "", true},
      {"names exchanged", "TLOUSTKA", "VYSKA", true},
      {"colour names exchanged", "ZAST_br", "TLOUSTKA_br", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KevSourceFixture source;
    source.AddSmallUnit();
    source.AddRow("DREVINA.DB", {{"VAZBA", 2.0}, {"ID", 3.0}, {"DR_ZKR", std::string("JD")}, {"ZAST", int64_t{30}},
                                 {"ZAST_br", 5.0}, {"TLOUSTKA", int64_t{28}}, {"TLOUSTKA_br", 2.0},
                                 {"VYSKA", int64_t{25}}});
    // The second compartment's drevina records: values and colours as text.
    auto values = [](TOddeleni& odd) {
      std::vector<std::string> out;
      TDrevinaMN* list = FirstStorey(odd)->GetDrevinaMN();
      for (int i = 0; i < list->GetPocetPrvku(); ++i) {
        auto* d = dynamic_cast<TDrevina*>(list->GetElement(i));
        if (!d) continue;
        for (const char* prop : {"DR_ZKR", "ZAST", "TLOUSTKA", "VYSKA", "RId", "Vazba"})
          out.push_back(std::string(prop) + "=" + GetPropTextByName(d, prop));
        for (const char* prop : {"ZAST", "TLOUSTKA"})
          out.push_back(std::string(prop) + " colour " + std::to_string(d->GetBarvaVlastnosti(prop)));
      }
      return out;
    };
    std::vector<std::string> got;
    {
      TOvr98 dm;
      dm.TB_ODD->First();
      TOddeleni* first = nullptr;
      NactiOddeleni_DB98(first, dm, false);
      Owned<TOddeleni> one(first);
      dm.TB_DR->Close();
      if (c.rewrite) {
        const std::string path = dm.TB_DR->FilePath();
        TableFileContent content = ReadTableFile(path);
        for (FieldDef& d : content.Defs) {
          if (!*c.a) break;
          if (SameTextAscii(d.Name, c.a)) d.Name = c.b;
          else if (SameTextAscii(d.Name, c.b)) d.Name = c.a;
        }
        if (!*c.a) {
          content.Defs.insert(content.Defs.begin() + content.KeyFields, FieldDef{"Navic", FieldType::Integer});
          for (auto& row : content.Rows) row.insert(row.begin() + content.KeyFields, TableValue(int64_t{7}));
        }
        WriteTableFile(path, content);
        TableFileReplaced(path);
      }
      dm.TB_DR->Open();
      TOddeleni* second = nullptr;
      NactiOddeleni_DB98(second, dm, false);
      Owned<TOddeleni> two(second);
      got = values(*two);
    }
    TOvr98 fresh;
    fresh.TB_ODD->First();
    fresh.TB_ODD->Next();
    TOddeleni* expected = nullptr;
    NactiOddeleni_DB98(expected, fresh, false);
    Owned<TOddeleni> three(expected);
    const std::vector<std::string> want = values(*three);
    EXPECT_EQ(want.size(), 2u * 8u);
    EXPECT_EQ(got, want);
  }
}

// A stand group's note rows are its lines in ID order (the link's key),
// whatever order they were stored in; the colour comes from the first.
TEST_F(KevReader, StandGroupNotesLineByLine) {
  KevSourceFixture source;
  source.AddSmallUnit();
  source.AddRow("PS_POZN.DB", {{"VAZBA", 1.0}, {"ID", 2.0}, {"POZNAMKA", std::string("druhá řádka")}, {"POZNAMKA_br", 1.0}});
  source.AddRow("PS_POZN.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"POZNAMKA", std::string("Zmlazení jedle ")}, {"POZNAMKA_br", 5.0}});
  TOvr98 dm;
  for (bool bezBarev : {false, true}) {
    SCOPED_TRACE(bezBarev);
    dm.TB_ODD->First();
    TOddeleni* first = nullptr;
    NactiOddeleni_DB98(first, dm, bezBarev);
    Owned<TOddeleni> one(first);
    TOddeleni* second = nullptr;
    NactiOddeleni_DB98(second, dm, bezBarev);
    Owned<TOddeleni> two(second);
    TPorostniSkupina* noted = one->GetDilecAt(0)->GetPorostAt(0)->GetPorostniSkupinaAt(0);
    EXPECT_EQ(noted->PSK_TEXT, "Zmlazení jedle\ndruhá řádka");
    EXPECT_EQ(RadkyPoznamkySkupiny(noted->PSK_TEXT), (std::vector<std::string>{"Zmlazení jedle", "druhá řádka"}));
    if (!bezBarev) {
      EXPECT_EQ(noted->GetBarvaVlastnosti("PSK_TEXT"), kClAqua);
    }
    // The other compartment's group has no rows, and so no note.
    TPorostniSkupina* plain = two->GetDilecAt(0)->GetPorostAt(0)->GetPorostniSkupinaAt(0);
    EXPECT_EQ(plain->PSK_TEXT, "");
    EXPECT_TRUE(RadkyPoznamkySkupiny(plain->PSK_TEXT).empty());
  }
}

}  // namespace
}  // namespace sulka
