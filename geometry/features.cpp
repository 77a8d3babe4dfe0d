/*
 * Makes a map feature stand in for its child geometry and keeps features and layers in step when a
 * geometry is split. Box, reference point and hit questions go through GetGeometry, which caches
 * the child. A split message from the geometry makes the feature copy itself around the new part
 * and post the copy to its owners, where a layer adds it to its children. Property look-ups are
 * layered too: a feature can answer from its attribute record, and an overlay feature from its two
 * sources.
 */
#include "geometry/features.h"
#include "core/elements/classbuilder.h"

#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/message.h"
#include "core/base/text.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {

namespace {
const char* const kUnit = "G_Features";
const char* const kOverlayUnit = "G_Overlay";

}  // namespace

SULKA_DEFINE_CLASS(TGeometryElement, kUnit) {
  using C = TGeometryElement;
  b.Integer<&C::GetSpaceID>("SpaceID").Never();
  b.Integer<&C::GetGroup, &C::SetGroup>("Group").Never();
  b.Object<TGeometry, &C::GetGeometry, &C::SetGeometry>("Geometry").Never();
  b.Object<TGeometry, nullptr, &C::SetNextGeometry>("NextGeometry").Never();
  b.Boolean<&C::GetNoGeometry>("NoGeometry").Never();
  b.Boolean<&C::GetMultiElement>("MultiElement").Never();
  b.Float<&C::GetAngle, &C::SetAngle>("Angle").Never();
}

SULKA_DEFINE_CLASS(TPropertyGeometryElement, kUnit) {
  using C = TPropertyGeometryElement;
  b.Object<TDynamicProperties, &C::GetProperties, &C::SetProperties>("Properties").Never();
}

SULKA_DEFINE_CLASS(TGeometryElementCollection, kUnit) {
  using C = TGeometryElementCollection;
  b.Integer<&C::Color, &C::Color>("Color");
  b.Boolean<&C::UseColor, &C::UseColor>("UseColor");
  b.Integer<&C::Symbol, &C::Symbol>("Symbol");
  b.Boolean<&C::UseSymbol, &C::UseSymbol>("UseSymbol");
  // Either text being set is enough for both: with BlockName empty and TYPE "PNT", FromBlock is
  // true for the pair.
  b.String<&C::BlockName, &C::BlockName>("BlockName").StoredIf<&C::FromBlock>();
  b.String<&C::TYPE, &C::TYPE>("TYPE").StoredIf<&C::FromBlock>();
}

SULKA_DEFINE_CLASS(TPointCollection, kUnit) {}
SULKA_DEFINE_CLASS(TPolyLineCollection, kUnit) {}
SULKA_DEFINE_CLASS(TAreaCollection, kUnit) {}
SULKA_DEFINE_CLASS(TTextCollection, kUnit) {}

SULKA_DEFINE_CLASS(TOverlayGeometryElement, kOverlayUnit) {
  using C = TOverlayGeometryElement;
  b.Object<TElement, &C::GetA1, &C::SetA1>("A1").Never();
  b.Object<TElement, &C::GetA2, &C::SetA2>("A2").Never();
  b.Integer<&C::GetIsA1>("IsA1").Never();
  b.Integer<&C::GetIsA2>("IsA2").Never();
  b.Boolean<&C::GetIsEmpty>("IsEmpty").Never();
  b.Boolean<&C::GetIsFull>("IsFull").Never();
  b.Float<&C::GetOverlayArea>("Area").Never();
}

void RegisterFeatureModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TGeometryElement::StaticClass());
  RegisterElementClass(TPropertyGeometryElement::StaticClass());
  RegisterElementClass(TGeometryElementCollection::StaticClass());
  RegisterElementClass(TPointCollection::StaticClass());
  RegisterElementClass(TPolyLineCollection::StaticClass());
  RegisterElementClass(TAreaCollection::StaticClass());
  RegisterElementClass(TTextCollection::StaticClass());
}

void RegisterOverlayModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TOverlayGeometryElement::StaticClass());
}

// ---------------------------------------------------------------------------
// TGeometryElement: the geometry

TGeometry* TGeometryElement::GetGeometry() const {
  // The remembered geometry counts only while it is still a child: one
  // freed or taken out elsewhere is looked up again.
  if (TGeometry* g = geometry_.get(); g && g->IsOwnedBy(this)) return g;
  // A miss is remembered as null, so a feature without a geometry searches its children on each
  // call.
  TGeometry* g = FindElementByClass<TGeometry>();
  geometry_ = g;
  return g;
}

