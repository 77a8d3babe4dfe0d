// The forest and parcel selectors on small models: what lies under a point
// (inside, on an edge, in a hole, between units, an island inside a hole),
// the selection kept while the point still hits it, the busy guard, and the
// boxes above a unit that follow its edits.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/commands/commandline.h"
#include "core/elements/owned.h"
#include "forest_fixture.h"
#include "forestmodel/selectors.h"

namespace sulka {
namespace {

using namespace sulka::testing;

// LHC 1 / LS 1:
//   compartment 1, sub-compartment a, stand 1: groups A (0..10 square with
//   a hole 4..6) and B (10..20, sharing A's east edge); stand 2: group C,
//   an island 4.5..5.5 inside A's hole;
//   compartment 2, sub-compartment a, stand 1: group D (30..40).
class SelectorTest : public ForestTest {
 protected:
  void SetUp() override {
    ForestTest::SetUp();
    data = new TOwnerEntity();
    data->SetName("DATA");
    world->GetObjectModel()->SetNextElement(data);
    model = new Tgis_ForestModel();
    data->SetNextElement(model);
    auto* hole = Square(4, 4, 2);
    hole->SetIsHole(true);
    Group("A", 1, "1", 0, 10)->GetGeometry()->As<TAreaElement>()->AddHole(hole);
    Group("B", 1, "1", 10, 10);
    Group("C", 1, "2", 4.5, 1);
    Group("D", 2, "1", 30, 10);
    model->SetUpdateAll(true);
    auto* a = unit["A"]->As<Tgis_PorostniSkupina>();
    auto* d = unit["D"]->As<Tgis_PorostniSkupina>();
    unit["stand 1"] = a->Get_Porost();
    unit["compartment 1"] = a->Get_Oddeleni();
    unit["stand D"] = d->Get_Porost();
    unit["compartment 2"] = d->Get_Oddeleni();
  }
  Tgis_PorostniSkupina* Group(const char* name, int odd, const char* stand, double x, double side) {
    Tgis_PorostniSkupina* g = model->FindOrCreateSkupinaByPath(1, 1, odd, "a", stand, name);
    // A square from (x, y0): A's island C sits at 4.5 in both axes.
    g->SetGeometry(Square(x, x == 4.5 ? 4.5 : 0, side));
    unit[name] = g;
    return g;
  }
  std::string NameOf(TElement* e) const {
    for (const auto& [name, u] : unit)
      if (u == e) return name;
    return e ? "?" : "";
  }
  Owned<TForestModelSelector> NewSelector(const char* frameClass, const char* referenceClass = "") {
    Owned<TForestModelSelector> s(new TForestModelSelector());
    s->SetFrameClassName(frameClass);
    s->SetReferenceFrameClassName(referenceClass);
    return s;
  }
  void Select(TForestModelSelector* s, double x, double y) {
    s->X = x;
    s->Y = y;
    s->DoIt();
  }

