/*
 * Edits a line together with its parallels: either a newly drawn axis with one line on both sides,
 * or a picked line with one or two new lines on the side the mouse chooses. Mouse events lead from
 * picking through the choice of side to FinishEdit, which builds the elements, stores them in the
 * layers and their indexes and, with Mavelogy set, nodes them with their neighbours. The preview
 * is reversible, so the working line, Distance, the arc step and side_ must be unchanged between a
 * drawing and its erasure. Calls that may destroy the editor are followed by a handle check.
 */
#include "editing/editors/paralleleditor.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>
#include <vector>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/classinfo.h"
#include "core/elements/message.h"
#include "core/files/objectloader.h"
#include "editing/editors/levelscript.h"
#include "editing/editors/linedialog.h"
#include "editing/editors/mouseof.h"
#include "editing/editors/overlay.h"
#include "editing/editors/paralleldialog.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "geometry/paralleltool.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"
#include "shell/fenradialog.h"
#include "ui/inputevents.h"

namespace sulka {

namespace {

// Widens the index search in CleanAround beyond the box of the lines themselves.
constexpr double kParallelAroundMargin = 1.0;
constexpr int32_t kLeftButton = 0;
constexpr int32_t kRightButton = 1;
// The collection of the lines around a new axis; any other name stands for
// the lines around a picked line.
constexpr const char* kNewLineAround = "1";
constexpr const char* kPickedLineAround = "2";

const char* const kNoDistance = "Vzdálenost paralelních linií musí být větší než nula: linie zůstává rozpracovaná.";

// The collection's box: that of all the vertices of the lines.
void CoverLines(TRectEntity* box, std::initializer_list<std::span<const TPointRec>> lines) {
  // Marks whether a vertex has been seen, so that the zeros above do not count as a point: (5, 5)
  // and (7, 6) give a box from 5, 5 to 7, 6. Without any vertex the box is left untouched.
  bool any = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (std::span<const TPointRec> line : lines)
    for (const TPointRec& p : line) {
      x0 = any ? std::min(x0, p.X) : p.X;
      y0 = any ? std::min(y0, p.Y) : p.Y;
      x1 = any ? std::max(x1, p.X) : p.X;
      y1 = any ? std::max(y1, p.Y) : p.Y;
      any = true;
    }
  if (any) box->SetBounds({x0, y0, x1, y1});
}

// Sets the published property when the dialog has one of that name.
void Offer(TFenraDialog* dialog, const char* name, const std::string& text) {
  // The dialog is addressed by property names, so a different dialog class may support just some
  // of the values.
  if (dialog->ClassType().FindProp(name)) dialog->SetPropertyText(name, text);
}

// Reads the published integer back; the old value when there is none.
int32_t TakeInteger(TFenraDialog* dialog, const char* name, int32_t old) {
  if (!dialog->ClassType().FindProp(name)) return old;
  return StrToIntDef(TrimSpaces(dialog->GetPropertyText(name)), old);
}

// Reads the published number back; the old value when there is none or it
// is no finite number.
double TakeNumber(TFenraDialog* dialog, const char* name, double old) {
  if (!dialog->ClassType().FindProp(name)) return old;
  const std::string text = TrimSpaces(dialog->GetPropertyText(name));
  // The text is tested before conversion, so an empty or malformed one leaves the old value in
  // force.
  if (!IsFloatStr(text)) return old;
  const double v = StrToFloatAny(text);
  return std::isfinite(v) ? v : old;
}

}  // namespace

SULKA_DEFINE_CLASS(TMultiParalelLineEditor, "t_MultiParalelEdit") {
  using C = TMultiParalelLineEditor;
  b.String<&C::GetLevel1Name, &C::SetLevel1Name>("Level1Name");
  b.Float<&C::Distance, &C::Distance>("Distance");
  b.Integer<&C::CentralLineGroup, &C::CentralLineGroup>("CentralLineGroup");
  b.Integer<&C::CentralLineColor, &C::CentralLineColor>("CentralLineColor");
  b.Integer<&C::CentralLineSymbol, &C::CentralLineSymbol>("CentralLineSymbol");
  b.Integer<&C::SatelitLineGroup, &C::SatelitLineGroup>("SatelitLineGroup");
  b.Integer<&C::SatelitLineColor, &C::SatelitLineColor>("SatelitLineColor");
  b.Integer<&C::SatelitLineSymbol, &C::SatelitLineSymbol>("SatelitLineSymbol");
  b.Integer<&C::AtrPuv, &C::AtrPuv>("AtrPuv");
  b.Boolean<&C::SimpleParalel, &C::SimpleParalel>("SimpleParalel");
  b.Boolean<&C::UseArcStep, &C::UseArcStep>("UseArcStep");
  b.Float<&C::ArcStep, &C::ArcStep>("ArcStep");
}

// The name is kept even when the layer is not looked up. During loading from an object file the
// script does not run; PrepareLevels sets the same name again later, and that run finds the layer.
// An empty name clears the layer, after which the side lines go to the edited one.
void TMultiParalelLineEditor::SetLevel1Name(const std::string& line) {
  level1Name_ = line;
  // As the edited layer: an object file names it before the data are there.
  if (AssigningFromObjectFile()) return;
  level1_ = line.empty() ? nullptr : RunLevelScript(line);
}

// The negated comparison also catches NaN. A step of 0 or less becomes 5 with the switch off, 120
// becomes 99, and 0.5 stays as it is.
void TMultiParalelLineEditor::NormaliseArcStep() {
  if (!(ArcStep > 0)) {
    ArcStep = 5;
    UseArcStep = false;
  } else if (ArcStep > 99) {
    ArcStep = 99;
  }
}

TEntity* TMultiParalelLineEditor::EdgeLayer() const { return level1_.get() ? level1_.get() : Level(); }

// The choice depends on the layer, not on whether its tree exists, so a layer is not paired with
// the other layer's index. The result may be nil, in which case Store adds the element without
// indexing it.
TRectEntityQTree* TMultiParalelLineEditor::EdgeTree() const {
  return level1_.get() ? level1Tree_.get() : LevelTree();
}

void TMultiParalelLineEditor::Activate() {
  // A picked line stays in its layer while its side is chosen: starting
  // again must not leave its geometry as the one a finish would store.
  if (GetInput() && Working()) {
    // Erased before DropEdit, since the preview is computed from the working line that DropEdit
    // lets go.
    if (GetActive()) DrawEdited();
    DropEdit();
    Modified = false;
  }
  TPolyLineEditorNoFrame::Activate();
}

void TMultiParalelLineEditor::PrepareLevels() {
  // The base preparation and the level script can both end the editor, hence the lookup after each
  // of them.
  const int32_t self = HandleOf(this);
  TPolyLineEditorNoFrame::PrepareLevels();
  if (ElementByHandle(self) != this) return;
  SetLevel1Name(std::string(level1Name_));
  if (ElementByHandle(self) != this) return;
  TEntity* layer = level1_.get();
  if (!layer) {
    if (!level1Name_.empty()) ReportMissingLevel(level1Name_);
    return;
  }
  StartProgress("Příprava vrstev...", 0, 0);
  if (!BuildTree(level1Tree_, "LEVEL1 QT", layer)) return;
  EndProgress();
}

// Gives the line at Distance times the multiple on one side, 1 for right and 0 for left: a
// Distance of 2.5 and a multiple of 2 give 5. It reads the working line, so it must be called
// before DropEdit. An arc step of 0 is passed while the switch is off.
std::vector<TPointRec> TMultiParalelLineEditor::Parallel(int side, double multiple) const {
  const TPolyElement* w = Working();
  if (!w) return {};
  std::vector<TPointRec> gathered;
  std::span<const TPointRec> own = w->Points();
  // When the direct view does not cover all vertices, they are collected into a vector of their
  // own.
  if (static_cast<int>(own.size()) != w->GetCoordsCount()) {
    w->GetPoints(gathered);
    own = gathered;
  }
  const std::vector<TPointRec> line(own.begin(), own.end());
  return ParallelLine(line, side, UseArcStep ? ArcStep : 0, Distance * multiple);
}

// Takes the side from the nearest segment onto which the point projects; on equal distances the
// earlier segment wins. For a line from (0, 0) to (10, 0) the point (12, 1) lies past the end, so
// the result is -1 and OnMouseMove keeps the former side.
int TMultiParalelLineEditor::SideOf(double x, double y) const {
  const TPolyElement* w = Working();
  if (!w) return -1;
  double best = 1e30;
  int side = -1;
  const TPointRec p{x, y};
  for (int i = 0; i + 1 < w->GetCoordsCount(); ++i) {
    const TPointRec a{w->GetCoordX(i), w->GetCoordY(i)};
    const TPointRec b{w->GetCoordX(i + 1), w->GetCoordY(i + 1)};
    bool inSegment = false;
    double fx = 0, fy = 0, d = 0;
    GeoMath::PointSegmentDistance(x, y, a.X, a.Y, b.X, b.Y, inSegment, fx, fy, d);
    if (!inSegment || !(d < best)) continue;
    best = d;
    side = GeoMath::IsRightOfLine(a, b, p) ? 1 : 0;
  }
  return side;
}

// Computes the parallels anew at each call, so the same call made twice with unchanged values
// erases them. A line with fewer than two vertices has no parallels.
void TMultiParalelLineEditor::DrawParallels() {
  const TPolyElement* w = Working();
  if (!w || w->GetCoordsCount() < 2) return;
  TOverlayDrawing drawing(this, Color, 1);
  TDevice* d = drawing.Device();
  if (!d) return;
  // One element is kept and refilled for all previews; each pass empties it from the end first.
  if (!preview_) preview_.reset(new TPolyLineElement());
  auto draw = [&](const std::vector<TPointRec>& points) {
    while (preview_->GetCoordsCount() > 0) preview_->DeleteCoord(preview_->GetCoordsCount() - 1);
    for (const TPointRec& p : points) preview_->AddXY(p.X, p.Y);
    d->Polyline(preview_.get());
  };
  // A new axis shows both sides at one Distance. A picked line shows the chosen side, at one
  // Distance and, unless SimpleParalel is set, at two.
  if (GetNewObject()) {
    draw(Parallel(0, 1));
    draw(Parallel(1, 1));
    return;
  }
  draw(Parallel(side_, 1));
  if (!SimpleParalel) draw(Parallel(side_, 2));
}

void TMultiParalelLineEditor::DrawEdited() {
  TPolyLineEditor::DrawEdited();
  DrawParallels();
}

void TMultiParalelLineEditor::DrawAroundVertex(int index) {
  const TPolyElement* w = Working();
  if (!w) return;
  // Out of the line, the base draws the whole overlay, parallels and all.
  if (index < 0 || index >= w->GetCoordsCount()) {
    DrawEdited();
    return;
  }
  // The base redraws the part around the vertex, while the parallels are redrawn whole. In the
  // case above this second step must not follow, because drawing the parallels twice with the
  // reversible pen would remove them.
  TPolyLineEditor::DrawAroundVertex(index);
  DrawParallels();
}

void TMultiParalelLineEditor::OnMouseMove(TFenraMessage*& msg, bool& handled) {
  if (EditState != kChoosingSide) {
    TPolyLineEditorNoFrame::OnMouseMove(msg, handled);
    return;
  }
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || !ModelPoint(e->X, e->Y) || !Working()) return;
  const int side = SideOf(X, Y);
  // Nothing is redrawn while the side stays the same or cannot be told. On a change, the first
  // DrawEdited below erases with the old side_ and the second draws with the new one.
  if (side < 0 || side == side_) return;
  DrawEdited();
  side_ = side;
  DrawEdited();
}

