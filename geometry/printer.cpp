/*
 * Runs print jobs through the installed spooler and offers a canvas that draws on the current
 * job's surface. TPrinter opens its context on demand: an information context is enough for sizes
 * and resolution, a job needs a device context. BeginDoc, NewPage and EndDoc bracket their spooler
 * calls with busy_, and an Abort arriving during one only sets aborted_, which the interrupted
 * method acts on afterwards. The canvas outlives contexts, so it keeps pen, brush and font itself
 * and hands them over when drawing.
 */
#include "geometry/printer.h"

#include <fmt/format.h>

#include "core/base/text.h"
#include "platform/ui.h"

namespace sulka {

namespace {

const char* const kPrinting = "Printing in progress";
const char* const kNotPrinting = "Printer is not currently printing";
const char* const kNotValid = "Printer selected is not valid";
const char* const kNoDefault = "There is no default printer currently selected";
const char* const kNotStarted = "The print job could not be started";
const char* const kNotCompleted = "The print job could not be completed";

// Without an installed spooler there are no printers at all.
class NoPrintSpooler final : public IPrintSpooler {
 public:
  std::vector<TPrinterEntry> EnumPrinters() override { return {}; }
  // The empty name makes SetToDefaultPrinter throw, so a caller learns that there is no printer
  // before a context is asked for.
  std::string DefaultPrinter() override { return {}; }
  std::optional<TDeviceMode> DefaultDeviceMode(const TPrinterDevice&) override { return std::nullopt; }
  std::unique_ptr<IPrintContext> CreateContext(const TPrinterDevice&, const TDeviceMode*, bool) override {
    return nullptr;
  }
};

NoPrintSpooler& NoSpooler() {
  static NoPrintSpooler spooler;
  return spooler;
}

std::unique_ptr<TPrinter>& GlobalPrinter() {
  static std::unique_ptr<TPrinter> printer;
  return printer;
}

// Counts a call into the context, so that an abort arriving through the
// abort procedure meanwhile only marks the job.
class BusyScope {
 public:
  explicit BusyScope(int& busy) : busy_(busy) { ++busy_; }
  // Runs on an exception too, so a throwing context call does not leave the printer marked busy.
  ~BusyScope() { --busy_; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  int& busy_;
};

}  // namespace

int32_t TCanvasFont::PixelHeight() const {
  // Points times pixels per inch over 72, a half rounded away from zero.
  const int64_t product = static_cast<int64_t>(Size) * PixelsPerInch;
  return static_cast<int32_t>(product >= 0 ? (product + 36) / 72 : (product - 36) / 72);
}

IPrintSpooler& PrintSpooler() {
  IPrintSpooler* spooler = Services().Get<PrintSpoolerService>();
  return spooler ? *spooler : NoSpooler();
}

// The driver name is ignored, and an entry without a port matches any port.
bool TPrinterDevice::IsEqual(std::string_view, std::string_view device, std::string_view port) const {
  return Device == device && (Port.empty() || Port == port);
}

// ---------------------------------------------------------------------------
// TPrinterCanvas

TCanvas* TPrinterCanvas::Target() { return printer_.context_ ? printer_.context_->Surface() : nullptr; }

// Font sizes in pixels depend on the device's resolution, so this has to follow each change of
// context. Without one the last resolution stays.
void TPrinterCanvas::Refresh() {
  if (IPrintContext* c = printer_.context_.get()) Font.PixelsPerInch = c->PixelsPerInchY();
}

// Only remembered here and passed on with the next drawing call, so the setting survives a change
// of context.
void TPrinterCanvas::SetPen(TColor color, int32_t width) {
  penColor_ = color;
  penWidth_ = width;
}

void TPrinterCanvas::SetBrush(TColor color, bool clear) {
  brushColor_ = color;
  brushClear_ = clear;
}

void TPrinterCanvas::MoveTo(int32_t x, int32_t y) {
  if (TCanvas* t = Target()) t->MoveTo(x, y);
}

void TPrinterCanvas::LineTo(int32_t x, int32_t y) {
  if (TCanvas* t = Target()) {
    // A line has no interior, so the brush is not passed on here as Styled would do.
    t->SetPen(penColor_, penWidth_);
    t->SetPenStyle(penStyle_);
    t->LineTo(x, y);
  }
}

void TPrinterCanvas::Rectangle(const TPixelRect& rect) {
  if (TCanvas* t = Target()) {
    Styled();
    t->Rectangle(rect);
  }
}

void TPrinterCanvas::Polygon(const TPixelPoint* points, size_t count) {
  if (TCanvas* t = Target()) {
    Styled();
    t->Polygon(points, count);
  }
}

void TPrinterCanvas::TextOut(int32_t x, int32_t y, std::string_view text) {
  if (TCanvas* t = Target()) {
    t->Font = Font;
    t->TextOut(x, y, text);
  }
}

void TPrinterCanvas::SetPenStyle(TPenStyle style) { penStyle_ = style; }

TCanvas* TPrinterCanvas::Styled() {
  TCanvas* t = Target();
  if (t) {
    t->SetPen(penColor_, penWidth_);
    t->SetPenStyle(penStyle_);
    t->SetBrush(brushColor_, brushClear_);
  }
  return t;
}

void TPrinterCanvas::Polyline(const TPixelPoint* points, size_t count) {
  if (TCanvas* t = Styled()) t->Polyline(points, count);
}

bool TPrinterCanvas::PolyPolygon(const TPixelPoint* points, const int32_t* counts, size_t rings) {
  TCanvas* t = Styled();
  return t && t->PolyPolygon(points, counts, rings);
}

void TPrinterCanvas::FillRect(const TPixelRect& rect) {
  if (TCanvas* t = Styled()) t->FillRect(rect);
}

void TPrinterCanvas::FrameRect(const TPixelRect& rect) {
  if (TCanvas* t = Styled()) t->FrameRect(rect);
}

int32_t TPrinterCanvas::TextWidth(std::string_view text) {
  TCanvas* t = Target();
  if (!t) return 0;
  // The measuring surface needs the same font that TextOut will use, or the width would not fit
  // the drawn text.
  t->Font = Font;
  return t->TextWidth(text);
}

int32_t TPrinterCanvas::TextHeight(std::string_view text) {
  TCanvas* t = Target();
  if (!t) return 0;
  t->Font = Font;
  return t->TextHeight(text);
}

void TPrinterCanvas::Draw(int32_t x, int32_t y, const TBitmap& bitmap) {
  if (TCanvas* t = Target()) t->Draw(x, y, bitmap);
}

void TPrinterCanvas::StretchDraw(const TPixelRect& dest, const TBitmap& bitmap, const TPixelRect* source) {
  if (TCanvas* t = Target()) t->StretchDraw(dest, bitmap, source);
}

// Without a printer the page is empty and the resolution the font's.
TPixelRect TPrinterCanvas::ClipRect() const {
  // Asking for the size may choose the default printer and open an information context, and either
  // step can throw EPrinter. Other exceptions pass through.
  try {
    return {0, 0, printer_.GetPageWidth(), printer_.GetPageHeight()};
  } catch (const EPrinter&) {
    return {};
  }
}

int32_t TPrinterCanvas::PixelsPerInchX() const {
  try {
    return printer_.GetPixelsPerInchX();
  } catch (const EPrinter&) {
    return Font.PixelsPerInch;
  }
}

int32_t TPrinterCanvas::PixelsPerInchY() const {
  try {
    return printer_.GetPixelsPerInchY();
  } catch (const EPrinter&) {
    return Font.PixelsPerInch;
  }
}

// ---------------------------------------------------------------------------
// TPrinter

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() {
  // A job still open is ended normally. Exceptions are caught because one leaving the destructor
  // would terminate the program.
  if (printing_) {
    try {
      EndDoc();
    } catch (...) {
      // A job that cannot end cleanly is dropped with its context below.
    }
  }
  FreeContext();
}

PrintDocument& CurrentPrintDocument() {
  static PrintDocument document;
  return document;
}

// Created on first use, and again on the next call after FreePrinter, so a reference should not be
// kept across that call.
TPrinter& Printer() {
  std::unique_ptr<TPrinter>& p = GlobalPrinter();
  if (!p) p = std::make_unique<TPrinter>();
  return *p;
}

void FreePrinter() {
  std::unique_ptr<TPrinter>& p = GlobalPrinter();
  // Freed from inside its own abort procedure it would pull the job away
  // from under the spooler; the printer then stays.
  if (p && p->busy_ > 0) return;
  p.reset();
}

// The second test refuses re-entry even when the job state fits: a message handled during a
// spooler call cannot start a page or end the job underneath it.
void TPrinter::CheckPrinting(bool wanted) const {
  if (printing_ != wanted) throw EPrinter(wanted ? kNotPrinting : kPrinting);
  if (busy_ > 0) throw EPrinter(kPrinting);
}

IPrintContext* TPrinter::Context() {
  if (!context_) throw EPrinter(kNotValid);
  return context_.get();
}

// Context and state change together, as SetState relies on state_ to tell what kind of context is
// open.
void TPrinter::FreeContext() {
  context_.reset();
  state_ = State::NoHandle;
}

bool TPrinter::AbortProc() {
  try {
    // Handling messages here is what lets a user's cancel reach Abort while the spooler works; the
    // result tells the spooler whether to go on.
    MessagePump().ProcessMessages();
  } catch (...) {
    // Nothing a pending message does may break into the spooler.
  }
  return !aborted_;
}

void TPrinter::SetState(State wanted) {
  if (wanted == state_) return;
  if (wanted == State::NoHandle) {
    FreeContext();
    return;
  }
  // An information context is only asked for; a device context serves too.
  if (wanted == State::InfoContext && state_ == State::DeviceContext) return;
  // This comes before the context is freed because it may select the default printer, which fills
  // printers_ and frees the context itself.
  const int32_t index = GetPrinterIndex();
  const TPrinterDevice device = printers_[static_cast<size_t>(index)].Device;
  FreeContext();
  std::unique_ptr<IPrintContext> context =
      PrintSpooler().CreateContext(device, mode_ ? &*mode_ : nullptr, wanted == State::DeviceContext);
  // The old context is already gone, so after a failure the state is NoHandle and a later call
  // tries afresh.
  if (!context) throw EPrinter(kNotValid);
  context_ = std::move(context);
  state_ = wanted;
  if (canvas_) canvas_->Refresh();
}

void TPrinter::BeginDoc() {
  CheckPrinting(false);
  SetState(State::DeviceContext);
  // A device context left from an earlier job is kept, and SetState then returns without
  // refreshing the canvas.
  if (canvas_) canvas_->Refresh();
  // Set before the spooler is called, because Abort throws when no job is marked as printing and
  // may be called from within StartDoc.
  printing_ = true;
  aborted_ = false;
  pageNumber_ = 1;
  writtenFile_.clear();
  bool started = false;
  {
    BusyScope busy(busy_);
    IPrintContext* c = Context();
    // The page is started only if the document was.
    started = c->StartDoc(Title, OutputFileName, [this] { return AbortProc(); }) && c->StartPage();
  }
  if (!started) {
    // Nothing was printed; the next job starts from a fresh context.
    printing_ = false;
    aborted_ = false;
    pageNumber_ = 0;
    if (context_) context_->AbortDoc();
    FreeContext();
    throw EPrinter(kNotStarted);
  }
  // Handled outside the busy scope, once the spooler calls have returned. The abort ends the job
  // without an exception.
  if (aborted_) FinishDeferredAbort();
}

void TPrinter::FinishDeferredAbort() {
  printing_ = false;
  if (context_) context_->AbortDoc();
  FreeContext();
  aborted_ = false;
  pageNumber_ = 0;
}

void TPrinter::EndDoc() {
  CheckPrinting(true);
  bool completed = true;
  {
    BusyScope busy(busy_);
    IPrintContext* c = Context();
    c->EndPage();
    // This one test covers both an abort requested beforehand, when Abort calls EndDoc itself, and
    // one that arrived during EndPage. The document is then not completed but dropped through
    // AbortDoc below.
    if (!aborted_) completed = c->EndDoc();
    // Tested again because an abort can also arrive during the context's EndDoc; the file name is
    // recorded only for a finished job.
    if (completed && !aborted_) writtenFile_ = c->WrittenFile();
  }
  // The job state is reset before the exception below, so a failed job does not block the next
  // BeginDoc.
  printing_ = false;
  if (aborted_ || !completed) {
    if (context_) context_->AbortDoc();
    FreeContext();
  }
  aborted_ = false;
  pageNumber_ = 0;
  if (!completed) throw EPrinter(kNotCompleted);
}

void TPrinter::Abort() {
  if (!printing_) throw EPrinter(kNotPrinting);
  aborted_ = true;
  // Called from the abort procedure: the call into the context that runs it
  // ends the job once it returns.
  if (busy_ > 0) return;
  EndDoc();
}

void TPrinter::NewPage() {
  CheckPrinting(true);
  bool started = false;
  {
    BusyScope busy(busy_);
    IPrintContext* c = Context();
    c->EndPage();
    if (!aborted_) started = c->StartPage();
  }
  // An abort takes precedence over a failed page start and returns quietly; callers can't take a
  // normal return as proof that a new page exists.
  if (aborted_) {
    FinishDeferredAbort();
    return;
  }
  // The job remains open with its page number unchanged, so the caller still has to end or abort
  // it.
  if (!started) throw EPrinter(kNotCompleted);
  ++pageNumber_;
  if (canvas_) canvas_->Refresh();
}

TPrinterCanvas& TPrinter::GetCanvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<TPrinterCanvas>(*this);
    canvas_->Refresh();
  }
  return *canvas_;
}

