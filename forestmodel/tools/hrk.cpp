/*
 * Derives boundary lines from a source line layer and adds those not yet present to a boundary
 * layer. FindBorders sorts source features into three collections by the units on their two sides,
 * and CopyCollections replaces these shared features by copies, which must happen before
 * ResetAttributes and JoinLines change them. The copies are then gathered in all_, joined end to
 * end, and compared with the boundary layer by AddToBoundaryLayer. Steps pump messages through
 * Stop, so the layers and collections are held by references and raw pointers are fetched again
 * afterwards. A lost layer or collection sets interrupted_, which skips the remaining steps.
 */
#include "forestmodel/tools/hrk.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/tools/lhclinejoin.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/breaklines.h"
#include "geometry/spatial/nodes.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_CreateHRK";
constexpr const char* kHrkCrLf = "\r\n";
constexpr int kHrkPumpStep = 50;

// The area a line's owner stands for: a hole stands for the area holding it.
TAreaElement* BoundingArea(TElement* owner) {
  auto* area = owner ? owner->As<TPolyLineAreaElement>() : nullptr;
  if (!area) return nullptr;
  if (area->GetIsHole()) return area->GetHoleOwnerArea();
  return area;
}

// The first two units the line's areas lead to, in owner order; the walk
// stops at the second unit found (which may be the first one again).
template <class UnitOf>
void FirstTwoUnits(TPolyLineElement* line, UnitOf&& unitOf, TElement*& first, TElement*& second) {
  first = second = nullptr;
  for (int i = 0; i < line->GetOwnersCount(); ++i) {
    TAreaElement* area = BoundingArea(line->GetOwner(i));
    TElement* unit = area ? unitOf(area) : nullptr;
    if (!unit) continue;
    if (!first) {
      first = unit;
    } else {
      second = unit;
      return;
    }
  }
}

// Gives null when the element is no line feature, has no geometry, or has geometry of another
// class, so callers need a single test.
TPolyLineElement* LineOf(TElement* feature) {
  auto* f = feature ? feature->As<TMavelLineElement>() : nullptr;
  TGeometry* g = f ? f->GetGeometry() : nullptr;
  return g ? g->As<TPolyLineElement>() : nullptr;
}

// The line feature of the collection carrying the line.
TMavelLineElement* FeatureIn(TPolyLineElement* line, const TEntity* collection) {
  // A line can have several owners, such as areas and features of other layers, so the owner must
  // be both a line feature and a member of this collection.
  if (!line) return nullptr;
  for (int i = 0; i < line->GetOwnersCount(); ++i) {
    auto* f = line->GetOwner(i) ? line->GetOwner(i)->As<TMavelLineElement>() : nullptr;
    if (f && f->IsOwnedBy(collection)) return f;
  }
  return nullptr;
}

// Empties the collection from its end, where taking a child out costs
// nothing to search; the children belong to other layers too and stay.
void Empty(TEntity* collection) {
  for (int i = collection->GetLastIndex(); i >= 0; --i) collection->DeleteElement(i);
}

// Takes the children in the set out of the collection, the rest keeping
// their order: one pass, where taking each out by search would cost the
// square of the count.
void Drop(TEntity* collection, const std::unordered_set<const TElement*>& drop) {
  if (!collection || drop.empty()) return;
  std::vector<TElement*> kept;
  kept.reserve(static_cast<size_t>(collection->GetCount()));
  for (TElement* c : collection->Children())
    if (!drop.count(c)) kept.push_back(c);
  Empty(collection);
  for (TElement* c : kept) collection->SetNextElement(c);
}

// Takes every child out of the collection without freeing any, then frees
// it.
void ReleaseCollection(TEntity* collection) {
  if (!collection) return;
  Empty(collection);
  collection->Free();
}

// A node with fewer than two branches leaves b2, or both, null; branches after the second are not
// looked at.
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

// Ends the progress when the scope is left, whichever step the run stopped at.
struct HrkProgressEnd {
  TTool* t;
  ~HrkProgressEnd() { t->EndProgress(); }
};

}  // namespace

