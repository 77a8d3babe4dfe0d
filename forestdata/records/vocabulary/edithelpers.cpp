#include "forestdata/records/vocabulary/edithelpers.h"

#include "core/base/text.h"
#include "forestdata/codelists/util/routines.h"

namespace sulka::editing {

std::string FirstLetterKey(std::string_view text, bool upper) {
  const std::string compact = RemoveBlanks(text);
  if (compact.empty()) return compact;
  const std::string first = Utf8Substr(compact, 0, 1);
  return upper ? UpperCase(first) : LowerCase(first);
}

std::optional<std::string> TerrainGroupOf(std::string_view terTyp, bool krtiny) {
  if (RemoveBlanks(terTyp).empty()) return std::string();
  const int32_t t = DigitsToInt(terTyp);
  if (!krtiny) {
    if (t >= 11 && t <= 13) return std::string("A");
    if (t == 14) return std::string("B");
    if (t == 15) return std::string("C");
    if (t >= 21 && t <= 25) return std::string("D");
    if (t >= 31 && t <= 35) return std::string("E");
    return std::string();
  }
  switch (t) {
    case 11: case 21: return std::string("U");
    case 12: case 22: case 32: return std::string("S");
    case 13: case 23: case 31: case 33: return std::string("F");
    case 15: case 16: case 25: case 26: case 35: case 36: case 45: case 46: return std::string("L");
    case 29: case 39: case 49: case 59: case 69: return std::string("E");
    case 41: case 42: case 43: return std::string("K");
    default: return std::nullopt;
  }
}

std::optional<std::string> StepFirstCharacter(std::string_view key, char32_t last, char32_t first) {
  if (key.empty()) return std::nullopt;
  size_t pos = 0;
  const char32_t c = Utf8Next(key, pos);
  char32_t next = first;
  if (c != last) {
    // Keys are kept in the 1250 code page in the inventory's files, so the
    // next character is the next one there.
    const int byte = UnicodeToCp1250(c);
    if (byte < 0 || byte >= 0xFF) return std::nullopt;
    next = Cp1250ToUnicode(static_cast<unsigned char>(byte + 1));
    if (next == 0 || next == 0xFFFD) return std::nullopt;
  }
  std::string out;
  Utf8Append(out, next);
  out.append(key.substr(pos));
  return out;
}

FreeKey FindFreeKey(std::string_view key, char32_t last, char32_t first,
                    const std::function<bool(std::string_view)>& taken) {
  FreeKey result;
  if (key.empty()) {
    result.outcome = FreeKey::Outcome::EmptyKey;
    return result;
  }
  // One round of the alphabet: the other 25 letters for a key inside it,
  // which then comes back to itself; a key outside it would never come
  // back, so it gets as many tries and no more.
  constexpr int kOthers = 25;
  std::string candidate(key);
  for (int tried = 0; tried < kOthers; ++tried) {
    std::optional<std::string> next = StepFirstCharacter(candidate, last, first);
    if (!next || *next == key) break;
    candidate = std::move(*next);
    if (!taken(candidate)) {
      result.outcome = FreeKey::Outcome::Free;
      result.key = std::move(candidate);
      return result;
    }
  }
  result.outcome = FreeKey::Outcome::NoneFree;
  return result;
}

}  // namespace sulka::editing
