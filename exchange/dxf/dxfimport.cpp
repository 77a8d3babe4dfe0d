/*
 * Turns a text DXF drawing into polyline features, pulling the file forward as one stream of code
 * and value pairs. DoIt opens the file and walks its sections; the BLOCKS and ENTITIES handlers
 * pass each entity to its reader, which collects the fields, works out vertices and ends in
 * Feature. An entity's end shows only when the next group-0 pair arrives, so that pair is put back
 * and fetched again by the caller. Feature writes to target_, which is a block while one is being
 * defined and Lines otherwise. Next lets window messages run, and these can free the tool, so the
 * reading loops test tAlive before going on.
 */
#include "exchange/dxf/dxfimport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fmt/format.h>

#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "exchange/block/blockelements.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"

namespace sulka {

using GeoMath::kPi;
using GeoMath::kTwoPi;

namespace {
constexpr const char* kUnit = "X_DxfImport";
constexpr size_t kDxfBufferBytes = 1 << 16;
// A line longer than this is no line of a drawing.
constexpr size_t kMaxLineBytes = 4096;
// Coordinates beyond this are damaged numbers, not a drawing.
constexpr double kMaxCoordinate = 1e12;
// A polyline with more vertices than this is damaged.
constexpr size_t kMaxVertices = 10'000'000;

// The cast to unsigned char matters for bytes above 127, as in accented names: passing a negative
// char to toupper is undefined.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool Usable(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }

// Whether the running read's tool still lives. Window messages run while a
// drawing is read may free the tool; from then on nothing of it may be
// touched, so the flag lives outside it.
thread_local bool tAlive = true;
// Handle of the tool whose read is running on this thread. It is compared through the handle
// lookup, which needs no access to the tool itself.
thread_local int32_t tSelf = 0;

// The result latches: once the tool was found gone, tAlive stays false until DoIt restores the
// outer value, so a new element at the same address cannot revive the run.
bool StillAlive(const TElement* tool) {
  tAlive = tAlive && ElementByHandle(tSelf) == tool;
  return tAlive;
}
}  // namespace

// The object coordinate system of an entity: its extrusion direction and
// the arbitrary-axis rule give the world directions of its X and Y axes.
struct TDxfImport::Ocs {
  // The extrusion as read, not normalised; Make must run before World, since n, ax, ay and plain
  // are derived from it there.
  double nx = 0, ny = 0, nz = 1;
  double ax[3] = {1, 0, 0}, ay[3] = {0, 1, 0}, n[3] = {0, 0, 1};
  // True when the entity's axes are the world's, so that World can hand x and y back unchanged and
  // free of rounding.
  bool plain = true;
  // False for a direction without length.
  bool Make() {
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Written as a negated comparison so that a NaN length is refused along with a zero one.
    if (!(len > 1e-12) || !std::isfinite(len)) return false;
    n[0] = nx / len, n[1] = ny / len, n[2] = nz / len;
    plain = std::fabs(n[0]) < 1e-12 && std::fabs(n[1]) < 1e-12 && n[2] > 0;
    if (plain) return true;
    auto cross = [](const double a[3], const double b[3], double r[3]) {
      r[0] = a[1] * b[2] - a[2] * b[1];
      r[1] = a[2] * b[0] - a[0] * b[2];
      r[2] = a[0] * b[1] - a[1] * b[0];
    };
    auto unit = [](double v[3]) {
      const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      if (l > 0) v[0] /= l, v[1] /= l, v[2] /= l;
    };
    const double wy[3] = {0, 1, 0}, wz[3] = {0, 0, 1};
    // A direction this close to the world Z axis would give a short, inaccurate product with Z, so
    // world Y is taken instead. For a mirrored entity with n = (0, 0, -1) the X axis becomes (-1,
    // 0, 0) and the Y axis (0, 1, 0): the point (5, 2) lands at (-5, 2).
    if (std::fabs(n[0]) < 1.0 / 64 && std::fabs(n[1]) < 1.0 / 64) cross(wy, n, ax);
    else cross(wz, n, ax);
    unit(ax);
    cross(n, ax, ay);
    unit(ay);
    return true;
  }
  // Height is dropped from the result, but the entity's own z still shifts X and Y when the
  // extrusion is tilted. With n = (1, 0, 0) the axes are (0, 1, 0) and (0, 0, 1), so (3, 4, 5)
  // lands at (5, 3).
  TPointRec World(double x, double y, double z) const {
    if (plain) return {x, y};
    return {x * ax[0] + y * ay[0] + z * n[0], x * ax[1] + y * ay[1] + z * n[1]};
  }
  // Takes the three extrusion codes and ignores others, so the entity readers can pass it whatever
  // codes they don't handle themselves.
  bool Read(int code, double v) {
    switch (code) {
      case 210: nx = v; return true;
      case 220: ny = v; return true;
      case 230: nz = v; return true;
      default: return false;
    }
  }
};

SULKA_DEFINE_CLASS(TDxfImport, kUnit) {
  using C = TDxfImport;
  b.String<&C::FileName, &C::FileName>("FileName");
  b.Object<TElement, &C::GetLines, &C::SetLines>("Lines").Never();
}

// May run in the middle of a read, when messages free the tool. The file is closed here, which is
// why DoIt leaves without closing it once it finds the tool gone. Clearing made_ drops only the
// references; the features stay in their container.
void TDxfImport::Destroying() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  made_.clear();
  TTool::Destroying();
}

