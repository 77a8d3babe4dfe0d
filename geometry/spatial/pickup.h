#pragma once
// Pick-up walkers: a walk of an element tree that stops at the first
// geometry of one kind hit at a point within a tolerance. Selectors and the
// editors that pick a line or an area under the mouse create one for a
// single search. Each kind descends only into the containers that can hold
// what it looks for, so a search never walks the vertices of a line while
// it looks for points. The hit is the walker's Output.

#include <string>

#include "core/walk/walker.h"
#include "geometry/geometryclasses.h"

namespace sulka {

class ElementClass;

class TPickUpGeometry : public TRecursor {
  SULKA_CLASS(TPickUpGeometry, TRecursor)
 public:
  TPickUpGeometry() = default;

  // --- published ---
  bool Found = false;
  double X = 0;
  double Y = 0;
  // Model units; a negative or non-finite one counts as 0.
  double GetTolerance() const { return tolerance_; }
  void SetTolerance(double v);
  // The hit is one part of the multi-area MultiElement.
  bool Multi = false;
  TGeometry* GetMultiElement() const { return multiElement_.get(); }
  void SetMultiElement(TGeometry* g) { multiElement_ = g; }

  void DoIt() override;
  // Once something is found every answer is no: the walk ends.
  bool QGoInside(TElement* e) override { return !Found && TRecursor::QGoInside(e); }
  void Process(TElement* e) override;

 protected:
  // Takes the element when its own hit test holds at the point.
  bool TryHit(TElement* e);

 private:
  double tolerance_ = 0;
  ElementRef<TGeometry> multiElement_;
};

class TPickUpPointElement : public TPickUpGeometry {
  SULKA_CLASS(TPickUpPointElement, TPickUpGeometry)
 public:
  TPickUpPointElement() = default;
  bool QProcessBefore(TElement* e) override;
  bool QGoInside(TElement* e) override;
};

class TPickUpPolyLineElement : public TPickUpGeometry {
  SULKA_CLASS(TPickUpPolyLineElement, TPickUpGeometry)
 public:
  TPickUpPolyLineElement() = default;
  bool QProcessBefore(TElement* e) override;
  bool QGoInside(TElement* e) override;
};

// A multi-area answers the part hit, with Multi and MultiElement set.
class TPickUpAreaElement : public TPickUpGeometry {
  SULKA_CLASS(TPickUpAreaElement, TPickUpGeometry)
 public:
  TPickUpAreaElement() = default;
  bool QProcessBefore(TElement* e) override;
  bool QGoInside(TElement* e) override;
  void Process(TElement* e) override;
};

// Picks map features: any without a class set, otherwise only those of
// exactly that class (its descendants do not count).
class TPickUpGeometryElement : public TPickUpGeometry {
  SULKA_CLASS(TPickUpGeometryElement, TPickUpGeometry)
 public:
  TPickUpGeometryElement() = default;

  // A name the catalogue does not know sets no class; reading answers the
  // class's name or an empty text.
  std::string GetElementClassName() const;
  void SetElementClassName(const std::string& name);

  bool QProcessBefore(TElement* e) override;
  bool QGoInside(TElement* e) override;
  void Process(TElement* e) override;

 private:
  const ElementClass* class_ = nullptr;
};

void RegisterPickUpModule();

}  // namespace sulka
