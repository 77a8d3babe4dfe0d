/*
 * Provides a dialog for a text and its style, and a tool that asks for a colour. The wording lives
 * in the edit control, but the chosen style lives in styl_ and the combo box only shows it:
 * FillStyles builds the items, SelectStyl moves the box to styl_, and StyleChosen takes the user's
 * choice back. The styles and the kind may be set in either order, because each setter selects
 * again once both are known.
 */
#include "shell/textdialog.h"

#include <algorithm>
#include <optional>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "render/drawing/strokefont.h"
#include "ui/colourchooser.h"
#include "ui/widgets.h"

namespace sulka {

SULKA_DEFINE_CLASS(TSimpleTextDialog, "t_SimpleTextDialog") {
  b.String<&TSimpleTextDialog::GetText, &TSimpleTextDialog::SetText>("Text");
  b.Object<TTextStyles, &TSimpleTextDialog::GetStyly, &TSimpleTextDialog::SetStyly>("Styly");
  b.Integer<&TSimpleTextDialog::GetStyl, &TSimpleTextDialog::SetStyl>("Styl");
  b.Boolean<&TSimpleTextDialog::GetNew, &TSimpleTextDialog::SetNew>("New");
}

SULKA_DEFINE_CLASS(TFenra_ColorDialog, "t_Fenra_ColorDialog") {
  b.Integer<&TFenra_ColorDialog::Color, &TFenra_ColorDialog::Color>("Color");
}

namespace {


IControl* MakeButton(IControl* parent, std::string_view name, int32_t left, int32_t top, int32_t width,
                     int32_t height, std::string_view caption, int32_t result) {
  IControl* b = CreateControlAt(ControlKind::Button, name, parent, left, top, width, height);
  if (b) {
    b->SetCaption(caption);
    b->SetModalResult(result);
  }
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Text dialog

void TSimpleTextDialog::CreateForm() {
  // Wide enough for the window's title and for the longest caption, "Vytvořit
  // kopii", in full: the buttons of the designed 75 pixels cut it.
  constexpr int32_t kWidth = 170, kInner = kWidth - 12, kButton = kWidth - 20;
  // With a width of 170 the inputs are 158 wide with margins of 6, and the buttons 150 with
  // margins of 10.
  IForm* f = NewDialogForm("SimpleTextDialog_Form", "Text", kWidth, 237, 661, 199);
  IControl* panel = f->FindControl("Panel1");
  // The panel starts under the style box, which ends at 27 + 21 = 48, and reaches down to 52 + 185
  // = 237.
  if (panel) panel->SetBounds(0, 52, kWidth, 185);
  CreateControlAt(ControlKind::Edit, "Edit", f, 6, 3, kInner, 21);
  if (IControl* box = CreateControlAt(ControlKind::ComboBox, "ed_Styl", f, 6, 27, kInner, 21))
    box->OnChange = [this] { StyleChosen(); };
  if (IControl* ok = f->FindControl("b_OK")) ok->SetBounds(10, 5, kButton, 28);
  MakeButton(panel, "b_Anchor", 10, 37, kButton, 25, "Otočit", kTextRotate);
  // Off from the start, and SetNew leaves it alone.
  if (IControl* join = MakeButton(panel, "b_JoinNext", 10, 65, kButton, 25, "-", kTextJoinNext))
    join->SetEnabled(false);
  MakeButton(panel, "b_Remove", 10, 94, kButton, 25, "Zrušit text", kTextRemove);
  MakeButton(panel, "b_Copy", 10, 123, kButton, 25, "Vytvořit kopii", kTextCopy);
  if (IControl* storno = f->FindControl("b_Storno")) storno->SetBounds(10, 152, kButton, 28);
  SetForm(f);
}

std::string TSimpleTextDialog::GetText() {
  IControl* c = FindFormControl("Edit");
  return c ? c->Caption() : std::string();
}

void TSimpleTextDialog::SetText(const std::string& text) {
  if (IControl* c = FindFormControl("Edit")) c->SetCaption(text);
}

TElement* TSimpleTextDialog::GetStyly() const { return styles_.get(); }

void TSimpleTextDialog::SetStyly(TElement* styles) {
  auto* s = styles ? styles->As<TTextStyles>() : nullptr;
  // Thrown before styles_ is touched, so the old styles stay. Null is allowed and empties the box.
  if (styles && !s) throw EInvalidCast("TTextStyles expected");
  styles_ = s;
  FillStyles();
}

void TSimpleTextDialog::FillStyles() {
  IControl* box = FindFormControl("ed_Styl");
  if (!box) return;
  // itemKinds_ runs parallel to the box's items: a child that is no TBGITextStyle is left out of
  // both, so item i has the kind itemKinds_[i].
  itemKinds_.clear();
  std::vector<std::string> items;
  if (TTextStyles* s = styles_.get()) {
    for (TElement* e : s->Children()) {
      auto* style = e ? e->As<TBGITextStyle>() : nullptr;
      if (!style) continue;
      items.push_back(IntToStr(style->Druh) + " " + style->GetName());
      itemKinds_.push_back(style->Druh);
    }
  }
  // Filling the box may raise its OnChange; the flag makes StyleChosen ignore that, so styl_
  // survives the refill.
  filling_ = true;
  box->SetItems(items);
  box->SetItemIndex(-1);
  lastIndex_ = -1;
  filling_ = false;
  // A kind of 0 or below counts as not set here and leaves the box without a choice.
  if (styl_ > 0) SelectStyl();
}

void TSimpleTextDialog::SetStyl(int32_t kind) {
  styl_ = kind;
  if (styles_) SelectStyl();
}

void TSimpleTextDialog::SelectStyl() {
  IControl* box = FindFormControl("ed_Styl");
  if (!box) return;
  // If two styles share a kind, the first one is shown.
  const auto it = std::find(itemKinds_.begin(), itemKinds_.end(), styl_);
  filling_ = true;
  if (it != itemKinds_.end()) {
    box->SetItemIndex(static_cast<int32_t>(it - itemKinds_.begin()));
  } else {
    box->SetItemIndex(-1);
    // A kind missing from the list is shown as its bare number: with kinds 1 and 5 on offer, 12
    // appears as "12" and styl_ stays 12.
    box->SetCaption(IntToStr(styl_));
  }
  // StyleChosen compares with this index, so only a move to another item counts as a choice.
  lastIndex_ = box->ItemIndex();
  filling_ = false;
}

void TSimpleTextDialog::StyleChosen() {
  if (filling_) return;
  IControl* box = FindFormControl("ed_Styl");
  if (!box) return;
  const int32_t index = box->ItemIndex();
  // Typing into the box changes nothing; only a chosen item does.
  if (index == lastIndex_ || index < 0 || index >= static_cast<int32_t>(itemKinds_.size())) return;
  lastIndex_ = index;
  styl_ = itemKinds_[static_cast<size_t>(index)];
}

void TSimpleTextDialog::SetNew(bool v) {
  new_ = v;
  for (const char* name : {"b_Anchor", "b_Remove", "b_Copy"})
    if (IControl* c = FindFormControl(name)) c->SetEnabled(!v);
}

// ---------------------------------------------------------------------------
// Colour dialog

void TFenra_ColorDialog::DoIt() {
  Result = false;
  // The window system's colour dialog; a batch run has nobody to ask and
  // keeps the colour.
  const int32_t self = HandleOf(this);
  const std::optional<int32_t> chosen = ColourChooser().Choose(nullptr, Color);
  // The tool may be destroyed while the chooser is open, so the handle is checked before any
  // member is touched. When nothing was chosen, Color stays and Result remains false.
  if (ElementByHandle(self) != this || !chosen) return;
  Color = *chosen;
  Result = true;
}

void RegisterTextDialogModule() {
  RegisterElementClass(TSimpleTextDialog::StaticClass());
  RegisterElementClass(TFenra_ColorDialog::StaticClass());
}

}  // namespace sulka
