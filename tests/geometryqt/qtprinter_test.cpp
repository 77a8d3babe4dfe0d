/*
 * Prints through the Qt printer services into PDF files and reads the files back to check them.
 * Each test selects the PDF printer with a paper size and resolution, draws pages between BeginDoc
 * and EndDoc, and then examines the bytes on disk. The printer is shared through Printer(), so
 * settings such as OutputFileName last from one job to the next until they are changed or
 * FreePrinter is called. The fixture gives each test its own folder, which lets a test tell
 * exactly which files a finished, aborted or refused job leaves behind.
 */
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QPrinterInfo>

#include "core/base/fileio.h"
#include "geometry/printer.h"
#include "geometry/qt/qtprintspooler.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// The pages of a PDF file as its page objects list them.
struct PdfPages {
  int count = 0;
  // Four numbers for each box, in points: left, bottom, right, top.
  std::vector<std::vector<double>> mediaBoxes;
  std::string title;
};

// Searches the raw bytes with patterns instead of following the PDF's object structure, so it
// finds only entries stored as uncompressed text.
PdfPages ParsePdf(const std::string& bytes) {
  PdfPages pages;
  // The lookahead refuses a following letter, which keeps the /Pages tree node from being counted
  // as a page.
  static const std::regex page(R"(/Type\s*/Page(?![s\w]))");
  pages.count = static_cast<int>(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), page),
                                               std::sregex_iterator()));
  static const std::regex box(R"(/MediaBox\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\])");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), box); it != std::sregex_iterator(); ++it) {
    std::vector<double> values;
    for (int i = 1; i <= 4; ++i) {
      const std::string text = (*it)[i].str();
      double v = 0;
      // from_chars reads a decimal point whatever the locale is; text it cannot read leaves v at
      // 0.
      std::from_chars(text.data(), text.data() + text.size(), v);
      values.push_back(v);
    }
    pages.mediaBoxes.push_back(values);
  }
  static const std::regex title(R"(/Title\s*\(([^)]*)\))");
  std::smatch m;
  if (std::regex_search(bytes, m, title)) pages.title = m[1].str();
  return pages;
}

class QtPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The headless services member is already constructed when SetUp runs, so the Qt printer
    // services are installed after it.
    Services().Install(QtPrinterServices());
    // The process id keeps test processes that run at the same time out of each other's folders.
    dir = std::filesystem::temp_directory_path() / ("sulka_print_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // The printer goes first, before the folder its jobs write to is removed.
    FreePrinter();
    SetPdfPrinterFile("");
    std::filesystem::remove_all(dir);
  }
  // Selects the PDF printer with the paper in millimetres.
  static void SelectPdf(double width, double height, TPrinterOrientation orientation, int32_t dpi) {
    TDeviceMode mode;
    // Names the three settings this mode carries. Width and height are those of the upright sheet
    // even for landscape: A4 is passed as 210 by 297 and the orientation turns it.
    mode.Fields = TDeviceMode::fmOrientation | TDeviceMode::fmPaperSize | TDeviceMode::fmResolution;
    mode.PaperWidth = width;
    mode.PaperHeight = height;
    mode.Orientation = orientation;
    mode.Resolution = dpi;
    Printer().SetPrinter(kPdfPrinterDevice, kPdfPrinterDevice, "", mode);
  }
  // Draws a frame, a diagonal and the page number over the whole page.
  static void DrawPage(TPrinter& printer) {
    TPrinterCanvas& canvas = printer.GetCanvas();
    const int32_t w = printer.GetPageWidth(), h = printer.GetPageHeight();
    // Half an inch, so the drawing scales with the resolution: 150 pixels at 300 dpi, 75 at 150
    // dpi.
    const int32_t margin = printer.GetPixelsPerInchX() / 2;
    // 6 pixels wide at 300 dpi and 3 at 150; the diagonal below gets 3 and 1 by integer division.
    canvas.SetPen(0x000000, printer.GetPixelsPerInchX() / 50);
    canvas.SetBrush(0, true);
    canvas.Rectangle({margin, margin, w - margin, h - margin});
    canvas.SetPen(0x0000FF, printer.GetPixelsPerInchX() / 100);
    canvas.MoveTo(margin, margin);
    canvas.LineTo(w - margin, h - margin);
    const TPixelPoint triangle[] = {{w / 2, margin * 2}, {w / 2 + margin, margin * 4}, {w / 2 - margin, margin * 4}};
    canvas.SetBrush(0x00A000, false);
    canvas.Polygon(triangle, 3);
    canvas.Font.Size = 36;
    // The text goes beyond ASCII on purpose of coverage: it has a dash and an accented letter in
    // UTF-8.
    canvas.TextOut(margin * 2, h / 2, "Strana " + std::to_string(printer.GetPageNumber()) + " – Porostní mapa");
  }

  ScopedHeadlessServices services;
  std::filesystem::path dir;
};

