/*
 * Writes the lines, areas and points of a block together with their attribute rows. Each exporter
 * first has its features numbered, and lines also linked at their nodes, then hands them one by
 * one to a BlockWriter and, once written, to ExportObject for the attributes. The numbers stay in
 * the features' ID, where the links, an area's first line and a line's neighbouring areas are
 * looked up later, so numbering has to come first. The area exporter gathers the boundary lines
 * itself when it is given none. A run through DoIt ends in one commit, or is abandoned when
 * numbers clash, a held layer changes while messages are processed, or a standard exception is
 * thrown.
 */
#include "exchange/export/mavelexport.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/nodes.h"
#include "platform/ui.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_ExportMavel";

TEntity* MavelEntityOf(TElement* e) { return e ? e->AsEntity() : nullptr; }

TMavelLineElement* BlockLine(TElement* e) { return e ? e->As<TMavelLineElement>() : nullptr; }
TMavelAreaElement* BlockArea(TElement* e) { return e ? e->As<TMavelAreaElement>() : nullptr; }

// Nil for a nil line, for a line without geometry and for a geometry of another class, so callers
// need just one test.
TPolyLineElement* LineGeometry(const TMavelLineElement* line) {
  TGeometry* g = line ? line->GetGeometry() : nullptr;
  return g ? g->As<TPolyLineElement>() : nullptr;
}

TAreaElement* AreaGeometry(const TMavelAreaElement* area) {
  TGeometry* g = area ? area->GetGeometry() : nullptr;
  return g ? g->As<TAreaElement>() : nullptr;
}

// An area without area geometry does not count as a hole, so callers that go on to its geometry
// still have to test that for nil.
bool IsHoleArea(const TMavelAreaElement* area) {
  const TAreaElement* g = AreaGeometry(area);
  return g && g->GetIsHole();
}

// The block area a line-bounded geometry belongs to directly.
TMavelAreaElement* AreaOfGeometry(TElement* geometry) {
  // Looks no further than the first owner: a ring held first by something other than a block area
  // gives nil.
  return geometry->GetOwnersCount() > 0 ? BlockArea(geometry->GetOwner(0)) : nullptr;
}

// The member lines of an area's ring, in ring order.
template <class F> void ForEachMemberLine(TAreaElement* g, F&& f) {
  // An area not bounded by lines, or nil, has no members to visit, and f is then not called at
  // all.
  auto* ring = g ? g->As<TPolyLineAreaElement>() : nullptr;
  if (!ring) return;
  for (TElement* c : ring->Children())
    if (auto* line = c ? c->As<TPolyLineElement>() : nullptr) f(line);
}

// Export numbers of the block lines of a container by their geometry.
std::unordered_map<const TElement*, int32_t> NumbersByGeometry(const TEntity* lines) {
  // Keyed by the address of the geometry, since rings and node branches refer to the geometry and
  // not to the block line round it. The ID is copied here, so the map has to be built after the
  // lines are numbered. Of two lines with one geometry the first keeps its entry.
  std::unordered_map<const TElement*, int32_t> ids;
  if (!lines) return ids;
  ids.reserve(lines->Children().size());
  for (TElement* c : lines->Children())
    if (TMavelLineElement* line = BlockLine(c))
      if (const TPolyLineElement* g = LineGeometry(line)) ids.emplace(g, line->ID);
  return ids;
}

// Links each line, on the side an area of the run lies, to the next line
// round that area as its ring (or the ring of a hole in it) runs, which is
// the walk a reader makes. The angle order at a node gives the same where
// the lines meet only at their ends; lines lying on each other (a
// compartment's boundary over its stands' own) leave that order open, and
// a walk by it would go on along the other area's lines. A ring with a line
// outside the run keeps the links of the nodes.
void LinkAlongRings(TEntity* areas, const TEntity* lines) {
  std::unordered_map<const TElement*, TMavelLineElement*> byGeometry;
  for (TElement* c : lines->Children())
    if (TMavelLineElement* line = BlockLine(c))
      if (const TPolyLineElement* g = LineGeometry(line)) byGeometry.emplace(g, line);
  auto linkRing = [&](TElement* ringElement) {
    auto* ring = ringElement ? ringElement->As<TPolyLineAreaElement>() : nullptr;
    if (!ring) return;
    std::vector<std::pair<TMavelLineElement*, bool>> members;
    for (int k = 0; k < ring->GetCount(); ++k) {
      TElement* c = ring->GetElement(k);
      if (!c || !c->As<TPolyLineElement>()) continue;
      auto it = byGeometry.find(c);
      // Leaves before any link of this ring is touched. That is why the members are gathered first
      // and linked in a second loop: a ring is relinked whole or not at all.
      if (it == byGeometry.end()) return;
      members.emplace_back(it->second, ring->GetLineOrigin(k));
    }
    for (size_t i = 0; i < members.size(); ++i) {
      const auto& [line, left] = members[i];
      // The modulo closes the ring. With members A (left), B (right) and C (left), A gets next
      // left = B, B gets next right = C, and C gets next left = A, where (2 + 1) % 3 = 0. A ring
      // of one line links to itself.
      const auto& [next, nextLeft] = members[(i + 1) % members.size()];
      LinRecord r;
      // Starts from the words the line already has, because only the link on this area's side is
      // replaced. The other side belongs to the neighbouring area's ring, and the previous links
      // stay as the nodes gave them.
      r.SetLinkWords(line->Links);
      // On its left a line is walked forwards, to its end node; the next
      // line lies with the area on its left when it starts there.
      if (left)
        r.SetNextLeft({next->ID, nextLeft});
      else
        r.SetNextRight({next->ID, nextLeft});
      line->Links = r.LinkWords();
    }
  };
  for (TElement* c : areas->Children()) {
    TMavelAreaElement* area = BlockArea(c);
    // Hole areas are passed over as children of the layer; their rings are reached below through
    // the holes of the area around them.
    TAreaElement* g = area && !IsHoleArea(area) ? AreaGeometry(area) : nullptr;
    if (!g) continue;
    linkRing(g);
    if (THolesEntity* holes = g->GetHoles())
      for (TElement* h : holes->Children()) linkRing(h);
  }
}

