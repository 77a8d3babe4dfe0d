/*
 * Turns a left mouse release into an area to edit: an existing area under the point, or a new one
 * closed by surrounding lines, shown hatched while a dialog runs over it. One editor finds a frame
 * at each click and builds the new area from that frame's line layers; the other builds its
 * candidate areas on activation and only picks among them at the click. Activation must come
 * first, because a release is refused while EditState is 0. The area is held as a child of the
 * editor during the step and released when the step ends. Dialogs, tools and base calls can
 * destroy the editor, so its handle is taken beforehand and compared before members are touched
 * again.
 */
#include "editing/editors/areaeditors.h"

#include <algorithm>
#include <string_view>

#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "core/files/objectloader.h"
#include "editing/editors/areatools.h"
#include "editing/editors/levelscript.h"
#include "editing/editors/mouseof.h"
#include "editing/editors/overlay.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/rectentity.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/pickup.h"
#include "geometry/spatial/walkers.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "shell/fenradialog.h"
#include "ui/inputevents.h"

namespace sulka {

namespace {

const char* const kUnit = "t_PolyLineAreaEdit";
// The dialog's "Zrušit plochu": the old area goes.
constexpr int32_t kAreaResultDelete = 3;

// The model point of a release the editor takes: the left button's, while
// it is ready.
bool TakenRelease(TGraphicEditor& editor, TFenraMessage* msg, double& x, double& y) {
  // Null for a message that carries no mouse event. The output coordinates are written only on
  // success, so callers may rely on them only after a true result.
  TFenraMouseEvent* e = MouseOf(msg);
  TDevice* d = editor.GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!e || editor.EditState == 0 || e->Button != 0 || !p) return false;
  p->PageToModelPoint(e->X, e->Y, x, y);
  return true;
}

// The area (of a multi-area the part) under the point, exactly.
TAreaElement* AreaAt(TElement* in, double x, double y) {
  Owned<TPickUpAreaElement> pick(new TPickUpAreaElement());
  pick->X = x;
  pick->Y = y;
  // With tolerance 0 a point just outside the border finds nothing, so a click beside an area is
  // not taken for a click on it.
  pick->SetTolerance(0);
  pick->SetInput(in);
  pick->DoIt();
  TElement* found = pick->Found ? pick->GetOutput() : nullptr;
  return found ? found->As<TAreaElement>() : nullptr;
}

// The names of a comma list, blanks around them dropped.
std::vector<std::string> LevelNames(const std::string& list) {
  // "A, ,B" gives A and B, since the blank name between the commas is dropped. After a trailing
  // comma, as in "A,", start equals the size (2) and one more round sees an empty name, then start
  // becomes 3 and the loop ends.
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string name = TrimSpaces(std::string_view(list).substr(start, end - start));
    if (!name.empty()) names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

// A copy of the owner list at this moment, so that two copies taken before and after a store tool
// can be compared.
std::vector<TElement*> OwnersOf(TElement* e) {
  std::vector<TElement*> owners;
  for (int i = 0; i < e->GetOwnersCount(); ++i) owners.push_back(e->GetOwner(i));
  return owners;
}

}  // namespace

// ---------------------------------------------------------------------------
// TPolyLineAreaEditor

SULKA_DEFINE_CLASS(TPolyLineAreaEditor, kUnit) {
  using C = TPolyLineAreaEditor;
  // The names in quotes are those by which the properties are set from outside, so renaming one
  // breaks whatever sets it by name.
  b.String<&C::LevelName, &C::LevelName>("LevelName");
  b.String<&C::WorkingLinesLevels, &C::WorkingLinesLevels>("WorkingLinesLevels");
  b.String<&C::CopyLinesLevels, &C::CopyLinesLevels>("CopyLinesLevels");
  b.Object<TTool, &C::GetNeighbourhoodTool, &C::SetNeighbourhoodTool>("NeighbourhoodTool");
  b.String<&C::NeighbourhoodWorkingLinesLevels, &C::NeighbourhoodWorkingLinesLevels>(
      "NeighbourhoodWorkingLinesLevels");
  b.String<&C::NeighbourhoodCopyLinesLevels, &C::NeighbourhoodCopyLinesLevels>("NeighbourhoodCopyLinesLevels");
}

void TPolyLineAreaEditor::SetNeighbourhoodTool(TTool* tool) {
  // The helper works on a plain local pointer, and the reference field takes the new tool only
  // afterwards.
  TTool* field = neighbourhood_.get();
  AssignToolImpl(field, tool);
  neighbourhood_ = tool;
}

void TPolyLineAreaEditor::RegisterCursors() { SetNextCursorName("SELECTAREA"); }

void TPolyLineAreaEditor::SetOutput(TElement* e) {
  TGraphicEditor::SetOutput(e);
  // The editor keeps its own reference to the output, so that ForgetGoneOutput can deal with it
  // once a held area has been let go.
  output_ = e;
}

TAreaElement* TPolyLineAreaEditor::EditedArea() const { return edited_.get(); }

void TPolyLineAreaEditor::Activate() {
  // The handle is read before the base call because that call may end the editor; EditState is set
  // to 2, ready for releases, only if the editor is still there.
  const int32_t self = HandleOf(this);
  TGraphicEditor::Activate();
  if (ElementByHandle(self) == this) EditState = 2;
}

// Also called with null when no built area contains the point; the edited area is then empty and
// the caller stops.
void TPolyLineAreaEditor::Hold(TAreaElement* area) {
  HoldAsChild(this, area);
  edited_ = area;
}

// The field is cleared before the hold is dropped, so that nothing called from LetGo still finds
// the area as the edited one. The output comes last because it may be the very area just let go.
void TPolyLineAreaEditor::ReleaseEdited() {
  TAreaElement* area = edited_.get();
  edited_ = nullptr;
  LetGo(this, area);
  ForgetGoneOutput(*this, output_);
}

void TPolyLineAreaEditor::DrawEdited() { DrawHatched(*this, edited_.get(), TBrushStyle::bsBDiagonal); }

// Adds the lines of the named layers to one container: the first pass takes the copy levels with
// CopyLines on, the second the working levels with it off. A null frame adds nothing, and a name
// without a layer is skipped.
void TPolyLineAreaEditor::GatherLines(TEntity* frame, const std::string& copyLevels,
                                      const std::string& workingLevels, TRectEntity* into) {
  if (!frame) return;
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& name : LevelNames(pass == 0 ? copyLevels : workingLevels)) {
      TElement* layer = frame->FindElementByName(name);
      if (!layer) continue;
      Owned<TLineExtractor> extract(new TLineExtractor());
      extract->CopyLines = pass == 0;
      extract->SetInput(layer);
      extract->SetOutput(into);
      extract->DoIt();
      // The extractor goes at the end of each round, so the shared container is detached from it
      // first and stays usable for the next layer.
      extract->SetOutput(nullptr);
    }
  }
}

