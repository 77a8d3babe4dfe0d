// Statements of queries. On an SQL database they run there. Local SQL (a
// folder's tables, or tables named by their path in double quotes) runs in
// an in-memory SQLite database: each table the statement names is loaded
// when SQLite reports it missing, under exactly the name the statement
// gives, so the statement is never taken apart by us. SQLite's authorizer
// tells which tables the statement writes; those go back to their files,
// each replaced only by a complete new file.

#include "tables/sql/localsql.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <set>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "platform/ui.h"
#include "tables/database.h"
#include "tables/errors.h"
#include "tables/sql/sqlconnection.h"
#include "tables/sql/sqllink.h"
#include "tables/store.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

// What WriteBack needs to put a table back into its file after the statement ran. LoadTable fills
// it from the store; a table the statement creates keeps the defaults except for Path and Kind, so
// its Defs are empty and its fields come from the CREATE TABLE text.
struct LoadedTable {
  std::string Path;
  TableKind Kind = TableKind::Unknown;
  FieldDefs Defs;
  int KeyFields = 0;
  std::string Password;
  int CodePage = 1250;
};

// Collects, while SQLite prepares a statement, which tables it will change. A created table stands
// in both sets, since Created only tells that no file was loaded for it. The names are upper-cased
// to match the keys of the loaded map in RunSql.
struct Authorizer {
  std::set<std::string> Written;  // upper-cased table names
  std::set<std::string> Created;
  bool Dropped = false;
};

int Authorize(void* data, int action, const char* a1, const char* a2, const char*, const char*) {
  auto* auth = static_cast<Authorizer*>(data);
  auto note = [&](const char* name, bool created) {
    // SQLite reports its own bookkeeping too: CREATE TABLE also inserts into its schema table.
    // Such names start with sqlite_ and have no file behind them.
    if (!name || std::string_view(name).starts_with("sqlite_")) return;
    auth->Written.insert(AsciiUpperCase(name));
    if (created) auth->Created.insert(AsciiUpperCase(name));
  };
  switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: note(a1, false); break;
    case SQLITE_CREATE_TABLE: note(a1, true); break;
    // For ALTER TABLE SQLite passes the database name first and the table second, unlike the
    // actions above.
    case SQLITE_ALTER_TABLE: note(a2, false); break;
    case SQLITE_DROP_TABLE:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
      // The denial makes the prepare fail, so nothing of the statement runs; the flag lets RunSql
      // give its own message instead of SQLite's.
      auth->Dropped = true;
      return SQLITE_DENY;
    default: break;
  }
  return SQLITE_OK;
}

std::string SqlExtension(const std::string& name) {
  // A dot counts only after the last slash of either kind: "dir.v2/zak" has no extension, while
  // "dir/zak.db" gives ".DB". The result is upper-cased so that callers compare it with one
  // spelling.
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return AsciiUpperCase(name.substr(dot));
}

// The file a table name of a statement stands for.
std::string TablePath(const std::string& folder, const std::string& name) {
  // The folder is put only before a relative name; a full path in the statement stands as it is.
  std::string path = IsRelativePath(name) && !folder.empty() ? folder : std::string();
  if (!path.empty()) AddBackslash(path);
  path += name;
  path = ResolvePath(path);
  if (SqlExtension(path).empty()) {
    // Without an extension the first existing file wins, .DB before .DBF. If neither exists the
    // .DB path is returned, so a missing table is reported under it and a newly created one
    // becomes a Paradox table.
    std::error_code ec;
    for (const char* ext : {".DB", ".DBF"})
      if (fs::is_regular_file(ResolvePath(path + ext), ec)) return ResolvePath(path + ext);
    return ResolvePath(path + ".DB");
  }
  return path;
}

TableKind KindOf(const std::string& path) {
  const std::string ext = SqlExtension(path);
  if (ext == ".DB") return TableKind::Paradox;
  if (ext == ".DBF") return TableKind::DBase;
  return TableKind::Unknown;
}

