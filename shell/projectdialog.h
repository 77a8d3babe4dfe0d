#pragma once
// The forest-management-unit project dialog: edits the name, author,
// comment and folders of a project given as input, or makes a new project
// and hands it out as output. It reaches the project through its published
// properties by name, so it works on any class that publishes them.
// The project manager is a dialog with the button panel only.

#include <cstdint>
#include <memory>
#include <string>

#include "shell/fenradialog.h"
#include "shell/windowing.h"

namespace sulka {


// The class of the projects the dialog makes.
inline constexpr const char* kLHCProjectClass = "TFENRALHCProject";

class TLHCProjectDialog : public TFenraDialog {
  SULKA_CLASS(TLHCProjectDialog, TFenraDialog)
 public:
  TLHCProjectDialog() = default;
  explicit TLHCProjectDialog(RawInit r) : TFenraDialog(r) {}

  void DoIt() override;
  void CreateForm() override;

  // Before DoIt the folder proposed for a new project; after an OK the
  // project folder the user confirmed.
  std::string ProjectDirectory;
  void SetProjectDirectory(const std::string& v) { ProjectDirectory = v; }

  // One tick of the focus timer: takes the focus back when the dialog is
  // not the active window, unless a dialog it opened itself is running.
  // Answers whether it took the focus.
  bool FocusTick();
  // Runs the folder picker of a "..." button (b_ExtData, b_Data,
  // b_ParcelData, b_ExportData, b_ExportParcel).
  void PickFolder(const std::string& button);
  bool IsNewProject() const { return newProject_; }

  // The name proposed for a new project in the folder: "Nový projekt",
  // else with the smallest number from 1 that names no ".FPR" file there.
  static std::string ProposedName(const std::string& folder);

 protected:
  void Destroying() override;

 private:
  void ImportChanged(const char* importEdit, const char* exportEdit, bool& differs);
  void ExportChanged(const char* importEdit, const char* exportEdit, bool& differs);
  std::string EditText(const char* name);
  void SetEditText(const char* name, const std::string& text);

  bool newProject_ = false;
  bool exportDataDiffers_ = false;
  bool exportParcelsDiffers_ = false;
  int32_t ownDialogs_ = 0;
  std::unique_ptr<ShellTimer> focusTimer_;
};

class TLHCProjectManager : public TFenraDialog {
  SULKA_CLASS(TLHCProjectManager, TFenraDialog)
 public:
  TLHCProjectManager() = default;
  explicit TLHCProjectManager(RawInit r) : TFenraDialog(r) {}

  void CreateForm() override;
};

void RegisterProjectDialogModule();

}  // namespace sulka
