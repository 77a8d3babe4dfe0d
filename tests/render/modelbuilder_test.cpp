/*
 * Tests how a model script becomes a model of drawable layers. Script feeds lines such as ARE=path
 * and @COLOR=7 to the script creator, and Build runs the model builder on the result and collects
 * its reports; the checks then look at the layers, the sources inside them and the messages. The
 * inputs are a sample block, shapefiles laid out by hand, and small rasters and tables in a
 * temporary folder. Further tests cover the limits on what a script may create or set, and a
 * dynamic model that splits a script by folder.
 */
#include "render/models/modelbuilder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "exchange/block/blockreader.h"
#include "tables/dbase/dbffile.h"
#include "exchange/dbf/dbtable.h"
#include "exchange/raster_fixture.h"
#include "exchange/raster/rasters.h"
#include "geometry/features.h"
#include "platform/ui.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"
#include "render/models/modelscript.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

const std::string kSampleFolder = std::string(SULKA_SOURCE_DIR) + "/data/samples/";

// Bytes of a polygon shapefile with one square per record, laid out by hand.
void PutBig(std::string& s, int32_t v) {
  // Highest byte first: 9994 is 0x270A and is written 00 00 27 0A. The cast to unsigned keeps the
  // shift well defined for negative values.
  for (int i = 3; i >= 0; --i) s.push_back(char((uint32_t(v) >> (8 * i)) & 0xFF));
}
void PutLittle(std::string& s, int32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((uint32_t(v) >> (8 * i)) & 0xFF));
}
void PutDouble(std::string& s, double d) {
  // Copies the double in the host's byte order, which matches the little-endian doubles of the
  // format only on a little-endian machine.
  char b[8];
  std::memcpy(b, &d, 8);
  s.append(b, 8);
}
// Writes only the .shp, without index or attribute table. One square takes 4 bytes of type, 32 of
// box, 12 of counts and part start and 80 of points, 128 in all, plus a record header of 8. Two
// squares therefore make 100 + 272 = 372 bytes, given in the file header as 186 because the format
// counts 16-bit words.
void WriteSquares(const fs::path& shp, const std::vector<std::pair<double, double>>& corners) {
  std::string records;
  for (size_t n = 0; n < corners.size(); ++n) {
    const auto [x, y] = corners[n];
    // Clockwise and closed: outer rings run this way in shapefiles, and the first point is
    // repeated as the fifth.
    const std::vector<std::pair<double, double>> ring = {{x, y}, {x, y + 10}, {x + 10, y + 10}, {x + 10, y}, {x, y}};
    std::string c;
    PutLittle(c, 5);
    for (double v : {x, y, x + 10, y + 10}) PutDouble(c, v);
    PutLittle(c, 1);
    PutLittle(c, int32_t(ring.size()));
    PutLittle(c, 0);
    for (const auto& [px, py] : ring) {
      PutDouble(c, px);
      PutDouble(c, py);
    }
    PutBig(records, int32_t(n + 1));
    PutBig(records, int32_t(c.size() / 2));
    records += c;
  }
  // The header is made after the records because it holds the length of the whole file.
  std::string h;
  PutBig(h, 9994);
  for (int i = 0; i < 5; ++i) PutBig(h, 0);
  PutBig(h, int32_t((100 + records.size()) / 2));
  PutLittle(h, 1000);
  PutLittle(h, 5);
  // The box and the Z and M ranges are left at zero; their 64 bytes complete the 100 of the
  // header.
  for (int i = 0; i < 8; ++i) PutDouble(h, 0);
  std::ofstream(shp, std::ios::binary) << h << records;
}