void TMultiParalelLineEditor::OnMouseDown(TFenraMessage*& msg, bool& handled) {
  if (EditState != kChoosingSide) {
    TPolyLineEditorNoFrame::OnMouseDown(msg, handled);
    return;
  }
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (e && e->Button == kRightButton) ShowObjectDialog();
}

void TMultiParalelLineEditor::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (EditState == kChoosingSide) {
    // The release of the right button is passed over, because its press has already opened the
    // dialog; another button's release accepts the side.
    if (e && e->Button != kRightButton) FinishEdit();
    return;
  }
  if (EditState == 2) {
    TPolyLineEditorNoFrame::OnMouseUp(msg, handled);
    return;
  }
  // Picking takes a left release in state 1. Without a line under the mouse the state does not
  // change, so the user can try again.
  if (EditState != 1 || GetZeroActivity() || !e || e->Button != kLeftButton) return;
  if (!ModelPoint(e->X, e->Y)) return;
  TElement* found = PickAt();
  if (!found) return;
  const int32_t self = HandleOf(this);
  SetHighActivity(true);
  // The picked line stays in its layer: the editor only reads it.
  SetInput(found);
  if (auto* feature = found->As<TGeometryElement>()) SetEditedElement(feature);
  else SetWorking(found->As<TPolyElement>());
  AtStart = false;
  Modified = false;
  Reversed = false;
  SaveGeometry();
  AnnounceChange();
  // Announcing the change may destroy the editor, and ProcessPending may ask to stop; in both
  // cases the choice of side does not begin.
  if (ElementByHandle(self) != this || !ProcessPending(1)) return;
  EditState = kChoosingSide;
  // The first drawing of the preview: OnMouseMove erases before it changes the side and so relies
  // on one being on the screen.
  DrawEdited();
}

