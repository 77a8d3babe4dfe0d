// Printing: page layouts, the print dialog's logic, print runs of a map
// window's interpret and the script-driven print run, on a fake printer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/base/text.h"
#include "core/commands/commandline.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/files/inifile.h"
#include "core/tools/world.h"
#include "geometry/printer.h"
#include "platform/ui.h"
#include "recording_canvas.h"
#include "render/drawing/bitmapdevice.h"
#include "render/layout/desktop.h"
#include "render/drawing/interpret.h"
#include "render/layout/print.h"
#include "render/layout/printdialog.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// A printer whose printable page is 0.2 x 0.28 m: 2000 x 2800 pixels at
// 10000 pixels a metre (254 dpi). Its log holds the job's brackets.
struct PaperPrinter : IPrintSpooler {
  // StartDoc carries the output file name if there is one. EndPage leaves no entry, so an expected
  // log goes straight from StartPage to the next bracket.
  std::vector<std::string> log;
  // The contexts this printer hands out share this surface, so ink from several pages adds up
  // here.
  testing::TRecordingCanvas surface{{0, 0, 2000, 2800}, 254};

  struct Context : IPrintContext {
    // A raw pointer back to the printer: a context must not be used after the printer is gone, see
    // the call order in TearDown.
    PaperPrinter* owner = nullptr;
    bool page = false;
    int32_t PixelsPerInchX() const override { return 254; }
    int32_t PixelsPerInchY() const override { return 254; }
    int32_t PageWidth() const override { return 2000; }
    int32_t PageHeight() const override { return 2800; }
    bool StartDoc(const std::string&, const std::string& file, std::function<bool()>) override {
      owner->log.push_back("StartDoc" + (file.empty() ? std::string() : " " + file));
      return true;
    }
    bool StartPage() override {
      page = true;
      owner->log.push_back("StartPage");
      return true;
    }
    bool EndPage() override {
      page = false;
      return true;
    }
    bool EndDoc() override {
      owner->log.push_back("EndDoc");
      return true;
    }
    void AbortDoc() override { owner->log.push_back("AbortDoc"); }
    // There is nothing to draw on outside a page, so drawing before StartPage or after EndPage
    // meets a null canvas.
    TCanvas* Surface() override { return page ? &owner->surface : nullptr; }
  };

  std::vector<TPrinterEntry> EnumPrinters() override { return {{"Laser", {"drv", "Laser", "LPT1:"}}}; }
  std::string DefaultPrinter() override { return "Laser"; }
  std::optional<TDeviceMode> DefaultDeviceMode(const TPrinterDevice&) override { return std::nullopt; }
  std::unique_ptr<IPrintContext> CreateContext(const TPrinterDevice&, const TDeviceMode*, bool) override {
    auto c = std::make_unique<Context>();
    c->owner = this;
    return c;
  }
  int Pages() const { return static_cast<int>(std::count(log.begin(), log.end(), "StartPage")); }
};

// Writes down every run: the device's kind, the projection's centre and
// scale, and the input's name.
class TRunLogInterpret : public TInterpret {
  SULKA_CLASS(TRunLogInterpret, TInterpret)
 public:
  TRunLogInterpret() = default;
  std::vector<std::string> runs;
  // The strings the tests compare are built here. Centres are rounded to one decimal and the scale
  // is written in its shortest form, so 0.21 shows as 0.2 and 2.1 stays 2.1. A missing input shows
  // as a dash, and the last word shows whether Printing was set while the run took place.
  void DoIt() override {
    TDevice* d = GetDevice();
    if (!d) {
      runs.push_back("no device");
      return;
    }
    const TPageProjection* p = d->GetProjection();
    runs.push_back(fmt::format("{} {:.1f},{:.1f} 1:{:g} {}{}", d->Is<TPrintDevice>() ? "printer" : "screen",
                               p->GetCenter_X(), p->GetCenter_Y(), p->GetScale(),
                               GetInput() ? GetInput()->GetName() : "-", Printing ? " printing" : ""));
    // One short line leaves a trace on the surface, which lets the cancelled print prove that
    // nothing was drawn.
    d->MoveTo(p->GetCenter_X(), p->GetCenter_Y());
    d->LineTo(p->GetCenter_X() + 1, p->GetCenter_Y());
  }
};
SULKA_DEFINE_CLASS(TRunLogInterpret, "T_Tests") {}

// An owner that writes down the codes it is sent.
class TCodeLog : public TOwnerEntity {
  SULKA_CLASS(TCodeLog, TOwnerEntity)
 public:
  TCodeLog() = default;
  std::vector<int32_t> codes;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    codes.push_back(msg->Message);
    handled = true;
  }
};
SULKA_DEFINE_CLASS(TCodeLog, "T_Tests") {}

