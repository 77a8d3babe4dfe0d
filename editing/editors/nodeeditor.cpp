/*
 * Lets the user move the nodes and inner vertices of a line network with the mouse, and add or
 * delete vertices with Ctrl held. Activation gathers the lines of one or two layers into a network
 * with searchable nodes and lines, plus an optional index for snapping. Each mouse move in the
 * ready state records what lies under the pointer in hit_, and the mouse button handler acts on
 * that record: it selects, picks up or edits, and a later click puts the selection down. Markers
 * and the band are drawn by toggling, so they must be taken off before the selection, the state or
 * the coordinates behind them change. Scripts and message pumping can destroy the editor, which is
 * why its handle is looked up again after such calls.
 */
#include "editing/editors/nodeeditor.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <span>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "editing/editors/levelscript.h"
#include "editing/editors/linenetwork.h"
#include "editing/editors/mouseof.h"
#include "editing/editors/noframeeditor.h"
#include "editing/editors/overlay.h"
#include "geometry/features.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/spatial/breaklines.h"
#include "geometry/spatial/labelplacer.h"
#include "geometry/spatial/nodes.h"
#include "geometry/spatial/snaptools.h"
#include "geometry/spatial/walkers.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "ui/inputevents.h"
#include "ui/widgets.h"

namespace sulka {

namespace {

// The const queries IsSelected and SelectedVertices need a handle as their lookup key, while
// HandleOf takes a non-const element.
int32_t HandleOfConst(const TElement* e) { return HandleOf(const_cast<TElement*>(e)); }

// The cursors, in the order they are registered.
enum Cursor : int32_t {
  // The values are positions in the name list of RegisterCursors, so both must change together.
  // Positions 7 and 8, the two move cursors, have no name here because ChooseCursor reaches them
  // by adding 6 to kPointOld and kNodeOld.
  kNodeNoSelect = 0,
  kPointOld = 1,
  kNodeOld = 2,
  kPointSelected = 4,
  kNodeSelected = 5,
  kSnapLinePoint = 9,
  kSnapLineBody = 10,
  kPointNew = 11,
  kPointDelete = 12,
  kSelectVar = 13,
};

constexpr TColor kNodeDefaultColor = 0xC0C0C0;
constexpr TColor kBandColor = 255;
// Nodes get larger squares than inner vertices, so the two can be told apart among the markers.
constexpr double kNodeMarkerSize = 7;
constexpr double kNodeVertexMarker = 5;

}  // namespace

SULKA_DEFINE_CLASS(TNodeEditor, "t_NodeEditor") {
  using C = TNodeEditor;
  b.String<&C::LevelName, &C::LevelName>("LevelName");
  b.String<&C::Level1Name, &C::Level1Name>("Level1Name");
  b.Integer<&C::PixelTolerance, &C::PixelTolerance>("PixelTolerance");
  b.Object<TPointLineSnapTool, &C::GetSnapTool, &C::SetSnapTool>("SnapTool");
  b.String<&C::SnapLevelName, &C::SnapLevelName>("SnapLevelName");
  b.String<&C::AuxProjectsName, &C::AuxProjectsName>("AuxProjectsName");
  b.Object<TBooleanTool, &C::GetAllowEditTool, &C::SetAllowEditTool>("AllowEditTool");
  b.String<&C::VarningText, &C::VarningText>("VarningText");
}

// Gives null both when the referenced tool is gone and when it is of another class, so callers
// have one test to make.
template <class T> T* TNodeEditor::HeldTool(const ElementRef<TTool>& ref) {
  TTool* t = ref.get();
  return t ? t->As<T>() : nullptr;
}

// AssignToolImpl works on a plain pointer, so a local copy of the reference is handed to it and
// the reference itself is set afterwards.
void TNodeEditor::HoldTool(ElementRef<TTool>& ref, TTool* tool) {
  TTool* field = ref.get();
  AssignToolImpl(field, tool);
  ref = tool;
}

TPointLineSnapTool* TNodeEditor::GetSnapTool() const { return HeldTool<TPointLineSnapTool>(snapTool_); }
void TNodeEditor::SetSnapTool(TPointLineSnapTool* tool) { HoldTool(snapTool_, tool); }
TBooleanTool* TNodeEditor::GetAllowEditTool() const { return HeldTool<TBooleanTool>(allowEditTool_); }
void TNodeEditor::SetAllowEditTool(TBooleanTool* tool) { HoldTool(allowEditTool_, tool); }

void TNodeEditor::RegisterCursors() {
  for (const char* name : {"NOSELECT", "POINTOLD", "NODEOLD", "LINESELECT", "POINTSELECTED", "NODESELECTED",
                           "LINESELECTED", "POINTOLDMOVE", "NODEOLDMOVE", "SNAP_LPOINT", "SNAP_LBODY", "POINTNEW",
                           "POINTDELETE", "SELECTVAR"})
    SetNextCursorName(name);
}

bool TNodeEditor::ModelPoint(int32_t px, int32_t py, double& x, double& y) const {
  return PageToModel(GetDevice(), px, py, x, y);
}

// Converted from pixels at every call, so the pick distance on the screen stays the same when the
// scale of the map changes.
double TNodeEditor::Tolerance() const { return PixelsToModel(GetDevice(), PixelTolerance); }

// ---------------------------------------------------------------------------
// Preparation

bool TNodeEditor::BuildTree(ElementRef<TRectEntityQTree>& slot, const char* name, TEntity* input) {
  // ProcessMessages below can run handlers that destroy this editor. The handle is taken
  // beforehand, and a false result also tells the caller that no member may be touched any more.
  const int32_t self = HandleOf(this);
  if (!BuildEditorIndex(this, slot, name, input)) return false;
  // A network of a million nodes takes its time: the window stays alive.
  MessagePump().ProcessMessages();
  return ElementByHandle(self) == this;
}

void TNodeEditor::PrepareLayers() {
  const int32_t self = HandleOf(this);
  FreeIndexes();
  if (!AuxProjectsName.empty()) {
    projects_ = RunLevelScript(AuxProjectsName);
    if (ElementByHandle(self) != this || !projects_.get()) return;
  }
  // A temporary container joins the lines of both layers, so that one network is built over them.
  // It must be emptied before it goes, from the last child to the first so that the remaining
  // positions stay valid.
  Owned<TRectEntity> lines(new TRectEntity());
  // Only lets go of the lines: they stay in their layers.
  auto release = [&lines] {
    if (TRectEntity* l = lines.get())
      for (int i = l->GetCount(); i-- > 0;) l->DeleteElement(i);
  };
  if (!TLineNetwork::AddLayerLines(LevelName, lines.get()) || ElementByHandle(self) != this) {
    release();
    return;
  }
  // The layer itself is kept besides its lines, because ApplyMove needs it to find the project to
  // report as modified.
  level_ = RunLevelScript(LevelName);
  if (!Level1Name.empty()) {
    TLineNetwork::AddLayerLines(Level1Name, lines.get());
    if (ElementByHandle(self) != this) return;
    level1_ = RunLevelScript(Level1Name);
  }
  const bool built = network_.Build(this, lines.get(), "Node QT", "Line QT", "Příprava vrstev...");
  release();
  if (!built || ElementByHandle(self) != this) return;
  PrepareSnapping();
}

void TNodeEditor::PrepareSnapping() {
  TPointLineSnapTool* snap = GetSnapTool();
  // Snapping is optional: without a layer name or a tool the editor works on, and MoveTo follows
  // the bare mouse point.
  if (SnapLevelName.empty() || !snap) return;
  const int32_t self = HandleOf(this);
  StartProgress("Příprava chňapáků...", 0, 0);
  Owned<TRectEntity> lines(new TRectEntity());
  if (TEntity* layer = RunLevelScript(SnapLevelName)) {
    if (ElementByHandle(self) != this) return;
    // The layer can vanish while messages are pumped for the progress text, so it is looked up by
    // its handle again before its lines are extracted.
    const int32_t layerHandle = HandleOf(layer);
    ProgressText("Hledání linií v " + layer->GetName());
    MessagePump().ProcessMessages();
    if (ElementByHandle(self) != this) return;
    if (ElementByHandle(layerHandle) == layer) {
      Owned<TLineExtractor> extract(new TLineExtractor());
      extract->SetInput(layer);
      extract->SetOutput(lines.get());
      extract->DoIt();
    }
  }
  if (lines->GetCount() > 0) {
    ProgressText("chňapáci lezou na strom");
    MessagePump().ProcessMessages();
    if (ElementByHandle(self) != this) return;
    if (BuildTree(snapTree_, "SNAP QT", lines.get())) {
      if (TPointLineSnapTool* s = GetSnapTool()) s->SetFrameQT(snapTree_.get());
    }
    if (ElementByHandle(self) != this) return;
  }
  for (int i = lines->GetCount(); i-- > 0;) lines->DeleteElement(i);
  EndProgress();
}

void TNodeEditor::FreeIndexes() { network_.Free(this); }

void TNodeEditor::Activate() {
  const int32_t self = HandleOf(this);
  {
    // PrepareLayers pumps messages, so mouse events can reach the editor before the network is
    // complete. The mouse handlers do nothing in state 0, and the ready state is entered only at
    // the end of this block.
    EditStep step(*this, 0);
    SetHighActivity(true);
    // The indexes are built only on the way from inactive to active; a repeated activation keeps
    // them and just drops the selection below.
    if (!GetActive()) PrepareLayers();
    if (ElementByHandle(self) != this) return;
    GetPointFinder()->SetBusy(false);
    // Zero counts as unset and becomes grey, so black cannot be chosen as the marker colour.
    if (Color == 0) Color = static_cast<int32_t>(kNodeDefaultColor);
    TGraphicEditor::Activate();
    if (ElementByHandle(self) != this) return;
    step.Leave(kReady);
  }
  SetHighActivity(false);
  // Activated again while active, the editor starts with no selection.
  if (drawn_) DrawEdited();
  ClearSelection();
}

void TNodeEditor::Deactivate() {
  const int32_t self = HandleOf(this);
  TGraphicEditor::Deactivate();
  if (ElementByHandle(self) != this) return;
  // The markers come off while the selection still holds what was drawn; once it is cleared there
  // would be nothing to draw over them. The indexes go last.
  if (drawn_) DrawEdited();
  ClearSelection();
  EditState = kReady;
  FreeIndexes();
}

void TNodeEditor::Destroying() {
  selNodes_.clear();
  selLines_.clear();
  TGraphicEditor::Destroying();
}

// ---------------------------------------------------------------------------
// Picking

bool TNodeEditor::MayEdit(TPolyLineElement* line) {
  // Without a tool or a line editing is allowed. The one tool serves all lines, so its input is
  // set anew and its result read straight after the run.
  TBooleanTool* tool = GetAllowEditTool();
  if (!tool || !line) return true;
  tool->SetInput(line);
  tool->DoIt();
  return tool->Result;
}

// Moving a node drags the ends of all lines that meet in it, so a single refused line refuses the
// whole node.
bool TNodeEditor::MayEditNode(TNode* node) {
  if (!GetAllowEditTool()) return true;
  for (TElement* e : node->Children())
    if (auto* b = e->As<TNodeBranch>(); b && !MayEdit(b->GetLine())) return false;
  return true;
}

void TNodeEditor::HitTest() {
  hit_ = Hit{};
  TFindRectEntityInQTreeByXY* finder = GetPointFinder();
  if (finder->GetBusy()) return;
  const double tol = Tolerance();
  bool refused = false;
  // Nodes win over lines, since a line also passes through its end nodes. With Ctrl held nodes are
  // left out, because only vertices and segments of lines can be deleted or split.
  TNode* node = ctrl_ ? nullptr : network_.PickNode(finder, x_, y_, tol);
  if (node) {
    if (!MayEditNode(node)) refused = true;
    else {
      hit_.kind = kHitNode;
      hit_.node = node;
      hit_.selected = IsSelected(node);
    }
  } else if (TPolyLineElement* line = network_.PickLine(finder, x_, y_, tol)) {
    if (!MayEdit(line)) refused = true;
    else {
      hit_.line = line;
      const int n = line->GetCoordsCount();
      hit_.index = NearestInnerVertex(line, x_, y_, tol);
      if (hit_.index >= 0) {
        hit_.kind = kHitVertex;
        hit_.selected = IsSelected(line, hit_.index);
      }
      if (ctrl_) {
        // A selected vertex is not offered for deletion, so CtrlEdit does not have to remove an
        // entry from the selection, only to renumber the others.
        if (hit_.kind == kHitVertex && hit_.selected) {
          hit_ = Hit{};
        } else if (hit_.kind != kHitVertex && n >= 2) {
          for (int i = 0; i + 1 < n; ++i) {
            bool inSegment = false;
            double fx = 0, fy = 0, d = 0;
            GeoMath::PointSegmentDistance(x_, y_, line->GetCoordX(i), line->GetCoordY(i), line->GetCoordX(i + 1),
                                          line->GetCoordY(i + 1), inSegment, fx, fy, d);
            if (inSegment && d < tol) {
              hit_.kind = kHitSegment;
              // The index is the place the new vertex will take. A foot between vertices 2 and 3
              // gives i = 2 and index 3, so the old vertex 3 becomes number 4.
              hit_.index = i + 1;
              hit_.footX = fx;
              hit_.footY = fy;
              break;
            }
          }
        }
      }
      // The line was noted before it was known whether anything on it can be grabbed; a line
      // merely passing near the mouse leaves an empty hit.
      if (hit_.kind == kHitNone) hit_ = Hit{};
    }
  }
  if (refused) {
    hit_ = Hit{};
    SetCursorIndex(kSelectVar);
    return;
  }
  ChooseCursor();
}

void TNodeEditor::ChooseCursor() {
  int32_t cursor = kNodeNoSelect;
  if (ctrl_) {
    cursor = hit_.kind == kHitVertex ? kPointDelete : hit_.kind == kHitSegment ? kPointNew : kNodeNoSelect;
  } else {
    // The base picks the point or node variant and an offset picks its look: 3 for already
    // selected, 6 for ready to move. A node under the mouse with no selection and no Shift gives 2
    // + 6 = 8, NODEOLDMOVE. When something else is selected, a plain click on an unselected point
    // does nothing, and the cursor shows that.
    const int32_t base = hit_.kind == kHitNode ? kNodeOld : hit_.kind == kHitVertex ? kPointOld : 0;
    if (base > 0) {
      if (!shift_) cursor = !hasSelection_ || hit_.selected ? base + 6 : kNodeNoSelect;
      else cursor = hit_.selected ? base + 3 : base;
    }
  }
  cursor_ = cursor;
  SetCursorIndex(cursor);
}

// ---------------------------------------------------------------------------
// Selection

bool TNodeEditor::IsSelected(const TNode* node) const { return selNodeHandles_.contains(HandleOfConst(node)); }

bool TNodeEditor::IsSelected(const TPolyLineElement* line, int32_t index) const {
  auto it = selLineAt_.find(HandleOfConst(line));
  if (it == selLineAt_.end()) return false;
  const std::vector<int32_t>& list = selLines_[it->second].indexes;
  return std::binary_search(list.begin(), list.end(), index);
}

// The map leads from a line's handle to its position in selLines_; entries are only appended and
// both are cleared together, so positions stay valid. Vertex numbers are kept ascending without
// duplicates, which the binary search, BuildPreview and ApplyMove rely on: adding 3 to {2, 5}
// gives {2, 3, 5}, adding 5 again changes nothing.
void TNodeEditor::SelectVertex(TPolyLineElement* line, int32_t index) {
  if (!line) return;
  const int32_t h = HandleOf(line);
  auto [it, added] = selLineAt_.try_emplace(h, selLines_.size());
  if (added) selLines_.push_back({ElementRef<TPolyLineElement>(line), {}});
  std::vector<int32_t>& list = selLines_[it->second].indexes;
  auto at = std::lower_bound(list.begin(), list.end(), index);
  if (at == list.end() || *at != index) list.insert(at, index);
  hasSelection_ = true;
}

void TNodeEditor::SelectNode(TNode* node) {
  if (!node) return;
  if (selNodeHandles_.insert(HandleOf(node)).second) selNodes_.emplace_back(node);
  // The line ends at the node are selected as vertices too, so that ApplyMove and the preview
  // carry the lines along with the node.
  for (TElement* e : node->Children())
    if (auto* b = e->As<TNodeBranch>(); b && b->GetLine()) SelectVertex(b->GetLine(), EndIndex(b));
  hasSelection_ = true;
}

void TNodeEditor::ClearSelection() {
  selNodes_.clear();
  selNodeHandles_.clear();
  selLines_.clear();
  selLineAt_.clear();
  preview_.clear();
  hasSelection_ = false;
}

std::vector<TNode*> TNodeEditor::SelectedNodes() const {
  std::vector<TNode*> out;
  for (const ElementRef<TNode>& n : selNodes_)
    if (TNode* node = n.get()) out.push_back(node);
  return out;
}

std::vector<int32_t> TNodeEditor::SelectedVertices(const TPolyLineElement* line) const {
  auto it = selLineAt_.find(HandleOfConst(line));
  return it == selLineAt_.end() ? std::vector<int32_t>{} : selLines_[it->second].indexes;
}

std::vector<TPolyLineElement*> TNodeEditor::SelectedLines() const {
  std::vector<TPolyLineElement*> out;
  for (const LineSelection& s : selLines_)
    if (TPolyLineElement* line = s.line.get()) out.push_back(line);
  return out;
}

// ---------------------------------------------------------------------------
// Moving

void TNodeEditor::PickUp() {
  if (hit_.kind == kHitNode) {
    TNode* node = hit_.node.get();
    if (!node) return;
    // The anchor is the grabbed point's own position, not the mouse's. The shift is measured from
    // it, so this point lands exactly on the mouse or the snapped position and the rest of the
    // selection keeps its distance to it.
    anchorX_ = node->GetNodeX();
    anchorY_ = node->GetNodeY();
  } else {
    TPolyLineElement* line = hit_.line.get();
    if (!line) return;
    anchorX_ = line->GetCoordX(hit_.index);
    anchorY_ = line->GetCoordY(hit_.index);
  }
  dx_ = dy_ = 0;
  changedSet_ = false;
  BuildPreview();
  // The region to redraw starts with the old positions of the moved points and their fixed
  // neighbours; ApplyMove adds the moved lines, so the old picture is covered as well as the new
  // one.
  for (const auto& piece : preview_)
    for (const PreviewPoint& p : piece) ExtendBox(changed_, changedSet_, p.x, p.y, p.x, p.y);
  EditState = kMoving;
}

// Cuts each line into pieces of consecutive selected vertices with one fixed neighbour at either
// side. On a line with vertices 0 to 5, selecting 2 and 3 gives one piece 1, 2, 3, 4 where only 2
// and 3 move; selecting 1 and 3 gives two pieces, 0, 1, 2 and 2, 3, 4.
void TNodeEditor::BuildPreview() {
  preview_.clear();
  for (const LineSelection& s : selLines_) {
    TPolyLineElement* line = s.line.get();
    if (!line || s.indexes.empty()) continue;
    const int32_t last = line->GetCoordsCount() - 1;
    auto point = [line](int32_t i, bool moving) {
      return PreviewPoint{line->GetCoordX(i), line->GetCoordY(i), moving};
    };
    std::vector<PreviewPoint> piece;
    for (size_t k = 0; k < s.indexes.size(); ++k) {
      const int32_t f = s.indexes[k];
      if (f > last) break;
      if (piece.empty() && f > 0) piece.push_back(point(f - 1, false));
      piece.push_back(point(f, true));
      const bool nextAdjacent = k + 1 < s.indexes.size() && s.indexes[k + 1] == f + 1;
      if (!nextAdjacent) {
        if (f < last) piece.push_back(point(f + 1, false));
        preview_.push_back(std::move(piece));
        piece.clear();
      }
    }
    // A run is still open here when the loop stopped at a number beyond the last vertex.
    if (!piece.empty()) preview_.push_back(std::move(piece));
  }
}

void TNodeEditor::MoveTo(double x, double y) {
  if (TPointLineSnapTool* s = GetSnapTool();
      s && s->SnapToLine && (s->SnapToLinePoint || s->SnapToLineBody)) {
    s->X = x;
    s->Y = y;
    s->SnapDistance = Tolerance();
    s->DoIt();
    if (s->Snapped) {
      x = s->SnapX;
      y = s->SnapY;
      SetCursorIndex(s->SnapStatus == 1 ? kSnapLinePoint : kSnapLineBody);
    } else {
      // Away from any snap target the cursor chosen at the last hit test returns.
      SetCursorIndex(cursor_);
    }
  }
  // The old preview must be drawn over with the old shift, so dx_ and dy_ change only between the
  // two calls.
  if (drawn_) DrawEdited();
  dx_ = x - anchorX_;
  dy_ = y - anchorY_;
  DrawEdited();
}

void TNodeEditor::ApplyMove() {
  for (size_t i = selNodes_.size(); i-- > 0;)
    if (TNode* node = selNodes_[i].get()) network_.MoveNode(node, node->GetNodeX() + dx_, node->GetNodeY() + dy_);
  std::vector<TPolyLineElement*> moved;
  for (const LineSelection& s : selLines_) {
    TPolyLineElement* line = s.line.get();
    if (!line) continue;
    const int32_t n = line->GetCoordsCount();
    for (int32_t i : s.indexes) {
      // The numbers are ascending, so the first one past the end means that the rest are too.
      if (i >= n) break;
      line->SetCoordX(i, line->GetCoordX(i) + dx_);
      line->SetCoordY(i, line->GetCoordY(i) + dy_);
    }
    moved.push_back(line);
  }
  // Only after all coordinates are shifted is the network told, then the line's box is read, and
  // the area labels come last because they are worked out from the updated network.
  for (TPolyLineElement* line : moved) {
    network_.LineChanged(line);
    ExtendBox(changed_, changedSet_, line->GetMinX(), line->GetMinY(), line->GetMaxX(), line->GetMaxY());
  }
  PlaceAreaLabels(moved, {&network_});
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, ProjectOf(projects_.get(), level_.get()));
  if (changedSet_) AnnounceRegion(this, changed_);
}