// Hands the present values to the dialog, runs it, takes them back if the result accepts them and
// then carries out the command. Missing properties are skipped. The values are taken before the
// command so that FinishEdit already stores the line with them.
void TMultiParalelLineEditor::ShowObjectDialog() {
  TFenraDialog* dialog = GetDialog();
  if (!dialog) return;
  const int32_t self = HandleOf(this);
  const bool fresh = GetNewObject();
  dialog->SetInput(Working());
  dialog->SetCaption("Para");
  PlaceDialogAtMouse(dialog);
  const ElementClass& cls = dialog->ClassType();
  if (const PropInfo* p = cls.FindProp("SnapTool")) {
    PropValue v;
    v.Obj = GetSnapTool();
    p->Set(*dialog, v);
  }
  // A new line belongs to the edit and may be deleted or reshaped; a picked one is still in its
  // layer, so the dialog is told to leave it alone.
  if (cls.FindProp("FreeToDelete")) dialog->SetPropertyBoolean("FreeToDelete", fresh);
  if (cls.FindProp("FreeToChangeGeometry")) dialog->SetPropertyBoolean("FreeToChangeGeometry", fresh);
  Offer(dialog, "CentralLineGroup", IntToStr(CentralLineGroup));
  Offer(dialog, "CentralLineColor", IntToStr(CentralLineColor));
  Offer(dialog, "CentralLineSymbol", IntToStr(CentralLineSymbol));
  Offer(dialog, "SatelitLineGroup", IntToStr(SatelitLineGroup));
  Offer(dialog, "SatelitLineColor", IntToStr(SatelitLineColor));
  Offer(dialog, "SatelitLineSymbol", IntToStr(SatelitLineSymbol));
  Offer(dialog, "Distance", FloatToStr(Distance));
  // Normalised first: an arc step of 0 shows its switch off as it now is.
  DrawEdited();
  // Normalising may change the step or its switch, both of which shape the preview, so it stands
  // between an erasure and a new drawing.
  NormaliseArcStep();
  DrawEdited();
  if (cls.FindProp("UseArcStep")) dialog->SetPropertyBoolean("UseArcStep", UseArcStep);
  Offer(dialog, "ArcStep", FloatToStr(ArcStep));
  Offer(dialog, "AtrPuv", IntToStr(AtrPuv));
  dialog->DoIt();
  // While the dialog ran the editor may have been destroyed or given another dialog; the old
  // pointer is used no further then.
  if (ElementByHandle(self) != this || GetDialog() != dialog) return;
  const int32_t result = dialog->Result;
  const bool takes = result == kResultOK || (result >= kLineResultDeleteLine && result <= kLineResultContinue);
  if (takes) {
    CentralLineGroup = TakeInteger(dialog, "CentralLineGroup", CentralLineGroup);
    CentralLineColor = TakeInteger(dialog, "CentralLineColor", CentralLineColor);
    CentralLineSymbol = TakeInteger(dialog, "CentralLineSymbol", CentralLineSymbol);
    SatelitLineGroup = TakeInteger(dialog, "SatelitLineGroup", SatelitLineGroup);
    SatelitLineColor = TakeInteger(dialog, "SatelitLineColor", SatelitLineColor);
    SatelitLineSymbol = TakeInteger(dialog, "SatelitLineSymbol", SatelitLineSymbol);
    // Erases with the old distance and step. The colours and codes above and AtrPuv below do not
    // enter into the parallels' shape and can change outside this pair of drawings.
    DrawEdited();
    Distance = TakeNumber(dialog, "Distance", Distance);
    ArcStep = TakeNumber(dialog, "ArcStep", ArcStep);
    if (cls.FindProp("UseArcStep")) UseArcStep = dialog->GetPropertyBoolean("UseArcStep");
    NormaliseArcStep();
    DrawEdited();
    AtrPuv = TakeInteger(dialog, "AtrPuv", AtrPuv);
  }
  switch (result) {
    case kResultOK: FinishEdit(); break;
    case kLineResultDeleteLine: DeleteObject(); break;
    case kLineResultDeletePoint: DeleteCurrentVertex(); break;
    case kLineResultClose: CloseRing(); break;
    case kLineResultContinue: break;
    default:
      // On any other result a new line is cancelled, while for a picked line the editor starts
      // over and the line itself remains.
      if (fresh) CancelEdit();
      else Restart();
  }
}

