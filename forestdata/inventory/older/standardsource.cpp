// The forest unit's side of the national-standard folders: preparation,
// the 1998 code lists, the compartment index and the three-stream merge.

#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/elements/owned.h"
#include "core/files/inifile.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/inventory/older/standardfiles.h"
#include "forestdata/inventory/older/standardimport.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/plansource.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "forestdata/records/model/records.h"
#include "platform/ui.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

// When AdresarStandardu holds this text, Prepare opens the folder picker and writes the answer
// back into the unit, so the next load does not ask again.
constexpr std::string_view kVyberSiSam = "Vyber si sam.";
// MinOddeleni of a stream at its end.
constexpr int32_t kEndedStream = 30000;

// Changes the letters a to z and leaves other bytes alone, so UTF-8 names keep their multi-byte
// letters and the result does not depend on the locale.
std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// A file of the folder whatever the case of its letters; the name as asked
// for when there is none (its reader is then at its end from the start).
std::string FileOf(const std::string& folder, std::string_view name) {
  std::error_code ec;
  const std::string want = UpperAscii(std::string(name));
  // A folder that cannot be opened gives an empty range through ec instead of an exception, and
  // the plain name below is returned.
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file(ec) && UpperAscii(e.path().filename().string()) == want) return e.path().string();
  return folder + "/" + std::string(name);
}

// One record file with its reader, the tool that writes its rows and its index. The tool is bound
// to the reader by a plain pointer, so the two are replaced together, as Prepare does.
struct Stream {
  std::string Name;  // "PP.FST" ...
  Owned<TPrenasecZeStandarduData> Reader;
  Owned<TImportStandardPP_FST> Tool;
  // Compartment (right-aligned to 3) → position of its first row.
  std::map<std::string, int64_t> Index;
  // The compartment of the row before, used while indexing; -1 means no row yet, so the first row
  // always opens an entry.
  int32_t Last = -1;
  // Shared by BuildIndex and Advance: a fall already told while indexing is not told again while
  // loading. Prepare clears it.
  bool BackwardsTold = false;

  // A stream without a reader counts as ended, so an edition that lacks a file needs no special
  // case.
  bool Ended() const { return !Reader || Reader->GetKonec(); }
  int32_t Odd() const { return Ended() ? kEndedStream : Reader->GetCisloOddeleni(); }
  // Moves to the next row; a compartment number smaller than the one just
  // read is told once per stream.
  void Advance() {
    // Taken before the move, because NextRecord replaces the row that Odd() reads. With rows 5, 7,
    // 6 the step from 7 to 6 gives the warning.
    const int32_t before = Odd();
    Reader->NextRecord();
    if (!Ended() && Odd() < before && !BackwardsTold) {
      BackwardsTold = true;
      Report("Soubor " + Name + ": oddělení nejdou vzestupně (řádek dat " +
                 std::to_string(Reader->CisloNactenehoRadku) + ": " + std::to_string(Odd()) + " po " +
                 std::to_string(before) + ").",
             MsgKind::Warning);
    }
  }
  // A row the file ends inside is not taken: its missing values would
  // read as empty ones.
  void RequireWholeRow() const {
    // A negative CutAfter means the row is complete; otherwise it is the number of whole values,
    // which the message sets against the header's count.
    if (Ended() || Reader->CutAfter() < 0) return;
    throw EStandardImportError(fmt::format(
        "Soubor {} končí uprostřed řádku dat, který začíná na bajtu {}: řádek má celých jen {} z {} hodnot.", Name,
        Reader->SeekRadku, Reader->CutAfter(), Reader->PocetHodnotHlavicky));
  }
  // Ends by reading a row, so Odd() can be asked as soon as Seek returns. The buffer is refilled
  // between the move and the read, otherwise the row would come from the old place.
  void Seek(int64_t position) {
    Reader->SeekFile(position);
    Reader->CisloNactenehoRadku = 0;
    Reader->FillBuffer();
    Reader->NextRecord();
  }
};

// CompartmentList must run first, since it opens the streams and builds the index the other
// methods rely on. Indexing leaves the three streams at their ends, so Rewind or SeekCompartment
// has to place them before NextCompartment is called, which then takes the smallest compartment
// number until AtEnd.
class StandardSource : public TPlanDataSource {
 public:
  explicit StandardSource(uint8_t kind) : kind_(kind) {}

