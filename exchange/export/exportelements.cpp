/*
 * Writes the attribute rows of exported features into dBase tables, one for each type letter and
 * four-digit kind, then swaps the finished files into the block folder. TExportMavelElements
 * routes a feature to a child TExportDBFClass named after its table, and the child appends a row
 * to a staged file. The first feature opens a run by itself; EndExportRun, EndExportRunWithBlock
 * or AbandonExportRun closes it. Old tables stay in place until the swap. After it, tables left
 * without features are removed and the registers of the open project follow the new numbers.
 * BlockNumbering works out numbers that let features of the same block keep theirs.
 */
#include "exchange/export/exportelements.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/roundtodigit.h"
#include "core/base/text.h"
#include "core/elements/attributes.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/valueelements.h"
#include "exchange/block/blockelements.h"
#include "exchange/readers.h"
#include "exchange/registers.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "tables/dbase/dbffile.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_ExportMavel";

// Plain ASCII ranges, so the answer does not hang on the locale as isalpha would.
bool IsTableLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// The upper bound is what four digits can hold: {:04d} only pads, so 10000 would give a longer
// file name that TableLetter no longer recognises.
bool IsTableKind(int32_t kind) { return kind >= 0 && kind <= 9999; }

std::string Number(double v) { return fmt::format("{}", v); }

// An unnamed feature goes by its class name; the ID after it tells features of one name apart.
std::string Describe(const TElement* e) {
  std::string name = e->GetName();
  if (name.empty()) name = e->ClassName();
  return fmt::format("{} {}", name, e->ID);
}

// The feature, its number and where it lies, as the report lists it.
std::string DescribeAt(const TElement* e) {
  const auto* f = e->As<TGeometryElement>();
  const TGeometry* g = f ? f->GetGeometry() : nullptr;
  if (!g) return Describe(e);
  return fmt::format("{} ({} {})", Describe(e), Number(g->GetAbsRefX()), Number(g->GetAbsRefY()));
}

// The error_code form turns a path that cannot be examined into false instead of an exception. A
// folder of that name is false too.
bool FileExists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(ResolvePath(name), ec);
}

// The type letters of the files a writer starts anew.
std::set<char> RewrittenLetters(const BlockWriter* writer) {
  // Without a writer the set stays empty, which StaleTables takes as nothing to remove.
  std::set<char> letters;
  if (!writer) return letters;
  const BlockKinds kinds = writer->NewKinds();
  if (HasKind(kinds, BlockKinds::Lines)) letters.insert('L');
  if (HasKind(kinds, BlockKinds::Areas)) letters.insert('P');
  if (HasKind(kinds, BlockKinds::Points)) letters.insert('B');
  if (HasKind(kinds, BlockKinds::Texts)) letters.insert('T');
  return letters;
}

// What a run exported, by the type letters of the tables it wrote or
// removed ("linií a ploch"): the runs of one block export (lines and areas,
// then points) tell their lines apart at their start, which is all a
// narrow protocol pane shows of them.
std::string ExportedKinds(const std::vector<std::string>& tables, const std::vector<std::string>& removed) {
  // Only the first character of an entry counts, so bare names and entries with a row count such
  // as "L0005.DBF (3 řádky)" can be mixed. The set merges several tables of one letter.
  std::set<char> letters;
  for (const auto* list : {&tables, &removed})
    for (const std::string& name : *list)
      if (!name.empty()) letters.insert(static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
  std::vector<std::string> kinds;
  // This list fixes the order of the words. A letter outside the four adds none, so the result can
  // be empty and the caller has to cope with that.
  for (const auto& [letter, kind] : {std::pair{'L', "linií"}, {'P', "ploch"}, {'B', "bodů"}, {'T', "textů"}})
    if (letters.count(letter)) kinds.emplace_back(kind);
  std::string text;
  // Three kinds read "linií, ploch a bodů": at i = 1 a comma goes in front, at i = 2, the last, "
  // a ".
  for (size_t i = 0; i < kinds.size(); ++i) text += (i == 0 ? "" : i + 1 == kinds.size() ? " a " : ", ") + kinds[i];
  return text;
}

// The type letter of an attribute table's file name ("B0005.DBF", any
// case), 0 for a file of any other name.
char TableLetter(const std::string& fileName) {
  // Nine characters are the letter, four digits and ".DBF"; testing the size first also keeps
  // substr(5) in range. "b0005.dbf" gives 'B', "B005.DBF" gives 0.
  const std::string name = UpperCase(fileName);
  if (name.size() != 9 || name.substr(5) != ".DBF" || !IsTableLetter(name[0])) return 0;
  for (size_t i = 1; i < 5; ++i)
    if (name[i] < '0' || name[i] > '9') return 0;
  return name[0];
}

// "1 řádek", "3 řádky", "7 řádků".
std::string Rows(int32_t n) {
  // Zero takes the last form, and so do 22 to 24: the whole number decides, not its last digit.
  const char* word = n == 1 ? "řádek" : (n >= 2 && n <= 4) ? "řádky" : "řádků";
  return fmt::format("{} {}", n, word);
}

// The block registers of that folder, whatever form of its name they
// were made with.
std::vector<TBlockRegister*> RegistersOfFolder(const std::string& folder) {
  // Several registers may match, since one folder can be written in several ways. The pointers own
  // nothing, and an absent model register gives an empty list.
  std::vector<TBlockRegister*> found;
  TRegister* reg = FindObjectModelRegister(false);
  if (!reg) return found;
  for (TElement* c : reg->Children())
    if (auto* block = c ? c->As<TBlockRegister>() : nullptr)
      if (SameBlockFolder(block->GetName(), folder)) found.push_back(block);
  return found;
}
}  // namespace

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TExportElements, kUnit) {
  using C = TExportElements;
  b.Object<TPropertyList, &C::GetExpProps>("ExpProps").Never();
  // This and Delimiter have a setter but no getter: assigning them acts on the property list, and
  // there is nothing to read back.
  b.String<nullptr, &C::SetNextPropName>("NextPropName").Never();
  b.String<nullptr, &C::SetDelimiter>("Delimiter").Never();
}

