/*
 * Lets the user edit a project's name, author, comment and folders, or make a new project,
 * depending on whether DoIt finds an input element. DoIt fills the edits by control name, runs the
 * modal loop of the base class and writes the edits to the project only after an OK, handing it on
 * as output. DoIt and PickFolder note handles before a modal loop and look them up afterwards,
 * since elements may be freed while it runs. Two flags kept by the change handlers decide whether
 * an export folder still copies its import folder.
 */
#include "shell/projectdialog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "platform/ui.h"
#include "shell/selectdir.h"
#include "shell/windowing.h"

namespace sulka {

SULKA_DEFINE_CLASS(TLHCProjectDialog, "t_LHCProjectDialog") {
  b.String<&TLHCProjectDialog::ProjectDirectory, &TLHCProjectDialog::SetProjectDirectory>("ProjectDirectory");
}

SULKA_DEFINE_CLASS(TLHCProjectManager, "t_LHCProjectManager") {}

namespace {

constexpr const char* kNewProjectName = "Nový projekt";

IControl* Make(ControlKind kind, std::string_view name, IControl* parent, int32_t left, int32_t top, int32_t width,
               int32_t height, int32_t tabOrder = 0) {
  IControl* c = CreateControlAt(kind, name, parent, left, top, width, height);
  if (c) c->SetTabOrder(tabOrder);
  return c;
}

// A width of 160 selects the folder column; another width gives a short label. For left 16 the
// column label spans 0 to 176, just short of the edits at 180. For left 8 a short label starts at
// 4 and is 88 wide, so it ends at 92, before the edits at 96.
IControl* MakeLabel(IForm* f, std::string_view name, int32_t left, int32_t top, int32_t width, std::string_view text) {
  // The folder labels stand right-aligned in a column ending at the edits.
  const bool column = width == 160;
  IControl* l = column ? Make(ControlKind::Label, name, f, 0, top, left + width, 16)
                       : Make(ControlKind::Label, name, f, std::min(left, 4), top, 92 - std::min(left, 4), 16);
  if (l) {
    l->SetCaption(text);
    if (column) l->SetTextAlign(TTextAlign::taRightJustify);
    TControlFont font = l->Font();
    font.Height = -10;
    l->SetFont(font);
  }
  return l;
}

// The edit each "..." button fills.
struct FolderButton {
  const char* button;
  const char* edit;
};
// CreateForm pairs these entries by position with its buttonTop array, so adding or moving an
// entry needs the same change there.
constexpr FolderButton kFolderButtons[] = {
    {"b_ExtData", "ed_ExternalData"}, {"b_Data", "ed_Data"},           {"b_ParcelData", "ed_ParcelData"},
    {"b_ExportData", "ed_ExportData"}, {"b_ExportParcel", "ed_ExportParcel"},
};

// The error_code overload reports a failed check as false instead of throwing, so an unreadable
// folder counts as not holding the file.
bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(ResolvePath(path), ec);
}

}  // namespace

// The folder is put straight before the file name, so it must already end with a separator. With
// "Nový projekt.FPR" and "Nový projekt1.FPR" present, the loop stops at n = 2 and gives "Nový
// projekt2".
std::string TLHCProjectDialog::ProposedName(const std::string& folder) {
  std::string name = kNewProjectName;
  for (int32_t n = 1; FileExists(folder + name + ".FPR"); ++n) name = std::string(kNewProjectName) + IntToStr(n);
  return name;
}

