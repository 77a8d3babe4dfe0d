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

// Ordering of two values of one column for indexes and ranges: null first,
// numbers by value, texts byte-wise (UTF-8 keeps code-point order).
int CompareValues(const TableValue& a, const TableValue& b);

}  // namespace sulka