  std::vector<std::string> CompartmentList(TLesniCelek& unit) override {
    // The one place that clears an earlier failure, so a reload gets a fresh try.
    failed_ = false;
    if (!Prepare(unit)) {
      failed_ = true;
      return {};
    }
    // Prepare has just opened new readers, but the stored positions still hold as long as the
    // folder is the same.
    if (!indexed_) BuildIndex(unit);
    // A second Reload keeps the index: the list is filled from it again.
    std::vector<std::string> list;
    // A compartment present in several streams is listed once: PP's entries come first, then those
    // that JP or BZL add.
    std::set<std::string> seen;
    for (Stream* s : {&pp_, &jp_, &bzl_})
      for (const auto& [entry, pos] : s->Index)
        if (seen.insert(entry).second) list.push_back(entry);
    return list;
  }

  void LoadHeader(TLesniCelek& unit) override {
    if (failed_) return;
    // The edition without "LHC.FST" has no reader here, and the unit record stays as it is.
    if (lhcStream_.Reader) {
      lhcStream_.Reader->NextRecord();
      NoteShort(lhcStream_);
      try {
        lhcStream_.RequireWholeRow();
      } catch (const EStandardImportError& e) {
        Report(std::string("Lesní celek nelze načíst. ") + e.what(), MsgKind::Error);
        // From here Opened gives false and AtEnd true, so no compartment is loaded under a header
        // that is cut off.
        failed_ = true;
        return;
      }
      if (!lhcStream_.Ended()) {
        lhcStream_.Tool->Bind(lhcStream_.Reader.get(), unit.GetLHC(), kind_);
        lhcStream_.Tool->Nastavuj = true;
        lhcStream_.Tool->DoIt();
      }
    }
  }

  void Rewind(TLesniCelek& unit) override {
    if (failed_) return;
    const std::vector<std::string>* list = unit.GetSeznamOddeleni();
    if (!list || list->empty()) {
      // With nothing to load each stream goes to the end of its file, which makes AtEnd true at
      // once.
      for (Stream* s : Streams()) s->Seek(s->Reader->FileSize());
      return;
    }
    PositionAt(DigitsToInt(list->front()));
  }

  // True when at least one stream holds the compartment. The number is first brought to the
  // aligned form of the index keys, otherwise the lookup would miss it.
  bool SeekCompartment(TLesniCelek&, std::string_view odd) override {
    if (failed_ || !indexed_) return false;
    const std::string entry = CompartmentListEntry(odd);
    if (!pp_.Index.count(entry) && !bzl_.Index.count(entry) && !jp_.Index.count(entry)) return false;
    PositionAt(DigitsToInt(entry));
    return true;
  }

  bool AtEnd(TLesniCelek&) override { return failed_ || (pp_.Ended() && bzl_.Ended() && jp_.Ended()); }
  bool Opened(TLesniCelek&) override { return !failed_; }

  // Builds the record inside the unit's own list, because the tools reach it through the unit,
  // then takes it out and hands it to the caller. Call it while AtEnd is false: with the three
  // streams ended the number would be kEndedStream.
  TOddeleni* NextCompartment(TLesniCelek& unit, bool showProgress) override {
    ReportScope scope;
    TLHC* lhc = unit.GetLHC();
    TOddeleniMN* list = lhc->GetOddeleniMN();
    TOddeleni* old = lhc->GetOddeleni();
    for (Stream* s : Streams()) {
      s->Tool->NevytvaretNoveOddeleni = true;
      s->Tool->Bind(s->Reader.get(), lhc, kind_);
    }
    // The compartment now in the list is set aside so that the new one is the current record while
    // rows are read; it goes back in below, also after a failure.
    if (old) {
      list->SetElementToRemove(old);
      list->SetAktualniPrvek(nullptr);
    }
    // Must be taken before Merge, which moves the streams on to later compartments.
    const int32_t n = MinOddeleni();
    list->SetNovyPrvekVzdy(std::to_string(n));
    auto* odd = dynamic_cast<TOddeleni*>(list->GetAktualniPrvek());
    odd->SetODD(n);
    bool ok = true;
    {
      std::unique_ptr<PlanProgressWindow> progress;
      if (showProgress)
        progress = std::make_unique<PlanProgressWindow>(&unit, "Načítám  z ISHUL98 oddělení " + std::to_string(n), 1000);
      try {
        Merge(unit, *odd, progress.get());
      } catch (const EStandardImportError& e) {
        // No half-filled compartment: the load ends with the file's word.
        Report(std::string("Oddělení ") + std::to_string(n) + " nelze načíst. " + e.what(), MsgKind::Error);
        ok = false;
        failed_ = true;
      }
    }
    // Runs for both outcomes, so the list is back in its former state before the result is looked
    // at.
    list->SetElementToRemove(odd);
    list->SetAktualniPrvek(nullptr);
    if (old) list->SetNextElement(old);
    if (!ok) {
      // Already out of the list and not handed to the caller, so it has to be freed here.
      odd->Free();
      return nullptr;
    }
    odd->GetDilecMN()->SelectFirstRecursive();
    return odd;
  }