// A device whose page is w x h metres at 10000 pixels a metre.
Owned<TCanvasDevice> PaperDevice(double w, double h) {
  Owned<TCanvasDevice> d(new TCanvasDevice());
  // Adding 0.5 before the cast rounds to the nearest pixel, so a product a hair under 2800 does
  // not become 2799.
  d->GetPage()->PageRect = {0, 0, static_cast<int32_t>(w * 10000 + 0.5), static_cast<int32_t>(h * 10000 + 0.5)};
  d->GetPage()->SetResolution(10000, 10000);
  return d;
}

std::string Box(const TRectEntity* r) {
  // Six significant digits hide the last bits of floating point sums, so boxes can be compared as
  // text.
  return fmt::format("{:g},{:g},{:g},{:g}", r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY());
}

TEST(PrintPages, LayoutsMatchHandComputedPages) {
  struct Row {
    const char* name;
    TRectRec element;
    double scale, overlap;
    bool center, onePage;
    int columns, rows;
    std::vector<std::string> pages;
    std::string box;
  };
  // A sheet of 0.2 x 0.28 covers 1000 x 1400 at 1 : 5000. 2500 / 1000 = 2.5 gives 3 columns and
  // 2000 / 1400 = 1.43 gives 2 rows. Centring spreads the surplus evenly: 3000 - 2500 = 500, so
  // the pages start at -250, and 2800 - 2000 = 800 puts them at -400. For one page centred the
  // element is the larger one, (2500 - 1000) / 2 = 750, and the page lies inside it.
  const Row rows[] = {
      {"steps of 1000 x 1400 give 3 columns and 2 rows", {0, 0, 2500, 2000}, 5000, 0, false, false, 3, 2,
       {"0,0,1000,1400", "1000,0,2000,1400", "2000,0,3000,1400", "0,1400,1000,2800", "1000,1400,2000,2800",
        "2000,1400,3000,2800"},
       "0,0,3000,2800"},
      {"a remainder of 0.0005 page needs no column", {0, 0, 2000.5, 1400}, 5000, 0, false, false, 2, 1,
       {"0,0,1000,1400", "1000,0,2000,1400"}, "0,0,2000,1400"},
      {"a remainder of 0.002 page does", {0, 0, 2002, 1400}, 5000, 0, false, false, 3, 1,
       {"0,0,1000,1400", "1000,0,2000,1400", "2000,0,3000,1400"}, "0,0,3000,1400"},
      // 10 mm of overlap is 50 m at 1 : 5000: the step shrinks to 950 x 1350
      // and every page keeps the size of the paper, 1000 x 1400.
      {"overlap of 10 mm at 1 : 5000", {0, 0, 2500, 2000}, 5000, 0.01, false, false, 3, 2,
       {"-50,-50,950,1350", "900,-50,1900,1350", "1850,-50,2850,1350", "-50,1300,950,2700", "900,1300,1900,2700",
        "1850,1300,2850,2700"},
       "-50,-50,2850,2700"},
      {"centred on the element", {0, 0, 2500, 2000}, 5000, 0, true, false, 3, 2,
       {"-250,-400,750,1000", "750,-400,1750,1000", "1750,-400,2750,1000", "-250,1000,750,2400",
        "750,1000,1750,2400", "1750,1000,2750,2400"},
       "-250,-400,2750,2400"},
      {"one page", {0, 0, 2500, 2000}, 5000, 0, false, true, 1, 1, {"0,0,1000,1400"}, "0,0,1000,1400"},
      {"one page centred", {0, 0, 2500, 2000}, 5000, 0, true, true, 1, 1, {"750,300,1750,1700"},
       "750,300,1750,1700"},
      {"a scale of 0 reads as 1", {10, 20, 10.1, 20.1}, 0, 0, false, false, 1, 1, {"10,20,10.2,20.28"},
       "10,20,10.2,20.28"},
      {"an element smaller than a thousandth of a page still gets one", {0, 0, 0.5, 0.5}, 5000, 0, false, false, 1,
       1, {"0,0,1000,1400"}, "0,0,1000,1400"},
  };
  Owned<TCanvasDevice> paper = PaperDevice(0.2, 0.28);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Owned<TRectEntity> element(new TRectEntity());
    element->SetBounds(row.element);
    Owned<TPrintPages> pages(new TPrintPages());
    pages->OnePage = row.onePage;
    pages->SetDevice(paper.get());
    pages->SetScale(row.scale);
    pages->SetOverlap(row.overlap);
    pages->SetCenter(row.center);
    pages->SetPrintedElement(element.get());
    EXPECT_EQ(pages->GetColumns(), row.columns);
    EXPECT_EQ(pages->GetRows(), row.rows);
    std::vector<std::string> got;
    // Pages are numbered along a row first, then row by row, and a desktop is printed in the same
    // order.
    for (int i = 0; i < pages->PageCount(); ++i) got.push_back(Box(pages->GetPage(i)));
    EXPECT_EQ(got, row.pages);
    // The layout is itself an entity whose bounds enclose its pages, and the entity from GetPages
    // has to agree with it.
    EXPECT_EQ(Box(pages.get()), row.box);
    EXPECT_EQ(Box(pages->GetPages()), row.box);
  }
}

