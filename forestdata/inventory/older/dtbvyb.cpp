/*
 * Copies, moves and deletes the records of one forest unit in a plan database, and lets the user
 * pick them. A selection query lists compartments, stands, groups or other land; the kind of
 * record is read back from the columns of that query, and the current row supplies the key values
 * for a bound WHERE condition. Copying goes table by table through `zkopirujCeleQuery`, which
 * rewrites the unit key and, when one is given, ODD_ID. Both copying and deleting run in `Change`,
 * a savepoint inside one long transaction, so a failed step is undone alone. `UkonciTransakci`
 * finally commits or rolls back and forgets the chosen destination, so the next copy asks for it
 * again.
 */
#include "forestdata/inventory/older/dtbvyb.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <fmt/format.h>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "platform/ui.h"
#include "tables/database.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/query.h"
#include "tables/store.h"

namespace sulka {

namespace {

// A key typed or shown as text, as the number the columns hold.
TableValue Number(const std::string& text) {
  // Blank text becomes an empty value, " 12 " the integer 12, and "12a" stays text. Callers that
  // need an integer must therefore make sure the text is a whole number.
  const std::string t = TrimSpaces(text);
  if (IsWholeNumberText(t)) return int64_t(std::stoll(t));
  return t.empty() ? TableValue() : TableValue(t);
}

// Column names are spliced into the INSERT text unquoted, so just ASCII-style identifiers pass:
// "ODD_ID" does, "2ODD" and "ODD ID" do not. The cast to unsigned char is needed because the ctype
// functions are undefined for negative char values.
bool IsPlainName(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// A list of permitted types: one that is missing here makes `zkopirujCeleQuery` raise before a row
// is written, so a new type has to be added deliberately.
bool Copyable(FieldType t) {
  switch (t) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
    case FieldType::Boolean:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
      return true;
    default:
      return false;
  }
}

// A value as the log shows it: texts quoted with their apostrophes
// doubled, empty values as null. Only ever read by the user.
std::string Shown(const TableValue& v, const Field& f) {
  if (IsNull(v)) return "null";
  if (const auto* t = std::get_if<TableText>(&v)) return " '" + DoubleApostrophes(*t) + "' ";
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return fmt::format("{}", *d);
  return f.AsString();
}

// Uses a query of its own, so the SQL and open rows of the form's queries are not disturbed. The
// connection is found by name, which puts the statement in that connection's running transaction.
void Exec(const std::string& database, const std::string& sql) {
  Query q;
  q.SetDatabaseName(database);
  q.SetSQLText(sql);
  q.ExecSQL();
}

// A savepoint of the running transaction: released when kept, rolled back
// to when not.
class Savepoint {
 public:
  Savepoint(std::string database, std::string name) : db_(std::move(database)), name_(std::move(name)) {
    Exec(db_, "SAVEPOINT " + name_);
  }
  // `done_` is set after the release has succeeded; if the release raises, the destructor still
  // tries to roll back.
  void Keep() {
    Exec(db_, "RELEASE SAVEPOINT " + name_);
    done_ = true;
  }
  void Undo() {
    // Rolling back to a savepoint leaves the savepoint itself in place, so it is released as well.
    // Otherwise repeated use of the name "radek" would pile up nested savepoints.
    Exec(db_, "ROLLBACK TO SAVEPOINT " + name_);
    Exec(db_, "RELEASE SAVEPOINT " + name_);
    done_ = true;
  }
  // Covers the exits where neither `Keep` nor `Undo` finished, such as an exception the caller
  // does not catch. Nothing may escape from here, because the destructor can run during stack
  // unwinding.
  ~Savepoint() {
    if (done_) return;
    try {
      Undo();
    } catch (const std::exception&) {
      // The connection is gone; the server dropped the transaction with it.
    }
  }

