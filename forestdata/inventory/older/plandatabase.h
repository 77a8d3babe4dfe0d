#pragma once
// The forest-plan SQL database: the plans of many units in one database
// (SQLite, or a PostgreSQL server), every table keyed by the unit's
// LHC_KOD and LHC_KOD_ID. `TFU_DTB_LES` is the logic of the form "Seznam
// LHC" over it: logging in, the unit list, and the unit-wide operations
// (delete, renumber, copy into a second database), each one transaction
// that a failure rolls back whole, naming the table. The readers fill the
// forest-plan records from it: the unit row, and one compartment at a time
// from the stand query, each table of a compartment fetched once in key
// order and walked in memory.
//
// Every value goes into a statement as a bound parameter; the password is
// typed into the login form or read from the user's own settings and never
// shown, logged or written.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/inventory/kev98/fieldmaps.h"
#include "tables/store.h"
#include "platform/services.h"

namespace sulka {

class Database;
class Query;
class TLesniCelek;
class TPlanDataSource;
class TFVybBase;
class TLHC;
class TOddeleni;

// The settings of a connection alias ("LHP", "ZAZ"): section [alias] of
// the program's tables.ini with "Ovladac" (empty: SQLite), "Databaze" (the
// file, or the database name on the server), "Server", "Port" and
// "Uzivatel" (the proposed user name). A password only from the user's own
// settings file ($XDG_CONFIG_HOME/sulka/hesla.ini, else ~/.config/...;
// section [alias], "Heslo"), never from a file of the program.
struct PlanDbAlias {
  std::string Alias;
  std::string Driver;
  std::string Databaze;
  std::string Server;
  std::string Port;
  std::string User;
  std::string Password;

  static PlanDbAlias Load(std::string_view alias);
  static PlanDbAlias Load(std::string_view alias, const std::string& tablesIni, const std::string& userIni);
  // Gives the connection its driver and parameter lines.
  void Apply(Database& db) const;
};

// The tables a whole unit lives in, in the order they are deleted (LHC
// last) and renumbered; the copy takes LHC first, then kCopyOrder.
extern const std::vector<std::string> kPlanTablesDeleteOrder;
extern const std::vector<std::string> kPlanTablesCopyOrder;
// The tables behind the form's hidden grids (TU_ and the table's name), in
// the order they are opened; LHC first, which the list itself stands for.
extern const std::vector<std::string> kPlanGridTables;

// The column maps of the readers, by table name ("POROST", "POROST_SKUP",
// "ETAZ", "DREVINA", "DREV_ZALES", "SKODY", "BEZLESI", "JINE_POZ",
// "PREKRYV").
const std::vector<KevFieldMap>& PlanDatabaseFieldMaps();

using PlanDbStatus = std::function<void(std::string_view)>;

// A column map of a reader written as data: column, property (empty: as
// the column), conversion, whether the property's setter runs, whether the
// column is read only when the table has it.
struct PlanDbCol {
  const char* column;
  const char* property;
  KevConv read;
  bool setter = false;
  bool whenPresent = false;
};
KevFieldMap PlanDbMap(std::string table, std::string cls, std::initializer_list<PlanDbCol> cols);
// Copies the query's current row into the record through the map; the
// record keeps its element name. A missing column or property raises.
void PlanDbReadRow(const Query& q, const KevFieldMap& map, TObecnyLesniPrvek& record);
// Selects the element of the key in the collection, created when missing:
// later rows of the same key update it.
template <class T>
T& PlanDbSelectOrCreate(TLesniMnozina* list, const std::string& key) {
  list->SetNovyNeboAktualniPrvek(key);
  T* e = dynamic_cast<T*>(list->GetAktualniPrvek());
  if (!e) RaiseDatabaseError("Prvek " + key + " nelze založit.");
  return *e;
}

// Whether the text is a whole number (a sign allowed, at most 18 digits).
bool IsWholeNumberText(std::string_view text);

// The dialog "Zadej LHC": a unit key typed as two whole numbers.
class TFVybLHCID {
 public:
  static constexpr std::string_view kCaption = "Zadej LHC";
  std::string ELHC_KOD;
  std::string ELHC_KOD_ID;
  bool Result = false;
  bool Visible = false;

