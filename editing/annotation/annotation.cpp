/*
 * Gives map labels their text by reading a property of the feature they label. The layer above a
 * label names the feature class and the property; the label goes from its first geometry up to the
 * feature of that class, or takes its first child directly when the layer has NoGeometry. When a
 * geometry is removed from a label, a lost anchor can take its place, and a leader line standing
 * before it goes as well. Linked texts follow a simpler path and carry the property name
 * themselves.
 */
#include "editing/annotation/annotation.h"

#include <vector>

#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "geometry/geometryclasses.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "e_Annotation";
constexpr const char* kLinkUnit = "e_LinkText";

// Compares the class objects by address, so a class derived from c does not match.
bool IsExactly(const TElement* e, const ElementClass& c) { return e && &e->ClassType() == &c; }
}  // namespace

// ---------------------------------------------------------------------------
// The layer

SULKA_DEFINE_CLASS(TGeometryAnnotationCollection, kUnit) {
  using C = TGeometryAnnotationCollection;
  b.String<&C::GetElementClassName, &C::SetElementClassName>("ElementClassName");
  b.String<&C::PropertyName, &C::PropertyName>("PropertyName");
  b.String<&C::AltPropertyName, &C::AltPropertyName>("AltPropertyName");
  b.Integer<&C::Style, &C::Style>("Style");
  b.Boolean<&C::NoGeometry, &C::NoGeometry>("NoGeometry");
  b.Boolean<&C::ByText, &C::ByText>("ByText");
  b.Integer<&C::Error, &C::Error>("Error").Never();
}

// An unknown name is kept and can be read back, but has no class behind it: Error becomes 1, and
// labels that go by geometry find nothing to label.
void TGeometryAnnotationCollection::SetElementClassName(const std::string& name) {
  Error = 0;
  elementClassName_ = name;
  elementClass_ = FindElementClass(name);
  if (!elementClass_) Error = 1;
}

// ---------------------------------------------------------------------------
// Labels

SULKA_DEFINE_CLASS(TGeometryAnnotation, kUnit) {}

SULKA_DEFINE_CLASS(TGeometryTextAnnotation, kUnit) {
  using C = TGeometryTextAnnotation;
  b.Boolean<&C::Visible, &C::Visible>("Visible");
  b.Integer<&C::Style, &C::Style>("Style");
  b.Boolean<&C::NoFous, &C::NoFous>("NoFous");
  b.Boolean<&C::NoAnchor, &C::NoAnchor>("NoAnchor");
  b.Float<&C::Angle, &C::Angle>("Angle");
  b.Boolean<&C::AltText, &C::AltText>("AltText");
  // From here on, properties with a getter alone are worked out at each read from the label's
  // surroundings. UnLink and Anchor can only be written and act as commands.
  b.String<&C::GetText>("Text").Never();
  b.Boolean<&C::GetIsNumber>("IsNumber").Never();
  b.Boolean<&C::GetIsUpperCase>("IsUpperCase").Never();
  b.Boolean<&C::GetLinked>("Linked").Never();
  b.Boolean<&C::GetHasLink>("HasLink").Never();
  b.Boolean<&C::GetMishMash>("MishMash").Never();
  b.Boolean<&C::GetMulti>("Multi").Never();
  b.Boolean<&C::GetByText>("ByText").Never();
  b.Boolean<nullptr, &C::SetUnLink>("UnLink").Never();
  b.Boolean<nullptr, &C::SetAnchor>("Anchor").Never();
}

// Null for a label that stands in no layer; callers have to check.
TGeometryAnnotationCollection* AnnotationLayerOf(const TElement* annotation) {
  if (!annotation) return nullptr;
  TElement* layer =
      const_cast<TElement*>(annotation)->FindOwnerByClass(TGeometryAnnotationCollection::StaticClass());
  return static_cast<TGeometryAnnotationCollection*>(layer);
}

TElement* LabelledFeatureOf(const TGeometryAnnotationCollection* layer, TElement* geometry) {
  if (!layer || !geometry || !layer->GetElementClass()) return nullptr;
  return geometry->FindUpByClass(*layer->GetElementClass());
}

TElement* LabelledElementOf(const TGeometryTextAnnotation* annotation) {
  TGeometryAnnotationCollection* layer = AnnotationLayerOf(annotation);
  if (!layer) return nullptr;
  const std::vector<TElement*>& children = annotation->Children();
  // Without geometry the first child itself is the labelled element, whatever its class.
  if (layer->NoGeometry) return children.empty() ? nullptr : children.front();
  if (!layer->GetElementClass()) return nullptr;
  // Only the first geometry counts. If no feature stands above it, the result is null even when a
  // later geometry has one.
  for (TElement* c : children)
    if (c && c->Is<TGeometry>()) return LabelledFeatureOf(layer, c);
  return nullptr;
}

