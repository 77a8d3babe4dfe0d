/*
 * Turns gathered lines into a network that an editor can pick from and change. Build finds the
 * nodes, gives them boxes, notes which feature holds which line, and indexes nodes and lines in
 * two quadtrees; the pick methods search those trees. Edits run the other way: MoveNode and
 * LineChanged renew an element's box and its place in the tree together, because a tree still
 * filed by the old box would be searched in the wrong cells. The network holds its parts through
 * element references and handles, since the owner can free them while messages are pumped.
 */
#include "editing/editors/linenetwork.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <tuple>
#include <unordered_set>

#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "editing/editors/levelscript.h"
#include "editing/editors/noframeeditor.h"
#include "geometry/features.h"
#include "geometry/geomath.h"
#include "geometry/spatial/breaklines.h"
#include "geometry/spatial/labelplacer.h"
#include "geometry/spatial/nodes.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/walkers.h"
#include "platform/ui.h"

namespace sulka {

TPolyLineElement* NetworkLineOf(TElement* e) {
  if (!e) return nullptr;
  if (auto* line = e->As<TPolyLineElement>()) return line;
  auto* feature = e->As<TGeometryElement>();
  TGeometry* g = feature ? feature->GetGeometry() : nullptr;
  return g ? g->As<TPolyLineElement>() : nullptr;
}

void PlaceNode(TNode* node, double x, double y) {
  node->SetNodeX(x);
  node->SetNodeY(y);
  // A node at (10, 20) gets the box 9 to 11 by 19 to 21; the halves set below refer to its middle,
  // which is the node's point again.
  node->SetBounds({x - 1, y - 1, x + 1, y + 1});
  node->SetRelRefX(0.5);
  node->SetRelRefY(0.5);
}

int32_t EndIndex(const TNodeBranch* b) {
  TPolyLineElement* line = b->GetLine();
  // A line of 5 vertices gives 4 at its far end. An empty line gives -1 there, so the result is a
  // usable index only when the line has vertices.
  return b->LineBegin || !line ? 0 : line->GetCoordsCount() - 1;
}

void ExtendBox(TRectRec& box, bool& set, double minX, double minY, double maxX, double maxY) {
  if (!set) {
    box = {minX, minY, maxX, maxY};
    set = true;
    return;
  }
  box.MinX = std::min(box.MinX, minX);
  box.MinY = std::min(box.MinY, minY);
  box.MaxX = std::max(box.MaxX, maxX);
  box.MaxY = std::max(box.MaxY, maxY);
}

int32_t NearestInnerVertex(const TPolyLineElement* line, double x, double y, double tolerance) {
  if (!line) return -1;
  const int n = line->GetCoordsCount();
  // Starting at twice the tolerance lets the first vertex within reach win, even one exactly at
  // the tolerance. It also serves as the sign that nothing was found yet. With tolerance 5 and
  // inner vertices at distances 9, 4, 3, 8 and 1, the result is index 3: the 8 ends the scan
  // before the 1 is seen. A zero tolerance finds nothing.
  double best = 2 * tolerance;
  int32_t found = -1;
  for (int i = 1; i <= n - 2; ++i) {
    const double vx = line->GetCoordX(i), vy = line->GetCoordY(i);
    const double d = GeoMath::Distance(x, y, vx, vy);
    const bool near = std::fabs(vx - x) <= tolerance && std::fabs(vy - y) <= tolerance && d <= tolerance;
    if (near) {
      if (d < best) {
        best = d;
        found = i;
      }
    } else if (best < tolerance) {
      break;
    }
  }
  return found;
}

TElement* PickInTree(TFindRectEntityInQTreeByXY* finder, TRectEntityQTree* tree, double x, double y,
                     double tolerance) {
  if (!finder || !tree || tolerance <= 0) return nullptr;
  finder->SetInput(tree);
  finder->X = x;
  finder->Y = y;
  finder->Tolerance = tolerance;
  finder->DoIt();
  TElement* found = finder->GetOutput();
  // The finder is the caller's and serves one pick after another, so it is not left holding the
  // element found.
  finder->SetOutput(nullptr);
  return found;
}

void AnnounceRegion(TElement* sender, const TRectRec& box) {
  for (int i = 0; i < sender->GetOwnersCount(); ++i) {
    TElement* owner = sender->GetOwner(i);
    if (!owner) continue;
    // Each message is posted with KillData set, so each owner's message needs a rectangle of its
    // own; a shared one would be given up more than once.
    auto* data = new TRectEntity();
    data->SetBounds(box);
    auto* m = new TFenraMessage(MessageCode::RedrawRegion, sender, owner, data);
    m->KillData = true;
    m->Post();
  }
}

TEntity* ProjectOf(TEntity* projects, TElement* start) {
  if (!projects || !start) return nullptr;
  std::deque<TElement*> queue{start};
  // Elements can have several owners, so the same ancestor may be reached by several paths. The
  // set keeps each from being expanded twice and ends the search even if ownership runs in a
  // circle.
  std::unordered_set<TElement*> seen;
  while (!queue.empty()) {
    TElement* e = queue.front();
    queue.pop_front();
    if (!seen.insert(e).second) continue;
    // The queue works level by level, so the nearest match wins. An element held by the container
    // that is no entity does not end the search; its owners are still tried.
    if (e->IsOwnedBy(projects))
      if (auto* entity = e->AsEntity()) return entity;
    for (int i = 0; i < e->GetOwnersCount(); ++i)
      if (TElement* o = e->GetOwner(i)) queue.push_back(o);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------

bool TLineNetwork::AddLayerLines(std::string_view line, TEntity* into) {
  TEntity* layer = RunLevelScript(line);
  if (!layer) return false;
  auto* rect = into->As<TRectEntity>();
  const std::vector<TElement*>& children = layer->Children();
  // The first child alone decides: when it is a line or holds one, all children are taken over
  // without a further test.
  if (!children.empty() && NetworkLineOf(children.front())) {
    // Children already in the target are skipped, so naming the same layer twice adds its lines
    // once.
    for (TElement* e : children)
      if (!e->IsOwnedBy(into)) rect->SetNextElement(e);
    return true;
  }
  Owned<TLineExtractor> extract(new TLineExtractor());
  extract->NoDuplicates = true;
  extract->SetInput(layer);
  extract->SetOutput(into);
  extract->DoIt();
  return true;
}

bool TLineNetwork::Build(TTool* owner, TEntity* lines, const char* nodeTreeName, const char* lineTreeName,
                         std::string_view progress) {
  // The handle is taken while the owner surely exists. After each pause it is looked up again, as
  // the pointer alone can't tell whether the owner is still there.
  const int32_t self = HandleOf(owner);
  Free(owner);
  if (auto* rect = lines->As<TRectEntity>()) rect->ExtendByChildren();
  owner->StartProgress(progress, 0, 0);
  auto* nodes = new TOwnerEntity();
  nodes->SetName("NODES");
  owner->SetNextElement(nodes);
  nodes_ = nodes;
  {
    Owned<TFindBreakLineConnections> find(new TFindBreakLineConnections());
    find->AllNodes = true;
    find->SetInput(lines);
    find->SetOutput(nodes);
    find->DoIt();
  }
  if (ElementByHandle(self) != owner) return false;
  if (!nodes_.get() || nodes_->GetCount() == 0) {
    Free(owner);
    owner->EndProgress();
    return false;
  }
  // The nodes keep their coordinates here; the call is for the box and reference point, which the
  // index built below needs.
  for (TElement* e : nodes_->Children())
    if (auto* node = e->As<TNode>()) PlaceNode(node, node->GetNodeX(), node->GetNodeY());
  // Only lines inside a feature are noted. For a bare line IndexedOf finds no entry and answers
  // the line itself.
  for (TElement* e : lines->Children())
    if (auto* line = NetworkLineOf(e); line && line != e) featureOf_[HandleOf(line)] = e;
  // A network of a million nodes takes its time: the window stays alive.
  MessagePump().ProcessMessages();
  if (ElementByHandle(self) != owner) return false;
  for (auto [slot, name, input] : {std::tuple{&nodeTree_, nodeTreeName, nodes_.get()},
                                   std::tuple{&lineTree_, lineTreeName, lines}}) {
    if (!input || !BuildEditorIndex(owner, *slot, name, input)) return false;
    MessagePump().ProcessMessages();
    if (ElementByHandle(self) != owner) return false;
  }
  owner->EndProgress();
  return true;
}

void TLineNetwork::Free(TEntity* owner) {
  for (ElementRef<TRectEntityQTree>* slot : {&nodeTree_, &lineTree_}) {
    // The reference is cleared before the element is freed, so nothing run by the freeing can
    // reach the tree through this network. The trees go before the nodes they index.
    if (TRectEntityQTree* t = slot->get()) {
      *slot = nullptr;
      owner->FreeElement(t);
    }
  }
  if (TEntity* n = nodes_.get()) {
    nodes_ = nullptr;
    owner->FreeElement(n);
  }
  featureOf_.clear();
}

TNode* TLineNetwork::PickNode(TFindRectEntityInQTreeByXY* finder, double x, double y, double tolerance) const {
  TElement* e = PickInTree(finder, nodeTree_.get(), x, y, tolerance);
  return e ? e->As<TNode>() : nullptr;
}

TPolyLineElement* TLineNetwork::PickLine(TFindRectEntityInQTreeByXY* finder, double x, double y,
                                         double tolerance) const {
  return NetworkLineOf(PickInTree(finder, lineTree_.get(), x, y, tolerance));
}

TElement* TLineNetwork::IndexedOf(TPolyLineElement* line) const {
  auto it = featureOf_.find(HandleOf(line));
  // The entry may outlive its feature; the reference then reads null and the line stands for
  // itself.
  TElement* feature = it == featureOf_.end() ? nullptr : it->second.get();
  return feature ? feature : line;
}

void TLineNetwork::MoveNode(TNode* node, double x, double y) {
  TRectEntityQTree* tree = nodeTree_.get();
  // Out of the cells of its old place first: a node must be picked where
  // it stands now, not where it stood.
  if (tree) TPolyLineEditorNoFrame::Unindex(node, tree);
  // The new box must be set before the node goes back into the tree, which files it by that box.
  PlaceNode(node, x, y);
  if (tree) tree->AddElement(node);
}

bool TLineNetwork::LineChanged(TPolyLineElement* line) {
  line->RecalculateBoundsFromCoords();
  line->UpdateLabelPoint();
  TElement* indexed = IndexedOf(line);
  if (indexed != line)
    if (auto* r = indexed->As<TRectEntity>()) r->RecalculateBounds();
  TRectEntityQTree* tree = lineTree_.get();
  if (!tree) return false;
  // Only a line this index holds goes in again: another network's line
  // stays out of it.
  const int owners = indexed->GetOwnersCount();
  TPolyLineEditorNoFrame::Unindex(indexed, tree);
  if (indexed->GetOwnersCount() == owners) return false;
  tree->AddElement(indexed);
  return true;
}

void PlaceAreaLabels(const std::vector<TPolyLineElement*>& lines, const std::vector<const TLineNetwork*>& networks) {
  std::vector<TAreaElement*> areas;
  // Two changed lines often bound the same area. The set lets it in once, while the vector keeps
  // the order in which areas were found.
  std::unordered_set<TAreaElement*> seen;
  auto collect = [&](TElement* owned) {
    for (int i = 0; i < owned->GetOwnersCount(); ++i) {
      auto* area = owned->GetOwner(i) ? owned->GetOwner(i)->As<TAreaElement>() : nullptr;
      if (area && seen.insert(area).second) areas.push_back(area);
    }
  };
  for (TPolyLineElement* line : lines) {
    collect(line);
    for (const TLineNetwork* n : networks)
      if (TElement* indexed = n->IndexedOf(line); indexed != line) collect(indexed);
  }
  if (areas.empty()) return;
  Owned<TAreaPointPlacer> placer(new TAreaPointPlacer());
  for (TAreaElement* area : areas) {
    // The box has to be renewed before the placer runs, since its centre is what remains when no
    // better point is found.
    area->ExtendByChildren();
    // A placement that fails leaves the box centre; it raises nothing.
    placer->SetInput(area);
    placer->DoIt();
  }
}

}  // namespace sulka
