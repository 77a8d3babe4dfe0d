// dBASE tables through the project's own dBASE file code. The file is held
// in memory and each post writes the records it changed into the file in
// place (see DbaseStore::WriteInsert); an emptied table is written whole, a
// new file that replaces the old one only when whole. A deleted row keeps
// its record number, marked, as dBASE keeps it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

#include <fmt/format.h>

#include "core/base/codepage.h"
#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "tables/database.h"
#include "tables/dbase/dbffile.h"
#include "tables/errors.h"
#include "tables/journal.h"
#include "tables/store.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

// The decimals of a number column made for a number of no stated width:
// whole parts of up to 13 digits stay.
constexpr uint8_t kUnsizedDecimals = 6;

FieldDef DefOf(const DbfField& f) {
  FieldDef d;
  d.Name = f.Name;
  d.Size = f.Width;
  d.Decimals = f.Decimals;
  switch (f.Type) {
    case 'N':
    case 'F': d.Type = FieldType::Float; break;
    case 'L': d.Type = FieldType::Boolean; break;
    case 'D': d.Type = FieldType::Date; break;
    case 'M': d.Type = FieldType::Memo; break;
    case 'I': d.Type = FieldType::Integer; break;
    case '+': d.Type = FieldType::AutoInc; break;
    case 'O': d.Type = FieldType::Float; break;
    case '@': d.Type = FieldType::DateTime; break;
    default: d.Type = FieldType::String; break;
  }
  return d;
}

DbfField DbfOf(const FieldDef& d, const std::string& path) {
  DbfField f;
  f.Name = d.Name;
  // A name longer than 10 characters makes the table a level-7 one.
  if (f.Name.empty() || f.Name.size() > 31)
    RaiseDatabaseError(fmt::format("Tabulku {} nelze vytvořit: jméno pole \"{}\" musí mít 1 až 31 znaků.", path, d.Name));
  auto width = [&](int w) {
    if (w < 1 || w > 255)
      RaiseDatabaseError(fmt::format("Tabulku {} nelze vytvořit: pole {} má šířku {} mimo 1 až 255.", path, d.Name, w));
    return uint8_t(w);
  };
  switch (d.Type) {
    case FieldType::String: f.Type = 'C', f.Width = width(d.Size); break;
    case FieldType::SmallInt: f.Type = 'N', f.Width = width(d.Size ? d.Size : 6); break;
    case FieldType::Integer:
    case FieldType::AutoInc: f.Type = 'N', f.Width = width(d.Size ? d.Size : 11); break;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
      f.Type = 'N', f.Width = width(d.Size ? d.Size : 20), f.Decimals = uint8_t(d.Decimals);
      // A number given neither width nor decimals (a Paradox number, a
      // double) would be rounded to a whole one in a column of none.
      if (d.Size == 0 && d.Decimals == 0) f.Decimals = kUnsizedDecimals;
      if (d.Decimals < 0 || d.Decimals > 15 || d.Decimals + 2 > f.Width)
        RaiseDatabaseError(fmt::format("Tabulku {} nelze vytvořit: pole {} má nemožný počet desetin.", path, d.Name));
      break;
    case FieldType::Boolean: f.Type = 'L', f.Width = 1; break;
    case FieldType::Date: f.Type = 'D', f.Width = 8; break;
    default:
      RaiseDatabaseError(fmt::format("Tabulku {} nelze vytvořit: pole {} typu {} tabulka dBASE tu neumí.", path, d.Name,
                                     FieldTypeName(d.Type)));
  }
  return f;
}

std::string CellText(const TableValue& v) {
  if (IsNull(v)) return {};
  if (auto* s = std::get_if<TableText>(&v)) return s->str();
  if (auto* d = std::get_if<double>(&v)) return fmt::format("{}", *d);
  if (auto* i = std::get_if<int64_t>(&v)) return fmt::format("{}", *i);
  if (auto* b = std::get_if<bool>(&v)) return *b ? "T" : "F";
  if (auto* d = std::get_if<TableDate>(&v)) return fmt::format("{:04}{:02}{:02}", d->Year, d->Month, d->Day);
  if (auto* t = std::get_if<TableDateTime>(&v)) {
    // As the file's time stamps read: date, time and milliseconds.
    constexpr int64_t kMsADay = 86400000;
    const int64_t all = std::llround(t->Value * double(kMsADay));
    const int64_t days = all >= 0 ? all / kMsADay : -((-all + kMsADay - 1) / kMsADay);
    const int64_t ms = all - days * kMsADay;
    const TableDate d = TableDate::FromSerial(static_cast<int32_t>(days));
    std::string text = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", d.Year, d.Month, d.Day, ms / 3600000,
                                   ms / 60000 % 60, ms / 1000 % 60);
    if (ms % 1000) text += fmt::format(".{:03}", ms % 1000);
    return text;
  }
  return {};
}

