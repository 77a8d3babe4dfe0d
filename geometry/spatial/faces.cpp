/*
 * Builds nodes from line ends stored in the leaves of a line-end tree, links or dissolves those
 * nodes, and traces the faces between the lines. Each walker takes one leaf at a time and works on
 * the leaf's "NODES" entity, so a leaf without one is passed over once the nodes have been made.
 * The order matters: nodes must exist before they are linked, and a branch with no linked node at
 * its other end gives no face. Face tracing keeps its progress on the branches themselves, in
 * their right area and NotRegularArea mark, which is how a later branch of a finished face is
 * recognised and skipped.
 */
#include "geometry/spatial/faces.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/labelplacer.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"

namespace sulka {

namespace {
const char* const kUnit = "T_Faces";
// Compared on each axis separately and strictly: ends at x 10 and 10.00005 share a node when y
// agrees too, while 10 and 10.0002 do not.
constexpr double kNodeTolerance = 1e-4;

TNode* AsNode(TElement* e) { return e ? e->As<TNode>() : nullptr; }
TNodeBranch* FaceBranchOf(TElement* e) { return e ? e->As<TNodeBranch>() : nullptr; }
}  // namespace

TOwnerEntity* LeafNodes(TElement* leaf) {
  TEntity* ent = leaf ? leaf->AsEntity() : nullptr;
  if (!ent) return nullptr;
  // The name must match the one TPutLinesIntoNodes gives the entity; otherwise the later walkers
  // would find no nodes in the leaf.
  TElement* n = ent->FindElementByName("NODES");
  return n ? n->As<TOwnerEntity>() : nullptr;
}

double BranchPartialArea(const TNodeBranch* b) { return b ? b->PartialArea() : 0; }

// ---------------------------------------------------------------------------
// Leaf walkers

// Into divided cells only, whose children are their four quadrants.
bool TProchazecListuQTree::QGoInside(TElement* e) {
  // A cell that is being freed is left out here and in QProcessBefore, so neither its quadrants
  // nor its lists are touched.
  auto* c = e && !e->IsBeingFreed() ? e->As<TSpaceLineBegEndCell>() : nullptr;
  return c && !c->GetLast();
}

bool TProchazecListuQTree::QProcessBefore(TElement* e) {
  auto* c = e && !e->IsBeingFreed() ? e->As<TSpaceLineBegEndCell>() : nullptr;
  return c && c->GetLast();
}

void TProchazecListuQTree::Process(TElement* e) {
  ++LeavesCount;
  // The unchecked cast relies on QProcessBefore, which accepts only live undivided cells of this
  // class.
  auto* leaf = static_cast<TSpaceLineBegEndCell*>(e);
  // Without the gauge the pump is not called at all, because the test stops at gauge_.
  if (gauge_ && pump_.Pump()) SetProgress(LeavesCount);
  ProcessLeaf(leaf);
}

void TProchazecListuQTree::DoIt() {
  ReportScope reports;  // a leaf that fails is told once with the rest, not a box per leaf
  LeavesCount = 0;
  TProchazecObjektu::DoIt();
}

// Runs the tree twice. The first walk uses the plain walker, whose ProcessLeaf is empty, so it
// changes nothing and only yields the number of leaves. The second does the work, and its own
// LeavesCount then serves as the position on a scale from 0 to that number. With exactly 100
// leaves no progress is shown, with 101 it is.
void TProchazecListuQTreeGauge::DoIt() {
  TProchazecListuQTree counter;
  counter.SetInput(GetInput());
  counter.DoIt();
  gauge_ = counter.LeavesCount > 100;
  if (gauge_) StartProgress(GetName(), 0, counter.LeavesCount);
  TProchazecListuQTree::DoIt();
}

// ---------------------------------------------------------------------------
// Nodes

namespace {
// The node positions of one leaf, in list order, next to the nodes: a leaf
// holds at most a few hundred ends, so a flat scan is the quick search.
class NodeGrid {
 public:
  // Nodes already in the leaf are loaded first, so that a repeated run or the second of the two
  // end lists finds them instead of making duplicates.
  explicit NodeGrid(TOwnerEntity* nodes) {
    for (TElement* e : nodes->Children())
      if (TNode* n = AsNode(e)) Add(n);
  }
  // The first node within the tolerance on both axes (strictly).
  TNode* Find(double x, double y) const {
    for (const Entry& e : entries_)
      if (std::fabs(x - e.x) < kNodeTolerance && std::fabs(y - e.y) < kNodeTolerance) return e.node;
    return nullptr;
  }
  // The coordinates are copied here, so the node must already have its position; later matches are
  // measured against this copy.
  void Add(TNode* n) { entries_.push_back({n->GetNodeX(), n->GetNodeY(), n}); }

