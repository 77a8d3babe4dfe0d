/*
 * Gives scripts a table to open, walk and change through properties, over one of two back ends
 * chosen when the element is made: the table engine, or a plain dBASE table held whole in memory.
 * Opening creates one value element per field; moving and appending refill them from the current
 * record, StoreFields copies them back into it, and Post sends the result to the file. Elements
 * and fields are matched by position throughout. For the plain table this code itself keeps the
 * record number, the edit state and the count of records already in the file, which decides how a
 * post is written.
 */
#include "exchange/dbf/dbtable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include "core/base/appsettings.h"
#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/valueelements.h"
#include "platform/ui.h"
#include "tables/dbase/dbffile.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_DBTable";

// The BDE read a dBASE number without decimals of up to 9 digits as a small
// integer or an integer; the engine and the plain file code know it only as
// a number, and scripts compare such codes as whole numbers.
bool WholeDbaseNumber(int width, int decimals) { return decimals == 0 && width >= 1 && width <= 9; }

DbfTextEncoding EncodingBeside(const std::string& path) {
  DbfTextEncoding e;
  const size_t sep = path.find_last_of("\\/");
  const size_t dot = path.rfind('.');
  // The dot must follow the last separator, or a folder such as "data.v2" would be cut:
  // "data.v2/lesy" keeps its whole path and looks for "data.v2/lesy.cpg".
  const std::string base = (dot != std::string::npos && (sep == std::string::npos || dot > sep)) ? path.substr(0, dot) : path;
  std::string cpg;
  if (ReadRegularFile(ResolvePath(base + ".cpg"), cpg, kMaxSideFileBytes) && ParseCodePageName(cpg, e)) return e;
  // A fresh value, so that nothing left in e by a failed parse reaches the table.
  return DbfTextEncoding{};
}
}  // namespace

SULKA_DEFINE_CLASS(TDBFieldsCollection, kUnit) {}

// Next, Append, StoreFields and Post have no getter: assigning to them is how a script runs the
// step.
SULKA_DEFINE_CLASS(TDBTableElement, kUnit) {
  using C = TDBTableElement;
  b.Object<TDBFieldsCollection, &C::GetFields>("Fields").Never();
  b.Boolean<&C::GetActive, &C::SetActive>("Active").Never();
  b.Boolean<&C::GetEOF>("EOF").Never();
  b.Integer<&C::GetRecordCount>("RecordCount").Never();
  b.Integer<&C::GetRecNo, &C::SetRecNo>("RecNo").Never();
  b.Boolean<nullptr, &C::SetNext>("Next").Never();
  b.Boolean<&C::GetEdit, &C::SetEdit>("Edit").Never();
  b.Boolean<nullptr, &C::SetAppend>("Append").Never();
  b.Boolean<&C::GetEmptyTable, &C::SetEmptyTable>("EmptyTable").Never();
  b.Boolean<nullptr, &C::SetStoreFields>("StoreFields").Never();
  b.Boolean<nullptr, &C::SetPost>("Post").Never();
}

TDBTableElement::TDBTableElement() : plain_(NoBde()) {}
TDBTableElement::TDBTableElement(RawInit r) : TFileBasedEntity(r), plain_(NoBde()) {}
TDBTableElement::~TDBTableElement() = default;

void TDBTableElement::Destroying() {
  // An error in closing is reported and held here, so the base class still gets its turn.
  try {
    SetActive(false);
  } catch (const std::exception& e) {
    Report("DB: " + std::string(e.what()));
  }
  TFileBasedEntity::Destroying();
}

void TDBTableElement::ReadFile(std::string_view name) {
  // The engine refuses a new name while its table is open: Error 13.
  if (!plain_) {
    if (!table_) table_ = std::make_unique<Table>();
    table_->SetTableName(name);
  } else if (dbf_) {
    throw Exception(fmt::format("Tabulka {} je otevřená, jméno nelze změnit.", GetFileName()));
  }
  const size_t sep = name.find_last_of("\\/:");
  // The name starts after the last slash, backslash or colon: "C:lesy.dbf" gives "lesy.dbf". The
  // throw above comes first, so a refused change leaves the element's name as it was.
  SetName(sep == std::string_view::npos ? name : name.substr(sep + 1));
}

