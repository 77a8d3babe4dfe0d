#pragma once
// Long work the user may stop: while it runs, the program shows what it
// does, how far it got and a "Storno" button. The work asks Stopped()
// between its steps, each short enough for a stop to take effect within a
// second, and calls End however it ends. Without the service (batch runs,
// most tests) nothing shows and nothing stops the work.

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/services.h"

namespace sulka {

class IWorkProgress {
 public:
  virtual ~IWorkProgress() = default;
  // Shows the window; stop runs once, at the moment the user asks to stop
  // (from the event that asked), so that work busy elsewhere can be told.
  virtual void Begin(std::string_view title, std::function<void()> stop) = 0;
  // How far the work got (done of total) and what it does now.
  virtual void Step(int64_t done, int64_t total, std::string_view text) = 0;
  // Lets the window's events run; true once the user asked to stop.
  virtual bool Stopped() = 0;
  virtual void End() = 0;
};

struct WorkProgressService {
  using Value = IWorkProgress*;
  static constexpr std::string_view kName = "WorkProgress";
};

// The installed one, or nullptr.
inline IWorkProgress* WorkProgress() { return Services().Get<WorkProgressService>(); }

}  // namespace sulka
