/*
 * Reads characters, words, numbers and flags from one line, which the constructor decodes from
 * UTF-8 to code points so that positions count characters and not bytes. The readers share the
 * cursor pos_ and the flag end_: they take text at the cursor and go on through Step or MoveTo,
 * which hold the 254 limit. Nothing clears end_ once it is set, so a caller can make several reads
 * and check IsEnd afterwards.
 */
#include "core/base/linereader.h"

#include <algorithm>

#include "core/base/text.h"

namespace sulka {

namespace {

inline bool IsDecimalDigit(char32_t c) { return c >= '0' && c <= '9'; }
inline bool IsSign(char32_t c) { return c == '+' || c == '-'; }

}  // namespace

TCtiRadekClass::TCtiRadekClass(std::string_view line) {
  line_.reserve(line.size());
  for (size_t pos = 0; pos < line.size();) line_.push_back(Utf8Next(line, pos));
}

// Stepping back from the first character would leave the cursor before the
// line, where nothing can be read; that ends the line instead.
void TCtiRadekClass::Back() {
  if (pos_ <= 1) {
    end_ = true;
  } else {
    --pos_;
  }
}

void TCtiRadekClass::Skip() { Step(); }

void TCtiRadekClass::Step() {
  // At 254 the cursor stays put and only the flag is set, so ReadChar still returns the character
  // there together with the end flag.
  if (pos_ >= kLastPosition) {
    end_ = true;
  } else {
    ++pos_;
  }
}

void TCtiRadekClass::MoveTo(int64_t stop) {
  // From position 250, taking 4 characters moves to 254; taking 5 would reach 255, so the flag is
  // set and the cursor stays at 250. The callers have stored their text by then.
  if (stop > kLastPosition) {
    end_ = true;
  } else {
    pos_ = static_cast<int>(stop);
  }
}

// Takes zero-based bounds with the end excluded; a start past the line gives an empty text.
std::string TCtiRadekClass::Slice(size_t from, size_t to) const {
  std::string out;
  to = std::min(to, line_.size());
  for (size_t i = from; i < to; ++i) Utf8Append(out, line_[i]);
  return out;
}

char32_t TCtiRadekClass::ReadChar() {
  if (end_) return 0;
  if (!AtLineChar()) {
    end_ = true;
    return 0;
  }
  const char32_t c = Current();
  Step();
  return c;
}

void TCtiRadekClass::SkipBlanks() {
  while (AtLineChar() && Current() == ' ') ++pos_;
}

void TCtiRadekClass::ReadChars(int count, std::string& out) {
  if (end_) return;
  // A negative count would walk the cursor backwards; it reads nothing.
  count = std::max(count, 0);
  const auto from = static_cast<size_t>(pos_ - 1);
  out = Slice(from, from + static_cast<size_t>(count));
  MoveTo(static_cast<int64_t>(pos_) + count);
}

template <typename IsDelimiter>
void TCtiRadekClass::ReadUntilImpl(IsDelimiter isDelimiter, std::string& out) {
  if (end_) return;
  // Here stop is 1-based like pos_. In "ab;cd" from position 1 it ends at 3, so indexes 0 and 1
  // are taken and the cursor rests on the semicolon. Unless the caller skips it, the next call
  // gives an empty text.
  auto stop = static_cast<size_t>(pos_);
  while (stop <= line_.size() && !isDelimiter(line_[stop - 1])) ++stop;
  out = Slice(static_cast<size_t>(pos_ - 1), stop - 1);
  MoveTo(static_cast<int64_t>(stop));
}

void TCtiRadekClass::ReadUntil(char32_t delimiter, std::string& out) {
  ReadUntilImpl([delimiter](char32_t c) { return c == delimiter; }, out);
}

void TCtiRadekClass::ReadUntilSet(const CharSet& delimiters, std::string& out) {
  ReadUntilImpl([&delimiters](char32_t c) { return delimiters.Contains(c); }, out);
}

int32_t TCtiRadekClass::ReadInteger() {
  while (!end_ && AtLineChar() && !IsSign(Current()) && !IsDecimalDigit(Current())) Step();
  std::string text;
  bool digitBefore = false;  // within this number, so "1-5" reads as 1 and then -5
  while (!end_ && AtLineChar()) {
    const char32_t c = Current();
    if (IsDecimalDigit(c)) {
      digitBefore = true;
    } else if (!IsSign(c) || digitBefore) {
      break;
    }
    text += static_cast<char>(c);
    Step();
  }
  int32_t value = 0;
  // Repeated signs such as "+-5" are collected whole and left for the conversion to judge.
  if (!TryStrToIntVal(text, value)) {
    end_ = true;
    return 0;
  }
  return value;
}

bool TCtiRadekClass::ReadFloatText(double& value) {
  const auto isNumberChar = [](char32_t c) { return IsSign(c) || IsDecimalDigit(c) || c == '.'; };
  while (!end_ && AtLineChar() && !isNumberChar(Current())) Step();
  std::string text;
  // Unlike ReadInteger, a sign after a digit does not stop the reading: "1-5" is taken as one
  // text.
  while (!end_ && AtLineChar() && isNumberChar(Current())) {
    text += static_cast<char>(Current());
    Step();
  }
  if (!TextToFloat(text, value, '.')) {
    end_ = true;
    value = 0;
    return false;
  }
  return true;
}

double TCtiRadekClass::ReadExtended() {
  double value = 0;
  ReadFloatText(value);
  return value;
}

double TCtiRadekClass::ReadReal() {
  double value = 0;
  if (!ReadFloatText(value)) return 0;
  double rounded = 0;
  if (!TryRoundReal6(value, rounded)) {
    end_ = true;
    return 0;
  }
  return rounded;
}

bool TCtiRadekClass::ReadBoolean() {
  char32_t c = 0;
  for (;;) {
    c = UpperChar(ReadChar());
    // The character is tested as well as the flag, because one read at position 254 is valid
    // although the flag is already set. Past the line ReadChar gives 0, which ends the loop with
    // false.
    if (c == '0' || c == '1' || c == 'A' || c == 'F' || c == 'N' || c == 'T' || end_) break;
  }
  return c == '1' || c == 'A' || c == 'T';
}

}  // namespace sulka
