/*
 * Carries out the geometry and kind-code repairs and registers them as element classes. The
 * short-line repair is the largest: DoIt empties its working collections, Collect sorts nearby
 * lines into them, a temporary tree yields the two end nodes, Classify and Choose decide which
 * node moves, and Apply edits the lines. The verdict travels in the nodes' names, which the later
 * steps compare as strings. The other repairs work directly on one line, or walk a layer of
 * markers backwards. Elements may be freed while a repair runs, so pointers needed afterwards are
 * held in ElementRef and read again before use.
 */
#include "checks/framework/solveerrors.h"

#include <cmath>
#include <string>
#include <vector>

#include "checks/framework/checktool.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "editing/editors/linenetwork.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/mavelkinds.h"
#include "geometry/features.h"
#include "geometry/geomath.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/breaklines.h"
#include "geometry/spatial/faces.h"
#include "geometry/spatial/nodes.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "t_SolveErrors";

// Null counts as no marker, so inputs and owners can be passed in unchecked.
bool IsErrorMarker(const TElement* e) { return e && e->Is<TErrorGeometryElement>(); }

// Frees every owner of the geometry that is an error marker, the last
// owner first.
void KillMarkersOf(TElement* geometry) {
  for (int i = geometry->GetOwnersCount() - 1; i >= 0; --i) {
    // Freeing one marker may take further owners out of the list, so the index is checked against
    // the current count before it is used.
    if (i >= geometry->GetOwnersCount()) continue;
    TElement* owner = geometry->GetOwner(i);
    if (IsErrorMarker(owner)) owner->Free();
  }
}

// Bounds and label point are derived from the coordinates, so both the thinning and the node move
// call this once their edits of a line are done.
void LineChanged(TPolyLineElement* line) {
  line->RecalculateBoundsFromCoords();
  line->UpdateLabelPoint();
}

}  // namespace

// ---------------------------------------------------------------------------
// Thinning crowded vertices

void TSolveCriticalLinePointDistances::DoIt() {
  TPolyLineElement* line = NetworkLineOf(GetInput());
  // Tolerance starts at 0, so the repair does nothing until a positive value has been set.
  if (!line || Tolerance <= 0) return;
  // With two vertices or fewer there are only end vertices, and those must stay.
  if (line->GetCoordsCount() <= 2) {
    if (ShowMessages) Report("Nelze opravit ... Krátká linie !", MsgKind::Information);
    return;
  }
  if (TEntity* ref = GetRefLines()) {
    // A line that also serves a feature of the reference layer is left as it is, because editing
    // the shared geometry would alter that layer too.
    if (line->FindUpByClassOwnedBy(TMavelLineElement::StaticClass(), ref)) {
      if (ShowMessages) Report("Nelze opravit ... je součástí ref.vrstvy: " + ref->GetName(), MsgKind::Information);
      return;
    }
  }
  bool changed = false;
  // Downwards, so that each vertex is compared with the vertex that now
  // follows it; the last vertex is never deleted.
  for (int n = line->GetCoordsCount() - 2; n >= 1; --n) {
    // With vertices at x = 0, 3, 3.5 and 10 and a tolerance of 1, 3.5 stays because 10 is far off,
    // then 3 goes because 3.5 follows it closely. The result is 0, 3.5, 10.
    if (GeoMath::PointsNear(line->GetCoordX(n), line->GetCoordY(n), line->GetCoordX(n + 1),
                            line->GetCoordY(n + 1), Tolerance)) {
      line->DeleteCoord(n);
      changed = true;
    }
  }
  // The loop never compares vertex 1 with the start vertex. For x = 0, 0.5, 10 and a tolerance of
  // 1 the loop keeps 0.5, and this step removes it. The count test protects a line already down to
  // its two ends.
  if (line->GetCoordsCount() > 2 &&
      GeoMath::PointsNear(line->GetCoordX(1), line->GetCoordY(1), line->GetCoordX(0), line->GetCoordY(0),
                          Tolerance)) {
    line->DeleteCoord(1);
    changed = true;
  }
  if (changed) LineChanged(line);
  // Markers go even when no vertex had to be deleted. The refusals above return earlier, so their
  // markers stay.
  if (KillErrorElements) KillMarkersOf(line);
}

