/*
 * Drives a step-by-step export from a window that stays open: the user sets source, target and
 * range number, and each button runs one or more script files. The form's controls hold these
 * values, and the published properties read them from there, so a step prepares a script by
 * setting a field first. Press sorts the buttons and runs a script once, once for each range of
 * the unit, or once for each block folder beside the source. RunScript waits while messages are
 * handled, so the dialog can disappear during a script; its false result must stop the step at
 * once.
 */
#include "forestui/exportzazdialog.h"

#include <cctype>
#include <filesystem>

#include <fmt/format.h>

#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/classinfo.h"
#include "core/elements/message.h"
#include "core/files/filesystem.h"
#include "core/tools/world.h"
#include "forestmodel/forestunits.h"
#include "platform/ui.h"
#include "shell/selectdir.h"
#include "ui/widgets.h"

namespace sulka {

namespace {

constexpr int32_t kZazWidth = 257, kZazHeight = 411;
// These names are used both to make the controls and to find them again, so the two can't drift
// apart.
constexpr const char* kSource = "ed_Revir";
constexpr const char* kTarget = "ed_ZAZ";
constexpr const char* kNumber = "ed_Cislo";
constexpr const char* kUnitCode = "ed_LHC";
constexpr const char* kPathLabel = "l_ZAZRevirPath";
constexpr const char* kAllInOne = "cb_AllInOne";
constexpr const char* kStatus = "st_Text";
constexpr int32_t kZazRed = 0x0000FF;  // 0x00BBGGRR

// The step buttons ActiveButton names, by their form names.
struct StepButton {
  // The step name is compared exactly, case included.
  const char* step;
  const char* control;
};
constexpr StepButton kSteps[] = {{"CTIREVIR", "b_CtiRevir"}, {"REV", "b_REV"}, {"ODD", "b_ODD"}, {"DIL", "b_DIL"},
                                 {"PSK", "b_PSK"},           {"BZL", "b_BZL"}, {"JP", "b_JP"},   {"OP", "b_OP"},
                                 {"HOP", "b_HOP"},           {"ZRO", "b_ZRO"}, {"VODKOM", "b_VODKOM"}};

// The buttons of one range: the unit-in-one-block pair and the single script.
struct RangeButton {
  // With the whole unit in one block, the first script runs once and perRange runs after it for
  // each range. Otherwise single runs alone.
  const char* control;
  const char* first;
  const char* perRange;
  const char* single;
};
// The order matters: "b_Vse" presses these buttons from first to last when the unit goes into one
// block.
constexpr RangeButton kRangeButtons[] = {
    {"b_REV", "REG1.zof", "REG2.zof", "REG.zof"}, {"b_ODD", "ODD1.zof", "ODD2.zof", "ODD.zof"},
    {"b_DIL", "DIL1.zof", "DIL2.zof", "DIL.zof"}, {"b_PSK", "PSK1.zof", "PSK2.zof", "PSK.zof"},
    {"b_BZL", "BZL1.zof", "BZL2.zof", "BZL.zof"}, {"b_JP", "JP1.zof", "JP2.zof", "JP.zof"},
    {"b_OP", "OP1.zof", "OP2.zof", "OP.zof"},     {"b_HOP", "HOP1.zof", "HOP2.zof", "HOP.zof"},
};

// Gives null both when the element is gone and when it is of another class, so callbacks can hold
// a handle in place of a pointer.
template <class T> T* ZazByHandle(int32_t handle) {
  TElement* e = ElementByHandle(handle);
  return e ? e->As<T>() : nullptr;
}

// Pads 0 to 9 to two places: 5 gives "05", while 12, 123 and negative numbers stay as they are.
std::string TwoDigits(int32_t n) { return n >= 0 && n < 10 ? "0" + std::to_string(n) : std::to_string(n); }

// The leading digits of the last component of a path; empty without any.
std::string LeadingDigitsOfLastComponent(std::string path) {
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  const size_t slash = path.find_last_of("\\/");
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t n = 0;
  while (n < last.size() && n < 9 && std::isdigit(static_cast<unsigned char>(last[n]))) ++n;
  // At most nine digits are taken, so the number fits 32 bits: 999999999 is below 2147483647.
  // "D:\LES\07_Sever\" gives "07", and "Sever07" gives an empty text.
  return last.substr(0, n);
}

}  // namespace

SULKA_DEFINE_CLASS(TExportZAZDialog, "f_ExportZAZDialog") {
  using C = TExportZAZDialog;
  b.String<&C::GetSourceDataDirectory>("SourceDataDirectory").Never();
  b.String<&C::BlockName, &C::BlockName>("BlockName");
  b.String<&C::GetFullBlockName>("FullBlockName").Never();
  b.String<&C::GetLHCBlockName>("LHCBlockName").Never();
  b.Integer<&C::GetCisloReviru>("CisloReviru").Never();
  b.Integer<&C::GetCisloLHCLCR>("CisloLHCLCR").Never();
  // ActiveButton has no getter: it can be set to mark a step but not read.
  b.String<nullptr, &C::SetActiveButton>("ActiveButton").Never();
  b.String<&C::GetText, &C::SetText>("Text").Never();
  b.Boolean<&C::GetAllInOne>("AllInOne").Never();
  b.String<&C::GetCondition>("Condition").Never();
}

// Makes the controls with their start values, ties their events and then fills the path label. It
// leaves without setting a form when the factory makes none.
void TExportZAZDialog::CreateForm() {
  IForm* f = WidgetFactory().CreateForm("TExportZAZDialog_Form");
  if (!f) return;
  f->SetCaption("ExportZAZDialog_Form");
  f->SetStayOnTop(true);
  // Placed by the window system, which centres a new window on the screen.
  f->SetClientSize(kZazWidth, kZazHeight);
  // The handlers capture the handle, not this object. An event that comes after the dialog is gone
  // finds no element and does nothing.
  const int32_t self = HandleOf(this);
  auto on = [self](void (TExportZAZDialog::*m)()) {
    return [self, m] {
      if (auto* d = ZazByHandle<TExportZAZDialog>(self)) (d->*m)();
    };
  };
  auto label = [f](const char* name, int32_t l, int32_t t, int32_t w, const char* caption, IControl* parent = nullptr) {
    IControl* c = CreateControlAt(ControlKind::Label, name, parent ? parent : f, l, t, w, 15);
    c->SetCaption(caption);
    return c;
  };
  auto button = [f, self](const char* name, IControl* parent, int32_t l, int32_t t, int32_t w, int32_t h,
                          const char* caption, const char* hint = "") {
    IControl* c = CreateControlAt(ControlKind::Button, name, parent ? parent : f, l, t, w, h);
    c->SetCaption(caption);
    c->SetHint(hint);
    // The name is copied into a string of its own, because the column buttons below pass the text
    // of a temporary that is gone by the time of a click.
    const std::string control = name;
    c->OnClick = [self, control] {
      if (auto* d = ZazByHandle<TExportZAZDialog>(self)) d->Press(control);
    };
    return c;
  };
  label("l_Revir", 8, 6, 200, "Zdroj - Adresář revíru:");
  IControl* source = CreateControlAt(ControlKind::Edit, kSource, f, 8, 22, 210, 21);
  // A new source folder can set the range number; the target and the number both feed the path
  // label.
  source->OnChange = on(&TExportZAZDialog::SourceChanged);
  button("b_Revir", nullptr, 222, 21, 27, 23, "...");
  label("l_ZAZ", 8, 48, 200, "Cíl - adresář GIS LHC:");
  IControl* target = CreateControlAt(ControlKind::Edit, kTarget, f, 8, 64, 210, 21);
  target->OnChange = on(&TExportZAZDialog::PathChanged);
  button("b_ZAZ", nullptr, 222, 63, 27, 23, "...");
  label("l_Cislo", 8, 92, 110, "Číslo revíru:");
  IControl* number = CreateControlAt(ControlKind::SpinEdit, kNumber, f, 8, 108, 70, 21);
  number->SetRange(0, 1000);
  number->SetValue(0);
  number->OnChange = on(&TExportZAZDialog::PathChanged);
  label("l_LHC", 130, 92, 120, "Číslo LHC pro ZUD:");
  IControl* unit = CreateControlAt(ControlKind::SpinEdit, kUnitCode, f, 130, 108, 70, 21);
  unit->SetRange(0, 9999);
  unit->SetValue(0);
  IControl* path = label(kPathLabel, 8, 136, 241, "");
  TControlFont font = path->Font();
  font.Color = kZazRed;
  font.Style |= fsBold;
  path->SetFont(font);
  button("b_CtiRevir", nullptr, 8, 158, 100, 25, "Načti Revír");
  IControl* all = CreateControlAt(ControlKind::CheckBox, kAllInOne, f, 118, 162, 131, 17);
  all->SetCaption("LHC v jednom bloku");
  // The handler may run twice for one click. That does no harm, as it just sets captions from the
  // current state.
  all->OnClick = on(&TExportZAZDialog::AllInOneChanged);
  all->OnChange = on(&TExportZAZDialog::AllInOneChanged);

  IControl* revir = CreateControlAt(ControlKind::Panel, "gb_Revir", f, 8, 192, 241, 126);
  label("l_gbRevir", 6, 2, 120, "EXPORT Revír", revir);
  // Each entry is the caption and, behind "b_", the control name that Press looks up in
  // kRangeButtons.
  const char* column1[] = {"REV", "ODD", "DIL", "HOP"};
  const char* column2[] = {"PSK", "BZL", "JP", "OP"};
  // Rows are 26 pixels apart and buttons 24 high: the tops are 20, 46, 72 and 98, so the last row
  // ends at 122 inside the panel's 126.
  for (int i = 0; i < 4; ++i) {
    button(("b_" + std::string(column1[i])).c_str(), revir, 8, 20 + 26 * i, 72, 24, column1[i]);
    button(("b_" + std::string(column2[i])).c_str(), revir, 86, 20 + 26 * i, 72, 24, column2[i]);
  }
  button("b_Vse", revir, 164, 20, 70, 50, "Vše v revíru");

  IControl* lhc = CreateControlAt(ControlKind::Panel, "gb_LHC", f, 8, 324, 241, 58);
  label("l_gbLHC", 6, 2, 120, "EXPORT LHC", lhc);
  button("b_ZRO", lhc, 6, 22, 62, 28, "ZRO", "Export ZRO, bez bloků revíru");
  button("b_VODKOM", lhc, 72, 22, 70, 28, "VOD+KOM", "Vody a komunikace");
  button("b_Vsechno", lhc, 146, 22, 90, 28, "Úplně všechno",
         "Exportuje vše v LHC - ZRO i jednotlivé bloky revíru");

  IControl* bar = CreateControlAt(ControlKind::Panel, "StatusBar", f, 0, kZazHeight - 22, kZazWidth, 22);
  bar->SetAlign(TAlign::alBottom);
  label(kStatus, 4, 3, kZazWidth - 8, "", bar);
  f->SetTool(this);
  ConnectFormEvents(f);
  SetForm(f);
  // Must be set before PathChanged, since Control finds nothing while it is false and the label
  // would stay empty.
  formMade_ = true;
  PathChanged();
}

// Shows the window and returns at once. The work is done later by the event handlers, and there is
// no result to wait for.
void TExportZAZDialog::DoIt() {
  if (IForm* f = GetForm()) f->SetVisible(true);
}

// ---------------------------------------------------------------------------
// Fields

IControl* TExportZAZDialog::Control(const char* name) const {
  // Until the form is made every lookup gives null, so reading a property doesn't build the window
  // as a side effect. The cast is needed because GetForm isn't const.
  IForm* f = formMade_ ? const_cast<TExportZAZDialog*>(this)->GetForm() : nullptr;
  return f ? f->FindControl(name) : nullptr;
}

// A control that isn't there reads as an empty text; the number getters give 0 in the same case.
std::string TExportZAZDialog::Field(const char* name) {
  IControl* c = Control(name);
  return c ? c->Caption() : std::string();
}

void TExportZAZDialog::SetField(const char* name, const std::string& text) {
  if (IControl* c = Control(name)) c->SetCaption(text);
}

void TExportZAZDialog::SetNumber(const char* name, int32_t value) {
  if (IControl* c = Control(name)) c->SetValue(value);
}

std::string TExportZAZDialog::GetSourceDataDirectory() { return Field(kSource); }

// The number appears twice, as folder and as file prefix. With target "C:\GIS", range 5 and
// BlockName "LES.BLK" the label is "C:\GIS\05\" and the result "C:\GIS\05\05LES.BLK".
std::string TExportZAZDialog::GetFullBlockName() {
  if (!formMade_) return std::string();
  std::string path = Field(kPathLabel);
  return IncludeBackslash(path) + TwoDigits(GetCisloReviru()) + BlockName;
}

// The block of the whole unit lies straight in the target folder, without a number: "C:\GIS" and
// "LES.BLK" give "C:\GIS\LES.BLK".
std::string TExportZAZDialog::GetLHCBlockName() {
  if (!formMade_) return std::string();
  std::string target = Field(kTarget);
  return IncludeBackslash(target) + BlockName;
}

int32_t TExportZAZDialog::GetCisloReviru() {
  IControl* c = Control(kNumber);
  return c ? c->Value() : 0;
}

int32_t TExportZAZDialog::GetCisloLHCLCR() {
  IControl* c = Control(kUnitCode);
  return c ? c->Value() : 0;
}

void TExportZAZDialog::SetActiveButton(const std::string& name) {
  // Every step goes black first: a name of no step leaves none marked.
  for (const StepButton& s : kSteps)
    if (IControl* c = Control(s.control)) {
      TControlFont font = c->Font();
      // Just the colour changes; size and style stay as read from the control.
      font.Color = s.step == name ? kZazRed : 0;
      c->SetFont(font);
    }
}

std::string TExportZAZDialog::GetText() { return Field(kStatus); }
void TExportZAZDialog::SetText(const std::string& text) { SetField(kStatus, text); }

bool TExportZAZDialog::GetAllInOne() {
  IControl* c = Control(kAllInOne);
  return c && c->Checked();
}

// The number isn't padded here, unlike in the paths: range 5 gives "LS_KOD=5".
std::string TExportZAZDialog::GetCondition() {
  return formMade_ ? "LS_KOD=" + std::to_string(GetCisloReviru()) : std::string();
}

void TExportZAZDialog::SourceChanged() {
  const std::string digits = LeadingDigitsOfLastComponent(Field(kSource));
  // A folder name without leading digits leaves the number as it was. For "07_Sever" the number
  // becomes 7.
  if (!digits.empty()) SetNumber(kNumber, StrToIntDef(digits, 0));
}

void TExportZAZDialog::PathChanged() {
  std::string target = Field(kTarget);
  SetField(kPathLabel, IncludeBackslash(target) + TwoDigits(GetCisloReviru()) + "\\");
}

// Renames the controls whose meaning changes with the box. "b_DIL" becomes "DIL + ZRO" because
// Press then runs ZRO2.zof within that step.
void TExportZAZDialog::AllInOneChanged() {
  const bool all = GetAllInOne();
  SetField("l_Revir", all ? "Zdroj - adresář LHC" : "Zdroj - adresář Revíru");
  SetField("b_CtiRevir", all ? "Načti LHC" : "Načti revír");
  SetField("b_DIL", all ? "DIL + ZRO" : "DIL");
  SetField("b_ZRO", all ? "LHC" : "ZRO");
}

void TExportZAZDialog::PickFolder(const char* edit) {
  const std::string current = Field(edit);
  const int32_t self = HandleOf(this);
  Owned<TSelectDirDialog> picker = MakeOwned<TSelectDirDialog>();
  std::error_code ec;
  // A path that is no existing folder isn't given to the picker as its start.
  if (!current.empty() && std::filesystem::is_directory(ResolvePath(current), ec)) picker->Directory = current;
  picker->DoIt();
  // The dialog may have gone while the selection was open.
  if (ElementByHandle(self) != this) return;
  if (picker->result) SetField(edit, picker->Directory);
}

// ---------------------------------------------------------------------------
// The scripts

std::string TExportZAZDialog::ScriptFolder() const {
  // The folder comes from the ScriptDirectory property of the main tool's Options object. Each
  // link is tested, and a missing one leaves the folder empty before it is expanded.
  std::string folder;
  TWorld* world = World();
  TElement* main = world ? world->GetMainTool() : nullptr;
  const PropInfo* p = main ? main->ClassType().FindProp("Options") : nullptr;
  TElement* options = p && p->GetObj ? p->GetObj(*main) : nullptr;
  if (options && options->HasProperty("ScriptDirectory")) folder = options->GetPropertyText("ScriptDirectory");
  folder = ExpandPath(folder);
  AddBackslash(folder);
  return folder;
}

// Runs one script and tells whether the dialog still exists, not whether the script succeeded. A
// missing file is reported and counts as true, so a series goes on with its next script.
bool TExportZAZDialog::RunScript(const char* name) {
  const std::string relative = std::string("QAR\\ZAZ\\") + name;
  // Noted before the file is looked for, so the list holds missing scripts too.
  scriptsRun_.push_back(relative);
  const std::string path = ScriptFolder() + relative;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(ResolvePath(path), ec)) {
    // The scripts are the state forests' own data: say which one is missing.
    Report("Skript " + relative + " nebyl nalezen (" + path + ")");
    return true;
  }
  const int32_t self = HandleOf(this);
  PostText(this, MessageCode::RunScriptFile, path);
  // The script was only posted; handling the messages here lets it run before the caller goes on.
  // A script may free this dialog, so nothing of the object is touched afterwards except to
  // compare its address.
  MessagePump().ProcessMessages();
  return ElementByHandle(self) == this;
}

