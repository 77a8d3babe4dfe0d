// Paradox tables through pxlib. pxlib's own encodings stay off: texts come
// and go as the file's bytes and we convert code page 1250 (or 852, when the
// header says so) ourselves, so a text longer than its field is refused
// before pxlib could store it cut or empty.

// pxlib's header declares C functions without saying so to C++.
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "core/base/codepage.h"
#include "tables/database.h"
#include "tables/errors.h"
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
    default:
      why = fmt::format("pole {} typu {} tabulka Paradoxu tu neumí", def.Name, FieldTypeName(def.Type));
      return false;
  }
}

CodePage PageOf(int number) { return number == 852 ? CodePage::Cp852 : CodePage::Win1250; }

constexpr double kMsPerDay = 86400000.0;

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
    const TableValue& v = i < values.size() ? values[i] : TableValue{};
    if (IsNull(v)) continue;
    auto putBE = [&](uint64_t bits, int n) {
      for (int k = n - 1; k >= 0; --k, bits >>= 8) u[k] = static_cast<unsigned char>(bits & 0xFF);
    };
    switch (types[i]) {
      case pxfAlpha: {
        const std::string bytes = Utf8ToCodePage(std::get<std::string>(v), page);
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
        const std::string& b = std::get<std::string>(v);
        std::memcpy(u, b.data(), std::min(b.size(), size_t(len)));
        break;
      }
      default: break;  // memos and BCD are not written here
    }
  }
}

// A read-only pxlib document over a copy of a table file in memory; no
// document when the copy cannot be made (the caller reads the file).
class MemoryDoc {
 public:
  MemoryDoc(const std::string& path, std::string& lastError) {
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
    if (bytes_.empty()) return;
    fp_ = fmemopen(bytes_.data(), bytes_.size(), "rb");
    if (!fp_) return;
    doc_ = PX_new3(ErrorHandler, nullptr, nullptr, nullptr, &lastError);
    if (!doc_ || PX_open_fp(doc_, fp_) < 0) Release();
  }
  ~MemoryDoc() { Release(); }
  MemoryDoc(const MemoryDoc&) = delete;
  MemoryDoc& operator=(const MemoryDoc&) = delete;
  pxdoc_t* Doc() const { return doc_; }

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
  std::vector<char> bytes_;
  std::FILE* fp_ = nullptr;
  pxdoc_t* doc_ = nullptr;
};

class ParadoxStore : public TableStore {
 public:
  ~ParadoxStore() override { CloseDoc(); }

