// The standard thematic maps the program ships (QAR\Maps.ZOF) and the
// sample project's map file: the script makes "MAPS" a set of thematic maps
// whose layers reach the project's data; the sample's .FMP holds that set.
// With SULKA_WRITE_SAMPLE set the map file is written anew from the script.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/commands/commandline.h"
#include "core/elements/owned.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "render/drawing/blockinterprets.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/generalinterprets.h"
#include "script/registration.h"
#include "shell/thematicmaps.h"
#include "shell_fixture.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;
const fs::path kDataRoot = fs::path(SULKA_SOURCE_DIR) / "data";

class SampleMapsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RegisterScriptClasses();
    RegisterGeneralInterpretModule();
    // The block lines' interpret the maps draw their lines with.
    RegisterBlockInterpretClasses();
  }
  TThematicMaps* RunMapsScript() {
    Owned<TCommandLine> cl(new TCommandLine());
    cl->SetActualDirectory((kDataRoot / "QAR").string() + "/");
    cl->SetFileName("Maps.ZOF");
    cl->DoIt();
    TElement* maps = world->GetObjectModel()->FindElementByName("MAPS");
    return maps ? maps->As<TThematicMaps>() : nullptr;
  }
};

TEST_F(SampleMapsTest, TheStandardMapsReachTheProjectsData) {
  TThematicMaps* maps = RunMapsScript();
  ASSERT_NE(maps, nullptr) << (services.ui.shown.empty() ? "" : services.ui.shown[0].text);
  EXPECT_TRUE(services.ui.shown.empty());
  std::vector<std::string> names;
  for (TElement* c : maps->Children()) names.push_back(c->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"Porostní mapa", "Katastrální mapa", "Revíry", "Podkladový blok"}));
  EXPECT_EQ(maps->GetActualMap(), nullptr);
  auto* data = new TOwnerEntity();
  data->SetName("DATA");
  auto* lin = new TOwnerEntity();
  lin->SetName("LIN_DET");
  data->SetNextElement(lin);
  world->GetObjectModel()->SetNextElement(data);
  maps->SetReset(true);
  TThematicLayer* det = maps->FindMap("Porostní mapa")->GetLastLayer();
  EXPECT_EQ(det->LayerName, "LIN_DET");
  EXPECT_EQ(det->GetInterpretName(), "TInterpretMavLinii");
  EXPECT_EQ(det->GetCount(), 1);
  // The districts are drawn as areas filled with the colours they carry;
  // the data give them no area symbol, so that other maps leave them out.
  auto* districts = maps->FindMap("Revíry")->GetElement(0)->As<TThematicLayer>();
  ASSERT_NE(districts, nullptr);
  EXPECT_EQ(districts->LayerName, "ARE_REV");
  EXPECT_EQ(districts->LayerType, "ARE");
  EXPECT_EQ(districts->GetLayerClassName(), "TMavelAreaElement");
  EXPECT_EQ(districts->GetInterpretName(), "TInterpretMavPloch");
  EXPECT_FALSE(districts->GetUseColor());
  EXPECT_TRUE(districts->GetUseSymbol());
  EXPECT_EQ(districts->GetSymbol(), 1);
  // A layer's own colour is a direct one or one of the palette the program
  // has without a palette file.
  for (TElement* m : maps->Children())
    for (TElement* c : m->AsEntity()->Children())
      if (auto* l = c->As<TThematicLayer>(); l && l->GetUseColor()) {
        SCOPED_TRACE(m->GetName() + " " + l->LayerName);
        EXPECT_LT(l->GetColor(), static_cast<int32_t>(DefaultPaletteColors().size()));
      }
  if (std::getenv("SULKA_WRITE_SAMPLE")) {
    maps->SetPropertyBoolean("ClearIt", true);
    Owned<TSave> save(new TSave());
    save->FileName = (kDataRoot / "samples/VRANOV.FMP").string();
    save->SetInput(maps);
    save->DoIt();
  }
}

TEST_F(SampleMapsTest, TheSampleMapFileHoldsTheStandardMaps) {
  Owned<TLoad> load(new TLoad());
  load->FileName = (kDataRoot / "samples/VRANOV.FMP").string();
  load->DoIt();
  Owned<TElement> root(load->GetOutput());
  load->SetOutput(nullptr);
  auto* maps = root ? root->As<TThematicMaps>() : nullptr;
  ASSERT_NE(maps, nullptr);
  EXPECT_EQ(maps->GetName(), "MAPS");
  EXPECT_EQ(maps->GetCount(), 4);
  EXPECT_EQ(maps->LayersPath, "WORLD.ObjectModel.DATA");
  // Written from the script as it is now: the districts drawn as areas.
  TThematicMap* districts = maps->FindMap("Revíry");
  ASSERT_NE(districts, nullptr);
  auto* layer = districts->GetElement(0)->As<TThematicLayer>();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetInterpretName(), "TInterpretMavPloch");
}

}  // namespace
}  // namespace sulka::testing
