/*
 * Converts a running script's value between types and stores it into typed slots. The As methods
 * read a value as a number or text, giving 0 or an empty text where they have no conversion, and
 * StoreKeepingType uses them to fit a value to the slot's own type. ZofAssignable judges by the
 * types alone and is stricter than the storing, which converts without asking it.
 */
#include "script/structured/zofvalue.h"

#include <cmath>
#include <limits>

#include "core/base/strutil.h"
#include "core/base/text.h"

namespace sulka {

void ZofValue::SetWhole(int64_t v) {
  // The range is symmetric: 2147483647 and -2147483647 stay Integer, while 2147483648 and
  // -2147483648 become Float.
  if (v >= -std::numeric_limits<int32_t>::max() && v <= std::numeric_limits<int32_t>::max())
    SetInteger(static_cast<int32_t>(v));
  else
    SetFloat(static_cast<double>(v));
}

int32_t ZofValue::AsInteger() const {
  switch (type) {
    case TType::_Boolean: return b ? 1 : 0;
    case TType::_Char: return c;
    case TType::_Byte:
    case TType::_Integer:
    case TType::_Pointer: return i;
    case TType::_Float: {
      const double t = std::trunc(f);
      // Written as a negated test so that NaN, which fails both comparisons, gives 0 too; casting
      // NaN or 3e9 to int32_t would be undefined.
      if (!(t >= std::numeric_limits<int32_t>::min() && t <= std::numeric_limits<int32_t>::max())) return 0;
      return static_cast<int32_t>(t);
    }
    case TType::_String: {
      int32_t v = 0;
      return TryStrToIntVal(s, v) ? v : 0;
    }
    default: return 0;
  }
}

double ZofValue::AsFloat() const {
  switch (type) {
    case TType::_Byte:
    case TType::_Integer: return i;
    case TType::_Float: return f;
    case TType::_Char: return c;
    case TType::_Boolean: return b ? 1 : 0;
    default: return 0;
  }
}

std::string ZofValue::AsString() const {
  switch (type) {
    case TType::_String: return s;
    case TType::_Char: {
      std::string out;
      Utf8Append(out, Cp1250ToUnicode(c));
      return out;
    }
    case TType::_Boolean: return b ? "true" : "false";
    case TType::_Byte:
    case TType::_Integer:
    case TType::_Pointer: return std::to_string(i);
    case TType::_Float: return FloatToStr(f);
    default: return {};
  }
}

// Clears the fields of all types, since the Set methods write only the one they need and leave the
// others stale.
void ZofValue::SetDefault(TType t) {
  some = true;
  type = t;
  b = false;
  c = 0;
  i = 0;
  f = 0;
  s.clear();
}

namespace {

// A text stored into a character keeps its first character (a code page
// byte; one the code page cannot hold becomes '?'), an empty text code 0.
unsigned char FirstCharOf(std::string_view text) {
  if (text.empty()) return 0;
  size_t pos = 0;
  const int byte = UnicodeToCp1250(Utf8Next(text, pos));
  return static_cast<unsigned char>(byte < 0 ? '?' : byte);
}

}  // namespace

void ZofValue::StoreKeepingType(const ZofValue& v) {
  switch (type) {
    // A Float is truncated on the way, so 0.5 is stored as false.
    case TType::_Boolean: b = v.type == TType::_Boolean ? v.b : v.AsInteger() != 0; break;
    case TType::_Char:
      if (v.type == TType::_Char) c = v.c;
      else if (v.type == TType::_String) c = FirstCharOf(v.s);
      else c = static_cast<unsigned char>(v.AsInteger());
      break;
    // Only the low eight bits stay: 300 becomes 44 and -1 becomes 255.
    case TType::_Byte: i = static_cast<uint8_t>(v.AsInteger()); break;
    case TType::_Float: f = v.AsFloat(); break;
    case TType::_String:
      if (v.type == TType::_String) s.assign(v.s);
      else s = v.AsString();
      break;
    case TType::_Integer: i = v.AsInteger(); break;
    // A Byte shares the field i but holds no handle, so it is stored as nil.
    case TType::_Pointer: i = v.type == TType::_Pointer || v.type == TType::_Integer ? v.i : 0; break;
    default: *this = v; break;
  }
}

bool ZofAssignable(TType value, TType declared) {
  if (value == declared || declared == TType::_Other) return true;
  switch (declared) {
    case TType::_Float: return value == TType::_Byte || value == TType::_Integer;
    case TType::_String: return value == TType::_Char;
    case TType::_Integer: return value == TType::_Byte;
    default: return false;
  }
}

}  // namespace sulka
