/*
 * Three maintenance tools that work on one parcel model, walking its cadastral areas and, inside
 * them, parcels, parts and groups. The clean-up goes from the bottom up, so whether a parcel,
 * group or area is empty is judged after what lies beneath it has been freed. The other two change
 * the groups: one drops the empty ones and numbers the rest, the other gives them a colour for
 * each area. The counters and flags that a run leaves behind feed ChangedData in the header, so
 * each DoIt resets them first.
 */
#include "forestmodel/tools/parcelcleanup.h"

#include <string>
#include <vector>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/layerhelpers.h"
#include "geometry/features.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_ParcelCleanup";

// An element of another type gives null just as a missing one does, so the tools need a single
// check for both.
Tgis_ParcelModel* ParcelModelOf(TElement* e) { return e ? e->As<Tgis_ParcelModel>() : nullptr; }

using layers::MembersOf;

// The areas come back as a vector of their own, so a caller can free areas while walking it.
std::vector<Tgis_Katastr*> CadastreAreasOf(Tgis_ParcelModel* model) { return MembersOf<Tgis_Katastr>(model); }

}  // namespace

// ---------------------------------------------------------------------------
// TSolveParcelModelMishMash

Tgis_ParcelModel* TSolveParcelModelMishMash::GetParcelModel() const { return ParcelModelOf(GetInput()); }
void TSolveParcelModelMishMash::SetParcelModel(Tgis_ParcelModel* m) { SetInput(m); }

