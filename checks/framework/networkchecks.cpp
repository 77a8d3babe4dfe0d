/*
 * Checks line networks, overlapping areas and paired point marks. The approach and overlap checks
 * build a quadtree of a layer, ask it for the neighbours of each feature and then test the exact
 * geometries; the angle check works on the nodes where lines connect; the pair check walks points
 * in layer order with one mark held open. Error, the position where there is one and the texts
 * behind GetErrorMsg are filled in before RecordError. Where a tree is built from a line or area
 * layer, the layer pointer is fetched again from an ElementRef afterwards.
 */
#include "checks/framework/networkchecks.h"

#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checks/framework/lineapproach.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/base/text.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/selectors.h"
#include "geometry/features.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/breaklines.h"
#include "geometry/spatial/nodes.h"
#include "geometry/spatial/pump.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/snaptools.h"
#include "platform/ui.h"

namespace sulka {

namespace GM = GeoMath;

// A constexpr variable at namespace scope has internal linkage, so the kUnit of another source
// file does not clash with this one.
constexpr const char* kUnit = "t_CHeck_NEXT";

namespace {

TPolyLineElement* LineOf(TElement* e) {
  auto* f = e ? e->As<TGeometryElement>() : nullptr;
  TGeometry* g = f ? f->GetGeometry() : nullptr;
  return g ? g->As<TPolyLineElement>() : nullptr;
}

// A line with at least two distinct vertices: others are passed over.
bool Usable(std::span<const TPointRec> pts) {
  // Comparing with the first vertex alone is enough: if no vertex differs from it, all of them are
  // equal.
  if (pts.size() < 2) return false;
  for (const TPointRec& p : pts)
    if (p.X != pts[0].X || p.Y != pts[0].Y) return true;
  return false;
}

// A quadtree of the children of the layer, built by the tool the scripts
// use, with the check's progress setting.
Owned<TRectEntityQTree> BuildNetworkTree(TTool* owner, TEntity* layer, const char* name) {
  // The caller owns the tree, which goes with the run instead of staying as a child of the check.
  Owned<TRectEntityQTree> tree(new TRectEntityQTree());
  tree->SetName(name);
  Owned<TAddEntityToQTree> builder(new TAddEntityToQTree());
  builder->SetNoProgress(owner->GetNoProgress());
  builder->SetInput(layer);
  builder->SetOutput(tree.get());
  builder->DoIt();
  return tree;
}

// The feature that lends the geometry to be marked to the markers: a child
// of the check, made on first use.
TGeometryElement* Carrier(TEntity* check, ElementRef<TGeometryElement>& ref) {
  // The carrier is found through the reference, not by name, so a check may rename it between
  // markers. If it was freed meanwhile, the reference is empty and a new one is made.
  if (!ref.get()) {
    auto* carrier = new TGeometryElement();
    carrier->SetName("G_E");
    check->SetNextElement(carrier);
    ref = carrier;
  }
  return ref.get();
}

}  // namespace

// ---------------------------------------------------------------------------
// Approaching lines

void TCheck_LIN_Approaching::DoIt() {
  Error = 0;
  if (Old)
    RunOld();
  else
    RunCurrent();
}

namespace {

// The vertices of a line as records, and the segment tree of a long one,
// made once a run.
class LineStore {
 public:
  struct Line {
    std::span<const TPointRec> pts;
    const approach::SegmentIndex* index = nullptr;
  };
  // The views returned stay usable while further lines are fetched: an unordered_map keeps its
  // values in place when it grows, so the line held by an outer loop survives the calls for its
  // partners. The keys are addresses, so the store must not outlive the lines.
  Line Get(TPolyLineElement* line) {
    Line out;
    out.pts = line->Points();
    if (out.pts.empty() && line->GetCoordsCount() > 0) {
      auto& copy = copies_[line];
      if (copy.empty()) line->GetPoints(copy);
      out.pts = copy;
    }
    // Lines with fewer vertices share the empty none_, so the index is never nil after Get. A
    // longer line gets its tree at the first request and keeps it for later comparisons.
    if (static_cast<int32_t>(out.pts.size()) >= approach::kIndexedVertices) {
      auto& idx = trees_[line];
      if (!idx) idx = std::make_unique<approach::SegmentIndex>(out.pts);
      out.index = idx.get();
    } else {
      out.index = &none_;
    }
    return out;
  }

