/*
 * Builds the small modal dialog that steers the editing of one mark. CreateForm lays out the check
 * box and a column of buttons, whose modal results tell the caller which adjustment comes next.
 * The check box drives two things at once: the two adjusting buttons are enabled only while it is
 * ticked, and a click posts a message to the owners, so the picture can follow before the dialog
 * closes.
 */
#include "editing/editors/mergemarkdialog.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "forestui/dialogcommon.h"
#include "platform/ui.h"
#include "ui/widgets.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "t_SluckovaniDialog";
constexpr int32_t kMergeDialogWidth = 106;
constexpr int32_t kMergeDialogHeight = 165;
constexpr int32_t kBoxHeight = 30;
// The merge-mark editor branches on these two results after the dialog closes, so a change here
// must be matched there.
constexpr int32_t kResultAngle = 3;
constexpr int32_t kResultPosition = 4;
}  // namespace

SULKA_DEFINE_CLASS(TSluckovaniDialog, kUnit) {
  using C = TSluckovaniDialog;
  b.Boolean<&C::GetSlucka, &C::SetSlucka>("Slucka");
}

void TSluckovaniDialog::CreateForm() {
  IForm* f = NewDialogForm("TSluckovaniDialog_Form", "Slučka", kMergeDialogWidth, kMergeDialogHeight, 400, 200);
  TFormMaker m(f, kMergeDialogWidth);
  if (IControl* box = m.Make(ControlKind::CheckBox, "cb_Slucka", f, 6, 7, kMergeDialogWidth - 10, 17)) {
    box->SetCaption("Zobrazit slučku");
    box->SetChecked(true);
    box->SetTabOrder(0);
    box->OnClick = [this] { BoxClicked(); };
  }
  // The buttons stand one under the other: the form is too narrow for two
  // side by side.
  if (IControl* panel = f->FindControl("Panel1")) {
    // The panel takes what the check box leaves, 165 - 30 = 135 in height. The buttons step down
    // by 32 (4, 36, 68, 100), and the last ends at 125.
    panel->SetBounds(0, kBoxHeight, kMergeDialogWidth, kMergeDialogHeight - kBoxHeight);
    if (IControl* ok = panel->FindControl("b_OK")) ok->SetBounds(12, 4, 82, 25);
    if (IControl* angle = m.Make(ControlKind::Button, "b_Angle", panel, 12, 36, 82, 25)) {
      angle->SetCaption("Úhel slučky");
      angle->SetModalResult(kResultAngle);
      angle->SetTabOrder(1);
    }
    if (IControl* position = m.Make(ControlKind::Button, "b_Position", panel, 12, 68, 82, 25)) {
      position->SetCaption("Pozice sl.");
      position->SetModalResult(kResultPosition);
      position->SetTabOrder(2);
    }
    if (IControl* storno = panel->FindControl("b_Storno")) storno->SetBounds(12, 100, 82, 25);
  }
  SetForm(f);
}

bool TSluckovaniDialog::GetSlucka() {
  IControl* box = FindFormControl("cb_Slucka");
  return box && box->Checked();
}

void TSluckovaniDialog::SetSlucka(bool on) {
  IControl* box = FindFormControl("cb_Slucka");
  if (!box) return;
  // Sets the buttons along with the box, so that code which changes the box leaves them in step
  // with it, as a click does.
  box->SetChecked(on);
  EnableButtons(on);
}

void TSluckovaniDialog::EnableButtons(bool on) {
  for (const char* name : {"b_Angle", "b_Position"})
    if (IControl* c = FindFormControl(name)) c->SetEnabled(on);
}

void TSluckovaniDialog::BoxClicked() {
  EnableButtons(GetSlucka());
  // The editor shows or hides the mark while the dialog stays open.
  PostToOwners(this, MessageCode::WindowResized, nullptr);
  // Pumping here lets the posted message be handled now and not only after the dialog ends.
  MessagePump().ProcessMessages();
}

void RegisterMergeMarkDialogModule() { RegisterElementClass(TSluckovaniDialog::StaticClass()); }

}  // namespace sulka
