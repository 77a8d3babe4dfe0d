#pragma once
// The Qt side of the forest map's windows: the dialogs are built on the
// widget layer, so they need the Qt widgets, and what the widgets do not
// cover (the focus, tab stops, the Enter key of a field, hatched panels)
// through the form-focus service (forestui/formfocus.h).

#include "platform/services.h"

namespace sulka {

// The form focus.
ServiceSet QtForestUiServices();

}  // namespace sulka
