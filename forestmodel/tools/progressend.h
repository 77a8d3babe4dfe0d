#pragma once
// Ends a tool's progress report however its run ends.

#include <cstdint>
#include <exception>

#include "core/elements/owned.h"
#include "core/tools/tool.h"

namespace sulka {

class ProgressEnd {
 public:
  explicit ProgressEnd(TTool* tool) : tool_(tool), handle_(HandleOf(tool)) {}
  ~ProgressEnd() {
    // A message handled during the run may have freed the tool; its
    // progress went with it.
    if (ElementByHandle(handle_) != tool_) return;
    try {
      tool_->EndProgress();
    } catch (const std::exception&) {
      // A handler failing while the pending messages ran: the world has
      // reported it already, and the run's own outcome matters more here.
    }
  }
  ProgressEnd(const ProgressEnd&) = delete;
  ProgressEnd& operator=(const ProgressEnd&) = delete;

 private:
  TTool* tool_;
  int32_t handle_;
};

}  // namespace sulka
