#include "render/drawing/rasterexport.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "core/base/exceptions.h"
#include "core/base/paths.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "exchange/raster/geotiffwriter.h"
#include "geometry/canvas.h"
#include "geometry/rectentity.h"
#include "platform/questions.h"
#include "platform/ui.h"
#include "platform/workprogress.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/universal.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "RasTest";
constexpr uint8_t kDefaultMaxBlack = 239;
// Pixels per metre of a 96 dpi screen: the scale a view without a window
// would have at the raster's pixel size.
constexpr double kScreenPixelsPerMetre = 96 / 0.0254;

// Whole pixels of that size covering the extent: a part of a pixel makes
// one more, and the raster grows to it (a quotient a rounding error away
// from a whole number is that number).
int32_t PixelCount(double extent, double size) {
  if (!(size > 0) || !std::isfinite(size) || !std::isfinite(extent)) return 0;
  const double q = extent / size;
  const double n = std::fabs(q - std::round(q)) < 1e-6 ? std::round(q) : std::ceil(q);
  if (!(n >= 0)) return 0;
  return n > double(INT32_MAX) ? INT32_MAX : int32_t(n);
}

std::string FolderOf(const std::string& path) {
  const std::filesystem::path p(path);
  const std::string folder = p.parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

bool StatFreeSpace(const std::string& folder, uint64_t& bytes) {
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0) return false;
  bytes = uint64_t(fs.f_bavail) * uint64_t(fs.f_frsize);
  return true;
}
RasterFreeSpace freeSpace = &StatFreeSpace;

// "67 300": thousands apart, as Czech writes them.
std::string CountText(int64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

// Thrown from a row when the planner stopped the export.
struct StoppedByUser : Exception {
  StoppedByUser() : Exception("export rastru zastaven") {}
};
}  // namespace

RasterFreeSpace SetRasterFreeSpace(RasterFreeSpace f) { return std::exchange(freeSpace, f ? f : &StatFreeSpace); }

std::string BytesText(uint64_t bytes) {
  static const char* const units[] = {"B", "kB", "MB", "GB", "TB"};
  double value = double(bytes);
  size_t unit = 0;
  while (value >= 1000 && unit + 1 < std::size(units)) {
    value /= 1000;
    ++unit;
  }
  std::string text = unit == 0 || value >= 100 ? fmt::format("{:.0f}", value) : fmt::format("{:.1f}", value);
  std::replace(text.begin(), text.end(), '.', ',');
  return text + " " + units[unit];
}

SULKA_DEFINE_CLASS(TMavRaster_Device, kUnit) {
  using C = TMavRaster_Device;
  b.String<&C::GetWork_FileName>("Work_FileName").Never();
  b.String<&C::RAS_FileName, &C::RAS_FileName>("RAS_FileName");
  b.Integer<&C::RAS_Width, &C::RAS_Width>("RAS_Width");
  b.Integer<&C::RAS_Height, &C::RAS_Height>("RAS_Height");
  b.Float<&C::RAS_X1, &C::RAS_X1>("RAS_X1");
  b.Float<&C::RAS_Y1, &C::RAS_Y1>("RAS_Y1");
  b.Float<&C::RAS_dX, &C::RAS_dX>("RAS_dX");
  b.Float<&C::RAS_dY, &C::RAS_dY>("RAS_dY");
  b.Float<&C::GetRAS_PixelSizeX, &C::SetRAS_PixelSizeX>("RAS_PixelSizeX");
  b.Float<&C::GetRAS_PixelSizeY, &C::SetRAS_PixelSizeY>("RAS_PixelSizeY");
  b.Integer<&C::RAS_TYP, &C::RAS_TYP>("RAS_TYP");
  b.Integer<&C::RAS_Compress, &C::RAS_Compress>("RAS_Compress");
  b.Integer<&C::MaxBlack, &C::MaxBlack>("MaxBlack", OrdType::UByte);
  b.Boolean<&C::MaxBlackForAll, &C::MaxBlackForAll>("MaxBlackForAll");
}

