// The lists of the bar "Soupisy" in batch runs of the program on the sample
// project, in a program folder of the test's own (the shipped data beside a
// link to the program): each script lists the open project's data and its
// workbook (or HTML page) lands in the project's "vypocty" folder, whose
// path the run prints.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "forestdata/codelists/util/workbook.h"
#include "forestdata/codelists/util/xlsxreader.h"
#include "source_data.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

using testing::kSourceData;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SoupisyBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    program = fs::path(SULKA_PROGRAM).parent_path().parent_path() / ("sulka-soupisy-" + std::to_string(::getpid()));
    fs::remove_all(program);
    fs::copy(kSourceData, program, fs::copy_options::recursive);
    for (const auto& font : fs::directory_iterator(kSourceData / "fonts"))
      if (font.is_regular_file()) fs::copy_file(font.path(), program / font.path().filename());
    fs::create_hard_link(SULKA_PROGRAM, program / "sulka");
  }
  void TearDown() override { fs::remove_all(program); }

  // The script run in batch on the sample; what the run printed.
  std::string RunScript(const std::string& script) {
    std::ofstream(program / "beh.zof") << "CALL(" << script << ")\nCLOSE()\n";
    const fs::path out = program / "vystup.txt";
    const std::string command = "cd '" + program.string() + "' && HOME='" + program.string() + "' XDG_CONFIG_HOME='" +
                                (program / "config").string() +
                                "' QT_QPA_PLATFORM=offscreen ./sulka --batch samples/VRANOV.FPR beh.zof > '" +
                                out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = ReadAll(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    return output;
  }
  fs::path Vypocty() const { return program / "samples" / "vypocty"; }

  fs::path program;
};

TEST_F(SoupisyBatch, TheTypologyListOfTheSampleIsWrittenIntoVypocty) {
  // The script makes the sample's made-up typology layer and lists the
  // forest model's stand groups against it.
  const std::string output = RunScript("Soupisy_Typologie.zof");
  const fs::path xlsx = Vypocty() / "Soupis typologie.xlsx";
  EXPECT_NE(output.find("Sešit uložen do souboru " + xlsx.string()), std::string::npos) << output;
  ASSERT_TRUE(fs::exists(xlsx)) << output;
  std::unique_ptr<TWorkbook> book = ReadXlsxWorkbook(xlsx.string());
  const TWorksheet& s = book->WorksheetAt(0);
  EXPECT_EQ(s.Name(), "Typologie");
  EXPECT_EQ(s.Cell(1, 1)->text, "Typologie porostních skupin");
  // The made-up layer: 3B in the west (3B1 south, 3B3 north), 4B in the
  // middle and east, the easternmost strip of the 600 x 200 m map without.
  struct Expect {
    int row;
    const char* code;
    double ha;
  } rows[] = {{3, "3B", 7}, {4, "4B", 3.8}, {5, "?", 1.2}, {6, "SUMA", 12},
              {9, "3B1", 3.5}, {10, "3B3", 3.5}, {11, "4B1", 3.8}, {12, "?", 1.2}, {13, "SUMA", 12}};
  for (const Expect& e : rows) {
    SCOPED_TRACE(e.row);
    ASSERT_NE(s.Cell(e.row, 1), nullptr);
    EXPECT_EQ(s.Cell(e.row, 1)->text, e.code);
    EXPECT_NEAR(s.Cell(e.row, 2)->number, e.ha, 1e-9);
  }
  EXPECT_EQ(s.Cell(8, 1)->text, "LT");
}

// The parcel lists over the sample's parcel model KATASTR (cadastral area
// 781258, parcels 56, 1234/1 and 1234/2; 56 is a building parcel and
// every list writes it as the model holds it, -56) and forest model LESY, from
// the lines LIN_PAR and LIN_DET.
TEST_F(SoupisyBatch, TheParcelListsOfTheSampleNameItsParcels) {
  struct Case {
    const char* script;
    // The status text and the file, in "vypocty".
    const char* status;
    const char* file;
    // Workbooks: the first sheet, the header of the parcel column in row
    // headRow, and the parcel numbers found in that column (none: the
    // sample has no parcel whose land use disagrees with the map).
    const char* sheet;
    int headRow, column;
    const char* head;
    std::vector<double> parcels;
  } cases[] = {
      {"Soupisy_PodleParcel.zof", "Soupis parcel: ", "Soupis parcel.xlsx", "Soupis parcel", 2, 1, "Parcela č.",
       {-56, 1234}},
      {"Soupisy_PodleSkupin.zof", "Soupis parcel podle skupin: ", "Soupis parcel podle skupin.xlsx", "Soupis parcel",
       2, 3, "PARCELA", {-56, 1234}},
      {"Soupisy_PodleOddeleni.zof", "Soupis parcel podle oddělení: ", "Soupis parcel podle oddělení.xlsx",
       "Soupis parcel", 1, 7, "PARCIS", {-56, 1234}},
      {"Soupisy_Kultury.zof", "Kultury: ", "Kultury.xlsx", "Ostatní pozemky", 2, 3, "PARCELA", {}},
      {"Soupisy_PodleParcelHTML.zof", "Soupis parcel HTML: ", "Soupis.htm", nullptr, 0, 0, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string output = RunScript(c.script);
    const fs::path file = Vypocty() / c.file;
    EXPECT_NE(output.find(c.status + file.string()), std::string::npos) << output;
    ASSERT_TRUE(fs::exists(file)) << output;
    if (!c.sheet) {
      // windows-1250, a row a parcel.
      const std::string html = ReadAll(file);
      EXPECT_NE(html.find("Katastr: 781258 Vranov nad Dyj\xED</b>"), std::string::npos);
      for (const char* cell :
           {"<td>-56</td>", "<td>1234</td>\r\n      <td>1</td>", "<td>1234</td>\r\n      <td>2</td>"})
        EXPECT_NE(html.find(cell), std::string::npos) << cell;
      continue;
    }
    EXPECT_NE(output.find("Sešit uložen do souboru " + file.string()), std::string::npos) << output;
    std::unique_ptr<TWorkbook> book = ReadXlsxWorkbook(file.string());
    const TWorksheet& s = book->WorksheetAt(0);
    EXPECT_EQ(s.Name(), c.sheet);
    ASSERT_NE(s.Cell(c.headRow, c.column), nullptr);
    EXPECT_EQ(s.Cell(c.headRow, c.column)->text, c.head);
    std::vector<double> parcels;
    for (const auto& [at, cell] : s.Cells())
      if (at.second == c.column && at.first > c.headRow && cell.kind == WorkbookCell::Kind::Number)
        parcels.push_back(cell.number);
    std::sort(parcels.begin(), parcels.end());
    parcels.erase(std::unique(parcels.begin(), parcels.end()), parcels.end());
    EXPECT_EQ(parcels, c.parcels);
  }
  // The land-use workbook's three sheets, in their order.
  std::unique_ptr<TWorkbook> kultury = ReadXlsxWorkbook((Vypocty() / "Kultury.xlsx").string());
  ASSERT_EQ(kultury->WorksheetCount(), 3);
  EXPECT_EQ(kultury->WorksheetAt(1).Name(), "Převod do kultury 10");
  EXPECT_EQ(kultury->WorksheetAt(2).Name(), "Převod z kultury 10");
}

}  // namespace
}  // namespace sulka
