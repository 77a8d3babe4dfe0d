/*
 * Shares the official area of a stand out over the geometries of its stand groups, for a whole
 * model or for one stand. DoIt clears what the last run left, then Walk goes down the nested units
 * and hands the stands it meets to LevelStand, which takes one of two ways. Both fill shares_ and
 * then call Remember, Prepare and Share in that order, so that before_ holds the values from
 * before any change. CountChanges compares against before_ afterwards. Findings gather in the
 * layer behind found_, which the closing report counts.
 */
#include "forestmodel/tools/zaklevelling.h"

#include <cmath>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/tools/progressend.h"
#include "core/base/roundtodigit.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_ForestModelLevelling";
constexpr const char* kDefaultName = "Vyrovnání ZAK";

// An official area that is no number (a damaged file) counts as none, so
// that the geometries keep their prepared values.
double Finite(double v) { return std::isfinite(v) ? v : 0; }

bool HasItems(const Tgis_ItemsForestUnit* u) {
  Tgis_ForestModelCollection* items = u->GetItems();
  return items && items->GetCount() > 0;
}

std::vector<Tgis_PorostniSkupina*> StandGroupsOf(const Tgis_Porost* stand) {
  std::vector<Tgis_PorostniSkupina*> out;
  if (Tgis_ForestModelCollection* items = stand->GetItems())
    for (TElement* e : items->Children())
      if (auto* g = e ? e->As<Tgis_PorostniSkupina>() : nullptr) out.push_back(g);
  return out;
}

// Walks the items of a unit by index, looking the unit and its items up
// again at every step: pending messages run between the steps and may run
// scripts that change the model. Step answers false to end the walk; so
// does this.
template <class Step>
bool EachItem(Tgis_ItemsForestUnit* unit, Step&& step) {
  ElementRef<Tgis_ItemsForestUnit> ref(unit);
  for (int i = 0;; ++i) {
    Tgis_ItemsForestUnit* u = ref.get();
    Tgis_ForestModelCollection* items = u ? u->GetItems() : nullptr;
    // A unit that is gone or has run out of items is a normal end, so the enclosing walks go on; a
    // false from step stops them too.
    if (!items || i >= items->GetCount()) return true;
    if (!step(items->GetElement(i), i)) return false;
  }
}
}  // namespace

bool TVyrovnani_ZAK_DET::OutsideTolerance(double measured, double officialHectares) {
  const double a = officialHectares * 10000;
  // The allowance grows with the square root of the area plus half a percent. For 1 ha, a is 10000
  // m², which allows 2.5 * 100 + 50 = 300 m²: 10300 still agrees, 10301 does not. With an official
  // area of 0 any drawn area is outside.
  return std::fabs(measured - a) > 2.5 * std::sqrt(a) + 0.005 * a;
}

// ---------------------------------------------------------------------------
// The findings

TRectEntity* TVyrovnani_ZAK_DET::FoundLayer() const {
  // A layer that was freed or now belongs to another owner counts as not there, so Found makes a
  // new one.
  TRectEntity* found = found_.get();
  return found && found->IsOwnedBy(this) ? found : nullptr;
}

TRectEntity* TVyrovnani_ZAK_DET::Found() {
  TRectEntity* found = FoundLayer();
  if (!found) {
    found = new TRectEntity();
    found->SetName("OE");
    SetNextElement(found);
    found_ = found;
  }
  // Checked for an existing layer as well, since the output may have been set to something else
  // meanwhile.
  if (GetOutput() != found) SetOutput(found);
  return found;
}

void TVyrovnani_ZAK_DET::AddFound(TElement* e) {
  if (e) Found()->AddElement(e);
}

void TVyrovnani_ZAK_DET::AddFoundWithReason(TElement* e, const char* reason) {
  if (!e) return;
  // Each finding gets an entry of its own, so the count in the report goes up by one per call even
  // when the reason repeats.
  auto* entry = new TRectEntity();
  entry->SetName(reason);
  entry->AddElement(e);
  Found()->AddElement(entry);
}

// ---------------------------------------------------------------------------
// Counting what changed