// ---------------------------------------------------------------------------
// Short lines

namespace {

// A line end of the branch's line at its node, or the node itself when the
// line has no second vertex: such a leg has no direction and no length.
TPointRec LegEnd(const TNode* node, const TNodeBranch* b) {
  const TPolyLineElement* line = b ? b->GetLine() : nullptr;
  if (!line || line->GetCoordsCount() < 2) return {node->GetNodeX(), node->GetNodeY()};
  TPointRec p{};
  // LineBegin tells from which end vertex 1 is counted, so the leg runs from the node to the
  // neighbouring vertex whichever way the line was drawn.
  line->GetXYDirected(1, b->LineBegin, p.X, p.Y);
  return p;
}

// The node is the apex between the two legs. A missing branch gives 0 rather than an error, so
// callers can pass what they found without testing it.
double AngleAt(const TNode* node, const TNodeBranch* a, const TNodeBranch* b) {
  if (!a || !b) return 0;
  return GeoMath::VectorsAngle(LegEnd(node, a), {node->GetNodeX(), node->GetNodeY()}, LegEnd(node, b));
}

// Branches of the node going round it in descending angle from the start
// branch, each once, the start branch left out.
std::vector<TNodeBranch*> BranchesAround(const TNode* node, const TNodeBranch* start) {
  std::vector<TNodeBranch*> out;
  if (!node || !start) return out;
  // The walk normally ends on coming back to the start branch. The branch count caps it as well,
  // so a ring of links that misses the start cannot loop forever.
  const int most = node->GetBranchCount();
  for (TNodeBranch* b = node->PrevBranch(start); b && b != start && static_cast<int>(out.size()) < most;
       b = node->PrevBranch(b))
    out.push_back(b);
  return out;
}

bool LineIn(const TNodeBranch* b, const TEntity* collection) {
  const TPolyLineElement* line = b->GetLine();
  return line && collection && line->IsOwnedBy(collection);
}

// The rectangle is reset along with the contents, otherwise the emptied layer would keep the
// extent of the previous run.
void EmptyLayer(TRectEntity* layer) {
  if (!layer) return;
  layer->FreeAll();
  layer->GetRectangle()->Reset();
}

}  // namespace

void TSolveShortLine::SetLineTestTool(TBooleanTool* tool) {
  // The old tool is read before the slot is overwritten, because AssignChild needs both the old
  // and the new child.
  TBooleanTool* old = lineTestTool_.get();
  AssignChild(this, old, tool);
  lineTestTool_ = tool;
}

// Looks in three places in turn: the slot, a child of that name, and last a new collection. A
// child with the right name but another class is passed over, and a new one is made beside it.
template <class T> T* TSolveShortLine::Working(ElementRef<T>& slot, const char* name) {
  if (T* held = slot.get()) return held;
  // A repair read from an object file brings its collections along.
  if (TElement* found = FindElementByName(name); found && found->Is<T>()) {
    slot = static_cast<T*>(found);
    return slot.get();
  }
  auto* made = new T();
  made->SetName(name);
  SetNextElement(made);
  slot = made;
  return made;
}

TPolyLineCollection* TSolveShortLine::GetBaseLin() { return Working(baseLin_, "BaseLin"); }
TPolyLineCollection* TSolveShortLine::GetTestLin() { return Working(testLin_, "TestLin"); }
TPolyLineCollection* TSolveShortLine::GetLin() { return Working(lin_, "Lin"); }
TPolyLineCollection* TSolveShortLine::GetGeomLines() { return Working(geomLines_, "GeomLines"); }
TGeometryElementCollection* TSolveShortLine::GetNodes() { return Working(nodes_, "Nodes"); }

// The getters create whatever is missing, so after this call all five slots are filled. Classify
// and Choose depend on that when they read baseLin_ and testLin_ directly.
void TSolveShortLine::ClearWorking() {
  // The nodes first: they hold lines the collections hold too.
  EmptyLayer(GetNodes());
  for (TPolyLineCollection* c : {GetBaseLin(), GetTestLin(), GetLin(), GetGeomLines()}) EmptyLayer(c);
}