  void OpenDoc() {
    static PxBoot boot;
    const bool write = !ReadOnly;
    fp_ = std::fopen(Path.c_str(), write ? "r+b" : "rb");
    if (!fp_ && write && errno == EACCES) {
      ReadOnly = true;
      fp_ = std::fopen(Path.c_str(), "rb");
    }
    if (!fp_) RaiseDatabaseError(fmt::format("Tabulku {} nelze otevřít: {}", Path, std::strerror(errno)));
    lastError_.clear();
    doc_ = PX_new3(ErrorHandler, nullptr, nullptr, nullptr, &lastError_);
    if (!doc_ || PX_open_fp(doc_, fp_) < 0) {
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
    if (h->px_encryption != 0) {
      Password.clear();
      for (const std::string& pw : TablePasswords())
        if (static_cast<uint32_t>(px_passwd_checksum(pw.c_str())) == static_cast<uint32_t>(h->px_encryption)) Password = pw;
      if (Password.empty()) {
        CloseDoc();
        RaiseDatabaseError(fmt::format("Tabulka {} je chráněná heslem a žádné zaregistrované heslo k ní nepatří.", Path));
      }
    }
    CodePageNumber = h->px_doscodepage == 852 ? 852 : 1250;
    page_ = PageOf(CodePageNumber);
    const std::string mb = fs::path(Path).replace_extension(".MB").string();
    if (fs::exists(mb, ec)) PX_set_blob_file(doc_, mb.c_str());
  }

  void CloseDoc() {
    putSinceOpen_ = false;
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
    for (int i = 0; i < h->px_numfields; ++i) {
      const pxfield_t& f = h->px_fields[i];
      FieldDef def;
      def.Name = CodePageToUtf8(f.px_fname ? f.px_fname : "", page_);
      def.Type = ParadoxFieldType(f.px_ftype);
      def.Size = def.Type == FieldType::String || def.Type == FieldType::Memo || def.Type == FieldType::Blob ? f.px_flen : 0;
      def.Decimals = f.px_fdc;
      Defs.push_back(def);
      pxTypes_.push_back(f.px_ftype);
    }
    PrimaryKey.clear();
    for (int i = 0; i < h->px_primarykeyfields && i < h->px_numfields; ++i) PrimaryKey.push_back(i);
    offsets_.clear();
    lens_.clear();
    int offset = 0;
    for (int i = 0; i < h->px_numfields; ++i) {
      offsets_.push_back(offset);
      lens_.push_back(h->px_fields[i].px_flen);
      offset += h->px_fields[i].px_flen;
    }
    ClearRows();
    const int n = PX_get_num_records(doc_);
    Rows.reserve(size_t(std::max(0, n)));
    std::vector<char> raw(size_t(std::max(1, h->px_recordsize)));
    // pxlib seeks for every record; over the file each seek is a system
    // call. The records are read from a copy of the file in memory.
    MemoryDoc memory(Path, lastError_);
    pxdoc_t* source = memory.Doc() ? memory.Doc() : doc_;
    for (int r = 0; r < n; ++r) {
      if (!PX_get_record(source, r, raw.data())) {
        const std::string why = lastError_;
        ClearRows();
        RaiseDatabaseError(fmt::format("Tabulku {} nelze přečíst, záznam {}: {}", Path, r + 1, why));
      }
      std::vector<TableValue> row(Defs.size());
      for (size_t i = 0; i < Defs.size(); ++i) row[i] = Decode(i, raw.data() + offsets_[i], h->px_fields[i].px_flen);
      AddRow(std::move(row));
    }
    BumpAll();
    RebuildKeyIndex();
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
        if (pxTypes_[field] == pxfDate) return i > 0 ? TableValue(TableDate::FromSerial(i)) : TableValue{};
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
        if (pxTypes_[field] == pxfTimestamp) return TableDateTime{d / kMsPerDay};
        return d;
      }
      case pxfLogical:
        if (u[0] == 0) return {};
        return (u[0] & 0x7F) != 0;
      case pxfBytes:
        if (allZero()) return {};
        return std::string(p, size_t(len));
      case pxfBCD: {
        char* text = nullptr;
        if (PX_get_data_bcd(doc_, const_cast<unsigned char*>(u), len, &text) > 0 && text) {
          double d = 0;
          const bool ok = std::sscanf(text, "%lf", &d) == 1;
          doc_->free(doc_, text);
          if (ok) return d;
        }
        return {};
      }
      case pxfMemoBLOb:
      case pxfFmtMemoBLOb:
      case pxfBLOb:
      case pxfOLE:
      case pxfGraphic: {
        char* data = nullptr;
        int mod = 0, size = 0;
        if (!doc_->px_blob || PX_get_data_blob(doc_, p, len, &mod, &size, &data) <= 0 || !data) {
          // A memo's first bytes stand in the record itself.
          size_t n = 0;
          const int inRecord = len > 10 ? len - 10 : 0;
          while (n < size_t(inRecord) && p[n]) ++n;
          return n ? TableValue(CodePageToUtf8(std::string_view(p, n), page_)) : TableValue{};
        }
        std::string bytes(data, size_t(size));
        doc_->free(doc_, data);
        if (pxTypes_[field] == pxfBLOb || pxTypes_[field] == pxfOLE || pxTypes_[field] == pxfGraphic) return bytes;
        const size_t nul = bytes.find('\0');
        if (nul != std::string::npos) bytes.resize(nul);
        return bytes.empty() ? TableValue{} : TableValue(CodePageToUtf8(bytes, page_));
      }
      default: return {};
    }
  }

  void CheckValue(int field, const TableValue& value) const override {
    const FieldDef& def = Defs[size_t(field)];
    if (def.Type != FieldType::String) return;
    if (auto* s = std::get_if<std::string>(&value)) {
      const std::string bytes = Utf8ToCodePage(*s, page_);
      if (int(bytes.size()) > def.Size)
        throw EFieldValueError(fmt::format("Text \"{}\" je delší ({} znaků) než pole {} tabulky {} (nejvýš {} znaků).", *s,
                                           bytes.size(), def.Name, Name, def.Size));
    }
  }

  void RequireWritable() {
    if (ReadOnly || !doc_) RaiseDatabaseError(fmt::format("Tabulka {} je otevřená jen pro čtení.", Path));
  }

  void FlushDoc(const char* what) {
    px_flush(doc_, doc_->px_stream);
    if (std::fflush(fp_) != 0 || std::ferror(fp_))
      RaiseDatabaseError(fmt::format("Tabulku {} nelze zapsat ({}): {}", Path, what, std::strerror(errno)));
  }

  bool Writable() const {
    for (char t : pxTypes_)
      if (t == pxfMemoBLOb || t == pxfFmtMemoBLOb || t == pxfBLOb || t == pxfOLE || t == pxfGraphic || t == pxfBCD)
        return false;
    return true;
  }

  // The row goes to its place in the file as pxlib's record bytes: an
  // appended row after the last one, so the file keeps our order.
  void PutRow(const TableRow& row, const char* what) {
    RequireWritable();
    if (!Writable())
      RaiseDatabaseError(fmt::format("Do tabulky {} tu nelze zapisovat: má pole poznámek nebo BCD.", Path));
    raw_.resize(size_t(doc_->px_head->px_recordsize));
    EncodeRecord(pxTypes_, lens_, row.Values, page_, raw_);
    lastError_.clear();
    putSinceOpen_ = true;
    if (PX_put_recordn(doc_, raw_.data(), int(row.Pos)) < 0)
      RaiseDatabaseError(fmt::format("Řádek {} tabulky {} nelze zapsat: {}", row.Pos + 1, Path, lastError_));
    FlushDoc(what);
  }

  void WriteInsert(TableRow& row) override { PutRow(row, "nový řádek"); }
  void WriteUpdate(TableRow& row) override { PutRow(row, "změna řádku"); }

  void WriteDelete(TableRow& row) override {
    RequireWritable();
    if (putSinceOpen_) {
      // pxlib finds a record to delete through the block list it reads on
      // opening, which records put since then are missing from.
      CloseDoc();
      OpenDoc();
    }
    lastError_.clear();
    if (PX_delete_record(doc_, int(row.Pos)) < 0)
      RaiseDatabaseError(fmt::format("Řádek {} tabulky {} nelze smazat: {}", row.Pos + 1, Path, lastError_));
    FlushDoc("smazání řádku");
  }

  void WriteEmpty() override {
    RequireWritable();
    // A new empty file of the same structure replaces the old one whole.
    CloseDoc();
    try {
      WriteParadoxFile(Path, Defs, int(PrimaryKey.size()), {}, Password, CodePageNumber);
    } catch (...) {
      OpenDoc();
      throw;
    }
    OpenDoc();
  }

  void Flush() override {
    if (doc_ && !ReadOnly) FlushDoc("uložení");
  }

  void Reload() override {
    CloseDoc();
    OpenDoc();
    ReadAll();
  }

 private:
  pxdoc_t* doc_ = nullptr;
  FILE* fp_ = nullptr;
  std::string lastError_;
  CodePage page_ = CodePage::Win1250;
  std::vector<char> pxTypes_;
  std::vector<int> offsets_;
  std::vector<int> lens_;
  std::vector<char> raw_;
  bool putSinceOpen_ = false;
};

}  // namespace