 private:
  std::string db_, name_;
  bool done_ = false;
};

// A source field's value as the copy writes it: the new unit key, and the
// given ODD_ID when there is one.
TableValue CopiedValue(const Field& f, int64_t newKod, int64_t newKodId, const std::string& oddId) {
  const std::string& name = f.FieldName();
  if (SameTextUpper(name, "LHC_KOD")) return newKod;
  if (SameTextUpper(name, "LHC_KOD_ID")) return newKodId;
  // A blank `oddId` falls through to the row's own value; "-1" from the retry arrives here as the
  // integer -1.
  if (SameTextUpper(name, "ODD_ID") && !TrimSpaces(oddId).empty()) return Number(oddId);
  return f.Value();
}

}  // namespace

// Adds to the parameters already set, so callers run `ClearParams` first; a leftover name from an
// earlier statement would otherwise stay bound.
void PlanDbCondition::BindTo(Query& q) const {
  for (const auto& [name, value] : Params) q.SetParam(name, value);
}

// ---------------------------------------------------------------------------
// The copier

bool zkopirujRadek(int mode, const PlanDbLog& log, Query& target, const std::string& table, int64_t newKodId,
                   int64_t newKod, std::string oddId, Query& source, PlanDbCopyCount& count) {
  // Column names and parameter marks are built in the same order, so column i belongs to parameter
  // pi. For columns LHC_KOD and ODD the statement ends "(LHC_KOD,ODD) VALUES (:p0,:p1)".
  const FieldDefs& defs = source.Fields();
  std::string cols, marks;
  for (size_t i = 0; i < defs.size(); ++i) {
    cols += (i ? "," : "") + defs[i].Name;
    marks += fmt::format("{}:p{}", i ? "," : "", i);
  }
  const std::string sql = "INSERT into " + table + " (" + cols + ") VALUES (" + marks + ")";
  // Runs at most twice: the first failure sets `oddId` to "-1" and repeats, and a failure with
  // "-1" leaves the loop. If the caller already passed "-1" there is no second attempt.
  for (bool retried = false;; retried = true) {
    target.Close();
    target.SQL() = {sql};
    target.ClearParams();
    std::string shown;
    for (size_t i = 0; i < defs.size(); ++i) {
      const Field& f = *source.FindField(defs[i].Name);
      const TableValue v = CopiedValue(f, newKod, newKodId, oddId);
      target.SetParam(fmt::format("p{}", i), v);
      shown += (i ? "," : "") + Shown(v, f);
    }
    if (mode == 2) {
      // One transaction of the target: a failed row fails the copy.
      target.ExecSQL();
      ++count.Rows;
      return true;
    }
    // The savepoint confines a failed INSERT to its own row. Without it PostgreSQL would refuse
    // further statements in the transaction after the first error, and neither the retry nor the
    // following rows could go in.
    Savepoint row(target.DatabaseName(), "radek");
    try {
      target.ExecSQL();
      row.Keep();
      ++count.Rows;
      // A retried row counts in both `Rows` and `Retried`. Ten rows of which two needed -1 and one
      // more failed give Rows 9, Retried 2, Failed 1.
      if (retried) ++count.Retried;
      return true;
    } catch (const EDatabaseError& e) {
      // The rollback has to come before the retry, since the next attempt sets its own savepoint
      // in the same transaction.
      row.Undo();
      if (log) log("Nelze provést '" + std::string("INSERT into ") + table + " (" + cols + ") VALUES (" + shown + ")'");
      if (TrimSpaces(oddId) != "-1") {
        oddId = "-1";
        if (log) log("Zkusím to nahrát s ODD_ID=-1");
        continue;
      }
      ReportBeep();
      ++count.Failed;
      return false;
    }
  }
}

PlanDbCopyCount zkopirujCeleQuery(const std::string& table, int mode, const PlanDbLog& log, const std::string& oddId,
                                  int64_t newKodId, int64_t newKod, Query& source, Query& target,
                                  const PlanDbStatus& status) {
  PlanDbCopyCount count;
  if (mode == 2 && log) log("V tabulce " + table + " začínám kopírovat.");
  ShowStatusText("otvirám tabulku " + table, status);
  // The query is opened here, so the caller just prepares its SQL and parameters. The column
  // checks need the opened result and come before the first INSERT, which means a rejected table
  // leaves the target untouched.
  source.Open();
  for (const FieldDef& d : source.Fields()) {
    if (!Copyable(d.Type))
      RaiseDatabaseError(fmt::format("Bacha,Bacha fieldName \"{}\"={} ({}): tabulka {} se nekopíruje.", d.Name,
                                     static_cast<int>(d.Type), FieldTypeName(d.Type), table));
    if (!IsPlainName(d.Name))
      RaiseDatabaseError(fmt::format("Kolonka \"{}\" tabulky {} nemá prosté jméno.", d.Name, table));
  }
  ShowStatusText("nedelam nic findfirst tabulku " + table, status);
  int n = 0;
  if (mode == 2) {
    // The rows go to the target in one stream, bound by position: a server
    // on the network answers once for the table, and no statement is
    // parsed or parameter looked up by name for each row.
    const FieldDefs& defs = source.Fields();
    std::vector<std::string> columns;
    std::vector<Field*> fields;
    for (const FieldDef& d : defs) {
      columns.push_back(d.Name);
      // Fields are looked up once, in the order of `columns`; `row[i]`, `fields[i]` and
      // `columns[i]` must keep describing the same column because the stream binds by position.
      fields.push_back(source.FindField(d.Name));
    }
    target.Close();
    RowInserter rows(target.DatabaseName(), table, columns);
    std::vector<TableValue> row(fields.size());
    for (source.First(); !source.Eof(); source.Next()) {
      for (size_t i = 0; i < fields.size(); ++i) row[i] = CopiedValue(*fields[i], newKod, newKodId, oddId);
      rows.Add(row);
      ++n;
      if (n % 100 == 0) {
        ShowStatusText(fmt::format("Kopiruju tabulku {} {}", table, n), status);
        if (log) log(fmt::format("V tabulce {} {} zkopírováno", table, n));
      }
    }
    // The stream is finished before its row count is taken over. A refused row raises out of this
    // function, so the closing steps below are then skipped.
    rows.Finish();
    count.Rows += rows.Rows();
  } else {
    for (source.First(); !source.Eof(); source.Next()) {
      // The result can be ignored because failures are tallied in `count`. Here `n` counts rows
      // read, including failed ones, and serves the status line.
      zkopirujRadek(mode, log, target, table, newKodId, newKod, oddId, source, count);
      ++n;
      ShowStatusText(fmt::format("Kopiruju tabulku {} {}", table, n), status);
    }
  }
  ShowStatusText("zavírám tabulku " + table, status);
  source.Close();
  target.Close();
  if (mode == 2 && log) log("V tabulce " + table + " jsem všechno zkopíroval.");
  return count;
}

// ---------------------------------------------------------------------------
// The form

TFDtbVyb::TFDtbVyb() : db_(std::make_unique<Database>()) {
  // Login data come from `settings_`, applied before connecting, so no prompt is wanted.
  db_->LoginPrompt = false;
  for (auto* q : {&quVyber_, &v1_, &v2_, &v3_, &v4_}) *q = std::make_unique<Query>();
}

TFDtbVyb::~TFDtbVyb() {
  // The callbacks are dropped first so that closing the queries and the connection cannot report
  // into a window that is going away.
  InfoEdit = nullptr;
  RichEdit1 = nullptr;
  ClearLog = nullptr;
  // The callback is taken out before it is called, so it runs once even if closing the window
  // leads back here.
  if (auto freed = std::exchange(Freed, nullptr)) freed();
  // If the view is destroyed directly while its owner still holds it, the owner gives up the
  // pointer without deleting, which prevents a second delete. When the owner itself resets
  // `view_`, the pointer is already null and this does nothing.
  if (owner_ && owner_->view_.get() == this) owner_->view_.release();
  try {
    view_.reset();
    for (auto* q : {&quVyber_, &v1_, &v2_, &v3_, &v4_}) (*q)->Close();
    // A form that goes unanswered keeps nothing of its transaction.
    if (db_->Connected() && db_->InTransaction()) db_->Rollback();
    db_->Disconnect();
  } catch (const std::exception&) {
    // The connection is gone already.
  }
}

void TFDtbVyb::Tell(const std::string& text) const { ShowStatusText(text, InfoEdit); }

// Queries and savepoints find the connection by this name, which is recomputed at every call.
// `LLHC_KOD` and `LLHC_KOD_ID` must therefore not change while the form is connected.
std::string TFDtbVyb::ConnectionName() const { return "ORAC" + LLHC_KOD + "I" + LLHC_KOD_ID; }

// A trial connection that is closed again at once; `FormShow` makes the lasting one. The key and
// the settings must be set beforehand.
bool TFDtbVyb::ZkusPripojit() {
  try {
    db_->Disconnect();
    db_->SetDatabaseName(ConnectionName());
    settings_.Apply(*db_);
    db_->Connect();
    db_->Disconnect();
    return true;
  } catch (const std::exception&) {
    db_->SetDatabaseName("");
    Report("Nelze připojit databázi. Pravděpodobně se snažíš otevří podruhé stejný LHC.", MsgKind::Error);
    return false;
  }
}

bool TFDtbVyb::FormShow() {
  LLHC_KODcopy.clear();
  LLHC_KOD_IDCopy.clear();
  LLHC_NAZcopy.clear();
  LOdd.clear();
  LODD_ID.clear();
  LMazano = false;
  FreeView();
  try {
    db_->SetDatabaseName(ConnectionName());
    settings_.Apply(*db_);
    db_->Connect();
    for (auto* q : {&quVyber_, &v1_, &v2_, &v3_, &v4_}) (*q)->SetDatabaseName(ConnectionName());
    // The transaction starts before the first selection, so reading and later changes share it.
    // `Select` reports its own database errors, so a failed selection still lets the form show.
    Begin();
    VyberODD();
    return true;
  } catch (const std::exception& e) {
    Report(std::string("Nelze připojit databázi. ") + e.what(), MsgKind::Error);
    return false;
  }
}

void TFDtbVyb::FormClose() {
  UkonciTransakci();
  for (auto* q : {&quVyber_, &v1_, &v2_, &v3_, &v4_}) (*q)->Close();
  // Normally the transaction has ended by now; this catches one left open when the commit or
  // rollback in `UkonciTransakci` failed and was merely reported.
  if (db_->Connected() && db_->InTransaction()) db_->Rollback();
  db_->Disconnect();
  db_->SetDatabaseName("");
}

// Does nothing when a transaction is already running, so it can be called before every change. It
// is needed there because `UkonciTransakci` leaves none open.
void TFDtbVyb::Begin() {
  if (db_->Connected() && !db_->InTransaction()) db_->StartTransaction();
}

void TFDtbVyb::ObnovVyber() {
  if (!quVyber_->Active()) return;
  const int row = CurrentRow();
  quVyber_->Close();
  try {
    quVyber_->Open();
    // Keeps the cursor near its old place after rows have gone: with row 9 remembered and 7 rows
    // left it moves to row 6. An empty result gives -1, which `SetCurrentRow` refuses.
    if (row >= 0) SetCurrentRow(std::min(row, quVyber_->RecordCount() - 1));
  } catch (const EDatabaseError& e) {
    Report(e.what(), MsgKind::Error);
  }
}

void TFDtbVyb::Select(const std::string& first, const std::string& third) {
  quVyber_->Close();
  quVyber_->SetDatabaseName(ConnectionName());
  quVyber_->SQL() = {first, "where ((LHC_KOD = :kod) and ( LHC_KOD_ID = :kodid))", third};
  quVyber_->ClearParams();
  quVyber_->SetParam("kod", Number(LLHC_KOD));
  quVyber_->SetParam("kodid", Number(LLHC_KOD_ID));
  try {
    quVyber_->Open();
  } catch (const EDatabaseError& e) {
    Report(e.what(), MsgKind::Error);
  }
}

// The column lists of these selections do more than fill the grid: `Druh` tells the kind from them
// and `SestavPodminku` reads the key values out of them. DISTINCT folds the stands of a
// compartment into one line.
void TFDtbVyb::VyberODD() { Select("select distinct ODD,ODD_ID from POROST", "order by  ODD,ODD_ID"); }
void TFDtbVyb::VyberPOR() { Select("select ODD,ODD_ID,DIL,POR  from POROST", "order by  ODD,ODD_ID,DIL,POR"); }
void TFDtbVyb::VyberPSK() {
  Select("select ODD,ODD_ID,DIL,POR,PSK  from POROST_SKUP", "order by  ODD,ODD_ID,DIL,POR,PSK");
}
void TFDtbVyb::VyberBZL() {
  Select("select ODD,ODD_ID,DIL,POR,BZL,BZL_ID  from BEZLESI", "order by  ODD,ODD_ID,DIL,POR,BZL,BZL_ID");
}
void TFDtbVyb::VyberJP() {
  Select("select ODD,ODD_ID,DIL,POR,JP,JP_ID  from JINE_POZ", "order by  ODD,ODD_ID,DIL,POR,JP,JP_ID");
}

bool TFDtbVyb::HasField(std::string_view name) const { return quVyber_->Active() && quVyber_->FindField(name); }

// The most specific column is tested first, because the finer selections also contain the coarser
// ones. A BZL selection has ODD and POR too, so testing POR earlier would return 2 instead of 4.
// The kind comes from columns alone and is nonzero even for an empty result, which is why callers
// also check `CurrentRow`.
int TFDtbVyb::Druh() const {
  if (!quVyber_->Active()) return 0;
  if (HasField("JP")) return 5;
  if (HasField("BZL")) return 4;
  if (HasField("PSK")) return 3;
  if (HasField("POR")) return 2;
  if (HasField("ODD")) return 1;
  return 0;
}

bool TFDtbVyb::SetCurrentRow(int row) {
  if (!quVyber_->Active() || row < 0 || row >= quVyber_->RecordCount()) return false;
  // Rows are counted from 0 here and record numbers from 1.
  quVyber_->SetRecNo(row + 1);
  return true;
}

int TFDtbVyb::CurrentRow() const {
  return quVyber_->Active() && !quVyber_->IsEmpty() && !quVyber_->Eof() ? quVyber_->RecNo() - 1 : -1;
}

// Gives an empty string when there is no current row or no such column. Inside the class this
// method hides the type of the same name, hence the qualified `::sulka::Field`.
std::string TFDtbVyb::Field(std::string_view name) const {
  if (CurrentRow() < 0) return {};
  ::sulka::Field* f = quVyber_->FindField(name);
  return f ? TrimSpaces(f->AsString()) : std::string();
}

// The unit key and ODD_ID come from the arguments, the rest from the current row. That lets one
// function describe the selected source rows and the matching rows in the destination.
PlanDbCondition TFDtbVyb::SestavPodminku(const std::string& kod, const std::string& kodId, int druh,
                                         const std::string& oddId) const {
  // This text is a message, not SQL, so callers rule out kind 0 and a missing row before using the
  // condition in a statement.
  if (druh == 0 || CurrentRow() < 0) return {"Nic není vybráno.", {}};
  PlanDbCondition c;
  c.Text = "Where (LHC_KOD=:kod)and(LHC_KOD_ID=:kodid)and(ODD=:odd)and(ODD_ID=:oddid)";
  c.Params = {{"kod", Number(kod)}, {"kodid", Number(kodId)}, {"odd", Number(Field("ODD"))}, {"oddid", Number(oddId)}};
  // Conditions grow with the kind: a compartment binds 4 values, a stand 6, and BZL or JP land 8.
  // DIL and POR are bound as text, so "01" is not turned into 1.
  if (druh >= 2) {
    c.Text += "and(DIL=:dil)and(POR=:por)";
    c.Params.emplace_back("dil", Field("DIL"));
    c.Params.emplace_back("por", Field("POR"));
  }
  if (druh == 3) {
    c.Text += "and(PSK=:psk)";
    c.Params.emplace_back("psk", Field("PSK"));
  }
  if (druh == 4) {
    c.Text += "and(BZL=:bzl)and(BZL_ID=:bzlid)";
    c.Params.emplace_back("bzl", Number(Field("BZL")));
    c.Params.emplace_back("bzlid", Number(Field("BZL_ID")));
  }
  if (druh == 5) {
    c.Text += "and(JP=:jp)and(JP_ID=:jpid)";
    c.Params.emplace_back("jp", Number(Field("JP")));
    c.Params.emplace_back("jpid", Number(Field("JP_ID")));
  }
  return c;
}

PlanDbCondition TFDtbVyb::PodminkaVyberu() const {
  return SestavPodminku(LLHC_KOD, LLHC_KOD_ID, Druh(), Field("ODD_ID"));
}

// The ODD_ID the copied rows will carry: the chosen one, or the row's own when none was chosen.
// The existence checks must use the same value as the copy.
std::string TFDtbVyb::CilovyODD_ID() const {
  if (!LODD_ID.empty()) return LODD_ID;
  return Druh() == 0 ? std::string() : Field("ODD_ID");
}

// The kind may be lower than the selected one: `Kopiruj` passes 2 for a selected group to ask
// whether its stand exists. A current row is required.
bool TFDtbVyb::ExistujeVCili(const std::string& kod, const std::string& kodId, int druh, const std::string& oddId) {
  const char* table = druh <= 2 ? "POROST" : druh == 3 ? "POROST_SKUP" : druh == 4 ? "BEZLESI" : "JINE_POZ";
  return Count(table, SestavPodminku(kod, kodId, druh, oddId)) > 0;
}

int64_t TFDtbVyb::Count(const std::string& table, const PlanDbCondition& c) {
  // Counting has its own query because `v1_` and `v2_` serve the copy as target and source.
  Query& q = *v3_;
  q.Close();
  q.SQL() = {"Select count(*) from " + table, c.Text};
  q.ClearParams();
  c.BindTo(q);
  q.Open();
  const int64_t n = q.Eof() ? 0 : q.FieldAt(0).AsInteger();
  q.Close();
  return n;
}

bool TFDtbVyb::Change(const std::function<bool()>& work) {
  Begin();
  // The counter gives a new name to each change, zmena1, zmena2 and so on; the row savepoints nest
  // inside it.
  Savepoint sp(ConnectionName(), fmt::format("zmena{}", ++savepoint_));
  try {
    if (!work()) {
      sp.Undo();
      return false;
    }
    sp.Keep();
    return true;
  } catch (const EDatabaseError& e) {
    // The undo comes before the message, so the transaction is usable again while the user reads
    // it. Exceptions of other types pass through, and the savepoint's destructor undoes the
    // change.
    sp.Undo();
    const std::string what = e.what();
    // Outside PostgreSQL a lock conflict is recognised by the words in the error text, and the
    // user is told to end the other transaction instead of seeing the raw error.
    if (db_->IsSql() && !db_->IsPostgres() && (what.find("locked") != std::string::npos || what.find("busy") != std::string::npos))
      Report("Databázi právě mění jiná otevřená transakce (jiný formulář výběrů). Ukonči ji a zkus to znovu; "
             "nic z této změny nebylo provedeno.",
             MsgKind::Error);
    else
      Report("Změna nebyla provedena: " + what, MsgKind::Error);
    return false;
  }
}

bool TFDtbVyb::KopirujTabulku(const std::string& table, const PlanDbCondition& cond, PlanDbCopyCount& count) {
  Query& source = *v2_;
  source.Close();
  source.SQL() = {"select * from " + table, cond.Text};
  source.ClearParams();
  cond.BindTo(source);
  // `std::get` raises if the destination key is not an integer. `VyberCilovyLHC` guarantees it by
  // storing both parts from numbers, so a destination has to be chosen first.
  const PlanDbCopyCount c = zkopirujCeleQuery(table, 1, RichEdit1, LODD_ID, std::get<int64_t>(Number(LLHC_KOD_IDCopy)),
                                              std::get<int64_t>(Number(LLHC_KODcopy)), source, *v1_, InfoEdit);
  count.Rows += c.Rows;
  count.Retried += c.Retried;
  count.Failed += c.Failed;
  return c.Failed == 0;
}

// The same condition is applied to all six tables, so it may name just columns they share. A table
// with failed rows does not stop the next ones; the failures add up in `count`.
void TFDtbVyb::KopirujSkupiny(const PlanDbCondition& cond, PlanDbCopyCount& count) {
  for (const char* t : {"POROST_SKUP", "PS_V_KU", "ETAZ", "DREV_ZALES", "DREVINA", "SKODY"})
    KopirujTabulku(t, cond, count);
}

void TFDtbVyb::KopirujPorosty(const PlanDbCondition& cond, PlanDbCopyCount& count) {
  for (const char* t : {"POROST", "BEZLESI", "JINE_POZ", "PREKRYV"}) KopirujTabulku(t, cond, count);
  KopirujSkupiny(cond, count);
}

void TFDtbVyb::ButCopyClick() { Kopiruj(false); }

void TFDtbVyb::ButMoveClick() {
  // The source is deleted only when `Kopiruj` reports a copy without failed rows. Both steps stay
  // in the open transaction, so "NE" later takes back the whole move.
  if (Kopiruj(true)) Smaz(true);
}

bool TFDtbVyb::Kopiruj(bool thenDelete) {
  const int druh = Druh();
  if (druh == 0 || CurrentRow() < 0) {
    Report("Chyba při výběru pole", MsgKind::Error);
    return false;
  }
  // The destination is asked for once and kept until the transaction ends. The condition is built
  // after both dialogs, because choosing a unit ends the old transaction and may reopen the
  // selection.
  if (LLHC_KODcopy.empty() && !VyberCilovyLHC()) return false;
  VyberCilovyODD_ID();
  const PlanDbCondition cond = PodminkaVyberu();
  const std::string cil = CilovyODD_ID();
  static const char* kWhat[] = {"", "oddělění", "porostu", "porostní skupiny", "bezlesí", "jiného pozemku"};
  static const char* kExists[] = {"", "", "Nelze kopírovat, porost už existuje.", "Nelze kopírovat, PSK už existuje.",
                                  "Nelze kopírovat, BZL už existuje.", "Nelze kopírovat, JP už existuje."};
  PlanDbCopyCount count;
  bool refused = false;
  const bool done = Change([&] {
    // What is there already refuses the copy before anything is copied.
    if ((druh == 2 && ExistujeVCili(LLHC_KODcopy, LLHC_KOD_IDCopy, 2, cil)) ||
        (druh >= 3 && ExistujeVCili(LLHC_KODcopy, LLHC_KOD_IDCopy, druh, cil))) {
      // `Change` returns false both for a refusal and for a database error. This flag tells them
      // apart, since the error has already been reported there.
      refused = true;
      return false;
    }
    // A group or a piece of land needs its stand in the destination. If that is missing, the
    // POROST row is copied first, using a kind 2 condition built from the same current row.
    if (druh >= 3 && !ExistujeVCili(LLHC_KODcopy, LLHC_KOD_IDCopy, 2, cil))
      KopirujTabulku("POROST", SestavPodminku(LLHC_KOD, LLHC_KOD_ID, 2, Field("ODD_ID")), count);
    if (druh <= 2) KopirujPorosty(cond, count);
    if (druh == 3) KopirujSkupiny(cond, count);
    if (druh == 4) KopirujTabulku("BEZLESI", cond, count);
    if (druh == 5) KopirujTabulku("JINE_POZ", cond, count);
    return true;
  });
  if (refused) {
    // Nothing of the refused copy stays in the transaction.
    Report(kExists[druh], MsgKind::Warning);
    return false;
  }
  if (!done) return false;
  if (count.Failed == 0 && count.Retried == 0)
    Tell(fmt::format("Hotovo - Kopírování {} proběhlo.", kWhat[druh]));
  else
    Tell(fmt::format("Kopírování {}: zkopírováno řádků {}, z toho s ODD_ID=-1 {}, nezkopírováno {}.", kWhat[druh],
                     count.Rows, count.Retried, count.Failed));
  // Rows already copied stay in the transaction; returning false just keeps `ButMoveClick` from
  // deleting the source.
  if (thenDelete && count.Failed > 0) {
    Report("Zdroj se nemaže: některé řádky se nepodařilo zkopírovat.", MsgKind::Warning);
    return false;
  }
  return true;
}

bool TFDtbVyb::VyberCilovyLHC() {
  // Pending changes are settled before a new destination is chosen, and that also clears the old
  // one. `Begin` then opens the transaction for the coming copy.
  UkonciTransakci();
  Begin();
  TFVybLHCID dialog;
  dialog.ELHC_KOD = LLHC_KOD;
  dialog.ELHC_KOD_ID = LLHC_KOD_ID;
  // Asks until an existing unit is entered or the user gives up. An unset `ShowKey` counts as
  // giving up.
  for (;;) {
    dialog.Show();
    if (!ShowKey || !ShowKey(dialog) || !dialog.Result) return false;
    Query& q = *v1_;
    q.Close();
    q.SQL() = {"Select LHC_NAZ from LHC", "where (LHC_KOD=:kod)and(LHC_KOD_ID=:kodid)"};
    q.ClearParams();
    q.SetParam("kod", dialog.Kod());
    q.SetParam("kodid", dialog.KodId());
    try {
      q.Open();
    } catch (const EDatabaseError& e) {
      Report(e.what(), MsgKind::Error);
      return false;
    }
    if (q.Eof()) {
      q.Close();
      Report(fmt::format("Nelze zkopírovat. LHC_KOD \"{}\", LHC_KOD_ID \"{}\" neexistuje. Zadej znovu.", dialog.ELHC_KOD,
                         dialog.ELHC_KOD_ID),
             MsgKind::Warning);
      continue;
    }
    LLHC_NAZcopy = TrimSpaces(q.FieldByName("LHC_NAZ").AsString());
    q.Close();
    LLHC_KODcopy = std::to_string(dialog.Kod());
    LLHC_KOD_IDCopy = std::to_string(dialog.KodId());
    FreeView();
    return true;
  }
}

void TFDtbVyb::VyberCilovyODD_ID() {
  // The question is put once per compartment: copying three stands of compartment 12 in a row asks
  // at the first and reuses `LODD_ID` for the others.
  if (Druh() == 0 || Field("ODD") == LOdd) return;
  const std::string odd = Field("ODD");
  Query& q = *v2_;
  q.Close();
  q.SQL() = {"select distinct ODD_ID from POROST",
             "where ((LHC_KOD = :kod) and ( LHC_KOD_ID = :kodid) and ( ODD = :odd))", "order by ODD_ID"};
  q.ClearParams();
  q.SetParam("kod", Number(LLHC_KODcopy));
  q.SetParam("kodid", Number(LLHC_KOD_IDCopy));
  q.SetParam("odd", Number(odd));
  TFVyODDID dialog;
  dialog.LODD = odd;
  try {
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) dialog.OddIds.push_back(TrimSpaces(q.FieldAt(0).AsString()));
    q.Close();
  } catch (const EDatabaseError& e) {
    Report(e.what(), MsgKind::Error);
    return;
  }
  // The destination does not have this compartment yet, so there is nothing to choose from and the
  // rows keep their own ODD_ID.
  if (dialog.OddIds.empty()) {
    LOdd = odd;
    LODD_ID.clear();
    return;
  }
  // The lowest existing ODD_ID is offered, and it is also what applies when `ShowOddId` is not
  // set. Clearing the field in the dialog makes the rows keep their own.
  dialog.EODD_IDNove = dialog.OddIds.front();
  if (ShowOddId) ShowOddId(dialog);
  LOdd = dialog.LODD;
  LODD_ID = TrimSpaces(dialog.EODD_IDNove);
}

