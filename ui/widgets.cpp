/*
 * Supplies the shared behaviour of controls and forms that does not depend on a window system, and
 * the scripted user that answers modal runs. Tree walks, grid cells and text measuring are built
 * on virtual calls such as Items, SetItems and Parent, so they work over whichever factory made
 * the control. User-like entry points change the state first and then run the handler through a
 * wrapper that reports what it throws. ShowModal ties the two halves together: it marks the form
 * as driven, lets DialogDriver play a queued answer on it, and reads the result that EndModal
 * left.
 */
#include "ui/widgets.h"

#include <algorithm>
#include <exception>

#include "core/base/text.h"
#include "platform/ui.h"

namespace sulka {

const char* ControlKindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::Panel: return "Panel";
    case ControlKind::Frame: return "Frame";
    case ControlKind::Button: return "Button";
    case ControlKind::Label: return "Label";
    case ControlKind::Edit: return "Edit";
    case ControlKind::Memo: return "Memo";
    case ControlKind::CheckBox: return "CheckBox";
    case ControlKind::RadioButton: return "RadioButton";
    case ControlKind::Image: return "Image";
    case ControlKind::ListBox: return "ListBox";
    case ControlKind::ComboBox: return "ComboBox";
    case ControlKind::Grid: return "Grid";
    case ControlKind::ControlBar: return "ControlBar";
    case ControlKind::Form: return "Form";
    case ControlKind::MainMenu: return "MainMenu";
    case ControlKind::MenuItem: return "MenuItem";
    case ControlKind::ToolBar: return "ToolBar";
    case ControlKind::ToolButton: return "ToolButton";
    case ControlKind::TreeView: return "TreeView";
    case ControlKind::SpinEdit: return "SpinEdit";
    case ControlKind::PageControl: return "PageControl";
    case ControlKind::TabSheet: return "TabSheet";
    case ControlKind::PopupMenu: return "PopupMenu";
    case ControlKind::ScrollBox: return "ScrollBox";
    case ControlKind::Splitter: return "Splitter";
    case ControlKind::RadioGroup: return "RadioGroup";
    case ControlKind::Gauge: return "Gauge";
    case ControlKind::ListView: return "ListView";
  }
  // Reached only by a value outside the enumeration; leaving out a default case lets a compiler
  // that checks enum switches point out a kind without a name.
  return "?";
}

bool IsWindowedKind(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label:
    case ControlKind::Image:
    case ControlKind::MainMenu:
    case ControlKind::MenuItem:
    case ControlKind::PopupMenu:
    case ControlKind::Splitter:
    case ControlKind::ToolButton: return false;
    // A kind added to the enumeration counts as windowed unless it is listed above.
    default: return true;
  }
}

ControlRef::ControlRef(IControl* c) : control_(c) {
  // With a null pointer life_ stays empty, which counts as expired, so get() gives nil without a
  // separate test.
  if (c) life_ = c->Life();
}

// The int is a mere token whose value is never read; only its ownership matters. ControlRefs hold
// weak pointers to it and turn nil when EndLife drops this one strong reference.
IControl::IControl() : life_(std::make_shared<int>(0)) {}

IControl::~IControl() = default;

void IControl::RightClick(int32_t x, int32_t y) {
  IControl* menu = PopupMenu();
  if (!menu || !Enabled()) return;
  // The point arrives relative to this control, while Popup takes screen coordinates; x and y are
  // local copies, changed in place.
  ClientToScreen(x, y);
  menu->Popup(x, y);
}

void IControl::Popup(int32_t, int32_t) {
  if (Kind() != ControlKind::PopupMenu) return;
  // Counted before the handler test, so an opening without OnPopup, or with one that throws, still
  // shows in PopupCount.
  ++popups_;
  if (!OnPopup) return;
  try {
    OnPopup();
  } catch (const std::exception& e) {
    ReportUnhandledFailure(e.what());
  } catch (...) {
    ReportUnhandledFailure("?");
  }
}

