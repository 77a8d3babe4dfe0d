#pragma once
// Tools that take work off the caller's way: TFree_ frees an element tree on
// a worker thread, TZOF_ runs a script file later, between the main thread's
// messages. Both return at once; the end of each job is announced on the
// main thread with the box " Thread end!".
//
// The model and the windows belong to the main thread. TFree_ therefore
// unlinks its element there and hands the worker only a tree that nothing
// outside it holds and that holds no window, control or device (classes
// say so in their record, `FreedOnMainThread`); any other tree is freed on
// the main thread instead, as the next message. What goes wrong on the
// worker is reported on the main thread, before the notice. A script works
// on the model, so TZOF_ runs it on the main thread as a posted job.

#include <string>

#include "core/tools/tool.h"

namespace sulka {

// Frees its Input (the tool forgets it at once).
class TFree_ : public TTool {
  SULKA_CLASS(TFree_, TTool)
 public:
  TFree_() = default;
  void DoIt() override;
};

// Runs the script file FileName (expanded against the current folder)
// through a new command-script interpreter.
class TZOF_ : public TTool {
  SULKA_CLASS(TZOF_, TTool)
 public:
  TZOF_() = default;
  std::string FileName;
  void DoIt() override;
  std::string GetArgumentName(int) override { return "FileName"; }
};

// The text of the notice shown when a job of these tools has ended.
inline constexpr const char* kThreadEndText = " Thread end!";
// How a failure that stopped a worker's freeing begins.
inline constexpr const char* kFreeFailedText = "Prvky se na pozadí nepodařilo uvolnit: ";

// Waits until every worker thread of TFree_ has finished (shut-down, tests).
// Their notices are posted by then but run with the next messages.
void WaitForBackgroundThreads();

void RegisterThreadToolModule();

}  // namespace sulka
