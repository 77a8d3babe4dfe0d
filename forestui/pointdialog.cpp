/*
 * The run in DoIt turns the input into a feature, sets it as the output, shows the form and, after
 * OK, copies the value and the preset attributes into the feature. CreateForm builds the controls
 * under fixed names, and the caption and angle setters look them up by those names, so they work
 * both before the form exists, when only the field is kept, and while it is there. The colour is
 * looked up by the present value in a child list, so Value_ has to be final before the colour is
 * written.
 */
#include "forestui/pointdialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/valueelements.h"
#include "forestui/dialogcommon.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "ui/widgets.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "t_SimplePointDialog";
constexpr int32_t kResultDeletePoint = 3;
constexpr int32_t kResultAngle = 4;
constexpr const char* kColors = "COLORS";
}  // namespace

SULKA_DEFINE_CLASS(TSimplePointDialog, kUnit) {
  using C = TSimplePointDialog;
  b.Integer<&C::Value_, &C::Value_>("Value_");
  b.String<&C::ValueName, &C::ValueName>("ValueName");
  b.String<&C::GetValueCaption, &C::SetValueCaption>("ValueCaption");
  b.Integer<&C::GetMinValue, &C::SetMinValue>("MinValue");
  b.Integer<&C::GetMaxValue, &C::SetMaxValue>("MaxValue");
  b.Integer<&C::Druh, &C::Druh>("Druh");
  b.Integer<&C::Symbol, &C::Symbol>("Symbol");
  // The list is kept as the child "COLORS"; the text is its view.
  b.String<&C::GetColorList, &C::SetColorList>("ColorList").Never();
  // Bound to a getter alone: the colour follows from Value_ and the list and has no field of its
  // own.
  b.Integer<&C::GetColor>("Color").Never();
  b.String<&C::GetElementClassName, &C::SetElementClassName>("ElementClassName");
  b.Boolean<&C::GetAllowAngleChange, &C::SetAllowAngleChange>("AllowAngleChange");
  b.Boolean<&C::AngleCHange, &C::AngleCHange>("AngleCHange");
}

// Panel1, b_OK and b_Storno are looked up, not made, as NewDialogForm supplies them. The panel
// starts at 52 and is 123 high, which fills the form's 175; the four buttons stand 28 apart, at 4,
// 32, 60 and 88.
void TSimplePointDialog::CreateForm() {
  IForm* f = NewDialogForm("SimplePointDialog_Form", "Bod", 118, 175, 400, 200);
  TFormMaker m(f, 118);
  if (IControl* label = m.Label("Label1", f, 2, 6, valueCaption_, 114)) {
    TControlFont font = label->Font();
    font.Name = "Arial";
    font.Style = fsBold;
    label->SetFont(font);
    label->SetTextAlign(TTextAlign::taCenter);
  }
  if (IControl* e = m.Edit("ed_Value", f, 29, 24, 60)) {
    e->SetCaption(IntToStr(Value_));
    e->SetTabOrder(0);
  }
  if (IControl* p1 = f->FindControl("Panel1")) {
    p1->SetBounds(0, 52, 118, 123);
    if (IControl* ok = p1->FindControl("b_OK")) ok->SetBounds(18, 4, 82, 25);
    if (IControl* del = m.Make(ControlKind::Button, "b_Delete", p1, 18, 32, 82, 25)) {
      del->SetCaption("Zrušit bod");
      // The modal result ends the run and comes back as Result, where DoIt stops on anything but
      // OK.
      del->SetModalResult(kResultDeletePoint);
      del->SetTabOrder(1);
    }
    if (IControl* angle = m.Make(ControlKind::Button, "b_Angle", p1, 18, 60, 82, 25)) {
      angle->SetCaption("Úhel");
      angle->SetModalResult(kResultAngle);
      // The state is taken from the field, as the setter may have run before there was a button to
      // enable.
      angle->SetEnabled(allowAngleChange_);
      angle->SetTabOrder(2);
    }
    if (IControl* st = p1->FindControl("b_Storno")) st->SetBounds(18, 88, 82, 25);
  }
  SetForm(f);
}

void TSimplePointDialog::SetValueCaption(const std::string& text) {
  valueCaption_ = text;
  if (IControl* c = FindFormControl("Label1")) c->SetCaption(text);
}

// The bounds are only stored here and take effect when TypedValue reads the box. A minimum above
// the maximum is accepted and switches the clamping off.
void TSimplePointDialog::SetMinValue(int32_t v) { minValue_ = v; }
void TSimplePointDialog::SetMaxValue(int32_t v) { maxValue_ = v; }

void TSimplePointDialog::SetAllowAngleChange(bool v) {
  allowAngleChange_ = v;
  if (IControl* c = FindFormControl("b_Angle")) c->SetEnabled(v);
}

// Null when no child has the name or the child is of another type; both readers treat that as an
// empty list.
TIntegerListElement* TSimplePointDialog::Colors() const {
  TElement* e = FindElementByName(kColors);
  return e ? e->As<TIntegerListElement>() : nullptr;
}

