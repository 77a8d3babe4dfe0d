// The registry of readers: which format a path goes to (by layer kind, then
// extension, then first bytes), what opening it gives, and the extension
// tables the layer import and the model scripts ask.

#include "exchange/readers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/fileio.h"
#include "core/elements/owned.h"
#include "exchange/raster/rasters.h"
#include "exchange_fixture.h"
#include "geometry/features.h"
#include "shape_fixture.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

const std::string kSampleBlock = std::string(SULKA_SOURCE_DIR) + "/data/samples/VRANOV.BLK";

class ReaderRegistryTest : public testing::ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    testing::ShapeFileBuilder squares;
    squares.Add(testing::PolyContent(5, {testing::Square(0, 0, 10, true)}));
    squares.Add(testing::PolyContent(5, {testing::Square(20, 0, 10, true)}));
    shp = squares.Write(Folder("porost"));
    // The same bytes under a name no format claims, and the index under one.
    ReplaceFileContents(Folder("porost.dat"), squares.Shp());
    ReplaceFileContents(Folder("index.dat"), squares.Shx());
    ReplaceFileContents(Folder("notes.txt"), "x");
    ReplaceFileContents(Folder("bad.shp"), "no header here");
    // A file named like a block is no block: blocks are folders.
    ReplaceFileContents(Folder("fake.blk"), "x");
    fs::create_directories(Folder("shp"));
    fs::create_directories(Folder("empty.BLK"));
    ASSERT_EQ(::mkfifo(Folder("pipe.dat").c_str(), 0600), 0);
  }
  std::string Path(const std::string& name) { return (tmp / name).string(); }

  std::string shp;
};

TEST_F(ReaderRegistryTest, IdentifiesByKindExtensionAndFirstBytes) {
  struct Row {
    const char* kind;
    std::string path;
    const char* format;  // nullptr: no format reads it
  };
  const std::vector<Row> rows = {
      {"ARE", kSampleBlock, "Mavel blok"},
      {"LINSYM", kSampleBlock, "Mavel blok"},
      // The extension in any case, a folder written with its separator.
      {"PNT", Path("empty.blk") + "/", "Mavel blok"},
      {"ARE", Path("porost.shp"), "Shapefile"},
      {"LIN", Path("PorOst.SHP"), "Shapefile"},
      // An extension of the kind's formats decides before the bytes do.
      {"ARE", Path("bad.shp"), "Shapefile"},
      {"PNT", Path("porost.dat"), "Shapefile"},
      // The index has the shapefile's header but not its records.
      {"ARE", Path("index.dat"), nullptr},
      {"ARE", Path("notes.txt"), nullptr},
      {"ARE", Path("missing.shp"), nullptr},
      {"ARE", Path("fake.blk"), nullptr},
      {"PNT", Path("shp"), nullptr},
      // A named pipe is never opened to look at its bytes.
      {"ARE", Path("pipe.dat"), nullptr},
      // Shapefiles give no texts, blocks are read whole into kinds they know.
      {"TXT", Path("porost.shp"), nullptr},
      {"XYZ", kSampleBlock, nullptr},
      // Rasters, tables and plain files: the kind alone decides, missing or not.
      {"RAS", Path("missing.tif"), "Rastr"},
      {"TAB", Path("stara.db"), "dBASE"},
      {"FILE", Path("notes.txt"), "Soubor"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.kind) + " " + row.path);
    const ReaderFormat* f = Readers().Identify(row.kind, row.path);
    EXPECT_EQ(f ? f->Name : "<none>", row.format ? row.format : "<none>");
  }
}

TEST_F(ReaderRegistryTest, OpensWhatItIdentifies) {
  struct Row {
    const char* kind;
    std::string path;
    int features;         // -1: no element
    const char* problem;  // a part of the problem; "" for none
  };
  const std::vector<Row> rows = {
      {"ARE", kSampleBlock, 1, ""},
      {"ARE", shp, 2, ""},
      {"ARE", Path("porost.dat"), 2, ""},
      {"ARE", Path("notes.txt"), -1, "nečte žádný čtecí modul (vrstva ARE)"},
      {"ARE", Path("bad.shp"), -1, "vrstvu ARE se z "},
      {"RAS", Path("missing.tif"), -1, "neexistuje"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.kind) + " " + row.path);
    ReadRequest request;
    request.Kind = row.kind;
    request.Path = row.path;
    ReadResult r = Readers().Open(request);
    if (*row.problem) {
      EXPECT_NE(r.Problem.find(row.problem), std::string::npos) << r.Problem;
      EXPECT_NE(r.Problem.find(row.path), std::string::npos) << r.Problem;
    } else {
      EXPECT_EQ(r.Problem, "");
    }
    auto* layer = r.Element ? r.Element->As<TGeometryElementCollection>() : nullptr;
    if (row.features < 0) {
      EXPECT_FALSE(r.Element);
    } else if (!layer) {
      ADD_FAILURE() << "no layer";
    } else {
      EXPECT_GE(layer->GetCount(), row.features);
      if (row.path != kSampleBlock) {
        EXPECT_EQ(layer->GetCount(), row.features);
      }
    }
  }
}

