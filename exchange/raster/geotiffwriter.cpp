/*
 * Writes a north-up georeferenced TIFF row by row through libtiff, whose input and output run
 * through callbacks on the descriptor of an atomic file. The constructor sets the size,
 * compression, strips and placement tags; WriteRow then takes the rows in order and Commit comes
 * last. libtiff's complaint lands in the ErrorText of State, from which Fail builds the exception.
 * Once a failed row or Commit has closed the TIFF handle, further calls of either raise.
 */
#include "exchange/raster/geotiffwriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

#include <fmt/format.h>
#include <geotiff/geotiff.h>
#include <geotiff/geotiffio.h>
#include <geotiff/geovalues.h>
#include <geotiff/xtiffio.h>
#include <tiffio.h>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"

namespace sulka {

namespace {

constexpr uint16_t kKrovakEastNorth = 5514;
// Strips of about this many bytes before compression: small enough to keep
// the writer's memory flat, large enough for the coders to find runs.
constexpr size_t kStripBytes = 64 * 1024;
// Above this the classic TIFF's 32-bit offsets may not reach the end.
constexpr uint64_t kClassicTiffLimit = uint64_t(3900) << 20;

int FdOf(thandle_t h) { return int(reinterpret_cast<intptr_t>(h)); }

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t size) {
  for (;;) {
    const ssize_t n = ::read(FdOf(h), buf, size_t(size));
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

// libtiff takes a short count as a failure, so a partial write is continued until all bytes are
// out. A write of 0 bytes sets no errno; ENOSPC is put there so that Fail has a reason to name.
tmsize_t WriteProc(thandle_t h, void* buf, tmsize_t size) {
  const char* p = static_cast<const char*>(buf);
  tmsize_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(FdOf(h), p + done, size_t(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return -1;
    }
    done += n;
  }
  return done;
}

toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  const off_t r = ::lseek(FdOf(h), off_t(off), whence);
  return r < 0 ? toff_t(-1) : toff_t(r);
}

// The descriptor belongs to the atomic file, which closes it.
int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t h) {
  struct stat st {};
  return ::fstat(FdOf(h), &st) == 0 ? toff_t(st.st_size) : 0;
}

int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

struct ErrorText {
  std::string text;
  int err = 0;  // errno when the error was raised
};

// Keeps the first message with its errno, as later ones may only follow from it. A non-zero return
// tells libtiff the error is dealt with, so its process-wide handler is not called.
int TiffError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
  auto* e = static_cast<ErrorText*>(user);
  char buf[512];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  if (e->text.empty()) {
    e->text = buf;
    e->err = errno;
  }
  return 1;
}

int TiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

std::string Number(double v) { return fmt::format("{:.10f}", v); }

}  // namespace

bool TiffCompressionUsable(int32_t code, bool oneBit, std::string& error) {
  switch (code) {
    case 0:
    case kTiffNoCompression:
    case kTiffLzw:
    case kTiffDeflate:
    case kTiffPackBits:
      break;
    case kTiffCcittG4:
      if (!oneBit) {
        error = "komprese CCITT G4 je jen pro černobílý rastr (1 bit na pixel)";
        return false;
      }
      break;
    default:
      error = fmt::format("kompresi {} neumím zapsat (0 nebo 1 bez komprese, 4 CCITT G4, 5 LZW, 8 Deflate, 32773 PackBits)",
                          code);
      return false;
  }
  // Codes 0 and 1 need no codec; for the others libtiff is asked, because it can be built without
  // some of them.
  if (code > 1 && !TIFFIsCODECConfigured(uint16_t(code))) {
    error = fmt::format("knihovna TIFF nemá kodek komprese {}", code);
    return false;
  }
  return true;
}

// With MinX -700000, MaxY -1000000 and pixels of 0.5 the lines are 0.5, 0, 0, -0.5, -699999.75 and
// -1000000.25: the height is negative because rows run south, and the half pixel leads from the
// corner to the centre.
std::string WorldFileText(const GeoTiffOrigin& p) {
  return Number(p.PixelWidth) + "\n" + Number(0) + "\n" + Number(0) + "\n" + Number(-p.PixelHeight) + "\n" +
         Number(p.MinX + p.PixelWidth / 2) + "\n" + Number(p.MaxY - p.PixelHeight / 2) + "\n";
}

struct GeoTiffRowWriter::State {
  std::optional<AtomicFile> image;
  std::optional<AtomicFile> world;
  std::string path;
  GeoTiffOrigin place;
  TIFF* tif = nullptr;
  ErrorText error;

  // Runs before the members are destroyed, so libtiff can still write through the image's
  // descriptor while it closes.
  ~State() {
    if (tif) TIFFClose(tif);
  }

  [[noreturn]] void Fail(const std::string& what) {
    std::string reason = error.text;
    if (error.err != 0 && error.err != EINVAL) reason += std::string(reason.empty() ? "" : ": ") + std::strerror(error.err);
    if (reason.empty()) reason = "chyba knihovny TIFF";
    throw Exception(fmt::format("{} \"{}\": {}", what, path, reason));
  }
};

