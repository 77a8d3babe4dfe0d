/*
 * Chooses the interpret that draws a given element. A script keeps one list of nodes per pass;
 * class nodes are nested by inheritance, and InterpretFor walks down from the script to the node
 * that answers, while StartInterprets and FinishInterprets walk the same tree around a drawing.
 * Scripts edit the tree through properties: creating or finding a node makes it the actual item,
 * later assignments work on that item, and Error tells the outcome. Map layers stand beside this
 * tree, own their interpret directly and push their colour and symbol settings into it.
 */
#include "render/drawing/interpretscript.h"

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "platform/ui.h"
#include "render/drawing/interpret.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_InterpretScript";

// The class is compared for identity because TISClass derives from TISInstance and
// TInterpretScript from TISClass, so a cast would also let the derived nodes through.
bool IsExactlyInstance(const TElement* e) { return e && &e->ClassType() == &TISInstance::StaticClass(); }
bool IsExactlyClass(const TElement* e) { return e && &e->ClassType() == &TISClass::StaticClass(); }
}  // namespace

SULKA_DEFINE_CLASS(TISInstance, kUnit) {
  b.Object<TInterpret, &TISInstance::GetInterpret, &TISInstance::SetInterpret>("Interpret");
  b.Object<TElement, &TISInstance::GetElement, &TISInstance::SetElement>("Element");
}

SULKA_DEFINE_CLASS(TISInstances, kUnit) {}

// NextInstance and NextClass have no getter: assigning one of them is a command that places the
// node in the tree.
SULKA_DEFINE_CLASS(TISClass, kUnit) {
  b.String<&TISClass::GetElementClassName, &TISClass::SetElementClassName>("ElementClassName");
  b.Object<TISInstance, nullptr, &TISClass::SetNextInstance>("NextInstance").Never();
  b.Object<TISInstance, nullptr, &TISClass::SetNextClass>("NextClass").Never();
}

// Error codes: 0 success, 1 nothing found, 2 unknown or unusable class name, 3 the actual item is
// the script itself or a node of the wrong kind, 4 no element given, 5 the actual item has no
// interpret, 8 pass out of range. The Actual getters reset Error too, so read it before the next
// property.
SULKA_DEFINE_CLASS(TInterpretScript, kUnit) {
  b.Object<TISInstance, &TInterpretScript::GetActualItem>("ActualItem").Never();
  b.Integer<&TInterpretScript::Error, &TInterpretScript::Error>("Error").Never();
  b.Boolean<&TInterpretScript::GetIsError>("IsError").Never();
  b.Integer<&TInterpretScript::GetPass, &TInterpretScript::SetPass>("Pass");
  b.Integer<&TInterpretScript::GetPassesCount, &TInterpretScript::SetPassesCount>("PassesCount");
  b.Boolean<&TInterpretScript::NoRect, &TInterpretScript::NoRect>("NoRect");
  b.Object<TElement, nullptr, &TInterpretScript::SetNewElement>("NewElement").Never();
  b.String<nullptr, &TInterpretScript::SetNewClassName>("NewClassName").Never();
  b.Object<TElement, &TInterpretScript::GetActualElement, &TInterpretScript::SetActualElement>("ActualElement")
      .Never();
  b.String<&TInterpretScript::GetActualClassName, &TInterpretScript::SetActualClassName>("ActualClassName").Never();
  b.Object<TInterpret, &TInterpretScript::GetActualInterpret, &TInterpretScript::SetActualInterpret>(
       "ActualInterpret")
      .Never();
  b.String<&TInterpretScript::GetActualInterpretName, &TInterpretScript::SetActualInterpretName>(
       "ActualInterpretName")
      .Never();
  b.Object<TElement, nullptr, &TInterpretScript::SetFindElement>("FindElement").Never();
  b.String<nullptr, &TInterpretScript::SetFindClassName>("FindClassName").Never();
  b.String<nullptr, &TInterpretScript::SetFindInterpretName>("FindInterpretName").Never();
  b.Boolean<nullptr, &TInterpretScript::SetDeleteActualItem>("DeleteActualItem").Never();
}

