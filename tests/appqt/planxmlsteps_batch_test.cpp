// A batch run whose script exports the state-forest plan: the export's step
// scripts run in their place, while the export waits for them, though the
// script runs during the program's start-up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace sulka {
namespace {

namespace fs = std::filesystem;

// Reads in binary, so line ends reach the checks unchanged. A file that cannot be opened gives an
// empty string instead of an exception.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The export starts out named Puvodni, and krok.zof reaches that same export through ScriptSender
// and sets Krokem. Finding Krokem in the XML therefore shows that the step ran before the name was
// written.
TEST(PlanXmlStepsBatch, AStepScriptRunsWhileTheExportWaitsForIt) {
  // The process id keeps test processes running at the same time out of each other's folders.
  const fs::path dir = fs::temp_directory_path() / ("sulka_planxmlsteps_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The unit's step renames the unit; the name is written after the step.
  std::ofstream(dir / "krok.zof") << "vyvoz : TExportLHCtoXML\n"
                                     "vyvoz = WORLD.MainTool.ScriptSender\n"
                                     "vyvoz.LHC_NAZ = 'Krokem'\n";
  // The stream is a temporary, closed at the end of this statement, so the script is complete on
  // disk before the program starts.
  std::ofstream(dir / "vyvoz.zof") << "vyvoz : TExportLHCtoXML\n"
                                      "model : Tgis_ForestModel\n"
                                      "model = CREATE(gis_ForestModel)\n"
                                      "vyvoz = CREATE(ExportLHCtoXML)\n"
                                      "vyvoz.DTD.TemplateDTDFileName = '"
                                   << SULKA_SOURCE_DIR
                                   << "/data/QAR/xml/ISLH.dtd'\n"
                                      "vyvoz.FileName = '"
                                   << (dir / "zaz.xml").string()
                                   << "'\n"
                                      "vyvoz.ForestModel = model\n"
                                      "vyvoz.ZAZ = 'TRUE'\n"
                                      "vyvoz.ZAZ_ETAPA = '2'\n"
                                      "vyvoz.LHC_KOD = '77'\n"
                                      "vyvoz.LHC_NAZ = 'Puvodni'\n"
                                      "vyvoz.ImportLHCScript = '"
                                   << (dir / "krok.zof").string()
                                   << "'\n"
                                      "vyvoz.DOIT()\n"
                                      "vyvoz.Error\n";
  const fs::path out = dir / "vystup.txt";
  // The cd lets the bare name vyvoz.zof resolve, and HOME and XDG_CONFIG_HOME point into the
  // test's folder to keep the user's own settings out of the run. The quotes allow spaces in
  // paths, and 2>&1 comes after the file redirect so that errors land in vystup.txt too.
  const std::string command = "cd '" + dir.string() + "' && HOME='" + dir.string() + "' XDG_CONFIG_HOME='" +
                              (dir / "config").string() + "' '" + SULKA_PROGRAM + "' --batch vyvoz.zof > '" +
                              out.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(out);
  const std::string xml = ReadAll(dir / "zaz.xml");
  EXPECT_NE(xml.find("LHC_NAZ=\"Krokem\""), std::string::npos) << xml << "\n" << ReadAll(out);
  // An empty file would pass this check as well; the one before it proves that the XML was
  // written.
  EXPECT_EQ(xml.find("Puvodni"), std::string::npos) << xml;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sulka
