#pragma once
// Integer <-> text without the C locale: the same text gives the same number
// on every machine.

#include <cstdint>
#include <string>
#include <string_view>

namespace sulka {

std::string IntToStr(int64_t value);

// Leading blanks, an optional sign, then decimal digits or hexadecimal
// digits after "$" or "0x". Nothing may follow the digits. A decimal value
// outside the range fails; hexadecimal digits are the value's bits, so
// "$FFFFFFFF" reads as -1 and more than 8 (16) hex digits of value fail.
bool TryStrToInt(std::string_view text, int32_t& value);
bool TryStrToInt64(std::string_view text, int64_t& value);

int32_t StrToIntDef(std::string_view text, int32_t def);
// Throws EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(std::string_view text);

}  // namespace sulka