void TNodeEditor::CtrlEdit() {
  TPolyLineElement* line = hit_.line.get();
  if (!line) return;
  const int32_t self = HandleOf(this);
  if (drawn_) DrawEdited();
  if (hit_.kind == kHitVertex) {
    line->DeleteCoord(hit_.index);
  } else {
    line->InsertXY(hit_.index, hit_.footX, hit_.footY);
  }
  // The line's vertex numbers changed: what was selected on it is no more.
  if (auto it = selLineAt_.find(HandleOf(line)); it != selLineAt_.end()) {
    std::vector<int32_t>& list = selLines_[it->second].indexes;
    // The selection on the line survives by renumbering. With 2 and 5 selected, deleting vertex 3
    // leaves 2 and 4, while inserting at 3 gives 2 and 6.
    for (int32_t& i : list)
      if (i >= hit_.index) i += hit_.kind == kHitVertex ? -1 : 1;
  }
  // As after a move: the box, the label point, the index and the areas.
  network_.LineChanged(line);
  PlaceAreaLabels({line}, {&network_});
  // The noted index no longer fits the line, so a second click without a mouse move must find
  // nothing to edit.
  hit_ = Hit{};
  DrawEdited();
  PostToOwners(this, MessageCode::RedrawRegion, line);
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
  if (ElementByHandle(self) != this) return;
  MessagePump().ProcessMessages();
}