// Errors are left to `Change`, which undoes the whole deletion and not just this table.
void TFDtbVyb::Delete(const std::string& table, const PlanDbCondition& cond) {
  Tell("Mažu " + table);
  Query& q = *v2_;
  q.Close();
  q.SQL() = {"delete from " + table, cond.Text};
  q.ClearParams();
  cond.BindTo(q);
  q.ExecSQL();
}

void TFDtbVyb::SmazSkupiny(const PlanDbCondition& cond) {
  // The same tables as in `KopirujSkupiny`. The two lists must stay in step, or a move would leave
  // rows behind or delete rows it had not copied.
  for (const char* t : {"POROST_SKUP", "PS_V_KU", "ETAZ", "DREV_ZALES", "DREVINA", "SKODY"}) Delete(t, cond);
}

// Without `sBezlesim` just the group tables are emptied; unstocked land, other land and the stands
// themselves remain.
void TFDtbVyb::SmazVyber(bool sBezlesim, const PlanDbCondition& cond) {
  SmazSkupiny(cond);
  if (sBezlesim)
    for (const char* t : {"BEZLESI", "JINE_POZ", "PREKRYV", "POROST"}) Delete(t, cond);
  Tell(" ");
}

// Looks for groups, unstocked land or other land and stops at the first table that has some. With
// both `dil` and `por` empty the check covers the whole compartment.
bool TFDtbVyb::PorostMaPudu(const std::string& odd, const std::string& oddId, const std::string& dil,
                            const std::string& por) {
  PlanDbCondition c;
  c.Text = "Where (LHC_KOD=:kod)and(LHC_KOD_ID=:kodid)and(ODD=:odd)and(ODD_ID=:oddid)";
  c.Params = {{"kod", Number(LLHC_KOD)}, {"kodid", Number(LLHC_KOD_ID)}, {"odd", Number(odd)}, {"oddid", Number(oddId)}};
  if (!dil.empty() || !por.empty()) {
    c.Text += "and(DIL=:dil)and(POR=:por)";
    c.Params.emplace_back("dil", dil);
    c.Params.emplace_back("por", por);
  }
  for (const char* t : {"POROST_SKUP", "BEZLESI", "JINE_POZ"})
    if (Count(t, c) > 0) return true;
  return false;
}

