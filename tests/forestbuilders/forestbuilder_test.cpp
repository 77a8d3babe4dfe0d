// The forest model from layers: key normalisation, the area mode and the
// lines-and-points mode on small maps made in code, parcel links, the
// transfer model's special values, and what a second run does.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "builder_fixture.h"
#include "core/elements/propertytext.h"
#include "forestmodel/builders/forestbuilder.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "forestmodel/selectors.h"

namespace sulka::testing {
namespace {

constexpr int kSkupinaGroup = 110;
constexpr int kPorostGroup = 100;

class ForestBuilderTest : public BuilderTest {
 protected:
  void SetUp() override {
    BuilderTest::SetUp();
    model = new Tgis_ForestModel();
    parcels = new Tgis_ParcelModel();
  }
  void TearDown() override {
    if (tool) tool->Free();
    if (areasLayer) areasLayer->Free();
    model->Free();
    parcels->Free();
    BuilderTest::TearDown();
  }

  TCreateForestModel* NewTool() {
    if (tool) tool->Free();
    tool = new TCreateForestModel();
    tool->Comment = "Lesy";
    tool->SetForestModel(model);
    tool->SkupinaGroup = kSkupinaGroup;
    tool->PorostGroup = kPorostGroup;
    tool->LHCPropertyName = "LHC";
    tool->LSPropertyName = "LS";
    tool->OddeleniPropertyName = "ODD";
    tool->DilecPropertyName = "DIL";
    tool->PorostPropertyName = "POR";
    tool->SkupinaPropertyName = "SK";
    tool->KatastrPropertyName = "KU";
    tool->SkupinaParcelPropertyName = "SKP";
    return tool;
  }
  TEntity* AreasLayer() {
    if (!areasLayer) areasLayer = new TRectEntity();
    tool->SetAreasLayer(areasLayer);
    return areasLayer;
  }
  void Transfer(std::string* reports = nullptr) {
    ReportScope scope;
    tool->TransferToModel();
    if (reports) *reports = AllReports(scope);
  }

  Tgis_ForestUnit* Unit(int32_t lhc, int32_t ls, int32_t odd, const char* dilec, const char* porost,
                        const char* skupina = nullptr) {
    if (!model->FindLHC(lhc) || !model->FindLS(ls) || !model->FindOddeleni(odd) || !model->FindDilec(dilec))
      return nullptr;
    Tgis_Porost* stand = model->FindPorost(porost);
    if (!stand || !skupina) return stand;
    return model->FindSkupina(skupina);
  }

  Tgis_ForestModel* model = nullptr;
  Tgis_ParcelModel* parcels = nullptr;
  TCreateForestModel* tool = nullptr;
  TRectEntity* areasLayer = nullptr;
};

TEST_F(ForestBuilderTest, KeysAreNormalised) {
  struct Row {
    const char* lhc;
    const char* ls;
    const char* dil;
    const char* por;
    bool labelPoint;
    int32_t wantLhc, wantLs;
    const char* wantDil;
    const char* wantPor;
    const char* report;  // what the run's log says, or nothing
  };
  const Row rows[] = {
      // The sub-compartment from the stand when empty or not a letter.
      {"7", "2", "", "b", false, 7, 2, "B", "b", nullptr},
      {"7", "2", "", "", false, 7, 2, "A", "a", nullptr},
      {"7", "2", "1", "c", false, 7, 2, "C", "c", nullptr},
      {"7", "2", "x", "c", false, 7, 2, "x", "c", nullptr},
      {"7", "2", "čb", "d", false, 7, 2, "D", "d", nullptr},
      {"7", "2", "", "č", false, 7, 2, "Č", "č", nullptr},
      // Districts below 1, missing or no number are district 1.
      {"7", "0", "a", "a", false, 7, 1, "a", "a", nullptr},
      {"7", "", "a", "a", false, 7, 1, "a", "a", nullptr},
      {"7", "-3", "a", "a", false, 7, 1, "a", "a", nullptr},
      {"7", "u1", "a", "a", false, 7, 1, "a", "a", "klíč LS (LS) není číslo"},
      // Numbers: blanks and a trailing rest are read past; no number is 0.
      {" 12 ", "1", "a", "a", false, 12, 1, "a", "a", nullptr},
      {"12abc", "1", "a", "a", false, 12, 1, "a", "a", nullptr},
      {"Vranov", "1", "a", "a", false, 0, 1, "a", "a", "klíč LHC (LHC) není číslo"},
      // A label point's stand is lowered after the sub-compartment is taken.
      {"7", "1", "", "B", true, 7, 1, "B", "b", nullptr},
      {"7", "1", "x", "", true, 7, 1, "x", "a", nullptr},
  };
  NewTool();
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.lhc) + "/" + r.ls + "/" + r.dil + "/" + r.por);
    Owned<TMavelPointElement> f(
        PointFeature(kSkupinaGroup, 0, 0, {{"LHC", r.lhc}, {"LS", r.ls}, {"ODD", "3"}, {"DIL", r.dil}, {"POR", r.por}}));
    ForestKeys k;
    {
      ReportScope scope;
      k = tool->ReadKeys(f.get(), r.labelPoint);
      tool->TransferToModel();  // an empty layer model: only the log is reported
      const std::string reports = AllReports(scope);
      if (r.report) {
        EXPECT_NE(reports.find(r.report), std::string::npos) << reports;
      } else {
        EXPECT_TRUE(reports.empty()) << reports;
      }
    }
    EXPECT_EQ(k.lhc, r.wantLhc);
    EXPECT_EQ(k.ls, r.wantLs);
    EXPECT_EQ(k.oddeleni, 3);
    EXPECT_EQ(k.dilec, r.wantDil);
    EXPECT_EQ(k.porost, r.wantPor);
  }
}

