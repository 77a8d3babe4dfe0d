/*
 * Shows a modal dialog with OK and Storno buttons and keeps its outcome for the caller. CreateForm
 * builds the form through NewDialogForm, DoIt runs it and stores the modal result, and the button
 * texts are read and written directly on the controls. Without a form, those texts read as empty
 * and writes to them are ignored.
 */
#include "shell/fenradialog.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"

namespace sulka {

SULKA_DEFINE_CLASS(TFenraDialog, "T_FenraDialog") {
  b.Integer<&TFenraDialog::Result, &TFenraDialog::Result>("Result");
  b.Boolean<&TFenraDialog::DontShowForm, &TFenraDialog::DontShowForm>("DontShowForm");
  b.Boolean<&TFenraDialog::Modified, &TFenraDialog::Modified>("Modified");
  // The button captions are the only copy of these two texts; no field stands behind them.
  b.String<&TFenraDialog::GetOKText, &TFenraDialog::SetOKText>("OKText").Never();
  b.String<&TFenraDialog::GetStornoText, &TFenraDialog::SetStornoText>("StornoText").Never();
  b.String<&TFenraDialog::StatusScript, &TFenraDialog::StatusScript>("StatusScript");
}

IForm* TFenraDialog::NewDialogForm(std::string_view name, std::string_view caption, int32_t clientWidth,
                                   int32_t clientHeight, int32_t left, int32_t top) {
  IWidgetFactory& wf = WidgetFactory();
  IForm* f = wf.CreateForm(name);
  f->SetTool(this);
  f->SetDialogBorder(true);
  f->SetCaption(caption);
  f->SetBounds(left, top, clientWidth, clientHeight);
  // The client size is set after the bounds so that the inner area, not the outer frame, has the
  // requested size. The panel below is placed by it.
  f->SetClientSize(clientWidth, clientHeight);
  if (IControl* panel = wf.CreateControl(ControlKind::Panel, "Panel1", f)) {
    panel->SetAlign(TAlign::alBottom);
    // Puts the button strip on the bottom edge: with a client height of 204 its top is 161, and
    // 161 plus 43 is 204 again.
    panel->SetBounds(0, clientHeight - 43, clientWidth, 43);
    panel->SetTabOrder(0);
    if (IControl* ok = wf.CreateControl(ControlKind::Button, "b_OK", panel)) {
      ok->SetBounds(6, 5, 75, 28);
      ok->SetCaption("&OK");
      ok->SetModalResult(kResultOK);
      ok->SetTabOrder(0);
    }
    if (IControl* storno = wf.CreateControl(ControlKind::Button, "b_Storno", panel)) {
      storno->SetBounds(104, 5, 75, 28);
      storno->SetCaption("&Storno");
      storno->SetModalResult(kResultStorno);
      storno->SetTabOrder(1);
    }
  }
  return f;
}

void TFenraDialog::CreateForm() {
  IForm* f = NewDialogForm("FenraDialog_Form", "FenraDialog_Form", 187, 204, 357, 179);
  // Only the show event: a dialog's close, resize and constrained-resize
  // scripts never run.
  f->OnShow = [this] { FormShow(); };
  SetForm(f);
}

void TFenraDialog::DoIt() {
  TFormTool::DoIt();
  // Cleared first, so an earlier run's outcome is not seen while the dialog is open.
  Result = 0;
  if (DontShowForm) {
    // A dialog told not to show itself counts as confirmed, whereas one that has no form counts as
    // cancelled.
    Result = kResultOK;
    return;
  }
  const int32_t self = HandleOf(this);
  IForm* f = GetForm();
  if (!f) {
    Result = kResultStorno;
    return;
  }
  const int32_t r = f->ShowModal();
  // The modal loop runs other messages; one of them may have freed us.
  if (!ElementByHandle(self)) return;
  Result = r;
}

void TFenraDialog::RunStatusScript() {
  if (StatusScript.empty()) return;
  // The script is only requested by a message here, not run directly. An empty name posts nothing.
  PostText(this, MessageCode::RunScriptFile, StatusScript);
}

IControl* TFenraDialog::FindFormControl(std::string_view name) {
  IForm* f = GetForm();
  return f ? f->FindControl(name) : nullptr;
}

std::string TFenraDialog::GetOKText() {
  IControl* c = FindFormControl("b_OK");
  return c ? c->Caption() : std::string();
}

void TFenraDialog::SetOKText(const std::string& text) {
  // A text set before the form exists is lost, so the form has to come first.
  if (IControl* c = FindFormControl("b_OK")) c->SetCaption(text);
}

std::string TFenraDialog::GetStornoText() {
  IControl* c = FindFormControl("b_Storno");
  return c ? c->Caption() : std::string();
}

void TFenraDialog::SetStornoText(const std::string& text) {
  if (IControl* c = FindFormControl("b_Storno")) c->SetCaption(text);
}

void RegisterFenraDialogModule() { RegisterElementClass(TFenraDialog::StaticClass()); }

}  // namespace sulka
