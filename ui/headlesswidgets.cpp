// The headless controls and forms: plain values in memory, no window.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/element.h"
#include "ui/widgets.h"

namespace sulka {

namespace {

// The links between the headless controls, kept outside the template so that a control and a form,
// which are different instances of it, can reach each other's lists. A parent owns what is in
// children_ and deletes it in its destructor; parent_ is only a back link. The order of children_
// is the order of layout and of pages.
class HeadlessTree {
 public:
  virtual ~HeadlessTree() = default;
  std::vector<IControl*> children_;
  IControl* parent_ = nullptr;
  // While its children are laid out: their new bounds do not lay them out
  // again.
  bool arranging_ = false;
};

// A cast across to the second base class, so it needs the real type at run time. It gives nil for
// nil and for a control that is not one of the headless ones, and callers test for that before
// they link controls together.
HeadlessTree* TreeOf(IControl* c) { return dynamic_cast<HeadlessTree*>(c); }

// The aligned children take the container's client area as the windowed
// program gives it to them (top, bottom, left, right, then the rest), so
// that a window without a screen has the sizes a shown one has: a map
// window's picture, and with it its view, is as large as the window.
void Realign(IControl* container) {
  // Each bar is cut from the rectangle the earlier ones left. In a container of 100 x 80 a top bar
  // 20 high gets (0, 0, 100, 20), a left bar 30 wide then gets (0, 20, 30, 60), and the client
  // control gets the rest, (30, 20, 70, 60). Children with alNone are passed over and keep their
  // bounds.
  HeadlessTree* tree = TreeOf(container);
  if (!tree || tree->arranging_) return;
  tree->arranging_ = true;
  int32_t left = 0, top = 0, right = container->Width(), bottom = container->Height();
  const std::vector<IControl*> kids = tree->children_;
  for (TAlign a : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
    for (IControl* c : kids) {
      if (c->Align() != a || !c->Visible()) continue;
      // Bars together larger than the container leave a negative rest, which counts as zero here.
      const int32_t w = std::max(0, right - left), h = std::max(0, bottom - top);
      switch (a) {
        case TAlign::alTop:
          c->SetBounds(left, top, w, c->Height());
          // The height is read back after SetBounds, so the rest shrinks by what the control
          // really took.
          top += c->Height();
          break;
        case TAlign::alBottom:
          c->SetBounds(left, bottom - c->Height(), w, c->Height());
          bottom -= c->Height();
          break;
        case TAlign::alLeft:
          c->SetBounds(left, top, c->Width(), h);
          left += c->Width();
          break;
        case TAlign::alRight:
          c->SetBounds(right - c->Width(), top, c->Width(), h);
          right -= c->Width();
          break;
        default: c->SetBounds(left, top, w, h); break;
      }
    }
  }
  tree->arranging_ = false;
}

// One class plays every kind of control: kind_ is fixed at construction and the methods branch on
// it, while a property that means nothing for a kind is mostly just stored. Base is IControl or
// IForm, which is why inherited members are reached through this->.
template <class Base>
class HeadlessControlImpl : public Base, public HeadlessTree {
 public:
  HeadlessControlImpl(ControlKind kind, std::string_view name) : kind_(kind), name_(name) {
    // A spin edit has no number of its own: its caption is the value, so it must start as a
    // readable number.
    if (kind_ == ControlKind::SpinEdit) caption_ = "0";
    if (kind_ == ControlKind::Gauge) {
      minValue_ = 0;
      maxValue_ = 100;
    }
  }

  ~HeadlessControlImpl() override {
    // Runs first, while the members and the children still exist.
    this->EndLife();
    std::vector<IControl*> children;
    // The list is emptied before the first child goes, and each child loses its back link before
    // it is deleted, so nothing that runs meanwhile finds a half-destroyed parent or sibling
    // through the tree.
    children.swap(children_);
    for (IControl* c : children) {
      if (HeadlessTree* t = TreeOf(c)) t->parent_ = nullptr;
      delete c;
    }
  }