  TOwnerEntity* data = nullptr;
  Tgis_ForestModel* model = nullptr;
  std::map<std::string, TElement*> unit;
};

TEST_F(SelectorTest, TheUnitUnderThePoint) {
  struct Row {
    const char* what;
    const char* frameClass;
    double x, y;
    const char* found;
  };
  const Row rows[] = {
      {"inside a group", "Tgis_PorostniSkupina", 2, 2, "A"},
      {"inside its neighbour", "Tgis_PorostniSkupina", 15, 5, "B"},
      {"on the edge they share", "Tgis_PorostniSkupina", 10, 5, ""},
      {"on an outer edge", "Tgis_PorostniSkupina", 0, 5, ""},
      {"in the hole", "Tgis_PorostniSkupina", 4.2, 4.2, ""},
      {"on the island inside the hole", "Tgis_PorostniSkupina", 5, 5, "C"},
      {"between units", "Tgis_PorostniSkupina", 25, 5, ""},
      {"outside every unit's box", "Tgis_PorostniSkupina", 500, 500, ""},
      {"in the other compartment", "Tgis_PorostniSkupina", 35, 5, "D"},
      {"the stand, by its box", "Tgis_Porost", 4.2, 4.2, "stand 1"},
      {"the stand of the other compartment", "Tgis_Porost", 35, 5, "stand D"},
      {"no stand between them", "Tgis_Porost", 25, 5, ""},
      {"the compartment", "tgis_oddeleni", 35, 5, "compartment 2"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto s = NewSelector(r.frameClass);
    ASSERT_NE(s->FrameClass(), nullptr);
    Select(s.get(), r.x, r.y);
    EXPECT_EQ(NameOf(s->GetActualFrame()), r.found);
    EXPECT_EQ(s->GetOutput(), s->GetActualFrame());
    EXPECT_FALSE(s->GetBusy());
  }
}

TEST_F(SelectorTest, TheReferenceLevelIsPassedWhateverItsBoxes) {
  auto s = NewSelector("Tgis_PorostniSkupina", "Tgis_Oddeleni");
  Select(s.get(), 35, 5);
  EXPECT_EQ(NameOf(s->GetActualFrame()), "D");
  EXPECT_EQ(NameOf(s->GetActualReferenceFrame()), "compartment 2");
  // Outside every box: nothing, and the reference is cleared.
  Select(s.get(), 500, 500);
  EXPECT_EQ(s->GetActualFrame(), nullptr);
  EXPECT_EQ(s->GetActualReferenceFrame(), nullptr);
}

TEST_F(SelectorTest, TheSelectionStaysWhileThePointStillHitsIt) {
  auto s = NewSelector("Tgis_PorostniSkupina");
  Select(s.get(), 2, 2);
  ASSERT_EQ(NameOf(s->GetOutput()), "A");
  // A group put before A over the same place would win a new search; the
  // move inside A keeps A without one.
  auto* over = new Tgis_PorostniSkupina();
  over->SetName("E");
  over->SetGeometry(Square(0, 0, 10));
  unit["stand 1"]->As<Tgis_Porost>()->GetItems()->InsertElement(0, over);
  unit["E"] = over;
  Select(s.get(), 8, 8);
  EXPECT_EQ(NameOf(s->GetOutput()), "A");
  // Into A's hole: a new search, which finds the group before A.
  Select(s.get(), 4.2, 4.2);
  EXPECT_EQ(NameOf(s->GetOutput()), "E");
  Select(s.get(), 15, 5);
  EXPECT_EQ(NameOf(s->GetOutput()), "B");
  // Asked for another class, the next move finds a unit of that class.
  s->SetFrameClassName("Tgis_Porost");
  EXPECT_EQ(s->GetOutput(), nullptr);
  Select(s.get(), 16, 5);
  EXPECT_EQ(NameOf(s->GetOutput()), "stand 1");
}

TEST_F(SelectorTest, ABusySelectorDoesNothing) {
  auto s = NewSelector("Tgis_PorostniSkupina");
  Select(s.get(), 2, 2);
  s->SetBusy(true);
  Select(s.get(), 15, 5);
  EXPECT_EQ(NameOf(s->GetOutput()), "A");
  s->SetBusy(false);
  Select(s.get(), 15, 5);
  EXPECT_EQ(NameOf(s->GetOutput()), "B");
}

TEST_F(SelectorTest, WithoutAFrameClassOrModelNothingHappens) {
  auto s = NewSelector("TNikdeNic");
  EXPECT_EQ(s->FrameClass(), nullptr);
  EXPECT_EQ(s->GetFrameClassName(), "");
  s->SetActualFrame(unit["A"]->As<Tgis_ForestUnit>());
  Select(s.get(), 15, 5);
  EXPECT_EQ(NameOf(s->GetOutput()), "A");
  s->SetFrameClassName("Tgis_PorostniSkupina");
  Select(s.get(), 2, 2);
  s->SetForestModel(nullptr);
  Select(s.get(), 15, 5);
  EXPECT_EQ(NameOf(s->GetOutput()), "A");
}

TEST_F(SelectorTest, TheModelComesFromTheProjectData) {
  auto s = NewSelector("Tgis_PorostniSkupina");
  EXPECT_EQ(s->GetForestModel(), model);
  Select(s.get(), 2, 2);
  // The same model again keeps the selection; another one drops it.
  s->RefreshModel();
  EXPECT_EQ(NameOf(s->GetOutput()), "A");
  data->SetElementToRemove(model);
  auto* other = new Tgis_ForestModel();
  data->SetNextElement(other);
  s->RefreshModel();
  EXPECT_EQ(s->GetForestModel(), other);
  EXPECT_EQ(s->GetOutput(), nullptr);
  data->SetNextElement(model);  // the fixture frees it with the data
}

// An edit that frees the selected group leaves no dead pointer behind.
TEST_F(SelectorTest, AFreedSelectionIsForgotten) {
  auto s = NewSelector("Tgis_PorostniSkupina");
  Select(s.get(), 15, 5);
  ASSERT_EQ(NameOf(s->GetOutput()), "B");
  unit["stand 1"]->As<Tgis_Porost>()->GetItems()->FreeElement(unit["B"]);
  unit.erase("B");
  Select(s.get(), 15, 5);
  EXPECT_EQ(s->GetOutput(), nullptr);
  Select(s.get(), 2, 2);
  EXPECT_EQ(NameOf(s->GetOutput()), "A");
}

TEST_F(SelectorTest, WritingACurrentUnitClearsTheLevelsBelow) {
  auto s = NewSelector("Tgis_PorostniSkupina");
  auto* g = unit["A"]->As<Tgis_PorostniSkupina>();
  Tgis_Porost* p = g->Get_Porost();
  Tgis_Dilec* d = g->Get_Dilec();
  Tgis_Oddeleni* o = g->Get_Oddeleni();
  Tgis_LS* ls = g->Get_LS();
  Tgis_LHC* lhc = g->Get_LHC();
  auto fill = [&] {
    s->SetActualLHC(lhc);
    s->SetActualLS(ls);
    s->SetActualOddeleni(o);
    s->SetActualDilec(d);
    s->SetActualPorost(p);
    s->SetActualSkupina(g);
  };
  auto present = [&] {
    return std::string() + (s->GetActualLHC() ? "H" : "-") + (s->GetActualLS() ? "S" : "-") +
           (s->GetActualOddeleni() ? "O" : "-") + (s->GetActualDilec() ? "D" : "-") +
           (s->GetActualPorost() ? "P" : "-") + (s->GetActualSkupina() ? "G" : "-");
  };
  struct Row {
    const char* property;
    const char* after;
  };
  for (const Row& r : {Row{"ActualLHC", "H-----"}, Row{"ActualLS", "HS----"}, Row{"ActualOddeleni", "HSO---"},
                       Row{"ActualDilec", "HSOD--"}, Row{"ActualPorost", "HSODP-"}, Row{"ActualSkupina", "HSODPG"}}) {
    SCOPED_TRACE(r.property);
    fill();
    const std::string path = s->GetPropertyText(r.property);
    s->SetPropertyText(r.property, path);
    EXPECT_EQ(present(), r.after);
  }
  // A search leaves them as they are.
  fill();
  Select(s.get(), 35, 5);
  EXPECT_EQ(present(), "HSODPG");
}

// Boxes above a group follow it: a group added after the last UpdateAll,
// and a group whose geometry is replaced by one elsewhere, are still found.
TEST_F(SelectorTest, TheBoxesAboveFollowEdits) {
  auto s = NewSelector("Tgis_PorostniSkupina");
  Tgis_PorostniSkupina* f = model->FindOrCreateSkupinaByPath(1, 1, 2, "a", "1", "F");
  f->SetGeometry(Square(60, 60, 5));
  unit["F"] = f;
  Select(s.get(), 62, 62);
  EXPECT_EQ(NameOf(s->GetOutput()), "F");
  unit["B"]->As<Tgis_PorostniSkupina>()->SetGeometry(Square(100, -50, 5));
  Select(s.get(), 102, -48);
  EXPECT_EQ(NameOf(s->GetOutput()), "B");
  // A second part of a stand group's geometry, far from the first.
  unit["D"]->As<Tgis_PorostniSkupina>()->SetNextGeometry(Square(-80, 200, 5));
  Select(s.get(), -78, 202);
  EXPECT_EQ(NameOf(s->GetOutput()), "D");
}

TEST_F(SelectorTest, ScriptsReachTheSelectorByName) {
  Owned<TCommandLine> cl(new TCommandLine());
  cl->ByDDE = true;
  cl->SetInput(data);
  auto one = [&](const std::string& line) {
    cl->Line = line;
    cl->DoIt();
    return cl->Results().empty() ? std::string("<none>") : cl->Results().front();
  };
  for (const char* line : {"CREATEELEMENT(ForestModelSelector, VYBER)", "VYBER.FrameClassName = 'Tgis_PorostniSkupina'",
                           "VYBER.ReferenceFrameClassName = 'Tgis_Oddeleni'", "VYBER.X = '35'", "VYBER.Y = '5'",
                           "VYBER.DOIT()"})
    one(line);
  EXPECT_EQ(one("VYBER.ActualFrame.Name"), "D");
  EXPECT_EQ(one("VYBER.ActualReferenceFrame.Name"), "2");
  EXPECT_EQ(one("VYBER.FrameClassName"), "Tgis_PorostniSkupina");
}

// ---------------------------------------------------------------------------
// The parcel selector

// Area 1 (0..40): group G1 with its own geometry 0..10 and a parcel whose
// part lies 0..5; group G2 without geometry whose parcel's part lies 10..20;
// group G3 with a part of its own 20..30 (in no parcel). Area 2 (100..120)
// has no groups, only a parcel with parts at 100..110 and 110..120 (the
// parcel is named after its last part).
class ParcelSelectorTest : public SelectorTest {
 protected:
  void SetUp() override {
    SelectorTest::SetUp();
    parcels = new Tgis_ParcelModel();
    data->SetNextElement(parcels);
    Tgis_Katastr* area = parcels->FindOrCreateKatastr(1);
    Tgis_SkupinaParcel* g1 = area->FindOrCreateSkupinaParcel(1);
    g1->SetGeometry(Square(0, 0, 10));
    Part(area->FindOrCreateParcela(11, 0, -1, g1), "p1", 0, 5);
    Tgis_SkupinaParcel* g2 = area->FindOrCreateSkupinaParcel(2);
    Part(area->FindOrCreateParcela(12, 0, -1, g2), "p2", 10, 10);
    Tgis_SkupinaParcel* g3 = area->FindOrCreateSkupinaParcel(3);
    auto* own = new Tgis_ParcelaCast();
    own->SetGeometry(Square(20, 0, 10));
    g3->SetNextParCast(own);
    name[own] = "p3";
    name[g1] = "G1";
    name[g2] = "G2";
    name[g3] = "G3";
    Tgis_Katastr* bare = parcels->FindOrCreateKatastr(2);
    Tgis_Parcela* p = bare->FindOrCreateParcela(21, 0, -1, nullptr);
    Part(p, "q1", 100, 10);
    Part(p, "q2", 110, 10);
    name[area] = "area 1";
    name[bare] = "area 2";
    parcels->SetUpdateAll(true);
  }
  void Part(Tgis_Parcela* parcel, const char* partName, double x, double side) {
    Tgis_ParcelaCast* part = parcel->NewParCast();
    part->SetGeometry(Square(x, 0, side));
    name[part] = partName;
    name[parcel] = std::string("parcel of ") + partName;
  }
  std::string Of(TElement* e) const {
    auto it = name.find(e);
    return it != name.end() ? it->second : e ? "?" : "";
  }

  Tgis_ParcelModel* parcels = nullptr;
  std::map<TElement*, std::string> name;
};

TEST_F(ParcelSelectorTest, GroupParcelAndPartUnderThePoint) {
  struct Row {
    const char* what;
    bool byParcely;
    double x, y;
    const char* group;
    const char* parcel;
    const char* part;
    const char* area;
  };
  const Row rows[] = {
      {"a group by its own geometry", false, 7, 7, "G1", "", "", "area 1"},
      {"by parcels: through the part under the point", true, 2, 2, "G1", "parcel of p1", "p1", "area 1"},
      {"by parcels: the group's geometry alone is no hit", true, 7, 7, "", "", "", ""},
      {"a group without geometry through its parcels", false, 15, 5, "G2", "parcel of p2", "p2", "area 1"},
      {"a group's own part", false, 25, 5, "G3", "", "p3", "area 1"},
      {"between the parts", false, 35, 5, "", "", "", ""},
      {"an area without groups: the part of a parcel", false, 115, 5, "", "parcel of q2", "q2", "area 2"},
      {"outside every area", false, 500, 5, "", "", "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Owned<TParcelModelSelector> s(new TParcelModelSelector());
    ASSERT_EQ(s->GetParcelModel(), parcels);
    s->SelectByParcely = r.byParcely;
    s->X = r.x;
    s->Y = r.y;
    s->DoIt();
    EXPECT_EQ(Of(s->GetActualSkupinaParcel()), r.group);
    EXPECT_EQ(s->GetOutput(), s->GetActualSkupinaParcel());
    EXPECT_EQ(Of(s->GetActualParCast()), r.part);
    EXPECT_EQ(Of(s->GetActualParcela()), r.parcel);
    EXPECT_EQ(Of(s->GetActualKatastr()), r.area);
    EXPECT_FALSE(s->GetBusy());
  }
}

TEST_F(ParcelSelectorTest, TheGroupStaysWhileHitAndABusySelectorOnlyClearsTheParcel) {
  Owned<TParcelModelSelector> s(new TParcelModelSelector());
  s->X = 15;
  s->Y = 5;
  s->DoIt();
  ASSERT_EQ(Of(s->GetOutput()), "G2");
  // A second move inside: the same group, its part found again.
  s->X = 18;
  s->DoIt();
  EXPECT_EQ(Of(s->GetOutput()), "G2");
  EXPECT_EQ(Of(s->GetActualParCast()), "p2");
  s->SetBusy(true);
  s->X = 7;
  s->DoIt();
  EXPECT_EQ(Of(s->GetOutput()), "G2");
  EXPECT_EQ(s->GetActualParCast(), nullptr);
  EXPECT_EQ(s->GetActualParcela(), nullptr);
  s->SetBusy(false);
  s->DoIt();
  EXPECT_EQ(Of(s->GetOutput()), "G1");
}

}  // namespace
}  // namespace sulka
