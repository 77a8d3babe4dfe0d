#include "geometry/spatial/breaklines.h"

#include <unordered_set>
#include <utility>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "geometry/features.h"
#include "geometry/projection.h"
#include "geometry/spatial/pump.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "G_BreakLines";
}

SULKA_DEFINE_CLASS(TFindBreakLineConnections, kUnit) {
  using C = TFindBreakLineConnections;
  b.Integer<&C::ConnectionsNumber, &C::ConnectionsNumber>("ConnectionsNumber");
  b.Boolean<&C::AllNodes, &C::AllNodes>("AllNodes");
  b.Boolean<&C::ByProjection, &C::ByProjection>("ByProjection");
  b.Object<TProjection, &C::GetProjection, &C::SetProjection>("Projection");
}

SULKA_DEFINE_CLASS(TFindSingleNodesInQTree, kUnit) {}

SULKA_DEFINE_CLASS(TFindLinesInNodesForEntity, kUnit) {
  using C = TFindLinesInNodesForEntity;
  b.Object<TEntity, &C::GetLinesEntity, &C::SetLinesEntity>("LinesEntity");
}

SULKA_DEFINE_CLASS(TJoinSimpleLines, kUnit) {}

SULKA_DEFINE_CLASS(TJoinMavelLines, kUnit) {
  using C = TJoinMavelLines;
  b.Object<TEntity, &C::GetRefLines, &C::SetRefLines>("RefLines");
  b.Boolean<&C::JoinRefLines, &C::JoinRefLines>("JoinRefLines");
  b.Boolean<&C::IgnorePresnost, &C::IgnorePresnost>("IgnorePresnost");
  b.Boolean<&C::SameDirection, &C::SameDirection>("SameDirection");
  b.String<nullptr, &C::SetNextSwitch>("NextSwitch").Never();
}

void RegisterBreakLinesModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TFindBreakLineConnections::StaticClass());
  RegisterElementClass(TFindLinesInNodesForEntity::StaticClass());
  RegisterElementClass(TJoinSimpleLines::StaticClass());
  RegisterElementClass(TJoinMavelLines::StaticClass());
}

namespace {

// Takes every child out of the container without freeing any, then frees
// the empty container: the children belong to the layers they came from.
void ReleaseWorkContainer(TEntity* work) {
  // From the end, by index: looking each child up would go over the whole
  // list every time.
  while (work->GetCount() > 0) work->DeleteElement(work->GetLastIndex());
  work->Free();
}

// The first two branches of the node, in its order.
void FirstTwoBranches(TNode* node, TNodeBranch*& b1, TNodeBranch*& b2) {
  b1 = b2 = nullptr;
  for (TElement* c : node->Children()) {
    auto* b = c ? c->As<TNodeBranch>() : nullptr;
    if (!b) continue;
    if (!b1) {
      b1 = b;
    } else {
      b2 = b;
      return;
    }
  }
}

// Merges L2 into L1 at the node where L1's end (first vertex when l1Begin)
// meets L2's: L2's vertices but the one at the node go onto that end of
// L1, from the node outwards.
void MergeThroughNode(TPolyLineElement* l1, bool l1Begin, TPolyLineElement* l2, bool l2Begin) {
  const int last = l2->GetCoordsCount() - 1;
  for (int i = 1; i <= last; ++i) {
    double x = 0;
    double y = 0;
    l2->GetXYDirected(i, l2Begin, x, y);
    if (l1Begin) l1->InsertXY(0, x, y);
    else l1->AddXY(x, y);
  }
  l1->RecalculateBoundsFromCoords();
}

// The node at L2's far end takes L1 in L2's place; L1's matching end is the
// one that grew.
void HandOverFarEnd(TPolyLineElement* l1, bool l1Begin, TPolyLineElement* l2, bool l2Begin) {
  TNode* farNode = nullptr;
  TNodeBranch* farBranch = nullptr;
  TNode::FindNodeOfLineEnd(l2, !l2Begin, farNode, farBranch);
  if (!farNode || !farBranch) return;
  farNode->SetElementToRemove(l2);
  if (!l1->IsOwnedBy(farNode)) farNode->AddElement(l1);
  farBranch->SetLine(l1);
  farBranch->LineBegin = l1Begin;
}

// Runs the node search for joining: the nodes where exactly two lines meet.
TEntity* FindTwoNodes(TEntity* input) {
  auto* finder = new TFindBreakLineConnections();
  finder->ConnectionsNumber = 2;
  finder->SetInput(input);
  finder->DoIt();
  TEntity* nodes = finder->GetOutput() ? finder->GetOutput()->AsEntity() : nullptr;
  finder->Free();
  return nodes;
}

}  // namespace

