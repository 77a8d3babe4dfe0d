#include "render/layout/desktopinterprets.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include "core/base/fileio.h"
#include "core/base/linereader.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "core/files/objectloader.h"
#include "geometry/canvas.h"
#include "platform/ui.h"
#include "render/layout/desktop.h"
#include "render/drawing/device.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/rasterinterpret.h"
#include "exchange/raster/rasters.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/universal.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "R_DesktopInterprets";
constexpr TColor kHandleColour = 0x808080;
constexpr TColor kViewPenColour = 0xC0C0C0;
constexpr int32_t kHandleHalf = 5;

bool BoxesMeet(const TRectRec& a, const TRectRec& b) {
  return a.MinX <= b.MaxX && a.MaxX >= b.MinX && a.MinY <= b.MaxY && a.MaxY >= b.MinY;
}

TRectRec BoxOf(const TRectEntity* r) { return {r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY()}; }

// The picture element classes belong to the data-exchange side; they are
// looked up by name so that pictures draw as soon as those classes exist.
bool IsPictureElement(const TElement* e) {
  if (!e) return false;
  const std::string& name = e->ClassType().Name;
  return name == "TGraphicFileElement" || name == "TBMPFileElement";
}

bool IsPictureOrDerived(const TElement* e) {
  for (const ElementClass* c = e ? &e->ClassType() : nullptr; c; c = c->Parent)
    if (c->Name == "TGraphicFileElement" || c->Name == "TBMPFileElement") return true;
  return false;
}

// A font whose character cell is the given number of pixels high on the
// canvas; the size is in points.
void SetFontPixelHeight(TCanvasFont& font, int32_t pixels) {
  const int32_t ppi = std::max(font.PixelsPerInch, 1);
  font.Size = std::max<int32_t>(1, static_cast<int32_t>(std::lround(std::abs(pixels) * 72.0 / ppi)));
}
}  // namespace

