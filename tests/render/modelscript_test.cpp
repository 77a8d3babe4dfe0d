/*
 * Checks how lines of the form KIND=description become a model script of layers, each with its
 * paths and options. Lines reach a TModelScriptCreator one at a time through SetNextLayer or as a
 * string list through SetInput; DoIt then builds the script, and GetOutput hands it over. The
 * fixture tests run against a small folder tree on disk, because wildcard expansion and the search
 * for missing sources look at real entries. The ModelScriptLines tests work on text alone: which
 * rows are accepted, how options attach to layers, and whether a script written back to lines
 * gives the same lines.
 */
#include "render/models/modelscript.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "exchange/readers.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// A data folder: two shapefiles at the top, one in a subfolder, a block
// folder and a table.
class ModelScriptFolder : public ::testing::Test {
 protected:
  // Runs before each fixture test, so every test starts from the same tree. The process id in the
  // name keeps test processes running side by side apart, and the first remove_all clears
  // leftovers from an earlier run that had the same id.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sulka-modelscript-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (const char* f : {"data/b.shp", "data/A.SHP", "data/sub/c.shp", "data/t.dbf", "data/x.txt"}) Touch(f);
    fs::create_directories(root_ / "data/VRANOV.BLK");
    fs::create_directories(root_ / "data/sub/LESY.blk");
  }
  void TearDown() override { fs::remove_all(root_); }
  // The file holds the single byte "x", so a touched .shp has a name but no readable header.
  // MissingSourcesAreNamed relies on this: data/b.shp must count as present without any complaint
  // about its shape kind.
  void Touch(const std::string& rel) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << "x";
  }
  // The trailing slash matters, since callers append relative paths directly to the result.
  std::string Root() const { return root_.string() + "/"; }
  // A shapefile of no records whose header names the shape type.
  void ShapeHeader(const std::string& rel, uint8_t type) {
    fs::create_directories((root_ / rel).parent_path());
    // Bytes not set below stay zero, which also supplies the high bytes of the multi-byte fields.
    // For example, bytes 28 to 31 become e8 03 00 00, which is 1000 in little-endian order.
    std::string head(100, '\0');
    head[2] = '\x27';  // file code 9994, big-endian
    head[3] = '\x0a';
    head[27] = 50;  // 100 bytes in 16-bit words, big-endian
    head[28] = '\xe8';  // version 1000, little-endian
    head[29] = '\x03';
    head[32] = static_cast<char>(type);
    std::ofstream(root_ / rel, std::ios::binary) << head;
  }

  // Runs the creator over the lines and takes its model script.
  Owned<TModelScript> Create(const std::vector<std::string>& lines, const std::string& dataDir) {
    // The creator lives only as long as this call, so the script is put into its own Owned before
    // returning. The result is null when there is no output or it is not a model script; callers
    // check it before use.
    Owned<TModelScriptCreator> creator(new TModelScriptCreator());
    creator->DataDirectory = dataDir;
    for (const auto& l : lines) creator->SetNextLayer(l);
    creator->DoIt();
    TElement* out = creator->GetOutput();
    return Owned<TModelScript>(out ? out->As<TModelScript>() : nullptr);
  }

  fs::path root_;
};