// Frees a list of lines gathered from elsewhere: the lines stay with whoever
// else holds them, even a line nobody else holds.
void FreeGathered(TElement* list) {
  // The members are taken out from last to first, so that the indexes still to come do not shift,
  // and the list is freed empty.
  if (!list) return;
  if (TEntity* e = list->AsEntity())
    for (int i = e->GetCount() - 1; i >= 0; --i) e->DeleteElement(i);
  list->Free();
}

std::string DescribeMavel(const TElement* e) {
  std::string name = e->GetName();
  if (name.empty()) name = e->ClassName();
  return fmt::format("{} {}", name, e->ID);
}

// Progress of a run: ended when the run ends, however it ends.
class ProgressScope {
 public:
  // Not copyable, because the destructor of a second copy would end the progress a second time.
  ProgressScope(TTool* tool, const std::string& name, int32_t max) : tool_(tool) { tool_->StartProgress(name, 0, max); }
  ~ProgressScope() { tool_->EndProgress(); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

 private:
  TTool* tool_;
};

// The layers of a run, held by handle while pending messages run: one freed
// or changed meanwhile ends the run (its children, counted at the start,
// are walked by index).
class HeldLayers {
 public:
  // The count is taken now, so a layer has to be held before the first message processing it is to
  // be guarded against. A nil layer is ignored.
  void Hold(TEntity* layer) {
    if (layer) held_.push_back({ElementRef<TEntity>(layer), layer, layer->GetCount()});
  }
  bool Intact() const {
    // The raw pointer is compared with the handle first and dereferenced only when they agree, so
    // a freed layer is never read for its count.
    for (const Held& h : held_)
      if (h.ref.get() != h.layer || h.layer->GetCount() != h.count) return false;
    return true;
  }
  // After anything that may have let pending messages run (progress does).
  void Check() const;

 private:
  struct Held {
    ElementRef<TEntity> ref;
    TEntity* layer;
    int count;
  };
  std::vector<Held> held_;
};

// Thrown by HeldLayers::Check and caught in RunExport, where it gets its own message.
struct Stopped : std::exception {
  const char* what() const noexcept override { return "stopped"; }
};

// Features that share a number in the block they go to: nothing is written.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string RefusalText(const std::string& block, const std::string& why) {
  return fmt::format("Export do bloku {} odmítnut: {}\nBlok zůstal beze změny.", block, why);
}

// The refusal said before the run writes anything; true when refused.
bool Refuse(TExportMavelElements* tool, char letter, const std::vector<int32_t>& shared) {
  // With no shared numbers the run goes on. Otherwise a run is begun just for the message and
  // abandoned at once, before the caller has made a BlockWriter.
  if (shared.empty()) return false;
  tool->BeginExportRun();
  tool->Log().Message(RefusalText(tool->GetBlockName(), SharedNumbersText(letter, shared)));
  tool->AbandonExportRun();
  return true;
}

// Defined down here because Stopped has to be a complete type before it can be thrown.
void HeldLayers::Check() const {
  if (!Intact()) throw Stopped();
}

// Lets pending messages run; a layer of the run gone meanwhile stops it.
void Pump(const HeldLayers& layers) {
  // The check has to follow at once: a handler run by the messages may free or change a layer that
  // the caller is about to index.
  MessagePump().ProcessMessages();
  layers.Check();
}