class ModelBuilder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sulka-modelbuilder-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "shp/sub");
    // Two squares in a.shp and one in sub/b.shp, so a total of features tells which files were
    // read.
    WriteSquares(root_ / "shp/a.shp", {{0, 0}, {20, 0}});
    WriteSquares(root_ / "shp/sub/b.shp", {{100, 100}});
  }
  void TearDown() override { fs::remove_all(root_); }

  // Feeds the lines to the creator in order, since an @ line belongs to the layer line before it.
  // Relative paths count from dataDir.
  static Owned<TModelScript> Script(const std::vector<std::string>& lines, const std::string& dataDir) {
    Owned<TModelScriptCreator> creator(new TModelScriptCreator());
    creator->DataDirectory = dataDir;
    for (const auto& l : lines) creator->SetNextLayer(l);
    creator->DoIt();
    return Owned<TModelScript>(creator->GetOutput()->As<TModelScript>());
  }
  // Builds the model; the builder's reports go to reports.
  static Owned<TRectEntity> Build(TModelScript* script, TModelByScriptCreator& builder,
                                  std::vector<std::string>* reports = nullptr) {
    // Opened before the builder gets its input, so messages from both calls are caught, also when
    // the caller does not ask for them.
    ReportScope scope;
    builder.SetInput(script);
    builder.DoIt();
    if (reports)
      for (const auto& r : scope.Reports()) reports->push_back(r.text);
    return Owned<TRectEntity>(builder.GetOutput() ? builder.GetOutput()->As<TRectEntity>() : nullptr);
  }
  // Number of features in the layer's sources.
  static int Features(TElement* e) {
    // Null and elements of another class count as 0, and sources that are no feature collections
    // are left out.
    auto* layer = e ? e->As<TInterpretLayer>() : nullptr;
    int n = 0;
    for (int i = 0; layer && i < layer->GetCount(); ++i)
      if (auto* c = layer->GetElement(i)->As<TGeometryElementCollection>()) n += c->GetCount();
    return n;
  }

  fs::path root_;
};

TEST_F(ModelBuilder, SampleBlockLayersBecomeInterpretLayers) {
  Owned<TModelScript> script = Script({"ARE=VRANOV.BLK", "@COLOR=12", "@TRANSPARENCY=30", "LIN=VRANOV.BLK",
                                       "PNT=VRANOV.BLK", "TXT=VRANOV.BLK"},
                                      kSampleFolder);
  ASSERT_TRUE(script);
  Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
  std::vector<std::string> reports;
  Owned<TRectEntity> model = Build(script.get(), *builder, &reports);
  ASSERT_TRUE(model);
  EXPECT_TRUE(reports.empty()) << reports.front();
  ASSERT_EQ(model->GetCount(), 4);
  const char* kinds[] = {"ARE", "LIN", "PNT", "TXT"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kinds[i]);
    auto* layer = model->GetElement(i)->As<TInterpretLayer>();
    EXPECT_NE(layer, nullptr);
    if (!layer) continue;
    EXPECT_EQ(layer->LayerType, kinds[i]);
    EXPECT_EQ(layer->GetName(), "VRANOV.BLK");
    EXPECT_GT(Features(layer), 0);
  }
  auto* areas = model->GetElement(0)->As<TInterpretLayer>();
  EXPECT_EQ(areas->GetColor(), 12);
  EXPECT_EQ(areas->GetTransparency(), 30);
  // The model's box holds the block (S-JTSK 719980..720620, 1049960..1050230).
  EXPECT_LE(model->GetMinX(), -720000);
  // Loose bounds: X is negative, so the block's edges at -720620 and -719980 lie outside this pair
  // and pass.
  EXPECT_GE(model->GetMaxX(), -720600);
}

