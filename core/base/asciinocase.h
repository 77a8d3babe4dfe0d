#pragma once
// Hash and equality of names with ASCII case ignored, for look-ups by a
// name as it is spelled, without upper-casing it first.

#include <cstddef>
#include <string_view>

namespace sulka {

// The length and up to three characters at either end: that tells the few
// names of a column set apart well enough, and names that share a hash are
// compared whole anyway.
struct AsciiNoCaseHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept {
    const size_t n = s.size();
    size_t h = 1469598103934665603ull ^ n;
    auto mix = [&](size_t i) { h = (h ^ static_cast<unsigned char>(Upper(s[i]))) * 1099511628211ull; };
    if (n <= 6) {
      for (size_t i = 0; i < n; ++i) mix(i);
    } else {
      for (size_t i = 0; i < 3; ++i) mix(i);
      for (size_t i = n - 3; i < n; ++i) mix(i);
    }
    return h;
  }
  static char Upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }
};

struct AsciiNoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (AsciiNoCaseHash::Upper(a[i]) != AsciiNoCaseHash::Upper(b[i])) return false;
    return true;
  }
};

}  // namespace sulka
