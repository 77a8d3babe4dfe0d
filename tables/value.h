#pragma once
// One value of a table cell. Texts are UTF-8 in memory whatever the file's
// code page; dates are calendar dates; an empty cell is null.

#include <compare>
#include <cstdint>
#include <string>
#include <variant>

namespace sulka {

struct TableDate {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  auto operator<=>(const TableDate&) const = default;
  // Days since 1.1.0001 (that day is 1).
  int32_t ToSerial() const;
  static TableDate FromSerial(int32_t serial);
  bool IsValid() const;
};

// Date and time: days since 1.1.0001 with the fraction of the day.
struct TableDateTime {
  double Value = 0;
  auto operator<=>(const TableDateTime&) const = default;
};

using TableValue = std::variant<std::monostate, int64_t, double, bool, std::string, TableDate, TableDateTime>;

inline bool IsNull(const TableValue& v) { return std::holds_alternative<std::monostate>(v); }

// Equal down to what a file stores: a zero keeps its sign, a number its
// type.
bool IdenticalValues(const TableValue& a, const TableValue& b);

// Ordering of two values of one column for indexes and ranges: null first,
// numbers by value, texts byte-wise (UTF-8 keeps code-point order).
int CompareOtherValues(const TableValue& a, const TableValue& b);
inline int CompareValues(const TableValue& a, const TableValue& b) {
  // Keys and links are mostly numbers of one type: compared inline, as
  // every search of a sorted view or key index compares them many times.
  if (a.index() == b.index()) {
    if (const auto* x = std::get_if<double>(&a)) {
      const double y = *std::get_if<double>(&b);
      return *x < y ? -1 : (*x > y ? 1 : 0);
    }
    if (const auto* i = std::get_if<int64_t>(&a)) {
      const int64_t j = *std::get_if<int64_t>(&b);
      return *i < j ? -1 : (*i > j ? 1 : 0);
    }
  }
  return CompareOtherValues(a, b);
}

}  // namespace sulka
