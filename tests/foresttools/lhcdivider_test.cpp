// The division of a forest unit's layers into districts: what each
// district's working set holds when its export script runs, where the
// export may write, and what the run reports.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "core/base/paths.h"
#include "core/commands/commandline.h"
#include "core/elements/attributes.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "forestmodel/tools/lhcdivider.h"
#include "geometry/geometryclasses.h"
#include "forest_tools_fixture.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// The main tool of the tests: counts progress starts and ends, and on the
// divider's request to run its export script notes what the script would
// see and lets the test act as the script.
class ExportRecorder : public ToolsMainTool {
 public:
  struct Export {
    std::string script;
    std::string fullBlockName;
    std::string layers;  // "ARE=a1,a2 LIN=l1" for the working set
  };
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    if (msg && msg->Message == MessageCode::RunScriptFile)
      if (auto* d = dynamic_cast<TLHCDivider*>(msg->GetSender())) {
        auto* text = dynamic_cast<TFenraTextMessage*>(msg);
        exports.push_back({text ? text->Text : "", d->GetFullBlockName(), Contents(d->GetWorkEntity())});
        if (writes) std::ofstream(ResolvePath(d->GetFullBlockName())) << "data";
        if (onExport) onExport(d);
      }
    ToolsMainTool::HandleMessage(msg, handled);
  }
  static std::string Contents(TEntity* work) {
    std::string out;
    for (TElement* layer : work->Children()) {
      out += (out.empty() ? "" : " ") + layer->GetName() + "=";
      bool first = true;
      for (TElement* e : layer->AsEntity()->Children()) {
        out += (first ? "" : ",") + e->GetName();
        first = false;
      }
    }
    return out;
  }
  std::vector<Export> exports;
  std::function<void(TLHCDivider*)> onExport;
  bool writes = true;  // the script writes its file
};

TAreaElement* Box(double x0, double y0, double x1, double y1) {
  auto* a = new TAreaElement();
  a->SetRefPosition(5);
  a->AddXY(x0, y0);
  a->AddXY(x0, y1);
  a->AddXY(x1, y1);
  a->AddXY(x1, y0);
  a->RecalculateBoundsFromCoords();
  return a;
}

TPolyLineElement* Segment(double x0, double y0, double x1, double y1) {
  auto* l = new TPolyLineElement();
  l->AddXY(x0, y0);
  l->AddXY(x1, y1);
  l->RecalculateBoundsFromCoords();
  return l;
}

template <class F>
F* Feature(const std::string& name, TGeometry* g) {
  auto* f = new F();
  f->SetName(name);
  f->SetGeometry(g);
  return f;
}

class LHCDividerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    main = new ExportRecorder();
    world->SetMainTool(main);
    root = fs::temp_directory_path() / ("sulka-divider-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "dest");
    fs::create_directories(root / "source");
    frames = new TAreaCollection();
    source = new TOwnerEntity();
    work = new TOwnerEntity();
    divider = new TLHCDivider();
    divider->SourceDirectory = (root / "source").string();
    divider->DestinationDirectory = (root / "dest").string();
    divider->BlockName = "BLOK";
    divider->ExportScript = "Export.zof";
    divider->SetFrameAreas(frames);
    divider->SetSourceEntity(source);
    divider->SetWorkEntity(work);
  }
  void TearDown() override {
    services.pump.ProcessMessages();
    divider->Free();
    work->Free();
    source->Free();
    frames->Free();
    world->Free();
    fs::remove_all(root);
  }
  void District(const std::string& code, double x0, double x1) {
    frames->AddElement(Feature<TMavelAreaElement>(code, Box(x0, 0, x1, 100)));
  }
  TEntity* Layer(const std::string& name, TEntity* layer) {
    layer->SetName(name);
    source->SetNextElement(layer);
    return layer;
  }
  // Two districts side by side, "01" west of X 100 and "02" east of it,
  // and a layer of each kind with features in one, the other, or both.
  void TwoDistricts() {
    District("01", 0, 100);
    District("02", 100, 200);
    TEntity* are = Layer("ARE", new TAreaCollection());
    are->SetNextElement(Feature<TMavelAreaElement>("a1", Box(10, 10, 30, 30)));
    are->SetNextElement(Feature<TMavelAreaElement>("a2", Box(150, 10, 170, 30)));
    are->SetNextElement(Feature<TMavelAreaElement>("a3", Box(90, 10, 120, 30)));  // its middle lies in 02
    TEntity* lin = Layer("LIN", new TPolyLineCollection());
    lin->SetNextElement(Feature<TMavelLineElement>("l1", Segment(10, 10, 20, 20)));
    lin->SetNextElement(Feature<TMavelLineElement>("l2", Segment(150, 50, 160, 50)));
    lin->SetNextElement(Feature<TMavelLineElement>("l3", Segment(50, 50, 150, 50)));
    auto* point = new TPointElement();
    point->SetMinX(5);
    point->SetMinY(5);
    Layer("PNT", new TPointCollection())->SetNextElement(Feature<TMavelPointElement>("p1", point));
    Layer("LIN_REV", new TPolyLineCollection())->SetNextElement(Feature<TMavelLineElement>("r1", Segment(0, 0, 0, 100)));
  }
  std::string Dest() const { return (root / "dest").string(); }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  ExportRecorder* main = nullptr;
  fs::path root;
  TAreaCollection* frames = nullptr;
  TOwnerEntity* source = nullptr;
  TOwnerEntity* work = nullptr;
  TLHCDivider* divider = nullptr;
};

