// The builders of the forest map's other layers on small maps made in code:
// felling proposals, the hatched layer, forest types, districts and the
// upper levels; what each takes, what it reports, and what a second run
// over the same layer does. At the end, scripts run them by name over the
// sample block.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "builder_fixture.h"
#include "core/commands/commandline.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "forestmodel/builders/featurebuilders.h"
#include "forestmodel/features.h"
#include "forestmodel/forestunits.h"
#include "support/core/scriptworld.h"

namespace sulka::testing {
namespace {

constexpr int kSkupina = 110;
constexpr int kTez = 135;
constexpr int kSrf = 144;
constexpr int kTyp = 150;
constexpr int kRev = 160;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The element of the container that holds the geometry, nil when none.
TGeometryElement* HolderOf(TEntity* container, const TGeometry* g) {
  for (TElement* e : container->Children())
    if (auto* f = e ? e->As<TGeometryElement>() : nullptr; f && HoldsGeometryPart(f, g)) return f;
  return nullptr;
}

// A forest model with the stand groups 1a1 (0..100) and 1a2 (100..200) of
// stand 1 in sub-compartment A of compartment 12, the project's forest model
// (in the object model's data), and the target layers.
class FeatureBuilderTest : public BuilderTest {
 protected:
  void SetUp() override {
    BuilderTest::SetUp();
    data = new TOwnerEntity();
    data->SetName("DATA");
    world->GetObjectModel()->SetNextElement(data);
    model = new Tgis_ForestModel();
    data->SetNextElement(model);
    ResetModel();
    areas = new TRectEntity();
    points = new TRectEntity();
    lines = new TRectEntity();
  }
  void ResetModel() {
    model->FreeAll();
    g1 = model->FindOrCreateSkupinaByPath(7, 1, 12, "A", "1", "1a1");
    g1->SetGeometry(SquareRing(0, 0, 100));
    g2 = model->FindOrCreateSkupinaByPath(7, 1, 12, "A", "1", "1a2");
    g2->SetGeometry(SquareRing(100, 0, 100));
    model->SetUpdateAll(true);
  }
  void TearDown() override {
    if (tool) tool->Free();
    for (TRectEntity* t : {areas, points, lines}) t->Free();
    model->Free();
    BuilderTest::TearDown();
  }
  template <class T>
  T* NewTool() {
    if (tool) tool->Free();
    auto* t = new T();
    t->Comment = "Mapa";
    tool = t;
    return t;
  }
  std::string Run() {
    ReportScope scope;
    tool->TransferToModel();
    return AllReports(scope);
  }
  // What the runs so far noted in the protocol, one line each.
  std::string Protocol() {
    Deliver();
    std::string all;
    for (const std::string& t : main->protocol) all += t + "\n";
    return all;
  }
  // The first unit of the path, or nil.
  Tgis_PorostniSkupina* Group(const char* dilec, const char* porost, const char* skupina) {
    if (!model->FindLHC(7) || !model->FindLS(1) || !model->FindOddeleni(12) || !model->FindDilec(dilec) ||
        !model->FindPorost(porost))
      return nullptr;
    return model->FindSkupina(skupina);
  }
  static int Felling(Tgis_PorostniSkupina* g) {
    TElement* c = g ? g->FindElementByClass(Tgis_TezbaCollection::StaticClass()) : nullptr;
    return c ? c->AsEntity()->GetCount() : 0;
  }