const std::vector<TPrinterEntry>& TPrinter::GetPrinters() {
  // The list is read once and then kept. After a failure the flag stays false, so the next call
  // asks the spooler again.
  if (!printersListed_) {
    try {
      printers_ = PrintSpooler().EnumPrinters();
    } catch (...) {
      printers_.clear();
      throw;
    }
    printersListed_ = true;
  }
  return printers_;
}

int32_t TPrinter::GetPrinterIndex() {
  // The index -1 means that no printer has been chosen yet; without a usable default this throws.
  if (printerIndex_ == -1) SetToDefaultPrinter();
  return printerIndex_;
}

void TPrinter::SetToDefaultPrinter() {
  const std::string name = PrintSpooler().DefaultPrinter();
  const std::vector<TPrinterEntry>& list = GetPrinters();
  if (!name.empty()) {
    for (const TPrinterEntry& entry : list) {
      if (SameTextUpper(entry.Device.Device, name)) {
        // Copied because SetPrinter takes string views and may add to printers_, which could move
        // the entry they point into.
        const TPrinterDevice device = entry.Device;
        SetPrinter(device.Device, device.Driver, device.Port, std::nullopt);
        return;
      }
    }
  }
  throw EPrinter(kNoDefault);
}

void TPrinter::SetPrinter(std::string_view device, std::string_view driver, std::string_view port,
                          std::optional<TDeviceMode> mode) {
  CheckPrinting(false);
  // An open context belongs to the previous printer and mode, so the next query or job must create
  // a new one.
  FreeContext();
  GetPrinters();
  int32_t index = -1;
  for (size_t i = 0; i < printers_.size(); ++i) {
    if (printers_[i].Device.IsEqual(driver, device, port)) {
      index = static_cast<int32_t>(i);
      break;
    }
  }
  if (index < 0) {
    // A device the spooler did not list is added, titled like "Office on LPT1", instead of being
    // refused.
    printers_.push_back({fmt::format("{} on {}", device, port),
                         {std::string(driver), std::string(device), std::string(port)}});
    index = static_cast<int32_t>(printers_.size() - 1);
  }
  printerIndex_ = index;
  // A caller's mode wins over the printer's default. If neither exists, mode_ stays empty, no
  // capability is reported and contexts are created with a null mode.
  if (!mode) mode = PrintSpooler().DefaultDeviceMode(printers_[static_cast<size_t>(index)].Device);
  mode_ = std::move(mode);
  capabilities_ = 0;
  if (mode_) {
    // The capability's enum value is its bit number, which HasCapability shifts back down to test.
    if (mode_->Fields & TDeviceMode::fmCopies) capabilities_ |= 1u << static_cast<int>(TPrinterCapability::pcCopies);
    if (mode_->Fields & TDeviceMode::fmOrientation)
      capabilities_ |= 1u << static_cast<int>(TPrinterCapability::pcOrientation);
    if (mode_->Fields & TDeviceMode::fmCollate)
      capabilities_ |= 1u << static_cast<int>(TPrinterCapability::pcCollation);
  }
}

bool TPrinter::WritesToFile() {
  const int32_t index = GetPrinterIndex();
  const std::vector<TPrinterEntry>& list = GetPrinters();
  return index >= 0 && static_cast<size_t>(index) < list.size() && list[static_cast<size_t>(index)].Device.Device == kPdfPrinterDevice;
}

bool TPrinter::HasCapability(TPrinterCapability c) const {
  return (capabilities_ >> static_cast<int>(c)) & 1u;
}

int32_t TPrinter::GetPixelsPerInchX() {
  // Outside a job this opens an information context if none is open; during one the device context
  // answers, so the running job is not disturbed.
  SetState(State::InfoContext);
  return Context()->PixelsPerInchX();
}

int32_t TPrinter::GetPixelsPerInchY() {
  SetState(State::InfoContext);
  return Context()->PixelsPerInchY();
}

int32_t TPrinter::GetPageWidth() {
  SetState(State::InfoContext);
  return Context()->PageWidth();
}

int32_t TPrinter::GetPageHeight() {
  SetState(State::InfoContext);
  return Context()->PageHeight();
}

}  // namespace sulka
