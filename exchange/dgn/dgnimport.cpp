/*
 * Imports a version 7 design file into a container with one child per level. DoIt resets the state
 * and calls Read, which loads the whole file, walks its element stream and hands each element that
 * is not deleted to ReadElement. The TCB has to come before any graphics, because it gives the
 * units, the dimension and the origin that every later conversion uses. An ElementFailure or
 * FieldOutside costs one element, while other exceptions end the import. Messages are processed
 * during the walk, so the tool or its output may vanish in the middle, and handles are compared
 * before either is used again.
 */
#include "exchange/dgn/dgnimport.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>

#include <fmt/format.h>

#include "core/base/codepage.h"
#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "exchange/dgn/dgnformat.h"
#include "exchange/tmptext.h"
#include "geometry/geometryclasses.h"
#include "geometry/geomath.h"
#include "geometry/wcs.h"
#include "platform/ui.h"

namespace sulka {

using namespace GeoMath;

namespace {

constexpr const char* kUnit = "X_DGN";
// Beyond this a coordinate lies on no map.
constexpr double kCoordinateLimit = 100'000'000;
// The finest arc step: a turn in this many chords at most.
constexpr double kMinArcStep = kTwoPi / 10'000;

// An element the reader leaves out, with the reason.
class ElementFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The finite test is needed on its own: a NaN compares false with the limit and would pass.
bool Outside(double v) { return !std::isfinite(v) || std::fabs(v) > kCoordinateLimit; }

// A value below 0 gets one turn added; above a turn, its whole turns go.
double NormalizeTurn(double a) {
  // One turn is enough for angles down to -2π, such as -π/2, which becomes 3π/2. Exactly one turn
  // stays as it is.
  if (a < 0) return a + kTwoPi;
  if (a > kTwoPi) return a - std::trunc(a / kTwoPi) * kTwoPi;
  return a;
}

// Read finds the levels of an earlier run by this same name, so a change here would make it add
// new ones beside them.
std::string LevelName(int k) { return fmt::format("Level {}", k); }

}  // namespace

SULKA_DEFINE_CLASS(TDGNImport, kUnit) {
  using C = TDGNImport;
  b.String<&C::FileName, &C::FileName>("FileName");
  // Reading this property is not passive: the getter builds the output when there is none.
  b.Object<TRectEntity, &C::GetLevels>("Levels").Never();
  b.Object<TElement, &C::GetTextStyles, &C::SetTextStyles>("TextStyles").Never();
  b.Boolean<&C::AsTMPText, &C::AsTMPText>("AsTMPText");
  b.Integer<&C::TMPTextColor, &C::TMPTextColor>("TMPTextColor");
}

TDGNImport* TDGNImport::Create(const std::string& fileName, TElement* wcs) {
  auto* t = new TDGNImport();
  t->FileName = fileName;
  // Only a starting value: DoIt replaces it when the world has a WCS to give.
  t->wcs_ = wcs;
  return t;
}

void TDGNImport::Destroying() {
  data_.clear();
  data_.shrink_to_fit();
  TTool::Destroying();
}

// Builds the output on first use, with 64 children because an element header holds its level in
// six bits. An existing output is kept, whoever set it, and Read reports a null result.
TRectEntity* TDGNImport::GetLevels() {
  if (!GetOutput()) {
    auto* out = new TRectEntity();
    out->SetName(FileName);
    for (int k = 0; k < 64; ++k) {
      auto* level = new TRectEntity();
      level->SetName(LevelName(k));
      out->SetNextElement(level);
    }
    SetOutput(out);
  }
  return GetOutput()->As<TRectEntity>();
}

void TDGNImport::OpenDesignFile() {
  // Cleared first, so that a missing file leaves no bytes of an earlier run behind.
  data_.clear();
  const std::string path = ResolvePath(FileName);
  // With the error code a file system error gives false instead of throwing, and the user gets the
  // message below.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    throw Exception(fmt::format("Soubor {} neexistuje nebo není soubor", FileName));
  if (!ReadRegularFile(path, data_)) throw Exception(fmt::format("Soubor {} nelze přečíst", FileName));
}

void TDGNImport::DoIt() {
  // Read processes messages, and one of them may call DoIt again; that inner call must not reset
  // the running import.
  if (GetBusy()) return;
  is3D_ = false;
  tcbRead_ = false;
  upm_ = 0;
  Error = 0;
  elementsRead_ = elementsFailed_ = beforeHeader_ = 0;
  lastTmpText_ = nullptr;
  nodeTextsLeft_ = 0;
  if (auto* world = World() ? World()->As<TWCSWorld>() : nullptr) {
    if (TElement* wcs = world->GetWCS(1)) wcs_ = wcs;
  }
  if (FileName.empty()) return;
  // Taken while the tool surely exists. After Read returns or throws, the handle tells whether
  // members may still be touched.
  const int32_t self = HandleOf(this);
  SetBusy(true);
  try {
    Read();
  } catch (...) {
    if (ElementByHandle(self) == this) {
      SetBusy(false);
      data_.clear();
      // Containers made for a failed import should not stay behind empty. Progress is ended only
      // if it was started, since Read can throw before that.
      RemoveEmptyLevels();
      if (GetInProgress()) EndProgress();
    }
    throw;
  }
  if (ElementByHandle(self) != this) return;
  SetBusy(false);
  data_.clear();
  data_.shrink_to_fit();
}

void TDGNImport::Read() {
  OpenDesignFile();
  const auto* bytes = reinterpret_cast<const uint8_t*>(data_.data());
  const size_t size = data_.size();
  // Tested before GetLevels, so a refused file creates no output.
  if (dgn::IsVersion8({bytes, size}))
    throw Exception(fmt::format("Soubor {} je DGN verze 8, čte se jen verze 7", FileName));

  TRectEntity* out = GetLevels();
  if (!out) throw Exception(fmt::format("Výstup čtení souboru {} není kontejner vrstev", FileName));
  levels_.assign(64, nullptr);
  if (out->GetCount() >= 64) {
    // A container the caller gave: its k-th child takes level k.
    for (int k = 0; k < 64; ++k) levels_[size_t(k)] = out->GetElement(k) ? out->GetElement(k)->As<TRectEntity>() : nullptr;
  } else {
    // Ours from an earlier run, empty levels removed: found by name, the
    // missing ones made again.
    for (int k = 0; k < 64; ++k) {
      TElement* found = out->FindElementByName(LevelName(k));
      auto* level = found ? found->As<TRectEntity>() : nullptr;
      if (!level) {
        level = new TRectEntity();
        level->SetName(LevelName(k));
        out->SetNextElement(level);
      }
      levels_[size_t(k)] = level;
    }
  }
  // Level() returns its entry unchecked, so a child that is missing or of another class has to
  // stop the import here.
  for (int k = 0; k < 64; ++k)
    if (!levels_[size_t(k)])
      throw Exception(fmt::format("Výstup čtení souboru {} nemá kontejner vrstvy {}", FileName, k));

  const int32_t self = HandleOf(this);
  const int32_t outHandle = HandleOf(out);
  std::vector<int32_t> levelHandles;
  for (TRectEntity* level : levels_) levelHandles.push_back(HandleOf(level));
  // A handler of the pending messages may free the output or a level.
  auto outputAlive = [&] {
    // Pointer and handle are compared together, as the pointer alone cannot show that its element
    // was freed.
    if (ElementByHandle(outHandle) != out) return false;
    for (size_t k = 0; k < levels_.size(); ++k)
      if (ElementByHandle(levelHandles[k]) != levels_[k]) return false;
    return true;
  };
  WaitCursor wait;
  ReaderRun run(diagnostics_, "DGN " + FileName);
  // A handler of the messages may free the tool or its output: the read
  // ends there, and what was freed gets nothing more.
  auto goOn = [&](size_t at) {
    // The tool comes first: outputAlive reads the member levels_, which is gone once the tool is.
    if (ElementByHandle(self) != this) return false;
    if (outputAlive()) return true;
    // Some of these pointers may now be dangling, so none is kept for RemoveEmptyLevels.
    levels_.clear();
    Error = 1;
    diagnostics_.Damaged(fmt::format("Soubor {}: výstup čtení zrušen během čtení, čtení končí u offsetu {}",
                                     FileName, at));
    EndProgress();
    return false;
  };
  StartProgress("Import souboru " + FileName, 0, int32_t(std::min<size_t>(size, INT32_MAX)));
  if (!goOn(0)) return;
  auto lastPump = clock_();
  int sinceLook = 0;

  size_t off = 0;
  // A file that ends inside an element was cut: Error says the read is
  // short (the whole elements before stay read). One that ends at an
  // element's end without the end mark is taken whole: the seed files GDAL
  // ships end so, and GDAL reads them so.
  while (off < size) {
    // Looked for before the four-byte test, because the mark may be the last two bytes and would
    // otherwise count as a cut element. At offset 0 the word is taken as an element header
    // instead.
    if (off != 0 && size - off >= 2 && dgn::Word(bytes + off) == 0xFFFF) break;
    if (size - off < 4) {
      diagnostics_.Damaged(fmt::format("Chyba importu: {}   {} (neúplný element na konci souboru)",
                                       dgn::ElementName(0), off));
      ++elementsFailed_;
      Error = 1;
      break;
    }
    dgn::ElementHeader h;
    h.Offset = off;
    const uint16_t w0 = dgn::Word(bytes + off);
    // The low byte holds the level and the complex bit, the high byte the type and the deleted
    // bit. 0x1185 is thus a text (17) on level 5, complex and not deleted.
    h.Level = w0 & 0x3F;
    h.Complex = (w0 & 0x80) != 0;
    h.Type = (w0 >> 8) & 0x7F;
    h.Deleted = (w0 & 0x8000) != 0;
    // A 2D line with 24 words to follow has 4 + 48 = 52 bytes: the 36-byte header and two points
    // of 8. The result is at least 4, so the walk moves forward with every element.
    h.Length = 4 + 2 * size_t(dgn::Word(bytes + off + 2));
    if (h.Length > size - off) {
      diagnostics_.Damaged(fmt::format("Chyba importu: {}   {} (element přesahuje konec souboru)",
                                       dgn::ElementName(h.Type), off));
      ++elementsFailed_;
      Error = 1;
      break;
    }
    // The clock is read once in 256 elements and messages run at most every 100 ms, which keeps
    // the cost low for files of many small elements.
    if (++sinceLook >= 256) {
      sinceLook = 0;
      const auto now = clock_();
      if (now - lastPump >= std::chrono::milliseconds(100)) {
        lastPump = now;
        SetProgress(int32_t(std::min<size_t>(off, INT32_MAX)));
        MessagePump().ProcessMessages();
        // Nothing of the tool or the output may be used between the messages and this check.
        if (!goOn(off)) return;
      }
    }
    // A deleted element is stepped over without reaching ReadElement, so it does not end an open
    // text node either.
    if (!h.Deleted) {
      const dgn::ElementBytes e(bytes + off, h.Length);
      try {
        ReadElement(h, e);
      } catch (const ElementFailure& ex) {
        ++elementsFailed_;
        diagnostics_.Damaged(
            fmt::format("Chyba importu: {}   {} ({})", dgn::ElementName(h.Type), off, ex.what()));
      } catch (const dgn::FieldOutside& ex) {
        ++elementsFailed_;
        diagnostics_.Damaged(
            fmt::format("Chyba importu: {}   {} ({})", dgn::ElementName(h.Type), off, ex.what()));
      }
    }
    out->UpdateByElement(levels_[size_t(h.Level)]);
    off += h.Length;
  }
  // No further element comes to close a node at the end of the file, and its name is set only on
  // closing.
  EndTextNode();
  if (beforeHeader_ > 0)
    diagnostics_.Damaged(fmt::format("{} elementů před hlavičkou výkresu (TCB) vynecháno", beforeHeader_));
  RemoveEmptyLevels();
  EndProgress();
}

void TDGNImport::RemoveEmptyLevels() {
  TRectEntity* out = GetOutput() ? GetOutput()->As<TRectEntity>() : nullptr;
  if (!out) return;
  // With levels_ empty, as after a read that stopped early, the loop does nothing. The IndexOf
  // test leaves alone a level that is no longer a child of the output.
  for (int k = 63; k >= 0 && size_t(k) < levels_.size(); --k) {
    TRectEntity* level = levels_[size_t(k)];
    if (level && level->IsEmpty() && out->IndexOf(level) >= 0) out->FreeElement(level);
  }
  levels_.clear();
}

// Valid only while Read runs, as levels_ is filled at its start and cleared at its end.
TRectEntity* TDGNImport::Level(int level) { return levels_[size_t(level & 0x3F)]; }

void TDGNImport::EndTextNode() {
  // The name is set once from the joined text. With no open node the call only resets the state,
  // so it may be repeated freely.
  if (TtmpText* t = lastTmpText_.get()) t->SetName(t->Text);
  lastTmpText_ = nullptr;
  nodeTextsLeft_ = 0;
}

void TDGNImport::ReadElement(const dgn::ElementHeader& h, const dgn::ElementBytes& e) {
  // A text node's lines are the component texts right after it: any other
  // element ends them.
  if (h.Type != dgn::kText || !h.Complex) EndTextNode();
  // Types that are not imported leave here, before the header check, so beforeHeader_ counts only
  // elements that would have been read.
  switch (h.Type) {
    case dgn::kTcb:
      // A later TCB is ignored: elements already placed were converted with the units and origin
      // of the first.
      if (!tcbRead_) ReadTcb(e);
      return;
    case dgn::kCellHeader:
    case dgn::kLine:
    case dgn::kLineString:
    case dgn::kShape:
    case dgn::kCurve:
    case dgn::kArc:
    case dgn::kText:
    case dgn::kTextNode:
      break;
    default:
      return;
  }
  if (!tcbRead_) {
    // Without the header there are no units to convert by.
    ++beforeHeader_;
    return;
  }
  switch (h.Type) {
    case dgn::kCellHeader: ReadCell(e, h.Level); break;
    case dgn::kLine: ReadLine(e, h.Level); break;
    case dgn::kLineString:
    case dgn::kShape:
    case dgn::kCurve: ReadLineString(e, h.Level); break;
    case dgn::kArc: ReadArc(e, h.Level); break;
    case dgn::kText: ReadText(h, e, h.Level); break;
    case dgn::kTextNode: ReadTextNode(e, h.Level); break;
    default: return;
  }
  // Reached only when the reader did not throw, so a failed element is not counted as read as
  // well.
  ++elementsRead_;
}

void TDGNImport::ReadTcb(const dgn::ElementBytes& e) {
  if (e.Length() < dgn::kTcbSize) throw ElementFailure("hlavička výkresu je neúplná");
  // Held in 64 bits because the product of two 32-bit values can overflow 32. With 1000 subunits
  // of 10 units each, upm is 10000 and a stored 25000 means 2.5.
  const int64_t subunits = e.Long(dgn::kTcbSubunitsPerMaster);
  const int64_t uor = e.Long(dgn::kTcbUorPerSubunit);
  const int64_t upm = subunits * uor;
  // Thrown as Exception and not as ElementFailure, so it passes the handlers in Read and ends the
  // import: without units no coordinate can be computed.
  if (upm <= 0 || upm > std::numeric_limits<int32_t>::max())
    throw Exception(fmt::format("Soubor {}: hlavička výkresu (offset 0) udává {} jednotek rozlišení na hlavní "
                                "jednotku, výkres nelze číst",
                                FileName, upm));
  upm_ = int32_t(upm);
  // This bit decides the field offsets in all the readers below, since 3D elements store longer
  // points.
  is3D_ = (e.Byte(dgn::kTcbDimension) & 0x40) != 0;
  double o[3];
  for (int i = 0; i < 3; ++i) o[i] = e.DFloat(dgn::kTcbGlobalOrigin + 8 * size_t(i)) / double(upm_);
  if (Outside(o[0]) || Outside(o[1]) || !std::isfinite(o[2])) {
    diagnostics_.Damaged(fmt::format("Soubor {}: globální počátek mimo rozsah, bere se 0", FileName));
    o[0] = o[1] = o[2] = 0;
  }
  // The coordinate is made once as a child of the tool, and later runs only overwrite its values.
  if (!origin_) {
    auto* c = new T3DCoordinate();
    origin_ = c;
    SetNextElement(c);
  }
  origin_->SetX(o[0]);
  origin_->SetY(o[1]);
  origin_->SetZ(o[2]);
  // Set last, so a TCB that was too short leaves it false and a later one can still be used.
  tcbRead_ = true;
}

TDGNImport::Point TDGNImport::Convert(double x, double y, double z) const {
  // The range is tested before and after the origin is taken off. With an origin of -20 million, x
  // = 90 million passes here but becomes 110 million and is refused below.
  if (Outside(x) || Outside(y) || !std::isfinite(z)) throw ElementFailure("souřadnice mimo rozsah");
  Point p{x - origin_->GetX(), y - origin_->GetY(), z - origin_->GetZ()};
  if (Outside(p.X) || Outside(p.Y) || !std::isfinite(p.Z)) throw ElementFailure("souřadnice mimo rozsah");
  return p;
}

TDGNImport::Point TDGNImport::ReadPoint(const dgn::ElementBytes& e, size_t offset) const {
  // A double, so that the divisions below keep the fraction: with 1000 units, 2500 gives 2.5.
  const double u = upm_;
  const double x = e.Long(offset) / u;
  const double y = e.Long(offset + 4) / u;
  const double z = is3D_ ? e.Long(offset + 8) / u : 0.0;
  return Convert(x, y, z);
}

TElement* TDGNImport::NewLine(const dgn::ElementBytes& e, TPolyLineElement*& g, int presnost) {
  // The header fields first: nothing is made for an element too short.
  const int16_t druh = int16_t((e.Word(dgn::kPropertiesOffset) & 0x0F) + 1);
  const int16_t barva = int16_t(dgn::ColourCode(e.Word(dgn::kSymbologyOffset) >> 8));
  auto* line = new TMavelLineElement();
  line->Cislo = 1;
  line->Presnost = uint8_t(presnost);
  line->Symbol = 0;
  line->Druh = druh;
  line->Barva = barva;
  // Both objects belong to the caller until FileLine, which is why the readers fill them inside
  // Guarded.
  g = new TPolyLineElement();
  return line;
}

namespace {
// Puts the geometry into the feature and the feature into its level; both
// are freed when anything fails before.
void FileLine(TRectEntity* level, TElement* feature, TPolyLineElement* g) {
  // The vertices were added one by one, so the bounds are computed here, before the feature takes
  // the geometry.
  g->RecalculateBoundsFromCoords();
  auto* f = static_cast<TMavelLineElement*>(feature);
  f->SetGeometry(g);
  level->AddElement(f);
}

// Runs the step that may throw while no level holds the objects yet. It frees both and passes the
// exception on, so Read can drop the element and continue.
template <class F>
void Guarded(TElement* feature, TElement* geometry, F&& build) {
  try {
    build();
  } catch (...) {
    if (geometry) geometry->Free();
    if (feature) feature->Free();
    throw;
  }
}
}  // namespace

void TDGNImport::ReadLine(const dgn::ElementBytes& e, int level) {
  TPolyLineElement* g = nullptr;
  TElement* f = NewLine(e, g, 9);
  Guarded(f, g, [&] {
    const Point a = ReadPoint(e, 36);
    // The second point follows the first directly, 8 bytes on in 2D and 12 in 3D.
    const Point b = ReadPoint(e, is3D_ ? 48 : 44);
    if (is3D_) {
      g->AddXYZ(a.X, a.Y, a.Z);
      g->AddXYZ(b.X, b.Y, b.Z);
    } else {
      g->AddXY(a.X, a.Y);
      g->AddXY(b.X, b.Y);
    }
  });
  FileLine(Level(level), f, g);
}

// Shapes and curves come here too and become polylines straight through their stored vertices.
void TDGNImport::ReadLineString(const dgn::ElementBytes& e, int level) {
  TPolyLineElement* g = nullptr;
  TElement* f = NewLine(e, g, 9);
  Guarded(f, g, [&] {
    const int count = e.Word(36);
    const size_t step = is3D_ ? 12 : 8;
    // Every vertex must lie inside the element: a count beyond it is a
    // damaged element, not a reason to read the following ones.
    e.At(38, step * size_t(std::max(count, 1)));
    // A count of 0 still reads one vertex, matching the size checked above. Three vertices in 2D
    // take bytes 38 to 61.
    for (int i = 0; i < std::max(count, 1); ++i) {
      const Point p = ReadPoint(e, 38 + step * size_t(i));
      if (is3D_) g->AddXYZ(p.X, p.Y, p.Z);
      else g->AddXY(p.X, p.Y);
    }
  });
  FileLine(Level(level), f, g);
}

// The cell header alone becomes a point named after the cell. Its components are elements of their
// own in the stream and are read separately.
void TDGNImport::ReadCell(const dgn::ElementBytes& e, int level) {
  auto* f = new TMavelPointElement();
  auto* g = new TPointElement();
  Guarded(f, g, [&] {
    f->Cislo = 1;
    f->Presnost = 9;
    f->Znacka = 0;
    f->Druh = int16_t((e.Word(dgn::kPropertiesOffset) & 0x0F) + 1);
    f->Barva = int16_t(dgn::ColourCode(e.Word(dgn::kSymbologyOffset) >> 8));
    const Point p = ReadPoint(e, is3D_ ? 112 : 84);
    // Two words of three characters each; short names keep the blanks they are padded with.
    const std::string name = dgn::Radix50(e.Word(38)) + dgn::Radix50(e.Word(40));
    g->SetX(p.X);
    g->SetY(p.Y);
    f->SetGeometry(g);
    f->SetName(name);
  });
  Level(level)->AddElement(f);
}

void TDGNImport::ReadArc(const dgn::ElementBytes& e, int level) {
  TPolyLineElement* g = nullptr;
  TElement* f = NewLine(e, g, 5);
  Guarded(f, g, [&] {
    const double u = upm_;
    double a = std::fabs(e.DFloat(44) / u);
    double b = std::fabs(e.DFloat(52) / u);
    double r = is3D_ ? 0.0 : dgn::AngleRadians(e.Long(60));
    const size_t at = is3D_ ? 76 : 64;
    const double ox = e.DFloat(at) / u, oy = e.DFloat(at + 8) / u;
    const Point o = Convert(ox, oy, 0);
    const double s = dgn::AngleRadians(e.Long(36));
    // The sweep is sign and magnitude, not two's complement: the top bit gives the direction and
    // the other 31 the size.
    const uint32_t sweep = uint32_t(e.Long(40));
    const uint32_t magnitude = sweep & 0x7FFFFFFFu;
    // A sweep of whole turns (0 included) is the whole ellipse from the
    // start angle, wherever it starts.
    const bool full = magnitude % (360u * 360000u) == 0;
    const double w = full ? 0.0 : DegToRad(magnitude / 360000.0);
    double a1 = s, a2 = s + w;
    // A negative sweep is turned into the same arc drawn forwards: start 90° with sweep -90°
    // becomes 0° to 90°.
    if (sweep & 0x80000000u) {
      a1 = s - w;
      a2 = s;
    }
    // The step below is derived from a, so a has to be the longer axis. The frame turns by +90°
    // and the angles by -90°, which keeps the points: with a = 2, b = 5 the point (2, 0) at 0° is
    // now 5·cos(-90°), 2·sin(-90°) = (0, -2), turned by 90° to (2, 0) again.
    if (b > a) {
      std::swap(a, b);
      r = NormalizeTurn(r + kPi / 2);
      a1 -= kPi / 2;
      a2 -= kPi / 2;
    }
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(r)) throw ElementFailure("poloosa mimo rozsah");
    // After the swap this means that both axes are zero. A zero b alone is accepted and gives a
    // flat arc.
    if (a <= 0) throw ElementFailure("nulová poloosa");
    if (a > kCoordinateLimit) throw ElementFailure("poloosa mimo rozsah");
    a1 = NormalizeTurn(a1);
    a2 = NormalizeTurn(a2);
    const double t1 = a1;
    // The end must not lie before the start. A start of 270° with a sweep of 180° ends at 450°,
    // normalized to 90°, and gets its turn back below.
    double t2 = full ? a1 + kTwoPi : (a2 == 0 ? kTwoPi : a2);
    if (t2 < t1) t2 += kTwoPi;
    // The angle whose chord strays 0.01 from a circle of radius a: for a = 1 about 0.283 radians,
    // or 23 chords for a full circle.
    double step = 2 * ArcCos((a - 0.01) / a);
    // Written as a negation so that a NaN step also gets the minimum. For a very large axis the
    // step nears 0, and the loop below would hardly advance.
    if (!(step >= kMinArcStep)) step = kMinArcStep;
    const double cr = std::cos(r), sr = std::sin(r);
    auto emit = [&](double t) {
      const double px = a * std::cos(t), py = b * std::sin(t);
      const double x = o.X + px * cr - py * sr;
      const double y = o.Y + px * sr + py * cr;
      if (Outside(x) || Outside(y)) throw ElementFailure("souřadnice mimo rozsah");
      g->AddXY(x, y);
    };
    emit(t1);
    for (double t = t1 + step; t < t2; t += step) emit(t);
    // The loop stops short of t2 and the end is added exactly, so the last chord may be shorter
    // than the others.
    emit(t2);
  });
  FileLine(Level(level), f, g);
}

