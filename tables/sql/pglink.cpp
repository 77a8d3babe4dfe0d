// The PostgreSQL side of the SQL link, through libpq. Statements go with
// their values as separate parameters (the extended protocol), so a value
// never becomes SQL and a text with several statements is refused by the
// server. Values travel as text and the server types them by their column;
// answers come back as text and are typed by the column's type.

#include <libpq-fe.h>

#include <cctype>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "core/base/text.h"
#include "tables/errors.h"
#include "tables/sql/sqllink.h"
#include "tables/store.h"

namespace sulka {

namespace {

// Type numbers of the server's catalogue (pg_type.oid) that carry meaning
// here; any other type is read as text.
enum : Oid {
  kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
  kFloat4 = 700, kFloat8 = 701, kMoney = 790, kBpchar = 1042, kVarchar = 1043,
  kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700,
};

// The server's message without the trailing line break.
std::string Trimmed(const char* msg) {
  // A null message gives an empty string. The text is copied, so callers may free the result it
  // came from right afterwards.
  std::string s = msg ? msg : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The text form of a value, used both for statement parameters and for COPY rows. Null gives an
// empty text, the same as an empty string does, so callers must test for null first and mark it
// their own way.
std::string ValueText(const TableValue& v) {
  if (auto* i = std::get_if<int64_t>(&v)) return fmt::format("{}", *i);
  if (auto* f = std::get_if<double>(&v)) return fmt::format("{}", *f);
  if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (auto* s = std::get_if<TableText>(&v)) return s->str();
  if (auto* d = std::get_if<TableDate>(&v)) return fmt::format("{:04}-{:02}-{:02}", d->Year, d->Month, d->Day);
  if (auto* t = std::get_if<TableDateTime>(&v)) {
    // The whole part of the value is the day and the fraction its time: .5 is 43200 seconds,
    // written 12:00:00. Rounding down keeps the fraction positive for days before the start of the
    // count too: -1.25 is day -2 and .75, that is 18:00:00.
    const double days = std::floor(t->Value);
    const TableDate d = TableDate::FromSerial(int32_t(days));
    const long secs = std::lround((t->Value - days) * 86400.0);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", d.Year, d.Month, d.Day, secs / 3600, secs / 60 % 60,
                       secs % 60);
  }
  return {};
}

class PgLink;

// One statement and its whole answer. Nothing is sent until the first Step; that call fetches all
// rows at once and later ones only move row_ along them. It keeps a reference to its link, which
// must therefore outlive it.
class PgCursor : public SqlCursor {
 public:
  // The text is set in the body and not in the initializer list, because NumberParameters fills
  // names_, which is declared after text_ and would not be constructed yet.
  PgCursor(PgLink& link, std::string_view sql) : link_(link) { text_ = NumberParameters(sql, names_); }
  ~PgCursor() override { PQclear(result_); }
  int ParamCount() const override { return int(names_.size()); }
  std::string ParamName(int index) const override { return names_[size_t(index - 1)]; }
  // Indexes start at 1, as in the server's $1. Null is kept apart in bound_, so an empty text
  // still travels as an empty text. A value bound after the first Step has no effect, since the
  // statement is not sent again.
  void Bind(int index, const TableValue& value) override {
    values_.resize(names_.size());
    bound_.resize(names_.size());
    values_[size_t(index - 1)] = IsNull(value) ? std::string() : ValueText(value);
    bound_[size_t(index - 1)] = !IsNull(value);
  }
  bool Step() override;
  int ColumnCount() const override { return result_ ? PQnfields(result_) : 0; }
  FieldDef ColumnDef(int index) const override;
  TableValue Column(int index, const FieldDef& def) const override;
  bool ReadOnly() const override { return readOnly_; }
  int Changes() const override { return changes_; }

