// New, open and save of projects, the backup swap of the data file, and the
// command table of the main tool.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "app/maintool/options.h"
#include "core/base/fileio.h"
#include "app/maintool/project.h"
#include "app/maintool/projectlock.h"
#include "core/commands/commandline.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "core/files/objectloader.h"
#include "core/tools/world.h"
#include "maintool_fixture.h"
#include "platform/services.h"
#include "render/drawing/textfiledevice.h"
#include "render/layout/desktop.h"
#include "ui/filechooser.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// Drives the main tool through making, opening, saving and closing projects, then checks the files
// on disk, the message boxes, the window and the object model. SetUp writes the start-up scripts
// before it starts the tool, so a test begins with a running tool and no boxes recorded. Answers
// must be queued before the call that asks for them, and a posted message has no effect until
// Drain() runs. Many tests walk a table of cases and start a fresh tool for each row, because an
// open project carries over otherwise. Helper fixtures and a child process supply damaged data
// files, backups and locks held by others.
class ProjectTest : public MainToolFixture {
 protected:
  // The scripts and QAR/Zn.fnr have to exist before DoIt(), which runs them. Model.Zof leaves an
  // empty DATA in the model, so after start-up DataNames() gives "" and not "-"; several tests
  // rely on that difference.
  void SetUp() override {
    MainToolFixture::SetUp();
    Write("SysReg.Zof", "");
    Write("Model.Zof", "ACTIVEELEMENT = WORLD.ObjectModel\nCREATEELEMENT(OwnerEntity, DATA)\n");
    Write("QAR/Maps.ZOF", "ACTIVEELEMENT = WORLD.ObjectModel\nCREATEELEMENT(OwnerEntity, MAPS)\n");
    Owned<TOwnerEntity> kinds(new TOwnerEntity());
    kinds->SetName("Znacky_DBF");
    Save(kinds.get(), "QAR/Zn.fnr");
    MakeTool()->DoIt();
    // Boxes shown during start-up are dropped, so a test that expects none, or looks at the first
    // one, sees only what it caused itself.
    services.ui.Clear();
  }
  // A project file "<name>.FPR" in the folder, with data holding the named
  // elements when any are given.
  fs::path MakeProject(const std::string& folder, const std::string& name, const std::vector<std::string>& data) {
    // Only the name and the author are filled in. The data directory is left unset, and opening
    // the project sets it from the place of the file, as OpenProject checks.
    Owned<TFENRALHCProject> p(new TFENRALHCProject());
    p->SetName(name);
    p->Author = "Lesník";
    const fs::path file = Save(p.get(), folder + "/" + name + ".FPR");
    // An empty list writes no data file at all, which differs from a data file with an empty DATA:
    // opening then reports that the project holds no data yet.
    if (!data.empty()) SaveData(folder + "/" + name + ".fnr", data);
    return file;
  }
  // Writes the file directly, without the tool, and replaces what was there. The tests use it for
  // the backup (.FN_) as well as the data file (.fnr), since both hold the same kind of root,
  // named DATA.
  void SaveData(const std::string& relative, const std::vector<std::string>& names) {
    Owned<TOwnerEntity> root(new TOwnerEntity());
    root->SetName("DATA");
    for (const std::string& n : names) root->SetNextElement(TStringElement::CreateNamed(n, "x"));
    Save(root.get(), relative);
  }
  TEntity* Model() const { return World()->GetObjectModel(); }
  // Names of the children of the object model's DATA, "-" without DATA.
  std::string DataNames() const {
    // Gives "-" also when DATA is there but cannot hold elements. An empty DATA gives "", and one
    // with children a and b gives "a,b", in the order they were added.
    auto* data = Model()->FindElementByName("DATA");
    if (!data || !data->AsEntity()) return "-";
    std::string out;
    for (TElement* e : data->AsEntity()->Children()) out += (out.empty() ? "" : ",") + e->GetName();
    return out;
  }
  // A new project as the dialog would make it.
  void AnswerNewProject(const std::string& name, const fs::path& folder, int result = 1) {
    // Captures by value because the tool calls the hook after this helper has returned, when its
    // reference parameters may be gone. Each call makes a new project object, also for a result
    // other than 1, the value that stands for OK here.
    MainHooks().newProject = [=](const std::string& caption, const std::string&) {
      EXPECT_EQ(caption, "Nový projekt");
      NewProjectAnswer a;
      a.Result = result;
      a.Project = new TFENRALHCProject();
      a.Project->SetName(name);
      a.ProjectDirectory = folder.string();
      return a;
    };
  }
};

// The listed names must be the last ones in the property table, with Author and Comment just
// before them. With 11 names, first is the table's size minus 11, so a property appended after
// LastChangesExported shifts the window by one and fails the test.
TEST_F(ProjectTest, ProjectPropertiesKeepTheirOrder) {
  const char* names[] = {"ExternalParcelDirectory", "ExternalDataDirectory", "ExportParcelDirectory",
                         "ExportDataDirectory", "ExternalDataExists", "DataDirectory", "SymbolsDirectory",
                         "DataFileName", "DataFileExists", "Modified", "LastChangesExported"};
  const auto& props = TFENRALHCProject::StaticClass().Props;
  const size_t first = props.size() - std::size(names);
  EXPECT_EQ(props[first - 2].Name, "Author");
  EXPECT_EQ(props[first - 1].Name, "Comment");
  for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(props[first + i].Name, names[i]) << i;
}

// These properties are worked out from the name, the folders and the disk. The data directory has
// no trailing slash here, yet the file name must still come out as lhc.fnr inside it.
TEST_F(ProjectTest, DerivedProjectProperties) {
  TFENRALHCProject p;
  p.SetName("lhc");
  p.DataDirectory = base.string();
  // DET.BLK is made as a folder, and the project still answers that its external data exists. No
  // lhc.fnr is written, so the data file check must answer false.
  fs::create_directories(base / "ext/DET.BLK");
  p.ExternalDataDirectory = (base / "ext").string();
  EXPECT_TRUE(p.GetExternalDataExists());
  EXPECT_EQ(p.GetDataFileName(), (base / "lhc.fnr").string());
  EXPECT_FALSE(p.GetDataFileExists());
  p.LastChangesExported = true;
  // Clearing the modified flag must also clear LastChangesExported, which was set just before;
  // otherwise a saved project would keep the mark from changes already dealt with.
  p.SetModified(false);
  EXPECT_FALSE(p.LastChangesExported);
}

// Separators, colons and tabs become underscores, and so do leading dots: the two dots and the
// slash of "../etc/passwd" give three underscores. Trailing dots and blanks are dropped, which is
// why ".." ends up empty and not as two underscores. An empty result means there is no usable
// name.
TEST_F(ProjectTest, ProjectNameBecomesOneFileNameComponent) {
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"Vranov", "Vranov"},     {"LHC Vranov č.2", "LHC Vranov č.2"},
      {"../etc/passwd", "___etc_passwd"}, {"a\\b:c", "a_b_c"},
      {"..", ""},               {".skryty", "_skryty"},
      {"konec. ", "konec"},     {"", ""},
      {"tab\tx", "tab_x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProjectFileComponent(c.name), c.expected);
  }
}

