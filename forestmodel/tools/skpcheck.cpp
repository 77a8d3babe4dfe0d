/*
 * Checks a parcel model at three levels and files what it finds in named error layers. BeforeWalk
 * examines the parcel-part layer, ProcessKatastr a cadastral area with its parcels and group
 * numbers, and ProcessSkupinaParcel one group with its flags and sums. Findings go through
 * AddError, which turns the enum value into a layer name, so the name is the key that ties a
 * finding to its layer. Sum mismatches are wrapped in an entry whose name shows both figures.
 */
#include "forestmodel/tools/skpcheck.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/layerhelpers.h"
#include "core/base/roundtodigit.h"
#include "geometry/geometryclasses.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_ParcelModelChecks";

// The order must match the ErrorLayer enum: kKUNumbering is 3 and picks the fourth name. A surplus
// name does not compile, but a forgotten one leaves a null pointer at the end of the table.
constexpr const char* kLayerNames[TKontrola_SKP::kErrorLayerCount] = {
    "Prázdné KU!",
    "KU bez PARcel!",
    "KU bez SKP!",
    "Číslování SKP!",
    "MultiPAR SUM!",
    "PAR bez KU!",
    "PAR bez SKP!",
    "Prázdná SKP!",
    "SKP neobsahuje PARcely!",
    "SKP nemá DET!",
    "SKP obsahuje PARZAR NE!",
    "SKP:PAR SUM!",
    "SKP Chybná KVAL_P!",
    "SKP0 obsahuje PARZAR ANO!",
    "SKP0 má Geometrii!",
    "SKP0 má DET!",
    "SKP část!",
    "SKP:DET nesoulad KVAL_P!",
    "SKP:DET SUM!",
};

using layers::MembersOf;

// Whether the group numbers, sorted, start at 0 or 1 and rise by exactly 1.
bool NumberedInSequence(std::vector<int32_t> numbers) {
  std::sort(numbers.begin(), numbers.end());
  // An area without groups passes. The numbers 3, 1, 2 pass once sorted, while 2, 3 fail on the
  // start, 0, 1, 3 on the gap and 1, 1 on the duplicate.
  if (numbers.empty()) return true;
  if (numbers.front() != 0 && numbers.front() != 1) return false;
  // Compared in 64 bits, because adding 1 to the largest 32-bit number would overflow.
  for (size_t i = 1; i < numbers.size(); ++i)
    if (static_cast<int64_t>(numbers[i]) != static_cast<int64_t>(numbers[i - 1]) + 1) return false;
  return true;
}
}  // namespace

const char* TKontrola_SKP::LayerName(int layer) {
  return layer >= 0 && layer < kErrorLayerCount ? kLayerNames[layer] : "";
}

TRectEntity* TKontrola_SKP::ErrorLayerOf(int layer) { return Layer(LayerName(layer)); }

void TKontrola_SKP::RenamePartLayer(const std::string& name) {
  // A fault of the layer as a whole has no element to file, so the new name itself is the finding
  // and has to be counted explicitly.
  ErrorLayerOf(kPARNoKU)->SetName(name);
  CountFinding();
}

// ---------------------------------------------------------------------------
// The parcel-part layer, before the walk

void TKontrola_SKP::BeforeWalk() {
  TEntity* layer = arePar_.get();
  if (!layer) {
    RenamePartLayer("ARE_PAR není nastavena!");
    return;
  }
  ProgressText("Kontrola vrstvy " + layer->GetName());
  // Handling messages may end the run or take the layer away, so a false answer stops here, before
  // the layer is read again.
  if (!LetMessagesRun(layer)) return;
  if (layer->GetCount() == 0) {
    RenamePartLayer("ARE_PAR je prázdná!");
    return;
  }
  // Walks a copy of the list, so that filing parts as findings cannot disturb the loop.
  for (TElement* e : std::vector<TElement*>(layer->Children())) {
    auto* part = e ? e->As<Tgis_ParcelaCast>() : nullptr;
    // The first element that is no part ends the check of the layer, since its content is then not
    // what the tests below expect.
    if (!part) {
      RenamePartLayer("ARE_PAR neobsahuje parcely, ale " + (e ? e->ClassName() : std::string("nil")) + " !");
      return;
    }
    // A part lacking both area and group is filed only under the missing area. An area code below
    // 1 counts as missing, but group 0 is a valid group and only negative numbers fail.
    if (!part->GetKatastr() || part->GetKU_KOD() < 1)
      AddError(kPARNoKU, part);
    else if (!part->GetSkupinaParcel() || part->GetSKUPAR_CIS() < 0)
      AddError(kPARNoSKP, part);
  }
}

