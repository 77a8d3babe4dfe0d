// The shipped tiling sample run as a user runs it on the sample project, and
// its desktop shown in a map window of the program and printed from it to
// the PDF printer, the page turned into a picture: three columns of two
// tiles, each framed in navy, each with its part of the map.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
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

// The tiles' frames are drawn in the colour code 1, navy.
bool Navy(QRgb p) { return qBlue(p) >= 100 && qRed(p) < 60 && qGreen(p) < 60; }

// The lines (columns when upright) holding a run of navy pixels at least
// that long, neighbours taken as one: the tiles' frame edges.
std::vector<int> FrameLines(const QImage& image, bool upright, int run) {
  const int across = upright ? image.width() : image.height();
  const int along = upright ? image.height() : image.width();
  std::vector<int> lines;
  int last = -10;
  for (int i = 0; i < across; ++i) {
    int navy = 0, longest = 0;
    for (int j = 0; j < along; ++j) {
      navy = Navy(upright ? image.pixel(i, j) : image.pixel(j, i)) ? navy + 1 : 0;
      longest = std::max(longest, navy);
    }
    if (longest < run) continue;
    if (i - last > 2) lines.push_back(i);
    last = i;
  }
  return lines;
}

// Pixels of the map (neither paper nor frame) inside a rectangle.
int MapPixels(const QImage& image, int left, int top, int right, int bottom) {
  int n = 0;
  for (int x = left + 3; x < right - 2; ++x)
    for (int y = top + 3; y < bottom - 2; ++y) {
      const QRgb p = image.pixel(x, y);
      n += (p & 0xFFFFFF) != 0xFFFFFF && !Navy(p);
    }
  return n;
}

// Runs the script in batch on a copy of the sample project in its own
// folder (prints go beside the project), home and settings there too; the
// exit status and what the program wrote.
std::pair<int, std::string> RunOnSample(const fs::path& dir, const std::string& script) {
  std::ofstream(dir / "tisk.zof", std::ios::binary) << script;
  fs::copy(fs::path(SULKA_PROGRAM).parent_path() / "samples", dir / "samples", fs::copy_options::recursive);
  // Only what this run prints counts.
  fs::remove(dir / "samples" / "VRANOV.pdf");
  const fs::path project = dir / "samples" / "VRANOV.FPR";
  const fs::path out = dir / "vystup.txt";
  const std::string command = "cd '" + dir.string() + "' && HOME='" + dir.string() + "' XDG_CONFIG_HOME='" +
                              (dir / "config").string() + "' '" + SULKA_PROGRAM + "' --batch '" + project.string() +
                              "' tisk.zof > '" + out.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  return {status, Bytes(out)};
}

