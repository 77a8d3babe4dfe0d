// The records the forest-plan XML reader builds inside a forest unit and
// writes into its Kev 98 tables, a compartment at a time.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/elements/owned.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "forestdata/inventory/xml/planxmlreader.h"
#include "forestdata/inventory/xml/planxmlrecords.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/urgencyforms.h"
#include "core/base/strutil.h"
#include "sourcefixture.h"
#include "tables/field.h"
#include "tables/table.h"
#include "support/core/scriptworld.h"
#include "support/platform/headlessservices.h"
#include "core/tools/world.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/registration.h"
#include "geometry/registration.h"

namespace sulka {
namespace {

class PlanXmlRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src.AddSmallUnit();
    Services().Set<SourceQuestionService>([this](const SourceQuestion& q) {
      questions.push_back(q);
      return answer;
    });
  }
  std::string WritePlan(const std::string& body) {
    const std::string path = src.Root() + "/plan.xml";
    std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n<DATAISLH>"
                                          << body << "</DATAISLH>\r\n";
    return path;
  }
  std::string Shown() const {
    std::string all;
    for (const auto& t : services.ui.Texts()) all += t + "\n";
    return all;
  }

  ScopedHeadlessServices services;
  KevSourceFixture src;
  std::vector<SourceQuestion> questions;
  int answer = 0;
};

TEST_F(PlanXmlRecordsTest, TheSourceIsEmptiedOnlyAfterYes) {
  answer = 1;  // "Ne": the import goes on with the data kept
  {
    auto kept = PlanXmlRecords::Prepare(src.Data());
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].lines.back(), "Vymazat všechna data ze zdroje ?");
    EXPECT_NE(questions[0].lines[0].find("zdroj"), std::string::npos);  // the folder is named
    EXPECT_EQ(src.RowCount("ODDELENI.DB"), 2);
    kept->Element("ODD", {{"ODD", "9"}});
    kept->Finish();
    EXPECT_EQ(src.RowCount("ODDELENI.DB"), 3);
  }
  answer = 0;  // "Ano"
  auto records = PlanXmlRecords::Prepare(src.Data());
  ASSERT_NE(records, nullptr);
  EXPECT_EQ(src.RowCount("ODDELENI.DB"), 0);
  records->Finish();
}

// The folder's data go only for a sound file, and kept data take no file of
// another unit.
TEST_F(PlanXmlRecordsTest, TheFolderLosesNothingToADamagedFileOrAnotherUnit) {
  struct Case {
    const char* name;
    int answer;  // 0 "Ano", 1 "Ne"
    const char* unit;
    bool cut;
    int compartments;  // rows of ODDELENI.DB afterwards
    int error;
    const char* report;  // empty: none asked for
  };
  const Case cases[] = {
      {"emptied for a sound file", 0, "312", false, 1, 0, ""},
      {"a cut file empties nothing", 0, "312", true, 2, 1, ""},
      {"kept data take their own unit's compartment", 1, "312", false, 3, 0, ""},
      {"kept data refuse another unit", 1, "611001", false, 2, 1,
       "Soubor je lesního celku 611001, data ve složce"},
      {"kept data refuse another unit in a cut file", 1, "611001", true, 2, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    KevSourceFixture unit;
    unit.AddSmallUnit();
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n<DATAISLH><LHC LHC_KOD=\"") +
                      c.unit + "\" LHC_NAZ=\"Import\"><ODD ODD=\"7\"><DIL DIL=\"A\"><POR POR=\"a\"/></DIL></ODD>" +
                      "</LHC></DATAISLH>\r\n";
    // Cut inside the stand's element.
    if (c.cut) xml.resize(xml.find("<POR") + 6);
    const std::string path = unit.Root() + "/plan.xml";
    std::ofstream(path, std::ios::binary) << xml;
    answer = c.answer;
    auto tool = MakeOwned<TLHC_XMLLoader>();
    tool->SetPripravLesniCelekZAdresare(unit.Data());
    tool->FileName = path;
    tool->DoIt();
    tool->SetUkonciLesniCelek(true);
    EXPECT_EQ(unit.RowCount("ODDELENI.DB"), c.compartments);
    EXPECT_EQ(tool->Error, c.error);
    Table lhc;
    lhc.SetDatabaseName(unit.Data());
    lhc.SetTableName("LHC.DB");
    lhc.Open();
    EXPECT_EQ(lhc.FieldByName("LHC_KOD").AsInteger(), 312);
    EXPECT_EQ(TrimSpaces(lhc.FieldByName("LHC_NAZ").AsString()), c.error ? "Hájenka Žďár" : "Import");
    lhc.Close();
    if (*c.report) EXPECT_NE(Shown().find(c.report), std::string::npos) << Shown();
  }
}