// ---------------------------------------------------------------------------
// A cadastral area

void TKontrola_SKP::ProcessKatastr(Tgis_Katastr* area) {
  if (!area) return;
  const bool noParcels = area->NoParcely();
  const bool noGroups = area->NoSkupinyParcel();
  // An area with neither parcels nor groups gives this one finding instead of two. If only the
  // parcels are missing, the numbering of the groups is still checked.
  if (noParcels && noGroups) {
    AddError(kEmptyKU, area);
    return;
  }
  if (noParcels) {
    AddError(kKUNoPAR, area);
  } else {
    for (Tgis_Parcela* parcel : MembersOf<Tgis_Parcela>(area->GetParcely())) {
      const double v = parcel->GetVymera();
      const double sum = parcel->GetMultiVymera();
      // The limit lies just under 0.0001, so a difference of one unit in the fourth decimal is
      // reported despite floating-point error, while 0.00005 passes.
      if (!(std::fabs(v - sum) > 0.00009)) continue;
      // Owned keeps the entry until release hands it to AddError, so an exception while it is
      // being filled does not leak it.
      Owned<TRectEntity> entry(new TRectEntity());
      entry->SetName(parcel->GetName() + " V:" + FloatToStr(v) + " Sum:" + FloatToStr(sum));
      for (Tgis_ParcelaCast* part : MembersOf<Tgis_ParcelaCast>(parcel)) entry->AddElement(part);
      AddError(kMultiPARCheckSum, entry.release());
    }
  }
  if (noGroups) {
    AddError(kKUNoSKP, area);
    return;
  }
  std::vector<int32_t> numbers;
  for (Tgis_SkupinaParcel* g : MembersOf<Tgis_SkupinaParcel>(area->GetSkupinyParcel()))
    numbers.push_back(g->GetCislo());
  if (!NumberedInSequence(std::move(numbers))) AddError(kKUNumbering, area);
}

// ---------------------------------------------------------------------------
// A parcel group

void TKontrola_SKP::ProcessSkupinaParcel(Tgis_SkupinaParcel* group) {
  if (!group) return;
  // A group may hold whole parcels, single parts or both, so it counts as without parcels only
  // when both lists are empty. The forest links are judged the same way.
  const bool noPar = group->GetNoParcela() && group->GetNoParcast();
  const bool noDet = group->GetNoPorosty() && group->GetNoSkupiny();
  if (noPar && noDet) {
    AddError(kEmptySKP, group);
    return;
  }
  if (noPar) {
    AddError(kSKPNoPar, group);
    return;
  }
  // Group 0 follows the opposite rules from the numbered groups: its parts must not be in the
  // plan, and it must have neither geometry nor forest links. Lacking links is therefore an error
  // only for a numbered group.
  const bool numbered = group->GetCislo() != 0;
  if (noDet && numbered) AddError(kSKPNoDET, group);

  bool anyParZar = false, anyNotParZar = false;
  double sumP = 0, sumV = 0;
  auto flags = [&](const Tgis_ParcelaCast* part) {
    if (part->ParZar) anyParZar = true;
    else anyNotParZar = true;
  };
  for (Tgis_Parcela* parcel : MembersOf<Tgis_Parcela>(group->GetParcely())) {
    double partsV = 0;
    for (Tgis_ParcelaCast* part : MembersOf<Tgis_ParcelaCast>(parcel)) {
      flags(part);
      partsV += part->GetVymera();
    }
    sumP += parcel->GetPlocha();
    // With DontUsePARVYM the figures of the parts replace the parcel's own. A parcel recorded as
    // 0.5 with parts of 0.2 and 0.2 adds 0.5 normally and 0.4 with the switch on.
    sumV += DontUsePARVYM ? partsV : parcel->GetVymera();
  }
  for (Tgis_ParcelaCast* part : MembersOf<Tgis_ParcelaCast>(group->GetParCasti())) {
    flags(part);
    sumP += part->GetPlocha();
    sumV += part->GetVymera();
  }

  if (numbered) {
    if (anyNotParZar) AddError(kSKPParzar, group);
    const double plocha = group->GetPlocha();
    // Differences up to and including 1 are tolerated: 1000 against 1000.8 passes, against 1001.5
    // it is reported. Rounding affects only the name of the entry, not the comparison.
    if (std::fabs(plocha - sumP) > 1) {
      Owned<TRectEntity> entry(new TRectEntity());
      entry->SetName(group->GetName() + " P:" + FloatToStr(RoundToDigit(plocha, -2)) +
                     " SUMp:" + FloatToStr(RoundToDigit(sumP, -2)));
      entry->AddElement(group);
      AddError(kSKP_PARCheckSum, entry.release());
    }
    const double vymera = group->GetVymera();
    // A zero figure is accepted only together with KVAL_P 4. The sum test below skips zero, so
    // such a group is not reported a second time for its sum.
    if (vymera == 0 && group->KVAL_P != 4) AddError(kSKPKvalp, group);
    if (vymera > 0 && std::fabs(vymera - sumV) > 0.0001) {
      Owned<TRectEntity> entry(new TRectEntity());
      entry->SetName(group->GetName() + " V:" + FloatToStr(RoundToDigit(vymera, -4)) +
                     " SUMv:" + FloatToStr(RoundToDigit(sumV, -4)));
      entry->AddElement(group);
      // Shares its layer with the test above, so one group can appear there twice, told apart by
      // P: and V: in the entry names.
      AddError(kSKP_PARCheckSum, entry.release());
    }
    return;
  }
  // Only group 0 gets this far. The three tests are independent, so it can be filed under several
  // of them.
  if (anyParZar) AddError(kSKP0Parzar, group);
  if (group->GetGeometry()) AddError(kSKP0Geometry, group);
  if (!noDet) AddError(kSKP0DET, group);
}