bool IForm::ManualDock(IControl* site) {
  // A site inside this same form is refused, since the form's content would otherwise move into a
  // part of itself. Docking again into the current host is refused too, which keeps siteWidth_
  // from being overwritten with the already widened width.
  if (!dockable_ || !site || !site->DockSite() || site == HostDockSite() || site->OwnerForm() == this) return false;
  // Moving straight from one site to another first undoes the old docking. This must come before
  // siteWidth_ is reused below, because it still holds the old site's width.
  if (IControl* old = HostDockSite()) {
    host_.reset();
    MoveContent(nullptr);
    old->SetWidth(siteWidth_);
  }
  host_ = site;
  // Taken before the site grows, as this is the width that undocking gives back. With a site 40
  // wide and a client width of 120, 40 is kept and the site becomes 120.
  siteWidth_ = site->Width();
  MoveContent(site);
  // The site grows to hold what docked in it.
  site->SetWidth(std::max(siteWidth_, ClientWidth()));
  return true;
}

void IForm::ManualFloat(int32_t left, int32_t top) {
  IControl* site = HostDockSite();
  if (!site) return;
  // The site pointer was fetched above because HostDockSite reads nil from here on, and the site's
  // width still has to be restored.
  host_.reset();
  MoveContent(nullptr);
  site->SetWidth(siteWidth_);
  SetBounds(left, top, Width(), Height());
  SetVisible(true);
}

void IControl::SetRows(int32_t, std::function<std::string(int32_t, int32_t)>) {}

void IControl::ClickColumn(int32_t column) {
  if (!Enabled() || !HeaderClickable() || !OnColumnClick || column < 0) return;
  try {
    OnColumnClick(column);
  } catch (const std::exception& e) {
    ReportUnhandledFailure(e.what());
  } catch (...) {
    ReportUnhandledFailure("?");
  }
}

void IControl::ClientToScreen(int32_t& x, int32_t& y) const {
  // Starts with the control itself and includes the top-level parent's own position. A point at x
  // 5 in a control at 10, in a panel at 20, in a form at 100 gives 135.
  for (const IControl* c = this; c; c = c->Parent()) {
    x += c->Left();
    y += c->Top();
  }
}

// Simulates word wrapping by counting characters: used is the length of the current line, word
// that of the word being read. At width 70 a line takes 10 characters, so "hello wonderful" needs
// 5 + 1 + 9 = 15, wraps once and gives 32 pixels. An empty caption still counts as one line.
int32_t IControl::TextHeight() const {
  constexpr int32_t kLine = 16, kChar = 7;
  const int32_t perLine = std::max<int32_t>(1, Width() / kChar);
  const std::string text = Caption();
  int32_t lines = 1, used = 0, word = 0;
  auto endWord = [&] {
    if (word == 0) return;
    // The extra 1 is the blank between words, which is needed only when the line already holds
    // something.
    if (used > 0 && used + 1 + word > perLine) {
      ++lines;
      used = 0;
    }
    used += (used > 0 ? 1 : 0) + word;
    // A word longer than a line takes lines of its own.
    while (used > perLine) {
      ++lines;
      used -= perLine;
    }
    word = 0;
  };
  for (const char c : text) {
    if (c == '\n') {
      endWord();
      ++lines;
      used = 0;
    } else if (c == ' ') {
      endWord();
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++word;  // one character, however many bytes it takes
    }
  }
  endWord();
  return lines * kLine;
}

int32_t IControl::ColumnWidth(int32_t column) const {
  // A column whose width was never set answers 64, the same value that fills the gaps when
  // SetColumnWidth enlarges the list.
  return column >= 0 && column < static_cast<int32_t>(columnWidths_.size()) ? columnWidths_[static_cast<size_t>(column)]
                                                                             : 64;
}

