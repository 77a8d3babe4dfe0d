/*
 * Two mouse-driven editors share a base that finds a detail layer and a mark layer by script,
 * indexes them and loads the symbol fonts. One editor moves a line between the layers and lets a
 * dialog and the mouse set its symbol, position and angle; the other places or deletes pairs of
 * point marks on detail lines. Activation must come first, since picking needs the indexes. After
 * that a mouse move finds the target and a click acts on what the last move found. Temporary
 * pictures are toggled through Show and Erase, with drawn_ recording whether one is on the screen.
 */
#include "editing/editors/mergemarks.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/valueelements.h"
#include "core/files/objectloader.h"
#include "editing/editors/blockdialogparts.h"
#include "editing/editors/levelscript.h"
#include "editing/editors/mergemarkdialog.h"
#include "editing/editors/mouseof.h"
#include "editing/editors/noframeeditor.h"
#include "editing/editors/overlay.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/blockfiles.h"
#include "geometry/features.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/spatial/snaptools.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "render/drawing/pointsymbols.h"
#include "render/drawing/strokefont.h"
#include "shell/confirmdialog.h"
#include "shell/fenradialog.h"
#include "ui/inputevents.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "t_Sluckovani";
constexpr const char* kKinds = "Druhy";
constexpr int32_t kMergeDefaultColor = 12632256;  // C0C0C0
constexpr int32_t kReady = 2;
constexpr uint8_t kMergeLeft = 0;
constexpr double kQuarterTurn = std::numbers::pi / 2;
// The colour a pair gets when none is set.
constexpr int16_t kDefaultGroupColor = 13;
constexpr double kDefaultMinDistance = 2;
constexpr double kHalfMarkSnap = 10;

const char* const kTooClose = "Příliš malá vzdálenost mezi body, operace stornována cenzurou";
const char* const kBothFound = "Byly nalezeny oba body";
const char* const kOneFound = "Byl nalezen pouze jeden bod ";
const char* const kReallyDelete = " - Opravdu je chcete zrušit?";

// The cursors of TSluckovani, in the order they are registered.
enum MergeCursor : int32_t {
  kNoSelect = 0,
  kDetSlu = 1,
  kSluDet = 2,
  kSluMove = 3,
  kSluAngle = 4,
  kSluRepair = 5,
  kSluVar = 6,
};

// The cursors of TPulslucky.
enum HalfCursor : int32_t { kHalfNone = 0, kHalfFirst = 1, kHalfSecond = 2, kHalfNew = 3, kHalfOld = 4 };

// The line of a line or of a feature holding one; nil for anything else.
TPolyLineElement* LineOf(TElement* e) {
  if (!e) return nullptr;
  if (auto* line = e->As<TPolyLineElement>()) return line;
  auto* feature = e->As<TGeometryElement>();
  TGeometry* g = feature ? feature->GetGeometry() : nullptr;
  return g ? g->As<TPolyLineElement>() : nullptr;
}

int16_t SymbolOf(TElement* e) {
  auto* m = e ? e->As<TMaveLElement>() : nullptr;
  return m ? m->Symbol : 0;
}

// Elements of other classes are passed over silently, and SymbolOf gives 0 for them. Code 0 stands
// for a line without a mark throughout this file.
void SetSymbol(TElement* e, int32_t code) {
  if (auto* m = e ? e->As<TMaveLElement>() : nullptr) m->Symbol = static_cast<int16_t>(code);
}

// Into the layer (a plain child when it is no rectangle entity) and into
// the tree, which grows when the element lies outside it.
void Store(TEntity* layer, TRectEntityQTree* tree, TElement* e) {
  KeepInLayer(layer, e);
  if (tree) tree->AddElement(e);
}

// Grows the box by a square of half-width reach around the point; the first call sets the box
// instead of widening it. Point (10, 10) with reach 2 gives 8..12 both ways; adding (20, 5) with
// reach 3 makes it 8..23 by 2..12.
void Extend(TRectRec& box, bool& set, double x, double y, double reach) {
  const TRectRec r{x - reach, y - reach, x + reach, y + reach};
  if (!set) {
    box = r;
    set = true;
    return;
  }
  box.MinX = std::min(box.MinX, r.MinX);
  box.MinY = std::min(box.MinY, r.MinY);
  box.MaxX = std::max(box.MaxX, r.MaxX);
  box.MaxY = std::max(box.MaxY, r.MaxY);
}

// How far a symbol of the code reaches from its point, in model units.
double SymbolReach(TMaveLSymbols* symbols, TDevice* device, int32_t code) {
  double reach = PixelsToModel(device, 6);
  TPageProjection* p = device ? device->GetProjection() : nullptr;
  // The thousands of the code choose the font file: 2015 / 1000 gives entry 2. Without an entry or
  // a projection the reach falls back to the width of 6 + 40 = 46 pixels.
  const TBGIFontFile* entry = symbols && p ? symbols->FindFontFile(code / 1000) : nullptr;
  if (!entry) return reach + PixelsToModel(device, 40);
  // Size counts as model units unless SizeMode is 0 or 2, which make it follow a scale. With
  // SizeMode 2, Size 4 and a virtual scale of 500 the height is 500 * 4 / 1000 = 2, so 3 is added
  // to the reach.
  double height = entry->Size;
  if (entry->SizeMode == 0) height = p->GetScale() * 0.000376 * entry->Size;
  if (entry->SizeMode == 2) height = p->GetVirtualScale() * entry->Size / 1000;
  // A character may stand out of its capital height on every side.
  return reach + 1.5 * height;
}

}  // namespace

// ===========================================================================
// TMarkLayersEditor

