/*
 * Shows the properties of one element on three grids in a window and writes edited values back to
 * it. DoIt stores the input as a handle, has the window made on demand and calls Fill, which sorts
 * the class's properties into rows and records in rows_ which property each row stands for. Enter
 * or a double click goes through PostApply, which posts a message to the editor itself;
 * HandleMessage passes its row to ApplyRow, which writes the value or opens a nested editor and
 * then refills the grids. These steps share activePage_ and SelRow, so a row number has a meaning
 * only together with the active page.
 */
#include "shell/propertyeditor.h"

#include <algorithm>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "core/tools/world.h"
#include "platform/ui.h"
#include "shell/windowing.h"
#include "ui/inputevents.h"

namespace sulka {

SULKA_DEFINE_CLASS(TObjectPropertyEditor, "T_EdiPro") {
  b.Class().FreedOnMainThread = true;
  // All five properties go through GetForm, so even reading one creates the window when there is
  // none.
  b.Integer<&TObjectPropertyEditor::GetLeft, &TObjectPropertyEditor::SetLeft>("Left");
  b.Integer<&TObjectPropertyEditor::GetTop, &TObjectPropertyEditor::SetTop>("Top");
  b.Integer<&TObjectPropertyEditor::GetWidth, &TObjectPropertyEditor::SetWidth>("Width");
  b.Integer<&TObjectPropertyEditor::GetHeight, &TObjectPropertyEditor::SetHeight>("Height");
  b.String<&TObjectPropertyEditor::GetCaption, &TObjectPropertyEditor::SetCaption>("Caption");
}

namespace {

// The three arrays are indexed by the Page values 0 to 2; their order has to follow that enum, or
// captions and grids would no longer match the rows Fill assigns.
constexpr const char* kGridNames[] = {"sgElementProperties", "sgAscProperties", "sgMethods"};
constexpr const char* kPageNames[] = {"tsElementProperties", "tsAscProperties", "tsMethods"};
constexpr const char* kPageCaptions[] = {"El.vlastnosti", "Vlastnosti", "Metody"};
constexpr int32_t kPropertyNameWidth = 151;
constexpr int32_t kValueWidth = 145;


// The framework base class of an element: the first of these it is or
// inherits from.
const ElementClass* FrameworkBase(const TElement& e) {
  // The order decides the result, because the loop stops at the first match. TElement has to stay
  // last: placed earlier it would match before the more specific classes.
  const ElementClass* bases[] = {&TOwnerEntity::StaticClass(), &TNameEntity::StaticClass(),
                                 &TEntity::StaticClass(),      &TOwnerElement::StaticClass(),
                                 &TNameElement::StaticClass(), &TElement::StaticClass()};
  for (const ElementClass* b : bases)
    if (e.InheritsFrom(*b)) return b;
  return &TElement::StaticClass();
}

// An object-valued property shows the name of the element it refers to, or "nil" when it has no
// value or no getter. The index must be the position of p in the class's property list, since the
// other kinds are read by index alone.
std::string ValueText(const TElement& e, const PropInfo& p, int index) {
  if (p.Kind == tkClass) {
    TElement* v = p.GetObj ? p.GetObj(e) : nullptr;
    return v ? v->GetName() : std::string("nil");
  }
  return GetPropTextByIndex(&e, index);
}

// Skips one tab per column, then reads up to the next tab or the end. For "Left\t100" column 1
// starts at position 5 and gives "100"; column 2 finds no further tab and gives an empty string.
std::string Cell(const std::string& row, int column) {
  size_t start = 0;
  for (int c = 0; c < column; ++c) {
    const size_t tab = row.find('\t', start);
    if (tab == std::string::npos) return {};
    start = tab + 1;
  }
  const size_t end = row.find('\t', start);
  return row.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

// Looks the element up again on each call instead of keeping a pointer, so callers have to check
// for null.
TElement* TObjectPropertyEditor::Target() const { return ElementByHandle(target_); }

// formRef_ decides whether there is a window; form_ is the typed pointer to the same one and is
// handed out only while formRef_ is set.
IForm* TObjectPropertyEditor::GetForm() {
  if (!formRef_) BuildForm();
  return formRef_ ? form_ : nullptr;
}

IControl* TObjectPropertyEditor::Grid(int32_t page) {
  IForm* f = GetForm();
  return f && page >= 0 && page < 3 ? f->FindControl(kGridNames[page]) : nullptr;
}

void TObjectPropertyEditor::BuildForm() {
  IWidgetFactory& wf = WidgetFactory();
  IForm* f = wf.CreateForm("FProp");
  // Both members are set before any control is made, because SetActivePage at the end calls
  // GetForm again. With formRef_ still empty that call would start another BuildForm.
  form_ = f;
  formRef_ = f;
  f->SetTool(this);
  f->SetCaption("Properties");
  f->SetBounds(100, 100, 337, 315);
  f->SetClientSize(337, 315);
  IControl* panel = CreateControlAt(ControlKind::Panel, "Panel1", f, 0, 0, 337, 57);
  if (panel) panel->SetAlign(TAlign::alTop);
  if (IControl* l = CreateControlAt(ControlKind::Label, "lbClassName", panel, 8, 8, 321, 16)) l->SetTextAlign(TTextAlign::taCenter);
  struct Btn {
    const char* name;
    const char* caption;
    int32_t left;
    MessageCode code;
  };
  const Btn buttons[] = {{"btZobraz", "Zobraz", 5, MessageCode::OpenView},
                         {"btExplore", "Model", 74, MessageCode::OpenExplorer},
                         {"btOwners", "Vlastníci", 143, MessageCode::OpenExplorer2}};
  for (const Btn& b : buttons) {
    if (IControl* c = CreateControlAt(ControlKind::Button, b.name, panel, b.left, 29, 65, 23)) {
      c->SetCaption(b.caption);
      const int32_t code = CodeOf(b.code);
      c->OnClick = [this, code] { PostToMain(code); };
    }
  }
  IControl* pages = CreateControlAt(ControlKind::Panel, "PageControl", f, 0, 57, 337, 258);
  if (pages) pages->SetAlign(TAlign::alClient);
  IControl* tabs = CreateControlAt(ControlKind::Panel, "Tabs", pages, 0, 0, 337, 24);
  if (tabs) tabs->SetAlign(TAlign::alTop);
  // Radio buttons serve as tabs above three grids that share one area. The tabs start at 4, 114
  // and 224, so the last ends at 330, inside the width of 337.
  for (int32_t page = 0; page < 3; ++page) {
    if (IControl* t = CreateControlAt(ControlKind::RadioButton, kPageNames[page], tabs, 4 + page * 110, 2, 106, 20)) {
      t->SetCaption(kPageCaptions[page]);
      t->OnClick = [this, page] { SetActivePage(page); };
    }
    if (IControl* g = CreateControlAt(ControlKind::Grid, kGridNames[page], pages, 0, 24, 337, 234)) {
      g->SetAlign(TAlign::alClient);
      // The three grids write to the same SelRow, which is why SetActivePage reads it again from
      // the grid it shows.
      g->OnChange = [this, g] { SelRow = g->ItemIndex(); };
      g->OnInput = [this, g](const InputEvent& in) {
        // Enter sends column 1, the value column, but the receiving side uses only the row.
        if (in.Code == CodeOf(MessageCode::Key) && in.Key == vk::Return) PostApply(1, g->ItemIndex());
      };
      ShellWindowing().OnItemActivated(g, [this](int32_t column, int32_t row) { PostApply(column, row); });
    }
  }
  // Closing the window ends the editor: its owner frees it.
  f->OnClose = [this] {
    // The window is only hidden here and the end is posted, so it is not torn down inside its own
    // close handler.
    if (form_) form_->SetVisible(false);
    PostMessageTo(this, MessageCode::Close, this, nullptr);
  };
  f->OnResize = [this] { FitValues(); };
  SetActivePage(kPropertiesPage);
}

void TObjectPropertyEditor::SetActivePage(int32_t page) {
  // The page later indexes rows_ and the name arrays, so a value outside 0 to 2 must not be
  // stored.
  if (page < 0 || page > 2) return;
  activePage_ = page;
  IForm* f = GetForm();
  if (!f) return;
  for (int32_t p = 0; p < 3; ++p) {
    if (IControl* g = f->FindControl(kGridNames[p])) g->SetVisible(p == page);
    if (IControl* t = f->FindControl(kPageNames[p])) t->SetChecked(p == page);
  }
  IControl* g = Grid(page);
  // Each grid keeps a selection of its own, so the row of the page shown before would be wrong
  // here.
  SelRow = g ? g->ItemIndex() : -1;
  FitValues();
}

void TObjectPropertyEditor::FitNames() {
  IForm* f = GetForm();
  IControl* active = Grid(activePage_);
  if (!f || !active) return;
  int32_t names = kPropertyNameWidth;
  for (int32_t page = 0; page < 3; ++page)
    if (IControl* g = Grid(page)) {
      // With -1 the grid chooses the width itself; it is read back so that the widest name on the
      // three pages sets the column for all of them.
      g->SetColumnWidth(0, -1);
      names = std::max(names, g->ColumnWidth(0));
    }
  for (int32_t page = 0; page < 3; ++page)
    if (IControl* g = Grid(page)) g->SetColumnWidth(0, names);
  // Frame, row numbers and scroll bar take what the window has beyond the
  // grid's inside.
  const int32_t around = f->Width() - active->ClientWidth();
  // With 20 pixels around the grid and names at 151, the need is 20 + 151 + 145 + 1 = 317. The
  // grid's inside is then 297, and FitValues leaves 297 - 151 - 1 = 145 for the values. A wider
  // window is left as it is.
  const int32_t need = around + names + kValueWidth + 1;
  if (f->Width() < need) f->SetWidth(need);
  FitValues();
}

void TObjectPropertyEditor::FitValues() {
  // A name column wider than the grid would give a negative width, hence the lower limit of 0.
  if (IControl* g = Grid(activePage_)) g->SetColumnWidth(1, std::max(0, g->ClientWidth() - g->ColumnWidth(0) - 1));
}

// A row number is not a property index: rows_ translates it for the active page. The name is empty
// without a live target or a valid row.
std::string TObjectPropertyEditor::PropName() {
  const auto& rows = rows_[static_cast<size_t>(activePage_)];
  TElement* target = Target();
  if (!target || SelRow < 0 || SelRow >= static_cast<int32_t>(rows.size())) return {};
  return target->ClassType().Props[static_cast<size_t>(rows[static_cast<size_t>(SelRow)])].Name;
}

// Reads the text standing in the grid, not the element's value, so it returns what the user typed
// until Fill overwrites it.
std::string TObjectPropertyEditor::PropString() {
  IControl* g = Grid(activePage_);
  if (!g || SelRow < 0) return {};
  const auto items = g->Items();
  return SelRow < static_cast<int32_t>(items.size()) ? Cell(items[static_cast<size_t>(SelRow)], 1) : std::string();
}

void TObjectPropertyEditor::Fill() {
  TElement* target = Target();
  if (!target) return;
  const ElementClass& cls = target->ClassType();
  const ElementClass* base = FrameworkBase(*target);
  // The split relies on the base's properties coming first in the class's list. With 5 of them,
  // indexes 0 to 4 go to the first page and the rest are divided by kind.
  const size_t baseCount = base->Props.size();
  std::array<std::vector<std::string>, 3> items;
  for (auto& r : rows_) r.clear();
  for (size_t i = 0; i < cls.Props.size(); ++i) {
    const PropInfo& p = cls.Props[i];
    std::string value;
    try {
      // The value is read before either list grows, so a getter that throws cannot leave rows_ and
      // the grid rows out of step. The listing ends there, and the rows collected so far are still
      // shown.
      value = ValueText(*target, p, static_cast<int>(i));
    } catch (const std::exception&) {
      Report("Error filling property form (" + p.Name + ")");
      break;
    }
    const int32_t page = i < baseCount ? kElementPage : p.Kind == tkMethod ? kMethodsPage : kPropertiesPage;
    // Both lists grow together: row n of a grid belongs to entry n of rows_ for that page.
    items[static_cast<size_t>(page)].push_back(p.Name + "\t" + value);
    rows_[static_cast<size_t>(page)].push_back(static_cast<int>(i));
  }
  for (int32_t page = 0; page < 3; ++page) {
    if (IControl* g = Grid(page)) {
      // The selection is taken before the items are replaced and put back after, so a refill after
      // an edit keeps the user on the same row.
      const int32_t keep = g->ItemIndex();
      g->SetItems(items[static_cast<size_t>(page)]);
      if (keep >= 0) g->SetItemIndex(keep);
    }
  }
  filled_ = true;
}

void TObjectPropertyEditor::DoIt() {
  TElement* input = GetInput();
  if (!input) return;
  target_ = HandleOf(input);
  IForm* f = GetForm();
  if (!f) return;
  if (IControl* l = f->FindControl("lbClassName"))
    l->SetCaption(GetPropTextByName(input, "NAME") + " : " + input->ClassName());
  if (IControl* t = f->FindControl("tsElementProperties")) {
    t->SetEnabled(true);
    // The first page lists the properties of the framework base class, so its tab carries that
    // class's name.
    t->SetCaption(FrameworkBase(*input)->Name);
  }
  filled_ = false;
  Fill();
  f->SetVisible(true);
  // Comes after Fill, because the name column is measured from the rows in the grids.
  FitNames();
}

// The mouse event serves as a carrier: X holds the column and Y the row.
void TObjectPropertyEditor::PostApply(int32_t column, int32_t row) {
  auto* msg = new TFenraMouseEvent();
  msg->Message = CodeOf(MessageCode::ApplyProperty);
  msg->SetSender(this);
  msg->SetReceiver(this);
  msg->X = column;
  msg->Y = row;
  msg->Post();
}

void TObjectPropertyEditor::HandleMessage(TFenraMessage*& msg, bool& handled) {
  TTool::HandleMessage(msg, handled);
  // The base class goes first and may have handled the message or cleared the pointer, so both are
  // tested before the code is read.
  if (handled || !msg || msg->Message != CodeOf(MessageCode::ApplyProperty)) return;
  if (auto* m = msg->As<TFenraMouseEvent>()) ApplyRow(m->Y);
  handled = true;
}

void TObjectPropertyEditor::ToolFinished(TFenraMessage*&, bool& handled) {
  // The editor ends itself: its owner frees it.
  handled = true;
  Close();
}

// Empty text and "nil" both set the reference to null. Text that is no number, or a handle without
// a fitting element, is reported and the setter is not called. When the property names no class,
// an element of any class will do.
bool TObjectPropertyEditor::SetReference(TElement* target, const PropInfo& p, const std::string& text) {
  TElement* value = nullptr;
  if (!text.empty() && text != "nil") {
    // A reference typed by the user is a handle of a live element of the
    // property's class, nothing else.
    int32_t handle = 0;
    TElement* e = TryStrToInt(text, handle) ? ElementByHandle(handle) : nullptr;
    const ElementClass* want = p.PropClass();
    if (!e || (want && !e->InheritsFrom(*want))) {
      Report("Hodnota \"" + text + "\" vlastnosti " + p.Name + " není odkaz na prvek třídy " +
             (want ? want->Name : std::string("TElement")));
      return false;
    }
    value = e;
  }
  try {
    p.SetObj(*target, value);
  } catch (const std::exception&) {
    Report("Error filling property " + p.Name + " by string " + text);
    return false;
  }
  return true;
}

void TObjectPropertyEditor::ApplyRow(int32_t row) {
  TElement* target = Target();
  const auto& rows = rows_[static_cast<size_t>(activePage_)];
  // The request was posted, so the target may be gone or the rows changed by the time it arrives.
  if (!target || row < 0 || row >= static_cast<int32_t>(rows.size())) return;
  // PropString below reads the row in SelRow, so it has to be set first.
  SelRow = row;
  const size_t index = static_cast<size_t>(rows[static_cast<size_t>(row)]);
  if (index >= target->ClassType().Props.size()) return;
  const PropInfo& p = target->ClassType().Props[index];
  const std::string text = PropString();
  // Opening an editor or running a setter can lead to this editor being freed. The handle is kept
  // in a local so that this can be checked before a member is touched again.
  const int32_t self = HandleOf(this);
  if (p.Kind == tkClass) {
    // A row that already holds an element opens an editor on it and ignores the typed text; only
    // an empty reference takes a typed handle.
    if (TElement* value = p.GetObj ? p.GetObj(*target) : nullptr) {
      // Stays owned here until a holder is found, so the early return frees it. After release the
      // holder has it through AddTool.
      Owned<TObjectPropertyEditor> nested = MakeOwned<TObjectPropertyEditor>();
      TTechnology* holder = nullptr;
      // The first owner that is a TTechnology takes the new editor; otherwise the main tool does.
      for (int i = 0; i < GetOwnersCount() && !holder; ++i)
        if (TElement* o = GetOwner(i)) holder = o->As<TTechnology>();
      if (!holder && World()) holder = World()->GetMainTool();
      if (!holder) return;
      TObjectPropertyEditor* opened = nested.release();
      holder->AddTool(opened);
      lastOpened_ = HandleOf(opened);
      opened->SetInput(value);
      opened->DoIt();
      if (!ElementByHandle(self)) return;
    } else if (p.CanWrite()) {
      SetReference(target, p, text);
    }
  } else {
    SetPropText(target, &p, text);
  }
  // Shows the value the property really has now, which also replaces typed text that was refused.
  if (ElementByHandle(self)) Fill();
}

TObjectPropertyEditor* TObjectPropertyEditor::LastOpened() const {
  // Kept as a handle, so an editor closed in the meantime gives null and not a stale pointer.
  TElement* e = ElementByHandle(lastOpened_);
  return e ? e->As<TObjectPropertyEditor>() : nullptr;
}

void TObjectPropertyEditor::PostToMain(int32_t code) {
  // The edited element travels as the message's data, so the receiver learns what to show; it is
  // null once the element is gone.
  TElement* data = Target();
  PostMessageTo(this, code, World() ? World()->GetMainTool() : nullptr, data);
}

// GetForm has to be called before form_ is read, as it may only then fill it. Without a window the
// numbers are 0, the caption is empty and the setters do nothing.
int32_t TObjectPropertyEditor::GetLeft() { return GetForm() ? form_->Left() : 0; }
int32_t TObjectPropertyEditor::GetTop() { return GetForm() ? form_->Top() : 0; }
int32_t TObjectPropertyEditor::GetWidth() { return GetForm() ? form_->Width() : 0; }
int32_t TObjectPropertyEditor::GetHeight() { return GetForm() ? form_->Height() : 0; }
void TObjectPropertyEditor::SetLeft(int32_t v) {
  if (GetForm()) form_->SetLeft(v);
}
void TObjectPropertyEditor::SetTop(int32_t v) {
  if (GetForm()) form_->SetTop(v);
}
void TObjectPropertyEditor::SetWidth(int32_t v) {
  if (GetForm()) form_->SetWidth(v);
}
void TObjectPropertyEditor::SetHeight(int32_t v) {
  if (GetForm()) form_->SetHeight(v);
}
std::string TObjectPropertyEditor::GetCaption() { return GetForm() ? form_->Caption() : std::string(); }
void TObjectPropertyEditor::SetCaption(const std::string& v) {
  if (GetForm()) form_->SetCaption(v);
}

void TObjectPropertyEditor::Destroying() {
  // The window's callbacks capture this object, so the window goes before the base class takes the
  // rest down. formRef_ is asked, not form_, because the window may already be gone.
  if (IControl* f = formRef_.get()) f->Destroy();
  formRef_.reset();
  form_ = nullptr;
  TTool::Destroying();
}

void RegisterPropertyEditorModule() { RegisterElementClass(TObjectPropertyEditor::StaticClass()); }

}  // namespace sulka
