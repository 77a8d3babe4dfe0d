/*
 * Checks the conversion between WGS84 degrees and the S-JTSK grid in both directions, along with
 * planar distance and the text form of an angle. A table of PROJ points drives the first two
 * tests: one compares the forward conversion with PROJ, the other sends both PROJ's grid values
 * and the forward conversion's own result back through the inverse. The remaining tests use small
 * tables of their own for the limits of the window, the points the inverse search gives up on, and
 * rounding in the degrees text.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "geometry/geodesy.h"

namespace sulka {
namespace {

struct ProjPoint {
  double latitude = 0;
  double longitude = 0;
  double easting = 0;
  double northing = 0;
};

// The PROJ figures of data/wgs84_sjtsk.txt beside this file (recipe in its header).
std::vector<ProjPoint> ReadProjPoints() {
  std::vector<ProjPoint> points;
  // Not __FILE__: a shared compiler cache may make it relative.
  std::string path = SULKA_SOURCE_DIR "/tests/geometry/data/wgs84_sjtsk.txt";
  // A file that cannot be opened yields no lines and so an empty vector. The callers' check for 30
  // points turns that, or a dropped line, into a failure.
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    double v[4] = {};
    const char* p = line.data();
    const char* end = line.data() + line.size();
    bool ok = true;
    // from_chars does not skip leading blanks, so they are stepped over by hand. When a field
    // fails to parse, r.ptr stays at the bad text, the later fields fail there too, and the whole
    // line is dropped.
    for (double& d : v) {
      while (p < end && *p == ' ') ++p;
      const auto r = std::from_chars(p, end, d);
      ok = ok && r.ec == std::errc();
      p = r.ptr;
    }
    if (ok) points.push_back({v[0], v[1], v[2], v[3]});
  }
  return points;
}

// The datum shift here and the one PROJ picks for the Czech Republic differ
// by a few decimetres; the projection itself agrees to millimetres.
constexpr double kProjTolerance = 0.3;

TEST(Geodesy, ForwardMatchesProjOverTheCzechRepublic) {
  const std::vector<ProjPoint> points = ReadProjPoints();
  ASSERT_EQ(points.size(), 30u);
  for (const ProjPoint& p : points) {
    SCOPED_TRACE(::testing::Message() << p.latitude << " N " << p.longitude << " E");
    TJTSKPoint grid;
    EXPECT_TRUE(WGS84ToSJTSK(grid, p.latitude, p.longitude));
    // Y and X are PROJ's easting and northing with the sign turned, hence the minus on both.
    EXPECT_NEAR(grid.Y, -p.easting, kProjTolerance);
    EXPECT_NEAR(grid.X, -p.northing, kProjTolerance);
  }
}

TEST(Geodesy, InverseFindsProjPointsAndRoundTrips) {
  const std::vector<ProjPoint> points = ReadProjPoints();
  ASSERT_EQ(points.size(), 30u);
  for (const ProjPoint& p : points) {
    SCOPED_TRACE(::testing::Message() << p.latitude << " N " << p.longitude << " E");
    double lat = 0;
    double lon = 0;
    EXPECT_TRUE(SJTSKToWGS84({-p.easting, -p.northing}, lat, lon));
    // A decimetre is about 1.5e-6 degrees: PROJ's points come back within
    // what the search resolves.
    EXPECT_NEAR(lat, p.latitude, 1.2e-5);
    EXPECT_NEAR(lon, p.longitude, 1.2e-5);

    TJTSKPoint grid;
    ASSERT_TRUE(WGS84ToSJTSK(grid, p.latitude, p.longitude));
    EXPECT_TRUE(SJTSKToWGS84(grid, lat, lon));
    // Tighter than above, because PROJ's different datum shift plays no part when the grid point
    // comes from our own forward conversion.
    EXPECT_NEAR(lat, p.latitude, 1e-5);
    EXPECT_NEAR(lon, p.longitude, 1e-5);
  }
}

TEST(Geodesy, ForwardWindow) {
  struct Case {
    double latitude, longitude;
    bool converts;
    bool positive;  // lies in the grid's quadrant
  };
  // Latitude 40 to 60 and longitude 5 to 25 convert, limits included: 40, 5 passes while 39.999 or
  // 4.999 does not. The corner 60, 25 converts but gets no check of its signs.
  const Case cases[] = {
      {39.999, 15, false, false}, {60.001, 15, false, false}, {50, 4.999, false, false},
      {50, 25.001, false, false}, {40, 5, true, true},        {60, 25, true, false},
      {49.5, 14, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.latitude << " " << c.longitude);
    // Non-zero start values show that a refused conversion writes zeros rather than leaving the
    // output alone.
    TJTSKPoint grid{123, 456};
    EXPECT_EQ(WGS84ToSJTSK(grid, c.latitude, c.longitude), c.converts);
    if (c.positive) {
      EXPECT_GT(grid.Y, 0);
      EXPECT_GT(grid.X, 0);
    } else if (!c.converts) {
      EXPECT_EQ(grid.Y, 0);
      EXPECT_EQ(grid.X, 0);
    }
  }
}

TEST(Geodesy, InverseAnswersFalseWhenTheSearchCannotReachThePoint) {
  struct Case {
    const char* what;
    TJTSKPoint grid;
    bool found;
  };
  TJTSKPoint far;
  ASSERT_TRUE(WGS84ToSJTSK(far, 58, 24));  // converts, but beyond the search's reach
  const Case cases[] = {
      {"origin", {0, 0}, false},
      {"north of the reach", far, false},
      {"far east of the grid", {100000, 800000}, false},
      {"far out", {3e6, 3e6}, false},
      {"Prague", {743000, 1043000}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double lat = -1;
    double lon = -1;
    EXPECT_EQ(SJTSKToWGS84(c.grid, lat, lon), c.found);
    if (c.grid.X == 0 && c.grid.Y == 0) {
      EXPECT_EQ(lat, 0);
      EXPECT_EQ(lon, 0);
    }
  }
}

TEST(Geodesy, PlanarDistance) {
  EXPECT_DOUBLE_EQ(PlanarDistance({0, 0}, {3, 4}), 5);
  // The points are about 0.00007 apart, which counts as no distance at all, while 0.0002 in the
  // next line comes back as it is.
  EXPECT_EQ(PlanarDistance({10, 10}, {10.00005, 10.00005}), 0);
  EXPECT_NEAR(PlanarDistance({10, 10}, {10.0002, 10}), 0.0002, 1e-9);
}

TEST(Geodesy, FormatDegrees) {
  struct Case {
    uint8_t mode;
    double degrees;
    char separator;
    const char* text;
  };
  // Mode 0 writes minutes to three decimals, mode 1 adds seconds to one decimal, and mode 2 leaves
  // the text untouched. For 12.3456789 the fraction gives 20.7407 minutes, and the .7407 left over
  // gives 44.4 seconds. For 50.0833333 the seconds come to 59.9999, so they carry and the minutes
  // read 5.
  const Case cases[] = {
      {0, 49.5, '.', "49° 30.000'"},
      {0, 49.5, ',', "49° 30,000'"},
      {1, 14.25, '.', "14° 15' 0.0''"},
      {1, 14.25, ',', "14° 15' 0,0''"},
      // 59.99995 minutes round up into the next degree.
      {0, 49.9999999, '.', "50° 0.000'"},
      {1, 50.0833333, '.', "50° 5' 0.0''"},
      {0, 12.3456789, '.', "12° 20.741'"},
      {1, 12.3456789, '.', "12° 20' 44.4''"},
      {2, 12.0, '.', "unchanged"},
  };
  // The separator is shared state, so the value found here is put back at the end for whatever
  // runs later.
  const char before = DecimalSeparator();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.mode) << " " << c.degrees << " " << c.separator);
    SetDecimalSeparator(c.separator);
    std::string text = "unchanged";
    FormatDegrees(c.mode, text, c.degrees);
    EXPECT_EQ(text, c.text);
  }
  SetDecimalSeparator(before);
}

}  // namespace
}  // namespace sulka
