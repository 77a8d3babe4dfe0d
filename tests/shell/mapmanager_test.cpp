// The map manager and the thematic-maps editor: loading a set shows its
// current map, choosing the current map again does nothing, a set whose
// current name matches nothing shows nothing; the editor's rows of each
// kind, a setup script's button (and one that leaves the script folder
// refused), a cancelled and a confirmed colour, a connection's row acting
// on every layer it holds, and "&Přezobrazit" redrawing with the dialog open.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <optional>

#include "core/elements/owned.h"
#include "render/drawing/colorpalette.h"
#include "shell/mapmanager.h"
#include "shell/thematiceditor.h"
#include "shell/thematicmaps.h"
#include "shell/windowing.h"
#include "platform/services.h"
#include "shell_fixture.h"
#include "ui/colourchooser.h"

namespace sulka::testing {
namespace {

// Runs the map manager and the thematic maps editor against a recording window, with dialogs
// answered from a queue. The first fixture puts the window and a set of three maps into the world
// and hangs the manager on the window; the tests then pick maps, click items and compare message
// codes, scripts and dialog runs. The second fixture builds on it with more layers, a connected
// set and an editor that posts through the same manager. A dialog's answer has to be queued before
// the action that opens it, and posted messages have to be delivered before the recorder is read.
class MapManagerTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    window = new TShellRecorder();
    world->SetNextElement(window);
    maps = new TThematicMaps();
    maps->SetName("MAPS");
    // The order given here is the order of the list, so the tests rely on "Parcely" at index 1 and
    // "Typy" at index 2.
    for (const char* name : {"Porostní", "Parcely", "Typy"}) {
      maps->SetNewMap(name);
      maps->GetLastMap()->SetNewLayer("ARE");
    }
    world->SetNextElement(maps);
    manager = new TMapManagerFrame();
    window->AddTool(manager);
  }
  // Delivers what is pending, returns the codes in order of arrival and empties the recorder, so a
  // call reports what came since the last one. Some tests drop the result just to discard the
  // messages of loading.
  std::vector<int32_t> Codes() {
    Deliver();
    std::vector<int32_t> out;
    for (const auto& s : window->seen) out.push_back(s.code);
    window->seen.clear();
    return out;
  }
  IControl* Combo() { return manager->ManagerFrame()->Combo(); }

  TShellRecorder* window = nullptr;
  TThematicMaps* maps = nullptr;
  TMapManagerFrame* manager = nullptr;
};

TEST_F(MapManagerTest, LoadingShowsTheCurrentMap) {
  // Lower case on purpose of the check below: the name is matched without regard to case, and
  // MapName is then rewritten in the map's own spelling, "Parcely".
  maps->MapName = "parcely";
  manager->SetMaps(maps);
  EXPECT_EQ(Combo()->Items(), (std::vector<std::string>{"Porostní", "Parcely", "Typy"}));
  EXPECT_EQ(Combo()->ItemIndex(), 1);
  // The order counts: 57 comes first and carries the handle of the map shown, as the end of this
  // test checks, and 36 follows it.
  EXPECT_EQ(Codes(), (std::vector<int32_t>{57, 36}));
  EXPECT_EQ(maps->MapName, "Parcely");
  // Choosing the map already shown does nothing.
  Combo()->SetItemIndex(1);
  // The property is a second way to ask for a change. With index 1 already shown, neither the list
  // nor the property may post anything.
  manager->SetPropertyText("MapChange", "true");
  EXPECT_TRUE(Codes().empty());
  // Another one is shown at once.
  Combo()->SetItemIndex(2);
  EXPECT_EQ(maps->MapName, "Typy");
  Deliver();
  // Exactly two, because Codes() emptied the recorder before "Typy" was chosen. It is an assertion
  // since both entries are indexed next.
  ASSERT_EQ(window->seen.size(), 2U);
  EXPECT_EQ(window->seen[0].code, 57);
  EXPECT_EQ(window->seen[0].data, HandleOf(maps->FindMap("Typy")));
  EXPECT_EQ(window->seen[1].code, 36);
}

