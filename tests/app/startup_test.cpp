// Start-up and quit of the main tool over a temporary base folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/maintool/options.h"
#include "app/maintool/project.h"
#include "core/base/appsettings.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "core/tools/world.h"
#include "maintool_fixture.h"
#include "render/drawing/strokefont.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// Runs the main tool through start-up, its options and quitting over a temporary base folder, and
// judges the outcome by boxes, status line, protocol lines, files and elements left in the object
// model. Most tests lay out scripts and lists first, make the tool, then call DoIt, which runs the
// scripts and loads plug-ins and cursors. An options file without a name of its own is written
// between those two steps, because the tool gives its name and DoIt reads it. Quit tests queue the
// user's answers before closing is requested, since the questions are answered from that queue.
class StartUpTest : public MainToolFixture {
 protected:
  std::string OptionsFile() const { return tool->GetOptionsFileName(); }
  bool InModel(const std::string& name) const {
    return World()->GetObjectModel()->FindElementByName(name) != nullptr;
  }
  // Looks for the text anywhere within a protocol line, so a false result means that no line
  // mentions it at all.
  bool HasProtocol(const std::string& part) const {
    for (const std::string& l : tool->ProtocolLines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(StartUpTest, MissingScriptsAreReportedAndStartUpGoesOn) {
  MakeTool()->DoIt();
  EXPECT_TRUE(HasBox("Nelze nalézt soubor " + (base / "SysReg.Zof").string()));
  EXPECT_TRUE(HasBox("Nelze nalézt soubor " + (base / "Model.Zof").string()));
  // The whole history is compared, so a step that is skipped, repeated or out of order because of
  // the two missing scripts fails the test.
  const std::vector<std::string> steps = {"Kontrola Parametrů", "Inicializace registru FENRA",
                                          "Inicializace Plug - Ins", "Inicializace O.K."};
  EXPECT_EQ(Window()->statusHistory, steps);
  EXPECT_EQ(tool->TitlePrefix(), Window()->caption + "- ");
  // The expected folder is asked from the process at run time, so the check holds wherever the
  // tests are started.
  EXPECT_EQ(tool->GetOptions()->DataDirectory, fs::current_path().string());
}

TEST_F(StartUpTest, StartScriptChoice) {
  // Each script leaves an element of its own name in the object model.
  auto script = [](const std::string& name) {
    return "ACTIVEELEMENT = WORLD.ObjectModel\nCREATEELEMENT(StringElement, " + name + ")\n";
  };
  // The first argument that names an existing script wins over the option. With x.txt, prvni.zof
  // and druhy.ZOF the text file is passed over, prvni runs and druhy does not. With only neni.zof,
  // which does not exist, the option's volba runs.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* startOption;
    const char* expected;  // the start script that ran, "" for none
  } cases[] = {
      {"argument", {"prvni.zof"}, "volba.zof", "prvni"},
      {"first of two, case ignored", {"x.txt", "prvni.zof", "druhy.ZOF"}, "", "prvni"},
      {"missing argument: the option", {"neni.zof"}, "volba.zof", "volba"},
      {"no argument: the option", {}, "volba.zof", "volba"},
      {"nothing", {}, "", ""},
  };
  // These two leave elements as well, so each case can also show that the ordinary start-up
  // scripts ran beside the chosen one.
  Write("SysReg.Zof", script("sysreg"));
  Write("Model.Zof", script("model"));
  for (const char* s : {"prvni", "druhy", "volba"}) Write(std::string(s) + ".zof", script(s));
  Write("sulka_start.INI", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args;
    // Scripts are passed by full path because a bare name is sought in the current folder, which
    // is not the one they are written to.
    for (const std::string& a : c.args) args.push_back(a == "x.txt" ? a : (base / a).string());
    // Set before the tool is made, because the name of its options file can depend on the
    // arguments.
    SetProgramArguments(args);
    MakeTool();
    tool->GetOptions()->StartScript = c.startOption;
    // The options file must not override what the case set.
    Write(fs::path(tool->GetOptionsFileName()).filename().string(),
          std::string("[Options]\nStartScript=") + c.startOption + "\n");
    // Drops boxes of the previous case, which would otherwise fail the check for none below.
    services.ui.Clear();
    tool->DoIt();
    // The message is built only when the check fails, so front() is not reached on an empty list.
    EXPECT_TRUE(services.ui.shown.empty()) << services.ui.shown.front().text;
    EXPECT_TRUE(InModel("sysreg"));
    EXPECT_TRUE(InModel("model"));
    // With an empty expected name all three comparisons are false, so none of the scripts may have
    // run. This also needs MakeTool to start with a fresh object model: prvni from the second case
    // must be gone in the third.
    for (const char* s : {"prvni", "druhy", "volba"}) EXPECT_EQ(InModel(s), std::string(c.expected) == s) << s;
  }
}

TEST_F(StartUpTest, RelativeScriptArgumentIsTheOneInTheCurrentFolder) {
  // The base folder has a script of the same name that must not run.
  Write("rel.zof", "ACTIVEELEMENT = WORLD.ObjectModel\nCREATEELEMENT(StringElement, zaklad)\n");
  // The two scripts share a file name but create different elements, which tells afterwards which
  // of them ran.
  Write("prace/rel.zof", "ACTIVEELEMENT = WORLD.ObjectModel\nCREATEELEMENT(StringElement, prace)\n");
  const fs::path was = fs::current_path();
  fs::current_path(base / "prace");
  SetProgramArguments({"rel.zof"});
  MakeTool()->DoIt();
  // The working folder belongs to the whole process, so it is put back before the checks and
  // before later tests that read it.
  fs::current_path(was);
  EXPECT_TRUE(InModel("prace"));
  EXPECT_FALSE(InModel("zaklad"));
  EXPECT_EQ(tool->StartScriptErrors(), 0u);
}

TEST_F(StartUpTest, ScriptsComeFromTheScriptFolder) {
  Write("skripty/SysReg.Zof", "ACTIVEELEMENT = WORLD.ObjectModel\nCREATEELEMENT(StringElement, sysreg)\n");
  Write("skripty/Model.Zof", "");
  MakeTool();
  Write(fs::path(tool->GetOptionsFileName()).filename().string(), "[Options]\nScriptDirectory=skripty\n");
  tool->DoIt();
  EXPECT_TRUE(services.ui.shown.empty());
  EXPECT_TRUE(InModel("sysreg"));
  // The window receives the folder as it is written in the options, not resolved against the base
  // folder.
  EXPECT_EQ(Window()->scriptFolder, "skripty");
}

TEST_F(StartUpTest, PlugInsLoadOnlyFromThePlugInFolder) {
  Write("SysReg.Zof", "");
  Write("Model.Zof", "");
  // Not a shared library at all, in the plug-in folder.
  Write("plugins/vadny.so", "tohle neni knihovna");
  // A file outside the folder, named relatively and absolutely.
  Write("venku.so", "x");
  const fs::path outside = base / "venku.so";
  // A link in the folder that leads out of it.
  fs::create_symlink(outside, base / "plugins/odkaz.so");
  // A real one.
  fs::copy_file(SULKA_TEST_PLUGIN, base / "plugins/dobry.so");
  // Cleared so that finding it after start-up can come only from this start and not from the
  // inherited environment.
  unsetenv("SULKA_TEST_PLUGIN_LOADED");
  Owned<TStringListElement> list(new TStringListElement());
  // The good library comes last, so it loads only if none of the five refusals before it ends the
  // loop over the list.
  for (const std::string& n : {std::string("chybi.so"), std::string("vadny.so"), std::string("../venku.so"),
                               outside.string(), std::string("odkaz.so"), std::string("dobry.so")})
    list->SetNextName(n);
  Save(list.get(), "Plugin.FNR");
  MakeTool()->DoIt();
  struct Case {
    const char* name;
    std::string protocol;
  } cases[] = {
      {"missing", "Plug-In file: chybi.so not found!"},
      {"not a library", "Plug-In file: vadny.so nelze zavést"},
      {"relative, outside", "Plug-In file: ../venku.so leží mimo složku Plug-Ins"},
      {"absolute, outside", "Plug-In file: " + outside.string() + " leží mimo složku Plug-Ins"},
      {"link leading outside", "Plug-In file: odkaz.so leží mimo složku Plug-Ins"},
  };
  // The link has a plain name inside the plug-in folder and is still refused, so what counts is
  // where the file really lies, not how it is named.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(HasProtocol(c.protocol));
  }
  EXPECT_FALSE(HasProtocol("dobry.so"));
  EXPECT_NE(std::getenv("SULKA_TEST_PLUGIN_LOADED"), nullptr);
  EXPECT_NE(World()->FindElementByName("PLUGIN"), nullptr);
  // Refused plug-ins go to the protocol only; start-up still reaches its last step.
  EXPECT_EQ(Window()->status, "Inicializace O.K.");
}

TEST_F(StartUpTest, UnreadablePlugInListIsReported) {
  Write("SysReg.Zof", "");
  Write("Model.Zof", "");
  // The list exists but cannot be read, which is worth a box. A list that is absent is not, as the
  // tests that start without one and expect no boxes show.
  Write("Plugin.FNR", "FNR0 poškozený");
  MakeTool()->DoIt();
  EXPECT_TRUE(HasBox("Chyba inicializace Plug Ins: " + (base / "Plugin.FNR").string()));
  EXPECT_EQ(Window()->status, "Inicializace O.K.");
}

TEST_F(StartUpTest, CursorsOfTheSystemRegister) {
  Write("SysReg.Zof",
        "WORLD.SystemRegister.Cursors.NextName = 'c1.xpm'\n"
        "WORLD.SystemRegister.Cursors.NextName = 'c2.xpm'\n"
        "WORLD.SystemRegister.Cursors.NextName = 'c3.xpm'\n"
        // A named cursor: tools ask for it by the name, the file follows.
        "WORLD.SystemRegister.Cursors.NextNameIsValue = 'HANDFLAT=c1.xpm'\n");
  Write("Model.Zof", "");
  Write("c1.xpm", "1");
  Write("c3.xpm", "3");
  std::vector<int> loaded;
  std::vector<std::string> files;
  // Set before DoIt because the cursors load during start-up. The hook fills this test's local
  // lists through references, so loading has to happen while the test runs.
  MainHooks().loadCursor = [&](int n, const std::string& path) {
    loaded.push_back(n);
    files.push_back(fs::path(path).filename().string());
    return true;
  };
  MakeTool()->DoIt();
  // A cursor's number is its position in the register, counted from 1. The missing c2.xpm keeps
  // number 2 without being loaded, so c3.xpm stays 3 and the named HANDFLAT entry, which reuses
  // c1.xpm, becomes 4.
  EXPECT_EQ(loaded, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(files, (std::vector<std::string>{"c1.xpm", "c3.xpm", "c1.xpm"}));
  EXPECT_TRUE(HasProtocol("Cursor file: " + (base / "c2.xpm").string() + " not found"));
}

TEST_F(StartUpTest, OptionsFileWithOnlyLog) {
  MakeTool();
  const std::string ini = OptionsFile();
  Write(fs::path(ini).filename().string(), "[Options]\nLOG=True\n");
  // Both settings get values that differ from the defaults before the read, to show what a file
  // without their keys does to each.
  SetRasterEnabled(false);
  SetServiceDirectory("/nekde");
  tool->ReadOptions();
  TOptions* o = tool->GetOptions();
  EXPECT_TRUE(o->LOG);
  EXPECT_FALSE(o->GetRASTER());  // a missing key keeps the current value
  EXPECT_EQ(o->GetCodePage(), TCodePage::cpIBM);
  // Unlike RASTER, the service directory does not survive a missing key: the value set above is
  // replaced by an empty one.
  EXPECT_EQ(ServiceDirectory(), "");
  EXPECT_EQ(o->GetProjectDirectory(), base.string() + "/");
  tool->WriteOptions();
  const std::string text = Read(ini);
  // Writing puts out the keys the file did not have too: each property after LastIndex must
  // appear, though only LOG was read.
  for (int i = GetPropIndexByName(o, "LastIndex") + 1; i < GetPropCount(o); ++i)
    EXPECT_NE(text.find(GetPropNameByIndex(o, i) + "="), std::string::npos) << GetPropNameByIndex(o, i);
}

TEST_F(StartUpTest, OptionsRoundTrip) {
  MakeTool();
  TOptions* o = tool->GetOptions();
  struct Case {
    const char* name;
    const char* text;
    const char* expected;  // "" for the text itself
  } cases[] = {
      {"StartScript", "start.zof", ""},
      {"ImportTEZScript", "tez č.zof", ""},
      {"ProjectDirectory", "Projekty", "@/Projekty"},
      {"ProjectFile", "/data/lhc.FPR", ""},
      {"DontViewProjectIntroDialog", "True", ""},
      {"AutoOpenLastProject", "True", ""},
      {"AutoSaveInterval", "15", ""},
      {"RASTER", "False", ""},
      {"LOG", "True", ""},
      {"CodePage", "cpWindows", ""},
      {"No_BDE", "True", ""},
      {"SHP_AsMavel", "True", ""},
      {"ServiceDirectory", "/sluzby\\", ""},
  };
  for (const Case& c : cases) SetPropTextByName(o, c.name, c.text);
  tool->WriteOptions();
  MakeTool();
  // Both are set to the opposite of what was written, so the checks at the end pass only if
  // reading the file really changed them.
  SetRasterEnabled(true);
  SetNoBde(false);
  tool->ReadOptions();
  // The options are fetched again because MakeTool has replaced the tool the earlier pointer came
  // from.
  o = tool->GetOptions();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected = *c.expected ? c.expected : c.text;
    // The mark @ stands for the base folder, known only at run time: "@/Projekty" becomes the base
    // path followed by "/Projekty", the form a relative project directory takes once read.
    if (expected[0] == '@') expected = base.string() + expected.substr(1);
    EXPECT_EQ(GetPropTextByName(o, c.name), expected);
  }
  EXPECT_FALSE(RasterEnabled());
  EXPECT_TRUE(NoBde());
  EXPECT_EQ(ProcessCodePage(), TCodePage::cpWindows);
  // The property keeps its text "/sluzby\" as entered, while the directory in use loses the
  // trailing separator.
  EXPECT_EQ(ServiceDirectory(), "/sluzby");
}

TEST_F(StartUpTest, OptionsFileByArgument) {
  const fs::path ini = Write("jine.ini", "[Options]\nStartScript=z.zof\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool fromArgument;
  } cases[] = {
      {"existing .INI argument", {"lhc.FPR", ini.string()}, true},
      {"missing .INI argument", {(base / "neni.INI").string()}, false},
      {"none", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetProgramArguments(c.args);
    MakeTool();
    // An options file named by an argument is used only if it exists, and it need not come first:
    // here a project file precedes it. Otherwise the tool picks a name of its own in the base
    // folder.
    EXPECT_EQ(tool->GetOptionsFileName() == ini.string(), c.fromArgument);
    if (!c.fromArgument) {
      EXPECT_EQ(fs::path(tool->GetOptionsFileName()).parent_path(), base);
    }
  }
}

TEST_F(StartUpTest, Quit) {
  struct Case {
    const char* name;
    // Answers are used in order: the first is for the question about quitting, the second for the
    // one about saving, which comes only with a modified project. Yes then Cancel therefore leaves
    // the program running and nothing saved.
    std::vector<MsgResult> answers;
    bool modified;
    bool terminated;
    bool saved;
  } cases[] = {
      {"yes", {MsgResult::Yes}, false, true, false},
      {"no", {MsgResult::No}, false, false, false},
      {"cancel", {MsgResult::Cancel}, false, false, false},
      {"unsaved: save", {MsgResult::Yes, MsgResult::Yes}, true, true, true},
      {"unsaved: don't save", {MsgResult::Yes, MsgResult::No}, true, true, false},
      {"unsaved: stop", {MsgResult::Yes, MsgResult::Cancel}, true, false, false},
  };
  Write("Model.Zof", "ACTIVEELEMENT = WORLD.ObjectModel\nCREATEELEMENT(OwnerEntity, DATA)\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeTool()->DoIt();
    // Both files may remain from an earlier case, and their existence is what the checks below
    // judge.
    fs::remove(tool->GetOptionsFileName());
    fs::remove(base / "q.fnr");
    auto* project = new TFENRALHCProject();
    project->SetName("q");
    project->DataDirectory = base.string();
    tool->GetOptions()->ProjectFile = "";
    // Opened through a file so that the tool knows where it lives.
    Save(project, "q.FPR");
    project->Free();
    tool->OpenProjectFile((base / "q.FPR").string());
    EXPECT_NE(tool->GetProject(), nullptr);
    // Goes on to the next case instead of ending the test, so one project that fails to open does
    // not hide the other results.
    if (!tool->GetProject()) continue;
    tool->GetProject()->SetModified(c.modified);
    services.ui.Clear();
    for (MsgResult r : c.answers) services.ui.QueueAnswer(r);
    // Closing is posted as a message, so nothing happens until Drain delivers it.
    PostMessageTo(nullptr, MessageCode::Close, nullptr, nullptr);
    Drain();
    EXPECT_EQ(tool->Terminated(), c.terminated);
    EXPECT_TRUE(fs::exists(tool->GetOptionsFileName()));  // written before the question
    EXPECT_TRUE(HasBox("Opravdu ukončit aplikaci ?"));
    EXPECT_EQ(fs::exists(base / "q.fnr"), c.saved);
  }
}

TEST_F(StartUpTest, QuitWritesTheLogOnlyWithLog) {
  for (bool log : {false, true}) {
    SCOPED_TRACE(log);
    MakeTool()->DoIt();
    fs::remove(TMainTool::DailyLogName());
    // Set after DoIt, since reading the options during start-up could replace it.
    tool->GetOptions()->LOG = log;
    services.ui.QueueAnswer(MsgResult::Yes);
    tool->Close();
    EXPECT_TRUE(tool->Terminated());
    EXPECT_EQ(fs::exists(TMainTool::DailyLogName()), log);
    if (log) {
      const std::string text = Read(TMainTool::DailyLogName());
      EXPECT_NE(text.find("*QAR END   "), std::string::npos);
      // The log uses CR LF line ends, and the row of 32 asterisks must stand on a line of its own.
      EXPECT_NE(text.find("\r\n" + std::string(32, '*') + "\r\n"), std::string::npos);
    }
  }
}

TEST_F(StartUpTest, QuitRefusedByAToolAsksNothing) {
  class TStubborn : public TTool {
   public:
    bool CanClose() override { return false; }
  };
  MakeTool()->DoIt();
  // Removed after start-up, so its absence at the end proves that the tools are asked before the
  // options are written and before the user is questioned.
  fs::remove(tool->GetOptionsFileName());
  tool->AddTool(new TStubborn());
  services.ui.Clear();
  tool->Close();
  EXPECT_TRUE(services.ui.shown.empty());
  EXPECT_FALSE(fs::exists(tool->GetOptionsFileName()));
  EXPECT_FALSE(tool->Terminated());
}

}  // namespace
}  // namespace sulka::testing

