#pragma once
// The script tool that asks the user for one or several files. A host that
// took the file selection over (the main tool's file-selection event) is
// asked first; otherwise the installed file chooser shows its dialog.

#include <string>

#include "core/tools/tool.h"

namespace sulka {

class TStringListElement;

class TSelectFileDialog : public TTool {
  SULKA_CLASS(TSelectFileDialog, TTool)
 public:
  TSelectFileDialog() = default;

  // "Popis|*.EXT;*.EXT|...": pairs of a description and patterns.
  std::string Filter;
  std::string InitialDir;
  // The proposed file, then the chosen one (the first of several).
  std::string FileName;
  std::string Caption;
  // True when the user chose a file.
  bool Result = false;
  bool MultiSelect = false;
  // Asks where to save: the file need not exist.
  bool Save = false;
  // The chosen files, one item each: the child "FILES", made on first use.
  TStringListElement* GetFiles();

  void DoIt() override;
};

void RegisterSelectFileModule();

}  // namespace sulka
