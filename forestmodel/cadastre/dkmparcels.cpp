/*
 * Turns the text of one or two cadastral files into lines, texts and parcel parts of a parcel
 * model. LoadFile resets the state of the run and calls ReadFile, which cuts the bytes into lines
 * for ProcessLine; records starting with "&" go to Record, point lines to the line machinery. The
 * object type or code set by one record decides whether later lines and texts count. CloseLineInto
 * makes a finished line a feature and, in VGI mode, adds it to the open ring or hole as well.
 * After reading come the user dialog, the sheet transformation, the merge with earlier reads and
 * the boxes, in that order. Messages are pumped in between, so the tool is looked up again by its
 * handle before its members are used.
 */
#include "forestmodel/cadastre/dkmparcels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unordered_set>

#include <fmt/format.h>

#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "exchange/block/blockelements.h"
#include "exchange/tmptext.h"
#include "forestmodel/parcels.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/labelplacer.h"
#include "platform/ui.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "F_CadastreDKM";
// Longer lines are damaged: a record of the format is a few dozen bytes.
constexpr size_t kMaxLineBytes = 64 * 1024;
// Coordinates beyond this lie outside any map and are damaged numbers.
constexpr double kMaxCoordinate = 1e8;

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// A number of the format: "." or "," as the decimal separator; 0 when it is
// none or no finite value.
double Number(std::string_view token) {
  const double v = StrToFloatAny(token);
  // NaN must become 0 here: the range test in ReadPoint uses ">", which is false for NaN and would
  // let it through.
  return std::isfinite(v) ? v : 0;
}

// name=value split at the first "=" with blanks trimmed; false for a token
// without "=".
bool Pair(std::string_view token, std::string& name, std::string& value) {
  // The value may hold further "=" signs: "A=B=C" gives name "A" and value "B=C". Without any "="
  // both outputs keep their former content.
  const size_t eq = token.find('=');
  if (eq == std::string_view::npos) return false;
  name = TrimSpaces(std::string(token.substr(0, eq)));
  value = TrimSpaces(std::string(token.substr(eq + 1)));
  return true;
}
}  // namespace

void SplitVgiTokens(std::string_view line, std::vector<std::string_view>& tokens) {
  // The tokens are views into the line and own no text, so they must not be used after the
  // caller's buffer changes.
  tokens.clear();
  auto sep = [](char c) { return c == ' ' || c == '\t' || c == '\0' || c == '\r'; };
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && sep(line[i])) ++i;
    if (i >= line.size()) break;
    const size_t start = i;
    while (i < line.size() && !sep(line[i])) ++i;
    // Runs of separators are skipped first, so no token is empty and callers may read its first
    // character unchecked.
    tokens.push_back(line.substr(start, i - start));
  }
}

SULKA_DEFINE_CLASS(TCreateParcelModelFromDKM, kUnit) {
  using C = TCreateParcelModelFromDKM;
  b.Boolean<&C::VGI, &C::VGI>("VGI");
  b.String<&C::FileName1, &C::FileName1>("FileName1");
  b.Boolean<&C::RCoord, &C::RCoord>("RCoord");
  b.Integer<&C::TXAgain, &C::TXAgain>("TXAgain");
}

// There is no sender yet; LoadFile sets it at the start of each run.
TCreateParcelModelFromDKM::TCreateParcelModelFromDKM() : diagnostics_(nullptr) {}

void TCreateParcelModelFromDKM::Destroying() {
  // An unfinished line belongs to this tool alone and is freed here; area and hole are mere
  // references to geometry owned by a parcel part, so they are just let go.
  line_.reset();
  area_ = nullptr;
  hole_ = nullptr;
  TCreateParcelModelFromDGN::Destroying();
}

void TCreateParcelModelFromDKM::CheckFile() {
  TCreateParcelModelFromDGN::CheckFile();
  if (Error > 0) return;
  // The extension can switch VGI on but not off, and it is compared in upper case, so "map.vgi"
  // counts too. The extension of FileName1 plays no part.
  if (!VGI) VGI = Upper(std::filesystem::path(FileName).extension().string()) == ".VGI";
  std::error_code ec;
  // With the error code given, a path that cannot be examined counts as no regular file instead of
  // throwing.
  if (!FileName1.empty() && !std::filesystem::is_regular_file(ResolvePath(FileName1), ec)) {
    Report("Soubor " + FileName1 + " neexistuje .. KONEC!");
    Error = 1;
  }
}

bool TCreateParcelModelFromDKM::ReadProgress(uint64_t position) {
  // With a step of 200000 and reads of 65536 bytes, the first report comes at 262144, the first
  // position not below the step.
  if (position < reported_ + step_) return true;
  reported_ = position;
  SetProgress(static_cast<int32_t>(std::min<uint64_t>(position, INT32_MAX)));
  // The handle is taken before the messages run, because a handler may free this tool; afterwards
  // the lookup shows whether the object still exists before any member is used.
  const int32_t self = HandleOf(this);
  MessagePump().ProcessMessages();
  return ElementByHandle(self) == this && GetParcelModel();
}