// Gives the first forest model among the children of "DATA", or null. It also changes the model:
// one without an actual unit gets its first Tgis_LHC child as the actual one, which PrepareUnit
// and TakeRanges rely on.
Tgis_ForestModel* TExportZAZDialog::ForestModel() {
  TWorld* world = World();
  TElement* data = world && world->GetObjectModel() ? world->GetObjectModel()->FindElementByName("DATA") : nullptr;
  TEntity* entity = data ? data->AsEntity() : nullptr;
  if (!entity) return nullptr;
  for (TElement* c : entity->Children())
    if (auto* model = c ? c->As<Tgis_ForestModel>() : nullptr) {
      if (!model->GetActualLHC())
        for (TElement* u : model->Children())
          if (auto* lhc = u ? u->As<Tgis_LHC>() : nullptr) {
            model->SetActualLHC(lhc);
            break;
          }
      return model;
    }
  return nullptr;
}

void TExportZAZDialog::PrepareUnit() {
  Tgis_ForestModel* model = ForestModel();
  Tgis_LHC* lhc = model ? model->GetActualLHC() : nullptr;
  // Zero stands for no number entered and leaves the unit's own value alone.
  if (lhc && GetCisloLHCLCR() != 0) lhc->LHC_ZAZ = GetCisloLHCLCR();
}

