/*
 * Lets the user select elements by clicking or by dragging a band. TGraphicSelector holds the
 * common part: the selection logic, highlighting through the interpreter and the rubber band.
 * Frame selectors first find the frame under the click and search inside it with a walker, while
 * frameless ones search a quadtree built over one layer on activation. Both then call Select,
 * which changes either the single output or the entity named by SelectLevelName. Drawing a
 * highlight again takes it off, so each change of the selection must go with exactly one drawing
 * of the elements concerned. That drawing also lets messages run, so callers look elements up by
 * handle afterwards.
 */
#include "editing/editors/selectors.h"

#include <algorithm>
#include <exception>
#include <unordered_set>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/files/objectloader.h"
#include "editing/editors/levelscript.h"
#include "editing/editors/mouseof.h"
#include "geometry/features.h"
#include "geometry/projection.h"
#include "geometry/spatial/pickup.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/spatialanalysis.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "render/drawing/interpret.h"
#include "shell/confirmdialog.h"
#include "ui/inputevents.h"
#include "ui/widgets.h"

namespace sulka {

namespace {

const char* const kUnit = "t_GraphicSelect";
constexpr const char* kNoSelectCursor = "NOSELECT";
constexpr const char* kTreeName = "LEVEL QT";
// The band: pure red, one solid pixel wide.
constexpr int32_t kSelectorBandColor = 255;

// Removes the element from the container, which keeps it no longer; the
// element stays in its other containers.
void Unlink(TEntity* from, TElement* e) {
  // A null argument or an element that is not in the container is passed over, so callers need not
  // test first.
  if (from && e && from->IndexOf(e) >= 0) from->SetElementToRemove(e);
}

// Entities that are not a TRectEntity have no bounds to bring up to date and are skipped.
void RecalculateIfRect(TEntity* e) {
  if (auto* r = e ? e->As<TRectEntity>() : nullptr) r->RecalculateBounds();
}

// A feature meets the band by its own geometry.
TGeometry* OwnGeometry(TElement* e) {
  // Gives null for an element that is neither a geometry element nor a geometry; SelectInRect
  // leaves such elements out.
  if (auto* f = e ? e->As<TGeometryElement>() : nullptr) return f->GetGeometry();
  return e ? e->As<TGeometry>() : nullptr;
}

}  // namespace

SULKA_DEFINE_CLASS(TGraphicSelector, kUnit) {
  using C = TGraphicSelector;
  b.String<&C::LevelName, &C::LevelName>("LevelName");
  b.String<&C::LocalLevelName, &C::LocalLevelName>("LocalLevelName");
  b.String<&C::SelectLevelName, &C::SelectLevelName>("SelectLevelName");
  // Given in screen pixels; LookAt turns it into model units at the scale of the moment.
  b.Integer<&C::PixelTolerance, &C::PixelTolerance>("PixelTolerance");
  b.Boolean<&C::MultiSelect, &C::MultiSelect>("MultiSelect");
  b.Boolean<&C::InterpretAlways, &C::InterpretAlways>("InterpretAlways");
  b.String<&C::GetOnSelectScript, &C::SetOnSelectScript>("OnSelectScript");
  b.String<&C::GetDialogScript, &C::SetDialogScript>("DialogScript");
}
SULKA_DEFINE_CLASS(TFrameGraphicSelector, kUnit) {}
SULKA_DEFINE_CLASS(TPolyLineSelector, kUnit) {}
SULKA_DEFINE_CLASS(TAreaSelector, kUnit) {}
SULKA_DEFINE_CLASS(TPointSelector, kUnit) {}
SULKA_DEFINE_CLASS(TGraphicSelectorNoFrame, kUnit) {
  using C = TGraphicSelectorNoFrame;
  b.String<&C::Cursor0Name, &C::Cursor0Name>("Cursor0Name");
  b.String<&C::Cursor1Name, &C::Cursor1Name>("Cursor1Name");
  b.String<&C::Cursor2Name, &C::Cursor2Name>("Cursor2Name");
  b.Boolean<nullptr, &C::SetDeleteSelected>("DeleteSelected").Never();
}
SULKA_DEFINE_CLASS(TPolyLineSelectorNoFrame, kUnit) {}
SULKA_DEFINE_CLASS(TQTreeSelector, kUnit) {}
SULKA_DEFINE_CLASS(TDoubleQTreeSelector, kUnit) {}

// The static flag lets several modules ask for the registration while the classes are registered
// once. The bases TGraphicSelector and TFrameGraphicSelector are not in the list.
void RegisterGraphicSelectorModule() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const ElementClass* c :
       {&TGraphicSelectorNoFrame::StaticClass(), &TPolyLineSelectorNoFrame::StaticClass(),
        &TQTreeSelector::StaticClass(), &TDoubleQTreeSelector::StaticClass(), &TPolyLineSelector::StaticClass(),
        &TAreaSelector::StaticClass(), &TPointSelector::StaticClass()})
    RegisterElementClass(*c);
}

