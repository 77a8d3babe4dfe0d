/*
 * Writes and reads single tagged values of an object file: a tag byte tells the kind, then come
 * little-endian integers, ten-byte floats or text with its length in front. The writer collects
 * bytes in a buffer and hands full ones either to a string in memory or to a background thread
 * that writes them to the file, so a write failure shows up at a later hand-on or at the flush.
 * The reader runs the same parsing over memory or over a refilled buffer, and reports damaged data
 * by exception with the position of the value. Writing has to end with a flush, since destroying
 * the writer doesn't pass on what is still buffered.
 */
#include "core/files/objectstream.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <mutex>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "core/base/text.h"

namespace sulka {

namespace {

std::string SystemReason(int err) { return std::strerror(err); }

}  // namespace

// ---------------------------------------------------------------------------
// Extended floats

void EncodeExtended(double value, unsigned char out[10]) {
  // The target has an explicit leading one bit, so the 52 fraction bits move up by 11 below bit
  // 63, and the exponent bias changes from 1023 to 16383. For 1.0 the exponent field is 1023,
  // which gives a significand of 2^63 and an exponent of 0x3FFF; the last two bytes are then FF
  // 3F.
  const auto bits = std::bit_cast<uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const int exp = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t frac = bits & ((uint64_t{1} << 52) - 1);
  uint64_t mant = 0;
  int e = 0;
  if (exp == 0 && frac == 0) {
    // zero keeps only its sign
  } else if (exp == 0x7FF) {
    e = 0x7FFF;
    mant = (uint64_t{1} << 63) | (frac << 11);
    if (frac != 0) mant |= uint64_t{1} << 62;  // a NaN stays quiet
  } else if (exp == 0) {
    // A subnormal double is a normal extended number.
    const int high = 63 - std::countl_zero(frac);
    // The highest set bit moves to bit 63 and the exponent makes up for the shift. The smallest
    // subnormal has frac 1, so high is 0 and e is 15309, which stands for 2^-1074.
    mant = frac << (63 - high);
    e = high - 1074 + 16383;
  } else {
    mant = (uint64_t{1} << 63) | (frac << 11);
    e = exp - 1023 + 16383;
  }
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(mant >> (8 * i));
  const uint32_t se = static_cast<uint32_t>(e) | (negative ? 0x8000u : 0u);
  out[8] = static_cast<unsigned char>(se & 0xFF);
  out[9] = static_cast<unsigned char>(se >> 8);
}

// Reverses EncodeExtended. A 64-bit significand from another writer is rounded to the 53 bits of a
// double, and a value beyond the range of double becomes infinite or goes to zero in ldexp.
double DecodeExtended(const unsigned char in[10]) {
  uint64_t mant = 0;
  for (int i = 0; i < 8; ++i) mant |= uint64_t{in[i]} << (8 * i);
  const uint32_t se = in[8] | (uint32_t{in[9]} << 8);
  const bool negative = (se & 0x8000) != 0;
  const int e = static_cast<int>(se & 0x7FFF);
  double r;
  if (e == 0x7FFF) {
    // The shift drops the explicit leading bit, so only the fraction decides between infinity and
    // NaN.
    r = (mant << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
  } else if (mant == 0) {
    r = 0.0;
  } else {
    // The significand is an integer scaled by 2^(exponent - 63); an exponent
    // field of 0 has the exponent of 1 (denormals).
    const int unbiased = (e == 0 ? 1 : e) - 16383;
    // For 1.0 the significand is 2^63 and unbiased is 0, so the scaling by 2^-63 gives 1 again.
    r = std::ldexp(static_cast<double>(mant), unbiased - 63);
  }
  // The sign is applied last, so that a negative zero survives too.
  return negative ? -r : r;
}

bool IsValidUtf8(std::string_view s) {
  size_t pos = 0;
  while (pos < s.size()) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) {
      ++pos;
      continue;
    }
    const size_t at = pos;
    // Utf8Next answers U+FFFD for a malformed sequence, but the text may also hold that character
    // properly encoded. Only the bytes at the old position tell the two apart.
    if (Utf8Next(s, pos) == 0xFFFD && s.substr(at, 3) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

namespace {

// Well-formed UTF-8 for the file: a malformed sequence in memory becomes
// U+FFFD instead of making the file unreadable.
std::string RepairUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) Utf8Append(out, Utf8Next(s, pos));
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// ValueWriter

// The thread that writes full buffers to the file: one buffer at a time,
// in the order handed on. The writer fills the other buffer meanwhile.
struct ValueWriter::Background {
  // Guards busy, stop and error. The buffer, size and offset belong to the writer while busy is
  // false and to the thread while it is true, which is why WriteAll can run without the lock.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<unsigned char> buffer;  // being written while busy
  size_t size = 0;
  int64_t offset = 0;  // of buffer[0] in the file
  bool busy = false;
  bool stop = false;
  int error = 0;  // errno of the first failed write
  int64_t synced = 0;
  int fd = -1;
  std::thread thread;

  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return busy || stop; });
      // A stop request doesn't drop a buffer already handed on: while busy is set it is written
      // first, and the loop ends on the next round.
      if (!busy) return;
      lock.unlock();
      const int err = WriteAll();
      lock.lock();
      // The first error is kept and never cleared, so every later WaitIdle answers it again.
      if (err != 0 && error == 0) error = err;
      busy = false;
      changed.notify_all();
    }
  }

  int WriteAll() {
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(fd, buffer.data() + done, size - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      // A write may take only part of the bytes; the loop goes on with the rest.
      done += static_cast<size_t>(n);
    }
    // Starts writing what the file has so far to the disk, so that the
    // final fsync finds little left to wait for. Only a hint: the fsync
    // reports failures.
    const int64_t end = offset + static_cast<int64_t>(size);
    // Asks for write-back once at least 8 MiB have gathered since the last request. With 4 MiB
    // buffers that is after every second one.
    if (end - synced >= (int64_t{8} << 20)) {
      ::sync_file_range(fd, synced, end - synced, SYNC_FILE_RANGE_WRITE);
      synced = end;
    }
    return 0;
  }

  // Waits until the buffer handed on last is in the file.
  int WaitIdle() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return !busy; });
    return error;
  }
};