// The selector searches the project's forest model (the first in the
// object model's data), not the model the tool fills.
TEST_F(ForestBuilderTest, TheSelectorIsMadeOnceOverTheProjectsModel) {
  auto* data = new TOwnerEntity();
  data->SetName("DATA");
  world->GetObjectModel()->SetNextElement(data);
  auto* project = new Tgis_ForestModel();
  data->SetNextElement(project);
  NewTool();
  TForestModelSelector* s = tool->GetSelector();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(tool->GetSelector(), s);
  EXPECT_EQ(s->GetForestModel(), project);
  EXPECT_NE(s->GetForestModel(), model);
  EXPECT_GE(tool->IndexOf(s), 0);
}

// The map of the area mode: a stand group with a hole, a second group of
// the same stand, a stand split over two cadastral areas, a stand area, and
// an area of another kind.
class AreaModeTest : public ForestBuilderTest {
 protected:
  TRectEntity* Map() {
    auto* lines = new TPolyLineCollection();
    lines->SetNextElement(LineFeature({{0, 0}, {300, 0}}));
    auto* areas = new TAreaCollection();
    auto keys = [](const char* por, const char* sk, const char* ku, const char* skp, const char* plocha) {
      return Attributes{{"LHC", "7"}, {"LS", ""},   {"ODD", "12"}, {"DIL", ""},       {"POR", por},
                        {"SK", sk},   {"KU", ku},   {"SKP", skp},  {"PLOCHA", plocha}, {"KVAL", "2"},
                        {"KPK", "5"}, {"DREVINA", "SM"}};
    };
    areas->SetNextElement(AreaFeature(kSkupinaGroup, SquareWithHole(0, 0, 90), keys("b", "1", "612", "3", "0.72"), 1));
    areas->SetNextElement(AreaFeature(kSkupinaGroup, SquareRing(100, 0, 30), keys("b", "2", "612", "3", "0.09"), 2));
    areas->SetNextElement(AreaFeature(kSkupinaGroup, SquareRing(200, 0, 10), keys("c", "1", "612", "4", "0.01"), 3));
    areas->SetNextElement(AreaFeature(kSkupinaGroup, SquareRing(210, 0, 10), keys("c", "2", "613", "1", "0.01"), 4));
    areas->SetNextElement(AreaFeature(kPorostGroup, SquareRing(0, 100, 50), keys("d", "", "0", "0", "0.25"), 5));
    areas->SetNextElement(AreaFeature(5, SquareRing(0, 200, 50), keys("e", "", "0", "0", "0"), 6));
    return Layers({{"LIN", lines}, {"ARE", areas}});
  }
  void FullTransferModel() {
    TStringListElement* t = tool->GetTransferModel();
    t->AddValue("PLOCHA", "FIXEDAREA");
    t->AddValue("KVAL", "FIXEDAREAINDEX");
    t->AddValue("KPK", "KATPAR_KOD");
    t->AddValue("DYNAMIC", "DREVINA");
    t->AddValue("SK", "VEK_ST");
  }
};

