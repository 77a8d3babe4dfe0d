/*
 * Publishes the temporary text's properties and keeps a container's children in name order.
 * CompareSortedNames decides that order throughout: Search bisects with it, SetNextElement inserts
 * where Search says, and Sort restores the order after AppendUnsorted. Between AppendUnsorted and
 * Sort, a search may miss names that are present.
 */
#include "exchange/tmptext.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "geometry/drawstyles.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "X_TmpText";
}

SULKA_DEFINE_CLASS(TtmpText, kUnit) {
  using C = TtmpText;
  b.String<&C::Text, &C::Text>("Text");
  b.Integer<&C::FontCode, &C::FontCode>("FontCode");
  b.String<&C::FontName, &C::FontName>("FontName");
  b.SetOf<&C::FontStyle, &C::FontStyle>("FontStyle", FontStyleType());
  b.Integer<&C::TextColor, &C::TextColor>("TextColor");
  b.Float<&C::TextHeight, &C::TextHeight>("TextHeight");
  b.Float<&C::TextSize, &C::TextSize>("TextSize");
  b.Float<&C::TextAngle, &C::TextAngle>("TextAngle");
}

SULKA_DEFINE_CLASS(TSortedEntity, kUnit) {}

namespace {
bool AllDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}
}  // namespace

// Digit strings compare character by character, not by value, so "10" comes before "9". An empty
// name passes as all digits and precedes any digit string.
int CompareSortedNames(std::string_view a, std::string_view b) {
  // The registry's identifiers are digits, which collate as their bytes:
  // the collator is spared for the hundreds of thousands of them.
  if (AllDigits(a) && AllDigits(b)) {
    const int r = a.compare(b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  }
  return CompareTextLocale(a, b);
}

SortedPosition TSortedEntity::Search(std::string_view name) const {
  SortedPosition p;
  const auto& c = Children();
  const int n = static_cast<int>(c.size());
  if (n == 0) return p;
  auto cmp = [&](int i) { return CompareSortedNames(name, c[size_t(i)]->GetName()); };
  // Trying the last child first settles names arriving in order with one comparison; Insert stays
  // -1, which means append.
  const int last = cmp(n - 1);
  if (last > 0) return p;
  if (last == 0) {
    p.Found = n - 1;
    return p;
  }
  if (n == 1) {
    p.Insert = 0;
    return p;
  }
  const int first = cmp(0);
  if (first < 0) {
    p.Insert = 0;
    return p;
  }
  if (first == 0) {
    p.Found = 0;
    p.Insert = 1;
    return p;
  }
  // The name lies strictly between children lo and hi throughout. With 10, 20, 30, 40 and the name
  // 25, mid 1 moves lo to 1, mid 2 moves hi to 2, and Insert becomes 2.
  int lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    const int r = cmp(mid);
    if (r == 0) {
      p.Found = mid;
      p.Insert = mid + 1;
      return p;
    }
    if (r > 0) lo = mid;
    else hi = mid;
  }
  p.Insert = hi;
  return p;
}

void TSortedEntity::SetNextElement(TElement* e) {
  if (!e) return;
  const SortedPosition p = Search(e->GetName());
  if (p.Insert < 0) TOwnerEntity::SetNextElement(e);
  else InsertElement(p.Insert, e);
  e->ID = counter_++;
}

// IDs count from 0 in order of arrival; Sort later moves the children but leaves their IDs.
void TSortedEntity::AppendUnsorted(TElement* e) {
  if (!e) return;
  TOwnerEntity::SetNextElement(e);
  e->ID = counter_++;
}

void TSortedEntity::Sort() {
  // Files mostly list their rows in identifier order: then one pass is all.
  bool sorted = true;
  for (size_t i = 1; i < children_.size() && sorted; ++i)
    sorted = CompareSortedNames(children_[i - 1]->GetName(), children_[i]->GetName()) <= 0;
  if (sorted) return;
  std::vector<std::pair<std::string, TElement*>> named;
  named.reserve(children_.size());
  for (TElement* e : children_) named.emplace_back(e->GetName(), e);
  std::stable_sort(named.begin(), named.end(),
                   [](const auto& a, const auto& b) { return CompareSortedNames(a.first, b.first) < 0; });
  for (size_t i = 0; i < named.size(); ++i) children_[i] = named[i].second;
  // The list was rewritten in place, so the change is announced here; the early return above moved
  // nothing.
  ChildListChanged();
}

// Among equal names the result is whichever one the search meets, not necessarily the first.
TElement* TSortedEntity::FindElementByName(std::string_view name) const {
  const SortedPosition p = Search(name);
  return p.Found < 0 ? nullptr : GetElement(p.Found);
}

void RegisterTmpTextModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TtmpText::StaticClass());
  RegisterElementClass(TSortedEntity::StaticClass());
}

}  // namespace sulka
