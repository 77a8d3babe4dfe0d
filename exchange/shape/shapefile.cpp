#include "exchange/shape/shapefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "core/base/blockpool.h"
#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/walk/operator.h"
#include "core/walk/scriptcompilers.h"
#include "exchange/block/blockelements.h"
#include "tables/dbase/dbffile.h"
#include "exchange/shape/shaperecords.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {

namespace {
const char* const kUnit = "C_ShapeFile";

// The attribute record a block element gets in the hand-over: every name is
// answered by the shapefile feature, which reads its .dbf row.
class TShapeAttributeLink : public TDynamicProperties {
  SULKA_CLASS(TShapeAttributeLink, TDynamicProperties)
 public:
  TShapeAttributeLink() = default;
  ElementRef<TSHPFileElement> Source;
  bool HasProperty(std::string_view name) const override {
    TSHPFileElement* s = Source.get();
    return s && s->HasProperty(name);
  }
  std::string GetPropertyText(std::string_view name) const override {
    TSHPFileElement* s = Source.get();
    return s ? s->GetPropertyText(name) : std::string();
  }
  void SetPropertyText(std::string_view, std::string_view) override {}
};

// Asked for every attribute a feature answers: one allocation.
std::string ReplaceExtension(std::string_view name, std::string_view ext) {
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) name = name.substr(0, dot);
  std::string s;
  s.reserve(name.size() + ext.size());
  s.append(name).append(ext);
  return s;
}

// A .shp read front to back through a window of it: a layer read from a
// large file then never holds the file's bytes beside its own, which the
// pages faulted in for both used to cost (a drawing of a few shapefiles
// kept each whole file as long as its reader lived).
class ShapeFileWindow {
 public:
  ShapeFileWindow() = default;
  ShapeFileWindow(const ShapeFileWindow&) = delete;
  ShapeFileWindow& operator=(const ShapeFileWindow&) = delete;
  ~ShapeFileWindow() {
    if (fd_ >= 0) ::close(fd_);
  }
  // False for anything but a plain file (links followed) that can be opened;
  // a pipe or a device is never waited on.
  bool Open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size_ = uint64_t(st.st_size);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
  }
  uint64_t Size() const { return size_; }
  // Bytes pos .. pos + n of the file, nil when it does not hold them all.
  // Valid until the next call; positions are asked in increasing order.
  const uint8_t* Bytes(uint64_t pos, size_t n) {
    if (pos >= start_ && pos - start_ + n <= have_) return buf_.data() + (pos - start_);
    // What is buffered from pos on moves to the front; the rest is read.
    size_t keep = 0;
    if (pos >= start_ && pos - start_ < have_) {
      keep = have_ - size_t(pos - start_);
      std::memmove(buf_.data(), buf_.data() + (pos - start_), keep);
    }
    start_ = pos;
    have_ = keep;
    const size_t want = std::max(n, kChunk);
    if (buf_.size() < want) buf_.resize(want);
    while (have_ < want) {
      const ssize_t got = ::pread(fd_, buf_.data() + have_, want - have_, off_t(start_ + have_));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      have_ += size_t(got);
    }
    return have_ >= n ? buf_.data() : nullptr;
  }

 private:
  static constexpr size_t kChunk = size_t(1) << 20;
  int fd_ = -1;
  uint64_t size_ = 0;
  std::vector<uint8_t> buf_;
  uint64_t start_ = 0;  // the file position of buf_[0]
  size_t have_ = 0;     // bytes of buf_ read
};

// Twice the signed area by the shoelace sum: negative for a clockwise ring
// with X to the right and Y up, as the format draws them.
double ShoelaceSum(const ShapeRecordView& r, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) {
    const size_t j = i + 1 < to ? i + 1 : from;
    sum += r.X(i) * r.Y(j) - r.X(j) * r.Y(i);
  }
  return sum;
}

// The box from the vertices, or, for a record of this one ring, the box
// the record gives (the same box on a sound file, and no second pass).
// Sets a new element's vertices to the record's points from .. to at once:
// its store is made at its size instead of growing vertex by vertex.
void SetPoints(TPolyElement* g, const ShapeRecordView& r, size_t from, size_t to) {
  thread_local std::vector<TPointRec> points;
  points.clear();
  points.reserve(to - from);
  for (size_t i = from; i < to; ++i) points.push_back({r.X(i), r.Y(i)});
  g->ReplaceCoords(0, 0, points);
}

TAreaElement* RingArea(const ShapeRecordView& r, size_t from, size_t to) {
  auto* a = new TAreaElement();
  SetPoints(a, r, from, to);
  if (r.Parts.size() == 1)
    a->SetBounds(r.Box);
  else
    a->RecalculateBoundsFromCoords();
  return a;
}

// Whether some vertex of the ring lies inside the area's outer ring (a
// vertex on its boundary decides nothing).
bool RingInside(const ShapeRecordView& r, size_t from, size_t to, const TAreaElement* outer) {
  for (size_t i = from; i < to; ++i)
    if (outer->ContainsXY(r.X(i), r.Y(i)) && outer->IsPointInRing(r.X(i), r.Y(i))) return true;
  return false;
}