// ---------------------------------------------------------------------------
// TGraphicSelector

void TGraphicSelector::SetOnSelectScript(const std::string& path) {
  // A path that arrives while the object is being assigned from an object file is ignored; the
  // script keeps its earlier value. SetDialogScript keeps the same rule.
  if (!AssigningFromObjectFile()) onSelectScript_ = path;
}

void TGraphicSelector::SetDialogScript(const std::string& path) {
  if (!AssigningFromObjectFile()) dialogScript_ = path;
}

void TGraphicSelector::HandleMessage(TFenraMessage*& msg, bool& handled) {
  // The tool codes among the messages the window hands its active tool are
  // the window's, not the tool's.
  if (msg && msg->Message >= CodeOf(MessageCode::None) && msg->Message <= CodeOf(MessageCode::WorkDone) &&
      msg->GetReceiver() != this) {
    handled = false;
    return;
  }
  TFrameTool::HandleMessage(msg, handled);
}

// The script is posted as a message, not run here, so the caller finishes its own work first. An
// empty path posts nothing.
void TGraphicSelector::PostSelectScript() {
  if (!onSelectScript_.empty()) PostText(this, MessageCode::RunScriptFile, onSelectScript_);
}

// Gives 0 without a projection or for a length that is not positive, which leaves the search with
// no tolerance.
double TGraphicSelector::PixelsToModel(double pixels) const {
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  return p && pixels > 0 ? p->PageToModelLength(pixels) : 0;
}

// On false x and y keep their values, so callers must leave without using them.
bool TGraphicSelector::ModelPoint(int32_t px, int32_t py, double& x, double& y) const {
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!p) return false;
  p->PageToModelPoint(px, py, x, y);
  return true;
}

// Runs the level script at each call. The frameless selectors override this with the entity they
// found on activation.
TEntity* TGraphicSelector::SelectionEntity() {
  return SelectLevelName.empty() ? nullptr : RunLevelScript(SelectLevelName);
}

// Draws the element with the tool's interpreter; a second drawing of the same element takes the
// highlight away. Messages are processed at the end, so on return the selector and the element may
// be gone.
void TGraphicSelector::DrawThroughInterpret(TElement* e) {
  TInterpret* in = GetInterpret();
  TDevice* d = GetDevice();
  if (!in || !d || !e) return;
  // Copied by value because the interpreter sets pens of its own on the device. A device without a
  // pen gets a default one afterwards.
  const TDevicePen pen = d->GetPen() ? *d->GetPen() : TDevicePen{};
  const int32_t self = HandleOf(this);
  try {
    in->SetInput(e);
    in->Start(d);
    in->DoIt();
    in->Finish();
  } catch (const std::exception& ex) {
    // A highlight that cannot be drawn leaves the picture as it was; the
    // selection itself stands.
    PostText(this, MessageCode::ProtocolText, ex.what());
  }
  // Done after a failure as well. The interpreter must not keep the element, which in SelectInRect
  // is a temporary container.
  in->SetInput(nullptr);
  // The window's own drawings copy again.
  d->SetPen(pen);
  PostToOwners(this, MessageCode::PictureChanged, nullptr);
  if (ElementByHandle(self)) MessagePump().ProcessMessages();
}

