/*
 * Brings a layer of text labels up to date with a feature collection in four passes. DoIt prepares
 * the output layer and copies the settings to it. The passes then detach geometries whose feature
 * has left the input, hang lost anchors on what now lies at their place, label anchors that have
 * no label, and finally drop labels without an anchor and refresh boxes and leaders. Re-anchoring
 * comes before labelling so that a replaced geometry does not get a second label. Window messages
 * run inside the passes, so Step checks by handle that tool, layer and input still live.
 */
#include "editing/annotation/createannotation.h"

#include <algorithm>
#include <vector>

#include "core/base/codepage.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "editing/annotation/annotation.h"
#include "forestmodel/tools/forestlines.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"
#include "render/drawing/strokefont.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "t_Annotation";

// Every this many elements a pass moves the bar and lets the window run.
constexpr int32_t kCreateProgressStep = 50;

// Font text attributes of a label: styled by its kind.
constexpr uint8_t kLabelAttributes = kOkT | kT30;

// The widening of a label's box for the leader test: left and down, right
// and up.
constexpr double kLeaderLowMargin = 5;
// With both margins a label box from (10, 10) to (30, 20) is tested as (5, 5) to (32, 22).
constexpr double kLeaderHighMargin = 2;
// A geometry hit at the label point within this needs no leader.
constexpr double kLeaderHitTolerance = 2.0;

bool IsTextAnnotation(const TElement* e) { return e && e->Is<TGeometryTextAnnotation>(); }

// The exact class is compared, so an element of a class derived from the abscissa is not taken for
// a leader, and UpdateLeaders neither moves nor frees it.
bool IsPlainAbscissa(const TElement* e) {
  return e && &e->ClassType() == &TAnnotationAbscissa::StaticClass();
}

// The visible linked label a label holds, nil without one.
TGeometryTextAnnotation* VisibleLinkedLabel(TGeometryTextAnnotation* label) {
  // The first text annotation among the children decides: when it is hidden the result is nil,
  // even if a visible one follows it.
  for (TElement* e : label->Children())
    if (auto* linked = e ? e->As<TGeometryTextAnnotation>() : nullptr)
      return linked->Visible ? linked : nullptr;
  return nullptr;
}

// The label that holds the element as its linked label, nil for none.
TGeometryTextAnnotation* OwnerLabel(TElement* e) {
  return static_cast<TGeometryTextAnnotation*>(e->FindOwnerByClass(TGeometryTextAnnotation::StaticClass()));
}