TEST_F(QtPrinterTest, TwoPagesToAPdfFile) {
  struct Row {
    const char* name;
    double width, height;  // millimetres, portrait
    TPrinterOrientation orientation;
    // The box as the page is turned: 210 mm is 210 / 25.4 * 72, about 595.3 points, and 297 mm
    // about 841.9.
    double boxWidth, boxHeight;  // points
  } rows[] = {
      {"A5 portrait", 148, 210, TPrinterOrientation::poPortrait, 148 / 25.4 * 72, 210 / 25.4 * 72},
      {"A4 landscape", 210, 297, TPrinterOrientation::poLandscape, 297 / 25.4 * 72, 210 / 25.4 * 72},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = (dir / (std::string(row.name) + ".pdf")).string();
    SelectPdf(row.width, row.height, row.orientation, 300);
    TPrinter& printer = Printer();
    printer.Title = "Porostní mapa";
    printer.OutputFileName = file;
    EXPECT_EQ(printer.GetPixelsPerInchY(), 300);
    // Turned paper swaps the sides, so A4 landscape at 300 dpi is expected to be about 3508 pixels
    // wide and 2480 high.
    const bool landscape = row.orientation == TPrinterOrientation::poLandscape;
    // The PDF's page sizes are whole points: within a point of the paper.
    EXPECT_NEAR(printer.GetPageWidth(), (landscape ? row.height : row.width) / 25.4 * 300, 300 / 72.0);
    // One point is 300 / 72, about 4.2 pixels, which is the tolerance.
    EXPECT_NEAR(printer.GetPageHeight(), (landscape ? row.width : row.height) / 25.4 * 300, 300 / 72.0);
    printer.BeginDoc();
    EXPECT_EQ(printer.GetCanvas().Font.PixelsPerInch, 300);
    DrawPage(printer);
    // Nothing reaches the target before the document ends.
    EXPECT_FALSE(std::filesystem::exists(file));
    printer.NewPage();
    EXPECT_EQ(printer.GetPageNumber(), 2);
    DrawPage(printer);
    printer.EndDoc();

    std::string bytes;
    // Has to be an ASSERT, since the checks below mean nothing without the file's bytes.
    ASSERT_TRUE(ReadFileBytes(file, bytes));
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    const PdfPages pdf = ParsePdf(bytes);
    EXPECT_EQ(pdf.count, 2);
    ASSERT_EQ(pdf.mediaBoxes.size(), 2u);
    for (const auto& box : pdf.mediaBoxes) {
      // Taking differences of the corners makes the check independent of where the box starts.
      EXPECT_NEAR(box[2] - box[0], row.boxWidth, 1.0);
      EXPECT_NEAR(box[3] - box[1], row.boxHeight, 1.0);
    }
    // With SULKA_KEEP_PDF set to an existing folder, the files outlive the test and can be looked
    // at; copy_file throws if the folder is missing.
    if (const char* keep = std::getenv("SULKA_KEEP_PDF")) std::filesystem::copy_file(file, std::string(keep) + "/" + row.name + ".pdf", std::filesystem::copy_options::overwrite_existing);
    // Drops the printer so that the next row does not inherit this row's settings.
    FreePrinter();
  }
}

