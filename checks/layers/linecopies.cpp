/*
 * Copies, moves and rebuilds line work held in layers. The two copying tools share one check of
 * the layers and one walk over the source, and differ in whether a copy gets the source's own
 * geometry or a new line. The transfer goes through a selection backwards, taking each feature out
 * of one layer and into another unless it is held back. The island tool gathers lines, keeps those
 * beside exactly one area of a given class and builds new areas from them. The copying walk lets
 * window messages run, so its layers are held by references that are tested again afterwards.
 */
#include "checks/layers/linecopies.h"

#include <vector>

#include "checks/layers/smalltools.h"
#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "forestmodel/tools/layerhelpers.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/walkers.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_LineCopies";
// Counted from 0, so a walk over 120 elements reports its position at 0, 50 and 100.
constexpr int kLineCopiesPumpStep = 50;

// Whether another feature that is a member of the target already has the
// geometry.
bool TargetHasGeometry(TGeometry* g, const TElement* feature, const TEntity* target) {
  // The search runs over the owners of the geometry, so its cost does not grow with the size of
  // the target. The feature itself is passed over: one that is a member of the target too does not
  // count as its own duplicate.
  for (int k = 0; k < g->GetOwnersCount(); ++k) {
    TElement* o = g->GetOwner(k);
    if (o && o != feature && o->Is<TGeometryElement>() && o->IsOwnedBy(target)) return true;
  }
  return false;
}

// A copy of the feature of its class and stored properties, nil when its
// class cannot be made.
TGeometryElement* CopyFeature(TGeometryElement* f) {
  Owned<TElement> made = CopyElement(f);
  auto* copy = made ? made->As<TGeometryElement>() : nullptr;
  // Ownership passes to the caller only when the cast succeeds; otherwise the copy is freed here
  // with its holder.
  if (copy) made.release();
  return copy;
}

// A new line of the line's class (a plain line for one made of other
// lines) with plain vertices at the line's vertices.
TPolyLineElement* HardCopyLine(TPolyLineElement* line) {
  TPolyLineElement* copy = nullptr;
  // A line made of other lines is not copied as such, since its vertices are those of its members;
  // it falls through to the plain line below.
  if (!line->Is<TMultiPolyLineElement>()) {
    Owned<TElement> made = CopyElement(line);
    copy = made ? made->As<TPolyLineElement>() : nullptr;
    if (copy) made.release();
  }
  if (!copy) copy = new TPolyLineElement();
  // Whatever vertices the copy brought along are taken off, from the last to the first so that the
  // remaining indices hold. The vertices added next are then the only ones, made from coordinates
  // alone.
  for (int i = copy->GetCoordsCount() - 1; i >= 0; --i) copy->DeleteCoord(i);
  std::vector<TPointRec> points;
  line->GetPoints(points);
  for (const TPointRec& p : points) copy->AddXY(p.X, p.Y);
  copy->RecalculateBoundsFromCoords();
  copy->UpdateLabelPoint();
  return copy;
}

