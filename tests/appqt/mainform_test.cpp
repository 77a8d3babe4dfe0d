// The main window under the offscreen platform: its fixed menu and buttons
// post their codes to the window's tool, closing becomes a quit request,
// the file dialogs are set up for projects and scripts, the window keeps
// its place in the options file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLabel>
#include <QStatusBar>
#include <QStatusTipEvent>

#include "app/maintool/mainwindow.h"
#include "app/qt/mainform.h"
#include "app/qt/mapview.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/base/paths.h"
#include "core/files/inifile.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "platform/ui.h"
#include "forestdata/codelists/tables/transfer.h"
#include "forestdata/inventory/transfer/dialogs.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestmodel/forestunits.h"
#include "platform/services.h"
#include "support/platform/headlessservices.h"
#include "support/qt/filedialogstart.h"

namespace sulka {
namespace {

// One message as the tool saw it. The text is a copy, while sender, receiver and data are bare
// addresses: the tests compare them with known elements and do not look inside, so a Note owns
// nothing.
struct Note {
  int32_t code;
  std::string text;
  TElement* sender;
  TElement* receiver;
  TElement* data;
};

// Remembers the messages it is given.
class TWindowNoteTool : public TTechnology {
  SULKA_CLASS(TWindowNoteTool, TTechnology)
 public:
  TWindowNoteTool() = default;
  std::vector<Note> notes;
  // Appends a note in the order of arrival and marks the message handled whatever its code. The
  // message itself is neither freed nor replaced, so it stays with the caller.
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    auto* t = msg->As<TFenraTextMessage>();
    // A message that is no TFenraTextMessage is noted with "-", which keeps it apart from a text
    // message whose text is empty.
    notes.push_back({msg->Message, t ? t->Text : std::string("-"), msg->GetSender(), msg->GetReceiver(),
                     msg->GetData()});
    handled = true;
  }
};
SULKA_DEFINE_CLASS(TWindowNoteTool, "T_Tests") {}

// Gives each test a world with two recording tools: main is the world's main tool, tool is the one
// handed to the window. A message noted by main has therefore gone past the window's own tool. The
// window posts through the pump, so a test reads its notes with Taken(), or calls Deliver() before
// it looks at them.
class MainFormTest : public ::testing::Test {
 protected:
  // The world gets main through SetMainTool, but tool is handed to nobody here, which is why
  // TearDown frees tool itself and leaves main alone.
  void SetUp() override {
    world = new TWorld();
    main = new TWindowNoteTool();
    world->SetMainTool(main);
    tool = new TWindowNoteTool();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep tests that run side by side out of each other's
    // folder. An id can come round again, so a folder left by an earlier run is removed before the
    // new one is made.
    tmp = std::filesystem::temp_directory_path() /
          ("sulka-mainform-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp);
  }
  // Messages still queued name tool as their receiver, so they are delivered while it exists. The
  // second delivery, after the world is gone, empties the pump of anything the freeing itself may
  // have queued.
  void TearDown() override {
    Deliver();
    tool->Free();
    world->Free();
    Deliver();
    std::filesystem::remove_all(tmp);
  }
  // Posting only queues a message; it reaches HandleMessage when the pump runs. A check that
  // nothing was posted proves nothing without this call before it.
  void Deliver() { services.pump.ProcessMessages(); }
  // The messages the tool got since the last call.
  std::vector<Note> Taken() {
    Deliver();
    // A vector that was moved from is valid but its content is unspecified, so the clear() below
    // is what makes the next Taken() start from nothing.
    std::vector<Note> n = std::move(tool->notes);
    tool->notes.clear();
    return n;
  }
  MainWindowSetup Setup(const std::string& optionsFile = {}) { return {tool, optionsFile}; }

  // Declared before services, so it is built first and destroyed last, after the headless services
  // have gone.
  testing::FileDialogStartKept dialogStart;
  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TWindowNoteTool* main = nullptr;
  TWindowNoteTool* tool = nullptr;
  std::filesystem::path tmp;
};

// The actions are compared by object name as whole lists, so a missing, added or moved command
// fails. A separator would count too: it is an action of the menu and would appear as an empty
// name.
TEST_F(MainFormTest, TheMenuHoldsTheFixedCommandsInOrder) {
  TMainForm form(Setup());
  struct Menu {
    const char* title;
    std::vector<std::string> actions;
  };
  const std::vector<Menu> expected = {
      {"&Soubor", {"a_OpenProject", "a_Exit"}},
      {"&Zobrazení",
       {"a_ZOF", "a_WorldModel", "a_ToolModel", "a_ObjectModel", "a_SilentZof", "a_MapWindow", "a_StatusBar", "a_Protocol"}},
      {"&Model",
       {"a_ForestModel", "a_UpperLevelModel", "a_FellingModel", "a_HatchingModel", "a_ForestTypeModel",
        "a_DistrictModel", "a_ParcelModel", "a_SyncForest", "a_SyncParcels", "a_SyncOwners", "a_ForestUnit",
        "a_ImportXML", "a_ExportZUD"}},
      {"&Nastavení", {"a_Options"}},
  };
  const QList<QAction*> menus = form.menuBar()->actions();
  // The loop below indexes menus by the expected rows, so a shorter menu bar has to end the test
  // here instead of reading past the list.
  ASSERT_EQ(menus.size(), static_cast<qsizetype>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].title);
    EXPECT_EQ(menus[i]->text().toStdString(), expected[i].title);
    std::vector<std::string> names;
    // A title without a drop-down menu leaves names empty and so fails the comparison, without a
    // null menu being used.
    if (QMenu* m = menus[i]->menu())
      for (QAction* a : m->actions()) names.push_back(a->objectName().toStdString());
    EXPECT_EQ(names, expected[i].actions);
  }
}