void TVyrovnani_ZAK_DET::Remember() {
  // try_emplace keeps the first values of a geometry. Levelling by geometry comes here once per
  // part, and a geometry lying in two parts must still be compared with its state before the
  // first.
  for (TAreaElement* a : shares_.Areas())
    before_.try_emplace(a, a->GetFixedArea(), a->GetFixedAreaIndex());
}

void TVyrovnani_ZAK_DET::CountChanges() {
  // The insert stands last so that just changed geometries enter counted_; one met again in a
  // later stand is not counted twice.
  for (const auto& [a, old] : before_)
    if ((a->GetFixedArea() != old.first || a->GetFixedAreaIndex() != old.second) && counted_.insert(a).second)
      ++changed_;
  // The keys are plain pointers, so they are dropped before the walk lets messages run again.
  before_.clear();
}

// ---------------------------------------------------------------------------
// Levelling a stand

void TVyrovnani_ZAK_DET::Share(double v, double sum, TElement* holder) {
  if (v == 0) return;
  // Written as a negation so that a NaN sum is refused too.
  if (!(sum > 0)) {
    AddFoundWithReason(holder, kNoDrawnArea);
    return;
  }
  shares_.Distribute(v, sum, aDigit, true);
}

void TVyrovnani_ZAK_DET::LevelStand(Tgis_Porost* stand) {
  if (!stand) return;
  // The default is stored in the published field itself, which reads -2 from then on.
  if (aDigit == 0) aDigit = -2;
  const std::vector<Tgis_PorostniSkupina*> groups = StandGroupsOf(stand);
  if (groups.empty()) {
    AddFound(stand);
    return;
  }
  if (ByGeometry) LevelByGeometry(stand, groups);
  else LevelByArea(stand, groups);
  CountChanges();
  shares_.Clear();
}

void TVyrovnani_ZAK_DET::LevelByArea(Tgis_Porost* stand, const std::vector<Tgis_PorostniSkupina*>& groups) {
  const double v = Finite(stand->GetVymera());
  // Being listed does not stop the levelling: the stand still gets its shares below.
  if (OutsideTolerance(stand->GetPlocha(), v)) AddFound(stand);
  shares_.Clear();
  std::vector<TAreaElement*> areas;
  for (Tgis_PorostniSkupina* g : groups) AreasOf(g->GetGeometry(), areas);
  for (TAreaElement* a : areas) shares_.List(a);
  Remember();
  const double sum = shares_.Prepare(FillVymeraByPlocha, aDigit, 1);
  // Each geometry takes the index of the stand's part it lies in.
  if (TGeometry* own = stand->GetGeometry())
    for (TAreaElement* a : shares_.Areas())
      if (TGeometry* hit = own->GetHitGeometry(a->GetX(), a->GetY(), 0))
        if (auto* part = hit->As<TAreaElement>()) a->SetFixedAreaIndex(part->GetFixedAreaIndex());
  Share(v, sum, stand);
}

void TVyrovnani_ZAK_DET::LevelByGeometry(Tgis_Porost* stand, const std::vector<Tgis_PorostniSkupina*>& groups) {
  std::vector<TAreaElement*> parts;
  AreasOf(stand->GetGeometry(), parts);
  if (parts.empty()) return;
  std::vector<TAreaElement*> candidates;
  for (Tgis_PorostniSkupina* g : groups) AreasOf(g->GetGeometry(), candidates);
  for (TAreaElement* part : parts) {
    const double v = Finite(part->GetFixedArea());
    const uint8_t index = part->GetFixedAreaIndex();
    if (OutsideTolerance(DrawnArea(part), v)) AddFound(part);
    // Without this the geometries of the previous part would take a share of this one's area.
    shares_.Clear();
    // One point decides where a geometry belongs. One that crosses a border goes whole to the part
    // holding its point, and one whose point lies in no part is left untouched.
    for (TAreaElement* a : candidates)
      if (part->IsHit(a->GetX(), a->GetY(), 0)) shares_.List(a);
    Remember();
    // FillVymeraByPlocha has no effect when levelling by geometry.
    const double sum = shares_.Prepare(false, aDigit, index);
    Share(v, sum, part);
  }
}

// ---------------------------------------------------------------------------
// The run