TEST(PrintPages, NothingIsLaidOutWithoutElementOrDeviceOrWhenTheOverlapFillsThePage) {
  Owned<TCanvasDevice> paper = PaperDevice(0.2, 0.28);
  Owned<TRectEntity> element(new TRectEntity());
  element->SetBounds({0, 0, 100, 100});
  struct Row {
    const char* name;
    bool withElement, withDevice;
    double overlap, scale;
  };
  // At 1 : 1 the element would need 500 x 358 sheets.
  const Row rows[] = {{"no element", false, true, 0, 5000},
                      {"no device", true, false, 0, 5000},
                      {"overlap of a page", true, true, 0.2, 5000},
                      {"more sheets than a job can take", true, true, 0, 1}};
  // An overlap of 0.2 equals the paper's width, so the step from page to page would be 0. The last
  // row would need 500 x 358 = 179000 pages.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Owned<TPrintPages> pages(new TPrintPages());
    pages->SetScale(row.scale);
    pages->SetOverlap(row.overlap);
    if (row.withDevice) pages->SetDevice(paper.get());
    if (row.withElement) pages->SetPrintedElement(element.get());
    EXPECT_EQ(pages->PageCount(), 0);
    EXPECT_FALSE(pages->GetIsValid());
  }
}

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake has to be in place before anything asks for the printer. The options file carries
    // the process number, so test programs running side by side do not share it.
    Services().Set<PrintSpoolerService>(&spooler);
    options = std::filesystem::temp_directory_path() / ("sulka_print_" + std::to_string(::getpid()) + ".ini");
    std::filesystem::remove(options);
    SetPrintOptionsFile(options.string());
  }
  void TearDown() override {
    SetPrintOptionsFile("");
    std::filesystem::remove(options);
    // The global printer goes while the spooler member still exists, because a print context
    // points back at the spooler.
    FreePrinter();
  }
  // The interpret of a map window: its screen shows 1 : 1000 around
  // (500, 700), and it draws what its input holds.
  TRunLogInterpret* Window(TElement* shown) {
    owner.reset(new TCodeLog());
    auto* interpret = new TRunLogInterpret();
    owner->SetNextElement(interpret);
    screen = new TCanvasDevice();
    screen->SetCanvas(&screenCanvas);
    screen->GetProjection()->Recalculate({500, 700}, screen->GetPage(), 1000);
    // The virtual scale differs from the real 1000, so a print that took the wrong one would log
    // 1:2000.
    screen->GetProjection()->SetVirtualScale(2000);
    interpret->SetDevice(screen);
    envelope.reset(new TRectEntity());
    envelope->SetName("Obálka");
    // With no element shown the envelope stays empty and the print takes the path of a plain map:
    // one page, no dialog. With a desktop in it the print lays out pages.
    if (shown) envelope->AddElement(shown);
    interpret->SetInput(envelope.get());
    return interpret;
  }
  void Print(TInterpret* interpret, bool direct = false) {
    Owned<TPrint> print(new TPrint());
    print->SetInput(interpret);
    print->DirectMode = direct;
    print->DoIt();
    // Messages still waiting in the queue are handled here, so the checks that follow see the end
    // of the print, such as the dialog closing itself.
    services.pump.ProcessMessages();
  }

  // Members are destroyed from the bottom up: the envelope and the owner go before the canvas and
  // the spooler, and the services last. Keep that order when adding members, since the screen
  // device draws on screenCanvas.
  ScopedHeadlessServices services;
  PaperPrinter spooler;
  testing::TRecordingCanvas screenCanvas{{0, 0, 400, 300}, 96};
  TCanvasDevice* screen = nullptr;
  Owned<TCodeLog> owner;
  Owned<TRectEntity> envelope;
  std::filesystem::path options;
};

