/*
 * Runs the number tools of the script library on small inputs and compares their text results,
 * with the decimal separator fixed for each test. Rows of tool name, arguments and expected text
 * go through Check; tests that need an input element put it into script.data and run the tool
 * through Line, by name, or Direct, by pointer. Elements added to the data stay there, so later
 * checks in a test also see the earlier ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/base/strutil.h"
#include "core/base/numtext.h"
#include "core/elements/valueelements.h"
#include "libraryfixture.h"
#include "render/drawing/colorpalette.h"
#include "script/library/numbertools.h"

namespace sulka::testing {
namespace {

// Numbers are written with the program's separator; these tests use ".".
class LibraryNumbersTest : public LibraryTest {
 protected:
  // The separator is shared state outside the fixture, so its old value is kept before the change
  // and TearDown puts it back for the tests that follow.
  void SetUp() override {
    kept_ = DecimalSeparator();
    SetDecimalSeparator('.');
  }
  void TearDown() override { SetDecimalSeparator(kept_); }
  // A child of DATA holding number elements named "v" and "w".
  void Child(const char* v, const char* w = nullptr) {
    auto* list = new TStringListElement();
    list->AddValue("v", v);
    if (w) list->AddValue("w", w);
    script.data->SetNextElement(list);
  }
  char kept_ = ',';
};

TEST_F(LibraryNumbersTest, LibrarySumsAndAverages) {
  // Nothing to sum: "0".
  Check({{"SumProperty", {"v"}, "0"}, {"AverageProperty", {"v"}, "0"}});
  // "1,5" is still read as 1.5 although the separator is "."; "x" is no number and adds 0, but it
  // counts in the plain average: 3.75 / 3 = 1.25.
  Child("1,5", "2");
  Child("2.25", "0");
  Child("x");
  Check({
      {"SumProperty", {"v"}, "3.75"},
      {"SumProperty", {"v", "-1"}, "3.8"},
      {"SumProperty", {""}, "0"},
      {"AverageProperty", {"v"}, "1.25"},
      // Weights 2, 0 (counts 1) and none (counts 1): (3 + 2.25 + 0) / 4.
      {"AverageProperty", {"v", "0", "w"}, "1.3125"},
      {"AverageProperty", {"v", "-2", "w"}, "1.31"},
  });
}

TEST_F(LibraryNumbersTest, LibraryVectorSumDirection) {
  auto vector = [&](const char* angle, const char* length) {
    auto* list = new TStringListElement();
    list->AddValue("a", angle);
    list->AddValue("l", length);
    script.data->SetNextElement(list);
  };
  // Unit vectors along 0 and π/2 add up to (1, 1), whose direction is π/4, or 0.7854 at four
  // decimals.
  vector("0", "1");
  vector("1.5707963267948966", "1");
  Check({{"SumVectors", {"a", "l", "-4"}, "0.7854"}});
  // A sum pointing down-left lies in the third quadrant, inside [0, 2π).
  vector("3.141592653589793", "3");
  // The sum is (-3, -3); its angle -2.3562 is brought into range by adding 2π, giving 3.927.
  vector("4.71238898038469", "3");
  Check({{"SumVectors", {"a", "l", "-4"}, "3.927"}});
}

TEST_F(LibraryNumbersTest, LibraryNumbersByLineAndDirectly) {
  // A full 2π stays 2π and is not turned into 0. RoundTo takes a power of ten, so 2 rounds to
  // hundreds, and the half in 1234.5 goes up to 1235. Palette code 1000000 gives the same colour
  // as 32767.
  Check({
      {"Angle22PI", {"-1.5707963267948966"}, FloatToStr(3 * M_PI / 2)},
      {"Angle22PI", {"7"}, FloatToStr(7 - 2 * M_PI)},
      {"Angle22PI", {"6.283185307179586"}, FloatToStr(2 * M_PI)},
      {"RoundTo", {"3.14159", "-2"}, "3.14"},
      {"RoundTo", {"1234", "2"}, "1200"},
      {"RoundTo", {"1234.5", "0"}, "1235"},
      // Units beyond a double: no infinity, no NaN.
      {"RoundTo", {"1234.5", "400"}, "0"},
      {"RoundTo", {"1234.5", "-400"}, "1234.5"},
      {"Distance", {"0", "0", "3", "4"}, "5"},
      {"_Angle", {"0", "0", "0", "1"}, FloatToStr(M_PI / 2)},
      {"PaletteColorToRGB", {"-32767", "0"}, IntToStr(ColorCodeToColor(-32767))},
      {"PaletteColorToRGB", {"-1", "1"}, "-1"},
      {"PaletteColorToRGB", {"1000000", "0"}, IntToStr(ColorCodeToColor(32767))},
  });
}

TEST_F(LibraryNumbersTest, LibraryNumberInputsTakeTheResult) {
  auto* f = TFloatElement::CreateNamed("f", -M_PI / 2);
  script.data->SetNextElement(f);
  EXPECT_EQ(Line({"Angle22PI", {}, ""}, "f"), FloatToStr(3 * M_PI / 2));
  EXPECT_DOUBLE_EQ(f->GetAsFloat(), 3 * M_PI / 2);
  // With a float input the first position is the digit.
  f->SetAsFloat(2.345);
  EXPECT_EQ(Line({"RoundTo", {"-1"}, ""}, "f"), "2.3");
  EXPECT_DOUBLE_EQ(f->GetAsFloat(), 2.3);
  // An infinite input yields "0" but is not written back, and it accounts for the only message
  // shown in the whole test.
  f->SetAsFloat(std::numeric_limits<double>::infinity());
  EXPECT_EQ(Direct({"RoundTo", {"-1"}, ""}, f), "0");
  EXPECT_TRUE(std::isinf(f->GetAsFloat()));
  EXPECT_EQ(services.ui.Texts().size(), 1u);
}

TEST_F(LibraryNumbersTest, LibraryIncWrapsAt32Bits) {
  struct Row {
    int32_t start;
    const char* inc;
    int32_t expected;
  };
  // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
  // One step past either end comes out at the other.
  const Row rows[] = {{1, "2", 3},
                      {2147483647, "1", -2147483647 - 1},
                      {-2147483647 - 1, "-1", 2147483647},
                      {5, "-7", -2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.inc);
    auto* i = new TIntegerElement();
    i->SetName("i");
    i->SetAsInteger(row.start);
    script.data->SetNextElement(i);
    Line({"Inc", {row.inc}, ""}, "i");
    EXPECT_EQ(i->GetAsInteger(), row.expected);
    // Freed so that the name "i" means only the next row's element.
    script.data->FreeElement(i);
  }
  // Only the first position has a name.
  TInc inc;
  EXPECT_EQ(inc.GetArgumentName(0), "IncValue");
  EXPECT_EQ(inc.GetArgumentName(1), "");
}

}  // namespace
}  // namespace sulka::testing
