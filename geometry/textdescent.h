#pragma once
// What a drawing surface may tell of its font beside the cell height: the
// part of the cell below the base line. Surfaces that know it (the Qt
// surface) offer it; the others leave the caller to its own rule.

#include <cstdint>
#include <string_view>

namespace sulka {

class ITextDescent {
 public:
  virtual ~ITextDescent() = default;
  // In pixels, for the surface's current font.
  virtual int32_t TextDescent(std::string_view text) = 0;
};

}  // namespace sulka