TEST_F(PrintTest, AMapPrintsOnceAsTheScreenShowsIt) {
  auto* interpret = Window(nullptr);
  // The owner hears 18 when the print is over.
  TCodeLog* log = owner.get();
  {
    // Stands in for the program's message loop: hands the message to its receiver. The handler
    // gets the pointer by reference and may clear it, so Free is called only if something is left.
    // Returning false says that there was no receiver.
    ScopedServices routed(ServiceSet().With<MessageRouterService>([](TFenraMessage* msg) {
      TElement* r = msg->GetReceiver();
      if (!r) return false;
      bool handled = false;
      r->HandleMessage(msg, handled);
      if (msg) msg->Free();
      return true;
    }));
    Print(interpret);
  }
  EXPECT_EQ(interpret->runs, (std::vector<std::string>{"printer 500.0,700.0 1:1000 Obálka printing"}));
  EXPECT_EQ(spooler.log, (std::vector<std::string>{"StartDoc", "StartPage", "EndDoc"}));
  // The print swaps the interpret's device for the run, so device and flag must both be back as
  // before.
  EXPECT_EQ(interpret->GetDevice(), screen);
  EXPECT_FALSE(interpret->Printing);
  EXPECT_EQ(log->codes, (std::vector<int32_t>{CodeOf(MessageCode::PrintingFinished)}));
  EXPECT_TRUE(services.ui.Texts().empty());
}

TEST_F(PrintTest, RefusalsAreTold) {
  struct Row {
    const char* name;
    bool withDevice, jobRunning;
    std::string box;
  };
  const Row rows[] = {
      {"no device", false, false, "Není nastaveno zařízení interpretru"},
      {"a job still printing", true, true, "Dosud se tiskne"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    services.ui.Clear();
    auto* interpret = Window(nullptr);
    if (!row.withDevice) interpret->SetDevice(nullptr);
    // A job opened here makes the printer busy. It logs a StartDoc and a page of its own, so the
    // log is cleared afterwards, or Pages would count 1.
    if (row.jobRunning) Printer().BeginDoc();
    spooler.log.clear();
    Print(interpret);
    if (row.jobRunning) Printer().EndDoc();
    EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{row.box});
    EXPECT_TRUE(interpret->runs.empty());
    EXPECT_EQ(spooler.Pages(), 0);
  }
}

// The desktop of 2500 x 2000 printed at 1 : 5000 on 0.2 x 0.28 paper: six
// pages, centred on the desktop, each drawn at its own centre.
TEST_F(PrintTest, ADesktopPrintsPageByPageAtTheChosenScale) {
  auto* desktop = new TDesktop();
  desktop->SetName("deska");
  desktop->SetBounds({0, 0, 2500, 2000});
  auto* interpret = Window(desktop);
  std::vector<std::string> captions;
  Services().Set<HeadlessPrintDialogService>([&](THeadlessPrintDialog& dlg) {
    // OnModal takes the place of the user: it runs when the dialog would wait for input, and its
    // result stands for printing (true) or cancelling (false). 199 is the notice that the scale
    // text has changed.
    dlg.OnModal = [&](THeadlessPrintDialog& d) {
      captions.push_back(d.Caption());
      d.SetText(TPrnDlgControl::ed_Scale, "5000");
      d.Notify(199);
      return true;
    };
  });
  Print(interpret);
  // Pages of 1000 x 1400 in 3 columns and 2 rows start at (-250, -400), so the first centre is
  // (250, 300). The next columns add 1000, the second row adds 1400.
  EXPECT_EQ(interpret->runs,
            (std::vector<std::string>{"printer 250.0,300.0 1:5000 Obálka printing",
                                      "printer 1250.0,300.0 1:5000 Obálka printing",
                                      "printer 2250.0,300.0 1:5000 Obálka printing",
                                      "printer 250.0,1700.0 1:5000 Obálka printing",
                                      "printer 1250.0,1700.0 1:5000 Obálka printing",
                                      "printer 2250.0,1700.0 1:5000 Obálka printing"}));
  EXPECT_EQ(spooler.Pages(), 6);
  EXPECT_EQ(spooler.log.back(), "EndDoc");
  EXPECT_EQ(captions, std::vector<std::string>{"Příprava tisku: "});
  EXPECT_EQ(interpret->GetDevice(), screen);
  // The dialog closed itself when the job ended and told how it went.
  ASSERT_EQ(services.ui.Texts().size(), 1u);
  EXPECT_NE(services.ui.Texts()[0].find("Ukončen tisk na \"Laser\""), std::string::npos);
}

TEST_F(PrintTest, CancellingTheDialogPrintsNothingAndDropsTheJob) {
  auto* desktop = new TDesktop();
  desktop->SetBounds({0, 0, 2500, 2000});
  auto* interpret = Window(desktop);
  Services().Set<HeadlessPrintDialogService>([](THeadlessPrintDialog& dlg) { dlg.ModalResult = false; });
  Print(interpret);
  EXPECT_TRUE(interpret->runs.empty());
  EXPECT_TRUE(spooler.surface.Drawn().empty());
  // The job and its first page are open before the dialog asks, so cancelling has to abort a
  // running job. The log must end in AbortDoc, not EndDoc.
  EXPECT_EQ(spooler.log, (std::vector<std::string>{"StartDoc", "StartPage", "AbortDoc"}));
  EXPECT_FALSE(Printer().GetPrinting());
  EXPECT_EQ(interpret->GetDevice(), screen);
  EXPECT_TRUE(services.ui.Texts().empty());
}

