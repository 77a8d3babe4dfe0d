/*
 * Runs print devices against a fake spooler whose contexts log document starts, ends and aborts
 * and hand out one shared recording canvas. The fixture registers the spooler as a service, so the
 * global printer reaches it when a device or a test begins a job. The tests then read the log and
 * the canvas to tell who started and ended the job and which pixels were drawn.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "geometry/printer.h"
#include "platform/ui.h"
#include "recording_canvas.h"
#include "render/drawing/bitmapdevice.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// One A4 printer at 300 dpi whose page is a recording canvas.
struct OnePrinter : IPrintSpooler {
  std::vector<std::string> log;
  testing::TRecordingCanvas surface{{0, 0, 2480, 3508}, 300};
  // When set, the printer list, the default name and the context all come back empty together, so
  // the fake stays consistent as a machine with no printer.
  bool none = false;

  struct Context : IPrintContext {
    OnePrinter* owner = nullptr;
    bool page = false;
    int32_t PixelsPerInchX() const override { return 300; }
    int32_t PixelsPerInchY() const override { return 300; }
    int32_t PageWidth() const override { return 2480; }
    int32_t PageHeight() const override { return 3508; }
    bool StartDoc(const std::string& title, const std::string&, std::function<bool()>) override {
      owner->log.push_back("StartDoc " + title);
      return true;
    }
    bool StartPage() override {
      page = true;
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
    // The canvas exists only between StartPage and EndPage; outside a page the caller gets null.
    TCanvas* Surface() override { return page ? &owner->surface : nullptr; }
  };

  std::vector<TPrinterEntry> EnumPrinters() override {
    if (none) return {};
    return {{"Laser", {"drv", "Laser", "LPT1:"}}};
  }
  std::string DefaultPrinter() override { return none ? "" : "Laser"; }
  std::optional<TDeviceMode> DefaultDeviceMode(const TPrinterDevice&) override { return std::nullopt; }
  std::unique_ptr<IPrintContext> CreateContext(const TPrinterDevice&, const TDeviceMode*, bool) override {
    if (none) return nullptr;
    auto c = std::make_unique<Context>();
    // A plain back pointer: the context must not outlive the spooler, whose log and canvas it
    // uses.
    c->owner = this;
    return c;
  }
};

class PrintDeviceJobTest : public ::testing::Test {
 protected:
  void SetUp() override { Services().Set<PrintSpoolerService>(&spooler); }
  // Runs before the fixture's members are destroyed, so the printer is released while the spooler
  // and the services still exist.
  void TearDown() override { FreePrinter(); }
  ScopedHeadlessServices services;
  OnePrinter spooler;
};

TEST_F(PrintDeviceJobTest, APrintDeviceRunsItsOwnJobOnThePrintersPage) {
  TPrintDevice* device = TPrintDevice::Create();
  EXPECT_EQ(device->GetName(), "PRINTER");
  EXPECT_EQ(spooler.log, std::vector<std::string>{"StartDoc FENRA RAVELO"});
  const T_Page* page = device->GetPage();
  EXPECT_EQ(page->PageRect, (TPixelRect{0, 0, 2480, 3508}));
  EXPECT_NEAR(page->HRes, 300 / 0.0254, 1e-6);
  EXPECT_EQ(page->Color, 0xFFFFFF);
  device->SetCaption("Porostní mapa");
  EXPECT_EQ(Printer().Title, "Porostní mapa");
  device->BeginDrawing();  // a printed page is not cleared
  device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
  device->Rectangle(0, 0, 1, 1);
  // The model origin falls on the page centre, 2480 / 2 = 1240 and 3508 / 2 = 1754. At 1 : 1000
  // one unit is 1 mm of paper, 300 / 25.4 = 11.8 pixels, rounded to 12; y grows upwards, hence
  // 1754 - 12 = 1742. Being the sole entry, it also shows that BeginDrawing drew nothing.
  EXPECT_EQ(spooler.surface.Drawn(), std::vector<std::string>{"Rectangle 1240,1742,1252,1754"});
  device->Free();
  EXPECT_EQ(spooler.log.back(), "EndDoc");
}

TEST_F(PrintDeviceJobTest, ADeviceForARunningJobLeavesTheJobToItsOwner) {
  Printer().BeginDoc();
  TPrintDevice* device = TPrintDevice::CreateForRunningJob();
  EXPECT_EQ(device->GetName(), "extPRINTER");
  EXPECT_TRUE(device->GetRunningJob());
  device->Free();
  // Freeing this device must not end the job, unlike a device from Create, whose Free logs EndDoc.
  EXPECT_TRUE(Printer().GetPrinting());
  Printer().EndDoc();
  EXPECT_EQ(spooler.log.back(), "EndDoc");
}

TEST_F(PrintDeviceJobTest, WithoutAPrinterNoDeviceIsMade) {
  spooler.none = true;
  EXPECT_THROW(TPrintDevice::Create(), EPrinter);
}

}  // namespace
}  // namespace sulka
