/*
 * Reads a file of the Czech cadastral registry row by row and builds parcels, map lines, title
 * deeds and owners from it. Definition records fix where the needed columns lie, so they must come
 * before a block's data rows; each accepted row goes to the handler of its block, which fills the
 * run's containers and the hash indexes over them. When the rows are in, AfterRead orders the
 * point sequences and draws them as lines, Link joins parcels, deeds, owners and map texts by
 * their identifiers, and CreateParcels finds areas for parcel parts the map texts did not reach.
 * MakeContainers renews the state these steps share, index_ and blocks_. Long steps run the window
 * messages, during which the tool itself may be freed, so they keep its handle and compare it
 * before touching a member again.
 */
#include "forestmodel/cadastre/isknparcels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/valueelements.h"
#include "exchange/tmptext.h"
#include "exchange/vfk/vfkfile.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "platform/ui.h"

namespace sulka {

using namespace GeoMath;

namespace {
constexpr const char* kUnit = "F_CadastreISKN";
// The chord of the three-point arc deviates from it by this much (metres).
constexpr double kArcDeviation = 0.1;
// An arc of a huge radius (three points nearly in a line) would need
// millions of chords: it gets at most this many.
constexpr int kMaxArcChords = 10000;
// The registry gives coordinates in centimetres.
constexpr double kCoordinatePrecision = 0.01;

// The values serve as indexes into kReadColumns and Index::columns, so their order must match the
// rows of kReadColumns. HP must stay last, because kBlockCount is reckoned from it.
enum class Block { None, SOBR, SBP, PAR, VLA, TEL, RZO, OPSUB, KATUZE, OP, HP };

// The name must match exactly. A block not in the table gives None, and TakeRecord then drops the
// record.
Block BlockOf(std::string_view name) {
  static const std::pair<const char*, Block> kBlocks[] = {
      {"SOBR", Block::SOBR}, {"SBP", Block::SBP}, {"PAR", Block::PAR},       {"VLA", Block::VLA}, {"TEL", Block::TEL},
      {"RZO", Block::RZO},   {"OPSUB", Block::OPSUB}, {"KATUZE", Block::KATUZE}, {"OP", Block::OP},
      {"HP", Block::HP}};
  for (const auto& [n, b] : kBlocks)
    if (name == n) return b;
  return Block::None;
}

// The columns each block's handler reads, resolved to their positions once
// a definition; the handlers read them through the enums below.
constexpr size_t kBlockCount = static_cast<size_t>(Block::HP) + 1;
// Define writes the positions of a whole kReadColumns row into an array of this size without a
// check, so it must not be below the longest row, now the 11 names of PAR.
constexpr size_t kMaxColumns = TCreateParcelModelFromISKN::kReadColumnsMax;
// One row for each value of Block in the same order, with an empty one for None. The order of
// names within a row must match the enum of that block below.
const std::vector<std::vector<const char*>> kReadColumns = {
    {},
    {"ID", "SOURADNICE_Y", "SOURADNICE_X", "KODCHB_KOD"},
    {"PARAMETRY_SPOJENI", "HP_ID", "OB_ID", "DPM_ID", "PORADOVE_CISLO_BODU", "BP_ID"},
    {"KATUZE_KOD", "KMENOVE_CISLO_PAR", "PODDELENI_CISLA_PAR", "DRUH_CISLOVANI_PAR", "KATUZE_KOD_PUV", "ZDPAZE_KOD",
     "DRUPOZ_KOD", "DIL_PARCELY", "TEL_ID", "VYMERA_PARCELY", "ID"},
    {"ID", "OPSUB_ID", "TEL_ID", "PODIL_JMENOVATEL", "TYPRAV_KOD"},
    {"ID", "CISLO_TEL"},
    {"ZPOCHR_KOD", "PAR_ID"},
    {"ID", "JMENO", "PRIJMENI", "NAZEV", "NAZEV_ULICE", "CISLO_ORIENTACNI", "CAST_OBCE", "OBEC", "MESTSKA_CAST",
     "CISLO_DOMOVNI"},
    {"KOD", "NAZEV"},
    {"OPAR_TYPE", "SOURADNICE_Y", "SOURADNICE_X", "TEXT", "PAR_ID"},
    {"ID", "PAR_ID_1", "PAR_ID_2"},
};
// Places within the block's row of kReadColumns, not in the file. kSobrKodchb is 3 and picks
// "KODCHB_KOD"; the position the file gives that column stands in Index::columns at the same
// place.
enum SobrColumn { kSobrId, kSobrY, kSobrX, kSobrKodchb };
enum SbpColumn { kSbpParametr, kSbpHp, kSbpOb, kSbpDpm, kSbpPoradi, kSbpBod };
enum ParColumn {
  kParKatuze, kParKmenove, kParPoddeleni, kParDruhCislovani, kParKatuzePuv, kParZdpaze, kParDrupoz, kParDil,
  kParTel, kParVymera, kParId
};
enum VlaColumn { kVlaId, kVlaOpsub, kVlaTel, kVlaJmenovatel, kVlaTypprav };
enum TelColumn { kTelId, kTelCislo };
enum RzoColumn { kRzoKod, kRzoPar };
enum OpsubColumn {
  kOpsubId, kOpsubJmeno, kOpsubPrijmeni, kOpsubNazev, kOpsubUlice, kOpsubOrientacni, kOpsubCastObce, kOpsubObec,
  kOpsubMestskaCast, kOpsubDomovni
};
enum KatuzeColumn { kKatuzeKod, kKatuzeNazev };
enum OpColumn { kOpTyp, kOpY, kOpX, kOpText, kOpPar };
enum HpColumn { kHpId, kHpPar1, kHpPar2 };

// Containers whose elements are appended in file order while reading and sorted once in AfterRead.
// Container and Index::Sorted look them up by these very names.
const char* kSortedNames[] = {"PARs", "IDs", "HPs", "OBs", "DPMs", "VLAs", "OPSUBs", "TELs"};
// Each is "D" followed by a block's name, which is how Define and FillColumnList reach it. HP has
// no list here, so its definitions and rows leave no values for scripts.
const char* kColumnLists[] = {"DSOBR", "DSBP", "DPAR", "DVLA", "DTEL", "DRZO", "DOPSUB", "DKATUZE", "DOP"};

// Blanks around the number are allowed; an empty or unreadable text gives the default, which the
// callers choose so that the row falls under a harmless case.
int32_t IntOr(const std::string& text, int32_t def) {
  int32_t v = 0;
  return TryStrToInt(TrimSpaces(text), v) ? v : def;
}

// Rows by their identifiers. The registry's identifiers are numbers: those
// that fit are hashed as integers, the rest (and anything else a damaged
// file holds) as texts. Leading zeros keep an identifier a text, so "07"
// and "7" stay apart as the names do.
template <class T>
class IdIndex {
 public:
  // Adds nothing for an unknown identifier. The pointer stays valid while further entries are
  // added, since the maps do not move their values when they grow.
  T* Find(std::string_view id) {
    int64_t n = 0;
    if (AsNumber(id, n)) {
      const auto it = numbers_.find(n);
      return it == numbers_.end() ? nullptr : &it->second;
    }
    const auto it = texts_.find(std::string(id));
    return it == texts_.end() ? nullptr : &it->second;
  }
  // An unknown identifier gets a new entry with an empty value, a null pointer where T is a
  // pointer; BoundaryPoint relies on this to tell a new sequence.
  T& operator[](std::string_view id) {
    int64_t n = 0;
    if (AsNumber(id, n)) return numbers_[n];
    return texts_[std::string(id)];
  }

