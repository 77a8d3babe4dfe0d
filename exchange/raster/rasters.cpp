/*
 * Implements the elements that refer to raster files: their published properties, opening and
 * closing, and the lookup of raster folders. A TRaster is first warm, with its header in info_,
 * and then active, that is, also placed in the model; SetActive goes through SetWarmUp, and
 * switching off either one ends both. A failed opening raises nothing here: it leaves a number in
 * Error and, for an unreadable header, the reason in reason_.
 */
#include "exchange/raster/rasters.h"

#include <filesystem>
#include <system_error>

#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "platform/ui.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_Raster";
bool gRastersOn = true;

// The colon separates too, so "C:a.cit" splits into "C:" and "a.cit"; for "C:\ras\a.cit" the
// result is 7. Without a separator it is 0 and the folder part is empty.
size_t FolderEnd(const std::string& name) {
  const size_t sep = name.find_last_of("\\/:");
  return sep == std::string::npos ? 0 : sep + 1;
}
}  // namespace

bool RastersOn() { return gRastersOn; }
// Only stores the flag: rasters already open stay open, and SetActive looks at it on the next
// opening.
void SetRastersOn(bool on) { gRastersOn = on; }

SULKA_DEFINE_CLASS(TGraphicFileElement, kUnit) {
  using C = TGraphicFileElement;
  b.String<&C::GetFileName, &C::SetFileName>("FileName");
  b.String<&C::GetPath, &C::SetPath>("Path").Never();
}

SULKA_DEFINE_CLASS(TBMPFileElement, kUnit) {}

SULKA_DEFINE_CLASS(TRaster, kUnit) {
  using C = TRaster;
  b.Boolean<&C::GetActive, &C::SetActive>("Active").Never();
  b.Boolean<&C::GetWarmUp, &C::SetWarmUp>("WarmUp").Never();
  b.Integer<&C::Color, &C::Color>("Color");
  b.Boolean<&C::Invert, &C::Invert>("Invert");
  b.Integer<&C::GetRCS, &C::SetRCS>("RCS").Never();
  b.Integer<&C::GetFileSize>("FileSize").Never();
  b.Integer<&C::GetRasTyp>("RasTyp", OrdType::SWord).Never();
  b.Integer<&C::GetCompres>("Compres", OrdType::SWord).Never();
  b.Boolean<&C::GetTiled>("Tiled").Never();
  b.Integer<&C::GetPixelWidth>("PixelWidth").Never();
  b.Integer<&C::GetPixelHeight>("PixelHeight").Never();
  b.Float<&C::GetHorizRes>("HorizRes").Never();
  b.Float<&C::GetVertRes>("VertRes").Never();
  b.Boolean<&C::GetGeoRaster>("GeoRaster").Never();
  b.Integer<&C::GetHorizDPI, &C::SetHorizDPI>("HorizDPI").Never();
  b.Integer<&C::GetVertDPI, &C::SetVertDPI>("VertDPI").Never();
  b.Integer<&C::Error, &C::Error>("Error").Never();
  b.String<&C::GetErrorText>("ErrorText").Never();
}

SULKA_DEFINE_CLASS(TRasterCollection, kUnit) {
  using C = TRasterCollection;
  b.String<&C::GetDirectory, &C::SetDirectory>("Directory");
  b.String<&C::Filter, &C::Filter>("Filter");
  b.String<&C::GetDirectoryAndFilter, &C::SetDirectoryAndFilter>("DirectoryAndFilter").Never();
  b.Integer<&C::Color, &C::Color>("Color");
  b.Float<&C::MaxScale, &C::MaxScale>("MaxScale");
  b.Boolean<&C::Visible, &C::Visible>("Visible");
  b.String<&C::Comment, &C::Comment>("Comment");
  b.Boolean<&C::Invert, &C::Invert>("Invert");
}

SULKA_DEFINE_CLASS(TRasterRepository, kUnit) {
  using C = TRasterRepository;
  b.String<&C::Comment, &C::Comment>("Comment");
  b.Object<TRasterCollection, &C::GetActualCollection, &C::SetActualCollection>("ActualCollection").Never();
  b.String<nullptr, &C::SetFindDirectoryAndFilter>("FindDirectoryAndFilter").Never();
}

