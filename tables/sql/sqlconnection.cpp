/*
 * Wraps an SQLite database and its prepared statements, and translates between SQLite's loosely
 * typed values and the program's field definitions. A SqlStatement is prepared on a SqlConnection,
 * bound by index from 1, stepped, and read column by column while Step returns true; it keeps a
 * reference to the connection, which must outlive it. DeclType writes a field's type into CREATE
 * TABLE and DefFromDecl reads it back from the schema, so a change to one usually needs the other.
 * Failures to open, prepare, bind or step are raised as database errors with SQLite's message,
 * except that a locked database gets its own.
 */
#include "tables/sql/sqlconnection.h"

#include <sqlite3.h>

#include <cmath>

#include <fmt/format.h>

#include "core/base/text.h"
#include "tables/errors.h"
#include "tables/store.h"

namespace sulka {

SqlConnection::SqlConnection(const std::string& file, bool readOnly) {
  const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // SQLite hands back a handle even when opening fails, null only without memory. The message is
    // copied before the handle is closed, and it is closed here because the destructor does not
    // run when a constructor raises.
    const std::string why = db_ ? sqlite3_errmsg(db_) : "nedostatek paměti";
    sqlite3_close(db_);
    db_ = nullptr;
    RaiseDatabaseError(fmt::format("Databázi \"{}\" nelze připojit: {}", file, why));
  }
  // SQLite lets one connection write at a time: another connection's write
  // waits this long for an open transaction to end before it gives up.
  sqlite3_busy_timeout(db_, 5000);
  // A reader walks a unit compartment by compartment over tables of a few
  // megabytes: kept in SQLite's own cache (up to 64 MB, taken only as
  // pages are read) they are not read from the file again for each one.
  sqlite3_exec(db_, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
}

// This form of close waits for statements that are still open: the database is released once the
// last one is finalized.
SqlConnection::~SqlConnection() { sqlite3_close_v2(db_); }

std::string SqlConnection::LastError() const { return db_ ? sqlite3_errmsg(db_) : std::string(); }

void SqlConnection::Exec(std::string_view sql) {
  char* msg = nullptr;
  // SQLite needs a terminating zero, which a string_view does not promise, hence the copy. The
  // text may hold several statements.
  if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
    // Copied before the message is freed, since SQLite allocated it and the error is raised after
    // that.
    std::string why = msg ? msg : LastError();
    sqlite3_free(msg);
    RaiseDatabaseError(why);
  }
}