// A base only: its descendants are registered, it is not.
SULKA_DEFINE_CLASS(TMarkLayersEditor, kUnit) {
  using C = TMarkLayersEditor;
  b.String<&C::GetDetLevel, &C::SetDetLevel>("DetLevel");
  b.String<&C::GetSLULevel, &C::SetSLULevel>("SLULevel");
  b.Integer<&C::PixelTolerance, &C::PixelTolerance>("PixelTolerance");
  b.Integer<&C::Slucka, &C::Slucka>("Slucka");
}

TMarkLayersEditor::TMarkLayersEditor() { Color = kMergeDefaultColor; }

TMarkLayersEditor::TMarkLayersEditor(RawInit r) : TGraphicEditor(r) {}

TMarkLayersEditor::~TMarkLayersEditor() = default;

void TMarkLayersEditor::SetDetLevel(const std::string& line) {
  detLevel_ = line;
  // An object file names the layer before the project's data are there:
  // the activation runs the line again.
  if (AssigningFromObjectFile()) return;
  // An empty line clears the layer without running a script.
  det_ = line.empty() ? nullptr : RunLevelScript(line);
}

void TMarkLayersEditor::SetSLULevel(const std::string& line) {
  sluLevel_ = line;
  if (AssigningFromObjectFile()) return;
  slu_ = line.empty() ? nullptr : RunLevelScript(line);
}

bool TMarkLayersEditor::SymbolsLoaded() const { return symbols_ != nullptr; }

// Leaves the pointer position in x_ and y_, where picking, snapping and drawing read it. Without a
// projection it returns false and the old position stays.
bool TMarkLayersEditor::ModelPoint(int32_t px, int32_t py) {
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!p) return false;
  p->PageToModelPoint(px, py, x_, y_);
  return true;
}

// Looks in the tree around x_ and y_, so ModelPoint has to run first. It gives null for a missing
// tree or a busy finder, and a negative PixelTolerance counts as 0.
TElement* TMarkLayersEditor::PickAt(TRectEntityQTree* tree) {
  TFindRectEntityInQTreeByXY* finder = GetPointFinder();
  if (!tree || finder->GetBusy()) return nullptr;
  finder->SetInput(tree);
  finder->X = x_;
  finder->Y = y_;
  finder->Tolerance = PixelsToModel(GetDevice(), std::max(0, PixelTolerance));
  finder->DoIt();
  TElement* found = finder->GetOutput();
  // The finder is reused for both trees, so its output and input are cleared and it keeps no hold
  // on an element or a tree that may be freed later.
  finder->SetOutput(nullptr);
  finder->SetInput(nullptr);
  return found;
}

void TMarkLayersEditor::FreeIndexes() {
  for (ElementRef<TRectEntityQTree>* slot : {&detTree_, &sluTree_}) {
    if (TRectEntityQTree* t = slot->get()) {
      *slot = nullptr;
      FreeElement(t);
    }
  }
}

bool TMarkLayersEditor::IndexLayers(bool detail) {
  // A level script can free this editor. The handle is taken beforehand and looked up again after
  // each script; when it no longer leads to this object, no member may be touched and the method
  // leaves at once.
  const int32_t self = HandleOf(this);
  FreeIndexes();
  // The copy keeps the text alive while the script runs, even if the member it came from goes away
  // with the editor.
  SetDetLevel(std::string(detLevel_));
  if (ElementByHandle(self) != this) return false;
  SetSLULevel(std::string(sluLevel_));
  if (ElementByHandle(self) != this) return false;
  // A missing mark layer is a failure, while a missing detail layer only leaves its index unbuilt.
  // The callers decide what the latter means for them.
  if (!slu_.get()) {
    ReportMissingLevel(sluLevel_);
    return false;
  }
  StartProgress("Příprava vrstev...", 0, 0);
  if (detail && det_.get() && !BuildEditorIndex(this, detTree_, "DET QT", det_.get())) return false;
  if (!BuildEditorIndex(this, sluTree_, "SLU QT", slu_.get())) return false;
  EndProgress();
  return true;
}

void TMarkLayersEditor::LoadSymbols(const char* marks) {
  symbols_.reset();
  const std::string list = ServiceFile("Fonty.txt");
  std::error_code ec;
  if (std::filesystem::is_regular_file(list, ec)) {
    symbols_ = std::make_unique<TMaveLSymbols>(list);
    symbols_->SetDevice(GetDevice());
    return;
  }
  // The missing list is reported once per editor, not at every activation. Editing goes on without
  // it, since the drawing methods test symbols_ before they draw a symbol.
  if (fontsReported_) return;
  fontsReported_ = true;
  Report(GetName() + ": chybí seznam značkových písem \"Fonty.txt\", " + marks + " se kreslí bez značek.",
         MsgKind::Warning);
}

// Drawing the same picture a second time removes it. Erase therefore has to come before a change
// to anything DrawEdited reads (state, pointer, position, angle, symbol); otherwise the second
// drawing differs from the first and leaves traces.
void TMarkLayersEditor::Erase() {
  if (drawn_) DrawEdited();
}

void TMarkLayersEditor::Show() {
  if (!drawn_) DrawEdited();
}

void TMarkLayersEditor::Announce(TElement* e) {
  if (e) PostToOwners(this, MessageCode::RedrawRegion, e);
}

void TMarkLayersEditor::OnReView(TFenraMessage*&, bool& handled) {
  handled = true;
  // The picture was drawn anew: the markers are gone from it.
  drawn_ = false;
  // With drawn_ already false this call counts as a first drawing. Without that reset the next
  // Erase and Show would work the wrong way round.
  if (GetActive() && EditState != 0 && HasMarkers()) DrawEdited();
}

