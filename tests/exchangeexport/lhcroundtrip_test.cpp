// The sample block through the forest-unit export's rebuild path: its
// lines copied, joined and thinned, the areas rebuilt from them with the
// stands' values, written and read back, give the stands again with their
// geometry and attribute rows.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/blockreader.h"
#include "exchange/export/lhcexport.h"
#include "exchange/registers.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "tables/dbase/dbffile.h"
#include "exchange/exchange_fixture.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// An area as compared: where its label lies, its size, kind, colour,
// symbol and attribute row (the columns past CISLO).
struct AreaSeen {
  double x = 0, y = 0;
  double area = 0;
  int druh = 0, barva = 0, znacka = 0;
  std::string row;
  const TAreaElement* geometry = nullptr;
};

class LHCRoundTripTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    source = Folder("zdroj/VRANOV.BLK");
    fs::create_directories(source);
    for (const auto& e : fs::directory_iterator(std::string(SULKA_SOURCE_DIR) + "/data/samples/VRANOV.BLK"))
      fs::copy_file(e.path(), fs::path(source) / e.path().filename());
    target = Folder("cil/VRANOV.BLK");
  }
  void TearDown() override {
    for (int32_t r : readers_)
      if (TElement* e = ElementByHandle(r)) e->Free();
    ExchangeTest::TearDown();
  }

  TMaveLBlokReader* Reader(const std::string& dir) {
    auto* r = new TMaveLBlokReader();
    r->SetBlockName(dir);
    readers_.push_back(HandleOf(r));
    return r;
  }

  // The row of the area in the table of its kind beside the block.
  static std::string Row(const std::string& dir, const TMaveLElement* e) { return Row(dir, e, e->Cislo); }
  static std::string Row(const std::string& dir, const TMaveLElement* e, int32_t number) {
    DbfTable t;
    std::string error;
    if (!t.Load(ResolvePath(fmt::format("{}/P{:04}.DBF", dir, e->Druh)), error)) return "no table";
    const int cislo = t.FieldIndex("CISLO");
    for (int rec = 1; rec <= t.RecordCount(); ++rec) {
      if (t.IsDeleted(rec) || std::stoi("0" + t.GetText(rec, cislo)) != number) continue;
      std::string row;
      for (int f = 0; f < static_cast<int>(t.Fields().size()); ++f)
        if (f != cislo) row += t.Fields()[size_t(f)].Name + "=" + t.GetText(rec, f) + ";";
      return row;
    }
    return "no row";
  }

  // byRecord: the rows by the features' record numbers in the block (ID),
  // for features that keep the numbers of the block they came from.
  static std::vector<AreaSeen> Areas(TEntity* layer, const std::string& dir, bool byRecord = false) {
    std::vector<AreaSeen> out;
    for (TElement* c : layer->Children()) {
      auto* a = c ? c->As<TMavelAreaElement>() : nullptr;
      auto* g = a && a->GetGeometry() ? a->GetGeometry()->As<TAreaElement>() : nullptr;
      if (!g) continue;
      out.push_back({g->GetAbsRefX(), g->GetAbsRefY(), g->GetArea(), a->Druh, a->Barva, a->Znacka,
                     byRecord ? Row(dir, a, a->ID) : Row(dir, a), g});
    }
    return out;
  }

  // The stands (kind 110) are the unit's areas and the lines of kind 2
  // their boundaries; the compartments over them, with lines of their own
  // along the same edges, the road and the line across are not.
  void ReadUnit() {
    TMaveLBlokReader* in = Reader(source);
    TPolyLineCollection* lines = in->ReadLines();
    TAreaCollection* all = in->ReadAreas();
    auto* model = World()->GetObjectModel();
    model->SetNextElement(lines);
    model->SetNextElement(all);
    boundaries = new TPolyLineCollection();
    model->SetNextElement(boundaries);
    for (TElement* c : lines->Children())
      if (auto* l = c ? c->As<TMavelLineElement>() : nullptr; l && l->Druh == 2) boundaries->AddElement(l);
    stands = new TAreaCollection();
    model->SetNextElement(stands);
    for (TElement* c : all->Children())
      if (auto* a = c ? c->As<TMavelAreaElement>() : nullptr; a && a->Druh == 110) stands->AddElement(a);
  }

  // The export of the unit into target, its attribute rows made from the
  // stands' tables, areas in hectares to the hundredth.
  TExportLHCLinesAndAreas* NewExport() {
    auto* tool = new TExportLHCLinesAndAreas();
    World()->GetObjectModel()->SetNextElement(tool);
    tool->BlockName = target;
    tool->SetLinesEntity(boundaries);
    tool->SetAreasEntity(stands);
    tool->DBFromSource = true;
    tool->HolesGroup = 999;
    tool->AreaInHa = true;
    tool->RoundArea = -2;
    return tool;
  }

  std::string source;
  std::string target;
  std::vector<int32_t> readers_;
  TPolyLineCollection* boundaries = nullptr;
  TAreaCollection* stands = nullptr;
};