std::string TGeometryTextAnnotation::GetText() const {
  TElement* labelled = LabelledElementOf(this);
  if (!labelled) return {};
  // Needs no null check, since LabelledElementOf finds an element only when there is a layer.
  TGeometryAnnotationCollection* layer = AnnotationLayerOf(this);
  const std::string& name = AltText ? layer->AltPropertyName : layer->PropertyName;
  // Sets a layer with no property name apart from a label with nothing to label, whose text is
  // empty. With AltText set there is no fallback to PropertyName.
  if (name.empty()) return "???";
  return labelled->GetPropertyText(name);
}

// Accepts the digits 0 to 9 alone: "125" is a number, "-5" and "1.5" are not. An empty text has no
// character to fail on and gives true.
bool TGeometryTextAnnotation::GetIsNumber() const {
  for (char ch : GetText())
    if (ch < '0' || ch > '9') return false;
  return true;
}

// A text without letters, such as "125", equals its upper-case form and gives true.
bool TGeometryTextAnnotation::GetIsUpperCase() const {
  const std::string text = GetText();
  return UpperCase(text) == text;
}

bool TGeometryTextAnnotation::GetMulti() const {
  int n = 0;
  for (TElement* c : children_)
    if (c && c->Is<TGeometry>() && ++n >= 2) return true;
  return false;
}

// Linked and HasLink look at a link from its two ends: this one searches the owners for another
// text, HasLink searches the label's own elements.
bool TGeometryTextAnnotation::GetLinked() const {
  for (TElement* o : owners_.items)
    if (o && o->Is<TGeometryTextAnnotation>()) return true;
  return false;
}

bool TGeometryTextAnnotation::GetHasLink() const {
  return FindElementByClass(TGeometryTextAnnotation::StaticClass()) != nullptr;
}

// Tells whether the label's geometries lead to different features, measured against the first
// feature found. Two separate features that both read "12" give true, but false when the layer has
// ByText, which compares the texts. Geometries without a feature are passed over.
bool TGeometryTextAnnotation::GetMishMash() const {
  TGeometryAnnotationCollection* layer = AnnotationLayerOf(this);
  if (!layer || layer->NoGeometry || !layer->GetElementClass()) return false;
  TElement* reference = nullptr;
  std::string referenceText;
  for (TElement* c : children_) {
    if (!c || !c->Is<TGeometry>()) continue;
    TElement* feature = LabelledFeatureOf(layer, c);
    if (!feature) continue;
    if (!reference) {
      reference = feature;
      if (layer->ByText) referenceText = feature->GetPropertyText(layer->PropertyName);
      continue;
    }
    if (layer->ByText) {
      if (!SameTextUpper(feature->GetPropertyText(layer->PropertyName), referenceText)) return true;
    } else if (feature != reference) {
      return true;
    }
  }
  return false;
}

bool TGeometryTextAnnotation::GetByText() const {
  TGeometryAnnotationCollection* layer = AnnotationLayerOf(this);
  return layer && layer->ByText;
}

// Cuts one link for each write, whatever the value: the one to a text above, or, if there is none,
// the one to a text below. It returns right after the removal, which may change the list being
// walked.
void TGeometryTextAnnotation::SetUnLink(bool) {
  for (TElement* o : owners_.items) {
    if (o && o->Is<TGeometryTextAnnotation>()) {
      static_cast<TGeometryTextAnnotation*>(o)->SetElementToRemove(this);
      return;
    }
  }
  if (TElement* link = FindElementByClass(TGeometryTextAnnotation::StaticClass()))
    SetElementToRemove(link);
}

void TGeometryTextAnnotation::SetAnchor(bool v) {
  if (!v) return;
  // Each removal takes one geometry out; the count only bounds the loop.
  for (int n = GetCount(); n > 0; --n) {
    // Each removal goes through SetElementToRemove, so unless NoAnchor is set every geometry taken
    // out leaves a lost anchor.
    TElement* geometry = FindElementByClass(TGeometry::StaticClass());
    if (!geometry) return;
    SetElementToRemove(geometry);
  }
}

