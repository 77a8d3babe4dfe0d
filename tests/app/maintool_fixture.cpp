#include "maintool_fixture.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "app/maintool/options.h"
#include "core/base/appsettings.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/owned.h"
#include "core/files/objectfile.h"
#include "core/tools/world.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/strokefont.h"

namespace sulka::testing {

namespace fs = std::filesystem;

void MainToolFixture::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  base = fs::temp_directory_path() / ("sulka-app-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(base);
  fs::create_directories(base / "plugins");
  SetDataFolder(base.string());
  SetPlugInDirectory((base / "plugins").string());
  SetProgramArguments({});
  SetBatchMode(false);
}

void MainToolFixture::TearDown() {
  FreeWorld();
  services.pump.Discard();
  SetProgramArguments({});
  SetPlugInDirectory("");
  SetDataFolder("");
  // What reading options set process-wide goes back to its start.
  SetRasterEnabled(true);
  SetProcessCodePage(TCodePage::cpIBM);
  SetBdeTransliterate(false);
  SetNoBde(false);
  SetShpAsMavel(false);
  SetServiceDirectory("");
  SetPaletteFileName("");
  fs::remove_all(base);
}

void MainToolFixture::CopyShippedData() {
  const auto options = std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing;
  std::filesystem::copy(std::filesystem::path(SULKA_SOURCE_DIR) / "data", base, options);
  std::filesystem::copy(std::filesystem::path(SULKA_SOURCE_DIR) / "data/fonts", base, options);
}

TMainTool* MainToolFixture::MakeTool() {
  FreeWorld();
  tool = new TMainTool();
  EXPECT_EQ(World() ? World()->GetMainTool() : nullptr, tool);
  return tool;
}

void MainToolFixture::FreeWorld() {
  if (TWorld* w = World()) w->Free();
  tool = nullptr;
}

fs::path MainToolFixture::Write(const std::string& relative, const std::string& text) {
  const fs::path path = base / relative;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << Utf8ToCp1250(text);
  return path;
}

fs::path MainToolFixture::Save(TElement* root, const std::string& relative) {
  const fs::path path = base / relative;
  fs::create_directories(path.parent_path());
  Owned<TSave> save(new TSave());
  save->FileName = path.string();
  save->SetInput(root);
  save->DoIt();
  return path;
}

std::string MainToolFixture::Read(const fs::path& path) const {
  std::ifstream in(path, std::ios::binary);
  return Cp1250ToUtf8(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

bool MainToolFixture::HasBox(const std::string& part) const {
  for (const auto& b : services.ui.shown)
    if (b.text.find(part) != std::string::npos) return true;
  return false;
}

TEntity* MainToolFixture::OpenSampleProjectData() {
  CopyShippedData();
  MakeTool()->DoIt();
  tool->OpenProjectFile((base / "samples/VRANOV.FPR").string());
  if (!tool->GetProject()) return nullptr;
  tool->ExecuteScript("$SCRIPT\\Model_Lesy.zof");
  Drain();
  TElement* data = World()->GetObjectModel()->FindElementByName("DATA");
  return data ? data->AsEntity() : nullptr;
}

void MainToolFixture::Drain() {
  for (int i = 0; i < 100 && services.pump.Pending() > 0; ++i) services.pump.ProcessMessages();
}

HeadlessMainWindow* MainToolFixture::Window() const {
  return tool ? dynamic_cast<HeadlessMainWindow*>(tool->MainWindow()) : nullptr;
}

}  // namespace sulka::testing