// An empty name clears the class. DoIt refuses to run while the class is null and names it among
// the missing inputs.
void TCreateHRK::SetReferenceClassName(const std::string& name) {
  referenceName_ = name;
  reference_ = name.empty() ? nullptr : FindElementClass(name);
}

// The collection becomes a child of the tool; the caller gets a plain pointer to it.
TPolyLineCollection* TCreateHRK::NewCollection(const char* name) {
  auto* c = new TPolyLineCollection();
  c->SetName(name);
  SetNextElement(c);
  return c;
}

// Pumps messages and then tests that all layers and collections still exist. The flag stays set
// until the next run, so once this has returned true it keeps doing so. Pointers taken before the
// call must be fetched again.
bool TCreateHRK::Stop() {
  MessagePump().ProcessMessages();
  if (!source_ || !hrk_ || !dilec_ || !oddeleni_ || !les_ || !all_) interrupted_ = true;
  return interrupted_;
}

// Narrows in three passes: source lines bounding a Tgis_Dilec go to dilec_, those of them also
// bounding a Tgis_Oddeleni move on to oddeleni_, and those of them with a reference unit on one
// side only move on to les_. A line therefore ends up in the collection of the highest level it
// bounds. The collections hold the source's own features here, not copies.
void TCreateHRK::FindBorders() {
  const ElementClass& ref = *reference_;
  const bool refIsGroup = ref.InheritsFrom(Tgis_PorostniSkupina::StaticClass());
  // The unit of the reference class an area belongs to; outside stand
  // groups an area inside one does not count.
  auto referenceUnit = [&](TAreaElement* area) -> TElement* {
    if (!refIsGroup && area->FindUpByClass(Tgis_PorostniSkupina::StaticClass())) return nullptr;
    return area->FindUpByClass(ref);
  };
  // A line bounds the frame units when it has a unit on one side only or
  // two different ones.
  auto bounds = [&](TPolyLineElement* line, const ElementClass& frame) {
    // When the frame is the reference class itself, the unit found is already the frame unit and
    // no further climb is made.
    const bool same = &frame == &ref;
    TElement* first = nullptr;
    TElement* second = nullptr;
    FirstTwoUnits(
        line,
        [&](TAreaElement* area) -> TElement* {
          TElement* unit = referenceUnit(area);
          return unit && !same ? unit->FindUpByClass(frame) : unit;
        },
        first, second);
    // Units A and B, or A alone, make a border; A on both sides or no unit at all does not. Two
    // different stands inside one Tgis_Dilec both climb to that same unit, so the line between
    // them is no border at that level.
    return first && (!second || second != first);
  };

  ProgressText("Hledání hranic dílců");
  if (Stop()) return;
  SetProgressMax(GetLines_Source()->GetLastIndex());
  TPolyLineCollection* dilec = nullptr;
  for (int i = 0;; ++i) {
    if (i % kHrkPumpStep == 0) {
      SetProgress(i);
      // Stop was called just before the loop, so the first round only sets the progress.
      if (i > 0 && Stop()) return;
    }
    // Fetched anew in every round, since the pump above may have let the layer or the collection
    // go.
    TEntity* source = GetLines_Source();
    dilec = dilec_.get();
    if (i >= source->GetCount()) break;
    TElement* f = source->Children()[static_cast<size_t>(i)];
    TPolyLineElement* line = f && f->Is<TMavelLineElement>() ? LineOf(f) : nullptr;
    if (line && bounds(line, Tgis_Dilec::StaticClass())) dilec->SetNextElement(f);
  }
  dilec->RecalculateBounds();

  ProgressText("Hledání hranic oddělení");
  if (Stop()) return;
  dilec = dilec_.get();
  TPolyLineCollection* oddeleni = oddeleni_.get();
  // Moved features are only noted here and dropped after the loop, because Drop rebuilds the child
  // list being walked.
  std::unordered_set<const TElement*> moved;
  for (TElement* f : dilec->Children()) {
    TPolyLineElement* line = LineOf(f);
    if (line && bounds(line, Tgis_Oddeleni::StaticClass())) {
      oddeleni->SetNextElement(f);
      moved.insert(f);
    }
  }
  oddeleni->RecalculateBounds();
  Drop(dilec, moved);

  ProgressText("Hledání hranic lesa");
  if (Stop()) return;
  oddeleni = oddeleni_.get();
  TPolyLineCollection* les = les_.get();
  std::vector<TElement*> forest;
  std::unordered_set<const TElement*> forestSet;
  for (int i = oddeleni->GetLastIndex(); i >= 0; --i) {
    TElement* f = oddeleni->Children()[static_cast<size_t>(i)];
    TPolyLineElement* line = LineOf(f);
    if (!line) continue;
    TElement* first = nullptr;
    TElement* second = nullptr;
    FirstTwoUnits(line, [&](TAreaElement* area) { return area->FindUpByClass(ref); }, first, second);
    // One reference unit and nothing on the other side marks the outer edge of the forest. Two
    // units, even the same one twice, keep the line where it is.
    if (first && !second) {
      forest.push_back(f);
      forestSet.insert(f);
    }
  }
  for (TElement* f : forest) les->SetNextElement(f);
  Drop(oddeleni, forestSet);
  les->RecalculateBounds();
}