void TRasterCollection::SetDirectory(const std::string& folder) {
  std::string f = folder;
  directory_ = f.empty() ? f : AddBackslash(f);
}

// "C:\ras\*.cit" gives the folder "C:\ras\" and the filter "CIT". The name before the first dot is
// dropped, so "abc.tif" reads back as "*.TIF", while "a.b.tif" gives the filter "B.TIF".
void TRasterCollection::SetDirectoryAndFilter(const std::string& text) {
  const size_t end = FolderEnd(text);
  SetDirectory(text.substr(0, end));
  const std::string name = text.substr(end);
  const size_t dot = name.find('.');
  Filter = dot == std::string::npos ? "*" : AsciiUpperCase(name.substr(dot + 1));
}

// The current collection is tried first, so among several with the same folder and filter it stays
// chosen; otherwise the first matching child wins. The old choice is dropped before the search,
// which leaves nil when nothing matches.
void TRasterRepository::SetFindDirectoryAndFilter(const std::string& text) {
  const std::string wanted = AsciiUpperCase(text);
  auto matches = [&](TRasterCollection* c) { return c && AsciiUpperCase(c->GetDirectoryAndFilter()) == wanted; };
  if (matches(actual_.get())) return;
  actual_ = nullptr;
  for (int i = 0; i < GetCount(); ++i)
    if (auto* c = GetElement(i)->As<TRasterCollection>(); matches(c)) {
      actual_ = c;
      return;
    }
}

std::string TGraphicFileElement::GetPath() const { return GetFileName().substr(0, FolderEnd(GetFileName())); }

void TGraphicFileElement::SetPath(const std::string& folder) {
  const std::string name = GetFileName();
  std::string f = folder;
  // SetFileName is virtual: on an open TRaster this closes the old file and opens the one in the
  // new folder.
  SetFileName(AddBackslash(f) + name.substr(FolderEnd(name)));
}

void TRaster::SetFileName(const std::string& name) {
  const bool wasOpen = active_;
  // Closing comes before the new name is stored, because SetWarmUp(false) releases the store's
  // caches by the current fileName_. A raster that was warm but not active is closed and not
  // warmed again.
  SetActive(false);
  TGraphicFileElement::SetFileName(name);
  if (wasOpen) SetActive(true);
}

void TRaster::SetActive(bool on) {
  if (!on) {
    SetWarmUp(false);
    return;
  }
  // While rasters are off the call changes nothing, Error included.
  if (active_ || !RastersOn()) return;
  Error = 0;
  reason_.clear();
  std::error_code ec;
  if (fileName_.empty() || !std::filesystem::is_regular_file(ResolvePath(fileName_), ec)) {
    Error = kNoFile;
    return;
  }
  SetWarmUp(true);
  if (!warm_) return;
  active_ = true;
  // Told once per raster and file, not at every drawing that opens it.
  if (!info_.Notice.empty() && noticed_ != fileName_) {
    noticed_ = fileName_;
    Report("Rastr " + fileName_.substr(FolderEnd(fileName_)) + ": " + info_.Notice, MsgKind::Warning);
  }
  // OriginX and OriginY are the lower left corner, so the box grows right and up from there.
  TRectRec box{info_.OriginX, info_.OriginY, info_.OriginX + info_.ExtentX(), info_.OriginY + info_.ExtentY()};
  SetBounds(box);
}

void TRaster::SetWarmUp(bool on) {
  if (!on) {
    // active_ falls together with warm_, so an active raster is also a warm one. info_ is emptied
    // as well, and the next warming reads the header afresh.
    if (warm_) ReleaseRasterCaches(fileName_);
    warm_ = false;
    active_ = false;
    info_ = {};
    return;
  }
  if (warm_) return;
  // Our decoders are built in, so warming up fails only on the file.
  RasterInfo info;
  reason_.clear();
  if (!ReadRasterInfo(fileName_, info, reason_)) {
    Error = kOpenFailed;
    return;
  }
  // Taken over only after a successful read, so a failure leaves info_ empty.
  info_ = info;
  warm_ = true;
}