void TCreateParcelModelFromDKM::ReadFile(const std::string& path) {
  // Binary mode keeps CR and the DOS end mark in the data; the check for a cut last line below
  // needs to see them.
  std::FILE* f = std::fopen(ResolvePath(path).c_str(), "rb");
  if (!f) throw std::runtime_error("Soubor " + path + " nelze otevřít");
  // Closes the file on each way out, the exceptions and the early returns included.
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(ResolvePath(path), ec);
  SetProgressMax(static_cast<int32_t>(std::min<uint64_t>(ec ? 0 : size, INT32_MAX)));
  reported_ = 0;
  // A hundredth of the file, but at least 64 KiB: 20000000 bytes give 200000, while 1000000 bytes
  // would give 10000 and are raised to 65536. An unknown size counts as 0 and gives 65536.
  step_ = std::max<uint64_t>(64 * 1024, (ec ? 0 : size) / 100);
  const int32_t self = HandleOf(this);
  MessagePump().ProcessMessages();
  if (ElementByHandle(self) != this || !GetParcelModel()) return;
  // Both object marks start afresh for each file, so the second file does not go on inside the
  // last object of the first.
  objectCode_ = 0;
  objectType_.clear();
  line_.reset();
  lineOpen_ = false;
  currentFile_ = path;
  lineNumber_ = 0;
  std::string text;
  uint64_t position = 0;
  bool tooLong = false;
  auto handle = [&] {
    // Damaged lines are counted as well, so the numbers in messages agree with the file.
    ++lineNumber_;
    if (tooLong) {
      diagnostics_.Damaged(fmt::format("{}, řádek {}: řádek delší než {} bajtů", path, lineNumber_, kMaxLineBytes));
    } else {
      if (!text.empty() && text.back() == '\r') text.pop_back();
      ProcessLine(text);
    }
    text.clear();
    tooLong = false;
  };
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    size_t at = 0;
    while (at < got) {
      // A line may span several reads: text keeps its beginning until a later piece brings the LF.
      const char* nl = static_cast<const char*>(std::memchr(buffer + at, '\n', got - at));
      const size_t take = nl ? static_cast<size_t>(nl - (buffer + at)) : got - at;
      // The limit bounds the memory a file without line ends can take. With 40000 bytes kept and
      // 30000 more to come, 70000 exceeds 65536, so the line is marked and later reported instead
      // of parsed.
      if (text.size() + take > kMaxLineBytes) tooLong = true;
      else text.append(buffer + at, take);
      at += take;
      if (nl) {
        ++at;
        handle();
        if (ElementByHandle(self) != this) return;
      }
    }
    position += got;
    if (!ReadProgress(position)) return;
  }
  // A read error ends the loop just as the end of the file does; ferror tells them apart, so that
  // a partly read file fails.
  if (std::ferror(f)) throw std::runtime_error("Soubor " + path + " nelze dočíst");
  // A last line without its LF, CR or the DOS end mark is where the file was
  // cut: its last number may be a piece of one. The run fails rather than
  // build parcels from it (the file has no count that would tell a cut at a
  // line's end).
  if (!text.empty() && !tooLong && text.back() != '\r' && text.back() != '\x1a')
    throw std::runtime_error(
        fmt::format("Soubor {} končí uprostřed řádku {}: záznam není celý.", path, lineNumber_ + 1));
  if (!text.empty() || tooLong) handle();
  // A line still open at the end of the file ends as at a record.
  if (ElementByHandle(self) == this) CloseLine();
}

void TCreateParcelModelFromDKM::LoadFile() {
  const int32_t self = HandleOf(this);
  // Compares the address without touching the object, so it may be asked after the tool has been
  // freed.
  auto alive = [&] { return ElementByHandle(self) == this; };
  runLines_.clear();
  undo_ = RunUndo();
  // The index describes the lines before one particular run and is keyed by raw addresses, so it
  // must not outlive that run.
  linesBefore_.clear();
  TXAgain = 0;
  area_ = nullptr;
  hole_ = nullptr;
  collecting_ = false;
  holeMode_ = false;
  diagnostics_.SetSender(this);
  // Texts of an earlier run go first, so that they do not mix with the ones read now.
  if (TEntity* old = GetTexts()) old->Free();
  TextContainer();
  try {
    {
      ReaderRun run(diagnostics_, FileName);
      ReadFile(FileName);
    }
    // alive() must come first: the second test is a call on this object, which may be gone.
    if (!alive() || EndIfParcelModelFreed()) return;
    if (!FileName1.empty()) {
      EndProgress();
      MessagePump().ProcessMessages();
      if (!alive() || EndIfParcelModelFreed()) return;
      StartProgress("Import Parcel z " + FileName1, 0, 0);
      ProgressText("Soubor č.2...");
      MessagePump().ProcessMessages();
      if (!alive() || EndIfParcelModelFreed()) return;
      ReaderRun run(diagnostics_, FileName1);
      ReadFile(FileName1);
      if (!alive() || EndIfParcelModelFreed()) return;
    }
    AfterRead();
    if (!alive() || EndIfParcelModelFreed()) return;
  } catch (const std::exception& e) {
    // A freed tool has no members left to undo or report through, so this test precedes everything
    // else.
    if (!alive()) return;
    UndoRun();
    Error = 1;
    Report(std::string("při načítání souboru nastala neznámá katastrofa, operace končí!\n") + e.what());
    return;
  }
  if (Error > 0) return;
  RunUserDialog();
  if (!alive()) return;
  // The order matters. The merge compares positions, so the run's lines must already be
  // transformed; the boxes come after it, because it frees lines and parts and puts other lines
  // into the rings.
  TransformBySheets();
  if (VGI) MergeWithEarlierReads();
  if (VGI && TrafoRequired) FitRunPartsToTheirLines();
  if (auto* lin = GetLIN_PAR() ? GetLIN_PAR()->As<TRectEntity>() : nullptr) lin->ExtendByChildren();
}