SULKA_DEFINE_CLASS(TExportMavelElements, kUnit) {
  using C = TExportMavelElements;
  b.String<&C::GetBlockName, &C::SetBlockName>("BlockName");
  b.String<&C::ControlDir, &C::ControlDir>("ControlDir");
  b.Boolean<&C::ExportDBF, &C::ExportDBF>("ExportDBF");
  b.Boolean<&C::CreateFromSource, &C::CreateFromSource>("CreateFromSource");
  b.Integer<&C::JedenDruh, &C::JedenDruh>("JedenDruh");
  b.Boolean<&C::RegisterObject, &C::RegisterObject>("RegisterObject");
  b.Object<TDynamicProperties, &C::GetDynamicProps, &C::SetDynamicProps>("DynamicProps").Never();
  b.Boolean<&C::PlochyVHa, &C::PlochyVHa>("PlochyVHa");
  b.Integer<&C::RoundArea, &C::RoundArea>("RoundArea");
  b.Boolean<&C::BothSources, &C::BothSources>("BothSources");
  b.Opaque("OnExportObject", tkMethod);
}

SULKA_DEFINE_CLASS(TExportDBFClass, kUnit) {
  using C = TExportDBFClass;
  b.String<&C::ExpBlockName, &C::ExpBlockName>("ExpBlockName");
  b.String<&C::ControlDir, &C::ControlDir>("ControlDir");
  b.Char<&C::ObjectType, &C::ObjectType>("ObjectType");
  b.Integer<&C::Druh, &C::Druh>("Druh", OrdType::SWord);
  // Read only, as it is derived from ExpBlockName, ObjectType and Druh.
  b.String<&C::GetDBFName>("DBFName").Never();
  b.Object<TDynamicProperties, &C::GetDynamicProps, &C::SetDynamicProps>("DynamicProps").Never();
  b.Boolean<&C::CreateFromSource, &C::CreateFromSource>("CreateFromSource");
  b.Boolean<&C::PlochyVHa, &C::PlochyVHa>("PlochyVHa");
  b.Boolean<&C::BothSources, &C::BothSources>("BothSources");
  b.Integer<&C::RoundArea, &C::RoundArea>("RoundArea");
}

SULKA_DEFINE_CLASS(TExpBlockName, kUnit) {
  using C = TExpBlockName;
  b.String<&C::BlockDir, &C::BlockDir>("BlockDir");
  b.String<&C::BlockName, &C::BlockName>("BlockName");
  b.String<&C::GetFullBlockName>("FullBlockName").Never();
}

// ---------------------------------------------------------------------------
// TExportElements

TPropertyList* TExportElements::GetExpProps() {
  // Made on first use and hung under the tool, so callers can use the result without a null check.
  if (!expProps_) {
    auto* list = new TPropertyList();
    SetNextElement(list);
    expProps_ = list;
  }
  return expProps_.get();
}

// An empty name is ignored and does not bring the list into being; an empty delimiter, below, is
// passed on and does.
void TExportElements::SetNextPropName(const std::string& name) {
  if (!name.empty()) GetExpProps()->SetNextName(name);
}

void TExportElements::SetDelimiter(const std::string& delimiter) { GetExpProps()->Delimiter = delimiter; }

// ---------------------------------------------------------------------------
// TExportMavelElements

void TExportMavelElements::SetBlockName(const std::string& name) {
  // The cached register belongs to the old block. It is dropped before the name is overwritten, as
  // the comparison needs the old value; GetRegister looks the new one up when next asked.
  if (name != blockName_) register_ = nullptr;
  blockName_ = name;
}

TDynamicProperties* TExportMavelElements::GetDynamicProps() {
  if (!dynamicProps_) {
    auto* bag = new TDynamicProperties();
    SetNextElement(bag);
    dynamicProps_ = bag;
  }
  return dynamicProps_.get();
}

void TExportMavelElements::SetDynamicProps(TDynamicProperties* props) {
  // Null is accepted: GetDynamicProps then makes a fresh bag when next called.
  dynamicProps_ = props;
  // A bag nobody holds would be lost; the tool keeps it.
  if (props && props->HasNoOwner()) SetNextElement(props);
}

// The comparison minds case. It matches the names ExportDBFRecord gives, such as "L0005", and
// returns the first child that fits.
TExportDBFClass* TExportMavelElements::FindTableChild(std::string_view name) const {
  for (TElement* c : Children()) {
    auto* t = c ? c->As<TExportDBFClass>() : nullptr;
    if (t && t->GetName() == name) return t;
  }
  return nullptr;
}

// Picks the table children out of whatever else hangs under the tool, such as the property bags.
std::vector<TExportDBFClass*> TExportMavelElements::TableChildren() const {
  std::vector<TExportDBFClass*> list;
  for (TElement* c : Children())
    if (auto* t = c ? c->As<TExportDBFClass>() : nullptr) list.push_back(t);
  return list;
}

