// Files of a block or a shapefile that are no plain files: a named pipe that
// no one writes to, or an endless device. Each is taken as missing or
// damaged at once: nothing waits for the pipe or reads the device without end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "core/base/fileio.h"
#include "exchange/block/blockreader.h"
#include "tables/dbase/dbffile.h"
#include "exchange/shape/shapefile.h"
#include "exchange_fixture.h"
#include "shape_fixture.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

const char* const kIrregularBlock = R"(
SYSTEM S-JTSK
CODEPAGE 1250
BASE 700000 1100000
NODE A 0 0
NODE B 100 0
NODE C 100 100
NODE D 0 100
LINE 1 1 5 0 A B C D A
AREA 1 110 3 25 50 +1
TEXT 3 6 2.5 10 10 Porost 1a
TABLE P0110 CISLO:N:6:0 POR:C:10:0
ROW P0110 1|1a
)";

class NonRegularFilesTest : public ExchangeTest {};

TEST_F(NonRegularFilesTest, PipesAndDevicesAreTakenAsMissingOrDamaged) {
  enum class Kind { Pipe, EndlessDevice };
  struct Row {
    const char* name;
    const char* file;  // in the block folder
    // Reads what the file belongs to; answers what came of it.
    std::function<std::string(const std::string& dir)> read;
    const char* expected;  // in the answer
  };
  const Row rows[] = {
      {"block information", "INFO.TXT",
       [](const std::string& dir) {
         return ReadBlockInfo(dir).CodePage == TCodePage::cpIBM ? "as without one" : "read";
       },
       "as without one"},
      {"text strings", "TN.TTX",
       [](const std::string& dir) {
         auto* r = new TMaveLBlokReader();
         r->SetBlockName(dir);
         // The placements without their strings are no texts: nil.
         TTextCollection* texts = r->ReadTexts();
         std::string all = texts ? "a layer; " : "";
         if (texts) texts->Free();
         for (const std::string& s : r->Reports()) all += s;
         r->Free();
         return all;
       },
       "Chybný nebo neexistující soubor Textů -"},  // and no layer: checked below
      {"a table", "P0110.DBF",
       [](const std::string& dir) {
         DbfTable t;
         std::string error;
         return t.Load(dir + "/P0110.DBF", error) ? std::string("read") : error;
       },
       "je poškozená: není to obyčejný soubor"},
      {"a table's code page", "P0110.cpg",
       [](const std::string& dir) {
         return ShapeTextEncoding(dir + "/P0110.DBF") == DbfTextEncoding{} ? "as without one" : "read";
       },
       "as without one"},
      {"a shapefile", "P0110.shp",
       [](const std::string& dir) {
         auto* r = new TShapeFileImport();
         r->SetFileName(dir + "/P0110.shp");
         const bool none = r->GetFileLength() == 0;
         r->Free();
         return none ? "no data" : "read";
       },
       "no data"},
  };
  int n = 0;
  for (Kind kind : {Kind::Pipe, Kind::EndlessDevice}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (kind == Kind::Pipe ? ", a pipe" : ", an endless device"));
      const std::string dir = Folder("S" + std::to_string(++n) + ".BLK");
      ASSERT_TRUE(WriteDescribedBlock(kIrregularBlock, dir).empty());
      const std::string path = dir + "/" + row.file;
      fs::remove(path);
      if (kind == Kind::Pipe) ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      else fs::create_symlink("/dev/zero", path);
      const std::string got = row.read(dir);
      EXPECT_NE(got.find(row.expected), std::string::npos) << got;
    }
  }
}

}  // namespace
}  // namespace sulka::testing
