/*
 * Checks how stand names are split into numbers, and how a tool turns stands into hatching units
 * by those numbers. The fixture lays a row of 10 m cells, names their stand groups and gives the
 * tool a detail layer, an output layer and one or two code tables. After DoIt the output layer is
 * read back as a map from the x of a unit's middle to its hatch code, so {{5, 5}, {15, 6}} means
 * code 5 in the first cell and 6 in the second.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "checks/layers/firstageclass.h"
#include "forestmodel/features.h"
#include "forestmodel/forestunits.h"
#include "layertools_fixture.h"
#include "script/interprettable.h"

namespace sulka::testing {
namespace {

// A slash starts a new number and a small letter ends the digits of its part, while blanks and
// capitals are passed over: "1A2b" gives 12, but "a1" gives 0. The base comes off numbers that
// reach it, so with base 10 "12b/3" gives 2 and 3. An empty name still yields one 0, and fourteen
// nines stop at 999999999.
TEST(DesignationNumbers, PartsAndBase) {
  struct Row {
    const char* name;
    int base;
    std::vector<int32_t> numbers;
  } rows[] = {
      {"1a/2b", 0, {1, 2}},
      {"3c", 0, {3}},
      {"11", 10, {1}},
      {"5", 10, {5}},
      {"12b/3", 10, {2, 3}},
      {"10a", 10, {0}},
      {" 1 a", 0, {1}},
      {"a1", 0, {0}},
      {"1A2b", 0, {12}},
      {"", 0, {0}},
      {"1a/2b/3c/4d/1e", 0, {1, 2, 3, 4}},
      {"99999999999999a", 0, {999999999}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(DesignationNumbers(r.name, r.base), r.numbers);
  }
}

class FirstAgeClassTest : public LayerToolsTest {
 protected:
  // Stand groups of one row of cells 10 m wide, named as given.
  DetailGrid Stands(const std::vector<std::string>& names) {
    std::string row;
    // The token of cell i ends in the letter 'a' + i, so three names give "1a1a 1a1b 1a1c". The
    // letters run out after 26 names.
    for (size_t i = 0; i < names.size(); ++i) row += std::string(i ? " " : "") + "1a1" + char('a' + i);
    DetailGrid g = MakeDetailGridOfTokens(holder, {row});
    for (size_t i = 0; i < names.size(); ++i) g.Group(static_cast<int>(i), 0)->SetName(names[i]);
    return g;
  }
  // ElseValue answers for a stand that no item matches; an item is a condition, a comma and its
  // value. The table has no owner until it is set on a tool.
  TInterpretTable* Table(const std::string& elseValue, const std::vector<std::string>& items = {}) {
    auto* t = new TInterpretTable();
    t->ElseValue = elseValue;
    for (const std::string& i : items) t->SetNextItem(i);
    return t;
  }
  TCreate1VSLayer* Tool(const DetailGrid& g) {
    auto* tool = MakeTool<TCreate1VSLayer>();
    tool->SetDETLayer(g.areDet);
    tool->SetLayer(srf);
    tool->Comment = "1. VS";
    return tool;
  }
  // The new units by the x of their middle: their hatch codes.
  std::map<long, int32_t> Codes() const {
    // Two units with the same rounded middle would fall into one entry, so a doubled unit does not
    // show here; NewUnits tells it.
    std::map<long, int32_t> out;
    for (TElement* e : srf->Children()) {
      auto* u = e->As<TSRFPlocha>();
      // ASSERT_NE can't be used in a function that returns a value, hence the separate null test
      // below.
      EXPECT_NE(u, nullptr);
      if (!u) continue;
      EXPECT_EQ(u->Barva, 14);
      EXPECT_NEAR(std::fabs(u->GetGeometry()->As<TAreaElement>()->GetArea()), 100, 1e-6);
      out[std::lround(u->GetGeometry()->GetCenterX())] = u->Znacka;
    }
    return out;
  }
  // A hatching unit of its own four lines over the cell from x.
  TSRFPlocha* Unit(TEntity* layer, double x) {
    auto* area = new TPolyLineAreaElement();
    const std::pair<double, double> c[] = {{x, 0}, {x + 10, 0}, {x + 10, 10}, {x, 10}};
    // The index wraps at the fourth line, which runs from the last corner back to the first and
    // closes the ring.
    for (int k = 0; k < 4; ++k) area->AddLine(NewLine({c[k], c[(k + 1) % 4]}), true);
    area->RecalculateBoundsFromCoords();
    area->SetAbsRefX(x + 5);
    area->SetAbsRefY(5);
    auto* u = new TSRFPlocha();
    u->SetGeometry(area);
    layer->As<TRectEntity>()->AddElement(u);
    return u;
  }
  void SetUp() override {
    LayerToolsTest::SetUp();
    srf = NewNamed<TAreaCollection>(holder, "SRF");
  }
  TAreaCollection* srf = nullptr;
};

// A stand needs class 1 to get a unit: "3c" and "2b" get none, "1a" takes its code from Tab1, and
// "1a/2b" from Tab2.
TEST_F(FirstAgeClassTest, FirstAgeClassStandsGetUnitsOfColour14WithTheTablesCodes) {
  DetailGrid g = Stands({"1a", "1a/2b", "3c", "2b"});
  TCreate1VSLayer* tool = Tool(g);
  tool->SetTab1(Table("5"));
  tool->SetTab2(Table("6"));
  tool->DoIt();
  EXPECT_EQ(Codes(), (std::map<long, int32_t>{{5, 5}, {15, 6}}));
  EXPECT_EQ(tool->NewUnits, 2);
  EXPECT_EQ(main->started, (std::vector<std::string>{"1. VS"}));
  EXPECT_EQ(main->texts.front(), "hledání 1 VS...");
  TEntity* vs12 = tool->FindElementByName("VS 1/2")->AsEntity();
  ASSERT_EQ(vs12->GetCount(), 1);
  EXPECT_EQ(vs12->GetElement(0), g.Group(1, 0));
  // The stand of both classes is listed under "VS 1" as well, which makes two there.
  EXPECT_EQ(tool->FindElementByName("VS 1")->AsEntity()->GetCount(), 2);
}

TEST_F(FirstAgeClassTest, WithoutTheSecondTableAStandOfBothClassesKeepsTheFirstCode) {
  DetailGrid g = Stands({"1a", "1a/2b"});
  TCreate1VSLayer* tool = Tool(g);
  tool->SetTab1(Table("5"));
  tool->DoIt();
  EXPECT_EQ(Codes(), (std::map<long, int32_t>{{5, 5}, {15, 5}}));
}

TEST_F(FirstAgeClassTest, WithoutTheFirstTableNothingIsMadeAndTheToolIsNamed) {
  DetailGrid g = Stands({"1a"});
  TCreate1VSLayer* tool = Tool(g);
  tool->SetTab2(Table("6"));
  tool->DoIt();
  EXPECT_TRUE(srf->IsEmpty());
  // The missing table is found before the process is announced, so no start may be counted.
  EXPECT_EQ(main->starts, 0);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"1. VS: Chybí nástroj Tab1, který dává kód šrafy."}));
}

TEST_F(FirstAgeClassTest, CodesOfNoNumberOrZeroAndMarkedStandsMakeNoUnit) {
  DetailGrid g = Stands({"1a", "1b", "1c", "1d"});
  // 1b: the table says 0; 1c: marked with symbol 1 in another colour;
  // 1d: marked with symbol 1 but of colour 14 already.
  g.Group(2, 0)->Znacka = 1;
  g.Group(2, 0)->Barva = 3;
  g.Group(3, 0)->Znacka = 1;
  g.Group(3, 0)->Barva = 14;
  TCreate1VSLayer* tool = Tool(g);
  tool->SetTab1(Table("5", {"Skupina = '1b', 0"}));
  tool->DoIt();
  EXPECT_EQ(Codes(), (std::map<long, int32_t>{{5, 5}, {35, 5}}));

  // The units of the first run are removed, so that an empty layer speaks for the second run
  // alone.
  srf->FreeAll();
  tool->SetTab1(Table("pět"));
  tool->DoIt();
  EXPECT_TRUE(srf->IsEmpty());
}

// 11 less 10 is class 1, 5 is below the base and stays 5, and 1 stays 1, so the cells at 5 and 25
// are hatched.
TEST_F(FirstAgeClassTest, TheBaseIsTakenOffTheDesignations) {
  DetailGrid g = Stands({"11a", "5a", "1a"});
  TCreate1VSLayer* tool = Tool(g);
  tool->BaseValue = 10;
  tool->SetTab1(Table("5"));
  tool->DoIt();
  EXPECT_EQ(Codes(), (std::map<long, int32_t>{{5, 5}, {25, 5}}));
}

TEST_F(FirstAgeClassTest, HatchingUnitsOnTheStandsAndElsewhere) {
  DetailGrid g = Stands({"1a/2b", "3c"});
  auto* old = NewNamed<TAreaCollection>(holder, "SRF_STARE");
  Unit(old, 0);   // on the stand of both classes
  Unit(old, 40);  // on no stand
  for (bool yellow : {false, true}) {
    SCOPED_TRACE(yellow ? "other units too" : "units on the stands only");
    srf->FreeAll();
    TCreate1VSLayer* tool = Tool(g);
    tool->SetSRFLayer(old);
    tool->OtherSRFYellow = yellow;
    tool->SetTab1(Table("5"));
    tool->SetTab2(Table("6"));
    tool->DoIt();
    // The unit on the stand of both classes takes the second code; the
    // one elsewhere the first, and only when asked for.
    std::map<long, int32_t> expected{{5, 6}};
    if (yellow) expected[45] = 5;
    EXPECT_EQ(Codes(), expected);
  }
}

// The passes lack the detail layer, then its content, then the output layer. Tab1 is set in each,
// because its absence would bring up a message box.
TEST_F(FirstAgeClassTest, MissingLayersEndTheRunSilently) {
  DetailGrid g = Stands({"1a"});
  auto* empty = NewNamed<TAreaCollection>(holder, "PRAZDNA");
  for (int k = 0; k < 3; ++k) {
    auto* tool = MakeTool<TCreate1VSLayer>();
    tool->SetTab1(Table("5"));
    tool->SetDETLayer(k == 0 ? nullptr : k == 1 ? static_cast<TEntity*>(empty) : g.areDet);
    tool->SetLayer(k == 2 ? nullptr : srf);
    tool->DoIt();
  }
  EXPECT_TRUE(srf->IsEmpty());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(FirstAgeClassTest, TablesAreHeldAsChildrenAndReplaced) {
  auto* tool = MakeTool<TCreate1VSLayer>();
  TInterpretTable* first = Table("1");
  tool->SetTab1(first);
  EXPECT_TRUE(first->IsOwnedBy(tool));
  // The reference turns empty when its element is freed, which shows that setting a new table
  // destroys the old one.
  ElementRef<TElement> ref(first);
  tool->SetTab1(Table("2"));
  EXPECT_FALSE(ref);
  ScriptRunner script(world->GetObjectModel());
  EXPECT_EQ(script.One("DATA.TCreate1VSLayer.Tab1.ElseValue"), "2");
}

}  // namespace
}  // namespace sulka::testing