// Gathers lines from the frame and, with a neighbourhood tool, from the entities that tool finds,
// then builds areas and holds the first one containing the point. Returns null when there are no
// lines, when no area contains the point or when the editor is gone; the caller must check the
// editor before using any member.
TAreaElement* TPolyLineAreaEditor::BuildNewArea(TEntity* frame, double x, double y) {
  const int32_t self = HandleOf(this);
  // A line string: the noding splits lines, and the parts it announces
  // (message 64) must join the lines the areas are built from.
  Owned<TPolyLineString> lines(new TPolyLineString());
  lines->SetName("Founded lines");
  HoldAsChild(this, lines.get());
  GatherLines(frame, CopyLinesLevels, WorkingLinesLevels, lines.get());
  if (TTool* neighbourhood = GetNeighbourhoodTool()) {
    Owned<TOwnerEntity> neighbours(new TOwnerEntity());
    HoldAsChild(this, neighbours.get());
    neighbourhood->SetOutput(neighbours.get());
    neighbourhood->SetInput(frame);
    neighbourhood->DoIt();
    if (ElementByHandle(self) != this) return nullptr;
    // The tool is fetched again, since its own run may have changed the property. Its output is
    // detached because the neighbours container is let go below.
    if (TTool* n = GetNeighbourhoodTool()) n->SetOutput(nullptr);
    // The loop runs over a copy of the child list, so changes to the container while lines are
    // gathered cannot upset it.
    for (TElement* e : std::vector<TElement*>(neighbours->Children()))
      if (TEntity* other = e ? e->AsEntity() : nullptr)
        GatherLines(other, NeighbourhoodCopyLinesLevels, NeighbourhoodWorkingLinesLevels, lines.get());
    LetGo(this, neighbours.release());
  }
  // Each line's bounds are computed from its coordinates before the container's, which depend on
  // them.
  for (TElement* e : lines->Children())
    if (auto* line = e ? e->As<TPolyLineElement>() : nullptr) line->RecalculateBoundsFromCoords();
  lines->RecalculateBounds();
  // Without lines the builder is not run, and the edited area stays as it was.
  if (lines->GetCount() == 0) {
    LetGo(this, lines.release());
    PostText(this, MessageCode::ProtocolText, GetName() + ": No lines for Area Found! ");
    return nullptr;
  }
  TAreaElement* chosen = nullptr;
  bool anyArea = false;
  {
    Owned<TCreateAreasFromLinesTool> build(new TCreateAreasFromLinesTool());
    build->SetInput(lines.get());
    build->DoIt();
    if (ElementByHandle(self) != this) return nullptr;
    TElement* out = build->GetOutput();
    build->SetOutput(nullptr);
    // The result is taken off the tool and owned here, so the areas not chosen go with it at the
    // end of the block. The chosen one must therefore be held inside the block.
    OwnedUnlessFreed<TElement> areas(out);
    if (TEntity* built = areas.get() ? areas.get()->AsEntity() : nullptr) {
      for (TElement* e : built->Children()) {
        auto* a = e ? e->As<TAreaElement>() : nullptr;
        if (!a) continue;
        anyArea = true;
        if (!chosen && a->IsHit(x, y, 0)) chosen = a;
      }
    }
    // The chosen area outlives the others: the editor holds it.
    Hold(chosen);
  }
  // The Owned pointer gives up its claim before the editor drops its own, so the container is not
  // released twice.
  LetGo(this, lines.release());
  // Only the case where the lines close nothing is reported. Areas that were built but miss the
  // point give null without a message.
  if (!anyArea) Report(GetName() + ": linie rámce neuzavírají žádnou plochu", MsgKind::Information);
  return chosen;
}

