#pragma once
// The dialog before a forest unit goes into a block: the block folder and
// the folder of the control files (attribute-table templates and transfer
// scripts), each with a "..." button that opens the folder selection. The
// backup switch and its ending are shown disabled: no export reads them.
// On OK BlockName is the edited block path, otherwise empty.

#include <string>

#include "shell/fenradialog.h"

namespace sulka {

class TExportLHCDialog : public TFenraDialog {
  SULKA_CLASS(TExportLHCDialog, TFenraDialog)
 public:
  TExportLHCDialog() = default;
  explicit TExportLHCDialog(RawInit r) : TFenraDialog(r) {}

  void DoIt() override;
  void CreateForm() override;

  // --- published ---
  // Placed in front of BlockName before the dialog shows.
  std::string Directory;
  std::string BlockName;
  std::string GetControlDirectory();
  void SetControlDirectory(const std::string& dir);
  bool GetBackup();
  void SetBackup(bool on);
  std::string GetBackupName();
  void SetBackupName(const std::string& name);

  // A "..." button: the folder selection, starting in the folder its edit
  // names when that folder exists; the folder chosen goes into the edit.
  void PickFolder(const std::string& edit);

 private:
  std::string EditText(const char* name);
  void SetEditText(const char* name, const std::string& text);
  std::string controlDirectory_;
  bool backup_ = false;
  std::string backupName_;
};

void RegisterExportLHCDialogModule();

}  // namespace sulka
