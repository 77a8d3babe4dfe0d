// A Kev 98 unit read into the records and written back with nothing
// changed comes back as it was: every table of the data folder, row by row
// under its primary key, value by value as the table engine reads it (an
// empty field stays empty, a number keeps its stored digits, a row keeps
// its identity and the counters of ID.DB stay where they were).

#include <gtest/gtest.h>

#include <algorithm>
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
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/schema.h"
#include "forestdata/inventory/kev98/reader.h"
#include "forestdata/inventory/kev98/writer.h"
#include "forestdata/inventory/tools/convertlesnicelek.h"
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
using testing::Exact;
using testing::KeyedTable;
using testing::ReadKeyed;

const fs::path kRoundTripSample = fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "kev98";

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
    CopyInto(kRoundTripSample / "ZDROJ", source.Data());
    CopyInto(kRoundTripSample / "PHS", source.Phs());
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


// --- a unit converted into another folder ---------------------------------------------------

// A table's column by its name, case ignored; -1 when it has none.
int ColumnOf(const TableFileContent& t, std::string_view name) {
  for (size_t i = 0; i < t.Defs.size(); ++i)
    if (SameTextAscii(t.Defs[i].Name, name)) return int(i);
  return -1;
}

int64_t Whole(const TableValue& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
  return -1;
}

std::string TextOf(const TableValue& v) {
  if (const auto* t = std::get_if<TableText>(&v)) return TrimSpaces(*t);
  return Exact(v);
}

// The counters of ID.DB by their key.
std::map<std::string, int64_t> Counters(const std::string& folder) {
  const TableFileContent t = ReadTableFile(KevTablePath(folder, "ID.DB"));
  std::map<std::string, int64_t> out;
  for (const auto& row : t.Rows)
    out[TextOf(row[size_t(ColumnOf(t, "Tabulka"))])] = Whole(row[size_t(ColumnOf(t, "ID"))]);
  return out;
}

// The tables of the records below the unit row: the parent, the column
// that names a row under it (none for rows that only hang there), and the
// identity name (none for a row without an identity of its own).
struct RecordTable {
  const char* file;
  const char* parent;
  const char* key;
  const char* identity;
};
constexpr RecordTable kRecordTables[] = {
    {"ODDELENI.DB", nullptr, "ODD", "ODDELENI"},   {"DILEC.DB", "ODDELENI.DB", "DIL", "DILEC"},
    {"POROST.DB", "DILEC.DB", "POR", "POROST"},    {"POR_POZN.DB", "POROST.DB", nullptr, "POR_POZN"},
    {"PREKRYV.DB", "POROST.DB", nullptr, "PREKRYV"}, {"ZvlSt.DB", "POROST.DB", nullptr, "ZVL_STATUT"},
    {"BEZLESI.DB", "POROST.DB", nullptr, "BEZLESI"}, {"JINE_POZ.DB", "POROST.DB", nullptr, "JINE_POZ"},
    {"OST_POZ.DB", "POROST.DB", nullptr, "OST_POZ"}, {"PS.DB", "POROST.DB", "PSK", "PS"},
    {"PS_POZN.DB", "PS.DB", nullptr, "PS_POZN"},     {"ETAZ.DB", "PS.DB", "ETAZ", "ETAZ"},
    {"DREVINA.DB", "ETAZ.DB", "DR_ZKR", "DREVINA"},  {"NAVRH.DB", "ETAZ.DB", nullptr, "NAVRH"},
    {"POSKOZ.DB", "DREVINA.DB", nullptr, nullptr},
};

// Every row of the record tables by the path of keys of the rows it hangs
// under ("1/a/b/1" for a storey), as "file path" lines; the rows of a
// keyed level add their own key to the path of their children.
std::multiset<std::string> RowsUnderTheirParents(const std::string& folder) {
  std::map<std::string, std::map<int64_t, std::string>> paths;
  std::multiset<std::string> out;
  for (const RecordTable& r : kRecordTables) {
    const TableFileContent t = ReadTableFile(KevTablePath(folder, r.file));
    const int vazba = ColumnOf(t, "VAZBA"), id = ColumnOf(t, "ID"), key = r.key ? ColumnOf(t, r.key) : -1;
    for (const auto& row : t.Rows) {
      std::string path;
      if (r.parent) {
        const auto& parents = paths[r.parent];
        auto it = parents.find(Whole(row[size_t(vazba)]));
        path = it == parents.end() ? "<no parent>" : it->second;
      }
      out.insert(std::string(r.file) + " " + path);
      if (key >= 0) paths[r.file][Whole(row[size_t(id)])] = path + "/" + TextOf(row[size_t(key)]);
    }
  }
  return out;
}

