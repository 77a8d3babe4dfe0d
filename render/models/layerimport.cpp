/*
 * Edits a grid of text rows and turns it into a string list for the model-script creator.
 * TLayerImportDialog::DoIt copies its input list into a TLayerImportEditor, hands that to a form,
 * and after OK builds a new list from the rows. Most line commands take the current row apart with
 * Split and write it back with Join, so they share rows_ and current_, and current_ must point at
 * an existing row. The form comes from a registered factory or else is the headless one, so the
 * same path runs without a window.
 */
#include "render/models/layerimport.h"

#include <algorithm>
#include <exception>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "render/models/modelscript.h"
#include "exchange/readers.h"
#include "platform/ui.h"

namespace sulka {

// Captions and masks alternate, so a new type must add both parts; the masks of one type are
// parted by ";".
const char* const kLayerImportFilter =
    "Mavel objekty|tn.are;tn.pnt;tn.lin;tn.ttx|Rastry|*.ras;*.rak;*.tif;*.bmp;*.cit|Fenra objekty|*.FNR|"
    "ArcView Shape Files|*.SHP|Microstation DGN|*.DGN|Tabulka *.DBF|*.DBF|Tabulka *.DB|*.DB|ARC ASC|*.ASC|"
    "Všechny soubory|*.*";
const char* const kLayerImportMask = "*.*";

namespace {

bool IsImportSeparator(char c) { return c == '\\' || c == '/'; }

// The part after the last folder separator.
std::string FileNameOf(std::string_view path) {
  size_t i = path.size();
  while (i > 0 && !IsImportSeparator(path[i - 1])) --i;
  return std::string(path.substr(i));
}

// The folder part without its trailing separator.
std::string FolderOf(std::string_view path) {
  // The first loop drops the file name, the second the whole run of separators before it:
  // "data//a.shp" gives "data".
  size_t i = path.size();
  while (i > 0 && !IsImportSeparator(path[i - 1])) --i;
  while (i > 0 && IsImportSeparator(path[i - 1])) --i;
  return std::string(path.substr(0, i));
}

// ".ext" of the file name, empty when it has none.
std::string ImportExtensionOf(std::string_view path) {
  // The dot is looked for in the file name only, so a folder such as "v1.2\roads" does not pass
  // for an extension.
  const std::string name = FileNameOf(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

// ---------------------------------------------------------------------------
// The editor

TLayerImportEditor::TLayerImportEditor() : rows_(kLayerImportRows) {}

// Shorter lists are padded with empty rows up to kLayerImportRows, longer ones keep their length;
// 3 lines give 50 rows, 70 lines stay 70. The current row goes back to the first, since the old
// index may not exist any more.
void TLayerImportEditor::SetRows(const std::vector<std::string>& lines) {
  rows_ = lines;
  if (rows_.size() < static_cast<size_t>(kLayerImportRows)) rows_.resize(kLayerImportRows);
  current_ = 0;
}

void TLayerImportEditor::SetRow(int index, std::string_view text) {
  if (index >= 0 && index < RowCount()) rows_[static_cast<size_t>(index)] = std::string(text);
}

// The inner max keeps the upper bound at 0 when there are no rows; std::clamp needs a bound that
// is not below the lower one.
void TLayerImportEditor::SetCurrentRow(int row) { current_ = std::clamp(row, 0, std::max(RowCount() - 1, 0)); }

// The extension is upper-cased before both registry questions, so "a.shp" and "a.SHP" get the same
// kind. A folder member gives up its file name: "D:\map\x.ext" then yields "D:\map" as the value.
std::string TLayerImportEditor::FileLine(std::string_view path) {
  const std::string ext = AsciiUpperCase(ImportExtensionOf(path));
  const std::string value = Readers().IsFolderMember(ext) ? FolderOf(path) : std::string(path);
  return Readers().KindOfExtension(ext) + "=" + value;
}

void TLayerImportEditor::AddFile(std::string_view path) {
  const std::string line = FileLine(path);
  if (rows_.empty()) rows_.emplace_back();
  // The search runs downwards from the current row only; empty rows above it are not used. With
  // row 3 current and rows 3 and 4 filled, the line lands in row 5. The current row does not move,
  // so several picked files fill the rows in order.
  size_t at = static_cast<size_t>(current_);
  while (at < rows_.size() && !rows_[at].empty()) ++at;
  if (at == rows_.size()) rows_.emplace_back();
  rows_[at] = line;
}

// Cuts at the first "=", so a value may itself hold "=": "@CONDITION=A=1" gives "@CONDITION" and
// "A=1". Indexes the current row unchecked.
void TLayerImportEditor::Split(std::string& key, std::string& value) const {
  const std::string& row = rows_[static_cast<size_t>(current_)];
  const size_t eq = row.find('=');
  key = eq == std::string::npos ? std::string() : row.substr(0, eq);
  value = eq == std::string::npos ? row : row.substr(eq + 1);
}

// Writes the "=" even for an empty key, so a row that was all value, "a.shp", comes back as
// "=a.shp".
void TLayerImportEditor::Join(const std::string& key, const std::string& value) {
  rows_[static_cast<size_t>(current_)] = key + "=" + value;
}

void TLayerImportEditor::InsertRow() {
  rows_.insert(rows_.begin() + current_, std::string());
}

// The last remaining row is emptied rather than removed, so the grid keeps a row to work on. After
// a removal the index is clamped again, because deleting the bottom row leaves it one past the
// end.
void TLayerImportEditor::DeleteRow() {
  if (rows_.size() <= 1) {
    if (!rows_.empty()) rows_[0].clear();
    return;
  }
  rows_.erase(rows_.begin() + current_);
  SetCurrentRow(current_);
}

void TLayerImportEditor::MoveUp() {
  if (current_ <= 0) return;
  std::swap(rows_[static_cast<size_t>(current_)], rows_[static_cast<size_t>(current_ - 1)]);
  --current_;
}

void TLayerImportEditor::MoveDown() {
  if (current_ + 1 >= RowCount()) return;
  std::swap(rows_[static_cast<size_t>(current_)], rows_[static_cast<size_t>(current_ + 1)]);
  ++current_;
}

// A leading "+" is a mark and not part of the path, so it is set aside and put back:
// "+C:\data\*.shp" becomes "+*.shp".
void TLayerImportEditor::ShortenPath() {
  std::string key, value;
  Split(key, value);
  const bool plus = !value.empty() && value[0] == '+';
  std::string shortened = plus ? "+" : "";
  shortened += FileNameOf(plus ? std::string_view(value).substr(1) : std::string_view(value));
  Join(key, shortened);
}

void TLayerImportEditor::TogglePlus() {
  std::string key, value;
  Split(key, value);
  if (!value.empty() && value[0] == '+')
    value.erase(0, 1);
  else
    value.insert(0, 1, '+');
  Join(key, value);
}

// Keeps only the extension and drops the "+" mark: "+C:\data\roads.shp" becomes "*.shp", and a
// value without an extension becomes "*".
void TLayerImportEditor::AnyWithExtension() {
  std::string key, value;
  Split(key, value);
  if (!value.empty() && value[0] == '+') value.erase(0, 1);
  std::string any = "*";
  any += ImportExtensionOf(value);
  Join(key, any);
}

// Turns "!" and "-" at the start of a key into each other, so "!DRUH" becomes "-DRUH" and back.
// Include and Exclude therefore differ only for an empty key, which gets the given mark; a key
// such as "ARE" leaves the row untouched.
void TLayerImportEditor::SwapKeyMark(char emptyKeyMark) {
  std::string key, value;
  Split(key, value);
  if (key.empty())
    key = std::string(1, emptyKeyMark);
  else if (key[0] == '!')
    key[0] = '-';
  else if (key[0] == '-')
    key[0] = '!';
  else
    return;
  Join(key, value);
}

void TLayerImportEditor::Include() { SwapKeyMark('!'); }
void TLayerImportEditor::Exclude() { SwapKeyMark('-'); }

void TLayerImportEditor::At() {
  std::string key, value;
  Split(key, value);
  Join("@", value);
}

void TLayerImportEditor::KindFilter() {
  std::string key, value;
  Split(key, value);
  Join("!DRUH", value);
}

void TLayerImportEditor::PickColor() {
  std::string key, value;
  Split(key, value);
  int32_t current = 0;
  // A row that holds no number, such as a file path, starts the colour choice from 0.
  if (!TryStrToIntVal(TrimSpaces(value), current)) current = 0;
  std::optional<TColor> chosen;
  if (ChooseColor) chosen = ChooseColor(static_cast<TColor>(current));
  Join("@COLOR", IntToStr(chosen ? static_cast<int32_t>(*chosen) : 0));
}

// Replaces whatever key the row had. Only a value of "TRUE", in any letter case, turns to "FALSE";
// an empty or unrelated value becomes "TRUE".
void TLayerImportEditor::Toggle(const char* name) {
  std::string key, value;
  Split(key, value);
  Join(name, AsciiUpperCase(value) == "TRUE" ? "FALSE" : "TRUE");
}

void TLayerImportEditor::ToggleUseColor() { Toggle("@USECOLOR"); }
void TLayerImportEditor::ToggleUseSymbol() { Toggle("@USESYMBOL"); }

void TLayerImportEditor::SetSymbol() { Join("@SYMBOL", "0"); }

void TLayerImportEditor::Condition() {
  std::string key, value;
  Split(key, value);
  Join("@CONDITION", value);
}

bool TLayerImportEditor::Command(std::string_view caption) {
  struct Entry {
    std::string_view caption;
    void (TLayerImportEditor::*run)();
  };
  static const Entry kCommands[] = {
      {"Vložit řádek", &TLayerImportEditor::InsertRow},   {"Smazat řádek", &TLayerImportEditor::DeleteRow},
      {"Nahoru", &TLayerImportEditor::MoveUp},            {"Dolů", &TLayerImportEditor::MoveDown},
      {"Zkrátit cestu", &TLayerImportEditor::ShortenPath}, {"+", &TLayerImportEditor::TogglePlus},
      {"*", &TLayerImportEditor::AnyWithExtension},       {"!", &TLayerImportEditor::Include},
      {"-", &TLayerImportEditor::Exclude},                {"@", &TLayerImportEditor::At},
      {"@DRUH=", &TLayerImportEditor::KindFilter},        {"@COLOR", &TLayerImportEditor::PickColor},
      {"@USECOLOR", &TLayerImportEditor::ToggleUseColor}, {"@SYMBOL", &TLayerImportEditor::SetSymbol},
      {"@USESYMBOL", &TLayerImportEditor::ToggleUseSymbol}, {"@CONDITION", &TLayerImportEditor::Condition},
      {"Expert", &TLayerImportEditor::Expert},
  };
  for (const Entry& e : kCommands)
    if (e.caption == caption) {
      // The commands index rows_[current_] unchecked, so a row must exist and the index must lie
      // inside before one runs.
      if (rows_.empty()) rows_.emplace_back();
      SetCurrentRow(current_);
      (this->*e.run)();
      return true;
    }
  return false;
}

// ---------------------------------------------------------------------------
// Forms

std::unique_ptr<ILayerImportForm> CreateLayerImportForm() {
  // A missing factory and a factory that returns nothing both fall through to the headless form,
  // so the caller gets a form in either case.
  if (LayerImportFormFactory factory = Services().Get<LayerImportFormService>())
    if (std::unique_ptr<ILayerImportForm> form = factory()) return form;
  return std::make_unique<THeadlessLayerImportForm>();
}

// Returns a reference to the function held by the service, so assigning to it changes what later
// headless runs do.
std::function<bool(TLayerImportEditor&)>& THeadlessLayerImportForm::Work() {
  return Services().Get<HeadlessLayerImportService>();
}

bool THeadlessLayerImportForm::Execute(TLayerImportEditor& editor) { return Work() ? Work()(editor) : false; }

// ---------------------------------------------------------------------------
// The tool

SULKA_DEFINE_CLASS(TLayerImportDialog, "T_LayerImport") {
  b.String<&TLayerImportDialog::InitialDir, &TLayerImportDialog::InitialDir>("InitialDir");
}

void RegisterLayerImportModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TLayerImportDialog::StaticClass());
}

void TLayerImportDialog::DoIt() {
  TTool::DoIt();
  auto* input = GetInput() ? GetInput()->As<TStringListElement>() : nullptr;
  // Handles, unlike pointers, can be looked up again after the form has run, which shows whether
  // the elements still exist.
  const int32_t self = HandleOf(this);
  const int32_t given = input ? HandleOf(input) : 0;
  TLayerImportEditor editor;
  editor.InitialDir = InitialDir;
  if (input) {
    std::vector<std::string> lines;
    // An item with a name (as the model script gives its lines back) is
    // name=value; an item without one is its value.
    for (int i = 0; i < input->GetCount(); ++i) {
      TElement* item = input->GetElement(i);
      const bool named = item && item->IsNameStored();
      lines.push_back(named ? item->GetName() + "=" + input->GetValue(i) : input->GetValue(i));
    }
    editor.SetRows(lines);
  }
  bool ok = false;
  try {
    ok = CreateLayerImportForm()->Execute(editor);
  } catch (const std::exception& e) {
    // The user closed nothing: no choice was made, and silence would read
    // as a cancel. The input stays as it was given.
    const std::string why = e.what();
    // The tool itself may have been destroyed before the exception arrived, so its output is
    // touched only when its handle still leads to it.
    if (ElementByHandle(self) == this) SetOutput(nullptr);
    Report(why.empty() ? std::string("Okno importu vrstev selhalo.") : "Okno importu vrstev selhalo: " + why);
    return;
  }
  // The form let messages run: this tool or its input may have gone.
  if (ElementByHandle(self) != this) return;
  TElement* still = given ? ElementByHandle(given) : nullptr;
  input = still ? still->As<TStringListElement>() : nullptr;
  if (!ok) {
    if (input) input->SplitNameValues();
    SetOutput(input);
    return;
  }
  // Every row, empty ones too; kind=pattern and option rows are taken
  // apart at their first "=", as the model-script creator reads them.
  Owned<TStringListElement> lines(new TStringListElement());
  for (const std::string& row : editor.Rows()) {
    if (row.find('=') != std::string::npos)
      lines->SetNextElement(TStringElement::CreateNameIsValue(row));
    else
      lines->SetNextValue(row);
  }
  // The input is detached before it is freed, so the tool does not go on pointing at a dead list.
  // The new list stays owned by lines until release hands it to the output.
  SetInput(nullptr);
  if (input) input->Free();
  SetOutput(lines.release());
}

}  // namespace sulka
