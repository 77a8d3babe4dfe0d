/*
 * Turns mouse events into edits of block texts, with EditState telling whether the editor is not
 * ready, picking or rotating. Activate fills the quadtree through PrepareLevels; a move with no
 * button held then makes the text under the mouse the input, and the press, drag and release
 * handlers reach it through Edited. The last model point is kept between events, since drags and
 * new texts start from it. The overlay is drawn in XOR mode, so a shown text is drawn once before
 * it changes and once after. Handles taken before calls that may free the editor are checked
 * afterwards.
 */
#include "editing/annotation/simpletexteditor.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "core/base/appsettings.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/files/objectloader.h"
#include "editing/annotation/texttools.h"
#include "editing/editors/levelscript.h"
#include "editing/editors/mouseof.h"
#include "editing/editors/overlay.h"
#include "exchange/block/blockelements.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/rectentity.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "render/drawing/strokefont.h"
#include "shell/fenradialog.h"
#include "shell/textdialog.h"
#include "ui/inputevents.h"
#include "ui/widgets.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "t_Annotation";

// The cursors, in the order they are registered.
constexpr int32_t kCursorNewText = 0;
constexpr int32_t kTextCursorEditText = 1;

constexpr int32_t kTextStateNotReady = 0;
constexpr int32_t kTextStatePicking = 1;
constexpr int32_t kStateRotating = 4;

constexpr uint8_t kTextLeft = 0;
constexpr uint8_t kTextRight = 1;

// The reversible overlay is drawn with this colour; drawing the same unchanged text a second time
// takes it off again.
constexpr int32_t kXorColor = 9474192;
constexpr int32_t kBlack = 0;
constexpr int32_t kWhite = 16777215;
constexpr int32_t kCopyColor = 11141375;

// A copy lies this far beyond its source in X and in Y.
constexpr double kTextCopyOffset = 10;
// The redraw region grows about the text's box by this zoom factor.
constexpr double kRedrawZoom = 1.5;
// The attributes of a new text.
constexpr uint8_t kNewTextAttributes = 10;

const char* const kNewText = "Nový text";
const char* const kTextFontError = "Annotation Text interpret - FontError !";
const char* const kNoLayerForNewText = ": vrstva textů chybí, nový text nelze uložit.";

// Gives null for a null text, for one without geometry and for geometry of another class, so
// callers need a single test.
TTextElement* TextGeometryOf(TMavelTextElement* text) {
  TGeometry* g = text ? text->GetGeometry() : nullptr;
  return g ? g->As<TTextElement>() : nullptr;
}

// The text geometry's box follows its reference point onto the start point.
void BoxOntoStart(TMavelTextElement* text) {
  TTextElement* g = TextGeometryOf(text);
  if (!g) return;
  const TCoordinate* start = text->GetStartPoint();
  g->SetX(start->GetX());
  g->SetY(start->GetY());
}

}  // namespace

SULKA_DEFINE_CLASS(TSimpleTextEditor, kUnit) {
  using C = TSimpleTextEditor;
  b.String<&C::GetLevelName, &C::SetLevelName>("LevelName");
  b.String<&C::AuxProjectsName, &C::AuxProjectsName>("AuxProjectsName");
  b.String<&C::AuxLevelName, &C::AuxLevelName>("AuxLevelName");
  b.Integer<&C::PixelTolerance, &C::PixelTolerance>("PixelTolerance");
  b.Object<TEntity, &C::Level, &C::SetLevel>("Level");
}

void TSimpleTextEditor::SetLevelName(const std::string& line) {
  levelName_ = line;
  // An object file names the layer before the project's data are there:
  // preparing the layers looks it up again.
  if (AssigningFromObjectFile()) return;
  // An empty name clears the layer instead of running an empty script.
  level_ = line.empty() ? nullptr : RunLevelScript(line);
}

// With the name emptied, PrepareLevels has no script to run; a name left here would replace this
// layer at the next preparation.
void TSimpleTextEditor::SetLevel(TEntity* layer) {
  levelName_.clear();
  level_ = layer;
}