// Order matters: the cached reference is dropped before the old geometry is released, and the new
// one is cached after it has joined. Passing the present geometry changes nothing; passing null
// just releases it. A geometry that is already a child is not added a second time.
void TGeometryElement::SetGeometry(TGeometry* geometry) {
  TGeometry* old = GetGeometry();
  if (geometry && geometry == old) return;
  geometry_ = nullptr;
  if (old) FreeElement(old);
  if (!geometry) return;
  // The qualified calls reach the feature's own box and point; the overrides would forward to a
  // geometry if one were found.
  TRectEntity::SetRectangle(nullptr);
  TRectEntity::SetRefPoint(nullptr);
  if (IndexOf(geometry) < 0) SetNextElement(geometry);
  // Remembered once it is a child: remembered before, it was forgotten by
  // the look-up the joining makes, and the next question searched the
  // children for it again (every feature a reader makes asks at once).
  geometry_ = geometry;
}

double TGeometryElement::GetAngle() const {
  const TGeometry* g = GetGeometry();
  return g ? g->Angle : 0;
}

void TGeometryElement::SetAngle(double angle) {
  if (TGeometry* g = GetGeometry()) g->Angle = angle;
}

TGeometry* TGeometryElement::GetHitGeometry(double x, double y, double tolerance) {
  TGeometry* g = GetGeometry();
  return g ? g->GetHitGeometry(x, y, tolerance) : nullptr;
}

// Adds a part only when the feature has a geometry and names a multi-geometry class; otherwise the
// new geometry replaces the present one. A present geometry of another class is first wrapped in a
// new multi-geometry. Starting from A, adding B gives a multi holding A and B; adding a multi of C
// and D then gives A, B, C, D, because its parts are added one by one instead of nesting it. Null
// is ignored.
void TGeometryElement::SetNextGeometry(TGeometry* geometry) {
  if (!geometry) return;
  TGeometry* present = GetGeometry();
  const ElementClass* multiClass = GetMultiElement() ? GetMultiGeometryClass() : nullptr;
  if (!present || !multiClass) {
    SetGeometry(geometry);
    return;
  }
  bool created = false;
  double refX = 0, refY = 0;
  if (!present->InheritsFrom(*multiClass)) {
    auto* multi = static_cast<TGeometry*>(multiClass->Create());
    if (!multi || !multi->Is<TGeometry>()) {
      if (multi) multi->Free();
      SetGeometry(geometry);
      return;
    }
    multi->AddElement(present);
    refX = present->GetAbsRefX();
    refY = present->GetAbsRefY();
    multi->SetAbsRefX(refX);
    multi->SetAbsRefY(refY);
    created = true;
    // The multi-geometry holds the old one now: the feature only lets go.
    geometry_ = nullptr;
    // The old geometry must leave the children before SetGeometry, which would otherwise find it
    // as the present geometry and release it.
    SetElementToRemove(present);
    SetGeometry(multi);
    present = multi;
  }
  if (geometry->InheritsFrom(*multiClass)) {
    // A copy of the list, so that joining the parts elsewhere cannot disturb the loop.
    const std::vector<TElement*> parts = geometry->Children();
    for (TElement* part : parts) present->AddElement(part);
  } else {
    present->AddElement(geometry);
  }
  // The parts grew the box; the reference point stays the old geometry's.
  if (created) {
    present->SetAbsRefX(refX);
    present->SetAbsRefY(refY);
  }
}

void TGeometryElement::CopyAttributesTo(TGeometryElement*) {}

// Acts only on a message sent by this feature's own geometry and carrying a geometry as data;
// others are left alone. The Owned holder keeps the copy until it is posted, so an early return
// after the copying disposes of it.
void TGeometryElement::OnGeometrySplit(TFenraMessage*& msg, bool&) {
  if (!msg) return;
  TGeometry* g = GetGeometry();
  TElement* data = msg->GetData();
  auto* part = data ? data->As<TGeometry>() : nullptr;
  if (!g || msg->GetSender() != g || !part) return;
  Owned<TElement> made = CopyElement(this);
  auto* copy = made ? made->As<TGeometryElement>() : nullptr;
  if (!copy) return;
  copy->SetGeometry(part);
  CopyAttributesTo(copy);
  // Nobody would take the copy in: it goes, and the part with it.
  if (GetOwnersCount() == 0) return;
  // release() gives up the holder's claim, so the copy outlives this method and a layer can take
  // it in.
  PostToOwners(this, MessageCode::ElementSplit, made.release());
  // The layers take the new feature in before the splitting tool goes on.
  MessagePump().ProcessMessages();
}

