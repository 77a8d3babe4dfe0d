// The project dialog: the proposed name, a new project, an existing one,
// export folders that follow the import folders, the folder pickers and
// the focus timer; the project manager.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "shell/projectdialog.h"
#include "shell/windowing.h"
#include "shell_fixture.h"

namespace sulka::testing {

// Stands in for the program's project class: the published properties the
// dialog reads and writes.
class TFENRALHCProject : public TOwnerEntity {
  SULKA_CLASS(TFENRALHCProject, TOwnerEntity)
 public:
  TFENRALHCProject() = default;
  // All seven start empty. Empty export folders matter to the tests: the dialog then proposes the
  // import folders in their place.
  std::string Author, Comment, ExternalParcelDirectory, ExternalDataDirectory, ExportParcelDirectory,
      ExportDataDirectory, DataDirectory;
};

// Each property names its member twice, for reading and for writing, so there is no accessor in
// between. The quoted names are the ones the tests later pass to GetPropertyText, so they must
// stay in step with them.
SULKA_DEFINE_CLASS(TFENRALHCProject, "ShellTests") {
  b.String<&TFENRALHCProject::Author, &TFENRALHCProject::Author>("Author");
  b.String<&TFENRALHCProject::Comment, &TFENRALHCProject::Comment>("Comment");
  b.String<&TFENRALHCProject::ExternalParcelDirectory, &TFENRALHCProject::ExternalParcelDirectory>(
      "ExternalParcelDirectory");
  b.String<&TFENRALHCProject::ExternalDataDirectory, &TFENRALHCProject::ExternalDataDirectory>("ExternalDataDirectory");
  b.String<&TFENRALHCProject::ExportParcelDirectory, &TFENRALHCProject::ExportParcelDirectory>("ExportParcelDirectory");
  b.String<&TFENRALHCProject::ExportDataDirectory, &TFENRALHCProject::ExportDataDirectory>("ExportDataDirectory");
  b.String<&TFENRALHCProject::DataDirectory, &TFENRALHCProject::DataDirectory>("DataDirectory");
}

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.
class TempFolder {
 public:
  // Tests run side by side, also in other builds: the process number keeps
  // their folders apart.
  explicit TempFolder(const std::string& name)
      : path_(fs::temp_directory_path() / ("sulka_" + name + "_" + std::to_string(::getpid()))) {
    // A folder left by an earlier process with the same number would bring its files along and
    // change the proposed names. Removing a path that does not exist is no error.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() {
    // The overload with an error code does not throw when removal fails, which matters in a
    // destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string str() const { return path_.string(); }
  // The temporary stream closes at the end of the statement, so the file is on disk when the call
  // returns.
  void Touch(const std::string& file) const { std::ofstream(path_ / file) << "x"; }

 private:
  fs::path path_;
};

// Windowing that tells the dialog it is not the active window and counts
// how often the focus was taken.
class BackgroundWindowing : public IShellWindowing {
 public:
  void OnItemActivated(IControl*, std::function<void(int32_t, int32_t)>) override {}
  void UseAsPopupMenu(IControl*, const std::vector<IControl*>&) override {}
  // The callback is dropped and the timer returned is a bare one, so no tick comes by itself. The
  // test calls FocusTick at the moments it chooses and checks the interval kept here.
  std::unique_ptr<ShellTimer> StartTimer(int32_t ms, std::function<void()>) override {
    interval = ms;
    return std::make_unique<ShellTimer>();
  }
  bool IsActiveWindow(IForm*) override { return false; }
  void ActivateWindow(IForm*) override { ++activations; }
  int32_t interval = 0;
  int activations = 0;
};

class ProjectDialogTest : public ShellTest {
 protected:
  // SetUp runs for each test, but the class registration lasts for the whole process; the static
  // flag keeps it to one time.
  void SetUp() override {
    ShellTest::SetUp();
    static bool registered = false;
    if (!registered) RegisterElementClass(TFENRALHCProject::StaticClass());
    registered = true;
  }
  // Leaves both export folders empty on purpose, so that tests can tell a default the dialog
  // showed from a value it wrote. The comment has two lines to check that line ends survive the
  // round trip.
  Owned<TFENRALHCProject> Project() {
    Owned<TFENRALHCProject> p = MakeOwned<TFENRALHCProject>();
    p->SetName("Lesy Brdy");
    p->Author = "Novák";
    p->Comment = "první\r\ndruhý";
    p->ExternalDataDirectory = "/data/import";
    p->ExternalParcelDirectory = "/data/parcely";
    p->DataDirectory = "/data/projekt";
    return p;
  }
};

// The rows share one folder and its files pile up. At the fourth row the plain name, 1 and 3 are
// taken, so 2 is proposed; the text file of the last row leaves that as it is.
TEST_F(ProjectDialogTest, ProposedNameAvoidsExistingProjectFiles) {
  TempFolder folder("projectnames");
  struct Row {
    const char* file;  // added before the row
    const char* name;
  };
  const Row rows[] = {
      {nullptr, "Nový projekt"},
      {"Nový projekt.FPR", "Nový projekt1"},
      {"Nový projekt1.fpr", "Nový projekt2"},  // the extension in any case
      {"Nový projekt3.FPR", "Nový projekt2"},  // the smallest free number
      {"Nový projekt2.txt", "Nový projekt2"},  // only project files count
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.file) folder.Touch(row.file);
    EXPECT_EQ(TLHCProjectDialog::ProposedName(folder.str() + "/"), row.name);
  }
}

TEST_F(ProjectDialogTest, NewProjectIsMadeOnlyOnOK) {
  TempFolder folder("newproject");
  folder.Touch("Nový projekt.FPR");
  // The Result values: 1 for OK and 2 for Storno. Only OK leaves an output.
  struct Row {
    const char* name;
    int32_t result;
    bool output;
  };
  const Row rows[] = {{"b_OK", 1, true}, {"b_Storno", 2, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Owned<TLHCProjectDialog> dialog = MakeOwned<TLHCProjectDialog>();
    dialog->SetPropertyText("ProjectDirectory", folder.str());
    // Filled in while the form is open and compared after DoIt has returned.
    std::string nameShown, caption;
    bool dataEnabled = false;
    // Queued before DoIt, which opens the form and lets the driver play these steps. ed_ExportData
    // is left untyped to show that it follows its import folder, while ed_ExportParcel gets a text
    // of its own.
    driver->Queue()
        .Expect("LHCProjectDialog_Form")
        .Do([&](IForm& f) {
          nameShown = f.FindControl("ed_Name")->Caption();
          caption = f.Caption();
          dataEnabled = f.FindControl("ed_Data")->Enabled() && f.FindControl("b_Data")->Enabled();
        })
        .SetText("ed_Author", "Dvořák")
        .SetItems("m_Comment", {"řádek 1", "řádek 2"})
        .SetText("ed_ExternalData", "/mapy/import")
        .SetText("ed_ParcelData", "/mapy/parcely")
        .SetText("ed_ExportParcel", "/mapy/vystup")
        .Click(row.name);
    dialog->DoIt();
    EXPECT_EQ(caption, "Nový projekt");
    EXPECT_EQ(nameShown, "Nový projekt1");
    EXPECT_TRUE(dataEnabled);
    EXPECT_TRUE(dialog->IsNewProject());
    EXPECT_EQ(dialog->Result, row.result);
    // A new project belongs to whoever takes it from the dialog. The dialog's pointer is cleared
    // next, because out is declared after dialog and so is freed before it.
    Owned<TElement> out(dialog->GetOutput());
    dialog->SetOutput(nullptr);
    EXPECT_EQ(out != nullptr, row.output);
    // Storno made no project, so its row ends here.
    if (!out) continue;
    EXPECT_EQ(out->ClassName(), "TFENRALHCProject");
    EXPECT_EQ(out->GetName(), "Nový projekt1");
    const std::pair<const char*, std::string> expected[] = {
        {"Author", "Dvořák"},
        {"Comment", "řádek 1\r\nřádek 2"},
        {"ExternalDataDirectory", "/mapy/import"},
        {"ExportDataDirectory", "/mapy/import"},  // followed its import folder
        {"ExternalParcelDirectory", "/mapy/parcely"},
        {"ExportParcelDirectory", "/mapy/vystup"},
        {"DataDirectory", folder.str()},
    };
    for (const auto& [prop, value] : expected) EXPECT_EQ(out->GetPropertyText(prop), value) << prop;
    EXPECT_EQ(dialog->ProjectDirectory, folder.str());
  }
}

TEST_F(ProjectDialogTest, ExistingProjectKeepsNameAndFolder) {
  Owned<TFENRALHCProject> project = Project();
  Owned<TLHCProjectDialog> dialog = MakeOwned<TLHCProjectDialog>();
  dialog->SetInput(project.get());
  // Serves both for what the form showed and for what is expected. The two lists are compared by
  // index, so their rows must keep the same order.
  struct Shown {
    const char* control;
    std::string text;
    bool enabled;
  };
  std::vector<Shown> shown = {{"ed_Name", "", false},       {"ed_Author", "", true},      {"ed_Data", "", false},
                              {"b_Data", "", false},        {"ed_ExportData", "", true}, {"ed_ExportParcel", "", true}};
  std::string caption;
  driver->Queue()
      .Do([&](IForm& f) {
        caption = f.Caption();
        for (Shown& s : shown) {
          s.text = f.FindControl(s.control)->Caption();
          s.enabled = f.FindControl(s.control)->Enabled();
        }
      })
      .SetText("ed_Author", "Svoboda")
      .Click("b_OK");
  dialog->DoIt();
  EXPECT_EQ(caption, "Vlastnosti projektu: Lesy Brdy");
  const Shown expected[] = {{"ed_Name", "Lesy Brdy", false},          {"ed_Author", "Novák", true},
                            {"ed_Data", "/data/projekt", false},      {"b_Data", "...", false},
                            {"ed_ExportData", "/data/import", true}, {"ed_ExportParcel", "/data/parcely", true}};
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(expected[i].control);
    EXPECT_EQ(shown[i].text, expected[i].text);
    EXPECT_EQ(shown[i].enabled, expected[i].enabled);
  }
  EXPECT_EQ(dialog->Result, 1);
  // An existing project is edited in place and handed on as the same object. The test therefore
  // does not take it into a second Owned, which would free it twice.
  EXPECT_EQ(dialog->GetOutput(), project.get());
  EXPECT_EQ(project->GetName(), "Lesy Brdy");
  EXPECT_EQ(project->Author, "Svoboda");
  EXPECT_EQ(project->Comment, "první\r\ndruhý");
  // The project came in with empty export folders; OK writes the proposed import folders into it.
  EXPECT_EQ(project->ExportDataDirectory, "/data/import");
  EXPECT_EQ(project->ExportParcelDirectory, "/data/parcely");
  // For an existing project the dialog takes its folder from the project's DataDirectory.
  EXPECT_EQ(dialog->ProjectDirectory, "/data/projekt");
}

TEST_F(ProjectDialogTest, StornoLeavesTheProjectAsItWas) {
  // The export defaults shown for empty export folders are not written
  // into a project the user did not confirm.
  Owned<TFENRALHCProject> project = Project();
  Owned<TLHCProjectDialog> dialog = MakeOwned<TLHCProjectDialog>();
  dialog->SetInput(project.get());
  // Both edits are changed before Storno, one that had a value in the project and one that was
  // empty there, so either kind of early write would be noticed.
  driver->Queue().SetText("ed_Author", "Svoboda").SetText("ed_ExportData", "/jinam").Click("b_Storno");
  dialog->DoIt();
  EXPECT_EQ(dialog->Result, 2);
  EXPECT_EQ(dialog->GetOutput(), nullptr);
  EXPECT_EQ(project->Author, "Novák");
  EXPECT_EQ(project->ExportDataDirectory, "");
  EXPECT_EQ(project->ExportParcelDirectory, "");
}

TEST_F(ProjectDialogTest, DontShowFormWritesWhatTheDialogFilledIn) {
  struct Row {
    const char* name;
    bool existing;
  };
  for (const Row& row : {Row{"existing project", true}, Row{"new project", false}}) {
    SCOPED_TRACE(row.name);
    Owned<TFENRALHCProject> project = Project();
    Owned<TLHCProjectDialog> dialog = MakeOwned<TLHCProjectDialog>();
    // Without an input the dialog makes a new project, and the one prepared above goes unused.
    if (row.existing) dialog->SetInput(project.get());
    dialog->SetPropertyText("DontShowForm", "True");
    dialog->SetPropertyText("ProjectDirectory", "/nove/projekty");
    dialog->DoIt();
    EXPECT_EQ(dialog->Result, 1);
    // No form was run, though DoIt still ended with Result 1 as if OK had been clicked.
    EXPECT_TRUE(driver->Runs().empty());
    // Owns the output only when the dialog made it. An existing project is already owned by
    // project, so made stays empty for it.
    Owned<TElement> made(row.existing ? nullptr : dialog->GetOutput());
    TElement* out = dialog->GetOutput();
    ASSERT_NE(out, nullptr);
    if (row.existing) {
      EXPECT_EQ(out, project.get());
      // The export defaults are confirmed with the rest.
      EXPECT_EQ(project->ExportDataDirectory, "/data/import");
      EXPECT_EQ(project->ExportParcelDirectory, "/data/parcely");
      EXPECT_EQ(project->Author, "Novák");
    } else {
      EXPECT_EQ(out->GetName(), "Nový projekt");
      // The folder set on the dialog becomes a new project's data folder; the existing project is
      // checked only for its export folders and author.
      EXPECT_EQ(out->GetPropertyText("DataDirectory"), "/nove/projekty");
    }
    // Clears the dialog's pointer before made, declared after dialog, frees the object it points
    // to.
    dialog->SetOutput(nullptr);
  }
}

TEST_F(ProjectDialogTest, InputOfAnotherClassIsRefused) {
  Owned<TOwnerEntity> other = MakeOwned<TOwnerEntity>();
  Owned<TLHCProjectDialog> dialog = MakeOwned<TLHCProjectDialog>();
  dialog->SetInput(other.get());
  // This click is never played: the refusal comes before a form opens, so the step is still
  // pending at the end.
  driver->Queue().Click("b_OK");
  dialog->DoIt();
  EXPECT_EQ(dialog->Result, 2);
  EXPECT_EQ(dialog->GetOutput(), nullptr);
  EXPECT_EQ(driver->Pending(), 1u);
  // The user is told once about the refusal.
  EXPECT_EQ(services.ui.Texts().size(), 1u);
}

TEST_F(ProjectDialogTest, ExportFolderFollowsItsImportFolderUntilItDiffers) {
  Owned<TLHCProjectDialog> dialog = MakeOwned<TLHCProjectDialog>();
  // The form is fetched without DoIt and never shown; setting a caption is enough to make the
  // edits react to each other.
  IForm* f = dialog->GetForm();
  struct Pair {
    const char* import;
    const char* exportEdit;
  };
  for (const Pair& pair : {Pair{"ed_ExternalData", "ed_ExportData"}, Pair{"ed_ParcelData", "ed_ExportParcel"}}) {
    SCOPED_TRACE(pair.import);
    IControl* in = f->FindControl(pair.import);
    IControl* out = f->FindControl(pair.exportEdit);
    struct Step {
      const char* control;  // "i" import, "e" export
      const char* text;
      const char* exportAfter;
    };
    // The steps build on each other. After "/c" the export edit still holds "/b"; typing "/C"
    // makes the two equal apart from case, which links them again, so "/d" reaches both.
    const Step steps[] = {
        {"i", "/a", "/a"},          // follows
        {"e", "/b", "/b"},          // differs now
        {"i", "/c", "/b"},          // stays
        {"e", "/C", "/C"},          // the import text again, in another case
        {"i", "/d", "/d"},          // follows again
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.text);
      (s.control[0] == 'i' ? in : out)->SetCaption(s.text);
      EXPECT_EQ(out->Caption(), s.exportAfter);
    }
  }
}

