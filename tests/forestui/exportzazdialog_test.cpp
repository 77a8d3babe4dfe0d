// The state forest enterprise's export dialog on the headless widgets and
// on Qt's (offscreen): the range number taken from the source folder, the
// target path of the range, the scripts each button runs with and without
// "LHC v jednom bloku", the walk over the block folders, the red step
// button, the captions that follow the check box, and a picture of it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/base/paths.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/files/filesystem.h"
#include "core/tools/world.h"
#include "forestmodel/forestunits.h"
#include "forestui/exportzazdialog.h"
#include "forestui/qt/forestuiqt.h"
#include "shell/qt/shellqt.h"
#include "support/platform/headlessservices.h"
#include "ui/widgets.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// Each script the main tool was asked to run, with the range number and
// the source field the dialog showed at that moment.
struct ScriptRun {
  std::string script;
  int32_t range;
  std::string source;
};
std::vector<ScriptRun>& Runs() {
  static std::vector<ScriptRun> runs;
  return runs;
}

bool RecordScript(TFenraMessage* msg) {
  auto* text = dynamic_cast<TFenraTextMessage*>(msg);
  if (text && msg->Message == CodeOf(MessageCode::RunScriptFile)) {
    const size_t slash = text->Text.find_last_of("\\/");
    std::string name = slash == std::string::npos ? text->Text : text->Text.substr(slash + 1);
    auto* dialog = dynamic_cast<TExportZAZDialog*>(msg->GetSender());
    Runs().push_back({name, dialog ? dialog->GetCisloReviru() : -1,
                      dialog ? dialog->GetSourceDataDirectory() : std::string()});
  }
  msg->Free();
  return true;
}

class ExportZAZDialogTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) Services().Install(ServiceSet().With(QtShellServices()).With(QtForestUiServices()));
    Runs().clear();
    // One level: a parameterised test's name holds a slash, which made a
    // folder the removal afterwards left behind.
    std::string name = "sulka_exportzaz_" + std::to_string(::getpid()) + "_" + std::to_string(GetParam()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    root = fs::temp_directory_path() / name;
    fs::remove_all(root);
    fs::create_directories(root / "QAR" / "ZAZ");
    for (const char* s : {"ODD1", "ODD2", "ODD", "DIL1", "ZRO2", "DIL2", "CtiLHC", "CtiRevir", "ZRO_START",
                          "ZRO_WORK", "ZRO_Finish", "REG1", "REG2", "PSK1", "PSK2", "BZL1", "BZL2", "JP1", "JP2",
                          "OP1", "OP2", "HOP1", "HOP2"})
      std::ofstream(root / "QAR" / "ZAZ" / (std::string(s) + ".zof")) << "// nic\n";
    SetDataFolder(root.string());
    world = new TWorld();
    data = new TRectEntity();
    data->SetName("DATA");
    world->GetObjectModel()->SetNextElement(data);
    // After the world, which routes messages its own way.
    Services().Set<MessageRouterService>(&RecordScript);
    dialog = MakeOwned<TExportZAZDialog>();
  }
  void TearDown() override {
    dialog.reset();
    world->Free();
    SetDataFolder("");
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // A forest model in the project's data with ranges 3, 5 and 8.
  void AddUnitOfThreeRanges() {
    auto* model = new Tgis_ForestModel();
    data->SetNextElement(model);
    for (int ls : {3, 5, 8}) model->FindOrCreateSkupinaByPath(312, ls, ls * 10, "a", "1", "1");
    model->SetActualLHC(nullptr);
  }
  std::vector<std::string> Scripts() const {
    std::vector<std::string> s;
    for (const ScriptRun& r : Runs()) s.push_back(r.script);
    return s;
  }
  std::string Shown() const {
    std::string all;
    for (const auto& t : headless.ui.Texts()) all += t + "\n";
    return all;
  }

  ScopedHeadlessServices headless;
  ScopedDialogDriver driver;
  fs::path root;
  TWorld* world = nullptr;
  TRectEntity* data = nullptr;
  Owned<TExportZAZDialog> dialog;
};