// ---------------------------------------------------------------------------
// TGeometryElement: box, hits, look-up, messages

TRectangle* TGeometryElement::GetRectangle() const {
  // The geometry's answer is final: a null rectangle from it is returned as null, without trying
  // the feature's own.
  const TGeometry* g = GetGeometry();
  return g ? g->GetRectangle() : TRectEntity::GetRectangle();
}

void TGeometryElement::SetRectangle(TRectangle* rect) {
  if (TGeometry* g = GetGeometry())
    g->SetRectangle(rect);
  else
    TRectEntity::SetRectangle(rect);
}

T2DCoordinate* TGeometryElement::GetRefPoint() const {
  const TGeometry* g = GetGeometry();
  return g ? g->GetRefPoint() : TRectEntity::GetRefPoint();
}

void TGeometryElement::SetRefPoint(T2DCoordinate* point) {
  if (TGeometry* g = GetGeometry())
    g->SetRefPoint(point);
  else
    TRectEntity::SetRefPoint(point);
}

bool TGeometryElement::MeetsRect(double minX, double minY, double maxX, double maxY) {
  TGeometry* g = GetGeometry();
  return g ? g->MeetsRect(minX, minY, maxX, maxY) : TRectEntity::MeetsRect(minX, minY, maxX, maxY);
}

bool TGeometryElement::IsHitCoord(const TCoordinate* c, double tolerance) {
  TGeometry* g = GetGeometry();
  return g ? g->IsHitCoord(c, tolerance) : TRectEntity::IsHitCoord(c, tolerance);
}

bool TGeometryElement::IsHit(double x, double y, double tolerance) {
  TGeometry* g = GetGeometry();
  return g ? g->IsHit(x, y, tolerance) : TRectEntity::IsHit(x, y, tolerance);
}

void TGeometryElement::ExtendByChildren() {
  if (!GetGeometry()) TRectEntity::ExtendByChildren();
}

TElement* TGeometryElement::FindElementByName(std::string_view name) const {
  if (SameTextAscii(name, "GEOMETRY"))
    if (TGeometry* g = GetGeometry()) return g;
  return TRectEntity::FindElementByName(name);
}

void TGeometryElement::HandleMessage(TFenraMessage*& msg, bool& handled) {
  handled = false;
  TRectEntity::HandleMessage(msg, handled);
  // The base class may clear msg or mark it handled, so both are checked after it ran. A split
  // post from another feature is ignored here, because its data is a feature and not a geometry.
  if (msg && msg->Message == MessageCode::ElementSplit && !handled) OnGeometrySplit(msg, handled);
}

void TGeometryElement::SetNextElement(TElement* e) {
  // A geometry joining a feature without one (as a loaded file links it)
  // takes the place of the feature's own box.
  if (e && e->Is<TGeometry>() && !GetGeometry()) {
    TRectEntity::SetRectangle(nullptr);
    TRectEntity::SetRefPoint(nullptr);
  }
  TRectEntity::SetNextElement(e);
}

void TGeometryElement::SetElementToRemove(TElement* e) {
  // Forgotten before the removal, so later questions search the remaining children.
  if (e && e == geometry_.get()) geometry_ = nullptr;
  TRectEntity::SetElementToRemove(e);
}

// ---------------------------------------------------------------------------
// TPropertyGeometryElement

TDynamicProperties* TPropertyGeometryElement::GetProperties() const {
  if (TDynamicProperties* p = properties_.get(); p && p->IsOwnedBy(this)) return p;
  TDynamicProperties* p = FindElementByClass<TDynamicProperties>();
  properties_ = p;
  return p;
}

void TPropertyGeometryElement::SetProperties(TDynamicProperties* record) {
  TDynamicProperties* present = GetProperties();
  if (record == present) return;
  AssignChild(this, present, record);
  properties_ = present;
}

void TPropertyGeometryElement::CopyAttributesTo(TGeometryElement* feature) {
  auto* target = feature ? feature->As<TPropertyGeometryElement>() : nullptr;
  const TDynamicProperties* record = GetProperties();
  if (!target || !record || target == this) return;
  // The target gets a copy of its own, so editing one feature's record leaves the other's alone. A
  // feature without a record leaves the target's as it is.
  target->SetProperties(CopyDynamicProperties(record).release());
}

