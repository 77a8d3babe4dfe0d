/*
 * Visits the parcel groups of a model, hands each to an overridable step and files the findings in
 * named layers. DoIt resets the counters, lets Run work and then reports the counts; Run checks
 * the input and calls Walk, which looks its elements up afresh after the points where messages may
 * run scripts. The step here applies the checks that are switched on to one group. Each adds the
 * group to a layer through AddHit and, with Reset_KVALP_Vymera, changes values that later checks
 * read.
 */
#include "forestmodel/tools/skpwalk.h"

#include <cmath>

#include "core/base/numtext.h"
#include "core/elements/classbuilder.h"
#include "core/elements/catalogue.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/layerhelpers.h"
#include "forestmodel/tools/progressend.h"
#include "core/base/roundtodigit.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_ParcelModelChecks";

using layers::MembersOf;
}  // namespace

// ---------------------------------------------------------------------------
// Result container and layers

TOwnerEntity* TFindSKPInParcelModel::ResultContainer() {
  TOwnerEntity* c = container_.get();
  // A container that was removed or moved away from the tool is replaced; the remembered layers
  // belong to the old one and are forgotten with it. Name and output are put right at each call.
  if (!c || !c->IsOwnedBy(this)) {
    c = new TOwnerEntity();
    SetNextElement(c);
    container_ = c;
    layers_.clear();
  }
  if (c->GetName() != "SKP") c->SetName("SKP");
  if (GetOutput() != c) SetOutput(c);
  return c;
}

TRectEntity* TFindSKPInParcelModel::Layer(std::string_view name) {
  TOwnerEntity* c = ResultContainer();
  for (auto& [known, ref] : layers_)
    if (known == name) {
      // A remembered layer counts only while it is still in this container under this name;
      // otherwise the container is searched and, failing that, a new layer is made.
      TRectEntity* layer = ref.get();
      if (layer && layer->IsOwnedBy(c) && layer->GetName() == name) return layer;
      break;
    }
  TRectEntity* layer = nullptr;
  if (TElement* e = c->FindElementByName(name)) layer = e->As<TRectEntity>();
  if (!layer) {
    layer = new TRectEntity();
    layer->SetName(name);
    c->SetNextElement(layer);
  }
  // Reuses the stale entry, so layers_ keeps one entry per name.
  for (auto& [known, ref] : layers_)
    if (known == name) {
      ref = layer;
      return layer;
    }
  layers_.emplace_back(std::string(name), layer);
  return layer;
}

void TFindSKPInParcelModel::AddHit(std::string_view layer, TElement* e) {
  // Null is neither added nor counted; the same element added twice counts twice.
  if (!e) return;
  Layer(layer)->AddElement(e);
  ++findings_;
}

// ---------------------------------------------------------------------------
// The walk

bool TFindSKPInParcelModel::LetMessagesRun(TElement* keep) {
  if (!keep) {
    pump_.Pump();
    return true;
  }
  // The handle is taken while keep is still alive. After the messages keep is only compared, not
  // used, because it may point to a freed element.
  const int32_t handle = HandleOf(keep);
  if (!pump_.Pump()) return true;
  return ElementByHandle(handle) == keep;
}

void TFindSKPInParcelModel::DoIt() {
  findings_ = 0;
  groupsWalked_ = 0;
  {
    // The inner scope ends the progress before the report below is shown.
    ProgressEnd end(this);
    Run();
  }
  // A run without findings says so too: the user must tell a clean model
  // from a run that did nothing.
  if (Error == 0)
    Report((Comment.empty() ? DefaultProcessName() : Comment) + ": skupin parcel " + IntToStr(groupsWalked_) +
               ", počet chyb " + IntToStr(findings_),
           findings_ > 0 ? MsgKind::Warning : MsgKind::Information);
}

void TFindSKPInParcelModel::Run() {
  auto* model = GetInput() ? GetInput()->As<Tgis_ParcelModel>() : nullptr;
  if (!model) {
    Error = 1;
    return;
  }
  Walk(model);
  Error = 0;
}