// The position of a name is its cursor index: 0 has to stay NEWTEXT and 1 EDITTEXT, as
// kCursorNewText and kTextCursorEditText say. Further names belong at the end.
void TSimpleTextEditor::RegisterCursors() {
  SetNextCursorName("NEWTEXT");
  SetNextCursorName("EDITTEXT");
  SetNextCursorName("MOVE_POINT");
  SetNextCursorName("SELECTAREANEW");
}

TMavelTextElement* TSimpleTextEditor::Edited() const {
  TElement* in = GetInput();
  return in ? in->As<TMavelTextElement>() : nullptr;
}

// Made on first use and then reused, so the rectangle OnMouseDown fills is the very one Announce
// posts.
TRectEntity* TSimpleTextEditor::RedrawRect() {
  if (TRectEntity* r = redraw_.get()) return r;
  auto* r = new TRectEntity();
  SetNextElement(r);
  redraw_ = r;
  return r;
}

TCheckMavelTextRectangle* TSimpleTextEditor::Measurer() {
  TCheckMavelTextRectangle* m = measurer_.get();
  if (!m) {
    m = new TCheckMavelTextRectangle();
    SetNextElement(m);
    measurer_ = m;
  }
  // The device may have been changed since the last call, so it is compared on every use and not
  // just when the measurer is made.
  if (m->GetDevice() != GetDevice()) m->SetDevice(GetDevice());
  return m;
}

// Stores the result in lastX_ and lastY_. Without a device or projection it returns false and the
// previous point stays in force.
bool TSimpleTextEditor::ModelPoint(int32_t px, int32_t py) {
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!p) return false;
  p->PageToModelPoint(px, py, lastX_, lastY_);
  return true;
}

void TSimpleTextEditor::Activate() {
  const int32_t self = HandleOf(this);
  // Lets each activation report a missing layer once, however often PrepareLevels runs within it.
  levelReported_ = false;
  {
    // Presses, releases and the overlay do nothing in the not ready state, so the index is not
    // used by them while it is being rebuilt.
    EditStep step(*this, kTextStateNotReady);
    SetHighActivity(true);
    // An editor that is already active keeps the index it has; only a fresh activation gathers and
    // measures the texts.
    if (!GetActive()) PrepareLevels();
    // Preparing runs scripts, which can free this editor. The handle was taken beforehand, so it
    // can be looked up without touching the object.
    if (ElementByHandle(self) != this) return;
    step.Leave(kTextStatePicking);
    EditState = kTextStatePicking;
    GetPointFinder()->SetBusy(false);
    TGraphicEditor::Activate();
    if (ElementByHandle(self) != this) return;
  }
  SetHighActivity(false);
}

// Resolves the layer, gathers the texts, measures them and only then builds the new index. Without
// a layer nothing after the report is done.
void TSimpleTextEditor::PrepareLevels() {
  if (!levelName_.empty()) level_ = RunLevelScript(levelName_);
  TEntity* level = level_.get();
  if (!level) {
    if (!levelReported_) ReportMissingLevel(levelName_);
    levelReported_ = true;
    return;
  }
  // Texts of the layer first, then those of each auxiliary project's layer.
  std::vector<TMavelTextElement*> texts;
  // Takes the direct children that are block texts; lines and nested containers are passed over.
  auto gather = [&texts](TEntity* layer) {
    if (!layer) return;
    for (TElement* e : layer->Children())
      if (auto* t = e->As<TMavelTextElement>()) texts.push_back(t);
  };
  gather(level);
  auxProjects_ = AuxProjectsName.empty() ? nullptr : RunLevelScript(AuxProjectsName);
  if (TEntity* aux = auxProjects_.get(); aux && !AuxLevelName.empty()) {
    // A copy of the list, because the script run for each project could change the children being
    // walked.
    const std::vector<TElement*> projects = aux->Children();
    for (TElement* p : projects) {
      TEntity* project = p->AsEntity();
      if (!project) continue;
      TEntity* layer = RunElementScript(project, AuxLevelName);
      // An auxiliary project may lead back to the main layer, whose texts are gathered already;
      // taking them again would index them twice.
      if (layer && layer != level) gather(layer);
    }
  }
  StartProgress("Příprava vrstev...", 0, 0);
  if (TRectEntityQTree* old = levelTree_.get()) {
    // The reference is cleared before the tree is freed, so levelTree_ does not point at a dying
    // tree.
    levelTree_ = nullptr;
    FreeElement(old);
  }
  auto* tree = new TRectEntityQTree();
  tree->SetName("LEVEL QT");
  SetNextElement(tree);
  levelTree_ = tree;
  TCheckMavelTextRectangle* measurer = Measurer();
  for (TMavelTextElement* t : texts) {
    // Measuring comes before adding, because the tree files a text by its box.
    measurer->MeasureText(t);
    tree->AddElement(t);
  }
  tree->PrepareWalks();
  EndProgress();
}

