// Afforestation rows of a storey and damage rows of a species: their
// derived values and texts, the bookkeeping of afforestation areas against
// shares, and whether an afforestation species improves the soil.

#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/base/exceptions.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/tables/skupinydrevin.h"
#include "forestdata/codelists/tables/yieldtables.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/recordhelpers.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/drevinyinternal.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

using species::CodeListsOf;
using species::CodeTableOf;
using species::Round;

namespace {
// A collection not made yet (nil) has no rows.
template <class T> std::vector<T*> AfforestRowsOf(const TLesniMnozina* m) {
  std::vector<T*> rows;
  if (!m) return rows;
  for (TElement* e : m->Children())
    if (auto* r = e ? e->As<T>() : nullptr) rows.push_back(r);
  return rows;
}

// The code of the storey's species with the largest share (the first of
// equal ones); else that of the afforestation row with the largest share;
// else "xxx".
std::string MainSpeciesOf(TEtaz* e) {
  std::vector<TDrevina*> species = AfforestRowsOf<TDrevina>(e->GetDrevinaMN());
  // Afforestation rows are looked at only when the storey has no species row at all; species rows
  // whose shares are all 0 still decide the result.
  if (!species.empty()) {
    TDrevina* best = species.front();
    for (TDrevina* d : species)
      if (d->ZAST > best->ZAST) best = d;
    return best->GetDR_ZKRText();
  }
  std::vector<TZalesneni*> zal = AfforestRowsOf<TZalesneni>(e->ZalesneniMNOrNull());
  if (!zal.empty()) {
    TZalesneni* best = zal.front();
    for (TZalesneni* z : zal)
      if (z->ZAL_DR_P > best->ZAL_DR_P) best = z;
    return best->GetZAL_DRText();
  }
  return "xxx";
}
}  // namespace

// ---------------------------------------------------------------------------
// TZalesneni

std::string TZalesneni::GetZAL_DRText() const { return TrimSpaces(zalDr_); }

std::string TZalesneni::GetZAL_P_st() const { return FloatToStrWidth(6, 2, ZAL_P); }
// Blanks are removed before parsing, so a text padded to a fixed width can be read back.
void TZalesneni::SetZAL_P_st(const std::string& text) { ZAL_P = StrToFloatAny(RemoveBlanks(text)); }

bool TZalesneni::GetJehlicnaty() const { return IsJehlicnan(GetZAL_DRText()); }

bool TZalesneni::GetZAL_DRvPoradku() {
  // Without code lists there is nothing to check against, and the code counts as being in order.
  if (!CodeListsOf(this)) return true;
  return IsCodeInTable(CodeTableOf(this, CodeTable::tb_DrevCis), "CKOD", GetZAL_DRText(), true, false);
}

std::string TZalesneni::GetZAL_DR_zkratka_nebo_nazev_nemecky() {
  if (!CodeListsOf(this)) return {};
  return species::GermanAbbreviation(this, GetZAL_DRText());
}

// Searches the rows for the storey's HS in three passes, from the narrowest forest type match to
// rows that name no type, and stops at the first pass that finds the species.
bool TZalesneni::GetZAL_DRjeMelioracni() {
  TEtaz* etaz = GetOwnerEtaz();
  TPorostniSkupina* skupina = etaz ? etaz->GetOwnerPorostniSkupina() : nullptr;
  const std::string lt = skupina ? skupina->LT : std::string();
  const std::string code = RemoveBlanks(GetZAL_DRText());
  records::MelDrevView view(this);
  Table* t = view.get();
  auto builtIn = [&] { return etaz && IsMelioracniDrevina(code, lt, MainSpeciesOf(etaz)); };
  // The built-in rule decides only when there is no table or the whole table is empty, which is
  // why this is tested before the range is set. A filled table without a row for this HS gives
  // false; so does the built-in rule without a storey.
  if (!t || t->IsEmpty()) return builtIn();
  const std::string hs = std::to_string(etaz ? etaz->HS : 0);
  t->SetRangeText({hs, "AAA"}, {hs, "ZZZ"});

  // A row names up to ten species in Mel_dr1 to Mel_dr10; a column the table does not have is
  // skipped.
  auto rowMatches = [&] {
    for (int i = 1; i <= 10; ++i) {
      Field* f = t->FindField("Mel_dr" + std::to_string(i));
      if (f && UpperCase(RemoveBlanks(f->AsString())) == code) return true;
    }
    return false;
  };
  // Each pass starts again at the first row of the range, because the pass before it has left the
  // table at its end.
  auto pass = [&](auto ltFits) {
    bool found = false;
    for (t->First(); !t->Eof(); t->Next())
      if (ltFits(t->FieldByName("LT").AsString()) && rowMatches()) found = true;
    return found;
  };
  // The row's LT may list several types, so the group's type is searched for within it. An empty
  // type is found in every text, so without a group the species alone decides here.
  if (pass([&](const std::string& rowLt) { return rowLt.find(lt) != std::string::npos; })) return true;
  // The type is cut to two characters and a blank: "4K3" becomes "4K ", which is found in "3K 4K
  // 4S" but not in "4K1". The blank keeps more exact types out of this pass.
  const std::string prefix = Utf8Substr(lt, 0, 2) + " ";
  if (pass([&](const std::string& rowLt) { return rowLt.find(prefix) != std::string::npos; })) return true;
  return pass([](const std::string& rowLt) {
    const std::string s = RemoveBlanks(rowLt);
    return s.empty() || s == "X";
  });
}

// ---------------------------------------------------------------------------
// TZalesneniMN

double TZalesneniMN::GetPlochaZalesneni() const { return SumProperty("ZAL_P"); }