// Runs one whole edit: find the frame, pick the old area or build a new one, run the dialog, file
// a new area, announce the change. The message counts as handled even when the click leads to
// nothing.
void TPolyLineAreaEditor::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  handled = true;
  if (GetZeroActivity()) return;
  EditStep step(*this);
  TFrameSelector* selector = GetFrameSelector();
  double x = 0, y = 0;
  if (!TakenRelease(*this, msg, x, y) || !selector) return;
  const int32_t self = HandleOf(this);
  const auto alive = [&] { return ElementByHandle(self) == this; };
  // Runs on every exit from here on, by return or exception, and lets the area go unless the
  // editor itself is gone.
  const AtEnd clear{[&] {
    if (!alive()) return;
    SetInput(nullptr);
    ReleaseEdited();
  }};

  // The selector is refreshed and given the point before it runs, as its result depends on both.
  selector->RefreshModel();
  selector->X = x;
  selector->Y = y;
  selector->DoIt();
  if (!alive()) return;
  TElement* found = selector->LiveOutput();
  TEntity* frame = found ? found->AsEntity() : nullptr;
  if (!frame) return;
  // The frame is kept through a reference because building the area runs other tools before the
  // dialog needs it.
  ElementRef<TEntity> frameRef(frame);

  // An empty LevelName skips the search for an old area; a new one can still be built below.
  TElement* layer = LevelName.empty() ? nullptr : frame->FindElementByName(LevelName);
  if (TAreaElement* area = layer ? AreaAt(layer, x, y) : nullptr) {
    Hold(area);
    SetOutput(area);
    PostToOwners(this, MessageCode::ElementSelected, area);
  }
  SetInput(EditedArea());
  const bool isNew = GetNewObject();
  if (isNew) {
    TAreaElement* built = BuildNewArea(frame, x, y);
    if (!alive()) return;
    if (built) SetOutput(built);
  }
  TAreaElement* area = EditedArea();
  TFenraDialog* dialog = GetDialog();
  if (!area || !dialog) return;
  dialog->SetCaption(isNew ? "Nová plocha" : "Stará plocha");
  SetObjectPropByName(dialog, "Frame", frameRef.get());
  dialog->SetInput(area);
  if (!RunOverHatch(*this, dialog)) return;
  const int32_t result = dialog->Result;
  dialog->SetInput(nullptr);
  // The edited area is read again, since it may have changed or gone while the dialog ran.
  area = EditedArea();
  if (result != kResultOK || !area) return;
  if (TTool* store = isNew ? GetStoreTool() : nullptr) {
    // The new area's lines leave the layers they came from only now that
    // it is filed: a dialog closed otherwise leaves the layers whole.
    const std::vector<TakenLine> taken = TakeLines(area);
    // The owners the area has before storing, the editor's hold among them, do not count as
    // filing. If the area gains a layer as owner, that layer is missing from this list and the
    // taken lines stay out; if nothing new appears, they are put back.
    const std::vector<TElement*> before = OwnersOf(area);
    // A store tool that kept the area nowhere new filed nothing.
    const auto putBackUnlessFiled = [&] {
      TAreaElement* a = EditedArea();
      if (!a) return;
      for (TElement* owner : OwnersOf(a))
        if (std::find(before.begin(), before.end(), owner) == before.end()) return;
      PutLinesBack(taken);
    };
    SetObjectPropByName(store, "FrameSelector", GetFrameSelector());
    store->SetInput(area);
    // A store tool that fails must not cost the layers their lines, so they are put back before
    // the exception goes on, unless the area was filed already.
    try {
      store->DoIt();
    } catch (...) {
      if (alive()) putBackUnlessFiled();
      throw;
    }
    if (!alive()) return;
    putBackUnlessFiled();
    area = EditedArea();
    if (!area) return;
  }
  // The queue is run before returning, so the redraw is delivered while the editor still holds the
  // area the message carries.
  PostToOwners(this, MessageCode::RedrawRegion, area);
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
  MessagePump().ProcessMessages();
}