// A run of an exporter: the attribute run begun, and at its end the block
// files and tables put in place together; a run that throws or stops
// leaves the old block and tables whole.
template <class Body> bool RunExport(TExportMavelElements* tool, BlockWriter& writer, Body&& body) {
  // Refused and Stopped both derive from std::exception, so their handlers have to stand before
  // the general one, or they would be reported as plain failures. Each handler abandons the run
  // and gives false.
  tool->BeginExportRun();
  try {
    body();
  } catch (const Refused& refused) {
    tool->Log().Message(RefusalText(tool->GetBlockName(), refused.what()));
    tool->AbandonExportRun();
    return false;
  } catch (const Stopped&) {
    tool->Log().Message(fmt::format("Vrstva exportovaná do bloku {} byla během exportu uvolněna nebo změněna, "
                                    "export byl přerušen a blok zůstal beze změny.",
                                    tool->GetBlockName()));
    tool->AbandonExportRun();
    return false;
  } catch (const std::exception& ex) {
    tool->Log().Message(fmt::format("Export do bloku {} selhal: {}\nBlok zůstal beze změny.", tool->GetBlockName(),
                                    ex.what()));
    tool->AbandonExportRun();
    return false;
  }
  // Reached only when the body returned normally. The result is that of putting the files in
  // place, so a body without errors can still end in false.
  return tool->EndExportRunWithBlock(writer);
}

// A run over the children of the input, each in turn after progress and
// pending messages; the end text, when given, is shown last.
template <class Each>
bool ExportEach(TExportMavelElements* tool, BlockWriter& writer, TEntity* input, const std::string& title,
                const char* endText, Each&& each) {
  HeldLayers layers;
  layers.Hold(input);
  return RunExport(tool, writer, [&] {
    const int count = input->GetCount();
    ProgressScope progress(tool, title, count);
    // Starting the progress may already have let messages run, so the layer is checked before the
    // first child is read.
    layers.Check();
    for (int i = 0; i < count; ++i) {
      tool->SetProgress(i);
      Pump(layers);
      // The child is read from the input afresh in each pass, after the check in Pump. A reference
      // to the child list kept from before the messages could be stale.
      each(i, input->Children()[size_t(i)]);
    }
    if (endText) {
      tool->ProgressText(endText);
      Pump(layers);
    }
  });
}

// What the writer could not write: listed in the run's report.
void LogNotWritten(TExportMavelElements* tool, const BlockWriter& writer) {
  // Takes the writer's latest error, so this has to be called straight after the failed write. A
  // question mark stands in when the writer gives no reason.
  tool->Log().Add(kNotWritten, writer.Errors().empty() ? std::string("?") : writer.Errors().back());
}

}  // namespace

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TPrepareExportLinesToMavel, kUnit) {}
SULKA_DEFINE_CLASS(TExportLinesToMavel, kUnit) {}
SULKA_DEFINE_CLASS(TPrepareExportAreasToMavel, kUnit) {
  using C = TPrepareExportAreasToMavel;
  b.Object<TElement, &C::GetLines, &C::SetLines>("Lines");
  b.Integer<&C::Druh, &C::Druh>("Druh");
}
SULKA_DEFINE_CLASS(TExportAreasToMavel, kUnit) {
  using C = TExportAreasToMavel;
  b.Object<TElement, &C::GetLines, &C::SetLines>("Lines");
  b.Integer<&C::DruhLinii, &C::DruhLinii>("DruhLinii", OrdType::SWord);
  b.Boolean<&C::DBFLinii, &C::DBFLinii>("DBFLinii");
  b.Integer<&C::DruhPloch, &C::DruhPloch>("DruhPloch", OrdType::SWord);
  b.String<&C::AreaExportComment, &C::AreaExportComment>("AreaExportComment");
  b.String<&C::LinesExportComment, &C::LinesExportComment>("LinesExportComment");
}
SULKA_DEFINE_CLASS(TExportAreasToMavelPropsFromAreaQTree, kUnit) {
  using C = TExportAreasToMavelPropsFromAreaQTree;
  b.Object<TRectEntityQTree, &C::GetAreaQTree, &C::SetAreaQTree>("AreaQTree");
}
SULKA_DEFINE_CLASS(TExportPointsToMavel, kUnit) {}
SULKA_DEFINE_CLASS(TExtractAnyLines, kUnit) {
  using C = TExtractAnyLines;
  b.Object<TElement, &C::GetLines, &C::SetLines>("Lines");
}
SULKA_DEFINE_CLASS(TExtractAnyLinesForArea, kUnit) {}
SULKA_DEFINE_CLASS(TExtractBoundaryLinesForArea, kUnit) {}
SULKA_DEFINE_CLASS(TExtractLinesForAreas, kUnit) {}

// ---------------------------------------------------------------------------
// Lines