 private:
  // At most 18 digits are taken, and 999999999999999999 still fits 64 bits, so the sum below
  // cannot overflow. "0" is a number, while "07", "-7", "7a" and an empty text are not.
  static bool AsNumber(std::string_view id, int64_t& n) {
    if (id.empty() || id.size() > 18 || (id.size() > 1 && id[0] == '0')) return false;
    n = 0;
    for (const char c : id) {
      if (c < '0' || c > '9') return false;
      // The value is built up digit by digit, so it holds a partial number if a later character
      // fails; the callers use it only when the result is true.
      n = n * 10 + (c - '0');
    }
    return true;
  }
  std::unordered_map<int64_t, T> numbers_;
  std::unordered_map<std::string, T> texts_;
};
}  // namespace

// Lookups by name while reading, besides the containers kept in name order.
struct TCreateParcelModelFromISKN::Index {
  // The pointers in these indexes keep nothing alive; the elements hang in the run's containers. A
  // repeated identifier leads to the element read last.
  IdIndex<TPointElement*> points;
  // One index for each kind of sequence, since the same identifier may occur in more than one of
  // them.
  IdIndex<THPEntity*> hps, obs, dpms;
  IdIndex<TElement*> pars, tels, opsubs;
  // The title deed of each parcel entry as the file names it (identifiers
  // may be longer than the part's number holds).
  std::vector<std::pair<ElementRef<TElement>, std::string>> parTel;
  // The ownership records of each title deed, in file order.
  IdIndex<std::vector<TtmpText*>> vlaByTel;
  // The parcels on the two sides of each boundary line, and the lines made
  // of each boundary that names a parcel, by the parcel's identifier.
  IdIndex<std::pair<std::string, std::string>> hpParcels;
  // Filled by BuildLines and used by CreateParcels. The references are asked again before use, as
  // a line may be gone by then.
  IdIndex<std::vector<ElementRef<TElement>>> parcelLines;
  // The sequence of the previous SBP row, kept to spare a lookup. It counts only if both the index
  // and the name agree with the new row.
  THPEntity* lastSequence = nullptr;
  const IdIndex<THPEntity*>* lastSequenceIndex = nullptr;
  std::string lastSequenceName;
  // Plain pointers that may outlive their elements, so Container compares them with the tool's
  // present children before handing one out.
  std::unordered_map<std::string, TEntity*> containers;
  // The positions of the columns each handler reads, -1 for a column the
  // block's definition lacks.
  std::array<std::array<int, kMaxColumns>, kBlockCount> columns;
  // The block of the row the blocks hold, whose column list has not yet
  // been given its values.
  Block pendingRow = Block::None;
  // Until a definition has been read, the columns of a block count as lacking.
  Index() {
    for (auto& block : columns) block.fill(-1);
  }
  // The containers the rows go to, looked up once a run.
  TSortedEntity* Sorted(const char* name) const { return static_cast<TSortedEntity*>(containers.at(name)); }
  // The typed pointers spare the handlers a lookup by name for each row. MakeContainers sets them
  // once the containers exist.
  TSortedEntity *ids = nullptr, *hpSeq = nullptr, *obSeq = nullptr, *dpmSeq = nullptr, *parEntries = nullptr,
                *vlaRecords = nullptr, *owners = nullptr, *titleDeeds = nullptr;
};

SULKA_DEFINE_CLASS(THPEntity, kUnit) {
  b.Integer<&THPEntity::Parametr, &THPEntity::Parametr>("Parametr");
}

// Orders the points by the numbers in their names, so that "10" comes after "2", which an order by
// text would reverse. Names that begin with no number count as 0, and equal numbers keep the order
// of the file.
void THPEntity::SortByNumber() {
  auto number = [](const TElement* e) { return std::strtoll(e->GetName().c_str(), nullptr, 10); };
  bool sorted = true;
  // Stops at the first pair out of order. Sequences already in order, as files often have them,
  // need no copy and no change notice.
  for (size_t i = 1; i < children_.size() && sorted; ++i) sorted = number(children_[i - 1]) <= number(children_[i]);
  if (sorted) return;
  std::vector<std::pair<int64_t, TElement*>> numbered;
  numbered.reserve(children_.size());
  // Each name is parsed once here rather than at every comparison of the sort.
  for (TElement* e : children_) numbered.emplace_back(std::strtoll(e->GetName().c_str(), nullptr, 10), e);
  std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < numbered.size(); ++i) children_[i] = numbered[i].second;
  // The list was rewritten in place, past the usual methods that add or remove children, so the
  // change has to be announced.
  ChildListChanged();
}

SULKA_DEFINE_CLASS(TCreateParcelModelFromISKN, kUnit) {
  using C = TCreateParcelModelFromISKN;
  b.Object<Tgis_Majitele, &C::GetMajitele, &C::SetMajitele>("Majitele").Never();
  b.Boolean<&C::NoPar, &C::NoPar>("NoPar");
  b.Integer<&C::TXNopar, &C::TXNopar>("TXNopar");
  b.Integer<&C::TXNobod, &C::TXNobod>("TXNobod");
  b.Integer<&C::TXNogeom, &C::TXNogeom>("TXNogeom");
  b.Boolean<&C::NoMaj, &C::NoMaj>("NoMaj");
  b.Boolean<&C::TestFile, &C::TestFile>("TestFile");
  b.Boolean<&C::TestFile1, &C::TestFile1>("TestFile1");
}

TCreateParcelModelFromISKN::TCreateParcelModelFromISKN() = default;
TCreateParcelModelFromISKN::~TCreateParcelModelFromISKN() = default;

Tgis_Majitele* TCreateParcelModelFromISKN::GetMajitele() const { return majitele_.get(); }
void TCreateParcelModelFromISKN::SetMajitele(Tgis_Majitele* m) { majitele_ = m; }

// The index holds references and pointers to elements, so it goes before the base class takes the
// tool apart.
void TCreateParcelModelFromISKN::Destroying() {
  index_.reset();
  blocks_.reset();
  TCreateParcelModelFromDKM::Destroying();
}

// Gives null before the first MakeContainers, for an unknown name, and when the child of that name
// is gone or is another element. Only the addresses are compared, so a stale pointer is not
// followed.
TEntity* TCreateParcelModelFromISKN::Container(std::string_view name) const {
  if (!index_) return nullptr;
  const auto it = index_->containers.find(std::string(name));
  if (it == index_->containers.end()) return nullptr;
  // The run's containers are children of the tool; a script may have freed one.
  return FindElementByName(name) == it->second ? it->second : nullptr;
}

// Starts a run afresh: the containers of the previous run are freed if they are still there, and
// the column definitions and indexes are forgotten with them.
void TCreateParcelModelFromISKN::MakeContainers() {
  // The conditional yields a copy of the map, empty when there is no index yet, so the loop walks
  // that copy and not the map of the index.
  for (auto& [name, c] : index_ ? index_->containers : std::unordered_map<std::string, TEntity*>())
    if (FindElementByName(name) == c) c->Free();
  index_ = std::make_unique<Index>();
  blocks_ = std::make_unique<VfkBlocks>(&diagnostics_);
  // The name is set before the element joins the tool, and the same name leads to it in the map;
  // Container needs both to agree.
  auto add = [&](TEntity* c, const char* name) {
    c->SetName(name);
    SetNextElement(c);
    index_->containers[name] = c;
  };
  for (const char* n : kSortedNames) add(new TSortedEntity(), n);
  // This one is not among the sorted names: Link walks it from end to end and never searches it.
  add(new TOwnerEntity(), "RZOs");
  for (const char* n : kColumnLists) add(new TStringListElement(), n);
  Index& x = *index_;
  x.ids = x.Sorted("IDs");
  x.hpSeq = x.Sorted("HPs");
  x.obSeq = x.Sorted("OBs");
  x.dpmSeq = x.Sorted("DPMs");
  x.parEntries = x.Sorted("PARs");
  x.vlaRecords = x.Sorted("VLAs");
  x.owners = x.Sorted("OPSUBs");
  x.titleDeeds = x.Sorted("TELs");
}