// Finds or makes the child for the feature's table, hands it the tool's present settings and runs
// it. The settings are copied again for each feature, so a change takes effect from the next one;
// CreateFromSource alone is given when the child is made.
void TExportMavelElements::ExportDBFRecord(TElement* element) {
  auto* e = element ? element->As<TMaveLElement>() : nullptr;
  if (!e) return;
  // Beginning a run drops what an earlier one left staged, so it has to happen before this feature
  // adds its row.
  if (!inRun_) BeginExportRun();
  // JedenDruh above zero gathers the features in one kind: with 7, lines of kinds 3 and 5 both go
  // to L0007. Zero or less leaves each its own Druh.
  const int32_t kind = JedenDruh > 0 ? JedenDruh : e->Druh;
  const char letter = e->GetObjectType();
  // A feature that no table name can be made for is listed in the report and skipped; the run goes
  // on.
  if (!IsTableLetter(letter) || !IsTableKind(kind)) {
    log_.Add(kNoTableName, fmt::format("{}: typ \"{}\", druh {}", Describe(e), letter, kind));
    return;
  }
  const std::string name = fmt::format("{}{:04d}", letter, kind);
  TExportDBFClass* child = FindTableChild(name);
  if (!child) {
    child = new TExportDBFClass();
    child->SetName(name);
    child->CreateFromSource = CreateFromSource;
    SetNextElement(child);
  }
  // The cast loses nothing, as IsTableKind has held the kind to 9999 at most.
  child->Druh = static_cast<int16_t>(kind);
  child->ObjectType = e->GetPhysicalObjectType();
  child->SetDynamicProps(dynamicProps_.get());
  child->ControlDir = ControlDir;
  child->ExpBlockName = blockName_;
  child->PlochyVHa = PlochyVHa;
  child->RoundArea = RoundArea;
  child->BothSources = BothSources;
  child->SetLog(&log_);
  // Input and settings have to be in place first: DoIt takes no arguments and reads them from the
  // child.
  child->SetInput(e);
  child->DoIt();
}

void TExportMavelElements::ExportObject(TElement* element) {
  // With ExportDBF off the feature is neither written nor filed. An exception costs just this
  // feature: it is reported with its place, and FileWhenDone is not reached, so it is not filed
  // under a number that has no row.
  if (!ExportDBF || !element) return;
  try {
    ExportDBFRecord(element);
    if (RegisterObject) FileWhenDone(element->As<TMaveLElement>());
  } catch (const std::exception& ex) {
    log_.Add(kExportFailed, DescribeAt(element) + ": " + ex.what());
  }
}

void TExportMavelElements::FileWhenDone(TMaveLElement* element) {
  // The ID is copied along with the reference, so the number filed at the end of the run is the
  // one the feature has now. The register itself is untouched until the files are in place.
  if (element) filed_.push_back({ElementRef<TMaveLElement>(element), element->ID});
}

// Records that the feature went into the block under its present ID and marks its table as in use,
// which is what spares the table from StaleTables. The kind is the one passed in, not the
// feature's Druh; one out of range still notes the feature but marks no table.
void TExportMavelElements::NoteWritten(TMaveLElement* element, int32_t kind) {
  if (!element) return;
  if (!inRun_) BeginExportRun();
  written_.push_back({ElementRef<TMaveLElement>(element), element->ID});
  const char letter = element->GetObjectType();
  if (IsTableLetter(letter) && IsTableKind(kind)) writtenTables_.insert(UpperCase(AttributeTableName(letter, kind)));
}

void TExportMavelElements::DoOnExportObject(TElement* element) {
  // The handler gets the tool's own bag, the same one ExportDBFRecord hands to the table child, so
  // what it puts there reaches the row written after this call.
  auto* f = element ? element->As<TGeometryElement>() : nullptr;
  if (!OnExportObject || !f) return;
  try {
    OnExportObject(f, GetDynamicProps());
  } catch (...) {
    // The handler only prepares what the row takes; the feature is
    // exported whatever it did.
  }
}

TBlockRegister* TExportMavelElements::GetRegister() {
  // The answer is kept until SetBlockName changes the name. Callers must expect null, both for an
  // empty block name and where no register can be had.
  if (TBlockRegister* r = register_.get()) return r;
  if (blockName_.empty()) return nullptr;
  TRegister* reg = FindObjectModelRegister(true);
  TBlockRegister* block = reg ? reg->GetBlockRegister(blockName_, TMavelBlockRegister::StaticClass().Name) : nullptr;
  register_ = block;
  return block;
}

std::string TExportMavelElements::RunTitle() const { return "Export atributů do bloku " + blockName_ + ":"; }

void TExportMavelElements::BeginExportRun() {
  // Clears whatever an earlier run left, ended or not: staged files first, then the children's
  // state, the log and the notes on features. Calling it in the middle of a run therefore throws
  // away the rows gathered so far.
  DropStagedTables();
  for (TExportDBFClass* c : TableChildren()) c->NewRun();
  log_.Clear();
  written_.clear();
  filed_.clear();
  writtenTables_.clear();
  inRun_ = true;
}

void TExportMavelElements::DropStagedTables() {
  std::vector<StagedTable> staged;
  for (TExportDBFClass* t : TableChildren()) {
    // Staged() is copied before ForgetTable, which empties it; otherwise the names of the files to
    // delete would be lost.
    if (t->GetTable()) staged.push_back(t->Staged());
    t->ForgetTable();
  }
  RemoveStagedTables(staged);
}

// The callback runs after the tables are written to their staged files and before they replace the
// old ones, so an exception from it leaves the old tables standing.
bool TExportMavelElements::EndExportRun(const std::function<void()>& commitBlock) {
  return FinishRun(commitBlock, nullptr);
}

