// The table synchronisations run over small generated dBASE and Paradox
// tables against models built in code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <algorithm>
#include <unistd.h>

#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/files/objectfile.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/tablesync.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka::testing {

// Runs SynchronizeParcels, SynchronizeOwners, SynchronizeForest and the column type check against
// tables of a few rows, and compares the returned counts, the model and the protocol lines with
// what the rows should give. A test builds its model, fills the table through MakeTable, runs the
// synchronisation and then calls Protocol. The lines travel as messages to the world's main tool,
// the class below, which keeps the texts with the protocol code and marks each message handled.
// Protocol pumps the messages first and empties the list, so each call gives the lines since the
// one before.
class TSyncProtocolSeen : public TTechnology {
  SULKA_CLASS(TSyncProtocolSeen, TTechnology)
 public:
  TSyncProtocolSeen() = default;
  std::vector<std::string> lines;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    // The cast gives null for other kinds of message, so the code is compared for text messages
    // alone.
    if (auto* t = msg->As<TFenraTextMessage>(); t && t->Message == CodeOf(MessageCode::ProtocolText))
      lines.push_back(t->Text);
    handled = true;
  }
};
SULKA_DEFINE_CLASS(TSyncProtocolSeen, "T_TestTableSync") {}

namespace {

using Row = std::vector<std::string>;

// The parameter is the extension of the table file, which decides the kind of table MakeTable
// creates. Each test therefore has to hold for both kinds.
class TableSyncTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // The process number keeps test processes running side by side out of each other's folders.
    std::string name = std::string("sulka_tablesync_") + std::to_string(::getpid()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The name of a parameterised test contains a slash before its index, which would otherwise
    // split the folder name into two levels.
    std::replace(name.begin(), name.end(), '/', '_');
    folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(folder);
    world = new TWorld();
    main = new TSyncProtocolSeen();
    world->SetMainTool(main);
    tool = new TSynchronize_Table_ParcelModel();
  }
  // Messages still waiting are delivered first, while the tools are alive. The table is closed
  // before its folder is removed.
  void TearDown() override {
    services.pump.ProcessMessages();
    table.Close();
    tool->Free();
    for (TElement* e : made) e->Free();
    world->Free();
    std::filesystem::remove_all(folder);
  }
  // A table of the kind the parameter names, with the rows given as texts.
  Table& MakeTable(const FieldDefs& defs, const std::vector<Row>& rows) {
    table.SetDatabaseName(folder.string());
    table.SetTableName(std::string("rows.") + GetParam());
    table.CreateTable(defs);
    table.Open();
    for (const Row& r : rows) {
      table.Append();
      for (size_t i = 0; i < r.size(); ++i)
        if (!r[i].empty()) table.FieldAt(static_cast<int>(i)).SetAsString(r[i]);
      table.Post();
    }
    return table;
  }
  std::vector<std::string> Protocol() {
    services.pump.ProcessMessages();
    std::vector<std::string> out;
    out.swap(main->lines);
    return out;
  }
  // Compares whole lines, leading blanks included; a part of a line does not match.
  bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // The object file of an element, as bytes.
  std::string Saved(TElement* e) {
    // Each call overwrites the same file, so nothing but the contents can differ between two
    // results of the same element.
    const auto path = folder / "model.fnr";
    auto* save = new TSave();
    save->SetPropertyText("FileName", path.string());
    save->SetInput(e);
    save->DoIt();
    save->Free();
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take the bytes as they are, blanks and line ends included, which a
    // comparison byte for byte needs.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Area 600001 with parcels 10/0 (parts PK 5/1 twice, 6/0) and 11/0 (one
  // part PK 0/0), and area 600002 with nothing.
  Tgis_ParcelModel* ParcelModel() {
    // Handed to made at once, so that TearDown frees the model even when an assertion ends the
    // test early.
    auto* m = new Tgis_ParcelModel();
    made.push_back(m);
    Tgis_Katastr* k = m->FindOrCreateKatastr(600001);
    k->Nazev = "Vranov";
    m->FindOrCreateKatastr(600002);
    Tgis_Parcela* p = k->FindOrCreateParcela(10, 0, -1, nullptr);
    for (auto [pk, pod] : {std::pair{5, 1}, std::pair{5, 1}, std::pair{6, 0}}) {
      Tgis_ParcelaCast* c = p->NewParCast();
      c->PKCIS = pk;
      c->PKPOD = pod;
      c->SetVymera(1.0);
      // Gives the part a property set, in which a free attribute such as POZNAMKA can be stored.
      c->SetProperties(new TDynamicProperties());
    }
    k->FindOrCreateParcela(11, 0, -1, nullptr)->NewParCast();
    // Building the areas used the model's current area; the tests start with none set.
    m->SetActualKatastr(nullptr);
    return m;
  }

  std::filesystem::path folder;
  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TSyncProtocolSeen* main = nullptr;
  TSynchronize_Table_ParcelModel* tool = nullptr;
  // Elements a test creates itself; TearDown frees them, so a test must not free them too.
  std::vector<TElement*> made;
  Table table;
};

// The test rows follow this order: "600001", "10", "0", "5", "1", "77", "1.5", "a" is area 600001,
// parcel 10/0, part PK 5/1, LV 77, area 1.5 and the note "a".
const FieldDefs kParcelDefs = {{"KU_KOD", FieldType::Integer},  {"PARCIS", FieldType::Integer},
                               {"PARPOD", FieldType::Integer},  {"PKCIS", FieldType::Integer},
                               {"PKPOD", FieldType::Integer},   {"LV", FieldType::Integer},
                               {"VYMERA", FieldType::Float},    {"POZN", FieldType::String, 20}};

// Names the table column for each value. Options left empty, such as Kultura, take no part in the
// run. The free pair carries the column POZN into the attribute POZNAMKA.
ParcelSyncOptions ParcelColumns() {
  ParcelSyncOptions o;
  o.Katastr = "KU_KOD";
  o.PARCIS = "PARCIS";
  o.PARPOD = "PARPOD";
  o.PKCIS = "PKCIS";
  o.PKPOD = "PKPOD";
  o.LV = "LV";
  o.Vymera = "VYMERA";
  o.FreeName[0] = "POZNAMKA";
  o.FreeColumn[0] = "POZN";
  o.Protocol = true;
  return o;
}

TEST_P(TableSyncTest, ParcelRowsWriteTheirPartsAndReportWhatIsMissing) {
  Tgis_ParcelModel* m = ParcelModel();
  MakeTable(kParcelDefs, {{"600001", "10", "0", "5", "1", "77", "1.5", "a"},
                          {"600001", "10", "0", "9", "9", "1", "1", "b"},      // no such part
                          {"600001", "12", "0", "1", "0", "1", "1", "c"},      // no such parcel
                          {"600003", "10", "0", "5", "1", "1", "1", "d"}});    // no such area
  const ParcelSyncResult r = SynchronizeParcels(tool, table, m, nullptr, ParcelColumns());
  EXPECT_EQ(r.Rows, 4);
  // A row of an unknown area counts as a missing parcel: 12/0 of area 600001 and 10/0 of area
  // 600003.
  EXPECT_EQ(r.MissingParcels, 2);
  EXPECT_EQ(r.MissingParts, 1);
  Tgis_Katastr* k = m->FindKatastr(600001);
  Tgis_Parcela* p = k->FindParcela(10, 0, -1);
  // The second row names the same parcel with LV 1 but a part that does not exist. The 77 of the
  // first row stays, so a row without its part writes nothing to the parcel either.
  EXPECT_EQ(p->LV, 77);
  std::vector<Tgis_ParcelaCast*> parts;
  for (TElement* e : p->Children())
    if (auto* c = e->As<Tgis_ParcelaCast>()) parts.push_back(c);
  ASSERT_EQ(parts.size(), 3u);
  // Both parts of the duplicate key take the row's area; the parcel sums.
  EXPECT_DOUBLE_EQ(parts[0]->GetVymera(), 1.5);
  EXPECT_DOUBLE_EQ(parts[1]->GetVymera(), 1.5);
  EXPECT_DOUBLE_EQ(parts[2]->GetVymera(), 1.0);
  // 1.5 + 1.5 + 1.0, the third part keeping the area it was built with.
  EXPECT_DOUBLE_EQ(p->GetVymera(), 4.0);
  // The free pair writes to the found part only.
  EXPECT_EQ(parts[0]->GetPropertyText("POZNAMKA"), "a");
  EXPECT_EQ(parts[1]->GetPropertyText("POZNAMKA"), "");
  // The protocol reports both ways: "chybí v Qaru" for rows the model has no match for, "chybí v
  // DB" for parts and parcels no row named. Parcel 11 is listed as a whole, without its part.
  const auto lines = Protocol();
  EXPECT_TRUE(Has(lines, " chybí v Qaru: 600001,10/0 PK: 9/9"));
  EXPECT_TRUE(Has(lines, " chybí v Qaru: 600001,12/0"));
  EXPECT_TRUE(Has(lines, " chybí v Qaru: 600003,10/0"));
  EXPECT_TRUE(Has(lines, " Násobné části: 600001 Vranov,10 PK: 5/1 Dil: 0"));
  EXPECT_TRUE(Has(lines, " chybí v DB: 600001 Vranov,10 PK: 6 Dil: 0"));
  EXPECT_TRUE(Has(lines, " chybí v DB: 600001 Vranov,11"));
  EXPECT_EQ(lines.back(), "konec Synchronizace parcel");
}

TEST_P(TableSyncTest, CompareOnlyLeavesTheModelByteIdenticalAndListsDifferences) {
  Tgis_ParcelModel* m = ParcelModel();
  m->FindKatastr(600001);  // a cursor the run must put back
  // The first row is 0.00005 away from both parts PK 5/1, the second 0.0002 away from part 6/0. LV
  // differs from the model's 0 in the first and third rows.
  MakeTable(kParcelDefs, {{"600001", "10", "0", "5", "1", "77", "1.00005", "a"},
                          {"600001", "10", "0", "6", "0", "0", "1.0002", "b"},
                          {"600001", "11", "0", "0", "0", "5", "0", "c"}});
  const std::string before = Saved(m);
  ParcelSyncOptions o = ParcelColumns();
  o.TestOnly = true;
  o.Vymera = "VYMERA";
  SynchronizeParcels(tool, table, m, nullptr, o);
  EXPECT_EQ(Saved(m), before);
  const auto lines = Protocol();
  EXPECT_TRUE(Has(lines, "   LV: P DB 77 Qar 0"));
  EXPECT_TRUE(Has(lines, "   LV: P DB 5 Qar 0"));
  // Areas compare with a tolerance of a ten-thousandth.
  int areaLines = 0;
  // rfind with position 0 tests whether the line starts with the text; the result adds 0 or 1.
  for (const std::string& s : lines) areaLines += s.rfind("   Vymera: ", 0) == 0;
  EXPECT_EQ(areaLines, 1);  // 1.00005 equals 1.0 twice; 1.0002 does not
}

TEST_P(TableSyncTest, ColumnsOfAWrongTypeAreRefusedWithAMessage) {
  // No rows are needed, as the check looks at the column types alone.
  MakeTable({{"KU_KOD", FieldType::Date}, {"PARCIS", FieldType::Integer}}, {});
  struct Case {
    TableSyncColumn column;
    bool ok;
  };
  // A date column serves neither as a number nor as a flag. An empty column name passes, because
  // that option is not in use.
  for (const Case& c : {Case{{"ed_Katastr", "KU_KOD", TableSyncColumn::Need::Number}, false},
                        Case{{"ed_PARCIS", "PARCIS", TableSyncColumn::Need::Number}, true},
                        Case{{"ed_PUPFL", "KU_KOD", TableSyncColumn::Need::Flag}, false},
                        Case{{"ed_X", "", TableSyncColumn::Need::Number}, true}}) {
    SCOPED_TRACE(c.column.Control);
    TableSyncProblem p;
    EXPECT_EQ(CheckColumnTypes(table, {c.column}, p), c.ok);
    if (!c.ok) {
      // The problem names the control whose column is wrong, so that a caller can point at it.
      EXPECT_EQ(p.Control, c.column.Control);
      EXPECT_NE(p.Message.find("KU_KOD"), std::string::npos);
    }
  }
}

TEST_P(TableSyncTest, AMissingColumnEndsTheRunWithTheEngineError) {
  Tgis_ParcelModel* m = ParcelModel();
  MakeTable(kParcelDefs, {{"600001", "10", "0", "5", "1", "77", "1", "a"}});
  ParcelSyncOptions o = ParcelColumns();
  // The table has no column KULTURA. The engine's exception has to come through to the caller and
  // not be turned into a count or a message.
  o.Kultura = "KULTURA";
  EXPECT_THROW(SynchronizeParcels(tool, table, m, nullptr, o), EDatabaseError);
}

TEST_P(TableSyncTest, GroupAndAreaModes) {
  Tgis_ParcelModel* m = ParcelModel();
  auto* owners = new Tgis_Majitele();
  made.push_back(owners);
  // Group 3 is the only one the model holds; the rows for group 4 and for group 0 of the other
  // area find nothing.
  m->FindKatastr(600001)->FindOrCreateSkupinaParcel(3);
  MakeTable({{"KU", FieldType::Integer}, {"SKP", FieldType::Integer}, {"VL", FieldType::String, 10},
             {"NAZEV", FieldType::String, 20}},
            {{"600001", "3", "A7", "Vranov n.D."}, {"600001", "3", "B9", ""}, {"600001", "4", "0", ""},
             {"600001", "4", "0", ""}, {"600002", "0", "0", "Lesná"}});
  ParcelSyncOptions o;
  o.Mode = ParcelSyncMode::Groups;
  o.Katastr = "KU";
  // In this mode the PARCIS option names the column with the group number, and Parskukn the one
  // with the owner, who is created when not yet known.
  o.PARCIS = "SKP";
  o.Parskukn = "VL";
  o.Protocol = true;
  ParcelSyncResult r = SynchronizeParcels(tool, table, m, owners, o);
  EXPECT_EQ(r.MissingParcels, 2);  // group 4 once however many rows, and group 0 of 600002
  EXPECT_NE(owners->FindMajitel("A7"), nullptr);
  EXPECT_EQ(owners->FindMajitel("B9"), nullptr);  // a second row for a met group changes nothing
  auto lines = Protocol();
  EXPECT_TRUE(Has(lines, " Chybí v Qaru: 600001, 4"));

  // Clears all options, the protocol switch included. In the mode for areas the PARCIS option
  // names the column holding the area's name.
  o = {};
  o.Mode = ParcelSyncMode::Areas;
  o.Katastr = "KU";
  o.PARCIS = "NAZEV";
  r = SynchronizeParcels(tool, table, m, owners, o);
  // Both areas of the table exist in the model; the group numbers in the rows no longer matter.
  EXPECT_EQ(r.MissingParcels, 0);
  EXPECT_EQ(m->FindKatastr(600002)->Nazev, "Lesná");
}

TEST_P(TableSyncTest, OwnersAreMatchedAsTextAndMissingOnesListedOnce) {
  auto* owners = new Tgis_Majitele();
  made.push_back(owners);
  owners->FindOrCreateMajitel("7");
  owners->FindOrCreateMajitel("8");
  MakeTable({{"VLASTNIK", FieldType::String, 10}, {"JMENO", FieldType::String, 20}},
            {{"7", "Jan"}, {"007", "X"}, {"007", "Y"}, {"7", "Petr"}});
  // As numbers "007" and "7" would be the same owner; as texts they are two, and the model has
  // only "7".
  OwnerSyncOptions o;
  o.Vlastnik = "VLASTNIK";
  o.Jmeno = "JMENO";
  o.Protocol = true;
  OwnerSyncResult r = SynchronizeOwners(tool, table, owners, o);
  // Counts owners, not rows: "007" stands in two rows.
  EXPECT_EQ(r.NotFound, 1);
  EXPECT_EQ(owners->FindMajitel("7")->Jmeno, "Petr");  // the last row wins
  EXPECT_EQ(owners->FindMajitel("007"), nullptr);
  auto lines = Protocol();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), " Chybí v Qaru: 007"), 1);
  EXPECT_TRUE(Has(lines, " chybí v DB: " + owners->FindMajitel("8")->GetName() + " (8)"));

  // The second run goes through the same table from its start. The first "007" row creates the
  // owner, the next finds it and overwrites the name, hence one created owner called "Y".
  o.CreateNew = true;
  r = SynchronizeOwners(tool, table, owners, o);
  EXPECT_EQ(r.Created, 1);
  ASSERT_NE(owners->FindMajitel("007"), nullptr);
  EXPECT_EQ(owners->FindMajitel("007")->Jmeno, "Y");
}

