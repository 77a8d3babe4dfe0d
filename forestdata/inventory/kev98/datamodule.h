#pragma once
// The Kev 98 data module: the three database connections of a Kev 98
// source (the unit's data folder "DB_TX98", the management-set folder
// "PHS" beside it "DB_PHS98", the program's code lists "DB_CIS98"), one
// table component per table and view, and what works on them: the opening
// steps, the master-detail links of the record tree, the proposal views
// restricted to the current storey, rows appended with fresh identities
// from ID.DB, emptying the whole source.
//
// Creating the module opens the source: it finds the data folder (from
// "gmr.ini" beside the program, or by asking the user), reads "phs.ini" of
// the management-set folder, opens the code lists and the management-set
// tables, upgrades old tables silently and opens the record tables. The
// engine's error passes to the creator when a record or management-set
// table cannot be opened; the program's code lists only give codes their
// texts, so one that cannot be opened is told and the source opens
// without it.
//
// The module never ends the program itself. When the user gives up the
// folder choice it closes the source and raises EKevSourceClosed, so that
// its caller stops where it stands and nothing else happens. When the
// user answers "ukončit" as a source is to be emptied, it also asks the
// program to quit through its normal quit path (which asks about unsaved
// changes).

#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/base/exceptions.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "tables/database.h"

namespace sulka {

class Dataset;
class Table;
class TKSekvenFind;

// The user ended the work with the source: gave up the folder choice, or
// chose to quit (the program's quit is then requested). Callers stop; the
// text says which it was, for a log that wants a line.
class EKevSourceClosed : public Exception {
 public:
  using Exception::Exception;
};

// The settings of "phs.ini" (section "ObecneParametry").
struct Kev98Settings {
  bool VerzeProNarodniPark = false;
  bool VerzeProSLPKrtiny = false;
  bool VerzeProRADOR = false;
  bool VerzeProCeskeSvycarsko = false;
  // 0 "normalne", 1 "dleVintaly", 2 "dleKorbaly2011".
  uint8_t ZpusobVyplneniPovinnehoMZD = 0;
  std::string Katastr6mist9Mist = "dleDat";
  bool ProbirkyZTabulky = false;
  bool ZasetrovatHodnotnePrimesy = false;
  bool PocitatHSdleKolbetPostaru = true;
  bool DoplnovatKtgZvlOchrZeSamostTabulek = true;
  bool CiselnikZvlStBezOchrPrir = true;
};

// One row of the optional minimum-share-of-species table "MelDRVyhl.DB".
struct MelDRVyhlRow {
  int32_t oHS = 0;
  std::string LT;
  std::string hDR;
  int32_t p = 0;
  std::string DR;
};

class TOvr98 {
 public:
  // --- process-wide flags (one per program; callers set them before they
  // create a module, and they stay until cleared) ---
  // The data folder is read from and written to "DataNacist" instead of
  // "DATA" of "gmr.ini".
  static inline bool RezimZdroje = false;
  // The module does not ask the user for the data folder.
  static inline bool AdresarDatZnam = false;
  // The folder choice offers its button for a new folder.
  static inline bool TlacitkoNovyAdresar = false;

  // Runs the opening steps. Raises EKevSourceClosed when the user gives up
  // the folder choice, the engine's error when a table cannot be opened.
  TOvr98();
  // Closes the code lists and the record tables and disconnects.
  ~TOvr98();
  TOvr98(const TOvr98&) = delete;
  TOvr98& operator=(const TOvr98&) = delete;

  Database DB_zr98;
  Database DB_ph98;
  Database Db_cisel98;

  // A component by its name ("TB_ETAZ", "Tb_ZvlSt" ...; case ignored);
  // Component raises for a name the module has not.
  Table* FindComponent(std::string_view name) const;
  Table& Component(std::string_view name) const;
  std::vector<std::string> ComponentNames() const;

