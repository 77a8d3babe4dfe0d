/*
 * Prints the input of an interpret by pointing the interpret at a printer device, running it, and
 * pointing it back at the screen. TPrint picks the way: a desktop is cut into sheets by
 * TPrintPages, a multi-page desktop gives one sheet per desktop, and other input is drawn with the
 * screen's centre and scale. For desktops TPrintDialogTool shows the settings and a preview, hands
 * the layout over as its output, and then stays up as the progress window until JobWatch finds the
 * job ended. TDynamicPrint does the same without a dialog, inside a job that is begun and ended
 * through its own properties. The interpret must leave the printer device before that device is
 * freed, so the order of the closing steps matters.
 */
#include "render/layout/print.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <vector>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/files/inifile.h"
#include "geometry/printer.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "render/layout/desktop.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"
#include "render/layout/printdialog.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/universal.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "R_Print";
constexpr const char* kSection = "PRINT";
constexpr const char* kRasterKey = "RasterizeLinesByFenra";

// The dialog's own codes.
constexpr int32_t kFitToPageCode = 198;
constexpr int32_t kScaleCode = 199;
constexpr int32_t kOverlapCode = 200;
constexpr int32_t kCenterCode = 201;
constexpr int32_t kRasterCode = 202;

// The most sheets one layout lays out.
constexpr int64_t kMaxPages = 10000;

// The path lives in a function-local static, so it exists from its first use whatever the order of
// static initialization. While it is empty, options are neither read nor written.
std::string& OptionsFile() {
  static std::string path;
  return path;
}

// The first child of the class in the holder.
template <class T>
T* ChildOf(TElement* holder) {
  // A null holder or one that is no entity gives null. The search covers direct children and does
  // not descend further.
  TEntity* entity = holder ? holder->AsEntity() : nullptr;
  if (!entity) return nullptr;
  for (int i = 0; i < entity->GetCount(); ++i)
    if (T* found = dynamic_cast<T*>(entity->GetElement(i))) return found;
  return nullptr;
}

// Accepts both kinds of slash. A path that ends in a slash gives an empty name.
std::string FileNamePart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Meant for 0 to 59: 5 gives "05", 42 stays "42".
std::string TwoDigits(int64_t v) { return (v < 10 ? "0" : "") + IntToStr(v); }

// Hours, minutes and seconds of a span of milliseconds.
std::string Duration(uint64_t ms) {
  // Part seconds are cut off and hours are not limited to a day: 3725000 ms is 3725 s, which gives
  // 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, so "1:02:05".
  const int64_t s = static_cast<int64_t>(ms / 1000);
  return IntToStr(s / 3600) + ":" + TwoDigits(s / 60 % 60) + ":" + TwoDigits(s % 60);
}

// Hours, day and month are not padded, minutes and seconds are, as in "9:05:07". tm counts months
// from 0 and years from 1900, hence the additions.
std::string LocalTime(bool withDate) {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  std::string text;
  if (withDate)
    text = IntToStr(local.tm_mday) + "." + IntToStr(local.tm_mon + 1) + "." + IntToStr(local.tm_year + 1900) + " ";
  return text + IntToStr(local.tm_hour) + ":" + TwoDigits(local.tm_min) + ":" + TwoDigits(local.tm_sec);
}

// The index is checked against the list because there may be no current printer; the result is
// then empty, as it is when the query throws.
std::string PrinterName() {
  try {
    const int32_t index = Printer().GetPrinterIndex();
    const auto& printers = Printer().GetPrinters();
    if (index >= 0 && index < static_cast<int32_t>(printers.size())) return printers[index].Name;
  } catch (const std::exception&) {
    // The message names no printer then.
  }
  return {};
}

// Recentres the printer's projection at the scale, keeping its page.
void Aim(TDevice* printer, double x, double y, double scale) {
  printer->GetProjection()->Recalculate({x, y}, printer->GetPage(), scale);
}

// Takes the screen's centre, scale and symbol scale into the printer's
// projection.
void AimLikeScreen(TDevice* printer, TDevice* screen) {
  TPageProjection* sp = screen->GetProjection();
  Aim(printer, sp->GetCenter_X(), sp->GetCenter_Y(), sp->GetScale());
  printer->GetProjection()->SetVirtualScale(sp->GetVirtualScale());
}

// The page rectangles of the preview and the frame of the desktop; the
// standard script has no interpret of its own for plain drawn rectangles.
class TLayoutRectInterpret : public TInterpret {
  SULKA_CLASS(TLayoutRectInterpret, TInterpret)
 public:
  TLayoutRectInterpret() = default;
  bool QGoInside(TElement*) override { return false; }
  void Process(TElement* e) override {
    auto* r = dynamic_cast<TDrawRectangle*>(e);
    TDevice* d = GetDevice();
    if (!r || !d) return;
    d->SetPen({r->PenColor, 1, r->PenStyle});
    d->SetPenWidth(r->PenWidth);
    d->SetBrush({r->BrushColor, r->BrushStyle});
    d->Rectangle(r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY());
  }
};

}  // namespace

SULKA_DEFINE_CLASS(TLayoutRectInterpret, kUnit) {}
SULKA_DEFINE_CLASS(TPrintPages, kUnit) {}
// Destroying this tool also destroys its dialog window, which ties the release to the main thread.
SULKA_DEFINE_CLASS(TPrintDialogTool, kUnit) { b.Class().FreedOnMainThread = true; }
SULKA_DEFINE_CLASS(TPrint, kUnit) {}

