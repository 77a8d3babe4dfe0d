/*
 * Gives text access to element properties in two ways: through views over the property table of
 * another element's class, and through bags whose properties are child value elements.
 * TInstanceProperties holds the viewed element and its class's table, and each selection builds a
 * fresh TProperty that does the reading and writing. The element must be set before a property is
 * selected, because a selection without one is ignored. The text accessors of TProperty share a
 * per-thread stack of accesses in progress, which ends views that lead back to themselves. A bag
 * instead searches its children by name and adds one when a write finds none.
 */
#include "core/elements/attributes.h"
#include "core/elements/classbuilder.h"

#include <algorithm>

#include "core/elements/catalogue.h"
#include "core/elements/propertytext.h"

namespace sulka {

namespace {
const char kUnit[] = "E_Properties";

// The properties being read or written through a property view, innermost
// last. A view bound to its own PropString (or to another view that leads
// back to it) would otherwise call itself without end. Only addresses are
// kept: writing a property may free the view that is writing.
struct Access {
  const TElement* instance;
  const PropInfo* prop;
  bool operator==(const Access&) const = default;
};
// Per thread, so an access on one thread never makes the same property look busy on another.
thread_local std::vector<Access> tPropertyAccess;

// Scope guard for one access. If a view V is bound to its own PropString, the first read pushes
// (V, PropString); the nested read finds that pair, is not entered and returns empty text, so the
// recursion ends at depth two.
class PropertyAccess {
 public:
  PropertyAccess(const TElement* instance, const PropInfo* prop)
      : access_{instance, prop},
        entered_(std::find(tPropertyAccess.begin(), tPropertyAccess.end(), access_) == tPropertyAccess.end()) {
    if (entered_) tPropertyAccess.push_back(access_);
  }
  ~PropertyAccess() {
    // Guards nest strictly, so the last entry is this guard's own. One that did not enter pushed
    // nothing and must not remove the outer access's entry.
    if (entered_) tPropertyAccess.pop_back();
  }
  PropertyAccess(const PropertyAccess&) = delete;
  PropertyAccess& operator=(const PropertyAccess&) = delete;
  bool Entered() const { return entered_; }

