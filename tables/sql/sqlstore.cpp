// Tables of an SQL database: the rows are read once into memory and every
// change is written by a statement with bound values; the row's identity in
// the database is its rowid.

#include <map>

#include <fmt/format.h>

#include "platform/ui.h"
#include "tables/database.h"
#include "tables/errors.h"
#include "tables/sql/sqlconnection.h"
#include "tables/store.h"

namespace sulka {

namespace {

class SqlStore : public TableStore {
 public:
  // Gives the connection for one operation and raises instead of returning null. The first test
  // must stay first: a connected database without an SqlConnection would otherwise be reported as
  // not connected.
  SqlConnection* Conn() const {
    if (Db && Db->Connected() && !Db->Sql())
      RaiseDatabaseError(fmt::format("Tabulku {} databáze {} lze číst a měnit jen dotazy.", Name, Db->DatabaseName()));
    if (!Db || !Db->Sql()) RaiseDatabaseError(fmt::format("Databáze tabulky {} není připojená.", Name));
    return Db->Sql();
  }

  // Replaces fields, key and rows with what the database holds now. A missing table shows as an
  // empty field list and raises before the old rows are cleared.
  void ReadAll() {
    std::vector<std::string> key;
    Defs = Conn()->TableFields(Name, &key);
    if (Defs.empty()) RaiseDatabaseError(fmt::format("Tabulka {} v databázi {} neexistuje.", Name, Db->DatabaseName()));
    PrimaryKey.clear();
    for (const std::string& k : key) PrimaryKey.push_back(FindFieldDef(Defs, k));
    ClearRows();
    rowids_.clear();
    // The rowid is selected ahead of the fields, so it is column 0 and field i is column i + 1.
    SqlStatement st(*Conn(), fmt::format("SELECT rowid, * FROM {}", SqlConnection::Quote(Name)));
    while (st.Step()) {
      std::vector<TableValue> row(Defs.size());
      for (size_t i = 0; i < Defs.size(); ++i) row[i] = st.Column(int(i) + 1, Defs[i]);
      TableRow& r = AddRow(std::move(row));
      // Ties the row's Id in memory to its rowid, which WriteUpdate and WriteDelete use to find it
      // again.
      rowids_[r.Id] = sqlite3_rowid(st);
    }
    if (st.OutOfRange() > 0)
      Report(fmt::format("Tabulka {}: {} hodnot data nebo času leží mimo kalendář nebo den; čtou se jako prázdné.", Name,
                         st.OutOfRange()),
             MsgKind::Warning);
    // AddRow neither sizes FieldVersion nor fills the key index, so both are brought up to date
    // once all rows are in.
    BumpAll();
    RebuildKeyIndex();
  }

  // Reads column 0 of the row the statement stands on, so Step must have come first; null counts
  // as 0.
  static int64_t sqlite3_rowid(SqlStatement& st) {
    FieldDef d{"rowid", FieldType::Integer};
    const TableValue v = st.Column(0, d);
    return IsNull(v) ? 0 : std::get<int64_t>(v);
  }

  // Size limits characters, not bytes; zero or less means no limit. UTF-8 continuation bytes
  // (10xxxxxx) are not counted, so "Řád" takes five bytes but counts as three.
  void CheckValue(int field, const TableValue& value) const override {
    const FieldDef& def = Defs[size_t(field)];
    if (def.Type != FieldType::String || def.Size <= 0) return;
    if (auto* s = std::get_if<TableText>(&value)) {
      size_t chars = 0;
      for (unsigned char c : *s) chars += (c & 0xC0) != 0x80;
      if (int(chars) > def.Size)
        throw EFieldValueError(fmt::format("Text \"{}\" je delší ({} znaků) než pole {} tabulky {} (nejvýš {} znaků).", *s,
                                           chars, def.Name, Name, def.Size));
    }
  }

