// Paradox tables through pxlib. pxlib's own encodings stay off: texts come
// and go as the file's bytes and we convert code page 1250 (or 852, when the
// header says so) ourselves, so a text longer than its field is refused
// before pxlib could store it cut or empty. Rows are read through pxlib;
// posted rows are written by our own code at a flush, block by block as
// pxlib lays them out (see WriteInPlace and LayOutBlocks).

// pxlib's header declares C functions without saying so to C++.
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/base/codepage.h"
#include "platform/ui.h"
#include "tables/database.h"
#include "tables/errors.h"
#include "tables/journal.h"
#include "tables/paradox/pxcheck.h"
#include "tables/paradox/pxmemo.h"
#include "tables/paradox/pxindex.h"
#include "tables/paradox/pxtypes.h"
#include "tables/store.h"

// pxlib keeps the block it last wrote in memory; these two are exported by
// the library but not declared in its header: the first writes that block
// back (encrypting it when the table is encrypted), the second answers the
// checksum a password leaves in the header.
extern "C" int px_flush(pxdoc_t* p, pxstream_t* stream);
extern "C" long px_passwd_checksum(const char* password);

namespace sulka {

namespace fs = std::filesystem;

namespace {

struct PxBoot {
  PxBoot() { PX_boot(); }
};

void ErrorHandler(pxdoc_t*, int, const char* msg, void* data) {
  if (data && msg) *static_cast<std::string*>(data) = msg;
}

bool PxTypeOf(const FieldDef& def, char& type, int& len, std::string& why) {
  switch (def.Type) {
    case FieldType::String:
      if (def.Size < 1 || def.Size > 255) {
        why = fmt::format("textové pole {} musí mít délku 1 až 255", def.Name);
        return false;
      }
      type = pxfAlpha, len = def.Size;
      return true;
    case FieldType::SmallInt: type = pxfShort, len = 2; return true;
    case FieldType::Integer: type = pxfLong, len = 4; return true;
    case FieldType::AutoInc: type = pxfAutoInc, len = 4; return true;
    case FieldType::Float: type = pxfNumber, len = 8; return true;
    case FieldType::Currency: type = pxfCurrency, len = 8; return true;
    case FieldType::Boolean: type = pxfLogical, len = 1; return true;
    case FieldType::Date: type = pxfDate, len = 4; return true;
    case FieldType::Time: type = pxfTime, len = 4; return true;
    case FieldType::DateTime: type = pxfTimestamp, len = 8; return true;
    case FieldType::Memo:
      // The field's bytes in a record: the leader (the memo's first
      // characters) and ten bytes pointing into the memo file.
      if (def.Size < 11 || def.Size > 250) {
        why = fmt::format("pole poznámky {} musí mít v záznamu 11 až 250 bajtů", def.Name);
        return false;
      }
      type = pxfMemoBLOb, len = def.Size;
      return true;
    case FieldType::Bcd:
      if (def.Decimals < 0 || def.Decimals > 32) {
        why = fmt::format("pole BCD {} musí mít 0 až 32 desetinných míst", def.Name);
        return false;
      }
      type = pxfBCD, len = 17;
      return true;
    default:
      why = fmt::format("pole {} typu {} tabulka Paradoxu tu neumí", def.Name, FieldTypeName(def.Type));
      return false;
  }
}

CodePage PageOf(int number) { return number == 852 ? CodePage::Cp852 : CodePage::Win1250; }

constexpr double kMsPerDay = 86400000.0;
// 31. 12. 9999, the last day a date of the table engine holds.
constexpr int32_t kLastSerial = 3652059;

// A BCD number (pxlib's layout): 17 bytes, the first the sign (0x80 for
// not negative) with the count of decimals, then 32 digits of 4 bits,
// the decimals last; a negative number has every digit inverted.
TableValue DecodeBcd(const unsigned char* u, int decimals) {
  if (u[0] == 0) return {};
  if ((u[0] & 0x3F) != decimals || decimals > 32) return {};
  const bool negative = !(u[0] & 0x80);
  double v = 0;
  for (int i = 2; i < 34; ++i) {
    int digit = i % 2 ? (u[i / 2] & 0x0F) : (u[i / 2] >> 4);
    if (negative) digit ^= 0x0F;
    if (digit > 9) return {};
    v = v * 10 + digit;
  }
  v /= std::pow(10.0, decimals);
  return negative ? -v : v;
}

// The number into out (when given) in BCD; false when it does not fit the
// digits the field leaves before its decimals.
bool EncodeBcd(double value, int decimals, unsigned char* out) {
  if (!std::isfinite(value) || decimals < 0 || decimals > 32) return false;
  std::string digits = fmt::format("{:.{}f}", std::fabs(value), decimals);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  if (digits.size() > 32) {
    const size_t lead = digits.find_first_not_of('0');
    if (lead != std::string::npos && digits.size() - lead > 32) return false;
    digits.erase(0, digits.size() - 32);
  }
  if (!out) return true;
  const bool negative = value < 0 && digits.find_first_not_of('0') != std::string::npos;
  std::memset(out, negative ? 0xFF : 0, 17);
  out[0] = static_cast<unsigned char>((negative ? 0x40 : 0xC0) + decimals);
  const int first = 34 - int(digits.size());
  for (size_t k = 0; k < digits.size(); ++k) {
    const int i = first + int(k);
    int digit = digits[k] - '0';
    if (negative) digit ^= 0x0F;
    if (i % 2) out[i / 2] = static_cast<unsigned char>((out[i / 2] & 0xF0) | digit);
    else out[i / 2] = static_cast<unsigned char>((out[i / 2] & 0x0F) | (digit << 4));
  }
  return true;
}

// One record in the file's own form (the inverse of ParadoxStore::Decode);
// empty fields stay all zero bytes. Texts are already in the code page.
void EncodeRecord(const std::vector<char>& types, const std::vector<int>& lens, const std::vector<TableValue>& values,
                  CodePage page, std::vector<char>& raw) {
  size_t at = 0;
  std::fill(raw.begin(), raw.end(), 0);
  for (size_t i = 0; i < types.size(); ++i) {
    auto* u = reinterpret_cast<unsigned char*>(raw.data() + at);
    const int len = lens[i];
    at += size_t(len);
    // Both arms name a value, so none is copied: a field's value copied for
    // every field of every record written cost more than encoding it.
    static const TableValue kAbsent;
    const TableValue& v = i < values.size() ? values[i] : kAbsent;
    if (IsNull(v)) continue;
    auto putBE = [&](uint64_t bits, int n) {
      for (int k = n - 1; k >= 0; --k, bits >>= 8) u[k] = static_cast<unsigned char>(bits & 0xFF);
    };
    switch (types[i]) {
      case pxfAlpha: {
        const std::string bytes = Utf8ToCodePage(std::get<TableText>(v), page);
        std::memcpy(u, bytes.data(), std::min(bytes.size(), size_t(len)));
        break;
      }
      case pxfShort: putBE(uint16_t(int16_t(std::get<int64_t>(v))) ^ 0x8000u, 2); break;
      case pxfLong:
      case pxfAutoInc:
      case pxfTime: putBE(uint32_t(int32_t(std::get<int64_t>(v))) ^ 0x80000000u, 4); break;
      case pxfDate: putBE(uint32_t(std::get<TableDate>(v).ToSerial()) ^ 0x80000000u, 4); break;
      case pxfNumber:
      case pxfCurrency:
      case pxfTimestamp: {
        double d = types[i] == pxfTimestamp ? std::get<TableDateTime>(v).Value * kMsPerDay : std::get<double>(v);
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        bits = (bits & 0x8000000000000000ull) ? ~bits : (bits | 0x8000000000000000ull);
        putBE(bits, 8);
        break;
      }
      case pxfLogical: u[0] = std::get<bool>(v) ? 0x81 : 0x80; break;
      case pxfBytes: {
        const std::string_view b = std::get<TableText>(v).view();
        std::memcpy(u, b.data(), std::min(b.size(), size_t(len)));
        break;
      }
      default: break;  // memos and BCD are not written here
    }
  }
}

// The data blocks after a header pxlib wrote for an empty table, and the
// header's counts of records and blocks set to match them.
bool LayOutBlocks(char* header, size_t headerLength, int recordSize, size_t count, const std::string& records,
                  std::string& blocks, std::string& why) {
  const size_t headerSize = GetLE(header + 2, 2);
  const size_t blockSize = size_t(static_cast<unsigned char>(header[5])) * 0x400;
  if (headerLength != headerSize || int(GetLE(header, 2)) != recordSize || blockSize <= 6 ||
      size_t(recordSize) > blockSize - 6) {
    why = "hlavička tabulky nemá očekávanou podobu";
    return false;
  }
  const size_t perBlock = (blockSize - 6) / size_t(recordSize);
  const size_t blockCount = (count + perBlock - 1) / perBlock;
  if (blockCount > 0xFFFF) {
    why = "tabulka by měla víc bloků, než formát unese";
    return false;
  }
  blocks.assign(blockCount * blockSize, '\0');
  for (size_t b = 0; b < blockCount; ++b) {
    char* block = blocks.data() + b * blockSize;
    const size_t first = b * perBlock;
    const size_t n = std::min(perBlock, count - first);
    PutLE(block, 2, b + 1 < blockCount ? uint32_t(b + 2) : 0);
    PutLE(block + 2, 2, uint32_t(b));
    PutLE(block + 4, 2, uint32_t((n - 1) * size_t(recordSize)));
    std::memcpy(block + 6, records.data() + first * size_t(recordSize), n * size_t(recordSize));
  }
  PutLE(header + 6, 4, uint32_t(count));
  PutLE(header + 10, 2, uint32_t(blockCount));
  PutLE(header + 12, 2, uint32_t(blockCount));
  PutLE(header + 14, 2, blockCount > 0 ? 1 : 0);
  PutLE(header + 16, 2, uint32_t(blockCount));
  PutLE(header + 58, 2, uint32_t(blockCount));
  return true;
}

// After a failed open: pxlib frees its list of data blocks when it cannot
// read one but keeps pointing at it, and would free it again on closing.
void ForgetBlockList(pxdoc_t* doc) {
  doc->px_indexdata = nullptr;
  doc->px_indexdatalen = 0;
}

// A copy of a table file in memory, and a read-only pxlib document over
// it when asked for; no document when the copy cannot be made (the caller
// reads the file).
class MemoryDoc {
 public:
  MemoryDoc(const std::string& path, std::string& lastError) : lastError_(lastError) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (size > 0) {
      bytes_.resize(size_t(size));
      if (std::fread(bytes_.data(), 1, bytes_.size(), f) != bytes_.size()) bytes_.clear();
    }
    std::fclose(f);
  }
  ~MemoryDoc() { Release(); }
  MemoryDoc(const MemoryDoc&) = delete;
  MemoryDoc& operator=(const MemoryDoc&) = delete;
  const std::vector<char>& Bytes() const { return bytes_; }
  pxdoc_t* Doc() {
    if (doc_ || bytes_.empty() || opened_) return doc_;
    opened_ = true;
    fp_ = fmemopen(bytes_.data(), bytes_.size(), "rb");
    if (!fp_) return nullptr;
    doc_ = PX_new3(ErrorHandler, nullptr, nullptr, nullptr, &lastError_);
    if (!doc_ || PX_open_fp(doc_, fp_) < 0) {
      if (doc_) ForgetBlockList(doc_);
      Release();
    }
    return doc_;
  }