void TSolveParcelModelMishMash::DoIt() {
  // Reset before the model is checked: a run that stops on a missing model then reports no change
  // through ChangedData.
  Freed = FreedParts = FreedParcels = FreedGroups = FreedAreas = FreedOwners = 0;
  KeptParts = AddedParts = 0;
  Tgis_ParcelModel* model = GetParcelModel();
  if (!model) {
    Error = 1;
    Report("Model Parcel chybí nebo není modelem Parcel!", MsgKind::Error);
    return;
  }
  Error = 0;
  const bool freeItems = GetFreeEmptyItems();
  TEntity* parAreas = GetPARAreas();
  // Left in place because a switch is off: named in the result.
  int32_t emptyParts = 0, emptyParcels = 0, emptyGroups = 0, emptyAreas = 0, emptyOwners = 0;
  // Must be called after the part is gone, because an owner that still counts the part would not
  // look empty. With FreeEmptyMajitel off the owner is merely counted for the result text.
  auto freeOwnerIfEmpty = [&](Tgis_Majitel* owner) {
    if (!owner || owner->GetCount() > 0) return;
    if (!FreeEmptyMajitel) {
      ++emptyOwners;
      return;
    }
    owner->Free();
    ++FreedOwners;
  };

  std::vector<Tgis_Katastr*> areas = CadastreAreasOf(model);
  // Each level is walked backwards over a copied list, so freeing an element does not disturb the
  // walk over those still to come.
  for (auto ka = areas.rbegin(); ka != areas.rend(); ++ka) {
    Tgis_Katastr* k = *ka;
    std::vector<Tgis_Parcela*> parcels = MembersOf<Tgis_Parcela>(k->GetParcely());
    for (auto pa = parcels.rbegin(); pa != parcels.rend(); ++pa) {
      Tgis_Parcela* parcel = *pa;
      int kept = 0;
      std::vector<Tgis_ParcelaCast*> parts = MembersOf<Tgis_ParcelaCast>(parcel);
      for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        Tgis_ParcelaCast* part = *it;
        if (!part->GetNoGeometry()) {
          ++kept;
          ++KeptParts;
          // The IndexOf test keeps a part that is already in the layer from being entered twice.
          if (parAreas && parAreas->IndexOf(part) < 0) {
            if (auto* r = parAreas->As<TRectEntity>()) r->AddElement(part);
            else parAreas->SetNextElement(part);
            ++AddedParts;
          }
          continue;
        }
        if (!freeItems) {
          ++emptyParts;
          continue;
        }
        // The owner has to be read before the part is freed, since the part can't be asked
        // afterwards. A part with GetIsKUMajitel set passes null, which freeOwnerIfEmpty ignores.
        Tgis_Majitel* owner = part->GetIsKUMajitel() ? nullptr : part->GetMajitel();
        part->Free();
        ++FreedParts;
        freeOwnerIfEmpty(owner);
      }
      // One part with geometry is enough to keep the parcel. With freeItems set, reaching the next
      // lines means that the listed parts were all freed or that there were none.
      if (kept > 0) continue;
      if (!freeItems) {
        ++emptyParcels;
        continue;
      }
      parcel->Free();
      ++FreedParcels;
    }
    // Groups come after the parcels, as freeing parts above can leave a group without members.
    std::vector<Tgis_SkupinaParcel*> groups = MembersOf<Tgis_SkupinaParcel>(k->GetSkupinyParcel());
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
      Tgis_SkupinaParcel* g = *it;
      if (!g->GetNoParcela() || !g->GetNoParcast()) continue;
      if (!freeItems) {
        ++emptyGroups;
        continue;
      }
      g->Free();
      ++FreedGroups;
    }
    // All three must hold: an area with an outline but no parcels and no groups stays in the
    // model.
    if (k->NoParcely() && k->NoSkupinyParcel() && k->GetNoGeometry()) {
      if (!freeItems) {
        ++emptyAreas;
        continue;
      }
      k->Free();
      ++FreedAreas;
    }
  }
  if (auto* r = parAreas ? parAreas->As<TRectEntity>() : nullptr; r && AddedParts > 0) r->ExtendByChildren();
  // For example 3 parts, 1 parcel and 1 owner give 5. This sum heads the message and decides, with
  // AddedParts, whether the model is marked for update.
  Freed = FreedParts + FreedParcels + FreedGroups + FreedAreas + FreedOwners;
  if (Freed > 0 || AddedParts > 0) model->SetUpdateAll(true);
  // Silent mode holds back the result only; the missing model above is reported in either case.
  if (SilentMode) return;

  std::string text = "V modelu Parcel bylo odstraněno " + IntToStr(Freed) + " prázdných jednotek";
  auto line = [&](const char* what, int32_t n) {
    if (n > 0) text += std::string("\r\n") + what + IntToStr(n);
  };
  line("částí bez geometrie: ", FreedParts);
  line("parcel bez částí: ", FreedParcels);
  line("skupin bez parcel: ", FreedGroups);
  line("katastrů bez obsahu: ", FreedAreas);
  line("vlastníků bez majetku: ", FreedOwners);
  line("ponechaných částí s geometrií: ", KeptParts);
  line("částí přidaných do vrstvy PARAreas: ", AddedParts);
  line("ponecháno (FreeEmptyItems vypnuto) částí bez geometrie: ", emptyParts);
  line("ponecháno (FreeEmptyItems vypnuto) parcel bez částí: ", emptyParcels);
  line("ponecháno (FreeEmptyItems vypnuto) prázdných skupin: ", emptyGroups);
  line("ponecháno (FreeEmptyItems vypnuto) prázdných katastrů: ", emptyAreas);
  line("ponecháno (FreeEmptyMajitel vypnuto) vlastníků bez majetku: ", emptyOwners);
  Report(text, MsgKind::Information);
}

// ---------------------------------------------------------------------------
// TRenumberSkupinyParcel

Tgis_ParcelModel* TRenumberSkupinyParcel::GetParcelModel() const { return ParcelModelOf(model_.get()); }
void TRenumberSkupinyParcel::SetParcelModel(Tgis_ParcelModel* m) { model_ = m; }

