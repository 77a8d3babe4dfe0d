// Shipped scripts run through the main tool as the menus and the command
// line run them: a script's folder is the folder of its file, a script given
// with a project works on that project's data, the model builders of the
// "Model" menu say what they built, and commands that need a selection or
// a project say so instead of failing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/maintool/maintool.h"
#include "app/maintool/options.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "maintool_fixture.h"
#include "shell/graphicform.h"
#include "shell/thematicmaps.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

class ShippedScriptsTest : public MainToolFixture {
 protected:
  // A copy of what the program ships: reading the block writes its table
  // indexes beside the tables. The stroke fonts lie beside the program.
  void CopyShippedData() {
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::copy(fs::path(SULKA_SOURCE_DIR) / "data", base, options);
    fs::copy(fs::path(SULKA_SOURCE_DIR) / "data/fonts", base, options);
  }
  TEntity* Data() const {
    TElement* data = World()->GetObjectModel()->FindElementByName("DATA");
    return data ? data->AsEntity() : nullptr;
  }
  // The colour the stand area of that number has in the block's layers of
  // the project's data (they carry the block's name); -1 when it is not there.
  int StandColour(int number) const {
    std::vector<TElement*> todo;
    for (TElement* layer : Data()->Children())
      if (layer->GetName() == "VRANOV.BLK") todo.push_back(layer);
    while (!todo.empty()) {
      TElement* e = todo.back();
      todo.pop_back();
      if (auto* areas = e->As<TAreaCollection>()) {
        for (TElement* c : areas->Children())
          if (auto* area = c->As<TMavelAreaElement>(); area && area->Cislo == number) return area->Barva;
        continue;
      }
      if (TEntity* en = e->AsEntity())
        for (TElement* c : en->Children()) todo.push_back(c);
    }
    return -1;
  }
  // Notes of what a builder left aside may show; errors may not.
  std::string Errors() const {
    std::string all;
    for (const auto& b : services.ui.shown)
      if (b.kind == MsgKind::Error) all += b.text + "\n";
    return all;
  }
  // The program on a copy of what it ships, the sample project open in
  // its map window; the window, nil when it did not open.
  TElement* OpenSampleMapWindow() {
    CopyShippedData();
    MakeTool()->DoIt();
    tool->OpenProjectFile((base / "samples/VRANOV.FPR").string());
    if (!tool->GetProject()) return nullptr;
    tool->ExecuteScript("$SCRIPT\\Mapa_Okno.zof");
    Drain();
    return World()->FindElementByName("MAPA");
  }
  std::string BoxTexts() const {
    std::string all;
    for (const auto& b : services.ui.shown) all += b.text + "\n";
    return all;
  }
  // The boxes that show an error of the script language (its construct,
  // the script's file and line) instead of what the user should do.
  std::string RawScriptErrors() const {
    std::string all;
    for (const auto& box : services.ui.shown)
      for (const char* mark : {"ř.č.", "řádek.č.", "Cyklus FOR", "Skriptový soubor", "Skript 0 ", ".zof", ".ZOF",
                               "Chyba .. ", "Proměnná na levé straně"})
        if (box.text.find(mark) != std::string::npos) {
          all += box.text + "\n";
          break;
        }
    return all;
  }
};

TEST_F(ShippedScriptsTest, AScriptsFolderIsTheFolderOfItsFile) {
  const std::string script = "slozka : STRING\nslozka = SELF.ActualDirectory\nWORLD.MainTool.Text = slozka\n";
  Write("skripty/kde.zof", script);
  Write("jinde/kde.zof", script);
  MakeTool()->DoIt();
  struct Case {
    const char* name;
    std::string run;
    std::string folder;
  } cases[] = {
      {"from the script folder", "$SCRIPT\\kde.zof", (base / "skripty").string() + "/"},
      {"by its full name", (base / "jinde/kde.zof").string(), (base / "jinde").string() + "/"},
      {"relative to the program folder", "jinde\\kde.zof", (base / "jinde").string() + "/"},
  };
  tool->GetOptions()->ScriptDirectory = (base / "skripty").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    tool->ExecuteScript(c.run);
    EXPECT_TRUE(services.ui.shown.empty()) << BoxTexts();
    EXPECT_EQ(Window()->status, c.folder);
  }
}

