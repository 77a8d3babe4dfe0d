#include "geometry/spatial/areasfromlines.h"

#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/faces.h"
#include "geometry/spatial/joinlines.h"
#include "geometry/spatial/labelplacer.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"

namespace sulka {

namespace {
const char* const kUnit = "T_AreasFromLines";
const char* const kSubAreaUnit = "T_SubAreas";
const char* const kExtract = "Extrakce Geom. linií";

// The areas a model walker meets below the element, in its order, once
// for every time it meets one (an area held by several leaves of a tree
// comes once for each of them). Areas other than multi-areas hold no areas
// (their children are their vertices or member lines): the list is made
// without looking inside them.
void AreaVisits(TElement* root, std::vector<TAreaElement*>& out) {
  out.clear();
  std::vector<std::pair<TEntity*, size_t>> open;
  const auto begin = [&](TElement* e) {
    auto* a = e->As<TAreaElement>();
    if (a) out.push_back(a);
    if (a && !a->Is<TMultiAreaElement>()) return;
    if (!e->Is<TOwnerEntity>() || e->Is<TPolyLineElement>()) return;
    TEntity* ent = e->AsEntity();
    for (const auto& o : open)
      if (o.first == ent) return;  // a container holding itself is walked once
    open.push_back({ent, 0});
  };
  begin(root);
  while (!open.empty()) {
    TEntity* ent = open.back().first;
    const size_t next = open.back().second++;
    if (next >= ent->Children().size()) {
      open.pop_back();
      continue;
    }
    if (TElement* c = ent->Children()[next]) begin(c);
  }
}

void RunStep(TTool& tool, TElement* input, const char* name) {
  if (name) tool.SetName(name);
  tool.SetInput(input);
  tool.DoIt();
}
}  // namespace

// ---------------------------------------------------------------------------
// Cleaning

void TClearLines::DoIt() {
  auto* input = GetInput() ? GetInput()->As<TRectEntity>() : nullptr;
  if (!input) return;
  ProgressText(kExtract);
  auto* work = new TRectEntity();
  TRectEntity* fixed = nullptr;
  TJoinLines* join = nullptr;
  TElement* lineTree = nullptr;
  auto cleanup = [&]() {
    if (join) join->Free();
    if (lineTree) lineTree->Free();
    if (fixed) fixed->Free();
    work->Free();
  };
  try {
    TEntity* fixedSource = GetFixedLines();
    if (fixedSource && !fixedSource->IsEmpty()) {
      fixed = new TRectEntity();
      THledacLinii finder;
      finder.SetOutput(fixed);
      RunStep(finder, fixedSource, (std::string(kExtract) + " FIX").c_str());
    }
    THledacLinii finder;
    finder.SetOutput(work);
    RunStep(finder, input, kExtract);
  } catch (const std::exception&) {
    Report("Chyba při hledání linií");
    cleanup();
    return;
  }
  try {
    join = new TJoinLines();
    join->SetFixedLines(fixed);
    join->SnapDistance = SnapDistance > 0 ? SnapDistance : 0.01;
    join->CompareOnlyDifferentSource = false;
    join->SelfTest = SelfTest;
    join->OnlyEnds = OnlyEnds;
    join->QuickWay = QuickWay;
    join->SetInput(work);
    join->DoIt();
    lineTree = join->GetOutput();
  } catch (const std::exception&) {
    Report("Chyba při spojování linií");
    cleanup();
    return;
  }
  cleanup();
  SetOutput(input);
}

// ---------------------------------------------------------------------------
// Building the areas

void TAreasFromClearLines::FreeLineEnds() {
  if (lineEnds_) lineEnds_->Free();
  lineEnds_ = nullptr;
}

void TAreasFromClearLines::Destroying() {
  FreeLineEnds();
  TTool::Destroying();
}

void TAreasFromClearLines::DoIt() {
  auto* input = GetInput() ? GetInput()->As<TRectEntity>() : nullptr;
  if (!input) return;
  FreeLineEnds();
  const bool progress = input->GetCount() > 100;
  auto step = [&](const char* text) {
    if (progress) ProgressText(text);
  };
  auto position = [&](int n) {
    if (progress) SetProgress(n);
  };
  if (progress) StartProgress("Tvorba ploch", 0, 7);

  step("Načítání linií do QTREE");
  {
    TReadLinesIntoQTree reader;
    RunStep(reader, input, "Načítání linií do QTREE");
    lineEnds_ = reader.GetOutput() ? reader.GetOutput()->As<TSpaceLineBegEndCell>() : nullptr;
  }
  if (!lineEnds_) return;
  position(1);

  step("Vytváření uzlů v QTREE");
  {
    TPutNodesIntoQTree put;
    RunStep(put, lineEnds_, "Vytváření uzlů v QTREE");
  }
  position(2);

  step("Zapojování uzlů v QTree");
  {
    TNodesConector con;
    con.DeletePseudoNodes = false;
    con.JoinDifferentLines = false;
    con.MaxCoordsCount = 200;
    RunStep(con, lineEnds_, "Zapojování uzlů v QTree");
  }
  position(3);
  {
    TRemoveSingleLinesInQTree remove;
    RunStep(remove, lineEnds_, nullptr);
  }

  step("Rušení QTree vazeb na linie");
  {
    TDeleteDirectRelationsToLinesInQTree drop;
    RunStep(drop, lineEnds_, "Rušení QTree vazeb na linie");
  }
  position(4);

  step("Tvorba ploch v QTree");
  TRectEntityQTree* areaTree = nullptr;
  {
    TCreateAreasForQTree faces;
    RunStep(faces, lineEnds_, "Tvorba ploch v QTree");
    areaTree = faces.GetOutput() ? faces.GetOutput()->As<TRectEntityQTree>() : nullptr;
  }
  position(5);
  if (!areaTree) return;

  step("Tvorba Enkláv v QTree");
  auto* areas = new TAreaString();
  {
    // Both walks over the area tree meet the same areas in the same order:
    // found once, they are gone through as a list. The tree was built
    // here and holds nothing but its cells and the faces.
    std::vector<TAreaElement*> visits;
    AreaVisits(areaTree, visits);
    TSubAreaMakerInQTree holes;
    holes.SetName("Tvorba Enkláv v QTree");
    holes.SetInput(areaTree);
    holes.RunOver(areaTree, visits);
    THledacPloch collect;
    collect.SetOutput(areas);
    collect.SetInput(areaTree);
    {
      WaitCursor hourglass;
      for (TAreaElement* a : visits) a->SetIsDone(false);
      const auto total = static_cast<int32_t>(visits.size());
      if (total > 100) collect.StartProgress(collect.GetName(), 0, total);
      for (TAreaElement* a : visits) {
        ++collect.Count;
        if ((a->GetIsHole() && !collect.IncludeHoles) || a->GetIsDone()) continue;
        static_cast<TRectEntity*>(areas)->AddElement(a);
        a->SetIsDone(true);
      }
    }
  }
  position(6);

  step("Tvorba popisových bodů ploch");
  {
    // Again now that the holes are in: a point placed when the face was
    // built may have fallen into an island. An area without holes would
    // get the very point it has, so only those with holes are placed again.
    WaitCursor wait;
    Owned<TAreaPointPlacer> placer(new TAreaPointPlacer());
    for (TElement* e : areas->Children()) {
      auto* a = e ? e->As<TAreaElement>() : nullptr;
      THolesEntity* holes = a ? a->GetHoles() : nullptr;
      if (!holes || holes->IsEmpty()) continue;
      // A placement that fails leaves the box centre; it raises nothing.
      placer->SetInput(a);
      placer->DoIt();
    }
  }
  position(7);
  SetOutput(areas);
  if (progress) ProgressText("OK.");
  // Holes that went into no area go with the tree; the branches that named
  // them as their right area read nil from then on.
  areaTree->Free();
}

TCreateAreasFromLinesTool::TCreateAreasFromLinesTool() {
  AddTool(new TClearLines());
  AddTool(new TAreasFromClearLines());
}

// ---------------------------------------------------------------------------
// Holes into their areas

void TSubAreaMakerInQTree::DoIt() {
  auto* tree = GetInput() ? GetInput()->As<TRectEntityQTree>() : nullptr;
  if (!tree) return;
  SetAreaQTree(tree);
  position_ = 0;
  TProchazecPlochGauge::DoIt();
}

void TSubAreaMakerInQTree::Process(TElement* e) {
  TProchazecPlochGauge::Process(e);
  auto* h = e ? e->As<TAreaElement>() : nullptr;
  TRectEntityQTree* tree = GetAreaQTree();
  if (!h || !tree) return;
  ++position_;
  ReportPosition(position_);
  PlaceHole(tree, h);
}

void TSubAreaMakerInQTree::RunOver(TRectEntityQTree* tree, const std::vector<TAreaElement*>& visits) {
  SetAreaQTree(tree);
  position_ = 0;
  Count = 0;
  WaitCursor hourglass;
  // What the gauge's marking walk does, then the walk itself.
  for (TAreaElement* a : visits) a->SetIsDone(false);
  const auto total = static_cast<int32_t>(visits.size());
  if (total > 100) StartProgress(GetName(), 0, total);
  for (TAreaElement* h : visits) {
    ++Count;
    ++position_;
    ReportPosition(position_);
    PlaceHole(tree, h);
  }
}

void TSubAreaMakerInQTree::PlaceHole(TRectEntityQTree* tree, TAreaElement* h) {
  if (h->GetIsDone() || !h->GetIsHole()) return;
  h->SetIsDone(true);
  TPointRec probe;
  if (!h->GetPointAt(0, probe)) return;
  const double holeArea = -h->GetWholeArea();
  std::vector<TPolyLineElement*> members;
  for (TElement* c : h->Children())
    if (auto* l = c ? c->As<TPolyLineElement>() : nullptr) members.push_back(l);
  TAreaElement* best = nullptr;
  double bestArea = 0;
  TQTreeWalker walker;
  for (TElement* c = walker.First(tree, probe.X, probe.Y, probe.X, probe.Y, 0); c; c = walker.Next()) {
    auto* p = c->As<TAreaElement>();
    if (!p || p == h || p->GetIsHole()) continue;
    const double pArea = p->GetWholeArea();
    if (!(pArea > holeArea)) continue;
    if (best && !(pArea < bestArea)) continue;
    if (!p->ContainsRect(h->GetMinX(), h->GetMinY(), h->GetMaxX(), h->GetMaxY())) continue;
    bool shares = false;
    for (TPolyLineElement* l : members)
      if (p->IndexOf(l) >= 0) {
        shares = true;
        break;
      }
    if (shares || !p->IsPointInside(probe.X, probe.Y)) continue;
    best = p;
    bestArea = pArea;
  }
  if (best) best->AddHole(h);
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TClearLines, kUnit) {
  using C = TClearLines;
  b.Object<TEntity, &C::GetFixedLines, &C::SetFixedLines>("FixedLines");
  b.Float<&C::SnapDistance, &C::SnapDistance>("SnapDistance");
  b.Boolean<&C::SelfTest, &C::SelfTest>("SelfTest");
  b.Boolean<&C::OnlyEnds, &C::OnlyEnds>("OnlyEnds");
}
SULKA_DEFINE_CLASS(TAreasFromClearLines, kUnit) {}
SULKA_DEFINE_CLASS(TCreateAreasFromLinesTool, kUnit) {}
SULKA_DEFINE_CLASS(TSubAreaMakerInQTree, kSubAreaUnit) {
  b.Object<TRectEntityQTree, &TSubAreaMakerInQTree::GetAreaQTree, &TSubAreaMakerInQTree::SetAreaQTree>("AreaQTree");
}

void RegisterAreasFromLinesModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCreateAreasFromLinesTool::StaticClass());
  RegisterElementClass(TClearLines::StaticClass());
  RegisterElementClass(TAreasFromClearLines::StaticClass());
}

void RegisterSubAreaModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TSubAreaMakerInQTree::StaticClass());
}

}  // namespace sulka
