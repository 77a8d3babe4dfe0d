/*
 * Turns model elements into the fixed-size binary records of a block folder and swaps the finished
 * files in as a group. The constructor loads or restarts each record file as a byte string in
 * which record 0 is kept for a header. The Write methods encode a whole record before touching
 * those strings, note failures in errors_ and widen a shared rectangle on success. Stage writes
 * the changed strings under temporary names, and ReplaceStagedFiles renames them into place or
 * rolls back. LinkAreaRing edits the elements themselves, so it has to run before their lines are
 * written.
 */
#include "exchange/block/blockwriter.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include <fmt/format.h>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/blockreader.h"
#include "geometry/coordinate.h"
#include "geometry/geometryclasses.h"
#include "geometry/wcs.h"

namespace sulka {

namespace {

constexpr double kBlockWritePi = 3.14159265358979323846;

std::string BlockFileIn(const std::string& dir, const char* name) {
  std::string d = dir;
  AddBackslash(d);
  return ResolvePath(d + name);
}

// The string is built with an explicit length because records contain zero bytes. Encoding can
// raise BlockFormatError for a value that does not fit, which is why the Write methods call this
// inside a try block.
template <size_t N, class R>
std::string Encoded(const R& r) {
  std::array<uint8_t, N> b{};
  r.Encode(std::span<uint8_t, N>(b));
  return std::string(reinterpret_cast<const char*>(b.data()), N);
}

// The header takes slot 0, so a line numbered n can be stored at n times the record size without
// any offset.
std::string LinHeader() {
  LinRecord r{};
  r.Flags = 1;
  r.LeftArea = 0;
  r.RightArea = 0;
  return Encoded<kLinRecordSize>(r);
}
std::string AreHeader() {
  AreRecord r{};
  r.Flags = AreRecord::kHeaderFlags;
  r.PaterNo = 0;
  return Encoded<kAreRecordSize>(r);
}
std::string PntHeader() {
  PntRecord r{};
  r.Flags = 1;
  return Encoded<kPntRecordSize>(r);
}
std::string TbxHeader() {
  TbxRecord r{};
  r.TextAtrib = TbxRecord::kCancelled;
  return Encoded<kTbxRecordSize>(r);
}

}  // namespace

// An existing folder is accepted, and its block files are then overwritten with empty ones
// directly, without staging. The error code of the folder creation is ignored because the
// directory check after it decides.
void CreateNewBlock(const std::string& dir, bool gaussKruger, TCodePage page) {
  const std::string path = ResolvePath(dir);
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (!std::filesystem::is_directory(path)) throw Exception("Nelze vytvořit složku bloku " + dir);
  // One zeroed record stands before the vertices, so the first real vertex of a new block has
  // index 1.
  ReplaceFileContents(BlockFileIn(dir, "TN.CRD"), std::string(kCrdRecordSize, '\0'));
  ReplaceFileContents(BlockFileIn(dir, "TN.LIN"), LinHeader());
  ReplaceFileContents(BlockFileIn(dir, "TN.ARE"), AreHeader());
  ReplaceFileContents(BlockFileIn(dir, "TN.PNT"), PntHeader());
  ReplaceFileContents(BlockFileIn(dir, "TN.TBX"), TbxHeader());
  ReplaceFileContents(BlockFileIn(dir, "TN.TTX"),
                      Utf8ToBlockText("Fenra-export pro Mavel (2002) ... soubor textu pro blok " + dir, page) + "\r\n");
  BlockInfo info;
  info.GaussKruger = gaussKruger;
  info.CodePage = page;
  ReplaceFileContents(BlockFileIn(dir, "INFO.TXT"), info.Format());
}

BlockWriter::BlockWriter(const std::string& dir, BlockKinds newFiles) : dir_(dir), newFiles_(newFiles) {
  if (!std::filesystem::is_directory(ResolvePath(dir))) CreateNewBlock(dir);
  // The block's own information has to be read before the coordinate system is chosen, because
  // GaussKruger decides which one every later conversion uses. The writer owns that object and
  // releases it in the destructor.
  info_ = ReadBlockInfo(dir);
  wcs_ = info_.GaussKruger ? static_cast<TWCS*>(new TGauss_Kruger()) : static_cast<TWCS*>(new TJTSK());
  const bool lines = HasKind(newFiles, BlockKinds::Lines);
  // Load is called even for files about to be restarted, since it also sets the path and record
  // size that PutRecord and Stage depend on.
  Load(crd_, "TN.CRD", kCrdRecordSize, lines);
  Load(lin_, "TN.LIN", kLinRecordSize, lines);
  Load(are_, "TN.ARE", kAreRecordSize, HasKind(newFiles, BlockKinds::Areas));
  Load(pnt_, "TN.PNT", kPntRecordSize, HasKind(newFiles, BlockKinds::Points));
  Load(tbx_, "TN.TBX", kTbxRecordSize, HasKind(newFiles, BlockKinds::Texts));
  if (lines) {
    crd_.bytes.assign(kCrdRecordSize, '\0');
    lin_.bytes = LinHeader();
    crd_.changed = lin_.changed = true;
  }
  if (HasKind(newFiles, BlockKinds::Areas)) {
    are_.bytes = AreHeader();
    are_.changed = true;
  }
  if (HasKind(newFiles, BlockKinds::Points)) {
    pnt_.bytes = PntHeader();
    pnt_.changed = true;
  }
  if (HasKind(newFiles, BlockKinds::Texts)) StartTexts();
}

void BlockWriter::StartTexts() {
  textsStarted_ = true;
  tbx_.bytes = TbxHeader();
  tbx_.changed = true;
  ttx_ = "FENRA 2002\r\n";
}

BlockWriter::~BlockWriter() {
  if (wcs_) wcs_->Free();
}

// A file that cannot be read counts as empty. The size is cut to whole records: were a record 64
// bytes long, 130 bytes read would leave 128, so that appended records stay aligned.
void BlockWriter::Load(File& f, const char* name, int recordSize, bool empty) {
  f.path = BlockFileIn(dir_, name);
  f.recordSize = recordSize;
  if (!empty && !ReadFileBytes(f.path, f.bytes)) f.bytes.clear();
  // A partial last record is no record.
  f.bytes.resize(f.bytes.size() - f.bytes.size() % size_t(recordSize));
}

// Overwrites the record at that index or grows the file up to it, with any gap filled by zeros.
// With 64-byte records, index 2 is copied to byte 128 and the file becomes at least 192 bytes
// long.
void BlockWriter::PutRecord(File& f, int32_t index, const std::string& record) {
  const size_t at = size_t(index) * size_t(f.recordSize);
  if (f.bytes.size() < at + record.size()) f.bytes.resize(at + record.size(), '\0');
  std::memcpy(f.bytes.data() + at, record.data(), record.size());
  f.changed = true;
}

void BlockWriter::SkipRecord(File& f, int32_t index, uint8_t flags) {
  // Index 0 is the header, which a placeholder must not overwrite.
  if (index <= 0) return;
  std::string rec;
  // The file is recognised by its address. Anything other than are_ gets a point record, so this
  // may be called for are_ and pnt_ only; lines build their deleted record in WriteLineWithAreas.
  if (&f == &are_) {
    AreRecord r;
    r.Cislo = index;
    r.Flags = flags;
    rec = Encoded<kAreRecordSize>(r);
  } else {
    PntRecord r;
    r.Cislo = index;
    r.Flags = flags;
    rec = Encoded<kPntRecordSize>(r);
  }
  PutRecord(f, index, rec);
}

FilePair BlockWriter::FromModel(double x, double y) const {
  double a1 = 0, a2 = 0, a3 = 0;
  wcs_->FromModel(x, y, 0, a1, a2, a3);
  return {a1, a2};
}

// The model's maximum corner goes first and its minimum second, each converted separately. Keep
// this order, as the two corners are not sorted again after conversion.
FileBox BlockWriter::BoxOf(const TGeometry* g) const {
  return {FromModel(g->GetMaxX(), g->GetMaxY()), FromModel(g->GetMinX(), g->GetMinY())};
}

// Collects the rectangle in model coordinates; Stage converts it once at the end.
void BlockWriter::Extend(const TGeometry* g) {
  if (!g) return;
  const double x1 = g->GetMinX(), y1 = g->GetMinY(), x2 = g->GetMaxX(), y2 = g->GetMaxY();
  // The first geometry replaces the zero defaults instead of being merged with them. A lone
  // feature spanning 500 to 600 would otherwise give a range of 0 to 600.
  if (!haveBox_) {
    minX_ = x1, minY_ = y1, maxX_ = x2, maxY_ = y2;
    haveBox_ = true;
    return;
  }
  minX_ = std::min(minX_, x1), minY_ = std::min(minY_, y1);
  maxX_ = std::max(maxX_, x2), maxY_ = std::max(maxY_, y2);
}

// Fills everything except the vertex range, which WriteLineRecord adds once the points are
// encoded. With withAreas set, left and right replace the areas stored in the element.
bool BlockWriter::LineRecord(const TMavelLineElement* e, LinRecord& r, bool withAreas, int32_t left,
                             int32_t right) {
  const auto* g = e->GetGeometry() ? e->GetGeometry()->As<TPolyElement>() : nullptr;
  if (!g) {
    errors_.push_back(fmt::format("Linie č.{} nemá geometrii", e->Cislo));
    return false;
  }
  // The exporter numbers its lines 1, 2, 3 ... in ID and links them by those
  // numbers; Cislo still holds the number in the block the line came from.
  if (e->ID <= 0) {
    errors_.push_back(fmt::format("Linie č.{} nemá exportní číslo (ID {})", e->Cislo, e->ID));
    return false;
  }
  r.Cislo = e->ID;
  r.Druh = Druh > 0 ? Druh : e->Druh;
  r.Presnost = e->Presnost;
  r.Vyber = e->Vyber ? 1 : 0;
  r.Barva = e->Barva;
  r.Znacka = e->Znacka;
  r.Symbol = e->Symbol;
  r.LeftArea = withAreas ? left : e->LeftArea;
  r.RightArea = withAreas ? right : e->RightArea;
  // A line whose areas come from the caller is part of the node structure, so NoMavelogy has no
  // effect on it.
  r.Flags = (!withAreas && NoMavelogy) ? LinRecord::kNoNodeStructure : 0;
  r.SetLinkWords(e->Links);
  r.Length = g->GetLength();
  r.Box = BoxOf(g);
  r.RefPoint = FromModel(g->GetX(), g->GetY());
  r.Angle = g->Angle;
  return true;
}

// Two zeros mean that no areas are given, so the element's own LeftArea and RightArea are written.
bool BlockWriter::WriteLine(const TMavelLineElement* e) { return e && WriteLineWithAreas(e, 0, 0) ; }

bool BlockWriter::WriteLineWithAreas(const TMavelLineElement* e, int32_t left, int32_t right) {
  if (!e) return false;
  if (WriteLineRecord(e, left, right)) return true;
  // The number stays occupied by a deleted record, because other lines link to their neighbours by
  // number. Without a positive ID there is no slot to mark.
  if (e->ID > 0) {
    LinRecord deleted;
    deleted.Cislo = e->ID;
    deleted.Flags = LinRecord::kDeleted;
    PutRecord(lin_, e->ID, Encoded<kLinRecordSize>(deleted));
  }
  return false;
}

bool BlockWriter::WriteLineRecord(const TMavelLineElement* e, int32_t left, int32_t right) {
  LinRecord r;
  // One nonzero side is enough to override both: left 5 and right 0 writes 0 on the right even if
  // the element holds another area there.
  const bool withAreas = left != 0 || right != 0;
  if (!LineRecord(e, r, withAreas, left, right)) return false;
  // LineRecord has already refused elements without a TPolyElement geometry, so the pointer needs
  // no check here.
  const auto* g = e->GetGeometry()->As<TPolyElement>();
  std::vector<TPointRec> pts;
  g->GetPoints(pts);
  if (pts.size() < 2) {
    errors_.push_back(fmt::format("Linie č.{} má méně než 2 body", e->ID));
    return false;
  }
  std::string vertices;
  vertices.reserve(pts.size() * kCrdRecordSize);
  // All vertices and the line record are encoded into local strings first. If one value does not
  // fit, the exception leaves crd_ and lin_ untouched and no stray vertices remain.
  try {
    for (const TPointRec& p : pts) vertices += Encoded<kCrdRecordSize>(CrdRecord{FromModel(p.X, p.Y)});
    // New vertices are appended, and the range includes both ends. If crd_ holds 11 records and
    // the line has 3 points, the range is 11 to 13.
    r.FirstVertex = static_cast<int32_t>(crd_.bytes.size() / kCrdRecordSize);
    r.LastVertex = r.FirstVertex + static_cast<int32_t>(pts.size()) - 1;
    const std::string rec = Encoded<kLinRecordSize>(r);
    crd_.bytes += vertices;
    crd_.changed = true;
    PutRecord(lin_, r.Cislo, rec);
  } catch (const BlockFormatError& ex) {
    errors_.push_back(fmt::format("Linie č.{}: {}", e->ID, ex.what()));
    return false;
  }
  // Reached only by lines really written, so a rejected one does not widen the block's rectangle.
  Extend(g);
  return true;
}

bool BlockWriter::WriteArea(const TMavelAreaElement* e, int32_t firstLine) {
  if (!e) return false;
  const auto* g = e->GetGeometry() ? e->GetGeometry()->As<TAreaElement>() : nullptr;
  if (!g || e->Cislo <= 0) {
    errors_.push_back(fmt::format("Plocha č.{} nemá geometrii nebo číslo", e->Cislo));
    return false;
  }
  // Fewer than three coordinates enclose nothing. The number still gets a record flagged as no
  // area, so the slot is not left to zero padding.
  if (g->GetCoordsCount() < 3) {
    errors_.push_back(fmt::format("Plocha č.{} nemá obvod", e->Cislo));
    SkipRecord(are_, e->Cislo, AreRecord::kNotAreaFlags);
    return false;
  }
  AreRecord r;
  r.Cislo = e->Cislo;
  r.Druh = e->Druh;
  r.Vyber = e->Vyber ? 1 : 0;
  r.Barva = e->Barva;
  r.Znacka = e->Znacka;
  // A missing father is stored as -1, while 0 is what the header record carries.
  r.PaterNo = e->PaterNo > 0 ? e->PaterNo : -1;
  r.HasChildren = e->HasChildren ? 1 : 0;
  r.LineNo = firstLine;
  // A ring that runs the other way still is an area; its size is what counts.
  r.Area = std::fabs(g->GetWholeArea());
  r.RefPoint = FromModel(g->GetX(), g->GetY());
  r.Box = BoxOf(g);
  try {
    const std::string rec = Encoded<kAreRecordSize>(r);
    PutRecord(are_, r.Cislo, rec);
  } catch (const BlockFormatError& ex) {
    errors_.push_back(fmt::format("Plocha č.{}: {}", e->Cislo, ex.what()));
    SkipRecord(are_, e->Cislo, AreRecord::kNotAreaFlags);
    return false;
  }
  Extend(g);
  return true;
}

bool BlockWriter::WritePoint(const TMavelPointElement* e) {
  if (!e) return false;
  const TGeometry* g = e->GetGeometry();
  // Numbered by the exporter in ID (its position in the exported layer).
  if (!g || e->ID <= 0) {
    errors_.push_back(fmt::format("Bod č.{} nemá geometrii nebo exportní číslo (ID {})", e->Cislo, e->ID));
    return false;
  }
  PntRecord r;
  r.Cislo = e->ID;
  r.Druh = e->Druh;
  r.Presnost = e->Presnost;
  r.Vyber = e->Vyber ? 1 : 0;
  r.Barva = e->Barva;
  r.Znacka = e->Znacka;
  r.Point = FromModel(g->GetX(), g->GetY());
  r.Rotation = g->Angle;
  try {
    const std::string rec = Encoded<kPntRecordSize>(r);
    // A number the layer skips (a point deleted from a layer that keeps
    // its block's numbers) holds a deleted record: one of zeros would read
    // as a point at the origin.
    for (auto k = int32_t(pnt_.bytes.size() / kPntRecordSize); k < r.Cislo; ++k)
      SkipRecord(pnt_, k, PntRecord::kDeleted);
    // With the header and points 1 to 3 present, point 7 finds four records, so 4, 5 and 6 have
    // just been marked deleted and this one follows directly. A number already present is
    // overwritten.
    PutRecord(pnt_, r.Cislo, rec);
  } catch (const BlockFormatError& ex) {
    errors_.push_back(fmt::format("Bod č.{}: {}", e->ID, ex.what()));
    SkipRecord(pnt_, e->ID, PntRecord::kDeleted);
    return false;
  }
  Extend(g);
  return true;
}

bool BlockWriter::WriteText(const TMavelTextElement* e) {
  // Starting the text files discards the records loaded from an existing TN.TBX. Until this
  // happens textsStarted_ is false and Stage leaves both text files alone.
  if (!textsStarted_) StartTexts();
  if (!e) return false;
  TbxRecord r;
  // Readers number texts by their record; the stored number is the element's.
  r.Cislo = e->Cislo;
  r.Druh = e->Druh;
  r.TextAtrib = e->TextAtrib;
  r.Vyber = e->Vyber ? 1 : 0;
  r.Barva = e->Barva;
  r.Znacka = e->Znacka;
  r.TextMode = e->TextMode;
  r.Direction = e->Direction;
  r.MavelFont = e->MavelFont;
  const TCoordinate* sp = e->GetStartPoint();
  r.Start = FromModel(sp->GetX(), sp->GetY());
  r.Height = e->Height;
  r.WidthCoef = e->WidthCoef;
  r.Distance = e->Distance;
  // The element keeps the slope in radians and the record in degrees, so pi / 2 is stored as 90.
  r.Slope = e->Slope * 180 / kBlockWritePi;
  r.Written = 1;
  try {
    // Encoding comes before both appends, so a failing text adds neither a record nor a line and
    // the two files stay in step.
    const std::string rec = Encoded<kTbxRecordSize>(r);
    tbx_.bytes += rec;
  } catch (const BlockFormatError& ex) {
    errors_.push_back(fmt::format("Text č.{}: {}", e->Cislo, ex.what()));
    return false;
  }
  std::string text = e->GetGeometry() ? e->GetText() : std::string("?");
  // Each text must take exactly one line of TN.TTX, since its line is matched to its record by
  // order. A line break inside it would shift all the texts after it.
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  ttx_ += Utf8ToBlockText(text, info_.CodePage) + "\r\n";
  Extend(e->GetGeometry());
  return true;
}

std::vector<StagedFile> BlockWriter::Stage() {
  // Holds pointers to the writer's own strings and to the local info text, so none of them may
  // change until the loop below has written them.
  std::vector<std::pair<std::string, const std::string*>> out;
  for (File* f : {&crd_, &lin_, &are_, &pnt_, &tbx_})
    if (f->changed) out.emplace_back(f->path, &f->bytes);
  if (textsStarted_) out.emplace_back(BlockFileIn(dir_, "TN.TTX"), &ttx_);
  // When no geometry was written, the rectangle read from INFO.TXT stays as it is.
  if (haveBox_) {
    const FilePair a = FromModel(minX_, minY_);
    const FilePair b = FromModel(maxX_, maxY_);
    // Conversion may turn an axis round, so the corners are sorted again. If model values 0 and 10
    // became 0 and -10, the range stored would be -10 to 0.
    std::array<double, 4> box{std::min(a.First, b.First), std::min(a.Second, b.Second), std::max(a.First, b.First),
                              std::max(a.Second, b.Second)};
    // Files of other kinds kept their features, and the rectangle still
    // has to hold them.
    if (newFiles_ != BlockKinds::All && info_.HasRect()) {
      box[0] = std::min(box[0], info_.Rect[0]), box[1] = std::min(box[1], info_.Rect[1]);
      box[2] = std::max(box[2], info_.Rect[2]), box[3] = std::max(box[3], info_.Rect[3]);
    }
    info_.Rect = box;
  }
  const std::string info = info_.Format();
  out.emplace_back(BlockFileIn(dir_, "INFO.TXT"), &info);
  std::vector<StagedFile> staged;
  try {
    for (const auto& [target, bytes] : out) {
      // The name is recorded before the file is written, so the cleanup below also covers a file
      // that failed halfway.
      staged.push_back({target, StagedFileName(target)});
      ReplaceFileContents(staged.back().staged, *bytes);
    }
  } catch (...) {
    RemoveStagedFiles(staged);
    throw;
  }
  return staged;
}

// An exception from Stage leaves the targets untouched, as nothing has been renamed yet. The
// changed flags are not reset, so a second call writes the same files again along with later
// additions.
void BlockWriter::Commit() {
  const std::vector<StagedFile> staged = Stage();
  size_t failed = 0;
  if (!ReplaceStagedFiles(staged, failed))
    throw Exception("Soubor " + staged[failed].target + " nelze nahradit novým, blok zůstal beze změny");
}

std::string StagedFileName(const std::string& target) {
  return fmt::format("{}.{}.nova", target, static_cast<long>(::getpid()));
}

void RemoveStagedFiles(const std::vector<StagedFile>& files) {
  // Errors are ignored because some of the files may never have been written or may already have
  // been moved into place.
  std::error_code ec;
  for (const StagedFile& f : files) std::filesystem::remove(ResolvePath(f.staged), ec);
}

// Renames file by file, keeping each old file under a side name until the last one has succeeded.
// The done list is what the rollback works from.
bool ReplaceStagedFiles(const std::vector<StagedFile>& files, size_t& failed) {
  namespace fs = std::filesystem;
  struct Done {
    std::string target, old;
  };
  std::vector<Done> done;
  std::error_code ec;
  size_t i = 0;
  for (; i < files.size(); ++i) {
    const std::string target = ResolvePath(files[i].target);
    const std::string staged = ResolvePath(files[i].staged);
    // Stays empty when there was no target before, which tells the rollback to delete the new file
    // instead of restoring an old one.
    std::string old;
    // The old file goes aside first, so that it can come back should a
    // later one fail.
    if (fs::exists(fs::symlink_status(target, ec))) {
      old = fmt::format("{}.{}.puvodni", target, static_cast<long>(::getpid()));
      fs::rename(target, old, ec);
      if (ec) break;
    }
    fs::rename(staged, target, ec);
    if (ec) {
      std::error_code ignored;
      // This file is not in done yet, so its old contents have to be put back here; the loop at
      // the end would miss it.
      if (!old.empty()) fs::rename(old, target, ignored);
      break;
    }
    done.push_back({target, old});
  }
  // The old files are deleted only now that no rollback can follow. A failed deletion does not
  // turn success into failure.
  if (i == files.size()) {
    for (const Done& d : done)
      if (!d.old.empty()) fs::remove(d.old, ec);
    return true;
  }
  failed = i;
  std::error_code ignored;
  // Undone in reverse order: if index 2 fails, file 1 is restored before file 0. Renaming the old
  // file over the target also removes the new one.
  for (auto it = done.rbegin(); it != done.rend(); ++it) {
    if (it->old.empty())
      fs::remove(it->target, ignored);
    else
      fs::rename(it->old, it->target, ignored);
  }
  RemoveStagedFiles(files);
  return false;
}

// The IDs must be assigned before this runs, because the links store them.
void LinkAreaRing(const std::vector<std::pair<TMavelLineElement*, bool>>& ring, int32_t area) {
  for (size_t k = 0; k < ring.size(); ++k) {
    TMavelLineElement* line = ring[k].first;
    const bool forward = ring[k].second;
    // The index wraps round, so in a ring of three the last line links to the first, and a single
    // line links to itself.
    const auto& next = ring[(k + 1) % ring.size()];
    LinRecord r;
    // The existing links are loaded first so that only one side changes. A line shared by two
    // areas, or walked both ways in one ring, keeps the link of its other side.
    r.SetLinkWords(line->Links);
    const LineLink link{next.first->ID, next.second};
    if (forward) {
      line->LeftArea = area;
      r.SetNextLeft(link);
    } else {
      line->RightArea = area;
      r.SetNextRight(link);
    }
    line->Links = r.LinkWords();
  }
}

}  // namespace sulka