// Link runs only after the base class has loaded everything without an error, because a title deed
// or an owner may stand in the file behind the parcel that names it.
void TCreateParcelModelFromISKN::LoadFile() {
  // Taken while the tool surely exists. Afterwards ElementByHandle tells whether it still does
  // without reading any of its members.
  const int32_t self = HandleOf(this);
  MakeContainers();
  TXNopar = 0;
  TXNobod = 0;
  TXNogeom = 0;
  NoPar = false;
  // These sets belong to one run: parts of an earlier read taken up again, those among them whose
  // old area has been dealt with, and parts made new. PartReadAgain and GiveArea decide by them.
  partsAgain_.clear();
  partsNewArea_.clear();
  partsMade_.clear();
  // The register's coordinates are the model's: a line read again lies
  // where it lay and is kept once.
  mergeEqualLines_ = !TrafoRequired && UserDialog.empty();
  TCreateParcelModelFromDKM::LoadFile();
  if (ElementByHandle(self) != this || Error > 0) return;
  Link();
  if (ElementByHandle(self) == this) EndIfParcelModelFreed();
}

// Takes the records one at a time, so the file's rows are not gathered in memory first. It ends
// early when ReadProgress refuses to go on.
void TCreateParcelModelFromISKN::ReadFile(const std::string& path) {
  const int32_t self = HandleOf(this);
  VfkFile file(ResolvePath(path), &diagnostics_);
  // The progress range is a 32-bit number, so the size of a file beyond 2 GB is cut to the largest
  // one.
  SetProgressMax(static_cast<int32_t>(std::min<uint64_t>(file.Size(), INT32_MAX)));
  // Progress is told about a hundred times a file but at least 64 KiB apart: a file of 50,000,000
  // bytes reports every 500,000, one of 1,000,000 every 65,536.
  step_ = std::max<uint64_t>(64 * 1024, file.Size() / 100);
  reported_ = 0;
  MessagePump().ProcessMessages();
  // The messages just run may have freed the tool or taken away its parcel model. The handle is
  // compared first, since GetParcelModel needs a living tool.
  if (ElementByHandle(self) != this || !GetParcelModel()) return;
  currentFile_ = path;
  source_ = path;
  VfkRecord record;
  while (file.Next(record)) {
    lineNumber_ = record.line;
    TakeRecord(record);
    if (file.Position() >= reported_ + step_) {
      // Scripts may look at the column lists while the window messages run,
      // and may free a sequence: the next row looks its sequence up afresh.
      FillColumnList();
      index_->lastSequence = nullptr;
      if (!ReadProgress(file.Position())) return;
    }
  }
  // Column lists get their values late, when another block's row, a definition or a progress step
  // comes. The last row has none of these behind it and is copied here.
  FillColumnList();
}

void TCreateParcelModelFromISKN::ProcessLine(std::string_view line) {
  // A single line as a file holds it, in the code page of the registry.
  if (!index_) MakeContainers();
  VfkRecord record;
  // In "&DSOBR;1;2" the head is "&DSOBR", which gives a data record of the block SOBR with the
  // fields 1 and 2. A line without a semicolon is all head and has no fields.
  const size_t semi = line.find(';');
  const std::string_view head = line.substr(0, semi);
  if (head.size() < 2 || head[0] != '&') return;
  switch (head[1]) {
    case 'H': record.kind = VfkRecord::Kind::Header; break;
    case 'B': record.kind = VfkRecord::Kind::Definition; break;
    case 'D': record.kind = VfkRecord::Kind::Data; break;
    default: return;
  }
  record.block = std::string(head.substr(2));
  // Lines of other kinds have returned above and are not counted.
  record.line = ++lineNumber_;
  if (semi != std::string_view::npos &&
      !VfkFile::SplitFields(line.substr(semi + 1), CodePage::Iso88592, record.fields)) {
    // A line with broken quotes is reported and dropped whole, as its fields could not be told
    // apart reliably.
    diagnostics_.Damaged(fmt::format("{}, řádek {}: chybné uvozovky v záznamu {}", source_, record.line, head));
    return;
  }
  TakeRecord(record);
  FillColumnList();
}

// TakeRecord wants a record it may change, so the caller's constant one is copied. The column list
// is filled at once, as the caller may look at it right after.
void TCreateParcelModelFromISKN::ProcessRecord(const VfkRecord& record) {
  VfkRecord copy = record;
  TakeRecord(copy);
  FillColumnList();
}

// The one way in for records from files, single lines and callers. It sorts out unknown blocks,
// passes definitions to Define and sends each accepted row to its handler.
void TCreateParcelModelFromISKN::TakeRecord(VfkRecord& record) {
  if (!index_) MakeContainers();
  const Block block = BlockOf(record.block);
  if (block == Block::None) return;
  // A test run reads only points and their sequences, so it makes no parcels or owners; Link and
  // CreateParcels turn back on the same flag.
  if (Test && block != Block::SOBR && block != Block::SBP) return;
  switch (record.kind) {
    case VfkRecord::Kind::Header:
      // Headers of other blocks carry nothing used here; their columns come from the definition
      // record.
      if (block == Block::KATUZE) Define(record);
      return;
    case VfkRecord::Kind::Definition:
      // The cadastral area's columns come from its header record; a file
      // without one still has them from the block's own definition.
      if (block == Block::KATUZE && blocks_->Defined("KATUZE")) return;
      Define(record);
      return;
    case VfkRecord::Kind::Data: break;
    default: return;
  }
  // The coming row replaces the one blocks_ holds, so a row of another block is first copied to
  // its list. Rows of the same block in succession skip the copy, which saves work on large files.
  if (index_->pendingRow != block) FillColumnList();
  // A refused row reaches no handler.
  if (!blocks_->TakeOver(record, source_)) return;
  index_->pendingRow = block;
  switch (block) {
    case Block::SOBR: SurveyPoint(); break;
    case Block::SBP: BoundaryPoint(); break;
    case Block::PAR: Parcel(); break;
    case Block::VLA: Ownership(); break;
    case Block::TEL: TitleDeed(); break;
    case Block::RZO: Regime(); break;
    case Block::OPSUB: Owner(); break;
    case Block::KATUZE: CadastralArea(); break;
    case Block::OP: MapText(); break;
    case Block::HP: BoundarySides(); break;
    case Block::None: break;
  }
}

// Resolves the column names of a block to positions and lays out its script-visible list anew. The
// order matters: the held row is copied out first, then the columns change, then the positions are
// asked.
void TCreateParcelModelFromISKN::Define(const VfkRecord& record) {
  if (!Test) ProgressText((record.kind == VfkRecord::Kind::Header ? "&H" : "&B") + record.block);
  // The row the blocks hold may be of this block: its list gets its values
  // before the columns change.
  FillColumnList();
  blocks_->Define(record);
  const Block block = BlockOf(record.block);
  const auto b = static_cast<size_t>(block);
  // A repeated definition starts clean, so a column it no longer has does not keep its former
  // position.
  index_->columns[b].fill(-1);
  for (size_t i = 0; i < kReadColumns[b].size(); ++i)
    index_->columns[b][i] = blocks_->ColumnIndex(record.block, kReadColumns[b][i]);
  // The list gets the columns in the order of the definition with empty values, which lets
  // FillColumnList set them by position alone. A block without a list, such as HP, is passed over.
  if (auto* list = Container("D" + record.block) ? Container("D" + record.block)->As<TStringListElement>() : nullptr) {
    list->FreeAll();
    if (const auto* columns = blocks_->Columns(record.block))
      for (const std::string& c : *columns) list->AddValue(c, "");
  }
}

