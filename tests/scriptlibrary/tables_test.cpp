/*
 * Creates dBASE tables with the CreateTable tool and has them read back by dbfdump, a program
 * independent of the library. The fields come either from definitions of the form
 * name,type,width,decimals or from an existing table used as a template. The tool answers with a
 * code as text, "0" meaning the table was written. All files live in a folder made for each test,
 * and the tests are skipped where dbfdump is not installed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/elements/valueelements.h"
#include "libraryfixture.h"
#include "script/library/filetools.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// The header dbfdump (shapelib) reads from the table: one "Field" line per
// field; empty when dbfdump could not read it.
std::string DumpHeader(const fs::path& table) {
  // The path stands in single quotes for the shell, so it must not contain one itself.
  const std::string command = "dbfdump -h '" + table.string() + "' 2>/dev/null";
  // The pointer closes the pipe on every way out, and does not call pclose when popen gave null.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return {};
  std::string out;
  std::array<char, 256> buffer{};
  while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get())) {
    const std::string line = buffer.data();
    // True only when the line starts with "Field ", as the search is limited to position 0.
    if (line.rfind("Field ", 0) == 0) out += line;
  }
  return out;
}

class LibraryTablesTest : public LibraryTest {
 protected:
  void SetUp() override {
    // TearDown runs even after a skip; root is then still an empty path.
    if (std::system("command -v dbfdump >/dev/null 2>&1") != 0) GTEST_SKIP() << "dbfdump not installed";
    root = fs::temp_directory_path() / ("sulka-libtables-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST_F(LibraryTablesTest, LibraryCreateTableFromDefinitions) {
  const fs::path table = root / "nova.dbf";
  EXPECT_EQ(Direct({"CreateTable", {table.string(), "nazev,C,20", "plocha,N,10,2", "datum,D,8", "lesni,L,1"}, ""}),
            "0");
  const std::string header = DumpHeader(table);
  EXPECT_NE(header.find("NAZEV"), std::string::npos) << header;
  EXPECT_NE(header.find("PLOCHA"), std::string::npos) << header;
  EXPECT_NE(header.find("Width=10, Decimals=2"), std::string::npos) << header;
  EXPECT_NE(header.find("DATUM"), std::string::npos) << header;
}

TEST_F(LibraryTablesTest, LibraryCreateTableRefusesWhatDbaseCannotHold) {
  struct Row {
    const char* def;
    const char* result;
  };
  // Text fields take widths 1 to 254, and a missing width is refused like 0. Decimals must be
  // fewer than the width, so N,5,5 fails. Q is no known type and the twelve-letter name is too
  // long.
  const Row rows[] = {
      {"nazev,C", "3"},         {"nazev,C,0", "3"},  {"nazev,C,255", "3"}, {"plocha,N,5,5", "3"},
      {"plocha,N,5,7", "3"},    {"x,Q,5", "3"},      {"prilisdlouhy,C,5", "3"}, {"nazev,C,254", "0"},
      {"nazev,C,abc", "0"},  // no number: the width is 3
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.def);
    const fs::path table = root / "t.dbf";
    // Without this a table left by an earlier row would make a refused definition look as if it
    // had been written.
    fs::remove(table);
    EXPECT_EQ(Direct({"CreateTable", {table.string(), row.def}, ""}), row.result);
    EXPECT_EQ(fs::exists(table), std::string(row.result) == "0");
  }
  // An empty table path and a missing definition both give "1", unlike the "3" for a bad
  // definition.
  EXPECT_EQ(Direct({"CreateTable", {""}, ""}), "1");
  EXPECT_EQ(Direct({"CreateTable", {(root / "t.dbf").string()}, ""}), "1");
}

TEST_F(LibraryTablesTest, LibraryCreateTableFromTemplates) {
  // The sample is looked for beside the source tree first, then at a fixed place; with neither the
  // test is skipped.
  const std::string poly = std::string(SULKA_SOURCE_DIR) + "/../../shared/testdata/shp/poly.dbf";
  const fs::path good = fs::exists(poly) ? fs::path(poly) : fs::path("/work/shared/testdata/shp/poly.dbf");
  if (!fs::exists(good)) GTEST_SKIP() << "poly.dbf not at hand";
  const fs::path copy = root / "zpoly.dbf";
  EXPECT_EQ(Line({"CreateTable", {copy.string(), good.string()}, ""}), "0");
  EXPECT_EQ(DumpHeader(copy), DumpHeader(good));
  // A template that is no dBASE table.
  const fs::path bad = root / "spatna.dbf";
  std::ofstream(bad) << "toto není tabulka";
  const fs::path none = root / "zadna.dbf";
  // An unreadable template gives "2", and no half-made table may remain.
  EXPECT_EQ(Direct({"CreateTable", {none.string(), bad.string()}, ""}), "2");
  EXPECT_FALSE(fs::exists(none));
}

}  // namespace
}  // namespace sulka::testing
