#pragma once
// Raster images of our own: TIFF, PNG, JPEG and BMP files read with the
// image libraries directly (no window system), placed in the model by the
// world file beside them (.tfw, .jgw, .pgw, .bpw, .tifw ... or .wld) or,
// without one, by a TIFF's GeoTIFF tags (libgeotiff).
//
// Placement. The model's coordinates are S-JTSK east/north (EPSG:5514), so
// a world file's numbers are model coordinates as they stand, and so are a
// GeoTIFF's when its keys name EPSG:5514 or no projected system at all: a
// GeoTIFF and the equal world file place the image identically. Keys naming
// another system are told once per raster while the numbers are taken all
// the same. The older convention of positive S-JTSK numbers (westing and
// southing, the upper-left pixel's centre C between 400,000 and 950,000 and F
// between 900,000 and 1,350,000) is taken as coordinates whose signs were
// dropped: the server's positive interval [o, o + e] along an axis becomes
// the model's [-o - e, -o], so the upper-left pixel's centre lies at (-C, -F)
// and the picture keeps running east and south. Turned placements are
// refused; files with only control points (GCP) open unplaced, with the
// reason told.
//
// The store answers what a raster drawing needs: open a raster and report
// its origin and size in raster units, render a window of it into a bitmap,
// and release it. Raster units run X to the right and Y upwards from the
// image's lower-left corner: model units for a raster with a world file,
// pixels for one without.
//
// The maker's own raster formats (.RAS, .RAK, .CIT) are not read; opening
// one fails with a message that says so.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sulka {

class TBitmap;

// How the store draws a raster: two-colour ones as ink, the others as
// pictures. TRaster.RasTyp tells the user more (rasters.h).
enum RasterType : int16_t { rtTwoColour = 0, rtGrey = 1, rtPalette = 2, rtColour = 3 };

// The six lines of a world file: pixel width (A), the two turns (D, B),
// pixel height (E, negative for rows running down) and the centre of the
// upper-left pixel (C, F).
struct WorldFile {
  double A = 0, D = 0, B = 0, E = 0, C = 0, F = 0;
};

// The world file written beside an image: the extension's first and last
// letters and "w" (".tfw" for ".tif"), ".wld" for a name without one. The
// store looks for this name first.
std::string WorldFileNameFor(const std::string& imagePath);
// The world file beside the image, empty when there is none. Tried in
// order: first and last letter of the extension + "w", the extension + "w",
// ".wld"; letter case of the file system ignored.
std::string FindWorldFile(const std::string& imagePath);
// Six numbers with "." as the decimal separator, one a line. A turned
// placement (D or B not 0), a zero pixel width or pixels not running right
// and down are refused: the store draws rasters unturned only.
bool ParseWorldFile(std::string_view text, WorldFile& world, std::string& error);

// Whether the world file's upper-left numbers are the positive S-JTSK
// convention (see above).
bool IsPositiveSJTSK(const WorldFile& world);

// What a TIFF's GeoTIFF tags say about its place.
struct GeoTiffPlacement {
  enum State : uint8_t {
    gpNone,               // no placement in the tags (or not a TIFF)
    gpPlaced,             // World holds the placement
    gpTurned,             // World holds a turned placement, not drawn
    gpControlPointsOnly,  // tie points without a pixel scale: not placed
    gpDamaged,            // tags unreadable or sizes not usable
  };
  State Kind = gpNone;
  // The numbers as a world file would hold them: the upper-left pixel's
  // centre (pixel-is-point files taken as GDAL takes them).
  WorldFile World;
  // ProjectedCSTypeGeoKey (32767: a system of the file's own), 0 when the
  // key is missing; GeographicTypeGeoKey for a latitude/longitude model.
  int32_t ProjectedEpsg = 0;
  bool Geographic = false;
  int32_t GeographicEpsg = 0;
  bool PixelIsPoint = false;
  // In Czech: why the file is not placed (turned, control points, damaged).
  std::string Reason;
  // In Czech: the keys name a system other than the model's, or cannot be
  // read; the numbers are used all the same.
  std::string Notice;
};

// The GeoTIFF tags of a TIFF file (pixel scale and tie point, or the model
// transformation), read with libgeotiff. The world file beside the image is
// not looked at here.
GeoTiffPlacement ReadGeoTiffPlacement(const std::string& path);

