#pragma once
// A refusal told to the user as it stands: what was asked is not done, and
// the text says why. A script that meets one shows that text alone, not its
// file and line, which tell the planner nothing.

#include "core/base/exceptions.h"

namespace sulka {

class ERefusal : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace sulka