void TFDtbVyb::PrazdnyPorost(const std::string& odd, const std::string& oddId, const std::string& dil,
                             const std::string& por) {
  if (PorostMaPudu(odd, oddId, dil, por)) return;
  const std::vector<std::string> lines = {
      "Porost  " + odd + dil + por + "  neobsahuje žádnou POROST_SKUP,BEZLESI ani JINY_POZ.", "Mám jej smazat ?"};
  // Answer 0 is "Ano"; anything else keeps the stand. The question appears inside the running
  // change, so a later failure there also undoes this deletion.
  if (AskSourceQuestion({"Mazání", lines, {"Ano", "Ne"}, 1}) != 0) return;
  PlanDbCondition c;
  c.Text = "Where (LHC_KOD=:kod)and(LHC_KOD_ID=:kodid)and(ODD=:odd)and(ODD_ID=:oddid)and(DIL=:dil)and(POR=:por)";
  c.Params = {{"kod", Number(LLHC_KOD)}, {"kodid", Number(LLHC_KOD_ID)}, {"odd", Number(odd)},
              {"oddid", Number(oddId)},  {"dil", dil},                    {"por", por}};
  for (const char* t : {"POROST", "PREKRYV"}) {
    Query& q = *v3_;
    q.Close();
    q.SQL() = {std::string("Delete from ") + t, c.Text};
    q.ClearParams();
    c.BindTo(q);
    q.ExecSQL();
  }
}