void TPrepareExportLinesToMavel::DoIt() {
  TEntity* input = MavelEntityOf(GetInput());
  if (!input) return;
  std::vector<TMaveLElement*> all;
  for (TElement* c : input->Children())
    if (TMavelLineElement* line = BlockLine(c)) all.push_back(line);
  // The numbering sees all lines before the first number is taken, so clashes are known in
  // advance. The caller reads them through SharedNumbers and decides whether to go on.
  BlockNumbering numbering(block_, 'L', all);
  shared_ = numbering.Shared();
  int32_t n = 0;
  // n counts block lines only: in a layer of line, other element, line, the numbers proposed are 1
  // and 2. The number kept is the one Take returns.
  for (TMaveLElement* line : all) line->ID = numbering.Take(line, ++n);
  // Without links the lines still get their numbers, but each has its link words overwritten with
  // cleared ones and no node is looked up.
  if (noLinks_) {
    LinRecord r;
    r.ClearLinks();
    for (TElement* c : input->Children())
      if (TMavelLineElement* line = BlockLine(c)) line->Links = r.LinkWords();
    SetOutput(input);
    return;
  }
  // Has to follow the numbering above, because the links below carry these numbers.
  const std::unordered_map<const TElement*, int32_t> ids = NumbersByGeometry(input);
  auto linkTo = [&](const TNodeBranch* b) {
    auto it = ids.find(b->GetLine());
    // A branch whose line is not in this layer gives -1 as its number. LineBegin tells at which of
    // its ends the linked line meets the node.
    return LineLink{it == ids.end() ? -1 : it->second, b->LineBegin};
  };
  for (TElement* c : input->Children()) {
    TMavelLineElement* line = BlockLine(c);
    const TPolyLineElement* g = LineGeometry(line);
    if (!g) continue;
    LinRecord r;
    // The record starts from the existing words, so an end for which no node is found keeps the
    // links it had.
    r.SetLinkWords(line->Links);
    TNode* node = nullptr;
    TNodeBranch* branch = nullptr;
    // Areas lie to the right of their lines walked clockwise in the model
    // (to the left in the block's own frame), so the next branch in angle
    // order at a line's end is the next line around the area on its left,
    // as readers walk areas. A node of one branch gives the line itself.
    TNode::FindNodeOfLineEnd(g, true, node, branch);
    if (node && branch) {
      // At the start node the previous branch gives the previous link and the next one the
      // right-hand link; at the end node below, the next branch gives the left-hand link. With
      // branches in angle order a, b, c and this line as b, the previous is a and the next is c.
      r.SetPrevAtStart(linkTo(node->PrevBranch(branch)));
      r.SetNextRight(linkTo(node->NextBranch(branch)));
    }
    TNode::FindNodeOfLineEnd(g, false, node, branch);
    if (node && branch) {
      r.SetNextLeft(linkTo(node->NextBranch(branch)));
      r.SetPrevAtEnd(linkTo(node->PrevBranch(branch)));
    }
    line->Links = r.LinkWords();
  }
  SetOutput(input);
}

void TExportLinesToMavel::DoIt() {
  succeeded_ = false;
  TEntity* input = MavelEntityOf(GetInput());
  if (!input || GetBlockName().empty()) return;
  Owned<TPrepareExportLinesToMavel> prepare(new TPrepareExportLinesToMavel());
  // Block and options have to be set before DoIt, which numbers the lines for that block. Numbers
  // and links are written into the input's own lines, so they are still there when the preparing
  // tool is gone.
  prepare->SetNoLinks(noLinks_);
  prepare->SetBlock(GetBlockName());
  prepare->SetInput(input);
  prepare->DoIt();
  if (Refuse(this, 'L', prepare->SharedNumbers())) return;

  BlockWriter writer(GetBlockName(), BlockKinds::Lines);
  writer.NoMavelogy = noLinks_;
  // A JedenDruh above 0 gives all lines that one kind; otherwise each line is written with its
  // own. NoteWritten below is told the same kind.
  if (JedenDruh > 0) writer.Druh = static_cast<int16_t>(JedenDruh);
  succeeded_ = ExportEach(this, writer, input, "Export linií do " + GetBlockName(), "Konec exportu ...",
                          [&](int, TElement* child) {
                            TMavelLineElement* line = BlockLine(child);
                            if (!line) return;
                            // A line the writer could not write is logged and gets no attribute
                            // row, and the run goes on with the next one.
                            if (!writer.WriteLine(line)) return LogNotWritten(this, writer);
                            NoteWritten(line, JedenDruh > 0 ? JedenDruh : line->Druh);
                            ExportObject(line);
                          });
}

// ---------------------------------------------------------------------------
// Areas

void GatheredLines::Set(TElement* lines, bool gathered) {
  // A gathered list is freed when another replaces it. Setting the same list again does not free
  // it, and just takes over the new gathered flag. Nil never counts as gathered.
  if (gathered_)
    if (TElement* held = lines_.get(); held && held != lines) FreeGathered(held);
  lines_ = lines;
  gathered_ = gathered && lines;
}

// Hands the duty to free the list to the caller. The reference stays, but a later Drop will only
// clear it.
TElement* GatheredLines::Release() {
  gathered_ = false;
  return lines_.get();
}

void GatheredLines::Drop() {
  if (gathered_) FreeGathered(lines_.get());
  gathered_ = false;
  lines_ = nullptr;
}

TElement* TPrepareExportAreasToMavel::GetLines() {
  // Lines given from outside, or gathered by an earlier call, are used as they are, so the
  // extraction runs at most once while a list is held.
  if (TElement* lines = lines_.Get()) return lines;
  TElement* input = GetInput();
  if (!input) return nullptr;
  Owned<TExtractLinesForAreas> extract(new TExtractLinesForAreas());
  extract->SetInput(input);
  extract->DoIt();
  // The list is taken from the extractor while that still lives, since its Destroying would free a
  // list it gathered. From here on this tool frees it.
  lines_.Set(extract->ReleaseLines(), true);
  return lines_.Get();
}