// DoIt does not empty this container, so the blocks of earlier runs stay in it and new ones are
// added behind them.
TOwnerEntity* TDxfImport::Blocks() {
  if (TOwnerEntity* b = blocks_.get()) return b;
  auto* b = new TOwnerEntity();
  b->SetName("BLOCKS");
  SetNextElement(b);
  blocks_ = b;
  return b;
}

TOwnerEntity* TDxfImport::Entities() {
  if (TOwnerEntity* e = entities_.get()) return e;
  auto* e = new TOwnerEntity();
  e->SetName("ENTITIES");
  SetNextElement(e);
  entities_ = e;
  return e;
}

void TDxfImport::Say(const std::string& text) {
  protocol_.push_back(text);
  // The line reaches the protocol with the next run of messages, which the
  // reading's progress lets in and after which it looks itself up again.
  PostText(this, MessageCode::ProtocolText, text);
}

// The line number is that of the line read last. When a field is being handled this is its value
// line, not the code line above it.
void TDxfImport::Damaged(const std::string& what) {
  diagnostics_.Damaged(fmt::format("{}, řádek {}: {}", FileName, lineNumber_, what));
}

// Gets one line through the shared buffer, going on across refills when a line straddles them. A
// last line without a newline still counts; false means that not one byte was left. Because blanks
// are dropped everywhere, a block named "A B" is "AB" both in its definition and in the INSERT
// that names it.
bool TDxfImport::ReadLine(std::string& line) {
  line.clear();
  bool any = false;
  bool tooLong = false;
  for (;;) {
    if (at_ == used_) {
      used_ = std::fread(buffer_.get(), 1, kDxfBufferBytes, file_);
      at_ = 0;
      if (used_ == 0) {
        if (std::ferror(file_)) throw std::runtime_error("Soubor " + FileName + " nelze dočíst");
        break;
      }
    }
    any = true;
    const char* from = buffer_.get() + at_;
    const auto* nl = static_cast<const char*>(std::memchr(from, '\n', used_ - at_));
    const size_t take = nl ? static_cast<size_t>(nl - from) : used_ - at_;
    for (size_t i = 0; i < take; ++i) {
      const char c = from[i];
      // Every blank goes, wherever it stands.
      if (c == ' ' || c == '\0' || c == '\r' || c == '\t') continue;
      // The rest of an overlong line is still consumed up to its newline. Stopping early would
      // make the remainder pass for the next line and swap codes with values from there on.
      if (line.size() < kMaxLineBytes) line.push_back(c);
      else tooLong = true;
    }
    // Counts raw bytes, dropped blanks included, so that progress can be measured against the
    // file's size.
    bytes_ += take + (nl ? 1 : 0);
    at_ += take + (nl ? 1 : 0);
    if (nl) break;
  }
  if (!any) return false;
  ++lineNumber_;
  if (tooLong) Damaged("řádek delší než 4096 znaků");
  return true;
}