// The overlay is erased while the working line still exists; after Activate the editor may be
// gone, so pending work is processed only if its handle still leads here.
void TMultiParalelLineEditor::Restart() {
  const int32_t self = HandleOf(this);
  DrawEdited();
  DropEdit();
  Modified = false;
  Reversed = false;
  Activate();
  if (ElementByHandle(self) == this) ProcessPending(2);
}

// Returns a new element that belongs to no layer until Store places it. With no points it has no
// geometry, which FinishNewLine uses to attach the edited axis itself.
TElement* TMultiParalelLineEditor::NewLine(const std::vector<TPointRec>& points, bool central) const {
  auto* line = new TMavelLineElement();
  line->Druh = static_cast<int16_t>(central ? CentralLineGroup : SatelitLineGroup);
  line->Barva = static_cast<int16_t>(central ? CentralLineColor : SatelitLineColor);
  line->Znacka = static_cast<int16_t>(central ? CentralLineSymbol : SatelitLineSymbol);
  // The origin attribute is limited to what a byte holds before the cast: 300 is stored as 255 and
  // -1 as 0.
  line->Presnost = static_cast<uint8_t>(std::clamp(AtrPuv, 0, 255));
  if (points.empty()) return line;
  auto* g = new TPolyLineElement();
  for (const TPointRec& p : points) g->AddXY(p.X, p.Y);
  g->RecalculateBoundsFromCoords();
  g->UpdateLabelPoint();
  line->SetGeometry(g);
  return line;
}

