#pragma once
// The forest management unit as a source of plan data. It is handed a
// folder (or asks the user for one), recognises which kind of plan data the
// folder holds, and loads the unit's header record and then its
// compartments one at a time into the plan record TLHC, whose compartment
// collection holds one compartment at a time.
//
// A caller creates a unit, calls DetectDataKind, checks that the kind is not
// kTypDatNeurceno, calls Reload (header and first compartment), takes
// GetSeznamOddeleni and calls LoadOddeleni for every further entry. Reload
// and LoadOddeleni answer false when the kind's records cannot be loaded
// here (said once to the user); callers stop then instead of walking the
// same compartment again.
//
// Each kind is read through its source (plansource.h), which the unit
// makes the first time it needs it and owns: the Kev 98 tables through the
// unit's TOvr98 and the Kev 98 reader, the Kev 97 tables through the
// unit's TOvr and the Kev 97 reader; other kinds plug in their own.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/tools/tool.h"
#include "forestdata/codelists/base/lesniprvek.h"

namespace sulka {

class TLHC;
class TOddeleni;
class TOvr98;
class TOvr;
class TPlanDataSource;
class TLesniStringListElement;
class tciselnik;
class TCiselFenra;
class TTransforDleMajiteleMN;
class TStringListElement;
class TOddDilPorSkABlokMapyMN;

// What fills the unit's code lists from the Kev 98 module's code-list
// tables; plugged in by the code lists' module. Without one the unit's
// code lists stay as they are.
using Kev98CodeListLoader = std::function<void(tciselnik&, TOvr98&)>;
void SetKev98CodeListLoader(Kev98CodeListLoader loader);

// The compartment designation as the list holds it: right-aligned with
// blanks to 3 characters.
std::string CompartmentListEntry(std::string_view odd);
// The order of the compartment list: numbers by value, before any other
// designation; other designations by text.
bool CompartmentListLess(const std::string& a, const std::string& b);

class TLesniCelek : public TObecnyLesniPrvek {
  SULKA_CLASS(TLesniCelek, TObecnyLesniPrvek)
 public:
  TLesniCelek();
  explicit TLesniCelek(RawInit r);
  ~TLesniCelek() override;

  // Recognises the folder (asks for one when empty) and sets the kind;
  // "gmr.ini" beside the program remembers it for every kind but
  // kTypDatNeurceno. writeManager writes "MANAGER=NE" for a Kev folder.
  // A folder written the program's own way (backslashes, a drive letter,
  // another case) is taken as ResolvePath finds it, and kept so.
  void DetectDataKind(bool newFolderButton, std::string_view folder, bool writeManager);
  // Rebuilds the compartment list and loads the header and the first
  // compartment; a unit without compartments is loaded with its header
  // alone. False (said to the user) when the kind cannot be loaded.
  bool Reload();
  // Loads the next compartment in source order in place of the one held.
  // False (said once to the user) when the kind's records cannot be loaded:
  // the caller stops walking.
  bool LoadOddeleni(bool showProgress);
  // After a Reload: puts the source straight on the compartment when it
  // can (see TPlanDataSource::SeekCompartment), so that LoadOddeleni reads
  // that one without the compartments before it.
  bool SeekOddeleni(std::string_view odd);
  // Built on first call; nil (said) for a kind that has none.
  const std::vector<std::string>* GetSeznamOddeleni();
  void RebuildSeznamOddeleni();
  // For sources whose list grows while they load: adds the compartment
  // (right-aligned, once) and keeps the list in order.
  void AddToSeznamOddeleni(std::string_view odd);
  // The source of a kind, made on first use; nil for a kind none is
  // registered for.
  TPlanDataSource* Source(uint8_t kind);

  // The Kev 97 data module, made (and the source folder asked for when
  // "gmr.ini" says so) on first call.
  TOvr* GetOvr();
  TOvr98* GetOvr98();
  void SetOvr98(std::unique_ptr<TOvr98> module);
  // Hands the current module to the caller; the unit then has none (a run
  // that switches between two modules keeps the other one itself).
  std::unique_ptr<TOvr98> ReleaseOvr98();

  TLHC* GetLHC();
  TOwnerEntity* GetCiselnik() override;
  // The plan-setting holder "CiselFenra", made on first call with the
  // decision types of the program's code folder (none when that table is
  // missing).
  TCiselFenra* GetCiselFenra();
  TOwnerEntity* GetCiselFenraOwnEnt() override;
  // The owner-transform rows handed with every loaded compartment to the
  // records' owner transform; made empty on first read (scripts fill it).
  TTransforDleMajiteleMN* GetTransforDleMajiteleMN();
  std::string GetAdresarIshulu() const;
  std::string GetAdresarTabulky_TBSepMaj();
  std::string GetZdrojNazev();
  std::string GetPHSNazev();
  int32_t GetstareOddeleni();
  int32_t GetTypDatInt() { return GetTypDat(); }
  // Which map block holds each compartment, and each stand group with its
  // path. Nothing links a unit to the map blocks of its entry in the list
  // of forest units, so both stay empty lists.
  TStringListElement* GetOddeleniABlokMapy();
  TOddDilPorSkABlokMapyMN* GetOddDilPorSkABlokMapy();