// Only one pair can be put back, because pair_ itself is the store: PutBack merely makes the next
// call return it unchanged. False means the end of the file, a freed tool or a freed target layer,
// and callers tell these apart by tAlive and eof_.
bool TDxfImport::Next() {
  if (again_) {
    again_ = false;
    return !eof_;
  }
  if (!tAlive || eof_) return false;
  std::string code;
  // A code line without its value line counts as the end of the file, so half a pair is never
  // handed out.
  if (!ReadLine(code) || !ReadLine(pair_.value)) {
    eof_ = true;
    return false;
  }
  int v = -1;
  // A code that is no integer becomes -1, which matches no case in the readers. The pair is passed
  // over and the stream stays in step.
  pair_.code = TryStrToInt(code, v) ? v : -1;
  // Only record names are folded to upper case here; names under other codes keep their spelling
  // and are folded where they are compared.
  if (pair_.code == 0) pair_.value = Upper(std::move(pair_.value));
  if (pair_.code == 0 && pair_.value == "EOF") endSeen_ = true;
  // Progress and messages come about fifty times per file: with 5,000,000 bytes the step is
  // 100,000. A message may free the tool, hence the check before any member is used again.
  if (bytes_ >= reported_ + step_) {
    reported_ = bytes_;
    SetProgress(static_cast<int32_t>(std::min<uint64_t>(bytes_, INT32_MAX)));
    MessagePump().ProcessMessages();
    if (!StillAlive(this)) return false;
    // The layer read into was freed by the messages: the read ends there.
    if (!lines_.get()) {
      eof_ = true;
      return false;
    }
  }
  return true;
}

// A number out of range is reported and read as 0, so the entity carries on with that field at 0.
double TDxfImport::Number() {
  const double v = StrToFloatAny(pair_.value);
  if (!Usable(v)) {
    Damaged("číslo mimo rozsah: " + pair_.value.substr(0, 40));
    return 0;
  }
  return v;
}

// Runs one import from start to finish. Missing input is reported and ends the run before any
// state changes; an exception during reading takes back the features put into Lines and is passed
// on to the caller.
void TDxfImport::DoIt() {
  // Messages let in during a read could start this tool again; a second run would overwrite the
  // state of the first.
  if (GetBusy()) return;
  std::error_code ec;
  const std::string path = ResolvePath(FileName);
  if (FileName.empty() || !std::filesystem::is_regular_file(path, ec)) {
    Report("Soubor \"" + FileName + "\" neexistuje");
    return;
  }
  TEntity* lines = lines_.get() ? lines_->AsEntity() : nullptr;
  if (!lines) {
    Report("LINES není definováno!");
    return;
  }
  // Kept in a local because, after the tool is freed, its handle can no longer be read from it.
  const int32_t self = HandleOf(this);
  // Another import may be started from the messages of this one on the same thread. The destructor
  // gives the outer run its own flag and handle back on every way out, exceptions included.
  struct RunFlags {
    bool alive = tAlive;
    int32_t self = tSelf;
    ~RunFlags() {
      tAlive = alive;
      tSelf = self;
    }
  } outer;
  tAlive = true;
  tSelf = self;
  SetBusy(true);
  Error = 0;
  size_ = std::filesystem::file_size(path, ec);
  if (ec) size_ = 0;
  bytes_ = reported_ = 0;
  // At least 1, also for an empty file or one whose size could not be told.
  step_ = std::max<uint64_t>(1, size_ / 50);
  lineNumber_ = 0;
  eof_ = again_ = endSeen_ = false;
  protocol_.clear();
  catalogued_.clear();
  finished_.clear();
  made_.clear();
  insertFeatures_ = insertVertices_ = 0;
  insertsCapped_ = false;
  addedLines_ = false;
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) {
    SetBusy(false);
    Report("Soubor \"" + FileName + "\" nelze otevřít");
    return;
  }
  buffer_.reset(new char[kDxfBufferBytes]);
  used_ = at_ = 0;
  // A binary drawing starts with its sentinel; its bytes are no text pairs.
  char head[22] = {};
  const size_t got = std::fread(head, 1, sizeof head, file_);
  if (got >= 18 && std::memcmp(head, "AutoCAD Binary DXF", 18) == 0) {
    std::fclose(file_);
    file_ = nullptr;
    SetBusy(false);
    Error = 1;
    Report("Soubor \"" + FileName + "\" je binární DXF; číst lze jen textový (ASCII) DXF");
    return;
  }
  // The bytes looked at belong to the first pair, so reading starts over. The seek also clears the
  // end-of-file state that a file shorter than the probe has set.
  std::fseek(file_, 0, SEEK_SET);
  Blocks();
  Entities();
  // Names already listed by an earlier run are not added twice.
  for (TElement* e : Entities()->Children()) catalogued_.insert(e->GetName());
  for (TElement* b : Blocks()->Children())
    if (auto* r = b->As<TRectEntity>()) finished_[Upper(b->GetName())] = r;
  StartProgress("DXF Import: " + FileName, 0, static_cast<int32_t>(std::min<uint64_t>(size_, INT32_MAX)));
  // The tool freed by the progress's messages has closed its file: nothing
  // of it is touched any more.
  if (!StillAlive(this)) return;
  try {
    diagnostics_.Begin(FileName);
    while (tAlive && Next()) {
      if (pair_.code == 0 && pair_.value == "SECTION") Section();
    }
    if (tAlive && lines->IsBeingFreed()) {
      Error = 1;
      Report("Soubor \"" + FileName + "\": vrstva, do níž se četl, byla během čtení uvolněna; čtení skončilo.",
             MsgKind::Warning);
    } else if (tAlive && !endSeen_) {
      // What a cut drawing held up to its cut is read; the cut is told.
      Damaged(lineNumber_ == 0 ? std::string("soubor je prázdný")
                               : std::string("soubor končí bez závěrečného EOF, je useknutý"));
    }
    if (tAlive) diagnostics_.End();
  } catch (const std::exception&) {
    // Asked through the handle, since the exception may arrive when the tool is gone. Only a
    // living tool has features to take back and a file to close.
    if (ElementByHandle(self) == this) {
      diagnostics_.End();
      // What the failed read made leaves the container.
      for (auto& f : made_)
        if (TElement* e = f.get()) e->Free();
      made_.clear();
      std::fclose(file_);
      file_ = nullptr;
      SetBusy(false);
      EndProgress();
    }
    throw;
  }
  if (ElementByHandle(self) != this) return;
  std::fclose(file_);
  file_ = nullptr;
  buffer_.reset();
  addedLines_ = !made_.empty() && !lines->IsBeingFreed();
  made_.clear();
  if (auto* rect = lines->As<TRectEntity>(); rect && !lines->IsBeingFreed()) rect->ExtendByChildren();
  if (insertsCapped_)
    Report(fmt::format("{}: vložené bloky by vytvořily víc než {} prvků; další se nevytvořily", FileName,
                       MaxInsertFeatures),
           MsgKind::Warning);
  SetBusy(false);
  EndProgress();
}