 private:
  PgLink& link_;
  std::string text_;
  std::vector<std::string> names_, values_;
  std::vector<bool> bound_;
  PGresult* result_ = nullptr;
  int row_ = -1;
  bool readOnly_ = true;
  int changes_ = 0;
};

class PgLink : public SqlLink {
 public:
  explicit PgLink(const PgSettings& s) {
    // Keywords and values apart: nothing the user types becomes part of a
    // connection string.
    std::vector<const char*> keys, values;
    // An empty setting is left out, so libpq uses its own default for it. Only pointers are
    // stored: the strings passed in must live until the connect call below.
    auto add = [&](const char* k, const std::string& v) {
      if (v.empty()) return;
      keys.push_back(k);
      values.push_back(v.c_str());
    };
    add("host", s.Host);
    add("port", s.Port);
    add("dbname", s.Database);
    add("user", s.User);
    add("password", s.Password);
    // Named variables and not literals in the calls, because a temporary string would be gone
    // before libpq reads the pointer.
    const std::string encoding = "UTF8", timeout = "10";
    add("client_encoding", encoding);
    add("connect_timeout", timeout);
    // libpq finds the end of both lists by a null keyword.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      // libpq returns a connection object even when connecting failed, and null only without
      // memory. The message is copied before PQfinish frees it, and the object is freed here
      // because the destructor does not run when a constructor raises.
      const std::string why = conn_ ? Trimmed(PQerrorMessage(conn_)) : "nedostatek paměti";
      PQfinish(conn_);
      conn_ = nullptr;
      RaiseDatabaseError(fmt::format("Databázi \"{}\" na serveru PostgreSQL nelze připojit: {}", s.Database, why));
    }
  }
  ~PgLink() override { PQfinish(conn_); }
  std::string_view ServerKind() const override { return "PostgreSQL"; }
  std::unique_ptr<SqlCursor> Prepare(std::string_view sql) override { return std::make_unique<PgCursor>(*this, sql); }
  void Begin() override { Exec("BEGIN"); }
  void Commit() override { Exec("COMMIT"); }
  void Rollback() override { Exec("ROLLBACK"); }
  // Compares in lower case on both sides, since the server folds unquoted names to lower case. One
  // row is enough for the answer, so the first Step decides.
  bool HasTable(const std::string& table) override {
    PgCursor c(*this, "SELECT 1 FROM information_schema.tables WHERE lower(table_name) = lower(:t)");
    c.Bind(1, table);
    return c.Step();
  }
  std::unique_ptr<SqlRowSink> InsertRows(const std::string& table, const std::vector<std::string>& columns) override;

  // Sends one statement and waits for its answer. The caller owns the result returned and must
  // clear it; on failure it is cleared here and an error raised. No types are given for the
  // parameters, so the server derives them from where they stand.
  PGresult* Run(const std::string& text, const std::vector<std::string>& values, const std::vector<bool>& bound) {
    std::vector<const char*> params(values.size());
    // A null pointer is how libpq takes an SQL null. A value without a mark in bound counts as
    // null too.
    for (size_t i = 0; i < values.size(); ++i) params[i] = i < bound.size() && bound[i] ? values[i].c_str() : nullptr;
    PGresult* r = PQexecParams(conn_, text.c_str(), int(params.size()), nullptr, params.data(), nullptr, nullptr, 0);
    const ExecStatusType st = PQresultStatus(r);
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return r;
    std::string why = Trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
    PQclear(r);
    // A lost connection is told apart from a refused statement by the state of the connection, not
    // by the text of the message.
    if (PQstatus(conn_) != CONNECTION_OK)
      why = fmt::format("Spojení se serverem PostgreSQL se přerušilo: {}", why.empty() ? "server neodpovídá" : why);
    RaiseDatabaseError(why);
  }