// Colour and symbol settings may be assigned before or after InterpretName: their setters push
// into a present interpret, and SetInterpret pushes all four values into a new one.
SULKA_DEFINE_CLASS(TInterpretLayer, kUnit) {
  b.String<&TInterpretLayer::GetLayerClassName, &TInterpretLayer::SetLayerClassName>("LayerClassName");
  b.String<&TInterpretLayer::LayerType, &TInterpretLayer::LayerType>("LayerType");
  b.String<&TInterpretLayer::Path, &TInterpretLayer::Path>("Path");
  b.Integer<&TInterpretLayer::GetColor, &TInterpretLayer::SetColor>("Color");
  b.Boolean<&TInterpretLayer::GetUseColor, &TInterpretLayer::SetUseColor>("UseColor");
  b.Integer<&TInterpretLayer::GetSymbol, &TInterpretLayer::SetSymbol>("Symbol");
  b.Boolean<&TInterpretLayer::GetUseSymbol, &TInterpretLayer::SetUseSymbol>("UseSymbol");
  b.Boolean<&TInterpretLayer::SwitchedOff, &TInterpretLayer::SwitchedOff>("SwitchedOff");
  // Made again from InterpretName when a layer is read.
  b.Object<TInterpret, &TInterpretLayer::GetInterpret, &TInterpretLayer::SetInterpret>("Interpret").Never();
  b.String<&TInterpretLayer::GetInterpretName, &TInterpretLayer::SetInterpretName>("InterpretName");
  b.Float<&TInterpretLayer::MinScaleNumber, &TInterpretLayer::MinScaleNumber>("MinScaleNumber");
  b.Float<&TInterpretLayer::MaxScaleNumber, &TInterpretLayer::MaxScaleNumber>("MaxScaleNumber");
  b.Float<&TInterpretLayer::VirtualScale, &TInterpretLayer::VirtualScale>("VirtualScale");
  b.Float<&TInterpretLayer::BackVirtualScale, &TInterpretLayer::BackVirtualScale>("BackVirtualScale");
  b.Boolean<&TInterpretLayer::GetAsText, &TInterpretLayer::SetAsText>("AsText");
  b.Integer<&TInterpretLayer::GetTransparency, &TInterpretLayer::SetTransparency>("Transparency");
}

SULKA_DEFINE_CLASS(TInterpretContainer, kUnit) {}

// ---------------------------------------------------------------------------
// TISInstance

TInterpret* TISInstance::GetInterpret() const { return interpret_.get(); }

void TISInstance::SetInterpret(TInterpret* interpret) {
  TInterpret* old = interpret_.get();
  // Assigning the same interpret again must not reach the free below, or the node would keep an
  // interpret it had just destroyed. The caption is still refreshed, as the interpret's name may
  // have changed.
  if (old == interpret) {
    UpdateCaption();
    return;
  }
  if (old) FreeElement(old);
  interpret_ = interpret;
  if (interpret) SetNextElement(interpret);
  UpdateCaption();
}

// An instance node answers for the exact class of its element; the TISClass override also accepts
// derived classes.
bool TISInstance::IsItsClassRef(const ElementClass* cls) const {
  const TElement* e = element_.get();
  return e && cls && &e->ClassType() == cls;
}

TInterpret* TISInstance::InterpretFor(TElement* e) { return IsItsElement(e) ? GetInterpret() : nullptr; }

void TISInstance::StartInterprets(TDevice* device) {
  if (TInterpret* i = GetInterpret()) i->Start(device);
}

void TISInstance::FinishInterprets() {
  if (TInterpret* i = GetInterpret()) i->Finish();
}

// An element named Road of class TRectEntity with an interpret named Lines gives
// "Road(TRectEntity):Lines". With neither element nor interpret the present name stays.
void TISInstance::UpdateCaption() {
  TElement* e = element_.get();
  TInterpret* i = GetInterpret();
  if (!e && !i) return;
  std::string caption;
  if (e) {
    try {
      caption = e->GetName();
    } catch (const std::exception&) {
      // A name that cannot be read leaves the caption with the class alone.
    }
    caption += '(';
    caption += e->ClassName();
    caption += "):";
  }
  if (i) {
    try {
      caption += i->GetName();
    } catch (const std::exception&) {
      // The same for the interpret's name.
    }
  }
  SetName(caption);
}

// Asked of every node for every element drawn: the class register answers
// without the language's cast, which compares type names.
TISInstance* TISInstances::Node(int index) const {
  TElement* e = GetElement(index);
  // A null result means a bad child or one that is no node, so callers test for it before use.
  return e ? e->As<TISInstance>() : nullptr;
}

