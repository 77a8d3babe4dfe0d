/*
 * Compares a line layer with an area layer and records a marker where the two, or the rings of the
 * areas, break a rule. Checks that need working data (a quadtree of area features, faces built
 * from copied lines, a list of boundary lines) keep it as named children of their own and free
 * those of an earlier run by name. They then walk one layer and put a feature, or the carrier,
 * into Input before RecordError. Window messages run during the walks and may free layers or
 * trees, so these are held through ElementRef and tested again after a pump.
 */
#include "checks/framework/lineareachecks.h"

#include <cmath>
#include <span>
#include <vector>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/spatialanalysis.h"
#include "geometry/spatial/walkers.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "t_CheckLinAre";
constexpr int kLineAreaPumpStep = 50;
// Geometries hang below their feature through a multi-geometry or an area
// at most; the bound keeps a cycle of links from spinning.
constexpr int kMaxClimb = 5;

// The feature of the layer the geometry belongs to, up through the
// geometries owning it (a member line, a part of a multi-area); nil when
// there is none.
TGeometryElement* FeatureIn(TElement* geometry, const TEntity* layer, int depth = 0) {
  if (!geometry || !layer || depth > kMaxClimb) return nullptr;
  for (int i = 0; i < geometry->GetOwnersCount(); ++i) {
    TElement* owner = geometry->GetOwner(i);
    if (!owner) continue;
    // A feature of another layer is passed over, not returned, as a geometry can have several
    // owners and just the one below this layer counts.
    if (auto* feature = owner->As<TGeometryElement>())
      if (feature->IsOwnedBy(layer)) return feature;
    if (owner->Is<TGeometry>())
      if (TGeometryElement* f = FeatureIn(owner, layer, depth + 1)) return f;
  }
  return nullptr;
}

// A hole stands for the area holding it.
TAreaElement* OuterArea(TElement* e) {
  auto* area = e ? e->As<TAreaElement>() : nullptr;
  if (area && area->GetIsHole())
    if (TAreaElement* holder = area->GetHoleOwnerArea()) return holder;
  return area;
}

// A line worth testing: two vertices at least, not all at one place.
bool UsableLine(TGeometry* g) {
  auto* line = g ? g->As<TPolyLineElement>() : nullptr;
  if (!line || line->GetCoordsCount() < 2) return false;
  TPointRec first, p;
  line->GetPointAt(0, first);
  // GetPointAt ends the loop by answering false past the last vertex. The comparison is exact:
  // (5,5),(5,5),(5,6) is usable, (5,5),(5,5) is not.
  for (int i = 1; line->GetPointAt(i, p); ++i)
    if (p.X != first.X || p.Y != first.Y) return true;
  return false;
}

// The parts of an area geometry: each part of a multi-area, else the area.
std::vector<TAreaElement*> AreaParts(TGeometry* g) {
  std::vector<TAreaElement*> parts;
  // The multi-area is tried first, so a geometry that answers to both classes is split into its
  // parts instead of being taken whole. A nil geometry gives an empty list.
  if (auto* multi = g ? g->As<TMultiAreaElement>() : nullptr) {
    for (TElement* c : multi->Children())
      if (auto* a = c ? c->As<TAreaElement>() : nullptr) parts.push_back(a);
  } else if (auto* a = g ? g->As<TAreaElement>() : nullptr) {
    parts.push_back(a);
  }
  return parts;
}

// The tool's child of the name and class; a new one, named and added, when
// there is none.
template <class T>
T* NamedChild(TTool* tool, const char* name) {
  // Name and class must both match: a child of the same name but another class is left alone and a
  // new one is added beside it.
  for (TElement* e : tool->Children())
    if (auto* found = e ? e->As<T>() : nullptr)
      if (found->GetName() == name) return found;
  auto* made = new T();
  made->SetName(name);
  tool->SetNextElement(made);
  return made;
}