TEST_F(AreaModeTest, BuildsTheTreeWithAreasParcelLinksAndValues) {
  NewTool();
  tool->SetParcelModel(parcels);
  tool->SetLayerModel(Map());
  FullTransferModel();
  TEntity* layer = AreasLayer();
  std::string reports;
  Transfer(&reports);
  EXPECT_EQ(tool->Error, 0);

  Tgis_ForestUnit* b1 = Unit(7, 1, 12, "B", "b", "1");
  Tgis_ForestUnit* b2 = Unit(7, 1, 12, "B", "b", "2");
  ASSERT_NE(b1, nullptr);
  ASSERT_NE(b2, nullptr);
  EXPECT_NEAR(b1->GetPlocha(), (90.0 * 90 - 30.0 * 30) / 10000, 1e-9);  // the hole is not counted
  EXPECT_NEAR(b2->GetPlocha(), 0.09, 1e-9);
  EXPECT_NEAR(b1->GetVymera(), 0.72, 1e-9);  // the fixed area of its geometry
  EXPECT_EQ(GetPropTextByName(b1, "KVAL_P"), "2");
  EXPECT_EQ(GetPropTextByName(b1, "VEK_ST"), "1");
  EXPECT_EQ(b1->GetPropertyText("DREVINA"), "SM");
  Tgis_ForestUnit* d = Unit(7, 1, 12, "D", "d");
  ASSERT_NE(d, nullptr);
  EXPECT_NEAR(d->GetPlocha(), 2500, 1e-9);  // a stand's area in square metres
  EXPECT_EQ(Unit(7, 1, 12, "E", "e"), nullptr);
  // Areas of other kinds are only noted in the protocol.
  EXPECT_EQ(reports.find("jiného druhu"), std::string::npos) << reports;
  Deliver();
  ASSERT_EQ(main->protocol.size(), 1u);
  EXPECT_EQ(main->protocol[0],
            "Lesy: prvky jiného druhu, než je nastaven pro porostní skupiny a porosty, ponechány stranou (1×, např. č. 6 "
            "(druh 5))");
  // Each unit once in the areas layer; the model's box holds them all.
  EXPECT_EQ(layer->GetCount(), 5);
  EXPECT_DOUBLE_EQ(model->GetMaxX(), 220);
  EXPECT_DOUBLE_EQ(model->GetMaxY(), 150);

  // Parcel groups: from an empty parcel model they take the values and the
  // geometry; the stand groups point at them.
  Tgis_SkupinaParcel* g3 = nullptr;
  ASSERT_NE(parcels->FindKatastr(612), nullptr);
  g3 = parcels->FindSkupinaParcel(3);
  ASSERT_NE(g3, nullptr);
  EXPECT_NEAR(g3->GetVymera(), 0.81, 1e-9);
  EXPECT_EQ(g3->KATPAR_KOD, 5);
  EXPECT_EQ(Parts(g3), 2);
  EXPECT_EQ(GetObjectPropByName(b1, "SkupinaParcel"), g3);
  EXPECT_EQ(GetObjectPropByName(b2, "SkupinaParcel"), g3);

  // The stand split over two cadastral areas: its first group's parcel
  // group is the stand's, the second keeps its own.
  auto* c = Unit(7, 1, 12, "C", "c")->As<Tgis_Porost>();
  Tgis_ForestUnit* c2 = Unit(7, 1, 12, "C", "c", "2");
  ASSERT_NE(parcels->FindKatastr(612), nullptr);
  Tgis_SkupinaParcel* g4 = parcels->FindSkupinaParcel(4);
  ASSERT_NE(parcels->FindKatastr(613), nullptr);
  Tgis_SkupinaParcel* g1 = parcels->FindSkupinaParcel(1);
  ASSERT_NE(g4, nullptr);
  ASSERT_NE(g1, nullptr);
  EXPECT_EQ(c->GetSkupinaParcel(), g4);
  EXPECT_TRUE(c->MultiKatastr);
  EXPECT_EQ(GetObjectPropByName(c2, "SkupinaParcel"), g1);
  EXPECT_EQ(GetObjectPropByName(d, "SkupinaParcel"), nullptr);  // no cadastral number
}

