#pragma once
// The widget layers the control tests run on alike: the headless controls
// and Qt's.

#include "ui/widgets.h"

namespace sulka::testing {

struct WidgetLayer {
  const char* name;
  IWidgetFactory& (*factory)();
};

}  // namespace sulka::testing