TEST_F(ProjectDialogTest, FolderButtonsPickIntoTheirEdits) {
  TempFolder folder("pickfolder");
  // Gives the picker's list a subfolder to go into, so that the chosen path differs from the one
  // it started at.
  fs::create_directories(fs::path(folder.str()) / "Import");
  Owned<TLHCProjectDialog> dialog = MakeOwned<TLHCProjectDialog>();
  std::string extData, exportData, parcelData;
  // The runs are used up in the order they are queued: this one for the dialog, the next two for
  // the pickers its two buttons open. The captions are read after both clicks, when the pickers
  // have closed.
  driver->Queue()
      .Expect("LHCProjectDialog_Form")
      .SetText("ed_ExternalData", folder.str())
      .SetText("ed_ParcelData", "/nikde/neni")
      .Click("b_ExtData")
      .Click("b_ParcelData")
      .Do([&](IForm& f) {
        extData = f.FindControl("ed_ExternalData")->Caption();
        exportData = f.FindControl("ed_ExportData")->Caption();
        parcelData = f.FindControl("ed_ParcelData")->Caption();
      })
      .Result(2);
  // The first picker starts at the edit's folder; the user goes into "Import".
  std::string startedAt;
  driver->Queue()
      .Expect("f_SelectDir")
      .Do([&](IForm& f) {
        // The picker shows its current folder in the status bar; it is read before the selection
        // changes it.
        startedAt = f.FindControl("StatusBar")->Caption();
        IControl* list = f.FindControl("Directory");
        // The entry is looked for by part of its text, so its place in the list and anything
        // written around the name do not matter.
        const auto items = list->Items();
        for (size_t i = 0; i < items.size(); ++i)
          if (items[i].find("Import") != std::string::npos) list->SetItemIndex(static_cast<int32_t>(i));
      })
      .Click("b_OK");
  // The second one is cancelled.
  driver->Queue().Expect("f_SelectDir").Click("b_Cancel");
  dialog->DoIt();
  // The dialog itself and its two pickers.
  EXPECT_EQ(driver->Runs().size(), 3u);
  EXPECT_EQ(startedAt, folder.str());
  const std::string chosen = (fs::path(folder.str()) / "Import").string();
  EXPECT_EQ(extData, chosen);
  EXPECT_EQ(exportData, chosen);  // the export folder followed
  // A cancelled picker leaves its edit as it was.
  EXPECT_EQ(parcelData, "/nikde/neni");
}