TEST_F(PlanXmlRecordsTest, AFolderWithoutKevTablesIsNeverPrepared) {
  const std::string other = src.Root() + "/jiny";
  std::filesystem::create_directories(other);
  std::ofstream(other + "/readme.txt") << "nic";
  EXPECT_EQ(PlanXmlRecords::Prepare(other), nullptr);
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(src.RowCount("ODDELENI.DB"), 2);
}

TEST_F(PlanXmlRecordsTest, CompartmentsReachTheTablesOneAtATime) {
  auto tool = MakeOwned<TLHC_XMLLoader>();
  tool->SetPripravLesniCelekZAdresare(src.Data());
  ASSERT_NE(tool->GetLesniCelek(), nullptr);
  tool->FileName = WritePlan(
      "<LHC LHC_KOD=\"611001\" LHC_NAZ=\"Import\">"
      // A stand before any compartment or sub-compartment.
      "<POR POR=\"x\"/>"
      "<ODD ODD=\"1\"><DIL DIL=\"A\"><POR POR=\"a\"><PSK PSK=\"1\">"
      "<ETZ ETAZ=\"1\" ZAL_P_KEV=\"0.05\"><ZAL DR_ZAL=\"SM\" ZAL_DR_P=\"50\"/></ETZ></PSK>"
      "<OP OP=\"9\"/></POR></DIL></ODD>"
      "<ODD ODD=\"2\"><DIL DIL=\"B\"/></ODD></LHC>");
  tool->DoIt();
  TLHC* lhc = tool->GetLesniCelek()->GetLHC();
  EXPECT_EQ(lhc->LHC_KOD, 611001);
  // The first compartment (with the empty one the early stand made) is in
  // the tables, the last one only in memory.
  EXPECT_EQ(src.RowCount("ODDELENI.DB"), 2);
  EXPECT_EQ(lhc->GetOddeleni()->GetODD(), 2);
  tool->SetUkonciLesniCelek(true);
  EXPECT_EQ(tool->GetLesniCelek(), nullptr);
  EXPECT_EQ(src.RowCount("ODDELENI.DB"), 3);
  EXPECT_EQ(src.RowCount("LHC.DB"), 1);
  EXPECT_EQ(src.RowCount("PS.DB"), 1);
}

TEST_F(PlanXmlRecordsTest, AfforestationAndOtherAreas) {
  auto* unit = new TLesniCelek();
  Owned<TLesniCelek> keep(unit);
  PlanXmlRecords records(unit, false);
  auto attrs = [](std::initializer_list<std::pair<const char*, const char*>> list) {
    std::vector<XmlAttribute> out;
    for (const auto& [n, v] : list) out.push_back({n, v});
    return out;
  };
  records.Element("ETZ", attrs({{"ETAZ", "1"}, {"ZAL_P_KEV", "0.05"}}));
  records.Element("ZAL", attrs({{"DR_ZAL", "SM"}, {"ZAL_DR_P", "50"}, {"ZAL_P", "0"}}));
  TZalesneni* z = unit->GetLHC()->GetZalesneniKdyzJe();
  ASSERT_NE(z, nullptr);
  EXPECT_DOUBLE_EQ(z->ZAL_P, 0.02);  // 2.5 rounds down
  records.Element("OST", attrs({{"OST", "7"}}));
  TOstatni* o = unit->GetLHC()->GetOstatniKdyzJe();
  ASSERT_NE(o, nullptr);
  EXPECT_NE(o->GetName().find('7'), std::string::npos);
  EXPECT_EQ(records.Failures(), 0);
}

std::vector<XmlAttribute> Attrs(std::initializer_list<std::pair<const char*, const char*>> list) {
  std::vector<XmlAttribute> out;
  for (const auto& [n, v] : list) out.push_back({n, v});
  return out;
}

