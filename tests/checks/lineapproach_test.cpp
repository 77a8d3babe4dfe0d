/*
 * Checks the search for places where two lines come closer than a tolerance. The plain comparison
 * is the yardstick: small pairs fix its fault texts and their order, and the indexed comparison
 * must then give the same faults, with its trees built or left empty. Random lines repeat this on
 * a larger scale. Each way is also run with a stop at the first fault, which must be the one that
 * heads the full list.
 */
#include "checks/framework/lineapproach.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace sulka::approach {
namespace {

using Line = std::vector<TPointRec>;

std::vector<Fault> Plain(const Line& a, const Line& b, const Settings& s, bool first = false) {
  std::vector<Fault> out;
  ComparePlain(a, b, s, first, out);
  return out;
}

// With trees false the two indexes are passed unbuilt, and the comparison must still find the same
// faults.
std::vector<Fault> Indexed(const Line& a, const Line& b, const Settings& s, bool trees, bool first = false) {
  std::vector<Fault> out;
  SegmentIndex ia, ib;
  if (trees) {
    ia.Build(a);
    ib.Build(b);
  }
  CompareIndexed(a, ia, b, ib, s, first, out);
  return out;
}

std::vector<std::string> Texts(const std::vector<Fault>& faults) {
  std::vector<std::string> t;
  for (const Fault& f : faults) t.push_back(FaultText(f));
  return t;
}

// Distances are written in the user's locale (a decimal comma here).
struct PairCase {
  const char* name;
  Line a;
  Line b;
  // Filled by position: the tolerance, whether touching ends count, and whether the vertices next
  // to a shared end are compared.
  Settings s;
  std::vector<std::string> texts;
};

// Two lines meeting at (10, 0) give nothing by default and "BB 0" once ends count. In the case
// with a vertex near a segment, (5, 0.3) lies 0.3 below the line at y = 0.6 and gives "BL 0,3",
// while the ends, 0.6 away, are outside the tolerance of 0.5.
TEST(LineApproach, SmallPairs) {
  const std::vector<PairCase> cases = {
      {"end to end", {{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {0.5, false, false}, {}},
      {"end to end with Ends", {{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {0.5, true, false}, {"BB 0"}},
      {"end to end, neighbourhood vertex kept out",
       {{0, 0}, {9.8, 0}, {10, 0}},
       {{10, 0}, {10.1, 0.1}, {20, 0}},
       {0.5, false, false},
       {}},
      {"end to end, neighbourhood compared",
       {{0, 0}, {9.8, 0}, {10, 0}},
       {{10, 0}, {10, 0.3}, {20, 0.3}},
       {0.5, false, true},
       {"BB 0,199999999999999", "BB 0,360555127546399", "BB 0,3", "BL 0,199999999999999", "LB 0,3", "BL 0,3"}},
      {"crossing mid-segment", {{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}, {0.5, false, false}, {"LL"}},
      {"vertex near a segment", {{0, 0}, {5, 0.3}, {10, 0}}, {{0, 0.6}, {10, 0.6}}, {0.5, false, false}, {"BL 0,3"}},
      {"far apart", {{0, 0}, {10, 0}}, {{0, 5}, {10, 5}}, {0.5, false, false}, {}},
      {"collinear overlap", {{0, 0}, {10, 0}}, {{5, 0}, {15, 0}}, {0.5, false, false},
       {"LB 0", "ERR", "BL 0"}},
      {"touching at a vertex of B", {{0, -5}, {5, 0}}, {{0, 0}, {5, 0}, {10, 0}}, {0.5, false, false},
       {"BB 0"}},
      {"zero-length segment", {{0, 0}, {0, 0}, {10, 0}}, {{0, 3}, {10, 3}}, {0.5, false, false}, {}},
      {"one vertex", {{0, 0}}, {{0, 0}, {1, 0}}, {0.5, true, false}, {}},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plain = Plain(c.a, c.b, c.s);
    EXPECT_EQ(Texts(plain), c.texts);
    EXPECT_EQ(Texts(Indexed(c.a, c.b, c.s, false)), c.texts);
    EXPECT_EQ(Texts(Indexed(c.a, c.b, c.s, true)), c.texts);
    // Without a full check only the first fault counts.
    const auto first = Plain(c.a, c.b, c.s, true);
    ASSERT_EQ(first.size(), c.texts.empty() ? 0u : 1u);
    if (!first.empty()) {
      EXPECT_EQ(FaultText(first[0]), c.texts[0]);
    }
  }
}

TEST(LineApproach, CrossingLiesWhereTheLinesCross) {
  const auto f = Plain({{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}, {0.5, false, false});
  ASSERT_EQ(f.size(), 1u);
  EXPECT_DOUBLE_EQ(f[0].x, 5);
  EXPECT_DOUBLE_EQ(f[0].y, 5);
}

// The index and the near part must find what every pair finds: random
// wiggly lines, some long, laid over one another at tolerances around
// their vertex spacing, shared ends and exact repeats included.
TEST(LineApproach, IndexedFindsExactlyThePlainFaults) {
  std::mt19937 rng(72);
  std::uniform_real_distribution<double> u(0, 1);
  const auto randomLine = [&](int n, double x0, double y0, double step) {
    Line l;
    double x = x0, y = y0, dir = u(rng) * 6.283;
    for (int k = 0; k < n; ++k) {
      // Rounding to eighths makes exactly equal points likely between the two lines, and eighths
      // are exact in a double. The walk itself goes on from the unrounded position.
      l.push_back({std::round(x * 8) / 8, std::round(y * 8) / 8});
      dir += (u(rng) - 0.5) * 1.5;
      x += std::cos(dir) * step * (0.2 + u(rng));
      y += std::sin(dir) * step * (0.2 + u(rng));
    }
    return l;
  };
  int compared = 0, withFaults = 0;
  for (int round = 0; round < 200; ++round) {
    // Every fourth round gives a long line of 100 to 299 points, the others 2 to 31; the second
    // line is long in every third round, so long and short ones meet in all combinations.
    const int n = round % 4 == 0 ? 100 + static_cast<int>(u(rng) * 200) : 2 + static_cast<int>(u(rng) * 30);
    const int m = round % 3 == 0 ? 100 + static_cast<int>(u(rng) * 200) : 2 + static_cast<int>(u(rng) * 30);
    Line a = randomLine(n, u(rng) * 20, u(rng) * 20, 1);
    Line b = randomLine(m, u(rng) * 20, u(rng) * 20, 1);
    if (round % 5 == 0) b.front() = a.back();
    // Appends a stretch of the first line to the second, for exact repeats. The range stays valid
    // for the shortest line: with n = 2 it runs from 0 to 2, the whole line.
    if (round % 7 == 0) b.insert(b.end(), a.begin() + n / 3, a.begin() + n / 2 + 1);
    // The tolerance is 0.5 or between 0.25 and 1.25, near the step of 0.2 to 1.2 between vertices.
    Settings s{round % 2 ? 0.5 : 0.25 + u(rng), round % 3 == 1, round % 11 == 0};
    for (bool first : {false, true}) {
      const auto plain = Plain(a, b, s, first);
      const auto viaTrees = Indexed(a, b, s, true, first);
      const auto nearOnly = Indexed(a, b, s, false, first);
      // The sizes must agree before the loop below may use one index for all three lists.
      ASSERT_EQ(viaTrees.size(), plain.size()) << "round " << round;
      ASSERT_EQ(nearOnly.size(), plain.size()) << "round " << round;
      for (size_t k = 0; k < plain.size(); ++k) {
        // Faults are compared through their ordering: if neither is less than the other, they
        // count as equal. The coordinates are then checked for exact equality, with no tolerance.
        EXPECT_FALSE(plain[k] < viaTrees[k] || viaTrees[k] < plain[k]);
        EXPECT_EQ(plain[k].x, viaTrees[k].x);
        EXPECT_EQ(plain[k].y, viaTrees[k].y);
        EXPECT_FALSE(plain[k] < nearOnly[k] || nearOnly[k] < plain[k]);
      }
      ++compared;
      if (!plain.empty()) ++withFaults;
    }
  }
  // The random layers must really give faults to compare.
  EXPECT_GT(withFaults, compared / 4);
}

}  // namespace
}  // namespace sulka::approach