SULKA_DEFINE_CLASS(TDynamicPrint, kUnit) {
  using C = TDynamicPrint;
  b.Object<TInterpret, &C::GetInterpret, &C::SetInterpret>("Interpret");
  b.Boolean<&C::Tiled, &C::Tiled>("Tiled");
  b.Boolean<&C::FitToPage, &C::FitToPage>("FitToPage");
  // BeginDoc, EndDoc and NewPage have no getter and their setters ignore the value: assigning
  // either true or false carries out the command.
  b.Boolean<nullptr, &C::SetBeginDoc>("BeginDoc").Never();
  b.Boolean<nullptr, &C::SetEndDoc>("EndDoc").Never();
  b.Boolean<nullptr, &C::SetNewPage>("NewPage").Never();
}

void RegisterPrintModule() {
  static bool done = false;
  // Repeated calls do nothing after the first.
  if (done) return;
  done = true;
  RegisterElementClass(TDynamicPrint::StaticClass());
}

// ---------------------------------------------------------------------------
// Options

void SetPrintOptionsFile(std::string path) { OptionsFile() = std::move(path); }
const std::string& PrintOptionsFile() { return OptionsFile(); }

// A missing key or text that is no integer counts as 0 and gives false; a nonzero integer gives
// true.
bool ReadRasterizeLines() {
  if (OptionsFile().empty()) return false;
  const IniFile ini(OptionsFile());
  return StrToIntDef(TrimSpaces(ini.ReadString(kSection, kRasterKey, "0")), 0) != 0;
}