TEST_F(LHCRoundTripTest, RebuiltAreasReadBackAsTheStands) {
  ReadUnit();
  auto* model = World()->GetObjectModel();
  const std::vector<AreaSeen> before = Areas(stands, source);
  ASSERT_GE(before.size(), 3u);

  auto* tool = NewExport();
  tool->CreateMavelogy = true;
  tool->CreateLinesCopy = true;
  tool->JoinLines = true;
  tool->GeneralizeLines = true;
  tool->AreaGroup = 110;
  tool->AreaColorPropertyName = "Barva";
  tool->AreaSymbolPropertyName = "Znacka";
  tool->DoIt();
  EXPECT_EQ(tool->GetLinesEntity()->GetName(), "Lines copy");
  const int boundaryCount = boundaries->GetCount();
  EXPECT_EQ(boundaryCount, 14) << "the unit's own lines stay as they were";

  TMaveLBlokReader* back = Reader(target);
  TAreaCollection* read = back->ReadAreas();
  model->SetNextElement(read);
  EXPECT_TRUE(back->Reports().empty()) << back->Reports().front();
  const std::vector<AreaSeen> after = Areas(read, target);
  // The corners of the unit, where two of its lines met, were joined.
  TPolyLineCollection* readLines = back->ReadLines();
  model->SetNextElement(readLines);
  EXPECT_GT(readLines->GetCount(), 0);
  EXPECT_LT(readLines->GetCount(), boundaryCount);
  for (const AreaSeen& b : before) {
    SCOPED_TRACE(fmt::format("stand at {} {}", b.x, b.y));
    int matches = 0;
    for (const AreaSeen& a : after) {
      if (!a.geometry->IsPointInside(b.x, b.y)) continue;
      ++matches;
      EXPECT_NEAR(a.area, b.area, 1e-3 * std::max(1.0, std::fabs(b.area)));
      EXPECT_EQ(fmt::format("{}/{}/{}", a.druh, a.barva, a.znacka), fmt::format("{}/{}/{}", b.druh, b.barva, b.znacka));
      EXPECT_EQ(a.row, b.row);
    }
    EXPECT_EQ(matches, 1);
  }
  // Whatever else was rebuilt lies in no stand.
  for (const AreaSeen& a : after) {
    bool stand = false;
    for (const AreaSeen& b : before) stand = stand || a.geometry->IsPointInside(b.x, b.y);
    if (!stand) {
      EXPECT_EQ(a.druh, 999) << a.x << " " << a.y;
    }
  }
}

TEST_F(LHCRoundTripTest, AllInOriginalWritesTheUnitsOwnAreas) {
  ReadUnit();
  auto* model = World()->GetObjectModel();
  const std::vector<TElement*> linesBefore(boundaries->Children().begin(), boundaries->Children().end());
  const std::vector<AreaSeen> before = Areas(stands, source);
  auto* tool = NewExport();
  tool->AllInOriginal = true;
  // None of these act with AllInOriginal.
  tool->CreateLinesCopy = tool->JoinLines = tool->GeneralizeLines = true;
  tool->DoIt();
  EXPECT_EQ(tool->GetLinesEntity(), boundaries);
  EXPECT_EQ(tool->GetRebuiltAreas(), nullptr);
  EXPECT_EQ(std::vector<TElement*>(boundaries->Children().begin(), boundaries->Children().end()), linesBefore);

  TMaveLBlokReader* back = Reader(target);
  TAreaCollection* read = back->ReadAreas();
  model->SetNextElement(read);
  TPolyLineCollection* readLines = back->ReadLines();
  model->SetNextElement(readLines);
  EXPECT_EQ(readLines->GetCount(), boundaries->GetCount());
  // The block's register knows the unit's own areas: reading it gives them
  // back, numbered in it by their records, while they keep the numbers of
  // the block they were read from (a saved project finds their rows there).
  const std::vector<AreaSeen> after = Areas(read, target, true);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(after[i].area, before[i].area, 1e-6);
    EXPECT_EQ(after[i].row, before[i].row);
  }
  EXPECT_EQ(Areas(stands, source).front().row, before.front().row);
}

// Written over the block the unit was read from, the stands take the
// block's new numbers, by which its rows are found now.
TEST_F(LHCRoundTripTest, AllInOriginalOverTheUnitsOwnBlockKeepsItsNumbers) {
  ReadUnit();
  const std::vector<AreaSeen> before = Areas(stands, source);
  auto* tool = NewExport();
  tool->BlockName = source;
  tool->AllInOriginal = true;
  tool->DoIt();
  EXPECT_EQ(tool->Error, 0);
  for (TElement* c : stands->Children())
    if (auto* a = c ? c->As<TMavelAreaElement>() : nullptr) {
      EXPECT_EQ(a->Cislo, a->ID);
    }
  const std::vector<AreaSeen> after = Areas(stands, source);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i].row, before[i].row);
}

}  // namespace
}  // namespace sulka::testing