// Copies one table file into the in-memory database under the name the statement uses, and fills
// info for a later WriteBack. It runs between two prepares of the user's statement, when no
// authorizer is set, so its own CREATE and INSERT are not taken for the user's writes.
void LoadTable(SqlConnection& conn, const std::string& sqlName, const std::string& path, LoadedTable& info) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) RaiseDatabaseError(fmt::format("Tabulka \"{}\" neexistuje.", sqlName));
  // A table already open in the program is read from its store, and its kind, password and code
  // page come along. Only otherwise is the file opened here, with the reader chosen by its
  // extension.
  std::shared_ptr<TableStore> store = FindOpenStore(StoreKey(path));
  if (!store) {
    info.Kind = KindOf(path);
    if (info.Kind == TableKind::Paradox) store = OpenParadoxStore(path, true);
    else if (info.Kind == TableKind::DBase) store = OpenDbaseStore(path, true);
    else RaiseDatabaseError(fmt::format("Soubor \"{}\" není tabulka Paradoxu (.DB) ani dBASE (.DBF).", path));
  }
  info.Path = path;
  info.Kind = store->Kind;
  info.Defs = store->Defs;
  info.KeyFields = int(store->PrimaryKey.size());
  info.Password = store->Password;
  info.CodePage = store->CodePageNumber;
  std::string cols, marks;
  for (size_t i = 0; i < info.Defs.size(); ++i) {
    cols += fmt::format("{}{} {}", i ? ", " : "", SqlConnection::Quote(info.Defs[i].Name), SqlConnection::DeclType(info.Defs[i]));
    marks += i ? ", ?" : "?";
  }
  conn.Exec(fmt::format("CREATE TABLE {} ({})", SqlConnection::Quote(sqlName), cols));
  SqlStatement ins(conn, fmt::format("INSERT INTO {} VALUES ({})", SqlConnection::Quote(sqlName), marks));
  // One prepared INSERT serves all rows: Reset makes it ready for the next one. Records marked as
  // deleted stay out, so they are not written back either.
  for (const auto& row : store->Rows) {
    if (row->Deleted) continue;
    for (size_t i = 0; i < info.Defs.size(); ++i) ins.Bind(int(i) + 1, row->Values[i]);
    ins.Step();
    ins.Reset();
  }
}

// Writes the in-memory table back to its file.
void WriteBack(SqlConnection& conn, const std::string& sqlName, LoadedTable& info, Database* db) {
  std::vector<std::string> key;
  FieldDefs defs = conn.TableFields(sqlName, &key);
  int keyFields = 0;
  if (!key.empty()) {
    // A declared key must match the leading fields in the same order. PRIMARY KEY (b, a) on a
    // table (a, b) is refused, because b is found at position 1 where 0 is needed. Tables made by
    // LoadTable declare no key, so this branch is for tables the statement creates.
    for (size_t i = 0; i < key.size(); ++i)
      if (FindFieldDef(defs, key[i]) != int(i))
        RaiseDatabaseError(fmt::format("Tabulka \"{}\": klíčová pole musí být první v pořadí polí.", sqlName));
    keyFields = int(key.size());
  } else {
    // The key of the file survives as long as its fields lead the table.
    for (int i = 0; i < info.KeyFields && i < int(defs.size()); ++i) {
      if (!SameTextUpper(defs[size_t(i)].Name, info.Defs[size_t(i)].Name)) break;
      keyFields = i + 1;
    }
  }
  // Columns that came from the file keep their exact definitions.
  for (FieldDef& d : defs) {
    const int i = FindFieldDef(info.Defs, d.Name);
    if (i >= 0) d = info.Defs[size_t(i)];
  }
  std::vector<std::vector<TableValue>> rows;
  // The rows are read completely before the file is touched, so a failure while reading leaves it
  // as it was.
  SqlStatement sel(conn, fmt::format("SELECT * FROM {}", SqlConnection::Quote(sqlName)));
  while (sel.Step()) {
    std::vector<TableValue> row(defs.size());
    for (size_t i = 0; i < defs.size(); ++i) row[i] = sel.Column(int(i), defs[i]);
    rows.push_back(std::move(row));
  }
  if (sel.OutOfRange() > 0)
    Report(fmt::format("Tabulka {}: {} hodnot data nebo času leží mimo kalendář nebo den; zapisují se jako prázdné.",
                       info.Path, sel.OutOfRange()),
           MsgKind::Warning);
  // Inside a transaction the database object must learn of the file before its content changes. A
  // file that does not exist yet has nothing to note.
  if (db && db->InTransaction()) {
    std::error_code ec;
    if (fs::exists(info.Path, ec)) db->NoteFileBeforeWrite(info.Path);
  }
  if (info.Kind == TableKind::Paradox) WriteParadoxFile(info.Path, defs, keyFields, rows, info.Password, info.CodePage);
  else WriteDbaseFile(info.Path, defs, rows);
  // Comes last, so that a table open elsewhere in the program reloads the new content and not the
  // old.
  ReloadOpenStore(StoreKey(info.Path));
}

