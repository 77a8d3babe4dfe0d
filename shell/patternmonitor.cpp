#include "shell/patternmonitor.h"

#include <exception>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "render/drawing/device.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/universal.h"
#include "shell/graphicform.h"
#include "shell/selectedgeometry.h"

namespace sulka {

SULKA_DEFINE_CLASS(TPatternMonitor, "t_PatternMonitor") {
  b.Object<TElement, &TPatternMonitor::GetElement, &TPatternMonitor::SetElement>("Element");
}

bool TPatternMonitor::Drawing(TGraphicForm* w) const {
  TInterpret* in = w->GetInterpret();
  return awaiting_ || (in && in->GetBusy());
}

void TPatternMonitor::Toggle(TGraphicForm* w, TElement* e) {
  TDevice* d = w->GetDevice();
  if (!d || !e) return;
  Owned<TSelectedGeometryInterpret> hatch(new TSelectedGeometryInterpret());
  hatch->SetInput(e);
  const TDevicePen pen = d->GetPen() ? *d->GetPen() : TDevicePen{};
  try {
    hatch->Start(d);
    hatch->DoIt();
  } catch (const std::exception&) {
    // The hatch is a help only; the map stays as it was drawn.
  }
  // The window's own drawings copy again.
  d->SetPen(pen);
  hatch->SetDevice(nullptr);
  // Shown at once: a message to the window could be taken by its active
  // tool on the way.
  bool handled = false;
  TFenraMessage* none = nullptr;
  w->OnRefreshImage(none, handled);
}

void TPatternMonitor::SetElement(TElement* e) {
  TGraphicForm* w = window_.get();
  TElement* old = element_.get();
  if (old == e && shown_) return;
  const bool now = w && !Drawing(w);
  // The old hatch goes while the picture still holds it; one a drawing
  // runs over now is painted over by it.
  if (now && old && shown_) Toggle(w, old);
  element_ = e;
  shown_ = false;
  if (!e) return;
  if (!now) {
    // The drawing that runs ends with the hatch.
    awaiting_ = true;
    return;
  }
  Toggle(w, e);
  shown_ = true;
}

void TPatternMonitor::HandleMessage(TFenraMessage*& msg, bool& handled) {
  handled = false;
  if (!msg) return;
  // Every message it sees is the window's: the monitor knows its window by
  // them (a tool does not know the technologies that hold it).
  TElement* receiver = msg->GetReceiver();
  TGraphicForm* w = receiver ? receiver->As<TGraphicForm>() : nullptr;
  if (!w) return;
  window_ = w;
  if (msg->Message == CodeOf(MessageCode::Redraw)) {
    // A redraw of one element leaves the rest of the picture, the hatch
    // included, as it was.
    if (!msg->GetData()) awaiting_ = true;
    return;
  }
  if (msg->Message != CodeOf(MessageCode::WorkDone) || !awaiting_) return;
  // Only the end of the window's whole drawing counts: a pass that later
  // passes follow, and a drawing the window starts again at once, leave
  // the hatch to the drawing still to come.
  TElement* sender = msg->GetSender();
  TInterpret* in = w->GetInterpret();
  if (!sender || !sender->As<TUniversalInterpret>() || sender != in) return;
  if (in->GetBusy() || w->Flag(TTool::kRestart)) return;
  awaiting_ = false;
  shown_ = false;
  if (TElement* e = element_.get()) {
    Toggle(w, e);
    shown_ = true;
  }
}

void TPatternMonitor::Destroying() {
  element_ = nullptr;
  window_ = nullptr;
  TTool::Destroying();
}

void RegisterPatternMonitorModule() { RegisterElementClass(TPatternMonitor::StaticClass()); }

}  // namespace sulka