std::unique_ptr<TBitmap> ReadPictureFile(const std::string& path) {
  PictureReader reader = Services().Get<PictureReaderService>();
  if (!reader) return nullptr;
  try {
    return reader(path);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Text blocks

SULKA_DEFINE_CLASS(TTextBlock, kUnit) {
  using C = TTextBlock;
  b.Float<&C::LineHeight, &C::LineHeight>("LineHeight");
  b.Float<&C::TextHeight, &C::TextHeight>("TextHeight");
  b.String<&C::GetFileName, &C::SetFileName>("FileName");
  // The list is kept as the block's child, and an object file holds it so.
  b.Object<TStringListElement, &C::GetLines, &C::SetLines>("Lines").Never();
  b.Object<TStringListElement, nullptr, &C::SetLinesPlus>("LinesPlus").Never();
  b.Integer<&C::GetLinesCount>("LinesCount").Never();
  b.String<&C::Delimiter, &C::Delimiter>("Delimiter");
  b.Boolean<&C::GetSorted, &C::SetSorted>("Sorted");
}

TTextBlock::TTextBlock() = default;

void TTextBlock::SetFileName(const std::string& name) {
  fileName_ = name;
  // A block read from an object file keeps the lines it was saved with.
  if (AssigningFromObjectFile()) return;
  try {
    const std::string path = ResolvePath(name);
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return;
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return;
    Owned<TStringListElement> lines(new TStringListElement());
    for (const std::string& line : SplitLines(Cp1250ToUtf8(bytes))) lines->SetNextValue(line);
    SetLines(lines.release());
  } catch (const std::exception&) {
    // The block keeps the lines it had.
  }
}

TStringListElement* TTextBlock::GetLines() {
  if (!FindLines()) {
    auto* list = new TStringListElement();
    lines_ = list;
    SetNextElement(list);
  }
  return lines_.get();
}

void TTextBlock::SetLines(TStringListElement* lines) {
  TStringListElement* old = FindLines();
  if (old == lines) return;
  if (old) FreeElement(old);
  lines_ = lines;
  if (lines) {
    SetNextElement(lines);
    SortLines();
  }
}

void TTextBlock::SetLinesPlus(TStringListElement* plus) {
  TStringListElement* lines = FindLines();
  if (!lines || !plus || plus->GetCount() != lines->GetCount()) return;
  for (int i = 0; i < lines->GetCount(); ++i) lines->SetValue(i, lines->GetValue(i) + Delimiter + plus->GetValue(i));
}

int32_t TTextBlock::GetLinesCount() const {
  TStringListElement* lines = const_cast<TTextBlock*>(this)->FindLines();
  return lines ? lines->GetCount() : 0;
}

TStringListElement* TTextBlock::FindLines() {
  if (!lines_.get())
    for (int i = 0; i < GetCount(); ++i)
      if (auto* list = GetElement(i) ? GetElement(i)->As<TStringListElement>() : nullptr) {
        lines_ = list;
        break;
      }
  return lines_.get();
}

void TTextBlock::SetSorted(bool v) {
  sorted_ = v;
  SortLines();
}

void TTextBlock::SortLines() {
  TStringListElement* lines = FindLines();
  if (!sorted_ || !lines) return;
  std::vector<std::string> texts = LineTexts();
  std::stable_sort(texts.begin(), texts.end(),
                   [](const std::string& a, const std::string& b) { return CompareTextLocale(a, b) < 0; });
  for (int i = 0; i < lines->GetCount(); ++i) lines->SetValue(i, texts[static_cast<size_t>(i)]);
}

std::vector<std::string> TTextBlock::LineTexts() const {
  std::vector<std::string> out;
  if (TStringListElement* lines = const_cast<TTextBlock*>(this)->FindLines())
    for (int i = 0; i < lines->GetCount(); ++i) out.push_back(lines->GetValue(i));
  return out;
}

// ---------------------------------------------------------------------------
// The desktop interpret

SULKA_DEFINE_CLASS(TDesktopInterpret, kUnit) {}
SULKA_DEFINE_CLASS(TSelectedElementInterpret, kUnit) {}
SULKA_DEFINE_CLASS(TDrawRectInterpret, kUnit) {}
SULKA_DEFINE_CLASS(TViewInterpret, kUnit) {
  using C = TViewInterpret;
  b.Object<TInterpretScript, &C::GetInterpretScript, &C::SetInterpretScript>("InterpretScript").Never();
  b.Object<TUniversalInterpret, &C::GetInterpret>("Interpret").Never();
}
SULKA_DEFINE_CLASS(TTextInterpret, kUnit) {}
SULKA_DEFINE_CLASS(TTextBlockInterpret, kUnit) {}
SULKA_DEFINE_CLASS(TFileInterpret, kUnit) {}
SULKA_DEFINE_CLASS(TBMPFileInterpret, kUnit) {}

void RegisterDesktopInterpretModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TTextBlock::StaticClass());
  RegisterElementClass(TDesktopInterpret::StaticClass());
  RegisterElementClass(TDrawRectInterpret::StaticClass());
  RegisterElementClass(TViewInterpret::StaticClass());
}

TDesktopInterpret::TDesktopInterpret() { InitInterpret(); }

void TDesktopInterpret::InitInterpret() {
  SetNextSubInterpret(new TSelectedElementInterpret());
  SetNextSubInterpret(new TDrawRectInterpret());
  SetNextSubInterpret(new TViewInterpret());
  SetNextSubInterpret(new TTextInterpret());
  SetNextSubInterpret(new TTextBlockInterpret());
  // Rasters switched off for the program (option RASTER) are not drawn on
  // desktops either.
  if (RastersOn()) SetNextSubInterpret(new TRasterInterpret());
  SetNextSubInterpret(new TBMPFileInterpret());
}

bool TDesktopInterpret::IsItsClass(TElement* e) { return e && e->Is<TDesktop>(); }