namespace sulka::testing {
namespace {

TEST_F(StartUpTest, MainWindowPlace) {
  const fs::path ini = Write("okno.ini", "[MainForm]\nLeft=10\nTop=x\nWidth=800\n[Options]\nLOG=True\n");
  const FormPlace read = ReadFormPlace(ini.string(), FormPlace{1, 2, 3, 4});
  // Unreadable and missing keys keep the window's current values.
  EXPECT_EQ(read.Left, 10);
  EXPECT_EQ(read.Top, 2);
  EXPECT_EQ(read.Width, 800);
  EXPECT_EQ(read.Height, 4);
  WriteFormPlace(ini.string(), FormPlace{-5, 20, 1024, 768});
  // Read with an empty place as the fallback, so the values can come only from the file; the
  // negative Left must survive as well.
  const FormPlace back = ReadFormPlace(ini.string(), FormPlace{});
  EXPECT_EQ(back.Left, -5);
  EXPECT_EQ(back.Top, 20);
  EXPECT_EQ(back.Width, 1024);
  EXPECT_EQ(back.Height, 768);
  // Writing the place leaves the other sections of the same file alone.
  EXPECT_NE(Read(ini).find("LOG=True"), std::string::npos);
  // A place that cannot be written is no reason for a box.
  WriteFormPlace((base / "neni/okno.ini").string(), back);
  EXPECT_TRUE(services.ui.shown.empty());
}

}  // namespace
}  // namespace sulka::testing