std::string SqlConnection::Quote(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    // A quote inside the name is doubled: a"b becomes "a""b". This lets paths and other odd names
    // serve as table names in local SQL.
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

// The way back is not exact for every type: Bcd is written as DECIMAL and read back as Float, and
// Unknown is written as TEXT and read back as Memo. WriteBack therefore restores the file's own
// definition for each column whose name it finds there.
std::string SqlConnection::DeclType(const FieldDef& d) {
  switch (d.Type) {
    case FieldType::String: return fmt::format("CHAR({})", d.Size);
    case FieldType::SmallInt: return "SMALLINT";
    case FieldType::Integer: return "INTEGER";
    case FieldType::AutoInc: return "AUTOINC";
    case FieldType::Float: return d.Decimals > 0 ? fmt::format("NUMERIC({},{})", d.Size, d.Decimals) : "FLOAT";
    case FieldType::Currency: return "MONEY";
    case FieldType::Boolean: return "BOOLEAN";
    case FieldType::Date: return "DATE";
    case FieldType::Time: return "TIME";
    case FieldType::DateTime: return "TIMESTAMP";
    case FieldType::Memo: return "MEMO";
    case FieldType::Blob: return "BLOB";
    case FieldType::Bcd: return "DECIMAL";
    case FieldType::Unknown: break;
  }
  return "TEXT";
}

FieldDef SqlConnection::DefFromDecl(std::string_view name, std::string_view decl) {
  FieldDef d;
  d.Name = name;
  std::string t = AsciiUpperCase(decl);
  int a = 0, b = 0;
  const size_t paren = t.find('(');
  // Reads one or two numbers after the parenthesis: NUMERIC(10, 2) gives 10 and 2, CHAR(20) gives
  // 20 and leaves the second at 0.
  if (paren != std::string::npos) std::sscanf(t.c_str() + paren + 1, "%d , %d", &a, &b);
  const std::string base = t.substr(0, paren);
  auto has = [&](const char* w) { return base.find(w) != std::string::npos; };
  // Types are recognized by a part of their name, so the order of the tests matters: SMALLINT must
  // come before INT, and TIMESTAMP and DATETIME before DATE and TIME, which they contain. TEXT
  // without a length is a Memo, TEXT(40) a String of 40.
  if (has("CHAR") || has("TEXT") || has("CLOB") || has("STRING")) {
    d.Type = has("TEXT") && a == 0 ? FieldType::Memo : FieldType::String;
    d.Size = a > 0 ? a : 255;
  } else if (has("SMALLINT") || has("SHORT")) d.Type = FieldType::SmallInt;
  else if (has("AUTOINC")) d.Type = FieldType::AutoInc;
  else if (has("INT")) d.Type = FieldType::Integer;
  else if (has("BOOL") || has("LOGICAL")) d.Type = FieldType::Boolean;
  else if (has("TIMESTAMP") || has("DATETIME")) d.Type = FieldType::DateTime;
  else if (has("DATE")) d.Type = FieldType::Date;
  else if (has("TIME")) d.Type = FieldType::Time;
  else if (has("MONEY") || has("CURRENCY")) d.Type = FieldType::Currency;
  else if (has("MEMO")) d.Type = FieldType::Memo;
  else if (has("BLOB") || has("BYTES")) d.Type = FieldType::Blob;
  else if (has("NUMERIC") || has("DECIMAL")) {
    d.Type = FieldType::Float;
    d.Size = a;
    d.Decimals = b;
  } else if (has("FLOAT") || has("REAL") || has("DOUBLE") || has("NUMBER")) d.Type = FieldType::Float;
  else if (base.empty()) d.Type = FieldType::String, d.Size = 255;
  else d.Type = FieldType::Unknown;
  return d;
}

FieldDefs SqlConnection::TableFields(const std::string& table, std::vector<std::string>* primaryKey) {
  FieldDefs defs;
  std::vector<std::pair<int, std::string>> key;
  SqlStatement st(*this, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)");
  st.Bind(1, table);
  while (st.Step()) {
    const char* name = reinterpret_cast<const char*>(sqlite3_column_text(st.Handle(), 0));
    const char* type = reinterpret_cast<const char*>(sqlite3_column_text(st.Handle(), 1));
    FieldDef d = DefFromDecl(name ? name : "", type ? type : "");
    d.Required = sqlite3_column_int(st.Handle(), 2) != 0;
    // pk is the column's place in the primary key, from 1, or 0 outside it.
    if (const int pk = sqlite3_column_int(st.Handle(), 3); pk > 0) key.emplace_back(pk, d.Name);
    defs.push_back(d);
  }
  if (primaryKey) {
    // Sorted by place in the key, not in the table: for a table (a, b) with PRIMARY KEY (b, a) the
    // pairs are (2, a) and (1, b), and the key comes out as b, a.
    std::sort(key.begin(), key.end());
    primaryKey->clear();
    for (auto& k : key) primaryKey->push_back(k.second);
  }
  return defs;
}

bool SqlConnection::HasTable(const std::string& table) {
  // NOCASE follows SQLite's own matching of table names, which ignores case for ASCII letters
  // only. Views do not count.
  SqlStatement st(*this, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
  st.Bind(1, table);
  return st.Step();
}

// --- Statements --------------------------------------------------------------------

SqlStatement::SqlStatement(SqlConnection& conn, std::string_view sql, bool onlyOne) : conn_(conn) {
  // SQLite prepares the first statement and points tail behind it. With onlyOne set, spaces and
  // semicolons may follow: "SELECT 1; " passes, "SELECT 1; SELECT 2" is refused.
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(conn.Handle(), sql.data(), int(sql.size()), &stmt_, &tail) != SQLITE_OK)
    RaiseDatabaseError(conn.LastError());
  if (onlyOne && tail && std::string_view(tail, size_t(sql.data() + sql.size() - tail)).find_first_not_of(" \t\r\n;") !=
                             std::string_view::npos) {
    // Released by hand, as the destructor does not run when a constructor raises.
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    RaiseDatabaseError("Dotaz smí obsahovat jen jeden příkaz.");
  }
}

SqlStatement::~SqlStatement() { sqlite3_finalize(stmt_); }

// Dates go in as year-month-day text, which sorts in order of time, and booleans as 1 or 0.
// SQLITE_TRANSIENT makes SQLite copy each text, which is needed because the formatted strings end
// with their block, before Step runs.
void SqlStatement::Bind(int index, const TableValue& v) {
  int rc = SQLITE_OK;
  if (IsNull(v)) rc = sqlite3_bind_null(stmt_, index);
  else if (auto* i = std::get_if<int64_t>(&v)) rc = sqlite3_bind_int64(stmt_, index, *i);
  else if (auto* f = std::get_if<double>(&v)) rc = sqlite3_bind_double(stmt_, index, *f);
  else if (auto* b = std::get_if<bool>(&v)) rc = sqlite3_bind_int(stmt_, index, *b ? 1 : 0);
  else if (auto* s = std::get_if<TableText>(&v)) rc = sqlite3_bind_text(stmt_, index, s->data(), int(s->size()), SQLITE_TRANSIENT);
  else if (auto* d = std::get_if<TableDate>(&v)) {
    const std::string t = fmt::format("{:04}-{:02}-{:02}", d->Year, d->Month, d->Day);
    rc = sqlite3_bind_text(stmt_, index, t.data(), int(t.size()), SQLITE_TRANSIENT);
  } else if (auto* t = std::get_if<TableDateTime>(&v)) {
    // Rounded down, so that the fraction is the time of day also for negative values: .25 is 21600
    // seconds, written 06:00:00.
    const double days = std::floor(t->Value);
    const TableDate d = TableDate::FromSerial(int32_t(days));
    const long secs = std::lround((t->Value - days) * 86400.0);
    const std::string s = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", d.Year, d.Month, d.Day, secs / 3600, secs / 60 % 60, secs % 60);
    rc = sqlite3_bind_text(stmt_, index, s.data(), int(s.size()), SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) RaiseDatabaseError(conn_.LastError());
}

bool SqlStatement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Reached after the busy timeout set at opening has run out, or at once where SQLite sees that
  // waiting cannot help.
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
    RaiseDatabaseError("Databázi právě mění jiná otevřená transakce; změnu nelze provést, dokud neskončí.");
  RaiseDatabaseError(conn_.LastError());
}

void SqlStatement::Reset() {
  // A reset alone keeps the bound values; clearing them keeps a value of one row from slipping
  // into the next.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int SqlStatement::ColumnCount() const { return sqlite3_column_count(stmt_); }

// SQLite stores a type with each value and not with the column, so the stored type is looked at
// first and the value then fitted to def. An expression column comes with type Unknown and keeps
// the kind SQLite gave it; CollectRows takes the column's type from that.
TableValue SqlStatement::Column(int i, const FieldDef& def) const {
  switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: {
      const int64_t v = sqlite3_column_int64(stmt_, i);
      // SQLite has no boolean of its own: any number but 0 is true. Whole numbers in a float
      // column may be stored as integers, so they are widened here.
      if (def.Type == FieldType::Boolean) return v != 0;
      if (def.Type == FieldType::Float || def.Type == FieldType::Currency || def.Type == FieldType::Bcd) return double(v);
      if (def.Type == FieldType::String || def.Type == FieldType::Memo) return fmt::format("{}", v);
      return v;
    }
    case SQLITE_FLOAT: {
      const double v = sqlite3_column_double(stmt_, i);
      if (def.Type == FieldType::String || def.Type == FieldType::Memo || def.Type == FieldType::Unknown) return v;
      return ConvertForField(def, v, "");
    }
    case SQLITE_BLOB: {
      const void* p = sqlite3_column_blob(stmt_, i);
      return std::string(static_cast<const char*>(p), size_t(sqlite3_column_bytes(stmt_, i)));
    }
    default: {
      const char* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
      std::string s(p ? p : "", size_t(sqlite3_column_bytes(stmt_, i)));
      // An empty text is read as null in these columns.
      if (def.Type == FieldType::String || def.Type == FieldType::Memo || def.Type == FieldType::Blob ||
          def.Type == FieldType::Unknown)
        return s.empty() ? TableValue{} : TableValue{std::move(s)};
      try {
        return TextToFieldValue(def, s, "");
      } catch (const EDatabaseError&) {
        if (def.Type == FieldType::Time || def.Type == FieldType::Date || def.Type == FieldType::DateTime) {
          // A date or time that cannot be converted reads as null and is counted. The callers in
          // localsql.cpp ask for the count after the last row and give one warning instead of
          // failing the whole query.
          ++outOfRange_;
          return {};
        }
        // SQLite keeps any text in any column: a text that is no number
        // stays the text it is.
        return s;
      }
    }
  }
}

}  // namespace sulka
