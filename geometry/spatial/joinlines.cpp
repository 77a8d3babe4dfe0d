#include "geometry/spatial/joinlines.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/files/objectloader.h"
#include "geometry/features.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/pump.h"
#include "geometry/spatial/savelines.h"
#include "geometry/spatial/walkers.h"
#include "platform/ui.h"

namespace sulka {

namespace {
const char* const kUnit = "T_JoinLines";

TPolyLineElement* JoinLineOf(TElement* e) { return e ? e->As<TPolyLineElement>() : nullptr; }
}  // namespace

// ---------------------------------------------------------------------------
// Segments

int32_t TMavLinAbscissa::GetLineNo() const {
  if (!line_) return -1;
  try {
    return line_->HasProperty("Cislo") ? line_->GetPropertyInteger("Cislo") : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

TPointRec TMavLinAbscissa::Vertex(int i) const {
  if (!line_) return {};
  const auto pts = line_->Points();
  return i >= 0 && static_cast<size_t>(i) < pts.size() ? pts[static_cast<size_t>(i)] : TPointRec{};
}

void TMavLinAbscissa::GetBox(TRectRec& box) const {
  const TPointRec a = P1(), b = P2();
  box = {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}
void TMavLinAbscissa::SetX1(double v) {
  if (line_) line_->SetCoordX(index_, v);
}
void TMavLinAbscissa::SetY1(double v) {
  if (line_) line_->SetCoordY(index_, v);
}
void TMavLinAbscissa::SetX2(double v) {
  if (line_) line_->SetCoordX(index_ + 1, v);
}
void TMavLinAbscissa::SetY2(double v) {
  if (line_) line_->SetCoordY(index_ + 1, v);
}

void TMavLinAbscissa::MoveEnd(bool atBegin, double x, double y) {
  if (atBegin) {
    SetX1(x);
    SetY1(y);
  } else {
    SetX2(x);
    SetY2(y);
  }
}

double TMavLinAbscissa::GetXmin() const { return std::min(GetX1(), GetX2()); }
double TMavLinAbscissa::GetYmin() const { return std::min(GetY1(), GetY2()); }
double TMavLinAbscissa::GetXmax() const { return std::max(GetX1(), GetX2()); }
double TMavLinAbscissa::GetYmax() const { return std::max(GetY1(), GetY2()); }
double TMavLinAbscissa::GetLength() const {
  const TPointRec a = P1(), b = P2();
  return GeoMath::Distance(a.X, a.Y, b.X, b.Y);
}
bool TMavLinAbscissa::GetIsLast() const { return line_ && index_ >= line_->GetCoordsCount() - 2; }

TMavLinAbscissa* TLinesAbscEntity::At(int i) const {
  if (i < 0 || i >= GetCount()) return nullptr;
  return static_cast<TMavLinAbscissa*>(Children()[static_cast<size_t>(i)]);
}

int TLinesAbscEntity::LastOfGroup(int i) const {
  const TMavLinAbscissa* s = At(i);
  if (!s) return i;
  const int n = GetCount();
  while (i + 1 < n && At(i + 1)->GetLine() == s->GetLine()) ++i;
  return i;
}

int TLinesAbscEntity::FirstGroupEnd() const {
  // The new line's entries are a prefix of the list and its line comes
  // nowhere after it, so the end is found by halving.
  const int n = GetCount();
  if (n == 0) return 0;
  const TPolyLineElement* line = At(0)->GetLine();
  int lo = 1, hi = n;  // the end lies in [lo, hi]
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (At(mid)->GetLine() == line)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

void TLinesAbscEntity::InsertSegmentAt(int i, TMavLinAbscissa* s) {
  if (!s) return;
  const int n = GetCount();
  if (i >= n) {
    SetNextElement(s);
    return;
  }
  if (i < 0) i = 0;
  InsertElement(i, s);
  for (int k = i + 1; k <= n; ++k) {
    TMavLinAbscissa* e = At(k);
    if (e->GetLine() == s->GetLine()) e->SetIndex(e->GetIndex() + 1);
  }
}

void TLinesAbscEntity::DeleteSegment(int i) {
  TMavLinAbscissa* s = At(i);
  if (!s) return;
  if (TPolyLineElement* line = s->GetLine()) line->DeleteCoord(s->GetIndex());
  const int last = LastOfGroup(i);
  for (int k = i + 1; k <= last; ++k) At(k)->SetIndex(At(k)->GetIndex() - 1);
  FreeElementAt(i);
}

TPolyLineElement* TLinesAbscEntity::GetAbscissaLine(int i) const {
  const TMavLinAbscissa* s = At(i);
  return s ? s->GetLine() : nullptr;
}

bool TLinesAbscEntity::HasChangedAbscissa() const {
  for (int i = 0; i < GetCount(); ++i)
    if (At(i)->IsNew || At(i)->IsDeleted) return true;
  return false;
}

TMavLinAbscissa* SplitSegment(TMavLinAbscissa* s, double x, double y) {
  if (!s || !s->GetLine()) return nullptr;
  s->GetLine()->InsertXY(s->GetIndex() + 1, x, y);
  auto* n = new TMavLinAbscissa();
  n->SetLine(s->GetLine());
  n->SetIndex(s->GetIndex() + 1);
  n->IsNew = true;
  return n;
}

bool EndNearPoint(const TMavLinAbscissa& s, bool atBegin, const TMavLinAbscissa& other, bool otherAtBegin,
                  double snap, double& distance) {
  if (s.Fixed(atBegin)) return false;
  const double x = s.GetEndX(atBegin), y = s.GetEndY(atBegin);
  const double ox = other.GetEndX(otherAtBegin), oy = other.GetEndY(otherAtBegin);
  if (!GeoMath::PointsNear(x, y, ox, oy, snap)) return false;
  distance = GeoMath::Distance(x, y, ox, oy);
  return true;
}

bool EndNearSegment(TMavLinAbscissa& s, bool atBegin, const TMavLinAbscissa& other, double snap, double& x,
                    double& y) {
  const double x1 = other.GetX1(), y1 = other.GetY1(), x2 = other.GetX2(), y2 = other.GetY2();
  if (!GeoMath::SegmentBoxesTouch(s.GetX1(), s.GetY1(), s.GetX2(), s.GetY2(), x1, y1, x2, y2, snap))
    return false;
  if (s.Fixed(atBegin)) return false;
  const double px = s.GetEndX(atBegin), py = s.GetEndY(atBegin);
  if (GeoMath::SamePoint(px, py, x1, y1) || GeoMath::SamePoint(px, py, x2, y2)) return false;
  bool in = false;
  double fx = 0, fy = 0, d = 0;
  GeoMath::PointSegmentDistance(px, py, x1, y1, x2, y2, in, fx, fy, d);
  if (!in || !(d < snap)) return false;
  // A vertex within the snap distance of one of Other's ends takes that end
  // and divides nothing: divided at the foot, Other would leave a piece
  // shorter than the snap distance, whose end the line's next vertex meets
  // in turn when the line turns back onto itself, and the divisions would
  // never end.
  for (const auto& [ex, ey] : {std::pair{x1, y1}, std::pair{x2, y2}})
    if (GeoMath::PointsNear(px, py, ex, ey, snap)) {
      s.MoveEnd(atBegin, ex, ey);
      return false;
    }
  s.MoveEnd(atBegin, fx, fy);
  s.SetFixed(atBegin);
  x = fx;
  y = fy;
  return true;
}

void PointNearSegment(const TMavLinAbscissa& s, const TMavLinAbscissa& other, bool otherAtBegin, double snap,
                      double& footX, double& footY, bool& found, bool& atEnd) {
  found = false;
  atEnd = false;
  const double x1 = s.GetX1(), y1 = s.GetY1(), x2 = s.GetX2(), y2 = s.GetY2();
  const double ox1 = other.GetX1(), oy1 = other.GetY1(), ox2 = other.GetX2(), oy2 = other.GetY2();
  if ((GeoMath::SamePoint(x1, y1, ox1, oy1) && GeoMath::SamePoint(x2, y2, ox2, oy2)) ||
      (GeoMath::SamePoint(x1, y1, ox2, oy2) && GeoMath::SamePoint(x2, y2, ox1, oy1)))
    return;
  const double px = otherAtBegin ? ox1 : ox2, py = otherAtBegin ? oy1 : oy2;
  if (GeoMath::SamePoint(px, py, x1, y1) || GeoMath::SamePoint(px, py, x2, y2)) return;
  if (other.GetLine() == s.GetLine() && other.GetIndex() == s.GetIndex() + 1 &&
      (GeoMath::SamePoint(ox1, oy1, x2, y2) || GeoMath::SamePoint(ox1, oy1, x1, y1)))
    return;
  if (s.GetLine() && s.GetIndex() > 0 &&
      GeoMath::SamePoint(px, py, s.GetLine()->GetCoordX(s.GetIndex() - 1), s.GetLine()->GetCoordY(s.GetIndex() - 1)))
    return;
  bool in = false;
  double d = 0;
  GeoMath::PointSegmentDistance(px, py, x1, y1, x2, y2, in, footX, footY, d);
  if (!in || !(d < snap)) return;
  found = true;
  const double toEnd = std::min(GeoMath::Distance(footX, footY, x1, y1), GeoMath::Distance(footX, footY, x2, y2));
  atEnd = toEnd < d;
}

void SnapEnd(TMavLinAbscissa& s, bool atBegin, double snap, double x, double y) {
  if (GeoMath::PointsNear(s.GetEndX(atBegin), s.GetEndY(atBegin), x, y, snap)) s.MoveEnd(atBegin, x, y);
}

TEndsCoincide EndsCoincide(const TMavLinAbscissa& s, const TMavLinAbscissa& other) {
  TEndsCoincide r;
  const double x1 = s.GetX1(), y1 = s.GetY1(), x2 = s.GetX2(), y2 = s.GetY2();
  const double ox1 = other.GetX1(), oy1 = other.GetY1(), ox2 = other.GetX2(), oy2 = other.GetY2();
  r.BeginBegin = GeoMath::SamePoint(x1, y1, ox1, oy1);
  r.OtherBeginIsEnd = GeoMath::SamePoint(x2, y2, ox1, oy1);
  r.OtherEndIsBegin = GeoMath::SamePoint(x1, y1, ox2, oy2);
  r.EndEnd = GeoMath::SamePoint(x2, y2, ox2, oy2);
  return r;
}

bool BoxNear(const TMavLinAbscissa& s, double snap, double minX, double minY, double maxX, double maxY) {
  TRectRec r;
  s.GetBox(r);
  return r.MinX - snap <= maxX && r.MaxX + snap >= minX && r.MinY - snap <= maxY && r.MaxY + snap >= minY;
}

namespace {
bool BoxNear(const TMavLinAbscissa& s, double snap, const TMavLinAbscissa& b) {
  TRectRec r;
  b.GetBox(r);
  return BoxNear(s, snap, r.MinX, r.MinY, r.MaxX, r.MaxY);
}
}  // namespace

void TPointsLine::AddSorted(TAbscPoint* p) {
  const double d = GeoMath::Distance(p->FootX, p->FootY, RefX, RefY);
  for (int i = 0; i < GetCount(); ++i) {
    auto* q = static_cast<TAbscPoint*>(Children()[static_cast<size_t>(i)]);
    if (GeoMath::Distance(q->FootX, q->FootY, RefX, RefY) > d) {
      InsertElement(i, p);
      return;
    }
  }
  SetNextElement(p);
}

// ---------------------------------------------------------------------------
// Segment tree

// Only segments are put into segment trees.
bool TQTreeMavLinAbsc::GetElementBox(TElement* e, TRectRec& box) const {
  if (!e) return false;
  static_cast<TMavLinAbscissa*>(e)->GetBox(box);
  return true;
}

bool TQTreeMavLinAbsc::ElementMeetsRect(TElement* e, const TRectRec& r) const {
  return e && BoxNear(*static_cast<TMavLinAbscissa*>(e), 0, r.MinX, r.MinY, r.MaxX, r.MaxY);
}

// ---------------------------------------------------------------------------
// Protocol

void TProtocolTool::WriteLine(const std::string& text) {
  if (!UseProtocol) return;
  FILE* f = std::fopen(Protocol.c_str(), "ab");
  if (!f) f = std::fopen(Protocol.c_str(), "wb");
  if (!f) {
    // Nothing could be written; the caller still learns of the failure
    // through the missing output.
    Report("Protocol " + text + " open error");
    return;
  }
  const std::string line = Utf8ToCp1250(text) + "\r\n";
  const bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) throw Exception("Chyba zápisu do protokolu " + Protocol);
}

void TProtocolTool::CopyProtocolTo(TProtocolTool& other) const {
  other.Protocol = Protocol;
  other.UseProtocol = UseProtocol;
  other.ProtocoledLine = ProtocoledLine;
}

// ---------------------------------------------------------------------------
// Building the list

void TCreateLinesAbscEntity::DoIt() {
  TPolyLineElement* line = JoinLineOf(GetInput());
  if (!line) return;
  auto* list = new TLinesAbscEntity();
  const int n = line->GetCoordsCount();
  for (int i = 0; i + 1 < n; ++i) {
    auto* s = new TMavLinAbscissa();
    s->SetLine(line);
    s->SetIndex(i);
    list->SetNextElement(s);
  }
  SetOutput(list);
}

void TCreateLinQTreeAbsc::DoIt() {
  auto* list = GetInput() ? GetInput()->As<TLinesAbscEntity>() : nullptr;
  TPolyLineElement* line = list ? list->GetAbscissaLine(0) : nullptr;
  if (!list) return;
  auto* tree = new TQTreeMavLinAbsc();
  if (line) {
    line->RecalculateBoundsFromCoords();
    tree->SetRootForBox(line->GetMinX(), line->GetMinY(), line->GetMaxX(), line->GetMaxY());
  }
  // The tree only answers whether anything of the new line lies near an old
  // segment; a long line divides it, so that the answer costs no more than
  // a few leaves.
  const bool divide = list->GetCount() > tree->GetLeafCapacity();
  for (TElement* s : list->Children()) {
    if (divide)
      tree->InsertIntoLeaves(s);
    else
      tree->SetNextElement(s);
  }
  SetOutput(tree);
}

void TAddLinesIntoLinesAbscEntity::DoIt() {
  auto* tree = GetInput() ? GetInput()->As<TQTreeMavLin>() : nullptr;
  if (!tree || !LinesAbsc || !QTreeAbsc) return;
  // The window is the new line's own box: an old segment outside it, widened
  // by the tolerance, cannot come near any segment of the new line, so it
  // finds what the tree's whole square would.
  TPolyLineElement* newLine = LinesAbsc->GetAbscissaLine(0);
  if (!newLine) return;
  TRectRec box{1e30, 1e30, -1e30, -1e30};
  for (const TPointRec& p : newLine->Points()) {
    box.MinX = std::min(box.MinX, p.X);
    box.MinY = std::min(box.MinY, p.Y);
    box.MaxX = std::max(box.MaxX, p.X);
    box.MaxY = std::max(box.MaxY, p.Y);
  }
  std::vector<TPolyLineElement*> found;
  {
    TQTreeWalker walker;
    for (TElement* e = walker.First(tree, box.MinX, box.MinY, box.MaxX, box.MaxY, Tolerance); e; e = walker.Next()) {
      TPolyLineElement* line = JoinLineOf(e);
      if (!line) continue;
      if (std::find(found.begin(), found.end(), line) != found.end()) continue;
      found.push_back(line);
    }
  }
  for (TPolyLineElement* line : found) {
    // Lines are found once each, so only the new line itself can be listed.
    if (line == newLine) continue;
    if (CompareOnlyDifferentSource && RefContainer && SourceRegisterOf(line) == RefContainer) continue;
    const auto pts = line->Points();
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      const TPointRec& a = pts[i];
      const TPointRec& b = pts[i + 1];
      if (!QTreeAbsc->AnyElementInRect(std::min(a.X, b.X) - Tolerance, std::min(a.Y, b.Y) - Tolerance,
                                       std::max(a.X, b.X) + Tolerance, std::max(a.Y, b.Y) + Tolerance))
        continue;
      auto* s = new TMavLinAbscissa();
      s->SetLine(line);
      s->SetIndex(static_cast<int32_t>(i));
      LinesAbsc->SetNextElement(s);
    }
  }
}

void TDeleteZeroAbscInFirstLine::DoIt() {
  auto* list = GetInput() ? GetInput()->As<TLinesAbscEntity>() : nullptr;
  if (!list || list->GetCount() == 0) return;
  TPolyLineElement* line = list->GetAbscissaLine(0);
  int i = 0;
  while (i < list->GetCount() && list->GetAbscissaLine(i) == line) {
    const TMavLinAbscissa* s = list->At(i);
    const double x1 = s->GetX1(), y1 = s->GetY1(), x2 = s->GetX2(), y2 = s->GetY2();
    if (GeoMath::SamePoint(x1, y1, x2, y2) ||
        (SnapDistance > 0 && GeoMath::PointsNear(x1, y1, x2, y2, SnapDistance)))
      list->DeleteSegment(i);
    else
      ++i;
  }
}

// ---------------------------------------------------------------------------
// Joiners

TLinesAbscEntity* TJoinerTool::Begin() {
  auto* list = GetInput() ? GetInput()->As<TLinesAbscEntity>() : nullptr;
  progress_ = false;
  if (list && list->GetCount() > 200) {
    StartProgress(ProgressName(), 0, list->GetCount());
    progress_ = true;
  }
  return list;
}

void TJoinerTool::Step(int n) {
  if (!progress_ || n % 10 != 0 || !pump_.Pump()) return;
  SetProgress(n);
  ProgressText(std::string(Label()) + std::to_string(n));
}

void TJoinerTool::Finish() {
  if (progress_) ProgressText("OK.");
}

int TJoinerTool::FirstCandidate(const TLinesAbscEntity& list, int i) const {
  return SelfTest ? i + 1 : list.FirstGroupEnd();
}

const char* TPoinPointJoiner::ProgressName() const { return "Porovnání bodů"; }
const char* TPoinPointJoiner::Label() const { return "Porovnávání nových bodů s body: "; }
const char* TNewPointOldAbscJoiner::ProgressName() const { return "Nové body a staré úsečky"; }
const char* TNewPointOldAbscJoiner::Label() const { return "Porovnávání nových bodů s úsečkami: "; }
const char* TNewAbscOldPointJoiner::ProgressName() const { return "Nové úsečky - staré body"; }
const char* TNewAbscOldPointJoiner::Label() const { return "Porovnávání nových úseček s body: "; }
const char* TAbscAbscJoiner::ProgressName() const { return "Nové a staré úsečky"; }
const char* TAbscAbscJoiner::Label() const { return "Porovnávání nových úseček s úsečkami: "; }

namespace {
// The new line's own segments, for the comparison of the line with its own
// later segments, which would otherwise pass every later segment for each
// one: boxes over runs of consecutive segments, halved down to runs of a
// few. A line's neighbouring segments lie near each other, so a segment
// finds those near it through a few boxes, and in list order, the order the
// joiners take their candidates in. A segment split off while a joiner runs
// waits in a short list until the next rebuild; a moved vertex or a divided
// segment widens the boxes over it, so that every box holds the segments
// under it as they are now.
class TOwnSegments {
 public:
  explicit TOwnSegments(const TLinesAbscEntity& list) : list_(list) { Build(); }

  // The entries of the new line at position From or later whose boxes meet
  // the rectangle (closed), in list order.
  void Find(const TRectRec& r, int from, std::vector<TMavLinAbscissa*>& out) const {
    out.clear();
    const size_t n = slots_.size();
    if (n > 0) {
      std::vector<Open>& open = open_;
      open.clear();
      open.push_back({1, 0, leaves_});
      while (!open.empty()) {
        const Open o = open.back();
        open.pop_back();
        const size_t first = o.lo * kRun;
        if (first >= n) continue;
        const size_t end = std::min(o.hi * kRun, n);
        if (slots_[end - 1]->GetIndex() < from || !Meets(boxes_[o.node], r)) continue;
        if (o.node >= leaves_) {
          for (size_t j = first; j < end; ++j)
            if (slots_[j]->GetIndex() >= from && Meets(BoxOf(*slots_[j]), r)) out.push_back(slots_[j]);
          continue;
        }
        const size_t mid = (o.lo + o.hi) / 2;
        open.push_back({2 * o.node + 1, mid, o.hi});
        open.push_back({2 * o.node, o.lo, mid});
      }
    }
    bool added = false;
    for (TMavLinAbscissa* s : added_)
      if (s->GetIndex() >= from && Meets(BoxOf(*s), r)) {
        out.push_back(s);
        added = true;
      }
    if (added)
      std::sort(out.begin(), out.end(),
                [](const TMavLinAbscissa* a, const TMavLinAbscissa* b) { return a->GetIndex() < b->GetIndex(); });
  }

  // Vertex V of the new line moved.
  void VertexMoved(int v) {
    for (int at : {v - 1, v})
      if (TMavLinAbscissa* s = list_.At(at); s && s->GetLine() == line_) Widen(*s);
    ++changes_;
  }
  // S was divided and Half split off it.
  void Divided(TMavLinAbscissa* s, TMavLinAbscissa* half) {
    if (!s || !half || s->GetLine() != line_) return;
    Widen(*s);
    added_.push_back(half);
    ++changes_;
  }
  // Counts the changes to the new line's segments.
  unsigned Changes() const { return changes_; }
  // Takes the split-off segments into the boxes once they are many.
  void Refresh() {
    if (added_.size() > 32 + slots_.size() / 8) Build();
  }

 private:
  static constexpr size_t kRun = 8;
  struct Open;

  static TRectRec BoxOf(const TMavLinAbscissa& s) {
    TRectRec b;
    s.GetBox(b);
    return b;
  }
  static bool Meets(const TRectRec& a, const TRectRec& b) {
    return a.MinX <= b.MaxX && a.MaxX >= b.MinX && a.MinY <= b.MaxY && a.MaxY >= b.MinY;
  }
  static void Extend(TRectRec& a, const TRectRec& b) {
    a.MinX = std::min(a.MinX, b.MinX);
    a.MinY = std::min(a.MinY, b.MinY);
    a.MaxX = std::max(a.MaxX, b.MaxX);
    a.MaxY = std::max(a.MaxY, b.MaxY);
  }

  void Build() {
    line_ = list_.GetAbscissaLine(0);
    const int n = line_ ? list_.FirstGroupEnd() : 0;
    slots_.clear();
    added_.clear();
    for (int i = 0; i < n; ++i) slots_.push_back(list_.At(i));
    const size_t runs = (slots_.size() + kRun - 1) / kRun;
    leaves_ = 1;
    while (leaves_ < runs) leaves_ *= 2;
    boxes_.assign(2 * leaves_, TRectRec{1e300, 1e300, -1e300, -1e300});
    for (size_t j = 0; j < slots_.size(); ++j) Extend(boxes_[leaves_ + j / kRun], BoxOf(*slots_[j]));
    for (size_t k = leaves_ - 1; k >= 1; --k) {
      boxes_[k] = boxes_[2 * k];
      Extend(boxes_[k], boxes_[2 * k + 1]);
    }
  }

  // Widens the boxes over S to its present box; a segment split off since
  // the last build is tested as it is anyway.
  void Widen(const TMavLinAbscissa& s) {
    // The entries keep their order, and their indexes rise along it.
    const auto at = std::lower_bound(slots_.begin(), slots_.end(), s.GetIndex(),
                                     [](const TMavLinAbscissa* a, int i) { return a->GetIndex() < i; });
    if (at == slots_.end() || *at != &s) return;
    const TRectRec b = BoxOf(s);
    for (size_t node = leaves_ + static_cast<size_t>(at - slots_.begin()) / kRun; node >= 1; node /= 2)
      Extend(boxes_[node], b);
  }

  const TLinesAbscEntity& list_;
  const TPolyLineElement* line_ = nullptr;
  std::vector<TMavLinAbscissa*> slots_;
  std::vector<TRectRec> boxes_;  // node k has children 2k and 2k + 1; run j is node leaves_ + j
  size_t leaves_ = 1;
  std::vector<TMavLinAbscissa*> added_;
  unsigned changes_ = 0;
  struct Open {
    size_t node, lo, hi;  // the node over runs [lo, hi)
  };
  mutable std::vector<Open> open_;
};
// P's box widened by Margin, and by a hair more: the joiners' own tests
// widen the other box instead, and may round the other way.
TRectRec Window(const TMavLinAbscissa& p, double margin) {
  TRectRec r;
  p.GetBox(r);
  const double big = std::max({std::fabs(r.MinX), std::fabs(r.MinY), std::fabs(r.MaxX), std::fabs(r.MaxY)});
  const double m = margin + 1e-9 * (1 + big) + 4 * std::numeric_limits<double>::epsilon() * margin;
  return {r.MinX - m, r.MinY - m, r.MaxX + m, r.MaxY + m};
}

// Runs Visit (B, k) over the new line's entries after P whose boxes meet
// P's, widened by Margin, in list order, as a scan of every entry would
// reach them: Visit answers false to stop, and leaves in k the position
// the scan goes on after. A change to the new line's segments finds the
// candidates after that position anew, with P as it is then.
template <class TVisit>
bool VisitOwn(TOwnSegments& own, TMavLinAbscissa& p, double margin, std::vector<TMavLinAbscissa*>& candidates,
              TVisit&& visit) {
  own.Find(Window(p, margin), p.GetIndex() + 1, candidates);
  for (size_t at = 0; at < candidates.size();) {
    TMavLinAbscissa* b = candidates[at++];
    // The new line's entries lead the list in vertex order.
    int k = b->GetIndex();
    const unsigned before = own.Changes();
    if (!visit(b, k)) return false;
    if (own.Changes() != before) {
      own.Find(Window(p, margin), k + 1, candidates);
      at = 0;
    }
  }
  return true;
}

// The nearest old vertex to one end of P.
struct Nearest {
  double dist = 1e30;
  double x = 0, y = 0;
  bool found = false;
};

void Offer(const TMavLinAbscissa& p, bool atBegin, const TMavLinAbscissa& b, double snap, Nearest& best) {
  if (!BoxNear(p, snap, b)) return;
  double d = 0;
  if (b.GetIsFirst() && EndNearPoint(p, atBegin, b, true, snap, d) && d < best.dist) {
    best = {d, b.GetX1(), b.GetY1(), true};
  }
  if (EndNearPoint(p, atBegin, b, false, snap, d) && d < best.dist) {
    best = {d, b.GetX2(), b.GetY2(), true};
  }
}
}  // namespace

void TPoinPointJoiner::DoIt() {
  TLinesAbscEntity* list = Begin();
  if (!list) return;
  TOwnSegments own(*list);
  std::vector<TMavLinAbscissa*> candidates;
  for (int i = 0; i < list->FirstGroupEnd(); ++i) {
    Step(i);
    TMavLinAbscissa* p = list->At(i);
    const bool testFirst = !OnlyEnds || p->GetIndex() == 0;
    const bool testLast = p->GetIsLast();
    const int groupEnd = list->FirstGroupEnd();
    if (SelfTest && (testFirst || testLast)) {
      Nearest a, b;
      own.Find(Window(*p, SnapDistance), i + 1, candidates);
      for (const TMavLinAbscissa* c : candidates) {
        if (testFirst) Offer(*p, true, *c, SnapDistance, a);
        if (testLast) Offer(*p, false, *c, SnapDistance, b);
      }
      if (a.found) SnapEnd(*p, true, SnapDistance, a.x, a.y);
      if (b.found) SnapEnd(*p, false, SnapDistance, b.x, b.y);
      own.VertexMoved(i);
      own.VertexMoved(i + 1);
    }
    Nearest a, b;
    for (int k = groupEnd; k < list->GetCount(); ++k) {
      if (testFirst) Offer(*p, true, *list->At(k), SnapDistance, a);
      if (testLast) Offer(*p, false, *list->At(k), SnapDistance, b);
    }
    if (a.found) {
      SnapEnd(*p, true, SnapDistance, a.x, a.y);
      p->FixedBegin = true;
    }
    if (b.found) {
      SnapEnd(*p, false, SnapDistance, b.x, b.y);
      p->FixedEnd = true;
    }
    own.VertexMoved(i);
    own.VertexMoved(i + 1);
  }
  Finish();
}

void TNewPointOldAbscJoiner::DoIt() {
  TLinesAbscEntity* list = Begin();
  if (!list) return;
  TOwnSegments own(*list);
  std::vector<TMavLinAbscissa*> candidates;
  for (int i = 0; i < list->FirstGroupEnd(); ++i) {
    Step(i);
    own.Refresh();
    TMavLinAbscissa* p = list->At(i);
    if (OnlyEnds && !p->GetIsMargin()) continue;
    auto visit = [&](TMavLinAbscissa* b, int& k) {
      if (!BoxNear(*p, SnapDistance, *b)) return true;
      double fx = 0, fy = 0;
      if (!p->FixedBegin && (!OnlyEnds || p->GetIndex() == 0) && EndNearSegment(*p, true, *b, SnapDistance, fx, fy)) {
        own.VertexMoved(i);
        if (DivideOldLine) {
          TMavLinAbscissa* half = SplitSegment(b, fx, fy);
          list->InsertSegmentAt(k + 1, half);
          own.Divided(b, half);
          // The new half is the next candidate.
          return true;
        }
      }
      if (p->GetIsLast() && !p->FixedEnd && EndNearSegment(*p, false, *b, SnapDistance, fx, fy)) {
        own.VertexMoved(i + 1);
        if (DivideOldLine) {
          TMavLinAbscissa* half = SplitSegment(b, fx, fy);
          list->InsertSegmentAt(k + 1, half);
          own.Divided(b, half);
          ++k;  // go on after the new half
        }
      }
      return true;
    };
    if (SelfTest) VisitOwn(own, *p, SnapDistance, candidates, visit);
    for (int k = list->FirstGroupEnd(); k < list->GetCount(); ++k) visit(list->At(k), k);
  }
  Finish();
}

void TNewAbscOldPointJoiner::DoIt() {
  TLinesAbscEntity* list = Begin();
  if (!list) return;
  TOwnSegments own(*list);
  std::vector<TMavLinAbscissa*> candidates;
  for (int i = 0; i < list->FirstGroupEnd(); ++i) {
    Step(i);
    own.Refresh();
    TMavLinAbscissa* p = list->At(i);
    auto* points = new TPointsLine();
    points->RefX = p->GetX1();
    points->RefY = p->GetY1();
    TMavLinAbscissa* next = list->At(i + 1);
    auto visit = [&](TMavLinAbscissa* b, int&) {
      if (b == next && b->GetLine() == p->GetLine()) return true;
      if (!BoxNear(*p, SnapDistance, *b)) return true;
      for (int end = 0; end < 2; ++end) {
        const bool atBegin = end == 0;
        if (!atBegin && !b->GetIsLast()) continue;
        double fx = 0, fy = 0;
        bool found = false, atEnd = false;
        PointNearSegment(*p, *b, atBegin, SnapDistance, fx, fy, found, atEnd);
        if (!found || atEnd) continue;
        auto* ap = new TAbscPoint();
        ap->X = b->GetEndX(atBegin);
        ap->Y = b->GetEndY(atBegin);
        ap->FootX = fx;
        ap->FootY = fy;
        ap->Line = b->GetLine();
        points->AddSorted(ap);
      }
      return true;
    };
    if (SelfTest) VisitOwn(own, *p, SnapDistance, candidates, visit);
    for (int k = list->FirstGroupEnd(); k < list->GetCount(); ++k) visit(list->At(k), k);
    TMavLinAbscissa* current = p;
    int at = i;
    for (TElement* e : std::vector<TElement*>(points->Children())) {
      auto* ap = static_cast<TAbscPoint*>(e);
      TMavLinAbscissa* n = SplitSegment(current, ap->X, ap->Y);
      if (!n) break;
      n->IsNewEnd = true;
      list->InsertSegmentAt(at + 1, n);
      own.Divided(current, n);
      current = n;
      ++at;
    }
    i = at;
    points->Free();
  }
  Finish();
}

namespace {
void MarkBreak(TMavLinAbscissa* s) { s->IsNewEnd = !s->GetIsFirst(); }

// The shortest piece a crossing cuts off, whatever the snap distance: a
// micrometre, well above the rounding of coordinates of a national grid.
constexpr double kMinPiece = 1e-6;

bool IsLastOfLine(const TMavLinAbscissa& s) { return s.GetIsLast(); }

// The old line breaks where the duplicated stretch leaves it: at the start
// of the segment after B, when the list holds it.
void MarkFollowing(TLinesAbscEntity& list, int k) {
  TMavLinAbscissa* b = list.At(k);
  TMavLinAbscissa* n = list.At(k + 1);
  if (n && n->GetLine() == b->GetLine() && n->GetIndex() == b->GetIndex() + 1) n->IsNewEnd = true;
}
}  // namespace

void TAbscAbscJoiner::DoIt() {
  TLinesAbscEntity* list = Begin();
  if (!list) return;
  TOwnSegments own(*list);
  std::vector<TMavLinAbscissa*> candidates;
  for (int i = 0; i < list->FirstGroupEnd(); ++i) {
    Step(i);
    own.Refresh();
    TMavLinAbscissa* p = list->At(i);
    // Answers false once P duplicates B.
    auto visit = [&](TMavLinAbscissa* b, int& k) {
      if (!BoxNear(*p, 0, *b)) return true;
      const TEndsCoincide c = EndsCoincide(*p, *b);
      if (c.BeginBegin && c.EndEnd) {
        p->IsDeleted = true;
        p->Swap = false;
        p->SetNewAbscissa(b);
        if (p->GetIsFirst()) MarkBreak(b);
        if (p->GetIsLast() && !IsLastOfLine(*b)) MarkFollowing(*list, k);
        return false;
      }
      if (c.OtherBeginIsEnd && c.OtherEndIsBegin) {
        p->IsDeleted = true;
        p->Swap = true;
        p->SetNewAbscissa(b);
        if (p->GetIsLast()) MarkBreak(b);
        if (p->GetIsFirst() && !IsLastOfLine(*b)) MarkFollowing(*list, k);
        return false;
      }
      if (c.BeginBegin) {
        MarkBreak(p);
        MarkBreak(b);
      } else if (c.OtherEndIsBegin) {
        MarkBreak(p);
      } else if (c.OtherBeginIsEnd) {
        if (!(b->GetLine() == p->GetLine() && k == i + 1)) MarkBreak(b);
      } else if (!c.EndEnd) {
        double x = 0, y = 0;
        bool parallel = false, inP = false, inB = false;
        GeoMath::SegmentsIntersection(p->GetX1(), p->GetY1(), p->GetX2(), p->GetY2(), b->GetX1(), b->GetY1(),
                                      b->GetX2(), b->GetY2(), x, y, parallel, inP, inB);
        if (parallel || !inP || !inB) return true;
        // A crossing at (or, rounded, next to) an end of either segment needs
        // no new vertex: ends near segments and points were joined by the
        // steps before. Dividing there would cut pieces shorter than any
        // tolerance, whose rounded crossings divide again without end.
        const double tol = std::max(SnapDistance, kMinPiece);
        if (GeoMath::Distance(x, y, p->GetX1(), p->GetY1()) <= tol ||
            GeoMath::Distance(x, y, p->GetX2(), p->GetY2()) <= tol ||
            GeoMath::Distance(x, y, b->GetX1(), b->GetY1()) <= tol ||
            GeoMath::Distance(x, y, b->GetX2(), b->GetY2()) <= tol)
          return true;
        TMavLinAbscissa* np = SplitSegment(p, x, y);
        np->IsNewEnd = true;
        list->InsertSegmentAt(i + 1, np);
        own.Divided(p, np);
        ++k;  // B moved one place on
        TMavLinAbscissa* nb = SplitSegment(b, x, y);
        nb->IsNewEnd = true;
        list->InsertSegmentAt(k + 1, nb);
        own.Divided(b, nb);
        ++k;  // go on after B's new half
      }
      return true;
    };
    if (SelfTest && !VisitOwn(own, *p, 0, candidates, visit)) continue;
    for (int k = list->FirstGroupEnd(); k < list->GetCount(); ++k)
      if (!visit(list->At(k), k)) break;
  }
  // Division vertices of old lines stay only where they became breaks.
  const int firstEnd = list->FirstGroupEnd();
  for (int i = 0; i < firstEnd; ++i) {
    TMavLinAbscissa* p = list->At(i);
    TMavLinAbscissa* na = p->GetNewAbscissa();
    if (na && na->IsNew && !na->IsNewEnd) p->SetNewAbscissa(nullptr);
  }
  for (int i = 1; i < list->GetCount();) {
    TMavLinAbscissa* s = list->At(i);
    if (s->IsNew && !s->IsNewEnd)
      list->DeleteSegment(i);
    else
      ++i;
  }
  Finish();
}

// ---------------------------------------------------------------------------
// One line against its neighbours

void TLinComparator::DoIt() {
  TPolyLineElement* line = JoinLineOf(GetInput());
  if (!line || !QTree) return;
  TLinesAbscEntity* list = nullptr;
  try {
    TCreateLinesAbscEntity create;
    create.SetInput(line);
    create.DoIt();
    list = static_cast<TLinesAbscEntity*>(create.GetOutput());
    if (!list) return;

    {
      TCreateLinQTreeAbsc makeTree;
      makeTree.SetInput(list);
      makeTree.DoIt();
      auto* segTree = static_cast<TQTreeMavLinAbsc*>(makeTree.GetOutput());
      TAddLinesIntoLinesAbscEntity add;
      CopyProtocolTo(add);
      add.LinesAbsc = list;
      add.QTreeAbsc = segTree;
      add.Tolerance = SnapDistance;
      add.CompareOnlyDifferentSource = CompareOnlyDifferentSource;
      add.RefContainer = RefContainer;
      add.SetInput(QTree);
      add.DoIt();
      // The list keeps the segments: the tree only lets go of them.
      segTree->Free();
    }

    auto zero = [&](double snap) {
      TDeleteZeroAbscInFirstLine z;
      CopyProtocolTo(z);
      z.SnapDistance = snap;
      z.SetInput(list);
      z.DoIt();
    };
    auto joiner = [&](TJoinerTool& j) {
      CopyProtocolTo(j);
      j.SnapDistance = SnapDistance;
      j.OnlyEnds = OnlyEnds;
      j.SelfTest = SelfTest;
      j.SetInput(list);
      j.DoIt();
    };
    if (!OnlyEnds && list->GetCount() > 0) zero(SnapDistance);
    if (list->GetCount() > 0) {
      TPoinPointJoiner pp;
      joiner(pp);
      zero(0);
    }
    if (list->GetCount() > 0) {
      TNewPointOldAbscJoiner po;
      po.DivideOldLine = true;
      joiner(po);
      zero(0);
    }
    if (list->GetCount() > 0) {
      TNewAbscOldPointJoiner op;
      joiner(op);
      zero(0);
      TAbscAbscJoiner aa;
      joiner(aa);
    }
    SetOutput(list);
  } catch (const std::exception& ex) {
    if (list) list->Free();
    SetOutput(nullptr);
    std::string no;
    try {
      no = line->HasProperty("Cislo") ? line->GetPropertyText("Cislo") : std::string();
    } catch (const std::exception&) {
      // The number only labels the protocol line; the line is written without it.
    }
    WriteLine("Chyba při komparaci linie č." + no + ": " + ex.what());
  }
}

// ---------------------------------------------------------------------------
// The run

void TJoinLines::SetProtocol(const std::string& name) {
  protocol_ = name;
  // A tool read from an object file only takes the name: opening a file
  // must not empty files on the disk.
  if (name.empty() || AssigningFromObjectFile()) return;
  if (FILE* f = std::fopen(name.c_str(), "wb")) std::fclose(f);
}

int32_t LineReportNumber(TPolyLineElement* line, int32_t fallback) {
  if (!line) return fallback;
  for (int i = 0; i < line->GetOwnersCount(); ++i) {
    TElement* o = line->GetOwner(i);
    if (auto* f = o ? o->As<TGeometryElement>() : nullptr) {
      const int32_t id = f->GetSpaceID();
      if (id >= 0) return id;
    }
  }
  return fallback;
}

TElement* SourceRegisterOf(TPolyLineElement* line) {
  if (!line) return nullptr;
  for (int i = 0; i < line->GetOwnersCount(); ++i) {
    TElement* o = line->GetOwner(i);
    if (!o || !o->Is<TGeometryElement>() || !o->HasProperty("ObjectRegister")) continue;
    try {
      const std::string h = o->GetPropertyText("ObjectRegister");
      return ElementByHandle(static_cast<int32_t>(std::strtol(h.c_str(), nullptr, 10)));
    } catch (const std::exception&) {
      return nullptr;
    }
  }
  return nullptr;
}

namespace {
double PointSegment(const TPointRec& p, const TPointRec& a, const TPointRec& b) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return GeoMath::Distance(p.X, p.Y, a.X + t * dx, a.Y + t * dy);
}

double Orientation(const TPointRec& a, const TPointRec& b, const TPointRec& c) {
  return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

// The least distance between segments AB and CD; 0 when they cross.
double SegmentSegment(const TPointRec& a, const TPointRec& b, const TPointRec& c, const TPointRec& d) {
  const double o1 = Orientation(a, b, c), o2 = Orientation(a, b, d);
  const double o3 = Orientation(c, d, a), o4 = Orientation(c, d, b);
  if (((o1 < 0 && o2 > 0) || (o1 > 0 && o2 < 0)) && ((o3 < 0 && o4 > 0) || (o3 > 0 && o4 < 0))) return 0;
  return std::min(std::min(PointSegment(a, c, d), PointSegment(b, c, d)),
                  std::min(PointSegment(c, a, b), PointSegment(d, a, b)));
}

bool BoxesApart(const TPointRec& a, const TPointRec& b, const TPointRec& c, const TPointRec& d, double gap) {
  return std::max(a.X, b.X) + gap < std::min(c.X, d.X) || std::max(c.X, d.X) + gap < std::min(a.X, b.X) ||
         std::max(a.Y, b.Y) + gap < std::min(c.Y, d.Y) || std::max(c.Y, d.Y) + gap < std::min(a.Y, b.Y);
}

bool SameJoinPoint(const TPointRec& a, const TPointRec& b) { return a.X == b.X && a.Y == b.Y; }

// The line against itself: no short segment, neighbours turning well clear
// of each other, and other segments far apart (a closed line fails here, as
// it should).
bool ClearOfItself(std::span<const TPointRec> pts, double far) {
  const size_t n = pts.size();
  const auto apart = [&](double d) { return d > far; };
  for (size_t i = 0; i + 1 < n; ++i) {
    if (!apart(GeoMath::Distance(pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y))) return false;
    if (i + 2 < n && (!apart(PointSegment(pts[i], pts[i + 1], pts[i + 2])) ||
                      !apart(PointSegment(pts[i + 2], pts[i], pts[i + 1]))))
      return false;
    for (size_t k = i + 2; k + 1 < n; ++k)
      if (!BoxesApart(pts[i], pts[i + 1], pts[k], pts[k + 1], far) &&
          !apart(SegmentSegment(pts[i], pts[i + 1], pts[k], pts[k + 1])))
        return false;
  }
  return true;
}

// Segment AB of one line against segment CD of another, their boxes within
// FAR of each other; the flags say which of the points are ends of their
// lines. The one shared point allowed: an end of the one line on an end of
// the other, with the segments' other ends well clear.
bool SegmentsClear(const TPointRec& a, const TPointRec& b, bool aEnd, bool bEnd, const TPointRec& c,
                   const TPointRec& d, bool cEnd, bool dEnd, double far) {
  const auto apart = [&](double dist) { return dist > far; };
  if (aEnd && cEnd && SameJoinPoint(a, c)) return apart(PointSegment(b, c, d)) && apart(PointSegment(d, a, b));
  if (aEnd && dEnd && SameJoinPoint(a, d)) return apart(PointSegment(b, c, d)) && apart(PointSegment(c, a, b));
  if (bEnd && cEnd && SameJoinPoint(b, c)) return apart(PointSegment(a, c, d)) && apart(PointSegment(d, a, b));
  if (bEnd && dEnd && SameJoinPoint(b, d)) return apart(PointSegment(a, c, d)) && apart(PointSegment(c, a, b));
  return apart(SegmentSegment(a, b, c, d));
}

// How far from where a compared line lay the comparison may change lines:
// its vertices move by a snap distance at a time, a few times at most, and
// the lines near it are divided where it comes within a snap distance; and
// a line that far off must not be near the change either. Generous on
// purpose: a line within it only takes the line-tree query.
double ChangeReach(double snap) { return 12 * snap + 1e-6; }

TRectRec BoxOf(std::span<const TPointRec> pts) {
  TRectRec box{1e30, 1e30, -1e30, -1e30};
  for (const TPointRec& p : pts) {
    box.MinX = std::min(box.MinX, p.X);
    box.MinY = std::min(box.MinY, p.Y);
    box.MaxX = std::max(box.MaxX, p.X);
    box.MaxY = std::max(box.MaxY, p.Y);
  }
  return box;
}
}  // namespace

// Which lines of a run meet every other line of it only end to end, found
// in one pass over all their segments on a uniform grid before the first
// line is joined, instead of a line-tree query for each line. The answer
// holds for the lines as they were then; the full comparisons of other
// lines later change lines only close to where those lines lay, so the
// neighbourhood of each such line is marked, and a line near a mark takes
// the query again.
class TJoinLines::EndToEndIndex {
 public:
  // The lines come sorted by address, each once. False when they do not
  // suit the grid; then every line takes the query.
  bool Build(const std::vector<TPolyLineElement*>& lines, double far, double margin) {
    far_ = far;
    margin_ = margin;
    const size_t count = lines.size();
    lines_.reserve(count);
    firstPoint_.reserve(count + 1);
    size_t total = 0;
    for (TPolyLineElement* l : lines) total += l->Points().size();
    points_.reserve(total);
    TRectRec all{1e30, 1e30, -1e30, -1e30};
    size_t segments = 0;
    double extent = 0;
    std::vector<TRectRec> odd;
    for (TPolyLineElement* l : lines) {
      const auto pts = l->Points();
      if (pts.size() < 2) {
        // Composite lines and points: the lines near them take the query,
        // which knows what to make of them.
        const TRectRec b{l->GetMinX(), l->GetMinY(), l->GetMaxX(), l->GetMaxY()};
        if (std::isfinite(b.MinX) && std::isfinite(b.MinY) && std::isfinite(b.MaxX) && std::isfinite(b.MaxY) &&
            b.MinX <= b.MaxX && b.MinY <= b.MaxY)
          odd.push_back(b);
        continue;
      }
      lines_.push_back(l);
      firstPoint_.push_back(static_cast<uint32_t>(points_.size()));
      points_.insert(points_.end(), pts.begin(), pts.end());
      segments += pts.size() - 1;
      for (size_t i = 0; i + 1 < pts.size(); ++i)
        extent += std::max(std::fabs(pts[i + 1].X - pts[i].X), std::fabs(pts[i + 1].Y - pts[i].Y));
      const TRectRec b = BoxOf(pts);
      all.MinX = std::min(all.MinX, b.MinX);
      all.MinY = std::min(all.MinY, b.MinY);
      all.MaxX = std::max(all.MaxX, b.MaxX);
      all.MaxY = std::max(all.MaxY, b.MaxY);
    }
    firstPoint_.push_back(static_cast<uint32_t>(points_.size()));
    if (segments == 0 || points_.size() >= UINT32_MAX / 2) return false;
    // Cells about as many as segments, and no smaller than a segment
    // usually is, so that a segment sits in a few cells only.
    const double w = std::max(all.MaxX - all.MinX, 1e-9), h = std::max(all.MaxY - all.MinY, 1e-9);
    double cell = std::max({std::sqrt(w * h / static_cast<double>(segments)), extent / static_cast<double>(segments),
                            4 * far, 1e-6});
    if (!std::isfinite(cell)) return false;
    constexpr double kMaxSide = 8192;
    cell = std::max({cell, w / kMaxSide, h / kMaxSide});
    x0_ = all.MinX - far;
    y0_ = all.MinY - far;
    cell_ = cell;
    nx_ = static_cast<int32_t>(std::min(kMaxSide, std::floor((w + 2 * far) / cell) + 1));
    ny_ = static_cast<int32_t>(std::min(kMaxSide, std::floor((h + 2 * far) / cell) + 1));
    // Segments into the cells their boxes meet: counted, then placed.
    const size_t cells = static_cast<size_t>(nx_) * static_cast<size_t>(ny_);
    start_.assign(cells + 1, 0);
    const size_t limit = 8 * segments + 1024;
    size_t entries = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (uint32_t li = 0; li < lines_.size(); ++li) {
        for (uint32_t p = firstPoint_[li]; p + 1 < firstPoint_[li + 1]; ++p) {
          int32_t cx0, cy0, cx1, cy1;
          Cells(SegmentBox(p, 0), cx0, cy0, cx1, cy1);
          for (int32_t cy = cy0; cy <= cy1; ++cy)
            for (int32_t cx = cx0; cx <= cx1; ++cx) {
              const size_t c = static_cast<size_t>(cy) * static_cast<size_t>(nx_) + static_cast<size_t>(cx);
              if (pass == 0) {
                ++start_[c + 1];
                if (++entries > limit) return false;
              } else {
                segs_[fill_[c]++] = {p, li};
              }
            }
        }
      }
      if (pass == 0) {
        for (size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
        segs_.resize(entries);
        fill_.assign(start_.begin(), start_.end() - 1);
      }
    }
    fill_.clear();
    fill_.shrink_to_fit();
    // Each line against itself and against every segment near its own.
    clear_.assign(lines_.size(), 0);
    for (uint32_t li = 0; li < lines_.size(); ++li) clear_[li] = LineClear(li) ? 1 : 0;
    changed_.assign(cells, 0);
    for (const TRectRec& b : odd) MarkChanged(b);
    return true;
  }

  // Whether the line met the others only end to end when the run started,
  // and nothing has changed near it since.
  bool StillClear(const TPolyLineElement* line) const {
    auto it = std::lower_bound(lines_.begin(), lines_.end(), line);
    if (it == lines_.end() || *it != line) return false;
    const auto li = static_cast<uint32_t>(it - lines_.begin());
    if (!clear_[li]) return false;
    const auto pts = line->Points();
    // Edited outside the run since: the answer no longer describes it.
    if (pts.size() != firstPoint_[li + 1] - firstPoint_[li] ||
        !std::equal(pts.begin(), pts.end(), points_.begin() + firstPoint_[li], SameJoinPoint))
      return false;
    int32_t cx0, cy0, cx1, cy1;
    TRectRec box = BoxOf(pts);
    box = {box.MinX - far_, box.MinY - far_, box.MaxX + far_, box.MaxY + far_};
    Cells(box, cx0, cy0, cx1, cy1);
    for (int32_t cy = cy0; cy <= cy1; ++cy)
      for (int32_t cx = cx0; cx <= cx1; ++cx)
        if (changed_[static_cast<size_t>(cy) * static_cast<size_t>(nx_) + static_cast<size_t>(cx)]) return false;
    return true;
  }

  // The full comparison of a line changes it and the lines near it only
  // within a few snap distances of where it lay (and of where it lies now).
  void MarkChanged(const TRectRec& box) {
    int32_t cx0, cy0, cx1, cy1;
    Cells({box.MinX - margin_, box.MinY - margin_, box.MaxX + margin_, box.MaxY + margin_}, cx0, cy0, cx1, cy1);
    for (int32_t cy = cy0; cy <= cy1; ++cy)
      for (int32_t cx = cx0; cx <= cx1; ++cx)
        changed_[static_cast<size_t>(cy) * static_cast<size_t>(nx_) + static_cast<size_t>(cx)] = 1;
  }

 private:
  struct Entry {
    uint32_t point;  // the segment's first point
    uint32_t line;
  };

  TRectRec SegmentBox(uint32_t p, double widen) const {
    const TPointRec &a = points_[p], &b = points_[p + 1];
    return {std::min(a.X, b.X) - widen, std::min(a.Y, b.Y) - widen, std::max(a.X, b.X) + widen,
            std::max(a.Y, b.Y) + widen};
  }

  // The cells a box meets, clamped to the grid (a box outside the grid,
  // a line edited since, still meets the border cells).
  void Cells(const TRectRec& box, int32_t& cx0, int32_t& cy0, int32_t& cx1, int32_t& cy1) const {
    const auto column = [&](double x, int32_t n) {
      const double c = x / cell_;
      if (!(c > 0)) return 0;  // NaN too
      return c >= static_cast<double>(n - 1) ? n - 1 : static_cast<int32_t>(c);
    };
    cx0 = column(box.MinX - x0_, nx_);
    cx1 = column(box.MaxX - x0_, nx_);
    cy0 = column(box.MinY - y0_, ny_);
    cy1 = column(box.MaxY - y0_, ny_);
  }

  bool LineClear(uint32_t li) const {
    const uint32_t first = firstPoint_[li], last = firstPoint_[li + 1] - 1;
    const std::span<const TPointRec> pts(points_.data() + first, last - first + 1);
    if (!ClearOfItself(pts, far_)) return false;
    for (uint32_t p = first; p < last; ++p) {
      int32_t cx0, cy0, cx1, cy1;
      Cells(SegmentBox(p, far_), cx0, cy0, cx1, cy1);
      const TPointRec &a = points_[p], &b = points_[p + 1];
      const bool aEnd = p == first, bEnd = p + 1 == last;
      for (int32_t cy = cy0; cy <= cy1; ++cy)
        for (int32_t cx = cx0; cx <= cx1; ++cx) {
          const size_t c = static_cast<size_t>(cy) * static_cast<size_t>(nx_) + static_cast<size_t>(cx);
          for (uint32_t k = start_[c]; k < start_[c + 1]; ++k) {
            const Entry& e = segs_[k];
            if (e.line == li) continue;
            const TPointRec &cp = points_[e.point], &dp = points_[e.point + 1];
            if (BoxesApart(a, b, cp, dp, far_)) continue;
            const bool cEnd = e.point == firstPoint_[e.line], dEnd = e.point + 2 == firstPoint_[e.line + 1];
            if (!SegmentsClear(a, b, aEnd, bEnd, cp, dp, cEnd, dEnd, far_)) return false;
          }
        }
    }
    return true;
  }

  double far_ = 0, margin_ = 0;
  double x0_ = 0, y0_ = 0, cell_ = 1;
  int32_t nx_ = 1, ny_ = 1;
  std::vector<TPolyLineElement*> lines_;
  std::vector<uint32_t> firstPoint_;
  std::vector<TPointRec> points_;
  std::vector<uint32_t> start_, fill_;
  std::vector<Entry> segs_;
  std::vector<uint8_t> clear_;
  std::vector<uint8_t> changed_;
};

// Stand boundaries mostly arrive meeting end to end at the corners, and the
// full comparison of such a line with its neighbours finds nothing to do at
// great cost. The test here is stricter than any step of the comparison:
// whatever is nearer than twice the snap distance, except a shared end that
// is an end of both lines, sends the line through the full comparison.
bool TJoinLines::MeetsOthersOnlyAtEnds(TPolyLineElement* line) const {
  if (!QuickWay || OnlyEnds || MaxOutputAbscLength > 0) return false;
  if (quick_ && quick_->StillClear(line)) return true;
  // Composite lines keep no vertices of their own: they take the full way.
  const auto pts = line->Points();
  const size_t n = pts.size();
  if (n < 2) return false;
  const double far = 2 * std::max(SnapDistance, 0.0);
  if (!ClearOfItself(pts, far)) return false;
  const TRectRec box = BoxOf(pts);
  TQTreeWalker walker;
  for (TElement* e = walker.First(tree_, box.MinX, box.MinY, box.MaxX, box.MaxY, far); e; e = walker.Next()) {
    TPolyLineElement* other = JoinLineOf(e);
    if (!other || other == line) continue;
    const auto o = other->Points();
    const size_t m = o.size();
    if (m < 2) return false;
    for (size_t k = 0; k + 1 < m; ++k) {
      for (size_t i = 0; i + 1 < n; ++i) {
        const TPointRec &a = pts[i], &b = pts[i + 1], &c = o[k], &d = o[k + 1];
        if (BoxesApart(a, b, c, d, far)) continue;
        if (!SegmentsClear(a, b, i == 0, i + 2 == n, c, d, k == 0, k + 2 == m, far)) return false;
      }
    }
  }
  return true;
}

void TJoinLines::DoIt() {
  auto* input = GetInput() ? GetInput()->As<TRectEntity>() : nullptr;
  if (!input) return;
  ReportScope reports;  // a line that fails is told once with the rest, not a box per line
  try {
    {
      TOznacLinie marker;
      marker.SetInput(input);
      marker.DoIt();
    }
    // The tree covers the lines themselves, as a layer built from them
    // would: a stored box that no longer covers them (lines moved or put in
    // without it) would leave them out of the tree, and nothing joined.
    double minX = input->GetMinX(), minY = input->GetMinY(), maxX = input->GetMaxX(), maxY = input->GetMaxY();
    bool first = true;
    for (TEntity* lines : {static_cast<TEntity*>(input), GetFixedLines()})
      if (lines)
        for (TElement* e : lines->Children()) {
          TPolyLineElement* l = JoinLineOf(e);
          if (!l || !l->GetIsValid()) continue;
          minX = first ? l->GetMinX() : std::min(minX, l->GetMinX());
          minY = first ? l->GetMinY() : std::min(minY, l->GetMinY());
          maxX = first ? l->GetMaxX() : std::max(maxX, l->GetMaxX());
          maxY = first ? l->GetMaxY() : std::max(maxY, l->GetMaxY());
          first = false;
        }
    tree_ = new TQTreeMavLin();
    tree_->SetRootForBox(minX, minY, maxX, maxY);
    SetOutput(tree_);
    if (TEntity* fixed = GetFixedLines()) {
      for (TElement* e : std::vector<TElement*>(fixed->Children()))
        if (TPolyLineElement* l = JoinLineOf(e)) {
          l->SetIsDone(true);
          tree_->InsertIntoLeaves(l);
        }
    }
    const int count = input->GetCount();
    std::optional<EndToEndIndex> quick;
    if (QuickWay && !OnlyEnds && !(MaxOutputAbscLength > 0)) {
      std::vector<TPolyLineElement*> lines;
      lines.reserve(static_cast<size_t>(count));
      for (TElement* e : input->Children())
        if (TPolyLineElement* l = JoinLineOf(e)) lines.push_back(l);
      if (TEntity* fixed = GetFixedLines())
        for (TElement* e : fixed->Children())
          if (TPolyLineElement* l = JoinLineOf(e)) lines.push_back(l);
      std::sort(lines.begin(), lines.end());
      lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
      const double snap = std::max(SnapDistance, 0.0);
      quick.emplace();
      if (quick->Build(lines, 2 * snap, ChangeReach(snap)))
        quick_ = &*quick;
      else
        quick.reset();
    }
    struct QuickGuard {
      EndToEndIndex*& q;
      ~QuickGuard() { q = nullptr; }
    } quickGuard{quick_};
    const bool progress = count > 100;
    if (progress) StartProgress("Spojování linií", 0, count - 1);
    int handled = 0;
    // Progress and the window messages are let through by time, not at
    // every line: on large layers they would cost more than the work. The
    // clock itself is read only every few lines, from the first on.
    auto lastReport = std::chrono::steady_clock::now() - ThrottledPump::kInterval;
    for (int i = count - 1; i >= 0; --i) {
      if (i >= input->GetCount()) continue;
      TPolyLineElement* line = JoinLineOf(input->GetElement(i));
      ++handled;
      if (!line) continue;
      if (progress && handled % ThrottledPump::kCallsPerLook == 1 &&
          std::chrono::steady_clock::now() - lastReport >= ThrottledPump::kInterval) {
        lastReport = std::chrono::steady_clock::now();
        std::string text = fmt::format("L{:>5}", LineReportNumber(line, i));
        const int n = line->GetCoordsCount();
        if (n >= 101) text += fmt::format(": {:>3}: {:>6.2f}", n, line->GetLength());
        ProgressText(text);
        SetProgress(handled);
        MessagePump().ProcessMessages();
      }
      if (!line->GetIsDone()) JoinLine(line);
    }
    if (progress) ProgressText("OK.");
  } catch (const std::exception& ex) {
    Report(ex.what());
  }
  FreeRetiredLines(retired_);
}

void TJoinLines::JoinLine(TPolyLineElement* line) {
  if (!line || !tree_) return;
  if (!(line->GetLength() > MinLength)) return;
  line->SetIsDone(true);
  if (MeetsOthersOnlyAtEnds(line)) {
    // What the comparison would end with for a line it leaves unchanged.
    if (line->GetCoordsCount() > 1) tree_->InsertIntoLeaves(line);
    return;
  }
  if (quick_) {
    const auto pts = line->Points();
    if (!pts.empty()) quick_->MarkChanged(BoxOf(pts));
  }
  struct MarkAfter {
    EndToEndIndex* q;
    TPolyLineElement* l;
    ~MarkAfter() {
      if (!q) return;
      const auto pts = l->Points();
      if (!pts.empty()) q->MarkChanged(BoxOf(pts));
    }
  } markAfter{quick_, line};
  TLinComparator cmp;
  cmp.SetInput(line);
  cmp.QTree = tree_;
  cmp.SnapDistance = SnapDistance;
  cmp.OnlyEnds = OnlyEnds;
  cmp.SelfTest = SelfTest;
  cmp.CompareOnlyDifferentSource = CompareOnlyDifferentSource;
  cmp.Protocol = protocol_;
  cmp.UseProtocol = UseProtocol;
  cmp.ProtocoledLine = ProtocoledLine;
  cmp.RefContainer = SourceRegisterOf(line);
  cmp.DoIt();
  auto* list = cmp.GetOutput() ? cmp.GetOutput()->As<TLinesAbscEntity>() : nullptr;
  if (!list) return;
  struct ListGuard {
    TLinesAbscEntity* l;
    ~ListGuard() { l->Free(); }
  } guard{list};
  if (list->GetCount() == 0 || list->GetAbscissaLine(0) != line) {
    // Zero-length segments removed down to nothing: the line is still a
    // point; it takes part in nothing but stays in its layer.
    return;
  }
  if (MaxOutputAbscLength > 0) {
    TDivideAbscs divide;
    divide.SetInput(list);
    divide.MaxOutputAbscLength = MaxOutputAbscLength;
    divide.RoundKoef = RoundKoef;
    divide.DivideLines = DivideOutputLines;
    divide.Protocol = protocol_;
    divide.UseProtocol = UseProtocol;
    divide.DoIt();
  }
  TSaveChangedLines save;
  save.SetInput(list);
  save.QTree = tree_;
  save.MinLength = MinLength;
  save.SetLinesLabelPoint = PrepocitavatPopBodyLinii;
  save.Protocol = protocol_;
  save.UseProtocol = UseProtocol;
  save.ProtocoledLine = ProtocoledLine;
  save.Retired = &retired_;
  save.DoIt();
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TMavLinAbscissa, kUnit) {
  using C = TMavLinAbscissa;
  b.Object<TPolyLineElement, &C::GetLine, &C::SetLine>("Line");
  b.Integer<&C::GetIndex, &C::SetIndex>("Index");
  b.Integer<&C::GetLineNo>("LineNo").Never();
  b.Float<&C::GetX1, &C::SetX1>("X1").Never();
  b.Float<&C::GetY1, &C::SetY1>("Y1").Never();
  b.Float<&C::GetX2, &C::SetX2>("X2").Never();
  b.Float<&C::GetY2, &C::SetY2>("Y2").Never();
  b.Float<&C::GetXmin>("Xmin").Never();
  b.Float<&C::GetYmin>("Ymin").Never();
  b.Float<&C::GetXmax>("Xmax").Never();
  b.Float<&C::GetYmax>("Ymax").Never();
  b.Float<&C::GetLength>("Length").Never();
  b.Boolean<&C::GetIsFirst>("IsFirst").Never();
  b.Boolean<&C::GetIsLast>("IsLast").Never();
  b.Boolean<&C::GetIsMargin>("IsMargin").Never();
  b.Boolean<&C::FixedBegin, &C::FixedBegin>("FixedBegin");
  b.Boolean<&C::FixedEnd, &C::FixedEnd>("FixedEnd");
  b.Boolean<&C::IsNew, &C::IsNew>("IsNew");
  b.Boolean<&C::IsNewEnd, &C::IsNewEnd>("IsNewEnd");
  b.Boolean<&C::IsDeleted, &C::IsDeleted>("IsDeleted");
  b.Boolean<&C::Swap, &C::Swap>("Swap");
  b.Object<TMavLinAbscissa, &C::GetNewAbscissa, &C::SetNewAbscissa>("NewAbscissa");
}
SULKA_DEFINE_CLASS(TLinesAbscEntity, kUnit) {}
SULKA_DEFINE_CLASS(TAbscPoint, kUnit) {}
SULKA_DEFINE_CLASS(TPointsLine, kUnit) {}
SULKA_DEFINE_CLASS(TQTreeMavLin, kUnit) {}
SULKA_DEFINE_CLASS(TQTreeMavLinAbsc, kUnit) {}
SULKA_DEFINE_CLASS(TProtocolTool, kUnit) {
  using C = TProtocolTool;
  b.String<&C::Protocol, &C::Protocol>("Protocol");
  b.Boolean<&C::UseProtocol, &C::UseProtocol>("UseProtocol");
  b.Integer<&C::ProtocoledLine, &C::ProtocoledLine>("ProtocoledLine");
}
SULKA_DEFINE_CLASS(TCreateLinesAbscEntity, kUnit) {}
SULKA_DEFINE_CLASS(TCreateLinQTreeAbsc, kUnit) {}
SULKA_DEFINE_CLASS(TAddLinesIntoLinesAbscEntity, kUnit) {
  using C = TAddLinesIntoLinesAbscEntity;
  b.Object<TLinesAbscEntity, &C::LinesAbsc, &C::LinesAbsc>("LinesAbsc");
  b.Object<TQTreeMavLinAbsc, &C::QTreeAbsc, &C::QTreeAbsc>("QTreeAbsc");
  b.Float<&C::Tolerance, &C::Tolerance>("Tolerance");
  b.Boolean<&C::CompareOnlyDifferentSource, &C::CompareOnlyDifferentSource>("CompareOnlyDifferentSource");
  b.Object<TElement, &C::RefContainer, &C::RefContainer>("RefContainer");
}
SULKA_DEFINE_CLASS(TDeleteZeroAbscInFirstLine, kUnit) {
  b.Float<&TDeleteZeroAbscInFirstLine::SnapDistance, &TDeleteZeroAbscInFirstLine::SnapDistance>("SnapDistance");
}
SULKA_DEFINE_CLASS(TJoinerTool, kUnit) {}
SULKA_DEFINE_CLASS(TPoinPointJoiner, kUnit) {
  using C = TPoinPointJoiner;
  b.Float<&C::SnapDistance, &C::SnapDistance>("SnapDistance");
  b.Boolean<&C::OnlyEnds, &C::OnlyEnds>("OnlyEnds");
  b.Boolean<&C::SelfTest, &C::SelfTest>("SelfTest");
}
SULKA_DEFINE_CLASS(TNewPointOldAbscJoiner, kUnit) {
  using C = TNewPointOldAbscJoiner;
  b.Float<&C::SnapDistance, &C::SnapDistance>("SnapDistance");
  b.Boolean<&C::DivideOldLine, &C::DivideOldLine>("DivideOldLine");
  b.Boolean<&C::OnlyEnds, &C::OnlyEnds>("OnlyEnds");
  b.Boolean<&C::SelfTest, &C::SelfTest>("SelfTest");
}
SULKA_DEFINE_CLASS(TNewAbscOldPointJoiner, kUnit) {
  using C = TNewAbscOldPointJoiner;
  b.Float<&C::SnapDistance, &C::SnapDistance>("SnapDistance");
  b.Boolean<&C::SelfTest, &C::SelfTest>("SelfTest");
}
SULKA_DEFINE_CLASS(TAbscAbscJoiner, kUnit) {}
SULKA_DEFINE_CLASS(TLinComparator, kUnit) {
  using C = TLinComparator;
  b.Object<TQTreeMavLin, &C::QTree, &C::QTree>("QTree");
  b.Float<&C::SnapDistance, &C::SnapDistance>("SnapDistance");
  b.Boolean<&C::OnlyEnds, &C::OnlyEnds>("OnlyEnds");
  b.Boolean<&C::SelfTest, &C::SelfTest>("SelfTest");
  b.Boolean<&C::CompareOnlyDifferentSource, &C::CompareOnlyDifferentSource>("CompareOnlyDifferentSource");
  b.Object<TElement, &C::RefContainer, &C::RefContainer>("RefContainer");
}
SULKA_DEFINE_CLASS(TJoinLines, kUnit) {
  using C = TJoinLines;
  b.Float<&C::SnapDistance, &C::SnapDistance>("SnapDistance");
  b.Float<&C::MinLength, &C::MinLength>("MinLength");
  b.Boolean<&C::OnlyEnds, &C::OnlyEnds>("OnlyEnds");
  b.Boolean<&C::SelfTest, &C::SelfTest>("SelfTest");
  b.Boolean<&C::CompareOnlyDifferentSource, &C::CompareOnlyDifferentSource>("CompareOnlyDifferentSource");
  b.Float<&C::MaxOutputAbscLength, &C::MaxOutputAbscLength>("MaxOutputAbscLength");
  b.Float<&C::RoundKoef, &C::RoundKoef>("RoundKoef");
  b.Boolean<&C::DivideOutputLines, &C::DivideOutputLines>("DivideOutputLines");
  b.Boolean<&C::PrepocitavatPopBodyLinii, &C::PrepocitavatPopBodyLinii>("PrepocitavatPopBodyLinii");
  b.String<&C::GetProtocol, &C::SetProtocol>("Protocol");
  b.Boolean<&C::UseProtocol, &C::UseProtocol>("UseProtocol");
  b.Integer<&C::ProtocoledLine, &C::ProtocoledLine>("ProtocoledLine");
  b.Object<TEntity, &C::GetFixedLines, &C::SetFixedLines>("FixedLines");
}

void RegisterJoinLinesModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TJoinLines::StaticClass());
}

}  // namespace sulka