// Copies the row blocks_ holds to the list of its block, at most once for each row; further calls
// find nothing pending and return.
void TCreateParcelModelFromISKN::FillColumnList() {
  if (!index_ || index_->pendingRow == Block::None) return;
  const Block block = index_->pendingRow;
  index_->pendingRow = Block::None;
  std::string name;
  for (const auto& [n, b] : {std::pair{"SOBR", Block::SOBR}, {"SBP", Block::SBP}, {"PAR", Block::PAR},
                             {"VLA", Block::VLA}, {"TEL", Block::TEL}, {"RZO", Block::RZO},
                             {"OPSUB", Block::OPSUB}, {"KATUZE", Block::KATUZE}, {"OP", Block::OP}})
    if (b == block) name = n;
  // A block missing from the table above, such as HP, leaves the name empty, and no list is found
  // for it.
  auto* list = Container("D" + name) ? Container("D" + name)->As<TStringListElement>() : nullptr;
  if (!list) return;
  const std::vector<VfkField>& row = blocks_->Row();
  // The smaller count is the limit, so neither a short row nor a list a script has shortened is
  // reached past its end.
  const int count = std::min(list->GetCount(), static_cast<int>(row.size()));
  for (int i = 0; i < count; ++i) list->SetValue(i, row[static_cast<size_t>(i)].value);
}

// Takes a plain number because Block is local to this source and cannot be named in the class
// declaration.
const std::array<int, kMaxColumns>& TCreateParcelModelFromISKN::ColumnsOf(int block) const {
  return index_->columns[static_cast<size_t>(block)];
}

// The registry's Y and X run west and south, the model's X and Y east and north: the axes are
// swapped and both signs turned. Y 700000 and X 1040000 become X -700000 and Y -1040000.
void TCreateParcelModelFromISKN::SurveyPoint() {
  const auto& c = ColumnsOf(static_cast<int>(Block::SOBR));
  const std::string& id = blocks_->ValueAt(c[kSobrId]);
  auto* p = new TPointElement();
  p->SetName(id);
  p->SetX(-blocks_->NumberAt(c[kSobrY]));
  p->SetY(-blocks_->NumberAt(c[kSobrX]));
  // Angle only carries the KODCHB_KOD value here; BuildLines reads it back as the accuracy of the
  // line.
  p->Angle = blocks_->IntAt(c[kSobrKodchb]);
  index_->ids->AppendUnsorted(p);
  index_->points[id] = p;
}

// Adds one point to the sequence its row names. HP is asked first, then OB, then DPM, and the
// first that is filled decides; the last two count only when there is a layer LIN_PARSLU to draw
// them in.
void TCreateParcelModelFromISKN::BoundaryPoint() {
  const auto& c = ColumnsOf(static_cast<int>(Block::SBP));
  // An unreadable kind becomes 5, which the test further down turns away.
  const int32_t p = IntOr(blocks_->ValueAt(c[kSbpParametr]), 5);
  const std::string* name = nullptr;
  IdIndex<THPEntity*>* map = nullptr;
  TSortedEntity* container = nullptr;
  if (!blocks_->ValueAt(c[kSbpHp]).empty()) {
    name = &blocks_->ValueAt(c[kSbpHp]);
    map = &index_->hps;
    container = index_->hpSeq;
  } else if (GetLIN_PARSLU() && !blocks_->ValueAt(c[kSbpOb]).empty()) {
    name = &blocks_->ValueAt(c[kSbpOb]);
    map = &index_->obs;
    container = index_->obSeq;
  } else if (GetLIN_PARSLU() && !blocks_->ValueAt(c[kSbpDpm]).empty()) {
    name = &blocks_->ValueAt(c[kSbpDpm]);
    map = &index_->dpms;
    container = index_->dpmSeq;
  }
  if (!name) return;
  THPEntity* sequence = nullptr;
  // The rows of one sequence come together: the one before is asked first.
  if (index_->lastSequence && index_->lastSequenceIndex == map && index_->lastSequenceName == *name) {
    sequence = index_->lastSequence;
  } else {
    // A reference into the map, so that storing the new sequence in it also enters it in the
    // index.
    THPEntity*& slot = (*map)[*name];
    if (!slot) {
      slot = new THPEntity();
      slot->SetName(*name);
      container->AppendUnsorted(slot);
    }
    sequence = slot;
    index_->lastSequence = sequence;
    index_->lastSequenceIndex = map;
    index_->lastSequenceName = *name;
  }
  // Kinds up to 4 and kind 16 go on, while 5 or 15 stop here. The sequence made above stays even
  // then; BuildLines skips it if it ends with fewer than two points.
  if (p > 4 && p != 16) return;
  // The point must already have been read, so SOBR rows have to precede the SBP rows that use
  // them. Points not found are counted in TXNobod.
  TPointElement** point = index_->points.Find(blocks_->ValueAt(c[kSbpBod]));
  if (!point) {
    ++TXNobod;
    return;
  }
  // The entry stands between sequence and point, so one point can serve several sequences under a
  // different number in each. SortByNumber later orders the entries by this name.
  auto* entry = new TOwnerEntity();
  entry->SetName(std::to_string(blocks_->IntAt(c[kSbpPoradi])));
  entry->SetNextElement(*point);
  sequence->SetNextElement(entry);
  // The last row that gave a point sets the kind for the whole sequence.
  sequence->Parametr = p;
}

// Finds or makes the parcel and its part and enters the part under the row's ID. The deed is noted
// only by its identifier, since the TEL rows may not have been read yet.
void TCreateParcelModelFromISKN::Parcel() {
  auto* model = GetParcelModel() ? GetParcelModel()->As<Tgis_ParcelModel>() : nullptr;
  if (!model) return;
  const auto& c = ColumnsOf(static_cast<int>(Block::PAR));
  RunKatastr(blocks_->IntAt(c[kParKatuze]));
  RunSkupinaParcel(1);
  int32_t parcis = blocks_->IntAt(c[kParKmenove]);
  // Kind 1 of numbering is kept as a negative number, so 125 of that kind becomes -125 and stays
  // apart from a plain 125.
  if (blocks_->IntAt(c[kParDruhCislovani]) == 1) parcis = -parcis;
  const int32_t parpod = blocks_->IntAt(c[kParPoddeleni]);
  Tgis_Parcela* parcel = RunParcel(parcis, parpod, blocks_->IntAt(c[kParKatuzePuv]));
  if (!parcel) return;
  const int32_t drupoz = blocks_->IntAt(c[kParDrupoz]);
  if (drupoz > 0) parcel->Kultura = drupoz;
  Tgis_ParcelaCast* part = PartReadAgain(parcel, blocks_->IntAt(c[kParDil]));
  // A part is made only when none of an earlier read can be taken up. New ones are remembered, so
  // that a later row with the same DIL_PARCELY does not take one for an old part.
  if (!part && (part = RunPart(parcel))) partsMade_.insert(part);
  if (!part) return;
  switch (blocks_->IntAt(c[kParZdpaze])) {
    case 4:
      parcel->PK = true;
      part->PKCIS = std::abs(parcis);
      part->PKPOD = parpod;
      break;
    case 6: part->GP = true; break;
    default: break;
  }
  // 12500 in the file becomes 1.25 in the model.
  const double vymera = blocks_->NumberAt(c[kParVymera]) / 10000.0;
  parcel->SetVymera(vymera);
  part->SetVymera(vymera);
  part->PK_Dil = blocks_->IntAt(c[kParDil]);
  // Holds the deed's identifier for the time being; Link puts the deed's own number in its place
  // once the deed is found.
  part->LVC = blocks_->IntAt(c[kParTel]);
  const std::string& id = blocks_->ValueAt(c[kParId]);
  // The entry is named by the registry's ID and holds the part, which keeps its own name. Texts,
  // regimes and boundary lines find the part through it.
  auto* entry = new TOwnerEntity();
  entry->SetName(id);
  entry->SetNextElement(part);
  index_->parEntries->AppendUnsorted(entry);
  index_->pars[id] = entry;
  index_->parTel.emplace_back(entry, blocks_->ValueAt(c[kParTel]));
}

