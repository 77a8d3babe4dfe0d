/*
 * Tells a raster's format from its first bytes, reads its facts and pixels through libtiff,
 * libpng, libjpeg or a BMP reader of its own, places it in the model and draws it into a bitmap.
 * ReadAny picks the reader; ReadRasterInfo asks it for the header alone and adds the placement,
 * DecodeRaster asks for the pixels. A store's Open runs both and keeps one decoded picture, keyed
 * by path, time stamp and size. Render needs a successful Open before it, and Close ends the
 * drawing. Live stores stand in a list under a mutex, through which ReleaseRasterCaches reaches
 * each of them.
 */
#include "exchange/raster/rasterstore.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <geotiff/geotiff.h>
#include <geotiff/geovalues.h>
#include <geotiff/xtiffio.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "geometry/canvas.h"

namespace sulka {

namespace {
namespace fs = std::filesystem;

enum class Format { Unknown, Tiff, Png, Jpeg, Bmp };

std::string FileNameOnly(const std::string& path) {
  const size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

// A dot in a folder name does not count: "maps.v2/plan" has no extension and gives an empty
// string.
std::string UpperExt(const std::string& path) {
  const size_t sep = path.find_last_of("\\/");
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
  return AsciiUpperCase(path.substr(dot + 1));
}

// The content decides, not the extension, so a PNG named .tif is still read as PNG. A file that
// cannot be opened comes back as Unknown too.
Format Sniff(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return Format::Unknown;
  unsigned char b[8] = {};
  const size_t n = std::fread(b, 1, sizeof b, f);
  std::fclose(f);
  // Both byte orders of the classic TIFF header are taken, where 42 is stored as two bytes after
  // the II or MM mark.
  if (n >= 4 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                 (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42)))
    return Format::Tiff;
  if (n >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return Format::Png;
  if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return Format::Jpeg;
  if (n >= 2 && b[0] == 'B' && b[1] == 'M') return Format::Bmp;
  return Format::Unknown;
}

// True means refused, with the reason in error. The sign is tested first because the sides are
// then cast to unsigned. The product cannot wrap for callers that pass 32-bit sides and at most 4
// bytes a pixel: (2^31 - 1)² × 4 is just under 2^64.
bool TooLarge(int64_t width, int64_t height, int64_t bytesPerPixel, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "rastr nemá žádné pixely";
    return true;
  }
  if (uint64_t(width) * uint64_t(height) * uint64_t(bytesPerPixel) > kMaxRasterBytes) {
    error = "rastr je příliš velký (" + std::to_string(width) + " × " + std::to_string(height) + " pixelů)";
    return true;
  }
  return false;
}

// The shape is set first, since RowBytes takes it from the object. The zero fill matters: SetInk
// only adds bits, so a pixel nobody marks stays paper.
void Allocate(RasterPixels& p, int32_t width, int32_t height, bool twoColour) {
  p.Width = width;
  p.Height = height;
  p.TwoColour = twoColour;
  p.Data.assign(p.RowBytes() * size_t(height), 0);
}

// The leftmost pixel is the highest bit: x = 10 falls in byte 1 with mask 0x80 >> 2 = 0x20.
// Nothing is checked here; x and y must lie inside the allocated picture.
void SetInk(RasterPixels& p, int32_t x, int32_t y) {
  p.Data[size_t(y) * p.RowBytes() + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
}

// Weighted brightness against the middle of the range, in thousandths: a grey of 127 gives 127000
// and is dark, a grey of 128 gives 128000 and is not.
bool Dark(unsigned r, unsigned g, unsigned b) { return r * 299 + g * 587 + b * 114 < 128000; }

// --- TIFF ----------------------------------------------------------------------

thread_local std::string gTiffError;

// Each message overwrites the one before, so the last error of the thread is what TiffReason
// reports. Text over 511 bytes is cut.
void TiffError(const char*, const char* fmt, va_list ap) {
  char buf[512];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  gTiffError = buf;
}
void TiffWarning(const char*, const char*, va_list) {}

// Opened with the GeoTIFF tags known to libtiff, so that they are read as
// the numbers they are.
struct TiffFile {
  TIFF* tif = nullptr;
  // The libtiff handlers are global, so they are set at each opening. Clearing the old message
  // keeps a failure in this file from being explained by an earlier one.
  explicit TiffFile(const std::string& path) {
    TIFFSetErrorHandler(TiffError);
    TIFFSetWarningHandler(TiffWarning);
    gTiffError.clear();
    tif = XTIFFOpen(path.c_str(), "r");
  }
  // A failed opening leaves tif null; users of the object must test it before any call.
  ~TiffFile() {
    if (tif) XTIFFClose(tif);
  }
};

// A strip or tile longer than the whole file is a damaged count: reading
// it would only allocate for bytes that are not there.
bool ChunksFitTheFile(TIFF* tif, const std::string& path, std::string& error) {
  std::error_code ec;
  const uint64_t size = fs::file_size(path, ec);
  // Without a file size there is nothing to compare with, so the check steps aside and the
  // decoding itself has to report any trouble.
  if (ec) return true;
  const bool tiled = TIFFIsTiled(tif) != 0;
  const uint32_t n = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  for (uint32_t k = 0; k < n; ++k) {
    const uint64_t count = TIFFGetStrileByteCount(tif, k);
    // Each strip or tile is compared with the file alone, not their sum. The message counts from
    // 1.
    if (count > size) {
      error = std::string("soubor TIFF je poškozený: ") + (tiled ? "dlaždice " : "pás ") + std::to_string(k + 1) +
              " má podle hlavičky " + std::to_string(count) + " bajtů, soubor jen " + std::to_string(size);
      return false;
    }
  }
  return true;
}

std::string TiffReason() { return gTiffError.empty() ? std::string("soubor TIFF nelze přečíst") : "TIFF: " + gTiffError; }

// Only the two sides are required. The other tags fall back to a value, so a sparse header still
// describes a raster.
bool TiffInfo(TIFF* tif, RasterInfo& info, std::string& error) {
  uint32_t w = 0, h = 0;
  uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISBLACK, compression = COMPRESSION_NONE;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) {
    error = TiffReason();
    return false;
  }
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  // When the tag is missing the call leaves the variable alone, and the starting value, black as
  // minimum, stands.
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (w > uint32_t(INT32_MAX) || h > uint32_t(INT32_MAX)) {
    error = "rastr je příliš velký";
    return false;
  }
  info.Width = int32_t(w);
  info.Height = int32_t(h);
  info.Compression = int32_t(compression);
  info.Tiled = TIFFIsTiled(tif) != 0;
  // The order decides: a one-bit, one-sample picture is two-colour even when it carries a palette.
  if (spp == 1 && bps == 1) info.Type = rtTwoColour;
  else if (photometric == PHOTOMETRIC_PALETTE) info.Type = rtPalette;
  else if (spp == 1) info.Type = rtGrey;
  else info.Type = rtColour;
  uint16_t extra = 0;
  uint16_t* extraTypes = nullptr;
  TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  info.SampleBits = int16_t(bps);
  // Extra samples such as alpha are not colour: four samples with one extra give 3 channels. A
  // count of extras that would leave nothing is ignored.
  info.Channels = int16_t(spp > extra ? spp - extra : spp);
  // Four colour samples are ink separations, not a colour of the screen.
  if (photometric == PHOTOMETRIC_SEPARATED) info.Channels = int16_t(spp);
  return true;
}

// --- GeoTIFF tags ------------------------------------------------------------

// The numbers of a double-valued tag; false when it is missing.
bool TagDoubles(TIFF* tif, ttag_t tag, std::vector<double>& values) {
  values.clear();
  // Null means that libtiff does not know the tag, which is why the file has to be opened through
  // TiffFile.
  const TIFFField* field = TIFFFieldWithTag(tif, tag);
  if (!field) return false;
  double* data = nullptr;
  uint32_t count = 0;
  // The library writes the count through a pointer whose width depends on the field: 32 bits for
  // TIFF_VARIABLE2, 16 bits otherwise. The wrong variable here would give a wrong count or
  // overwrite its neighbour.
  if (TIFFFieldReadCount(field) == TIFF_VARIABLE2) {
    if (!TIFFGetField(tif, tag, &count, &data)) return false;
  } else {
    uint16_t count16 = 0;
    if (!TIFFGetField(tif, tag, &count16, &data)) return false;
    count = count16;
  }
  // The array belongs to libtiff and goes with the open file, so the numbers are copied out.
  if (data) values.assign(data, data + count);
  return true;
}

thread_local std::string gGeoKeyError;

// Keeps the first error, unlike TiffError, which keeps the last; warnings are passed over. Whoever
// starts a new reading must clear gGeoKeyError first.
void GeoKeyError(GTIF*, int level, const char* fmt, ...) {
  if (level != LIBGEOTIFF_ERROR || !gGeoKeyError.empty()) return;
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  gGeoKeyError = buf;
}

// A missing key, one of another type, one with several values and one that cannot be read all give
// 0, so callers take 0 as "not stated".
int32_t ShortKey(GTIF* gtif, geokey_t key) {
  int size = 0;
  tagtype_t type = TYPE_UNKNOWN;
  if (GTIFKeyInfo(gtif, key, &size, &type) != 1 || type != TYPE_SHORT) return 0;
  unsigned short value = 0;
  return GTIFKeyGetSHORT(gtif, key, &value, 0, 1) == 1 ? int32_t(value) : 0;
}

bool AllFinite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

constexpr int32_t kModelEpsg = 5514;

// Fills the key fields and a notice for the user. Nothing here refuses the raster: the placement
// is worked out from the tags afterwards, whatever the coordinate system turns out to be.
void ReadGeoKeys(TIFF* tif, GeoTiffPlacement& g) {
  gGeoKeyError.clear();
  GTIF* gtif = GTIFNewEx(tif, GeoKeyError, nullptr);
  // A handle may come back although an error was reported, so both signs are tested, and the
  // handle is freed before leaving.
  if (!gtif || !gGeoKeyError.empty()) {
    if (gtif) GTIFFree(gtif);
    g.Notice = "klíče GeoTIFF jsou poškozené (" + (gGeoKeyError.empty() ? std::string("nelze je přečíst") : gGeoKeyError) +
               "), souřadnicový systém rastru je neznámý";
    return;
  }
  const int32_t model = ShortKey(gtif, GTModelTypeGeoKey);
  g.PixelIsPoint = ShortKey(gtif, GTRasterTypeGeoKey) == RasterPixelIsPoint;
  g.ProjectedEpsg = ShortKey(gtif, ProjectedCSTypeGeoKey);
  g.GeographicEpsg = ShortKey(gtif, GeographicTypeGeoKey);
  g.Geographic = model == ModelTypeGeographic;
  GTIFFree(gtif);
  // Common ending of the notices below. The first case that fits wins; a projected code of 0 or
  // 5514 adds no notice, while 32633, for example, is named in it.
  const std::string model5514 = " a ne S-JTSK (EPSG:5514) jako mapa";
  if (g.Geographic)
    g.Notice = "rastr je v zeměpisných souřadnicích" +
               (g.GeographicEpsg > 0 && g.GeographicEpsg != KvUserDefined ? " (EPSG:" + std::to_string(g.GeographicEpsg) + ")"
                                                                         : std::string()) +
               model5514;
  else if (model == ModelTypeGeocentric)
    g.Notice = "rastr je v geocentrických souřadnicích" + model5514;
  else if (g.ProjectedEpsg == KvUserDefined)
    g.Notice = "rastr je ve vlastním souřadnicovém systému souboru" + model5514;
  else if (g.ProjectedEpsg != 0 && g.ProjectedEpsg != kModelEpsg)
    g.Notice = "rastr je v souřadnicovém systému EPSG:" + std::to_string(g.ProjectedEpsg) + model5514;
}

// Turns the placement tags into a world file, or into the reason why there is none. A pixel scale
// with a tie point is preferred, then the matrix; tie points alone or a scale alone cannot place
// the raster.
void ReadGeoTiff(TIFF* tif, GeoTiffPlacement& g) {
  g = {};
  std::vector<double> scale, ties, matrix;
  const bool hasScale = TagDoubles(tif, TIFFTAG_GEOPIXELSCALE, scale);
  const bool hasTies = TagDoubles(tif, TIFFTAG_GEOTIEPOINTS, ties);
  const bool hasMatrix = TagDoubles(tif, TIFFTAG_GEOTRANSMATRIX, matrix);
  if (!hasScale && !hasTies && !hasMatrix) return;
  ReadGeoKeys(tif, g);
  auto damaged = [&](const std::string& why) {
    g.Kind = GeoTiffPlacement::gpDamaged;
    g.Reason = "značky GeoTIFF jsou poškozené: " + why;
  };
  // The shapes are settled before any number is used, because the code below indexes the scale to
  // 1, the tie points to 5 and the matrix to 7 without asking again.
  if (hasTies && (ties.empty() || ties.size() % 6 != 0)) return damaged("vlícovací bod nemá šest čísel");
  if (hasScale && scale.size() < 2) return damaged("velikost pixelu nemá dvě čísla");
  if (hasMatrix && matrix.size() != 16) return damaged("transformace nemá 16 čísel");
  // Pixel-is-point tags name the centre of the upper-left pixel where the
  // others name its corner; world files name the centre.
  const double toCentre = g.PixelIsPoint ? 0.0 : 0.5;
  WorldFile& w = g.World;
  if (hasScale && hasTies) {
    // Only the first tie point places the raster, so only its six numbers have to be finite.
    if (!AllFinite(scale) || !AllFinite({ties.begin(), ties.begin() + 6}))
      return damaged("velikost pixelu nebo vlícovací bod není konečné číslo");
    // With a scale of 2 and a tie point of pixel (0, 0) at X 1000, C is 1000 + 0.5 × 2 = 1001 when
    // the tie names the corner, and 1000 when it names the centre.
    w.A = scale[0];
    // The tag holds the pixel height as a positive number, while rows run down, hence the sign. A
    // height of 2 and a tie at Y 500 in row 0 give F = 500 - 1 = 499.
    w.E = -scale[1];
    w.C = ties[3] - ties[0] * w.A + toCentre * w.A;
    w.F = ties[4] - ties[1] * w.E + toCentre * w.E;
  } else if (hasMatrix) {
    if (!AllFinite(matrix)) return damaged("transformace obsahuje číslo, které není konečné");
    // The matrix is stored by rows: X = m0·column + m1·row + m3 and Y = m4·column + m5·row + m7.
    w.A = matrix[0], w.B = matrix[1], w.D = matrix[4], w.E = matrix[5];
    w.C = matrix[3] + toCentre * (w.A + w.B);
    w.F = matrix[7] + toCentre * (w.D + w.E);
    // Tested before the pixel size: a quarter turn has zero in A and E and would otherwise be
    // reported as damage instead of a turn.
    if (w.B != 0 || w.D != 0) {
      g.Kind = GeoTiffPlacement::gpTurned;
      g.Reason = "natočený rastr (transformace GeoTIFF s otočením) nekreslíme";
      return;
    }
  } else if (hasTies) {
    g.Kind = GeoTiffPlacement::gpControlPointsOnly;
    g.Reason = "rastr má jen vlícovací body (" + std::to_string(ties.size() / 6) +
               ") bez velikosti pixelu; bez transformace ho neumístíme, leží v pixelech od počátku";
    return;
  } else {
    // Only a pixel scale is left here, which says nothing of position. The notice about the
    // coordinate system is dropped, as no coordinates are used.
    g.Kind = GeoTiffPlacement::gpNone;
    g.Notice.clear();
    return;
  }
  if (!(w.A > 0) || !(w.E < 0)) return damaged("velikost pixelu není kladná (pixely musí běžet vpravo a dolů)");
  g.Kind = GeoTiffPlacement::gpPlaced;
}

// One reader for three wishes: info, pixels and geo may each be null, and only what is asked for
// is filled in. Without pixels it stops after the header.
bool ReadTiff(const std::string& path, RasterInfo* info, RasterPixels* pixels, GeoTiffPlacement* geo,
              std::string& error) {
  TiffFile file(path);
  if (!file.tif) {
    error = TiffReason();
    return false;
  }
  // Stands in when the caller wants no info, because the decoding needs the sides and the type
  // anyway.
  RasterInfo own;
  if (!TiffInfo(file.tif, info ? *info : own, error)) return false;
  if (geo) ReadGeoTiff(file.tif, *geo);
  if (!pixels) return true;
  const RasterInfo& i = info ? *info : own;
  // A tiled picture is also held whole as four-byte pixels while it is converted, so it is
  // measured by 4 bytes; strips need only the 3 of the result.
  if (TooLarge(i.Width, i.Height, TIFFIsTiled(file.tif) ? 4 : 3, error)) return false;
  if (!ChunksFitTheFile(file.tif, path, error)) return false;
  const bool two = i.Type == rtTwoColour;
  Allocate(*pixels, i.Width, i.Height, two);
  // Takes one row of libtiff's packed pixels into the picture's own layout, leaving alpha out. A
  // two-colour raster gets ink where the resulting colour is dark, so either meaning of the bit in
  // the file comes out right.
  auto put = [&](const uint32_t* from, int32_t y) {
    for (int32_t x = 0; x < i.Width; ++x) {
      const uint32_t p = from[x];
      const unsigned r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
      if (two) {
        if (Dark(r, g, b)) SetInk(*pixels, x, y);
      } else {
        uint8_t* to = &pixels->Data[size_t(y) * pixels->RowBytes() + size_t(x) * 3];
        to[0] = uint8_t(r), to[1] = uint8_t(g), to[2] = uint8_t(b);
      }
    }
  };
  if (!TIFFIsTiled(file.tif)) {
    // Strip by strip: the four bytes a pixel are held for one strip only.
    uint32_t perStrip = 0;
    TIFFGetFieldDefaulted(file.tif, TIFFTAG_ROWSPERSTRIP, &perStrip);
    // A missing tag means the whole image in one strip and comes as a huge number. The clamp cuts
    // it to the height, which TooLarge has already shown to be at least 1.
    perStrip = std::clamp<uint32_t>(perStrip, 1, uint32_t(i.Height));
    // One strip may be the entire picture, and at four bytes a pixel it can pass the limit even
    // though the three-byte result did not.
    if (TooLarge(i.Width, perStrip, 4, error)) return false;
    std::vector<uint32_t> strip(size_t(i.Width) * perStrip);
    // The step must be the strip height: libtiff accepts only the first row of a strip here.
    for (uint32_t row = 0; row < uint32_t(i.Height); row += perStrip) {
      if (!TIFFReadRGBAStrip(file.tif, row, strip.data())) {
        // The reason is taken and the half-filled picture emptied, so a failure hands over no
        // partial image.
        error = TiffReason();
        *pixels = {};
        return false;
      }
      // The strip's rows come bottom up.
      const uint32_t rows = std::min(perStrip, uint32_t(i.Height) - row);
      // With 20 rows in strips of 8, the last strip starts at row 16 and has 4 rows: buffer row 3
      // goes to picture row 16 and buffer row 0 to row 19.
      for (uint32_t k = 0; k < rows; ++k) put(&strip[size_t(rows - 1 - k) * size_t(i.Width)], int32_t(row + k));
    }
    return true;
  }
  std::vector<uint32_t> rgba(size_t(i.Width) * size_t(i.Height));
  // The top-left orientation gives the rows in drawing order, so no turning is needed as with
  // strips. The final 0 tells libtiff not to stop at the first error.
  if (!TIFFReadRGBAImageOriented(file.tif, uint32_t(i.Width), uint32_t(i.Height), rgba.data(), ORIENTATION_TOPLEFT,
                                 0)) {
    error = TiffReason();
    *pixels = {};
    return false;
  }
  for (int32_t y = 0; y < i.Height; ++y) put(&rgba[size_t(y) * size_t(i.Width)], y);
  return true;
}

// --- PNG -----------------------------------------------------------------------

bool ReadPng(const std::string& path, RasterInfo* info, RasterPixels* pixels, std::string& error) {
  // The header tells what the simplified reading hides: a one-bit grey
  // picture is a two-colour raster.
  std::string head;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f) {
    char b[26];
    head.assign(b, std::fread(b, 1, sizeof b, f));
    std::fclose(f);
  }
  if (head.size() < 26) {
    error = "soubor PNG je poškozený";
    return false;
  }
  // The first 26 bytes are the 8-byte signature, the length and name of the header chunk, width
  // and height of 4 bytes each, then the bit depth and the colour type.
  const int depth = uint8_t(head[24]), colourType = uint8_t(head[25]);
  const bool two = depth == 1 && colourType == 0;
  png_image image;
  // The simplified interface of libpng demands a zeroed structure with the version filled in
  // before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = std::string("PNG: ") + image.message;
    png_image_free(&image);
    return false;
  }
  if (image.width > uint32_t(INT32_MAX) || image.height > uint32_t(INT32_MAX)) {
    png_image_free(&image);
    error = "rastr je příliš velký";
    return false;
  }
  const int32_t w = int32_t(image.width), h = int32_t(image.height);
  if (info) {
    info->Width = w;
    info->Height = h;
    // Bit 2 marks colour but is also set in type 3, the palette, so the palette must be asked
    // about first. Types 0 and 4 are grey.
    info->Type = two ? rtTwoColour : colourType == 3 ? rtPalette : (colourType & 2) ? rtColour : rtGrey;
    info->SampleBits = int16_t(depth);
    // Alpha is not counted: type 6 gives 3 channels and type 4 gives 1.
    info->Channels = (colourType & 2) && colourType != 3 ? 3 : 1;
    info->Compression = COMPRESSION_ADOBE_DEFLATE;
  }
  if (!pixels) {
    png_image_free(&image);
    return true;
  }
  if (TooLarge(w, h, 3, error)) {
    png_image_free(&image);
    return false;
  }
  // The format comes before PNG_IMAGE_SIZE, which computes the buffer from it.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // Transparent places are laid over white, so they look like paper and give no ink in a
  // two-colour raster.
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, rgb.data(), 0, nullptr)) {
    error = std::string("PNG: ") + image.message;
    png_image_free(&image);
    return false;
  }
  png_image_free(&image);
  Allocate(*pixels, w, h, two);
  if (!two) {
    // The buffer is taken over instead of copied. It is packed at width × 3 bytes a row, so this
    // holds only while RowBytes gives the same for a colour picture.
    pixels->Data = std::move(rgb);
    return true;
  }
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
      if (Dark(p[0], p[1], p[2])) SetInk(*pixels, x, y);
    }
  return true;
}