  // The way to free a single control: the destructor does not take it out of its parent's list, so
  // a plain delete would leave the parent a dangling pointer that it deletes again later.
  void Destroy() override {
    Detach();
    delete this;
  }

  ControlKind Kind() const override { return kind_; }
  std::string Name() const override { return name_; }
  void SetName(std::string_view name) override { name_ = std::string(name); }
  bool Visible() const override { return visible_; }
  void SetVisible(bool v) override {
    if (visible_ == v) return;
    visible_ = v;
    // A hidden control gives up its strip and a shown one takes it back, so the siblings are laid
    // out again. An unaligned control takes no strip.
    if (align_ != TAlign::alNone && parent_) Realign(parent_);
  }
  TAlign Align() const override { return align_; }
  void SetAlign(TAlign a) override {
    if (align_ == a) return;
    align_ = a;
    if (parent_) Realign(parent_);
  }
  int32_t Left() const override { return left_; }
  int32_t Top() const override { return top_; }
  int32_t Width() const override { return width_; }
  int32_t Height() const override { return height_; }
  void SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) override {
    // Compared with the clamped sizes, so that asking for -5 on a control already 0 wide is no
    // change. A mere move stops below, because the children's positions are relative to this
    // control.
    const bool resized = std::max(0, w) != width_ || std::max(0, h) != height_;
    left_ = l;
    top_ = t;
    width_ = std::max(0, w);
    height_ = std::max(0, h);
    if (!resized) return;
    // A bar's new size moves its neighbours; any control's new size moves
    // its own aligned children. What fills the rest keeps a size it is
    // given until its parent is laid out again, as on the screen.
    if (align_ != TAlign::alNone && align_ != TAlign::alClient && parent_ && !TreeOf(parent_)->arranging_)
      Realign(parent_);
    Realign(this);
  }
  std::string Caption() const override { return caption_; }
  void SetCaption(std::string_view text) override {
    if (kind_ == ControlKind::SpinEdit) {
      // Text that is no number falls back to the present value. With a range of 0 to 10, " 12 "
      // becomes "10", and "abc" leaves the caption alone and runs no OnChange.
      SetValue(StrToIntDef(TrimSpaces(text), Value()));
      return;
    }
    if (caption_ == text) return;
    caption_ = std::string(text);
    if (kind_ == ControlKind::Edit || kind_ == ControlKind::Memo || kind_ == ControlKind::ComboBox)
      this->RunOnChange();
  }
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool v) override { enabled_ = v; }
  int32_t Color() const override { return color_; }
  void SetColor(int32_t c) override { color_ = c; }
  bool AutoSize() const override { return autoSize_; }
  void SetAutoSize(bool v) override { autoSize_ = v; }
  TControlFont Font() const override { return font_; }
  void SetFont(const TControlFont& f) override { font_ = f; }
  uint8_t Anchors() const override { return anchors_; }
  void SetAnchors(uint8_t a) override { anchors_ = a; }
  int32_t TabOrder() const override { return tabOrder_; }
  void SetTabOrder(int32_t v) override { tabOrder_ = v; }
  // The tool is kept as a handle, with 0 for none, and looked up at each call; the control does
  // not own it.
  TElement* Tool() const override { return ElementByHandle(tool_); }
  void SetTool(TElement* tool) override { tool_ = tool ? HandleOf(tool) : 0; }
  TTextAlign TextAlign() const override { return textAlign_; }
  void SetTextAlign(TTextAlign a) override { textAlign_ = a; }
  std::string Picture() const override { return picture_; }
  void SetPicture(std::string_view name) override { picture_ = std::string(name); }
  std::string Hint() const override { return hint_; }
  void SetHint(std::string_view text) override { hint_ = std::string(text); }

