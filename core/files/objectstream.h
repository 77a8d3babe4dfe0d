#pragma once
// The tagged value encoding of object files and the files under it.
//
// Every value is a tag byte and its payload, numbers little-endian. Texts
// are UTF-8 in memory: a text of ASCII bytes only is written as a short
// (tag 0x06) or long (0x0C) string, any other as a UTF-8 string (0x14).
// Reading takes 0x06 and 0x0C as code page 1250 (files of the older program),
// 0x14 as UTF-8 and 0x12 as UTF-16; all come back as UTF-8.
//
// Writer and reader stream through a buffer, so a file is never held whole.
// A file is written under a temporary name in its own folder and takes the
// target's name only once everything is on disk.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/exceptions.h"
#include "core/elements/filer.h"

namespace sulka {

// Failures of object-file streams.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
// A value that cannot be read; Position is the byte offset where reading
// failed (-1 when unknown).
class EReadError : public EStreamError {
 public:
  EReadError(const std::string& message, int64_t position) : EStreamError(message), Position(position) {}
  int64_t Position;
};
// An unusable file name.
class EBadStreamName : public Exception {
 public:
  using Exception::Exception;
};
// A missing file or one that is no object file.
class EBadStream : public Exception {
 public:
  using Exception::Exception;
};

enum ValueTag : uint8_t {
  vaNull = 0x00,  // end of list
  vaList = 0x01,
  vaInt8 = 0x02,
  vaInt16 = 0x03,
  vaInt32 = 0x04,
  vaExtended = 0x05,
  vaString = 0x06,
  vaFalse = 0x08,
  vaTrue = 0x09,
  vaLString = 0x0C,
  vaWString = 0x12,
  vaUTF8String = 0x14,
};

// How deep element values may be nested inside nested values. The reader
// refuses deeper files (each level is a level of recursion), so the writer
// never writes them.
inline constexpr int kMaxNestedValues = 500;

// The 80-bit extended format: 64-bit significand with an explicit integer
// bit, then 15 bits of exponent (bias 16383) and the sign. Built from the
// bits of a double, never from the machine's long double.
void EncodeExtended(double value, unsigned char out[10]);
double DecodeExtended(const unsigned char in[10]);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF).
bool IsValidUtf8(std::string_view s);

class ValueWriter final : public FilerWriter {
 public:
  // Appends to a text in memory.
  explicit ValueWriter(std::string& memory);
  // Writes to an open file; the name is for messages. A full buffer goes to
  // the file on a thread of its own while the next one fills.
  ValueWriter(int fd, std::string fileName, size_t bufferSize);
  ~ValueWriter() override;
  ValueWriter(const ValueWriter&) = delete;
  ValueWriter& operator=(const ValueWriter&) = delete;

  // Inline: every record is mostly small integers (class, number, property
  // positions, values), several per element.
  void WriteInteger(int32_t v) override {
    unsigned char* p = Room(5);
    const auto u = static_cast<uint32_t>(v);
    if (v >= -128 && v <= 127) {
      p[0] = vaInt8;
      p[1] = static_cast<unsigned char>(u);
      used_ += 2;
    } else if (v >= -32768 && v <= 32767) {
      p[0] = vaInt16;
      p[1] = static_cast<unsigned char>(u);
      p[2] = static_cast<unsigned char>(u >> 8);
      used_ += 3;
    } else {
      p[0] = vaInt32;
      for (int i = 0; i < 4; ++i) p[1 + i] = static_cast<unsigned char>(u >> (8 * i));
      used_ += 5;
    }
  }
  void WriteFloat(long double v) override;
  void WriteString(std::string_view s) override;
  void WriteBoolean(bool v) override;
  void WriteListBegin() override { Put(vaList); }
  void WriteListEnd() override { Put(vaNull); }
  void WriteBuffer(const void* data, size_t size) override;
  // A character of code page 1250 as a one-character string.
  void WriteChar(unsigned char c);
  void WriteDouble(double v);
  // Hands the buffered bytes on and waits until the file has them all;
  // raises EWriteError when the file refuses them.
  void Flush();
  int64_t Position() const { return flushed_ + static_cast<int64_t>(used_); }

