// The daily log's project statistics: taken when a project's data are read
// and when a new project is made, only with the option LOG; at quit each
// new or changed layer is written, the feature layers of the program's data
// found also inside their wrappers, and the lines are those of the golden
// file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/maintool/options.h"
#include "app/maintool/project.h"
#include "core/base/fileio.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "maintool_fixture.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"
#include "shell/statistics.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// The lines against the kept file; with SULKA_UPDATE_GOLDEN=1 the kept file
// is written instead.
void ExpectLinesOfGolden(const std::vector<std::string>& lines) {
  const fs::path golden = fs::path(SULKA_TEST_DATA_DIR) / "statistics_log.golden";
  std::string listing;
  for (const std::string& l : lines) listing += l + "\n";
  if (const char* update = std::getenv("SULKA_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    ReplaceFileContents(golden.string(), listing);
    GTEST_SKIP() << "written " << golden;
  }
  std::string kept;
  ASSERT_TRUE(ReadFileBytes(golden.string(), kept)) << golden;
  EXPECT_EQ(SplitLines(listing), SplitLines(kept));
}

// A feature with a square area of side metres.
TGeometryElement* Square(double side) {
  auto* a = new TAreaElement();
  a->AddXY(0, 0);
  a->AddXY(0, side);
  a->AddXY(side, side);
  a->AddXY(side, 0);
  a->RecalculateBoundsFromCoords();
  auto* f = new TGeometryElement();
  f->SetGeometry(a);
  return f;
}

TGeometryElementCollection* NewLayer(const std::string& name, std::vector<TElement*> children) {
  auto* l = new TGeometryElementCollection();
  l->SetName(name);
  for (TElement* c : children) l->SetNextElement(c);
  return l;
}

class StatisticsLogTest : public MainToolFixture {
 protected:
  void SetUp() override {
    MainToolFixture::SetUp();
    Write("SysReg.Zof", "");
    Write("Model.Zof", "ACTIVEELEMENT = WORLD.ObjectModel\nCREATEELEMENT(OwnerEntity, DATA)\n");
    Write("QAR/Maps.ZOF", "ACTIVEELEMENT = WORLD.ObjectModel\nCREATEELEMENT(OwnerEntity, MAPS)\n");
    Owned<TOwnerEntity> kinds(new TOwnerEntity());
    kinds->SetName("Znacky_DBF");
    Save(kinds.get(), "QAR/Zn.fnr");
    MakeTool()->DoIt();
    services.ui.Clear();
  }
  // The sample's kind of data: an imported block wrapped in an interpret
  // layer beside the layers of the forest map.
  fs::path MakeProject() {
    Owned<TFENRALHCProject> p(new TFENRALHCProject());
    p->SetName("vranov");
    const fs::path file = Save(p.get(), "lhc/vranov.FPR");
    Owned<TRectEntity> data(new TRectEntity());
    data->SetName("DATA");
    auto* block = new TInterpretLayer();
    block->SetName("VRANOV.BLK");
    block->SetNextElement(NewLayer("TN.ARE", {Square(100), Square(300)}));
    block->SetNextElement(NewLayer("TN.LIN", {new TGeometryElement(), new TGeometryElement()}));
    data->SetNextElement(block);
    data->SetNextElement(NewLayer("ARE_DET", {Square(200)}));
    data->SetNextElement(NewLayer("LIN_DET", {new TGeometryElement()}));
    Save(data.get(), "lhc/vranov.fnr");
    return file;
  }
  TEntity* Model() const { return World()->GetObjectModel(); }
  TEntity* Layer(const char* name) {
    auto* data = Model()->FindElementByName("DATA")->AsEntity();
    if (TElement* l = data->FindElementByName(name)) return l->AsEntity();
    auto* block = data->FindElementByName("VRANOV.BLK")->AsEntity();
    return block->FindElementByName(name)->AsEntity();
  }
  // Quits; a modified project is left unsaved.
  void Quit() {
    services.ui.QueueAnswer(MsgResult::Yes);
    services.ui.QueueAnswer(MsgResult::No);
    tool->Close();
    ASSERT_TRUE(tool->Terminated());
  }
  // The log's lines, the end line's time left out.
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines = SplitLines(Cp1250ToUtf8(Read(TMainTool::DailyLogName())));
    for (std::string& l : lines)
      if (l.starts_with("*QAR END   ")) l = "*QAR END   <čas>";
    return lines;
  }
};

