/*
 * Checks how the file dialog tool passes its settings on and takes the answer back, for each way
 * the question can be answered. DoIt is run with headless services alone, with a chooser giving
 * prepared answers, with a host event that replaces the chooser, from a script, and with the real
 * Qt dialog. After every run the outcome is read from Result, FileName and the list from GetFiles,
 * which are filled with old values beforehand to show what a run clears and what it keeps.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/elements/valueelements.h"
#include "script/library/selectfile.h"
#include "support/core/scriptworld.h"
#include "support/platform/headlessservices.h"
#include "support/qt/rununtil.h"
#include "ui/filechooser.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// Members are destroyed in reverse order, so the dialog goes while the headless services are still
// there. It is created in SetUp, after them.
class SelectFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dialog = TakeOwnership(new TSelectFileDialog()); }
  // Gives the names in list order, so that a test can compare the whole list at once.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    TStringListElement* files = dialog->GetFiles();
    for (int i = 0; i < files->GetCount(); ++i) names.push_back(files->GetItemName(i));
    return names;
  }
  ScopedHeadlessServices services;
  Owned<TSelectFileDialog> dialog;
};

// Result and the list start with values a run must reset, while the proposed FileName survives an
// unanswered question. Repeated GetFiles calls return the same list, so a pointer to it stays good
// across calls.
TEST_F(SelectFileTest, HeadlessNothingIsChosen) {
  dialog->FileName = "navrh.zof";
  dialog->GetFiles()->SetNextName("staré.zof");
  dialog->Result = true;
  dialog->DoIt();
  EXPECT_FALSE(dialog->Result);
  EXPECT_EQ(dialog->FileName, "navrh.zof");
  EXPECT_TRUE(Files().empty());
  EXPECT_EQ(dialog->GetFiles()->GetName(), "FILES");
  EXPECT_EQ(dialog->GetFiles(), dialog->GetFiles());
}

TEST_F(SelectFileTest, TheChooserIsAskedWithTheToolsSettings) {
  struct Row {
    const char* name;
    bool multi;
    std::vector<std::string> answer;
    bool result;
    std::string fileName;
    std::vector<std::string> files;
  };
  // An empty answer means cancelled: Result is false, FileName keeps the proposal and the list
  // ends up empty. With several files FileName takes the first one and the list holds them all, in
  // the order chosen.
  const std::vector<Row> rows = {
      {"cancelled", false, {}, false, "navrh.zof", {}},
      {"one file", false, {"/data/a.zof"}, true, "/data/a.zof", {"/data/a.zof"}},
      {"several files", true, {"/data/b.zof", "/data/c.ZOF"}, true, "/data/b.zof", {"/data/b.zof", "/data/c.ZOF"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new chooser for each row, so asked holds this row's question alone. It has to live until
    // DoIt returns, as the service is given its address.
    AnsweringFileChooser chooser;
    chooser.answers.push_back(row.answer);
    Services().Set<FileChooserService>(&chooser);
    dialog->Caption = "Vyberte skript";
    dialog->InitialDir = "/data";
    dialog->Filter = "Skripty|*.zof";
    dialog->FileName = "navrh.zof";
    dialog->MultiSelect = row.multi;
    // One dialog serves all rows; this old entry must be gone after the run, even when the
    // question is cancelled.
    dialog->GetFiles()->SetNextName("z minula.zof");
    dialog->DoIt();
    EXPECT_EQ(dialog->Result, row.result);
    EXPECT_EQ(dialog->FileName, row.fileName);
    EXPECT_EQ(Files(), row.files);
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].caption, "Vyberte skript");
    EXPECT_EQ(chooser.asked[0].directory, "/data");
    EXPECT_EQ(chooser.asked[0].filter, "Skripty|*.zof");
    EXPECT_EQ(chooser.asked[0].fileName, "navrh.zof");
    EXPECT_EQ(chooser.asked[0].multiSelect, row.multi);
    EXPECT_FALSE(chooser.asked[0].save);
  }
}

// With a host event set, its return value becomes Result and its changes to fileName reach
// FileName, also when it returns false. The chooser has an answer ready but must never be asked.
TEST_F(SelectFileTest, TheHostsEventTakesTheQuestionOver) {
  AnsweringFileChooser chooser;
  chooser.answers.push_back({"/jinam.zof"});
  Services().Set<FileChooserService>(&chooser);
  std::vector<std::string> seen;
  for (const bool answer : {true, false}) {
    SCOPED_TRACE(answer);
    Services().Set<SelectFileEventService>(
        [&](const std::string& caption, const std::string& directory, const std::string& filter,
            std::string& fileName) {
          // The arguments are copied before fileName is overwritten, as it is a reference and the
          // proposal would be lost.
          seen = {caption, directory, filter, fileName};
          fileName = "/host/vybraný.zof";
          return answer;
        });
    dialog->Caption = "Titulek";
    dialog->InitialDir = "/start";
    dialog->Filter = "Vše|*.*";
    dialog->FileName = "navrh.zof";
    // With the event in charge DoIt leaves the list alone, so it is emptied by hand; otherwise the
    // second round would find two entries.
    dialog->GetFiles()->FreeAll();
    dialog->GetFiles()->SetNextName("z minula.zof");
    dialog->DoIt();
    EXPECT_EQ(dialog->Result, answer);
    EXPECT_EQ(seen, (std::vector<std::string>{"Titulek", "/start", "Vše|*.*", "navrh.zof"}));
    // What the host set stays; the list is the host's business.
    EXPECT_EQ(dialog->FileName, "/host/vybraný.zof");
    EXPECT_EQ(Files(), std::vector<std::string>{"z minula.zof"});
  }
  EXPECT_TRUE(chooser.asked.empty());
}

// Drives the tool by its script names: the class is created without its leading T, and property
// values come back as text, such as "False" before the run and "2" for the count.
TEST_F(SelectFileTest, AScriptAsksAndReadsTheAnswer) {
  AnsweringFileChooser chooser;
  chooser.answers.push_back({"/data/první.zof", "/data/druhý.zof"});
  Services().Set<FileChooserService>(&chooser);
  ScriptWorld script;
  script.One("CREATEELEMENT(SelectFileDialog, dlg)");
  script.One("dlg.Filter = 'Skripty FENRAu|*.zof'");
  script.One("dlg.Caption = 'Vyberte skripty'");
  script.One("dlg.MultiSelect = 'True'");
  EXPECT_EQ(script.One("dlg.Result"), "False");
  script.One("dlg.DOIT()");
  EXPECT_EQ(script.One("dlg.Result"), "True");
  EXPECT_EQ(script.One("dlg.FileName"), "/data/první.zof");
  EXPECT_EQ(script.One("dlg.Files.Count"), "2");
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0].caption, "Vyberte skripty");
  EXPECT_TRUE(chooser.asked[0].multiSelect);
}

TEST_F(SelectFileTest, TheQtDialogShowsTheSettingsAndGivesTheChosenFile) {
  Services().Install(QtWidgetServices());
  // The process number in the name keeps test programs running at the same time out of each
  // other's folder.
  const fs::path folder = fs::temp_directory_path() / ("sulka-selectfile-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // The upper-case extension goes with the filter check below, where "*.zof" is widened to "*.zof
  // *.ZOF".
  const fs::path file = folder / "MAPA.ZOF";
  std::ofstream(file) << "x";
  dialog->Caption = "Vyberte skript";
  dialog->InitialDir = folder.string();
  dialog->Filter = "Skripty|*.zof";
  QString title, shownFolder;
  QStringList filters;
  bool answered = false;
  // The dialog runs its own loop: a timer looks for it until it is shown.
  QTimer timer;
  timer.setInterval(20);
  // DoIt blocks until the dialog closes, so the answer must come from inside the dialog's loop.
  // Every 20 ms this looks for an active modal file dialog, notes its settings, picks the file and
  // accepts. The captured locals are declared before the timer and so outlive it.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // Before the dialog is up there is nothing to do; once it has been answered, a late tick must
    // not accept it a second time.
    if (!shown || answered) return;
    answered = true;
    title = shown->windowTitle();
    shownFolder = shown->directory().absolutePath();
    filters = shown->nameFilters();
    shown->selectFile(QString::fromStdString(file.string()));
    // accept is protected in QFileDialog but public in QDialog, hence the cast; the call is
    // virtual, so the file dialog's own version still runs.
    static_cast<QDialog*>(shown)->accept();
  });
  timer.start();
  dialog->DoIt();
  timer.stop();
  EXPECT_TRUE(answered);
  EXPECT_TRUE(dialog->Result);
  EXPECT_EQ(dialog->FileName, file.string());
  EXPECT_EQ(Files(), std::vector<std::string>{file.string()});
  EXPECT_EQ(title.toStdString(), "Vyberte skript");
  EXPECT_EQ(shownFolder.toStdString(), fs::canonical(folder).string());
  EXPECT_EQ(filters, QStringList{"Skripty (*.zof *.ZOF)"});
  fs::remove_all(folder);
}

}  // namespace
}  // namespace sulka::testing