  // The record tables and views, for the readers and writers.
  Table* TB_LHC = nullptr;
  Table* TB_ODD = nullptr;
  Table* TB_DL = nullptr;
  Table* TB_Porost = nullptr;
  Table* TB_POR_POZN = nullptr;
  Table* TB_PREKRYV1 = nullptr;
  Table* Tb_ZvlSt = nullptr;
  Table* TB_SK = nullptr;
  Table* TB_PS_POZN = nullptr;
  Table* Tb_BZL = nullptr;
  Table* Tb_jine = nullptr;
  Table* Tb_OST = nullptr;
  Table* TB_ETAZ = nullptr;
  Table* TB_DR = nullptr;
  Table* Tb_Poskoz = nullptr;
  Table* TB_TEZOB = nullptr;
  Table* TB_NAVRH = nullptr;
  Table* TB_Pror = nullptr;
  Table* TB_ZAL = nullptr;
  Table* Tb_navrh1 = nullptr;
  Table* TB_ID = nullptr;

  // --- state ---
  // Set by the reader when ETAZ.DB has the older storey layout.
  bool StaraEtaz = false;
  // Read by the reader before it switches to the older layout.
  const bool StaraEtazPovolena = true;
  Kev98Settings Nastaveni;
  // False: the reader keeps no stored rows with the records (a pass that
  // never writes them back).
  bool KeepSourceRows = true;
  // The note lines of a stand written without rows of their own take their
  // line numbers as identities under the stand (0, 1, 2 ..., as a unit
  // converted into another folder gets them); otherwise fresh ones.
  bool PoznamkyCislovaneRadky = false;
  // The rows of "MelDRVyhl.DB" of the management-set folder; one row whose
  // LT is "PRAZDNY" when the file is missing (the built-in rows serve).
  std::vector<MelDRVyhlRow> MelDRVyhl;
  // The finders over TB_TEZOB and TB_NAVRH (column N_Zkratka_Dreviny) and
  // over TB_DR (column DR_ZKR).
  TKSekvenFind* FindTezob() const { return finders_[0]; }
  TKSekvenFind* FindNavrh() const { return finders_[1]; }
  TKSekvenFind* FindDr() const { return finders_[2]; }

  // --- operations ---
  // Restricts each open kind view of NAVRH.DB to the current storey's rows
  // of its kinds, whatever their ID.
  void OmezNavrhyNaEtaz();
  // Whether moving the table's cursor restricts the views by itself (the
  // module's own handler is in place): a caller that has just moved it
  // need not restrict them again.
  bool ViewsFollowScrolling(const Dataset& table) const;
  // The data folder, and the management-set folder beside it.
  std::string DejAdresarDat() const;
  std::string DejAdresarPHS() const;
  // Gives a connection of the module a new database name and moves its
  // tables to it (two modules open at once); failures of single tables
  // are passed over.
  void PrejmenujDatabazi(Database& connection, std::string_view newName);
  // Deletes every row the table shows (a view: the current storey's).
  void VyprazdniTabulku(Table& table);
  void VyprazdniNavrhyTV();
  void VyprazdniProrezavky();
  void VyprazdniNavrhyTO();
  // Positions TB_NAVRH (TB_TEZOB) on the row of the species abbreviation
  // and kind 11 (10); false at the end when there is none.
  bool NajdiNavrhTV(std::string_view drZkr);
  bool NajdiNavrhTO(std::string_view drZkr);