TEST_P(ExportZAZDialogTest, TheSourceFolderGivesTheRangeAndItsPath) {
  dialog->DoIt();
  dialog->SetField("ed_ZAZ", "D:\\GIS\\LHC");
  dialog->SetField("ed_Revir", "D:\\ZUD\\07 Horní revír\\");
  EXPECT_EQ(dialog->GetCisloReviru(), 7);
  EXPECT_EQ(dialog->Field("l_ZAZRevirPath"), "D:\\GIS\\LHC\\07\\");
  dialog->BlockName = "DET.BLK";
  EXPECT_EQ(dialog->GetFullBlockName(), "D:\\GIS\\LHC\\07\\07DET.BLK");
  EXPECT_EQ(dialog->GetLHCBlockName(), "D:\\GIS\\LHC\\DET.BLK");
  EXPECT_EQ(dialog->GetCondition(), "LS_KOD=7");
  EXPECT_EQ(dialog->GetPropertyText("Condition"), "LS_KOD=7");
  // A component without leading digits leaves the number; 12 has two.
  dialog->SetField("ed_Revir", "D:\\ZUD\\Revír");
  EXPECT_EQ(dialog->GetCisloReviru(), 7);
  dialog->SetNumber("ed_Cislo", 12);
  EXPECT_EQ(dialog->Field("l_ZAZRevirPath"), "D:\\GIS\\LHC\\12\\");
  // Without a form every value is empty.
  Owned<TExportZAZDialog> bare = MakeOwned<TExportZAZDialog>();
  EXPECT_EQ(bare->GetPropertyText("FullBlockName"), "");
}

TEST_P(ExportZAZDialogTest, EachButtonRunsItsScripts) {
  AddUnitOfThreeRanges();
  dialog->DoIt();
  struct Case {
    const char* button;
    bool allInOne;
    std::vector<std::pair<const char*, int32_t>> runs;  // script and the range number it saw
    std::string shown;
  };
  // A missing script is named and runs nothing; the state forests ship them.
  const std::string missing = "Skript QAR\\ZAZ\\LHC2.zof nebyl nalezen (" + root.string() + "/QAR\\ZAZ\\LHC2.zof)\n";
  const Case cases[] = {
      {"b_ODD", false, {{"ODD.zof", 0}}},
      {"b_ODD", true, {{"ODD1.zof", 0}, {"ODD2.zof", 3}, {"ODD2.zof", 5}, {"ODD2.zof", 8}}},
      {"b_DIL", true, {{"DIL1.zof", 0}, {"ZRO2.zof", 1}, {"DIL2.zof", 3}, {"DIL2.zof", 5}, {"DIL2.zof", 8}}},
      {"b_ZRO", true, {}, missing},
      {"b_CtiRevir", false, {{"CtiRevir.zof", 0}}},
      {"b_Vsechno", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + (c.allInOne ? " v jednom bloku" : ""));
    Runs().clear();
    headless.ui.Clear();
    dialog->SetNumber("ed_Cislo", 0);
    if (IControl* box = dialog->GetForm()->FindControl("cb_AllInOne")) {
      box->SetChecked(c.allInOne);
      box->RunOnChange();
    }
    dialog->Press(c.button);
    std::vector<std::pair<std::string, int32_t>> got, expected;
    for (const ScriptRun& r : Runs()) got.emplace_back(r.script, r.range);
    for (const auto& [s, n] : c.runs) expected.emplace_back(s, n);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(Shown(), c.shown);
  }
}

TEST_P(ExportZAZDialogTest, WithoutRangesTheDialogSaysSo) {
  dialog->DoIt();
  IControl* box = dialog->GetForm()->FindControl("cb_AllInOne");
  box->SetChecked(true);
  box->RunOnChange();
  dialog->Press("b_PSK");
  EXPECT_EQ(Scripts(), std::vector<std::string>{"PSK1.zof"});
  EXPECT_EQ(Shown(), "Nemohu najít revíry\n");
  // "Načti LHC" lists the ranges once there are some.
  headless.ui.Clear();
  AddUnitOfThreeRanges();
  Owned<TExportZAZDialog> again = MakeOwned<TExportZAZDialog>();
  again->DoIt();
  again->GetForm()->FindControl("cb_AllInOne")->SetChecked(true);
  again->Press("b_CtiRevir");
  EXPECT_NE(Shown().find("Reviry: "), std::string::npos) << Shown();
}