// ---------------------------------------------------------------------------
// TPolyLineAreaEditorNoFrame

SULKA_DEFINE_CLASS(TPolyLineAreaEditorNoFrame, kUnit) {
  using C = TPolyLineAreaEditorNoFrame;
  // The four level properties go through setters because assigning one also runs its script line;
  // KillGeometryOnly is a plain field.
  b.String<&C::GetOldAreasLevel, &C::SetOldAreasLevel>("OldAreasLevel");
  b.String<&C::GetNewAreasLevel, &C::SetNewAreasLevel>("NewAreasLevel");
  b.String<&C::GetFrameAreasLevel, &C::SetFrameAreasLevel>("FrameAreasLevel");
  b.String<&C::GetLinesLevel, &C::SetLinesLevel>("LinesLevel");
  b.Boolean<&C::KillGeometryOnly, &C::KillGeometryOnly>("KillGeometryOnly");
}

void TPolyLineAreaEditorNoFrame::RegisterCursors() { SetNextCursorName("SELECTAREA"); }

void TPolyLineAreaEditorNoFrame::SetOutput(TElement* e) {
  TGraphicEditor::SetOutput(e);
  output_ = e;
}

TAreaElement* TPolyLineAreaEditorNoFrame::EditedArea() const { return edited_.get(); }

// A line read from an object file is not run while the file is read: the
// layers it names may come later in the file.
void TPolyLineAreaEditorNoFrame::SetOldAreasLevel(const std::string& line) {
  oldAreasLevel_ = line;
  if (AssigningFromObjectFile()) pending_ = true;
  else oldAreas_ = line.empty() ? nullptr : RunLevelScript(line);
}

