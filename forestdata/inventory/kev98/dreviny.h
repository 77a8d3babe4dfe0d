#pragma once
// The built-in table of 82 tree species (abbreviation, species group, the
// number in the old numbered species code) and the small routines built on
// it, with two helpers of the Kev readers and data modules.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sulka {

class Dataset;

struct KevSpecies {
  std::string_view Abbreviation;  // 3 characters; two-letter ones end with a blank ("SM ")
  int Group = 0;                  // 0 to 13
  int OldNumber = 0;
};

inline constexpr int kKevSpeciesCount = 82;
inline constexpr int kKevSpeciesNotFound = 83;  // the index of a species not in the table
inline constexpr int kKevNoSpeciesGroup = 14;   // the group of a species not in the table

// Rows 1 to 82 at [0] to [81].
const std::array<KevSpecies, kKevSpeciesCount>& KevSpeciesTable();

// Blanks dropped, "a" to "z" upper-cased, at most 3 characters kept; two
// characters get a trailing blank. Fewer than 3 characters in the result
// is a bad entry: "Chybné zadání dřeviny" is reported and the text keeps
// what it has.
void NormalizujZkratkuDreviny(std::string& abbreviation);
// 1 to 82 for a species of the table (its first 3 characters normalised,
// silently), else 83.
int IndexDreviny(std::string_view abbreviation);
// Its species group, 14 when it is not in the table.
int SkupinaDreviny(std::string_view abbreviation);
// The old species number of an index 1 to 82; 0 for any other index.
int StaryKodDreviny(int index);
// The first index 1 to 82 with that old number; 0 for 0; 83 when none has it.
int IndexZeStarehoKodu(int oldNumber);
// The 3-character abbreviation with that old number, or three blanks.
std::string ZkratkaZeStarehoKodu(int oldNumber);

void VelkePismeno(char& c);
std::string VelkymiPismeny(std::string_view text);

// The thinning table T(kind, stocking, decade) the percentage is read from:
// kinds 1 to 5, stocking in tenths, decades of age 1 to 9 (above 9 read as
// 9). The built-in table of the forestry knowledge unless a test installs
// another.
using KevThinningTable = int32_t (*)(int32_t kind, int32_t stocking, int32_t decade);
void SetKevThinningTable(KevThinningTable table);
KevThinningTable GetKevThinningTable();

// The thinning percentage of a species of a storey. Raises Exception when
// no thinning table is installed and the species needs one.
int SpoctiN_ProcentoTV(std::string_view species, int stocking, int age, int share, int remainder, int siteIndex,
                       char siteLetter, bool spareValuableAdmixtures);

// True when the dataset is closed or has no rows.
bool JePrazdnaNeboZavrena(const Dataset& dataset);
// Rounded to hundredths, exact halves to the even hundredth.
double ZaokrouhliNaSetiny(double value);

}  // namespace sulka