TEST_F(MapManagerTest, ASetWithoutACurrentMapShowsNothing) {
  maps->MapName = "Neni";
  manager->SetMaps(maps);
  EXPECT_EQ(Combo()->ItemIndex(), -1);
  EXPECT_TRUE(Codes().empty());
  // A null set is accepted and empties the list, so names of the earlier set do not stay on offer.
  manager->SetMaps(nullptr);
  EXPECT_TRUE(Combo()->Items().empty());
}

TEST_F(MapManagerTest, TheServiceItemsRunTheirScriptsAndOpenTheEditor) {
  manager->SetMaps(maps);
  // Queued first because switching the layers off opens the editor after its script; 2 is the
  // result the dialog ends with.
  driver->Queue().Expect("ThematicMapsEditor_Form").Result(2);
  manager->ManagerFrame()->SwitchAllOff();
  EXPECT_EQ(ScriptsRun(), (std::vector<std::string>{"QAR\\Maps_Actual_SwitchOff.ZOF"}));
  ASSERT_EQ(driver->Runs().size(), 1U);
  EXPECT_TRUE(driver->Runs()[0].answered);
  manager->ManagerFrame()->RenewMaps();
  Deliver();
  EXPECT_EQ(ScriptsRun().back(), "QAR\\NewMaps.ZOF");
  // Still the one run from SwitchAllOff: renewing the maps runs its script without opening the
  // editor.
  EXPECT_EQ(driver->Runs().size(), 1U);
}

// Windowing that keeps what a double click on each control would call.
class ActivationWindowing : public IShellWindowing {
 public:
  // Keyed by control, so a test can fetch the handler of one list and call it in place of a real
  // double click. Registering the same control again replaces the earlier handler.
  void OnItemActivated(IControl* c, std::function<void(int32_t, int32_t)> f) override { handlers[c] = std::move(f); }
  void UseAsPopupMenu(IControl*, const std::vector<IControl*>&) override {}
  // Returns a plain timer and drops the callback, so nothing timed can fire during a test.
  std::unique_ptr<ShellTimer> StartTimer(int32_t, std::function<void()>) override {
    return std::make_unique<ShellTimer>();
  }
  bool IsActiveWindow(IForm*) override { return true; }
  void ActivateWindow(IForm*) override {}
  std::map<IControl*, std::function<void(int32_t, int32_t)>> handlers;
};

TEST_F(MapManagerTest, ADoubleClickOnTheListOpensTheEditor) {
  ActivationWindowing windowing;
  // The windowing has to be in place before the manager is made. The fixture's manager was built
  // earlier and has registered nothing here, hence the second one; the scope also ends before the
  // windowing it points to.
  ScopedServices scope(ServiceSet().With<ShellWindowingService>(&windowing));
  auto* other = new TMapManagerFrame();
  window->AddTool(other);
  maps->MapName = "Parcely";
  other->SetMaps(maps);
  Codes();
  IControl* combo = other->ManagerFrame()->Combo();
  ASSERT_EQ(windowing.handlers.count(combo), 1U);
  driver->Queue().Expect("ThematicMapsEditor_Form").Result(2);
  windowing.handlers[combo](0, 1);
  Deliver();
  EXPECT_EQ(driver->Runs().size(), 1U);
  // Nothing pending means the queued answer was used by this dialog and not left for a later one.
  EXPECT_EQ(driver->Pending(), 0U);
  // The map shown stays.
  EXPECT_EQ(maps->MapName, "Parcely");
  EXPECT_TRUE(Codes().empty());
  EXPECT_TRUE(ScriptsRun().empty());
}