// Unlike the other levels, the resulting entity is held as a child, since a later build replaces
// it. The new one is held before the old is let go, and the same entity returned again is left
// alone so that it is not released while in use.
void TPolyLineAreaEditorNoFrame::SetNewAreasLevel(const std::string& line) {
  newAreasLevel_ = line;
  if (AssigningFromObjectFile()) {
    pending_ = true;
    return;
  }
  TEntity* named = line.empty() ? nullptr : RunLevelScript(line);
  if (named == candidates_.get()) return;
  TEntity* old = candidates_.get();
  candidates_ = named;
  HoldAsChild(this, named);
  LetGo(this, old);
}

void TPolyLineAreaEditorNoFrame::SetFrameAreasLevel(const std::string& line) {
  frameAreasLevel_ = line;
  if (AssigningFromObjectFile()) pending_ = true;
  else frameAreas_ = line.empty() ? nullptr : RunLevelScript(line);
}

void TPolyLineAreaEditorNoFrame::SetLinesLevel(const std::string& line) {
  linesLevel_ = line;
  if (AssigningFromObjectFile()) pending_ = true;
  else lines_ = line.empty() ? nullptr : RunLevelScript(line);
}

// Runs the level lines put off during file reading, all four again even if only one was put off.
// The flag is cleared first, because a setter called while a file is still being read sets it
// again and that must survive.
void TPolyLineAreaEditorNoFrame::ResolveLevels() {
  if (!pending_) return;
  pending_ = false;
  SetOldAreasLevel(std::string(oldAreasLevel_));
  SetNewAreasLevel(std::string(newAreasLevel_));
  SetFrameAreasLevel(std::string(frameAreasLevel_));
  SetLinesLevel(std::string(linesLevel_));
}

void TPolyLineAreaEditorNoFrame::Activate() {
  const int32_t self = HandleOf(this);
  // State 0 refuses releases until the levels are resolved and the candidates built; only then
  // does the step leave with state 2.
  EditState = 0;
  TGraphicEditor::Activate();
  if (ElementByHandle(self) != this) return;
  EditStep step(*this, 0);
  ResolveLevels();
  if (ElementByHandle(self) != this) return;
  PrepareCandidates();
  step.Leave(2);
}

// Builds the candidate areas from the lines around the visible page and replaces the previous set.
// Candidates are not rebuilt at a click, so they reflect the view and the lines as they were on
// activation.
void TPolyLineAreaEditorNoFrame::PrepareCandidates() {
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  TRectRec window{0, 0, 0, 0};
  if (p) p->GetPageModelRect(window);
  // Frames are tested against the visible rectangle, not the growing one, so they cannot chain.
  // With 0 to 100 visible, a frame from 80 to 150 widens the window to 150, but one from 140 to
  // 200 is still left out.
  const TRectRec seen = window;
  if (TEntity* frames = frameAreas_.get()) {
    for (TElement* e : frames->Children()) {
      auto* box = e ? e->As<TRectEntity>() : nullptr;
      if (!box || !box->GetIsValid() || !box->MeetsRect(seen.MinX, seen.MinY, seen.MaxX, seen.MaxY)) continue;
      window.MinX = std::min(window.MinX, box->GetMinX());
      window.MinY = std::min(window.MinY, box->GetMinY());
      window.MaxX = std::max(window.MaxX, box->GetMaxX());
      window.MaxY = std::max(window.MaxY, box->GetMaxY());
    }
  }
  TEntity* layer = lines_.get();
  // Without lines the earlier candidates stay, including any set through NewAreasLevel.
  if (!layer || layer->GetCount() == 0) return;
  const int32_t self = HandleOf(this);
  Owned<TRectEntity> work(new TRectEntity());
  for (TElement* e : layer->Children()) {
    auto* line = e ? e->As<TPolyLineElement>() : nullptr;
    // A layer may hold bare lines or features whose geometry is a line; both are accepted.
    if (!line)
      if (auto* f = e ? e->As<TGeometryElement>() : nullptr)
        if (TGeometry* g = f->GetGeometry()) line = g->As<TPolyLineElement>();
    if (!line || !line->MeetsRect(window.MinX, window.MinY, window.MaxX, window.MaxY)) continue;
    work->AddElement(line);
  }
  StartProgress("Příprava plochování ve výřezu", 0, 0);
  if (ElementByHandle(self) != this) return;
  TElement* out = nullptr;
  try {
    Owned<TAreasFromClearLines> build(new TAreasFromClearLines());
    build->SetInput(work.get());
    build->DoIt();
    if (ElementByHandle(self) != this) return;
    out = build->GetOutput();
    build->SetOutput(nullptr);
  } catch (...) {
    // The progress display is closed on failure too, but only if the editor still exists.
    if (ElementByHandle(self) == this) EndProgress();
    throw;
  }
  TEntity* built = out ? out->AsEntity() : nullptr;
  // A result that is no container cannot serve as candidates, so it is freed here and the
  // candidates become empty.
  if (out && !built) out->Free();
  TEntity* old = candidates_.get();
  candidates_ = built;
  HoldAsChild(this, built);
  // The old set goes only after the new one is held. The output may have been one of the old
  // areas, so it is checked afterwards.
  LetGo(this, old);
  ForgetGoneOutput(*this, output_);
  work.reset();
  EndProgress();
}