  TOwnerEntity* data = nullptr;
  Tgis_ForestModel* model = nullptr;
  Tgis_PorostniSkupina* g1 = nullptr;
  Tgis_PorostniSkupina* g2 = nullptr;
  TRectEntity* areas = nullptr;
  TRectEntity* points = nullptr;
  TRectEntity* lines = nullptr;
  TCreateModelFromLayer* tool = nullptr;
};

// ---------------------------------------------------------------------------
// Felling proposals

class TezTest : public FeatureBuilderTest {
 protected:
  // Points of two groups; areas inside 1a1, inside 1a2 (their attributes
  // naming 1a1), outside with full attributes, outside without a stand-group
  // name, and one area of another kind.
  TRectEntity* Map() {
    auto* pnt = new TPointCollection();
    pnt->SetNextElement(PointFeature(1, 10, 10, {{"NAL", "2"}}, 1));
    pnt->SetNextElement(PointFeature(5, 500, 500, {{"NAL", "3"}}, 2));
    auto* are = new TAreaCollection();
    auto keys = [](const char* por, const char* sk) {
      return Attributes{{"LHC", "7"}, {"LS", ""}, {"ODD", "12"}, {"DIL", ""}, {"POR", por}, {"SK", sk},
                        {"ZP", "2"},  {"NAL", "1"}};
    };
    are->SetNextElement(AreaFeature(kTez, SquareRing(10, 10, 20), {{"ZP", "2"}, {"NAL", "1"}}, 11));
    are->SetNextElement(AreaFeature(kTez, SquareRing(110, 10, 20), keys("1", "1a1"), 12));
    are->SetNextElement(AreaFeature(kTez, SquareRing(300, 0, 20), keys("b", "3"), 13));
    are->SetNextElement(AreaFeature(kTez, SquareRing(400, 0, 20), keys("b", ""), 14));
    are->SetNextElement(AreaFeature(kSkupina, SquareRing(20, 20, 5), keys("1", "1a1"), 15));
    return Layers({{"PNT", pnt}, {"ARE", are}});
  }
  TCreateTEZModel* Tez(bool transfer, bool pointsLayer = true) {
    auto* t = NewTool<TCreateTEZModel>();
    t->SetForestModel(model);
    t->AreasGroup = kTez;
    t->LHCPropertyName = "LHC";
    t->LSPropertyName = "LS";
    t->OddeleniPropertyName = "ODD";
    t->DilecPropertyName = "DIL";
    t->PorostPropertyName = "POR";
    t->SkupinaPropertyName = "SK";
    t->SetLayerModel(Map());
    t->SetAreasLayer(areas);
    if (pointsLayer) t->SetPointsLayer(points);
    if (transfer) {
      t->GetTransferModel()->AddValue("ZP", "Zpusob");
      t->GetTransferModel()->AddValue("NAL", "Nalehavost");
    }
    return t;
  }
  // The stand group holding the felling area of the source feature number.
  std::string Holder(int number) {
    TEntity* are = tool->LayerCollection("ARE", TAreaCollection::StaticClass());
    for (TElement* e : are->Children()) {
      auto* f = e->As<TMaveLElement>();
      if (!f || f->Cislo != number) continue;
      for (Tgis_PorostniSkupina* g : {g1, g2, Group("b", "b", "3")}) {
        TElement* c = g ? g->FindElementByClass(Tgis_TezbaCollection::StaticClass()) : nullptr;
        if (c && HolderOf(c->AsEntity(), f->GetGeometry())) return g->GetName();
      }
      return HolderOf(areas, f->GetGeometry()) ? "layer" : "none";
    }
    return "?";
  }
};

TEST_F(TezTest, AreasGoToTheGroupUnderThemElseToTheOneTheirAttributesName) {
  struct Row {
    bool transfer;
    const char* holders;  // of the areas 11 to 14
    int inLayer;
    const char* report;
  };
  const Row rows[] = {
      // The selector first, whatever the attributes say; then the path,
      // which creates the missing stand group 3 of stand b (sub-compartment
      // b: felling areas keep the stand's name as it is).
      {true, "1a1 1a2 3 layer", 4, "neúplnými atributy nepřevzala žádná porostní skupina (1×, např. č. 14 (druh 135))"},
      // Without a transfer model an area of no stand group is not kept.
      {false, "1a1 1a2 3 none", 0, "bez přenosového modelu a vrstvy ploch nezachovaly (1×, např. č. 14"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.transfer);
    areas->FreeAll();
    ResetModel();
    Tez(r.transfer);
    const std::string reports = Run();
    EXPECT_EQ(tool->Error, 0);
    std::string holders;
    for (int n : {11, 12, 13, 14}) holders += (holders.empty() ? "" : " ") + Holder(n);
    EXPECT_EQ(holders, r.holders);
    EXPECT_EQ(areas->GetCount(), r.inLayer);
    EXPECT_TRUE(Has(reports, r.report)) << reports;
    // Another kind: only noted in the protocol.
    EXPECT_FALSE(Has(reports, "č. 15")) << reports;
    EXPECT_TRUE(Has(Protocol(), "Mapa: prvky jiného druhu, než určuje AreasGroup, ponechány stranou (1×, např. č. 15 (druh 110))"));
    // The last area had incomplete attributes.
    EXPECT_FALSE(static_cast<TCreateTEZModel*>(tool)->UseAttributes);
  }
  TElement* tez = g1->FindElementByClass(Tgis_TezbaCollection::StaticClass())->AsEntity()->GetElement(0);
  EXPECT_EQ(tez->GetName(), "TEZ 0:0");  // the last run had no transfer model
  // The new stand group has no geometry: its box and those above hold the area.
  Tgis_PorostniSkupina* g3 = Group("b", "b", "3");
  ASSERT_NE(g3, nullptr);
  EXPECT_DOUBLE_EQ(g3->GetMaxX(), 320);
  EXPECT_DOUBLE_EQ(g3->Get_Porost()->GetMaxX(), 320);
  EXPECT_DOUBLE_EQ(model->GetMaxX(), 320);
  // A stand group with a geometry keeps its geometry's box.
  EXPECT_DOUBLE_EQ(g1->GetMaxX(), 100);
}

TEST_F(TezTest, TheTransferNamesTheAreasAndPointsAreAllTaken) {
  Tez(true);
  Run();
  Tgis_PorostniSkupina* g3 = Group("b", "b", "3");
  for (Tgis_PorostniSkupina* g : {g1, g2, g3}) {
    SCOPED_TRACE(g->GetName());
    ASSERT_EQ(Felling(g), 1);
    EXPECT_EQ(g->FindElementByClass(Tgis_TezbaCollection::StaticClass())->AsEntity()->GetElement(0)->GetName(),
              "TEZ 2:1");
  }
  // Points of every group, each with its urgency.
  ASSERT_EQ(points->GetCount(), 2);
  EXPECT_EQ(points->GetElement(0)->GetPropertyText("Nalehavost"), "2");
  EXPECT_EQ(points->GetElement(1)->GetPropertyText("Nalehavost"), "3");
  EXPECT_TRUE(points->GetElement(0)->Is<TTEZBod>());
  EXPECT_DOUBLE_EQ(points->GetMaxX(), 500);
}

TEST_F(TezTest, WithoutAPointsLayerTheUserIsToldAndTheAreasStillGo) {
  Tez(true, false);
  const std::string reports = Run();
  EXPECT_TRUE(Has(reports, "Mapa: Není nastavena entita pro body")) << reports;
  EXPECT_EQ(Felling(g1), 1);
  EXPECT_EQ(tool->Error, 0);
}

TEST_F(TezTest, ASecondRunTakesNothingTwice) {
  for (bool reread : {false, true}) {
    SCOPED_TRACE(reread);
    Tez(true);
    Run();
    if (reread) tool->SetLayerModel(Map());
    Run();
    EXPECT_EQ(Felling(g1), 1);
    EXPECT_EQ(Felling(g2), 1);
    EXPECT_EQ(Felling(Group("b", "b", "3")), 1);
    EXPECT_EQ(areas->GetCount(), 4);
    EXPECT_EQ(points->GetCount(), 2);
  }
}

// The selector places the areas in the stand groups of the project's forest
// model (the first in the object model's data), whatever model the tool
// fills, and follows the project from run to run.
TEST_F(TezTest, TheSelectorSearchesTheProjectsForestModel) {
  enum class Project { Model, Other, None };
  const struct {
    const char* name;
    bool toolOverOther;  // ForestModel: the other model instead of the project's
    Project project;     // the project's forest model
    const char* area11;  // who holds area 11 (inside 1a1 and group 5, no attributes)
    int g5;              // felling areas of group 5 of the other model
  } rows[] = {
      {"the tool over the project's model", false, Project::Model, "1a1", 0},
      {"the tool over another model", true, Project::Model, "1a1", 0},
      {"the project's model is another one", false, Project::Other, "layer", 1},
      {"a project without a forest model", false, Project::None, "layer", 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    areas->FreeAll();
    ResetModel();
    // Another model whose group 5 lies where 1a1 does.
    Owned<Tgis_ForestModel> other(new Tgis_ForestModel());
    Tgis_PorostniSkupina* g5 = other->FindOrCreateSkupinaByPath(7, 1, 12, "A", "1", "5");
    g5->SetGeometry(SquareRing(0, 0, 100));
    other->SetUpdateAll(true);
    if (data->IndexOf(model) >= 0) data->SetElementToRemove(model);
    if (r.project == Project::Model) data->SetNextElement(model);
    if (r.project == Project::Other) data->SetNextElement(other.get());
    // One tool for every run: the selector it made in the first stays.
    auto* t = tool ? static_cast<TCreateTEZModel*>(tool) : Tez(true);
    t->SetLayerModel(Map());
    t->SetForestModel(r.toolOverOther ? other.get() : model);
    Run();
    EXPECT_EQ(tool->Error, 0);
    EXPECT_EQ(Holder(11), r.area11);
    EXPECT_EQ(Felling(g5), r.g5);
    if (data->IndexOf(other.get()) >= 0) data->SetElementToRemove(other.get());
  }
}

TEST_F(TezTest, TransferItemsCannotMoveAnAreaToAnotherGroup) {
  Tez(true);
  // A handle read from the data would attach the area anywhere.
  tool->GetTransferModel()->AddValue("ODD", "_Skupina");
  const std::string reports = Run();
  EXPECT_TRUE(Has(reports, "nezapisuje do vlastnosti _Skupina třídy TTEZPlocha")) << reports;
  EXPECT_EQ(Holder(11), "1a1");
}

// ---------------------------------------------------------------------------
// The hatched layer

class SrfTest : public FeatureBuilderTest {
 protected:
  TRectEntity* Map() {
    auto* are = new TAreaCollection();
    are->SetNextElement(AreaFeature(kSrf, SquareRing(0, 0, 10), {{"VEK", "3"}}, 1));
    are->SetNextElement(AreaFeature(kSrf, SquareRing(20, 0, 10), {{"VEK", "4"}}, 2));
    are->SetNextElement(AreaFeature(kSkupina, SquareRing(40, 0, 10), {{"VEK", "5"}}, 3));
    auto* pnt = new TPointCollection();
    pnt->SetNextElement(PointFeature(1, 5, 5, {{"VEK", "6"}}, 4));
    pnt->SetNextElement(PointFeature(9, 25, 5, {{"VEK", "7"}}, 5));
    return Layers({{"ARE", are}, {"PNT", pnt}});
  }
  TCreateSRFModel* Srf(bool areasLayer) {
    auto* t = NewTool<TCreateSRFModel>();
    t->AreasGroup = kSrf;
    t->SetLayerModel(Map());
    if (areasLayer) t->SetAreasLayer(areas);
    t->SetPointsLayer(points);
    t->GetTransferModel()->AddValue("VEK", "VEK_ST");
    return t;
  }
};

TEST_F(SrfTest, AreasOfTheirGroupAndPointsOfEveryGroup) {
  struct Row {
    bool areasLayer;
    int areas;
    const char* report;
  };
  for (const Row& r : {Row{true, 2, ""}, Row{false, 0, "Mapa: Není nastavena entita pro Plochy"}}) {
    SCOPED_TRACE(r.areasLayer);
    areas->FreeAll();
    points->FreeAll();
    Srf(r.areasLayer);
    const std::string reports = Run();
    EXPECT_EQ(tool->Error, 0);
    EXPECT_EQ(areas->GetCount(), r.areas);
    if (*r.report) {
      EXPECT_TRUE(Has(reports, r.report)) << reports;
    } else {
      EXPECT_EQ(reports, "");
    }
    ASSERT_EQ(points->GetCount(), 2);
    EXPECT_TRUE(points->GetElement(1)->Is<TSRFBod>());
    EXPECT_EQ(points->GetElement(1)->GetPropertyText("VEK_ST"), "7");
  }
  EXPECT_TRUE(Has(Protocol(), "ponechány stranou (1×, např. č. 3 (druh 110))"));
  Srf(true);
  Run();
  ASSERT_EQ(areas->GetCount(), 2);
  EXPECT_TRUE(areas->GetElement(0)->Is<TSRFPlocha>());
  EXPECT_EQ(areas->GetElement(0)->GetPropertyText("Group"), "144");
  EXPECT_EQ(areas->GetElement(1)->GetPropertyText("VEK_ST"), "4");  // into its attribute bag
  EXPECT_DOUBLE_EQ(areas->GetMaxX(), 30);
  // A second run over the same map, read again, adds nothing.
  tool->SetLayerModel(Map());
  Run();
  EXPECT_EQ(areas->GetCount(), 2);
  EXPECT_EQ(points->GetCount(), 2);
}

TEST_F(SrfTest, NoDataIsProtocolledAndTheErrorStays) {
  Srf(true);
  tool->SetLayerModel(Layers({{"ARE", new TAreaCollection()}}));
  main->protocol.clear();
  Run();
  Deliver();
  EXPECT_EQ(tool->Error, 1);
  EXPECT_EQ(main->protocol, (std::vector<std::string>{"Mapa: Nebyla nalezena žádná data která by stála za import"}));
}

// ---------------------------------------------------------------------------
// Forest types

class TypTest : public FeatureBuilderTest {
 protected:
  TRectEntity* Map(bool withLines = true) {
    auto* lin = new TPolyLineCollection();
    lin->SetNextElement(LineFeature({{0, 0}, {300, 0}}, {{"NAZEV", "hranice"}}));
    auto* are = new TAreaCollection();
    are->SetNextElement(AreaFeature(kTyp, SquareRing(0, 0, 100), {{"KOD", "5B"}, {"DREVINA", "SM"}}, 1));
    are->SetNextElement(AreaFeature(kTyp, SquareRing(100, 0, 50), {{"KOD", "3K"}, {"DREVINA", "BK"}}, 2));
    are->SetNextElement(AreaFeature(kSkupina, SquareRing(0, 200, 50), {{"KOD", "1A"}}, 3));
    if (!withLines) {
      lin->Free();
      return Layers({{"ARE", are}});
    }
    return Layers({{"LIN", lin}, {"ARE", are}});
  }
  TCreateTYPModel* Typ() {
    auto* t = NewTool<TCreateTYPModel>();
    t->AreasGroup = kTyp;
    t->SetLayerModel(Map());
    t->SetAreasLayer(areas);
    t->SetLinesLayer(lines);
    return t;
  }
};

TEST_F(TypTest, PolygonsTakeTheirAttributesAfterTheLinesAreHandedOn) {
  Typ();
  tool->GetTransferModel()->AddValue("KOD", "LT");
  tool->GetTransferModel()->AddValue("DYNAMIC", "DREVINA");
  tool->GetLineTransferModel()->AddValue("NAZEV", "POPIS");
  const std::string reports = Run();
  EXPECT_EQ(tool->Error, 0);
  ASSERT_EQ(lines->GetCount(), 1);
  EXPECT_EQ(lines->GetElement(0)->GetPropertyText("POPIS"), "hranice");
  ASSERT_EQ(areas->GetCount(), 2);
  auto* first = areas->GetElement(0)->As<Tgis_LT>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->LT, "5B");
  EXPECT_EQ(first->GetPropertyText("DREVINA"), "SM");
  EXPECT_DOUBLE_EQ(first->GetPlocha(), 10000);  // square metres
  EXPECT_TRUE(Has(Protocol(), "ponechány stranou (1×, např. č. 3 (druh 110))"));
  // Once more over the same map read again: nothing is added.
  tool->SetLayerModel(Map());
  Run();
  EXPECT_EQ(areas->GetCount(), 2);
  EXPECT_EQ(Parts(first), 1);
}

TEST_F(TypTest, WithoutATransferModelOrALineLayerNothingIsKept) {
  Typ();
  std::string reports = Run();
  EXPECT_EQ(tool->Error, 0);
  EXPECT_EQ(areas->GetCount(), 0);
  EXPECT_TRUE(Has(reports, "lesních typů se bez přenosového modelu a vrstvy ploch nezachovaly (2×")) << reports;
  // No line layer: the step ends before the areas.
  tool->GetTransferModel()->AddValue("KOD", "LT");
  tool->SetLayerModel(Map(false));
  reports = Run();
  EXPECT_EQ(tool->Error, 1);
  EXPECT_EQ(areas->GetCount(), 0);
}

// ---------------------------------------------------------------------------
// Districts

class RevTest : public FeatureBuilderTest {
 protected:
  TRectEntity* Map() {
    auto* lin = new TPolyLineCollection();
    lin->SetNextElement(LineFeature({{0, 0}, {100, 0}}));
    auto* are = new TAreaCollection();
    are->SetNextElement(AreaFeature(kRev, SquareRing(0, 0, 10), {{"REV", "Bítov"}, {"NAZ", "první"}}, 1));
    are->SetNextElement(AreaFeature(kRev, SquareRing(20, 0, 10), {{"REV", "BÍTOV "}, {"NAZ", "druhá"}}, 2));
    are->SetNextElement(AreaFeature(kRev, SquareRing(40, 0, 10), {{"REV", "3"}}, 3));
    are->SetNextElement(AreaFeature(kRev, SquareRing(60, 0, 10), {{"REV", ""}}, 4));
    are->SetNextElement(AreaFeature(kSkupina, SquareRing(80, 0, 10), {{"REV", "Bítov"}}, 5));
    are->SetNextElement(AreaFeature(kRev, SquareRing(100, 0, 10), {{"REV", "lesná"}}, 6));
    return Layers({{"LIN", lin}, {"ARE", are}});
  }
  TCreateREV* Rev() {
    auto* t = NewTool<TCreateREV>();
    t->AreasGroup = kRev;
    t->RevPropertyName = "REV";
    t->SetLayerModel(Map());
    t->SetAreasLayer(areas);
    t->SetLinesLayer(lines);
    t->GetTransferModel()->AddValue("NAZ", "LS_NAZ");
    return t;
  }
  Tgis_LS* District(const std::string& name) {
    for (TElement* e : areas->Children())
      if (auto* ls = e->As<Tgis_LS>(); ls && (ls->Nazev == name || ls->GetName() == name)) return ls;
    return nullptr;
  }
};

TEST_F(RevTest, OneDistrictPerNameWhateverTheCase) {
  // A district the layer holds already, named in capitals.
  auto* lesna = new Tgis_LS();
  lesna->Nazev = "LESNÁ";
  areas->AddElement(lesna);
  Rev();
  const std::string reports = Run();
  EXPECT_EQ(tool->Error, 0);  // as the reading left it
  ASSERT_EQ(areas->GetCount(), 3);
  Tgis_LS* bitov = District("Bítov");
  ASSERT_NE(bitov, nullptr);
  EXPECT_EQ(Parts(bitov), 2);
  EXPECT_EQ(bitov->GetPropertyText("REV_NAZ"), "Bítov");
  EXPECT_EQ(bitov->LS_NAZ, "druhá");  // the later area's transfer wins
  Tgis_LS* three = District("3");
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->GetCislo(), 3);
  EXPECT_EQ(Parts(three), 1);
  EXPECT_EQ(Parts(lesna), 1);
  EXPECT_DOUBLE_EQ(areas->GetMaxX(), 110);  // the existing district's new part too
  EXPECT_TRUE(Has(reports, "bez názvu revíru nepřevzal žádný revír (1×, např. č. 4")) << reports;
  EXPECT_TRUE(Has(Protocol(), "ponechány stranou (1×, např. č. 5 (druh 110))"));
  ASSERT_EQ(lines->GetCount(), 1);
  // A second run over the same map read again adds no part.
  tool->SetLayerModel(Map());
  Run();
  EXPECT_EQ(areas->GetCount(), 3);
  EXPECT_EQ(Parts(bitov), 2);
  EXPECT_EQ(Parts(lesna), 1);
}

TEST_F(RevTest, WithoutAnAreasLayerTheUserIsTold) {
  Rev();
  tool->SetAreasLayer(nullptr);
  const std::string reports = Run();
  EXPECT_TRUE(Has(reports, "Mapa: Není nastavena entita pro Plochy")) << reports;
  EXPECT_EQ(lines->GetCount(), 1);
  EXPECT_EQ(areas->GetCount(), 0);
}

// ---------------------------------------------------------------------------
// The upper levels

class HighLevelTest : public FeatureBuilderTest {
 protected:
  static constexpr int kLHC = 200, kOdd = 201, kDil = 202;
  TRectEntity* Map() {
    auto* are = new TAreaCollection();
    auto keys = [](const char* ls, const char* odd, const char* dil) {
      return Attributes{{"LHC", "8"}, {"LS", ls}, {"ODD", odd}, {"DIL", dil}};
    };
    // A sub-compartment first: its unit, district and compartment are made
    // on the way.
    are->SetNextElement(AreaFeature(kDil, SquareRing(0, 0, 50), keys("0", "12", "a"), 1));
    are->SetNextElement(AreaFeature(kOdd, SquareRing(0, 0, 100), keys("1", "12", ""), 2));
    are->SetNextElement(AreaFeature(kLHC, SquareRing(0, 0, 300), keys("", "", ""), 3));
    are->SetNextElement(AreaFeature(kDil, SquareRing(50, 0, 50), keys("1", "12", ""), 4));
    are->SetNextElement(AreaFeature(5, SquareRing(0, 0, 10), keys("1", "12", "c"), 5));
    are->SetNextElement(AreaFeature(kDil, SquareRing(100, 100, 50), keys("2", "13", "b"), 6));
    return Layers({{"ARE", are}});
  }
  TCreateSimpleHighLevelForestModel* High() {
    auto* t = NewTool<TCreateSimpleHighLevelForestModel>();
    t->SetForestModel(model);
    t->LHCGroup = kLHC;
    t->OddeleniGroup = kOdd;
    t->DilecGroup = kDil;
    t->LHCPropertyName = "LHC";
    t->LSPropertyName = "LS";
    t->OddeleniPropertyName = "ODD";
    t->DilecPropertyName = "DIL";
    t->SetLayerModel(Map());
    return t;
  }
};

TEST_F(HighLevelTest, UnitsCompartmentsAndSubCompartmentsTakeTheirAreas) {
  High();
  const std::string reports = Run();
  EXPECT_EQ(tool->Error, 0);
  struct Row {
    int32_t ls, odd;
    const char* dilec;  // nullptr: the compartment itself
    int parts;
  };
  const Row rows[] = {{1, 12, nullptr, 1}, {1, 12, "a", 1}, {2, 13, nullptr, 0}, {2, 13, "b", 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.odd) + (r.dilec ? r.dilec : ""));
    ASSERT_NE(model->FindLHC(8), nullptr);
    ASSERT_NE(model->FindLS(r.ls), nullptr);
    Tgis_ForestUnit* unit = model->FindOddeleni(r.odd);
    ASSERT_NE(unit, nullptr);
    if (r.dilec) unit = model->FindDilec(r.dilec);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(Parts(unit), r.parts);
  }
  EXPECT_EQ(Parts(model->FindLHC(8)), 1);
  EXPECT_EQ(model->FindLHC(8)->FindItem(1)->As<Tgis_LS>()->ItemCount(), 1);
  EXPECT_TRUE(Has(reports, "bez názvu dílce nepřevzal žádný dílec (1×, např. č. 4")) << reports;
  EXPECT_TRUE(Has(Protocol(), "plochy jiného druhu, než je nastaven pro lesní hospodářské celky, oddělení a dílce, "
                                  "ponechány stranou (1×, např. č. 5 (druh 5))"));
  EXPECT_DOUBLE_EQ(model->GetMaxX(), 300);
  // A second run adds no part.
  tool->SetLayerModel(Map());
  Run();
  EXPECT_EQ(Parts(model->FindLHC(8)), 1);
  model->FindLS(1);
  EXPECT_EQ(Parts(model->FindOddeleni(12)), 1);
  EXPECT_EQ(Parts(model->FindDilec("a")), 1);
}