void TRaster::SetRCS(int32_t value) {
  if (active_) rcs_ = value;
}

// The raster dialog's numbers from what the store read:
//   RasTyp  0 two-colour (1 bit)        Compres  0 none (TIFF 1, BMP)
//           1 grey, 8 bits                       1 PackBits (TIFF 32773)
//           2 palette colour, 8 bits             2 CCITT Group 3 (TIFF 3)
//           3 grey, 4 bits                       3 CCITT Group 4 (TIFF 4)
//           4 palette colour, 4 bits             4 LZW (TIFF 5)
//           5 colour, 24 bits (RGB, also         5 CCITT Group 3 modified
//             JPEG and PNG colour pictures)        (TIFF 2, modified Huffman)
//           6 anything else                      6 anything else (Deflate,
//                                                  JPEG ...)
int16_t TRaster::GetRasTyp() const {
  if (!active_) return 0;
  const RasterInfo& i = info_;
  // A colour raster with one channel counts as grey: 8 bits give 1 and 4 bits give 3. Three
  // channels of 8 bits give 5; four channels, or grey of 16 bits, give 6.
  const bool grey = i.Type == rtGrey || (i.Type == rtColour && i.Channels == 1);
  switch (i.Type) {
    case rtTwoColour: return 0;
    case rtPalette: return i.SampleBits == 8 ? 2 : i.SampleBits == 4 ? 4 : 6;
    default: break;
  }
  if (grey) return i.SampleBits == 8 ? 1 : i.SampleBits == 4 ? 3 : 6;
  return i.Channels == 3 && i.SampleBits == 8 ? 5 : 6;
}

int16_t TRaster::GetCompres() const {
  // A closed raster answers 0, the same as an uncompressed one; GetActive tells the two apart.
  if (!active_) return 0;
  switch (info_.Compression) {
    case 0:
    case 1: return 0;
    case 32773: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    case 2: return 5;
    default: return 6;
  }
}

std::string TRaster::GetErrorText() const {
  switch (Error) {
    case kNoServer: return "RASLIB error";
    case kNoFile: return "File not exists";
    case kOpenFailed: return reason_.empty() ? "File open error" : "File open error: " + reason_;
    default: return {};
  }
}

void TRaster::SetHorizDPI(int32_t dpi) {
  if (!active_ || info_.Georeferenced) return;
  horizDPI_ = dpi;
  // Pixels divided by dots per inch are inches, and 0.0254 turns them into metres: 3000 pixels at
  // 300 dpi are 10 inches, 0.254 m. Only the width changes here; the height follows VertDPI.
  SetWidth(dpi == 0 ? info_.ExtentX() : info_.Width / double(dpi) * 0.0254);
}

void TRaster::SetVertDPI(int32_t dpi) {
  if (!active_ || info_.Georeferenced) return;
  vertDPI_ = dpi;
  SetHeight(dpi == 0 ? info_.ExtentY() : info_.Height / double(dpi) * 0.0254);
}

void TRaster::Destroying() {
  // Closed first, while fileName_ is still there to name the caches to release.
  SetActive(false);
  TGraphicFileElement::Destroying();
}

TRaster* OpenRasterFile(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(ResolvePath(path), ec)) return nullptr;
  // The caller takes ownership. The element comes back even when its header cannot be read, with
  // Error set, and it stays closed with Error 0 while rasters are off; nil stands for an empty
  // path or a missing file.
  auto* raster = new TRaster();
  raster->SetFileName(path);
  raster->SetActive(true);
  return raster;
}

void RegisterRasterClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TGraphicFileElement::StaticClass());
  RegisterElementClass(TBMPFileElement::StaticClass());
  RegisterElementClass(TRaster::StaticClass());
  RegisterElementClass(TRasterCollection::StaticClass());
  RegisterElementClass(TRasterRepository::StaticClass());
}

}  // namespace sulka
