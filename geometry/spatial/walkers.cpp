/*
 * Walks an element tree to count, mark, collect or index the lines and areas in it. Each walker
 * answers QGoInside for the descent and QProcessBefore for the choice of elements, and handles the
 * chosen ones in Process. The gauge walkers go over their input twice: a marking walk clears
 * IsDone and yields the total, then the real walk runs, in which collectors and the tree reader
 * set IsDone on what they take and so skip it on a second path. The line extractor leaves IsDone
 * alone and can remember addresses instead.
 */
#include "geometry/spatial/walkers.h"
#include "core/elements/classbuilder.h"

#include <algorithm>
#include <cstdint>

#include "core/elements/catalogue.h"
#include "core/elements/message.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"

namespace sulka {

namespace {
const char* const kUnit = "S_ModelWalkers";
const char* const kExtractorUnit = "S_LineExtractor";
// Above this many elements a gauge walk shows progress.
constexpr int32_t kGaugeThreshold = 100;

// Lines are refused by name, so a walk stops at a line and does not enter whatever it holds.
bool DescendsLikeALineWalker(TElement* e) { return e->Is<TOwnerEntity>() && !e->Is<TPolyLineElement>(); }

// Appends to the target, extending its box when it keeps one.
void AddToTarget(TElement* target, TElement* e) {
  // Tried first, so that a target with a box gets AddElement. A target that is neither kind is
  // left as it was, without notice.
  if (auto* re = target->As<TRectEntity>())
    re->AddElement(e);
  else if (TEntity* ent = target->AsEntity())
    ent->SetNextElement(e);
}
}  // namespace

SULKA_DEFINE_CLASS(TProchazecObjektu, kUnit) {
  using C = TProchazecObjektu;
  b.String<nullptr, &C::SetGaugeCaption>("GaugeCaption").Never();
  b.String<nullptr, &C::SetProtocol>("Protocol").Never();
}
SULKA_DEFINE_CLASS(TProchazecLinii, kUnit) {}
SULKA_DEFINE_CLASS(TOznacLinie, kUnit) {}
SULKA_DEFINE_CLASS(TProchazecLiniiGauge, kUnit) {}
SULKA_DEFINE_CLASS(THledacLinii, kUnit) {}
SULKA_DEFINE_CLASS(TReadLinesIntoQTree, kUnit) {}
SULKA_DEFINE_CLASS(TProchazecPloch, kUnit) {}
SULKA_DEFINE_CLASS(TOznacPlochy, kUnit) {}
SULKA_DEFINE_CLASS(TProchazecPlochGauge, kUnit) {}
SULKA_DEFINE_CLASS(THledacPloch, kUnit) {
  b.Boolean<&THledacPloch::IncludeHoles, &THledacPloch::IncludeHoles>("IncludeHoles");
}
SULKA_DEFINE_CLASS(TLineExtractor, kExtractorUnit) {
  using C = TLineExtractor;
  b.Boolean<&C::CopyLines, &C::CopyLines>("CopyLines");
  b.Boolean<&C::NoDuplicates, &C::NoDuplicates>("NoDuplicates");
  b.Integer<&C::MaxLevel, &C::MaxLevel>("MaxLevel");
}

void RegisterModelWalkerClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TOznacLinie::StaticClass());
  RegisterElementClass(THledacPloch::StaticClass());
  RegisterElementClass(THledacLinii::StaticClass());
  RegisterElementClass(TReadLinesIntoQTree::StaticClass());
  RegisterElementClass(TLineExtractor::StaticClass());
}

// ---------------------------------------------------------------------------
// The walker base

void TProchazecObjektu::ReportPosition(int32_t n) {
  // Pump() stands first in the condition, so window messages are handled even when no gauge is
  // shown. The progress state is read before the pump runs.
  const bool inProgress = GetInProgress();
  if (pump_.Pump() && inProgress) SetProgress(n);
}

void TProchazecObjektu::DoIt() {
  // Lives until the walk returns or throws.
  WaitCursor hourglass;
  TRecursor::DoIt();
}

bool TProchazecLinii::QGoInside(TElement* e) { return DescendsLikeALineWalker(e); }
bool TProchazecPloch::QGoInside(TElement* e) { return DescendsLikeALineWalker(e); }

void TOznacLinie::Process(TElement* e) {
  ++Count;
  // The cast relies on QProcessBefore letting only lines through.
  static_cast<TGeometry*>(e)->SetIsDone(false);
}

