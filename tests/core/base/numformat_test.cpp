#include "core/base/numformat.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/base/strutil.h"

namespace sulka {
namespace {

// The decimal separator is the process's own; each case says its own.
class DecimalSeparatorGuard {
 public:
  explicit DecimalSeparatorGuard(char separator) : old_(DecimalSeparator()) { SetDecimalSeparator(separator); }
  ~DecimalSeparatorGuard() { SetDecimalSeparator(old_); }

 private:
  char old_;
};

TEST(NumFormat, FormatsByThePicture) {
  struct Case {
    const char* picture;
    double value;
    char separator;
    const char* text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      // sections: positive;negative;zero, an empty one falls back to the first
      {"0.000;;Neni co měřit", 5, '.', "5.000"},
      {"0.000;;Neni co měřit", 11.1254, ',', "11,125"},
      {"0.000;;Neni co měřit", -2.5, ',', "-2,500"},
      {"0.000;;Neni co měřit", 0, ',', "Neni co měřit"},
      {"0.000;;Neni co měřit", -0.0, ',', "Neni co měřit"},
      {"0.000;;Neni co měřit", 0.0001, ',', "0,000"},
      {"0.0;(0.0)", -3.25, '.', "(3.3)"},
      {"0.0;(0.0)", 0, '.', "0.0"},
      {"0.0;(0.0);nula", 0, '.', "nula"},
      {"0;;", 0, '.', "0"},
      // digits: 0 always, # only when significant
      {"0", 2.5, '.', "3"},
      {"0", 3.5, '.', "4"},
      {"000", 7, '.', "007"},
      {"#", 0, '.', ""},
      {"#.##", 0.5, ',', ",5"},
      {"0.##", 12, ',', "12"},
      {"0.##", 12.3, ',', "12,3"},
      {"0.#0", 12.3, ',', "12,30"},
      {".00", 12.345, '.', "12.35"},
      {"0", 123456, '.', "123456"},
      {"0.00", 2.675, '.', "2.68"},
      {"0.0", 9.96, '.', "10.0"},
      {"0.000", 0.0006, '.', "0.001"},
      {"0.0", 0.05, '.', "0.1"},
      {"0.0", 0.04, '.', "0.0"},
      {"0", 1e20, '.', "100000000000000000000"},
      {"0", -0.4, '.', "0"},
      // thousands: a space beside a decimal comma, a comma beside a point
      {"#,##0.00", 1234567.891, ',', "1 234 567,89"},
      {"#,##0.00", 1234567.891, '.', "1,234,567.89"},
      {"#,##0", -999, ',', "-999"},
      {"#,##0", -1000, ',', "-1 000"},
      {"0,0", 12, ',', "12"},
      // literals: quoted ones as they stand, other characters too
      {"0.00' m'", 3.14159, ',', "3,14 m"},
      {"\"plocha \"0.0\" ha;\"", 2.25, ',', "plocha 2,3 ha;"},
      {"'0#.,;'0", 5, ',', "0#.,;5"},
      {"Délka: 0 m", -5, ',', "Délka: -5 m"},
      {"00-00", 1234, '.', "12-34"},
      {"00-00", 123456, '.', "1234-56"},
      {"'neuzavřeno", 1, '.', "neuzavřeno"},
      // no picture, no finite value: the general format
      {"", 0.5, ',', "0,5"},
      {"0.00", inf, ',', "INF"},
      {"0.00", std::numeric_limits<double>::quiet_NaN(), ',', "NAN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " / " + std::to_string(c.value));
    DecimalSeparatorGuard guard(c.separator);
    EXPECT_EQ(FormatFloatPicture(c.picture, c.value), c.text);
  }
}

}  // namespace
}  // namespace sulka