ValueWriter::ValueWriter(std::string& memory) : memory_(&memory), buf_(4096) {}

// The descriptor stays the caller's; the destructor doesn't close it. At least 16 bytes are kept
// because WriteDouble needs its 11 in one piece.
ValueWriter::ValueWriter(int fd, std::string fileName, size_t bufferSize)
    : fd_(fd), fileName_(std::move(fileName)), buf_(std::max<size_t>(bufferSize, 16)) {}

// Lets the thread finish a buffer it is writing and joins it. Bytes still in buf_ are not written
// and a late write error isn't reported, so Flush has to be called before.
ValueWriter::~ValueWriter() {
  if (!background_) return;
  {
    std::lock_guard lock(background_->mutex);
    background_->stop = true;
  }
  background_->changed.notify_all();
  background_->thread.join();
}

void ValueWriter::FailWrite(int err) {
  throw EWriteError(fmt::format("Stream write error: {}: {}", fileName_, SystemReason(err)));
}

// Passes on the filled part of buf_ and leaves it empty. The thread is started only when the first
// buffer goes to a file, so a writer to memory never has one.
void ValueWriter::HandOn() {
  if (used_ == 0) return;
  if (memory_) {
    memory_->append(reinterpret_cast<const char*>(buf_.data()), used_);
    flushed_ += static_cast<int64_t>(used_);
    used_ = 0;
    return;
  }
  if (!background_) {
    auto b = std::make_unique<Background>();
    b->fd = fd_;
    // Both buffers have the same size, since they trade places at each hand-on.
    b->buffer.resize(buf_.size());
    try {
      b->thread = std::thread([raw = b.get()] { raw->Run(); });
      // Ownership moves only after the thread has started; the object itself stays where it is, so
      // the raw pointer in the thread remains valid. If the start fails, background_ stays empty
      // and the next hand-on tries again.
      background_ = std::move(b);
    } catch (const std::system_error&) {
      // No thread to be had: the bytes go to the file here and now.
      b->size = used_;
      b->offset = flushed_;
      std::swap(b->buffer, buf_);
      const int err = b->WriteAll();
      // Swapped back before the error check, so that buf_ is the writer's own buffer again even
      // when the failure is thrown.
      std::swap(b->buffer, buf_);
      if (err != 0) FailWrite(err);
      flushed_ += static_cast<int64_t>(used_);
      used_ = 0;
      return;
    }
  }
  Background& b = *background_;
  // The previous buffer must be in the file before the swap, otherwise the thread would lose the
  // bytes under its hands. This is also where its error surfaces, one buffer late.
  if (const int err = b.WaitIdle(); err != 0) FailWrite(err);
  {
    std::lock_guard lock(b.mutex);
    std::swap(b.buffer, buf_);
    // The buffer that comes back must hold no less than the one given away.
    if (buf_.size() < b.buffer.size()) buf_.resize(b.buffer.size());
    b.size = used_;
    b.offset = flushed_;
    b.busy = true;
  }
  b.changed.notify_all();
  // Counts the bytes handed on, which makes it the file offset at which the next buffer starts.
  flushed_ += static_cast<int64_t>(used_);
  used_ = 0;
}