TEST_F(ProjectTest, NewProject) {
  MakeProject("stary", "stary", {"a"});
  // The previous project's maps must not pass to the new one.
  Owned<TOwnerEntity> maps(new TOwnerEntity());
  maps->SetName("MAPS");
  maps->SetNextElement(TStringElement::CreateNamed("mapaStareho", ""));
  Save(maps.get(), "stary/stary.FMP");
  // The old project is opened first, and the two asserts confirm that its single map really is in
  // the model. Without them the later check that mapaStareho is gone could pass for the wrong
  // reason.
  tool->OpenProjectFile((base / "stary/stary.FPR").string());
  ASSERT_NE(Model()->FindElementByName("MAPS"), nullptr);
  ASSERT_EQ(Model()->FindElementByName("MAPS")->AsEntity()->GetCount(), 1);
  fs::create_directories(base / "novy");
  // The slash in the name would lead into another folder. Inner dots stay and only the slash is
  // replaced, so "LHC ../Nový" becomes "LHC .._Nový", both as the file name and as the project's
  // own name.
  AnswerNewProject("LHC ../Nový", base / "novy");
  services.ui.Clear();
  services.ui.QueueAnswer(MsgResult::No);  // no import
  PostMessageTo(nullptr, MessageCode::NewProject, nullptr, nullptr);
  Drain();
  const fs::path file = base / "novy/LHC .._Nový.FPR";
  EXPECT_TRUE(fs::exists(file));
  ASSERT_NE(tool->GetProject(), nullptr);
  // The name that would lead out of the folder is kept as its file has it,
  // so the project opens again.
  EXPECT_EQ(tool->GetProject()->GetName(), "LHC .._Nový");
  EXPECT_EQ(tool->GetOptions()->ProjectFile, file.string());
  EXPECT_EQ(Window()->caption, tool->TitlePrefix() + "LHC .._Nový");
  ASSERT_NE(Model()->FindElementByName("MAPS"), nullptr);
  EXPECT_EQ(Model()->FindElementByName("MAPS")->AsEntity()->FindElementByName("mapaStareho"), nullptr);
  EXPECT_TRUE(HasBox("Byl vytvořen nový projekt s názvem LHC .._Nový."));
  services.ui.Clear();
  tool->OpenProjectFile(file.string());
  EXPECT_FALSE(HasBox("neplatné jméno"));
  ASSERT_NE(tool->GetProject(), nullptr);
  EXPECT_EQ(tool->GetProject()->GetName(), "LHC .._Nový");
}

// Each refusal has its own message and must leave no project open, so one tool can serve all rows.
// The second row's ".." is refused because nothing of it is left as a file name.
TEST_F(ProjectTest, NewProjectRefusals) {
  fs::create_directories(base / "p");
  struct Case {
    const char* name;
    std::string projectName;
    fs::path folder;
    std::vector<MsgResult> answers;
    std::string box;
  } cases[] = {
      {"missing folder", "a", base / "neni", {}, "Složka projektu \"" + (base / "neni").string() + "\" neexistuje!"},
      {"no usable name", "..", base / "p", {}, "Projekt musí mít jméno"},
      {"existing, keep", "stary", base / "p", {MsgResult::No}, "již existuje. Přepsat ho?"},
  };
  // The third row needs this project on disk already. Its bytes are kept to show that answering No
  // to the overwrite question leaves the file exactly as it was.
  MakeProject("p", "stary", {});
  const std::string before = Read(base / "p/stary.FPR");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    for (MsgResult r : c.answers) services.ui.QueueAnswer(r);
    AnswerNewProject(c.projectName, c.folder);
    tool->NewProject();
    EXPECT_TRUE(HasBox(c.box));
    EXPECT_EQ(tool->GetProject(), nullptr);
  }
  EXPECT_EQ(Read(base / "p/stary.FPR"), before);
  // A dialog closed without OK does nothing at all.
  services.ui.Clear();
  // Result 2 stands for a dialog closed without OK. The answer still carries a project and a valid
  // folder, so only the result can keep b.FPR from being written.
  AnswerNewProject("b", base / "p", 2);
  tool->NewProject();
  EXPECT_TRUE(services.ui.shown.empty());
  EXPECT_FALSE(fs::exists(base / "p/b.FPR"));
}

// An empty box text in a row means that no box may appear at all. In the rows without data the
// expected "" is the empty DATA that Model.Zof made, still in place after a missing project or one
// with no data file.
TEST_F(ProjectTest, OpenProject) {
  MakeProject("lhc", "vranov", {"porost1", "porost2"});
  MakeProject("lhc", "prazdny", {});
  struct Case {
    const char* name;
    std::string file;
    std::string box;
    std::string data;
  } cases[] = {
      {"missing file", (base / "lhc/neni.FPR").string(), "asi umřel!!!", ""},
      {"with data", (base / "lhc/vranov.FPR").string(), "", "porost1,porost2"},
      {"without data", (base / "lhc/prazdny.FPR").string(), "Projekt: \"prazdny\"neobsahuje dosud žádná data !", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeTool()->DoIt();
    services.ui.Clear();
    tool->OpenProjectFile(c.file);
    if (c.box.empty()) EXPECT_TRUE(services.ui.shown.empty()) << services.ui.shown.front().text;
    else EXPECT_TRUE(HasBox(c.box));
    EXPECT_EQ(DataNames(), c.data);
  }
  // The project that is open already is not read again.
  TElement* data = Model()->FindElementByName("DATA");
  EXPECT_EQ(Window()->shownMap, HandleOf(data));
  // The last row left prazdny open, so this asks for the same file again. The DATA pointer must be
  // the same one: a second read would replace the element and lose unsaved work in it.
  tool->OpenProjectFile((base / "lhc/prazdny.FPR").string());
  EXPECT_EQ(Model()->FindElementByName("DATA"), data);
  // Opening stores the folder with a trailing slash, unlike the plain paths the tests build, so a
  // comparison with a folder path has to allow for it.
  EXPECT_EQ(tool->GetProject()->DataDirectory, (base / "lhc").string() + "/");
}

TEST_F(ProjectTest, AProjectWhoseNameLeavesItsFolderIsRefused) {
  // A damaged data file and a backup where each name would lead: opening
  // must neither read them nor swap them.
  Write("venku.fnr", "FNR0 tohle nejsou data");
  SaveData("venku.FN_", {"zaloha"});
  Write("lhc/a/b.fnr", "FNR0 tohle nejsou data");
  SaveData("lhc/a/b.FN_", {"zaloha"});
  const std::string data = Read(base / "venku.fnr"), backup = Read(base / "venku.FN_");
  for (const char* name : {"../venku", "a/b", "a\\b", ".."}) {
    SCOPED_TRACE(name);
    Owned<TFENRALHCProject> p(new TFENRALHCProject());
    p->SetName(name);
    // The file itself always has the harmless name zly.FPR; only the name stored inside points
    // elsewhere. A check of the file name alone would therefore let these projects through.
    const fs::path file = Save(p.get(), "lhc/zly.FPR");
    MakeTool()->DoIt();
    services.ui.Clear();
    services.ui.QueueAnswer(MsgResult::Yes);  // a restore, were one offered
    const std::string dataBefore = DataNames();
    tool->OpenProjectFile(file.string());
    EXPECT_TRUE(HasBox(fmt::format("Projekt má neplatné jméno \"{}\"", name)));
    EXPECT_EQ(tool->GetProject(), nullptr);
    EXPECT_EQ(DataNames(), dataBefore);
    EXPECT_EQ(Read(base / "venku.fnr"), data);
    EXPECT_EQ(Read(base / "venku.FN_"), backup);
    // Both backups were saved from the same single element, so the bytes read from venku.FN_ serve
    // as the expected content of b.FN_ too.
    EXPECT_EQ(Read(base / "lhc/a/b.FN_"), backup);
    // FN1 is the temporary name used while data and backup change places, so its absence shows
    // that no swap was left half done.
    EXPECT_FALSE(fs::exists(base / "venku.FN1"));
  }
}

TEST_F(ProjectTest, OpenByDialogStartsInTheProjectFolder) {
  MakeProject("lhc", "vranov", {"porost"});
  // The project directory is given as a relative path and the dialog must get it resolved against
  // base, so "lhc" arrives as the full path of that folder.
  tool->GetOptions()->SetProjectDirectory("lhc");
  Window()->projectToChoose = (base / "lhc/vranov.FPR").string();
  PostMessageTo(nullptr, MessageCode::OpenProject, nullptr, nullptr);
  Drain();
  EXPECT_EQ(Window()->openFolder, (base / "lhc").string());
  EXPECT_EQ(DataNames(), "porost");
}

// The question comes before the other project is read. Yes writes "nový" to a.fnr and moves on, No
// moves on without writing, and Cancel stays on project a with the unsaved element still in
// memory.
TEST_F(ProjectTest, UnsavedChangesAreAskedBeforeOpening) {
  MakeProject("lhc", "a", {"x"});
  MakeProject("lhc", "b", {"y"});
  struct Case {
    const char* name;
    MsgResult answer;
    std::string open;  // data after the request
    bool saved;
  } cases[] = {
      {"save", MsgResult::Yes, "y", true},
      {"don't save", MsgResult::No, "y", false},
      {"stop", MsgResult::Cancel, "x,nový", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The row that saves leaves two elements in a.fnr, so the file is put back to one before each
    // row; otherwise the count at the end would say nothing about the row itself.
    SaveData("lhc/a.fnr", {"x"});
    MakeTool()->DoIt();
    tool->OpenProjectFile((base / "lhc/a.FPR").string());
    Model()->FindElementByName("DATA")->AsEntity()->SetNextElement(TStringElement::CreateNamed("nový", ""));
    PostMessageTo(nullptr, MessageCode::ProjectModified, nullptr, nullptr);
    Drain();
    EXPECT_TRUE(tool->GetProject()->GetModified());
    services.ui.Clear();
    services.ui.QueueAnswer(c.answer);
    tool->OpenProjectFile((base / "lhc/b.FPR").string());
    EXPECT_TRUE(HasBox("obsahuje neuložené změny"));
    EXPECT_EQ(DataNames(), c.open);
    // Reads a.fnr back from disk, apart from the tool, since the model holds other data by now in
    // two of the rows: two elements after a save, one otherwise.
    Owned<TLoad> load(new TLoad());
    load->FileName = (base / "lhc/a.fnr").string();
    load->DoIt();
    Owned<TElement> root(load->GetOutput());
    EXPECT_EQ(root->AsEntity()->GetCount(), c.saved ? 2 : 1);
  }
}

// Starts from a sound project file with no data file beside it, so each test can lay down its own
// mix of damaged data (.fnr) and backup (.FN_) before it calls Open().
class DataBackupTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    MakeProject("lhc", "vranov", {});
  }
  // Writes bytes that reading the data must fail on. The content is plain text, so a test can
  // compare the file before and after to see whether anything touched it.
  void Damage(const std::string& relative) { Write(relative, "FNR0 tohle nejsou data"); }
  void Open() { tool->OpenProjectFile((base / "lhc/vranov.FPR").string()); }
};