TEntity* FindTwoBranchNodes(TEntity* lines) { return FindTwoNodes(lines); }

TSpaceLineBegEndCell* ReadLineNodes(TEntity* lines, const std::function<void(const char*)>& stage) {
  auto tell = [&](const char* name) {
    if (stage) stage(name);
  };
  tell("Načítání linií do QTREE");
  TSpaceLineBegEndCell* tree = nullptr;
  {
    TReadLinesIntoQTree reader;
    reader.SetName("Načítání linií do QTREE");
    reader.SetInput(lines);
    reader.DoIt();
    tree = reader.GetOutput() ? reader.GetOutput()->As<TSpaceLineBegEndCell>() : nullptr;
  }
  if (!tree) return nullptr;
  tell("Vytváření uzlů v QTREE");
  {
    TPutNodesIntoQTree put;
    put.SetName("Vytváření uzlů v QTREE");
    put.SetInput(tree);
    put.DoIt();
  }
  tell("Zapojování uzlů v QTree");
  {
    TNodesConector connect;
    connect.SetName("Zapojování uzlů v QTree");
    connect.DeletePseudoNodes = false;
    connect.JoinDifferentLines = false;
    connect.MaxCoordsCount = 200;
    connect.SetInput(tree);
    connect.DoIt();
  }
  return tree;
}
void FirstTwoNodeBranches(TNode* node, TNodeBranch*& b1, TNodeBranch*& b2) { FirstTwoBranches(node, b1, b2); }
void MergeLineThroughNode(TPolyLineElement* l1, bool l1Begin, TPolyLineElement* l2, bool l2Begin) {
  MergeThroughNode(l1, l1Begin, l2, l2Begin);
}
void HandOverFarLineEnd(TPolyLineElement* l1, bool l1Begin, TPolyLineElement* l2, bool l2Begin) {
  HandOverFarEnd(l1, l1Begin, l2, l2Begin);
}

// ---------------------------------------------------------------------------
// Finding nodes

TProjection* TFindBreakLineConnections::GetProjection() const { return projection_.get(); }
void TFindBreakLineConnections::SetProjection(TProjection* p) { projection_ = p; }

void TFindSingleNodesInQTree::ProcessLeaf(TSpaceLineBegEndCell* leaf) {
  try {
    TOwnerEntity* nodes = LeafNodes(leaf);
    TEntity* out = GetOutput() ? GetOutput()->AsEntity() : nullptr;
    if (!nodes || !out) return;
    for (int i = nodes->GetCount() - 1; i >= 0; --i) {
      auto* node = nodes->GetElement(i) ? nodes->GetElement(i)->As<TNode>() : nullptr;
      if (node && (Wanted == 0 || node->GetBranchCount() == Wanted)) out->SetNextElement(node);
    }
  } catch (const std::exception&) {
    Report("Chyba v FindSingleNodesInQTree");
  }
}