// A VGI part's ring and holes are its boundary lines themselves, so the
// sheet transformation has moved them; the boxes, taken while reading,
// still hold the file's coordinates, and drawing, picking and the whole-map
// view go by boxes.
void TCreateParcelModelFromDKM::FitRunPartsToTheirLines() {
  std::vector<Tgis_Parcela*> parcels;
  // Parts freed by the merge leave empty references here and are skipped.
  for (const ElementRef<TElement>& ref : undo_.parts) {
    auto* part = ref.get() ? ref->As<Tgis_ParcelaCast>() : nullptr;
    auto* area = part && part->GetGeometry() ? part->GetGeometry()->As<TAreaElement>() : nullptr;
    if (!area) continue;
    // Boxes are taken from the inside out: each hole, the container of holes, the area, and after
    // the loop the parcels and ARE_PAR, since an outer box is built from the inner ones.
    if (THolesEntity* holes = area->GetHoles()) {
      for (TElement* e : holes->Children())
        if (auto* hole = e ? e->As<TAreaElement>() : nullptr) hole->RecalculateBoundsFromCoords();
      holes->RecalculateBounds();
    }
    area->RecalculateBoundsFromCoords();
    // Several parts of the run may belong to one parcel, which is noted once and recalculated when
    // all its parts are done.
    if (Tgis_Parcela* parcel = part->GetParcela();
        parcel && std::find(parcels.begin(), parcels.end(), parcel) == parcels.end())
      parcels.push_back(parcel);
  }
  for (Tgis_Parcela* parcel : parcels) parcel->RecalculateBounds();
  if (auto* are = GetARE_PAR() ? GetARE_PAR()->As<TRectEntity>() : nullptr) are->RecalculateBounds();
}

void TCreateParcelModelFromDKM::UndoRun() {
  // The open line is in no container yet, so it is dropped here, separately from what the base
  // class takes back.
  line_.reset();
  lineOpen_ = false;
  TCreateParcelModelFromDGN::UndoRun();
  area_ = nullptr;
  hole_ = nullptr;
}

// --- the line machinery ---

void TCreateParcelModelFromDKM::StartLine() {
  // A line still open is discarded, not stored; whoever wants to keep it calls CloseLine first, as
  // ProcessLine does.
  line_.reset(new TPolyLineElement());
  lineOpen_ = true;
  accuracy_ = 0;
  kind_ = 219;
}

void TCreateParcelModelFromDKM::AddVertex(double x, double y) {
  // A vertex that arrives while no line is open is dropped silently, for instance an "L" line
  // directly after a record that started none.
  if (lineOpen_ && line_) line_->AddXY(x, y);
}

TElement* TCreateParcelModelFromDKM::CloseLine() {
  if (!lineOpen_ || !line_) return nullptr;
  TEntity* lin = GetLIN_PAR() ? GetLIN_PAR()->AsEntity() : nullptr;
  // The kind read from the points has no effect in VGI mode: each line goes in as a parcel
  // boundary. In the older format any kind other than 219 makes a cadastral boundary.
  if (VGI) kind_ = 219;
  if (kind_ == 219) return CloseLineInto(lin, Lin_ParcelaGroup, Lin_ParcelaColor, Lin_ParcelaSymbol);
  return CloseLineInto(lin, Lin_KatastrGroup, Lin_KatastrColor, Lin_KatastrSymbol);
}