// Waiting after the hand-on is what brings out an error of the last buffer. The bytes have then
// been given to the system, but not forced to the disk.
void ValueWriter::Flush() {
  HandOn();
  if (background_)
    if (const int err = background_->WaitIdle(); err != 0) FailWrite(err);
}

// Lowest byte first: 0x1234 in two bytes becomes 34 12.
void ValueWriter::PutLE(uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) Put(static_cast<uint8_t>(v >> (8 * i)));
}

void ValueWriter::WriteDouble(double v) {
  unsigned char* p = Room(11);
  p[0] = vaExtended;
  EncodeExtended(v, p + 1);
  used_ += 11;
}

// Narrows to double first, so a file never holds more than 53 significant bits although the stored
// form has room for 64.
void ValueWriter::WriteFloat(long double v) { WriteDouble(static_cast<double>(v)); }

void ValueWriter::WriteString(std::string_view s) {
  if (s.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw EWriteError("Stream write error: text too long");
  // One pass finds the first byte beyond ASCII; only from there on is the
  // text checked as UTF-8.
  const size_t firstHigh = static_cast<size_t>(
      std::find_if(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) - s.begin());
  // Pure ASCII reads the same in code page 1250, as which the reader takes these two tags, so it
  // needs no UTF-8 tag. Up to 255 bytes the length fits one byte; 300 bytes take the long form
  // with the length 2C 01 00 00.
  if (firstHigh == s.size()) {
    if (s.size() <= 255) {
      unsigned char* p = Room(2);
      p[0] = vaString;
      p[1] = static_cast<unsigned char>(s.size());
      used_ += 2;
    } else {
      Put(vaLString);
      PutLE(static_cast<uint32_t>(s.size()), 4);
    }
    WriteBuffer(s.data(), s.size());
    return;
  }
  // Declared outside the condition because s may point into it until the bytes are written. The
  // length is taken after the repair, which can change it.
  std::string repaired;
  if (!IsValidUtf8(s.substr(firstHigh))) {
    repaired = RepairUtf8(s);
    s = repaired;
  }
  Put(vaUTF8String);
  PutLE(static_cast<uint32_t>(s.size()), 4);
  WriteBuffer(s.data(), s.size());
}

// Takes a code page 1250 byte. From 0x80 on it is stored as UTF-8 text of one character, which
// ReadChar turns back into the byte.
void ValueWriter::WriteChar(unsigned char c) {
  if (c < 0x80) {
    Put(vaString);
    Put(1);
    Put(c);
    return;
  }
  std::string utf8;
  Utf8Append(utf8, Cp1250ToUnicode(c));
  WriteString(utf8);
}

void ValueWriter::WriteBoolean(bool v) { Put(v ? vaTrue : vaFalse); }

// Splits data larger than the free room over as many buffers as it takes; HandOn empties the
// buffer, so each round makes progress.
void ValueWriter::WriteBuffer(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    if (used_ == buf_.size()) HandOn();
    const size_t n = std::min(size, buf_.size() - used_);
    std::memcpy(buf_.data() + used_, p, n);
    used_ += n;
    p += n;
    size -= n;
  }
}

// ---------------------------------------------------------------------------
// ValueReader

ValueReader::ValueReader(std::string_view memory)
    : data_(reinterpret_cast<const unsigned char*>(memory.data())),
      len_(memory.size()),
      size_(static_cast<int64_t>(memory.size())) {}

// The size is that of the whole input and serves as the limit for lengths read from it. Pointing
// data_ at the buffer lets the same code parse a file and a text in memory.
ValueReader::ValueReader(int fd, int64_t size, std::string fileName, size_t bufferSize)
    : size_(size),
      fd_(fd),
      fileName_(std::move(fileName)),
      buf_(new unsigned char[std::max<size_t>(bufferSize, 16)]),
      bufSize_(std::max<size_t>(bufferSize, 16)) {
  data_ = buf_.get();
}

void ValueReader::Fail(const std::string& message) const { Fail(message, Position()); }

