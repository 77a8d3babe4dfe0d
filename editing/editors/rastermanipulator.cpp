/*
 * Lets the user manage the rasters of one layer from the map. A button release is turned into a
 * model point and goes to Pick or Place, depending on EditState: Pick opens the dialog on the
 * rasters under the point and AfterDialog carries out its result, while Place collects two points
 * and then calls MoveRaster. File drops and folder loads reach the layer by DropFile and
 * LoadDirectory. The layer is found by running a script at each use, and scripts, dialogs and
 * message pumping can free elements, so handles are taken beforehand and looked up again
 * afterwards. Highlights are drawn by DrawEdited in pairs, so input, state and step must not
 * change between showing a mark and taking it away.
 */
#include "editing/editors/rastermanipulator.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>

#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "core/files/filesystem.h"
#include "editing/editors/levelscript.h"
#include "editing/editors/overlay.h"
#include "editing/editors/rasterdialog.h"
#include "exchange/raster/rasters.h"
#include "exchange/raster/rastershift.h"
#include "geometry/projection.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "shell/fenradialog.h"
#include "ui/inputevents.h"

namespace sulka {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUnit = "t_RasterManipulator";

// Values of EditState. Release ignores a click in any other state.
constexpr int32_t kStatePicking = 1;
constexpr int32_t kStatePlacing = 2;
constexpr uint8_t kRight = 1;

// Stands in for Color when that is 0, so the marks do not come out in colour 0.
constexpr int32_t kDefaultColor = 0xAAAAAA;
constexpr double kCrossPixels = 10;
constexpr double kNumeralPixels = 25;
// How many skipped files a folder load names.
constexpr size_t kNamedSkips = 5;

const char* const kNoLibraries =
    "S největší pravděpodobností nemáte nainstalované rastrové knihovny, tak je probůh nainstalujte!";
const char* const kShiftFailed = "Chyba posunu rastru!";
const char* const kNoFolder = "Adresář rastrů nelze najít";

const char* const kExtensions[] = {"RAS", "RAK", "CIT", "TIF", "BMP", "JPG"};

// The extension without its dot, in upper case: "map.tif" gives "TIF". A dot that belongs to a
// folder, as in "a.b/map", does not count and the result is empty.
std::string UpperExtOf(const std::string& name) {
  const size_t sep = name.find_last_of("\\/");
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
  return AsciiUpperCase(name.substr(dot + 1));
}

// The whole extension must match an entry of the list, so "tif" passes in any case of letters but
// "tiff" does not. A name without an extension is refused.
bool RasterExtension(const std::string& name) {
  const std::string ext = UpperExtOf(name);
  return std::find(std::begin(kExtensions), std::end(kExtensions), ext) != std::end(kExtensions);
}

// Copies the bounds by value, so the box can still be used after the raster has moved or been
// freed.
TRectRec BoxOf(const TRectEntity* e) { return {e->GetMinX(), e->GetMinY(), e->GetMaxX(), e->GetMaxY()}; }

// The smallest box around both. Spans 0..10 and 20..30 give 0..30, so the gap between them is
// included too.
TRectRec Union(const TRectRec& a, const TRectRec& b) {
  return {std::min(a.MinX, b.MinX), std::min(a.MinY, b.MinY), std::max(a.MaxX, b.MaxX), std::max(a.MaxY, b.MaxY)};
}

// A file the user may have meant: a local path, not a folder. Anything else
// that arrives with a drop (a web address) is left alone.
bool DroppedFileTaken(const std::string& name) {
  if (name.find("://") != std::string::npos) return false;
  // The error code keeps is_directory from throwing. A path that does not exist is not a directory
  // either, so it is taken here and turned down later, when the raster fails to open.
  std::error_code ec;
  return !fs::is_directory(ResolvePath(name), ec);
}

// The Roman numeral about the pixel position: upright strokes three pixels
// wide, serifs twelve pixels above and below in the thin pen.
void Numeral(TOverlayDrawing& drawing, TColor color, int n, int32_t x, int32_t y) {
  TDevice* d = drawing.Device();
  // Horizontal offsets of the strokes, picked by n - 1, so n must be 1 or 2. For 2 the strokes
  // stand at x - 3 and x + 3.
  const int32_t strokes[2][2] = {{0, 0}, {-3, 3}};
  // Half the width of a serif: 10 pixels in all for one stroke and 16 for two, so that both
  // strokes are covered.
  const int32_t serif = n == 1 ? 5 : 8;
  drawing.SetPen(color, 3);
  for (int i = 0; i < n; ++i) {
    d->MoveToDev(x + strokes[n - 1][i], y + 10);
    d->LineToDev(x + strokes[n - 1][i], y - 10);
  }
  drawing.SetPen(color, 0);
  for (int32_t at : {y - 12, y + 12}) {
    d->MoveToDev(x - serif, at);
    d->LineToDev(x + serif, at);
  }
}

}  // namespace