// Without a selection level there is one selected element, the output. With a level, a plain click
// replaces the contents and an additive one toggles the element. From {A, B}, a plain click on C
// gives {C}, a plain click on A gives an empty selection, and an additive click on B gives {A}. A
// null element with a plain click just clears.
void TGraphicSelector::Select(TElement* element, bool additive) {
  // A drawing lets messages run: the selector, its selection and the element
  // may be freed meanwhile, so each is looked up again after one.
  const int32_t self = HandleOf(this);
  const int32_t elementHandle = HandleOf(element);
  auto alive = [&] { return ElementByHandle(self) == this; };
  if (SelectLevelName.empty()) {
    // Clicking the selected element again changes nothing and does not run the script.
    if (element == GetOutput()) return;
    if (InterpretAlways) {
      // The old output is drawn once more to remove its highlight before the new one takes its
      // place.
      if (TElement* old = GetOutput()) DrawThroughInterpret(old);
      if (!alive()) return;
      element = elementHandle ? ElementByHandle(elementHandle) : nullptr;
    }
    SetOutput(element);
    if (InterpretAlways && element) DrawThroughInterpret(element);
    if (!alive()) return;
    PostSelectScript();
    return;
  }
  TEntity* selection = SelectionEntity();
  if (!selection) return;
  const int32_t selectionHandle = HandleOf(selection);
  // Must be asked before the selection is emptied, as the answer decides below whether the clicked
  // element is put back.
  const bool wasSelected = element && selection->IndexOf(element) >= 0;
  bool changed = false;
  if (!additive && selection->GetCount() > 0) {
    // Removes all highlights in one drawing while the elements are still in the selection; once it
    // is empty there would be nothing to draw.
    DrawThroughInterpret(selection);
    if (!alive()) return;
    selection = ElementByHandle(selectionHandle) ? selection : nullptr;
    if (!selection) return;
    while (selection->GetCount() > 0) Unlink(selection, selection->GetElement(selection->GetLastIndex()));
    changed = true;
  }
  // Looked up again because the drawing above processed messages; a freed element becomes null and
  // is not added.
  element = elementHandle ? ElementByHandle(elementHandle) : nullptr;
  if (element && !(wasSelected && !additive)) {
    // The plain click on a selected element took it out with the rest:
    // its highlight went with theirs.
    if (wasSelected) Unlink(selection, element);
    else selection->SetNextElement(element);
    RecalculateIfRect(selection);
    DrawThroughInterpret(element);
    if (!alive()) return;
    changed = true;
  } else if (changed) {
    RecalculateIfRect(selection);
  }
  if (changed) PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
}

// The band selects nothing by default; TGraphicSelectorNoFrame gives it a meaning.
void TGraphicSelector::SelectInRect(int32_t, const TRectRec&) {}

void TGraphicSelector::Activate() {
  TFrameTool::Activate();
  SetOutput(nullptr);
  // The output has just been cleared, so the script runs with no element selected.
  PostSelectScript();
}

void TGraphicSelector::Deactivate() {
  // Takes the highlight off while the output is still known and the tool still active. The output
  // is cleared only further down.
  if (SelectLevelName.empty() && InterpretAlways && GetOutput()) Select(nullptr, false);
  TFrameTool::Deactivate();
  SetOutput(nullptr);
  SetCursorIndex(-1);
  PostSelectScript();
}

// Agrees in every case. The messages posted by Deactivate are processed here, before the caller
// goes on to close.
bool TGraphicSelector::CanCloseActive() {
  Deactivate();
  MessagePump().ProcessMessages();
  return true;
}

// The selected element is forgotten when the view is renewed, and the script is told so.
void TGraphicSelector::OnReView(TFenraMessage*&, bool& handled) {
  handled = true;
  SetOutput(nullptr);
  PostSelectScript();
}

