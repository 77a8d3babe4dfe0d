/*
 * Lets the user fill a grid of property values, turns it into a condition and builds a model from
 * the layer that the condition restricts. Cells in a row are joined by AND, rows by OR. The grid
 * is kept between runs as a state entity in a file: one string list per column, then a size list
 * with the form's bounds and column widths. DoIt loads that state, shows the form and, on OK,
 * reads the grid back, saves the new state, builds the data and places it into the input. The
 * order of the columns in FilterProperties ties grid, state and condition together.
 */
#include "shell/conditionfilter.h"

#include <cctype>
#include <filesystem>

#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "platform/ui.h"
#include "render/models/modelbuilder.h"
#include "render/models/modelscript.h"
#include "ui/inputevents.h"
#include "ui/widgets.h"

namespace sulka {

namespace {

// Names the last list of the state. A column cannot clash with it, since IsPropertyName rejects
// "@".
constexpr const char* kSizeList = "@_SIZE";
// The size list holds a column's width under the column's name plus this suffix, for example
// "A_Width".
constexpr const char* kWidthSuffix = "_Width";
constexpr int32_t kRowHeight = 20;

// Empty means that the default path applies. StateFile reads it on each call, so a change takes
// effect at once for loading and saving.
std::string& StateFileOverride() {
  static std::string path;
  return path;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// Empty cells are kept, because a cell's position decides its column: a text with n tabs gives n +
// 1 cells, and an empty text gives one empty cell.
std::vector<std::string> SplitTabs(const std::string& row) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t tab = row.find('\t', start);
    out.push_back(row.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return out;
}

std::string JoinTabs(const std::vector<std::string>& cells) {
  std::string out;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) out += '\t';
    out += cells[i];
  }
  return out;
}

// "SG" must match the name under which DoIt creates the grid.
IControl* Grid(IForm* f) { return f ? f->FindControl("SG") : nullptr; }

}  // namespace

// Takes an optional sign and at least one digit: "-5" and "+7" pass, while "", "-" and "1.5" do
// not. The length is not limited, so passing does not mean that the number fits an integer type.
bool IsWholeDecimal(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

bool IsPropertyName(std::string_view name) {
  if (name.empty()) return false;
  // The character functions are undefined for negative values, which a plain char may hold, hence
  // the casts to unsigned char.
  const unsigned char first = static_cast<unsigned char>(name[0]);
  if (!(std::isalpha(first) || first == '_')) return false;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || u == '_')) return false;
  }
  return true;
}

// Columns A, B with the rows 1, x and 2, y give @CONDITION=((A=1)AND(B='x'))OR((A=2)AND(B='y')).
// No rows give the bare "@CONDITION=". Column names and values go in without escaping, so DoIt
// checks the names and ReadGrid refuses apostrophes beforehand.
std::string BuildFilterCondition(const std::vector<std::string>& columns,
                                 const std::vector<std::vector<std::string>>& rows) {
  std::string out = "@CONDITION=";
  for (size_t r = 0; r < rows.size(); ++r) {
    out += r == 0 ? "(" : "OR(";
    for (size_t c = 0; c < columns.size(); ++c) {
      out += c == 0 ? "(" : "AND(";
      out += columns[c];
      out += '=';
      // A row shorter than the columns counts as having empty cells there, written as ''.
      const std::string& cell = c < rows[r].size() ? rows[r][c] : std::string();
      if (IsWholeDecimal(cell)) out += cell;
      else out += "'" + cell + "'";
      out += ')';
    }
    out += ')';
  }
  return out;
}

SULKA_DEFINE_CLASS(TConditionFilterDialog, "t_ConditionFilter") {
  using C = TConditionFilterDialog;
  b.Object<TElement, &C::GetData, &C::SetData>("Data").Never();
  b.Integer<&C::DataIndex, &C::DataIndex>("DataIndex");
  b.String<&C::DataDirectory, &C::DataDirectory>("DataDirectory");
  b.String<&C::LayerDescription, &C::LayerDescription>("LayerDescription");
  b.String<&C::Condition, &C::Condition>("Condition");
  b.String<&C::FilterProperties, &C::FilterProperties>("FilterProperties");
  b.String<&C::FileName, &C::FileName>("FileName");
}