void IControl::SetColumnWidth(int32_t column, int32_t width) {
  if (column < 0) return;
  if (width < 0) {
    // Fitted to the widest cell of the column.
    width = 0;
    for (const std::string& row : Items()) {
      size_t start = 0;
      // Skips one tab for each column before the wanted one. A row with too few cells ends with
      // npos and does not take part in the fit.
      for (int32_t c = 0; c < column && start != std::string::npos; ++c) {
        start = row.find('\t', start);
        if (start != std::string::npos) ++start;
      }
      if (start == std::string::npos) continue;
      const size_t end = row.find('\t', start);
      const std::string cell = row.substr(start, end == std::string::npos ? std::string::npos : end - start);
      // Measured in characters rather than bytes: a cell of five characters asks for 5 * 7 + 8 =
      // 43 pixels. If no row reaches the column, the width stays 0.
      width = std::max(width, static_cast<int32_t>(Utf8Length(cell)) * 7 + 8);
    }
  }
  if (static_cast<size_t>(column) >= columnWidths_.size()) columnWidths_.resize(static_cast<size_t>(column) + 1, 64);
  columnWidths_[static_cast<size_t>(column)] = width;
}

void IControl::SetTreeRows(const std::vector<TreeRow>& rows) {
  std::vector<std::string> texts;
  texts.reserve(rows.size());
  // Depth and the expand state are dropped here; a view that shows them has to override this
  // method.
  for (const TreeRow& r : rows) texts.push_back(r.text);
  SetItems(texts);
}

std::vector<IControl*> IControl::Children() const {
  std::vector<IControl*> out;
  const int count = ChildCount();
  out.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) out.push_back(Child(i));
  return out;
}

// The control itself is tested first, then its subtree level by level, so a match nearer the top
// wins over a deeper one.
IControl* IControl::FindControl(std::string_view name) {
  if (SameTextAscii(Name(), name)) return this;
  // Breadth first over an explicit list: deep trees do not deepen the stack.
  std::vector<IControl*> pending{this};
  // Walks by index because push_back inside the loop may move the vector's storage, which would
  // break iterators into pending.
  for (size_t i = 0; i < pending.size(); ++i) {
    for (IControl* child : pending[i]->Children()) {
      if (!child) continue;
      if (SameTextAscii(child->Name(), name)) return child;
      pending.push_back(child);
    }
  }
  return nullptr;
}

IForm* IControl::OwnerForm() {
  for (IControl* c = this; c; c = c->Parent())
    if (c->Kind() == ControlKind::Form) return static_cast<IForm*>(c);
  return nullptr;
}

// The handler is optional, and whatever it throws ends here as a report, so callers can go on as
// after a normal return. The other RunOn methods and RunEvent follow the same pattern.
void IControl::RunOnClick() {
  if (!OnClick) return;
  try {
    OnClick();
  } catch (const std::exception& e) {
    ReportUnhandledFailure(e.what());
  } catch (...) {
    ReportUnhandledFailure("?");
  }
}

void IControl::RunOnClickCheck(int32_t index) {
  if (!OnClickCheck) return;
  try {
    OnClickCheck(index);
  } catch (const std::exception& e) {
    ReportUnhandledFailure(e.what());
  } catch (...) {
    ReportUnhandledFailure("?");
  }
}

void IControl::RunOnCellEdited(int32_t row, int32_t column) {
  if (!OnCellEdited) return;
  try {
    OnCellEdited(row, column);
  } catch (const std::exception& e) {
    ReportUnhandledFailure(e.what());
  } catch (...) {
    ReportUnhandledFailure("?");
  }
}