// Finds a group of stand "1" by moving the model's current unit, compartment, sub-compartment and
// stand step by step, each search depending on the one before. It returns null when the
// sub-compartment, the stand or the group is missing, and leaves the model's current elements
// changed.
Tgis_PorostniSkupina* Group(Tgis_ForestModel* m, const char* dil, const char* psk) {
  m->FindLHC(1);
  m->SetActualLS(nullptr);
  m->FindOddeleni(1);
  if (!m->FindDilec(dil) || !m->FindPorost("1")) return nullptr;
  return m->FindSkupina(psk);
}

// Unit 1, compartment 1, sub-compartment "a", stand "1" with groups "1"
// and "901" (a record on "1" only).
Tgis_ForestModel* ForestModel(std::vector<TElement*>& made) {
  auto* m = new Tgis_ForestModel();
  made.push_back(m);
  m->FindOrCreateSkupinaByPath(1, 1, 1, "a", "1", "1");
  m->FindOrCreateSkupinaByPath(1, 1, 1, "a", "1", "901");
  // Works without a path because the creation just before left stand "1" as the current one.
  m->FindSkupina("1")->SetProperties(new TDynamicProperties());
  m->FindSkupina("1")->SetPropertyText("ZAC", "ANO");
  // Drops the current unit, so that a run cannot lean on where the building ended.
  m->SetActualLHC(nullptr);
  return m;
}

