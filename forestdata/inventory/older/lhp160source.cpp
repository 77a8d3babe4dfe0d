/*
 * Supplies a forest unit with compartments from its version files, all read through one shared
 * reader. CompartmentList scans the folder and fills the index that says which version a
 * compartment is taken from; NextCompartment then walks the files in ascending version and passes
 * over what the index assigns elsewhere. CompartmentList leaves the reader at the end of the last
 * file, so Rewind has to run after it and before the first NextCompartment.
 */
#include "forestdata/inventory/older/lhp160source.h"

#include <filesystem>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/inventory/older/lhp160.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/plansource.h"
#include "forestdata/records/model/records.h"
#include "platform/ui.h"

namespace sulka {

namespace fs = std::filesystem;

std::map<int32_t, std::string> Lhp160VersionFiles(const std::string& folder, int32_t unit) {
  std::map<int32_t, std::string> versions;
  std::error_code ec;
  // With the error code passed in, a folder that cannot be opened gives the end iterator, so the
  // result is an empty map instead of an exception.
  for (const auto& e : fs::directory_iterator(ResolvePath(folder), ec)) {
    if (!e.is_regular_file(ec)) continue;
    const std::string name = e.path().filename().string();
    if (name.size() < 3 || (name.back() != 'V' && name.back() != 'v')) continue;
    int32_t u = 0, v = 0;
    if (!ParseVersionFileName(name, u, v) || u != unit || v < 0) continue;
    // A version number met a second time keeps the path found first, as emplace does not
    // overwrite.
    versions.emplace(v, e.path().string());
  }
  return versions;
}

int32_t NextLhp160Version(const std::map<int32_t, std::string>& versions, int32_t current) {
  // With versions 1, 2 and 5, current 2 gives 5 and current 5 gives -1; the current version need
  // not be in the map.
  auto it = versions.upper_bound(current);
  return it == versions.end() ? -1 : it->first;
}

namespace {

constexpr std::string_view kIndexName = "SeznamLHP160_elem";

class Lhp160Source : public TPlanDataSource {
 public:
  Lhp160Source() : reader_(MakeOwned<TUnivStareLHP>()) {}

  void LoadHeader(TLesniCelek& unit) override {
    unit.JakBylNacten = "LHP160";
    TLHC* lhc = unit.GetLHC();
    lhc->VerzeProPark1 = false;
    lhc->VerzeProSLPKrtiny = false;
    lhc->VerzeProRador = false;
    lhc->VerzeProCesSvyc = false;
    // A reload of the header uses the files already known; CompartmentList is what scans the
    // folder again.
    if (versions_.empty()) Scan(unit);
    if (versions_.empty()) return;
    OpenVersion(versions_.begin()->first);
    if (reader_->Eof()) return;
    // The unit's header is read again with each reload (a compartment chosen
    // anew): what it has to say about the unit list was said the first time.
    ReportScope header;
    NactiLHC_LHP160(*lhc, *reader_);
    if (headerTold_) header.Take();
    headerTold_ = true;
  }

  std::vector<std::string> CompartmentList(TLesniCelek& unit) override {
    Scan(unit);
    index_.clear();
    std::vector<std::string> list;
    for (const auto& [version, path] : versions_) {
      OpenVersion(version);
      int32_t previous = -1;
      for (; !reader_->Eof(); reader_->Next()) {
        const int32_t odd = DigitsToInt(reader_->D(7));
        // Lines of one compartment normally follow each other, so this saves building an entry for
        // each line. A number that comes back later is caught by the index below.
        if (odd == previous) continue;
        previous = odd;
        const std::string entry = CompartmentListEntry(std::to_string(odd));
        // The first version holding a compartment is the one it is read from.
        if (index_.emplace(entry, version).second) list.push_back(entry);
      }
    }
    std::vector<std::string> items;
    for (const auto& [entry, version] : index_) items.push_back(entry + "=" + std::to_string(version));
    // The element of an earlier call goes first, so that repeated calls leave one index under this
    // name.
    if (TElement* old = unit.FindElementByName(kIndexName)) unit.FreeElement(old);
    TStringListElement* element = TStringListElement::CreateFromList(items);
    element->SetName(std::string(kIndexName));
    unit.SetNextElement(element);
    return list;
  }

