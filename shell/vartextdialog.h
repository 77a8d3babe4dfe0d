#pragma once
// The variable-text dialog: before a map sheet is printed, the collar
// texts marked as questions are offered in a two-column grid (name, text)
// for the user to fill in. Installed as the collar files' question step.

#include "shell/fenradialog.h"

namespace sulka {

class TEntity;

class TVarTextDialog : public TFenraDialog {
  SULKA_CLASS(TVarTextDialog, TFenraDialog)
 public:
  TVarTextDialog() = default;
  explicit TVarTextDialog(RawInit r) : TFenraDialog(r) {}

  // Input: a container of text elements; nothing happens without one.
  // On "Potvrzení" each text takes column 1 of its row.
  void DoIt() override;
  void CreateForm() override;
};

// Runs the dialog on the texts of the container.
void AskVariableTexts(TEntity* texts);

void RegisterVarTextDialogModule();
// The dialog by its class name, for the scripts that ask for texts with it.
void RegisterVarTextDialogClass();

}  // namespace sulka