// Here the files of the block itself are staged as well and go into the same swap as the tables.
bool TExportMavelElements::EndExportRunWithBlock(BlockWriter& writer) { return FinishRun({}, &writer); }

bool TExportMavelElements::FinishRun(const std::function<void()>& commitBlock, BlockWriter* writer) {
  // Works in stages: write the staged tables, commit or stage the block, swap, then clean up. A
  // failure before the swap removes the staged files. What a commitBlock callback wrote is not
  // among them, so the failure text then vouches for the tables only, while with a writer it
  // covers the block too.
  inRun_ = false;
  std::vector<StagedTable> staged;
  std::string error;
  bool ok = true;
  // What the run wrote, for the protocol: each table with its rows.
  std::vector<std::string> tables;
  for (TExportDBFClass* t : TableChildren()) {
    if (!t->GetTable()) continue;
    // Noted even after an earlier table has failed: the remaining ones are no longer written, but
    // their staged files must be deleted too.
    staged.push_back(t->Staged());
    if (ok) ok = t->WriteStaged(error);
    if (DbfTable* rows = t->GetTable()->Table())
      tables.push_back(fmt::format("{} ({})", std::filesystem::path(t->Staged().target).filename().string(),
                                   Rows(rows->RecordCount())));
  }
  if (ok && (commitBlock || writer)) {
    try {
      if (writer) {
        const std::vector<StagedFile> files = writer->Stage();
        staged.insert(staged.end(), files.begin(), files.end());
      } else {
        commitBlock();
      }
    } catch (const std::exception& ex) {
      // A failure in the writer or the callback counts like a failed table: its text goes to the
      // report and nothing is swapped.
      ok = false;
      error = ex.what();
    }
  }
  if (ok)
    ok = ReplaceStagedTables(staged, error);
  else
    RemoveStagedTables(staged);
  // Freed after success and failure alike. The names and row counts the protocol needs were copied
  // above.
  for (TExportDBFClass* t : TableChildren()) t->ForgetTable();
  if (ok) {
    // Only a run ended with a writer knows which letters were started anew; after EndExportRun the
    // set is empty and no old table is removed.
    const std::set<char> rewritten = RewrittenLetters(writer);
    std::vector<std::string> removed;
    for (const std::string& name : StaleTables(rewritten)) {
      std::error_code ec;
      const std::filesystem::path table = std::filesystem::path(ResolvePath(blockName_)) / name;
      std::filesystem::remove(table, ec);
      if (ec) {
        // The new files are already in place, so a table that will not go is reported and skipped
        // without failing the run.
        log_.Message("Tabulku " + table.string() + " nelze odstranit: " + ec.message());
        continue;
      }
      // Its index goes with it, whichever program made it.
      std::filesystem::path index = table;
      // Both spellings are tried because a file system may tell them apart. A missing index is no
      // error, and the result is not looked at.
      for (const char* ext : {".IND", ".ind"}) std::filesystem::remove(index.replace_extension(ext), ec);
      removed.push_back(name);
    }
    // Done only after a successful swap: after a failure the registers must go on matching the old
    // tables, which are still there.
    FollowNewNumbers(rewritten);
    // A run that writes no attribute tables (ExportDBF off) has none to tell.
    if (!tables.empty() || !removed.empty()) {
      const std::string kinds = ExportedKinds(tables, removed);
      // For two tables this builds "Export linií a ploch do bloku X: zapsané tabulky atributů
      // L0005.DBF (3 řádky), P0002.DBF (1 řádek)."
      std::string text = "Export " + (kinds.empty() ? std::string() : kinds + " ") + "do bloku " + blockName_ + ":";
      if (!tables.empty()) {
        text += " zapsané tabulky atributů";
        for (size_t i = 0; i < tables.size(); ++i) text += (i ? ", " : " ") + tables[i];
      }
      if (!removed.empty()) {
        text += std::string(tables.empty() ? "" : ";") + " odstraněné tabulky druhů, které v bloku už nemají žádný objekt:";
        for (size_t i = 0; i < removed.size(); ++i) text += (i ? ", " : " ") + removed[i];
      }
      PostText(this, MessageCode::ProtocolText, text + ".");
    }
  } else {
    log_.Message(error + (writer ? "\nBlok a jeho tabulky atributů zůstaly beze změny."
                                 : "\nTabulky atributů bloku zůstaly beze změny."));
    // The script that ran the export sees the failure.
    Error = 1;
  }
  log_.Flush(RunTitle(), !ok);
  return ok;
}

std::vector<std::string> TExportMavelElements::StaleTables(const std::set<char>& rewritten) const {
  std::vector<std::string> stale;
  // Lists tables of a rewritten letter that no noted feature uses. With L and P rewritten and only
  // L0005.DBF marked in use, L0007.DBF is stale, while B0001.DBF stays because the points were not
  // written anew.
  if (rewritten.empty() || blockName_.empty()) return stale;
  std::error_code ec;
  // A folder that cannot be opened gives an empty walk through the error code, hence no stale
  // tables.
  for (const auto& entry : std::filesystem::directory_iterator(ResolvePath(blockName_), ec)) {
    const std::string name = entry.path().filename().string();
    const char letter = TableLetter(name);
    if (!letter || !rewritten.count(letter) || writtenTables_.count(UpperCase(name))) continue;
    if (entry.is_regular_file(ec)) stale.push_back(name);
  }
  // Directory order is unspecified; sorting keeps the protocol text steady.
  std::sort(stale.begin(), stale.end());
  return stale;
}