// Without a test tool every line passes. The tool's input is set back to null after the run, so it
// does not go on pointing at a line that may be freed later.
bool TSolveShortLine::Passes(TPolyLineElement* line) {
  TBooleanTool* tool = GetLineTestTool();
  if (!tool) return true;
  tool->SetInput(line);
  tool->DoIt();
  tool->SetInput(nullptr);
  return tool->Result;
}

void TSolveShortLine::Collect(TPolyLineElement* shortLine) {
  // The box is seeded from the first vertex, not from 0, so a line far from the origin gets a
  // tight box: (2,5)-(3,4) gives x 2 to 3 and y 4 to 5.
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < shortLine->GetCoordsCount(); ++i) {
    const double x = shortLine->GetCoordX(i), y = shortLine->GetCoordY(i);
    if (i == 0 || x < minX) minX = x;
    if (i == 0 || y < minY) minY = y;
    if (i == 0 || x > maxX) maxX = x;
    if (i == 0 || y > maxY) maxY = y;
  }
  TPolyLineCollection* baseLin = GetBaseLin();
  TPolyLineCollection* testLin = GetTestLin();
  TPolyLineCollection* lin = GetLin();
  TPolyLineCollection* geomLines = GetGeomLines();
  auto takeFeature = [&](TElement* feature) {
    // The same feature can be met in both the base and the working layer; this test keeps it from
    // being added twice.
    if (!feature->IsOwnedBy(geomLines)) geomLines->SetNextElement(feature);
  };
  if (TEntity* base = GetBaseLines()) {
    const std::vector<TElement*> features = base->Children();
    for (TElement* feature : features) {
      auto* f = feature ? feature->As<TGeometryElement>() : nullptr;
      TPolyLineElement* line = f ? NetworkLineOf(f) : nullptr;
      if (!line || !line->IntersectsRect(minX, minY, maxX, maxY)) continue;
      // Base lines are always put to the test tool, whatever TestAll says. One that is refused
      // counts as blocking, not as a base line.
      TPolyLineCollection* into = Passes(line) ? baseLin : testLin;
      if (!line->IsOwnedBy(into)) into->SetNextElement(line);
      takeFeature(f);
    }
  }
  if (TEntity* work = GetLines()) {
    const std::vector<TElement*> features = work->Children();
    for (TElement* feature : features) {
      auto* f = feature ? feature->As<TGeometryElement>() : nullptr;
      TPolyLineElement* line = f ? NetworkLineOf(f) : nullptr;
      if (!line) continue;
      // A geometry shared with a base feature was sorted by the first loop and keeps that rank.
      // Only its working feature is added, so that the later cleaning covers it as well.
      if (line->IsOwnedBy(baseLin) || line->IsOwnedBy(testLin)) {
        takeFeature(f);
        continue;
      }
      if (!line->IntersectsRect(minX, minY, maxX, maxY)) continue;
      // Working lines are tested only under TestAll; otherwise they go to Lin without the tool
      // being run.
      TPolyLineCollection* into = TestAll && !Passes(line) ? testLin : lin;
      if (!line->IsOwnedBy(into)) into->SetNextElement(line);
      takeFeature(f);
    }
  }
  for (TPolyLineCollection* c : {baseLin, testLin, lin, geomLines}) c->ExtendByChildren();
}

// The name starts as "1" and can only get stricter. One base line makes it "0", while a blocking
// line makes it "3" and ends the walk, whatever was found before. Two base lines followed by a
// blocking one give "3" with baseCount 2. The short line itself is not looked at.
void TSolveShortLine::Classify(TNode* node, TNodeBranch* shortBranch, int& baseCount) {
  baseCount = 0;
  if (!node) return;
  node->SetName("1");
  for (TNodeBranch* b : BranchesAround(node, shortBranch)) {
    if (LineIn(b, testLin_.get())) {
      node->SetName("3");
      return;
    }
    if (LineIn(b, baseLin_.get())) {
      node->SetName("0");
      ++baseCount;
    }
  }
}

