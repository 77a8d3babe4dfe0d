// The forest-to-parcel connection check over a row of three parcel groups
// (cells 10 m wide): units on one group, on two, partly on none, moved off
// the cadastre, and the runs that end before they start.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/commands/commandline.h"
#include "core/elements/owned.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/forestparcelconnection.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"
#include "forest_tools_fixture.h"
#include "skp_fixture.h"

namespace sulka::testing {
namespace {

class ConnectionTest : public ParcelToolsTest {
 protected:
  void SetUp() override {
    ParcelToolsTest::SetUp();
    grid = Grid({"123"});
    forest = new Tgis_ForestModel();
    forest->SetName("LESY");
    holder->SetNextElement(forest);
    det = new TRectEntity();
    det->SetName("DET");
    holder->SetNextElement(det);
    zak = new TRectEntity();
    zak->SetName("ZAK");
    holder->SetNextElement(zak);
  }
  Tgis_SkupinaParcel* G(int n) { return grid.katastr->FindSkupinaParcel(n); }
  // A square of side 2 around the point; x 50 lies off the cadastre.
  static TAreaElement* At(double x) { return Rect(x - 1, 4, 2, 2); }
  // A stand group of a stand of its own (stand groups of one stand answer
  // the stand's link): stand "g" + name, stand group 1.
  Tgis_PorostniSkupina* StandGroup(const std::string& name, TGeometry* geometry) {
    Tgis_PorostniSkupina* sg = forest->FindOrCreateSkupinaByPath(1, 1, 1, "a", "g" + name, "1");
    if (geometry) sg->SetGeometry(geometry);
    det->AddElement(sg);
    return sg;
  }
  Tgis_Porost* Stand(const std::string& name, TGeometry* geometry) {
    Tgis_Porost* p = forest->FindOrCreatePorostByPath(1, 1, 1, "a", name);
    if (geometry) p->SetGeometry(geometry);
    zak->AddElement(p);
    return p;
  }
  static int Count(TTool* t, const std::string& name) {
    TEntity* result = t->GetOutput() ? t->GetOutput()->AsEntity() : nullptr;
    TElement* e = result ? result->FindElementByName(name) : nullptr;
    return e && e->AsEntity() ? e->AsEntity()->GetCount() : -1;
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : services.ui.shown) out.push_back(b.text);
    return out;
  }

  ParcelGrid grid;
  Tgis_ForestModel* forest = nullptr;
  TRectEntity* det = nullptr;
  TRectEntity* zak = nullptr;
};

TEST_F(ConnectionTest, StandGroupsAreLinkedAndTheirFaultsListed) {
  // Cells: group 1 on x 0..10, group 2 on 10..20, group 3 on 20..30.
  struct Case {
    const char* name;
    std::vector<double> parts;  // one: a single area; more: a multi-area
    Tgis_SkupinaParcel* before;
    int link;  // the group expected afterwards, 0 none
    int missing, multiple;
  };
  const std::vector<Case> cases = {
      {"1", {5}, nullptr, 1, 0, 0},
      // The second of three parts off the cadastre: missing once, the
      // first part's link kept, the third still examined (a second group).
      {"2", {5, 50, 15}, nullptr, 1, 1, 1},
      {"3", {25, 50, 55}, nullptr, 3, 2, 0},
      {"4", {15, 15}, nullptr, 2, 0, 0},
      // Moved off the cadastre: the old link goes.
      {"5", {50}, G(3), 0, 1, 0},
      // Moved to another group: the own link left from before goes too.
      {"6", {5}, G(3), 1, 0, 0},
  };
  std::vector<Tgis_PorostniSkupina*> units;
  for (const Case& c : cases) {
    TGeometry* g = nullptr;
    if (c.parts.size() == 1) {
      g = At(c.parts[0]);
    } else {
      std::vector<TAreaElement*> parts;
      for (double x : c.parts) parts.push_back(At(x));
      g = Multi(parts);
    }
    units.push_back(StandGroup(c.name, g));
    if (c.before) c.before->SetNextSkupina(units.back());
  }
  // Left as they were: a stand group without geometry linked to group 2,
  // and an element of another class.
  Tgis_PorostniSkupina* bare = StandGroup("7", nullptr);
  G(2)->SetNextSkupina(bare);
  det->AddElement(grid.Part(0, 0));

  Owned<TCheckForestParcelDetailConnection> t(new TCheckForestParcelDetailConnection());
  t->SetDetLayer(det);
  t->SetParcelModel(grid.model);
  t->DoIt();

  int missing = 0, multiple = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    Tgis_SkupinaParcel* link = units[i]->GetSkupinaParcel();
    EXPECT_EQ(link ? link->GetCislo() : 0, cases[i].link);
    missing += cases[i].missing;
    multiple += cases[i].multiple;
  }
  EXPECT_EQ(bare->GetSkupinaParcel(), G(2));
  EXPECT_EQ(t->Missing, missing);
  EXPECT_EQ(t->Multiple, multiple);
  EXPECT_EQ(t->Error, missing + multiple);
  EXPECT_EQ(t->Updated, static_cast<int>(cases.size()));
  ASSERT_TRUE(t->GetOutput());
  EXPECT_EQ(t->GetOutput()->GetName(), "Chyby propojení DETailu na parcely");
  EXPECT_EQ(Count(t.get(), "Pod částí skupiny chybí parcela"), missing);
  EXPECT_EQ(Count(t.get(), "Skupina ve více SKP"), multiple);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Hotovo, 6 ploch aktualizováno, 4 skupin parcel nenalezeno, "
                                              "1por.sk ve více SKP\r\nbez geometrie, nezměněno: 1\r\n"
                                              "jiných prvků vrstvy, nezměněno: 1"});

  // A second run starts a fresh result; silent, it shows nothing.
  services.ui.shown.clear();
  t->SilentMode = true;
  t->DoIt();
  EXPECT_EQ(t->Error, missing + multiple);
  EXPECT_EQ(Count(t.get(), "Pod částí skupiny chybí parcela"), missing);
  EXPECT_EQ(t->GetCount(), 1);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ConnectionTest, StandsAreLinkedAndTheResultAlwaysShown) {
  Tgis_Porost* onTwo = Stand("1", Multi({At(5), At(25)}));
  Tgis_Porost* off = Stand("2", At(50));
  G(3)->SetNextPorost(off);
  Tgis_Porost* on = Stand("3", At(15));

  Owned<TCHeckForestParcelZAKConnection> t(new TCHeckForestParcelZAKConnection());
  t->SetZAKLayer(zak);
  t->SetParcelModel(grid.model);
  t->SilentMode = true;
  t->Error = 7;
  t->DoIt();
  EXPECT_EQ(onTwo->GetSkupinaParcel(), G(1));
  EXPECT_EQ(off->GetSkupinaParcel(), nullptr);
  EXPECT_EQ(on->GetSkupinaParcel(), G(2));
  EXPECT_EQ(t->Error, 7);
  EXPECT_EQ(t->GetOutput()->GetName(), "Chyby propojení ZAKu na parcely");
  EXPECT_EQ(Count(t.get(), "Pod částí porostu chybí parcela"), 1);
  EXPECT_EQ(Count(t.get(), "Porost ve více SKP"), 1);
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "Hotovo, 3 ploch aktualizováno, 1 skupin parcel nenalezeno, 1por. ve více SKP"});
}

