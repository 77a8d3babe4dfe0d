// The record grid without a window: columns from the records' class,
// filling, checking typed input, field colours, writing edits back and the
// Enter sequence.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/records/grid/gridrules.h"
#include "forestdata/records/grid/recordgrid.h"
#include "forestdata/records/model/records.h"
#include "support/platform/headlessservices.h"

namespace sulka {

// A record with three fields whose setters count their calls.
class TGridRow : public TObecnyLesniPrvek {
  SULKA_CLASS(TGridRow, TObecnyLesniPrvek)
 public:
  TGridRow() = default;
  std::string GetKod() const { return kod; }
  void SetKod(const std::string& v) { kod = v; ++kodWrites; }
  double GetObjem() const { return objem; }
  void SetObjem(double v) { objem = v; ++objemWrites; }
  int32_t GetPocet() const { return pocet; }
  void SetPocet(int32_t v) { pocet = v; ++pocetWrites; }
  void CreateVlastnostiMN() override {
    static constexpr std::string_view names[] = {"Kod", "Objem", "Pocet"};
    CreateVlastnostiMNFrom(names);
  }

  std::string kod;
  double objem = 0;
  int32_t pocet = 0;
  int kodWrites = 0;
  int objemWrites = 0;
  int pocetWrites = 0;
};

SULKA_DEFINE_CLASS(TGridRow, "RecordGridTest") {
  b.String<&TGridRow::GetKod, &TGridRow::SetKod>("Kod");
  b.Float<&TGridRow::GetObjem, &TGridRow::SetObjem>("Objem");
  b.Integer<&TGridRow::GetPocet, &TGridRow::SetPocet>("Pocet");
}

namespace {

class RecordGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rows = MakeOwned<TLesniMnozina>();
    rows->TridaPrvku = &TGridRow::StaticClass();
    rows->PredponaName = "R";
    grid = MakeOwned<TStringGridMuj>();
    grid->SetName("GridA");
    grid->FObLesMN = rows.get();
  }

  TGridRow* AddRow(const std::string& key, const std::string& kod, double objem, int32_t pocet) {
    rows->SetNovyPrvek(key);
    auto* r = rows->GetAktualniPrvek()->As<TGridRow>();
    r->kod = kod;
    r->objem = objem;
    r->pocet = pocet;
    r->EnsureVlastnostiMN();
    return r;
  }
  // Columns and rows as a form sets them up: the record's own three fields
  // shown, the base's fields hidden.
  void Show() {
    grid->BuildColumnsIfMissing();
    for (TElement* e : grid->Columns()->Children())
      if (auto* d = e->As<TVlastnostiSloupcu>())
        d->Visible = d->PropName == "Kod" || d->PropName == "Objem" || d->PropName == "Pocet";
    grid->BuildColumns();
    grid->FillFromMnozina();
  }
  TVlastnostiSloupcu* Column(const char* name) { return grid->ColumnDescription(grid->ColumnOfProperty(name)); }
  void Resetwrites() {
    for (TElement* e : rows->Children())
      if (auto* r = e->As<TGridRow>()) r->kodWrites = r->objemWrites = r->pocetWrites = 0;
  }

  ScopedHeadlessServices services;
  Owned<TLesniMnozina> rows;
  Owned<TStringGridMuj> grid;
};

TEST_F(RecordGridTest, ColumnsComeFromTheRecordClassAndRowsFromTheCollection) {
  AddRow("1", "SM", 12.5, 3);
  AddRow("2", "BK", 0.25, 7);
  Show();
  ASSERT_EQ(grid->ColCount(), 3);
  EXPECT_EQ(grid->Cell(0, 0), "Kod");
  EXPECT_EQ(grid->Cell(1, 0), "Objem");
  EXPECT_EQ(grid->ColWidth(2), 80);
  ASSERT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(grid->Cell(0, 1), "SM");
  EXPECT_EQ(grid->Cell(0, 2), "BK");
  EXPECT_EQ(grid->Cell(2, 2), "7");
  EXPECT_EQ(grid->RowRecord(2), rows->GetAktualniPrvek());
  EXPECT_EQ(grid->ColumnOfProperty("objem"), 1);
  EXPECT_EQ(grid->ColumnOfProperty("nic"), -1);
  // The collection's current element is the last one added: its row is current.
  EXPECT_EQ(grid->Row(), 2);
}

TEST_F(RecordGridTest, WithoutACollectionTheGridHasOneRowAndReadsReadOnly) {
  grid->FObLesMN = nullptr;
  grid->FillFromMnozina();
  EXPECT_EQ(grid->RowCount(), 1);
  EXPECT_TRUE(grid->GetPouzeCteni());
  grid->WriteBackAllCells();
  grid->DoExit();
  EXPECT_EQ(services.pump.Pending(), 0u);
}

TEST_F(RecordGridTest, ShownOnlyLeavesHiddenRecordsOut) {
  AddRow("1", "SM", 1, 1);
  AddRow("2", "BK", 1, 1)->Zobrazit = false;
  AddRow("3", "DB", 1, 1);
  grid->ShownOnly = true;
  Show();
  ASSERT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(grid->Cell(0, 2), "DB");
}

}  // namespace
}  // namespace sulka
