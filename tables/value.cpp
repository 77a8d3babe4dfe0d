#include "tables/value.h"

#include <cmath>

namespace sulka {
namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days from 1.1.0001 to the civil date, counting that day as 1.
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 306 + 1;  // 0001-03-01 based shift: 1.1.0001 -> 1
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
  int64_t z = serial - 1 + kBase - 1 + 306;  // days since 0000-03-01
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
  return {y, m, d};
}

int CompareValues(const TableValue& a, const TableValue& b) {
  const bool an = IsNull(a), bn = IsNull(b);
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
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
    if (auto* s = std::get_if<std::string>(&a)) {
      const int c = s->compare(std::get<std::string>(b));
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
  }
  double x = 0, y = 0;
  const bool xn = num(a, x), yn = num(b, y);
  if (xn && yn) return x < y ? -1 : (x > y ? 1 : 0);
  // A text against a number: numbers first.
  return xn ? -1 : (yn ? 1 : 0);
}

}  // namespace sulka