void TGeometryTextAnnotation::SetElementToRemove(TElement* e) {
  if (destroying_ || !e) {
    TGeometryAnnotation::SetElementToRemove(e);
    return;
  }
  const int i = IndexOf(e);
  if (i < 0) {
    TGeometryAnnotation::SetElementToRemove(e);
    return;
  }
  // The class is noted now, and the position just below, because e may no longer exist after the
  // base call.
  const bool geometry = e->Is<TGeometry>();
  TAnnotationLostAnchor* lost = nullptr;
  if (geometry && !NoAnchor) {
    lost = new TAnnotationLostAnchor();
    const auto* g = static_cast<const TGeometry*>(e);
    lost->X = g->GetX();
    lost->Y = g->GetY();
    // Put in right behind the geometry, the lost anchor slides into its index. With a leader at 0
    // and the geometry at 1 it goes in at 2, and after the removal stands at 1, with the leader
    // still at 0.
    if (i + 1 < GetCount())
      InsertElement(i + 1, lost);
    else
      SetNextElement(lost);
  }
  TGeometryAnnotation::SetElementToRemove(e);
  if (!geometry || i == 0) return;
  TElement* before = children_[static_cast<size_t>(i - 1)];
  // A leader belongs to the geometry that directly follows it; their order in the list is the only
  // tie between them.
  if (!IsExactly(before, TAnnotationAbscissa::StaticClass())) return;
  auto* leader = static_cast<TAnnotationAbscissa*>(before);
  if (lost) {
    // The leader's first end replaces the geometry's own position, and Fous records that there was
    // a leader.
    lost->X = leader->X1;
    lost->Y = leader->Y1;
    lost->Fous = true;
  }
  FreeElement(leader);
}

bool TGeometryTextAnnotation::AllowsFree(TElement* child) {
  if (destroying_) return false;
  return child && child->Is<TGeometry>();
}

void TGeometryTextAnnotation::Destroying() {
  // Both flags are set before the base class lets the children go. SetElementToRemove then only
  // passes removals on, without making lost anchors or freeing leaders in a label that is going
  // away.
  NoAnchor = true;
  destroying_ = true;
  TGeometryAnnotation::Destroying();
}

// ---------------------------------------------------------------------------
// Leaders and lost anchors

SULKA_DEFINE_CLASS(TAnnotationAbscissa, kUnit) {
  using C = TAnnotationAbscissa;
  b.Float<&C::X1, &C::X1>("X1");
  b.Float<&C::Y1, &C::Y1>("Y1");
  b.Float<&C::X2, &C::X2>("X2");
  b.Float<&C::Y2, &C::Y2>("Y2");
}

void TAnnotationAbscissa::ExtendByChildren() {
  TRectEntity::ExtendByChildren();
  // The two ends are fields and not children, so the base class cannot count them in, and without
  // them the rectangle could miss the line.
  GetRectangle()->ExtendByXY(X1, Y1);
  GetRectangle()->ExtendByXY(X2, Y2);
}

SULKA_DEFINE_CLASS(TAnnotationLostAnchor, kUnit) {
  using C = TAnnotationLostAnchor;
  b.Float<&C::X, &C::X>("X");
  b.Float<&C::Y, &C::Y>("Y");
  b.Boolean<&C::Fous, &C::Fous>("Fous");
}

// ---------------------------------------------------------------------------
// Linked texts

SULKA_DEFINE_CLASS(TLinkTextElement, kLinkUnit) {
  using C = TLinkTextElement;
  b.String<&C::PropertyName, &C::PropertyName>("PropertyName");
  b.Integer<&C::Style, &C::Style>("Style");
  b.String<&C::GetText>("Text").Never();
  b.Boolean<&C::GetNoLink>("NoLink").Never();
}

std::string TLinkTextElement::GetText() const {
  if (children_.empty() || !children_.front()) return {};
  // The first child supplies the text. With no property name set, its "Name" is read.
  return children_.front()->GetPropertyText(PropertyName.empty() ? std::string("Name") : PropertyName);
}

void RegisterAnnotationModule() {
  static bool done = false;
  // Repeated calls do nothing, so a caller need not know whether the classes are registered
  // already.
  if (done) return;
  done = true;
  RegisterElementClass(TGeometryAnnotationCollection::StaticClass());
  RegisterElementClass(TGeometryAnnotation::StaticClass());
  RegisterElementClass(TGeometryTextAnnotation::StaticClass());
  RegisterElementClass(TAnnotationAbscissa::StaticClass());
  RegisterElementClass(TAnnotationLostAnchor::StaticClass());
}

// Has a flag of its own, so linked texts can be registered with or without the annotations.
void RegisterLinkTextModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TLinkTextElement::StaticClass());
}

}  // namespace sulka