SULKA_DEFINE_CLASS(TRasTest, kUnit) {
  using C = TRasTest;
  b.String<&C::FileName, &C::FileName>("FileName");
  b.Object<TUniversalInterpret, &C::GetInterpret, &C::SetInterpret>("Interpret");
  b.Object<TBitmapDevice, &C::GetDevice, &C::SetDevice>("Device");
  b.Boolean<&C::Align, &C::Align>("Align");
  b.Integer<&C::Rows, &C::Rows>("Rows");
  b.Float<&C::PixelSizeH, &C::PixelSizeH>("PixelSizeH");
  b.Float<&C::PixelSizeV, &C::PixelSizeV>("PixelSizeV");
  b.Boolean<&C::ByModel, &C::ByModel>("ByModel");
  b.Boolean<&C::GetByDevice, &C::SetByDevice>("ByDevice").Never();
  b.Float<&C::MaxSize, &C::MaxSize>("MaxSize");
  b.Boolean<&C::UseMaxSize, &C::UseMaxSize>("UseMaxSize");
  b.Integer<&C::Rastyp, &C::Rastyp>("Rastyp");
  b.Integer<&C::Compress, &C::Compress>("Compress");
  b.Integer<&C::MaxBlack, &C::MaxBlack>("MaxBlack", OrdType::UByte);
  b.Boolean<&C::MaxBlackForAll, &C::MaxBlackForAll>("MaxBlackForAll");
}

// ---------------------------------------------------------------------------
// The work file: rows at fixed places, made unique in the target's folder
// and unlinked at once, so that nothing of it outlives the export, whatever
// ends it, and no file of the user's can be taken for it.

struct TMavRaster_Device::WorkFile {
  std::string name;
  int fd = -1;
  ~WorkFile() {
    if (fd >= 0) ::close(fd);
  }
};

TMavRaster_Device::TMavRaster_Device() = default;
TMavRaster_Device::TMavRaster_Device(RawInit r) : TDevice(r) {}
TMavRaster_Device::~TMavRaster_Device() = default;

std::string TMavRaster_Device::GetWork_FileName() const { return work_ ? work_->name : std::string(); }

void TMavRaster_Device::SetRAS_PixelSizeX(double size) {
  pixelSizeX_ = size;
  RAS_Height = PixelCount(RAS_dX, size);
}

void TMavRaster_Device::SetRAS_PixelSizeY(double size) {
  pixelSizeY_ = size;
  RAS_Width = PixelCount(RAS_dY, size);
}

size_t TMavRaster_Device::RowBytes() const {
  return RAS_Width > 0 ? GeoTiffRowWriter::RowBytes(RAS_Width, OneBit()) : 0;
}

bool TMavRaster_Device::IsBlack(uint8_t r, uint8_t g, uint8_t b) const {
  const uint8_t m = MaxBlack == 0 ? kDefaultMaxBlack : MaxBlack;
  return MaxBlackForAll ? (r < m && g < m && b < m) : (r < m || g < m || b < m);
}

void TMavRaster_Device::SetStartProjection(const TProjection* projection) {
  startScale_ = projection ? projection->GetScale() : 0;
  startVirtualScale_ = projection ? const_cast<TProjection*>(projection)->GetVirtualScale() : 0;
}

void TMavRaster_Device::CheckRaster() const {
  const std::string& name = RAS_FileName;
  if (name.empty()) throw Exception("není zadán soubor rastru");
  if (!(pixelSizeX_ > 0) || !(pixelSizeY_ > 0) || !std::isfinite(pixelSizeX_) || !std::isfinite(pixelSizeY_))
    throw Exception(fmt::format("velikost pixelu musí být větší než 0 (zadáno {} × {})", pixelSizeY_, pixelSizeX_));
  if (!(RAS_dX > 0) || !(RAS_dY > 0) || !std::isfinite(RAS_dX) || !std::isfinite(RAS_dY))
    throw Exception("exportovaná oblast nemá žádnou plochu");
  if (RAS_Width < 1 || RAS_Height < 1)
    throw Exception(fmt::format("rastr by neměl žádné pixely ({} × {})", RAS_Width, RAS_Height));
  if (RAS_Width > kMaxRasterExportSide || RAS_Height > kMaxRasterExportSide)
    throw Exception(fmt::format("rastr {} × {} pixelů je příliš velký (nejvýše {} pixelů na stranu)", RAS_Width,
                                RAS_Height, kMaxRasterExportSide));
  std::string why;
  if (!TiffCompressionUsable(RAS_Compress, OneBit(), why)) throw Exception(why);
  const std::string folder = FolderOf(name);
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) throw Exception("složka \"" + folder + "\" neexistuje");
  uint64_t free = 0;
  if (FreeBytes(free) && NeededBytes() > free) {
    std::string need = BytesText(NeededBytes()), have = BytesText(free);
    // Rounded alike, the figures would not show why.
    if (need == have) need = CountText(int64_t(NeededBytes())) + " B", have = CountText(int64_t(free)) + " B";
    throw Exception(fmt::format("rastr {} × {} pixelů se na disk nevejde: jeho zápis potřebuje až {}, "
                                "volných je jen {}",
                                CountText(RAS_Width), CountText(RAS_Height), need, have));
  }
}