// Reads one section, from its name to its ENDSEC. The handlers put ENDSEC back when they meet it,
// so the loop at the end finds it there too; a section of another name is skipped by that same
// loop.
void TDxfImport::Section() {
  if (!Next()) return;
  std::string name;
  if (pair_.code == 2) {
    name = Upper(pair_.value);
    Say("SECTION: " + name);
    if (!tAlive) return;
    if (name == "TABLES") Tables();
    else if (name == "ENTITIES") EntitiesSection();
    else if (name == "BLOCKS") BlocksSection();
  } else {
    PutBack();
  }
  while (tAlive && Next())
    if (pair_.code == 0 && pair_.value == "ENDSEC") return;
}

// Writes layers and line types to the protocol only; no feature depends on them. ENDSEC is put
// back even inside an unfinished table, so that Section still sees it.
void TDxfImport::Tables() {
  while (tAlive && Next()) {
    if (pair_.code == 0 && pair_.value == "ENDSEC") {
      PutBack();
      return;
    }
    if (pair_.code != 0 || pair_.value != "TABLE") continue;
    std::string table;
    std::string record, name, colour;
    while (tAlive && Next()) {
      if (pair_.code == 0) {
        if (pair_.value == "ENDTAB") break;
        if (pair_.value == "ENDSEC") {
          PutBack();
          return;
        }
        record = pair_.value;
        name.clear();
        continue;
      }
      // Code 2 names the table only before its first record; after that it names the record.
      if (pair_.code == 2 && table.empty() && record.empty()) {
        table = Upper(pair_.value);
        Say("   Table: " + table);
        continue;
      }
      if (record == "LTYPE" && table == "LTYPE") {
        if (pair_.code == 2) name = pair_.value;
        else if (pair_.code == 3) Say("      LTYPE: " + name + " [" + pair_.value + "]");
      } else if (record == "LAYER" && table == "LAYER") {
        if (pair_.code == 2) name = pair_.value;
        else if (pair_.code == 62) colour = pair_.value;
        else if (pair_.code == 6) Say("      LAYER: " + name + " [" + pair_.value + "]" + colour);
      }
    }
  }
}