void ValueReader::Fail(const std::string& message, int64_t position) const {
  throw EReadError(fmt::format("{} (pozice {})", message, position), position);
}

// Replaces the buffer, so it may be called only when all of it has been read. It answers false at
// the end of the file, and at once for a reader over memory, which has nothing to refill from.
bool ValueReader::Fill() {
  if (fd_ < 0) return false;
  // Moves the file offset of the buffer's first byte past the old contents; this must happen
  // before len_ is cleared, or reported positions would be wrong.
  start_ += static_cast<int64_t>(len_);
  pos_ = 0;
  len_ = 0;
  for (;;) {
    const ssize_t n = ::read(fd_, buf_.get(), bufSize_);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(fmt::format("Stream read error: {}", SystemReason(errno)));
    }
    len_ = static_cast<size_t>(n);
    return n > 0;
  }
}

void ValueReader::Expect(uint8_t tag) {
  // Taken before the read, so that the message names the place of the tag and not the byte after
  // it.
  const int64_t at = Position();
  if (ReadByte() != tag) Fail("Invalid property value", at);
}

uint32_t ValueReader::ReadLE(int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t{ReadByte()} << (8 * i);
  return v;
}

void ValueReader::ReadBuffer(void* data, size_t size) {
  auto* p = static_cast<unsigned char*>(data);
  while (size > 0) {
    if (pos_ == len_ && !Fill()) Fail("Stream read error");
    const size_t n = std::min(size, len_ - pos_);
    std::memcpy(p, data_ + pos_, n);
    pos_ += n;
    p += n;
    size -= n;
  }
}

size_t ValueReader::CheckedLength(uint32_t count, size_t unit, int64_t at) {
  // A count larger than the rest of the file is a damaged or cut file; it
  // must not make the reader reserve gigabytes first.
  if (count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) Fail("Invalid property value", at);
  // Widened before multiplying, so the product cannot overflow. Ten two-byte units with 15 bytes
  // left give 20 and fail here, before memory is reserved.
  const auto bytes = static_cast<int64_t>(count) * static_cast<int64_t>(unit);
  if (bytes > size_ - Position()) Fail("Stream read error", at);
  return static_cast<size_t>(bytes);
}

std::string ValueReader::ReadBytes(size_t n) {
  // A value that lies whole in the buffer is copied in one step; one that crosses its end goes
  // through ReadBuffer, which refills on the way.
  if (len_ - pos_ >= n) {
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }
  std::string s(n, '\0');
  ReadBuffer(s.data(), n);
  return s;
}

void ValueReader::SkipBytes(size_t n) {
  while (n > 0) {
    if (pos_ == len_ && !Fill()) Fail("Stream read error");
    const size_t step = std::min(n, len_ - pos_);
    pos_ += step;
    n -= step;
  }
}

// Steps over one value and answers true only for an integer, whose value it gives back; otherwise
// integer keeps what it had. Text is skipped by its length without decoding, so malformed
// characters go unnoticed here.
bool ValueReader::SkipValue(int32_t& integer) {
  const int64_t at = Position();
  const uint8_t tag = ReadByte();
  switch (tag) {
    case vaInt8:
    case vaInt16:
    case vaInt32: integer = IntegerOfTag(tag, at); return true;
    case vaExtended: SkipBytes(10); break;
    case vaString: SkipBytes(ReadByte()); break;
    case vaLString:
    case vaUTF8String: SkipBytes(CheckedLength(ReadLE(4), 1, at)); break;
    case vaWString: SkipBytes(CheckedLength(ReadLE(4), 2, at)); break;
    case vaFalse:
    case vaTrue: break;
    default: Fail("Invalid property value", at);
  }
  return false;
}

// Reads what follows a tag already taken. The casts to the signed type of the stored width extend
// the sign: the single byte FE gives -2.
int32_t ValueReader::IntegerOfTag(uint8_t tag, int64_t at) {
  switch (tag) {
    case vaInt8: return static_cast<int8_t>(ReadByte());
    case vaInt16: return static_cast<int16_t>(ReadLE(2));
    case vaInt32: return static_cast<int32_t>(ReadLE(4));
    default: Fail("Invalid property value", at);
  }
}

