// The storey's recomputations over its species rows: every row's stock from
// its entry mode, then stocking and shares that add up to 100, then the
// thinning and regeneration-felling volumes from the storey's felling areas;
// shares from the stock with the user's consent in doubtful cases; clearing
// the interventions; the species areas of the partial area.

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/base/strutil.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/drevinyinternal.h"
#include "forestdata/records/model/storeyinternal.h"
#include "forestdata/records/model/switches.h"
#include "platform/questions.h"
#include "platform/ui.h"

namespace sulka {

using species::Round;
using storey::SpeciesRows;

namespace {

bool ByShare(TZpZadZas mode) { return mode == TZpZadZas::dleZast || mode == TZpZadZas::dleZastVolne; }

// The row with the largest share among those the test takes, the first of
// equal ones; nil when the test takes none.
template <class Test> TDrevina* LargestShare(const std::vector<TDrevina*>& rows, Test takes) {
  TDrevina* best = nullptr;
  for (TDrevina* d : rows)
    if (takes(d) && (!best || d->ZAST > best->ZAST)) best = d;
  return best;
}

// The stock of a row entered by share, from the yield tables.
void StockFromShare(TDrevina* d, const TEtaz* e) {
  // The total is set before the tree count, which is computed from DR_ZAS_CEL. The fields are
  // written directly, so the caller must have switched to volumes over bark, as RecomputeStock
  // does.
  d->DR_ZAS_HA = d->GetVypoctenaDR_ZAS_HAzTabulek();
  d->DR_ZAS_CEL = d->GetVypoctenaDR_ZAS_CELzTabulekDleETAZ_PS();
  d->POCET_KMENU = d->GetPOCET_KMENUVypocteny();
  d->VYCETNI_ZAKLADNA = Round(d->GetVYCETNI_ZAKLADNATabul() * e->ZAKM / 10.0 * d->ZAST / 100.0);
}

void BasalAreaStep(TDrevina* d) {
  // A row without table stock gets a basal area of 0, which avoids the division.
  d->VYCETNI_ZAKLADNA =
      d->ZAS_TAB_HA <= 0 ? 0 : Round(static_cast<double>(d->DR_ZAS_HA) / d->ZAS_TAB_HA * d->GetVYCETNI_ZAKLADNATabul());
}

void StockFromEntryMode(TDrevina* d, TEtaz* e) {
  // Used as a divisor below without a test. RecomputeStock returns early for areas under 0.001,
  // and any other caller must do the same.
  const double ps = e->ETAZ_PS;
  switch (d->GetZpZadZasT()) {
    case TZpZadZas::dleVsHA:
    // An unknown mode is treated as entry by hectare stock here, whereas
    // TDrevina::RecomputeStockFromEntryMode leaves such a row's quantities alone.
    case TZpZadZas::dleNevim:
      d->DR_ZAS_CEL = Round(d->DR_ZAS_HA * ps);
      d->POCET_KMENU = d->GetPOCET_KMENUVypocteny();
      BasalAreaStep(d);
      break;
    case TZpZadZas::dleVsCel:
      d->DR_ZAS_HA = Round(d->DR_ZAS_CEL / ps);
      d->POCET_KMENU = d->GetPOCET_KMENUVypocteny();
      BasalAreaStep(d);
      break;
    case TZpZadZas::DleKmenu:
      // The count gives the total first and the total gives the hectare stock; the reverse order
      // would use an outdated total.
      d->DR_ZAS_CEL = Round(d->GetHMOT() * d->POCET_KMENU);
      d->DR_ZAS_HA = Round(d->DR_ZAS_CEL / ps);
      BasalAreaStep(d);
      break;
    case TZpZadZas::DleKrZak: {
      const double tabul = d->GetVYCETNI_ZAKLADNATabul();
      // Without a basal area in the table the hectare stock becomes 0, and the total and the count
      // follow it.
      d->DR_ZAS_HA = tabul > 0 ? Round(d->ZAS_TAB_HA * (d->VYCETNI_ZAKLADNA / tabul)) : 0;
      d->DR_ZAS_CEL = Round(d->DR_ZAS_HA * ps);
      d->POCET_KMENU = d->GetPOCET_KMENUVypocteny();
      break;
    }
    case TZpZadZas::dleZast:
    case TZpZadZas::dleZastVolne:
      StockFromShare(d, e);
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry kinds and the row that takes the remainder

int32_t TEtaz::GetStockEntryKind() {
  // The result is 0 when every row is entered by share or there are no rows, 1 when all are
  // entered by quantity, and 2 for a mixture. An unknown mode counts as a quantity.
  bool byShare = false, byQuantity = false;
  for (TDrevina* d : SpeciesRows(this)) (ByShare(d->GetZpZadZasT()) ? byShare : byQuantity) = true;
  if (!byQuantity) return 0;
  return byShare ? 2 : 1;
}

// Prefers the largest dleZastVolne row, then the largest dleZast row, then the largest of all. A
// small dleZastVolne row thus goes before a much larger dleZast one. The result is nil only for a
// storey without species rows.
TDrevina* TEtaz::FindShareRemainderSpecies() {
  const std::vector<TDrevina*> rows = SpeciesRows(this);
  if (TDrevina* d = LargestShare(rows, [](TDrevina* r) { return r->GetZpZadZasT() == TZpZadZas::dleZastVolne; }))
    return d;
  if (TDrevina* d = LargestShare(rows, [](TDrevina* r) { return r->GetZpZadZasT() == TZpZadZas::dleZast; }))
    return d;
  return LargestShare(rows, [](TDrevina*) { return true; });
}

// ---------------------------------------------------------------------------
// The whole stock

void TEtaz::RecomputeStock() {
  if (ETAZ_PS < 0.001) return;
  ObjemyBezKuryGuard overBark(false);
  int32_t kind = GetStockEntryKind();
  // A mixed storey keeps its mixture only when M_Z_ZASOBY is 4. Otherwise the entry mode is
  // applied first and all shares are then computed from the stock.
  if (kind == 2 && M_Z_ZASOBY != 4) {
    ApplyStockEntryMode();
    kind = 1;
  }
  const std::vector<TDrevina*> rows = SpeciesRows(this);
  for (TDrevina* d : rows) {
    d->BylEditovan = true;
    // Every row's stock must be finished before the sums below, since the reduced areas are
    // computed from DR_ZAS_CEL.
    StockFromEntryMode(d, this);
  }
  // The sums over the rows read the list taken once above.
  auto reduced = [&] {
    double sum = 0;
    for (TDrevina* d : rows) sum += d->GetRedukovanaPlochaDrDleZasoby();
    return sum;
  };
  auto shares = [&] {
    int32_t sum = 0;
    for (TDrevina* d : rows) sum += d->ZAST;
    return sum;
  };
  if (kind == 1) {
    // Taken once before the shares change: a row without table stock derives its reduced area from
    // ZAST, so summing inside the loop would mix old and new shares.
    const double s = reduced();
    if (s >= 0.003) {
      // Reduced areas adding up to 2.0 on an ETAZ_PS of 2.5 give ZAKM 8, and a row with 1.5 of the
      // 2.0 gets a share of 75.
      ZAKM = Round(s / ETAZ_PS * 10);
      for (TDrevina* d : rows) d->ZAST = Round(d->GetRedukovanaPlochaDrDleZasoby() / s * 100);
    }
    // Takes up the rounding: three equal rows get 33 each, and the first of them ends at 34. It
    // also runs when the reduced areas were too small to set new shares.
    if (TDrevina* t = LargestShare(rows, [](TDrevina*) { return true; })) t->ZAST += 100 - shares();
  } else if (kind == 2) {
    const double s = reduced();
    for (TDrevina* d : rows) {
      // In a mixed storey the shares entered as such stand; only the rows entered by quantity get
      // one from their stock. ZAKM is not changed here.
      if (ByShare(d->GetZpZadZasT())) continue;
      if (s > 0.001)
        d->ZAST = Round(d->GetRedukovanaPlochaDrDleZasoby() / s * 100);
      else
        Report("V etáži " + d->GetCeleOznaceni() + " je zpusob zjištění zasob různý od 0, ale SumaZasoby =0",
               MsgKind::Warning);
    }
    const int32_t sum = shares();
    if (sum != 100)
      if (TDrevina* t = FindShareRemainderSpecies()) {
        // The difference goes to a row entered by share: 45 from a quantity with entered shares of
        // 40 and 20 makes 105, so the 40 drops to 35. Its stock depends on the share and is
        // computed again.
        t->ZAST += 100 - sum;
        StockFromShare(t, this);
      }
  }
  // Thinning reads the hectare stock and felling the total, so both wait until stock and shares
  // are final.
  for (TDrevina* d : rows) d->RecomputeThinning();
  RecomputeDR_TO();
}

void TEtaz::RecomputeThinningAll() {
  for (TDrevina* d : SpeciesRows(this)) d->RecomputeThinning();
}

void TEtaz::RecomputeDR_TO() {
  const std::string how = GetTO_ZPUSOBText();
  // With these three values of TO_ZPUSOB the felling volumes of the rows are left as they are.
  if (how == "6" || how == "5" || how == "4") return;
  const std::vector<TDrevina*> rows = SpeciesRows(this);
  // The whole stock is felled when the felling takes the whole group.
  if (TPorostniSkupina* s = GetOwnerPorostniSkupina(); s && SameValueToDecimals(2, TO_P, s->GetPlocha()))
    for (TDrevina* d : rows)
      if (!d->FieldIsUserEntered("DR_TO")) d->DR_TO = d->DR_ZAS_CEL;
  // With an area of 0.004 or less the rows keep the DR_TO they have; setting it to zero is the
  // task of ClearRegenerationFelling.
  if (TO_P > 0.004)
    for (TDrevina* d : rows) d->RecomputeDR_TO();
}

// ---------------------------------------------------------------------------
// Shares from the stock

void TEtaz::RecomputeZASTFromStock() {
  const std::vector<TDrevina*> rows = SpeciesRows(this);
  // Nothing can be shared out in an empty storey or one whose single row has no species code. This
  // also ensures that the remainder row sought below exists.
  if (rows.empty() || (rows.size() == 1 && RemoveBlanks(rows[0]->GetDR_ZKR()).empty())) return;
  const double r = GetRedukovanaPlochaEtDleZasoby();
  for (TDrevina* d : rows) {
    // Volny keeps the old share. It is needed to undo everything if the user declines, and to find
    // the changed rows at the end.
    d->Volny = d->ZAST;
    if (!d->FieldIsUserEntered("ZAST") && r > 0.00001) d->ZAST = Round(d->GetRedukovanaPlochaDrDleZasoby() / r * 100);
  }
  const int32_t sum = GetZastoupeniDrevin();
  if (sum != 100) {
    TDrevina* t = FindShareRemainderSpecies();
    const bool userShare = t->FieldIsUserEntered("ZAST");
    // True when the shares add up to less than 50 or more than 150, too far off to be a matter of
    // rounding.
    const bool farOff = std::abs(sum - 100) > 50;
    // Tests the share the row would end with: 20 with a sum of 130 would become -10.
    const bool negative = t->ZAST - sum + 100 < 0;
    if (userShare || farOff || negative) {
      TdotazF1 dotaz;
      dotaz.Caption = "Dotaz na změnu zastoupení.";
      const std::string code = t->GetDR_ZKRText();
      // The three cases write the same line, so the last one that holds is shown: a negative
      // result before a sum far off, and that before a share entered by hand.
      if (userShare) dotaz.Line1 = "U dřeviny " + code + " se bude měnit zastoupení, přestože byla zadána ručně.";
      if (farOff)
        dotaz.Line1 = "Součet zastoupení jednotlivých dřevin je roven " + std::to_string(sum) + ", a měl by být 100";
      if (negative) dotaz.Line1 = "Po přepočtu bude zastoupení dřeviny " + code + " záporné.";
      dotaz.Line2 = "Má se zastoupení přesto změnit?";
      dotaz.ShowModal();
      if (!dotaz.Answer) {
        // Declining restores every row, not just the one asked about, and returns before any row
        // is marked as edited.
        for (TDrevina* d : rows) d->ZAST = d->Volny;
        return;
      }
    }
    t->ZAST += 100 - sum;
    t->BylEditovan = true;
    // The share is no longer the one the user typed, so the field takes another colour.
    if (userShare) t->SetBarvaVlastnosti("ZAST", kClYellow);
  }
  for (TDrevina* d : rows) {
    if (d->ZAST == d->Volny) continue;
    d->BylEditovan = true;
    if (d->FieldIsUserEntered("ZAST")) d->SetBarvaVlastnosti("ZAST", kClYellow);
  }
}

// ---------------------------------------------------------------------------
// Felling volumes and clearing

void TEtaz::ComputeDR_TOAfterTBH() {
  for (TDrevina* d : SpeciesRows(this)) {
    // IsNotBlue is also false for a row without field colours, so such a row keeps its DR_TO just
    // like one entered by the user.
    if (storey::IsNotBlue(d, "DR_TO")) {
      const double ha = d->GetDR_ZAS_HAV();
      // Adds the TO_P felling to the ProcentoTBH part of the TBH_P area. With 200 per hectare,
      // areas 0.5 and 1 and 30 per cent, that is 100 + 60 = 160. Both accessors use the same bark
      // measure.
      d->SetDR_TOV(Round(ha * TO_P + ha * TBH_P * ProcentoTBH / 100));
    }
    // Marks every row, including those whose volume was kept.
    d->BylEditovan = true;
  }
}

void TEtaz::ClearThinning() {
  BylEditovan = true;
  TV_P = 0;
  TV_NAL.clear();
  TV_POC = 0;
  if (GetVlastnostiMN())
    for (const char* f : {"TV_P", "TV_POC", "TV_NAL"}) SetBarvaVlastnosti(f, kClInfoBk);
  // The rows are cleared even where the user entered a value, since without a thinning area none
  // of the three figures applies.
  for (TDrevina* d : SpeciesRows(this)) {
    d->BylEditovan = true;
    d->DR_TV = 0;
    d->N_ProcentoTV = 0;
    d->N_ObjemHaTV = 0;
    if (d->GetVlastnostiMN())
      for (const char* f : {"DR_TV", "N_ProcentoTV", "N_ObjemHaTV"}) d->SetBarvaVlastnosti(f, kClInfoBk);
  }
}

void TEtaz::ClearRegenerationFelling() {
  TO_P = 0;
  TO_NAL.clear();
  TO_DUVOD.clear();
  TO_ZPUSOB.clear();
  if (GetVlastnostiMN())
    for (const char* f : {"TO_P_KEV", "TO_ZPUSOB", "TO_NAL"}) SetBarvaVlastnosti(f, kClInfoBk);
  BylEditovan = true;
  for (TDrevina* d : SpeciesRows(this)) {
    // Must precede the reset, so that only rows that really lose a volume are marked as edited;
    // the storey itself is marked in any case.
    if (d->DR_TO != 0) d->BylEditovan = true;
    d->DR_TO = 0;
    if (d->GetVlastnostiMN()) d->SetBarvaVlastnosti("DR_TO", kClInfoBk);
  }
}

// ---------------------------------------------------------------------------
// Species areas

std::vector<std::pair<TDrevina*, double>> TDrevinaMN::ComputedPLOCHA_DREVINY() const {
  // Computes the areas without storing them, so that one method can write them and the other
  // compare them.
  std::vector<std::pair<TDrevina*, double>> rows;
  for (TElement* c : Children())
    if (auto* d = c ? c->As<TDrevina>() : nullptr) rows.emplace_back(d, 0.0);
  if (rows.empty()) return rows;
  TEtaz* e = rows.front().first->GetOwnerEtaz();
  // Rows without an owning storey share an area of 0.
  const double pp = e ? e->ETAZ_PP : 0;
  double sum = 0;
  size_t largest = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    double& area = rows[i].second;
    // An area times a percentage is already in hundredths, so rounding the product gives two
    // decimals. An ETAZ_PP of 0.55 with two shares of 50 gives 27.5 twice, rounded to 0.28 each.
    area = static_cast<double>(RoundHalfEven(pp * rows[i].first->ZAST)) / 100;
    sum += area;
    if (area > rows[largest].second) largest = i;
  }
  // The largest area, the first among equals, absorbs the difference so that the areas add up to
  // ETAZ_PP. In that example the sum is 0.56, and the first row ends at 0.27. Shares that do not
  // add up to 100 are evened out here too.
  rows[largest].second += pp - sum;
  return rows;
}

void TDrevinaMN::ComputePLOCHA_DREVINY() {
  // Only the areas are written; BylEditovan is not set on the rows.
  for (const auto& [d, area] : ComputedPLOCHA_DREVINY()) d->PLOCHA_DREVINY = area;
}

bool TDrevinaMN::HoldsComputedPLOCHA_DREVINY() const {
  // Compared as stored: the same bits, so that keeping the areas and
  // computing them again cannot differ in the file.
  for (const auto& [d, area] : ComputedPLOCHA_DREVINY())
    if (std::bit_cast<uint64_t>(d->PLOCHA_DREVINY) != std::bit_cast<uint64_t>(area)) return false;
  return true;
}

}  // namespace sulka
