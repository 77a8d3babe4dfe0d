#include "tables/value.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/base/civildate.h"

namespace sulka {
namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

bool TableDate::IsValid() const {
  return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= DaysInMonth(Year, Month);
}

int32_t TableDate::ToSerial() const {
  static const int64_t kBase = DaysFromCivil(1, 1, 1);
  return static_cast<int32_t>(DaysFromCivil(Year, Month, Day) - kBase + 1);
}

TableDate TableDate::FromSerial(int32_t serial) {
  static const int64_t kBase = DaysFromCivil(1, 1, 1);
  int y = 0, m = 0, d = 0;
  CivilFromDays(serial - 1 + kBase, y, m, d);
  return {y, m, d};
}

int CompareOtherValues(const TableValue& a, const TableValue& b) {
  const bool an = IsNull(a), bn = IsNull(b);
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  // Keys are mostly identities kept as numbers: two of them compare
  // without the general path.
  if (a.index() == b.index())
    if (auto* x = std::get_if<double>(&a)) {
      const double y = *std::get_if<double>(&b);
      return *x < y ? -1 : (*x > y ? 1 : 0);
    }
  auto num = [](const TableValue& v, double& out) {
    if (auto* i = std::get_if<int64_t>(&v)) { out = double(*i); return true; }
    if (auto* f = std::get_if<double>(&v)) { out = *f; return true; }
    if (auto* b = std::get_if<bool>(&v)) { out = *b ? 1 : 0; return true; }
    if (auto* d = std::get_if<TableDate>(&v)) { out = d->ToSerial(); return true; }
    if (auto* t = std::get_if<TableDateTime>(&v)) { out = t->Value; return true; }
    return false;
  };
  if (a.index() == b.index()) {
    if (auto* i = std::get_if<int64_t>(&a)) {
      const int64_t j = std::get<int64_t>(b);
      return *i < j ? -1 : (*i > j ? 1 : 0);
    }
    if (auto* s = std::get_if<TableText>(&a)) {
      const int c = s->view().compare(std::get<TableText>(b).view());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
  }
  double x = 0, y = 0;
  const bool xn = num(a, x), yn = num(b, y);
  if (xn && yn) return x < y ? -1 : (x > y ? 1 : 0);
  // A text against a number: numbers first.
  return xn ? -1 : (yn ? 1 : 0);
}

bool IdenticalValues(const TableValue& a, const TableValue& b) {
  if (a.index() != b.index()) return false;
  if (const auto* x = std::get_if<double>(&a))
    return std::bit_cast<uint64_t>(*x) == std::bit_cast<uint64_t>(*std::get_if<double>(&b));
  return a == b;
}

}  // namespace sulka
