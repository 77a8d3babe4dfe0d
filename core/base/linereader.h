#pragma once
// A read cursor over one line of a text file: the readers of line-oriented
// configuration and data files pull characters, words, numbers and yes/no
// flags off a line with it.
//
// Positions are 1-based and count characters. The cursor never moves past
// position 254 (the longest line the files were ever written with): a step
// that would go beyond sets the end flag instead. Every problem - reading
// past the line, a number that does not convert - shows only as the end flag.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/strutil.h"

namespace sulka {

class TCtiRadekClass {
 public:
  static constexpr int kLastPosition = 254;

  explicit TCtiRadekClass(std::string_view line);

  bool IsEnd() const { return end_; }
  int Position() const { return pos_; }

  // One character back; at the first character the end flag is set instead.
  void Back();
  // One character on; beyond 253 the end flag is set instead.
  void Skip();
  // The character at the cursor, then one on (at 254 and above the end flag
  // is set instead). 0 once the end flag is set or past the line.
  char32_t ReadChar();
  // Over blanks; this one is not held at 254.
  void SkipBlanks();
  // The next count characters (fewer at the end of the line). With the end
  // flag set, out keeps its previous value.
  void ReadChars(int count, std::string& out);
  // The characters up to the delimiter or the end of the line; the cursor
  // stays on the delimiter. With the end flag set, out keeps its value.
  void ReadUntil(char32_t delimiter, std::string& out);
  // The same with any member of the set as delimiter.
  void ReadUntilSet(const CharSet& delimiters, std::string& out);
  // Skips to the next sign or digit and reads a whole number: digits, and a
  // sign only where no digit of this number came before it. A text that
  // does not convert (also nothing left on the line) sets the end flag and
  // gives 0.
  int32_t ReadInteger();
  int32_t ReadNumber() { return ReadInteger(); }
  // Skips to the next sign, point or digit and reads every following sign,
  // point and digit as a number with "." as decimal separator; a text that
  // does not convert sets the end flag and gives 0.
  double ReadExtended();
  double ReadDouble() { return ReadExtended(); }
  // ReadExtended rounded to a six-byte real; a value out of its range sets
  // the end flag and gives 0.
  double ReadReal();
  // Reads characters until one of 0, 1, A, F, N, T (any case) or the end;
  // true for 1, A (ano) and T.
  bool ReadBoolean();

 private:
  // One character on, held at the last position.
  void Step();
  bool AtLineChar() const { return pos_ >= 1 && static_cast<size_t>(pos_) <= line_.size(); }
  char32_t Current() const { return line_[static_cast<size_t>(pos_ - 1)]; }
  // Moves to stop (the position behind the text taken) unless that is beyond
  // the last position.
  void MoveTo(int64_t stop);
  std::string Slice(size_t from, size_t to) const;
  template <typename IsDelimiter>
  void ReadUntilImpl(IsDelimiter isDelimiter, std::string& out);
  bool ReadFloatText(double& value);

  std::u32string line_;
  int pos_ = 1;
  bool end_ = false;
};

}  // namespace sulka