void TDxfImport::BlocksSection() {
  while (tAlive && Next()) {
    if (pair_.code != 0) continue;
    Catalogue(pair_.value);
    if (pair_.value == "ENDSEC") {
      PutBack();
      return;
    }
    if (pair_.value != "BLOCK") continue;
    // The block enters its container before its entities are read, but INSERT can't find it until
    // it is listed in finished_.
    auto* block = new TRectEntity();
    Blocks()->SetNextElement(block);
    double bx = 0, by = 0;
    std::string name;
    // Stops at the first group-0 pair without putting it back: the loop below looks at pair_
    // directly. Code 2 gives the name, 10 and 20 the base point that INSERT later subtracts.
    while (tAlive && Next() && pair_.code != 0) {
      if (pair_.code == 2) name = pair_.value;
      else if (pair_.code == 10) bx = Number();
      else if (pair_.code == 20) by = Number();
    }
    if (!tAlive) return;
    block->SetName(name);
    target_ = block;
    bool ended = false;
    while (tAlive && !eof_) {
      // At a group-0 pair: the block's end or one of its entities.
      if (pair_.value == "ENDBLK" || pair_.value == "ENDSEC") {
        Catalogue(pair_.value);
        ended = pair_.value == "ENDBLK";
        if (!ended) PutBack();
        break;
      }
      Entity();
      // Fetches the pair that the entity's reader has just put back, so each round starts at a
      // group-0 pair.
      if (!Next()) break;
    }
    if (!tAlive) return;
    target_ = nullptr;
    block->ExtendByChildren();
    block->SetAbsRefX(bx);
    block->SetAbsRefY(by);
    // Only a finished block may be inserted: one cut off by the end of the
    // file, or inserting itself, is not.
    if (ended) finished_[Upper(name)] = block;
    if (!ended) return;
  }
}

void TDxfImport::EntitiesSection() {
  target_ = lines_.get() ? lines_->AsEntity() : nullptr;
  if (!Next()) return;
  while (tAlive && !eof_) {
    if (pair_.code != 0) {
      if (!Next()) break;
      continue;
    }
    if (pair_.value == "ENDSEC") {
      Catalogue(pair_.value);
      PutBack();
      break;
    }
    Entity();
    if (!Next()) break;
  }
  if (!tAlive) return;
  target_ = nullptr;
}

// Keeps one empty, named element per record type met, as a list of what the drawing holds. Names
// under three characters are left out.
void TDxfImport::Catalogue(const std::string& name) {
  if (name.size() < 3 || catalogued_.count(name)) return;
  catalogued_.insert(name);
  auto* e = new TOwnerEntity();
  e->SetName(name);
  Entities()->SetNextElement(e);
}

void TDxfImport::Entity() {
  // A copy, because the readers overwrite pair_ while they run.
  const std::string name = pair_.value;
  Catalogue(name);
  if (name == "LINE") Line();
  else if (name == "POLYLINE") Polyline();
  else if (name == "LWPOLYLINE") LwPolyline();
  else if (name == "ARC") Arc(false);
  else if (name == "CIRCLE") Arc(true);
  else if (name == "INSERT") Insert();
  else SkipEntity();
}

// Passes only the code to take, which reads the value from pair_. Callers build their feature only
// on true, so an entity cut off by the end of the file leaves nothing half read.
template <class Take> bool TDxfImport::Fields(Take&& take) {
  while (tAlive && Next()) {
    if (pair_.code == 0) {
      PutBack();
      return true;
    }
    take(pair_.code);
  }
  return false;
}

void TDxfImport::SkipEntity() {
  while (tAlive && Next())
    if (pair_.code == 0) {
      PutBack();
      return;
    }
}

// Gives null, and makes nothing, without a target or without points. Only features placed directly
// in Lines are noted in made_, since those are what a failed run must take back.
TMavelLineElement* TDxfImport::Feature(int16_t druh, int16_t barva, const std::vector<TPointRec>& points) {
  if (!target_ || points.empty()) return nullptr;
  auto* line = new TPolyLineElement();
  for (const TPointRec& p : points) line->AddXY(p.X, p.Y);
  auto* f = new TMavelLineElement();
  f->Druh = druh;
  f->Barva = barva;
  f->SetGeometry(line);
  target_->SetNextElement(f);
  if (target_ == lines_.get()) made_.emplace_back(f);
  line->RecalculateBoundsFromCoords();
  line->UpdateLabelPoint();
  return f;
}

