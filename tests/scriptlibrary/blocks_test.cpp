/*
 * Checks that imported layers can be found and grouped by the block they came from and by their
 * type. The tests hang layers under script.data, run TBlockLayersTool or TFindBlockLayer over that
 * tree and compare the names of the output's children, in order. Most layers are made by hand with
 * the BlockName and TYPE properties; the last test takes them from the block reader, so the reader
 * and the tools must agree on how a layer is marked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "exchange/block/blockreader.h"
#include "exchange/raster/rasters.h"
#include "geometry/features.h"
#include "geometry/rectentity.h"
#include "libraryfixture.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"
#include "script/library/blocklayers.h"

namespace sulka::testing {

namespace {

class LibraryBlocksTest : public LibraryTest {
 protected:
  // A layer as an import leaves it: the block it came from and its type.
  TPolyLineCollection* Layer(TEntity* into, const std::string& file, const std::string& type, double x) {
    auto* layer = new TPolyLineCollection();
    layer->SetName(file + " " + type);
    layer->SetPropertyText("BlockName", file);
    layer->SetPropertyText("TYPE", type);
    // The box is 10 wide from x, so a group's right edge tells which layers it holds.
    layer->SetBounds({x, 0, x + 10, 10});
    into->SetNextElement(layer);
    return layer;
  }
  std::vector<std::string> Names(TEntity* e) {
    std::vector<std::string> names;
    for (TElement* c : e->Children()) names.push_back(c->GetName());
    return names;
  }
};

TEST(LibraryBlockName, FromTheBlockFilesPath) {
  struct Row {
    const char* file;
    const char* block;
  };
  // The name runs from the last slash of either kind to the first dot after it, so "DET.LIN.BAK"
  // gives "DET" and not "DET.LIN". A file name without a dot gives an empty block name.
  const Row rows[] = {{"C:\\DATA\\DET.LIN", "DET"}, {"/data/vranov/DET.ARE", "DET"}, {"DET.LIN.BAK", "DET"},
                      {"C:\\DATA\\BEZTECKY", ""},   {"mix/a\\B.PNT", "B"},          {"", ""}};
  for (const Row& row : rows) EXPECT_EQ(BlockNameOf(row.file), row.block) << row.file;
}

TEST_F(LibraryBlocksTest, LibraryBlockLayersGroupByTypeAndBlock) {
  TEntity* input = script.data;
  Layer(input, "C:\\DATA\\DET.LIN", "LIN", 0);
  Layer(input, "C:\\DATA\\DET.ARE", "ARE", 20);
  Layer(input, "/data/BEZTECKY", "LIN", 40);
  // A layer inside an interpret layer must be reached as well: KAT is placed there and still gets
  // its own group.
  auto* interpretLayer = new TInterpretLayer();
  interpretLayer->SetName("vrstva");
  input->SetNextElement(interpretLayer);
  Layer(interpretLayer, "C:\\DATA\\KAT.LIN", "LIN", 60);
  auto* raster = new TRaster();
  raster->SetName("ortofoto");
  input->SetNextElement(raster);
  // Neither a raster nor a layer with a type, so no group may appear for it.
  auto* plain = new TRectEntity();
  plain->SetName("jine");
  input->SetNextElement(plain);

  auto* output = new TRectEntity();
  output->SetName("SKUPINY");
  script.data->SetNextElement(output);
  TBlockLayersTool tool;
  tool.SetInput(input);
  tool.SetOutput(output);
  tool.DoIt();
  // Groups stand in the order their first layer is met. The path without a dot leaves the block
  // part empty, hence "LIN_", and the raster goes to "RAS_RAK" whatever its own name is.
  EXPECT_EQ(Names(output), (std::vector<std::string>{"LIN_DET", "ARE_DET", "LIN_", "LIN_KAT", "RAS_RAK"}));
  auto* linDet = output->FindElementByName("lin_det")->As<TRectEntity>();
  ASSERT_NE(linDet, nullptr);
  EXPECT_EQ(linDet->GetCount(), 1);
  EXPECT_DOUBLE_EQ(linDet->GetMaxX(), 10);
  // The rightmost layer starts at 60 and is 10 wide, so the box around all the groups ends at 70.
  EXPECT_DOUBLE_EQ(output->GetMaxX(), 70);
  // The output inside the input: the walk does not meet its own groups.
  TBlockLayersTool again;
  again.SetInput(input);
  again.SetOutput(input);
  again.DoIt();
  // The first run's groups still stand under SKUPINY inside this input; a count of 1 shows that
  // their layers are not gathered a second time.
  EXPECT_EQ(input->FindElementByName("LIN_DET")->AsEntity()->GetCount(), 1);
  EXPECT_EQ(input->FindElementByName("RAS_RAK")->AsEntity()->GetCount(), 1);
}

TEST_F(LibraryBlocksTest, LibraryFindBlockLayer) {
  TEntity* input = script.data;
  Layer(input, "C:\\DATA\\DET.LIN", "LIN", 0);
  Layer(input, "C:\\DATA\\DET.ARE", "ARE", 0);
  Layer(input, "/x/KAT.LIN", "LIN", 0);
  // A layer without a block file must stay out of all the results, even when no filter is set or
  // when its type is the one asked for.
  Layer(input, "", "LIN", 0);
  auto* interpretLayer = new TInterpretLayer();
  input->SetNextElement(interpretLayer);
  // Lower case and nested in an interpret layer, so finding it as "det" or "DET" needs both the
  // descent and a comparison that ignores case.
  Layer(interpretLayer, "C:\\DATA\\det.PNT", "PNT", 0);
  struct Row {
    const char* name;
    const char* type;
    std::vector<std::string> found;
  };
  const std::vector<Row> rows = {
      {"", "", {"C:\\DATA\\DET.LIN LIN", "C:\\DATA\\DET.ARE ARE", "/x/KAT.LIN LIN", "C:\\DATA\\det.PNT PNT"}},
      {"det", "", {"C:\\DATA\\DET.LIN LIN", "C:\\DATA\\DET.ARE ARE", "C:\\DATA\\det.PNT PNT"}},
      {"DET", "are", {"C:\\DATA\\DET.ARE ARE"}},
      {"", "LIN", {"C:\\DATA\\DET.LIN LIN", "/x/KAT.LIN LIN"}},
      {"NIC", "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + "/" + row.type);
    auto* output = new TOwnerEntity();
    script.data->SetNextElement(output);
    TFindBlockLayer tool;
    tool.LayerName = row.name;
    tool.LayerType = row.type;
    tool.SetInput(input);
    tool.SetOutput(output);
    tool.DoIt();
    EXPECT_EQ(Names(output), row.found);
    // script.data is also the input, so the output is taken out again to let the next row search
    // the same tree.
    script.data->FreeElement(output);
  }
  // Output is the input: the layers it adds are not examined again.
  TFindBlockLayer self;
  self.SetInput(input);
  self.SetOutput(input);
  const int before = input->GetCount();
  self.DoIt();
  // With no filters the four layers of the first row match. If the added ones were examined too,
  // the count would grow further.
  EXPECT_EQ(input->GetCount(), before + 4);
}

// The layers the block reader makes are found and grouped by the block's
// name and their type.
TEST_F(LibraryBlocksTest, LibraryBlockToolsOnTheSampleBlocksLayers) {
  const std::string dir = std::string(SULKA_SOURCE_DIR) + "/data/samples/VRANOV.BLK";
  Owned<TMaveLBlokReader> reader{new TMaveLBlokReader()};
  reader->SetBlockName(dir);
  TEntity* input = script.data;
  TPointCollection* points = reader->ReadPoints();
  TPolyLineCollection* lines = reader->ReadLines();
  ASSERT_NE(points, nullptr);
  ASSERT_NE(lines, nullptr);
  input->SetNextElement(points);
  input->SetNextElement(lines);
  ASSERT_GT(lines->GetCount(), 0);

  auto* found = new TOwnerEntity();
  script.data->SetNextElement(found);
  TFindBlockLayer find;
  find.LayerName = "vranov";
  find.LayerType = "lin";
  find.SetInput(input);
  find.SetOutput(found);
  find.DoIt();
  EXPECT_EQ(Names(found), (std::vector<std::string>{dir + " LIN"}));

  auto* groups = new TRectEntity();
  script.data->SetNextElement(groups);
  TBlockLayersTool group;
  group.SetInput(input);
  group.SetOutput(groups);
  group.DoIt();
  // The points were added before the lines, so their group comes first.
  EXPECT_EQ(Names(groups), (std::vector<std::string>{"PNT_VRANOV", "LIN_VRANOV"}));
  auto* linGroup = groups->FindElementByName("LIN_VRANOV")->As<TRectEntity>();
  ASSERT_NE(linGroup, nullptr);
  EXPECT_DOUBLE_EQ(linGroup->GetMaxX(), lines->GetMaxX()) << "the group's box holds its layer";
}

}  // namespace
}  // namespace sulka::testing