void TSimpleTextEditor::PickUnderMouse() {
  // Clearing the input first means that a miss, a missing tree or a busy finder leaves no text
  // picked.
  SetInput(nullptr);
  TFindRectEntityInQTreeByXY* finder = GetPointFinder();
  TRectEntityQTree* tree = levelTree_.get();
  if (!tree || finder->GetBusy()) return;
  finder->SetInput(tree);
  finder->X = lastX_;
  finder->Y = lastY_;
  // The tolerance is set in pixels and converted for the current view, so picking feels the same
  // at different scales. A negative setting counts as 0.
  finder->Tolerance = PixelsToModel(GetDevice(), std::max(0, PixelTolerance));
  finder->DoIt();
  TElement* hit = finder->GetOutput();
  // The finder is shared, so it should not hold on to the text after the search.
  finder->SetOutput(nullptr);
  if (hit && hit->As<TMavelTextElement>()) SetInput(hit);
}

void TSimpleTextEditor::OnMouseMove(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  // The window starts a drag with a move of the held button: the press
  // stays the drag's origin and the text under it stays picked.
  if (!e || (e->Shift & (ssLeft | ssRight | ssMiddle)) != 0) return;
  // ModelPoint comes first in the test, so the last point follows the mouse even while the editor
  // is inactive.
  if (!ModelPoint(e->X, e->Y) || !GetActive()) return;
  if (EditState == kTextStatePicking) {
    if (GetPointFinder()->GetBusy()) return;
    PickUnderMouse();
    SetCursorIndex(Edited() ? kTextCursorEditText : kCursorNewText);
  } else if (EditState == kStateRotating) {
    TMavelTextElement* text = Edited();
    if (!text) return;
    // Takes off the overlay drawn with the old direction; this has to happen before Direction
    // changes, or the old picture would stay on the map. With the start at (100, 100) and the
    // mouse at (130, 140), the new direction is the angle of the vector (30, 40).
    DrawEdited();
    const TCoordinate* start = text->GetStartPoint();
    text->Direction =
        GeoMath::NormalizeAngle(GeoMath::VectorAngle(lastX_ - start->GetX(), lastY_ - start->GetY()));
    DrawEdited();
  }
}

void TSimpleTextEditor::OnMouseDown(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  TMavelTextElement* text = Edited();
  if (!e || !text || EditState == kTextStateNotReady) return;
  // The point of the press becomes the origin from which OnDragOver takes its first difference.
  ModelPoint(e->X, e->Y);
  TRectEntity* r = RedrawRect();
  // The region is taken while the text still has its old place, so the later redraw covers the
  // spot it leaves.
  r->GetRectangle()->Reset();
  r->UpdateByElement(text);
  r->GetRectangle()->Zoom(kRedrawZoom);
  // In the picking state this puts up the overlay that the first drag step takes off. In the
  // rotating state the overlay is already up, so the same call removes it before OnMouseUp paints
  // the final text.
  DrawEdited();
}