uint64_t TMavRaster_Device::NeededBytes() const {
  return 2 * uint64_t(RowBytes()) * uint64_t(std::max(RAS_Height, 0));
}

bool TMavRaster_Device::FreeBytes(uint64_t& bytes) const { return freeSpace(FolderOf(RAS_FileName), bytes); }

bool TMavRaster_Device::Look(int64_t done, const char* what) {
  IWorkProgress* progress = workProgress_;
  if (!progress) return true;
  const int64_t total = 2 * int64_t(std::max(RAS_Height, 1));
  const int32_t share = int32_t(std::clamp<int64_t>(done * 1000 / total, 0, 1000));
  if (share != shown_) {
    shown_ = share;
    progress->Step(done, total, fmt::format("{} ({} × {} pixelů): {} %", what, CountText(RAS_Width),
                                            CountText(RAS_Height), share / 10));
  }
  // The events the window lets run may free the device.
  const int32_t self = HandleOf(this);
  const bool stop = progress->Stopped();
  if (ElementByHandle(self) != this) return false;
  if (stop) {
    stopped_ = true;
    throw StoppedByUser();
  }
  return true;
}

bool TMavRaster_Device::Complete() const {
  if (covered_.size() != size_t(std::max(RAS_Height, 0))) return false;
  return std::all_of(covered_.begin(), covered_.end(), [&](int32_t c) { return c >= RAS_Width; });
}

void TMavRaster_Device::Fail(const std::string& reason) {
  if (failure_.empty()) failure_ = reason;
  throw Exception(reason);
}

void TMavRaster_Device::ReleaseWork() {
  work_.reset();
  row_.clear();
  row_.shrink_to_fit();
  covered_.clear();
  covered_.shrink_to_fit();
}

void TMavRaster_Device::BeginDrawing() {
  // A second call while the tiles arrive (a redraw asked for in between)
  // must not start the work file again.
  if (work_) return;
  CheckRaster();
  failure_.clear();
  stopped_ = false;
  drawnPixels_ = 0;
  shown_ = -1;
  auto work = std::make_unique<WorkFile>();
  std::string pattern = (std::filesystem::path(FolderOf(RAS_FileName)) / ".rastr-XXXXXX").string();
  work->fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (work->fd < 0)
    throw Exception(fmt::format("pracovní soubor rastru nelze založit ve složce \"{}\": {}", FolderOf(RAS_FileName),
                                std::strerror(errno)));
  work->name = pattern;
  ::unlink(pattern.c_str());
  work_ = std::move(work);
  row_.assign(RowBytes(), 0);
  covered_.assign(size_t(RAS_Height), 0);
  UpdatePage(0);
}

TRectRec TMavRaster_Device::DrawnRect() const {
  const TRectRec& r = modelRect_;
  if (r.MaxX > r.MinX && r.MaxY > r.MinY) return r;
  // The server's axes back to the model's: its X runs down the model's Y.
  return {-RAS_Y1, -RAS_X1 - RAS_dX, -RAS_Y1 + RAS_dY, -RAS_X1};
}

