/*
 * Cuts overlong segments in a list of line entries and replaces changed lines by new objects, one
 * per part. The entries stand in runs, one run per line, and both tools take the list as their
 * input; cuts must be made before saving to be written. TSaveChangedLines::DoIt picks the runs to
 * rewrite, SaveParts builds the parts and points the entries at them, and Retire then disposes of
 * the replaced line. Given a list, Retire only collects the line there, and FreeRetiredLines frees
 * such a list in one go.
 */
#include "geometry/spatial/savelines.h"

#include <cmath>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"

namespace sulka {

namespace {
const char* const kUnit = "T_SaveLines";

// A step of 0 leaves the value unrounded; a step of 0.01 turns 12.347 into 12.35.
double RoundTo(double v, double step) { return step != 0 ? std::round(v / step) * step : v; }

// IsNew marks a run as changed but starts no part by itself; parts begin only at IsNewEnd or
// IsDeleted entries, or after a line's last segment.
bool Changed(const TMavLinAbscissa* s) { return s->IsNew || s->IsNewEnd || s->IsDeleted; }
}  // namespace

// Large containers are compacted in one pass before the lines are freed, rather than losing them
// one at a time. Each line may stand in the list only once, since every entry is freed. The list
// comes back empty.
void FreeRetiredLines(std::vector<TPolyLineElement*>& lines) {
  constexpr int kLargeContainer = 64;
  std::unordered_set<TElement*> doomed(lines.begin(), lines.end());
  std::unordered_map<TEntity*, int> holders;
  for (TPolyLineElement* l : lines)
    for (int i = 0; i < l->GetOwnersCount(); ++i)
      if (TElement* o = l->GetOwner(i))
        if (TEntity* c = o->AsEntity()) ++holders[c];
  for (auto& [c, n] : holders) {
    if (c->GetCount() <= kLargeContainer || n < 2) continue;
    // A copy, because the loop below overwrites the container's slots while it reads the children.
    const std::vector<TElement*> kids = c->Children();
    int w = 0;
    for (TElement* e : kids) {
      if (e && doomed.count(e)) {
        e->RemoveOwner(c);
        continue;
      }
      c->PutElement(w++, e);
    }
    // With children A, B, C, D and B, C retired, A and D now fill slots 0 and 1 and w is 2. Slots
    // 3 and 2 are then dropped from the back, so no remaining index shifts, and emptied first, so
    // the deletion does not meet an element that has moved down.
    for (int i = static_cast<int>(kids.size()) - 1; i >= w; --i) {
      c->PutElement(i, nullptr);
      c->DeleteElement(i);
    }
  }
  for (TPolyLineElement* l : lines) l->Free();
  lines.clear();
}

namespace {
// Takes a replaced line out of the line tree now; frees it now or later.
void Retire(TPolyLineElement* line, std::vector<TPolyLineElement*>* retired) {
  if (!retired) {
    line->Free();
    return;
  }
  // Only quadtree owners are told to drop the line here; other owners keep their link until it is
  // freed. Going backwards keeps the indexes valid should an owner leave the list meanwhile.
  for (int i = line->GetOwnersCount() - 1; i >= 0; --i) {
    TElement* o = line->GetOwner(i);
    if (o && o->Is<TQTree>()) o->AsEntity()->SetElementToRemove(line);
  }
  retired->push_back(line);
}
}  // namespace

void TDivideAbscs::DoIt() {
  auto* list = GetInput() ? GetInput()->As<TLinesAbscEntity>() : nullptr;
  // Written as a negation so that a NaN limit is refused along with zero and negative ones.
  if (!list || !(MaxOutputAbscLength > 0)) return;
  for (int i = 0; i < list->GetCount(); ++i) {
    TMavLinAbscissa* s = list->At(i);
    const double len = s->GetLength();
    if (!(len > MaxOutputAbscLength)) continue;
    // Makes one cut per visit, at 1/(n + 1) of the segment. Length 25 with limit 10 gives n = 2
    // and a cut at 8.33; the new entry goes to i + 1 and is measured next, where a remaining 16.67
    // gives n = 1 and a cut in the middle. An exact multiple gets one piece more: length 20 gives
    // n = 2, so thirds.
    const double n = std::trunc(len / MaxOutputAbscLength);
    const double t = 1.0 / (n + 1);
    const double x = RoundTo(s->GetX1() + (s->GetX2() - s->GetX1()) * t, RoundKoef);
    const double y = RoundTo(s->GetY1() + (s->GetY2() - s->GetY1()) * t, RoundKoef);
    TMavLinAbscissa* part = SplitSegment(s, x, y);
    if (!part) continue;
    // With DivideLines the cut counts as a line end, and SaveParts starts a new line object there.
    part->IsNewEnd = DivideLines;
    list->InsertSegmentAt(i + 1, part);
  }
}

// Walks the run part by part, keeping entry range [i, e] and vertex range [startVertex, endVertex]
// in step. For vertices 0 to 4 with IsNewEnd on the entry of segment 2, the parts take vertices 0
// to 2 and 2 to 4, sharing the vertex at the break.
void TSaveChangedLines::SaveParts(int first, int last) {
  TLinesAbscEntity* list = list_;
  TPolyLineElement* line = list->GetAbscissaLine(first);
  if (!line) return;
  const int count = list->GetCount();
  int startVertex = 0;
  int i = first;
  TPolyLineElement* reported = nullptr;
  while (i <= last) {
    // The end of the part starting at entry i.
    int e = i;
    // Stays the line's last vertex when the run ends without an entry marked as last.
    int endVertex = line->GetCoordsCount() - 1;
    for (; e <= last; ++e) {
      const TMavLinAbscissa* s = list->At(e);
      const bool listEnd = e == count - 1 || list->GetAbscissaLine(e + 1) != line;
      const bool lineEnd = s->GetIsLast();
      const TMavLinAbscissa* next = list->At(e + 1);
      const bool brk = next && next->GetLine() == line && (next->IsNewEnd || next->IsDeleted);
      if (lineEnd || brk) {
        endVertex = s->GetIndex() + 1;
        break;
      }
      if (listEnd) break;
    }
    if (e > last) e = last;
    TMavLinAbscissa* head = list->At(i);
    // A deleted part gets no new object: the owners are given the line of its replacement entry
    // instead. Angle carries the direction with the message, 1 when Swap is set.
    if (head->IsDeleted) {
      TMavLinAbscissa* dup = head->GetNewAbscissa();
      TPolyLineElement* old = dup ? dup->GetLine() : nullptr;
      if (old && old != reported) {
        try {
          line->Angle = head->Swap ? 1.0 : 0;
          PostToOwners(line, MessageCode::ElementSplit, old);
          MessagePump().ProcessMessages();
          // Set only after the messages went through, so a later deleted part with the same
          // replacement tries again after a failure, while a success is not announced twice.
          reported = old;
        } catch (const std::exception& ex) {
          // The parts are saved all the same; the owner keeps the old line.
          Report(std::string("Vlastník linie nepřijal její rozdělení: ") + ex.what());
        }
      }
    } else {
      auto* part = new TPolyLineElement();
      part->Assign(line);
      part->SetIsDone(line->GetIsDone());
      // The part's store is made at once, one block of its size: a noding
      // keeps every part, and grown vertex by vertex each would keep a
      // block up to twice as large. Heights, and a range the line's own
      // store does not hold, take the vertex-by-vertex way.
      const std::span<const TPointRec> own = line->Points();
      bool byVertex = endVertex >= static_cast<int>(own.size());
      for (int v = startVertex; v <= endVertex && !byVertex; ++v) byVertex = line->GetCoordZ(v) != -1;
      if (!byVertex && startVertex <= endVertex) {
        part->ReplaceCoords(0, 0, own.subspan(static_cast<size_t>(startVertex),
                                              static_cast<size_t>(endVertex - startVertex + 1)));
      } else {
        for (int v = startVertex; v <= endVertex; ++v) {
          const double z = line->GetCoordZ(v);
          if (z != -1)
            part->AddXYZ(line->GetCoordX(v), line->GetCoordY(v), z);
          else
            part->AddXY(line->GetCoordX(v), line->GetCoordY(v));
        }
      }
      // Vertex numbers restart in each part: vertex 3 of the line is vertex 1 of a part that
      // starts at 2.
      for (int v = startVertex; v <= endVertex; ++v)
        if (const uint8_t cs = line->GetCoordCS(v)) part->SetCoordCS(v - startVertex, cs);
      if (part->GetLength() > MinLength) {
        part->RecalculateBoundsFromCoords();
        part->UpdateLabelPoint();
        // Clears a swap mark left by an earlier deleted part, which would otherwise go out with
        // this one.
        line->Angle = 0;
        PostToOwners(line, MessageCode::ElementSplit, part);
        MessagePump().ProcessMessages();
        if (QTree) QTree->InsertIntoLeaves(part);
        // The old line is retired after this call, so its entries move to the part, with indexes
        // counted from the part's first vertex.
        for (int k = i; k <= e; ++k) {
          TMavLinAbscissa* s = list->At(k);
          s->SetLine(part);
          s->SetIndex(s->GetIndex() - startVertex);
        }
      } else {
        part->Free();
      }
    }
    startVertex = endVertex;
    i = e + 1;
  }
}

void TSaveChangedLines::DoIt() {
  list_ = GetInput() ? GetInput()->As<TLinesAbscEntity>() : nullptr;
  if (!list_ || list_->GetCount() == 0 || !QTree) return;
  TPolyLineElement* current = nullptr;
  try {
    const int firstEnd = list_->FirstGroupEnd();
    // Old lines first: their entries stay in place while they are written.
    for (int g = firstEnd; g < list_->GetCount();) {
      const int last = list_->LastOfGroup(g);
      TPolyLineElement* old = list_->GetAbscissaLine(g);
      current = old;
      bool changed = false;
      int parts = 1;
      for (int k = g; k <= last; ++k) {
        const TMavLinAbscissa* s = list_->At(k);
        changed = changed || Changed(s);
        if (k < last) {
          const TMavLinAbscissa* n = list_->At(k + 1);
          if (s->GetIsLast() || n->IsNewEnd || n->IsDeleted) ++parts;
        }
      }
      // An older line that would come out as a single part is kept as it is, even with changed
      // entries.
      if (changed && parts > 1 && old) {
        SaveParts(g, last);
        Retire(old, Retired);
      }
      g = last + 1;
    }
    TPolyLineElement* line = list_->GetAbscissaLine(0);
    current = line;
    bool changed = false;
    for (int k = 0; k < firstEnd; ++k) changed = changed || Changed(list_->At(k));
    // The first line is not yet put in the tree: unchanged, it goes in as itself if long enough;
    // changed, it is rewritten even when it yields only one part.
    if (!changed) {
      if (line && line->GetCoordsCount() > 1 && line->GetLength() > MinLength) QTree->InsertIntoLeaves(line);
    } else if (line) {
      SaveParts(0, firstEnd - 1);
      Retire(line, Retired);
    }
  } catch (const std::exception& ex) {
    const int32_t no = list_->At(0) ? list_->At(0)->GetLineNo() : -1;
    (void)current;
    Report("Chyba při ukládání linie č. " + std::to_string(no) + " : " + ex.what());
  }
}

SULKA_DEFINE_CLASS(TDivideAbscs, kUnit) {
  using C = TDivideAbscs;
  b.Float<&C::MaxOutputAbscLength, &C::MaxOutputAbscLength>("MaxOutputAbscLength");
  b.Float<&C::RoundKoef, &C::RoundKoef>("RoundKoef");
  b.Boolean<&C::DivideLines, &C::DivideLines>("DivideLines");
}
SULKA_DEFINE_CLASS(TSaveChangedLines, kUnit) {
  using C = TSaveChangedLines;
  b.Object<TPolyLineString, &C::NewLines, &C::NewLines>("NewLines");
  b.Object<TQTreeMavLin, &C::QTree, &C::QTree>("QTree");
  b.Float<&C::MinLength, &C::MinLength>("MinLength");
  b.Boolean<&C::SetLinesLabelPoint, &C::SetLinesLabelPoint>("SetLinesLabelPoint");
}

void RegisterSaveLinesModule() {}

}  // namespace sulka