// ---------------------------------------------------------------------------
// TISClass

void TISClass::SetElementClass(const ElementClass* cls) {
  class_ = cls;
  UpdateCaption();
}

void TISClass::SetElementClassName(const std::string& name) { SetElementClass(FindElementClass(name)); }

// A node whose class is not set accepts no element, which keeps it out of each search that asks
// here.
bool TISClass::IsItsElement(TElement* e) const { return e && class_ && e->InheritsFrom(*class_); }

bool TISClass::IsItsClassRef(const ElementClass* cls) const { return cls && class_ && cls->InheritsFrom(*class_); }

void TISClass::UpdateCaption() {
  TInterpret* i = GetInterpret();
  std::string caption = "(";
  caption += GetElementClassName();
  caption += "):";
  if (i) caption += i->GetName();
  SetName(caption);
}

// The list is held twice: as a child, which gives it an owner, and in instances_, which finds it
// again without a search.
TISInstances* TISClass::GetInstances() {
  if (TISInstances* list = instances_.get()) return list;
  auto* list = new TISInstances();
  SetNextElement(list);
  instances_ = list;
  return list;
}

bool TISClass::HasNoChildren() {
  // A script keeps its nodes in passes and leaves instances_ unset, so it has to ask GetInstances.
  // For other class nodes the reference is read directly, so that a mere question does not create
  // an empty list.
  TISInstances* list = Is<TInterpretScript>() ? GetInstances() : instances_.get();
  return !list || list->GetCount() == 0;
}

// Descends one level per call. With a TRectEntity node under the script and no nodes below it, a
// TInterpretLayer element is accepted by the script, then by the TRectEntity node, whose interpret
// is the answer.
TInterpret* TISClass::InterpretFor(TElement* e) {
  if (!IsItsElement(e)) return nullptr;
  if (&e->ClassType() == class_ || HasNoChildren()) return GetInterpret();
  TISInstances* list = GetInstances();
  for (int i = 0; i < list->GetCount(); ++i) {
    TISInstance* child = list->Node(i);
    // The first child that accepts the element decides, even when its answer is null; the node's
    // own interpret is the fallback when no child accepts.
    if (child && child->IsItsElement(e)) return child->InterpretFor(e);
  }
  return GetInterpret();
}

void TISClass::StartInterprets(TDevice* device) {
  // The node's own interpret starts outside the try, so its failure leaves this method before any
  // child is started. A parent node catches it and goes on with the next sibling; from the script
  // itself it reaches the caller.
  TISInstance::StartInterprets(device);
  if (HasNoChildren()) return;
  ReportScope reports;  // one box for the whole tree of classes, not one per class
  TISInstances* list = GetInstances();
  for (int i = 0; i < list->GetCount(); ++i) {
    TISInstance* child = list->Node(i);
    if (!child) continue;
    try {
      child->StartInterprets(device);
    } catch (const std::exception& ex) {
      // The other classes still start; the failure is told with the others.
      Report(ex.what(), MsgKind::Information);
    }
  }
}

// For a script both walks cover the pass that is current at the time of the call. Pass therefore
// has to stay unchanged between start and finish, or the interprets of another pass are finished
// instead.
void TISClass::FinishInterprets() {
  TISInstance::FinishInterprets();
  if (HasNoChildren()) return;
  TISInstances* list = GetInstances();
  for (int i = 0; i < list->GetCount(); ++i)
    if (TISInstance* child = list->Node(i)) child->FinishInterprets();
}

// The node must arrive without an owner, with its element already set. Class children that accept
// the element are tried first and recurse in the same way.
void TISClass::SetNextInstance(TISInstance* node) {
  if (!node) return;
  TISInstances* list = GetInstances();
  for (int i = list->GetCount() - 1; i >= 0; --i) {
    auto* child = dynamic_cast<TISClass*>(list->GetElement(i));
    if (child && child->IsItsElement(node->GetElement())) child->SetNextInstance(node);
  }
  // An owner at this point means that a deeper class node took the instance; otherwise this level
  // is the most specific one and keeps it.
  if (node->HasNoOwner()) list->SetNextElement(node);
}

