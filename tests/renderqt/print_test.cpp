// Printing through Qt: the sample map printed to PDF files, the print
// dialog with its preview, the scale form and the printer set-up copy.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "core/base/paths.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "exchange/block/blockreader.h"
#include "exchange/registration.h"
#include "geometry/features.h"
#include "geometry/printer.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/qt/qtprintspooler.h"
#include "geometry/spatial/registration.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/blockinterprets.h"
#include "render/drawing/colorpalette.h"
#include "render/layout/desktop.h"
#include "render/drawing/interpretscript.h"
#include "render/layout/print.h"
#include "render/qt/prndlg.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/strokefont.h"
#include "render/drawing/textinterpret.h"
#include "render/drawing/universal.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

const fs::path kDataDir = fs::path(SULKA_SOURCE_DIR) / "data";

int PdfPageCount(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static const std::regex page(R"(/Type\s*/Page(?![s\w]))");
  return static_cast<int>(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), page), std::sregex_iterator()));
}

bool HavePdfToPpm() { return std::system("pdftoppm -v > /dev/null 2>&1") == 0; }

// Pixels that are not paper white.
int64_t InkedPixels(const QImage& image) {
  int64_t n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) < 0xF0F0F0) ++n;
  return n;
}

// The distance in pixels between the outermost columns that hold at least
// the given number of inked pixels: the frame of a map whose other ink
// (texts, slanted lines) holds no such long upright runs.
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

void SaveForViewing(const QImage& image, const std::string& name) {
  if (const char* dir = std::getenv("SULKA_SAVE_IMAGES")) image.save(QString::fromStdString(std::string(dir) + "/" + name));
}

// Passes messages to their receivers, as the running world does.
bool Deliver(TFenraMessage* msg) {
  TElement* receiver = msg->GetReceiver();
  if (!receiver) return false;
  bool handled = false;
  receiver->HandleMessage(msg, handled);
  if (msg) msg->Free();
  return true;
}

class QtPrintTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterSpatialClasses();
    RegisterExchangeClasses();
    RegisterBlockInterpretClasses();
    RegisterTextInterpretModule();
    RegisterStandardScriptModule();
    RegisterPrintModule();
  }
  void SetUp() override {
    Services().Install(QtPrinterServices());
    dir = fs::temp_directory_path() / ("sulka_qtprint_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    savedService = ServiceDirectory();
    savedData = DataFolder();
    SetServiceDirectory(kDataDir.string());
    SetDataFolder((kDataDir / "fonts").string());
    CreateDefaultPalette();
    Services().Set<MessageRouterService>(&Deliver);
  }
  void TearDown() override {
    if (TColorPalette* p = GlobalPalette()) p->Free();
    SetServiceDirectory(savedService);
    SetDataFolder(savedData);
    FreePrinter();
    SetPdfPrinterFile("");
    fs::remove_all(dir);
  }
  // A4 portrait, or the paper given, on the file printer.
  static void PdfPaper(double widthMm = 210, double heightMm = 297, int dpi = 300) {
    TDeviceMode mode;
    mode.Fields = TDeviceMode::fmOrientation | TDeviceMode::fmPaperSize | TDeviceMode::fmResolution;
    mode.PaperWidth = widthMm;
    mode.PaperHeight = heightMm;
    mode.Resolution = dpi;
    Printer().SetPrinter(kPdfPrinterDevice, "", "", mode);
  }
  // The sample block's layers in one entity.
  TRectEntity* SampleMap() {
    const fs::path block = dir / "VRANOV.BLK";
    fs::copy(kDataDir / "samples" / "VRANOV.BLK", block);
    Owned<TMaveLBlokReader> reader(new TMaveLBlokReader());
    reader->SetBlockName(block.string());
    auto* root = new TRectEntity();
    for (TElement* layer : {static_cast<TElement*>(reader->ReadAreas()), static_cast<TElement*>(reader->ReadLines()),
                            static_cast<TElement*>(reader->ReadPoints()), static_cast<TElement*>(reader->ReadTexts())})
      if (layer) root->AddElement(layer);
    root->ExtendByChildren();
    return root;
  }
  // A map window's universal interpret with the standard script, its screen
  // showing the map's centre at the scale.
  TUniversalInterpret* Window(TElement* input, const TRectEntity* map, double scale) {
    auto* screen = new TBitmapDevice();
    screen->SetOwnsBitmap(true);
    screen->SetBitmap(CreateBitmap(400, 300).release());
    screen->GetProjection()->Recalculate({map->GetCenterX(), map->GetCenterY()}, screen->GetPage(), scale);
    screen->GetProjection()->SetVirtualScale(scale);
    Owned<TUniversalMavelScriptCreator> creator(new TUniversalMavelScriptCreator());
    creator->DoIt();
    auto* universal = new TUniversalInterpret();
    universal->SetScript(static_cast<TInterpretScript*>(creator->GetOutput()));
    universal->SetDevice(screen);
    universal->SetInput(input);
    return universal;
  }

  ScopedHeadlessServices services;
  fs::path dir;
  std::string savedService, savedData;
};