// The exclusive-or pen makes a second drawing over the same corners restore the picture, and
// bandShown_ flips with each call. The corners must therefore stay unchanged until a shown band
// has been drawn again.
void TGraphicSelector::DrawBand() {
  TDevice* d = GetDevice();
  if (!d) return;
  TDevicePen pen;
  pen.Mode = TPenMode::pmXor;
  pen.Color = kSelectorBandColor;
  pen.Width = 1;
  pen.Style = TPenStyle::psSolid;
  d->SetPen(pen);
  TDeviceBrush clear;
  clear.Style = TBrushStyle::bsClear;
  d->SetBrush(clear);
  d->MoveToDev(band_[0], band_[1]);
  d->LineToDev(band_[2], band_[1]);
  d->LineToDev(band_[2], band_[3]);
  d->LineToDev(band_[0], band_[3]);
  d->LineToDev(band_[0], band_[1]);
  bandShown_ = !bandShown_;
  // The window's own drawings copy again.
  TDevicePen copy;
  copy.Mode = TPenMode::pmCopy;
  d->SetPen(copy);
  PostToOwners(this, MessageCode::PictureChanged, nullptr);
}

void TGraphicSelector::OnMouseDown(TFenraMessage*& msg, bool& handled) {
  TFenraMouseEvent* e = MouseOf(msg);
  handled = e != nullptr;
  if (!e || !MultiSelect) return;
  // A band a lost release left on the picture goes first.
  if (bandShown_) DrawBand();
  bandActive_ = false;
  // The first pair of band_ is the fixed corner and the second pair the one that follows the
  // mouse. Both start at the press, in device pixels.
  band_[0] = band_[2] = e->X;
  band_[1] = band_[3] = e->Y;
}

void TGraphicSelector::OnStartDrag(TFenraMessage*&, bool& handled) {
  handled = true;
  if (!MultiSelect) return;
  bandActive_ = true;
  // The band opens two pixels off the press, so (40, 60) gives a second corner at (42, 62); the
  // mouse position replaces it with the first move.
  band_[2] = band_[0] + 2;
  band_[3] = band_[1] + 2;
  DrawBand();
}

void TGraphicSelector::OnDragOver(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || !bandActive_) return;
  // The old band has to go before the corners change, otherwise the exclusive-or would miss it and
  // leave its lines on the picture.
  if (bandShown_) DrawBand();
  band_[2] = e->X;
  band_[3] = e->Y;
  DrawBand();
}

// The band is removed before anything else can fail, so a missing projection leaves no lines
// behind. Its last corner is the one set by OnDragOver, as the event here gives only the modifier
// keys.
void TGraphicSelector::OnEndDrag(TFenraMessage*& msg, bool& handled) {
  handled = true;
  if (!bandActive_) return;
  bandActive_ = false;
  if (bandShown_) DrawBand();
  TFenraMouseEvent* e = MouseOf(msg);
  const uint8_t shift = e ? e->Shift : 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!ModelPoint(band_[0], band_[1], x1, y1) || !ModelPoint(band_[2], band_[3], x2, y2)) return;
  // Sorts the corners, so a drag to any side gives a box with its minimum first.
  TRectRec rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  // Shift gives mode 1, Ctrl alone mode 2 and no key mode 0. With both keys held, Shift wins.
  SelectInRect((shift & ssShift) ? 1 : (shift & ssCtrl) ? 2 : 0, rect);
}

// ---------------------------------------------------------------------------
// Frame selectors

