/*
 * Looks tree species up by short abbreviation, by position or by old number, and works out a
 * thinning percentage from them. One ordered table is the base: look-ups scan it from the top and
 * give 1-based positions, which the percentage rules also use as species ranges. An abbreviation
 * is normalised to three upper-case characters before it is compared. The percentage comes from a
 * replaceable look-up function, kept as process-wide state, and is then adjusted for species with
 * a small share.
 */
#include "forestdata/inventory/kev98/dreviny.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/base/exceptions.h"
#include "platform/ui.h"
#include "forestdata/codelists/tables/yieldtables.h"
#include "tables/dataset.h"

namespace sulka {

namespace {

// The reference lets SetKevThinningTable replace the function held here; until then LookupTable3D
// serves.
KevThinningTable& ThinningTable() {
  static KevThinningTable table = &LookupTable3D;
  return table;
}

// The normalisation without its message: look-ups must not talk.
std::string Normalized(std::string_view text) {
  // Blanks are dropped wherever they stand and two letters get one back at the end, so "s m"
  // becomes "SM ". A result of one letter or none stays short and matches no table row.
  std::string out;
  for (char c : text) {
    if (out.size() >= 3) break;
    if (c == ' ') continue;
    VelkePismeno(c);
    out.push_back(c);
  }
  if (out.size() == 2) out.push_back(' ');
  return out;
}

// The first three characters (code points) of a text.
std::string_view FirstThree(std::string_view text) {
  // Continuation bytes of UTF-8 go with their lead byte, so the cut never splits a character.
  size_t at = 0;
  for (int n = 0; n < 3 && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

int Find(std::string_view abbreviation) {
  // The cut comes before the blanks are dropped: "s mp" is looked up as "SM ", though
  // NormalizujZkratkuDreviny turns it into "SMP".
  const std::string key = Normalized(FirstThree(abbreviation));
  const auto& table = KevSpeciesTable();
  for (int i = 0; i < kKevSpeciesCount; ++i)
    if (table[size_t(i)].Abbreviation == key) return i + 1;
  return kKevSpeciesNotFound;
}

bool In(int i, std::initializer_list<std::pair<int, int>> ranges) {
  for (const auto& [from, to] : ranges)
    if (i >= from && i <= to) return true;
  return false;
}

}  // namespace

const std::array<KevSpecies, kKevSpeciesCount>& KevSpeciesTable() {
  // The order of rows matters: SpoctiN_ProcentoTV names species by position, so a row inserted or
  // moved shifts its ranges. Two-letter abbreviations carry a trailing blank to equal the
  // normalised key.
  static const std::array<KevSpecies, kKevSpeciesCount> table = {{
      {"SM ", 0, 1},
      {"SMP", 0, 2},
      {"SMC", 0, 3},
      {"SMS", 0, 4},
      {"SMO", 0, 5},
      {"SME", 0, 6},
      {"SMX", 0, 9},
      {"JD ", 3, 10},
      {"JDO", 3, 11},
      {"JDJ", 3, 12},
      {"JDK", 3, 13},
      {"JDV", 3, 14},
      {"JDX", 3, 16},
      {"DG ", 12, 18},
      {"BO ", 1, 20},
      {"BOC", 1, 21},
      {"BKS", 1, 22},
      {"VJ ", 1, 23},
      {"LMB", 1, 24},
      {"BOP", 1, 25},
      {"BOX", 1, 27},
      {"KOS", 13, 28},
      {"BL ", 1, 29},
      {"MD ", 2, 30},
      {"MDX", 2, 31},
      {"TS ", 13, 33},
      {"JAL", 13, 35},
      {"JX ", 13, 39},
      {"DB ", 4, 40},
      {"DBS", 4, 41},
      {"DBZ", 4, 42},
      {"DBC", 4, 43},
      {"DBP", 4, 44},
      {"DBB", 4, 45},
      {"DBX", 4, 47},
      {"CER", 4, 48},
      {"BK ", 5, 50},
      {"HB ", 10, 51},
      {"JV ", 5, 52},
      {"KL ", 5, 53},
      {"BB ", 5, 54},
      {"JVJ", 5, 55},
      {"JVX", 5, 56},
      {"JS ", 6, 57},
      {"JSA", 6, 58},
      {"JSU", 6, 59},
      {"JL ", 4, 60},
      {"JLH", 4, 61},
      {"JLV", 4, 62},
      {"AK ", 11, 63},
      {"BR ", 7, 64},
      {"BRP", 7, 65},
      {"JR ", 7, 66},
      {"BRK", 7, 67},
      {"MK ", 7, 68},
      {"OR ", 4, 70},
      {"ORC", 4, 71},
      {"PL ", 4, 72},
      {"TR ", 5, 74},
      {"STR", 5, 75},
      {"HR ", 5, 76},
      {"JB ", 5, 77},
      {"LTX", 5, 79},
      {"LP ", 5, 80},
      {"LPV", 5, 81},
      {"LPS", 5, 82},
      {"OL ", 8, 83},
      {"OLS", 8, 84},
      {"OLZ", 8, 85},
      {"OS ", 9, 86},
      {"TP ", 9, 87},
      {"TPC", 9, 88},
      {"TPX", 9, 89},
      {"TPS", 9, 90},
      {"JIV", 9, 91},
      {"VR ", 9, 92},
      {"KS ", 5, 93},
      {"KJ ", 13, 94},
      {"PJ ", 9, 95},
      {"LMX", 9, 97},
      {"KR ", 13, 98},
      {"SOU", 0, 99},
  }};
  return table;
}

void VelkePismeno(char& c) {
  // Only ASCII letters change; bytes of accented characters pass through as they are.
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}

std::string VelkymiPismeny(std::string_view text) {
  std::string out(text);
  for (char& c : out) VelkePismeno(c);
  return out;
}

void NormalizujZkratkuDreviny(std::string& abbreviation) {
  abbreviation = Normalized(abbreviation);
  // The shortened text is already stored in the argument when the message appears.
  if (abbreviation.size() < 3) Report("Chybné zadání dřeviny", MsgKind::Error);
}

int IndexDreviny(std::string_view abbreviation) { return Find(abbreviation); }

int SkupinaDreviny(std::string_view abbreviation) {
  const int i = Find(abbreviation);
  // Find gives no position below 1, so this one bound suffices, provided the not-found value lies
  // above the count.
  return i <= kKevSpeciesCount ? KevSpeciesTable()[size_t(i - 1)].Group : kKevNoSpeciesGroup;
}

int StaryKodDreviny(int index) {
  return index >= 1 && index <= kKevSpeciesCount ? KevSpeciesTable()[size_t(index - 1)].OldNumber : 0;
}

int IndexZeStarehoKodu(int oldNumber) {
  // Number 0 gives position 0, apart from an unknown number such as 7, which gives
  // kKevSpeciesNotFound.
  if (oldNumber == 0) return 0;
  for (int i = 1; i <= kKevSpeciesCount; ++i)
    if (KevSpeciesTable()[size_t(i - 1)].OldNumber == oldNumber) return i;
  return kKevSpeciesNotFound;
}

std::string ZkratkaZeStarehoKodu(int oldNumber) {
  const int i = IndexZeStarehoKodu(oldNumber);
  if (i >= 1 && i <= kKevSpeciesCount) return std::string(KevSpeciesTable()[size_t(i - 1)].Abbreviation);
  return "   ";
}

void SetKevThinningTable(KevThinningTable table) { ThinningTable() = table; }
KevThinningTable GetKevThinningTable() { return ThinningTable(); }

int SpoctiN_ProcentoTV(std::string_view species, int stocking, int age, int share, int remainder, int siteIndex,
                       char siteLetter, bool spare) {
  const int g = SkupinaDreviny(species);
  // k picks the part of the look-up table. Groups 0, 3 and 12 are decided by the site index (23
  // gives 1, 24 gives 2), or by the site letter when the index is 0.
  int k = 0;
  if (g == 1 || g == 2) k = 3;
  else if (g == 4 || g == 11) k = 5;
  else if (g >= 5 && g <= 10) k = 4;
  else if (g == 13 || g == 14) k = 0;
  else if (siteIndex != 0) k = siteIndex < 24 ? 1 : 2;
  else k = std::string_view("BDGHLOPQRSTV").find(siteLetter) != std::string_view::npos ? 2 : 1;
  // With k 0 this value stands and the look-up function isn't needed, but the small-share rules
  // below still apply to it.
  int p = 99;
  if (k != 0) {
    const KevThinningTable table = ThinningTable();
    if (!table) throw Exception("Procento výchovného zásahu nelze spočítat: tabulka probírek není k dispozici.");
    // Interpolates between decades: age 47 gives d 3 and f 7, so column 3 weighs 3 and column 4
    // weighs 7. Ages from 110 take column 10 alone, ages under 20 column 1 alone.
    int d = age / 10 - 1;
    int f = age % 10;
    const int z = std::min(stocking, 10);
    if (d > 9) d = 9, f = 10;
    if (d < 1) d = 1, f = 0;
    const int64_t n = int64_t(table(k, z, d)) * (10 - f) + int64_t(table(k, z, d + 1)) * f;
    // n / 10, exact halves to the even integer.
    int64_t q = n / 10;
    // Values 12 and 15 at age 47 sum to 141 and give 14. A sum of 145 also gives 14, while 155
    // gives 16.
    const int64_t r = n % 10;
    if (r > 5 || (r == 5 && (q % 2) != 0)) ++q;
    if (r < -5 || (r == -5 && (q % 2) != 0)) --q;
    p = int(q);
  }
  // A share of exactly 25 or a remainder of exactly 75 leaves the percentage alone.
  if (p > 0 && share < 25 && remainder > 75) {
    const int i = IndexDreviny(species);
    if (In(i, {{1, 16}, {18, 21}, {23, 25}, {28, 28}, {56, 57}})) {
      // Integer division drops the fraction, so 20 becomes 6 and 2 becomes 0.
      if (spare) p /= 3;
    } else if (In(i, {{29, 49}, {63, 69}, {71, 72}})) {
      if (spare) p /= 2;
    } else if (In(i, {{50, 55}, {59, 62}, {70, 70}, {75, 76}})) {
      // Doubling doesn't depend on spare; 60 becomes 120 and is capped at 100 below.
      p *= 2;
    }
    if (p > 100) p = 100;
  }
  return p;
}

// The open state is tested first, so a closed dataset isn't asked for its record count.
bool JePrazdnaNeboZavrena(const Dataset& dataset) { return !dataset.Active() || dataset.RecordCount() == 0; }

double ZaokrouhliNaSetiny(double value) { return std::nearbyint(value * 100.0) / 100.0; }

}  // namespace sulka