// Serves both as cancel and as the end of a finished move. The markers are taken off while the
// state is still the one they were drawn in, because DrawEdited draws different things when
// moving.
void TNodeEditor::Drop() {
  if (drawn_) DrawEdited();
  ClearSelection();
  EditState = kReady;
  cursor_ = kNodeNoSelect;
  SetCursorIndex(kNodeNoSelect);
}

// ---------------------------------------------------------------------------
// Band

void TNodeEditor::DrawBand() {
  TDevice* d = GetDevice();
  if (!d) return;
  {
    TOverlayDrawing drawing(this, kBandColor, 1);
    drawing.SetBrush(kBandColor, TBrushStyle::bsClear);
    d->MoveToDev(band_[0], band_[1]);
    d->LineToDev(band_[2], band_[1]);
    d->LineToDev(band_[2], band_[3]);
    d->LineToDev(band_[0], band_[3]);
    d->LineToDev(band_[0], band_[1]);
  }
  // Works in device pixels and toggles: a second call with the same corners removes the band.
  // Without a device the flag stays as it was.
  bandShown_ = !bandShown_;
}

void TNodeEditor::BandSelect(double minX, double minY, double maxX, double maxY) {
  bool warned = false;
  // The warning appears at most once per band, however many elements are refused; refused ones are
  // skipped and the others are still selected.
  auto refuse = [&] {
    if (warned || VarningText.empty()) return;
    warned = true;
    Report(VarningText, MsgKind::Warning);
  };
  if (TRectEntityQTree* tree = network_.NodeTree()) {
    std::vector<TElement*> found;
    tree->ElementsInWindow(minX, minY, maxX, maxY, 0, found);
    for (TElement* e : found) {
      auto* node = e->As<TNode>();
      if (!node || IsSelected(node)) continue;
      const double x = node->GetNodeX(), y = node->GetNodeY();
      // The position itself is tested against the band, so a node that the tree returns from
      // outside it is not taken.
      if (x < minX || x > maxX || y < minY || y > maxY) continue;
      if (!MayEditNode(node)) {
        refuse();
        continue;
      }
      SelectNode(node);
    }
  }
  if (TRectEntityQTree* tree = network_.LineTree()) {
    std::vector<TElement*> found;
    tree->ElementsInWindow(minX, minY, maxX, maxY, 0, found);
    for (TElement* e : found) {
      TPolyLineElement* line = NetworkLineOf(e);
      if (!line) continue;
      const int n = line->GetCoordsCount();
      if (n <= 2) continue;
      std::vector<int32_t> inside;
      // The first and last vertex are left out, since line ends are selected through their nodes.
      // A line of two points therefore has nothing to offer here.
      for (int i = 1; i <= n - 2; ++i) {
        const double x = line->GetCoordX(i), y = line->GetCoordY(i);
        if (minX <= x && x <= maxX && minY <= y && y <= maxY) inside.push_back(i);
      }
      if (inside.empty()) continue;
      if (!MayEdit(line)) {
        refuse();
        continue;
      }
      for (int32_t i : inside) SelectVertex(line, i);
    }
  }
}