bool TPropertyGeometryElement::HasProperty(std::string_view name) const {
  if (TGeometryElement::HasProperty(name)) return true;
  const TDynamicProperties* record = GetProperties();
  return record && record->HasProperty(name);
}

std::string TPropertyGeometryElement::GetPropertyText(std::string_view name) const {
  std::string own = TGeometryElement::GetPropertyText(name);
  // An empty published value counts as no answer: if the class holds "" for a name and the record
  // holds "12", the result is "12".
  if (!own.empty()) return own;
  const TDynamicProperties* record = GetProperties();
  return record ? record->GetPropertyText(name) : own;
}

void TPropertyGeometryElement::SetPropertyText(std::string_view name, std::string_view text) {
  // Writing goes by whether the class publishes the name, not by its value. Clearing a published
  // property therefore changes only the class's value, and reading it afterwards can show the
  // record's. An unpublished name on a feature without a record is dropped.
  if (ClassType().FindProp(name)) {
    TGeometryElement::SetPropertyText(name, text);
    return;
  }
  if (TDynamicProperties* record = GetProperties()) record->SetPropertyText(name, text);
}

// ---------------------------------------------------------------------------
// Layers

void TGeometryElementCollection::OnElementSplit(TFenraMessage*& msg, bool&) {
  // The look-up keeps a feature that is already a child from joining twice.
  if (TElement* feature = msg ? msg->GetData() : nullptr)
    if (IndexOf(feature) < 0) SetNextElement(feature);
}

void TGeometryElementCollection::HandleMessage(TFenraMessage*& msg, bool& handled) {
  handled = false;
  TRectEntity::HandleMessage(msg, handled);
  if (msg && msg->Message == MessageCode::ElementSplit && !handled) OnElementSplit(msg, handled);
}

// ---------------------------------------------------------------------------
// TOverlayGeometryElement

void TOverlayGeometryElement::AssignSource(ElementRef<TElement>& field, TElement* e) {
  TElement* present = field.get();
  // A remembered source that is neither owned by this feature nor among its children counts as
  // none, so AssignChild is not asked to release it.
  if (present && !present->IsOwnedBy(this) && IndexOf(present) < 0) present = nullptr;
  AssignChild(this, present, e);
  field = present;
}

void TOverlayGeometryElement::SetA1(TElement* e) { AssignSource(a1_, e); }
void TOverlayGeometryElement::SetA2(TElement* e) { AssignSource(a2_, e); }

double TOverlayGeometryElement::GetOverlayArea() const {
  const TGeometry* g = GetGeometry();
  const auto* area = g ? g->As<TAreaElement>() : nullptr;
  return area ? area->GetArea() : 0;
}

// A null result has two meanings, told apart by prefixed: false means an ordinary name, true a
// prefix with nothing to read from. "A1_NAME" answers the first source itself. "G2_NAME" takes the
// second source, which must be a feature, and answers the part of its geometry hit at this
// feature's reference point. "a1_NAME" is not prefixed.
TElement* TOverlayGeometryElement::Source(std::string_view name, bool& prefixed) const {
  // Exactly "A1_", "A2_", "G1_" or "G2_", upper case only.
  prefixed = name.size() > 2 && (name[0] == 'A' || name[0] == 'G') && (name[1] == '1' || name[1] == '2') &&
             name[2] == '_';
  if (!prefixed) return nullptr;
  TElement* source = name[1] == '1' ? GetA1() : GetA2();
  if (!source || name[0] == 'A') return source;
  auto* feature = source->As<TGeometryElement>();
  if (!feature) return nullptr;
  return feature->GetHitGeometry(GetAbsRefX(), GetAbsRefY(), 0);
}

bool TOverlayGeometryElement::HasProperty(std::string_view name) const {
  bool prefixed = false;
  TElement* source = Source(name, prefixed);
  if (!prefixed) return TGeometryElement::HasProperty(name);
  // A prefixed name is not looked up on this feature itself, even when the source is missing. The
  // three prefix characters are cut off: "A1_NAME" asks the source for "NAME", and a bare "A1_"
  // asks for an empty name.
  return source && source->HasProperty(name.substr(3));
}

std::string TOverlayGeometryElement::GetPropertyText(std::string_view name) const {
  bool prefixed = false;
  TElement* source = Source(name, prefixed);
  if (!prefixed) return TGeometryElement::GetPropertyText(name);
  return source ? source->GetPropertyText(name.substr(3)) : std::string();
}

}  // namespace sulka
