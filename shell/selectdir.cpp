/*
 * Asks the user for a folder and leaves the answer in Directory and result. DoIt first offers the
 * question to a host service; otherwise it finds a start folder, builds the window, fills the list
 * and runs it modally. current_ is the folder on show and rowFolders_ has the full path of each
 * list row, so a click goes through ChooseRow to a new FillList. current_ is copied to Directory
 * only on OK. The window is made anew for each run, and Left and Top carry its position to the
 * next.
 */
#include "shell/selectdir.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/messagecodes.h"
#include "platform/ui.h"
#include "ui/filechooser.h"
#include "ui/widgets.h"

namespace sulka {

namespace fs = std::filesystem;

SULKA_DEFINE_CLASS(TSelectDirDialog, "F_seldir") {
  b.Class().FreedOnMainThread = true;
  b.String<&TSelectDirDialog::Directory, &TSelectDirDialog::Directory>("Directory");
  b.String<&TSelectDirDialog::Caption, &TSelectDirDialog::Caption>("Caption");
  b.Integer<&TSelectDirDialog::Left, &TSelectDirDialog::Left>("Left");
  b.Integer<&TSelectDirDialog::Top, &TSelectDirDialog::Top>("Top");
  b.Boolean<&TSelectDirDialog::result, &TSelectDirDialog::result>("result");
}

namespace {


// The error code keeps is_directory from throwing; a path that cannot be examined counts as no
// folder.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

// A name the user types for a new folder: one component, nothing that
// walks out of the current folder.
bool IsPlainFolderName(const std::string& name) {
  // An empty name passes this test; CreateNewFolder turns it away before.
  if (name == "." || name == "..") return false;
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// "/" stays as it is, while "/srv" becomes "/srv/".
std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

void TSelectDirDialog::BuildForm() {
  IWidgetFactory& wf = WidgetFactory();
  IForm* f = wf.CreateForm("f_SelectDir");
  form_ = f;
  f->SetTool(this);
  f->SetCaption(Caption.empty() ? "Výběr složky" : Caption);
  f->SetStayOnTop(true);
  // A stored position counts only when both parts are above 0: 200 and 0 open the window at 0, 0.
  f->SetBounds(Left > 0 && Top > 0 ? Left : 0, Left > 0 && Top > 0 ? Top : 0, 316, 337);
  f->SetClientSize(316, 337);
  // The status bar first: it takes the whole width of the bottom edge, so
  // a folder's path is not cut at the button panel.
  IControl* status = CreateControlAt(ControlKind::Label, "StatusBar", f, 0, 318, 316, 19);
  if (status) {
    status->SetAlign(TAlign::alBottom);
    // One line of the bar's height: a long path loses its middle, not
    // half of a second line.
    status->SetWordWrap(false);
  }
  IControl* panel1 = CreateControlAt(ControlKind::Panel, "Panel1", f, 226, 0, 90, 318);
  if (panel1) panel1->SetAlign(TAlign::alRight);
  if (IControl* b = CreateControlAt(ControlKind::Button, "NewDir", panel1, 6, 8, 77, 33)) {
    b->SetCaption("Nový adr.");
    b->OnClick = [this] { StartNewFolder(); };
  }
  if (IControl* e = CreateControlAt(ControlKind::Edit, "ed_NewDir", panel1, 3, 45, 82, 21)) {
    // The edit and its button stay hidden until StartNewFolder shows them.
    e->SetVisible(false);
    e->OnInput = [this](const InputEvent& in) {
      if (in.Code == CodeOf(MessageCode::Key) && in.Key == 13) CreateNewFolder();
    };
  }
  if (IControl* b = CreateControlAt(ControlKind::Button, "b_NDOK", panel1, 6, 69, 77, 25)) {
    b->SetCaption("Použít");
    b->SetVisible(false);
    b->OnClick = [this] { CreateNewFolder(); };
  }
  if (IControl* b = CreateControlAt(ControlKind::Button, "b_OK", panel1, 6, 202, 77, 35)) {
    b->SetCaption("OK");
    // DoIt takes 1 as the OK answer; the 2 of the other button leaves result false.
    b->SetModalResult(1);
    b->SetAnchors(akLeft | akBottom);
  }
  if (IControl* b = CreateControlAt(ControlKind::Button, "b_Cancel", panel1, 6, 241, 77, 37)) {
    b->SetCaption("Storno");
    b->SetModalResult(2);
    b->SetAnchors(akLeft | akBottom);
  }
  IControl* panel2 = CreateControlAt(ControlKind::Panel, "Panel2", f, 0, 0, 226, 318);
  if (panel2) panel2->SetAlign(TAlign::alClient);
  if (IControl* drive = CreateControlAt(ControlKind::ComboBox, "Drive", panel2, 0, 0, 226, 19)) {
    drive->SetAlign(TAlign::alTop);
    drive->SetItems({"/"});
    drive->SetItemIndex(0);
    drive->OnChange = [this, drive] {
      // The list has the root as its only entry, so choosing it leads back to the top.
      if (filling_ || drive->ItemIndex() < 0) return;
      current_ = "/";
      FillList();
    };
  }
  if (IControl* list = CreateControlAt(ControlKind::ListBox, "Directory", panel2, 0, 19, 226, 299)) {
    list->SetAlign(TAlign::alClient);
    list->OnChange = [this, list] {
      // FillList selects a row itself. Without the flag that change could come back here and start
      // another FillList.
      if (!filling_) ChooseRow(list->ItemIndex());
    };
  }
}

void TSelectDirDialog::FillList() {
  if (!form_) return;
  rowFolders_.clear();
  std::vector<std::string> items;
  // The path down to the current folder, one row a level.
  fs::path cur(current_);
  std::vector<fs::path> chain;
  // Climbs from the current folder to the root, which is its own parent and so needs the break.
  // "/srv/maps" gives three levels, shown after the reversal as "/", "srv" indented by 2 and
  // "maps" by 4; its subfolders are indented by 6 and row 2 is selected.
  for (fs::path p = cur; !p.empty(); p = p.parent_path()) {
    chain.push_back(p);
    if (p == p.parent_path()) break;
  }
  std::reverse(chain.begin(), chain.end());
  int32_t currentRow = 0;
  for (size_t i = 0; i < chain.size(); ++i) {
    // The root has no file name part, so its whole path is shown.
    const std::string name = i == 0 ? chain[i].string() : chain[i].filename().string();
    items.push_back(std::string(i * 2, ' ') + name);
    rowFolders_.push_back(chain[i].string());
    currentRow = static_cast<int32_t>(i);
  }
  std::vector<std::string> subs;
  std::error_code ec;
  // The error code forms do not throw: a folder that cannot be read just lists no subfolders, and
  // the path rows remain.
  for (fs::directory_iterator it(cur, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec)) {
    // A separate code, so one entry that cannot be examined is skipped without ending the loop.
    std::error_code ec2;
    if (it->is_directory(ec2)) subs.push_back(it->path().filename().string());
  }
  std::sort(subs.begin(), subs.end(),
            [](const std::string& a, const std::string& b) { return CompareTextLocale(a, b) < 0; });
  for (const std::string& s : subs) {
    // Each row gets its path in the same step, since ChooseRow finds the folder by row number.
    items.push_back(std::string(chain.size() * 2, ' ') + s);
    rowFolders_.push_back((cur / s).string());
  }
  filling_ = true;
  if (IControl* list = form_->FindControl("Directory")) {
    list->SetItems(items);
    list->SetItemIndex(currentRow);
  }
  if (IControl* status = form_->FindControl("StatusBar")) {
    status->SetCaption(current_);
    // A path longer than the window is still read whole under the mouse.
    status->SetHint(current_);
  }
  filling_ = false;
}

void TSelectDirDialog::ChooseRow(int32_t row) {
  if (row < 0 || row >= static_cast<int32_t>(rowFolders_.size())) return;
  // Copied before FillList, which clears rowFolders_.
  current_ = rowFolders_[static_cast<size_t>(row)];
  FillList();
}

void TSelectDirDialog::StartNewFolder() {
  if (!form_) return;
  if (IControl* e = form_->FindControl("ed_NewDir")) {
    e->SetCaption("");
    e->SetVisible(true);
  }
  if (IControl* b = form_->FindControl("b_NDOK")) b->SetVisible(true);
}

void TSelectDirDialog::EndNewFolder() {
  if (!form_) return;
  if (IControl* e = form_->FindControl("ed_NewDir")) {
    e->SetCaption("");
    e->SetVisible(false);
  }
  if (IControl* b = form_->FindControl("b_NDOK")) b->SetVisible(false);
}

void TSelectDirDialog::CreateNewFolder() {
  if (!form_) return;
  IControl* e = form_->FindControl("ed_NewDir");
  const std::string name = e ? e->Caption() : std::string();
  if (name.empty()) return;
  const std::string shown = WithSeparator(current_) + name;
  std::error_code ec;
  // Checked before the path is joined, as a name such as ".." would lead out of the current
  // folder.
  if (!IsPlainFolderName(name)) {
    Ui().ShowMessage("Neplatné jméno složky: " + shown);
  } else if (!fs::create_directory(fs::path(current_) / name, ec) || ec) {
    Ui().ShowMessage((ec ? ec.message() : std::string("Složka již existuje")) + ": " + shown);
  } else {
    // The current folder stays the same; the new one appears among its subfolders.
    FillList();
  }
  // The input is put away after a failure too, so another try starts with the button again.
  EndNewFolder();
}

void TSelectDirDialog::DoIt() {
  // A host that took the question over answers it; no window is shown.
  if (const auto& event = Services().Get<SelectDirectoryEventService>()) {
    result = event(Caption, std::string(), Directory);
    return;
  }
  result = false;
  // The modal loop handles messages, and one of them may free this dialog. The handle in a local
  // lets the code leave without touching a member.
  const int32_t self = HandleOf(this);
  try {
    std::string start = Directory.empty() ? std::string() : ResolvePath(Directory);
    if (!IsFolder(start)) {
      // A start folder that does not exist is forgotten, so cancelling then returns an empty
      // Directory; the window opens in the working directory instead.
      Directory.clear();
      std::error_code ec;
      start = fs::current_path(ec).string();
    }
    current_ = fs::path(start).lexically_normal().string();
    // A trailing slash survives lexically_normal and would give FillList an extra level with an
    // empty name. The size test keeps the root "/" whole.
    if (current_.size() > 1 && current_.back() == '/') current_.pop_back();
    BuildForm();
    FillList();
    const int32_t r = form_->ShowModal();
    if (!ElementByHandle(self)) return;
    if (r == 1) {
      Directory = current_;
      result = true;
    }
  } catch (const std::exception& ex) {
    // The message needs the old Directory, so it is cleared only afterwards.
    Ui().ShowMessage(std::string(ex.what()) + ": " + Directory);
    Directory.clear();
  }
  // Also reached after an exception, so a window built by then is still destroyed, and its
  // position is kept even on cancel.
  if (form_) {
    Left = form_->Left();
    Top = form_->Top();
    form_->Destroy();
    form_ = nullptr;
  }
}

void RegisterSelectDirModule() { RegisterElementClass(TSelectDirDialog::StaticClass()); }

}  // namespace sulka