TEST_F(PrintTest, DirectModePrintsWithoutAskingAndSaysNothing) {
  auto* desktop = new TDesktop();
  desktop->SetBounds({0, 0, 0.2, 0.2});
  auto* interpret = Window(desktop);
  int modal = 0;
  // The counter would show any dialog that still waited for an answer; the true keeps such a run
  // from ending as cancelled.
  Services().Set<HeadlessPrintDialogService>([&](THeadlessPrintDialog& dlg) { dlg.OnModal = [&](THeadlessPrintDialog&) { return ++modal, true; }; });
  Print(interpret, true);
  EXPECT_EQ(modal, 0);
  EXPECT_EQ(interpret->runs, (std::vector<std::string>{"printer 0.1,0.1 1:1 Obálka printing"}));
  EXPECT_TRUE(services.ui.Texts().empty());
}

// Three desktops side by side; "Pouze stránky:" chooses which are printed.
TEST_F(PrintTest, AMultiPageDesktopPrintsTheChosenDesktops) {
  struct Row {
    const char* name;
    bool onlyPages;
    std::string list;
    std::vector<std::string> runs;
  };
  // The desktops start 1 m apart, so their centres 0.1, 1.1 and 2.1 tell them apart in the log.
  // The list works as a filter, not as an order: "3, x,1" prints d1 before d3, and the entry that
  // is no number is passed over.
  const Row rows[] = {
      {"all", false, "", {"printer 0.1,0.1 1:1 d1 printing", "printer 1.1,0.1 1:1 d2 printing", "printer 2.1,0.1 1:1 d3 printing"}},
      {"only 2", true, "2", {"printer 1.1,0.1 1:1 d2 printing"}},
      {"3 and 1, junk skipped", true, "3, x,1", {"printer 0.1,0.1 1:1 d1 printing", "printer 2.1,0.1 1:1 d3 printing"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* multi = new TMultiPageDesktop();
    for (int i = 0; i < 3; ++i) {
      auto* d = new TDesktop();
      d->SetName("d" + std::to_string(i + 1));
      d->SetBounds({i * 1.0, 0, i + 0.2, 0.2});
      multi->AddElement(d);
    }
    auto* interpret = Window(multi);
    Services().Set<HeadlessPrintDialogService>([&](THeadlessPrintDialog& dlg) {
      dlg.OnModal = [&](THeadlessPrintDialog& d) {
        EXPECT_TRUE(d.Visible(TPrnDlgControl::g_Pages));
        d.SetDown(TPrnDlgControl::rb_OnlyPages, row.onlyPages);
        d.SetText(TPrnDlgControl::ed_Pages, row.list);
        return true;
      };
    });
    spooler.log.clear();
    Print(interpret);
    EXPECT_EQ(interpret->runs, row.runs);
    EXPECT_EQ(spooler.Pages(), static_cast<int>(row.runs.size()));
    // Each chosen desktop serves as the interpret's input for its own run, as the names d1 to d3
    // show, and the envelope must be back afterwards.
    EXPECT_EQ(interpret->GetInput(), envelope.get());
  }
}

// The dialog's buttons on the 2500 x 2000 desktop and 0.2 x 0.28 paper.
TEST_F(PrintTest, TheDialogsButtonsChangeTheLayout) {
  Owned<TPrintDevice> printer(TPrintDevice::Create());
  Owned<TDesktop> desktop(new TDesktop());
  desktop->SetBounds({0, 0, 2500, 2000});
  Owned<TPrintDialogTool> tool(new TPrintDialogTool());
  tool->SetPrinterDevice(printer.get());
  tool->SetInput(desktop.get());
  auto* dlg = static_cast<THeadlessPrintDialog*>(tool->Dialog());
  TPrintPages* pages = tool->GetPages();
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(tool->GetOutput(), pages);

  struct Step {
    const char* name;
    std::function<void()> act;
    int32_t code;
    double scale;
    int count;
    std::string box;
  };
  // The steps build on one another, so their order matters. Fit to page takes the larger of 2500 /
  // 0.2 = 12500 and 2000 / 0.28 = 7143. Centred with overlap, 3 columns span 2 x 950 + 1000 =
  // 2900, which is 400 too wide and starts at -200; 2 rows span 1350 + 1400 = 2750 and start at
  // -375. The refused overlap text leaves the layout of the step before.
  const Step steps[] = {
      {"fit to page", [&] { dlg->SetDown(TPrnDlgControl::b_FitToPage, true); }, 198, 12500, 1, "0,0,2500,3500"},
      {"scale typed", [&] { dlg->SetText(TPrnDlgControl::ed_Scale, "5000"); }, 199, 5000, 6, "0,0,3000,2800"},
      {"overlap of 10 mm", [&] { dlg->SetText(TPrnDlgControl::ed_Overlap, "10"); }, 200, 5000, 6, "-50,-50,2850,2700"},
      {"centred", [&] { dlg->SetDown(TPrnDlgControl::b_CenterPage, true); }, 201, 5000, 6, "-200,-375,2700,2375"},
      {"overlap that is no integer changes nothing", [&] { dlg->SetText(TPrnDlgControl::ed_Overlap, "1,5"); }, 200,
       5000, 6, "-200,-375,2700,2375"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    // The control is changed first and the notice sent after it, because the tool reads the
    // control when it gets the code.
    dlg->Notify(s.code);
    EXPECT_DOUBLE_EQ(pages->GetScale(), s.scale);
    EXPECT_EQ(pages->PageCount(), s.count);
    EXPECT_EQ(Box(pages), s.box);
  }
  // Typing a scale releases the fit button, and the refused overlap has not touched the scale
  // text.
  EXPECT_EQ(dlg->Text(TPrnDlgControl::ed_Scale), "5000");
  EXPECT_FALSE(dlg->Down(TPrnDlgControl::b_FitToPage));
  // The preview holds the pages and the desktop's frame.
  EXPECT_EQ(Box(tool->GetPreviewDesktop()), "-200,-375,2700,2375");
}

TEST_F(PrintTest, FitToPageShowsTheScaleWithTwoDecimals) {
  Owned<TPrintDevice> printer(TPrintDevice::Create());
  Owned<TDesktop> desktop(new TDesktop());
  desktop->SetBounds({0, 0, 2500, 2000});
  Owned<TPrintDialogTool> tool(new TPrintDialogTool());
  tool->SetPrinterDevice(printer.get());
  tool->SetInput(desktop.get());
  auto* dlg = static_cast<THeadlessPrintDialog*>(tool->Dialog());
  dlg->Notify(198);  // button up: nothing happens
  // A new layout starts at scale 1, and the notice alone must not fit it.
  EXPECT_DOUBLE_EQ(tool->GetPages()->GetScale(), 1);
  dlg->SetDown(TPrnDlgControl::b_FitToPage, true);
  dlg->Notify(198);
  // The number is padded to ten characters and written with a decimal comma.
  EXPECT_EQ(dlg->Text(TPrnDlgControl::ed_Scale), "  12500,00");
}

TEST_F(PrintTest, TheRasterButtonIsKeptInTheOptionsFile) {
  Owned<TPrintDevice> printer(TPrintDevice::Create());
  Owned<TDesktop> desktop(new TDesktop());
  desktop->SetBounds({0, 0, 1, 1});
  {
    IniFile ini(options.string());
    ini.WriteString("PRINT", "RasterizeLinesByFenra", "1");
    ini.Save();
  }
  Owned<TPrintDialogTool> tool(new TPrintDialogTool());
  tool->SetPrinterDevice(printer.get());
  tool->SetInput(desktop.get());
  auto* dlg = static_cast<THeadlessPrintDialog*>(tool->Dialog());
  dlg->ModalResult = false;
  tool->DoIt();
  // The stored setting reaches the printer device even though the dialog was cancelled.
  EXPECT_TRUE(printer->RasterizeLines);
  Owned<TPrintDialogTool> second(new TPrintDialogTool());
  second->SetPrinterDevice(printer.get());
  second->SetInput(desktop.get());
  dlg = static_cast<THeadlessPrintDialog*>(second->Dialog());
  dlg->SetDown(TPrnDlgControl::b_RasterLines, false);
  // The notice alone writes the file; no print is needed. Reading through a fresh IniFile looks at
  // the disk, and the default "?" would show a missing key.
  dlg->Notify(202);
  EXPECT_FALSE(printer->RasterizeLines);
  EXPECT_EQ(IniFile(options.string()).ReadString("PRINT", "RasterizeLinesByFenra", "?"), "0");
  EXPECT_FALSE(ReadRasterizeLines());
}

TEST_F(PrintTest, PrintingStartedLocksTheSettingsAndTheWatchClosesWhenTheJobEnds) {
  Owned<TPrintDevice> printer(TPrintDevice::Create());
  Owned<TDesktop> desktop(new TDesktop());
  desktop->SetBounds({0, 0, 1, 1});
  auto* tool = new TPrintDialogTool();
  // The tool deletes itself once the job is over, so it is held by a bare pointer, and the handle
  // is how the test learns later whether it still exists.
  const int32_t handle = HandleOf(tool);
  tool->SetPrinterDevice(printer.get());
  tool->OutputFileName = "/tmp/mapa.pdf";
  tool->SetInput(desktop.get());
  tool->DoIt();
  IPrintDialog* dlg = tool->Dialog();
  EXPECT_EQ(dlg->Caption(), "Tisk: mapa.pdf");
  EXPECT_TRUE(dlg->IsShown());
  EXPECT_TRUE(dlg->TimerEnabled());
  for (TPrnDlgControl c : {TPrnDlgControl::b_Print, TPrnDlgControl::b_FitToPage, TPrnDlgControl::b_CenterPage,
                           TPrnDlgControl::ed_Scale, TPrnDlgControl::ed_Overlap}) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_FALSE(dlg->Enabled(c));
  }
  tool->JobWatch();  // still printing: the dialog stays
  EXPECT_NE(ElementByHandle(handle), nullptr);
  EXPECT_TRUE(services.ui.Texts().empty());
  // Destroying the print device ends its job. The next JobWatch sees that, tells the result and
  // frees the tool, so tool and dlg must not be touched after it.
  printer.reset();  // the job ends
  tool->JobWatch();
  EXPECT_EQ(ElementByHandle(handle), nullptr);
  ASSERT_EQ(services.ui.Texts().size(), 1u);
  EXPECT_NE(services.ui.Texts()[0].find("\n\nUkončen tisk na \"Laser\"\n\nTrvání: 0:00:00"), std::string::npos);
}

TEST_F(PrintTest, DirectModeHidesTheSettingsAndOnePageModeShowsThePageChoice) {
  Owned<TPrintDevice> printer(TPrintDevice::Create());
  Owned<TDesktop> desktop(new TDesktop());
  desktop->SetBounds({0, 0, 1, 1});
  struct Row {
    const char* name;
    bool direct, onePage;
  };
  const Row rows[] = {{"dialog", false, false}, {"direct", true, false}, {"one page", false, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Owned<TPrintDialogTool> tool(new TPrintDialogTool());
    tool->DirectMode = row.direct;
    tool->OnePage = row.onePage;
    tool->SetPrinterDevice(printer.get());
    tool->SetInput(desktop.get());
    auto* dlg = static_cast<THeadlessPrintDialog*>(tool->Dialog());
    int modalRuns = 0;
    // Noted while the dialog is open, since after a cancel there is no dialog left to ask.
    bool pageChoice = false;
    // Cancelled: the dialog is gone afterwards.
    dlg->OnModal = [&](THeadlessPrintDialog& d) {
      ++modalRuns;
      pageChoice = d.Visible(TPrnDlgControl::g_Pages);
      return false;
    };
    tool->DoIt();
    EXPECT_EQ(modalRuns, row.direct ? 0 : 1);
    // Direct mode prints at once; a cancelled dialog leaves no layout.
    EXPECT_EQ(tool->PrintingStarted(), row.direct);
    EXPECT_EQ(tool->GetOutput() != nullptr, row.direct);
    if (!row.direct) {
      EXPECT_EQ(pageChoice, row.onePage);
      EXPECT_EQ(tool->Dialog(), nullptr);
      // dlg no longer points at a live dialog here, so the checks below are for direct mode.
      continue;
    }
    for (TPrnDlgControl c : {TPrnDlgControl::b_Print, TPrnDlgControl::b_FitToPage, TPrnDlgControl::b_CenterPage,
                             TPrnDlgControl::b_CutMark, TPrnDlgControl::b_RasterLines, TPrnDlgControl::ed_Scale,
                             TPrnDlgControl::ed_Overlap}) {
      SCOPED_TRACE(static_cast<int>(c));
      EXPECT_FALSE(dlg->Visible(c));
    }
    EXPECT_TRUE(dlg->IsShown());
  }
}

TEST(ScaleDialog, TextsBecomeScalesOrTheWholeModel) {
  struct Row {
    const char* text;
    std::optional<double> scale;
  };
  // Comma and point both work as decimal sign. Words, zero, negative numbers and the empty text
  // give no scale, which stands for the whole model.
  const Row rows[] = {{"10000", 10000}, {"2500,5", 2500.5}, {"2500.5", 2500.5}, {"Zobraz vše", std::nullopt},
                      {"0", std::nullopt}, {"-5", std::nullopt}, {"", std::nullopt}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ScaleFromDialogText(row.text), row.scale);
  }
  EXPECT_EQ(ScaleDialogText(2499.6), "2500");
  // Answers are taken from this queue one per dialog. The second call finds it empty and returns
  // nothing, as a cancelled dialog would.
  HeadlessScaleAnswers().push_back("5000");
  EXPECT_EQ(RunScaleDialog("1000"), std::optional<std::string>("5000"));
  EXPECT_EQ(RunScaleDialog("1000"), std::nullopt);
}

// A script prints two pages into one job it opens and closes itself.
class DynamicPrintTest : public PrintTest {
 protected:
  std::vector<std::string> Script(const std::string& text) {
    const auto dir = std::filesystem::temp_directory_path() / ("sulka_dprint_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the command line reads it.
    std::ofstream(dir / "tisk.zof", std::ios::binary) << Utf8ToCp1250(text);
    Owned<TCommandLine> cl(new TCommandLine());
    cl->ByDDE = true;
    cl->SetActualDirectory(dir.string());
    cl->SetFileName("tisk.zof");
    cl->DoIt();
    std::vector<std::string> results = cl->Results();
    std::filesystem::remove_all(dir);
    return results;
  }
};

TEST_F(DynamicPrintTest, AScriptPrintsTwoPagesIntoOneJob) {
  RegisterPrintModule();
  Owned<TWorld> world(new TWorld());
  auto* map = new TRunLogInterpret();
  map->SetName("MAPA");
  world->GetObjectModel()->SetNextElement(map);
  auto* screenDevice = new TCanvasDevice();
  screenDevice->SetCanvas(&screenCanvas);
  screenDevice->GetProjection()->Recalculate({10, 20}, screenDevice->GetPage(), 500);
  map->SetDevice(screenDevice);
  // BeginDoc opens the job with its first page, so the first DOIT needs no NewPage. Assigning
  // NewPage starts a page even though the value is FALSE, hence two StartPage entries for two
  // runs.
  const std::vector<std::string> results = Script(
      "ACTIVEELEMENT = WORLD.ObjectModel\n"
      "CREATEELEMENT(DynamicPrint, TISK)\n"
      "TISK.BeginDoc = TRUE\n"
      "TISK.Interpret = WORLD.ObjectModel.MAPA\n"
      "TISK.DOIT()\n"
      "TISK.NewPage = FALSE\n"
      "TISK.DOIT()\n"
      "TISK.Error\n"
      "TISK.EndDoc = TRUE\n");
  EXPECT_EQ(spooler.log, (std::vector<std::string>{"StartDoc", "StartPage", "StartPage", "EndDoc"}));
  EXPECT_EQ(map->runs, (std::vector<std::string>{"printer 10.0,20.0 1:500 - printing", "printer 10.0,20.0 1:500 - printing"}));
  EXPECT_EQ(map->GetDevice(), screenDevice);
  // The run's last result: the Error of the second page.
  EXPECT_EQ(results, (std::vector<std::string>{"0"}));
}

TEST_F(DynamicPrintTest, ErrorsSayWhatWasMissing) {
  auto* interpret = Window(nullptr);
  struct Row {
    const char* name;
    bool withInterpret, withDevice, job;
    int32_t error;
  };
  const Row rows[] = {
      {"no interpret", false, true, true, TDynamicPrint::kNoInterpret},
      {"no device", true, false, true, TDynamicPrint::kNoDevice},
      {"before BeginDoc", true, true, false, TDynamicPrint::kNoJob},
      {"printed", true, true, true, TDynamicPrint::kPrinted},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one interpret, so the device is set anew each time, and the runs are counted
    // as a difference.
    interpret->SetDevice(row.withDevice ? screen : nullptr);
    Owned<TDynamicPrint> print(new TDynamicPrint());
    if (row.withInterpret) print->SetInterpret(interpret);
    const size_t runs = interpret->runs.size();
    if (row.job) print->SetBeginDoc(true);
    print->DoIt();
    if (row.job) print->SetEndDoc(true);
    EXPECT_EQ(print->Error, row.error);
    EXPECT_EQ(interpret->runs.size() - runs, row.error == TDynamicPrint::kPrinted ? 1u : 0u);
  }
}

// A desktop of 0.42 x 0.297 fitted to paper of 0.2 x 0.28: the larger of
// 0.42 / 0.2 and 0.297 / 0.28, centred on the desktop.
TEST_F(DynamicPrintTest, FitToPageScalesADesktopToThePaper) {
  auto* desktop = new TDesktop();
  desktop->SetBounds({0, 0, 0.42, 0.297});
  auto* interpret = Window(desktop);
  Owned<TDynamicPrint> print(new TDynamicPrint());
  print->SetInterpret(interpret);
  print->SetBeginDoc(true);
  // Not fitted yet, so the desktop goes out at 1 : 1, larger than the sheet.
  print->DoIt();
  print->FitToPage = true;
  print->SetNewPage(false);
  print->DoIt();
  print->SetEndDoc(true);
  // 0.42 / 0.2 = 2.1 beats 0.297 / 0.28 = 1.06, so the second page has the scale 2.1. The centre
  // (0.21, 0.1485) shows as 0.2,0.1 after rounding.
  EXPECT_EQ(interpret->runs, (std::vector<std::string>{"printer 0.2,0.1 1:1 Obálka printing",
                                                       "printer 0.2,0.1 1:2.1 Obálka printing"}));
  EXPECT_EQ(spooler.Pages(), 2);
}

}  // namespace
}  // namespace sulka
