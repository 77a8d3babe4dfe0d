/*
 * Keeps a window to one drawing at a time. A restart or close asked for meanwhile sets a flag on
 * the window's tool and breaks the running interpret. Once that is idle, WorkDone or
 * FinishIfStopped calls Finish, which does what the flags ask.
 */
#include "ui/drawingcontrol.h"

#include "core/elements/message.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/universal.h"

namespace sulka {

bool TDrawingControl::Busy() const {
  TInterpret* in = steps_.interpret ? steps_.interpret() : nullptr;
  return in && in->GetBusy();
}

bool TDrawingControl::TryStart() {
  TInterpret* in = steps_.interpret ? steps_.interpret() : nullptr;
  if (!in || !in->GetBusy()) return true;
  window_.SetFlag(TTool::kRestart, true);
  in->SetBreakWork(true);
  return false;
}

bool TDrawingControl::FinishIfStopped() {
  if (Busy() || !(ClosePending() || RestartPending())) return false;
  Finish();
  return true;
}

void TDrawingControl::WorkDone(TFenraMessage* msg) {
  TElement* sender = msg ? msg->GetSender() : nullptr;
  if (!sender || !sender->As<TUniversalInterpret>()) return;
  if (Busy()) return;
  Finish();
}

void TDrawingControl::Close() {
  TInterpret* in = steps_.interpret ? steps_.interpret() : nullptr;
  if (in && in->GetBusy()) {
    window_.SetFlag(kClosePending, true);
    in->SetBreakWork(true);
    return;
  }
  if (steps_.close) steps_.close();
}

void TDrawingControl::Stop() {
  TInterpret* in = steps_.interpret ? steps_.interpret() : nullptr;
  if (in && in->GetBusy()) in->SetBreakWork(true);
}

void TDrawingControl::Finish() {
  // A close wins over a restart asked for as well.
  if (ClosePending()) {
    // The flag is cleared before the step runs, since closing may end the window; nothing here is
    // touched after it.
    window_.SetFlag(kClosePending, false);
    if (steps_.close) steps_.close();
    return;
  }
  if (RestartPending()) {
    window_.SetFlag(TTool::kRestart, false);
    if (steps_.restart) steps_.restart();
    return;
  }
  if (steps_.finished) steps_.finished();
}

}  // namespace sulka