// The three explorer commands share one code and differ only in the element they carry, so the
// data is what tells them apart. For example Ctrl+T must post OpenExplorer with tool as its data,
// and Ctrl+W the same code with world.
TEST_F(MainFormTest, EachMenuCommandPostsItsCodeToTheTool) {
  TMainForm form(Setup());
  enum class Data { None, World, Tool, ObjectModel };
  struct Row {
    const char* action;
    const char* caption;
    const char* key;
    MessageCode code;
    Data data;
  };
  const Row rows[] = {
      {"a_OpenProject", "&Otevřít Projekt QARu", "", MessageCode::OpenProject, Data::None},
      {"a_Exit", "&Konec aplikace", "", MessageCode::Close, Data::None},
      {"a_WorldModel", "Struktura světa", "Ctrl+W", MessageCode::OpenExplorer, Data::World},
      {"a_ToolModel", "Struktura nástrojů", "Ctrl+T", MessageCode::OpenExplorer, Data::Tool},
      {"a_ObjectModel", "Struktura objektového modelu", "Ctrl+O", MessageCode::OpenExplorer, Data::ObjectModel},
      {"a_Options", "Vlastnosti aplikace", "", MessageCode::ApplicationOptions, Data::None},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action);
    QAction* action = form.Action(row.action);
    EXPECT_NE(action, nullptr);
    // A missing action fails its own row and the loop goes on, so one run reports every broken
    // command. The same holds for the count of notes below, which guards notes[0].
    if (!action) continue;
    EXPECT_EQ(action->text().toStdString(), row.caption);
    // For the rows with an empty key this compares with an empty QKeySequence, so those commands
    // must have no shortcut at all.
    EXPECT_EQ(action->shortcut(), QKeySequence(row.key));
    action->trigger();
    const std::vector<Note> notes = Taken();
    EXPECT_EQ(notes.size(), 1u);
    if (notes.size() != 1) continue;
    TElement* data = nullptr;
    if (row.data == Data::World) data = world;
    if (row.data == Data::Tool) data = tool;
    if (row.data == Data::ObjectModel) data = world->GetObjectModel();
    EXPECT_EQ(notes[0].code, CodeOf(row.code));
    EXPECT_EQ(notes[0].sender, tool);
    EXPECT_EQ(notes[0].receiver, tool);
    EXPECT_EQ(notes[0].data, data);
  }
  EXPECT_TRUE(main->notes.empty()) << "nothing goes past the window's tool";
}

// The editor's item asks the window's tool for a script editor (message 87),
// which the program's window hook opens.
TEST_F(MainFormTest, TheScriptEditorItemAsksForAnEditor) {
  TMainForm form(Setup());
  QAction* action = form.Action("a_ZOF");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text().toStdString(), "Editor jazyka ZOF");
  EXPECT_EQ(action->shortcut(), QKeySequence("Ctrl+E"));
  EXPECT_TRUE(action->isEnabled());
  action->trigger();
  std::vector<Note> notes = Taken();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].code, CodeOf(MessageCode::ScriptDialog));
  EXPECT_EQ(notes[0].receiver, tool);
  EXPECT_EQ(notes[0].data, nullptr);
}

// With the tool taken away the commands must not fall back on the world's main tool, so both lists
// of notes are checked, after a delivery that would bring out anything queued.
TEST_F(MainFormTest, ACommandWithoutAToolPostsNothing) {
  TMainForm form(Setup());
  form.SetTool(nullptr);
  for (const char* name : {"a_OpenProject", "a_Exit", "a_Options"}) form.Action(name)->trigger();
  Deliver();
  EXPECT_TRUE(tool->notes.empty());
  EXPECT_TRUE(main->notes.empty());
}

