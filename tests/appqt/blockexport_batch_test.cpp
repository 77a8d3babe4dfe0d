// The block export in batch runs of the program, in a program folder of the
// test's own (the shipped data beside a link to the program): a command
// script hands the writing script of "Export do bloku" a target as its
// dialog would, and the exit status tells whether the block was written;
// the block read back holds what the sample block holds.
// The shipped scripts run in batch as they are: "Export do bloku", whose
// dialog nobody answers, writes nothing, and the district division writes
// each district as a block.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "blocksummary.h"
#include "core/base/text.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "geometry/wcs.h"
#include "support/platform/headlessservices.h"
#include "tables/dbase/dbffile.h"
#include "source_data.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using testing::SummaryOfBlock;

using testing::kSourceData;

class BlockExportBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Beside the program, so that the link to it is made on its own file
    // system; the program takes the folder of the link as its own.
    program = fs::path(SULKA_PROGRAM).parent_path().parent_path() /
              ("sulka-blockexport-" + std::to_string(::getpid()));
    fs::remove_all(program);
    fs::copy(kSourceData, program, fs::copy_options::recursive);
    for (const auto& font : fs::directory_iterator(kSourceData / "fonts"))
      if (font.is_regular_file()) fs::copy_file(font.path(), program / font.path().filename());
    fs::create_hard_link(SULKA_PROGRAM, program / "sulka");

    // The blocks are read back into a world of the test.
    world = new TWCSWorld();
    world->SetMainTool(new TTechnology());
  }
  void TearDown() override {
    services.pump.ProcessMessages();
    world->Free();
    services.pump.ProcessMessages();
    fs::remove_all(program);
  }
  // Runs the program in batch on the sample project with the script;
  // answers its exit status and puts what it printed into output. Each run
  // starts from the shipped project (a batch run that changed the project
  // saves it when it ends) unless it goes on with the project as the last
  // run left it.
  int Batch(const fs::path& script, std::string& output, bool goOn = false) const {
    if (!goOn)
      for (const char* file : {"VRANOV.FPR", "VRANOV.fnr"})
        fs::copy_file(kSourceData / "samples" / file, program / "samples" / file, fs::copy_options::overwrite_existing);
    const fs::path out = program / "vystup.txt";
    const std::string command = "cd '" + program.string() + "' && HOME='" + program.string() +
                                "' XDG_CONFIG_HOME='" + (program / "config").string() +
                                "' QT_QPA_PLATFORM=offscreen ./sulka --batch samples/VRANOV.FPR '" +
                                script.string() + "' > '" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(out);
    output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  fs::path program;
};

// What a batch script does instead of the dialog: the target, the control
// folder and the block's layers of the project, handed to the writing script
// (as many times as asked).
std::string ExportScript(const fs::path& target, int times = 1) {
  std::string runs;
  for (int i = 0; i < times; ++i) runs += "ACTIVEELEMENT = cil\nCALL(Blok_Zapis.zof)\n";
  return "cil : TExportLHCDialog\n"
         "vrstvy : TOwnerEntity\n"
         "cil = CREATE(ExportLHCDialog, Davka)\n"
         "ACTIVEELEMENT = cil\n"
         "CREATEELEMENT(OwnerEntity, VRSTVY)\n"
         "vrstvy = FINDELEMENTBYNAME(VRSTVY)\n"
         "FOR x IN WORLD.ObjectModel.DATA\n"
         "  IF x.Name = 'VRANOV.BLK' THEN\n"
         "    FOR y IN x\n"
         "      IF y.Name STARTSTEXT 'VRANOV.BLK ' THEN\n"
         "        vrstvy.NextElement = y\n"
         "      END\n"
         "    END\n"
         "  END\n"
         "END\n"
         "cil.Input = vrstvy\n"
         "cil.BlockName = '" +
         target.string() +
         "'\n"
         "cil.ControlDirectory = 'QAR'\n" +
         runs +
         "cil.FREE()\n"
         "CLOSE()\n";
}

// Every attribute table of a block folder, its rows in file order with
// their numbers: what a second export must write again as it stands.
std::map<std::string, std::vector<std::string>> TablesOf(const fs::path& block) {
  std::map<std::string, std::vector<std::string>> tables;
  for (const auto& entry : fs::directory_iterator(block)) {
    const std::string name = UpperCase(entry.path().filename().string());
    if (name.size() < 4 || name.substr(name.size() - 4) != ".DBF") continue;
    DbfTable table;
    std::string error;
    std::vector<std::string>& rows = tables[name];
    if (!table.Load(entry.path().string(), error)) {
      rows.push_back("nečitelná: " + error);
      continue;
    }
    for (int r = 1; r <= table.RecordCount(); ++r) {
      std::string row = table.IsDeleted(r) ? "*" : "";
      for (size_t f = 0; f < table.Fields().size(); ++f)
        row += table.Fields()[f].Name + "=" + table.GetText(r, static_cast<int>(f)) + "|";
      rows.push_back(row);
    }
  }
  return tables;
}