// A layer's system is read from the .prj beside its file; only a named
// system other than S-JTSK sets it apart.
TEST_F(ModelBuilder, LayersInAnotherSystemAreKnownByTheirPrj) {
  struct Row {
    const char* what;
    const char* prjName;  // nullptr: no .prj
    const char* prj;
    bool other;
  } rows[] = {
      {"British grid", "a.prj", "PROJCS[\"OSGB 1936 / British National Grid\",GEOGCS[\"OSGB 1936\"]]", true},
      {"upper-case extension", "a.PRJ", "GEOGCS[\"WGS 84\"]", true},
      {"S-JTSK", "a.prj", "PROJCS[\"S-JTSK / Krovak East North\",PROJECTION[\"Krovak\"]]", false},
      {"no system named", "a.prj", "", false},
      {"no .prj", nullptr, "", false},
  };
  for (const Row& r : rows) {
    // Both spellings are removed, since a file left by the row before would decide this row too.
    fs::remove(root_ / "shp/a.prj");
    fs::remove(root_ / "shp/a.PRJ");
    // An empty text still writes a file, so the last two rows differ: a .prj that names nothing,
    // and none at all.
    if (r.prjName) std::ofstream(root_ / "shp" / r.prjName) << r.prj;
    Owned<TModelScript> script = Script({"ARE=" + (root_ / "shp/a.shp").string()}, root_.string());
    TModelByScriptCreator builder;
    Owned<TRectEntity> model = Build(script.get(), builder);
    ASSERT_TRUE(model && model->GetCount() == 1) << r.what;
    EXPECT_EQ(OtherSystemOfLayer(model->GetElement(0)).has_value(), r.other) << r.what;
    // The shapefile layer inside names the same file.
    auto* layer = model->GetElement(0)->AsEntity();
    ASSERT_TRUE(layer && layer->GetCount() == 1) << r.what;
    EXPECT_EQ(OtherSystemOfLayer(layer->GetElement(0)).has_value(), r.other) << r.what;
  }
  // A pattern of several files, and an element of no file.
  Owned<TInterpretLayer> pattern(new TInterpretLayer());
  // The pattern matches more than one file, so there is no single .prj to ask and no system is
  // reported.
  pattern->Path = (root_ / "shp/*.shp").string();
  EXPECT_FALSE(OtherSystemOfLayer(pattern.get()));
  EXPECT_FALSE(OtherSystemOfLayer(nullptr));
}

TEST_F(ModelBuilder, WindowChoosesBlocksAndZeroEdgesStillCount) {
  struct Row {
    const char* name;
    double minX, minY, maxX, maxY;
    bool read;
  };
  // Four zeros mean that no window is set, but a single zero is an ordinary edge. In the last row
  // X runs from 0 to 1000 while the block ends at -719980, so it is not read; if a zero MinX
  // switched the window off, it would be.
  const std::vector<Row> rows = {
      {"no window", 0, 0, 0, 0, true},
      {"window over the block", -721000, -1051000, -719000, -1049000, true},
      {"window elsewhere", -1000, -1000, 1000, 1000, false},
      {"MinX on zero", 0, -1051000, 1000, -1049000, false},
  };
  Owned<TModelScript> script = Script({"ARE=VRANOV.BLK"}, kSampleFolder);
  ASSERT_TRUE(script);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
    builder->MinX = row.minX;
    builder->MinY = row.minY;
    builder->MaxX = row.maxX;
    builder->MaxY = row.maxY;
    std::vector<std::string> reports;
    Owned<TRectEntity> model = Build(script.get(), *builder, &reports);
    EXPECT_TRUE(model);
    if (!model) continue;
    EXPECT_EQ(model->GetCount(), 1);
    if (model->GetCount() != 1) continue;
    EXPECT_EQ(Features(model->GetElement(0)) > 0, row.read);
    EXPECT_TRUE(reports.empty());
  }
}

TEST_F(ModelBuilder, ShapefilesOfAFolderTree) {
  Owned<TModelScript> script = Script({"ARE=+shp/*.shp", "@COLOR=7", "PNT=shp/sub/b.shp"}, root_.string());
  ASSERT_TRUE(script);
  Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
  std::vector<std::string> reports;
  Owned<TRectEntity> model = Build(script.get(), *builder, &reports);
  ASSERT_TRUE(model);
  EXPECT_TRUE(reports.empty());
  ASSERT_EQ(model->GetCount(), 2);
  auto* areas = model->GetElement(0)->As<TInterpretLayer>();
  ASSERT_NE(areas, nullptr);
  EXPECT_EQ(areas->GetCount(), 2);
  EXPECT_EQ(Features(areas), 3);
  // The option reaches the read layers as their colour.
  auto* first = areas->GetElement(0)->As<TGeometryElementCollection>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Color, 7);
  // The kind follows the key in the script, not the file, which holds polygons.
  EXPECT_EQ(model->GetElement(1)->As<TInterpretLayer>()->LayerType, "PNT");
}