 private:
  std::unordered_map<const TPolyLineElement*, std::vector<TPointRec>> copies_;
  std::unordered_map<const TPolyLineElement*, std::unique_ptr<approach::SegmentIndex>> trees_;
  approach::SegmentIndex none_;
};

}  // namespace

// Compares each line with the lines near it, from its own layer or, with TwoLayers, from RefLines.
// Within one layer a pair can come up twice, as (a, b) and later as (b, a), because the set of
// compared lines starts anew for each feature.
void TCheck_LIN_Approaching::RunCurrent() {
  TEntity* lines = GetLines();
  if (!lines || lines->IsEmpty()) {
    if (!SilentMode) Report("CheckLinApproaching - Lines !!!!");
    return;
  }
  TEntity* partners = lines;
  if (TwoLayers) {
    partners = GetRefLines();
    if (!partners || partners->IsEmpty()) {
      if (!SilentMode) Report("CheckLinApproaching - RefLines !!!!");
      return;
    }
  }
  StartProgress(Comment, 0, lines->GetLastIndex());
  ProgressText("Příprava vrstev...");
  ElementRef<TEntity> layerRef(lines), partnersRef(partners);
  Owned<TRectEntityQTree> tree = BuildNetworkTree(this, partners, "QT");
  // The layer may have been freed while the tree was built, so the plain pointer is taken again
  // from the reference before use.
  lines = layerRef.get();
  if (!lines || !partnersRef.get()) return;
  ProgressText("hop šup...");
  SetProgress(0);

  const approach::Settings settings{Tolerance, Ends, ENdsNeighborhood};
  LineStore store;
  std::vector<TElement*> near;
  std::unordered_set<const TPolyLineElement*> compared;
  std::vector<approach::Fault> faults;
  ThrottledPump pump;
  for (int i = 0; i < lines->GetCount(); ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      if (pump.Pump() && (!layerRef.get() || !partnersRef.get())) return;
      if (i >= lines->GetCount()) break;
    }
    TElement* feature = lines->GetElement(i);
    TPolyLineElement* a = LineOf(feature);
    if (!a) continue;
    const LineStore::Line la = store.Get(a);
    if (!Usable(la.pts)) continue;
    SetInput(feature);
    tree->ElementsInWindow(a->GetMinX(), a->GetMinY(), a->GetMaxX(), a->GetMaxY(), Tolerance, near);
    compared.clear();
    // Putting the line in first keeps it from being compared with itself, also when a second
    // feature carries the same geometry. A partner met twice is skipped in the same way.
    compared.insert(a);
    for (TElement* other : near) {
      TPolyLineElement* b = LineOf(other);
      if (!b || !compared.insert(b).second) continue;
      const LineStore::Line lb = store.Get(b);
      if (!Usable(lb.pts)) continue;
      // The list is reused and not cleared here, so the loop relies on CompareIndexed replacing
      // its contents; otherwise the faults of one pair would be recorded again for the next.
      approach::CompareIndexed(la.pts, *la.index, lb.pts, *lb.index, settings, !FullCheck, faults);
      for (const approach::Fault& f : faults) {
        X = f.x;
        Y = f.y;
        faultText_ = approach::FaultText(f);
        Error = GetFailureCode();
        // Only faults of kind ERR put the two features into ErrLines. IndexOf keeps a feature with
        // several such faults from being added again.
        if (f.kind == approach::FaultKind::ERR) {
          if (TEntity* err = GetErrLines()) {
            for (TElement* e : {feature, other})
              if (err->IndexOf(e) < 0) err->SetNextElement(e);
          }
        }
        RecordError();
      }
    }
  }
  EndProgress();
}