void TMarkLayersEditor::Destroying() {
  symbols_.reset();
  TGraphicEditor::Destroying();
}

// ===========================================================================
// TSluckovani

SULKA_DEFINE_CLASS(TSluckovani, kUnit) {
  using C = TSluckovani;
  b.Boolean<&C::RepairOnly, &C::RepairOnly>("RepairOnly");
  b.String<&C::GetDruhyList, &C::SetDruhyList>("DruhyList");
  b.String<&C::ErrorDruhMessage, &C::ErrorDruhMessage>("ErrorDruhMessage");
  b.String<&C::ErrorAreaBorderMessage, &C::ErrorAreaBorderMessage>("ErrorAreaBorderMessage");
  b.String<&C::ErrorToolMessage, &C::ErrorToolMessage>("ErrorToolMessage");
  b.String<&C::GetCheckAreaClassName, &C::SetCheckAreaClassName>("CheckAreaClassName");
  b.Object<TBooleanTool, &C::GetCheckTool, &C::SetCheckTool>("CheckTool");
}

void TSluckovani::RegisterCursors() {
  for (const char* name : {"NOSELECT", "DET_SLU", "SLU_DET", "SLUMOVE", "SLUANGLE", "SLUREPAIR", "SLUVAR"})
    SetNextCursorName(name);
}

std::string TSluckovani::GetDruhyList() const {
  return CodeListText(CodeListChild(const_cast<TSluckovani*>(this), kKinds, false));
}

void TSluckovani::SetDruhyList(const std::string& text) { SetCodeListText(CodeListChild(this, kKinds, true), text); }

void TSluckovani::SetCheckAreaClassName(const std::string& name) {
  checkAreaClassName_ = name;
  // The class is looked up once, here. An empty name, or one for which no class is found, leaves
  // the pointer null, and CheckDetailLine then skips the area check.
  checkAreaClass_ = name.empty() ? nullptr : FindElementClass(name);
}

TBooleanTool* TSluckovani::GetCheckTool() const {
  TTool* t = checkTool_.get();
  return t ? t->As<TBooleanTool>() : nullptr;
}

void TSluckovani::SetCheckTool(TBooleanTool* tool) {
  TTool* field = checkTool_.get();
  AssignToolImpl(field, tool);
  checkTool_ = tool;
}


TPolyLineElement* TSluckovani::EditedLine() const { return LineOf(GetInput()); }

void TSluckovani::Activate() {
  const int32_t self = HandleOf(this);
  {
    EditStep step(*this, 0);
    // Put away in the middle of an adjustment: the mark is left as Storno
    // would leave it.
    if (GetInput() && subMode_ != kPicking) {
      Erase();
      if (RepairOnly) Restore();
      else SetSymbol(GetInput(), 0);
      Announce(GetInput());
      if (ElementByHandle(self) != this) return;
    }
    SetInput(nullptr);
    drawn_ = false;
    // Repairing works on lines already in the mark layer, so the detail index is left out then.
    const bool indexed = IndexLayers(!RepairOnly);
    if (ElementByHandle(self) != this) return;
    if (indexed && !RepairOnly && !DetailLayer()) {
      // Without the detail lines there is nothing to mark.
      ReportMissingLevel(GetDetLevel());
      // With both trees gone PickAt returns null, so the editor becomes active but finds no line
      // to take.
      FreeIndexes();
    }
    // A busy flag left over from earlier would make PickAt refuse every search.
    GetPointFinder()->SetBusy(false);
    TGraphicEditor::Activate();
    if (ElementByHandle(self) != this) return;
    subMode_ = kPicking;
    hit_ = nullptr;
    SetCursorIndex(kNoSelect);
    LoadSymbols("slučky");
    step.Leave(kReady);
  }
  SetHighActivity(false);
}

// ---------------------------------------------------------------------------
// Picking

void TSluckovani::HitTest() {
  hit_ = nullptr;
  hitDetail_ = kindRefused_ = borderRefused_ = toolRefused_ = false;
  int32_t cursor = kNoSelect;
  if (TElement* merge = PickAt(MarkTree()); LineOf(merge)) {
    hit_ = merge;
    cursor = RepairOnly ? kSluRepair : kSluDet;
  } else if (!RepairOnly) {
    if (TElement* detail = PickAt(DetailTree()); LineOf(detail)) {
      hit_ = detail;
      hitDetail_ = true;
      CheckDetailLine(detail);
      cursor = kindRefused_ || borderRefused_ || toolRefused_ ? kSluVar : kDetSlu;
    }
  }
  SetCursorIndex(cursor);
}

// Tests the kind, then the bordering area, then the tool, and stops at the first refusal, so at
// most one flag is set. A line of another class passes untested, and one without geometry is
// tested for its kind only.
void TSluckovani::CheckDetailLine(TElement* e) {
  auto* line = e->As<TMavelLineElement>();
  if (!line) return;
  if (!CodeListHas(CodeListChild(this, kKinds, false), line->Druh)) {
    kindRefused_ = true;
    return;
  }
  TGeometry* g = line->GetGeometry();
  if (!g) return;
  if (checkAreaClass_ && BordersCheckedArea(g)) {
    borderRefused_ = true;
    return;
  }
  if (TBooleanTool* tool = GetCheckTool()) {
    tool->SetInput(g);
    tool->DoIt();
    if (!tool->Result) toolRefused_ = true;
  }
}