// The outer rings of one record by their boxes: a grid over the record's
// points, each outer ring listed in the cells its box covers, so a ring
// looks only at the outer rings near its own vertices.
class OuterGrid {
 public:
  explicit OuterGrid(const ShapeRecordView& r) {
    const size_t n = r.Parts.size();
    if (n < 8) return;  // a few rings are quicker tried one by one
    side_ = std::clamp<size_t>(size_t(std::sqrt(double(n))), 1, 1024);
    minX_ = minY_ = HUGE_VAL;
    double maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (size_t i = 0; i < r.PointCount(); ++i) {
      minX_ = std::min(minX_, r.X(i)), maxX = std::max(maxX, r.X(i));
      minY_ = std::min(minY_, r.Y(i)), maxY = std::max(maxY, r.Y(i));
    }
    cellX_ = (maxX - minX_) / double(side_);
    cellY_ = (maxY - minY_) / double(side_);
    cells_.resize(side_ * side_);
  }
  void Add(const TAreaElement* outer, size_t index) {
    all_.push_back(index);
    if (cells_.empty()) return;
    const size_t x0 = Cell(outer->GetMinX(), minX_, cellX_), x1 = Cell(outer->GetMaxX(), minX_, cellX_);
    const size_t y0 = Cell(outer->GetMinY(), minY_, cellY_), y1 = Cell(outer->GetMaxY(), minY_, cellY_);
    for (size_t y = y0; y <= y1; ++y)
      for (size_t x = x0; x <= x1; ++x) cells_[y * side_ + x].push_back(index);
  }
  // The outer rings listed where the ring's vertices lie, in the order
  // they were added.
  void Candidates(const ShapeRecordView& r, size_t from, size_t to, std::vector<size_t>& out) const {
    out.clear();
    if (cells_.empty()) {
      out = all_;
      return;
    }
    size_t last = SIZE_MAX;
    for (size_t i = from; i < to; ++i) {
      const size_t c = Cell(r.Y(i), minY_, cellY_) * side_ + Cell(r.X(i), minX_, cellX_);
      if (c == last) continue;
      last = c;
      out.insert(out.end(), cells_[c].begin(), cells_[c].end());
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

 private:
  size_t Cell(double v, double min, double size) const {
    const double t = size > 0 ? (v - min) / size : 0;
    if (!(t > 0)) return 0;  // NaN too
    return t >= double(side_ - 1) ? side_ - 1 : size_t(t);
  }
  size_t side_ = 0;
  double minX_ = 0, minY_ = 0, cellX_ = 0, cellY_ = 0;
  std::vector<std::vector<size_t>> cells_;
  std::vector<size_t> all_;
};

}  // namespace

SULKA_DEFINE_CLASS(TShapeAttributeLink, kUnit) {}
SULKA_DEFINE_CLASS(TShapeDBFTable, kUnit) {}
SULKA_DEFINE_CLASS(TSHPFileElement, kUnit) {
  using C = TSHPFileElement;
  b.Integer<&C::RecNo, &C::RecNo>("RecNo");
  b.Integer<&C::ShapeType, &C::ShapeType>("ShapeType");
  b.Integer<&C::Barva, &C::Barva>("Barva", OrdType::SWord);
  b.Integer<&C::Znacka, &C::Znacka>("Znacka", OrdType::SWord);
  b.String<&C::GetDBFName>("DBFName").Never();
  b.Object<TDatasetElement, &C::GetDBFTable>("DBFTable").Never();
}
SULKA_DEFINE_CLASS(TSHPAreaElement, kUnit) {}
SULKA_DEFINE_CLASS(TSHPLineElement, kUnit) {}
SULKA_DEFINE_CLASS(TSHPPointElement, kUnit) {}
SULKA_DEFINE_CLASS(TSHPExportElement, kUnit) {
  using C = TSHPExportElement;
  b.Object<TElement, &C::GetExportProperties, &C::SetExportProperties>("ExportProperties").Never();
}
SULKA_DEFINE_CLASS(TShapeBlockRegister, kUnit) {}
SULKA_DEFINE_CLASS(TShapeObjectRegister, kUnit) {}
SULKA_DEFINE_CLASS(TShapeObjectOwner, kUnit) {}
SULKA_DEFINE_CLASS(TShapeFileImport, kUnit) {
  using C = TShapeFileImport;
  b.String<&C::GetFileName, &C::SetFileName>("FileName");
  b.String<&C::Condition, &C::Condition>("Condition");
  b.Integer<&C::GetFileLength>("FileLength").Never();
  b.Object<TBlockRegister, &C::GetRegister>("Register").Never();
}

std::optional<NamedCoordinateSystem> LayerFileSystem(std::string_view path) {
  std::string prj(path);
  const size_t slash = prj.find_last_of("/\\");
  const size_t dot = prj.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  prj.replace(dot, std::string::npos, ".prj");
  // Patterns of several files have no one file beside them.
  if (prj.find_first_of("*?") != std::string::npos) return std::nullopt;
  const std::string resolved = ResolvePath(prj);
  std::string bytes;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(resolved, ec) || !ReadFileBytes(resolved, bytes)) return std::nullopt;
  return CoordinateSystemOfWkt(bytes);
}

void RegisterShapefileClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TSHPFileElement::StaticClass());
  RegisterElementClass(TSHPAreaElement::StaticClass());
  RegisterElementClass(TSHPLineElement::StaticClass());
  RegisterElementClass(TSHPPointElement::StaticClass());
  RegisterElementClass(TSHPExportElement::StaticClass());
  RegisterElementClass(TShapeBlockRegister::StaticClass());
  RegisterElementClass(TShapeObjectRegister::StaticClass());
  RegisterElementClass(TShapeObjectOwner::StaticClass());
  RegisterElementClass(TShapeDBFTable::StaticClass());
}

ShapefileSettings& ShapefileOptions() {
  static ShapefileSettings settings;
  return settings;
}

// ---------------------------------------------------------------------------
// Attribute table

DbfTextEncoding ShapeTextEncoding(std::string_view dbfName) {
  DbfTextEncoding e;
  if (!ShapefileOptions().CodePage.empty()) {
    if (ParseCodePageName(ShapefileOptions().CodePage, e)) return e;
    return DbfTextEncoding{};
  }
  std::string cpg;
  if (ReadRegularFile(ResolvePath(ReplaceExtension(dbfName, ".cpg")), cpg, kMaxSideFileBytes) &&
      ParseCodePageName(cpg, e))
    return e;
  return DbfTextEncoding{};
}

bool TShapeDBFTable::FieldExists(std::string_view name) {
  return Table() && Table()->HasField(name);
}

std::string TShapeDBFTable::GetFieldValue(std::string_view name) {
  DbfTable* t = Table();
  if (!t || current_ < 1) return {};
  return t->GetText(current_, t->FieldIndex(name));
}

bool TShapeDBFTable::SetFieldValue(std::string_view name, std::string_view value) {
  DbfTable* t = Table();
  if (!t || current_ < 1) return false;
  const int f = t->FieldIndex(name);
  return f >= 0 && t->SetText(current_, f, value);
}

bool TShapeDBFTable::OpenTable(std::string_view fileName) {
  // SameTextUpper compares the upper-case forms itself.
  const bool same = SameTextUpper(GetTableName(), fileName);
  if (IsOpen() && same) return true;
  if (!same) {
    Close();
    SetTableName(fileName);
  }
  current_ = -1;
  SetReadOnly(true);
  if (!Open()) return false;
  Table()->SetTextEncoding(ShapeTextEncoding(fileName));
  return true;
}

bool TShapeDBFTable::OpenTableAtRecord(std::string_view fileName, int32_t recNo) {
  return OpenTable(fileName) && GotoRecordOf(recNo);
}

bool TShapeDBFTable::GotoRecordOf(int32_t recNo) {
  wanted_ = recNo;
  return GotoRecord(recNo);
}

bool TShapeDBFTable::IsOpenFor(const TBlockRegister* block) const {
  return block && block == openedFor_ && IsOpen() && block->StoredName() == openedForName_ &&
         GetTableName() == openedTable_;
}

void TShapeDBFTable::OpenedFor(const TBlockRegister* block) {
  openedFor_ = block;
  openedForName_ = block ? std::string(block->StoredName()) : std::string();
  openedTable_ = GetTableName();
}

bool TShapeDBFTable::GotoRecord(int32_t recNo) {
  if (recNo == current_ && current_ >= 1) return true;
  if (!Table()) return false;
  if (recNo < 1 || recNo > Table()->RecordCount()) {
    current_ = -1;
    return false;
  }
  SetRecNo(recNo);
  current_ = recNo;
  return true;
}

// ---------------------------------------------------------------------------
// Features

// A class derived later that is larger than the pool's blocks (the
// writer's part) takes its block from the heap.
void* TSHPFileElement::operator new(size_t size) { return TakeBlock(PoolOf<TSHPFileElement>(), size); }
void TSHPFileElement::operator delete(void* p, size_t size) { GiveBlock(PoolOf<TSHPFileElement>(), p, size); }
void* TShapeObjectOwner::operator new(size_t size) { return TakeBlock(PoolOf<TShapeObjectOwner>(), size); }
void TShapeObjectOwner::operator delete(void* p, size_t size) { GiveBlock(PoolOf<TShapeObjectOwner>(), p, size); }

TShapeDBFTable* TSHPFileElement::Table() const {
  TObjectRegister* reg = GetObjectRegister();
  TDatasetElement* d = reg ? reg->GetDBF() : nullptr;
  return d ? d->As<TShapeDBFTable>() : nullptr;
}

std::string TSHPFileElement::GetDBFName() const {
  const std::string block = GetBlockName();
  return block.empty() ? std::string() : ReplaceExtension(block, ".DBF");
}

TDatasetElement* TSHPFileElement::GetDBFTable() const {
  TObjectRegister* reg = GetObjectRegister();
  return reg ? reg->GetDBF() : nullptr;
}

