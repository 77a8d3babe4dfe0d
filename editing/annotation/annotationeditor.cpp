/*
 * Lets the user pick, drag, rotate, restyle, copy, link and delete map labels with the mouse.
 * Activate finds the layers and builds quad-trees over them; mouse moves then choose the label,
 * and a press, a drag or a release works on it according to EditState. The chosen label is drawn
 * in exclusive-or, so a drawing must be repeated with unchanged geometry and state to take it off
 * again. Changes widen one shared rectangle, which is then sent for redraw, and post that the
 * project was modified. Reindex puts a moved label back where picking finds it.
 */
#include "editing/annotation/annotationeditor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "core/files/objectloader.h"
#include "core/tools/world.h"
#include "editing/annotation/annotation.h"
#include "editing/annotation/annotationdialog.h"
#include "editing/annotation/annotationinterpret.h"
#include "editing/annotation/createannotation.h"
#include "editing/editors/levelscript.h"
#include "editing/editors/mouseof.h"
#include "editing/editors/overlay.h"
#include "forestui/dialogcommon.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "render/drawing/strokefont.h"
#include "shell/fenradialog.h"
#include "ui/inputevents.h"
#include "ui/widgets.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "t_AnnotationEditor";

// These indexes must follow the order of the names in RegisterCursors: 2 is the third name,
// MOVE_POINT.
constexpr int32_t kCursorNoSelect = 0;
constexpr int32_t kCursorEditText = 1;
constexpr int32_t kCursorMovePoint = 2;
constexpr int32_t kCursorSelectArea = 3;

// The values of EditState. Picking is the resting state; rotating, choosing areas and moving
// leader ends are entered from the dialog (leader ends also with Shift) and lead back to picking
// when the button is released.
constexpr int32_t kStateNotReady = 0;
constexpr int32_t kStatePick = 1;
constexpr int32_t kStateRotate = 2;
constexpr int32_t kStateAreas = 3;
constexpr int32_t kStateLeaders = 4;

constexpr uint8_t kLeft = 0;
constexpr uint8_t kAnnotationRight = 1;

// The overlay grey, the grey a pressed label is painted in, the colour of
// a label made by a copy or a detach, and the background.
constexpr int32_t kXorGrey = 9474192;
constexpr int32_t kPressedGrey = 10526880;
constexpr int32_t kNewLabelColor = 11141375;
constexpr int32_t kPaintOut = 0;

// Half side of the leader-end squares and the reach of a leader end, in
// pixels.
constexpr double kLeaderEndPixels = 5;
// In model units, added in both directions. Unlike the leader reach it is not converted from
// pixels, so on the screen it grows with the zoom.
constexpr double kCopyOffset = 10;
// The gap to a linked label when the project's setup gives no usable one.
constexpr double kDefaultLinkDistance = 2;

const char* const kNothingToAdd = "Není co přidávat!!!";
const char* const kNothingToDetach = "Není co odpojit, zbyla jen jedna plocha!!!";
const char* const kFontError = "Annotation Text interpret - FontError !";
const char* const kLostCollection = "Annotation Text interpret - Lost collection !";

// Compares the exact class, so an element of a class derived from the leader is not taken for one.
// The static_casts to the leader class rely on this test.
bool IsExactlyAbscissa(const TElement* e) {
  return e && &e->ClassType() == &TAnnotationAbscissa::StaticClass();
}

TGeometryTextAnnotation* AsLabel(TElement* e) { return e ? e->As<TGeometryTextAnnotation>() : nullptr; }

// The first child label of a label: its linked label.
TGeometryTextAnnotation* FirstChildLabel(TGeometryTextAnnotation* label) {
  if (!label) return nullptr;
  for (TElement* c : label->Children())
    if (auto* l = AsLabel(c)) return l;
  return nullptr;
}

// Expects a label, not null. The first owner that is a label counts; the layer, though an owner
// too, is passed over.
TGeometryTextAnnotation* MasterOf(TGeometryTextAnnotation* label) {
  for (int i = 0; i < label->GetOwnersCount(); ++i)
    if (auto* m = AsLabel(label->GetOwner(i))) return m;
  return nullptr;
}

TGeometry* FirstGeometry(TGeometryTextAnnotation* label) {
  for (TElement* c : label->Children())
    if (c && c->Is<TGeometry>()) return static_cast<TGeometry*>(c);
  return nullptr;
}

// The anchor: the first geometry, or the first child in a layer without
// geometries.
TElement* AnchorOf(TGeometryTextAnnotation* label, bool noGeometry) {
  // Here the first child is the labelled element itself and need not be a geometry, so its class
  // is not checked.
  if (noGeometry) return label->GetCount() > 0 ? label->GetElement(0) : nullptr;
  return FirstGeometry(label);
}

// A container with a box takes the element through AddElement, another one through the general
// SetNextElement.
void AppendToContainer(TEntity* container, TElement* e) {
  if (auto* rect = container->As<TRectEntity>()) rect->AddElement(e);
  else container->SetNextElement(e);
}

// Items that are no integers are dropped and the rest move up: of the items 1, x, 3 the 3 gets
// index 1. CycleStyle pairs the two style lists by index, so a bad item shifts the pairs after it.
std::vector<int32_t> ParseStyles(const std::string& text) {
  std::vector<int32_t> out;
  for (const std::string& item : SplitItems(text)) {
    int32_t v = 0;
    if (TryStrToInt(item, v)) out.push_back(v);
  }
  return out;
}

std::string StylesText(const std::vector<int32_t>& list) {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + std::to_string(list[i]);
  return out;
}

// Takes a decimal comma or point and spaces around the number: " 2,5 " gives 2.5. The whole text
// must be used up, so "2 m" fails, and so do infinity and NaN. On failure value keeps what it
// held.
bool ParseNumber(std::string text, double& value) {
  std::replace(text.begin(), text.end(), ',', '.');
  const auto first = text.find_first_not_of(' ');
  const auto last = text.find_last_not_of(' ');
  if (first == std::string::npos) return false;
  const char* b = text.data() + first;
  const char* e = text.data() + last + 1;
  double v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || p != e || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// Every label of the container (not its children's), skipping what is no
// entity.
void CollectEntities(TEntity* level, std::vector<TElement*>& out) {
  if (!level) return;
  for (TElement* e : level->Children())
    if (e && e->AsEntity() && e->As<TRectEntity>()) out.push_back(e);
}

}  // namespace