void TFindBreakLineConnections::DoIt() {
  TEntity* input = GetInput() ? GetInput()->AsEntity() : nullptr;
  if (!input) return;
  std::string caption;
  if (AllNodes) {
    ConnectionsNumber = 0;
    caption = "Uzly";
  } else {
    if (ConnectionsNumber < 1) ConnectionsNumber = 1;
    caption = ConnectionsNumber == 1 ? std::string("Volné konce") : "Uzly s počtem " + IntToStr(ConnectionsNumber);
  }
  const bool progress = input->GetCount() > 100;
  if (progress) StartProgress(caption, 0, 5);
  auto step = [&](const char* text) {
    if (progress) ProgressText(text);
  };
  auto position = [&](int n) {
    if (progress) SetProgress(n);
  };

  TProjection* projection = ByProjection ? GetProjection() : nullptr;
  TRectRec page{};
  auto* work = new TRectEntity();
  if (projection) {
    projection->GetPageModelRect(page);
    for (TElement* c : input->Children()) {
      auto* r = c ? c->As<TRectEntity>() : nullptr;
      if (r && r->IntersectsRect(page.MinX, page.MinY, page.MaxX, page.MaxY)) work->AddElement(c);
    }
  } else {
    work->SetAddAllFrom(input);
    work->RecalculateBounds();
  }
  if (!GetOutput()) SetOutput(new TOwnerEntity());
  TEntity* out = GetOutput()->AsEntity();

  TSpaceLineBegEndCell* tree = nullptr;
  if (out) {
    int done = 0;
    tree = ReadLineNodes(work, [&](const char* stage) {
      if (done > 0) position(done);
      ++done;
      step(stage);
    });
    position(tree ? 3 : 1);
  }
  if (tree) {
    step("Hledání osamělých smutných uzlů v QTree");
    {
      TFindSingleNodesInQTree find;
      find.SetName("Hledání osamělých smutných uzlů v QTree");
      find.Wanted = ConnectionsNumber;
      find.SetInput(tree);
      find.SetOutput(out);
      find.DoIt();
    }
    position(4);
    step("Rušení QTree vazeb na linie");
    {
      TDeleteDirectRelationsToLinesInQTree drop;
      drop.SetName("Rušení QTree vazeb na linie");
      drop.SetInput(tree);
      drop.DoIt();
    }
    position(5);
    step("OK.");
    tree->Free();
  }
  ReleaseWorkContainer(work);
  if (!out) {
    if (progress) EndProgress();
    return;
  }

  if (projection) {
    for (int i = out->GetCount() - 1; i >= 0; --i) {
      auto* node = out->GetElement(i) ? out->GetElement(i)->As<TNode>() : nullptr;
      if (!node) continue;
      const double x = node->GetNodeX();
      const double y = node->GetNodeY();
      if (!(page.MinX < x && x < page.MaxX && page.MinY < y && y < page.MaxY)) out->FreeElementAt(i);
    }
  }

  // The nodes that went with the tree (or were dropped above) are gone;
  // no branch of the result keeps a link to one.
  std::unordered_set<const TElement*> kept(out->Children().begin(), out->Children().end());
  for (TElement* c : out->Children()) {
    auto* node = c ? c->As<TNode>() : nullptr;
    if (!node) continue;
    for (TElement* e : node->Children()) {
      auto* b = e ? e->As<TNodeBranch>() : nullptr;
      if (b && !kept.count(b->GetOtherNode())) b->SetOtherNode(nullptr);
    }
  }
  if (progress) EndProgress();
}

// ---------------------------------------------------------------------------
// Features at nodes

