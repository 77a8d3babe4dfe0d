/*
 * Keeps a tree of model elements that describe live elements and their properties, and carries
 * values along the links between them. A model finds what it describes through its owners: an
 * element model looks for an owner of matching name and class, and a property model asks an
 * element model above it. Child models, images and links sit in named child containers, which the
 * plain getters create on first use while the No... and Last... getters only look. ApplyModelLinks
 * walks the links of one property model, and ApplyModelLink resolves both ends to live elements
 * before it changes either.
 */
#include "core/elements/model.h"
#include "core/elements/classbuilder.h"

#include "core/elements/catalogue.h"
#include "core/base/numtext.h"
#include "core/base/text.h"
#include "core/elements/valueelements.h"

namespace sulka {

SULKA_DEFINE_CLASS(TPropertyModel, "E_Model") {
  b.String<&TPropertyModel::Alias, &TPropertyModel::Alias>("Alias");
  b.String<&TPropertyModel::Value, &TPropertyModel::Value>("Value");
  b.Boolean<&TPropertyModel::LinkOnly, &TPropertyModel::LinkOnly>("LinkOnly");
  b.Object<TOwnerEntity, &TPropertyModel::GetLinks>("Links");
  b.Boolean<&TPropertyModel::GetNoLinks>("NoLinks");
  // Has no getter: each write of a non-null element adds one more link to LINKS, so writing twice
  // gives two links instead of replacing the first.
  b.Object<TElement, nullptr, &TPropertyModel::SetNewSourceLink>("NewSourceLink").Never();
  b.Object<TElement, nullptr, &TPropertyModel::SetNewDestinationLink>("NewDestinationLink").Never();
}

SULKA_DEFINE_CLASS(TElementModel, "E_Model") {
  b.String<&TElementModel::ElementClassName, &TElementModel::ElementClassName>("ElementClassName");
  b.String<&TElementModel::AttachToPropertyName, &TElementModel::AttachToPropertyName>("AttachToPropertyName");
  b.String<&TElementModel::Comment, &TElementModel::Comment>("Comment");
  b.Object<TOwnerEntity, &TElementModel::GetModelProperties>("ModelProperties");
  // A second name for the same container: both names read the PROPERTIES child through one getter.
  b.Object<TOwnerEntity, &TElementModel::GetModelProperties>("Properties");
  b.Object<TOwnerEntity, &TElementModel::GetModelElements>("ModelElements");
  b.Object<TStringListElement, &TElementModel::GetImages>("Images");
  b.Integer<&TElementModel::ImageIndex, &TElementModel::ImageIndex>("ImageIndex");
  b.Boolean<&TElementModel::GetNoModelProperties>("NoModelProperties");
  b.Boolean<&TElementModel::GetNoModelElements>("NoModelElements");
  b.Boolean<&TElementModel::GetNoImages>("NoImages");
  b.String<nullptr, &TElementModel::SetNewPropertyName>("NewPropertyName").Never();
  b.Object<TPropertyModel, &TElementModel::GetLastPropertyModel>("LastPropertyModel");
  b.String<nullptr, &TElementModel::SetNewElementName>("NewElementName").Never();
  b.String<nullptr, &TElementModel::SetNewImage>("NewImage").Never();
}

SULKA_DEFINE_CLASS(TToolModel, "E_Model") {
  b.Boolean<&TToolModel::DynamicTool, &TToolModel::DynamicTool>("DynamicTool");
  b.Object<TOwnerEntity, &TToolModel::GetModelTools>("ModelTools");
  b.Boolean<&TToolModel::GetNoModelTools>("NoModelTools");
  b.String<nullptr, &TToolModel::SetNewToolName>("NewToolName").Never();
  b.Object<TToolModel, &TToolModel::GetLastTool>("LastTool");
  b.String<&TToolModel::ShortCut, &TToolModel::ShortCut>("ShortCut");
}

SULKA_DEFINE_CLASS(TModelProperties, "E_Model") {}

// Both ends are published without a setter; a link gets its target through SetTarget and its other
// end from where it hangs.
SULKA_DEFINE_CLASS(TModelLink, "E_Model") {
  b.Object<TElement, &TModelLink::GetDestination>("Destination");
  b.Object<TElement, &TModelLink::GetSource>("Source");
}

SULKA_DEFINE_CLASS(TSourceModelLink, "E_Model") {}
SULKA_DEFINE_CLASS(TDestinationModelLink, "E_Model") {}

void RegisterModelModule() {
  static bool done = false;
  // Repeated calls return here, so each class is handed to the catalogue once.
  if (done) return;
  done = true;
  RegisterElementClass(TPropertyModel::StaticClass());
  RegisterElementClass(TElementModel::StaticClass());
  RegisterElementClass(TToolModel::StaticClass());
  RegisterElementClass(TModelProperties::StaticClass());
  RegisterElementClass(TModelLink::StaticClass());
  RegisterElementClass(TSourceModelLink::StaticClass());
  RegisterElementClass(TDestinationModelLink::StaticClass());
}

namespace {
// A named child container, or nil without creating it.
bool ChildEmpty(const TEntity* e, std::string_view name) {
  const TElement* c = e->FindElementByName(name);
  // A child that is missing or is no container counts as empty, just as one with no children does.
  const TEntity* ce = c ? c->AsEntity() : nullptr;
  return !ce || ce->GetCount() == 0;
}
}  // namespace

// ---------------------------------------------------------------------------
// TPropertyModel

TOwnerEntity* TPropertyModel::GetLinks() {
  return static_cast<TOwnerEntity*>(FindOrCreateElement<TOwnerEntity>(this, "LINKS"));
}

bool TPropertyModel::GetNoLinks() const { return ChildEmpty(this, "LINKS"); }

void TPropertyModel::SetNewSourceLink(TElement* target) {
  // A null target adds nothing, so LINKS gets no link without a target from here.
  if (!target) return;
  auto* link = new TSourceModelLink();
  link->SetTarget(target);
  GetLinks()->SetNextElement(link);
}

void TPropertyModel::SetNewDestinationLink(TElement* target) {
  if (!target) return;
  auto* link = new TDestinationModelLink();
  link->SetTarget(target);
  GetLinks()->SetNextElement(link);
}

TElement* TPropertyModel::LiveObject() {
  // The nearest element model above; this model itself is not one.
  for (int i = 0; i < GetOwnersCount(); ++i) {
    TElement* o = GetOwner(i);
    if (!o) continue;
    // The first owner with an element model above it decides. If that model has no live object the
    // result is null, and the remaining owners are not tried.
    if (TElement* m = o->FindUpByClass(TElementModel::StaticClass()))
      return static_cast<TElementModel*>(m)->LiveObject();
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// TElementModel

TModelProperties* TElementModel::GetModelProperties() {
  return FindOrCreateElement<TModelProperties>(this, "PROPERTIES");
}

TOwnerEntity* TElementModel::GetModelElements() { return FindOrCreateElement<TOwnerEntity>(this, "ELEMENTS"); }

TStringListElement* TElementModel::GetImages() {
  return FindOrCreateElement<TStringListElement>(this, "IMAGES");
}

bool TElementModel::GetNoModelProperties() const { return ChildEmpty(this, "PROPERTIES"); }
bool TElementModel::GetNoModelElements() const { return ChildEmpty(this, "ELEMENTS"); }
bool TElementModel::GetNoImages() const { return ChildEmpty(this, "IMAGES"); }

// Makes a new model without looking for one of that name, unlike TModelProperties::PropertyModel,
// which returns an existing one.
void TElementModel::SetNewPropertyName(const std::string& name) {
  auto* m = new TPropertyModel();
  m->SetName(name);
  GetModelProperties()->SetNextElement(m);
}

TPropertyModel* TElementModel::GetLastPropertyModel() const {
  // Looks the container up directly instead of calling GetModelProperties, so that asking for the
  // last model does not create PROPERTIES.
  const TElement* c = FindElementByName("PROPERTIES");
  const TEntity* props = c ? c->AsEntity() : nullptr;
  if (!props || props->GetCount() == 0) return nullptr;
  TElement* last = props->Children().back();
  return last ? last->As<TPropertyModel>() : nullptr;
}

// Only the name is set here. LiveObject also compares ElementClassName, so that has to be written
// before the new model can match a live element.
void TElementModel::SetNewElementName(const std::string& name) {
  auto* m = new TElementModel();
  m->SetName(name);
  GetModelElements()->SetNextElement(m);
}

void TElementModel::SetNewImage(const std::string& value) { GetImages()->SetNextValue(value); }

TElement* TElementModel::LiveObject() {
  const std::string name = GetName();
  for (int i = 0; i < GetOwnersCount(); ++i) {
    TElement* o = GetOwner(i);
    // Only direct owners are compared, and both name and class must match. A model named "Roads"
    // with ElementClassName "TEntity" finds an owner of that name and class; an owner "Roads" of
    // another class is passed over.
    if (o && SameTextUpper(o->GetName(), name) && SameTextUpper(o->ClassName(), ElementClassName)) return o;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// TToolModel

TOwnerEntity* TToolModel::GetModelTools() { return FindOrCreateElement<TOwnerEntity>(this, "TOOLS"); }
bool TToolModel::GetNoModelTools() const { return ChildEmpty(this, "TOOLS"); }

void TToolModel::SetNewToolName(const std::string& name) {
  auto* m = new TToolModel();
  m->SetName(name);
  GetModelTools()->SetNextElement(m);
}

TToolModel* TToolModel::GetLastTool() const {
  const TElement* c = FindElementByName("TOOLS");
  const TEntity* tools = c ? c->AsEntity() : nullptr;
  if (!tools || tools->GetCount() == 0) return nullptr;
  TElement* last = tools->Children().back();
  return last ? last->As<TToolModel>() : nullptr;
}

// ---------------------------------------------------------------------------
// TModelProperties

TPropertyModel* TModelProperties::PropertyModel(std::string_view name) {
  // A child of this name that is not a property model is not returned; a new property model is
  // added beside it.
  if (TElement* e = FindElementByName(name))
    if (auto* m = e->As<TPropertyModel>()) return m;
  auto* m = new TPropertyModel();
  m->SetName(name);
  SetNextElement(m);
  return m;
}

// Any name counts as a property, because PropertyModel makes the missing ones on demand.
bool TModelProperties::HasProperty(std::string_view) const { return true; }

std::string TModelProperties::GetPropertyText(std::string_view name) const {
  // Reading creates the property model: a script asks for it to fill it.
  auto* self = const_cast<TModelProperties*>(this);
  // The text is the handle of the property model, not its Value.
  return IntToStr(HandleOf(self->PropertyModel(name)));
}

// Not the mirror of GetPropertyText: writing "5" to "Width" stores "5" in the Value of model
// "Width", while reading "Width" gives that model's handle. The live element is not touched.
void TModelProperties::SetPropertyText(std::string_view name, std::string_view text) {
  PropertyModel(name)->Value = std::string(text);
}

// ---------------------------------------------------------------------------
// Links

TElement* TModelLink::Target() const { return GetCount() > 0 ? Children().front() : nullptr; }

void TModelLink::SetTarget(TElement* e) {
  // Emptying first keeps the link at a single child, the one Target reads from the front.
  FreeAll();
  SetNextElement(e);
}

// Climbs from the link through its owners to the property model whose LINKS holds it; null while
// the link hangs under none.
TPropertyModel* TModelLink::NearestPropertyModel() const {
  auto* self = const_cast<TModelLink*>(this);
  for (int i = 0; i < self->GetOwnersCount(); ++i) {
    TElement* o = self->GetOwner(i);
    if (!o) continue;
    if (TElement* m = o->FindUpByClass(TPropertyModel::StaticClass())) return static_cast<TPropertyModel*>(m);
  }
  return nullptr;
}

// The model holding a source link is the end that receives; for a destination link, below, it is
// the end that gives.
TElement* TSourceModelLink::GetDestination() const { return NearestPropertyModel(); }
TElement* TDestinationModelLink::GetSource() const { return NearestPropertyModel(); }

namespace {
// Only a plain property model or an element model takes part in a link.
bool Linkable(const TElement* e) {
  // The class comparison is exact, so a class derived from TPropertyModel is refused unless it is
  // an element model.
  return e && (&e->ClassType() == &TPropertyModel::StaticClass() || e->Is<TElementModel>());
}
}  // namespace

void ApplyModelLink(TModelLink* link) {
  if (!link) return;
  TElement* src = link->GetSource();
  TElement* dst = link->GetDestination();
  if (!Linkable(src) || !Linkable(dst)) return;
  // The casts rely on Linkable having passed: an element model is handled as a property model too,
  // and LiveObject then gives its own live element.
  auto* srcModel = static_cast<TPropertyModel*>(src);
  auto* dstModel = static_cast<TPropertyModel*>(dst);
  TElement* srcLive = srcModel->LiveObject();
  TElement* dstLive = dstModel->LiveObject();
  // Both ends must be live before anything is written, so a half-resolved link changes nothing.
  if (!srcLive || !dstLive) return;
  const bool srcIsElement = src->Is<TElementModel>();
  if (!dst->Is<TElementModel>()) {
    // A property source gives its live text: with "Width" reading "12" and a destination property
    // "Height", "12" is written to "Height". An element source gives its handle as a number in
    // text.
    const std::string value =
        srcIsElement ? IntToStr(HandleOf(srcLive)) : srcLive->GetPropertyText(srcModel->GetName());
    dstLive->SetPropertyText(dstModel->GetName(), value);
    return;
  }
  TEntity* container = dstLive->AsEntity();
  // With an element model as destination, the live source becomes a child of the live destination.
  // The IndexOf test lets the link be applied again without adding the child twice; a destination
  // that is no container is left alone.
  if (container && container->IndexOf(srcLive) < 0) container->SetNextElement(srcLive);
}

void ApplyModelLinks(TPropertyModel* model) {
  // GetNoLinks comes first because GetLinks would create an empty LINKS in a model that has none.
  if (!model || model->GetNoLinks()) return;
  TEntity* links = model->GetLinks();
  // Applying a link may add elements elsewhere, never here; still, walk a copy.
  std::vector<TElement*> copy = links->Children();
  // Null entries and children that are not links are skipped.
  for (TElement* l : copy)
    if (auto* link = l ? l->As<TModelLink>() : nullptr) ApplyModelLink(link);
}

}  // namespace sulka
