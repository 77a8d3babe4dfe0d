/*
 * Turns the record files of a block folder into layers of elements: points, lines, line symbols,
 * areas and texts. A layer read loads its files, starts with BeginRecords, runs over the records
 * from 1 upwards with a Step for each, and ends with EndRecords, which gives up the layer if the
 * reader or the register was freed meanwhile. Points, lines, areas and texts are filed in the
 * block's register by letter and record number, so a later read hands out the same element again.
 * Areas have no coordinates of their own: their outlines come from walking the node links of the
 * lines, so lines and coordinates are loaded first. SetBlockName has to come before a read, since
 * INFO.TXT decides the coordinate system and the code page.
 */
#include "exchange/block/blockreader.h"

#include "core/elements/owned.h"
#include "core/walk/scriptcompilers.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "core/base/fileio.h"
#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/walk/operator.h"
#include "exchange/block/blockelements.h"
#include "geometry/coordinate.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/wcs.h"
#include "platform/ui.h"

namespace sulka {

namespace {
const char* const kUnit = "C_MavelReader";
// The longest ring accepted, in line sides. Walk gives up after this many steps, and FindFirstLine
// treats a longer cycle as no ring, so the two agree on what can be built.
constexpr int kMaxWalkSteps = 10000;
constexpr double kBlockReadPi = 3.14159265358979323846;

std::string FileIn(const std::string& dir, const char* name) {
  std::string d = dir;
  AddBackslash(d);
  return ResolvePath(d + name);
}

// Gives the index into KindFilter::Lists for a register letter. Other letters give -1, which has
// to be tested before the result is used as an index.
int LetterSlot(char letter) {
  switch (letter) {
    case 'B':
      return 0;
    case 'L':
      return 1;
    case 'P':
      return 2;
    case 'T':
      return 3;
    default:
      return -1;
  }
}
}  // namespace

SULKA_DEFINE_CLASS(TMaveLBlokReader, kUnit) {
  using C = TMaveLBlokReader;
  b.String<&C::GetBlockName, &C::SetBlockName>("BlockName");
  b.Float<&C::MinSize, &C::MinSize>("MinSize");
  b.String<&C::GetCondition, &C::SetCondition>("Condition");
  b.Integer<&C::GetBarva, &C::SetBarva>("Barva", OrdType::SWord).Never();
  b.Integer<&C::GetZnacka, &C::SetZnacka>("Znacka", OrdType::SWord).Never();
  b.Enum<&C::GetCodePage>("CodePage", EnumType{"TCodePage", {"cpIBM", "cpLatin2", "cpKamenickych", "cpWindows"}})
      .Never();
  b.Boolean<&C::ReadAreaAsBoundary, &C::ReadAreaAsBoundary>("ReadAreaAsBoundary");
}

SULKA_DEFINE_CLASS(TImportSource, kUnit) {}
SULKA_DEFINE_CLASS(TImportSourceNode, kUnit) {
  b.String<&TImportSourceNode::GetPath, &TImportSourceNode::SetPath>("Path");
}
SULKA_DEFINE_CLASS(TMaveLImportBlocks, kUnit) {}
SULKA_DEFINE_CLASS(TMaveLImportRasters, kUnit) {}
SULKA_DEFINE_CLASS(TMaveLImportLibraries, kUnit) {}
SULKA_DEFINE_CLASS(TMaveLImportSource, kUnit) {
  using C = TMaveLImportSource;
  b.String<&C::GetEmpty, &C::SetNewBlock>("NewBlock").Never();
  b.String<&C::GetEmpty, &C::SetNewRaster>("NewRaster").Never();
  b.String<&C::GetEmpty, &C::SetNewLibrary>("NewLibrary").Never();
}

// RegisterBlockFormat calls this behind its own once-only flag; there is no guard here against a
// second call.
void RegisterImportSourceClasses() {
  RegisterElementClass(TImportSource::StaticClass());
  RegisterElementClass(TImportSourceNode::StaticClass());
  RegisterElementClass(TMaveLImportSource::StaticClass());
  RegisterElementClass(TMaveLImportBlocks::StaticClass());
  RegisterElementClass(TMaveLImportRasters::StaticClass());
  RegisterElementClass(TMaveLImportLibraries::StaticClass());
}

void TImportSource::AddSource(std::string_view text) {
  // An empty text adds no node, so clearing the property that leads here leaves the list as it is.
  if (text.empty()) return;
  auto* node = new TImportSourceNode();
  node->SetPath(std::string(text));
  SetNextElement(node);
}

// ---------------------------------------------------------------------------
// Files, block information

void BlockFileData::Load(const std::string& path, int recordSize) {
  // Three outcomes are kept apart. Nothing at the path leaves both present_ and unreadable_ false
  // with a count of 0, which the layer reads turn into an empty layer. Something there that is no
  // regular file or cannot be read sets unreadable_, which makes them fail. Otherwise present_ is
  // set. All fields are reset first, so an object can be loaded again.
  path_ = path;
  recordSize_ = recordSize;
  bytes_.clear();
  count_ = 0;
  truncated_ = false;
  present_ = false;
  unreadable_ = false;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  if (!std::filesystem::is_regular_file(path, ec) || !ReadFileBytes(path, bytes_)) {
    bytes_.clear();
    unreadable_ = true;
    return;
  }
  present_ = true;
  // An incomplete record at the end is not counted, only noted. With 103-byte records a file of
  // 250 bytes gives a count of 2, and the 44 bytes left over set truncated_.
  count_ = static_cast<int>(bytes_.size() / size_t(recordSize));
  truncated_ = bytes_.size() % size_t(recordSize) != 0;
}

// The view points into bytes_ and holds only until the next Load or the end of this object, so
// callers decode it at once. An index outside the file throws BlockFormatError; callers that want
// to go on with the next record check the range themselves first.
std::span<const uint8_t> BlockFileData::Record(int index) const {
  if (index < 0 || index >= count_)
    throw BlockFormatError(fmt::format("{}: záznam {} je mimo soubor ({} záznamů)", path_, index, count_));
  return {reinterpret_cast<const uint8_t*>(bytes_.data()) + size_t(index) * size_t(recordSize_),
          size_t(recordSize_)};
}

BlockInfo ReadBlockInfo(const std::string& dir) {
  std::string text;
  // Without a readable INFO.TXT the defaults of BlockInfo apply: S-JTSK, code page cpIBM and no
  // rectangle.
  if (!ReadRegularFile(FileIn(dir, "INFO.TXT"), text, kMaxSideFileBytes)) return {};
  return BlockInfo::Parse(text);
}

std::optional<std::array<double, 4>> BlockModelRect(const std::string& dir) {
  const BlockInfo info = ReadBlockInfo(dir);
  if (!info.HasRect()) return std::nullopt;
  // The rectangle goes through the block's own system, as every coordinate.
  double x1, y1, z, x2, y2;
  if (info.GaussKruger) {
    x1 = info.Rect[0], y1 = info.Rect[1], x2 = info.Rect[2], y2 = info.Rect[3];
  } else {
    x1 = -info.Rect[0], y1 = -info.Rect[1], x2 = -info.Rect[2], y2 = -info.Rect[3];
  }
  (void)z;
  // Changing the signs swaps minimum and maximum: first coordinates 600000 and 610000 become
  // -600000 and -610000. The corners are therefore sorted again, and the result is minimum x,
  // minimum y, maximum x, maximum y.
  return std::array<double, 4>{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

bool BlockIntersectsRect(const std::string& dir, double minX, double minY, double maxX, double maxY) {
  const auto r = BlockModelRect(dir);
  // A block that gives no rectangle counts as meeting the window, since nothing shows that it lies
  // outside. Rectangles that only touch at an edge meet as well.
  if (!r) return true;
  return (*r)[0] <= maxX && (*r)[2] >= minX && (*r)[1] <= maxY && (*r)[3] >= minY;
}

// ---------------------------------------------------------------------------
// Kind filter

bool KindFilter::Passes(char letter, const TElement* feature) const {
  const int slot = LetterSlot(letter);
  int32_t value = 0;
  // A feature without the property, or with a value that is no integer, passes only an excluding
  // filter. This comes before the look at the lists, so it holds for letters without a list too.
  if (!feature || !TryStrToInt(feature->GetPropertyText(PropName), value)) return Exclude;
  if (slot < 0 || !Lists[size_t(slot)]) return true;
  const auto& list = *Lists[size_t(slot)];
  const bool in = std::find(list.begin(), list.end(), value) != list.end();
  // With the list 5, 7 and Exclude false, a value of 5 passes and 6 does not; with Exclude true it
  // is the other way round.
  return in ? !Exclude : Exclude;
}

// Picks the integers out of the value: a '-' or a digit starts a number, and other characters only
// separate. "5, 7;12" gives 5, 7 and 12, while "3-5" gives 3 and -5, not a range. Pieces
// TryStrToInt refuses are left out, and a value without any number gives no filter.
std::optional<KindFilter> KindFilter::FromItem(std::string_view layerType, std::string_view name,
                                               std::string_view value) {
  if (name.empty() || (name[0] != '!' && name[0] != '-')) return std::nullopt;
  std::vector<int32_t> numbers;
  size_t i = 0;
  while (i < value.size()) {
    if (value[i] == '-' || (value[i] >= '0' && value[i] <= '9')) {
      size_t j = i + 1;
      while (j < value.size() && value[j] >= '0' && value[j] <= '9') ++j;
      int32_t n = 0;
      if (TryStrToInt(value.substr(i, j - i), n)) numbers.push_back(n);
      i = j;
    } else {
      ++i;
    }
  }
  if (numbers.empty()) return std::nullopt;
  KindFilter f;
  f.Exclude = name[0] == '-';
  f.PropName = UpperCase(name.substr(1));
  const std::string type = UpperCase(layerType);
  const char letter = type == "ARE" ? 'P' : type == "PNT" ? 'B' : type == "LIN" ? 'L' : type == "TXT" ? 'T' : ' ';
  if (const int slot = LetterSlot(letter); slot >= 0) f.Lists[size_t(slot)] = numbers;
  return f;
}

// ---------------------------------------------------------------------------
// The reader

void TMaveLBlokReader::Destroying() {
  // The coordinate system was made by GetWCS for this reader, so it goes with the reader, before
  // the base class takes down the rest.
  if (TWCS* w = wcs_.get()) w->Free();
  TSourceReader::Destroying();
}

void TMaveLBlokReader::SetBlockName(const std::string& dir) {
  // Drops everything that was derived from the previous folder: block information, coordinate
  // system, register, loaded files, vertex claims and the index of area sides. The cut rectangle,
  // filter, condition and overrides are not touched here and go on to the next block.
  blockName_ = dir;
  info_ = ReadBlockInfo(dir);
  // GetWCS asks wcs_ again later and counts on it being null after this Free. It then makes the
  // system that fits the new INFO.TXT.
  if (TWCS* w = wcs_.get()) w->Free();
  ForgetSourceRegister();
  // An empty lin_ is what makes LoadLinesAndCoords read the files again; as long as it is set, the
  // old lines are used.
  lin_.reset();
  sidesIndexed_ = false;
  sidesOfArea_.clear();
  claimedVertices_.clear();
  crd_.reset();
  are_.reset();
}

void TMaveLBlokReader::SetCondition(const std::string& text) {
  condition_ = text;
  ForgetCondition();
}

TWCS* TMaveLBlokReader::GetWCS() {
  if (!wcs_.get()) {
    // Made at first use and kept until the next SetBlockName, so every coordinate of a block goes
    // through one system.
    TWCS* w = info_.GaussKruger ? static_cast<TWCS*>(new TGauss_Kruger()) : static_cast<TWCS*>(new TJTSK());
    wcs_ = w;
  }
  return wcs_.get();
}

void TMaveLBlokReader::SetAtProperties(const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    const size_t eq = item.find('=');
    // An item has the form "@Name=Value" and is split at its first '=', so the value may hold
    // further ones. "@Barva=3" sets the property Barva to 3. Other items are passed over.
    if (item.empty() || item[0] != '@' || eq == std::string::npos) continue;
    SetPropertyText(item.substr(1, eq - 1), item.substr(eq + 1));
  }
}

namespace {
// A reader freed by the messages its read lets in gives no layer: the one
// begun goes, with what was read into it.
template <class C>
C* AbandonedBlockLayer(C* layer) {
  layer->Free();
  return nullptr;
}
}  // namespace

bool TMaveLBlokReader::BeginRecords(const std::string& file, int count, bool files) {
  // Progress is shown about forty times in a read, but at least 50 records apart: 10000 records
  // give a step of 250, and 1000 records give 50 instead of 25.
  progressStep_ = std::max(50, count / 40);
  StartProgress(ClassName() + " (" + file + ") ", 0, count);
  // StartProgress may let messages in, and one of them may free the reader. On false the caller
  // must give up its layer and read nothing.
  if (IsBeingFreed()) return false;
  // Taken after the start's messages: a register they freed is made again
  // before anything is filed in it.
  filing_ = files ? GetRegister() : nullptr;
  // A read that files nothing passes files as false; the loss of the register then does not matter
  // to it.
  files_ = files;
  return true;
}

bool TMaveLBlokReader::Step(int index) {
  // Messages are let in only at multiples of progressStep_. A false return means that the reader
  // or the register was freed by one of them, so the loop must stop before it touches the register
  // pointer it holds.
  if (index % progressStep_ != 0) return true;
  SetProgress(index);
  MessagePump().ProcessMessages();
  return !IsBeingFreed() && !RegisterFreed();
}

// filing_ is taken in BeginRecords and reads as null once that register is freed, even if
// GetRegister has made another one since.
bool TMaveLBlokReader::RegisterFreed() const { return files_ && !filing_.get(); }

// Closes a read in any case: after the last record, after a stop by Step and after a caught
// exception. It hands back the layer, or frees it and returns null. The reader is tested first,
// because a reader that is being freed should neither end its progress nor report.
template <class C>
C* TMaveLBlokReader::EndRecords(C* layer) {
  // Freed by the messages of a step: nothing read is handed on.
  if (IsBeingFreed()) return AbandonedBlockLayer(layer);
  EndProgress();
  // The features read so far went with the register: the layer would hold
  // features no register knows.
  if (RegisterFreed()) {
    Report(fmt::format("Blok {}: registr bloku byl během čtení uvolněn, vrstva se nenačetla", blockName_));
    return AbandonedBlockLayer(layer);
  }
  return layer;
}

void TMaveLBlokReader::Report(const std::string& text) {
  diagnostics_.Damaged(text);
  // Marks the read as damaged without stopping it. Each layer read sets Error back to 0 at its
  // start, so it has to be looked at before the next read.
  Error = 1;
}

TBlockRegister* TMaveLBlokReader::GetRegister() {
  // Looked up by block name at each call and not kept, so that a register freed in between is not
  // used by mistake.
  return SourceRegister(blockName_, TMavelBlockRegister::StaticClass());
}

bool TMaveLBlokReader::PassesCondition(TElement* e) {
  return TSourceReader::PassesCondition(e, condition_, diagnostics_);
}

void TMaveLBlokReader::ToModel(const FilePair& p, double& x, double& y) {
  // Every coordinate of the block takes this way, whichever system it has. Block records carry no
  // height, so 0 goes in and the resulting z is dropped.
  double z = 0;
  GetWCS()->ToModel(p.First, p.Second, 0, x, y, z);
}

// Tests the box stored in a record, so that a record outside the cut is dropped before any
// geometry is built. The conversion can turn a maximum corner into a minimum one, hence the
// sorting of both pairs. Boxes that only touch the cut are kept.
bool TMaveLBlokReader::InCutRect(const FileBox& box) {
  if (!cut_) return true;
  double x1, y1, x2, y2;
  ToModel(box.MaxCorner, x1, y1);
  ToModel(box.MinCorner, x2, y2);
  const auto& c = *cut_;
  return std::min(x1, x2) <= c[2] && std::max(x1, x2) >= c[0] && std::min(y1, y2) <= c[3] &&
         std::max(y1, y2) >= c[1];
}

// Judges the finished geometry: lines and outlines by MeetsRect, points by their position with the
// edges included. An element without geometry, or with one of another type, is kept.
bool TMaveLBlokReader::ObjectInCutRect(TGeometryElement* e) const {
  if (!cut_ || !e || !e->GetGeometry()) return true;
  TGeometry* g = e->GetGeometry();
  const auto& c = *cut_;
  if (g->Is<TPolyElement>()) return g->MeetsRect(c[0], c[1], c[2], c[3]);
  if (g->Is<TPointElement>()) {
    const double x = g->GetX(), y = g->GetY();
    return x >= c[0] && x <= c[2] && y >= c[1] && y <= c[3];
  }
  return true;
}

void TMaveLBlokReader::NameCollection(TGeometryElementCollection* c, const std::string& type) {
  c->SetName(blockName_ + " " + type);
  // The block tools find a block's layers by these two.
  c->SetPropertyText("BlockName", blockName_);
  c->SetPropertyText("TYPE", type);
}

void TMaveLBlokReader::ApplyOverrides(TElement* e) const {
  auto* m = e ? e->As<TMaveLElement>() : nullptr;
  if (!m) return;
  // The override is written into the element itself. It is done before the filter and the
  // condition are asked, so for a newly made element they judge the overridden value and not the
  // one in the file.
  if (barva_) m->Barva = *barva_;
  if (znacka_) m->Znacka = *znacka_;
}

// --- points ---

TPointCollection* TMaveLBlokReader::ReadPoints() {
  // Error tells of this read alone: a damaged layer read before is no
  // damage of the next.
  Error = 0;
  ReaderRun run(diagnostics_, "Blok " + blockName_ + " (body)");
  BlockFileData f;
  f.Load(FileIn(blockName_, "TN.PNT"), kPntRecordSize);
  if (f.Unreadable()) {
    Report("Chybný nebo neexistující soubor Bodů -" + blockName_);
    return nullptr;
  }
  auto* c = new TPointCollection();
  NameCollection(c, "PNT");
  if (f.Truncated()) Report(fmt::format("{}: poslední záznam je neúplný (soubor je zkrácený)", f.Path()));
  const bool sjtsk = !info_.GaussKruger;
  if (!BeginRecords(f.Path(), f.Count())) return AbandonedBlockLayer(c);
  TBlockRegister* reg = GetRegister();
  try {
    // Record 0 is no point. Numbers start at 1, so a file that holds only record 0 gives an empty
    // layer.
    for (int i = 1; i < f.Count(); ++i) {
      if (!Step(i)) break;
      const PntRecord r = PntRecord::Decode(f.Record(i).first<kPntRecordSize>());
      if (r.Flags & PntRecord::kDeleted) continue;
      // In S-JTSK both file coordinates must lie in 0 to 2000000. A point outside is reported and
      // left out, and the read goes on. Gauss-Krüger blocks are not held to this range.
      if (sjtsk && (r.Point.First < 0 || r.Point.First > 2000000 || r.Point.Second < 0 || r.Point.Second > 2000000)) {
        Report(fmt::format("Bod.c.{} je mimo rozsah", i));
        continue;
      }
      // A point filed by an earlier read is used again, so two layers of the block share one
      // element. Only when there is none is a new one built from the record.
      TElement* known = reg->GetElement('B', i);
      TMaveLElement* p = known ? known->As<TMaveLElement>() : nullptr;
      if (!p) {
        auto* np = new TMavelPointElement();
        auto* g = new TPointElement();
        double x, y;
        ToModel(r.Point, x, y);
        g->SetMinX(x);
        g->SetMinY(y);
        g->Angle = r.Rotation;
        np->SetGeometry(g);
        // The number is the record's position, not the one stored inside the record, so that it
        // matches the number the register is asked for.
        np->Cislo = i;
        np->Druh = r.Druh;
        np->Barva = r.Barva;
        np->Znacka = r.Znacka;
        np->Presnost = r.Presnost;
        np->Vyber = r.Vyber != 0;
        ApplyOverrides(np);
        // Filed before the filter is asked: a point that this layer leaves out is still known to
        // the register and is found by a later read with other settings.
        reg->RegisterElement(np);
        p = np;
        // Only a newly made point is announced, and only if it passes all three tests; a point
        // taken from the register is not announced again.
        if (ObjectInCutRect(p) && PassesFilter('B', p) && PassesCondition(p)) NewObject(p);
      }
      if (!ObjectInCutRect(p) || !PassesFilter('B', p)) continue;
      c->AddElement(p);
      // Here the condition is evaluated with the point already in the layer, and a point that
      // fails it is taken out again.
      if (!PassesCondition(p)) c->FreeElement(p);
    }
  } catch (const std::exception& e) {
    // An exception ends the loop, but the points read up to then stay in the layer, which is
    // returned with Error set.
    Report("Chyba čtení Bodů -" + blockName_ + ": " + e.what());
  }
  return EndRecords(c);
}

// --- lines ---

bool TMaveLBlokReader::LoadLinesAndCoords() {
  // The two files are loaded once per block and shared by the reads of lines, line symbols and
  // areas. A missing file is not unreadable: the answer is then true, with no records.
  if (lin_) return !lin_->Unreadable() && !crd_->Unreadable();
  lin_ = std::make_unique<BlockFileData>();
  sidesIndexed_ = false;
  sidesOfArea_.clear();
  claimedVertices_.clear();
  crd_ = std::make_unique<BlockFileData>();
  lin_->Load(FileIn(blockName_, "TN.LIN"), kLinRecordSize);
  crd_->Load(FileIn(blockName_, "TN.CRD"), kCrdRecordSize);
  if (lin_->Truncated()) Report(fmt::format("{}: poslední záznam je neúplný (soubor je zkrácený)", lin_->Path()));
  if (crd_->Truncated()) Report(fmt::format("{}: poslední záznam je neúplný (soubor je zkrácený)", crd_->Path()));
  return !lin_->Unreadable() && !crd_->Unreadable();
}

std::optional<LinRecord> TMaveLBlokReader::LiveLine(int index) const {
  // Record 0 and numbers outside the file are no lines, so callers can pass links and area
  // references unchecked. The lines must have been loaded.
  if (index <= 0 || index >= lin_->Count()) return std::nullopt;
  LinRecord r = LinRecord::Decode(lin_->Record(index).first<kLinRecordSize>());
  // The mask is 1 | 4 | 8 = 13. Flags of 2, a line without node structure, give 2 & 13 = 0 and
  // stay live; flags of 5 do not.
  if (r.Flags & LinRecord::kSkipFlags) return std::nullopt;
  return r;
}

// With applyFilters the line is meant for a layer and has to pass cut, filter and condition.
// Without it the line is meant for an area's outline, which needs each of its lines whatever the
// layer settings are. The returned line is filed in the register, so the caller must not free it.
// Null stands for a dead, filtered or damaged record.
TMavelLineElement* TMaveLBlokReader::ReadLineAt(int index, bool applyFilters) {
  LoadLinesAndCoords();
  const std::optional<LinRecord> rec = LiveLine(index);
  if (!rec) return nullptr;
  const LinRecord& r = *rec;
  if (applyFilters && !InCutRect(r.Box)) return nullptr;
  TBlockRegister* reg = GetRegister();
  if (TElement* known = reg->GetElement('L', index)) {
    auto* line = known->As<TMavelLineElement>();
    if (line && applyFilters) {
      ApplyOverrides(line);
      if (!PassesFilter('L', line) || !PassesCondition(line)) return nullptr;
    }
    return line;
  }
  const int count = crd_->Count();
  // Checked here so that a bad range costs one line only. Left to Record, it would throw and end
  // the whole loop of ReadLines.
  if (r.FirstVertex < 0 || r.FirstVertex >= count || r.LastVertex < 0 || r.LastVertex >= count) {
    Report(fmt::format(" Lin reader error CISLO: {} invalid Coordinate ({}: záznamy {}..{}, v souboru {})", index,
                       crd_->Path(), r.FirstVertex, r.LastVertex, count));
    return nullptr;
  }
  // A line's vertices are its own: a range that another line holds already
  // is damage, or many records could make the same vertices again and again.
  if (r.FirstVertex < r.LastVertex) {
    // Claims map a first vertex to its last vertex and the owning line. The entry before
    // lower_bound is the claim nearest below this range's end; as accepted claims do not overlap,
    // it is the only one to test. With 0..5 claimed, 5..9 passes because just the end vertex is
    // shared, while 4..9 is refused. A line may repeat its own claim, since it can be read again
    // after the register was freed.
    auto it = claimedVertices_.lower_bound(r.LastVertex);
    if (it != claimedVertices_.begin()) {
      --it;
      const auto [last, owner] = it->second;
      if (owner != index && last > r.FirstVertex) {
        Report(fmt::format(" Lin reader error CISLO: {} invalid Coordinate ({}: záznamy {}..{} patří linii č.{})",
                           index, crd_->Path(), r.FirstVertex, r.LastVertex, owner));
        return nullptr;
      }
    }
    claimedVertices_[r.FirstVertex] = {r.LastVertex, index};
  }
  auto* g = new TPolyLineElement();
  // A six-byte real reaches 1.7e38: a damaged coordinate can lie beyond
  // what any box holds, and the whole line would then count as empty in
  // every extent (a map fitted without it).
  int wild = -1;
  auto addVertex = [&](int k) {
    const CrdRecord c = CrdRecord::Decode(crd_->Record(k).first<kCrdRecordSize>());
    double x, y;
    ToModel(c.Point, x, y);
    // Written as "not inside" so that a NaN would count as out of range too. Only the first such
    // record is remembered, for the message.
    if (!(std::fabs(x) < kEmptyBoxBound && std::fabs(y) < kEmptyBoxBound) && wild < 0) wild = k;
    g->AddXY(x, y);
  };
  const double extent =
      std::max(std::fabs(r.Box.MaxCorner.First - r.Box.MinCorner.First),
               std::fabs(r.Box.MaxCorner.Second - r.Box.MinCorner.Second));
  // A line whose larger box side is below MinSize is kept as just its two end vertices. With
  // MinSize 4, a box of 3 by 0.5 is shortened and one of 5 by 0.5 is read in full. The sides are
  // measured in file coordinates, and a MinSize of 0 shortens nothing.
  if (applyFilters && extent < MinSize) {
    addVertex(r.FirstVertex);
    if (r.LastVertex != r.FirstVertex) addVertex(r.LastVertex);
  } else {
    for (int k = r.FirstVertex; k <= r.LastVertex; ++k) addVertex(k);
  }
  if (wild >= 0) {
    Report(fmt::format(" Lin reader error CISLO: {} invalid Coordinate ({}: záznam {} je mimo rozsah)", index,
                       crd_->Path(), wild));
    // Nothing else holds the geometry yet, so every early return from here until SetGeometry has
    // to free it.
    g->Free();
    return nullptr;
  }
  // One vertex makes no line. This happens when the first and last vertex are the same record, or
  // when the range runs backwards and the loop adds nothing.
  if (g->GetCoordsCount() < 2) {
    g->Free();
    return nullptr;
  }
  g->RecalculateBoundsFromCoords();
  double rx, ry;
  ToModel(r.RefPoint, rx, ry);
  g->SetAbsRefX(rx);
  g->SetAbsRefY(ry);
  g->Angle = r.Angle;
  auto* line = new TMavelLineElement();
  line->SetGeometry(g);
  line->Cislo = index;
  line->Druh = r.Druh;
  line->Barva = r.Barva;
  line->Znacka = r.Znacka;
  line->Presnost = r.Presnost;
  line->Vyber = r.Vyber != 0;
  line->Symbol = r.Symbol;
  line->LeftArea = r.LeftArea;
  line->RightArea = r.RightArea;
  line->Links = r.LinkWords();
  if (applyFilters) ApplyOverrides(line);
  reg->RegisterElement(line);
  // A line refused here stays filed, so the outline of an area can still use it. Only the layer
  // goes without it, and it is not announced.
  if (applyFilters && (!PassesFilter('L', line) || !PassesCondition(line))) return nullptr;
  if (applyFilters) NewObject(line);
  return line;
}

TPolyLineCollection* TMaveLBlokReader::ReadLines() {
  Error = 0;
  ReaderRun run(diagnostics_, "Blok " + blockName_ + " (linie)");
  if (!LoadLinesAndCoords()) {
    Report("Chybný nebo neexistující soubor Linií -" + blockName_);
    return nullptr;
  }
  auto* c = new TPolyLineCollection();
  NameCollection(c, "LIN");
  if (!BeginRecords(lin_->Path(), lin_->Count())) return AbandonedBlockLayer(c);
  try {
    for (int i = 1; i < lin_->Count(); ++i) {
      if (!Step(i)) break;
      // Each record is visited once, so a line cannot be in the new layer yet.
      if (TMavelLineElement* line = ReadLineAt(i, true)) c->AddElement(line);
    }
  } catch (const std::exception& e) {
    Report("Chyba čtení Linií -" + blockName_ + ": " + e.what());
  }
  return EndRecords(c);
}

TPointCollection* TMaveLBlokReader::ReadLineSymbols() {
  Error = 0;
  ReaderRun run(diagnostics_, "Blok " + blockName_ + " (liniové symboly)");
  // The symbols come from the line records alone: only TN.LIN must be read.
  LoadLinesAndCoords();
  if (lin_->Unreadable()) {
    Report("Chybný soubor Linií -" + blockName_);
    return nullptr;
  }
  auto* c = new TPointCollection();
  NameCollection(c, "LINSYM");
  if (!BeginRecords(lin_->Path(), lin_->Count(), false)) return AbandonedBlockLayer(c);
  try {
    for (int i = 1; i < lin_->Count(); ++i) {
      if (!Step(i)) break;
      const std::optional<LinRecord> r = LiveLine(i);
      // Only symbols from 1000 upwards give a point; a line with a smaller number has none in this
      // layer.
      if (!r || !InCutRect(r->Box) || r->Symbol < 1000) continue;
      auto* p = new TMavelPointElement();
      auto* g = new TPointElement();
      double x, y;
      ToModel(r->RefPoint, x, y);
      g->SetMinX(x);
      g->SetMinY(y);
      // The symbol is turned a quarter turn from the line's stored angle: an angle of 0 gives
      // about 1.5708.
      g->Angle = r->Angle + kBlockReadPi / 2;
      p->SetGeometry(g);
      p->Cislo = i;
      p->Druh = r->Druh;
      p->Barva = r->Barva;
      p->Presnost = r->Presnost;
      // The point takes the line's Symbol as its Znacka; the line's own Znacka is not carried
      // over.
      p->Znacka = r->Symbol;
      if (!PassesFilter('L', p)) {
        // These points are made anew by each read and are not filed in the register, so one that
        // is left out of the layer must be freed here.
        p->Free();
        continue;
      }
      c->AddElement(p);
      NewObject(p);
    }
  } catch (const std::exception& e) {
    Report("Chyba čtení liniových symbolů -" + blockName_ + ": " + e.what());
  }
  return EndRecords(c);
}

// --- areas ---

bool TMaveLBlokReader::Walk(const AreRecord& area, int32_t firstLine, bool firstLeft,
                            std::vector<AreaWalkStep>& steps, std::string& failure) {
  // Follows the links around one area until the starting pair of line and side comes back. Left
  // means that the line is passed from its first vertex to its last with the area on its left;
  // otherwise it is passed backwards. On success steps holds the ring in order, with the starting
  // pair once. Of the area only Cislo is used, for the messages.
  steps.clear();
  int32_t line = firstLine;
  bool left = firstLeft;
  std::set<std::pair<int32_t, bool>> seen;
  for (int n = 0; n < kMaxWalkSteps; ++n) {
    ++walkSteps_;
    // Pairs are remembered, not lines: a line with the area on both sides is rightly passed twice,
    // once each way. A pair that repeats without being the start would keep the walk going round
    // forever.
    if (!seen.insert({line, left}).second) {
      failure = fmt::format("{}: obvod plochy č.{} se zacyklil na linii č.{} (záznam {})", blockName_, area.Cislo,
                            line, line);
      return false;
    }
    steps.push_back({line, left});
    const std::optional<LinRecord> r = LiveLine(line);
    if (!r) {
      failure = fmt::format("{}:Pro plochu č.{} a linii č.{} nelze načíst další linii vlevo", blockName_,
                            area.Cislo, line);
      return false;
    }
    const LineLink next = left ? r->NextLeft() : r->NextRight();
    if (next.Line <= 0 || next.Line >= lin_->Count() || !LiveLine(next.Line)) {
      failure = fmt::format("{}:Pro plochu č.{} a linii č.{} nelze načíst další linii vlevo", blockName_,
                            area.Cislo, line);
      return false;
    }
    line = next.Line;
    left = next.Starts;
    if (line == firstLine && left == firstLeft) return true;
  }
  failure = fmt::format("{}: obvod plochy č.{} nekončí po {} liniích", blockName_, area.Cislo, kMaxWalkSteps);
  return false;
}

double TMaveLBlokReader::RingSignedArea(const std::vector<AreaWalkStep>& steps) {
  // Clockwise positive, as the area geometry counts it.
  std::vector<std::pair<double, double>> pts;
  for (const AreaWalkStep& s : steps) {
    const std::optional<LinRecord> r = LiveLine(s.Line);
    // An area of 0 stands for "cannot be measured". FindFirstLine asks for more than 0, so such a
    // ring is not taken.
    if (!r) return 0;
    const int a = s.Left ? r->FirstVertex : r->LastVertex;
    const int b = s.Left ? r->LastVertex : r->FirstVertex;
    const int step = s.Left ? 1 : -1;
    if (std::min(a, b) < 0 || std::max(a, b) >= crd_->Count()) return 0;
    // The vertex at b is left out, because the next line of the ring begins with it. Each corner
    // is so counted once.
    for (int k = a; k != b; k += step) {
      const CrdRecord c = CrdRecord::Decode(crd_->Record(k).first<kCrdRecordSize>());
      double x, y;
      ToModel(c.Point, x, y);
      pts.emplace_back(x, y);
    }
  }
  double sum = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const auto& p = pts[i];
    const auto& q = pts[(i + 1) % pts.size()];
    // Sums the trapezoids under the edges, doubled. The square (0,0), (0,1), (1,1), (1,0), which
    // runs clockwise, gives 0 + 2 + 0 + 0, so an area of 1; in the other direction it gives -1.
    sum += (q.first - p.first) * (q.second + p.second);
  }
  return sum / 2;
}

bool TMaveLBlokReader::FindFirstLine(const AreRecord& area, int32_t& line, bool& left, bool searchOuter) {
  // The line named by the area record is taken if it is live and has the area on one of its sides.
  // When the area is on both sides, the left one is used.
  if (const std::optional<LinRecord> r = LiveLine(area.LineNo)) {
    if (r->LeftArea == area.Cislo || r->RightArea == area.Cislo) {
      line = area.LineNo;
      left = r->LeftArea == area.Cislo;
      return true;
    }
  }
  // The stored line does not lead to the area: search the lines. Lines of
  // an island's ring have the area on one side too; walked from there they
  // give the hole, turning the other way, so only a ring that turns as an
  // outer boundary is taken.
  const std::vector<AreaWalkStep>& sides = SidesOfArea(area.Cislo);
  if (sides.empty()) return false;
  if (!searchOuter) {
    line = sides.front().Line, left = sides.front().Left;
    return true;
  }
  // Each (line, side) leads to one next pair, so a walk from a pair closes
  // exactly when the pair lies on a cycle of that succession. Every pair
  // is followed once: what it leads to is remembered (the ring it lies on,
  // or none), and each ring's turn is measured once.
  auto key = [](int32_t l, bool s) { return int64_t(l) * 2 + (s ? 1 : 0); };
  std::unordered_map<int64_t, int32_t> ringOf;  // -1: on no ring
  std::vector<double> ringArea;
  auto trace = [&](AreaWalkStep from) {
    std::vector<AreaWalkStep> path;
    std::unordered_map<int64_t, size_t> onPath;
    AreaWalkStep at = from;
    size_t cycleFrom = SIZE_MAX;
    for (;;) {
      const int64_t k = key(at.Line, at.Left);
      if (ringOf.count(k)) break;  // known already, and none of the path lies ahead of it
      if (auto it = onPath.find(k); it != onPath.end()) {
        // The walk has met its own path. What lies before this position only leads into the ring
        // and is not part of it.
        cycleFrom = it->second;
        break;
      }
      const std::optional<LinRecord> r = LiveLine(at.Line);
      if (!r) break;
      ++walkSteps_;
      onPath.emplace(k, path.size());
      path.push_back(at);
      const LineLink next = at.Left ? r->NextLeft() : r->NextRight();
      if (next.Line <= 0 || next.Line >= lin_->Count() || !LiveLine(next.Line)) break;
      at = {next.Line, next.Starts};
    }
    int32_t ring = -1;
    // Longer cycles are marked as no ring, since Walk would refuse them later anyway.
    if (cycleFrom != SIZE_MAX && path.size() - cycleFrom <= size_t(kMaxWalkSteps)) {
      ring = int32_t(ringArea.size());
      const std::vector<AreaWalkStep> cycle(path.begin() + std::ptrdiff_t(cycleFrom), path.end());
      ringArea.push_back(RingSignedArea(cycle));
    }
    // If A leads to B, B to C and C back to B, then cycleFrom is 1: B and C get the ring's number
    // and A gets -1. Without a cycle cycleFrom is SIZE_MAX, and the whole path gets -1.
    for (size_t i = 0; i < path.size(); ++i)
      ringOf[key(path[i].Line, path[i].Left)] = i >= cycleFrom ? ring : -1;
    ringOf.emplace(key(from.Line, from.Left), -1);  // a start that is no live line
  };
  for (const AreaWalkStep& s : sides) {
    const int64_t k = key(s.Line, s.Left);
    if (!ringOf.count(k)) trace(s);
    const int32_t ring = ringOf[k];
    // A positive area is a clockwise ring, the turn of an outer boundary. Sides come in the order
    // of the file, so the first fitting one wins.
    if (ring >= 0 && ringArea[size_t(ring)] > 0) {
      line = s.Line, left = s.Left;
      return true;
    }
  }
  return false;
}

const std::vector<TMaveLBlokReader::AreaWalkStep>& TMaveLBlokReader::SidesOfArea(int32_t area) {
  if (!sidesIndexed_) {
    // One pass over the lines serves every area that has to search.
    sidesIndexed_ = true;
    sidesOfArea_.clear();
    for (int i = 1; i < lin_->Count(); ++i) {
      const std::optional<LinRecord> r = LiveLine(i);
      if (!r) continue;
      // A line is listed under the areas on both its sides, and twice under one area that lies on
      // both. The reference returned below holds until the index is cleared, by the next
      // SetBlockName or a fresh load.
      sidesOfArea_[r->LeftArea].push_back({i, true});
      sidesOfArea_[r->RightArea].push_back({i, false});
    }
  }
  // Gives an area without any line an empty list that can be returned by reference.
  static const std::vector<AreaWalkStep> none;
  auto it = sidesOfArea_.find(area);
  return it == sidesOfArea_.end() ? none : it->second;
}

TMavelAreaElement* TMaveLBlokReader::BuildAreaFromLines(const AreRecord& area) {
  int32_t first = 0;
  bool left = true;
  if (!FindFirstLine(area, first, left, true)) {
    Report(fmt::format("{}: Nelze načíst pro plochu č.{} linii č.{}", blockName_, area.Cislo, area.LineNo));
    return nullptr;
  }
  std::vector<AreaWalkStep> steps;
  std::string failure;
  if (!Walk(area, first, left, steps, failure)) {
    Report(failure);
    Report(fmt::format("{}:Nelze načíst linie pro plochu č.{} linii", blockName_, area.Cislo));
    return nullptr;
  }
  auto* g = new TPolyLineAreaElement();
  for (const AreaWalkStep& s : steps) {
    // Read without filters, so an outline is complete even if its lines do not belong to a layer.
    // The lines are filed in the register, and neighbouring areas refer to the same line elements.
    TMavelLineElement* line = ReadLineAt(s.Line, false);
    TGeometry* lg = line ? line->GetGeometry() : nullptr;
    auto* pl = lg ? lg->As<TPolyLineElement>() : nullptr;
    if (!pl) {
      Report(fmt::format("Pro plochu č.{} se nepodařilo nalézt linii č.{}", area.Cislo, s.Line));
      Report(fmt::format("{}:Nelze načíst linie pro plochu č.{} linii", blockName_, area.Cislo));
      g->Free();
      return nullptr;
    }
    g->AddLine(pl, s.Left);
  }
  g->ExtendByChildren();
  double rx, ry;
  ToModel(area.RefPoint, rx, ry);
  g->SetAbsRefX(rx);
  g->SetAbsRefY(ry);
  auto* a = new TMavelAreaElement();
  a->SetGeometry(g);
  return a;
}

TMavelAreaElement* TMaveLBlokReader::BuildBoundary(const AreRecord& area) {
  int32_t first = 0;
  bool left = true;
  if (!FindFirstLine(area, first, left, true)) {
    ReportBeep();
    return nullptr;
  }
  std::vector<AreaWalkStep> steps;
  std::string failure;
  if (!Walk(area, first, left, steps, failure)) {
    Report(failure);
    return nullptr;
  }
  // The outline gets vertices of its own in place of references to lines. No line elements are
  // made or filed, which is what ReadAreaAsBoundary asks for.
  auto* g = new TAreaElement();
  for (const AreaWalkStep& s : steps) {
    // The record can be taken without a test, because Walk succeeds only if each line it lists is
    // live.
    const LinRecord r = *LiveLine(s.Line);
    if (std::min(r.FirstVertex, r.LastVertex) < 0 || std::max(r.FirstVertex, r.LastVertex) >= crd_->Count()) {
      Report(fmt::format(" Lin reader error CISLO: {} invalid Coordinate", s.Line));
      g->Free();
      return nullptr;
    }
    // The vertex shared with the previous line is skipped. Records 10 to 13 give 11, 12, 13 when
    // passed forwards and 12, 11, 10 when passed backwards. The first corner of the ring comes in
    // as the end of its last line.
    const int a = s.Left ? r.FirstVertex + 1 : r.LastVertex - 1;
    const int b = s.Left ? r.LastVertex : r.FirstVertex;
    const int step = s.Left ? 1 : -1;
    for (int k = a; step > 0 ? k <= b : k >= b; k += step) {
      const CrdRecord c = CrdRecord::Decode(crd_->Record(k).first<kCrdRecordSize>());
      double x, y;
      ToModel(c.Point, x, y);
      g->AddXY(x, y);
    }
  }
  if (g->GetCoordsCount() < 2) {
    g->Free();
    return nullptr;
  }
  g->RecalculateBoundsFromCoords();
  auto* a = new TMavelAreaElement();
  a->SetGeometry(g);
  return a;
}

TPolyLineAreaElement* TMaveLBlokReader::BuildHole(const AreRecord& island) {
  // The hole is not the island's own ring. That ring only serves to find a line with the father on
  // its other side; the hole is then walked along the father's side. Islands that touch each other
  // are so enclosed by one hole, without the lines between them.
  int32_t first = 0;
  bool left = true;
  if (!FindFirstLine(island, first, left, true)) {
    Report(fmt::format("{}:Nelze načíst pro plochu č.{} linii č.{} -Hole error", blockName_, island.Cislo,
                       island.LineNo));
    return nullptr;
  }
  std::vector<AreaWalkStep> ring;
  std::string failure;
  if (!Walk(island, first, left, ring, failure)) {
    Report(failure + " -Hole error");
    return nullptr;
  }
  // A line of the island's ring with the father on its other side.
  std::optional<AreaWalkStep> start;
  for (const AreaWalkStep& s : ring) {
    const LinRecord r = *LiveLine(s.Line);
    const int32_t other = s.Left ? r.RightArea : r.LeftArea;
    // A side without an area, numbered 0 or less, counts as the father's side too.
    if (other == island.PaterNo || other <= 0) {
      start = AreaWalkStep{s.Line, !s.Left};
      break;
    }
  }
  // No line of the island borders its father. There is no hole then, and nothing is reported.
  if (!start) return nullptr;
  AreRecord father;
  // Walk takes only the number from this record, for its messages, so the father's record need not
  // be decoded.
  father.Cislo = island.PaterNo;
  std::vector<AreaWalkStep> steps;
  if (!Walk(father, start->Line, start->Left, steps, failure)) {
    Report(failure + " -Hole error");
    Report(fmt::format("{}:Nelze načíst linie pro plochu č.{} -Hole Error ", blockName_, island.Cislo));
    return nullptr;
  }
  auto* g = new TPolyLineAreaElement();
  for (const AreaWalkStep& s : steps) {
    TMavelLineElement* line = ReadLineAt(s.Line, false);
    auto* pl = line && line->GetGeometry() ? line->GetGeometry()->As<TPolyLineElement>() : nullptr;
    if (!pl) {
      Report(fmt::format("Pro plochu č.{} se nepodařilo nalézt linii č.{} -Hole error", island.Cislo, s.Line));
      g->Free();
      return nullptr;
    }
    g->AddLine(pl, s.Left);
  }
  g->ExtendByChildren();
  return g;
}

// The fathers of an area that must be read before it, nearest first: up the
// chain while a father is a valid area not read yet. Read from the farthest
// down, each finds its father read, so a chain of any length takes no stack.
std::vector<int> TMaveLBlokReader::UnreadFathers(int index) {
  // For area 5 with father 3, whose father is 2, the chain is 3, 2. It ends at a father that is
  // invalid, outside the cut, filed already or being read, and at a number met before, so a loop
  // of fathers cannot hold it up.
  std::vector<int> chain;
  std::unordered_set<int> seen{index};
  int at = index;
  for (;;) {
    const AreRecord r = AreRecord::Decode(are_->Record(at).first<kAreRecordSize>());
    const int father = r.PaterNo;
    if (father <= 0 || father >= are_->Count() || !seen.insert(father).second || areasInProgress_.count(father) ||
        fathersRead_.count(father))
      break;
    const AreRecord fr = AreRecord::Decode(are_->Record(father).first<kAreRecordSize>());
    if (!fr.IsValidArea() || !InCutRect(fr.Box) || GetRegister()->GetElement('P', father)) break;
    chain.push_back(father);
    at = father;
  }
  return chain;
}

TMavelAreaElement* TMaveLBlokReader::ReadAreaByIndex(TAreaCollection* c, int index, AreaResult& result) {
  result = AreaResult::Failed;
  if (index <= 0 || index >= are_->Count()) return nullptr;
  // This is the entry for the loop over the records. It reads the missing fathers first and leaves
  // the work on each single area to ReadOneArea.
  const std::vector<int> fathers = UnreadFathers(index);
  if (fathers.empty()) return ReadOneArea(c, index, result);
  // While the chain is read its areas count as being read, as they would
  // have had each read its father first: a chain that loops back is told.
  struct Chain {
    // Removes the marks and results of the fathers when the function is left, also by an
    // exception, so that they do not reach the read of another area.
    TMaveLBlokReader& reader;
    const std::vector<int>& fathers;
    ~Chain() {
      for (int f : fathers) {
        reader.areasInProgress_.erase(f);
        reader.fathersRead_.erase(f);
      }
    }
  } chain{*this, fathers};
  areasInProgress_.insert(index);
  for (int f : fathers) areasInProgress_.insert(f);
  // From the farthest father down: for the chain 3, 2 area 2 is read first, then 3, and area 5
  // last.
  for (auto f = fathers.rbegin(); f != fathers.rend(); ++f) {
    AreaResult fr = AreaResult::Failed;
    TMavelAreaElement* father = ReadOneArea(c, *f, fr);
    // The outcome is kept even when it is null, so ReadOneArea can tell a father that failed from
    // one that was filtered without reading it again.
    fathersRead_[*f] = {father, fr};
  }
  areasInProgress_.erase(index);
  return ReadOneArea(c, index, result);
}

TMavelAreaElement* TMaveLBlokReader::ReadOneArea(TAreaCollection* c, int index, AreaResult& result) {
  // Failed covers a bad number, no valid area, a box outside the cut and an outline that cannot be
  // built. Filtered means that the area exists and is filed, but this layer leaves it out. Callers
  // need the difference, because only a failed father is reported.
  result = AreaResult::Failed;
  if (index <= 0 || index >= are_->Count()) return nullptr;
  const AreRecord r = AreRecord::Decode(are_->Record(index).first<kAreRecordSize>());
  if (!r.IsValidArea() || !InCutRect(r.Box)) return nullptr;
  TBlockRegister* reg = GetRegister();
  TElement* known = reg->GetElement('P', index);
  auto* area = known ? known->As<TMavelAreaElement>() : nullptr;
  // An area found in the register is complete, with its hole in the father made when it was built,
  // so only the tests for the layer are left to do.
  const bool isNew = area == nullptr;
  if (isNew) {
    areasInProgress_.insert(index);
    area = ReadAreaAsBoundary ? BuildBoundary(r) : BuildAreaFromLines(r);
    if (!area) {
      areasInProgress_.erase(index);
      return nullptr;
    }
    area->Cislo = index;
    area->Druh = r.Druh;
    area->Barva = r.Barva;
    area->Znacka = r.Znacka;
    area->Vyber = r.Vyber != 0;
    area->LineNo = r.LineNo;
    area->PaterNo = r.PaterNo;
    area->HasChildren = r.HasChildren != 0;
    ApplyOverrides(area);
    {
      // Father first, so that it exists (and is registered) when the hole
      // is added; a chain of fathers that comes back to an area being read
      // ends here.
      TMavelAreaElement* father = nullptr;
      const auto read = fathersRead_.find(r.PaterNo);
      if (r.PaterNo == index) {
        Report(fmt::format("Jako otce má plocha č.{} sama sebe !", index));
      } else if (r.PaterNo > 0) {
        AreaResult fr = AreaResult::Failed;
        if (read != fathersRead_.end()) {
          father = read->second.first;
          fr = read->second.second;
        } else if (areasInProgress_.count(r.PaterNo)) {
          Report(fmt::format("Import: plocha č.{} má chybně číslo otce ! (kruh otců přes záznam {})", index,
                             r.PaterNo));
          // The circle has just been reported; Ok keeps the two tests below from reporting it
          // again as a missing father.
          fr = AreaResult::Ok;
        } else {
          // Not read ahead: read already, or no valid area at all.
          father = ReadOneArea(c, r.PaterNo, fr);
        }
        if (!father && fr == AreaResult::Failed)
          Report(fmt::format("Import: plocha č.{} má chybně číslo otce !", index));
        if (!father && fr == AreaResult::Filtered) {
          // Left out by the layer's filter: no hole to add, nothing wrong.
          TElement* fk = reg->GetElement('P', r.PaterNo);
          // The filtered father is still in the register, so its geometry can get the hole; it may
          // be used by another layer.
          father = fk ? fk->As<TMavelAreaElement>() : nullptr;
        }
      }
      auto* fg = father && father->GetGeometry() ? father->GetGeometry()->As<TAreaElement>() : nullptr;
      if (fg) {
        double rx, ry;
        ToModel(r.RefPoint, rx, ry);
        // Touching islands lie in one hole, made by the first of them that is read. The others
        // find it at their reference point and add none. If the hole cannot be built, the area
        // itself is still read.
        if (!fg->FindHoleAt(rx, ry)) {
          if (TPolyLineAreaElement* hole = BuildHole(r)) {
            hole->SetAbsRefX(rx);
  hole->SetAbsRefY(ry);
            fg->AddHole(hole);
          }
        }
      }
    }
    // Filed only after the father is dealt with. Until then the mark in areasInProgress_ is the
    // only sign that this area is being read, so it is removed afterwards.
    reg->RegisterElement(area);
    areasInProgress_.erase(index);
  }
  if (PassesFilter('P', area) && PassesCondition(area)) {
    if (isNew) NewObject(area);
    // An area can be reached twice, as the father of an earlier record and by its own record. If
    // area 3 has father 8, then 8 joins the layer while 3 is read, and the visit at 8 must not add
    // it again.
    if (inLayer_.insert(area).second) c->AddElement(area);
    result = AreaResult::Ok;
    return area;
  }
  result = AreaResult::Filtered;
  return nullptr;
}

TAreaCollection* TMaveLBlokReader::ReadAreas() {
  Error = 0;
  ReaderRun run(diagnostics_, "Blok " + blockName_ + " (plochy)");
  // Areas are walked along their lines: those files must be read too.
  const bool linesRead = LoadLinesAndCoords();
  // Unlike lines and coordinates, the area file is loaded afresh by each read.
  are_ = std::make_unique<BlockFileData>();
  are_->Load(FileIn(blockName_, "TN.ARE"), kAreRecordSize);
  if (!linesRead || are_->Unreadable()) {
    Report("Chybný nebo neexistující soubor Ploch -" + blockName_);
    return nullptr;
  }
  auto* c = new TAreaCollection();
  NameCollection(c, "ARE");
  if (are_->Truncated()) Report(fmt::format("{}: poslední záznam je neúplný (soubor je zkrácený)", are_->Path()));
  // The set belongs to one layer. Left from an earlier read, it would keep areas known from there
  // out of the new layer.
  inLayer_.clear();
  if (!BeginRecords(are_->Path(), are_->Count())) return AbandonedBlockLayer(c);
  try {
    for (int i = 1; i < are_->Count(); ++i) {
      if (!Step(i)) break;
      AreaResult result;
      // Caught for each area, so that one damaged record costs one area and the loop goes on with
      // the next.
      try {
        ReadAreaByIndex(c, i, result);
      } catch (const std::exception& e) {
        Report(std::string("Chyba čtení plochy: ") + e.what());
      }
    }
  } catch (const std::exception& e) {
    Report("Chyba čtení Ploch - " + blockName_ + ": " + e.what());
  }
  return EndRecords(c);
}

// --- texts ---

TTextCollection* TMaveLBlokReader::ReadTexts() {
  Error = 0;
  ReaderRun run(diagnostics_, "Blok " + blockName_ + " (texty)");
  BlockFileData f;
  f.Load(FileIn(blockName_, "TN.TBX"), kTbxRecordSize);
  // The placements without their strings are no texts: the read fails.
  std::string ttx;
  // A block without TN.TBX has no texts and gives an empty layer. Only when TN.TBX is present must
  // TN.TTX be readable too.
  if (f.Unreadable() || (f.Present() && !ReadRegularFile(FileIn(blockName_, "TN.TTX"), ttx))) {
    Report("Chybný nebo neexistující soubor Textů -" + blockName_);
    return nullptr;
  }
  // A count above 1 means that there are texts beyond record 0. A block without any needs no code
  // page and is not refused.
  if (f.Count() > 1 && !info_.UnknownCodePage.empty()) {
    Report(fmt::format("{}: kódová stránka {} není známá; texty bloku nelze přečíst", FileIn(blockName_, "INFO.TXT"),
                       info_.UnknownCodePage));
    return nullptr;
  }
  auto* c = new TTextCollection();
  NameCollection(c, "TXT");
  if (f.Truncated()) Report(fmt::format("{}: poslední záznam je neúplný (soubor je zkrácený)", f.Path()));
  // Returned before BeginRecords, so no progress is started that would have to be ended.
  if (f.Count() == 0) return c;
  // Line N of TN.TTX is the string of record N, counted from 0, so the text of record 1 is the
  // second line.
  std::vector<std::string> lines = SplitLines(ttx);
  // Every line ends with CR LF: a last line without its end was cut, and
  // its text is not taken for the whole (a CR alone ends the text whole).
  if (!ttx.empty() && ttx.back() != '\n' && ttx.back() != '\r' && ttx.back() != '\x1a') {
    Report(fmt::format("{}: poslední řádek je neúplný (soubor je zkrácený), text č.{} se nenačetl",
                       FileIn(blockName_, "TN.TTX"), lines.size() - 1));
    // The record itself is still read; as its line is missing now, it gets an empty string below.
    lines.pop_back();
  }
  if (lines.size() < size_t(f.Count()))
    Report(fmt::format("{}: {} textů, ale jen {} řádků v TN.TTX", f.Path(), f.Count() - 1, lines.size()));
  if (!BeginRecords(f.Path(), f.Count())) return AbandonedBlockLayer(c);
  TBlockRegister* reg = GetRegister();
  try {
    for (int i = 1; i < f.Count(); ++i) {
      if (!Step(i)) break;
      const TbxRecord r = TbxRecord::Decode(f.Record(i).first<kTbxRecordSize>());
      // Cancelled records keep their line in TN.TTX, so skipping one does not shift the strings of
      // those after it.
      if (r.TextAtrib & TbxRecord::kCancelled) continue;
      TElement* known = reg->GetElement('T', i);
      auto* t = known ? known->As<TMavelTextElement>() : nullptr;
      if (!t) {
        t = new TMavelTextElement();
        auto* g = new TTextElement();
        double x, y;
        ToModel(r.Start, x, y);
        // Both corners are set to the start point: the record gives no extent, so the box begins
        // as a single point.
        g->SetMinX(x);
        g->SetMinY(y);
        g->SetMaxX(x);
        g->SetMaxY(y);
        g->Text = size_t(i) < lines.size() ? BlockTextToUtf8(lines[size_t(i)], info_.CodePage) : std::string();
        t->SetGeometry(g);
        TCoordinate* sp = t->GetStartPoint();
        sp->SetX(x);
        sp->SetY(y);
        t->Cislo = i;
        t->Druh = r.Druh;
        t->TextAtrib = r.TextAtrib;
        t->Barva = r.Barva;
        t->Znacka = r.Znacka;
        t->Vyber = r.Vyber != 0;
        t->TextMode = r.TextMode;
        t->Direction = r.Direction;
        t->MavelFont = r.MavelFont;
        t->Height = r.Height;
        t->WidthCoef = r.WidthCoef;
        // Angles of up to one degree either way count as no slope, and larger ones go from degrees
        // to radians: 15 gives about 0.2618, while 1 and 0.5 give 0.
        t->Slope = std::fabs(r.Slope) > 1 ? r.Slope * kBlockReadPi / 180 : 0;
        t->Distance = r.Distance;
        t->CodePage = info_.CodePage;
        ApplyOverrides(t);
        reg->RegisterElement(t);
      }
      if (!ObjectInCutRect(t) || !PassesFilter('T', t)) continue;
      c->AddElement(t);
      // As with points, the condition is evaluated with the text already in the layer, and a text
      // that fails is taken out.
      if (!PassesCondition(t)) c->FreeElement(t);
    }
  } catch (const std::exception& e) {
    Report("Chyba čtení Textů - " + blockName_ + ": " + e.what());
  }
  return EndRecords(c);
}

}  // namespace sulka
