/*
 * Converts a version 1 parcel model in place, in one DoIt run. Refusal checks come first, then two
 * collecting phases that take references to the cadastral areas and the layer's elements while
 * window messages still run, then one uninterrupted stage that does the changes. That stage hangs
 * grouped parcels under their area, turns each parcel's geometry into parts, and swaps parcels for
 * parts in the layer. The change stage works from the collected references, which may have gone
 * null by then, so it tests them before use. The counters and the final message report what was
 * done.
 */
#include "forestmodel/tools/parcelupgrade.h"

#include <string>
#include <vector>

#include "core/base/numtext.h"
#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_ParcelUpgrade";
constexpr int kUpgradePumpStep = 50;

void AppendUpgraded(TEntity* layer, TElement* e) {
  if (auto* r = layer->As<TRectEntity>()) r->AddElement(e);
  else layer->SetNextElement(e);
}

// The areas of a parcel's geometry: each part of a multi-area, else the
// geometry itself.
std::vector<TGeometry*> AreasOfGeometry(TGeometry* g) {
  std::vector<TGeometry*> out;
  if (auto* multi = g->As<TMultiAreaElement>()) {
    // A multi-area with three areas gives three entries, and a position that is null or holds no
    // geometry is left out. Returning a separate list lets the caller hand the areas to new parts
    // without walking the multi-area meanwhile.
    for (int i = 0; i < multi->GetCount(); ++i)
      if (auto* part = multi->GetPart(i) ? multi->GetPart(i)->As<TGeometry>() : nullptr) out.push_back(part);
  } else {
    out.push_back(g);
  }
  return out;
}

}  // namespace

Tgis_ParcelModel* TUpgradeParcelModel::GetParcelModel() const {
  TElement* e = model_.get();
  return e ? e->As<Tgis_ParcelModel>() : nullptr;
}
void TUpgradeParcelModel::SetParcelModel(Tgis_ParcelModel* m) { model_ = m; }