void TOznacPlochy::Process(TElement* e) {
  ++Count;
  static_cast<TGeometry*>(e)->SetIsDone(false);
}

void TProchazecLiniiGauge::DoIt() {
  Count = 0;
  // The marking walk descends by the same rule as this one, so its total fits the gauge. An
  // element reached by two paths counts twice in both walks.
  TOznacLinie* marks = new TOznacLinie();
  marks->SetInput(GetInput());
  int32_t total = 0;
  try {
    marks->DoIt();
    total = marks->Count;
  } catch (...) {
    // The helper is freed on either way out; the exception then goes on to the caller.
    marks->Free();
    throw;
  }
  marks->Free();
  // 100 lines show no gauge, 101 do.
  if (total > kGaugeThreshold) StartProgress(GetName(), 0, total);
  TProchazecObjektu::DoIt();
}

void TProchazecPlochGauge::DoIt() {
  Count = 0;
  TOznacPlochy* marks = new TOznacPlochy();
  marks->SetInput(GetInput());
  int32_t total = 0;
  try {
    marks->DoIt();
    total = marks->Count;
  } catch (...) {
    marks->Free();
    throw;
  }
  marks->Free();
  if (total > kGaugeThreshold) StartProgress(GetName(), 0, total);
  TProchazecObjektu::DoIt();
}

// ---------------------------------------------------------------------------
// Collectors

void THledacLinii::DoIt() {
  // An output set by the caller is filled as it is; only a collection made here becomes the
  // walker's child.
  if (!GetOutput()) {
    auto* target = new TPolyLineString();
    SetOutput(target);
    SetNextElement(target);
  }
  TProchazecLiniiGauge::DoIt();
}

void THledacLinii::Process(TElement* e) {
  ++Count;
  // Counted and reported before the mark is looked at, because the total for the gauge includes
  // repeated visits too.
  ReportPosition(Count);
  auto* g = static_cast<TGeometry*>(e);
  if (g->GetIsDone() || !GetOutput()) return;
  AddToTarget(GetOutput(), g);
  g->SetIsDone(true);
}

void THledacPloch::DoIt() {
  // Without a container as input nothing runs, and no output is made either.
  if (!GetInput() || !GetInput()->AsEntity()) return;
  if (!GetOutput()) {
    auto* target = new TAreaString();
    SetOutput(target);
    SetNextElement(target);
  }
  TProchazecPlochGauge::DoIt();
}

void THledacPloch::Process(TElement* e) {
  ++Count;
  auto* a = static_cast<TAreaElement*>(e);
  // A hole left out here is not marked as done, so its mark stays clear after the walk.
  if ((a->GetIsHole() && !IncludeHoles) || a->GetIsDone() || !GetOutput()) return;
  AddToTarget(GetOutput(), a);
  a->SetIsDone(true);
}

// ---------------------------------------------------------------------------
// Line ends into the bucket tree

void TReadLinesIntoQTree::DoIt() {
  TElement* boxSource = GetNoParameters() ? GetInput() : GetParameterByIndex(0);
  auto* box = boxSource ? boxSource->As<TRectEntity>() : nullptr;
  // The tree needs a valid box to cover; without one the method ends before any output is set.
  if (!box || !box->GetIsValid()) return;
  auto* tree = new TSpaceLineBegEndCell();
  tree->SetName("QTREE");
  tree->SetBounds(TRectRec{box->GetMinX(), box->GetMinY(), box->GetMaxX(), box->GetMaxY()});
  tree_ = tree;
  try {
    // A failure is only reported: the tree, with the lines entered up to then, still becomes the
    // output.
    TProchazecLiniiGauge::DoIt();
  } catch (const std::exception&) {
    Report("Error: Načítač linií do QTree");
  }
  // Process uses the tree only while the walk runs; afterwards the output alone refers to it.
  tree_ = nullptr;
  SetOutput(tree);
}

void TReadLinesIntoQTree::Process(TElement* e) {
  ++Count;
  auto* line = static_cast<TPolyLineElement*>(e);
  if (!line->GetIsDone() && tree_) {
    // One entry for each end of the line.
    tree_->AddLine(line, true);
    tree_->AddLine(line, false);
    line->SetIsDone(true);
  }
  ReportPosition(Count);
}

// ---------------------------------------------------------------------------
// TLineExtractor

