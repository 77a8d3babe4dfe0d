#pragma once
// The window system's file dialog behind the file chooser (ui/filechooser.h),
// and the one conversion of the program's file filters into Qt's.

#include <QStringList>

#include <string_view>

namespace sulka {

class IFileChooser;

// "Projekty (*.FPR)|*.fpr|Vše|*.*" as Qt's name filters: one per pair,
// the description without its own list of patterns, each pattern as given
// and in both cases (a desktop's native dialog may tell A.ZOF from a.zof).
// A description without patterns gives no filter.
QStringList NameFilters(std::string_view filter);

IFileChooser* QtFileChooserInstance();

}  // namespace sulka
