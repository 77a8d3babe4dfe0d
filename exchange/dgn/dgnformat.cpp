/*
 * Turns raw fields of a design file into native values, and maps its colour, font and element
 * numbers through fixed tables. The number functions take bare pointers and check no length, so
 * the caller must make sure of the bytes first. The lookups accept every integer: one without an
 * entry gets a default. FontOf and HeightDivisor work as a pair, the second taking the font number
 * the first returns.
 */
#include "exchange/dgn/dgnformat.h"

#include <cmath>
#include <cstring>

#include "geometry/geomath.h"

namespace sulka::dgn {

using namespace GeoMath;

double DFloat(const uint8_t* p) {
  const uint64_t w0 = Word(p), w1 = Word(p + 2), w2 = Word(p + 4), w3 = Word(p + 6);
  const uint64_t sign = w0 & 0x8000u;
  uint64_t v = ((w0 & 0x7FFFu) << 48) | (w1 << 32) | (w2 << 16) | w3;
  v >>= 3;
  uint64_t msw = v >> 48;
  // The exponent now lies in bits 4 to 11 of this top word, and adding 0x37E (894 = 1023 - 129) to
  // it changes the bias. For 1.0 the first word 0x4080 becomes 0x0810 after the shift and 0x3FF0
  // here. A stored zero has to skip this, or it would become 2^-129.
  if (msw != 0) {
    msw += 0x37E0u;
    v = (v & 0xFFFFFFFFFFFFull) | (msw << 48);
  }
  v |= sign << 48;
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}

void PutDFloat(double value, uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, &value, sizeof v);
  const uint64_t sign = (v >> 48) & 0x8000u;
  v &= 0x7FFFFFFFFFFFFFFFull;
  uint64_t msw = v >> 48;
  if (msw < 0x37E0u + 0x10u) {
    v = 0;  // below the smallest D-float: zero
  } else {
    // Takes the bias off again: 1.0 goes from 0x3FF0 to 0x0810 and, shifted, to 0x4080. Without
    // the cap below, the shift would push exponent bits into the sign.
    msw -= 0x37E0u;
    if (msw > 0x0FFFu) msw = 0x0FFFu;  // beyond the largest: the largest exponent
    v = ((v & 0xFFFFFFFFFFFFull) | (msw << 48)) << 3;
  }
  const uint16_t words[4] = {uint16_t((v >> 48) | sign), uint16_t(v >> 32), uint16_t(v >> 16), uint16_t(v)};
  for (int i = 0; i < 4; ++i) {
    p[2 * i] = uint8_t(words[i] & 0xFF);
    p[2 * i + 1] = uint8_t(words[i] >> 8);
  }
}

double AngleRadians(int32_t value) { return DegToRad(value / 360000.0); }

std::string Radix50(uint16_t w) {
  auto ch = [](int code) -> char {
    if (code == 0) return ' ';
    if (code >= 1 && code <= 26) return char('A' + code - 1);
    if (code == 27) return '$';
    if (code == 28) return '.';
    if (code >= 30 && code <= 39) return char('0' + code - 30);
    return ' ';
  };
  std::string s;
  // Three base-40 digits, the highest first: 1683 = 1 * 1600 + 2 * 40 + 3 gives "ABC". Words from
  // 64000 up have 40 as first digit, which comes out as a blank.
  s += ch(w / 1600);
  s += ch((w % 1600) / 40);
  s += ch(w % 40);
  return s;
}

namespace {
// Sixteen entries a row, DGN colour index to palette colour code.
constexpr uint8_t kColours[256] = {
    15, 8, 2, 11, 14, 12, 6, 10, 13, 0, 11, 14, 9, 5, 0, 10,   // 0
    15, 8, 2, 11, 14, 12, 6, 10, 15, 8, 9, 11, 14, 12, 6, 10,  // 16
    15, 8, 2, 11, 14, 12, 6, 10, 15, 8, 9, 11, 14, 12, 6, 10,  // 32
    0, 8, 2, 11, 14, 12, 6, 10, 0, 8, 9, 11, 14, 12, 6, 10,    // 48
    0, 8, 2, 11, 14, 5, 6, 10, 0, 8, 9, 11, 14, 5, 6, 10,      // 64
    0, 8, 2, 11, 14, 5, 6, 10, 0, 8, 9, 11, 14, 5, 6, 10,      // 80
    0, 8, 2, 11, 14, 5, 6, 10, 0, 8, 9, 11, 14, 5, 6, 10,      // 96
    7, 8, 2, 11, 14, 5, 6, 10, 7, 8, 9, 11, 14, 5, 6, 10,      // 112
    7, 8, 2, 11, 14, 5, 6, 10, 7, 8, 9, 11, 14, 5, 6, 10,      // 128
    7, 5, 2, 11, 14, 5, 6, 10, 7, 5, 9, 11, 14, 5, 6, 10,      // 144
    13, 5, 2, 11, 14, 5, 6, 10, 13, 5, 9, 11, 14, 5, 6, 10,    // 160
    13, 5, 2, 11, 14, 5, 14, 10, 13, 5, 9, 11, 14, 5, 14, 10,  // 176
    13, 5, 2, 11, 14, 5, 14, 10, 13, 5, 9, 11, 14, 5, 14, 10,  // 192
    13, 5, 2, 11, 14, 5, 14, 10, 13, 5, 9, 11, 14, 5, 14, 10,  // 208
    13, 5, 2, 11, 14, 5, 14, 10, 13, 5, 9, 11, 14, 5, 14, 10,  // 224
    13, 5, 2, 11, 14, 5, 14, 10, 13, 5, 9, 11, 14, 5, 0, 0,    // 240
};
}  // namespace

int ColourCode(int index) { return index >= 0 && index < 256 ? kColours[index] : 0; }

FontInfo FontOf(int dgnFont) {
  switch (dgnFont) {
    case 1:
    case 3:
    case 32: return {8, 0};
    case 2: return {4, 0};
    case 7: return {9, 0};
    case 23: return {8, 8};
    case 30: return {5, -15};
    case 31: return {5, 15};
    case 42: return {1, 0};
    case 43: return {6, 0};
    default: return {5, 0};
  }
}

double HeightDivisor(int mavelFont) {
  // Font 5, the default of FontOf, has no case of its own and takes 6.
  switch (mavelFont) {
    case 1: return 53;
    case 4:
    case 8: return 20;
    case 6: return 25;
    case 9: return 40;
    default: return 6;
  }
}

const char* ElementName(int type) {
  switch (type) {
    case kCellLibrary: return "CELL_LIB_ELM";
    case kCellHeader: return "CELL_HEADER_ELM";
    case kLine: return "LINE_ELM";
    case kLineString:
    case kShape:
    case kCurve: return "LINE_STRING_ELM";
    case kTextNode: return "TEXT_NODE_ELM";
    case kTcb: return "DGNFIL_HEADER_ELM";
    case kEllipse: return "ELLIPSE_ELM";
    case kArc: return "ARC_ELM";
    case kText: return "TEXT_ELM";
    case kSharedCellDefinition: return "SHAREDCELL_DEF_ELM";
    case kSharedCell: return "SHARED_CELL_ELM";
    case kMicroStation: return "MICROSTATION_ELM";
    default: return "Neznámý element";
  }
}

bool IsVersion8(std::span<const uint8_t> head) {
  // The size is tested first, so a file shorter than four bytes is simply not version 8.
  return head.size() >= 4 && head[0] == 0xD0 && head[1] == 0xCF && head[2] == 0x11 && head[3] == 0xE0;
}

}  // namespace sulka::dgn