  std::string LoadedText() const override { return "Z IS HÚL načteno oddělení "; }
  std::vector<std::string> ShortFiles() const override { return {shortFiles_.begin(), shortFiles_.end()}; }

 private:
  // Every kind but kTypDatStandard1 takes this branch, which brings the code lists, "LHC.FST" and
  // the "IS 98" mark.
  bool Edition98() const { return kind_ != kTypDatStandard1; }
  // The compartment streams alone; lhcStream_ stays out because LoadHeader reads it by itself and
  // it takes no part in the merge.
  std::vector<Stream*> Streams() { return {&pp_, &bzl_, &jp_}; }

  // An ended stream answers 30000 and loses to one that still has rows: PP at 12, BZL at 9 and JP
  // ended give 9.
  int32_t MinOddeleni() const { return std::min({pp_.Odd(), bzl_.Odd(), jp_.Odd()}); }

  // One seek a stream: to the first row of the compartment, or of the next
  // one the stream holds. A stream without it set to its end would never
  // give its own later compartments.
  void PositionAt(int32_t first) {
    for (Stream* s : Streams()) {
      // The end of the file stands when the stream has nothing at or after the wanted number. For
      // a wanted 5 and entries 3 and 7, the stream goes to the first row of 7.
      int64_t at = s->Reader->FileSize();
      int32_t best = INT32_MAX;
      for (const auto& [entry, pos] : s->Index) {
        const int32_t odd = DigitsToInt(entry);
        if (odd >= first && odd < best) {
          best = odd;
          at = pos;
        }
      }
      s->Seek(at);
    }
  }

  bool Prepare(TLesniCelek& unit) {
    if (unit.AdresarStandardu == kVyberSiSam) unit.AdresarStandardu = ChooseIsHulFolder();
    std::error_code ec;
    // A cancelled choice becomes an empty folder and so ends in the same warning as a missing one.
    const std::string folder = unit.AdresarStandardu == kNicSeNevybralo ? std::string() : ResolvePath(unit.AdresarStandardu);
    if (folder.empty() || !fs::is_directory(folder, ec)) {
      Report("Adresář ISHÚL \"" + unit.AdresarStandardu + "\" neexistuje.", MsgKind::Warning);
      return false;
    }
    // Positions and short-file notes belong to one folder's files; another folder makes both void.
    if (folder != folder_) {
      indexed_ = false;
      shortFiles_.clear();
    }
    folder_ = folder;
    // Needs folder_ set already, since the code-list files are looked up in it.
    if (Edition98()) LoadCodeLists(unit);
    const std::string puvod = Edition98() ? "IS 98" : "IS 97";
    auto open = [&](Stream& s, std::string_view name) {
      s.Name = std::string(name);
      s.Reader = TPrenasecZeStandarduData::Create(FileOf(folder, name));
      s.Tool = MakeOwned<TImportStandardPP_FST>();
      s.Tool->Oddelovac = s.Reader->OddelovacMeziNasobnymiHodnotami;
      s.Tool->JmenoTextFile = s.Name;
      s.Tool->PUVOD_DAT_PP = puvod;
      s.Tool->Bind(s.Reader.get(), unit.GetLHC(), kind_);
      s.Last = -1;
      s.BackwardsTold = false;
    };
    open(pp_, "PP.FST");
    open(bzl_, "BZL.FST");
    open(jp_, "JP.FST");
    if (Edition98())
      open(lhcStream_, "LHC.FST");
    else
      lhcStream_ = Stream();
    return true;
  }