  bool Checked() const override { return checked_; }
  void SetChecked(bool v) override {
    checked_ = v;
    // Radio buttons of one parent exclude each other, as in every toolkit.
    if (v && kind_ == ControlKind::RadioButton && parent_) {
      // The call for a sibling passes false and so goes no further. Clearing a button checks no
      // other one, so a group may have none checked.
      if (HeadlessTree* p = TreeOf(parent_))
        for (IControl* c : p->children_)
          if (c != this && c->Kind() == ControlKind::RadioButton && c->Checked()) c->SetChecked(false);
    }
  }
  int32_t ModalResult() const override { return modalResult_; }
  void SetModalResult(int32_t v) override { modalResult_ = v; }
  std::vector<std::string> Items() const override {
    if (kind_ == ControlKind::ListView) {
      std::vector<std::string> out;
      // A list view stores no items: its list is the first column, asked from the cell function
      // row by row.
      for (int32_t r = 0; r < rows_; ++r) out.push_back(Cell(r, 0));
      return out;
    }
    if (kind_ != ControlKind::PageControl) return items_;
    std::vector<std::string> tabs;
    for (IControl* page : Pages()) tabs.push_back(page->Caption());
    return tabs;
  }
  void SetItems(const std::vector<std::string>& items) override {
    if (kind_ == ControlKind::PageControl || kind_ == ControlKind::ListView) return;  // the pages are its children
    items_ = items;
    // Marks and selection belong to positions, not texts, so a new list starts without them. The
    // current index stays if it is still in range: with three new items index 2 stays and index 3
    // becomes -1. OnChange does not run.
    marks_.assign(items_.size(), false);
    selected_.assign(items_.size(), false);
    if (itemIndex_ >= static_cast<int32_t>(items_.size())) itemIndex_ = -1;
  }
  bool CheckMarks() const override { return checkMarks_; }
  void SetCheckMarks(bool v) override {
    // Turning the marks off leaves marks_ as it is; ItemChecked then reads false, and the old
    // marks show again when they are turned on.
    checkMarks_ = (kind_ == ControlKind::ListBox || kind_ == ControlKind::ListView) && v;
  }
  // The cells are not copied: the function is kept and called for each cell asked, so whatever it
  // refers to must live until the next SetRows or the end of the control. Marks and the current
  // row are reset without an event; column widths stay.
  void SetRows(int32_t count, std::function<std::string(int32_t, int32_t)> text) override {
    if (kind_ != ControlKind::ListView) return;
    rows_ = std::max<int32_t>(0, count);
    cell_ = std::move(text);
    marks_.assign(static_cast<size_t>(rows_), false);
    itemIndex_ = -1;
  }
  int32_t RowCount() const override { return kind_ == ControlKind::ListView ? rows_ : 0; }
  // A list view keeps the widths as asked, -1 (fit the cells) and -2 (fit
  // the caption) included: there is nothing to measure without a window.
  int32_t ColumnWidth(int32_t column) const override {
    if (kind_ != ControlKind::ListView) return IControl::ColumnWidth(column);
    return column >= 0 && column < static_cast<int32_t>(listWidths_.size()) ? listWidths_[static_cast<size_t>(column)] : 0;
  }
  void SetColumnWidth(int32_t column, int32_t width) override {
    if (kind_ != ControlKind::ListView) {
      IControl::SetColumnWidth(column, width);
      return;
    }
    if (column < 0) return;
    // The list grows up to the column set: width 50 for column 3 of an empty list gives 0, 0, 0,
    // 50.
    if (static_cast<size_t>(column) >= listWidths_.size()) listWidths_.resize(static_cast<size_t>(column) + 1, 0);
    listWidths_[static_cast<size_t>(column)] = width;
  }
  std::string Cell(int32_t row, int32_t column) const override {
    if (kind_ != ControlKind::ListView) return IControl::Cell(row, column);
    return row >= 0 && row < rows_ && column >= 0 && cell_ ? cell_(row, column) : std::string();
  }
  bool ItemChecked(int32_t index) const override {
    return checkMarks_ && index >= 0 && index < static_cast<int32_t>(marks_.size()) && marks_[static_cast<size_t>(index)];
  }
  void SetItemChecked(int32_t index, bool checked) override {
    if (checkMarks_ && index >= 0 && index < static_cast<int32_t>(marks_.size()))
      marks_[static_cast<size_t>(index)] = checked;
  }
  // Acts as the user's click does: it needs an enabled control and runs the handler, where
  // SetItemChecked changes the mark silently. The mark is turned first, so the handler reads the
  // new state.
  void ClickCheck(int32_t index) override {
    if (!enabled_ || !checkMarks_ || index < 0 || index >= static_cast<int32_t>(marks_.size())) return;
    marks_[static_cast<size_t>(index)] = !marks_[static_cast<size_t>(index)];
    this->RunOnClickCheck(index);
  }
  bool MultiSelect() const override { return multiSelect_; }
  void SetMultiSelect(bool multi, bool) override {
    if (kind_ != ControlKind::ListBox || multi == multiSelect_) return;
    multiSelect_ = multi;
    // Changing the mode drops the selection, but the current index is kept.
    selected_.assign(items_.size(), false);
  }
  bool ItemSelected(int32_t index) const override {
    if (!multiSelect_) return IControl::ItemSelected(index);
    return index >= 0 && index < static_cast<int32_t>(selected_.size()) && selected_[static_cast<size_t>(index)];
  }
  void SetItemSelected(int32_t index, bool on) override {
    if (!multiSelect_) {
      // With single selection the selected item is the current one, so these calls go through
      // SetItemIndex and may run OnChange. Deselecting an item that is not current does nothing.
      if (on) SetItemIndex(index);
      else if (index == itemIndex_) SetItemIndex(-1);
      return;
    }
    if (index >= 0 && index < static_cast<int32_t>(selected_.size())) selected_[static_cast<size_t>(index)] = on;
  }
  int32_t ItemIndex() const override {
    if (kind_ != ControlKind::PageControl) return itemIndex_;
    // The page shown stays in range as pages come and go.
    const int32_t count = static_cast<int32_t>(Pages().size());
    // Only the reading is clamped. With pageIndex_ 2 and two pages left this gives 1, and a third
    // page added later makes it 2 again.
    return count == 0 ? -1 : std::clamp(pageIndex_, 0, count - 1);
  }
  void SetItemIndex(int32_t v) override {
    if (kind_ == ControlKind::PageControl) {
      // Unlike a list, a page control ignores an index out of range, since it cannot show no page
      // while it has some.
      if (v < 0 || v >= static_cast<int32_t>(Pages().size()) || v == ItemIndex()) return;
      pageIndex_ = v;
      this->RunOnChange();
      return;
    }
    const int32_t count = kind_ == ControlKind::ListView ? rows_ : static_cast<int32_t>(items_.size());
    // Any index out of range means no selection: in a list of five, 4 is kept and 5 becomes -1.
    const int32_t index = (v >= 0 && v < count) ? v : -1;
    if (index == itemIndex_) return;
    itemIndex_ = index;
    // Set directly, not through SetCaption, which would run OnChange a second time. Clearing the
    // index leaves the text as it was.
    if (kind_ == ControlKind::ComboBox && itemIndex_ >= 0) caption_ = items_[static_cast<size_t>(itemIndex_)];
    this->RunOnChange();
  }