void TRenumberSkupinyParcel::DoIt() {
  FreedGroups = RenumberedGroups = 0;
  Tgis_ParcelModel* model = GetParcelModel();
  if (!model) return;
  for (Tgis_Katastr* k : CadastreAreasOf(model)) {
    Tgis_SkupinyParcel* list = k->GetSkupinyParcel();
    if (!list || list->GetCount() == 0) continue;
    std::vector<Tgis_SkupinaParcel*> groups = MembersOf<Tgis_SkupinaParcel>(list);
    // Stricter than the clean-up tool: a group that still has geometry is kept here even without
    // parcels and parts.
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
      if ((*it)->GetNoParcela() && (*it)->GetNoParcast() && (*it)->GetNoGeometry()) {
        (*it)->Free();
        ++FreedGroups;
      }
    int32_t next = 1;
    Tgis_SkupinaParcel* zero = nullptr;
    // The list is read again because the vector above still holds pointers to the groups just
    // freed.
    for (Tgis_SkupinaParcel* g : MembersOf<Tgis_SkupinaParcel>(list)) {
      // Group 0 keeps its number and uses up none of the others. Groups numbered 7, 0, 3 become 1,
      // 0, 2, and after the exchanges below they stand as 0, 1, 2.
      if (g->GetCislo() == 0) {
        zero = g;
        continue;
      }
      g->SetCislo(next++);
      ++RenumberedGroups;
    }
    // Group 0 goes first; the others keep their order behind it.
    if (zero)
      for (int i = list->IndexOf(zero); i > 0; --i) list->Exchange(i, i - 1);
    // Comes last, when both the numbers and the order are final.
    list->KeyChanged();
  }
  model->SetUpdateAll(true);
  Report("Skupiny parcel přečíslovány: " + IntToStr(RenumberedGroups) + ", prázdných skupin zrušeno: " +
             IntToStr(FreedGroups),
         MsgKind::Information);
}

// ---------------------------------------------------------------------------
// TSetPSKColorByKatastr

Tgis_ParcelModel* TSetPSKColorByKatastr::GetParcelModel() const { return ParcelModelOf(model_.get()); }
void TSetPSKColorByKatastr::SetParcelModel(Tgis_ParcelModel* m) { model_ = m; }

void TSetPSKColorByKatastr::DoIt() {
  recoloured_ = false;
  Tgis_ParcelModel* model = GetParcelModel();
  if (!model) return;
  int32_t code = 1;
  for (Tgis_Katastr* k : CadastreAreasOf(model)) {
    for (Tgis_SkupinaParcel* g : MembersOf<Tgis_SkupinaParcel>(k->GetSkupinyParcel())) {
      // Compared before the colour is overwritten, so a second run over an unchanged model leaves
      // the flag false.
      recoloured_ = recoloured_ || g->Barva != code;
      g->Barva = code;
    }
    // The code moves on even for an area without groups. NextColour runs from 1 to 12, then 14,
    // then 1 again, so thirteen areas differ and the fourteenth starts over with 1.
    code = NextColour(code);
  }
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TSolveParcelModelMishMash, kUnit) {
  using C = TSolveParcelModelMishMash;
  b.Object<Tgis_ParcelModel, &C::GetParcelModel, &C::SetParcelModel>("ParcelModel").Never();
  // Its setter also overwrites FreeEmptyMajitel. Being listed first, it leaves FreeEmptyMajitel
  // its own value when the properties are set in this order.
  b.Boolean<&C::GetFreeEmptyItems, &C::SetFreeEmptyItems>("FreeEmptyItems");
  b.Boolean<&C::FreeEmptyMajitel, &C::FreeEmptyMajitel>("FreeEmptyMajitel");
  b.Object<TEntity, &C::GetPARAreas, &C::SetPARAreas>("PARAreas").Never();
  b.Boolean<&C::SilentMode, &C::SilentMode>("SilentMode");
  b.Integer<&C::Freed, &C::Freed>("Freed").Never();
}

SULKA_DEFINE_CLASS(TRenumberSkupinyParcel, kUnit) {
  using C = TRenumberSkupinyParcel;
  b.Object<Tgis_ParcelModel, &C::GetParcelModel, &C::SetParcelModel>("ParcelModel").Never();
}

SULKA_DEFINE_CLASS(TSetPSKColorByKatastr, kUnit) {
  using C = TSetPSKColorByKatastr;
  b.Object<Tgis_ParcelModel, &C::GetParcelModel, &C::SetParcelModel>("ParcelModel").Never();
}

void RegisterParcelCleanupModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TSolveParcelModelMishMash::StaticClass());
  RegisterElementClass(TRenumberSkupinyParcel::StaticClass());
  RegisterElementClass(TSetPSKColorByKatastr::StaticClass());
}

}  // namespace sulka