// Gives each parameter of the statement the value of the same name, without regard to case; the
// first match wins. A parameter without a value is an error, while a value that no parameter asks
// for is ignored. Must run before the first Step.
void BindParams(SqlCursor& st, const std::vector<std::pair<std::string, TableValue>>& params) {
  const int n = st.ParamCount();
  for (int i = 1; i <= n; ++i) {
    const std::string name = st.ParamName(i);
    if (name.empty()) RaiseDatabaseError("Dotaz má parametr bez jména; parametry se píší jako :jmeno.");
    bool bound = false;
    for (const auto& [pn, value] : params)
      if (SameTextUpper(pn, name)) {
        st.Bind(i, value);
        bound = true;
        break;
      }
    if (!bound) RaiseDatabaseError(fmt::format("Parametr :{} dotazu nemá hodnotu.", name));
  }
}

std::shared_ptr<TableStore> CollectRows(SqlCursor& st) {
  // The first Step comes before the columns are asked for, because PgCursor has no result, and so
  // no columns, until it has run. The columns are described even when no row follows.
  bool row = st.Step();
  const int n = st.ColumnCount();
  FieldDefs defs(static_cast<size_t>(n));
  std::vector<std::vector<TableValue>> raw;
  // Marks the columns whose type the database itself declared. The others start as Unknown and
  // take their type from the first value below that is an integer, a float or a text; nulls leave
  // the question open.
  std::vector<bool> typed(static_cast<size_t>(n), false);
  for (int i = 0; i < n; ++i) {
    defs[size_t(i)] = st.ColumnDef(i);
    typed[size_t(i)] = defs[size_t(i)].Type != FieldType::Unknown;
  }
  while (row) {
    std::vector<TableValue> values(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      FieldDef& d = defs[size_t(i)];
      values[size_t(i)] = st.Column(i, d);
      if (!typed[size_t(i)]) {
        // An expression column: typed by its first value.
        const TableValue& v = values[size_t(i)];
        if (std::holds_alternative<int64_t>(v)) d.Type = FieldType::Integer, typed[size_t(i)] = true;
        else if (std::holds_alternative<double>(v)) d.Type = FieldType::Float, typed[size_t(i)] = true;
        else if (std::holds_alternative<TableText>(v)) d.Type = FieldType::String, d.Size = 255, typed[size_t(i)] = true;
      }
    }
    raw.push_back(std::move(values));
    row = st.Step();
  }
  if (st.OutOfRange() > 0)
    Report(fmt::format("Dotaz: {} hodnot data nebo času leží mimo kalendář nebo den; čtou se jako prázdné.",
                       st.OutOfRange()),
           MsgKind::Warning);
  // A column that never got a type, such as one with nulls alone or an answer without rows,
  // becomes text of 255 characters.
  for (FieldDef& d : defs)
    if (d.Type == FieldType::Unknown) d.Type = FieldType::String, d.Size = 255;
  auto store = MakeMemoryStore("dotaz", defs);
  for (auto& r : raw) {
    // Column types may settle only while rows are being read, so the values are fitted to them
    // here, once all definitions are final.
    for (size_t i = 0; i < r.size(); ++i)
      if (!IsNull(r[i]) && defs[i].Type == FieldType::Integer && std::holds_alternative<double>(r[i])) r[i] = RoundHalfEven(std::get<double>(r[i]));
    store->AddRow(std::move(r));
  }
  store->BumpAll();
  return store;
}

}  // namespace

