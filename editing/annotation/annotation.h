#pragma once
// Map labels kept as elements of their own, in annotation layers beside the
// feature layers they label. A label does not store its text: it reads it
// from the feature owning the geometry it is anchored to, every time, so it
// follows the data. The child list of a label has a fixed grammar that the
// drawing, the anchoring tool, the conversions and the editor rely on:
//  - an anchor is a child geometry, shared with the feature that owns it (in
//    a layer without geometries: the labelled element itself, first);
//  - a leader segment stands right before the anchor it serves, at most one;
//  - a lost anchor stands where the anchor it replaces stood;
//  - a child label is the linked second label of a pair.

#include <cstdint>
#include <string>
#include <string_view>

#include "geometry/features.h"

namespace sulka {

class TGeometry;
class TGeometryTextAnnotation;

// An annotation layer: its children are the labels.
class TGeometryAnnotationCollection : public TGeometryElementCollection {
  SULKA_CLASS(TGeometryAnnotationCollection, TGeometryElementCollection)
 public:
  TGeometryAnnotationCollection() = default;

  // The class of the labelled features; a name the catalogue does not hold
  // leaves no class and sets Error to 1.
  const std::string& GetElementClassName() const { return elementClassName_; }
  void SetElementClassName(const std::string& name);
  const ElementClass* GetElementClass() const { return elementClass_; }

  std::string PropertyName;
  std::string AltPropertyName;
  // The text-style kind of labels whose own style is below 1.
  int32_t Style = 0;
  // Labels hold the labelled element itself as their first child; no leaders.
  bool NoGeometry = false;
  // MishMash compares the label texts instead of the features.
  bool ByText = false;
  int32_t Error = 0;

 private:
  std::string elementClassName_;
  const ElementClass* elementClass_ = nullptr;
};

// The common base of labels.
class TGeometryAnnotation : public TRectEntity {
  SULKA_CLASS(TGeometryAnnotation, TRectEntity)
 public:
  TGeometryAnnotation() = default;
};

// One label. Its box is the box of the drawn text; its reference point (X, Y)
// is the start point of the stroke-font text.
class TGeometryTextAnnotation : public TGeometryAnnotation {
  SULKA_CLASS(TGeometryTextAnnotation, TGeometryAnnotation)
 public:
  TGeometryTextAnnotation() = default;

  bool Visible = true;
  // The text-style kind; below 1 the layer's.
  int32_t Style = 0;
  bool NoFous = false;
  // Removing an anchor leaves no lost anchor.
  bool NoAnchor = false;
  double Angle = 0;
  // The text comes from the layer's AltPropertyName.
  bool AltText = false;

  // The layer's property of the labelled element, "???" for an empty
  // property name; empty without a layer or a labelled element.
  std::string GetText() const;
  bool GetIsNumber() const;
  bool GetIsUpperCase() const;
  // Two geometry children at least.
  bool GetMulti() const;
  // Held by another label (the linked second label of a pair).
  bool GetLinked() const;
  // Holds a linked label.
  bool GetHasLink() const;
  // The anchors belong to different features (or, with the layer's ByText,
  // to features of different texts).
  bool GetMishMash() const;
  bool GetByText() const;

  // Parts a pair: a linked label leaves its parent, a parent lets its linked
  // label go.
  void SetUnLink(bool);
  // True turns every anchor into a lost anchor (unless NoAnchor).
  void SetAnchor(bool v);

  // The geometry children leave a lost anchor at their place, and take
  // their leader with them.
  void SetElementToRemove(TElement* e) override;
  // A label never keeps a geometry alive, except while it is torn down.
  bool AllowsFree(TElement* child) override;
  bool IsDestroying() const { return destroying_; }

 protected:
  void Destroying() override;

 private:
  bool destroying_ = false;
};

// A leader segment from the anchor (X1, Y1) to the label (X2, Y2).
class TAnnotationAbscissa : public TRectEntity {
  SULKA_CLASS(TAnnotationAbscissa, TRectEntity)
 public:
  TAnnotationAbscissa() = default;
  double X1 = 0;
  double Y1 = 0;
  double X2 = 0;
  double Y2 = 0;
  // Both ends extend the box, so recalculating the bounds gives the box of
  // the segment.
  void ExtendByChildren() override;
};

// Where an anchor was; Fous: the anchor had a leader, X, Y its anchor end.
class TAnnotationLostAnchor : public TOwnerElement {
  SULKA_CLASS(TAnnotationLostAnchor, TOwnerElement)
 public:
  TAnnotationLostAnchor() = default;
  double X = 0;
  double Y = 0;
  bool Fous = false;
};

// A text read from its first child: the property PropertyName ("Name" when
// that is empty) as text.
class TLinkTextElement : public TOwnerEntity {
  SULKA_CLASS(TLinkTextElement, TOwnerEntity)
 public:
  TLinkTextElement() = default;
  std::string PropertyName;
  int32_t Style = 0;
  std::string GetText() const;
  bool GetNoLink() const { return GetCount() == 0; }
};

// The layer of a label: its first owner that is an annotation layer; nil
// without one.
TGeometryAnnotationCollection* AnnotationLayerOf(const TElement* annotation);

// The feature of the layer's class that a geometry belongs to: the geometry
// itself when it is of the class, else the first found up its owners (a
// cyclic owner chain ends the search); nil without a class.
TElement* LabelledFeatureOf(const TGeometryAnnotationCollection* layer, TElement* geometry);

// The element whose property a label shows: in a layer without geometries
// the first child, else the feature of its first geometry child; nil when
// there is none.
TElement* LabelledElementOf(const TGeometryTextAnnotation* annotation);

void RegisterAnnotationModule();
void RegisterLinkTextModule();

}  // namespace sulka