// --- JPEG ----------------------------------------------------------------------

struct JpegError {
  // Must stay the first member: libjpeg knows only this part, and JpegErrorExit casts its address
  // back to the whole structure.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// The library's own handler ends the program. This one must not return either, so it keeps the
// message and jumps back into ReadJpegFile.
void JpegErrorExit(j_common_ptr c) {
  auto* e = reinterpret_cast<JpegError*>(c->err);
  (*c->err->format_message)(c, e->message);
  std::longjmp(e->jump, 1);
}
void JpegSilent(j_common_ptr) {}

// No object with a destructor lives in this frame after setjmp: the jump
// would skip it.
bool ReadJpegFile(FILE* f, RasterInfo* info, RasterPixels* pixels, char* message) {
  jpeg_decompress_struct cinfo;
  JpegError jerr;
  cinfo.err = jpeg_std_error(&jerr.mgr);
  jerr.mgr.error_exit = JpegErrorExit;
  jerr.mgr.output_message = JpegSilent;
  jerr.message[0] = 0;
  // Set before the first library call that may fail; a later error in any of them lands here, with
  // the message already formatted.
  if (setjmp(jerr.jump)) {
    // Copies one byte less than the buffer holds; the caller's zeroed buffer supplies the ending
    // zero.
    std::strncpy(message, jerr.message, JMSG_LENGTH_MAX - 1);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  // The limit holds even when only the header is wanted, and zero sides are refused along with it.
  if (cinfo.image_width > uint32_t(INT32_MAX) || cinfo.image_height > uint32_t(INT32_MAX) ||
      uint64_t(cinfo.image_width) * cinfo.image_height * 3 > kMaxRasterBytes || cinfo.image_width == 0 ||
      cinfo.image_height == 0) {
    // A marker rather than a text for the user: ReadJpeg compares it exactly and puts a Czech
    // sentence in its place, so the two must change together.
    std::strcpy(message, "TOO LARGE");
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (info) {
    info->Width = int32_t(cinfo.image_width);
    info->Height = int32_t(cinfo.image_height);
    info->Type = cinfo.num_components == 1 ? rtGrey : rtColour;
    info->SampleBits = int16_t(cinfo.data_precision);
    info->Channels = int16_t(cinfo.num_components);
    info->Compression = COMPRESSION_JPEG;
  }
  if (pixels) {
    // The output colours can only be chosen between reading the header and starting the
    // decompression. Grey pictures are widened to three bytes as well.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    Allocate(*pixels, int32_t(cinfo.output_width), int32_t(cinfo.output_height), false);
    // The library moves output_scanline forward itself, which both ends the loop and selects the
    // next row of the picture.
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = &pixels->Data[size_t(cinfo.output_scanline) * pixels->RowBytes()];
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
  }
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool ReadJpeg(const std::string& path, RasterInfo* info, RasterPixels* pixels, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "soubor nelze otevřít";
    return false;
  }
  char message[JMSG_LENGTH_MAX] = {};
  const bool ok = ReadJpegFile(f, info, pixels, message);
  // Reached after a failure too, because the jump ends inside ReadJpegFile and that function
  // returns normally.
  std::fclose(f);
  if (!ok) {
    if (std::strcmp(message, "TOO LARGE") == 0) error = "rastr je příliš velký nebo prázdný";
    else error = std::string("JPEG: ") + message;
    // An error may come in the middle of the rows, so whatever was decoded is thrown away.
    if (pixels) *pixels = {};
  }
  return ok;
}

// --- BMP -----------------------------------------------------------------------

uint32_t U32(const std::string& b, size_t at) {
  // Lowest byte first, whatever the machine. The caller must have made sure that four bytes are
  // there. The casts to unsigned char keep bytes above 127 from spreading their sign.
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t U16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

bool ReadBmp(const std::string& path, RasterInfo* info, RasterPixels* pixels, std::string& error) {
  std::string b;
  if (!ReadFileBytes(path, b)) {
    error = "soubor nelze přečíst";
    return false;
  }
  // 54 bytes are the file header of 14 and the shortest accepted information header of 40; the
  // older 12-byte header is refused.
  if (b.size() < 54 || U32(b, 14) < 40) {
    error = "soubor BMP je poškozený nebo má nepodporovanou hlavičku";
    return false;
  }
  const uint32_t offset = U32(b, 10), dib = U32(b, 14);
  const int32_t w = int32_t(U32(b, 18));
  // Signed on purpose: a negative height means that the rows are stored from the top down.
  const int32_t rawH = int32_t(U32(b, 22));
  const uint16_t bpp = U16(b, 28);
  const uint32_t compression = U32(b, 30);
  uint32_t colours = U32(b, 46);
  // The three masks sit at 54..65: just after a 40-byte header, inside a longer one. A header
  // that ends part way through them, or a file that ends before them, holds no masks at all.
  if (compression == 3 && ((dib > 40 && dib < 52) || b.size() < 66)) {
    error = "soubor BMP je poškozený";
    return false;
  }
  // Bit fields are taken when they are the plain blue, green, red bytes.
  const bool plainFields = compression == 3 && bpp == 32 && U32(b, 54) == 0x00FF0000 && U32(b, 58) == 0x0000FF00 &&
                           U32(b, 62) == 0x000000FF;
  if ((compression != 0 && !plainFields) || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)) {
    error = "komprimované BMP nebo BMP s " + std::to_string(bpp) + " bity na pixel nečteme";
    return false;
  }
  // The smallest 32-bit number has no positive counterpart, so it is refused before the height is
  // negated.
  if (w <= 0 || rawH == 0 || rawH == INT32_MIN) {
    error = "soubor BMP je poškozený";
    return false;
  }
  const bool bottomUp = rawH > 0;
  const int32_t h = bottomUp ? rawH : -rawH;
  // Zero colours means a full palette, and more than the index can reach is cut: 4 bits a pixel
  // give at most 16.
  if (bpp <= 8 && (colours == 0 || colours > (1u << bpp))) colours = 1u << bpp;
  const size_t paletteAt = 14 + size_t(dib);
  // Rows are padded to whole groups of four bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) /
  // 32 = 8 groups, so 32 bytes for 30 used.
  const uint64_t stride = (uint64_t(w) * bpp + 31) / 32 * 4;
  if (TooLarge(w, h, 3, error)) return false;
  // Both the rows and the palette must lie within the file; the loops below read without further
  // checks and lean on this test.
  if (uint64_t(offset) + stride * uint64_t(h) > b.size() || (bpp <= 8 && paletteAt + 4 * colours > b.size())) {
    error = "soubor BMP je zkrácený";
    return false;
  }
  const bool two = bpp == 1;
  if (info) {
    info->Width = w;
    info->Height = h;
    info->Type = two ? rtTwoColour : bpp <= 8 ? rtPalette : rtColour;
    info->SampleBits = int16_t(bpp <= 8 ? bpp : 8);
    info->Channels = bpp <= 8 ? 1 : 3;
  }
  if (!pixels) return true;
  Allocate(*pixels, w, h, two);
  for (int32_t y = 0; y < h; ++y) {
    // In a picture of 3 rows stored bottom up, drawing row 0 is stored row 2.
    const size_t row = offset + size_t(stride) * size_t(bottomUp ? h - 1 - y : y);
    for (int32_t x = 0; x < w; ++x) {
      unsigned r, g, bl;
      if (bpp <= 8) {
        const size_t bit = size_t(x) * bpp;
        const unsigned byte = uint8_t(b[row + bit / 8]);
        // Pixels are packed from the high bits down. At 4 bits, x = 2 starts at bit 8, the upper
        // half of byte 1 (shift 4), and x = 3 at bit 12, the lower half (shift 0).
        const unsigned index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // An index past the palette leaves the pixel as Allocate made it: paper in a two-colour
        // raster, black in the others.
        if (index >= colours) continue;
        const size_t at = paletteAt + 4 * size_t(index);
        bl = uint8_t(b[at]), g = uint8_t(b[at + 1]), r = uint8_t(b[at + 2]);
      } else {
        const size_t at = row + size_t(x) * (bpp / 8);
        // Stored as blue, green, red; the fourth byte of a 32-bit pixel is not used.
        bl = uint8_t(b[at]), g = uint8_t(b[at + 1]), r = uint8_t(b[at + 2]);
      }
      if (two) {
        // The palette's colour decides, not the index, so a palette with black and white swapped
        // still puts ink in the right places.
        if (Dark(r, g, bl)) SetInk(*pixels, x, y);
      } else {
        uint8_t* to = &pixels->Data[size_t(y) * pixels->RowBytes() + size_t(x) * 3];
        to[0] = uint8_t(r), to[1] = uint8_t(g), to[2] = uint8_t(bl);
      }
    }
  }
  return true;
}

// Leaves geo untouched for anything but TIFF, so the caller's fresh value then means no tags.
bool ReadAny(const std::string& path, RasterInfo* info, RasterPixels* pixels, std::string& error,
             GeoTiffPlacement* geo = nullptr) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    error = "soubor neexistuje";
    return false;
  }
  switch (Sniff(path)) {
    case Format::Tiff: return ReadTiff(path, info, pixels, geo, error);
    case Format::Png: return ReadPng(path, info, pixels, error);
    case Format::Jpeg: return ReadJpeg(path, info, pixels, error);
    case Format::Bmp: return ReadBmp(path, info, pixels, error);
    case Format::Unknown: break;
  }
  // The extension only chooses the wording of the refusal; it never makes a file readable.
  const std::string ext = UpperExt(path);
  if (ext == "RAS" || ext == "RAK" || ext == "CIT")
    error = "rastrové formáty výrobce (RAS, RAK, CIT) Sulka nečte; převeďte rastr do TIFF se souborem .tfw";
  else
    error = "neznámý formát rastru (čteme TIFF, PNG, JPEG a BMP)";
  return false;
}

}  // namespace

