// The builders as scripts reach them: by the names they publish only, over
// the sample block and over a set of shapefiles written for the test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "builder_fixture.h"
#include "core/base/numtext.h"
#include "core/commands/commandline.h"
#include "exchange/shape/shapewriter.h"
#include "forestmodel/forestunits.h"
#include "support/core/scriptworld.h"

namespace sulka::testing {
namespace {

// Drives the forest model builders through script lines alone and checks the model tree that comes
// out. ToolLines composes the script that sets up the tool, a test appends its own settings and
// n.DOIT(), and Run feeds the lines one by one to the command line held in cl. Model then fetches
// the result by name from data, and Groups flattens it into sorted paths and a total area. Input
// files must lie in dir before the run, since the script sets that directory on the tool.
class BuilderScriptTest : public BuilderTest {
 protected:
  void SetUp() override {
    BuilderTest::SetUp();
    // The script world is built on the base fixture's world, so the base SetUp runs before this.
    // data and cl are borrowed from script and must not be used once it is reset.
    script = std::make_unique<ScriptWorld>(world);
    data = script->data;
    cl = script->cl;
    // The process id and the test name keep simultaneous runs, and the tests within one run, out
    // of each other's files.
    dir = std::filesystem::temp_directory_path() /
          ("sulka-builderscript-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    script.reset();
    BuilderTest::TearDown();
    std::filesystem::remove_all(dir);
  }
  void Run(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) {
      SCOPED_TRACE(l);
      cl->Line = l;
      cl->DoIt();
      cl->Line.clear();
    }
  }
  // The script lines that make the tool "n" over the model "LESY" with the
  // layer list of the lines given.
  std::vector<std::string> ToolLines(const std::vector<std::string>& layers) {
    // Creation comes first because later lines refer to LESY, n and s by name. The list never
    // includes n.DOIT(), so callers can still add settings before starting the tool.
    std::vector<std::string> lines = {
        "CREATEELEMENT(gis_ForestModel, LESY)",
        "n : TCreateForestModel",
        "s : TStringListElement",
        "n = CREATE(CreateForestModel)",
        "s = CREATE(StringListElement)",
    };
    for (const std::string& l : layers) lines.push_back("s.NextNameIsValue = '" + l + "'");
    // Stand and group both read POR, so a feature with POR 2 gives stand 2 with group 2, as in the
    // path 4/b/2/2.
    for (const char* l : {"n.DataModel = s", "n.ForestModel = LESY", "n.Comment = 'Lesy'",
                          "n.OddeleniPropertyName = 'ODD'", "n.DilecPropertyName = 'DIL'",
                          "n.PorostPropertyName = 'POR'", "n.SkupinaPropertyName = 'POR'",
                          "n.TransferModel.NextNameIsValue = 'Barva=Barva'"})
      lines.push_back(l);
    lines.push_back("n.Directory = '" + dir.string() + "'");
    return lines;
  }
  Tgis_ForestModel* Model() {
    TElement* e = data->FindElementByName("LESY");
    return e ? e->As<Tgis_ForestModel>() : nullptr;
  }
  // The stand groups of the model as "compartment/sub-compartment/stand/group".
  static std::vector<std::string> Groups(Tgis_ForestModel* model, double& hectares) {
    std::vector<std::string> names;
    hectares = 0;
    // An explicit stack replaces recursion. Children come off it last first, which is why the
    // names are sorted before they are compared.
    std::vector<TElement*> todo{model};
    while (!todo.empty()) {
      TElement* e = todo.back();
      todo.pop_back();
      if (auto* g = e->As<Tgis_PorostniSkupina>()) {
        names.push_back(IntToStr(g->OddeleniNumber()) + "/" + g->Get_Dilec()->GetName() + "/" +
                        g->Get_Porost()->GetName() + "/" + g->GetName());
        hectares += g->GetPlocha();
        continue;
      }
      if (TEntity* en = e->AsEntity())
        for (TElement* c : en->Children())
          if (c->Is<Tgis_ForestUnit>() || c->Is<Tgis_ForestModelCollection>()) todo.push_back(c);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<ScriptWorld> script;
  TOwnerEntity* data = nullptr;
  TCommandLine* cl = nullptr;
  std::filesystem::path dir;
};

TEST_F(BuilderScriptTest, TheSampleBlockBecomesAForestModel) {
  std::filesystem::copy(std::filesystem::path(SULKA_SOURCE_DIR) / "data/samples/VRANOV.BLK", dir / "VRANOV.BLK");
  std::vector<std::string> lines = ToolLines({"ARE=VRANOV.BLK", "LIN=VRANOV.BLK"});
  // CHYBA takes its value after n.DOIT(), so it holds the error state the run left behind, read
  // back as text below.
  lines.insert(lines.end(), {"n.SkupinaGroup = '110'", "n.DOIT()", "CREATEELEMENT(StringElement, CHYBA)",
                             "CHYBA.Value = n.Error"});
  Run(lines);
  Tgis_ForestModel* model = Model();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(data->FindElementByName("CHYBA")->GetPropertyText("Value"), "0");
  double hectares = 0;
  EXPECT_EQ(Groups(model, hectares),
            (std::vector<std::string>{"1/a/1/1", "1/b/1/1", "2/a/1/1", "2/b/0/0", "2/b/1/1"}));
  EXPECT_NEAR(hectares, 12.0, 1e-6);  // the island is cut out of 2b1
  // The colour came with the transfer model.
  model->FindLHC(0);
  // Steps down level by level to the group listed as 2/b/0/0; the last call gets only the group's
  // name, so the levels above it must be chosen first.
  model->FindLS(1);
  model->FindOddeleni(2);
  model->FindDilec("b");
  model->FindPorost("0");
  ASSERT_NE(model->FindSkupina("0"), nullptr);
  EXPECT_EQ(model->GetActualSkupina()->Barva, 7);
}

TEST_F(BuilderScriptTest, AShapefileSetBuildsAsABlockDoes) {
  // Two stand groups of one compartment, their boundary lines and a label
  // point in each, written as shapefiles.
  auto* areas = new TAreaCollection();
  areas->AddElement(AreaFeature(0, SquareRing(0, 0, 100), {{"ODD", "4"}, {"DIL", "a"}, {"POR", "1"}}));
  areas->AddElement(AreaFeature(0, SquareRing(100, 0, 100), {{"ODD", "4"}, {"DIL", "b"}, {"POR", "2"}}));
  auto* lines = new TPolyLineCollection();
  lines->AddElement(LineFeature({{0, 0}, {200, 0}, {200, 100}, {0, 100}, {0, 0}}));
  lines->AddElement(LineFeature({{100, 0}, {100, 100}}));
  auto* points = new TPointCollection();
  points->AddElement(PointFeature(0, 50, 50, {{"ODD", "4"}, {"DIL", "a"}, {"POR", "1"}}));
  points->AddElement(PointFeature(0, 150, 50, {{"ODD", "4"}, {"DIL", "b"}, {"POR", "2"}}));
  for (auto [layer, name] : {std::pair<TGeometryElementCollection*, const char*>{areas, "plochy"},
                             {lines, "linie"},
                             {points, "body"}}) {
    Owned<TExportSHPFile> w(new TExportSHPFile());
    w->SetLayer(layer);
    w->FileName = (dir / name).string();
    w->ExportDBF = true;
    // The first loop defines the DBF columns as name, type, width and, for the number, decimals;
    // the second maps each property to the column of the same name.
    for (const char* field : {"ODD,N,6,0", "DIL,C,2", "POR,C,2"}) w->SetNextFieldDef(field);
    for (const char* field : {"ODD", "DIL", "POR"}) w->GetTransferModel()->AddValue(field, field);
    w->DoIt();
    ASSERT_GT(w->GetWrittenCount(), 0) << name;
  }
  // Each writer was released at the end of its pass, so nothing uses the layers now; the builders
  // below read only the files.
  for (TElement* e : {static_cast<TElement*>(areas), static_cast<TElement*>(lines), static_cast<TElement*>(points)})
    e->Free();

  struct Mode {
    const char* name;
    std::vector<std::string> layers;
    std::vector<std::string> extra;
  };
  const Mode modes[] = {
      {"areas", {"ARE=plochy.shp", "LIN=linie.shp"}, {}},
      {"lines and points",
       {"PNT=body.shp", "LIN=linie.shp"},
       {"LINIE = CREATE(PolyLineCollection)", "n.LinesLayer = LINIE", "n.CreateByLinesAndPoints = 'TRUE'"}},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    // This local hides the fixture member of the same name, hence this->script at the end of the
    // loop.
    std::vector<std::string> script = ToolLines(m.layers);
    // Shapefile features carry no kind: their group reads -1.
    script.insert(script.end(), {"n.SkupinaGroup = '-1'", "n.PorostGroup = '-2'", "LINIE : TPolyLineCollection"});
    script.insert(script.end(), m.extra.begin(), m.extra.end());
    // The extra lines create LINIE and assign it to n, but b must fill it before the tool runs, so
    // n.DOIT() is appended last.
    if (!m.extra.empty()) {
      // The lines of the data set into the lines layer first, by the base
      // builder.
      script.insert(script.end(), {"b : TCreateModelFromLayer", "b = CREATE(CreateModelFromLayer)",
                                   "b.DataModel = s", "b.Directory = '" + dir.string() + "'",
                                   "b.LinesLayer = LINIE", "b.DOIT()"});
    }
    script.push_back("n.DOIT()");
    Run(script);
    Tgis_ForestModel* model = Model();
    ASSERT_NE(model, nullptr);
    double hectares = 0;
    EXPECT_EQ(Groups(model, hectares), (std::vector<std::string>{"4/a/1/1", "4/b/2/2"}));
    // The lines enclose a 200 by 100 rectangle split at x = 100: two squares of 10,000 square
    // metres, one hectare each.
    EXPECT_NEAR(hectares, 2.0, 1e-9);
    // A fresh interpreter, and no model, for the next mode.
    model->Free();
    // Run works through cl, so it has to point at the new interpreter.
    cl = this->script->NewLine();
  }
}

}  // namespace
}  // namespace sulka::testing