TShapeDBFTable* TSHPFileElement::OpenedTable() const { return OpenedTable(GetObjectRegister()); }

TShapeDBFTable* TSHPFileElement::OpenedTable(TObjectRegister* reg) const {
  TDatasetElement* d = reg ? reg->GetDBF() : nullptr;
  auto* t = d ? d->As<TShapeDBFTable>() : nullptr;
  if (!t) return nullptr;
  auto* block = static_cast<TBlockRegister*>(reg->FindOwnerByClass(TBlockRegister::StaticClass()));
  if (t->IsOpenFor(block)) return t;
  if (!t->OpenTable(GetDBFName())) return nullptr;
  t->OpenedFor(block);
  return t;
}

bool TSHPFileElement::HasDBProperty(std::string_view name) const {
  TShapeDBFTable* t = OpenedTable();
  return t && t->FieldExists(name);
}

bool TSHPFileElement::GotoDBRecord() const {
  TShapeDBFTable* t = OpenedTable();
  return t && t->GotoRecordOf(RecNo);
}

std::string TSHPFileElement::GetDBProperty(std::string_view name) const {
  TShapeDBFTable* t = Table();
  return t ? t->GetFieldValue(name) : std::string();
}

std::string TSHPFileElement::GetPropertyText(std::string_view name) const {
  // The steps of the registered feature's answer (its own value, its number
  // in the register, the table moved to its row, the field read), each of
  // which would find the owner and the register again.
  std::string own = TPropertyGeometryElement::GetPropertyText(name);
  if (!own.empty()) return own;
  TObjectOwner* owner = GetObjectOwner();
  TElement* found = owner ? owner->FindOwnerByClass(TObjectRegister::StaticClass()) : nullptr;
  TObjectRegister* reg = found ? found->As<TObjectRegister>() : nullptr;
  if (!reg || owner->GetNumber() < 0) return own;
  try {
    TShapeDBFTable* t = OpenedTable(reg);
    if (t && t->GotoRecordOf(RecNo)) return t->GetFieldValue(name);
  } catch (...) {
    // A register record that cannot be read answers as an element without
    // one: with its own (empty) value.
  }
  return own;
}

std::string TSHPExportElement::GetPropertyText(std::string_view name) const {
  std::string own = TSHPFileElement::GetPropertyText(name);
  if (!own.empty()) return own;
  TElement* source = GetExportProperties();
  return source && source != this ? source->GetPropertyText(name) : own;
}

// ---------------------------------------------------------------------------
// Registers

TObjectRegister* TShapeBlockRegister::GetObjectRegister(char letter) {
  if (TObjectRegister* r = FindObjectRegister(letter)) return r;
  auto* r = new TShapeObjectRegister();
  r->SetName(std::string(1, letter));
  SetNextElement(r);
  return r;
}

TDatasetElement* TShapeObjectRegister::GetDBF() {
  if (!dbf_) dbf_.reset(new TShapeDBFTable());
  return dbf_.get();
}

TObjectOwner* TShapeObjectRegister::CreateOwner() { return new TShapeObjectOwner(); }

void TShapeObjectRegister::Destroying() {
  dbf_.reset();
  TObjectRegister::Destroying();
}

std::string TShapeObjectOwner::GetName() const {
  TElement* first = GetCount() > 0 ? GetElement(0) : nullptr;
  auto* f = first ? first->As<TSHPFileElement>() : nullptr;
  return f ? std::to_string(f->RecNo) : TObjectOwner::GetName();
}

// ---------------------------------------------------------------------------
// Record parsing

double ShapeRecordView::X(size_t i) const { return shpbytes::GetDouble(Points.data() + 16 * i); }
double ShapeRecordView::Y(size_t i) const { return shpbytes::GetDouble(Points.data() + 16 * i + 8); }
size_t ShapeRecordView::PartEnd(size_t p) const {
  return p + 1 < Parts.size() ? size_t(Parts[p + 1]) : PointCount();
}

namespace {
// A coordinate that is no finite number would spread through every box,
// index and sum the feature takes part in: the record is damaged.
bool FiniteCoordinates(const ShapeRecordView& rec, std::string& reason) {
  for (size_t i = 0; i < rec.PointCount(); ++i) {
    const double x = rec.X(i), y = rec.Y(i);
    if (!std::isfinite(x) || !std::isfinite(y)) {
      reason = fmt::format("bod {} nemá souřadnice konečnými čísly ({}, {})", i + 1, x, y);
      return false;
    }
  }
  for (const double v : {rec.Box.MinX, rec.Box.MinY, rec.Box.MaxX, rec.Box.MaxY})
    if (!std::isfinite(v)) {
      reason = fmt::format("rámec tvaru nemá souřadnice konečnými čísly ({}, {}, {}, {})", rec.Box.MinX, rec.Box.MinY,
                           rec.Box.MaxX, rec.Box.MaxY);
      return false;
    }
  return true;
}
}  // namespace

