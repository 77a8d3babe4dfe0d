#pragma once
// The table engine's type of a Paradox field type code (pxlib's pxf…
// constants), for the two places that read Paradox headers: the store and
// the whole-file reader; the byte order of the files' heads.

#include <cstdint>

#include "tables/fielddefs.h"

namespace sulka {

FieldType ParadoxFieldType(char pxType);

// Heads of table, index and memo files hold their numbers little-endian.
inline uint32_t GetLE(const void* at, int n) {
  const auto* p = static_cast<const unsigned char*>(at);
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

inline void PutLE(void* at, int n, uint64_t v) {
  auto* p = static_cast<unsigned char*>(at);
  for (int i = 0; i < n; ++i, v >>= 8) p[i] = static_cast<unsigned char>(v & 0xFF);
}

}  // namespace sulka