// The fields the export writes in a form of their own come back as they
// were stored.
TEST_F(PlanXmlRecordsTest, FieldsWrittenInOtherFormsComeBack) {
  auto* unit = new TLesniCelek();
  Owned<TLesniCelek> keep(unit);
  PlanXmlRecords records(unit, false);
  TLHC* lhc = unit->GetLHC();
  // The office number as stored, whatever its other forms say (ORP alone
  // would make a forest office a municipality); the zone from its written
  // form, which only reads.
  struct Office {
    const char* group;
    const char* stored;
    const char* shown;
  };
  for (const Office& o : {Office{"1", "6109", "6109"}, Office{"2", "206109", "6109"}}) {
    records.Element("PSK", Attrs({{"LLES_URAD", o.stored}, {"LVS", "5"}, {"LES_URAD", o.shown}, {"ORP", o.shown},
                                  {"LES_URAD_Z_KU_KOD", ""}, {"PSK", o.group}}));
    TPorostniSkupina* group = lhc->GetPorostniSkupinaKdyzJe();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetPropertyText("LLES_URAD"), o.stored);
    EXPECT_EQ(group->LVS, 5);
  }
  // The felling area is not emptied by the afforestation form written
  // empty after it, and the urgency comes from its two forms together.
  records.Element("ETZ", Attrs({{"ETAZ", "1"}, {"TV_NAL", "0"}, {"TO_P", "0.40"}, {"TO_P_KEV", "0.4"},
                                {"TV_NAL_HOSP", "2"}, {"TO_P_ZAL", ""}}));
  TEtaz* storey = lhc->GetEtazKdyzJe();
  ASSERT_NE(storey, nullptr);
  EXPECT_DOUBLE_EQ(storey->TO_P, 0.4);
  EXPECT_EQ(storey->TV_NAL, "2");
  EXPECT_DOUBLE_EQ(lhc->GetPorostniSkupinaKdyzJe()->GetSkup_TO_P(), 0.4);
  // The selection structure's number form.
  struct Selection {
    const char* written;
    const char* stored;
  };
  for (const Selection& v : {Selection{"0", ""}, Selection{"99", "V"}, Selection{"5", "5"}}) {
    records.Element("DRV", Attrs({{"DR_ZKR", "SM"}, {"VYB_STR", v.written}}));
    TDrevina* row = lhc->GetDrevinaKdyzJe();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->VYB_STR, v.stored) << v.written;
  }
  EXPECT_EQ(records.Failures(), 0);
  EXPECT_EQ(Shown(), "");
}

// Every urgency code read back from the two forms a storey writes of it.
TEST_F(PlanXmlRecordsTest, UrgencyCodesFromTheirTwoForms) {
  Owned<TEtaz> storey = MakeOwned<TEtaz>();
  for (const char* code : {"", "1", "2", "3", "4", "5"}) {
    for (const char* kind : {"PRO_NAL", "TV_NAL", "TO_NAL", "TVYB_NAL"}) {
      storey->SetPropertyText(kind, code);
      const std::string exchange = storey->GetPropertyText(std::string(kind) + "_XML");
      const std::string management = storey->GetPropertyText(std::string(kind) + "_HOSP");
      EXPECT_EQ(UrgencyOfForms(exchange, management), std::optional<std::string>(code)) << kind << " " << code;
    }
  }
  // A pair no code writes (another program's exchange form alone) names none.
  EXPECT_EQ(UrgencyOfForms("3", "3"), std::nullopt);
  EXPECT_EQ(UrgencyOfForms("1", ""), std::nullopt);
}

// The usual script: prepare the unit, hand over the models and the layers,
// run, finish; each by its published name.
TEST_F(PlanXmlRecordsTest, TheUsualScriptRunsByName) {
  RegisterGeometryClasses();
  RegisterForestModelClasses();
  RegisterPlanXmlReaderModule();
  answer = 0;  // "Ano"
  const std::string plan = WritePlan(
      "<LHC LHC_KOD=\"611001\" LHC_NAZ=\"Skript\"><ODD ODD=\"3\"><DIL DIL=\"a\"><POR POR=\"1\">"
      "<PSK PSK=\"1\"><PSK_OBRAZ><MP><P><L><B S=\"10$10\"/><B S=\"20$10\"/><B S=\"20$20\"/>"
      "<B S=\"10$10\"/></L></P></MP></PSK_OBRAZ><ETZ ETAZ=\"1\" VEK=\"35\" ZAKM=\"8\"/></PSK>"
      "</POR></DIL></ODD>"
      "<KLO L_=\"HRANICE\" LIN_DRUH=\"2100\"><KLO_OBRAZ><L><B S=\"1$1\"/><B S=\"2$2\"/></L></KLO_OBRAZ></KLO>"
      "</LHC>");
  const std::string file = src.Root() + "/import.zof";
  std::ofstream(file, std::ios::binary)
      << "nastroj : TLHC_XMLLoader\r\n"
         "text : STRING\r\n"
         "ACTIVEELEMENT = WORLD.ObjectModel.DATA\r\n"
         "CREATEELEMENT(gis_ForestModel, LHC)\r\n"
         "CREATEELEMENT(gis_ParcelModel, KATASTR)\r\n"
         "CREATEELEMENT(OwnerEntity, VRSTVY)\r\n"
         "nastroj = CREATE(TLHC_XMLLoader, ImportXML)\r\n"
         "nastroj.PripravLesniCelekZAdresare = '"
      << src.Data()
      << "'\r\n"
         "nastroj.LHCModel = WORLD.ObjectModel.DATA.LHC\r\n"
         "nastroj.ParcelModel = WORLD.ObjectModel.DATA.KATASTR\r\n"
         "nastroj.Layers = WORLD.ObjectModel.DATA.VRSTVY\r\n"
         "nastroj.FileName = '"
      << plan
      << "'\r\n"
         "nastroj.DOIT()\r\n"
         "nastroj.UkonciLesniCelek = 'True'\r\n"
         "text = nastroj.Souhrn\r\n"
         "WORLD.ObjectModel.DATA.VRSTVY.Name = text\r\n"
         "nastroj.FREE()\r\n";
  testing::ScriptWorld script;
  script.One("CALL(" + file + ")");
  // The fixture's program folder has no cadastral code list: said, and
  // nothing else.
  EXPECT_EQ(Shown().find("Chyba"), std::string::npos) << Shown();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(src.RowCount("ODDELENI.DB"), 1);
  EXPECT_EQ(src.RowCount("LHC.DB"), 1);
  TElement* lhc = script.data->FindElementByName("LHC");
  ASSERT_NE(lhc, nullptr);
  TElement* areas = script.data->GetElement(2)->AsEntity()->FindElementByName("ARE_DET");
  ASSERT_NE(areas, nullptr);
  ASSERT_EQ(areas->AsEntity()->GetCount(), 1);
  auto* group = areas->AsEntity()->GetElement(0)->As<Tgis_PorostniSkupina>();
  ASSERT_NE(group, nullptr);
  EXPECT_NE(group->GetGeometry(), nullptr);
  ASSERT_NE(group->Get_LHC(), nullptr);
  EXPECT_GE(lhc->AsEntity()->IndexOf(group->Get_LHC()), 0);
  // The closing report's counts, here kept as the layers' name. The rows
  // written are the tables' rows: the unit, the compartment, the
  // sub-compartment, the stand, the stand group with its note row, the
  // storey.
  ASSERT_EQ(script.data->GetCount(), 3);
  EXPECT_EQ(script.data->GetElement(2)->GetName(),
            "oddělení 1, porostních skupin 1, částí parcel 0, záznamů s chybou 0, odmítnutých hodnot 0; "
            "do inventáře zapsáno záznamů 7; prvky ve vrstvách: HRANICE 1");
  EXPECT_EQ(src.RowCount("PS_POZN.DB"), 1);
}

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