bool ParseShapeContent(std::span<const uint8_t> c, ShapeRecordView& rec, std::string& reason) {
  rec.Parts.clear();
  rec.Points = {};
  rec.Box = {};
  if (c.size() < 4) {
    reason = "záznam je kratší než typ tvaru";
    return false;
  }
  rec.ShapeType = shpbytes::GetLittle(c.data());
  const size_t left = c.size() - 4;
  const uint8_t* p = c.data() + 4;
  switch (rec.ShapeType) {
    case shptype::Point:
    case shptype::PointZ:
    case shptype::PointM:
      if (left < 16) {
        reason = "bod nemá obě souřadnice";
        return false;
      }
      rec.Points = c.subspan(4, 16);
      rec.Box = {rec.X(0), rec.Y(0), rec.X(0), rec.Y(0)};
      return FiniteCoordinates(rec, reason);
    case shptype::MultiPoint:
    case shptype::MultiPointZ:
    case shptype::MultiPointM: {
      if (left < 36) {
        reason = "chybí hlavička multibodu";
        return false;
      }
      const int32_t n = shpbytes::GetLittle(p + 32);
      if (n < 0 || uint64_t(n) * 16 > left - 36) {
        reason = fmt::format("{} bodů se do záznamu nevejde", n);
        return false;
      }
      rec.Box = {shpbytes::GetDouble(p), shpbytes::GetDouble(p + 8), shpbytes::GetDouble(p + 16),
                 shpbytes::GetDouble(p + 24)};
      rec.Points = c.subspan(40, size_t(n) * 16);
      return FiniteCoordinates(rec, reason);
    }
    case shptype::PolyLine:
    case shptype::PolyLineZ:
    case shptype::PolyLineM:
    case shptype::Polygon:
    case shptype::PolygonZ:
    case shptype::PolygonM: {
      TShpArcRec head;
      if (left < head.Bytes.size()) {
        reason = "chybí hlavička tvaru";
        return false;
      }
      std::copy_n(p, head.Bytes.size(), head.Bytes.begin());
      const int32_t parts = head.GetNumParts();
      const int32_t points = head.GetNumPoints();
      if (parts < 0 || points < 0 ||
          uint64_t(parts) * 4 + uint64_t(points) * 16 > left - head.Bytes.size()) {
        reason = fmt::format("{} částí a {} bodů se do záznamu nevejde", parts, points);
        return false;
      }
      rec.Box = {head.GetXmin(), head.GetYmin(), head.GetXmax(), head.GetYmax()};
      const uint8_t* q = p + head.Bytes.size();
      rec.Parts.reserve(size_t(parts));
      for (int32_t i = 0; i < parts; ++i) {
        const int32_t start = shpbytes::GetLittle(q + 4 * i);
        const int32_t before = i == 0 ? 0 : rec.Parts.back();
        if ((i == 0 && start != 0) || start < before || start > points) {
          reason = fmt::format("začátek části {} ({}) neleží mezi {} a {}", i, start, before, points);
          return false;
        }
        rec.Parts.push_back(start);
      }
      // A record without parts holds its points as one part.
      if (rec.Parts.empty() && points > 0) rec.Parts.push_back(0);
      rec.Points = c.subspan(4 + head.Bytes.size() + size_t(parts) * 4, size_t(points) * 16);
      return FiniteCoordinates(rec, reason);
    }
    default:
      return true;  // a type no reader takes: passed over by the caller
  }
}

// ---------------------------------------------------------------------------
// TShapeFileImport

void TShapeFileImport::Destroying() {
  if (waitCursor_) ShowWaitCursor(false);
  waitCursor_ = false;
  TSourceReader::Destroying();
}

void TShapeFileImport::SetFileName(std::string_view name) {
  fileName_ = std::string(name);
  path_ = ResolvePath(fileName_);
  hasHeader_ = false;
  fileLength_ = 0;
  ForgetSourceRegister();
  ShapeFileWindow file;
  const uint8_t* head = file.Open(path_) ? file.Bytes(0, kShpHeaderSize) : nullptr;
  if (!head) return;
  TShpFileHeader h;
  std::copy_n(head, kShpHeaderSize, h.Bytes.begin());
  hasHeader_ = true;
  fileLength_ = h.GetFileLength();
}

int32_t TShapeFileImport::GetFileLength() const {
  return int32_t(std::min<int64_t>(fileLength_, INT32_MAX));
}

TBlockRegister* TShapeFileImport::GetRegister() {
  return SourceRegister(fileName_, TShapeBlockRegister::StaticClass());
}

TAreaCollection* TShapeFileImport::ReadAreas() {
  if (!hasHeader_ || !TableReadable()) return nullptr;
  auto* layer = new TAreaCollection();
  if (ReadInto(layer, Kind::Areas)) return layer;
  layer->Free();
  return nullptr;
}

TPolyLineCollection* TShapeFileImport::ReadLines() {
  if (!hasHeader_ || !TableReadable()) return nullptr;
  auto* layer = new TPolyLineCollection();
  if (ReadInto(layer, Kind::Lines)) return layer;
  layer->Free();
  return nullptr;
}

TPointCollection* TShapeFileImport::ReadPoints() {
  if (!hasHeader_ || !TableReadable()) return nullptr;
  auto* layer = new TPointCollection();
  if (ReadInto(layer, Kind::Points)) return layer;
  layer->Free();
  return nullptr;
}