SULKA_DEFINE_CLASS(TRasterManipulator, kUnit) {
  using C = TRasterManipulator;
  b.String<&C::RasterLayerName, &C::RasterLayerName>("RasterLayerName");
  b.String<&C::Directory, &C::Directory>("Directory");
  b.Object<TDevice, &C::GetAuxDevice, &C::SetAuxDevice>("AuxDevice").Never();
  // There is no getter because the property serves as a command: assigning true loads the folder
  // named by Directory.
  b.Boolean<nullptr, &C::SetRastersForDevice>("RastersForDevice").Never();
  b.String<nullptr, &C::SetRastersForDeviceDirectory>("RastersForDeviceDirectory").Never();
}

void TRasterManipulator::RegisterCursors() {
  // The order is fixed by SetCursorIndex: index 0 is shown while picking, and 1, 2 and 3 are the
  // values of step_ while placing.
  for (const char* name : {"RAS", "POINTOLD1", "POINTOLD2", "OK"}) SetNextCursorName(name);
}

// Runs a script at each call, so the answer can differ between calls. Callers that go on using the
// manipulator check by handle that it is still there.
TEntity* TRasterManipulator::RasterLayer() {
  return RasterLayerName.empty() ? nullptr : RunLevelScript(RasterLayerName);
}

void TRasterManipulator::Activate() {
  const int32_t self = HandleOf(this);
  {
    // The inner block ends the EditStep before SetHighActivity(false) is called below.
    EditStep step(*this, 0);
    TGraphicEditor::Activate();
    // The base activation may end with this tool gone; its fields must not be touched then.
    if (ElementByHandle(self) != this) return;
    step_ = 0;
    step.Leave(kStatePicking);
  }
  SetHighActivity(false);
}

void TRasterManipulator::Deactivate() {
  if (EditState == kStatePlacing) {
    // Has to come while EditState, step_ and the input still describe the marks on the map. After
    // the resets below DrawEdited would draw nothing, and the marks would stay.
    DrawEdited();
    EditState = kStatePicking;
  }
  step_ = 0;
  SetInput(nullptr);
  TGraphicEditor::Deactivate();
}

void TRasterManipulator::HandleMessage(TFenraMessage*& msg, bool& handled) {
  TGraphicEditor::HandleMessage(msg, handled);
  // The base class gets the message by reference and may have cleared it, hence the null test
  // after the call.
  if (!msg || msg->Message != MessageCode::DroppedFile) return;
  handled = true;
  Error = 0;
  auto* text = msg->As<TFenraTextMessage>();
  // A message that carries no text becomes an empty name, which DropFile reads as the end of the
  // list.
  DropFile(text ? text->Text : std::string());
}

// Called once for each dropped name. Added rasters are only counted, and the redraw waits for the
// empty name that ends the list, so many files cost one redraw.
void TRasterManipulator::DropFile(const std::string& name) {
  if (name.empty()) {
    dropped_ = 0;
    PostToOwners(this, MessageCode::RedrawRestart, nullptr);
    return;
  }
  if (!DroppedFileTaken(name)) return;
  const int32_t self = HandleOf(this);
  TEntity* layer = RasterLayer();
  if (ElementByHandle(self) != this) return;
  if (!layer) {
    PostText(this, MessageCode::ProtocolText, "Raster Manipulator: Entity " + RasterLayerName + " not found!");
    return;
  }
  // The raster is given the dropped name as its element name below, which is what lets a second
  // drop of the same name be found here.
  if (layer->FindElementByName(name)) {
    PostText(this, MessageCode::ProtocolText, "Raster: " + name + " just exists in model!");
    return;
  }
  Owned<TRaster> raster = MakeOwned<TRaster>();
  try {
    raster->SetFileName(name);
    raster->SetName(name);
    raster->SetActive(true);
  } catch (const std::exception&) {
    // Turns an exception into the error state, so that a failed open ends in the common message at
    // the bottom.
    Error = 1;
  }
  // The raster must also have a georeference. Its own Error may be 1 and still pass; from 2 up the
  // file is refused.
  if (Error <= 0 && raster->Error <= 1 && raster->GetGeoRaster()) {
    // The layer takes the raster over. Without the release the Owned holder would free it on
    // leaving the function, while the layer still listed it.
    TRaster* added = raster.release();
    if (auto* box = layer->As<TRectEntity>()) box->AddElement(added);
    else layer->SetNextElement(added);
    ++dropped_;
    PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
    return;
  }
  PostText(this, MessageCode::ProtocolText,
           "Raster Manipulator: " + name + " is not valid raster! " + raster->GetErrorText());
}

