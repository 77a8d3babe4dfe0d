#include "tables/paradox/pxmemo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "tables/paradox/pxtypes.h"

// pxlib exports its memo-file decryption without declaring it in its header.
extern "C" void px_decrypt_mb_block(unsigned char* src, unsigned char* dest, unsigned long encryption,
                                    unsigned long blocksize);

namespace sulka {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kBlock = 4096;
// A block of small values: a 12-byte head, 64 entries of 5 bytes (start
// and length in 16-byte chunks, modification number, bytes used of the
// last chunk), the values from the 21st chunk on.
constexpr int kSlots = 64;
constexpr int kFirstChunk = 21;
constexpr int kChunks = int(kBlock / 16);
// Values longer than this get blocks of their own, as pxlib and Paradox
// place them.
constexpr size_t kSmall = 2048;

// The first block of a memo file: its kind (0), its length in blocks, the
// modification count and the sizes of blocks and chunks.
std::string HeaderBlock(uint32_t modCount) {
  std::string b(kBlock, '\0');
  auto* u = reinterpret_cast<unsigned char*>(b.data());
  PutLE(u + 1, 2, 1);
  PutLE(u + 3, 2, modCount);
  const unsigned char fixed[] = {0x82, 0x73, 0x02, 0x00, 0x29, 0x00};
  std::memcpy(u + 5, fixed, sizeof fixed);
  PutLE(u + 0x0B, 2, 0x1000);
  PutLE(u + 0x0D, 2, 0x1000);
  u[0x10] = 0x10;
  PutLE(u + 0x11, 2, 0x40);
  PutLE(u + 0x13, 2, 0x800);
  return b;
}

}  // namespace

void ParadoxMemoFile::Open(const std::string& path, uint32_t encryption) {
  path_ = path;
  exists_ = false;
  size_ = 0;
  bytes_.clear();
  modCount_ = 0;
  // Values placed into blocks never written are placed again.
  if (!pending_.empty()) placed_.clear();
  pending_.clear();
  small_ = std::string::npos;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  const uintmax_t size = fs::file_size(path, ec);
  if (!ec) {
    bytes_.resize(size_t(size));
    if (std::fread(bytes_.data(), 1, bytes_.size(), f) != bytes_.size()) bytes_.clear();
  }
  std::fclose(f);
  exists_ = true;
  size_ = bytes_.size();
  if (encryption != 0 && bytes_.size() >= 256)
    px_decrypt_mb_block(bytes_.data(), bytes_.data(), encryption, (unsigned long)(bytes_.size() & ~size_t(0xFF)));
  if (bytes_.size() >= 5 && bytes_[0] == 0) modCount_ = GetLE(bytes_.data() + 3, 2);
}

bool ParadoxMemoFile::Read(const unsigned char* field, int len, bool graphic, std::string& value,
                           std::string& why) const {
  value.clear();
  if (len < 10) {
    why = fmt::format("pole má jen {} bajtů", len);
    return false;
  }
  const size_t leader = size_t(len - 10);
  const unsigned char* tail = field + leader;
  const uint64_t size = GetLE(tail + 4, 4);
  const unsigned index = tail[0];
  const uint64_t offset = GetLE(tail, 4) & 0xFFFFFF00u;
  const uint64_t extra = graphic ? 8 : 0;
  if (size <= extra) return true;
  const uint64_t length = size - extra;
  if (length <= leader) {
    value.assign(reinterpret_cast<const char*>(field), size_t(length));
    return true;
  }
  if (!exists_) {
    why = "soubor poznámek (.MB) u tabulky chybí";
    return false;
  }
  if (offset == 0 || offset + 3 > bytes_.size()) {
    why = fmt::format("hodnota má ležet na pozici {}, soubor poznámek má {} bajtů", offset, bytes_.size());
    return false;
  }
  const unsigned char* block = bytes_.data() + offset;
  if (block[0] == 2) {
    const uint64_t head = graphic ? 17 : 9;
    if (index != 0xFF || offset + head > bytes_.size() || GetLE(block + 3, 4) != size) {
      why = fmt::format("blok na pozici {} neodpovídá hodnotě o {} bajtech", offset, size);
      return false;
    }
    if (offset + head + length > bytes_.size()) {
      why = fmt::format("hodnota o {} bajtech přesahuje konec souboru poznámek", length);
      return false;
    }
    value.assign(reinterpret_cast<const char*>(block + head), size_t(length));
    return true;
  }
  if (block[0] == 3) {
    const uint64_t entry = offset + 12 + uint64_t(index) * 5;
    if (index >= kSlots || entry + 5 > bytes_.size()) {
      why = fmt::format("blok na pozici {} nemá hodnotu číslo {}", offset, index);
      return false;
    }
    const unsigned char* e = bytes_.data() + entry;
    const uint64_t stored = e[1] == 0 ? 0 : uint64_t(e[1] - 1) * 16 + e[4];
    const uint64_t start = offset + uint64_t(e[0]) * 16;
    if (e[1] == 0 || e[4] == 0 || e[4] > 16 || stored != size || start + stored > offset + kBlock ||
        start + stored > bytes_.size()) {
      why = fmt::format("hodnota číslo {} bloku na pozici {} neodpovídá délce {}", index, offset, size);
      return false;
    }
    value.assign(reinterpret_cast<const char*>(bytes_.data() + start), size_t(length));
    return true;
  }
  why = fmt::format("na pozici {} souboru poznámek není blok hodnot", offset);
  return false;
}

