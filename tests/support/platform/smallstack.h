#pragma once
// Runs a scenario on a thread with a small stack. A walk that recursed once
// per level would overflow a small stack after a few thousand levels, so ten
// thousand levels prove there is no deep recursion as well as a million do,
// at a hundredth of the time.

#include <cstddef>
#include <functional>

namespace sulka::testing {

inline constexpr size_t kSmallStackBytes = 256 * 1024;

// Runs work on a fresh thread whose stack has the given size and waits for
// it; an exception thrown by work is rethrown on the caller's thread.
void RunOnSmallStack(const std::function<void()>& work, size_t stackBytes = kSmallStackBytes);

}  // namespace sulka::testing