// Keeps the tree ordered by inheritance whatever the order of insertion. If a pass holds
// TInterpretLayer and TRectEntity is inserted, the layer node moves under the new one, which then
// joins the pass; TInterpretContainer inserted later goes down into TRectEntity. A node without a
// class is ignored, so the class must be set first.
void TISClass::InsertClass(TISClass* node) {
  if (!node || !node->GetElementClass()) return;
  const ElementClass* cls = node->GetElementClass();
  TISInstances* list = GetInstances();
  // Runs backwards because moving a child out of the list shifts the ones behind it, which have
  // been handled by then.
  for (int i = list->GetCount() - 1; i >= 0 && i < list->GetCount(); --i) {
    TISInstance* child = list->Node(i);
    if (!child || child == node) continue;
    if (auto* k = dynamic_cast<TISClass*>(child)) {
      const ElementClass* kc = k->GetElementClass();
      if (kc && kc->InheritsFrom(*cls)) {
        // Detached from this list before being handed on, so that the child has one owner at a
        // time.
        list->SetElementToRemove(k);
        node->GetInstances()->SetNextElement(k);
      } else if (kc && cls->InheritsFrom(*kc)) {
        // The new class belongs below this child, which repeats the same placement in its own list
        // and gives the node an owner.
        k->InsertClass(node);
      }
    } else if (TElement* e = child->GetElement(); e && e->InheritsFrom(*cls)) {
      list->SetElementToRemove(child);
      node->GetInstances()->SetNextElement(child);
    }
  }
  // Still without an owner: no child class was an ancestor, so the node belongs at this level.
  if (node->HasNoOwner()) list->SetNextElement(node);
}

// An instance node turns into null in the cast, and InsertClass ignores null.
void TISClass::SetNextClass(TISInstance* node) { InsertClass(dynamic_cast<TISClass*>(node)); }

// Returns the nearest node, not necessarily an exact one: looking for TInterpretLayer in a tree
// that holds just TRectEntity gives the TRectEntity node. The result is not null; the starting
// node itself comes back when nothing below it fits.
TISClass* TISClass::FindClassNode(const ElementClass* cls) {
  if (!cls) return this;
  if (cls == class_ || HasNoChildren()) return this;
  TISInstances* list = GetInstances();
  for (int i = 0; i < list->GetCount(); ++i) {
    TISInstance* child = list->Node(i);
    if (!IsExactlyClass(child)) continue;
    auto* k = static_cast<TISClass*>(child);
    if (k->IsItsClassRef(cls)) return k->FindClassNode(cls);
  }
  return this;
}

// Enters just the class branches that accept the element, so a null element finds nothing. An
// instance node standing directly in this list ends the search at once.
TISInstance* TISClass::FindInstanceNode(TElement* e) {
  if (HasNoChildren()) return nullptr;
  TISInstances* list = GetInstances();
  TISInstance* result = nullptr;
  for (int i = 0; i < list->GetCount(); ++i) {
    TISInstance* child = list->Node(i);
    if (!child) continue;
    if (IsExactlyInstance(child)) {
      if (child->IsItsElement(e)) return child;
    } else if (auto* k = dynamic_cast<TISClass*>(child); k && k->IsItsElement(e)) {
      result = k->FindInstanceNode(e);
    }
  }
  return result;
}

