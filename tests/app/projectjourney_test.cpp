// A user's first hour with projects: start-up on a project (one DATA, the
// title, the start script's commands after start-up), saving and opening
// again, the windows that follow the open data, a batch run's CLOSE().

#include <gtest/gtest.h>

#include <stdexcept>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "app/maintool/options.h"
#include "app/maintool/project.h"
#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "core/tools/world.h"
#include "geometry/rectentity.h"
#include "maintool_fixture.h"
#include "shell/graphicform.h"
#include "shell/thematicmaps.h"
#include "ui/interactivetool.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// A map window that counts its drawings.
class TCountingMapWindow : public TGraphicForm {
 public:
  int drawings = 0;
  void OnReView(TFenraMessage*& msg, bool& handled) override {
    ++drawings;
    TGraphicForm::OnReView(msg, handled);
  }
};

class ProjectJourneyTest : public MainToolFixture {
 protected:
  void SetUp() override {
    MainToolFixture::SetUp();
    // The register sets the symbol folder; the journey checks it is set
    // before the project's map is first shown.
    Write("SysReg.Zof", "WORLD.MainTool.Options.ServiceDirectory = 'sluzby'\n");
    Write("Model.Zof", "ACTIVEELEMENT = WORLD.ObjectModel\nCREATEELEMENT(OwnerEntity, DATA)\n");
    Write("QAR/Maps.ZOF", "");
    Owned<TOwnerEntity> kinds(new TOwnerEntity());
    kinds->SetName("Znacky_DBF");
    Save(kinds.get(), "QAR/Zn.fnr");
  }
  // A project "<name>.FPR" in the folder with data: a box holding the
  // named strings, over the given extent.
  fs::path MakeProject(const std::string& name, const std::vector<std::string>& names, double size = 100) {
    Owned<TFENRALHCProject> p(new TFENRALHCProject());
    p->SetName(name);
    const fs::path file = Save(p.get(), "lhc/" + name + ".FPR");
    Owned<TRectEntity> data(new TRectEntity());
    data->SetName("DATA");
    data->GetRectangle()->ExtendByXY(0, 0);
    data->GetRectangle()->ExtendByXY(size, size);
    for (const std::string& n : names) data->SetNextElement(TStringElement::CreateNamed(n, "x"));
    Save(data.get(), "lhc/" + name + ".fnr");
    return file;
  }
  // The two ways a save is asked for: the main tool's (the window's
  // closing uses it too) and the shipped save script (the map window's
  // Ctrl+S), the script copied beside the project.
  struct SaveWay {
    const char* name;
    std::function<void()> save;
  };
  std::vector<SaveWay> SaveWays() {
    fs::copy_file(fs::path(SULKA_SOURCE_DIR) / "data/Projekt_Ulozit.zof", base / "Projekt_Ulozit.zof",
                  fs::copy_options::overwrite_existing);
    return {{"the main tool's save", [this] { EXPECT_TRUE(tool->SaveProject()); }},
            {"the shipped save script", [this] { tool->ExecuteScript("Projekt_Ulozit.zof"); }}};
  }
  TEntity* Model() const { return World()->GetObjectModel(); }
  int DataCount() const {
    int n = 0;
    for (TElement* e : Model()->Children()) n += e->GetName() == "DATA";
    return n;
  }
  TElement* Data() const { return Model()->FindElementByName("DATA"); }
  std::string DataNames() const {
    TEntity* data = Data() ? Data()->AsEntity() : nullptr;
    if (!data) return "-";
    std::string out;
    for (TElement* e : data->Children()) out += (out.empty() ? "" : ",") + e->GetName();
    return out;
  }
  // Whether the tool's input is the envelope around the open DATA.
  static bool Shows(TTool* t, TElement* data) {
    TElement* in = t ? t->GetInput() : nullptr;
    return in && in->AsEntity() && in->AsEntity()->IndexOf(data) >= 0;
  }
};