// Accepting the restore swaps the two files and does not copy one over the other: the backup's
// content becomes the data, the damaged bytes end up under .FN_, and the temporary .FN1 is gone.
TEST_F(DataBackupTest, DamagedDataRestoredFromTheBackup) {
  Damage("lhc/vranov.fnr");
  const std::string damaged = Read(base / "lhc/vranov.fnr");
  SaveData("lhc/vranov.FN_", {"zaloha"});
  services.ui.QueueAnswer(MsgResult::Yes);
  Open();
  EXPECT_EQ(DataNames(), "zaloha");
  EXPECT_EQ(Read(base / "lhc/vranov.FN_"), damaged);
  EXPECT_FALSE(fs::exists(base / "lhc/vranov.FN1"));
}

// The first answer accepts the restore and the second belongs to the question that follows when
// the backup cannot be read either. By then the files have been swapped, so they must be swapped
// back for both to hold their first content.
TEST_F(DataBackupTest, DamagedDataAndBackupAreSwappedBack) {
  Damage("lhc/vranov.fnr");
  Write("lhc/vranov.FN_", "FNR0 ani tohle");
  const std::string data = Read(base / "lhc/vranov.fnr");
  const std::string backup = Read(base / "lhc/vranov.FN_");
  services.ui.QueueAnswer(MsgResult::Yes);
  services.ui.QueueAnswer(MsgResult::No);
  Open();
  EXPECT_TRUE(HasBox("I při načítání dat Projektu ze zálohy došlo k Chybě"));
  EXPECT_EQ(Read(base / "lhc/vranov.fnr"), data);
  EXPECT_EQ(Read(base / "lhc/vranov.FN_"), backup);
}