// Tests each vertex with the snapping tool instead of comparing pairs of lines. It looks at Lines
// alone: TwoLayers, RefLines and ErrLines have no effect here, and an empty layer is reported even
// with SilentMode.
void TCheck_LIN_Approaching::RunOld() {
  TEntity* lines = GetLines();
  if (!lines || lines->IsEmpty()) {
    Report("CheckLinApproaching - Input si žádá linie a ty nejsou !!!!");
    return;
  }
  StartProgress(Comment, 0, lines->GetLastIndex());
  ProgressText("Příprava vrstev...");
  ElementRef<TEntity> layerRef(lines);
  Owned<TRectEntityQTree> tree = BuildNetworkTree(this, lines, "QT");
  lines = layerRef.get();
  if (!lines) return;
  ProgressText("hop šup...");
  SetProgress(0);
  Owned<TPointLineSnapTool> snap(new TPointLineSnapTool());
  snap->SetFrameQT(tree.get());
  snap->SnapToLine = true;
  snap->SnapDistance = Tolerance;
  ThrottledPump pump;
  for (int i = 0; i < lines->GetCount(); ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      if (pump.Pump() && !layerRef.get()) return;
      if (i >= lines->GetCount()) break;
    }
    TElement* feature = lines->GetElement(i);
    TPolyLineElement* line = LineOf(feature);
    if (!line) continue;
    std::vector<TPointRec> pts;
    line->GetPoints(pts);
    if (!Usable(pts)) continue;
    SetInput(feature);
    // The line under test is shut out of the snapping, or each vertex would find its own line.
    snap->SetTabuElement(line);
    const TPointRec first = pts.front(), last = pts.back();
    for (size_t k = 0; k < pts.size(); ++k) {
      const TPointRec v = pts[k];
      // Runs the tool at the current vertex. The results stay in the tool until the next call, so
      // those of the first snap must be read before snapAt runs again.
      const auto snapAt = [&](bool toVertices) {
        snap->SnapToLinePoint = toVertices;
        snap->SnapToLineBody = true;
        snap->X = v.X;
        snap->Y = v.Y;
        snap->DoIt();
        return snap->Snapped;
      };
      if (!snapAt(true)) continue;
      bool fault = false;
      // A snap to a different position means another line is near but not touching. With Tolerance
      // 0.5, a vertex at (10, 0) that snaps to (10, 0.3) is a fault, unless (10, 0.3) is the first
      // or last vertex of its own line; then a second snap, to line bodies without their vertices,
      // decides.
      const bool onVertex = snap->SnapX == v.X && snap->SnapY == v.Y;
      if (!onVertex) {
        const bool atOwnEnd = (snap->SnapX == first.X && snap->SnapY == first.Y) ||
                              (snap->SnapX == last.X && snap->SnapY == last.Y);
        fault = !atOwnEnd || (snapAt(false) && snap->SnapStatus == 2);
      } else {
        // A vertex exactly at the snapped position is a fault with status 2, or with status 1 when
        // it is not an end. Of four vertices, k = 1 and 2 are inner.
        const bool inner = k > 0 && k + 1 < pts.size();
        fault = snap->SnapStatus == 2 || (snap->SnapStatus == 1 && inner);
      }
      if (!fault) continue;
      X = v.X;
      Y = v.Y;
      Error = GetFailureCode();
      RecordError();
      if (!FullCheck) break;
    }
  }
  EndProgress();
}

// ---------------------------------------------------------------------------
// Node angles

