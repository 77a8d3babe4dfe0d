/*
 * Fits a stretch of one border line to the course of another, from four picks made with the mouse.
 * Activation builds a line network for each border; mouse moves look for a node or vertex that
 * suits the current step, and a click records it. Picks 0 and 2 lie on the border picked first,
 * picks 1 and 3 on the other, and pairLines_ holds the line joining each such pair. A fifth click
 * runs Zip, which changes the first line and leaves the second as it is. Markers are drawn by
 * toggling, so they must be taken away before the picks or coordinates behind them change.
 */
#include "editing/editors/borderzip.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "editing/editors/levelscript.h"
#include "editing/editors/mouseof.h"
#include "editing/editors/overlay.h"
#include "geometry/projection.h"
#include "geometry/spatial/nodes.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "ui/inputevents.h"

namespace sulka {

namespace {

constexpr TColor kZipDefaultColor = 0xC0C0C0;
// Nodes get the larger square, which tells them from vertices on the map.
constexpr double kNodeMarker = 7;
constexpr double kVertexMarker = 5;
// How far beyond its pick a numeral stands, in pixels.
constexpr double kNumeralOffset = 25;
constexpr const char* kLineError = "Select Error: Line";
constexpr const char* kPointError = "Select Error: Point";

}  // namespace

SULKA_DEFINE_CLASS(TLineBorderZip, "t_LineBorderZip") {
  using C = TLineBorderZip;
  // The layer names are plain fields, so a new name takes effect when PrepareLayers next runs;
  // PixelTolerance is read anew at each hit test.
  b.String<&C::LevelName, &C::LevelName>("LevelName");
  b.String<&C::LevelpName, &C::LevelpName>("LevelpName");
  b.String<&C::Level1Name, &C::Level1Name>("Level1Name");
  b.String<&C::Level1pName, &C::Level1pName>("Level1pName");
  b.Integer<&C::PixelTolerance, &C::PixelTolerance>("PixelTolerance");
  b.String<&C::AuxProjectsName, &C::AuxProjectsName>("AuxProjectsName");
}

void TLineBorderZip::RegisterCursors() {
  // HitTest reaches the numbered cursors by adding the step to the first of a run, so the four
  // POINTOLD and the four NODEOLD names must each stay together and in order.
  for (const char* name : {"NOSELECT", "POINTOLD1", "POINTOLD2", "POINTOLD3", "POINTOLD4", "NODEOLD1", "NODEOLD2",
                           "NODEOLD3", "NODEOLD4", "POINTNOSELECT", "NODENOSELECT", "OK"})
    SetNextCursorName(name);
}

bool TLineBorderZip::ModelPoint(int32_t px, int32_t py, double& x, double& y) const {
  return PageToModel(GetDevice(), px, py, x, y);
}

// Kept in pixels and converted at each use, so the catching distance on the screen does not depend
// on the scale.
double TLineBorderZip::Tolerance() const { return PixelsToModel(GetDevice(), PixelTolerance); }

// ---------------------------------------------------------------------------
// Preparation

bool TLineBorderZip::PrepareBorder(TLineNetwork& network, const std::string& main, const std::string& further,
                                   const char* nodeTree, const char* lineTree, const char* progress, bool& built) {
  // The result tells whether the editor still exists, while built tells whether there is a
  // network. The handle is compared after the outside calls because members may be touched only
  // while the editor lives.
  const int32_t self = HandleOf(this);
  built = false;
  Owned<TRectEntity> lines(new TRectEntity());
  // Only lets go of the lines: they stay in their layers.
  auto release = [&lines] {
    // Counting down keeps the remaining indexes valid while elements are taken out.
    if (TRectEntity* l = lines.get())
      for (int i = l->GetCount(); i-- > 0;) l->DeleteElement(i);
  };
  const bool found = !main.empty() && TLineNetwork::AddLayerLines(main, lines.get());
  if (found && ElementByHandle(self) == this && !further.empty()) TLineNetwork::AddLayerLines(further, lines.get());
  if (found && ElementByHandle(self) == this)
    built = network.Build(this, lines.get(), nodeTree, lineTree, progress);
  release();
  return ElementByHandle(self) == this;
}

void TLineBorderZip::PrepareLayers() {
  const int32_t self = HandleOf(this);
  FreeIndexes();
  projects_ = nullptr;
  if (!AuxProjectsName.empty()) {
    projects_ = RunLevelScript(AuxProjectsName);
    // A project script that was given but yields nothing ends the preparation, and both networks
    // stay empty.
    if (ElementByHandle(self) != this || !projects_.get()) return;
  }
  bool built = false;
  if (!PrepareBorder(borders_[0], LevelName, LevelpName, "Node QT", "Line QT", "Příprava vrstev 1...", built))
    return;
  // Without the first border there is nothing to fit to the second.
  if (!built) return;
  PrepareBorder(borders_[1], Level1Name, Level1pName, "Node1 QT", "Line1 QT", "Příprava vrstev 2...", built);
}

void TLineBorderZip::FreeIndexes() {
  for (TLineNetwork& n : borders_) n.Free(this);
}

void TLineBorderZip::Activate() {
  const int32_t self = HandleOf(this);
  {
    EditStep step(*this, 0);
    SetHighActivity(true);
    // The old markers go first, while the picks that tell where they were drawn are still there.
    if (drawn_) DrawEdited();
    // An editor that is already active keeps its networks; a repeated activation just resets the
    // picks.
    if (!GetActive()) PrepareLayers();
    if (ElementByHandle(self) != this) return;
    for (Pick& p : picks_) p = Pick{};
    for (auto& l : pairLines_) l = nullptr;
    hit_ = Hit{};
    step_ = 1;
    // HitTest gives up while the finder is busy, so a flag left set would block picking.
    GetPointFinder()->SetBusy(false);
    if (Color == 0) Color = static_cast<int32_t>(kZipDefaultColor);
    TGraphicEditor::Activate();
    if (ElementByHandle(self) != this) return;
    // The mouse handlers ignore events in other states than kReady, so this waits until the
    // networks and the picks are in order.
    step.Leave(kReady);
  }
  SetHighActivity(false);
}

void TLineBorderZip::Deactivate() {
  const int32_t self = HandleOf(this);
  TGraphicEditor::Deactivate();
  if (ElementByHandle(self) != this) return;
  // This must precede FreeIndexes, because the markers of node picks are drawn from the nodes of
  // the networks.
  if (drawn_) DrawEdited();
  FreeIndexes();
}

void TLineBorderZip::Destroying() {
  hit_ = Hit{};
  TGraphicEditor::Destroying();
}

// ---------------------------------------------------------------------------
// Picking

bool TLineBorderZip::HitNodeOf(int border) {
  TNode* node = borders_[border].PickNode(GetPointFinder(), x_, y_, Tolerance());
  if (!node) return false;
  hit_.kind = kHitNode;
  hit_.border = border;
  hit_.node = node;
  return true;
}

bool TLineBorderZip::HitVertexOf(int border) {
  const double tol = Tolerance();
  TPolyLineElement* line = borders_[border].PickLine(GetPointFinder(), x_, y_, tol);
  const int32_t index = NearestInnerVertex(line, x_, y_, tol);
  // On failure hit_ is left alone, which lets HitTest go on to the next candidate in its chain of
  // tests.
  if (index < 0) return false;
  hit_.kind = kHitVertex;
  hit_.border = border;
  hit_.line = line;
  hit_.index = index;
  return true;
}

bool TLineBorderZip::Connected(const Pick& earlier, TPolyLineElement* earlierLine) {
  // Decides whether the hit lies on one line with the earlier pick of the same border. For two
  // nodes it also stores the linking line in hit_.line, where Record finds it; in the other cases
  // the line is known from the vertex pick.
  TNode* before = earlier.node.get();
  if (hit_.kind == kHitNode) {
    TNode* node = hit_.node.get();
    if (!node) return false;
    if (!before) return earlierLine && node->FindBranchByLine(earlierLine);
    // The lines from the node whose other end is the earlier node; the
    // shortest of them links the two.
    TPolyLineElement* best = nullptr;
    double bestLength = 0;
    for (TElement* e : node->Children()) {
      auto* b = e->As<TNodeBranch>();
      TPolyLineElement* line = b ? b->GetLine() : nullptr;
      // The earlier node must hold the opposite end: if the line begins at this node, it has to
      // end at the earlier one.
      if (!line || !before->FindBranch(line, !b->LineBegin)) continue;
      const double length = line->GetLength();
      if (!best || length < bestLength) {
        best = line;
        bestLength = length;
      }
    }
    hit_.line = best;
    return best != nullptr;
  }
  TPolyLineElement* line = hit_.line.get();
  if (!line) return false;
  if (before) return before->FindBranchByLine(line) != nullptr;
  // Two vertices must share the line and differ in index, otherwise there is no stretch between
  // them.
  return line == earlierLine && hit_.index != earlier.index;
}

void TLineBorderZip::HitTest() {
  // Cleared before any early exit, so that a click after a failed test finds kHitNone and records
  // nothing.
  hit_ = Hit{};
  if (GetPointFinder()->GetBusy()) return;
  const int second = 1 - first_;
  int32_t cursor = kNoSelect;
  switch (step_) {
    case 1:
      // Nodes of both borders are tried before vertices of either, so a node within reach wins
      // over a vertex that may be nearer. Whichever border answers becomes the first one when the
      // pick is recorded.
      if (HitNodeOf(0) || HitNodeOf(1) || HitVertexOf(0) || HitVertexOf(1))
        cursor = hit_.kind == kHitNode ? kNodeOld1 : kPointOld1;
      break;
    case 2:
      if (HitNodeOf(second) || HitVertexOf(second)) cursor = hit_.kind == kHitNode ? kNodeOld1 + 1 : kPointOld1 + 1;
      break;
    case 3:
    case 4: {
      // The third pick goes back to the first border and the fourth to the second, so pair becomes
      // 0 or 1 and names the earlier pick to connect with.
      const int border = step_ == 3 ? first_ : second;
      if (!HitNodeOf(border) && !HitVertexOf(border)) break;
      const int pair = step_ - 3;
      if (Connected(picks_[pair], pairLines_[pair].get())) {
        // At step 3 a node gives kNodeOld1 + 2, the third cursor of its run.
        cursor = (hit_.kind == kHitNode ? kNodeOld1 : kPointOld1) + step_ - 1;
      } else {
        cursor = hit_.kind == kHitNode ? kNodeNoSelect : kPointNoSelect;
        // A hit that is not connected is dropped, so the cursor shows the refusal and a click has
        // no effect.
        hit_ = Hit{};
      }
      break;
    }
    // At step 5 all picks are made, and the next click confirms them wherever the mouse is.
    default: cursor = kOk; break;
  }
  cursor_ = cursor;
  SetCursorIndex(cursor);
}

void TLineBorderZip::Record() {
  // Takes the old markers away before the picks change; the call at the end draws them with the
  // new one.
  if (drawn_) DrawEdited();
  Pick& pick = picks_[step_ - 1];
  pick = Pick{};
  pick.made = true;
  if (hit_.kind == kHitNode) pick.node = hit_.node.get();
  else pick.index = hit_.index;
  switch (step_) {
    case 1:
      first_ = hit_.border;
      // A node may end several lines, so after a node pick the line stays open until the third
      // pick settles it. The second border does the same with its fourth pick.
      if (hit_.kind == kHitVertex) pairLines_[0] = hit_.line.get();
      break;
    case 2:
      if (hit_.kind == kHitVertex) pairLines_[1] = hit_.line.get();
      break;
    default: {
      const int pair = step_ - 3;
      // A node linked to an earlier node brings the shortest linking line;
      // a node linked to an earlier vertex keeps that vertex's line.
      if (hit_.kind == kHitVertex || picks_[pair].node.get()) pairLines_[pair] = hit_.line.get();
      break;
    }
  }
  ++step_;
  hit_ = Hit{};
  DrawEdited();
}

void TLineBorderZip::StartOver() {
  // The networks are kept, so another fit can begin at once.
  if (drawn_) DrawEdited();
  for (Pick& p : picks_) p = Pick{};
  for (auto& l : pairLines_) l = nullptr;
  hit_ = Hit{};
  step_ = 1;
  cursor_ = kNoSelect;
  SetCursorIndex(kNoSelect);
}

// ---------------------------------------------------------------------------
// Zipping

int32_t TLineBorderZip::IndexOn(const Pick& pick, TPolyLineElement* line) {
  const int32_t last = line->GetCoordsCount() - 1;
  if (!pick.made) return -1;
  if (TNode* node = pick.node.get()) {
    const TNodeBranch* b = node->FindBranchByLine(line);
    if (!b) return -1;
    // For a line of 12 points a node gives index 0 or 11, depending on which end meets it.
    return b->LineBegin ? 0 : last;
  }
  // A vertex pick that no longer lies on its line (changed meanwhile).
  return pick.index <= last ? pick.index : -1;
}

void TLineBorderZip::MoveNodeLines(TNode* node, double x, double y, TPolyLineElement* pairLine,
                                   std::vector<TPolyLineElement*>& changed) {
  borders_[first_].MoveNode(node, x, y);
  // The other lines that meet in the node are pulled along; otherwise the border would come apart
  // where the fitted line moved away.
  for (TElement* e : node->Children()) {
    auto* b = e->As<TNodeBranch>();
    TPolyLineElement* line = b ? b->GetLine() : nullptr;
    if (!line) continue;
    // The pair line's end at the pick is there already; its other end, on
    // a closed line, follows the node too.
    const int32_t i = EndIndex(b);
    line->SetCoordX(i, x);
    line->SetCoordY(i, y);
    // A closed line has two branches in the node, and a line between the two moved nodes is met
    // twice; it is listed just once.
    if (line != pairLine && std::find(changed.begin(), changed.end(), line) == changed.end()) {
      ExtendBox(changed_, changedSet_, line->GetMinX(), line->GetMinY(), line->GetMaxX(), line->GetMaxY());
      changed.push_back(line);
    }
  }
}

void TLineBorderZip::Zip() {
  TPolyLineElement* line1 = pairLines_[0].get();
  TPolyLineElement* line2 = pairLines_[1].get();
  // One line for both pairs would be read while it is cut.
  if (!line1 || !line2 || line1 == line2) {
    Report(kLineError, MsgKind::Warning);
    return;
  }
  // Indexes 1 and 3 belong to the line being changed, 2 and 4 to the line it follows. Everything
  // is checked before the first coordinate is written, so a refused fit changes nothing.
  int32_t i1 = IndexOn(picks_[0], line1), i3 = IndexOn(picks_[2], line1);
  int32_t i2 = IndexOn(picks_[1], line2), i4 = IndexOn(picks_[3], line2);
  // Both picks of a pair on one vertex (one node of a closed line) leave no
  // course between them to take or to replace.
  if (i1 < 0 || i2 < 0 || i3 < 0 || i4 < 0 || i1 == i3 || i2 == i4) {
    Report(kPointError, MsgKind::Warning);
    return;
  }
  changedSet_ = false;
  // The picture of the old course goes too.
  ExtendBox(changed_, changedSet_, line1->GetMinX(), line1->GetMinY(), line1->GetMaxX(), line1->GetMaxY());
  const double x2 = line2->GetCoordX(i2), y2 = line2->GetCoordY(i2);
  const double x4 = line2->GetCoordX(i4), y4 = line2->GetCoordY(i4);
  line1->SetCoordX(i1, x2);
  line1->SetCoordY(i1, y2);
  line1->SetCoordX(i3, x4);
  line1->SetCoordY(i3, y4);
  // ReplaceCoords needs a rising range on the first line. Both pairs are swapped together, so that
  // each end keeps its partner on the second line.
  if (i3 < i1) {
    std::swap(i1, i3);
    std::swap(i2, i4);
  }
  std::vector<TPointRec> between;
  const int32_t dir = i4 > i2 ? 1 : -1;
  between.reserve(static_cast<size_t>(std::abs(i4 - i2)));
  // Walks the second line from partner to partner, without the ends, which are already set. With
  // i1=8, i3=3, i2=2, i4=6 the swap gives 3, 8, 6, 2; the walk takes points 5, 4, 3, and they
  // replace points 4 to 7 of the first line.
  for (int32_t j = i2 + dir; j != i4; j += dir) between.push_back({line2->GetCoordX(j), line2->GetCoordY(j)});
  line1->ReplaceCoords(i1 + 1, i3 - i1 - 1, between);

  std::vector<TPolyLineElement*> changed{line1};
  // The target coordinates were read before the swap and still belong to picks 0 and 2, whatever
  // the direction of the line.
  if (TNode* n = picks_[0].node.get()) MoveNodeLines(n, x2, y2, line1, changed);
  if (TNode* n = picks_[2].node.get()) MoveNodeLines(n, x4, y4, line1, changed);
  for (TPolyLineElement* line : changed) {
    // A line shared with the other border (a layer given for both) is
    // indexed anew there too.
    for (TLineNetwork& n : borders_) n.LineChanged(line);
    // Joined with the box of the old course, so that the announced region covers both what
    // vanishes and what appears.
    ExtendBox(changed_, changedSet_, line->GetMinX(), line->GetMinY(), line->GetMaxX(), line->GetMaxY());
  }
  PlaceAreaLabels(changed, {&borders_[0], &borders_[1]});
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, ProjectOf(projects_.get(), line1));
  if (changedSet_) AnnounceRegion(this, changed_);
}