void TSimpleTextEditor::OnDragOver(TFenraMessage*& msg, bool& handled) {
  handled = true;
  // A drag event that arrives while another is being handled is dropped; two interleaved steps
  // would upset the pairs of XOR drawings.
  if (dragGuard_) return;
  dragGuard_ = true;
  // Releases the guard on every way out. The handle is checked first, since the flag lies inside
  // the editor and must not be written once the editor is gone.
  struct Clear {
    int32_t self;
    bool* guard;
    ~Clear() {
      if (ElementByHandle(self)) *guard = false;
    }
  } clear{HandleOf(this), &dragGuard_};
  TFenraMouseEvent* e = MouseOf(msg);
  TMavelTextElement* text = Edited();
  if (!e || !text) return;
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!p) return;
  // Local variables are used instead of ModelPoint because the previous point is still needed for
  // the difference below.
  double x = 0, y = 0;
  p->PageToModelPoint(e->X, e->Y, x, y);
  if (EditState == kTextStatePicking) {
    DrawEdited();
    TCoordinate* start = text->GetStartPoint();
    // The text moves by the step since the last event, not to the mouse itself: with the last X at
    // 50, the mouse at 53 and the start at 10, the start goes to 13. The text thus keeps its
    // offset from the pointer.
    start->SetX(start->GetX() + x - lastX_);
    start->SetY(start->GetY() + y - lastY_);
    BoxOntoStart(text);
    DrawEdited();
  }
  lastX_ = x;
  lastY_ = y;
}

void TSimpleTextEditor::OnEndDrag(TFenraMessage*& msg, bool& handled) {
  handled = true;
  (void)msg;
  TMavelTextElement* text = Edited();
  if (!text) return;
  const int32_t self = HandleOf(this);
  SetCursorIndex(kCursorNewText);
  if (ElementByHandle(self) != this) return;
  TEntity* project = nullptr;
  if (EditState == kStateRotating) {
    DrawEdited();
    EditState = kTextStatePicking;
  } else if (EditState == kTextStatePicking) {
    TEntity* layer = nullptr;
    // The layer has to be known before Reinsert, which takes the text out of the owners that
    // LayerOf searches.
    LayerOf(text, layer, project);
    Reinsert(text, layer);
  } else {
    return;
  }
  Announce(project, true, true);
  Paint(text, kBlack);
}

void TSimpleTextEditor::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || EditState == kTextStateNotReady) return;
  const bool shift = (e->Shift & ssShift) != 0;
  const bool ctrl = (e->Shift & ssCtrl) != 0;
  const bool alt = (e->Shift & ssAlt) != 0;
  TMavelTextElement* text = Edited();
  if (EditState == kStateRotating) {
    // The text can vanish while it turns; the editor then just goes back to picking.
    if (!text) {
      EditState = kTextStatePicking;
      return;
    }
    TEntity *layer = nullptr, *project = nullptr;
    LayerOf(text, layer, project);
    Announce(project, true, true);
    // Turning changes the text's box, so the text is measured again and filed anew.
    Reinsert(text, layer);
    EditState = kTextStatePicking;
    Paint(text, kBlack);
    return;
  }
  EditState = kTextStatePicking;
  // The right button on a text opens the dialog, and on empty map the left or the right one does.
  // A left click on a text, or a click when there is no dialog, goes on to ModifierRules.
  if ((e->Button == kTextRight || !text) && GetDialog() && (e->Button == kTextLeft || e->Button == kTextRight)) {
    RunDialog(shift, ctrl, alt);
    return;
  }
  ModifierRules(shift, ctrl, alt);
}

