/*
 * Asks for a block path and a control-file folder before an export and hands both back as
 * properties. DoIt fills the edits, runs the modal dialog of the base class and then copies the
 * edits back into the fields. The getters and setters of the control folder and the backup
 * settings keep field and control in step, so a property can be used before, during and after the
 * run. The "..." buttons both go through PickFolder, told apart by the name of the edit they fill.
 */
#include "forestui/exportlhcdialog.h"

#include <filesystem>

#include "core/base/paths.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "forestui/dialogcommon.h"
#include "shell/selectdir.h"
#include "ui/widgets.h"

namespace sulka {

namespace {
constexpr const char* kBlockEdit = "ed_Block";
constexpr const char* kControlEdit = "ed_ControlDir";
constexpr const char* kBackupBox = "cb_Backup";
constexpr const char* kBackupEdit = "ed_BackupName";
constexpr int32_t kExportLhcWidth = 360;
}  // namespace

// Directory and BlockName are bound straight to their fields. The other three go through
// accessors, since their current value may be in a control of the form.
SULKA_DEFINE_CLASS(TExportLHCDialog, "t_ExportLHCDialog") {
  using C = TExportLHCDialog;
  b.String<&C::Directory, &C::Directory>("Directory");
  b.String<&C::BlockName, &C::BlockName>("BlockName");
  b.String<&C::GetControlDirectory, &C::SetControlDirectory>("ControlDirectory");
  b.Boolean<&C::GetBackup, &C::SetBackup>("Backup");
  b.String<&C::GetBackupName, &C::SetBackupName>("BackupName");
}

void TExportLHCDialog::CreateForm() {
  IForm* f = NewDialogForm("TExportLHCDialog_Form", "Export do bloku", kExportLhcWidth, 160, 300, 200);
  TFormMaker m(f, kExportLhcWidth);
  IControl* p = m.Panel("Panel2", 125);
  m.Label("l_Block", p, 8, 8, "Blok :");
  // The block edit starts empty here; DoIt fills it, because the path isn't put together before
  // then.
  if (IControl* e = m.Edit(kBlockEdit, p, 8, 24, 310)) e->SetTabOrder(0);
  if (IControl* b = m.Make(ControlKind::Button, "b_Block", p, 322, 23, 28, 23)) {
    b->SetCaption("...");
    b->OnClick = [this] { PickFolder(kBlockEdit); };
  }
  if (IControl* c = m.Make(ControlKind::CheckBox, kBackupBox, p, 8, 52, 170, 17)) {
    c->SetCaption("Zálohovat původní bloky");
    c->SetChecked(backup_);
    c->SetEnabled(false);
  }
  if (IControl* l = m.Label("l_BackupName", p, 190, 54, "Koncovka:")) l->SetEnabled(false);
  if (IControl* e = m.Edit(kBackupEdit, p, 250, 50, 68)) {
    e->SetCaption(backupName_);
    e->SetEnabled(false);
  }
  m.Label("l_ControlDir", p, 8, 78, "Složka řídících souborů :");
  if (IControl* e = m.Edit(kControlEdit, p, 8, 94, 310)) {
    e->SetCaption(controlDirectory_);
    e->SetTabOrder(1);
  }
  if (IControl* b = m.Make(ControlKind::Button, "b_ControlDir", p, 322, 93, 28, 23)) {
    b->SetCaption("...");
    b->OnClick = [this] { PickFolder(kControlEdit); };
  }
  SetForm(f);
}

std::string TExportLHCDialog::EditText(const char* name) {
  IControl* c = FindFormControl(name);
  return c ? c->Caption() : std::string();
}

void TExportLHCDialog::SetEditText(const char* name, const std::string& text) {
  if (IControl* c = FindFormControl(name)) c->SetCaption(text);
}

// The edit wins over the field while there is a form. CreateForm fills the edit from the field, so
// a form just made gives the same text back.
std::string TExportLHCDialog::GetControlDirectory() {
  if (GetForm()) controlDirectory_ = EditText(kControlEdit);
  return controlDirectory_;
}

// Both places are written: the getter would otherwise bring back the old text from the edit.
void TExportLHCDialog::SetControlDirectory(const std::string& dir) {
  controlDirectory_ = dir;
  SetEditText(kControlEdit, dir);
}

bool TExportLHCDialog::GetBackup() {
  if (IControl* c = FindFormControl(kBackupBox)) backup_ = c->Checked();
  return backup_;
}

void TExportLHCDialog::SetBackup(bool on) {
  backup_ = on;
  if (IControl* c = FindFormControl(kBackupBox)) c->SetChecked(on);
}

std::string TExportLHCDialog::GetBackupName() {
  if (GetForm()) backupName_ = EditText(kBackupEdit);
  return backupName_;
}

void TExportLHCDialog::SetBackupName(const std::string& name) {
  backupName_ = name;
  SetEditText(kBackupEdit, name);
}

void TExportLHCDialog::PickFolder(const std::string& edit) {
  const std::string current = EditText(edit.c_str());
  // The handle is taken before the nested dialog runs, because a pointer alone can't tell later
  // whether this object still exists.
  const int32_t self = HandleOf(this);
  Owned<TSelectDirDialog> picker = MakeOwned<TSelectDirDialog>();
  std::error_code ec;
  // A folder that doesn't exist isn't passed on. The edit's own text is handed over, not the
  // resolved path that was tested.
  if (!current.empty() && std::filesystem::is_directory(ResolvePath(current), ec)) picker->Directory = current;
  picker->DoIt();
  // The dialog may have gone while the selection was open.
  if (ElementByHandle(self) != this) return;
  if (picker->result) SetEditText(edit.c_str(), picker->Directory);
}

void TExportLHCDialog::DoIt() {
  GetForm();
  if (!Directory.empty()) {
    // Works on a copy, so the published Directory keeps its text. "C:\data" and "B1" give
    // "C:\data\B1".
    std::string dir = Directory;
    BlockName = IncludeBackslash(dir) + BlockName;
  }
  SetEditText(kBlockEdit, BlockName);
  SetEditText(kControlEdit, controlDirectory_);
  const int32_t self = HandleOf(this);
  TFenraDialog::DoIt();
  if (ElementByHandle(self) != this) return;
  // The control folder is taken over after Storno as well; the block path is kept on OK alone.
  controlDirectory_ = EditText(kControlEdit);
  BlockName = Result == kResultOK ? EditText(kBlockEdit) : std::string();
}

void RegisterExportLHCDialogModule() { RegisterElementClass(TExportLHCDialog::StaticClass()); }

}  // namespace sulka