// If just one node is free, that one moves; if neither is, the result is null. With both free, the
// base line counts decide first, then the branch counts, then the angles, and a remaining tie goes
// to the start node.
TNode* TSolveShortLine::Choose(TNode* start, TNodeBranch* startBranch, int i, TNode* end, TNodeBranch* endBranch,
                               int j) {
  const bool startFree = start->GetName() == "1";
  const bool endFree = end->GetName() == "1";
  if (!startFree) return endFree ? end : nullptr;
  if (!endFree) return start;
  // The angle between the first two base lines met going round the node
  // from the short line; the node where they run straighter moves.
  auto baseAngle = [&](TNode* node, TNodeBranch* from) {
    TNodeBranch* first = nullptr;
    for (TNodeBranch* b : BranchesAround(node, from)) {
      if (!LineIn(b, baseLin_.get())) continue;
      if (!first) {
        first = b;
        continue;
      }
      return AngleAt(node, first, b);
    }
    return 0.0;
  };
  // Two free nodes can have base lines only under BaseAdmin, which renames "0" to "1" but leaves
  // the counts alone. The node with fewer base lines moves: i = 1 and j = 0 picks the end, i = 1
  // and j = 1 the start. Angles are compared only at two against two.
  if (i > 0 || j > 0) {
    if (j < i) return end;
    if (i == 2 && j == 2 && baseAngle(end, endBranch) > baseAngle(start, startBranch)) return end;
    return start;
  }
  const int startBranches = start->GetBranchCount();
  const int endBranches = end->GetBranchCount();
  // The counts include the short line. With 3 branches at the start and 2 at the end, the end
  // moves, as fewer lines are bent.
  if (endBranches < startBranches) return end;
  if (startBranches == 2 && endBranches == 2) {
    // With two branches at a node, the only other one continues the short line. The node where
    // that continuation makes the larger angle is preferred.
    auto otherAngle = [&](TNode* node, TNodeBranch* from) {
      const std::vector<TNodeBranch*> others = BranchesAround(node, from);
      return others.empty() ? 0.0 : AngleAt(node, from, others.front());
    };
    if (otherAngle(end, endBranch) > otherAngle(start, startBranch)) return end;
  }
  return start;
}

void TSolveShortLine::ReleaseLines() {
  TGeometryElementCollection* nodes = nodes_.get();
  if (!nodes) return;
  for (TElement* e : nodes->Children()) {
    auto* node = e ? e->As<TNode>() : nullptr;
    if (!node) continue;
    // Goes downwards because each removal shifts the entries above it. DeleteElement only takes
    // the line out of the node, whereas FreeElement is used in Apply where an element has to go.
    for (int k = node->GetLastIndex(); k >= 0; --k)
      if (TElement* c = node->GetElement(k); c && c->Is<TPolyLineElement>()) node->DeleteElement(k);
  }
}

// The order matters: ends are moved, collapsed lines freed, nodes detached from lines, the
// features cleaned, and only then the branch and the moving node freed. The moving node must not
// be used after this returns.
void TSolveShortLine::Apply(TNode* moving, TNode* fixed, TNodeBranch* fixedBranch) {
  const double fx = fixed->GetNodeX(), fy = fixed->GetNodeY();
  for (TElement* e : moving->Children()) {
    auto* b = e ? e->As<TNodeBranch>() : nullptr;
    TPolyLineElement* line = b ? b->GetLine() : nullptr;
    if (!line || line->GetCoordsCount() == 0) continue;
    // The short line is among these branches too. If it runs from (0,0) to (1,0) and the node at
    // (1,0) moves, both its vertices become (0,0), and the next step frees it for having no
    // length.
    const int at = EndIndex(b);
    line->SetCoordX(at, fx);
    line->SetCoordY(at, fy);
    LineChanged(line);
  }
  for (TPolyLineCollection* c : {GetLin(), GetBaseLin()}) {
    const std::vector<TElement*> lines = c->Children();
    // The collapsed lines are gathered before any is freed, since freeing changes the collection.
    // The references read null for a line that has gone in the meantime.
    std::vector<ElementRef<TPolyLineElement>> gone;
    for (TElement* e : lines)
      if (auto* line = e ? e->As<TPolyLineElement>() : nullptr; line && line->GetLength() == 0) gone.emplace_back(line);
    for (auto& line : gone)
      if (TPolyLineElement* l = line.get()) l->Free();
  }
  // The cleaning finds the nodes of a line among its owners: ours must not
  // stand among them.
  ReleaseLines();
  {
    Owned<TClearLines> clear(new TClearLines());
    clear->SetInput(GetGeomLines());
    clear->DoIt();
  }
  if (fixedBranch) fixed->FreeElement(fixedBranch);
  GetNodes()->FreeElement(moving);
  TPolyLineCollection* geomLines = GetGeomLines();
  // Comes after both the freeing of lines and the cleaning, so a feature that lost its geometry in
  // either step is removed and no empty one stays in its layer.
  std::vector<ElementRef<TGeometryElement>> empty;
  for (TElement* e : geomLines->Children())
    if (auto* f = e ? e->As<TGeometryElement>() : nullptr; f && !f->GetGeometry()) empty.emplace_back(f);
  for (auto& f : empty)
    if (TGeometryElement* feature = f.get()) feature->Free();
}