void TFrameGraphicSelector::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || e->Button != 0) {
    handled = false;
    return;
  }
  handled = true;
  TFrameSelector* selector = GetFrameSelector();
  double x = 0, y = 0;
  if (!selector || !ModelPoint(e->X, e->Y, x, y)) return;
  const int32_t self = HandleOf(this);
  try {
    selector->RefreshModel();
    selector->X = x;
    selector->Y = y;
    selector->DoIt();
    // The frame search may run other code, so the tool is looked up before its fields are read
    // again.
    if (!ElementByHandle(self)) return;
    TElement* frame = selector->LiveOutput();
    if (!frame) return;
    TElement* input = frame;
    if (!LocalLevelName.empty()) {
      TEntity* entity = frame->AsEntity();
      // When the frame lacks the named level the click ends here and the selection stays as it
      // was.
      input = entity ? entity->FindElementByName(LocalLevelName) : nullptr;
      if (!input) return;
    }
    // NewWalker hands over a new object, and the holder frees it on each way out, exceptions
    // included.
    Owned<TPickUpGeometry> walker(NewWalker());
    walker->X = x;
    walker->Y = y;
    walker->SetTolerance(WalkerTolerance());
    walker->SetInput(input);
    walker->DoIt();
    // A search without a hit passes null to Select, so a plain click on an empty place inside a
    // frame clears the selection.
    TElement* found = walker->Found ? walker->GetOutput() : nullptr;
    const int32_t foundHandle = HandleOf(found);
    Select(found, MultiSelect && (e->Shift & ssShift));
    if (!ElementByHandle(self)) return;
    found = foundHandle ? ElementByHandle(foundHandle) : nullptr;
    if (!found) return;
    // The clicked element becomes the output even when an additive click has just taken it out of
    // the selection.
    SetOutput(found);
    PostToOwners(this, MessageCode::ElementSelected, found);
  } catch (const std::exception& ex) {
    if (ElementByHandle(self)) PostText(this, MessageCode::ProtocolText, std::string(FailureText()) + ex.what());
  }
}

void TPolyLineSelector::RegisterCursors() { SetNextCursorName("LINESELECT"); }
void TAreaSelector::RegisterCursors() { SetNextCursorName("AREASELECT"); }
void TPointSelector::RegisterCursors() { SetNextCursorName("POINTSELECT"); }

// The kind of walker is what sets the three selectors apart: it decides whether lines, areas or
// points are found. The caller owns the result.
TPickUpGeometry* TPolyLineSelector::NewWalker() const { return new TPickUpPolyLineElement(); }
TPickUpGeometry* TAreaSelector::NewWalker() const { return new TPickUpAreaElement(); }
TPickUpGeometry* TPointSelector::NewWalker() const { return new TPickUpPointElement(); }

// ---------------------------------------------------------------------------
// Frameless selectors

void TGraphicSelectorNoFrame::RegisterCursors() {
  // The order matters because LookAt picks by index: 0 for nothing under the mouse, 1 for an
  // element that can be selected, 2 for one already selected. An empty name falls back to the
  // plain no-selection cursor.
  for (const std::string* name : {&Cursor0Name, &Cursor1Name, &Cursor2Name})
    SetNextCursorName(name->empty() ? kNoSelectCursor : *name);
}

TRectEntityQTree* TGraphicSelectorNoFrame::LevelTree() const { return tree_.get(); }

TEntity* TGraphicSelectorNoFrame::SelectionEntity() { return selection_.get(); }

// Creates the finder on first use and adds it to the tool's own elements. Later calls return the
// same one, and if it has gone meanwhile a new one is made.
TFindRectEntityInQTreeByXY* TGraphicSelectorNoFrame::Finder() {
  if (!finder_.get()) {
    auto* finder = new TFindRectEntityInQTreeByXY();
    SetNextElement(finder);
    finder_ = finder;
  }
  return finder_.get();
}

// Builds the search tree anew from the layer. The tree does not follow later changes, so this has
// to run again after elements are deleted. Without a layer the old tree is still dropped, and
// searches then find nothing.
void TGraphicSelectorNoFrame::PrepareLevel() {
  if (TRectEntityQTree* old = tree_.get()) {
    // The reference is cleared first, so that nothing reaches the tree while it is being freed.
    tree_ = nullptr;
    FreeElement(old);
  }
  TEntity* layer = layer_.get();
  if (!layer) return;
  const int32_t self = HandleOf(this);
  StartProgress("Příprava vrstev...", 0, 0);
  auto* tree = new TRectEntityQTree();
  tree->SetName(kTreeName);
  SetNextElement(tree);
  tree_ = tree;
  Owned<TAddEntityToQTree> build(new TAddEntityToQTree());
  build->SetInput(layer);
  build->SetOutput(tree);
  build->DoIt();
  if (ElementByHandle(self)) EndProgress();
}

