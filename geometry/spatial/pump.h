#pragma once
// Letting pending window messages run from inside long spatial operations.
// Running the message loop after every element costs more than the work
// itself on large layers, so the loops ask through a throttle that runs it
// only when some time has passed. Where a delivery is part of the result
// (split parts indexed through message 64) the caller runs the loop itself.

#include <chrono>

namespace sulka {

class ThrottledPump {
 public:
  // Runs pending messages when at least the interval has passed since the
  // last run through this throttle (or since it was made); answers whether
  // it ran them.
  bool Pump();
  // Runs them now and restarts the interval.
  void PumpNow();

  static constexpr std::chrono::milliseconds kInterval{50};

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace sulka