TEST_F(ProjectJourneyTest, StartScriptOpensTheProjectAfterStartUp) {
  const fs::path file = MakeProject("vranov", {"a"});
  // The start script asks for the project before the register and the
  // model scripts have run.
  // Its second command works on the project's data: it must find them.
  Write("Start.Zof",
        "zprava : TFenraMessage\nzprava = CREATE(FenraMessage)\nzprava.PostIt = '113'\n"
        "okno : TFenraTextMessage\nokno = CREATE(FenraTextMessage)\nokno.Text = 'okno.zof'\nokno.PostIt = '112'\n");
  Write("okno.zof", "ACTIVEELEMENT = WORLD.ObjectModel.DATA\nCREATEELEMENT(StringElement, okno)\n");
  SetProgramArguments({file.string(), (base / "Start.Zof").string()});
  MakeTool()->DoIt();
  EXPECT_EQ(tool->GetProject(), nullptr) << "the project waits for the end of start-up";
  Drain();
  ASSERT_NE(tool->GetProject(), nullptr);
  EXPECT_EQ(DataCount(), 1);
  EXPECT_EQ(DataNames(), "a,okno");
  EXPECT_EQ(Window()->caption, "Sulka verze 4.0 - vranov");
  EXPECT_EQ(Window()->shownMap, HandleOf(Data()));
  EXPECT_EQ(tool->GetOptions()->GetServiceDirectory(), "sluzby");
}

// A script posted by a tool that does not wait for it (a window's click,
// a tool the start script made) is a command like any other: it runs after
// start-up, once the model scripts have made the data.
TEST_F(ProjectJourneyTest, AToolsScriptPostedDuringStartUpRunsAfterIt) {
  Write("okno.zof", "ACTIVEELEMENT = WORLD.ObjectModel.DATA\nCREATEELEMENT(StringElement, okno)\n");
  struct Case {
    const char* name;
    const char* sender;
  } cases[] = {
      {"no sender", ""},
      {"a tool", "okno.Sender = nastroj\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("Start.Zof", std::string("nastroj : TTechnology\nnastroj = CREATE(TTechnology, NASTROJ)\n"
                                   "okno : TFenraTextMessage\nokno = CREATE(FenraTextMessage)\n") +
                           c.sender + "okno.Text = 'okno.zof'\nokno.PostIt = '112'\n");
    SetProgramArguments({(base / "Start.Zof").string()});
    MakeTool()->DoIt();
    Drain();
    EXPECT_EQ(DataNames(), "okno");
    EXPECT_TRUE(services.ui.shown.empty()) << services.ui.shown.front().text;
  }
}

TEST_F(ProjectJourneyTest, AProjectArgumentAloneOpensTheProject) {
  const fs::path file = MakeProject("vranov", {"a"});
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* startOption;
    bool opened;
  } cases[] = {
      {"project alone", {file.string()}, "", true},
      {"project and options file", {file.string(), (base / "x.INI").string()}, "", true},
      {"options file first", {(base / "x.INI").string(), file.string()}, "", false},
      {"a start script of the options decides", {file.string()}, "nic.zof", false},
      {"no arguments", {}, "", false},
  };
  Write("nic.zof", "// nic\n");
  Write("x.INI", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetProgramArguments(c.args);
    MakeTool();
    std::ofstream(tool->GetOptionsFileName(), std::ios::binary)
        << "[Options]\r\nStartScript=" << c.startOption << "\r\n";
    tool->DoIt();
    Drain();
    EXPECT_EQ(tool->GetProject() != nullptr, c.opened);
    if (c.opened) {
      EXPECT_EQ(DataNames(), "a");
      EXPECT_EQ(Window()->shownMap, HandleOf(Data()));
    }
  }
}

TEST_F(ProjectJourneyTest, ASavedProjectOpensUnmodified) {
  for (const SaveWay& c : SaveWays()) {
    SCOPED_TRACE(c.name);
    const fs::path file = MakeProject("vranov", {"a"});
    MakeTool()->DoIt();
    tool->OpenProjectFile(file.string());
    ASSERT_NE(tool->GetProject(), nullptr);
    Data()->AsEntity()->SetNextElement(TStringElement::CreateNamed("b", ""));
    tool->GetProject()->SetModified(true);
    services.ui.Clear();
    c.save();
    EXPECT_TRUE(services.ui.shown.empty()) << services.ui.shown.front().text;
    EXPECT_FALSE(tool->GetProject()->GetModified());
    MakeTool()->DoIt();
    tool->OpenProjectFile(file.string());
    ASSERT_NE(tool->GetProject(), nullptr);
    EXPECT_FALSE(tool->GetProject()->GetModified());
    EXPECT_EQ(DataNames(), "a,b");
  }
}

