// The SQLite side of the SQL link: the statement classes of the engine's
// own SQLite connection behind the common cursor.

#include <sqlite3.h>

#include "tables/sql/sqlconnection.h"
#include "tables/sql/sqllink.h"
#include "tables/store.h"

namespace sulka {

namespace {

class SqliteCursor : public SqlCursor {
 public:
  // One statement only: the other server refuses several by itself.
  SqliteCursor(SqlConnection& conn, std::string_view sql) : conn_(conn), st_(conn, sql, true) {}
  int ParamCount() const override { return sqlite3_bind_parameter_count(st_.Handle()); }
  // SQLite returns the name with its prefix character, so name + 1 turns ":id" into "id". A
  // nameless "?" gives null, which becomes an empty string.
  std::string ParamName(int index) const override {
    const char* name = sqlite3_bind_parameter_name(st_.Handle(), index);
    return name ? std::string(name + 1) : std::string();
  }
  void Bind(int index, const TableValue& value) override { st_.Bind(index, value); }
  bool Step() override { return st_.Step(); }
  int ColumnCount() const override { return st_.ColumnCount(); }
  // SQLite knows a declared type only for a result that is a plain table column. For an expression
  // such as count(*) decl is null, and the field becomes Unknown.
  FieldDef ColumnDef(int index) const override {
    const char* name = sqlite3_column_name(st_.Handle(), index);
    const char* decl = sqlite3_column_decltype(st_.Handle(), index);
    if (!decl) return FieldDef{name ? name : "", FieldType::Unknown};
    return SqlConnection::DefFromDecl(name ? name : "", decl);
  }
  TableValue Column(int index, const FieldDef& def) const override { return st_.Column(index, def); }
  bool ReadOnly() const override { return sqlite3_stmt_readonly(st_.Handle()) != 0; }
  // SQLite keeps this count per connection, for the last INSERT, UPDATE or DELETE to finish. Read
  // it before another statement runs on conn_; a SELECT leaves the older number standing.
  int Changes() const override { return sqlite3_changes(conn_.Handle()); }
  size_t OutOfRange() const override { return st_.OutOfRange(); }

 private:
  SqlConnection& conn_;
  SqlStatement st_;
};

// One prepared INSERT stepped once a row: SQLite parses it once, and the
// rows go to disk at the transaction's end.
class SqliteRowSink : public SqlRowSink {
 public:
  SqliteRowSink(SqlConnection& conn, const std::string& sql, size_t columns) : st_(conn, sql), columns_(columns) {}
  void Add(const std::vector<TableValue>& row) override {
    // Checked before anything is bound, so a row of the wrong length never reaches SQLite.
    if (row.size() != columns_) RaiseDatabaseError("Řádek nemá tolik hodnot, kolik je kolonek.");
    for (size_t i = 0; i < columns_; ++i) st_.Bind(int(i) + 1, row[i]);
    st_.Step();
    // SQLite refuses new values on a stepped statement until it is reset. Old values survive the
    // reset, but Add binds every column again.
    st_.Reset();
  }
  // Nothing is held back for the end: each Add has already run its INSERT.
  void Finish() override {}

 private:
  SqlStatement st_;
  size_t columns_;
};

class SqliteLink : public SqlLink {
 public:
  // Keeps only a reference, as its cursors do, so the connection must outlive them all.
  explicit SqliteLink(SqlConnection& conn) : conn_(conn) {}
  std::string_view ServerKind() const override { return "SQLite"; }
  std::unique_ptr<SqlCursor> Prepare(std::string_view sql) override {
    return std::make_unique<SqliteCursor>(conn_, sql);
  }
  // SQLite does not nest BEGIN; a second one inside an open transaction fails, and Exec raises.
  void Begin() override { conn_.Exec("BEGIN"); }
  void Commit() override { conn_.Exec("COMMIT"); }
  void Rollback() override { conn_.Exec("ROLLBACK"); }
  bool HasTable(const std::string& table) override { return conn_.HasTable(table); }
  std::unique_ptr<SqlRowSink> InsertRows(const std::string& table, const std::vector<std::string>& columns) override {
    // Must come before the text is built, because the names go into it unquoted. For table t with
    // columns a and b the result is "INSERT INTO t (a,b) VALUES (?,?)".
    CheckPlainNames(table, columns);
    std::string cols, marks;
    for (size_t i = 0; i < columns.size(); ++i) {
      cols += (i ? "," : "") + columns[i];
      marks += i ? ",?" : "?";
    }
    return std::make_unique<SqliteRowSink>(conn_, "INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")",
                                           columns.size());
  }

 private:
  SqlConnection& conn_;
};

}  // namespace

std::unique_ptr<SqlLink> MakeSqliteLink(SqlConnection& conn) { return std::make_unique<SqliteLink>(conn); }

}  // namespace sulka