void TFindLinesInNodesForEntity::DoIt() {
  TElement* input = GetInput();
  TEntity* lines = GetLinesEntity();
  if (!input || !lines) return;
  auto* out = new TOwnerEntity();
  SetOutput(out);
  TEntity* nodes = input->AsEntity();
  if (!nodes || nodes->GetCount() == 0) return;
  // Handlers that run between nodes may free what this run holds.
  const ElementRef<TEntity> nodesRef(nodes);
  const ElementRef<TEntity> linesRef(lines);
  const ElementRef<TOwnerEntity> outRef(out);
  StartProgress("Extrakce linií z uzlů ...", 0, nodes->GetLastIndex());
  ThrottledPump pump;
  for (int i = 0;; ++i) {
    nodes = nodesRef.get();
    lines = linesRef.get();
    out = outRef.get();
    if (!nodes || !lines || !out || i >= nodes->GetCount()) break;
    SetProgress(i);
    TElement* c = nodes->GetElement(i);
    auto* node = c ? c->As<TNode>() : nullptr;
    if (node) {
      TPolyLineElement* line = nullptr;
      for (TElement* e : node->Children())
        if (e && (line = e->As<TPolyLineElement>())) break;
      TElement* feature = nullptr;
      if (line)
        feature = line->IsOwnedBy(lines) ? line : line->FindUpByClassOwnedBy(TGeometryElement::StaticClass(), lines);
      if (feature && out->IndexOf(feature) < 0) out->SetNextElement(feature);
    }
    pump.Pump();
  }
  EndProgress();
}

// ---------------------------------------------------------------------------
// Joining

void TJoinSimpleLines::DoIt() {
  TEntity* input = GetInput() ? GetInput()->AsEntity() : nullptr;
  if (!input || input->GetCount() == 0) return;
  StartProgress("Spojení linií...", 0, 0);
  MessagePump().ProcessMessages();
  TEntity* nodes = FindTwoNodes(input);
  if (!nodes) {
    EndProgress();
    return;
  }
  const ElementRef<TEntity> nodesRef(nodes);
  SetProgressMax(nodes->GetLastIndex());
  ThrottledPump pump;
  for (int i = 0;; ++i) {
    nodes = nodesRef.get();
    if (!nodes || i >= nodes->GetCount()) break;
    SetProgress(i);
    pump.Pump();
    nodes = nodesRef.get();
    if (!nodes || i >= nodes->GetCount()) break;
    auto* node = nodes->GetElement(i) ? nodes->GetElement(i)->As<TNode>() : nullptr;
    if (!node) continue;
    TNodeBranch* b1 = nullptr;
    TNodeBranch* b2 = nullptr;
    FirstTwoBranches(node, b1, b2);
    TPolyLineElement* l1 = b1 ? b1->GetLine() : nullptr;
    TPolyLineElement* l2 = b2 ? b2->GetLine() : nullptr;
    if (!l1 || !l2 || l1 == l2) continue;
    const bool l1Begin = b1->LineBegin;
    const bool l2Begin = b2->LineBegin;
    MergeThroughNode(l1, l1Begin, l2, l2Begin);
    l1->UpdateLabelPoint();
    node->FreeAll();
    HandOverFarEnd(l1, l1Begin, l2, l2Begin);
    l2->Free();
  }
  if (TEntity* n = nodesRef.get()) n->Free();
  EndProgress();
}

void TJoinMavelLines::SetNextSwitch(const std::string& text) {
  if (text.empty()) return;
  const char first = text[0];
  if (first == 'D' || first == 'd') SameDirection = true;
  else if (first == 'P' || first == 'p') IgnorePresnost = true;
}

TGeometryElementCollection* TJoinMavelLines::GetWorkLayer() {
  if (TGeometryElementCollection* w = work_.get()) return w;
  auto* w = new TGeometryElementCollection();
  SetNextElement(w);
  work_ = w;
  return w;
}

namespace {
int32_t IntProperty(TElement* e, std::string_view name) { return StrToIntDef(e->GetPropertyText(name), 0); }
}  // namespace