 private:
  void Put(uint8_t b) {
    if (used_ == buf_.size()) HandOn();
    buf_[used_++] = b;
  }
  // Room for n more bytes (n no larger than the buffer).
  unsigned char* Room(size_t n) {
    if (buf_.size() - used_ < n) HandOn();
    return buf_.data() + used_;
  }
  void PutLE(uint32_t v, int bytes);
  // Hands a full buffer on without waiting for the file.
  void HandOn();
  [[noreturn]] void FailWrite(int err);
  struct Background;
  std::unique_ptr<Background> background_;

  std::string* memory_ = nullptr;
  int fd_ = -1;
  std::string fileName_;
  std::vector<unsigned char> buf_;
  size_t used_ = 0;
  int64_t flushed_ = 0;
};

class ValueReader final : public FilerReader {
 public:
  explicit ValueReader(std::string_view memory);
  // Reads from an open file of the given size; the name is for messages.
  ValueReader(int fd, int64_t size, std::string fileName, size_t bufferSize);

  int32_t ReadInteger() override;
  long double ReadFloat() override;
  std::string ReadString() override;
  bool ReadBoolean() override;
  void ReadListBegin() override { Expect(vaList); }
  void ReadListEnd() override { Expect(vaNull); }
  bool EndOfList() override { return PeekByte() == vaNull; }
  void ReadBuffer(void* data, size_t size) override;
  // A string that must hold exactly one character; answered as its code
  // page 1250 byte ('?' when the code page has no such character).
  unsigned char ReadChar();
  double ReadDouble();
  // Reads past one value that is not a list, without decoding it; answers
  // whether it was an integer, whose value goes to `integer`.
  bool SkipValue(int32_t& integer);
  // The tag of the next value, not taken.
  uint8_t NextTag() { return PeekByte(); }

  int64_t Position() const { return start_ + static_cast<int64_t>(pos_); }
  int64_t Size() const { return size_; }
  [[noreturn]] void Fail(const std::string& message) const;
  [[noreturn]] void Fail(const std::string& message, int64_t position) const;

 private:
  uint8_t ReadByte() {
    if (pos_ == len_ && !Fill()) Fail("Stream read error");
    return data_[pos_++];
  }
  uint8_t PeekByte() {
    if (pos_ == len_ && !Fill()) Fail("Stream read error");
    return data_[pos_];
  }
  void Expect(uint8_t tag);
  uint32_t ReadLE(int bytes);
  // A byte count from the file that must fit in what is left of it.
  size_t CheckedLength(uint32_t count, size_t unit, int64_t at);
  std::string ReadBytes(size_t n);
  void SkipBytes(size_t n);
  int32_t IntegerOfTag(uint8_t tag, int64_t at);
  std::string StringOfTag(uint8_t tag, int64_t at);
  bool Fill();

  const unsigned char* data_ = nullptr;
  size_t pos_ = 0;   // next byte in data_
  size_t len_ = 0;   // valid bytes in data_
  int64_t start_ = 0;  // file offset of data_[0]
  int64_t size_ = 0;
  int fd_ = -1;
  std::string fileName_;
  // Left uninitialised: every byte is read into before it is looked at.
  std::unique_ptr<unsigned char[]> buf_;
  size_t bufSize_ = 0;
};

// A file opened for reading; raises EFOpenError when it cannot be opened.
class FileInput {
 public:
  explicit FileInput(const std::string& path);
  ~FileInput();
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;
  int Fd() const { return fd_; }
  int64_t Size() const { return size_; }

 private:
  int fd_ = -1;
  int64_t size_ = 0;
};

}  // namespace sulka