namespace {

// The cells of a grid row as Items gives it.
std::vector<std::string> CellsOf(const std::string& row) {
  // There is one cell more than there are tabs: an empty row gives one empty cell, and a row
  // ending in a tab gives an empty last cell.
  std::vector<std::string> cells;
  size_t start = 0;
  for (;;) {
    const size_t tab = row.find('\t', start);
    cells.push_back(row.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return cells;
    start = tab + 1;
  }
}

}  // namespace

std::string IControl::Cell(int32_t row, int32_t column) const {
  const std::vector<std::string> rows = Items();
  if (row < 0 || column < 0 || row >= static_cast<int32_t>(rows.size())) return {};
  const std::vector<std::string> cells = CellsOf(rows[static_cast<size_t>(row)]);
  return column < static_cast<int32_t>(cells.size()) ? cells[static_cast<size_t>(column)] : std::string();
}

void IControl::SetCell(int32_t row, int32_t column, std::string_view text) {
  std::vector<std::string> rows = Items();
  if (row < 0 || column < 0 || row >= static_cast<int32_t>(rows.size())) return;
  std::vector<std::string> cells = CellsOf(rows[static_cast<size_t>(row)]);
  // Setting a cell past the end of a short row pads it with empty cells: "a\tb" with "x" put in
  // column 3 becomes "a\tb\t\tx".
  if (column >= static_cast<int32_t>(cells.size())) cells.resize(static_cast<size_t>(column) + 1);
  cells[static_cast<size_t>(column)] = std::string(text);
  std::string joined;
  // The text itself should hold no tab, because the joined row would then read back as more cells.
  for (size_t i = 0; i < cells.size(); ++i) joined += (i ? "\t" : "") + cells[i];
  rows[static_cast<size_t>(row)] = std::move(joined);
  SetItems(rows);
}

void IControl::DragColumn(int32_t column, int32_t width) {
  // A negative width is refused because SetColumnWidth would take it as a request to fit the
  // column.
  if (Kind() != ControlKind::Grid || column < 0 || width < 0) return;
  SetColumnWidth(column, width);
  // Reads the width back, so the handler gets what the column really took, even where an override
  // adjusts it.
  RunOnColumnResized(column, ColumnWidth(column));
}

void IControl::RunOnColumnResized(int32_t column, int32_t width) {
  if (!OnColumnResized) return;
  try {
    OnColumnResized(column, width);
  } catch (const std::exception& e) {
    ReportUnhandledFailure(e.what());
  } catch (...) {
    ReportUnhandledFailure("?");
  }
}

void IControl::EditCell(int32_t row, int32_t column, std::string_view text) {
  if (!Enabled() || Kind() != ControlKind::Grid) return;
  // SetCell ignores a bad position silently, so without this test OnCellEdited would run for an
  // edit that never happened.
  if (row < 0 || column < 0 || row >= static_cast<int32_t>(Items().size())) return;
  SetCell(row, column, text);
  RunOnCellEdited(row, column);
}

void IControl::RunOnChange() {
  if (!OnChange) return;
  try {
    OnChange();
  } catch (const std::exception& e) {
    ReportUnhandledFailure(e.what());
  } catch (...) {
    ReportUnhandledFailure("?");
  }
}

void IForm::RunEvent(const std::function<void()>& f) {
  if (!f) return;
  try {
    f();
  } catch (const std::exception& e) {
    ReportUnhandledFailure(e.what());
  } catch (...) {
    ReportUnhandledFailure("?");
  }
}

namespace {
// What a run gives when its form is gone before it ended.
constexpr int32_t kDefaultClosed = 2;
}  // namespace

void IForm::EndModal(int32_t result) {
  if (driven_) {
    // Zero means the run is still going on, so the first nonzero result stays and later ones are
    // dropped.
    if (drivenResult_ == 0) drivenResult_ = result;
    return;
  }
  EndRealModal(result);
}

int32_t IForm::ShowModal() {
  DialogDriver& driver = DialogDriver::Instance();
  int32_t result = 0;
  // A fitting queued answer takes precedence even where a person could respond. Without one, the
  // run is still driven when the factory is not interactive, as nobody could end a real modal
  // loop.
  if (driver.Fits(*this) || !WidgetFactory().Interactive()) {
    ControlRef self(this);
    driven_ = true;
    drivenResult_ = 0;
    DrivenShow();
    // Handlers that run while the form is shown may destroy it; after that no member may be
    // touched, so the result comes from a constant.
    if (!self) return kDefaultClosed;
    if (!driver.Answer(*this, result)) {
      result = driver.DefaultResult();
      // Answer records the runs it plays, so only the unanswered one is recorded here, with
      // answered set to false.
      driver.Record({Name(), Caption(), result, false, {}});
    }
    // A step of the answer may have destroyed the form as well, and the lines below write to its
    // members.
    if (!self) return result;
    driven_ = false;
    drivenResult_ = 0;
    DrivenHide();
    return result;
  }
  result = ExecModal();
  driver.Record({Name(), Caption(), result, false, {}});
  return result;
}

// ---------------------------------------------------------------------------
// The factory in use

IWidgetFactory& WidgetFactory() {
  // Looked up on each call, so a factory installed later serves the controls made from then on.
  IWidgetFactory* factory = Services().Get<WidgetFactoryService>();
  return factory ? *factory : HeadlessWidgetFactory();
}

IControl* CreateControlAt(ControlKind kind, std::string_view name, IControl* parent, int32_t left, int32_t top,
                          int32_t width, int32_t height) {
  IControl* c = WidgetFactory().CreateControl(kind, name, parent);
  if (c) c->SetBounds(left, top, width, height);
  return c;
}

// ---------------------------------------------------------------------------
// Answers

namespace {
DialogAnswer::Step MakeStep(DialogAnswer::Step::Kind kind, std::string_view control) {
  DialogAnswer::Step s;
  s.kind = kind;
  s.control = std::string(control);
  return s;
}
}  // namespace

DialogAnswer& DialogAnswer::Expect(std::string_view formNameOrCaption) {
  form = std::string(formNameOrCaption);
  return *this;
}

DialogAnswer& DialogAnswer::SetText(std::string_view control, std::string_view text) {
  Step s = MakeStep(Step::Kind::Text, control);
  s.text = std::string(text);
  steps.push_back(std::move(s));
  return *this;
}

DialogAnswer& DialogAnswer::SetChecked(std::string_view control, bool checked) {
  Step s = MakeStep(Step::Kind::Check, control);
  s.flag = checked;
  steps.push_back(std::move(s));
  return *this;
}

DialogAnswer& DialogAnswer::SetItems(std::string_view control, std::vector<std::string> list) {
  Step s = MakeStep(Step::Kind::Items, control);
  s.items = std::move(list);
  steps.push_back(std::move(s));
  return *this;
}

DialogAnswer& DialogAnswer::SetItemIndex(std::string_view control, int32_t index) {
  Step s = MakeStep(Step::Kind::ItemIndex, control);
  s.index = index;
  steps.push_back(std::move(s));
  return *this;
}

DialogAnswer& DialogAnswer::Click(std::string_view control) {
  steps.push_back(MakeStep(Step::Kind::Click, control));
  return *this;
}

DialogAnswer& DialogAnswer::ClickCheck(std::string_view control, int32_t index) {
  Step s = MakeStep(Step::Kind::ClickCheck, control);
  s.index = index;
  steps.push_back(std::move(s));
  return *this;
}

DialogAnswer& DialogAnswer::Do(std::function<void(IForm&)> action) {
  // The control name stays empty because Action steps get the whole form and are handled before
  // the lookup by name.
  Step s = MakeStep(Step::Kind::Action, "");
  s.action = std::move(action);
  steps.push_back(std::move(s));
  return *this;
}

DialogAnswer& DialogAnswer::Result(int32_t r) {
  result = r;
  return *this;
}

// ---------------------------------------------------------------------------
// The driver

DialogDriver& DialogDriver::Instance() {
  static DialogDriver driver;
  return driver;
}

DialogAnswer& DialogDriver::Queue(DialogAnswer answer) {
  answers_.push_back(std::move(answer));
  // Lets the caller go on adding steps to the queued answer. Queuing more answers keeps the
  // reference valid, as push_back on a deque does not move its elements, but it must not be used
  // once the answer has been run or Reset was called.
  return answers_.back();
}

void DialogDriver::Reset() {
  answers_.clear();
  runs_.clear();
  defaultResult_ = 2;
}

namespace {
bool AnswerFits(const DialogAnswer& a, IForm& form) {
  // The name is compared ignoring ASCII case, the caption exactly. An answer with an empty form
  // fits any form, so one queued early is used before a later answer that names the form.
  return a.form.empty() || SameTextAscii(a.form, form.Name()) || a.form == form.Caption();
}
}  // namespace

bool DialogDriver::Fits(IForm& form) const {
  return std::any_of(answers_.begin(), answers_.end(), [&](const DialogAnswer& a) { return AnswerFits(a, form); });
}

bool DialogDriver::Answer(IForm& form, int32_t& result) {
  auto it = std::find_if(answers_.begin(), answers_.end(), [&](const DialogAnswer& a) { return AnswerFits(a, form); });
  if (it == answers_.end()) return false;
  DialogAnswer answer = std::move(*it);
  // Removed from the queue before its steps run: a step may open another modal form, which must
  // find the next answer and not this one again. The nested run is also recorded first, since this
  // one is added to runs_ at the end.
  answers_.erase(it);

  DialogRun run{form.Name(), form.Caption(), 0, true, {}};
  // A button clicked by a step, or closing the form, ends the run with its
  // own result, as it would for the user; the steps after it do not run.
  ControlRef alive(&form);
  for (DialogAnswer::Step& step : answer.steps) {
    // The form is tested before its result is read, since the previous step may have destroyed it.
    // A result already set when the form was shown skips all steps.
    if (!alive || form.DrivenResult() != 0) break;
    if (step.kind == DialogAnswer::Step::Kind::Action) {
      if (step.action) step.action(form);
      continue;
    }
    IControl* c = form.FindControl(step.control);
    if (!c) {
      // A missing or disabled control is noted and the remaining steps still run, so the record
      // can list several problems from one run.
      run.problems.push_back("no control " + step.control);
      continue;
    }
    // The user cannot change or click what is disabled.
    if (!c->Enabled()) {
      run.problems.push_back("disabled control " + step.control);
      continue;
    }
    switch (step.kind) {
      case DialogAnswer::Step::Kind::Text: c->SetCaption(step.text); break;
      case DialogAnswer::Step::Kind::Check:
        // Through a click where it changes, so the form's handlers run as
        // they would for the user.
        if (c->Checked() != step.flag) c->Click();
        // Covers the cases where the click did not lead to the wanted state, such as a checked
        // radio button that is to be unchecked: clicking it only checks it again.
        if (c->Checked() != step.flag) c->SetChecked(step.flag);
        break;
      case DialogAnswer::Step::Kind::Items: c->SetItems(step.items); break;
      case DialogAnswer::Step::Kind::ItemIndex: c->SetItemIndex(step.index); break;
      case DialogAnswer::Step::Kind::Click: c->Click(); break;
      case DialogAnswer::Step::Kind::ClickCheck:
        if (!c->CheckMarks() || step.index < 0 || step.index >= static_cast<int32_t>(c->Items().size())) {
          run.problems.push_back("no check mark " + std::to_string(step.index) + " in " + step.control);
          break;
        }
        c->ClickCheck(step.index);
        break;
      case DialogAnswer::Step::Kind::Action: break;
    }
  }
  const int32_t ended = alive ? form.DrivenResult() : 0;
  // The result of a button or of closing the form wins over the one in the answer; the latter also
  // serves when the form is gone.
  result = ended ? ended : answer.result;
  run.result = result;
  runs_.push_back(std::move(run));
  return true;
}

}  // namespace sulka
