// Commands of the map window that add data to the project mark it changed:
// closing then asks to save, the save writes the data, and the project
// opened again holds what the command added.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/maintool/hooks.h"
#include "app/maintool/maintool.h"
#include "app/maintool/project.h"
#include "core/elements/message.h"
#include "core/elements/valueelements.h"
#include "core/tools/world.h"
#include "forestmodel/owners.h"
#include "geometry/geometryclasses.h"
#include "maintool_fixture.h"
#include "platform/services.h"
#include "render/drawing/interpretscript.h"
#include "ui/filechooser.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

class ProjectChangesTest : public MainToolFixture {
 public:
  TEntity* Data() const {
    TElement* data = World()->GetObjectModel()->FindElementByName("DATA");
    return data ? data->AsEntity() : nullptr;
  }
  // The sample project open in its map window, on a fresh copy of what
  // the program ships.
  bool OpenSample() {
    CopyShippedData();
    MakeTool()->DoIt();
    tool->OpenProjectFile((base / "samples/VRANOV.FPR").string());
    if (!tool->GetProject()) return false;
    tool->ExecuteScript("$SCRIPT\\Mapa_Okno.zof");
    Drain();
    return World()->FindElementByName("MAPA") != nullptr;
  }
  // Children of the data's element of that name, -1 when there is none.
  int CountIn(const std::string& name) const {
    TElement* e = Data() ? Data()->FindElementByName(name) : nullptr;
    return e && e->AsEntity() ? e->AsEntity()->GetCount() : -1;
  }
  fs::path DataFile() const { return base / "samples/VRANOV.fnr"; }
  // The open data as a save writes them.
  std::string Stored() { return Read(Save(Data(), "measured.fnr")); }
};

// Each command adds to or changes the project's data; the project is then
// changed, a save writes the data and the project opened again holds what
// the command made.
TEST_F(ProjectChangesTest, EveryCommandThatChangesTheDataMarksTheProjectChangedAndIsSaved) {
  // What a row's command changes, measured on the open data.
  using Measure = std::function<long(ProjectChangesTest&)>;
  auto count = [](const char* name) -> Measure { return [name](ProjectChangesTest& t) { return t.CountIn(name); }; };
  auto layers = [](ProjectChangesTest& t) { return static_cast<long>(t.Data()->Children().size()); };
  // The vertices of the lines of the line layers.
  auto vertices = [](ProjectChangesTest& t) {
    long n = 0;
    std::vector<TElement*> todo(t.Data()->Children().begin(), t.Data()->Children().end());
    while (!todo.empty()) {
      TElement* e = todo.back();
      todo.pop_back();
      if (auto* line = e->As<TPolyLineElement>()) {
        n += line->GetCoordsCount();
        continue;
      }
      if (TEntity* en = e->AsEntity())
        for (TElement* c : en->Children()) todo.push_back(c);
    }
    return n;
  };
  // The data as a save writes them, for commands that change what no count shows.
  auto stored = [](ProjectChangesTest& t) {
    return static_cast<long>(std::hash<std::string>{}(t.Stored()));
  };
  struct Row {
    const char* name;
    const char* script;
    std::string file;
    std::vector<MsgResult> answers;
    Measure measure;
  };
  const fs::path src = fs::path(SULKA_SOURCE_DIR) / "tests";
  const std::vector<Row> rows = {
      {"VFK", "Parcely_ImportVFK.zof", (src / "data/vfk/bylany.vfk").string(), {}, count("ARE_PAR")},
      {"VGI", "Parcely_ImportVGI.zof", (src / "fuzz/seeds/cadastre/kladpar.vgi").string(), {MsgResult::Yes},
       count("ARE_PAR")},
      {"DXF", "Vrstvy_ImportDXF.zof", (src / "data/dxf/closed_polyline_with_bulge.dxf").string(), {}, layers},
      {"DGN", "Vrstvy_ImportDGN.zof", (src / "fuzz/seeds/dgn/sound-2d.dgn").string(), {}, layers},
      {"generalizace", "Vrstvy_Generalizace.zof", "", {}, vertices},
      {"rekonstrukce ploch", "Vrstvy_Rekonstrukce.zof", "", {}, stored},
      {"1. věková třída", "Vrstvy_VekovaTrida.zof", "", {}, layers},
      {"geometrie porostů", "Les_GeometriePorostu.zof", "", {}, stored},
      {"úklid LHC", "Les_Uklid.zof", "", {}, stored},
      {"vyrovnání ZAK", "Mapa_VyrovnaniZAK.zof", "", {}, stored},
      {"hranice", "Linie_Hranice.zof", "", {}, stored},
      {"popisy skupin", "Popisy_Skupiny.zof", "", {}, stored},
      {"rámečky textů", "Popisy_RameckyTextu.zof", "", {}, stored},
      {"texty na linie", "Popisy_TextyNaLinie.zof", "", {}, stored},
      {"texty na popisy", "Popisy_TextyNaPopisy.zof", "", {}, stored},
  };
  AnsweringFileChooser chooser;
  Services().Set<FileChooserService>(&chooser);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(OpenSample());
    ASSERT_FALSE(tool->GetProject()->GetModified());
    const std::string before = Read(DataFile());
    const long measured = row.measure(*this);
    chooser.answers.clear();
    if (!row.file.empty()) chooser.answers.push_back({row.file});
    services.ui.answers.clear();
    for (MsgResult r : row.answers) services.ui.QueueAnswer(r);
    tool->ExecuteScript(std::string("$SCRIPT\\") + row.script);
    Drain();
    const long after = row.measure(*this);
    ASSERT_NE(after, measured);
    EXPECT_TRUE(tool->GetProject()->GetModified());
    // Ctrl+S of the map window.
    tool->ExecuteScript("$SCRIPT\\Projekt_Ulozit.zof");
    Drain();
    EXPECT_FALSE(tool->GetProject()->GetModified());
    EXPECT_NE(Read(DataFile()), before);
    MakeTool()->DoIt();
    tool->OpenProjectFile((base / "samples/VRANOV.FPR").string());
    ASSERT_NE(Data(), nullptr);
    EXPECT_EQ(row.measure(*this), after);
    EXPECT_FALSE(tool->GetProject()->GetModified());
  }
}