TIntegerListElement* TSimplePointDialog::MakeColors() {
  // An existing list is reused, so setting the colours again does not add a second child of the
  // same name.
  if (TIntegerListElement* list = Colors()) return list;
  auto* list = new TIntegerListElement();
  list->SetName(kColors);
  SetNextElement(list);
  return list;
}

std::string TSimplePointDialog::GetColorList() const {
  const TIntegerListElement* list = Colors();
  std::string out;
  for (int i = 0; list && i < list->GetCount(); ++i) out += (i ? "," : "") + IntToStr(list->GetValue(i));
  return out;
}

void TSimplePointDialog::SetColorList(const std::string& text) {
  TIntegerListElement* list = MakeColors();
  list->FreeAll();
  for (const std::string& item : SplitItems(text)) {
    int32_t v = 0;
    // An item that is no whole number is left out, not stored as 0, so the later ones move down:
    // "10,x,30" keeps two colours, and value 1 gets 30.
    if (TryStrToInt(item, v)) list->Add(v);
  }
}

int32_t TSimplePointDialog::GetColor() const {
  const TIntegerListElement* list = Colors();
  // With three colours the values 0 to 2 find one; 3 or -1 gives 0.
  if (!list || Value_ < 0 || Value_ >= list->GetCount()) return 0;
  return list->GetValue(Value_);
}

std::string TSimplePointDialog::GetElementClassName() const { return elementClass_ ? elementClass_->Name : ""; }

void TSimplePointDialog::SetElementClassName(const std::string& name) {
  // An unknown name also drops the class set before, so DoIt then returns early for a bare point.
  elementClass_ = FindElementClass(name);
  if (!elementClass_)
    PostText(this, MessageCode::ProtocolText, GetName() + ": ElementClass " + name + " not found");
}

// Without the edit box the present value stands. With bounds 0 and 4 a typed 9 becomes 4 and -2
// becomes 0; the bounds are compared first because std::clamp is undefined when the lower one is
// the greater.
int32_t TSimplePointDialog::TypedValue() {
  IControl* edit = FindFormControl("ed_Value");
  if (!edit) return Value_;
  const std::string text = TrimSpaces(edit->Caption());
  int32_t v = 0;
  if (!TryStrToInt(text, v))
    throw EConvertError("Pole \"" + TrimSpaces(valueCaption_) + "\": '" + edit->Caption() + "' není platné celé číslo.");
  // A spin edit keeps its value within its bounds.
  if (minValue_ <= maxValue_) v = std::clamp(v, minValue_, maxValue_);
  return v;
}

void TSimplePointDialog::DoIt() {
  // A run that shows nothing must not leave an older result behind: the
  // editor deletes the point on a 3.
  Result = kResultStorno;
  TElement* in = GetInput();
  if (!in) return;
  TGeometryElement* feature = nullptr;
  if (auto* point = in->As<TPointElement>()) {
    // Tested before Create, so that no element of an unsuitable class is made.
    if (!elementClass_ || !elementClass_->InheritsFrom(TGeometryElement::StaticClass())) return;
    TElement* made = elementClass_->Create();
    feature = made ? made->As<TGeometryElement>() : nullptr;
    if (!feature) {
      if (made) made->Free();
      return;
    }
    feature->SetGeometry(point);
  } else if ((feature = in->As<TGeometryElement>()) != nullptr) {
    // A picked feature brings its own value into the dialog; a bare point starts with the Value_
    // already set.
    Value_ = feature->GetPropertyInteger(ValueName);
  } else {
    return;
  }
  // Set before the form opens, so the output is there after Storno, delete or angle too.
  SetOutput(feature);

  // The modal run handles events that may destroy the feature or this dialog. The reference and
  // the handle are therefore taken beforehand, and the handle is tested before any member, even
  // Result, is touched again.
  ElementRef<TGeometryElement> featureRef(feature);
  const int32_t self = HandleOf(this);
  if (!DontShowForm) {
    if (IControl* edit = FindFormControl("ed_Value")) edit->SetCaption(IntToStr(Value_));
    TFenraDialog::DoIt();
    if (ElementByHandle(self) != this) return;
    if (Result != kResultOK) return;
    try {
      Value_ = TypedValue();
    } catch (...) {
      // The form closed with OK, but no value was accepted; the caller must not find OK after the
      // exception.
      Result = kResultStorno;
      throw;
    }
  } else {
    TFenraDialog::DoIt();
  }
  if (!featureRef) {
    // The feature went while the dialog was open.
    Result = kResultStorno;
    return;
  }
  // GetColor reads the Value_ just taken over: with the colours "10,20,30" and value 2, "Barva"
  // gets 30.
  feature->SetPropertyInteger("DRUH", Druh);
  feature->SetPropertyInteger("Znacka", Symbol);
  feature->SetPropertyInteger("Barva", GetColor());
  feature->SetPropertyInteger(ValueName, Value_);
}

void RegisterSimplePointDialogModule() { RegisterElementClass(TSimplePointDialog::StaticClass()); }

}  // namespace sulka
