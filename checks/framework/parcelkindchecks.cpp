/*
 * Walks a layer feature by feature and records faults: one tool compares the groups of a parcel's
 * parts, the other compares a feature's colour and symbol with the list entry for its kind code.
 * In both, the feature at fault becomes the Input before RecordError, and the error text comes
 * from that Input or from the fault text set just before. Both let pending messages run during the
 * walk, so they hold the layer through an ElementRef and test it again afterwards. The parcel tool
 * also keeps a child list of parcels already seen, which outlasts a single run.
 */
#include "checks/framework/parcelkindchecks.h"

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "exchange/block/mavelkinds.h"
#include "forestmodel/parcels.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kParcelUnit = "t_CHeck_Parcely";
constexpr const char* kKindUnit = "t_ChkDruhy";
constexpr int kParcelKindPumpStep = 50;

// A geometry counts as marked when one of its owners is an error element; empty owner slots are
// passed over.
bool CarriesMarker(const TGeometry* g) {
  for (int i = 0; i < g->GetOwnersCount(); ++i)
    if (TElement* owner = const_cast<TGeometry*>(g)->GetOwner(i))
      if (owner->Is<TErrorGeometryElement>()) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// TCHeckPARDuplication

TOwnerEntity* TCHeckPARDuplication::Examined() {
  // Looked up by name among the children, so a later run finds the list an earlier one attached
  // and skips the parcels in it.
  for (TElement* e : Children())
    if (e && e->GetName() == "Examined")
      if (auto* list = e->As<TOwnerEntity>()) return list;
  auto* list = new TOwnerEntity();
  list->SetName("Examined");
  SetNextElement(list);
  return list;
}

// Reads the current Input, so DoIt must set the part before RecordError. With group number 12 and
// area code 345 the text is the part's name followed by " (12,345)".
std::string TCHeckPARDuplication::GetErrorMsg() {
  auto* part = GetInput() ? GetInput()->As<Tgis_ParcelaCast>() : nullptr;
  if (!part) return "?";
  return part->GetName() + " (" + part->GetPropertyText("SKUPAR_CIS") + "," + part->GetPropertyText("KU_KOD") + ")";
}

void TCHeckPARDuplication::DoIt() {
  ElementRef<TEntity> layer(GetARE_PAR());
  if (!layer) return;
  StartProgress(GetName(), 0, layer->GetLastIndex());
  ElementRef<TOwnerEntity> examined(Examined());
  for (int i = 0; i < layer->GetCount(); ++i) {
    if (i % kParcelKindPumpStep == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
      // The messages just run may have released the layer or the list, or shortened the layer, so
      // all three are tested before indexing.
      if (!layer || !examined || i >= layer->GetCount()) break;
    }
    TElement* child = layer->Children()[static_cast<size_t>(i)];
    SetInput(child);
    auto* part = child ? child->As<Tgis_ParcelaCast>() : nullptr;
    TGeometry* g = part ? part->GetGeometry() : nullptr;
    if (!g || CarriesMarker(g)) continue;
    Tgis_Parcela* parcel = part->GetParcela();
    if (!parcel || parcel->IsOwnedBy(examined.get())) continue;
    // Entered before the groups are compared, so the parcel's other parts skip it later in the
    // walk and its faults are recorded once.
    examined->SetNextElement(parcel);
    Tgis_SkupinaParcel* group = part->GetSkupinaParcel();
    std::vector<Tgis_ParcelaCast*> parts;
    bool split = false;
    for (TElement* e : parcel->Children())
      if (auto* p = e ? e->As<Tgis_ParcelaCast>() : nullptr) {
        parts.push_back(p);
        // Groups are compared by identity with that of the part met first. Parts in groups A, A
        // and B set split at the third, and then all three are recorded, not just the odd one.
        if (p->GetSkupinaParcel() != group) split = true;
      }
    if (!split) continue;
    for (Tgis_ParcelaCast* p : parts) {
      SetInput(p);
      RecordError();
    }
  }
  EndProgress();
}

// ---------------------------------------------------------------------------
// TCheck_Druhy

void TCheck_Druhy::DoIt() {
  ElementRef<TEntity> layer(GetLayer());
  if (!layer || layer->GetCount() == 0) {
    Report("Check Druhy - Vrstva neexistuje, nebo je prázdná !!!!");
    return;
  }
  auto* kinds = GetDruhy() ? GetDruhy()->As<TMavelDruhCollection>() : nullptr;
  if (!kinds) {
    Report("Check Druhy - Nejsou definovány druhy pro kontrolu !!!!");
    return;
  }
  ElementRef<TMavelDruhCollection> kindsRef(kinds);
  // The defaults are written into the fields themselves, so they stay there after the run.
  if (DruhPropertyName.empty()) DruhPropertyName = "Druh";
  if (BarvaPropertyName.empty()) BarvaPropertyName = "Barva";
  if (ZnackaPropertyName.empty()) ZnackaPropertyName = "Znacka";
  StartProgress(Comment, 0, layer->GetLastIndex());
  ProgressText("hledáme nesrovnalosti...");
  SetProgress(0);
  MessagePump().ProcessMessages();
  for (int i = 0; layer && kindsRef && i < layer->GetCount(); ++i) {
    if (i % kParcelKindPumpStep == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
      if (!layer || !kindsRef || i >= layer->GetCount()) break;
    }
    TElement* feature = layer->Children()[static_cast<size_t>(i)];
    SetInput(feature);
    // Cleared ahead of the null test, so no text from the previous feature lingers.
    fault_.clear();
    if (!feature) continue;
    const int32_t d = feature->GetPropertyInteger(DruhPropertyName);
    const int32_t b = feature->GetPropertyInteger(BarvaPropertyName);
    const int32_t z = feature->GetPropertyInteger(ZnackaPropertyName);
    // The code set here selects the entry that GetActualDruh returns next; null means the list has
    // no such kind.
    kindsRef->SetFindDruhKod(d);
    TMavelDruh* kind = kindsRef->GetActualDruh();
    if (!kind) {
      fault_ = "Druh?-D:" + IntToStr(d) + ",B:" + IntToStr(b) + ",Z:" + IntToStr(z);
    } else if (kind->Znacka != z || kind->Barva != b) {
      // The listed value stands in brackets after the feature's own: colour 3 where 5 is listed,
      // with symbol 7 matching, gives "B:3(5),Z:7(7)" after the kind code.
      fault_ = "D:" + IntToStr(d) + ",B:" + IntToStr(b) + "(" + IntToStr(kind->Barva) + "),Z:" + IntToStr(z) + "(" +
               IntToStr(kind->Znacka) + ")";
    }
    if (fault_.empty()) continue;
    Error = GetFailureCode();
    RecordError();
  }
  EndProgress();
}

// ---------------------------------------------------------------------------

SULKA_DEFINE_CLASS(TCHeckPARDuplication, kParcelUnit) {
  using C = TCHeckPARDuplication;
  b.Object<TEntity, &C::GetARE_PAR, &C::SetARE_PAR>("ARE_PAR").Never();
}

SULKA_DEFINE_CLASS(TCheck_Druhy, kKindUnit) {
  using C = TCheck_Druhy;
  b.Object<TEntity, &C::GetLayer, &C::SetLayer>("Layer").Never();
  b.Object<TElement, &C::GetDruhy, &C::SetDruhy>("Druhy").Never();
  b.String<&C::Comment, &C::Comment>("Comment");
  b.String<&C::DruhPropertyName, &C::DruhPropertyName>("DruhPropertyName");
  b.String<&C::BarvaPropertyName, &C::BarvaPropertyName>("BarvaPropertyName");
  b.String<&C::ZnackaPropertyName, &C::ZnackaPropertyName>("ZnackaPropertyName");
}

void RegisterParcelKindChecksModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCHeckPARDuplication::StaticClass());
  RegisterElementClass(TCheck_Druhy::StaticClass());
}

}  // namespace sulka