 private:
  void Release() {
    if (doc_) {
      PX_close(doc_);
      PX_delete(doc_);
      doc_ = nullptr;
    }
    if (fp_) {
      std::fclose(fp_);
      fp_ = nullptr;
    }
  }
  std::string& lastError_;
  std::vector<char> bytes_;
  bool opened_ = false;
  std::FILE* fp_ = nullptr;
  pxdoc_t* doc_ = nullptr;
};

// Where each of the first count records of an unencrypted table stands in
// a copy of its file, found the way pxlib finds them: the data blocks in
// their chain's order from the first, each holding the records its header
// counts. False when the file holds anything pxlib might read otherwise
// (a block of no or odd size, a block outside the file, too few records);
// the caller then reads the records through pxlib.
bool RecordsInPlace(const pxhead_t& h, const std::vector<char>& bytes, size_t count, std::vector<const char*>& out) {
  out.clear();
  if (h.px_encryption != 0 || (h.px_filetype != pxfFileTypIndexDB && h.px_filetype != pxfFileTypNonIndexDB))
    return false;
  const size_t recordSize = size_t(std::max(0, h.px_recordsize));
  const size_t blockSize = size_t(std::max(0, h.px_maxtablesize)) * 0x400;
  const size_t headerSize = size_t(std::max(0, h.px_headersize));
  if (recordSize == 0 || blockSize <= 6 || recordSize > blockSize - 6) return false;
  const size_t perBlock = (blockSize - 6) / recordSize;
  const size_t fileBlocks = h.px_fileblocks;
  out.reserve(count);
  size_t block = h.px_firstblock;
  for (size_t walked = 0; out.size() < count; ++walked) {
    if (walked >= fileBlocks || block == 0 || block > fileBlocks || block >= 0x8000) return false;
    const size_t at = headerSize + (block - 1) * blockSize;
    if (at + 6 > bytes.size()) return false;
    const char* head = bytes.data() + at;
    const size_t used = GetLE(head + 4, 2);
    if (used >= 0x8000 || used % recordSize != 0 || used / recordSize + 1 > perBlock) return false;
    const size_t n = std::min(used / recordSize + 1, count - out.size());
    if (at + 6 + n * recordSize > bytes.size()) return false;
    for (size_t i = 0; i < n; ++i) out.push_back(head + 6 + i * recordSize);
    block = GetLE(head, 2);
  }
  return true;
}

class ParadoxStore : public TableStore {
 public:
  ~ParadoxStore() override {
    try {
      Flush();
    } catch (const std::exception&) {
      // A destructor cannot report: the file stays the whole old table (a
      // flush never leaves it half written). Tables flush on their last
      // close, where a failure is reported.
    }
    CloseDoc();
  }

  void OpenDoc() {
    static PxBoot boot;
    const bool write = !ReadOnly;
    fp_ = std::fopen(Path.c_str(), write ? "r+b" : "rb");
    if (!fp_ && write && errno == EACCES) {
      ReadOnly = true;
      fp_ = std::fopen(Path.c_str(), "rb");
    }
    if (!fp_) RaiseDatabaseError(fmt::format("Tabulku {} nelze otevřít: {}", Path, std::strerror(errno)));
    CheckBeforePxlib();
    lastError_.clear();
    doc_ = PX_new3(ErrorHandler, nullptr, nullptr, nullptr, &lastError_);
    if (!doc_ || PX_open_fp(doc_, fp_) < 0) {
      if (doc_) ForgetBlockList(doc_);
      const std::string why = lastError_.empty() ? std::string("hlavička souboru není hlavička tabulky Paradoxu") : lastError_;
      CloseDoc();
      RaiseDatabaseError(fmt::format("Tabulku {} nelze otevřít: {}.", Path, why));
    }
    const pxhead_t* h = doc_->px_head;
    // A file shorter than its header says would give rows of garbage, and a
    // write would make it worse: refuse it before anything is read.
    std::error_code ec;
    const uintmax_t size = fs::file_size(Path, ec);
    const uintmax_t blockSize = uintmax_t(h->px_maxtablesize) * 0x400;
    const uintmax_t needed = uintmax_t(h->px_headersize) + uintmax_t(h->px_fileblocks) * blockSize;
    if (ec || size < needed || h->px_numfields <= 0 ||
        uintmax_t(h->px_numrecords) > uintmax_t(h->px_fileblocks) * blockSize / uintmax_t(std::max(1, h->px_recordsize))) {
      CloseDoc();
      RaiseDatabaseError(fmt::format(
          "Tabulka {} je poškozená: soubor má {} bajtů, jeho hlavička jich udává {}. Tabulka se neotevře a zůstane, jak je.",
          Path, size, needed));
    }
    CodePageNumber = h->px_doscodepage == 852 ? 852 : 1250;
    page_ = PageOf(CodePageNumber);
    // pxlib's own opening of a memo file overflows the stack: memos are
    // read by our own code (pxmemo.h).
    memo_.Open(fs::path(Path).replace_extension(".MB").string(), h->px_encryption);
  }

  // The header and the block chain checked on the file's bytes, and the
  // password found, before pxlib reads anything: pxlib loops for ever on a
  // chain that links back and frees twice on a link past the file.
  void CheckBeforePxlib() {
    std::error_code ec;
    const uintmax_t size = fs::file_size(Path, ec);
    ParadoxFileHead head;
    std::string why = ec ? ec.message() : ReadParadoxFileHead(fp_, size, head);
    if (why.empty() && head.Encryption != 0) {
      Password.clear();
      for (const std::string& pw : TablePasswords())
        if (static_cast<uint32_t>(px_passwd_checksum(pw.c_str())) == head.Encryption) Password = pw;
      if (Password.empty()) {
        CloseDoc();
        RaiseDatabaseError(fmt::format("Tabulka {} je chráněná heslem a žádné zaregistrované heslo k ní nepatří.", Path));
      }
    }
    if (why.empty()) why = CheckParadoxBlockChain(fp_, size, head);
    if (!why.empty()) {
      CloseDoc();
      RaiseDatabaseError(fmt::format("Tabulka {} je poškozená: {}. Tabulka se neotevře a zůstane, jak je.", Path, why));
    }
  }