namespace {
// The vertices as bytes, in the direction whose bytes come first, so that a
// line and its reverse have one key.
std::string VertexKey(const TPolyElement& line) {
  const int n = line.GetCoordsCount();
  std::string forward, backward;
  forward.reserve(static_cast<size_t>(n) * 2 * sizeof(double));
  backward.reserve(forward.capacity());
  auto put = [](std::string& to, double x, double y) {
    to.append(reinterpret_cast<const char*>(&x), sizeof x);
    to.append(reinterpret_cast<const char*>(&y), sizeof y);
  };
  for (int i = 0; i < n; ++i) put(forward, line.GetCoordX(i), line.GetCoordY(i));
  for (int i = n - 1; i >= 0; --i) put(backward, line.GetCoordX(i), line.GetCoordY(i));
  // For the line (1,2)-(3,4) the two strings hold 1,2,3,4 and 3,4,1,2; the reversed line yields
  // the same pair, hence the same minimum. The bytes are compared exactly, so coordinates that
  // differ in the last bit give different keys.
  return std::min(forward, backward);
}
}  // namespace

TElement* TCreateParcelModelFromDKM::EqualLineBefore(TEntity* target, const TPolyLineElement& line) {
  // The index of a target is built at the first question about it. CloseLineInto asks before it
  // adds its line, so with merging on from the start of the run the index holds earlier lines
  // alone.
  auto [it, fresh] = linesBefore_.try_emplace(target);
  if (fresh)
    for (TElement* e : target->Children()) {
      auto* feature = e ? e->As<TMaveLElement>() : nullptr;
      auto* poly = feature && feature->GetGeometry() ? feature->GetGeometry()->As<TPolyLineElement>() : nullptr;
      if (poly && poly->GetCoordsCount() >= 2) it->second.try_emplace(VertexKey(*poly), feature);
    }
  // The entry stays after a match, so two equal lines of the run both answer the same earlier
  // feature.
  auto found = it->second.find(VertexKey(line));
  if (found == it->second.end()) return nullptr;
  TElement* e = found->second.get();
  // Still there and still in the target (a message run may have taken it).
  return e && e->IsOwnedBy(target) ? e : nullptr;
}

std::vector<std::pair<double, double>> AreaVertices(TAreaElement* area) {
  std::vector<std::pair<double, double>> points;
  auto add = [&](TAreaElement* ring) {
    for (int i = 0; i < ring->GetCoordsCount(); ++i) points.emplace_back(ring->GetCoordX(i), ring->GetCoordY(i));
  };
  add(area);
  if (THolesEntity* holes = area->GetHoles())
    for (TElement* e : holes->Children())
      if (auto* hole = e ? e->As<TAreaElement>() : nullptr) add(hole);
  // Sorted by X, then Y. Repeated vertices are kept, so the counts compared in SameArea include
  // them.
  std::sort(points.begin(), points.end());
  return points;
}

namespace {
// Whether two coordinates are one point's, read and transformed in two
// runs. The sheet transformation evaluates its fit in long double (64-bit
// mantissa) and rounds the result to double once; the same point through
// the same sheet's fit differs at most in the last bits of the long double,
// which can round to the neighbouring double but never further. So the two
// doubles lie at most one unit in the last place apart: 2^-33 m below
// 2^20 m, 2^-32 m up to 2^21 m, wherever S-JTSK puts a map. Without a
// transformation they are equal.
bool SameCoordinate(double a, double b) {
  // The tolerance is the gap from the larger magnitude to the next double, so it grows with the
  // coordinate and does not depend on the order of the arguments.
  const double larger = std::max(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) <= std::nextafter(larger, HUGE_VAL) - larger;
}

bool SameVertices(const TPolyElement& a, const TPolyElement& b, bool forward) {
  const int n = a.GetCoordsCount();
  if (b.GetCoordsCount() != n) return false;
  for (int i = 0; i < n; ++i) {
    // Backwards with four vertices, 0 is compared with 3, 1 with 2, and so on.
    const int j = forward ? i : n - 1 - i;
    if (!SameCoordinate(a.GetCoordX(i), b.GetCoordX(j)) || !SameCoordinate(a.GetCoordY(i), b.GetCoordY(j)))
      return false;
  }
  return true;
}

bool SameArea(TAreaElement* a, TAreaElement* b) {
  const auto va = AreaVertices(a), vb = AreaVertices(b);
  if (va.size() != vb.size()) return false;
  for (size_t i = 0; i < va.size(); ++i)
    if (!SameCoordinate(va[i].first, vb[i].first) || !SameCoordinate(va[i].second, vb[i].second)) return false;
  return true;
}

// The ends' lesser X: the same for a line and its reverse, and within the
// tolerance of SameCoordinate for a line read again.
double EndKey(const TPolyElement& line) {
  // Ends at X -700 and -650 give -700 in either direction. The line must have a vertex;
  // LineOfFeature lets through none with fewer than two.
  return std::min(line.GetCoordX(0), line.GetCoordX(line.GetCoordsCount() - 1));
}

TPolyLineElement* LineOfFeature(TElement* e) {
  auto* f = e ? e->As<TMaveLElement>() : nullptr;
  auto* line = f && f->GetGeometry() ? f->GetGeometry()->As<TPolyLineElement>() : nullptr;
  return line && line->GetCoordsCount() >= 2 ? line : nullptr;
}
}  // namespace

