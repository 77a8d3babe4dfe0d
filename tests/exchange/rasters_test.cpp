/*
 * Writes small images and world files into a temporary folder and reads them back through the
 * raster code. The checks climb in layers: parsing and finding a world file, reading a header into
 * a RasterInfo, decoding pixels, and then TRaster objects that open, close and report errors on
 * top of these. The images share one set of eight colours and one world file, so the expected
 * pixels and boxes can be worked out from those two constants. The last test needs no files and
 * covers the folder and filter text of raster collections.
 */
#include "exchange/raster/rasters.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "exchange/raster_fixture.h"
#include "exchange/raster/rasterstore.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using testing::WriteBmp;
using testing::WriteText;
using testing::WriteTiff;

// Four colours over two rows: red, green, blue, white / black, grey, yellow, cyan.
const std::vector<uint32_t> kColours = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF,
                                        0x000000, 0x808080, 0x00FFFF, 0xFFFF00};
// A world file: pixels of 10 units, the upper-left corner at (1000, 2020).
const char* kWorld = "10.0\n0.0\n0.0\n-10.0\n1005.0\n2015.0\n";

// Gives each test an empty folder and puts the global raster switch back afterwards.
class RasterFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Anything left under that name by an earlier process is removed before use.
    root_ = fs::temp_directory_path() / ("sulka-rasters-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    fs::remove_all(root_);
    // The switch is global. Restoring it here rather than in the test that turns it off also
    // covers a test that stops halfway.
    SetRastersOn(true);
  }
  std::string P(const std::string& name) const { return (root_ / name).string(); }
  // A one-bit grey PNG written by the image library; grey 0 is black.
  static void WritePngMono(const std::string& path, int32_t w, int32_t h, const std::vector<uint8_t>& grey) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, uint32_t(w), uint32_t(h), 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rounds up to whole bytes: 3 pixels need 1 byte, 9 need 2.
    std::vector<png_byte> row(size_t((w + 7) / 8));
    for (int32_t y = 0; y < h; ++y) {
      // The row buffer is reused and bits are only ever set in it, so it has to be cleared before
      // each row.
      std::fill(row.begin(), row.end(), png_byte(0));
      // The leftmost pixel is the highest bit of its byte. Grey values 0, 255, 0 give 0x40, only
      // the second bit set.
      for (int32_t x = 0; x < w; ++x)
        if (grey[size_t(y * w + x)]) row[size_t(x / 8)] |= png_byte(0x80 >> (x % 8));
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
  }
  // A JPEG of one colour written by the image library.
  static void WriteJpeg(const std::string& path, int32_t w, int32_t h, uint32_t colour) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error manager has to be in place before the compressor is created, since creation itself
    // may report an error. The compressor keeps a pointer to it, so both live in this function.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. They also fill the
    // quantisation tables, so the quality has to come after them.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(size_t(w) * 3);
    // Colours are stored with red in the lowest byte: 0x3060C0 is red C0, green 60, blue 30. The
    // row is filled once and written for every line.
    for (int32_t x = 0; x < w; ++x) {
      row[size_t(x) * 3] = JSAMPLE(colour & 0xFF);
      row[size_t(x) * 3 + 1] = JSAMPLE((colour >> 8) & 0xFF);
      row[size_t(x) * 3 + 2] = JSAMPLE((colour >> 16) & 0xFF);
    }
    // jpeg_write_scanlines moves next_scanline on, which is what ends this loop.
    while (c.next_scanline < c.image_height) {
      JSAMPROW r = row.data();
      jpeg_write_scanlines(&c, &r, 1);
    }
    // Finishing flushes the remaining data into the file, so it must come before fclose.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
  }
  fs::path root_;
};

