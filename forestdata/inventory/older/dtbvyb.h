#pragma once
// The selection form `TFDtbVyb` of the forest-plan SQL database: the
// compartments, stands, stand groups, unstocked land or other land of one
// unit, and the current one copied into another unit, moved there, or
// deleted, all within one transaction of the form's own connection that
// the user ends with "ANO" (commit) or "NE" (roll back). Several forms may
// be open, one per unit: each connection is named "ORAC" + code + "I" + id,
// so a second form on the same unit cannot connect.
//
// Every value goes into a statement as a bound parameter; the tables,
// columns, order and conditions are those the form has always used.
// The copier `zkopirujCeleQuery` is shared with "Seznam LHC"'s whole-unit
// copy. The form's windows are in forestdata/inventory/qt.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forestdata/inventory/older/plandatabase.h"
#include "tables/value.h"

namespace sulka {

class Database;
class Query;

// One condition line with its parameters.
struct PlanDbCondition {
  std::string Text;
  std::vector<std::pair<std::string, TableValue>> Params;
  void BindTo(Query& q) const;
};

// What a copy did, for the final status.
struct PlanDbCopyCount {
  int Rows = 0;     // inserted
  int Retried = 0;  // inserted only with ODD_ID -1
  int Failed = 0;   // not inserted at all
};

using PlanDbLog = std::function<void(std::string_view)>;

// Inserts every row of the open source query into the table through
// `target` (a query of the target connection), with the unit key replaced
// and ODD_ID replaced when `oddId` is not empty. The statement names its
// columns. Mode 1: a row that fails is tried once more with ODD_ID -1 and
// then skipped, logged, with a beep; nothing is committed. Mode 2: the rows
// go as one stream of the target's database (RowInserter), log lines at
// the start, every 100 rows and at the end; a refused row raises (the
// caller's transaction then goes back whole). A column of a type the copy
// does not know raises "Bacha,Bacha fieldName ..." before
// any row is written.
PlanDbCopyCount zkopirujCeleQuery(const std::string& table, int mode, const PlanDbLog& log, const std::string& oddId,
                                  int64_t newKodId, int64_t newKod, Query& source, Query& target,
                                  const PlanDbStatus& status);
// The INSERT of one row (the current row of the source); false when it
// failed (told in the log, mode 1's retry included).
bool zkopirujRadek(int mode, const PlanDbLog& log, Query& target, const std::string& table, int64_t newKodId,
                   int64_t newKod, std::string oddId, Query& source, PlanDbCopyCount& count);

// "Ukončení transakce": true only after "ANO".
class TFUkonTrans {
 public:
  static constexpr std::string_view kCaption = "Ukončení transakce";
  static constexpr std::string_view kAno = "ANO - provést definitivně změny";
  static constexpr std::string_view kNe = "NE - žádná ze změn nebude provedena";
  bool Result = false;
  void Show() { Result = false; }
  void ButOKClick() { Result = true; }
  void ButStornoClick() { Result = false; }
};

// "Výběr ODD_ID": the ODD_IDs a compartment has in the destination, and
// the one new rows get.
class TFVyODDID {
 public:
  static constexpr std::string_view kCaption = "Výběr ODD_ID";
  std::string LODD;
  std::vector<std::string> OddIds;
  std::string EODD_IDNove;
};

class TFDtbVyb {
 public:
  TFDtbVyb();
  ~TFDtbVyb();
  TFDtbVyb(const TFDtbVyb&) = delete;
  TFDtbVyb& operator=(const TFDtbVyb&) = delete;

  // The source unit (set by the caller) and the destination.
  std::string LLHC_KOD, LLHC_KOD_ID, LLHC_NAZ;
  std::string LLHC_KODcopy, LLHC_KOD_IDCopy, LLHC_NAZcopy;
  // The compartment whose ODD_ID in the destination is chosen, and that
  // ODD_ID (empty: each row keeps its own).
  std::string LOdd, LODD_ID;
  bool LMazano = false;
  std::string Caption;
  // Status line and log lines.
  PlanDbStatus InfoEdit;
  PlanDbLog RichEdit1;
  std::function<void()> ClearLog;
  // The dialogs the form asks through; unset, nothing is entered and
  // "NE" ends a transaction.
  std::function<bool(TFVybLHCID&)> ShowKey;
  std::function<void(TFVyODDID&)> ShowOddId;
  std::function<bool(TFUkonTrans&)> ShowTrans;
  // Shows a new destination view, not waiting (the window layer).
  std::function<void(TFDtbVyb&)> ShowView;
  // Told when the form goes (a view freed by its owner): its window closes.
  std::function<void()> Freed;