void TPrepareExportAreasToMavel::Destroying() {
  lines_.Drop();
  TTool::Destroying();
}

void TPrepareExportAreasToMavel::DoIt() {
  TEntity* input = MavelEntityOf(GetInput());
  if (!input || !GetLines()) return;
  for (TElement* c : input->Children())
    if (TMavelAreaElement* area = BlockArea(c)) {
      // An ID of -1 is the mark NumberArea tests for "not numbered yet", so all areas are reset
      // before the first is numbered. Hole areas are reset too but get no number.
      area->ID = -1;
      area->PaterNo = -1;
      area->HasChildren = false;
    }
  counter_ = 0;
  std::vector<TMaveLElement*> numbered;
  for (TElement* c : input->Children())
    if (TMavelAreaElement* area = BlockArea(c); area && !IsHoleArea(area)) numbered.push_back(area);
  numbering_ = BlockNumbering(block_, 'P', numbered);
  // An area gets its parent's number while the parent is being numbered, whether or not it already
  // has a number of its own, so the order of the layer does not matter.
  for (TMaveLElement* area : numbered) NumberArea(area->As<TMavelAreaElement>());
  SetOutput(input);
}

void TPrepareExportAreasToMavel::NumberArea(TMavelAreaElement* area) {
  if (area->ID >= 0) return;
  const int32_t number = numbering_.Take(area, counter_ + 1);
  // Keeps proposals rising even when Take gives something else. With the counter at 2, the
  // proposal is 3: if Take returns 7, the next proposal is 8; if it returns 1, the next is 4.
  counter_ = std::max(counter_ + 1, number);
  area->Cislo = number;
  area->ID = number;
  if (Druh > 0) area->Druh = static_cast<int16_t>(Druh);
  TAreaElement* g = AreaGeometry(area);
  THolesEntity* holes = g ? g->GetHoles() : nullptr;
  // An area without holes is finished here; HasChildren and PaterNo stay as DoIt reset them.
  if (!holes || holes->GetCount() == 0) return;
  // The areas inside the holes: those bounded by the holes' lines, and
  // from them on, every area sharing a line with one found.
  std::vector<TMavelAreaElement*> found;
  // The outer area is seen from the start, so it cannot become its own child where an inner area
  // shares a line with it.
  std::unordered_set<const TMavelAreaElement*> seen{area};
  std::vector<TPolyLineElement*> pending;
  for (TElement* h : holes->Children())
    ForEachMemberLine(h ? h->As<TAreaElement>() : nullptr, [&](TPolyLineElement* l) { pending.push_back(l); });
  // Say a hole is bounded by line h, which also bounds area A. A is found through the owners of h
  // and its lines are queued; line m between A and B then leads to B, and both get this number as
  // parent. Each area is expanded once because of seen, so the walk ends.
  while (!pending.empty()) {
    TPolyLineElement* line = pending.back();
    pending.pop_back();
    for (int i = 0; i < line->GetOwnersCount(); ++i) {
      auto* ring = line->GetOwner(i) ? line->GetOwner(i)->As<TPolyLineAreaElement>() : nullptr;
      TMavelAreaElement* other = ring ? AreaOfGeometry(ring) : nullptr;
      if (!other || !seen.insert(other).second) continue;
      found.push_back(other);
      // Only the lines of the found area's outer ring are queued. An area deeper down, in a hole
      // of the found one and sharing no line with those reached, is left for that area's own call.
      ForEachMemberLine(ring, [&](TPolyLineElement* l) { pending.push_back(l); });
    }
  }
  area->HasChildren = true;
  for (TMavelAreaElement* child : found) child->PaterNo = number;
}

void TExportAreasToMavel::Checked() const {
  // The check exists only while DoIt runs; when ExportLines or ExportAreas is called alone, this
  // does nothing.
  if (check_) check_();
}

// Goes through the rings that use this line and takes the first whose area is in the input and
// runs the line in the direction asked for: 1 for the area on the left, 0 for the right. Gives -1
// when there is none. It reads the area's ID, so the areas have to be numbered before.
int32_t TExportAreasToMavel::AreaNumberOnSide(const TMavelLineElement* line, int bit) const {
  const TPolyLineElement* g = LineGeometry(line);
  const TEntity* input = MavelEntityOf(GetInput());
  if (!g || !input) return -1;
  for (int i = 0; i < g->GetOwnersCount(); ++i) {
    TElement* owner = const_cast<TPolyLineElement*>(g)->GetOwner(i);
    auto* ring = owner ? owner->As<TPolyLineAreaElement>() : nullptr;
    TMavelAreaElement* area = ring ? AreaOfGeometry(ring) : nullptr;
    if (area && area->IsOwnedBy(input) && ring->HasLineWithOrigin(g, bit != 0)) return area->ID;
  }
  return -1;
}