TEST_F(ModelScriptFolder, PatternsExpandAgainstTheDataFolder) {
  struct Row {
    std::string line;
    std::vector<std::string> paths;  // relative to the root, "" for none
  };
  // The leading "+" makes the search enter subfolders: with it c.shp is found, without it only the
  // two top files are. Matching ignores case, as *.shp finds A.SHP and *.BLK finds LESY.blk. A
  // plain name such as nothing.txt is kept even though no such file exists, while a wildcard
  // without matches gives an empty list.
  const std::vector<Row> rows = {
      {"ARE=+data/*.shp", {"data/A.SHP", "data/b.shp", "data/sub/c.shp"}},
      {"ARE=data/*.shp", {"data/A.SHP", "data/b.shp"}},
      {"LIN=+*.BLK", {"data/VRANOV.BLK", "data/sub/LESY.blk"}},
      // A block pattern for a table kind looks for files, and there is none.
      {"TAB=+*.BLK", {}},
      {"TAB=data/t.dbf", {"data/t.dbf"}},
      {"FILE=nothing.txt", {"nothing.txt"}},
      {"ARE=data/*.none", {}},
      {"ARE=", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    Owned<TModelScript> script = Create({row.line}, Root());
    EXPECT_NE(script.get(), nullptr);
    // Skipping to the next row, rather than using ASSERT, lets the remaining patterns run after
    // one has failed.
    if (!script) continue;
    TLayerScript* layer = script->Layer(0);
    EXPECT_NE(layer, nullptr);
    if (!layer) continue;
    std::vector<std::string> expected;
    for (const auto& p : row.paths) expected.push_back(Root() + p);
    // Vectors are compared element by element, so the order of the paths is checked as well as
    // their presence.
    EXPECT_EQ(layer->PathList(), expected);
  }
}

// A layer brings nothing when its pattern matches nothing, a path it names
// is not there or a shapefile it names holds another kind of shapes; a block
// folder, a wildcard list and a class are there.
TEST_F(ModelScriptFolder, MissingSourcesAreNamed) {
  // In the shapefile format 3 is a polyline, 1 a point and 15 a polygon with Z values, so the last
  // one also checks that a Z variant counts as an area.
  ShapeHeader("kinds/linie.shp", 3);
  ShapeHeader("kinds/body.shp", 1);
  ShapeHeader("kinds/plochy.shp", 15);
  struct Row {
    std::string line;
    std::string says;  // "" when the layer has its sources
  };
  const std::vector<Row> rows = {
      {"ARE=data/b.shp", ""},
      {"ARE=data/*.shp", ""},
      {"LIN=data/VRANOV.BLK", ""},
      {"ELEMENT=TInterpretLayer", ""},
      {"ARE=data/chybi.shp", "neexistuje"},
      {"ARE=data/*.none", "nic neodpovídá"},
      {"ARE=kinds/linie.shp", "soubor „linie.shp“ obsahuje linie, řádek ARE= žádá plochy; změňte začátek řádku na LIN=."},
      {"PNT=kinds/linie.shp", "obsahuje linie, řádek PNT= žádá body; změňte začátek řádku na LIN=."},
      {"ARE=kinds/body.shp", "obsahuje body, řádek ARE= žádá plochy; změňte začátek řádku na PNT=."},
      {"LIN=kinds/plochy.shp", "obsahuje plochy, řádek LIN= žádá linie; změňte začátek řádku na ARE=."},
      {"LIN=kinds/linie.shp", ""},
      {"ARE=kinds/plochy.shp", ""},
      {"PNT=kinds/body.shp", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    Owned<TModelScript> script = Create({row.line}, Root());
    ASSERT_TRUE(script);
    const std::string why = MissingLayerSource(*script->Layer(0));
    // The empty case needs its own exact comparison: searching for an empty string succeeds in any
    // text, so the other branch would accept every message.
    if (row.says.empty())
      EXPECT_EQ(why, "");
    else
      EXPECT_NE(why.find(row.says), std::string::npos) << why;
  }
}

TEST_F(ModelScriptFolder, AbsolutePatternStaysUnexpanded) {
  // The pattern would match VRANOV.BLK on disk, so a single path still holding the wildcard shows
  // that no expansion took place.
  Owned<TModelScript> script = Create({"LIN=" + Root() + "data/*.BLK"}, "/elsewhere");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->Layer(0)->PathList(), std::vector<std::string>{Root() + "data/*.BLK"});
}

TEST_F(ModelScriptFolder, ExpandingAgainReplacesThePaths) {
  Owned<TModelScript> script = Create({"ARE=data/*.shp"}, Root());
  ASSERT_TRUE(script);
  // Create has already expanded the script once. Appending instead of replacing would give four
  // paths here, not two.
  script->ExpandAll(Root());
  EXPECT_EQ(script->Layer(0)->PathList().size(), 2u);
}

// The rows of the layer-import dialog as it hands them over: a row with "="
// is a named item, a row without one a bare value. Each row the creator
// would pass over is refused with its reason; the others make the layers
// in order.
TEST(ModelScriptLines, EveryRowIsTakenOrRefusedWithItsReason) {
  struct Row {
    std::vector<std::string> rows;
    // Row numbers start at 1 and count blank rows too. In the last case PNT= is therefore row 3,
    // although the "  " before it is neither a layer nor refused.
    std::vector<int> layerRows;
    std::vector<std::string> refused;  // "row: line: a piece of the reason"
  };
  const std::vector<Row> cases = {
      {{"ARE=/d/a.shp", "", "@COLOR=5"}, {1}, {}},
      {{"/d/VRSTEVNICE.shp"}, {}, {"1: /d/VRSTEVNICE.shp: „ARE=/d/VRSTEVNICE.shp“"}},
      {{"VRSTEVNICE=/d/VRSTEVNICE.shp"}, {}, {"1: VRSTEVNICE=/d/VRSTEVNICE.shp: „VRSTEVNICE“ není druh vrstvy"}},
      {{"/d/poznamky.txt"}, {}, {"1: /d/poznamky.txt: chybí druh vrstvy"}},
      {{"@COLOR=5", "lin=/d/x.lin"}, {2}, {"1: @COLOR=5: nepatří k žádné vrstvě"}},
      {{"ARE=", "  ", "PNT=/d/b.shp", "nesmysl=1"}, {3}, {"1: ARE=: chybí soubor", "4: nesmysl=1: není druh vrstvy"}},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.rows.front());
    Owned<TStringListElement> list(new TStringListElement());
    for (const std::string& r : c.rows) {
      if (r.find('=') != std::string::npos)
        list->SetNextElement(TStringElement::CreateNameIsValue(r));
      else
        list->SetNextValue(r);
    }
    const LayerLinesCheck check = CheckLayerLines(*list);
    EXPECT_EQ(check.layerRows, c.layerRows);
    // This has to stop the test on a mismatch, because the loop below indexes check.refused by the
    // expected count.
    ASSERT_EQ(check.refused.size(), c.refused.size());
    for (size_t i = 0; i < c.refused.size(); ++i) {
      const RefusedLayerLine& r = check.refused[i];
      const std::string& want = c.refused[i];
      // The first ": " ends the row number and the second ends the line, so no test line may
      // contain ": " itself. For "1: ARE=: chybí soubor" the positions are 1 and 7, giving "1",
      // "ARE=" and "chybí soubor".
      const size_t first = want.find(": "), second = want.find(": ", first + 2);
      EXPECT_EQ(std::to_string(r.row), want.substr(0, first));
      EXPECT_EQ(r.line, want.substr(first + 2, second - first - 2));
      EXPECT_NE(r.reason.find(want.substr(second + 2)), std::string::npos) << r.reason;
    }
    // The creator makes exactly the layers the check lets through.
    Owned<TModelScriptCreator> creator(new TModelScriptCreator());
    creator->SetInput(list.get());
    creator->DoIt();
    Owned<TModelScript> script(creator->GetOutput() ? creator->GetOutput()->As<TModelScript>() : nullptr);
    // A missing script counts as zero layers, which covers the cases where every row is refused.
    EXPECT_EQ(script ? script->GetCount() : 0, static_cast<int>(c.layerRows.size()));
  }
}