// The right-click menu of the list and of the button: each item as the
// user picks it, with the script it runs and whether the editor opens.
TEST_F(MapManagerTest, TheRightClickMenuOffersTheEditorAndTheServiceScripts) {
  manager->SetMaps(maps);
  Codes();
  IControl* menu = manager->ManagerFrame()->PopupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Combo()->PopupMenu(), menu);
  EXPECT_EQ(manager->ManagerFrame()->Button()->PopupMenu(), menu);
  struct Row {
    const char* item;
    const char* caption;
    const char* script;  // "" for none
    bool editor;
  };
  const Row rows[] = {
      {"Nastavenvrstev1", "Nastavení vrstev", "", true},
      {"Vypnoutvechnyvrstvy1", "Vypnout všechny vrstvy", "QAR\\Maps_Actual_SwitchOff.ZOF", true},
      {"Zapnout1", "Zapnout všechny vrstvy", "QAR\\Maps_Actual_SwitchOn.ZOF", true},
      {"Novmapy1", "Obnovit mapy", "QAR\\NewMaps.ZOF", false},
  };
  ASSERT_EQ(menu->ChildCount(), 4);
  // Counts the openings expected so far. The loop takes it to 4, and the right click on the
  // disabled list at the end must leave it there.
  int opened = 0;
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.item);
    EXPECT_EQ(menu->Child(static_cast<int>(i))->Name(), row.item);
    // Every other time from the button.
    IControl* clicked = i % 2 ? manager->ManagerFrame()->Button() : Combo();
    clicked->RightClick(3, 4);
    EXPECT_EQ(menu->PopupCount(), ++opened);
    IControl* item = menu->FindControl(row.item);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Caption(), row.caption);
    const size_t runsBefore = driver->Runs().size();
    // Queued just for rows that open the editor; an answer nobody uses would stay pending and fail
    // the check at the end of the row.
    if (row.editor) driver->Queue().Expect("ThematicMapsEditor_Form").Result(2);
    item->Click();
    Deliver();
    const std::vector<std::string> scripts = ScriptsRun();
    // An empty script text means the row makes no claim about scripts. Otherwise the newest entry
    // is compared, so entries from earlier rows do not matter.
    if (*row.script) {
      ASSERT_FALSE(scripts.empty());
      EXPECT_EQ(scripts.back(), row.script);
    }
    EXPECT_EQ(driver->Runs().size(), runsBefore + (row.editor ? 1 : 0));
    EXPECT_EQ(driver->Pending(), 0U);
  }
  // A disabled list opens no menu.
  Combo()->SetEnabled(false);
  Combo()->RightClick(1, 1);
  EXPECT_EQ(menu->PopupCount(), opened);
}

// The manager lets messages run while a service script runs and while a
// new map goes to the window; a message there that closes the window
// leaves the manager gone and nothing of it touched again: no editor opens
// on a closed window.
TEST_F(MapManagerTest, AWindowClosedWhileTheManagerWaitsIsNotTouchedAgain) {
  struct Case {
    const char* name;
    std::function<void(TMapManagerFrame*)> act;
  };
  const Case cases[] = {
      {"switching every layer off", [](TMapManagerFrame* m) { m->ManagerFrame()->SwitchAllOff(); }},
      {"switching every layer on", [](TMapManagerFrame* m) { m->ManagerFrame()->SwitchAllOn(); }},
      {"loading the maps", [this](TMapManagerFrame* m) { m->SetMaps(maps); }},
  };
  maps->MapName = "Parcely";
  // A case destroys its window together with the manager on it, so the next one needs a new pair.
  // The maps are loaded and their messages delivered beforehand, which leaves the closing to fall
  // within the action under test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* mapWindow = new TShellRecorder();
    world->SetNextElement(mapWindow);
    auto* shown = new TMapManagerFrame();
    mapWindow->AddTool(shown);
    shown->SetMaps(maps);
    Deliver();
    // Handles are taken while both objects live. After the action the pointers may dangle, whereas
    // looking up a handle gives null for an element that is gone.
    const int32_t windowHandle = HandleOf(mapWindow);
    const int32_t managerHandle = HandleOf(shown);
    // Runs when the manager lets messages through in the middle of its work. It captures the
    // handle and not the pointer, so a window already gone is left alone.
    services.pump.Queue([windowHandle] {
      if (TElement* e = ElementByHandle(windowHandle)) e->Free();
    });
    c.act(shown);
    Deliver();
    EXPECT_EQ(ElementByHandle(managerHandle), nullptr);
    EXPECT_TRUE(driver->Runs().empty());
  }
}