namespace {
// Finite numbers, no turn, pixels running right and down: the store draws
// rasters unturned only. The subject names where the numbers came from.
bool UsableWorld(const WorldFile& world, const std::string& subject, std::string& error) {
  const double values[] = {world.A, world.D, world.B, world.E, world.C, world.F};
  // Finiteness comes first: a NaN differs from 0 and would otherwise be reported as a turn.
  if (!std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); })) {
    error = subject + " obsahuje číslo, které není konečné";
    return false;
  }
  if (world.D != 0 || world.B != 0) {
    error = "natočený rastr (" + subject + " s otočením) nekreslíme";
    return false;
  }
  // Zero sizes are refused too, since the drawing divides by them.
  if (!(world.A > 0) || !(world.E < 0)) {
    error = subject + " nemá kladnou šířku a zápornou výšku pixelu";
    return false;
  }
  return true;
}
}  // namespace

// The name to write, whether or not it exists: "plan.tif" gives "plan.tfw", "PLAN.TIF" gives
// "PLAN.TFW", "foto.jpeg" gives "foto.jgw", and a name without an extension gets ".wld". The case
// of the extension's last letter decides the case of the W.
std::string WorldFileNameFor(const std::string& imagePath) {
  const size_t sep = imagePath.find_last_of("\\/");
  const size_t start = sep == std::string::npos ? 0 : sep + 1;
  const size_t dot = imagePath.rfind('.');
  if (dot == std::string::npos || dot < start) return imagePath + ".wld";
  const std::string ext = imagePath.substr(dot + 1);
  if (ext.empty()) return imagePath.substr(0, dot) + ".wld";
  const bool upper = ext.back() >= 'A' && ext.back() <= 'Z';
  const std::string w = upper ? "W" : "w";
  if (ext.size() >= 2) return imagePath.substr(0, dot + 1) + ext.front() + ext.back() + w;
  return imagePath + w;
}