// Finds the layer and the selection by script, builds the tree and only then activates the base. A
// level that is not found is reported and sets Error, but the activation still goes on.
void TGraphicSelectorNoFrame::Activate() {
  Error = 0;
  SetHighActivity(true);
  const int32_t self = HandleOf(this);
  // However the activation ends, the tool takes input again.
  struct Lowered {
    int32_t handle;
    ~Lowered() {
      // Works by handle because it also runs on the early returns, when the tool may already be
      // gone.
      if (auto* t = ElementByHandle(handle)) static_cast<TTool*>(t)->SetHighActivity(false);
    }
  } lowered{self};
  layer_ = LevelName.empty() ? nullptr : RunLevelScript(LevelName);
  if (!ElementByHandle(self)) return;
  selection_ = SelectLevelName.empty() ? nullptr : RunLevelScript(SelectLevelName);
  if (!ElementByHandle(self)) return;
  underMouse_ = nullptr;
  std::string missing;
  if (!layer_.get()) missing = "vrstva „" + LevelName + "“";
  // Only selectors that need a selection entity complain about it. When both are missing, the two
  // names are joined by a comma into one message.
  if (NeedsSelectionEntity() && !selection_.get())
    missing += (missing.empty() ? "" : ", ") + std::string("výběr „") + SelectLevelName + "“";
  if (!missing.empty()) {
    Error = 1;
    Report(GetName() + ": nenalezena " + missing, MsgKind::Information);
    if (!ElementByHandle(self)) return;
  }
  PrepareLevel();
  if (!ElementByHandle(self)) return;
  // A search cut short earlier could have left the finder marked busy, and LookAt would then
  // ignore the mouse.
  Finder()->SetBusy(false);
  TGraphicSelector::Activate();
}

void TGraphicSelectorNoFrame::LookAt(int32_t px, int32_t py) {
  TFindRectEntityInQTreeByXY* finder = Finder();
  // A search still under way is not started a second time; the element found before stays in
  // force.
  if (finder->GetBusy()) return;
  double x = 0, y = 0;
  TElement* found = nullptr;
  if (tree_.get() && ModelPoint(px, py, x, y)) {
    finder->SetInput(tree_.get());
    finder->X = x;
    finder->Y = y;
    // Worked out at each look, since the same number of pixels covers a different model length
    // after zooming.
    finder->Tolerance = PixelsToModel(PixelTolerance);
    finder->DoIt();
    found = finder->GetOutput();
  }
  // Set on a miss too, so a later click cannot act on an element the mouse has already left.
  underMouse_ = found;
  int32_t cursor = 0;
  if (found) {
    // With a selection entity, membership decides between cursors 1 and 2. Without one, the output
    // is the selected element.
    if (TEntity* selection = selection_.get()) cursor = selection->IndexOf(found) >= 0 ? 2 : 1;
    else cursor = found == GetOutput() ? 2 : 1;
  }
  SetCursorIndex(cursor);
}

void TGraphicSelectorNoFrame::OnMouseMove(TFenraMessage*& msg, bool& handled) {
  handled = true;
  if (TFenraMouseEvent* e = MouseOf(msg); e && Ready()) LookAt(e->X, e->Y);
}