void TFindSKPInParcelModel::Walk(Tgis_ParcelModel* model) {
  if (aSKPDigit == 0) aSKPDigit = -4;
  if (aPlochaDigit == 0) aPlochaDigit = -4;
  ResultContainer();
  StartProgress(Comment, 0, 0);
  // Pending messages may run scripts between the steps: the model, the
  // area and the group are looked up again after them, never trusted.
  ElementRef<Tgis_ParcelModel> modelRef(model);
  BeforeWalk();
  // Counts by index against the current list, because the steps and messages may add or remove
  // children; an iterator might not survive that.
  for (size_t i = 0;; ++i) {
    Tgis_ParcelModel* m = modelRef.get();
    if (!m || i >= m->Children().size()) break;
    auto* area = m->Children()[i] ? m->Children()[i]->As<Tgis_Katastr>() : nullptr;
    if (!area) continue;
    ElementRef<Tgis_Katastr> areaRef(area);
    ProcessKatastr(area);
    if (!areaRef) continue;
    Tgis_SkupinyParcel* groups = area->GetSkupinyParcel();
    if (!groups || groups->GetCount() == 0) continue;
    SetProgressMax(groups->GetLastIndex());
    katastrText_ = "Katastr " + area->GetName();
    LetMessagesRun();
    for (int j = 0;; ++j) {
      area = areaRef.get();
      groups = area ? area->GetSkupinyParcel() : nullptr;
      if (!groups || j >= groups->GetCount()) break;
      SetProgress(j);
      // When the list has gone, only this cadastral area is given up. The count is checked again
      // since a script may have shortened the list: with j = 9 and 9 groups left there is nothing
      // to fetch.
      if (!LetMessagesRun(groups)) break;
      if (j >= groups->GetCount()) break;
      TElement* e = groups->Children()[static_cast<size_t>(j)];
      if (auto* group = e ? e->As<Tgis_SkupinaParcel>() : nullptr) {
        ++groupsWalked_;
        ProcessSkupinaParcel(group);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The area checks of a group

void TFindSKPInParcelModel::ProcessSkupinaParcel(Tgis_SkupinaParcel* group) {
  if (!group) return;
  // The reset comes first, as it sets KVAL_P to 1 and so opens CheckDeviation. With resetting on,
  // a hit in the two checks between sets it to 4, which keeps the group out of the deviation test.
  if (Reset_KVALP_Vymera) ResetArea(group);
  CheckParcels(group);
  if (ByMultiArea) CheckMultiArea(group);
  if (ByDeviation) CheckDeviation(group);
}

void TFindSKPInParcelModel::ResetArea(Tgis_SkupinaParcel* group) {
  group->KVAL_P = 1;
  group->SetVymera(0);
  double sum = 0;
  for (Tgis_Parcela* parcel : MembersOf<Tgis_Parcela>(group->GetParcely())) {
    if (DontUsePARVYM) {
      for (Tgis_ParcelaCast* part : MembersOf<Tgis_ParcelaCast>(parcel)) sum += part->GetVymera();
    } else {
      sum += parcel->GetVymera();
    }
  }
  // Own parts count only with ParZar set: parcels of 0.5 and 0.25 with own parts of 0.1 (set) and
  // 0.2 (not set) give 0.85.
  for (Tgis_ParcelaCast* part : MembersOf<Tgis_ParcelaCast>(group->GetParCasti()))
    if (part->ParZar) sum += part->GetVymera();
  group->SetVymera(sum);
}

void TFindSKPInParcelModel::CheckParcels(Tgis_SkupinaParcel* group) {
  if (!ByMultiParcela && !ByZeroParcela) return;
  bool hit = false;
  const auto parcels = MembersOf<Tgis_Parcela>(group->GetParcely());
  const auto ownParts = MembersOf<Tgis_ParcelaCast>(group->GetParCasti());
  // ByMultiParcela wins when both switches are on: any own part is a hit, even one with an area.
  // The other branch wants a zero area or GetMultiparcela.
  if (ByMultiParcela) {
    for (Tgis_Parcela* p : parcels)
      if (p->GetVymera() == 0) {
        hit = true;
        break;
      }
    if (!hit && !ownParts.empty()) hit = true;
  } else {
    for (Tgis_Parcela* p : parcels)
      if (p->GetMultiparcela() || p->GetVymera() == 0) {
        hit = true;
        break;
      }
    if (!hit)
      for (Tgis_ParcelaCast* p : ownParts)
        if (p->GetMultiparcela() || p->GetVymera() == 0) {
          hit = true;
          break;
        }
  }
  if (!hit) return;
  AddHit(ByMultiParcela ? "Multi Parcela" : "Zero Parcela", group);
  if (Reset_KVALP_Vymera) {
    group->KVAL_P = 4;
    group->SetVymera(0);
  }
}

void TFindSKPInParcelModel::CheckMultiArea(Tgis_SkupinaParcel* group) {
  auto* multi = group->GetGeometry() ? group->GetGeometry()->As<TMultiAreaElement>() : nullptr;
  if (!multi || MembersOf<TAreaElement>(multi).size() <= 1) return;
  AddHit("Multi", group);
  if (Reset_KVALP_Vymera) {
    group->KVAL_P = 4;
    group->SetVymera(0);
  }
}

void TFindSKPInParcelModel::CheckDeviation(Tgis_SkupinaParcel* group) {
  if (group->KVAL_P != 1) return;
  // Both in square metres.
  const double v = RoundToDigit(group->GetVymera(), aSKPDigit) * 10000;
  const double p = RoundToDigit(group->GetPlocha_ha(), aPlochaDigit) * 10000;
  // An official 1 ha gives v = 10000 and a tolerance of 250 + 50 = 300 m², so a drawn 1.025 ha
  // passes and 1.035 ha is a hit. An official area of 0 tolerates nothing. The test is negated so
  // that NaN gives no hit.
  if (!(std::fabs(v - p) > 2.5 * std::sqrt(v) + 0.005 * v)) return;
  AddHit("Deviation", group);
  if (Reset_KVALP_Vymera) group->KVAL_P = 4;
}

// ---------------------------------------------------------------------------
// Class record

SULKA_DEFINE_CLASS(TFindSKPInParcelModel, kUnit) {
  using C = TFindSKPInParcelModel;
  b.String<&C::Comment, &C::Comment>("Comment");
  b.Integer<&C::aPlochaDigit, &C::aPlochaDigit>("aPlochaDigit");
  b.Integer<&C::aSKPDigit, &C::aSKPDigit>("aSKPDigit");
  b.Boolean<&C::ByZeroParcela, &C::ByZeroParcela>("ByZeroParcela");
  b.Boolean<&C::ByMultiParcela, &C::ByMultiParcela>("ByMultiParcela");
  b.Boolean<&C::ByMultiArea, &C::ByMultiArea>("ByMultiArea");
  b.Boolean<&C::ByDeviation, &C::ByDeviation>("ByDeviation");
  b.Boolean<&C::Reset_KVALP_Vymera, &C::Reset_KVALP_Vymera>("Reset_KVALP_Vymera");
  b.Boolean<&C::DontUsePARVYM, &C::DontUsePARVYM>("DontUsePARVYM");
}

void RegisterSkpWalkModule() { RegisterElementClass(TFindSKPInParcelModel::StaticClass()); }

}  // namespace sulka
