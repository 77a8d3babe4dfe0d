// The sample map window's "Revíry" bar: its button divides the block's
// layers of the open project by the district areas and the export script
// it runs writes each district into a folder of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "core/tools/world.h"
#include "render/drawing/strokefont.h"
#include "samplemap_fixture.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

class DividerMapTest : public testing::SampleMapWindowTest {
 protected:
  DividerMapTest() : SampleMapWindowTest("sulka-dividermap") {}
  // Layer name = feature count of a written district file.
  static std::vector<std::string> LayersIn(const fs::path& file) {
    Owned<TLoad> load(new TLoad());
    load->FileName = file.string();
    load->DoIt();
    Owned<TElement> root(load->GetOutput());
    load->SetOutput(nullptr);
    std::vector<std::string> out;
    if (TEntity* e = root ? root->AsEntity() : nullptr)
      for (TElement* layer : e->Children())
        out.push_back(layer->GetName() + "=" + std::to_string(layer->AsEntity() ? layer->AsEntity()->GetCount() : -1));
    return out;
  }
};

TEST_F(DividerMapTest, TheButtonWritesOneFolderPerDistrict) {
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Press("Revir_Deleni.zof"), "Dělení LHC po revírech: zapsáno revírů 2: 01, 02");
  const fs::path districts = base / "samples" / "REVIRY";
  std::vector<std::string> folders;
  for (const auto& e : fs::directory_iterator(districts))
    if (e.is_directory()) folders.push_back(e.path().filename().string());
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"01", "02"}));
  std::vector<std::vector<std::string>> written;
  for (const char* code : {"01", "02"}) {
    SCOPED_TRACE(code);
    const fs::path file = districts / code / "VRANOV.fnr";
    ASSERT_TRUE(fs::exists(file));
    written.push_back(LayersIn(file));
    ASSERT_EQ(written.back().size(), 4u);
    EXPECT_EQ(written.back()[0].substr(0, 15), "VRANOV.BLK ARE=");
    EXPECT_NE(written.back()[0], "VRANOV.BLK ARE=0");
  }
  // Each district has the features of its own part of the block.
  EXPECT_NE(written[0], written[1]);
  // The divider leaves the window; the project's layers keep their features.
  EXPECT_TRUE(ToolsNamed("DeleniRevir").empty());
}

// After the group boundaries are built anew from the parcel boundaries, the
// "Atributy linií" button carries the accuracy codes and line kinds of the
// parcel boundaries onto the group boundaries lying on them.
TEST_F(DividerMapTest, TheLineAttributeButtonCarriesParcelBoundaryAttributesOver) {
  ASSERT_NE(Window(), nullptr);
  RunButton("Parcely_GeometrieSkupin.zof");
  TEntity* linPar = DataLayer("LIN_PAR");
  TEntity* linSkp = DataLayer("LIN_SKP");
  ASSERT_GT(linSkp->GetCount(), 0);
  for (TElement* e : linPar->Children()) {
    e->SetPropertyText("Presnost", "3");
    e->SetPropertyText("Znacka", "31");
  }
  EXPECT_EQ(Press("Linie_PrenosAtributu.zof"),
            "Asi hotovo (teda jako přenos Atributů)\r\nLinií s přenesenými atributy: " +
                std::to_string(linSkp->GetCount()));
  for (TElement* e : linSkp->Children()) {
    EXPECT_EQ(e->GetPropertyText("Presnost"), "3");
    EXPECT_EQ(e->GetPropertyText("Znacka"), "31");
  }
  EXPECT_TRUE(ToolsNamed("PrenosAtributuLinii").empty());
  if (std::getenv("SULKA_SAVE_IMAGES")) Picture("dividermap.png");
}

}  // namespace
}  // namespace sulka
