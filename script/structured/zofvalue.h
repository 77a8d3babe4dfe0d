#pragma once
// One value of a structured Zof program while it runs. Expression nodes
// hand values to each other as these, on the C++ stack, so that a program
// calling itself never finds a value it still needs overwritten in a node,
// and a loop over numbers allocates nothing. Value elements are made from
// them only where a caller outside the program asks a node for its Output.

#include <cstdint>
#include <string>

#include "core/elements/valueelements.h"

namespace sulka {

struct ZofValue {
  bool some = false;  // false: no value at all
  TType type = TType::_Other;
  bool b = false;
  unsigned char c = 0;  // Char: its code page 1250 code
  int32_t i = 0;        // Integer, Byte, and Pointer as the element's handle
  double f = 0;
  std::string s;  // String, UTF-8

  // Copies the value; the text only when it is one (a loop over numbers
  // copies no text).
  void CopyFrom(const ZofValue& o) {
    some = o.some;
    type = o.type;
    b = o.b;
    c = o.c;
    i = o.i;
    f = o.f;
    if (o.type == TType::_String) s.assign(o.s);
  }
  void SetNone() { some = false; }
  void SetBoolean(bool v) { some = true; type = TType::_Boolean; b = v; }
  void SetChar(unsigned char v) { some = true; type = TType::_Char; c = v; }
  void SetByte(uint8_t v) { some = true; type = TType::_Byte; i = v; }
  void SetInteger(int32_t v) { some = true; type = TType::_Integer; i = v; }
  void SetFloat(double v) { some = true; type = TType::_Float; f = v; }
  void SetString(std::string_view v) { some = true; type = TType::_String; s.assign(v); }
  void SetPointer(TElement* e) { some = true; type = TType::_Pointer; i = e ? HandleOf(e) : 0; }
  // An integer result, or a Float when it lies beyond 32 bits.
  void SetWhole(int64_t v);

  int32_t AsInteger() const;
  double AsFloat() const;
  std::string AsString() const;
  // The element a Pointer refers to; nil for a freed one and other types.
  TElement* Element() const { return type == TType::_Pointer ? ElementByHandle(i) : nullptr; }

  // The default value of a declared type.
  void SetDefault(TType t);
  // Copies the value into this one, keeping this one's type (a variable's
  // slot keeps its declared type).
  void StoreKeepingType(const ZofValue& v);
};

// Type bits as sets of the value types a node may give.
inline constexpr uint8_t kZofBoolean = 1u << 0, kZofChar = 1u << 1, kZofByte = 1u << 2, kZofFloat = 1u << 3,
                         kZofString = 1u << 4, kZofInteger = 1u << 5, kZofPointer = 1u << 6;
inline constexpr uint8_t kZofIntegral = kZofByte | kZofInteger;
inline constexpr uint8_t kZofNumeric = kZofByte | kZofFloat | kZofInteger;
inline constexpr uint8_t kZofText = kZofChar | kZofString;
// A value of the declared type Other may be of any of the seven.
inline constexpr uint8_t kZofAnyType = 0x7F;
inline constexpr uint8_t ZofTypeBit(TType t) {
  return t == TType::_Other ? kZofAnyType : static_cast<uint8_t>(1u << static_cast<unsigned>(t));
}

// Whether a value of the type may be stored in a variable declared so.
bool ZofAssignable(TType value, TType declared);

}  // namespace sulka