// ---------------------------------------------------------------------------
// Class record

SULKA_DEFINE_CLASS(TKontrola_SKP, kUnit) {
  using C = TKontrola_SKP;
  b.Object<TEntity, &C::GetARE_PAR, &C::SetARE_PAR>("ARE_PAR").Never();
  b.Object<TEntity, &C::GetARE_DET, &C::SetARE_DET>("ARE_DET").Never();
  // The template argument fixes which layer a property reads. A new kind of finding needs an enum
  // value, a name at the same place in the table and a line here.
  b.Object<TRectEntity, &C::GetErrorLayer<C::kEmptyKU>>("Er_EmptyKU").Never();
  b.Object<TRectEntity, &C::GetErrorLayer<C::kKUNoPAR>>("Er_KUNoPAR").Never();
  b.Object<TRectEntity, &C::GetErrorLayer<C::kKUNoSKP>>("Er_KUNoSKP").Never();
  b.Object<TRectEntity, &C::GetErrorLayer<C::kKUNumbering>>("Er_KUNumbering").Never();
  b.Object<TRectEntity, &C::GetErrorLayer<C::kMultiPARCheckSum>>("Er_MultiPARCheckSum").Never();
  b.Object<TRectEntity, &C::GetErrorLayer<C::kPARNoKU>>("Er_PARNoKU").Never();
  b.Object<TRectEntity, &C::GetErrorLayer<C::kPARNoSKP>>("Er_PARNoSKP").Never();
  b.Object<TRectEntity, &C::GetErrorLayer<C::kEmptySKP>>("Er_EmptySKP").Never();
  b.Object<TRectEntity, &C::GetErrorLayer<C::kSKPNoPar>>("Er_SKPNoPar").Never();
  b.Object<TRectEntity, &C::GetErrorLayer<C::kSKPNoDET>>("Er_SKPNoDET").Never();
  b.Object<TRectEntity, &C::GetErrorLayer<C::kSKPParzar>>("Er_SKPParzar").Never();
  b.Object<TRectEntity, &C::GetErrorLayer<C::kSKP_PARCheckSum>>("Er_SKP_PARCheckSum").Never();
  b.Object<TRectEntity, &C::GetErrorLayer<C::kSKPKvalp>>("Er_SKPKvalp").Never();
  b.Object<TRectEntity, &C::GetErrorLayer<C::kSKP0Parzar>>("Er_SKP0Parzar").Never();
  b.Object<TRectEntity, &C::GetErrorLayer<C::kSKP0Geometry>>("Er_SKP0Geometry").Never();
  b.Object<TRectEntity, &C::GetErrorLayer<C::kSKP0DET>>("Er_SKP0DET").Never();
  b.Object<TRectEntity, &C::GetErrorLayer<C::kSKPPart>>("Er_SKPPart").Never();
  b.Object<TRectEntity, &C::GetErrorLayer<C::kSKPDETKvalp>>("Er_SKPDETKvalp").Never();
  b.Object<TRectEntity, &C::GetErrorLayer<C::kSKP_DETCheckSum>>("Er_SKP_DETCheckSum").Never();
}

void RegisterSkpCheckModule() { RegisterElementClass(TKontrola_SKP::StaticClass()); }

}  // namespace sulka