TEST_F(AreaModeTest, ASecondRunAttachesNothingTwice) {
  // Over the very same layers, and over the same map read again.
  for (bool reread : {false, true}) {
    SCOPED_TRACE(reread);
    model->FreeAll();
    parcels->FreeAll();
    NewTool();
    tool->SetParcelModel(parcels);
    tool->SetLayerModel(Map());
    FullTransferModel();
    TEntity* layer = AreasLayer();
    layer->FreeAll();
    Transfer();
    const double plocha = Unit(7, 1, 12, "B", "b", "1")->GetPlocha();
    const double stand = Unit(7, 1, 12, "D", "d")->GetPlocha();
    const double vymera = parcels->FindKatastr(612) ? parcels->FindSkupinaParcel(3)->GetVymera() : -1;
    if (reread) tool->SetLayerModel(Map());
    Transfer();
    EXPECT_EQ(tool->Error, 0);
    Tgis_ForestUnit* b1 = Unit(7, 1, 12, "B", "b", "1");
    EXPECT_NEAR(b1->GetPlocha(), plocha, 1e-9);
    EXPECT_EQ(Parts(b1), 1);
    EXPECT_NEAR(Unit(7, 1, 12, "D", "d")->GetPlocha(), stand, 1e-9);
    ASSERT_NE(parcels->FindKatastr(612), nullptr);
    EXPECT_NEAR(parcels->FindSkupinaParcel(3)->GetVymera(), vymera, 1e-9);
    EXPECT_EQ(Parts(parcels->FindSkupinaParcel(3)), 2);
    EXPECT_EQ(layer->GetCount(), 5);
  }
}

TEST_F(AreaModeTest, WithoutATransferModelOnlyTheUnitsAndTheirGeometry) {
  NewTool();
  tool->SetParcelModel(parcels);
  tool->SetLayerModel(Map());
  TEntity* layer = AreasLayer();
  Transfer();
  EXPECT_EQ(tool->Error, 0);
  Tgis_ForestUnit* b1 = Unit(7, 1, 12, "B", "b", "1");
  ASSERT_NE(b1, nullptr);
  EXPECT_GT(b1->GetPlocha(), 0);
  EXPECT_EQ(layer->GetCount(), 0);
  EXPECT_TRUE(parcels->IsEmpty());
  EXPECT_EQ(GetObjectPropByName(b1, "SkupinaParcel"), nullptr);
}

TEST_F(AreaModeTest, AParcelModelWithAreasOnlyGetsTheLinks) {
  parcels->FindOrCreateKatastr(999);
  NewTool();
  tool->SetParcelModel(parcels);
  tool->SetLayerModel(Map());
  FullTransferModel();
  Transfer();
  ASSERT_NE(parcels->FindKatastr(612), nullptr);
  Tgis_SkupinaParcel* g3 = parcels->FindSkupinaParcel(3);
  ASSERT_NE(g3, nullptr);
  EXPECT_EQ(g3->GetVymera(), 0);
  EXPECT_EQ(Parts(g3), 0);
  EXPECT_EQ(GetObjectPropByName(Unit(7, 1, 12, "B", "b", "1"), "SkupinaParcel"), g3);
}

TEST_F(AreaModeTest, AStandGroupWithoutANameIsReported) {
  NewTool();
  TRectEntity* map = Map();
  auto* areas = map->GetElement(1)->AsEntity()->GetElement(0)->AsEntity();
  for (int i : {0, 1})
    areas->GetElement(i)->As<TPropertyGeometryElement>()->GetProperties()->SetPropertyText("SK", "");
  tool->SetLayerModel(map);
  std::string reports;
  Transfer(&reports);
  EXPECT_NE(reports.find("porostní skupina bez jména (atribut SkupinaPropertyName je prázdný) (2×, např. č. 1 (druh "
                         "110), č. 2 (druh 110))"),
            std::string::npos)
      << reports;
  // Made all the same, one group for both.
  ASSERT_NE(Unit(7, 1, 12, "B", "b"), nullptr);
  EXPECT_EQ(static_cast<Tgis_ItemsForestUnit*>(Unit(7, 1, 12, "B", "b"))->ItemCount(), 1);
}