TEST_F(HighLevelTest, AGroupNumberTwoLevelsShareCountsAsTheUpperOne) {
  High();
  auto* t = static_cast<TCreateSimpleHighLevelForestModel*>(tool);
  t->LHCGroup = kOdd;  // the compartments' number
  Run();
  // The compartment's area went to the unit; the unit's own is of no level now.
  EXPECT_EQ(Parts(model->FindLHC(8)), 1);
  EXPECT_DOUBLE_EQ(model->FindLHC(8)->GetMaxX(), 100);
  model->FindLS(1);
  EXPECT_EQ(Parts(model->FindOddeleni(12)), 0);
}

TEST_F(HighLevelTest, ProgressEveryFiftyAreasAndEndedWhenTheRunEnds) {
  High();
  auto* are = new TAreaCollection();
  for (int i = 0; i < 51; ++i) are->SetNextElement(AreaFeature(kLHC, SquareRing(i, 0, 1), {{"LHC", "9"}}));
  tool->SetLayerModel(Layers({{"ARE", are}}));
  tool->StartProgress("Mapa", 0, 0);
  Run();
  Deliver();
  EXPECT_EQ(main->maxima, (std::vector<int32_t>{50}));
  EXPECT_EQ(main->positions, (std::vector<int32_t>{0, 0, 50}));
  EXPECT_EQ(Parts(model->FindLHC(9)), 51);
  // A whole run without a data set ends the progress it started.
  main->ended = 0;
  tool->DoIt();
  Deliver();
  EXPECT_EQ(tool->Error, 1);
  EXPECT_EQ(main->ended, 1);
  EXPECT_FALSE(tool->GetInProgress());
}