// The sample script colours the block's stands through the table beside it;
// given with the sample project it runs once the project is open.
TEST_F(ShippedScriptsTest, AScriptGivenWithAProjectRunsOnItsData) {
  CopyShippedData();
  const fs::path elsewhere = base / "jinde";
  fs::create_directories(elsewhere);
  const fs::path was = fs::current_path();
  fs::current_path(elsewhere);
  SetProgramArguments({(base / "samples/VRANOV.FPR").string(), (base / "samples/barvy_drevin.zof").string()});
  MakeTool()->DoIt();
  Drain();
  fs::current_path(was);
  // Shown when the project opened, and drawn anew with the script's colours.
  EXPECT_EQ(Window()->mapsShown, 2);
  EXPECT_TRUE(services.ui.shown.empty()) << BoxTexts();
  ASSERT_NE(tool->GetProject(), nullptr);
  EXPECT_TRUE(tool->StartScriptRan());
  EXPECT_EQ(tool->StartScriptErrors(), 0u);
  ASSERT_NE(Data(), nullptr);
  // The table answered for the block's stands by their species and age,
  // read from the block's attribute tables beside the project whatever the
  // working folder (the block itself draws them in colour 3), not for the
  // project's other area layers before them.
  const std::pair<int, int> colours[] = {{11, 2}, {12, 14}, {13, 11}, {14, 9}, {15, 15}};
  for (auto [number, colour] : colours) EXPECT_EQ(StandColour(number), colour) << number;
}

// Each builder of the "Model" menu on the sample project: one status line
// with what it built, no box; a second run builds anew, not on top.
TEST_F(ShippedScriptsTest, TheModelBuildersSayWhatTheyBuilt) {
  CopyShippedData();
  MakeTool()->DoIt();
  struct Case {
    const char* script;
    std::string status;
  };
  const char* const scripts[] = {"Model_Vyssi.zof", "Model_Tezba.zof", "Model_Srafy.zof",
                                 "Model_Typy.zof",  "Model_Reviry.zof", "Model_Parcely.zof"};
  // Without a project each says there is none.
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    services.ui.Clear();
    tool->ExecuteScript(std::string("$SCRIPT\\") + script);
    Drain();
    EXPECT_TRUE(services.ui.shown.empty()) << BoxTexts();
    EXPECT_EQ(Window()->status.rfind("Není otevřen žádný projekt: ", 0), 0u) << Window()->status;
  }
  // Those that add to the forest model want it built first.
  const Case needModel[] = {
      {"Model_Vyssi.zof",
       "Nejprve postavte lesní model (Model - Lesní model z vrstev): vyšší jednotky se do něj doplní."},
      {"Model_Tezba.zof",
       "Nejprve postavte lesní model (Model - Lesní model z vrstev): těžba se řadí k jeho porostním skupinám."},
  };
  tool->OpenProjectFile((base / "samples/VRANOV.FPR").string());
  ASSERT_NE(tool->GetProject(), nullptr);
  for (const Case& c : needModel) {
    SCOPED_TRACE(c.script);
    services.ui.Clear();
    tool->ExecuteScript(std::string("$SCRIPT\\") + c.script);
    EXPECT_TRUE(services.ui.shown.empty()) << BoxTexts();
    EXPECT_EQ(Window()->status, c.status);
  }
  tool->ExecuteScript("$SCRIPT\\Model_Lesy.zof");
  Drain();
  const Case built[] = {
      {"Model_Vyssi.zof", "Vyšší jednotky z vrstev: lesních celků 1, oddělení 2, dílců 4"},
      {"Model_Tezba.zof", "Těžba z vrstev: těžebních ploch 0, těžebních bodů 3"},
      {"Model_Srafy.zof", "Šrafy z vrstev: ploch šraf 0, bodů šraf 3"},
      {"Model_Typy.zof", "Lesní typy z vrstev: polygonů lesních typů 0"},
      {"Model_Reviry.zof", "Revíry z vrstev: revírů 0"},
      {"Model_Parcely.zof", "Model parcel z vrstev: katastrálních území 0, skupin parcel 0, parcel 0"},
  };
  for (int run = 0; run < 2; ++run)
    for (const Case& c : built) {
      SCOPED_TRACE(std::string(c.script) + " run " + std::to_string(run));
      services.ui.Clear();
      tool->ExecuteScript(std::string("$SCRIPT\\") + c.script);
      Drain();
      EXPECT_EQ(Errors(), "");
      EXPECT_EQ(Window()->status, c.status);
    }
  // Each layer once, whatever the number of runs.
  for (const char* layer : {"TEZ_PLOCHY", "TEZ_BODY", "SRF_PLOCHY", "SRF_BODY", "TYPY", "REVIRY", "KN"}) {
    int n = 0;
    for (TElement* e : Data()->Children()) n += e->GetName() == layer;
    EXPECT_EQ(n, 1) << layer;
  }
}