void TCreateParcelModelFromDKM::MergeWithEarlierReads() {
  TEntity* lin = GetLIN_PAR() ? GetLIN_PAR()->AsEntity() : nullptr;
  if (!lin) return;
  // Tells the run's own lines from the earlier ones, as both lie in the same container by now.
  std::unordered_set<const TElement*> ofRun;
  for (const ElementRef<TElement>& ref : runLines_)
    if (ref.get()) ofRun.insert(ref.get());
  struct Before {
    double key;
    TMaveLElement* feature;
    TPolyLineElement* line;
    bool taken;
  };
  std::vector<Before> before;
  for (TElement* e : lin->Children())
    if (TPolyLineElement* line = e && !ofRun.contains(e) ? LineOfFeature(e) : nullptr)
      before.push_back({EndKey(*line), e->As<TMaveLElement>(), line, false});
  if (before.empty()) return;
  std::sort(before.begin(), before.end(), [](const Before& a, const Before& b) { return a.key < b.key; });
  // Each line there stands for one line of the run: a boundary two parcels
  // of the file list twice is there twice.
  struct Kept {
    TPolyLineElement* line;
    bool reversed;
  };
  std::unordered_map<const TElement*, Kept> keptFor;
  std::vector<TElement*> gone;
  for (const ElementRef<TElement>& ref : runLines_) {
    TPolyLineElement* line = LineOfFeature(ref.get());
    if (!line) continue;
    // One unit in the last place of the key, to match SameCoordinate: near 700000 that is 2^-33.
    // The search covers key - slack to key + slack, as the earlier line's key may be off to either
    // side.
    const double key = EndKey(*line), slack = std::nextafter(std::fabs(key), HUGE_VAL) - std::fabs(key);
    auto it = std::lower_bound(before.begin(), before.end(), key - slack,
                               [](const Before& b, double k) { return b.key < k; });
    for (; it != before.end() && it->key <= key + slack; ++it) {
      if (it->taken) continue;
      // Many lines can share an end's X, so the key merely narrows the choice and the vertices
      // decide. The direction found is needed later for the rings.
      const bool forward = SameVertices(*line, *it->line, true);
      if (!forward && !SameVertices(*line, *it->line, false)) continue;
      it->taken = true;
      auto* run = ref->As<TMaveLElement>();
      TMaveLElement* kept = it->feature;
      // The old attributes are recorded before they are overwritten.
      undo_.lineStates.push_back({ElementRef<TElement>(kept), kept->Druh, kept->Barva, kept->Znacka, kept->Presnost});
      kept->Druh = run->Druh;
      kept->Barva = run->Barva;
      kept->Znacka = run->Znacka;
      kept->Presnost = run->Presnost;
      // Keyed by the geometry, not the feature, because the rings refer to the line geometry
      // itself.
      keptFor.emplace(line, Kept{it->line, !forward});
      gone.push_back(run);
      break;
    }
  }
  if (gone.empty()) return;
  // The run's rings and holes go along the lines there instead.
  auto relink = [&](TPolyLineAreaElement* ring) {
    for (int i = 0; i < ring->GetCount(); ++i) {
      const auto found = keptFor.find(ring->GetElement(i));
      if (found == keptFor.end()) continue;
      // The origin flag flips when the earlier line runs the other way: true with a reversed line
      // becomes false, true with an equally directed one stays true.
      const bool origin = ring->GetLineOrigin(i) != found->second.reversed;
      // Removing and inserting at the same index keeps the ring's order and count, so the loop can
      // go on with the next index.
      ring->DeleteElement(i);
      ring->InsertLine(i, found->second.line, origin);
    }
  };
  std::vector<Tgis_ParcelaCast*> runParts;
  std::unordered_set<const TElement*> madeByRun;
  for (const ElementRef<TElement>& ref : undo_.parts) {
    auto* part = ref.get() ? ref->As<Tgis_ParcelaCast>() : nullptr;
    if (!part) continue;
    runParts.push_back(part);
    madeByRun.insert(part);
    auto* area = part->GetGeometry() ? part->GetGeometry()->As<TPolyLineAreaElement>() : nullptr;
    if (!area) continue;
    relink(area);
    if (THolesEntity* holes = area->GetHoles())
      for (TElement* h : holes->Children())
        if (auto* hole = h ? h->As<TPolyLineAreaElement>() : nullptr) relink(hole);
  }
  // The run's duplicates can go now and not sooner: until the relinking above, the rings still
  // referred to their lines.
  for (TElement* e : gone) e->Free();
  // A part of the run whose parcel had a part of the same area before is
  // that part read again: the one there stays, takes the run's colour and
  // stands for it in the model.
  auto* model = GetParcelModel() ? GetParcelModel()->As<Tgis_ParcelModel>() : nullptr;
  std::unordered_set<const TElement*> foundAgain;
  for (Tgis_ParcelaCast* part : runParts) {
    Tgis_Parcela* parcel = part->GetParcela();
    auto* area = part->GetGeometry() ? part->GetGeometry()->As<TAreaElement>() : nullptr;
    if (!parcel || !area) continue;
    for (TElement* e : parcel->Children()) {
      auto* there = e ? e->As<Tgis_ParcelaCast>() : nullptr;
      auto* old = there && there->GetGeometry() ? there->GetGeometry()->As<TAreaElement>() : nullptr;
      // The run's own parts are no candidates, and an earlier part that has been matched is not
      // matched a second time.
      if (!old || madeByRun.contains(there) || foundAgain.contains(there) || !SameArea(area, old)) continue;
      foundAgain.insert(there);
      there->Barva = part->Barva;
      there->Znacka = part->Znacka;
      // The model's current part is moved over before the run's part is freed, so that the model
      // is not left with the freed one.
      if (model && model->GetActualParCast() == part) model->SetActualParCast(there);
      // Freeing the part may change the children being walked, so the loop is left right after the
      // count.
      part->Free();
      ++TXAgain;
      break;
    }
  }
}