namespace {
size_t SlotOf(const TElement* e, size_t mask) {
  // Elements lie at least 16 bytes apart; the multiplier spreads the rest.
  return static_cast<size_t>(((reinterpret_cast<uintptr_t>(e) >> 4) * 0x9E3779B97F4A7C15ull) >> 20) & mask;
}
}  // namespace

bool TLineExtractor::Seen::Insert(const TElement* e) {
  // Keeps at least half of the slots empty, so the search below always reaches a free one. With
  // 1024 slots the 512th element still fits, and the 513th doubles them first.
  if (2 * (used_ + 1) > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  // Steps to the next slot until the element or a gap turns up. The mask wraps the index round the
  // end and needs a size that is a power of two.
  for (size_t i = SlotOf(e, mask);; i = (i + 1) & mask) {
    if (!slots_[i]) {
      slots_[i] = e;
      ++used_;
      return true;
    }
    if (slots_[i] == e) return false;
  }
}

void TLineExtractor::Seen::Grow() {
  // Starts at 1024 and doubles, which keeps the size a power of two. used_ stays as it is, since
  // the same elements are only placed anew.
  std::vector<const TElement*> old(std::max<size_t>(1024, 2 * slots_.size()), nullptr);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const TElement* e : old) {
    if (!e) continue;
    size_t i = SlotOf(e, mask);
    while (slots_[i]) i = (i + 1) & mask;
    slots_[i] = e;
  }
}

void TLineExtractor::DoIt() {
  if (!GetOutput()) SetOutput(new TOwnerEntity());
  TEntity* out = GetOutput()->AsEntity();
  if (!out) {
    PostText(this, MessageCode::ProtocolText, "ERROR: LineExtractor expected TEntity at output!");
    return;
  }
  auto* found = new TOwnerEntity();
  SetNextElement(found);
  // Process adds to this temporary collection, not to the output, which is filled only after the
  // walk.
  found_ = found;
  seen_.Clear();
  holesDepth_ = 0;
  try {
    TRecursor::DoIt();
    if (CopyLines) {
      for (TElement* e : found->Children()) {
        auto* line = e->As<TPolyLineElement>();
        if (!line) continue;
        Owned<TElement> made = CopyElement(line);
        auto* copy = made ? made->As<TPolyLineElement>() : nullptr;
        if (!copy) continue;
        // Until here the holder frees a copy that turned out to be no line; from here the output
        // takes it over.
        made.release();
        // The copied coordinates are replaced by new ones with the same X and Y. Deleting from the
        // end keeps the remaining indexes valid.
        for (int i = copy->GetCoordsCount() - 1; i >= 0; --i) copy->DeleteCoord(i);
        TPointRec p;
        for (int i = 0; line->GetPointAt(i, p); ++i) copy->AddXY(p.X, p.Y);
        out->SetNextElement(copy);
      }
    } else {
      out->SetAddAllFrom(found);
    }
  } catch (...) {
    // Cleared before the collection is freed, so that Process cannot add to it later.
    found_ = nullptr;
    FreeElement(found);
    throw;
  }
  found_ = nullptr;
  seen_.Clear();
  FreeElement(found);
}

bool TLineExtractor::QGoInside(TElement* e) {
  // The limit applies only outside holes: once holesDepth_ is above zero the walk goes down
  // without regard to Level.
  if (holesDepth_ == 0 && MaxLevel > 0 && Level >= MaxLevel) return false;
  if (!e->AsEntity() || e->Is<TPolyLineElement>()) return false;
  auto* area = e->As<TAreaElement>();
  // A multi-area has its holes searched through its parts, which the ordinary descent reaches.
  if (area && !area->Is<TMultiAreaElement>()) {
    THolesEntity* holes = area->GetHoles();
    if (holes && holes->GetCount() > 0) {
      ++holesDepth_;
      try {
        // The holes are walked while the question is being answered, so their lines are met before
        // those of the area's own children. The depth is a counter because an area inside a hole
        // may have holes too, and it is lowered on an exception as well.
        GoInside(holes);
      } catch (...) {
        --holesDepth_;
        throw;
      }
      --holesDepth_;
    }
  }
  return true;
}

void TLineExtractor::Process(TElement* e) {
  if (!found_) return;
  // Insert runs only with NoDuplicates; otherwise a line reached by several paths is added each
  // time.
  if (NoDuplicates && !seen_.Insert(e)) return;
  found_->SetNextElement(e);
}

}  // namespace sulka