// The map window's commands that work on a selection, and saving, say what
// is missing instead of failing on it.
TEST_F(ShippedScriptsTest, CommandsWithoutWhatTheyNeedSaySo) {
  CopyShippedData();
  MakeTool()->DoIt();
  services.ui.Clear();
  tool->ExecuteScript("$SCRIPT\\Projekt_Ulozit.zof");
  EXPECT_TRUE(services.ui.shown.empty()) << BoxTexts();
  EXPECT_EQ(Window()->status, "Není otevřen žádný projekt, není co uložit. Projekt založte tlačítkem Nový nebo "
                              "otevřete tlačítkem Otevřít.");
  services.ui.Clear();
  tool->ExecuteScript("$SCRIPT\\Blok_Export.zof");
  EXPECT_TRUE(services.ui.shown.empty()) << BoxTexts();
  EXPECT_EQ(Window()->status, "Není otevřen žádný projekt: není co exportovat do bloku.");
  tool->OpenProjectFile((base / "samples/VRANOV.FPR").string());
  ASSERT_NE(tool->GetProject(), nullptr);
  tool->ExecuteScript("$SCRIPT\\Mapa_Okno.zof");
  Drain();
  ASSERT_NE(World()->FindElementByName("MAPA"), nullptr);
  struct Case {
    const char* script;
    const char* status;
  } cases[] = {
      {"Mapa_Atributy.zof", "Nejprve vyberte porostní skupinu nástrojem Výběr (kliknutím do mapy)."},
      {"Mapa_AtributyKU.zof", "Nejprve vyberte katastrální území nástrojem Výběr KÚ (kliknutím do mapy)."},
      {"Mapa_AtributyParcel.zof", "Nejprve vyberte skupinu parcel nástrojem Výběr parcel (kliknutím do mapy)."},
      {"Parcely_KopieSkupiny.zof", "Nejprve vyberte skupinu parcel nástrojem Výběr parcel (kliknutím do mapy)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    services.ui.Clear();
    tool->ExecuteScript(std::string("$SCRIPT\\") + c.script);
    Drain();
    EXPECT_TRUE(services.ui.shown.empty()) << BoxTexts();
    EXPECT_EQ(Window()->status, c.status);
  }
}

// The map window shows the thematic map its map manager names: also when
// it is opened again from the menu (closed or not) while a thematic map is
// shown, it shows that map, not the project's data.
TEST_F(ShippedScriptsTest, AWindowOpenedAgainShowsTheThematicMapItsManagerNames) {
  auto* map = OpenSampleMapWindow();
  ASSERT_NE(map, nullptr);
  auto* window = map->As<TGraphicForm>();
  ASSERT_NE(window, nullptr);
  auto* maps = World()->GetObjectModel()->FindElementByName("MAPS")->As<TThematicMaps>();
  ASSERT_NE(maps, nullptr);
  TThematicMap* revire = maps->FindMap("Revíry");
  ASSERT_NE(revire, nullptr);
  // What the window shows: the map in its envelope, or the data.
  auto shown = [&]() -> TElement* {
    TElement* in = window->GetInput();
    TEntity* envelope = in ? in->AsEntity() : nullptr;
    return envelope && envelope->GetCount() > 0 ? envelope->GetElement(0) : nullptr;
  };
  Write("vyber.zof", "WORLD.ObjectModel.MAPS.MapName = 'Revíry'\n"
                     "WORLD.MAPA.Groups.Mapy.TTools.Mapy.Maps = WORLD.ObjectModel.MAPS\n");
  tool->ExecuteScript((base / "vyber.zof").string());
  Drain();
  ASSERT_EQ(shown(), revire) << BoxTexts();
  struct Case {
    const char* name;
    bool close;
  } cases[] = {{"the window open", false}, {"the window closed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.close && window->GetForm()) window->GetForm()->Close();
    Drain();
    tool->ExecuteScript("$SCRIPT\\Mapa_Okno.zof");
    Drain();
    map = World()->FindElementByName("MAPA");
    ASSERT_NE(map, nullptr);
    window = map->As<TGraphicForm>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(shown(), revire);
    EXPECT_EQ(maps->MapName, "Revíry");
  }
}

// The imports whose file choice the user cancels end there: nothing is
// read, nothing reported as read, no box.
TEST_F(ShippedScriptsTest, ACancelledFileChoiceEndsTheImport) {
  auto* map = OpenSampleMapWindow();
  ASSERT_NE(map, nullptr);
  const size_t layers = Data()->Children().size();
  for (const char* script : {"Parcely_ImportVFK.zof", "Parcely_ImportVGI.zof", "Parcely_ImportDGN.zof",
                             "Vrstvy_ImportDGN.zof", "Vrstvy_ImportDXF.zof", "Model_ImportXML.zof"}) {
    SCOPED_TRACE(script);
    services.ui.Clear();
    Window()->status.clear();
    map->SetPropertyText("Text", "");
    tool->ExecuteScript(std::string("$SCRIPT\\") + script);
    Drain();
    EXPECT_TRUE(services.ui.shown.empty()) << BoxTexts();
    EXPECT_EQ(Data()->Children().size(), layers);
    EXPECT_EQ(map->GetPropertyText("Text"), "");
    EXPECT_EQ(Window()->status, "");
  }
}

// Every button of the map window pressed once, nothing chosen, every dialog
// and file chooser cancelled: none ends in an error of the script language;
// each says in Czech what it needs. On the sample project as it opens, and
// on a project that holds no data yet, so no layer a button reads is there.
TEST_F(ShippedScriptsTest, NoButtonOfTheMapWindowEndsInAScriptError) {
  CopyShippedData();
  // The sample's project file alone in a folder of its own: no data file,
  // no block beside it.
  fs::create_directories(base / "prazdny");
  fs::copy_file(base / "samples/VRANOV.FPR", base / "prazdny/VRANOV.FPR");
  std::vector<std::string> scripts;
  const std::string window = Read(base / "OknoMapy.zof");
  const std::string key = "ActualScript = '";
  for (size_t at = window.find(key); at != std::string::npos; at = window.find(key, at + 1)) {
    const size_t from = at + key.size(), to = window.find('\'', from);
    const std::string name = window.substr(from, to - from);
    if (std::find(scripts.begin(), scripts.end(), name) == scripts.end()) scripts.push_back(name);
  }
  ASSERT_GT(scripts.size(), 100u);
  for (const char* project : {"samples/VRANOV.FPR", "prazdny/VRANOV.FPR"}) {
    SCOPED_TRACE(project);
    MakeTool()->DoIt();
    tool->OpenProjectFile((base / project).string());
    ASSERT_NE(tool->GetProject(), nullptr);
    tool->ExecuteScript("$SCRIPT\\Mapa_Okno.zof");
    Drain();
    for (const std::string& name : scripts) {
      SCOPED_TRACE(name);
      ASSERT_NE(World()->FindElementByName("MAPA"), nullptr);
      services.ui.Clear();
      tool->ExecuteScript("$SCRIPT\\" + name);
      Drain();
      EXPECT_EQ(RawScriptErrors(), "");
    }
  }
  // On the project without data the buttons say what is missing.
  TElement* map = World()->FindElementByName("MAPA");
  const std::pair<const char*, const char*> missing[] = {
      {"Les_SkupinyCislo.zof", "V datech projektu chybí lesní model LESY: otevřete projekt, který ho obsahuje."},
      {"Les_Presnost.zof", "V datech projektu chybí vrstva linií detailu LIN_DET: otevřete projekt, který ji obsahuje."},
      {"Opravy_DuplicityPloch.zof",
       "V datech projektu není lesní model: postavte ho (Model - Lesní model z vrstev)."},
      {"Parcely_KontrolaPloch.zof",
       "V datech projektu není model parcel: postavte ho (Model - Model parcel z vrstev)."},
  };
  for (const auto& [script, status] : missing) {
    SCOPED_TRACE(script);
    map->SetPropertyText("Text", "");
    services.ui.Clear();
    tool->ExecuteScript(std::string("$SCRIPT\\") + script);
    Drain();
    EXPECT_TRUE(services.ui.shown.empty()) << BoxTexts();
    EXPECT_EQ(map->GetPropertyText("Text"), status);
  }
}

// Every script the main window's menu and buttons run, without a project
// and then on the sample project with no forest unit open and nothing
// chosen, every dialog and file chooser cancelled: none ends in an error
// of the script language.
TEST_F(ShippedScriptsTest, NoCommandOfTheMainWindowEndsInAScriptError) {
  CopyShippedData();
  MakeTool()->DoIt();
  const char* const scripts[] = {
      "$SCRIPT\\Model_Lesy.zof",
      "$SCRIPT\\Model_Parcely.zof",
      "$SCRIPT\\Model_Tezba.zof",
      "$SCRIPT\\Model_Srafy.zof",
      "$SCRIPT\\Model_Typy.zof",
      "$SCRIPT\\Model_Reviry.zof",
      "$SCRIPT\\Model_Vyssi.zof",
      "$SCRIPT\\Model_SynchroLes.zof",
      "$SCRIPT\\Inventar_LesniCelek.zof",
      "$SCRIPT\\Model_SynchroParcely.zof",
      "$SCRIPT\\Model_SynchroMajitele.zof",
      "$SCRIPT\\Model_ImportXML.zof",
      "$SCRIPT\\Export_ZUD.zof",
      "QAR\\xml\\ZAZ to XML Preparing.zof",
      "QAR\\SULKA\\Prekryv_DET_TYP_Start.zof",
      "QAR\\SULKA\\Prekryv_DET_TYP_Finish.zof",
      "QAR\\SULKA\\Prekryv_DET_PAR_Start.zof",
      "QAR\\SULKA\\Prekryv_DET_PAR_Finish.zof",
      "QAR\\SULKA\\Prekryv_DET_EVL_Start.zof",
      "QAR\\SULKA\\Prekryv_DET_PtaciOblasti_Start.zof",
      "QAR\\SULKA\\Prekryv_DET_CHKO_Start.zof",
      "QAR\\SULKA\\Prekryv_DET_USES_Start.zof",
      "QAR\\SULKA\\Prekryv_DET_USES_Start_KOD_UPK.zof",
      "QAR\\SULKA\\Prekryv_DET_ZCHU_Start.zof",
      "$SCRIPT\\Mapa_Okno.zof",
  };
  for (const bool project : {false, true}) {
    if (project) {
      tool->OpenProjectFile((base / "samples/VRANOV.FPR").string());
      ASSERT_NE(tool->GetProject(), nullptr);
      Drain();
    }
    for (const char* script : scripts) {
      SCOPED_TRACE(std::string(script) + (project ? " on the sample" : " without a project"));
      services.ui.Clear();
      tool->ExecuteScript(script);
      Drain();
      EXPECT_EQ(RawScriptErrors(), "");
    }
  }
}

}  // namespace
}  // namespace sulka::testing
