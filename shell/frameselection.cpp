#include "shell/frameselection.h"

#include <exception>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"
#include "shell/selectedgeometry.h"
#include "ui/inputevents.h"

namespace sulka {

SULKA_DEFINE_CLASS(TFrameSelectionTool, "t_FrameSelectionTool") {}

void TFrameSelectionTool::RegisterCursors() { SetNextCursorName("VYBER"); }

void TFrameSelectionTool::HandleMessage(TFenraMessage*& msg, bool& handled) {
  // The tool codes among the messages the window hands its active tool are
  // the window's, not the tool's.
  if (msg && msg->Message >= CodeOf(MessageCode::None) && msg->Message <= CodeOf(MessageCode::WorkDone) &&
      msg->GetReceiver() != this) {
    handled = false;
    return;
  }
  TFrameTool::HandleMessage(msg, handled);
}

void TFrameSelectionTool::Toggle(TElement* e) {
  TDevice* d = GetDevice();
  if (!d || !e) return;
  Owned<TSelectedGeometryInterpret> highlight(new TSelectedGeometryInterpret());
  highlight->SetInput(e);
  const TDevicePen pen = d->GetPen() ? *d->GetPen() : TDevicePen{};
  try {
    highlight->Start(d);
    highlight->DoIt();
  } catch (const std::exception&) {
    // The highlight is a help only; the picture stays as it was drawn.
  }
  // The window's own drawings copy again.
  d->SetPen(pen);
  highlight->SetDevice(nullptr);
  PostToOwners(this, MessageCode::PictureChanged, nullptr);
}

void TFrameSelectionTool::Show(TElement* frame) {
  // A frame freed meanwhile reads nil here: its highlight cannot be taken
  // away, and the window's next drawing drops it.
  TElement* old = selected_.get();
  if (old && shown_ && old != frame) Toggle(old);
  const bool draw = frame && (frame != old || !shown_);
  selected_ = frame;
  SetOutput(frame);
  shown_ = frame != nullptr;
  if (draw) Toggle(frame);
}

void TFrameSelectionTool::OnMouseDown(TFenraMessage*& msg, bool& handled) {
  auto* e = msg ? msg->As<TFenraMouseEvent>() : nullptr;
  handled = e && e->Button == 0;
}

void TFrameSelectionTool::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  auto* e = msg ? msg->As<TFenraMouseEvent>() : nullptr;
  if (!e || e->Button != 0) {
    handled = false;
    return;
  }
  handled = true;
  TFrameSelector* selector = GetFrameSelector();
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!selector || !p) return;
  // The project may have been opened anew since the last click; the same
  // model keeps the selector's selection.
  selector->RefreshModel();
  double x = 0, y = 0;
  p->PageToModelPoint(e->X, e->Y, x, y);
  selector->X = x;
  selector->Y = y;
  const int32_t self = HandleOf(this);
  selector->DoIt();
  if (!ElementByHandle(self)) return;
  Show(selector->LiveOutput());
}

void TFrameSelectionTool::OnReView(TFenraMessage*& msg, bool& handled) {
  handled = true;
  // A redraw of one element leaves the rest of the picture, the highlight
  // included, as it was.
  if (msg && msg->GetData()) return;
  shown_ = false;
  if (TElement* frame = selected_.get()) {
    Toggle(frame);
    shown_ = true;
  }
}

void TFrameSelectionTool::Deactivate() {
  Show(nullptr);
  TFrameTool::Deactivate();
}

void TFrameSelectionTool::Destroying() {
  selected_ = nullptr;
  TFrameTool::Destroying();
}

void RegisterFrameSelectionModule() { RegisterElementClass(TFrameSelectionTool::StaticClass()); }

}  // namespace sulka