// Whichever way the restore falls through, the damaged data file must keep its bytes and its name.
// The backup may exist afterwards only where the row put one there.
TEST_F(DataBackupTest, RefusedOrImpossibleRestoreLeavesTheFiles) {
  struct Case {
    const char* name;
    bool backup;
    bool blockTemp;  // the temporary name is taken by a folder that cannot go
    std::vector<MsgResult> answers;
    std::string box;
  } cases[] = {
      {"no backup", false, false, {MsgResult::Yes}, "záložní soubor neexistuje!"},
      {"no restore, no container", true, false, {MsgResult::No, MsgResult::No}, "Odložit Container"},
      {"temporary name blocked", true, true, {MsgResult::Yes}, "nelze smazat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeTool()->DoIt();
    // Clears what an earlier row left under the temporary and backup names. The blocked row makes
    // a folder with a file in it, hence remove_all for the first name.
    fs::remove_all(base / "lhc/vranov.FN1");
    fs::remove(base / "lhc/vranov.FN_");
    Damage("lhc/vranov.fnr");
    if (c.backup) SaveData("lhc/vranov.FN_", {"zaloha"});
    // Writing a file below vranov.FN1 turns that name into a folder that is not empty, which a
    // plain file removal cannot delete. The swap then cannot start, and the tool says so.
    if (c.blockTemp) Write("lhc/vranov.FN1/obsah", "x");
    const std::string data = Read(base / "lhc/vranov.fnr");
    services.ui.Clear();
    for (MsgResult r : c.answers) services.ui.QueueAnswer(r);
    Open();
    EXPECT_TRUE(HasBox(c.box));
    EXPECT_EQ(Read(base / "lhc/vranov.fnr"), data);
    EXPECT_EQ(fs::exists(base / "lhc/vranov.FN_"), c.backup);
  }
}

// The swap takes three renames: data to the temporary name, backup to the data name, temporary to
// the backup name. It returns an empty string on success and a reason otherwise, and a failure
// part-way has to undo the renames already done.
TEST_F(DataBackupTest, SwapChecksEveryRename) {
  Write("d.fnr", "data");
  // A missing backup stops the swap at its second rename: the data file is
  // put back under its own name.
  std::string why = SwapDataAndBackup((base / "d.fnr").string(), (base / "d.FN_").string(), (base / "d.FN1").string());
  EXPECT_NE(why, "");
  EXPECT_EQ(Read(base / "d.fnr"), "data");
  EXPECT_FALSE(fs::exists(base / "d.FN1"));
  Write("d.FN_", "zaloha");
  why = SwapDataAndBackup((base / "d.fnr").string(), (base / "d.FN_").string(), (base / "d.FN1").string());
  EXPECT_EQ(why, "");
  EXPECT_EQ(Read(base / "d.fnr"), "zaloha");
  EXPECT_EQ(Read(base / "d.FN_"), "data");
}

// The sample project with its data file cut short: a save after the failed
// read never puts what was not read in the data file's place unasked. It
// keeps the damaged file as the backup the restore question looks for and
// says so, or, with a backup there already, refuses.
TEST_F(ProjectTest, ASaveAfterAFailedReadKeepsTheDataFileOrRefuses) {
  // The state of the backup decides the outcome of the later save: with none, the damaged file can
  // take the .FN_ name; with one present, readable or not, that name is taken and the save is
  // refused.
  enum class Backup { None, Readable, Damaged };
  const struct {
    const char* name;
    Backup backup;
    std::vector<MsgResult> answers;  // to the restore and container questions
    bool script;                     // the save button's script, else the main tool's save
    bool kept;                       // else refused
  } rows[] = {
      {"no backup, restore asked for, the save button", Backup::None, {MsgResult::Yes}, true, true},
      {"no backup, restore asked for, the main tool's save", Backup::None, {MsgResult::Yes}, false, true},
      {"no backup, the container kept", Backup::None, {MsgResult::No, MsgResult::Yes}, true, true},
      {"a backup, no restore", Backup::Readable, {MsgResult::No, MsgResult::No}, true, false},
      {"a backup, no restore, the main tool's save", Backup::Readable, {MsgResult::No, MsgResult::No}, false, false},
      {"a damaged backup, swapped back", Backup::Damaged, {MsgResult::Yes, MsgResult::Yes}, true, false},
  };
  const fs::path samples = fs::path(SULKA_SOURCE_DIR) / "data/samples";
  fs::copy_file(fs::path(SULKA_SOURCE_DIR) / "data/Projekt_Ulozit.zof", base / "Projekt_Ulozit.zof");
  auto boxes = [&] {
    std::string all;
    for (const auto& b : services.ui.shown) all += b.text + "\n";
    return all;
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    MakeTool()->DoIt();
    fs::remove_all(base / "vzor");
    fs::create_directories(base / "vzor");
    fs::copy_file(samples / "VRANOV.FPR", base / "vzor/VRANOV.FPR");
    fs::copy_file(samples / "VRANOV.fnr", base / "vzor/VRANOV.fnr");
    // Cuts the copied sample in the middle of its content. The sample must be longer than 20000
    // bytes for this to shorten it, since resize_file would pad a smaller file with zeros.
    fs::resize_file(base / "vzor/VRANOV.fnr", 20000);
    const std::string damaged = Read(base / "vzor/VRANOV.fnr");
    if (r.backup == Backup::Readable) SaveData("vzor/VRANOV.FN_", {"zaloha"});
    if (r.backup == Backup::Damaged) Write("vzor/VRANOV.FN_", "FNR0 ani tohle");
    const bool hadBackup = r.backup != Backup::None;
    const std::string backup = hadBackup ? Read(base / "vzor/VRANOV.FN_") : std::string();
    services.ui.Clear();
    for (MsgResult a : r.answers) services.ui.QueueAnswer(a);
    tool->OpenProjectFile((base / "vzor/VRANOV.FPR").string());
    ASSERT_NE(tool->GetProject(), nullptr);
    // Holds for every row, whatever was answered: without a backup nothing can be swapped, and an
    // unreadable backup is swapped back. The later checks compare against these bytes, so the row
    // stops here if they differ.
    ASSERT_EQ(Read(base / "vzor/VRANOV.fnr"), damaged);
    // A name returned here marks the data file as not read. The save goes by that state: it stays
    // set after a refusal and is cleared once the damaged file has been put aside.
    EXPECT_NE(tool->UnreadDataFile(), "");
    // Something is done to the data, and saved.
    if (TElement* data = Model()->FindElementByName("DATA"))
      data->AsEntity()->SetNextElement(TStringElement::CreateNamed("nove", ""));
    services.ui.Clear();
    // The script gives no result to test, so its success is read from the status line. Clearing it
    // first keeps a text from an earlier row or from the opening from counting as this save.
    Window()->status.clear();
    bool saved = false;
    if (r.script) {
      tool->ExecuteScript("Projekt_Ulozit.zof");
      saved = Window()->status == "Projekt uložen";
    } else {
      saved = tool->SaveProject();
    }
    EXPECT_EQ(saved, r.kept);
    if (r.kept) {
      // The damaged file is the backup now, and the data file holds what was saved.
      EXPECT_EQ(Read(base / "vzor/VRANOV.FN_"), damaged);
      EXPECT_TRUE(HasBox("je uschován jako záloha")) << boxes();
      EXPECT_EQ(tool->UnreadDataFile(), "");
      Owned<TLoad> load(new TLoad());
      load->FileName = (base / "vzor/VRANOV.fnr").string();
      EXPECT_NO_THROW(load->DoIt());
      Owned<TElement> root(load->GetOutput());
      ASSERT_NE(root.get(), nullptr);
      // A second save writes the data file alone, without a word.
      services.ui.Clear();
      // Checks that putting the file aside happens once. If the second save did it again, the good
      // data written a moment ago would replace the damaged original kept under .FN_.
      EXPECT_TRUE(tool->SaveProject());
      EXPECT_TRUE(services.ui.shown.empty()) << boxes();
      EXPECT_EQ(Read(base / "vzor/VRANOV.FN_"), damaged);
    } else {
      // A refused save must change neither file and must leave the unread mark in place, so that a
      // further attempt is refused as well.
      EXPECT_EQ(Read(base / "vzor/VRANOV.fnr"), damaged);
      EXPECT_EQ(Read(base / "vzor/VRANOV.FN_"), backup);
      EXPECT_TRUE(HasBox("už existuje, takže poškozený soubor nelze uschovat jako zálohu")) << boxes();
      EXPECT_NE(tool->UnreadDataFile(), "");
    }
  }
}

// A process of this computer that runs until the test lets it go: the
// stand-in for a second program holding the project.
class RunningProcess {
 public:
  // The child blocks reading a pipe that nobody writes to, so it lives exactly as long as the
  // parent holds the write end. It closes its own copy of that end first, or its read would never
  // see the end of the pipe. It leaves by _exit, which skips the exit handlers and buffered output
  // copied from the test program.
  RunningProcess() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[1]);
      char c;
      // Runs until the write end closes.
      while (::read(fds[0], &c, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(fds[0]);
    release_ = fds[1];
  }
  ~RunningProcess() { End(); }
  int64_t Pid() const { return pid_; }
  // Lets it end and waits until it has: its number names no process then.
  void End() {
    // The write end has to be closed before the wait, or both sides would wait for each other.
    // Waiting also reaps the child: an ended but unreaped process still keeps its number and would
    // look alive. The exchanges make a second call, as from the destructor, do nothing.
    if (release_ >= 0) ::close(std::exchange(release_, -1));
    if (pid_ > 0) ::waitpid(static_cast<pid_t>(std::exchange(pid_, 0)), nullptr, 0);
  }

 private:
  // Is -1 when no child could be started and 0 once End() has reaped it. Both fail the test for a
  // positive number, so waitpid is never given a value that means some other child.
  pid_t pid_ = -1;
  int release_ = -1;
};

// A lock beside the project file: the program that opens the project
// takes it; another running program holding it is named and the project
// opens read-only (or not at all), and nothing of it is written; a lock
// its holder left behind (a process that no longer runs, a lock cut
// short) is taken over without a word. Closing gives the lock back.
TEST_F(ProjectTest, ALockBesideTheProjectKeepsASecondProgramToReading) {
  // The kinds of lock differ in what can be known about the holder: a live process here, a process
  // here that has gone, one on another computer, and a text with no process number in it.
  enum class Lock { None, Running, Ended, OtherComputer, CutShort };
  const struct {
    const char* name;
    Lock lock;
    bool batch;
    MsgResult answer;
    bool opened, readOnly;
  } rows[] = {
      {"no lock", Lock::None, false, MsgResult::No, true, false},
      {"a running program, read-only", Lock::Running, false, MsgResult::Yes, true, true},
      {"a running program, not opened", Lock::Running, false, MsgResult::No, false, false},
      {"a running program, a batch run", Lock::Running, true, MsgResult::No, true, true},
      {"another computer", Lock::OtherComputer, false, MsgResult::Yes, true, true},
      {"a program that ended", Lock::Ended, false, MsgResult::No, true, false},
      {"a lock cut short", Lock::CutShort, false, MsgResult::No, true, false},
  };
  const ProjectLock::Holder self = ProjectLock::Self();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    MakeTool()->DoIt();
    fs::remove_all(base / "lhc");
    MakeProject("lhc", "vranov", {"a"});
    const fs::path lockFile = base / "lhc/vranov.LCK";
    RunningProcess other;
    std::string lockText;
    switch (r.lock) {
      case Lock::None: break;
      case Lock::Running: lockText = self.host + "\n" + std::to_string(other.Pid()) + "\n"; break;
      case Lock::Ended:
        // The text must be built before End(), which sets the stored number to 0. After End() the
        // lock names a process that has been reaped, so its number no longer answers on this
        // computer.
        lockText = self.host + "\n" + std::to_string(other.Pid()) + "\n";
        other.End();
        break;
      // A process number from another computer cannot be looked up here, so such a lock counts as
      // held. The row expects the same question as for a running program.
      case Lock::OtherComputer: lockText = "jiny-pocitac\n4242\n"; break;
      case Lock::CutShort: lockText = self.host + "\n"; break;
    }
    if (r.lock != Lock::None) std::ofstream(lockFile, std::ios::binary) << lockText;
    const std::string data = Read(base / "lhc/vranov.fnr");
    SetBatchMode(r.batch);
    services.ui.Clear();
    services.ui.QueueAnswer(r.answer);
    tool->OpenProjectFile((base / "lhc/vranov.FPR").string());
    SetBatchMode(false);
    const bool held = r.lock == Lock::Running || r.lock == Lock::OtherComputer;
    // The exact number matters: a lock that is held gives one box, while a stale or shortened lock
    // is taken over with none. An unneeded question would fail here even if it got the right
    // answer.
    ASSERT_EQ(services.ui.shown.size(), held ? 1u : 0u);
    if (held) {
      const std::string text = services.ui.shown.front().text;
      EXPECT_NE(text.find("má otevřený jiný běžící program Sulka (počítač " +
                          (r.lock == Lock::Running ? self.host + ", proces " + std::to_string(other.Pid())
                                                   : std::string("jiny-pocitac, proces 4242")) +
                          ")"),
                std::string::npos)
          << text;
      // A batch run has nobody to answer, so it is told that the project opens read-only where a
      // user would be asked. That is why the box kind differs too, and why the batch row opens
      // although its queued answer is No.
      EXPECT_NE(text.find(r.batch ? "Projekt se otevírá jen pro čtení." : "Otevřít ho jen pro čtení?"),
                std::string::npos)
          << text;
      EXPECT_EQ(services.ui.shown.front().kind, r.batch ? MsgKind::Information : MsgKind::Confirmation);
    }
    EXPECT_EQ(tool->GetProject() != nullptr, r.opened);
    EXPECT_EQ(tool->ReadOnly(), r.readOnly);
    if (!r.opened) {
      // Declining to open must leave the other holder's lock byte for byte as it was; rewriting or
      // removing it would let a third program in.
      EXPECT_EQ(Read(lockFile), lockText);
      continue;
    }
    EXPECT_EQ(DataNames(), "a");
    EXPECT_EQ(Window()->Caption().ends_with(" (jen pro čtení)"), r.readOnly) << Window()->Caption();
    if (r.readOnly) {
      // Nothing of the project is written, by the main tool or a script;
      // the other program's lock stays.
      Model()->FindElementByName("DATA")->AsEntity()->SetNextElement(TStringElement::CreateNamed("b", ""));
      services.ui.Clear();
      EXPECT_FALSE(tool->SaveProject());
      EXPECT_TRUE(HasBox("je otevřen jen pro čtení")) << (services.ui.shown.empty() ? "" : services.ui.shown.back().text);
      EXPECT_EQ(Read(base / "lhc/vranov.fnr"), data);
      EXPECT_EQ(Read(lockFile), lockText);
      continue;
    }
    // A lock is two lines, the host and the process number. After a takeover it must name this
    // process and hold nothing of the previous owner.
    EXPECT_EQ(Read(lockFile), self.host + "\n" + std::to_string(self.pid) + "\n");
    // A save keeps the lock; the program's end gives it back.
    EXPECT_TRUE(tool->SaveProject());
    EXPECT_TRUE(fs::exists(lockFile));
    // Freeing the world ends the tool, and the lock file must go with it. Left behind, it would
    // name this still running process and keep the project locked.
    FreeWorld();
    EXPECT_FALSE(fs::exists(lockFile));
  }
}