  // Fills lists that are still empty, so entries the unit already has are neither replaced nor
  // doubled. A file the folder lacks is passed over without a message.
  void LoadCodeLists(TLesniCelek& unit) {
    TCiselFenra* set = unit.GetCiselFenra();
    auto fill = [&](TLesniMnozina* list, std::string_view file) {
      if (!list || list->GetPocetPrvku() > 0) return;
      const std::string path = FileOf(folder_, file);
      std::error_code ec;
      if (fs::is_regular_file(path, ec)) LoadCodeListFST(path, *list);
    };
    fill(set->CisHsMN.get(), "Cis_051.FST");
    fill(set->OrgUr1MN.get(), "Cis_052.FST");
    fill(set->OrgUr2MN.get(), "Cis_053.FST");
    fill(set->OLHMN.get(), "Cis_054.FST");
    fill(set->katastryMN.get(), "Cis_055.FST");
    if (TmajetkyMN* owners = set->majetkyMN.get(); owners && owners->GetPocetPrvku() == 0) {
      const std::string path = FileOf(folder_, "Maj.FST");
      std::error_code ec;
      if (fs::is_regular_file(path, ec)) LoadOwnersFST(path, *owners);
    }
  }

  // Reads one row of each stream in turn until the three have ended, noting where a compartment's
  // rows begin.
  void BuildIndex(TLesniCelek& unit) {
    // emplace below keeps an existing entry, so positions of an earlier pass would survive without
    // this.
    for (Stream* s : Streams()) s->Index.clear();
    PlanProgressWindow progress(&unit, "Načítám seznam oddělení v ISHUL", pp_.Reader->PocetDatovychRadku);
    for (Stream* s : Streams()) {
      s->Reader->cistJenPoODD = true;
      s->Reader->konecJenDleRadku = true;
      s->Last = -1;
      s->Reader->NextRecord();
    }
    int32_t ppRows = 0;
    while (!(pp_.Ended() && bzl_.Ended() && jp_.Ended())) {
      for (Stream* s : Streams()) {
        if (s->Ended()) continue;
        const int32_t odd = s->Odd();
        if (odd < s->Last && !s->BackwardsTold) {
          // Loading reads a compartment's rows from its first one on: rows
          // of a compartment that comes again are not reached.
          s->BackwardsTold = true;
          Report("Soubor " + s->Name + ": oddělení nejdou vzestupně (řádek dat " +
                     std::to_string(s->Reader->CisloNactenehoRadku) + ": " + std::to_string(odd) + " po " +
                     std::to_string(s->Last) + ").",
                 MsgKind::Warning);
        }
        if (odd != s->Last) {
          s->Last = odd;
          // A compartment that comes again keeps its first position: for rows 1, 1, 2, 1 the last
          // one changes nothing in the index.
          s->Index.emplace(CompartmentListEntry(std::to_string(odd)), s->Reader->SeekRadku);
        }
        s->Reader->NextRecord();
        // Only PP rows count, because the window's maximum is PP's number of data rows.
        if (s == &pp_ && ++ppRows % 50 == 0) progress.Position(ppRows);
      }
    }
    for (Stream* s : Streams()) {
      // The two switches hold for the index pass alone; loading runs with them off.
      s->Reader->cistJenPoODD = false;
      s->Reader->konecJenDleRadku = false;
      NoteShort(*s);
    }
    indexed_ = true;
  }

  std::string Texts(Stream& s, std::initializer_list<int> fields) {
    std::string t;
    for (int k : fields) {
      if (!t.empty()) t += ",";
      t += s.Reader->FieldValue(k);
    }
    return t;
  }

