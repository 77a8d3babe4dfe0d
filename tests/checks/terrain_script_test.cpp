#include <gtest/gtest.h>

#include <string>

#include "app/maintool/maintool.h"
#include "checks/layers/terrain.h"
#include "core/commands/commandline.h"
#include "core/tools/world.h"
#include "render/drawing/interpretscript.h"
#include "shell/graphicform.h"
#include "support/platform/headlessservices.h"
#include "terrain_fixture.h"

namespace sulka {
namespace {

using namespace testing_terrain;

// The shipped script finds the layers it names in the project's data, keeps
// the network there; a second run replaces it.
TEST(TerrainScript, BuildsTheNetworkFromTheNamedLayers) {
  ScopedHeadlessServices services;
  TWorld* world = new TWorld();
  auto* main = new TMainTool();
  world->SetMainTool(main);
  auto* data = new TOwnerEntity();
  data->SetName("DATA");
  world->GetObjectModel()->SetNextElement(data);
  auto* lines = new TRectEntity();
  lines->SetName("VRSTEVNICE");
  data->SetNextElement(lines);
  auto* points = new TRectEntity();
  points->SetName("KOTY");
  data->SetNextElement(points);
  AddContour(lines, "400", {{0, 0}, {50, 0}, {100, 0}});
  AddContour(lines, "410", {{0, 40}, {50, 40}, {100, 40}});
  AddSpot(points, "405", 40, 20);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Owned<TCommandLine> cl(new TCommandLine());
    cl->SetActualDirectory(SULKA_SOURCE_DIR "/data");
    cl->SetFileName("Teren_Sit.zof");
    cl->DoIt();
    EXPECT_EQ(cl->Error, 0);
    auto* tin = data->FindElementByName("TEREN_SIT");
    ASSERT_NE(tin, nullptr);
    EXPECT_EQ(tin->As<TCreate_TIN>()->NRealEdges, 12);
    EXPECT_EQ(data->CountOfClass(TCreate_TIN::StaticClass()), 1);
  }
  world->Free();
}

// Without the window the script takes the layers by name, also as the layer
// import names them after their files (one level down, in the file's
// collection of features); what it did or why it did nothing is said in
// the map window's status line.
TEST(TerrainScript, SaysWhatItBuiltOrWhyNot) {
  struct Case {
    const char* name;
    const char* lines;   // layer names
    const char* points;
    bool imported;       // wrapped as the layer import wraps a file
    const char* height;  // the property the contours carry their height in
    const char* says;
    bool built;
  } cases[] = {
      {"by name", "VRSTEVNICE", "KOTY", false, "VYSKA", "Terénní síť: 7 vrcholů, 12 hran.", true},
      {"imported", "VRSTEVNICE.shp", "KOTY.shp", true, "VYSKA", "Terénní síť: 7 vrcholů, 12 hran.", true},
      {"no contours", "LINIE", "KOTY", false, "VYSKA",
       "V datech projektu chybí vrstva vrstevnic VRSTEVNICE: vyberte vrstvy v okně Terénní síť (lišta Vrstvy).", false},
      {"other height", "VRSTEVNICE", "KOTY", false, "ELEV",
       "Vrstevnice vrstvy VRSTEVNICE nemají ve vlastnosti VYSKA výšku (číslo aspoň 1): síť nevznikla.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedHeadlessServices services;
    TWorld* world = new TWorld();
    auto* main = new TMainTool();
    world->SetMainTool(main);
    auto* map = new TGraphicForm();
    map->SetName("MAPA");
    world->SetNextElement(map);
    auto* data = new TOwnerEntity();
    data->SetName("DATA");
    world->GetObjectModel()->SetNextElement(data);
    auto layer = [&](const char* name) {
      auto* features = new TRectEntity();
      if (!c.imported) {
        features->SetName(name);
        data->SetNextElement(features);
        return features;
      }
      auto* wrapped = new TInterpretLayer();
      wrapped->SetName(name);
      wrapped->AddElement(features);
      data->SetNextElement(wrapped);
      return features;
    };
    TRectEntity* lines = layer(c.lines);
    TRectEntity* points = layer(c.points);
    AddContour(lines, "400", {{0, 0}, {50, 0}, {100, 0}})->GetProperties()->SetPropertyText(c.height, "400");
    AddContour(lines, "410", {{0, 40}, {50, 40}, {100, 40}})->GetProperties()->SetPropertyText(c.height, "410");
    if (std::string(c.height) != "VYSKA")
      for (TElement* f : lines->Children()) f->As<TPropertyGeometryElement>()->GetProperties()->SetPropertyText("VYSKA", "");
    AddSpot(points, "405", 40, 20);
    Owned<TCommandLine> cl(new TCommandLine());
    cl->SetActualDirectory(SULKA_SOURCE_DIR "/data");
    cl->SetFileName("Teren_Sit.zof");
    cl->DoIt();
    EXPECT_EQ(cl->Error, 0);
    EXPECT_EQ(map->GetText(), c.says);
    EXPECT_EQ(data->FindElementByName("TEREN_SIT") != nullptr, c.built);
    world->Free();
  }
}

}  // namespace
}  // namespace sulka
