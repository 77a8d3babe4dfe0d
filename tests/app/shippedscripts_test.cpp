// Shipped scripts run through the main tool as the menus and the command
// line run them: a script's folder is the folder of its file, a script given
// with a project works on that project's data, the model builders of the
// "Model" menu say what they built, and commands that need a selection or
// a project say so instead of failing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/maintool/maintool.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "geometry/features.h"
#include "maintool_fixture.h"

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
  // The colour the stand area of that number has in the block's layer of
  // the project's data.
  int StandColour(int number) const {
    for (TElement* layer : Data()->Children())
      if (auto* areas = layer->As<TAreaCollection>())
        for (TElement* e : areas->Children())
          if (auto* area = e->As<TMavelAreaElement>(); area && area->Cislo == number) return area->Barva;
    return -1;
  }
  // Notes of what a builder left aside may show; errors may not.
  std::string Errors() const {
    std::string all;
    for (const auto& b : services.ui.shown)
      if (b.kind == MsgKind::Error) all += b.text + "\n";
    return all;
  }
  std::string BoxTexts() const {
    std::string all;
    for (const auto& b : services.ui.shown) all += b.text + "\n";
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
  EXPECT_TRUE(services.ui.shown.empty()) << BoxTexts();
  ASSERT_NE(tool->GetProject(), nullptr);
  EXPECT_TRUE(tool->StartScriptRan());
  EXPECT_EQ(tool->StartScriptErrors(), 0u);
  ASSERT_NE(Data(), nullptr);
  // Spruce, beech, old pine, young larch and the bare island.
  const std::vector<std::pair<int, int>> colours = {{11, 2}, {12, 14}, {13, 11}, {14, 9}, {15, 15}};
  for (const auto& [number, colour] : colours) EXPECT_EQ(StandColour(number), colour) << number;
}

// Each builder of the "Model" menu on the sample project: one status line
// with what it built, no box; a second run builds anew, not on top.
TEST_F(ShippedScriptsTest, TheModelBuildersSayWhatTheyBuilt) {
  CopyShippedData();
  MakeTool()->DoIt();
  struct Case {
    const char* script;
    std::string status;
  } cases[] = {
      {"Model_Tezba.zof",
       "Nejprve postavte lesní model (Model - Lesní model z vrstev): těžba se řadí k jeho porostním skupinám."},
      {"Model_Parcely.zof", "Není otevřen žádný projekt: model parcel není z čeho postavit."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    services.ui.Clear();
    tool->ExecuteScript(std::string("$SCRIPT\\") + c.script);
    Drain();
    EXPECT_EQ(Errors(), "");
    if (std::string(c.script) == "Model_Parcely.zof") EXPECT_EQ(Window()->status, c.status);
  }
  tool->OpenProjectFile((base / "samples/VRANOV.FPR").string());
  ASSERT_NE(tool->GetProject(), nullptr);
  services.ui.Clear();
  tool->ExecuteScript("$SCRIPT\\Model_Tezba.zof");
  EXPECT_EQ(Window()->status, cases[0].status);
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

}  // namespace
}  // namespace sulka::testing
