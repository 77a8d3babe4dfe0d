#pragma once
// Ends a tool's progress report however its run ends.

#include <exception>

#include "core/tools/tool.h"

namespace sulka {

class ProgressEnd {
 public:
  explicit ProgressEnd(TTool* tool) : tool_(tool) {}
  ~ProgressEnd() {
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
};

}  // namespace sulka
