/*
 * Reads and writes published properties as text, whatever their type. The entry points by name or
 * index first resolve a PropInfo from the class's property table, then GetPropText or SetPropText
 * converts according to its Kind; a property not found is a null PropInfo, which reads as empty
 * text and ignores writes. TElement's integer and boolean accessors are built on its text
 * accessors, so an override of those, as in TModelProperties, changes them as well. PropertyLookup
 * keeps resolved properties for repeated use.
 */
#include "core/elements/propertytext.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/elements/catalogue.h"
#include "core/elements/element.h"
#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "platform/ui.h"

namespace sulka {

namespace {

const PropInfo* FindProp(const TElement* obj, std::string_view name) {
  if (!obj || name.empty()) return nullptr;
  return obj->ClassType().FindProp(name);
}

const PropInfo* PropAt(const TElement* obj, int index) {
  if (!obj || index < 0) return nullptr;
  const auto& props = obj->ClassType().Props;
  return index < static_cast<int>(props.size()) ? &props[static_cast<size_t>(index)] : nullptr;
}

std::string OrdinalText(const PropInfo& p, int32_t v) {
  switch (p.Kind) {
    case tkInteger: return IntToStr(v);
    case tkChar: {
      std::string s;
      // The stored byte is a CP1250 code, while texts are UTF-8: code 0x8A becomes U+0160, two
      // bytes long.
      Utf8Append(s, Cp1250ToUnicode(static_cast<unsigned char>(v)));
      return s;
    }
    case tkEnumeration:
      // With the values A and B, ordinal 1 reads as "B" and ordinal 7, which has no name, as "7".
      if (p.Enum && v >= 0 && v < static_cast<int32_t>(p.Enum->Values.size()))
        return p.Enum->Values[static_cast<size_t>(v)];
      return IntToStr(v);
    case tkSet: return IntToStr(static_cast<uint32_t>(v));
    default: return {};
  }
}

// The ordinal of an enumeration or set written as text: a number, else the
// value of that name (ASCII case ignored), else -1.
int32_t EnumFromText(const PropInfo& p, std::string_view text) {
  int32_t v = 0;
  // A number is tried first and is not checked against the count of values, so "7" gives 7 even
  // for an enumeration of two.
  if (TryStrToInt(text, v)) return v;
  if (p.Enum)
    for (size_t i = 0; i < p.Enum->Values.size(); ++i)
      if (SameTextAscii(p.Enum->Values[i], text)) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

std::string GetPropText(const TElement* obj, const PropInfo* p) {
  if (!obj || !p || !p->CanRead()) return {};
  // Each kind catches its own getter's exceptions, since the fallback differs: an error text for
  // ordinals, floats and strings, an empty one for objects and methods.
  switch (p->Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkSet:
      try {
        return OrdinalText(*p, p->GetOrd(*obj));
      } catch (...) {
        return "Err Ord Value";
      }
    case tkFloat:
      try {
        return FloatToStr(static_cast<double>(p->GetFloat(*obj)));
      } catch (...) {
        return "Err Value";
      }
    case tkString:
    case tkLString:
      try {
        return p->GetStr(*obj);
      } catch (...) {
        return "Err Value";
      }
    case tkClass:
      try {
        return IntToStr(HandleOf(p->GetObj(*obj)));
      } catch (...) {
        return {};
      }
    case tkMethod:
      try {
        return MethodToText(p->GetMethod(*obj));
      } catch (...) {
        return {};
      }
    default: return {};
  }
}

void SetPropText(TElement* obj, const PropInfo* p, std::string_view text) {
  if (!obj || !p || !p->CanWrite()) return;
  try {
    switch (p->Kind) {
      case tkInteger: {
        int32_t v = 0;
        // Text that is no number writes 0 instead of leaving the old value.
        if (!TryStrToInt(text, v)) v = 0;
        p->SetOrd(*obj, v);
        break;
      }
      case tkChar: {
        int32_t code = 0;
        // Only the first character counts. Empty text writes code 0, and a character with no
        // CP1250 code becomes "?".
        if (!text.empty()) {
          size_t pos = 0;
          const int b = UnicodeToCp1250(Utf8Next(text, pos));
          code = b < 0 ? '?' : b;
        }
        p->SetOrd(*obj, code);
        break;
      }
      case tkEnumeration:
      case tkSet: p->SetOrd(*obj, EnumFromText(*p, text)); break;
      case tkFloat: p->SetFloat(*obj, text.empty() ? 0.0L : static_cast<long double>(StrToFloatAny(text))); break;
      case tkString:
      case tkLString: p->SetStr(*obj, std::string(text)); break;
      case tkClass: {
        int32_t h = 0;
        if (!TryStrToInt(text, h)) h = 0;
        // A number that names no live element is nil, never an address.
        p->SetObj(*obj, ElementByHandle(h));
        break;
      }
      case tkMethod: p->SetMethod(*obj, TextToMethod(text)); break;
      default: break;
    }
  } catch (const std::exception&) {
    Report("Error filling property " + p->Name + " by string " + std::string(text));
  }
}

void SetPropInt(TElement* obj, const PropInfo* p, int64_t value) {
  if (!obj || !p || !p->CanWrite()) return;
  // Beyond 2^53 a float would not read back the text's exact value.
  constexpr int64_t kExactFloat = int64_t(1) << 53;
  const bool asInteger = p->Kind == tkInteger;
  const bool asFloat = p->Kind == tkFloat && value > -kExactFloat && value < kExactFloat;
  // Other kinds, such as enumerations, and floats from 2^53 upwards in either direction take the
  // text route, so the result is that of SetPropText.
  if (!asInteger && !asFloat) {
    SetPropText(obj, p, std::to_string(value));
    return;
  }
  try {
    if (asInteger) {
      // A text out of the integer's range reads as 0.
      const bool fits = value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
      // 3000000000 exceeds 2147483647 and so writes 0.
      p->SetOrd(*obj, fits ? static_cast<int32_t>(value) : 0);
    } else {
      p->SetFloat(*obj, static_cast<long double>(value));
    }
  } catch (const std::exception&) {
    Report("Error filling property " + p->Name + " by string " + std::to_string(value));
  }
}

std::string GetPropTextByIndex(const TElement* obj, int index) { return GetPropText(obj, PropAt(obj, index)); }

void SetPropTextByIndex(TElement* obj, int index, std::string_view text) {
  SetPropText(obj, PropAt(obj, index), text);
}

std::string GetPropTextByName(const TElement* obj, std::string_view name) {
  return GetPropText(obj, FindProp(obj, name));
}

bool SetPropTextByName(TElement* obj, std::string_view name, std::string_view text) {
  const PropInfo* p = FindProp(obj, name);
  if (!p) return false;
  SetPropText(obj, p, text);
  // True says only that the property exists: SetPropText may still have skipped a read-only one or
  // reported a failure.
  return true;
}

const PropInfo* PropertyLookup::Find(const TElement* obj, std::string_view name) {
  if (!obj) return nullptr;
  const ElementClass* cls = &obj->ClassType();
  // Callers pass the same literals again and again: their address and
  // length place them; the name itself decides. A few neighbouring slots
  // keep pairs that land on the same place from pushing each other out.
  const auto key = reinterpret_cast<uintptr_t>(cls) ^ (reinterpret_cast<uintptr_t>(name.data()) * 31) ^ name.size();
  // The mask works because kSlots is a power of two. Starting at 254, the four probes are 254,
  // 255, 0 and 1.
  const size_t at = (key ^ (key >> 7) ^ (key >> 17)) & (kSlots - 1);
  Entry* free = nullptr;
  for (size_t i = 0; i < kProbes; ++i) {
    Entry& e = slots_[(at + i) & (kSlots - 1)];
    // An unused entry has a null Class and so never matches. A remembered miss does match and
    // returns its nullptr, which spares searching the class again.
    if (e.Class == cls && e.Name == name) return e.Prop;
    // The walk goes on past a free slot: the same name from another address may have been put in a
    // later one.
    if (!e.Class && !free) free = &e;
  }
  Entry& e = free ? *free : slots_[at];
  e.Class = cls;
  e.Name = std::string(name);
  e.Prop = FindProp(obj, name);
  return e.Prop;
}

int GetPropIndexByName(const TElement* obj, std::string_view name) {
  return obj ? obj->ClassType().IndexOfProp(name) : -1;
}

int GetPropCount(const TElement* obj) { return obj ? static_cast<int>(obj->ClassType().Props.size()) : 0; }

std::string GetPropNameByIndex(const TElement* obj, int index) {
  const PropInfo* p = PropAt(obj, index);
  return p ? p->Name : std::string();
}

TTypeKind GetPropKindByIndex(const TElement* obj, int index) {
  const PropInfo* p = PropAt(obj, index);
  return p ? p->Kind : tkUnknown;
}

TElement* GetObjectPropByName(const TElement* obj, std::string_view name) {
  const PropInfo* p = FindProp(obj, name);
  // The caller gets the same nullptr for a missing property, another kind, no getter, a failing
  // getter and a null reference.
  if (!p || p->Kind != tkClass || !p->GetObj) return nullptr;
  try {
    return p->GetObj(*obj);
  } catch (...) {
    return nullptr;
  }
}

bool SetObjectPropByName(TElement* obj, std::string_view name, TElement* value) {
  const PropInfo* p = FindProp(obj, name);
  if (!p || p->Kind != tkClass || !p->SetObj) return false;
  // Unlike SetPropText, this lets a setter's exception reach the caller.
  p->SetObj(*obj, value);
  return true;
}

std::string MethodToText(const MethodRef& m) { return fmt::format("{};{}", m.code, m.data); }

MethodRef TextToMethod(std::string_view text) {
  MethodRef m;
  auto leading = [](std::string_view s) {
    int64_t v = 0;
    // Errors are ignored: whatever leading digits there are count.
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    // One sign is taken, after the blanks: " -12ab" gives -12, while "- 5" gives 0 since the blank
    // stops the digits.
    bool neg = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    // Digits beyond the 64-bit range leave the largest value.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      const int d = s[i] - '0';
      // Tested before multiplying, so nothing overflows: from 922337203685477580 a further 7 gives
      // the exact maximum, a further 8 is clamped to it, and later digits keep it there.
      v = v > (kMax - d) / 10 ? kMax : v * 10 + d;
    }
    return neg ? -v : v;
  };
  const size_t semi = text.find(';');
  // A lone number is the data half, and code keeps its default. "12;-5" gives code 12 and data -5.
  if (semi == std::string_view::npos) {
    m.data = leading(text);
    return m;
  }
  m.code = leading(text.substr(0, semi));
  m.data = leading(text.substr(semi + 1, 255));
  return m;
}

// ---------------------------------------------------------------------------
// Element property operations

bool TElement::HasProperty(std::string_view name) const { return GetPropIndexByName(this, name) >= 0; }

std::string TElement::GetPropertyText(std::string_view name) const { return GetPropTextByName(this, name); }

void TElement::SetPropertyText(std::string_view name, std::string_view text) {
  SetPropTextByName(this, name, text);
}

int32_t TElement::GetPropertyInteger(std::string_view name) const {
  // An exception becomes 0, which callers cannot tell from a stored 0.
  try {
    return StrToIntVal(GetPropertyText(name));
  } catch (...) {
    return 0;
  }
}

void TElement::SetPropertyInteger(std::string_view name, int32_t value) {
  SetPropertyText(name, IntToStr(value));
}

bool TElement::GetPropertyBoolean(std::string_view name) const {
  const std::string t = GetPropertyText(name);
  // Only the first letter is looked at: "True" and "t" are true, "1" and an empty text are false.
  return !t.empty() && (t[0] == 'T' || t[0] == 't');
}

void TElement::SetPropertyBoolean(std::string_view name, bool value) {
  // For an enumeration, EnumFromText matches these words to values named True and False in
  // whatever case.
  SetPropertyText(name, value ? "TRUE" : "FALSE");
}

// ---------------------------------------------------------------------------
// The dotted path language

}  // namespace sulka