void TJoinMavelLines::DoIt() {
  TEntity* input = GetInput() ? GetInput()->AsEntity() : nullptr;
  if (!input || input->GetCount() == 0) return;
  // The block format's features belong to a higher module; they are found
  // by class name and read through their published properties.
  const ElementClass* mavel = FindElementClass("TMavelLineElement");
  TGeometryElementCollection* work = GetWorkLayer();
  const ElementRef<TGeometryElementCollection> workRef(work);
  work->SetAddAllFrom(input);
  TEntity* ref = GetRefLines();
  if (ref && ref->GetCount() > 0) work->SetAddAllFrom(ref);
  work->ExtendByChildren();

  StartProgress("Spojování linií bloku", 0, 0);
  MessagePump().ProcessMessages();
  TEntity* nodes = FindTwoNodes(work);
  if (!nodes) {
    Report("Spojení linií se z nějakého důvodu nepodařilo, asi bude pršet", MsgKind::Information);
  } else {
    const ElementRef<TEntity> nodesRef(nodes);
    SetProgressMax(nodes->GetLastIndex());
    ThrottledPump pump;
    for (int i = 0;; ++i) {
      nodes = nodesRef.get();
      if (!nodes || i >= nodes->GetCount()) break;
      SetProgress(i);
      pump.Pump();
      nodes = nodesRef.get();
      work = workRef.get();
      if (!nodes || !work || i >= nodes->GetCount() || !mavel) break;
      ref = GetRefLines();
      auto* node = nodes->GetElement(i) ? nodes->GetElement(i)->As<TNode>() : nullptr;
      if (!node) continue;
      TNodeBranch* b1 = nullptr;
      TNodeBranch* b2 = nullptr;
      FirstTwoBranches(node, b1, b2);
      auto featureOf = [&](TPolyLineElement* l) { return l ? l->FindUpByClassOwnedBy(*mavel, work) : nullptr; };
      auto inRef = [&](TPolyLineElement* l) { return ref && l && l->FindUpByClassOwnedBy(*mavel, ref); };
      TPolyLineElement* l1 = b1 ? b1->GetLine() : nullptr;
      if (inRef(l1) && !JoinRefLines) continue;
      TPolyLineElement* l2 = b2 ? b2->GetLine() : nullptr;
      if (inRef(l2) && !JoinRefLines) continue;
      TElement* f1 = featureOf(l1);
      TElement* f2 = featureOf(l2);
      if (!l1 || !l2 || l1 == l2 || !f1 || !f2) continue;
      if (IntProperty(f1, "Druh") != IntProperty(f2, "Druh")) continue;
      if (!IgnorePresnost && IntProperty(f1, "Presnost") != IntProperty(f2, "Presnost")) continue;
      if (SameDirection && b1->LineBegin == b2->LineBegin) continue;
      const int32_t symbol1 = IntProperty(f1, "Symbol");
      const int32_t symbol2 = IntProperty(f2, "Symbol");
      if (symbol1 > 0 && symbol2 > 0) continue;
      // The line with a symbol is the one kept.
      if (symbol1 <= 0 && symbol2 > 0) {
        std::swap(b1, b2);
        std::swap(l1, l2);
        std::swap(f1, f2);
      }
      const bool l1Begin = b1->LineBegin;
      const bool l2Begin = b2->LineBegin;
      auto* kept = f1->As<TRectEntity>();
      T2DCoordinate* refPoint = kept ? kept->GetRefPoint() : nullptr;
      const double refX = refPoint ? refPoint->GetX() : 0;
      const double refY = refPoint ? refPoint->GetY() : 0;
      MergeThroughNode(l1, l1Begin, l2, l2Begin);
      if (T2DCoordinate* p = kept ? kept->GetRefPoint() : nullptr) {
        p->SetX(refX);
        p->SetY(refY);
      }
      node->FreeAll();
      HandOverFarEnd(l1, l1Begin, l2, l2Begin);
      const ElementRef<TElement> f2Ref(f2);
      l2->Free();
      if (TElement* f = f2Ref.get()) f->Free();
    }
    if (TEntity* n = nodesRef.get()) n->Free();
  }
  // The working layer keeps nothing of the input beyond the run.
  if (TGeometryElementCollection* w = workRef.get())
    while (w->GetCount() > 0) w->DeleteElement(w->GetLastIndex());
  EndProgress();
}

}  // namespace sulka