void ParadoxMemoFile::Remember(int64_t row, int field, const unsigned char* bytes, int len, std::string_view value) {
  placed_[{row, field}] = Placed{std::string(value), std::string(reinterpret_cast<const char*>(bytes), size_t(len))};
}

void ParadoxMemoFile::Place(int64_t row, int field, int len, std::string_view value, unsigned char* out) {
  std::memset(out, 0, size_t(len));
  const auto key = std::make_pair(row, field);
  auto it = placed_.find(key);
  if (it != placed_.end() && it->second.Value == value && it->second.Bytes.size() == size_t(len)) {
    std::memcpy(out, it->second.Bytes.data(), size_t(len));
    return;
  }
  if (it != placed_.end()) placed_.erase(it);
  if (value.empty() || len < 10) return;
  const size_t leader = size_t(len - 10);
  unsigned char* tail = out + leader;
  PutLE(tail + 4, 4, value.size());
  std::memcpy(out, value.data(), std::min(leader, value.size()));
  if (value.size() <= leader) return;
  // Appended blocks start after the file as it stands, a new file with its
  // header block.
  if (!exists_ && pending_.empty()) pending_ = HeaderBlock(0);
  const uint64_t base = exists_ ? size_ : 0;
  const uint32_t mod = ++modCount_ & 0xFFFF;
  uint64_t pointer = 0;
  if (value.size() > kSmall) {
    const size_t blocks = (value.size() + 9 + kBlock - 1) / kBlock;
    const size_t at = pending_.size();
    pending_.resize(at + blocks * kBlock, '\0');
    auto* b = reinterpret_cast<unsigned char*>(pending_.data() + at);
    b[0] = 2;
    PutLE(b + 1, 2, blocks);
    PutLE(b + 3, 4, value.size());
    PutLE(b + 7, 2, mod);
    std::memcpy(b + 9, value.data(), value.size());
    pointer = (base + at) | 0xFF;
    small_ = std::string::npos;
  } else {
    const int chunks = int((value.size() + 15) / 16);
    if (small_ == std::string::npos || smallSlots_ >= kSlots || smallChunk_ + chunks > kChunks) {
      small_ = pending_.size();
      pending_.resize(small_ + kBlock, '\0');
      auto* b = reinterpret_cast<unsigned char*>(pending_.data() + small_);
      b[0] = 3;
      PutLE(b + 1, 2, 1);
      smallSlots_ = 0;
      smallChunk_ = kFirstChunk;
    }
    auto* b = reinterpret_cast<unsigned char*>(pending_.data() + small_);
    const int slot = smallSlots_++;
    unsigned char* e = b + 12 + slot * 5;
    e[0] = static_cast<unsigned char>(smallChunk_);
    e[1] = static_cast<unsigned char>(chunks);
    PutLE(e + 2, 2, mod);
    e[4] = static_cast<unsigned char>(value.size() % 16 == 0 ? 16 : value.size() % 16);
    std::memcpy(b + size_t(smallChunk_) * 16, value.data(), value.size());
    smallChunk_ += chunks;
    pointer = (base + small_) | uint64_t(slot);
  }
  PutLE(tail, 4, pointer);
  PutLE(tail + 8, 2, mod);
  placed_[key] = Placed{std::string(value), std::string(reinterpret_cast<const char*>(out), size_t(len))};
}

std::string ParadoxMemoFile::Commit() {
  if (pending_.empty()) return {};
  // The whole file written beside the old one and renamed over it: a
  // failure leaves the old memo file, which the table's records still
  // point into.
  std::string whole;
  whole.reserve(size_t(size_) + pending_.size());
  whole.assign(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
  whole += pending_;
  if (whole.size() >= 5) PutLE(reinterpret_cast<unsigned char*>(whole.data()) + 3, 2, modCount_ & 0xFFFF);
  const std::string temp = path_ + ".~new";
  std::string why;
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) return std::strerror(errno);
  bool ok = std::fwrite(whole.data(), 1, whole.size(), out) == whole.size();
  ok = std::fflush(out) == 0 && ok;
  if (!ok) why = std::strerror(errno);
  ok = std::fclose(out) == 0 && ok;
  if (!ok && why.empty()) why = std::strerror(errno);
  std::error_code ec;
  if (ok) fs::rename(temp, path_, ec);
  if (!ok || ec) {
    if (why.empty()) why = ec.message();
    fs::remove(temp, ec);
    return why;
  }
  bytes_.assign(whole.begin(), whole.end());
  size_ = bytes_.size();
  exists_ = true;
  pending_.clear();
  small_ = std::string::npos;
  return {};
}

}  // namespace sulka
