/*
 * Builds the label window and keeps four switches that decide which of its buttons can be pressed.
 * CreateForm places the controls and gives the buttons their results; the check boxes hold their
 * own state, read and written by control name. The four switches live in the object, so they can
 * be set before the form exists: ShowButtons carries them to the controls when a switch is set and
 * once more when the form is built.
 */
#include "editing/annotation/annotationdialog.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "forestui/dialogcommon.h"
#include "ui/widgets.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "t_TextAnnotationDialog";
constexpr const char* kLinkCaption = "Připojit (text)";
constexpr const char* kUnlinkCaption = "Odpojit (text)";

// A row of the button table. The left edge 6 and the width 75 are shared by the rows and stand in
// CreateForm.
struct ButtonPlace {
  const char* name;
  const char* caption;
  int32_t result;
  // Measured from the top of the panel. A row must start below the end of the one above it:
  // b_Delete ends at 143 + 28 = 171 and b_Link begins at 174.
  int32_t top;
  int32_t height;
};

// The column of the bottom panel, top to bottom (OK and Storno are the
// base form's).
constexpr ButtonPlace kButtons[] = {
    {"b_Anchor", "Posun fousu", kAnnotationResultLeaders, 35, 25},
    {"b_JoinNext", "Připojit (geom)", kAnnotationResultJoin, 62, 25},
    {"b_Remove", "Odpojit (geom)", kAnnotationResultDetach, 89, 25},
    {"b_Copy", "Vytvořit kopii", kAnnotationResultCopy, 116, 25},
    {"b_Delete", "Z&rušit text", kAnnotationResultDelete, 143, 28},
    {"b_Link", kLinkCaption, kAnnotationResultLink, 174, 25},
    {"b_Angle", "Úhel", kAnnotationResultAngle, 202, 25},
};
}  // namespace

// The label editor sets and reads the dialog by these published names, so renaming one breaks its
// RunDialog.
SULKA_DEFINE_CLASS(TTextAnnotationDialog, kUnit) {
  using C = TTextAnnotationDialog;
  b.Boolean<&C::GetIsVisible, &C::SetIsVisible>("IsVisible");
  b.Boolean<&C::GetFous, &C::SetFous>("Fous");
  b.Boolean<&C::GetZeroAngle, &C::SetZeroAngle>("ZeroAngle");
  b.Boolean<&C::GetNoGeometry, &C::SetNoGeometry>("NoGeometry");
  b.Boolean<&C::GetCanBeDeleted, &C::SetCanBeDeleted>("CanBeDeleted");
  b.Boolean<&C::GetCanBeLinked, &C::SetCanBeLinked>("CanBeLinked");
  b.Boolean<&C::GetLink, &C::SetLink>("Link");
}

void TTextAnnotationDialog::CreateForm() {
  IForm* f = NewDialogForm("TTextAnnotationDialog_Form", "Popis", 104, 311, 400, 200);
  TFormMaker m(f, 104);
  if (IControl* c = m.Make(ControlKind::CheckBox, "cb_Visible", f, 8, 8, 73, 17)) c->SetCaption("Viditelný");
  if (IControl* c = m.Make(ControlKind::CheckBox, "cb_Fous", f, 8, 25, 97, 17)) c->SetCaption("Fous");
  if (IControl* panel = f->FindControl("Panel1")) {
    panel->SetBounds(0, 48, 104, 263);
    if (IControl* ok = panel->FindControl("b_OK")) ok->SetBounds(6, 5, 75, 28);
    for (const ButtonPlace& p : kButtons)
      if (IControl* b = m.Make(ControlKind::Button, p.name, panel, 6, p.top, 75, p.height)) {
        b->SetCaption(p.caption);
        b->SetModalResult(p.result);
      }
    if (IControl* c = m.Make(ControlKind::CheckBox, "cb_Angle", panel, 72, 206, 28, 17)) c->SetCaption("0");
    if (IControl* storno = panel->FindControl("b_Storno")) storno->SetBounds(6, 230, 75, 28);
  }
  // The form has to be set before ShowButtons, which looks the controls up through it.
  SetForm(f);
  ShowButtons();
}

bool TTextAnnotationDialog::Check(const char* name) {
  IControl* c = FindFormControl(name);
  return c && c->Checked();
}

// Without the control the value is dropped, not kept for a form made later as the four switches
// are.
void TTextAnnotationDialog::SetCheck(const char* name, bool v) {
  if (IControl* c = FindFormControl(name)) c->SetChecked(v);
}

bool TTextAnnotationDialog::GetIsVisible() { return Check("cb_Visible"); }
bool TTextAnnotationDialog::GetFous() { return Check("cb_Fous"); }
bool TTextAnnotationDialog::GetZeroAngle() { return Check("cb_Angle"); }

void TTextAnnotationDialog::SetNoGeometry(bool v) {
  noGeometry_ = v;
  ShowButtons();
}

void TTextAnnotationDialog::SetCanBeDeleted(bool v) {
  canBeDeleted_ = v;
  ShowButtons();
}

void TTextAnnotationDialog::SetCanBeLinked(bool v) {
  canBeLinked_ = v;
  ShowButtons();
}

void TTextAnnotationDialog::SetLink(bool v) {
  link_ = v;
  ShowButtons();
}

// Controls that are not found are passed over, which lets the setters run before CreateForm.
void TTextAnnotationDialog::ShowButtons() {
  if (IControl* c = FindFormControl("b_Anchor")) c->SetEnabled(!noGeometry_);
  if (IControl* c = FindFormControl("b_JoinNext")) c->SetEnabled(!noGeometry_);
  if (IControl* c = FindFormControl("b_Delete")) c->SetEnabled(canBeDeleted_);
  if (IControl* c = FindFormControl("b_Link")) {
    // Linking needs geometries as well as permission: with canBeLinked_ and noGeometry_ both true
    // the button stays disabled.
    c->SetEnabled(canBeLinked_ && !noGeometry_);
    c->SetCaption(link_ ? kLinkCaption : kUnlinkCaption);
  }
}

void RegisterTextAnnotationDialogModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TTextAnnotationDialog::StaticClass());
}

}  // namespace sulka