// Walks up through the owners, level by level, starting with the geometry itself, until an element
// of the checked class or of a descendant turns up. The caller must make sure checkAreaClass_ is
// set, since it is dereferenced here.
bool TSluckovani::BordersCheckedArea(TElement* geometry) const {
  std::vector<TElement*> queue{geometry};
  // An element can be reached through several owners, or again through a ring of them; remembering
  // the visited ones keeps the walk finite.
  std::unordered_set<TElement*> seen{geometry};
  // Counts by index because the queue grows inside the loop, which can move its storage and would
  // invalidate iterators.
  for (size_t i = 0; i < queue.size(); ++i) {
    TElement* e = queue[i];
    if (e->ClassType().InheritsFrom(*checkAreaClass_)) return true;
    for (int k = 0; k < e->GetOwnersCount(); ++k)
      if (TElement* o = e->GetOwner(k); o && seen.insert(o).second) queue.push_back(o);
  }
  return false;
}

// Moves the mark to the nearest foot of the pointer on the line and sets the angle from pointer
// and foot. On the line (0,0), (10,0), (10,10) the pointer (4,3) has feet (4,0) at distance 3 and
// (10,3) at distance 6, so the mark goes to (4,0). When no segment has a foot for the pointer, as
// with (12,-5), nothing changes and the result is false.
bool TSluckovani::PlaceMark(TPolyLineElement* line, double x, double y) {
  if (!line) return false;
  double best = 1e30, fx = 0, fy = 0;
  bool found = false;
  const int n = line->GetCoordsCount();
  for (int i = 0; i + 1 < n; ++i) {
    bool inSegment = false;
    double sx = 0, sy = 0, d = 0;
    GeoMath::PointSegmentDistance(x, y, line->GetCoordX(i), line->GetCoordY(i), line->GetCoordX(i + 1),
                                  line->GetCoordY(i + 1), inSegment, sx, sy, d);
    // The strict comparison keeps the earlier segment when two are equally near, as at a shared
    // corner.
    if (!inSegment || !(d < best)) continue;
    best = d;
    fx = sx;
    fy = sy;
    found = true;
  }
  if (!found) return false;
  line->SetAbsRefX(fx);
  line->SetAbsRefY(fy);
  double distance = 0, angle = 0;
  GeoMath::PolarDiff({x, y}, {fx, fy}, distance, angle);
  line->Angle = angle;
  return true;
}

// ---------------------------------------------------------------------------
// Drawing

void TSluckovani::DrawEdited() {
  TPolyLineElement* line = EditedLine();
  if (!line || line->GetCoordsCount() < 2) return;
  TOverlayDrawing drawing(this, static_cast<TColor>(Color), 1);
  TDevice* d = drawing.Device();
  if (!d) return;
  // Flipped only after a device has been found, so a call that draws nothing does not upset the
  // record of what is on the screen.
  drawn_ = !drawn_;
  drawing.SetBrush(static_cast<TColor>(Color), TBrushStyle::bsClear);
  if (subMode_ == kTurning) {
    drawing.SetPen(static_cast<TColor>(Color), 1, TPenStyle::psDot);
    d->MoveTo(line->GetX(), line->GetY());
    d->LineTo(x_, y_);
    drawing.SetPen(static_cast<TColor>(Color), 1);
  }
  d->Polyline(line);
  const int16_t symbol = SymbolOf(GetInput());
  // With symbol 0 or no loaded fonts only the line itself is drawn, which is how the picture looks
  // while the dialog's box is unticked.
  if (symbol > 0 && symbols_) {
    symbols_->SetDevice(d);
    symbols_->DrawSymbol(static_cast<TColor>(Color), symbol, line->Angle + kQuarterTurn, line->GetX(), line->GetY());
  }
}

// ---------------------------------------------------------------------------
// Events

void TSluckovani::OnMouseMove(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || EditState == 0 || (GetZeroActivity() && !GetHighActivity())) return;
  // Must come before ModelPoint: while the mark is turned, the dotted line on the screen ends at
  // the old x_ and y_.
  if (subMode_ != kPicking) Erase();
  if (!ModelPoint(e->X, e->Y)) return;
  switch (subMode_) {
    case kPicking: HitTest(); break;
    case kTurning:
      // Turning leaves the reference point alone; only the angle follows the pointer.
      if (TPolyLineElement* line = EditedLine()) {
        double distance = 0, angle = 0;
        GeoMath::PolarDiff({line->GetX(), line->GetY()}, {x_, y_}, distance, angle);
        line->Angle = angle;
      }
      Show();
      break;
    case kSliding:
      // Sliding sets the angle as well as the position. Where PlaceMark finds no foot, the mark
      // stays at its last place and is simply drawn again.
      PlaceMark(EditedLine(), x_, y_);
      Show();
      break;
    default: break;
  }
}

void TSluckovani::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || e->Button != kMergeLeft || EditState == 0) return;
  const int32_t self = HandleOf(this);
  if (subMode_ != kPicking) {
    // The click ends the adjustment where the last move left the mark.
    Erase();
    // Changed only after Erase, which needs the old mode to draw the dotted line of turning over
    // again. Show then draws the mark without it, and the dialog opens on the finished position.
    subMode_ = kPicking;
    SetCursorIndex(kNoSelect);
    Show();
    RunDialog();
  } else {
    if (GetZeroActivity()) return;
    SetHighActivity(true);
    ModelPoint(e->X, e->Y);
    TakeClicked();
  }
  // The dialog may have sent the mark back to the mouse; high activity is then kept until a later
  // click ends with the editor in picking mode. The handle is checked first because the editor may
  // have gone while the dialog was open.
  if (ElementByHandle(self) == this && subMode_ == kPicking) SetHighActivity(false);
}

