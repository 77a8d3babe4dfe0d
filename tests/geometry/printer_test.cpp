/*
 * Drives TPrinter against a spooler made of plain members and checks what reaches it. A test sets
 * the spooler's lists and failure flags, runs printer operations, then compares the recorded job
 * calls in log and the recorded drawing in drawn, both in order. Text and lines travel from the
 * printer's canvas to the surface of the open page, which exists just between StartPage and
 * EndPage. The spooler is shared by the printers of one test, so tests that make several jobs
 * clear log before the step they want to compare. The last test checks the font's point to pixel
 * conversion alone.
 */
#include "geometry/printer.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// A spooler that writes down what the printer object asks of it.
struct RecordingSpooler : IPrintSpooler {
  std::vector<TPrinterEntry> printers;
  std::string defaultPrinter;
  // Handed out for whichever device is asked about; an empty value stands for a printer that
  // reports no settings.
  std::optional<TDeviceMode> defaultMode;
  // The four flags are read at the moment of the call, so a test can flip one while a printer
  // lives and see how the next attempt goes.
  bool enumFails = false;
  bool contextFails = false;
  bool startDocFails = false;
  bool endDocFails = false;
  // Counts contexts really handed out, of both kinds; a refused request shows in log but not here.
  int contextsMade = 0;
  std::vector<std::string> log;
  // Kept apart from log, so page content and job control can be compared separately. The order
  // between the two lists is not recorded.
  std::vector<std::string> drawn;

  struct Pad : TCanvas {
    // Must be set before anything is drawn, since the drawing methods use it unchecked;
    // CreateContext does so.
    RecordingSpooler* owner = nullptr;
    void SetPen(TColor, int32_t) override {}
    void SetBrush(TColor, bool) override {}
    // Pen, brush and pen position leave no trace, so a line is recorded by its end point alone.
    void MoveTo(int32_t, int32_t) override {}
    void LineTo(int32_t x, int32_t y) override { owner->drawn.push_back("line " + std::to_string(x) + "," + std::to_string(y)); }
    void Rectangle(const TPixelRect&) override { owner->drawn.push_back("rect"); }
    void Polygon(const TPixelPoint*, size_t count) override { owner->drawn.push_back("poly " + std::to_string(count)); }
    void TextOut(int32_t, int32_t, std::string_view text) override {
      // The pixel height is written along with the text, which shows whether the font had the
      // printer's resolution at the time of drawing.
      owner->drawn.push_back(std::string(text) + " " + std::to_string(Font.PixelHeight()));
    }
  };

  struct Context : IPrintContext {
    RecordingSpooler* owner = nullptr;
    bool pageOpen = false;
    std::function<bool()> abortProc;
    Pad surface;
    // The two resolutions differ so that a mix-up of the axes shows: a 12 point font is 100 pixels
    // high at 600 per inch, but would be 50 at 300.
    int32_t PixelsPerInchX() const override { return 300; }
    int32_t PixelsPerInchY() const override { return 600; }
    int32_t PageWidth() const override { return 2480; }
    int32_t PageHeight() const override { return 3508; }
    bool StartDoc(const std::string& title, const std::string& file, std::function<bool()> proc) override {
      owner->log.push_back("StartDoc " + title + " -> " + file);
      // Stored even when the job is then refused; EndPage calls it later.
      abortProc = std::move(proc);
      return !owner->startDocFails;
    }
    bool StartPage() override {
      owner->log.push_back("StartPage");
      pageOpen = true;
      return true;
    }
    bool EndPage() override {
      owner->log.push_back("EndPage");
      pageOpen = false;
      // The procedure runs inside EndPage, after the page was closed, so code it triggers finds no
      // surface. A false answer is just noted: EndPage still returns true, and the printer cannot
      // learn of the stop from the result.
      if (abortProc && !abortProc()) owner->log.push_back("stopped");
      return true;
    }
    bool EndDoc() override {
      owner->log.push_back("EndDoc");
      return !owner->endDocFails;
    }
    void AbortDoc() override { owner->log.push_back("AbortDoc"); }
    // Null outside a page; this is how drawing after the end of a job comes to nothing.
    TCanvas* Surface() override { return pageOpen ? &surface : nullptr; }
  };