GeoTiffRowWriter::GeoTiffRowWriter(const std::string& path, int32_t width, int32_t height, bool oneBit,
                                   int32_t compression, const GeoTiffOrigin& place)
    : s_(std::make_unique<State>()), width_(width), height_(height) {
  std::string why;
  if (!TiffCompressionUsable(compression, oneBit, why)) throw Exception("Rastr \"" + path + "\": " + why);
  if (width <= 0 || height <= 0) throw Exception("Rastr \"" + path + "\" nemá žádné pixely");
  static std::once_flag geoTags;
  // Teaches libtiff the GeoTIFF tags. It has to come before the open below, or setting the pixel
  // scale and tie points would fail.
  std::call_once(geoTags, [] { XTIFFInitialize(); });
  s_->path = path;
  s_->place = place;
  s_->image.emplace(path);
  s_->world.emplace(WorldFileNameFor(path));
  const uint64_t raw = uint64_t(RowBytes(width, oneBit)) * uint64_t(height);
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  // State lives on the heap, so the address of its error stays valid as long as the handle does,
  // also after the options are freed.
  TIFFOpenOptionsSetErrorHandlerExtR(opts, &TiffError, &s_->error);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, &TiffWarning, nullptr);
  errno = 0;
  // The uncompressed size decides between classic TIFF and BigTIFF ("w8"). A colour raster of
  // 40000 by 40000 pixels has 4.8 billion bytes and becomes BigTIFF; one of 30000 by 30000 has 2.7
  // billion and stays classic.
  s_->tif = TIFFClientOpenExt(path.c_str(), raw > kClassicTiffLimit ? "w8" : "w",
                              reinterpret_cast<thandle_t>(intptr_t(s_->image->Fd())), &ReadProc, &WriteProc,
                              &SeekProc, &CloseProc, &SizeProc, &MapProc, &UnmapProc, opts);
  TIFFOpenOptionsFree(opts);
  if (!s_->tif) s_->Fail("Rastr nelze založit");
  TIFF* t = s_->tif;
  const uint16_t code = compression == 0 ? uint16_t(kTiffNoCompression) : uint16_t(compression);
  const size_t rowBytes = RowBytes(width, oneBit);
  // 1000 colour pixels take 3000 bytes, so a strip gets 65536 / 3000 = 21 rows. A row longer than
  // kStripBytes gives 0, raised to 1, and a low raster gets a single strip of its own height.
  const uint32_t rowsPerStrip = uint32_t(std::max<size_t>(1, std::min<size_t>(kStripBytes / rowBytes, size_t(height))));
  bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(width)) && TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(height)) &&
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(oneBit ? 1 : 8)) &&
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(oneBit ? 1 : 3)) &&
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(oneBit ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB)) &&
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG)) &&
            TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT)) &&
            TIFFSetField(t, TIFFTAG_COMPRESSION, code) && TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  // A pseudo-tag that comes with the fax codec, so it can be set only after COMPRESSION.
  if (ok && code == kTiffCcittG4) ok = TIFFSetField(t, TIFFTAG_FAXMODE, FAXMODE_CLASSIC);
  const double scale[3] = {place.PixelWidth, place.PixelHeight, 0};
  // Ties raster position (0, 0) to the corner MinX, MaxY, which agrees with RasterPixelIsArea
  // below; the world file names the centre of that pixel instead.
  const double tie[6] = {0, 0, 0, place.MinX, place.MaxY, 0};
  if (ok) ok = TIFFSetField(t, TIFFTAG_GEOPIXELSCALE, 3, scale) && TIFFSetField(t, TIFFTAG_GEOTIEPOINTS, 6, tie);
  if (ok) {
    GTIF* keys = GTIFNew(t);
    ok = keys != nullptr;
    if (keys) {
      ok = GTIFKeySet(keys, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected) &&
           GTIFKeySet(keys, GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsArea) &&
           GTIFKeySet(keys, ProjectedCSTypeGeoKey, TYPE_SHORT, 1, kKrovakEastNorth) &&
           GTIFKeySet(keys, ProjLinearUnitsGeoKey, TYPE_SHORT, 1, Linear_Meter) &&
           GTIFKeySet(keys, GTCitationGeoKey, TYPE_ASCII, 0, "S-JTSK / Krovak East North") &&
           GTIFWriteKeys(keys);
      GTIFFree(keys);
    }
  }
  if (!ok) s_->Fail("Rastr nelze založit");
}

GeoTiffRowWriter::~GeoTiffRowWriter() = default;

void GeoTiffRowWriter::WriteRow(const uint8_t* row) {
  if (!s_->tif) throw Exception("Rastr \"" + s_->path + "\" už je zavřený");
  if (row_ >= height_) throw Exception("Rastr \"" + s_->path + "\" má už všechny řádky");
  errno = 0;
  if (TIFFWriteScanline(s_->tif, const_cast<uint8_t*>(row), uint32_t(row_), 0) != 1) {
    // Closed and cleared before raising, so that a later call meets the closed check and ~State
    // does not close the handle twice.
    TIFFClose(s_->tif);
    s_->tif = nullptr;
    s_->Fail(fmt::format("Řádek {} rastru nelze zapsat do", row_));
  }
  ++row_;
}

void GeoTiffRowWriter::Commit() {
  if (!s_->tif) throw Exception("Rastr \"" + s_->path + "\" už je zavřený");
  if (row_ != height_)
    throw Exception(fmt::format("Rastru \"{}\" chybí řádky ({} z {})", s_->path, height_ - row_, height_));
  errno = 0;
  const int flushed = TIFFFlush(s_->tif);
  TIFFClose(s_->tif);
  s_->tif = nullptr;
  // TIFFClose returns nothing, so an error while it writes the rest shows only in the stored text.
  if (!flushed || !s_->error.text.empty()) s_->Fail("Rastr nelze dokončit");
  // Both are on the disk before either replaces its old file, so the new
  // image and its placement arrive together.
  s_->world->Write(WorldFileText(s_->place));
  s_->world->Sync();
  s_->image->Sync();
  s_->image->Commit();
  s_->world->Commit();
}

}  // namespace sulka
