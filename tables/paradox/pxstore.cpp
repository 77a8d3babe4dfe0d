// Paradox tables through pxlib. pxlib's own encodings stay off: texts come
// and go as the file's bytes and we convert code page 1250 (or 852, when the
// header says so) ourselves, so a text longer than its field is refused
// before pxlib could store it cut or empty.

// pxlib's header declares C functions without saying so to C++.
extern "C" {
#include <paradox.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "core/base/codepage.h"
#include "tables/database.h"
#include "tables/errors.h"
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

FieldType TypeOf(char pxType) {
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
        if (static_cast<unsigned long>(px_passwd_checksum(pw.c_str())) == h->px_encryption) Password = pw;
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
      def.Type = TypeOf(f.px_ftype);
      def.Size = def.Type == FieldType::String || def.Type == FieldType::Memo || def.Type == FieldType::Blob ? f.px_flen : 0;
      def.Decimals = f.px_fdc;
      Defs.push_back(def);
      pxTypes_.push_back(f.px_ftype);
    }
    PrimaryKey.clear();
    for (int i = 0; i < h->px_primarykeyfields && i < h->px_numfields; ++i) PrimaryKey.push_back(i);
    ClearRows();
    const int n = PX_get_num_records(doc_);
    Rows.reserve(size_t(std::max(0, n)));
    for (int r = 0; r < n; ++r) {
      pxval_t** vals = PX_retrieve_record(doc_, r);
      if (!vals) {
        const std::string why = lastError_;
        ClearRows();
        RaiseDatabaseError(fmt::format("Tabulku {} nelze přečíst, záznam {}: {}", Path, r + 1, why));
      }
      std::vector<TableValue> row(Defs.size());
      for (size_t i = 0; i < Defs.size(); ++i) {
        pxval_t* v = vals[i];
        if (!v->isnull) row[i] = FromPx(i, *v);
        if ((v->type == pxfAlpha || v->type == pxfMemoBLOb || v->type == pxfFmtMemoBLOb || v->type == pxfBLOb ||
             v->type == pxfOLE || v->type == pxfGraphic || v->type == pxfBytes || v->type == pxfBCD) &&
            v->value.str.val)
          doc_->free(doc_, v->value.str.val);
        doc_->free(doc_, v);
      }
      doc_->free(doc_, vals);
      AddRow(std::move(row));
    }
    BumpAll();
    RebuildKeyIndex();
  }

  TableValue FromPx(size_t field, const pxval_t& v) const {
    switch (pxTypes_[field]) {
      case pxfAlpha:
      case pxfMemoBLOb:
      case pxfFmtMemoBLOb: {
        std::string bytes(v.value.str.val ? v.value.str.val : "", v.value.str.val ? size_t(v.value.str.len) : 0);
        const size_t nul = bytes.find('\0');
        if (nul != std::string::npos) bytes.resize(nul);
        if (bytes.empty()) return {};
        return CodePageToUtf8(bytes, page_);
      }
      case pxfBLOb:
      case pxfOLE:
      case pxfGraphic:
      case pxfBytes:
        return std::string(v.value.str.val ? v.value.str.val : "", v.value.str.val ? size_t(v.value.str.len) : 0);
      case pxfBCD: {
        double d = 0;
        if (v.value.str.val && std::sscanf(v.value.str.val, "%lf", &d) == 1) return d;
        return {};
      }
      case pxfDate:
        // A date field left empty reads as a day before the calendar.
        if (v.value.lval <= 0) return {};
        return TableDate::FromSerial(int32_t(v.value.lval));
      case pxfShort:
      case pxfLong:
      case pxfAutoInc:
      case pxfTime: return int64_t(v.value.lval);
      case pxfLogical: return v.value.lval != 0;
      case pxfCurrency:
      case pxfNumber: return v.value.dval;
      case pxfTimestamp: return TableDateTime{v.value.dval / kMsPerDay};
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

  // The row as pxlib values; the texts live in `texts` meanwhile.
  void ToPx(const TableRow& row, std::vector<pxval_t>& vals, std::vector<pxval_t*>& ptrs, std::vector<std::string>& texts) {
    vals.assign(Defs.size(), pxval_t{});
    ptrs.resize(Defs.size());
    texts.assign(Defs.size(), std::string());
    for (size_t i = 0; i < Defs.size(); ++i) {
      pxval_t& p = vals[i];
      ptrs[i] = &p;
      p.type = pxTypes_[i];
      const TableValue& v = row.Values[i];
      p.isnull = IsNull(v) ? 1 : 0;
      if (p.isnull) continue;
      switch (pxTypes_[i]) {
        case pxfAlpha:
        case pxfMemoBLOb:
        case pxfFmtMemoBLOb:
          texts[i] = Utf8ToCodePage(std::get<std::string>(v), page_);
          p.value.str.val = texts[i].data();
          p.value.str.len = int(texts[i].size());
          break;
        case pxfBLOb:
        case pxfOLE:
        case pxfGraphic:
        case pxfBytes:
          texts[i] = std::get<std::string>(v);
          p.value.str.val = texts[i].data();
          p.value.str.len = int(texts[i].size());
          break;
        case pxfBCD:
          texts[i] = fmt::format("{}", std::get<double>(v));
          p.value.str.val = texts[i].data();
          p.value.str.len = int(texts[i].size());
          break;
        case pxfDate: p.value.lval = std::get<TableDate>(v).ToSerial(); break;
        case pxfShort:
        case pxfLong:
        case pxfAutoInc:
        case pxfTime: p.value.lval = long(std::get<int64_t>(v)); break;
        case pxfLogical: p.value.lval = std::get<bool>(v) ? 1 : 0; break;
        case pxfCurrency:
        case pxfNumber: p.value.dval = std::get<double>(v); break;
        case pxfTimestamp: p.value.dval = std::get<TableDateTime>(v).Value * kMsPerDay; break;
        default: p.isnull = 1; break;
      }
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

  void WriteInsert(TableRow& row) override {
    RequireWritable();
    std::vector<pxval_t> vals;
    std::vector<pxval_t*> ptrs;
    std::vector<std::string> texts;
    ToPx(row, vals, ptrs, texts);
    lastError_.clear();
    const int at = PX_insert_record(doc_, ptrs.data());
    if (at < 0) RaiseDatabaseError(fmt::format("Do tabulky {} nelze přidat řádek: {}", Path, lastError_));
    FlushDoc("nový řádek");
    // pxlib fills the first block with room, so the row may land before
    // the end: keep our order the file's.
    if (size_t(at) != row.Pos && size_t(at) < Rows.size()) {
      auto moved = std::move(Rows[row.Pos]);
      Rows.erase(Rows.begin() + row.Pos);
      Rows.insert(Rows.begin() + at, std::move(moved));
      for (size_t i = size_t(at); i < Rows.size(); ++i) Rows[i]->Pos = uint32_t(i);
    }
  }

  void WriteUpdate(TableRow& row) override {
    RequireWritable();
    std::vector<pxval_t> vals;
    std::vector<pxval_t*> ptrs;
    std::vector<std::string> texts;
    ToPx(row, vals, ptrs, texts);
    lastError_.clear();
    if (PX_update_record(doc_, ptrs.data(), int(row.Pos)) < 0)
      RaiseDatabaseError(fmt::format("Řádek {} tabulky {} nelze zapsat: {}", row.Pos + 1, Path, lastError_));
    FlushDoc("změna řádku");
  }

  void WriteDelete(TableRow& row) override {
    RequireWritable();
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
  FILE* fp = std::fopen(temp.c_str(), "w+b");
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
  for (size_t r = 0; ok && r < rows.size(); ++r) {
    std::vector<pxval_t> vals(defs.size());
    std::vector<pxval_t*> ptrs(defs.size());
    std::vector<std::string> texts(defs.size());
    for (size_t i = 0; i < defs.size(); ++i) {
      pxval_t& p = vals[i];
      ptrs[i] = &p;
      p.type = types[i];
      const TableValue v = i < rows[r].size() ? ConvertForField(defs[i], rows[r][i], path) : TableValue{};
      p.isnull = IsNull(v);
      if (p.isnull) continue;
      switch (types[i]) {
        case pxfAlpha:
          texts[i] = Utf8ToCodePage(std::get<std::string>(v), page);
          if (int(texts[i].size()) > lens[i]) {
            lastError = fmt::format("text \"{}\" je delší než pole {} ({} znaků)", std::get<std::string>(v), defs[i].Name, lens[i]);
            ok = false;
          }
          p.value.str.val = texts[i].data();
          p.value.str.len = int(texts[i].size());
          break;
        case pxfDate: p.value.lval = std::get<TableDate>(v).ToSerial(); break;
        case pxfLogical: p.value.lval = std::get<bool>(v); break;
        case pxfCurrency:
        case pxfNumber: p.value.dval = std::get<double>(v); break;
        case pxfTimestamp: p.value.dval = std::get<TableDateTime>(v).Value * kMsPerDay; break;
        default: p.value.lval = long(std::get<int64_t>(v)); break;
      }
    }
    if (ok && PX_insert_record(doc, ptrs.data()) < 0) ok = false;
  }
  if (ok) px_flush(doc, doc->px_stream);
  PX_close(doc);
  PX_delete(doc);
  ok = std::fflush(fp) == 0 && ok;
  std::fclose(fp);
  std::error_code ec;
  if (ok) fs::rename(temp, path, ec);
  if (!ok || ec) {
    fs::remove(temp, ec);
    RaiseDatabaseError(fmt::format("Tabulku {} nelze zapsat: {}", path, lastError.empty() ? ec.message() : lastError));
  }
}

void CreateParadoxFile(const std::string& path, const FieldDefs& defs, int keyFields) {
  WriteParadoxFile(path, defs, keyFields, {});
}

}  // namespace sulka