// The same cadastre read a second time, the project saved between: the
// second read finds its parcels, parts, lines and owners there, updates
// them and says so, and the saved data are what the first read saved.
TEST_F(ProjectChangesTest, ACadastreReadAgainKeepsItsDataOnce) {
  const fs::path src = fs::path(SULKA_SOURCE_DIR) / "tests";
  AnsweringFileChooser chooser;
  Services().Set<FileChooserService>(&chooser);
  for (const fs::path& file : {src / "data/vfk/bylany.vfk", src / "fuzz/seeds/cadastre/bylany-cut.vfk"}) {
    SCOPED_TRACE(file.filename().string());
    ASSERT_TRUE(OpenSample());
    TElement* map = World()->FindElementByName("MAPA");
    std::string said;
    auto read = [&] {
      chooser.answers.push_back({file.string()});
      tool->ExecuteScript("$SCRIPT\\Parcely_ImportVFK.zof");
      Drain();
      said = map->GetPropertyText("Text");
      tool->ExecuteScript("$SCRIPT\\Projekt_Ulozit.zof");
      Drain();
    };
    auto owners = [&] {
      TElement* list = Data()->FindElementByClass(Tgis_Majitele::StaticClass());
      return list && list->AsEntity() ? list->AsEntity()->GetCount() : -1;
    };
    read();
    const std::string first = said;
    const std::string saved = Read(DataFile());
    const std::vector<int> counts = {CountIn("ARE_PAR"), CountIn("LIN_PAR"), CountIn("LIN_PARSLU"), owners()};
    ASSERT_GT(counts[1], 0);
    read();
    EXPECT_EQ((std::vector<int>{CountIn("ARE_PAR"), CountIn("LIN_PAR"), CountIn("LIN_PARSLU"), owners()}), counts);
    const std::string again = said;
    EXPECT_NE(again.find("už projekt má z dřívějšího načtení"), std::string::npos) << first << "\n" << again;
    EXPECT_TRUE(Read(DataFile()) == saved);
  }
}

// A layer file imported again, of a kind the data already hold from it
// (the sample's block lines), comes in under a name of its own each time,
// and the status says so.
TEST_F(ProjectChangesTest, ALayerImportedAgainIsNamedApart) {
  ASSERT_TRUE(OpenSample());
  const std::string block = (base / "samples/VRANOV.BLK").string();
  const std::vector<std::string> rows = {"LIN=" + block};
  MainHooks().layerImport = [&](const std::string&) -> TElement* {
    auto* list = new TStringListElement();
    for (const std::string& r : rows) list->SetNextNameIsValue(r);
    return list;
  };
  auto captions = [&] {
    std::vector<std::string> all;
    for (TElement* e : Data()->Children()) {
      const auto* l = e->As<TInterpretLayer>();
      all.push_back(l ? InterpretLayerCaption(*l) : e->GetName());
    }
    return all;
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const size_t before = Data()->Children().size();
    PostMessageTo(nullptr, MessageCode::LayerImport, nullptr, nullptr);
    Drain();
    ASSERT_EQ(Data()->Children().size(), before + 1);
    std::vector<std::string> all = captions();
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << ::testing::PrintToString(all);
  }
  EXPECT_NE(Window()->status.find("už v datech projektu je, nová se jmenuje"), std::string::npos) << Window()->status;
}

}  // namespace
}  // namespace sulka::testing