void TExportMavelElements::FollowNewNumbers(const std::set<char>& rewritten) {
  // Brings the registers in line with the numbers just written. Old places are cleared for the
  // whole run before new ones are filled: if one feature goes from 1 to 2 and another from 2 to 3,
  // handling them one by one would mix the newcomer with the one still filed under 2.
  const std::vector<TBlockRegister*> here = RegistersOfFolder(blockName_);
  // Each feature read from this block leaves every number it was filed
  // under here, then goes under its new one in its own register.
  std::vector<std::pair<ElementRef<TMaveLElement>, int32_t>> moved;
  std::set<const TElement*> movedSet;
  // Says whether the feature belongs to a register of this folder, and queues it the first time it
  // is seen. The first note wins, which is why written_ is walked before filed_: a feature in both
  // is filed once, under its written number.
  auto take = [&](const Noted& n) {
    TMaveLElement* e = n.feature.get();
    TBlockRegister* own = e ? e->GetBlockRegister() : nullptr;
    if (!own || std::find(here.begin(), here.end(), own) == here.end()) return false;
    if (movedSet.insert(e).second) moved.emplace_back(ElementRef<TMaveLElement>(e), n.number);
    return true;
  };
  for (const Noted& n : written_) take(n);
  std::vector<Noted> others;
  for (const Noted& n : filed_)
    if (!take(n)) others.push_back(n);
  std::vector<std::pair<ElementRef<TMaveLElement>, TBlockRegister*>> homes;
  for (const auto& [ref, number] : moved) {
    TMaveLElement* e = ref.get();
    // Noted while the feature still sits in its old place. homes and moved run in parallel, index
    // for index, and the loop that files the features relies on that.
    homes.emplace_back(ref, e->GetBlockRegister());
    // Backwards, so that a removal does not shift the owners still to be visited. Only owners
    // whose block register is of this folder let the feature go; its places elsewhere stay.
    for (int i = e->GetOwnersCount() - 1; i >= 0; --i) {
      auto* owner = e->GetOwner(i) ? e->GetOwner(i)->As<TObjectOwner>() : nullptr;
      TElement* objects = owner ? owner->FindOwnerByClass(TObjectRegister::StaticClass()) : nullptr;
      TElement* block = objects ? objects->FindOwnerByClass(TBlockRegister::StaticClass()) : nullptr;
      if (block && std::find(here.begin(), here.end(), block) != here.end()) owner->SetElementToRemove(e);
    }
  }
  // What is still filed here under the letters written anew was not in the
  // run: its number belongs to another feature now, or to none.
  for (TBlockRegister* block : here)
    for (TElement* c : block->Children()) {
      auto* objects = c ? c->As<TObjectRegister>() : nullptr;
      // Only object registers named by a single rewritten letter are cleared; the others keep what
      // they hold.
      if (!objects || objects->GetName().size() != 1 || !rewritten.count(objects->GetName()[0])) continue;
      for (TElement* o : objects->Children())
        if (auto* owner = o ? o->As<TObjectOwner>() : nullptr)
          for (int i = owner->GetCount() - 1; i >= 0; --i) {
            TElement* e = owner->GetElement(i);
            if (movedSet.count(e)) continue;
            // Taken out before the owner check below, which would otherwise still find this
            // register holding it.
            owner->DeleteElement(i);
            // Held by the register alone, it is reached by nothing now.
            if (e->HasNoOwner()) e->Free();
          }
    }
  bool renumbered = false;
  for (size_t i = 0; i < moved.size(); ++i) {
    TMaveLElement* e = moved[i].first.get();
    TBlockRegister* home = homes[i].second;
    if (!e || !home) continue;
    home->RegisterElementAs(e, moved[i].second);
    // Compared before Cislo is overwritten. A feature with 7 filed under 9 marks the project as
    // changed; one already at 9 does not.
    if (e->Cislo != moved[i].second) renumbered = true;
    e->Cislo = moved[i].second;
  }
  // Features from elsewhere are filed in the target block's register as well, but their Cislo is
  // left alone. The register is asked for only when there is something to file.
  if (!others.empty())
    if (TBlockRegister* target = GetRegister())
      for (const Noted& n : others)
        if (TMaveLElement* e = n.feature.get()) target->RegisterElementAs(e, n.number);
  // Attribute tables read from this block before the run are gone from the
  // disk now; they are read again when next asked for.
  for (TBlockRegister* block : here)
    for (TElement* c : block->Children())
      if (auto* objects = c ? c->As<TObjectRegister>() : nullptr)
        if (auto* table = objects->GetDBF() ? objects->GetDBF()->As<TMavelDBFTable>() : nullptr)
          table->SetTableName("");
  written_.clear();
  filed_.clear();
  // The project's features carry the block's new numbers: saved, it finds
  // their rows when opened again.
  if (renumbered) PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
}

void TExportMavelElements::AbandonExportRun() {
  // Ends a run without touching the block's tables. The message appears only if a run was open,
  // but Error is set in either case.
  DropStagedTables();
  if (inRun_) log_.Message("Export nebyl dokončen, tabulky atributů bloku zůstaly beze změny.");
  inRun_ = false;
  Error = 1;
  log_.Flush(RunTitle(), true);
}

void TExportMavelElements::Destroying() {
  // A run never ended leaves the old tables; its new ones go.
  if (inRun_) DropStagedTables();
  inRun_ = false;
  TExportElements::Destroying();
}

// ---------------------------------------------------------------------------
// TExportDBFClass

