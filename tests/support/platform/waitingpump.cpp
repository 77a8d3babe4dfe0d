/*
 * Queues tasks from other threads and runs them on the thread that waits.
 */
#include "support/platform/waitingpump.h"

namespace sulka::testing {

WaitingPump::~WaitingPump() {
  std::lock_guard<std::mutex> lock(mutex_);
  tasks_.clear();
}

void WaitingPump::Post(std::unique_ptr<PumpTask> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  cv_.notify_all();
}

void WaitingPump::ProcessMessages() {
  std::deque<std::unique_ptr<PumpTask>> now;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The queue is emptied under the lock but run outside it, so a task may post again; what it
    // posts waits for the next call.
    now.swap(tasks_);
  }
  for (auto& t : now) t->Run();
}

bool WaitingPump::RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    ProcessMessages();
    if (condition()) return true;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!cv_.wait_until(lock, deadline, [&] { return !tasks_.empty(); })) {
      // ProcessMessages takes the same mutex, so it must be free for this last try.
      lock.unlock();
      ProcessMessages();
      return condition();
    }
  }
}

bool WaitingPump::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition runs with the mutex held, so it must not call back into the pump.
  return cv_.wait_for(lock, limit, condition);
}

}  // namespace sulka::testing