void TCheck_LIN_NodeAngles::DoIt() {
  // Finds the nodes of the network and measures the angles between successive branches at each.
  // The nodes become a child of the check and stay there until the next run frees them.
  Error = 0;
  TEntity* lines = GetLines();
  if (!lines || lines->IsEmpty()) {
    Report(GetName() + "- Input si žádá linie a ty nejsou !!!!");
    return;
  }
  // Zero stands for no limit given. The default is written to the field itself, so it is still
  // there after the run.
  if (MinValue == 0) MinValue = 0.1;
  StartProgress(Comment, 0, 0);
  ProgressText("Hledání uzlů ...");
  // The previous run's nodes go: they hold the lines they met.
  if (TEntity* old = nodes_.get()) FreeElement(old);
  Owned<TFindBreakLineConnections> finder(new TFindBreakLineConnections());
  finder->AllNodes = true;
  finder->SetNoProgress(GetNoProgress());
  finder->SetInput(lines);
  finder->DoIt();
  TEntity* nodes = finder->GetOutput() ? finder->GetOutput()->AsEntity() : nullptr;
  if (!nodes) return;
  SetNextElement(nodes);
  nodes_ = nodes;
  TGeometryElement* carrier = Carrier(this, carrier_);
  SetInput(carrier);
  SetProgressMax(nodes->GetLastIndex());
  ProgressText("kontrola úhlů ...");
  for (int i = 0; i < nodes->GetCount(); ++i) {
    if (i % 50 == 0) SetProgress(i);
    auto* node = nodes->GetElement(i)->As<TNode>();
    if (!node) break;
    const int n = node->GetBranchCount();
    if (n < 2) continue;
    const TPointRec at{node->GetNodeX(), node->GetNodeY()};
    TNodeBranch* first = nullptr;
    for (int k = 0; k < node->GetCount() && !first; ++k) first = node->GetElement(k)->As<TNodeBranch>();
    TNodeBranch* b = first;
    // At most n steps are taken, so branches that lead round in a circle cannot keep the loop
    // going.
    for (int k = 0; k < n && b; ++k) {
      TNodeBranch* next = node->NextBranch(b);
      if (!next) break;
      const double angle = GM::VectorsAngle({b->GetX2(), b->GetY2()}, at, {next->GetX2(), next->GetY2()});
      // The limit itself passes: with 0.1, an angle of 0.05 is recorded and one of 0.1 is not. A
      // branch without a line gives the carrier nothing to show.
      if (angle < MinValue && b->GetLine()) {
        X = at.X;
        Y = at.Y;
        Value = angle;
        State = RangeState();
        Error = GetFailureCode();
        carrier->SetGeometry(b->GetLine());
        RecordError();
      }
      b = next;
    }
  }
  // The carrier lends geometries only while the run lasts.
  if (carrier->GetGeometry()) carrier->SetGeometry(nullptr);
  EndProgress();
}

// ---------------------------------------------------------------------------
// Overlapping areas

std::string TCheck_ARE_Overlay::GetErrorMsg() {
  // The carrier bears the name of the feature at fault while a marker is recorded, which is how
  // that name gets into the message.
  TGeometryElement* carrier = carrier_.get();
  return (carrier ? carrier->GetName() : std::string()) + " " + faultText_;
}

namespace {

TAreaElement* AreaOf(TElement* e) {
  auto* f = e ? e->As<TGeometryElement>() : nullptr;
  TGeometry* g = f ? f->GetGeometry() : nullptr;
  return g ? g->As<TAreaElement>() : nullptr;
}

std::vector<TAreaElement*> PartsOf(TMultiAreaElement* m) {
  std::vector<TAreaElement*> parts;
  for (int k = 0; k < m->GetCount(); ++k)
    if (auto* p = m->GetElement(k)->As<TAreaElement>()) parts.push_back(p);
  return parts;
}

}  // namespace