// Gives false, with x and y untouched, when the message is not a mouse event or there is no device
// or projection. OnMouseUp relies on true meaning that the message is a mouse event.
bool TRasterManipulator::ModelPoint(const TFenraMessage* msg, double& x, double& y) const {
  const auto* e = msg ? msg->As<TFenraMouseEvent>() : nullptr;
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!e || !p) return false;
  p->PageToModelPoint(e->X, e->Y, x, y);
  return true;
}

// The press is claimed but does nothing; the work is done on release.
void TRasterManipulator::OnMouseDown(TFenraMessage*&, bool& handled) { handled = true; }

void TRasterManipulator::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  handled = true;
  double x = 0, y = 0;
  if (!ModelPoint(msg, x, y)) return;
  Release(msg->As<TFenraMouseEvent>()->Button, x, y);
}

void TRasterManipulator::Release(uint8_t button, double x, double y) {
  if (EditState == kStatePicking) Pick(button, x, y);
  else if (EditState == kStatePlacing) Place(button, x, y);
}

// Button 0 looks for rasters under the point. Another button leaves the list empty, so the dialog
// opens without an input, which stands for all rasters of the layer.
void TRasterManipulator::Pick(uint8_t button, double x, double y) {
  const int32_t self = HandleOf(this);
  SetInput(nullptr);
  TEntity* layer = RasterLayer();
  if (ElementByHandle(self) != this || !layer) return;
  const int32_t layerHandle = HandleOf(layer);
  // Held by reference objects because the dialog can delete a raster while the list is in use; the
  // input is tested again after each step down.
  std::vector<ElementRef<TRaster>> under;
  if (button == 0) {
    for (TElement* e : layer->Children())
      if (auto* r = e ? e->As<TRaster>() : nullptr; r && r->ContainsXY(x, y)) under.emplace_back(r);
  }
  // The last child that contains the point is taken as topmost, so the walk goes backwards. With
  // three rasters found, at starts at 2, and each Next lowers it to 1 and then 0, where Next is no
  // longer offered.
  size_t at = under.size();
  if (at > 0) {
    --at;
    SetInput(under[at].get());
    DrawEdited();
  }
  TFenraDialog* dialog = GetDialog();
  if (!dialog) {
    // With no dialog to open, the highlight drawn just above is taken away again.
    if (GetInput()) DrawEdited();
    return;
  }
  auto* rasterDialog = dialog->As<TRasterDialog>();
  const int32_t dialogHandle = HandleOf(dialog);
  for (;;) {
    if (rasterDialog) {
      rasterDialog->SetDirectory(Directory);
      rasterDialog->SetNext(GetInput() && at > 0);
    }
    dialog->SetInput(GetInput());
    dialog->SetOutput(layer);
    PlaceDialogAtMouse(dialog);
    dialog->DoIt();
    // The dialog lets other code run, so both it and the manipulator are looked up before either
    // is touched.
    if (ElementByHandle(self) != this || ElementByHandle(dialogHandle) != dialog) return;
    if (dialog->Result != kRasterResultNext || !GetInput() || at == 0) break;
    // Takes the highlight off the present raster before the input changes to the one beneath.
    DrawEdited();
    --at;
    SetInput(under[at].get());
    if (GetInput()) DrawEdited();
  }
  if (GetInput()) DrawEdited();
  under.clear();
  if (rasterDialog) Directory = rasterDialog->GetDirectory();
  // A layer freed during the dialog took its rasters with it, so there is nothing left to act on.
  if (ElementByHandle(layerHandle) != layer) return;
  auto* raster = GetInput() ? GetInput()->As<TRaster>() : nullptr;
  // The dialog clears its input when it acted on all rasters.
  if (!dialog->GetInput()) raster = nullptr;
  AfterDialog(dialog->Result, raster);
}

