#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/classbuilder.h"
#include "exchange/raster/rasters.h"
#include "geometry/features.h"
#include "geometry/rectentity.h"
#include "libraryfixture.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"
#include "script/library/blocklayers.h"

namespace sulka::testing {

// A layer as an import leaves it: the block file it came from and its type.
class TTestImportedLayer : public TPolyLineCollection {
  SULKA_CLASS(TTestImportedLayer, TPolyLineCollection)
 public:
  TTestImportedLayer() = default;
  std::string BlockName;
  std::string Type;
};

SULKA_DEFINE_CLASS(TTestImportedLayer, "test") {
  b.String<&TTestImportedLayer::BlockName, &TTestImportedLayer::BlockName>("BlockName");
  b.String<&TTestImportedLayer::Type, &TTestImportedLayer::Type>("TYPE");
}

namespace {

class LibraryBlocksTest : public LibraryTest {
 protected:
  TTestImportedLayer* Layer(TEntity* into, const std::string& file, const std::string& type, double x) {
    auto* layer = new TTestImportedLayer();
    layer->SetName(file + " " + type);
    layer->BlockName = file;
    layer->Type = type;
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
  const Row rows[] = {{"C:\\DATA\\DET.LIN", "DET"}, {"/data/vranov/DET.ARE", "DET"}, {"DET.LIN.BAK", "DET"},
                      {"C:\\DATA\\BEZTECKY", ""},   {"mix/a\\B.PNT", "B"},          {"", ""}};
  for (const Row& row : rows) EXPECT_EQ(BlockNameOf(row.file), row.block) << row.file;
}

TEST_F(LibraryBlocksTest, LibraryBlockLayersGroupByTypeAndBlock) {
  TEntity* input = script.data;
  Layer(input, "C:\\DATA\\DET.LIN", "LIN", 0);
  Layer(input, "C:\\DATA\\DET.ARE", "ARE", 20);
  Layer(input, "/data/BEZTECKY", "LIN", 40);
  auto* interpretLayer = new TInterpretLayer();
  interpretLayer->SetName("vrstva");
  input->SetNextElement(interpretLayer);
  Layer(interpretLayer, "C:\\DATA\\KAT.LIN", "LIN", 60);
  auto* raster = new TRaster();
  raster->SetName("ortofoto");
  input->SetNextElement(raster);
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
  EXPECT_EQ(Names(output), (std::vector<std::string>{"LIN_DET", "ARE_DET", "LIN_", "LIN_KAT", "RAS_RAK"}));
  auto* linDet = output->FindElementByName("lin_det")->As<TRectEntity>();
  ASSERT_NE(linDet, nullptr);
  EXPECT_EQ(linDet->GetCount(), 1);
  EXPECT_DOUBLE_EQ(linDet->GetMaxX(), 10);
  EXPECT_DOUBLE_EQ(output->GetMaxX(), 70);
  // The output inside the input: the walk does not meet its own groups.
  TBlockLayersTool again;
  again.SetInput(input);
  again.SetOutput(input);
  again.DoIt();
  EXPECT_EQ(input->FindElementByName("LIN_DET")->AsEntity()->GetCount(), 1);
  EXPECT_EQ(input->FindElementByName("RAS_RAK")->AsEntity()->GetCount(), 1);
}

TEST_F(LibraryBlocksTest, LibraryFindBlockLayer) {
  TEntity* input = script.data;
  Layer(input, "C:\\DATA\\DET.LIN", "LIN", 0);
  Layer(input, "C:\\DATA\\DET.ARE", "ARE", 0);
  Layer(input, "/x/KAT.LIN", "LIN", 0);
  Layer(input, "", "LIN", 0);
  auto* interpretLayer = new TInterpretLayer();
  input->SetNextElement(interpretLayer);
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
    script.data->FreeElement(output);
  }
  // Output is the input: the layers it adds are not examined again.
  TFindBlockLayer self;
  self.SetInput(input);
  self.SetOutput(input);
  const int before = input->GetCount();
  self.DoIt();
  EXPECT_EQ(input->GetCount(), before + 4);
}

}  // namespace
}  // namespace sulka::testing