std::string TExportDBFClass::GetDBFName() const {
  // An empty name means that no table can be made from the present settings; DoIt reports that
  // instead of writing.
  if (ExpBlockName.empty() || !IsTableLetter(ObjectType) || !IsTableKind(Druh)) return {};
  std::string dir = ExpBlockName;
  AddBackslash(dir);
  return dir + AttributeTableName(ObjectType, Druh);
}

std::string TExportDBFClass::ControlFile(const char* extension) const {
  // For letter L, kind 5 and ".CRT" this is L0005.CRT in ControlDir. Without a ControlDir the name
  // is empty, which FileExists treats as a missing file.
  if (ControlDir.empty() || !IsTableLetter(ObjectType) || !IsTableKind(Druh)) return {};
  std::string dir = ControlDir;
  AddBackslash(dir);
  return dir + fmt::format("{}{:04d}{}", ObjectType, Druh, extension);
}

void TExportDBFClass::Destroying() {
  ForgetTable();
  TTool::Destroying();
}

void TExportDBFClass::ForgetTable() {
  // Frees the table object and what was learnt about its script and sources; the staged file stays
  // on disk for the caller to swap or remove. unmade_ is kept on purpose of the code's flow:
  // CreateTableFor calls this on failure, and the failed attempt must still be remembered.
  if (TMavelDBFTable* t = table_.get()) t->Free();
  table_ = nullptr;
  staged_ = {};
  checkedScript_.clear();
  scriptSet_ = false;
  sourceTables_.clear();
}

void TExportDBFClass::Tell(const std::string& what, const std::string& example) {
  // With a log the text waits for the run's report; a child used without one warns at once.
  if (log_)
    log_->Add(what, example);
  else
    Report(what + ": " + example, MsgKind::Warning);
}

void TExportDBFClass::Message(const std::string& text) {
  if (log_)
    log_->Message(text);
  else
    Report(text, MsgKind::Warning);
}

bool TExportDBFClass::CreateTableFor(TMaveLElement* element, const std::string& staged) {
  auto* t = new TMavelDBFTable();
  // Held by table_ from the start, so that ForgetTable can free it if a later step fails.
  table_ = t;
  bool made = false;
  // Two models are tried in turn: the .CRT file from ControlDir, then the table of the source
  // feature. CreateFromSource goes straight to the second. A try counts only if the staged file is
  // really there afterwards.
  if (!CreateFromSource) {
    t->SetCreateFileName(ControlFile(".CRT"));
    made = t->CreateTable(staged) && FileExists(staged);
  }
  if (!made) {
    TMaveLElement* source = element->GetSourceMavelElement();
    t->SetCreateFileName(source ? source->GetDBFName() : std::string());
    made = t->CreateTable(staged) && FileExists(staged);
  }
  if (made) {
    t->SetTableName(staged);
    t->SetReadOnly(false);
    made = t->Open();
    if (!made) Message("Tabulku " + staged + " nelze otevřít: " + t->GetLastMessage());
  }
  if (!made) {
    std::error_code ec;
    // A file that was made but could not be opened is deleted, so no stray staged table stays in
    // the folder. DoIt then finds table_ null again.
    std::filesystem::remove(ResolvePath(staged), ec);
    ForgetTable();
  }
  return made;
}

void TExportDBFClass::DoIt() {
  auto* e = GetInput() ? GetInput()->As<TMaveLElement>() : nullptr;
  // A feature without geometry gets no row, and nothing is reported.
  if (!e || !e->GetGeometry()) return;
  const std::string name = GetDBFName();
  if (name.empty()) {
    Tell(kNoTableName, fmt::format("{}: typ \"{}\", druh {}", Describe(e), ObjectType, Druh));
    return;
  }
  // What the table code reports (damaged templates and tables) is said
  // once in the run's report, not once a feature.
  std::optional<ReportScope> scope;
  if (log_) scope.emplace();
  // The destructor passes the collected reports on however DoIt is left, by return or by
  // exception. It is declared after scope, so it runs while scope still exists.
  struct Gather {
    std::optional<ReportScope>& scope;
    TExportDBFClass* self;
    ~Gather() {
      if (scope)
        for (const ReportItem& r : scope->Take()) self->Message(r.text);
    }
  } gather{scope, this};

  // The target has changed since the last feature, so the staged file of the old one is discarded.
  // staged_ has to be used before ForgetTable empties it.
  if (table_ && staged_.target != name) {
    RemoveStagedTables({staged_});
    ForgetTable();
  }
  if (!table_) {
    TMaveLElement* source = e->GetSourceMavelElement();
    // The source table is part of the key because it can serve as the model: a target that failed
    // with one source gets another try with a different one, while the same pair is not tried
    // again for each feature.
    const std::string attempt = name + "\n" + (source ? source->GetDBFName() : std::string());
    const std::string staged = StagedTableName(name);
    if (unmade_.count(attempt) || !CreateTableFor(e, staged)) {
      unmade_.insert(attempt);
      Tell(kNoTable, Describe(e) + ": " + name);
      return;
    }
    staged_ = {name, staged};
  }
  TMavelDBFTable* t = table_.get();
  DbfTable* rows = t->Table();
  // The new record becomes the current one; the copies and Put calls below write into it.
  t->SetRecNo(rows->AppendRecord());
  leftOut_.clear();
  try {
    TDynamicProperties* bag = GetDynamicProps();
    // Columns are filled from the bag, the source row, the feature's own properties and the
    // standard fields, in that order. The source row is used when the bag is empty, or beside it
    // when BothSources is set.
    const bool hasBag = bag && bag->GetCount() > 0;
    if (hasBag) t->CopyDynamicProperties(bag, &leftOut_);
    if (!hasBag || BothSources) {
      if (!CreateFromSource) SetTransferScript();
      CopySourceRow(e);
    }
    t->CopyElementProperties(e, &leftOut_);
    WriteStandardFields(e);
  } catch (...) {
    // The feature fails as a whole: no half row stays behind.
    rows->RemoveLastRecord();
    throw;
  }
  // Reached only when the row was kept, so values are not reported as left out of a row that was
  // removed.
  for (const std::string& v : leftOut_) Tell(kValueLeftOut, fmt::format("{}, {}: {}", t->GetShortTableName(), Describe(e), v));
}

