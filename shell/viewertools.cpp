#include "shell/viewertools.h"

#include <algorithm>
#include <exception>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "geometry/canvas.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "ui/inputevents.h"

namespace sulka {

namespace {

TFenraMouseEvent* MouseEvent(TFenraMessage* msg) { return msg ? msg->As<TFenraMouseEvent>() : nullptr; }

// The window owns the tool through a tool group; what the tool posts to
// its owners reaches the window.
void ReportViewChange(TInterfaceTool* tool, TElement* data) {
  const int32_t self = HandleOf(tool);
  PostToOwners(tool, MessageCode::RedrawRestart, data);
  if (!ElementByHandle(self)) return;
  TDevice* d = tool->GetDevice();
  PostToOwners(tool, MessageCode::ProjectionChanged, d ? d->GetProjection() : nullptr);
}

// A flash tool whose gesture is over gives the window back to the tool it
// was put on top of.
void HandBack(TInterfaceTool* tool) {
  if (!tool->CanBeFlash) return;
  TInterfaceTool* partner = tool->GetFlashTool();
  if (!partner) return;
  const int32_t self = HandleOf(tool);
  const int32_t other = HandleOf(partner);
  MessagePump().ProcessMessages();
  if (!ElementByHandle(self) || !ElementByHandle(other)) return;
  PostToOwners(tool, MessageCode::ActivateImageTool, partner);
}

// The window shows what was drawn on its device's picture.
void Repaint(TInterfaceTool* tool) { PostToOwners(tool, MessageCode::PictureChanged, nullptr); }

void SetPen(TDevice* d, TPenMode mode, TColor color, int32_t width) {
  if (!d) return;
  TDevicePen pen;
  pen.Mode = mode;
  pen.Color = color;
  pen.Width = width;
  pen.Style = TPenStyle::psSolid;
  d->SetPen(pen);
}

// The tool codes (a tool finished, close, work done) among the messages a
// window hands its active tool are the window's, not the tool's.
bool ForTheWindow(TElement* tool, TFenraMessage* msg) {
  return msg && msg->Message >= CodeOf(MessageCode::None) && msg->Message <= CodeOf(MessageCode::WorkDone) &&
         msg->GetReceiver() != tool;
}

}  // namespace

// ---------------------------------------------------------------------------
// TStandardViewer

SULKA_DEFINE_CLASS(TStandardViewer, "t_ViewTools") {}

void TStandardViewer::RegisterCursors() { SetNextCursorName("WAIT"); }

void TStandardViewer::HandleMessage(TFenraMessage*& msg, bool& handled) {
  if (ForTheWindow(this, msg)) {
    handled = false;
    return;
  }
  TInterfaceTool::HandleMessage(msg, handled);
}

void TStandardViewer::DrawBand() {
  TDevice* d = GetDevice();
  // A band that is a single point is not drawn, so a press without a drag
  // leaves nothing on the picture.
  if (!d || (band_[0] == band_[2] && band_[1] == band_[3])) return;
  d->MoveToDev(band_[0], band_[1]);
  d->LineToDev(band_[2], band_[1]);
  d->LineToDev(band_[2], band_[3]);
  d->LineToDev(band_[0], band_[3]);
  d->LineToDev(band_[0], band_[1]);
  shown_ = !shown_;
}

void TStandardViewer::EndBand() {
  TDevice* d = GetDevice();
  if (shown_) {
    // A redraw during the drag may have given the device its copying pen.
    SetPen(d, TPenMode::pmXor, kBandColor, kBandWidth);
    DrawBand();
    Repaint(this);
  }
  shown_ = false;
  SetPen(d, TPenMode::pmCopy, 0, 1);
}

void TStandardViewer::OnKeyDown(TFenraMessage*& msg, bool& handled) {
  auto* k = msg ? msg->As<TFenraKeyEvent>() : nullptr;
  handled = false;
  if (!k) return;
  switch (k->Key) {
    case vk::Escape:
      handled = true;
      PostToOwners(this, MessageCode::StopDrawing, nullptr);
      return;
    case vk::F5: SetScale(GetScale() / 2); break;
    case vk::F6: SetScale(GetScale() * 2); break;
    default: return;
  }
  handled = true;
  ReportViewChange(this, nullptr);
}

void TStandardViewer::OnMouseDown(TFenraMessage*& msg, bool& handled) {
  const int32_t self = HandleOf(this);
  MessagePump().ProcessMessages();
  if (!ElementByHandle(self)) return;
  PostToOwners(this, MessageCode::StopDrawing, nullptr);
  TFenraMouseEvent* e = MouseEvent(msg);
  if (!e || e->Button != 0) {
    handled = false;
    return;
  }
  if (shown_) EndBand();
  band_[0] = band_[2] = e->X;
  band_[1] = band_[3] = e->Y;
  handled = true;
}

void TStandardViewer::OnStartDrag(TFenraMessage*&, bool& handled) {
  MessagePump().ProcessMessages();
  handled = true;
}

void TStandardViewer::OnDragOver(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseEvent(msg);
  TDevice* d = GetDevice();
  if (!e || !d) return;
  SetPen(d, TPenMode::pmXor, kBandColor, kBandWidth);
  TDeviceBrush clear;
  clear.Style = TBrushStyle::bsClear;
  d->SetBrush(clear);
  if (shown_) DrawBand();
  band_[2] = e->X;
  band_[3] = e->Y;
  DrawBand();
  Repaint(this);
}

void TStandardViewer::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  TFenraMouseEvent* e = MouseEvent(msg);
  if (!e || e->Button != 0) {
    handled = false;
    return;
  }
  handled = true;
  EndBand();
  TDevice* d = GetDevice();
  if (TPageProjection* p = d ? d->GetProjection() : nullptr) {
    double x = 0, y = 0;
    p->PageToModelPoint(e->X, e->Y, x, y);
    p->SetCenter({x, y});
  }
  const int32_t self = HandleOf(this);
  ReportViewChange(this, nullptr);
  if (ElementByHandle(self)) HandBack(this);
}