int16_t TSluckovani::SymbolByDialog() {
  TFenraDialog* dialog = GetDialog();
  auto* merge = dialog ? dialog->As<TSluckovaniDialog>() : nullptr;
  // An unticked box gives 0, no mark. Without a dialog of this class the editor's own Slucka is
  // used.
  return static_cast<int16_t>(!merge || merge->GetSlucka() ? Slucka : 0);
}

void TSluckovani::TakeClicked() {
  // Uses the line found by the last mouse move; the click itself does not search again. Three ways
  // lead on from here: a mark line returns to the detail layer, a line under repair is saved and
  // edited, and a detail line is refused or gets its mark.
  TElement* e = hit_.get();
  if (!e || !LineOf(e)) return;
  const int32_t self = HandleOf(this);
  SetInput(e);
  if (!hitDetail_ && !RepairOnly) {
    // A merge line goes back among the detail lines at once.
    SetSymbol(e, 0);
    MoveInto(e, DetailLayer(), DetailTree());
    // The line has changed layers, so the hit and its hitDetail_ flag no longer describe it. Both
    // references are dropped before messages are pumped.
    hit_ = nullptr;
    SetInput(nullptr);
    Announce(e);
    MessagePump().ProcessMessages();
    if (ElementByHandle(self) != this) return;
    PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
    return;
  }
  TPolyLineElement* line = LineOf(e);
  if (RepairOnly) {
    // Has to be filled before the symbol is cleared below; Restore and DiffersFromSaved depend on
    // these values.
    saved_ = {line->GetX(), line->GetY(), line->Angle, SymbolOf(e)};
    if (saved_.symbol > 0) {
      // The map shows the line without its mark while the mark is edited.
      SetSymbol(e, 0);
      Announce(e);
      MessagePump().ProcessMessages();
      if (ElementByHandle(self) != this || GetInput() != e) return;
      // A redraw meanwhile may have shown the line without its mark.
      Erase();
      // The edited mark takes the editor's Slucka, not the saved code. With 5 saved and Slucka 7,
      // pressing OK at once already counts as a change in DiffersFromSaved.
      SetSymbol(e, Slucka);
    }
  } else {
    const std::string* refusal = kindRefused_     ? &ErrorDruhMessage
                                 : borderRefused_ ? &ErrorAreaBorderMessage
                                 : toolRefused_   ? &ErrorToolMessage
                                                  : nullptr;
    if (refusal) {
      SetInput(nullptr);
      // An empty message text refuses the line without a word.
      if (!refusal->empty()) Report(*refusal, MsgKind::Warning);
      return;
    }
    PlaceMark(line, x_, y_);
    SetSymbol(e, SymbolByDialog());
  }
  Show();
  RunDialog();
}

// Runs one round of the dialog and acts on its result. OK and Storno end the edit and release the
// input; the two adjusting results keep it and return, and the click that ends the adjustment
// calls this method again.
void TSluckovani::RunDialog() {
  TElement* e = GetInput();
  if (!e) return;
  const int32_t self = HandleOf(this);
  TFenraDialog* dialog = GetDialog();
  if (!dialog) {
    // The line keeps its mark where it is; the map shows it.
    Erase();
    Announce(e);
    SetInput(nullptr);
    PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
    return;
  }
  const int32_t dialogHandle = HandleOf(dialog);
  dialog->SetInput(e);
  // Under repair the box starts from what the line shows now. When a new mark is made the box
  // keeps its earlier state, which has already decided the symbol through SymbolByDialog.
  if (RepairOnly)
    if (auto* merge = dialog->As<TSluckovaniDialog>()) merge->SetSlucka(SymbolOf(e) > 0);
  PlaceDialogAtMouse(dialog);
  dialog->DoIt();
  if (ElementByHandle(self) != this) return;
  // A dialog that was freed while open can no longer be asked, and its round counts as Storno.
  int32_t result = kResultStorno;
  if (ElementByHandle(dialogHandle) == dialog) {
    result = dialog->Result;
    dialog->SetInput(nullptr);
  }
  Erase();
  // The line may have gone while the dialog was open.
  e = GetInput();
  if (!e) return;
  switch (result) {
    case kResultOK:
      if (RepairOnly) {
        Announce(e);
        if (DiffersFromSaved()) PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
        SetInput(nullptr);
        return;
      }
      MoveInto(e, MarkLayer(), MarkTree());
      if (auto* line = e->As<TMavelLineElement>()) {
        // A merge line stands apart from the line network of the block.
        LinRecord r;
        r.SetLinkWords(line->Links);
        r.ClearLinks();
        line->Links = r.LinkWords();
      }
      SetInput(nullptr);
      Announce(e);
      MessagePump().ProcessMessages();
      if (ElementByHandle(self) != this) return;
      PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
      return;
    case kResultAngle:
      subMode_ = kTurning;
      SetCursorIndex(kSluAngle);
      Show();
      return;
    case kResultPosition:
      subMode_ = kSliding;
      SetCursorIndex(kSluMove);
      Show();
      return;
    default:
      if (RepairOnly) {
        if (DiffersFromSaved()) PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
        Restore();
        Announce(e);
      } else {
        // The line has not left the detail layer yet, so taking the symbol off is enough to show
        // it without a mark again.
        SetSymbol(e, 0);
      }
      SetInput(nullptr);
      return;
  }
}