void TMavRaster_Device::UpdatePage(int32_t) {
  T_Page* page = GetPage();
  TPageProjection* projection = GetProjection();
  if (!page || !projection || RAS_Width <= 0 || RAS_Height <= 0) return;
  const TRectRec r = DrawnRect();
  page->PageRect = {0, 0, RAS_Width, RAS_Height};
  page->DrawRect = page->PageRect;
  page->UseDrawRect = false;
  page->Color = 0xFFFFFF;
  const double pixelX = (r.MaxX - r.MinX) / RAS_Width, pixelY = (r.MaxY - r.MinY) / RAS_Height;
  const double scale = startScale_ > 0 ? startScale_ : std::max(pixelX, pixelY) * kScreenPixelsPerMetre;
  page->SetResolution(scale / pixelX, scale / pixelY);
  if (startVirtualScale_ > 0) projection->SetVirtualScale(startVirtualScale_);
  projection->FitRectToPage(r, page);
  // The fit centres the rectangle on the page's middle pixel, half a pixel
  // off for an odd size; the raster's pixel grid starts at the corner.
  projection->Recalculate({r.MinX + (RAS_Width / 2) * projection->GetPixelX(),
                           r.MaxY - (RAS_Height / 2) * projection->GetPixelY()},
                          page, projection->GetScale());
}

