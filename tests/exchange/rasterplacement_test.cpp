// Where rasters land in the model: world files, GeoTIFF tags (fixtures
// written by GDAL, tests/data/raster/README) and the positive S-JTSK
// numbers of older world files.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "exchange/raster/rasters.h"
#include "exchange/raster/rasterstore.h"
#include "exchange/raster_fixture.h"
#include "platform/ui.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using testing::WriteBmp;
using testing::WriteText;

// Ends in a slash, so fixture names are appended directly.
const std::string kFixtures = std::string(SULKA_TEST_DATA_DIR) + "/raster/";

class RasterPlacement : public ::testing::Test {
 protected:
  std::string P(const std::string& name) const { return folder_.P(name); }
  // A fixture copied where a world file may be put beside it.
  std::string Copy(const std::string& fixture, const std::string& as = {}) {
    // Without a second argument the copy keeps the fixture's name. Overwriting is allowed because
    // a test may copy several fixtures to one name in turn.
    const std::string to = P(as.empty() ? fixture : as);
    fs::copy_file(kFixtures + fixture, to, fs::copy_options::overwrite_existing);
    return to;
  }
  testing::ScratchFolder folder_{"rasplace"};
};

// A box in model units with Y growing upwards, so minY belongs to the bottom row of the image.
struct Box {
  double minX, minY, maxX, maxY;
};

// Each row copies a fixture, optionally puts a world file beside it and compares the box or the
// refusal. World files give the centre of the upper-left pixel, so the box starts half a pixel
// further out: with pixel size 1 and centre (-600000.5, -1000000.5), the left edge is -600001 and
// the top -1000000. Four pixels each way then give -599997 and -1000004.
TEST_F(RasterPlacement, GeoTiffTagsAndWorldFilesPlaceTheImage) {
  struct Row {
    const char* file;
    const char* world;  // written beside it as .tfw; nullptr none
    bool ok;
    bool geo;
    Box box;
    const char* error;   // part of the reason when refused
    const char* notice;  // part of the notice, "" none
  } rows[] = {
      // As gdalinfo gives the corners: upper left (2, 50), lower right (6, 48).
      {"non_square_pixels.tif", nullptr, true, true, {2, 48, 6, 50}, "", ""},
      {"sjtsk.tif", nullptr, true, true, {-700000, -1050005, -699990, -1050000}, "", ""},
      {"sjtsk_point.tif", nullptr, true, true, {-700000, -1050005, -699990, -1050000}, "", ""},
      {"utm33.tif", nullptr, true, true, {500000, 5499960, 500040, 5500000}, "", "EPSG:32633"},
      {"corrupted_keys.tif", nullptr, true, true, {-700000, -1050005, -699990, -1050000}, "", "klíče GeoTIFF"},
      {"byte_gcp.tif", nullptr, true, false, {0, 0, 4, 4}, "", "vlícovací body (4)"},
      {"geomatrix.tif", nullptr, false, false, {}, "natočený", ""},
      {"corrupted_scale.tif", nullptr, false, false, {}, "velikost pixelu nemá dvě čísla", ""},
      {"corrupted_tiepoint.tif", nullptr, false, false, {}, "šest čísel", ""},
      {"nan_scale.tif", nullptr, false, false, {}, "není konečné", ""},
      {"zero_scale.tif", nullptr, false, false, {}, "kladná", ""},
      {"bilevel_g4.tif", nullptr, true, false, {0, 0, 16, 16}, "", ""},
      // A world file beside wins over the tags, damaged or turned ones too.
      {"sjtsk.tif", "1\n0\n0\n-1\n-600000.5\n-1000000.5\n", true, true, {-600001, -1000004, -599997, -1000000}, "", ""},
      {"geomatrix.tif", "1\n0\n0\n-1\n10.5\n20.5\n", true, true, {10, 17, 14, 21}, "", ""},
      {"utm33.tif", "10\n0\n0\n-10\n5\n5\n", true, true, {0, -30, 40, 10}, "", ""},
      {"byte_gcp.tif", "nan\n0\n0\n-1\n0\n0\n", false, false, {}, "není", ""},
      {"sjtsk.tif", "1\n0\n0\n-1\nnan\n0\n", false, false, {}, "není", ""},
      {"sjtsk.tif", "1\n0.5\n0\n-1\n0\n0\n", false, false, {}, "natočený", ""},
      {"sjtsk.tif", "0\n0\n0\n-1\n0\n0\n", false, false, {}, "kladnou", ""},
      {"sjtsk.tif", "1e308\n0\n0\n-1e308\n1e308\n0\n", false, false, {}, "mimo rozsah", ""},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.file) + (row.world ? " with a world file" : ""));
    // Every row gets its own stem (r1, r2 and so on). Fixtures repeat in the table, and under a
    // shared name the world file of one row would also place the next row's copy.
    const std::string stem = "r" + std::to_string(++n);
    const std::string path = Copy(row.file, stem + ".tif");
    if (row.world) WriteText(P(stem + ".tfw"), row.world);
    RasterInfo info;
    std::string error;
    ASSERT_EQ(ReadRasterInfo(path, info, error), row.ok) << error;
    if (!row.ok) {
      EXPECT_NE(error.find(row.error), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(info.Georeferenced, row.geo);
    // Near 5,500,000 neighbouring doubles lie about 9.3e-10 apart, so this tolerance allows
    // roughly one step of rounding there.
    EXPECT_NEAR(info.OriginX, row.box.minX, 1e-9);
    EXPECT_NEAR(info.OriginY, row.box.minY, 1e-9);
    // The origin is the lower-left corner; adding the extents gives the upper-right one.
    EXPECT_NEAR(info.OriginX + info.ExtentX(), row.box.maxX, 1e-9);
    EXPECT_NEAR(info.OriginY + info.ExtentY(), row.box.maxY, 1e-9);
    if (*row.notice) EXPECT_NE(info.Notice.find(row.notice), std::string::npos) << info.Notice;
    else EXPECT_EQ(info.Notice, "");
  }
}

