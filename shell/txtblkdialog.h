#pragma once
// The text-block lines dialog: the lines of a desktop's text block in a
// memo, taken back in the memo's order on OK.

#include "shell/fenradialog.h"

namespace sulka {

class TD_TxtBlkTool : public TFenraDialog {
  SULKA_CLASS(TD_TxtBlkTool, TFenraDialog)
 public:
  TD_TxtBlkTool() = default;
  explicit TD_TxtBlkTool(RawInit r) : TFenraDialog(r) {}

  // Input: a text block; anything else does nothing.
  void DoIt() override;
  void CreateForm() override;
};

// Registers the tool and lets collar files run it; called after the
// modules registered before it, so their class numbers stay.
void RegisterTxtBlkDialogModule();

}  // namespace sulka