// ---------------------------------------------------------------------------
// Drawing

void TLineBorderZip::DrawNumeral(int numeral, double x, double y) {
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!p) return;
  // The numeral is laid out in page pixels around this point, so its size stays the same at any
  // scale.
  const TPagePoint at = p->ModelToPagePoint(x, y);
  const auto px = static_cast<int32_t>(std::lround(at.X));
  const auto py = static_cast<int32_t>(std::lround(at.Y));
  TOverlayDrawing drawing(this, static_cast<TColor>(Color), 3);
  auto stroke = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    d->MoveToDev(px + x1, py + y1);
    d->LineToDev(px + x2, py + y2);
  };
  // The vertical strokes, then the serifs from the leftmost to the rightmost.
  int32_t left = 0, right = 0;
  // Draws Roman numerals: one to three upright strokes, or an upright stroke and a V for four.
  // left and right set how far the serifs reach.
  switch (numeral) {
    case 1:
      stroke(0, 10, 0, -10);
      left = -5, right = 5;
      break;
    case 2:
      for (int32_t dx : {-3, 3}) stroke(dx, 10, dx, -10);
      left = -8, right = 8;
      break;
    case 3:
      for (int32_t dx : {-5, 0, 5}) stroke(dx, 10, dx, -10);
      left = -10, right = 10;
      break;
    default:
      stroke(-5, 10, -5, -10);
      d->MoveToDev(px, py - 10);
      d->LineToDev(px + 3, py + 13);
      d->LineToDev(px + 6, py - 10);
      drawing.SetPen(static_cast<TColor>(Color), 0);
      stroke(3, 11, 3, 2);
      left = -10, right = 11;
      break;
  }
  drawing.SetPen(static_cast<TColor>(Color), 0);
  stroke(left, -12, right, -12);
  stroke(left, 12, right, 12);
}

