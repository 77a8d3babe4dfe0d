// The typology list of the bar "Soupisy" in a batch run of the program on
// the sample project, in a program folder of the test's own (the shipped
// data beside a link to the program): the script makes the sample's
// made-up typology layer, lists the forest model's stand groups against it
// and the workbook lands in the project's "vypocty" folder, whose path the
// run prints.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "forestdata/codelists/util/workbook.h"
#include "forestdata/codelists/util/xlsxreader.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(SULKA_SOURCE_DIR) / "data";

TEST(SoupisyBatch, TheTypologyListOfTheSampleIsWrittenIntoVypocty) {
  const fs::path program =
      fs::path(SULKA_PROGRAM).parent_path().parent_path() / ("sulka-soupisy-" + std::to_string(::getpid()));
  fs::remove_all(program);
  fs::copy(kData, program, fs::copy_options::recursive);
  for (const auto& font : fs::directory_iterator(kData / "fonts"))
    if (font.is_regular_file()) fs::copy_file(font.path(), program / font.path().filename());
  fs::create_hard_link(SULKA_PROGRAM, program / "sulka");
  std::ofstream(program / "beh.zof") << "CALL(Soupisy_Typologie.zof)\nCLOSE()\n";
  const fs::path out = program / "vystup.txt";
  const std::string command = "cd '" + program.string() + "' && HOME='" + program.string() + "' XDG_CONFIG_HOME='" +
                              (program / "config").string() +
                              "' QT_QPA_PLATFORM=offscreen ./sulka --batch samples/VRANOV.FPR beh.zof > '" +
                              out.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(out);
  const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

  const fs::path xlsx = program / "samples" / "vypocty" / "Soupis typologie.xlsx";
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
  fs::remove_all(program);
}

}  // namespace
}  // namespace sulka
