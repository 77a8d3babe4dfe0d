#pragma once
// Map values carried into the records of one inventory compartment, and
// the overlay sums they and the nature-protection and parcel-area
// transfers read.
//
// An overlay piece is the intersection of a map feature with a feature of
// another layer: a TOverlayGeometryElement holding the map feature (so it
// is one of the feature's owners) and the other feature as its second
// source A2. Pieces kept in the container "OVERLAY" come from the
// forest-type layer or a protected-area layer, pieces in "OverlayPAR" from
// the cadastral parcels. A piece counts only when both its sources are set.
// Areas are in hectares.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "forestdata/inventory/transfer/lookups.h"

namespace sulka {

class TElement;
class TOddeleni;
class TOznaceniPorSkupinyHlaskaChybyMN;

// --- overlay sums -----------------------------------------------------------

struct TPoleOvrlPolozka {
  std::string Text;
  double Plocha = 0;
};

// The areas of the distinct keys, in the order the keys were first met.
// Grows as needed: a feature may meet any number of distinct values.
struct TPoleOvrl {
  std::vector<TPoleOvrlPolozka> Pole;
  int32_t Pocet() const { return static_cast<int32_t>(Pole.size()); }
  // Entry i, counted from 1.
  const TPoleOvrlPolozka& Polozka(int32_t i) const { return Pole.at(static_cast<size_t>(i - 1)); }
  void Clear() { Pole.clear(); }
  // The area added to the key's entry, a new entry appended for a new key.
  void Pridej(std::string_view key, double plocha);
};

struct TPoleOvrlParCisParPodlPolozka {
  std::string ParCis;
  std::string ParPodl;
  int32_t Kultura = 0;
  double Plocha = 0;
};

// The areas per parcel (number and sub-number), with the parcel's culture.
struct TPoleOvrlParCisParPodl {
  std::vector<TPoleOvrlParCisParPodlPolozka> Pole;
  int32_t Pocet() const { return static_cast<int32_t>(Pole.size()); }
  const TPoleOvrlParCisParPodlPolozka& Polozka(int32_t i) const { return Pole.at(static_cast<size_t>(i - 1)); }
  void Clear() { Pole.clear(); }
};

// The container names of the two overlays (compared with case).
inline constexpr std::string_view kOverlayContainer = "OVERLAY";
inline constexpr std::string_view kOverlayParContainer = "OverlayPAR";

// Per "OVERLAY" piece of the feature: the key is the property of the
// piece's second source.
void SumOverlayByA2(TElement* feature, std::string_view property, TPoleOvrl& out);
// The same keyed by the piece's own property ("A2_..." names read the
// second source through the piece).
void SumOverlayByProperty(TElement* feature, std::string_view property, TPoleOvrl& out);
// Per "OverlayPAR" piece: the key is the culture (decimal) of the parcel
// owning the piece's second source; pieces without a parcel do not count.
void SumOverlayParByKultura(TElement* feature, TPoleOvrl& out);
// Per "OverlayPAR" piece: one entry per parcel number and sub-number.
void SumOverlayParByParcela(TElement* feature, TPoleOvrlParCisParPodl& out);
// Largest area first; equal areas keep their order.
void SortPoleOvrl(TPoleOvrl& pole);
void SortedOverlayByA2(TElement* feature, std::string_view property, TPoleOvrl& out);
void SortedOverlayByProperty(TElement* feature, std::string_view property, TPoleOvrl& out);
// The key of the largest area of SumOverlayByA2 (the earlier one of equal
// areas), one protocol line per entry ("key  0.00"). False, and the value
// empty, when the feature has no counting piece.
bool DominantOverlayValue(TElement* feature, std::string_view property, std::string& value,
                          const TransferLines& protocol);
// The same over the parcels' cultures.
bool DominantKultura(TElement* feature, std::string& value, const TransferLines& protocol);
// The area parts of the feature's geometries: a multi-area's members, one
// for each other area; lines and points none.
int32_t CountSkupinaParts(TElement* feature);

// --- the transfer of one compartment ------------------------------------------

// What the transfer-choice dialog says beside the chosen values.
struct TransferChoices {
  // The organisation-level choice; its first non-blank character (1, 2 or
  // 3) is the level the district code goes to.
  std::string OrgUroven = "2 - revír";
  // The map property whose value becomes the kind of unstocked land, other
  // land and other areas.
  std::string DruhProperty = "BLABLABLA";
  // The object model holding the map; nil takes the running world's.
  TElement* ObjectModel = nullptr;
};

// Creates the unstocked land, other land and other areas that the map
// compartment's stands hold and the compartment lacks, with a protocol line
// for each map feature.
void AddMissingNeporostni(TOddeleni& oddeleni, TElement* gisOddeleni, const TransferLines& protocol);

// Copies the map values of the program's transfer set into the records of
// the compartment; nothing else of the records changes. A value the map
// does not give yet (no overlay pieces, no parcel link, areas not levelled,
// an attribute the layer lacks: an empty text or 0) leaves the record's
// value as it was. Elements without a map feature go into the error set
// (number 1), notes that would outgrow their 255-character column too
// (number 2).
void TransferOddeleni(TOddeleni& oddeleni, TOznaceniPorSkupinyHlaskaChybyMN& errors, const TransferLines& protocol,
                      const TransferLines& status, const TransferChoices& choices = {});

}  // namespace sulka