void TSluckovani::MoveInto(TElement* e, TEntity* layer, TRectEntityQTree* tree) {
  if (!e || !layer) return;
  // Out of the other layer and its index only: every other container (a
  // block register keeps its attribute row through it) keeps the line.
  const std::vector<HeldPlace> places = DetachFromOwners(e);
  Store(layer, tree, e);
  // Both layers are named as exceptions: the new one already holds the line, and the old one would
  // otherwise get it back from the recorded places. The places have to be recorded before Store
  // adds the new one.
  ReturnToContainers(e, places, {DetailLayer(), MarkLayer()});
}

bool TSluckovani::DiffersFromSaved() const {
  TPolyLineElement* line = EditedLine();
  if (!line) return false;
  // Exact comparison works on these doubles because a value that was not edited is still the very
  // number that was saved.
  return line->GetX() != saved_.x || line->GetY() != saved_.y || line->Angle != saved_.angle ||
         SymbolOf(GetInput()) != saved_.symbol;
}

void TSluckovani::Restore() {
  TPolyLineElement* line = EditedLine();
  if (!line) return;
  line->SetAbsRefX(saved_.x);
  line->SetAbsRefY(saved_.y);
  line->Angle = saved_.angle;
  SetSymbol(GetInput(), saved_.symbol);
}

void TSluckovani::OnResize(TFenraMessage*&, bool& handled) {
  if (EditState == 0) {
    handled = false;
    return;
  }
  handled = true;
  if (!GetInput() || !GetDialog()) return;
  Erase();
  // The check box has changed while the dialog is open. The picture is erased with the old symbol,
  // then drawn with Slucka or, for an unticked box, with the line alone.
  SetSymbol(GetInput(), SymbolByDialog());
  Show();
}

// ===========================================================================
// TPulslucky

SULKA_DEFINE_CLASS(TPulslucky, kUnit) {
  using C = TPulslucky;
  b.Integer<&C::Group, &C::Group>("Group");
  b.Integer<&C::GroupColor, &C::GroupColor>("GroupColor");
  b.Float<&C::MinDistance, &C::MinDistance>("MinDistance");
}

TPulslucky::TPulslucky() { SnapTool(); }

// Creates the tool on first use, and again if the held one is gone or of another class, so callers
// need no null test. It snaps to the body of a line and not to its points.
TPointLineSnapTool* TPulslucky::SnapTool() {
  if (TTool* t = snapTool_.get())
    if (auto* snap = t->As<TPointLineSnapTool>()) return snap;
  auto* snap = new TPointLineSnapTool();
  snap->SnapToLine = true;
  snap->SnapToLinePoint = false;
  snap->SnapToLineBody = true;
  snap->SnapDistance = kHalfMarkSnap;
  TTool* field = nullptr;
  AssignToolImpl(field, snap);
  snapTool_ = snap;
  return snap;
}

void TPulslucky::RegisterCursors() {
  for (const char* name : {"NOSELECT", "PULSLU1", "PULSLU2", "PULSLUNEW", "PULSLUOLD"}) SetNextCursorName(name);
}

void TPulslucky::FreeIndexes() {
  // The snap tool works on the detail tree, so it has to let go of it before the base class frees
  // the tree.
  SnapTool()->SetFrameQT(nullptr);
  TMarkLayersEditor::FreeIndexes();
}

bool TPulslucky::HasMarkers() const {
  return subState_ == kFirstPlaced || subState_ == kSecondPlaced || subState_ == kPairFound;
}

void TPulslucky::PrepareLayers() {
  if (!IndexLayers(true)) return;
  SnapTool()->SetFrameQT(DetailTree());
  // Only a warning: existing marks can still be picked and deleted, but without a tree Snap fails
  // and no new pair can be started.
  if (!DetailLayer())
    Report(GetName() + ": vrstva detailu nenalezena (" + GetDetLevel() +
               "), půlslučky se nemají kam přichytit a nové nelze vložit.",
           MsgKind::Warning);
}

void TPulslucky::Activate() {
  const int32_t self = HandleOf(this);
  {
    EditStep step(*this, 0);
    // Comes before the state is reset, because DrawEdited draws nothing in kIdle and the old
    // markers would stay on the screen.
    Erase();
    subState_ = kIdle;
    first_ = second_ = hit_ = nullptr;
    snapped_ = false;
    drawn_ = false;
    PrepareLayers();
    if (ElementByHandle(self) != this) return;
    GetPointFinder()->SetBusy(false);
    TGraphicEditor::Activate();
    if (ElementByHandle(self) != this) return;
    SetCursorIndex(kHalfNone);
    // Zero, negative and tiny values are replaced by 2, so the distance test in MakePair cannot be
    // switched off this way.
    if (MinDistance < 0.001) MinDistance = kDefaultMinDistance;
    LoadSymbols("půlslučky");
    step.Leave(kReady);
  }
  SetHighActivity(false);
}

// A pair is recognised by position: the second mark stands directly after the first in the layer,
// and Presnost tells them apart. A first mark at index 6 looks at 7, a second one at 7 looks at 6.
// A neighbour with the wrong Presnost, or an index outside the layer, means no partner, so an
// element put between the two separates them.
TMavelPointElement* TPulslucky::PartnerOf(TMavelPointElement* mark, TEntity* layer) {
  if (!mark || !layer) return nullptr;
  const int index = layer->IndexOf(mark);
  if (index < 0) return nullptr;
  int at = -1;
  int32_t wanted = 0;
  if (mark->Presnost == kFirstPresnost) {
    at = index + 1;
    wanted = kSecondPresnost;
  } else if (mark->Presnost == kSecondPresnost) {
    at = index - 1;
    wanted = kFirstPresnost;
  }
  if (at < 0 || at >= layer->GetCount()) return nullptr;
  auto* partner = layer->GetElement(at) ? layer->GetElement(at)->As<TMavelPointElement>() : nullptr;
  return partner && partner->Presnost == wanted ? partner : nullptr;
}