// The world file that exists, or an empty string. For "plan.tif" the order is "plan.tfw",
// "plan.tifw", "plan.wld", and the first regular file wins.
std::string FindWorldFile(const std::string& imagePath) {
  const size_t sep = imagePath.find_last_of("\\/");
  const size_t dot = imagePath.rfind('.');
  const bool hasExt = dot != std::string::npos && (sep == std::string::npos || dot > sep);
  const std::string base = hasExt ? imagePath.substr(0, dot) : imagePath;
  const std::string ext = hasExt ? imagePath.substr(dot + 1) : std::string();
  std::vector<std::string> candidates;
  if (ext.size() >= 2) candidates.push_back(base + "." + ext.front() + ext.back() + "w");
  if (!ext.empty()) candidates.push_back(base + "." + ext + "w");
  candidates.push_back(base + ".wld");
  for (const std::string& c : candidates) {
    const std::string resolved = ResolvePath(c);
    std::error_code ec;
    if (fs::is_regular_file(resolved, ec)) return resolved;
  }
  return {};
}

bool ParseWorldFile(std::string_view text, WorldFile& world, std::string& error) {
  double v[6];
  int n = 0;
  size_t at = 0;
  // A last line without a line break is read as well. Whatever follows the sixth number is
  // ignored.
  while (n < 6 && at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // Moved on before the line is examined, so that skipping a blank line cannot repeat it.
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty()) continue;
    if (!TextToFloat(line, v[n], '.')) {
      error = "řádek " + std::to_string(n + 1) + " souřadnicového souboru není číslo: " + std::string(line);
      return false;
    }
    ++n;
  }
  if (n < 6) {
    error = "souřadnicový soubor má méně než šest čísel";
    return false;
  }
  world = {v[0], v[1], v[2], v[3], v[4], v[5]};
  return UsableWorld(world, "souřadnicový soubor", error);
}