void TUpgradeParcelModel::DoIt() {
  // Cleared before the checks, so a refused or abandoned run shows zeros and not the figures of
  // the run before.
  ConvertedParcels = CreatedParts = FreedParcels = KeptElements = 0;
  if (!GetParcelModel() || !GetAreas()) {
    Error = 1;
    Report("Upgrade parcely: Hrubá chyba - není nastaven Parcel model nebo vrstva ploch !!!!", MsgKind::Error);
    return;
  }
  Error = 0;
  // The run holds its own references, so a handler that sets another model or layer on the tool
  // during the collecting phases does not switch the run to it.
  ElementRef<Tgis_ParcelModel> model(GetParcelModel());
  ElementRef<TEntity> areas(GetAreas());
  if (model->Version == 2) {
    Report("Model parcel už je ve verzi 2, nic se nemění.", MsgKind::Information);
    return;
  }
  // Only the first element is looked at. If it is already a part, the layer counts as converted
  // and nothing but the version number is brought into line.
  if (!areas->IsEmpty() && areas->Children().front() && areas->Children().front()->Is<Tgis_ParcelaCast>()) {
    model->Version = 2;
    Report("Vrstva ploch už obsahuje části parcel: model označen jako verze 2, nic dalšího se nemění.",
           MsgKind::Information);
    return;
  }
  auto alive = [&] { return model && areas; };

  StartProgress("Upgrade parcel verze 2.0", 0, 0);
  // Declared after StartProgress so that the returns below, and an exception, also end the
  // progress report.
  ProgressEnd progressEnd(this);

  // Both phases look first and change afterwards, with no window messages
  // in between: a run that loses its model or layer to a message ends
  // with both as they were.
  std::vector<Tgis_Katastr*> katastry;
  for (TElement* e : model->Children())
    if (auto* k = e ? e->As<Tgis_Katastr>() : nullptr) katastry.push_back(k);
  SetProgressMax(static_cast<int32_t>(katastry.size()) - 1);
  std::vector<ElementRef<Tgis_Katastr>> areaRefs;
  for (size_t p = 0; p < katastry.size(); ++p) {
    SetProgress(static_cast<int32_t>(p));
    ProgressText("fáze 1/2. Katastr: " + katastry[p]->GetName());
    areaRefs.emplace_back(katastry[p]);
    MessagePump().ProcessMessages();
    if (!alive()) return;
  }

  ProgressText("fáze 2/2");
  SetProgressMax(areas->GetLastIndex());
  std::vector<ElementRef<TElement>> layer;
  for (int i = 0; i < areas->GetCount(); ++i) {
    if (i % kUpgradePumpStep == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
      if (!alive()) return;
      // The messages just handled may have shortened the layer, so the index is tested again
      // before it is used. With a step of 50 this happens at elements 0, 50, 100 and so on.
      if (i >= areas->GetCount()) break;
    }
    layer.emplace_back(areas->Children()[static_cast<size_t>(i)]);
  }
  SetProgress(areas->GetLastIndex());
  if (!alive()) return;

  // From here on the model changes.
  int32_t withoutArea = 0;
  for (auto& ref : areaRefs) {
    Tgis_Katastr* k = ref.get();
    if (!k) continue;
    // The parcels are gathered first and moved afterwards, because SetNextParcela changes where a
    // parcel belongs while the group lists would still be being walked.
    std::vector<Tgis_Parcela*> parcels;
    if (TEntity* groups = k->GetSkupinyParcel())
      for (TElement* g : groups->Children())
        if (auto* group = g ? g->As<Tgis_SkupinaParcel>() : nullptr)
          if (TEntity* members = group->GetParcely())
            for (TElement* e : members->Children())
              if (auto* parcel = e ? e->As<Tgis_Parcela>() : nullptr) parcels.push_back(parcel);
    for (Tgis_Parcela* parcel : parcels)
      if (parcel->GetKatastr() != k) k->SetNextParcela(parcel);
  }

  std::vector<TElement*> kept;
  std::vector<Tgis_ParcelaCast*> made;
  // Going from the end makes the new parts line up by parcel in reverse. For parcels A with one
  // area and B with two, the list of made parts reads B1, B2, A1.
  for (auto it = layer.rbegin(); it != layer.rend(); ++it) {
    TElement* e = it->get();
    if (!e) continue;
    auto* parcel = e->As<Tgis_Parcela>();
    if (!parcel) continue;
    TGeometry* geometry = parcel->GetGeometry();
    // A parcel without geometry has nothing to pass to a part, so it is freed here. The null tests
    // in the later passes over the layer's references are there for such elements.
    if (!geometry) {
      parcel->Free();
      ++FreedParcels;
      continue;
    }
    // Parcels reached through a group got their area in the loop above. One that still has none is
    // put into area 0, so that it belongs somewhere in the model.
    if (!parcel->GetKatastr()) {
      model->FindOrCreateKatastr(0)->SetNextParcela(parcel);
      ++withoutArea;
    }
    TDynamicProperties* bag = parcel->GetProperties();
    for (TGeometry* area : AreasOfGeometry(geometry)) {
      Tgis_ParcelaCast* part = parcel->NewParCast();
      part->SetGeometry(area);
      part->ParZar = parcel->ParZar;
      part->KATPAR_KOD = parcel->KATPAR_KOD;
      part->Barva = parcel->Barva;
      part->Znacka = parcel->Znacka;
      if (bag) {
        // Each part gets its own bag, filled by name and text, because the parcel's bag is dropped
        // below and several parts cannot share one.
        auto* copy = new TDynamicProperties();
        for (TElement* a : bag->Children())
          if (a) copy->SetPropertyText(a->GetName(), bag->GetPropertyText(a->GetName()));
        part->SetProperties(copy);
      }
      made.push_back(part);
      ++CreatedParts;
    }
    // The parts hold the areas now: the geometry goes, its areas stay.
    parcel->SetGeometry(nullptr);
    parcel->SetProperties(nullptr);
    // A single part stands for the whole parcel and takes over its recorded area figure. With two
    // or more there is no record of how the figure divides, so it is not passed on.
    if (parcel->GetCount() == 1)
      if (auto* only = parcel->Children().front()->As<Tgis_ParcelaCast>()) only->SetVymera(parcel->GetVymera());
    parcel->RecalculateBounds();
    ++ConvertedParcels;
  }

  // The layer keeps what is no parcel; the parcels give way to the parts.
  for (auto& ref : layer) {
    TElement* e = ref.get();
    if (e && !e->Is<Tgis_Parcela>()) kept.push_back(e);
  }
  // Parcels leave the layer before the parts enter it. The parcels themselves live on in the
  // model, now as owners of the parts.
  for (auto& ref : layer)
    if (TElement* e = ref.get(); e && e->Is<Tgis_Parcela>()) areas->SetElementToRemove(e);
  for (Tgis_ParcelaCast* part : made) AppendUpgraded(areas.get(), part);
  if (auto* r = areas->As<TRectEntity>()) r->RecalculateBounds();
  KeptElements = static_cast<int32_t>(kept.size());
  // Set only after the conversion has gone through. A run given up in the collecting phases keeps
  // the old number and can be started again.
  model->Version = 2;
  model->SetUpdateAll(true);

  std::string text = "Upgrade parcel na verzi 2.0 hotov: " + IntToStr(ConvertedParcels) + " parcel převedeno na " +
                     IntToStr(CreatedParts) + " částí";
  if (withoutArea > 0) text += "\r\nparcel bez katastru zařazených do katastru 0: " + IntToStr(withoutArea);
  if (FreedParcels > 0) text += "\r\nparcel bez geometrie zrušeno: " + IntToStr(FreedParcels);
  if (KeptElements > 0) text += "\r\njiných prvků vrstvy ponecháno beze změny: " + IntToStr(KeptElements);
  Report(text, MsgKind::Information);
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
}

SULKA_DEFINE_CLASS(TUpgradeParcelModel, kUnit) {
  using C = TUpgradeParcelModel;
  b.Object<Tgis_ParcelModel, &C::GetParcelModel, &C::SetParcelModel>("ParcelModel").Never();
  b.Object<TEntity, &C::GetAreas, &C::SetAreas>("Areas").Never();
  // The four counters are read and written directly as fields, so a value set from outside lasts
  // only until the next DoIt clears it.
  b.Integer<&C::ConvertedParcels, &C::ConvertedParcels>("ConvertedParcels").Never();
  b.Integer<&C::CreatedParts, &C::CreatedParts>("CreatedParts").Never();
  b.Integer<&C::FreedParcels, &C::FreedParcels>("FreedParcels").Never();
  b.Integer<&C::KeptElements, &C::KeptElements>("KeptElements").Never();
}

void RegisterParcelUpgradeModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TUpgradeParcelModel::StaticClass());
}

}  // namespace sulka