  // A fresh identity under the name: the counter row of ID.DB (created at
  // 0) goes up by one, and the target's row takes the number, posted and
  // put back into edit state.
  void PridejID(Table& identity, Table& target, std::string_view name);
  // The identity the next row PridejID numbers takes instead of a fresh
  // one, when no row of its table has it yet: a record written back keeps
  // the identity of the row it was read from, and the counter only rises
  // to it. 0 (or a number taken) gives a fresh identity as always.
  void PristiID(int64_t id) { wantedId_ = id; }
  // The identity the next row PridejID numbers takes, 0 included, for a
  // row keyed under its parent (a note line written back under its stand):
  // rows of other parents may hold it too. The counter only rises to it.
  void PristiIDPodRodicem(int64_t id) {
    wantedId_ = id;
    wantedUnderParent_ = true;
  }
  // For a unit of work that puts every table back when it fails (a
  // compartment written in a transaction of its own): the counters of
  // ID.DB rise in memory meanwhile and each reaches the table once, by
  // WriteHeldCounters before the commit; DropHeldCounters goes with the
  // rollback. A counter never stays behind the rows that took its numbers:
  // both reach the files in one commit or neither does.
  void HoldCounters() { holdingCounters_ = true; }
  void WriteHeldCounters();
  void DropHeldCounters();
  // Deletes the table's current row; its identity is free again for the
  // row written back in its place.
  void SmazRadek(Table& table);
  // Rows the row-insert family has appended to the record tables since
  // the module opened (a unit of work put back still counts its rows: a
  // caller counts the difference over work that completed).
  int64_t PridanoRadku() const { return appendedRows_; }

  // The row-insert family: a new row of the table, VAZBA := the parent's
  // current ID, a fresh identity, posted and left in edit state.
  void PridejOddeleni();
  void PridejDilec();
  void PridejPorost();
  void PridejSkupinu();
  void PridejPoznamkuPorostu();
  void PridejPoznamkuSkupiny();
  void PridejEtaz();
  void PridejDrevinu();
  void PridejNavrh();
  void PridejNavrhTV();
  void PridejNavrhTO();
  void PridejKategorii();
  void PridejZvlSt();
  void PridejPoskozeni();
  void PridejJinyPozemek();
  void PridejOstatni();
  void PridejBezlesi();

  // Posts a row of a component with what the module checks before: the
  // rounding of stand groups and storeys, the afforestation kinds and
  // species, one damage of a kind per species. False (reported, the row's
  // change cancelled and the row back in edit state) when it is refused.
  bool PostRow(Table& table);

  // --- the data-entry behaviour of the species table TB_DR and of the
  // proposal views TB_TEZOB, TB_NAVRH and TB_ZAL ---
  // The module binds it at creation (the regeneration-felling view without
  // its after-insert behaviour); the unit writer detaches it while it
  // appends rows and binds it whole afterwards. The table engine has no
  // events of its own: VlozRadek, PostRow and the opening of the record
  // tables run what is bound.
  enum class Udalost : uint8_t { AfterInsert, AfterOpen, AfterPost, BeforeInsert };
  bool MaUdalost(const Table& table, Udalost event) const;
  void OdpojUdalosti();
  // Binds all four events of the three tables, the regeneration felling's
  // after-insert too.
  void PripojUdalosti();
  // Inserts a row into a component with its bound before- and after-insert
  // behaviour.
  void VlozRadek(Table& table);
  void TB_DRAfterOpen();
  void TB_DRBeforeInsert();
  void TB_DRAfterPost();
  void TB_NAVRHAfterOpen();
  void TB_NAVRHBeforeInsert();
  void TB_NAVRHAfterInsert();
  void TB_NAVRHAfterPost();
  void TB_TEZOBAfterOpen();
  void TB_TEZOBBeforeInsert();
  void TB_TEZOBAfterInsert();
  void TB_TEZOBAfterPost();
  void TB_ZALAfterOpen();
  void TB_ZALAfterPost();

  // Upgrades and opens the record tables.
  void AktualizujTabulky();
  // Adds PROC_HS to the storey table when it lacks it, keeping the current
  // storey (for a writer about to store a storey).
  void PridejProcHS();
  // Posts pending edits and closes the record tables.
  void PostAZavriTabulky();
  // Closes the code lists and management-set tables.
  void ZavriCiselniky();