class KevConvertInto : public KevRoundTrip {
 protected:
  // The source: the generated unit, its first stand with a note of three
  // lines numbered 0, 1, 2 as Kev writes them, its damage rows with an
  // identity they should not have.
  void MakeSource() {
    KevUnitShape s;
    s.Compartments = 2;
    s.StandGroups = 2;
    WriteKevUnit(source.Data(), source.Phs(), s);
    const std::string notes = KevTablePath(source.Data(), "POR_POZN.DB");
    TableFileContent n = ReadTableFile(notes);
    const int vazba = ColumnOf(n, "VAZBA"), id = ColumnOf(n, "ID"), text = ColumnOf(n, "POZNAMKA");
    const TableValue firstStand = n.Rows.front()[size_t(vazba)];
    std::erase_if(n.Rows, [&](const auto& row) { return Whole(row[size_t(vazba)]) == Whole(firstStand); });
    for (int line = 0; line < 3; ++line) {
      std::vector<TableValue> row(n.Defs.size());
      row[size_t(vazba)] = firstStand;
      row[size_t(id)] = TableValue(double(line));
      row[size_t(text)] = TableValue(TableText(kLines[line]));
      n.Rows.push_back(row);
    }
    WriteTableFile(notes, n);
    const std::string damage = KevTablePath(source.Data(), "POSKOZ.DB");
    TableFileContent d = ReadTableFile(damage);
    for (auto& row : d.Rows) row[size_t(ColumnOf(d, "ID"))] = TableValue(int64_t(77));
    WriteTableFile(damage, d);
  }
  static constexpr const char* kLines[] = {"První řádek poznámky.", "Druhý řádek.", "Třetí řádek."};
};