TDBFieldsCollection* TDBTableElement::GetFields() {
  if (!fields_) {
    auto* f = new TDBFieldsCollection();
    SetNextElement(f);
    fields_ = f;
  }
  return fields_.get();
}

bool TDBTableElement::GetActive() const { return plain_ ? dbf_ != nullptr : table_ && table_->Active(); }

void TDBTableElement::SetActive(bool on) {
  if (!on) {
    if (table_) table_->Close();
    // The plain table's memory goes without being written: rows stored or appended since the last
    // post are lost.
    dbf_.reset();
    plainFile_.Close();
    recNo_ = 0;
    edit_ = false;
    return;
  }
  Error = 0;
  // The old value elements go first, since FillFields adds a full new set at the end of the
  // collection.
  GetFields()->FreeAll();
  try {
    if (plain_) {
      OpenPlain();
    } else {
      if (!table_) table_ = std::make_unique<Table>();
      // Opening an open table reads it again from the first record.
      table_->Close();
      table_->SetTableName(fileName_);
      table_->Open();
    }
    // KindOf answers from this list where it can, so the previous table's kinds must be gone
    // before the new ones are asked for.
    kinds_.clear();
    std::vector<Kind> kinds;
    for (int i = 0; i < FieldCount(); ++i) kinds.push_back(KindOf(i));
    kinds_ = std::move(kinds);
    FillFields(true);
  } catch (const std::exception& e) {
    Report("DB: " + std::string(e.what()));
    GetFields()->FreeAll();
    if (table_ && table_->Active()) table_->Close();
    dbf_.reset();
  }
  // Judged by the outcome, so a failure on either back end that leaves the table closed gives the
  // same error.
  if (!GetActive()) Error = kNotOpened;
}

void TDBTableElement::OpenPlain() {
  dbf_.reset();
  kinds_.clear();
  if (fileName_.empty()) throw Exception("Tabulka nemá jméno.");
  plainFile_.Close();
  const std::string path = ResolvePath(fileName_);
  plainPath_ = path;
  auto table = std::make_unique<DbfTable>();
  table->SetTextEncoding(EncodingBeside(path));
  std::string error;
  // Loaded into a local table first; a failed load leaves dbf_ null and the element closed.
  if (!table->Load(path, error)) throw Exception(error);
  dbf_ = std::move(table);
  recNo_ = 1;
  edit_ = false;
  savedRows_ = dbf_->RecordCount();
  wholeWrite_ = false;
  // The first current record is the first one not deleted: with records 1 and 2 deleted, the walk
  // starts at 3.
  SkipDeleted();
}

// A post of the plain table writes the records appended since the last one
// after the file's last record, then the header's count, so that a script
// appending row by row does not write the whole table at each post. A
// changed older record, a file that is no longer as it was written, or a
// write that fails writes the table whole instead, the file replaced only by
// a complete new one.
void TDBTableElement::WritePlain() {
  const std::string& path = plainPath_;
  if (wholeWrite_ || !AppendPlainInPlace(path)) {
    // Save puts another file at the path, so the old descriptor would no longer lead to it; the
    // next append opens the new file.
    plainFile_.Close();
    dbf_->Save(path);
  }
  // Reached only once the rows are written. An exception from Save leaves both fields as they
  // were, and the next post tries the whole table again.
  savedRows_ = dbf_->RecordCount();
  wholeWrite_ = false;
}

