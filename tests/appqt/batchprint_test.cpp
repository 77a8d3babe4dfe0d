// Printing from a batch run of the program: a command script prints the
// sample map through the scripted printing tool (into the default printer,
// which without a print server is the PDF printer with its file in the
// home folder) and through an image window's print to a named file. Each
// PDF must show the map at the window's scale.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QImage>
#include <QPrinterInfo>
#include <QString>

namespace sulka {
namespace {

namespace fs = std::filesystem;

bool HavePdfToPpm() { return std::system("pdftoppm -v > /dev/null 2>&1") == 0; }

// The distance in pixels between the outermost columns that hold at least
// the given number of inked pixels: the frame of the map, whose texts and
// slanted lines hold no such long upright runs.
int FrameWidth(const QImage& image, int run) {
  int left = image.width(), right = -1;
  for (int x = 0; x < image.width(); ++x) {
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) inked += (image.pixel(x, y) & 0xFFFFFF) < 0xF0F0F0;
    if (inked >= run) {
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  return right < left ? 0 : right - left;
}

TEST(BatchPrint, AScriptPrintsTheSampleMapToPdfFiles) {
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a system printer is the default here";
  const fs::path dir = fs::temp_directory_path() / ("sulka_batchprint_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path window = dir / "okno.pdf";
  // A map window (its interpret is published) prints at 1 : 5,000 through
  // the scripted printing tool; an image window prints at 1 : 10,000.
  std::ofstream(dir / "tisk.zof") << "nahraj : TLoad\n"
                                     "mapa : TGraphicForm\n"
                                     "tisk : TDynamicPrint\n"
                                     "vykres : TInterpret\n"
                                     "okno : TFormToolManager\n"
                                     "nahraj = CREATE(Load)\n"
                                     "nahraj.FileName = '"
                                  << SULKA_SOURCE_DIR
                                  << "/data/samples/VRANOV.fnr'\n"
                                     "nahraj.DOIT()\n"
                                     "ACTIVEELEMENT = WORLD\n"
                                     "CREATEELEMENT(GraphicForm, MAPA)\n"
                                     "mapa = FINDELEMENTBYNAME(MAPA)\n"
                                     "mapa.InterpretScript = UniversalMavelScriptCreator()\n"
                                     "mapa.DOIT()\n"
                                     "mapa.Input = nahraj.Output\n"
                                     "mapa.ViewAll = 'TRUE'\n"
                                     "mapa.Scale = '5000'\n"
                                     "tisk = CREATE(DynamicPrint)\n"
                                     "tisk.BeginDoc = 'TRUE'\n"
                                     "vykres = mapa.Interpret\n"
                                     "tisk.Interpret = vykres\n"
                                     "tisk.DOIT()\n"
                                     "tisk.EndDoc = 'TRUE'\n"
                                     "CREATEELEMENT(FormToolManager, OKNO)\n"
                                     "okno = FINDELEMENTBYNAME(OKNO)\n"
                                     "okno.InterpretScript = UniversalMavelScriptCreator()\n"
                                     "okno.DOIT()\n"
                                     "okno.Input = nahraj.Output\n"
                                     "okno.Scale = '10000'\n"
                                     "okno.PrintToFileName = '"
                                  << window.string()
                                  << "'\n"
                                     "okno.SilentMode = 'TRUE'\n"
                                     "okno.PrintIt = 'TRUE'\n"
                                     "tisk.Error\n";
  const fs::path out = dir / "vystup.txt";
  const std::string command = "cd '" + dir.string() + "' && HOME='" + dir.string() + "' XDG_CONFIG_HOME='" +
                              (dir / "config").string() + "' '" + SULKA_PROGRAM + "' --batch tisk.zof > '" +
                              out.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream output(out);
  const std::string text((std::istreambuf_iterator<char>(output)), std::istreambuf_iterator<char>());
  // The scripted print's outcome: printed.
  EXPECT_NE(text.find("\n0\n"), std::string::npos) << text;

  struct Row {
    const char* name;
    fs::path pdf;
    double millimetres;  // the sample's 600 m of compartments on paper
  };
  const Row rows[] = {
      {"scripted printing to the default printer", dir / "tisk.pdf", 120},
      {"the image window's print to a file", window, 60},
  };
  const bool look = HavePdfToPpm();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(fs::exists(row.pdf)) << text;
    if (!look) continue;
    const fs::path png = dir / "strana";
    const std::string raster = "pdftoppm -r 100 -png -singlefile '" + row.pdf.string() + "' '" + png.string() + "'";
    ASSERT_EQ(std::system(raster.c_str()), 0);
    const QImage page(QString::fromStdString(png.string() + ".png"));
    ASSERT_FALSE(page.isNull());
    if (const char* keep = std::getenv("SULKA_SAVE_IMAGES"))
      page.save(QString::fromStdString(std::string(keep) + "/batch_" + row.pdf.stem().string() + ".png"));
    // Half the frame's height (200 m) in pixels at 100 dpi.
    const int run = static_cast<int>(row.millimetres / 3 / 2 / 25.4 * 100);
    EXPECT_NEAR(FrameWidth(page, run) * 25.4 / 100, row.millimetres, row.millimetres * 0.1);
    fs::remove(png.string() + ".png");
  }
  fs::remove_all(dir);
  if (!look) GTEST_SKIP() << "pdftoppm is not installed: the files were made, not looked at";
}

}  // namespace
}  // namespace sulka