// The sample map (640 x 270 m with its texts) at 1 : 10,000 is 64 x 27 mm
// of paper: one A4 page whether the window prints what it shows or a
// desktop layout over the map prints it; at 1 : 1,000 the 640 m need four
// columns of 210 m and the 270 m one row of 297 m.
TEST_F(QtPrintTest, TheSampleMapPrintsToPdfWithTheExpectedPages) {
  struct Row {
    const char* name;
    bool desktop;
    const char* scale;
    int pages;
  };
  const Row rows[] = {
      {"1 : 10,000 as the window shows it", false, "10000", 1},
      {"1 : 10,000 on a desktop layout", true, "10000", 1},
      {"1 : 1,000 on a desktop layout", true, "1000", 4},
  };
  const bool rasterise = HavePdfToPpm();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The dialog hook below holds this row only while it lasts.
    ScopedServices dialogs;
    PdfPaper();
    Owned<TRectEntity> map(SampleMap());
    fs::remove_all(dir / "VRANOV.BLK");
    // The window's input envelope holds the map, and for a layout a
    // desktop as large as the map.
    Owned<TRectEntity> envelope(new TRectEntity());
    envelope->AddElement(map.get());
    if (row.desktop) {
      auto* desktop = new TDesktop();
      desktop->SetBounds({map->GetMinX(), map->GetMinY(), map->GetMaxX(), map->GetMaxY()});
      envelope->AddElement(desktop);
      Services().Set<HeadlessPrintDialogService>([&](THeadlessPrintDialog& dlg) {
        dlg.OnModal = [&](THeadlessPrintDialog& d) {
          d.SetText(TPrnDlgControl::ed_Scale, row.scale);
          d.Notify(199);
          return true;
        };
      });
    }
    Owned<TUniversalInterpret> interpret(Window(envelope.get(), map.get(), 10000));
    const fs::path pdf = dir / "vranov.pdf";
    Owned<TPrint> print(new TPrint());
    print->SetInput(interpret.get());
    print->OutputFileName = pdf.string();
    print->DoIt();
    services.pump.ProcessMessages();
    EXPECT_FALSE(Printer().GetPrinting());
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(PdfPageCount(pdf), row.pages);
    if (rasterise) {
      const std::string command = "pdftoppm -r 40 -png '" + pdf.string() + "' '" + (dir / "page").string() + "'";
      ASSERT_EQ(std::system(command.c_str()), 0);
      std::vector<fs::path> pngs;
      for (const auto& f : fs::directory_iterator(dir))
        if (f.path().extension() == ".png") pngs.push_back(f.path());
      EXPECT_EQ(static_cast<int>(pngs.size()), row.pages);
      for (const fs::path& png : pngs) {
        SCOPED_TRACE(png.filename().string());
        const QImage image(QString::fromStdString(png.string()));
        ASSERT_FALSE(image.isNull());
        SaveForViewing(image, std::string(row.desktop ? "layout_" : "window_") + row.scale + "_" + png.filename().string());
        // The map's lines and fills, not a blank sheet.
        EXPECT_GT(InkedPixels(image), 20);
        fs::remove(png);
      }
    }
    fs::remove(pdf);
    envelope->SetElementToRemove(map.get());
  }
  if (!rasterise) GTEST_SKIP() << "pdftoppm is not installed: the pages were counted, not looked at";
}