// Frees the tool's children of that name (an earlier run's working data).
void FreeNamedChildren(TTool* tool, const char* name) {
  // Runs from the end so that freeing a child cannot shift those still to be visited.
  for (int i = tool->GetCount() - 1; i >= 0; --i) {
    TElement* e = tool->Children()[static_cast<size_t>(i)];
    if (e && e->GetName() == name) tool->FreeElement(e);
  }
}

// A quadtree of the layer's features, kept as the tool's child of that name
// in place of the one an earlier run left.
TRectEntityQTree* BuildTree(TTool* tool, TEntity* layer, const char* name) {
  FreeNamedChildren(tool, name);
  auto* tree = new TRectEntityQTree();
  tree->SetName(name);
  tool->SetNextElement(tree);
  // The tree is watched while it is filled: should it be freed during DoIt(), the caller gets nil
  // instead of a dangling pointer.
  ElementRef<TRectEntityQTree> ref(tree);
  Owned<TAddEntityToQTree> add(new TAddEntityToQTree());
  add->SetInput(layer);
  add->SetOutput(tree);
  add->DoIt();
  return ref.get();
}

// The first feature of the tree at the point (tolerance 0), through the
// check's point finder.
TElement* FeatureAt(TFindRectEntityInQTreeByXY* finder, TRectEntityQTree* tree, double x, double y) {
  if (!tree || !finder) return nullptr;
  finder->Tolerance = 0;
  finder->X = x;
  finder->Y = y;
  // One finder serves both trees, so the tree is set anew for each question. Clearing the output
  // keeps the hit of the previous point from being taken for this one.
  finder->SetInput(tree);
  finder->SetOutput(nullptr);
  finder->DoIt();
  return finder->GetOutput();
}

// Copies of the layer's lines (features' line geometries and bare lines),
// with vertices of their own.
TPolyLineString* CopyLines(TEntity* layer) {
  auto* copies = new TPolyLineString();
  std::vector<TPointRec> chain;
  for (TElement* e : layer->Children()) {
    TElement* g = e;
    if (auto* feature = e ? e->As<TGeometryElement>() : nullptr) g = feature->GetGeometry();
    auto* line = g ? g->As<TPolyLineElement>() : nullptr;
    if (!line || line->GetCoordsCount() < 2) continue;
    auto* copy = new TPolyLineElement();
    std::span<const TPointRec> pts = line->Points();
    // Points() can be empty for a line that does have vertices; they are then fetched into chain.
    // The span points into chain, so it must be used before the next line refills it.
    if (pts.empty()) {
      line->GetPoints(chain);
      pts = chain;
    }
    copy->ReplaceCoords(0, 0, pts);
    copy->RecalculateBoundsFromCoords();
    static_cast<TRectEntity*>(copies)->AddElement(copy);
  }
  return copies;
}

// A line layer with lines and an area layer, or the box that says which
// of them is missing.
bool BothLayersSet(TTool* check, TEntity* lines, TEntity* areas) {
  // An empty line layer is refused like a missing one, while an empty area layer passes.
  if (!lines || lines->GetCount() == 0) {
    Report(check->GetName() + ": vrstva Lines není definována nebo je prázdná!");
    return false;
  }
  if (!areas) {
    Report(check->GetName() + ": Areas není definováno!");
    return false;
  }
  return true;
}

