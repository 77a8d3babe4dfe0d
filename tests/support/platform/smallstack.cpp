/*
 * Runs a piece of work on a thread with a limited stack, waits for it and passes its exception on
 * to the caller.
 */
#include "support/platform/smallstack.h"

#include <pthread.h>

#include <exception>
#include <stdexcept>
#include <string>

namespace sulka::testing {
namespace {
// Lives on the caller's stack, which holds because RunOnSmallStack joins the thread before it
// returns.
struct Job {
  const std::function<void()>* work;
  std::exception_ptr failure;
};

void* RunJob(void* arg) {
  auto* job = static_cast<Job*>(arg);
  try {
    (*job->work)();
  } catch (...) {
    // Carried back to the waiting thread, which rethrows it.
    job->failure = std::current_exception();
  }
  return nullptr;
}
}  // namespace

void RunOnSmallStack(const std::function<void()>& work, size_t stackBytes) {
  Job job{&work, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  const auto minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
  // A size below the system minimum would be refused, leaving the thread with the default stack.
  if (stackBytes < minimum) stackBytes = minimum;
  pthread_attr_setstacksize(&attr, stackBytes);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, &RunJob, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) throw std::runtime_error("cannot start a thread with a small stack: " + std::to_string(rc));
  pthread_join(thread, nullptr);
  // Read after the join, so the thread has finished writing it.
  if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace sulka::testing