// RunFileDialog takes the place of the modal dialog: it notes which dialog was opened and where,
// selects the script if the row says so, and answers whether the user accepted. It captures accept
// by reference, so each row steers it by setting the variable before the trigger.
TEST_F(MainFormTest, TheSilentScriptRunAsksForAScriptAndPostsItsName) {
  TMainForm form(Setup());
  const std::string script = (tmp / "běh.zof").string();
  std::ofstream(script) << "// nic\n";
  form.SetScriptFolder(tmp.string());
  QFileDialog* asked = nullptr;
  std::string startedIn;
  bool accept = false;
  form.RunFileDialog = [&](QFileDialog& d) {
    asked = &d;
    startedIn = d.directory().absolutePath().toStdString();
    if (accept) d.selectFile(QString::fromStdString(script));
    return accept;
  };
  struct Row {
    const char* name;
    bool accept;
    std::vector<std::string> posted;
  };
  const Row rows[] = {
      {"cancelled", false, {}},
      {"chosen", true, {script}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    accept = row.accept;
    // Reset for each row, so the second row cannot pass on the dialog seen in the first. The
    // cancelled row expects the dialog too: it is opened, and just the posting is left out.
    asked = nullptr;
    form.Action("a_SilentZof")->trigger();
    EXPECT_EQ(asked, form.OpenZOF());
    EXPECT_EQ(startedIn, tmp.string());
    std::vector<std::string> posted;
    for (const Note& n : Taken()) {
      EXPECT_EQ(n.code, CodeOf(MessageCode::RunScriptFile));
      EXPECT_EQ(n.receiver, tool);
      posted.push_back(n.text);
    }
    EXPECT_EQ(posted, row.posted);
  }
}

// The command is a toggle that starts checked, so the first trigger must hide the bar and the
// second show it again, with the check mark following. The work is done inside the window, hence
// no message.
TEST_F(MainFormTest, TheStatusBarCommandShowsAndHidesTheBarAndPostsNothing) {
  TMainForm form(Setup());
  // A child widget counts as visible only when its window is shown, so without this the bar would
  // be reported hidden from the start.
  form.show();
  QAction* action = form.Action("a_StatusBar");
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(action->isCheckable());
  EXPECT_TRUE(action->isChecked());
  EXPECT_TRUE(form.statusBar()->isVisible());
  for (bool visible : {false, true}) {
    SCOPED_TRACE(visible);
    action->trigger();
    EXPECT_EQ(action->isChecked(), visible);
    EXPECT_EQ(form.statusBar()->isVisible(), visible);
  }
  EXPECT_TRUE(Taken().empty());
  form.SetStatusText("Inicializace O.K.");
  EXPECT_EQ(form.StatusText(), "Inicializace O.K.");
}

// close() answers whether the window really closed. While CanClose is false it answers false, the
// window stays visible and the tool gets one Close message; once closing is allowed the window
// goes and nothing is posted. Each row has a window of its own, so no state is carried over.
TEST_F(MainFormTest, ClosingTheWindowBecomesAQuitRequestWhileItMayNotClose) {
  struct Row {
    const char* name;
    bool canClose;
    bool closed;
    std::vector<int32_t> posted;
  };
  const Row rows[] = {
      {"closing left to the tool", false, false, {CodeOf(MessageCode::Close)}},
      {"closing allowed", true, true, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TMainForm form(Setup());
    form.SetCanClose(row.canClose);
    EXPECT_EQ(form.CanClose(), row.canClose);
    // Shown first, so that the check of isVisible() after close() tells a window that stayed from
    // one that was never there.
    form.show();
    EXPECT_EQ(form.close(), row.closed);
    EXPECT_EQ(form.isVisible(), !row.closed);
    std::vector<int32_t> posted;
    for (const Note& n : Taken()) {
      posted.push_back(n.code);
      EXPECT_EQ(n.receiver, tool);
    }
    EXPECT_EQ(posted, row.posted);
  }
}

// The folder is set before the form is built because the form settles the export button's state as
// it is constructed. With no script under tmp, ButEXPXML is there but disabled, while the other
// buttons do not depend on it.
TEST_F(MainFormTest, TheButtonsOfTheTransferProceduresArePlaced) {
  // The program's folder holds no script for the XML export.
  SetDataFolder(tmp.string());
  TMainForm form(Setup());
  struct Row {
    const char* name;
    const char* caption;
    bool enabled;
  };
  const Row rows[] = {
      {"ButtonMuj", "Jen zobrazi a uloží FormNact", true},
      {"Button2", "Nacte z qaru do kevu", true},
      {"Button3", "Překryv s LT a vypis můj", true},
      {"Button4", "Překryv s PAR", true},
      {"ButEXPXML", "Export  XML", false},
      {"ButSest", "Sestavy", true},
      {"ButNactOchrPrir", "Načte z qaru do kevu ochranu přírody", true},
      {"Button5", "Překryv s USES", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QPushButton* b = form.Button(row.name);
    EXPECT_NE(b, nullptr);
    if (!b) continue;
    EXPECT_EQ(b->text().toStdString(), row.caption);
    EXPECT_EQ(b->isEnabled(), row.enabled);
  }
  EXPECT_NE(form.Memo1(), nullptr);
  EXPECT_NE(form.Gauge1(), nullptr);
  EXPECT_NE(form.Edit1(), nullptr);
  // The folder is set through a free function and outlives the form, so it is cleared for the
  // tests that follow. The checks above use EXPECT and continue, so a failing row does not skip
  // this line.
  SetDataFolder("");
}

TEST_F(MainFormTest, TheXmlExportClearsTheLogAndRunsItsScript) {
  // The button is there to be pressed once its script is installed.
  SetDataFolder(tmp.string());
  std::filesystem::create_directories(tmp / "QAR/xml");
  std::ofstream(tmp / "QAR/xml/ZAZ to XML Preparing.zof") << "// nic\n";
  TMainForm form(Setup());
  // The button keeps the state it got in the constructor: the folder is cleared again before the
  // checks, and the button must still be enabled and post its script.
  SetDataFolder("");
  EXPECT_TRUE(form.Button("ButEXPXML")->isEnabled());
  // Text is put in first, so that the empty log after the click shows it was cleared and was not
  // merely never written.
  form.Memo1()->setPlainText("stará zpráva");
  form.Button("ButEXPXML")->click();
  EXPECT_TRUE(form.Memo1()->toPlainText().isEmpty());
  const std::vector<Note> notes = Taken();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].code, CodeOf(MessageCode::RunScriptFile));
  // The script goes out as a name relative to the data folder, with backslashes, though the file
  // above was made with forward slashes. The window does not turn it into a full path; that is
  // left to the receiver.
  EXPECT_EQ(notes[0].text, "QAR\\xml\\ZAZ to XML Preparing.zof");
  EXPECT_EQ(notes[0].receiver, tool);
}

// The transfer panel: the Qar check, the transfer choice and the overlay
// steps. The transfer runs themselves are tested with the inventory.
class TransferPanelTest : public MainFormTest {
 protected:
  // The base class runs first because it makes tmp, which then serves as the inventory's program
  // folder. The folder is passed with a trailing slash.
  void SetUp() override {
    MainFormTest::SetUp();
    SetInventoryProgramFolder(tmp.string() + "/");
  }
  void TearDown() override {
    SetInventoryProgramFolder("");
    // PozadovaneNacteni() hands out the shared choice by reference, and tests change it. saved was
    // copied when the fixture was constructed, before the test body could touch it, so this gives
    // the next test the choice as it was.
    PozadovaneNacteni() = saved;
    MainFormTest::TearDown();
  }
  // A forest map in the world's object model: "DATA" -> "LHC".
  void AddMap() {
    // The new elements are hung under their parents and the fixture keeps no pointer to them, so a
    // test must not free them. DATA goes into the object model, as that is where the transfers
    // look for it.
    auto* data = new TOwnerEntity();
    data->SetName("DATA");
    world->GetObjectModel()->SetNextElement(data);
    auto* forest = new Tgis_ForestModel();
    forest->SetName("LHC");
    data->SetNextElement(forest);
    forest->FindOrCreateSkupinaByPath(1, 1, 1, "a", "1", "1");
  }
  // One entry for each line of the log. Splitting an empty text still gives one empty string, so
  // an empty log comes back as {""} and not as an empty vector; tests for an empty log therefore
  // ask the Memo1 text itself.
  std::vector<std::string> Memo(TMainForm& form) {
    std::vector<std::string> lines;
    for (const QString& l : form.Memo1()->toPlainText().split('\n')) lines.push_back(l.toStdString());
    return lines;
  }
  // Counts the units hanging directly under the object model, without going deeper. The test for
  // null comes first, so an empty place among the children adds 0.
  int Units() {
    int n = 0;
    for (TElement* e : world->GetObjectModel()->Children()) n += e && e->Is<TLesniCelek>();
    return n;
  }
  TPozadovaneNacteni saved = PozadovaneNacteni();
};

// No map is added, so the object model has no DATA. The log must then equal the one message
// exactly, which also shows that the old text was cleared; no unit is made, and the user is told
// in the log and not by a message box.
TEST_F(TransferPanelTest, WithoutAQarProjectTheTransfersSaySoAndStop) {
  TMainForm form(Setup());
  for (const char* button : {"Button2", "ButSest", "ButNactOchrPrir"}) {
    SCOPED_TRACE(button);
    form.Memo1()->setPlainText("stará zpráva");
    form.Button(button)->click();
    EXPECT_EQ(Memo(form), std::vector<std::string>{" Element DATA v objectmodelu nenalezen Pravděpodobně není načten "
                                                   "projekt QARu. Otvírá se na liště - Soubor/Otevřít pojekt QARu"});
  }
  EXPECT_EQ(Units(), 0);
  EXPECT_TRUE(services.ui.shown.empty());
}

// Follows the choice from file to dialog and back. The file holds PLOCHAdoPlocha0PSK, the dialog
// must show it ticked, the user adds VYMERAdoVymeraPSK and presses OK, and the file must then hold
// both.
TEST_F(TransferPanelTest, TheChoiceAloneLoadsAndSavesTheChosenValues) {
  // The choice file named in gmr.ini; the user ticks one more value.
  const std::string file = (tmp / "volba.ncl").string();
  {
    // The ini file is written in a block of its own, so this object is gone before the form reads
    // the file and later code opens it afresh.
    IniFile gmr((tmp / "gmr.ini").string());
    gmr.WriteString("DATABASE", "Soubor_Nastaveni_nacteni_z_QARU", file);
    gmr.Save();
  }
  TPozadovaneNacteni stored;
  stored.Include(SPozadovaneNacteniZQaru::PLOCHAdoPlocha0PSK);
  SavePozadovaneNacteni(file, stored);
  // The choice in memory is emptied after the file is stored, so a ticked box in the dialog can
  // come only from reading the file.
  PozadovaneNacteni().Clear();
  bool shownTicked = false;
  // Stands in for the user at the dialog: it notes whether the stored value came up ticked, clicks
  // one more box and confirms.
  Services().Set<TransferChoiceRunService>([&](TFSPPolNactQAR& d) {
    shownTicked = d.Checked(SPozadovaneNacteniZQaru::PLOCHAdoPlocha0PSK);
    d.ClickBox(SPozadovaneNacteniZQaru::VYMERAdoVymeraPSK);
    d.OK();
  });
  TMainForm form(Setup());
  form.Memo1()->setPlainText("stará zpráva");
  form.Button("ButtonMuj")->click();
  EXPECT_TRUE(shownTicked);
  EXPECT_TRUE(form.Memo1()->toPlainText().isEmpty());
  const TPozadovaneNacteni now = ReadPozadovaneNacteni(file);
  EXPECT_TRUE(now.Contains(SPozadovaneNacteniZQaru::PLOCHAdoPlocha0PSK));
  EXPECT_TRUE(now.Contains(SPozadovaneNacteniZQaru::VYMERAdoVymeraPSK));
  // Without the key the file lies in the program folder.
  std::filesystem::remove(tmp / "gmr.ini");
  // The same press without gmr.ini: the choice is saved as NactQAR.NCL in the program folder, and
  // that full path is written into a new gmr.ini under the same key, so the next press finds it
  // there.
  form.Button("ButtonMuj")->click();
  EXPECT_TRUE(std::filesystem::exists(tmp / "NactQAR.NCL"));
  EXPECT_EQ(IniFile((tmp / "gmr.ini").string()).ReadString("DATABASE", "Soubor_Nastaveni_nacteni_z_QARU", ""),
            (tmp / "NactQAR.NCL").string());
}

// The dialog is closed without a selection or OK, so the log stays empty. The one unit counted
// comes from the press itself, since AddMap puts only DATA into the object model; closing the
// dialog does not take the unit back.
TEST_F(TransferPanelTest, TheProtectionTransferWithNothingChosenDoesNothingMore) {
  AddMap();
  Services().Set<NatureProtectionRunService>([](TFSpNactQarOchrPrir& f) { f.Close(); });
  TMainForm form(Setup());
  form.Button("ButNactOchrPrir")->click();
  EXPECT_TRUE(form.Memo1()->toPlainText().isEmpty());
  EXPECT_EQ(Units(), 1);
  EXPECT_TRUE(services.ui.shown.empty());
}

TEST_F(TransferPanelTest, AnOverlayThatMakesNoContainerIsSaid) {
  // No Kev source is set up and nobody answers its folder choice, so the
  // transfer after the overlay ends there; the overlay's lines come first,
  // without a closing line that would say it was made.
  AddMap();
  // With DATA in place the press gets as far as this dialog. Selecting an entry before OK is what
  // sets the run apart from the test above and sends it on to the overlay.
  Services().Set<NatureProtectionRunService>([](TFSpNactQarOchrPrir& f) {
    f.Select(0);
    f.OK();
  });
  TMainForm form(Setup());
  form.Button("ButNactOchrPrir")->click();
  const std::vector<std::string> memo = Memo(form);
  EXPECT_EQ(memo, (std::vector<std::string>{" - Tvorba překryvu ", " ! Překryv nebyl vytvořen !",
                                            " ! Ukončeno: Adresář dat kevu nebyl vybrán."}));
  EXPECT_TRUE(services.ui.shown.empty());
}

// Each row names a dialog the form built in advance, so the settings are checked without opening
// one. A null title means that the title is not checked in that row.
TEST_F(MainFormTest, TheFileDialogsAreSetUpForProjectsAndScripts) {
  TMainForm form(Setup());
  struct Row {
    const char* name;
    QFileDialog* dialog;
    QFileDialog::AcceptMode mode;
    QFileDialog::FileMode files;
    const char* filter;
    const char* suffix;
    const char* title;
  };
  const Row rows[] = {
      {"OpenDialog", form.OpenDialog(), QFileDialog::AcceptOpen, QFileDialog::ExistingFile,
       "Projekty FENRA (*.fpr *.FPR)", "", nullptr},
      {"SaveDialog", form.SaveDialog(), QFileDialog::AcceptSave, QFileDialog::AnyFile,
       "Projekty FENRA (*.fpr *.FPR)", "FPR", nullptr},
      {"OpenZOF", form.OpenZOF(), QFileDialog::AcceptOpen, QFileDialog::ExistingFile,
       "Skripty FENRAu (*.zof *.ZOF)", "", "Vyberte skript pro Spuštění"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.dialog->acceptMode(), row.mode);
    EXPECT_EQ(row.dialog->fileMode(), row.files);
    EXPECT_EQ(row.dialog->nameFilters(), QStringList{row.filter});
    EXPECT_EQ(row.dialog->defaultSuffix().toStdString(), row.suffix);
    if (row.title) {
      EXPECT_EQ(row.dialog->windowTitle().toStdString(), row.title);
    }
    // Overwriting an existing project is asked first.
    EXPECT_FALSE(row.dialog->testOption(QFileDialog::DontConfirmOverwrite));
  }
}

// The hook records what each dialog was set to when it would have opened. A cancelled dialog must
// answer an empty name, a chosen one the full path, and in either case the caller just gets the
// answer: no message is posted.
TEST_F(MainFormTest, TheProjectDialogsAnswerTheChosenFileOrNothing) {
  TMainForm form(Setup());
  const std::string project = (tmp / "Vranov.FPR").string();
  std::ofstream(project) << "FNR0";
  bool accept = false;
  std::string startedIn;
  QStringList filters;
  form.RunFileDialog = [&](QFileDialog& d) {
    startedIn = d.directory().absolutePath().toStdString();
    filters = d.nameFilters();
    if (accept) d.selectFile(QString::fromStdString(project));
    return accept;
  };
  const QStringList projects{"Projekty FENRA (*.fpr *.FPR)"};
  struct Row {
    const char* name;
    bool save;
    const char* filter;
    bool accept;
    std::string answer;
    QStringList filters;
  };
  // The order matters, as the rows share one form. A filter is passed as "caption|pattern", so
  // "Vše|*.*" must become "Vše (*.*)"; the row after it passes none and expects that same filter
  // still in the open dialog. The save rows see the project filter again because SaveDialog is a
  // separate dialog.
  const Row rows[] = {
      {"open, cancelled", false, "Projekty FENRA (*.FPR)|*.fpr", false, "", projects},
      {"open, chosen", false, "Projekty FENRA (*.FPR)|*.fpr", true, project, projects},
      {"open with another filter", false, "Vše|*.*", true, project, {"Vše (*.*)"}},
      {"open without a filter keeps the dialog's", false, "", true, project, {"Vše (*.*)"}},
      {"save, cancelled", true, "", false, "", projects},
      {"save, chosen", true, "", true, project, projects},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    accept = row.accept;
    // Cleared for each row, so a call that never reached the dialog would fail the folder check
    // instead of passing on the previous row's value.
    startedIn.clear();
    const std::string answer = row.save ? form.ChooseProjectToSave(tmp.string(), "Vranov.FPR")
                                        : form.ChooseProjectFile(tmp.string(), row.filter);
    EXPECT_EQ(answer, row.answer);
    EXPECT_EQ(startedIn, tmp.string());
    EXPECT_EQ(filters, row.filters);
  }
  EXPECT_TRUE(Taken().empty());
}

TEST_F(MainFormTest, TheWindowTakesItsPlaceFromTheOptionsFile) {
  struct Row {
    const char* name;
    const char* ini;  // nullptr: no file
    int left, top, width, height;
  };
  // A form without an options file gives the built-in place, which the rows below use for whatever
  // the file does not say. Each key falls back by itself: in the last row Left 30 and Width 500
  // are taken, while the absent Top and the unreadable Height "vysoko" keep the design's values.
  TMainForm design(Setup());
  const QRect d(design.x(), design.y(), design.width(), design.height());
  const Row rows[] = {
      {"no options file", nullptr, d.x(), d.y(), d.width(), d.height()},
      {"no section MainForm", "[Options]\r\nLeft=5\r\n", d.x(), d.y(), d.width(), d.height()},
      {"the whole place", "[MainForm]\r\nLeft=10\r\nTop=20\r\nWidth=600\r\nHeight=400\r\n", 10, 20, 600, 400},
      {"a part, and a value that is no number", "[MainForm]\r\nLeft=30\r\nWidth=500\r\nHeight=vysoko\r\n", 30, d.y(),
       500, d.height()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = (tmp / "sulka.INI").string();
    // A form can write its place when it is destroyed, so the previous row may have left a file
    // behind. Removing it keeps a row with a null ini truly without one, wherever it stands in the
    // table.
    std::filesystem::remove(file);
    // The stream is a temporary, so the text is flushed and the file closed at the end of this
    // statement, before the form reads it. Binary mode keeps the \r\n as written.
    if (row.ini) std::ofstream(file, std::ios::binary) << row.ini;
    // Nothing is written while the form lives.
    TMainForm form({tool, file});
    EXPECT_EQ(QRect(form.x(), form.y(), form.width(), form.height()),
              QRect(row.left, row.top, row.width, row.height));
  }
}

// The rows are measured from the screen the platform reports, so they hold for any screen size.
// Moving is not enough in the last one: a window twice as wide and high as the screen must be made
// smaller too.
TEST_F(MainFormTest, AWindowPlacedBeyondTheScreenComesBackOnIt) {
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  struct Row {
    const char* name;
    int left, top, width, height;
  } rows[] = {
      {"right of and below the screen", room.right() + 500, room.bottom() + 400, 300, 200},
      {"left of and above the screen", -2000, -1500, 300, 200},
      {"larger than the screen", 0, 0, room.width() * 2, room.height() * 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = (tmp / "sulka.INI").string();
    std::ofstream(file, std::ios::binary) << "[MainForm]\r\nLeft=" << row.left << "\r\nTop=" << row.top
                                          << "\r\nWidth=" << row.width << "\r\nHeight=" << row.height << "\r\n";
    TMainForm form({tool, file});
    // contains() asks for the whole rectangle, so a window with a part still off the screen fails.
    EXPECT_TRUE(room.contains(QRect(form.x(), form.y(), form.width(), form.height())))
        << form.x() << "," << form.y() << " " << form.width() << "x" << form.height();
  }
}

TEST_F(MainFormTest, TheWindowWritesItsPlaceWhenItIsDestroyed) {
  const std::string file = (tmp / "sulka.INI").string();
  std::ofstream(file, std::ios::binary) << "[Options]\r\nLOG=1\r\n";
  {
    // The block ends the form's life, and its destructor is what writes the place. The file can be
    // read for Left, Top, Width and Height only after that; the window need not have been shown.
    TMainForm form({tool, file});
    form.move(33, 44);
    form.resize(640, 480);
  }
  IniFile ini(file);
  struct Row {
    const char* key;
    const char* value;
  };
  const Row rows[] = {{"Left", "33"}, {"Top", "44"}, {"Width", "640"}, {"Height", "480"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    // The default "-" tells a key that was never written from one with a wrong value.
    EXPECT_EQ(ini.ReadString("MainForm", row.key, "-"), row.value);
  }
  EXPECT_EQ(ini.ReadString("Options", "LOG", "-"), "1") << "other sections stay";
  // The next window stands where the last one was left.
  TMainForm next({tool, file});
  EXPECT_EQ(QRect(next.x(), next.y(), next.width(), next.height()), QRect(33, 44, 640, 480));
}

// The folder chybí does not exist, so the destructor has nowhere to write. It must neither make
// the folder nor bother the user with a message.
TEST_F(MainFormTest, AnOptionsFileThatCannotBeWrittenIsLeftAlone) {
  const std::string file = (tmp / "chybí" / "sulka.INI").string();
  { TMainForm form({tool, file}); }
  EXPECT_FALSE(std::filesystem::exists(tmp / "chybí"));
  EXPECT_TRUE(services.ui.shown.empty());
}

// These commands post the same code and differ only in the text. The name goes out with $SCRIPT
// still in it, for example $SCRIPT\Mapa_Okno.zof for the map window, so the window does no
// resolving of its own.
TEST_F(MainFormTest, TheScriptItemsRunTheirScripts) {
  TMainForm form(Setup());
  struct Row {
    const char* action;
    const char* caption;
    const char* script;
  };
  for (const Row& r : {Row{"a_MapWindow", "Okno mapy", "$SCRIPT\\Mapa_Okno.zof"},
                       Row{"a_ForestModel", "Lesní model z vrstev", "$SCRIPT\\Model_Lesy.zof"},
                       Row{"a_UpperLevelModel", "Vyšší jednotky z vrstev", "$SCRIPT\\Model_Vyssi.zof"},
                       Row{"a_FellingModel", "Těžba z vrstev", "$SCRIPT\\Model_Tezba.zof"},
                       Row{"a_HatchingModel", "Šrafy z vrstev", "$SCRIPT\\Model_Srafy.zof"},
                       Row{"a_ForestTypeModel", "Lesní typy z vrstev", "$SCRIPT\\Model_Typy.zof"},
                       Row{"a_DistrictModel", "Revíry z vrstev", "$SCRIPT\\Model_Reviry.zof"},
                       Row{"a_ParcelModel", "Model parcel z vrstev", "$SCRIPT\\Model_Parcely.zof"},
                       Row{"a_SyncForest", "Synchronizace lesa s tabulkou", "$SCRIPT\\Model_SynchroLes.zof"},
                       Row{"a_SyncParcels", "Synchronizace parcel s tabulkou", "$SCRIPT\\Model_SynchroParcely.zof"},
                       Row{"a_SyncOwners", "Synchronizace majitelů s tabulkou", "$SCRIPT\\Model_SynchroMajitele.zof"},
                       Row{"a_ImportXML", "Import lesního plánu z XML", "$SCRIPT\\Model_ImportXML.zof"},
                       Row{"a_ExportZUD", "Export pro ZUD", "$SCRIPT\\Export_ZUD.zof"}}) {
    SCOPED_TRACE(r.action);
    QAction* action = form.Action(r.action);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text().toStdString(), r.caption);
    action->trigger();
    const std::vector<Note> notes = Taken();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, CodeOf(MessageCode::RunScriptFile));
    EXPECT_EQ(notes[0].text, r.script);
    EXPECT_EQ(notes[0].receiver, tool);
  }
}

// A hint covers the status text only for as long as it lasts: after its end the earlier text must
// be back, not an empty bar. It is tried by both ways a hint can arrive, a status tip event and
// the mouse entering a button that has a tool tip.
TEST_F(MainFormTest, HintsShowInTheStatusBar) {
  TMainForm form(Setup());
  form.SetStatusText("Inicializace O.K.");
  struct Row {
    const char* name;
    std::function<void()> hint;
    std::function<void()> end;
  };
  QPushButton* button = form.Button("Button2");
  button->setToolTip("Tip tlačítka");
  // Has no parent and no tie to the form, so a tip sent to it reaches the status bar only if the
  // form listens to the whole application.
  QWidget other;
  const Row rows[] = {
      {"a status tip of any window",
       [&] {
         QStatusTipEvent e("Tip tlačítka");
         QApplication::sendEvent(&other, &e);
       },
       [&] {
         QStatusTipEvent e("");
         QApplication::sendEvent(&other, &e);
       }},
      {"a control's tool tip",
       [&] {
         QEvent e(QEvent::Enter);
         QApplication::sendEvent(button, &e);
       },
       [&] {
         QEvent e(QEvent::Leave);
         QApplication::sendEvent(button, &e);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.hint();
    // Read from the label itself, so the check is on what the user sees.
    EXPECT_EQ(form.findChild<QLabel*>("StatusText")->text().toStdString(), "Tip tlačítka");
    row.end();
    EXPECT_EQ(form.findChild<QLabel*>("StatusText")->text().toStdString(), "Inicializace O.K.");
  }
}

TEST_F(MainFormTest, QtsOwnTextsAreCzech) {
  ASSERT_TRUE(LoadQtCzechTranslations()) << "qtbase_cs.qm is missing (qt6-translations-l10n)";
  struct Row {
    const char* context;
    const char* english;
    const char* czech;
  } rows[] = {
      {"QPlatformTheme", "&Yes", "&Ano"},     {"QPlatformTheme", "&No", "&Ne"},
      {"QPlatformTheme", "Cancel", "Storno"}, {"QFileDialog", "&Open", "&Otevřít"},
      {"QPrintDialog", "&Print", "&Tisk"},
  };
  // translate() gives back the English source when it finds no translation, so a missing one shows
  // up here as the English text.
  for (const Row& row : rows)
    EXPECT_EQ(QCoreApplication::translate(row.context, row.english).toStdString(), row.czech) << row.english;
}

TEST_F(MainFormTest, TheCaptionNamesTheProgramAndItsVersion) {
  TMainForm form(Setup());
  const std::string caption = form.Caption();
  EXPECT_EQ(caption, MainWindowCaption());
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // caption begins with these words.
  EXPECT_EQ(caption.rfind("Sulka verze ", 0), 0u) << caption;
  // Three dots make four parts, as in 4.0.0.0. The whole caption is counted, so a dot anywhere
  // else in it would fail here too.
  EXPECT_EQ(std::count(caption.begin(), caption.end(), '.'), 3) << "a four-part version: " << caption;
  form.SetCaption("Sulka verze 4.0.0.0- Vranov");
  EXPECT_EQ(form.Caption(), "Sulka verze 4.0.0.0- Vranov");
}

// The window is made by whatever factory is installed as a service. With none set the answer is
// null, so a caller has to be ready to get no window; with Qt's installed it is a TMainForm,
// already shown and bound to the given tool.
TEST_F(MainFormTest, TheMainToolGetsTheWindowFromTheInstalledFactory) {
  Services().Set<MainWindowService>(nullptr);
  EXPECT_EQ(CreateMainWindow(Setup()), nullptr);
  Services().Install(QtMainWindowServices());
  std::unique_ptr<IMainWindow> window = CreateMainWindow(Setup());
  // Only a view of the same object: window owns it, so form must not be deleted or used after
  // window is gone.
  auto* form = dynamic_cast<TMainForm*>(window.get());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Tool(), tool);
  EXPECT_TRUE(form->isVisible());
  // Closing is the main tool's quit request until the main tool ends the run.
  EXPECT_FALSE(form->CanClose());
  EXPECT_FALSE(form->close());
  std::vector<Note> notes = Taken();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].code, CodeOf(MessageCode::Close));
  // Ending the run is what allows closing. Before it close() was refused and posted Close; after
  // it the same call closes the window and posts nothing.
  window->Terminate();
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(Taken().empty());
  // Ending the run outside the application's loop leaves every later local
  // loop (a modal dialog's) ending at once; a loop of the application's own
  // takes the ending, so the tests after this one get working dialogs.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

}  // namespace
}  // namespace sulka