void TExportAreasToMavel::DoIt() {
  succeeded_ = false;
  TEntity* input = MavelEntityOf(GetInput());
  if (!input || GetBlockName().empty()) return;
  WaitCursor hourglass;
  HeldLayers layers;
  layers.Hold(input);
  BlockWriter writer(GetBlockName(), BlockKinds::Lines | BlockKinds::Areas);
  // Remembered before the run, because lines_ is set during it to whatever the preparing tool
  // gathered.
  const bool hadLines = lines_.get() != nullptr;
  // Lines gathered here go with the preparing tool at the end.
  Owned<TPrepareExportAreasToMavel> prepare(new TPrepareExportAreasToMavel());
  // Declared after layers, writer and prepare, so it is destroyed before them. The pointer to the
  // writer, the check holding a reference to layers, and the borrowed lines are thus cleared while
  // their targets still live, also when the run fails.
  struct During {
    TExportAreasToMavel* t;
    bool hadLines;
    ~During() {
      t->writer_ = nullptr;
      t->check_ = nullptr;
      if (!hadLines) t->lines_ = nullptr;
    }
  } during{this, hadLines};
  writer_ = &writer;
  check_ = [&layers] { layers.Check(); };
  succeeded_ = RunExport(this, writer, [&] {
    std::string name = GetName();
    if (name.empty()) name = ClassName();
    ProgressScope progress(this, name, input->GetCount());
    ProgressText("příprava ploch...");
    layers.Check();
    prepare->SetInput(input);
    // Nil here makes the preparing tool gather the lines from the areas; lines set by the caller
    // are passed on instead.
    prepare->SetLines(lines_.get());
    prepare->Druh = DruhPloch;
    prepare->SetBlock(GetBlockName());
    prepare->DoIt();
    // The writer already exists here, so clashing numbers are refused by an exception, which
    // RunExport turns into the refusal message and an abandoned run.
    if (!prepare->SharedNumbers().empty()) throw Refused(SharedNumbersText('P', prepare->SharedNumbers()));
    TEntity* lines = MavelEntityOf(prepare->GetLines());
    lines_ = lines;
    if (!lines) return;
    // The lines are a second layer walked by index, so they are held as well, from before the next
    // progress call.
    layers.Hold(lines);
    ProgressText("příprava linií...");
    layers.Check();
    Owned<TPrepareExportLinesToMavel> linePrepare(new TPrepareExportLinesToMavel());
    linePrepare->SetInput(lines);
    linePrepare->SetBlock(GetBlockName());
    linePrepare->DoIt();
    if (!linePrepare->SharedNumbers().empty())
      throw Refused(SharedNumbersText('L', linePrepare->SharedNumbers()));
    // Has to come after the line preparation: it uses the new line numbers and replaces the links
    // the nodes gave. Run earlier, its links would be overwritten.
    LinkAlongRings(input, lines);
    ExportLines();
    ExportAreas();
  });
}

void TExportAreasToMavel::ExportLines() {
  TEntity* lines = MavelEntityOf(lines_.get());
  if (!lines) return;
  // Within DoIt the shared writer is used and the commit is left to the run. Called alone, the
  // method makes a writer for lines only and commits it itself at the end.
  std::unique_ptr<BlockWriter> own;
  BlockWriter* writer = writer_;
  if (!writer) {
    own = std::make_unique<BlockWriter>(GetBlockName(), BlockKinds::Lines);
    writer = own.get();
  }
  writer->Druh = DruhLinii > 0 ? DruhLinii : 0;
  ProgressText("Export linií...");
  SetProgressMax(lines->GetLastIndex());
  Checked();
  const int count = lines->GetCount();
  for (int i = 0; i < count; ++i) {
    // Progress and messages run at indexes 0, 50, 100 and so on; the layers are checked after each
    // time, before the next line is read.
    if (i % 50 == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
      Checked();
    }
    TMavelLineElement* line = BlockLine(lines->Children()[size_t(i)]);
    if (!line) continue;
    const int32_t left = AreaNumberOnSide(line, 1);
    const int32_t right = AreaNumberOnSide(line, 0);
    DoOnExportObject(line);
    if (!writer->WriteLineWithAreas(line, left, right)) {
      LogNotWritten(this, *writer);
      continue;
    }
    NoteWritten(line, DruhLinii > 0 ? DruhLinii : line->Druh);
    // The lines' rows go by the line settings; the tool's own come back
    // whatever happens.
    struct Restore {
      // Takes the old values when it is built, before the two assignments below, and puts them
      // back when this pass of the loop ends, also by an exception from ExportObject.
      TExportAreasToMavel* t;
      bool dbf;
      int32_t kind;
      ~Restore() { t->ExportDBF = dbf, t->JedenDruh = kind; }
    } restore{this, ExportDBF, JedenDruh};
    ExportDBF = DBFLinii;
    JedenDruh = DruhLinii;
    ExportObject(line);
  }
  // The areas that follow in the same run share this writer, so the line kind is taken out again.
  writer->Druh = 0;
  ProgressText("OK.");
  Checked();
  if (own) own->Commit();
}