TEST(LHCDividerNames, TheDistrictCodeBecomesOnePlainFolderName) {
  const struct {
    const char* code;
    const char* folder;
  } rows[] = {
      {"012", "012"},       {"../evil", ".._evil"}, {"..\\..\\x", ".._.._x"}, {"C:\\Windows", "C__Windows"},
      {"/etc", "_etc"},     {" 7 ", "7"},           {"..", ""},               {".", ""},
      {" . ", ""},          {"", ""},               {"a\tb", "a_b"},          {"Šafov", "Šafov"},
  };
  for (const auto& r : rows) EXPECT_EQ(TLHCDivider::FolderNameOf(r.code), r.folder) << r.code;
}

// The code is that of the district being processed: read while a run goes.
TEST_F(LHCDividerTest, FullBlockNameJoinsTheDestinationTheCodeAndTheBlock) {
  District("012", 0, 100);
  const struct {
    std::string dest;
    std::string expected;
  } rows[] = {
      {Dest(), Dest() + "\\012\\BLOK"},
      {Dest() + "\\", Dest() + "\\012\\BLOK"},
      {Dest() + "/", Dest() + "/012\\BLOK"},
  };
  std::string seen;
  main->onExport = [&](TLHCDivider* d) { seen = d->GetFullBlockName(); };
  for (const auto& r : rows) {
    seen.clear();
    divider->DestinationDirectory = r.dest;
    divider->DoIt();
    EXPECT_EQ(seen, r.expected) << r.dest;
  }
}

TEST_F(LHCDividerTest, EachDistrictGetsTheFeaturesLyingInItAndItsOwnFolder) {
  TwoDistricts();
  divider->DoIt();
  EXPECT_EQ(divider->Error, 0);
  ASSERT_EQ(main->exports.size(), 2u);
  EXPECT_EQ(main->exports[0].script, "Export.zof");
  EXPECT_EQ(main->exports[0].layers, "ARE=a1 LIN=l1,l3 PNT=p1 LIN_REV=");
  EXPECT_EQ(main->exports[1].layers, "ARE=a2,a3 LIN=l2,l3 PNT= LIN_REV=");
  EXPECT_EQ(main->exports[0].fullBlockName, Dest() + "\\01\\BLOK");
  EXPECT_EQ(main->exports[1].fullBlockName, Dest() + "\\02\\BLOK");
  EXPECT_TRUE(fs::is_directory(root / "dest" / "01"));
  EXPECT_TRUE(fs::is_directory(root / "dest" / "02"));
  // The working set is emptied after each district; the features stay in
  // their layers.
  EXPECT_EQ(work->GetCount(), 0);
  EXPECT_EQ(source->FindElementByName("ARE")->AsEntity()->GetCount(), 3);
  EXPECT_EQ(divider->Exported(), (std::vector<std::string>{"01", "02"}));
  EXPECT_TRUE(divider->NotDone().empty());
  EXPECT_EQ(main->starts, main->ends);
  ASSERT_EQ(services.ui.Texts().size(), 1u);
  EXPECT_NE(services.ui.Texts()[0].find("zapsáno revírů 2: 01, 02"), std::string::npos) << services.ui.Texts()[0];
}