// Looks for a part with this PK_Dil that was there before the run and has not yet been taken. Two
// rows with the same value thus take two different old parts, and a third finds null and gets a
// new one.
Tgis_ParcelaCast* TCreateParcelModelFromISKN::PartReadAgain(Tgis_Parcela* parcel, int32_t dil) {
  for (Tgis_ParcelaCast* part = parcel->FindParCastByPKDil(dil, false, false); part;
       part = parcel->FindNextParCastByPKDil(part, dil, false, false)) {
    // A failed insert means an earlier row of this run already took the part. Parts made in this
    // run are ruled out first and so never enter partsAgain_.
    if (partsMade_.contains(part) || !partsAgain_.insert(part).second) continue;
    // The old values are saved before anything is overwritten, so that undo can bring them back.
    undo_.partStates.push_back({ElementRef<TElement>(part), part->PKCIS, part->PKPOD, part->PK_Dil, part->LVC, part->GP,
                                part->GetVymera()});
    // The row says anew what its zone code sets.
    part->PKCIS = 0;
    part->PKPOD = 0;
    part->GP = false;
    return part;
  }
  return nullptr;
}

// A text element serves as the record: Text holds the owner's identifier, FontName the deed's,
// FontCode the denominator of the share and TextColor the type of right. Link reads them back by
// these meanings.
void TCreateParcelModelFromISKN::Ownership() {
  const auto& c = ColumnsOf(static_cast<int>(Block::VLA));
  auto* t = new TtmpText();
  t->SetName(blocks_->ValueAt(c[kVlaId]));
  t->Text = blocks_->ValueAt(c[kVlaOpsub]);
  t->FontName = blocks_->ValueAt(c[kVlaTel]);
  t->FontCode = blocks_->IntAt(c[kVlaJmenovatel]);
  // An unreadable type becomes 0, which is neither of the two types Link looks for.
  t->TextColor = IntOr(blocks_->ValueAt(c[kVlaTypprav]), 0);
  index_->vlaRecords->AppendUnsorted(t);
  index_->vlaByTel[t->FontName].push_back(t);
}

void TCreateParcelModelFromISKN::TitleDeed() {
  const auto& c = ColumnsOf(static_cast<int>(Block::TEL));
  const std::string& id = blocks_->ValueAt(c[kTelId]);
  TIntegerElement* tel = TIntegerElement::CreateNamed(id, blocks_->IntAt(c[kTelCislo]));
  index_->titleDeeds->AppendUnsorted(tel);
  index_->tels[id] = tel;
}

// Only rows of code 26 matter; Link marks the part of the named parcel as forest land. The element
// is named by the parcel's identifier, which may be read before or after this row.
void TCreateParcelModelFromISKN::Regime() {
  const auto& c = ColumnsOf(static_cast<int>(Block::RZO));
  if (blocks_->IntAt(c[kRzoKod]) != 26) return;
  Container("RZOs")->SetNextElement(TIntegerElement::CreateNamed(blocks_->ValueAt(c[kRzoPar]), 26));
}

// Without a list of owners to fill, the rows are skipped. The owner waits in OPSUBs, and Link
// moves it to the list only if a parcel part turns out to be his.
void TCreateParcelModelFromISKN::Owner() {
  if (!GetMajitele()) return;
  const auto& c = ColumnsOf(static_cast<int>(Block::OPSUB));
  auto* owner = new Tgis_Majitel();
  const std::string& id = blocks_->ValueAt(c[kOpsubId]);
  owner->SetCislo(id);
  owner->Jmeno = blocks_->TextAt(c[kOpsubJmeno]);
  owner->Prijmeni = blocks_->TextAt(c[kOpsubPrijmeni]);
  // A filled NAZEV takes the place of the first name.
  if (!blocks_->TextAt(c[kOpsubNazev]).empty()) owner->Jmeno = blocks_->TextAt(c[kOpsubNazev]);
  const std::string& domovni = blocks_->ValueAt(c[kOpsubDomovni]);
  const std::string& orientacni = blocks_->TextAt(c[kOpsubOrientacni]);
  // Numbers 12 and 3 give "12/3"; if only one of them is filled, it stands alone without the
  // slash.
  std::string house = domovni;
  if (!domovni.empty() && !orientacni.empty()) house = domovni + "/" + orientacni;
  else if (domovni.empty()) house = orientacni;
  // The pieces with one blank between them; a missing street leaves no
  // blank in front.
  std::string address = blocks_->TextAt(c[kOpsubUlice]);
  auto append = [&](const std::string& piece) {
    if (piece.empty()) return;
    if (!address.empty()) address += " ";
    address += piece;
  };
  append(house);
  append(blocks_->TextAt(c[kOpsubCastObce]));
  append(blocks_->TextAt(c[kOpsubObec]));
  append(blocks_->TextAt(c[kOpsubMestskaCast]));
  owner->Adresa = address;
  index_->owners->AppendUnsorted(owner);
  index_->opsubs[id] = owner;
}

// Names the cadastral area and keeps its code; with several rows the last code stays in KU_KOD.
void TCreateParcelModelFromISKN::CadastralArea() {
  auto* model = GetParcelModel() ? GetParcelModel()->As<Tgis_ParcelModel>() : nullptr;
  if (!model) return;
  const auto& c = ColumnsOf(static_cast<int>(Block::KATUZE));
  const int32_t kod = blocks_->IntAt(c[kKatuzeKod]);
  if (Tgis_Katastr* ku = RunKatastr(kod)) RenameKatastr(ku, blocks_->TextAt(c[kKatuzeNazev]));
  KU_KOD = kod;
}

void TCreateParcelModelFromISKN::MapText() {
  const auto& c = ColumnsOf(static_cast<int>(Block::OP));
  // Only parcel numbers: the type written as a quoted "PC".
  if (!blocks_->QuotedAt(c[kOpTyp]) || blocks_->ValueAt(c[kOpTyp]) != "PC") return;
  auto* t = new TtmpText();
  // The same swap of axes and signs as for the survey points, so that the texts fall among the
  // lines.
  t->SetX(-blocks_->NumberAt(c[kOpY]));
  t->SetY(-blocks_->NumberAt(c[kOpX]));
  t->Text = blocks_->TextAt(c[kOpText]);
  // Carries the parcel's identifier, by which Link hangs the parcel's part under this text.
  t->FontName = blocks_->ValueAt(c[kOpPar]);
  TextContainer()->SetNextElement(t);
}