  void Rewind(TLesniCelek& unit) override {
    loaded_.clear();
    told_.clear();
    const std::vector<std::string>* list = unit.GetSeznamOddeleni();
    if (!list || list->empty()) {
      // Version -1 with a closed reader makes AtEnd true and NextCompartment return nullptr.
      current_ = -1;
      reader_->Close();
      return;
    }
    const std::string& first = list->front();
    auto it = index_.find(first);
    if (it == index_.end()) {
      current_ = -1;
      reader_->Close();
      return;
    }
    OpenVersion(it->second);
    const int32_t wanted = DigitsToInt(first);
    while (!reader_->Eof() && DigitsToInt(reader_->D(7)) != wanted) reader_->Next();
  }

  bool AtEnd(TLesniCelek&) override {
    // The end of one file is not the end of the source while a larger version follows.
    // NextCompartment may still return nullptr after a false here, when what remains is
    // repetitions.
    return reader_->Eof() && (current_ < 0 || NextLhp160Version(versions_, current_) < 0);
  }

  TOddeleni* NextCompartment(TLesniCelek& unit, bool) override {
    ReportScope scope;
    for (;;) {
      if (reader_->Eof()) {
        const int32_t next = current_ < 0 ? -1 : NextLhp160Version(versions_, current_);
        if (next < 0) return nullptr;
        OpenVersion(next);
        continue;
      }
      const int32_t odd = DigitsToInt(reader_->D(7));
      const std::string entry = CompartmentListEntry(std::to_string(odd));
      auto it = index_.find(entry);
      const bool elsewhere = it != index_.end() && it->second != current_;
      // The second test catches a repetition inside one file, such as compartment 5 coming back
      // after compartment 6.
      if (elsewhere || loaded_.count(entry)) {
        // Each listed compartment loads once, from the first version that
        // holds it; a later occurrence is passed over.
        if (told_.insert(entry).second)
          Report("Oddělení " + std::to_string(odd) + " se opakuje v souboru " + reader_->FileName +
                     " (řádek " + std::to_string(reader_->LineNumber()) + "); načteno je jen jeho první výskyt.",
                 MsgKind::Warning);
        while (!reader_->Eof() && DigitsToInt(reader_->D(7)) == odd) reader_->Next();
        continue;
      }
      TOddeleni* compartment = nullptr;
      NactiOddeleni_LHP160(compartment, *reader_, unit.StatusControl);
      loaded_.insert(entry);
      // The file ended inside a line of this compartment (read up to the end
      // means it took that last line): no compartment of a piece of a line.
      if (reader_->CutLine() > 0 && reader_->Eof()) {
        Report(fmt::format("Soubor LHP160 \"{}\" končí uprostřed řádku {}, záznam není celý; oddělení {} nelze "
                           "načíst.",
                           reader_->FileName, reader_->CutLine(), odd),
               MsgKind::Error);
        if (compartment) compartment->Free();
        return nullptr;
      }
      return compartment;
    }
  }

  std::string LoadedText() const override { return "Z lhp načteno oddělení "; }

 private:
  void Scan(TLesniCelek& unit) { versions_ = Lhp160VersionFiles(unit.adresarObecnychDatLHP, unit.GetLHC()->LHC_KOD); }

  // Sets current_ together with the reader's file, because NextCompartment compares current_ with
  // the index to tell whether the open file is the one to read from.
  void OpenVersion(int32_t version) {
    current_ = version;
    auto it = versions_.find(version);
    reader_->FileName = it == versions_.end() ? std::string() : it->second;
    reader_->Open();
  }

  Owned<TUnivStareLHP> reader_;
  std::map<int32_t, std::string> versions_;
  std::map<std::string, int32_t> index_;
  std::set<std::string> loaded_;
  // Compartments whose repetition was reported; Rewind clears it, so each is told once per pass.
  std::set<std::string> told_;
  int32_t current_ = -1;
  bool headerTold_ = false;
};

}  // namespace

std::unique_ptr<TPlanDataSource> MakeLhp160Source(TLesniCelek&) { return std::make_unique<Lhp160Source>(); }

}  // namespace sulka