TEST_F(LHCDividerTest, AnExportNeverLeavesTheDestination) {
  // Codes from the data that would lead out of the destination folder, or
  // name none of its own, and a district folder that is a link elsewhere.
  District("../evil", 0, 100);
  District("..", 0, 100);
  District("link", 0, 100);
  fs::create_directories(root / "elsewhere");
  fs::create_directory_symlink(root / "elsewhere", root / "dest" / "link");
  divider->DoIt();
  ASSERT_EQ(main->exports.size(), 1u);
  EXPECT_EQ(main->exports[0].fullBlockName, Dest() + "\\.._evil\\BLOK");
  EXPECT_TRUE(fs::exists(root / "dest" / ".._evil" / "BLOK"));
  EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
  std::vector<std::string> top;
  for (const auto& e : fs::directory_iterator(root)) top.push_back(e.path().filename().string());
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (std::vector<std::string>{"dest", "elsewhere", "source"}));
  ASSERT_EQ(divider->NotDone().size(), 2u);
  EXPECT_NE(divider->NotDone()[0].find("\"..\""), std::string::npos);
  EXPECT_NE(divider->NotDone()[1].find("revír link"), std::string::npos);
  EXPECT_EQ(main->starts, main->ends);
}

// The block name is the script's; it too stays one name inside the
// district's folder, and one that names no file stops the run.
TEST_F(LHCDividerTest, TheBlockNameStaysInsideTheDistrictFolder) {
  District("01", 0, 100);
  const struct {
    const char* block;
    std::string fullBlockName;  // empty: the run is refused
  } rows[] = {
      {"VRANOV.fnr", Dest() + "\\01\\VRANOV.fnr"},
      {"..\\..\\x.fnr", Dest() + "\\01\\.._.._x.fnr"},
      {"..", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.block);
    main->exports.clear();
    divider->BlockName = r.block;
    divider->DoIt();
    if (r.fullBlockName.empty()) {
      EXPECT_EQ(divider->Error, 1);
      EXPECT_TRUE(main->exports.empty());
      ASSERT_EQ(divider->NotDone().size(), 1u);
      EXPECT_NE(divider->NotDone()[0].find("název bloku"), std::string::npos);
      continue;
    }
    ASSERT_EQ(main->exports.size(), 1u);
    EXPECT_EQ(main->exports[0].fullBlockName, r.fullBlockName);
  }
  EXPECT_EQ(main->starts, main->ends);
}

// An export script that wrote nothing (missing, failed) is no success.
TEST_F(LHCDividerTest, ADistrictTheScriptDidNotWriteIsNamed) {
  District("01", 0, 100);
  main->writes = false;
  divider->DoIt();
  ASSERT_EQ(main->exports.size(), 1u);
  EXPECT_TRUE(divider->Exported().empty());
  ASSERT_EQ(divider->NotDone().size(), 1u);
  EXPECT_EQ(divider->NotDone()[0], "revír 01: exportní skript nezapsal " + Dest() + "\\01\\BLOK");
  ASSERT_EQ(services.ui.Texts().size(), 1u);
  EXPECT_EQ(services.ui.Texts()[0], "Dělení LHC po revírech: zapsáno revírů 0\r\nNeprovedeno:\r\n" + divider->NotDone()[0]);
}

// A district counts when its script wrote FullBlockName, as a file or as a
// block's files in that folder: never because the folder is there (the run
// made it, and an empty block name names it) or an earlier run left it.
TEST_F(LHCDividerTest, ADistrictCountsOnlyWhenTheScriptWroteItsBlock) {
  enum class Left { Nothing, File, Block };
  enum class Script { Nothing, EmptyFolder, File, Block };
  const struct {
    const char* name;
    const char* block;
    Left before;
    Script script;
    bool counted;
  } rows[] = {
      {"empty block name, nothing written", "", Left::Nothing, Script::Nothing, false},
      {"empty block name, a block written into the folder", "", Left::Nothing, Script::Block, true},
      {"empty block name, an old block left", "", Left::Block, Script::Nothing, false},
      {"empty block name, the old block written again", "", Left::Block, Script::Block, true},
      {"a file written", "BLOK", Left::Nothing, Script::File, true},
      {"an empty folder made", "BLOK", Left::Nothing, Script::EmptyFolder, false},
      {"a block folder written", "BLOK", Left::Nothing, Script::Block, true},
      {"an old file left", "BLOK", Left::File, Script::Nothing, false},
      {"the old file written again", "BLOK", Left::File, Script::File, true},
  };
  District("01", 0, 100);
  main->writes = false;
  auto writeBlock = [](const fs::path& dir, const std::string& text) {
    fs::create_directories(dir);
    for (const char* member : {"INFO.TXT", "TN.LIN", "TN.ARE"}) {
      // As every file the program writes: beside the target, then renamed.
      std::ofstream(dir / (std::string(member) + ".tmp")) << text;
      fs::rename(dir / (std::string(member) + ".tmp"), dir / member);
    }
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    fs::remove_all(root / "dest");
    fs::create_directories(root / "dest" / "01");
    const fs::path target = root / "dest" / "01" / r.block;
    if (r.before == Left::File) std::ofstream(target) << "old";
    if (r.before == Left::Block) writeBlock(target, "old");
    main->exports.clear();
    services.ui.Clear();
    main->onExport = [&](TLHCDivider* d) {
      const fs::path written = ResolvePath(d->GetFullBlockName());
      switch (r.script) {
        case Script::Nothing: break;
        case Script::EmptyFolder: fs::create_directories(written); break;
        case Script::File: std::ofstream(written) << "new data"; break;
        case Script::Block: writeBlock(written, "new data"); break;
      }
    };
    divider->BlockName = r.block;
    divider->DoIt();
    ASSERT_EQ(main->exports.size(), 1u);
    const std::string fullBlockName = Dest() + "\\01\\" + r.block;
    EXPECT_EQ(main->exports[0].fullBlockName, fullBlockName);
    ASSERT_EQ(services.ui.Texts().size(), 1u);
    if (r.counted) {
      EXPECT_EQ(divider->Exported(), (std::vector<std::string>{"01"}));
      EXPECT_TRUE(divider->NotDone().empty());
      EXPECT_EQ(services.ui.Texts()[0], "Dělení LHC po revírech: zapsáno revírů 1: 01");
    } else {
      EXPECT_TRUE(divider->Exported().empty());
      EXPECT_EQ(divider->NotDone(), (std::vector<std::string>{"revír 01: exportní skript nezapsal " + fullBlockName}));
      EXPECT_EQ(services.ui.Texts()[0].rfind("Dělení LHC po revírech: zapsáno revírů 0\r\n", 0), 0u)
          << services.ui.Texts()[0];
    }
  }
  main->onExport = nullptr;
}