// Checks the raw reading of the tags, before ReadRasterInfo turns it into a box. World holds the
// centre of the upper-left pixel: the corner (2, 50) with pixels of 1 × 0.5 becomes (2.5, 49.75).
// sjtsk.tif and sjtsk_point.tif must give the same numbers although only the second is marked as
// pixel-is-point.
TEST_F(RasterPlacement, TheTagReadingTellsWhatTheTagsSay) {
  struct Row {
    const char* file;
    GeoTiffPlacement::State kind;
    int32_t epsg;
    bool point;
    WorldFile world;
  } rows[] = {
      {"non_square_pixels.tif", GeoTiffPlacement::gpPlaced, 0, false, {1, 0, 0, -0.5, 2.5, 49.75}},
      {"sjtsk.tif", GeoTiffPlacement::gpPlaced, 5514, false, {2.5, 0, 0, -1.25, -699998.75, -1050000.625}},
      {"sjtsk_point.tif", GeoTiffPlacement::gpPlaced, 5514, true, {2.5, 0, 0, -1.25, -699998.75, -1050000.625}},
      {"utm33.tif", GeoTiffPlacement::gpPlaced, 32633, false, {10, 0, 0, -10, 500005, 5499995}},
      {"geomatrix.tif", GeoTiffPlacement::gpTurned, 0, false, {1.5, -5, -5, -1.5, 1841000, 1144000}},
      {"byte_gcp.tif", GeoTiffPlacement::gpControlPointsOnly, 26711, false, {}},
      {"corrupted_tiepoint.tif", GeoTiffPlacement::gpDamaged, 5514, false, {}},
      {"bilevel_g4.tif", GeoTiffPlacement::gpNone, 0, false, {}},
      {"../catalogue.golden", GeoTiffPlacement::gpNone, 0, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const GeoTiffPlacement g = ReadGeoTiffPlacement(kFixtures + row.file);
    EXPECT_EQ(g.Kind, row.kind) << g.Reason;
    EXPECT_EQ(g.ProjectedEpsg, row.epsg);
    EXPECT_EQ(g.PixelIsPoint, row.point);
    // Only placed and turned images carry a usable World. A turned one still reports its six
    // numbers here, though ReadRasterInfo refuses to place it.
    if (row.kind != GeoTiffPlacement::gpPlaced && row.kind != GeoTiffPlacement::gpTurned) continue;
    EXPECT_DOUBLE_EQ(g.World.A, row.world.A);
    EXPECT_DOUBLE_EQ(g.World.D, row.world.D);
    EXPECT_DOUBLE_EQ(g.World.B, row.world.B);
    EXPECT_DOUBLE_EQ(g.World.E, row.world.E);
    EXPECT_DOUBLE_EQ(g.World.C, row.world.C);
    EXPECT_DOUBLE_EQ(g.World.F, row.world.F);
  }
}

// Writes the placement read from the tags out as a world file and reads the image again. Both ways
// must end in the same origin and pixel size.
TEST_F(RasterPlacement, AGeoTiffAndItsWorldFilePlaceTheImageAlike) {
  for (const char* file : {"non_square_pixels.tif", "sjtsk.tif", "sjtsk_point.tif", "utm33.tif"}) {
    SCOPED_TRACE(file);
    const GeoTiffPlacement g = ReadGeoTiffPlacement(kFixtures + file);
    RasterInfo byTags, byWorld;
    std::string error;
    ASSERT_TRUE(ReadRasterInfo(kFixtures + file, byTags, error)) << error;
    const std::string copy = Copy(file, "alike.tif");
    char text[256];
    // Seventeen significant digits bring a double back unchanged, so writing to text adds no
    // error. The arguments follow the line order of a world file: A, D, B, E, C, F. Six numbers of
    // at most 24 characters with their line ends fit in the buffer.
    std::snprintf(text, sizeof text, "%.17g\n%.17g\n%.17g\n%.17g\n%.17g\n%.17g\n", g.World.A, g.World.D, g.World.B,
                  g.World.E, g.World.C, g.World.F);
    WriteText(P("alike.tfw"), text);
    ASSERT_TRUE(ReadRasterInfo(copy, byWorld, error)) << error;
    EXPECT_DOUBLE_EQ(byWorld.OriginX, byTags.OriginX);
    EXPECT_DOUBLE_EQ(byWorld.OriginY, byTags.OriginY);
    EXPECT_DOUBLE_EQ(byWorld.PixelSizeX, byTags.PixelSizeX);
    EXPECT_DOUBLE_EQ(byWorld.PixelSizeY, byTags.PixelSizeY);
  }
}

// For old.bmp the pixel centre (700450, 1000050) is negated first and only then moved out by half
// a pixel: -700450 - 50 gives the left edge -700500, and -1000050 + 50 the top -1000000. Negating
// the finished box instead would put the image elsewhere.
TEST_F(RasterPlacement, PositiveSJTSKNumbersAreNegatedIntoTheModel) {
  // Five by four pixels of 100 m. The server's origin (700000, 1000000) and
  // extent (500, 400) give the box -700500, -1000400, 500 × 400.
  WriteBmp(P("old.bmp"), 5, 4, std::vector<uint32_t>(20, 0x808080));
  WriteText(P("old.bpw"), "100\n0\n0\n-100\n700450\n1000050\n");
  // The same place in the model's own numbers.
  WriteBmp(P("new.bmp"), 5, 4, std::vector<uint32_t>(20, 0x808080));
  WriteText(P("new.bpw"), "100\n0\n0\n-100\n-700450\n-1000050\n");
  // Positive numbers outside the range stand as they are.
  WriteBmp(P("local.bmp"), 5, 4, std::vector<uint32_t>(20, 0x808080));
  WriteText(P("local.bpw"), "100\n0\n0\n-100\n300050\n1000050\n");
  struct Row {
    const char* file;
    Box box;
  } rows[] = {
      {"old.bmp", {-700500, -1000400, -700000, -1000000}},
      {"new.bmp", {-700500, -1000400, -700000, -1000000}},
      {"local.bmp", {300000, 999700, 300500, 1000100}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    Owned<TRaster> r(OpenRasterFile(P(row.file)));
    ASSERT_TRUE(r && r->GetActive()) << (r ? r->GetErrorText() : "");
    EXPECT_TRUE(r->GetGeoRaster());
    EXPECT_DOUBLE_EQ(r->GetMinX(), row.box.minX);
    EXPECT_DOUBLE_EQ(r->GetMinY(), row.box.minY);
    EXPECT_DOUBLE_EQ(r->GetMaxX(), row.box.maxX);
    EXPECT_DOUBLE_EQ(r->GetMaxY(), row.box.maxY);
  }
  WorldFile w;
  // Both coordinates must lie in their range, ends included: C from 400000 to 950000 and F from
  // 900000 to 1350000. One unit outside on either axis makes the answer false, and so do numbers
  // that are already negative.
  for (const auto& [c, f, positive] : std::vector<std::tuple<double, double, bool>>{
           {400000, 900000, true}, {950000, 1350000, true}, {399999, 1000000, false},
           {700000, 1350001, false}, {-700000, -1000000, false}}) {
    w.C = c, w.F = f;
    EXPECT_EQ(IsPositiveSJTSK(w), positive) << c << ", " << f;
  }
}

// The notice is counted per raster object, not per file or per opening. Raster a opens three times
// and reports once, b reports again for the same file, and c reports its control points, which
// makes three.
TEST_F(RasterPlacement, AnotherSystemIsToldOncePerRaster) {
  const std::string utm = Copy("utm33.tif");
  const std::string gcp = Copy("byte_gcp.tif");
  ReportScope scope;
  Owned<TRaster> a(new TRaster());
  a->SetFileName(utm);
  for (int i = 0; i < 3; ++i) {
    a->SetActive(true);
    EXPECT_TRUE(a->GetActive());
    a->SetActive(false);
  }
  Owned<TRaster> b(OpenRasterFile(utm));
  Owned<TRaster> c(OpenRasterFile(gcp));
  ASSERT_TRUE(c && c->GetActive());
  EXPECT_FALSE(c->GetGeoRaster());
  const auto reports = scope.Take();
  // The checks below index the list, so a wrong count has to end the test here.
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_NE(reports[0].text.find("utm33.tif"), std::string::npos) << reports[0].text;
  EXPECT_NE(reports[0].text.find("EPSG:32633"), std::string::npos) << reports[0].text;
  EXPECT_NE(reports[2].text.find("vlícovací body"), std::string::npos) << reports[2].text;
}

// No world file is put beside the copies, so the tags alone decide. A refused file must leave the
// raster closed and without a box, with the general error text in front of the particular reason.
TEST_F(RasterPlacement, RefusedFilesTellWhyAndPlaceNothing) {
  for (const char* file : {"geomatrix.tif", "corrupted_tiepoint.tif", "nan_scale.tif"}) {
    SCOPED_TRACE(file);
    Owned<TRaster> r(new TRaster());
    r->SetFileName(Copy(file));
    r->SetActive(true);
    EXPECT_FALSE(r->GetActive());
    EXPECT_EQ(r->Error, TRaster::kOpenFailed);
    EXPECT_NE(r->GetErrorText().find("File open error: "), std::string::npos);
    EXPECT_FALSE(r->GetGeoRaster());
    EXPECT_FALSE(r->GetIsValid());  // no box at all
  }
}

// Peak resident memory of the process, in kilobytes on Linux. It never falls, so a difference of
// two readings shows only growth beyond the earlier peak.
long MaxResidentKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Reading the header must succeed and decoding must fail, because the claimed strip length only
// matters once pixels are wanted.
TEST_F(RasterPlacement, AStripLongerThanItsFileIsNotRead) {
  const long before = MaxResidentKb();
  RasterInfo info;
  std::string error;
  // The header is sound; its one strip claims four gigabytes.
  ASSERT_TRUE(ReadRasterInfo(kFixtures + "huge_strip.tif", info, error)) << error;
  RasterPixels pixels;
  EXPECT_FALSE(DecodeRaster(kFixtures + "huge_strip.tif", pixels, error));
  EXPECT_NE(error.find("poškozený"), std::string::npos) << error;
  // The limit is 64 MB in kilobytes. Filling a buffer of the claimed size would raise the peak by
  // about four gigabytes.
  EXPECT_LT(MaxResidentKb() - before, 64 * 1024);
}

}  // namespace
}  // namespace sulka
