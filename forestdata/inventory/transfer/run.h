#pragma once
// The transfer run: every compartment of a Kev 98 source is read into the
// plan records, changed from the forest map by a per-compartment step and
// written into a Kev 98 target; the management-set tables PorKtg.DB and
// PorZvl.DB are filled straight from the map. When the target is the source
// folder itself, the run writes into a new sibling folder "S(k)" and then
// asks which folder keeps the source's name; every folder move is checked
// and undone on failure, so the old and the transferred data are never both
// lost.
//
// Folders come from "gmr.ini" beside the program (section "DATABASE":
// "DataNacist" the source, "DATA" the target; the user picks them unless
// "MANAGER" is "NE"). Protocol lines and status texts go through a
// TransferLog: the main window's memo and edit, standard error in batch.

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "core/elements/owned.h"
#include "forestdata/inventory/transfer/mapvalues.h"

namespace sulka {

class Table;
class TElement;
class TLesniCelek;
class TOddeleni;
class TOvr98;
class TLHC;
class TOznaceniPorSkupinyHlaskaChybyMN;
class Tgis_Oddeleni;
class Tgis_Dilec;

struct TransferLog {
  // One line of the protocol.
  std::function<void(std::string_view)> Protocol;
  // The one-line status.
  std::function<void(std::string_view)> Status;
  // How far the run is: done of total compartments (a gauge).
  std::function<void(int done, int total)> Progress;
  void Line(std::string_view text) const {
    if (Protocol) Protocol(text);
  }
  void Show(std::string_view text) const {
    if (Status) Status(text);
  }
  void Step(int done, int total) const {
    if (Progress) Progress(done, total);
  }
};
// Both to standard error (batch runs).
TransferLog StandardErrorTransferLog();

// What a run does to each compartment between reading and writing it.
using CompartmentTransfer =
    std::function<void(TOddeleni& compartment, TOznaceniPorSkupinyHlaskaChybyMN& errors, const TransferLog& log)>;

// The values chosen in the transfer set (the choice dialog must still exist:
// the per-compartment step reads two of its controls). The error set is
// returned; it is the caller's to save.
Owned<TOznaceniPorSkupinyHlaskaChybyMN> TransferQarToKev(TLesniCelek& unit, const TransferLog& log,
                                                         const TransferChoices& choices = {});
// One kind of nature-protection code (0 to 6); PorKtg.DB and PorZvl.DB are
// left alone.
Owned<TOznaceniPorSkupinyHlaskaChybyMN> TransferOchrPrirToKev(TLesniCelek& unit, int kind, const TransferLog& log,
                                                              TElement* objectModel = nullptr);
// The run with its per-compartment step; withTables fills PorKtg.DB and
// PorZvl.DB when the transfer set asks for them from the map of the object
// model (nil: the running world's).
Owned<TOznaceniPorSkupinyHlaskaChybyMN> RunKevTransfer(TLesniCelek& unit, const CompartmentTransfer& step,
                                                       bool withTables, const TransferLog& log,
                                                       TElement* objectModel = nullptr);

// Fill the category table PorKtg.DB (column KTG, map property "KATS") and
// the status table PorZvl.DB (column ZVL_KOD, "ZVL_STATUT") from the
// map in the object model's "DATA" -> "LHC": a compartment whose stands all
// agree gives rows keyed by ODDELENI, else a sub-compartment that agrees
// rows keyed by ODDELENI and DILEC, else each stand its own rows; a value
// "a,b" gives one row per part (IDs from 1 for every key), an empty value
// none. emptyFirst empties the table first; a table that cannot be emptied
// is said in the protocol and left as the failed step left it. The map is
// that of the object model given (nil: the running world's).
void WritePorKtg(Table& table, bool emptyFirst, const TransferLog& log, TElement* objectModel = nullptr);
void WritePorZvl(Table& table, bool emptyFirst, const TransferLog& log, TElement* objectModel = nullptr);

// Whether every stand below the map compartment (sub-compartment) carries
// the same text of the property, and which: taken from each stand's groups,
// or from the stand itself when it has no groups; empty and uniform when no
// stand gives one. The compartment's form protocols the sub-compartments
// without stands.
void UniformValueInOddeleni(std::string_view property, Tgis_Oddeleni& compartment, bool& uniform,
                            const TransferLog& log, std::string& value);
void UniformValueInDilec(std::string_view property, Tgis_Dilec& dilec, bool& uniform, const TransferLog& log,
                         std::string& value);

// Closes the unit's Kev 98 data module, once the work that needed it is
// done, so that the next unit can open its source under the same
// connection names; the code tables the module lent the unit's code-list
// holder are taken back first. Nothing for a unit without a module.
void CloseUnitSource(TLesniCelek& unit);

// The folder "gmr.ini" names as "DATA": after a run, the one holding the
// transferred data.
std::string TransferredDataFolder();

// --- after a run into a new folder ----------------------------------------------

// Whether two folder texts name the same folder: compared as canonical
// paths, so a trailing separator, "." and ".." parts or a symbolic link do
// not make two folders of one.
bool SameFolder(std::string_view a, std::string_view b);

// Whether two data folders hold the same tables (the key table aside) with
// the same rows, value by value.
bool SameTables(const std::string& a, const std::string& b);

// The tables (upper-case file names, the key table aside) both folders
// hold with the same rows, value by value.
std::set<std::string> UnchangedTables(const std::string& a, const std::string& b);

// The folders of a run that wrote into a new folder N beside its source S.
struct NewFolderRun {
  std::string S;  // the source folder, which is to hold the transferred data
  std::string N;  // the new folder, which holds them now
  // The tables the run left as they were (UnchangedTables of S and N): the
  // data folder keeps their files as they were.
  std::set<std::string> Unchanged;
  // N up to its last "(", followed by "(1)".
  std::string P1() const;
};

// The backup question's texts for the run (the second label, the keep
// buttons' captions, whether the second shows).
class TFDotNaZal;
void PrepareBackupQuestion(TFDotNaZal& dialog, const NewFolderRun& run);

// Moves the folders as the answer ("BEZZAL", "ZAL1", "ZALX") says. Every
// step is checked; on a failure the steps done are undone in reverse, the
// protocol says so and the result names the folder that holds the
// transferred data (N when the moves were undone, else S). An old copy set
// aside is deleted only after every rename succeeded; one that cannot be
// deleted stays, said in the protocol. The tables of run.Unchanged then go
// back into S as the files they were, the run's copies taking their place
// with the old data.
std::string MoveFoldersAfterTransfer(std::string_view answer, const NewFolderRun& run, const TransferLog& log);

}  // namespace sulka