class DbaseStore : public TableStore {
 public:
  void Load() {
    std::string error;
    DbfTable t;
    t.SetTextEncoding(DbfEncodingBeside(Path));
    if (!t.Load(Path, error)) RaiseDatabaseError(fmt::format("Tabulku {} nelze otevřít: {}", Path, error));
    table_ = std::move(t);
    Loaded();
  }

  void ReadAll() {
    Defs.clear();
    for (const DbfField& f : table_.Fields()) Defs.push_back(DefOf(f));
    ClearRows();
    const int n = table_.RecordCount();
    Rows.reserve(size_t(n));
    for (int rec = 1; rec <= n; ++rec) {
      std::vector<TableValue> row(Defs.size());
      for (size_t i = 0; i < Defs.size(); ++i) {
        const std::string text = table_.GetText(rec, int(i));
        try {
          row[i] = TextToFieldValue(Defs[i], text, Name);
        } catch (const EDatabaseError&) {
          row[i] = text;  // a cell that is no number or date stays as its text
        }
      }
      TableRow& r = AddRow(std::move(row));
      r.Deleted = table_.IsDeleted(rec);
    }
    BumpAll();
  }

  void CheckValue(int field, const TableValue& value) const override {
    const FieldDef& def = Defs[size_t(field)];
    if (def.Type != FieldType::String) return;
    if (auto* s = std::get_if<TableText>(&value)) {
      const DbfTextEncoding& enc = table_.TextEncoding();
      const size_t len = enc.Utf8 ? s->size() : Utf8ToCodePage(*s, enc.Page).size();
      if (int(len) > def.Size)
        throw EFieldValueError(fmt::format("Text \"{}\" je delší ({} znaků) než pole {} tabulky {} (nejvýš {} znaků).", *s,
                                           len, def.Name, Name, def.Size));
    }
  }

  void SetCells(int rec, const TableRow& row) {
    for (size_t i = 0; i < Defs.size(); ++i)
      if (!table_.SetText(rec, int(i), CellText(row.Values[i])))
        throw EFieldValueError(fmt::format("Hodnota \"{}\" se nevejde do pole {} tabulky {}.", CellText(row.Values[i]),
                                           Defs[i].Name, Name));
  }

  void RequireWritable() {
    if (ReadOnly) RaiseDatabaseError(fmt::format("Tabulka {} je otevřená jen pro čtení.", Path));
  }

  // A post reaches the file at once and writes only what it changed: an
  // appended row as one record after the last (with the end mark) and the
  // header's record count, an edited row in its record's place, a deleted
  // row its deletion mark. A failure puts back what it wrote (the file stays
  // the old table) and the post raises, its row as before the post. Inside a
  // folder transaction posts only change the rows in memory: the commit
  // writes them, the transaction's copy of the file (in the folder's
  // journal) making it whole.
  void WriteInsert(TableRow& row) override {
    RequireWritable();
    const int rec = table_.AppendRecord();
    try {
      SetCells(rec, row);
      if (!Deferred()) Flush();
    } catch (...) {
      table_.RemoveLastRecord();
      throw;
    }
  }

  void WriteUpdate(TableRow& row) override {
    RequireWritable();
    const int rec = int(row.Pos) + 1;
    std::string old = table_.RawRecord(rec);
    try {
      SetCells(rec, row);
      if (rec <= diskRows_) updated_.insert(rec);
      if (!Deferred()) Flush();
    } catch (...) {
      table_.SetRawRecord(rec, std::move(old));
      throw;
    }
  }

  void WriteDelete(TableRow& row) override {
    RequireWritable();
    const int rec = int(row.Pos) + 1;
    table_.SetDeleted(rec, true);
    try {
      if (rec <= diskRows_) updated_.insert(rec);
      if (!Deferred()) Flush();
    } catch (...) {
      table_.SetDeleted(rec, false);
      throw;
    }
    row.Deleted = true;
  }

  void WriteEmpty() override {
    RequireWritable();
    DbfTable old = table_;
    table_.RemoveAllRecords();
    rewrite_ = true;
    try {
      if (!Deferred()) Flush();
    } catch (...) {
      table_ = std::move(old);
      throw;
    }
  }

  bool Dirty() const { return rewrite_ || !updated_.empty() || diskRows_ != table_.RecordCount(); }