void TStandardViewer::OnEndDrag(TFenraMessage*&, bool& handled) {
  handled = true;
  EndBand();
  TDevice* d = GetDevice();
  // Dragged in any direction: the rectangle's corners are put in order, so
  // the view never turns over. A band with no extent at all leaves the
  // scale (a fit to a point would make it 0); the release recentres.
  const int32_t left = std::min(band_[0], band_[2]), right = std::max(band_[0], band_[2]);
  const int32_t top = std::min(band_[1], band_[3]), bottom = std::max(band_[1], band_[3]);
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (p && (left != right || top != bottom)) {
    TRectRec r;
    p->PageToModelRect(left, top, right, bottom, r);
    p->FitRect(r);
  }
  const int32_t self = HandleOf(this);
  ReportViewChange(this, nullptr);
  if (ElementByHandle(self)) HandBack(this);
}

// ---------------------------------------------------------------------------
// TShiftImage

void TBitmapDeleter::operator()(TBitmap* b) const { delete b; }

SULKA_DEFINE_CLASS(TShiftImage, "t_ShImg") {}

void TShiftImage::RegisterCursors() {
  SetNextCursorName("HANDFLAT");
  SetNextCursorName("HANDGRAB");
}

void TShiftImage::HandleMessage(TFenraMessage*& msg, bool& handled) {
  if (ForTheWindow(this, msg)) {
    handled = false;
    return;
  }
  TInterfaceTool::HandleMessage(msg, handled);
}

void TShiftImage::Destroying() {
  snapshot_.reset();
  TInterfaceTool::Destroying();
}

void TShiftImage::OnStartDrag(TFenraMessage*&, bool& handled) {
  handled = true;
  started_ = false;
  auto* d = GetDevice() ? GetDevice()->As<TImageCanvasDevice>() : nullptr;
  if (!d) return;
  snapshot_.reset();
  T_Page* page = d->GetPage();
  TBitmap* picture = d->GetBitmap();
  if (page && picture) {
    snapshot_.reset(CreateBitmap(page->GetWidth(), page->GetHeight()).release());
    if (snapshot_) snapshot_->Canvas().Draw(0, 0, *picture);
  }
  firstMove_ = true;
  SetCursorIndex(1);
}