class ThematicEditorTest : public MapManagerTest {
 protected:
  // Gives "Porostní" one layer for each way a row can look, then connects a second set. The
  // current map is named before the editor gets its input, and the manager becomes the tool
  // through which the editor reaches the window.
  void SetUp() override {
    MapManagerTest::SetUp();
    TThematicMap* m = maps->FindMap("Porostní");
    m->SetNewLayer("LIN");
    m->GetLastLayer()->LayerType = "LIN";
    m->SetNewLayer("TXT");
    // The comma separates the entries: the text row's list later shows "Cislo" and "Nazev".
    m->GetLastLayer()->ItemsString = "Cislo,Nazev";
    m->GetLastLayer()->SetAsText(true);
    m->SetNewLayer("Srafy");
    m->GetLastLayer()->SetupScript = "QAR\\Srafy_Nastaveni.zof";
    // Another set connected: a connection of type 1 in the map, the holder
    // of type 0 in the set.
    other = new TThematicMaps();
    other->SetName("USER");
    other->SetNewMap("Porostní");
    // Two layers of the same name, so that a single row, captioned "ARE_CONNECT", has more than
    // one layer to switch.
    for (const char* name : {"ARE", "ARE"}) other->GetLastMap()->SetNewLayer(name);
    world->SetNextElement(other);
    maps->SetConnectMaps(other);
    auto* holder = new TThematicConnection();
    holder->SetName("_CONNECT");
    m->SetNextElement(holder);
    maps->MapName = "Porostní";
    editor = MakeOwned<TThematicMapsEditor>();
    editor->SetInput(maps);
    editor->SetPostTool(manager);
  }
  // Finds a row by the caption of its name label, skipping rows without that label, and gives null
  // when none matches. The row stays owned by the editor.
  TThematicLayerEditor_Frame* Row(const std::string& caption) {
    for (const auto& r : editor->Rows())
      if (IControl* l = r->Find("l_LayerName"); l && l->Caption() == caption) return r.get();
    return nullptr;
  }

  TThematicMaps* other = nullptr;
  Owned<TThematicMapsEditor> editor;
};

TEST_F(ThematicEditorTest, RowsOfEveryKindInTheMapsOrder) {
  std::vector<std::string> captions;
  std::vector<TThematicLayerEditor_Frame::Kind> kinds;
  // The callback runs while the dialog is open, inside DoIt, so it sees the rows as the user
  // would; the local vectors it fills outlive that call.
  driver->Queue().Expect("ThematicMapsEditor_Form").Do([&](IForm& f) {
    EXPECT_EQ(f.Caption(), "Porostní");
    for (const auto& r : editor->Rows()) {
      captions.push_back(r->Find("l_LayerName")->Caption());
      kinds.push_back(r->GetKind());
    }
  }).Result(2);
  editor->DoIt();
  EXPECT_EQ(captions, (std::vector<std::string>{"ARE_CONNECT", "ARE", "LIN", "TXT", "Srafy"}));
  using K = TThematicLayerEditor_Frame::Kind;
  // "LIN" gets its kind from the layer type and "TXT" from being set as text. The setup script
  // does not make a kind of its own: "Srafy" is plain and differs in the controls it shows.
  EXPECT_EQ(kinds, (std::vector<K>{K::Plain, K::Plain, K::Lines, K::Text, K::Plain}));
  EXPECT_EQ(editor->Result, 2);
  TThematicLayerEditor_Frame* txt = Row("TXT");
  EXPECT_EQ(txt->Find("Combo")->Items(), (std::vector<std::string>{"Cislo", "Nazev"}));
  EXPECT_FALSE(txt->Find("cb_UseColor")->Visible());
  TThematicLayerEditor_Frame* setup = Row("Srafy");
  EXPECT_TRUE(setup->Find("b_Setup")->Visible());
  EXPECT_FALSE(setup->Find("ColorPanel")->Visible());
  EXPECT_FALSE(setup->Find("cb_UseColor")->Visible());
  EXPECT_TRUE(Row("ARE")->Find("ColorPanel")->Visible());
}