// Into another folder every row is new: its identity continues the
// target's counters in writing order, the note lines are numbered from 0
// under their stand in their order, damage rows have no identity, and the
// unit the folder held goes.
TEST_F(KevConvertInto, AnotherFolderGetsNewRowsUnderTheirParents) {
  MakeSource();
  struct Case {
    const char* name;
    int64_t counters;  // every counter of the target's ID.DB; -1: as its unit left them, 0: no counter rows
  };
  const Case cases[] = {{"counters as the older unit left them", -1},
                        {"counters far above the source's identities", 900},
                        {"an ID.DB without counters", 0}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string root = source.Root() + "/cil" + std::to_string(n++);
    const std::string out = root + "/ZDROJ";
    fs::create_directories(out);
    KevUnitShape older;
    older.Compartments = 1;
    older.Stands = 1;
    WriteKevUnit(out, root + "/PHS", older);
    if (c.counters >= 0) {
      TableFileContent id = ReadTableFile(KevTablePath(out, "ID.DB"));
      if (c.counters == 0) id.Rows.clear();
      for (auto& row : id.Rows) row[size_t(ColumnOf(id, "ID"))] = TableValue(double(c.counters));
      WriteTableFile(KevTablePath(out, "ID.DB"), id);
    }
    const std::map<std::string, int64_t> countersBefore = Counters(out);
    {
      Owned<TConvertLesniCelek> tool = MakeOwned<TConvertLesniCelek>();
      tool->KEVDirectory = source.Data();
      tool->KEVOutputDirectory = out;
      tool->DoIt();
    }
    // Every row under its written parent, and nothing of the older unit.
    // A stand group gets its note row, and every species of a storey with
    // a thinning its proposal row, whether the source had them or not.
    std::multiset<std::string> written = RowsUnderTheirParents(out), read = RowsUnderTheirParents(source.Data());
    for (const auto& row : written) EXPECT_EQ(row.find("<no parent>"), std::string::npos) << row;
    auto without = [](std::multiset<std::string> rows) {
      std::erase_if(rows, [](const std::string& r) { return r.starts_with("PS_POZN.DB ") || r.starts_with("NAVRH.DB "); });
      return rows;
    };
    EXPECT_EQ(without(written), without(read));
    EXPECT_EQ(ReadTableFile(KevTablePath(out, "PS_POZN.DB")).Rows.size(), ReadTableFile(KevTablePath(out, "PS.DB")).Rows.size());
    // Fresh identities continuing each counter, the counters advanced.
    const std::map<std::string, int64_t> countersAfter = Counters(out);
    for (const RecordTable& r : kRecordTables) {
      SCOPED_TRACE(r.file);
      const TableFileContent t = ReadTableFile(KevTablePath(out, r.file));
      const int id = ColumnOf(t, "ID");
      if (!r.identity) {
        for (const auto& row : t.Rows) EXPECT_TRUE(IsNull(row[size_t(id)]));
        continue;
      }
      const std::string key = KevIdentityKey(r.identity);
      const int64_t from = countersBefore.count(key) ? countersBefore.at(key) : 0;
      EXPECT_EQ(countersAfter.count(key) ? countersAfter.at(key) : 0, from + int64_t(t.Rows.size()));
      if (std::string_view(r.file) == "POR_POZN.DB") continue;
      std::vector<int64_t> ids;
      for (const auto& row : t.Rows) ids.push_back(Whole(row[size_t(id)]));
      std::sort(ids.begin(), ids.end());
      for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], from + 1 + int64_t(i));
    }
    // In writing order: the compartments as the source gives them.
    const TableFileContent odd = ReadTableFile(KevTablePath(out, "ODDELENI.DB"));
    std::map<int64_t, std::string> byId;
    for (const auto& row : odd.Rows) byId[Whole(row[size_t(ColumnOf(odd, "ID"))])] = TextOf(row[size_t(ColumnOf(odd, "ODD"))]);
    std::string order;
    for (const auto& [id, number] : byId) order += number + " ";
    EXPECT_EQ(order, "1 2 ");
    // The note lines of each stand numbered 0, 1, 2 ... in their order.
    const TableFileContent notes = ReadTableFile(KevTablePath(out, "POR_POZN.DB"));
    std::map<int64_t, std::vector<std::pair<int64_t, std::string>>> lines;
    for (const auto& row : notes.Rows)
      lines[Whole(row[size_t(ColumnOf(notes, "VAZBA"))])].push_back(
          {Whole(row[size_t(ColumnOf(notes, "ID"))]), TextOf(row[size_t(ColumnOf(notes, "POZNAMKA"))])});
    bool threeLines = false;
    for (auto& [stand, rows] : lines) {
      std::sort(rows.begin(), rows.end());
      for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].first, int64_t(i));
      if (rows.size() == 3) {
        threeLines = true;
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(rows[i].second, kLines[i]);
      }
    }
    EXPECT_TRUE(threeLines);
  }
}

// A conversion run twice into one folder writes what one run wrote (row by
// row under its parents; the identities continue the folder's counters);
// and the unit it wrote, read and written back, comes back as it was.
TEST_F(KevConvertInto, ARunTwiceWritesWhatOneRunWroteAndItComesBack) {
  MakeSource();
  const std::string root = source.Root() + "/cil";
  const std::string out = root + "/ZDROJ";
  fs::create_directories(out);
  KevUnitShape older;
  older.Compartments = 1;
  WriteKevUnit(out, root + "/PHS", older);
  const auto convert = [&] {
    Owned<TConvertLesniCelek> tool = MakeOwned<TConvertLesniCelek>();
    tool->KEVDirectory = source.Data();
    tool->KEVOutputDirectory = out;
    tool->DoIt();
  };
  convert();
  const std::string once = source.Root() + "/jednou";
  fs::create_directories(once);
  CopyInto(out, once);
  convert();
  EXPECT_EQ(RowsUnderTheirParents(out), RowsUnderTheirParents(once));
  // Written, read, written again.
  const std::string written = source.Root() + "/zapsano";
  fs::create_directories(written);
  CopyInto(out, written);
  source.SetGmr("DATA", "PATH=" + out);
  ReadAndWriteBack(false);
  EXPECT_EQ(Differences(written, out), "");
}

// Beside it, a write back into the unit's own folder keeps the note's
// rows with their identities, line 0 included.
TEST_F(KevConvertInto, TheOwnFolderKeepsTheNoteLinesAndTheirIdentities) {
  MakeSource();
  KeepBefore();
  ReadAndWriteBack(false);
  EXPECT_EQ(Differences(before, source.Data(), {"PS.DB PSK"}), "");
}


}  // namespace
}  // namespace sulka