void TMavRaster_Device::DrawDev(int32_t x, int32_t y, const TBitmap* picture) {
  if (!work_ || !picture || !failure_.empty()) return;
  const int32_t from = std::max(x, 0), to = std::min<int64_t>(int64_t(x) + picture->Width(), RAS_Width);
  if (from >= to) return;
  const bool oneBit = OneBit();
  const size_t rowBytes = row_.size();
  for (int32_t r = 0; r < picture->Height(); ++r) {
    const int64_t row = int64_t(y) + r;
    if (row < 0 || row >= RAS_Height) continue;
    const uint8_t* src = picture->ScanLine(r);
    if (!src) continue;
    const off_t at = off_t(row) * off_t(rowBytes);
    if (x > 0) {
      // What earlier tiles left of this one wrote stays.
      ssize_t got = 0;
      do got = ::pread(work_->fd, row_.data(), rowBytes, at);
      while (got < 0 && errno == EINTR);
      if (got < 0) Fail(fmt::format("řádek {} pracovního souboru nelze přečíst: {}", row, std::strerror(errno)));
      std::fill(row_.begin() + got, row_.end(), uint8_t(0));
    } else {
      std::fill(row_.begin(), row_.end(), uint8_t(0));
    }
    for (int32_t px = from; px < to; ++px) {
      const uint8_t* p = src + size_t(px - x) * 3;
      if (oneBit) {
        uint8_t& byte = row_[size_t(px) / 8];
        const uint8_t bit = uint8_t(0x80 >> (px % 8));
        if (px % 8 == 0) byte = 0xFF;
        if (IsBlack(p[0], p[1], p[2]))
          byte &= uint8_t(~bit);
        else
          byte |= bit;
      } else {
        uint8_t* to3 = &row_[size_t(px) * 3];
        to3[0] = p[0], to3[1] = p[1], to3[2] = p[2];
      }
    }
    for (size_t done = 0; done < rowBytes;) {
      const ssize_t n = ::pwrite(work_->fd, row_.data() + done, rowBytes - done, at + off_t(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        Fail(fmt::format("řádek {} nelze zapsat do pracovního souboru: {}", row,
                         std::strerror(n < 0 ? errno : ENOSPC)));
      done += size_t(n);
    }
    int32_t& c = covered_[size_t(row)];
    if (from <= c) c = std::max<int32_t>(c, to);
    // Drawing is the first half of the work, the copy the second.
    drawnPixels_ += to - from;
    try {
      if (!Look(drawnPixels_ / std::max(RAS_Width, 1), "Kreslení mapy"))
        throw Exception("výstup rastru byl mezitím zrušen");
    } catch (const StoppedByUser&) {
      if (failure_.empty()) failure_ = "export rastru zastaven";
      throw;
    }
  }
}

void TMavRaster_Device::EndDrawing() {
  if (!work_) return;
  // Messages run after every row: a handler may free the device meanwhile
  // (its tool, its window). The raster is then left unwritten and nothing of
  // the device is touched again.
  const int32_t self = HandleOf(this);
  struct Release {
    TMavRaster_Device* d;
    int32_t self;
    ~Release() {
      if (ElementByHandle(self) == d) d->ReleaseWork();
    }
  } release{this, self};
  if (!failure_.empty()) throw Exception(failure_);
  if (!Complete()) throw Exception("mapa nebyla do rastru vykreslena celá");
  const TRectRec r = DrawnRect();
  GeoTiffOrigin place;
  place.MinX = r.MinX;
  place.MaxY = r.MaxY;
  // The pixel asked for is the pixel written, not a quotient near it.
  place.PixelWidth = pixelSizeY_ > 0 ? pixelSizeY_ : (r.MaxX - r.MinX) / RAS_Width;
  place.PixelHeight = pixelSizeX_ > 0 ? pixelSizeX_ : (r.MaxY - r.MinY) / RAS_Height;
  GeoTiffRowWriter out(RAS_FileName, RAS_Width, RAS_Height, OneBit(), RAS_Compress, place);
  const size_t rowBytes = row_.size();
  const int32_t step = std::max(1, RAS_Height / 100);
  for (int32_t row = 0; row < RAS_Height; ++row) {
    const off_t at = off_t(row) * off_t(rowBytes);
    size_t done = 0;
    while (done < rowBytes) {
      const ssize_t n = ::pread(work_->fd, row_.data() + done, rowBytes - done, at + off_t(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        throw Exception(fmt::format("řádek {} pracovního souboru nelze přečíst: {}", row,
                                    n < 0 ? std::strerror(errno) : "soubor je kratší"));
      done += size_t(n);
    }
    out.WriteRow(row_.data());
    if (row % step == 0)
      if (TTool* t = progress_.get()) t->SetProgress(row);
    MessagePump().ProcessMessages();
    if (ElementByHandle(self) != this || !Look(int64_t(RAS_Height) + row + 1, "Zápis souboru"))
      throw Exception("Zápis rastru přerušen: výstup byl mezitím zrušen, soubor nevznikl.");
  }
  out.Commit();
  if (TTool* t = progress_.get()) t->SetProgress(RAS_Height);
}

void TMavRaster_Device::Destroying() {
  ReleaseWork();
  TDevice::Destroying();
}

// ---------------------------------------------------------------------------
// TRasTest

TUniversalInterpret* TRasTest::GetInterpret() const { return interpret_.get(); }
void TRasTest::SetInterpret(TUniversalInterpret* interpret) { interpret_ = interpret; }
TBitmapDevice* TRasTest::GetDevice() const { return device_.get(); }
void TRasTest::SetDevice(TBitmapDevice* device) { device_ = device; }

bool TRasTest::Export() {
  TUniversalInterpret* in = interpret_.get();
  if (!in) return false;
  // Everything the run changes on the interpret goes back however it ends:
  // the device (and whether it was the interpret's child), tile mode, the
  // export flag and its busy state.
  struct Restore {
    TRasTest* tool;
    ElementRef<TUniversalInterpret> in;
    ElementRef<TDevice> device;
    bool deviceWasChild, tile, printing, busy;
    Owned<TMavRaster_Device> raster;
    bool progress = false;
    IWorkProgress* window = nullptr;
    std::shared_ptr<bool> stopAsked = std::make_shared<bool>(false);
    ~Restore() {
      if (window) window->End();
      if (TUniversalInterpret* i = in.get()) {
        // A stop that came between two drawings must not stop the next one.
        if (*stopAsked) i->TTool::SetBreakWork(false);
        i->SetTile(tile);
        if (i->GetDevice() != device.get()) {
          i->SetDevice(device.get());
          if (TDevice* d = device.get(); d && !deviceWasChild) i->SetElementToRemove(d);
        }
        i->Printing = printing;
        i->SetBusy(busy);
      }
      raster.reset();
      if (progress) tool->EndProgress();
    }
  };
  TDevice* start = in->GetDevice();
  Restore restore{this, in, start, start && in->IndexOf(start) >= 0, in->GetTile(), in->Printing, in->GetBusy(), nullptr};
  outcome_ = kFailed;
  in->Printing = true;
  StartProgress("Export rastru " + FileName, 0, 0);
  restore.progress = true;
  try {
    auto* box = dynamic_cast<TRectEntity*>(GetInput());
    if (ByModel && !box) ByModel = false;
    TRectRec r;
    if (ByModel) {
      r = {box->GetMinX() - 10, box->GetMinY() - 10, box->GetMaxX() + 10, box->GetMaxY() + 10};
    } else {
      const TPageProjection* p = start ? start->GetProjection() : nullptr;
      if (!p || !start->GetPage()) throw Exception("mapa nemá zobrazení, z něhož by se rastr vzal");
      p->GetPageModelRect(r);
    }
    restore.raster.reset(new TMavRaster_Device());
    TMavRaster_Device* d = restore.raster.get();
    // The name as the scripts give it (folders after backslashes, a drive,
    // a name relative to the program), as every other writer takes it.
    d->RAS_FileName = ResolvePath(FileName);
    d->RAS_X1 = -r.MaxY;
    d->RAS_Y1 = -r.MaxX;
    d->RAS_dX = r.MaxY - r.MinY;
    d->RAS_dY = r.MaxX - r.MinX;
    d->SetRAS_PixelSizeX(PixelSizeV);
    d->SetRAS_PixelSizeY(PixelSizeH);
    // The pixels keep the size asked for: the area grows right and down to
    // whole pixels from its top left corner.
    if (d->RAS_Height > 0 && d->RAS_Width > 0) {
      r.MinY = r.MaxY - d->RAS_Height * PixelSizeV;
      r.MaxX = r.MinX + d->RAS_Width * PixelSizeH;
      d->RAS_dX = r.MaxY - r.MinY;
      d->RAS_dY = r.MaxX - r.MinX;
    }
    d->RAS_TYP = Rastyp;
    if (MaxBlack == 0) MaxBlack = kDefaultMaxBlack;
    d->MaxBlack = MaxBlack;
    d->MaxBlackForAll = MaxBlackForAll;
    d->RAS_Compress = Compress;
    d->SetStartProjection(start ? start->GetProjection() : nullptr);
    d->SetModelRect(r);
    d->CheckRaster();
    // A large raster takes long and fills the disk: the planner hears how
    // large it will be before anything is written.
    uint64_t free = 0;
    const std::string room = d->FreeBytes(free) ? fmt::format(" (volných je {})", BytesText(free)) : std::string();
    if (!AskYesNo(fmt::format("Rastr bude mít {} × {} pixelů a jeho zápis potřebuje na disku až {}{}.\n"
                              "Zapsat rastr do souboru {}?",
                              CountText(d->RAS_Width), CountText(d->RAS_Height), BytesText(d->NeededBytes()), room,
                              d->RAS_FileName))) {
      outcome_ = kDeclined;
      return false;
    }
    if (IWorkProgress* window = WorkProgress()) {
      // The stop reaches the interpret at once: a band being drawn ends at
      // its next element, not when it is whole.
      window->Begin("Export rastru do souboru " + d->RAS_FileName,
                    [asked = restore.stopAsked, in = restore.in] {
                      *asked = true;
                      if (TUniversalInterpret* i = in.get()) i->SetBreakWork(true);
                    });
      restore.window = window;
      d->SetWorkProgress(window);
    }
    SetProgressMax(d->RAS_Height);
    d->SetProgressTool(this);
    d->BeginDrawing();
    in->SetDevice(d);
    in->SetTile(true);
    in->DoIt();
    if (d->Stopped() || *restore.stopAsked) throw StoppedByUser();
    if (!d->Failure().empty()) throw Exception(d->Failure());
    // The copy lets window messages run; a redraw they ask for must not
    // draw into the raster device.
    in->SetBusy(true);
    d->EndDrawing();
  } catch (const StoppedByUser&) {
    // The planner's own choice: the status tells it, no box.
    outcome_ = kStopped;
    return false;
  } catch (const std::exception& e) {
    Report(std::string("Err BMP: ") + e.what());
    return false;
  }
  outcome_ = kWritten;
  return true;
}

void RegisterRasterExportModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TRasTest::StaticClass());
}

}  // namespace sulka
