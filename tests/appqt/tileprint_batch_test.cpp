// The shipped tiling sample run as a user runs it on the sample project, and
// its desktop shown in an image window of the program and printed from it
// to a file: the picture holds three columns of two tiles, each framed,
// each with its part of the map.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QImage>
#include <QPrinterInfo>
#include <QString>

namespace sulka {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The runs of neighbouring lines (columns when upright) that hold at least
// the given number of dark pixels: the tiles' frames, whose long straight
// edges nothing of the map matches.
std::vector<int> FrameLines(const QImage& image, bool upright, int run) {
  const int across = upright ? image.width() : image.height();
  const int along = upright ? image.height() : image.width();
  std::vector<int> lines;
  int last = -10;
  for (int i = 0; i < across; ++i) {
    int dark = 0, longest = 0;
    for (int j = 0; j < along; ++j) {
      const QRgb p = upright ? image.pixel(i, j) : image.pixel(j, i);
      dark = qGray(p) < 160 ? dark + 1 : 0;
      longest = std::max(longest, dark);
    }
    if (longest < run) continue;
    if (i - last > 2) lines.push_back(i);
    last = i;
  }
  return lines;
}

TEST(TilePrintBatch, TheTiledSampleDesktopIsPrintedFromItsWindow) {
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a system printer is the default here";
  if (std::system("pdftoppm -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
  const fs::path dir = fs::temp_directory_path() / ("sulka_tileprint_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path pdf = dir / "dlazdice.pdf";
  // The sample as shipped (code page 1250), then the window a user opens on
  // its desktop and prints to a file.
  std::string script = Bytes(fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "dlazdice.zof");
  ASSERT_FALSE(script.empty());
  script += "\r\nokno : TFormToolManager\r\n"
            "ACTIVEELEMENT = WORLD\r\n"
            "CREATEELEMENT(FormToolManager, OKNO)\r\n"
            "okno = FINDELEMENTBYNAME(OKNO)\r\n"
            "okno.InterpretScript = UniversalMavelScriptCreator()\r\n"
            "okno.DOIT()\r\n"
            "okno.Input = plocha\r\n"
            "okno.Scale = '3000'\r\n"
            "okno.PrintToFileName = '" +
            pdf.string() +
            "'\r\n"
            "okno.SilentMode = 'TRUE'\r\n"
            "okno.PrintIt = 'TRUE'\r\n"
            "plocha.Count\r\n";
  std::ofstream(dir / "tisk.zof", std::ios::binary) << script;
  const fs::path project = fs::path(SULKA_PROGRAM).parent_path() / "samples" / "VRANOV.FPR";
  const fs::path out = dir / "vystup.txt";
  const std::string command = "cd '" + dir.string() + "' && HOME='" + dir.string() + "' XDG_CONFIG_HOME='" +
                              (dir / "config").string() + "' '" + SULKA_PROGRAM + "' --batch '" + project.string() +
                              "' tisk.zof > '" + out.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << Bytes(out);
  const std::string text = Bytes(out);
  // Six tiles replaced the one view.
  EXPECT_NE(text.find("\n6\n"), std::string::npos) << text;
  ASSERT_TRUE(fs::exists(pdf)) << text;

  const fs::path png = dir / "strana";
  const std::string raster = "pdftoppm -r 100 -png -singlefile '" + pdf.string() + "' '" + png.string() + "'";
  ASSERT_EQ(std::system(raster.c_str()), 0);
  const QImage page(QString::fromStdString(png.string() + ".png"));
  ASSERT_FALSE(page.isNull());
  if (const char* keep = std::getenv("SULKA_SAVE_IMAGES"))
    page.save(QString::fromStdString(std::string(keep) + "/tileprint_page.png"));
  // Each tile's frame: a left and a right edge for every column, a top and
  // a bottom edge for every row, half a tile long at the least.
  const std::vector<int> upright = FrameLines(page, true, page.height() / 8);
  const std::vector<int> level = FrameLines(page, false, page.width() / 8);
  EXPECT_EQ(upright.size(), 6u) << page.width() << "x" << page.height();
  EXPECT_EQ(level.size(), 4u) << page.width() << "x" << page.height();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sulka