// A null raster means that the dialog acted on the whole layer, which decides between one region
// and the full picture. Results not listed here change nothing.
void TRasterManipulator::AfterDialog(int32_t result, TRaster* raster) {
  const bool hadRaster = raster != nullptr;
  switch (result) {
    case kResultOK:
      if (hadRaster) PostToOwners(this, MessageCode::RedrawRegion, raster);
      else PostToOwners(this, MessageCode::Redraw, nullptr);
      PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
      break;
    case kRasterResultDelete:
      DeleteRasters(!hadRaster, raster);
      break;
    case kRasterResultLoad:
      LoadDirectory();
      break;
    case kRasterResultMove:
      if (!raster) break;
      // Step 1 waits for the first point. The input set by Pick is kept, because Place reads the
      // raster to move from it.
      step_ = 1;
      EditState = kStatePlacing;
      SetCursorIndex(1);
      break;
    default:
      break;
  }
}

void TRasterManipulator::DeleteRasters(bool all, TRaster* raster) {
  TEntity* layer = RasterLayer();
  if (!layer) return;
  // The input is dropped first, so that it does not go on pointing at a raster freed below.
  SetInput(nullptr);
  if (all) {
    layer->FreeAll();
    if (auto* box = layer->As<TRectEntity>()) box->SetUpdateNoReset(false);
    PostToOwners(this, MessageCode::Redraw, nullptr);
  } else if (raster) {
    // The bounds are copied before the raster is freed, since the redraw needs them afterwards.
    const TRectRec box = BoxOf(raster);
    layer->FreeElement(raster);
    RedrawBox(box);
  }
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
}

void TRasterManipulator::RedrawBox(const TRectRec& box) {
  // Each owner's message carries a box of its own and frees it.
  for (int i = 0; i < GetOwnersCount(); ++i) {
    TElement* receiver = GetOwner(i);
    if (!receiver) continue;
    auto* region = new TRectEntity();
    region->SetBounds(box);
    PostMessageTo(this, MessageCode::RedrawRegion, receiver, region, true);
  }
}

// The first click stores the point to be moved and the second its destination. The third only
// confirms, and its own position is not used. The right button gives the move up at any step.
void TRasterManipulator::Place(uint8_t button, double x, double y) {
  const int32_t self = HandleOf(this);
  // Takes away the marks of the present step before step_ changes; the call at the end draws those
  // of the new one.
  DrawEdited();
  if (button == kRight) {
    step_ = 0;
    EditState = kStatePicking;
    SetInput(nullptr);
    SetCursorIndex(0);
    return;
  }
  if (step_ == 1) {
    x1_ = x, y1_ = y;
    step_ = 2;
  } else if (step_ == 2) {
    x2_ = x, y2_ = y;
    step_ = 3;
  } else {
    auto* raster = GetInput() ? GetInput()->As<TRaster>() : nullptr;
    // The state goes back to picking before the move, because MoveRaster processes messages and a
    // click arriving then must not be taken as another confirmation.
    step_ = 0;
    EditState = kStatePicking;
    SetCursorIndex(0);
    if (raster) MoveRaster(raster, x1_, y1_, x2_, y2_);
    if (ElementByHandle(self) == this) SetInput(nullptr);
    return;
  }
  SetCursorIndex(step_);
  DrawEdited();
}