// The dialog on a desktop of 2500 x 2000 and A4 paper, its preview drawn.
class PrnDlgTest : public QtPrintTest {
 protected:
  void SetUp() override {
    QtPrintTest::SetUp();
    Services().Install(QtPrintDialogServices());
    PdfPaper();
    Printer().OutputFileName = (dir / "dlg.pdf").string();
    printer.reset(TPrintDevice::Create());
    desktop.reset(new TDesktop());
    desktop->SetBounds({0, 0, 2500, 2000});
  }
  void TearDown() override {
    printer.reset();
    desktop.reset();
    QtPrintTest::TearDown();
  }
  TPrintDialogTool* NewTool() {
    auto* tool = new TPrintDialogTool();
    tool->SetPrinterDevice(printer.get());
    tool->SetInput(desktop.get());
    return tool;
  }
  static TPrnDlg* Form(TPrintDialogTool* tool) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TPrnDlg*>(w); f && f->Tool() == tool) return f;
    return nullptr;
  }
  Owned<TPrintDevice> printer;
  Owned<TDesktop> desktop;
};

TEST_F(PrnDlgTest, TheDialogShowsItsControlsAndThePreviewOfTheLayout) {
  TPrintDialogTool* tool = NewTool();
  TPrnDlg* form = Form(tool);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->size(), QSize(475, 315));
  EXPECT_EQ(form->windowTitle().toStdString(), "Tiskový dialog");
  EXPECT_EQ(form->EdScale()->text().toStdString(), "1");
  EXPECT_EQ(form->EdOverlap()->text().toStdString(), "0");
  EXPECT_FALSE(form->Control(TPrnDlgControl::b_CutMark)->isEnabled());
  EXPECT_FALSE(form->EdPages()->isEnabled());
  // Typing a scale and leaving the edit lays the pages out; the preview
  // shows them (white sheets on grey) once the form is shown.
  form->show();
  form->EdScale()->setFocus();
  QApplication::processEvents();
  form->EdScale()->setText("5000");
  form->EdOverlap()->setFocus();
  QApplication::processEvents();
  services.pump.ProcessMessages();
  ASSERT_NE(tool->GetPages(), nullptr);
  EXPECT_EQ(tool->GetPages()->PageCount(), 6);  // 0.21 x 0.297 at 1 : 5000: 3 x 2 sheets
  EXPECT_EQ(form->PreviewImage()->pixmap().isNull(), false);
  const QImage preview = form->PreviewImage()->pixmap().toImage();
  int white = 0, grey = 0;
  for (int y = 0; y < preview.height(); ++y)
    for (int x = 0; x < preview.width(); ++x) {
      const QRgb p = preview.pixel(x, y) & 0xFFFFFF;
      white += p == 0xFFFFFF;
      grey += p == 0x808080;
    }
  EXPECT_GT(white, 1000);
  EXPECT_GT(grey, 100);
  const QImage shot = form->grab().toImage();
  SaveForViewing(shot, "prndlg.png");
  EXPECT_FALSE(shot.isNull());
  // Text that is no number keeps the focus in the edit.
  form->EdOverlap()->setText("pět");
  form->EdScale()->setFocus();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_TRUE(form->EdOverlap()->hasFocus() || !form->isActiveWindow());
  form->hide();
  tool->Free();
  QApplication::processEvents();
}