// Button 0 selects what lies under the release. Another button only posts the dialog script, if
// one is set, and leaves the selection alone.
void TGraphicSelectorNoFrame::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  TFenraMouseEvent* e = MouseOf(msg);
  handled = e != nullptr;
  if (!e || !Ready()) return;
  if (e->Button != 0) {
    if (!GetDialogScript().empty()) PostText(this, MessageCode::RunScriptFile, GetDialogScript());
    return;
  }
  // A click with no move before it (a tablet, a test) is taken where it
  // lands, not where the mouse last moved.
  LookAt(e->X, e->Y);
  TElement* found = underMouse_.get();
  const int32_t self = HandleOf(this), foundHandle = HandleOf(found);
  Select(found, MultiSelect && (e->Shift & ssShift));
  if (!ElementByHandle(self)) return;
  SetOutput(foundHandle ? ElementByHandle(foundHandle) : nullptr);
  // The click may have changed whether the element is selected, so the cursor is chosen again
  // without waiting for a move.
  LookAt(e->X, e->Y);
}

void TGraphicSelectorNoFrame::OnKeyDown(TFenraMessage*& msg, bool& handled) {
  auto* k = msg ? msg->As<TFenraKeyEvent>() : nullptr;
  // Only Delete with no modifier held removes elements; other keys and combinations go to the base
  // class.
  if (!k || k->Key != vk::Delete || (k->Shift & (ssShift | ssCtrl | ssAlt))) {
    TGraphicSelector::OnKeyDown(msg, handled);
    return;
  }
  handled = true;
  DeleteSelected();
}

// Frees the selected elements of the layer after a confirmation and returns how many went.
// Elements are remembered by handle, since the question lets other code run and some may disappear
// before the answer.
int32_t TGraphicSelectorNoFrame::DeleteSelected() {
  TEntity* layer = layer_.get();
  TEntity* selection = selection_.get();
  std::vector<int32_t> chosen;
  if (layer) {
    if (selection) {
      for (TElement* e : selection->Children())
        if (e && layer->IndexOf(e) >= 0) chosen.push_back(HandleOf(e));
    } else if (TElement* e = GetOutput(); e && layer->IndexOf(e) >= 0) {
      chosen.push_back(HandleOf(e));
    }
  }
  if (chosen.empty()) {
    PostTextToOwners(this, MessageCode::StatusText, "Není vybráno nic k odstranění: nejprve vyberte prvky kliknutím do mapy.");
    return 0;
  }
  const int32_t self = HandleOf(this);
  const std::string layerName = layer->GetName();
  if (!FenraConfirm(chosen.size() == 1 ? "Odstranit vybraný prvek z vrstvy " + layerName + "?"
                                       : "Odstranit vybrané prvky (" + std::to_string(chosen.size()) +
                                             ") z vrstvy " + layerName + "?"))
    return 0;
  // The question let the window run: the tool or the layer may be gone.
  if (ElementByHandle(self) != this || layer_.get() != layer) return 0;
  selection = selection_.get();
  // A selection that vanished during the question stops the deletion, because the user agreed to a
  // selection that is no longer there.
  if (selection == nullptr && !SelectLevelName.empty()) return 0;
  // Both references go before the freeing below, so neither is left on a freed element.
  SetOutput(nullptr);
  underMouse_ = nullptr;
  int32_t count = 0;
  for (const int32_t h : chosen) {
    TElement* e = ElementByHandle(h);
    if (!e || layer->IndexOf(e) < 0) continue;
    // The element leaves the selection first, as the next line frees it for good and the selection
    // must not keep a pointer to it.
    if (selection && selection->IndexOf(e) >= 0) selection->SetElementToRemove(e);
    layer->SetElementToFree(e);
    ++count;
  }
  if (auto* box = layer->As<TRectEntity>()) box->RecalculateBounds();
  // The old tree would still list the freed elements, and the next mouse move would search it.
  PrepareLevel();
  if (ElementByHandle(self) != this) return count;
  PostToOwners(this, MessageCode::RedrawRestart, nullptr);
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
  // A length the measure monitor shows may be the deleted line's: it goes too.
  PostTextToOwners(this, MessageCode::LengthText, "0:0");
  PostTextToOwners(this, MessageCode::StatusText,
                   count == 1 ? "Odstraněn 1 prvek vrstvy " + layerName
                              : "Odstraněno prvků vrstvy " + layerName + ": " + std::to_string(count));
  return count;
}

