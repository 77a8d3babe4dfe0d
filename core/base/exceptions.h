#pragma once
// Exceptions raised to callers. Messages are the system's own Czech texts.

#include <stdexcept>
#include <string>

namespace sulka {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A class looked up strictly by name is not in the catalogue.
class EClassNotFound : public Exception {
 public:
  using Exception::Exception;
};

// An index outside a list.
class EListError : public Exception {
 public:
  using Exception::Exception;
};

// A text that does not convert to the wanted value.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A value of the wrong class given where an element of a certain class is needed.
class EInvalidCast : public Exception {
 public:
  using Exception::Exception;
};

// A syntax error of the condition and expression language: the message and
// the 1-based character position in the compiled text. Raised by the
// compiler and by core code that refuses a condition before compiling it.
class SyntaxExcept : public Exception {
 public:
  SyntaxExcept(const std::string& message, int position) : Exception(message), Position(position) {}
  int Position;
};

}  // namespace sulka