TElement* TCreateParcelModelFromDKM::CloseLineInto(TEntity* target, int32_t group, int32_t colour, int32_t symbol) {
  if (!lineOpen_ || !line_) return nullptr;
  // The line moves into a local and the state is reset before any test, so the machinery is closed
  // on each return below, and a line that is not stored frees itself.
  Owned<TPolyLineElement> line = std::move(line_);
  lineOpen_ = false;
  const int32_t accuracy = accuracy_;
  accuracy_ = 0;
  kind_ = 219;
  // A boundary needs two vertices; a "P" line followed at once by a record leaves one and is
  // dropped here.
  if (line->GetCoordsCount() < 2 || !target) return nullptr;
  line->RecalculateBoundsFromCoords();
  line->UpdateLabelPoint();
  // Just the lines of LIN_PAR form areas; a line that a caller closes into another container stays
  // out of the ring.
  if (VGI && target == (GetLIN_PAR() ? GetLIN_PAR()->AsEntity() : nullptr)) {
    if (holeMode_ && hole_) hole_->AppendCoords(line.get(), true);
    else if (collecting_ && area_) area_->AppendCoords(line.get(), true);
  }
  TElement* equal = mergeEqualLines_ ? EqualLineBefore(target, *line) : nullptr;
  if (auto* kept = equal ? equal->As<TMaveLElement>() : nullptr) {
    undo_.lineStates.push_back({ElementRef<TElement>(kept), kept->Druh, kept->Barva, kept->Znacka, kept->Presnost});
    kept->Druh = static_cast<int16_t>(group);
    kept->Barva = static_cast<int16_t>(colour);
    kept->Znacka = static_cast<int16_t>(symbol);
    kept->Presnost = static_cast<uint8_t>(std::clamp(accuracy, 0, 255));
    // The feature already there stands for the line; the newly read geometry is freed with the
    // local.
    return kept;
  }
  auto* feature = new TMavelLineElement();
  feature->SetGeometry(line.release());
  feature->Druh = static_cast<int16_t>(group);
  feature->Barva = static_cast<int16_t>(colour);
  feature->Znacka = static_cast<int16_t>(symbol);
  // The field is one byte wide: an accuracy of 300 is stored as 255 instead of wrapping to 44.
  feature->Presnost = static_cast<uint8_t>(std::clamp(accuracy, 0, 255));
  target->SetNextElement(feature);
  RememberFeature(feature, target);
  // MergeWithEarlierReads works from this list, which therefore holds features of LIN_PAR and no
  // others.
  if (target == (GetLIN_PAR() ? GetLIN_PAR()->AsEntity() : nullptr)) runLines_.emplace_back(feature);
  return feature;
}

// --- the records ---

bool TCreateParcelModelFromDKM::HoldsBoundaryLines() const {
  return VGI ? objectType_ == "KLADPAR" : objectCode_ == 1;
}

bool TCreateParcelModelFromDKM::ReadPoint(const std::vector<std::string_view>& tokens, size_t& at, double& x,
                                          double& y) {
  // A missing number counts as 0, and the index moves on by two regardless, to the first
  // attribute.
  double a = at < tokens.size() ? Number(tokens[at]) : 0;
  double b = at + 1 < tokens.size() ? Number(tokens[at + 1]) : 0;
  at += 2;
  // Offsets are added before the sign is turned: offset 700000 and value 1234.5 give -701234.5.
  // The range test sees the sum, so a damaged offset is caught as well.
  if (RCoord) {
    a += offset1_;
    b += offset2_;
  }
  if (std::fabs(a) > kMaxCoordinate || std::fabs(b) > kMaxCoordinate) {
    diagnostics_.Damaged(fmt::format("{}, řádek {}: souřadnice mimo mapu", currentFile_, lineNumber_));
    // x and y are left as they were, and the callers then skip the vertex with its attributes.
    return false;
  }
  x = -a;
  y = -b;
  return true;
}