 private:
  friend class PgRowSink;
  void Exec(const char* sql) { PQclear(Run(sql, {}, {})); }
  // The server's answer to the statement in flight, raised when it failed.
  void Check(PGresult* r);
  PGconn* conn_ = nullptr;
};

// Takes over the result and clears it in every case. Unlike Run it also accepts a COPY waiting for
// data. A null result counts as a failure for libpq, so Check(nullptr) raises with the
// connection's own message; PgRowSink uses that when sending fails.
void PgLink::Check(PGresult* r) {
  const ExecStatusType st = PQresultStatus(r);
  if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_COPY_IN) {
    PQclear(r);
    return;
  }
  std::string why = Trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
  PQclear(r);
  if (PQstatus(conn_) != CONNECTION_OK)
    why = fmt::format("Spojení se serverem PostgreSQL se přerušilo: {}", why.empty() ? "server neodpovídá" : why);
  RaiseDatabaseError(why);
}

// The rows as one COPY stream in the server's text form: a line a row,
// values apart by tabs, each value escaped (backslash, tab and line
// breaks), null as \N. The server types each value by its column, as it
// does with a statement's parameters. A refused row fails the whole
// stream, which the server reports at its end.
class PgRowSink : public SqlRowSink {
 public:
  PgRowSink(PgLink& link, const std::string& sql, size_t columns) : link_(link), columns_(columns) {
    // Check keeps a COPY that started and raises for anything else.
    link_.Check(PQexec(link_.conn_, sql.c_str()));
    open_ = true;
  }
  ~PgRowSink() override {
    // Reached with open_ still set when Finish was never called or its last Send failed. The
    // answers must be read to the end, or the connection would refuse the next statement.
    if (!open_) return;
    // Unfinished: the server drops the rows it took and stays usable.
    PQputCopyEnd(link_.conn_, "Vkládání řádků přerušeno.");
    while (PGresult* r = PQgetResult(link_.conn_)) PQclear(r);
  }
  void Add(const std::vector<TableValue>& row) override {
    if (row.size() != columns_) RaiseDatabaseError("Řádek nemá tolik hodnot, kolik je kolonek.");
    for (size_t i = 0; i < row.size(); ++i) {
      if (i) buffer_ += '\t';
      // Null is written as a bare \N. A text of the same two characters gets its backslash doubled
      // below, so the two cannot be confused.
      if (IsNull(row[i])) {
        buffer_ += "\\N";
        continue;
      }
      for (char c : ValueText(row[i])) {
        switch (c) {
          case '\\': buffer_ += "\\\\"; break;
          case '\t': buffer_ += "\\t"; break;
          case '\n': buffer_ += "\\n"; break;
          case '\r': buffer_ += "\\r"; break;
          default: buffer_ += c;
        }
      }
    }
    buffer_ += '\n';
    // Rows gather into pieces of at least 64 KB to save calls; what is left over goes out in
    // Finish.
    if (buffer_.size() >= kChunk) Send();
  }
  void Finish() override {
    // The order matters: while the remaining rows are being sent open_ stays true, so if that
    // raises, the destructor still ends the COPY. Once it is false, ending the stream is up to
    // this method.
    Send();
    open_ = false;
    if (PQputCopyEnd(link_.conn_, nullptr) != 1) link_.Check(nullptr);
    // The COPY's own result, then the end of the answers.
    PGresult* r = PQgetResult(link_.conn_);
    while (PGresult* more = PQgetResult(link_.conn_)) PQclear(more);
    // Checked only after the other answers were read, so that the connection is ready for the next
    // statement even when this raises.
    link_.Check(r);
  }

 private:
  static constexpr size_t kChunk = 64 * 1024;
  void Send() {
    if (buffer_.empty()) return;
    if (PQputCopyData(link_.conn_, buffer_.data(), int(buffer_.size())) != 1) link_.Check(nullptr);
    buffer_.clear();
  }
  PgLink& link_;
  size_t columns_;
  std::string buffer_;
  bool open_ = false;
};

std::unique_ptr<SqlRowSink> PgLink::InsertRows(const std::string& table, const std::vector<std::string>& columns) {
  // The names go into the COPY text as they are, without quotes, so they must pass this check
  // before anything is put together.
  CheckPlainNames(table, columns);
  std::string cols;
  for (size_t i = 0; i < columns.size(); ++i) cols += (i ? "," : "") + columns[i];
  return std::make_unique<PgRowSink>(*this, "COPY " + table + " (" + cols + ") FROM STDIN", columns.size());
}