void TDGNImport::ApplyStyle(TtmpText* t, int font) const {
  // Defaults come first, so each early return below leaves a text with every field set.
  t->FontCode = font;
  t->FontName = "Arial";
  t->FontStyle = 0;
  t->TextColor = TMPTextColor;
  t->TextSize = 0;
  TElement* styles = textStyles_.get();
  TEntity* list = styles ? styles->AsEntity() : nullptr;
  if (!list) return;
  // Styles are named by the font number in decimal, "3" for font 3.
  TElement* style = list->FindElementByName(std::to_string(font));
  // The paragraph style is a class of the drawing modules above this one:
  // known by its name in the catalogue, read by property name.
  const ElementClass* paragraph = FindElementClass("TParagraphStyle");
  if (!style || !paragraph || !style->InheritsFrom(*paragraph)) return;
  t->FontName = style->GetPropertyText("FontName");
  if (const PropInfo* p = style->ClassType().FindProp("FontStyle"); p && p->GetOrd)
    t->FontStyle = uint8_t(p->GetOrd(*style) & 0x0F);
  t->TextColor = style->GetPropertyInteger("TextColor");
  t->TextSize = style->GetPropertyInteger("TextSize");
  // Has to follow the style's colour: a nonzero TMPTextColor overrides it, while 0 leaves it in
  // force.
  if (TMPTextColor != 0) t->TextColor = TMPTextColor;
}

