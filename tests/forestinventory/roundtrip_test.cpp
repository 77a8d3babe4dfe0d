// A Kev 98 unit read into the records and written back with nothing
// changed comes back as it was: every table of the data folder, row by row
// under its primary key, value by value as the table engine reads it (an
// empty field stays empty, a number keeps its stored digits, a row keeps
// its identity and the counters of ID.DB stay where they were).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/owned.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/reader.h"
#include "forestdata/inventory/kev98/writer.h"
#include "forestdata/records/model/records.h"
#include "sourcefixture.h"
#include "tablecompare.h"
#include "support/forestinventory/kevunit.h"
#include "support/platform/headlessservices.h"
#include "tables/table.h"
#include "tables/tablefiles.h"
#include "tables/value.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using testing::Differences;
using testing::KeyedTable;
using testing::ReadKeyed;

const fs::path kSample = fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "kev98";

void CopyInto(const fs::path& from, const std::string& to) {
  for (const auto& entry : fs::directory_iterator(to)) fs::remove_all(entry.path());
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

struct Unit {
  Owned<TLHC> lhc = MakeOwned<TLHC>();
  std::vector<Owned<TOddeleni>> odds;
};

// Reads the unit, empties its folder and writes the unit back, as a
// transfer with nothing ticked does.
void ReadAndWriteBack(bool bezBarev) {
  TOvr98 dm;
  Unit u;
  dm.TB_LHC->First();
  NactiLHC_DB98(*u.lhc, dm);
  dm.TB_ODD->First();
  while (!dm.TB_ODD->Eof()) {
    TOddeleni* odd = nullptr;
    NactiOddeleni_DB98(odd, dm, bezBarev);
    u.odds.emplace_back(odd);
  }
  ASSERT_TRUE(dm.VymazZdroj(false));
  dm.TB_LHC->First();
  UlozLHC_DB98(*u.lhc, dm);
  for (auto& odd : u.odds) UlozOddeleni_DB98(*odd, dm, bezBarev);
}

class KevRoundTrip : public ::testing::Test {
 protected:
  // The sample unit in the fixture's folders, and a copy of its data
  // folder as it was.
  void UseSample() {
    CopyInto(kSample / "ZDROJ", source.Data());
    CopyInto(kSample / "PHS", source.Phs());
    before = source.Root() + "/before";
    fs::create_directories(before);
    CopyInto(source.Data(), before);
  }
  void KeepBefore() {
    before = source.Root() + "/before";
    fs::create_directories(before);
    CopyInto(source.Data(), before);
  }
  // One column of one table before and after, row by row under the key.
  std::string Column(const std::string& file, const std::string& column, bool afterRoundTrip) const {
    const KeyedTable t = ReadKeyed((fs::path(afterRoundTrip ? source.Data() : before) / file).string());
    std::string out;
    for (const auto& [key, values] : t.Rows) {
      auto it = values.find(AsciiUpperCase(column));
      out += "[" + key + "] " + (it == values.end() ? "<no column>" : it->second) + "\n";
    }
    return out;
  }

  ScopedHeadlessServices services;
  KevSourceFixture source;
  std::string before;
};

TEST_F(KevRoundTrip, TheSampleUnitComesBackTableByTableKeyByKey) {
  UseSample();
  ReadAndWriteBack(false);
  EXPECT_EQ(Differences(before, source.Data()), "");
}

// Without the colour columns (the switch of a forest unit converted into
// Kev 98 tables) the colours are not the records' to change: they stay.
TEST_F(KevRoundTrip, TheSampleUnitComesBackWithoutColourColumns) {
  UseSample();
  ReadAndWriteBack(true);
  EXPECT_EQ(Differences(before, source.Data()), "");
}

// The unit the tests generate: every kind of row, colours of every code,
// notes of several lines, damage, afforestation, paired species.
TEST_F(KevRoundTrip, AGeneratedUnitComesBackTableByTableKeyByKey) {
  WriteKevUnit(source.Data(), source.Phs(), KevUnitShape{});
  KeepBefore();
  ReadAndWriteBack(false);
  // The stand-group table posts an empty designation as "vv", as the data
  // module does with every group it posts.
  EXPECT_EQ(Differences(before, source.Data(), {"PS.DB PSK"}), "");
}

// The values a round trip of the sample has been seen to change, one row
// each: the column keeps every row's value under its key.
struct SampleColumn {
  const char* file;
  const char* column;
};

void PrintTo(const SampleColumn& c, std::ostream* os) { *os << c.file << " " << c.column; }

class KevRoundTripColumns : public KevRoundTrip, public ::testing::WithParamInterface<SampleColumn> {};

TEST_P(KevRoundTripColumns, KeepsTheColumn) {
  UseSample();
  ReadAndWriteBack(false);
  const SampleColumn& c = GetParam();
  EXPECT_EQ(Column(c.file, c.column, true), Column(c.file, c.column, false));
}

INSTANTIATE_TEST_SUITE_P(
    SampleFaults, KevRoundTripColumns,
    ::testing::Values(SampleColumn{"LHC.DB", "LHC_KOD_ID"},       // the unit's code identity
                      SampleColumn{"PS.DB", "MAJ_KOD"},           // the stand group's owner
                      SampleColumn{"ETAZ.DB", "PROC_HS"},         // the management set's share
                      SampleColumn{"ETAZ.DB", "ETAZ"},            // the storey's key text
                      SampleColumn{"DREVINA.DB", "DR_ZAS_CELK"},  // a volume with a fraction
                      SampleColumn{"POR_POZN.DB", "ID"},          // the note rows' identities
                      SampleColumn{"POROST.DB", "KATEGORIE"},     // the stand's category number
                      SampleColumn{"POROST.DB", "KTG_STR"},       // the stand's category text
                      SampleColumn{"NAVRH.DB", "N_DRUH_VYKONU"},  // no proposal row added or lost
                      SampleColumn{"ID.DB", "ID"}),               // the identity counters
    [](const ::testing::TestParamInfo<SampleColumn>& info) {
      std::string name = std::string(info.param.file) + "_" + info.param.column;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// --- a small unit made in the test -------------------------------------------------------------

// Compartment 1 / "a" / "1" with its own special status 3, a stand group
// keyed " 1 " (blanks stored), storey "1" whose felling method is stored
// as "0", species SM with a volume of 16.8 and damage 3, BK without
// values, an afforestation of kind 2, and empty numbers here and there.
void AddSmallStand(KevSourceFixture& source) {
  source.AddRow("LHC.DB", {{"ID", 1.0}, {"LHC_KOD", 312.0}, {"LHC_NAZ", std::string("Hájenka Žďár")},
                           {"LHC_KOD_ID", int64_t{611001}}});
  source.AddRow("ODDELENI.DB", {{"VAZBA", 1.0}, {"ID", 7.0}, {"ODD", int64_t{1}}});
  source.AddRow("DILEC.DB", {{"VAZBA", 7.0}, {"ID", 8.0}, {"DIL", std::string("a")}});
  source.AddRow("POROST.DB", {{"VAZBA", 8.0}, {"ID", 9.0}, {"POR", std::string("1")}, {"ZVL_STATUS", 3.0},
                              {"KATEGORIE", int64_t{10}}, {"Ktg_str", std::string("10a")}, {"MAJ_KOD", 1.0}});
  source.AddRow("PREKRYV.DB", {{"VAZBA", 9.0}, {"ID", 4.0}, {"Ktg_str", std::string("10a")}});
  source.AddRow("POR_POZN.DB", {{"VAZBA", 9.0}, {"ID", 21.0}, {"POZNAMKA", std::string("Kůrovec.")}});
  source.AddRow("POR_POZN.DB", {{"VAZBA", 9.0}, {"ID", 22.0}, {"POZNAMKA", std::string("Vítr.")}});
  source.AddRow("PS.DB", {{"VAZBA", 9.0}, {"ID", 11.0}, {"PSK", std::string(" 1 ")}, {"MAJ_KOD", 1.0},
                          {"PSK_P", 2.5}});
  source.AddRow("ETAZ.DB", {{"VAZBA", 11.0}, {"ID", 12.0}, {"ETAZ", std::string("1")}, {"TO_ZPUSOB", std::string("0")},
                            {"PROC_HS", int64_t{100}}, {"HS", int64_t{45}}});
  source.AddRow("DREVINA.DB", {{"VAZBA", 12.0}, {"ID", 13.0}, {"DR_ZKR", std::string("SM")}, {"ZAST", int64_t{70}},
                               {"DR_ZAS_CELK", 16.8}});
  source.AddRow("DREVINA.DB", {{"VAZBA", 12.0}, {"ID", 14.0}, {"DR_ZKR", std::string("BK")}, {"ZAST", int64_t{30}}});
  source.AddRow("POSKOZ.DB", {{"Vazba", 13.0}, {"Druh_poskozeni", int64_t{3}}, {"Stupen_poskozeni", int64_t{20}}});
  source.AddRow("NAVRH.DB", {{"Vazba", 12.0}, {"ID", 30.0}, {"N_Druh_vykonu", int64_t{2}},
                             {"N_Zkratka_dreviny", std::string("BK")}, {"N_Plocha", 0.25}});
  for (const auto& [name, n] : std::vector<std::pair<const char*, double>>{
           {"ODDELENI", 7}, {"DILEC", 8}, {"POROST", 9}, {"PREKRYV", 4}, {"POR_POZN", 22}, {"PS", 11},
           {"ETAZ", 12}, {"DREVINA", 14}, {"NAVRH", 30}})
    source.AddRow("ID.DB", {{"Tabulka", std::string(name)}, {"ID", n}});
}

struct ReadUnit {
  std::unique_ptr<TOvr98> dm = std::make_unique<TOvr98>();
  Unit u;
  ReadUnit() {
    dm->TB_LHC->First();
    NactiLHC_DB98(*u.lhc, *dm);
    dm->TB_ODD->First();
    while (!dm->TB_ODD->Eof()) {
      TOddeleni* odd = nullptr;
      NactiOddeleni_DB98(odd, *dm, false);
      u.odds.emplace_back(odd);
    }
  }
  void WriteBack() {
    ASSERT_TRUE(dm->VymazZdroj(false));
    dm->TB_LHC->First();
    UlozLHC_DB98(*u.lhc, *dm);
    for (auto& odd : u.odds) UlozOddeleni_DB98(*odd, *dm, false);
  }
  TPorost& Stand() { return *u.odds.front()->GetDilecAt(0)->GetPorostAt(0); }
  TPorostniSkupina& Group() { return *Stand().GetPorostniSkupinaAt(0); }
  TEtaz& Storey() { return *Group().GetEtazAt(0); }
  TDrevina& Species(int i) { return *static_cast<TDrevina*>(Storey().GetDrevinaMN()->GetElement(i)); }
};

TEST_F(KevRoundTrip, ReadingKeepsWhatEachRecordWasReadAs) {
  AddSmallStand(source);
  ReadUnit r;
  // The group's key text as the table holds it.
  EXPECT_EQ(r.Group().Puvodni_oznaceni, " 1 ");
  EXPECT_FALSE(r.Group().GetBylNoveVytvoren());
  // A damage row read is a damage the source has, designated by its kind.
  TPoskozeniMN* damage = r.Species(0).GetPoskozeniMN();
  ASSERT_EQ(damage->GetPocetPrvku(), 1);
  auto* d = dynamic_cast<TPoskozeni*>(damage->GetElement(0));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Puvodni_oznaceni, "3");
  EXPECT_FALSE(d->GetBylNoveVytvoren());
  // An afforestation is designated by its kind, not by its species.
  ASSERT_EQ(r.Storey().GetZalesneniMN()->GetPocetPrvku(), 1);
  EXPECT_EQ(dynamic_cast<TObecnyLesniPrvek*>(r.Storey().GetZalesneniMN()->GetElement(0))->Puvodni_oznaceni, "2");
  // The status of the stand row's own column is the stand's.
  ASSERT_EQ(r.Stand().GetZvlStMN()->GetPocetPrvku(), 1);
  auto* status = dynamic_cast<TZvlSt*>(r.Stand().GetZvlStMN()->GetElement(0));
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->Z_Porostu);
}

TEST_F(KevRoundTrip, ASmallUnitComesBackKeyByKey) {
  AddSmallStand(source);
  KeepBefore();
  {
    ReadUnit r;
    r.WriteBack();
  }
  EXPECT_EQ(Differences(before, source.Data()), "");
  // A storey whose felling method is stored as "0" has no felling: its
  // species get no felling rows, and no identity is given out for them.
  EXPECT_EQ(source.RowCount("NAVRH.DB"), 1);
  EXPECT_EQ(source.Counter("NAVRH"), 30);
}

// What the records change is written; what they do not stays as stored.
TEST_F(KevRoundTrip, ValuesChangedInTheRecordsAreWrittenTheRestStays) {
  AddSmallStand(source);
  KeepBefore();
  {
    ReadUnit r;
    r.Storey().VEK = 55;
    r.Species(1).ZAST = 40;
    r.Stand().POR_TEXT.push_back("Nový řádek.");
    // A species made in the program gets a fresh identity.
    r.Storey().GetDrevinaMN()->SetNovyPrvekVzdy("JD");
    auto* jd = dynamic_cast<TDrevina*>(r.Storey().GetDrevinaMN()->GetAktualniPrvek());
    jd->SetDR_ZKR("JD");
    jd->ZAST = 10;
    r.WriteBack();
  }
  const std::string d = Differences(before, source.Data());
  EXPECT_NE(d.find("ETAZ.DB [VAZBA=11, ID=12] VEK: <empty> -> 55"), std::string::npos) << d;
  EXPECT_NE(d.find("DREVINA.DB [VAZBA=12, ID=14] ZAST: 30 -> 40"), std::string::npos) << d;
  EXPECT_NE(d.find("DREVINA.DB [VAZBA=12, ID=15]: row added"), std::string::npos) << d;
  EXPECT_NE(d.find("POR_POZN.DB [VAZBA=9, ID=23]: row added"), std::string::npos) << d;
  // The volume nobody changed keeps its digits; the empty fields stay empty.
  EXPECT_EQ(d.find("DR_ZAS_CELK"), std::string::npos) << d;
  EXPECT_EQ(d.find("ETAZ.DB [VAZBA=11, ID=12] OBMYTI"), std::string::npos) << d;
  EXPECT_EQ(source.Counter("DREVINA"), 15);
}

// An identity a row of the target has already is never given twice: the
// record written a second time gets fresh ones.
TEST_F(KevRoundTrip, AKeptIdentityTakenInTheTargetGivesWayToAFreshOne) {
  AddSmallStand(source);
  ReadUnit r;
  r.WriteBack();
  UlozOddeleni_DB98(*r.u.odds.front(), *r.dm, false);
  r.dm->PostAZavriTabulky();
  for (const char* file : {"ODDELENI.DB", "DILEC.DB", "POROST.DB", "PS.DB", "ETAZ.DB", "DREVINA.DB", "POR_POZN.DB"}) {
    SCOPED_TRACE(file);
    const KeyedTable t = ReadKeyed((fs::path(source.Data()) / file).string());
    std::set<std::string> ids;
    for (const auto& [key, values] : t.Rows) EXPECT_TRUE(ids.insert(values.at("ID")).second) << key;
  }
  EXPECT_EQ(source.Counter("DREVINA"), 16);
}


}  // namespace
}  // namespace sulka