// ---------------------------------------------------------------------------
// Drawing

void TNodeEditor::DrawEdited() {
  // The flag flips with each call, even without a device: the first call shows the markers, the
  // next one takes them off. Both must see the same selection, state and shift.
  drawn_ = !drawn_;
  TOverlayDrawing drawing(this, static_cast<TColor>(Color), 1);
  TDevice* d = drawing.Device();
  if (!d) return;
  drawing.SetBrush(static_cast<TColor>(Color), TBrushStyle::bsSolid);
  if (EditState == kMoving) {
    for (const auto& piece : preview_) {
      for (size_t i = 0; i < piece.size(); ++i) {
        const PreviewPoint& p = piece[i];
        const double x = p.x + (p.moving ? dx_ : 0), y = p.y + (p.moving ? dy_ : 0);
        if (i == 0) d->MoveTo(x, y);
        else d->LineTo(x, y);
      }
    }
    return;
  }
  std::vector<TPointRec> centers;
  for (const ElementRef<TNode>& n : selNodes_)
    if (TNode* node = n.get()) centers.push_back({node->GetNodeX(), node->GetNodeY()});
  drawing.Squares(centers, kNodeMarkerSize);
  centers.clear();
  for (const LineSelection& s : selLines_) {
    TPolyLineElement* line = s.line.get();
    if (!line) continue;
    const int32_t last = line->GetCoordsCount() - 1;
    for (int32_t i : s.indexes)
      if (i > 0 && i < last) centers.push_back({line->GetCoordX(i), line->GetCoordY(i)});
  }
  drawing.Squares(centers, kNodeVertexMarker);
}

