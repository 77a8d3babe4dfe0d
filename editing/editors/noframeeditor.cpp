#include "editing/editors/noframeeditor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/classinfo.h"
#include "core/elements/message.h"
#include "core/files/objectloader.h"
#include "editing/editors/levelscript.h"
#include "editing/editors/linedivider.h"
#include "editing/editors/mouseof.h"
#include "editing/editors/overlay.h"
#include "geometry/features.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/snaptools.h"
#include "geometry/spatial/walkers.h"
#include "platform/ui.h"
#include "shell/fenradialog.h"
#include "ui/inputevents.h"

namespace sulka {

namespace {

// The cursors, in the order they are registered.
constexpr int32_t kCursorLine = 0;
constexpr int32_t kCursorNothing = 5;

// Beyond this many lines around a stored one only those its segments
// reach take part in the re-noding.
constexpr int kThinAbove = 100;
constexpr double kAroundMargin = 1.0;

// The line of a line or of a feature drawn as one; nil for anything else.
const TPolyElement* FrameLineOf(const TElement* e) {
  if (!e) return nullptr;
  if (const auto* line = e->As<TPolyElement>()) return line;
  const auto* feature = e->As<TGeometryElement>();
  const TGeometry* g = feature ? feature->GetGeometry() : nullptr;
  return g ? g->As<TPolyElement>() : nullptr;
}

// Whether the point lies on the line within the tolerance (with 0, on it
// exactly).
bool LineHit(const TPolyElement* line, double x, double y, double t) {
  const int n = line->GetCoordsCount();
  for (int i = 0; i < n; ++i)
    if (GeoMath::Distance(x, y, line->GetCoordX(i), line->GetCoordY(i)) <= t) return true;
  for (int i = 0; i + 1 < n; ++i) {
    const double ax = line->GetCoordX(i), ay = line->GetCoordY(i);
    const double bx = line->GetCoordX(i + 1), by = line->GetCoordY(i + 1);
    if (x < std::min(ax, bx) - t || x > std::max(ax, bx) + t || y < std::min(ay, by) - t || y > std::max(ay, by) + t)
      continue;
    bool inSegment = false;
    double fx = 0, fy = 0, d = 0;
    GeoMath::PointSegmentDistance(x, y, ax, ay, bx, by, inSegment, fx, fy, d);
    if (inSegment && d <= t) return true;
  }
  return false;
}

// The root of the cell's tree.
const TQTree* RootOf(TQTree* cell) {
  while (cell) {
    TElement* up = cell->GetOwnersCount() > 0 ? cell->GetOwner(0) : nullptr;
    auto* parent = up ? up->As<TQTree>() : nullptr;
    if (!parent) return cell;
    cell = parent;
  }
  return nullptr;
}

// Takes the element out of every cell of the tree that holds it.
void RemoveFromTree(TElement* e, const TRectEntityQTree* tree) {
  for (int i = e->GetOwnersCount(); i-- > 0;) {
    if (i >= e->GetOwnersCount()) continue;
    TElement* o = e->GetOwner(i);
    auto* cell = o ? o->As<TQTree>() : nullptr;
    if (cell && RootOf(cell) == tree) cell->SetElementToRemove(e);
  }
}

std::vector<std::string> CommaItems(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const size_t end = comma == std::string::npos ? text.size() : comma;
    std::string item = text.substr(start, end - start);
    const size_t a = item.find_first_not_of(" \t");
    const size_t b = item.find_last_not_of(" \t");
    if (a != std::string::npos) out.push_back(item.substr(a, b - a + 1));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

SULKA_DEFINE_CLASS(TPolyLineEditorNoFrame, "t_PolyEdit") {
  using C = TPolyLineEditorNoFrame;
  b.String<&C::GetLevelName, &C::SetLevelName>("LevelName");
  b.String<&C::SnapLevels, &C::SnapLevels>("SnapLevels");
  b.Integer<&C::PixelTolerance, &C::PixelTolerance>("PixelTolerance");
  b.Boolean<&C::Mavelogy, &C::Mavelogy>("Mavelogy");
}

bool TPolyLineEditorNoFrame::IsLine(const TElement* e) { return FrameLineOf(e) != nullptr; }

void TPolyLineEditorNoFrame::SetLevelName(const std::string& line) {
  levelName_ = line;
  // An object file names the layer before the project's data are there:
  // the first activation looks it up.
  if (AssigningFromObjectFile()) return;
  level_ = line.empty() ? nullptr : RunLevelScript(line);
}

void TPolyLineEditorNoFrame::RegisterCursors() {
  SetNextCursorName("LINESELECT");
  SetNextCursorName("MOVE_POINT");
  SetNextCursorName("INSERT_POINT");
  SetNextCursorName("SNAP_LPOINT");
  SetNextCursorName("SNAP_LBODY");
  SetNextCursorName("NOSELECT");
}

double TPolyLineEditorNoFrame::PickTolerance() {
  // A tolerance below 0 picks as 0 does: only on the line.
  return PixelsToModel(GetDevice(), std::max(0, PixelTolerance));
}

bool BuildEditorIndex(TEntity* owner, ElementRef<TRectEntityQTree>& slot, const char* name, TEntity* input) {
  const int32_t self = HandleOf(owner);
  // The snap tool holds the old tree by handle: it reads nil once it goes.
  if (TRectEntityQTree* old = slot.get()) {
    slot = nullptr;
    owner->FreeElement(old);
  }
  auto* tree = new TRectEntityQTree();
  tree->SetName(name);
  owner->SetNextElement(tree);
  slot = tree;
  Owned<TAddEntityToQTree> build(new TAddEntityToQTree());
  build->SetInput(input);
  build->SetOutput(tree);
  build->DoIt();
  if (ElementByHandle(self) != owner) return false;
  // Made now, the first mouse move over the map need not wait for it.
  if (TRectEntityQTree* built = slot.get()) built->PrepareWalks();
  return true;
}

bool TPolyLineEditorNoFrame::BuildTree(ElementRef<TRectEntityQTree>& slot, const char* name, TEntity* input) {
  return BuildEditorIndex(this, slot, name, input);
}

void TPolyLineEditorNoFrame::PrepareLevels() {
  const int32_t self = HandleOf(this);
  SetLevelName(std::string(levelName_));
  if (ElementByHandle(self) != this) return;
  if (!level_.get()) {
    if (!missingReported_) ReportMissingLevel(levelName_);
    missingReported_ = true;
    return;
  }
  StartProgress("Příprava vrstev...", 0, 0);
  if (!BuildTree(levelTree_, "LEVEL QT", level_.get())) return;
  if (TPointLineSnapTool* s = GetSnapTool()) s->SetFrameQT(levelTree_.get());
  EndProgress();
  PrepareSnapLevels();
}

void TPolyLineEditorNoFrame::PrepareSnapLevels() {
  if (SnapLevels.empty() || !GetSnapTool()) return;
  const std::vector<std::string> items = CommaItems(SnapLevels);
  if (items.empty()) return;
  const int32_t self = HandleOf(this);
  StartProgress("Příprava chňapáků...", 0, 0);
  Owned<TRectEntity> lines(new TRectEntity());
  for (const std::string& item : items) {
    TEntity* layer = RunLevelScript(item);
    if (ElementByHandle(self) != this) return;
    if (!layer) {
      ReportMissingLevel(item);
      continue;
    }
    const int32_t layerHandle = HandleOf(layer);
    ProgressText("Hledání linií v " + layer->GetName());
    MessagePump().ProcessMessages();
    if (ElementByHandle(self) != this) return;
    if (ElementByHandle(layerHandle) != layer) continue;
    Owned<TLineExtractor> extract(new TLineExtractor());
    extract->SetInput(layer);
    extract->SetOutput(lines.get());
    extract->DoIt();
    if (ElementByHandle(self) != this) return;
  }
  if (lines->GetCount() > 0) {
    ProgressText("chňapáci lezou na strom");
    MessagePump().ProcessMessages();
    if (ElementByHandle(self) != this) return;
    if (!BuildTree(snapTree_, "SNAP QT", lines.get())) return;
    if (TPointLineSnapTool* s = GetSnapTool()) s->SetSnapQT(snapTree_.get());
  }
  // The lines stay in their layers and in the tree; only the gathering
  // entity lets go of them.
  for (int i = lines->GetCount(); i-- > 0;) lines->DeleteElement(i);
  EndProgress();
}

void TPolyLineEditorNoFrame::Activate() {
  const int32_t self = HandleOf(this);
  {
    EditStep step(*this, 0);
    const bool first = !GetActive();
    if (first) missingReported_ = false;
    if (first) PrepareLevels();
    if (ElementByHandle(self) != this) return;
    // The snap tool forgets the layer's index when the editor is put away.
    if (TPointLineSnapTool* s = GetSnapTool()) s->SetFrameQT(levelTree_.get());
    GetPointFinder()->SetBusy(false);
    if (CanCreateNewObject) {
      FreeToDelete = true;
      FreeToChangeGeometry = true;
      if (TFenraDialog* dialog = GetDialog()) dialog->RunStatusScript();
      if (ElementByHandle(self) != this) return;
    }
    TPolyLineEditor::Activate();
    if (ElementByHandle(self) != this) return;
    step.Leave(CanCreateNewObject ? 2 : 1);
  }
  SetHighActivity(false);
}

TElement* TPolyLineEditorNoFrame::PickAt() {
  TRectEntityQTree* tree = levelTree_.get();
  TFindRectEntityInQTreeByXY* finder = GetPointFinder();
  finder->SetInput(tree);
  finder->X = X;
  finder->Y = Y;
  finder->Tolerance = PickTolerance();
  if (!tree) return nullptr;
  const double t = finder->Tolerance;
  if (t > 0) finder->DoIt();
  TElement* found = t > 0 ? finder->GetOutput() : nullptr;
  finder->SetOutput(nullptr);
  if (found && IsLine(found)) return found;
  // Without a tolerance the finder catches nothing, and what it caught may
  // be no line (a point over the line): the lines at the point decide.
  std::vector<TElement*> near;
  tree->CandidatesInWindow(X, Y, X, Y, t, near);
  for (TElement* e : near) {
    const TPolyElement* line = FrameLineOf(e);
    if (line && LineHit(line, X, Y, t)) return e;
  }
  return nullptr;
}

void TPolyLineEditorNoFrame::CollectFoundElements() {
  TPolyLineEditor::CollectFoundElements();
  TQuickEntity* list = GetFoundList();
  std::vector<TElement*> lines;
  for (TElement* e : list->Children())
    if (IsLine(e)) lines.push_back(e);
  list->SetClearIt(true);
  for (TElement* e : lines) list->SetNextElement(e);
  foundHandles_.clear();
  for (TElement* e : lines) foundHandles_.push_back(HandleOf(e));
}

void TPolyLineEditorNoFrame::OnMouseMove(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e) return;
  if (!GetActive() || EditState == 0) {
    ModelPoint(e->X, e->Y);
    return;
  }
  if (EditState == 1) {
    if (!ModelPoint(e->X, e->Y) || GetPointFinder()->GetBusy()) return;
    const int32_t self = HandleOf(this);
    SetCursorIndex(kCursorNothing);
    if (ElementByHandle(self) != this) return;
    if (PickAt()) SetCursorIndex(kCursorLine);
    return;
  }
  if (EditState == 2) {
    TPolyLineEditor::OnMouseMove(msg, handled);
    return;
  }
  ModelPoint(e->X, e->Y);
}

void TPolyLineEditorNoFrame::OnMouseDown(TFenraMessage*& msg, bool& handled) {
  handled = true;
  if (EditState == 0 || EditState == 1) return;
  TPolyLineEditor::OnMouseDown(msg, handled);
}

void TPolyLineEditorNoFrame::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  handled = true;
  if (EditState == 2) {
    TPolyLineEditor::OnMouseUp(msg, handled);
    return;
  }
  TFenraMouseEvent* e = MouseOf(msg);
  if (EditState != 1 || GetZeroActivity() || !e) return;
  // Where the button was let go: a release without a move before it picks
  // what lies under it all the same.
  if (!ModelPoint(e->X, e->Y)) return;
  TElement* found = PickAt();
  if (!found) return;
  const int32_t self = HandleOf(this);
  SetHighActivity(true);
  CollectFoundElements();
  RemoveFound(found);
  if (!TakeLine(found, true)) return;
  if (ElementByHandle(self) != this) return;
  if (e->Button == 1 || !FreeToDelete || !FreeToChangeGeometry) ShowObjectDialog();
}

void TPolyLineEditorNoFrame::Unindex(TElement* e, const TRectEntityQTree* tree) { RemoveFromTree(e, tree); }

void TPolyLineEditorNoFrame::RemoveFound(TElement* e) {
  const int32_t h = HandleOf(e);
  std::erase(foundHandles_, h);
  SyncFound();
}

void TPolyLineEditorNoFrame::SyncFound() {
  // The list holds bare pointers and is not told when a line goes: it is
  // made anew from the handles of the lines still there, never read.
  std::erase_if(foundHandles_, [](int32_t h) { return ElementByHandle(h) == nullptr; });
  TQuickEntity* list = GetFoundList();
  list->SetClearIt(true);
  for (int32_t h : foundHandles_) list->SetNextElement(ElementByHandle(h));
}

void TPolyLineEditorNoFrame::Destroying() {
  // Freeing the list reads its members, some of which may be gone.
  if (TQuickEntity* list = GetFoundList()) list->SetClearIt(true);
  foundHandles_.clear();
  TPolyLineEditor::Destroying();
}

bool TPolyLineEditorNoFrame::TakeLine(TElement* e, bool detach) {
  const int32_t self = HandleOf(this);
  DrawEdited();
  DropEdit();
  ReleaseHeld();
  SetInput(e);
  if (detach) Hold(e);
  if (auto* feature = e->As<TGeometryElement>()) SetEditedElement(feature);
  else SetWorking(e->As<TPolyElement>());
  AtStart = false;
  Modified = false;
  Reversed = false;
  ShowStatus();
  SaveGeometry();
  AnnounceChange();
  if (ElementByHandle(self) != this) return false;
  DrawEdited();
  EvaluateAllowDelete();
  EvaluateAllowChangeGeometry();
  if (ElementByHandle(self) != this) return false;
  EditState = 2;
  return true;
}

void TPolyLineEditorNoFrame::EditNextFound() {
  while (!foundHandles_.empty()) {
    const int32_t h = foundHandles_.front();
    foundHandles_.erase(foundHandles_.begin());
    SyncFound();
    // A line of the list may have gone meanwhile (re-noded, deleted).
    TElement* e = ElementByHandle(h);
    if (!e || !IsLine(e)) continue;
    const int32_t self = HandleOf(this);
    SetHighActivity(true);
    if (!TakeLine(e, true) || ElementByHandle(self) != this) return;
    if (!FreeToDelete || !FreeToChangeGeometry) ShowObjectDialog();
    return;
  }
}

void TPolyLineEditorNoFrame::IndexAgain(TElement* e) {
  TRectEntityQTree* tree = levelTree_.get();
  if (!tree || !e) return;
  RemoveFromTree(e, tree);
  tree->AddElement(e);
}

void TPolyLineEditorNoFrame::EnsureStored(TElement* e) {
  TEntity* layer = level_.get();
  if (!e || !layer) return;
  // The line picked goes back where it stood, in its layer and in every
  // other container (a block register keeps its attribute row through it).
  if (e == HeldElement()) ReturnHeld();
  KeepInLayer(layer, e);
  IndexAgain(e);
}

void TPolyLineEditorNoFrame::AnnounceRegion(TRectEntity* box) {
  // The message owns its box; a second owner gets a box of its own, since
  // the first may be freed before the second is read.
  Owned<TRectEntity> held(box);
  for (int i = 0; i < GetOwnersCount(); ++i) {
    TElement* owner = GetOwner(i);
    if (!owner) continue;
    TRectEntity* data = held ? held.release() : nullptr;
    if (!data) {
      data = new TRectEntity();
      data->SetBounds({box->GetMinX(), box->GetMinY(), box->GetMaxX(), box->GetMaxY()});
    }
    auto* m = new TFenraMessage(MessageCode::RedrawRegion, this, owner, data);
    m->KillData = true;
    m->Post();
  }
}

void TPolyLineEditorNoFrame::FinishEdit() {
  const int32_t self = HandleOf(this);
  TPolyElement* w = Working();
  const int n = w ? w->GetCoordsCount() : 0;
  if (n > 1 && !level_.get()) {
    // Nowhere to put it: the line stays in edit rather than being lost.
    ReportMissingLevel(levelName_);
    return;
  }
  const bool changed = Modified;
  ElementRef<TElement> stored;
  bool dropLine = false;
  if (w) {
    w->RecalculateBoundsFromCoords();
    w->UpdateLabelPoint();
    if (n > 1) {
      TElement* e = GetEditedElement() ? static_cast<TElement*>(GetEditedElement()) : w;
      EnsureStored(e);
      stored = e;
      if (changed) PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
    } else if (!GetNewObject() && HeldElement()) {
      // An existing line shortened below two vertices leaves the map.
      dropLine = true;
      PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
    }
    DrawEdited();
  }
  if (TElement* e = stored.get(); e && Mavelogy && changed && levelTree_.get()) {
    auto* around = new TGeometryElementCollection();
    if (const auto* r = e->As<TRectEntity>()) around->SetBounds({r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY()});
    DropEdit();
    CleanAround(e, around);
    if (ElementByHandle(self) != this) {
      around->Free();
      return;
    }
    SyncFound();
    AnnounceRegion(around);
  } else if (TElement* e = stored.get()) {
    PostToOwners(this, MessageCode::RedrawRegion, e);
  } else if (dropLine) {
    PostToOwners(this, MessageCode::Redraw, nullptr);
  }
  DropEdit();
  Modified = false;
  Reversed = false;
  if (dropLine) DeleteHeld();
  Activate();
  if (ElementByHandle(self) != this) return;
  ProcessPending(2);
}

void TPolyLineEditorNoFrame::CleanAround(TElement* stored, TGeometryElementCollection* around) {
  TRectEntityQTree* tree = levelTree_.get();
  if (!tree || !around || !stored) return;
  const int32_t self = HandleOf(this);
  const int32_t aroundHandle = HandleOf(around);
  std::vector<TElement*> near;
  tree->ElementsInWindow(around->GetMinX(), around->GetMinY(), around->GetMaxX(), around->GetMaxY(), kAroundMargin,
                         near);
  for (TElement* e : near)
    if (!e->IsOwnedBy(around)) around->AddElement(e);
  if (around->GetCount() > kThinAbove) {
    auto* line = stored->As<TRectEntity>();
    std::vector<TElement*> touched;
    for (TElement* e : around->Children()) {
      auto* r = e ? e->As<TRectEntity>() : nullptr;
      if (r && line &&
          line->MeetsRect(r->GetMinX() - kAroundMargin, r->GetMinY() - kAroundMargin, r->GetMaxX() + kAroundMargin,
                          r->GetMaxY() + kAroundMargin))
        touched.push_back(e);
    }
    for (int i = around->GetCount(); i-- > 0;) around->DeleteElement(i);
    for (TElement* e : touched) around->SetNextElement(e);
    around->RecalculateBounds();
  }
  // The noding replaces the lines it changes by new pieces: the old ones
  // leave the index now, and every piece comes into it afterwards with its
  // own box, so nothing freed stays indexed and nothing new is missing.
  for (TElement* e : around->Children()) RemoveFromTree(e, tree);
  Owned<TClearLines> clear(new TClearLines());
  clear->SetInput(around);
  clear->DoIt();
  if (ElementByHandle(self) != this || ElementByHandle(aroundHandle) != around) return;
  const std::vector<TElement*> after = around->Children();
  std::vector<int32_t> handles;
  for (TElement* e : after) handles.push_back(HandleOf(e));
  for (int32_t h : handles) {
    TElement* e = ElementByHandle(h);
    if (!e) continue;
    auto* feature = e->As<TGeometryElement>();
    if (feature && !feature->GetGeometry()) {
      feature->Free();
      continue;
    }
    EnsureStored(e);
  }
}

void RegisterNoFrameEditorModule() {
  RegisterElementClass(TPolyLineEditorNoFrame::StaticClass());
  RegisterElementClass(TPolyLineDivider::StaticClass());
}

}  // namespace sulka
