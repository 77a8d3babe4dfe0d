#pragma once
// What every window that draws its input through an interpret shares: a
// redraw or a close asked for while a drawing runs stops that drawing and is
// done once it has stopped.
//
// A drawing ends in one of two ways. One that ran to its end posts "work
// done" (message 3) from its last pass, and the window passes it to
// WorkDone. One that was stopped posts nothing; the window's own drawing
// call returns, and FinishIfStopped does there what was asked for meanwhile.
// Windows that waited for message 3 alone never closed and never redrew
// after a stopped drawing.
//
// The state lives in the window tool's flags, where scripts read it (a
// restart asked for is the tool's restart bit, so its BreakWork reads true).

#include <cstdint>
#include <functional>

#include "core/tools/tool.h"

namespace sulka {

class TInterpret;
class TFenraMessage;

class TDrawingControl {
 public:
  // The tool flag bit of a close asked for while drawing.
  static constexpr uint16_t kClosePending = TTool::kReserved;

  // What the window does at each step.
  struct Steps {
    // The interpret that draws; nil while the window has none.
    std::function<TInterpret*()> interpret;
    // Ends the window and closes the tool.
    std::function<void()> close;
    // Asks for the drawing again; posts, never draws at once.
    std::function<void()> restart;
    // A drawing ran to its end and nothing was asked for meanwhile.
    std::function<void()> finished;
  };

  TDrawingControl(TTool& window, Steps steps) : window_(window), steps_(std::move(steps)) {}
  TDrawingControl(const TDrawingControl&) = delete;
  TDrawingControl& operator=(const TDrawingControl&) = delete;

  // Before a drawing: true when the window may draw now. While a drawing
  // runs, that one is stopped and drawn again once it has stopped (false).
  bool TryStart();
  // After the window's drawing call has returned: when the drawing was
  // stopped and a close or a redraw was asked for meanwhile, does it now and
  // answers true (the tool may be gone then); otherwise false, and the
  // window goes on as after any drawing.
  bool FinishIfStopped();
  // Message 3. Only the universal interpret's counts; one sent by a pass
  // while later passes still draw waits for the last.
  void WorkDone(TFenraMessage* msg);
  // At once while idle; otherwise the drawing stops and the close follows.
  void Close();
  // Stops a running drawing; nothing is asked for afterwards.
  void Stop();

  bool Busy() const;
  bool ClosePending() const { return window_.Flag(kClosePending); }
  bool RestartPending() const { return window_.Flag(TTool::kRestart); }

 private:
  // Does what a drawing's end leaves to do: the close first, else the
  // restart, else the window's own follow-up.
  void Finish();

  TTool& window_;
  Steps steps_;
};

}  // namespace sulka