void TCreateParcelModelFromISKN::BoundarySides() {
  const auto& c = ColumnsOf(static_cast<int>(Block::HP));
  // The identifiers are kept as texts because neither the line nor the parcels need exist yet.
  // BuildLines asks for them after reading, so HP rows may stand before or after the SBP rows.
  index_->hpParcels[blocks_->ValueAt(c[kHpId])] = {blocks_->ValueAt(c[kHpPar1]), blocks_->ValueAt(c[kHpPar2])};
}

// --- the map lines ---

bool TCreateParcelModelFromISKN::ArcThroughPoints(const TPointRec& p1, const TPointRec& p2, const TPointRec& p3,
                                                  std::vector<TPointRec>& out) {
  // Puts chords of the circle through the three points into the output and gives true. Where no
  // usable arc exists, the output is the three points themselves and the result false.
  out.clear();
  auto straight = [&] {
    out = {p1, p2, p3};
    return false;
  };
  // The middle point must lie off the chord by more than the coordinates'
  // precision, and between the ends along it: three points in a line, or
  // one beyond an end, make no arc through them in their order but a circle
  // of kilometres around the other way.
  const double cx13 = p3.X - p1.X, cy13 = p3.Y - p1.Y;
  const double chord2 = cx13 * cx13 + cy13 * cy13;
  // Written as a negation so that a value that is not a number is also caught; a first point equal
  // to the third has no chord to measure against.
  if (!(chord2 > 0)) return straight();
  // With points (0,0), (5,2) and (10,0), along is 50/100 = 0.5 and off is 20/10 = 2, so an arc is
  // made. A middle point at (12,2) has along 1.2 and goes straight.
  const double along = ((p2.X - p1.X) * cx13 + (p2.Y - p1.Y) * cy13) / chord2;
  const double off = std::fabs((p2.X - p1.X) * cy13 - (p2.Y - p1.Y) * cx13) / std::sqrt(chord2);
  if (!(along > 0 && along < 1) || !(off > kCoordinatePrecision)) return straight();
  // The centre lies where the perpendiculars through the middles of the two chords cross.
  TPointRec m1{(p1.X + p2.X) / 2, (p1.Y + p2.Y) / 2}, m2{(p2.X + p3.X) / 2, (p2.Y + p3.Y) / 2};
  double d = 0, a1 = 0, a2 = 0;
  PolarDiff(p1, p2, d, a1);
  PolarDiff(p2, p3, d, a2);
  TPointRec q1, q2;
  // The distance of 10 only gives the perpendicular a direction; its length has no bearing on the
  // centre.
  PolarPoint(m1, q1, a1 + kPi / 2, 10);
  PolarPoint(m2, q2, a2 + kPi / 2, 10);
  double cx = 0, cy = 0;
  bool parallel = false, in1 = false, in2 = false;
  // The crossing counts wherever it lies on the two lines; whether it falls within the short
  // segments, told by in1 and in2, is not asked.
  SegmentsIntersection(m1.X, m1.Y, q1.X, q1.Y, m2.X, m2.Y, q2.X, q2.Y, cx, cy, parallel, in1, in2);
  if (parallel || !std::isfinite(cx) || !std::isfinite(cy)) return straight();
  const double r = Distance(cx, cy, p3.X, p3.Y);
  if (!std::isfinite(r) || r <= 0) return straight();
  auto angle = [&](const TPointRec& p) { return NormalizeAngleReal6(std::atan2(p.Y - cy, p.X - cx)); };
  double t1 = angle(p1), t2 = angle(p2), t3 = angle(p3);
  // Counterclockwise from the first to the third must pass the second.
  auto ccw = [](double from, double to) { return to >= from ? to - from : to - from + kTwoPi; };
  // The arc is always run counterclockwise. For points at 90, 45 and 0 degrees the way to the
  // second is 315 and to the third 270, so the ends are swapped and the arc goes from 0 to 90,
  // from the third point to the first.
  if (ccw(t1, t2) > ccw(t1, t3)) std::swap(t1, t3);
  // An arc across zero gets an end above the full circle, such as 350 to 370 degrees, so that the
  // loop can count upwards.
  if (t3 < t1) t3 += kTwoPi;
  // A chord over the angle 2*arccos((r-d)/r) leaves the circle by d at its middle. With r = 20 and
  // d = 0.1 the step is about 0.2 radians, and a half circle takes 16 chords.
  double step = 2 * ArcCos((r - kArcDeviation) / r);
  const double sweep = t3 - t1;
  // For a huge radius the quotient rounds to 1 and the step to 0, which would never end the loop.
  // Such a step, or one giving too many chords, is replaced by an even division.
  if (!(step > 0) || sweep / step > kMaxArcChords) step = sweep / kMaxArcChords;
  auto at = [&](double t) { return TPointRec{cx + r * std::cos(t), cy + r * std::sin(t)}; };
  out.push_back(at(t1));
  if (step > 0)
    for (double t = t1 + step; t < t3; t += step) out.push_back(at(t));
  // Added apart from the loop, since the steps seldom meet the end exactly; the last chord is
  // shorter.
  out.push_back(at(t3));
  return true;
}

// Draws one line for each sequence with two or more entries. With kindRule the line is closed by
// the base class's rule and noted for the parcels on its sides; otherwise it goes to the target
// with the given group, colour and symbol.
void TCreateParcelModelFromISKN::BuildLines(TEntity* sequences, const char* shortName, TEntity* target,
                                            bool kindRule, int32_t group, int32_t colour, int32_t symbol) {
  if (!sequences) return;
  const int32_t self = HandleOf(this);
  SetProgress(0);
  SetProgressMax(std::max(sequences->GetLastIndex(), 0));
  ProgressText(std::string(shortName) + " -> LIN");
  std::vector<TPointRec> arc;
  const std::vector<TElement*> list = sequences->Children();
  for (size_t i = 0; i < list.size(); ++i) {
    if (i % 100 == 0) {
      SetProgress(static_cast<int32_t>(i));
      MessagePump().ProcessMessages();
      if (ElementByHandle(self) != this) return;
    }
    auto* seq = list[i]->As<THPEntity>();
    if (!seq || seq->GetCount() < 2) continue;
    // Must come before any point is taken: the arc uses the entries 0, 1 and 2 as start, middle
    // and end, and the other lines follow the order of entries.
    seq->SortByNumber();
    StartLine();
    // An entry that has lost its point gives null and is passed over.
    auto pointOf = [](TElement* entry) -> TPointElement* {
      TEntity* e = entry ? entry->AsEntity() : nullptr;
      return e && e->GetCount() > 0 ? e->GetElement(0)->As<TPointElement>() : nullptr;
    };
    // Kind 16 is an arc given by three points; entries beyond the third are not used.
    if (seq->Parametr == 16) {
      if (seq->GetCount() >= 3) {
        TPointElement* a = pointOf(seq->GetElement(0));
        TPointElement* b = pointOf(seq->GetElement(1));
        TPointElement* c = pointOf(seq->GetElement(2));
        if (a && b && c) {
          // The output is drawn in both cases; a false result only adds to the count that
          // AfterRead reports.
          if (!ArcThroughPoints({a->GetX(), a->GetY()}, {b->GetX(), b->GetY()}, {c->GetX(), c->GetY()}, arc))
            ++straightArcs_;
          for (const TPointRec& p : arc) AddVertex(p.X, p.Y);
        }
      }
    } else {
      for (TElement* entry : seq->Children()) {
        TPointElement* p = pointOf(entry);
        if (!p) continue;
        AddVertex(p->GetX(), p->GetY());
        // The line ends up with the code of its last point, and must have it before it is closed
        // below.
        accuracy_ = static_cast<int32_t>(std::lround(p->Angle));
      }
    }
    if (kindRule) {
      // The line of a boundary serves the parcels it names where no map
      // text finds their areas.
      if (TElement* line = CloseLine())
        if (const auto* sides = index_->hpParcels.Find(seq->GetName()))
          for (const std::string* par : {&sides->first, &sides->second})
            if (!par->empty()) index_->parcelLines[*par].emplace_back(line);
    } else {
      CloseLineInto(target, group, colour, symbol);
    }
  }
}