// Recognises coordinates written as positive westing and southing by their range alone, limits
// included, judging from the centre of the upper-left pixel: 600000 and 1100000 pass, -600000 and
// -1100000 do not.
bool IsPositiveSJTSK(const WorldFile& world) {
  return world.C >= 400000 && world.C <= 950000 && world.F >= 900000 && world.F <= 1350000;
}

// Needs Width and Height already in info. It writes into info only after all checks, so a refused
// placement changes nothing there.
bool PlaceRaster(const WorldFile& world, RasterInfo& info, std::string& error) {
  if (!UsableWorld(world, "umístění rastru", error)) return false;
  const double sizeX = world.A, sizeY = -world.E;
  const double extentX = info.Width * sizeX, extentY = info.Height * sizeY;
  // The raster's lower-left corner as the numbers stand.
  double minX = world.C - sizeX / 2;
  // From the pixel centre to the edge, then down the whole height: C 1001, F 499 and pixels of 2
  // in a 100 × 50 raster give the corner (1000, 400).
  double minY = world.F + sizeY / 2 - extentY;
  if (IsPositiveSJTSK(world)) {
    // The server's positive interval along each axis, negated into the model.
    const double originX = world.C + sizeX / 2 - extentX;  // westing of the east edge
    const double originY = world.F - sizeY / 2;             // southing of the north edge
    // Swapping the sign also swaps the ends of the interval. With C 600001, pixels of 2 and 100
    // columns, the east edge is at 600001 + 1 - 200 = 599802, so minX is -599802 - 200 = -600002.
    minX = -originX - extentX;
    minY = -originY - extentY;
  }
  // Finite inputs can still overflow when multiplied by the sides, so both corners are tested. A
  // raster of zero extent is refused here as well.
  if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(minX + extentX) ||
      !std::isfinite(minY + extentY) || !(extentX > 0) || !(extentY > 0)) {
    error = "umístění rastru vede mimo rozsah čísel";
    return false;
  }
  info.Georeferenced = true;
  info.PixelSizeX = sizeX;
  info.PixelSizeY = sizeY;
  info.OriginX = minX;
  info.OriginY = minY;
  return true;
}

