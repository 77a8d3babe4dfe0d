/*
 * Shares the official area of each parcel group among the forest areas on it, in two variants.
 * Both let the base checks run first, collect the group's areas into shares_, prepare their values
 * and then distribute the official area, cut down by CoveredShare when the areas do not cover the
 * group. The first variant reaches the areas through the group's stand groups. The second queries
 * a quadtree that its Run builds before the walk, and afterwards lists the areas no group took.
 * shares_ serves one group at a time and is cleared around each.
 */
#include "forestmodel/tools/skplevelling.h"

#include <cmath>
#include <vector>

#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "core/base/roundtodigit.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/qtree.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_ParcelModelChecks";

// The areas of a geometry, one by one.
template <class F>
void ForEachArea(TGeometry* g, F&& f) {
  std::vector<TAreaElement*> areas;
  AreasOf(g, areas);
  for (TAreaElement* a : areas) f(a);
}

// Replaces the 0 of an unset digit in the tool's own fields, so 0 cannot be used to ask for whole
// hectares.
void FixDigits(int32_t& digit, int32_t& skpDigit) {
  if (digit == 0) digit = -2;
  if (skpDigit == 0) skpDigit = -4;
}

// Writes the rounded area back into the group, so the model changes even when nothing is levelled
// afterwards. Zero, negative and NaN areas fail the test and stay as they are.
void RoundOfficialArea(Tgis_SkupinaParcel* group, int32_t skpDigit) {
  if (group->GetVymera() > 0) group->SetVymera(RoundToDigit(group->GetVymera(), skpDigit));
}

// The official area to share; one that is no number (a damaged file) counts
// as none, so that the areas keep their prepared values.
double OfficialArea(const Tgis_SkupinaParcel* group) {
  const double v = group->GetVymera();
  return std::isfinite(v) ? v : 0;
}
}  // namespace

// ---------------------------------------------------------------------------
// The arithmetic

double CoveredShare(double v, double pg, double sum, int32_t skpDigit, bool& partial) {
  partial = false;
  const double d = pg - sum;
  if (!(sum > 0) || !(std::fabs(d) > 10)) return v;
  double v1 = RoundToDigit(v / pg * sum, skpDigit);
  double v2 = RoundToDigit(v / pg * d, skpDigit);
  const double r = v - (v1 + v2);
  if (r > 0) {
    if (v1 > v2) v1 += r;
    else v2 += r;
  }
  partial = true;
  return v1;
}

// ---------------------------------------------------------------------------
// TVyrovnani_SKP_DET

void TVyrovnani_SKP_DET::Collect(Tgis_SkupinaParcel* group) {
  standGroups_.clear();
  auto take = [&](TElement* e) {
    auto* sg = e ? e->As<Tgis_PorostniSkupina>() : nullptr;
    // The back reference must name this very group, since the lists walked below can hold stand
    // groups of other parcel groups.
    if (!sg || !sg->GetGeometry() || sg->GetSkupinaParcel() != group) return;
    // A stand group can be reached both through its stand and directly; its areas are listed the
    // first time only.
    if (!standGroups_.insert(sg).second) return;
    ForEachArea(sg->GetGeometry(), [&](TAreaElement* a) { shares_.List(a); });
  };
  if (auto* stands = group->GetPorosty())
    for (TElement* e : stands->Children())
      if (auto* stand = e ? e->As<Tgis_Porost>() : nullptr)
        if (auto* items = stand->GetItems())
          for (TElement* item : items->Children()) take(item);
  if (auto* direct = group->GetSkupiny())
    for (TElement* e : direct->Children()) take(e);
  standGroups_.clear();
}