TEST_F(ProjectDialogTest, FocusTimerLeavesTheDialogsItOpenedAlone) {
  BackgroundWindowing windowing;
  // Puts the background windowing in place before the dialog is made. It is declared after
  // windowing, so the scope ends before the object it points to is gone.
  ScopedServices scope(ServiceSet().With<ShellWindowingService>(&windowing));
  Owned<TLHCProjectDialog> dialog = MakeOwned<TLHCProjectDialog>();
  std::vector<bool> took;
  // Used inside both forms and each time asks the project dialog, not the form it runs in, so the
  // middle answer tells what the dialog does while its picker is open.
  auto tick = [&](IForm&) { took.push_back(dialog->FocusTick()); };
  driver->Queue().Expect("LHCProjectDialog_Form").Do(tick).Click("b_Data").Do(tick).Result(2);
  driver->Queue().Expect("f_SelectDir").Do(tick).Click("b_Cancel");
  dialog->DoIt();
  EXPECT_EQ(windowing.interval, 1000);
  // In front before and after the picker; never while the picker runs.
  EXPECT_EQ(took, (std::vector<bool>{true, false, true}));
  // One activation for each true above; the tick during the picker took no focus.
  EXPECT_EQ(windowing.activations, 2);
  // Not shown: nothing to keep in front.
  EXPECT_FALSE(dialog->FocusTick());
}

TEST_F(ProjectDialogTest, ProjectManagerShowsTheButtonsOnly) {
  Owned<TLHCProjectManager> manager = MakeOwned<TLHCProjectManager>();
  Owned<TOwnerEntity> anything = MakeOwned<TOwnerEntity>();
  // Any element will do as input here: unlike the project dialog, the manager does not refuse it,
  // and it hands nothing on as output.
  manager->SetInput(anything.get());
  IForm* f = manager->GetForm();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Caption(), "Správce projektů");
  EXPECT_EQ(f->FindControl("Panel1")->Top(), 282);
  // One manager is run twice, so the second result must replace the first.
  for (int32_t result : {1, 2}) {
    SCOPED_TRACE(result);
    driver->Queue().Click(result == 1 ? "b_OK" : "b_Storno");
    manager->DoIt();
    EXPECT_EQ(manager->Result, result);
    EXPECT_EQ(manager->GetOutput(), nullptr);
  }
}

}  // namespace
}  // namespace sulka::testing