 private:
  struct Entry {
    double x, y;
    TNode* node;
  };
  std::vector<Entry> entries_;
};

// Attaches one end of a line to the node at that place, making the node if there is none. Only
// nodes of the same leaf are searched.
void PlaceEnd(TOwnerEntity* nodes, NodeGrid& grid, TPolyLineElement* line, bool atBegin) {
  double x = 0, y = 0;
  line->GetXYDirected(0, atBegin, x, y);
  TNode* node = grid.Find(x, y);
  if (!node) {
    node = new TNode();
    nodes->SetNextElement(node);
    // The line goes in before the grid entry, since Add reads the node's position and a new node
    // has not been given one until it has a line.
    node->AddLine(line, atBegin);
    grid.Add(node);
    return;
  }
  node->AddLine(line, atBegin);
}
}  // namespace

// Places the line beginnings of the leaf and then the ends, both against one grid, so an end that
// touches a beginning lands on the same node. A line with both ends in this leaf is handled twice,
// once from each list.
void TPutLinesIntoNodes::DoIt() {
  auto* leaf = GetInput() ? GetInput()->As<TSpaceLineBegEndCell>() : nullptr;
  if (!leaf) return;
  ThrottledPump pump;
  TOwnerEntity* nodes = LeafNodes(leaf);
  std::unique_ptr<NodeGrid> grid;
  auto place = [&](TPolyLineString* list, bool atBegin) {
    if (!list) return;
    // The loop runs over a copy of the list, so a change to the list meanwhile cannot invalidate
    // the iteration.
    for (TElement* e : std::vector<TElement*>(list->Children())) {
      auto* line = e ? e->As<TPolyLineElement>() : nullptr;
      // A line without points has no end to place.
      if (!line || line->GetCoordsCount() < 1) continue;
      pump.Pump();
      // The entity is made only for the first usable end, so a leaf with nothing to place gets no
      // empty "NODES".
      if (!nodes) {
        nodes = new TOwnerEntity();
        nodes->SetName("NODES");
        leaf->SetNextElement(nodes);
      }
      if (!grid) grid = std::make_unique<NodeGrid>(nodes);
      PlaceEnd(nodes, *grid, line, atBegin);
      line->SetIsDone(true);
    }
  };
  place(leaf->Begins(), true);
  place(leaf->Ends(), false);
}

void TPutNodesIntoQTree::ProcessLeaf(TSpaceLineBegEndCell* leaf) {
  TPutLinesIntoNodes put;
  put.SetInput(leaf);
  put.DoIt();
}

// ---------------------------------------------------------------------------
// Linking and dissolving

namespace {
// The other end of the branch's line: its node and branch, or nils.
void OtherEnd(TNodeBranch* b, TNode*& node, TNodeBranch*& other) {
  node = nullptr;
  other = nullptr;
  if (b) b->GiveLineSecondNodeBranch(node, other);
}

// Used for the error text only; 0 stands for a missing line, a missing property or a failed read.
int32_t LineNumber(TPolyLineElement* line) {
  try {
    return line && line->HasProperty("Cislo") ? line->GetPropertyInteger("Cislo") : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// A missing or unreadable value gives 0, so two lines that both lack it count as equal and may be
// joined.
int32_t Druh(TPolyLineElement* line) {
  try {
    return line && line->HasProperty("Druh") ? line->GetPropertyInteger("Druh") : 0;
  } catch (const std::exception&) {
    return 0;
  }
}
}  // namespace

// Appends the points of the second line to the end of the first that lies at the node, then moves
// the far node over to the first line. The node itself is not freed here: after a true result that
// is up to the caller, as DoIt does.
bool TNodeConector::JoinPseudoNode(TNode* node) {
  if (!node || node->GetBranchCount() != 2) return false;
  TNodeBranch* b1 = FaceBranchOf(node->GetElement(0));
  TNodeBranch* b2 = FaceBranchOf(node->GetElement(1));
  if (!b1 || !b2) return false;
  TPolyLineElement* l1 = b1->GetLine();
  TPolyLineElement* l2 = b2->GetLine();
  if (!l1 || !l2 || l1 == l2) return false;
  const int n1 = l1->GetCoordsCount(), n2 = l2->GetCoordsCount();
  // The shared point counts once: 120 and 81 points make 200 and pass a limit of 200, 120 and 82
  // make 201 and are refused. A limit of 0 or less means none.
  if (MaxCoordsCount > 0 && n1 + n2 - 1 > MaxCoordsCount) return false;
  TNode* far2 = nullptr;
  TNodeBranch* far2Branch = nullptr;
  OtherEnd(b2, far2, far2Branch);
  if (far2Branch == b1) return false;
  if (!JoinDifferentLines && Druh(l1) != Druh(l2)) return false;
  try {
    // Everything that can fail is looked up before the first change, so a
    // refused join leaves the node, both lines and every link as they were.
    TNode* far1 = nullptr;
    TNodeBranch* far1Branch = nullptr;
    OtherEnd(b1, far1, far1Branch);
    std::vector<TPointRec> moved;
    moved.reserve(static_cast<size_t>(n2));
    // Starts at 1 because point 0 is the node's own point, which the first line already has. The
    // points are read walking away from the node, whichever way the second line runs.
    for (int k = 1; k < n2; ++k) {
      TPointRec p;
      l2->GetPointDirected(k, b2->LineBegin, p);
      moved.push_back(p);
    }
    // Tells which end of the first line is at the node; the points are added there, and the new
    // branch at the far node must be made for the same end.
    const bool atL1Begin = b1->LineBegin;
    // Adding at the front one by one reverses the order, as it should: with L1 = N, A, B and moved
    // points C, D the line becomes C, N, A, B and then D, C, N, A, B.
    for (const TPointRec& p : moved) {
      if (atL1Begin)
        l1->InsertXY(0, p.X, p.Y);
      else
        l1->AddXY(p.X, p.Y);
    }
    l1->RecalculateBoundsFromCoords();
    l1->UpdateLabelPoint();
    // The far node of L2 loses L2's branch and gets one of L1 instead.
    if (far2 && far2Branch) far2->FreeElement(far2Branch);
    // From here on only L1 may be used; what is still needed of L2's far end was looked up above.
    l2->Free();
    if (far2) {
      TNodeBranch* nb = far2->AddLine(l1, atL1Begin);
      if (nb) nb->SetOtherNode(far1);
      // The branch at L1's other end pointed at the dissolved node.
      if (far1Branch) far1Branch->SetOtherNode(far2);
    } else if (far1Branch) {
      // With no far node to point to, the link is cleared, as the node it led to is about to go.
      far1Branch->SetOtherNode(nullptr);
    }
    return true;
  } catch (const std::exception& ex) {
    Report(fmt::format("Chyba při spojování v pseudouzlu linie č.{}: {}", LineNumber(l1), ex.what()));
    return false;
  }
}

// Dissolves the node if that is wanted and possible, and otherwise links its branches. A refused
// join falls through to the linking, so the node stays usable.
void TNodeConector::DoIt() {
  TNode* node = AsNode(GetInput());
  if (!node) return;
  try {
    if (DeletePseudoNode && node->GetBranchCount() == 2 && JoinPseudoNode(node)) {
      // The input is let go before the node is freed, so the tool does not keep hold of a freed
      // element.
      SetInput(nullptr);
      node->Free();
      return;
    }
    for (int i = 0; i < node->GetCount(); ++i) {
      TNodeBranch* b = FaceBranchOf(node->GetElement(i));
      if (!b) break;  // branches come first, the lines after them
      if (b->GetOtherNode()) continue;
      TNode* other = nullptr;
      TNodeBranch* ob = nullptr;
      OtherEnd(b, other, ob);
      b->SetOtherNode(other);
      // Both directions are set at once, so the partner's node finds this link already made when
      // its turn comes.
      if (ob) ob->SetOtherNode(node);
    }
  } catch (const std::exception&) {
    Report("TNodeConector.Process: Chyba");
  }
}

void TNodesConector::ProcessLeaf(TSpaceLineBegEndCell* leaf) {
  try {
    TOwnerEntity* nodes = LeafNodes(leaf);
    if (!nodes) return;
    TNodeConector con;
    con.JoinDifferentLines = JoinDifferentLines;
    con.DeletePseudoNode = DeletePseudoNodes;
    con.MaxCoordsCount = MaxCoordsCount;
    int i = 0;
    while (i < nodes->GetCount()) {
      const int before = nodes->GetCount();
      TNode* node = AsNode(nodes->GetElement(i));
      if (node) {
        con.SetInput(node);
        con.DoIt();
      }
      // A dissolved node leaves the list and the next one slides into its place, so the index
      // moves on only when the count is unchanged. With A, B, C and B dissolved at index 1, C is
      // then found at index 1.
      if (nodes->GetCount() == before) ++i;
    }
  } catch (const std::exception&) {
    Report("TNodesConector.Process: Chyba");
  }
}

void TRemoveSingleLinesInQTree::ProcessLeaf(TSpaceLineBegEndCell* leaf) {
  try {
    TOwnerEntity* nodes = LeafNodes(leaf);
    if (!nodes) return;
    // Runs from the back so that freeing a node does not shift those still to be visited.
    for (int i = nodes->GetCount() - 1; i >= 0; --i) {
      if (i >= nodes->GetCount()) continue;
      TNode* node = AsNode(nodes->GetElement(i));
      if (!node || node->GetBranchCount() != 1) continue;
      TNodeBranch* b = FaceBranchOf(node->GetElement(0));
      if (b && b->GetLine()) {
        TNode* other = nullptr;
        TNodeBranch* ob = nullptr;
        OtherEnd(b, other, ob);
        // The partner branch goes first, while it can still be reached through this node's branch;
        // otherwise the other node would keep a branch leading to a freed node.
        if (other && ob) other->FreeElement(ob);
      }
      nodes->FreeElement(node);
    }
  } catch (const std::exception&) {
    Report("Chyba v CreateAreaForQtree");
  }
}

// Must run after the nodes are made, because TPutLinesIntoNodes takes the line ends from these
// lists.
void TDeleteDirectRelationsToLinesInQTree::ProcessLeaf(TSpaceLineBegEndCell* leaf) { leaf->FreeLists(); }

// ---------------------------------------------------------------------------
// Faces

TAreaPointPlacer* TCreateAreaForBranch::Placer() {
  if (!placer_) placer_ = new TAreaPointPlacer();
  return placer_;
}

// The placer has no parent to free it, so it is freed by hand here.
void TCreateAreaForBranch::Destroying() {
  if (placer_) placer_->Free();
  placer_ = nullptr;
  TTool::Destroying();
}

// Walks the face twice: first to learn whether it closes and what its signed area is, then to
// collect the lines into an area and record it on the branches. A positive sum is a face, a
// negative one the outside of a connected group, so a lone square gives one area and one hole.
void TCreateAreaForBranch::DoIt() {
  // Cleared first, so that a skipped or failed branch does not hand the caller the previous face
  // again.
  SetOutput(nullptr);
  TNodeBranch* b = FaceBranchOf(GetInput());
  if (!b || !b->GetLine() || !b->GetOtherNode() || b->GetRightArea() || b->NotRegularArea) return;
  TPolyLineAreaElement* s = nullptr;
  try {
    // The walk marks what it passes, so it ends however large the face is;
    // one that runs into a mark cannot close and is reported.
    int32_t count = 0;
    bool ok = false;
    TraceFace(b, areaValue_, ok, true, count);
    if (!ok) {
      double x = 0, y = 0;
      b->GetLine()->GetXYDirected(0, b->LineBegin, x, y);
      PostText(this, MessageCode::ProtocolText,
               fmt::format("Plochu nelze uzavřít: obrys od bodu {:.3f}, {:.3f} se nevrací do výchozí větve", x, y));
      return;
    }
    // Written as a negated comparison so that a NaN sum is turned away too, along with slivers of
    // 0.001 or less.
    if (!(std::fabs(areaValue_) > 0.001)) return;
    const bool hole = areaValue_ < 0;
    b->NotRegularArea = false;
    areaValue_ = BranchPartialArea(b);
    TNode* node = nullptr;
    TNodeBranch* r = b->NextFaceBranch(node);
    if (!r) return;
    s = new TPolyLineAreaElement();
    s->AddLine(b->GetLine(), b->LineBegin);
    if (hole)
      s->SetIsHole(true);
    else
      b->SetRightArea(s);
    ThrottledPump pump;
    while (r && r != b) {
      // The mark left by the first walk is taken off as the branch gets its area; from then on the
      // right area is what keeps it from being traced again.
      r->NotRegularArea = false;
      r->SetRightArea(s);
      s->AddLine(r->GetLine(), r->LineBegin);
      areaValue_ += BranchPartialArea(r);
      r = r->NextFaceBranch(node);
      pump.Pump();
    }
    if (!(std::fabs(areaValue_) > 0.001)) {
      s->Free();
      return;
    }
    if (areaValue_ < 0) {
      s->SetIsHole(true);
    } else {
      // Only a real face gets a label point; a hole needs none.
      TAreaPointPlacer* placer = Placer();
      placer->SetInput(s);
      placer->DoIt();
      // The placer outlives this face, so its links to the finished area are dropped.
      placer->SetInput(nullptr);
      placer->SetOutput(nullptr);
    }
    SetOutput(s);
  } catch (const std::exception& ex) {
    if (s) s->Free();
    SetOutput(nullptr);
    PostText(this, MessageCode::ProtocolText, std::string("Chyba při tvorbě plochy: ") + ex.what());
  }
}

// The tree and the maker live in fields because ProcessLeaf, called from within the walk, needs
// them; one maker serves all leaves. Other input than an owner entity leaves the output nil.
void TCreateAreasForQTree::DoIt() {
  SetOutput(nullptr);
  if (!GetInput() || !GetInput()->Is<TOwnerEntity>()) return;
  areas_ = new TRectEntityQTree();
  maker_ = new TCreateAreaForBranch();
  Built = 0;
  TProchazecListuQTreeGauge::DoIt();
  maker_->Free();
  maker_ = nullptr;
  SetOutput(areas_);
}

void TCreateAreasForQTree::ProcessLeaf(TSpaceLineBegEndCell* leaf) {
  try {
    TOwnerEntity* nodes = LeafNodes(leaf);
    if (!nodes) return;
    for (int i = 0; i < nodes->GetCount(); ++i) {
      TNode* node = AsNode(nodes->GetElement(i));
      if (!node) continue;
      for (int k = 0; k < node->GetCount(); ++k) {
        TNodeBranch* b = FaceBranchOf(node->GetElement(k));
        // Branches come before the lines in a node, so the first element that is not a branch ends
        // the search.
        if (!b) break;
        // Skips branches whose face has been built from another branch, so a face of four lines is
        // not built four times.
        if (!b->GetLine() || b->GetRightArea() || b->NotRegularArea) continue;
        maker_->SetInput(b);
        maker_->DoIt();
        pump_.Pump();
        // No output means the face did not close, was too small or failed; the walk simply goes on
        // to the next branch.
        if (TElement* out = maker_->GetOutput()) {
          ++Built;
          areas_->SetNextRectEntity(static_cast<TRectEntity*>(out));
        }
      }
    }
  } catch (const std::exception&) {
    Report("Chyba v CreateAreaForQtree");
  }
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TProchazecListuQTree, kUnit) {
  b.Integer<&TProchazecListuQTree::LeavesCount>("LeavesCount").Never();
}
SULKA_DEFINE_CLASS(TProchazecListuQTreeGauge, kUnit) {}
SULKA_DEFINE_CLASS(TPutLinesIntoNodes, kUnit) {}
SULKA_DEFINE_CLASS(TPutNodesIntoQTree, kUnit) {}
SULKA_DEFINE_CLASS(TNodeConector, kUnit) {
  using C = TNodeConector;
  b.Boolean<&C::JoinDifferentLines, &C::JoinDifferentLines>("JoinDifferentLines");
  b.Boolean<&C::DeletePseudoNode, &C::DeletePseudoNode>("DeletePseudoNode");
  b.Integer<&C::MaxCoordsCount, &C::MaxCoordsCount>("MaxCoordsCount");
}
SULKA_DEFINE_CLASS(TNodesConector, kUnit) {
  using C = TNodesConector;
  b.Boolean<&C::JoinDifferentLines, &C::JoinDifferentLines>("JoinDifferentLines");
  b.Boolean<&C::DeletePseudoNodes, &C::DeletePseudoNodes>("DeletePseudoNodes");
  b.Integer<&C::MaxCoordsCount, &C::MaxCoordsCount>("MaxCoordsCount");
}
SULKA_DEFINE_CLASS(TRemoveSingleLinesInQTree, kUnit) {}
SULKA_DEFINE_CLASS(TDeleteDirectRelationsToLinesInQTree, kUnit) {}
SULKA_DEFINE_CLASS(TCreateAreaForBranch, kUnit) {
  b.Float<&TCreateAreaForBranch::GetAreaValue>("AreaValue").Never();
}
SULKA_DEFINE_CLASS(TCreateAreasForQTree, kUnit) {}

// May be called repeatedly; the static flag lets only the first call register the classes.
void RegisterFacesModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TProchazecListuQTree::StaticClass());
  RegisterElementClass(TPutLinesIntoNodes::StaticClass());
  RegisterElementClass(TPutNodesIntoQTree::StaticClass());
  RegisterElementClass(TNodesConector::StaticClass());
  RegisterElementClass(TDeleteDirectRelationsToLinesInQTree::StaticClass());
  RegisterElementClass(TCreateAreaForBranch::StaticClass());
  RegisterElementClass(TCreateAreasForQTree::StaticClass());
}

}  // namespace sulka
