/*
 * Offers an area to a dialog, either a hatched one under the mouse or one newly built inside a
 * frame, and then files, deletes or carries it as the dialog answers. Activation runs four layer
 * scripts and indexes their layers in trees; mouse moves search the trees and remember a hit, and
 * a click acts on that hit. A Shift click on a frame keeps the offer open in state 2, where
 * further clicks join neighbouring areas. The lines, the built areas and the current area are held
 * as children of the editor until CleanUp lets go of them. The trees are built only on activation,
 * so whatever is added to a layer is added to its tree as well.
 */
#include "editing/editors/hatcheditor.h"

#include <algorithm>
#include <vector>

#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "core/files/objectloader.h"
#include "editing/editors/areatools.h"
#include "editing/editors/levelscript.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/rectentity.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/breaklines.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/spatialanalysis.h"
#include "geometry/spatial/walkers.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "shell/fenradialog.h"
#include "ui/inputevents.h"
#include "ui/widgets.h"

namespace sulka {

namespace {

const char* const kUnit = "t_SRFEditor";
// The values of the dialog's Result that OfferToDialog acts on; with any other value the offer
// ends without a change.
constexpr int32_t kResultFile = 1;
constexpr int32_t kResultDelete = 3;
constexpr int32_t kResultCarry = 4;
// The window around the frame part in which the lines of the other layers
// are looked for, in map units.
constexpr double kFrameMargin = 5;
// Boundary stretches this near the frame or an SLU line are not carried.
constexpr double kCarrySnap = 0.01;
// Stretches shorter than this are left out when a boundary is carried into the SLU layer.
constexpr double kShortestCarried = 0.001;

// The geometry part of a feature (or of a bare geometry) under the point.
TGeometry* HitPart(TElement* e, double x, double y) {
  if (!e) return nullptr;
  if (auto* f = e->As<TGeometryElement>()) return f->GetHitGeometry(x, y, 0);
  if (auto* g = e->As<TGeometry>()) return g->GetHitGeometry(x, y, 0);
  return nullptr;
}

TElement* PickIn(TFindRectEntityInQTreeByXY* finder, TRectEntityQTree* tree, double x, double y) {
  // A tree is missing when its layer script gave no layer; that counts as no hit.
  if (!tree || !finder) return nullptr;
  finder->SetInput(tree);
  finder->X = x;
  finder->Y = y;
  finder->Tolerance = 0;
  finder->DoIt();
  TElement* found = finder->GetOutput();
  // The finder is kept for the next search, so it gives up its output here rather than go on
  // naming an element that may be freed meanwhile.
  finder->SetOutput(nullptr);
  return found;
}

// Appends to a layer, widening its box when it keeps one.
void AppendTo(TEntity* layer, TElement* e) {
  // An element already in the layer is left alone; unlike KeepInLayer, this does not refresh the
  // box either.
  if (!layer || !e || e->IsOwnedBy(layer)) return;
  if (auto* rect = layer->As<TRectEntity>()) rect->AddElement(e);
  else layer->SetNextElement(e);
}

// The lines below the input (copies or the lines themselves) into the
// string.
void ExtractLines(TElement* input, TEntity* into, bool copies) {
  if (!input) return;
  // Several calls on one string add up, which CollectLines relies on. The string belongs to the
  // caller, so it is taken back from the extractor before that is destroyed.
  Owned<TLineExtractor> extract(new TLineExtractor());
  extract->CopyLines = copies;
  extract->NoDuplicates = true;
  extract->SetInput(input);
  extract->SetOutput(into);
  extract->DoIt();
  extract->SetOutput(nullptr);
}

// The elements of the tree whose boxes meet the box, each once, in a
// container of their own (the container only refers to them).
Owned<TOwnerEntity> ElementsAround(TRectEntityQTree* tree, const TRectRec& box) {
  Owned<TOwnerEntity> found(new TOwnerEntity());
  // Without a tree the answer is an empty container, never null, so callers can use it unchecked.
  if (!tree) return found;
  std::vector<TElement*> elements;
  tree->ElementsInWindow(box.MinX, box.MinY, box.MaxX, box.MaxY, kFrameMargin, elements);
  for (TElement* e : elements) found->SetNextElement(e);
  return found;
}

}  // namespace

SULKA_DEFINE_CLASS(TEditorSRFPloch, kUnit) {
  using C = TEditorSRFPloch;
  b.String<&C::GetFrameLevelName, &C::SetFrameLevelName>("FrameLevelName");
  b.String<&C::GetTargetLevelName, &C::SetTargetLevelName>("TargetLevelName");
  b.String<&C::GetConstructLevelName, &C::SetConstructLevelName>("ConstructLevelName");
  b.String<&C::GetSluLevelName, &C::SetSluLevelName>("SluLevelName");
  b.Integer<&C::DefSluGroup, &C::DefSluGroup>("DefSluGroup");
  b.Integer<&C::DefSluColor, &C::DefSluColor>("DefSluColor");
  b.Integer<&C::DefSluSymbol, &C::DefSluSymbol>("DefSluSymbol");
  b.Integer<&C::DefSluSymbolExtra, &C::DefSluSymbolExtra>("DefSluSymbolExtra");
}

TRectEntityQTree* TEditorSRFPloch::FrameTree() const { return frameTree_.get(); }
TRectEntityQTree* TEditorSRFPloch::TargetTree() const { return targetTree_.get(); }
TRectEntityQTree* TEditorSRFPloch::ConstructTree() const { return constructTree_.get(); }
TRectEntityQTree* TEditorSRFPloch::SluTree() const { return sluTree_.get(); }

void TEditorSRFPloch::RegisterCursors() {
  // The order fixes the numbers that HitTest passes to SetCursorIndex, so these names and the
  // cursor constants have to change together.
  SetNextCursorName("SELECTAREA");
  SetNextCursorName("SELECTAREANEW");
  SetNextCursorName("NOSELECT");
}

void TEditorSRFPloch::SetOutput(TElement* e) {
  TGraphicEditor::SetOutput(e);
  output_ = e;
}

// A line read from an object file is not run while the file is read: the
// layers it names may come later in the file. Every activation runs all
// four anyway.
void TEditorSRFPloch::SetFrameLevelName(const std::string& line) {
  // The text is kept even when it is not run now, because RunLevels runs it from this field. An
  // empty text clears the layer.
  frameLevel_ = line;
  if (AssigningFromObjectFile()) pending_ = true;
  else frame_ = line.empty() ? nullptr : RunLevelScript(line);
}

void TEditorSRFPloch::SetTargetLevelName(const std::string& line) {
  targetLevel_ = line;
  if (AssigningFromObjectFile()) pending_ = true;
  else target_ = line.empty() ? nullptr : RunLevelScript(line);
}

void TEditorSRFPloch::SetConstructLevelName(const std::string& line) {
  constructLevel_ = line;
  if (AssigningFromObjectFile()) pending_ = true;
  else construct_ = line.empty() ? nullptr : RunLevelScript(line);
}

void TEditorSRFPloch::SetSluLevelName(const std::string& line) {
  sluLevel_ = line;
  if (AssigningFromObjectFile()) pending_ = true;
  else slu_ = line.empty() ? nullptr : RunLevelScript(line);
}

void TEditorSRFPloch::RunLevels() {
  pending_ = false;
  const int32_t self = HandleOf(this);
  // The setter gets a copy, since it assigns to the very field the text comes from. Each script
  // may free the editor, so its handle is checked before the next one runs.
  SetFrameLevelName(std::string(frameLevel_));
  if (ElementByHandle(self) != this) return;
  SetTargetLevelName(std::string(targetLevel_));
  if (ElementByHandle(self) != this) return;
  SetConstructLevelName(std::string(constructLevel_));
  if (ElementByHandle(self) != this) return;
  SetSluLevelName(std::string(sluLevel_));
}

// A finder separate from GetPointFinder, so the searches for hatched areas and for frames each
// keep their own input and Busy flag.
TFindRectEntityInQTreeByXY* TEditorSRFPloch::FrameFinder() {
  if (TTool* held = frameFinder_.get())
    if (auto* finder = held->As<TFindRectEntityInQTreeByXY>()) return finder;
  auto* finder = new TFindRectEntityInQTreeByXY();
  SetNextElement(finder);
  frameFinder_ = finder;
  return finder;
}

// Rebuilds one index. False means that the editor was freed while the tree was filled; a missing
// layer is no failure and answers true with an empty slot.
bool TEditorSRFPloch::BuildTree(ElementRef<TRectEntityQTree>& slot, const char* name, TEntity* layer) {
  if (TRectEntityQTree* old = slot.get()) {
    // The slot is emptied before the old tree is freed, so it never names a dying tree.
    slot = nullptr;
    FreeElement(old);
  }
  if (!layer) return true;
  const int32_t self = HandleOf(this);
  auto* tree = new TRectEntityQTree();
  tree->SetName(name);
  // The tree becomes a child of the editor before it is filled, so it has an owner whatever
  // happens during the fill.
  SetNextElement(tree);
  slot = tree;
  Owned<TAddEntityToQTree> build(new TAddEntityToQTree());
  build->SetInput(layer);
  build->SetOutput(tree);
  build->DoIt();
  build->SetOutput(nullptr);
  if (ElementByHandle(self) != this) return false;
  // The slot is read again because the tree may have gone during the fill. The walks are prepared
  // only once the tree is full.
  if (TRectEntityQTree* built = slot.get()) built->PrepareWalks();
  return true;
}

void TEditorSRFPloch::BuildIndexes() {
  // Frame and target layers are required, the other two are optional. If either is missing, all
  // four trees are dropped, so no hit can come from an earlier activation.
  if (!frame_.get() || !target_.get()) {
    for (auto* slot : {&frameTree_, &targetTree_, &constructTree_, &sluTree_}) BuildTree(*slot, "", nullptr);
    return;
  }
  const int32_t self = HandleOf(this);
  StartProgress("Příprava vrstev...", 0, 0);
  if (ElementByHandle(self) != this) return;
  // A false answer means that the editor no longer exists, so not even EndProgress may be called
  // after it.
  if (!BuildTree(frameTree_, "Frame QT", frame_.get())) return;
  if (!BuildTree(targetTree_, "Target QT", target_.get())) return;
  if (!BuildTree(constructTree_, "Construct QT", construct_.get())) return;
  if (!BuildTree(sluTree_, "SLU QT", slu_.get())) return;
  EndProgress();
}

void TEditorSRFPloch::Activate() {
  const int32_t self = HandleOf(this);
  CleanUp();
  // Set before the base call, whose own EditStep gives back the state it found. Activated again
  // out of state 2, an activation that throws then ends at 0 and not at 2.
  EditState = 0;
  TGraphicEditor::Activate();
  if (ElementByHandle(self) != this) return;
  EditStep step(*this, 0);
  RunLevels();
  if (ElementByHandle(self) != this) return;
  BuildIndexes();
  if (ElementByHandle(self) != this) return;
  // HitTest gives up while either finder is busy, so a flag left standing would stop hit tests
  // after this activation too.
  GetPointFinder()->SetBusy(false);
  FrameFinder()->SetBusy(false);
  targetHit_ = frameHit_ = false;
  // The editor becomes ready only here, once layers and trees are in place; until then it ignores
  // mouse moves and clicks.
  step.Leave(1);
}

void TEditorSRFPloch::HitTest() {
  TFindRectEntityInQTreeByXY* targets = GetPointFinder();
  TFindRectEntityInQTreeByXY* frames = FrameFinder();
  // Returning before the flags are cleared keeps the last hit while a search is still running.
  if (targets->GetBusy() || frames->GetBusy()) return;
  targetHit_ = frameHit_ = false;
  hitTarget_ = nullptr;
  hitFrame_ = nullptr;
  int32_t cursor = kCursorNothing;
  // Hatched areas are searched first because they lie inside a frame and both would be hit; the
  // frame counts only where nothing is hatched yet.
  if (TElement* hatched = PickIn(targets, targetTree_.get(), x_, y_)) {
    hitTarget_ = hatched;
    targetHit_ = true;
    cursor = kCursorHatched;
  } else if (TElement* frame = PickIn(frames, frameTree_.get(), x_, y_)) {
    hitFrame_ = frame;
    frameHit_ = true;
    cursor = kCursorFrame;
  }
  SetCursorIndex(cursor);
}

void TEditorSRFPloch::OnMouseMove(TFenraMessage*& msg, bool& handled) {
  handled = true;
  auto* e = msg ? msg->As<TFenraMouseEvent>() : nullptr;
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  // Outside state 1 the stored point and hit must stay as the click left them, since building,
  // joining and the dialog still work with them.
  if (!e || !p || EditState != 1) return;
  p->PageToModelPoint(e->X, e->Y, x_, y_);
  HitTest();
}

void TEditorSRFPloch::SetCurrent(TAreaElement* area) {
  TAreaElement* old = current_.get();
  // Setting the same area again must stop here, or LetGo below would release the area still in
  // use.
  if (old == area) return;
  // The new area is held before the old one is let go, so it already has an owner when the release
  // happens.
  HoldAsChild(this, area);
  current_ = area;
  LetGo(this, old);
}

void TEditorSRFPloch::CleanUp() {
  SetInput(nullptr);
  // Pointers are copied and the members emptied before anything is released, so code that runs
  // during a release finds no half-cleared state. The areas go before the lines they were built
  // from.
  TEntity* built = built_.get();
  TPolyLineString* founded = founded_.get();
  TAreaElement* current = current_.get();
  built_ = nullptr;
  founded_ = nullptr;
  current_ = nullptr;
  hatched_ = nullptr;
  frameElement_ = nullptr;
  framePart_ = nullptr;
  LetGo(this, built);
  LetGo(this, current);
  LetGo(this, founded);
  if (GetOutput()) SetOutput(nullptr);
}

// Gathers the lines around the frame part in a string held by the editor, which the caller has to
// let go of. Frame and SLU lines go in as copies. Unless copiesOnly is set, target and
// construction lines go in themselves, so that a new area can share them with its neighbours.
// Answers null without a frame part.
TPolyLineString* TEditorSRFPloch::CollectLines(const char* name, bool copiesOnly) {
  TGeometry* part = framePart_.get();
  if (!part) return nullptr;
  auto* lines = new TPolyLineString();
  lines->SetName(name);
  HoldAsChild(this, lines);
  const ElementRef<TPolyLineString> ref(lines);
  ExtractLines(part, lines, true);
  // The bounds are renewed before the box is read, because that box decides which elements of the
  // other layers are looked at.
  part->RecalculateBounds();
  const TRectRec box{part->GetMinX(), part->GetMinY(), part->GetMaxX(), part->GetMaxY()};
  ExtractLines(ElementsAround(sluTree_.get(), box).get(), lines, true);
  if (!copiesOnly && ref) {
    Owned<TOwnerEntity> around = ElementsAround(targetTree_.get(), box);
    Owned<TOwnerEntity> construction = ElementsAround(constructTree_.get(), box);
    // Both layers go through one extraction, so NoDuplicates also covers a line found in each. The
    // containers only refer to the elements, so nothing leaves its layer.
    for (TElement* e : construction->Children()) around->SetNextElement(e);
    ExtractLines(around.get(), lines, false);
  }
  if (!ref) return nullptr;
  // The boxes of the lines come first, so the box of the string rests on current values.
  for (TElement* e : lines->Children())
    if (auto* line = e ? e->As<TPolyLineElement>() : nullptr) line->RecalculateBoundsFromCoords();
  lines->RecalculateBounds();
  return lines;
}

void TEditorSRFPloch::BuildAreas() {
  const int32_t self = HandleOf(this);
  TPolyLineString* lines = CollectLines("Founded lines", false);
  if (ElementByHandle(self) != this) return;
  if (!lines || lines->GetCount() == 0) {
    LetGo(this, lines);
    PostText(this, MessageCode::ProtocolText, GetName() + ": No lines for Area Found! ");
    return;
  }
  // Kept for as long as the offer lasts, because the areas are built from these very lines.
  founded_ = lines;
  TElement* out = nullptr;
  {
    Owned<TCreateAreasFromLinesTool> build(new TCreateAreasFromLinesTool());
    build->SetInput(lines);
    build->DoIt();
    if (ElementByHandle(self) != this) return;
    out = build->GetOutput();
    build->SetOutput(nullptr);
    // Held before the tool goes, which may own it.
    HoldAsChild(this, out);
  }
  TEntity* built = out ? out->AsEntity() : nullptr;
  if (!built) {
    LetGo(this, out);
    Report(GetName() + ": linie rámce neuzavírají žádnou plochu", MsgKind::Information);
    return;
  }
  built_ = built;
  bool anyArea = false;
  for (TElement* e : built->Children()) {
    auto* a = e ? e->As<TAreaElement>() : nullptr;
    if (!a) continue;
    anyArea = true;
    // The first area containing the click becomes the current one; the others stay in built_ for
    // Join. If the click lies in none, current_ stays null and OfferToDialog just cleans up.
    if (a->IsHit(x_, y_, 0)) {
      SetCurrent(a);
      SetOutput(a);
      break;
    }
  }
  if (!anyArea) Report(GetName() + ": linie rámce neuzavírají žádnou plochu", MsgKind::Information);
}

// A Shift click adds the built area under the mouse to the current one.
void TEditorSRFPloch::Join() {
  TGeometry* part = framePart_.get();
  TAreaElement* current = current_.get();
  TEntity* built = built_.get();
  // The click has to lie in the same frame part and, by the next test, outside everything already
  // hatched. Whenever a test fails, the current area stays as it was.
  if (!part || !current || !part->IsHit(x_, y_, 0)) return;
  if (PickIn(GetPointFinder(), targetTree_.get(), x_, y_)) return;
  if (!built || built->GetCount() == 0) return;
  TAreaElement* other = nullptr;
  for (TElement* e : built->Children()) {
    auto* a = e ? e->As<TAreaElement>() : nullptr;
    if (a && a != current && a->IsHit(x_, y_, 0)) {
      other = a;
      break;
    }
  }
  if (!other) return;
  const int32_t self = HandleOf(this);
  // The union may run other code, so the second area is followed by reference and freed below only
  // if it still exists.
  const ElementRef<TAreaElement> otherRef(other);
  TAreaElement* joined = nullptr;
  {
    Owned<TGeometryUnion> unite(new TGeometryUnion());
    unite->SetGeometry1(current);
    unite->SetGeometry2(other);
    unite->DoIt();
    if (ElementByHandle(self) != this) return;
    TElement* made = unite->Error == 0 ? unite->GetOutput() : nullptr;
    joined = made ? made->As<TAreaElement>() : nullptr;
    if (joined) {
      // The union leaves the tool, which frees its output, for the built
      // areas.
      unite->SetElementToRemove(joined);
      unite->SetOutput(nullptr);
      // The union gets an owner at once and can be joined again by a later click.
      AppendTo(built_.get(), joined);
    }
  }
  if (!joined) {
    // Without a shared boundary there is no union: the area offered stays.
    Report(GetName() + ": plochy nemají společnou hranici, nelze je spojit", MsgKind::Information);
    return;
  }
  // Taken before SetCurrent, which lets go of the former area and may free it.
  const ElementRef<TAreaElement> formerRef(current);
  SetCurrent(joined);
  SetOutput(joined);
  // Both parts go once the union stands for them. With areas 1, 2 and 3 built and 1 current, a
  // click in 2 leaves the union and 3, so no part can be picked a second time.
  if (TAreaElement* gone = otherRef.get()) gone->Free();
  if (TAreaElement* gone = formerRef.get()) gone->Free();
}

// Takes a box and not an element, because DeleteHatched calls it after the feature has been freed.
void TEditorSRFPloch::PostRegion(const TRectRec& box, bool valid) {
  // Each owner's message carries a region of its own and frees it.
  for (int i = 0; i < GetOwnersCount(); ++i) {
    TElement* receiver = GetOwner(i);
    if (!receiver) continue;
    auto* region = new TRectEntity();
    if (valid) region->SetBounds(box);
    PostMessageTo(this, MessageCode::RedrawRegion, receiver, region, true);
  }
}

void TEditorSRFPloch::FileNewArea(TElement* feature) {
  TEntity* layer = target_.get();
  TAreaElement* area = current_.get();
  if (!layer || !area) return;
  // The boundary lines are taken only when both layer and area exist; an early return leaves them
  // where they were.
  TakeLines(area);
  hatched_ = feature;
  AppendTo(layer, feature);
  // Without this entry the new area would not be found under the mouse until the next activation.
  if (TRectEntityQTree* tree = targetTree_.get()) tree->AddElement(feature);
}

void TEditorSRFPloch::DeleteHatched(bool returnLines) {
  TElement* feature = hatched_.get();
  TAreaElement* area = current_.get();
  if (!feature || !area) return;
  TEntity* construction = construct_.get();
  if (returnLines && construction) {
    // The area and its holes count as one owner group: a line used only within the group is free
    // to return to the construction layer.
    std::vector<const TElement*> own{area};
    if (THolesEntity* holes = area->GetHoles())
      for (TElement* h : holes->Children()) own.push_back(h);
    for (TPolyLineElement* line : BoundaryLines(area)) {
      bool shared = false;
      for (int i = 0; i < line->GetOwnersCount() && !shared; ++i) {
        TElement* owner = line->GetOwner(i);
        // A line between two hatched areas is also owned by the neighbour, which is not in the
        // group, so it stays there. This has to be settled before the feature is freed, while the
        // owners can still be asked.
        shared = owner && owner->Is<TAreaElement>() && std::find(own.begin(), own.end(), owner) == own.end();
      }
      if (shared || line->IsOwnedBy(construction)) continue;
      AppendTo(construction, line);
      if (TRectEntityQTree* tree = constructTree_.get()) tree->AddElement(line);
    }
  }
  // The box is read before the feature goes, since the region has to be redrawn afterwards.
  TRectRec box{0, 0, 0, 0};
  auto* rect = feature->As<TRectEntity>();
  const bool valid = rect && rect->GetIsValid();
  if (valid) box = {rect->GetMinX(), rect->GetMinY(), rect->GetMaxX(), rect->GetMaxY()};
  // Every reference to the feature is cleared before it is freed.
  SetInput(nullptr);
  SetOutput(nullptr);
  hatched_ = nullptr;
  feature->Free();
  PostRegion(box, valid);
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
  MessagePump().ProcessMessages();
}

void TEditorSRFPloch::CarryIntoSlu() {
  TAreaElement* area = current_.get();
  TEntity* layer = slu_.get();
  if (!area || !layer) return;
  const int32_t self = HandleOf(this);
  auto* boundary = new TPolyLineString();
  HoldAsChild(this, boundary);
  const ElementRef<TPolyLineString> lines(boundary);
  const AtEnd release{[&] {
    if (ElementByHandle(self) == this) LetGo(this, lines.get());
  }};
  // The work is done on copies, so clearing and joining never alter the lines that bound the area
  // itself.
  ExtractLines(area, boundary, true);
  // Only frame and SLU lines are wanted here, those the boundary must not repeat. Without a frame
  // part this is null, and the loop below then removes nothing.
  TPolyLineString* fixed = CollectLines("FL", true);
  const ElementRef<TPolyLineString> fixedRef(fixed);
  const AtEnd releaseFixed{[&] {
    if (ElementByHandle(self) == this) LetGo(this, fixedRef.get());
  }};
  if (!lines) return;
  {
    Owned<TClearLines> clear(new TClearLines());
    clear->SetFixedLines(fixed);
    clear->SnapDistance = kCarrySnap;
    clear->SetInput(boundary);
    clear->DoIt();
    if (ElementByHandle(self) != this) return;
    clear->SetOutput(nullptr);
  }
  if (!lines) return;
  // Runs backwards because freeing a line shortens the list; the indexes still to be visited stay
  // valid.
  for (int i = boundary->GetCount() - 1; i >= 0; --i) {
    auto* line = boundary->GetElement(i) ? boundary->GetElement(i)->As<TPolyLineElement>() : nullptr;
    if (!line || !fixedRef) continue;
    double px = 0, py = 0, angle = 0;
    // An end can touch a fixed line where the stretch merely meets it, so the midpoint is tested.
    // A stretch of length 10 is tested at 5, and within 0.01 of a fixed line it is dropped.
    line->PointAtLength(line->GetLength() / 2, px, py, angle);
    for (TElement* f : fixedRef->Children()) {
      auto* on = f ? f->As<TPolyLineElement>() : nullptr;
      if (on && on->IsHit(px, py, kCarrySnap)) {
        boundary->FreeElement(line);
        break;
      }
    }
  }
  {
    Owned<TJoinSimpleLines> join(new TJoinSimpleLines());
    join->SetInput(boundary);
    join->DoIt();
    if (ElementByHandle(self) != this || !lines) return;
  }
  // Read again, because the layer may have gone while the tools ran.
  layer = slu_.get();
  if (!layer) return;
  // Loops over a copy of the list, since handing a line to its new feature may change the children
  // of the string.
  for (TElement* e : std::vector<TElement*>(boundary->Children())) {
    auto* line = e ? e->As<TPolyLineElement>() : nullptr;
    // A line of length 0.0005 is skipped, one of exactly 0.001 is carried.
    if (!line || line->GetCoordsCount() < 2 || line->GetLength() < kShortestCarried) continue;
    line->RecalculateBoundsFromCoords();
    auto* feature = new TMavelLineElement();
    // The defaults are narrowed to 16 bits, so they must lie between -32768 and 32767 to arrive
    // unchanged.
    feature->Druh = static_cast<int16_t>(DefSluGroup);
    feature->Barva = static_cast<int16_t>(DefSluColor);
    feature->Znacka = static_cast<int16_t>(DefSluSymbol);
    feature->Symbol = static_cast<int16_t>(DefSluSymbolExtra);
    feature->SetGeometry(line);
    AppendTo(layer, feature);
    // Indexed at once, so the next CollectLines already meets this line among the SLU lines.
    if (TRectEntityQTree* tree = sluTree_.get()) tree->AddElement(feature);
  }
}

void TEditorSRFPloch::OfferToDialog() {
  const int32_t self = HandleOf(this);
  const auto alive = [&] { return ElementByHandle(self) == this; };
  // However the offer ends, the lines, areas and references of this round are given up, provided
  // that the editor still exists.
  const AtEnd clear{[&] {
    if (alive()) CleanUp();
  }};
  TAreaElement* area = current_.get();
  TFenraDialog* dialog = GetDialog();
  if (!area || !dialog) return;
  TElement* hatched = hatched_.get();
  // hatched_ is set only by a click on an existing feature. A new area goes in as Input with no
  // Output; an old feature is both.
  const bool isNew = hatched == nullptr;
  dialog->SetInput(isNew ? static_cast<TElement*>(area) : hatched);
  dialog->SetOutput(isNew ? nullptr : hatched);
  dialog->SetCaption(isNew ? "Nová plocha" : "Stará plocha");
  SetObjectPropByName(dialog, "BigFrame", frameElement_.get());
  SetObjectPropByName(dialog, "Frame", framePart_.get());
  if (!RunOverHatch(*this, dialog)) return;
  const int32_t result = dialog->Result;
  // Result, answer and option are read before the dialog's Input and Output are cleared, which
  // would lose the answer.
  TElement* answer = dialog->GetOutput();
  const bool returnLines = TextToBool(GetPropTextByName(dialog, "ReturnLines"));
  dialog->SetInput(nullptr);
  dialog->SetOutput(nullptr);
  const auto announced = [&](TElement* changed) {
    if (changed) PostToOwners(this, MessageCode::RedrawRegion, changed);
    PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
    MessagePump().ProcessMessages();
  };
  switch (result) {
    case kResultFile:
      if (isNew) {
        // A dialog that made no feature filed nothing: the lines stay
        // where they were.
        if (!answer || !target_.get() || !current_.get()) return;
        FileNewArea(answer);
      }
      // An old feature comes here directly: nothing is filed again, only its region is redrawn and
      // the project marked as modified.
      if (!hatched_.get()) return;
      announced(hatched_.get());
      break;
    case kResultDelete:
      // A new area was never in a layer, so there is nothing to delete; CleanUp discards it.
      if (!isNew) DeleteHatched(returnLines);
      break;
    case kResultCarry: {
      // The box is copied first, because the area may be gone once the carrying is done.
      // PostRegion then handles the redrawing, so announced gets no element.
      const TRectRec box{area->GetMinX(), area->GetMinY(), area->GetMaxX(), area->GetMaxY()};
      const bool valid = area->GetIsValid();
      CarryIntoSlu();
      if (!alive()) return;
      PostRegion(box, valid);
      announced(nullptr);
      break;
    }
    default:
      break;
  }
}

void TEditorSRFPloch::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  handled = true;
  if (GetZeroActivity()) return;
  auto* e = msg ? msg->As<TFenraMouseEvent>() : nullptr;
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!e || !p || EditState == 0) return;
  p->PageToModelPoint(e->X, e->Y, x_, y_);
  const bool shift = (e->Shift & ssShift) != 0;
  const int32_t self = HandleOf(this);
  const auto alive = [&] { return ElementByHandle(self) == this; };

  // State 2 means that an earlier Shift click left an area on offer. Each further click tries to
  // join; one without Shift then goes on to the dialog with the result.
  if (EditState == 2) {
    EditStep step(*this, 2);
    // Erases the overlay while current_ is still the area it was drawn for; after Join the second
    // call would draw another shape and leave the old one standing.
    DrawEdited();
    if (!alive()) return;
    Join();
    if (!alive()) return;
    if (shift) {
      DrawEdited();
      if (alive()) step.Leave(2);
      return;
    }
    OfferToDialog();
    if (alive()) step.Leave(1);
    return;
  }
  if (EditState != 1 || (!targetHit_ && !frameHit_)) return;
  // State 2 during the step keeps mouse moves from changing the clicked point while the dialog
  // runs and messages are processed.
  EditStep step(*this, 2);
  // Shift plays no part for a hatched area, which goes straight to the dialog.
  if (targetHit_) {
    TElement* hatched = hitTarget_.get();
    auto* area = HitPart(hatched, x_, y_);
    TAreaElement* hit = area ? area->As<TAreaElement>() : nullptr;
    // The feature was hit, but its part under the point is not an area, so there is nothing to
    // offer and the editor waits for the next click.
    if (!hit) {
      step.Leave(1);
      return;
    }
    hatched_ = hatched;
    SetCurrent(hit);
    SetInput(hatched);
    SetOutput(hatched);
    // The click lies inside the hatched area, so inside its frame part.
    TElement* frame = PickIn(FrameFinder(), frameTree_.get(), x_, y_);
    frameElement_ = frame;
    framePart_ = HitPart(frame, x_, y_);
  } else {
    TElement* frame = hitFrame_.get();
    frameElement_ = frame;
    framePart_ = HitPart(frame, x_, y_);
    BuildAreas();
    if (!alive()) return;
    // Only a click that found an area can keep the offer open; a Shift click that found none goes
    // on to OfferToDialog, which cleans up.
    if (current_.get() && shift) {
      DrawEdited();
      if (alive()) step.Leave(2);
      return;
    }
  }
  OfferToDialog();
  if (alive()) step.Leave(1);
}

void TEditorSRFPloch::DrawEdited() { DrawHatched(*this, current_.get(), TBrushStyle::bsBDiagonal); }

void RegisterSRFEditorModule() {
  static bool done = false;
  // Later calls return here, so the class is registered once.
  if (done) return;
  done = true;
  RegisterElementClass(TEditorSRFPloch::StaticClass());
}

}  // namespace sulka