// ---------------------------------------------------------------------------
// Events

void TNodeEditor::OnMouseMove(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || !GetActive() || EditState == 0) return;
  // The keys are noted only here, together with the hit test that depends on them, so the button
  // handler acts on the same Shift and Ctrl state that hit_ was found with.
  shift_ = (e->Shift & ssShift) != 0;
  ctrl_ = (e->Shift & ssCtrl) != 0;
  if (!ModelPoint(e->X, e->Y, x_, y_)) return;
  if (EditState == kReady) HitTest();
  else if (EditState == kMoving) MoveTo(x_, y_);
}

void TNodeEditor::OnMouseDown(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || EditState != kReady) return;
  bandOn_ = false;
  band_[0] = band_[2] = e->X;
  band_[1] = band_[3] = e->Y;
}

void TNodeEditor::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || !GetActive()) return;
  const int32_t self = HandleOf(this);
  if (EditState == kMoving) {
    // The left button puts the selection down at its present shift; any other button skips
    // ApplyMove and so leaves the coordinates unchanged.
    if (e->Button == 0) {
      if (drawn_) DrawEdited();
      ApplyMove();
      if (ElementByHandle(self) != this) return;
    }
    Drop();
    return;
  }
  if (EditState != kReady) return;
  if (e->Button == 1) {
    if (hit_.kind == kHitNone) Drop();
    return;
  }
  if (ctrl_) {
    if (hit_.kind == kHitVertex || hit_.kind == kHitSegment) CtrlEdit();
    return;
  }
  if (hit_.kind == kHitNone) return;
  if (shift_) {
    if (hit_.selected) return;
    if (drawn_) DrawEdited();
    if (hit_.kind == kHitNode) SelectNode(hit_.node.get());
    else SelectVertex(hit_.line.get(), hit_.index);
    hit_.selected = true;
    DrawEdited();
    return;
  }
  if (hasSelection_ && !hit_.selected) return;
  if (drawn_) DrawEdited();
  // A click on an unselected point with no selection selects it and picks it up at once; a click
  // on a selected one picks up the whole selection.
  if (!hasSelection_) {
    if (hit_.kind == kHitNode) SelectNode(hit_.node.get());
    else SelectVertex(hit_.line.get(), hit_.index);
  }
  PickUp();
  DrawEdited();
}