  // Changes go into the file in place; a table that lost its rows, or a
  // file whose header no longer describes the rows as read, is written
  // whole beside itself and renamed over it.
  void Flush() override {
    if (!Dirty() || ReadOnly) return;
    if (rewrite_ || !WriteInPlaceWhole()) {
      CloseFile();
      try {
        table_.Save(Path);
      } catch (const Exception& e) {
        // The file is the old table; the rows stay in memory for a later flush.
        RaiseDatabaseError(fmt::format("Tabulku {} nelze zapsat: {}", Path, e.Message()));
      }
      WriteMade();
    }
    diskRows_ = table_.RecordCount();
    updated_.clear();
    rewrite_ = false;
  }

  void Reload() override {
    // Dropped: the file is read as it is (and the read asks this store to
    // write first).
    Loaded();
    CloseFile();
    Load();
    ReadAll();
  }

  ~DbaseStore() override {
    try {
      Flush();
    } catch (const std::exception&) {
      // A destructor cannot report: the file stays the whole old table.
      // Tables flush on their last close, where a failure is reported.
    }
    CloseFile();
  }

  void Loaded() {
    diskRows_ = table_.RecordCount();
    updated_.clear();
    rewrite_ = false;
  }

 private:
  bool Deferred() const { return Db && Db->InTransaction(); }

  void CloseFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    knownHead_.clear();
  }

  // The open file is the one at the path: someone may have replaced it.
  bool OpenFile() {
    struct stat atPath {};
    if (::stat(Path.c_str(), &atPath) != 0) return false;
    if (fd_ >= 0 && (atPath.st_ino != ino_ || atPath.st_dev != dev_)) CloseFile();
    if (fd_ >= 0) return true;
    fd_ = ::open(Path.c_str(), O_RDWR | O_CLOEXEC);
    struct stat open {};
    if (fd_ < 0 || ::fstat(fd_, &open) != 0) {
      CloseFile();
      return false;
    }
    ino_ = open.st_ino;
    dev_ = open.st_dev;
    return true;
  }

  // Tests end the program between two writes of a commit here.
  void WriteMade() const {
    if (JournalWriteHooked() && Db && Db->WriteJournal()) JournalWriteMade();
  }

  // Bytes written at an offset, remembering those they replace; known: the
  // bytes the file holds there, when the caller knows them.
  bool WriteAt(uint64_t offset, const char* data, size_t length, const char* known = nullptr) {
    if (offset < undoSize_) {
      std::string old(size_t(std::min<uint64_t>(length, undoSize_ - offset)), '\0');
      if (known) old.assign(known, old.size());
      else if (::pread(fd_, old.data(), old.size(), off_t(offset)) != ssize_t(old.size())) return false;
      undo_.emplace_back(offset, std::move(old));
    }
    const bool ok = ::pwrite(fd_, data, length, off_t(offset)) == ssize_t(length);
    if (ok) {
      written_ = std::max(written_, offset + length);
      WriteMade();
    }
    return ok;
  }

  // A write that fails part-way (a full disk, a quota) puts back the bytes
  // it replaced and cuts the file back to its size: the old table.
  bool WriteInPlaceWhole() {
    if (!OpenFile()) return false;
    char head[12];
    if (::pread(fd_, head, sizeof head, 0) != ssize_t(sizeof head)) return false;
    // A post after a post of ours finds the header as it left it: the
    // file's size and end are known without asking.
    const bool known = knownHead_ == std::string_view(head, sizeof head);
    if (!known) {
      struct stat st {};
      if (::fstat(fd_, &st) != 0) return false;
      knownSize_ = uint64_t(st.st_size);
    }
    undoSize_ = knownSize_;
    undo_.clear();
    written_ = 0;
    knownHead_.clear();
    std::string why;
    const int done = WriteInPlace(head, known, why);
    if (done > 0) {
      knownHead_.assign(head, sizeof head);
      knownSize_ = std::max(knownSize_, written_);
    }
    if (done >= 0) {
      undo_.clear();
      return done > 0;
    }
    bool ok = true;
    for (auto it = undo_.rbegin(); ok && it != undo_.rend(); ++it)
      ok = ::pwrite(fd_, it->second.data(), it->second.size(), off_t(it->first)) == ssize_t(it->second.size());
    ok = ::ftruncate(fd_, off_t(undoSize_)) == 0 && ok;
    undo_.clear();
    if (!ok)
      RaiseDatabaseError(fmt::format("Tabulku {} nelze zapsat a nepodařilo se ji vrátit do předchozího stavu: {}", Path,
                                     std::strerror(errno)));
    RaiseDatabaseError(fmt::format("Tabulku {} nelze zapsat: {}", Path, why));
  }

  // 1: written (head then holds the header written); 0: nothing written,
  // the header does not describe the rows as read (the caller writes the
  // file whole); -1: failed part-way.
  int WriteInPlace(char* head, bool known, std::string& why) {
    auto le = [&](size_t at, size_t n) {
      uint32_t v = 0;
      for (size_t i = 0; i < n; ++i) v |= uint32_t(uint8_t(head[at + i])) << (8 * i);
      return v;
    };
    const size_t length = table_.RecordLength();
    const uint64_t headerLength = table_.HeaderLength();
    const uint64_t rowsEnd = headerLength + uint64_t(diskRows_) * length;
    if (le(4, 4) != uint32_t(diskRows_) || le(8, 2) != headerLength || le(10, 2) != length || headerLength == 0 ||
        rowsEnd > undoSize_)
      return 0;
    auto fail = [&] {
      why = std::strerror(errno);
      return -1;
    };
    for (int rec : updated_) {
      const std::string_view row = table_.RowBytes(rec);
      if (!WriteAt(headerLength + uint64_t(rec - 1) * length, row.data(), row.size())) return fail();
    }
    const int count = table_.RecordCount();
    if (count > diskRows_) {
      std::string bytes;
      bytes.reserve(size_t(count - diskRows_) * length + 1);
      for (int rec = diskRows_ + 1; rec <= count; ++rec) bytes += table_.RowBytes(rec);
      bytes += '\x1A';
      // After a post of ours the file ends with the end mark it wrote.
      const char* end = known && undoSize_ == rowsEnd + 1 ? "\x1A" : nullptr;
      if (!WriteAt(rowsEnd, bytes.data(), bytes.size(), end)) return fail();
      // The count only once the rows it counts are in the file.
      char n[4];
      for (int i = 0; i < 4; ++i) n[i] = char(uint32_t(count) >> (8 * i));
      if (!WriteAt(4, n, sizeof n, head + 4)) return fail();
      std::memcpy(head + 4, n, sizeof n);
    }
    return 1;
  }

  DbfTable table_;
  // The first diskRows_ records are in the file; those changed since, by
  // record number, in updated_. rewrite_: the table is written whole.
  int diskRows_ = 0;
  std::set<int> updated_;
  bool rewrite_ = false;
  int fd_ = -1;
  // While a write in place runs: the file's size before it and the bytes it
  // replaced.
  uint64_t undoSize_ = 0;
  uint64_t written_ = 0;  // the end of the last byte written
  std::vector<std::pair<uint64_t, std::string>> undo_;
  // The open file's identity, and its header and size as the last write
  // in place left them (empty: not known).
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  std::string knownHead_;
  uint64_t knownSize_ = 0;
};

}  // namespace