void TPolyLineAreaEditorNoFrame::DrawEdited() {
  TAreaElement* area = edited_.get();
  if (!area) return;
  auto* feature = feature_.get() ? feature_.get()->As<TGeometryElement>() : nullptr;
  TGeometry* g = feature ? feature->GetGeometry() : nullptr;
  auto* multi = g ? g->As<TMultiAreaElement>() : nullptr;
  if (!multi) {
    DrawHatched(*this, area, TBrushStyle::bsBDiagonal);
    return;
  }
  // In a multi-area the edited part keeps the plain hatch and its sister parts get a crossed one,
  // so the user sees what belongs together. The parts are copied and the editor is checked after
  // each drawing.
  const int32_t self = HandleOf(this);
  for (TElement* part : std::vector<TElement*>(multi->Children())) {
    auto* a = part ? part->As<TAreaElement>() : nullptr;
    if (!a) continue;
    DrawHatched(*this, a, a == area ? TBrushStyle::bsBDiagonal : TBrushStyle::bsDiagCross);
    if (ElementByHandle(self) != this) return;
  }
}

void TPolyLineAreaEditorNoFrame::ReleaseEdited() {
  TAreaElement* area = edited_.get();
  TElement* feature = feature_.get();
  // Both references are cleared before either hold is dropped, because the area may be a part of
  // the feature.
  edited_ = nullptr;
  feature_ = nullptr;
  LetGo(this, area);
  LetGo(this, feature);
  ForgetGoneOutput(*this, output_);
}

// Deletes the smallest fitting thing. In a multi-area of three parts only the hit part goes,
// whatever KillGeometryOnly says; with a single part or a plain area that flag decides between the
// geometry alone and the whole feature.
void TPolyLineAreaEditorNoFrame::DeleteOldArea() {
  TElement* feature = feature_.get();
  TAreaElement* area = edited_.get();
  if (!feature || !area) return;
  auto* owner = feature->As<TGeometryElement>();
  TGeometry* g = owner ? owner->GetGeometry() : nullptr;
  auto* multi = g ? g->As<TMultiAreaElement>() : nullptr;
  enum class Deleted { Part, Geometry, Feature } what = Deleted::Feature;
  if (multi && multi->GetCount() > 1 && area != multi) what = Deleted::Part;
  else if (KillGeometryOnly && owner && g) what = Deleted::Geometry;
  TRectEntity* gone = what == Deleted::Part ? area : what == Deleted::Geometry ? g : feature->As<TRectEntity>();
  // The bounds are copied now because the element is freed before the redraw messages are posted.
  TRectRec box{0, 0, 0, 0};
  const bool boxed = gone && gone->GetIsValid();
  if (boxed) box = {gone->GetMinX(), gone->GetMinY(), gone->GetMaxX(), gone->GetMaxY()};
  switch (what) {
    case Deleted::Part:
      area->Free();
      // The remaining parts may cover less than before, so the multi-area's bounds are computed
      // anew.
      multi->RecalculateBounds();
      break;
    case Deleted::Geometry:
      g->Free();
      break;
    case Deleted::Feature:
      // In a layer of bare areas the area and the feature are the same element, which must be
      // freed only once.
      if (area != feature) area->Free();
      feature->Free();
      break;
  }
  // Each owner's message carries a region of its own and frees it: the
  // element it stood for is gone already.
  for (int i = 0; i < GetOwnersCount(); ++i) {
    TElement* receiver = GetOwner(i);
    if (!receiver) continue;
    auto* region = new TRectEntity();
    if (boxed) region->SetBounds(box);
    PostMessageTo(this, MessageCode::RedrawRegion, receiver, region, true);
  }
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
  MessagePump().ProcessMessages();
}

