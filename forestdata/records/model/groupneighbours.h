#pragma once
// What the stand group and its area changes take from the storey: its
// afforestation and felling-area setters and its recomputations. Kept behind these few functions so that
// the stand-group code reads the same whichever of them computes from the
// stored fields and whichever from the full record values.

#include <string>
#include <string_view>

namespace sulka {

class TEtaz;

namespace groupneighbours {

// The afforestation area of a storey: the sum of its afforestation rows'
// areas. Setting it spreads the area over the rows by their shares.
double AfforestationArea(TEtaz* e);
void SetAfforestationArea(TEtaz* e, double area);
// The storey's own afforestation area (ZAL_P_KEV): the stored one, or the
// rows' sum when the stored one is a thousandth of a hectare or less.
double StoreyZAL_P_KEV(TEtaz* e);
void SetStoreyZAL_P_KEV(TEtaz* e, double area);
// The storey's afforestation kind (ZAL_DRUH): the first row's kind when the
// stored one is not a positive number and the storey has rows.
std::string StoreyZAL_DRUH(TEtaz* e);
// The regeneration-felling area through the storey's setters.
void SetStoreyTO_P_KEV(TEtaz* e, double area);
void SetStoreyTO_P_ZAL(TEtaz* e, double area);
// Bare land: no age, no species row, afforestation kind "1" or "4".
bool StoreyIsBareLand(TEtaz* e);
// The storey's recomputations after its areas changed: the species'
// regeneration-felling volumes, their thinning values, the whole stock
// (which stays as stored until the storey recomputes it itself).
void RecomputeStoreyDR_TO(TEtaz* e);
void RecomputeStoreyThinning(TEtaz* e);
void RecomputeStoreyStock(TEtaz* e);

}  // namespace groupneighbours
}  // namespace sulka
