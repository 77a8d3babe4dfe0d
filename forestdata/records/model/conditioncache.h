#pragma once
// Conditions stored as texts in the plan-setting rows (special conditions
// of the management-set rows, the thinning table, the special
// management-set conditions) are evaluated again and again: once per row,
// species and storey. Each text is compiled once and the compiled tree kept
// while the program runs; a row whose text changes simply asks for the new
// text. The texts come from one unit's plan-setting tables, so the cache
// stays small; it is emptied when it grows past a limit all the same.

#include <cstddef>
#include <string>
#include <string_view>

namespace sulka {

class TCondition;
class TElement;

// The compiled condition of a text, held for the life of the lease. When
// the cached tree is already in use (a condition that reads a value which
// evaluates conditions itself) the lease compiles a tree of its own, so
// evaluations never share one tree at the same time.
class ConditionLease {
 public:
  struct Entry;  // a text's compiled tree in the cache

  // Raises an Exception with the compiler's reason when the text does not
  // compile (every time it is asked for, as a fresh compilation would).
  explicit ConditionLease(std::string_view text);
  ~ConditionLease();
  ConditionLease(const ConditionLease&) = delete;
  ConditionLease& operator=(const ConditionLease&) = delete;

  TCondition* Get() const { return condition_; }
  // The condition evaluated on the element (bound as the element under test).
  bool Holds(TElement* e) const;

 private:
  TCondition* condition_ = nullptr;
  bool own_ = false;
  Entry* entry_ = nullptr;
};

// How many texts have been compiled since the start (tests watch the reuse).
size_t ConditionCompilations();
// The number of texts held.
size_t CachedConditionCount();
// Frees every held tree that is not in use.
void ClearConditionCache();

}  // namespace sulka