// Fills the dialog, runs it and acts on its result. A new text is made only after OK; an existing
// one can also be turned, copied or removed.
void TSimpleTextEditor::RunDialog(bool shift, bool ctrl, bool alt) {
  TFenraDialog* dialog = GetDialog();
  const int32_t self = HandleOf(this);
  const int32_t dialogHandle = HandleOf(dialog);
  TMavelTextElement* text = Edited();
  const int32_t textHandle = HandleOf(text);
  const bool isNew = text == nullptr;
  Measurer();
  TBGIFont* font = Measurer()->Font();
  // A dialog of another class is filled through its properties. The answers are read as properties
  // in both cases, so a substitute has to publish Styl, New and Text.
  if (auto* d = dialog->As<TSimpleTextDialog>()) {
    d->SetStyly(font->GetStyles());
    if (!isNew) d->SetStyl(text->Druh);
    d->SetNew(isNew);
    d->SetText(isNew ? std::string(kNewText) : text->GetText());
  } else {
    if (!isNew) dialog->SetPropertyInteger("Styl", text->Druh);
    dialog->SetPropertyBoolean("New", isNew);
    dialog->SetPropertyText("Text", isNew ? std::string(kNewText) : text->GetText());
  }
  dialog->DontShowForm = false;
  PlaceDialogAtMouse(dialog);
  dialog->DoIt();
  // While the dialog runs, the editor, the dialog or the edited text may be freed. Nothing of them
  // is read until their handles still lead to the same objects.
  if (ElementByHandle(self) != this || ElementByHandle(dialogHandle) != dialog) return;
  if (!isNew && ElementByHandle(textHandle) != text) return;
  const int32_t result = dialog->Result;
  if (result == kResultOK) {
    const int32_t style = dialog->GetPropertyInteger("Styl");
    const std::string typed = dialog->GetPropertyText("Text");
    TEntity *layer = nullptr, *project = nullptr;
    if (isNew) {
      layer = level_.get();
      // Checked before NewText, so no text is created that would have no owner.
      if (!layer) {
        // Nowhere to keep it: the text is not made.
        Report(GetName() + kNoLayerForNewText, MsgKind::Warning);
        return;
      }
      text = NewText(style, typed);
      if (!text) return;
      SetInput(text);
      Append(text, layer);
    } else {
      LayerOf(text, layer, project);
      // Asks for the redraw of the old place only; the change of the project is announced below,
      // once the text is back in its layer.
      Announce(nullptr, false, true);
      // The wording stays UTF-8; its code page says how it is stored.
      if (TTextElement* g = TextGeometryOf(text)) g->Text = typed;
      text->Druh = static_cast<int16_t>(style);
      // The new wording and style give another box, so a plain assignment would leave the index
      // out of date.
      Reinsert(text, layer);
    }
    Announce(project, true, false);
    Paint(text, kBlack);
    ModifierRules(shift, ctrl, alt);
    return;
  }
  if (isNew) {
    ModifierRules(shift, ctrl, alt);
    return;
  }
  switch (result) {
    case kTextRotate:
      // White covers the plain text, and the overlay drawn next is what OnMouseMove takes off at
      // its first step.
      Paint(text, kWhite);
      DrawEdited();
      EditState = kStateRotating;
      return;
    case kTextCopy: CopyText(text); return;
    case kTextRemove: {
      TEntity *layer = nullptr, *project = nullptr;
      // The project is found through the text's owners, so it has to be looked up before the text
      // is freed. The input is cleared for the same reason of order: it must not name a freed
      // text.
      LayerOf(text, layer, project);
      SetInput(nullptr);
      text->Free();
      Announce(project, true, true);
      return;
    }
    default: ModifierRules(shift, ctrl, alt); return;
  }
}