void TLHCProjectDialog::CreateForm() {
  IForm* f = NewDialogForm("LHCProjectDialog_Form", "Projekt", 434, 310, 268, 181);
  f->SetStayOnTop(true);
  if (IControl* panel = f->FindControl("Panel1")) panel->SetBounds(0, 267, 434, 43);
  MakeLabel(f, "Label1", 8, 8, 80, "Název projektu:");
  MakeLabel(f, "Label2", 8, 44, 80, "Autor:");
  MakeLabel(f, "Label3", 8, 80, 80, "komentář:");
  MakeLabel(f, "Label4", 16, 147, 160, "Datová složka pro import/export:");
  MakeLabel(f, "Label5", 16, 246, 160, "Složka projektu:");
  MakeLabel(f, "Label6", 16, 170, 160, "Složka pro Import/export Parcel:");
  Make(ControlKind::Edit, "ed_Name", f, 96, 8, 329, 21, 1);
  Make(ControlKind::Edit, "ed_Author", f, 96, 40, 169, 21, 2);
  Make(ControlKind::Memo, "m_Comment", f, 96, 72, 329, 65, 3);
  IControl* extData = Make(ControlKind::Edit, "ed_ExternalData", f, 180, 144, 210, 21, 4);
  Make(ControlKind::Edit, "ed_Data", f, 180, 243, 210, 21, 5);
  IControl* parcelData = Make(ControlKind::Edit, "ed_ParcelData", f, 180, 168, 210, 21, 6);
  MakeLabel(f, "Label7", 16, 195, 160, "Složka pro export (je-li odlišná):");
  MakeLabel(f, "Label8", 16, 218, 160, "Složka pro export Parcel:");
  IControl* exportParcel = Make(ControlKind::Edit, "ed_ExportParcel", f, 180, 216, 210, 21, 7);
  IControl* exportData = Make(ControlKind::Edit, "ed_ExportData", f, 180, 192, 210, 21, 8);
  // In the order of kFolderButtons, not from top to bottom: b_Data comes second and sits lowest,
  // at 243.
  const int32_t buttonTop[] = {144, 243, 167, 192, 215};
  int i = 0;
  for (const FolderButton& fb : kFolderButtons) {
    if (IControl* b = Make(ControlKind::Button, fb.button, f, 395, buttonTop[i], 23, 22)) {
      b->SetCaption("...");
      const std::string name = fb.button;
      b->OnClick = [this, name] { PickFolder(name); };
    }
    ++i;
  }
  // Export folders follow their import folders until the user makes them differ.
  if (extData) extData->OnChange = [this] { ImportChanged("ed_ExternalData", "ed_ExportData", exportDataDiffers_); };
  if (exportData) exportData->OnChange = [this] { ExportChanged("ed_ExternalData", "ed_ExportData", exportDataDiffers_); };
  if (parcelData)
    parcelData->OnChange = [this] { ImportChanged("ed_ParcelData", "ed_ExportParcel", exportParcelsDiffers_); };
  if (exportParcel)
    exportParcel->OnChange = [this] { ExportChanged("ed_ParcelData", "ed_ExportParcel", exportParcelsDiffers_); };
  // The focus timer runs while the form is shown.
  f->OnShow = [this] {
    focusTimer_ = ShellWindowing().StartTimer(1000, [this] { FocusTick(); });
  };
  SetForm(f);
}

// The timer goes before the base class tears down, because its callback captures this and reaches
// for the form.
void TLHCProjectDialog::Destroying() {
  focusTimer_.reset();
  TFenraDialog::Destroying();
}

// A missing control reads as empty text. Memo lines are joined with CR LF between them and none at
// the end, so "a" and "b" give "a\r\nb".
std::string TLHCProjectDialog::EditText(const char* name) {
  IControl* c = FindFormControl(name);
  if (!c) return {};
  if (c->Kind() == ControlKind::Memo) {
    std::string text;
    const auto lines = c->Items();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i) text += "\r\n";
      text += lines[i];
    }
    return text;
  }
  return c->Caption();
}

// The inverse of EditText: a memo's text is split at LF and one CR before it is dropped, so both
// line endings are accepted. A missing control is skipped silently.
void TLHCProjectDialog::SetEditText(const char* name, const std::string& text) {
  IControl* c = FindFormControl(name);
  if (!c) return;
  if (c->Kind() == ControlKind::Memo) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The test includes start == size, so a text ending in a line break keeps its last empty line:
    // "a\n" gives "a" and "". An empty text would likewise give one empty line, which is why the
    // list is cleared below.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      start = end + 1;
    }
    if (text.empty()) lines.clear();
    c->SetItems(lines);
  } else {
    c->SetCaption(text);
  }
}

void TLHCProjectDialog::ImportChanged(const char* importEdit, const char* exportEdit, bool& differs) {
  if (!differs) SetEditText(exportEdit, EditText(importEdit));
}

// The flag is worked out afresh on each change, so the link can come back. With import "A", typing
// export "B" stops the copying, and typing "A" again resumes it.
void TLHCProjectDialog::ExportChanged(const char* importEdit, const char* exportEdit, bool& differs) {
  differs = !SameTextUpper(EditText(exportEdit), EditText(importEdit));
}

bool TLHCProjectDialog::FocusTick() {
  IForm* f = GetForm();
  // A folder picker the dialog opened is in front on purpose.
  if (!f || ownDialogs_ > 0 || !f->Visible()) return false;
  IShellWindowing& w = ShellWindowing();
  if (w.IsActiveWindow(f)) return false;
  w.ActivateWindow(f);
  return true;
}

// The count in ownDialogs_ keeps FocusTick from pulling the focus away while the picker runs. A
// button name not in the table does nothing.
void TLHCProjectDialog::PickFolder(const std::string& button) {
  const char* edit = nullptr;
  for (const FolderButton& fb : kFolderButtons)
    if (button == fb.button) edit = fb.edit;
  if (!edit) return;
  const int32_t self = HandleOf(this);
  Owned<TSelectDirDialog> picker = MakeOwned<TSelectDirDialog>();
  picker->Directory = EditText(edit);
  ++ownDialogs_;
  picker->DoIt();
  // If the dialog was freed during the picker, the count is gone with it, so no member may be
  // touched past this point.
  if (!ElementByHandle(self)) return;
  --ownDialogs_;
  if (picker->result) SetEditText(edit, picker->Directory);
}