// Overlap is judged by points: an area or part counts as lying in another when its reference point
// hits that other with tolerance 0; outlines are not compared. A feature reported for lying in
// another is not examined again, so of two equal areas one gets the marker.
void TCheck_ARE_Overlay::DoIt() {
  Error = 0;
  TEntity* areas = GetAreas();
  if (!areas) {
    PostText(this, MessageCode::ProtocolText, GetName() + "Input není nastaven nebo není entitou");
    return;
  }
  if (areas->IsEmpty()) return;
  // The first feature speaks for the layer: without an area there the whole layer is refused,
  // while later features without one are just passed over.
  if (!AreaOf(areas->GetElement(0))) {
    PostText(this, MessageCode::ProtocolText, GetName() + "Vrstva neobsahuje plochy");
    return;
  }
  const int last = areas->GetLastIndex();
  StartProgress("Kontrola duplicitních ploch", 0, last);
  ProgressText("příprava ...");
  ElementRef<TEntity> layerRef(areas);
  Owned<TRectEntityQTree> tree = BuildNetworkTree(this, areas, "LEVEL QT");
  areas = layerRef.get();
  if (!areas) return;
  // Features already reported, and the parts found inside others.
  std::unordered_set<const TElement*> reported;
  std::vector<TAreaElement*> inside;
  TGeometryElement* carrier = Carrier(this, carrier_);
  SetInput(carrier);
  int32_t faults = 0;
  // Geometry, name and text must be in place before RecordError, because the marker and
  // GetErrorMsg draw on them.
  const auto record = [&](TGeometry* g, const std::string& name, const std::string& text) {
    carrier->SetGeometry(g);
    carrier->SetName(name);
    faultText_ = text;
    Error = GetFailureCode();
    RecordError();
    ++faults;
  };
  std::vector<TElement*> near;
  ThrottledPump pump;
  const int count = areas->GetCount();
  for (int step = 0; step < count; ++step) {
    // Down reverses the order: three features are visited as 2, 1, 0. Of two areas whose points
    // lie in each other, the one visited first is kept and the other is reported.
    const int i = Down ? count - 1 - step : step;
    // The count was taken at the start. A layer that shrank is met with continue, not break, since
    // with Down the indexes past its new end come first.
    if (i >= areas->GetCount()) continue;
    SetProgress(i);
    ProgressText("Duplicity: " + IntToStr(faults));
    if (pump.Pump() && !layerRef.get()) return;
    TElement* e = areas->GetElement(i);
    auto* f = e->As<TGeometryElement>();
    if (!f || reported.count(f)) continue;
    TAreaElement* g = AreaOf(f);
    if (!g) continue;
    // Parts of one multi-area lying in another of its parts.
    if (auto* multi = g->As<TMultiAreaElement>()) {
      const std::vector<TAreaElement*> parts = PartsOf(multi);
      if (parts.size() > 1) {
        inside.clear();
        const auto isInside = [&](TAreaElement* p) {
          return std::find(inside.begin(), inside.end(), p) != inside.end();
        };
        for (size_t p = 0; p < parts.size(); ++p) {
          // A part found in an earlier one is not used as a container any more. If parts 2 and 3
          // lie in part 1, part 1 gets a single marker and the other two are skipped.
          if (isInside(parts[p])) continue;
          bool any = false;
          for (size_t q = p + 1; q < parts.size(); ++q) {
            if (isInside(parts[q])) continue;
            if (parts[p]->IsHit(parts[q]->GetX(), parts[q]->GetY(), 0)) {
              inside.push_back(parts[q]);
              any = true;
            }
          }
          if (any) record(parts[p], f->GetName(), "interní překryv!");
        }
      }
    }
    // Other features lying in this one.
    tree->ElementsInWindow(f->GetMinX(), f->GetMinY(), f->GetMaxX(), f->GetMaxY(), 1, near);
    for (TElement* ce : near) {
      auto* c = ce->As<TGeometryElement>();
      if (!c || c == f || reported.count(c)) continue;
      TAreaElement* v = AreaOf(c);
      if (!v) continue;
      if (auto* vm = v->As<TMultiAreaElement>()) {
        const std::vector<TAreaElement*> parts = PartsOf(vm);
        // With 2 of 3 parts hit the text says partial and two markers are made; with 3 of 3 it
        // says full and three are made. The feature itself enters the reported set once.
        inside.clear();
        for (TAreaElement* p : parts)
          if (g->IsHit(p->GetX(), p->GetY(), 0)) inside.push_back(p);
        if (inside.empty()) continue;
        const std::string text =
            std::string(inside.size() == parts.size() ? " úplný " : " částečný ") + "externí překryv!";
        for (TAreaElement* p : inside) record(p, c->GetName(), text);
        reported.insert(c);
      } else if (g->IsHit(v->GetX(), v->GetY(), 0)) {
        reported.insert(c);
        record(v, c->GetName(), std::string(" úplný ") + "externí překryv!");
      }
    }
  }
  ProgressText("Hledání duplicit: " + IntToStr(faults));
  if (carrier->GetGeometry()) carrier->SetGeometry(nullptr);
  EndProgress();
}