TtmpText* TDGNImport::NewTmpText(const dgn::ElementBytes& e, int font, const Point& origin, double rotation,
                                 int32_t heightMultiplier) {
  const double u = upm_;
  // The range holds the three minima and then the three maxima, four bytes each, so the upper x
  // and y lie 12 and 16 bytes on. All four values are checked before the text is allocated, so a
  // failure leaves nothing to free.
  const double minX = e.Range(dgn::kRangeOffset) / u - origin_->GetX();
  const double minY = e.Range(dgn::kRangeOffset + 4) / u - origin_->GetY();
  const double maxX = e.Range(dgn::kRangeOffset + 12) / u - origin_->GetX();
  const double maxY = e.Range(dgn::kRangeOffset + 16) / u - origin_->GetY();
  if (Outside(minX) || Outside(minY) || Outside(maxX) || Outside(maxY)) throw ElementFailure("rozsah mimo mapu");
  auto* t = new TtmpText();
  ApplyStyle(t, font);
  TRectRec box;
  box.MinX = minX;
  box.MinY = minY;
  box.MaxX = maxX;
  box.MaxY = maxY;
  t->SetBounds(box);
  t->SetAbsRefX(origin.X);
  t->SetAbsRefY(origin.Y);
  t->TextAngle = rotation;
  t->TextHeight = heightMultiplier * 6.0 / 1'000'000;
  return t;
}