// Reads the ranges of the actual unit once and keeps them for later steps. A failed try isn't
// remembered, so the next call looks again and reports again.
bool TExportZAZDialog::TakeRanges() {
  if (!rangesTaken_) {
    Tgis_ForestModel* model = ForestModel();
    Tgis_LHC* lhc = model ? model->GetActualLHC() : nullptr;
    if (Tgis_ForestModelCollection* items = lhc ? lhc->GetItems() : nullptr) {
      for (TElement* c : items->Children())
        if (auto* ls = c ? c->As<Tgis_LS>() : nullptr) {
          // The two lists grow together: the same index is the same range in both.
          ranges_.push_back(ls->GetCislo());
          rangeNames_.push_back(ls->GetName());
        }
      // A unit with an empty collection counts as taken; the range loops then have nothing to run.
      rangesTaken_ = true;
    }
  }
  if (!rangesTaken_) Report("Nemohu najít revíry");
  return rangesTaken_;
}

bool TExportZAZDialog::ForEachRange(const char* script) {
  if (!TakeRanges()) return true;
  // The loop runs over a copy, because the scripts run while messages are handled and the member
  // list may go with the dialog.
  const std::vector<int32_t> ranges = ranges_;
  for (int32_t range : ranges) {
    // Setting the field is how a script gets its range: CisloReviru, Condition and the paths
    // follow it. For ranges 3 and 7 the script runs with 3, then with 7, and the field stays at 7.
    SetNumber(kNumber, range);
    if (!RunScript(script)) return false;
  }
  return true;
}