void TSolveShortLine::DoIt() {
  auto* shortLine = GetInput() ? GetInput()->As<TPolyLineElement>() : nullptr;
  if (!shortLine) return;
  const ElementRef<TPolyLineElement> shortRef(shortLine);
  // Must come before Collect, or lines and nodes left from an earlier run would be taken for
  // neighbours of this line.
  ClearWorking();
  Collect(shortLine);

  TNode* start = nullptr;
  TNode* end = nullptr;
  TNodeBranch* startBranch = nullptr;
  TNodeBranch* endBranch = nullptr;
  {
    // A temporary list that gives the tree builder all three groups at once, so that a node knows
    // its blocking and base lines as well as the plain ones.
    auto* work = new TRectEntity();
    for (TPolyLineCollection* c : {GetBaseLin(), GetTestLin(), GetLin()})
      for (TElement* line : c->Children()) work->AddElement(line);
    work->RecalculateBounds();
    TSpaceLineBegEndCell* tree = work->GetCount() > 0 ? ReadLineNodes(work) : nullptr;
    if (tree) {
      TNode::FindNodeOfLineEnd(shortLine, true, start, startBranch);
      TNode::FindNodeOfLineEnd(shortLine, false, end, endBranch);
      // The nodes are put into Nodes before the tree is freed, so they have another owner when it
      // goes. For a ring, where both ends are one node, it is added once.
      if (start) GetNodes()->SetNextElement(start);
      if (end && end != start) GetNodes()->SetNextElement(end);
      ProgressText("Rušení QTree vazeb na linie");
      {
        // The tree's links to the lines are cut before the tree is freed, as the lines live on in
        // their own features and collections.
        TDeleteDirectRelationsToLinesInQTree drop;
        drop.SetName("Rušení QTree vazeb na linie");
        drop.SetInput(tree);
        drop.DoIt();
      }
      tree->Free();
    }
    while (work->GetCount() > 0) work->DeleteElement(work->GetLastIndex());
    // The list has been emptied by now, so the lines are no longer its children when it is freed.
    work->Free();
  }
  const ElementRef<TNode> startRef(start), endRef(end);

  TNode* moving = nullptr;
  bool refused = false;
  // Both ends at one node (a ring, or a line of no length): neither end can
  // move onto the other.
  if (start && end && start != end) {
    int i = 0, j = 0;
    Classify(start, startBranch, i);
    Classify(end, endBranch, j);
    // Two blocked nodes are decided here, before BaseAdmin is looked at, because BaseAdmin lifts
    // only "0" and never "3".
    if (start->GetName() == "3" && end->GetName() == "3") {
      Swap = false;
    } else {
      if (BaseAdmin) {
        for (TNode* n : {start, end})
          if (n->GetName() == "0") n->SetName("1");
      }
      if (start->GetName() != "1" && end->GetName() != "1")
        Swap = false;
      else
        moving = Choose(start, startBranch, i, end, endBranch, j);
    }
    if (moving) {
      moving->SetName("2");
      // Swap hands the move to the other node, which must itself be free. If start was chosen and
      // end is "1", end becomes "2" and start "1". If end is "0" or "3", the swap is refused and
      // nothing is moved.
      if (Swap) {
        TNode* other = moving == start ? end : start;
        if (other->GetName() == "1") {
          other->SetName("2");
          moving->SetName("1");
          moving = other;
        } else {
          Report("Nelze změnit pohyblivý uzel!", MsgKind::Information);
          Swap = false;
          // This run stops here; Test stays as the script set it, so that
          // the next line is repaired.
          refused = true;
        }
      }
    }
  }

  // Under Test the run ends with the names on the nodes in Nodes, where the caller can read the
  // decision. Otherwise a missing node, a ring or two held nodes all end in the same report.
  if (!Test && !refused) {
    if (!moving) {
      Report("Nelze řešit automaticky!", MsgKind::Information);
    } else {
      TNode* fixed = moving == start ? end : start;
      // The branch passed is the short line's at the node that stays; the one at the moving node
      // goes with that node.
      Apply(moving, fixed, moving == start ? endBranch : startBranch);
    }
  }
  ReleaseLines();
}