// Window messages run; false when they freed the layer the walk goes over.
bool PumpKeeps(const ElementRef<TEntity>& layer) {
  MessagePump().ProcessMessages();
  return layer.get() != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// TCheck_LIN_ARE

void TCheck_LIN_ARE::DoIt() {
  ElementRef<TEntity> lines(GetLines()), areas(GetAreas());
  if (!BothLayersSet(this, lines.get(), areas.get())) return;
  StartProgress(GetName(), 0, lines->GetLastIndex());
  ProgressText("Pracovní struktura ploch");
  if (!PumpKeeps(lines) || !areas) return EndProgress();
  tree_ = BuildTree(this, areas.get(), "LEVEL QT");
  ProgressText("Line Checking...");
  Owned<TSpatialAnalysisTool> spatial(new TSpatialAnalysisTool());
  std::vector<TElement*> candidates;
  for (int i = 0; i < lines->GetCount(); ++i) {
    if (i % kLineAreaPumpStep == 0) {
      SetProgress(i);
      // Pumps at i = 0, 50, 100 and so on. The index is tested again because a handler may have
      // shortened the layer; leaving by break still reaches EndProgress.
      if (!PumpKeeps(lines) || !areas || !tree_ || i >= lines->GetCount()) break;
    }
    TElement* child = lines->Children()[static_cast<size_t>(i)];
    SetInput(child);
    auto* feature = child ? child->As<TGeometryElement>() : nullptr;
    TGeometry* g = feature ? feature->GetGeometry() : nullptr;
    if (!UsableLine(g)) continue;
    // A boundary of the layer's own areas lies on them, not inside or out.
    bool boundary = false;
    // The owners of the geometry tell a boundary, not its coordinates: a separate line drawn over
    // an area's boundary is still tested.
    for (int k = 0; k < g->GetOwnersCount() && !boundary; ++k)
      if (TAreaElement* area = OuterArea(g->GetOwner(k))) boundary = FeatureIn(area, areas.get()) != nullptr;
    if (boundary) continue;
    // The window only narrows the choice by bounds, with 1 as tolerance; each candidate still
    // needs the exact test below.
    tree_->ElementsInWindow(g->GetMinX(), g->GetMinY(), g->GetMaxX(), g->GetMaxY(), 1, candidates);
    bool inside = false;
    for (TElement* c : candidates) {
      auto* area = c ? c->As<TGeometryElement>() : nullptr;
      TGeometry* ag = area ? area->GetGeometry() : nullptr;
      if (!ag) continue;
      if (spatial->TestGeometries(g, ag) && spatial->Overlap) {
        inside = true;
        break;
      }
    }
    // With Inside set, a line found in an area (true == true) is recorded; with Inside clear, a
    // line found in none (false == false) is.
    if (inside == Inside) RecordError();
  }
  EndProgress();
}

// ---------------------------------------------------------------------------
// TCHeckAreaExists

TGeometryElement* TCHeckAreaExists::Carrier() { return NamedChild<TGeometryElement>(this, "G_E"); }

// Describes the geometry the carrier holds at the moment, so the text fits the marker being
// recorded: status "Exists" and an Area text of 12.5 give "Exists Are: 12.5". The carrier is
// looked up, not created, so asking for a message adds no child.
std::string TCHeckAreaExists::GetErrorMsg() {
  TGeometryElement* carrier = nullptr;
  for (TElement* e : Children())
    if (e && e->GetName() == "G_E") carrier = e->As<TGeometryElement>();
  TGeometry* g = carrier ? carrier->GetGeometry() : nullptr;
  if (!g) return "Missing Are";
  return status_ + " Are: " + g->GetPropertyText("Area");
}

// Tests the faces built from Lines against the area layers or, with RefCompareOnly, the two area
// layers against each other. Without Lines the face run stops with a box; without Areas it gives
// at most a protocol message and goes on.
void TCHeckAreaExists::DoIt() {
  ElementRef<TEntity> lines(GetLines()), areas(GetAreas()), refAreas(GetRefAreas());
  status_.clear();
  if (!RefCompareOnly && (!lines || lines->GetCount() == 0)) {
    Report(GetName() + ": vrstva Lines není definována nebo je prázdná!");
    return;
  }
  if (!areas && (MaxArea == 0 || RefCompareOnly)) {
    PostText(this, MessageCode::ProtocolText, GetName() + ": Areas není definováno!");
  }
  if (RefCompareOnly && !refAreas) PostText(this, MessageCode::ProtocolText, GetName() + ":Ref.Areas není definováno!");
  // Comparing two layers needs both: with one missing there is nothing to
  // compare, and every area of the other would come out as missing.
  if (RefCompareOnly && (!areas || !refAreas)) return;

  Carrier();
  SetInput(Carrier());
  finder_ = NamedChild<TFindRectEntityInQTreeByXY>(this, "FindXY");
  StartProgress(GetName(), 0, 0);
  ProgressText("Pracovní struktura ploch");
  TRectEntityQTree* areaTree = areas ? BuildTree(this, areas.get(), "LEVEL QT") : nullptr;
  // An empty reference layer gets no tree. In an empty tree each lookup would miss, and next to an
  // area tree CompareFaces would then skip every uncovered face as not present in the reference.
  TRectEntityQTree* refTree = refAreas && refAreas->GetCount() > 0 ? BuildTree(this, refAreas.get(), "Ref QT") : nullptr;
  if (!areaTree) FreeNamedChildren(this, "LEVEL QT");
  if (!refTree) FreeNamedChildren(this, "Ref QT");
  if (!RefCompareOnly) {
    CompareFaces(areaTree, refTree);
  } else {
    const std::string working = "Hledání chybějících ploch ...";
    int32_t markers = 0;
    ProgressText(working + refAreas->GetName());
    // Holds the name of the layer in which the area is missing, not of the one being walked. The
    // marker count runs on through both passes: 3 from the first and 2 from the second show 5.
    status_ = refAreas->GetName();
    if (CompareLayer(areas.get(), refTree, markers) && areas && refAreas) {
      ProgressText(working + areas->GetName());
      status_ = areas->GetName();
      CompareLayer(refAreas.get(), areaTree, markers);
    }
  }
  EndProgress();
}

// Builds the faces of the line network and marks those whose reference point no area covers. With
// a reference tree alone no face is skipped for being covered; the reference feature found there
// decides what is marked and with which status.
void TCHeckAreaExists::CompareFaces(TRectEntityQTree* areaTreeIn, TRectEntityQTree* refTreeIn) {
  ElementRef<TRectEntityQTree> areaTree(areaTreeIn), refTree(refTreeIn);
  ElementRef<TEntity> lines(GetLines());
  ProgressText("Pracovní přeplochování...");
  FreeNamedChildren(this, "Faces");
  {
    // The faces are built from copies: building cleans the lines it is
    // given (splits them at crossings and joins them where they go on), and
    // a check must leave the layer it checks as it found it.
    Owned<TPolyLineString> copies(CopyLines(lines.get()));
    Owned<TCreateAreasFromLinesTool> build(new TCreateAreasFromLinesTool());
    build->SetInput(copies.get());
    build->DoIt();
    if (TElement* out = build->GetOutput()) {
      out->SetName("Faces");
      SetNextElement(out);
    }
  }
  TEntity* faces = nullptr;
  for (TElement* e : Children())
    if (e && e->GetName() == "Faces") faces = e->AsEntity();
  if (!faces) return;
  ElementRef<TEntity> facesRef(faces);
  // An empty ElementRef can mean a tree that never existed or one freed by a handler. These flags
  // tell the two apart after a pump: the first is normal, the second ends the walk.
  const bool hadAreaTree = areaTree.get() != nullptr, hadRefTree = refTree.get() != nullptr;
  SetProgressMax(faces->GetLastIndex());
  const std::string working = "Hledání chybějících ploch ...";
  ProgressText(working);
  int32_t markers = 0;
  ElementRef<TGeometryElement> carrier(Carrier());
  for (int i = 0; i < faces->GetCount(); ++i) {
    if (i % kLineAreaPumpStep == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
      if (!facesRef || !carrier || i >= faces->GetCount()) break;
      if ((hadAreaTree && !areaTree) || (hadRefTree && !refTree)) break;
    }
    auto* face = faces->Children()[static_cast<size_t>(i)]->As<TAreaElement>();
    if (!face) continue;
    status_.clear();
    const double x = face->GetX(), y = face->GetY();
    TGeometryElement* reference = nullptr;
    if (areaTree) {
      if (FeatureAt(finder_.get(), areaTree.get(), x, y)) continue;
      // With a reference layer only faces present in it are reported.
      if (refTree && !FeatureAt(finder_.get(), refTree.get(), x, y)) continue;
    } else if (refTree) {
      if (TElement* hit = FeatureAt(finder_.get(), refTree.get(), x, y)) reference = hit->As<TGeometryElement>();
    }
    TGeometry* marked = face;
    if (MaxArea > 0) {
      // The sign of the area must not matter: with MaxArea 100 a face of -80 is kept, one of 120
      // or -120 is skipped.
      if (std::fabs(face->GetArea()) > MaxArea) continue;
      // The reference is set only when there is no area tree. An "Exists" marker borrows the part
      // of the reference area at the point, a "Hole " marker the face itself.
      TGeometry* part = reference ? reference->GetHitGeometry(x, y, 0) : nullptr;
      if (reference && part) {
        marked = part;
        status_ = "Exists";
      } else {
        status_ = "Hole ";
      }
    }
    carrier->SetGeometry(marked);
    SetInput(carrier.get());
    RecordError();
    ++markers;
    ProgressText(IntToStr(markers));
  }
}

// Looks up the reference point of each area part of one layer in the tree of the other. A nil tree
// hits nothing, so every part within MaxArea is recorded. Returns false when the layer, the
// carrier or a given tree was freed, which makes DoIt leave out the second pass.
bool TCHeckAreaExists::CompareLayer(TEntity* layerIn, TRectEntityQTree* otherIn, int32_t& markers) {
  ElementRef<TEntity> layer(layerIn);
  ElementRef<TRectEntityQTree> other(otherIn);
  ElementRef<TGeometryElement> carrier(Carrier());
  const bool hadOther = otherIn != nullptr;
  SetProgressMax(layer->GetLastIndex());
  for (int i = 0; i < layer->GetCount(); ++i) {
    if (i % kLineAreaPumpStep == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
      if (!layer || !carrier || (hadOther && !other)) return false;
      if (i >= layer->GetCount()) break;
    }
    auto* feature = layer->Children()[static_cast<size_t>(i)]->As<TGeometryElement>();
    if (!feature) continue;
    for (TAreaElement* part : AreaParts(feature->GetGeometry())) {
      if (MaxArea > 0 && std::fabs(part->GetArea()) > MaxArea) continue;
      if (FeatureAt(finder_.get(), other.get(), part->GetX(), part->GetY())) continue;
      carrier->SetGeometry(part);
      SetInput(carrier.get());
      RecordError();
      ++markers;
      ProgressText(status_ + " " + IntToStr(markers));
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Boundary lines of the areas

TAreaElement* TCheck_ARE_LIN_LostLines::AreaOfLayer(TElement* owner) const {
  TAreaElement* area = OuterArea(owner);
  return area && FeatureIn(area, GetAreas()) ? area : nullptr;
}

void TCheck_ARE_LIN_LostLines::RecordLine(TPolyLineElement* line) {
  auto* carrier = NamedChild<TGeometryElement>(this, "G_E");
  carrier->SetGeometry(line);
  SetInput(carrier);
  RecordError();
}

// A boundary is present in the line layer when the very same geometry hangs below one of its
// features. Another line with equal coordinates does not count.
void TCheck_ARE_LIN_LostLines::TestBorder(TPolyLineElement* line) {
  if (!FeatureIn(line, GetLines())) RecordLine(line);
}

// Looks for two owners that stand for one area. With the owners {area A, a feature, a hole of A},
// i = 0 gives A and j = 2 gives A again through OuterArea, so the line is recorded, once.
void TCheck_ARE_LIN_SameAre::TestBorder(TPolyLineElement* line) {
  const int n = line->GetOwnersCount();
  if (n < 2) return;
  for (int i = 0; i < n; ++i) {
    TAreaElement* area = AreaOfLayer(line->GetOwner(i));
    if (!area) continue;
    for (int j = i + 1; j < n; ++j)
      if (OuterArea(line->GetOwner(j)) == area) {
        RecordLine(line);
        return;
      }
  }
}

// Stops at the third owner that stands for an area of the layer. Other owners, such as line
// features, do not count, because ++areas runs only after AreaOfLayer has found one.
void TCheck_ARE_LIN_TooManyAres::TestBorder(TPolyLineElement* line) {
  const int n = line->GetOwnersCount();
  if (n < 3) return;
  int areas = 0;
  for (int i = 0; i < n; ++i)
    if (AreaOfLayer(line->GetOwner(i)) && ++areas == 3) {
      RecordLine(line);
      return;
    }
}

// The walk shared by the three boundary checks: collects the boundary lines into Borders and hands
// each to the virtual TestBorder. The derived checks pass the same gate, so they too need a
// non-empty Lines layer.
void TCheck_ARE_LIN_LostLines::DoIt() {
  ElementRef<TEntity> lines(GetLines()), areas(GetAreas());
  if (!BothLayersSet(this, lines.get(), areas.get())) return;
  NamedChild<TGeometryElement>(this, "G_E");
  StartProgress(GetName(), 0, 0);
  ProgressText("hledání hranic ploch...");
  FreeNamedChildren(this, "Borders");
  auto* borders = new TOwnerEntity();
  borders->SetName("Borders");
  SetNextElement(borders);
  ElementRef<TOwnerEntity> bordersRef(borders);
  {
    Owned<TLineExtractor> extract(new TLineExtractor());
    extract->NoDuplicates = true;
    extract->MaxLevel = 5;
    extract->SetInput(areas.get());
    extract->SetOutput(borders);
    extract->DoIt();
  }
  if (!bordersRef || !areas) return EndProgress();
  SetProgressMax(borders->GetLastIndex());
  ProgressText("Line Checking...");
  for (int i = 0; i < borders->GetCount(); ++i) {
    if (i % kLineAreaPumpStep == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
      // The line layer must outlive the walk: FeatureIn answers nil for a missing layer, so every
      // boundary would look lost.
      if (!bordersRef || !areas || !lines || i >= borders->GetCount()) break;
    }
    if (auto* line = borders->Children()[static_cast<size_t>(i)]->As<TPolyLineElement>()) TestBorder(line);
  }
  EndProgress();
}

// ---------------------------------------------------------------------------
// TCheck_ARE_LIN_OpenShape

void TCheck_ARE_LIN_OpenShape::TestRing(TAreaElement* area) {
  auto* ring = area ? area->As<TPolyLineAreaElement>() : nullptr;
  if (!ring) return;
  struct Member {
    TPolyLineElement* line;
    bool forward;
  };
  std::vector<Member> members;
  // The direction is asked for by child index, while children that are not lines or have no
  // vertices are being dropped; the position in members could be a different number.
  const auto& kids = ring->Children();
  for (size_t i = 0; i < kids.size(); ++i)
    if (auto* line = kids[i] ? kids[i]->As<TPolyLineElement>() : nullptr)
      if (line->GetCoordsCount() > 0) members.push_back({line, ring->GetLineOrigin(static_cast<int>(i))});
  if (members.empty()) return;
  auto* carrier = NamedChild<TGeometryElement>(this, "G_E");
  for (size_t k = 0; k < members.size(); ++k) {
    const Member& a = members[k];
    // The modulo closes the ring: three members give the pairs 0-1, 1-2 and 2-0, and a single
    // member is compared with itself, so it has to be a closed line.
    const Member& b = members[(k + 1) % members.size()];
    TPointRec end, start;
    a.line->GetPointDirected(a.line->GetCoordsCount() - 1, a.forward, end);
    b.line->GetPointDirected(0, b.forward, start);
    // Exact comparison: a gap of 0.001 is already recorded. Each gap gets a marker of its own,
    // with the whole area as geometry and the gap in X and Y.
    if (end.X == start.X && end.Y == start.Y) continue;
    State = 1;
    X = end.X;
    Y = end.Y;
    carrier->SetGeometry(area);
    SetInput(carrier);
    RecordError();
  }
}

void TCheck_ARE_LIN_OpenShape::DoIt() {
  ElementRef<TEntity> areas(GetAreas());
  if (!areas) {
    Report(GetName() + ": Areas není definováno!");
    return;
  }
  NamedChild<TGeometryElement>(this, "G_E");
  StartProgress(GetName(), 0, 0);
  ProgressText("hledání neuzavřených hranic ploch...");
  SetProgressMax(areas->GetLastIndex());
  for (int i = 0; i < areas->GetCount(); ++i) {
    // Messages run for each feature here, not each fiftieth, so the layer and the index are tested
    // on every step.
    SetProgress(i);
    MessagePump().ProcessMessages();
    if (!areas || i >= areas->GetCount()) break;
    auto* feature = areas->Children()[static_cast<size_t>(i)]->As<TGeometryElement>();
    if (!feature) continue;
    for (TAreaElement* part : AreaParts(feature->GetGeometry())) TestRing(part);
  }
  EndProgress();
}

// ---------------------------------------------------------------------------

#define SULKA_PUBLISH_LINE_AREA_LAYERS(C)                                  \
  b.Object<TEntity, &C::GetLines, &C::SetLines>("Lines").Never();          \
  b.Object<TEntity, &C::GetAreas, &C::SetAreas>("Areas").Never()

SULKA_DEFINE_CLASS(TCheck_LIN_ARE, kUnit) {
  using C = TCheck_LIN_ARE;
  SULKA_PUBLISH_LINE_AREA_LAYERS(C);
  b.Boolean<&C::Inside, &C::Inside>("Inside");
}

SULKA_DEFINE_CLASS(TCHeckAreaExists, kUnit) {
  using C = TCHeckAreaExists;
  SULKA_PUBLISH_LINE_AREA_LAYERS(C);
  b.Object<TEntity, &C::GetRefAreas, &C::SetRefAreas>("RefAreas").Never();
  b.Float<&C::MaxArea, &C::MaxArea>("MaxArea");
  b.Boolean<&C::RefCompareOnly, &C::RefCompareOnly>("RefCompareOnly");
}

SULKA_DEFINE_CLASS(TCheck_ARE_LIN_LostLines, kUnit) {
  using C = TCheck_ARE_LIN_LostLines;
  SULKA_PUBLISH_LINE_AREA_LAYERS(C);
}

SULKA_DEFINE_CLASS(TCheck_ARE_LIN_SameAre, kUnit) {}

SULKA_DEFINE_CLASS(TCheck_ARE_LIN_TooManyAres, kUnit) {}

SULKA_DEFINE_CLASS(TCheck_ARE_LIN_OpenShape, kUnit) {
  using C = TCheck_ARE_LIN_OpenShape;
  b.Object<TEntity, &C::GetAreas, &C::SetAreas>("Areas").Never();
}

void RegisterLineAreaChecksModule() {
  // Repeated calls return at once, so the classes are registered a single time however many
  // callers ask.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCheck_LIN_ARE::StaticClass());
  RegisterElementClass(TCHeckAreaExists::StaticClass());
  RegisterElementClass(TCheck_ARE_LIN_LostLines::StaticClass());
  RegisterElementClass(TCheck_ARE_LIN_SameAre::StaticClass());
  RegisterElementClass(TCheck_ARE_LIN_TooManyAres::StaticClass());
  RegisterElementClass(TCheck_ARE_LIN_OpenShape::StaticClass());
}

}  // namespace sulka