TEST_F(AreaModeTest, WithoutALineLayerNothingIsBuilt) {
  NewTool();
  TRectEntity* map = Map();
  map->GetElement(0)->Free();  // the "LIN" layer
  tool->SetLayerModel(map);
  Transfer();
  EXPECT_EQ(tool->Error, 1);
  EXPECT_TRUE(model->IsEmpty());
}

TEST_F(AreaModeTest, TransferItemsCannotSetReferencesOrCommands) {
  NewTool();
  tool->SetParcelModel(parcels);
  tool->SetLayerModel(Map());
  // A handle read from the data would link any element; a command would run.
  tool->GetTransferModel()->AddValue("KU", "SkupinaParcel");
  tool->GetTransferModel()->AddValue("SK", "UpdateAll");  // a command of the stand
  std::string reports;
  Transfer(&reports);
  EXPECT_NE(reports.find("nezapisuje do vlastnosti SkupinaParcel"), std::string::npos) << reports;
  EXPECT_NE(reports.find("nezapisuje do vlastnosti UpdateAll"), std::string::npos) << reports;
  // Reported once for the run, with the count and the features.
  EXPECT_NE(reports.find("SkupinaParcel třídy Tgis_PorostniSkupina (není to prostá hodnota) (4×, např. č. 1 (druh 110), "
                         "č. 2 (druh 110), č. 3 (druh 110), č. 4 (druh 110))"),
            std::string::npos)
      << reports;
}

TEST_F(AreaModeTest, TheLinesGoToTheLinesLayerRenamedOnTheWay) {
  NewTool();
  TRectEntity* map = Map();
  tool->SetLayerModel(map);
  Owned<TRectEntity> lines(new TRectEntity());
  tool->SetLinesLayer(lines.get());
  tool->GetLineTransferModel()->AddValue("NAZEV", "JMENO");
  auto* line = map->GetElement(0)->AsEntity()->GetElement(0)->AsEntity()->GetElement(0)->As<TPropertyGeometryElement>();
  line->GetProperties()->SetPropertyText("NAZEV", "cesta");
  Transfer();
  ASSERT_EQ(lines->GetCount(), 1);
  EXPECT_EQ(line->GetPropertyText("JMENO"), "cesta");
  EXPECT_DOUBLE_EQ(lines->GetMaxX(), 300);
}

// The map of the lines-and-points mode: a rectangle split in two, the left
// half holding an island; label points inside, twice in one area, outside.
class LinesAndPointsTest : public ForestBuilderTest {
 protected:
  TPolyLineCollection* Lines() {
    auto* lines = new TPolyLineCollection();
    lines->AddElement(LineFeature({{0, 0}, {100, 0}, {200, 0}, {200, 100}, {100, 100}, {0, 100}, {0, 0}}));
    lines->AddElement(LineFeature({{100, 0}, {100, 100}}));
    lines->AddElement(LineFeature({{30, 30}, {60, 30}, {60, 60}, {30, 60}, {30, 30}}));
    return lines;
  }
  TRectEntity* Map() {
    auto* points = new TPointCollection();
    auto keys = [](const char* por, const char* sk) {
      return Attributes{{"LHC", "7"}, {"LS", "1"}, {"ODD", "5"}, {"DIL", ""}, {"POR", por}, {"SK", sk},
                        {"KU", "612"}, {"SKP", "3"}};
    };
    points->SetNextElement(PointFeature(kSkupinaGroup, 10, 10, keys("A", "1"), 1));
    points->SetNextElement(PointFeature(kSkupinaGroup, 45, 45, keys("a", "2"), 2));
    points->SetNextElement(PointFeature(kSkupinaGroup, 150, 50, keys("B", "1"), 3));
    points->SetNextElement(PointFeature(kSkupinaGroup, 160, 60, keys("c", "1"), 4));
    points->SetNextElement(PointFeature(kSkupinaGroup, 500, 500, keys("d", "1"), 5));
    return Layers({{"PNT", points}});
  }
  TCreateForestModel* ModeTool() {
    NewTool();
    tool->CreateByLinesAndPoints = true;
    tool->SetParcelModel(parcels);
    tool->SetLayerModel(Map());
    tool->SetNextElement(linesLayer = Lines());
    tool->SetLinesLayer(linesLayer);
    return tool;
  }
  TPolyLineCollection* linesLayer = nullptr;
};