// A project opened read-only with changes: the map window's save is
// refused with the reason alone, as the planner reads it, and quitting
// says the changes cannot be saved and offers to quit without them or to
// stay.
TEST_F(ProjectTest, AReadOnlyProjectWithChangesRefusesTheSaveAndOffersToDropThemOrStay) {
  fs::copy_file(fs::path(SULKA_SOURCE_DIR) / "data/Projekt_Ulozit.zof", base / "Projekt_Ulozit.zof");
  const struct {
    const char* name;
    MsgResult answer;
    bool quits;
  } rows[] = {{"quit without saving", MsgResult::Yes, true}, {"stay", MsgResult::No, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    MakeTool()->DoIt();
    fs::remove_all(base / "lhc");
    MakeProject("lhc", "vranov", {"a"});
    RunningProcess other;
    std::ofstream(base / "lhc/vranov.LCK", std::ios::binary)
        << ProjectLock::Self().host + "\n" + std::to_string(other.Pid()) + "\n";
    const std::string data = Read(base / "lhc/vranov.fnr");
    // Accepts the offer to open read-only. The assert on ReadOnly() below matters, because an
    // ordinary opening would let the save go through and the later checks would fail without
    // showing why.
    services.ui.QueueAnswer(MsgResult::Yes);
    tool->OpenProjectFile((base / "lhc/vranov.FPR").string());
    ASSERT_TRUE(tool->ReadOnly());
    Model()->FindElementByName("DATA")->AsEntity()->SetNextElement(TStringElement::CreateNamed("b", ""));
    tool->GetProject()->SetModified(true);
    services.ui.Clear();
    tool->ExecuteScript("Projekt_Ulozit.zof");
    // Compares the whole list of boxes, so the refusal must be the only message: no general
    // failure box from the script may follow it.
    EXPECT_EQ(services.ui.Texts(),
              std::vector<std::string>{"Projekt vranov je otevřen jen pro čtení, protože ho má otevřený jiný běžící "
                                       "program Sulka: soubor " +
                                       tool->GetProject()->GetDataFileName() + " se nepřepíše."});
    EXPECT_TRUE(tool->GetProject()->GetModified());
    services.ui.Clear();
    // Closing asks twice, in this order: whether to quit at all, then whether to drop the changes
    // that cannot be saved. Only the second answer differs between rows, and No there keeps the
    // tool running.
    services.ui.QueueAnswer(MsgResult::Yes);  // "Opravdu ukončit aplikaci ?"
    services.ui.QueueAnswer(r.answer);
    tool->Close();
    const std::vector<std::string> texts = services.ui.Texts();
    ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[1],
              "Projekt \"vranov\" je otevřen jen pro čtení: jeho neuložené změny nelze uložit. Zahodit je?");
    EXPECT_EQ(tool->Terminated(), r.quits);
    EXPECT_EQ(Read(base / "lhc/vranov.fnr"), data);
  }
}

// Another program wrote the data file since it was read (or saved here):
// the save asks before it overwrites that, "Ne" leaves the other's file,
// and a batch run never overwrites it. A save after one's own save does
// not ask.
TEST_F(ProjectTest, ASaveOverADataFileWrittenElsewhereAsksFirst) {
  const struct {
    const char* name;
    bool batch;
    MsgResult answer;
    bool overwritten;
  } rows[] = {
      {"overwrite", false, MsgResult::Yes, true},
      {"keep the other's", false, MsgResult::No, false},
      {"a batch run", true, MsgResult::Yes, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    MakeTool()->DoIt();
    fs::remove_all(base / "lhc");
    MakeProject("lhc", "vranov", {"a"});
    tool->OpenProjectFile((base / "lhc/vranov.FPR").string());
    ASSERT_NE(tool->GetProject(), nullptr);
    TEntity* data = Model()->FindElementByName("DATA")->AsEntity();
    data->SetNextElement(TStringElement::CreateNamed("b", ""));
    services.ui.Clear();
    // This first save runs unasked and makes the tool the last writer of the file. The comparison
    // that follows is therefore against its own save and not only against the first read.
    EXPECT_TRUE(tool->SaveProject());
    EXPECT_TRUE(services.ui.shown.empty());
    // The other program's save: a whole new file put in place.
    const fs::path file = base / "lhc/vranov.fnr";
    const std::string mine = Read(file);
    {
      std::ofstream(base / "lhc/jiny.tmp", std::ios::binary) << "FNR0 jiný program";
      fs::rename(base / "lhc/jiny.tmp", file);
    }
    const std::string theirs = Read(file);
    data->SetNextElement(TStringElement::CreateNamed("c", ""));
    SetBatchMode(r.batch);
    services.ui.Clear();
    // The batch row queues Yes on purpose: the file must stay the other program's even though an
    // answer that would overwrite it is waiting.
    services.ui.QueueAnswer(r.answer);
    const bool saved = tool->SaveProject();
    SetBatchMode(false);
    EXPECT_EQ(saved, r.overwritten);
    ASSERT_FALSE(services.ui.shown.empty());
    const std::string first = services.ui.shown.front().text;
    EXPECT_NE(first.find("se od načtení změnil: uložil ho jiný program nebo jiná kopie programu Sulka"), std::string::npos)
        << first;
    if (r.batch) EXPECT_TRUE(HasBox("Dávkový běh ho nepřepisuje: data se neuložila."));
    if (!r.overwritten) {
      EXPECT_EQ(Read(file), theirs);
      continue;
    }
    // The file now differs from both earlier contents: from the other program's, and from the
    // first save, which did not have element c yet. The save that follows must be silent, since
    // the tool wrote last again.
    EXPECT_NE(Read(file), theirs);
    EXPECT_NE(Read(file), mine);
    services.ui.Clear();
    EXPECT_TRUE(tool->SaveProject());
    EXPECT_TRUE(services.ui.shown.empty());
  }
}

TEST_F(ProjectTest, SaveWritesProjectAndData) {
  MakeProject("lhc", "vranov", {"a"});
  tool->OpenProjectFile((base / "lhc/vranov.FPR").string());
  tool->GetProject()->Comment = "poznámka";
  Model()->FindElementByName("DATA")->AsEntity()->SetNextElement(TStringElement::CreateNamed("b", ""));
  tool->GetProject()->SetModified(true);
  EXPECT_TRUE(tool->SaveProject());
  EXPECT_FALSE(tool->GetProject()->GetModified());
  // A fresh tool is needed to read the project from disk; the running one would keep what it
  // already has open and prove nothing about the files.
  MakeTool()->DoIt();
  tool->OpenProjectFile((base / "lhc/vranov.FPR").string());
  EXPECT_EQ(DataNames(), "a,b");
  EXPECT_EQ(tool->GetProject()->Comment, "poznámka");
}

TEST_F(ProjectTest, StartUpProjectChoice) {
  MakeProject("lhc", "vranov", {"a"});
  const std::string file = (base / "lhc/vranov.FPR").string();
  // The two flags are set before the choice and checked after it. The intro dialog shows only when
  // dontView is false and no project argument is given; its answer then sets both flags to true,
  // while the rows without a dialog must leave them as they were.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool dontView, autoLast;
    int introResult;  // -1: the dialog must not show
    std::string data;
    bool dontViewAfter, autoLastAfter;
  } cases[] = {
      {"argument", {"@"}, false, false, -1, "a", false, false},
      {"argument relative to the current folder", {"vranov.FPR"}, false, false, -1, "a", false, false},
      {"intro: last project", {}, false, false, 6, "a", true, true},
      {"intro: nothing", {}, false, true, 0, "-", true, true},
      {"no intro, auto", {}, true, true, -1, "a", true, true},
      {"no intro, no auto", {}, true, false, -1, "-", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a == "@" ? file : a);
    SetProgramArguments(args);
    MakeTool()->DoIt();
    // Removes the DATA that start-up made, so "-" in the table means that nothing was opened. With
    // the empty DATA left in place those rows would give "".
    World()->GetObjectModel()->FreeAll();
    TOptions* o = tool->GetOptions();
    o->ProjectFile = file;
    o->DontViewProjectIntroDialog = c.dontView;
    o->AutoOpenLastProject = c.autoLast;
    bool shown = false;
    MainHooks().projectIntro = [&](const std::string& last, bool, bool) {
      shown = true;
      EXPECT_EQ(last, file);
      // In this answer 6 opens the last project and 0 opens nothing. The two values after it
      // become the new settings of the options.
      return ProjectIntroAnswer{c.introResult, true, true};
    };
    const fs::path was = fs::current_path();
    // The argument "vranov.FPR" is found only from this folder, so the current folder is changed
    // around the message that picks the project and put back at once, before a later row depends
    // on it.
    fs::current_path(base / "lhc");
    PostMessageTo(nullptr, MessageCode::ChooseStartProject, nullptr, nullptr);
    Drain();
    fs::current_path(was);
    EXPECT_EQ(shown, c.introResult >= 0);
    EXPECT_EQ(DataNames(), c.data);
    EXPECT_EQ(o->DontViewProjectIntroDialog, c.dontViewAfter);
    EXPECT_EQ(o->AutoOpenLastProject, c.autoLastAfter);
  }
}