  // Reads the compartment's rows from the three streams and leaves each on its next compartment. A
  // row is handled in a fixed order: check that it is whole, position, write values, advance.
  void Merge(TLesniCelek& unit, TOddeleni& odd, PlanProgressWindow* progress) {
    const auto status = [&](const std::string& text) { ShowStatusText(text, unit.StatusControl); };
    const int kDIL = Field("DIL"), kPOR = Field("POR"), kPSK = Field("PSK"), kETAZ = Field("ETAZ"),
              kDR = Field("DR_ZKR"), kBZL = Field("BZL"), kJP = Field("JP");
    // PP: the stands of the compartment.
    if (!pp_.Ended() && (bzl_.Ended() || pp_.Odd() <= bzl_.Odd()) && (jp_.Ended() || pp_.Odd() <= jp_.Odd())) {
      status("Z IS HÚL načítám oddělení " + std::to_string(pp_.Odd()));
      int rows = 0;
      // The condition above makes PP's number the smallest of the three, which is the one given to
      // odd, so the first row needs no test of its own.
      do {
        // Comes before both passes, so a cut row creates no records.
        pp_.RequireWholeRow();
        const std::string shown = "\"" + Texts(pp_, {kStdODD, kDIL, kPOR, kPSK, kETAZ, kDR}) + "\"";
        status("Z IS HÚL nastavuju PP " + shown);
        pp_.Tool->Nastavuj = true;
        pp_.Tool->DoIt();
        status("Z IS HÚL načítám PP " + shown);
        pp_.Tool->Nastavuj = false;
        pp_.Tool->DoIt();
        pp_.Advance();
        if (progress && ++rows % 10 == 0) progress->Position(pp_.Reader->CisloNactenehoRadku);
      } while (!pp_.Ended() && pp_.Odd() == odd.GetODD());
    }
    // Treeless land, then other land, of the same compartment.
    const auto land = [&](Stream& s, Stream& a, Stream& b, int key, std::string_view what, std::string_view word) {
      if (s.Ended() || s.Odd() != odd.GetODD()) return;
      // PP must have moved past this compartment: with PP now at 13 and BZL at 12, the rows of 12
      // are taken.
      if (!(a.Ended() || s.Odd() < a.Odd())) return;
      // BZL may tie with JP, JP must be strictly smaller than BZL. With both at 12, BZL passes on
      // 12 <= 12 and moves to 14, say; then JP passes on 12 < 14. This is why BZL is called first.
      if (&s == &bzl_ ? !(b.Ended() || s.Odd() <= b.Odd()) : !(b.Ended() || s.Odd() < b.Odd())) return;
      while (!s.Ended() && s.Odd() == odd.GetODD()) {
        s.RequireWholeRow();
        const std::string shown =
            "\"" + Texts(s, {kStdODD, kDIL, kPOR}) + std::string(word) + s.Reader->FieldValue(key) + "\"";
        status("Z IS HÚL nastavuju " + std::string(what) + shown);
        s.Tool->Nastavuj = true;
        s.Tool->DoIt();
        status("Z IS HÚL načítám " + std::string(what) + shown);
        s.Tool->Nastavuj = false;
        s.Tool->DoIt();
        s.Advance();
      }
    };
    land(bzl_, pp_, jp_, kBZL, "BZL", ",Bezlesi ");
    land(jp_, pp_, bzl_, kJP, "JINY POZ ", ",JINY ");
  }

  // Kept with the index: a later Reload reads the files no more from the start.
  void NoteShort(const Stream& s) {
    if (s.Reader && s.Reader->ReadShort()) shortFiles_.insert(s.Name);
  }

  // The field's place in kStandardFields, as FieldValue expects it, or -1 for a name not in the
  // table.
  static int Field(std::string_view name) {
    for (int k = 0; k < kStandardFieldCount; ++k)
      if (kStandardFields[k] == name) return k;
    return -1;
  }

  uint8_t kind_;
  // Set by an unusable folder, a cut header or a row that cannot be read; it stops the methods
  // below CompartmentList.
  bool failed_ = false;
  bool indexed_ = false;
  std::string folder_;
  Stream pp_, bzl_, jp_, lhcStream_;
  std::set<std::string> shortFiles_;
};

}  // namespace

std::string ChooseIsHulFolder() {
  IniFile gmr(InventoryProgramFolder() + "gmr.ini");
  std::string start = gmr.ReadString("DATABASE", "IS_HUL", "C:\\");
  std::error_code ec;
  // A remembered folder that is gone would be a useless start, so the picker falls back to the
  // root.
  if (!fs::is_directory(ResolvePath(start), ec)) start = "C:\\";
  const std::string chosen = VyberAdresar(start, "Vyhledej adresář IS HÚL .", "*.FST", 1);
  // A cancelled choice leaves before the write, so the remembered folder stays.
  if (chosen == kNicSeNevybralo) return chosen;
  gmr.WriteString("DATABASE", "IS_HUL", chosen);
  gmr.Save();
  return chosen;
}

std::unique_ptr<TPlanDataSource> MakeStandardSource(TLesniCelek& unit) {
  return std::make_unique<StandardSource>(unit.GetTypDat());
}

}  // namespace sulka