// Writes a shifted copy, then points the raster at it. The source name is kept so that the raster
// can return to its old file when the copy does not open.
bool TRasterManipulator::MoveRaster(TRaster* raster, double x1, double y1, double x2, double y2) {
  if (!raster) return false;
  const int32_t self = HandleOf(raster);
  const std::string source = raster->GetFileName();
  const std::string target = ShiftedRasterName(source);
  // Taken before the file name changes, as the old place must be redrawn as well.
  const TRectRec oldBox = BoxOf(raster);
  raster->SetActive(true);
  if (!raster->GetActive()) {
    Report(kNoLibraries, MsgKind::Error);
    return false;
  }
  // The copy may not take the place of what another raster of the layer
  // shows: that raster would show the moved picture.
  std::string error;
  const std::string targetPath = ResolvePath(target);
  if (TEntity* layer = RasterLayer())
    for (TElement* e : layer->Children())
      if (auto* other = e ? e->As<TRaster>() : nullptr; other && other != raster) {
        std::error_code ec;
        const std::string shown = ResolvePath(other->GetFileName());
        // Comparing the paths catches a target that does not exist yet. For files that exist,
        // equivalent also catches two different spellings of one file.
        if (shown == targetPath || (fs::exists(shown, ec) && fs::exists(targetPath, ec) &&
                                    fs::equivalent(shown, targetPath, ec)))
          error = "soubor " + target + " ukazuje rastr " + other->GetName();
      }
  if (error.empty()) {
    const RasterInfo placement = raster->Info();
    // The shift is the second point minus the first: from (100, 200) to (130, 180) it is +30 and
    // -20. A failure comes back as text in error.
    WriteShiftedRaster(source, placement, target, x2 - x1, y2 - y1, error);
  }
  MessagePump().ProcessMessages();
  // Pumping messages may have let the raster be freed, so it is looked up before it is given the
  // new file.
  if (ElementByHandle(self) != raster) return false;
  if (!error.empty()) {
    Report(std::string(kShiftFailed) + "\n" + error, MsgKind::Error);
    return false;
  }
  raster->SetFileName(target);
  raster->SetActive(true);
  if (!raster->GetActive()) {
    // The copy does not open: the raster keeps showing its old file.
    const std::string why = raster->GetErrorText();
    raster->SetFileName(source);
    raster->SetActive(true);
    Report(std::string(kShiftFailed) + "\n" + why, MsgKind::Error);
    return false;
  }
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
  // One box over the old and the new place clears the one and paints the other.
  RedrawBox(Union(oldBox, BoxOf(raster)));
  return true;
}

void TRasterManipulator::SetRastersForDevice(bool load) {
  if (load) LoadDirectory();
}

void TRasterManipulator::SetRastersForDeviceDirectory(const std::string& folder) {
  Directory = folder;
  LoadDirectory();
}

// Checks the folder before emptying the layer, so a wrong name leaves the present rasters in
// place. Files that cannot be used are gathered and reported together at the end.
void TRasterManipulator::LoadDirectory() {
  const int32_t self = HandleOf(this);
  TEntity* layer = RasterLayer();
  if (ElementByHandle(self) != this || !layer) return;
  const int32_t layerHandle = HandleOf(layer);
  // Stays 0 unless the tool's dialog is a raster dialog, which supplies its colour for all
  // rasters.
  int32_t color = 0;
  if (TFenraDialog* dialog = GetDialog())
    if (auto* rd = dialog->As<TRasterDialog>()) color = rd->GetAllColor();
  // A folder named relative to the program, as the sample script names it.
  const std::string folder = Directory.empty() ? std::string() : ResolvePath(ExpandPath(Directory));
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) {
    Report(kNoFolder, MsgKind::Warning);
    return;
  }
  layer->FreeAll();
  TRectRec page{};
  bool hasPage = false;
  if (TDevice* d = GetDevice(); d && d->GetProjection()) {
    d->GetProjection()->GetDrawModelRect(page);
    hasPage = true;
  }
  Owned<TDirectoryElement> listing = MakeOwned<TDirectoryElement>();
  listing->SetFileName(folder);
  std::vector<TFileElement*> files;
  // Subfolders are left out, so only files directly in the folder are loaded.
  for (TElement* e : listing->Children())
    if (auto* f = e ? e->As<TFileElement>() : nullptr; f && !f->Is<TDirectoryElement>()) files.push_back(f);
  StartProgress("Rastry z " + Directory, 0, int32_t(files.size()));
  std::vector<std::string> skipped;
  int32_t position = 0;
  for (TFileElement* f : files) {
    // Counts each file, also those the extension test passes over, to agree with the total given
    // to StartProgress.
    SetProgress(++position);
    const std::string name = f->GetName();
    ProgressText(name);
    MessagePump().ProcessMessages();
    // The pump above may have closed the project. On return the Owned listing is freed with the
    // files it holds.
    if (ElementByHandle(self) != this || ElementByHandle(layerHandle) != layer) return;
    if (!RasterExtension(name)) continue;
    Owned<TRaster> raster = MakeOwned<TRaster>();
    try {
      raster->Color = color;
      raster->SetFileName(f->GetFileName());
      raster->SetName(name);
      raster->SetActive(true);
    } catch (const std::exception&) {
      // Makes the test below treat an exception like any other failed open.
      raster->Error = TRaster::kOpenFailed;
    }
    if (raster->Error > 0 || !raster->GetGeoRaster()) {
      skipped.push_back(name);
      continue;
    }
    TRaster* added = raster.release();
    // A raster outside the visible page joins the layer but is switched off. Without a projection
    // there is no page to compare with, and it stays active.
    if (hasPage && !added->IntersectsRect(page.MinX, page.MinY, page.MaxX, page.MaxY)) added->SetActive(false);
    if (auto* box = layer->As<TRectEntity>()) box->AddElement(added);
    else layer->SetNextElement(added);
  }
  EndProgress();
  if (auto* box = layer->As<TRectEntity>()) box->ExtendByChildren();
  if (!skipped.empty()) {
    std::string names;
    // With seven files skipped, the first five are named and an ellipsis follows; the number in
    // the message is still seven.
    for (size_t i = 0; i < skipped.size() && i < kNamedSkips; ++i) names += (i ? ", " : "") + skipped[i];
    if (skipped.size() > kNamedSkips) names += ", …";
    Report("Rastry z " + Directory + ": vynecháno " + std::to_string(skipped.size()) +
               " souborů, které nelze přečíst nebo nemají umístění (" + names + ")",
           MsgKind::Warning);
  }
  PostToOwners(this, MessageCode::RedrawRestart, nullptr);
}

