// The parcel-group buttons of the sample map window, run as the window runs
// them: their scripts over the sample project's data, by published names
// only.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>
#include <string>

#include "core/base/paths.h"
#include "core/commands/commandline.h"
#include "core/elements/owned.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "forestmodel/parcels.h"
#include "maintool_fixture.h"

namespace sulka::testing {
namespace {

const std::filesystem::path kData = std::filesystem::path(SULKA_SOURCE_DIR) / "data";

class ParcelButtonsTest : public MainToolFixture {
 protected:
  void SetUp() override {
    MainToolFixture::SetUp();
    SetDataFolder(kData.string());
    MakeTool()->DoIt();
    tool->OpenProjectFile((kData / "samples/VRANOV.FPR").string());
    ASSERT_TRUE(services.ui.shown.empty()) << services.ui.shown.front().text;
    // The scripts put their tool into the map window for the run.
    auto* window = new TTechnology();
    window->SetName("MAPA");
    World()->SetNextElement(window);
    data = World()->GetObjectModel()->FindElementByName("DATA")->AsEntity();
    model = data->FindElementByName("KATASTR")->As<Tgis_ParcelModel>();
  }
  void Run(const char* script) {
    Owned<TCommandLine> line(new TCommandLine());
    line->SetFileName((kData / script).string());
    line->DoIt();
    Drain();
    EXPECT_EQ(line->Error, 0);
  }
  std::vector<Tgis_SkupinaParcel*> Groups() {
    std::vector<Tgis_SkupinaParcel*> out;
    for (TElement* e : model->FindKatastr(781258)->GetSkupinyParcel()->Children())
      out.push_back(e->As<Tgis_SkupinaParcel>());
    return out;
  }
  TEntity* Layer(const char* name) { return data->FindElementByName(name)->AsEntity(); }

  TEntity* data = nullptr;
  Tgis_ParcelModel* model = nullptr;
};

TEST_F(ParcelButtonsTest, GroupsAreMadeAgainFromTheSampleParcels) {
  Run("Parcely_SkupinyZParcel.zof");
  // The municipality's and the private owner's land, each one group.
  std::vector<Tgis_SkupinaParcel*> groups = Groups();
  ASSERT_EQ(groups.size(), 2u) << (services.ui.shown.empty() ? std::string() : services.ui.shown.back().text);
  for (Tgis_SkupinaParcel* g : groups) {
    EXPECT_FALSE(g->GetNoGeometry()) << g->Comment;
    EXPECT_EQ(g->Barva, -26279);
  }
  std::vector<std::string> keys{groups[0]->Comment, groups[1]->Comment};
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"nlv1052", "nlv41234"}));
  EXPECT_EQ(Layer("ARE_SKP")->GetCount(), 2);
  // The outer boundary (six lines) and the two lines between the owners.
  EXPECT_EQ(Layer("LIN_SKP")->GetCount(), 9);
  ASSERT_FALSE(services.ui.shown.empty());
  const std::string& report = services.ui.shown.back().text;
  EXPECT_NE(report.find("Skupiny parcel vytvořeny: 2"), std::string::npos) << report;
  // The four stands lose their links to the old groups, and the run says so.
  EXPECT_NE(report.find("porosty a porostní skupiny: 4"), std::string::npos) << report;
  EXPECT_EQ(World()->FindElementByName("MAPA")->AsEntity()->FindElementByName("SkupinyZParcel"), nullptr)
      << "the window frees the tool after the run";

  services.ui.Clear();
  Run("Parcely_GeometrieSkupin.zof");
  ASSERT_FALSE(services.ui.shown.empty());
  EXPECT_NE(services.ui.shown.back().text.find("Geometrie skupin parcel vytvořena."), std::string::npos)
      << services.ui.shown.back().text;
  for (Tgis_SkupinaParcel* g : Groups()) EXPECT_FALSE(g->GetNoGeometry()) << g->Comment;
  EXPECT_EQ(Layer("LIN_SKP")->GetCount(), 9);
}

}  // namespace
}  // namespace sulka::testing