void TCreateParcelModelFromDKM::ReadPointAttributes(const std::vector<std::string_view>& tokens, size_t at) {
  std::string name, value;
  // Reading stops at the first token without "=". Over the points of one line the highest T is
  // kept, while for K the last one wins.
  for (; at < tokens.size() && Pair(tokens[at], name, value); ++at) {
    if (name == "T") {
      const int32_t t = StrToIntDef(value, 0);
      if (t > accuracy_) accuracy_ = t;
    } else if (name == "K") {
      // The first three characters count: "21900" gives 219. An unreadable value falls back to 219
      // too.
      kind_ = StrToIntDef(value.substr(0, 3), 219);
    }
  }
}

void TCreateParcelModelFromDKM::ProcessLine(std::string_view line) {
  SplitVgiTokens(line, tokens_);
  // The copy stays whole if the member is refilled or the tool is freed while the line is being
  // handled.
  const std::vector<std::string_view> tokens = tokens_;
  if (tokens.empty()) return;
  const std::string_view first = tokens[0];
  if (first[0] == '&') {
    // The open line is closed before the record takes effect; otherwise an "&A" record would put
    // the last line of one parcel into the area of the next.
    CloseLine();
    if (first.size() >= 2) Record(first[1], tokens);
    return;
  }
  if (!HoldsBoundaryLines()) return;
  size_t at = 1;
  double x = 0, y = 0;
  if (first == "P" || first == "NL") {
    CloseLine();
    // The old line is closed before the switch and the new one started after it, so each lands in
    // the ring or hole where it began.
    if (first == "NL") ToggleHoles();
    StartLine();
  } else if (first != "L") {
    return;
  }
  if (ReadPoint(tokens, at, x, y)) {
    AddVertex(x, y);
    if (lineOpen_) ReadPointAttributes(tokens, at);
  }
}

void TCreateParcelModelFromDKM::Record(char name, const std::vector<std::string_view>& tokens) {
  switch (name) {
    case 'V': Header(tokens); break;
    case 'D': {
      std::string n, v;
      for (size_t i = 1; i < tokens.size() && Pair(tokens[i], n, v); ++i) {
        // The first S decides, and the search ends with it. TrafoRequired is set here but not
        // cleared by another system.
        if (n != "S") continue;
        CoordinateSystem = StrToIntDef(v, 0);
        if (CoordinateSystem == 2 || CoordinateSystem == 3) TrafoRequired = true;
        break;
      }
      break;
    }
    case 'R':
      // A record of fewer than six tokens leaves RCoord as it was; with six it becomes false, and
      // from seven on the seventh must be "R" for true.
      if (tokens.size() > 5) RCoord = tokens.size() > 6 && tokens[6] == "R";
      break;
    case 'O': objectType_ = tokens.size() > 1 ? Upper(tokens[1]) : std::string(); break;
    case 'U': objectCode_ = tokens.size() > 1 ? StrToIntDef(tokens[1], 0) : 0; break;
    case 'L': LineRecord(tokens); break;
    case 'T': TextRecord(tokens); break;
    case 'A': AttributeRecord(tokens); break;
    default: break;
  }
}

void TCreateParcelModelFromDKM::Header(const std::vector<std::string_view>& tokens) {
  if (tokens.size() < 2) return;
  const std::string_view code = tokens[1];
  size_t d = 0;
  while (d < code.size() && !std::isdigit(static_cast<unsigned char>(code[d]))) ++d;
  size_t e = d;
  while (e < code.size() && std::isdigit(static_cast<unsigned char>(code[e]))) ++e;
  // The first run of digits in the token is the code: "AB123456X" gives 123456. Nine digits at
  // most are taken, since 999999999 still fits into 32 bits.
  KU_KOD = e > d ? StrToIntDef(code.substr(d, std::min<size_t>(e - d, 9)), 0) : 0;
  offset1_ = tokens.size() > 2 ? Number(tokens[2]) : 0;
  offset2_ = tokens.size() > 3 ? Number(tokens[3]) : 0;
  // A token of four or more characters from the fifth on replaces that code; with several the last
  // one wins, and an unreadable one gives 0.
  for (size_t i = 4; i < tokens.size(); ++i)
    if (tokens[i].size() >= 4) KU_KOD = StrToIntDef(tokens[i], 0);
  if (!VGI) return;
  if (RunKatastr(KU_KOD)) RunSkupinaParcel(1);
}

void TCreateParcelModelFromDKM::LineRecord(const std::vector<std::string_view>& tokens) {
  if (VGI) {
    if (objectType_ == "TEXT") {
      // The first "&L P" after a text changes the type to "-", so neither it nor the lines after
      // it count as boundaries until an "&O" record names the type again.
      if (tokens.size() > 1 && tokens[1] == "P") objectType_ = "-";
      return;
    }
    if (objectType_ != "KLADPAR") return;
  } else if (objectCode_ != 1) {
    return;
  }
  if (tokens.size() < 2 || tokens[1] != "P") return;
  StartLine();
  size_t at = 2;
  double x = 0, y = 0;
  if (ReadPoint(tokens, at, x, y)) {
    AddVertex(x, y);
    ReadPointAttributes(tokens, at);
  }
}