void TDBTableElement::PlainFile::Close() {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Answers false whenever the file cannot simply be extended, and the caller then writes it whole.
// Const although it opens and closes the descriptor, which is mutable.
bool TDBTableElement::AppendPlainInPlace(const std::string& path) const {
  const int32_t count = dbf_->RecordCount();
  const size_t length = dbf_->RecordLength();
  const size_t headerLength = dbf_->HeaderLength();
  if (count < savedRows_ || headerLength == 0) return false;
  // Nothing was appended, and a changed older record would have set wholeWrite_, so there is
  // nothing to write.
  if (count == savedRows_) return true;
  // The descriptor of an earlier post serves while the path still names
  // that file; another file put there is opened anew.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  PlainFile& f = plainFile_;
  // Device and inode together identify the file; a replaced file keeps the path but not this pair.
  if (f.fd >= 0 && (uint64_t(st.st_dev) != f.dev || uint64_t(st.st_ino) != f.ino)) f.Close();
  if (f.fd < 0) {
    f.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct stat opened {};
    if (f.fd < 0 || ::fstat(f.fd, &opened) != 0) {
      f.Close();
      return false;
    }
    f.dev = uint64_t(opened.st_dev);
    f.ino = uint64_t(opened.st_ino);
    st = opened;
  }
  // Header numbers are stored low byte first, whatever the machine's order: bytes 2C 01 give 300.
  auto le = [](const unsigned char* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
  };
  unsigned char head[12];
  // With a header of 97 bytes and 10 saved rows of 20, the new rows start at byte 297.
  const off_t rowsEnd = off_t(headerLength + size_t(savedRows_) * length);
  // The file's count, header length and record length must equal those in memory, and all saved
  // rows must be there; otherwise the computed offset would not be the end of the rows.
  if (::pread(f.fd, head, sizeof head, 0) != ssize_t(sizeof head) || le(head + 4, 4) != uint32_t(savedRows_) ||
      le(head + 8, 2) != headerLength || le(head + 10, 2) != length || st.st_size < rowsEnd)
    return false;
  std::string bytes;
  bytes.reserve(size_t(count - savedRows_) * length + 1);
  for (int32_t rec = savedRows_ + 1; rec <= count; ++rec) bytes += dbf_->RowBytes(rec);
  // The end mark of a dBASE file goes after the new rows, which begin where the former mark stood.
  bytes += '\x1A';
  // The count only once the records it counts are in the file.
  unsigned char n[4];
  for (int i = 0; i < 4; ++i) n[i] = static_cast<unsigned char>(uint32_t(count) >> (8 * i));
  // A short write counts as failed. If the rows fail, the count is not touched and the header
  // still describes the old rows.
  return ::pwrite(f.fd, bytes.data(), bytes.size(), rowsEnd) == ssize_t(bytes.size()) &&
         ::pwrite(f.fd, n, sizeof n, 4) == ssize_t(sizeof n);
}

// A closed table has 0 fields, which keeps the loops over fields from asking KindOf about a table
// that is not there.
int TDBTableElement::FieldCount() const {
  if (plain_) return dbf_ ? int(dbf_->Fields().size()) : 0;
  return table_ && table_->Active() ? table_->FieldCount() : 0;
}

TDBTableElement::Kind TDBTableElement::KindOf(int field) const {
  if (size_t(field) < kinds_.size()) return kinds_[size_t(field)];
  if (plain_) {
    const DbfField& f = dbf_->Fields()[size_t(field)];
    if (f.Type == 'L') return Kind::Boolean;
    // N 9,0 is an Integer, N 10,0 and N 8,2 are Float: nine digits reach 999999999 and fit 32
    // bits, ten may not.
    if (f.Type == 'N' || f.Type == 'F') return WholeDbaseNumber(f.Width, f.Decimals) ? Kind::Integer : Kind::Float;
    return Kind::Text;
  }
  const FieldDef& d = table_->FieldAt(field).Def();
  switch (d.Type) {
    case FieldType::SmallInt:
    case FieldType::Integer: return Kind::Integer;
    case FieldType::Boolean: return Kind::Boolean;
    case FieldType::Float:
      return table_->Kind() == TableKind::DBase && WholeDbaseNumber(d.Size, d.Decimals) ? Kind::Integer : Kind::Float;
    default: return Kind::Text;
  }
}

bool TDBTableElement::GetEOF() const {
  // A table that is not open is at its end, so a loop that runs until EOF stops at once.
  if (plain_) return !dbf_ || recNo_ > dbf_->RecordCount();
  return !table_ || table_->Eof();
}

// Counts the plain table's undeleted records by a full pass at each call. RecNo is a physical
// number instead: of 10 records with 3 deleted this gives 7, while RecNo can still reach 10.
int32_t TDBTableElement::GetRecordCount() const {
  if (!plain_) return table_ ? table_->RecordCount() : 0;
  if (!dbf_) return 0;
  int32_t n = 0;
  for (int i = 1; i <= dbf_->RecordCount(); ++i)
    if (!dbf_->IsDeleted(i)) ++n;
  return n;
}

int32_t TDBTableElement::GetRecNo() const {
  if (plain_) return recNo_;
  return table_ ? table_->RecNo() : 0;
}

void TDBTableElement::SetRecNo(int32_t rec) {
  if (!plain_) {
    if (!table_) table_ = std::make_unique<Table>();
    table_->SetRecNo(rec);
  } else if (dbf_ && rec >= 1 && rec <= dbf_->RecordCount() + 1) {
    recNo_ = rec;
  }
}

void TDBTableElement::SkipDeleted() {
  while (dbf_ && recNo_ <= dbf_->RecordCount() && dbf_->IsDeleted(recNo_)) ++recNo_;
}

void TDBTableElement::SetNext(bool next) {
  if (next) {
    if (!plain_) {
      if (!table_) table_ = std::make_unique<Table>();
      table_->Next();
    } else if (dbf_ && recNo_ <= dbf_->RecordCount()) {
      // With 6 records and the fifth deleted, 4 is followed by 6 and then 7, which is the end;
      // further steps stay there.
      ++recNo_;
      SkipDeleted();
    }
  }
  FillFields(false);
}

bool TDBTableElement::GetEdit() const {
  if (plain_) return dbf_ && edit_;
  return table_ && table_->State() == DatasetState::Edit;
}

void TDBTableElement::SetEdit(bool on) {
  if (!on) return;
  if (!plain_) {
    if (!table_) table_ = std::make_unique<Table>();
    table_->Edit();
  } else if (dbf_) {
    edit_ = true;
  }
}

// In the plain table the new record exists in memory only, until a post writes it.
void TDBTableElement::SetAppend(bool on) {
  if (!on) return;
  if (!plain_) {
    if (!table_) table_ = std::make_unique<Table>();
    table_->Append();
  } else if (dbf_) {
    // An appended record is being inserted, not edited, as in the engine.
    recNo_ = dbf_->AppendRecord();
    edit_ = false;
  }
  FillFields(false);
}

// True also for a closed table, and for a plain table whose records are all deleted.
bool TDBTableElement::GetEmptyTable() const { return GetRecordCount() == 0; }

void TDBTableElement::SetEmptyTable(bool on) {
  if (!on) return;
  if (!plain_) {
    if (!table_) table_ = std::make_unique<Table>();
    table_->EmptyTable();
    return;
  }
  if (!dbf_) return;
  auto empty = std::make_unique<DbfTable>();
  empty->SetTextEncoding(dbf_->TextEncoding());
  empty->SetFields(dbf_->Fields());
  plainFile_.Close();
  // The empty table is saved before it takes the place of dbf_, so an exception here leaves the
  // records in memory as they were.
  empty->Save(plainPath_);
  dbf_ = std::move(empty);
  savedRows_ = 0;
  wholeWrite_ = false;
  recNo_ = 1;
  edit_ = false;
}

void TDBTableElement::SetStoreFields(bool) {
  if (!plain_ && !table_) table_ = std::make_unique<Table>();
  // At the end of the table there is no record to take the values.
  if (plain_ && (!dbf_ || recNo_ < 1 || recNo_ > dbf_->RecordCount())) return;
  TDBFieldsCollection* fields = GetFields();
  // A script may have removed or added elements; only positions present on both sides are copied.
  const int n = std::min(FieldCount(), fields->GetCount());
  for (int i = 0; i < n; ++i) {
    auto* v = fields->GetElement(i)->As<TTypeElement>();
    if (!v) continue;
    const Kind kind = KindOf(i);
    if (!plain_) {
      Field& f = table_->FieldAt(i);
      switch (kind) {
        case Kind::Integer: f.SetAsInteger(v->GetAsInteger()); break;
        case Kind::Boolean: f.SetAsBoolean(v->GetAsBoolean()); break;
        case Kind::Float: f.SetAsFloat(v->GetAsFloat()); break;
        case Kind::Text: f.SetAsString(v->GetAsString()); break;
      }
      continue;
    }
    std::string text;
    switch (kind) {
      case Kind::Integer: text = std::to_string(v->GetAsInteger()); break;
      case Kind::Boolean: text.assign(1, v->GetAsBoolean() ? 'T' : 'F'); break;
      // Writes the shortest digits that read back as the same number, with a point in any locale,
      // as FillFields expects it.
      case Kind::Float: text = fmt::format("{}", v->GetAsFloat()); break;
      case Kind::Text: text = v->GetAsString(); break;
    }
    dbf_->SetText(recNo_, i, text);
  }
  // With 100 saved rows, storing into record 40 forces a whole write, while record 101 is still
  // waiting to be appended and needs none.
  if (plain_ && recNo_ <= savedRows_) wholeWrite_ = true;
}

// The value is ignored, so assigning false posts too. For the plain table everything changed or
// appended since the last post is written, not the current record alone.
void TDBTableElement::SetPost(bool) {
  if (!plain_) {
    if (!table_) table_ = std::make_unique<Table>();
    table_->Post();
    return;
  }
  if (!dbf_) return;
  WritePlain();
  edit_ = false;
}

void TDBTableElement::FillFields(bool create) {
  TDBFieldsCollection* fields = GetFields();
  const int count = FieldCount();
  // Past the end the texts are empty, and the fields become 0, false or an empty string instead of
  // keeping the last record's values.
  const bool inside = plain_ ? recNo_ >= 1 && dbf_ && recNo_ <= dbf_->RecordCount() : true;
  for (int i = 0; i < count; ++i) {
    const Kind kind = KindOf(i);
    if (create) {
      const std::string name = plain_ ? dbf_->Fields()[size_t(i)].Name : table_->FieldAt(i).FieldName();
      TElement* e = nullptr;
      switch (kind) {
        case Kind::Integer: e = TIntegerElement::CreateNamed(name, 0); break;
        case Kind::Boolean: e = TBooleanElement::CreateNamed(name, false); break;
        case Kind::Float: e = TFloatElement::CreateNamed(name, 0); break;
        case Kind::Text: e = TStringElement::CreateNamed(name, ""); break;
      }
      fields->SetNextElement(e);
    }
    // Matched by position: a script may have renamed or removed them.
    if (i >= fields->GetCount()) break;
    auto* v = fields->GetElement(i)->As<TTypeElement>();
    // An element that holds no value is passed over but keeps its position, so the later fields
    // still match.
    if (!v) continue;
    if (!plain_) {
      const Field& f = table_->FieldAt(i);
      switch (kind) {
        case Kind::Integer: v->SetAsInteger(int32_t(f.AsInteger())); break;
        case Kind::Boolean: v->SetAsBoolean(f.AsBoolean()); break;
        case Kind::Float: v->SetAsFloat(f.AsFloat()); break;
        case Kind::Text: v->SetAsString(f.AsString()); break;
      }
      continue;
    }
    const std::string text = inside ? dbf_->GetText(recNo_, i) : std::string();
    switch (kind) {
      case Kind::Integer: {
        int32_t n = 0;
        // A blank or unreadable number becomes 0, here and for Float below.
        v->SetAsInteger(TryStrToInt(text, n) ? n : 0);
        break;
      }
      case Kind::Boolean:
        // Anything but T or Y in either case, a blank or a question mark included, reads as false.
        v->SetAsBoolean(!text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y'));
        break;
      case Kind::Float: {
        double d = 0;
        v->SetAsFloat(TextToFloat(text, d, '.') ? d : 0);
        break;
      }
      case Kind::Text: v->SetAsString(text); break;
    }
  }
}

void RegisterDBTableClasses() {
  // Later calls return at once, so each class is registered from here a single time.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TDBFieldsCollection::StaticClass());
  RegisterElementClass(TDBTableElement::StaticClass());
}

}  // namespace sulka