SqlRun RunSql(Database* db, const std::string& folder, const std::string& sql,
              const std::vector<std::pair<std::string, TableValue>>& params, bool wantRows) {
  SqlRun run;
  if (db && db->IsSql()) {
    if (!db->Connected()) db->Connect();
    std::unique_ptr<SqlCursor> st = db->Link()->Prepare(sql);
    BindParams(*st, params);
    if (wantRows) run.Rows = CollectRows(*st);
    else while (st->Step()) {}
    // Changes and ReadOnly are asked only after stepping, since PgCursor learns both from the
    // server's answer. After a change the open stores of this database are reloaded.
    run.Changes = st->Changes();
    if (!st->ReadOnly()) ReloadOpenStoresOf(db);
    return run;
  }

  SqlConnection conn(":memory:", false);
  std::map<std::string, LoadedTable> loaded;  // by the upper-cased name in the statement
  Authorizer auth;
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  for (int attempt = 0;; ++attempt) {
    // A failed prepare may already have noted some tables, so every attempt starts with an empty
    // record. Each failure loads the one table reported missing: a join of two tables is prepared
    // three times, the last time with success.
    auth = Authorizer{};
    sqlite3_set_authorizer(conn.Handle(), Authorize, &auth);
    const int rc = sqlite3_prepare_v2(conn.Handle(), sql.c_str(), int(sql.size()), &raw, &tail);
    sqlite3_set_authorizer(conn.Handle(), nullptr, nullptr);
    if (rc == SQLITE_OK) break;
    const std::string why = conn.LastError();
    const std::string prefix = "no such table: ";
    if (auth.Dropped) RaiseDatabaseError("Dotaz smí tabulky číst, měnit a vytvářet, ne mazat ani připojovat.");
    // Any other message is a real error of the statement. The limit ends the loop should SQLite
    // keep reporting tables as missing after they were loaded.
    if (why.rfind(prefix, 0) != 0 || attempt > 64) RaiseDatabaseError(why);
    std::string name = why.substr(prefix.size());
    // SQLite puts the schema before the name when the statement does; those five characters are
    // not part of the file name.
    if (name.rfind("main.", 0) == 0) name = name.substr(5);
    LoadedTable info;
    LoadTable(conn, name, TablePath(folder, name), info);
    loaded[AsciiUpperCase(name)] = std::move(info);
  }
  // Frees the first prepared statement on every way out, also when an error is raised below. Being
  // declared after conn, it is destroyed before the connection closes.
  struct Finalize {
    sqlite3_stmt* s;
    ~Finalize() { sqlite3_finalize(s); }
  } fin{raw};
  if (tail && std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string_view::npos)
    RaiseDatabaseError("Dotaz smí obsahovat jen jeden příkaz.");
  // Re-prepared through our statement class for binding and stepping.
  std::unique_ptr<SqlLink> link = MakeSqliteLink(conn);
  std::unique_ptr<SqlCursor> st = link->Prepare(sql);
  BindParams(*st, params);
  if (wantRows) run.Rows = CollectRows(*st);
  else while (st->Step()) {}
  run.Changes = st->Changes();
  // Files are written only after the statement has run to its end: an error raised while stepping
  // leaves them all untouched.
  for (const std::string& name : auth.Written) {
    auto it = loaded.find(name);
    LoadedTable created;
    LoadedTable* info = it != loaded.end() ? &it->second : nullptr;
    if (!info) {
      if (!auth.Created.count(name)) continue;
      // The statement names the new table; its file takes that name.
      std::string original;
      // The set holds the name upper-cased; SQLite's schema still has the spelling of the
      // statement, which the new file should bear.
      SqlStatement q(conn, "SELECT name FROM sqlite_master WHERE type = 'table' AND upper(name) = ?");
      q.Bind(1, name);
      if (!q.Step()) continue;
      FieldDef d{"name", FieldType::String, 1000};
      original = std::get<TableText>(q.Column(0, d));
      created.Path = TablePath(folder, original);
      created.Kind = KindOf(created.Path);
      if (created.Kind == TableKind::Unknown)
        RaiseDatabaseError(fmt::format("Tabulka \"{}\": soubor musí mít příponu .DB nebo .DBF.", original));
      std::error_code ec;
      // SQLite knows nothing of files on disk and creates the table even if one of that name
      // exists, so this check keeps CREATE TABLE from overwriting a file.
      if (fs::exists(created.Path, ec)) RaiseDatabaseError(fmt::format("Tabulka \"{}\" už existuje.", original));
      info = &created;
      WriteBack(conn, original, *info, db);
      continue;
    }
    // The upper-cased name is enough here, as SQLite finds tables without regard to ASCII case.
    WriteBack(conn, name, *info, db);
  }
  return run;
}

}  // namespace sulka