// Works for new elements and for those already in the layer: the latter are not added twice, just
// indexed again. Taking the element out of the tree first keeps it from being entered twice or
// under an outdated box. Without a tree it is still stored.
void TMultiParalelLineEditor::Store(TEntity* layer, TRectEntityQTree* tree, TElement* e) {
  if (!layer || !e) return;
  if (!e->IsOwnedBy(layer)) {
    if (auto* rect = layer->As<TRectEntity>()) rect->AddElement(e);
    else layer->SetNextElement(e);
  }
  if (!tree) return;
  Unindex(e, tree);
  tree->AddElement(e);
}

// Stores the axis and a line on both sides. The edited geometry becomes the axis's own rather than
// being copied. Returns false when the editor was destroyed during the cleaning, after which the
// caller must not touch it.
bool TMultiParalelLineEditor::FinishNewLine(TPolyElement* axis) {
  const int32_t self = HandleOf(this);
  const bool changed = Modified;
  axis->RecalculateBoundsFromCoords();
  axis->UpdateLabelPoint();
  auto* central = static_cast<TMavelLineElement*>(NewLine({}, true));
  central->SetGeometry(axis);
  const std::vector<TPointRec> right = Parallel(1, 1), left = Parallel(0, 1);
  TElement* edges[] = {NewLine(right, false), NewLine(left, false)};
  Store(Level(), LevelTree(), central);
  if (changed) PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
  for (TElement* e : edges) Store(EdgeLayer(), EdgeTree(), e);
  if (changed) PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
  // The preview has to be erased before DropEdit in both branches below, as it needs the working
  // line.
  DrawEdited();
  // A line without changes is stored and redrawn, but its surroundings are neither cleaned nor
  // announced.
  if (!changed) {
    DropEdit();
    PostToOwners(this, MessageCode::Redraw, central);
    return true;
  }
  auto* around = new TGeometryElementCollection();
  around->SetName(kNewLineAround);
  CoverLines(around, {right, left});
  DropEdit();
  if (Mavelogy) {
    CleanAround(central, around);
    if (ElementByHandle(self) != this) {
      // The collection has not been handed to AnnounceRegion yet, so it is freed here when the
      // editor is gone.
      around->Free();
      return false;
    }
  }
  AnnounceRegion(around);
  return true;
}