bool TDesktopInterpret::QProcessBefore(TElement* e) {
  return e && (e->Is<TSelectedElement>() || e->Is<TDrawRectangle>() || e->Is<TText>() || e->Is<TView>() ||
               IsPictureOrDerived(e));
}

bool TDesktopInterpret::QGoInside(TElement* e) {
  return e && e->AsEntity() != nullptr && !e->Is<TView>() && !e->Is<TText>();
}

void TDesktopInterpret::Process(TElement* e) {
  auto* desktop = e ? e->As<TDesktop>() : nullptr;
  if (!desktop) {
    TInterpret::Process(e);
    return;
  }
  TDevice* d = GetDevice();
  if (!d) return;
  d->SetBrush(TDeviceBrush{desktop->BrushColor, desktop->BrushStyle});
  TDevicePen pen = d->GetPen() ? *d->GetPen() : TDevicePen{};
  pen.Style = desktop->PenStyle;
  pen.Color = desktop->PenColor;
  d->SetPen(pen);
  d->SetPenWidth(desktop->PenWidth);
  d->Rectangle(desktop->GetMinX(), desktop->GetMinY(), desktop->GetMaxX(), desktop->GetMaxY());
}

void TDesktopInterpret::DoIt() {
  MessagePump().ProcessMessages();
  TInterpret::DoIt();
}

// ---------------------------------------------------------------------------
// Selection marks and drawn rectangles

bool TSelectedElementInterpret::IsItsClass(TElement* e) { return e && e->Is<TSelectedElement>(); }

void TSelectedElementInterpret::Process(TElement* e) {
  auto* mark = e ? e->As<TSelectedElement>() : nullptr;
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!mark || !p) return;
  d->SetPen(TDevicePen{kHandleColour, 1, TPenStyle::psSolid});
  d->SetBrush(TDeviceBrush{0, TBrushStyle::bsSolid});
  TCanvas* canvas = d->GetHandle();
  if (!canvas) return;
  const TPixelRect r = p->ModelToPageRect(mark->GetMinX(), mark->GetMinY(), mark->GetMaxX(), mark->GetMaxY());
  const int32_t midX = r.Left + (r.Right - r.Left) / 2;
  const int32_t midY = r.Top + (r.Bottom - r.Top) / 2;
  const TPixelPoint handles[] = {{r.Left, r.Top},    {r.Right, r.Top}, {r.Left, r.Bottom}, {r.Right, r.Bottom},
                                 {midX, r.Top},      {midX, r.Bottom}, {r.Left, midY},     {r.Right, midY}};
  for (const TPixelPoint& h : handles)
    canvas->Rectangle({h.X - kHandleHalf, h.Y - kHandleHalf, h.X + kHandleHalf, h.Y + kHandleHalf});
}

bool TDrawRectInterpret::IsItsClass(TElement* e) { return e && e->Is<TDrawRectangle>(); }

void TDrawRectInterpret::Process(TElement* e) {
  auto* r = e ? e->As<TDrawRectangle>() : nullptr;
  TDevice* d = GetDevice();
  if (!r || !d) return;
  TDevicePen pen = d->GetPen() ? *d->GetPen() : TDevicePen{};
  pen.Color = r->PenColor;
  pen.Style = r->PenStyle;
  d->SetPen(pen);
  d->SetPenWidth(r->PenWidth);
  d->SetBrush(TDeviceBrush{r->BrushColor, r->BrushStyle});
  d->Rectangle(r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY());
}

// ---------------------------------------------------------------------------
// Views

TUniversalInterpret* TViewInterpret::GetInterpret() {
  if (!inner_.get()) {
    auto* inner = new TUniversalInterpret();
    inner_ = inner;
    SetNextSubInterpret(inner);
  }
  return inner_.get();
}

TInterpretScript* TViewInterpret::GetInterpretScript() {
  TUniversalInterpret* inner = GetInterpret();
  if (!inner->GetScript()) {
    Owned<TUniversalMavelScriptCreator> creator(new TUniversalMavelScriptCreator());
    creator->DoIt();
    if (auto* script = creator->GetOutput() ? creator->GetOutput()->As<TInterpretScript>() : nullptr)
      inner->SetScript(script);
  }
  return inner->GetScript();
}