  std::vector<TPrinterEntry> EnumPrinters() override {
    // Noted before the failure, so a listing that throws is visible in log as well.
    log.push_back("EnumPrinters");
    if (enumFails) throw std::runtime_error("spooler down");
    return printers;
  }
  std::string DefaultPrinter() override { return defaultPrinter; }
  std::optional<TDeviceMode> DefaultDeviceMode(const TPrinterDevice& device) override {
    log.push_back("DefaultDeviceMode " + device.Device);
    return defaultMode;
  }
  std::unique_ptr<IPrintContext> CreateContext(const TPrinterDevice& device, const TDeviceMode*,
                                               bool deviceContext) override {
    // The prefix tells which kind of context was asked for. It is written before the failure
    // check, so refused requests are recorded too.
    log.push_back(std::string(deviceContext ? "DC " : "IC ") + device.Device);
    if (contextFails) return nullptr;
    ++contextsMade;
    auto c = std::make_unique<Context>();
    // Both back pointers are needed: the context records job calls through one, its surface
    // records drawing through the other.
    c->owner = this;
    c->surface.owner = this;
    return c;
  }
};

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order fixes the indexes the tests expect, 0 for Laser and 1 for Plotter. Plotter has an
    // empty port on purpose, for the port matching in SelectingPrinters.
    spooler.printers = {{"Laser", {"drv", "Laser", "LPT1:"}}, {"Plotter", {"hpgl", "Plotter", ""}}};
    // Lower case, unlike the listed name, so finding the default depends on a comparison that
    // ignores case.
    spooler.defaultPrinter = "plotter";
    TDeviceMode mode;
    // Collation is left out, so the tests have one capability that must be denied.
    mode.Fields = TDeviceMode::fmCopies | TDeviceMode::fmOrientation;
    spooler.defaultMode = mode;
    Services().Set<PrintSpoolerService>(&spooler);
  }

  // Runs the operation and answers the text it raised, or "" when none.
  static std::string Raised(const std::function<void()>& op) {
    // Just EPrinter is turned into text; another kind of exception passes through and fails the
    // test.
    try {
      op();
    } catch (const EPrinter& e) {
      return e.what();
    }
    return {};
  }

  ScopedHeadlessServices services;
  // Printers local to a test are destroyed before the fixture, so a job ended by a destructor
  // still finds this spooler alive.
  RecordingSpooler spooler;
};

TEST_F(PrinterTest, OperationsOutOfTurnFail) {
  TPrinter printer;
  struct Row {
    const char* name;
    std::function<void(TPrinter&)> op;
    bool inJob;
    const char* error;
  } rows[] = {
      {"NewPage outside a job", [](TPrinter& p) { p.NewPage(); }, false, "Printer is not currently printing"},
      {"EndDoc outside a job", [](TPrinter& p) { p.EndDoc(); }, false, "Printer is not currently printing"},
      {"Abort outside a job", [](TPrinter& p) { p.Abort(); }, false, "Printer is not currently printing"},
      {"BeginDoc in a job", [](TPrinter& p) { p.BeginDoc(); }, true, "Printing in progress"},
      {"SetPrinter in a job", [](TPrinter& p) { p.SetPrinter("Laser", "drv", "LPT1:", std::nullopt); }, true,
       "Printing in progress"},
  };
  // One printer serves all rows, so a row that starts a job must end it again. The flag inJob is
  // both the state set up and the state expected afterwards: a refused operation must neither
  // start nor end a job.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.inJob) printer.BeginDoc();
    EXPECT_EQ(Raised([&] { row.op(printer); }), row.error);
    EXPECT_EQ(printer.GetPrinting(), row.inJob);
    if (printer.GetPrinting()) printer.EndDoc();
  }
}