void TLineBorderZip::DrawEdited() {
  // The overlay drawing undoes itself when repeated with the same picks, and drawn_ records
  // whether the markers are on the picture now. Callers test it before a call that is meant to
  // erase.
  drawn_ = !drawn_;
  std::vector<TPointRec> nodes, vertices;
  TPointRec at[4];
  // Finds the place of each pick: a node pick from its node, a vertex pick from the line of its
  // border, where the lowest bit of i selects the line.
  for (int i = 0; i < 4; ++i) {
    const Pick& pick = picks_[i];
    if (!pick.made) continue;
    if (TNode* n = pick.node.get()) {
      at[i] = {n->GetNodeX(), n->GetNodeY()};
      nodes.push_back(at[i]);
    } else if (TPolyLineElement* line = pairLines_[(i & 1)].get(); line && pick.index < line->GetCoordsCount()) {
      at[i] = {line->GetCoordX(pick.index), line->GetCoordY(pick.index)};
      vertices.push_back(at[i]);
    }
  }
  {
    TOverlayDrawing drawing(this, static_cast<TColor>(Color), 1);
    TDevice* d = drawing.Device();
    if (!d) return;
    drawing.SetBrush(static_cast<TColor>(Color), TBrushStyle::bsSolid);
    drawing.Squares(nodes, kNodeMarker);
    drawing.Squares(vertices, kVertexMarker);
    drawing.SetPen(static_cast<TColor>(Color), 0, TPenStyle::psDot);
    // The dotted lines join picks 0 and 1, and 2 and 3: points of the two borders that will
    // coincide after the fit.
    for (int pair : {0, 2})
      if (picks_[pair].made && picks_[pair + 1].made) {
        d->MoveTo(at[pair].X, at[pair].Y);
        d->LineTo(at[pair + 1].X, at[pair + 1].Y);
      }
  }
  const double offset = PixelsToModel(GetDevice(), kNumeralOffset);
  for (int pair : {0, 2}) {
    if (!picks_[pair].made) continue;
    const TPointRec& a = at[pair];
    // With one pick of the pair there is no direction yet, so the numeral stands off diagonally.
    if (!picks_[pair + 1].made) {
      DrawNumeral(pair + 1, a.X + offset, a.Y + offset);
      continue;
    }
    const TPointRec& b = at[pair + 1];
    const double length = std::hypot(b.X - a.X, b.Y - a.Y);
    // Picks on one spot have no line to extend: the numerals go apart
    // along the diagonal.
    const double ux = length > 0 ? (b.X - a.X) / length : std::numbers::sqrt2 / 2;
    const double uy = length > 0 ? (b.Y - a.Y) / length : std::numbers::sqrt2 / 2;
    // The numerals stand outside the dotted line, on its extension. From (0,0) to (30,40) the
    // direction is (0.6, 0.8); an offset of 10 puts them at (-6,-8) and (36,48).
    DrawNumeral(pair + 1, a.X - ux * offset, a.Y - uy * offset);
    DrawNumeral(pair + 2, b.X + ux * offset, b.Y + uy * offset);
  }
}