// Failures come back as false and no standard exception leaves the function, so a settings file
// that can't be written does not disturb printing.
bool WriteRasterizeLines(bool value) {
  if (OptionsFile().empty()) return false;
  try {
    IniFile ini(OptionsFile());
    ini.WriteString(kSection, kRasterKey, value ? "1" : "0");
    ini.Save();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---------------------------------------------------------------------------
// TPrintPages

void TPrintPages::SetPrintedElement(TRectEntity* e) {
  // Like the other setters here, this rebuilds the whole layout. Page rectangles obtained earlier
  // from GetPage are freed by that, so fetch them again after a change.
  printed_ = e;
  Recalculate();
}

void TPrintPages::SetScale(double scale) {
  scale_ = scale;
  Recalculate();
}

void TPrintPages::SetOverlap(double overlap) {
  overlap_ = overlap;
  Recalculate();
}

TDevice* TPrintPages::GetDevice() const { return device_.get(); }

void TPrintPages::SetDevice(TDevice* device) {
  device_ = device;
  Recalculate();
}

void TPrintPages::SetCenter(bool center) {
  center_ = center;
  Recalculate();
}

// The holder is made on first use and then kept, with just its contents replaced. The preview
// holds this same element, so it sees a new layout without being connected again.
TRectEntity* TPrintPages::GetPages() {
  if (!pages_) {
    auto* pages = new TRectEntity();
    pages_ = pages;
    SetNextElement(pages);
  }
  return pages_.get();
}

int32_t TPrintPages::PageCount() { return GetPages()->GetCount(); }

// Gives null for an index outside the layout, which is also how callers notice that the layout is
// empty.
TDrawRectangle* TPrintPages::GetPage(int32_t index) {
  TRectEntity* pages = GetPages();
  if (index < 0 || index >= pages->GetCount()) return nullptr;
  return dynamic_cast<TDrawRectangle*>(pages->GetElement(index));
}

// The rectangle is reset along with the pages, so the old extent does not linger in the bounds of
// the next layout.
void TPrintPages::ClearPages() {
  TRectEntity* pages = GetPages();
  pages->FreeAll();
  pages->GetRectangle()->Reset();
  columns_ = rows_ = 0;
}

// Starts from an empty layout and leaves it empty when the element or device is not set, when the
// overlap takes up the whole paper, or when too many sheets would be needed. PageCount() of 0
// therefore means that nothing can be printed. OnePage is a plain field: changing it takes effect
// at the next recalculation.
void TPrintPages::Recalculate() {
  ClearPages();
  GetRectangle()->Reset();
  TRectEntity* printed = printed_.get();
  TDevice* device = device_.get();
  if (!printed || !device) return;
  const double scale = GetScale();
  // The overlap is on paper; in the printed element's units it is as much
  // larger as the scale.
  const double overlap = overlap_ * scale;
  // The step between sheets is the paper less one overlap, in the element's units. With paper 0.21
  // wide, overlap 0.01 and scale 100 the step is 20, so an element 50 wide needs 2.5 steps, that
  // is 3 columns.
  const double sx = (device->PhysicalWidth() - overlap_) * scale;
  const double sy = (device->PhysicalHeight() - overlap_) * scale;
  // Written as negations so that NaN is turned away too.
  if (!(sx > 0) || !(sy > 0)) return;
  // A remainder of a thousandth of a page or less needs no sheet of its
  // own; anything printed needs at least one.
  const auto count = [](double extent, double step) -> int64_t {
    // The limit is tested before the conversion to an integer, which would be undefined for a huge
    // or NaN quotient. The value returned then, one above the limit, makes the product test below
    // fail. Otherwise 2.3 steps give 3 sheets, 2.0005 give 2 and 0 gives 1.
    const double steps = extent / step;
    if (!(steps < kMaxPages)) return kMaxPages + 1;
    int64_t n = static_cast<int64_t>(std::floor(steps));
    if (steps - static_cast<double>(n) > 0.001) ++n;
    return std::max<int64_t>(n, 1);
  };
  const int64_t columns = OnePage ? 1 : count(printed->GetWidth(), sx);
  const int64_t rows = OnePage ? 1 : count(printed->GetHeight(), sy);
  // A scale meant for another unit (1 for a map in metres) would ask for
  // millions of sheets; no printer job is that long.
  if (columns * rows > kMaxPages) return;
  columns_ = static_cast<int32_t>(columns);
  rows_ = static_cast<int32_t>(rows);
  TRectEntity* pages = GetPages();
  for (int32_t r = 0; r < rows_; ++r) {
    const double y = printed->GetMinY() + r * sy;
    for (int32_t c = 0; c < columns_; ++c) {
      const double x = printed->GetMinX() + c * sx;
      auto* page = new TDrawRectangle();
      // The rectangle reaches back by one overlap, which makes it as large as the full paper at
      // this scale. In the example above the first sheet spans -1 to 20 and the second 19 to 40,
      // so they share 1 unit, or 0.01 on paper.
      page->SetBounds({x - overlap, y - overlap, x + sx, y + sy});
      page->PenColor = 0;
      page->PenStyle = TPenStyle::psSolid;
      page->BrushColor = 0xFFFFFF;
      page->BrushStyle = TBrushStyle::bsSolid;
      pages->AddElement(page);
      GetRectangle()->ExtendByRectangle(page->GetRectangle());
    }
  }
  if (center_) CenterPages();
}

// Moves the sheets together so that the layout's centre falls on the element's centre, spreading
// the unused paper evenly. In the example the sheets span -1 to 60 around 29.5 and the element 0
// to 50 around 25; the shift of -4.5 gives -5.5 to 55.5, a margin of 5.5 at both ends.
void TPrintPages::CenterPages() {
  TRectEntity* printed = printed_.get();
  if (!printed || !GetIsValid()) return;
  const double dx = printed->GetCenterX() - GetCenterX();
  const double dy = printed->GetCenterY() - GetCenterY();
  TRectEntity* pages = GetPages();
  for (int i = 0; i < pages->GetCount(); ++i)
    if (auto* page = dynamic_cast<TRectEntity*>(pages->GetElement(i))) page->OffsetBounds(dx, dy);
  // The children were moved directly, so both levels of bounds are computed again, inner holder
  // first.
  pages->RecalculateBounds();
  RecalculateBounds();
}

// ---------------------------------------------------------------------------
// TPrintDialogTool

TPrintDialogTool::TPrintDialogTool() {
  // The dialog comes first because the preview device draws into its bitmap, and the interpret can
  // be connected only when the device and the interpret both exist.
  CreateDialog();
  CreatePreviewDevice();
  ConnectPreviewImage();
  CreatePreviewInterpret();
  ConnectPreviewDevice();
}

// This form builds no dialog, preview device or interpret, which is one reason why the methods
// below test these members before use.
TPrintDialogTool::TPrintDialogTool(RawInit r) : TTool(r) {}

TPrintDialogTool::~TPrintDialogTool() = default;

void TPrintDialogTool::CreateDialog() {
  dialog_ = CreatePrintDialog(this);
  dialog_->SetCaption("Tiskový dialog");
}

void TPrintDialogTool::CreatePreviewDevice() {
  auto* device = new TImageCanvasDevice();
  previewDevice_ = device;
  SetNextElement(device);
}

// Lets the preview device paint straight into the dialog's picture; without a dialog the device
// gets no bitmap.
void TPrintDialogTool::ConnectPreviewImage() {
  if (auto* device = dynamic_cast<TBitmapDevice*>(previewDevice_.get()))
    device->SetBitmap(dialog_ ? dialog_->PreviewBitmap() : nullptr);
}

// Uses the standard drawing script, extended by an entry for plain rectangles. If the creator
// yields no script, the interpret stays without one.
void TPrintDialogTool::CreatePreviewInterpret() {
  auto* interpret = new TUniversalInterpret();
  previewInterpret_ = interpret;
  SetNextElement(interpret);
  Owned<TUniversalMavelScriptCreator> creator(new TUniversalMavelScriptCreator());
  creator->DoIt();
  auto* script = dynamic_cast<TInterpretScript*>(creator->GetOutput());
  if (!script) return;
  script->AddClassInterpret(&TDrawRectangle::StaticClass(), new TLayoutRectInterpret());
  interpret->SetScript(script);
}

void TPrintDialogTool::ConnectPreviewDevice() {
  if (TUniversalInterpret* interpret = previewInterpret_.get()) interpret->SetDevice(previewDevice_.get());
}

TDevice* TPrintDialogTool::GetPreviewDevice() const { return previewDevice_.get(); }
TUniversalInterpret* TPrintDialogTool::GetPreviewInterpret() const { return previewInterpret_.get(); }

bool TPrintDialogTool::IsDialogVisible() { return dialog_ && dialog_->IsShown(); }

void TPrintDialogTool::SetDialogVisible(bool visible) {
  if (!dialog_) return;
  dialog_->SetShown(visible);
  try {
    if (TDevice* device = previewDevice_.get()) device->UpdatePage(0);
  } catch (const std::exception&) {
    // The preview keeps its old page.
  }
}

TPrintDevice* TPrintDialogTool::GetPrinterDevice() const { return dynamic_cast<TPrintDevice*>(printerDevice_.get()); }

// Set this before the first GetPages() or SetInput(): the layout takes the device once, when it is
// created, and a later change here does not reach it.
void TPrintDialogTool::SetPrinterDevice(TPrintDevice* device) { printerDevice_ = device; }

// Null until a printer device is set. The layout also becomes the tool's output, which is where
// TPrint looks for it, and OnePage is copied at this moment, so it too must be set beforehand.
TPrintPages* TPrintDialogTool::GetPages() {
  if (!pages_ && printerDevice_) {
    auto* pages = new TPrintPages();
    pages->OnePage = OnePage;
    pages->SetDevice(printerDevice_.get());
    pages_ = pages;
    SetNextElement(pages);
    SetOutput(pages);
  }
  return pages_.get();
}

// The input that the base tool receives is not the desktop but a small preview scene made here:
// the sheets and a frame with the desktop's bounds. The desktop itself is kept in desktop_ and is
// not drawn in the preview. Input of another class is ignored.
void TPrintDialogTool::SetInput(TElement* e) {
  auto* desktop = dynamic_cast<TDesktop*>(e);
  if (!desktop) return;
  desktop_ = desktop;
  try {
    auto* preview = new TRectEntity();
    previewDesktop_ = preview;
    SetNextElement(preview);
    TPrintPages* pages = GetPages();
    if (pages) preview->AddElement(pages->GetPages());
    auto* frame = new TDrawRectangle();
    frame->SetBounds({desktop->GetMinX(), desktop->GetMinY(), desktop->GetMaxX(), desktop->GetMaxY()});
    // The sheets have a solid white brush, so the frame follows them in the scene and has a clear
    // brush that leaves them visible.
    frame->BrushStyle = TBrushStyle::bsClear;
    frame->PenColor = 0x0000FF;
    frame->PenStyle = TPenStyle::psSolid;
    frame->PenWidth = 0.002;
    preview->AddElement(frame);
    TTool::SetInput(preview);
    // Setting the element computes the sheets, which are already part of the scene; only after
    // that can the scene's bounds be right.
    if (pages) pages->SetPrintedElement(desktop);
    RecalculatePreview();
  } catch (const std::exception&) {
    // The dialog shows what could be made.
  }
}

void TPrintDialogTool::RecalculatePreview() {
  // Needed after each change of the layout, because RedrawPreview fits the view to these bounds.
  if (TRectEntity* preview = previewDesktop_.get()) preview->RecalculateBounds();
}

// Brings the page up to date first, then fits the projection to it, and only then draws. Does
// nothing while the preview device has no handle to draw on.
void TPrintDialogTool::RedrawPreview() {
  auto* input = dynamic_cast<TRectEntity*>(GetInput());
  TDevice* device = previewDevice_.get();
  TUniversalInterpret* interpret = previewInterpret_.get();
  if (!input || !device || !interpret || !device->GetHandle()) return;
  device->UpdatePage(0);
  device->GetPage()->SetColor(0x808080);
  // An empty scene has no valid bounds to fit, so the projection is left as it was.
  if (input->GetIsValid()) {
    const TRectRec box{input->GetMinX(), input->GetMinY(), input->GetMaxX(), input->GetMaxY()};
    device->GetProjection()->FitRectToPage(box, device->GetPage());
  }
  interpret->SetInput(input);
  device->BeginDrawing();
  interpret->DoIt();
  device->EndDrawing();
  if (dialog_) dialog_->PreviewChanged();
}

// Works only while the dialog's fit button is down. The layout gets the exact scale; the text
// field shows it with two decimals.
void TPrintDialogTool::FitToPage() {
  TPrintPages* pages = GetPages();
  TRectEntity* desktop = desktop_.get();
  TDevice* printer = printerDevice_.get();
  if (!dialog_ || !dialog_->Down(TPrnDlgControl::b_FitToPage) || !pages || !desktop || !printer) return;
  // Leaves one overlap free on both sides. A desktop 0.38 wide on paper 0.21 wide with overlap
  // 0.01 gives 0.38 / 0.19 = 2; the layout's step is then 0.2 * 2 = 0.4, wider than the desktop,
  // so one sheet is enough. The larger of the two scales is taken so that both directions fit.
  const double overlap = 2 * pages->GetOverlap();
  const double sx = desktop->GetWidth() / (printer->PhysicalWidth() - overlap);
  const double sy = desktop->GetHeight() / (printer->PhysicalHeight() - overlap);
  const double scale = std::max(sx, sy);
  pages->SetScale(scale);
  dialog_->SetText(TPrnDlgControl::ed_Scale, FloatToStrWidth(10, 2, scale));
  RecalculatePreview();
  RedrawPreview();
}

void TPrintDialogTool::ScaleChanged() {
  TPrintPages* pages = GetPages();
  if (!dialog_ || !pages) return;
  pages->SetScale(StrToFloatAny(dialog_->Text(TPrnDlgControl::ed_Scale)));
  // A typed scale replaces the fitted one, so the fit button must not stay down.
  dialog_->SetDown(TPrnDlgControl::b_FitToPage, false);
  RecalculatePreview();
  RedrawPreview();
}

void TPrintDialogTool::OverlapChanged() {
  TPrintPages* pages = GetPages();
  if (!dialog_ || !pages) return;
  int32_t mm = 0;
  // The field holds whole millimetres and the layout takes metres: "5" becomes 0.005. Text that is
  // no integer, such as a half-typed number, leaves the overlap as it was.
  if (!TryStrToInt(TrimSpaces(dialog_->Text(TPrnDlgControl::ed_Overlap)), mm)) return;
  pages->SetOverlap(mm / 1000.0);
  RecalculatePreview();
  RedrawPreview();
}

void TPrintDialogTool::CenterChanged() {
  TPrintPages* pages = GetPages();
  if (!dialog_ || !pages) return;
  pages->SetCenter(dialog_->Down(TPrnDlgControl::b_CenterPage));
  RecalculatePreview();
  RedrawPreview();
}

void TPrintDialogTool::RasterLinesChanged() {
  if (!dialog_) return;
  const bool raster = dialog_->Down(TPrnDlgControl::b_RasterLines);
  // The result is not used: if the choice can't be stored, it still applies to the current printer
  // device.
  WriteRasterizeLines(raster);
  if (TPrintDevice* printer = GetPrinterDevice()) printer->RasterizeLines = raster;
}

// Prepares the job's settings and, unless DirectMode is on, waits for the user's decision. After
// confirmation it returns with the layout as output and the dialog left open to show progress; the
// caller does the drawing.
void TPrintDialogTool::DoIt() {
  if (!GetInput() || !dialog_) return;
  TTool::DoIt();
  const std::string name = FileNamePart(OutputFileName);
  const bool raster = ReadRasterizeLines();
  dialog_->SetDown(TPrnDlgControl::b_RasterLines, raster);
  if (TPrintDevice* printer = GetPrinterDevice()) printer->RasterizeLines = raster;
  // Centring is switched on both in the dialog and in the layout, so that the button and the
  // preview agree from the start.
  dialog_->SetDown(TPrnDlgControl::b_CenterPage, true);
  if (TPrintPages* pages = GetPages()) pages->SetCenter(true);
  RecalculatePreview();
  dialog_->SetVisible(TPrnDlgControl::g_Pages, OnePage);
  static constexpr TPrnDlgControl kSettings[] = {TPrnDlgControl::b_FitToPage, TPrnDlgControl::b_CenterPage,
                                                 TPrnDlgControl::b_CutMark,   TPrnDlgControl::b_RasterLines,
                                                 TPrnDlgControl::ed_Scale,    TPrnDlgControl::ed_Overlap};
  if (DirectMode) {
    dialog_->SetVisible(TPrnDlgControl::b_Print, false);
    for (TPrnDlgControl c : kSettings) dialog_->SetVisible(c, false);
  }
  dialog_->SetCaption("Příprava tisku: " + name);
  if (!DirectMode && !dialog_->ShowModal()) {
    // The cleared output is the sign of cancelling: TPrint finds no layout there, frees the tool
    // and aborts the job.
    SetOutput(nullptr);
    FreeDialogAndPreview();
    TTool::SetInput(nullptr);
    return;
  }
  // From here on the dialog only reports progress. The settings are locked because the caller is
  // about to print from the layout as it stands.
  dialog_->SetEnabled(TPrnDlgControl::b_Print, false);
  for (TPrnDlgControl c : kSettings) dialog_->SetEnabled(c, false);
  dialog_->SetCaption("Tisk: " + name);
  SetDialogVisible(true);
  // CancelPrinting and DialogClosed do nothing until this is set, so they can't free the tool
  // while the settings are still being chosen.
  printingStarted_ = true;
  startTime_ = static_cast<double>(TickCount());
  dialog_->SetTimerEnabled(true);
}

void TPrintDialogTool::HandleMessage(TFenraMessage*& msg, bool& handled) {
  // The base class goes first; a message it has handled or taken away is not looked at again.
  TTool::HandleMessage(msg, handled);
  if (handled || !msg) return;
  switch (msg->Message) {
    case CodeOf(MessageCode::Close):
      handled = true;
      // The timer is stopped while the dialog still exists, since the next step destroys it.
      if (dialog_) dialog_->SetTimerEnabled(false);
      FreeDialogAndPreview();
      Close();
      break;
    case CodeOf(MessageCode::Redraw):
      handled = true;
      RedrawPreview();
      break;
    case kFitToPageCode:
      handled = true;
      FitToPage();
      break;
    case kScaleCode:
      handled = true;
      ScaleChanged();
      break;
    case kOverlapCode:
      handled = true;
      OverlapChanged();
      break;
    case kCenterCode:
      handled = true;
      CenterChanged();
      break;
    case kRasterCode:
      handled = true;
      RasterLinesChanged();
      break;
    default:
      break;
  }
}

// While the job runs, this only refreshes the elapsed time. Once it has ended, the call goes
// through DialogClosed, which frees the tool, so a caller must not use the tool afterwards without
// a reference that notices.
void TPrintDialogTool::JobWatch() {
  if (!dialog_) return;
  if (Printer().GetPrinting()) {
    dialog_->SetText(TPrnDlgControl::lbTime, Duration(TickCount() - static_cast<uint64_t>(startTime_)));
    return;
  }
  dialog_->SetTimerEnabled(false);
  DialogClosed();
}

void TPrintDialogTool::CancelPrinting() {
  if (!printingStarted_) return;
  if (dialog_) dialog_->SetTimerEnabled(false);
  DialogClosed();
}

void TPrintDialogTool::DialogClosed() {
  // closing_ lets the rest run once. A second call while the dialog is closing or the message is
  // shown returns here instead of freeing the tool twice.
  if (!printingStarted_ || closing_) return;
  closing_ = true;
  if (dialog_) {
    dialog_->SetTimerEnabled(false);
    dialog_->Close();
  }
  // The closing message is for a job the user started from the dialog and that ran to its end:
  // direct printing stays silent, and so does an aborted job.
  if (!DirectMode && !Printer().GetPrinting() && !Printer().GetAborted()) {
    const std::string elapsed = Duration(TickCount() - static_cast<uint64_t>(startTime_));
    Report(LocalTime(true) + "\n\nUkončen tisk na \"" + PrinterName() + "\"\n\nTrvání: " + elapsed, MsgKind::Information);
  }
  Free();
}

void TPrintDialogTool::FreeDialogAndPreview() {
  dialog_.reset();
  if (TRectEntity* preview = previewDesktop_.get()) {
    // The input is taken off before the preview scene is freed, so the tool does not keep pointing
    // at it.
    if (GetInput() == preview) TTool::SetInput(nullptr);
    preview->Free();
  }
}

void TPrintDialogTool::Destroying() {
  // The dialog was created with a pointer to this tool, so it goes before the base class begins
  // its own teardown.
  dialog_.reset();
  TTool::Destroying();
}

// ---------------------------------------------------------------------------
// TPrint

void TPrint::DoIt() {
  // Checks that there is a screen device to return to and that no other job is running, prints,
  // then restores the interpret and announces the end whether or not the drawing succeeded.
  auto* interpret = dynamic_cast<TInterpret*>(GetInput());
  if (!interpret) return;
  TTool::DoIt();
  TDevice* screen = interpret->GetDevice();
  if (!screen) {
    Report("Není nastaveno zařízení interpretru", MsgKind::Information);
    return;
  }
  if (Printer().GetPrinting()) {
    Report("Dosud se tiskne", MsgKind::Information);
    return;
  }
  TPrintDevice* printer = nullptr;
  try {
    Printer().OutputFileName = OutputFileName;
    printer = TPrintDevice::Create();
  } catch (const std::exception& e) {
    Report(std::string("Problémy s přípravou tisku: ") + e.what(), MsgKind::Information);
    return;
  }
  // Dialogs run during printing, so the interpret or its screen may be gone afterwards. These
  // references are asked again before either is used.
  ElementRef<TDevice> screenRef(screen);
  ElementRef<TInterpret> interpretRef(interpret);
  try {
    interpret->Printing = true;
    AimLikeScreen(printer, screen);
    interpret->Start(printer);
    TElement* input = interpret->GetInput();
    // A desktop takes precedence over a multi-page desktop when the input holds both.
    if (TDesktop* desktop = ChildOf<TDesktop>(input))
      PrintDesktop(interpret, printer, desktop);
    else if (TMultiPageDesktop* multi = ChildOf<TMultiPageDesktop>(input))
      PrintMultiPage(interpret, printer, multi);
    else
      interpret->DoIt();
  } catch (const std::exception& e) {
    // A failure of Abort is swallowed so that the message below still tells the original cause.
    try {
      Printer().Abort();
    } catch (const std::exception&) {
      // Dropped with the device below.
    }
    Report(std::string("Problémy s tiskem: ") + e.what(), MsgKind::Information);
  }
  // Runs after success and failure alike. With the screen gone the device is set to null, because
  // the printer device the interpret still holds is freed next.
  if (TInterpret* i = interpretRef.get()) {
    i->Printing = false;
    if (TDevice* s = screenRef.get())
      i->Start(s);
    else
      i->SetDevice(nullptr);
  }
  printer->Free();
  // A job the printer wrote to a file would otherwise end without a word
  // of where it is. The main window's status line keeps it, and the window
  // printed from says it too, as that window may well cover the main one.
  if (const std::string& file = Printer().GetWrittenFile(); !file.empty() && !Printer().GetPrinting()) {
    const std::string said = "Tisk uložen do souboru " + file;
    PostText(nullptr, MessageCode::StatusText, said);
    if (TInterpret* i = interpretRef.get()) PostTextToOwners(i, MessageCode::StatusText, said);
  }
  if (TInterpret* i = interpretRef.get()) PostToOwners(i, MessageCode::PrintingFinished, nullptr);
  // The job has ended with the printer device: the dialog need not wait
  // for its timer to close.
  if (TPrintDialogTool* tool = watch_.get()) tool->JobWatch();
  // JobWatch may already have freed the tool. If the job is still running, the tool lives on and
  // watches through its timer, so nothing needs to be kept here.
  watch_ = nullptr;
}

void TPrint::PrintDesktop(TInterpret* interpret, TPrintDevice* printer, TRectEntity* desktop) {
  auto* tool = new TPrintDialogTool();
  // The device and the modes must precede SetInput, which creates the layout and reads the printer
  // device while doing so.
  tool->SetPrinterDevice(printer);
  tool->DirectMode = DirectMode;
  tool->OutputFileName = OutputFileName;
  tool->SetInput(desktop);
  tool->DoIt();
  auto* pages = dynamic_cast<TPrintPages*>(tool->GetOutput());
  // No layout means the user cancelled; the job, already open at this point, is dropped.
  if (!pages) {
    tool->Free();
    Printer().Abort();
    return;
  }
  // A desktop drawn in other units than paper metres (millimetres, say) asks
  // at scale 1 for more sheets than any job holds and the layout stays empty;
  // printing it would hand over a blank page as a finished print.
  if (pages->PageCount() == 0) {
    // The scale is read before the tool is freed, since the layout belongs to it. The exception is
    // caught in DoIt, which aborts the job and shows this text.
    const double scale = pages->GetScale();
    tool->Free();
    throw std::runtime_error("plochu nelze v měřítku 1 : " + FloatToStr(scale) + " rozložit na nejvýše " +
                             IntToStr(static_cast<int32_t>(kMaxPages)) + " stran");
  }
  // Cancelling from the dialog frees the tool while sheets are still being drawn. The loop
  // therefore checks the layout before each sheet and the tool before touching its dialog.
  ElementRef<TPrintDialogTool> toolRef(tool);
  ElementRef<TPrintPages> pagesRef(pages);
  if (tool->Dialog()) tool->Dialog()->SetText(TPrnDlgControl::lbStart, LocalTime(false));
  const int32_t count = pages->PageCount();
  const double scale = pages->GetScale();
  for (int32_t i = 0; i < count && pagesRef; ++i) {
    TDrawRectangle* page = pagesRef->GetPage(i);
    if (!page) break;
    if (count > 1 && toolRef && toolRef->Dialog())
      toolRef->Dialog()->SetCaption("Tisk strany č. " + IntToStr(Printer().GetPageNumber()) + " (" +
                                    IntToStr(count) + ")");
    Aim(printer, page->GetCenterX(), page->GetCenterY(), scale);
    // Start follows Aim each time, so that the interpret begins from the projection of the sheet
    // just aimed at.
    interpret->Start(printer);
    interpret->DoIt();
    // Only between sheets: three sheets ask for two new pages, and no blank one ends the job.
    if (i < count - 1) Printer().NewPage();
  }
  if (TPrintPages* p = pagesRef.get()) p->Free();
  // The job ends with the printer device; the watch then closes the dialog.
  if (toolRef) toolRef->SetOutput(nullptr);
  watch_ = toolRef.get();
}

void TPrint::PrintMultiPage(TInterpret* interpret, TPrintDevice* printer, TRectEntity* multiPage) {
  // The cast needs no check because DoIt found this element by its class.
  auto* multi = static_cast<TMultiPageDesktop*>(multiPage);
  std::vector<TDesktop*> desktops;
  for (int i = 0; i < multi->GetCount(); ++i)
    if (auto* d = dynamic_cast<TDesktop*>(multi->GetElement(i))) desktops.push_back(d);
  if (desktops.empty()) return;
  auto* tool = new TPrintDialogTool();
  // Each desktop gets a single sheet. The layout is made for the first desktop, and its scale and
  // position serve the others too.
  tool->OnePage = true;
  tool->SetPrinterDevice(printer);
  tool->DirectMode = DirectMode;
  tool->OutputFileName = OutputFileName;
  tool->SetInput(desktops.front());
  tool->DoIt();
  auto* pages = dynamic_cast<TPrintPages*>(tool->GetOutput());
  if (!pages || !pages->GetPage(0)) {
    tool->Free();
    Printer().Abort();
    return;
  }
  ElementRef<TPrintDialogTool> toolRef(tool);
  std::set<int32_t> only;
  bool onlyListed = false;
  if (IPrintDialog* dialog = tool->Dialog(); dialog && dialog->Down(TPrnDlgControl::rb_OnlyPages)) {
    onlyListed = true;
    const std::string text = dialog->Text(TPrnDlgControl::ed_Pages);
    // Reads a list separated by commas: "1, 3,x" gives 1 and 3. Pieces that are no integer are
    // skipped, so a range like "2-4" selects nothing, and numbers beyond the last desktop match
    // none. The last piece moves from past the end of the text, which ends the loop.
    for (size_t from = 0; from <= text.size();) {
      size_t comma = text.find(',', from);
      if (comma == std::string::npos) comma = text.size();
      int32_t n = 0;
      if (TryStrToInt(TrimSpaces(text.substr(from, comma - from)), n)) only.insert(n);
      from = comma + 1;
    }
  }
  const TDrawRectangle* layout = pages->GetPage(0);
  // How far the sheet's centre lies from the first desktop's centre; the same distance is then
  // applied to the other desktops. It is zero when the layout is centred.
  const double offsetX = layout->GetCenterX() - desktops.front()->GetCenterX();
  const double offsetY = layout->GetCenterY() - desktops.front()->GetCenterY();
  const double scale = pages->GetScale();
  TElement* savedInput = interpret->GetInput();
  const int32_t count = static_cast<int32_t>(desktops.size());
  // An exception here does not reach DoIt, so the job is not aborted and the sheets drawn before
  // it stay in the job.
  try {
    bool first = true;
    for (int32_t k = 0; k < count; ++k) {
      TDesktop* desktop = desktops[k];
      multi->SetActualPage(desktop);
      const int32_t number = k + 1;
      if (onlyListed && !only.contains(number)) continue;
      // A new sheet before every printed desktop but the first, so that
      // skipped desktops leave no empty sheet at the end.
      if (!first) Printer().NewPage();
      first = false;
      if (toolRef && toolRef->Dialog())
        toolRef->Dialog()->SetCaption("Tisk strany č. " + IntToStr(number) + " (" + IntToStr(count) + ")");
      Aim(printer, desktop->GetCenterX() + offsetX, desktop->GetCenterY() + offsetY, scale);
      interpret->SetInput(desktop);
      interpret->Start(printer);
      interpret->DoIt();
    }
  } catch (const std::exception&) {
    // Multi-page printing ends quietly.
  }
  // The loop gave the interpret single desktops as input; it gets the whole input back, also after
  // a failure.
  interpret->SetInput(savedInput);
  if (toolRef) {
    if (TElement* out = toolRef->GetOutput()) {
      // The output is cleared before the layout is freed, so the tool left to watch the job does
      // not refer to it.
      toolRef->SetOutput(nullptr);
      out->Free();
    }
  }
  watch_ = toolRef.get();
}

// ---------------------------------------------------------------------------
// TDynamicPrint

TInterpret* TDynamicPrint::GetInterpret() const { return dynamic_cast<TInterpret*>(GetInput()); }

void TDynamicPrint::SetInterpret(TInterpret* interpret) {
  // Null is ignored, so an interpret once set can't be removed this way.
  if (interpret) SetInput(interpret);
}

void TDynamicPrint::SetBeginDoc(bool) {
  // The title is set before the job begins. A whole job is BeginDoc, then DoIt with NewPage
  // between the sheets, then EndDoc; DoIt refuses to work outside a job.
  Printer().Title = "FENRA RAVELO";
  Printer().BeginDoc();
}

void TDynamicPrint::SetEndDoc(bool) { Printer().EndDoc(); }

void TDynamicPrint::SetNewPage(bool) { Printer().NewPage(); }

// Draws onto the current sheet of the running job. The outcome is left in Error, and no message is
// shown.
void TDynamicPrint::DoIt() {
  Error = kPrinted;
  TInterpret* interpret = GetInterpret();
  if (!interpret) {
    Error = kNoInterpret;
    return;
  }
  TTool::DoIt();
  auto* universal = dynamic_cast<TUniversalInterpret*>(interpret);
  // Tiling is switched on just for this call; the early exit below and the end of the method both
  // switch it off again.
  if (universal) universal->SetTile(Tiled);
  TDevice* screen = interpret->GetDevice();
  if (!screen)
    Error = kNoDevice;
  else if (!Printer().GetPrinting())
    Error = kNoJob;
  if (Error != kPrinted) {
    if (universal) universal->SetTile(false);
    return;
  }
  ElementRef<TInterpret> interpretRef(interpret);
  ElementRef<TDevice> screenRef(screen);
  try {
    // This device joins the job already in progress; beginning and ending the job stay with
    // SetBeginDoc and SetEndDoc.
    Owned<TPrintDevice> printer(TPrintDevice::CreateForRunningJob());
    interpret->Printing = true;
    AimLikeScreen(printer.get(), screen);
    interpret->Start(printer.get());
    // A failure while drawing is caught here, inside the outer block, so that the screen is still
    // restored and the end still announced.
    try {
      if (TDesktop* desktop = ChildOf<TDesktop>(interpret->GetInput())) {
        double scale = 1;
        if (FitToPage) {
          // The larger ratio makes both directions fit: a desktop of 0.42 x 0.20 on paper of 0.21
          // x 0.297 gives max(2, 0.67) = 2. A desktop smaller than the paper gets a scale below 1
          // and is enlarged. Without FitToPage, or without a usable paper size, the scale stays 1.
          const double pw = printer->PhysicalWidth(), ph = printer->PhysicalHeight();
          if (pw > 0 && ph > 0) scale = std::max(desktop->GetWidth() / pw, desktop->GetHeight() / ph);
        }
        // Replaces the aim taken from the screen; input without a desktop keeps that one.
        Aim(printer.get(), desktop->GetCenterX(), desktop->GetCenterY(), scale);
        interpret->Start(printer.get());
      }
      interpret->DoIt();
    } catch (const std::exception&) {
      Error = kDrawingFailed;
    }
    if (TInterpret* i = interpretRef.get()) {
      i->Printing = false;
      if (TDevice* s = screenRef.get())
        i->Start(s);
      else
        i->SetDevice(nullptr);
    }
    // Released only after the interpret has left it, and before the owners hear that printing has
    // finished.
    printer.reset();
    if (TInterpret* i = interpretRef.get()) PostToOwners(i, MessageCode::PrintingFinished, nullptr);
  } catch (const std::exception&) {
    Error = kPrintFailed;
  }
  // Asked through the reference again, as the interpret may have been freed while printing.
  if (auto* u = dynamic_cast<TUniversalInterpret*>(interpretRef.get())) u->SetTile(false);
}

}  // namespace sulka