// Replaces each collection by a new one of the same name whose features are copies with geometry
// of their own, so later changes leave the source layer as it was.
void TCreateHRK::CopyCollections() {
  ProgressText("Kopírování linií");
  if (Stop()) return;
  ElementRef<TPolyLineCollection>* slots[] = {&dilec_, &oddeleni_, &les_};
  const char* names[] = {"Hranice dílců", "Hranice oddělení", "Hranice lesa"};
  for (int k = 0; k < 3; ++k) {
    TPolyLineCollection* old = slots[k]->get();
    if (!old) {
      interrupted_ = true;
      return;
    }
    const ElementRef<TPolyLineCollection> copiesRef(NewCollection(names[k]));
    SetProgressMax(old->GetLastIndex());
    for (int i = 0;; ++i) {
      if (i % kHrkPumpStep == 0) {
        SetProgress(i);
        if (i > 0 && Stop()) return;
      }
      old = slots[k]->get();
      // The new collection can vanish during the pump too, and Stop does not test it because it is
      // not yet in its slot.
      if (!copiesRef) {
        interrupted_ = true;
        return;
      }
      if (i >= old->GetCount()) break;
      auto* f = old->Children()[static_cast<size_t>(i)]->As<TMavelLineElement>();
      if (!f) continue;
      TPolyLineElement* line = LineOf(f);
      // A line without points must be left out before the code below reads the first and last
      // point.
      if (!line || line->GetCoordsCount() == 0) {
        ++counts_.withoutGeometry;
        continue;
      }
      Owned<TElement> made = CopyElement(f);
      auto* copy = made ? made->As<TMavelLineElement>() : nullptr;
      if (!copy) continue;
      auto* geometry = new TPolyLineElement();
      std::vector<TPointRec> pts;
      line->GetPoints(pts);
      // Every copy runs towards larger X; a line whose ends share X is
      // turned round as well.
      const bool forward = pts.back().X > pts.front().X;
      // A line from (10,0) to (4,5) is stored as (4,5) to (10,0). A closed line has equal ends and
      // so is reversed.
      if (forward) {
        for (const TPointRec& p : pts) geometry->AddXY(p.X, p.Y);
      } else {
        for (auto it = pts.rbegin(); it != pts.rend(); ++it) geometry->AddXY(it->X, it->Y);
      }
      geometry->RecalculateBoundsFromCoords();
      geometry->UpdateLabelPoint();
      copy->SetGeometry(geometry);
      f->CopyAttributesTo(copy);
      copiesRef->AddElement(made.release());
    }
    // The old collection still holds the source's features, so it is emptied before it is freed.
    ReleaseCollection(old);
    *slots[k] = copiesRef.get();
  }
}