TEST_F(PrinterTest, WithoutPrintersThereIsNoDefault) {
  // With no spooler at all the list is empty instead of raising an error; the error comes when a
  // default printer is needed.
  Services().Set<PrintSpoolerService>(nullptr);
  TPrinter printer;
  EXPECT_TRUE(printer.GetPrinters().empty());
  EXPECT_EQ(Raised([&] { printer.GetPrinterIndex(); }), "There is no default printer currently selected");
  EXPECT_EQ(Raised([&] { printer.BeginDoc(); }), "There is no default printer currently selected");
  EXPECT_FALSE(printer.GetPrinting());
  // A printer named but not installed cannot be printed on.
  printer.SetPrinter("Nikde", "drv", "LPT2:", std::nullopt);
  // Choosing a printer by name works without a listing and appends an entry named after device and
  // port. BeginDoc then gets past the default lookup and fails at the context instead, hence the
  // different message.
  EXPECT_EQ(printer.GetPrinters().back().Name, "Nikde on LPT2:");
  EXPECT_EQ(Raised([&] { printer.BeginDoc(); }), "Printer selected is not valid");
  EXPECT_FALSE(printer.GetPrinting());
}

TEST_F(PrinterTest, DefaultPrinterIsFoundWithoutRegardToCase) {
  TPrinter printer;
  EXPECT_EQ(printer.GetPrinterIndex(), 1);
  EXPECT_EQ(spooler.log, (std::vector<std::string>{"EnumPrinters", "DefaultDeviceMode Plotter"}));
  // The answers follow the Fields bits of the mode set up by the fixture.
  EXPECT_TRUE(printer.HasCapability(TPrinterCapability::pcCopies));
  EXPECT_TRUE(printer.HasCapability(TPrinterCapability::pcOrientation));
  EXPECT_FALSE(printer.HasCapability(TPrinterCapability::pcCollation));
  EXPECT_EQ(printer.GetPrinterIndex(), 1);  // listed and chosen once

  spooler.defaultPrinter = "Jinde";
  // A new printer is needed, because the first one has already settled on its default.
  TPrinter other;
  EXPECT_EQ(Raised([&] { other.GetPrinterIndex(); }), "There is no default printer currently selected");
}

TEST_F(PrinterTest, SelectingPrinters) {
  TPrinter printer;
  struct Row {
    const char* device;
    const char* port;
    int32_t index;
    const char* name;
  } rows[] = {
      {"Laser", "LPT1:", 0, "Laser"},
      {"Plotter", "COM3:", 1, "Plotter"},  // an entry without port matches any
      {"Laser", "LPT2:", 2, "Laser on LPT2:"},
      {"laser", "LPT1:", 3, "laser on LPT1:"},  // device names compare exactly
      {"Laser", "LPT2:", 2, "Laser on LPT2:"},
  };
  // The rows depend on their order, as they share one printer. An unlisted pair is appended,
  // giving index 2 and then 3; the last row repeats an appended pair and must find 2 again, not
  // add a fifth entry.
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.device << " " << row.port);
    printer.SetPrinter(row.device, "drv", row.port, std::nullopt);
    EXPECT_EQ(printer.GetPrinterIndex(), row.index);
    EXPECT_EQ(printer.GetPrinters()[static_cast<size_t>(row.index)].Name, row.name);
  }
  // Settings given are kept; without them the printer's own are taken.
  TDeviceMode mode;
  // The given mode replaces the printer's own completely: copies are in the default Fields but not
  // in these, so that capability is denied.
  mode.Fields = TDeviceMode::fmCollate;
  mode.Copies = 3;
  printer.SetPrinter("Laser", "drv", "LPT1:", mode);
  ASSERT_TRUE(printer.GetDeviceMode().has_value());
  EXPECT_EQ(printer.GetDeviceMode()->Copies, 3);
  EXPECT_TRUE(printer.HasCapability(TPrinterCapability::pcCollation));
  EXPECT_FALSE(printer.HasCapability(TPrinterCapability::pcCopies));
  // With no default to fall back on, the mode ends up empty; the one given in the previous call
  // must not linger.
  spooler.defaultMode.reset();
  printer.SetPrinter("Laser", "drv", "LPT1:", std::nullopt);
  EXPECT_FALSE(printer.GetDeviceMode().has_value());
  EXPECT_FALSE(printer.HasCapability(TPrinterCapability::pcCollation));
}

