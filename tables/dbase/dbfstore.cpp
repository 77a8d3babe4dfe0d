// dBASE tables through the project's own dBASE file code. The file is held
// in memory; posts change it there and a flush (FlushBuffers, the last
// close, a commit, or anyone reading the file) writes a complete new file
// that replaces the old one only when whole. A deleted row keeps its record
// number, marked, as dBASE keeps it.

#include <filesystem>

#include <fmt/format.h>

#include "core/base/codepage.h"
#include "core/base/exceptions.h"
#include "core/base/fileio.h"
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
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* d = std::get_if<double>(&v)) return fmt::format("{}", *d);
  if (auto* i = std::get_if<int64_t>(&v)) return fmt::format("{}", *i);
  if (auto* b = std::get_if<bool>(&v)) return *b ? "T" : "F";
  if (auto* d = std::get_if<TableDate>(&v)) return fmt::format("{:04}{:02}{:02}", d->Year, d->Month, d->Day);
  return {};
}

class DbaseStore : public TableStore {
 public:
  void Load() {
    std::string error;
    DbfTable t;
    // A .cpg file beside the table names its code page.
    const std::string cpg = fs::path(Path).replace_extension(".cpg").string();
    std::string name;
    if (ReadRegularFile(cpg, name, kMaxSideFileBytes)) {
      DbfTextEncoding enc;
      if (ParseCodePageName(name, enc)) t.SetTextEncoding(enc);
    }
    if (!t.Load(Path, error)) RaiseDatabaseError(fmt::format("Tabulku {} nelze otevřít: {}", Path, error));
    table_ = std::move(t);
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
    if (auto* s = std::get_if<std::string>(&value)) {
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

  // Writing the whole file at every post made appending quadratic: the
  // changes stay in memory until Flush.
  void WriteInsert(TableRow& row) override {
    RequireWritable();
    const int rec = table_.AppendRecord();
    try {
      SetCells(rec, row);
    } catch (...) {
      table_.RemoveLastRecord();
      throw;
    }
    dirty_ = true;
  }

  void WriteUpdate(TableRow& row) override {
    RequireWritable();
    const int rec = int(row.Pos) + 1;
    std::string old = table_.RawRecord(rec);
    try {
      SetCells(rec, row);
    } catch (...) {
      table_.SetRawRecord(rec, std::move(old));
      throw;
    }
    dirty_ = true;
  }

  void WriteDelete(TableRow& row) override {
    RequireWritable();
    table_.SetDeleted(int(row.Pos) + 1, true);
    dirty_ = true;
    row.Deleted = true;
  }

  void WriteEmpty() override {
    RequireWritable();
    table_.RemoveAllRecords();
    dirty_ = true;
  }

  void Flush() override {
    if (!dirty_ || ReadOnly) return;
    try {
      table_.Save(Path);
    } catch (const Exception& e) {
      // The file is the old table; the rows stay in memory for a later flush.
      RaiseDatabaseError(fmt::format("Tabulku {} nelze zapsat: {}", Path, e.Message()));
    }
    dirty_ = false;
  }

  void Reload() override {
    dirty_ = false;  // dropped: the file is read as it is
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
  }

 private:
  DbfTable table_;
  bool dirty_ = false;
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