void TExportAreasToMavel::ExportAreas() {
  TEntity* input = MavelEntityOf(GetInput());
  if (!input) return;
  std::unique_ptr<BlockWriter> own;
  BlockWriter* writer = writer_;
  if (!writer) {
    own = std::make_unique<BlockWriter>(GetBlockName(), BlockKinds::Areas);
    writer = own.get();
  }
  // Built from the IDs the line preparation set; it gives each area the number of the line its
  // ring starts with.
  const std::unordered_map<const TElement*, int32_t> ids = NumbersByGeometry(MavelEntityOf(lines_.get()));
  ProgressText("Export ploch...");
  SetProgressMax(input->GetLastIndex());
  Checked();
  const int count = input->GetCount();
  for (int i = 0; i < count; ++i) {
    TMavelAreaElement* area = BlockArea(input->Children()[size_t(i)]);
    if (!area || IsHoleArea(area)) continue;
    if (i % 50 == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
      Checked();
    }
    DoOnExportObject(area);
    int32_t first = -1;
    bool firstSeen = false;
    // Only the ring's first member is looked up. When that line has no number the area is logged
    // and written with -1, even if later members have one.
    ForEachMemberLine(AreaGeometry(area), [&](TPolyLineElement* member) {
      if (firstSeen) return;
      firstSeen = true;
      if (auto it = ids.find(member); it != ids.end()) first = it->second;
    });
    if (first < 0) Log().Add(kAreaWithoutLines, DescribeMavel(area));
    if (!writer->WriteArea(area, first)) {
      LogNotWritten(this, *writer);
      continue;
    }
    NoteWritten(area, JedenDruh > 0 ? JedenDruh : area->Druh);
    ExportObject(area);
  }
  ProgressText("OK");
  Checked();
  if (own) own->Commit();
}

// ---------------------------------------------------------------------------
// Attributes from the areas under each feature

void TExportAreasToMavelPropsFromAreaQTree::ExportObject(TElement* element) {
  // Fills the tool's dynamic properties from the areas under the feature's X, Y point, then writes
  // them either as a table row or, without ExportDBF, as single named values.
  TRectEntityQTree* tree = areaQTree_.get();
  auto* e = element ? element->As<TMaveLElement>() : nullptr;
  if (!tree || !e) return;
  try {
    const int32_t kind = e->Druh;
    TDynamicProperties* props = GetDynamicProps();
    // The properties are shared by all features of the run; left in place, the values of the
    // previous feature would go into this one's row.
    if (props->GetCount() > 0) props->FreeAll();
    if (const TGeometry* g = e->GetGeometry()) {
      const double x = g->GetX(), y = g->GetY();
      std::vector<TElement*> found;
      // The window is a single point, so the tree narrows the search to a few candidates;
      // IsPointInside below then decides by the real shape.
      tree->ElementsInWindow(x, y, x, y, 0, found);
      for (TElement* f : found) {
        TMavelAreaElement* area = BlockArea(f);
        if (!area) break;
        if (TAreaElement* ag = AreaGeometry(area); ag && ag->IsPointInside(x, y)) CollectAreaProps(kind, area);
      }
    }
    if (ExportDBF) {
      ExportDBFRecord(e);
      if (RegisterObject) FileWhenDone(e);
    } else {
      for (TElement* p : props->Children())
        if (p && !p->GetName().empty()) WriteNamedValue(e, p->GetName(), props->GetPropertyText(p->GetName()));
    }
  } catch (const std::exception& ex) {
    // The error ends this feature only: it is logged and the run goes on with the next one.
    Log().Add(kExportFailed, DescribeMavel(e) + ": " + ex.what());
  }
}

void TExportAreasToMavelPropsFromAreaQTree::CollectAreaProps(int32_t kind, TMavelAreaElement* area) {
  if (!area) return;
  std::string dir = ControlDir;
  if (!dir.empty()) AddBackslash(dir);
  // The table is chosen by the feature's own kind, not by that of the area under it: kind 12 reads
  // P0012.TDS.
  std::string file = fmt::format("P{:04d}.TDS", kind);
  const std::string path = ResolvePath(dir + file);
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    TMovedItemContainer* table = translation_.get();
    if (!table) {
      // One table is made for the tool, as its child, and used again. Its file name is set only
      // when the path differs, so features of one kind in a row leave it alone.
      table = new TMovedItemContainer();
      SetNextElement(table);
      translation_ = table;
    }
    if (table->GetFileName() != path) table->SetFileName(path);
  }
  TMovedItemContainer* table = translation_.get();
  if (!table) return;
  TDynamicProperties* props = GetDynamicProps();
  for (int i = 0; i < table->GetCount(); ++i) {
    const std::string source = table->SourceName(i);
    // Rows are passed over when the source name is empty or starts with an asterisk, or when the
    // area has no such property. The others are stored under the target name.
    if (source.empty() || source[0] == '*' || !area->HasProperty(source)) continue;
    props->SetNextElement(TStringElement::CreateNamed(table->TargetName(i), area->GetPropertyText(source)));
  }
}

// ---------------------------------------------------------------------------
// Points

