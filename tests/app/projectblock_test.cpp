// The block features of an opened project answer from the attribute tables
// of the block folder their layers name: a relative folder lies beside the
// project file, whatever folder the program was started in; an absolute one
// is taken as it stands; a missing one is told in the protocol and its
// features go without attributes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/maintool/maintool.h"
#include "core/elements/owned.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "maintool_fixture.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

class ProjectBlockTest : public MainToolFixture {
 protected:
  // The area of that number in the block's layers of the project's data.
  TMavelAreaElement* Stand(int number) const {
    TElement* data = World()->GetObjectModel()->FindElementByName("DATA");
    if (!data || !data->AsEntity()) return nullptr;
    for (TElement* layer : data->AsEntity()->Children()) {
      if (layer->GetName() != "VRANOV.BLK" || !layer->AsEntity()) continue;
      for (TElement* collection : layer->AsEntity()->Children())
        if (auto* areas = collection->As<TAreaCollection>())
          for (TElement* c : areas->Children())
            if (auto* area = c->As<TMavelAreaElement>(); area && area->Cislo == number) return area;
    }
    return nullptr;
  }
  bool ProtocolHas(const std::string& part) const {
    for (const std::string& line : tool->ProtocolLines())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
};

// Back to the folder the test started in, however the case ends.
struct WorkingFolder {
  explicit WorkingFolder(const fs::path& to) : was(fs::current_path()) { fs::current_path(to); }
  ~WorkingFolder() { fs::current_path(was); }
  fs::path was;
};

TEST_F(ProjectBlockTest, BlockFeaturesFindTheirAttributeTables) {
  const fs::path shipped = fs::path(SULKA_SOURCE_DIR) / "data";
  const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
  fs::copy(shipped, base, options);
  fs::copy(shipped / "fonts", base, options);
  const fs::path elsewhere = base / "jinde";
  const fs::path blocks = base / "bloky";
  fs::create_directories(elsewhere);
  fs::create_directories(blocks / "VRANOV.BLK");
  fs::copy(shipped / "samples/VRANOV.BLK", blocks / "VRANOV.BLK", options);

  struct Case {
    const char* name;
    bool blockBeside;     // the block folder copied beside the project file
    bool absoluteLayers;  // the layers name the block in "bloky" by its full path
    const char* age;      // VEK of stand 13 from the table, empty without it
  } cases[] = {
      {"presunuty", true, false, "110"},
      {"absolutni", false, true, "110"},
      {"bez_bloku", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = base / c.name;
    fs::create_directories(folder);
    for (const char* file : {"VRANOV.FPR", "VRANOV.FMP", "VRANOV.fnr"})
      fs::copy_file(shipped / "samples" / file, folder / file, fs::copy_options::overwrite_existing);
    if (c.blockBeside) fs::copy(shipped / "samples/VRANOV.BLK", folder / "VRANOV.BLK", options);
    if (c.absoluteLayers) {
      Owned<TLoad> load(new TLoad());
      load->FileName = (folder / "VRANOV.fnr").string();
      load->DoIt();
      Owned<TElement> data(load->GetOutput());
      load->SetOutput(nullptr);
      ASSERT_TRUE(data && data->AsEntity());
      for (TElement* e : data->AsEntity()->Children())
        if (auto* layer = e->As<TInterpretLayer>(); layer && layer->Path == "VRANOV.BLK")
          layer->Path = (blocks / "VRANOV.BLK").string();
      Save(data.get(), std::string(c.name) + "/VRANOV.fnr");
    }
    MakeTool()->DoIt();
    services.ui.Clear();
    {
      // Started elsewhere, the project named relative to that folder.
      WorkingFolder in(elsewhere);
      tool->OpenProjectFile((fs::path("..") / c.name / "VRANOV.FPR").string());
      Drain();
    }
    ASSERT_NE(tool->GetProject(), nullptr);
    EXPECT_TRUE(services.ui.shown.empty()) << services.ui.shown.front().text;
    TMavelAreaElement* stand = Stand(13);
    ASSERT_NE(stand, nullptr);
    const fs::path block = c.absoluteLayers ? blocks / "VRANOV.BLK" : folder / "VRANOV.BLK";
    EXPECT_EQ(stand->GetBlockName(), block.lexically_normal().string());
    EXPECT_EQ(stand->GotoDBRecord(), c.blockBeside || c.absoluteLayers);
    EXPECT_EQ(stand->GetPropertyText("VEK"), c.age);
    // The relative folder was not taken from where the program started.
    EXPECT_FALSE(fs::exists(elsewhere / "VRANOV.BLK"));
    Drain();
    EXPECT_EQ(ProtocolHas("Tabulka atributů"), !c.blockBeside && !c.absoluteLayers);
  }
}

}  // namespace
}  // namespace sulka::testing