// Draws nothing without a raster as input. While picking it hatches the box of the raster; while
// placing it leaves the marks to DrawPlacing.
void TRasterManipulator::DrawEdited() {
  auto* raster = GetInput() ? GetInput()->As<TRaster>() : nullptr;
  if (!raster) return;
  const TColor color = Color == 0 ? kDefaultColor : Color;
  if (EditState == kStatePicking) {
    TOverlayDrawing drawing(this, color, 3);
    TDevice* d = drawing.Device();
    if (!d) return;
    drawing.SetBrush(color, TBrushStyle::bsBDiagonal);
    d->Rectangle(raster->GetMinX(), raster->GetMinY(), raster->GetMaxX(), raster->GetMaxY());
    return;
  }
  if (EditState == kStatePlacing) DrawPlacing();
}

void TRasterManipulator::DrawPlacing() {
  // Until the first point is stored there is nothing to show, so the calls made at step 1 have no
  // effect.
  if (step_ < 2) return;
  const TColor color = Color == 0 ? kDefaultColor : Color;
  TOverlayDrawing drawing(this, color, 1);
  TDevice* d = drawing.Device();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!p) return;
  // Ten pixels expressed in model units, so the cross keeps its size on screen at any scale.
  const double arm = drawing.Pixels(kCrossPixels);
  auto cross = [&](double x, double y) {
    d->MoveTo(x - arm, y);
    d->LineTo(x + arm, y);
    d->MoveTo(x, y - arm);
    d->LineTo(x, y + arm);
    drawing.Square(x, y, kCrossPixels);
  };
  cross(x1_, y1_);
  if (step_ >= 3) cross(x2_, y2_);
  const double off = drawing.Pixels(kNumeralPixels);
  auto numeral = [&](int n, double x, double y) { Numeral(drawing, color, n, p->ModelXToPage(x), p->ModelYToPage(y)); };
  if (step_ == 2) {
    numeral(1, x1_ + off, y1_ + off);
    return;
  }
  drawing.SetPen(color, 0, TPenStyle::psDot);
  d->MoveTo(x1_, y1_);
  d->LineTo(x2_, y2_);
  const double dx = x2_ - x1_, dy = y2_ - y1_;
  const double length = std::hypot(dx, dy);
  // Two points on one spot have no line to extend: the numerals go aside.
  const double ux = length > 0 ? dx / length : std::sqrt(0.5), uy = length > 0 ? dy / length : std::sqrt(0.5);
  numeral(1, x1_ - ux * off, y1_ - uy * off);
  numeral(2, x2_ + ux * off, y2_ + uy * off);
  MessagePump().ProcessMessages();
}

void RegisterRasterManipulatorModule() {
  RegisterRasterDialogModule();
  RegisterElementClass(TRasterManipulator::StaticClass());
}

}  // namespace sulka
