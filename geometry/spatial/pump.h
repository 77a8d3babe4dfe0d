#pragma once
// Letting pending window messages run from inside long spatial operations.
// Running the message loop after every element costs more than the work
// itself on large layers, so the loops ask through a throttle that runs it
// only when some time has passed. Even reading the clock costs more than the
// work of one element, so the clock is read only every few calls, and not
// at all by a throttle that is never asked. Where a delivery is part of the
// result (split parts indexed through message 64) the caller runs the loop
// itself.

#include <chrono>

namespace sulka {

class ThrottledPump {
 public:
  // Runs pending messages when at least the interval has passed since the
  // last run through this throttle (or since it was first asked); answers
  // whether it ran them.
  bool Pump() {
    if (++calls_ < kCallsPerLook) return false;
    calls_ = 0;
    return Look();
  }
  // As Pump, with the caller's progress posted just before the messages
  // run: a position posted at every element is shown no sooner and costs a
  // message each.
  template <class Before>
  bool Pump(Before&& before) {
    if (++calls_ < kCallsPerLook) return false;
    calls_ = 0;
    if (!Due()) return false;
    before();
    PumpNow();
    return true;
  }
  // Runs them now and restarts the interval.
  void PumpNow();

  static constexpr std::chrono::milliseconds kInterval{50};
  static constexpr int kCallsPerLook = 16;
  using Clock = std::chrono::steady_clock::time_point (*)();
  // The time every throttle reads; nil for the steady clock. Tests give a
  // clock of their own, so that a run lets messages in without waiting.
  static void SetClock(Clock clock);

 private:
  bool Look();
  // Whether the interval has passed; the first asking only starts it.
  bool Due();
  int calls_ = kCallsPerLook - 1;  // the first call looks at the clock
  bool started_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace sulka