// ---------------------------------------------------------------------------
// Zero-length lines

void TSolveZeroLine::DoIt() {
  TElement* input = GetInput();
  if (!input) return;
  // For a marker, the line is found through its geometry. For a plain line, marker stays null and
  // the freeing of a marker below does nothing.
  TElement* marker = IsErrorMarker(input) ? input : nullptr;
  TPolyLineElement* line = marker ? NetworkLineOf(marker) : input->As<TPolyLineElement>();
  if (!line) return;
  // The comparison with 0 is exact, with no tolerance: (5,5)-(5,5) is deleted, (5,5)-(5,5.001) is
  // only reported. A line of fewer than two vertices counts as having no length.
  if (line->GetCoordsCount() < 2 || line->GetLength() == 0) {
    // Freeing the line may take its marker along, so the marker is read back through the reference
    // before it is freed.
    const ElementRef<TElement> markerRef(marker);
    line->Free();
    if (KillErrorElements)
      if (TElement* m = markerRef.get()) m->Free();
    return;
  }
  if (ShowMessages) Report("Rušit je možné jen linie s nulovou délkou a podobnými úchylkami!", MsgKind::Information);
}

// ---------------------------------------------------------------------------
// Kinds by colour and symbol

TMavelDruhCollection* TSolveDruhBarvaZnacka::GetDruhy() const { return druhy_.get(); }
void TSolveDruhBarvaZnacka::SetDruhy(TMavelDruhCollection* kinds) { druhy_ = kinds; }

// Marker and feature are tied together by sharing one geometry, so the feature is searched for
// among that geometry's owners. The first one belonging to Layer is used. On true the marker has
// been freed and the caller must not touch it.
bool TSolveDruhBarvaZnacka::Repair(TElement* marker) {
  TEntity* layer = GetLayer();
  TMavelDruhCollection* kinds = GetDruhy();
  auto* m = marker->As<TGeometryElement>();
  TGeometry* geometry = m ? m->GetGeometry() : nullptr;
  if (!geometry || !layer || !kinds) return false;
  TGeometryElement* feature = nullptr;
  for (int k = 0; k < geometry->GetOwnersCount() && !feature; ++k) {
    TElement* owner = geometry->GetOwner(k);
    auto* f = owner && owner != marker ? owner->As<TGeometryElement>() : nullptr;
    if (f && f->IsOwnedBy(layer)) feature = f;
  }
  if (!feature) return false;
  const int32_t colour = feature->GetPropertyInteger("Barva");
  const int32_t symbol = feature->GetPropertyInteger("Znacka");
  TMavelDruh* match = nullptr;
  int matches = 0;
  for (TElement* e : kinds->Children()) {
    auto* kind = e ? e->As<TMavelDruh>() : nullptr;
    if (!kind) return false;
    if (kind->Barva == colour && kind->Znacka == symbol) {
      match = kind;
      ++matches;
    }
  }
  // Only a single match is conclusive. If two kinds both have colour 3 and symbol 12, nothing
  // tells them apart, so the feature and its marker stay for a decision by hand.
  if (matches != 1) return false;
  feature->SetPropertyInteger("Druh", match->KOD);
  marker->Free();
  return true;
}