TEST_F(PrinterTest, AFailedListingIsNotKept) {
  spooler.enumFails = true;
  TPrinter printer;
  // The spooler's own exception comes through GetPrinters unchanged, and the second call must ask
  // again instead of answering an empty list.
  EXPECT_THROW(printer.GetPrinters(), std::runtime_error);
  spooler.enumFails = false;
  EXPECT_EQ(printer.GetPrinters().size(), 2u);
}

TEST_F(PrinterTest, AJobOfTwoPages) {
  TPrinter printer;
  printer.Title = "Porostní mapa";
  printer.OutputFileName = "/tmp/mapa.pdf";
  // Fetched before the job and used through both pages, so the reference has to stay valid while
  // the surface behind it comes and goes.
  TPrinterCanvas& canvas = printer.GetCanvas();
  canvas.Font.Size = 12;
  EXPECT_EQ(printer.GetPageNumber(), 0);
  printer.BeginDoc();
  EXPECT_TRUE(printer.GetPrinting());
  // BeginDoc opens the first page itself; NewPage is needed from the second on.
  EXPECT_EQ(printer.GetPageNumber(), 1);
  // The font takes the printer's vertical resolution and keeps its size.
  EXPECT_EQ(canvas.Font.PixelsPerInch, 600);
  EXPECT_EQ(canvas.Font.Size, 12);
  canvas.TextOut(10, 10, "Strana 1");
  canvas.MoveTo(0, 0);
  canvas.LineTo(100, 200);
  printer.NewPage();
  EXPECT_EQ(printer.GetPageNumber(), 2);
  canvas.Rectangle({0, 0, 10, 10});
  printer.EndDoc();
  EXPECT_FALSE(printer.GetPrinting());
  EXPECT_EQ(printer.GetPageNumber(), 0);
  canvas.TextOut(0, 0, "mimo stránku");  // draws nothing

  // NewPage shows up as EndPage followed by StartPage, and EndDoc closes the open page before the
  // document.
  EXPECT_EQ(spooler.log, (std::vector<std::string>{"EnumPrinters", "DefaultDeviceMode Plotter", "DC Plotter",
                                                   "StartDoc Porostní mapa -> /tmp/mapa.pdf", "StartPage", "EndPage",
                                                   "StartPage", "EndPage", "EndDoc"}));
  // The text height is 12 * 600 / 72 = 100 pixels. The text drawn after EndDoc is absent.
  EXPECT_EQ(spooler.drawn, (std::vector<std::string>{"Strana 1 100", "line 100,200", "rect"}));
  EXPECT_EQ(printer.GetPixelsPerInchX(), 300);
  EXPECT_EQ(printer.GetPageHeight(), 3508);
  EXPECT_EQ(spooler.contextsMade, 1);  // the device context serves for measuring too
}

TEST_F(PrinterTest, AbortEndsTheJobWithoutEndingTheDocument) {
  TPrinter printer;
  printer.BeginDoc();
  printer.NewPage();
  spooler.log.clear();
  printer.Abort();
  EXPECT_FALSE(printer.GetPrinting());
  // The abort mark is down again once Abort has returned, although the abort procedure had just
  // answered false during EndPage.
  EXPECT_FALSE(printer.GetAborted());
  EXPECT_EQ(printer.GetPageNumber(), 0);
  // The abort procedure tells the spooler to stop; the document is not ended.
  EXPECT_EQ(spooler.log, (std::vector<std::string>{"EndPage", "stopped", "AbortDoc"}));
  // The next job starts from a fresh device context.
  printer.BeginDoc();
  // The context of the aborted job is not used again, so the count goes from 1 to 2.
  EXPECT_EQ(spooler.contextsMade, 2);
  printer.EndDoc();
}

