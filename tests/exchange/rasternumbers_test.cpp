// What an open raster tells scripts and the raster dialog: its type and
// compression in the dialog's numbering, WarmUp and RCS.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "exchange/raster/rasters.h"
#include "exchange/raster/rasterstore.h"
#include "exchange/raster_fixture.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// A TIFF of zero pixels written by libtiff with the given layout.
void WriteLayout(const std::string& path, uint16_t bits, uint16_t samples, uint16_t photometric,
                 uint16_t compression, uint16_t extra = 0, bool tiled = false) {
  // The checks in this helper end only the helper when they fail, so a test that called it goes on
  // and then fails when it opens the file.
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_TRUE(t);
  const uint32_t w = 16, h = 16;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Each extra sample is marked as unassociated alpha. The count must already be included in
  // samples, as in the "rgba" row: 4 samples, 1 of them extra.
  if (extra) {
    std::vector<uint16_t> kinds(extra, EXTRASAMPLE_UNASSALPHA);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, extra, kinds.data());
  }
  // A TIFF colour map holds 2^bits entries per channel, so 16 for 4 bits and 256 for 8. The same
  // zero array serves red, green and blue.
  std::vector<uint16_t> map(size_t(1) << bits, 0);
  if (photometric == PHOTOMETRIC_PALETTE) TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
  // TIFF wants tile sides in multiples of 16. One 16 × 16 tile covers the whole image, so writing
  // tile 0 writes all of it.
  if (tiled) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16u);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16u);
    std::vector<uint8_t> tile(size_t(TIFFTileSize(t)), 0);
    TIFFWriteEncodedTile(t, 0, tile.data(), tmsize_t(tile.size()));
  } else {
    // All 16 rows go into one strip. The layout fields must be set before the scanline size is
    // asked for: a row takes 2 bytes at one bit a pixel and 48 bytes as 8-bit RGB.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(t)), 0);
    for (uint32_t y = 0; y < h; ++y) TIFFWriteScanline(t, row.data(), y, 0);
  }
  // Closing also writes the directory; without it a reader would find no image in the file.
  TIFFClose(t);
}

class RasterNumbers : public ::testing::Test {
 protected:
  std::string P(const std::string& name) const { return folder_.P(name); }
  testing::ScratchFolder folder_{"rasnum"};
};