// ---------------------------------------------------------------------------
// Events

void TLineBorderZip::OnMouseMove(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || !GetActive() || EditState != kReady) return;
  // The position is kept in x_ and y_, which the hit tests read.
  if (!ModelPoint(e->X, e->Y, x_, y_)) return;
  HitTest();
}

void TLineBorderZip::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || !GetActive() || EditState != kReady) return;
  // Button 1 abandons the picks at any step, even when all four are made.
  if (e->Button == 1) {
    StartOver();
    return;
  }
  if (step_ >= 5) {
    const int32_t self = HandleOf(this);
    // Zip moves the very points the markers stand on, so they are erased while the old coordinates
    // still hold.
    if (drawn_) DrawEdited();
    Zip();
    if (ElementByHandle(self) != this) return;
    StartOver();
    return;
  }
  // The click relies on the hit of the last mouse move. Record empties it, so a second click
  // without a move in between cannot record the same spot again.
  if (hit_.kind == kHitNone) return;
  Record();
}

void TLineBorderZip::OnReView(TFenraMessage*&, bool& handled) {
  handled = true;
  // The picture was drawn anew: the markers are gone from it.
  drawn_ = false;
  // With drawn_ reset, the toggle draws instead of erasing. In state 0, which Activate sets while
  // it prepares, nothing is drawn.
  if (GetActive() && EditState != 0) DrawEdited();
}

void RegisterBorderZipModule() { RegisterElementClass(TLineBorderZip::StaticClass()); }

}  // namespace sulka
