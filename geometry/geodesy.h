#pragma once
// Conversions between WGS84 geographic coordinates and S-JTSK grid
// coordinates, for the coordinate monitor and GPS work.
//
// Angles at this interface are decimal degrees. Grid points are positive
// S-JTSK metres (Y growing to the west, X to the south), not model
// coordinates: the S-JTSK coordinate system negates them for the model.

#include <cstdint>
#include <string>

namespace sulka {

// An S-JTSK grid point: Y first, then X, metres.
struct TJTSKPoint {
  double Y = 0;
  double X = 0;
};

// Latitude in [40, 60] and longitude in [5, 25] (bounds included) convert
// in closed form at ellipsoidal height 0: 7-parameter datum shift to Bessel
// and the Krovak projection. Outside that window, or when a step fails, the
// point is (0, 0) and the answer false.
bool WGS84ToSJTSK(TJTSKPoint& point, double latitude, double longitude);

// The inverse, found by a shrinking search around 49 N 14 E with the
// forward conversion (88 forward conversions, no more). False for (0, 0),
// and false when the search ends farther than its last step from the
// target, i.e. for points it cannot reach; latitude and longitude then hold
// where it ended.
bool SJTSKToWGS84(const TJTSKPoint& point, double& latitude, double& longitude);

// Mode 0: degrees and minutes to thousandths ("49° 30,000'"); mode 1:
// degrees, minutes and seconds to tenths ("14° 15' 0,0''"). The decimal
// separator is the program's. Other modes leave the text as it was.
void FormatDegrees(uint8_t mode, std::string& text, double degrees);

// Euclidean distance of two grid points; below 0.0001 it is exactly 0.
double PlanarDistance(const TJTSKPoint& a, const TJTSKPoint& b);

}  // namespace sulka