bool TShapeFileImport::TableReadable() {
  // Without a table the features have no values, as the format allows; a
  // table that is there but damaged would give every feature empty values
  // that a save or an export then writes: the layer is not read at all.
  const std::string dbf = ResolvePath(ReplaceExtension(fileName_, ".DBF"));
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(dbf, ec))) return true;
  std::string error;
  if (DbfTable::Check(dbf, error)) return true;
  ReaderRun run(diagnostics_, "SHP import " + fileName_);
  diagnostics_.Damaged(fmt::format("SHP import {}: {}; vrstva se nenačetla", fileName_, error));
  Error = 1;
  return false;
}

std::string ShapeTypeKind(int32_t type) {
  using namespace shptype;
  switch (type) {
    case Polygon:
    case PolygonZ:
    case PolygonM: return "ARE";
    case PolyLine:
    case PolyLineZ:
    case PolyLineM: return "LIN";
    case Point:
    case PointZ:
    case PointM:
    case MultiPoint:
    case MultiPointZ:
    case MultiPointM: return "PNT";
    default: return {};
  }
}

namespace {
bool Takes(int32_t type, int kind) {
  static const char* const kKinds[] = {"ARE", "LIN", "PNT"};
  return ShapeTypeKind(type) == kKinds[kind];
}
}  // namespace