// ---------------------------------------------------------------------------
// Scripts

// Command scripts make the builders by name, set what they publish and run
// them over a copy of the sample block (its reader writes table indexes).
class FeatureScriptTest : public FeatureBuilderTest {
 protected:
  void SetUp() override {
    FeatureBuilderTest::SetUp();
    dir = std::filesystem::temp_directory_path() / ("sulka-featurebuilders-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy(std::filesystem::path(SULKA_SOURCE_DIR) / "data/samples/VRANOV.BLK", dir / "VRANOV.BLK");
    script = std::make_unique<ScriptWorld>(world);
    data = script->data;
    cl = script->cl;
  }
  void TearDown() override {
    script.reset();
    FeatureBuilderTest::TearDown();
    std::filesystem::remove_all(dir);
  }
  std::string One(const std::string& line) { return script->One(line); }
  std::filesystem::path dir;
  std::unique_ptr<ScriptWorld> script;
  TOwnerEntity* data = nullptr;
  TCommandLine* cl = nullptr;
};

TEST_F(FeatureScriptTest, PublishedPropertiesByName) {
  struct Row {
    const char* cls;
    const char* property;
    const char* value;
  };
  const Row rows[] = {
      {"CreateTEZModel", "AreasGroup", "135"},      {"CreateTEZModel", "SkupinaPropertyName", "SK"},
      {"CreateSRFModel", "AreasGroup", "144"},      {"CreateTYPModel", "AreasGroup", "150"},
      {"CreateREV", "AreasGroup", "160"},           {"CreateREV", "RevPropertyName", "REV"},
      {"CreateSimpleHighLevelForestModel", "LHCGroup", "1"},
      {"CreateSimpleHighLevelForestModel", "OddeleniGroup", "100"},
      {"CreateSimpleHighLevelForestModel", "DilecGroup", "110"},
      {"CreateSimpleHighLevelForestModel", "UseAttributes", "True"},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.cls) + "." + r.property);
    const std::string name = "N" + std::to_string(++n);
    One(std::string("CREATEELEMENT(") + r.cls + ", " + name + ")");
    One(name + "." + r.property + " = '" + r.value + "'");
    EXPECT_EQ(One(name + "." + r.property), r.value);
  }
}