  // The standard field lists (nil, and for some said, for a unit that was
  // not loaded from Kev tables).
  TLesniStringListElement* StandardList(std::string_view property);
  TLesniStringListElement* GetSeznamExportStandard() override;
  TLesniStringListElement* GetSeznamStandardPP_FST() { return StandardList("SeznamStandardPP_FST"); }
  TLesniStringListElement* GetSeznamStandardCPP_FST() { return StandardList("SeznamStandardCPP_FST"); }
  TLesniStringListElement* GetSeznamStandardCPJ_FST() { return StandardList("SeznamStandardCPJ_FST"); }
  TLesniStringListElement* GetSeznamStandardCPB_FST() { return StandardList("SeznamStandardCPB_FST"); }
  TLesniStringListElement* GetSeznamStandardBZL_FST() { return StandardList("SeznamStandardBZL_FST"); }
  TLesniStringListElement* GetSeznamStandardJP_FST() { return StandardList("SeznamStandardJP_FST"); }
  TLesniStringListElement* GetSeznamStandardOST_FST() { return StandardList("SeznamStandardOST_FST"); }
  TLesniStringListElement* GetSeznamStandardLHC_FST() { return StandardList("SeznamStandardLHC_FST"); }

  std::string JakBylNacten;
  std::string AdresarStandardu;
  std::string adresarObecnychDatLHP;
  std::string AdrStandardIniFile;
  std::string AdresarMapy;
  // False: the reader carries the per-field colour columns as well.
  bool BezBarevnychSloupcu = true;
  // False while a pass only reads the records and never saves them (an
  // export): the Kev 98 reader then keeps no stored rows with them for
  // the writer. Whoever clears it reloads the unit before anything can be
  // saved, as records without their rows are written as new ones.
  bool KeepSourceRows = true;
  // The folder text the last DetectDataKind settled on ("NicSeNevybralo"
  // when the user gave up the choice).
  const std::string& ZkoumanyAdresar() const { return examined_; }
  // Records the folder the user chose in the last DetectDataKind among the
  // recent sources; callers call it once the unit opened. A folder given
  // by the caller is not the user's choice and is not recorded.
  void RememberChosenSource();
  // Where status texts go; dropped when empty.
  std::function<void(std::string_view)> StatusControl;
  // Makes the unit's data and management-set folders the opened unit's
  // folders, whose tables scripts may open; they are cleared when this
  // unit goes, unless another unit registered its own since.
  void RegisterOpenedFolders();

 protected:
  // Closes the unit's tables and connections and gives up its folders as the
  // opened unit's: a unit freed inside a message run keeps its memory until
  // the outermost loop, but nothing another unit opened meanwhile may need.
  void Destroying() override;

 private:
  void ForgetOpenedFolders();
  void BuildSeznamOddeleni();
  void AfterLoad(TOddeleni* compartment);
  // Said once per unit when a kind's records cannot be loaded here.
  TPlanDataSource* LoadableSource();

  std::unique_ptr<TOvr98> ovr98_;
  std::unique_ptr<TOvr> ovr_;
  // After the modules: a source goes before the module it reads.
  std::map<uint8_t, std::unique_ptr<TPlanDataSource>> sources_;
  std::unique_ptr<std::vector<std::string>> seznam_;
  ElementRef<TLHC> lhc_;
  ElementRef<TOwnerEntity> ciselnik_;
  ElementRef<TCiselFenra> ciselFenra_;
  ElementRef<TTransforDleMajiteleMN> transfor_;
  ElementRef<TStringListElement> oddeleniABlokMapy_;
  ElementRef<TOddDilPorSkABlokMapyMN> oddDilPorSkABlokMapy_;
  std::vector<std::pair<std::string, ElementRef<TLesniStringListElement>>> lists_;
  bool notLoadableTold_ = false;
  std::string examined_;
  bool chosenInDialog_ = false;
  // DetectDataKind settled on a Kev 97 folder and wrote it to "gmr.ini".
  bool kev97FolderSettled_ = false;
  std::vector<std::string> registered_;
};

void RegisterInventoryUnitModule();

// The source of Kev 98 tables (kind kTypDatKev98).
std::unique_ptr<TPlanDataSource> MakeKev98Source(TLesniCelek& unit);

}  // namespace sulka

namespace sulka {

// How the windowed program shows an opened unit: its compartments, and the
// records of the one chosen. Empty (batch runs): nothing is shown.
struct ForestUnitBrowseService {
  using Value = std::function<void(TLesniCelek&)>;
  static constexpr std::string_view kName = "ForestUnitBrowse";
};

// Loads the compartment of that designation (the list's entry, blanks
// ignored): straight from where it starts when the loaded unit's source
// knows that, else from the first one in source order onwards. False when
// the unit has no such compartment or its records cannot be loaded.
bool LoadOddeleniByName(TLesniCelek& unit, std::string_view odd);

// Opens a forest unit's folder for scripts and the main window: the folder
// (asked for when empty), its kind, the header and the first compartment,
// then the unit is shown. Said to the user when the folder holds no plan
// data or its kind cannot be loaded.
class TOtevreniLesnihoCelku : public TTool {
  SULKA_CLASS(TOtevreniLesnihoCelku, TTool)
 public:
  TOtevreniLesnihoCelku();
  ~TOtevreniLesnihoCelku() override;
  void DoIt() override;
  TLesniCelek* GetLesniCelek() const { return unit_.get(); }

  std::string Adresar;
  // Whether the unit was opened (a folder of a kind loaded here).
  bool Otevreno = false;

 private:
  bool Open(TLesniCelek& unit);

  ElementRef<TLesniCelek> unit_;
};

}  // namespace sulka