// ---------------------------------------------------------------------------
// Merge-mark pairs

std::string TCheck_PULSLU_Pairs::GetErrorMsg() {
  // Reads Input, Error and the two side texts as they are at the call, so these have to be set
  // before RecordError. Code 4 has two meanings, told apart by CheckForest.
  auto* point = GetInput() ? GetInput()->As<TMaveLElement>() : nullptr;
  const std::string p = point ? IntToStr(point->Presnost) : std::string();
  switch (Error) {
    case 1: return "Presnost: " + p;
    case 2: return "Lichá: " + p;
    case 3: return "Uhel: " + p;
    case 4:
      if (CheckForest) return "Různá PSK: " + p;
      return ByPropertiesComment + " " + p + ":" + thisText_ + ":" + otherText_;
    default: return "?";
  }
}

std::string TCheck_PULSLU_Pairs::PropertiesBeside(TGeometryElement* point, TElement* finder,
                                                  const std::vector<std::string>& names) {
  // Looks 2 units beside the point, at its angle plus 90 degrees, and joins the listed properties
  // of the feature found there: the values 5 and x give "5 x ". The cast is unchecked, so the
  // caller must pass the quadtree finder.
  TPointRec at{point->GetX(), point->GetY()}, moved;
  GM::PolarPoint(at, moved, point->GetAngle() + GM::kPi / 2, 2);
  auto* find = static_cast<TFindRectEntityInQTreeByXY*>(finder);
  find->X = moved.X;
  find->Y = moved.Y;
  find->SetOutput(nullptr);
  find->DoIt();
  TElement* found = find->GetOutput();
  if (!found) return ByPropertiesMissingComment;
  std::string text;
  for (const std::string& name : names) text += found->GetPropertyText(name) + " ";
  return text;
}