void TPolyLineAreaEditorNoFrame::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  handled = true;
  if (GetZeroActivity()) return;
  EditStep step(*this);
  double x = 0, y = 0;
  TEntity* old = oldAreas_.get();
  TEntity* candidates = candidates_.get();
  if (!TakenRelease(*this, msg, x, y) || !old || !candidates) return;
  const int32_t self = HandleOf(this);
  const AtEnd clear{[&] {
    if (ElementByHandle(self) != this) return;
    SetInput(nullptr);
    ReleaseEdited();
  }};

  // Takes the first child hit exactly at the point, a feature or a bare geometry, and the area
  // within it. A child whose hit geometry is no area is passed over and the search goes on.
  for (TElement* c : old->Children()) {
    auto* box = c ? c->As<TRectEntity>() : nullptr;
    if (!box || !box->ContainsXY(x, y) || !box->IsHit(x, y, 0)) continue;
    TGeometry* hit = nullptr;
    if (auto* f = c->As<TGeometryElement>()) hit = f->GetHitGeometry(x, y, 0);
    else if (auto* g = c->As<TGeometry>()) hit = g->GetHitGeometry(x, y, 0);
    auto* area = hit ? hit->As<TAreaElement>() : nullptr;
    if (!area) continue;
    HoldAsChild(this, c);
    feature_ = c;
    HoldAsChild(this, area);
    edited_ = area;
    break;
  }
  SetInput(feature_.get());
  const bool isNew = GetNewObject();
  // In new mode the candidate under the point becomes the edited area, taking the place of an old
  // area found above.
  if (TAreaElement* area = isNew ? AreaAt(candidates, x, y) : nullptr) {
    HoldAsChild(this, area);
    edited_ = area;
    SetOutput(area);
    PostToOwners(this, MessageCode::ElementSelected, area);
  }
  TFenraDialog* dialog = GetDialog();
  if (!edited_.get() || !dialog) return;
  dialog->SetInput(edited_.get());
  // The dialog's output carries the feature both ways: the old one goes in, or null for a new
  // area, and what stands there after closing is the answer to be filed.
  dialog->SetOutput(isNew ? nullptr : feature_.get());
  if (!RunOverHatch(*this, dialog)) return;
  const int32_t result = dialog->Result;
  TElement* answer = dialog->GetOutput();
  dialog->SetInput(nullptr);
  dialog->SetOutput(nullptr);
  // The layer is read again through its reference, as the pointer taken before the dialog may no
  // longer hold.
  old = oldAreas_.get();
  if (result == kResultOK) {
    // If the dialog answered with another element, the hold moves to it, so that the release at
    // the end of the step lets go of the right one.
    if (feature_.get() != answer) {
      LetGo(this, feature_.get());
      HoldAsChild(this, answer);
      feature_ = answer;
    }
    if (!answer || !old) return;
    // An answer already in the layer is not added a second time; an edited old feature normally
    // takes this path and is only redrawn.
    if (!answer->IsOwnedBy(old)) {
      if (auto* rect = old->As<TRectEntity>()) rect->AddElement(answer);
      else old->SetNextElement(answer);
    }
    PostToOwners(this, MessageCode::RedrawRegion, answer);
    PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
    MessagePump().ProcessMessages();
  } else if (result == kAreaResultDelete && !isNew) {
    DeleteOldArea();
  }
}

void RegisterAreaEditorModule() {
  // Repeated calls do nothing, so the classes are registered once and in this order.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TPolyLineAreaEditor::StaticClass());
  RegisterElementClass(TPolyLineAreaEditorNoFrame::StaticClass());
}

}  // namespace sulka
