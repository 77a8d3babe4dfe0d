#pragma once
// The folder selection tool: a small window with the drives, the folder
// list (the path down to the current folder, then its sub-folders) and a
// button that creates a new folder. It remembers where its window was.
// When the host set the main tool's folder-selection event, that is asked
// instead of showing the window.

#include <cstdint>
#include <string>
#include <vector>

#include "core/tools/tool.h"

namespace sulka {

class IForm;

class TSelectDirDialog : public TTool {
  SULKA_CLASS(TSelectDirDialog, TTool)
 public:
  TSelectDirDialog() = default;

  void DoIt() override;

  // The start folder before DoIt, the chosen one after it.
  std::string Directory;
  // The window caption; empty keeps "Výběr složky".
  std::string Caption;
  // The window's place; 0 until a window has been shown.
  int32_t Left = 0;
  int32_t Top = 0;
  // Whether a folder was chosen.
  bool result = false;

  // --- the open window (tests and the form's handlers) ---
  // The folder the list stands on.
  const std::string& CurrentFolder() const { return current_; }
  // Moves the list to the folder of the row (the path rows, then the
  // sub-folders).
  void ChooseRow(int32_t row);
  // "Nový adr.": shows the name edit with "Použít".
  void StartNewFolder();
  // "Použít": creates the named folder in the current one.
  void CreateNewFolder();
  // Hides the name edit and "Použít", emptying the name.
  void EndNewFolder();

 private:
  void BuildForm();
  void FillList();

  IForm* form_ = nullptr;  // only during DoIt
  std::string current_;
  std::vector<std::string> rowFolders_;
  bool filling_ = false;
};

void RegisterSelectDirModule();

}  // namespace sulka