void TDGNImport::ReadText(const dgn::ElementHeader& h, const dgn::ElementBytes& e, int level) {
  // In this mode a 3D text yields nothing, and ReadTextNode leaves out 3D nodes likewise.
  if (AsTMPText && is3D_) return;
  const size_t countAt = is3D_ ? 74 : 58;
  const size_t n = e.Byte(countAt);
  // The count is one byte, so at most 255 characters, and At checks the whole run before the view
  // is built over it.
  const uint8_t* chars = e.At(countAt + 2, n);
  // Bytes above 127 are the Central European letters of code page 1250.
  const std::string text =
      CodePageToUtf8(std::string_view(reinterpret_cast<const char*>(chars), n), CodePage::Win1250);
  const int font = e.Byte(36);
  const int32_t lengthMultiplier = e.Long(38);
  const int32_t heightMultiplier = e.Long(42);
  const double rotation = is3D_ ? 0.0 : dgn::AngleRadians(e.Long(46));
  const Point origin = ReadPoint(e, is3D_ ? 62 : 50);

  if (AsTMPText) {
    // A line of the text node read last; a text of a cell, or any other,
    // stands on its own. The lines are appended in place and the name set
    // once the node ends: a node of thousands of lines costs no more than
    // its length.
    if (TtmpText* node = lastTmpText_.get(); node && h.Complex && nodeTextsLeft_ != 0) {
      if (!node->Text.empty()) node->Text += "\r\n";
      node->Text += text;
      // A node of three lines counts 3, 2, 1, 0 and closes, so a fourth component text stands on
      // its own. The value -1 is never counted down.
      if (nodeTextsLeft_ > 0 && --nodeTextsLeft_ == 0) EndTextNode();
      return;
    }
    TtmpText* t = NewTmpText(e, font, origin, rotation, heightMultiplier);
    t->Text = text;
    t->SetName(text);
    Level(level)->AddElement(t);
    return;
  }

  // Refused before anything is allocated, because the width coefficient below divides by it.
  if (heightMultiplier == 0) throw ElementFailure("nulová výška textu");
  const dgn::FontInfo fi = dgn::FontOf(font);
  auto* f = new TMavelTextElement();
  auto* g = new TTextElement();
  Guarded(f, g, [&] {
    f->Cislo = 1;
    f->TextMode = 1;
    f->CodePage = TCodePage::cpWindows;
    f->MavelFont = uint8_t(fi.MavelFont);
    f->Slope = DegToRad(fi.SlopeDegrees);
    // Font 1 maps to font 8 with divisor 20, so a multiplier of 1000000 at 1000 units gives 0.3 *
    // 1000 / 1000 = 0.3. A negative multiplier loses its sign here but keeps it in the
    // coefficient.
    f->Height = std::fabs((6.0 / dgn::HeightDivisor(fi.MavelFont)) * (heightMultiplier / 1000.0) / upm_);
    double coef = double(lengthMultiplier) / double(heightMultiplier);
    if (font == 3) coef *= 1.2;
    if (font == 23) coef *= 0.8;
    f->WidthCoef = coef;
    f->Direction = rotation;
    f->Druh = int16_t((e.Word(dgn::kPropertiesOffset) & 0x0F) + 1);
    f->Barva = int16_t(dgn::ColourCode(e.Word(dgn::kSymbologyOffset) >> 8));
    // The bounds start as a box of no size at the origin.
    g->SetMinX(origin.X);
    g->SetMinY(origin.Y);
    g->SetMaxX(origin.X);
    g->SetMaxY(origin.Y);
    g->Text = text;
    f->SetGeometry(g);
    TCoordinate* sp = f->GetStartPoint();
    sp->SetX(origin.X);
    sp->SetY(origin.Y);
  });
  Level(level)->AddElement(f);
}

void TDGNImport::ReadTextNode(const dgn::ElementBytes& e, int level) {
  // Without AsTMPText the node itself is skipped, and its lines arrive in ReadText as separate
  // texts.
  if (!AsTMPText || is3D_) return;
  const int font = e.Byte(44);
  const int32_t heightMultiplier = e.Long(54);
  const double rotation = dgn::AngleRadians(e.Long(58));
  const Point origin = ReadPoint(e, 62);
  TtmpText* t = NewTmpText(e, font, origin, rotation, heightMultiplier);
  // Set only after NewTmpText succeeded. When that throws no node is open, and the lines that
  // follow become texts of their own.
  lastTmpText_ = t;
  // The number of its lines; none given, the lines end with the first
  // element that is no component text.
  const int lines = e.Word(38);
  nodeTextsLeft_ = lines > 0 ? lines : -1;
  Level(level)->AddElement(t);
}

void RegisterDgnModule() {
  static bool done = false;
  if (done) return;
  done = true;
  // ReadText and ReadTextNode create TtmpText objects, so that module is registered along with
  // this one. The flag makes repeated calls harmless.
  RegisterTmpTextModule();
  RegisterElementClass(TDGNImport::StaticClass());
}

}  // namespace sulka