struct RasterInfo {
  int32_t Width = 0, Height = 0;  // pixels
  int16_t Type = rtColour;
  // Bits of one sample (of the palette index for palette rasters) and the
  // colour samples a pixel without alpha: 3 for RGB, 1 for grey.
  int16_t SampleBits = 8;
  int16_t Channels = 3;
  // The TIFF compression code; for other files the TIFF code of their
  // compression (PNG 8 Deflate, JPEG 7), 0 for BMP.
  int32_t Compression = 0;
  bool Tiled = false;
  int64_t FileSize = 0;
  bool Georeferenced = false;
  // The lower-left corner and the size of a pixel in raster units.
  double OriginX = 0, OriginY = 0;
  double PixelSizeX = 1, PixelSizeY = 1;
  double ExtentX() const { return Width * PixelSizeX; }
  double ExtentY() const { return Height * PixelSizeY; }
  // In Czech, worth telling once: the GeoTIFF keys name another system, or
  // the file has only control points and is not placed.
  std::string Notice;
};

// Places a raster of info.Width × info.Height pixels by world file numbers
// (the rules above); false with the reason in Czech, the info unplaced.
bool PlaceRaster(const WorldFile& world, RasterInfo& info, std::string& error);

// Header and placement only (the world file, else the GeoTIFF tags); false
// with the reason in Czech.
bool ReadRasterInfo(const std::string& path, RasterInfo& info, std::string& error);

// A decoded picture. Colour rasters hold three bytes a pixel (R, G, B);
// two-colour ones one bit a pixel, rows padded to whole bytes, a set bit
// being ink.
struct RasterPixels {
  int32_t Width = 0, Height = 0;
  bool TwoColour = false;
  std::vector<uint8_t> Data;
  size_t RowBytes() const { return TwoColour ? (size_t(Width) + 7) / 8 : size_t(Width) * 3; }
  bool Ink(int32_t x, int32_t y) const { return (Data[size_t(y) * RowBytes() + size_t(x) / 8] >> (7 - x % 8)) & 1; }
  const uint8_t* Rgb(int32_t x, int32_t y) const { return &Data[size_t(y) * RowBytes() + size_t(x) * 3]; }
};

// Largest picture decoded, in bytes of its pixels.
constexpr uint64_t kMaxRasterBytes = uint64_t(1) << 30;

bool DecodeRaster(const std::string& path, RasterPixels& pixels, std::string& error);

// A window in raster units.
struct RasterWindow {
  double X = 0, Y = 0, Width = 0, Height = 0;
};

// Maps a source window of a raster onto the pixels of a target bitmap.
class TRasterView {
 public:
  // A drawing starts; nothing is carried over from the last one.
  void StartDrawing(int32_t) { window_ = {}; width_ = height_ = 0; }
  // The window shown on width × height pixels, its upper edge on row 0.
  void SetWindow(const RasterWindow& window, int32_t width, int32_t height);
  const RasterWindow& Window() const { return window_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // The raster point at the pixel position (a corner for whole numbers).
  void PixelToRaster(double px, double py, double& x, double& y) const;

 private:
  RasterWindow window_;
  int32_t width_ = 0, height_ = 0;
};

// Opens one raster at a time for drawing. The last decoded picture is kept
// after closing, so drawing the same raster again does not read it again
// while its file is unchanged.
class TRasterStore {
 public:
  TRasterStore();
  ~TRasterStore();
  TRasterStore(const TRasterStore&) = delete;
  TRasterStore& operator=(const TRasterStore&) = delete;

  // False with the reason in Czech.
  bool Open(int32_t slot, const std::string& path, std::string& error);
  bool IsOpen() const { return open_; }
  const RasterInfo& Info() const { return info_; }
  // The raster's origin and size in raster units.
  RasterWindow Extent() const;
  // The view's window drawn over the bitmap's upper-left view width ×
  // height pixels: colour rasters in their colours, two-colour ones black
  // on white. Pixels outside the raster are left as they are.
  bool Render(const TRasterView& view, TBitmap& target);
  void Close(int32_t slot);
  // Drops the kept picture of the file (now, or when the store closes it).
  void Release(const std::string& resolvedPath);
  // Whether the decoded picture of the file is kept.
  bool Keeps(const std::string& path) const;

 private:
  bool open_ = false;
  bool dropOnClose_ = false;
  int32_t slot_ = 0;
  RasterInfo info_;
  RasterPixels pixels_;
  std::string cachedPath_;
  int64_t cachedStamp_ = 0;
  int64_t cachedSize_ = -1;
};

// Every store drops what it keeps of the raster file (a raster cooled
// down: TRaster.WarmUp false).
void ReleaseRasterCaches(const std::string& path);

}  // namespace sulka