TEST_F(ModelBuilder, PathsNoReaderTakesAreReported) {
  std::ofstream(root_ / "notes.txt") << "x";
  struct Row {
    const char* line;
    const char* reported;  // a part of the report
  };
  // The last path exists but is a folder given without a pattern, and that is reported as well.
  const std::vector<Row> rows = {
      {"ARE=notes.txt", "notes.txt"},
      {"ARE=missing.shp", "missing.shp"},
      {"PNT=shp", "shp"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    Owned<TModelScript> script = Script({row.line}, root_.string());
    Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
    std::vector<std::string> reports;
    Owned<TRectEntity> model = Build(script.get(), *builder, &reports);
    EXPECT_EQ(reports.size(), 1u);
    if (!reports.empty()) {
      EXPECT_NE(reports[0].find(row.reported), std::string::npos) << reports[0];
    }
    // The layer is still there, empty.
    EXPECT_EQ(model ? model->GetCount() : -1, 1);
  }
}

TEST_F(ModelBuilder, RasterAndTableLayers) {
  fs::create_directories(root_ / "ras");
  fs::create_directories(root_ / "tab");
  testing::WriteTiff((root_ / "ras/a.tif").string(), 2, 2, {0xFF, 0xFF00, 0xFF0000, 0});
  // Pixels of 10 by 10, the centre of the upper left one at 1005, 2015. Its corner is then at
  // 1000, 2020, and two pixels each way give the box 1000..1020 by 2000..2020.
  testing::WriteText((root_ / "ras/a.tfw").string(), "10\n0\n0\n-10\n1005\n2015\n");
  // Has no world file, so the raster is not georeferenced and its box is its size in pixels, 0..4
  // by 0..2.
  testing::WriteBmp((root_ / "ras/b.bmp").string(), 4, 2, std::vector<uint32_t>(8, 0x808080));
  DbfTable::Create((root_ / "tab/porosty.dbf").string(), {{"NAZEV", 'C', 10, 0}});
  Owned<TModelScript> script =
      Script({"RAS=ras/*.tif", "@COLOR=255", "RAS=ras/b.bmp", "TAB=tab/porosty.dbf"}, root_.string());
  Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
  std::vector<std::string> reports;
  Owned<TRectEntity> model = Build(script.get(), *builder, &reports);
  ASSERT_TRUE(model);
  EXPECT_TRUE(reports.empty()) << reports.front();
  ASSERT_EQ(model->GetCount(), 3);
  struct Row {
    const char* kind;
    bool geo;
    double minX, minY, maxX, maxY;
    // @COLOR=255 follows the first RAS line only, so the second raster keeps colour 0.
    int32_t color;
  } rows[] = {{"RAS", true, 1000, 2000, 1020, 2020, 255}, {"RAS", false, 0, 0, 4, 2, 0}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto* layer = model->GetElement(i)->As<TInterpretLayer>();
    auto* raster = layer && layer->GetCount() == 1 ? layer->GetElement(0)->As<TRaster>() : nullptr;
    if (!raster) {
      ADD_FAILURE() << "no raster";
      continue;
    }
    EXPECT_EQ(layer->LayerType, rows[i].kind);
    EXPECT_TRUE(raster->GetActive());
    EXPECT_EQ(raster->GetGeoRaster(), rows[i].geo);
    EXPECT_EQ(raster->Color, rows[i].color);
    EXPECT_EQ(layer->GetColor(), rows[i].color);
    EXPECT_DOUBLE_EQ(raster->GetMinX(), rows[i].minX);
    EXPECT_DOUBLE_EQ(raster->GetMaxY(), rows[i].maxY);
    // The layer's box takes the raster's.
    EXPECT_DOUBLE_EQ(layer->GetMinY(), rows[i].minY);
    EXPECT_DOUBLE_EQ(layer->GetMaxX(), rows[i].maxX);
  }
  auto* tables = model->GetElement(2)->As<TInterpretLayer>();
  ASSERT_TRUE(tables);
  EXPECT_EQ(tables->LayerType, "TAB");
  auto* table = tables->GetCount() == 1 ? tables->GetElement(0)->As<TDBTableElement>() : nullptr;
  ASSERT_TRUE(table);
  EXPECT_EQ(table->Error, 0);
  table->SetActive(true);
  EXPECT_TRUE(table->GetActive());
}

TEST_F(ModelBuilder, BadRasterAndTableFilesAreReported) {
  std::ofstream(root_ / "mapa.ras") << "maker's own raster bytes";
  std::ofstream(root_ / "stara.db") << "Paradox bytes";
  testing::WriteBmp((root_ / "b.bmp").string(), 4, 2, std::vector<uint32_t>(8, 0x808080));
  // A missing raster leaves the layer empty, while the other reported files still leave an element
  // in it. With rasters switched off, a readable bitmap is passed over without a message.
  struct Row {
    const char* line;
    bool rastersOn;
    const char* reported;  // nullptr: nothing
    int sources;           // what the layer holds
  } rows[] = {
      {"RAS=missing.tif", true, "rastr ", 0},
      {"RAS=mapa.ras", true, "RAS, RAK, CIT", 1},
      {"TAB=missing.dbf", true, "tabulka ", 1},
      {"TAB=stara.db", true, "Paradox", 1},
      {"RAS=b.bmp", false, nullptr, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    SetRastersOn(row.rastersOn);
    Owned<TModelScript> script = Script({row.line}, root_.string());
    Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
    std::vector<std::string> reports;
    Owned<TRectEntity> model = Build(script.get(), *builder, &reports);
    // The switch outlives the builder, so it is turned back on before any check, or later rows and
    // tests would run without rasters.
    SetRastersOn(true);
    EXPECT_EQ(reports.size(), row.reported ? 1u : 0u);
    if (row.reported && !reports.empty()) {
      EXPECT_NE(reports[0].find(row.reported), std::string::npos) << reports[0];
    }
    auto* layer = model && model->GetCount() == 1 ? model->GetElement(0)->As<TInterpretLayer>() : nullptr;
    EXPECT_EQ(layer ? layer->GetCount() : -1, row.sources);
  }
}

TEST_F(ModelBuilder, Compatibility30PutsSourcesStraightIntoTheModel) {
  struct Row {
    std::vector<std::string> lines;
    bool compatibility;
    bool wrapped;
  };
  // Compatibility mode drops the layer around the sources, but an option brings it back: the third
  // row differs from the second only by @TRANSPARENCY.
  const std::vector<Row> rows = {
      {{"ARE=shp/a.shp"}, false, true},
      {{"ARE=shp/a.shp"}, true, false},
      {{"ARE=shp/a.shp", "@TRANSPARENCY=30"}, true, true},
  };
  for (const Row& row : rows) {
    // Gives each row its own number in the trace: 10, 11 and 21.
    SCOPED_TRACE(row.lines.size() * 10 + row.compatibility);
    Owned<TModelScript> script = Script(row.lines, root_.string());
    Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
    builder->Compatibility30 = row.compatibility;
    Owned<TRectEntity> model = Build(script.get(), *builder);
    EXPECT_EQ(model->GetCount(), 1);
    if (model->GetCount() != 1) continue;
    EXPECT_EQ(model->GetElement(0)->Is<TInterpretLayer>(), row.wrapped);
  }
}

TEST_F(ModelBuilder, ElementLayersCreateOnlyDrawingClassesAndPlainValues) {
  struct Row {
    std::vector<std::string> lines;
    bool created;
  };
  // The class name works with and without its leading T. An unknown class is refused with a
  // report, just like the existing classes a script may not create.
  const std::vector<Row> rows = {
      {{"ELEMENT=TInterpretLayer", "@Color=5", "@SwitchedOff=TRUE"}, true},
      {{"ELEMENT=InterpretLayer"}, true},
      // Tools, file elements and readers are out of a script's reach.
      {{"ELEMENT=TModelScriptCreator"}, false},
      {{"ELEMENT=TFileElement"}, false},
      {{"ELEMENT=TMaveLBlokReader"}, false},
      {{"ELEMENT=TNoSuchClass"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines.front());
    Owned<TModelScript> script = Script(row.lines, root_.string());
    Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
    std::vector<std::string> reports;
    Owned<TRectEntity> model = Build(script.get(), *builder, &reports);
    // A refused element adds no layer at all, unlike an unreadable path, which leaves an empty
    // one.
    EXPECT_EQ(model->GetCount(), row.created ? 1 : 0);
    EXPECT_EQ(reports.empty(), row.created);
  }
  // Runs the accepted case again to check that the options arrive as values of the right type: 5
  // as the colour, TRUE as a bool.
  Owned<TModelScript> script = Script({"ELEMENT=TInterpretLayer", "@Color=5", "@SwitchedOff=TRUE"}, "");
  Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
  Owned<TRectEntity> model = Build(script.get(), *builder);
  ASSERT_EQ(model->GetCount(), 1);
  auto* layer = model->GetElement(0)->As<TInterpretLayer>();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetColor(), 5);
  EXPECT_TRUE(layer->SwitchedOff);
}

TEST(ModelScriptOptions, OnlyPlainValuesThatNameNoFile) {
  Owned<TInterpretLayer> layer(new TInterpretLayer());
  struct Row {
    const char* name;
    bool settable;
  };
  const std::vector<Row> rows = {
      {"Color", true},     {"UseSymbol", true}, {"MinScaleNumber", true}, {"InterpretName", true},
      {"Path", false},     {"Interpret", false}, {"NoSuchProperty", false}, {"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(IsScriptSettableProperty(layer.get(), row.name), row.settable);
  }
  Owned<TMaveLBlokReader> blocks(new TMaveLBlokReader());
  // The decision is made for each property: this reader refuses BlockName and accepts Barva,
  // although an ELEMENT line may not create the class itself.
  EXPECT_FALSE(IsScriptSettableProperty(blocks.get(), "BlockName"));
  EXPECT_TRUE(IsScriptSettableProperty(blocks.get(), "Barva"));
}

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

TEST_F(ModelBuilder, DynamicModelGroupsLayersByFolder) {
  Owned<TModelScript> script =
      Script({"ARE=+shp/*.shp", "@COLOR=3", "PNT=shp/a.shp", "LIN=VRANOV.BLK"}, root_.string());
  ASSERT_TRUE(script);
  // The block path is relative to the data folder and is not there: only
  // the folders of the listed paths count.
  Owned<TModelScriptToDynamicModel> tool(new TModelScriptToDynamicModel());
  tool->SetInput(script.get());
  tool->DoIt();
  Owned<TDynamicModel> dynamic(tool->GetOutput()->As<TDynamicModel>());
  ASSERT_TRUE(dynamic);
  const std::string shp = root_.string() + "/shp/";
  const std::string sub = root_.string() + "/shp/sub/";
  ASSERT_EQ(dynamic->GetCount(), 3);
  TModelScript* inShp = dynamic->FindScript(shp);
  TModelScript* inSub = dynamic->FindScript(sub);
  ASSERT_NE(inShp, nullptr);
  ASSERT_NE(inSub, nullptr);
  // a.shp as areas and as points, b.shp as areas; the options go along.
  EXPECT_EQ(inShp->GetCount(), 2);
  EXPECT_EQ(inSub->GetCount(), 1);
  // @COLOR=3 stands once in the source script, but its pattern spreads over two folders, so the
  // script of the subfolder needs the option too.
  ASSERT_NE(inSub->Layer(0)->GetOptions(), nullptr);
  EXPECT_EQ(inSub->Layer(0)->GetOptions()->GetValueByName("@COLOR"), "3");

  // One model at a time; the same index twice builds once.
  dynamic->Active = true;
  const int shpIndex = dynamic->IndexOf(inShp);
  // While Active is set, Item gives the model built from the script at that index instead of the
  // script itself.
  TElement* model = dynamic->Item(shpIndex);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->AsEntity()->GetCount(), 2);
  EXPECT_EQ(dynamic->Item(shpIndex), model);
  // Asking for another index gives up the model held so far, so the pointer in model must not be
  // used from here on.
  TElement* other = dynamic->Item(dynamic->IndexOf(inSub));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->AsEntity()->GetCount(), 1);
  dynamic->Active = false;
  EXPECT_EQ(dynamic->Item(shpIndex), inShp);
}

}  // namespace
}  // namespace sulka