void TExportDBFClass::SetTransferScript() {
  const std::string tds = ControlFile(".TDS");
  // The script is checked once for each path, so a damaged one is reported once. It then counts as
  // having no script, and columns are matched by name.
  if (tds != checkedScript_) {
    checkedScript_ = tds;
    scriptBad_ = false;
    std::string why;
    if (FileExists(tds) && !TransferScriptReadable(ResolvePath(tds), why)) {
      scriptBad_ = true;
      Message("Převodní skript " + tds + " je poškozený (" + why + "); řádky se plní podle jmen sloupců.");
    }
  }
  // Looking the script up goes to the disk: once a table of the run.
  if (scriptSet_) return;
  scriptSet_ = true;
  table_->SetTransferScript(scriptBad_ ? std::string() : tds);
}

void TExportDBFClass::CopySourceRow(TMaveLElement* element) {
  TMaveLElement* source = element->GetSourceMavelElement();
  if (!source) return;
  const std::string name = source->GetDBFName();
  // Whether a source table is there is asked of the disk once a run.
  auto known = sourceTables_.find(name);
  // Both answers are remembered, so a missing source table is not looked for again until
  // ForgetTable clears the list.
  if (known == sourceTables_.end()) known = sourceTables_.emplace(name, FileExists(name)).first;
  if (!known->second) return;
  TDatasetElement* d = source->GetDBFTable();
  auto* dbf = d ? d->As<TMavelDBFTable>() : nullptr;
  if (!dbf) return;
  const int32_t number = source->GetOrigNo();
  // Three outcomes: the row is found and copied, the table cannot be opened, or it is open but has
  // no row of that number. The last two are told apart by IsOpen, and the feature still gets its
  // row from the other sources.
  if (dbf->OpenAndLocate(name, number)) {
    table_->CopyFieldsFrom(dbf, &leftOut_);
  } else if (!dbf->IsOpen()) {
    Message("Zdrojovou tabulku " + name + " nelze číst: " + dbf->GetLastMessage());
  } else {
    Tell(kRowNotFound, fmt::format("{} ({})", number, name));
  }
}

void TExportDBFClass::Put(std::string_view field, const std::string& value) {
  // Values the table does not take gather in leftOut_; DoIt reports them together with the
  // feature.
  table_->PutFieldText(field, value, &leftOut_);
}

void TExportDBFClass::WriteStandardFields(TElement* element) {
  auto* e = element ? element->As<TMaveLElement>() : nullptr;
  if (!table_ || !e) return;
  // The row's number is the feature's ID, the same one NoteWritten and FileWhenDone note for the
  // registers, not its Cislo.
  Put("CISLO", std::to_string(e->ID));
  // The table's kind rather than the feature's own, so under JedenDruh the column agrees with the
  // file name.
  Put("DRUH", std::to_string(Druh));
  Put("DISP_BARVA", std::to_string(e->Barva));
  Put("DISP_ZNAC", std::to_string(e->Znacka));
  TGeometry* g = e->GetGeometry();
  if (!g) return;
  // The axes are swapped and both signs turned: a reference point with X -1000 and Y -500 is
  // written as X 500, Y 1000.
  Put("X", Number(-g->GetAbsRefY()));
  Put("Y", Number(-g->GetAbsRefX()));
  auto* poly = g->As<TPolyElement>();
  if (poly) Put("DELKA", Number(poly->GetLength()));
  // Length goes to any poly element, area only to area features.
  if (!poly || !e->Is<TMavelAreaElement>()) return;
  double area = poly->GetArea();
  // An area that cannot be computed leaves PLOCHA unwritten rather than putting "nan" in it.
  if (std::isnan(area)) return;
  // Converted before rounding, so RoundArea applies to the unit written: 12345 becomes 1.2345 and
  // is rounded from there. Zero means no rounding.
  if (PlochyVHa) area /= 10000;
  if (RoundArea != 0) area = RoundToDigit(area, RoundArea);
  Put("PLOCHA", Number(area));
}

bool TExportDBFClass::WriteStaged(std::string& error) {
  TMavelDBFTable* t = table_.get();
  // No table means nothing to write, which counts as success. The error text is set only on
  // failure.
  if (!t) return true;
  t->SetReadOnly(false);
  if (t->Post()) return true;
  error = "Tabulku " + staged_.target + " nelze zapsat: " + t->GetLastMessage();
  return false;
}

// ---------------------------------------------------------------------------

std::string TExpBlockName::GetFullBlockName() const {
  // Without a folder the name stays relative rather than pointing at the root.
  if (BlockDir.empty()) return BlockName + ".BLK";
  std::string dir = BlockDir;
  AddBackslash(dir);
  return dir + BlockName + ".BLK";
}

