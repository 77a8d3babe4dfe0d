#pragma once
// The window of long work the user may stop (platform/workprogress.h): a
// progress dialog over the program's windows with a "Storno" button;
// Escape and closing the dialog stop the work as well.

#include "platform/workprogress.h"

namespace sulka {

IWorkProgress* QtWorkProgressInstance();

}  // namespace sulka
