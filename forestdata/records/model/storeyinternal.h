#pragma once
// Small helpers the storey's values and recomputations share; not for use
// outside the record model.

#include <string_view>
#include <vector>

namespace sulka {

class TEtaz;
class TDrevina;
class TZalesneni;
class TLesniPrvek;

namespace storey {

// The storey's rows in collection order.
std::vector<TDrevina*> SpeciesRows(TEtaz* e);
std::vector<TZalesneni*> AfforestationRows(TEtaz* e);
// To hundredths, a half to the even neighbour.
double RoundTo2(double x);
// Field colour tests: blue is entered by the user; not blue is one of the
// colours a loader or a computation sets. A record without field colours is
// neither.
bool IsBlue(TLesniPrvek* r, std::string_view field);
bool IsNotBlue(TLesniPrvek* r, std::string_view field);

}  // namespace storey
}  // namespace sulka