TEST_F(QtPrinterTest, AnAbortedJobLeavesTheFileAsItWas) {
  const std::string file = (dir / "mapa.pdf").string();
  {
    // The block commits and closes the old file before the printer is given the same path.
    AtomicFile old(file);
    old.Write("stará mapa");
    old.Commit();
  }
  SelectPdf(210, 297, TPrinterOrientation::poPortrait, 150);
  TPrinter& printer = Printer();
  printer.OutputFileName = file;
  printer.BeginDoc();
  DrawPage(printer);
  printer.NewPage();
  // Aborts with one page drawn and a second one open, so there is finished output to throw away.
  printer.Abort();
  EXPECT_FALSE(printer.GetPrinting());
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(file, bytes));
  EXPECT_EQ(bytes, "stará mapa");
  // Nothing of the job is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

  // The next job runs on a fresh context and writes the file.
  printer.BeginDoc();
  // OutputFileName was not set again: the name given before the abort still holds for this job.
  DrawPage(printer);
  printer.EndDoc();
  ASSERT_TRUE(ReadFileBytes(file, bytes));
  // One page shows that the old text was replaced and that nothing of the aborted two pages was
  // carried over.
  EXPECT_EQ(ParsePdf(bytes).count, 1);
}

// Without a print server the file printer is the default one; a job that
// names no file goes to the printer's own file, one that names a file to it.
TEST_F(QtPrinterTest, ThePdfPrinterWritesToItsOwnFileUnlessTheJobNamesOne) {
  const std::string own = (dir / "vlastni.pdf").string();
  const std::string named = (dir / "mapa.pdf").string();
  SetPdfPrinterFile(own);
  TPrinter& printer = Printer();
  // The file printer comes last in the list, after any printers the system reports.
  EXPECT_EQ(printer.GetPrinters().back().Name, kPdfPrinterDevice);
  // On a machine with a default printer of its own the selected index depends on that machine, so
  // it is checked only without one.
  if (QPrinterInfo::defaultPrinter().isNull()) {
    const int32_t index = printer.GetPrinterIndex();
    EXPECT_EQ(printer.GetPrinters()[static_cast<size_t>(index)].Device.Device, kPdfPrinterDevice);
  }
  SelectPdf(210, 297, TPrinterOrientation::poPortrait, 150);
  struct Row {
    const char* name;
    std::string outputFile;
    std::string written, untouched;
  } rows[] = {
      {"no file named", "", own, named},
      {"a file named", named, named, own},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Both files are removed before each row, so one that exists afterwards was written by this
    // row's job; remove does not fail when there is nothing to delete.
    std::filesystem::remove(own);
    std::filesystem::remove(named);
    // An empty name clears the one left by an earlier job and sends the output to the printer's
    // own file.
    printer.OutputFileName = row.outputFile;
    printer.BeginDoc();
    DrawPage(printer);
    printer.EndDoc();
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(row.written, bytes));
    EXPECT_EQ(ParsePdf(bytes).count, 1);
    EXPECT_FALSE(std::filesystem::exists(row.untouched));
  }
  // A folder that does not exist cannot take the file.
  printer.OutputFileName = (dir / "chybí" / "mapa.pdf").string();
  // The refusal must come from BeginDoc itself, before anything is drawn, and must leave the
  // printer not printing.
  try {
    printer.BeginDoc();
    ADD_FAILURE() << "a job without a place for its file started";
  } catch (const EPrinter& e) {
    EXPECT_STREQ(e.what(), "The print job could not be started");
  }
  EXPECT_FALSE(printer.GetPrinting());
  // Unset, the file is "tisk.pdf" in the user's documents or home folder.
  SetPdfPrinterFile("");
  // Only the file name and the absolute path are checked, because the folder differs between
  // users.
  EXPECT_EQ(std::filesystem::path(PdfPrinterFile()).filename(), "tisk.pdf");
  EXPECT_TRUE(std::filesystem::path(PdfPrinterFile()).is_absolute());
}

}  // namespace
}  // namespace sulka