// The map file keeps the thematic maps as they are at the save, whichever
// way the save is asked for: a line drawn beyond its layer's box since the
// opening widens the maps that show the layer.
TEST_F(ProjectJourneyTest, TheMapFileHoldsTheMapsAsTheyAreAtTheSave) {
  Write("QAR/Maps.ZOF",
        "mapy : TThematicMaps\nACTIVEELEMENT = WORLD.ObjectModel\nCREATEELEMENT(TThematicMaps, MAPS)\n"
        "mapy = FINDELEMENTBYNAME(MAPS)\nmapy.LayersPath = 'WORLD.ObjectModel.DATA'\n"
        "mapy.NewMap = 'Mapa'\nmapy.LastMap.NewLayer = 'LIN_DET'\n");
  // A lambda per case: a case that stops early leaves the next one to run.
  auto check = [&](const SaveWay& c) {
    const fs::path file = MakeProject("vranov", {"a"});
    const fs::path mapFile = fs::path(file).replace_extension(".FMP");
    fs::remove(mapFile);
    MakeTool()->DoIt();
    tool->OpenProjectFile(file.string());
    ASSERT_NE(tool->GetProject(), nullptr);
    auto* layer = new TRectEntity();
    layer->SetName("LIN_DET");
    layer->GetRectangle()->ExtendByXY(0, 0);
    layer->GetRectangle()->ExtendByXY(600, 200);
    Data()->AsEntity()->SetNextElement(layer);
    tool->ResetThematicMaps();
    // A line drawn beyond the layer's box since the maps were reset.
    layer->GetRectangle()->ExtendByXY(100, 283.95);
    tool->GetProject()->SetModified(true);
    services.ui.Clear();
    c.save();
    EXPECT_TRUE(services.ui.shown.empty()) << services.ui.shown.front().text;
    ASSERT_TRUE(fs::exists(mapFile));
    Owned<TLoad> loader(new TLoad());
    loader->FileName = mapFile.string();
    loader->DoIt();
    Owned<TElement> read(loader->GetOutput());
    loader->SetOutput(nullptr);
    auto* maps = read ? read->As<TThematicMaps>() : nullptr;
    ASSERT_NE(maps, nullptr);
    TThematicMap* map = maps->FindMap("Mapa");
    ASSERT_NE(map, nullptr);
    EXPECT_DOUBLE_EQ(map->GetWidth(), 600);
    EXPECT_DOUBLE_EQ(map->GetHeight(), 283.95);
    ASSERT_NE(map->GetLastLayer(), nullptr);
    EXPECT_DOUBLE_EQ(map->GetLastLayer()->GetHeight(), 283.95);
    // The layers belong to the data file; the open maps show them again.
    EXPECT_EQ(map->GetLastLayer()->GetCount(), 0);
    auto* open = Model()->FindElementByName("MAPS")->As<TThematicMaps>();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->FindMap("Mapa")->GetLastLayer()->IndexOf(layer), 0);
  };
  for (const SaveWay& c : SaveWays()) {
    SCOPED_TRACE(c.name);
    check(c);
  }
}

TEST_F(ProjectJourneyTest, AFailedSaveLeavesTheProjectModified) {
  const fs::path file = MakeProject("vranov", {"a"});
  MakeTool()->DoIt();
  tool->OpenProjectFile(file.string());
  ASSERT_NE(tool->GetProject(), nullptr);
  tool->GetProject()->SetModified(true);
  // The data cannot be written where a folder stands in the way.
  tool->GetProject()->DataDirectory = (base / "chybi").string();
  EXPECT_FALSE(tool->SaveProject());
  EXPECT_TRUE(HasBox("Projekt nelze uložit"));
  EXPECT_TRUE(tool->GetProject()->GetModified());
}

TEST_F(ProjectJourneyTest, WindowsOnTheDataFollowTheOpenProject) {
  const fs::path first = MakeProject("prvni", {"a"});
  const fs::path second = MakeProject("druhy", {"b"}, 500);
  MakeTool()->DoIt();
  tool->OpenProjectFile(first.string());
  // A map window as the shipped script makes it, a view window as the
  // main tool opens it, and a view window on something else.
  auto* map = new TCountingMapWindow();
  map->SetName("MAPA");
  World()->SetNextElement(map);
  map->SetInput(Data());
  PostMessageTo(nullptr, MessageCode::OpenView, nullptr, Data());
  Drain();
  TFormToolManager* view = nullptr;
  for (int i = 0; i < tool->ToolCount(); ++i)
    if (auto* m = tool->GetTool(i)->As<TFormToolManager>()) view = m;
  ASSERT_NE(view, nullptr);
  auto* other = new TOwnerEntity();
  World()->SetNextElement(other);
  auto* otherView = new TGraphicForm();
  World()->SetNextElement(otherView);
  otherView->SetInput(other);
  const int32_t mapHandle = HandleOf(map), viewHandle = HandleOf(view);
  Drain();
  map->drawings = 0;

  tool->OpenProjectFile(second.string());
  Drain();
  EXPECT_GE(map->drawings, 1) << "the window draws what it follows";
  ASSERT_EQ(ElementByHandle(mapHandle), map);
  ASSERT_EQ(ElementByHandle(viewHandle), view);
  EXPECT_EQ(DataNames(), "b");
  EXPECT_TRUE(Shows(map, Data()));
  EXPECT_TRUE(Shows(view, Data()));
  EXPECT_TRUE(Shows(otherView, other));
  // A fresh envelope with the new data's box: "the whole map" is theirs.
  auto* envelope = map->GetInput()->As<TRectEntity>();
  ASSERT_NE(envelope, nullptr);
  EXPECT_DOUBLE_EQ(envelope->GetMaxX(), 500.0);
  EXPECT_DOUBLE_EQ(envelope->GetMaxY(), 500.0);
}