TEST_F(ReaderRegistryTest, NothingOnPurposeIsNoProblem) {
  struct Row {
    const char* name;
    const char* kind;
    std::string path;
    std::optional<std::array<double, 4>> window;
    bool rastersOn;
  };
  const std::vector<Row> rows = {
      {"a block outside the window", "ARE", kSampleBlock, std::array<double, 4>{-1000, -1000, 1000, 1000}, true},
      {"rasters switched off", "RAS", Path("missing.tif"), std::nullopt, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetRastersOn(row.rastersOn);
    ReadRequest request;
    request.Kind = row.kind;
    request.Path = row.path;
    request.Window = row.window;
    ReadResult r = Readers().Open(request);
    SetRastersOn(true);
    EXPECT_FALSE(r.Element);
    EXPECT_EQ(r.Problem, "");
  }
}

TEST(ReaderRegistry, ExtensionTablesForPickedFilesAndPatterns) {
  struct Row {
    const char* ext;
    const char* kind;  // of a picked file
    bool member;       // stands for its folder
    bool folders;      // an ARE pattern of it names folders
  };
  const Row rows[] = {
      {".ARE", "ARE", true, false},  {".CRD", "LIN", true, false},  {".TTX", "TXT", true, false},
      {".BLK", "FILE", false, true}, {".SHP", "ARE", false, false}, {".BMP", "RAS", false, false},
      {".DB", "TAB", false, false},  {".blk", "FILE", false, false}, {".DOC", "FILE", false, false},
      {"", "FILE", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ext);
    EXPECT_EQ(Readers().KindOfExtension(row.ext), row.kind);
    EXPECT_EQ(Readers().IsFolderMember(row.ext), row.member);
    EXPECT_EQ(Readers().ReadsFolders("ARE", row.ext), row.folders);
  }
  // Folders only for the kinds their format reads.
  EXPECT_FALSE(Readers().ReadsFolders("RAS", ".BLK"));
}

// A registry of its own: the order of asking, and a format replaced by name.
TEST(ReaderRegistry, ExtensionBeforeBytesAndFormatsReplacedByName) {
  const fs::path dir = fs::temp_directory_path() / ("sulka-readers-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string ab = (dir / "x.ab").string(), cd = (dir / "x.cd").string(), none = (dir / "x").string();
  ReplaceFileContents(ab, "CD..");
  ReplaceFileContents(cd, "AB..");
  ReplaceFileContents(none, "AB..");
  auto format = [](const char* name, const char* ext, char first) {
    ReaderFormat f;
    f.Name = name;
    f.Kinds = {"K"};
    f.Extensions = {{ext, "K", false}};
    f.Sniff = [first](std::span<const uint8_t> head) { return !head.empty() && head[0] == uint8_t(first); };
    f.Open = [name](const ReadRequest&) {
      ReadResult r;
      r.Problem = name;
      return r;
    };
    return f;
  };
  ReaderRegistry registry;
  registry.Add(format("ab", ".AB", 'A'));
  registry.Add(format("cd", ".CD", 'C'));
  struct Row {
    std::string path;
    const char* format;
  } rows[] = {{ab, "ab"}, {cd, "cd"}, {none, "ab"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    const ReaderFormat* f = registry.Identify("K", row.path);
    EXPECT_EQ(f ? f->Name : "<none>", row.format);
  }
  EXPECT_EQ(registry.Identify("L", ab), nullptr);
  ReadRequest request;
  request.Kind = "K";
  request.Path = cd;
  EXPECT_EQ(registry.Open(request).Problem, "cd");
  // Replaced, "cd" claims no ".CD" any more: the bytes of x.cd are ab's.
  registry.Add(format("cd", ".AB", 'X'));
  EXPECT_EQ(registry.Formats().size(), 2u);
  const ReaderFormat* f = registry.Identify("K", cd);
  EXPECT_EQ(f ? f->Name : "<none>", "ab");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sulka