// Codes that are absent leave a coordinate at 0. No extrusion is read: DXF stores the ends of a
// LINE in world coordinates, unlike arcs and flat polylines.
void TDxfImport::Line() {
  std::vector<TPointRec> p(2);
  const bool closed = Fields([&](int code) {
    switch (code) {
      case 10: p[0].X = Number(); break;
      case 20: p[0].Y = Number(); break;
      case 11: p[1].X = Number(); break;
      case 21: p[1].Y = Number(); break;
      default: break;
    }
  });
  if (tAlive && closed) Feature(1, 13, p);
}

void TDxfImport::ArcVertices(double cx, double cy, double r, double start, double end, std::vector<TPointRec>& out) {
  out.clear();
  if (!(r > 0) || !std::isfinite(r) || !std::isfinite(start) || !std::isfinite(end)) return;
  if (end == 0) end = kTwoPi;
  if (end < start) end += kTwoPi;
  // A chord spanning the angle s lies r(1 - cos(s/2)) off its arc; solved for the allowed
  // deviation, this gives the first term. For r = 100 it is about 0.02 radians, 315 chords to a
  // full circle; for r = 1 it would be 0.2, so the limit of 9 degrees applies.
  double step = std::min(2 * GeoMath::ArcCos((r - kArcDeviation) / r), kPi / 20);
  const double sweep = end - start;
  // For a huge radius the quotient above rounds to 1 and the step to 0, which would never reach
  // the end. The same line caps a step that is merely tiny: a full circle meets the limit from a
  // radius of about 405,000.
  if (!(step > 0) || sweep / step > kMaxArcChords) step = sweep / kMaxArcChords;
  auto at = [&](double t) { return TPointRec{cx + r * std::cos(t), cy + r * std::sin(t)}; };
  // Both ends are set exactly and the last chord is whatever remains. With r = 1, from 350 to 10
  // degrees, the end becomes 370 and the vertices stand at 350, 359, 368 and 370.
  out.push_back(at(start));
  if (step > 0)
    for (double t = start + step; t < end; t += step) out.push_back(at(t));
  out.push_back(at(end));
}

void TDxfImport::Bulge(const TPointRec& a, const TPointRec& b, double bulge, std::vector<TPointRec>& out) {
  if (bulge == 0 || !std::isfinite(bulge)) return;
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double chord = std::hypot(dx, dy);
  if (!(chord > 0)) return;
  const double theta = 4 * std::atan(bulge);  // included angle, positive counterclockwise
  const double half = std::tan(theta / 2);
  if (!std::isfinite(half) || half == 0) return;
  // The centre lies on the chord's perpendicular, to the left for a turn to
  // the left of less than a half circle.
  const double k = 0.5 / half;
  const double cx = (a.X + b.X) / 2 - dy * k, cy = (a.Y + b.Y) / 2 + dx * k;
  const double r = std::hypot(a.X - cx, a.Y - cy);
  const double t1 = GeoMath::NormalizeAngleReal6(std::atan2(a.Y - cy, a.X - cx));
  const double t2 = GeoMath::NormalizeAngleReal6(std::atan2(b.Y - cy, b.X - cx));
  std::vector<TPointRec> arc;
  if (theta > 0) {
    ArcVertices(cx, cy, r, t1, t2 == 0 ? kTwoPi : t2, arc);
  } else {
    // ArcVertices steps counterclockwise only, so a clockwise side is stepped from b back to a and
    // then turned round.
    ArcVertices(cx, cy, r, t2, t1 == 0 ? kTwoPi : t1, arc);
    std::reverse(arc.begin(), arc.end());
  }
  // The ends are the vertices themselves.
  for (size_t i = 1; i + 1 < arc.size(); ++i) out.push_back(arc[i]);
}