// A damage degree goes into the table in percent, ten times the file's
// value: a value the table's column cannot hold is refused with its line
// and counted, the others are taken.
TEST_F(PlanXmlRecordsTest, ADamageDegreeBeyondTheTableIsRefusedWithItsLine) {
  struct Case {
    const char* degree;
    int32_t stored;
    bool refused;
  };
  for (const Case& c : {Case{"3", 30, false}, Case{"3276", 32760, false}, Case{"3277", 0, true},
                        Case{"300000000", 0, true}}) {
    SCOPED_TRACE(c.degree);
    services.ui.Clear();
    answer = 0;
    auto tool = MakeOwned<TLHC_XMLLoader>();
    tool->SetPripravLesniCelekZAdresare(src.Data());
    ASSERT_NE(tool->GetLesniCelek(), nullptr);
    tool->FileName = WritePlan(std::string("\r\n<LHC LHC_KOD=\"1\">\r\n<ODD ODD=\"1\"><DIL DIL=\"A\"><POR POR=\"a\">"
                                           "<PSK PSK=\"1\"><ETZ ETAZ=\"1\"><DRV DR_ZKR=\"SM\" ZAST=\"100\">\r\n"
                                           "<POS POSKOZ_D=\"26\" POSKOZ_R=\"") +
                               c.degree + "\"/></DRV></ETZ></PSK></POR></DIL></ODD></LHC>");
    tool->DoIt();
    TPoskozeni* damage = tool->GetLesniCelek()->GetLHC()->GetPoskozeniKdyzJe();
    ASSERT_NE(damage, nullptr);
    EXPECT_EQ(damage->POSKOZ_R, c.stored);
    EXPECT_EQ(tool->Records()->ValuesRefused(), c.refused ? 1 : 0);
    const std::string said = Shown();
    if (c.refused)
      EXPECT_NE(said.find(std::string("řádek 5: prvek POS, POSKOZ_R \"") + c.degree + "\" leží mimo rozsah 0 až 3276"),
                std::string::npos)
          << said;
    else
      EXPECT_EQ(said.find("POSKOZ_R"), std::string::npos) << said;
    tool->SetUkonciLesniCelek(true);
    EXPECT_NE(tool->GetSouhrn().find(c.refused ? "odmítnutých hodnot 1;" : "odmítnutých hodnot 0;"),
              std::string::npos)
        << tool->GetSouhrn();
  }
  // Set by any other way, the degree is refused the same.
  TPoskozeni row;
  EXPECT_THROW(row.SetPOSKOZ_R10(300000000), std::exception);
  EXPECT_EQ(row.POSKOZ_R, 0);
}

}  // namespace
}  // namespace sulka