TEST_F(PrnDlgTest, PrintClosesTheModalRunAndTheWatchClosesTheDialogWhenTheJobEnds) {
  TPrintDialogTool* tool = NewTool();
  const int32_t handle = HandleOf(tool);
  TPrnDlg* form = Form(tool);
  ASSERT_NE(form, nullptr);
  QTimer::singleShot(0, form, [form] {
    form->EdScale()->setText("5000");
    form->PrintButton()->click();
  });
  tool->DoIt();
  EXPECT_TRUE(tool->PrintingStarted());
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->Timer().isActive());
  EXPECT_FALSE(form->PrintButton()->isEnabled());
  EXPECT_FALSE(form->EdScale()->isEnabled());
  EXPECT_EQ(form->windowTitle().toStdString(), "Tisk: ");
  printer.reset();  // the job ends
  QEventLoop loop;
  QTimer::singleShot(1200, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(ElementByHandle(handle), nullptr);
  ASSERT_EQ(services.ui.Texts().size(), 1u);
  EXPECT_NE(services.ui.Texts()[0].find("Ukončen tisk na \"PDF"), std::string::npos) << services.ui.Texts()[0];
  QApplication::processEvents();
}

TEST_F(PrnDlgTest, CancelEndsTheModalRunWithoutOutput) {
  TPrintDialogTool* tool = NewTool();
  TPrnDlg* form = Form(tool);
  ASSERT_NE(form, nullptr);
  QTimer::singleShot(0, form, [form] { form->CancelButton()->click(); });
  tool->DoIt();
  EXPECT_EQ(tool->GetOutput(), nullptr);
  EXPECT_FALSE(tool->PrintingStarted());
  tool->Free();
  QApplication::processEvents();
}

TEST_F(PrnDlgTest, HelpAsksTheHelpSystemForThePrintDialogsTopic) {
  TPrintDialogTool* tool = NewTool();
  TPrnDlg* form = Form(tool);
  ASSERT_NE(form, nullptr);
  // No help system: the question answers false and nothing is shown.
  EXPECT_FALSE(ShowHelpTopic("ctx_PrintDialog"));
  form->HelpButton()->click();
  EXPECT_TRUE(services.ui.Texts().empty());
  std::vector<std::string> topics;
  Services().Set<HelpTopicService>([&](const std::string& topic) {
    topics.push_back(topic);
    return false;
  });
  form->HelpButton()->click();
  Services().Set<HelpTopicService>(nullptr);
  EXPECT_EQ(topics, std::vector<std::string>{"ctx_PrintDialog"});
  tool->Free();
  QApplication::processEvents();
}

TEST_F(QtPrintTest, TheScaleFormOffersTheUsualScales) {
  Tf_SetScale form;
  EXPECT_EQ(form.windowTitle().toStdString(), "Nastavení měřítka");
  std::vector<std::string> items;
  for (int i = 0; i < form.Combo()->count(); ++i) items.push_back(form.Combo()->itemText(i).toStdString());
  EXPECT_EQ(items, (std::vector<std::string>{"100", "1000", "2500", "5000", "10000", "100000", "1000000", "Zobraz vše"}));
  form.show();
  SaveForViewing(form.grab().toImage(), "setscale.png");
  Services().Install(QtPrintDialogServices());
  // The installed form answers what was typed, or nothing for "Storno".
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<Tf_SetScale*>(w); f && f->isVisible() && f->isModal()) {
        f->Combo()->setEditText("2500");
        f->accept();
      }
  });
  EXPECT_EQ(RunScaleDialog("1000"), std::optional<std::string>("2500"));
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<Tf_SetScale*>(w); f && f->isVisible() && f->isModal()) f->reject();
  });
  EXPECT_EQ(RunScaleDialog("1000"), std::nullopt);
}

