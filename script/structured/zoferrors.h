#pragma once
// The failures of structured Zof programs, each with a numbered Czech
// message. Operators of expressions raise TLangError, statements and
// variables TRunTimeError (which TRY blocks catch), the lexer and the
// compiler TCompilerError with the line and position of the fault.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/exceptions.h"

namespace sulka {

// How deep calls of a program's own procedures may nest: a runaway
// recursion ends with run-time error 16 long before the process stack does.
inline constexpr int kZofMaxCallDepth = 1000;

// The message of a compile error number (1-based; empty for an unknown one).
std::string_view ZofCompileMessage(int code);
// The message of a run-time error number; 16 names kZofMaxCallDepth, 17
// says the thread's stack would not hold the run's nesting.
std::string ZofRunTimeMessage(int code);

class TLangError : public Exception {
 public:
  // The run-time message of the number.
  explicit TLangError(int code) : TLangError(code, ZofRunTimeMessage(code)) {}
  int32_t Code;
  // The source line of the innermost statement that let it pass, -1 until
  // one that knows its line does.
  int32_t SourceLine = -1;

 protected:
  TLangError(int code, const std::string& message) : Exception(message), Code(code) {}
};

class TRunTimeError : public TLangError {
 public:
  explicit TRunTimeError(int code) : TLangError(code) {}
};

class TCompilerError : public TLangError {
 public:
  // The message is the table text followed directly by the extra text.
  TCompilerError(int code, std::string_view extra, int line, int pos)
      : TLangError(code, std::string(ZofCompileMessage(code)) + std::string(extra)), ErrLine(line), ErrPos(pos) {}
  // 0-based line and 1-based character position in that line.
  int32_t ErrLine;
  int32_t ErrPos;
};

// Compile error numbers the compiler raises (the table has more).
namespace zoferr {
enum : int {
  kExpected = 1, kSyntax = 3, kByRefVariable = 4, kNotOrdinal = 6, kBadType = 7, kTypeMismatch = 8,
  kNoElementRef = 9, kUnknownType = 10, kVariableExists = 11, kPropertyGiven = 12, kUnknownTool = 13,
  kNoProperty = 14, kUnknownIdentifier = 15, kOpenString = 16, kUnexpectedEnd = 17, kTooManyParams = 18,
  kDividerClash = 19, kBadDividerChar = 20, kIdentifierUsed = 21, kTooDeep = 22
};
}  // namespace zoferr

// Run-time error numbers.
namespace zofrun {
enum : int {
  kNoValue = 1, kNoVariable = 2, kTypeMismatch = 3, kNotElement = 4, kBadPropName = 5, kInputNotElement = 8,
  kNoTool = 9, kNotBoolean = 10, kInternal = 12, kBadCaseType = 13, kNotEntity = 14, kBadPropType = 15,
  kTooManyCalls = 16, kTooDeep = 17
};
}  // namespace zofrun

}  // namespace sulka