void TZalesneniMN::SetPlochaZalesneni(double area) {
  std::vector<TZalesneni*> rows = AfforestRowsOf<TZalesneni>(this);
  if (rows.empty()) return;
  const double x = RoundHalfEven(area * 100) / 100.0;
  double sum = 0;
  TZalesneni* largest = rows.front();
  for (TZalesneni* z : rows) {
    const double p = RoundHalfEven(x * z->ZAL_DR_P) / 100.0;
    // Compared before the new value is stored, so that a row whose area stays the same to three
    // decimals is not marked as edited.
    if (!SameValueToDecimals(3, p, z->ZAL_P)) z->BylEditovan = true;
    z->ZAL_P = p;
    sum += p;
    if (z->ZAL_DR_P > largest->ZAL_DR_P) largest = z;
  }
  // The row with the largest share takes what is left over, so the areas add up to the total:
  // above, 0.37 becomes 0.38. It also takes the gap when the shares do not add up to 100.
  largest->ZAL_P = x + largest->ZAL_P - sum;
}

int32_t TZalesneniMN::GetProcentoZalesneni() const { return Round(SumProperty("ZAL_DR_P")); }

double TZalesneniMN::SumArea(bool conifer) const {
  double sum = 0;
  for (TZalesneni* z : AfforestRowsOf<TZalesneni>(this))
    if (z->GetJehlicnaty() == conifer) sum += z->ZAL_P;
  return sum;
}

void TZalesneniMN::ComputeZAL_DR_P() {
  std::vector<TZalesneni*> rows = AfforestRowsOf<TZalesneni>(this);
  double s = 0;
  for (TZalesneni* z : rows) s += z->ZAL_P;
  // Without area there are no proportions; the shares stay as they are and the division below is
  // avoided.
  if (s <= 0.001) return;
  int32_t total = 0;
  TZalesneni* largest = rows.front();
  for (TZalesneni* z : rows) {
    z->ZAL_DR_P = Round(z->ZAL_P / s * 100);
    total += z->ZAL_DR_P;
    if (z->ZAL_DR_P > largest->ZAL_DR_P) largest = z;
  }
  // Keeps the sum of the shares at exactly 100: three equal areas give 33 each, 99 together, and
  // the first becomes 34.
  largest->ZAL_DR_P += 100 - total;
}

// ---------------------------------------------------------------------------
// TEtaz

void TEtaz::BalanceZAL_P() {
  std::vector<TZalesneni*> rows = AfforestRowsOf<TZalesneni>(ZalesneniMNOrNull());
  if (rows.empty()) return;
  double area = 0;
  int32_t shares = 0;
  TZalesneni* largest = rows.front();
  for (TZalesneni* z : rows) {
    area += z->ZAL_P;
    shares += z->ZAL_DR_P;
    if (z->ZAL_P > largest->ZAL_P) largest = z;
  }
  // The areas are adjusted only when the shares are complete; otherwise the difference may belong
  // to a row still to be entered.
  if (shares != 100) return;
  if (ZalP == area) return;
  // The largest area, not the largest share, takes the difference: with ZalP 2.00 and rows of 1.20
  // and 0.70, the first becomes 1.30.
  largest->ZAL_P = ZalP - area + largest->ZAL_P;
  largest->BylEditovan = true;
}

// ---------------------------------------------------------------------------
// TPoskozeni

std::string TPoskozeni::GetPOSKOZ_D_nazev() {
  return LookupCodeText(CodeTableOf(this, CodeTable::tb_posk), "Kod", std::to_string(key_), "POPIS");
}

std::string TPoskozeni::GetPOSKOZ_Slovne() { return GetPOSKOZ_D_nazev() + " -" + std::to_string(POSKOZ_R) + "%"; }

std::string TPoskozeni::GetPOSKOZ_ciselne() const {
  return std::to_string(key_) + "-" + std::to_string(POSKOZ_R) + "%";
}

int32_t TPoskozeni::GetPOSKOZ_R10() const {
  const int32_t r = Round(POSKOZ_R / 10.0);
  // Degree 0 is not given out: 3 percent rounds to 0 and is answered as 1, and so is 0 percent
  // itself.
  return r == 0 ? 1 : r;
}

std::string TPoskozeni::GetPOSKOZ_D_xml() const { return key_ == 0 ? std::string() : std::to_string(key_); }
void TPoskozeni::SetPOSKOZ_D_xml(const std::string& text) { SetPOSKOZ_D(DigitsToInt(text)); }

std::string TPoskozeni::GetPOSKOZ_R_xml() const {
  // Zero is tested on the percentage, since GetPOSKOZ_R10 would turn it into 1. Reading a degree
  // back gives whole tens: 47 percent is written as 5 and read as 50.
  return POSKOZ_R == 0 ? std::string() : std::to_string(GetPOSKOZ_R10());
}
void TPoskozeni::SetPOSKOZ_R_xml(const std::string& text) { SetPOSKOZ_R10(DigitsToInt(text)); }

void TPoskozeni::SetPOSKOZ_R10(int32_t value) {
  // Multiplied in 64 bits so that a huge degree cannot overflow before the range check; on an
  // exception POSKOZ_R keeps its old value.
  const int64_t percent = int64_t{value} * 10;
  if (percent < -kMaxPOSKOZ_R || percent > kMaxPOSKOZ_R)
    throw Exception(fmt::format("Stupeň poškození {} leží mimo rozsah -{} až {}.", value, kMaxPOSKOZ_R / 10,
                                kMaxPOSKOZ_R / 10));
  POSKOZ_R = static_cast<int32_t>(percent);
}

}  // namespace sulka