// Walks the source's elements in order with the copying tools' progress:
// the position every 50 elements, pending window messages run. False when
// the source or the target went meanwhile.
template <class Step>
void WalkSource(TTool* tool, const std::string& name, TEntity* source, TEntity* target, Step step) {
  // The references turn empty when a layer is freed, which the test after the message pump relies
  // on. The step may therefore use its plain target pointer: it is not called once either layer is
  // found gone.
  ElementRef<TEntity> src(source), dst(target);
  tool->StartProgress(name, 0, source->GetLastIndex());
  for (int i = 0; i < src->GetCount(); ++i) {
    if (i % kLineCopiesPumpStep == 0) {
      tool->SetProgress(i);
      MessagePump().ProcessMessages();
      // The messages just run may have freed a layer or shortened the source, so both are tested
      // before the index is used again.
      if (!src || !dst || i >= src->GetCount()) return;
    }
    TElement* e = src->GetElement(i);
    if (auto* f = e ? e->As<TGeometryElement>() : nullptr) step(f);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TCopyLinesFromTo

TPolyLineCollection* TCopyLinesFromTo::GetNewLines() const { return newLines_.get(); }

bool TCopyLinesFromTo::CheckLayers(TEntity*& source, TEntity*& target) {
  TElement* in = GetInput();
  TElement* out = GetOutput();
  // The source is tested first, so when both layers are missing only the source is reported.
  const char* missing = !in ? " Chybí zdrojová vrstva!" : !out ? " Chybí cílová vrstva!" : nullptr;
  if (missing) {
    Report(Comment + missing);
    return false;
  }
  source = in->AsEntity();
  target = out->AsEntity();
  if (!source) Report(Comment + " zdroj(" + in->GetName() + ") není entita!");
  else if (!target) Report(Comment + " cíl(" + out->GetName() + ") není entita!");
  // On false one of the two pointers may still have been set, so callers must go by the result and
  // not by the pointers.
  return source && target;
}

void TCopyLinesFromTo::DoIt() {
  TEntity* source = nullptr;
  TEntity* target = nullptr;
  if (!CheckLayers(source, target)) return;
  // The list of the run before is freed only after the layers have passed the check; a run that
  // fails the check leaves it in place.
  if (TPolyLineCollection* old = newLines_.get()) FreeElement(old);
  auto* made = new TPolyLineCollection();
  SetNextElement(made);
  newLines_ = made;
  ElementRef<TPolyLineCollection> newLines(made);
  ProgressEnd progressEnd(this);
  WalkSource(this, Comment, source, target, [&](TGeometryElement* f) {
    TGeometry* g = f->GetGeometry();
    // The test is made anew for each feature, so it also sees copies appended earlier in this run:
    // of two source features sharing one line, the first is copied and the second skipped.
    if (!g || TargetHasGeometry(g, f, target)) return;
    TGeometryElement* copy = CopyFeature(f);
    if (!copy) return;
    copy->SetGeometry(g);
    f->CopyAttributesTo(copy);
    layers::Append(target, copy);
    // The list is reached through a reference of its own because a message handled during the walk
    // may have freed it; the copying into the target then goes on without it.
    if (!DontSaveNewLines && newLines) newLines->SetNextElement(copy);
  });
}

// ---------------------------------------------------------------------------
// THardCopyLinesFromTo

void THardCopyLinesFromTo::DoIt() {
  TEntity* source = nullptr;
  TEntity* target = nullptr;
  if (!CheckLayers(source, target)) return;
  ProgressEnd progressEnd(this);
  WalkSource(this, Comment, source, target, [&](TGeometryElement* f) {
    TGeometry* g = f->GetGeometry();
    auto* line = g ? g->As<TPolyLineElement>() : nullptr;
    if (!line) return;
    TGeometryElement* copy = CopyFeature(f);
    if (!copy) return;
    // No test for geometry already in the target is made here, so a second run over the same
    // layers appends a second set of copies.
    copy->SetGeometry(HardCopyLine(line));
    f->CopyAttributesTo(copy);
    layers::Append(target, copy);
  });
}

// ---------------------------------------------------------------------------
// TSafeTransferLinesFromTo

void TSafeTransferLinesFromTo::SetRefAreaClassName(const std::string& name) {
  refClassName_ = name;
  // The class is looked up once, when the name is set, so it must be registered by then. An empty
  // or unknown name leaves no class, and the transfer then makes no reference test.
  refClass_ = name.empty() ? nullptr : FindElementClass(name);
}

void TSafeTransferLinesFromTo::DoIt() {
  NotTransferred = 0;
  const char* missing = !GetInput()        ? "Bohužel, Chybí vstupní entita linií"
                        : !source_      ? "Bohužel, zdrojová vrstva linií nebyla nalezena"
                        : !destination_ ? "Bohužel, cílová vrstva linií nebyla nalezena"
                                        : nullptr;
  if (missing) {
    Report(missing);
    return;
  }
  TEntity* selection = GetInput()->AsEntity();
  if (!selection) return;
  TEntity* source = source_.get();
  TEntity* destination = destination_.get();
  TEntity* refAreas = refAreas_.get();
  if (!selection->IsEmpty()) {
    StartProgress("Přenos vybraných linií z " + source->GetName() + " do " + destination->GetName(), 0,
                  selection->GetLastIndex());
    ProgressText(refAreas ? "Referenční plochy: " + refAreas->GetName() : std::string("Bez referenčních ploch"));
  }
  {
    ProgressEnd progressEnd(this);
    int done = 0;
    // Backwards, because a transferred line is deleted from the selection at its index: with three
    // entries, deleting number 2 leaves 0 and 1 where they were.
    for (int i = selection->GetLastIndex(); i >= 0; --i, ++done) {
      SetProgress(done);
      TElement* e = selection->GetElement(i);
      auto* f = e ? e->As<TGeometryElement>() : nullptr;
      TGeometry* g = f ? f->GetGeometry() : nullptr;
      // A line that is not in the source layer would stand in two layers
      // once appended to the destination: it stays where it is.
      const bool held = !g || !f->IsOwnedBy(source) ||
                        (refAreas && refClass_ && g->FindUpByClassOwnedBy(*refClass_, refAreas));
      // Entries that are no geometry features, or have no geometry, are counted here too, so the
      // number can exceed that of lines lying in reference areas.
      if (held) {
        ++NotTransferred;
        continue;
      }
      // The feature leaves the source before it joins the destination and leaves the selection
      // last, so it is a member of some list throughout the move.
      const int at = source->IndexOf(f);
      if (at >= 0) source->DeleteElement(at);
      layers::Append(destination, f);
      selection->DeleteElement(i);
    }
  }
  if (NotTransferred > 0)
    Report("Nebylo přeneseno " + IntToStr(NotTransferred) + " linií jsou patrně součástí ploch.", MsgKind::Warning);
  // Posted after every run that reaches the loop, even when no line was moved.
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// TCreateIslandAreas

void TCreateIslandAreas::DoIt() {
  // Output still names the areas of the last run, so it is cleared before they are freed. A run
  // that stops early thus leaves it empty.
  SetOutput(nullptr);
  if (TAreaString* old = islands_.get()) FreeElement(old);
  TElement* in = GetInput();
  TEntity* input = in ? in->AsEntity() : nullptr;
  const ElementClass* refClass = RefAreaClassName.empty() ? nullptr : FindElementClass(RefAreaClassName);
  if (!input || input->IsEmpty() || !refClass) return;

  StartProgress("Tvorba ostrovů", 0, 0);
  ProgressEnd progressEnd(this);
  ProgressText("Extrakce linií");
  // Every line of the subtree once, as it stands (no copies).
  Owned<TPolyLineString> extracted(new TPolyLineString());
  {
    Owned<TLineExtractor> extractor(new TLineExtractor());
    extractor->NoDuplicates = true;
    extractor->SetInput(input);
    extractor->SetOutput(extracted.get());
    extractor->DoIt();
  }

  ProgressText("Eliminace vnitřních linií");
  SetProgressMax(extracted->GetLastIndex());
  // A line stays when exactly one area of the class lies beside it: it is
  // on an outer outline. The lines between two such areas (of one feature
  // or of two) and the lines of no such area go.
  const auto& all = extracted->Children();
  std::vector<char> keep(all.size(), 0);
  int done = 0;
  for (size_t i = all.size(); i-- > 0; ++done) {
    if (done % kLineCopiesPumpStep == 0) SetProgress(done);
    TElement* line = all[i];
    int counting = 0;
    // Counting stops at two, since any number above one drops the line just the same.
    for (int k = 0; line && k < line->GetOwnersCount() && counting < 2; ++k) {
      TElement* o = line->GetOwner(k);
      auto* area = o ? o->As<TPolyLineAreaElement>() : nullptr;
      if (area && OuterArea(area)->FindUpByClass(*refClass)) ++counting;
    }
    // A line between two areas of the class counts 2 and goes, one on the outer edge counts 1 and
    // stays, one with no such area counts 0 and goes.
    keep[i] = counting == 1;
  }
  // The lines that stay go into a list of their own: taking the others off
  // one by one would cost a search each.
  Owned<TPolyLineString> lines(new TPolyLineString());
  lines->SetName("Lines");
  for (size_t i = 0; i < all.size(); ++i)
    if (keep[i]) static_cast<TEntity*>(lines.get())->SetNextElement(all[i]);
  // The children list read above belongs to this collection, so it can be let go only after the
  // last line has been passed on.
  extracted.reset();

  ProgressText("Plochy...");
  lines->RecalculateBounds();
  TElement* built = nullptr;
  {
    Owned<TAreasFromClearLines> builder(new TAreasFromClearLines());
    builder->SetInput(lines.get());
    builder->DoIt();
    // The result is used after the builder is gone and has no holder yet: it is either freed
    // below, when it is of another class, or handed to the tool.
    built = builder->GetOutput();
  }
  auto* areas = built ? built->As<TAreaString>() : nullptr;
  if (!areas) {
    if (built) built->Free();
    return;
  }
  int n = 0;
  for (TElement* a : areas->Children())
    if (a) a->SetName(IntToStr(++n));
  SetNextElement(areas);
  islands_ = areas;
  SetOutput(areas);
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TCopyLinesFromTo, kUnit) {
  using C = TCopyLinesFromTo;
  b.Object<TPolyLineCollection, &C::GetNewLines>("NewLines").Never();
  b.Boolean<&C::DontSaveNewLines, &C::DontSaveNewLines>("DontSaveNewLines");
  b.String<&C::Comment, &C::Comment>("Comment");
}

// Comment and DontSaveNewLines are declared by the base class; of the two, this tool's run reads
// only Comment.
SULKA_DEFINE_CLASS(THardCopyLinesFromTo, kUnit) {}

SULKA_DEFINE_CLASS(TSafeTransferLinesFromTo, kUnit) {
  using C = TSafeTransferLinesFromTo;
  b.Object<TEntity, &C::GetSourceLayer, &C::SetSourceLayer>("SourceLayer").Never();
  b.Object<TEntity, &C::GetDestinationLayer, &C::SetDestinationLayer>("DestinationLayer").Never();
  b.Object<TEntity, &C::GetRefAreasLayer, &C::SetRefAreasLayer>("RefAreasLayer").Never();
  b.String<&C::GetRefAreaClassName, &C::SetRefAreaClassName>("RefAreaClassName");
  b.Integer<&C::NotTransferred, &C::NotTransferred>("NotTransferred").Never();
}

SULKA_DEFINE_CLASS(TCreateIslandAreas, kUnit) {
  using C = TCreateIslandAreas;
  b.String<&C::RefAreaClassName, &C::RefAreaClassName>("RefAreaClassName");
  b.Boolean<&C::ClearHoles, &C::ClearHoles>("ClearHoles");
}

void RegisterLineCopiesModule() {
  // The flag makes repeated calls harmless: the classes are registered by the first one only.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCopyLinesFromTo::StaticClass());
  RegisterElementClass(THardCopyLinesFromTo::StaticClass());
  RegisterElementClass(TSafeTransferLinesFromTo::StaticClass());
  RegisterElementClass(TCreateIslandAreas::StaticClass());
}

}  // namespace sulka