TEST_F(LHCDividerTest, BrzdaStopsAfterTheFirstDistricts) {
  for (int i = 0; i < 5; ++i) District("0" + std::to_string(i + 1), i * 100.0, i * 100.0 + 100);
  divider->Brzda = 2;
  divider->DoIt();
  ASSERT_EQ(main->exports.size(), 2u);
  EXPECT_EQ(divider->Exported(), (std::vector<std::string>{"01", "02"}));
  EXPECT_FALSE(fs::exists(root / "dest" / "03"));
}

TEST_F(LHCDividerTest, AnElementThatIsNoAreaIsSkippedAndNamed) {
  District("01", 0, 100);
  frames->SetNextElement(Feature<TMavelLineElement>("čára", Segment(0, 0, 10, 10)));
  District("02", 100, 200);
  divider->DoIt();
  EXPECT_EQ(divider->Exported(), (std::vector<std::string>{"01", "02"}));
  ASSERT_EQ(divider->NotDone().size(), 1u);
  EXPECT_NE(divider->NotDone()[0].find("čára"), std::string::npos);
}

TEST_F(LHCDividerTest, MissingFoldersStopTheRunWithTheirMessage) {
  const struct {
    std::string sourceDir, destDir, message;
  } rows[] = {
      {(root / "none").string(), Dest(), "Zdrojová složka: " + (root / "none").string() + " nenalezena!!!"},
      {"", Dest(), "Zdrojová složka:  nenalezena!!!"},
      {(root / "source").string(), (root / "nodest").string(),
       "Zdrojová složka: " + (root / "nodest").string() + " nenalezena!!!"},
  };
  District("01", 0, 100);
  for (const auto& r : rows) {
    services.ui.Clear();
    divider->SourceDirectory = r.sourceDir;
    divider->DestinationDirectory = r.destDir;
    divider->DoIt();
    EXPECT_EQ(divider->Error, 1);
    EXPECT_TRUE(main->exports.empty());
    ASSERT_EQ(services.ui.Texts().size(), 1u);
    EXPECT_EQ(services.ui.Texts()[0], r.message);
  }
  EXPECT_FALSE(fs::exists(root / "nodest"));
  EXPECT_EQ(main->starts, main->ends);
}

