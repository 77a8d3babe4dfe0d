/*
 * Searches an element tree for the first geometry hit at (X, Y) within the tolerance. DoIt clears
 * the last result and starts the walk; each kind's QProcessBefore and QGoInside choose what to
 * test and what to enter, and Process hands the element to TryHit. Found ties them together: once
 * TryHit sets it, the kinds' filters refuse everything. Set the point and tolerance before DoIt.
 */
#include "geometry/spatial/pickup.h"

#include <cmath>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka {

namespace {
const char* const kUnit = "T_PickUp";

bool IsRectEntity(TElement* e) { return e->Is<TRectEntity>(); }
}  // namespace

SULKA_DEFINE_CLASS(TPickUpGeometry, kUnit) {
  using C = TPickUpGeometry;
  b.Boolean<&C::Found, &C::Found>("Found");
  b.Float<&C::X, &C::X>("X");
  b.Float<&C::Y, &C::Y>("Y");
  b.Float<&C::GetTolerance, &C::SetTolerance>("Tolerance");
  b.Boolean<&C::Multi, &C::Multi>("Multi");
  b.Object<TGeometry, &C::GetMultiElement, &C::SetMultiElement>("MultiElement");
}
SULKA_DEFINE_CLASS(TPickUpPointElement, kUnit) {}
SULKA_DEFINE_CLASS(TPickUpPolyLineElement, kUnit) {}
SULKA_DEFINE_CLASS(TPickUpAreaElement, kUnit) {}
SULKA_DEFINE_CLASS(TPickUpGeometryElement, kUnit) {
  using C = TPickUpGeometryElement;
  b.String<&C::GetElementClassName, &C::SetElementClassName>("ElementClassName");
}

void RegisterPickUpModule() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const ElementClass* c :
       {&TPickUpGeometry::StaticClass(), &TPickUpPointElement::StaticClass(), &TPickUpPolyLineElement::StaticClass(),
        &TPickUpAreaElement::StaticClass(), &TPickUpGeometryElement::StaticClass()})
    RegisterElementClass(*c);
}

// ---------------------------------------------------------------------------
// TPickUpGeometry

void TPickUpGeometry::SetTolerance(double v) { tolerance_ = std::isfinite(v) && v > 0 ? v : 0; }

// The old result goes first, since TryHit refuses every element while Found is set: a second
// search would otherwise keep the first one's flag and find nothing new.
void TPickUpGeometry::DoIt() {
  Found = false;
  multiElement_ = nullptr;
  Multi = false;
  SetOutput(nullptr);
  TRecursor::DoIt();
}

// Null, or an element that is no TRectEntity, counts as a miss. Only the call that sets Found
// answers true, so a caller may add to the result then.
bool TPickUpGeometry::TryHit(TElement* e) {
  auto* r = e ? e->As<TRectEntity>() : nullptr;
  if (Found || !r || !r->IsHit(X, Y, tolerance_)) return false;
  Found = true;
  SetOutput(e);
  return true;
}

void TPickUpGeometry::Process(TElement* e) {
  if (e && e->Is<TGeometry>()) TryHit(e);
}

// ---------------------------------------------------------------------------
// The kinds

bool TPickUpPointElement::QProcessBefore(TElement* e) { return !Found && e->Is<TPointElement>(); }

bool TPickUpPointElement::QGoInside(TElement* e) {
  return !Found && IsRectEntity(e) && !e->Is<TAreaString>() && !e->Is<TPolyLineString>() &&
         !e->Is<TPolyLineElement>() && !e->Is<TAreaElement>();
}

bool TPickUpPolyLineElement::QProcessBefore(TElement* e) { return !Found && e->Is<TPolyLineElement>(); }

bool TPickUpPolyLineElement::QGoInside(TElement* e) {
  return !Found && IsRectEntity(e) && !e->Is<TPolyLineElement>() && !e->Is<TAreaElement>() &&
         !e->Is<TAreaString>() && !e->Is<TPointString>();
}

bool TPickUpAreaElement::QProcessBefore(TElement* e) { return !Found && e->Is<TAreaElement>(); }

bool TPickUpAreaElement::QGoInside(TElement* e) {
  return !Found && IsRectEntity(e) && !e->Is<TAreaElement>() && !e->Is<TPolyLineElement>() &&
         !e->Is<TPolyLineString>() && !e->Is<TPointString>();
}

// A multi-area is judged by its parts alone, in child order: if none is hit, nothing is found and
// the whole is not tested. TryHit makes the part the Output; MultiElement then names its holder.
void TPickUpAreaElement::Process(TElement* e) {
  auto* multi = e ? e->As<TMultiAreaElement>() : nullptr;
  if (!multi) {
    TPickUpGeometry::Process(e);
    return;
  }
  for (TElement* part : multi->Children()) {
    if (!part || !part->Is<TAreaElement>() || !TryHit(part)) continue;
    Multi = true;
    SetMultiElement(multi);
    return;
  }
}

std::string TPickUpGeometryElement::GetElementClassName() const { return class_ ? class_->Name : std::string(); }

void TPickUpGeometryElement::SetElementClassName(const std::string& name) {
  class_ = name.empty() ? nullptr : FindElementClass(name);
}

bool TPickUpGeometryElement::QProcessBefore(TElement* e) {
  if (Found || !e->Is<TGeometryElement>()) return false;
  return !class_ || &e->ClassType() == class_;
}

// Unlike the searches for points, lines and areas, this one also enters entities that are no
// TRectEntity.
bool TPickUpGeometryElement::QGoInside(TElement* e) { return !Found && e->AsEntity() && !e->Is<TGeometry>(); }

// Passes by the base's TGeometry check, because the filter admits TGeometryElement; TryHit still
// demands a TRectEntity.
void TPickUpGeometryElement::Process(TElement* e) { TryHit(e); }

}  // namespace sulka