// The picked line serves as one edge: with a Distance of 3, the line at 3 gets the central
// attributes and the one at 6 those of the side lines. With SimpleParalel set the second is not
// made.
bool TMultiParalelLineEditor::FinishPickedLine(TPolyElement* picked) {
  const int32_t self = HandleOf(this);
  const std::vector<TPointRec> inner = Parallel(side_, 1);
  const std::vector<TPointRec> outer = SimpleParalel ? std::vector<TPointRec>() : Parallel(side_, 2);
  TElement* innerLine = NewLine(inner, true);
  TElement* outerLine = outer.empty() ? nullptr : NewLine(outer, false);
  Modified = true;
  if (outerLine) {
    Store(Level(), LevelTree(), outerLine);
    PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
  }
  Store(EdgeLayer(), EdgeTree(), innerLine);
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
  DrawEdited();
  auto* around = new TGeometryElementCollection();
  around->SetName(kPickedLineAround);
  std::vector<TPointRec> own;
  picked->GetPoints(own);
  // The box reaches from the picked line to the farthest new one, so the lines lying between them
  // fall into the search.
  CoverLines(around, {own, outer.empty() ? inner : outer});
  DropEdit();
  if (Mavelogy) {
    CleanAround(innerLine, around);
    if (ElementByHandle(self) != this) {
      around->Free();
      return false;
    }
  }
  AnnounceRegion(around);
  return true;
}

// Checks the layer and the distance before building anything, so a refusal leaves the line in edit
// with its preview on the screen. A line with fewer than two vertices is erased and dropped. After
// a completed edit the editor is activated again for the next line.
void TMultiParalelLineEditor::FinishEdit() {
  const int32_t self = HandleOf(this);
  TPolyElement* w = Working();
  const int n = w ? w->GetCoordsCount() : 0;
  if (n > 1) {
    if (!Level()) {
      // Nowhere to put them: the line stays in edit rather than being lost.
      ReportMissingLevel(GetLevelName());
      return;
    }
    // The negated comparison catches NaN as well as zero and negative values; the second test
    // catches infinity.
    if (!(Distance > 0) || !std::isfinite(Distance)) {
      // The lines beside would lie on the axis or nowhere.
      Report(kNoDistance, MsgKind::Warning);
      return;
    }
    const bool done = GetNewObject() ? FinishNewLine(w) : FinishPickedLine(w);
    // False means that the editor no longer exists, so the steps below must not run on it.
    if (!done) return;
  } else if (w) {
    DrawEdited();
  }
  DropEdit();
  Modified = false;
  Reversed = false;
  Activate();
  if (ElementByHandle(self) != this) return;
  ProcessPending(2);
}

// Gathers the lines near the new ones, has TClearLines node them together and puts what is left
// into the layer and its index. Without an index for the layer there is nothing to search and the
// lines stay as stored.
void TMultiParalelLineEditor::CleanAround(TElement* stored, TGeometryElementCollection* around) {
  if (!stored || !around) return;
  // The collection's name decides which layer is cleaned: that of the side lines for a new axis,
  // the edited layer for a picked line.
  const bool edges = around->GetName() == kNewLineAround;
  TRectEntityQTree* tree = edges ? EdgeTree() : LevelTree();
  TEntity* layer = edges ? EdgeLayer() : Level();
  if (!tree) return;
  const int32_t self = HandleOf(this);
  const int32_t aroundHandle = HandleOf(around);
  std::vector<TElement*> near;
  tree->ElementsInWindow(around->GetMinX(), around->GetMinY(), around->GetMaxX(), around->GetMaxY(), kParallelAroundMargin,
                         near);
  for (TElement* e : near)
    if (!e->IsOwnedBy(around)) around->AddElement(e);
  // The noding replaces lines by pieces: the old ones leave the index now,
  // every piece comes into it afterwards with its own box.
  for (TElement* e : around->Children()) Unindex(e, tree);
  Owned<TClearLines> clear(new TClearLines());
  clear->SetInput(around);
  clear->DoIt();
  // The noding can end the editor or the collection, so both are looked up again before the
  // results are read.
  if (ElementByHandle(self) != this || ElementByHandle(aroundHandle) != around) return;
  // Freeing and storing in the loop below may change the child list, so handles are collected
  // first, and an element that has vanished meanwhile is skipped.
  std::vector<int32_t> handles;
  for (TElement* e : around->Children()) handles.push_back(HandleOf(e));
  for (int32_t h : handles) {
    TElement* e = ElementByHandle(h);
    if (!e) continue;
    auto* feature = e->As<TGeometryElement>();
    // A feature left without geometry has nothing to store or index and is freed instead.
    if (feature && !feature->GetGeometry()) {
      feature->Free();
      continue;
    }
    Store(layer, tree, e);
  }
}

void RegisterParallelEditorModule() {
  RegisterElementClass(TMultiParalelLineEditor::StaticClass());
  RegisterElementClass(TMultiParalelLineDialog::StaticClass());
}

}  // namespace sulka