  // Empties the source (the record tables; ID.DB keeps its counters).
  // With ask, and when there is data, the user is asked first: "Ne" keeps
  // the data (false); "ukončit" closes the source, requests the program's
  // quit and raises EKevSourceClosed.
  bool VymazZdroj(bool ask);
  // The question of VymazZdroj alone: true for "Ano" (and when there is no
  // data to ask about; asked then says false), false for "Ne"; "ukončit" as
  // there. Nothing is emptied: a caller that must first check what it will
  // write empties later with VymazZdroj(false).
  bool ChceVymazatZdroj(bool* asked = nullptr);

  // A value a numeric column of the record tables cannot take (an older
  // plan's quality letter) is told once per table and column of a module:
  // true the first time.
  bool FirstUnfitValue(std::string_view table, std::string_view column) const {
    return unfitTold_.emplace(std::string(table) + "/" + std::string(column)).second;
  }

 private:
  struct Component;
  void Build();
  void Open();
  void CloseAll() noexcept;
  void OpenSettings();
  void OpenCodeLists();
  void OpenRecordTables();
  void ReadMelDRVyhl();
  void ReportInvisibleProposals();
  void AppendRow(Table& table, Table* parent, std::string_view identity);
  // The identities the rows of a table hold. Every row a writer adds asks
  // for one: identities are counters, so those below a bound are bits, a
  // look-up one step where a tree of a large unit's rows took a dozen, each
  // far from the last; any other is hashed.
  class TakenIdSet {
   public:
    bool Empty() const { return count_ == 0; }
    int64_t Highest();  // of a set not empty
    bool Contains(int64_t id) const;
    void Insert(int64_t id);
    // The highest is found again when next asked for: rows are removed
    // many at a time, and it is asked for seldom.
    void Erase(int64_t id);

   private:
    static constexpr int64_t kBits = int64_t(1) << 26;
    static bool Dense(int64_t id) { return id >= 0 && id < kBits; }
    std::vector<uint64_t> bits_;
    std::unordered_set<int64_t> other_;
    size_t count_ = 0;
    int64_t top_ = 0;
    bool topKnown_ = true;
  };
  // The identities the rows of the target's table hold, read once per
  // module and kept up with the identities it gives out.
  TakenIdSet& TakenIds(const Table& target);
  bool wantedUnderParent_ = false;
  Table& Add(std::string_view name, std::string_view database, std::string_view file);

  KevComponents components_;
  mutable std::set<std::string> unfitTold_;
  TKSekvenFind* finders_[3] = {nullptr, nullptr, nullptr};
  std::string dataFolder_, phsFolder_;
  // Identity names (with their table) whose counter was checked against
  // the table's highest ID in this module; asked by views, so that a
  // name checked already costs no copies.
  using IdentityOfTable = std::pair<std::string_view, std::string_view>;
  struct IdentityLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return IdentityOfTable(a.first, a.second) < IdentityOfTable(b.first, b.second);
    }
  };
  std::set<std::pair<std::string, std::string>, IdentityLess> identitiesChecked_;
  int64_t wantedId_ = 0;
  int64_t appendedRows_ = 0;
  // Bound events per table (TB_DR, TB_NAVRH, TB_TEZOB, TB_ZAL), one bit
  // per Udalost.
  std::map<const Table*, uint8_t> udalosti_;
  void RunAfterPost(Table& table);
  void NewSpeciesProposal(Table& view, std::string_view kind, std::string_view urgency, bool entryMode);
  std::map<std::string, TakenIdSet, std::less<>> takenIds_;
  // The counters of ID.DB given out while they are held: the value the
  // table holds and the one it is to hold, in the order first asked for.
  struct HeldCounter {
    std::string Key;
    int64_t Stored = 0;
    int64_t Value = 0;
  };
  std::vector<HeldCounter> heldCounters_;
  bool holdingCounters_ = false;
  // Positions the identity table on the counter row of the key, made (at 0)
  // when there is none; answers whether it was found by its key (the table
  // then goes back to its first row afterwards) rather than by a range
  // (cancelled afterwards).
  bool FindCounterRow(Table& identity, const std::string& key);
};

}  // namespace sulka