// Depth first: a child, then all below it, then its next sibling. Letter case is ignored for
// ASCII, and the interpret of the node on which the search starts is not compared.
TISInstance* TISClass::FindByInterpretName(const std::string& name) {
  if (HasNoChildren()) return nullptr;
  TISInstances* list = GetInstances();
  for (int i = 0; i < list->GetCount(); ++i) {
    TISInstance* child = list->Node(i);
    if (!child) continue;
    TInterpret* interp = child->GetInterpret();
    if (interp && SameTextAscii(interp->GetName(), name)) return child;
    if (auto* k = dynamic_cast<TISClass*>(child))
      if (TISInstance* found = k->FindByInterpretName(name)) return found;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// TInterpretScript

TInterpretScript::TInterpretScript() {
  // TElement is the root of the element classes, so the script accepts any element and the search
  // can start from it.
  class_ = &TElement::StaticClass();
  UpdateCaption();
}

void TInterpretScript::UpdateCaption() { SetName("Interpret Script"); }

// Also repairs the state on the way: an empty script gets its first pass, and an index out of
// range falls back to pass 0. Creating the first pass goes through SetPass, which resets Error.
TISInstances* TInterpretScript::GetInstances() {
  if (passes_.empty()) SetPass(0);
  if (pass_ < 0 || pass_ >= static_cast<int32_t>(passes_.size())) pass_ = 0;
  TISInstances* list = passes_[static_cast<size_t>(pass_)].get();
  if (!list) {
    // A pass freed from outside is made again.
    list = new TISInstances();
    list->SetName("Pass " + std::to_string(pass_));
    SetNextElement(list);
    passes_[static_cast<size_t>(pass_)] = list;
  }
  return list;
}

// Without an actual item the script stands in for it, so the result is not null. ActualIsScript
// relies on this to recognise that nothing is selected.
TISInstance* TInterpretScript::GetActualItem() const {
  TISInstance* a = actual_.get();
  return a ? a : const_cast<TInterpretScript*>(this);
}

// Grows at the end and shrinks from the end: going from 3 to 1 frees pass 2, then pass 1, and
// keeps pass 0 with its nodes. Zero is accepted; the next GetInstances makes a pass again. A
// negative count is ignored.
void TInterpretScript::SetPassesCount(int32_t count) {
  const auto now = static_cast<int32_t>(passes_.size());
  if (count < 0 || count == now) return;
  for (int32_t i = now; i < count; ++i) {
    auto* pass = new TISInstances();
    pass->SetName("Pass " + std::to_string(i));
    SetNextElement(pass);
    passes_.emplace_back(pass);
  }
  while (static_cast<int32_t>(passes_.size()) > count) {
    // The reference may already be empty when the pass was freed elsewhere; its entry still has to
    // go.
    if (TISInstances* pass = passes_.back().get()) FreeElement(pass);
    passes_.pop_back();
  }
  if (pass_ >= static_cast<int32_t>(passes_.size())) pass_ = 0;
}

void TInterpretScript::SetPass(int32_t pass) {
  Error = 0;
  if (passes_.empty()) SetPassesCount(1);
  // With two passes the valid values are 0 and 1; assigning 2 sets Error to 8 and makes pass 0
  // current.
  if (pass < 0 || pass >= static_cast<int32_t>(passes_.size())) {
    Error = 8;
    pass = 0;
  }
  pass_ = pass;
}

void TInterpretScript::SetNewElement(TElement* e) {
  Error = 0;
  if (!e) return;
  auto* node = new TISInstance();
  // The element comes first, since SetNextInstance reads it to choose the place in the current
  // pass.
  node->SetElement(e);
  SetActual(node);
  SetNextInstance(node);
}

void TInterpretScript::SetNewClassName(const std::string& name) {
  Error = 0;
  // An empty name leaves Error at 0 and the actual item as it was; an unknown one also keeps the
  // actual item but sets Error to 2.
  if (name.empty()) return;
  const ElementClass* cls = FindElementClass(name);
  if (!cls) {
    Error = 2;
    return;
  }
  AddClass(cls);
}

void TInterpretScript::AddClass(const ElementClass* cls) {
  Error = 0;
  if (!cls) {
    Error = 2;
    return;
  }
  auto* node = new TISClass();
  // InsertClass drops a node without a class, so the class is set before the insertion. The node
  // also becomes the actual item, ready to receive its interpret.
  node->SetElementClass(cls);
  SetActual(node);
  InsertClass(node);
}

void TInterpretScript::AddClassInterpret(const ElementClass* cls, TInterpret* interpret) {
  AddClass(cls);
  // After a failed AddClass the actual item is still the former one, and the interpret would land
  // there.
  if (Error == 0) SetActualInterpret(interpret);
}

TElement* TInterpretScript::GetActualElement() {
  Error = 0;
  if (ActualIsScript()) {
    Error = 3;
    return nullptr;
  }
  return GetActualItem()->GetElement();
}

void TInterpretScript::TakeOutOfPass(TISInstance* node) {
  TISInstances* list = GetInstances();
  if (list->IndexOf(node) >= 0) list->SetElementToRemove(node);
}

void TInterpretScript::SetActualElement(TElement* e) {
  Error = 0;
  if (!e) {
    Error = 4;
    return;
  }
  TISInstance* item = GetActualItem();
  // Class nodes are chosen by their class, so an element can be given to a plain instance node
  // alone.
  if (ActualIsScript() || !IsExactlyInstance(item)) {
    Error = 3;
    return;
  }
  item->SetElement(e);
  TakeOutOfPass(item);
  SetNextInstance(item);
}

std::string TInterpretScript::GetActualClassName() {
  Error = 0;
  if (ActualIsScript()) {
    Error = 3;
    return {};
  }
  auto* k = dynamic_cast<TISClass*>(GetActualItem());
  // An instance node has no class of its own and answers NIL, with Error left at 0.
  return k ? k->GetElementClassName() : "NIL";
}

void TInterpretScript::SetActualClassName(const std::string& name) {
  Error = 0;
  TISInstance* item = GetActualItem();
  // The exact test also justifies the static_cast further down.
  if (ActualIsScript() || !IsExactlyClass(item)) {
    Error = 3;
    return;
  }
  const ElementClass* cls = FindElementClass(name);
  if (!cls) {
    Error = 2;
    return;
  }
  auto* k = static_cast<TISClass*>(item);
  k->SetElementClass(cls);
  TakeOutOfPass(k);
  InsertClass(k);
}

TInterpret* TInterpretScript::GetActualInterpret() {
  Error = 0;
  if (ActualIsScript()) {
    Error = 3;
    return nullptr;
  }
  return GetActualItem()->GetInterpret();
}

void TInterpretScript::SetActualInterpret(TInterpret* interpret) {
  Error = 0;
  if (ActualIsScript()) {
    Error = 3;
    return;
  }
  GetActualItem()->SetInterpret(interpret);
  // NoRect is copied at this moment; changing it on the script later does not reach interprets
  // already assigned.
  if (interpret) interpret->SetNoRect(NoRect);
}

std::string TInterpretScript::GetActualInterpretName() {
  Error = 0;
  if (ActualIsScript()) {
    Error = 3;
    return {};
  }
  TInterpret* i = GetActualItem()->GetInterpret();
  if (!i) {
    Error = 5;
    return {};
  }
  return i->GetName();
}

void TInterpretScript::SetActualInterpretName(const std::string& name) {
  Error = 0;
  if (ActualIsScript()) {
    Error = 3;
    return;
  }
  TInterpret* interpret = nullptr;
  const ElementClass* cls = FindElementClass(name);
  // The inheritance test must come before the cast of what the factory makes, and a class without
  // a factory cannot be created by name.
  if (cls && cls->InheritsFrom(TInterpret::StaticClass()) && cls->Factory)
    interpret = static_cast<TInterpret*>(cls->Factory());
  else
    Error = 2;
  // Reached after a bad name too: the null interpret then replaces the present one, which is
  // freed, and Error is 2.
  GetActualItem()->SetInterpret(interpret);
  if (interpret) interpret->SetNoRect(NoRect);
}

void TInterpretScript::SetFindElement(TElement* e) {
  Error = 0;
  TISInstance* found = FindInstanceNode(e);
  if (!found) {
    Error = 1;
    // A failed search clears the selection, so edits that follow report 3 instead of changing the
    // item selected before.
    SetActual(nullptr);
    return;
  }
  SetActual(found);
}

void TInterpretScript::SetFindClassName(const std::string& name) {
  Error = 0;
  const ElementClass* cls = FindElementClass(name);
  if (!cls) {
    Error = 2;
    SetActual(nullptr);
    return;
  }
  TISClass* found = FindClassNode(cls);
  // FindClassNode gives back the script when no node fits, and this counts as not found. An
  // ancestor's node counts as found, so ActualClassName tells which class was really selected.
  if (found == this) {
    Error = 1;
    SetActual(nullptr);
    return;
  }
  SetActual(found);
}

void TInterpretScript::SetFindInterpretName(const std::string& name) {
  Error = 0;
  TISInstance* found = FindByInterpretName(name);
  if (!found) Error = 1;
  SetActual(found);
}

void TInterpretScript::SetDeleteActualItem(bool) {
  Error = 0;
  if (ActualIsScript()) return;
  TISInstance* item = GetActualItem();
  // The selection is dropped before the node is freed, so the script does not refer to it during
  // its destruction. Error ends at 3 because the script is then the actual item.
  SetActual(nullptr);
  item->Free();
  Error = 3;
}

// ---------------------------------------------------------------------------
// TInterpretLayer

void TInterpretLayer::SetLayerClassName(const std::string& name) { layerClass_ = FindElementClass(name); }

// Interprets need not have all the properties: one without the named property is passed over. The
// layer keeps the value in its own field, from which a later interpret receives it.
void TInterpretLayer::Push(const char* name, const std::string& text) {
  TInterpret* i = interpret_.get();
  if (!i || !i->HasProperty(name)) return;
  try {
    i->SetPropertyText(name, text);
  } catch (const std::exception&) {
    // An interpret that refuses the value keeps its own.
  }
}

void TInterpretLayer::SetColor(int32_t v) {
  color_ = v;
  Push("COLOR", std::to_string(v));
}

void TInterpretLayer::SetUseColor(bool v) {
  useColor_ = v;
  Push("USECOLOR", v ? "TRUE" : "FALSE");
}

void TInterpretLayer::SetSymbol(int32_t v) {
  symbol_ = v;
  Push("SYMBOL", std::to_string(v));
}

void TInterpretLayer::SetUseSymbol(bool v) {
  useSymbol_ = v;
  Push("USESYMBOL", v ? "TRUE" : "FALSE");
}

TInterpret* TInterpretLayer::GetInterpret() const { return interpret_.get(); }

void TInterpretLayer::SetInterpret(TInterpret* interpret) {
  TInterpret* old = interpret_.get();
  // Returning here keeps an interpret assigned again from being freed and then stored.
  if (old == interpret) return;
  if (old) old->Free();
  interpret_ = interpret;
  if (!interpret) return;
  // The setters are called with the layer's own values just to push them; interpret_ must be
  // assigned by now, since Push reads it.
  SetColor(color_);
  SetSymbol(symbol_);
  SetUseColor(useColor_);
  SetUseSymbol(useSymbol_);
}

std::string TInterpretLayer::GetInterpretName() const {
  TInterpret* i = interpret_.get();
  // Gives the class name, not the interpret's own name, because SetInterpretName looks up a class
  // to create the interpret from.
  return i ? i->ClassName() : std::string();
}

void TInterpretLayer::SetInterpretName(const std::string& name) {
  TInterpret* i = interpret_.get();
  // An interpret with a name is compared by that name, an unnamed one by its class. A match keeps
  // the present object with its settings.
  if (i && SameTextAscii(i->GetName().empty() ? i->ClassName() : i->GetName(), name)) return;
  const ElementClass* cls = FindElementClass(name);
  // A name that is unknown or belongs to no interpret class leaves the layer without an interpret.
  if (cls && cls->InheritsFrom(TInterpret::StaticClass()) && cls->Factory)
    SetInterpret(static_cast<TInterpret*>(cls->Factory()));
  else
    SetInterpret(nullptr);
}

void TInterpretLayer::Destroying() {
  // The interpret is not a child of the layer, so the base class would not free it along with the
  // children.
  if (TInterpret* i = interpret_.get()) i->Free();
  interpret_ = nullptr;
  TRectEntity::Destroying();
}

void TInterpretContainer::SetNextElement(TElement* e) {
  TRectEntity::SetNextElement(e);
  // The box is extended by elements that have a rectangle; others are added without changing it.
  if (auto* r = e ? e->As<TRectEntity>() : nullptr) GetRectangle()->ExtendByRectangle(r->GetRectangle());
}

std::string InterpretLayerCaption(const TInterpretLayer& layer) {
  static const std::pair<std::string_view, std::string_view> kWords[] = {
      {"LIN", "Linie"},   {"ARE", "Plochy"},  {"PNT", "Body"},    {"TXT", "Texty"},
      {"LINSYM", "Liniové značky"}, {"RAS", "Rastr"}, {"TAB", "Tabulka"}, {"FILE", "Soubor"},
  };
  const std::string name = layer.GetName();
  // The type is trimmed and upper-cased, then compared whole: " lin " without a name gives
  // "Linie", and LINSYM is not mistaken for LIN.
  const std::string kind = AsciiUpperCase(TrimSpaces(layer.LayerType));
  for (const auto& [type, word] : kWords)
    if (kind == type) return name.empty() ? std::string(word) : std::string(word) + " (" + name + ")";
  return name;
}

void RegisterInterpretScriptModule() {
  // Calls after the first return at once, so the classes are registered a single time.
  static bool done = false;
  if (done) return;
  done = true;
  for (const ElementClass* c : {&TISInstance::StaticClass(), &TISClass::StaticClass(),
                                &TInterpretScript::StaticClass(), &TInterpretLayer::StaticClass(),
                                &TInterpretContainer::StaticClass()})
    RegisterElementClass(*c);
}

}  // namespace sulka