TEST_F(StatisticsLogTest, QuitWritesTheChangesSinceTheDataWereRead) {
  fs::remove(TMainTool::DailyLogName());
  tool->GetOptions()->LOG = true;
  tool->OpenProjectFile(MakeProject().string());
  ASSERT_NE(tool->GetProject(), nullptr);
  TElement* stat = Model()->FindElementByName("STAT");
  ASSERT_NE(stat, nullptr);
  ASSERT_TRUE(stat->Is<TStatLayerInfos>());
  EXPECT_EQ(stat->AsEntity()->GetCount(), 4);
  // The work of a session: a stand drawn, a line deleted, a layer added.
  Layer("ARE_DET")->SetNextElement(Square(50));
  Layer("TN.LIN")->FreeElementAt(0);
  Layer("TN.ARE")->FreeElementAt(1);
  Model()->FindElementByName("DATA")->AsEntity()->SetNextElement(NewLayer("ARE_NOVA", {Square(10)}));
  tool->GetProject()->SetModified(true);
  Quit();
  ExpectLinesOfGolden(LogLines());
}

TEST_F(StatisticsLogTest, NothingChangedWritesTheProjectLineOnly) {
  fs::remove(TMainTool::DailyLogName());
  tool->GetOptions()->LOG = true;
  tool->OpenProjectFile(MakeProject().string());
  Quit();
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], " Project: vranov");
  EXPECT_EQ(lines[1], "*QAR END   <čas>");
}

TEST_F(StatisticsLogTest, SwitchingTheLogOnWithAProjectOpenTakesThemThen) {
  tool->OpenProjectFile(MakeProject().string());
  ASSERT_EQ(Model()->FindElementByName("STAT"), nullptr);
  Layer("ARE_DET")->SetNextElement(Square(100));  // before: not in the log
  tool->GetOptions()->SetPropertyText("LOG", "True");
  TElement* stat = Model()->FindElementByName("STAT");
  ASSERT_NE(stat, nullptr);
  EXPECT_EQ(stat->AsEntity()->GetCount(), 4);
  // Again on: the statistics taken stay.
  tool->GetOptions()->SetPropertyText("LOG", "False");
  tool->GetOptions()->SetPropertyText("LOG", "True");
  EXPECT_EQ(Model()->FindElementByName("STAT"), stat);
  Layer("ARE_DET")->FreeElementAt(0);
  fs::remove(TMainTool::DailyLogName());
  Quit();
  const std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "  ARE_DET  change  count+:-1 area+:-4");
  EXPECT_EQ(lines[2], "  Ulozeno: ANO");
}

TEST_F(StatisticsLogTest, StatisticsAreTakenOnlyWithLog) {
  struct Case {
    bool log;
    bool stat;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    fs::remove_all(base / "novy");
    fs::create_directories(base / "novy");
    MakeTool()->DoIt();
    tool->GetOptions()->LOG = c.log;
    tool->OpenProjectFile(MakeProject().string());
    EXPECT_EQ(Model()->FindElementByName("STAT") != nullptr, c.stat);
    // A new project: its data are empty, so are its statistics.
    MainHooks().newProject = [&](const std::string&, const std::string&) {
      NewProjectAnswer a;
      a.Result = 1;
      a.Project = new TFENRALHCProject();
      a.Project->SetName("novy");
      a.ProjectDirectory = (base / "novy").string();
      return a;
    };
    services.ui.QueueAnswer(MsgResult::No);  // no import
    tool->NewProject();
    ASSERT_NE(tool->GetProject(), nullptr);
    EXPECT_EQ(tool->GetProject()->GetName(), "novy");
    int stats = 0;
    for (TElement* e : Model()->Children())
      if (e->Is<TStatLayerInfos>()) ++stats;
    EXPECT_EQ(stats, c.stat ? 1 : 0);
    if (c.stat) EXPECT_EQ(Model()->FindElementByName("STAT")->AsEntity()->GetCount(), 0);
  }
}

}  // namespace
}  // namespace sulka::testing