void TFDtbVyb::Smaz(bool sBezlesim) {
  const int druh = Druh();
  if (druh == 0 || CurrentRow() < 0) {
    Report("Chyba při výběru pole", MsgKind::Error);
    return;
  }
  // Deleting without unstocked land concerns stand groups alone, so kinds 4 and 5 have nothing to
  // delete in that mode.
  if (!sBezlesim && druh == 4) {
    Report("Bezlesí není porostní půda.", MsgKind::Warning);
    return;
  }
  if (!sBezlesim && druh == 5) {
    Report("Jiný pozemek není porostní půda.", MsgKind::Warning);
    return;
  }
  const PlanDbCondition cond = PodminkaVyberu();
  const std::string odd = Field("ODD"), oddId = Field("ODD_ID"), dil = Field("DIL"), por = Field("POR");
  const bool done = Change([&] {
    if (druh == 1 || druh == 2) {
      SmazVyber(sBezlesim, cond);
      if (!sBezlesim && druh == 2) PrazdnyPorost(odd, oddId, dil, por);
      if (!sBezlesim && druh == 1) {
        Query& q = *v4_;
        q.Close();
        q.SQL() = {"Select ODD,ODD_ID,DIL,POR from POROST",
                   "Where (LHC_KOD=:kod)and(LHC_KOD_ID=:kodid)and(ODD=:odd)and(ODD_ID=:oddid)", "order by DIL,POR"};
        q.ClearParams();
        for (const auto& [n, v] : cond.Params) q.SetParam(n, v);
        q.Open();
        // The stands are collected and the query closed before the questions start, because
        // `PrazdnyPorost` may delete from the very table being read.
        std::vector<std::pair<std::string, std::string>> stands;
        for (q.First(); !q.Eof(); q.Next())
          stands.emplace_back(TrimSpaces(q.FieldByName("DIL").AsString()), TrimSpaces(q.FieldByName("POR").AsString()));
        q.Close();
        for (const auto& [d, p] : stands) PrazdnyPorost(odd, oddId, d, p);
      }
    } else if (druh == 3) {
      // Once its group is gone the stand may hold nothing, so the user is offered its deletion
      // too. The same follows the removal of a single BZL or JP.
      SmazSkupiny(cond);
      PrazdnyPorost(odd, oddId, dil, por);
    } else {
      Delete(druh == 4 ? "BEZLESI" : "JINE_POZ", cond);
      PrazdnyPorost(odd, oddId, dil, por);
    }
    return true;
  });
  if (!done) return;
  // Makes `UkonciTransakci` ask before committing, even when no destination was chosen.
  LMazano = true;
  static const char* kWhat[] = {"", "oddělění", "porostu", "porostní skupiny", "bezlesí", "jiného pozemku"};
  Tell(fmt::format("Hotovo - Mazání {} proběhlo.", kWhat[druh]));
  ObnovVyber();
}

