#include "core/propertytext.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/catalogue.h"
#include "core/element.h"
#include "core/exceptions.h"
#include "core/numtext.h"
#include "core/strutil.h"
#include "core/text.h"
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
      Utf8Append(s, Cp1250ToUnicode(static_cast<unsigned char>(v)));
      return s;
    }
    case tkEnumeration:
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
  if (TryStrToInt(text, v)) return v;
  if (p.Enum)
    for (size_t i = 0; i < p.Enum->Values.size(); ++i)
      if (SameTextAscii(p.Enum->Values[i], text)) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

std::string GetPropText(const TElement* obj, const PropInfo* p) {
  if (!obj || !p || !p->CanRead()) return {};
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
    default: return {};
  }
}

void SetPropText(TElement* obj, const PropInfo* p, std::string_view text) {
  if (!obj || !p || !p->CanWrite()) return;
  try {
    switch (p->Kind) {
      case tkInteger: {
        int32_t v = 0;
        if (!TryStrToInt(text, v)) v = 0;
        p->SetOrd(*obj, v);
        break;
      }
      case tkChar: {
        int32_t code = 0;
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
      default: break;
    }
  } catch (const std::exception&) {
    Report("Error filling property " + p->Name + " by string " + std::string(text));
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
  return true;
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
    bool neg = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    // Digits beyond the 64-bit range leave the largest value.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      const int d = s[i] - '0';
      v = v > (kMax - d) / 10 ? kMax : v * 10 + d;
    }
    return neg ? -v : v;
  };
  const size_t semi = text.find(';');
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
  return !t.empty() && (t[0] == 'T' || t[0] == 't');
}

void TElement::SetPropertyBoolean(std::string_view name, bool value) {
  SetPropertyText(name, value ? "TRUE" : "FALSE");
}

// ---------------------------------------------------------------------------
// The dotted path language

namespace {

enum class PathMode { Text, List, Element };

struct PathResult {
  std::string text;
  std::vector<std::string> list;
  TElement* element = nullptr;
};

class PathWalker {
 public:
  PathWalker(std::string_view path, TElement* start) : path_(path), obj_(start) {}

  PathResult Run(PathMode mode) {
    PathResult result;
    if (path_.empty()) {
      if (mode == PathMode::Element) result.element = GetObjectPropByName(obj_, "");
      return result;
    }
    for (;;) {
      std::string token;
      char delim = Next(token);
      if (delim == '(') {
        Find(token);
        if (mode == PathMode::Element && pos_ >= path_.size()) {
          result.element = obj_;
          return result;
        }
        if (pos_ >= path_.size() || path_[pos_] != '.')
          throw Exception(fmt::format("Chyba syntaxe. .. na pozici {} očekávám \".\"", CharPos(pos_ - 1)));
        ++pos_;
        continue;
      }
      if (delim == ')') continue;  // a stray parenthesis is skipped
      if (delim == '.') {
        if (mode == PathMode::List && AsciiUpperCase(token) == "ELEMENT") {
          ListChildren(result);
          return result;
        }
        obj_ = GetObjectPropByName(obj_, token);
        if (!obj_) NotFound();
        continue;
      }
      // The last segment.
      switch (mode) {
        case PathMode::Text: result.text = obj_->GetPropertyText(token); break;
        case PathMode::List: result.list.push_back(obj_->GetPropertyText(token)); break;
        case PathMode::Element: result.element = GetObjectPropByName(obj_, token); break;
      }
      return result;
    }
  }

 private:
  // Reads the next token up to "(", ")" or "." (or the end), trimmed of
  // blanks; answers the delimiter (0 at the end) and moves past it.
  char Next(std::string& token) {
    size_t i = pos_;
    while (i < path_.size() && path_[i] != '(' && path_[i] != ')' && path_[i] != '.') ++i;
    token = TrimBlanks(path_.substr(pos_, i - pos_));
    const char delim = i < path_.size() ? path_[i] : '\0';
    stop_ = i;
    pos_ = i < path_.size() ? i + 1 : i;
    return delim;
  }

  static std::string TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return std::string(s);
  }

  // 1-based character position of a byte offset.
  size_t CharPos(size_t byteOffset) const { return Utf8Length(path_.substr(0, byteOffset)) + 1; }

  void Find(const std::string& keyword) {
    TEntity* entity = obj_ ? obj_->AsEntity() : nullptr;
    if (!entity)
      throw Exception(fmt::format("Objekt na pozici {} není Entita ... nelze prohledávat",
                                  CharPos(stop_) - 1));
    std::string arg;
    const char d = Next(arg);
    if (d != ')')
      throw Exception(fmt::format("Chyba syntaxe. .. na pozici {} očekávám \")\"", CharPos(stop_)));
    lastArg_ = arg;
    const std::string kw = AsciiUpperCase(keyword);
    if (kw == "FINDELEMENTBYNAME") obj_ = entity->FindElementByName(arg);
    else if (kw == "FINDELEMENTBYCLASS") obj_ = entity->FindElementByClass(GetElementClass(arg));
    else obj_ = nullptr;
    if (!obj_) NotFound();
  }

  void ListChildren(PathResult& result) {
    std::string name;
    const char d = Next(name);
    if (d != '\0') throw Exception(std::string("Chybné zakončení příkazu: ") + d);
    TEntity* entity = obj_->AsEntity();
    if (!entity) throw Exception("Poslední objekt není Entita - nelze vytvořit seznam !");
    result.list.reserve(static_cast<size_t>(entity->GetCount()));
    for (TElement* c : entity->Children()) result.list.push_back(c ? c->GetPropertyText(name) : std::string());
  }

  [[noreturn]] void NotFound() { throw Exception("Chyba ... nenalezl jsem objekt " + lastArg_); }

  std::string_view path_;
  TElement* obj_;
  size_t pos_ = 0;   // byte offset where the next token starts
  size_t stop_ = 0;  // byte offset of the last delimiter (or the end)
  std::string lastArg_;
};

}  // namespace

std::string TElement::GetTextByPath(std::string_view path) {
  return PathWalker(path, this).Run(PathMode::Text).text;
}

std::vector<std::string> TElement::GetTextListByPath(std::string_view path) {
  return PathWalker(path, this).Run(PathMode::List).list;
}

TElement* TElement::GetElementByPath(std::string_view path) {
  return PathWalker(path, this).Run(PathMode::Element).element;
}

}  // namespace sulka