bool PgCursor::Step() {
  if (!result_) {
    // Run with no Bind at all, values_ is still empty though the text may have parameters. A list
    // of the right length takes its place, and with bound_ empty they all go as nulls.
    result_ = link_.Run(text_, values_.size() == names_.size() ? values_ : std::vector<std::string>(names_.size()),
                        bound_);
    const std::string status = PQcmdStatus(result_);
    // The server's tag begins with the kind of command, as in SELECT 5 or UPDATE 3. Whatever does
    // not begin with SELECT counts as a change, and RunSql then reloads open stores.
    readOnly_ = status.rfind("SELECT", 0) == 0;
    // The count comes as text, empty for commands that have none, which atoi turns into 0. For a
    // SELECT it is the number of rows.
    changes_ = std::atoi(PQcmdTuples(result_));
    row_ = -1;
  }
  // row_ starts at -1, so the first Step lands on row 0. Column may be read only after a Step that
  // returned true.
  ++row_;
  return row_ < PQntuples(result_);
}

FieldDef PgCursor::ColumnDef(int i) const {
  FieldDef d;
  d.Name = PQfname(result_, i);
  // The modifier holds the declared length or precision, or -1 when the column declares none.
  const int mod = PQfmod(result_, i);
  switch (PQftype(result_, i)) {
    case kBool: d.Type = FieldType::Boolean; break;
    case kInt2: d.Type = FieldType::SmallInt; break;
    case kInt4:
    case kInt8:
    case kOid: d.Type = FieldType::Integer; break;
    case kFloat4:
    case kFloat8: d.Type = FieldType::Float; break;
    case kNumeric:
      d.Type = FieldType::Float;
      // The modifier is the precision shifted by 16 bits plus the scale plus 4. NUMERIC(10,2)
      // gives 655366: less 4 it is 655362, whose upper half is 10 and lower half 2.
      if (mod >= 4) d.Size = ((mod - 4) >> 16) & 0xffff, d.Decimals = (mod - 4) & 0xffff;
      break;
    case kMoney: d.Type = FieldType::Currency; break;
    case kDate: d.Type = FieldType::Date; break;
    case kTime: d.Type = FieldType::Time; break;
    case kTimestamp:
    case kTimestampTz: d.Type = FieldType::DateTime; break;
    case kBytea: d.Type = FieldType::Blob; break;
    case kText: d.Type = FieldType::Memo; break;
    case kBpchar:
    case kVarchar:
      d.Type = FieldType::String;
      // The server adds 4 to the declared length: VARCHAR(20) comes as 24. Without a declared
      // length 255 is taken.
      d.Size = mod >= 4 ? mod - 4 : 255;
      break;
    default: d.Type = FieldType::String, d.Size = 255; break;
  }
  return d;
}