TEST_F(BlockExportBatch, TheWritingScriptWritesTheBlockOrFails) {
  const fs::path original = program / "samples" / "VRANOV.BLK";
  const testing::BlockSummary expected = SummaryOfBlock(original);
  ASSERT_EQ(expected.features.at("ARE"), 7);
  std::ofstream(program / "soubor") << "není složka";
  struct Case {
    const char* name;
    fs::path target;
    bool written;
  };
  const Case cases[] = {
      {"into a new folder", program / "vystup" / "VRANOV.BLK", true},
      {"over a block written before", program / "vystup" / "VRANOV.BLK", true},
      {"under a file, where no folder can be made", program / "soubor" / "VRANOV.BLK", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path script = program / "davka.zof";
    std::ofstream(script) << ExportScript(c.target);
    std::string output;
    const int status = Batch(script, output);
    if (!c.written) {
      EXPECT_NE(status, 0) << output;
      EXPECT_FALSE(fs::exists(c.target));
      continue;
    }
    ASSERT_EQ(status, 0) << output;
    testing::ExpectLikeTheSample(SummaryOfBlock(c.target), expected);
    EXPECT_EQ(output.find("Objekt bez"), std::string::npos) << output;
  }
  // The project's own block is left as it was.
  EXPECT_EQ(SummaryOfBlock(original), expected);
}

// The block written over the project's own block twice, in one run or in
// two with the project saved and opened again between them, or put back as
// it was before the first (the answer "Ne" to saving it): the second export
// writes every table as the first wrote it, row by row, and the first keeps
// every value of the sample block.
TEST_F(BlockExportBatch, ASecondExportOverTheProjectsBlockWritesTheSameTables) {
  const fs::path own = program / "samples" / "VRANOV.BLK";
  const testing::BlockSummary sample = SummaryOfBlock(own);
  const fs::path shipped = program / "puvodni.BLK";
  fs::copy(own, shipped);
  struct Case {
    const char* name;
    bool oneRun;
    bool saved;
  };
  const Case cases[] = {{"both in one run", true, true},
                        {"one run each, the project saved between", false, true},
                        {"one run each, the project put back between", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(own);
    fs::copy(shipped, own);
    std::map<std::string, std::vector<std::string>> first, second;
    std::string output;
    const fs::path script = program / "davka.zof";
    if (c.oneRun) {
      // The tables as the first export left them, kept by the script itself.
      std::ofstream(script) << ExportScript(own, 1);
      ASSERT_EQ(Batch(script, output), 0) << output;
      first = TablesOf(own);
      fs::remove_all(own);
      fs::copy(shipped, own);
      std::ofstream(script) << ExportScript(own, 2);
      ASSERT_EQ(Batch(script, output), 0) << output;
      second = TablesOf(own);
    } else {
      std::ofstream(script) << ExportScript(own, 1);
      ASSERT_EQ(Batch(script, output), 0) << output;
      first = TablesOf(own);
      ASSERT_EQ(Batch(script, output, c.saved), 0) << output;
      second = TablesOf(own);
    }
    EXPECT_EQ(output.find("nenalezen"), std::string::npos) << output;
    EXPECT_NE(output.find("P0110.DBF (5 řádků)"), std::string::npos) << output;
    ASSERT_EQ(second.size(), first.size());
    for (const auto& [table, rows] : first) {
      SCOPED_TRACE(table);
      ASSERT_EQ(second.count(table), 1u);
      ASSERT_EQ(second.at(table).size(), rows.size());
      for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(second.at(table)[i], rows[i]) << "row " << i;
    }
    testing::ExpectLikeTheSample(SummaryOfBlock(own), sample);
  }
}

TEST_F(BlockExportBatch, TheShippedScriptsRunInBatch) {
  const fs::path original = program / "samples" / "VRANOV.BLK";
  const auto written = fs::last_write_time(original / "TN.LIN");
  std::string output;
  // Nobody answers the dialog: nothing is written.
  EXPECT_EQ(Batch(program / "Blok_Export.zof", output), 0) << output;
  EXPECT_NE(output.find("Export do bloku zrušen: nic se nezapsalo."), std::string::npos) << output;
  EXPECT_EQ(fs::last_write_time(original / "TN.LIN"), written);

  // Each district a block of its own. Every area lies in one district (by
  // its label point), so together the districts hold the areas of the
  // sample block once each, with their attribute rows.
  ASSERT_EQ(Batch(program / "Revir_Deleni.zof", output), 0) << output;
  EXPECT_NE(output.find("Dělení LHC po revírech: zapsáno revírů 2: 01, 02"), std::string::npos) << output;
  const testing::BlockSummary whole = SummaryOfBlock(original);
  std::map<std::string, int> together;
  std::map<std::string, std::vector<std::string>> areaRows;
  for (const char* code : {"01", "02"}) {
    SCOPED_TRACE(code);
    const fs::path block = program / "samples" / "REVIRY" / code / "VRANOV.BLK";
    ASSERT_TRUE(fs::is_directory(block));
    const testing::BlockSummary district = SummaryOfBlock(block);
    EXPECT_GT(district.features.at("ARE"), 0);
    EXPECT_GT(district.features.at("LIN"), 0);
    for (const auto& [kind, n] : district.features) together[kind] += n;
    for (const char* table : {"P0100.DBF", "P0110.DBF"}) {
      ASSERT_EQ(district.columns.count(table), 1u) << table;
      EXPECT_EQ(district.columns.at(table), whole.columns.at(table));
      for (const std::string& row : district.rows.at(table)) areaRows[table].push_back(row);
    }
  }
  EXPECT_EQ(together["ARE"], whole.features.at("ARE"));
  for (const char* kind : {"PNT", "TXT"}) EXPECT_LE(together[kind], whole.features.at(kind)) << kind;
  for (auto& [table, rows] : areaRows) {
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, whole.rows.at(table)) << table;
  }
}

}  // namespace
}  // namespace sulka