// Runs the start script, then the work script for each block folder beside the source, then the
// finish script. Like RunScript it gives false when the dialog is gone; a missing parent folder is
// reported and gives true.
bool TExportZAZDialog::RunPerBlockFolder(const char* start, const char* work, const char* finish) {
  std::string folder = Field(kSource);
  // The trailing backslash goes first, or the cut below would give the source folder itself.
  // "D:\LHC\01\" becomes "D:\LHC\01" and then "D:\LHC\".
  RemoveBackslash(folder);
  const size_t slash = folder.find_last_of("\\/");
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(ResolvePath(folder), ec)) {
    Report("Adresář LHC " + folder + " neexistuje");
    return true;
  }
  // Only the folder element added here goes again at the end.
  TWorld* world = World();
  TEntity* objects = world ? world->GetObjectModel() : nullptr;
  auto* listing = new TDirectoryElement();
  listing->SetFileName(folder);
  // The scripts may free the listing as well, so it is found again by its handle after they have
  // run.
  const int32_t listingHandle = HandleOf(listing);
  if (objects) objects->SetNextElement(listing);
  bool alive = RunScript(start);
  // The paths are collected as texts before the first work script, so changes to the folder
  // elements during the scripts don't disturb the loop.
  std::vector<std::string> blocks;
  if (auto* l = ZazByHandle<TDirectoryElement>(listingHandle))
    for (TElement* e : l->Children()) {
      auto* dir = e ? e->As<TDirectoryElement>() : nullptr;
      if (!dir) continue;
      bool hasBlock = false;
      // A folder counts as a block when it directly holds "DET.BLK", in upper or lower case.
      for (TElement* inner : dir->Children()) hasBlock = hasBlock || (inner && SameTextAscii(inner->GetName(), "DET.BLK"));
      if (hasBlock) blocks.push_back(dir->GetFileName());
    }
  for (const std::string& block : blocks) {
    if (!alive) break;
    // The work script finds its folder through SourceDataDirectory, which reads this field.
    SetField(kSource, block);
    alive = RunScript(work);
  }
  if (alive) {
    MessagePump().ProcessMessages();
    alive = RunScript(finish);
  }
  // This runs even when the dialog is gone and so uses local variables alone. The listing is freed
  // if it is still in the object model, or if there was no model to put it in.
  if (auto* l = ZazByHandle<TDirectoryElement>(listingHandle)) {
    if (objects && objects->IndexOf(l) >= 0) objects->FreeElement(l);
    else if (!objects) l->Free();
  }
  return alive;
}