// Reports the tags alone, without looking for a world file. Anything that does not begin as a TIFF
// gives the default value, while a TIFF that cannot be opened counts as damaged.
GeoTiffPlacement ReadGeoTiffPlacement(const std::string& path) {
  GeoTiffPlacement g;
  const std::string resolved = ResolvePath(path);
  if (Sniff(resolved) != Format::Tiff) return g;
  TiffFile file(resolved);
  if (!file.tif) {
    g.Kind = GeoTiffPlacement::gpDamaged;
    g.Reason = TiffReason();
    return g;
  }
  ReadGeoTiff(file.tif, g);
  return g;
}

bool ReadRasterInfo(const std::string& path, RasterInfo& info, std::string& error) {
  info = {};
  const std::string resolved = ResolvePath(path);
  GeoTiffPlacement geo;
  if (!ReadAny(resolved, &info, nullptr, error, &geo)) return false;
  std::error_code ec;
  info.FileSize = int64_t(fs::file_size(resolved, ec));
  // A failed size query returns a huge value, which must not stay in info.
  if (ec) info.FileSize = 0;
  // A world file beside the image wins over the tags.
  const std::string worldPath = FindWorldFile(resolved);
  if (!worldPath.empty()) {
    std::string text;
    WorldFile world;
    // A world file that is present but unusable fails the reading; there is no falling back to the
    // tags, which might put the raster somewhere else.
    if (!ReadFileBytes(worldPath, text) || !ParseWorldFile(text, world, error) || !PlaceRaster(world, info, error)) {
      if (error.empty()) error = "souřadnicový soubor nelze přečíst";
      error = FileNameOnly(worldPath) + ": " + error;
      return false;
    }
    return true;
  }
  switch (geo.Kind) {
    case GeoTiffPlacement::gpNone: return true;
    // Still a success: the raster stays without a placement and the user learns why from the
    // notice.
    case GeoTiffPlacement::gpControlPointsOnly: info.Notice = geo.Reason; return true;
    case GeoTiffPlacement::gpTurned:
    case GeoTiffPlacement::gpDamaged: error = geo.Reason; return false;
    case GeoTiffPlacement::gpPlaced: break;
  }
  if (!PlaceRaster(geo.World, info, error)) {
    error = "značky GeoTIFF: " + error;
    return false;
  }
  if (!geo.Notice.empty()) info.Notice = geo.Notice + "; souřadnice bereme tak, jak jsou";
  return true;
}

