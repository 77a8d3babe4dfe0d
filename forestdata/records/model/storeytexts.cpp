// A storey in one line or a few lines of text for lists and printed plans,
// and what the forest-care plan needs of it: the urgency, the planned
// interventions, the afforestation to be cared for, a mean height, and the
// number of lines a stand group takes. Read-only: nothing here changes a
// record.

#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/mgmtsetsinternal.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/drevinyinternal.h"

namespace sulka {

namespace {

// A collection not made yet has no rows: reading never makes one.
template <class T> std::vector<T*> RowsOf(const TLesniMnozina* m) {
  std::vector<T*> rows;
  if (!m) return rows;
  for (TElement* e : m->Children())
    if (auto* r = e ? e->As<T>() : nullptr) rows.push_back(r);
  return rows;
}

// The species part of the descriptions: code and share, ", " between.
std::string SpeciesShares(TEtaz* etaz) {
  std::string text;
  for (TDrevina* d : RowsOf<TDrevina>(etaz->GetDrevinaMN())) text += d->GetDR_ZKRText() + std::to_string(d->ZAST) + ", ";
  return text;
}

int32_t DamageRows(TDrevina* d) { return static_cast<int32_t>(RowsOf<TPoskozeni>(d->PoskozeniMNOrNull()).size()); }

// An intervention is planned on an area above a thousandth of a hectare.
bool Planned(double area) { return area > 0.001; }

bool RegenerationMethodGiven(TEtaz* etaz) {
  const std::string method = mgmtsets::ToZpusobOf(etaz);
  return !method.empty() && method != "0";
}

}  // namespace

std::string TEtaz::GetPopisBonVekZakmZast() {
  TDrevina* current = GetDrevina();
  std::string text = (current ? std::to_string(current->BON_A) : std::string()) + " " + std::to_string(VEK) + " " +
                     std::to_string(ZAKM) + " " + SpeciesShares(this);
  if (text.size() >= 2 && text[text.size() - 2] == ',') text.resize(text.size() - 2);
  return text;
}

std::string TEtaz::GetPopisZast() {
  std::string text = SpeciesShares(this);
  if (text.size() >= 2) text.resize(text.size() - 2);
  return text;
}

std::string TEtaz::GetETAZzkrPopis() {
  std::string text = "V" + std::to_string(VEK) + "Z" + std::to_string(ZAKM) + " ";
  for (TDrevina* d : RowsOf<TDrevina>(GetDrevinaMN()))
    text += " " + d->GetDR_ZKRText() + " " + std::to_string(d->ZAST) + "%D" + std::to_string(d->TLOUSTKA) + "H" +
            std::to_string(d->VYSKA);
  return text;
}

int32_t TEtaz::GetPocetRadkuDrevVcetnePoskozeni() {
  int32_t lines = 0;
  for (TDrevina* d : RowsOf<TDrevina>(GetDrevinaMN())) {
    const int32_t damage = DamageRows(d);
    lines += 1 + (damage > 1 ? damage - 1 : 0);
  }
  return lines;
}

int32_t TEtaz::GetPocetPoskozeniVEtazi() {
  int32_t n = 0;
  for (TDrevina* d : RowsOf<TDrevina>(GetDrevinaMN())) n += DamageRows(d);
  return n;
}

int32_t TPorostniSkupina::GetPocetRadkuProPlanPece() {
  int32_t lines = 0;
  for (TEtaz* e : RowsOf<TEtaz>(GetEtazMN())) {
    const int32_t storey = static_cast<int32_t>(RowsOf<TDrevina>(e->GetDrevinaMN()).size()) + 1;
    lines += storey < 2 ? 2 : storey;
  }
  return lines;
}

int32_t TEtaz::GetPrumernaVyskaProPlanPece() {
  double sum = 0;
  for (TDrevina* d : RowsOf<TDrevina>(GetDrevinaMN())) sum += static_cast<double>(d->VYSKA) * d->ZAST;
  return species::Round(sum / 100.0);
}

std::string TEtaz::GetNalehavostProPlanPece() {
  int32_t u = -1;
  if (VEK == 0 && RowsOf<TDrevina>(GetDrevinaMN()).empty()) u = 1;
  // Urgency 1 stays; otherwise the regeneration felling's urgency wins over
  // the thinning's, which wins over the cleaning's.
  if (Planned(PRO_P) && u != 1) u = DigitsToInt(PRO_NAL);
  if (Planned(TV_P) && u != 1) u = DigitsToInt(TV_NAL);
  if (RegenerationMethodGiven(this) && u != 1) u = DigitsToInt(mgmtsets::ToNalOf(this));
  switch (u) {
    case 0:
    case 3: return "3";
    case 2:
    case 4: return "2";
    case 1:
    case 5: return "1";
    default: return {};
  }
}

std::string TEtaz::GetPlanovanyZasah() {
  std::string text;
  if (Planned(PRO_P)) text += "prořezávka,";
  if (Planned(TV_P)) text += "probírka " + std::to_string(mgmtsets::EtazTvOf(this)) + " m3,";
  if (RegenerationMethodGiven(this))
    text += mgmtsets::ToZpusobJenomNazevOf(this) + " " + std::to_string(mgmtsets::EtazToOf(this)) + " m3,";
  const std::string kind = mgmtsets::ZalDruhOf(this);
  if (!kind.empty() && kind != "0" && kind != "-") text += "zalesnění " + mgmtsets::ZalDruhJenomNazevOf(this) + ",";
  if (!text.empty()) text.pop_back();
  return text;
}

std::string TEtaz::GetZalesneniDoPece() {
  std::string text;
  for (TZalesneni* z : RowsOf<TZalesneni>(ZalesneniMNOrNull()))
    text += z->GetZAL_DRText() + " " + std::to_string(z->ZAL_DR_P) + "%, ";
  if (!text.empty()) text.resize(text.size() - 2);
  return text;
}

}  // namespace sulka
