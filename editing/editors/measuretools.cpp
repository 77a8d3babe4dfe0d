/*
 * Measures a line or polygon while it is being drawn with the inherited vertex editing. Length and
 * area are computed from the working line whenever they are read, so no total has to be kept up to
 * date. The base tool handles drawing, finishing and restarting; the two derived tools supply the
 * status text, the first cursor and whether an area is drawn. Each finishing, cancelling or
 * deactivation goes through StartNewObject, which also reports the emptied measure.
 */
#include "editing/editors/measuretools.h"

#include <string>

#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/files/objectloader.h"
#include "editing/editors/overlay.h"
#include "geometry/geometryclasses.h"
#include "render/drawing/device.h"
#include "ui/widgets.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "t_MeasureTools";

void SetCursors(TInterfaceTool* tool, const char* first) {
  for (const char* name : {first, "MOVE_POINT", "INSERT_POINT", "SNAP_LPOINT", "SNAP_LBODY", "NOSELECT"})
    tool->SetNextCursorName(name);
}
}  // namespace

// ---------------------------------------------------------------------------
// TMeasureTool

SULKA_DEFINE_CLASS(TMeasureTool, kUnit) {
  using C = TMeasureTool;
  b.Float<&C::GetLength>("Length").Never();
  b.Float<&C::GetLastLength>("LastLength").Never();
  b.Float<&C::GetArea>("Area").Never();
  b.String<&C::GetUserScript, &C::SetUserScript>("UserScript");
}

TMeasureTool::TMeasureTool() { CanCreateNewObject = true; }

double TMeasureTool::GetLength() const {
  // There may be no working line, for which the measure reads 0.
  const TPolyElement* w = Working();
  return w ? w->GetLength() : 0;
}

double TMeasureTool::GetLastLength() const {
  const TPolyElement* w = Working();
  return w ? w->GetLastLength() : 0;
}

double TMeasureTool::GetArea() const { return RingArea(Working()); }

void TMeasureTool::SetUserScript(const std::string& path) {
  if (AssigningFromObjectFile()) return;
  userScript_ = path;
}

void TMeasureTool::StartNewObject() {
  StartNewLine(false);
  ShowStatus();
}

void TMeasureTool::ShowObjectDialog() {
  const int32_t self = HandleOf(this);
  if (!userScript_.empty()) {
    // The path is copied: the script may change the property it came from.
    const std::string path = userScript_;
    // The script runs before the new line is started, so it can still read the finished length and
    // area from the tool.
    PostText(this, MessageCode::RunScriptFile, path);
    if (!ProcessPending(1)) return;
  }
  StartNewObject();
  if (ElementByHandle(self) != this || !CanBeFlash) return;
  TInterfaceTool* flash = GetFlashTool();
  if (!flash) return;
  // The flash tool can vanish while messages are handled, so it gets a handle check of its own
  // before it is passed on.
  const int32_t other = HandleOf(flash);
  if (!ProcessPending(1) || ElementByHandle(other) != flash) return;
  PostToOwners(this, MessageCode::ActivateImageTool, flash);
}

void TMeasureTool::Deactivate() {
  const int32_t self = HandleOf(this);
  // The drawing is erased while the tool is still active; the base deactivation follows only if
  // the tool survived that.
  StartNewObject();
  if (ElementByHandle(self) == this) TPolyElementEditor::Deactivate();
}

bool TMeasureTool::CancelEdit() {
  StartNewObject();
  return true;
}

void TMeasureTool::DrawEdited() {
  TPolyElement* w = Working();
  const int n = w ? w->GetCoordsCount() : 0;
  if (n == 0) return;
  TOverlayDrawing drawing(this, Color, 1);
  TDevice* d = drawing.Device();
  if (!d) return;
  if (DrawsArea() && Hatched()) drawing.SetBrush(Color, TBrushStyle::bsCross);
  // An area needs three vertices: with two, the area tool also draws a plain line, and with one
  // only the marker appears.
  if (DrawsArea() && n > 2) d->Polygon(w);
  else if (n > 1) d->Polyline(w);
  DrawMarkers(drawing);
}

// ---------------------------------------------------------------------------
// TMeasureLengthTool

SULKA_DEFINE_CLASS(TMeasureLengthTool, kUnit) {}

void TMeasureLengthTool::RegisterCursors() { SetCursors(this, "LINESELECT"); }

void TMeasureLengthTool::ShowStatus() {
  PostTextToOwners(this, MessageCode::LengthText, FloatToStr(GetLength()) + ":" + FloatToStr(GetLastLength()));
}

// ---------------------------------------------------------------------------
// TMeasureAreaTool

SULKA_DEFINE_CLASS(TMeasureAreaTool, kUnit) {
  using C = TMeasureAreaTool;
  b.Boolean<&C::GetUsePattern, &C::SetUsePattern>("UsePattern");
}

void TMeasureAreaTool::RegisterCursors() { SetCursors(this, "SELECTAREA"); }

void TMeasureAreaTool::ShowStatus() {
  PostTextToOwners(this, MessageCode::AreaText, FloatToStr(GetArea()) + ":" + FloatToStr(GetLastLength()));
}

void TMeasureAreaTool::SetUsePattern(bool v) {
  const bool active = GetActive();
  // Drawing the same picture a second time erases it, so this call must still use the old brush.
  // Changing the flag first would leave the old hatching on the screen.
  if (active) DrawEdited();
  usePattern_ = v;
  if (active) DrawEdited();
}

void RegisterMeasureToolsModule() {
  // Only the two concrete tools are registered; their common base is not.
  RegisterElementClass(TMeasureLengthTool::StaticClass());
  RegisterElementClass(TMeasureAreaTool::StaticClass());
}

}  // namespace sulka
