// Edits of an opened unit's stand groups written back into its Kev 98
// tables: each group into its own row, the other rows as they were, all or
// nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/elements/propertytext.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/unitsave.h"
#include "forestdata/records/model/records.h"
#include "sourcefixture.h"
#include "support/platform/headlessservices.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

struct GroupRow {
  int64_t id;
  std::string psk;
  double area, area0;
  bool operator==(const GroupRow&) const = default;
};

// Every row of PS.DB, read afresh.
std::vector<GroupRow> GroupRows(const KevSourceFixture& source) {
  Table t;
  t.SetDatabaseName(source.Data());
  t.SetTableName("PS.DB");
  t.ReadOnly = true;
  t.Open();
  std::vector<GroupRow> rows;
  for (t.First(); !t.Eof(); t.Next())
    rows.push_back({t.FieldByName("ID").AsInteger(), t.FieldByName("PSK").AsString(), t.FieldByName("PSK_P").AsFloat(),
                    t.FieldByName("PSK_P0").AsFloat()});
  return rows;
}

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class UnitSave : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterForestInventoryClasses();
    source.AddSmallUnit();
    unit.DetectDataKind(false, source.Data(), false);
    ASSERT_TRUE(unit.Reload());
  }
  TPorostniSkupina* FirstGroup() {
    TPorost* stand = unit.GetLHC()->GetPorostKdyzJe();
    if (!stand) return nullptr;
    TElement* g = stand->GetPorostniSkupinaMN()->GetAktualniPrvek();
    return g ? g->As<TPorostniSkupina>() : nullptr;
  }
  ScopedHeadlessServices services;
  KevSourceFixture source;
  TLesniCelek unit;
};

TEST_F(UnitSave, AnEditedGroupIsWrittenIntoItsOwnRow) {
  const std::vector<GroupRow> before = GroupRows(source);
  ASSERT_EQ(before.size(), 2u);
  TPorostniSkupina* g = FirstGroup();
  ASSERT_NE(g, nullptr);
  SetPropTextByName(g, "PSK_P0", "3,25");
  g->BylEditovan = true;
  UlozUpraveneSkupiny(unit, {g});
  const std::vector<GroupRow> after = GroupRows(source);
  ASSERT_EQ(after.size(), 2u);
  // The group's own row, found by its identity; no row is added.
  EXPECT_EQ(after[0].id, before[0].id);
  EXPECT_EQ(after[0].area, before[0].area);
  EXPECT_EQ(after[0].area0, 3.25);
  // The other compartment's group is not touched.
  EXPECT_EQ(after[1], before[1]);
  EXPECT_FALSE(g->BylEditovan);
  // The unit walks on from the compartment it stood at.
  ASSERT_TRUE(unit.LoadOddeleni(false));
  EXPECT_EQ(unit.GetLHC()->GetOddeleni()->GetODD(), 2);
}

// The group's note is saved with the group: its row stays as it was while
// the note is untouched, no second row and no new identity.
TEST(UnitSaveNote, TheNoteKeepsItsOneRow) {
  ScopedHeadlessServices services;
  RegisterForestInventoryClasses();
  KevSourceFixture source;
  source.AddSmallUnit();
  source.AddRow("PS_POZN.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"POZNAMKA", std::string("Skupina s přirozeným zmlazením")}});
  source.AddRow("ID.DB", {{"Tabulka", std::string("PS_POZN")}, {"ID", 1.0}});
  auto notes = [&] {
    Table t;
    t.SetDatabaseName(source.Data());
    t.SetTableName("PS_POZN.DB");
    t.ReadOnly = true;
    t.Open();
    std::vector<std::string> rows;
    for (t.First(); !t.Eof(); t.Next())
      rows.push_back(t.FieldByName("VAZBA").AsString() + "|" + t.FieldByName("ID").AsString() + "|" +
                     t.FieldByName("POZNAMKA").AsString());
    return rows;
  };
  const std::vector<std::string> before = notes();
  const int64_t counter = source.Counter("PS_POZN");
  TLesniCelek unit;
  unit.DetectDataKind(false, source.Data(), false);
  ASSERT_TRUE(unit.Reload());
  TPorost* stand = unit.GetLHC()->GetPorostKdyzJe();
  ASSERT_NE(stand, nullptr);
  auto* g = stand->GetPorostniSkupinaMN()->GetAktualniPrvek()->As<TPorostniSkupina>();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->PSK_TEXT, "Skupina s přirozeným zmlazením");
  // The note's table is not even rewritten.
  const fs::path noteFile = fs::path(source.Data()) / "PS_POZN.DB";
  const std::string noteBytes = Bytes(noteFile);
  const auto noteTime = fs::last_write_time(noteFile);
  for (int save = 0; save < 2; ++save) {
    SetPropTextByName(g, "PSK_P0", save == 0 ? "3,25" : "4");
    g->BylEditovan = true;
    UlozUpraveneSkupiny(unit, {g});
    EXPECT_EQ(notes(), before);
    EXPECT_EQ(source.Counter("PS_POZN"), counter);
    EXPECT_EQ(Bytes(noteFile), noteBytes);
    EXPECT_EQ(fs::last_write_time(noteFile), noteTime);
  }
  // A note the planner changed replaces the text in the same row.
  g->PSK_TEXT = "Nová poznámka";
  g->BylEditovan = true;
  UlozUpraveneSkupiny(unit, {g});
  EXPECT_EQ(notes(), std::vector<std::string>{"1|1|Nová poznámka"});
  EXPECT_EQ(source.Counter("PS_POZN"), counter);
}

TEST_F(UnitSave, AGroupWhoseRowIsMissingChangesNothingAndSaysWhich) {
  TPorostniSkupina* g = FirstGroup();
  ASSERT_NE(g, nullptr);
  const std::string file = (fs::path(source.Data()) / "PS.DB").string();
  const std::string before = Bytes(file);
  SetPropTextByName(g, "PSK_P0", "9");
  g->BylEditovan = true;
  const int32_t rid = g->RId;
  g->RId = 999;
  try {
    UlozUpraveneSkupiny(unit, {g});
    ADD_FAILURE() << "no failure";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("PS.DB"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Bytes(file), before);
  EXPECT_TRUE(g->BylEditovan);
  g->RId = rid;
}

}  // namespace
}  // namespace sulka
