/*
 * Checks the GeoTIFF row writer by writing small striped images and reading them back: libtiff for
 * tags and pixels, the program's own world file parser and raster reader for the position, and
 * listgeo for the geo keys. One pattern function supplies both the rows written and the rows
 * expected. Other tests have the writer refuse a compression or break off halfway, and compare the
 * folder's file list to see that nothing was added or lost.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <tiffio.h>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "exchange/raster/geotiffwriter.h"
#include "exchange/raster/rasters.h"
#include "support/platform/filesizelimit.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// The folder name holds only the process id, so tests of one process use the same path one after
// another and SetUp empties it each time. Files() lists everything in it, which is how a forgotten
// temporary file would show.
class GeoTiffWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("sulka-geotiffwriter-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }
  // A striped pattern: every third pixel of a row white, shifted by the row.
  static std::vector<uint8_t> Row(int32_t width, bool oneBit, int32_t y) {
    // Starts all black, so one-bit rows only need their white bits set. Unused bits at the end
    // stay 0, which matters because whole rows are compared: 37 pixels leave 3 spare bits in the
    // fifth byte.
    std::vector<uint8_t> row(GeoTiffRowWriter::RowBytes(width, oneBit), 0);
    for (int32_t x = 0; x < width; ++x) {
      const bool white = (x + y) % 3 == 0;
      if (oneBit) {
        // The leftmost pixel is the highest bit: x = 10 falls in byte 1 with mask 0x20.
        if (white) row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
      } else {
        // Red follows x, green follows y and blue is fixed, so swapped channels or shifted rows
        // would not compare equal. Larger values keep their low eight bits, x = 300 giving 44.
        row[size_t(x) * 3] = uint8_t(white ? 255 : x);
        row[size_t(x) * 3 + 1] = uint8_t(white ? 255 : y);
        row[size_t(x) * 3 + 2] = uint8_t(white ? 255 : 7);
      }
    }
    return row;
  }
  static void WriteImage(const std::string& path, int32_t w, int32_t h, bool oneBit, int32_t compression,
                         const GeoTiffOrigin& place) {
    GeoTiffRowWriter out(path, w, h, oneBit, compression, place);
    for (int32_t y = 0; y < h; ++y) out.WriteRow(Row(w, oneBit, y).data());
    out.Commit();
  }
  fs::path dir;
};

// Left edge, top edge, pixel width and pixel height. The two sizes differ so that mixing up the
// axes would be noticed.
const GeoTiffOrigin kPlace{-750000.0, -1050000.0, 0.5, 0.25};

// Every compression the writer takes, read back by libtiff itself.
TEST_F(GeoTiffWriterTest, CompressionIsTheTiffNumberAndRowsReadBack) {
  struct Case {
    int32_t given;
    bool oneBit;
    uint16_t stored;
  };
  // Codes 0 and 1 both end as COMPRESSION_NONE; the others are stored as given. Code 4 appears
  // only with one bit, since fax coding knows just two levels.
  const Case cases[] = {{0, true, COMPRESSION_NONE},       {1, false, COMPRESSION_NONE},
                        {5, true, COMPRESSION_LZW},        {5, false, COMPRESSION_LZW},
                        {8, false, COMPRESSION_ADOBE_DEFLATE}, {32773, true, COMPRESSION_PACKBITS},
                        {32773, false, COMPRESSION_PACKBITS},  {4, true, COMPRESSION_CCITTFAX4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.given) + (c.oneBit ? " one bit" : " colour"));
    const std::string path = Path("c.tif");
    const int32_t w = 37, h = 23;
    WriteImage(path, w, h, c.oneBit, c.given, kPlace);
    TIFF* t = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(t, nullptr);
    // TIFFGetField writes through untyped pointers, so each variable must have the tag's own
    // width: 16 bits for these, 32 for the image size.
    uint16_t compression = 0, bits = 0, samples = 0, photometric = 0;
    uint32_t width = 0, height = 0;
    TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
    EXPECT_EQ(compression, c.stored);
    EXPECT_EQ(bits, c.oneBit ? 1 : 8);
    EXPECT_EQ(samples, c.oneBit ? 1 : 3);
    // A set bit is white.
    EXPECT_EQ(photometric, c.oneBit ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    EXPECT_EQ(width, uint32_t(w));
    EXPECT_EQ(height, uint32_t(h));
    std::vector<uint8_t> got(size_t(TIFFScanlineSize(t)));
    // Rows are read in rising order because compressed strips are decoded sequentially. Comparing
    // the vectors checks the scanline length as well as the pixels.
    for (int32_t y = 0; y < h; ++y) {
      ASSERT_EQ(TIFFReadScanline(t, got.data(), uint32_t(y), 0), 1);
      ASSERT_EQ(got, Row(w, c.oneBit, y)) << "row " << y;
    }
    TIFFClose(t);
    EXPECT_EQ(Files(), (std::set<std::string>{"c.tif", "c.tfw"}));
  }
}

TEST_F(GeoTiffWriterTest, CompressionsItCannotWriteAreRefusedBeforeAnyFile) {
  struct Case {
    int32_t code;
    bool oneBit;
  };
  // Code 4 is accepted with one bit in the test above, so its refusal here shows that the pixel
  // kind counts too.
  for (const Case c : {Case{4, false}, Case{7, true}, Case{2, true}, Case{-1, false}, Case{34712, false}}) {
    SCOPED_TRACE(c.code);
    std::string why;
    EXPECT_FALSE(TiffCompressionUsable(c.code, c.oneBit, why));
    EXPECT_FALSE(why.empty());
    try {
      GeoTiffRowWriter out(Path("r.tif"), 8, 8, c.oneBit, c.code, kPlace);
      ADD_FAILURE() << "not refused";
    } catch (const Exception& e) {
      // Looks for the word stem in the message, so that an exception with some other cause, such
      // as a file error, does not pass as a refusal.
      EXPECT_NE(std::string(e.what()).find("kompres"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(Files().empty());
  }
}

TEST_F(GeoTiffWriterTest, WorldFileIsWrittenBesideAndTheRasterLiesOnItsRectangle) {
  const std::string path = Path("mapa.tif");
  WriteImage(path, 40, 20, true, 5, kPlace);
  std::string tfw;
  ASSERT_TRUE(ReadFileBytes(Path("mapa.tfw"), tfw));
  WorldFile world;
  std::string error;
  ASSERT_TRUE(ParseWorldFile(tfw, world, error)) << error;
  EXPECT_DOUBLE_EQ(world.A, 0.5);
  EXPECT_DOUBLE_EQ(world.E, -0.25);
  // A world file gives the centre of the upper left pixel, not its corner: half of 0.5 to the
  // right and half of 0.25 down. E is negative because rows run downwards.
  EXPECT_DOUBLE_EQ(world.C, -750000.0 + 0.25);
  EXPECT_DOUBLE_EQ(world.F, -1050000.0 - 0.125);
  ScopedHeadlessServices services;
  auto* raster = OpenRasterFile(path);
  ASSERT_NE(raster, nullptr);
  // A raster can be returned and still not be open, so the pointer alone proves nothing.
  ASSERT_TRUE(raster->GetActive()) << raster->GetErrorText();
  EXPECT_NEAR(raster->GetMinX(), -750000.0, 1e-6);
  // The rectangle runs along the outer pixel edges: 40 pixels of 0.5 end at -749980, and 20 rows
  // of 0.25 reach down to -1050005.
  EXPECT_NEAR(raster->GetMaxX(), -750000.0 + 40 * 0.5, 1e-6);
  EXPECT_NEAR(raster->GetMaxY(), -1050000.0, 1e-6);
  EXPECT_NEAR(raster->GetMinY(), -1050000.0 - 20 * 0.25, 1e-6);
  raster->Free();
  // The dot in the folder name b.c must not be taken for an extension. With a real one, its first
  // and last letters are kept and w is added: tiff gives tfw.
  EXPECT_EQ(WorldFileNameFor("/a/b.c/mapa"), "/a/b.c/mapa.wld");
  EXPECT_EQ(WorldFileNameFor("/a/mapa.tiff"), "/a/mapa.tfw");
}

// Another reader of GeoTIFF keys: listgeo of libgeotiff's tools.
TEST_F(GeoTiffWriterTest, ListgeoReadsTheSystemOriginAndPixelSize) {
  if (std::system("command -v listgeo > /dev/null 2>&1") != 0) GTEST_SKIP() << "listgeo (geotiff-bin) missing";
  const std::string path = Path("list.tif");
  WriteImage(path, 16, 8, false, 5, kPlace);
  const std::string out = Path("listgeo.txt");
  // Error output goes into the same file, so it is part of the text printed when an expectation
  // below fails.
  ASSERT_EQ(std::system(("listgeo -no_norm '" + path + "' > '" + out + "' 2>&1").c_str()), 0);
  std::string text;
  ASSERT_TRUE(ReadFileBytes(out, text));
  EXPECT_NE(text.find("ProjectedCSTypeGeoKey (Short,1): Code-5514"), std::string::npos) << text;
  EXPECT_NE(text.find("ModelTypeProjected"), std::string::npos) << text;
  EXPECT_NE(text.find("RasterPixelIsArea"), std::string::npos) << text;
  EXPECT_NE(text.find("-750000"), std::string::npos) << text;
  EXPECT_NE(text.find("-1050000"), std::string::npos) << text;
  // The tie point and the pixel scale as listgeo prints them.
  EXPECT_NE(text.find("ModelPixelScaleTag"), std::string::npos) << text;
  EXPECT_NE(text.find("0.5"), std::string::npos) << text;
  EXPECT_NE(text.find("0.25"), std::string::npos) << text;
}

// A row that cannot be written (the file size limit stands for a full disk)
// ends the writing; the old raster and its world file stay and no
// temporary file is left.
TEST_F(GeoTiffWriterTest, FailingRowWriteLeavesTheOldRasterWhole) {
  const std::string path = Path("stary.tif");
  WriteImage(path, 8, 8, true, 1, kPlace);
  std::string oldImage, oldWorld;
  ASSERT_TRUE(ReadFileBytes(path, oldImage));
  ASSERT_TRUE(ReadFileBytes(Path("stary.tfw"), oldWorld));
  const auto before = Files();
  std::string message;
  {
    // Uncompressed, the image needs 2000 * 3 * 200 = 1200000 bytes, far beyond the limit of 65536,
    // so writing must fail. Unwinding destroys the writer before the catch runs, so its cleanup is
    // over when the files are compared.
    testing::ScopedFileSizeLimit full(64 * 1024);
    ASSERT_TRUE(full.Active());
    try {
      const int32_t w = 2000, h = 200;
      GeoTiffRowWriter out(path, w, h, false, 1, kPlace);
      for (int32_t y = 0; y < h; ++y) out.WriteRow(Row(w, false, y).data());
      out.Commit();
    } catch (const Exception& e) {
      message = e.what();
    }
  }
  EXPECT_FALSE(message.empty());
  std::string nowImage, nowWorld;
  ASSERT_TRUE(ReadFileBytes(path, nowImage));
  ASSERT_TRUE(ReadFileBytes(Path("stary.tfw"), nowWorld));
  EXPECT_EQ(nowImage, oldImage);
  EXPECT_EQ(nowWorld, oldWorld);
  EXPECT_EQ(Files(), before);
}

TEST_F(GeoTiffWriterTest, MissingRowsAreNotCommitted) {
  const std::string path = Path("kratky.tif");
  {
    // Only one of four rows is written. The inner braces destroy the writer before the folder is
    // checked, because its temporary file may last as long as it does.
    GeoTiffRowWriter out(path, 8, 4, true, 5, kPlace);
    out.WriteRow(Row(8, true, 0).data());
    EXPECT_THROW(out.Commit(), Exception);
  }
  EXPECT_TRUE(Files().empty());
}

}  // namespace
}  // namespace sulka