std::shared_ptr<TableStore> OpenDbaseStore(const std::string& path, bool readOnly) {
  RecoverFolderOf(path);
  auto s = std::make_shared<DbaseStore>();
  s->Path = path;
  s->Name = fs::path(path).filename().string();
  s->Kind = TableKind::DBase;
  s->ReadOnly = readOnly;
  s->Load();
  s->ReadAll();
  return s;
}

void WriteDbaseFile(const std::string& path, const FieldDefs& defs, const std::vector<std::vector<TableValue>>& rows) {
  std::vector<DbfField> fields;
  for (const FieldDef& d : defs) fields.push_back(DbfOf(d, path));
  DbfTable t;
  t.SetFields(fields);
  for (const auto& row : rows) {
    const int rec = t.AppendRecord();
    for (size_t i = 0; i < defs.size() && i < row.size(); ++i) {
      const TableValue v = ConvertForField(defs[i], row[i], path);
      if (defs[i].Type == FieldType::String && int(Utf8ToCodePage(CellText(v), CodePage::Win1250).size()) > defs[i].Size)
        throw EFieldValueError(fmt::format("Tabulku {} nelze zapsat: text \"{}\" je delší než pole {} ({} znaků).", path,
                                           CellText(v), defs[i].Name, defs[i].Size));
      if (!t.SetText(rec, int(i), CellText(v)))
        RaiseDatabaseError(fmt::format("Tabulku {} nelze zapsat: hodnota \"{}\" se nevejde do pole {}.", path, CellText(v),
                                       defs[i].Name));
    }
  }
  try {
    t.Save(path);
  } catch (const Exception& e) {
    RaiseDatabaseError(fmt::format("Tabulku {} nelze zapsat: {}", path, e.Message()));
  }
}

void CreateDbaseFile(const std::string& path, const FieldDefs& defs) { WriteDbaseFile(path, defs, {}); }

}  // namespace sulka