  int32_t Value() const override {
    if (kind_ == ControlKind::Gauge) return gauge_;
    return kind_ == ControlKind::SpinEdit ? StrToIntDef(caption_, 0) : 0;
  }
  void SetValue(int32_t v) override {
    if (kind_ == ControlKind::Gauge) {
      // A gauge only shows progress: its value is clamped but no event runs.
      gauge_ = std::clamp(v, minValue_, maxValue_);
      return;
    }
    if (kind_ != ControlKind::SpinEdit) return;
    const std::string text = std::to_string(std::clamp(v, minValue_, maxValue_));
    // Compared after clamping, so with a range of 0 to 10 setting 15 on a control that shows "10"
    // runs no OnChange.
    if (text == caption_) return;
    caption_ = text;
    this->RunOnChange();
  }
  int32_t MinValue() const override { return minValue_; }
  int32_t MaxValue() const override { return maxValue_; }
  void SetRange(int32_t minValue, int32_t maxValue) override {
    if (kind_ != ControlKind::SpinEdit && kind_ != ControlKind::Gauge) return;
    // The ends may come in either order; std::clamp requires the lower one first. SetRange(10, 0)
    // gives 0 to 10.
    minValue_ = std::min(minValue, maxValue);
    maxValue_ = std::max(minValue, maxValue);
    // Pulls the present value into the new range. A spin edit at 50 given 0 to 10 becomes 10 and
    // runs OnChange.
    SetValue(Value());
  }

