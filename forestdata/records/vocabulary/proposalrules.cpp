// The arithmetic of the computing and proposing actions.

#include "forestdata/records/vocabulary/proposalrules.h"

#include <array>
#include <cmath>
#include <limits>

#include "core/base/strutil.h"

namespace sulka::proposals {

// Works on plain numbers and species codes and keeps no state beyond constant lists. RoundedRatio
// and ProposedFellingArea round through SafeRound, so an unusable result ends as 0 in both.
// AdjustThinningPercent relies on ThinningGroupOf, which searches the three code lists in turn,
// while HsFromSpecialConditions stands on its own.
int32_t SafeRound(double x) {
  if (!std::isfinite(x)) return 0;
  if (x >= static_cast<double>(std::numeric_limits<int32_t>::max()) + 0.5 ||
      x <= static_cast<double>(std::numeric_limits<int32_t>::min()) - 0.5)
    return 0;
  return static_cast<int32_t>(RoundHalfEven(x));
}

int32_t RoundedRatio(double a, double b, double least) {
  // Written as a negated "above", so b equal to `least` is refused too. 500 / 200 is 2.5 and gives
  // 2.
  if (!std::isfinite(b) || !(b > least)) return 0;
  return SafeRound(a / b);
}

namespace {
constexpr std::array<std::string_view, 26> kConifers = {
    "SM", "SMP", "SMC", "SMS", "SMO", "SME", "SMX", "JD", "JDO", "JDJ", "JDK", "JDV", "JDX",
    "DG", "BO", "BOC", "VJ", "LMB", "BOP", "BOX", "BL", "MD", "MDX", "JX", "OR", "ORC"};
constexpr std::array<std::string_view, 30> kValuable = {
    "DB", "DBS", "DBZ", "DBC", "DBP", "DBB", "DBX", "CER", "BK", "HB", "JV", "KL", "BB", "JVJ", "JVX",
    "JS", "JSA", "JSU", "JL", "JLH", "JLV", "LTX", "LP", "LPV", "LPS", "OL", "OLS", "OLZ", "VL", "VLC"};
constexpr std::array<std::string_view, 13> kFast = {"AK", "BR", "BRP", "JR", "BRK", "MK", "TR",
                                                    "STR", "HR", "JB", "OS", "JIV", "VR"};

template <size_t N> bool In(const std::array<std::string_view, N>& list, std::string_view code) {
  for (std::string_view c : list)
    if (c == code) return true;
  return false;
}
}  // namespace

ThinningGroup ThinningGroupOf(std::string_view code) {
  // Blanks go and ASCII letters are raised before the search, so " sm" matches "SM".
  std::string key;
  for (char c : code)
    if (c != ' ') key += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (In(kConifers, key)) return ThinningGroup::Conifer;
  if (In(kValuable, key)) return ThinningGroup::ValuableBroadleaf;
  if (In(kFast, key)) return ThinningGroup::FastBroadleaf;
  return ThinningGroup::Other;
}

int32_t AdjustThinningPercent(std::string_view code, int32_t percent, int32_t zast, bool reduce) {
  if (percent <= 0 || zast >= 25) return percent;
  switch (ThinningGroupOf(code)) {
    case ThinningGroup::Conifer:
      // Whole-number division drops the rest: 20 becomes 6.
      if (reduce) percent /= 3;
      break;
    case ThinningGroup::ValuableBroadleaf:
      if (reduce) percent /= 2;
      break;
    case ThinningGroup::FastBroadleaf:
      // Testing against 50 first keeps the doubling from overflowing: 30 gives 60, 60 gives 100.
      percent = percent > 50 ? 100 : percent * 2;
      break;
    case ThinningGroup::Other:
      break;
  }
  return percent > 100 ? 100 : percent;
}

double ProposedFellingArea(int32_t procHs, double etazPs) {
  if (procHs <= 0) return etazPs;
  // Percent times hectares is already in hundredths: 30 * 1.25 = 37.5, rounded to 38, gives 0.38.
  return SafeRound(procHs * etazPs) / 100.0;
}

int32_t HsFromSpecialConditions(const std::vector<SpecialConditionShare>& rows, int32_t current) {
  if (rows.empty()) return current;
  bool decided = false;
  for (const SpecialConditionShare& row : rows)
    if (row.share > row.minimum) {
      current = row.hs;
      decided = true;
    }
  if (decided) return current;
  const SpecialConditionShare* largest = &rows.front();
  // The strict comparison keeps the first of equal shares.
  for (const SpecialConditionShare& row : rows)
    if (row.share > largest->share) largest = &row;
  return largest->share >= 50 ? largest->hs : current;
}

}  // namespace sulka::proposals