bool DecodeRaster(const std::string& path, RasterPixels& pixels, std::string& error) {
  pixels = {};
  return ReadAny(ResolvePath(path), nullptr, &pixels, error);
}

void TRasterView::SetWindow(const RasterWindow& window, int32_t width, int32_t height) {
  window_ = window;
  width_ = width;
  height_ = height;
}

// Pixel rows run down and raster y runs up: in a window from Y 100, 50 high, over 100 pixels, py 0
// gives 150 and py 100 gives 100. A view without size gives the window's lower-left corner instead
// of dividing by zero.
void TRasterView::PixelToRaster(double px, double py, double& x, double& y) const {
  x = width_ > 0 ? window_.X + px * window_.Width / width_ : window_.X;
  y = height_ > 0 ? window_.Y + window_.Height - py * window_.Height / height_ : window_.Y;
}

namespace {
std::mutex gStoresMutex;
std::vector<TRasterStore*>& LiveStores() {
  // Made on first use, so a store that is itself a global object can register whatever the order
  // of initialisation.
  static std::vector<TRasterStore*> stores;
  return stores;
}
}  // namespace

TRasterStore::TRasterStore() {
  std::lock_guard lock(gStoresMutex);
  LiveStores().push_back(this);
}

TRasterStore::~TRasterStore() {
  std::lock_guard lock(gStoresMutex);
  auto& stores = LiveStores();
  stores.erase(std::remove(stores.begin(), stores.end(), this), stores.end());
}