int32_t ValueReader::ReadInteger() {
  // Most integers are read whole from the buffer.
  if (len_ - pos_ >= 5) {
    const unsigned char* p = data_ + pos_;
    switch (p[0]) {
      case vaInt8:
        pos_ += 2;
        return static_cast<int8_t>(p[1]);
      case vaInt16:
        pos_ += 3;
        return static_cast<int16_t>(static_cast<uint16_t>(p[1] | (p[2] << 8)));
      case vaInt32:
        pos_ += 5;
        return static_cast<int32_t>(uint32_t{p[1]} | (uint32_t{p[2]} << 8) | (uint32_t{p[3]} << 16) |
                                    (uint32_t{p[4]} << 24));
      // Nothing has been consumed yet, so the general path below reads the tag again and fails
      // with its position.
      default: break;
    }
  }
  const int64_t at = Position();
  return IntegerOfTag(ReadByte(), at);
}

double ValueReader::ReadDouble() {
  const int64_t at = Position();
  const uint8_t tag = ReadByte();
  // Integer tags are accepted as well, so a property that was stored as an integer can be read as
  // a float.
  if (tag != vaExtended) return IntegerOfTag(tag, at);
  unsigned char raw[10];
  ReadBuffer(raw, sizeof raw);
  return DecodeExtended(raw);
}

long double ValueReader::ReadFloat() { return ReadDouble(); }

bool ValueReader::ReadBoolean() {
  const int64_t at = Position();
  switch (ReadByte()) {
    case vaFalse: return false;
    case vaTrue: return true;
    default: Fail("Invalid property value", at);
  }
}

std::string ValueReader::StringOfTag(uint8_t tag, int64_t at) {
  switch (tag) {
    case vaString: {
      std::string raw = ReadBytes(ReadByte());
      if (IsAscii(raw)) return raw;
      return Cp1250ToUtf8(raw);
    }
    case vaLString: {
      std::string raw = ReadBytes(CheckedLength(ReadLE(4), 1, at));
      if (IsAscii(raw)) return raw;
      return Cp1250ToUtf8(raw);
    }
    case vaUTF8String: {
      std::string s = ReadBytes(CheckedLength(ReadLE(4), 1, at));
      if (!IsValidUtf8(s)) Fail("Invalid UTF-8 text", at);
      return s;
    }
    case vaWString: {
      // The stored length counts two-byte units, while bytes is already doubled.
      const size_t bytes = CheckedLength(ReadLE(4), 2, at);
      const std::string raw = ReadBytes(bytes);
      std::string out;
      out.reserve(bytes);
      for (size_t i = 0; i < bytes; i += 2) {
        char32_t u = static_cast<unsigned char>(raw[i]) | (static_cast<unsigned char>(raw[i + 1]) << 8);
        // The bound makes sure that both bytes of a second unit are there before they are read.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes) {
          const char32_t lo = static_cast<unsigned char>(raw[i + 2]) | (static_cast<unsigned char>(raw[i + 3]) << 8);
          if (lo >= 0xDC00 && lo <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra step skips the second unit.
            u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            i += 2;
          }
        }
        // A joined pair is above this range, so only a surrogate without its partner fails.
        if (u >= 0xD800 && u <= 0xDFFF) Fail("Invalid UTF-16 text", at);
        Utf8Append(out, u);
      }
      return out;
    }
    default: Fail("Invalid property value", at);
  }
}

std::string ValueReader::ReadString() {
  const int64_t at = Position();
  return StringOfTag(ReadByte(), at);
}

unsigned char ValueReader::ReadChar() {
  const int64_t at = Position();
  const uint8_t tag = ReadByte();
  if (tag == vaString) {
    // A 1250 byte is the character itself.
    if (ReadByte() != 1) Fail("Invalid property value", at);
    return ReadByte();
  }
  const std::string s = StringOfTag(tag, at);
  size_t pos = 0;
  const char32_t cp = Utf8Next(s, pos);
  // The text must hold exactly one character: an empty one fails, and so does one with bytes left
  // after the first character.
  if (s.empty() || pos != s.size()) Fail("Invalid property value", at);
  const int b = UnicodeToCp1250(cp);
  // A character that code page 1250 lacks is read as a question mark instead of stopping the load.
  return static_cast<unsigned char>(b < 0 ? '?' : b);
}

// ---------------------------------------------------------------------------
// Files

FileInput::FileInput(const std::string& path) {
  // O_CLOEXEC keeps the descriptor from passing to programs this process starts.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw EFOpenError(fmt::format("Cannot open file \"{}\". {}", path, SystemReason(errno)));
  struct stat st {};
  if (::fstat(fd_, &st) == 0) size_ = static_cast<int64_t>(st.st_size);
}

FileInput::~FileInput() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace sulka
