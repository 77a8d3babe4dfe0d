#pragma once
// The state forests' code lists: names of forest managers, owners,
// organisation levels and cadastral areas of a unit read from the state
// forests' plan database, kept there rather than in the local code-list
// tables. `TFOraZAZ` holds the connection and the queries; its four
// look-ups go through `IStateForestDatabase`, whose standard back end is an
// SQL database of the table engine (SQLite unless the settings name another
// driver) holding the same tables. Every value goes into a query as a bound
// parameter, so a code holding a quote or no number at all is simply not
// found. The connection's password comes from the settings and is never
// written into a message or a log.
//
// `TFVybBase` is the logic of the small login form that asks for an alias,
// a user name and a password; its window is in the qt folder.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/elements/element.h"

namespace sulka {

class Database;
class Query;

// Where the state forests' code lists live: the program's "zaz.ini"
// (section "ZAZ": "Databaze", "Ovladac", "Uzivatel", "Heslo").
struct StateForestSettings {
  std::string database;     // the database file or connection string
  std::string driver;       // empty: SQLite
  std::string userName = "LHP";
  std::string password;     // a secret: kept out of every text the program shows

  static StateForestSettings Load();
  static StateForestSettings Load(const std::string& iniFile);
};

// One condition of a look-up: the column and the value it must equal.
using StateForestCondition = std::pair<std::string, std::string>;

class IStateForestDatabase {
 public:
  virtual ~IStateForestDatabase() = default;
  // The text of the result column in the first row of the table whose
  // columns equal the values (conditions in the given order); nothing when
  // there is no such row. Failures of the database itself raise.
  virtual std::optional<std::string> FirstValue(std::string_view table,
                                                const std::vector<StateForestCondition>& conditions,
                                                std::string_view resultField) = 0;
};

class TFOraZAZ : public TOwnerEntity {
  SULKA_CLASS(TFOraZAZ, TOwnerEntity)
 public:
  TFOraZAZ();
  ~TFOraZAZ() override;

  // Connects ZAZ_Database ("ZAZ_ORAC") with the settings; raises
  // EDatabaseError without naming the password.
  void Connect(const StateForestSettings& settings);
  void Disconnect();
  // Another back end in place of the SQL database (not owned by the caller).
  void SetBackEnd(std::unique_ptr<IStateForestDatabase> backEnd);

  // The four look-ups: the named field of the first matching row, else "-"
  // + the code + "-".
  std::string ZazGetOlhJmeno(std::string_view code);
  std::string ZazGetMajNazev(std::string_view code, std::string_view kind);
  std::string ZazGetOrgUrPopis(std::string_view level, std::string_view code);
  std::string ZazGetKuPopis(std::string_view code);

  // The members: the code-list connection and its queries, and the plan
  // reader's queries on "LHP_ORAC".
  Database& ZAZ_Database() { return *zazDatabase_; }
  Query& Qu_Cisel() { return *quCisel_; }
  Query& Qu_ODD() { return *quOdd_; }
  Query& Qu_DIL() { return *quDil_; }
  // The plan reader's queries by member name (QuLHC, QuPorost ... QuZvl_ST);
  // nil for an unknown name.
  Query* PlanQuery(std::string_view name);

  // The identifier of the open unit (LHC_ID); the code that opens the unit
  // sets it.
  std::string LHC_ID;

 protected:
  // Freed inside a message run, the memory waits for the outermost loop; the
  // connection goes at once.
  void Destroying() override;

 private:
  void CloseConnection();
  std::string Lookup(std::string_view table, const std::vector<StateForestCondition>& conditions,
                     std::string_view resultField, std::string_view missingCode);

  std::unique_ptr<Database> zazDatabase_;
  std::unique_ptr<Query> quOdd_, quDil_, quCisel_;
  std::vector<std::pair<std::string, std::unique_ptr<Query>>> planQueries_;
  std::unique_ptr<IStateForestDatabase> backEnd_;
};

// The SQL back end: runs the look-up on the query through the table engine.
class SqlStateForestDatabase : public IStateForestDatabase {
 public:
  explicit SqlStateForestDatabase(Query& query) : query_(query) {}
  std::optional<std::string> FirstValue(std::string_view table, const std::vector<StateForestCondition>& conditions,
                                        std::string_view resultField) override;

 private:
  Query& query_;
};

// The login form's logic: caption "Vyběr database LHP :", three edits and
// two buttons; the result is true only after "OK".
class TFVybBase {
 public:
  static constexpr std::string_view kCaption = "Vyběr database LHP :";
  std::string EAlias;
  std::string EUserName;
  std::string EPassword;
  bool Result = false;
  bool Visible = false;

  void Show() {
    Result = false;
    Visible = true;
  }
  void ButOKClick() {
    Result = true;
    Visible = false;
  }
  void ButStornoClick() {
    Result = false;
    Visible = false;
  }
};

void RegisterOraZazModule();

}  // namespace sulka