// Runs once the rows are in: sorts the containers, then draws the boundaries and after them the
// other two kinds. The arcs drawn straight are counted over the three passes and reported in one
// warning.
void TCreateParcelModelFromISKN::AfterRead() {
  if (!index_) return;
  const int32_t self = HandleOf(this);
  straightArcs_ = 0;
  for (const char* n : kSortedNames)
    if (auto* c = Container(n) ? Container(n)->As<TSortedEntity>() : nullptr) c->Sort();
  BuildLines(Container("HPs"), "HP", GetLIN_PAR() ? GetLIN_PAR()->AsEntity() : nullptr, true, 0, 0, 0);
  if (ElementByHandle(self) != this) return;
  // Without this layer BoundaryPoint has gathered no OB or DPM sequences, so the two passes below
  // find nothing to draw.
  TEntity* slu = GetLIN_PARSLU() ? GetLIN_PARSLU()->AsEntity() : nullptr;
  BuildLines(Container("DPMs"), "DPM", slu, false, Lin_DPMGroup, Lin_DPMColor, Lin_DPMSymbol);
  if (ElementByHandle(self) != this) return;
  BuildLines(Container("OBs"), "OB", slu, false, Lin_BudovaGroup, Lin_BudovaColor, Lin_BudovaSymbol);
  if (ElementByHandle(self) != this) return;
  if (straightArcs_ > 0)
    Report(StraightArcsNote(source_, straightArcs_), MsgKind::Warning);
}

// One arc reads "1 oblouk zadaný", three "3 oblouky zadané", five "5 oblouků zadaných"; the verbs
// later in the sentence follow the same choice, and 0 would take the form of five.
std::string StraightArcsNote(const std::string& source, int32_t count) {
  // Czech counts: one, two to four, and five or more take different forms.
  const bool one = count == 1, few = count >= 2 && count <= 4;
  return fmt::format("{}: {} {} třemi body {} kružnici procházející body v jejich pořadí (body leží v přímce nebo "
                     "prostřední bod leží za koncem); {} jako {}.",
                     source, count, one ? "oblouk zadaný" : few ? "oblouky zadané" : "oblouků zadaných",
                     few ? "nemají" : "nemá", one ? "je načten" : few ? "jsou načteny" : "je načteno",
                     one ? "přímá linie" : "přímé linie");
}

// --- linking the registry ---

void TCreateParcelModelFromISKN::Link() {
  if (Test || !index_) return;
  TEntity* pars = Container("PARs");
  // NoPar stays set when the file brought no parcels, and there is then nothing to link.
  NoPar = !pars || pars->IsEmpty();
  if (NoPar) return;
  // An entry of PARs holds its part as the first child; null comes back for a missing entry or one
  // that lost its part.
  auto partOf = [](TElement* entry) -> Tgis_ParcelaCast* {
    TEntity* e = entry ? entry->AsEntity() : nullptr;
    return e && e->GetCount() > 0 ? e->GetElement(0)->As<Tgis_ParcelaCast>() : nullptr;
  };
  auto find = [](IdIndex<TElement*>& map, const std::string& key) -> TElement* {
    TElement** found = map.Find(key);
    return found ? *found : nullptr;
  };
  // 1. ownership records hold their title deed and owner
  if (TEntity* vlas = Container("VLAs")) {
    for (TElement* e : vlas->Children()) {
      auto* vla = e->As<TtmpText>();
      if (!vla) continue;
      // A record naming a deed or owner the file does not have is left without that child.
      if (TElement* tel = find(index_->tels, vla->FontName)) vla->SetNextElement(tel);
      if (TElement* owner = find(index_->opsubs, vla->Text)) vla->SetNextElement(owner);
    }
  }
  // 2. map texts hold the part of their parcel
  if (TEntity* texts = GetTexts()) {
    for (TElement* e : texts->Children()) {
      auto* t = e->As<TtmpText>();
      if (!t) continue;
      // AddParcelPart looks for the part among the children of the text, so texts have to be
      // linked before areas are given out by them.
      if (Tgis_ParcelaCast* part = partOf(find(index_->pars, t->FontName))) t->SetNextElement(part);
    }
  }
  // 3. land designated for forest functions
  if (TEntity* rzos = Container("RZOs")) {
    for (TElement* e : rzos->Children()) {
      if (Tgis_ParcelaCast* part = partOf(find(index_->pars, e->GetName()))) {
        part->SetPUPFL(true);
        part->PUPFLc = true;
      }
    }
  }
  // 4. title deeds and owners of the parts
  Tgis_Majitele* majitele = GetMajitele();
  // The reference gives null for an entry that has been freed, and partOf passes that on.
  for (auto& [ref, telId] : index_->parTel) {
    Tgis_ParcelaCast* part = partOf(ref.get());
    if (!part) continue;
    auto* tel = find(index_->tels, telId) ? find(index_->tels, telId)->As<TIntegerElement>() : nullptr;
    if (!tel) continue;
    // Replaces the identifier that Parcel put there with the number of the deed.
    part->LVC = tel->GetAsInteger();
    part->SetLV(tel->GetAsInteger());
    const std::vector<TtmpText*>* owners = index_->vlaByTel.Find(telId);
    if (!owners || owners->empty()) continue;
    // The first record of the deed decides, unless it is of type 30: then the first later one of
    // type 92 is taken if there is one. Types 30, 28, 92 choose the third, types 28, 92 the first.
    TtmpText* chosen = owners->front();
    if (chosen->TextColor == 30) {
      for (size_t i = 1; i < owners->size(); ++i) {
        if ((*owners)[i]->TextColor == 92) {
          chosen = (*owners)[i];
          break;
        }
      }
    }
    part->SuperID = chosen->FontCode;
    auto* owner = find(index_->opsubs, chosen->Text) ? find(index_->opsubs, chosen->Text)->As<Tgis_Majitel>() : nullptr;
    if (!owner) continue;
    // An owner the list holds from an earlier read takes the register's
    // values and stays the one owner of that number.
    if (Tgis_Majitel* there = majitele ? majitele->FindMajitel(owner->Cislo) : nullptr; there && there != owner) {
      there->Jmeno = owner->Jmeno;
      there->Prijmeni = owner->Prijmeni;
      there->Adresa = owner->Adresa;
      owner = there;
    }
    part->SetMajitel(owner);
    // Owners reach the list only here, so those no part names stay behind in OPSUBs. The test
    // keeps an owner of several parts from being added twice.
    if (majitele && !owner->IsOwnedBy(majitele)) majitele->SetNextElement(owner);
  }
  if (auto* slu = GetLIN_PARSLU() ? GetLIN_PARSLU()->As<TRectEntity>() : nullptr) slu->ExtendByChildren();
}