// The layer names with setters look their layer up when assigned; the Aux names are stored as
// plain text and run later, when the auxiliary projects are needed.
SULKA_DEFINE_CLASS(TGeometryTextAnnotationEditor, kUnit) {
  using C = TGeometryTextAnnotationEditor;
  b.String<&C::GetLevelName, &C::SetLevelName>("LevelName");
  b.Boolean<&C::ByText, &C::ByText>("ByText");
  b.String<&C::GetByTextLevelName, &C::SetByTextLevelName>("ByTextLevelName");
  b.String<&C::AuxProjectsName, &C::AuxProjectsName>("AuxProjectsName");
  b.String<&C::AuxLevelName, &C::AuxLevelName>("AuxLevelName");
  b.String<&C::AuxByTextLevelName, &C::AuxByTextLevelName>("AuxByTextLevelName");
  b.Integer<&C::PixelTolerance, &C::PixelTolerance>("PixelTolerance");
  b.Boolean<&C::NoGeometry, &C::NoGeometry>("NoGeometry");
  b.String<&C::GetStyles, &C::SetStyles>("Styles");
  b.String<&C::GetAltStyles, &C::SetAltStyles>("AltStyles");
  b.Boolean<&C::Link, &C::Link>("Link");
  b.String<&C::GetLinkLevelName, &C::SetLinkLevelName>("LinkLevelName");
  b.String<&C::AuxLinkLevelName, &C::AuxLinkLevelName>("AuxLinkLevelName");
  b.Float<&C::LinkDistance, &C::LinkDistance>("LinkDistance");
}

// ---------------------------------------------------------------------------
// Properties

void TGeometryTextAnnotationEditor::SetLevelName(const std::string& line) {
  levelName_ = line;
  // An object file names the layer before the project's data are there:
  // the activation looks it up again.
  if (AssigningFromObjectFile()) return;
  // Assigned outside a load, the name is resolved at once; an empty name lets the layer go.
  level_ = line.empty() ? nullptr : RunLevelScript(line);
}

void TGeometryTextAnnotationEditor::SetByTextLevelName(const std::string& line) {
  byTextLevelName_ = line;
  // Left to Activate while an object file loads, as with the main layer.
  if (AssigningFromObjectFile()) return;
  byTextLevel_ = line.empty() ? nullptr : RunLevelScript(line);
}

void TGeometryTextAnnotationEditor::SetLinkLevelName(const std::string& line) {
  linkLevelName_ = line;
  if (AssigningFromObjectFile()) return;
  linkLevel_ = line.empty() ? nullptr : RunLevelScript(line);
}

std::string TGeometryTextAnnotationEditor::GetStyles() const { return StylesText(styles_); }
void TGeometryTextAnnotationEditor::SetStyles(const std::string& text) { styles_ = ParseStyles(text); }
std::string TGeometryTextAnnotationEditor::GetAltStyles() const { return StylesText(altStyles_); }
void TGeometryTextAnnotationEditor::SetAltStyles(const std::string& text) { altStyles_ = ParseStyles(text); }

TGeometryTextAnnotation* TGeometryTextAnnotationEditor::Edited() const { return edited_.get(); }
TGeometryTextAnnotation* TGeometryTextAnnotationEditor::LinkedLabel() const { return linked_.get(); }
TRectEntityQTree* TGeometryTextAnnotationEditor::LevelTree() const { return levelTree_.get(); }
TRectEntityQTree* TGeometryTextAnnotationEditor::ByTextTree() const { return byTextTree_.get(); }

void TGeometryTextAnnotationEditor::RegisterCursors() {
  SetNextCursorName("NOSELECT");
  SetNextCursorName("EDITTEXT");
  SetNextCursorName("MOVE_POINT");
  SetNextCursorName("SELECTAREANEW");
}

// ---------------------------------------------------------------------------
// Helpers

bool TGeometryTextAnnotationEditor::ToModel(const TFenraMouseEvent* e, double& x, double& y) {
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  // Without an event, a device or a projection there is no model point: x and y stay as they were,
  // and the callers give up the step that needs them.
  if (!e || !p) return false;
  p->PageToModelPoint(e->X, e->Y, x, y);
  return true;
}

// The one place where edited_ is assigned. It keeps the editor's input and the linked label in
// step with the picked label; null clears the three together.
void TGeometryTextAnnotationEditor::SetEdited(TGeometryTextAnnotation* label) {
  edited_ = label;
  SetInput(label);
  linked_ = FirstChildLabel(label);
}

// The tool is made on first use and held as a child of the editor. Its device is compared on each
// call, because the editor may have been given another one since.
TCreateTextAnnotation* TGeometryTextAnnotationEditor::LeaderTool() {
  TCreateTextAnnotation* tool = leaderTool_.get();
  if (!tool) {
    tool = new TCreateTextAnnotation();
    tool->SetName("LEADERS");
    SetNextElement(tool);
    leaderTool_ = tool;
  }
  if (tool->GetDevice() != GetDevice()) tool->SetDevice(GetDevice());
  return tool;
}

// Measures the label again after its text, style or angle changed. Callers do this before
// UpdateLeaders, so that the leaders are led to the label as it now stands. Without a layer, a
// device or a font nothing happens.
void TGeometryTextAnnotationEditor::Measure(TGeometryTextAnnotation* label) {
  TGeometryAnnotationCollection* layer = label ? AnnotationLayerOf(label) : nullptr;
  if (!layer || !GetDevice()) return;
  TCreateTextAnnotation* tool = LeaderTool();
  tool->Text();
  if (TBGIFont* font = tool->Font()) MeasureAnnotation(*font, *label, *layer);
}

void TGeometryTextAnnotationEditor::UpdateLeaders(TGeometryTextAnnotation* label) {
  if (!label || NoGeometry) return;
  LeaderTool()->UpdateLeaders(label);
}

// One rectangle serves all gestures: it is made on first use, kept as a child of the editor and
// emptied by ResetRect.
TRectEntity* TGeometryTextAnnotationEditor::RedrawRect() {
  if (TRectEntity* r = rect_.get()) return r;
  auto* r = new TRectEntity();
  r->SetName("REDRAW");
  SetNextElement(r);
  rect_ = r;
  return r;
}

// The far corner lies before the near one, which marks the box as empty until Extend adds to it.
void TGeometryTextAnnotationEditor::ResetRect() { RedrawRect()->SetBounds(TRectRec{0, 0, -1, -1}); }