// Detail lines go with the detail areas they bound once those have been
// gathered (the areas' layer first); otherwise by position like any line.
TEST_F(LHCDividerTest, DetailLinesFollowTheirDetailAreas) {
  for (bool areasFirst : {true, false}) {
    SCOPED_TRACE(areasFirst);
    main->exports.clear();
    source->FreeAll();
    frames->FreeAll();
    District("01", 0, 100);
    auto* areas = new TAreaCollection();
    areas->SetName("ARE_DET");
    auto* lines = new TPolyLineCollection();
    lines->SetName("LIN_DET");
    // d1 lies in 01; d2 reaches into 01 from the east, its middle outside.
    for (auto [name, x0, x1] : {std::tuple{"d1", 10.0, 30.0}, std::tuple{"d2", 90.0, 120.0}}) {
      auto* ring = new TPolyLineAreaElement();
      ring->SetRefPosition(5);
      const double y0 = 10, y1 = 30;
      int n = 0;
      for (TPolyLineElement* side :
           {Segment(x0, y0, x1, y0), Segment(x1, y0, x1, y1), Segment(x1, y1, x0, y1), Segment(x0, y1, x0, y0)}) {
        lines->SetNextElement(Feature<TMavelLineElement>(std::string(name) + "." + std::to_string(++n), side));
        ring->AddLine(side, true);
      }
      ring->RecalculateBoundsFromCoords();
      areas->SetNextElement(Feature<TMavelAreaElement>(name, ring));
    }
    source->SetNextElement(areasFirst ? static_cast<TEntity*>(areas) : lines);
    source->SetNextElement(areasFirst ? static_cast<TEntity*>(lines) : areas);
    divider->DoIt();
    ASSERT_EQ(main->exports.size(), 1u);
    EXPECT_EQ(main->exports[0].layers, areasFirst ? "ARE_DET=d1 LIN_DET=d1.1,d1.2,d1.3,d1.4"
                                                  : "LIN_DET=d1.1,d1.2,d1.3,d1.4,d2.1,d2.3,d2.4 ARE_DET=d1");
  }
}

TEST_F(LHCDividerTest, DetailAreasByTheirDistrictCode) {
  District("01", 0, 100);
  District("02", 100, 200);
  auto* areas = Layer("ARE_DET", new TAreaCollection());
  for (auto [name, code] : {std::pair{"d1", "02"}, std::pair{"d2", "01"}, std::pair{"d3", ""}}) {
    auto* f = Feature<TPropertyGeometryElement>(name, Box(10, 10, 30, 30));  // all in 01 by position
    f->SetProperties(new TDynamicProperties());
    f->SetPropertyText("LS_KOD", code);
    areas->SetNextElement(f);
  }
  divider->ARE_DET_By_LS_KOD = true;
  divider->DoIt();
  ASSERT_EQ(main->exports.size(), 2u);
  EXPECT_EQ(main->exports[0].layers, "ARE_DET=d2");
  EXPECT_EQ(main->exports[1].layers, "ARE_DET=d1");
}

// The tool as scripts reach it: by its published names only.
TEST_F(LHCDividerTest, ScriptsRunItByItsPublishedNames) {
  TwoDistricts();
  auto* data = new TOwnerEntity();
  data->SetName("DATA");
  world->GetObjectModel()->SetNextElement(data);
  frames->SetName("ARE_REV");
  work->SetName("PRACOVNI");
  source->SetName("ZDROJ");
  for (TElement* e : {static_cast<TElement*>(frames), static_cast<TElement*>(work), static_cast<TElement*>(source)})
    data->SetNextElement(e);
  Owned<TCommandLine> cl(new TCommandLine());
  cl->ByDDE = true;
  for (const std::string& line : {
           std::string("delic : TLHCDivider"),
           std::string("delic = CREATE(TLHCDivider, Delic)"),
           "delic.SourceDirectory = '" + (root / "source").string() + "'",
           "delic.DestinationDirectory = '" + Dest() + "'",
           std::string("delic.FrameAreas = WORLD.ObjectModel.DATA.ARE_REV"),
           std::string("delic.SourceEntity = WORLD.ObjectModel.DATA.ZDROJ"),
           std::string("delic.WorkEntity = WORLD.ObjectModel.DATA.PRACOVNI"),
           std::string("delic.ExportScript = 'Revir_Export.zof'"),
           std::string("delic.BlockName = 'VRANOV.fnr'"),
           std::string("delic.Brzda = '1'"),
           std::string("delic.ARE_DET_By_LS_KOD = 'FALSE'"),
           std::string("delic.DOIT()"),
       })
    cl->SetNextLine(line);
  cl->DoIt();
  EXPECT_EQ(cl->Error, 0);
  ASSERT_EQ(main->exports.size(), 1u);
  EXPECT_EQ(main->exports[0].script, "Revir_Export.zof");
  EXPECT_EQ(main->exports[0].fullBlockName, Dest() + "\\01\\VRANOV.fnr");
  EXPECT_EQ(main->exports[0].layers, "ARE=a1 LIN=l1,l3 PNT=p1 LIN_REV=");
  for (TElement* e : {static_cast<TElement*>(frames), static_cast<TElement*>(work), static_cast<TElement*>(source)})
    data->SetElementToRemove(e);
}

}  // namespace
}  // namespace sulka::testing