// Lets the stroke font work out the attributes and the box on the measurer's shared text, then
// copies them into a new element. The caller owns the result until Append puts it into a layer.
TMavelTextElement* TSimpleTextEditor::NewText(int32_t style, const std::string& typed) {
  TBGIFont* font = Measurer()->Font();
  TBGIText* ft = Measurer()->Text();
  font->SetText(ft);
  ft->SetDruh(style);
  ft->GetPosition()->SetX(lastX_);
  ft->GetPosition()->SetY(lastY_);
  ft->Angle = 0;
  ft->Attributes = kNewTextAttributes;
  // The wording stays UTF-8 in memory; the code page says how the block
  // file stores it. Windows texts are measured with the Latin 2 fonts.
  const TCodePage codePage =
      ProcessCodePage() == TCodePage::cpWindows ? TCodePage::cpWindows : TCodePage::cpLatin2;
  ft->SetCodePage(TCodePage::cpLatin2);
  ft->SetVeta(typed);
  // The style has to be applied before the bounds are taken, as the fields copied below are read
  // from the text it has styled.
  font->ApplyStyle(style);
  font->GetTextBounds();
  const TRectangle* r = ft->GetRectangle();

  auto* text = new TMavelTextElement();
  auto* g = new TTextElement();
  g->Text = typed;
  text->SetGeometry(g);
  g->SetBounds({r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY()});
  text->Druh = static_cast<int16_t>(ft->GetDruh());
  text->TextAtrib = ft->Attributes;
  text->Barva = static_cast<int16_t>(ft->GetBarva());
  text->Znacka = static_cast<int16_t>(ft->GetZnacka());
  text->TextMode = ft->SizeMode;
  text->Direction = ft->Angle;
  text->MavelFont = ft->FontNumber;
  text->Height = ft->Height;
  text->WidthCoef = ft->WidthFactor;
  text->Slope = ft->Slant;
  text->Distance = ft->Spacing;
  text->CodePage = codePage;
  text->GetStartPoint()->SetX(lastX_);
  text->GetStartPoint()->SetY(lastY_);
  g->SetAbsRefX(lastX_);
  g->SetAbsRefY(lastY_);
  return text;
}

// Copies the geometry as a whole but the text's own attributes one by one; an attribute added to
// the element has to be added here too, or copies lose it.
void TSimpleTextEditor::CopyText(TMavelTextElement* source) {
  TTextElement* sg = TextGeometryOf(source);
  if (!sg) return;
  Owned<TElement> copied = CopyElement(sg);
  auto* g = copied ? copied->As<TTextElement>() : nullptr;
  if (!g) return;
  // The geometry passes to the new text; without the release it would be freed when the holder
  // goes out of scope.
  copied.release();
  auto* copy = new TMavelTextElement();
  copy->SetGeometry(g);
  copy->TextAtrib = source->TextAtrib;
  copy->CodePage = source->CodePage;
  copy->MavelFont = source->MavelFont;
  copy->Height = source->Height;
  copy->WidthCoef = source->WidthCoef;
  copy->Direction = source->Direction;
  copy->Slope = source->Slope;
  copy->Distance = source->Distance;
  copy->TextMode = source->TextMode;
  copy->Cislo = source->Cislo;
  copy->Druh = source->Druh;
  copy->Barva = source->Barva;
  copy->Znacka = source->Znacka;
  Paint(source, kBlack);
  TEntity *layer = nullptr, *project = nullptr;
  LayerOf(source, layer, project);
  // Box and start point move together, or the copy would be picked away from where it is drawn. A
  // source starting at (200, 50) gives a copy at (210, 60).
  g->OffsetBounds(kTextCopyOffset, kTextCopyOffset);
  const TCoordinate* start = source->GetStartPoint();
  copy->GetStartPoint()->SetX(start->GetX() + kTextCopyOffset);
  copy->GetStartPoint()->SetY(start->GetY() + kTextCopyOffset);
  if (layer) {
    Append(copy, layer);
  } else {
    // The source is in no layer the editor knows: the copy is not kept.
    copy->Free();
    return;
  }
  SetInput(copy);
  Paint(copy, kCopyColor);
  Announce(project, true, false);
}

// Ctrl suppresses everything, Shift starts a rotation, Alt leaves the picture as it is, and with
// no modifier the text is painted black.
void TSimpleTextEditor::ModifierRules(bool shift, bool ctrl, bool alt) {
  if (ctrl) return;
  TMavelTextElement* text = Edited();
  if (!text) return;
  if (shift) {
    const int32_t self = HandleOf(this);
    DrawEdited();
    Paint(text, kWhite);
    // Pending messages are handled before the rotation starts. They can free the editor or pick
    // another text, hence the check that follows.
    MessagePump().ProcessMessages();
    if (ElementByHandle(self) != this || Edited() != text) return;
    EditState = kStateRotating;
    DrawEdited();
    return;
  }
  if (!alt) Paint(text, kBlack);
}