// Pairs the marks of one group in layer order: Presnost 10 opens a pair and the next 11 closes it.
// In the sequence 10, 11, 10, 10, 11, 11 the third mark gets code 2 for being left open and the
// last one for having no opener; the others form two pairs.
void TCheck_PULSLU_Pairs::DoIt() {
  Error = 0;
  TEntity* points = GetPoints();
  if (!points || points->IsEmpty()) return;
  StartProgress(Comment, 0, points->GetLastIndex());
  Owned<TForestModelSelector> selector;
  Owned<TRectEntityQTree> levelTree;
  Owned<TFindRectEntityInQTreeByXY> finder;
  std::vector<std::string> names;
  bool byProperties = false;
  // CheckForest wins when ByProperties is set as well.
  if (CheckForest) {
    selector.reset(new TForestModelSelector());
    selector->RefreshModel();
    selector->SetFrameClass(&Tgis_PorostniSkupina::StaticClass());
    selector->SetReferenceFrameClass(&Tgis_PorostniSkupina::StaticClass());
  } else if (ByProperties) {
    TEntity* level = GetByPropertiesLevel();
    std::string rest = ByPropertiesList, head, tail;
    // Takes the list apart at commas until no rest is left. Blank names are dropped, so "A, ,B"
    // gives A and B.
    while (!rest.empty()) {
      if (!SplitAtChar(rest, U',', head, tail)) {
        head = rest;
        tail.clear();
      }
      const std::string name = TrimSpaces(head);
      if (!name.empty()) names.push_back(name);
      rest = tail;
    }
    // Without a filled level and at least one name the property comparison is left out; the angles
    // of the pairs are still tested.
    byProperties = level && !level->IsEmpty() && !names.empty();
    if (byProperties) {
      levelTree = BuildNetworkTree(this, level, "BPQT");
      finder.reset(new TFindRectEntityInQTreeByXY());
      finder->SetInput(levelTree.get());
    }
  }
  int32_t faults = 0;
  const auto fault = [&](TGeometryElement* point, int32_t error) {
    SetInput(point);
    X = point->GetX();
    Y = point->GetY();
    Error = error;
    RecordError();
  };
  // Counts findings, not markers: a bad pair marks both points and counts once.
  const auto counted = [&] {
    ++faults;
    ProgressText("Chyb: " + IntToStr(faults));
  };
  const auto standGroupBeside = [&](TGeometryElement* point) -> TElement* {
    TPointRec at{point->GetX(), point->GetY()}, moved;
    GM::PolarPoint(at, moved, point->GetAngle() + GM::kPi / 2, 2);
    selector->X = moved.X;
    selector->Y = moved.Y;
    selector->DoIt();
    return selector->GetActualFrame();
  };
  TMavelPointElement* open = nullptr;
  for (int i = 0; i < points->GetCount(); ++i) {
    SetProgress(i);
    auto* point = points->GetElement(i)->As<TMavelPointElement>();
    // Points of other groups are passed over without disturbing an open pair.
    if (!point || point->Druh != PulsluGroup) continue;
    const int role = point->Presnost;
    if (!open) {
      if (role == 10) {
        open = point;
      } else {
        fault(point, role == 11 ? 2 : 1);
        counted();
      }
      continue;
    }
    if (role == 10) {
      fault(open, 2);
      counted();
      open = point;
      continue;
    }
    // A stray value is reported but the open mark stays open, so a following 11 still completes
    // the pair.
    if (role != 11) {
      fault(point, 1);
      counted();
      continue;
    }
    // A pair: the two marks must face each other across the boundary.
    TMavelPointElement* first = open;
    open = nullptr;
    // Without both geometries the pair gets code 3 and the comparison of what lies beside the
    // marks is skipped.
    const bool geometries = first->GetGeometry() && point->GetGeometry();
    bool fits = geometries;
    if (geometries) {
      const double a1 = GM::NormalizeAngle(first->GetAngle());
      const double a2 = GM::NormalizeAngle(point->GetAngle());
      double distance = 0, d = 0;
      GM::PolarDiff({first->GetX(), first->GetY()}, {point->GetX(), point->GetY()}, distance, d);
      // Both differences must lie strictly between 3/4 and 5/4 of pi, within 45 degrees of
      // opposite. With a1 = 0 and a2 = pi, turn is pi; a direction d of 3/2 pi makes across |pi/2
      // - 3/2 pi| = pi and the pair fits, while d = pi/2 makes it 0 and it does not.
      const double turn = std::fabs(a2 - a1);
      const double across = std::fabs(GM::NormalizeAngle(a1 + GM::kPi / 2) - d);
      fits = 3 * GM::kPi / 4 < turn && turn < 5 * GM::kPi / 4 && 3 * GM::kPi / 4 < across &&
             across < 5 * GM::kPi / 4;
    }
    if (!fits) {
      fault(first, 3);
      fault(point, 3);
      counted();
    }
    if (!geometries) continue;
    if (selector) {
      TElement* g1 = standGroupBeside(first);
      TElement* g2 = standGroupBeside(point);
      // Both sides must give the very same object; finding nothing on either side is a fault too.
      if (!g1 || !g2 || g1 != g2) {
        fault(first, 4);
        fault(point, 4);
        counted();
      }
    } else if (byProperties) {
      const std::string t1 = PropertiesBeside(first, finder.get(), names);
      const std::string t2 = PropertiesBeside(point, finder.get(), names);
      // Case does not matter. When nothing is found beside either mark, both texts are
      // ByPropertiesMissingComment and match, unless that comment is empty.
      if (t1.empty() || t2.empty() || LowerCase(t1) != LowerCase(t2)) {
        thisText_ = t1;
        otherText_ = t2;
        fault(first, 4);
        // The texts are swapped so that the message of each mark shows its own side first.
        thisText_ = t2;
        otherText_ = t1;
        fault(point, 4);
        counted();
      }
    }
  }
  // An opener still waiting when the points run out gets the same code as one replaced by another
  // opener.
  if (open) fault(open, 2);
  EndProgress();
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TCheck_LIN_Approaching, kUnit) {
  using C = TCheck_LIN_Approaching;
  b.Object<TEntity, &C::GetLines, &C::SetLines>("Lines").Never();
  b.Object<TEntity, &C::GetRefLines, &C::SetRefLines>("RefLines").Never();
  b.Object<TEntity, &C::GetErrLines, &C::SetErrLines>("ErrLines").Never();
  b.Float<&C::Tolerance, &C::Tolerance>("Tolerance");
  b.String<&C::Comment, &C::Comment>("Comment");
  b.Boolean<&C::TwoLayers, &C::TwoLayers>("TwoLayers");
  b.Boolean<&C::SilentMode, &C::SilentMode>("SilentMode");
  b.Boolean<&C::Old, &C::Old>("Old");
  b.Boolean<&C::Ends, &C::Ends>("Ends");
  b.Boolean<&C::ENdsNeighborhood, &C::ENdsNeighborhood>("ENdsNeighborhood");
}

