/*
 * Tests the tree of forest units in Tgis_ForestModel and its cursor, the current unit at each
 * level from forest unit down to stand group. Find and create calls look below the current unit
 * and move the cursor, so the order of calls in a test decides where a unit is found or made. The
 * fixture builds the same small tree for each test and clears the cursor. The tests then drive the
 * tree through property texts, direct calls and handles, and check names, lookups, sorting,
 * ownership, boxes and areas.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "forest_fixture.h"

namespace sulka {
namespace {

using namespace sulka::testing;

// LHC 1 with district 1 (compartments 10 and 11) and district 2
// (compartment 20); compartment 10 holds sub-compartment "A" with stand "1"
// and its groups "1a1" and "1a2"; compartment 20 holds sub-compartment "B".
class ForestModelTest : public ForestTest {
 protected:
  void SetUp() override {
    ForestTest::SetUp();
    model = new Tgis_ForestModel();
    model->FindOrCreateSkupinaByPath(1, 1, 10, "A", "1", "1a1");
    model->FindOrCreateSkupinaByPath(1, 1, 10, "A", "1", "1a2");
    // Relies on the cursor that the path calls left in district 1. District 2 must become current
    // before compartment 20 is made, and compartment 20 before "B", or they would land under the
    // wrong parent.
    model->FindOrCreateOddeleni(11);
    model->FindOrCreateLS(2);
    model->FindOrCreateOddeleni(20);
    model->FindOrCreateDilec("B");
    // Leaves no unit current, so a test starts without a cursor from the setup.
    model->SetActualLHC(nullptr);
  }
  void TearDown() override {
    // The model goes first, while the world that the base class frees is still there.
    model->Free();
    ForestTest::TearDown();
  }
  std::string Get(const char* name) { return model->GetPropertyText(name); }
  void Set(const std::string& name, const std::string& value) { model->SetPropertyText(name, value); }
  // The cursor as text, level by level.
  std::string Cursor() {
    // A numbered level with no current unit reads -1 and a named one reads as empty text, so an
    // empty cursor is "-1|-1|-1|||".
    return Get("LHC_Cislo") + "|" + Get("LS_Cislo") + "|" + Get("Oddeleni_Cislo") + "|" + Get("Dilec_Name") + "|" +
           Get("Porost_Name") + "|" + Get("Skupina_Name");
  }

  Tgis_ForestModel* model = nullptr;
};

TEST_F(ForestModelTest, TheCursorCascadesFromTheUpperLevelsDown) {
  struct Step {
    const char* property;
    const char* value;
  };
  struct Case {
    const char* what;
    bool autoCreate;
    std::vector<Step> steps;
    const char* cursor;
  };
  // The steps run in order and each one searches below what the earlier ones made current. With
  // only forest unit 1 current, writing compartment 20 finds it in district 2 and sets that
  // district too, giving "1|2|20|||". With district 1 current the same write finds nothing and
  // gives "1|1|-1|||".
  const Case cases[] = {
      {"a whole path", false,
       {{"LHC_Cislo", "1"}, {"LS_Cislo", "1"}, {"Oddeleni_Cislo", "10"}, {"Dilec_Name", "A"}, {"Porost_Name", "1"},
        {"Skupina_Name", "1a2"}},
       "1|1|10|A|1|1a2"},
      {"the same forest unit again keeps the levels below", false,
       {{"LHC_Cislo", "1"}, {"LS_Cislo", "1"}, {"Oddeleni_Cislo", "10"}, {"LHC_Cislo", "1"}},
       "1|1|10|||"},
      {"another forest unit clears every level, also one that does not exist", false,
       {{"LHC_Cislo", "1"}, {"LS_Cislo", "1"}, {"Oddeleni_Cislo", "10"}, {"LHC_Cislo", "7"}},
       "-1|-1|-1|||"},
      {"a compartment of another district than the current one is not found", false,
       {{"LHC_Cislo", "1"}, {"LS_Cislo", "1"}, {"Oddeleni_Cislo", "20"}},
       "1|1|-1|||"},
      {"without a current district the compartment's district becomes current", false,
       {{"LHC_Cislo", "1"}, {"Oddeleni_Cislo", "20"}},
       "1|2|20|||"},
      {"creating without a current district creates no compartment", true,
       {{"LHC_Cislo", "1"}, {"Oddeleni_Cislo", "99"}},
       "1|-1|-1|||"},
      {"a sub-compartment is found whatever the case", false,
       {{"LHC_Cislo", "1"}, {"Oddeleni_Cislo", "20"}, {"Dilec_Name", "b"}},
       "1|2|20|B||"},
      {"a name below no current unit finds nothing and leaves the cursor", false,
       {{"LHC_Cislo", "1"}, {"Porost_Name", "1"}},
       "1|-1|-1|||"},
      {"a missing group leaves no current group", false,
       {{"LHC_Cislo", "1"}, {"LS_Cislo", "1"}, {"Oddeleni_Cislo", "10"}, {"Dilec_Name", "A"}, {"Porost_Name", "1"},
        {"Skupina_Name", "9z"}},
       "1|1|10|A|1|"},
      {"creating makes what is missing", true,
       {{"LHC_Cislo", "1"}, {"LS_Cislo", "1"}, {"Oddeleni_Cislo", "12"}, {"Dilec_Name", "c"}, {"Porost_Name", "2"},
        {"Skupina_Name", "2c1"}},
       "1|1|12|c|2|2c1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one model, so the cursor is emptied before each. Units that a creating case
    // adds stay in the tree for the cases after it.
    model->SetActualLHC(nullptr);
    model->AutoCreate = c.autoCreate;
    for (const Step& s : c.steps) Set(s.property, s.value);
    EXPECT_EQ(Cursor(), c.cursor);
  }
}

TEST_F(ForestModelTest, WritingALevelThroughItsPropertyClearsTheLevelsBelow) {
  model->FindOrCreateSkupinaByPath(1, 1, 10, "A", "1", "1a1");
  ASSERT_EQ(Cursor(), "1|1|10|A|1|1a1");
  Tgis_Oddeleni* odd = model->GetActualOddeleni();
  // The compartment written is already the current one, yet stand and group are cleared. This
  // differs from writing the number of the current forest unit, which keeps the levels below.
  model->SetPropertyText("ActualOddeleni", std::to_string(odd->Handle()));
  EXPECT_EQ(Cursor(), "1|1|10|||");
}

TEST_F(ForestModelTest, UnitsAnswerTheirNamesAndTheirAncestors) {
  Tgis_PorostniSkupina* g = model->FindOrCreateSkupinaByPath(1, 1, 10, "A", "1", "1a2.1");
  // Made in compartment 10, which the path call above left current.
  Tgis_Dilec* d = model->FindOrCreateDilec("12b");
  Tgis_Dilec* empty = model->GetActualOddeleni()->NewNamedItem("")->As<Tgis_Dilec>();
  // Belongs to no stand, so it shows what a group answers when it has no ancestors; being outside
  // the model, it needs its own owner.
  Owned<Tgis_PorostniSkupina> loose(new Tgis_PorostniSkupina());
  struct Case {
    TElement* unit;
    const char* property;
    const char* value;
  };
  // Some answers are cut from the name: "1a2.1" gives the pure group "1a2", and sub-compartment
  // "12b" gives only its first character "1". An empty name or a missing ancestor gives a blank
  // for a letter, and a missing numbered ancestor gives "0".
  const Case cases[] = {
      {g, "PureSkupina", "1a2"},
      {g, "Skupina", "1a2.1"},
      {g, "LHC", "1"},
      {g, "LS_Kod", "1"},
      {g, "Oddeleni", "10"},
      {g, "Dilec", "A"},
      {g, "Porost", "1"},
      {d, "Dilec", "1"},
      {d, "DIL", "1"},
      {d, "Oddeleni", "10"},
      {empty, "Dilec", " "},
      {loose.get(), "LHC", "0"},
      {loose.get(), "Dilec", " "},
      {loose.get(), "TaxPro", "?"},
      {loose.get(), "Taxator", "-"},
      {model->GetActualOddeleni(), "Name", "10"},
      {model->GetActualOddeleni(), "ODD", "10"},
      {model->GetActualOddeleni(), "TaxPro", "ODD"},
      {model->GetActualLS(), "REVIR", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.unit->ClassName()) + "." + c.property);
    EXPECT_EQ(c.unit->GetPropertyText(c.property), c.value);
  }
}

TEST_F(ForestModelTest, ANumberedUnitKeepsItsNumberForANameThatIsNoNumber) {
  Tgis_Oddeleni* odd = model->FindOrCreateSkupinaByPath(1, 1, 10, "A", "1", "1a1")->Get_Oddeleni();
  odd->SetName("x12");
  EXPECT_EQ(odd->GetCislo(), 10);
  odd->SetName("14");
  EXPECT_EQ(odd->GetCislo(), 14);
}

TEST_F(ForestModelTest, WritingTheStandLetterRenamesTheStand) {
  Tgis_Porost* p = model->FindOrCreatePorostByPath(1, 1, 10, "A", "1");
  // The letter is outside ASCII and takes more than one byte in UTF-8, so it must come through
  // whole.
  p->SetPropertyText("POR", "č");
  EXPECT_EQ(p->GetName(), "č");
  EXPECT_EQ(p->GetPropertyText("Porost"), "č");
}

TEST_F(ForestModelTest, FindsAnswerTheFirstMatchAfterRenamesRemovalsAndSorting) {
  model->FindOrCreateLHC(1);
  model->FindOrCreateLS(1);
  Tgis_Oddeleni* odd = model->FindOrCreateOddeleni(10);
  // Finds the fixture's "A", since names match whatever the case.
  Tgis_ForestUnit* a = odd->FindNamedItem("a");
  ASSERT_NE(a, nullptr);
  // NewNamedItem adds a unit even when the name is taken, so "X" and "x" now stand side by side
  // and the earlier one answers.
  Tgis_ForestUnit* second = odd->NewNamedItem("X");
  Tgis_ForestUnit* third = odd->NewNamedItem("x");
  EXPECT_EQ(odd->FindNamedItem("x"), second);
  second->SetName("Y");
  EXPECT_EQ(odd->FindNamedItem("x"), third);
  EXPECT_EQ(odd->FindNamedItem("y"), second);
  // Only takes the unit out of the collection; it still exists and is freed by hand below.
  odd->GetItems()->SetElementToRemove(third);
  EXPECT_EQ(odd->FindNamedItem("x"), nullptr);
  third->Free();
  Tgis_ForestUnit* z1 = odd->NewNamedItem("Z");
  Tgis_ForestUnit* z0 = odd->NewNamedItem("z");
  // The later unit is renamed first, to show that position in the collection decides, not the
  // order of renaming.
  z0->SetName("0");
  z1->SetName("0");  // two units named alike: the first in order answers
  EXPECT_EQ(odd->FindNamedItem("0"), z1);
  model->SetSort(true);  // A, 0, 0, Y by text: "0" sorts before the letters
  EXPECT_EQ(odd->GetItems()->GetItem(0)->GetName(), "0");
  EXPECT_EQ(odd->FindNamedItem("0"), odd->GetItems()->GetItem(0));
  // Districts by number: renumbering one is seen by the next find.
  Tgis_LS* ls2 = model->FindOrCreateLS(2);
  ls2->SetCislo(5);
  // Emptying the cursor and choosing the forest unit again makes the next find search its
  // districts, not start from a district that is still current.
  model->SetActualLHC(nullptr);
  model->FindLHC(1);
  EXPECT_EQ(model->FindLS(2), nullptr);
  model->SetActualLHC(nullptr);
  model->FindLHC(1);
  EXPECT_EQ(model->FindLS(5), ls2);
}

TEST_F(ForestModelTest, SortOrdersNumbersAsNumbersAndNamesAsText) {
  model->FindLHC(1);
  Tgis_LS* ls = model->FindOrCreateLS(3);
  // As text these would sort 1, 10, 2; by number they give 1, 2, 10.
  for (int n : {2, 10, 1}) {
    // Creating a compartment moves the cursor, so district 3 is made current again for each round.
    model->SetActualLS(ls);
    model->FindOrCreateOddeleni(n);
  }
  model->SetActualLS(ls);
  Tgis_Oddeleni* odd = model->FindOrCreateOddeleni(1);
  for (const char* n : {"b", "A", "c"}) odd->NewNamedItem(n);
  // The path reuses the "A" added just above, which is why the compartment still lists three names
  // after sorting.
  Tgis_Porost* stand = model->FindOrCreateSkupinaByPath(1, 3, 1, "A", "1", "s1")->Get_Porost();
  int age = 5;
  for (const char* n : {"s2", "s3"}) {
    model->SetActualPorost(stand);
    // s2 gets 5 and s3 gets 4, and s1 gets 9 below. Groups sort by this value and not by name,
    // hence s3, s2, s1.
    model->FindOrCreateSkupina(n)->SetVEK_ST(age--);
  }
  stand->FindNamedItem("s1")->SetPropertyText("VEK_ST", "9");
  model->SetPropertyText("Sort", "True");
  auto names = [](Tgis_ItemsForestUnit* u) {
    std::string out;
    for (TElement* e : u->GetItems()->Children()) out += e->GetName() + " ";
    return out;
  };
  EXPECT_EQ(names(ls), "1 2 10 ");
  EXPECT_EQ(names(odd), "A b c ");
  EXPECT_EQ(names(stand), "s3 s2 s1 ");
}

TEST_F(ForestModelTest, OddeleniCountMakesTheFirstForestUnitCurrent) {
  model->SetActualLHC(nullptr);
  EXPECT_EQ(model->OddeleniCount(), 3);
  EXPECT_EQ(model->GetLHC_Cislo(), 1);
  Owned<TOwnerEntity> odds(model->CollectOddeleni());
  ASSERT_EQ(odds->GetCount(), 3);
  EXPECT_EQ(odds->GetName(), "ODDS");
  // The list runs through district 1 first (10, 11) and then district 2, so index 2 is compartment
  // 20.
  EXPECT_EQ(odds->GetElement(2)->GetName(), "20");
  Owned<Tgis_ForestModel> empty(new Tgis_ForestModel());
  EXPECT_EQ(empty->OddeleniCount(), 0);
}

TEST_F(ForestModelTest, EmptyingTheModelClearsTheCursor) {
  // Fills every level of the cursor, so that there is something to clear.
  model->FindOrCreateSkupinaByPath(1, 1, 10, "A", "1", "1a1");
  model->FreeAll();
  EXPECT_EQ(Cursor(), "-1|-1|-1|||");
  EXPECT_EQ(model->FindLHC(1), nullptr);
}

TEST_F(ForestModelTest, AFreedUnitLeavesTheCursorEmptyNotDangling) {
  Tgis_PorostniSkupina* g = model->FindOrCreateSkupinaByPath(1, 1, 10, "A", "1", "1a1");
  // The path call left this group current, so freeing it through its stand's collection must also
  // reset the cursor.
  g->Get_Porost()->GetItems()->FreeElement(g);
  EXPECT_EQ(model->GetActualSkupina(), nullptr);
  EXPECT_EQ(model->FindSkupina("1a1"), nullptr);
  // The stand is still current after the failed search, so its other group can be found.
  EXPECT_NE(model->FindSkupina("1a2"), nullptr);
}

TEST_F(ForestModelTest, MovingAStandGroupBetweenStands) {
  Tgis_PorostniSkupina* g = model->FindOrCreateSkupinaByPath(1, 1, 10, "A", "1", "1a1");
  Tgis_Porost* other = model->FindOrCreatePorostByPath(1, 1, 10, "A", "2");
  // An object is written as the decimal text of its handle.
  g->SetPropertyText("_Porost", std::to_string(other->Handle()));
  EXPECT_EQ(g->Get_Porost(), other);
  EXPECT_EQ(other->FindNamedItem("1a1"), g);
  EXPECT_EQ(model->FindOrCreatePorostByPath(1, 1, 10, "A", "1")->FindNamedItem("1a1"), nullptr);
  g->Set_Porost(nullptr);
  EXPECT_EQ(g->Get_Porost(), nullptr);
  // No stand holds the group any more, so freeing the model would not reach it.
  g->Free();
}

TEST_F(ForestModelTest, TheBoxesOfUnitsWithoutGeometryFollowTheirChildren) {
  Tgis_PorostniSkupina* g1 = model->FindOrCreateSkupinaByPath(1, 1, 10, "A", "1", "1a1");
  Tgis_PorostniSkupina* g2 = model->FindOrCreateSkupinaByPath(1, 1, 10, "A", "1", "1a2");
  g1->SetGeometry(Square(0, 0, 100));
  g2->SetGeometry(Square(500, 200, 100));
  // The groups cover x 0 to 100 and 500 to 600, and y up to 300; the update passes the joined box
  // up through every level to the model.
  model->SetPropertyText("UpdateAll", "True");
  Tgis_Oddeleni* odd = g1->Get_Oddeleni();
  EXPECT_DOUBLE_EQ(odd->GetMinX(), 0);
  EXPECT_DOUBLE_EQ(odd->GetMaxX(), 600);
  EXPECT_DOUBLE_EQ(odd->GetMaxY(), 300);
  EXPECT_DOUBLE_EQ(model->GetMaxX(), 600);
  // A unit with its own geometry keeps its box.
  Tgis_Porost* stand = g1->Get_Porost();
  // The groups below still reach x = 600, but the stand's own 50 m square decides its box.
  stand->SetGeometry(Square(0, 0, 50));
  stand->SetUpdateAll(true);
  EXPECT_DOUBLE_EQ(stand->GetMaxX(), 50);
}

// The measured area adds square metres at every level above the stand:
// a stand known only through its groups counts their hectares × 10000.
TEST_F(ForestModelTest, AreasAddSquareMetresAboveTheStandWhateverKindOfStand) {
  Tgis_Porost* withOwn = model->FindOrCreatePorostByPath(1, 1, 10, "A", "1");
  withOwn->SetGeometry(Square(0, 0, std::sqrt(15000.0), 1.4));
  Tgis_PorostniSkupina* g1 = model->FindOrCreateSkupinaByPath(1, 1, 10, "A", "2", "2a1");
  Tgis_PorostniSkupina* g2 = model->FindOrCreateSkupinaByPath(1, 1, 10, "A", "2", "2a2");
  g1->SetGeometry(Square(0, 0, 100, 0.9, 3));
  g2->SetGeometry(Square(0, 0, std::sqrt(5000.0), 0.6));
  Tgis_Porost* groupsOnly = g1->Get_Porost();
  struct Case {
    Tgis_ForestUnit* unit;
    double plocha;
    double vymera;
  };
  // The stand with groups only answers hectares, 1 + 0.5 = 1.5. The sub-compartment turns that
  // into square metres: 15000 + 1.5 × 10000 = 30000. The official area of the groups is not passed
  // up, so the stand shows 0 and the levels above count only 1.4.
  const Case cases[] = {
      {g1, 1.0, 0.9},
      {g2, 0.5, 0.6},
      {groupsOnly, 1.5, 0},
      {withOwn, 15000, 1.4},
      {withOwn->Get_Dilec(), 30000, 1.4},
      {withOwn->Get_Oddeleni(), 30000, 1.4},
      {withOwn->Get_LHC(), 30000, 1.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit->ClassName() + " " + c.unit->GetName());
    // A property that is not published reads as -1e300, so a missing one fails here and cannot
    // pass as zero.
    EXPECT_NEAR(FloatProperty(c.unit, "Plocha"), c.plocha, 1e-6);
    EXPECT_NEAR(FloatProperty(c.unit, "Vymera"), c.vymera, 1e-9);
  }
  EXPECT_EQ(g1->GetPropertyText("KVAL_P"), "3");
  EXPECT_EQ(g1->GetPropertyText("SameKVAL_P"), "True");
}

TEST_F(ForestModelTest, StandAreasOfMultiPartGeometry) {
  Tgis_Porost* p = model->FindOrCreatePorostByPath(1, 1, 10, "A", "1");
  p->SetNextGeometry(Square(0, 0, 100, 0.7));
  // The second square joins the first in a multi-part geometry. Official areas add in hectares,
  // 0.7 + 0.8 = 1.5, and measured ones in square metres, 2 × 10000.
  p->SetNextGeometry(Square(500, 0, 100, 0.8));
  ASSERT_TRUE(p->GetGeometry()->Is<TMultiAreaElement>());
  EXPECT_NEAR(p->GetVymera(), 1.5, 1e-9);
  EXPECT_NEAR(p->GetPlocha(), 20000, 1e-6);
  // A group without geometry answers zero for its quality index and its area.
  Tgis_PorostniSkupina* bare = model->FindOrCreateSkupinaByPath(1, 1, 10, "A", "1", "1a9");
  EXPECT_EQ(bare->GetPropertyText("KVAL_P"), "0");
  EXPECT_EQ(bare->GetPlocha(), 0);
}

}  // namespace
}  // namespace sulka