TEST_F(ProjectJourneyTest, ImportedLayersJoinTheOpenData) {
  const fs::path file = MakeProject("vranov", {"a"});
  MakeTool()->DoIt();
  tool->OpenProjectFile(file.string());
  tool->GetOptions()->DataDirectory = std::string(SULKA_SOURCE_DIR) + "/data/samples";
  MainHooks().layerImport = [](const std::string&) -> TElement* {
    auto* list = new TStringListElement();
    list->SetNextNameIsValue("LIN=VRANOV.BLK");
    return list;
  };
  auto* map = new TGraphicForm();
  World()->SetNextElement(map);
  map->SetInput(Data());
  PostMessageTo(nullptr, MessageCode::LayerImport, nullptr, nullptr);
  Drain();
  EXPECT_EQ(DataCount(), 1);
  TEntity* data = Data()->AsEntity();
  ASSERT_EQ(data->GetCount(), 2);
  EXPECT_EQ(data->GetElement(0)->GetName(), "a");
  EXPECT_TRUE(tool->GetProject()->GetModified());
  EXPECT_TRUE(Shows(map, Data()));
  EXPECT_EQ(Window()->shownMap, HandleOf(Data()));
  // The box of the data grew by the sample block's lines.
  auto* box = Data()->As<TRectEntity>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->GetRectangle()->IsValid());
  EXPECT_GT(box->GetRectangle()->GetMaxX() - box->GetRectangle()->GetMinX(), 100.0);
}