void TFDtbVyb::UkonciTransakci() {
  if (!db_->Connected()) return;
  try {
    // The user is asked when a destination was chosen or something was deleted. Otherwise the
    // transaction has just served reading and is committed silently.
    if (!LLHC_KODcopy.empty() || LMazano) {
      TFUkonTrans dialog;
      dialog.Show();
      // An unset dialog, a cancelled one and "NE" all lead to the rollback; committing needs an
      // explicit yes.
      if (ShowTrans && ShowTrans(dialog) && dialog.Result) {
        Report("Bude provedeno definitvní zapsání změn z poslední transakce. Pokud tomu chces zabránit, musíš ihned "
               "násilně přerusit aplikaci.",
               MsgKind::Information);
        if (db_->InTransaction()) db_->Commit();
        Tell("provedeno definitvní zapsání změn z poslední transakce.");
      } else {
        if (db_->InTransaction()) db_->Rollback();
        // The selection is reopened so that rows deleted in the transaction show up again.
        ObnovVyber();
        Tell("Změny z poslední transakce byly opět smazány.");
      }
    } else if (db_->InTransaction()) {
      db_->Commit();
    }
  } catch (const EDatabaseError& e) {
    Report(e.what(), MsgKind::Error);
  }
  // Runs after an error as well. The destination, the chosen ODD_ID and the view belong to the
  // ended transaction, so the next copy starts by asking again.
  LLHC_KODcopy.clear();
  LLHC_KOD_IDCopy.clear();
  LLHC_NAZcopy.clear();
  LOdd.clear();
  LODD_ID.clear();
  LMazano = false;
  FreeView();
  if (ClearLog) ClearLog();
}