// Bulges are worked out in the entity's own system and only then carried to the world: a mirrored
// extrusion reverses the sense of turning, and bending the sides afterwards would put them on the
// wrong side.
void TDxfImport::PolylineFeature(const std::vector<Vertex>& vertices, int flags, Ocs& ocs, double elevation) {
  if (!ocs.Make()) {
    Damaged("neplatný směr vysunutí");
    return;
  }
  std::vector<TPointRec> points;
  const bool closed = (flags & 1) != 0 && vertices.size() >= 2;
  for (size_t i = 0; i < vertices.size(); ++i) {
    const TPointRec here{vertices[i].x, vertices[i].y};
    points.push_back(here);
    // Bit 1 of the flags closes the polyline: the last vertex's bulge bends
    // the closing side.
    const size_t next = i + 1 < vertices.size() ? i + 1 : (closed ? 0 : vertices.size());
    // With no following vertex next equals the vertex count, so the last bulge of an open polyline
    // is ignored.
    if (next < vertices.size()) Bulge(here, {vertices[next].x, vertices[next].y}, vertices[i].bulge, points);
  }
  if (closed) points.push_back(points.front());
  if (!ocs.plain)
    for (TPointRec& p : points) p = ocs.World(p.X, p.Y, elevation);
  Feature(1, 11, points);
}

// The old form spreads over several records: header, VERTEX records, SEQEND. The header's flags,
// elevation and extrusion are taken only before the first VERTEX, because vertices use code 70 and
// others for themselves.
void TDxfImport::Polyline() {
  int flags = 0;
  Ocs ocs;
  double elevation = 0;
  std::vector<Vertex> vertices;
  bool inVertex = false;
  bool ended = false;
  while (tAlive && Next()) {
    if (pair_.code == 0) {
      if (pair_.value == "VERTEX") {
        Catalogue(pair_.value);
        inVertex = true;
        if (vertices.size() >= kMaxVertices) {
          Damaged("lomená čára s příliš mnoha vrcholy");
          inVertex = false;
          continue;
        }
        vertices.emplace_back();
        continue;
      }
      if (pair_.value == "SEQEND") {
        Catalogue(pair_.value);
        ended = true;
        // The SEQEND record's own codes belong to it.
        while (tAlive && Next())
          if (pair_.code == 0) break;
        PutBack();
        break;
      }
      // Another record: the polyline ended without its SEQEND.
      PutBack();
      ended = true;
      break;
    }
    if (inVertex) {
      Vertex& v = vertices.back();
      // The bulge skips the range check of Number; one that is not finite is treated as a straight
      // side by Bulge.
      if (pair_.code == 10) v.x = Number();
      else if (pair_.code == 20) v.y = Number();
      else if (pair_.code == 42) v.bulge = StrToFloatAny(pair_.value);
    } else if (pair_.code == 70) {
      flags = StrToIntDef(pair_.value, 0);
    } else if (pair_.code == 30) {
      elevation = Number();
    } else {
      ocs.Read(pair_.code, StrToFloatAny(pair_.value));
    }
  }
  if (!tAlive || (!ended && eof_)) return;  // cut off by the end of the file
  PolylineFeature(vertices, flags, ocs, elevation);
}

// All vertices sit in one record: each code 10 opens a new one, and the 20 and 42 that follow
// belong to it. The elevation comes under code 38 here, not 30.
void TDxfImport::LwPolyline() {
  int flags = 0;
  Ocs ocs;
  double elevation = 0;
  std::vector<Vertex> vertices;
  while (tAlive && Next()) {
    if (pair_.code == 0) {
      PutBack();
      break;
    }
    switch (pair_.code) {
      case 70: flags = StrToIntDef(pair_.value, 0); break;
      case 38: elevation = Number(); break;
      case 10:
        if (vertices.size() >= kMaxVertices) break;
        vertices.emplace_back();
        vertices.back().x = Number();
        break;
      case 20:
        if (!vertices.empty()) vertices.back().y = Number();
        break;
      case 42:
        if (!vertices.empty()) vertices.back().bulge = StrToFloatAny(pair_.value);
        break;
      default: ocs.Read(pair_.code, StrToFloatAny(pair_.value)); break;
    }
  }
  if (!tAlive || (eof_ && !again_)) return;  // cut off by the end of the file
  PolylineFeature(vertices, flags, ocs, elevation);
}