TEST_F(ProjectTest, CommandTable) {
  MakeProject("lhc", "vranov", {"a"});
  Write("import.zof", "ACTIVEELEMENT = WORLD.ObjectModel\nCREATEELEMENT(StringElement, importovano)\n");
  Write("export.zof", "ACTIVEELEMENT = WORLD.ObjectModel\nCREATEELEMENT(StringElement, exportovano)\n");
  Write("QAR/Project.ZOF", "ACTIVEELEMENT = WORLD.ObjectModel\nCREATEELEMENT(StringElement, projektovy)\n");
  // Stores the name of the script's sender in the element it makes, while the script runs. The
  // check can then see who the sender was, although the tool has none any more once the script is
  // over.
  Write("odeslany.zof",
        "ACTIVEELEMENT = WORLD.ObjectModel\nCREATEELEMENT(StringElement, odeslany)\n"
        "WORLD.ObjectModel.odeslany.Value = WORLD.MainTool.ScriptSender.Name\n");
  auto inModel = [this](const char* n) { return Model()->FindElementByName(n) != nullptr; };
  struct Case {
    const char* name;
    int32_t code;
    bool withProject;
    std::string text;  // sent as a text message when not empty
    std::function<void()> check;
  } cases[] = {
      {"status text", 47, false, "Hotovo", [&] { EXPECT_EQ(Window()->status, "Hotovo"); }},
      {"import without a project", 114, false, "",
       [&] {
         EXPECT_TRUE(HasBox("Člověče, nemáte tady žádný projekt"));
         EXPECT_FALSE(inModel("importovano"));
       }},
      {"import", 114, true, "",
       [&] {
         // An import changes the project, so it has to mark it modified and also set
         // LastChangesExported. Saving clears both, as SetModified(false) does.
         EXPECT_TRUE(inModel("importovano"));
         EXPECT_TRUE(tool->GetProject()->GetModified());
         EXPECT_TRUE(tool->GetProject()->LastChangesExported);
       }},
      {"export without a project", 115, false, "", [&] { EXPECT_TRUE(inModel("exportovano")); }},
      {"project script", 117, true, "", [&] { EXPECT_TRUE(inModel("projektovy")); }},
      {"run a script", 112, false, (base / "odeslany.zof").string(),
       [&] {
         TElement* run = Model()->FindElementByName("odeslany");
         EXPECT_NE(run, nullptr);
         if (run) {
           EXPECT_EQ(run->GetPropertyText("Value"), "odesilatel");
         }
         EXPECT_EQ(tool->GetScriptSender(), nullptr);
       }},
      {"project modified", 29, true, "", [&] { EXPECT_TRUE(tool->GetProject()->GetModified()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeTool()->DoIt();
    tool->GetOptions()->ImportScript = "import.zof";
    tool->GetOptions()->ExportScript = "export.zof";
    if (c.withProject) tool->OpenProjectFile((base / "lhc/vranov.FPR").string());
    services.ui.Clear();
    // The sender must live until Drain() has handled the message, because the run script row reads
    // its name at that moment. It is made anew for each row and freed at the row's end.
    Owned<TOwnerEntity> sender(new TOwnerEntity());
    sender->SetName("odesilatel");
    if (c.text.empty()) PostMessageTo(sender.get(), c.code, nullptr, nullptr);
    else PostText(sender.get(), c.code, c.text);
    Drain();
    c.check();
  }
}

// A project is open, so an effect of these codes would show: in a box, the status line, the
// modified flag or the data. Each code gets its own round, which lets the trace name the one that
// did something.
TEST_F(ProjectTest, IgnoredCodesDoNothing) {
  MakeProject("lhc", "vranov", {"a"});
  tool->OpenProjectFile((base / "lhc/vranov.FPR").string());
  for (int32_t code : {22, 30, 99, 100, 101, 105, 107, 116, 77, 250}) {
    SCOPED_TRACE(code);
    services.ui.Clear();
    const std::string status = Window()->status;
    PostMessageTo(nullptr, code, nullptr, nullptr);
    Drain();
    EXPECT_TRUE(services.ui.shown.empty());
    EXPECT_EQ(Window()->status, status);
    EXPECT_FALSE(tool->GetProject()->GetModified());
    EXPECT_EQ(DataNames(), "a");
  }
}

// The project dialog with the editor on leaves no message behind: the main
// tool would only drop it unread.
TEST_F(ProjectTest, TheProjectDialogPostsNothingTheMainToolIgnores) {
  tool->GetOptions()->EditorOn = true;
  // Empties the queue first, so the count at the end covers only what the dialog posted. The
  // dialog is called directly for the same reason: a posted request would itself be a message.
  Drain();
  Window()->projectToChoose.clear();  // the user cancels the dialog
  tool->OpenProjectDialog();
  EXPECT_EQ(services.pump.Pending(), 0u);
}

// Keeps the handle and not the pointer, since the old interpreter is gone after the message. The
// old handle must find nothing, while the tool hands out a new interpreter under the same name.
TEST_F(ProjectTest, DropMainInterpreter) {
  const int32_t before = tool->GetCommandLine()->Handle();
  PostMessageTo(nullptr, MessageCode::DropMainInterpreter, nullptr, nullptr);
  Drain();
  EXPECT_EQ(ElementByHandle(before), nullptr);
  EXPECT_NE(tool->GetCommandLine()->Handle(), before);
  EXPECT_EQ(tool->GetCommandLine()->GetName(), "Hlavní interpret jazyka ZOF");
}

// The explorer's "Save" writes the element it is given into an object file
// the user chooses, and its "Load" adds the root of such a file to the
// element it is given; a load into the data marks the project changed.
TEST_F(ProjectTest, ExplorerSavesAndLoadsElementsThroughObjectFiles) {
  MakeProject("lhc", "vranov", {"porost1", "porost2"});
  tool->OpenProjectFile((base / "lhc/vranov.FPR").string());
  ASSERT_NE(tool->GetProject(), nullptr);
  auto* data = Model()->FindElementByName("DATA")->AsEntity();
  TElement* porost = data->FindElementByName("porost1");
  ASSERT_NE(porost, nullptr);
  AnsweringFileChooser chooser;
  // The service holds a pointer to a local object, so it is taken off again at the end of the
  // test. Left in place it would point to a destroyed chooser in whatever runs next.
  Services().Set<FileChooserService>(&chooser);
  const std::string file = (base / "ulozeny.fnr").string();
  chooser.answers.push_back({file});
  PostMessageTo(nullptr, MessageCode::SaveElement, tool, porost);
  Drain();
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_TRUE(chooser.asked[0].save);
  EXPECT_EQ(chooser.asked[0].fileName, "porost1.fnr");
  ASSERT_TRUE(fs::exists(file));
  // Writing one element to a file of its own does not change the project, unlike the load into
  // DATA in the last row below.
  EXPECT_FALSE(tool->GetProject()->GetModified());

  struct Case {
    const char* what;
    TElement* into;
    std::string answer;  // empty: the user cancels
    size_t asked;        // questions for a file
    std::string data;    // DATA's children after it
    bool modified;
  };
  // A string element cannot take children, so the load must stop before it asks for a file. That
  // row expects no question, where the cancelled one expects exactly one.
  Owned<TStringElement> plain(TStringElement::CreateNamed("hodnota", "x"));
  const Case cases[] = {
      {"cancelled", data, "", 1, "porost1,porost2", false},
      {"into something holding no elements", plain.get(), file, 0, "porost1,porost2", false},
      {"into the data", data, file, 1, "porost1,porost2,porost1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chooser.asked.clear();
    chooser.answers.clear();
    // With no answer queued the chooser acts as if the user cancelled. Old answers are cleared
    // first so that one left unused by an earlier row is not taken for this one.
    if (!c.answer.empty()) chooser.answers.push_back({c.answer});
    services.ui.Clear();
    PostMessageTo(nullptr, MessageCode::LoadElement, tool, c.into);
    Drain();
    EXPECT_EQ(chooser.asked.size(), c.asked);
    EXPECT_EQ(DataNames(), c.data);
    EXPECT_EQ(tool->GetProject()->GetModified(), c.modified);
  }
  // The loaded porost1 stands after the two existing children, at index 2. It must be a new
  // element with the same value, not the original added a second time.
  EXPECT_NE(data->GetElement(2), porost);
  EXPECT_EQ(data->GetElement(2)->GetPropertyText("Value"), porost->GetPropertyText("Value"));
  Services().Set<FileChooserService>(nullptr);
}

// A device given to the protocol by name, as a script gives it, gets every
// protocol line while it lives.
TEST_F(ProjectTest, ProtocolLinesGoToTheDeviceGivenByName) {
  EXPECT_EQ(GetObjectPropByName(tool, "Protocol"), nullptr);
  auto* device = new TTextFileDevice();
  const fs::path file = base / "protokol.txt";
  device->SetFileName(file.string());
  ASSERT_TRUE(SetObjectPropByName(tool, "Protocol", device));
  EXPECT_EQ(GetObjectPropByName(tool, "Protocol"), device);
  PostText(nullptr, MessageCode::ProtocolText, "varování");
  PostText(nullptr, MessageCode::ProtocolText, "druhý řádek");
  Drain();
  // Freeing the device must also clear the property; a kept pointer would send the next line to a
  // freed object. The line posted afterwards still reaches the tool's own list, but not the file.
  device->Free();
  EXPECT_EQ(GetObjectPropByName(tool, "Protocol"), nullptr);
  PostText(nullptr, MessageCode::ProtocolText, "po zavření");
  Drain();
  EXPECT_EQ(tool->ProtocolLines().back(), "po zavření");
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(file.string(), bytes));
  // The file holds one byte for each accented letter and ends its lines with CR LF: á is E1 and ř
  // is F8. The letters d and e after E1 are written as escapes too, because a hex escape swallows
  // the hex digits that follow it; k is not one and can stand as it is.
  EXPECT_EQ(bytes, "varov\xE1n\xED\r\ndruh\xFD \xF8\xE1\x64\x65k\r\n");
}

TEST_F(ProjectTest, ProtocolAndProgress) {
  PostText(nullptr, MessageCode::ProtocolText, "varování");
  Drain();
  EXPECT_EQ(tool->ProtocolLines().back(), "varování");
  // With NoProtocol set a line is dropped, not kept for later, so the last line in the list stays
  // the earlier one.
  tool->NoProtocol = true;
  PostText(nullptr, MessageCode::ProtocolText, "zahozeno");
  Drain();
  EXPECT_EQ(tool->ProtocolLines().back(), "varování");
  std::vector<std::string> events;
  // Records the event number, name, text and maximum. Start and text both come as event 0, told
  // apart by which fields are filled: the start carries the name and the 10, the text only its
  // words. The end comes as 13.
  tool->OnProgressEvent = [&](int32_t, int32_t event, const std::string& name, const std::string& text, int32_t,
                              int32_t max, int32_t) { events.push_back(fmt::format("{}|{}|{}|{}", event, name, text, max)); };
  tool->StartProgress("Práce", 0, 10);
  tool->ProgressText("polovina");
  tool->EndProgress();
  Drain();
  EXPECT_EQ(events, (std::vector<std::string>{"0|Práce||10", "0||polovina|0", "13|||0"}));
}

TEST_F(ProjectTest, ScriptsReadAndSetTheHostsEventsAndAskForHelp) {
  TCommandLine* cl = tool->GetCommandLine();
  // Running a line that only names a property leaves its value as the interpreter's result. An
  // event with no handler reads as "0;0".
  auto read = [&](const std::string& name) {
    cl->RunLine("WORLD.MainTool." + name);
    return cl->GetResultText();
  };
  for (const char* name : {"On_Progress_Event", "On_SelectDirectory_Event", "On_SelectFile_Event"})
    EXPECT_EQ(read(name), "0;0") << name;
  std::vector<std::string> texts;
  tool->OnProgressEvent = [&](int32_t, int32_t, const std::string&, const std::string& text, int32_t, int32_t,
                              int32_t) { texts.push_back(text); };
  auto progress = [&](const std::string& text) {
    tool->StartProgress("Práce", 0, 10);
    tool->ProgressText(text);
    tool->EndProgress();
    Drain();
  };
  // The value a script reads stands for the handler the host installed. It has to work as a token:
  // written back later, it must bring back the same handler.
  const std::string host = read("On_Progress_Event");
  EXPECT_NE(host, "0;0");
  // A script takes the host's handler off: progress goes to the window again.
  cl->RunLine("WORLD.MainTool.On_Progress_Event = '0;0'");
  EXPECT_EQ(read("On_Progress_Event"), "0;0");
  progress("bez hostitele");
  EXPECT_TRUE(texts.empty());
  // The value it read sets the host's handler again.
  cl->RunLine("WORLD.MainTool.On_Progress_Event = '" + host + "'");
  EXPECT_EQ(read("On_Progress_Event"), host);
  progress("hostitel");
  // Start, text and end each reach it; only the text carries one.
  EXPECT_EQ(texts, (std::vector<std::string>{"", "hostitel", ""}));
  // A value that names no handler of the event's kind calls nothing: the
  // folder event's handler is no progress handler.
  TOldMainTool::On_SelectDirectory_Event() = [](const std::string&, const std::string&, std::string&) {
    return true;
  };
  const std::string folder = read("On_SelectDirectory_Event");
  EXPECT_NE(folder, "0;0");
  // Three values that name no progress handler: that of another kind of event, a made-up number,
  // and the right value with an extra digit at its end. Each must be ignored and leave the host's
  // handler in place, since calling through it would go astray.
  for (const std::string& refused : {folder, std::string("123456;0"), std::string(host + "7")}) {
    cl->RunLine("WORLD.MainTool.On_Progress_Event = '" + refused + "'");
    EXPECT_EQ(read("On_Progress_Event"), host) << refused;
  }
  // The event is reached through the class and not through this tool, so it is cleared here to
  // keep the handler out of later tests.
  TOldMainTool::On_SelectDirectory_Event() = {};

  // No help system: the topic is asked for and the answer is false.
  EXPECT_FALSE(TOldMainTool::ShowHelpTopic("ctx_PrintDialog"));
  std::vector<std::string> topics;
  Services().Set<HelpTopicService>([&](const std::string& topic) {
    topics.push_back(topic);
    return false;
  });
  cl->RunLine("WORLD.MainTool.ShowHelpTopic = 'ctx_PrintDialog'");
  // The service captures the local list by reference and has to be taken off before that list goes
  // out of scope.
  Services().Set<HelpTopicService>(nullptr);
  EXPECT_EQ(topics, std::vector<std::string>{"ctx_PrintDialog"});
}

// A program name without an absolute path, or an empty one, is not started and gives 0. A started
// program gives its process number.
TEST(StartProgramTest, AbsolutePathAndArgumentList) {
  EXPECT_EQ(StartProgram("sh", {"-c", "true"}), 0);
  EXPECT_EQ(StartProgram("", {}), 0);
  const fs::path out = fs::temp_directory_path() / ("sulka-start-" + std::to_string(::getpid()));
  // Quotes and blanks in an argument stay one argument; nothing is a shell.
  const std::string arg = "a \"b\" c; rm -rf x";
  // For the shell started here, the argument after the script becomes $0, so arg is $1 and the
  // output path $2. The text with quotes, blanks and a semicolon must reach the file unchanged; if
  // it were joined into a command line it would be split or run.
  const int64_t pid = StartProgram("/bin/sh", {"-c", "printf %s \"$1\" > \"$2\"", "sh", arg, out.string()});
  ASSERT_GT(pid, 0);
  // The child is reaped when it ends: it is gone, not left a zombie.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Signal 0 sends nothing and only tells whether the process exists. It succeeds for an ended
  // child that nobody has reaped, so the loop ends early only after the reaping, and at the
  // deadline otherwise.
  while (::kill(static_cast<pid_t>(pid), 0) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0);
  std::ifstream in(out);
  // The parentheses around the first iterator keep this a variable; without them the line would
  // declare a function.
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, arg);
  fs::remove(out);
}

}  // namespace
}  // namespace sulka::testing