bool WriteNamedValue(TElement* target, std::string_view name, std::string_view text) {
  if (!target || name.empty()) return false;
  // A class property takes precedence. If scripts may not set it the write is refused, not
  // diverted to a dynamic property of the same name that would hide the refusal.
  if (target->ClassType().FindProp(name)) {
    if (!IsScriptSettableProperty(target, name)) return false;
    target->SetPropertyText(name, text);
    return true;
  }
  auto* feature = target->As<TPropertyGeometryElement>();
  if (!feature) return false;
  // The bag is made on the first write, so features without extra values carry none.
  if (!feature->GetProperties()) feature->SetProperties(new TDynamicProperties());
  feature->GetProperties()->SetPropertyText(name, text);
  return true;
}

BlockNumbering::BlockNumbering(const std::string& folder, char letter, const std::vector<TMaveLElement*>& features) {
  // Features already in this folder's registers keep their numbers; the rest get fresh ones above
  // the highest in use. For numbers 3, 3 and 8 the first holder keeps 3, the second is given 9 by
  // Take, and 3 is listed as shared, provided the registers hold nothing above 8.
  const std::vector<TBlockRegister*> here = folder.empty() ? std::vector<TBlockRegister*>{} : RegistersOfFolder(folder);
  if (here.empty()) return;
  auto fromHere = [&](const TMaveLElement* e) {
    TBlockRegister* own = e ? e->GetBlockRegister() : nullptr;
    return own && std::find(here.begin(), here.end(), own) != here.end();
  };
  std::unordered_map<int32_t, const TMaveLElement*> holders;
  int32_t highest = 0;
  for (const TMaveLElement* e : features) {
    // Features from elsewhere, and numbers outside 1 to kMaxRegisteredNumber, are not kept; Take
    // numbers those features anew.
    if (!fromHere(e) || e->Cislo <= 0 || e->Cislo > kMaxRegisteredNumber) continue;
    if (auto [it, added] = holders.emplace(e->Cislo, e); !added) {
      // The same feature listed twice is no clash, and a number held by three features is still
      // listed once.
      if (it->second != e && std::find(shared_.begin(), shared_.end(), e->Cislo) == shared_.end())
        shared_.push_back(e->Cislo);
      continue;
    }
    kept_.emplace(e, e->Cislo);
    highest = std::max(highest, e->Cislo);
  }
  // Features of the block the export does not write may still be named by
  // the project saved before it: their numbers are not given again.
  for (TBlockRegister* block : here)
    for (TElement* c : block->Children()) {
      auto* objects = c ? c->As<TObjectRegister>() : nullptr;
      // Only the register's name is folded to upper case, so the letter has to be passed in upper
      // case.
      if (!objects || objects->GetName().size() != 1 || UpperCase(objects->GetName()) != std::string(1, letter))
        continue;
      // From the top down, so the first place holding a feature of this block settles the search.
      // Places up to the highest number already known cannot raise it and are not visited.
      for (int i = objects->GetCount() - 1; i > highest; --i) {
        auto* owner = objects->GetElement(i) ? objects->GetElement(i)->As<TObjectOwner>() : nullptr;
        if (!owner) continue;
        const auto& held = owner->Children();
        if (std::any_of(held.begin(), held.end(),
                        [&](TElement* f) { return fromHere(f ? f->As<TMaveLElement>() : nullptr); })) {
          highest = std::max(highest, owner->GetNumber());
          break;
        }
      }
    }
  std::sort(shared_.begin(), shared_.end());
  if (!kept_.empty() || highest > 0) next_ = highest + 1;
}

int32_t BlockNumbering::Take(const TMaveLElement* e, int32_t inOrder) {
  // A kept number comes first, then the next fresh one; with no numbers to respect, the export
  // order decides. A fresh number is not remembered for the feature, so a second call for it would
  // use up another: call once for each feature.
  if (auto it = kept_.find(e); it != kept_.end()) return it->second;
  return next_ > 0 ? next_++ : inOrder;
}

std::string SharedNumbersText(char letter, const std::vector<int32_t>& numbers) {
  const char* what = letter == 'L' ? "linií" : letter == 'P' ? "ploch" : letter == 'B' ? "bodů" : "objektů";
  std::string list;
  for (int32_t n : numbers) list += (list.empty() ? "" : ", ") + std::to_string(n);
  return fmt::format(
      "Více {} projektu má v bloku stejné číslo ({}), třeba po rozdělení nebo zkopírování. Číslo v bloku patří "
      "jen jednomu objektu a projekt by ostatními ukazoval na cizí řádky tabulek; dejte jim různá čísla nebo je "
      "spojte v jeden objekt.",
      what, list);
}

bool SameBlockFolder(const std::string& a, const std::string& b) {
  // An empty name matches nothing, not even another empty one.
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  // Resolves dots and links as far as the path exists, so a folder not yet made can be compared
  // too. Case is ignored below, as Windows does, on other platforms as well.
  const std::string pa = std::filesystem::weakly_canonical(ResolvePath(a), ec).string();
  const std::string pb = std::filesystem::weakly_canonical(ResolvePath(b), ec).string();
  return UpperCase(pa) == UpperCase(pb);
}

bool TransferScriptReadable(const std::string& path, std::string& why) {
  std::string bytes;
  // The size limit keeps an oversized file from being read whole; it counts as unreadable.
  if (!ReadRegularFile(path, bytes, kMaxSideFileBytes)) {
    why = "soubor nelze přečíst";
    return false;
  }
  for (const char ch : bytes) {
    // Without the cast, bytes from 0x80 up, such as accented letters in a code page, would be
    // negative where char is signed and fail the test below. 0x1A is let through as the old DOS
    // end-of-file mark; a zero byte is refused.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != 0x1A) {
      why = "obsahuje znaky, které text nemá";
      return false;
    }
  }
  return true;
}

}  // namespace sulka