void TGraphicSelectorNoFrame::OnReView(TFenraMessage*& msg, bool& handled) {
  TGraphicSelector::OnReView(msg, handled);
  // The window drew its picture anew without the highlights: they are
  // drawn again, so the next toggle of an element takes its own away.
  if (msg && msg->GetData()) return;
  TEntity* selection = selection_.get();
  if (GetActive() && selection && selection->GetCount() > 0) DrawThroughInterpret(selection);
}

// Mode 0 adds, mode 1 toggles and mode 2 removes. With {A, B} selected and a band over B and C,
// mode 0 gives {A, B, C}, mode 1 gives {A, C} and mode 2 gives {A}. Without MultiSelect, a
// selection entity or a tree nothing happens.
void TGraphicSelectorNoFrame::SelectInRect(int32_t mode, const TRectRec& rect) {
  TEntity* selection = selection_.get();
  TRectEntityQTree* tree = tree_.get();
  if (!MultiSelect || !selection || !tree) return;
  // The rectangle as a closed area, because the spatial test compares two geometries.
  Owned<TAreaElement> band(new TAreaElement());
  band->AddXY(rect.MinX, rect.MinY);
  band->AddXY(rect.MinX, rect.MaxY);
  band->AddXY(rect.MaxX, rect.MaxY);
  band->AddXY(rect.MaxX, rect.MinY);
  band->RecalculateBoundsFromCoords();
  std::vector<TElement*> candidates;
  // A coarse choice by window; the geometry test below then drops elements that do not meet the
  // band themselves.
  tree->ElementsInWindow(rect.MinX, rect.MinY, rect.MaxX, rect.MaxY, 0, candidates);
  Owned<TSpatialAnalysisTool> test(new TSpatialAnalysisTool());
  std::vector<TElement*> gathered;
  std::unordered_set<TElement*> seen;
  for (TElement* c : candidates) {
    TGeometry* g = OwnGeometry(c);
    // The set admits each element once. A repeated candidate would be toggled twice and come out
    // unchanged.
    if (g && seen.insert(c).second && test->TestGeometries(g, band.get())) gathered.push_back(c);
  }
  // A copy of the membership taken before the loop, which answers by hash and is not disturbed as
  // the selection changes.
  std::unordered_set<TElement*> selected(selection->Children().begin(), selection->Children().end());
  // Collects added and removed elements alike. One drawing of it shows the highlights of the new
  // ones and takes away those of the removed ones, while unchanged elements are left out and keep
  // theirs.
  Owned<TQuickEntity> changed(new TQuickEntity());
  for (auto it = gathered.rbegin(); it != gathered.rend(); ++it) {
    TElement* c = *it;
    const bool in = selected.count(c) > 0;
    if (in && mode != 0) selection->SetElementToRemove(c);
    else if (!in && mode != 2) selection->SetNextElement(c);
    else continue;
    changed->SetNextElement(c);
  }
  if (changed->GetCount() == 0) return;
  const int32_t self = HandleOf(this), selectionHandle = HandleOf(selection);
  DrawThroughInterpret(changed.get());
  // The temporary only borrows the elements, so it lets go of them before it is destroyed.
  changed->ClearItems();
  if (!ElementByHandle(self)) return;
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
  MessagePump().ProcessMessages();
  // The selection may have been freed while messages ran, so its bounds are renewed only if its
  // handle still answers.
  if (ElementByHandle(selectionHandle)) RecalculateIfRect(selection);
}

// Mouse moves and clicks are ignored until both the layer and the selection have been found.
bool TPolyLineSelectorNoFrame::Ready() const { return Layer() && FoundSelection(); }

void TPolyLineSelectorNoFrame::RegisterCursors() {
  // Fixed names in place of the three cursor properties, in the same order of nothing, selectable
  // and selected.
  for (const char* name : {kNoSelectCursor, "LINESELECT", "LINESELECTED"}) SetNextCursorName(name);
}

}  // namespace sulka