TEST(TilePrintBatch, TheTiledSampleDesktopIsPrintedFromItsWindow) {
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a system printer is the default here";
  if (std::system("pdftoppm -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm is not installed";
  const fs::path dir = fs::temp_directory_path() / ("sulka_tileprint_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Without a print server the default printer is the PDF printer; the
  // job of a batch run goes to the file it proposes, beside the project.
  const fs::path pdf = dir / "samples" / "VRANOV.pdf";
  // The sample as shipped (code page 1250), then the window a user opens on
  // its desktop and prints to a file.
  std::string script = Bytes(fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "dlazdice.zof");
  ASSERT_FALSE(script.empty());
  // A map window on the tiled desktop, printed whole onto one page.
  script += "\r\nokno : TGraphicForm\r\n"
            "tisk : TDynamicPrint\r\n"
            "vykres : TInterpret\r\n"
            "ACTIVEELEMENT = WORLD\r\n"
            "CREATEELEMENT(GraphicForm, DLAZDICE)\r\n"
            "okno = FINDELEMENTBYNAME(DLAZDICE)\r\n"
            "okno.InterpretScript = UniversalMavelScriptCreator()\r\n"
            "okno.DOIT()\r\n"
            "okno.Input = plocha\r\n"
            "okno.ViewAll = 'TRUE'\r\n"
            "tisk = CREATE(DynamicPrint)\r\n"
            "tisk.BeginDoc = 'TRUE'\r\n"
            "vykres = okno.Interpret\r\n"
            "tisk.Interpret = vykres\r\n"
            "tisk.FitToPage = 'TRUE'\r\n"
            "tisk.DOIT()\r\n"
            "tisk.EndDoc = 'TRUE'\r\n"
            "tisk.Error\r\n";
  const auto [status, text] = RunOnSample(dir, script);
  ASSERT_EQ(status, 0) << text;
  // Printed: the script's last line answers the print's error code.
  EXPECT_TRUE(text == "0\n" || text.ends_with("\n0\n")) << text;
  ASSERT_TRUE(fs::exists(pdf)) << text;

  const fs::path png = dir / "strana";
  const std::string raster = "pdftoppm -r 100 -png -singlefile '" + pdf.string() + "' '" + png.string() + "'";
  ASSERT_EQ(std::system(raster.c_str()), 0);
  const QImage page(QString::fromStdString(png.string() + ".png"));
  ASSERT_FALSE(page.isNull());
  if (const char* keep = std::getenv("SULKA_SAVE_IMAGES"))
    page.save(QString::fromStdString(std::string(keep) + "/tileprint_page.png"));
  // Each tile's frame: a left and a right edge for every one of the three
  // columns, a top and a bottom edge for both rows.
  const std::vector<int> x = FrameLines(page, true, page.height() / 5);
  const std::vector<int> y = FrameLines(page, false, page.width() / 8);
  ASSERT_EQ(x.size(), 6u) << page.width() << "x" << page.height();
  ASSERT_EQ(y.size(), 4u) << page.width() << "x" << page.height();
  // Tiles of one size, the gaps between them alike.
  for (size_t i = 2; i < 6; i += 2) {
    EXPECT_NEAR(x[i + 1] - x[i], x[1] - x[0], 2);
    EXPECT_NEAR(x[i] - x[i - 1], x[2] - x[1], 2);
  }
  EXPECT_NEAR(y[3] - y[2], y[1] - y[0], 2);
  // The sample's map at 1 : 2,000 is larger than one tile: each of the six
  // shows a part of it.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 2; ++r)
      EXPECT_GT(MapPixels(page, x[size_t(2 * c)], y[size_t(2 * r)], x[size_t(2 * c + 1)], y[size_t(2 * r + 1)]), 100)
          << "V-" << c << "-" << r;
  fs::remove_all(dir);
}

// The same desktop printed by the plain window's print at its own scale:
// drawn in millimetres, at 1 : 1 in paper metres it would take millions of
// sheets. The print is refused with a message and no file, not handed over
// as a blank page.
TEST(TilePrintBatch, ADesktopTooLargeForItsScaleIsRefusedNotPrintedBlank) {
  const fs::path dir = fs::temp_directory_path() / ("sulka_tilerefuse_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path pdf = dir / "okno.pdf";
  std::string script = Bytes(fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "dlazdice.zof");
  script += "\r\nACTIVEELEMENT = WORLD\r\n"
            "CREATEELEMENT(FormToolManager, OKNO)\r\n"
            "okno = FINDELEMENTBYNAME(OKNO)\r\n"
            "okno.InterpretScript = UniversalMavelScriptCreator()\r\n"
            "okno.DOIT()\r\n"
            "okno.Input = plocha\r\n"
            "okno.PrintToFileName = '" +
            pdf.string() +
            "'\r\n"
            "okno.SilentMode = 'TRUE'\r\n"
            "okno.PrintIt = 'TRUE'\r\n";
  const std::string text = RunOnSample(dir, script).second;
  EXPECT_NE(text.find("Problémy s tiskem: plochu nelze v měřítku 1 : 1 rozložit"), std::string::npos) << text;
  EXPECT_EQ(text.find("Tisk uložen do souboru"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(pdf));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sulka