// Handles a button by its control name. Folder selection and reading come first and return early;
// the export steps follow after PrepareUnit. Each script result is tested before the dialog is
// used again.
void TExportZAZDialog::Press(const std::string& control) {
  if (!GetForm()) return;
  // Read once, so a change of the box while a script runs doesn't switch the mode in the middle of
  // a step.
  const bool all = GetAllInOne();
  if (control == "b_Revir") return PickFolder(kSource);
  if (control == "b_ZAZ") return PickFolder(kTarget);
  if (control == "b_Vsechno") return;
  if (control == "b_CtiRevir") {
    if (!RunScript(all ? "CtiLHC.zof" : "CtiRevir.zof")) return;
    MessagePump().ProcessMessages();
    MessagePump().ProcessMessages();
    // Taking the ranges here, after the unit was read, also shows the user which ones later steps
    // will go through.
    if (all && TakeRanges()) {
      std::string names;
      for (const std::string& n : rangeNames_) names += (names.empty() ? "" : ",") + n;
      Report("Reviry: " + names, MsgKind::Information);
    }
    return;
  }
  // The unit's number must be in the model before an export script runs.
  PrepareUnit();
  for (const RangeButton& b : kRangeButtons) {
    if (control != b.control) continue;
    if (!all) {
      RunScript(b.single);
      return;
    }
    if (!RunScript(b.first)) return;
    if (control == "b_DIL") {
      // ZRO2.zof runs once, with the range number at 1, before the loop below sets the number for
      // each range.
      SetNumber(kNumber, 1);
      if (!RunScript("ZRO2.zof")) return;
    }
    // The result isn't needed, since nothing of the dialog is used after it.
    ForEachRange(b.perRange);
    return;
  }
  if (control == "b_Vse") {
    if (!all) {
      RunScript("CelejRevir.zof");
      return;
    }
    const int32_t self = HandleOf(this);
    for (const RangeButton& b : kRangeButtons) {
      // Press doesn't tell whether the dialog survived, so this is checked before each further
      // button.
      if (ElementByHandle(self) != this) return;
      Press(b.control);
    }
    return;
  }
  if (control == "b_ZRO") {
    // In one block the unit needs one script; otherwise the block folders beside the source are
    // gone through one by one.
    if (all) RunScript("LHC2.zof");
    else RunPerBlockFolder("ZRO_START.zof", "ZRO_WORK.zof", "ZRO_Finish.zof");
    return;
  }
  if (control == "b_VODKOM") {
    if (all) RunScript("VODKOM2.zof");
    else RunPerBlockFolder("VODKOM_START.zof", "VODKOM_WORK.zof", "VODKOM_Finish.zof");
  }
}

void RegisterExportZazDialogModule() {
  static bool done = false;
  // A repeated call does nothing, so the class is registered once.
  if (done) return;
  done = true;
  RegisterElementClass(TExportZAZDialog::StaticClass());
}

}  // namespace sulka