void TFDtbVyb::FreeView() { view_.reset(); }

void TFDtbVyb::ButDestinLHCClick() {
  // One destination view at a time: an open one is shown again instead of connecting a second time
  // to the same unit.
  if (view_) {
    if (ShowView) ShowView(*view_);
    return;
  }
  if (LLHC_KODcopy.empty() && !VyberCilovyLHC()) return;
  auto view = std::make_unique<TFDtbVyb>();
  view->LLHC_KOD = LLHC_KODcopy;
  view->LLHC_KOD_ID = LLHC_KOD_IDCopy;
  view->LLHC_NAZ = LLHC_NAZcopy;
  view->Caption = "Kontrola " + LLHC_KODcopy + "-" + LLHC_KOD_IDCopy + " " + LLHC_NAZcopy;
  view->settings_ = settings_;
  view->ShowKey = ShowKey;
  // The back pointer lets the view's destructor detach itself from this form, so the owner has to
  // outlive it or free it first.
  view->owner_ = this;
  view_ = std::move(view);
  // `FormShow` has already told the user why it failed; the view is simply dropped.
  if (!view_->FormShow()) {
    view_.reset();
    return;
  }
  if (ShowView) ShowView(*view_);
}

std::unique_ptr<TFDtbVyb> NewSelectionForm(TFU_DTB_LES& list) {
  if (!list.HasCurrent()) return nullptr;
  auto form = std::make_unique<TFDtbVyb>();
  form->LLHC_KOD = std::to_string(list.CurrentKod());
  form->LLHC_KOD_ID = std::to_string(list.CurrentKodId());
  form->LLHC_NAZ = list.CurrentNaz();
  form->Caption = "Výběry " + form->LLHC_KOD + "-" + form->LLHC_KOD_ID + " " + form->LLHC_NAZ;
  form->SetSettings(list.LoginSettings());
  form->ShowKey = list.ShowKey;
  // Key and settings must be in place before this trial, as the connection name is built from
  // them. The returned form is not connected yet; `FormShow` does that.
  if (!form->ZkusPripojit()) return nullptr;
  return form;
}

}  // namespace sulka