bool TPulslucky::Snap() {
  TPointLineSnapTool* snap = SnapTool();
  if (!snap->GetFrameQT()) return false;
  snap->X = x_;
  snap->Y = y_;
  snap->DoIt();
  return snap->Snapped;
}

// Marks are tried before lines, since they lie on the lines and could not be picked otherwise. At
// most one of hit_ and snapped_ is set afterwards, and OnMouseUp chooses by them between deleting
// and starting a new pair.
void TPulslucky::HitTest() {
  hit_ = nullptr;
  snapped_ = false;
  int32_t cursor = kHalfNone;
  TElement* found = PickAt(MarkTree());
  if (auto* mark = found ? found->As<TMavelPointElement>() : nullptr) {
    hit_ = mark;
    cursor = mark->Presnost == kFirstPresnost ? kHalfFirst : mark->Presnost == kSecondPresnost ? kHalfSecond : kHalfOld;
  } else if (Snap()) {
    snapped_ = true;
    cursor = kHalfNew;
  }
  SetCursorIndex(cursor);
}

// The first mark slides along the line as long as the pointer snaps. Once the pointer leaves the
// line, that mark is fixed where it last snapped and the second one follows the pointer. The
// caller must have erased the old picture.
void TPulslucky::Track() {
  const bool snapped = Snap();
  TPointLineSnapTool* snap = SnapTool();
  snapped_ = snapped;
  if (subState_ == kFirstPlaced) {
    if (snapped) {
      ax_ = snap->SnapX;
      ay_ = snap->SnapY;
    } else {
      SetCursorIndex(kHalfSecond);
      subState_ = kSecondPlaced;
      bx_ = x_;
      by_ = y_;
    }
  } else if (subState_ == kSecondPlaced) {
    if (snapped) {
      bx_ = snap->SnapX;
      by_ = snap->SnapY;
      SetCursorIndex(kHalfSecond);
    } else {
      bx_ = x_;
      by_ = y_;
      // This cursor shows that a click here would do nothing: the second mark is accepted only on
      // a line.
      SetCursorIndex(kHalfNone);
    }
  }
  Show();
}

void TPulslucky::DrawMark(TDevice* d, double x, double y, double angle) {
  if (!symbols_ || Slucka <= 0) return;
  symbols_->SetDevice(d);
  symbols_->DrawSymbol(static_cast<TColor>(Color), Slucka, angle, x, y);
}

void TPulslucky::DrawEdited() {
  if (!HasMarkers()) return;
  TOverlayDrawing drawing(this, static_cast<TColor>(Color), 1);
  TDevice* d = drawing.Device();
  if (!d) return;
  drawn_ = !drawn_;
  drawing.SetBrush(static_cast<TColor>(Color), TBrushStyle::bsClear);
  auto dotted = [&](double x1, double y1, double x2, double y2) {
    drawing.SetPen(static_cast<TColor>(Color), 1, TPenStyle::psDot);
    d->MoveTo(x1, y1);
    d->LineTo(x2, y2);
    drawing.SetPen(static_cast<TColor>(Color), 1);
  };
  double distance = 0, angle = 0;
  if (subState_ == kFirstPlaced) {
    dotted(ax_, ay_, x_, y_);
    GeoMath::PolarDiff({x_, y_}, {ax_, ay_}, distance, angle);
    // PolarDiff gets its points in the opposite order to the branch below, which turns the angle
    // by half a turn. If that branch would get 0, this one gets pi, and pi - pi/2 equals 0 + pi/2,
    // so the first mark does not flip when the state changes.
    DrawMark(d, ax_, ay_, angle - kQuarterTurn);
  } else if (subState_ == kSecondPlaced) {
    dotted(ax_, ay_, bx_, by_);
    GeoMath::PolarDiff({ax_, ay_}, {bx_, by_}, distance, angle);
    // The two marks are half a turn apart: for an angle of 0 they stand at pi/2 and -pi/2.
    // MakePair uses the same offsets, so the stored marks match this preview.
    DrawMark(d, ax_, ay_, angle + kQuarterTurn);
    DrawMark(d, bx_, by_, angle - kQuarterTurn);
  } else {
    TMavelPointElement* first = first_.get();
    TMavelPointElement* second = second_.get();
    TGeometry* g1 = first ? first->GetGeometry() : nullptr;
    TGeometry* g2 = second ? second->GetGeometry() : nullptr;
    // A mark without a partner is drawn alone, with no connecting line.
    if (g1 && g2) dotted(g1->GetX(), g1->GetY(), g2->GetX(), g2->GetY());
    for (TGeometry* g : {g1, g2})
      if (g) DrawMark(d, g->GetX(), g->GetY(), g->Angle);
  }
}

void TPulslucky::OnMouseMove(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || EditState == 0 || (GetZeroActivity() && !GetHighActivity())) return;
  if (subState_ == kFirstPlaced || subState_ == kSecondPlaced) Erase();
  if (!ModelPoint(e->X, e->Y)) return;
  if (subState_ == kIdle) HitTest();
  else if (subState_ == kFirstPlaced || subState_ == kSecondPlaced) Track();
}

// Gives up the pair being placed; nothing has been stored by then. Erase needs the old state, so
// the state is reset after it.
void TPulslucky::Drop() {
  Erase();
  subState_ = kIdle;
  snapped_ = false;
  SetCursorIndex(kHalfNone);
  SetHighActivity(false);
}