  void Show() {
    Result = false;
    Visible = true;
  }
  // Trims both edits and writes them back; both must be whole numbers,
  // else "Zadání není v pořádku." and the dialog stays open.
  void ButOKClick();
  void ButStornoClick() {
    Result = false;
    Visible = false;
  }
  int64_t Kod() const;
  int64_t KodId() const;
};

struct PlanDbCompartments;

class TFU_DTB_LES {
 public:
  static constexpr std::string_view kCaption = "Seznam LHC";
  TFU_DTB_LES();
  ~TFU_DTB_LES();

  Database& LHP_DATABASE() { return *lhp_; }
  Database& NOVA_DATABASE() { return *nova_; }
  Query& QuLHC() { return *quLhc_; }
  Query& QuNact() { return *quNact_; }
  Query& QuPorost() { return *quPorost_; }
  // The rows under the stands of the compartments the stand query reaches
  // next, fetched a few compartments at a time (the readers' own; emptied
  // when the stand query opens again).
  std::unique_ptr<PlanDbCompartments>& Compartments() { return compartments_; }
  Query& Query1() { return *query1_; }
  Query& Query2() { return *query2_; }
  // The rows of a hidden grid by its component name ("TU_POROST"): while
  // the grid is linked to the unit list (each but TU_LHC until ZrusVazby)
  // those of the list's current unit, following the list, else the whole
  // table. Raises for a name the form has no grid of.
  Query& TU(std::string_view name);
  bool TUFollowsList(std::string_view name) const;

  // Status texts (the form's status line) and output lines.
  PlanDbStatus Status;
  PlanDbStatus Output;
  // Shows the login form modally; true on "OK". Unset: no form can be
  // shown, and logging in tries the alias's settings once.
  std::function<bool(TFVybBase&)> ShowLogin;
  // The tables.ini the aliases are read from; empty: the program's.
  std::string Settings;

  // Logs the database in: connected already is true at once; otherwise the
  // login form with the proposed user name and alias, repeated after the
  // engine's error and "Databázi nelze připojit. Zkuste to znovu." until
  // connected or "Storno".
  bool PrihlasDatabazi(Database& db, std::string_view user, std::string_view alias);
  // Logs in, starts a transaction and opens the unit list; "Databáze LHC
  // nebude otevřena." when it cannot.
  bool ConnectLHP();
  // Closes the hidden grids' tables, commits a running transaction and
  // disconnects.
  void ZavriTabulky();
  // Logs in (a second chance after a failed login) and opens the unit list
  // and the hidden grids' tables; without a
  // connection "V datbázi LHC nebudou tabulky otevřeny." and false.
  bool OtevriTabulky();
  // Closes everything, takes the hidden grids' tables off the unit list
  // (each then holds the rows of every unit) and opens them again, the
  // list where it stood.
  void ZrusVazby();
  // The settings the list's database was logged in with, the typed
  // password among them: kept in memory for the selection forms only.
  const PlanDbAlias& LoginSettings() const { return login_; }

  // The unit list's current key.
  bool HasCurrent() const;
  int64_t CurrentKod() const;
  int64_t CurrentKodId() const;
  std::string CurrentNaz() const;
  // Positions the unit list on the key (or the first row after it).
  void NastavNaLHC(int64_t kod, int64_t kodId);

  // Whether the unit exists in the database.
  bool ExistujeLHC(Database& db, int64_t kod, int64_t kodId);
  // The two lines of the question before deleting the current unit.
  std::vector<std::string> OtazkaZrus() const;
  // Deletes the unit from every table in one transaction; a failure rolls
  // it all back and raises naming the table. The list is reopened.
  void SmazLHC(int64_t kod, int64_t kodId);
  // Renumbers the unit in every table in one transaction. Refused (false,
  // message) when the new key exists.
  bool PrecislujLHC(int64_t kod, int64_t kodId, int64_t newKod, int64_t newKodId);
  // Copies the unit under the new key into NOVA_DATABASE (connected) in
  // one transaction of the target. Refused (false, message) when the key
  // exists there.
  bool KopirujLHC(int64_t kod, int64_t kodId, int64_t newKod, int64_t newKodId);