// Gives each copy the kind, colour, mark and accuracy of its collection. JoinLines compares Druh
// and Presnost, so this has to come before it.
void TCreateHRK::ResetAttributes() {
  ProgressText("Reset linií");
  if (Stop()) return;
  const std::pair<TPolyLineCollection*, HrkLineKind> kinds[] = {
      {dilec_.get(), kHrkDilec}, {oddeleni_.get(), kHrkOddeleni}, {les_.get(), kHrkLes}};
  for (const auto& [collection, kind] : kinds) {
    SetProgressMax(collection->GetLastIndex());
    for (int i = 0; i < collection->GetCount(); ++i) {
      if (i % kHrkPumpStep == 0) SetProgress(i);
      auto* f = collection->Children()[static_cast<size_t>(i)]->As<TMavelLineElement>();
      if (!f) continue;
      f->Druh = kind.druh;
      f->Barva = kind.barva;
      f->Znacka = kind.znacka;
      f->Presnost = kind.presnost;
    }
  }
  // Counted before joining, so the reported numbers are of copied lines, not of the joined ones.
  counts_.dilec = dilec_->GetCount();
  counts_.oddeleni = oddeleni_->GetCount();
  counts_.les = les_->GetCount();
}

// Joins pairs of lines that meet at a node: the second line's points go into the first, and the
// second line is freed. The nodes are kept up to date on the way, so a chain of several lines
// grows into one during a single pass.
void TCreateHRK::JoinLines(TPolyLineCollection* lines) {
  auto finder = MakeOwned<TFindBreakLineConnections>();
  finder->ConnectionsNumber = 2;
  finder->SetInput(lines);
  finder->DoIt();
  TEntity* nodes = finder->GetOutput() ? finder->GetOutput()->AsEntity() : nullptr;
  finder.reset();
  if (!nodes) return;
  // The nodes outlive the finder and are freed at the end of this method.
  const ElementRef<TEntity> nodesRef(nodes);
  const ElementRef<TPolyLineCollection> linesRef(lines);
  SetProgressMax(nodes->GetLastIndex());
  // Absorbed features leave the collections together at the end of the
  // pass: freeing each at once would search every collection holding it.
  std::vector<ElementRef<TElement>> absorbed;
  for (int i = 0;; ++i) {
    if (i % kHrkPumpStep == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
    }
    nodes = nodesRef.get();
    lines = linesRef.get();
    if (!nodes || !lines) {
      interrupted_ = true;
      break;
    }
    if (i >= nodes->GetCount()) break;
    auto* node = nodes->GetElement(i) ? nodes->GetElement(i)->As<TNode>() : nullptr;
    if (!node) continue;
    TNodeBranch* b1 = nullptr;
    TNodeBranch* b2 = nullptr;
    FirstTwoBranches(node, b1, b2);
    TPolyLineElement* l1 = b1 ? b1->GetLine() : nullptr;
    TPolyLineElement* l2 = b2 ? b2->GetLine() : nullptr;
    TMavelLineElement* f1 = FeatureIn(l1, lines);
    TMavelLineElement* f2 = FeatureIn(l2, lines);
    // Both branches carrying one line means a closed ring, which has nothing to be joined to.
    if (!f1 || !f2 || l1 == l2) continue;
    if (f1->Druh != f2->Druh || f1->Presnost != f2->Presnost) continue;
    // Two lines that both carry a symbol stay apart, as the joined line could keep only one.
    if (f1->Symbol > 0 && f2->Symbol > 0) continue;
    // The surviving line must be the one with the symbol: with Symbol 0 on the first and 3 on the
    // second, the roles are exchanged.
    if (f1->Symbol <= 0 && f2->Symbol > 0) {
      std::swap(b1, b2);
      std::swap(l1, l2);
      std::swap(f1, f2);
    }
    // Tells which end of each line touches the node. Read now, because the branches are children
    // of the node freed below.
    const bool l1Begin = b1->LineBegin;
    const bool l2Begin = b2->LineBegin;
    // The absorbed line's vertices past the node, from the node outwards.
    for (int v = 1; v < l2->GetCoordsCount(); ++v) {
      double x = 0, y = 0;
      l2->GetXYDirected(v, l2Begin, x, y);
      // Vertex 0 is the node point, which l1 already has, hence the start at 1. With l1 as N, A
      // and l2 as N, B, C, the insertions at the front give B, N, A and then C, B, N, A. If l1
      // ends at the node, the points are appended instead.
      if (l1Begin) l1->InsertXY(0, x, y);
      else l1->AddXY(x, y);
    }
    l1->RecalculateBoundsFromCoords();
    l1->UpdateLabelPoint();
    node->FreeAll();
    // The node at the absorbed line's far end takes the surviving line.
    TNode* farNode = nullptr;
    TNodeBranch* farBranch = nullptr;
    TNode::FindNodeOfLineEnd(l2, !l2Begin, farNode, farBranch);
    if (farNode && farBranch) {
      farNode->SetElementToRemove(l2);
      if (!l1->IsOwnedBy(farNode)) farNode->AddElement(l1);
      farBranch->SetLine(l1);
      // The end of l1 that touched the joined node now lies at this far node, so its direction
      // flag carries over. A later round at that node then extends the right end.
      farBranch->LineBegin = l1Begin;
    }
    l2->Free();
    absorbed.emplace_back(f2);
    ++counts_.joined;
  }
  if (TEntity* n = nodesRef.get()) n->Free();
  // References whose feature has gone meanwhile are empty and left out. The rest are dropped from
  // all four collections first and freed only after that.
  std::unordered_set<const TElement*> gone;
  for (const ElementRef<TElement>& f : absorbed)
    if (f) gone.insert(f.get());
  for (TEntity* c : {static_cast<TEntity*>(dilec_.get()), static_cast<TEntity*>(oddeleni_.get()),
                     static_cast<TEntity*>(les_.get()), static_cast<TEntity*>(all_.get())})
    Drop(c, gone);
  for (const ElementRef<TElement>& f : absorbed)
    if (TElement* e = f.get()) e->Free();
}