  void CloseDoc() {
    if (doc_) {
      PX_close(doc_);
      PX_delete(doc_);
      doc_ = nullptr;
    }
    if (fp_) {
      std::fclose(fp_);
      fp_ = nullptr;
    }
  }

  void ReadAll() {
    const pxhead_t* h = doc_->px_head;
    Defs.clear();
    pxTypes_.clear();
    decimals_.clear();
    writable_ = true;
    memo_.Forget();
    unreadMemos_ = 0;
    outOfCalendar_ = 0;
    memoWhy_.clear();
    hasMemo_ = false;
    hasBcd_ = false;
    for (int i = 0; i < h->px_numfields; ++i) {
      const pxfield_t& f = h->px_fields[i];
      FieldDef def;
      def.Name = CodePageToUtf8(f.px_fname ? f.px_fname : "", page_);
      def.Type = ParadoxFieldType(f.px_ftype);
      def.Size = def.Type == FieldType::String || def.Type == FieldType::Memo || def.Type == FieldType::Blob ? f.px_flen : 0;
      def.Decimals = f.px_fdc;
      Defs.push_back(def);
      pxTypes_.push_back(f.px_ftype);
      decimals_.push_back(f.px_fdc);
      writable_ = writable_ && !Unwritable(f.px_ftype);
      hasMemo_ = hasMemo_ || IsMemoType(f.px_ftype);
      hasBcd_ = hasBcd_ || f.px_ftype == pxfBCD;
    }
    PrimaryKey.clear();
    for (int i = 0; i < h->px_primarykeyfields && i < h->px_numfields; ++i) PrimaryKey.push_back(i);
    NoteKey();
    offsets_.clear();
    lens_.clear();
    int offset = 0;
    for (int i = 0; i < h->px_numfields; ++i) {
      offsets_.push_back(offset);
      lens_.push_back(h->px_fields[i].px_flen);
      offset += h->px_fields[i].px_flen;
    }
    ClearRows();
    chainHead_.clear();
    const int n = PX_get_num_records(doc_);
    Rows.reserve(size_t(std::max(0, n)));
    std::vector<char> raw(size_t(std::max(1, h->px_recordsize)));
    // pxlib seeks for every record; over the file each seek is a system
    // call. The records are read from a copy of the file in memory, where
    // they stand, as long as pxlib would find them there too.
    MemoryDoc memory(Path, lastError_);
    std::vector<const char*> records;
    const bool inPlace = RecordsInPlace(*h, memory.Bytes(), size_t(std::max(0, n)), records);
    if (inPlace) {
      for (const char* record : records) {
        // Each value made in its place: assigned over an empty one, every
        // value of the file went through a second move.
        std::vector<TableValue> row;
        row.reserve(Defs.size());
        for (size_t i = 0; i < Defs.size(); ++i) row.push_back(Decode(i, record + offsets_[i], h->px_fields[i].px_flen));
        TableRow& added = AddRow(std::move(row));
        if (hasMemo_) RememberMemos(added, record);
      }
      records = {};
    }
    pxdoc_t* source = inPlace ? nullptr : memory.Doc() ? memory.Doc() : doc_;
    for (int r = 0; source && r < n; ++r) {
      if (!PX_get_record(source, r, raw.data())) {
        const std::string why = lastError_;
        ClearRows();
        RaiseDatabaseError(fmt::format("Tabulku {} nelze přečíst, záznam {}: {}", Path, r + 1, why));
      }
      std::vector<TableValue> row;
      row.reserve(Defs.size());
      for (size_t i = 0; i < Defs.size(); ++i) row.push_back(Decode(i, raw.data() + offsets_[i], h->px_fields[i].px_flen));
      TableRow& added = AddRow(std::move(row));
      if (hasMemo_) RememberMemos(added, raw.data());
    }
    ReportUnreadValues();
    BumpAll();
    RebuildKeyIndex();
    indexHead_.clear();
    indexBlocks_.clear();
    firstIds_.clear();
    keysChanged_.clear();
    raw_.resize(size_t(std::max(1, h->px_recordsize)));
    diskRows_ = Rows.size();
    updated_.clear();
    rewrite_ = false;
  }

