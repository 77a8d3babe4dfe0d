// The common builder: reading a data set into named layers, the transfer of
// features to their targets with the transfer models, progress and reports.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "builder_fixture.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "exchange/registers.h"
#include "forestmodel/builders/modelfromlayer.h"

namespace sulka::testing {
namespace {

// Tests hold the tool through a raw pointer. A test that loops frees it and sets the pointer back
// to null itself; what is left at the end goes in TearDown.
class ModelFromLayerTest : public BuilderTest {
 protected:
  void TearDown() override {
    // The tool goes before the base fixture takes its world down. A test that frees the tool but
    // leaves the pointer set would have it freed a second time here.
    if (tool) tool->Free();
    BuilderTest::TearDown();
  }
  // Overwrites the pointer without freeing what it held, so a loop has to free the previous tool
  // first. The Comment set here is the prefix that the expected messages carry, as in "Import:
  // Není nastavena entita pro linie".
  TCreateModelFromLayer* NewTool() {
    tool = new TCreateModelFromLayer();
    tool->Comment = "Import";
    return tool;
  }
  TCreateModelFromLayer* tool = nullptr;
};

// Each row runs a new tool over one feature with one transfer item. Whatever becomes of the value,
// the feature itself must reach the target, and a refused write must not count as an error.
TEST_F(ModelFromLayerTest, TransferItemsRenameCopyAndRefuse) {
  // A feature whose attribute A reads 7, and one item of the area transfer
  // model; where the 7 must end up, or that the write is refused.
  struct Row {
    const char* name;
    const char* value;
    bool plainFeature;  // no attribute bag possible
    const char* bagName;    // the bag attribute that must read 7
    const char* ownName;    // the published property that must read 7
    const char* refusal;    // what the run's report says, or nothing
  };
  // The first column names the source, the second the place written to. DYNAMIC takes the source
  // name from the second column, so DYNAMIC=A leaves A reading 7. The row with a small "a" still
  // finds attribute A, so case does not matter there. For "@A" the row checks that B reads 7, not
  // whether A is still present.
  const Row rows[] = {
      {"DYNAMIC", "A", false, "A", nullptr, nullptr},
      {"@A", "B", false, "B", nullptr, nullptr},
      {"A", "B", false, "B", nullptr, nullptr},
      {"A", "Znacka", false, nullptr, "Znacka", nullptr},
      {"a", "Name", false, nullptr, "Name", nullptr},
      // Object references, commands and read-only values take nothing.
      {"A", "Geometry", false, nullptr, nullptr, "nezapisuje do vlastnosti Geometry"},
      {"A", "ElementToFree", false, nullptr, nullptr, "nezapisuje do vlastnosti ElementToFree"},
      {"A", "UpdateNoReset", false, nullptr, nullptr, "nezapisuje do vlastnosti UpdateNoReset"},
      {"A", "SpaceID", false, nullptr, nullptr, "nezapisuje do vlastnosti SpaceID"},
      {"A", "B", true, nullptr, nullptr, "nemá kam zapsat B"},
      // Without a name the item does nothing.
      {"", "B", false, nullptr, nullptr, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + "=" + r.value);
    NewTool();
    TGeometryElement* feature = nullptr;
    // A plain geometry element fails the cast to TPropertyGeometryElement further down, so for
    // this row the bag checks are skipped and the report is the evidence.
    if (r.plainFeature) {
      feature = new TGeometryElement();
      feature->SetGeometry(SquareRing(0, 0, 10));
    } else {
      feature = AreaFeature(110, SquareRing(0, 0, 10), {{"A", "7"}});
    }
    auto* areas = new TAreaCollection();
    areas->SetNextElement(feature);
    tool->SetLayerModel(Layers({{"ARE", areas}}));
    auto* target = new TRectEntity();
    tool->SetAreasLayer(target);
    tool->GetAreaTransferModel()->AddValue(r.name, r.value);
    // Remembered before the run to prove that the transfer hands over the same feature with the
    // same geometry object, not copies of them.
    TGeometry* geometry = feature->GetGeometry();
    {
      ReportScope scope;
      tool->TransferToModel();
      const std::string reports = AllReports(scope);
      if (r.refusal) {
        EXPECT_NE(reports.find(r.refusal), std::string::npos) << reports;
      } else {
        EXPECT_TRUE(reports.empty()) << reports;
      }
    }
    // Holds for the refused rows too: a write that is turned down leaves a report, but Error stays
    // 0 and the feature is still delivered.
    EXPECT_EQ(tool->Error, 0);
    ASSERT_EQ(target->GetCount(), 1);
    EXPECT_EQ(target->GetElement(0), feature);
    EXPECT_EQ(feature->GetGeometry(), geometry);
    if (auto* pf = feature->As<TPropertyGeometryElement>()) {
      TDynamicProperties* bag = pf->GetProperties();
      if (r.bagName) {
        ASSERT_NE(bag, nullptr);
        EXPECT_EQ(bag->GetPropertyText(r.bagName), "7");
      }
      if (r.ownName) {
        EXPECT_EQ(GetPropTextByName(feature, r.ownName), "7");
      }
      // A value that was refused, or that went to a published property, must not also turn up in
      // the bag under B.
      if (!r.bagName && bag) {
        EXPECT_FALSE(bag->HasProperty("B"));
      }
    }
    // This target was set on the tool but not added to it as a child, so the test has to free it.
    target->Free();
    tool->Free();
    tool = nullptr;
  }
}

// The feature is made directly, not through AreaFeature, so it starts with no attributes given to
// it. The DYNAMIC item must create the bag and fill it from the published property Znacka, which
// holds 7.
TEST_F(ModelFromLayerTest, DynamicMakesTheBagOfAFeatureWithout) {
  NewTool();
  auto* feature = new TMavelAreaElement();
  feature->SetGeometry(SquareRing(0, 0, 10));
  feature->Znacka = 7;
  auto* areas = new TAreaCollection();
  areas->SetNextElement(feature);
  tool->SetLayerModel(Layers({{"ARE", areas}}));
  Owned<TRectEntity> target(new TRectEntity());
  tool->SetAreasLayer(target.get());
  tool->GetAreaTransferModel()->AddValue("DYNAMIC", "Znacka");
  tool->TransferToModel();
  ASSERT_NE(feature->GetProperties(), nullptr);
  EXPECT_EQ(feature->GetProperties()->GetPropertyText("Znacka"), "7");
}

// The two squares span 0 to 10 and 100 to 110 in x, and the second one 50 to 60 in y. A recomputed
// box therefore ends at 110 and 60.
TEST_F(ModelFromLayerTest, AnEmptyListAppendsTheWholeLayerAndRecomputesTheBox) {
  NewTool();
  auto* areas = new TAreaCollection();
  areas->SetNextElement(AreaFeature(1, SquareRing(0, 0, 10), {}));
  areas->SetNextElement(AreaFeature(1, SquareRing(100, 50, 10), {}));
  tool->SetLayerModel(Layers({{"ARE", areas}}));
  Owned<TRectEntity> target(new TRectEntity());
  tool->SetAreasLayer(target.get());
  // The question is whether the list has items, not whether it exists: the getter creates the list
  // on demand, and the answer stays true afterwards.
  EXPECT_TRUE(tool->GetNoAreaTransferModel());
  ASSERT_NE(tool->GetAreaTransferModel(), nullptr);  // created, empty
  EXPECT_EQ(tool->GetAreaTransferModel()->GetName(), "AreaTransferModel");
  EXPECT_TRUE(tool->GetNoAreaTransferModel());
  tool->TransferToModel();
  EXPECT_EQ(target->GetCount(), 2);
  EXPECT_DOUBLE_EQ(target->GetMinX(), 0);
  EXPECT_DOUBLE_EQ(target->GetMaxX(), 110);
  EXPECT_DOUBLE_EQ(target->GetMaxY(), 60);
}

TEST_F(ModelFromLayerTest, ProgressEveryFiftyFeatures) {
  struct Row {
    int features;
    std::vector<int32_t> maxima;
    std::vector<int32_t> positions;
  };
  // A position is sent for index 0 and then for every fiftieth index, and the maximum is the last
  // index. With 120 features that gives maximum 119 and positions 0, 50 and 100. With 50 features
  // the last index is 49, so position 0 is sent alone and no maximum at all.
  const Row rows[] = {{50, {}, {0}}, {51, {50}, {0, 50}}, {120, {119}, {0, 50, 100}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.features);
    NewTool();
    auto* areas = new TAreaCollection();
    for (int i = 0; i < r.features; ++i) areas->SetNextElement(AreaFeature(1, SquareRing(i, 0, 1), {{"A", "1"}}));
    tool->SetLayerModel(Layers({{"ARE", areas}}));
    Owned<TRectEntity> target(new TRectEntity());
    tool->SetAreasLayer(target.get());
    // One item keeps the list from being empty; an empty list would append the layer whole.
    tool->GetAreaTransferModel()->AddValue("A", "B");
    main->positions.clear();
    main->maxima.clear();
    tool->StartProgress("Import", 0, 0);
    tool->TransferToModel();
    // The progress messages have to be delivered before the main window's records can be compared.
    Deliver();
    EXPECT_EQ(main->maxima, r.maxima);
    EXPECT_EQ(main->positions, r.positions);
    EXPECT_EQ(target->GetCount(), r.features);
    tool->Free();
    tool = nullptr;
    // Drains what may still be queued, so that it cannot land in the records of the next row.
    Deliver();
  }
}

// Four kinds carry data but just the areas have a target. Each of the other three must be named in
// a report, while the areas arrive and Error stays 0.
TEST_F(ModelFromLayerTest, AKindWithoutTargetIsToldAndTheOthersStillGo) {
  NewTool();
  auto* lines = new TPolyLineCollection();
  lines->SetNextElement(LineFeature({{0, 0}, {10, 0}}));
  auto* areas = new TAreaCollection();
  areas->SetNextElement(AreaFeature(1, SquareRing(0, 0, 10), {{"A", "1"}}));
  auto* points = new TPointCollection();
  points->SetNextElement(PointFeature(1, 5, 5, {}));
  auto* texts = new TTextCollection();
  texts->SetNextElement(new TGeometryElement());
  texts->SetNextElement(new TGeometryElement());
  tool->SetLayerModel(Layers({{"LIN", lines}, {"ARE", areas}, {"PNT", points}, {"TXT", texts}}));
  Owned<TRectEntity> areaTarget(new TRectEntity());
  tool->SetAreasLayer(areaTarget.get());
  {
    ReportScope scope;
    tool->TransferToModel();
    const std::string reports = AllReports(scope);
    EXPECT_NE(reports.find("Import: Není nastavena entita pro linie"), std::string::npos) << reports;
    EXPECT_NE(reports.find("Import: Není nastavena entita pro body"), std::string::npos) << reports;
    EXPECT_NE(reports.find("Import: Není nastavena entita pro texty"), std::string::npos) << reports;
    EXPECT_EQ(reports.find("pro plochy"), std::string::npos) << reports;
  }
  EXPECT_EQ(tool->Error, 0);
  EXPECT_EQ(areaTarget->GetCount(), 1);

  // Texts are taken whole even when transfer models are set.
  Owned<TRectEntity> textTarget(new TRectEntity());
  tool->SetTextsLayer(textTarget.get());
  // The texts are plain elements with no bag to write B into, yet both must arrive. Lines and
  // points still have no target in this second run, so the text count is what gets checked.
  tool->GetTransferModel()->AddValue("A", "B");
  tool->GetPointTransferModel()->AddValue("A", "B");
  tool->TransferToModel();
  EXPECT_EQ(textTarget->GetCount(), 2);
}

// The layer model is an entity without a single layer in it. The run then sets Error to 1 and
// writes one line to the protocol.
TEST_F(ModelFromLayerTest, NoDataIsProtocolledAndTheErrorStays) {
  NewTool();
  tool->SetLayerModel(new TRectEntity());
  tool->TransferToModel();
  Deliver();
  EXPECT_EQ(tool->Error, 1);
  ASSERT_EQ(main->protocol.size(), 1u);
  EXPECT_EQ(main->protocol[0], "Import: Nebyla nalezena žádná data která by stála za import");
}

// The whole run over a copy of the sample block (its reader writes table
// indexes beside the tables).
class SampleBlockTest : public ModelFromLayerTest {
 protected:
  void SetUp() override {
    ModelFromLayerTest::SetUp();
    // Process id and test name together keep tests that run side by side out of each other's
    // directory.
    dir = std::filesystem::temp_directory_path() /
          ("sulka-builders-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was broken off may have left a directory of the same name behind.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy(std::filesystem::path(SULKA_SOURCE_DIR) / "data/samples/VRANOV.BLK", dir / "VRANOV.BLK");
  }
  void TearDown() override {
    // The tool is freed before the files it was reading are removed.
    ModelFromLayerTest::TearDown();
    std::filesystem::remove_all(dir);
  }
  // Unlike the targets of the tests above, these are children of the tool and die with it. After
  // tool->Free() the list and targets pointers are stale until BlockTool is called again.
  TCreateModelFromLayer* BlockTool() {
    NewTool();
    const std::string block = (dir / "VRANOV.BLK").string();
    list = new TStringListElement();
    // One block file serves all four kinds; the key of each entry becomes the name of the layer
    // read from it.
    for (const char* kind : {"ARE", "LIN", "PNT", "TXT"}) list->AddValue(kind, block);
    tool->SetNextElement(list);  // dies with the tool
    tool->SetDataModel(list);
    // The loop variable is a reference to the pointer, so the new entities are stored in the array
    // itself.
    for (TRectEntity*& t : targets) {
      t = new TRectEntity();
      tool->SetNextElement(t);
    }
    tool->SetAreasLayer(targets[0]);
    tool->SetLinesLayer(targets[1]);
    tool->SetPointsLayer(targets[2]);
    tool->SetTextsLayer(targets[3]);
    return tool;
  }
  std::filesystem::path dir;
  TStringListElement* list = nullptr;
  TRectEntity* targets[4] = {};
};

TEST_F(SampleBlockTest, ReadsNamesAndTransfersEveryKind) {
  BlockTool();
  tool->GetAreaTransferModel()->AddValue("@ODD", "ODDELENI");
  tool->DoIt();
  Deliver();
  EXPECT_EQ(tool->Error, 0);
  // The readers show progress of their own in between.
  ASSERT_FALSE(main->started.empty());
  EXPECT_EQ(main->started.front(), "Import");
  // Each progress that was started must have been ended, those of the readers included.
  EXPECT_EQ(main->ended, static_cast<int>(main->started.size()));
  std::vector<std::string> names;
  for (TElement* layer : tool->GetLayerModel()->Children()) names.push_back(layer->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"ARE", "LIN", "PNT", "TXT"}));
  EXPECT_EQ(targets[0]->GetCount(), 7);  // two compartments, five stand groups
  EXPECT_GT(targets[1]->GetCount(), 0);
  EXPECT_EQ(targets[2]->GetCount(), 3);
  EXPECT_EQ(targets[3]->GetCount(), 9);
  int renamed = 0;
  for (TElement* e : targets[0]->Children())
    if (auto* f = e->As<TPropertyGeometryElement>(); f && f->GetProperties() && f->GetProperties()->HasProperty("ODDELENI"))
      ++renamed;
  // Equals the number of areas delivered, so no area missed the renaming.
  EXPECT_EQ(renamed, 7);
}

TEST_F(SampleBlockTest, TheRectangleFilterOnlyWhenAskedFor) {
  struct Row {
    bool use;
    int32_t error;
    size_t protocol;
  };
  // The rectangle is set in both rows. Without the switch it is ignored and the seven areas
  // arrive; with it nothing is left to import, which gives Error 1 and one protocol line.
  for (const Row& r : {Row{false, 0, 0}, Row{true, 1, 1}}) {
    SCOPED_TRACE(r.use);
    BlockTool();
    // Far from the block.
    tool->FilterMinX = -10;
    tool->FilterMinY = -10;
    tool->FilterMaxX = -5;
    tool->FilterMaxY = -5;
    tool->UseRectFilter = r.use;
    main->protocol.clear();
    tool->DoIt();
    Deliver();
    EXPECT_EQ(tool->Error, r.error);
    EXPECT_EQ(main->protocol.size(), r.protocol);
    EXPECT_EQ(targets[0]->GetCount(), r.use ? 0 : 7);
    tool->Free();
    tool = nullptr;
  }
}

TEST_F(SampleBlockTest, TheSourceRegisterIsFreedWhenAskedFor) {
  BlockTool();
  tool->FreeRegisterIfPossible = true;
  {
    ReportScope scope;
    tool->DoIt();
    EXPECT_TRUE(scope.Reports().empty());
  }
  EXPECT_EQ(FindObjectModelRegister(false), nullptr);
  // The delivered features must outlive the register they were read through.
  EXPECT_EQ(targets[0]->GetCount(), 7);
  // Without a register nothing is freed and nothing said.
  ReportScope scope;
  tool->DoIt();
  EXPECT_TRUE(scope.Reports().empty());
}

// An early stop must still close the progress that DoIt opened: one end is counted and the tool no
// longer counts as running. The failure shows in Error, not in a report.
TEST_F(ModelFromLayerTest, WithoutADataModelTheRunStopsAndEndsItsProgress) {
  NewTool();
  {
    ReportScope scope;
    tool->DoIt();
    EXPECT_TRUE(scope.Reports().empty());
  }
  Deliver();
  EXPECT_EQ(tool->Error, 1);
  EXPECT_EQ(main->ended, 1);
  EXPECT_FALSE(tool->GetInProgress());
}

}  // namespace
}  // namespace sulka::testing