bool TShapeFileImport::ReadInto(TGeometryElementCollection* layer, Kind kind) {
  if (!waitCursor_) ShowWaitCursor(true);
  waitCursor_ = true;
  layer->SetName(fileName_);
  ShapeFileWindow file;
  const bool opened = file.Open(path_);
  const size_t end = opened ? size_t(std::min<uint64_t>(uint64_t(fileLength_), file.Size())) : 0;
  const int32_t range = GetFileLength();
  StartProgress("SHP import: " + fileName_, 0, range);
  if (IsBeingFreed()) return false;
  const size_t step = std::max<size_t>(1, size_t(range) / 100);
  size_t mark = 0;
  shortParts_ = 0;
  std::map<int32_t, int32_t> skipped;  // shape type -> records passed over
  int32_t empty = 0;
  ReaderRun run(diagnostics_, "SHP import " + fileName_);
  ShapeRecordView rec;
  std::vector<Made> made;
  std::string reason;
  size_t pos = kShpHeaderSize;
  // The register is found once for the read, not once a feature; a
  // condition runs script code between two features, so with one it is
  // asked for every time. It is found after the start's messages, which may
  // have freed it: it is made again before anything is filed in it. One
  // freed by a later step's messages took the features read so far with
  // it, and the read ends.
  TBlockRegister* const filedIn = GetRegister();
  const ElementRef<TBlockRegister> filing = filedIn;
  auto registerFreed = [&] { return filedIn && !filing.get(); };
  TBlockRegister* const known = Condition.empty() ? filedIn : nullptr;
  // The owners of the numbers to come are made a run ahead (see
  // MakeOwners); those past the last number filed go again at the end.
  constexpr int32_t kOwnersAhead = 1024;
  TObjectRegister* ahead = nullptr;
  char aheadLetter = 0;
  int32_t aheadFrom = 0;
  // The letter is asked only when a run is due: a feature finds its
  // geometry through a handle, which every feature would otherwise pay.
  auto makeOwners = [&](TSHPFileElement* f) {
    if (!known || f->RecNo < 1 || f->RecNo > kMaxRegisteredNumber) return;
    if (ahead && f->RecNo < ahead->GetCount()) return;
    const char letter = GeometryLetter(f);
    if (!ahead) {
      ahead = known->GetObjectRegister(letter);
      aheadLetter = letter;
      aheadFrom = ahead ? ahead->GetCount() : 0;
      if (ahead && f->RecNo < ahead->GetCount()) return;
    }
    if (ahead && letter == aheadLetter) ahead->MakeOwners(f->RecNo + kOwnersAhead - 1);
  };
  if (!opened) diagnostics_.Damaged(fmt::format("SHP import {}: soubor nelze otevřít", fileName_));
  try {
    while (pos < end) {
      if (end - pos < 8) {
        diagnostics_.Damaged(fmt::format("SHP import {}: soubor končí uprostřed hlavičky záznamu (pozice {})", fileName_, pos));
        break;
      }
      const uint8_t* head = file.Bytes(pos, 8);
      if (!head) {
        diagnostics_.Damaged(fmt::format("SHP import {}: soubor nelze dočíst (pozice {})", fileName_, pos));
        break;
      }
      TShpFileRecHeader h;
      std::copy_n(head, 8, h.Bytes.begin());
      const int64_t length = h.GetRecLength();
      const size_t content = pos + 8;
      if (length < 4 || uint64_t(length) > end - content) {
        diagnostics_.Damaged(fmt::format("SHP import {}: záznam {} (pozice {}) má délku {} B, která se do souboru nevejde",
                           fileName_, h.GetRecNo(), pos, length));
        break;
      }
      const uint8_t* body = file.Bytes(content, size_t(length));
      if (!body) {
        diagnostics_.Damaged(fmt::format("SHP import {}: soubor nelze dočíst (pozice {})", fileName_, content));
        break;
      }
      pos = content + size_t(length);
      if (content >= mark) {
        SetProgress(int32_t(content));
        ProgressText(fmt::format("Čtení: {}; {}({})", fileName_, content, range));
        MessagePump().ProcessMessages();
        if (IsBeingFreed() || registerFreed()) break;
        mark = content + step;
      }
      const int32_t type = shpbytes::GetLittle(body);
      if (!Takes(type, int(kind))) {
        ++skipped[type];
        continue;
      }
      rec.RecNo = h.GetRecNo();
      if (!ParseShapeContent({body, size_t(length)}, rec, reason)) {
        diagnostics_.Damaged(fmt::format("SHP import {}: záznam {} (pozice {}) je poškozený: {}", fileName_, rec.RecNo,
                           content - 8, reason));
        continue;
      }
      if (rec.PointCount() == 0) {
        ++empty;
        continue;
      }
      made.clear();
      try {
        if (kind == Kind::Areas)
          ReadAreaRecord(rec, made);
        else if (kind == Kind::Lines)
          ReadLineRecord(rec, made);
        else
          ReadPointRecord(rec, made);
      } catch (const std::exception& ex) {
        throw Exception(fmt::format("SHP import {}: záznam {}: {}", fileName_, rec.RecNo, ex.what()));
      }
      // Added so that the layer's box grows with its features: drawing,
      // "all in view" and the areas built from the layer go by that box.
      for (const Made& m : made) {
        makeOwners(m.feature);
        TElement* e = Finish(m.feature, known);
        if (!e) continue;
        // A feature no condition ran on keeps the geometry it was given,
        // whose box is its own: taken from there, not looked up through
        // the feature again.
        if (e == m.feature && known && m.geometry) {
          layer->GetRectangle()->ExtendByRectangle(m.geometry->GetRectangle());
          layer->SetNextElement(e);
        } else {
          layer->AddElement(e);
        }
      }
    }
    // Every record was whole, but the header counts more bytes than the
    // file has: it was cut between two records.
    if (opened && pos >= end && end < uint64_t(fileLength_))
      diagnostics_.Damaged(fmt::format("SHP import {}: soubor končí na pozici {}, hlavička udává {} B; je useknutý",
                                       fileName_, end, fileLength_));
  } catch (const std::exception& ex) {
    diagnostics_.Damaged(ex.what());
  }
  if (ahead && !ahead->IsBeingFreed()) ahead->FreeEmptyOwnersFrom(aheadFrom);
  // A reader freed by the messages of a step hands on nothing it read.
  if (IsBeingFreed()) return false;
  EndProgress();
  if (registerFreed()) {
    diagnostics_.Damaged(
        fmt::format("SHP import {}: registr zdroje byl během čtení uvolněn; vrstva se nenačetla", fileName_));
    Error = 1;
    return false;
  }
  for (const auto& [type, count] : skipped)
    PostText(this, MessageCode::ProtocolText,
             fmt::format("SHP import {}: přeskočeno {} záznamů typu {}", fileName_, count, type));
  if (empty > 0)
    PostText(this, MessageCode::ProtocolText,
             fmt::format("SHP import {}: přeskočeno {} záznamů bez bodů", fileName_, empty));
  if (shortParts_ > 0)
    PostText(this, MessageCode::ProtocolText,
             fmt::format("SHP import {}: vynecháno {} částí s méně než {} body", fileName_, shortParts_,
                         kind == Kind::Lines ? 2 : 4));
  return true;
}