void TSolveDruhBarvaZnacka::DoIt() {
  Repaired = 0;
  Unrepairable = 0;
  TEntity* markers = GetInput() ? GetInput()->AsEntity() : nullptr;
  if (!markers || markers->IsEmpty() || !GetDruhy() || !GetLayer()) return;
  // Messages are processed inside the loop, and their handlers may free this tool or the marker
  // layer. Both are therefore watched through references.
  const ElementRef<TSolveDruhBarvaZnacka> self(this);
  const ElementRef<TEntity> markersRef(markers);
  StartProgress("Oprava Druhu podle barvy a Značky...", 0, markers->GetLastIndex());
  // Runs downwards because Repair frees the marker it has dealt with, which leaves the lower
  // indices valid.
  for (int i = markers->GetLastIndex(); i >= 0; --i) {
    // The window may have taken markers meanwhile.
    if (i > markers->GetLastIndex()) continue;
    TElement* marker = markers->GetElement(i);
    // Other elements in the layer are passed over and counted in neither total.
    if (!IsErrorMarker(marker)) continue;
    if (Repair(marker))
      ++Repaired;
    else
      ++Unrepairable;
    SetProgress(i);
    ProgressText(std::to_string(Repaired) + " objektů opraveno, " + std::to_string(Unrepairable) +
                 " nelze opravit automaticky");
    MessagePump().ProcessMessages();
    // Once the tool itself is gone no member may be touched, not even to end the progress display.
    // If only the markers are gone, the loop breaks and the progress is closed as usual.
    if (!self.get()) return;
    if (!markersRef.get()) break;
  }
  EndProgress();
}

// ---------------------------------------------------------------------------

void RegisterSolveErrorsModule() {
  // Repeated calls register nothing more, so several modules may call this without arranging who
  // goes first.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TSolveErrors::StaticClass());
  RegisterElementClass(TSolveShortLine::StaticClass());
  RegisterElementClass(TSolveCriticalLinePointDistances::StaticClass());
  RegisterElementClass(TSolveZeroLine::StaticClass());
  RegisterElementClass(TSolveDruhBarvaZnacka::StaticClass());
}

SULKA_DEFINE_CLASS(TSolveErrors, kUnit) {}

// The five working collections are not listed here. Working finds them as children by name, so
// changing a name such as "BaseLin" would keep it from recognising those read from stored objects.
SULKA_DEFINE_CLASS(TSolveShortLine, kUnit) {
  using C = TSolveShortLine;
  b.Object<TEntity, &C::GetBaseLines, &C::SetBaseLines>("BaseLines").Never();
  b.Object<TEntity, &C::GetLines, &C::SetLines>("Lines").Never();
  b.Boolean<&C::Test, &C::Test>("Test");
  b.Boolean<&C::BaseAdmin, &C::BaseAdmin>("BaseAdmin");
  b.Object<TBooleanTool, &C::GetLineTestTool, &C::SetLineTestTool>("LineTestTool").Never();
  b.Boolean<&C::TestAll, &C::TestAll>("TestAll");
  b.Boolean<&C::Swap, &C::Swap>("Swap");
}

SULKA_DEFINE_CLASS(TSolveCriticalLinePointDistances, kUnit) {
  using C = TSolveCriticalLinePointDistances;
  b.Float<&C::Tolerance, &C::Tolerance>("Tolerance");
  b.Object<TEntity, &C::GetRefLines, &C::SetRefLines>("RefLines").Never();
  b.Boolean<&C::KillErrorElements, &C::KillErrorElements>("KillErrorElements");
  b.Boolean<&C::ShowMessages, &C::ShowMessages>("ShowMessages");
}

SULKA_DEFINE_CLASS(TSolveZeroLine, kUnit) {
  using C = TSolveZeroLine;
  b.Boolean<&C::KillErrorElements, &C::KillErrorElements>("KillErrorElements");
  b.Boolean<&C::ShowMessages, &C::ShowMessages>("ShowMessages");
}

// The totals Repaired and Unrepairable are not among the listed properties; they are plain fields,
// reset at the start of each run.
SULKA_DEFINE_CLASS(TSolveDruhBarvaZnacka, kUnit) {
  using C = TSolveDruhBarvaZnacka;
  b.Object<TMavelDruhCollection, &C::GetDruhy, &C::SetDruhy>("Druhy").Never();
  b.Object<TEntity, &C::GetLayer, &C::SetLayer>("Layer").Never();
  b.Boolean<&C::ByDruh, &C::ByDruh>("ByDruh");
  b.Boolean<&C::KillErrorElements, &C::KillErrorElements>("KillErrorElements");
}

}  // namespace sulka
