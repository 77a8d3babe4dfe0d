#pragma once
// A message pump a test (or a benchmark) waits on: posted tasks run on the
// waiting thread as they arrive, until a condition holds or the time is up.
// Posting is safe from any thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/ui.h"

namespace sulka::testing {

class WaitingPump : public IMessagePump {
 public:
  ~WaitingPump() override;
  void Post(std::unique_ptr<PumpTask> task) override;
  void ProcessMessages() override;
  // Runs the posted tasks until the condition holds; false when the time
  // ran out first.
  bool RunUntil(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::milliseconds(20000));
  // Waits, running nothing, until the condition holds after a post.
  bool WaitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(20000));

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::unique_ptr<PumpTask>> tasks_;
};

}  // namespace sulka::testing