namespace sulka::testing {
namespace {

TEST_F(ProjectTest, LayerImport) {
  tool->GetOptions()->DataDirectory = std::string(SULKA_SOURCE_DIR) + "/data/samples";
  std::string folder;
  MainHooks().layerImport = [&](const std::string& initial) -> TElement* {
    folder = initial;
    auto* list = new TStringListElement();
    list->SetNextNameIsValue("LIN=VRANOV.BLK");
    return list;
  };
  // Empties the model, so the import finds no DATA and has to make one. No project is open either,
  // which is why the dialog starts in the options' data directory.
  World()->GetObjectModel()->FreeAll();
  PostMessageTo(nullptr, MessageCode::LayerImport, nullptr, nullptr);
  Drain();
  EXPECT_EQ(folder, tool->GetOptions()->DataDirectory);
  auto* data = Model()->FindElementByName("DATA");
  ASSERT_TRUE(data && data->AsEntity());
  EXPECT_EQ(data->AsEntity()->GetCount(), 1);
  // Nothing chosen, or a chain that fails, leaves the model alone.
  const int count = Model()->GetCount();
  MainHooks().layerImport = [](const std::string&) -> TElement* { return nullptr; };
  PostMessageTo(nullptr, MessageCode::LayerImport, nullptr, nullptr);
  Drain();
  EXPECT_EQ(Model()->GetCount(), count);
  EXPECT_TRUE(services.ui.shown.empty()) << services.ui.shown.front().text;
}

}  // namespace
}  // namespace sulka::testing