// Adds the lines of all_ that the boundary layer lacks. Likeness is judged by position within
// Tolerance, in both directions: a boundary feature's point may hit a new line, or a new line's
// point a boundary feature. One hit is enough to count the line as present.
void TCreateHRK::AddToBoundaryLayer() {
  ProgressText("... a vítězný finiš");
  if (Stop()) return;
  TPolyLineCollection* all = all_.get();
  TEntity* hrk = GetLines_HRK();
  all->RecalculateBounds();
  std::unordered_set<const TElement*> present;
  {
    Owned<TRectEntityQTree> tree(NewTreeOverLayer(all, "LEVEL QT"));
    for (TElement* e : hrk->Children()) {
      auto* f = e ? e->As<TMavelLineElement>() : nullptr;
      if (!f) continue;
      if (TElement* hit = tree->PickAt(f->GetX(), f->GetY(), Tolerance)) present.insert(hit);
    }
  }
  {
    Owned<TRectEntityQTree> tree(NewTreeOverLayer(hrk, "LEVEL QT1"));
    for (TElement* e : all->Children()) {
      auto* f = e ? e->As<TMavelLineElement>() : nullptr;
      // A line already matched in the first direction needs no second search.
      if (!f || present.count(f)) continue;
      if (tree->PickAt(f->GetX(), f->GetY(), Tolerance)) present.insert(f);
    }
  }
  counts_.present = static_cast<int32_t>(present.size());
  // Walks from the end, so the lines enter the layer in reverse order. They are also still members
  // of all_.
  for (int i = all->GetLastIndex(); i >= 0; --i) {
    auto* f = all->Children()[static_cast<size_t>(i)]->As<TMavelLineElement>();
    if (!f || present.count(f)) continue;
    hrk->SetNextElement(f);
    ++counts_.added;
  }
  if (auto* layer = hrk->As<TGeometryElementCollection>()) layer->RecalculateBounds();
}

