#include "geometry/spatial/joinlines.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "geometry/features.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/savelines.h"
#include "geometry/spatial/walkers.h"
#include "platform/ui.h"

namespace sulka {

namespace {
const char* const kUnit = "T_JoinLines";

TPolyLineElement* LineOf(TElement* e) { return e ? e->As<TPolyLineElement>() : nullptr; }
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

double TMavLinAbscissa::GetX1() const { return line_ ? line_->GetCoordX(index_) : 0; }
double TMavLinAbscissa::GetY1() const { return line_ ? line_->GetCoordY(index_) : 0; }
double TMavLinAbscissa::GetX2() const { return line_ ? line_->GetCoordX(index_ + 1) : 0; }
double TMavLinAbscissa::GetY2() const { return line_ ? line_->GetCoordY(index_ + 1) : 0; }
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
double TMavLinAbscissa::GetLength() const { return GeoMath::Distance(GetX1(), GetY1(), GetX2(), GetY2()); }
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

int TLinesAbscEntity::FirstGroupEnd() const { return GetCount() == 0 ? 0 : LastOfGroup(0) + 1; }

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
  return s.GetXmin() - snap <= maxX && s.GetXmax() + snap >= minX && s.GetYmin() - snap <= maxY &&
         s.GetYmax() + snap >= minY;
}

namespace {
bool BoxNear(const TMavLinAbscissa& s, double snap, const TMavLinAbscissa& b) {
  return BoxNear(s, snap, b.GetXmin(), b.GetYmin(), b.GetXmax(), b.GetYmax());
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

bool TQTreeMavLinAbsc::GetElementBox(TElement* e, TRectRec& box) const {
  auto* s = e ? e->As<TMavLinAbscissa>() : nullptr;
  if (!s) return false;
  box = {s->GetXmin(), s->GetYmin(), s->GetXmax(), s->GetYmax()};
  return true;
}

bool TQTreeMavLinAbsc::ElementMeetsRect(TElement* e, const TRectRec& r) const {
  auto* s = e ? e->As<TMavLinAbscissa>() : nullptr;
  return s && BoxNear(*s, 0, r.MinX, r.MinY, r.MaxX, r.MaxY);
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
    Ui().ShowError("Protocol " + text + " open error");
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
  TPolyLineElement* line = LineOf(GetInput());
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
  // The root stays one leaf: the tree only answers whether anything of the
  // new line lies near an old segment.
  for (TElement* s : list->Children()) tree->SetNextElement(s);
  SetOutput(tree);
}

void TAddLinesIntoLinesAbscEntity::DoIt() {
  auto* tree = GetInput() ? GetInput()->As<TQTreeMavLin>() : nullptr;
  if (!tree || !LinesAbsc || !QTreeAbsc) return;
  const double minX = QTreeAbsc->GetQXMin(), minY = QTreeAbsc->GetQYMin();
  const double w = QTreeAbsc->GetQWidth();
  std::vector<TPolyLineElement*> found;
  {
    TQTreeWalker walker;
    for (TElement* e = walker.First(tree, minX, minY, minX + w, minY + w, Tolerance); e; e = walker.Next()) {
      TPolyLineElement* line = LineOf(e);
      if (!line) continue;
      if (std::find(found.begin(), found.end(), line) != found.end()) continue;
      found.push_back(line);
    }
  }
  for (TPolyLineElement* line : found) {
    bool listed = false;
    for (TElement* c : LinesAbsc->Children())
      if (static_cast<TMavLinAbscissa*>(c)->GetLine() == line) {
        listed = true;
        break;
      }
    if (listed) continue;
    if (CompareOnlyDifferentSource && RefContainer && SourceRegisterOf(line) == RefContainer) continue;
    const int n = line->GetCoordsCount();
    for (int i = 0; i + 1 < n; ++i) {
      auto* s = new TMavLinAbscissa();
      s->SetLine(line);
      s->SetIndex(i);
      if (QTreeAbsc->AnyElementInRect(s->GetXmin() - Tolerance, s->GetYmin() - Tolerance,
                                      s->GetXmax() + Tolerance, s->GetYmax() + Tolerance))
        LinesAbsc->SetNextElement(s);
      else
        s->Free();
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
  if (!progress_ || n % 10 != 0) return;
  SetProgress(n);
  ProgressText(std::string(Label()) + std::to_string(n));
  MessagePump().ProcessMessages();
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
// The nearest old vertex to one end of P among the entries [from, to).
struct Nearest {
  double dist = 1e30;
  double x = 0, y = 0;
  bool found = false;
};

void SearchPoints(const TLinesAbscEntity& list, const TMavLinAbscissa& p, bool atBegin, int from, int to, double snap,
                  Nearest& best) {
  for (int k = from; k < to; ++k) {
    const TMavLinAbscissa* b = list.At(k);
    if (!BoxNear(p, snap, *b)) continue;
    double d = 0;
    if (b->GetIsFirst() && EndNearPoint(p, atBegin, *b, true, snap, d) && d < best.dist) {
      best = {d, b->GetX1(), b->GetY1(), true};
    }
    if (EndNearPoint(p, atBegin, *b, false, snap, d) && d < best.dist) {
      best = {d, b->GetX2(), b->GetY2(), true};
    }
  }
}
}  // namespace

void TPoinPointJoiner::DoIt() {
  TLinesAbscEntity* list = Begin();
  if (!list) return;
  for (int i = 0; i < list->FirstGroupEnd(); ++i) {
    Step(i);
    TMavLinAbscissa* p = list->At(i);
    const bool testFirst = !OnlyEnds || p->GetIndex() == 0;
    const bool testLast = p->GetIsLast();
    const int groupEnd = list->FirstGroupEnd();
    if (SelfTest) {
      Nearest a, b;
      if (testFirst) SearchPoints(*list, *p, true, i + 1, groupEnd, SnapDistance, a);
      if (testLast) SearchPoints(*list, *p, false, i + 1, groupEnd, SnapDistance, b);
      if (a.found) SnapEnd(*p, true, SnapDistance, a.x, a.y);
      if (b.found) SnapEnd(*p, false, SnapDistance, b.x, b.y);
    }
    Nearest a, b;
    if (testFirst) SearchPoints(*list, *p, true, groupEnd, list->GetCount(), SnapDistance, a);
    if (testLast) SearchPoints(*list, *p, false, groupEnd, list->GetCount(), SnapDistance, b);
    if (a.found) {
      SnapEnd(*p, true, SnapDistance, a.x, a.y);
      p->FixedBegin = true;
    }
    if (b.found) {
      SnapEnd(*p, false, SnapDistance, b.x, b.y);
      p->FixedEnd = true;
    }
  }
  Finish();
}

void TNewPointOldAbscJoiner::DoIt() {
  TLinesAbscEntity* list = Begin();
  if (!list) return;
  for (int i = 0; i < list->FirstGroupEnd(); ++i) {
    Step(i);
    TMavLinAbscissa* p = list->At(i);
    if (OnlyEnds && !p->GetIsMargin()) continue;
    for (int k = FirstCandidate(*list, i); k < list->GetCount(); ++k) {
      TMavLinAbscissa* b = list->At(k);
      if (!BoxNear(*p, SnapDistance, *b)) continue;
      double fx = 0, fy = 0;
      if (!p->FixedBegin && (!OnlyEnds || p->GetIndex() == 0) && EndNearSegment(*p, true, *b, SnapDistance, fx, fy)) {
        if (DivideOldLine) {
          list->InsertSegmentAt(k + 1, SplitSegment(b, fx, fy));
          // The new half is the next candidate.
          continue;
        }
      }
      if (p->GetIsLast() && !p->FixedEnd && EndNearSegment(*p, false, *b, SnapDistance, fx, fy)) {
        if (DivideOldLine) {
          list->InsertSegmentAt(k + 1, SplitSegment(b, fx, fy));
          ++k;  // go on after the new half
        }
      }
    }
  }
  Finish();
}

void TNewAbscOldPointJoiner::DoIt() {
  TLinesAbscEntity* list = Begin();
  if (!list) return;
  for (int i = 0; i < list->FirstGroupEnd(); ++i) {
    Step(i);
    TMavLinAbscissa* p = list->At(i);
    auto* points = new TPointsLine();
    points->RefX = p->GetX1();
    points->RefY = p->GetY1();
    TMavLinAbscissa* next = list->At(i + 1);
    for (int k = FirstCandidate(*list, i); k < list->GetCount(); ++k) {
      TMavLinAbscissa* b = list->At(k);
      if (b == next && b->GetLine() == p->GetLine()) continue;
      if (!BoxNear(*p, SnapDistance, *b)) continue;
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
    }
    TMavLinAbscissa* current = p;
    int at = i;
    for (TElement* e : std::vector<TElement*>(points->Children())) {
      auto* ap = static_cast<TAbscPoint*>(e);
      TMavLinAbscissa* n = SplitSegment(current, ap->X, ap->Y);
      if (!n) break;
      n->IsNewEnd = true;
      list->InsertSegmentAt(at + 1, n);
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

bool IsLastOfLine(const TMavLinAbscissa& s) { return s.GetIsLast(); }
}  // namespace

void TAbscAbscJoiner::DoIt() {
  TLinesAbscEntity* list = Begin();
  if (!list) return;
  for (int i = 0; i < list->FirstGroupEnd(); ++i) {
    Step(i);
    TMavLinAbscissa* p = list->At(i);
    for (int k = FirstCandidate(*list, i); k < list->GetCount(); ++k) {
      TMavLinAbscissa* b = list->At(k);
      if (!BoxNear(*p, 0, *b)) continue;
      const TEndsCoincide c = EndsCoincide(*p, *b);
      if (c.BeginBegin && c.EndEnd) {
        p->IsDeleted = true;
        p->Swap = false;
        p->SetNewAbscissa(b);
        if (p->GetIsFirst()) MarkBreak(b);
        if (p->GetIsLast() && !IsLastOfLine(*b) && list->At(k + 1) && list->At(k + 1)->GetLine() == b->GetLine())
          list->At(k + 1)->IsNewEnd = true;
        break;
      }
      if (c.OtherBeginIsEnd && c.OtherEndIsBegin) {
        p->IsDeleted = true;
        p->Swap = true;
        p->SetNewAbscissa(b);
        if (p->GetIsLast()) MarkBreak(b);
        if (p->GetIsFirst() && !IsLastOfLine(*b) && list->At(k + 1) && list->At(k + 1)->GetLine() == b->GetLine())
          list->At(k + 1)->IsNewEnd = true;
        break;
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
        if (parallel || !inP || !inB) continue;
        // A crossing at an end of either segment needs no new vertex there.
        if (GeoMath::SamePoint(x, y, p->GetX1(), p->GetY1()) || GeoMath::SamePoint(x, y, p->GetX2(), p->GetY2()) ||
            GeoMath::SamePoint(x, y, b->GetX1(), b->GetY1()) || GeoMath::SamePoint(x, y, b->GetX2(), b->GetY2()))
          continue;
        TMavLinAbscissa* np = SplitSegment(p, x, y);
        np->IsNewEnd = true;
        list->InsertSegmentAt(i + 1, np);
        ++k;  // B moved one place on
        b = list->At(k);
        TMavLinAbscissa* nb = SplitSegment(b, x, y);
        nb->IsNewEnd = true;
        list->InsertSegmentAt(k + 1, nb);
        ++k;  // go on after B's new half
      }
    }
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

void TLinComparator::Destroying() { TProtocolTool::Destroying(); }

void TLinComparator::DoIt() {
  TPolyLineElement* line = LineOf(GetInput());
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
    }
    WriteLine("Chyba při komparaci linie č." + no + ": " + ex.what());
  }
}

// ---------------------------------------------------------------------------
// The run

void TJoinLines::SetProtocol(const std::string& name) {
  protocol_ = name;
  if (name.empty()) return;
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

void TJoinLines::DoIt() {
  auto* input = GetInput() ? GetInput()->As<TRectEntity>() : nullptr;
  if (!input) return;
  try {
    {
      TOznacLinie marker;
      marker.SetInput(input);
      marker.DoIt();
    }
    tree_ = new TQTreeMavLin();
    tree_->SetRootForBox(input->GetMinX(), input->GetMinY(), input->GetMaxX(), input->GetMaxY());
    SetOutput(tree_);
    if (TEntity* fixed = GetFixedLines()) {
      for (TElement* e : std::vector<TElement*>(fixed->Children()))
        if (TPolyLineElement* l = LineOf(e)) {
          l->SetIsDone(true);
          tree_->InsertIntoLeaves(l);
        }
    }
    const int count = input->GetCount();
    const bool progress = count > 100;
    if (progress) StartProgress("Spojování linií", 0, count - 1);
    int handled = 0;
    for (int i = count - 1; i >= 0; --i) {
      if (i >= input->GetCount()) continue;
      TPolyLineElement* line = LineOf(input->GetElement(i));
      ++handled;
      if (!line) continue;
      if (progress) {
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
    Ui().ShowError(ex.what());
  }
}

void TJoinLines::JoinLine(TPolyLineElement* line) {
  if (!line || !tree_) return;
  if (!(line->GetLength() > MinLength)) return;
  line->SetIsDone(true);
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