const FieldDefs kForestDefs = {{"ODD", FieldType::Integer}, {"DIL", FieldType::String, 4},
                               {"POR", FieldType::String, 4}, {"PSK", FieldType::String, 4},
                               {"ZAC", FieldType::String, 8}, {"TYP", FieldType::String, 8}};

// Column and Attribute belong together by index: ZAC goes to ZAC, TYP to SLT. Slots 1 and 2 stay
// empty, so a run has to pass over gaps and not stop at the first one.
ForestSyncOptions ForestColumns() {
  ForestSyncOptions o;
  o.ODD = "ODD";
  o.DIL = "DIL";
  o.POR = "POR";
  o.PSK = "PSK";
  o.Column[0] = "ZAC";
  o.Attribute[0] = "ZAC";
  o.Column[3] = "TYP";
  o.Attribute[3] = "SLT";
  o.Protocol = true;
  return o;
}

TEST_P(TableSyncTest, ForestPairsWriteStandGroupsAndCheckModeWritesNothing) {
  Tgis_ForestModel* m = ForestModel(made);
  // The first row meets group 1, the second names an unknown group in a known stand, the third an
  // unknown sub-compartment, which counts as a missing stand and not as a missing group.
  MakeTable(kForestDefs, {{"1", "a", "1", "1", "Ano", "3K"}, {"1", "a", "1", "2", "x", "y"},
                          {"1", "b", "1", "1", "x", "y"}});
  ForestSyncOptions o = ForestColumns();
  o.Check = true;
  const std::string before = Saved(m);
  ForestSyncResult r = SynchronizeForest(tool, table, m, o);
  EXPECT_EQ(Saved(m), before);
  EXPECT_EQ(r.MissingGroups, 1);
  EXPECT_EQ(r.MissingStands, 1);
  auto lines = Protocol();
  // "Ano" and "ANO" are equal; the missing attribute differs.
  EXPECT_FALSE(Has(lines, " !CHK: 1,1,a,1,1  ::ZAC:: L: ANO D: Ano"));
  EXPECT_TRUE(Has(lines, " !CHK: 1,1,a,1,1  ::SLT:: L:  D: 3K"));
  EXPECT_TRUE(Has(lines, " -Qar: 1,1,a,1,2"));
  EXPECT_TRUE(Has(lines, " -Qar: 1,1,b,1"));
  EXPECT_TRUE(Has(lines, " -DB: 1,1,a,1,901"));

  // The same table again, now writing. Groups numbered above 899 are left out of the list of those
  // without a row.
  o.Check = false;
  o.BZL = true;
  o.BZLValue = 899;
  r = SynchronizeForest(tool, table, m, o);
  EXPECT_EQ(Group(m, "a", "1")->GetPropertyText("SLT"), "3K");
  // No row names group 901, so it may have no property set at all; this is asked first, before the
  // text is read.
  EXPECT_TRUE(Group(m, "a", "901")->HasNoProperties() || Group(m, "a", "901")->GetPropertyText("SLT").empty());
  lines = Protocol();
  EXPECT_FALSE(Has(lines, " -DB: 1,1,a,1,901"));  // above the limit: not listed
  EXPECT_EQ(SyncContainer(tool, "Solved")->GetCount(), 1);
}