namespace sulka::testing {
namespace {

TEST_F(ProjectTest, UnsavedChangesAreAskedBeforeANewProject) {
  MakeProject("lhc", "a", {"x"});
  tool->OpenProjectFile((base / "lhc/a.FPR").string());
  tool->GetProject()->SetModified(true);
  bool dialogShown = false;
  MainHooks().newProject = [&](const std::string&, const std::string&) {
    dialogShown = true;
    return NewProjectAnswer{};
  };
  services.ui.Clear();
  // Cancel has to stop the whole command before the new project dialog is shown. Project a stays
  // open, so its changes are still there to be saved.
  services.ui.QueueAnswer(MsgResult::Cancel);
  tool->NewProject();
  EXPECT_TRUE(HasBox("obsahuje neuložené změny"));
  EXPECT_FALSE(dialogShown);
  EXPECT_EQ(tool->GetProject()->GetName(), "a");
}

}  // namespace
}  // namespace sulka::testing

namespace sulka::testing {
namespace {

// View windows, explorers and property editors are tools run as children of
// the main tool on the message's data; the script dialog and the palette
// editor open through the installed hook, a script dialog without data on
// the world.
TEST_F(ProjectTest, WindowCommands) {
  std::vector<std::pair<int32_t, TElement*>> opened;
  MainHooks().openWindow = [&](int32_t code, TElement* data) { opened.emplace_back(code, data); };
  auto* sheets = new TMapSheets();
  // The sheets are placed in the model because the map-sheet explorer's message carries no data;
  // the tool has to find them there by itself.
  World()->GetObjectModel()->SetNextElement(sheets);
  TElement* data = World()->GetObjectModel();
  auto* main = static_cast<TTechnology*>(World()->GetMainTool());
  struct Case {
    const char* name;
    int32_t code;
    TElement* data;
    int32_t openedCode;     // 0: no hook call, a child tool instead
    TElement* openedData;   // the hook's data or the child tool's input
    // A null class marks a row that goes through the hook, and the loop branches on that. The data
    // sent and the data received may differ: the script dialog gets the world for null, and the
    // palette editor gets null although data was sent.
    const char* toolClass;  // the child tool's class
  } cases[] = {
      {"view window", 33, data, 0, data, "TFormToolManager"},
      {"explorer", 39, data, 0, data, "TExplorer"},
      {"owners explorer", 40, data, 0, data, "TExplorer"},
      {"property editor", 63, data, 0, data, "TObjectPropertyEditor"},
      {"application options", 106, nullptr, 0, tool->GetOptions(), "TObjectPropertyEditor"},
      {"script dialog", 87, nullptr, 87, World(), nullptr},
      {"palette editor", 120, data, 120, nullptr, nullptr},
      {"map-sheet explorer", 151, nullptr, 0, sheets, "TExplorer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opened.clear();
    const int before = main->ToolCount();
    PostMessageTo(nullptr, c.code, nullptr, c.data);
    Drain();
    if (!c.toolClass) {
      EXPECT_EQ(opened.size(), 1u);
      // A wrong count has been reported already; leaving the row here avoids indexing an empty
      // list and lets the remaining rows run.
      if (opened.size() != 1) continue;
      EXPECT_EQ(opened[0].first, c.openedCode);
      EXPECT_EQ(opened[0].second, c.openedData);
      continue;
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(main->ToolCount(), before + 1);
    if (main->ToolCount() != before + 1) continue;
    // A new child tool is added at the end, so the last one is the one this message opened. The
    // local name hides the fixture's tool for the rest of the loop body.
    TTool* tool = main->GetTool(main->ToolCount() - 1);
    EXPECT_EQ(tool->ClassName(), c.toolClass);
    // A view window takes its input into an envelope of its own.
    TElement* input = tool->GetInput();
    // Looks through the envelope only when the input is not already the expected element, bears
    // the envelope's name and has a child. Explorers and property editors take their data
    // directly, so their input is compared as it is.
    if (auto* envelope = dynamic_cast<TEntity*>(input);
        envelope && input != c.openedData && input->GetName() == "Obálka" && envelope->GetCount() > 0)
      input = envelope->GetElement(0);
    EXPECT_EQ(input, c.openedData);
    if (c.code == 106) {
      EXPECT_EQ(tool->GetPropertyText("Caption"), "Vlastnosti aplikace");
    }
  }
}

}  // namespace
}  // namespace sulka::testing