TEST_F(PrinterTest, AnAbortArrivingWhileThePageEnds) {
  // The user's abort is a message that runs from the abort procedure while
  // the spooler is busy with the page.
  struct AbortTask : PumpTask {
    TPrinter* printer;
    explicit AbortTask(TPrinter* p) : printer(p) {}
    void Run() override { printer->Abort(); }
  };
  struct Row {
    const char* name;
    std::function<void(TPrinter&)> step;
  } rows[] = {
      {"between pages", [](TPrinter& p) { p.NewPage(); }},
      {"at the end", [](TPrinter& p) { p.EndDoc(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TPrinter printer;
    printer.BeginDoc();
    spooler.log.clear();
    // Posted before the step, it runs in the middle of EndPage, so Abort is entered while NewPage
    // or EndDoc is still at work.
    services.pump.Post(std::make_unique<AbortTask>(&printer));
    row.step(printer);
    EXPECT_FALSE(printer.GetPrinting());
    EXPECT_EQ(printer.GetPageNumber(), 0);
    // AbortDoc comes after "stopped", that is, after the interrupted EndPage has finished. There
    // is one EndPage, and neither a StartPage nor an EndDoc follows the abort.
    EXPECT_EQ(spooler.log, (std::vector<std::string>{"EndPage", "stopped", "AbortDoc"}));
    EXPECT_EQ(Raised([&] { printer.NewPage(); }), "Printer is not currently printing");
  }
}

TEST_F(PrinterTest, FailuresOfTheSpoolerAreNotSuccess) {
  struct Row {
    const char* name;
    bool contextFails, startDocFails, endDocFails;
    const char* beginError;
    const char* endError;
  } rows[] = {
      {"no context", true, false, false, "Printer selected is not valid", ""},
      {"job refused", false, true, false, "The print job could not be started", ""},
      {"job not completed", false, false, true, "", "The print job could not be completed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // All three flags are set for each row, so no failure carries over from the row before.
    spooler.contextFails = row.contextFails;
    spooler.startDocFails = row.startDocFails;
    spooler.endDocFails = row.endDocFails;
    TPrinter printer;
    EXPECT_EQ(Raised([&] { printer.BeginDoc(); }), row.beginError);
    // Reached by the last row, where BeginDoc succeeds and the failure comes at the end. The job
    // must count as closed even though EndDoc raised.
    if (printer.GetPrinting()) {
      EXPECT_EQ(Raised([&] { printer.EndDoc(); }), row.endError);
    }
    EXPECT_FALSE(printer.GetPrinting());
    EXPECT_EQ(printer.GetPageNumber(), 0);
  }
}

TEST_F(PrinterTest, FreeingEndsARunningJob) {
  auto printer = std::make_unique<TPrinter>();
  printer->BeginDoc();
  spooler.log.clear();
  printer.reset();
  // Destroying a printer finishes the document in the normal way; it does not abort it.
  EXPECT_EQ(spooler.log, (std::vector<std::string>{"EndPage", "EndDoc"}));

  // The global printer is made on first use and anew after it was freed.
  TPrinter* first = &Printer();
  EXPECT_EQ(&Printer(), first);
  FreePrinter();
  // The page number is checked and not the address, since a new object may be placed where the
  // freed one was.
  EXPECT_EQ(Printer().GetPageNumber(), 0);
  // Leaves no global printer behind to outlive this test's spooler.
  FreePrinter();
}

TEST(CanvasFont, PixelHeight) {
  struct Row {
    int32_t size, ppi, height;
  } rows[] = {{10, 96, 13}, {12, 600, 100}, {8, 300, 33}, {9, 72, 9}, {7, 96, 9}, {0, 600, 0}};
  // The height is size * ppi / 72 as a whole number: 10 at 96 is 13.33 and gives 13, 8 at 300 is
  // 33.33 and gives 33, and size 0 gives 0.
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.size << "pt at " << row.ppi);
    TCanvasFont f;
    f.Size = row.size;
    f.PixelsPerInch = row.ppi;
    EXPECT_EQ(f.PixelHeight(), row.height);
  }
}

}  // namespace
}  // namespace sulka
