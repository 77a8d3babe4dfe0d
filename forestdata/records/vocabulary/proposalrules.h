#pragma once
// The arithmetic of the computing and proposing actions, kept apart from
// the records so that it can be checked on its own.

#include <cstdint>
#include <string_view>
#include <vector>

namespace sulka {

namespace proposals {

// Whole units, a half to the even neighbour; a value that is no number or
// lies beyond the integer range gives 0, so that a computation over a
// broken value stays defined instead of wrapping round.
int32_t SafeRound(double x);
// Round(a / b): 0 when b is not above `least` (a division by an empty area
// or volume has no meaningful result, and the actions then propose nothing).
int32_t RoundedRatio(double a, double b, double least = 0);

// How a species' thinning percentage is adjusted when it is only admixed.
enum class ThinningGroup : uint8_t { Conifer, ValuableBroadleaf, FastBroadleaf, Other };
ThinningGroup ThinningGroupOf(std::string_view code);

// The thinning percentage from the table adjusted for a species of a share
// below 25 %: conifers to a third and valuable broadleaves to a half (only
// when `reduce` is set), fast-growing broadleaves doubled, then at most 100.
// Shares of 25 % and more and percentages of 0 or less stay as they are.
int32_t AdjustThinningPercent(std::string_view code, int32_t percent, int32_t zast, bool reduce);

// The regeneration-felling area of a storey: its whole reduced area when
// the felling percentage is 0 or less, else that percentage of it, in
// hundredths of a hectare.
double ProposedFellingArea(int32_t procHs, double etazPs);

// The management set the special conditions decide from the shares their
// species add up to: every row whose share exceeds its minimum decides (the
// last one wins); when none does, the row of the largest share (the first
// of equal ones) when that share is at least 50; else `current` stays.
struct SpecialConditionShare {
  int32_t share = 0;    // ZastoupHS
  int32_t minimum = 0;  // MinZastoupHS as a number
  int32_t hs = 0;       // UrciHS as a number
};
int32_t HsFromSpecialConditions(const std::vector<SpecialConditionShare>& rows, int32_t current);

}  // namespace proposals
}  // namespace sulka