namespace sulka::testing {
namespace {

// Windows ask for their scripts by "$SCRIPT\" and the name: the script
// folder, whichever separator follows.
TEST_F(StartUpTest, ScriptNamesFromWindowsAreInTheScriptFolder) {
  Write("skripty/okno.zof", "ACTIVEELEMENT = WORLD.ObjectModel\nCREATEELEMENT(StringElement, okno)\n");
  // A decoy of the same name in the base folder: its element zaklad would appear if the name were
  // resolved there.
  Write("okno.zof", "ACTIVEELEMENT = WORLD.ObjectModel\nCREATEELEMENT(StringElement, zaklad)\n");
  MakeTool();
  Write(fs::path(tool->GetOptionsFileName()).filename().string(), "[Options]\nScriptDirectory=skripty\n");
  tool->DoIt();
  for (const char* name : {"$SCRIPT\\okno.zof", "$SCRIPT/okno.zof"}) {
    SCOPED_TRACE(name);
    // The element left by the previous name is freed first, so finding it again proves that this
    // call ran the script.
    if (TElement* old = World()->GetObjectModel()->FindElementByName("okno")) old->Free();
    tool->ExecuteScript(name);
    EXPECT_TRUE(World()->GetObjectModel()->FindElementByName("okno") != nullptr);
    EXPECT_TRUE(World()->GetObjectModel()->FindElementByName("zaklad") == nullptr);
  }
}

}  // namespace
}  // namespace sulka::testing
