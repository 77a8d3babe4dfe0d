/*
 * Times each throttle's runs of the message loop against one clock shared by all throttles.
 */
#include "geometry/spatial/pump.h"

#include "platform/ui.h"

namespace sulka {

namespace {
ThrottledPump::Clock g_clock = nullptr;
std::chrono::steady_clock::time_point Now() { return g_clock ? g_clock() : std::chrono::steady_clock::now(); }
}  // namespace

void ThrottledPump::SetClock(Clock clock) { g_clock = clock; }

bool ThrottledPump::Due() {
  const auto now = Now();
  if (!started_) {
    started_ = true;
    last_ = now;
    return false;
  }
  return now - last_ >= kInterval;
}

bool ThrottledPump::Look() {
  if (!Due()) return false;
  MessagePump().ProcessMessages();
  // Read again after the messages: if they took 80 ms, Due still waits a full 50 ms from their
  // end.
  last_ = Now();
  return true;
}

void ThrottledPump::PumpNow() {
  MessagePump().ProcessMessages();
  started_ = true;
  last_ = Now();
}

}  // namespace sulka
