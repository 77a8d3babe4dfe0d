#pragma once
// The arithmetic of the computing and proposing actions, kept apart from
// the records so that it can be checked on its own, and the store of the
// compiled conditions of the plan-setting tables.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/elements/owned.h"

namespace sulka {

class TCondition;
class TElement;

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

// Conditions of the plan-setting tables are short texts that repeat over
// every row and every species; each text is compiled once and the compiled
// condition kept while the text is unchanged. A text that fails to compile
// raises SyntaxExcept (the caller's rule reports it) and is not kept.
class ConditionStore {
 public:
  ConditionStore();
  ~ConditionStore();
  ConditionStore(const ConditionStore&) = delete;
  ConditionStore& operator=(const ConditionStore&) = delete;
  // True when the condition of the text holds for the element.
  bool Holds(std::string_view text, TElement* on);
  // The number of texts compiled since the store was made (or cleared).
  int32_t Compiled() const { return compiled_; }
  void Clear();

 private:
  struct Entry {
    Owned<TCondition> condition;
    bool busy = false;  // evaluating: a nested evaluation compiles its own
  };
  std::unordered_map<std::string, Entry> entries_;
  int32_t compiled_ = 0;
  int32_t depth_ = 0;  // evaluations in progress: entries are not dropped then
};

// The store the actions share for the running program.
ConditionStore& SharedConditions();

}  // namespace proposals
}  // namespace sulka