void TShiftImage::OnDragOver(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseEvent(msg);
  if (!e) return;
  // The start is taken on any device, so that the drop pans by what was
  // dragged; only the picture device shows the picture moving.
  if (!started_ || firstMove_) {
    firstMove_ = false;
    started_ = true;
    startX_ = e->X;
    startY_ = e->Y;
    return;
  }
  auto* d = GetDevice() ? GetDevice()->As<TImageCanvasDevice>() : nullptr;
  TCanvas* canvas = d ? d->GetHandle() : nullptr;
  T_Page* page = d ? d->GetPage() : nullptr;
  if (canvas && page && snapshot_) {
    const int32_t w = page->GetWidth(), h = page->GetHeight();
    const int32_t dx = e->X - startX_, dy = e->Y - startY_;
    TDeviceBrush brush;
    brush.Color = page->Color;
    brush.Style = TBrushStyle::bsSolid;
    d->SetBrush(brush);
    // What the moved picture uncovers takes the page colour: a strip of
    // the full height beside it, then one of the full width above or
    // below it. Filling all of it at each move gives what filling only
    // the part the last step uncovered would, whichever way it went.
    if (dx > 0) canvas->FillRect({0, 0, dx, h});
    else if (dx < 0) canvas->FillRect({w + dx, 0, w, h});
    if (dy > 0) canvas->FillRect({0, 0, w, dy});
    else if (dy < 0) canvas->FillRect({0, h + dy, w, h});
    d->DrawDev(dx, dy, snapshot_.get());
    Repaint(this);
  }
}

void TShiftImage::OnDragDrop(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseEvent(msg);
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (e && p && started_) {
    // Page rows grow downwards, model Y upwards.
    const double dx = p->PageToModelLength(e->X - startX_);
    const double dy = p->PageToModelLength(e->Y - startY_);
    p->SetCenter({p->GetCenter_X() - dx, p->GetCenter_Y() + dy});
  }
  started_ = false;
  const int32_t self = HandleOf(this);
  if (CanBeFlash)
    if (TInterfaceTool* partner = GetFlashTool()) partner->ViewChanged();
  if (!ElementByHandle(self)) return;
  ReportViewChange(this, GetInput());
}

void TShiftImage::OnEndDrag(TFenraMessage*&, bool& handled) {
  handled = true;
  snapshot_.reset();
  started_ = false;
  firstMove_ = false;
  const int32_t self = HandleOf(this);
  SetCursorIndex(0);
  if (ElementByHandle(self)) HandBack(this);
}

// ---------------------------------------------------------------------------
// TTestControlTool

SULKA_DEFINE_CLASS(TTestControlTool, "t_GraphicFormControls") {
  b.String<&TTestControlTool::GetText, &TTestControlTool::SetText>("Text");
}

void TTestControlTool::CreateControl() {
  IControl* bar = WidgetFactory().CreateControl(ControlKind::Panel, "TB", nullptr);
  if (!bar) return;
  bar->SetBounds(0, 0, 245, 22);
  constexpr int32_t kHeight = 22;
  CreateControlAt(ControlKind::Edit, "Ex", bar, 20, (kHeight - 15) / 2, 100, 15);
  if (IControl* lx = CreateControlAt(ControlKind::Label, "Lx", bar, 0, (kHeight - 13) / 2, 20, 13))
    lx->SetCaption(" X: ");
  CreateControlAt(ControlKind::Edit, "Ey", bar, 140, (kHeight - 8) / 2, 100, 8);
  if (IControl* ly = CreateControlAt(ControlKind::Label, "Ly", bar, 120, (kHeight - 13) / 2, 20, 13))
    ly->SetCaption(" Y: ");
  SetControl(bar);
}

void RegisterViewerToolsModule() {
  RegisterElementClass(TStandardViewer::StaticClass());
  RegisterElementClass(TShiftImage::StaticClass());
  RegisterElementClass(TTestControlTool::StaticClass());
}

}  // namespace sulka