void TLHCProjectDialog::DoIt() {
  TElement* project = GetInput();
  if (project) {
    // The class is looked up by name at run time. An unregistered class refuses the input just as
    // a foreign element does, and no form is shown.
    const ElementClass* cls = ElementClasses()->FindClassRef(kLHCProjectClass);
    if (!cls || !project->InheritsFrom(*cls)) {
      Report(std::string("Vstup dialogu projektu není projekt: ") + project->ClassName());
      Result = kResultStorno;
      return;
    }
    // Called for its effect: the edits must exist before they are filled, since SetEditText
    // ignores controls it can't find.
    GetForm();
    SetCaption("Vlastnosti projektu: " + project->GetName());
    SetEditText("ed_Name", project->GetName());
    // The name of an existing project is fixed here, and the OK branch below writes the name only
    // for a new one.
    if (IControl* c = FindFormControl("ed_Name")) c->SetEnabled(false);
    SetEditText("ed_Author", project->GetPropertyText("Author"));
    SetEditText("m_Comment", project->GetPropertyText("Comment"));
    SetEditText("ed_ExternalData", project->GetPropertyText("ExternalDataDirectory"));
    SetEditText("ed_ParcelData", project->GetPropertyText("ExternalParcelDirectory"));
    // Empty export folders default to the import folders; the project
    // takes them only with an OK, like everything else the dialog shows.
    std::string exportData = project->GetPropertyText("ExportDataDirectory");
    if (exportData.empty()) exportData = project->GetPropertyText("ExternalDataDirectory");
    std::string exportParcel = project->GetPropertyText("ExportParcelDirectory");
    if (exportParcel.empty()) exportParcel = project->GetPropertyText("ExternalParcelDirectory");
    // Set after the import folders, so whatever an import handler copied into these edits is
    // replaced by the project's own value.
    SetEditText("ed_ExportData", exportData);
    SetEditText("ed_ExportParcel", exportParcel);
    SetEditText("ed_Data", project->GetPropertyText("DataDirectory"));
  } else {
    newProject_ = true;
  }
  if (newProject_) {
    GetForm();
    // The edit shows the folder as given; only the search for a free name uses the form with the
    // trailing backslash.
    std::string folder = ProjectDirectory;
    SetEditText("ed_Data", folder);
    folder = AddBackslash(folder);
    SetCaption(kNewProjectName);
    SetEditText("ed_Name", ProposedName(folder));
  }
  if (IControl* c = FindFormControl("ed_Data")) c->SetEnabled(newProject_);
  if (IControl* c = FindFormControl("b_Data")) c->SetEnabled(newProject_);

  // Handles are taken before the modal loop because the pointers may dangle after it. Handle 0
  // stands for no input project.
  const int32_t self = HandleOf(this);
  const int32_t projectHandle = project ? HandleOf(project) : 0;
  TFenraDialog::DoIt();
  if (!ElementByHandle(self)) return;
  focusTimer_.reset();
  // Any other result leaves the project, the output and ProjectDirectory as they were.
  if (Result != kResultOK) return;

  // Owns a new project until it is handed out, so the early return below can't leak it.
  Owned<TElement> made;
  if (newProject_) {
    made = CreateElementByName(kLHCProjectClass);
    project = made.get();
  } else {
    // The modal loop may have freed the project meanwhile.
    project = ElementByHandle(projectHandle);
  }
  if (!project) {
    Report(std::string("Nelze vytvořit projekt třídy ") + kLHCProjectClass);
    Result = kResultStorno;
    return;
  }
  if (newProject_) project->SetName(EditText("ed_Name"));
  project->SetPropertyText("Author", EditText("ed_Author"));
  project->SetPropertyText("Comment", EditText("m_Comment"));
  project->SetPropertyText("ExternalDataDirectory", EditText("ed_ExternalData"));
  project->SetPropertyText("ExternalParcelDirectory", EditText("ed_ParcelData"));
  project->SetPropertyText("ExportDataDirectory", EditText("ed_ExportData"));
  project->SetPropertyText("ExportParcelDirectory", EditText("ed_ExportParcel"));
  project->SetPropertyText("DataDirectory", EditText("ed_Data"));
  ProjectDirectory = EditText("ed_Data");
  // release() gives up ownership of a new project. An edited project goes out as the same element
  // that came in.
  SetOutput(made ? made.release() : project);
}

void TLHCProjectManager::CreateForm() {
  // The panel's top of 282 and height of 43 add up to the form's 325, which keeps it at the bottom
  // edge.
  IForm* f = NewDialogForm("LHCProjectManager_Form", "Správce projektů", 472, 325, 316, 175);
  if (IControl* panel = f->FindControl("Panel1")) panel->SetBounds(0, 282, 472, 43);
  SetForm(f);
}

void RegisterProjectDialogModule() {
  RegisterElementClass(TLHCProjectDialog::StaticClass());
  RegisterElementClass(TLHCProjectManager::StaticClass());
}

}  // namespace sulka
