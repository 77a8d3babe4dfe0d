#include <gtest/gtest.h>

#include <string>

#include "app/maintool/maintool.h"
#include "checks/layers/terrain.h"
#include "core/commands/commandline.h"
#include "core/tools/world.h"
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

}  // namespace
}  // namespace sulka