TEST_F(LinesAndPointsTest, EachAreaIsNamedByTheFirstPointInIt) {
  ModeTool();
  TEntity* layer = AreasLayer();
  std::string reports;
  Transfer(&reports);
  EXPECT_EQ(tool->Error, 0);
  Tgis_ForestUnit* a1 = Unit(7, 1, 5, "A", "a", "1");
  Tgis_ForestUnit* a2 = Unit(7, 1, 5, "A", "a", "2");
  Tgis_ForestUnit* b1 = Unit(7, 1, 5, "B", "b", "1");
  ASSERT_NE(a1, nullptr);
  ASSERT_NE(a2, nullptr);
  ASSERT_NE(b1, nullptr);
  EXPECT_NEAR(a1->GetPlocha(), (100.0 * 100 - 30.0 * 30) / 10000, 1e-9);  // around the island
  EXPECT_NEAR(a2->GetPlocha(), 30.0 * 30 / 10000, 1e-9);                  // the island
  EXPECT_NEAR(b1->GetPlocha(), 1.0, 1e-9);
  EXPECT_EQ(Unit(7, 1, 5, "C", "c"), nullptr);  // the second point in the right half
  EXPECT_EQ(Unit(7, 1, 5, "D", "d"), nullptr);  // outside every area
  EXPECT_NE(reports.find("mimo všechny plochy nepřevzala žádná jednotka (1×, např. č. 5"), std::string::npos) << reports;
  EXPECT_NE(reports.find("pojmenoval dřívější bod"), std::string::npos) << reports;
  EXPECT_NE(reports.find("č. 4"), std::string::npos) << reports;
  // Without a transfer model the units still go to the layer and are linked,
  // but the parcel group takes no values or geometry.
  EXPECT_EQ(layer->GetCount(), 3);
  ASSERT_NE(parcels->FindKatastr(612), nullptr);
  Tgis_SkupinaParcel* g3 = parcels->FindSkupinaParcel(3);
  ASSERT_NE(g3, nullptr);
  EXPECT_EQ(GetObjectPropByName(a1, "SkupinaParcel"), g3);
  EXPECT_EQ(Parts(g3), 0);
  EXPECT_EQ(g3->GetVymera(), 0);

  // A second run builds the areas anew: none is attached twice.
  Transfer();
  EXPECT_NEAR(Unit(7, 1, 5, "A", "a", "1")->GetPlocha(), 0.91, 1e-9);
  EXPECT_EQ(Parts(Unit(7, 1, 5, "B", "b", "1")), 1);
  EXPECT_EQ(layer->GetCount(), 3);
}

TEST_F(LinesAndPointsTest, AnAreaNoPointNamesIsReported) {
  ModeTool();
  // Only the point in the right half.
  TEntity* points = tool->GetLayerModel()->GetElement(0)->AsEntity()->GetElement(0)->AsEntity();
  for (int i : {4, 3, 1, 0}) points->GetElement(i)->Free();
  std::string reports;
  Transfer(&reports);
  EXPECT_NE(reports.find("plochy z linií bez popisného bodu nepřevzala žádná jednotka (2×"), std::string::npos)
      << reports;
}

TEST_F(LinesAndPointsTest, WithoutLinesTheUserIsToldAndNoAreaIsFound) {
  ModeTool();
  tool->SetLinesLayer(nullptr);
  std::string reports;
  Transfer(&reports);
  EXPECT_EQ(tool->Error, 0);
  EXPECT_NE(reports.find("Lesy: Vrstva linií chybí nebo je prázdná!"), std::string::npos) << reports;
  EXPECT_NE(reports.find("mimo všechny plochy nepřevzala žádná jednotka (5×"), std::string::npos) << reports;
  EXPECT_TRUE(model->IsEmpty());
}

TEST_F(LinesAndPointsTest, WithoutAPointLayerTheStepFails) {
  ModeTool();
  tool->SetLayerModel(Layers({{"LIN", Lines()}}));
  Transfer();
  EXPECT_EQ(tool->Error, 1);
  EXPECT_TRUE(model->IsEmpty());
}

}  // namespace
}  // namespace sulka::testing