void TVyrovnani_ZAK_DET::DoIt() {
  // Reset before the input is checked, so that a run without a model reports no changes from the
  // run before.
  changed_ = 0;
  counted_.clear();
  before_.clear();
  auto* model = GetInput() ? GetInput()->As<Tgis_ForestModel>() : nullptr;
  if (!model) {
    Error = 1;
    return;
  }
  // A run reports what it finds now.
  if (TRectEntity* old = FoundLayer()) {
    // The output lets go of the layer first, so that it does not point at a freed element.
    if (GetOutput() == old) SetOutput(nullptr);
    FreeElement(old);
  }
  found_ = nullptr;
  {
    ProgressEnd end(this);
    StartProgress(Comment, 0, 0);
    // The answer is not used: a walk that was cut short still ends with Error 0 and a report of
    // what was done so far.
    Walk(model);
  }
  Error = 0;
  // Looked up again because messages handled during the walk may have removed the layer.
  const TRectEntity* found = FoundLayer();
  Report((Comment.empty() ? std::string(kDefaultName) : Comment) + ": změněno výměr " + IntToStr(changed_) +
             ", záznamů v OE " + IntToStr(found ? found->GetCount() : 0),
         MsgKind::Information);
}

bool TVyrovnani_ZAK_DET::Walk(Tgis_ForestModel* model) {
  ElementRef<Tgis_ForestModel> modelRef(model);
  for (size_t i = 0;; ++i) {
    Tgis_ForestModel* m = modelRef.get();
    if (!m || i >= m->Children().size()) return true;
    auto* lhc = m->Children()[i] ? m->Children()[i]->As<Tgis_LHC>() : nullptr;
    if (!lhc || !HasItems(lhc)) continue;
    // The names go into the progress text; they are taken while the units
    // are known to be there.
    const std::string lhcText = "vyrovnání:" + lhc->GetName() + "-";
    const bool go = EachItem(lhc, [&](TElement* e, int) {
      auto* ls = e ? e->As<Tgis_LS>() : nullptr;
      if (!ls || !HasItems(ls)) return true;
      // The progress range is set anew for each of these units, so the bar starts over instead of
      // running once across the model.
      SetProgressMax(ls->GetItems()->GetLastIndex());
      return EachItem(ls, [&](TElement* e, int k) {
        SetProgress(k);
        auto* odd = e ? e->As<Tgis_Oddeleni>() : nullptr;
        if (!odd || !HasItems(odd)) return true;
        const std::string oddText = lhcText + odd->GetName() + "-";
        return EachItem(odd, [&](TElement* e, int) {
          auto* dilec = e ? e->As<Tgis_Dilec>() : nullptr;
          if (!dilec || !HasItems(dilec)) return true;
          const std::string dilecText = oddText + dilec->GetName() + "-";
          return EachItem(dilec, [&](TElement* e, int) {
            auto* stand = e ? e->As<Tgis_Porost>() : nullptr;
            // Anything else under a sub-compartment ends the run.
            if (!stand) return false;
            ProgressText(dilecText + stand->GetName());
            // Pump may run code that frees the stand, so it is fetched again through the
            // reference; a stand that is gone is skipped and the walk continues.
            ElementRef<Tgis_Porost> standRef(stand);
            pump_.Pump();
            if ((stand = standRef.get())) LevelStand(stand);
            return true;
          });
        });
      });
    });
    // A false from the innermost step passes through all the nested walks and ends here, leaving
    // the remaining children of the model unlevelled.
    if (!go) return false;
  }
}

// The properties read and write the plain fields, so setting one does no more than store it: an
// aDigit of 0 stays 0 until LevelStand replaces it.
SULKA_DEFINE_CLASS(TVyrovnani_ZAK_DET, kUnit) {
  using C = TVyrovnani_ZAK_DET;
  b.String<&C::Comment, &C::Comment>("Comment");
  b.Integer<&C::aDigit, &C::aDigit>("aDigit");
  b.Boolean<&C::FillVymeraByPlocha, &C::FillVymeraByPlocha>("FillVymeraByPlocha");
  b.Boolean<&C::ByGeometry, &C::ByGeometry>("ByGeometry");
}

void RegisterZakLevellingModule() { RegisterElementClass(TVyrovnani_ZAK_DET::StaticClass()); }

}  // namespace sulka