TableValue PgCursor::Column(int i, const FieldDef& def) const {
  if (PQgetisnull(result_, row_, i)) return {};
  std::string s(PQgetvalue(result_, row_, i), size_t(PQgetlength(result_, row_, i)));
  switch (def.Type) {
    case FieldType::Boolean: return s == "t";
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc: return int64_t(std::strtoll(s.c_str(), nullptr, 10));
    case FieldType::Float:
    case FieldType::Bcd: return std::strtod(s.c_str(), nullptr);
    case FieldType::Currency: {
      // Keeps digits, point and minus only: "$1,234.50" becomes "1234.50".
      std::string n;
      for (char c : s)
        if ((c >= '0' && c <= '9') || c == '.' || c == '-') n += c;
      return std::strtod(n.c_str(), nullptr);
    }
    case FieldType::Date: {
      TableDate d;
      if (std::sscanf(s.c_str(), "%d-%d-%d", &d.Year, &d.Month, &d.Day) != 3 || !d.IsValid()) return {};
      return d;
    }
    case FieldType::Time: {
      int h = 0, m = 0;
      double sec = 0;
      if (std::sscanf(s.c_str(), "%d:%d:%lf", &h, &m, &sec) != 3) return {};
      // A time is a count of milliseconds since midnight: 12:30:15.5 is 45015.5 seconds, so
      // 45015500.
      return int64_t(std::llround((h * 3600 + m * 60 + sec) * 1000));
    }
    case FieldType::DateTime: {
      TableDate d;
      int h = 0, m = 0;
      double sec = 0;
      // Three parts read are enough, so a date alone counts as its midnight. The fraction added
      // below is the share of the day: 06:00:00 gives 0.25.
      if (std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%lf", &d.Year, &d.Month, &d.Day, &h, &m, &sec) < 3 || !d.IsValid())
        return {};
      return TableDateTime{d.ToSerial() + (h * 3600 + m * 60 + sec) / 86400.0};
    }
    // An empty text is read as null, the same as SqlStatement does for text columns.
    default: return s.empty() ? TableValue{} : TableValue{std::move(s)};
  }
}

}  // namespace

std::unique_ptr<SqlLink> MakePostgresLink(const PgSettings& settings) { return std::make_unique<PgLink>(settings); }

// Guards names that are put into SQL without quotes: letters, digits and underscores, not starting
// with a digit. "zak_2" passes; "2zak", "a.b" and an empty name raise an error, and so does an
// empty list of columns.
void CheckPlainNames(const std::string& table, const std::vector<std::string>& columns) {
  auto plain = [](const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
  };
  if (!plain(table)) RaiseDatabaseError(fmt::format("Tabulka \"{}\" nemá prosté jméno.", table));
  if (columns.empty()) RaiseDatabaseError(fmt::format("Do tabulky {} se nemá vkládat žádná kolonka.", table));
  for (const std::string& c : columns)
    if (!plain(c)) RaiseDatabaseError(fmt::format("Kolonka \"{}\" tabulky {} nemá prosté jméno.", c, table));
}

// Turns :name parameters into the server's $1, $2 and so on, and lists each name once, in order of
// first use. "a = :x AND b = :y OR c = :X" becomes "a = $1 AND b = $2 OR c = $1" with the names x
// and y, as case does not matter. PgCursor takes its parameter count from that list.
std::string NumberParameters(std::string_view sql, std::vector<std::string>& names) {
  std::string out;
  out.reserve(sql.size());
  size_t i = 0;
  auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      // A quoted text or name: to its closing quote (a doubled quote stays inside).
      size_t j = i + 1;
      while (j < sql.size()) {
        if (sql[j] == c) {
          if (j + 1 < sql.size() && sql[j + 1] == c) { j += 2; continue; }
          break;
        }
        ++j;
      }
      // Without a closing quote j stops at the end of the text; substr then takes what there is
      // and the loop ends.
      out.append(sql.substr(i, j + 1 - i));
      i = j + 1;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      // A comment is copied up to its line break, so a colon inside it makes no parameter.
      const size_t j = sql.find('\n', i);
      const size_t end = j == std::string_view::npos ? sql.size() : j;
      out.append(sql.substr(i, end - i));
      i = end;
    } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
      // A type cast as in a::text. Both colons are taken together, or the second one would start a
      // parameter.
      out += "::";
      i += 2;
    } else if (c == ':' && i + 1 < sql.size() && isName(sql[i + 1]) && (i == 0 || !isName(sql[i - 1]))) {
      // A colon right after a letter, digit or underscore does not get here, so an array slice
      // like x[i:j] stays as written.
      size_t j = i + 1;
      while (j < sql.size() && isName(sql[j])) ++j;
      const std::string name(sql.substr(i + 1, j - i - 1));
      size_t n = 0;
      while (n < names.size() && !SameTextUpper(names[n], name)) ++n;
      if (n == names.size()) names.push_back(name);
      out += fmt::format("${}", n + 1);
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace sulka