void TPulslucky::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || EditState == 0 || (GetZeroActivity() && !GetHighActivity())) return;
  const int32_t self = HandleOf(this);
  switch (subState_) {
    case kIdle:
      if (e->Button != kMergeLeft) return;
      if (snapped_) {
        SetHighActivity(true);
        SetCursorIndex(kHalfFirst);
        TPointLineSnapTool* snap = SnapTool();
        // The start is the point snapped during the last move, not the place of the click.
        // ModelPoint then gives the free end of the dotted line.
        ax_ = snap->SnapX;
        ay_ = snap->SnapY;
        ModelPoint(e->X, e->Y);
        subState_ = kFirstPlaced;
        Show();
      } else if (hit_.get()) {
        AskAndDelete();
      }
      return;
    case kFirstPlaced:
      if (e->Button != kMergeLeft) {
        Drop();
        return;
      }
      // The dotted line ends at the old pointer position, so it is removed before ModelPoint
      // replaces that position.
      Erase();
      ModelPoint(e->X, e->Y);
      SetCursorIndex(kHalfSecond);
      bx_ = x_;
      by_ = y_;
      subState_ = kSecondPlaced;
      Show();
      return;
    case kSecondPlaced:
      if (e->Button != kMergeLeft) {
        Drop();
        return;
      }
      // A click away from a line is ignored and the state stays, so the user can go on looking for
      // a place.
      if (!snapped_) return;
      Erase();
      SetCursorIndex(kHalfNone);
      // Set before MakePair, which pumps messages: a redraw handled there must find no markers to
      // draw.
      subState_ = kIdle;
      MakePair();
      if (ElementByHandle(self) == this) SetHighActivity(false);
      return;
    default: return;
  }
}

void TPulslucky::MakePair() {
  double distance = 0, direction = 0;
  GeoMath::PolarDiff({ax_, ay_}, {bx_, by_}, distance, direction);
  // With MinDistance 2 the points (0,0) and (1,1) are refused at about 1.41, while (0,0) and (3,4)
  // pass at 5. A refused pair is dropped and has to be started again.
  if (distance < MinDistance) {
    Report(kTooClose, MsgKind::Warning);
    return;
  }
  TEntity* layer = MarkLayer();
  if (!layer) {
    ReportMissingLevel(GetSLULevel());
    return;
  }
  // The default is written back to the property, so later pairs use it too.
  if (GroupColor == 0) GroupColor = kDefaultGroupColor;
  auto make = [&](double x, double y, double angle, uint8_t presnost) {
    auto* g = new TPointElement();
    g->SetMinX(x);
    g->SetMinY(y);
    g->Angle = angle;
    auto* mark = new TMavelPointElement();
    mark->SetGeometry(g);
    mark->Presnost = presnost;
    mark->Znacka = static_cast<int16_t>(Slucka);
    mark->Druh = static_cast<int16_t>(Group);
    mark->Barva = static_cast<int16_t>(GroupColor);
    // The tree grows: a mark outside the layer's old extent is picked too.
    Store(layer, MarkTree(), mark);
    PostToOwners(this, MessageCode::Redraw, mark);
  };
  // The order is a rule: PartnerOf expects the first mark directly before the second in the layer,
  // so nothing may be stored between these two calls.
  make(ax_, ay_, direction + kQuarterTurn, kFirstPresnost);
  make(bx_, by_, direction - kQuarterTurn, kSecondPresnost);
  const int32_t self = HandleOf(this);
  MessagePump().ProcessMessages();
  if (ElementByHandle(self) != this) return;
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
}

void TPulslucky::AskAndDelete() {
  auto* clicked = hit_.get();
  if (!clicked) return;
  const int32_t self = HandleOf(this);
  // The partner is looked up while both marks are still in the layer; once one is freed, the
  // neighbouring index would no longer lead to the other.
  TMavelPointElement* partner = PartnerOf(clicked, MarkLayer());
  first_ = clicked;
  second_ = partner;
  subState_ = kPairFound;
  Show();
  Erase();
  const bool yes = FenraConfirm(std::string(partner ? kBothFound : kOneFound) + kReallyDelete);
  if (ElementByHandle(self) != this) return;
  // A redraw while the question was open shows the markers again.
  Erase();
  if (yes) {
    TRectRec box{};
    bool set = false;
    // The marks are read from the members again, not from the locals above, because the question
    // was open in between.
    for (TMavelPointElement* mark : {first_.get(), second_.get()}) {
      TGeometry* g = mark ? mark->GetGeometry() : nullptr;
      if (!g) continue;
      // The region is measured before the mark is freed, since it needs the mark's geometry and
      // symbol code.
      Extend(box, set, g->GetX(), g->GetY(), SymbolReach(symbols_.get(), GetDevice(), mark->Znacka));
      mark->Free();
    }
    // What lay under the marks comes back: the region is drawn anew.
    if (set) {
      for (int i = 0; i < GetOwnersCount(); ++i) {
        TElement* owner = GetOwner(i);
        if (!owner) continue;
        // A new rectangle is made for each message: KillData has the message dispose of its data,
        // so one rectangle shared by several owners would be freed more than once.
        auto* data = new TRectEntity();
        data->SetBounds(box);
        auto* m = new TFenraMessage(MessageCode::RedrawRegion, this, owner, data);
        m->KillData = true;
        m->Post();
      }
      PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
    }
  }
  first_ = second_ = hit_ = nullptr;
  subState_ = kIdle;
  SetCursorIndex(kHalfNone);
}

void RegisterMergeMarksModule() {
  RegisterElementClass(TSluckovani::StaticClass());
  RegisterElementClass(TPulslucky::StaticClass());
}

}  // namespace sulka