TEST_F(FeatureScriptTest, DistrictsAndUpperLevelsFromTheSampleBlock) {
  const std::string block = (dir / "VRANOV.BLK").string();
  const std::vector<std::string> lines = {
      "CREATEELEMENT(StringListElement, SEZNAM)",
      "SEZNAM.NextNameIsValue = 'ARE=" + block + "'",
      "SEZNAM.NextNameIsValue = 'LIN=" + block + "'",
      "CREATEELEMENT(gis_ForestModel, LESY)",
      "CREATEELEMENT(RectEntity, REVIRY)",
      "CREATEELEMENT(RectEntity, LINIE)",
      // The compartments of the sample stand in for districts here.
      "CREATEELEMENT(CreateREV, REV)",
      "REV.Comment = 'Revíry'",
      "REV.DataModel = SEZNAM",
      "REV.AreasLayer = REVIRY",
      "REV.LinesLayer = LINIE",
      "REV.AreasGroup = '100'",
      "REV.RevPropertyName = 'ODD'",
      "REV.DOIT()",
      "CREATEELEMENT(CreateSimpleHighLevelForestModel, VYSSI)",
      "VYSSI.Comment = 'Vyšší jednotky'",
      "VYSSI.DataModel = SEZNAM",
      "VYSSI.ForestModel = LESY",
      "VYSSI.OddeleniGroup = '100'",
      "VYSSI.DilecGroup = '110'",
      "VYSSI.OddeleniPropertyName = 'ODD'",
      "VYSSI.DilecPropertyName = 'DIL'",
      "VYSSI.DOIT()",
  };
  for (const std::string& l : lines) One(l);
  EXPECT_EQ(One("REV.Error"), "0");
  EXPECT_EQ(One("REVIRY.Count"), "2");
  EXPECT_EQ(One("REVIRY.ELEMENT.Name"), "1");
  EXPECT_NE(One("LINIE.Count"), "0");
  EXPECT_EQ(One("VYSSI.Error"), "0");
  One("LESY.LHC_Cislo = '0'");
  One("LESY.LS_Cislo = '1'");
  One("LESY.Oddeleni_Cislo = '2'");
  EXPECT_EQ(One("LESY.ActualOddeleni.NoGeometry"), "False");
  EXPECT_EQ(One("LESY.ActualOddeleni.Items.Count"), "2");
  One("LESY.Dilec_Name = 'b'");
  // Stand 2b and the island of bare land in it.
  EXPECT_EQ(One("LESY.ActualDilec.Geometry.Count"), "2");
}

}  // namespace
}  // namespace sulka::testing
