#pragma once
// Reports shown at once, past the scope that would gather them.

#include <vector>

#include "platform/ui.h"

namespace sulka {

// Shows reports now, in one box, whatever scope is open: for what the user
// must read before a window of theirs opens, which a scope would keep until
// the work around it ends, after the window.
void ShowReportsNow(const std::vector<ReportItem>& reports);
// Whether a scope is open on this thread, which would hold a report back
// until it ends; without one a report is shown when it is made.
bool ReportScopeOpen();

}  // namespace sulka
