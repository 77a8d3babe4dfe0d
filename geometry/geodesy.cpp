#include "geometry/geodesy.h"

#include <cmath>

#include "core/base/strutil.h"

namespace sulka {

namespace {

constexpr double kGeodesyPi = 3.14159265358979323846;
constexpr double kDegToRad = kGeodesyPi / 180.0;
constexpr double kArcSecToRad = kGeodesyPi / (180.0 * 3600.0);

// WGS84.
constexpr double kWgsA = 6378137.0;
constexpr double kWgsE2 = 0.00669437999014132;

// Bessel 1841.
constexpr double kBesselA = 6377397.15508;
constexpr double kBesselBOverA = 0.9966572268184174;
constexpr double kBesselAOverB = 1.003353984791996778;
constexpr double kBesselB = kBesselA * kBesselBOverA;
constexpr double kBesselE2 = 1.0 - kBesselBOverA * kBesselBOverA;
constexpr double kBesselEp2 = kBesselE2 / (1.0 - kBesselE2);

// WGS84 -> S-JTSK datum shift.
constexpr double kShiftScale = 0.999996457;
constexpr double kShiftRx = 4.99821 * kArcSecToRad;
constexpr double kShiftRy = 1.58676 * kArcSecToRad;
constexpr double kShiftRz = 5.2611 * kArcSecToRad;
constexpr double kShiftTx = -570.69;
constexpr double kShiftTy = -85.69;
constexpr double kShiftTz = -462.84;

// The Krovak projection of S-JTSK: latitude of the projection centre, its
// longitude east of Greenwich (42 deg 30' east of Ferro), the latitude of
// the cone's pseudo-pole, the standard parallel on the cone and the scale
// on it.
constexpr double kPhi0 = 49.5 * kDegToRad;
constexpr double kLambda0 = (24.0 + 50.0 / 60.0) * kDegToRad;
constexpr double kPoleLatitude = (59.0 + 42.0 / 60.0 + 42.6969 / 3600.0) * kDegToRad;
constexpr double kS0 = 78.5 * kDegToRad;
constexpr double kK0 = 0.9999;

struct KrovakConstants {
  double e = 0;
  double alpha = 0;
  double k = 0;
  double n = 0;
  double rho0 = 0;
  double cosAd = 0;
  double sinAd = 0;
  double tanS0Term = 0;
};

KrovakConstants MakeKrovak() {
  KrovakConstants c;
  c.e = std::sqrt(kBesselE2);
  const double sinPhi0 = std::sin(kPhi0);
  const double cosPhi0 = std::cos(kPhi0);
  c.alpha = std::sqrt(1.0 + kBesselE2 * std::pow(cosPhi0, 4) / (1.0 - kBesselE2));
  const double u0 = std::asin(sinPhi0 / c.alpha);
  const double g = std::pow((1.0 + c.e * sinPhi0) / (1.0 - c.e * sinPhi0), c.alpha * c.e / 2.0);
  c.k = std::tan(u0 / 2.0 + kGeodesyPi / 4.0) / std::pow(std::tan(kPhi0 / 2.0 + kGeodesyPi / 4.0), c.alpha) * g;
  const double n0 = kBesselA * std::sqrt(1.0 - kBesselE2) / (1.0 - kBesselE2 * sinPhi0 * sinPhi0);
  c.n = std::sin(kS0);
  c.rho0 = kK0 * n0 / std::tan(kS0);
  const double ad = kGeodesyPi / 2.0 - kPoleLatitude;
  c.cosAd = std::cos(ad);
  c.sinAd = std::sin(ad);
  c.tanS0Term = std::pow(std::tan(kS0 / 2.0 + kGeodesyPi / 4.0), c.n);
  return c;
}

const KrovakConstants& Krovak() {
  static const KrovakConstants constants = MakeKrovak();
  return constants;
}

bool Finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// Bessel latitude and longitude (radians) to the grid.
bool KrovakForward(double phi, double lambda, TJTSKPoint& point) {
  const KrovakConstants& c = Krovak();
  const double sinPhi = std::sin(phi);
  const double gPhi = std::pow((1.0 + c.e * sinPhi) / (1.0 - c.e * sinPhi), c.alpha * c.e / 2.0);
  const double u = 2.0 * (std::atan(c.k * std::pow(std::tan(phi / 2.0 + kGeodesyPi / 4.0), c.alpha) / gPhi) - kGeodesyPi / 4.0);
  const double dv = c.alpha * (kLambda0 - lambda);
  const double s = std::asin(c.cosAd * std::sin(u) + c.sinAd * std::cos(u) * std::cos(dv));
  const double d = std::asin(std::cos(u) * std::sin(dv) / std::cos(s));
  const double eps = c.n * d;
  const double rho = c.rho0 * c.tanS0Term / std::pow(std::tan(s / 2.0 + kGeodesyPi / 4.0), c.n);
  point.Y = rho * std::sin(eps);
  point.X = rho * std::cos(eps);
  return Finite(point.Y, point.X);
}

bool Forward(double latitude, double longitude, TJTSKPoint& point) {
  // Geodetic to geocentric on WGS84, height 0.
  const double phi = latitude * kDegToRad;
  const double lambda = longitude * kDegToRad;
  const double sinPhi = std::sin(phi);
  const double n = kWgsA / std::sqrt(1.0 - kWgsE2 * sinPhi * sinPhi);
  const double x = n * std::cos(phi) * std::cos(lambda);
  const double y = n * std::cos(phi) * std::sin(lambda);
  const double z = n * (1.0 - kWgsE2) * sinPhi;

  // Datum shift to Bessel, small-angle rotations.
  const double xb = kShiftScale * (x + kShiftRz * y - kShiftRy * z) + kShiftTx;
  const double yb = kShiftScale * (-kShiftRz * x + y + kShiftRx * z) + kShiftTy;
  const double zb = kShiftScale * (kShiftRy * x - kShiftRx * y + z) + kShiftTz;

  // Geocentric to geodetic on Bessel by Bowring's closed formula.
  const double p = std::sqrt(xb * xb + yb * yb);
  const double theta = std::atan(zb * kBesselAOverB / p);
  const double sinT = std::sin(theta);
  const double cosT = std::cos(theta);
  const double tanPhi = (zb + kBesselEp2 * kBesselB * sinT * sinT * sinT) /
                        (p - kBesselE2 * kBesselA * cosT * cosT * cosT);
  const double phiB = std::atan(tanPhi);
  const double lambdaB = 2.0 * std::atan(yb / (xb + p));
  if (!Finite(phiB, lambdaB)) return false;
  return KrovakForward(phiB, lambdaB, point);
}

}  // namespace

bool WGS84ToSJTSK(TJTSKPoint& point, double latitude, double longitude) {
  point = {};
  if (!(latitude >= 40 && latitude <= 60 && longitude >= 5 && longitude <= 25)) return false;
  TJTSKPoint result;
  if (!Forward(latitude, longitude, result)) return false;
  point = result;
  return true;
}

double PlanarDistance(const TJTSKPoint& a, const TJTSKPoint& b) {
  const double d = std::hypot(a.Y - b.Y, a.X - b.X);
  return d < 0.0001 ? 0.0 : d;
}

bool SJTSKToWGS84(const TJTSKPoint& point, double& latitude, double& longitude) {
  latitude = 0;
  longitude = 0;
  if (point.X == 0 && point.Y == 0) return false;
  constexpr double kUnreached = 1e32;
  double lat = 49;
  double lon = 14;
  double a = 5;
  int counter = 0;
  double lastStep = a;
  do {
    static constexpr int kSign[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    double value[4];
    for (int i = 0; i < 4; ++i) {
      TJTSKPoint q;
      value[i] = WGS84ToSJTSK(q, lat + kSign[i][0] * a, lon + kSign[i][1] * a) ? PlanarDistance(q, point)
                                                                               : kUnreached;
    }
    double best = value[0];
    for (int i = 1; i < 4; ++i) best = std::min(best, value[i]);
    double dLat = 0;
    double dLon = 0;
    for (int i = 0; i < 4; ++i) {
      if (value[i] > best) continue;
      dLat += kSign[i][0] * a / 2;
      dLon += kSign[i][1] * a / 2;
    }
    lat += dLat;
    lon += dLon;
    lastStep = a;
    a *= 0.55;
    counter += 4;
  } while (a >= 1e-5 && counter < 1001);
  latitude = lat;
  longitude = lon;
  if (counter >= 1000) return false;
  // The search always runs its passes out; whether it found the target
  // shows only in how near its end lies. Its last move was half a step on
  // both axes, so a reached target lies within one last step of the end.
  TJTSKPoint reached;
  if (!WGS84ToSJTSK(reached, lat, lon)) return false;
  TJTSKPoint stepAway;
  if (!WGS84ToSJTSK(stepAway, lat + lastStep, lon + lastStep)) return false;
  return PlanarDistance(reached, point) <= PlanarDistance(reached, stepAway);
}

void FormatDegrees(uint8_t mode, std::string& text, double degrees) {
  // Fixed decimals with the program's decimal separator.
  auto fixed = [](double v, int decimals) { return FloatToStrWidth(0, decimals, v); };
  if (mode == 0) {
    const double value = static_cast<double>(RoundHalfEven(degrees * 60 * 1000)) / 60000.0;
    const auto whole = static_cast<int64_t>(std::trunc(value));
    const double minutes = static_cast<double>(RoundHalfEven((value - static_cast<double>(whole)) * 60000)) / 1000;
    text = IntToStrWidth(whole, 0, false) + "° " + fixed(minutes, 3) + "'";
  } else if (mode == 1) {
    const double value = static_cast<double>(RoundHalfEven(degrees * 60 * 600)) / 36000.0;
    const auto whole = static_cast<int64_t>(std::trunc(value));
    const double inMinutes = (value - static_cast<double>(whole)) * 60;
    const auto minutes = static_cast<int64_t>(std::trunc(inMinutes));
    const double seconds =
        static_cast<double>(RoundHalfEven((inMinutes - static_cast<double>(minutes)) * 600)) / 10;
    text = IntToStrWidth(whole, 0, false) + "° " + IntToStrWidth(minutes, 0, false) + "' " + fixed(seconds, 1) +
           "''";
  }
}

}  // namespace sulka