SULKA_DEFINE_CLASS(TCheck_LIN_NodeAngles, kUnit) {
  using C = TCheck_LIN_NodeAngles;
  b.Object<TEntity, &C::GetLines, &C::SetLines>("Lines").Never();
  b.String<&C::Comment, &C::Comment>("Comment");
}

SULKA_DEFINE_CLASS(TCheck_ARE_Overlay, kUnit) {
  using C = TCheck_ARE_Overlay;
  b.Object<TEntity, &C::GetAreas, &C::SetAreas>("Areas").Never();
  b.Boolean<&C::Down, &C::Down>("Down");
}

SULKA_DEFINE_CLASS(TCheck_PULSLU_Pairs, kUnit) {
  using C = TCheck_PULSLU_Pairs;
  b.Object<TEntity, &C::GetPoints, &C::SetPoints>("Points").Never();
  b.String<&C::Comment, &C::Comment>("Comment");
  b.Integer<&C::PulsluGroup, &C::PulsluGroup>("PulsluGroup");
  b.Boolean<&C::CheckForest, &C::CheckForest>("CheckForest");
  b.Boolean<&C::ByProperties, &C::ByProperties>("ByProperties");
  b.Object<TEntity, &C::GetByPropertiesLevel, &C::SetByPropertiesLevel>("ByPropertiesLevel").Never();
  b.String<&C::ByPropertiesList, &C::ByPropertiesList>("ByPropertiesList");
  b.String<&C::ByPropertiesComment, &C::ByPropertiesComment>("ByPropertiesComment");
  b.String<&C::ByPropertiesMissingComment, &C::ByPropertiesMissingComment>("ByPropertiesMissingComment");
}

void RegisterNetworkChecksModule() {
  // Guards against registering the classes again when several callers ask for the module.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCheck_LIN_Approaching::StaticClass());
  RegisterElementClass(TCheck_LIN_NodeAngles::StaticClass());
  RegisterElementClass(TCheck_ARE_Overlay::StaticClass());
  RegisterElementClass(TCheck_PULSLU_Pairs::StaticClass());
}

}  // namespace sulka
