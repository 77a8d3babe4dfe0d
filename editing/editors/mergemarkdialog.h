#pragma once
// The dialog of the merge-mark editor: whether the mark is shown ("Zobrazit
// slučku"), and two buttons that hand the mark back to the mouse to turn it
// ("Úhel slučky", result 3) or to slide it along its line ("Pozice sl.",
// result 4). The check box tells the editor at once (message 50 to the
// dialog's owners), so the mark appears or goes while the dialog is open.

#include <cstdint>

#include "shell/fenradialog.h"

namespace sulka {

class TSluckovaniDialog : public TFenraDialog {
  SULKA_CLASS(TSluckovaniDialog, TFenraDialog)
 public:
  TSluckovaniDialog() = default;
  explicit TSluckovaniDialog(RawInit r) : TFenraDialog(r) {}

  void CreateForm() override;

  // --- published ---
  // The check box; false while there is no form.
  bool GetSlucka();
  void SetSlucka(bool on);

 private:
  void EnableButtons(bool on);
  void BoxClicked();
};

void RegisterMergeMarkDialogModule();

}  // namespace sulka