void TExportPointsToMavel::DoIt() {
  succeeded_ = false;
  if (!GetInput() || GetBlockName().empty()) return;
  WaitCursor hourglass;
  ExportPoints();
}

void TExportPointsToMavel::ExportPoints() {
  TEntity* input = MavelEntityOf(GetInput());
  if (!input) return;
  std::vector<TMaveLElement*> points;
  for (TElement* c : input->Children())
    if (auto* point = c ? c->As<TMavelPointElement>() : nullptr) points.push_back(point);
  BlockNumbering numbering(GetBlockName(), 'B', points);
  // Refused before the writer is made, as for lines, and before any point gets its number.
  if (Refuse(this, 'B', numbering.Shared())) return;
  BlockWriter writer(GetBlockName(), BlockKinds::Points);
  succeeded_ = ExportEach(this, writer, input, "Export bodu do " + GetBlockName(), nullptr, [&](int i, TElement* child) {
    auto* point = child ? child->As<TMavelPointElement>() : nullptr;
    if (!point) return;
    // The number proposed is the place among all children, not among the points: a point at index
    // 4 is offered 5 even when other elements stand before it.
    point->ID = numbering.Take(point, i + 1);
    DoOnExportObject(point);
    if (!writer.WritePoint(point)) return LogNotWritten(this, writer);
    NoteWritten(point, JedenDruh > 0 ? JedenDruh : point->Druh);
    ExportObject(point);
  });
}

// ---------------------------------------------------------------------------
// Boundary lines

TElement* TExtractAnyLines::GetLines() {
  if (TElement* lines = lines_.Get()) return lines;
  // A list made here is gathered, so Destroying frees it. With no container given to search in,
  // anyHolder_ lets HolderOf accept whichever block line owns a member.
  lines_.Set(new TPolyLineCollection(), true);
  anyHolder_ = true;
  return lines_.Get();
}

void TExtractAnyLines::SetLines(TElement* lines) {
  lines_.Set(lines);
  anyHolder_ = false;
}

void TExtractAnyLines::ShareLines(TExtractAnyLines& other) {
  // The call makes the other tool's list if it has none yet. anyHolder_ has to be copied
  // afterwards, because SetLines resets it.
  SetLines(other.GetLines());
  anyHolder_ = other.anyHolder_;
}

void TExtractAnyLines::Destroying() {
  lines_.Drop();
  TTool::Destroying();
}

void TExtractAnyLines::AddLine(TElement* line) {
  TElement* lines = GetLines();
  // A line between two areas is met once from each of them; the ownership test lets it into the
  // list just once.
  if (!line || line->IsOwnedBy(lines)) return;
  // A spatial container takes the line through its own AddElement; any other container gets it as
  // its next child.
  if (auto* spatial = lines->As<TRectEntity>())
    spatial->AddElement(line);
  else if (TEntity* list = lines->AsEntity())
    list->SetNextElement(line);
}

TMavelLineElement* TExtractAnyLines::HolderOf(TPolyLineElement* member) {
  if (anyHolder_) {
    for (int i = 0; i < member->GetOwnersCount(); ++i)
      if (TMavelLineElement* line = BlockLine(member->GetOwner(i))) return line;
    return nullptr;
  }
  TElement* lines = GetLines();
  // With lines set by the caller, the holder has to be a block line directly in that container, so
  // a copy of the line held elsewhere is not taken.
  return BlockLine(member->FindUpByClassOwnedBy(TMavelLineElement::StaticClass(), lines));
}

void TExtractBoundaryLinesForArea::DoIt() {
  TEntity* input = MavelEntityOf(GetInput());
  // Works on a single area; an input of another class leaves the output unset.
  if (input && !input->Is<TMavelAreaElement>()) return;
  auto* ring = input ? AreaGeometry(BlockArea(input)) : nullptr;
  auto* lineRing = ring ? ring->As<TPolyLineAreaElement>() : nullptr;
  if (!lineRing) return;
  GetLines();
  for (TElement* c : lineRing->Children()) {
    auto* member = c ? c->As<TPolyLineElement>() : nullptr;
    if (!member) continue;
    TMavelLineElement* line = HolderOf(member);
    // A member without a holder ends the walk. The output is set only when all members have
    // theirs, while lines added before stay in the list.
    if (!line) return;
    AddLine(line);
  }
  SetOutput(GetLines());
}

void TExtractLinesForAreas::DoIt() {
  TEntity* input = MavelEntityOf(GetInput());
  if (!input) return;
  // Makes the list before the loop, so there is an output even when the input holds no areas.
  GetLines();
  for (TElement* c : input->Children())
    if (BlockArea(c)) ExtractForArea(c);
  SetOutput(GetLines());
}

void TExtractLinesForAreas::ExtractForArea(TElement* area) {
  // Each area gets its own short-lived extractor, but all of them add to this tool's list through
  // ShareLines, which is why the output of the single one is not read.
  Owned<TExtractBoundaryLinesForArea> extract(new TExtractBoundaryLinesForArea());
  extract->SetInput(area);
  extract->ShareLines(*this);
  extract->DoIt();
}

}  // namespace sulka