TEST_P(TableSyncTest, WithoutStandColumnsEveryGroupOfTheSubCompartmentTakesTheRow) {
  Tgis_ForestModel* m = ForestModel(made);
  MakeTable(kForestDefs, {{"1", "a", "", "", "x", "5B"}});
  ForestSyncOptions o = ForestColumns();
  // Without these two columns a row addresses the whole sub-compartment. Group 901 starts without
  // a property set and still has to receive the value.
  o.POR.clear();
  o.PSK.clear();
  SynchronizeForest(tool, table, m, o);
  EXPECT_EQ(Group(m, "a", "1")->GetPropertyText("SLT"), "5B");
  EXPECT_EQ(Group(m, "a", "901")->GetPropertyText("SLT"), "5B");
}

TEST_P(TableSyncTest, AutoCreateMakesUnitsOnlyWhenWritingAndListsThem) {
  Tgis_ForestModel* m = ForestModel(made);
  m->AutoCreate = true;
  MakeTable(kForestDefs, {{"1", "a", "1", "7", "x", "y"}});
  ForestSyncOptions o = ForestColumns();
  // Checking must create nothing although the model allows it, and must leave the model's
  // AutoCreate switch on.
  o.Check = true;
  ForestSyncResult r = SynchronizeForest(tool, table, m, o);
  EXPECT_EQ(r.Created, 0);
  EXPECT_EQ(Group(m, "a", "7"), nullptr);
  EXPECT_TRUE(m->AutoCreate);
  // Throws away the lines of the check, so that the line looked for below can come from the
  // writing run alone.
  Protocol();
  o.Check = false;
  r = SynchronizeForest(tool, table, m, o);
  // Stand "1" exists already, so group 7 is the one unit to be made.
  EXPECT_EQ(r.Created, 1);
  ASSERT_NE(Group(m, "a", "7"), nullptr);
  EXPECT_TRUE(Has(Protocol(), " Vytvořeno v Qaru: 1,1,a,1,7"));
}

