#include "core/elements/classinfo.h"

#include "core/elements/element.h"
#include "core/base/exceptions.h"
#include "core/base/text.h"

namespace sulka {

const char* TypeKindName(TTypeKind k) {
  static const char* const names[] = {
      "tkUnknown", "tkInteger", "tkChar",   "tkEnumeration", "tkFloat",     "tkString",
      "tkSet",     "tkClass",   "tkMethod", "tkWChar",       "tkLString",   "tkWString",
      "tkVariant", "tkArray",   "tkRecord", "tkInterface",   "tkInt64",     "tkDynArray"};
  return k <= tkDynArray ? names[k] : "tkUnknown";
}

const EnumType& BooleanType() {
  static const EnumType t{"Boolean", {"False", "True"}};
  return t;
}

bool PropInfo::IsOrdinal() const {
  switch (Kind) {
    case tkInteger: case tkChar: case tkEnumeration: case tkSet: case tkWChar: return true;
    default: return false;
  }
}

bool PropInfo::CanRead() const {
  switch (Kind) {
    case tkInteger: case tkChar: case tkEnumeration: case tkSet: case tkWChar: return GetOrd;
    case tkFloat: return GetFloat;
    case tkString: case tkLString: case tkWString: return GetStr;
    case tkInt64: return GetInt64;
    case tkClass: return GetObj;
    default: return false;
  }
}

bool PropInfo::CanWrite() const {
  switch (Kind) {
    case tkInteger: case tkChar: case tkEnumeration: case tkSet: case tkWChar: return SetOrd;
    case tkFloat: return SetFloat;
    case tkString: case tkLString: case tkWString: return SetStr;
    case tkInt64: return SetInt64;
    case tkClass: return SetObj;
    default: return false;
  }
}

bool PropInfo::IsStoredFor(const TElement& e) const {
  switch (Stored) {
    case StoredRule::Never: return false;
    case StoredRule::Always: return true;
    case StoredRule::Condition: return StoredFn && StoredFn(e);
  }
  return false;
}

PropValue PropInfo::Get(const TElement& e) const {
  PropValue v;
  if (!CanRead()) return v;
  if (IsOrdinal()) v.Ord = GetOrd(e);
  else if (Kind == tkFloat) v.Float = GetFloat(e);
  else if (IsString()) v.Str = GetStr(e);
  else if (Kind == tkInt64) v.Int64 = GetInt64(e);
  else if (Kind == tkClass) v.Obj = GetObj(e);
  return v;
}

void PropInfo::Set(TElement& e, const PropValue& v) const {
  if (!CanWrite()) return;
  if (IsOrdinal()) SetOrd(e, v.Ord);
  else if (Kind == tkFloat) SetFloat(e, v.Float);
  else if (IsString()) SetStr(e, v.Str);
  else if (Kind == tkInt64) SetInt64(e, v.Int64);
  else if (Kind == tkClass) SetObj(e, v.Obj);
}

int ElementClass::IndexOfProp(std::string_view name) const {
  for (size_t i = 0; i < Props.size(); ++i)
    if (SameTextAscii(Props[i].Name, name)) return static_cast<int>(i);
  return -1;
}

const PropInfo* ElementClass::FindProp(std::string_view name) const {
  int i = IndexOfProp(name);
  return i < 0 ? nullptr : &Props[static_cast<size_t>(i)];
}

void ElementClass::Link(const ElementClass* parent) {
  Parent = parent;
  if (parent) ancestors_ = parent->ancestors_;
  ancestors_.push_back(this);
  depth_ = static_cast<int>(ancestors_.size()) - 1;
}

PropInfo& AddOrReplaceProp(ElementClass& cls, std::string_view name, TTypeKind kind) {
  int i = cls.IndexOfProp(name);
  PropInfo p;
  p.Name = std::string(name);
  p.Kind = kind;
  if (i >= 0) {
    cls.Props[static_cast<size_t>(i)] = std::move(p);
    return cls.Props[static_cast<size_t>(i)];
  }
  cls.Props.push_back(std::move(p));
  return cls.Props.back();
}

namespace detail {
TElement* CheckedObject(TElement* v, const ElementClass& wanted) {
  if (v && !v->InheritsFrom(wanted))
    throw EInvalidCast("Invalid class typecast: " + v->ClassName() + " is not " + wanted.Name);
  return v;
}
}  // namespace detail

}  // namespace sulka
