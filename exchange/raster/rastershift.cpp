/*
 * Copies a raster under another name with its placement moved by dx and dy, and reads or writes
 * the placement tags of a TIFF. The placement travels as a WorldFile, built from the RasterInfo,
 * shifted, and then written both into the copy's GeoTIFF tags and into a world file beside it.
 * WriteShiftedRaster prepares both files under temporary names and renames them only when they are
 * complete. TIFF access goes through TiffHandle, which sets up the tags and the process-wide
 * message handlers before each opening.
 */
#include "exchange/raster/rastershift.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>
#include <tiffio.h>

#include "core/base/paths.h"
#include "core/base/text.h"

namespace sulka {

namespace {
namespace fs = std::filesystem;

constexpr ttag_t kPixelScaleTag = 33550;
constexpr ttag_t kTiepointTag = 33922;
constexpr ttag_t kTransformationTag = 34264;
constexpr ttag_t kGeoKeyDirectoryTag = 34735;
constexpr uint16_t kRasterTypeKey = 1025;
constexpr uint16_t kPixelIsPoint = 2;

constexpr const char* kPrefix = "shcit_";
constexpr const char* kPrefix1 = "shcit1_";

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

size_t NameStart(const std::string& path) {
  const size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? 0 : sep + 1;
}

// libtiff knows the placement tags only when told; the extender adds them
// to every file opened after it is installed (a tag known already stays as
// it is).
TIFFExtendProc gPreviousExtender = nullptr;

// The counts of -1 with the last flag at 1 declare tags of variable length whose count is passed
// along, which is why the gets and sets below hand over a uint16_t count before the data. The
// earlier extender is called too, so that tags of other libtiff users stay known.
void AddGeoTiffTags(TIFF* tif) {
  static const TIFFFieldInfo kFields[] = {
      {kPixelScaleTag, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("ModelPixelScale")},
      {kTiepointTag, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("ModelTiepoint")},
      {kTransformationTag, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("ModelTransformation")},
      {kGeoKeyDirectoryTag, -1, -1, TIFF_SHORT, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoKeyDirectory")},
  };
  TIFFMergeFieldInfo(tif, kFields, sizeof kFields / sizeof kFields[0]);
  if (gPreviousExtender) gPreviousExtender(tif);
}

void InstallTagExtender() {
  static const bool installed = [] {
    // Must happen once only: a second installation would store AddGeoTiffTags as its own
    // predecessor, and it would then call itself without end.
    gPreviousExtender = TIFFSetTagExtender(AddGeoTiffTags);
    return true;
  }();
  (void)installed;
}

// The handlers serve the whole process, so the text is held per thread; the last message wins.
thread_local std::string gTiffMessage;
void KeepTiffError(const char*, const char* fmt, va_list ap) {
  char buf[512];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  gTiffMessage = buf;
}
void IgnoreTiffWarning(const char*, const char*, va_list) {}

// A TIFF opened with the placement tags known and libtiff's complaints kept
// instead of printed.
struct TiffHandle {
  TIFF* tif = nullptr;
  TiffHandle(const std::string& path, const char* mode) {
    InstallTagExtender();
    TIFFSetErrorHandler(KeepTiffError);
    TIFFSetWarningHandler(IgnoreTiffWarning);
    gTiffMessage.clear();
    tif = TIFFOpen(path.c_str(), mode);
  }
  ~TiffHandle() {
    if (tif) TIFFClose(tif);
  }
  TiffHandle(const TiffHandle&) = delete;
  TiffHandle& operator=(const TiffHandle&) = delete;
};

bool IsTiff(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char b[4] = {};
  const size_t n = std::fread(b, 1, sizeof b, f);
  std::fclose(f);
  return n == 4 && ((b[0] == 'I' && b[1] == 'I' && (b[2] == 42 || b[2] == 43) && b[3] == 0) ||
                    (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && (b[3] == 42 || b[3] == 43)));
}

std::vector<double> DoubleTag(TIFF* tif, ttag_t tag) {
  uint16_t count = 0;
  double* values = nullptr;
  if (!TIFFGetField(tif, tag, &count, &values) || !values) return {};
  // Copied because the array belongs to libtiff, and RewriteTags later sets the same tag from the
  // changed values.
  return std::vector<double>(values, values + count);
}

// The directory starts with four numbers, the fourth being the count of keys, and each key takes
// four more: id, location, count, value. In {1,1,0,2, 1024,0,1,1, 1025,0,1,2} the second key has
// id 1025 and value 2, so the answer is true. The loop also stops at the tag's own length, in case
// the directory claims more keys than it holds.
bool PixelIsPointKey(TIFF* tif) {
  uint16_t count = 0;
  uint16_t* keys = nullptr;
  if (!TIFFGetField(tif, kGeoKeyDirectoryTag, &count, &keys) || !keys || count < 4) return false;
  const size_t n = keys[3];
  for (size_t k = 0; k < n && 4 + 4 * k + 3 < count; ++k) {
    const uint16_t* key = keys + 4 + 4 * k;
    // A value held inline (location 0) is the only form this key takes.
    if (key[0] == kRasterTypeKey && key[1] == 0) return key[3] == kPixelIsPoint;
  }
  return false;
}

bool ReadTags(TIFF* tif, GeoTiffTags& tags) {
  tags.Tiepoints = DoubleTag(tif, kTiepointTag);
  tags.PixelScale = DoubleTag(tif, kPixelScaleTag);
  tags.Transformation = DoubleTag(tif, kTransformationTag);
  tags.PixelIsPoint = PixelIsPointKey(tif);
  return tags.Any();
}

// The copy's tags take the world file's placement: every tie point is put
// where the world file puts its pixel position, the scale and the
// transformation take its pixel size and corner.
bool RewriteTags(const std::string& path, const WorldFile& w, bool addMissing, std::string& error) {
  TiffHandle file(path, "r+");
  if (!file.tif) {
    error = "soubor nelze otevřít pro zápis značek GeoTIFF: " + gTiffMessage;
    return false;
  }
  GeoTiffTags tags;
  if (!ReadTags(file.tif, tags)) {
    // WriteShiftedRaster passes false, so a copy without tags stays so and its world file alone
    // places it. Otherwise the zero tie point and scale give the steps below something to fill.
    if (!addMissing) return true;
    tags.Tiepoints = {0, 0, 0, 0, 0, 0};
    tags.PixelScale = {0, 0, 0};
  }
  // Raster position (0, 0) is the upper left pixel's corner, or its centre
  // for a point raster.
  const double x0 = tags.PixelIsPoint ? w.C : w.C - w.A / 2;
  // E is negative, so taking away its half moves up to the edge: with A 0.5, E -0.5, C 100.25 and
  // F 199.75 the corner is (100, 200).
  const double y0 = tags.PixelIsPoint ? w.F : w.F - w.E / 2;
  bool ok = true;
  if (tags.Tiepoints.size() >= 6) {
    std::vector<double>& t = tags.Tiepoints;
    // Each tie point has six numbers, raster i, j, k and model x, y, z; k and z stay as they are.
    // With the corner (100, 200) and pixels of 0.5, raster position (10, 20) goes to (105, 190).
    // An incomplete last group is skipped.
    for (size_t i = 0; i + 5 < t.size(); i += 6) {
      t[i + 3] = x0 + t[i] * w.A;
      t[i + 4] = y0 + t[i + 1] * w.E;
    }
    ok = ok && TIFFSetField(file.tif, kTiepointTag, uint16_t(t.size()), t.data());
  }
  if (tags.PixelScale.size() >= 2) {
    tags.PixelScale[0] = w.A;
    // The tag holds a positive height, while E of the world file is negative.
    tags.PixelScale[1] = -w.E;
    ok = ok && TIFFSetField(file.tif, kPixelScaleTag, uint16_t(tags.PixelScale.size()), tags.PixelScale.data());
  }
  if (tags.Transformation.size() == 16) {
    // A 4 by 4 matrix in row order: x = m[0]*i + m[1]*j + m[3] and y = m[4]*i + m[5]*j + m[7],
    // here with z left out. The cross terms become 0, so the result has no rotation; the remaining
    // entries are kept.
    double* m = tags.Transformation.data();
    m[0] = w.A, m[1] = 0, m[3] = x0;
    m[4] = 0, m[5] = w.E, m[7] = y0;
    ok = ok && TIFFSetField(file.tif, kTransformationTag, uint16_t(16), m);
  }
  // Writes the changed directory at the end of the file; the image data stays where it is.
  if (!ok || !TIFFRewriteDirectory(file.tif)) {
    error = "značky GeoTIFF kopie nelze zapsat: " + gTiffMessage;
    return false;
  }
  return true;
}

bool WriteWhole(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Buffered bytes may fail only at closing, so its result counts too. It stands first so that the
  // file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // Finds the same file behind another spelling or a link, which comparing the paths would miss. A
  // target that does not exist yet is not the same.
  return fs::exists(b, ec) && fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

// "a.tif" becomes "shcit_a.tif", that one "shcit1_a.tif", and that again "shcit_a.tif". Shifting a
// copy therefore gives a name other than its source's, and prefixes do not pile up.
std::string ShiftedRasterName(const std::string& path) {
  const size_t start = NameStart(path);
  const std::string folder = path.substr(0, start);
  const std::string name = path.substr(start);
  if (StartsWith(name, kPrefix1)) return folder + kPrefix + name.substr(std::string(kPrefix1).size());
  if (StartsWith(name, kPrefix)) return folder + kPrefix1 + name.substr(std::string(kPrefix).size());
  return folder + kPrefix + name;
}

WorldFile WorldFileOf(const RasterInfo& p) {
  WorldFile w;
  w.A = p.PixelSizeX;
  w.E = -p.PixelSizeY;
  // From the lower left corner to the centre of the upper left pixel: with origin (100, 0), pixels
  // of 0.5 and 400 rows, C is 100.25 and F is 0 + 200 - 0.25 = 199.75.
  w.C = p.OriginX + p.PixelSizeX / 2;
  w.F = p.OriginY + p.PixelSizeY * p.Height - p.PixelSizeY / 2;
  return w;
}

std::string WorldFileText(const WorldFile& w) {
  // The world file's own order, with D before B. The plain format writes as many digits as a
  // double needs to read back unchanged.
  return fmt::format("{}\n{}\n{}\n{}\n{}\n{}\n", w.A, w.D, w.B, w.E, w.C, w.F);
}

bool ReadGeoTiffTags(const std::string& path, GeoTiffTags& tags) {
  tags = {};
  const std::string resolved = ResolvePath(path);
  if (!IsTiff(resolved)) return false;
  TiffHandle file(resolved, "r");
  return file.tif && ReadTags(file.tif, tags);
}

// Changes the file itself, without a temporary copy, and adds the tags when it has none.
bool WriteGeoTiffPlacement(const std::string& path, const WorldFile& world, std::string& error) {
  const std::string resolved = ResolvePath(path);
  if (!IsTiff(resolved)) {
    error = "soubor " + path + " není TIFF";
    return false;
  }
  return RewriteTags(resolved, world, true, error);
}

bool WriteShiftedRaster(const std::string& source, const RasterInfo& placement, const std::string& target, double dx,
                        double dy, std::string& error) {
  const std::string from = ResolvePath(source);
  const std::string to = ResolvePath(target);
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) {
    error = "soubor rastru " + source + " neexistuje";
    return false;
  }
  if (to == from || SameFile(from, to)) {
    error = "kopie by přepsala rastr " + source;
    return false;
  }
  // The sizes are tested as "not above 0", which turns away NaN as well.
  if (placement.Width <= 0 || placement.Height <= 0 || !(placement.PixelSizeX > 0) || !(placement.PixelSizeY > 0)) {
    error = "rastr nemá platné umístění";
    return false;
  }
  WorldFile world = WorldFileOf(placement);
  world.C += dx;
  world.F += dy;
  const std::string worldPath = WorldFileNameFor(to);
  // Beside their targets, so that the renames below stay within one folder and replace an old file
  // in one step.
  const std::string imageTemp = to + ".sulka-tmp";
  const std::string worldTemp = worldPath + ".sulka-tmp";
  auto fail = [&](const std::string& why) {
    fs::remove(imageTemp, ec);
    fs::remove(worldTemp, ec);
    error = why;
    return false;
  };
  // The kernel copies the bytes: nothing of the image passes through memory
  // here, whatever its size.
  fs::copy_file(from, imageTemp, fs::copy_options::overwrite_existing, ec);
  if (ec) return fail("rastr nelze zkopírovat do " + target + ": " + ec.message());
  if (IsTiff(imageTemp)) {
    std::string why;
    if (!RewriteTags(imageTemp, world, false, why)) return fail(why);
  }
  if (!WriteWhole(worldTemp, WorldFileText(world))) return fail("souřadnicový soubor " + worldPath + " nelze zapsat");
  // The world file first: an image that arrives without its placement
  // would be drawn in pixel units.
  fs::rename(worldTemp, worldPath, ec);
  if (ec) return fail("souřadnicový soubor " + worldPath + " nelze zapsat: " + ec.message());
  fs::rename(imageTemp, to, ec);
  if (ec) {
    fs::remove(worldPath, ec);
    return fail("kopii rastru " + target + " nelze zapsat: " + ec.message());
  }
  return true;
}

}  // namespace sulka