// Each row writes one layout, opens it and compares the two numbers. Type depends on bits, samples
// and photometric together: 8-bit grey gives 1, but 2-bit and 16-bit grey both fall to 6, as do
// CMYK and 16-bit RGB. An alpha sample does not change the type, so "rgba" stays 5 and "grey with
// alpha" stays 1.
TEST_F(RasterNumbers, TypeAndCompressionFollowTheDialogsNumbering) {
  struct Row {
    const char* name;
    uint16_t bits, samples, photometric, compression, extra;
    bool tiled;
    int16_t rasTyp, compres;
  } rows[] = {
      {"bilevel none", 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE, 0, false, 0, 0},
      {"bilevel packbits", 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_PACKBITS, 0, false, 0, 1},
      {"bilevel group 3", 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3, 0, false, 0, 2},
      {"bilevel group 4", 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 0, false, 0, 3},
      {"bilevel modified huffman", 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTRLE, 0, false, 0, 5},
      {"grey 8 lzw", 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, 0, false, 1, 4},
      {"palette 8", 8, 1, PHOTOMETRIC_PALETTE, COMPRESSION_NONE, 0, false, 2, 0},
      {"grey 4", 4, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 0, false, 3, 0},
      {"palette 4 packbits", 4, 1, PHOTOMETRIC_PALETTE, COMPRESSION_PACKBITS, 0, false, 4, 1},
      {"rgb lzw", 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, 0, false, 5, 4},
      {"rgb deflate tiled", 8, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, 0, true, 5, 6},
      {"rgba", 8, 4, PHOTOMETRIC_RGB, COMPRESSION_NONE, 1, false, 5, 0},
      {"grey with alpha", 8, 2, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 1, false, 1, 0},
      {"grey 16", 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 0, false, 6, 0},
      {"grey 2", 2, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 0, false, 6, 0},
      {"cmyk", 8, 4, PHOTOMETRIC_SEPARATED, COMPRESSION_NONE, 0, false, 6, 0},
      {"rgb 16", 16, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, 0, false, 6, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = P(std::string(row.name) + ".tif");
    WriteLayout(path, row.bits, row.samples, row.photometric, row.compression, row.extra, row.tiled);
    Owned<TRaster> r(new TRaster());
    r->SetFileName(path);
    // Both numbers read 0 until the file is open. Since 0 is also the answer for an open
    // uncompressed bilevel file, a caller has to look at GetActive to tell the two apart.
    EXPECT_EQ(r->GetRasTyp(), 0);
    EXPECT_EQ(r->GetCompres(), 0);
    r->SetActive(true);
    ASSERT_TRUE(r->GetActive()) << r->GetErrorText();
    EXPECT_EQ(r->GetRasTyp(), row.rasTyp);
    EXPECT_EQ(r->GetCompres(), row.compres);
    EXPECT_EQ(r->GetTiled(), row.tiled);
    // Scripts read the same numbers by name.
    EXPECT_EQ(GetPropTextByName(r.get(), "RasTyp"), std::to_string(row.rasTyp));
    EXPECT_EQ(GetPropTextByName(r.get(), "Compres"), std::to_string(row.compres));
  }
  // Files of the other readers.
  testing::WriteBmp(P("colour.bmp"), 2, 2, {0, 0, 0, 0});
  // OpenRasterFile sets the name and opens in one step, so no SetActive follows. The BMP must land
  // on the same numbers as an uncompressed RGB TIFF: 5 and 0.
  Owned<TRaster> bmp(OpenRasterFile(P("colour.bmp")));
  ASSERT_TRUE(bmp && bmp->GetActive());
  EXPECT_EQ(bmp->GetRasTyp(), 5);
  EXPECT_EQ(bmp->GetCompres(), 0);
}

// Walks one raster through cold, warm, open, cooled, open again and closed. The order matters,
// because each check relies on the state the previous step left behind.
TEST_F(RasterNumbers, WarmUpReadsTheHeaderAndRcsLivesWhileOpen) {
  WriteLayout(P("a.tif"), 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW);
  Owned<TRaster> r(new TRaster());
  r->SetFileName(P("a.tif"));
  EXPECT_FALSE(r->GetWarmUp());
  // Closed: RCS reads 0 and a write is dropped.
  r->SetRCS(7);
  EXPECT_EQ(r->GetRCS(), 0);
  // Setting the property by its text name must have the same effect as SetWarmUp, and it warms the
  // raster without opening it.
  EXPECT_TRUE(SetPropTextByName(r.get(), "WarmUp", "True"));
  EXPECT_TRUE(r->GetWarmUp());
  EXPECT_FALSE(r->GetActive());
  EXPECT_EQ(r->GetPixelWidth(), 0);  // warm, but not open
  r->SetActive(true);
  EXPECT_TRUE(r->GetWarmUp());
  EXPECT_TRUE(SetPropTextByName(r.get(), "RCS", "7"));
  EXPECT_EQ(GetPropTextByName(r.get(), "RCS"), "7");
  // Cooling down closes the raster.
  r->SetWarmUp(false);
  EXPECT_FALSE(r->GetActive());
  // The value is hidden, not lost: RCS reads 0 while the raster is closed, and the 7 written
  // earlier is back after the next opening.
  EXPECT_EQ(r->GetRCS(), 0);
  EXPECT_EQ(r->GetPixelWidth(), 0);
  r->SetActive(true);
  EXPECT_EQ(r->GetRCS(), 7);
  r->SetActive(false);
  // Closing ends the warm state as well, so a raster is not left warm after SetActive(false).
  EXPECT_FALSE(r->GetWarmUp());
  // A missing file does not warm up.
  Owned<TRaster> missing(new TRaster());
  missing->SetFileName(P("none.tif"));
  // Warming up a missing file fails quietly, and the flag simply stays false. The following
  // SetActive is what must leave kNoFile in Error.
  missing->SetWarmUp(true);
  EXPECT_FALSE(missing->GetWarmUp());
  missing->SetActive(true);
  EXPECT_EQ(missing->Error, TRaster::kNoFile);
}

// The store and the raster objects share pictures by file path. The number given to Open is the
// one Close takes back. A raster that cools down asks for the picture to be dropped, but one the
// store has open must outlive that request until its Close.
TEST_F(RasterNumbers, CoolingDownDropsTheStoresPicture) {
  WriteLayout(P("a.tif"), 8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE);
  TRasterStore store;
  std::string error;
  ASSERT_TRUE(store.Open(1, P("a.tif"), error)) << error;
  // While drawn, the picture stays; closing then drops it.
  Owned<TRaster> r(OpenRasterFile(P("a.tif")));
  ASSERT_TRUE(r);
  // This raster is a different object from the store's user of the file; only the path connects
  // them.
  r->SetWarmUp(false);
  EXPECT_TRUE(store.IsOpen());
  EXPECT_TRUE(store.Keeps(P("a.tif")));
  store.Close(1);
  EXPECT_FALSE(store.Keeps(P("a.tif")));
  // Closed, the picture is kept for the next drawing until the raster cools.
  ASSERT_TRUE(store.Open(1, P("a.tif"), error)) << error;
  store.Close(1);
  EXPECT_TRUE(store.Keeps(P("a.tif")));
  // Closing through SetActive(false) cools the raster too, which is enough to drop a picture that
  // the store holds but no longer has open.
  Owned<TRaster> other(OpenRasterFile(P("a.tif")));
  other->SetActive(false);
  EXPECT_FALSE(store.Keeps(P("a.tif")));
}

}  // namespace
}  // namespace sulka