  // The pages of a page control, in order.
  std::vector<IControl*> Pages() const {
    std::vector<IControl*> pages;
    for (IControl* c : children_)
      if (c->Kind() == ControlKind::TabSheet) pages.push_back(c);
    return pages;
  }

  IControl* Parent() const override { return parent_; }
  // Moves the control, or with nil takes it out of the tree, after which no parent deletes it. All
  // refusals come before Detach, so a refused call leaves the tree as it was.
  void SetParent(IControl* parent) override {
    if (parent == parent_ || parent == this) return;
    if (kind_ == ControlKind::Form && parent) return;
    HeadlessTree* target = parent ? TreeOf(parent) : nullptr;
    if (parent && !target) return;  // a control of another window system
    // A control cannot go into its own subtree.
    for (IControl* p = parent; p; p = p->Parent())
      if (p == this) return;
    IControl* was = parent_;
    Detach();
    if (target) {
      target->children_.push_back(this);
      parent_ = parent;
    }
    if (align_ != TAlign::alNone) {
      // Both containers are laid out: the old one closes the gap and the new one makes room. The
      // new child is last in the list, so it comes after its siblings of the same alignment.
      if (was) Realign(was);
      if (parent_) Realign(parent_);
    }
  }
  int ChildCount() const override { return static_cast<int>(children_.size()); }
  IControl* Child(int index) const override {
    return index >= 0 && index < ChildCount() ? children_[static_cast<size_t>(index)] : nullptr;
  }

  void Click() override {
    if (!enabled_) return;
    switch (kind_) {
      // The state changes before OnClick, so the handler already reads the new one.
      case ControlKind::CheckBox: SetChecked(!checked_); break;
      case ControlKind::RadioButton: SetChecked(true); break;
      default: break;
    }
    // The handler may free this control, so after it no member is touched unless the reference
    // still holds.
    ControlRef self(this);
    this->RunOnClick();
    if (!self) return;
    if (kind_ == ControlKind::Button && modalResult_ != 0) {
      // A button with a result closes the form only while the form runs modally, and the result
      // becomes that of the run.
      if (IForm* f = this->OwnerForm(); f && f->InModal()) f->EndModal(modalResult_);
    }
  }

 private:
  // Only cuts the links; laying out the containers is left to SetParent.
  void Detach() {
    if (!parent_) return;
    if (HeadlessTree* p = TreeOf(parent_)) {
      auto& list = p->children_;
      list.erase(std::remove(list.begin(), list.end(), static_cast<IControl*>(this)), list.end());
    }
    parent_ = nullptr;
  }

  ControlKind kind_;
  std::string name_;
  bool visible_ = true;
  TAlign align_ = TAlign::alNone;
  int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  std::string caption_;
  bool enabled_ = true;
  // All three bytes are equal, so the order of red and blue does not matter.
  int32_t color_ = 0xF0F0F0;  // the face colour of buttons and panels
  bool autoSize_ = false;
  TControlFont font_;
  uint8_t anchors_ = kDefaultAnchors;
  int32_t tabOrder_ = 0;
  std::string hint_;
  TTextAlign textAlign_ = TTextAlign::taLeftJustify;
  std::string picture_;
  int32_t tool_ = 0;
  bool checked_ = false;
  int32_t modalResult_ = 0;
  std::vector<std::string> items_;
  // Runs parallel to items_, or to the rows of a list view; whatever changes their number must
  // assign it anew.
  std::vector<bool> marks_;
  bool checkMarks_ = false;
  // A multi-selection list box's selected items.
  bool multiSelect_ = false;
  // Runs parallel to items_, and is read only while multiSelect_ is set.
  std::vector<bool> selected_;
  int32_t itemIndex_ = -1;
  // The page last asked for, which may lie beyond the pages there are now; read it through
  // ItemIndex.
  int32_t pageIndex_ = 0;
  int32_t minValue_ = INT32_MIN;
  int32_t maxValue_ = INT32_MAX;
  int32_t gauge_ = 0;
  int32_t rows_ = 0;
  std::function<std::string(int32_t, int32_t)> cell_;
  std::vector<int32_t> listWidths_;
};