  void WriteInsert(TableRow& row) override {
    std::string cols, marks;
    for (size_t i = 0; i < Defs.size(); ++i) {
      cols += (i ? ", " : "") + SqlConnection::Quote(Defs[i].Name);
      marks += i ? ", ?" : "?";
    }
    SqlStatement st(*Conn(), fmt::format("INSERT INTO {} ({}) VALUES ({})", SqlConnection::Quote(Name), cols, marks));
    for (size_t i = 0; i < Defs.size(); ++i) st.Bind(int(i) + 1, row.Values[i]);
    st.Step();
    // SQLite remembers the last rowid per connection, so it is read straight after the insert,
    // before another insert can replace it.
    SqlStatement id(*Conn(), "SELECT last_insert_rowid()");
    id.Step();
    rowids_[row.Id] = sqlite3_rowid(id);
  }

  // Writes every field, changed or not. With three fields the values are parameters 1 to 3 and the
  // rowid is parameter 4.
  void WriteUpdate(TableRow& row) override {
    std::string sets;
    for (size_t i = 0; i < Defs.size(); ++i) sets += (i ? ", " : "") + SqlConnection::Quote(Defs[i].Name) + " = ?";
    SqlStatement st(*Conn(), fmt::format("UPDATE {} SET {} WHERE rowid = ?", SqlConnection::Quote(Name), sets));
    for (size_t i = 0; i < Defs.size(); ++i) st.Bind(int(i) + 1, row.Values[i]);
    st.Bind(int(Defs.size()) + 1, rowids_[row.Id]);
    st.Step();
  }

  void WriteDelete(TableRow& row) override {
    SqlStatement st(*Conn(), fmt::format("DELETE FROM {} WHERE rowid = ?", SqlConnection::Quote(Name)));
    st.Bind(1, rowids_[row.Id]);
    st.Step();
    // Reached only when the DELETE went through, since Step raises on failure.
    rowids_.erase(row.Id);
  }

  // Empties the table in the database and forgets the rowids; the rows in memory are not touched
  // here.
  void WriteEmpty() override {
    Conn()->Exec(fmt::format("DELETE FROM {}", SqlConnection::Quote(Name)));
    rowids_.clear();
  }

  void Reload() override { ReadAll(); }

 private:
  std::map<int64_t, int64_t> rowids_;
};

}  // namespace

// ReadAll needs Db and Name, so they are set first. If it raises, no store is returned. The store
// keeps a bare pointer to db and does not own it.
std::shared_ptr<TableStore> OpenSqlStore(Database& db, const std::string& table) {
  auto s = std::make_shared<SqlStore>();
  s->Db = &db;
  s->Name = table;
  s->Path = table;
  s->Kind = TableKind::Sql;
  s->ReadOnly = db.ReadOnly;
  s->ReadAll();
  return s;
}

void CreateSqlTable(Database& db, const std::string& table, const FieldDefs& defs, const std::vector<std::string>& key) {
  if (!db.Sql()) RaiseDatabaseError(fmt::format("Tabulku {} databáze {} lze vytvořit jen dotazem.", table, db.DatabaseName()));
  std::string cols;
  for (const FieldDef& d : defs)
    cols += fmt::format("{}{} {}{}", cols.empty() ? "" : ", ", SqlConnection::Quote(d.Name), SqlConnection::DeclType(d),
                        d.Required ? " NOT NULL" : "");
  // A key of a and b adds PRIMARY KEY ("a", "b") after the columns, in the order given.
  if (!key.empty()) {
    std::string k;
    for (const std::string& n : key) k += (k.empty() ? "" : ", ") + SqlConnection::Quote(n);
    cols += ", PRIMARY KEY (" + k + ")";
  }
  // An existing table of this name is dropped together with its rows before the new one is made.
  db.Sql()->Exec(fmt::format("DROP TABLE IF EXISTS {}", SqlConnection::Quote(table)));
  db.Sql()->Exec(fmt::format("CREATE TABLE {} ({})", SqlConnection::Quote(table), cols));
}

}  // namespace sulka