// The rectangle grows and is not cut back here, so extending it before and after a change covers
// both the old and the new place. Linked labels and masters are not followed; callers extend those
// separately.
void TGeometryTextAnnotationEditor::Extend(TGeometryTextAnnotation* label, bool withLeaders) {
  if (!label) return;
  TRectEntity* r = RedrawRect();
  r->UpdateByElement(label);
  if (!withLeaders) return;
  for (TElement* c : label->Children())
    if (IsExactlyAbscissa(c)) r->UpdateByElement(c);
}

void TGeometryTextAnnotationEditor::SendRect() { SendToOwners(this, MessageCode::RedrawRegion, RedrawRect()); }

// The message carries the auxiliary project that holds the label, or null when the label is null,
// stands in the editor's own layer or has no such project.
void TGeometryTextAnnotationEditor::PostModified(TGeometryTextAnnotation* label) {
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, label ? AuxProjectOf(label) : nullptr);
}

TEntity* TGeometryTextAnnotationEditor::AuxProjects() {
  if (AuxProjectsName.empty()) return nullptr;
  return RunLevelScript(AuxProjectsName);
}

// Starts from those owners of the label that bear the name of the edited layer and climbs through
// first owners until an element held directly by the list of auxiliary projects turns up: that
// element is the project.
TEntity* TGeometryTextAnnotationEditor::AuxProjectOf(TGeometryTextAnnotation* label) {
  TEntity* level = level_.get();
  if (!label || !level || label->IsOwnedBy(level)) return nullptr;
  TEntity* aux = AuxProjects();
  if (!aux) return nullptr;
  for (int i = 0; i < label->GetOwnersCount(); ++i) {
    TElement* owner = label->GetOwner(i);
    if (!owner || owner->GetName() != level->GetName()) continue;
    for (TElement* e = owner; e;) {
      if (e->AsEntity() && e->IsOwnedBy(aux)) return e->AsEntity();
      TElement* up = e->GetOwnersCount() > 0 ? e->GetOwner(0) : nullptr;
      // A chain that leads back to its start would otherwise be climbed for ever.
      if (up == owner) break;
      e = up;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Activation

void TGeometryTextAnnotationEditor::ReadLinkDistance() {
  // Set first, so that a missing step on the path Setup, Annotation, LinkDistance leaves 2. A
  // value given earlier through the published property is replaced here too.
  LinkDistance = kDefaultLinkDistance;
  TWorld* world = World();
  TElement* model = world ? world->GetObjectModel() : nullptr;
  TElement* setup = model && model->AsEntity() ? model->AsEntity()->FindElementByName("Setup") : nullptr;
  TElement* annotation = setup && setup->AsEntity() ? setup->AsEntity()->FindElementByName("Annotation") : nullptr;
  TElement* value =
      annotation && annotation->AsEntity() ? annotation->AsEntity()->FindElementByName("LinkDistance") : nullptr;
  auto* text = value ? value->As<TStringElement>() : nullptr;
  if (!text) return;
  double v = 0;
  if (ParseNumber(text->GetAsString(), v)) {
    LinkDistance = v;
    return;
  }
  // A distance that is no number would place linked labels onto their
  // masters.
  Report(GetName() + ": vzdálenost připojeného popisu \"" + text->GetAsString() +
             "\" v nastavení není číslo, platí 2.",
         MsgKind::Warning);
}

void TGeometryTextAnnotationEditor::Activate() {
  // The lookups and the base activation may end with the editor gone; comparing the handle
  // afterwards shows this before the work goes on.
  const int32_t self = HandleOf(this);
  levelReported_ = false;
  // DrawLabel reports a label without a layer once; clearing the flag lets it report again after a
  // new activation.
  lostTold_ = false;
  level_ = levelName_.empty() ? nullptr : FindLevel(this, levelName_, levelReported_);
  if (ElementByHandle(self) != this) return;
  byTextLevel_ = byTextLevelName_.empty() ? nullptr : FindLevel(this, byTextLevelName_, levelReported_);
  if (ElementByHandle(self) != this) return;
  linkLevel_ = linkLevelName_.empty() ? nullptr : FindLevel(this, linkLevelName_, levelReported_);
  if (ElementByHandle(self) != this) return;
  {
    // The step is opened with kStateNotReady, a state in which press and release do nothing, and
    // is left for picking when the layers and trees are in place.
    EditStep step(*this, kStateNotReady);
    SetHighActivity(true);
    // An editor that is already active keeps its trees; they are built when it was inactive or the
    // tree is gone.
    if (!GetActive() || !levelTree_.get()) PrepareLevels();
    if (ElementByHandle(self) != this) return;
    // Linking needs its layer. The dialog enables its link button by this flag.
    Link = Link && linkLevel_.get() != nullptr;
    GetPointFinder()->SetBusy(false);
    TGraphicEditor::Activate();
    if (ElementByHandle(self) != this) return;
    // Picks from before are dropped, since the layers have just been looked up again.
    SetEdited(nullptr);
    leader_ = nullptr;
    area_ = nullptr;
    candidates_.clear();
    ReadLinkDistance();
    step.Leave(kStatePick);
  }
  SetHighActivity(false);
}

// Gathers the entities of the layer and, when auxLine is given, those of the layers found by
// running that line on each auxiliary project. The tree becomes a child of the editor and is
// returned even when it stayed empty.
TRectEntityQTree* TGeometryTextAnnotationEditor::BuildTree(const char* name, const char* progress, TEntity* level,
                                                           const std::string& auxLine) {
  std::vector<TElement*> entities;
  CollectEntities(level, entities);
  if (TEntity* aux = auxLine.empty() ? nullptr : AuxProjects())
    for (TElement* project : aux->Children())
      if (project) CollectEntities(RunElementScript(project, auxLine), entities);
  StartProgress(progress, 0, static_cast<int32_t>(entities.size()));
  auto* tree = new TRectEntityQTree();
  tree->SetName(name);
  SetNextElement(tree);
  std::vector<TElement*> valid;
  valid.reserve(entities.size());
  // An entity without a valid box has no place in the tree and so cannot be picked, though it
  // counts in the progress total.
  for (TElement* e : entities)
    if (static_cast<TRectEntity*>(e)->GetIsValid()) valid.push_back(e);
  if (!valid.empty()) {
    tree->Fill(valid);
    tree->PrepareWalks();
  }
  EndProgress();
  return tree;
}

void TGeometryTextAnnotationEditor::PrepareLevels() {
  TEntity* level = level_.get();
  if (!level) return;
  if (TRectEntityQTree* old = levelTree_.get()) {
    // The reference is cleared before the tree is freed, so that nothing running meanwhile reaches
    // it through the editor.
    levelTree_ = nullptr;
    FreeElement(old);
  }
  levelTree_ = BuildTree("LEVEL QT", "Příprava vrstev...", level, AuxLevelName);
  if (!ByText) return;
  TEntity* byText = byTextLevel_.get();
  if (!byText) {
    // Without its layer the comparison by text is switched off, and joining then offers the parts
    // of the label's own feature.
    ByText = false;
    return;
  }
  if (TRectEntityQTree* old = byTextTree_.get()) {
    byTextTree_ = nullptr;
    FreeElement(old);
  }
  byTextTree_ = BuildTree("ByTextLEVEL QT", "Příprava ByText...", byText, AuxByTextLevelName);
}

// ---------------------------------------------------------------------------
// Drawing

void TGeometryTextAnnotationEditor::DrawLabel(TGeometryTextAnnotation* label, bool xorPen, int32_t color) {
  // Draws the text and then the leaders, either in exclusive-or grey, where a second identical
  // call takes the drawing off, or in the given colour over the map. color has no effect when
  // xorPen is true.
  if (!label || !GetDevice()) return;
  TGeometryAnnotationCollection* layer = AnnotationLayerOf(label);
  if (!layer) {
    if (!lostTold_) PostText(this, MessageCode::ProtocolText, kLostCollection);
    lostTold_ = true;
    return;
  }
  TCreateTextAnnotation* tool = LeaderTool();
  tool->Text();
  TBGIFont* font = tool->Font();
  if (!font) return;
  TOverlayDrawing overlay(this, static_cast<TColor>(xorPen ? kXorGrey : color), 1, TPenStyle::psSolid,
                          xorPen ? TPenMode::pmXor : TPenMode::pmCopy);
  TDevice* d = overlay.Device();
  if (!d) return;
  try {
    PrepareAnnotationText(*font, *label, *layer);
    // Set again after the preparation, so that the text is stroked in the wanted colour whatever
    // pen the preparation left.
    overlay.SetPen(static_cast<TColor>(xorPen ? kXorGrey : color), 1);
    font->DrawText();
  } catch (const std::exception&) {
    // A text the font cannot stroke still shows its leaders.
  }
  if (layer->NoGeometry) return;
  for (TElement* c : label->Children()) {
    if (!IsExactlyAbscissa(c)) continue;
    const auto* leader = static_cast<const TAnnotationAbscissa*>(c);
    d->MoveTo(leader->X1, leader->Y1);
    d->LineTo(leader->X2, leader->Y2);
    // The squares belong to the leader state alone. A change to or from that state therefore
    // stands between two DrawEdited calls: the first takes the old look off, the second puts the
    // new one on.
    if (EditState == kStateLeaders) overlay.Square(leader->X1, leader->Y1, kLeaderEndPixels);
  }
}

// Called once before a change to erase and once after it to draw. Moving or turning the label, its
// leaders or its linked label without the first call leaves a ghost on the screen.
void TGeometryTextAnnotationEditor::DrawEdited() {
  TGeometryTextAnnotation* label = edited_.get();
  if (TCreateTextAnnotation* tool = GetDevice() ? LeaderTool() : nullptr)
    if (TBGIFont* font = tool->Font(); font && font->OpenErrorShown())
      PostText(this, MessageCode::ProtocolText, kFontError);
  if (!label) return;
  DrawLabel(label, true, 0);
  if (TGeometryTextAnnotation* linked = linked_.get()) DrawLabel(linked, true, 0);
}

// Paints in a plain colour, which a second call does not undo, so the region sent for redraw has
// to cover it. The linked label is read from the label's own children, not from linked_.
void TGeometryTextAnnotationEditor::Paint(TGeometryTextAnnotation* label, int32_t color) {
  if (!label) return;
  DrawLabel(label, false, color);
  if (TGeometryTextAnnotation* linked = FirstChildLabel(label); linked && linked->Visible)
    DrawLabel(linked, false, color);
}

// ---------------------------------------------------------------------------
// Mouse

void TGeometryTextAnnotationEditor::Pick(double x, double y) {
  TFindRectEntityInQTreeByXY* finder = GetPointFinder();
  // The finder may be in the middle of another search; the picked label then stays as it was.
  if (finder->GetBusy()) return;
  TGeometryTextAnnotation* found = nullptr;
  if (TRectEntityQTree* tree = levelTree_.get()) {
    finder->SetInput(tree);
    finder->X = x;
    finder->Y = y;
    // PixelTolerance is in screen pixels, and a negative one counts as 0. The conversion keeps the
    // reach the same on the screen at different scales.
    finder->Tolerance = PixelsToModel(GetDevice(), std::max(0, PixelTolerance));
    finder->DoIt();
    found = AsLabel(finder->GetOutput());
    // Taken out again, so that the finder does not go on pointing at the label.
    finder->SetOutput(nullptr);
  }
  SetEdited(found);
  SetCursorIndex(found ? kCursorEditText : kCursorNoSelect);
}

// The label stays fixed here and the pointer chooses a geometry: from the candidates when
// detaching or joining parts of one feature, from the second tree when joining by text.
void TGeometryTextAnnotationEditor::ChooseArea(double x, double y) {
  TGeometryTextAnnotation* label = edited_.get();
  // Where areas overlap, the chosen one stays chosen until the pointer leaves it.
  if (TGeometry* area = area_.get(); area && area->IsHit(x, y, 0)) {
    SetCursorIndex(kCursorSelectArea);
    return;
  }
  area_ = nullptr;
  if (detach_ || !ByText) {
    for (const auto& c : candidates_)
      if (TGeometry* g = c.get(); g && g->IsHit(x, y, 0)) {
        area_ = g;
        break;
      }
  } else if (TRectEntityQTree* tree = byTextTree_.get(); tree && label) {
    auto* feature = tree->PickAt(x, y, 0) ? tree->PickAt(x, y, 0)->As<TGeometryElement>() : nullptr;
    TGeometry* g = feature ? feature->GetHitGeometry(x, y, 0) : nullptr;
    // A feature qualifies when its compared property reads the same as the label's text and the
    // label does not hold the hit geometry yet.
    if (g && !g->IsOwnedBy(label) && feature->GetPropertyText(comparedProperty_) == label->GetText()) area_ = g;
  }
  SetCursorIndex(area_.get() ? kCursorSelectArea : kCursorEditText);
}

void TGeometryTextAnnotationEditor::PickLeader(double x, double y) {
  leader_ = nullptr;
  TGeometryTextAnnotation* label = edited_.get();
  // The same five pixels as the squares DrawLabel paints, turned into model units, so what can be
  // grabbed matches what is seen. The first leader end in reach is taken, not the nearest.
  const double reach = PixelsToModel(GetDevice(), kLeaderEndPixels);
  if (label)
    for (TElement* c : label->Children()) {
      if (!IsExactlyAbscissa(c)) continue;
      auto* l = static_cast<TAnnotationAbscissa*>(c);
      const double dx = std::fabs(l->X1 - x), dy = std::fabs(l->Y1 - y);
      // The two single distances rule out far ends before the true distance is worked out. With a
      // reach of 5, an end at dx 4 and dy 4 passes them but fails at about 5.66.
      if (dx <= reach && dy <= reach && std::hypot(dx, dy) <= reach) {
        leader_ = l;
        break;
      }
    }
  SetCursorIndex(leader_.get() ? kCursorMovePoint : kCursorEditText);
}

void TGeometryTextAnnotationEditor::OnMouseMove(TFenraMessage*& msg, bool& handled) {
  handled = true;
  double x = 0, y = 0;
  if (!ToModel(MouseOf(msg), x, y)) return;
  // Between the press and the start of a drag the window still reports
  // moves: the label keeps its press point, so that the drag carries it the
  // whole way the mouse went, and stays the picked one.
  if (pressed_ && EditState == kStatePick) return;
  lastX_ = x;
  lastY_ = y;
  if (!GetActive()) return;
  switch (EditState) {
    case kStatePick: Pick(x, y); break;
    case kStateRotate:
      if (TGeometryTextAnnotation* label = edited_.get()) {
        DrawEdited();
        double a = std::atan2(y - label->GetY(), x - label->GetX());
        // atan2 gives angles from -pi to pi, and a negative one is turned into its positive equal:
        // with the pointer straight on the negative Y side, -pi/2 becomes about 4.712.
        if (a < 0) a += 2 * 3.14159265358979323846;
        label->Angle = a;
        DrawEdited();
      }
      break;
    case kStateAreas: ChooseArea(x, y); break;
    case kStateLeaders: PickLeader(x, y); break;
    default: break;
  }
}

// Starts the redraw region afresh with the places occupied now, before anything moves; later steps
// widen it until SendRect. A press during rotation is ignored, because the release decides that
// state.
void TGeometryTextAnnotationEditor::OnMouseDown(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TGeometryTextAnnotation* label = edited_.get();
  if (!label || EditState == kStateNotReady || EditState == kStateRotate) return;
  ResetRect();
  Extend(label, true);
  if (!NoGeometry) {
    for (TElement* c : label->Children())
      if (auto* child = AsLabel(c)) {
        Extend(child, true);
        linked_ = child;
      }
    // Dragging a linked label parts it from its master, whose leaders are then updated, so the
    // master's present place is noted too.
    if (label->GetLinked())
      if (TGeometryTextAnnotation* master = MasterOf(label)) Extend(master, true);
  }
  // The grey goes straight onto the map and marks the old place; the exclusive-or drawing put over
  // it is the one that follows the mouse.
  Paint(label, kPressedGrey);
  DrawEdited();
  double x = 0, y = 0;
  if (EditState == kStatePick && ToModel(MouseOf(msg), x, y)) {
    lastX_ = x;
    lastY_ = y;
    // From here on OnMouseMove leaves the label and the press point alone until the button is
    // released or the drag ends.
    pressed_ = true;
  }
}

void TGeometryTextAnnotationEditor::OnStartDrag(TFenraMessage*& msg, bool& handled) {
  TGraphicEditor::OnStartDrag(msg, handled);
  // Set after the base call, so the message counts as handled whatever the base left there.
  handled = true;
}

namespace {
// Sets the flag for one step and clears it however the step ends.
class Guard {
 public:
  explicit Guard(bool& flag) : flag_(flag) { flag_ = true; }
  ~Guard() { flag_ = false; }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  // Held by reference, so the guard must not outlive the object that owns the flag.
  bool& flag_;
};
}  // namespace

void TGeometryTextAnnotationEditor::OnDragOver(TFenraMessage*& msg, bool& handled) {
  handled = true;
  // A drag message that arrives while another is being handled is dropped, since overlapping steps
  // would upset the pairs of erasing and drawing. Its distance is not lost: the next step measures
  // from lastX_ and lastY_.
  if (dragging_) return;
  Guard guard(dragging_);
  double x = 0, y = 0;
  if (!ToModel(MouseOf(msg), x, y)) return;
  TGeometryTextAnnotation* label = edited_.get();
  if (!label) return;
  if (EditState == kStatePick) {
    DrawEdited();
    // The step is the way since the previous message, not since the press: from x 100 over 103 to
    // 107 the label moves by 3 and then by 4.
    const double dx = x - lastX_, dy = y - lastY_;
    label->OffsetBounds(dx, dy);
    if (TGeometryTextAnnotation* linked = linked_.get()) linked->OffsetBounds(dx, dy);
    UpdateLeaders(label);
    DrawEdited();
  } else if (EditState == kStateLeaders) {
    if (TAnnotationAbscissa* leader = leader_.get()) {
      DrawEdited();
      const int index = label->IndexOf(leader);
      // The anchor is found by position, as the child after the leader. If there is none or it is
      // no geometry, the leader end does not move.
      TElement* next = index >= 0 && index + 1 < label->GetCount() ? label->GetElement(index + 1) : nullptr;
      auto* anchor = next ? next->As<TGeometry>() : nullptr;
      if (anchor && anchor->IsHit(x, y, 0)) {
        leader->X1 = x;
        leader->Y1 = y;
        // The geometry is shared with its feature, so the feature's reference point moves as well.
        // While the pointer is outside the geometry the end waits at its last place.
        anchor->SetAbsRefX(x);
        anchor->SetAbsRefY(y);
        UpdateLeaders(label);
      }
      DrawEdited();
    }
  }
  lastX_ = x;
  lastY_ = y;
}

void TGeometryTextAnnotationEditor::OnEndDrag(TFenraMessage*&, bool& handled) {
  handled = true;
  pressed_ = false;
  TGeometryTextAnnotation* label = edited_.get();
  if (!label) return;
  SetCursorIndex(kCursorNoSelect);
  if (EditState == kStateLeaders) {
    // Erases the drawing with its squares while the leader state still holds; the call at the end
    // of the method draws it without them.
    DrawEdited();
    EditState = kStatePick;
    Extend(label, true);
  } else if (EditState == kStatePick) {
    if (label->GetLinked()) {
      // Looked up before the parting, after which the label no longer has this owner.
      TGeometryTextAnnotation* master = MasterOf(label);
      label->SetUnLink(true);
      if (master) {
        UpdateLeaders(master);
        Extend(master, true);
      }
    }
    Reindex(label);
    Extend(label, true);
  }
  DrawEdited();
  PostModified(label);
  SendRect();
}

// Takes the label out of the tree cells chosen by its old box, out of its layer and in again, and
// adds it to the tree by its new box. Without this, Pick would keep looking for the label at its
// old place.
void TGeometryTextAnnotationEditor::Reindex(TGeometryTextAnnotation* label) {
  TGeometryAnnotationCollection* layer = AnnotationLayerOf(label);
  RemoveFromQTreeCells(label);
  if (layer) {
    // Held here while it changes place, so that leaving the layer never
    // leaves it without a holder.
    SetNextElement(label);
    layer->SetElementToRemove(label);
    AppendToContainer(layer, label);
    SetElementToRemove(label);
  }
  if (TRectEntityQTree* tree = levelTree_.get()) tree->AddElement(label);
}

// Finishes what the state began: applies or abandons an area, accepts or takes back a rotation,
// opens the dialog on a right click or acts on the modifier keys. The first DrawEdited removes the
// overlay while the state it was drawn in still holds.
void TGeometryTextAnnotationEditor::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  handled = true;
  pressed_ = false;
  TFenraMouseEvent* e = MouseOf(msg);
  TGeometryTextAnnotation* label = edited_.get();
  if (!e || !label || EditState == kStateNotReady) return;
  const int32_t self = HandleOf(this);
  DrawEdited();
  if (EditState == kStateAreas) {
    if (e->Button != kLeft) {
      area_ = nullptr;
      candidates_.clear();
    } else {
      ApplyArea();
      // Read again, because detaching makes the new copy the edited label.
      PostModified(edited_.get());
    }
    Extend(edited_.get(), true);
    SendRect();
    EditState = kStatePick;
    return;
  }
  if (EditState == kStateRotate) {
    if (e->Button == kAnnotationRight) {
      // Turning changed the angle alone, so giving the saved one back is enough: the box and the
      // leaders still fit it.
      label->Angle = savedAngle_;
      e->Button = kLeft;
    } else if (e->Button == kLeft) {
      // The box still belongs to the angle from before the rotation, so it is measured first, then
      // the leaders and the tree follow it.
      Measure(label);
      UpdateLeaders(label);
      Reindex(label);
      PostModified(label);
    }
    EditState = kStatePick;
    Extend(label, true);
    SendRect();
    return;
  }
  EditState = kStatePick;
  DrawEdited();
  // Without a dialog a right click goes on to the modifier keys, as the other buttons do.
  if (e->Button == kAnnotationRight && GetDialog()) {
    RunDialog(e);
    return;
  }
  (void)self;
  Modifiers(e);
}

// ---------------------------------------------------------------------------
// The dialog

bool TGeometryTextAnnotationEditor::CanBeDeleted(TGeometryTextAnnotation* label) {
  // The last label of an anchor cannot be deleted: the anchor's owners must include another label
  // of the same layer.
  TElement* anchor = AnchorOf(label, NoGeometry);
  TGeometryAnnotationCollection* layer = AnnotationLayerOf(label);
  if (!anchor || !layer) return false;
  for (int i = 0; i < anchor->GetOwnersCount(); ++i) {
    auto* other = AsLabel(anchor->GetOwner(i));
    if (other && other != label && AnnotationLayerOf(other) == layer) return true;
  }
  return false;
}

// Fills the dialog by property name, runs it and turns its result into an action. Moving leaders,
// joining, detaching and rotating just set the state here and leave the work to the mouse messages
// that follow.
void TGeometryTextAnnotationEditor::RunDialog(TFenraMouseEvent* e) {
  TFenraDialog* dialog = GetDialog();
  TGeometryTextAnnotation* label = edited_.get();
  if (!dialog || !label) return;
  const int32_t self = HandleOf(this);
  const int32_t dialogHandle = HandleOf(dialog);
  // The label, the dialog or the editor may be freed while the window is open; this reference and
  // the two handles show it before they are used again.
  ElementRef<TGeometryTextAnnotation> held(label);
  dialog->SetPropertyBoolean("IsVisible", label->Visible);
  dialog->SetPropertyBoolean("Fous", !label->NoFous);
  dialog->SetPropertyBoolean("NoGeometry", NoGeometry);
  dialog->SetPropertyBoolean("CanBeDeleted", CanBeDeleted(label));
  dialog->SetPropertyBoolean("CanBeLinked", Link);
  dialog->SetPropertyBoolean("Link", !label->GetLinked());
  // Ticked beforehand when the angle is already 0, so leaving or unticking it then changes
  // nothing.
  dialog->SetPropertyBoolean("ZeroAngle", label->Angle == 0);
  PlaceDialogAtMouse(dialog);
  dialog->DontShowForm = false;
  dialog->DoIt();
  if (ElementByHandle(self) != this || ElementByHandle(dialogHandle) != dialog || !held.get()) return;
  const int32_t result = dialog->Result;
  switch (result) {
    case kResultOK: {
      const bool visible = dialog->GetPropertyBoolean("IsVisible");
      label->Visible = visible;
      if (TGeometryTextAnnotation* linked = linked_.get()) linked->Visible = visible;
      const bool fous = dialog->GetPropertyBoolean("Fous");
      // The check box says that there is a leader, the field that there is none, hence the
      // negation on one side.
      if (fous != !label->NoFous) {
        label->NoFous = !fous;
        UpdateLeaders(label);
        Extend(label, true);
        SendRect();
      }
      if (dialog->GetPropertyBoolean("ZeroAngle") && label->Angle != 0) {
        label->Angle = 0;
        Measure(label);
        UpdateLeaders(label);
        Extend(label, true);
        SendRect();
        Reindex(label);
      }
      PostModified(label);
      Modifiers(e);
      return;
    }
    case kAnnotationResultLeaders:
      DrawEdited();
      EditState = kStateLeaders;
      DrawEdited();
      return;
    case kAnnotationResultJoin:
      // By text, CollectCandidates returns false after noting the property to compare: the areas
      // are looked up later under the pointer, so an empty list is no reason to stop.
      if (!CollectCandidates(false) && !ByText) {
        Report(kNothingToAdd, MsgKind::Warning);
        Modifiers(e);
        return;
      }
      EditState = kStateAreas;
      return;
    case kAnnotationResultCopy:
      CopyLabel();
      PostModified(edited_.get());
      return;
    case kAnnotationResultDetach:
      if (!CollectCandidates(true)) {
        Report(kNothingToDetach, MsgKind::Warning);
        Modifiers(e);
        return;
      }
      EditState = kStateAreas;
      return;
    case kAnnotationResultDelete: DeleteLabel(); return;
    case kAnnotationResultLink:
      ToggleLink();
      Modifiers(e);
      return;
    case kAnnotationResultAngle:
      // Kept for a right release, which restores it.
      savedAngle_ = label->Angle;
      EditState = kStateRotate;
      return;
    default: Modifiers(e); return;
  }
}

// Ctrl goes before Shift, and Shift before Alt: Ctrl+Alt switches between the two texts, Ctrl
// without Alt the visibility, Shift without Ctrl enters the leader state, and Alt alone changes
// the style.
void TGeometryTextAnnotationEditor::Modifiers(TFenraMouseEvent* e) {
  TGeometryTextAnnotation* label = edited_.get();
  if (!label) return;
  const bool ctrl = (e->Shift & ssCtrl) != 0, alt = (e->Shift & ssAlt) != 0, shift = (e->Shift & ssShift) != 0;
  // The region is sent even when no key acts, which clears the grey that the press painted.
  if (NoGeometry || (!ctrl && !alt && !shift)) {
    SendRect();
    return;
  }
  if (ctrl) {
    if (alt) {
      label->AltText = !label->AltText;
      Measure(label);
      UpdateLeaders(label);
      Extend(label, true);
    } else {
      label->Visible = !label->Visible;
    }
    PostModified(label);
    SendRect();
  } else if (shift) {
    DrawEdited();
    EditState = kStateLeaders;
    DrawEdited();
  } else if (alt) {
    CycleStyle(label);
    PostModified(label);
  }
}

// Swaps a style for the one at the same index in the other list. With Styles 1,2,3 and AltStyles
// 11,12,13, style 2 is found at index 1 and becomes 12; the next call brings 2 back. An index the
// other list does not reach leaves the style as it is.
void TGeometryTextAnnotationEditor::CycleStyle(TGeometryTextAnnotation* label) {
  if (styles_.empty() || altStyles_.empty()) return;
  int32_t style = label->Style;
  // A label with style 0 shows the layer's, so that one is looked up; the style found for it is
  // then stored on the label itself.
  if (style == 0)
    if (TGeometryAnnotationCollection* layer = AnnotationLayerOf(label)) style = layer->Style;
  const std::vector<int32_t>* other = nullptr;
  size_t at = 0;
  if (auto it = std::find(styles_.begin(), styles_.end(), style); it != styles_.end()) {
    other = &altStyles_;
    at = static_cast<size_t>(it - styles_.begin());
  } else if (auto alt = std::find(altStyles_.begin(), altStyles_.end(), style); alt != altStyles_.end()) {
    other = &styles_;
    at = static_cast<size_t>(alt - altStyles_.begin());
  } else {
    return;
  }
  if (at < other->size() && (*other)[at] != style) {
    label->Style = (*other)[at];
    Measure(label);
    UpdateLeaders(label);
    Extend(label, true);
  }
  SendRect();
}

// Prepares the choice of an area and tells whether there is a list to choose from. detach_ is
// kept, because ChooseArea and ApplyArea later act by it.
bool TGeometryTextAnnotationEditor::CollectCandidates(bool detach) {
  area_ = nullptr;
  candidates_.clear();
  detach_ = detach;
  TGeometryTextAnnotation* label = edited_.get();
  if (!label) return false;
  if (detach) {
    for (TElement* c : label->Children())
      if (c && c->Is<TGeometry>()) candidates_.emplace_back(static_cast<TGeometry*>(c));
    // The label has to keep a geometry, so with a single one there is nothing to detach.
    if (candidates_.size() < 2) candidates_.clear();
    return !candidates_.empty();
  }
  if (ByText) {
    TGeometryAnnotationCollection* layer = AnnotationLayerOf(label);
    comparedProperty_ = layer ? layer->PropertyName : std::string();
    return false;
  }
  auto* feature = LabelledElementOf(label) ? LabelledElementOf(label)->As<TGeometryElement>() : nullptr;
  auto* multi = feature && feature->GetGeometry() ? feature->GetGeometry()->As<TMultiAreaElement>() : nullptr;
  // Parts the label already holds are left out, and a feature whose geometry is no multi-area
  // offers none.
  if (multi)
    for (int p = 0; p < multi->GetCount(); ++p)
      if (auto* part = multi->GetPart(p) ? multi->GetPart(p)->As<TGeometry>() : nullptr)
        if (!part->IsOwnedBy(label)) candidates_.emplace_back(part);
  return !candidates_.empty();
}

// Detaching moves the area from the edited label to a new copy of it; joining moves the area from
// other labels of the layer to the edited one. Without a chosen area the choice is merely cleared.
void TGeometryTextAnnotationEditor::ApplyArea() {
  TGeometryTextAnnotation* label = edited_.get();
  TGeometry* area = area_.get();
  if (label && area) {
    TGeometryAnnotationCollection* layer = AnnotationLayerOf(label);
    if (detach_) {
      const bool noAnchor = label->NoAnchor;
      // Switched on for the removal, because the label would otherwise leave a lost anchor in
      // place of the geometry; its own setting comes back right after.
      label->NoAnchor = true;
      label->SetElementToRemove(area);
      label->NoAnchor = noAnchor;
      UpdateLeaders(label);
      Paint(label, kPaintOut);
      Owned<TElement> made = CopyElement(label);
      auto* copy = made ? made->As<TGeometryTextAnnotation>() : nullptr;
      if (copy && layer) {
        // Released just before the layer takes the copy over. Without a layer this point is not
        // reached, and the copy stays with made.
        made.release();
        AppendToContainer(layer, copy);
        copy->SetNextElement(area);
        copy->SetX(area->GetX());
        copy->SetY(area->GetY());
        Measure(copy);
        UpdateLeaders(copy);
        if (TRectEntityQTree* tree = levelTree_.get()) tree->AddElement(copy);
        Extend(copy, true);
        // The release goes on to extend the region and post the change, and does both for the new
        // label.
        SetEdited(copy);
        Paint(copy, kNewLabelColor);
      }
    } else {
      // Runs backwards because the removal shortens the owner list; the index is checked again in
      // case more than one owner went at a time.
      for (int i = area->GetOwnersCount(); i-- > 0;) {
        if (i >= area->GetOwnersCount()) continue;
        auto* other = AsLabel(area->GetOwner(i));
        // Labels of other layers may share the geometry and are left alone.
        if (!other || other == label || AnnotationLayerOf(other) != layer) continue;
        Extend(other, true);
        const bool noAnchor = other->NoAnchor;
        other->NoAnchor = true;
        other->SetElementToRemove(area);
        other->NoAnchor = noAnchor;
        UpdateLeaders(other);
      }
      label->SetNextElement(area);
      UpdateLeaders(label);
    }
  }
  area_ = nullptr;
  candidates_.clear();
}

// Copies the label and, for a pair, its linked label, each into the layer of its original and 10
// units away in both directions: a box from 100, 50 comes to start at 110, 60. The copy then
// becomes the edited label.
void TGeometryTextAnnotationEditor::CopyLabel() {
  TGeometryTextAnnotation* label = edited_.get();
  TGeometryAnnotationCollection* layer = label ? AnnotationLayerOf(label) : nullptr;
  if (!layer) return;
  Paint(label, kPaintOut);
  auto copyOne = [&](TGeometryTextAnnotation* from) -> TGeometryTextAnnotation* {
    TGeometryAnnotationCollection* fromLayer = AnnotationLayerOf(from);
    Owned<TElement> made = CopyElement(from);
    auto* copy = made ? made->As<TGeometryTextAnnotation>() : nullptr;
    if (!copy || !fromLayer) return nullptr;
    made.release();
    // The copy is tied to the first anchor of the original; further geometries are not added here.
    TElement* anchor = AnchorOf(from, NoGeometry);
    AppendToContainer(fromLayer, copy);
    if (anchor) copy->SetNextElement(anchor);
    copy->OffsetBounds(kCopyOffset, kCopyOffset);
    if (TRectEntityQTree* tree = levelTree_.get()) tree->AddElement(copy);
    return copy;
  };
  TGeometryTextAnnotation* linked = linked_.get();
  TGeometryTextAnnotation* copy = copyOne(label);
  if (!copy) return;
  if (linked)
    if (TGeometryTextAnnotation* linkedCopy = copyOne(linked)) copy->SetNextElement(linkedCopy);
  UpdateLeaders(copy);
  // Comes after the linked copy is attached, because SetEdited looks for the linked label among
  // the children.
  SetEdited(copy);
  Extend(copy, true);
  Paint(copy, kNewLabelColor);
}

void TGeometryTextAnnotationEditor::DeleteLabel() {
  TGeometryTextAnnotation* label = edited_.get();
  if (!label) return;
  // Looked up first, as the project is found through the label's owners, which cannot be asked
  // after Free. Its handle is kept instead of the pointer, in case the freeing takes the project
  // along.
  TEntity* aux = AuxProjectOf(label);
  const int32_t auxHandle = aux ? HandleOf(aux) : 0;
  // The editor lets go of the label before it is freed. The region gathered by the press still
  // covers its place, so the redraw clears it.
  SetEdited(nullptr);
  label->Free();
  SendRect();
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, auxHandle ? ElementByHandle(auxHandle) : nullptr);
}

// Parts a linked label from its master, or hangs the label on the label of the link layer that
// stands over the same geometry. Without a geometry, or without a master to link to, nothing
// changes.
void TGeometryTextAnnotationEditor::ToggleLink() {
  TGeometryTextAnnotation* label = edited_.get();
  TGeometry* first = label ? FirstGeometry(label) : nullptr;
  if (!first) return;
  TEntity* linkLevel = linkLevel_.get();
  // A label of an auxiliary project looks for its master in that project's own link layer instead
  // of the main one.
  if (TEntity* aux = AuxProjectOf(label); aux && !AuxLinkLevelName.empty())
    linkLevel = RunElementScript(aux, AuxLinkLevelName);
  TGeometryTextAnnotation* master =
      linkLevel ? AsLabel(first->FindUpByClassOwnedBy(TGeometryTextAnnotation::StaticClass(), linkLevel)) : nullptr;
  // If the edited layer is the link layer itself, the search can come upon the label, which must
  // not become its own master.
  if (master == label) master = nullptr;
  if (label->GetLinked()) {
    TGeometryTextAnnotation* owner = MasterOf(label);
    label->SetUnLink(true);
    if (TGeometryTextAnnotation* m = master ? master : owner) {
      UpdateLeaders(m);
      Extend(m, true);
      SendRect();
    }
    return;
  }
  if (!master) return;
  // Placed to the left of the master with the gap between them: a master at X 100, a width of 20
  // and a distance of 2 give 78, so an unturned label ends at 98.
  label->SetX(master->GetX() - label->GetWidth() - LinkDistance);
  label->SetY(master->GetY());
  if (!label->IsOwnedBy(master)) master->SetNextElement(label);
  // Set before the leaders are updated, so that the linked label ends up without one of its own.
  label->NoFous = true;
  UpdateLeaders(master);
  UpdateLeaders(label);
  // Moved beside its master, the label is picked there from now on.
  Reindex(label);
  Extend(label, true);
  SendRect();
}

// Registers the dialog's class along with the editor's; a repeated call changes nothing.
void RegisterAnnotationEditorModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterTextAnnotationDialogModule();
  RegisterElementClass(TGeometryTextAnnotationEditor::StaticClass());
}

}  // namespace sulka