  // The connection's settings (alias, user, password) from the form that
  // opens this one, held in memory only.
  void SetSettings(const PlanDbAlias& settings) { settings_ = settings; }
  // "ORAC" + code + "I" + id.
  std::string ConnectionName() const;
  Database& LHP_DATABASE() { return *db_; }
  Query& QuVyber() { return *quVyber_; }

  // Names the connection after the unit, connects and disconnects; "Nelze
  // připojit databázi. Pravděpodobně se snažíš otevří podruhé stejný LHC."
  // when it cannot.
  bool ZkusPripojit();
  // Shown: connects, starts the transaction, selects compartments.
  bool FormShow();
  // Closed: ends the transaction (asking when something changed) and
  // disconnects.
  void FormClose();
  void ObnovVyber();

  // The selections ("Výběr ODD", "Výběr POR", "Výběr PSK", "Výběr BZL",
  // "Výběr JP").
  void VyberODD();
  void VyberPOR();
  void VyberPSK();
  void VyberBZL();
  void VyberJP();
  // 0 (nothing) to 5 (other land), from the selection's fields.
  int Druh() const;
  bool SetCurrentRow(int row);
  int CurrentRow() const;
  // The condition of the current row; its text is "Nic není vybráno." for
  // kind 0 (then without parameters).
  PlanDbCondition PodminkaVyberu() const;
  PlanDbCondition SestavPodminku(const std::string& kod, const std::string& kodId, int druh,
                                 const std::string& oddId) const;
  std::string CilovyODD_ID() const;
  bool ExistujeVCili(const std::string& kod, const std::string& kodId, int druh, const std::string& oddId);

  // The buttons.
  void ButCopyClick();
  void ButMoveClick();
  void ButDeleteClick() { Smaz(true); }
  void ButDeleteBezBZLClick() { Smaz(false); }
  void ButTransClick() { UkonciTransakci(); }
  void ButDestinLHCClick();

  bool VyberCilovyLHC();
  void VyberCilovyODD_ID();
  void Smaz(bool sBezlesim);
  void UkonciTransakci();

  // The destination view this form opened, or the form that opened this
  // view.
  TFDtbVyb* View() const { return view_.get(); }
  TFDtbVyb* Owner() const { return owner_; }
  bool IsView() const { return owner_ != nullptr; }
  void FreeView();

 private:
  void Tell(const std::string& text) const;
  void Select(const std::string& first, const std::string& third);
  void Begin();
  // Runs a change inside a savepoint of the form's transaction: a failure
  // undoes only this change, tells it, and returns false; work that
  // declines (returns false) is undone the same way, untold.
  bool Change(const std::function<bool()>& work);
  bool Kopiruj(bool thenDelete);
  // Copies table T's rows of the condition; false when some row failed.
  bool KopirujTabulku(const std::string& table, const PlanDbCondition& cond, PlanDbCopyCount& count);
  void KopirujPorosty(const PlanDbCondition& cond, PlanDbCopyCount& count);
  void KopirujSkupiny(const PlanDbCondition& cond, PlanDbCopyCount& count);
  void Delete(const std::string& table, const PlanDbCondition& cond);
  void SmazSkupiny(const PlanDbCondition& cond);
  void SmazVyber(bool sBezlesim, const PlanDbCondition& cond);
  // The rows of the table under the condition (on QueryV3).
  int64_t Count(const std::string& table, const PlanDbCondition& c);
  bool PorostMaPudu(const std::string& odd, const std::string& oddId, const std::string& dil, const std::string& por);
  void PrazdnyPorost(const std::string& odd, const std::string& oddId, const std::string& dil, const std::string& por);
  std::string Field(std::string_view name) const;
  bool HasField(std::string_view name) const;
  Query& NewQuery(std::unique_ptr<Query>& q);

  PlanDbAlias settings_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<Query> quVyber_, v1_, v2_, v3_, v4_;
  std::unique_ptr<TFDtbVyb> view_;
  TFDtbVyb* owner_ = nullptr;
  int savepoint_ = 0;
};

// The selection form on the current unit of "Seznam LHC" ("LHC výběry"):
// its labels, caption "Výběry " + code + "-" + id + " " + name and the
// list's connection settings; nil when no unit is current or the form
// cannot connect (told).
std::unique_ptr<TFDtbVyb> NewSelectionForm(TFU_DTB_LES& list);

}  // namespace sulka