void TCreateParcelModelFromISKN::CreateParcels() {
  // The base class goes first and gives areas by the map texts; the rest of the method serves only
  // the parts still without one.
  TCreateParcelModelFromDKM::CreateParcels();
  if (Test || !index_) return;
  const int32_t self = HandleOf(this);
  TEntity* pars = Container("PARs");
  if (!pars) return;
  // A parcel no map text found takes the area its boundary lines close,
  // the lines that name it on one of their sides; with enclaves there are
  // several, and the parcel is the largest, the enclaves its holes.
  const std::vector<TElement*> entries = pars->Children();
  for (TElement* entry : entries) {
    TEntity* e = entry ? entry->AsEntity() : nullptr;
    auto* part = e && e->GetCount() > 0 ? e->GetElement(0)->As<Tgis_ParcelaCast>() : nullptr;
    if (!part || part->GetGeometry()) continue;
    // Entries are named by the parcel's ID, the same key under which BuildLines noted the lines.
    auto* lines = index_->parcelLines.Find(entry->GetName());
    if (!lines || lines->empty()) continue;
    // Holds this parcel's lines together as input for the area builder, and is given up at the end
    // of each turn.
    Owned<TRectEntity> scratch(new TRectEntity());
    for (const ElementRef<TElement>& line : *lines)
      if (TElement* l = line.get()) scratch->SetNextElement(l);
    scratch->ExtendByChildren();
    TElement* built = nullptr;
    {
      // The builder lives only within this block and is gone before the scratch is emptied; its
      // output is used further on.
      Owned<TAreasFromClearLines> builder(new TAreasFromClearLines());
      builder->SetInput(scratch.get());
      builder->DoIt();
      built = builder->GetOutput();
    }
    // Backwards, because each removal shifts the elements behind it. The lines belong to the map
    // and are only let go here.
    for (int i = scratch->GetLastIndex(); i >= 0; --i) scratch->SetElementToRemove(scratch->GetElement(i));
    // If the tool went away during the building, nobody is left to take the areas, so they are
    // freed here.
    if (ElementByHandle(self) != this) {
      if (built) built->Free();
      return;
    }
    TEntity* areas = built ? built->AsEntity() : nullptr;
    if (!areas) {
      if (built) built->Free();
      continue;
    }
    // Sizes are compared without their sign, so of 500, -1200 and 80 the second is chosen. Areas
    // marked as holes do not compete.
    TAreaElement* largest = nullptr;
    for (TElement* a : areas->Children())
      if (auto* area = a ? a->As<TAreaElement>() : nullptr; area && !area->GetIsHole())
        if (!largest || std::fabs(area->GetArea()) > std::fabs(largest->GetArea())) largest = area;
    // The built areas stay with the tool, as those the map texts took do.
    SetNextElement(areas);
    if (largest) GiveArea(part, largest);
  }
  if (auto* are = GetARE_PAR() ? GetARE_PAR()->As<TRectEntity>() : nullptr) are->ExtendByChildren();
  // Comes after the areas are given, since the boxes are reckoned from them, and the count of
  // parts without an area below likewise.
  FitParcelBoxes();
  TellParcelsWithoutArea();
}

// Brings the bounding boxes up to date from the parcels towards the model, after their parts have
// received areas.
void TCreateParcelModelFromISKN::FitParcelBoxes() {
  TEntity* pars = Container("PARs");
  TElement* model = GetParcelModel();
  if (!pars || !model) return;
  std::vector<TElement*> level;
  // An element enters a level once only: a holder of 300 parcels is fitted once, not 300 times,
  // and the climb is bound to end.
  std::unordered_set<const TElement*> seen;
  for (TElement* entry : pars->Children()) {
    TEntity* e = entry ? entry->AsEntity() : nullptr;
    auto* part = e && e->GetCount() > 0 ? e->GetElement(0)->As<Tgis_ParcelaCast>() : nullptr;
    Tgis_Parcela* parcel = part ? part->GetParcela() : nullptr;
    if (parcel && seen.insert(parcel).second) level.push_back(parcel);
  }
  // Upwards a level at a time, so that a holder is fitted after what it
  // holds; the model itself is not walked past.
  while (!level.empty()) {
    std::vector<TElement*> next;
    for (TElement* e : level) {
      if (auto* box = e->As<TRectEntity>()) box->RecalculateBounds();
      // An element may have several owners, and each is tested by itself.
      for (int i = 0; i < e->GetOwnersCount(); ++i) {
        TElement* owner = e->GetOwner(i);
        if (!owner || owner == model || !seen.insert(owner).second) continue;
        // Only what the model holds, not an owner's list or a layer.
        if (owner->FindUpByClass(Tgis_ParcelModel::StaticClass()) == model) next.push_back(owner);
      }
    }
    level = std::move(next);
  }
}

// Counts the parts left without geometry afresh and names the first 20 of them. With 23 the
// message gives the number 23, twenty names and an ellipsis.
void TCreateParcelModelFromISKN::TellParcelsWithoutArea() {
  TXNogeom = 0;
  TEntity* pars = Container("PARs");
  if (!pars) return;
  // A file cut short, or a register without its map, leaves parcels the
  // map does not show: the user learns which.
  constexpr int32_t kNamed = 20;
  std::string names;
  for (TElement* entry : pars->Children()) {
    TEntity* e = entry ? entry->AsEntity() : nullptr;
    auto* part = e && e->GetCount() > 0 ? e->GetElement(0)->As<Tgis_ParcelaCast>() : nullptr;
    if (!part || part->GetGeometry()) continue;
    if (++TXNogeom <= kNamed) names += (names.empty() ? "" : ", ") + part->GetName();
  }
  if (TXNogeom == 0) return;
  PostText(this, MessageCode::ProtocolText,
           fmt::format("{}: parcel bez geometrie {}: {}{}", source_, TXNogeom, names, TXNogeom > kNamed ? ", …" : ""));
}

// The part linked to the current text comes before the number written in it, which may be
// ambiguous. A text without a linked part is counted in TXNopar and left to the base class, which
// goes by the number.
void TCreateParcelModelFromISKN::AddParcelPart(const std::string& text, int32_t parcis, int32_t parpod,
                                               TAreaElement* area) {
  TtmpText* t = CurrentText();
  TEntity* te = t ? t->AsEntity() : nullptr;
  Tgis_ParcelaCast* part = nullptr;
  if (te)
    for (TElement* e : te->Children())
      if ((part = e ? e->As<Tgis_ParcelaCast>() : nullptr)) break;
  if (!part) {
    ++TXNopar;
    TCreateParcelModelFromDKM::AddParcelPart(text, parcis, parpod, area);
    return;
  }
  GiveArea(part, area);
}

// For a part taken up again, the first area of the run replaces the old geometry and further ones
// are added to it. For a new part each area is simply added.
void TCreateParcelModelFromISKN::GiveArea(Tgis_ParcelaCast* part, TAreaElement* area) {
  // The area an earlier read gave the part goes, the lines it was built
  // from being the ones read now; one of the same vertices stays as it is.
  if (partsAgain_.contains(part) && partsNewArea_.insert(part).second) {
    // An equal area is dropped by clearing the pointer, so the old geometry stays and nothing is
    // added below.
    auto* old = part->GetGeometry() ? part->GetGeometry()->As<TAreaElement>() : nullptr;
    if (old && AreaVertices(old) == AreaVertices(area)) area = nullptr;
    else part->SetGeometry(nullptr);
  }
  if (area) part->SetNextGeometry(area);
  part->Barva = Are_ParcelaColor;
  part->Znacka = 1;
  part->ParZar = true;
  TEntity* are = GetARE_PAR() ? GetARE_PAR()->AsEntity() : nullptr;
  // A part may get several areas but is entered in the layer once.
  if (are && !part->IsOwnedBy(are)) are->SetNextElement(part);
}

// May be called repeatedly; only the first call registers. The module of the base class comes
// first, since the tool here is derived from its class.
void RegisterCadastreIsknModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterCadastreDkmModule();
  RegisterElementClass(THPEntity::StaticClass());
  RegisterElementClass(TCreateParcelModelFromISKN::StaticClass());
}

}  // namespace sulka