void TNodeEditor::OnKeyDown(TFenraMessage*& msg, bool& handled) {
  auto* k = msg ? msg->As<TFenraKeyEvent>() : nullptr;
  handled = false;
  if (!k || !GetActive()) return;
  if (k->Key == vk::Escape && (EditState == kReady || EditState == kMoving)) {
    handled = true;
    Drop();
    return;
  }
  // During a move Shift switches snapping to line bodies and Space snapping to lines altogether.
  // The settings are changed on the tool itself, so they last beyond this move, and they take
  // effect at the next mouse move.
  TPointLineSnapTool* s = GetSnapTool();
  if (EditState != kMoving || !s) return;
  if (k->Key == vk::Shift) {
    handled = true;
    s->SnapToLineBody = !s->SnapToLineBody;
  } else if (k->Key == vk::Space) {
    handled = true;
    s->SnapToLine = !s->SnapToLine;
  }
}

void TNodeEditor::OnStartDrag(TFenraMessage*&, bool& handled) {
  handled = true;
  if (EditState != kReady || !GetActive()) return;
  bandOn_ = true;
  // The band starts two pixels wide and high so that it is visible before the first drag message:
  // pressed at 40, 60 it reaches to 42, 62.
  band_[2] = band_[0] + 2;
  band_[3] = band_[1] + 2;
  DrawBand();
}

void TNodeEditor::OnDragOver(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || !bandOn_) return;
  if (bandShown_) DrawBand();
  band_[2] = e->X;
  band_[3] = e->Y;
  DrawBand();
}

void TNodeEditor::OnEndDrag(TFenraMessage*&, bool& handled) {
  handled = true;
  if (!bandOn_) return;
  bandOn_ = false;
  if (bandShown_) DrawBand();
  // The old markers go before BandSelect adds to the selection; otherwise the next toggle would
  // draw the new ones and erase the old.
  if (drawn_) DrawEdited();
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // A band drawn in any direction selects: its corners are put in order.
  if (ModelPoint(band_[0], band_[1], x1, y1) && ModelPoint(band_[2], band_[3], x2, y2))
    BandSelect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
  DrawEdited();
}

void TNodeEditor::OnReView(TFenraMessage*&, bool& handled) {
  handled = true;
  // The picture was drawn anew: the markers are gone from it.
  drawn_ = false;
  bandShown_ = false;
  if (GetActive() && EditState != 0) DrawEdited();
}

void RegisterNodeEditorModule() { RegisterElementClass(TNodeEditor::StaticClass()); }

}  // namespace sulka
