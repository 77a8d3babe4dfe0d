/*
 * Implements the class records: typed access to a property by its kind, look-up of properties by
 * name, and the ancestor chain behind inheritance tests. A property's kind selects one pair of
 * accessor pointers, and a missing pointer means no access. While a class is being described,
 * look-ups scan its list; IndexProps then builds a hash table that answers until the number of
 * properties changes.
 */
#include "core/elements/classinfo.h"

#include "core/elements/element.h"
#include "core/base/exceptions.h"
#include "core/base/text.h"

namespace sulka {

// The table must keep the order of TTypeKind, because the kind is used directly as the index. A
// number above tkDynArray gives tkUnknown instead of reading past the end.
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
    case tkMethod: return GetMethod;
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
    case tkMethod: return SetMethod;
    default: return false;
  }
}

// A conditional rule without a function counts as not stored.
bool PropInfo::IsStoredFor(const TElement& e) const {
  switch (Stored) {
    case StoredRule::Never: return false;
    case StoredRule::Always: return true;
    case StoredRule::Condition: return StoredFn && StoredFn(e);
  }
  return false;
}

// Fills only the field that belongs to the kind; the others keep their defaults. A method property
// can pass CanRead, but PropValue has no place for it, so the result stays empty and the method
// accessors must be called directly.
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

// Reads only the value field of the property's own kind, so v should come from a property of a
// matching kind. Method properties are left untouched.
void PropInfo::Set(TElement& e, const PropValue& v) const {
  if (!CanWrite()) return;
  if (IsOrdinal()) SetOrd(e, v.Ord);
  else if (Kind == tkFloat) SetFloat(e, v.Float);
  else if (IsString()) SetStr(e, v.Str);
  else if (Kind == tkInt64) SetInt64(e, v.Int64);
  else if (Kind == tkClass) SetObj(e, v.Obj);
}

namespace {
// FNV-1a over the name with a-z folded to upper case, as SameTextAscii compares.
size_t FoldedHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) {
    // The folding must match SameTextAscii, or two names it calls equal could start at different
    // slots and miss each other. The unsigned cast keeps bytes above 127 from being sign-extended
    // into the hash.
    const auto u = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    h = (h ^ u) * 16777619u;
  }
  return h;
}
}  // namespace

int ElementClass::IndexOfProp(std::string_view name) const {
  // An index that no longer covers the whole list is ignored, and the scan below answers instead.
  if (!propSlots_.empty() && propsIndexed_ == Props.size()) {
    const size_t mask = propSlots_.size() - 1;
    // Probing wraps at the end: with 8 slots, a start at 6 goes on to 7 and then 0. It ends
    // because the table is at most half full, so an empty slot always turns up.
    for (size_t slot = FoldedHash(name) & mask;; slot = (slot + 1) & mask) {
      const int32_t i = propSlots_[slot];
      if (i < 0) return -1;
      if (SameTextAscii(Props[static_cast<size_t>(i)].Name, name)) return i;
    }
  }
  for (size_t i = 0; i < Props.size(); ++i)
    if (SameTextAscii(Props[i].Name, name)) return static_cast<int>(i);
  return -1;
}

void ElementClass::IndexProps() {
  propSlots_.clear();
  propsIndexed_ = 0;
  if (Props.empty()) return;
  // Stays a power of two, since the slot is found by masking with size - 1. Four properties fit in
  // 8 slots; five need 16.
  size_t size = 8;
  while (size < Props.size() * 2) size *= 2;  // at most half full: short probes
  std::vector<int32_t> slots(size, -1);
  for (size_t i = 0; i < Props.size(); ++i) {
    size_t slot = FoldedHash(Props[i].Name) & (size - 1);
    bool seen = false;
    for (; slots[slot] >= 0; slot = (slot + 1) & (size - 1))
      if (SameTextAscii(Props[static_cast<size_t>(slots[slot])].Name, Props[i].Name)) {
        seen = true;  // the first property of a name answers, as a scan would
        break;
      }
    if (!seen) slots[slot] = static_cast<int32_t>(i);
  }
  // Installed only when complete. If building it throws, propsIndexed_ is still 0 and look-ups go
  // on by scanning.
  propSlots_ = std::move(slots);
  propsIndexed_ = Props.size();
}

const PropInfo* ElementClass::FindProp(std::string_view name) const {
  int i = IndexOfProp(name);
  return i < 0 ? nullptr : &Props[static_cast<size_t>(i)];
}

// The parent must be linked already, as its chain is copied. A class sits in its own chain at its
// depth: a root has depth 0, its child depth 1 with the chain root, child. InheritsFrom can
// therefore test any ancestor with one comparison.
void ElementClass::Link(const ElementClass* parent) {
  Parent = parent;
  if (parent) ancestors_ = parent->ancestors_;
  ancestors_.push_back(this);
  depth_ = static_cast<int>(ancestors_.size()) - 1;
}

// A replaced property starts from a fresh PropInfo, so the accessors, stored rule and default of
// the base class are not carried over. Use the returned reference before adding another property,
// because growing the vector may move its elements.
PropInfo& AddOrReplaceProp(ElementClass& cls, std::string_view name, TTypeKind kind) {
  int i = cls.IndexOfProp(name);
  PropInfo p;
  p.Name = std::string(name);
  p.Kind = kind;
  if (i >= 0) {
    // Same name, same place: an index stays true.
    cls.Props[static_cast<size_t>(i)] = std::move(p);
    return cls.Props[static_cast<size_t>(i)];
  }
  cls.Props.push_back(std::move(p));
  // A class extended after it was indexed answers by scanning until it is
  // indexed again.
  return cls.Props.back();
}

namespace detail {
// Null passes unchecked, so an object property can be cleared. Any other object must descend from
// the wanted class, which the static_cast in ObjectAs depends on.
TElement* CheckedObject(TElement* v, const ElementClass& wanted) {
  if (v && !v->InheritsFrom(wanted))
    throw EInvalidCast("Invalid class typecast: " + v->ClassName() + " is not " + wanted.Name);
  return v;
}
}  // namespace detail

}  // namespace sulka