void TCreateHRK::DoIt() {
  counts_ = {};
  interrupted_ = false;
  // Stays 1 through every early way out and becomes 0 only after a run that was not interrupted.
  Error = 1;
  std::vector<std::string> missing;
  if (!reference_) missing.push_back("referenční třída" + (referenceName_.empty() ? "" : " " + referenceName_));
  if (!GetLines_Source()) missing.push_back("vrstva linií Lines_Source");
  if (!GetLines_HRK()) missing.push_back("vrstva hranic Lines_HRK");
  // All missing inputs are gathered first, so one message names them together.
  if (!missing.empty()) {
    std::string text = "Hranice nevytvořeny, chybí:";
    for (const std::string& m : missing) text += std::string(kHrkCrLf) + "  " + m;
    Report(text);
    return;
  }
  {
    StartProgress(Comment, 0, 0);
    HrkProgressEnd end{this};
    // A new run starts from fresh collections.
    for (ElementRef<TPolyLineCollection>* slot : {&dilec_, &oddeleni_, &les_, &all_})
      if (TPolyLineCollection* old = slot->get()) old->Free();
    dilec_ = NewCollection("Hranice dílců");
    oddeleni_ = NewCollection("Hranice oddělení");
    les_ = NewCollection("Hranice lesa");
    all_ = NewCollection("Všechny hranice");

    FindBorders();
    if (!interrupted_) CopyCollections();
    if (!interrupted_) ResetAttributes();
    if (!interrupted_) {
      ProgressText("... skoro finiš");
      if (!Stop()) {
        TPolyLineCollection* all = all_.get();
        // The collections now hold the copies, so all_ shares them; this is why JoinLines has to
        // drop an absorbed feature from every collection.
        for (TPolyLineCollection* c : {oddeleni_.get(), dilec_.get(), les_.get()})
          for (TElement* f : c->Children()) all->AddElement(f);
      }
    }
    if (!interrupted_) {
      ProgressText("Jo .. ještě spojení linií");
      if (!Stop()) JoinLines(all_.get());
      // This pass gives the finder the oddeleni_ lines alone, so lines of the other two
      // collections ending at the same point no longer take part. It is skipped if the first pass
      // was interrupted, since Stop also returns that flag.
      if (!Stop()) JoinLines(oddeleni_.get());
    }
    if (!interrupted_) AddToBoundaryLayer();
  }

  std::string text = "Hranice: dílců " + IntToStr(counts_.dilec) + ", oddělení " + IntToStr(counts_.oddeleni) +
                     ", lesa " + IntToStr(counts_.les);
  text += std::string(kHrkCrLf) + "spojení linií: " + IntToStr(counts_.joined);
  text += std::string(kHrkCrLf) + "přidáno do vrstvy hranic: " + IntToStr(counts_.added) +
          ", už v ní bylo: " + IntToStr(counts_.present);
  if (counts_.withoutGeometry > 0)
    text += std::string(kHrkCrLf) + "linií bez geometrie nezkopírováno: " + IntToStr(counts_.withoutGeometry);
  if (interrupted_) text += std::string(kHrkCrLf) + "přerušeno: vrstva linií byla během běhu uvolněna";
  // Reported after an interruption too, as a warning with the counts reached so far.
  Report(text, interrupted_ ? MsgKind::Warning : MsgKind::Information);
  if (!interrupted_) Error = 0;
}

SULKA_DEFINE_CLASS(TCreateHRK, kUnit) {
  using C = TCreateHRK;
  b.Object<TEntity, &C::GetLines_Source, &C::SetLines_Source>("Lines_Source").Never();
  b.Object<TEntity, &C::GetLines_HRK, &C::SetLines_HRK>("Lines_HRK").Never();
  // Goes through the setter, so assigning the name also looks up the class.
  b.String<&C::GetReferenceClassName, &C::SetReferenceClassName>("ReferenceClassName");
  b.Float<&C::Tolerance, &C::Tolerance>("Tolerance");
  b.String<&C::Comment, &C::Comment>("Comment");
}

// Later calls return at once, so the class is registered a single time.
void RegisterHrkModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCreateHRK::StaticClass());
}

}  // namespace sulka