  // One field of a record as the file holds it: numbers big-endian with the
  // sign bit flipped (negative numbers wholly inverted), all bytes zero for
  // an empty field.
  TableValue Decode(size_t field, const char* p, int len) const {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    auto allZero = [&] {
      for (int i = 0; i < len; ++i)
        if (u[i]) return false;
      return true;
    };
    switch (pxTypes_[field]) {
      case pxfAlpha: {
        size_t n = 0;
        while (n < size_t(len) && p[n]) ++n;
        if (n == 0) return {};
        return CodePageToUtf8(std::string_view(p, n), page_);
      }
      case pxfShort: {
        if (allZero()) return {};
        const uint16_t v = uint16_t((u[0] << 8) | u[1]) ^ 0x8000u;
        return int64_t(int16_t(v));
      }
      case pxfLong:
      case pxfAutoInc:
      case pxfDate:
      case pxfTime: {
        if (allZero()) return {};
        const uint32_t v = ((uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | u[3]) ^ 0x80000000u;
        const int32_t i = int32_t(v);
        if (pxTypes_[field] == pxfDate) {
          if (i > 0 && i <= kLastSerial) return TableDate::FromSerial(i);
          ++outOfCalendar_;
          return {};
        }
        return int64_t(i);
      }
      case pxfNumber:
      case pxfCurrency:
      case pxfTimestamp: {
        if (allZero()) return {};
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = (bits << 8) | u[i];
        bits = (bits & 0x8000000000000000ull) ? (bits & 0x7FFFFFFFFFFFFFFFull) : ~bits;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (pxTypes_[field] == pxfTimestamp) {
          // A day outside the calendar would become a date through a
          // conversion to an integer that cannot hold it.
          const double days = d / kMsPerDay;
          if (days >= 1 && days < kLastSerial + 1.0) return TableDateTime{days};
          ++outOfCalendar_;
          return {};
        }
        return d;
      }
      case pxfLogical:
        if (u[0] == 0) return {};
        return (u[0] & 0x7F) != 0;
      case pxfBytes:
        if (allZero()) return {};
        return std::string(p, size_t(len));
      case pxfBCD: return DecodeBcd(u, decimals_[field]);
      case pxfMemoBLOb:
      case pxfFmtMemoBLOb:
      case pxfBLOb:
      case pxfOLE:
      case pxfGraphic: {
        std::string bytes, why;
        if (!memo_.Read(u, len, pxTypes_[field] == pxfGraphic, bytes, why)) {
          // Read as empty, and the table not written: a write would leave
          // the value lost.
          ++unreadMemos_;
          if (memoWhy_.empty()) memoWhy_ = why;
          return {};
        }
        if (IsBinary(pxTypes_[field])) return bytes.empty() ? TableValue{} : TableValue(std::move(bytes));
        const size_t nul = bytes.find('\0');
        if (nul != std::string::npos) bytes.resize(nul);
        return bytes.empty() ? TableValue{} : TableValue(CodePageToUtf8(bytes, page_));
      }
      default: return {};
    }
  }

  void CheckValue(int field, const TableValue& value) const override {
    const FieldDef& def = Defs[size_t(field)];
    if (def.Type == FieldType::Bcd) {
      if (auto* d = std::get_if<double>(&value); d && !EncodeBcd(*d, decimals_[size_t(field)], nullptr))
        throw EFieldValueError(fmt::format("Číslo {} se nevejde do pole {} tabulky {} ({} desetinných míst).",
                                           ValueToText(value), def.Name, Name, decimals_[size_t(field)]));
      return;
    }
    if (def.Type != FieldType::String) return;
    if (auto* s = std::get_if<TableText>(&value)) {
      // A character takes at least one byte of UTF-8 and one in the code
      // page: a text no longer than the field in UTF-8 fits.
      if (s->size() <= size_t(std::max(0, def.Size))) return;
      const std::string bytes = Utf8ToCodePage(*s, page_);
      if (int(bytes.size()) > def.Size)
        throw EFieldValueError(fmt::format("Text \"{}\" je delší ({} znaků) než pole {} tabulky {} (nejvýš {} znaků).", *s,
                                           bytes.size(), def.Name, Name, def.Size));
    }
  }

  void RequireWritable() {
    if (ReadOnly || !doc_) RaiseDatabaseError(fmt::format("Tabulka {} je otevřená jen pro čtení.", Path));
    if (!writable_)
      RaiseDatabaseError(fmt::format(
          "Do tabulky {} tu nelze zapisovat: má pole formátované poznámky, objektu OLE nebo obrázku.", Path));
    if (hasMemo_ && !Password.empty())
      RaiseDatabaseError(fmt::format("Do tabulky {} tu nelze zapisovat: je chráněná heslem a má pole poznámek.", Path));
    if (unreadMemos_ > 0)
      RaiseDatabaseError(fmt::format(
          "Do tabulky {} nelze zapisovat: {} hodnot poznámek nešlo přečíst ze souboru poznámek ({}) a zápis by je ztratil.",
          Path, unreadMemos_, memoWhy_));
    if (!keyProblem_.empty()) RaiseDatabaseError(fmt::format("Do tabulky {} tu nelze zapisovat: {}.", Path, keyProblem_));
  }

  // Formatted memos, OLE objects and pictures are read, but their layouts
  // are not written here.
  static bool Unwritable(char t) { return t == pxfFmtMemoBLOb || t == pxfOLE || t == pxfGraphic; }
  static bool IsMemoType(char t) {
    return t == pxfMemoBLOb || t == pxfFmtMemoBLOb || t == pxfBLOb || t == pxfOLE || t == pxfGraphic;
  }
  static bool IsBinary(char t) { return t == pxfBLOb || t == pxfOLE || t == pxfGraphic; }

  // A memo's or BLOB's value as the memo file holds it.
  std::string MemoBytes(size_t field, const TableValue& v) const {
    const auto* s = std::get_if<TableText>(&v);
    if (!s) return {};
    return IsBinary(pxTypes_[field]) ? s->str() : Utf8ToCodePage(*s, page_);
  }

  // Where the memos of a row just read stand, so that a row written back
  // with its memos unchanged points where they are.
  void RememberMemos(const TableRow& row, const char* record) {
    for (size_t i = 0; i < pxTypes_.size(); ++i)
      if (IsMemoType(pxTypes_[i]))
        memo_.Remember(row.Id, int(i), reinterpret_cast<const unsigned char*>(record + offsets_[i]), lens_[i],
                       MemoBytes(i, row.Values[i]));
  }

  // One report for a read that found values it could not read.
  void ReportUnreadValues() const {
    if (unreadMemos_ > 0)
      Report(fmt::format("Tabulka {}: {} hodnot poznámek nelze přečíst ze souboru poznámek ({}); čtou se jako prázdné "
                         "a do tabulky se nebude zapisovat.",
                         Path, unreadMemos_, memoWhy_),
             MsgKind::Warning);
    if (outOfCalendar_ > 0)
      Report(fmt::format("Tabulka {}: {} hodnot data nebo času leží mimo kalendář (1. 1. 1 až 31. 12. 9999); čtou se "
                         "jako prázdné.",
                         Path, outOfCalendar_),
             MsgKind::Warning);
  }

  // One record in the file's form into raw_: the fields pxlib's layout
  // gives plainly, then BCD numbers and memos, whose values stand where
  // PlaceMemos put them.
  void EncodeRow(const TableRow& row) {
    EncodeRecord(pxTypes_, lens_, row.Values, page_, raw_);
    if (!hasBcd_ && !hasMemo_) return;
    for (size_t i = 0; i < pxTypes_.size(); ++i) {
      auto* at = reinterpret_cast<unsigned char*>(raw_.data() + offsets_[i]);
      const TableValue& v = i < row.Values.size() ? row.Values[i] : TableValue{};
      if (pxTypes_[i] == pxfBCD) {
        if (auto* d = std::get_if<double>(&v)) EncodeBcd(*d, decimals_[i], at);
      } else if (IsMemoType(pxTypes_[i])) {
        memo_.Place(row.Id, int(i), lens_[i], MemoBytes(i, v), at);
      }
    }
  }

  // Every row's memos placed, and the new ones written into the memo file
  // before any record pointing at them is.
  void PlaceMemos() {
    if (!hasMemo_) return;
    std::vector<unsigned char> scratch(raw_.size());
    for (auto& r : Rows)
      for (size_t i = 0; i < pxTypes_.size(); ++i)
        if (IsMemoType(pxTypes_[i]))
          memo_.Place(r->Id, int(i), lens_[i], MemoBytes(i, i < r->Values.size() ? r->Values[i] : TableValue{}),
                      scratch.data() + offsets_[i]);
    const std::string why = memo_.Commit();
    if (!why.empty()) RaiseDatabaseError(fmt::format("Soubor poznámek tabulky {} nelze zapsat: {}", Path, why));
  }

  // A post reaches the file at once, as the record it changed and the
  // headers that count it (a failure leaves the file as before the post and
  // the post raises). Inside a transaction posts only note what changed:
  // the commit writes them together, the journal on disk making it whole.
  void WriteInsert(TableRow&) override {
    RequireWritable();
    if (!save_.Active) Flush();
  }
  void WriteUpdate(TableRow& row) override {
    RequireWritable();
    if (row.Pos < diskRows_) updated_.insert(row.Pos);
    if (!PrimaryKey.empty()) keysChanged_.push_back(row.Id);
    if (!save_.Active) Flush();
  }
  void WriteDone() override {
    if (!save_.Active) Flush();
  }
  void WriteDelete(TableRow&) override {
    RequireWritable();
    rewrite_ = true;
  }
  void WriteEmpty() override {
    RequireWritable();
    rewrite_ = true;
  }

  bool Dirty() const { return rewrite_ || !updated_.empty() || diskRows_ != Rows.size(); }

  // Appended rows go after the last one and changed rows in their place,
  // the header last: a failure before it leaves the old row count, hence
  // the old table. A table that lost rows, or an encrypted one, is written
  // whole beside the file and renamed over it.
  void Flush() override {
    if (ReadOnly || !doc_ || !Dirty()) return;
    PlaceMemos();
    const bool reordered = !PrimaryKey.empty() && PutRowsInKeyOrder();
    if (reordered || rewrite_ || !Password.empty() || !WriteInPlaceWhole()) RewriteWhole();
    diskRows_ = Rows.size();
    updated_.clear();
    rewrite_ = false;
    KeepPrimaryIndex();
  }

  void Reload() override {
    CloseDoc();
    OpenDoc();
    ReadAll();
    if (save_.Active && !save_.Whole) {
      // The file was replaced outside the transaction's sight: the bytes
      // remembered belong to the old one and must never be put into this
      // one. A rollback undoes only what is written from now on.
      std::error_code ec;
      save_.Undo.clear();
      save_.Touched = false;
      save_.Size = fs::file_size(Path, ec);
    }
  }

  // --- Savepoints: the bytes each write inside a transaction replaced ---
  bool BeginSavepoint() override {
    if (ReadOnly || !doc_) return false;
    Flush();
    std::error_code ec;
    const uintmax_t size = fs::file_size(Path, ec);
    if (ec) RaiseDatabaseError(fmt::format("Tabulku {} nelze zapsat v transakci: {}", Path, ec.message()));
    if (FolderJournal* journal = Db ? Db->WriteJournal() : nullptr) journal->NoteSize(Path, size);
    save_ = Savepoint{};
    save_.Active = true;
    save_.Size = size;
    return true;
  }
  bool InSavepoint() const override { return save_.Active; }
  void CommitSavepoint() override {
    Flush();
    save_ = Savepoint{};
  }
  void RollbackSavepoint() override {
    if (!save_.Active) return;
    Savepoint save = std::move(save_);
    save_ = Savepoint{};
    CloseDoc();
    std::string why;
    if (!save.Touched) {
      // Nothing was written since it began: the file is as it was.
    } else if (save.Whole) {
      why = ReplaceFile(save.Bytes.data(), save.Bytes.size(), {});
    } else {
      std::FILE* f = std::fopen(Path.c_str(), "r+b");
      if (!f) {
        why = std::strerror(errno);
      } else {
        bool ok = true;
        for (auto it = save.Undo.rbegin(); ok && it != save.Undo.rend(); ++it)
          ok = std::fseek(f, long(it->first), SEEK_SET) == 0 &&
               std::fwrite(it->second.data(), 1, it->second.size(), f) == it->second.size();
        ok = std::fflush(f) == 0 && ok;
        if (!ok) why = std::strerror(errno);
        std::fclose(f);
        std::error_code ec;
        if (ok) fs::resize_file(Path, save.Size, ec);
        if (ec) why = ec.message();
      }
    }
    OpenDoc();
    ReadAll();
    if (save.Touched && !PrimaryKey.empty()) {
      // The index written since matches rows that are gone again.
      try {
        RefreshPrimaryIndex(Path);
      } catch (const EDatabaseError& e) {
        if (why.empty()) why = e.what();
      }
    }
    if (!why.empty()) RaiseDatabaseError(fmt::format("Tabulku {} se nepodařilo vrátit do stavu před transakcí: {}", Path, why));
  }
  void KeepSavepointWhole() override {
    if (!save_.Active || save_.Whole) return;
    Flush();
    save_.Bytes = OriginalBytes();
    if (FolderJournal* journal = Db ? Db->WriteJournal() : nullptr) journal->NoteWhole(Path, save_.Bytes);
    save_.Whole = true;
    save_.Undo.clear();
    // The file is about to change behind the store.
    save_.Touched = true;
  }

 private:
  // --- The primary index: rows in key order, the .PX matching the blocks ---
  void NoteKey() {
    key_ = PxKeyShape{};
    for (int f : PrimaryKey) {
      key_.Types.push_back(pxTypes_[size_t(f)]);
      key_.Lens.push_back(doc_->px_head->px_fields[f].px_flen);
    }
    keyRaw_.assign(key_.Length(), 0);
    keyProblem_ = UnindexableKey(key_, Defs);
    keyOrderKnown_ = false;
  }

  void KeyBytes(const std::vector<TableValue>& values, std::string& out) {
    EncodeRecord(key_.Types, key_.Lens, values, page_, keyRaw_);
    out.assign(keyRaw_.data(), keyRaw_.size());
  }

  // True when the rows had to move: the table is then written whole. Rows
  // appended in key order, the common way of writing a table, cost a
  // comparison each.
  bool PutRowsInKeyOrder() {
    const PxKeyEncoder key = [this](const std::vector<TableValue>& values, std::string& out) { KeyBytes(values, out); };
    const bool whole = !keyOrderKnown_ || rewrite_;
    keyOrderKnown_ = false;
    if (RowsInKeyOrder(*this, whole, diskRows_, updated_, key)) return false;
    // Rows appended out of order among themselves, all after the file's
    // last (a compartment's rows, written as its records come): only they
    // move, and the file takes them in place as rows appended in order.
    if (!rewrite_ && SortAppendedRowsByKey(*this, diskRows_, key) && RowsInKeyOrder(*this, whole, diskRows_, updated_, key))
      return false;
    SortRowsByKey(*this, key);
    // The rows no longer stand where the file has them: only a whole write
    // puts them there, also when this one fails.
    rewrite_ = true;
    return true;
  }

  // After a flush: the .PX for the blocks as the flush left them (an
  // encrypted table got its index where it was written whole).
  void KeepPrimaryIndex() {
    if (PrimaryKey.empty()) return;
    keyOrderKnown_ = true;
    // The blocks of the last index, taken over: a return before they are
    // found again leaves none to trust.
    std::vector<int64_t> changed, knownIds;
    std::vector<PxBlockEntry> known;
    changed.swap(keysChanged_);
    knownIds.swap(firstIds_);
    known.swap(indexBlocks_);
    std::sort(changed.begin(), changed.end());
    if (!Password.empty()) return;
    char head[0x58];
    if (!ReadAt(0, head, sizeof head)) {
      indexHead_.clear();
      RefreshPrimaryIndex(Path);
      return;
    }
    std::vector<std::pair<uint32_t, size_t>> chain;
    if (chainHead_ == std::string_view(head, sizeof head)) {
      chain = chainCache_;
    } else if (chainHead_.empty()) {
      // Written whole: full blocks from the first, in order.
      const size_t recordSize = GetLE(head, 2);
      const size_t blockSize = size_t(static_cast<unsigned char>(head[5])) * 0x400;
      const size_t perBlock = recordSize > 0 && blockSize > 6 ? (blockSize - 6) / recordSize : 0;
      for (size_t first = 0, b = 1; perBlock > 0 && first < Rows.size(); first += perBlock, ++b)
        chain.emplace_back(uint32_t(b), std::min(perBlock, Rows.size() - first));
    } else {
      indexHead_.clear();
      RefreshPrimaryIndex(Path);
      return;
    }
    std::vector<PxBlockEntry> blocks;
    std::vector<int64_t> ids;
    blocks.reserve(chain.size());
    ids.reserve(chain.size());
    size_t first = 0;
    for (const auto& [block, n] : chain) {
      if (n == 0) continue;
      if (first >= Rows.size()) break;
      const TableRow& row = *Rows[first];
      // A block led by the row that led it at the last flush, its values
      // unchanged since, keeps the key found then: encoding the first key
      // of every block at every flush cost more than the rest of a post.
      const size_t k = blocks.size();
      blocks.push_back({block, uint32_t(n), {}});
      if (k < known.size() && knownIds[k] == row.Id && !std::binary_search(changed.begin(), changed.end(), row.Id))
        blocks.back().FirstKey = known[k].FirstKey;
      else
        KeyBytes(row.Values, blocks.back().FirstKey);
      ids.push_back(row.Id);
      first += n;
    }
    // A flush that left every block's first key and count (a row changed
    // outside the key, a row posted with the values it had) would write the
    // index this store last wrote: while the file is still that one, it stays.
    const bool same = IndexOnDiskIs(head, blocks, known);
    if (!same) {
      indexHead_.clear();
      WritePrimaryIndex(Path, head, key_, blocks);
    }
    indexBlocks_ = std::move(blocks);
    firstIds_ = std::move(ids);
    if (same) return;
    struct stat st {};
    if (::stat(PrimaryIndexPath(Path).c_str(), &st) != 0) return;
    indexHead_.assign(head, sizeof head);
    indexStat_ = st;
  }

  bool IndexOnDiskIs(const char* head, const std::vector<PxBlockEntry>& blocks,
                     const std::vector<PxBlockEntry>& known) const {
    if (indexHead_.empty() || indexHead_ != std::string_view(head, 0x58) || known.size() != blocks.size())
      return false;
    for (size_t i = 0; i < blocks.size(); ++i)
      if (blocks[i].Block != known[i].Block || blocks[i].Records != known[i].Records ||
          blocks[i].FirstKey != known[i].FirstKey)
        return false;
    struct stat st {};
    if (::stat(PrimaryIndexPath(Path).c_str(), &st) != 0) return false;
    return st.st_dev == indexStat_.st_dev && st.st_ino == indexStat_.st_ino && st.st_size == indexStat_.st_size &&
           st.st_mtim.tv_sec == indexStat_.st_mtim.tv_sec && st.st_mtim.tv_nsec == indexStat_.st_mtim.tv_nsec &&
           st.st_ctim.tv_sec == indexStat_.st_ctim.tv_sec && st.st_ctim.tv_nsec == indexStat_.st_ctim.tv_nsec;
  }

  // What the file held when the savepoint began: the file now with every
  // replaced range put back and the appended tail cut off.
  std::string OriginalBytes() {
    std::string bytes;
    std::FILE* f = std::fopen(Path.c_str(), "rb");
    if (f) {
      std::fseek(f, 0, SEEK_END);
      const long size = std::ftell(f);
      std::fseek(f, 0, SEEK_SET);
      bytes.resize(size_t(std::max(0L, size)));
      if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
      std::fclose(f);
    }
    if (bytes.empty()) RaiseDatabaseError(fmt::format("Tabulku {} nelze zapsat v transakci: soubor nelze přečíst.", Path));
    for (auto it = save_.Undo.rbegin(); it != save_.Undo.rend(); ++it) {
      if (bytes.size() < it->first + it->second.size()) bytes.resize(it->first + it->second.size());
      std::memcpy(bytes.data() + it->first, it->second.data(), it->second.size());
    }
    bytes.resize(size_t(save_.Size));
    return bytes;
  }

  // Writes bytes at an offset of the open file, remembering inside a
  // savepoint what they replace; known: the bytes the file holds there, when
  // the caller has read them already. The store's own reads and writes go to
  // the descriptor by offset: a post costs a few system calls, not a seek
  // and a flush for every piece.
  bool WriteAt(uint64_t offset, const char* data, size_t length, const char* known = nullptr) {
    const bool saving = save_.Active && !save_.Whole && offset < save_.Size;
    if (saving || offset < flushSize_) {
      const uint64_t end = std::max(saving ? save_.Size : 0, flushSize_);
      const size_t keep = size_t(std::min<uint64_t>(length, end - offset));
      std::string old(keep, '\0');
      if (known) old.assign(known, keep);
      else if (!ReadAt(offset, old.data(), keep)) return false;
      if (saving) {
        // On disk before the file changes: a program that dies in the
        // commit leaves the journal to put it back.
        if (FolderJournal* journal = Db ? Db->WriteJournal() : nullptr) journal->NoteRange(Path, offset, old);
        save_.Undo.emplace_back(offset, old);
      }
      if (offset < flushSize_) flushUndo_.emplace_back(offset, std::move(old));
    }
    save_.Touched = true;
    const bool ok = ::pwrite(fileno(fp_), data, length, off_t(offset)) == ssize_t(length);
    if (ok) written_ = std::max(written_, offset + length);
    // Tests end the program between two writes of a commit here.
    if (ok && saving && JournalWriteHooked()) JournalWriteMade();
    return ok;
  }

  // A write in place that fails part-way (a full disk, a quota) puts back
  // what it had written, so the file stays the old table: the bytes it
  // replaced are kept until it ends and the file is cut back to its size.
  bool WriteInPlaceWhole() {
    char head[0x58];
    if (!ReadAt(0, head, sizeof head)) return false;
    // After a write in place of ours the header is the one it left, and the
    // file's size is known without asking.
    if (chainHead_.empty() || chainHead_ != std::string_view(head, sizeof head)) {
      struct stat st {};
      if (::fstat(fileno(fp_), &st) != 0) return false;
      knownSize_ = uint64_t(st.st_size);
    }
    flushSize_ = knownSize_;
    flushUndo_.clear();
    written_ = 0;
    try {
      const bool done = WriteInPlace(head);
      if (done) knownSize_ = std::max(knownSize_, written_);
      flushSize_ = 0;
      flushUndo_.clear();
      return done;
    } catch (const EDatabaseError&) {
      bool ok = true;
      for (auto it = flushUndo_.rbegin(); ok && it != flushUndo_.rend(); ++it)
        ok = ::pwrite(fileno(fp_), it->second.data(), it->second.size(), off_t(it->first)) == ssize_t(it->second.size());
      ok = ::ftruncate(fileno(fp_), off_t(flushSize_)) == 0 && ok;
      chainHead_.clear();
      flushSize_ = 0;
      flushUndo_.clear();
      if (!ok)
        RaiseDatabaseError(fmt::format("Tabulku {} nelze zapsat a nepodařilo se ji vrátit do předchozího stavu: {}", Path,
                                       std::strerror(errno)));
      throw;
    }
  }

  bool ReadAt(uint64_t offset, char* data, size_t length) {
    return ::pread(fileno(fp_), data, length, off_t(offset)) == ssize_t(length);
  }

  // The changes written into the file as it stands (head: its header as
  // read); false (nothing written) when its header does not describe the
  // rows as they were read, so the caller writes the file whole instead.
  bool WriteInPlace(char* head) {
    // The chain cached is taken over (not copied: it grows with the table)
    // and left again only by a write that succeeds.
    const bool cached = !chainHead_.empty() && chainHead_ == std::string_view(head, 0x58);
    chainHead_.clear();
    std::vector<std::pair<uint32_t, size_t>> chain;  // block, rows in it
    if (cached && diskRows_ > 0) chain = std::move(chainCache_);
    chainCache_.clear();
    char oldHead[0x58];
    std::memcpy(oldHead, head, sizeof oldHead);
    const int recordSize = int(GetLE(head, 2));
    const uint64_t headerSize = GetLE(head + 2, 2);
    const uint64_t blockSize = uint64_t(static_cast<unsigned char>(head[5])) * 0x400;
    const uint32_t numRecords = GetLE(head + 6, 4);
    const uint32_t fileBlocks = GetLE(head + 12, 2);
    const uint32_t lastBlock = GetLE(head + 16, 2);
    if (recordSize != doc_->px_head->px_recordsize || blockSize <= 6 || uint64_t(recordSize) > blockSize - 6 ||
        numRecords != diskRows_)
      return false;
    const size_t perBlock = size_t((blockSize - 6) / uint64_t(recordSize));
    auto blockAt = [&](uint32_t block) { return headerSize + uint64_t(block - 1) * blockSize; };
    // Where each row on disk stands: the blocks in their chain's order.
    size_t chained = 0;
    if (diskRows_ > 0 && cached) {
      if (chain.empty() || chain.back().first != lastBlock) return false;
    } else if (diskRows_ > 0) {
      chain.clear();
      for (uint32_t b = GetLE(head + 14, 2); b != 0 && chain.size() <= fileBlocks; ) {
        char bh[6];
        if (b > fileBlocks || !ReadAt(blockAt(b), bh, 6)) return false;
        const int used = int16_t(GetLE(bh + 4, 2));
        const size_t n = used < 0 ? 0 : size_t(used / recordSize + 1);
        chain.emplace_back(b, n);
        chained += n;
        b = GetLE(bh, 2);
      }
      if (chained != diskRows_ || chain.empty() || chain.back().first != lastBlock) return false;
    }
    const size_t added = Rows.size() - diskRows_;
    const size_t inLast = chain.empty() ? 0 : chain.back().second;
    const size_t intoLast = lastBlock != 0 ? std::min(perBlock - std::min(perBlock, inLast), added) : 0;
    const size_t newBlocks = (added - intoLast + perBlock - 1) / perBlock;
    if (uint64_t(fileBlocks) + newBlocks > 0xFFFF) return false;
    bool ok = true;
    if (!updated_.empty()) {
      size_t first = 0, c = 0;
      for (uint32_t pos : updated_) {
        while (c < chain.size() && pos >= first + chain[c].second) first += chain[c++].second;
        if (c == chain.size()) return false;
        EncodeRow(*Rows[pos]);
        ok = ok && WriteAt(blockAt(chain[c].first) + 6 + uint64_t(pos - first) * uint64_t(recordSize), raw_.data(), raw_.size());
      }
    }
    uint32_t blocks = fileBlocks;
    const uint32_t tail = lastBlock;
    if (ok && added > 0) {
      size_t next = diskRows_ + intoLast;
      const size_t inTail = inLast + intoLast;
      // New blocks at the end first, for the rows the last block has no
      // room for.
      if (newBlocks > 0) {
        std::string bytes(newBlocks * size_t(blockSize), '\0');
        for (size_t k = 0; k < newBlocks; ++k) {
          char* block = bytes.data() + k * size_t(blockSize);
          const uint32_t number = fileBlocks + 1 + uint32_t(k);
          const size_t n = std::min(perBlock, Rows.size() - next);
          PutLE(block, 2, k + 1 < newBlocks ? number + 1 : 0);
          PutLE(block + 2, 2, k == 0 ? tail : number - 1);
          PutLE(block + 4, 2, uint32_t((n - 1) * size_t(recordSize)));
          for (size_t i = 0; i < n; ++i, ++next) {
            EncodeRow(*Rows[next]);
            std::memcpy(block + 6 + i * size_t(recordSize), raw_.data(), raw_.size());
          }
        }
        ok = WriteAt(blockAt(fileBlocks + 1), bytes.data(), bytes.size());
        blocks = fileBlocks + uint32_t(newBlocks);
      }
      // The old last block in one write: the rows going into its free
      // places, its link to the new blocks and its count of rows.
      if (ok && tail != 0) {
        const size_t span = 6 + (intoLast > 0 ? inTail * size_t(recordSize) : 0);
        std::string old(span, '\0');
        ok = ReadAt(blockAt(tail), old.data(), span);
        if (ok) {
          std::string bytes = old;
          if (newBlocks > 0) PutLE(bytes.data(), 2, fileBlocks + 1);
          PutLE(bytes.data() + 4, 2, uint32_t((inTail - 1) * size_t(recordSize)));
          for (size_t i = 0; i < intoLast; ++i) {
            EncodeRow(*Rows[diskRows_ + i]);
            std::memcpy(bytes.data() + 6 + (inLast + i) * size_t(recordSize), raw_.data(), raw_.size());
          }
          ok = WriteAt(blockAt(tail), bytes.data(), span, old.data());
        }
      }
      if (tail != 0) {
        if (chain.empty()) chain.emplace_back(tail, inTail);
        else chain.back().second = inTail;
      }
      for (size_t k = 0, rest = added - intoLast; k < newBlocks; ++k, rest -= std::min(perBlock, rest))
        chain.emplace_back(fileBlocks + 1 + uint32_t(k), std::min(perBlock, rest));
      if (ok && newBlocks > 0) {
        if (tail == 0) PutLE(head + 14, 2, fileBlocks + 1);
        PutLE(head + 10, 2, blocks);
        PutLE(head + 12, 2, blocks);
        PutLE(head + 16, 2, blocks);
        if (GetLE(head + 58, 2) < blocks) PutLE(head + 58, 2, blocks);
      }
      PutLE(head + 6, 4, uint32_t(Rows.size()));
      // The header only once the rows it counts are in the file.
      ok = ok && WriteAt(0, head, 0x58, oldHead);
    }
    if (!ok) {
      const std::string why = std::strerror(errno);
      RaiseDatabaseError(fmt::format("Tabulku {} nelze zapsat: {}", Path, why));
    }
    chainHead_.assign(head, 0x58);
    chainCache_ = std::move(chain);
    return true;
  }

  // The whole table into a new file beside the old one, renamed over it:
  // the old header kept (block size, name, code page) with the blocks laid
  // out anew; an encrypted table through pxlib, which encrypts the blocks.
  void RewriteWhole() {
    chainHead_.clear();
    if (save_.Active && !save_.Whole) {
      save_.Bytes = OriginalBytes();
      if (FolderJournal* journal = Db ? Db->WriteJournal() : nullptr) journal->NoteWhole(Path, save_.Bytes);
      save_.Whole = true;
      save_.Undo.clear();
    }
    if (!Password.empty()) {
      std::vector<std::vector<TableValue>> rows;
      rows.reserve(Rows.size());
      for (auto& r : Rows) rows.push_back(r->Values);
      CloseDoc();
      try {
        WriteParadoxFile(Path, Defs, int(PrimaryKey.size()), rows, Password, CodePageNumber);
      } catch (...) {
        OpenDoc();
        throw;
      }
      save_.Touched = true;
      OpenDoc();
      return;
    }
    const int recordSize = doc_->px_head->px_recordsize;
    const size_t headerSize = size_t(doc_->px_head->px_headersize);
    std::string header(headerSize, '\0');
    if (!ReadAt(0, header.data(), headerSize))
      RaiseDatabaseError(fmt::format("Tabulku {} nelze zapsat: hlavičku souboru nelze přečíst.", Path));
    std::string records;
    records.reserve(Rows.size() * size_t(recordSize));
    for (auto& r : Rows) {
      EncodeRow(*r);
      records.append(raw_.data(), raw_.size());
    }
    std::string blocks, why;
    if (!LayOutBlocks(header.data(), headerSize, recordSize, Rows.size(), records, blocks, why))
      RaiseDatabaseError(fmt::format("Tabulku {} nelze zapsat: {}", Path, why));
    CloseDoc();
    why = ReplaceFile(header.data(), header.size(), blocks);
    if (why.empty()) save_.Touched = true;
    if (why.empty() && save_.Active && JournalWriteHooked()) JournalWriteMade();
    OpenDoc();
    if (!why.empty()) RaiseDatabaseError(fmt::format("Tabulku {} nelze zapsat: {}", Path, why));
  }

  // The file replaced by the bytes given, written beside it first; answers
  // why it could not be (the old file then untouched), empty when done.
  std::string ReplaceFile(const char* head, size_t headLength, const std::string& rest) const {
    const std::string temp = Path + ".~new";
    std::string why;
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return std::strerror(errno);
    bool ok = std::fwrite(head, 1, headLength, out) == headLength;
    ok = ok && std::fwrite(rest.data(), 1, rest.size(), out) == rest.size();
    ok = std::fflush(out) == 0 && ok;
    if (!ok) why = std::strerror(errno);
    ok = std::fclose(out) == 0 && ok;
    if (!ok && why.empty()) why = std::strerror(errno);
    std::error_code ec;
    if (ok) fs::rename(temp, Path, ec);
    if (!ok || ec) {
      if (why.empty()) why = ec.message();
      fs::remove(temp, ec);
      return why;
    }
    return {};
  }

  struct Savepoint {
    bool Active = false;
    uintmax_t Size = 0;  // of the file when it began
    std::vector<std::pair<uint64_t, std::string>> Undo;  // offset, bytes replaced
    bool Touched = false;  // the file was written since it began
    bool Whole = false;  // then Bytes holds the file
    std::string Bytes;
  };

  pxdoc_t* doc_ = nullptr;
  FILE* fp_ = nullptr;
  std::string lastError_;
  CodePage page_ = CodePage::Win1250;
  std::vector<char> pxTypes_;
  std::vector<int> decimals_;  // of BCD fields
  std::vector<int> offsets_;
  std::vector<int> lens_;
  std::vector<char> raw_;
  // The first diskRows_ rows are in the file in this order; the changed
  // ones among them are in updated_. rewrite_: rows left the table.
  size_t diskRows_ = 0;
  // The blocks' chain as the last write in place left it, with the header
  // it wrote: a table written compartment by compartment would otherwise
  // read every block's header at each write. Any other header (a rollback,
  // another writer) walks the chain again.
  std::string chainHead_;
  std::vector<std::pair<uint32_t, size_t>> chainCache_;
  std::set<uint32_t> updated_;
  // While a write in place runs: the file's size before it and the bytes
  // it replaced.
  uint64_t flushSize_ = 0;
  std::vector<std::pair<uint64_t, std::string>> flushUndo_;
  // The file's size after the last write in place (valid while chainHead_
  // is the header it left), and the end of what the running one wrote.
  uint64_t knownSize_ = 0;
  uint64_t written_ = 0;
  // No field of a type the store cannot write (memos, BCD); every post asks.
  bool writable_ = false;
  bool hasMemo_ = false;
  bool hasBcd_ = false;
  ParadoxMemoFile memo_;
  // Of the last read: memos that could not be read (with why, for the
  // message), and dates outside the calendar, each read as empty.
  mutable size_t unreadMemos_ = 0;
  mutable std::string memoWhy_;
  mutable size_t outOfCalendar_ = 0;
  bool rewrite_ = false;
  Savepoint save_;
  // The key fields in the file's form; why their index cannot be kept
  // (writes are then refused); whether the rows on disk are known to be in
  // key order (checked whole once after each read).
  PxKeyShape key_;
  std::string keyProblem_;
  bool keyOrderKnown_ = false;
  std::vector<char> keyRaw_;
  // The blocks the last flush found, with the identity of each one's first
  // row, and the rows whose values changed since (their keys may have).
  std::vector<PxBlockEntry> indexBlocks_;
  std::vector<int64_t> firstIds_;
  std::vector<int64_t> keysChanged_;
  // The index on disk when it is the one written for indexBlocks_ and this
  // table header: the file as it was left (another writer of the index, a
  // rollback, makes it another file). Empty head: none known.
  std::string indexHead_;
  struct stat indexStat_ {};
};

}  // namespace

std::shared_ptr<TableStore> OpenParadoxStore(const std::string& path, bool readOnly) {
  // A transaction a dead program left unfinished in the folder is undone
  // before any of its tables is read.
  RecoverFolderOf(path);
  auto s = std::make_shared<ParadoxStore>();
  s->Path = path;
  s->Name = fs::path(path).filename().string();
  s->Kind = TableKind::Paradox;
  s->ReadOnly = readOnly;
  s->OpenDoc();
  s->ReadAll();
  return s;
}

void WriteParadoxFile(const std::string& path, const FieldDefs& defs, int keyFields,
                      const std::vector<std::vector<TableValue>>& rows, const std::string& password, int codePage) {
  static PxBoot boot;
  const CodePage page = PageOf(codePage);
  std::vector<char> types(defs.size());
  std::vector<int> lens(defs.size());
  for (size_t i = 0; i < defs.size(); ++i) {
    std::string why;
    if (!PxTypeOf(defs[i], types[i], lens[i], why))
      RaiseDatabaseError(fmt::format("Tabulku {} nelze vytvořit: {}.", path, why));
    if (defs[i].Name.empty() || Utf8ToCodePage(defs[i].Name, page).size() > 25)
      RaiseDatabaseError(fmt::format("Tabulku {} nelze vytvořit: jméno pole \"{}\" musí mít 1 až 25 znaků.", path, defs[i].Name));
  }
  if (keyFields < 0 || size_t(keyFields) > defs.size())
    RaiseDatabaseError(fmt::format("Tabulku {} nelze vytvořit: klíč má víc polí ({}) než tabulka.", path, keyFields));
  PxKeyShape key;
  key.Types.assign(types.begin(), types.begin() + keyFields);
  key.Lens.assign(lens.begin(), lens.begin() + keyFields);
  if (const std::string why = UnindexableKey(key, defs); !why.empty())
    RaiseDatabaseError(fmt::format("Tabulku {} nelze vytvořit: {}.", path, why));
  const std::string temp = path + ".~new";
  std::string lastError;
  // pxlib seeks back and forth for nearly every byte it writes; on a file
  // each of those is a system call. The table is built in memory and goes
  // to disk in one write. The buffer holds any layout of blocks: at worst a
  // block wastes almost half of itself.
  int recordBytes = 0;
  for (int l : lens) recordBytes += l;
  const size_t capacity = (password.empty() ? 0 : rows.size() * size_t(recordBytes) * 2) + (size_t(1) << 20);
  std::vector<char> memory(capacity);
  // The stream writes into the buffer above until it is closed: a value
  // refused part-way must not leave it open over the freed buffer, where
  // the next flush of every stream would write.
  struct StreamGuard {
    FILE* fp = nullptr;
    pxdoc_t* doc = nullptr;
    ~StreamGuard() { Close(); }
    void Close() {
      if (doc) {
        PX_close(doc);
        PX_delete(doc);
        doc = nullptr;
      }
      if (fp) {
        std::fclose(fp);
        fp = nullptr;
      }
    }
  } guard;
  FILE* fp = guard.fp = fmemopen(memory.data(), memory.size(), "w+b");
  if (!fp) RaiseDatabaseError(fmt::format("Tabulku {} nelze vytvořit: {}", path, std::strerror(errno)));
  pxdoc_t* doc = guard.doc = PX_new3(ErrorHandler, nullptr, nullptr, nullptr, &lastError);
  if (!doc) RaiseDatabaseError(fmt::format("Tabulku {} nelze vytvořit: knihovna pxlib nemá paměť.", path));
  // pxlib takes the field array and frees it with the document.
  auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * defs.size(), "fields"));
  for (size_t i = 0; i < defs.size(); ++i) {
    fields[i].px_fname = PX_strdup(doc, Utf8ToCodePage(defs[i].Name, page).c_str());
    fields[i].px_ftype = types[i];
    fields[i].px_flen = lens[i];
    fields[i].px_fdc = types[i] == pxfBCD ? defs[i].Decimals : 0;
  }
  bool ok = PX_create_fp(doc, fields, int(defs.size()), fp, keyFields > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) >= 0;
  if (ok) {
    PX_set_value(doc, "numprimkeys", float(keyFields));
    PX_set_value(doc, "codepage", float(codePage));
    const std::string tableName = fs::path(path).stem().string();
    PX_set_tablename(doc, tableName.c_str());
    if (!password.empty()) PX_set_parameter(doc, "password", password.c_str());
  }
  int recordSize = 0;
  for (int l : lens) recordSize += l;
  bool tooLong = false;
  std::vector<char> raw(static_cast<size_t>(recordSize));
  // pxlib rewrites the whole header for every record it puts; a table of
  // many rows would take seconds. Unless the blocks must be encrypted,
  // pxlib writes only the header and the data blocks are laid out here as
  // pxlib lays them out: full blocks in order, each linked to its
  // neighbours.
  const bool direct = password.empty();
  std::string records;
  records.reserve(rows.size() * size_t(recordSize));
  for (size_t r = 0; ok && r < rows.size(); ++r) {
    std::vector<TableValue> values(defs.size());
    for (size_t i = 0; i < defs.size(); ++i) {
      values[i] = i < rows[r].size() ? ConvertForField(defs[i], rows[r][i], path) : TableValue{};
      if (types[i] == pxfMemoBLOb) continue;
      if (auto* text = std::get_if<TableText>(&values[i]); text && int(Utf8ToCodePage(*text, page).size()) > lens[i]) {
        lastError = fmt::format("text \"{}\" je delší než pole {} ({} znaků)", *text, defs[i].Name, lens[i]);
        ok = false;
        tooLong = true;
      }
    }
    EncodeRecord(types, lens, values, page, raw);
    // BCD numbers, and memos short enough to stand wholly in the record: a
    // whole table is not written with a memo file here, so a longer memo
    // refuses the write rather than losing its text.
    for (size_t i = 0, at = 0; ok && i < defs.size(); at += size_t(lens[i]), ++i) {
      auto* u = reinterpret_cast<unsigned char*>(raw.data() + at);
      if (types[i] == pxfBCD) {
        if (auto* d = std::get_if<double>(&values[i]); d && !EncodeBcd(*d, defs[i].Decimals, u)) {
          lastError = fmt::format("číslo {} se nevejde do pole {}", ValueToText(values[i]), defs[i].Name);
          ok = false;
          tooLong = true;
        }
      } else if (types[i] == pxfMemoBLOb) {
        if (auto* text = std::get_if<TableText>(&values[i])) {
          const std::string bytes = Utf8ToCodePage(*text, page);
          if (bytes.size() > size_t(lens[i] - 10)) {
            lastError = fmt::format("poznámka \"{}\" v poli {} je delší než {} znaků, které pole drží v záznamu, a "
                                    "tabulka se tu celá zapisuje bez souboru poznámek",
                                    *text, defs[i].Name, lens[i] - 10);
            ok = false;
            tooLong = true;
          } else {
            std::memcpy(u, bytes.data(), bytes.size());
            PutLE(raw.data() + at + size_t(lens[i]) - 6, 4, uint32_t(bytes.size()));
          }
        }
      }
    }
    records.append(raw.data(), raw.size());
  }
  // A keyed table holds its records in key order.
  if (ok && keyFields > 0) SortRecordsByKey(records, size_t(recordSize), key.Length());
  for (size_t r = 0; ok && !direct && r < rows.size(); ++r)
    if (PX_put_recordn(doc, records.data() + r * size_t(recordSize), int(r)) < 0) ok = false;
  if (ok) px_flush(doc, doc->px_stream);
  PX_close(doc);
  PX_delete(doc);
  guard.doc = nullptr;
  ok = std::fflush(fp) == 0 && ok;
  long length = -1;
  if (ok && std::fseek(fp, 0, SEEK_END) == 0) length = std::ftell(fp);
  guard.Close();
  if (ok && (length <= 0 || size_t(length) >= memory.size())) {
    lastError = "tabulka se nevešla do paměti, v níž se skládá";
    ok = false;
  }
  std::string blocks;
  if (ok && direct) ok = LayOutBlocks(memory.data(), size_t(length), recordSize, rows.size(), records, blocks, lastError);
  if (ok) {
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) {
      lastError = std::strerror(errno);
      ok = false;
    } else {
      ok = std::fwrite(memory.data(), 1, size_t(length), out) == size_t(length);
      ok = ok && std::fwrite(blocks.data(), 1, blocks.size(), out) == blocks.size();
      ok = std::fflush(out) == 0 && ok;
      if (!ok) lastError = std::strerror(errno);
      ok = std::fclose(out) == 0 && ok;
    }
  }
  std::error_code ec;
  if (ok) fs::rename(temp, path, ec);
  if (!ok || ec) {
    fs::remove(temp, ec);
    if (tooLong) throw EFieldValueError(fmt::format("Tabulku {} nelze zapsat: {}", path, lastError));
    RaiseDatabaseError(fmt::format("Tabulku {} nelze zapsat: {}", path, lastError.empty() ? ec.message() : lastError));
  }
  if (keyFields == 0) {
    RemoveStalePrimaryIndex(path);
    return;
  }
  // The blocks are full from the first, in order, as laid out above or as
  // pxlib put them.
  const size_t blockSize = size_t(static_cast<unsigned char>(memory[5])) * 0x400;
  const size_t perBlock = blockSize > 6 && recordSize > 0 ? (blockSize - 6) / size_t(recordSize) : 0;
  WritePrimaryIndex(path, memory.data(), key,
                    FullBlockEntries(records.data(), rows.size(), size_t(recordSize), perBlock, key.Length()));
}

void CreateParadoxFile(const std::string& path, const FieldDefs& defs, int keyFields) {
  WriteParadoxFile(path, defs, keyFields, {});
}

FieldType ParadoxFieldType(char pxType) {
  switch (pxType) {
    case pxfAlpha: return FieldType::String;
    case pxfDate: return FieldType::Date;
    case pxfShort: return FieldType::SmallInt;
    case pxfLong: return FieldType::Integer;
    case pxfAutoInc: return FieldType::AutoInc;
    case pxfCurrency: return FieldType::Currency;
    case pxfNumber: return FieldType::Float;
    case pxfLogical: return FieldType::Boolean;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb: return FieldType::Memo;
    case pxfBLOb:
    case pxfOLE:
    case pxfGraphic:
    case pxfBytes: return FieldType::Blob;
    case pxfTime: return FieldType::Time;
    case pxfTimestamp: return FieldType::DateTime;
    case pxfBCD: return FieldType::Bcd;
    default: return FieldType::Unknown;
  }
}

}  // namespace sulka