TEST_F(ThematicEditorTest, ColoursCancelledAndChosen) {
  // Index 1, not 0, because the connection stands ahead of the map's own layers; "LIN" is
  // therefore index 2 in the redraw test.
  TThematicLayer* are = maps->FindMap("Porostní")->GetElement(1)->As<TThematicLayer>();
  ASSERT_EQ(are->LayerName, "ARE");
  are->SetColor(3);
  driver->Queue().Expect("ThematicMapsEditor_Form").Do([&](IForm&) {
    Row("ARE")->Find("ColorPanel")->Click();  // cancelled
    Row("ARE")->Find("cb_UseColor")->Click();
    Row("ARE")->Find("ColorPanel")->Click();  // chosen
  }).Result(2);
  AnsweringColourChooser colours;
  // The answers are used in order: the first click is cancelled, the second gets 0x1E140A. Red is
  // the low byte, so that is 0x0A = 10 red, 0x14 = 20 green and 0x1E = 30 blue.
  colours.answers = {std::nullopt, 0x1E140A};
  Services().Set<ColourChooserService>(&colours);
  editor->DoIt();
  // Taken out again before the chooser goes out of scope, since the service holds a pointer to a
  // local object.
  Services().Set<ColourChooserService>(nullptr);
  EXPECT_EQ(colours.answers.size(), 0u);
  EXPECT_TRUE(are->GetUseColor());
  EXPECT_EQ(are->GetColor(), ColorToDirectCode(RGBColor(10, 20, 30)));
  // The panel shows what the map will draw.
  EXPECT_EQ(ColorCodeToColor(static_cast<TColorCode>(are->GetColor())),
            ColorCodeToColor(ColorToDirectCode(RGBColor(10, 20, 30))));
}

TEST_F(ThematicEditorTest, AConnectionsRowSwitchesEveryLayerItHolds) {
  driver->Queue().Expect("ThematicMapsEditor_Form").Do([&](IForm&) {
    TThematicLayerEditor_Frame* row = Row("ARE_CONNECT");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->Find("cb_Active")->Checked());
    row->Find("cb_Active")->Click();
  }).Result(2);
  editor->DoIt();
  for (TElement* c : other->GetLastMap()->Children())
    EXPECT_TRUE(c->As<TThematicLayer>()->SwitchedOff);
  // The map's own "ARE" shares its name with the connected layers, yet the connection's row must
  // leave it switched on.
  EXPECT_FALSE(maps->FindMap("Porostní")->GetElement(1)->As<TThematicLayer>()->SwitchedOff);
}

TEST_F(ThematicEditorTest, RedrawKeepsTheDialogOpen) {
  // Starts at -1 so that a callback that never ran cannot pass for the 0 of a dialog still open.
  int32_t during = -1;
  driver->Queue().Expect("ThematicMapsEditor_Form").Do([&](IForm& f) {
    Row("LIN")->Find("cb_Active")->Click();
    // The redraw button applies the switched layer but sets no result, so the dialog goes on until
    // the queued 2 ends it.
    f.FindControl("b_OK")->Click();
    during = f.DrivenResult();
  }).Result(2);
  editor->DoIt();
  EXPECT_EQ(during, 0);
  EXPECT_EQ(editor->Result, 2);
  EXPECT_TRUE(maps->FindMap("Porostní")->GetElement(2)->As<TThematicLayer>()->SwitchedOff);
  // The map manager's window is told to redraw.
  EXPECT_EQ(Codes(), (std::vector<int32_t>{34}));
}

TEST_F(ThematicEditorTest, TheSetupButtonRunsOnlyScriptsOfTheScriptFolder) {
  // A bare name or one under QAR runs. A path that climbs out with "..", even after starting in
  // QAR, and an absolute path in either style are refused.
  struct Case {
    const char* script;
    bool runs;
  } cases[] = {
      {"QAR\\Srafy_Nastaveni.zof", true}, {"..\\..\\jinde.zof", false}, {"QAR/../../x.zof", false},
      {"C:\\skripty\\x.zof", false},      {"/etc/x.zof", false},         {"Nastaveni.zof", true},
  };
  TThematicLayer* srafy = nullptr;
  for (TElement* c : maps->FindMap("Porostní")->Children())
    if (c->GetName() == "Srafy") srafy = c->As<TThematicLayer>();
  ASSERT_NE(srafy, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    srafy->SetupScript = c.script;
    // Both records are emptied so that a case counts just its own script and its own message; a
    // refusal must show exactly one message.
    main->seen.clear();
    services.ui.shown.clear();
    driver->Queue().Expect("ThematicMapsEditor_Form").Do([&](IForm&) { Row("Srafy")->Find("b_Setup")->Click(); }).Result(2);
    editor->DoIt();
    Deliver();
    if (c.runs) {
      EXPECT_EQ(ScriptsRun(), (std::vector<std::string>{c.script}));
      EXPECT_TRUE(services.ui.shown.empty());
    } else {
      EXPECT_TRUE(ScriptsRun().empty());
      EXPECT_EQ(services.ui.shown.size(), 1U);
    }
  }
}

}  // namespace
}  // namespace sulka::testing
