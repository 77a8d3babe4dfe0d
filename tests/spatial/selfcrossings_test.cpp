// A line compared with its own later segments: the joiners find them
// through an index of the line's segments. Each run is checked against the
// plain scan of every later entry, kept here as the reference: the same
// moved vertices, divisions, marks and duplicates, in the same order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/joinlines.h"
#include "spatial_fixture.h"

namespace sulka::testing {
namespace {

// --- the reference: every joiner passes every later entry ---

bool ScanBoxNear(const TMavLinAbscissa& s, double snap, const TMavLinAbscissa& b) {
  TRectRec r;
  b.GetBox(r);
  return BoxNear(s, snap, r.MinX, r.MinY, r.MaxX, r.MaxY);
}

// The compared line's segments form the first group and the other lines' segments follow. With the
// self-test an entry meets only what comes after it, so no pair is looked at twice; without it the
// scan starts past the whole group.
int ScanFirst(const TLinesAbscEntity& list, int i, bool selfTest) { return selfTest ? i + 1 : list.FirstGroupEnd(); }

// The closest hit so far. A later one must be strictly closer to replace it, so of several equally
// near points the first in list order is kept.
struct ScanNearest {
  double dist = 1e30;
  double x = 0, y = 0;
  bool found = false;
};

// A segment's begin is tried only where it opens its line; elsewhere it is the end of the segment
// before, which is tried there.
void ScanPoints(const TLinesAbscEntity& list, const TMavLinAbscissa& p, bool atBegin, int from, int to, double snap,
                ScanNearest& best) {
  for (int k = from; k < to; ++k) {
    const TMavLinAbscissa* b = list.At(k);
    if (!ScanBoxNear(p, snap, *b)) continue;
    double d = 0;
    if (b->GetIsFirst() && EndNearPoint(p, atBegin, *b, true, snap, d) && d < best.dist)
      best = {d, b->GetX1(), b->GetY1(), true};
    if (EndNearPoint(p, atBegin, *b, false, snap, d) && d < best.dist) best = {d, b->GetX2(), b->GetY2(), true};
  }
}

// An inner end is not searched for, as it comes up again as the next segment's begin. With
// onlyEnds just the line's two ends take part. The own line is searched first and the others
// second, so a vertex of another line has the last word.
void ScanPointPoint(TLinesAbscEntity* list, double snap, bool onlyEnds, bool selfTest) {
  for (int i = 0; i < list->FirstGroupEnd(); ++i) {
    TMavLinAbscissa* p = list->At(i);
    const bool testFirst = !onlyEnds || p->GetIndex() == 0;
    const bool testLast = p->GetIsLast();
    const int groupEnd = list->FirstGroupEnd();
    if (selfTest) {
      // Both searches finish before either end is moved, so snapping the begin cannot change what
      // the end finds.
      ScanNearest a, b;
      if (testFirst) ScanPoints(*list, *p, true, i + 1, groupEnd, snap, a);
      if (testLast) ScanPoints(*list, *p, false, i + 1, groupEnd, snap, b);
      if (a.found) SnapEnd(*p, true, snap, a.x, a.y);
      if (b.found) SnapEnd(*p, false, snap, b.x, b.y);
    }
    // This search starts from where the first one left the ends. Only a hit here sets FixedBegin
    // or FixedEnd, which make ScanPointSegment pass over that end.
    ScanNearest a, b;
    if (testFirst) ScanPoints(*list, *p, true, groupEnd, list->GetCount(), snap, a);
    if (testLast) ScanPoints(*list, *p, false, groupEnd, list->GetCount(), snap, b);
    if (a.found) {
      SnapEnd(*p, true, snap, a.x, a.y);
      p->FixedBegin = true;
    }
    if (b.found) {
      SnapEnd(*p, false, snap, b.x, b.y);
      p->FixedEnd = true;
    }
  }
}

// Divides the segments that an end of p comes near. The bounds are read anew in each pass, because
// a division lengthens the list and one within the own line also moves the group's end.
void ScanPointSegment(TLinesAbscEntity* list, double snap, bool onlyEnds, bool selfTest) {
  for (int i = 0; i < list->FirstGroupEnd(); ++i) {
    TMavLinAbscissa* p = list->At(i);
    if (onlyEnds && !p->GetIsMargin()) continue;
    for (int k = ScanFirst(*list, i, selfTest); k < list->GetCount(); ++k) {
      TMavLinAbscissa* b = list->At(k);
      if (!ScanBoxNear(*p, snap, *b)) continue;
      double fx = 0, fy = 0;
      if (!p->FixedBegin && (!onlyEnds || p->GetIndex() == 0) && EndNearSegment(*p, true, *b, snap, fx, fy)) {
        // The new back piece is the next entry tested: a hit at k = 7 puts it at 8, and 8 comes
        // next. After a hit by p's end, below, the extra step skips the piece and the scan goes on
        // at 9.
        list->InsertSegmentAt(k + 1, SplitSegment(b, fx, fy));
        continue;
      }
      if (p->GetIsLast() && !p->FixedEnd && EndNearSegment(*p, false, *b, snap, fx, fy)) {
        list->InsertSegmentAt(k + 1, SplitSegment(b, fx, fy));
        ++k;
      }
    }
  }
}

// Gathers the vertices of later entries that lie near p, then divides p itself. Gathering ends
// before the first division, so k runs over a list that stays still.
void ScanSegmentPoint(TLinesAbscEntity* list, double snap, bool selfTest) {
  for (int i = 0; i < list->FirstGroupEnd(); ++i) {
    TMavLinAbscissa* p = list->At(i);
    Owned<TPointsLine> points(new TPointsLine());
    // Ordering the points from p's begin lets the loop below cut front to back, each cut falling
    // on the piece the last one left.
    points->RefX = p->GetX1();
    points->RefY = p->GetY1();
    TMavLinAbscissa* next = list->At(i + 1);
    for (int k = ScanFirst(*list, i, selfTest); k < list->GetCount(); ++k) {
      TMavLinAbscissa* b = list->At(k);
      // The next segment of the same line starts at p's own end and is left out. The line is
      // checked too, as entry i + 1 may already belong to another one.
      if (b == next && b->GetLine() == p->GetLine()) continue;
      if (!ScanBoxNear(*p, snap, *b)) continue;
      for (int end = 0; end < 2; ++end) {
        const bool atBegin = end == 0;
        if (!atBegin && !b->GetIsLast()) continue;
        double fx = 0, fy = 0;
        bool found = false, atEnd = false;
        PointNearSegment(*p, *b, atBegin, snap, fx, fy, found, atEnd);
        if (!found || atEnd) continue;
        auto* ap = new TAbscPoint();
        // The division is made at the vertex itself, not at its foot, so that p comes to pass
        // through the vertex.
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
      n->IsNewEnd = true;
      list->InsertSegmentAt(at + 1, n);
      current = n;
      ++at;
    }
    // Goes on behind the pieces just made: with p at 3 and two points they land at 4 and 5, and
    // the loop turns to 6.
    i = at;
  }
}

// IsNewEnd keeps the line divided at this segment's begin. A first segment gets false, since its
// begin is an end of the line anyway.
void ScanMark(TMavLinAbscissa* s) { s->IsNewEnd = !s->GetIsFirst(); }

// A division at b's end is recorded on the segment that begins there, if b's line goes on; the
// checks keep the mark off another line's segment.
void ScanMarkFollowing(TLinesAbscEntity& list, int k) {
  TMavLinAbscissa* b = list.At(k);
  TMavLinAbscissa* n = list.At(k + 1);
  if (n && n->GetLine() == b->GetLine() && n->GetIndex() == b->GetIndex() + 1) n->IsNewEnd = true;
}

// Finds duplicates, shared vertices and crossings, then takes back the divisions without a mark.
// It runs after the joiners that bring near points together, so boxes are compared with no margin.
void ScanSegmentSegment(TLinesAbscEntity* list, double snap, bool selfTest) {
  for (int i = 0; i < list->FirstGroupEnd(); ++i) {
    TMavLinAbscissa* p = list->At(i);
    for (int k = ScanFirst(*list, i, selfTest); k < list->GetCount(); ++k) {
      TMavLinAbscissa* b = list->At(k);
      if (!ScanBoxNear(*p, 0, *b)) continue;
      const TEndsCoincide c = EndsCoincide(*p, *b);
      // p covers b in the same direction and gives way to it. Marks are set only where p's line
      // begins or ends on b. The break makes the first match in list order the one recorded.
      if (c.BeginBegin && c.EndEnd) {
        p->IsDeleted = true;
        p->Swap = false;
        p->SetNewAbscissa(b);
        if (p->GetIsFirst()) ScanMark(b);
        if (p->GetIsLast() && !b->GetIsLast()) ScanMarkFollowing(*list, k);
        break;
      }
      // In the opposite direction the marks change places: p's end sits at b's begin and p's begin
      // at b's end.
      if (c.OtherBeginIsEnd && c.OtherEndIsBegin) {
        p->IsDeleted = true;
        p->Swap = true;
        p->SetNewAbscissa(b);
        if (p->GetIsLast()) ScanMark(b);
        if (p->GetIsFirst() && !b->GetIsLast()) ScanMarkFollowing(*list, k);
        break;
      }
      if (c.BeginBegin) {
        ScanMark(p);
        ScanMark(b);
      } else if (c.OtherEndIsBegin) {
        ScanMark(p);
      } else if (c.OtherBeginIsEnd) {
        // Neighbours in one line meet this way by nature; a mark here would keep every division
        // between them.
        if (!(b->GetLine() == p->GetLine() && k == i + 1)) ScanMark(b);
      } else if (!c.EndEnd) {
        double x = 0, y = 0;
        bool parallel = false, inP = false, inB = false;
        GeoMath::SegmentsIntersection(p->GetX1(), p->GetY1(), p->GetX2(), p->GetY2(), b->GetX1(), b->GetY1(),
                                      b->GetX2(), b->GetY2(), x, y, parallel, inP, inB);
        if (parallel || !inP || !inB) continue;
        // A crossing this close to one of the four ends divides nothing, which avoids slivers.
        // With a snap of 0 the floor of 1e-6 still holds.
        const double tol = std::max(snap, 1e-6);
        if (GeoMath::Distance(x, y, p->GetX1(), p->GetY1()) <= tol ||
            GeoMath::Distance(x, y, p->GetX2(), p->GetY2()) <= tol ||
            GeoMath::Distance(x, y, b->GetX1(), b->GetY1()) <= tol ||
            GeoMath::Distance(x, y, b->GetX2(), b->GetY2()) <= tol)
          continue;
        // p keeps the front part, and inserting np moves b one place on. With i = 2 and k = 5, np
        // goes to 3, b is then at 6, nb goes to 7, and the shortened p resumes at 8. np has its
        // own turn when i reaches 3.
        TMavLinAbscissa* np = SplitSegment(p, x, y);
        np->IsNewEnd = true;
        list->InsertSegmentAt(i + 1, np);
        ++k;
        b = list->At(k);
        TMavLinAbscissa* nb = SplitSegment(b, x, y);
        nb->IsNewEnd = true;
        list->InsertSegmentAt(k + 1, nb);
        ++k;
      }
    }
  }
  // References to segments about to be removed are cleared first, while those segments still
  // exist.
  const int firstEnd = list->FirstGroupEnd();
  for (int i = 0; i < firstEnd; ++i) {
    TMavLinAbscissa* p = list->At(i);
    TMavLinAbscissa* na = p->GetNewAbscissa();
    if (na && na->IsNew && !na->IsNewEnd) p->SetNewAbscissa(nullptr);
  }
  // After a deletion the next entry has moved into place i, so i advances only when nothing was
  // removed. Entry 0 is never a candidate.
  for (int i = 1; i < list->GetCount();) {
    TMavLinAbscissa* s = list->At(i);
    if (s->IsNew && !s->IsNewEnd)
      list->DeleteSegment(i);
    else
      ++i;
  }
}

// --- one comparison, run either way ---

struct SelfCase {
  std::string name;
  std::vector<XY> line;
  std::vector<std::vector<XY>> old;  // lines handled before it
  double snap = 0.01;
  bool onlyEnds = false;
  bool selfTest = true;
};

void ScanZero(TLinesAbscEntity* list, double snap) {
  TDeleteZeroAbscInFirstLine z;
  z.SnapDistance = snap;
  z.SetInput(list);
  z.DoIt();
}

// The segment list and every line after the comparison, as text.
std::string CompareOnce(const SelfCase& c, bool byScan) {
  // Each call builds its own layer, lines and tree: the joiners move vertices, and both runs must
  // start from the same state.
  Owned<TPolyLineString> layer(LineLayer(c.old));
  std::vector<TPolyLineElement*> lines;
  auto* line = MakeFrom<TPolyLineElement>(c.line);
  layer->AddElement(line);
  lines.push_back(line);
  for (TElement* e : layer->Children())
    if (e != line) lines.push_back(e->As<TPolyLineElement>());
  layer->RecalculateBounds();
  Owned<TQTreeMavLin> tree(new TQTreeMavLin());
  tree->SetRootForBox(layer->GetMinX() - 1, layer->GetMinY() - 1, layer->GetMaxX() + 1, layer->GetMaxY() + 1);
  // Starts at 1, because the compared line's own segments reach the list as the input and not
  // through the tree.
  for (size_t i = 1; i < lines.size(); ++i) tree->InsertIntoLeaves(lines[i]);

  TLinesAbscEntity* list = nullptr;
  if (byScan) {
    // The list is built by the library's own steps; only the joiners are replaced by the scans.
    // The segment tree serves the gathering alone and is freed before they start.
    TCreateLinesAbscEntity create;
    create.SetInput(line);
    create.DoIt();
    list = static_cast<TLinesAbscEntity*>(create.GetOutput());
    TCreateLinQTreeAbsc makeTree;
    makeTree.SetInput(list);
    makeTree.DoIt();
    auto* segTree = static_cast<TQTreeMavLinAbsc*>(makeTree.GetOutput());
    TAddLinesIntoLinesAbscEntity add;
    add.LinesAbsc = list;
    add.QTreeAbsc = segTree;
    add.Tolerance = c.snap;
    add.SetInput(tree.get());
    add.DoIt();
    segTree->Free();
    // Left out with onlyEnds. Removing zero-length segments can empty the list, hence the count
    // checks between the steps.
    if (!c.onlyEnds && list->GetCount() > 0) ScanZero(list, c.snap);
    if (list->GetCount() > 0) {
      ScanPointPoint(list, c.snap, c.onlyEnds, c.selfTest);
      ScanZero(list, 0);
    }
    if (list->GetCount() > 0) {
      ScanPointSegment(list, c.snap, c.onlyEnds, c.selfTest);
      ScanZero(list, 0);
    }
    if (list->GetCount() > 0) {
      ScanSegmentPoint(list, c.snap, c.selfTest);
      ScanZero(list, 0);
      ScanSegmentSegment(list, c.snap, c.selfTest);
    }
  } else {
    TLinComparator compare;
    compare.QTree = tree.get();
    compare.SnapDistance = c.snap;
    compare.OnlyEnds = c.onlyEnds;
    compare.SelfTest = c.selfTest;
    compare.SetInput(line);
    compare.DoIt();
    list = static_cast<TLinesAbscEntity*>(compare.GetOutput());
  }
  std::string out;
  if (!list) return "no list";
  for (int i = 0; i < list->GetCount(); ++i) {
    const TMavLinAbscissa* s = list->At(i);
    int dup = -1;
    // A duplicate is written as its place in the list, since pointers differ between the two runs;
    // -1 means none.
    for (int k = 0; k < list->GetCount(); ++k)
      if (list->At(k) == s->GetNewAbscissa()) dup = k;
    const auto which = std::find(lines.begin(), lines.end(), s->GetLine()) - lines.begin();
    out += fmt::format("{}: line {} at {} fixed {}{} new {}{} deleted {}{} as {}\n", i, which, s->GetIndex(),
                       int(s->FixedBegin), int(s->FixedEnd), int(s->IsNew), int(s->IsNewEnd), int(s->IsDeleted),
                       int(s->Swap), dup);
  }
  for (size_t l = 0; l < lines.size(); ++l) {
    out += fmt::format("line {}:", l);
    // Seventeen significant digits tell different doubles apart, so the vertices are compared
    // without a tolerance.
    for (const TPointRec& p : lines[l]->Points()) out += fmt::format(" {:.17g} {:.17g}", p.X, p.Y);
    out += "\n";
  }
  list->Free();
  return out;
}

// A random walk in a small square: it crosses and touches itself often, and
// on a grid of half units it also runs along itself, stands still
// (repeated points) and comes back to its vertices.
std::vector<XY> Walk(std::mt19937& rng, int vertices, bool onGrid) {
  std::uniform_real_distribution<double> any(-1.5, 1.5);
  std::uniform_int_distribution<int> step(-2, 2);
  std::vector<XY> pts;
  double x = 10, y = 10;
  for (int i = 0; i < vertices; ++i) {
    // On the grid a step is -1, -0.5, 0, 0.5 or 1 each way. The clamp keeps the walk in the 20 by
    // 20 square centred on its start.
    x = std::clamp(x + (onGrid ? step(rng) / 2.0 : any(rng)), 0.0, 20.0);
    y = std::clamp(y + (onGrid ? step(rng) / 2.0 : any(rng)), 0.0, 20.0);
    pts.push_back({x, y});
  }
  return pts;
}

// The loop includes i = vertices, so Circle(400, 100) has 401 points and the last repeats the
// first up to rounding. Point 200 falls at (-100, 0), again up to rounding, where the first case
// ends its diameter.
std::vector<XY> Circle(int vertices, double r) {
  std::vector<XY> pts;
  for (int i = 0; i <= vertices; ++i) {
    const double a = 2 * 3.14159265358979323846 * i / vertices;
    pts.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return pts;
}

class SelfCrossingsTest : public SpatialWorldTest {};

TEST_F(SelfCrossingsTest, ALineMeetsItsOwnSegmentsAsAScanOfAllOfThemFindsThem) {
  std::vector<SelfCase> cases = {
      {"a circle closed through its diameter", [] {
         std::vector<XY> c = Circle(400, 100);
         c.push_back({-100, 0});
         return c;
       }(), {}},
      {"a line running back along itself", {{0, 0}, {10, 0}, {4, 0}, {4, 3}, {4, -2}, {12, 0}, {2, 0}}, {}},
      {"repeated points and a vertex touched again",
       {{0, 0}, {0, 0}, {5, 0}, {5, 0}, {5, 5}, {0, 5}, {5, 0}, {5, 0.005}, {9, 1}, {9, 1}}, {}},
      {"a ring of collinear pieces", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {1.5, 0}, {0, 1}, {0, 0}}, {}},
      {"a zigzag across an old line",
       {{0, -1}, {1, 1}, {2, -1}, {3, 1}, {4, -1}, {2, 0.004}, {0, 0}},
       {{{-1, 0}, {5, 0}}, {{1, 1}, {1, -3}}}},
      {"ends within a large snap of segments", {{0, 0}, {10, 0}, {10, 10}, {0.2, 10}, {0.3, -0.2}, {5, 0.3}},
       {}, 0.5},
  };
  std::mt19937 rng(140);
  for (int k = 0; k < 60; ++k) {
    SelfCase c;
    c.name = fmt::format("random walk {}", k);
    const bool onGrid = k % 2 == 0;
    c.line = Walk(rng, k < 56 ? 30 + k * 3 : 400, onGrid);
    if (k % 3 == 0) c.old.push_back(Walk(rng, 12, onGrid));
    // A snap near the crossings' spacing makes each division bring the
    // next, whichever way they are found: the large snap is left to the
    // cases above.
    c.snap = 0.01;
    // True for walks 7, 17 and so on up to 57, which are all off the grid; 57 also has 400
    // vertices and an old line.
    c.onlyEnds = k % 10 == 7;
    cases.push_back(c);
  }
  for (const SelfCase& c : cases) {
    for (const bool selfTest : {true, false}) {
      SelfCase run = c;
      run.selfTest = selfTest;
      const std::string byScan = CompareOnce(run, true);
      ASSERT_EQ(CompareOnce(run, false), byScan) << c.name << (selfTest ? "" : " without the self-test");
    }
  }
}

// A walk that now and then steps back onto one of its earlier vertices. Such
// lines turn back onto themselves within a hair of a vertex, where a vertex
// lies next to the foot on the following segment: the comparison used to
// divide that segment into ever shorter pieces without end.
std::vector<XY> WalkBack(unsigned seed, int vertices) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> any(-1.5, 1.5);
  std::uniform_int_distribution<int> coin(0, 9);
  std::vector<XY> pts;
  double x = 10, y = 10;
  for (int i = 0; i < vertices; ++i) {
    // About one step in ten goes back. The vertex drawn may be the current one, which gives a
    // repeated point.
    if (!pts.empty() && coin(rng) == 0) {
      std::uniform_int_distribution<int> back(0, static_cast<int>(pts.size()) - 1);
      const XY p = pts[static_cast<size_t>(back(rng))];
      x = p.x;
      y = p.y;
    } else {
      x = std::clamp(x + any(rng), 0.0, 20.0);
      y = std::clamp(y + any(rng), 0.0, 20.0);
    }
    pts.push_back({x, y});
  }
  return pts;
}

TEST_F(SelfCrossingsTest, ALineSteppingBackOntoItsOwnVerticesIsComparedInFewSteps) {
  // The seeds of the walks that never ended, and neighbours that did.
  for (const unsigned seed : {9u, 22u, 340u, 8u, 10u}) {
    SelfCase c;
    c.name = fmt::format("walk back {}", seed);
    c.line = WalkBack(seed, 60);
    // The text has one row per segment and one per line, so counting its newlines bounds the
    // divisions: 60 vertices start as 59 segments, and 600 rows is the limit.
    const std::string byScan = CompareOnce(c, true);
    ASSERT_EQ(CompareOnce(c, false), byScan) << c.name;
    // A handful of divisions per vertex at most, not thousands of slivers.
    EXPECT_LT(std::count(byScan.begin(), byScan.end(), '\n'), 10 * 60) << c.name;
  }
}

}  // namespace
}  // namespace sulka::testing
