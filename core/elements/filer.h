#pragma once
// The value reader and writer of the older object-file format, as element
// classes see them when they read and write their own data.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/exceptions.h"

namespace sulka {

class FilerWriter {
 public:
  virtual ~FilerWriter() = default;
  virtual void WriteInteger(int32_t v) = 0;
  virtual void WriteFloat(long double v) = 0;
  virtual void WriteString(std::string_view s) = 0;
  virtual void WriteBoolean(bool v) = 0;
  virtual void WriteListBegin() = 0;
  virtual void WriteListEnd() = 0;
  // Bytes written as they are, without a type tag (vertex coordinates).
  // A writer that cannot carry them says so instead of losing them.
  virtual void WriteBuffer(const void* data, size_t size) {
    (void)data;
    (void)size;
    throw Exception("Zápis surových dat není podporován");
  }
};

class FilerReader {
 public:
  virtual ~FilerReader() = default;
  virtual int32_t ReadInteger() = 0;
  virtual long double ReadFloat() = 0;
  virtual std::string ReadString() = 0;
  virtual bool ReadBoolean() = 0;
  virtual void ReadListBegin() = 0;
  virtual void ReadListEnd() = 0;
  // Whether the next item ends the current list.
  virtual bool EndOfList() = 0;
  // Bytes read as they are, without a type tag.
  virtual void ReadBuffer(void* data, size_t size) {
    (void)data;
    (void)size;
    throw Exception("Čtení surových dat není podporováno");
  }
};

}  // namespace sulka