TEST_P(ExportZAZDialogTest, TheBlockFoldersOfTheUnitRunOneByOne) {
  for (const char* block : {"01", "02"}) fs::create_directories(root / "LHC" / block / "DET.BLK");
  fs::create_directories(root / "LHC" / "jine");
  // A folder element someone else put into the object model stays there.
  auto* other = new TDirectoryElement();
  world->GetObjectModel()->SetNextElement(other);
  dialog->DoIt();
  dialog->SetField("ed_Revir", (root / "LHC" / "01").string());
  dialog->Press("b_ZRO");
  ASSERT_EQ(Scripts(), (std::vector<std::string>{"ZRO_START.zof", "ZRO_WORK.zof", "ZRO_WORK.zof", "ZRO_Finish.zof"}));
  EXPECT_EQ(fs::path(Runs()[1].source).filename(), "01");
  EXPECT_EQ(fs::path(Runs()[2].source).filename(), "02");
  EXPECT_GE(world->GetObjectModel()->IndexOf(other), 0);
  int folders = 0;
  for (TElement* e : world->GetObjectModel()->Children()) folders += e->Is<TDirectoryElement>() ? 1 : 0;
  EXPECT_EQ(folders, 1);
  // A source whose folder is not there is told.
  Runs().clear();
  dialog->SetField("ed_Revir", (root / "chybí" / "07").string());
  dialog->Press("b_ZRO");
  EXPECT_TRUE(Runs().empty());
  EXPECT_EQ(Shown(), "Adresář LHC " + (root / "chybí").string() + "/ neexistuje\n");
}

TEST_P(ExportZAZDialogTest, TheActiveStepIsRedAndTheCaptionsFollowTheCheckBox) {
  dialog->DoIt();
  const char* buttons[] = {"b_CtiRevir", "b_REV", "b_ODD", "b_DIL", "b_PSK", "b_BZL",
                           "b_JP",       "b_OP",  "b_HOP", "b_ZRO", "b_VODKOM"};
  // In turn: a step marks only its button; a name of no step leaves every
  // button black, also the one marked before.
  struct Step {
    const char* name;
    const char* red;
  };
  const Step steps[] = {{"ZRO", "b_ZRO"}, {"CTIREVIR", "b_CtiRevir"}, {"NIC", ""}, {"VODKOM", "b_VODKOM"}, {"", ""}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    dialog->SetPropertyText("ActiveButton", step.name);
    for (const char* b : buttons)
      EXPECT_EQ(dialog->GetForm()->FindControl(b)->Font().Color, std::string(b) == step.red ? 0x0000FF : 0) << b;
  }
  dialog->SetPropertyText("Text", "Export ODD ...");
  EXPECT_EQ(dialog->GetPropertyText("Text"), "Export ODD ...");
  IControl* box = dialog->GetForm()->FindControl("cb_AllInOne");
  struct Caption {
    const char* control;
    const char* checked;
    const char* unchecked;
  };
  const Caption captions[] = {{"l_Revir", "Zdroj - adresář LHC", "Zdroj - adresář Revíru"},
                              {"b_CtiRevir", "Načti LHC", "Načti revír"},
                              {"b_DIL", "DIL + ZRO", "DIL"},
                              {"b_ZRO", "LHC", "ZRO"}};
  for (bool on : {true, false}) {
    box->SetChecked(on);
    box->RunOnChange();
    EXPECT_EQ(dialog->GetAllInOne(), on);
    for (const Caption& c : captions)
      EXPECT_EQ(dialog->Field(c.control), on ? c.checked : c.unchecked) << c.control;
  }
  EXPECT_EQ(dialog->GetForm()->FindControl("b_ZRO")->Hint(), "Export ZRO, bez bloků revíru");
  EXPECT_TRUE(dialog->GetForm()->StayOnTop());
  if (!GetParam()) return;
  dialog->SetField("ed_ZAZ", "D:\\GIS\\LHC");
  dialog->SetField("ed_Revir", "D:\\ZUD\\07");
  dialog->SetPropertyText("ActiveButton", "ODD");
  const std::string png = (fs::temp_directory_path() / "sulka_exportzazdialog.png").string();
  ASSERT_TRUE(dialog->GetForm()->GrabToFile(png));
  const QImage picture(QString::fromStdString(png));
  EXPECT_GE(picture.width(), 257);
  EXPECT_GE(picture.height(), 411);
}

INSTANTIATE_TEST_SUITE_P(Widgets, ExportZAZDialogTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Qt" : "Headless"; });

}  // namespace
}  // namespace sulka::testing