void TViewInterpret::SetInterpretScript(TElement* script) {
  if (auto* s = script ? script->As<TInterpretScript>() : nullptr) GetInterpret()->SetScript(s);
}

bool TViewInterpret::IsItsClass(TElement* e) { return e && e->Is<TView>(); }

bool TViewInterpret::QGoInside(TElement* e) {
  return e && e->AsEntity() != nullptr && !e->Is<TView>() && !e->Is<TText>();
}

void TViewInterpret::Process(TElement* e) {
  auto* view = e ? e->As<TView>() : nullptr;
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  T_Page* page = d ? d->GetPage() : nullptr;
  if (!view || !p || !page) return;
  d->SetBrush(TDeviceBrush{0xFFFFFF, TBrushStyle::bsSolid});
  d->SetPen(TDevicePen{kViewPenColour, 1, TPenStyle::psDot});

  // What the view changes on the page and its projection, put back below.
  const TPixelRect savedDrawRect = page->DrawRect;
  const bool savedUseDrawRect = page->UseDrawRect;
  const bool savedCenterOnDrawRect = page->CenterOnDrawRect;
  const double savedAngle = p->GetAngle();
  const double savedRotateX = p->GetRotateCenter_X(), savedRotateY = p->GetRotateCenter_Y();
  const TPointRec savedCenter{p->GetCenter_X(), p->GetCenter_Y()};
  const double savedScale = p->GetScale();
  const double savedVirtualScale = p->GetVirtualScale();
  const auto restore = [&] {
    page->DrawRect = savedDrawRect;
    page->UseDrawRect = savedUseDrawRect;
    page->CenterOnDrawRect = savedCenterOnDrawRect;
    p->Recalculate(savedCenter, page, savedScale);
    p->SetAngle(savedAngle);
    p->SetRotateCenter_X(savedRotateX);
    p->SetRotateCenter_Y(savedRotateY);
    p->SetVirtualScale(savedVirtualScale);
  };

  TRectRec visible;
  p->GetDrawModelRect(visible);
  const TRectRec box = BoxOf(view);
  if (!BoxesMeet(box, visible)) return;
  const TRectRec shown{std::max(box.MinX, visible.MinX), std::max(box.MinY, visible.MinY),
                       std::min(box.MaxX, visible.MaxX), std::min(box.MaxY, visible.MaxY)};
  const TPixelRect shownPixels = p->ModelToPageRect(shown.MinX, shown.MinY, shown.MaxX, shown.MaxY);
  const TPagePoint mid = p->ModelToPagePoint((shown.MinX + shown.MaxX) / 2, (shown.MinY + shown.MaxY) / 2);

  try {
    page->DrawRect = p->ModelToPageRect(box.MinX, box.MinY, box.MaxX, box.MaxY);
    page->UseDrawRect = true;
    page->CenterOnDrawRect = true;

    GetInterpretScript();
    TUniversalInterpret* inner = GetInterpret();
    inner->Printing = Printing;
    inner->SetInput(view->GetModel());

    // The view's centre is brought up to date (it may follow another view).
    TViewProjection* vp = view->GetProjection();
    view->SetModelCenterX(view->GetModelCenterX());
    view->SetModelCenterY(view->GetModelCenterY());
    const double scale = vp->GetScale() * savedScale;
    p->Recalculate({vp->GetCenter_X(), vp->GetCenter_Y()}, page, scale);
    p->SetAngle(vp->GetAngle());
    p->SetRotateCenter_X(vp->GetRotateCenter_X());
    p->SetRotateCenter_Y(vp->GetRotateCenter_Y());
    p->SetVirtualScale(vp->GetVirtualScale());

    // Drawing is limited to the visible part of the view, which keeps the
    // model point it showed at its middle.
    double mx = 0, my = 0;
    p->PageToModelPoint(static_cast<double>(mid.X), static_cast<double>(mid.Y), mx, my);
    page->DrawRect = shownPixels;
    p->Recalculate({mx, my}, page, scale);

    if (inner->GetInput()) {
      inner->Start(d);
      inner->DoIt();
      inner->Finish();
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// ---------------------------------------------------------------------------
// Texts and text blocks

bool TTextInterpret::IsItsClass(TElement* e) { return e && e->Is<TText>(); }

void TTextInterpret::Process(TElement* e) {
  auto* t = e ? e->As<TText>() : nullptr;
  TDevice* d = GetDevice();
  if (!t || !d) return;
  if (auto* canvasDevice = dynamic_cast<TCanvasDevice*>(d); canvasDevice && canvasDevice->GetCanvas()) {
    TCanvasFont font = canvasDevice->GetCanvas()->Font;
    const double height = t->GetMaxY() - t->GetMinY();
    if (height != 0) {
      const int32_t h = d->GetProjection() ? d->GetProjection()->ModelToPageLength(height) : 0;
      if (std::abs(h) < 2) return;
      SetFontPixelHeight(font, h);
    }
    font.Name = t->FontName;
    font.Color = t->Color;
    font.Style = t->FontStyle;
    d->SetFont(font);
    d->SetFontAngle(t->Orientation);
  }
  d->TextOut(t->Text, t->GetMinX(), t->GetMaxY());
}

bool TTextBlockInterpret::IsItsClass(TElement* e) { return e && e->Is<TTextBlock>(); }

void TTextBlockInterpret::Process(TElement* e) {
  auto* block = e ? e->As<TTextBlock>() : nullptr;
  TDevice* d = GetDevice();
  if (!block || !d || block->GetLinesCount() < 1) return;
  if (auto* canvasDevice = dynamic_cast<TCanvasDevice*>(d); canvasDevice && canvasDevice->GetCanvas()) {
    TCanvasFont font = canvasDevice->GetCanvas()->Font;
    if (block->TextHeight != 0 && d->GetProjection())
      SetFontPixelHeight(font, d->GetProjection()->ModelToPageLength(block->TextHeight));
    font.Name = block->FontName;
    font.Color = block->Color;
    font.Style = block->FontStyle;
    d->SetFont(font);
    d->SetFontAngle(0);
  }
  double y = block->GetMaxY();
  for (const std::string& line : block->LineTexts()) {
    if (block->GetMinY() > y) break;
    d->TextOut(line, block->GetMinX(), y);
    y -= block->LineHeight;
  }
}

// ---------------------------------------------------------------------------
// Pictures

bool TBMPFileInterpret::IsItsClass(TElement* e) { return IsPictureElement(e); }

void TBMPFileInterpret::Process(TElement* e) {
  auto* g = e && IsPictureElement(e) ? e->As<TRectEntity>() : nullptr;
  auto* d = dynamic_cast<TCanvasDevice*>(GetDevice());
  if (!g || !d) return;
  const std::string name = GetPropTextByName(g, "FileName");
  const std::string path = ResolvePath(name);
  std::error_code ec;
  if (name.empty() || !std::filesystem::is_regular_file(path, ec)) {
    PostText(this, MessageCode::ProtocolText, "Soubor nenalezen: " + name);
    return;
  }
  std::unique_ptr<TBitmap> picture = ReadPictureFile(path);
  MessagePump().ProcessMessages();
  if (!picture) {
    PostText(this, MessageCode::ProtocolText, "Obrázek nelze načíst: " + name);
    return;
  }
  const double width = g->GetMaxX() - g->GetMinX(), height = g->GetMaxY() - g->GetMinY();
  if (height > 0 && width > 0)
    d->StretchDraw(0, 0, g->GetMinX(), g->GetMaxY(), width, height, 0, 0, picture.get());
  else
    d->Draw(picture.get(), g->GetMinX(), g->GetMaxY());
}

}  // namespace sulka