void TShapeFileImport::ReadAreaRecord(const ShapeRecordView& rec, std::vector<Made>& out) {
  // The format tells rings by their orientation and leaves their order
  // free: every clockwise ring is an outer ring of an area of its own (an
  // island in a lake too), every other ring a hole of the smallest outer
  // ring that holds it, wherever either stands in the record. A hole that no
  // outer ring holds is taken as GDAL takes it: with one outer ring in the
  // record as that ring's hole, else as an area of its own.
  struct Ring {
    size_t from, to;
    double size;  // twice the area
  };
  std::vector<Ring> outerRings, holeRings;
  for (size_t p = 0; p < rec.Parts.size(); ++p) {
    const size_t from = size_t(rec.Parts[p]), to = rec.PartEnd(p);
    if (p > 0 && to - from < 4) {
      ++shortParts_;
      continue;
    }
    const double sum = ShoelaceSum(rec, from, to);
    (sum < 0 ? outerRings : holeRings).push_back({from, to, std::fabs(sum)});
  }
  std::vector<TAreaElement*> outers;
  std::vector<double> sizes;
  std::vector<Owned<TElement>> guards;
  OuterGrid grid(rec);
  auto addOuter = [&](const Ring& r) {
    outers.push_back(RingArea(rec, r.from, r.to));
    guards.emplace_back(outers.back());
    sizes.push_back(r.size);
  };
  for (const Ring& r : outerRings) {
    addOuter(r);
    grid.Add(outers.back(), outers.size() - 1);
  }
  const size_t holders = outers.size();
  std::vector<size_t> candidates;
  for (const Ring& r : holeRings) {
    // Only outer rings whose box holds a vertex of the ring can hold it.
    grid.Candidates(rec, r.from, r.to, candidates);
    TAreaElement* holder = nullptr;
    double holderSize = 0;
    for (size_t i : candidates) {
      if (holder && sizes[i] >= holderSize) continue;
      ++holderTests_;
      if (RingInside(rec, r.from, r.to, outers[i])) holder = outers[i], holderSize = sizes[i];
    }
    if (!holder && holders == 1) holder = outers.front();
    if (holder)
      holder->AddHole(RingArea(rec, r.from, r.to));
    else
      addOuter(r);
  }
  if (outers.empty()) return;
  for (auto& g : guards) g.release();
  TAreaElement* area = outers.front();
  if (outers.size() > 1) {
    auto* multi = new TMultiAreaElement();
    for (TAreaElement* a : outers) multi->AddElement(a);
    multi->SetBounds(rec.Box);
    area = multi;
  } else if (rec.Parts.size() == 1) {
    area->SetBounds(rec.Box);
  }
  auto* f = new TSHPAreaElement();
  f->RecNo = rec.RecNo;
  f->ShapeType = rec.ShapeType;
  f->Barva = 10;
  f->Znacka = 1;
  f->SetGeometry(area);
  out.push_back({f, area});
}

void TShapeFileImport::ReadLineRecord(const ShapeRecordView& rec, std::vector<Made>& out) {
  // A line of its own takes the box its record gives; the parts of a
  // multi-line get theirs from their vertices.
  auto line = [&](size_t p, bool ownBox) {
    auto* l = new TPolyLineElement();
    SetPoints(l, rec, size_t(rec.Parts[p]), rec.PartEnd(p));
    if (ownBox)
      l->SetBounds(rec.Box);
    else
      l->RecalculateBoundsFromCoords();
    return l;
  };
  TPolyLineElement* geometry = nullptr;
  if (rec.Parts.size() == 1) {
    geometry = line(0, true);
  } else {
    // A later part of two points is a line; one of fewer is no line.
    std::vector<size_t> used{0};
    for (size_t p = 1; p < rec.Parts.size(); ++p) {
      if (rec.PartEnd(p) - size_t(rec.Parts[p]) < 2)
        ++shortParts_;
      else
        used.push_back(p);
    }
    // Still a multi-line when every later part was dropped: the feature
    // keeps the kind and the box its record gives.
    auto* multi = new TMultiPolyLineElement();
    for (size_t p : used) multi->AddLine(line(p, false), true);
    multi->SetBounds(rec.Box);
    geometry = multi;
  }
  auto* f = new TSHPLineElement();
  f->RecNo = rec.RecNo;
  f->ShapeType = rec.ShapeType;
  f->Barva = 13;
  f->Znacka = 0;
  f->SetGeometry(geometry);
  out.push_back({f, geometry});
}

void TShapeFileImport::ReadPointRecord(const ShapeRecordView& rec, std::vector<Made>& out) {
  // A multipoint gives one point feature per point, all of the same record.
  for (size_t i = 0; i < rec.PointCount(); ++i) {
    auto* pt = new TPointElement();
    pt->SetBounds({rec.X(i), rec.Y(i), rec.X(i), rec.Y(i)});
    auto* f = new TSHPPointElement();
    f->RecNo = rec.RecNo;
    f->ShapeType = rec.ShapeType;
    f->Barva = 13;
    f->Znacka = 0;
    f->SetGeometry(pt);
    out.push_back({f, pt});
  }
}

TElement* TShapeFileImport::Finish(TSHPFileElement* feature, TBlockRegister* known) {
  Owned<TElement> guard(feature);
  if (TBlockRegister* reg = known ? known : GetRegister()) reg->RegisterElement(feature);
  if (!PassesCondition(feature)) return nullptr;  // freeing it takes it out of the register
  guard.release();
  if (!ShapefileOptions().AsMavel) return feature;
  TMaveLElement* block = nullptr;
  if (feature->Is<TSHPAreaElement>()) {
    auto* a = new TMavelAreaElement();
    a->Druh = 1;
    block = a;
  } else if (feature->Is<TSHPLineElement>()) {
    block = new TMavelLineElement();
  } else {
    block = new TMavelPointElement();
  }
  block->Barva = feature->Barva;
  block->Znacka = feature->Znacka;
  TGeometry* g = feature->GetGeometry();
  block->SetGeometry(g);
  feature->SetGeometry(nullptr);
  auto* link = new TShapeAttributeLink();
  link->Source = feature;
  block->SetProperties(link);
  // A feature outside every register would have no owner left.
  if (feature->HasNoOwner()) block->SetNextElement(feature);
  return block;
}

bool TShapeFileImport::PassesCondition(TElement* e) {
  return TSourceReader::PassesCondition(e, Condition, diagnostics_);
}

}  // namespace sulka