TEST_F(ConnectionTest, ARunWithoutLayerOrModelEndsBeforeItChangesAnything) {
  Tgis_PorostniSkupina* sg = StandGroup("1", At(5));
  G(3)->SetNextSkupina(sg);
  Tgis_Porost* p = Stand("1", At(5));
  G(3)->SetNextPorost(p);
  struct Case {
    bool zak, layer, modelInData;
    const char* box;
  };
  const std::vector<Case> cases = {
      {false, false, true, "Není nastavena vrstva ploch DETailu"},
      {true, false, true, "Není nastavena vrstva ploch ZAKu"},
      {false, true, false, "Nelze najít Model parcel"},
      {true, true, false, "Nelze najít Model parcel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    services.ui.shown.clear();
    if (!c.modelInData) holder->SetElementToRemove(grid.model);
    Owned<TCheckForestParcelDetailConnection> t(c.zak ? new TCHeckForestParcelZAKConnection()
                                                      : new TCheckForestParcelDetailConnection());
    if (c.layer && c.zak) static_cast<TCHeckForestParcelZAKConnection*>(t.get())->SetZAKLayer(zak);
    if (c.layer && !c.zak) t->SetDetLayer(det);
    t->DoIt();
    if (!c.modelInData) holder->SetNextElement(grid.model);
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
    EXPECT_EQ(t->GetOutput(), nullptr);
    EXPECT_EQ(sg->GetSkupinaParcel(), G(3));
    EXPECT_EQ(p->GetSkupinaParcel(), G(3));
  }
}

TEST_F(ConnectionTest, WithoutAModelTheProjectsParcelModelIsTakenAndKept) {
  Tgis_PorostniSkupina* sg = StandGroup("1", At(25));
  Owned<TCheckForestParcelDetailConnection> t(new TCheckForestParcelDetailConnection());
  t->SetDetLayer(det);
  t->SilentMode = true;
  t->DoIt();
  EXPECT_EQ(t->GetParcelModel(), grid.model);
  EXPECT_EQ(sg->GetSkupinaParcel(), G(3));
  EXPECT_EQ(t->Error, 0);
}

TEST_F(ConnectionTest, ScriptsRunBothChecksByTheirPublishedNames) {
  Tgis_PorostniSkupina* sg = StandGroup("1", Multi({At(5), At(15)}));
  Tgis_Porost* p = Stand("1", At(25));
  ScriptRunner script(holder);
  for (const char* l : {"d : TCheckForestParcelDetailConnection", "d = CREATE(CheckForestParcelDetailConnection)",
                        "d.DetLayer = DET", "d.ParcelModel = KATASTR", "d.SilentMode = 'True'", "d.DOIT()",
                        "z : TCHeckForestParcelZAKConnection", "z = CREATE(CHeckForestParcelZAKConnection)",
                        "z.ZAKLayer = ZAK", "z.DOIT()"}) {
    SCOPED_TRACE(l);
    script.One(l);
  }
  EXPECT_EQ(script.One("d.Error"), "1");
  EXPECT_EQ(script.One("d.Multiple"), "1");
  EXPECT_EQ(script.One("d.Output.Skupina ve více SKP.Count"), "1");
  EXPECT_EQ(script.One("z.Missing"), "0");
  // Only the stand check speaks: the stand-group check ran silent.
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "Hotovo, 1 ploch aktualizováno, 0 skupin parcel nenalezeno, 0por. ve více SKP"});
  EXPECT_EQ(sg->GetSkupinaParcel(), G(1));
  EXPECT_EQ(p->GetSkupinaParcel(), G(3));
}

}  // namespace
}  // namespace sulka::testing