// Every row of the import is taken or refused with its reason; the status
// lines (the program's and the map window's) say what was added. The dialog
// opens in the project's folder.
TEST_F(ProjectJourneyTest, EveryImportRowIsAddedOrRefusedAndTheStatusCountsThem) {
  const fs::path file = MakeProject("vranov", {"a"});
  const fs::path folder = file.parent_path();
  for (const char* ext : {".shp", ".shx", ".dbf"})
    fs::copy_file(fs::path(SULKA_SOURCE_DIR) / "data/samples" / (std::string("USES_P") + ext),
                  folder / (std::string("USES_P") + ext));
  const std::string bare = (folder / "VRSTEVNICE.shp").string();
  const std::string uses = (folder / "USES_P.shp").string(), missing = (folder / "chybi.shp").string();
  struct Case {
    std::vector<std::string> rows;
    int added;
    std::string status;
    std::vector<std::string> box;  // pieces of the box of refused rows, none for no box
  } cases[] = {
      {{bare}, 0, "Import vrstev: nepřibyla žádná vrstva. Nenačtené řádky: 1.",
       {"1. řádek „" + bare + "“: chybí druh vrstvy", "„ARE=" + bare + "“"}},
      {{"VRSTEVNICE=" + bare}, 0, "Import vrstev: nepřibyla žádná vrstva. Nenačtené řádky: 1.",
       {"„VRSTEVNICE“ není druh vrstvy"}},
      {{"ARE=" + uses}, 1, "Import vrstev: přidána 1 vrstva (USES_P.shp).", {}},
      // USES_P.shp holds areas: a row asking for its lines would bring an
      // empty layer, and is refused saying what to write instead.
      {{"ARE=" + uses, "", "ARE=" + missing, "@COLOR=3", "LIN=" + uses}, 1,
       "Import vrstev: přidána 1 vrstva (USES_P.shp). Nenačtené řádky: 2.",
       {"3. řádek „ARE=" + missing + "“: soubor ani složka „" + missing + "“ neexistuje",
        "5. řádek „LIN=" + uses +
            "“: soubor „USES_P.shp“ obsahuje plochy, řádek LIN= žádá linie; změňte začátek řádku na ARE=."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows.front());
    MakeTool()->DoIt();
    tool->OpenProjectFile(file.string());
    auto* map = new TGraphicForm();
    map->SetName("MAPA");
    World()->SetNextElement(map);
    map->SetInput(Data());
    map->DoIt();
    map->SetText("Projekt uložen");
    std::string initial;
    MainHooks().layerImport = [&](const std::string& folderShown) -> TElement* {
      initial = folderShown;
      auto* list = new TStringListElement();
      for (const std::string& r : c.rows) {
        if (r.find('=') != std::string::npos)
          list->SetNextNameIsValue(r);
        else
          list->SetNextValue(r);
      }
      return list;
    };
    services.ui.Clear();
    const int before = Data()->AsEntity()->GetCount();
    PostMessageTo(nullptr, MessageCode::LayerImport, nullptr, nullptr);
    Drain();
    EXPECT_EQ(fs::path(initial), fs::path(tool->GetProject()->DataDirectory));
    EXPECT_EQ(fs::path(initial).lexically_normal(), (folder / "").lexically_normal());
    EXPECT_EQ(Data()->AsEntity()->GetCount(), before + c.added);
    EXPECT_EQ(Window()->status, c.status);
    EXPECT_EQ(map->GetText(), c.status);
    EXPECT_EQ(tool->GetProject()->GetModified(), c.added > 0);
    for (const std::string& piece : c.box) EXPECT_TRUE(HasBox(piece)) << piece;
    if (c.box.empty()) EXPECT_TRUE(services.ui.Texts().empty()) << ::testing::PrintToString(services.ui.Texts());
  }
}

TEST_F(ProjectJourneyTest, AFailedImportSaysWhyAndLeavesTheData) {
  const fs::path file = MakeProject("vranov", {"a"});
  MakeTool()->DoIt();
  tool->OpenProjectFile(file.string());
  MainHooks().layerImport = [](const std::string&) -> TElement* { throw std::runtime_error("disk je plný"); };
  services.ui.Clear();
  PostMessageTo(nullptr, MessageCode::LayerImport, nullptr, nullptr);
  Drain();
  EXPECT_TRUE(HasBox("Import vrstev se nezdařil: disk je plný"));
  EXPECT_EQ(DataCount(), 1);
  EXPECT_EQ(Data()->AsEntity()->GetCount(), 1);
  EXPECT_FALSE(tool->GetProject()->GetModified());
}

TEST_F(ProjectJourneyTest, BatchCloseAsksNothing) {
  struct Case {
    const char* name;
    bool batch;
    bool asked;
  } cases[] = {{"batch", true, false}, {"with windows", false, true}};
  Write("konec.zof", "CLOSE()\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetBatchMode(c.batch);
    SetProgramArguments({(base / "konec.zof").string()});
    services.ui.Clear();
    services.ui.QueueAnswer(MsgResult::Yes);
    MakeTool()->DoIt();
    Drain();
    EXPECT_TRUE(tool->Terminated());
    EXPECT_EQ(HasBox("Opravdu ukončit aplikaci ?"), c.asked);
  }
  SetBatchMode(false);
}

// Quitting a batch run leaves a modified project as it was on disk, and
// says so: nobody decided to save it.
TEST_F(ProjectJourneyTest, BatchCloseSavesNothing) {
  const fs::path file = MakeProject("vranov", {"a"});
  const fs::path data = file.parent_path() / "vranov.fnr";
  std::string projectBefore, dataBefore;
  ASSERT_TRUE(ReadRegularFile(file.string(), projectBefore));
  ASSERT_TRUE(ReadRegularFile(data.string(), dataBefore));
  MakeTool()->DoIt();
  tool->OpenProjectFile(file.string());
  ASSERT_NE(tool->GetProject(), nullptr);
  Data()->AsEntity()->SetNextElement(TStringElement::CreateNamed("b", "y"));
  tool->GetProject()->SetModified(true);
  SetBatchMode(true);
  services.ui.Clear();
  tool->Close();
  SetBatchMode(false);
  Drain();
  EXPECT_TRUE(tool->Terminated());
  std::string projectAfter, dataAfter;
  ASSERT_TRUE(ReadRegularFile(file.string(), projectAfter));
  ASSERT_TRUE(ReadRegularFile(data.string(), dataAfter));
  EXPECT_EQ(projectAfter, projectBefore);
  EXPECT_EQ(dataAfter, dataBefore);
  EXPECT_TRUE(HasBox("Projekt \"vranov\" obsahuje neuložené změny; dávkový běh je při ukončení neukládá."));
  EXPECT_FALSE(HasBox("Projekt \"vranov\" obsahuje neuložené změny. Uložit je?"));
}

}  // namespace
}  // namespace sulka::testing
