/*
 * Builds two modal dialogs on the form that NewDialogForm supplies and turns the way they are
 * closed into result codes. CreateForm adds and places the controls; the other methods find them
 * again by name, so a control's name must stay the same in both places. For the question, SetText
 * fits the form to the text and Arrange lays it out again when the window is wider than designed.
 * For the intro, SetLastProject belongs before DoIt, which replaces a plain OK by the code of the
 * marked choice.
 */
#include "shell/confirmdialog.h"

#include <algorithm>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"

namespace sulka {

SULKA_DEFINE_CLASS(TFenraConfirmDialog, "t_ConfirmDialog") {
  b.String<&TFenraConfirmDialog::GetText, &TFenraConfirmDialog::SetText>("Text");
}

// Publishes no property of its own; the choices are read through the C++ methods.
SULKA_DEFINE_CLASS(TProjectIntroDialog, "t_ProjectIntroDialog") {}

namespace {

// Returns null when no control could be made, so callers test the result before using it.
IControl* MakeConfirmControl(ControlKind kind, std::string_view name, IControl* parent, int32_t left, int32_t top, int32_t width,
               int32_t height, int32_t tabOrder = 0) {
  IControl* c = CreateControlAt(kind, name, parent, left, top, width, height);
  if (c) c->SetTabOrder(tabOrder);
  return c;
}

// Takes null, so the result of FindControl can be passed in directly.
void Place(IControl* c, int32_t left, int32_t top, int32_t width, int32_t height) {
  if (c) c->SetBounds(left, top, width, height);
}

}  // namespace

// ---------------------------------------------------------------------------
// Confirmation

namespace {
// The form as designed; a longer question makes the message and the form
// taller, never narrower.
constexpr int32_t kConfirmWidth = 265, kConfirmHeight = 146, kMessageTop = 16, kMessageHeight = 81;
}  // namespace

void TFenraConfirmDialog::CreateForm() {
  IForm* f = NewDialogForm("FenraConfirmDialog_Form", "Dotaz", kConfirmWidth, kConfirmHeight, 333, 215);
  IControl* panel = f->FindControl("Panel1");
  Place(panel, 0, 104, 265, 42);
  if (IControl* no = MakeConfirmControl(ControlKind::Button, "b_No", panel, 96, 5, 75, 28, 2)) {
    no->SetCaption("&Ne");
    // This code comes back from FenraConfirmEx as the answer "no", distinct from cancel.
    no->SetModalResult(kResultNo);
  }
  if (IControl* image = MakeConfirmControl(ControlKind::Image, "Image1", f, 0, 0, 265, 104)) image->SetAlign(TAlign::alClient);
  if (IControl* label = MakeConfirmControl(ControlKind::Label, "l_Message", f, 8, kMessageTop, 249, kMessageHeight)) {
    label->SetTextAlign(TTextAlign::taCenter);
    // The label keeps the bounds it is given; SetText computes its height instead.
    label->SetAutoSize(false);
    TControlFont font = label->Font();
    font.Name = "Arial";
    font.Height = -13;
    label->SetFont(font);
  }
  if (IControl* ok = f->FindControl("b_OK")) ok->SetCaption("&Ano");
  Place(f->FindControl("b_Storno"), 184, 5, 75, 28);
  // Widened for its title, the question spans the window and its three
  // buttons spread over the row.
  f->OnResize = [this] { Arrange(); };
  SetForm(f);
}

// Runs from the form's OnResize, which holds a bare pointer to this dialog, so the form must not
// resize once the dialog is gone. At the designed width or below nothing is moved.
void TFenraConfirmDialog::Arrange() {
  IForm* f = GetForm();
  if (!f || f->Width() <= kConfirmWidth) return;
  const int32_t width = f->Width();
  if (IControl* label = f->FindControl("l_Message")) label->SetBounds(8, label->Top(), width - 16, label->Height());
  constexpr int32_t kButton = 75;
  // Four equal gaps surround three buttons: a width of 385 leaves 160, so the gap is 40 and the
  // buttons start at 40, 155 and 270.
  const int32_t gap = (width - 3 * kButton) / 4;
  int32_t left = gap;
  for (const char* name : {"b_OK", "b_No", "b_Storno"}) {
    if (IControl* b = f->FindControl(name)) b->SetBounds(left, b->Top(), kButton, b->Height());
    // Advances even when a button is missing, so the others keep their places.
    left += kButton + gap;
  }
}

std::string TFenraConfirmDialog::GetText() {
  IControl* c = FindFormControl("l_Message");
  return c ? c->Caption() : std::string();
}

void TFenraConfirmDialog::SetText(const std::string& text) {
  IControl* c = FindFormControl("l_Message");
  if (!c) return;
  c->SetCaption(text);
  // Every line of the question shows, however long it is.
  const int32_t grow = std::max(0, c->TextHeight() - kMessageHeight);
  // A text 107 high gives a growth of 26: the label becomes 107 high and the form 172. Both sizes
  // start from the constants, so a later, shorter question shrinks them again.
  c->SetBounds(c->Left(), kMessageTop, c->Width(), kMessageHeight + grow);
  if (IForm* f = GetForm()) f->SetClientSize(kConfirmWidth, kConfirmHeight + grow);
}

int32_t FenraConfirmEx(std::string_view caption, std::string_view text) {
  Owned<TFenraConfirmDialog> dialog = MakeOwned<TFenraConfirmDialog>();
  dialog->SetText(std::string(text));
  dialog->SetCaption(std::string(caption));
  // The handle is taken before the loop, because afterwards the pointer itself may be stale.
  const int32_t self = HandleOf(dialog.get());
  dialog->DoIt();
  // Something the modal loop ran may have freed the dialog.
  if (!ElementByHandle(self)) {
    (void)dialog.release();
    // The owner has let go of the pointer above, so the freed dialog is not freed twice; the
    // caller sees a cancel.
    return kResultStorno;
  }
  return dialog->Result;
}

bool FenraConfirm(std::string_view text) { return FenraConfirmEx("?", text) == kResultYes; }

// ---------------------------------------------------------------------------
// Project intro

void TProjectIntroDialog::CreateForm() {
  IForm* f = NewDialogForm("ProjectIntroDialog_Form", "Úvodní dialog projektů", 261, 261, 340, 177);
  f->SetStayOnTop(true);
  IControl* newProject = MakeConfirmControl(ControlKind::RadioButton, "r_NewProject", f, 88, 8, 169, 17, 1);
  IControl* openProject = MakeConfirmControl(ControlKind::RadioButton, "r_OpenProject", f, 88, 49, 169, 17, 2);
  IControl* lastProject = MakeConfirmControl(ControlKind::RadioButton, "r_OpenLastProject", f, 88, 96, 169, 17, 3);
  IControl* autoLast = MakeConfirmControl(ControlKind::CheckBox, "c_AutoLastProject", f, 16, 171, 241, 17, 4);
  IControl* dontView = MakeConfirmControl(ControlKind::CheckBox, "c_DontViewDialog", f, 16, 195, 241, 17, 5);
  IControl* lastLabel = MakeConfirmControl(ControlKind::Label, "l_LastProject", f, 8, 120, 249, 49);
  struct Icon {
    const char* name;
    int32_t left, top;
    const char* picture;
  };
  for (const Icon& i : {Icon{"Image1", 5, 4, "stock:new"}, Icon{"Image2", 20, 42, "stock:open"},
                        Icon{"Image3", 40, 84, "stock:last"}})
    if (IControl* image = MakeConfirmControl(ControlKind::Image, i.name, f, i.left, i.top, 32, 32)) image->SetPicture(i.picture);

  if (newProject) {
    newProject->SetCaption("Vytvořit nový projekt");
    // One choice is marked from the start, so OK has an answer without a click.
    newProject->SetChecked(true);
  }
  if (openProject) openProject->SetCaption("Otevřít existující projekt");
  if (lastProject) {
    lastProject->SetCaption("Otevřít poslední projekt:");
    // Stays disabled until SetLastProject gets a name.
    lastProject->SetEnabled(false);
  }
  if (autoLast) autoLast->SetCaption("Automaticky otevírat poslední projekt");
  if (dontView) dontView->SetCaption("Tento dialog si napříště strčit za klobouk");
  if (lastLabel) {
    lastLabel->SetAutoSize(false);
    lastLabel->SetEnabled(false);
  }
  Place(f->FindControl("Panel1"), 0, 218, 261, 43);
  Place(f->FindControl("b_OK"), 40, 5, 75, 28);
  Place(f->FindControl("b_Storno"), 138, 5, 75, 28);

  // One choice at a time, and automatic opening of the last project never
  // while the dialog is still to be shown.
  const ControlRef refs[] = {newProject, openProject, lastProject};
  for (int i = 0; i < 3; ++i) {
    if (!refs[i]) continue;
    // Each closure has its own copy of the three references and tests them before use.
    refs[i]->OnClick = [refs, i] {
      for (int k = 0; k < 3; ++k)
        if (k != i && refs[k]) refs[k]->SetChecked(false);
    };
  }
  // Ticking automatic opening also ticks "don't show", and unticking "don't show" unticks
  // automatic opening. The opposite moves change nothing, so the dialog can be hidden without
  // automatic opening.
  const ControlRef autoRef(autoLast), dontRef(dontView);
  if (autoLast)
    autoLast->OnClick = [autoRef, dontRef] {
      if (autoRef && dontRef && autoRef->Checked()) dontRef->SetChecked(true);
    };
  if (dontView)
    dontView->OnClick = [autoRef, dontRef] {
      if (autoRef && dontRef && !dontRef->Checked()) autoRef->SetChecked(false);
    };
  SetForm(f);
}

void TProjectIntroDialog::SetLastProject(std::string_view fileName) {
  if (fileName.empty()) return;
  if (IControl* r = FindFormControl("r_OpenLastProject")) r->SetEnabled(true);
  if (IControl* l = FindFormControl("l_LastProject")) {
    l->SetEnabled(true);
    l->SetCaption(fileName);
  }
}

void TProjectIntroDialog::DoIt() {
  // The handle is looked up before Result is read, since Result lies in this object and may be
  // gone with it.
  const int32_t self = HandleOf(this);
  TFenraDialog::DoIt();
  // What the modal loop ran may have freed the dialog.
  if (!ElementByHandle(self) || Result != kResultOK) return;
  auto checked = [this](const char* name) {
    IControl* c = FindFormControl(name);
    return c && c->Checked();
  };
  // The last project is the remaining case, taken when neither of the first two buttons is marked.
  if (checked("r_NewProject")) Result = kResultNewProject;
  else if (checked("r_OpenProject")) Result = kResultOpenProject;
  else Result = kResultOpenLastProject;
}

bool TProjectIntroDialog::GetDontViewDialog() {
  IControl* c = FindFormControl("c_DontViewDialog");
  return c && c->Checked();
}

bool TProjectIntroDialog::GetAutoLastProject() {
  IControl* c = FindFormControl("c_AutoLastProject");
  return c && c->Checked();
}

void RegisterConfirmDialogModule() {
  RegisterElementClass(TFenraConfirmDialog::StaticClass());
  RegisterElementClass(TProjectIntroDialog::StaticClass());
}

}  // namespace sulka