// Whether the segments p1-p2 and q1-q2 have a point in common.
bool SegmentsCross(double p1x, double p1y, double p2x, double p2y, double q1x, double q1y, double q2x,
                   double q2y) {
  // Solves p1 + t * (dx, dy) = q1 + u * (ex, ey); the segments meet when t and u both lie in 0 to
  // 1, ends included. For (0,0)-(4,0) and (2,-1)-(2,1), d is 8 and t and u are both 0.5, so they
  // cross.
  const double dx = p2x - p1x, dy = p2y - p1y;
  const double ex = q2x - q1x, ey = q2y - q1y;
  const double d = dx * ey - dy * ex;
  // Parallel segments and segments of zero length give d = 0 and count as not crossing; the test
  // also keeps the divisions below from dividing by zero.
  if (d == 0) return false;
  const double t = ((q1x - p1x) * ey - (q1y - p1y) * ex) / d;
  const double u = ((q1x - p1x) * dy - (q1y - p1y) * dx) / d;
  return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

// Tests the four edges only, so a segment that lies wholly inside the box does not cross it.
// UpdateLeaders relies on this: a start point already within the label's box needs no line.
bool SegmentCrossesBox(double x1, double y1, double x2, double y2, double minX, double minY, double maxX,
                       double maxY) {
  return SegmentsCross(x1, y1, x2, y2, minX, minY, maxX, minY) ||
         SegmentsCross(x1, y1, x2, y2, maxX, minY, maxX, maxY) ||
         SegmentsCross(x1, y1, x2, y2, maxX, maxY, minX, maxY) ||
         SegmentsCross(x1, y1, x2, y2, minX, maxY, minX, minY);
}

// The box and reference point of a label from the font text just measured.
void TakeTextBox(TGeometryTextAnnotation* label, TBGIText* text) {
  // Reads the shared font text, so Measure must have run for this same label, at its final
  // position, just before.
  TRectangle* r = text->GetRectangle();
  label->SetBounds(TRectRec{r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY()});
  label->SetAbsRefX(text->GetPosition()->GetX());
  label->SetAbsRefY(text->GetPosition()->GetY());
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

TGeometryAnnotationCollection* TCreateTextAnnotation::Layer() const {
  // Nil stands both for no output and for an output of another class. DoIt sorts out the two cases
  // first, which is why the passes use the result without a test.
  return GetOutput() ? GetOutput()->As<TGeometryAnnotationCollection>() : nullptr;
}

// One list serves several methods in turn, so whoever fills it must empty it before returning. It
// is a child of the tool and is made again if it was freed.
TQuickEntity* TCreateTextAnnotation::Scratch() {
  if (TQuickEntity* list = scratch_.get()) return list;
  auto* list = new TQuickEntity();
  SetNextElement(list);
  scratch_ = list;
  return list;
}

// Acts at index 0, 50, 100 and so on; for other indices it returns true without looking. After a
// false result the caller must return at once and touch no member, since the tool itself may be
// gone.
bool TCreateTextAnnotation::Step(int32_t index, const RunHold& hold) {
  if (index % kCreateProgressStep != 0) return true;
  SetProgress(index);
  MessagePump().ProcessMessages();
  return Holds(this, hold);
}

// Static, with the tool passed as a pointer, so that the check can be made when that pointer no
// longer leads to a living object.
bool TCreateTextAnnotation::Holds(const TCreateTextAnnotation* tool, const RunHold& hold) {
  // The tool is not called into before it is known to live; a freed output
  // or input is compared by address only.
  if (ElementByHandle(hold.self) != tool) return false;
  TElement* layer = ElementByHandle(hold.layer);
  TElement* input = ElementByHandle(hold.input);
  // Comparing with what the tool holds now also ends the run when output or input was exchanged,
  // not freed, during the messages.
  return layer && layer == tool->GetOutput() && input && input == tool->GetInput();
}

TGeometryTextAnnotation* TCreateTextAnnotation::MasterOf(TElement* e) const {
  TGeometryElementCollection* linkTo = linkTo_.get();
  if (!linkMode_ || !linkTo || !e) return nullptr;
  // The search accepts only a text annotation owned by the linked layer, so a label of the output
  // layer met on the way up does not pass for a master.
  return static_cast<TGeometryTextAnnotation*>(
      e->FindUpByClassOwnedBy(TGeometryTextAnnotation::StaticClass(), linkTo));
}

void TCreateTextAnnotation::NumberTest(TGeometryTextAnnotation* label, int32_t kind) {
  if (!CheckStyle1) return;
  // When the test fails the style stays as it was, so callers set the ordinary style first. With
  // CHeckValue 10, a leading 12 switches to the given kind and a leading 8 does not.
  if (LeadingNumber(label->GetText()) >= CHeckValue) label->Style = kind;
}

void TCreateTextAnnotation::Measure(TGeometryTextAnnotation* label) {
  TBGIFont* font = Font();
  TBGIText* text = Text();
  int32_t kind = label->Style;
  // A style below 1 means the label has no kind of its own and is drawn in the layer's; the
  // label's Style field is left unchanged.
  if (kind < 1)
    if (TGeometryAnnotationCollection* layer = AnnotationLayerOf(label)) kind = layer->Style;
  text->GetPosition()->SetX(label->GetX());
  text->GetPosition()->SetY(label->GetY());
  text->Angle = label->Angle;
  text->Attributes = kLabelAttributes;
  text->SetCodePage(TCodePage::cpLatin2);
  // Texts are UTF-8 here; the font converts them to its own bytes.
  text->SetVeta(label->GetText());
  text->SetDruh(kind);
  font->ApplyStyle(kind);
  // Measuring comes last because it works on the position, angle, text and style set above. The
  // result stays in the shared text only until the next Measure.
  font->GetTextBounds();
}

// ---------------------------------------------------------------------------
// The run

void TCreateTextAnnotation::DoIt() {
  // Cleared before any early return, so ChangedData reports false for a run that never reached its
  // layer.
  labelled_ = false;
  TElement* inputElement = GetInput();
  if (!inputElement || !inputElement->AsEntity()) return;
  if (!GetDevice()) {
    Report("Create Annotation: No Device!");
    return;
  }
  // An output of the wrong class is refused before the layer of the last run is released, so
  // nothing has been altered at this point.
  if (GetOutput() && !Layer()) {
    Error = 1;
    Report("Vytvoření popisů: výstup není vrstva popisů, nic se nevytvořilo.");
    return;
  }
  Error = 0;

  // The layer of an earlier run goes unless it is still the output.
  if (TGeometryAnnotationCollection* held = held_.get(); held && held != GetOutput()) FreeElement(held);
  held_ = nullptr;
  if (!GetOutput()) SetOutput(new TGeometryAnnotationCollection());
  TGeometryAnnotationCollection* layer = Layer();
  if (!layer->IsOwnedBy(this)) SetNextElement(layer);
  held_ = layer;
  labelled_ = true;

  // The property accepts any feature collection, but only an annotation layer has labels that can
  // act as masters.
  linkMode_ = linkTo_.get() && linkTo_->Is<TGeometryAnnotationCollection>();

  // Must precede the passes: LabelFeatures asks the layer for the class to label, and Measure
  // falls back on the layer's Style.
  layer->SetElementClassName(ElementClassName);
  layer->PropertyName = PropertyName;
  layer->AltPropertyName = AltPropertyName;
  layer->Style = Style;
  layer->NoGeometry = NoGeometry;
  layer->ByText = ByText;

  const RunHold hold{Handle(), layer->Handle(), inputElement->Handle()};
  StartProgress(Comment, 0, layer->GetLastIndex());
  // The first pass that returns false stops the chain, so no later pass runs on a layer or input
  // that has gone. Holds is asked once more up front, ahead of the first pass.
  if (Holds(this, hold) && DetachForeignAnchors(hold) && ReanchorLostAnchors(hold) && LabelFeatures(hold) && CheckLabels(hold)) {
    layer->ExtendByChildren();
    return;
  }
  // With the tool gone even its error fields and progress are out of reach, so nothing more is
  // done.
  if (ElementByHandle(hold.self) != this) return;
  // What went is forgotten rather than left pointed at.
  if (!ElementByHandle(hold.layer) && GetOutput() == layer) SetOutput(nullptr);
  if (!ElementByHandle(hold.input) && GetInput() == inputElement) SetInput(nullptr);
  Error = 1;
  EndProgress();
  Report("Vytvoření popisů přerušeno: vrstva popisů nebo zdrojová data mezitím zmizela.");
}

// Anchors whose geometry no longer belongs to a feature of the layer's class
// in the input become lost anchors.
bool TCreateTextAnnotation::DetachForeignAnchors(const RunHold& hold) {
  TGeometryAnnotationCollection* layer = Layer();
  TElement* input = GetInput();
  ProgressText("kotvení divných textů ...");
  for (int32_t i = 0; i < layer->GetCount(); ++i) {
    if (!Step(i, hold)) return false;
    // Fetched after Step in each round, because the messages may have freed the list.
    TQuickEntity* scratch = Scratch();
    auto* label = layer->GetElement(i);
    TEntity* annotation = label && label->Is<TGeometryAnnotation>() ? label->AsEntity() : nullptr;
    if (!annotation) continue;
    for (TElement* child : annotation->Children()) {
      if (!child || !child->Is<TGeometry>()) continue;
      // A geometry counts as foreign when no feature is found for it or when that feature is not
      // held by the input.
      TElement* feature = LabelledFeatureOf(layer, child);
      if (!feature || !IsHeldBy(feature, input)) scratch->SetNextElement(child);
    }
    if (scratch->GetCount() == 0) continue;
    // Walks a copy, so that removing or freeing a child cannot disturb the loop if it changes the
    // scratch list.
    for (TElement* child : std::vector<TElement*>(scratch->Children())) {
      annotation->SetElementToRemove(child);
      // A geometry whose feature was freed while the label held it has no
      // one else left; dropped here it would only leak.
      if (child->HasNoOwner()) child->Free();
    }
    scratch->SetClearIt(true);
  }
  return true;
}

bool TCreateTextAnnotation::ReanchorLostAnchors(const RunHold& hold) {
  TGeometryAnnotationCollection* layer = Layer();
  ProgressText("Hledání ztracených kotev...");
  TQuickEntity* lost = lost_.get();
  if (!lost) {
    lost = new TQuickEntity();
    SetNextElement(lost);
    lost_ = lost;
  }
  lost->SetClearIt(true);
  for (int32_t i = 0; i < layer->GetCount(); ++i) {
    if (!Step(i, hold)) return false;
    TEntity* annotation = layer->GetElement(i) ? layer->GetElement(i)->AsEntity() : nullptr;
    if (!annotation || !annotation->Is<TGeometryAnnotation>()) continue;
    for (TElement* child : annotation->Children())
      if (child && child->Is<TAnnotationLostAnchor>()) lost->SetNextElement(child);
  }
  if (lost->GetCount() == 0) return true;
  SetProgressMax(lost->GetLastIndex());
  // The anchors are worked through from last to first, so the bar starts full and runs down.
  SetProgress(lost->GetLastIndex());
  ProgressText("Kotvení textů...");

  auto* tree = new TRectEntityQTree();
  tree->SetName("AQT");
  {
    std::vector<TElement*> entities;
    for (TElement* e : GetInput()->AsEntity()->Children()) {
      auto* rect = e ? e->As<TRectEntity>() : nullptr;
      if (rect && rect->GetIsValid()) entities.push_back(e);
    }
    // Only valid rectangles are indexed; the tree has to be freed on both ways out of the loop
    // below.
    tree->Fill(entities);
  }

  // Held by handle: the window may run between the steps.
  std::vector<ElementRef<TAnnotationLostAnchor>> anchors;
  anchors.reserve(lost->Children().size());
  for (TElement* e : lost->Children()) anchors.emplace_back(static_cast<TAnnotationLostAnchor*>(e));
  lost->SetClearIt(true);
  for (int32_t i = static_cast<int32_t>(anchors.size()) - 1; i >= 0; --i) {
    if (!Step(i, hold)) {
      tree->Free();
      return false;
    }
    TAnnotationLostAnchor* anchor = anchors[static_cast<size_t>(i)].get();
    if (!anchor) continue;
    // Only the first owner is looked at; an anchor whose first owner is not a text label is left
    // alone.
    TElement* owner = anchor->GetOwner(0);
    auto* label = IsTextAnnotation(owner) ? static_cast<TGeometryTextAnnotation*>(owner) : nullptr;
    if (!label) continue;
    TElement* found = tree->PickAt(anchor->X, anchor->Y, 0);
    auto* feature = found ? found->As<TGeometryElement>() : nullptr;
    // Something else indexed at the place: the lost anchor waits.
    if (found && !feature) continue;
    bool anchored = false;
    if (TGeometry* hit = feature ? feature->GetHitGeometry(anchor->X, anchor->Y, 0) : nullptr) {
      // The leader is added just before its geometry, because UpdateLeaders looks for it at the
      // position in front. Only the start point is set here; UpdateLeaders fills in the other end
      // if the line is still wanted.
      if (anchor->Fous) {
        auto* leader = new TAnnotationAbscissa();
        leader->X1 = anchor->X;
        leader->Y1 = anchor->Y;
        label->SetNextElement(leader);
      }
      label->SetNextElement(hit);
      anchored = true;
    }
    // A linked label that found nothing at its place takes the first geometry of its master, which
    // keeps it from being dropped as anchorless.
    if (!anchored && linkMode_) {
      auto* master = OwnerLabel(label);
      if (master && master->IsOwnedBy(linkTo_.get()))
        if (auto* first = master->FindElementByClass(TGeometry::StaticClass())) label->SetNextElement(first);
    }
    // The lost anchor is used up even when nothing was found. If the label has no other anchor,
    // CheckLabels then frees it.
    label->FreeElement(anchor);
  }
  tree->Free();
  return true;
}

bool TCreateTextAnnotation::LabelFeatures(const RunHold& hold) {
  TGeometryAnnotationCollection* layer = Layer();
  TEntity* input = GetInput()->AsEntity();
  const ElementClass* cls = layer->GetElementClass();
  SetProgressMax(input->GetLastIndex());
  SetProgress(0);
  ProgressText("Kontrola a doplnění textů...");
  // Without a class there is nothing to label, but the run goes on, so existing labels are still
  // checked.
  if (!cls) return true;
  for (int32_t i = 0; i < input->GetCount(); ++i) {
    if (!Step(i, hold)) return false;
    TElement* e = input->GetElement(i);
    // Exact class again: features of a derived class get no label.
    if (!e || &e->ClassType() != cls) continue;
    auto* feature = e->As<TGeometryElement>();
    if (!feature) continue;
    TGeometry* geometry = feature->GetGeometry();
    auto* multi = geometry ? geometry->As<TMultiAreaElement>() : nullptr;
    if (NoGeometry) {
      if (!geometry) {
        // With NoGeometry the feature itself is the anchor and the geometry only supplies the
        // label point; otherwise the geometry or part is the anchor.
        LabelAnchor(feature, feature, nullptr);
      } else if (multi) {
        for (int p = 0; p < multi->GetCount(); ++p)
          if (auto* part = multi->GetPart(p) ? multi->GetPart(p)->As<TGeometry>() : nullptr)
            LabelAnchor(feature, feature, part);
      } else {
        LabelAnchor(feature, feature, geometry);
      }
    } else if (multi) {
      for (int p = 0; p < multi->GetCount(); ++p)
        if (auto* part = multi->GetPart(p) ? multi->GetPart(p)->As<TGeometry>() : nullptr)
          LabelAnchor(part, feature, part);
    } else if (geometry) {
      LabelAnchor(geometry, feature, geometry);
    }
  }
  return true;
}

void TCreateTextAnnotation::LabelAnchor(TElement* anchor, TGeometryElement* feature, TGeometry* geometry) {
  TGeometryAnnotationCollection* layer = Layer();
  if (NoGeometry && !feature->GetIsValid()) return;
  // An anchor that already has a label in this layer gets no second one, which makes repeated runs
  // add only what is new.
  for (int o = 0; o < anchor->GetOwnersCount(); ++o) {
    TElement* owner = anchor->GetOwner(o);
    if (IsTextAnnotation(owner) && owner->IsOwnedBy(layer)) return;
  }
  auto* label = new TGeometryTextAnnotation();
  label->Visible = !invisibleNew_;
  layer->SetNextElement(label);
  label->AddElement(anchor);

  TGeometryTextAnnotation* master = MasterOf(anchor);
  if (master) {
    // A linked label draws no leaders of its own; UpdateLeaders frees any it finds when NoFous is
    // set.
    label->NoFous = true;
    if (!invisibleNew_) label->Visible = master->Visible;
    if (!label->IsOwnedBy(master)) master->SetNextElement(label);
    // The label also takes the master's other geometries as anchors, skipping those it already
    // holds, such as the anchor added above.
    for (TElement* g : std::vector<TElement*>(master->Children()))
      if (g && g->Is<TGeometry>() && !g->IsOwnedBy(label)) label->AddElement(g);
  }

  double x = 0, y = 0;
  if (NoGeometry) {
    if (geometry) {
      x = geometry->GetX();
      y = geometry->GetY();
    } else {
      x = feature->GetCenterX();
      y = feature->GetCenterY();
    }
    label->Style = Style;
  } else {
    x = geometry->GetX();
    y = geometry->GetY();
    NumberTest(label, Style1);
  }
  // A linked label ignores its own geometry's point and is placed from the master, LinkDistance to
  // its left.
  if (master) {
    x = master->GetX() - LinkDistance;
    y = master->GetY();
  }
  label->SetX(x);
  label->SetY(y);

  Measure(label);
  TBGIFont* font = Font();
  TBGIText* text = Text();
  // The width is known only after a first Measure. With a width of 40 and a height of 10, label
  // point (100, 50) gives position (80, 45). Linked to a master at X 100 with LinkDistance 5, the
  // same text gets X 95 - 40 = 55.
  const double width = font->GetTextWidth(text->GetVeta());
  if (master) {
    label->SetX(x - width);
  } else {
    label->SetX(x - width / 2);
    label->SetY(y - font->GetTextHeight() / 2);
  }
  // The position has changed since the first Measure, so the box has to be measured again before
  // it is taken over.
  Measure(label);
  TakeTextBox(label, text);
}

bool TCreateTextAnnotation::CheckLabels(const RunHold& hold) {
  TGeometryAnnotationCollection* layer = Layer();
  ProgressText("Kontrola rektů a fousů...");
  // Runs backwards so that freeing the current label does not shift those still to be visited.
  for (int32_t i = layer->GetLastIndex(); i >= 0; --i) {
    // Freeing a label may take others of this layer with it.
    if (i > layer->GetLastIndex()) continue;
    if (!Step(i, hold)) return false;
    if (i > layer->GetLastIndex()) continue;
    TElement* e = layer->GetElement(i);
    auto* label = IsTextAnnotation(e) ? static_cast<TGeometryTextAnnotation*>(e) : nullptr;
    if (!label) continue;
    // Leaders, lost anchors and linked labels do not count as anchors. A label with no children at
    // all is anchorless too.
    const bool anchorless = std::all_of(label->Children().begin(), label->Children().end(), [](TElement* c) {
      return !c || c->Is<TAnnotationAbscissa>() || c->Is<TAnnotationLostAnchor>() || IsTextAnnotation(c);
    });
    if (anchorless) {
      label->Free();
      continue;
    }
    ResizeAnnotation(label);
    if (NoGeometry) continue;
    UpdateLeaders(label);
    // The master's leaders end midway between the two labels, so they depend on the box just
    // changed here.
    if (linkMode_)
      if (auto* master = OwnerLabel(label))
        UpdateLeaders(master);
  }
  return true;
}

// ---------------------------------------------------------------------------
// One label

void TCreateTextAnnotation::ResizeAnnotation(TGeometryTextAnnotation* label) {
  if (!label) return;
  TGeometryTextAnnotation* master = nullptr;
  if (!NoGeometry) {
    if (linkMode_) {
      master = OwnerLabel(label);
      if (master && !master->IsOwnedBy(linkTo_.get())) master = nullptr;
    }
    const bool alternative = label->Style == AltStyle || (CheckStyle1 && label->Style == AltStyle1);
    label->Style = alternative ? AltStyle : 0;
    NumberTest(label, alternative ? AltStyle1 : Style1);
  }
  if (master) {
    label->SetX(master->GetX() - LinkDistance);
    label->SetY(master->GetY());
  }
  Measure(label);
  if (master) {
    // The first Measure supplied the width by which the label moves left of the gap; the second
    // takes the box at the new place.
    label->SetX(label->GetX() - Font()->GetTextWidth(Text()->GetVeta()));
    Measure(label);
  }
  TakeTextBox(label, Text());
}

void TCreateTextAnnotation::UpdateLeaders(TGeometryTextAnnotation* label) {
  if (!label) return;
  TQuickEntity* scratch = Scratch();
  // The geometries are listed first because inserting and freeing leaders below changes the
  // label's children.
  for (TElement* c : label->Children())
    if (c && c->Is<TGeometry>()) scratch->SetNextElement(c);

  TGeometryTextAnnotation* linked = VisibleLinkedLabel(label);
  double lx = label->GetCenterX();
  const double ly = label->GetCenterY();
  // With a visible linked label the line aims between the two: centres at 120 and 80 give 100. The
  // box then reaches from the linked label's left edge to this label's right edge.
  if (linked) lx = (lx + linked->GetCenterX()) / 2;
  const double minX = (linked ? linked->GetMinX() : label->GetMinX()) - kLeaderLowMargin;
  const double minY = label->GetMinY() - kLeaderLowMargin;
  const double maxX = label->GetMaxX() + kLeaderHighMargin;
  const double maxY = label->GetMaxY() + kLeaderHighMargin;

  for (TElement* e : std::vector<TElement*>(scratch->Children())) {
    auto* geometry = static_cast<TGeometry*>(e);
    // Looked up afresh each time, since leaders inserted or freed for earlier geometries shift the
    // positions.
    const int index = label->IndexOf(geometry);
    if (index < 0) continue;
    TElement* before = index > 0 ? label->GetElement(index - 1) : nullptr;
    auto* leader = IsPlainAbscissa(before) ? static_cast<TAnnotationAbscissa*>(before) : nullptr;
    double ax = geometry->GetX(), ay = geometry->GetY();
    // An existing leader keeps its own start point, even where that differs from the geometry's
    // label point.
    if (leader) {
      ax = leader->X1;
      ay = leader->Y1;
    }
    // Only a label whose target point is not already on the geometry, within the tolerance, needs
    // a line to it.
    const bool wanted = !label->NoFous && !geometry->IsHit(lx, ly, kLeaderHitTolerance);
    if (wanted && SegmentCrossesBox(ax, ay, lx, ly, minX, minY, maxX, maxY)) {
      if (!leader) {
        leader = new TAnnotationAbscissa();
        label->InsertElement(index, leader);
      }
      leader->X1 = ax;
      leader->Y1 = ay;
      leader->X2 = lx;
      leader->Y2 = ly;
      leader->RecalculateBounds();
    } else if (leader) {
      label->FreeElement(leader);
    }
  }
  scratch->SetClearIt(true);
}

void TCreateTextAnnotation::Destroying() {
  // The lists only point at elements others own: emptied, their teardown
  // frees none of them.
  if (TQuickEntity* list = scratch_.get()) list->SetClearIt(true);
  if (TQuickEntity* list = lost_.get()) list->SetClearIt(true);
  TBGIFTool::Destroying();
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TCreateTextAnnotation, kUnit) {
  using C = TCreateTextAnnotation;
  b.String<&C::ElementClassName, &C::ElementClassName>("ElementClassName");
  b.String<&C::PropertyName, &C::PropertyName>("PropertyName");
  b.String<&C::AltPropertyName, &C::AltPropertyName>("AltPropertyName");
  b.Integer<&C::Style, &C::Style>("Style");
  b.Integer<&C::AltStyle, &C::AltStyle>("AltStyle");
  b.Integer<&C::Style1, &C::Style1>("Style1");
  b.Integer<&C::AltStyle1, &C::AltStyle1>("AltStyle1");
  b.Boolean<&C::CheckStyle1, &C::CheckStyle1>("CheckStyle1");
  b.Integer<&C::CHeckValue, &C::CHeckValue>("CHeckValue");
  b.Boolean<&C::NoGeometry, &C::NoGeometry>("NoGeometry");
  b.Boolean<&C::ByText, &C::ByText>("ByText");
  // Goes through the accessors because the collection is kept as an element reference, not as a
  // plain field.
  b.Object<TGeometryElementCollection, &C::GetLinkToCollection, &C::SetLinkToCollection>("LinkToCollection");
  b.Float<&C::LinkDistance, &C::LinkDistance>("LinkDistance");
}

void RegisterCreateTextAnnotationModule() {
  // The flag makes a repeated call return before the class is registered again.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCreateTextAnnotation::StaticClass());
}

}  // namespace sulka