// Centre and angles are in the entity's own system, so the chords are made first and then carried
// to the world. A zero radius goes to the protocol with the entity's handle, not to the damage
// report.
void TDxfImport::Arc(bool circle) {
  double cx = 0, cy = 0, cz = 0, r = 0, start = 0, end = 0;
  std::string handle;
  Ocs ocs;
  const bool closed = Fields([&](int code) {
    switch (code) {
      case 5: handle = pair_.value; break;
      case 10: cx = Number(); break;
      case 20: cy = Number(); break;
      case 30: cz = Number(); break;
      case 40: r = Number(); break;
      case 50: start = GeoMath::DegToRad(Number()); break;
      case 51: end = GeoMath::DegToRad(Number()); break;
      default: ocs.Read(code, StrToFloatAny(pair_.value)); break;
    }
  });
  if (!tAlive || !closed) return;  // cut off by the end of the file
  if (r == 0) {
    Say((circle ? "     CIR R=0 H:" : "     ARC R=0 H:") + (handle.empty() ? std::string("nil") : handle));
    return;
  }
  if (!ocs.Make()) {
    Damaged("neplatný směr vysunutí");
    return;
  }
  std::vector<TPointRec> points;
  if (circle) ArcVertices(cx, cy, r, 0, kTwoPi, points);
  else ArcVertices(cx, cy, r, start, end, points);
  if (points.empty()) {
    Damaged(fmt::format("oblouk s poloměrem {}", pair_.value.substr(0, 40)));
    return;
  }
  if (!ocs.plain)
    for (TPointRec& p : points) p = ocs.World(p.X, p.Y, cz);
  Feature(circle ? 3 : 2, circle ? 8 : 9, points);
}

void TDxfImport::Insert() {
  std::string name;
  double ix = 0, iy = 0, iz = 0, sx = 1, sy = 1, rotation = 0;
  Ocs ocs;
  const bool closed = Fields([&](int code) {
    switch (code) {
      case 2: name = pair_.value; break;
      case 10: ix = Number(); break;
      case 20: iy = Number(); break;
      case 30: iz = Number(); break;
      case 41: sx = Number(); break;
      case 42: sy = Number(); break;
      case 50: rotation = GeoMath::DegToRad(Number()); break;
      default: ocs.Read(code, StrToFloatAny(pair_.value)); break;
    }
  });
  if (!tAlive || !closed) return;
  // An unknown name makes nothing and is not reported.
  const auto found = finished_.find(Upper(name));
  if (found == finished_.end() || ElementByHandle(HandleOf(found->second)) != found->second) return;
  TRectEntity* block = found->second;
  if (block->IsEmpty()) return;
  if (!ocs.Make()) {
    Damaged("neplatný směr vysunutí");
    return;
  }
  const double bx = block->GetAbsRefX(), by = block->GetAbsRefY();
  const double c = std::cos(rotation), s = std::sin(rotation);
  // Works on finished vertices: arcs in the block are chords already, so unequal scales need no
  // special case.
  std::vector<TPointRec> points;
  // The block's children as they are now: a feature made here may land in
  // the same block when it is being defined.
  const std::vector<TElement*> children = block->Children();
  for (TElement* e : children) {
    auto* f = e ? e->As<TMavelLineElement>() : nullptr;
    auto* line = f && f->GetGeometry() ? f->GetGeometry()->As<TPolyElement>() : nullptr;
    if (!line) continue;
    const std::span<const TPointRec> source = line->Points();
    // Copies made inside block definitions count too, since nesting multiplies them: six levels of
    // ten INSERTs each, starting from one line, would need 1,111,110 copies. Copies made before
    // the limit stay, and the damage is noted once per run.
    if (insertFeatures_ + 1 > MaxInsertFeatures ||
        insertVertices_ + static_cast<int64_t>(source.size()) > kMaxInsertVertices) {
      if (!insertsCapped_) Damaged("vložené bloky překročily nejvyšší počet prvků");
      insertsCapped_ = true;
      return;
    }
    ++insertFeatures_;
    insertVertices_ += static_cast<int64_t>(source.size());
    points.clear();
    for (const TPointRec& v : source) {
      // The order is fixed: base point, scale, rotation, insertion point, then the extrusion. With
      // base (10, 0), scales 2 and 1, 90 degrees and insertion at (100, 50), the vertex (12, 1)
      // goes to (4, 1), (-1, 4) and at last (99, 54).
      double x = (v.X - bx) * sx, y = (v.Y - by) * sy;
      if (rotation != 0) {
        const double rx = x * c - y * s;
        y = x * s + y * c;
        x = rx;
      }
      points.push_back(ocs.plain ? TPointRec{x + ix, y + iy} : ocs.World(x + ix, y + iy, iz));
    }
    Feature(5, 11, points);
  }
}

// Repeated calls do nothing, so the class is registered once.
void RegisterDxfImportModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TDxfImport::StaticClass());
}

}  // namespace sulka