TEST_P(TableSyncTest, ForestRunsThatCannotStartSayWhy) {
  MakeTable(kForestDefs, {{"1", "a", "1", "1", "x", "y"}});
  struct Case {
    const char* name;
    bool emptyModel, check;
    const char* message;
  };
  for (const Case& c : {Case{"empty model", true, false, "Model LHC žádné LHC neobsahuje!!!"},
                        Case{"check above groups", false, true, "Kontrola funguje jen s adresací na úrovni PSK!"}}) {
    SCOPED_TRACE(c.name);
    // The services live through both passes; without this the second would also see the message of
    // the first.
    services.ui.shown.clear();
    Tgis_ForestModel* m = c.emptyModel ? new Tgis_ForestModel() : ForestModel(made);
    // ForestModel has already added its model to made; adding it twice would free it twice.
    if (c.emptyModel) made.push_back(m);
    ForestSyncOptions o = ForestColumns();
    // Cleared in both cases, yet it stops a run only together with Check; the empty model is
    // refused without it.
    o.PSK.clear();
    o.Check = c.check;
    EXPECT_TRUE(SynchronizeForest(tool, table, m, o).Ended);
    ASSERT_EQ(services.ui.shown.size(), 1u);
    EXPECT_EQ(services.ui.shown[0].text, c.message);
    EXPECT_TRUE(Protocol().empty());
  }
}

// Each test above runs twice, once over a dBASE and once over a Paradox table.
INSTANTIATE_TEST_SUITE_P(Kinds, TableSyncTest, ::testing::Values("dbf", "db"));

}  // namespace
}  // namespace sulka::testing