void TVyrovnani_SKP_DET::ProcessSkupinaParcel(Tgis_SkupinaParcel* group) {
  if (!group) return;
  TFindSKPInParcelModel::ProcessSkupinaParcel(group);
  FixDigits(aDigit, aSKPDigit);
  RoundOfficialArea(group, aSKPDigit);
  ProgressText(KatastrText() + " vyrovnání SKP " + group->GetName());
  // Messages get their turn before anything is collected, not between collecting and distributing.
  // False means the group itself is gone and must not be touched again.
  if (!LetMessagesRun(group)) return;

  shares_.Clear();
  Collect(group);
  const double sum = shares_.Prepare(FillVymeraByPlocha, aDigit, group->KVAL_P);
  double v = OfficialArea(group);
  const double pg = group->GetPlocha();
  // Tested first, so a group without official area is not reported even when it has no areas
  // either.
  if (v == 0) {
    // Nothing official to share: the areas keep what Prepare gave them.
  } else if (shares_.Empty()) {
    AddHit("CHybí DET", group);
  } else if (pg == 0) {
    AddHit("Plocha 0", group);
  } else if (!(sum > 0)) {
    AddHit("Nulová plocha DET", group);
  } else {
    bool partial = false;
    v = CoveredShare(v, pg, sum, aSKPDigit, partial);
    if (partial) AddHit("Část SKP", group);
    shares_.Distribute(RoundToDigit(v, aDigit), sum, aDigit, true);
  }
  shares_.Clear();
}

SULKA_DEFINE_CLASS(TVyrovnani_SKP_DET, kUnit) {
  using C = TVyrovnani_SKP_DET;
  b.Integer<&C::aDigit, &C::aDigit>("aDigit");
  b.Boolean<&C::FillVymeraByPlocha, &C::FillVymeraByPlocha>("FillVymeraByPlocha");
}

// ---------------------------------------------------------------------------
// TVyrovnani_SKP_ARES

void TVyrovnani_SKP_ARES::BuildTree(TEntity* ares) {
  // A run indexes the layer as it is now.
  if (TRectEntityQTree* old = tree_.get(); old && old->IsOwnedBy(this)) FreeElement(old);
  auto* tree = new TRectEntityQTree();
  tree->SetName("ARES QT");
  SetNextElement(tree);
  tree_ = tree;
  Owned<TAddEntityToQTree> add(new TAddEntityToQTree());
  add->SetInput(ares);
  add->SetOutput(tree);
  add->DoIt();
  // Detached before the helper is destroyed at the end of the scope, as the tree lives on.
  add->SetOutput(nullptr);
}

void TVyrovnani_SKP_ARES::Collect(Tgis_SkupinaParcel* group) {
  TRectEntityQTree* tree = tree_.get();
  if (!tree || !group->GetIsValid()) return;
  TRectEntity* solved = Layer("Solved");
  TQTreeWalker walker;
  // The window is the group's bounding box and only narrows the choice; IsHit on the reference
  // point decides. An area crossing a border thus goes with the group that holds its reference
  // point.
  for (TElement* e = walker.First(tree, group->GetMinX(), group->GetMinY(), group->GetMaxX(), group->GetMaxY(), 0);
       e; e = walker.Next()) {
    auto* feature = e->As<TGeometryElement>();
    if (!feature) continue;
    ForEachArea(feature->GetGeometry(), [&](TAreaElement* a) {
      if (shares_.Listed(a) || !group->IsHit(a->GetX(), a->GetY(), 0)) return;
      shares_.List(a);
      // Membership in "Solved" is the mark CollectUntreated looks for after the walk.
      if (!a->IsOwnedBy(solved)) solved->AddElement(a);
    });
  }
}