  // The buttons. Failures of the database are told through the report
  // channel; the list stays usable.
  // "Zobraz jen LHC": logs in and opens the list again.
  void ZobrazJenLHCClick();
  // "Zobraz bez vazeb": ZrusVazby.
  void ZobrazBezVazebClick();
  // "Zrus LHC": asks the two lines with "Ano" and "Ne", then deletes the
  // current unit.
  void ZrusLHCClick();
  // "Kopíruj LHC": logs NOVA_DATABASE in, asks the target key ("Zadej LHC",
  // again while the key exists there) and copies the current unit.
  void KopirujLHCClick();
  // "Přečísluj  LHC ": asks the new key (again while it exists) and
  // renumbers the current unit.
  void PrecislujLHCClick();
  // "VybČárka": lists the stand groups whose text holds an apostrophe, in
  // the working grid and as condition lines in the output; pressed again
  // it returns to the unit list.
  void VybCarkaClick();
  // The fixed check button: the stand groups named in the settings file
  // KontrolaPSK.ini beside tables.ini ([Skupiny], one "LHC_KOD,ODD,DIL,
  // POR,PSK" a key), each read into the working grid and its text put
  // into the output. Nothing is shipped: without groups it stays off.
  void KontrolaClick();
  bool KontrolaEnabled() const;
  // Whether the working grid (Query1's rows) shows instead of the unit list.
  bool WorkGridVisible() const { return workGrid_; }
  // The list's current row, from 0; false when there is no such row.
  bool SetCurrentRow(int row);
  int CurrentRow() const;
  // Asks the key dialog; unset: no dialog can be shown and nothing is
  // entered.
  std::function<bool(TFVybLHCID&)> ShowKey;

  // Kind 5's walk: the unit row, the compartment list and the stand query.
  void NactiJednotku(TLHC& lhc, int64_t kod, int64_t kodId);
  std::vector<std::string> SeznamOddeleni(int64_t kod, int64_t kodId);
  void OtevriPorosty(int64_t kod, int64_t kodId);

 private:
  void Tell(const std::string& text) const;
  // Asks a key until it is free in the database (or the dialog is left).
  bool AskFreeKey(Database& db, std::string_view refusal, int64_t& kod, int64_t& kodId);
  std::string KontrolaFile() const;
  bool workGrid_ = false;
  PlanDbAlias login_;
  std::unique_ptr<Database> lhp_, nova_;
  std::unique_ptr<Query> quLhc_, quNact_, quPorost_, query1_, query2_;
  struct Grid;
  Grid& GridNamed(std::string_view name) const;
  void OpenGrid(Grid& grid);
  // Linked grids that are open take the list's current unit.
  void FollowList();
  std::vector<std::unique_ptr<Grid>> grids_;
  std::unique_ptr<PlanDbCompartments> compartments_;
};

// The unit row of table LHC: LHC_KOD, LHC_KOD_ID, LHP_OD, LHP_DO,
// LHC_NAZ, ETAT_TO, and ETAT_TV as ETAT_TC less ETAT_TO. Raises when the
// unit is not there.
void NactiLHC_LHP(TLHC& lhc, Query& query, int64_t kod, int64_t kodId);

// A compartment from the rows of the stand query under its cursor (opened
// by OtevriPorosty: the unit's stands in the order of ODD, ODD_ID, DIL,
// POR); the cursor stops on the first row of the next compartment. Nil at
// the end of the rows. The tables below the stands are read for a run of
// compartments at a time (the form's Compartments, each table once a run).
// Failures raise EDatabaseError.
TOddeleni* NactiOddeleni_LHP(TFU_DTB_LES& form, int64_t kod, int64_t kodId, const PlanDbStatus& status = {});

// The windows the unit's loading asks through, installed by the window
// layer: the login form, the unit list shown modally (true when a unit was
// chosen, the list standing on it; its "LHC výběry" opens the selection
// form, NewSelectionForm of dtbvyb.h) and the key dialog "Zadej LHC". Unset, the unit loads the key its
// record holds (LHC_KOD, LHC_KOD_ID, set by the caller beforehand) with the
// alias's settings.
struct PlanDbWindows {
  std::function<bool(TFVybBase&)> Login;
  std::function<bool(TFU_DTB_LES&)> ChooseUnit;
  std::function<bool(TFVybLHCID&)> Key;
};
struct PlanDbWindowsService {
  using Value = PlanDbWindows;
  static constexpr std::string_view kName = "PlanDbWindows";
  static bool IsEmpty(const Value& v) { return !v.Login && !v.ChooseUnit && !v.Key; }
};

// The forest unit's source of the forest-plan SQL database: the header
// logs in (alias "LHP" of the unit's program folder's tables.ini), takes
// the unit and fills the compartment list; compartments follow one at a
// time from the stand query.
std::unique_ptr<TPlanDataSource> MakePlanDbSource(TLesniCelek& unit);

}  // namespace sulka
