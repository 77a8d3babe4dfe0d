// The overlay start scripts of QAR/SULKA in batch runs of the program on
// the sample project, in a program folder of the test's own (the shipped
// data beside a link to the program): each tells how many pieces it made
// from the sample's layers, or which layer file the project's data folder
// lacks; a second run in the same script frees the first overlay, so the
// object model keeps one container of the name.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "source_data.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

using testing::kSourceData;

class OverlayScriptsBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Beside the program, so that the link to it is made on its own file
    // system; the program takes the folder of the link as its own.
    program = fs::path(SULKA_PROGRAM).parent_path().parent_path() /
              ("sulka-overlayscripts-" + std::to_string(::getpid()));
    fs::remove_all(program);
    fs::copy(kSourceData, program, fs::copy_options::recursive);
    fs::create_hard_link(SULKA_PROGRAM, program / "sulka");
  }
  void TearDown() override { fs::remove_all(program); }
  // Runs the program in batch on the sample project with the script text
  // (UTF-8; written in code page 1250 as the program's scripts are);
  // answers its exit status and puts what it printed into output.
  int Batch(const std::string& text, std::string& output) const {
    const fs::path script = program / "zkouska.zof";
    std::ofstream(program / "zkouska.txt", std::ios::binary) << text;
    const std::string convert = "iconv -f UTF-8 -t CP1250 '" + (program / "zkouska.txt").string() + "' > '" +
                                script.string() + "'";
    if (std::system(convert.c_str()) != 0) return -1;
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
  fs::path program;
};

TEST_F(OverlayScriptsBatch, EachStartScriptOverlaysTheSampleOnce) {
  struct Case {
    const char* script;
    const char* container;
    const char* told;  // the status text, up to the count
  };
  const Case cases[] = {
      {"Prekryv_DET_TYP_Start.zof", "OVERLAY", "Překryv s lesními typy: kusů "},
      {"Prekryv_DET_PAR_Start.zof", "OverlayPAR", "Překryv s parcelami: kusů "},
      {"Prekryv_DET_USES_Start.zof", "OVERLAY", "Překryv s ÚSES: kusů "},
      {"Prekryv_DET_USES_Start_KOD_UPK.zof", "OVERLAY", "Překryv s ÚSES: kusů "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string run = std::string("CALL(QAR\\SULKA\\") + c.script + ")\n";
    // Twice, then the containers of the name (letter case ignored) counted.
    const std::string text = "c : INTEGER\nt : STRING\n" + run + run +
                             "FOR x IN WORLD.ObjectModel\n  IF x.Name STARTSTEXT '" + c.container +
                             "' AND x.Name ENDSTEXT '" + c.container +
                             "' THEN\n    c = {c + 1}\n  END\nEND\nt = c\n"
                             "WORLD.MainTool.Text = {'kontejnerů ' + t}\n";
    std::string output;
    EXPECT_EQ(Batch(text, output), 0) << output;
    const size_t at = output.find(c.told);
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_GT(std::atoi(output.c_str() + at + std::string(c.told).size()), 0) << output;
    EXPECT_NE(output.find("kontejnerů 1"), std::string::npos) << output;
  }
}

TEST_F(OverlayScriptsBatch, AMissingLayerFileIsNamed) {
  struct Case {
    const char* script;
    const char* told;
  };
  const Case cases[] = {
      {"Prekryv_DET_EVL_Start.zof", "Překryv s EVL nevytvořen: ve složce dat projektu není vrstva EVL_2010.shp."},
      {"Prekryv_DET_CHKO_Start.zof", "Překryv s CHKO nevytvořen: ve složce dat projektu není vrstva CHKO.shp."},
      {"Prekryv_DET_ZCHU_Start.zof", "Překryv se ZCHÚ nevytvořen: ve složce dat projektu není vrstva ZCHU_AOPK.shp."},
      {"Prekryv_DET_PtaciOblasti_Start.zof",
       "Překryv s ptačími oblastmi nevytvořen: ve složce dat projektu není vrstva Ptaci_Oblasti.shp."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::string output;
    Batch(std::string("CALL(QAR\\SULKA\\") + c.script + ")\n", output);
    EXPECT_NE(output.find(c.told), std::string::npos) << output;
  }
  // Without USES_P.shp the USES scripts read USES.shp.
  for (const char* ext : {".shp", ".shx", ".dbf"})
    fs::rename(program / "samples" / (std::string("USES_P") + ext), program / "samples" / (std::string("USES") + ext));
  std::string output;
  EXPECT_EQ(Batch("CALL(QAR\\SULKA\\Prekryv_DET_USES_Start.zof)\n", output), 0) << output;
  EXPECT_NE(output.find("Překryv s ÚSES: kusů 16"), std::string::npos) << output;
  for (const char* ext : {".shp", ".shx", ".dbf"}) fs::remove(program / "samples" / (std::string("USES") + ext));
  Batch("CALL(QAR\\SULKA\\Prekryv_DET_USES_Start.zof)\n", output);
  EXPECT_NE(output.find("není vrstva USES_P.shp ani USES.shp."), std::string::npos) << output;
}

}  // namespace
}  // namespace sulka