TEST_F(QtPrintTest, ThePrinterSetUpIsCopiedIntoThePrinterObject) {
  QPrinter setUp(QPrinter::HighResolution);
  setUp.setOutputFormat(QPrinter::PdfFormat);
  setUp.setPageSize(QPageSize(QPageSize::A3));
  setUp.setPageOrientation(QPageLayout::Landscape);
  setUp.setCopyCount(2);
  setUp.setResolution(300);
  CopyPrinterSetup(setUp);
  const auto& printers = Printer().GetPrinters();
  const int32_t index = Printer().GetPrinterIndex();
  ASSERT_GE(index, 0);
  EXPECT_EQ(printers[index].Device.Device, kPdfPrinterDevice);
  ASSERT_TRUE(Printer().GetDeviceMode().has_value());
  const TDeviceMode& mode = *Printer().GetDeviceMode();
  EXPECT_EQ(mode.Orientation, TPrinterOrientation::poLandscape);
  EXPECT_NEAR(mode.PaperWidth, 297, 0.5);
  EXPECT_NEAR(mode.PaperHeight, 420, 0.5);
  EXPECT_EQ(mode.Copies, 2);
  EXPECT_EQ(mode.Resolution, 300);
  // A landscape A3 page at 300 dpi.
  // Qt keeps A3 in whole points (1191 pt): a few pixels more than 420 mm.
  EXPECT_NEAR(Printer().GetPageWidth(), 420 / 25.4 * 300, 5);
}

// As the program prints on a desktop without a print server: nothing
// selected and no file named, the job goes to the PDF printer's own file,
// with the map at the window's scale. The sample's compartments are 600 m
// by 200 m: 60 mm by 20 mm of paper at 1 : 10,000, twice that at 1 : 5,000.
TEST_F(QtPrintTest, WithoutAPrintServerTheMapGoesToThePdfPrintersFileAtTheWindowsScale) {
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a system printer is the default here";
  if (!HavePdfToPpm()) GTEST_SKIP() << "pdftoppm is not installed: the page cannot be looked at";
  const fs::path pdf = dir / "tisk.pdf";
  SetPdfPrinterFile(pdf.string());
  struct Row {
    double scale;
    double millimetres;
  };
  for (const Row row : {Row{10000, 60}, Row{5000, 120}}) {
    SCOPED_TRACE(row.scale);
    FreePrinter();  // nothing selected
    Owned<TRectEntity> map(SampleMap());
    fs::remove_all(dir / "VRANOV.BLK");
    Owned<TUniversalInterpret> interpret(Window(map.get(), map.get(), row.scale));
    Owned<TPrint> print(new TPrint());
    print->SetInput(interpret.get());
    print->DoIt();
    services.pump.ProcessMessages();
    EXPECT_TRUE(services.ui.Texts().empty()) << services.ui.Texts().front();
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(PdfPageCount(pdf), 1);
    const std::string command = "pdftoppm -r 100 -png '" + pdf.string() + "' '" + (dir / "tisk").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const QImage page(QString::fromStdString((dir / "tisk-1.png").string()));
    ASSERT_FALSE(page.isNull());
    SaveForViewing(page, "default_printer_" + std::to_string(static_cast<int>(row.scale)) + ".png");
    // Half the frame's height in pixels at 100 dpi.
    const int run = static_cast<int>(row.millimetres / 3 / 2 / 25.4 * 100);
    const double millimetres = FrameWidth(page, run) * 25.4 / 100;
    EXPECT_NEAR(millimetres, row.millimetres, row.millimetres * 0.1);
    fs::remove(pdf);
    fs::remove(dir / "tisk-1.png");
  }
}

// The printer set-up opens on the program's printer, for the PDF printer
// with its file, and what the user changes there is taken back.
TEST_F(QtPrintTest, ThePrinterSetUpShowsAndTakesThePdfPrintersFile) {
  const std::string before = (dir / "pred.pdf").string();
  const std::string after = (dir / "po.pdf").string();
  SetPdfPrinterFile(before);
  PdfPaper(297, 420);
  QPrinter setUp(QPrinter::HighResolution);
  PreparePrinterSetup(setUp);
  EXPECT_EQ(setUp.outputFormat(), QPrinter::PdfFormat);
  EXPECT_EQ(setUp.outputFileName().toStdString(), before);
  EXPECT_NEAR(setUp.pageLayout().pageSize().size(QPageSize::Millimeter).height(), 420, 0.5);
  setUp.setOutputFileName(QString::fromStdString(after));
  CopyPrinterSetup(setUp);
  EXPECT_EQ(PdfPrinterFile(), after);
}

}  // namespace
}  // namespace sulka