class HeadlessControl final : public HeadlessControlImpl<IControl> {
 public:
  using HeadlessControlImpl<IControl>::HeadlessControlImpl;
};

class HeadlessForm final : public HeadlessControlImpl<IForm> {
 public:
  explicit HeadlessForm(std::string_view name) : HeadlessControlImpl<IForm>(ControlKind::Form, name) {
    // Controls start visible, but a form waits until it is shown.
    SetVisible(false);
  }

  void Close() override {
    if (InModal()) {
      // The same result as ExecModal gives, so closing a modal form counts as Storno.
      EndModal(2);
      return;
    }
    // Outside a modal run only the event runs; the form is not hidden or freed here.
    RunEvent(OnClose);
  }

  bool StayOnTop() const override { return stayOnTop_; }
  void SetStayOnTop(bool v) override { stayOnTop_ = v; }
  bool AlphaBlend() const override { return alphaBlend_; }
  void SetAlphaBlend(bool v) override { alphaBlend_ = v; }
  int32_t AlphaBlendValue() const override { return alphaValue_; }
  // Kept to one byte's range: 300 becomes 255.
  void SetAlphaBlendValue(int32_t v) override { alphaValue_ = std::clamp(v, 0, 255); }
  bool TransparentColor() const override { return transparent_; }
  void SetTransparentColor(bool v) override { transparent_ = v; }
  int32_t TransparentColorValue() const override { return transparentValue_; }
  void SetTransparentColorValue(int32_t v) override { transparentValue_ = v; }
  bool KeyPreview() const override { return keyPreview_; }
  void SetKeyPreview(bool v) override { keyPreview_ = v; }
  bool AcceptDropFiles() const override { return acceptDrop_; }
  void SetAcceptDropFiles(bool v) override { acceptDrop_ = v; }
  void SetDialogBorder(bool) override {}
  // There is no frame around the form, so the client size is the whole size.
  void SetClientSize(int32_t width, int32_t height) override { SetBounds(Left(), Top(), width, height); }
  bool GrabToFile(const std::string&) override { return false; }

 protected:
  // Nobody can answer here: the run ends at once with Storno.
  int32_t ExecModal() override { return 2; }
  // Headless forms run modally only as the driver answers.
  void EndRealModal(int32_t) override {}
  bool InRealModal() const override { return false; }
  void DrivenShow() override {
    // Made visible first, so that OnShow finds the form shown.
    SetVisible(true);
    RunEvent(OnShow);
  }
  void DrivenHide() override { SetVisible(false); }
  // Headless the controls stay where they are: the form only hides while
  // it is docked.
  void MoveContent(IControl* site) override { SetVisible(site == nullptr); }

 private:
  bool stayOnTop_ = false;
  bool alphaBlend_ = false;
  int32_t alphaValue_ = 255;
  bool transparent_ = false;
  int32_t transparentValue_ = 0;
  bool keyPreview_ = false;
  bool acceptDrop_ = false;
};

class HeadlessFactory final : public IWidgetFactory {
 public:
  IControl* CreateControl(ControlKind kind, std::string_view name, IControl* parent) override {
    // Forms come only from CreateForm, because callers need the IForm interface.
    if (kind == ControlKind::Form) return nullptr;
    auto* c = new HeadlessControl(kind, name);
    // From here the parent owns the control. Without a parent, or if SetParent refuses it, the
    // control is still returned and the caller has to destroy it.
    if (parent) c->SetParent(parent);
    return c;
  }
  IForm* CreateForm(std::string_view name) override { return new HeadlessForm(name); }
  bool Interactive() const override { return false; }
};

}  // namespace

IWidgetFactory& HeadlessWidgetFactory() {
  // Made at the first call and shared by all callers, who must not delete it.
  static HeadlessFactory factory;
  return factory;
}

}  // namespace sulka