std::shared_ptr<TableStore> OpenParadoxStore(const std::string& path, bool readOnly) {
  auto s = std::make_shared<ParadoxStore>();
  s->Path = path;
  s->Name = fs::path(path).filename().string();
  s->Kind = TableKind::Paradox;
  s->ReadOnly = readOnly;
  s->OpenDoc();
  s->ReadAll();
  return s;
}

namespace {

uint32_t GetLE(const char* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

void PutLE(char* p, int n, uint32_t v) {
  for (int i = 0; i < n; ++i, v >>= 8) p[i] = static_cast<char>(v & 0xFF);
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

}  // namespace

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
  FILE* fp = fmemopen(memory.data(), memory.size(), "w+b");
  if (!fp) RaiseDatabaseError(fmt::format("Tabulku {} nelze vytvořit: {}", path, std::strerror(errno)));
  pxdoc_t* doc = PX_new3(ErrorHandler, nullptr, nullptr, nullptr, &lastError);
  // pxlib takes the field array and frees it with the document.
  auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * defs.size(), "fields"));
  for (size_t i = 0; i < defs.size(); ++i) {
    fields[i].px_fname = PX_strdup(doc, Utf8ToCodePage(defs[i].Name, page).c_str());
    fields[i].px_ftype = types[i];
    fields[i].px_flen = lens[i];
    fields[i].px_fdc = 0;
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
  if (direct) records.reserve(rows.size() * size_t(recordSize));
  for (size_t r = 0; ok && r < rows.size(); ++r) {
    std::vector<TableValue> values(defs.size());
    for (size_t i = 0; i < defs.size(); ++i) {
      values[i] = i < rows[r].size() ? ConvertForField(defs[i], rows[r][i], path) : TableValue{};
      if (auto* text = std::get_if<std::string>(&values[i]); text && int(Utf8ToCodePage(*text, page).size()) > lens[i]) {
        lastError = fmt::format("text \"{}\" je delší než pole {} ({} znaků)", *text, defs[i].Name, lens[i]);
        ok = false;
        tooLong = true;
      }
    }
    EncodeRecord(types, lens, values, page, raw);
    if (direct) records.append(raw.data(), raw.size());
    else if (ok && PX_put_recordn(doc, raw.data(), int(r)) < 0) ok = false;
  }
  if (ok) px_flush(doc, doc->px_stream);
  PX_close(doc);
  PX_delete(doc);
  ok = std::fflush(fp) == 0 && ok;
  long length = -1;
  if (ok && std::fseek(fp, 0, SEEK_END) == 0) length = std::ftell(fp);
  std::fclose(fp);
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
