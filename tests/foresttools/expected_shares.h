#pragma once
// The levelling computed in whole units (hundredths of a hectare), free of
// floating-point rounding, for the tests that compare the tools with it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sulka::testing {

// a / b rounded to the nearest whole number, halves away from zero (b > 0).
inline int64_t DivRound(int64_t a, int64_t b) { return a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b)); }

// The shares of v hundredths over areas of the given square metres: each in
// proportion, rounded; the rest spread in proportion over the six largest
// (the first of equal ones in front), what is left of it to the largest.
inline std::vector<int64_t> ExpectedShares(int64_t v, const std::vector<int64_t>& areas) {
  int64_t sum = 0;
  for (int64_t a : areas) sum += a;
  std::vector<int64_t> shares;
  int64_t f = 0;
  for (int64_t a : areas) {
    shares.push_back(DivRound(a * v, sum));
    f += shares.back();
  }
  const int64_t r = v - f;
  if (r == 0) return shares;
  std::vector<size_t> order(areas.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return areas[x] > areas[y]; });
  order.resize(std::min<size_t>(order.size(), 6));
  int64_t t = 0;
  for (size_t i : order) t += areas[i];
  int64_t rest = r;
  for (size_t i : order) {
    const int64_t d = DivRound(areas[i] * r, t);
    shares[i] += d;
    rest -= d;
  }
  shares[order.front()] += rest;
  return shares;
}

}  // namespace sulka::testing
