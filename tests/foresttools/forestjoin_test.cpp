// Joining a second forest model into the input model, duplicating selected
// stands and stand groups into another model, and cleaning a model of
// duplicate units and bad names, over small models made in code: what is
// shared stays linked to the source, and a run that fails changes nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/commands/commandline.h"
#include "core/elements/attributes.h"
#include "core/elements/owned.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/tools/forestjoin.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"
#include "forest_tools_fixture.h"

namespace sulka::testing {
namespace {

// The model's tree as text: each unit's name, its children in brackets.
std::string Outline(TElement* e) {
  // Recursion ends at an element that is null or no entity, which gives an empty text. Children
  // that are not forest units are passed over, so a layer or a drawing in the tree would leave no
  // trace in the outline.
  std::string t;
  auto* list = e ? e->AsEntity() : nullptr;
  if (!list) return t;
  for (TElement* c : list->Children()) {
    auto* u = c ? c->As<Tgis_ForestUnit>() : nullptr;
    if (!u) continue;
    if (!t.empty()) t += " ";
    t += u->GetName();
    auto* items = u->As<Tgis_ItemsForestUnit>();
    // Brackets appear just for a unit that has items, so an empty stand "x" reads as x and not
    // x(). A stand "a" with groups 1 and 2 reads as a(1 2).
    if (items && items->GetItems() && items->ItemCount() > 0) t += "(" + Outline(items->GetItems()) + ")";
  }
  return t;
}

TAreaElement* JoinSquare(double x, double y, double side = 10) { return Rect(x, y, side, side); }

// Models and layers made here hang on the holder, so a test can drop them together with FreeAll or
// take a single one out.
class ForestJoinTest : public ForestModelToolsTest {
 protected:
  Tgis_ForestModel* Model(const char* name) {
    return NewNamed<Tgis_ForestModel>(holder, name);
  }
  // The second number of the path is fixed at 1, which is why the second level of the outlines
  // made from these groups reads 1. Group(m, 7, 2, "B", "c", "1") in an empty model gives
  // 7(1(2(B(c(1))))).
  static Tgis_PorostniSkupina* Group(Tgis_ForestModel* m, int lhc, int odd, const char* dilec, const char* stand,
                                     const char* group) {
    return m->FindOrCreateSkupinaByPath(lhc, 1, odd, dilec, stand, group);
  }
  TRectEntity* Layer(const char* name) {
    auto* l = new TRectEntity();
    l->SetName(name);
    holder->SetNextElement(l);
    return l;
  }
};

// The source differs from the target in its first number (5 against 1) and in its group (2 against
// 1), so the outline shows both where the sub-compartment landed and which model it came from.
// Without the check it goes beside A and B under 1(1(1; with the check, or with nothing in the
// target, a branch 5(1(1 is made for it.
TEST_F(ForestJoinTest, JoiningSharesTheSubCompartmentsUnderTheUnitsTheNumbersChoose) {
  struct Case {
    const char* name;
    bool check;
    bool emptyTarget;
    std::string outline;
  } const cases[] = {
      // The target is sorted: a name met twice stands twice.
      {"unchecked: all under the target's first unit", false, false, "1(1(1(A(a(1)) A(a(2)) B(a(1)))))"},
      {"checked: by number", true, false, "1(1(1(A(a(1)) B(a(1))))) 5(1(1(A(a(2)))))"},
      {"unchecked into an empty target: by number", false, true, "5(1(1(A(a(2)))))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds both models anew, because a join alters the target and the next outline
    // counts on a fresh one.
    Tgis_ForestModel* target = Model("CIL");
    if (!c.emptyTarget) {
      Group(target, 1, 1, "A", "a", "1");
      Group(target, 1, 1, "B", "a", "1");
    }
    Tgis_ForestModel* source = Model("ZDROJ");
    Tgis_PorostniSkupina* g = Group(source, 5, 1, "A", "a", "2");
    g->SetGeometry(JoinSquare(0, 0));
    // Kept to compare by address after the join: the group must still answer with this very
    // sub-compartment, not with a twin of the same name.
    Tgis_Dilec* dilec = g->Get_Dilec();
    Owned<TJoinForestModel> t(new TJoinForestModel());
    t->SetForestModel(target);
    t->SetForestModel1(source);
    t->CHeckLHCNumber = c.check;
    t->DoIt();
    EXPECT_EQ(t->Error, 0);
    EXPECT_EQ(Outline(target), c.outline);
    // Shared, not copied: the source keeps its tree and the unit below it.
    EXPECT_EQ(Outline(source), "5(1(1(A(a(2)))))");
    EXPECT_EQ(g->Get_Dilec(), dilec);
    EXPECT_FALSE(g->GetNoGeometry());
    holder->FreeAll();
  }
}

// The three cases share one model, so its outline is compared after each run. A missing model on
// either side gives error 1, the same model on both sides gives 2, and the message box must carry
// the matching text.
TEST_F(ForestJoinTest, JoiningWithoutTwoModelsChangesNothing) {
  Tgis_ForestModel* m = Model("CIL");
  Group(m, 1, 1, "A", "a", "1");
  struct Case {
    Tgis_ForestModel *target, *source;
    int error;
    std::string message;
  } const cases[] = {
      {m, nullptr, 1, "Chybí jeden z modelů LHC pro spojení!"},
      {nullptr, m, 1, "Chybí jeden z modelů LHC pro spojení!"},
      {m, m, 2, "Pokoušíte se spojit model LHC se sebou samým!"},
  };
  for (const Case& c : cases) {
    Owned<TJoinForestModel> t(new TJoinForestModel());
    t->SetForestModel(c.target);
    t->SetForestModel1(c.source);
    t->DoIt();
    EXPECT_EQ(t->Error, c.error);
    EXPECT_EQ(LastBox(), c.message);
    EXPECT_EQ(Outline(m), "1(1(1(A(a(1)))))");
  }
}

// Copied units are new objects with equal field values, while their geometry and property records
// are compared by pointer and must be the source's own. The selection is either one group or a
// whole stand, and SelectIsZAK has to match which of the two it is.
TEST_F(ForestJoinTest, DuplicatingCopiesTheChainAndSharesGeometryAndRecords) {
  Tgis_ForestModel* source = Model("ZDROJ");
  // The top unit is made first to give it values; the groups made below with number 7 then find it
  // instead of adding another, as the source's single 7 in the outline shows.
  Tgis_LHC* lhc = source->FindOrCreateLHC(7);
  lhc->Nazev = "Zkušov";
  lhc->LHC_ZAZ = 70;
  Tgis_PorostniSkupina* g1 = Group(source, 7, 2, "B", "c", "1");
  Tgis_PorostniSkupina* g2 = Group(source, 7, 2, "B", "c", "2");
  Tgis_Porost* stand = g1->Get_Porost();
  stand->KVAL_P = 3;
  stand->Barva = 4;
  stand->Znacka = 5;
  stand->KATS = "10";
  stand->ZVL_STATUT = "S";
  stand->KAT_Poznamka = "pozn.";
  stand->SetGeometry(JoinSquare(0, 0, 20));
  // The record's pointer is kept so that the copy can be checked for holding this same object
  // rather than an equal one.
  auto* standRecord = new TDynamicProperties();
  stand->SetProperties(standRecord);
  g1->VEK_ST = 9;
  g1->Barva = 6;
  g1->Znacka = 8;
  g1->LVS = 2;
  g1->SetGeometry(JoinSquare(0, 0));
  auto* groupRecord = new TDynamicProperties();
  g1->SetProperties(groupRecord);
  g2->SetGeometry(JoinSquare(10, 0));

  struct Case {
    const char* name;
    bool zak;
    std::vector<TElement*> select;
    std::string outline;
    // Areas expected in the two layers. One selected group brings itself and its stand, so 1 and
    // 1; the selected stand brings both its groups, so 2 and 1.
    int det, zakCount;
  } const cases[] = {
      {"a stand group", false, {g1}, "7(1(2(B(c(1)))))", 1, 1},
      {"a stand: all its groups", true, {stand}, "7(1(2(B(c(1 2)))))", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tgis_ForestModel* target = Model("CIL");
    TRectEntity* det = Layer("ARE_DET");
    TRectEntity* zak = Layer("ARE_ZAK");
    TRectEntity* select = Layer("VYBER");
    for (TElement* e : c.select) select->AddElement(e);
    Owned<TDuplicateForestModelForSelect> t(new TDuplicateForestModelForSelect());
    // The selection, the two layers and the target are handed over by pointer; layers of the same
    // names from the earlier case stay in the holder.
    t->SetForestModel(target);
    t->SetSelect(select);
    t->SetDETAreas(det);
    t->SetZAKAreas(zak);
    t->SelectIsZAK = c.zak;
    // A second run makes nothing twice.
    for (int run = 0; run < 2; ++run) {
      t->DoIt();
      EXPECT_EQ(t->Error, 0);
    }
    EXPECT_EQ(Outline(target), c.outline);
    EXPECT_EQ(det->GetCount(), c.det);
    EXPECT_EQ(zak->GetCount(), c.zakCount);
    Tgis_LHC* made = target->FindLHC(7);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Nazev, "Zkušov");
    EXPECT_EQ(made->LHC_ZAZ, 70);
    // This call would make a missing group, so it proves nothing by itself; the outline compared
    // above is what shows that group 1 was already copied.
    Tgis_PorostniSkupina* copy = target->FindOrCreateSkupinaByPath(7, 1, 2, "B", "c", "1");
    EXPECT_NE(copy, g1);
    EXPECT_EQ(copy->VEK_ST, 9);
    EXPECT_EQ(copy->Barva, 6);
    EXPECT_EQ(copy->Znacka, 8);
    EXPECT_EQ(copy->LVS, 2);
    // Equal pointers: both groups refer to one geometry object, so no second square was made.
    EXPECT_EQ(copy->GetGeometry(), g1->GetGeometry());
    EXPECT_EQ(copy->GetProperties(), groupRecord);
    Tgis_Porost* copyStand = copy->Get_Porost();
    EXPECT_EQ(copyStand->KVAL_P, 3);
    EXPECT_EQ(copyStand->Barva, 4);
    EXPECT_EQ(copyStand->Znacka, 5);
    EXPECT_EQ(copyStand->KATS, "10");
    EXPECT_EQ(copyStand->ZVL_STATUT, "S");
    EXPECT_EQ(copyStand->KAT_Poznamka, "pozn.");
    EXPECT_EQ(copyStand->GetGeometry(), stand->GetGeometry());
    EXPECT_EQ(copyStand->GetProperties(), standRecord);
    // The source keeps all it had.
    EXPECT_EQ(Outline(source), "7(1(2(B(c(1 2)))))");
    EXPECT_EQ(g1->Get_Porost(), stand);
    EXPECT_EQ(g1->GetProperties(), groupRecord);
    // The source must live on for the next case, so FreeAll is no use here. The target alone is
    // taken out of the holder and freed.
    holder->SetElementToRemove(target);
    target->Free();
  }
}

// The new group 3 goes under the stand already in the target, next to group 1. The values 4 and
// "32a" of the source stand must not overwrite the 9 and "10" found there.
TEST_F(ForestJoinTest, AGroupOfAStandTheTargetHasLeavesTheStandsValues) {
  Tgis_ForestModel* source = Model("ZDROJ");
  Tgis_PorostniSkupina* g = Group(source, 1, 1, "A", "a", "3");
  g->Get_Porost()->Barva = 4;
  g->Get_Porost()->KATS = "32a";
  Tgis_ForestModel* target = Model("CIL");
  Tgis_Porost* existing = Group(target, 1, 1, "A", "a", "1")->Get_Porost();
  existing->Barva = 9;
  existing->KATS = "10";
  TRectEntity* select = Layer("VYBER");
  select->AddElement(g);
  Owned<TDuplicateForestModelForSelect> t(new TDuplicateForestModelForSelect());
  t->SetForestModel(target);
  t->SetSelect(select);
  t->DoIt();
  EXPECT_EQ(t->Error, 0);
  EXPECT_EQ(Outline(target), "1(1(1(A(a(1 3)))))");
  EXPECT_EQ(existing->Barva, 9);
  EXPECT_EQ(existing->KATS, "10");
}

// In each case a valid unit stands before the bad one. A tool that copied while it checked would
// already have put a branch 1 into the target, whose outline must stay at the single branch 2.
TEST_F(ForestJoinTest, ABadSelectionStopsTheDuplicateBeforeAnythingIsCopied) {
  Tgis_ForestModel* source = Model("ZDROJ");
  Tgis_PorostniSkupina* good = Group(source, 1, 1, "A", "a", "1");
  Tgis_ForestModel* target = Model("CIL");
  // Number 2 keeps the target's own branch apart from anything copied out of the source, which has
  // number 1.
  Tgis_PorostniSkupina* own = Group(target, 2, 1, "A", "a", "1");
  auto* area = JoinSquare(0, 0);
  holder->SetNextElement(area);
  struct Case {
    const char* name;
    bool zak;
    std::vector<TElement*> select;
    int error;
    std::string message;
  } const cases[] = {
      {"not a forest unit", false, {good, area}, 2, "ForestModel neznámý typ výběru!"},
      {"a stand group where stands are selected", true, {good->Get_Porost(), good}, 3, "FM por Chybný typ výběru!"},
      {"a stand where groups are selected", false, {good, good->Get_Porost()}, 3, "FM psk Chybný typ výběru!"},
      {"a group of the target itself", false, {good, own}, 4, "Pokoušíte se duplikovat model LHC do sebe sama!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRectEntity* select = Layer("VYBER");
    for (TElement* e : c.select) select->AddElement(e);
    Owned<TDuplicateForestModelForSelect> t(new TDuplicateForestModelForSelect());
    t->SetForestModel(target);
    t->SetSelect(select);
    t->SelectIsZAK = c.zak;
    t->DoIt();
    EXPECT_EQ(t->Error, c.error);
    EXPECT_EQ(LastBox(), c.message);
    EXPECT_EQ(Outline(target), "2(1(1(A(a(1)))))");
  }
  // With no target model set the run ends with error 1; no selection is given either, and the
  // message names the missing model.
  Owned<TDuplicateForestModelForSelect> t(new TDuplicateForestModelForSelect());
  t->DoIt();
  EXPECT_EQ(t->Error, 1);
  EXPECT_EQ(LastBox(), "Chybí Forest Model!");
}

// Expected names: "a" and " A " both become A and so count as one sub-compartment, "b7" becomes b,
// "12" becomes a and "x9" becomes x. The stands keep the order of the merge, b before a, and are
// not sorted by their new names.
TEST_F(ForestJoinTest, CleaningMergesDuplicatesAndPutsNamesRight) {
  Tgis_ForestModel* m = Model("LESY");
  Tgis_PorostniSkupina* g1 = Group(m, 1, 1, "a", "b7", "1");
  g1->SetGeometry(JoinSquare(0, 0));
  Tgis_Oddeleni* odd = g1->Get_Oddeleni();
  // A second sub-compartment " A " (the model's own finds would take the
  // first one) with a stand "12" and one group, and an empty stand.
  m->SetActualOddeleni(odd);
  // NewNamedItem adds an item without looking for one that exists, which is how the duplicate gets
  // in.
  auto* second = odd->NewNamedItem(" A ")->As<Tgis_Dilec>();
  m->SetActualDilec(second);
  Tgis_Porost* twelve = m->FindOrCreatePorost("12");
  Tgis_PorostniSkupina* g2 = m->FindOrCreateSkupina("2");
  g2->SetGeometry(JoinSquare(10, 0));
  twelve->SetGeometry(JoinSquare(10, 0));
  // The second sub-compartment is made current again before the next stand, so that x9 lands
  // beside 12.
  m->SetActualDilec(second);
  m->FindOrCreatePorost("x9");
  TRectEntity* zak = Layer("ARE_ZAK");
  TRectEntity* det = Layer("ARE_DET");
  // The doubled space comes from the name " A " itself: one space separates the units and one
  // belongs to the name. The test stops here if the starting tree is not the one the cases rely
  // on.
  ASSERT_EQ(Outline(m), "1(1(1(a(b7(1))  A (12(2) x9))))");

  struct Case {
    bool freeEmpty;
    std::string outline;
    int freed;
  } const cases[] = {
      {false, "1(1(1(A(b(1) a(2) x))))", 0},
      {true, "1(1(1(A(b(1) a(2)))))", 1},
  };
  // Both cases work on the same model and their order matters: the first merges and renames, the
  // second starts from that result and has just the empty stand x to free.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freeEmpty);
    Owned<TSolveForestModelMishMash> t(new TSolveForestModelMishMash());
    t->SetForestModel(m);
    t->SetZAKAreas(zak);
    t->SetDETAreas(det);
    t->FreeEmptyItems = c.freeEmpty;
    t->DoIt();
    EXPECT_EQ(Outline(m), c.outline);
    EXPECT_EQ(t->FreedUnits, c.freed);
    // The sub-compartments merged on the first run; nothing is left to merge.
    const int merged = c.freeEmpty ? 0 : 1;
    // Error carries the number of merged duplicates here, so 1 after the first run does not mean
    // that the run failed.
    EXPECT_EQ(t->Error, merged);
    EXPECT_EQ(LastBox(), "V modelu LHC bylo odstraněno " + std::to_string(merged) + " duplicit a myšmašů a " +
                             std::to_string(c.freed) + " prázdných jednotek");
  }
  // The groups went along with their stands, and each unit with geometry
  // is in its layer once.
  EXPECT_EQ(g2->Get_Porost(), twelve);
  EXPECT_EQ(twelve->Get_Dilec(), g1->Get_Dilec());
  // Of the three stands just "12" was given a geometry, so the stand layer holds that one. Both
  // groups have a square, so the group layer holds two, even after two runs.
  EXPECT_EQ(zak->GetCount(), 1);
  EXPECT_EQ(zak->IndexOf(twelve), 0);
  EXPECT_EQ(det->GetCount(), 2);
}

// Two stands named "a" lie in one sub-compartment. The second is dissolved: its group 2 moves to
// the first stand, and its square joins the first stand's in a multi-area of two parts.
TEST_F(ForestJoinTest, ADuplicateStandHandsItsGroupsAndGeometryToTheFirst) {
  Tgis_ForestModel* m = Model("LESY");
  Tgis_PorostniSkupina* g1 = Group(m, 1, 1, "A", "a", "1");
  Tgis_Porost* first = g1->Get_Porost();
  first->SetGeometry(JoinSquare(0, 0));
  Tgis_Dilec* dilec = first->Get_Dilec();
  auto* twin = dilec->NewNamedItem("a")->As<Tgis_Porost>();
  twin->SetGeometry(JoinSquare(10, 0));
  // The twin has to be current before the group is made; otherwise group 2 could land in the first
  // stand and there would be nothing to hand over.
  m->SetActualPorost(twin);
  Tgis_PorostniSkupina* g2 = m->FindOrCreateSkupina("2");
  ASSERT_EQ(Outline(m), "1(1(1(A(a(1) a(2)))))");
  Owned<TSolveForestModelMishMash> t(new TSolveForestModelMishMash());
  t->SetForestModel(m);
  t->SilentMode = true;
  t->DoIt();
  EXPECT_EQ(t->Error, 1);
  // Silent mode holds back the closing message, while the count of merged units is still reported
  // in Error.
  EXPECT_TRUE(services.ui.Texts().empty());
  EXPECT_EQ(Outline(m), "1(1(1(A(a(1 2)))))");
  EXPECT_EQ(g2->Get_Porost(), first);
  auto* multi = first->GetGeometry()->As<TMultiAreaElement>();
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(multi->GetCount(), 2);

  // A tool without a model, and not silent, must both tell the user and leave an error.
  Owned<TSolveForestModelMishMash> none(new TSolveForestModelMishMash());
  none->DoIt();
  EXPECT_EQ(LastBox(), "Model LHC chybí nebo není modelem LHC!");
  EXPECT_NE(none->Error, 0);
}

}  // namespace
}  // namespace sulka::testing