void TCreateParcelModelFromDKM::TextRecord(const std::vector<std::string_view>& tokens) {
  if (VGI ? objectType_ != "KLADPAR" : objectCode_ != 2) return;
  size_t at = 1;
  double x = 0, y = 0;
  if (!ReadPoint(tokens, at, x, y)) return;
  std::string text;
  if (at < tokens.size()) {
    const std::string_view q = tokens[at];
    // The first and last characters are cut off whatever they are: "\"125\"" becomes "125". A
    // shorter token gives an empty text.
    text = q.size() >= 2 ? std::string(q.substr(1, q.size() - 2)) : std::string();
    ++at;
  }
  std::string name, value;
  for (; at < tokens.size() && Pair(tokens[at], name, value); ++at) {
    if (name != "K") continue;
    // Kind 28 is marked in the text itself: "125" becomes "-125".
    if (StrToIntDef(value, 0) == 28) text = "-" + text;
    break;
  }
  auto* t = new TtmpText();
  t->SetX(x);
  t->SetY(y);
  t->Text = text;
  TextContainer()->SetNextElement(t);
  // A text ends the collecting: later lines join no area until the next "&A" record opens one.
  collecting_ = false;
  if (VGI) objectType_ = "TEXT";
}

void TCreateParcelModelFromDKM::AttributeRecord(const std::vector<std::string_view>& tokens) {
  std::string name, value;
  if (tokens.size() < 2 || !Pair(tokens[1], name, value) || name != "PARCIS") return;
  std::string head, tail;
  // "PARCIS=125.3" gives 125 and 3; without a dot the second number is 0.
  const bool dot = SplitAtChar(value, U'.', head, tail);
  const int32_t parcis = StrToIntDef(head, 0);
  const int32_t parpod = dot ? StrToIntDef(tail, 0) : 0;
  Tgis_Parcela* parcel = RunParcel(parcis, parpod, 0);
  if (!parcel) return;
  parcel->Barva = Are_ParcelaColor;
  parcel->Znacka = 1;
  Tgis_ParcelaCast* part = RunPart(parcel);
  if (!part) return;
  part->Barva = Are_ParcelaColor;
  part->Znacka = 1;
  auto* area = new TPolyLineAreaElement();
  part->SetNextGeometry(area);
  area_ = area;
  hole_ = nullptr;
  // Each part begins outside a hole, even if the previous one had an odd number of "NL" lines.
  holeMode_ = false;
  TEntity* are = GetARE_PAR() ? GetARE_PAR()->AsEntity() : nullptr;
  if (are && !part->IsOwnedBy(are)) are->SetNextElement(part);
  collecting_ = true;
}

void TCreateParcelModelFromDKM::ToggleHoles() {
  holeMode_ = !holeMode_;
  if (!holeMode_) {
    hole_ = nullptr;
    return;
  }
  if (collecting_ && area_) {
    auto* hole = new TPolyLineAreaElement();
    // The hole is handed to the area; hole_ is kept so that the following lines can be added to
    // it.
    area_->AddHole(hole);
    hole_ = hole;
  }
}

void TCreateParcelModelFromDKM::CreateAreas() {
  // In VGI mode the areas have already been put together line by line in CloseLineInto.
  if (!VGI) TCreateParcelModelFromDGN::CreateAreas();
}

void TCreateParcelModelFromDKM::CreateParcels() {
  if (!VGI) {
    TCreateParcelModelFromDGN::CreateParcels();
    return;
  }
  // In VGI mode the parts exist since the reading, so what remains is to extend the boxes, run the
  // label placer over ARE_PAR and mark the model for a full update.
  TEntity* are = GetARE_PAR() ? GetARE_PAR()->AsEntity() : nullptr;
  if (!are) return;
  if (auto* rect = are->As<TRectEntity>()) rect->ExtendByChildren();
  for (TElement* e : are->Children()) {
    auto* part = e ? e->As<Tgis_ParcelaCast>() : nullptr;
    auto* area = part && part->GetGeometry() ? part->GetGeometry()->As<TAreaElement>() : nullptr;
    if (area && area->GetHoles()) area->GetHoles()->ExtendByChildren();
  }
  Owned<TMultiAreaPointPlacer> placer(new TMultiAreaPointPlacer());
  placer->SetInput(are);
  placer->DoIt();
  if (auto* model = GetParcelModel() ? GetParcelModel()->As<Tgis_ParcelModel>() : nullptr) model->SetUpdateAll(true);
}

void RegisterCadastreDkmModule() {
  static bool done = false;
  if (done) return;
  // Set before the registrations, so a repeated or nested call returns at once. The DGN module
  // goes first because this class derives from its reader.
  done = true;
  RegisterCadastreDgnModule();
  RegisterElementClass(TCreateParcelModelFromDKM::StaticClass());
}

}  // namespace sulka