std::string TConditionFilterDialog::StateFile() {
  if (!StateFileOverride().empty()) return StateFileOverride();
  return GetProgramDir() + "ConditionFilter.fnr";
}

void TConditionFilterDialog::SetStateFileForTests(const std::string& path) { StateFileOverride() = path; }

// The previous data is freed here, so pointers to it must not be kept across this call. The early
// return keeps data set to itself from being freed.
void TConditionFilterDialog::SetData(TElement* e) {
  TElement* old = data_.get();
  if (old == e) return;
  if (old) FreeElement(old);
  data_ = e;
  if (e) SetNextElement(e);
}

// Names are trimmed, so "A, B" gives A and B. An empty FilterProperties gives one empty name, not
// an empty list; DoIt then stops because that is no property name.
std::vector<std::string> TConditionFilterDialog::Columns() const {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t comma = FilterProperties.find(',', start);
    out.push_back(Trim(std::string_view(FilterProperties).substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Frees the state it replaces, along with the use of pointers into its lists. A state the dialog
// already owns is not added a second time.
void TConditionFilterDialog::SetState(TOwnerEntity* state) {
  if (TOwnerEntity* old = state_.get(); old && old != state) FreeElement(old);
  state_ = state;
  if (state && !state->IsOwnedBy(this)) SetNextElement(state);
}

// For "A,B" this makes the empty lists A and B, then the size list with the four bounds, A_Width
// and B_Width at 0. FillForm takes 0 as "nothing stored". The state carries FilterProperties as
// its name, which LoadState uses to recognise it. The caller must pass the result on to SetState.
TOwnerEntity* TConditionFilterDialog::FreshState() {
  auto* state = new TOwnerEntity();
  state->SetName(FilterProperties);
  for (const std::string& name : Columns()) {
    auto* list = new TStringListElement();
    list->SetName(name);
    state->SetNextElement(list);
  }
  auto* size = new TStringListElement();
  size->SetName(kSizeList);
  for (const char* item : {"LEFT", "TOP", "WIDTH", "HEIGHT"}) size->SetIntegerByName(item, 0);
  for (const std::string& name : Columns()) size->SetIntegerByName(name + kWidthSuffix, 0);
  state->SetNextElement(size);
  return state;
}

namespace {

// A state read from the file fits when its lists are the columns in order
// and the size list comes last.
bool StateFits(TOwnerEntity* state, const std::vector<std::string>& columns) {
  // The extra one is the size list. FillForm casts the lists without checking, so a state of
  // another shape must be refused here.
  if (state->GetCount() != static_cast<int>(columns.size()) + 1) return false;
  for (int i = 0; i < state->GetCount(); ++i)
    if (!state->GetElement(i) || !state->GetElement(i)->Is<TStringListElement>()) return false;
  // The column names are not compared here; LoadState covers them by comparing the state's name
  // with FilterProperties.
  return NameEquals(state->GetElement(state->GetLastIndex()), kSizeList);
}

}  // namespace

// Leaves the dialog with a state in each case: the one from the file if it suits the present
// columns, otherwise a fresh one.
void TConditionFilterDialog::LoadState() {
  TOwnerEntity* loaded = nullptr;
  const std::string file = StateFile();
  // A missing file is the normal first run and is not reported.
  if (std::filesystem::exists(file)) {
    Owned<TLoad> load(new TLoad());
    load->FileName = file;
    try {
      load->DoIt();
      // The loaded root moves into its own holder and is cleared from the loader, so that one
      // owner remains. If it does not fit, the holder frees it; if it does, release hands it over
      // to SetState.
      Owned<TElement> root(load->GetOutput());
      load->SetOutput(nullptr);
      auto* entity = root ? root->As<TOwnerEntity>() : nullptr;
      if (entity && SameTextUpper(entity->GetName(), FilterProperties) && StateFits(entity, Columns()))
        loaded = static_cast<TOwnerEntity*>(root.release());
    } catch (const std::exception& ex) {
      Report("Soubor " + file + " nelze načíst, filtr začíná znovu: " + ex.what());
    }
  }
  // A file that cannot be read is reported and then treated like one that is missing.
  SetState(loaded ? loaded : FreshState());
}

void TConditionFilterDialog::FillForm(IForm* f) {
  TOwnerEntity* state = state_.get();
  IControl* grid = Grid(f);
  if (!state || !grid) return;
  // Both FreshState and StateFits ensure that the last element is a string list with the sizes.
  auto* size = state->GetElement(state->GetLastIndex())->As<TStringListElement>();
  const int32_t left = size->GetIntegerByName("LEFT"), top = size->GetIntegerByName("TOP");
  const int32_t width = size->GetIntegerByName("WIDTH"), height = size->GetIntegerByName("HEIGHT");
  // A stored value counts only above 0; otherwise the form keeps its own. On a first run LEFT is
  // 0, so the 200 set by DoIt stays.
  f->SetBounds(left > 0 ? left : f->Left(), top > 0 ? top : f->Top(), width > 0 ? width : f->Width(),
               height > 0 ? height : f->Height());
  const int columns = state->GetCount() - 1;
  std::vector<std::string> header;
  for (int c = 0; c < columns; ++c) header.push_back(state->GetElement(c)->GetName());
  auto* first = columns > 0 ? state->GetElement(0)->As<TStringListElement>() : nullptr;
  // The first column decides the number of rows. At least one row is shown, empty if need be, so
  // that there is somewhere to type.
  const int rows = first && first->GetCount() > 0 ? first->GetCount() : 1;
  // Item 0 is the header; data rows start at 1, which ReadGrid and the key handler in DoIt count
  // on.
  std::vector<std::string> items{JoinTabs(header)};
  for (int r = 0; r < rows; ++r) {
    std::vector<std::string> cells;
    for (int c = 0; c < columns; ++c) {
      auto* list = state->GetElement(c)->As<TStringListElement>();
      cells.push_back(r < list->GetCount() ? list->GetValue(r) : std::string());
    }
    items.push_back(JoinTabs(cells));
  }
  grid->SetItems(items);
  for (int c = 0; c < columns; ++c) {
    const int32_t w = size->GetIntegerByName(header[static_cast<size_t>(c)] + kWidthSuffix);
    if (w > 0) grid->SetColumnWidth(c, w);
  }
}

// Collects the complete rows. False means that a value cannot be written into a condition, and the
// caller must then drop what rows already holds. A missing grid is no failure: it gives true and
// no rows.
bool TConditionFilterDialog::ReadGrid(IForm* f, std::vector<std::vector<std::string>>& rows) {
  IControl* grid = Grid(f);
  const size_t columns = Columns().size();
  if (!grid) return true;
  const std::vector<std::string> items = grid->Items();
  for (size_t r = 1; r < items.size(); ++r) {
    std::vector<std::string> cells = SplitTabs(items[r]);
    // Makes the row exactly as wide as the columns, which StateFromGrid relies on when it indexes
    // the cells.
    cells.resize(columns);
    bool complete = true;
    for (const std::string& c : cells) complete = complete && !c.empty();
    // One empty cell drops the whole row without a message, so emptying a cell is how the user
    // removes a row.
    if (!complete) continue;
    // Text values are put between apostrophes without escaping, so an apostrophe inside would end
    // the value early.
    for (const std::string& c : cells)
      if (c.find('\'') != std::string::npos) {
        Report("Hodnota " + c + " obsahuje apostrof, který podmínka neumí zapsat; filtr zůstává, jak byl.");
        return false;
      }
    rows.push_back(std::move(cells));
  }
  return true;
}

// Builds a new state instead of changing the current one, so rows dropped by ReadGrid disappear
// from it. Each row adds one value to every column list, which keeps the lists equally long.
TOwnerEntity* TConditionFilterDialog::StateFromGrid(IForm* f, const std::vector<std::vector<std::string>>& rows) {
  TOwnerEntity* state = FreshState();
  const std::vector<std::string> columns = Columns();
  for (const auto& row : rows)
    for (size_t c = 0; c < columns.size(); ++c)
      state->GetElement(static_cast<int>(c))->As<TStringListElement>()->SetNextValue(row[c]);
  auto* size = state->GetElement(state->GetLastIndex())->As<TStringListElement>();
  size->SetIntegerByName("LEFT", f->Left());
  size->SetIntegerByName("TOP", f->Top());
  size->SetIntegerByName("WIDTH", f->Width());
  size->SetIntegerByName("HEIGHT", f->Height());
  if (IControl* grid = Grid(f))
    for (size_t c = 0; c < columns.size(); ++c)
      size->SetIntegerByName(columns[c] + kWidthSuffix, grid->ColumnWidth(static_cast<int32_t>(c)));
  return state;
}

// A failed save is reported and swallowed, so the filter still applies to this run.
void TConditionFilterDialog::SaveState() {
  TOwnerEntity* state = state_.get();
  if (!state) return;
  Owned<TSave> save(new TSave());
  save->FileName = StateFile();
  save->SetInput(state);
  try {
    save->DoIt();
  } catch (const std::exception& ex) {
    Report("Stav filtru nelze uložit do " + StateFile() + ": " + ex.what());
  }
}

// Works in two steps: the first creator writes a model script from the directory, layer and
// condition, and the second builds the model from that script.
void TConditionFilterDialog::BuildData() {
  Owned<TModelScriptCreator> creator(new TModelScriptCreator());
  creator->DataDirectory = DataDirectory;
  creator->SetNextLayer(LayerDescription);
  creator->SetNextLayerProperty(Condition);
  creator->DoIt();
  // Declared before the builder so that it is destroyed after it; the builder has the script as
  // its input.
  Owned<TElement> script(creator->GetOutput());
  creator->SetOutput(nullptr);
  Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
  builder->SetInput(script.get());
  builder->Compatibility30 = true;
  builder->DoIt();
  TElement* out = builder->GetOutput();
  // The builder lets go of its output before SetData makes it the dialog's data and frees the data
  // from an earlier run.
  builder->SetOutput(nullptr);
  SetData(out);
}

void TConditionFilterDialog::PlaceData() {
  TElement* in = GetInput();
  TEntity* target = in ? in->AsEntity() : nullptr;
  TElement* data = data_.get();
  if (!target || !data) return;
  // With three elements in the target, DataIndex 1 inserts at that place, while 3 or -1 appends.
  // Without an input that is an entity, the data just stays in the dialog.
  if (!target->IsEmpty() && DataIndex >= 0 && target->GetLastIndex() >= DataIndex)
    target->InsertElement(DataIndex, data);
  else
    target->SetNextElement(data);
}

void TConditionFilterDialog::DoIt() {
  // Checked before the form opens, because the names go into the condition as they are.
  for (const std::string& name : Columns())
    if (!IsPropertyName(name)) {
      Report("Sloupec filtru \"" + name + "\" není název vlastnosti.");
      return;
    }
  LoadState();
  IWidgetFactory& wf = WidgetFactory();
  IForm* f = wf.CreateForm("ConditionFilterForm");
  if (!f) return;
  // Destroys the form on each way out below, including Storno and a refused value.
  struct FormEnd {
    IForm* form;
    ~FormEnd() { form->Destroy(); }
  } end{f};
  f->SetCaption("ConditionFilterForm");
  f->SetTool(this);
  // These are the bounds for a first run; FillForm replaces them with stored ones, so it has to
  // come later.
  f->SetBounds(200, 150, 398, 277);
  if (IControl* p = wf.CreateControl(ControlKind::Panel, "Panel1", f)) {
    p->SetAlign(TAlign::alTop);
    p->SetHeight(16);
    p->SetCaption("AND");
  }
  if (IControl* bar = wf.CreateControl(ControlKind::Panel, "ToolBar1", f)) {
    bar->SetAlign(TAlign::alBottom);
    bar->SetHeight(30);
    if (IControl* ok = CreateControlAt(ControlKind::Button, "BitBtn2", bar, 4, 3, 75, 24)) {
      ok->SetCaption("OK");
      // DoIt goes on only if ShowModal answers this 1; Storno gives 2.
      ok->SetModalResult(1);
    }
    if (IControl* cancel = CreateControlAt(ControlKind::Button, "BitBtn1", bar, 84, 3, 75, 24)) {
      cancel->SetCaption("Storno");
      cancel->SetModalResult(2);
    }
  }
  // The file buttons are kept hidden: the filter lives in the state file.
  if (IControl* bar = wf.CreateControl(ControlKind::ToolBar, "CoolBar1", f)) {
    bar->SetAlign(TAlign::alTop);
    bar->SetVisible(false);
    static constexpr struct {
      const char* name;
      const char* hint;
    } kFileButtons[] = {
        {"b_New", "Vytvoření nové kontroly"},
        {"b_Open", "Načtení existující kontroly ze souboru"},
        {"b_Save", "Uložení aktuální kontroly do aktuálního souboru"},
        {"b_SaveAs", "Uložení kontroly pod novým názvem"},
    };
    for (const auto& b : kFileButtons)
      if (IControl* button = wf.CreateControl(ControlKind::ToolButton, b.name, bar)) button->SetHint(b.hint);
  }
  if (IControl* p = wf.CreateControl(ControlKind::Panel, "Panel2", f)) {
    p->SetAlign(TAlign::alLeft);
    p->SetWidth(24);
    p->SetCaption("OR");
  }
  if (IControl* grid = wf.CreateControl(ControlKind::Grid, "SG", f)) {
    grid->SetAlign(TAlign::alClient);
    // A rows' menu whose one item does nothing: an incomplete row is what
    // drops a row, on OK.
    if (IControl* menu = wf.CreateControl(ControlKind::PopupMenu, "PopupMenu1", f)) {
      if (IControl* item = wf.CreateControl(ControlKind::MenuItem, "Vyhoditdek1", menu))
        item->SetCaption("Vyhodit řádek");
      grid->SetPopupMenu(menu);
    }
    // The handler lives in the grid it works on, so it holds a reference that can be tested
    // instead of a bare pointer.
    ControlRef self(grid);
    grid->OnInput = [self](const InputEvent& e) {
      IControl* g = self.get();
      if (!g || e.Code != CodeOf(MessageCode::Key)) return;
      if (e.Key != vk::Return && e.Key != vk::Down) return;
      std::vector<std::string> items = g->Items();
      // Items include the header, so with one data row there are two items and the last index is
      // 1.
      if (g->ItemIndex() != static_cast<int32_t>(items.size()) - 1) return;
      // Enter or the down arrow on the last row opens a new one.
      const size_t columns = items.empty() ? 0 : SplitTabs(items[0]).size();
      // A row of n empty cells is n - 1 tabs: three columns need two.
      items.push_back(std::string(columns > 0 ? columns - 1 : 0, '\t'));
      g->SetItems(items);
      g->SetItemIndex(static_cast<int32_t>(items.size()) - 1);
    };
  }
  FillForm(f);
  // Up to here neither Condition, the state file nor the data has changed, so leaving now keeps
  // the earlier filter.
  if (f->ShowModal() != 1) return;
  std::vector<std::vector<std::string>> rows;
  if (!ReadGrid(f, rows)) return;
  // Reads bounds and column widths from the form, so it must run before the form is destroyed.
  SetState(StateFromGrid(f, rows));
  FillForm(f);
  Condition = BuildFilterCondition(Columns(), rows);
  // Saved before the model is built, so the typed filter is kept even if building throws.
  SaveState();
  BuildData();
  // Needs the data that BuildData has just set.
  PlaceData();
}

// Repeated calls do nothing, so several callers may ask for the registration.
void RegisterConditionFilterModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TConditionFilterDialog::StaticClass());
}

}  // namespace sulka
