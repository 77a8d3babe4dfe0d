// The sample map window's "Revíry" bar: its button divides the block's
// layers of the open project by the district areas and the export script
// it runs writes each district as a block in a folder of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "blocksummary.h"
#include "core/tools/world.h"
#include "render/drawing/strokefont.h"
#include "samplemap_fixture.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

class DividerMapTest : public testing::SampleMapWindowTest {
 protected:
  DividerMapTest() : SampleMapWindowTest("sulka-dividermap") {}
};

TEST_F(DividerMapTest, TheButtonWritesOneBlockPerDistrict) {
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Press("Revir_Deleni.zof"), "Dělení LHC po revírech: zapsáno revírů 2: 01, 02");
  const fs::path districts = base / "samples" / "REVIRY";
  std::vector<std::string> folders;
  for (const auto& e : fs::directory_iterator(districts))
    if (e.is_directory()) folders.push_back(e.path().filename().string());
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"01", "02"}));
  std::vector<testing::BlockSummary> written;
  for (const char* code : {"01", "02"}) {
    SCOPED_TRACE(code);
    const fs::path block = districts / code / "VRANOV.BLK";
    ASSERT_TRUE(fs::is_directory(block));
    written.push_back(testing::SummaryOfBlock(block));
    EXPECT_GT(written.back().features["ARE"], 0);
    EXPECT_GT(written.back().features["LIN"], 0);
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