TEST(ModelScriptLines, KindsAndOptions) {
  struct Row {
    std::vector<std::string> lines;
    std::vector<std::string> layers;  // kind=description, options as "  name=value"
  };
  // Kinds are turned to upper case, but option names keep their spelling, as @Color shows. An
  // option belongs to the layer before it and is dropped when there is none. Unknown kinds, an
  // empty kind and lines without "=" add nothing and do not end the current layer's options.
  const std::vector<Row> rows = {
      {{"lin=a.lin"}, {"LIN=a.lin"}},
      {{"FILE=x.doc", "TAB=t.dbf"}, {"FILE=x.doc", "TAB=t.dbf"}},
      {{"@COLOR=5", "ARE=a"}, {"ARE=a"}},
      {{"ARE=a", "@COLOR=5", "!DRUH=1,2", "nonsense=1", "ARE"}, {"ARE=a", "  @COLOR=5", "  !DRUH=1,2"}},
      {{"ELEMENT=TInterpretLayer", "@Color=3"}, {"ELEMENT=TInterpretLayer", "  @Color=3"}},
      {{"XYZ=a", "=b", "noequals"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines.front());
    Owned<TModelScriptCreator> creator(new TModelScriptCreator());
    for (const auto& l : row.lines) creator->SetNextLayer(l);
    creator->DoIt();
    Owned<TModelScript> script(creator->GetOutput() ? creator->GetOutput()->As<TModelScript>() : nullptr);
    std::vector<std::string> got;
    for (int i = 0; script && i < script->GetCount(); ++i) {
      TLayerScript* layer = script->Layer(i);
      if (!layer) continue;
      got.push_back(layer->GetKind() + "=" + layer->Description);
      // The options list can be null for a layer that has none, so it is tested before the loop.
      if (TPropertyList* options = layer->GetOptions())
        for (int j = 0; j < options->GetCount(); ++j)
          got.push_back("  " + options->GetItemName(j) + "=" + options->GetValue(j));
    }
    EXPECT_EQ(got, row.layers);
  }
}

TEST(ModelScriptLines, AddLineTakesUpperCaseKindsOnly) {
  Owned<TModelScript> script(new TModelScript());
  // Unlike the creator, AddLine does not change the case of a kind, so "lin" is passed over.
  // "FILE" is passed over as well, although the creator makes a layer from FILE=x.doc.
  script->AddLine("lin", "a");
  script->AddLine("FILE", "b");
  script->AddLine("@COLOR", "1");
  EXPECT_EQ(script->GetCount(), 0);
  script->AddLine("RAS", "r.tif");
  script->AddLine("@COLOR", "1");
  ASSERT_EQ(script->GetCount(), 1);
  ASSERT_NE(script->Layer(0)->GetOptions(), nullptr);
  EXPECT_EQ(script->Layer(0)->GetOptions()->GetValueByName("@COLOR"), "1");
}

TEST(ModelScriptLines, GoIntoDirsPutsOneLeadingPlus) {
  // The setting is kept as a "+" at the front of Description rather than apart from it, so
  // assigning a new Description also clears it.
  Owned<TLayerScript> layer(new TLayerScript());
  EXPECT_FALSE(layer->GetGoIntoDirs());
  layer->SetGoIntoDirs(true);
  EXPECT_EQ(layer->Description, "+");
  layer->Description = "data/*.shp";
  layer->SetGoIntoDirs(true);
  layer->SetGoIntoDirs(true);
  EXPECT_EQ(layer->Description, "+data/*.shp");
  layer->SetGoIntoDirs(false);
  EXPECT_EQ(layer->Description, "data/*.shp");
}

TEST(ModelScriptLines, LinesRoundTripThroughTheCreator) {
  Owned<TModelScriptCreator> creator(new TModelScriptCreator());
  // Covers options starting with both "@" and "-", and a pattern with its "+", which must come
  // back unexpanded in the written lines.
  for (const char* l : {"ARE=porost.shp", "@COLOR=12", "-DRUH=3", "LIN=+*.BLK"}) creator->SetNextLayer(l);
  creator->DoIt();
  Owned<TModelScript> script(creator->GetOutput()->As<TModelScript>());
  ASSERT_TRUE(script);

  Owned<TStringListFromModelScript> writer(new TStringListFromModelScript());
  writer->SetInput(script.get());
  writer->DoIt();
  Owned<TStringListElement> lines(writer->GetOutput()->As<TStringListElement>());
  ASSERT_TRUE(lines);
  std::vector<std::string> got;
  for (int i = 0; i < lines->GetCount(); ++i) got.push_back(lines->GetItemName(i) + "=" + lines->GetValue(i));
  EXPECT_EQ(got, (std::vector<std::string>{"ARE=porost.shp", "@COLOR=12", "-DRUH=3", "LIN=+*.BLK"}));

  // Fed back as the creator's input, the lines give the same script.
  Owned<TModelScriptCreator> again(new TModelScriptCreator());
  again->SetInput(lines.get());
  again->DoIt();
  Owned<TModelScript> copy(again->GetOutput()->As<TModelScript>());
  ASSERT_TRUE(copy);
  // Four lines give two layers, because the two option lines attach to the first.
  ASSERT_EQ(copy->GetCount(), 2);
  EXPECT_EQ(copy->Layer(0)->Description, "porost.shp");
  EXPECT_EQ(copy->Layer(0)->GetOptions()->GetCount(), 2);
  EXPECT_EQ(copy->Layer(1)->Description, "+*.BLK");
}

TEST(ModelScriptLines, CreatorFreedBeforeRunningFreesItsScript) {
  Owned<TModelScriptCreator> creator(new TModelScriptCreator());
  creator->SetNextLayer("ARE=a.shp");
  // Leak checking under the sanitizer shows a script left behind.
}

TEST(ModelScriptLines, ExtensionTable) {
  // The lookup is case-sensitive and needs the leading dot: .SHP gives ARE, while .shp falls back
  // to FILE just as .DOC does.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {".ARE", "ARE"}, {".TBX", "TXT"}, {".TTX", "TXT"}, {".CRD", "LIN"}, {".CIT", "RAS"},
      {".SHP", "ARE"}, {".DB", "TAB"}, {".DBF", "TAB"}, {".shp", "FILE"}, {".DOC", "FILE"}};
  for (const auto& [ext, kind] : rows) {
    SCOPED_TRACE(ext);
    EXPECT_EQ(Readers().KindOfExtension(ext), kind);
  }
}

}  // namespace
}  // namespace sulka