 private:
  // Must stay declared before entered_: members are initialised in declaration order, and the
  // search that sets entered_ reads this pair.
  Access access_;
  bool entered_;
};
}  // namespace

SULKA_DEFINE_CLASS(TProperty, kUnit) {
  b.Object<TElement, nullptr, &TProperty::SetInstance>("Instance").Never();
  b.Integer<&TProperty::GetPropIndex, &TProperty::SetPropIndex>("PropIndex");
  b.Boolean<&TProperty::GetIsStored>("IsStored");
  b.Enum<&TProperty::GetTypeKind>("TypeKind", TypeKindEnum());
  b.String<&TProperty::GetPropString, &TProperty::SetPropString>("PropString");
  b.Integer<&TProperty::GetPropLongInt>("PropLongInt");
}

SULKA_DEFINE_CLASS(TInstanceProperties, kUnit) {
  b.Object<TElement, &TInstanceProperties::GetInstance, &TInstanceProperties::SetInstance>("Instance");
  b.String<&TInstanceProperties::GetInstClassName>("InstClassName");
  b.Integer<&TInstanceProperties::GetPropCount>("PropCount");
  b.String<&TInstanceProperties::GetPropName, &TInstanceProperties::SetPropName>("PropName");
  b.Integer<&TInstanceProperties::GetPropIndex, &TInstanceProperties::SetPropIndex>("PropIndex");
  b.Object<TProperty, &TInstanceProperties::GetActualProperty>("ActualProperty");
  b.String<&TInstanceProperties::GetPropString, &TInstanceProperties::SetPropString>("PropString");
  b.Enum<&TInstanceProperties::GetPropKind>("PropKind", TypeKindEnum());
  b.Boolean<nullptr, &TInstanceProperties::SetIsList>("IsList").Never();
}

SULKA_DEFINE_CLASS(TProperties, kUnit) {}
SULKA_DEFINE_CLASS(TDynamicProperties, kUnit) {}

void RegisterAttributeModule() {
  static bool done = false;
  if (done) return;
  done = true;
  // The property views are made by code, never by name.
  RegisterElementClass(TDynamicProperties::StaticClass());
}

// ---------------------------------------------------------------------------
// TProperty

void TProperty::SetInstance(TElement* e) {
  instance_ = e;
  NameAfterProperty();
}

void TProperty::SetPropIndex(int32_t index) {
  propIndex_ = index;
  NameAfterProperty();
}

// Looked up again on each call, so callers must test for nil every time. With five properties,
// index 4 gives the last one, while 5 and -1 give nil. The negative test has to come first, since
// -1 would pass the signed comparison with the size.
const PropInfo* TProperty::Property() const {
  const TElement* obj = instance_.get();
  if (!obj || propIndex_ < 0) return nullptr;
  const auto& props = obj->ClassType().Props;
  return propIndex_ < static_cast<int32_t>(props.size()) ? &props[static_cast<size_t>(propIndex_)] : nullptr;
}

// Called after either half of the binding changes, so element and index may be set in any order;
// the name is taken once both lead to a property, and is otherwise left as it was.
void TProperty::NameAfterProperty() {
  if (const PropInfo* p = Property()) SetName(p->Name);
}

bool TProperty::GetIsStored() const {
  const PropInfo* p = Property();
  return p && p->IsStoredFor(*instance_.get());
}

TTypeKind TProperty::GetTypeKind() const {
  const PropInfo* p = Property();
  return p ? p->Kind : tkUnknown;
}

// Empty text can mean no bound property, a nested read of the same property, or a value that
// really is empty.
std::string TProperty::GetPropString() const {
  const PropInfo* p = Property();
  if (!p) return std::string();
  PropertyAccess access(instance_.get(), p);
  return access.Entered() ? GetPropText(instance_.get(), p) : std::string();
}

void TProperty::SetPropString(const std::string& text) {
  const PropInfo* p = Property();
  if (!p) return;
  // The guard keeps its own copies on the stack, so it can still remove its entry if the write
  // frees this view. Touch no member after SetPropText.
  PropertyAccess access(instance_.get(), p);
  if (access.Entered()) SetPropText(instance_.get(), p, text);
}

// Zero is also the answer for an unbound or unreadable property and for kinds that are neither
// ordinal nor class, such as strings.
int32_t TProperty::GetPropLongInt() const {
  const PropInfo* p = Property();
  if (!p || !p->CanRead()) return 0;
  if (p->IsOrdinal()) return p->GetOrd(*instance_.get());
  if (p->Kind == tkClass) return HandleOf(p->GetObj(*instance_.get()));
  return 0;
}

// ---------------------------------------------------------------------------
// TInstanceProperties

void TInstanceProperties::SetInstance(TElement* e) {
  table_ = nullptr;
  propCount_ = 0;
  instance_ = e;
  if (!e) return;
  SetName(e->ClassName() + "_Instance");
  // Borrowed from the class record, not owned; the count kept beside it is the upper bound for
  // SetPropIndex.
  table_ = &e->ClassType().Props;
  propCount_ = static_cast<int32_t>(table_->size());
}

std::string TInstanceProperties::GetInstClassName() const {
  const TElement* obj = instance_.get();
  return obj ? obj->ClassName() : "Unknown class";
}

std::string TInstanceProperties::GetPropName() const {
  const TProperty* p = actual_.get();
  const PropInfo* info = p ? p->Property() : nullptr;
  return info ? info->Name : std::string();
}

void TInstanceProperties::SetPropName(const std::string& name) { SelectByName(name); }

bool TInstanceProperties::SelectByName(std::string_view name) {
  const TElement* obj = instance_.get();
  if (!obj || !table_) return false;
  const int index = obj->ClassType().IndexOfProp(name);
  if (index < 0) return false;
  SetPropIndex(index);
  return true;
}

int32_t TInstanceProperties::GetPropIndex() const {
  const TProperty* p = actual_.get();
  return p ? p->GetPropIndex() : -1;
}

void TInstanceProperties::FreeActual() {
  TProperty* p = actual_.get();
  // Cleared before the free, so nothing that runs during it can reach the dying view through
  // actual_.
  actual_ = nullptr;
  if (p) p->Free();
}

void TInstanceProperties::SetPropIndex(int32_t index) {
  TElement* obj = instance_.get();
  // An index past the table would bind a view to nothing; keep the selection.
  if (index < 0 || !table_ || !obj || index >= propCount_) return;
  FreeActual();
  // Selecting replaces the view even for the same index, so a pointer from GetActualProperty does
  // not survive the next selection.
  auto* p = new TProperty();
  p->SetInstance(obj);
  p->SetPropIndex(index);
  actual_ = p;
}

std::string TInstanceProperties::GetPropString() const {
  const TProperty* p = actual_.get();
  return p ? p->GetPropString() : std::string();
}

void TInstanceProperties::SetPropString(const std::string& text) {
  if (TProperty* p = actual_.get()) p->SetPropString(text);
}

TTypeKind TInstanceProperties::GetPropKind() const {
  const TProperty* p = actual_.get();
  return p ? p->GetTypeKind() : tkUnknown;
}

// The old items go in either case, so false just empties the list. The items are text taken at
// this moment and do not follow later changes. Filling moves the selection: with three properties,
// index 2 is current afterwards.
void TInstanceProperties::SetIsList(bool value) {
  FreeAll();
  if (!value || !instance_ || !table_) return;
  for (int32_t i = 0; i < propCount_; ++i) {
    SetPropIndex(i);
    AddValue(GetPropName(), GetPropString());
  }
}

// Unlike reading by name, asking leaves the selection alone.
bool TInstanceProperties::HasProperty(std::string_view name) const {
  if (GetPropIndexByName(this, name) >= 0) return true;
  const TElement* obj = instance_.get();
  return obj && obj->ClassType().IndexOfProp(name) >= 0;
}

std::string TInstanceProperties::GetPropertyText(std::string_view name) const {
  if (GetPropIndexByName(this, name) >= 0) return GetPropTextByName(this, name);
  // Selecting is part of reading: the property read becomes the current one.
  auto* self = const_cast<TInstanceProperties*>(this);
  // A name the element lacks reads nothing rather than the previous selection.
  return self->SelectByName(name) ? GetPropString() : std::string();
}

void TInstanceProperties::SetPropertyText(std::string_view name, std::string_view text) {
  if (SetPropTextByName(this, name, text)) return;
  // A name the element lacks must not write into the previous selection.
  if (SelectByName(name)) SetPropString(std::string(text));
}

void TInstanceProperties::Destroying() {
  // The selected view is not among the list's items, so it is released here before the base class
  // clean-up.
  FreeActual();
  TPropertyList::Destroying();
}

// ---------------------------------------------------------------------------
// TDynamicProperties

TTypeElement* TDynamicProperties::Attribute(std::string_view name) const {
  // The first match wins when names repeat. Children that are not value elements are passed over,
  // even if they bear the name.
  for (TElement* c : children_)
    if (c && c->Is<TTypeElement>() && NameEquals(c, name)) return static_cast<TTypeElement*>(c);
  return nullptr;
}

bool TDynamicProperties::HasProperty(std::string_view name) const { return Attribute(name) != nullptr; }

std::string TDynamicProperties::GetPropertyText(std::string_view name) const {
  const TTypeElement* a = Attribute(name);
  return a ? a->GetAsString() : std::string();
}

void TDynamicProperties::SetPropertyText(std::string_view name, std::string_view text) {
  // The first write fixes the kind: writing "12" as text to an absent name adds a string element,
  // and a later integer write converts into that element instead of replacing it.
  if (TTypeElement* a = Attribute(name)) a->SetAsString(text);
  else SetNextElement(TStringElement::CreateNamed(name, text));
}

int32_t TDynamicProperties::GetPropertyInteger(std::string_view name) const {
  const TTypeElement* a = Attribute(name);
  // An absent attribute reads like a stored zero; HasProperty tells them apart.
  return a ? a->GetAsInteger() : 0;
}

void TDynamicProperties::SetPropertyInteger(std::string_view name, int32_t value) {
  if (TTypeElement* a = Attribute(name)) a->SetAsInteger(value);
  else SetNextElement(TIntegerElement::CreateNamed(name, value));
}

bool TDynamicProperties::GetPropertyBoolean(std::string_view name) const {
  const TTypeElement* a = Attribute(name);
  return a && a->GetAsBoolean();
}

void TDynamicProperties::SetPropertyBoolean(std::string_view name, bool value) {
  if (TTypeElement* a = Attribute(name)) a->SetAsBoolean(value);
  else SetNextElement(TBooleanElement::CreateNamed(name, value));
}

// Only the children are carried over, not the bag's own name or other properties. A child for
// which CopyElement returns nothing is left out, and release hands each copy to the new bag.
Owned<TDynamicProperties> CopyDynamicProperties(const TDynamicProperties* bag) {
  if (!bag) return nullptr;
  auto copy = MakeOwned<TDynamicProperties>();
  for (TElement* c : bag->Children())
    if (Owned<TElement> e = CopyElement(c)) copy->SetNextElement(e.release());
  return copy;
}

}  // namespace sulka