void ReleaseRasterCaches(const std::string& path) {
  if (path.empty()) return;
  const std::string resolved = ResolvePath(path);
  // Held during the whole round, so no store can leave the list and be destroyed meanwhile.
  // Release must therefore never take this mutex itself.
  std::lock_guard lock(gStoresMutex);
  for (TRasterStore* store : LiveStores()) store->Release(resolved);
}

// Expects a path already resolved, as the comparison is by plain text with the one Open stored.
void TRasterStore::Release(const std::string& resolvedPath) {
  if (resolvedPath != cachedPath_) return;
  // A picture being drawn stays until its drawing closes it.
  if (open_) {
    dropOnClose_ = true;
    return;
  }
  cachedPath_.clear();
  pixels_ = {};
}

bool TRasterStore::Keeps(const std::string& path) const {
  return !cachedPath_.empty() && cachedPath_ == ResolvePath(path);
}

bool TRasterStore::Open(int32_t slot, const std::string& path, std::string& error) {
  // Ends whatever drawing is still open, which also carries out a release that was waiting for it.
  Close(slot_);
  const std::string resolved = ResolvePath(path);
  // The header and placement are read at each opening, even when the pixels are kept, because a
  // world file can change while the image does not.
  if (!ReadRasterInfo(resolved, info_, error)) return false;
  std::error_code ec;
  const auto stamp = fs::last_write_time(resolved, ec);
  const int64_t stampCount = ec ? 0 : int64_t(stamp.time_since_epoch().count());
  if (resolved != cachedPath_ || stampCount != cachedStamp_ || info_.FileSize != cachedSize_ ||
      pixels_.Width != info_.Width || pixels_.Height != info_.Height) {
    // Forgotten before decoding starts: if that fails, the old key must not vouch for pixels that
    // are gone.
    cachedPath_.clear();
    if (!DecodeRaster(resolved, pixels_, error)) return false;
    // The header and the pixels come from two separate readings, and the file may have been
    // replaced in between. Render relies on both having the same sides.
    if (pixels_.Width != info_.Width || pixels_.Height != info_.Height) {
      pixels_ = {};
      error = "rastr se při čtení změnil";
      return false;
    }
    cachedPath_ = resolved;
    cachedStamp_ = stampCount;
    cachedSize_ = info_.FileSize;
  }
  open_ = true;
  slot_ = slot;
  return true;
}

RasterWindow TRasterStore::Extent() const {
  return {info_.OriginX, info_.OriginY, info_.ExtentX(), info_.ExtentY()};
}

bool TRasterStore::Render(const TRasterView& view, TBitmap& target) {
  if (!open_) return false;
  const int32_t width = std::min(view.Width(), target.Width());
  const int32_t height = std::min(view.Height(), target.Height());
  if (width <= 0 || height <= 0) return true;
  const RasterWindow& w = view.Window();
  // Model units per screen pixel, taken from the full view and not from the clipped size, so a
  // smaller target shows a part in the same scale.
  const double ux = w.Width / view.Width(), uy = w.Height / view.Height();
  const double top = info_.OriginY + info_.ExtentY();
  // The column for each screen x is the same in all rows, so it is worked out once; -1 marks a
  // place beside the raster.
  std::vector<int32_t> cols(size_t(width), -1);
  for (int32_t i = 0; i < width; ++i) {
    // Samples at the middle of the screen pixel: window X 1000, 0.5 units a pixel, i = 4 gives
    // 1002.25, and with the origin at 1000 and raster pixels of 2 that is column 1.
    const double c = std::floor((w.X + (i + 0.5) * ux - info_.OriginX) / info_.PixelSizeX);
    // Compared while still a double, because converting a number outside the integer's range is
    // undefined.
    if (c >= 0 && c < info_.Width) cols[size_t(i)] = int32_t(c);
  }
  for (int32_t j = 0; j < height; ++j) {
    const double r = std::floor((top - (w.Y + w.Height - (j + 0.5) * uy)) / info_.PixelSizeY);
    // Rows above or below the raster are skipped, so the target keeps what it had there; the
    // negated form skips a NaN too.
    if (!(r >= 0 && r < info_.Height)) continue;
    const int32_t row = int32_t(r);
    uint8_t* line = target.ScanLine(j);
    if (!line) continue;
    for (int32_t i = 0; i < width; ++i) {
      const int32_t col = cols[size_t(i)];
      if (col < 0) continue;
      uint8_t* to = line + size_t(i) * 3;
      if (pixels_.TwoColour) {
        // Paper is painted white, not left transparent, so a two-colour raster covers what lies
        // beneath it.
        const uint8_t v = pixels_.Ink(col, row) ? 0 : 255;
        to[0] = to[1] = to[2] = v;
      } else {
        const uint8_t* from = pixels_.Rgb(col, row);
        to[0] = from[0], to[1] = from[1], to[2] = from[2];
      }
    }
  }
  return true;
}

void TRasterStore::Close(int32_t slot) {
  // A late call for a slot that has since been replaced must not close the drawing of the present
  // one.
  if (slot != slot_) return;
  // Cleared before the postponed release, which would otherwise find the picture open and only
  // postpone itself again.
  open_ = false;
  if (dropOnClose_) {
    dropOnClose_ = false;
    Release(cachedPath_);
  }
}

}  // namespace sulka