// A text of the main layer gives that layer and no project. Others are recognised by an owner with
// the main layer's name, from which the search goes up to the project held by the auxiliary
// container. Both results may be null.
void TSimpleTextEditor::LayerOf(TMavelTextElement* text, TEntity*& layer, TEntity*& project) {
  layer = nullptr;
  project = nullptr;
  TEntity* level = level_.get();
  if (level && text->IsOwnedBy(level)) {
    layer = level;
    return;
  }
  const std::string name = level ? level->GetName() : std::string();
  for (int i = 0; i < text->GetOwnersCount(); ++i) {
    TElement* o = text->GetOwner(i);
    TEntity* owner = o ? o->AsEntity() : nullptr;
    // An index owns its texts as well; a tree of the same name must not be taken for the layer.
    if (owner && !owner->Is<TQTree>() && owner->GetName() == name) {
      layer = owner;
      break;
    }
  }
  TEntity* aux = auxProjects_.get();
  if (!layer || !aux) return;
  TElement* found = layer->FindUpByClassOwnedBy(TEntity::StaticClass(), aux);
  project = found ? found->AsEntity() : nullptr;
}

// Keeps the index in step with the layer; a text missing from the tree could not be picked until
// the next preparation.
void TSimpleTextEditor::Append(TMavelTextElement* text, TEntity* layer) {
  KeepInLayer(layer, text);
  if (TRectEntityQTree* tree = levelTree_.get()) tree->AddElement(text);
}

void TSimpleTextEditor::Reinsert(TMavelTextElement* text, TEntity* layer) {
  if (layer) {
    // It goes back where it stood, in its layer and in every other
    // container (a block register keeps its attribute row through it).
    const std::vector<HeldPlace> places = DetachFromOwners(text);
    // The box changes while the text is in no container, so no tree holds it under an outdated
    // box.
    Measurer()->MeasureText(text);
    ReturnToContainers(text, places);
    Append(text, layer);
    return;
  }
  // No layer known to hold it: the text stays in its containers.
  RemoveFromQTreeCells(text);
  Measurer()->MeasureText(text);
  if (TRectEntityQTree* tree = levelTree_.get()) tree->AddElement(text);
}

// The change goes to the editor itself, the redraw request to its owners. A null project stands
// for a text of the main layer or one whose project was not found.
void TSimpleTextEditor::Announce(TEntity* project, bool modified, bool region) {
  if (modified) PostMessageTo(this, MessageCode::ProjectModified, nullptr, project);
  if (region) PostToOwners(this, MessageCode::RedrawRegion, RedrawRect());
}

void TSimpleTextEditor::DrawEdited() {
  if (EditState == kTextStateNotReady) return;
  DrawText(Edited(), true, kXorColor);
}

void TSimpleTextEditor::ViewChanged() {
  // A redrawn map has lost the overlay, so a single drawing puts it back, and the next mouse move
  // finds it there to remove.
  if (EditState == kStateRotating) DrawEdited();
}

void TSimpleTextEditor::DrawText(TMavelTextElement* text, bool reversible, int32_t color) {
  if (!text || !GetDevice()) return;
  TCheckMavelTextRectangle* measurer = Measurer();
  TBGIFont* font = measurer->Font();
  if (font->OpenErrorShown()) {
    PostText(this, MessageCode::ProtocolText, kTextFontError);
    return;
  }
  try {
    TOverlayDrawing overlay(this, color, 1, TPenStyle::psSolid, reversible ? TPenMode::pmXor : TPenMode::pmCopy);
    // Loading fills the measurer's shared text, which the font is then pointed at; a text that
    // cannot be loaded is not drawn.
    if (!overlay.Device() || !measurer->LoadFontText(text)) return;
    font->SetText(measurer->Text());
    font->ApplyStyle(text->Druh);
    // The style decides the pen width, so the pen is set again after it is applied, with 1 as the
    // least width.
    overlay.SetPen(color, std::max(1, font->GetPenWidth()));
    font->DrawText();
  } catch (const std::exception&) {
    // A text that cannot be drawn is still edited; the picture stays.
  }
}

void RegisterSimpleTextEditorModule() { RegisterElementClass(TSimpleTextEditor::StaticClass()); }

}  // namespace sulka