// A world file needs exactly six numbers with a decimal point, no turning terms, a positive width
// and a negative height. Surrounding blanks, carriage returns and empty lines are skipped: the
// second row has seven lines, but still six numbers.
TEST_F(RasterFiles, WorldFilesAreReadOrRefused) {
  struct Row {
    const char* name;
    const char* text;
    bool ok;
    const char* error;  // part of the message
  } rows[] = {
      {"plain", "2.5\n0\n0\n-2.5\n-700001.25\n-1000001.25\n", true, ""},
      {"blanks and CR", "  1.0\r\n0.0\r\n\r\n0.0\r\n-1.0 \r\n10\r\n20\r\n", true, ""},
      {"comma decimal", "2,5\n0\n0\n-2.5\n1\n1\n", false, "řádek 1"},
      {"turned", "1\n0.5\n0\n-1\n0\n0\n", false, "natočený"},
      {"five numbers", "1\n0\n0\n-1\n0\n", false, "šest"},
      {"rows running up", "1\n0\n0\n1\n0\n0\n", false, "zápornou"},
      {"zero width", "0\n0\n0\n-1\n0\n0\n", false, "kladnou"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WorldFile w;
    std::string error;
    EXPECT_EQ(ParseWorldFile(row.text, w, error), row.ok);
    // An empty expected text is found in any message, so the good rows are judged by the result
    // alone.
    EXPECT_NE(error.find(row.error), std::string::npos) << error;
  }
  WorldFile w;
  std::string error;
  // The first, fourth, fifth and sixth lines land in A, E, C and F.
  ASSERT_TRUE(ParseWorldFile("2.5\n0\n0\n-2.5\n-700001.25\n-1000001.25\n", w, error));
  EXPECT_DOUBLE_EQ(w.A, 2.5);
  EXPECT_DOUBLE_EQ(w.E, -2.5);
  EXPECT_DOUBLE_EQ(w.C, -700001.25);
  EXPECT_DOUBLE_EQ(w.F, -1000001.25);
}

// Covers the short extension (.tfw), the full one with a w added (.tifw), the general .wld and a
// name in other letter case.
TEST_F(RasterFiles, WorldFileIsFoundBesideTheImage) {
  struct Row {
    const char* image;
    const char* world;  // nullptr: none
  } rows[] = {
      {"a.tif", "a.tfw"}, {"b.tif", "b.tifw"}, {"c.png", "c.wld"},
      {"d.tif", "D.TFW"}, {"e.jpg", "e.jgw"},  {"f.bmp", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.image);
    // The image holds a single letter, so the search cannot depend on decoding it.
    WriteText(P(row.image), "x");
    if (row.world) WriteText(P(row.world), kWorld);
    const std::string found = FindWorldFile(P(row.image));
    // The path comes back as it is spelled on the disk: d.tif finds D.TFW. With no world file the
    // result is an empty string.
    EXPECT_EQ(found, row.world ? P(row.world) : std::string());
  }
}

// With the shared world file the centre (1005, 2015) and pixels of 10 give the upper-left corner
// (1000, 2020). Four by two pixels then reach 1040 to the right and 2000 down. Without a world
// file a pixel is one unit and the box starts at (0, 0).
TEST_F(RasterFiles, HeadersTellSizeTypeAndPlace) {
  WriteTiff(P("colour.tif"), 4, 2, kColours);
  WriteText(P("colour.tfw"), kWorld);
  WriteTiff(P("mono.tif"), 8, 3, std::vector<uint32_t>(24, 1), true);
  WriteBmp(P("plain.bmp"), 4, 2, kColours);
  WritePngMono(P("mono.png"), 3, 2, {0, 255, 0, 255, 0, 255});
  struct Row {
    const char* file;
    int32_t width, height;
    int16_t type;
    bool geo;
    double minX, minY, maxX, maxY;
  } rows[] = {
      {"colour.tif", 4, 2, rtColour, true, 1000, 2000, 1040, 2020},
      {"mono.tif", 8, 3, rtTwoColour, false, 0, 0, 8, 3},
      {"plain.bmp", 4, 2, rtColour, false, 0, 0, 4, 2},
      {"mono.png", 3, 2, rtTwoColour, false, 0, 0, 3, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    RasterInfo info;
    std::string error;
    EXPECT_TRUE(ReadRasterInfo(P(row.file), info, error)) << error;
    EXPECT_EQ(info.Width, row.width);
    EXPECT_EQ(info.Height, row.height);
    EXPECT_EQ(info.Type, row.type);
    EXPECT_EQ(info.Georeferenced, row.geo);
    EXPECT_DOUBLE_EQ(info.OriginX, row.minX);
    EXPECT_DOUBLE_EQ(info.OriginY, row.minY);
    EXPECT_DOUBLE_EQ(info.OriginX + info.ExtentX(), row.maxX);
    EXPECT_DOUBLE_EQ(info.OriginY + info.ExtentY(), row.maxY);
    EXPECT_GT(info.FileSize, 0);
  }
}

// Each file must be refused with a reason that tells its kind of trouble apart from the others,
// first by the header reading and then by the decoder.
TEST_F(RasterFiles, BadFilesAreRefusedWithAReason) {
  WriteText(P("mapa.ras"), "maker's own raster bytes");
  WriteText(P("mapa.cit"), "maker's own raster bytes");
  WriteText(P("junk.tif"), "not an image at all");
  WriteText(P("short.bmp"), "BM");
  WriteTiff(P("turned.tif"), 4, 2, kColours);
  WriteText(P("turned.tfw"), "10\n1\n0\n-10\n0\n0\n");
  WriteBmp(P("cut.bmp"), 4, 2, kColours);
  // Sixty bytes leave room for the 14-byte file header and a 40-byte info header but not for all
  // the pixels, so the reason is a shortened file, not a damaged header.
  fs::resize_file(P("cut.bmp"), 60);
  {
    // Bit fields with a 44-byte header: the file ends inside where the masks would be.
    std::string fields = "BM";
    // In order: file size, reserved, pixel offset, header size, width, height, planes, bits a
    // pixel and compression, where 3 means bit fields. Three masks after the first 40 header bytes
    // would take bytes 54 to 65, but the file has only 58.
    testing::Put32(fields, 58);
    testing::Put32(fields, 0);
    testing::Put32(fields, 54);
    testing::Put32(fields, 44);
    testing::Put32(fields, 1);
    testing::Put32(fields, 1);
    testing::Put16(fields, 1);
    testing::Put16(fields, 32);
    testing::Put32(fields, 3);
    fields.resize(58, '\0');
    WriteText(P("fields.bmp"), fields);
  }
  struct Row {
    const char* file;
    const char* error;
  } rows[] = {
      {"missing.tif", "neexistuje"},
      {"mapa.ras", "RAS, RAK, CIT"},
      {"mapa.cit", "RAS, RAK, CIT"},
      {"junk.tif", "neznámý formát"},
      {"short.bmp", "poškozený"},
      {"cut.bmp", "zkrácený"},
      {"fields.bmp", "poškozený"},
      {"turned.tif", "turned.tfw: natočený"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    RasterInfo info;
    std::string error;
    EXPECT_FALSE(ReadRasterInfo(P(row.file), info, error));
    EXPECT_NE(error.find(row.error), std::string::npos) << error;
    RasterPixels pixels;
    // This image is whole and only its world file is refused, so a failing decode is not expected
    // of it.
    if (std::string(row.file) != "turned.tif") {
      EXPECT_FALSE(DecodeRaster(P(row.file), pixels, error));
    }
  }
}

// The same eight colours go through two TIFF layouts and a BMP and must come back exactly. The
// JPEG is compared within a tolerance and the one-bit TIFF by its ink.
TEST_F(RasterFiles, DecodedPixelsAreTheWrittenOnes) {
  WriteTiff(P("colour.tif"), 4, 2, kColours);
  WriteTiff(P("strips.tif"), 4, 2, kColours, false, 1);
  WriteBmp(P("colour.bmp"), 4, 2, kColours);
  for (const char* file : {"colour.tif", "strips.tif", "colour.bmp"}) {
    SCOPED_TRACE(file);
    RasterPixels pixels;
    std::string error;
    EXPECT_TRUE(DecodeRaster(P(file), pixels, error)) << error;
    // Leaves this file before the loops below could ask for pixels outside a picture of the wrong
    // size.
    if (pixels.Width != 4 || pixels.Height != 2 || pixels.TwoColour) {
      ADD_FAILURE() << "size " << pixels.Width << "x" << pixels.Height;
      continue;
    }
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 4; ++x) {
        const uint8_t* p = pixels.Rgb(x, y);
        // Packs the three bytes back with red lowest, as in the written colours.
        EXPECT_EQ(uint32_t(p[0] | p[1] << 8 | p[2] << 16), kColours[size_t(y * 4 + x)]) << x << "," << y;
      }
  }
  // 32 bits a pixel with the plain bit fields, rows from the top.
  {
    std::string bmp = "BM";
    // The pixels start at 66 = 14 + 40 + 12 bytes of masks. The height of -1 means rows from the
    // top, and planes and bits a pixel share one 32-bit value. The last three values are the masks
    // for red, green and blue.
    for (uint32_t v : {uint32_t(66 + 8), 0u, 66u, 40u, 2u, uint32_t(-1), 1u | (32u << 16), 3u, 8u, 0u, 0u, 0u, 0u,
                       0x00FF0000u, 0x0000FF00u, 0x000000FFu})
      testing::Put32(bmp, v);
    for (uint32_t v : {0x00112233u, 0x00445566u}) testing::Put32(bmp, v);  // B, G, R, unused
    WriteText(P("fields.bmp"), bmp);
    RasterPixels pixels;
    std::string error;
    ASSERT_TRUE(DecodeRaster(P("fields.bmp"), pixels, error)) << error;
    ASSERT_EQ(pixels.Width, 2);
    // The red mask takes the third byte of 0x00112233, so red is 0x11 and blue 0x33. Mixed up
    // channels would show here as swapped values.
    EXPECT_EQ(pixels.Rgb(0, 0)[0], 0x11);
    EXPECT_EQ(pixels.Rgb(0, 0)[2], 0x33);
    EXPECT_EQ(pixels.Rgb(1, 0)[1], 0x55);
  }
  // JPEG keeps the colour within its loss.
  WriteJpeg(P("photo.jpg"), 16, 8, 0x3060C0);
  WriteText(P("photo.jgw"), kWorld);
  {
    RasterInfo info;
    RasterPixels pixels;
    std::string error;
    EXPECT_TRUE(ReadRasterInfo(P("photo.jpg"), info, error)) << error;
    EXPECT_TRUE(info.Georeferenced);
    EXPECT_EQ(info.Type, rtColour);
    ASSERT_TRUE(DecodeRaster(P("photo.jpg"), pixels, error)) << error;
    ASSERT_EQ(pixels.Width, 16);
    const uint8_t* p = pixels.Rgb(7, 5);
    EXPECT_NEAR(p[0], 0xC0, 3);
    EXPECT_NEAR(p[1], 0x60, 3);
    EXPECT_NEAR(p[2], 0x30, 3);
    // The first four bytes are valid JPEG markers, so the file is taken for a JPEG and the failure
    // has to come from the JPEG reader.
    WriteText(P("broken.jpg"), std::string("\xFF\xD8\xFF\xE0 cut short", 14));
    EXPECT_FALSE(DecodeRaster(P("broken.jpg"), pixels, error));
    EXPECT_NE(error.find("JPEG"), std::string::npos) << error;
  }
  // Two-colour: ink where the file has set bits.
  WriteTiff(P("mono.tif"), 9, 3, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
            true, 2);
  RasterPixels mono;
  std::string error;
  ASSERT_TRUE(DecodeRaster(P("mono.tif"), mono, error)) << error;
  EXPECT_TRUE(mono.TwoColour);
  EXPECT_TRUE(mono.Ink(0, 0));
  EXPECT_FALSE(mono.Ink(1, 0));
  EXPECT_TRUE(mono.Ink(8, 0));
  EXPECT_FALSE(mono.Ink(0, 1));
  EXPECT_TRUE(mono.Ink(1, 1));
  EXPECT_TRUE(mono.Ink(8, 2));
  EXPECT_FALSE(mono.Ink(7, 2));
}

// Takes four files through TRaster itself. Opening copies the place and size from the header; a
// failure leaves the raster closed, with the error number and a text that begins as listed.
TEST_F(RasterFiles, ActiveRasterTakesItsPlaceAndReportsItsFile) {
  WriteTiff(P("geo.tif"), 4, 2, kColours);
  WriteText(P("geo.tfw"), kWorld);
  WriteBmp(P("plain.bmp"), 4, 2, kColours);
  WriteText(P("mapa.rak"), "maker's own raster bytes");
  struct Row {
    const char* file;
    int32_t error;
    const char* errorText;
    bool geo;
    double minX, minY, width, height;
  } rows[] = {
      {"geo.tif", 0, "", true, 1000, 2000, 40, 20},
      {"plain.bmp", 0, "", false, 0, 0, 4, 2},
      {"missing.tif", 2, "File not exists", false, 0, 0, 0, 0},
      {"mapa.rak", 3, "File open error: rastrové formáty výrobce", false, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    Owned<TRaster> r(new TRaster());
    r->SetFileName(P(row.file));
    EXPECT_EQ(r->GetRasTyp(), 0);
    r->SetActive(true);
    EXPECT_EQ(r->Error, row.error);
    // rfind with position 0 tests only the beginning of the text, because the refused format goes
    // on with a longer explanation. For the good rows the empty text matches anything, so Error is
    // what judges them.
    EXPECT_EQ(r->GetErrorText().rfind(row.errorText, 0), 0u) << r->GetErrorText();
    EXPECT_EQ(r->GetActive(), row.error == 0);
    EXPECT_EQ(r->GetGeoRaster(), row.geo);
    if (row.error != 0) continue;
    EXPECT_EQ(r->GetRasTyp(), 5);  // 24-bit colour
    EXPECT_EQ(r->GetPixelWidth(), 4);
    EXPECT_DOUBLE_EQ(r->GetMinX(), row.minX);
    EXPECT_DOUBLE_EQ(r->GetMinY(), row.minY);
    EXPECT_DOUBLE_EQ(r->GetWidth(), row.width);
    EXPECT_DOUBLE_EQ(r->GetHeight(), row.height);
    r->SetActive(false);
    EXPECT_EQ(r->GetPixelWidth(), 0);
  }
  // A file that is not there gives a null pointer here, not a closed raster with an error.
  EXPECT_EQ(OpenRasterFile(P("missing.tif")), nullptr);
  Owned<TRaster> opened(OpenRasterFile(P("geo.tif")));
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->GetActive());
}

// Covers three settings of an open raster: its resolution, its folder and the global switch.
TEST_F(RasterFiles, ResolutionPathAndSwitch) {
  WriteBmp(P("wide.bmp"), 1000, 1, std::vector<uint32_t>(1000, 0xFFFFFF));
  WriteTiff(P("geo.tif"), 4, 2, kColours);
  WriteText(P("geo.tfw"), kWorld);
  Owned<TRaster> wide(new TRaster());
  wide->SetFileName(P("wide.bmp"));
  wide->SetHorizDPI(254);  // closed: nothing happens
  EXPECT_EQ(wide->GetHorizDPI(), 0);
  wide->SetActive(true);
  wide->SetHorizDPI(254);
  // 1000 pixels at 254 dots an inch are 1000 / 254 × 0.0254 m = 0.1 m.
  EXPECT_NEAR(wide->GetWidth(), 0.1, 1e-12);
  Owned<TRaster> geo(OpenRasterFile(P("geo.tif")));
  geo->SetHorizDPI(254);  // georeferenced: the box stays
  EXPECT_DOUBLE_EQ(geo->GetWidth(), 40);
  // A new folder keeps the file's name; an open raster opens the new file.
  fs::create_directories(root_ / "other");
  // The copy must exist before the path changes, because an open raster goes straight to the new
  // file.
  fs::copy_file(P("wide.bmp"), P("other/wide.bmp"));
  wide->SetPath(P("other"));
  EXPECT_EQ(wide->GetFileName(), P("other/wide.bmp"));
  EXPECT_TRUE(wide->GetActive());
  SetRastersOn(false);
  Owned<TRaster> off(new TRaster());
  off->SetFileName(P("geo.tif"));
  // With rasters switched off, opening does nothing and is not counted as an error, even though
  // the file is there.
  off->SetActive(true);
  EXPECT_FALSE(off->GetActive());
  EXPECT_EQ(off->Error, 0);
}

// The text is split after the last separator, either kind of slash. What follows the first dot of
// the name becomes the filter in capitals, so "*.Tif.bak" gives "TIF.BAK". A name without a dot
// gives the filter "*", which reads back as "*.*".
TEST(RasterCollections, FolderAndFilterAndTheirLookUp) {
  struct Row {
    const char* written;
    const char* directory;
    const char* filter;
    const char* read;
  } rows[] = {
      {"C:\\Mapy\\*.tif", "C:\\Mapy\\", "TIF", "C:\\Mapy\\*.TIF"},
      {"/data/scans/*.Tif.bak", "/data/scans/", "TIF.BAK", "/data/scans/*.TIF.BAK"},
      {"C:\\Mapy\\vse", "C:\\Mapy\\", "*", "C:\\Mapy\\*.*"},
  };
  Owned<TRasterRepository> repository(new TRasterRepository());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.written);
    auto* c = new TRasterCollection();
    c->SetDirectoryAndFilter(row.written);
    EXPECT_EQ(c->GetDirectory(), row.directory);
    EXPECT_EQ(c->Filter, row.filter);
    EXPECT_EQ(c->GetDirectoryAndFilter(), row.read);
    // The collection is handed to the repository; the test keeps no owner for it and does not
    // delete it.
    repository->SetNextElement(c);
  }
  // The look-up ignores letter case in both folder and filter, so this finds the first collection.
  repository->SetFindDirectoryAndFilter("c:\\mapy\\*.tif");
  ASSERT_NE(repository->GetActualCollection(), nullptr);
  EXPECT_EQ(repository->GetActualCollection()->Filter, "TIF");
  repository->SetFindDirectoryAndFilter("/jinde/*.tif");
  // A look-up that finds nothing clears the collection chosen before instead of leaving it in
  // place.
  EXPECT_EQ(repository->GetActualCollection(), nullptr);
}

}  // namespace
}  // namespace sulka