void TVyrovnani_SKP_ARES::ProcessSkupinaParcel(Tgis_SkupinaParcel* group) {
  if (!group) return;
  TFindSKPInParcelModel::ProcessSkupinaParcel(group);
  FixDigits(aDigit, aSKPDigit);
  RoundOfficialArea(group, aSKPDigit);
  ProgressText(KatastrText() + " vyrovnání SKP " + group->GetName());
  if (!LetMessagesRun(group)) return;

  shares_.Clear();
  Collect(group);
  const double sum = shares_.Prepare(FillVymeraByPlocha, aDigit, group->KVAL_P);
  const bool numbered = group->GetCislo() > 0;
  double v = OfficialArea(group);
  const double pg = group->GetPlocha();
  if (shares_.Empty()) {
    if (numbered) AddHit("CHybí AREs", group);
  } else if (pg == 0) {
    if (numbered) AddHit("Plocha 0", group);
  } else if (v == 0) {
    // Nothing official to share: the areas keep what Prepare gave them.
  } else if (!(sum > 0)) {
    AddHit("Nulová plocha AREs", group);
  } else {
    bool partial = false;
    v = CoveredShare(v, pg, sum, aSKPDigit, partial);
    if (partial) AddHit("Část SKP", group);
    v = RoundToDigit(v, aDigit);
    shares_.Distribute(v, sum, aDigit, false);
    double u = 0;
    for (TAreaElement* a : shares_.Areas()) u += a->GetFixedArea();
    // Rounding drops the noise of the floating-point sum: shares of 0.40 and 0.34 against v = 0.75
    // leave 0.01 and are reported, while a difference of 1e-15 becomes 0.
    const double miss = RoundToDigit(std::fabs(v - u), aDigit);
    if (miss != 0) {
      Owned<TRectEntity> entry(new TRectEntity());
      entry->SetName(FloatToStr(miss));
      entry->AddElement(group);
      Owned<TMultiAreaElement> all(new TMultiAreaElement());
      for (TAreaElement* a : shares_.Areas()) all->AddElement(a);
      entry->AddElement(all.release());
      AddHit("Post Error", entry.release());
    }
  }
  shares_.Clear();
}

void TVyrovnani_SKP_ARES::CollectUntreated(TEntity* ares) {
  TRectEntity* solved = solved_.get();
  for (TElement* e : std::vector<TElement*>(ares->Children())) {
    auto* feature = e ? e->As<TGeometryElement>() : nullptr;
    if (!feature) continue;
    ForEachArea(feature->GetGeometry(), [&](TAreaElement* a) {
      if (!solved || !a->IsOwnedBy(solved)) AddHit("Neošetřené plochy", a);
    });
  }
}

void TVyrovnani_SKP_ARES::Run() {
  TEntity* ares = ares_.get();
  // A tool without a layer is not an error: it leaves the empty layer "CHybí AREs" as a sign and
  // does not walk.
  if (!ares) {
    ResultContainer();
    Layer("CHybí AREs");
    Error = 0;
    return;
  }
  auto* model = GetInput() ? GetInput()->As<Tgis_ParcelModel>() : nullptr;
  if (!model) {
    Error = 1;
    return;
  }
  BuildTree(ares);
  solved_ = Layer("Solved");
  Walk(model);
  // Read again, as scripts run during the walk may have removed the layer. "Solved" is dropped
  // only after this, because it holds the marks being tested.
  if ((ares = ares_.get())) CollectUntreated(ares);
  if (TRectEntity* solved = solved_.get())
    if (TOwnerEntity* c = ResultContainer(); solved->IsOwnedBy(c)) c->FreeElement(solved);
  Error = 0;
}

SULKA_DEFINE_CLASS(TVyrovnani_SKP_ARES, kUnit) {
  using C = TVyrovnani_SKP_ARES;
  b.Object<TEntity, &C::GetAres, &C::SetAres>("Ares").Never();
  b.Integer<&C::aDigit, &C::aDigit>("aDigit");
  b.Boolean<&C::FillVymeraByPlocha, &C::FillVymeraByPlocha>("FillVymeraByPlocha");
}

void RegisterSkpLevellingModule() {
  RegisterElementClass(TVyrovnani_SKP_DET::StaticClass());
  RegisterElementClass(TVyrovnani_SKP_ARES::StaticClass());
}

}  // namespace sulka
