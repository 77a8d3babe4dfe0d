#include "core/elements/sysreg.h"
#include "core/elements/classbuilder.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/valueelements.h"

namespace sulka {

namespace {
const char kUnit[] = "E_SysReg";

// The first child of that name and class; created, named and appended when
// there is none. A child of that name but another class is left alone.
template <class T>
T* NamedChild(TEntity* owner, std::string_view name) {
  for (TElement* c : owner->Children())
    if (c && c->Is<T>() && NameEquals(c, name)) return static_cast<T*>(c);
  auto* e = new T();
  e->SetName(name);
  owner->SetNextElement(e);
  return e;
}

// Whether the class is `base` or derives from it; no class relates to nothing.
bool DerivesFrom(const ElementClass* cls, const ElementClass* base) {
  return cls && base && cls->InheritsFrom(*base);
}

// Whether `e` is `top` or lies anywhere in the containers below it. A script
// can link containers into a loop, so every element is looked at once.
bool IsAtOrBelow(const TElement* e, TElement* top) {
  std::unordered_set<const TElement*> seen;
  std::vector<TElement*> pending{top};
  while (!pending.empty()) {
    TElement* x = pending.back();
    pending.pop_back();
    if (!x || !seen.insert(x).second) continue;
    if (x == e) return true;
    if (TEntity* c = x->AsEntity()) pending.insert(pending.end(), c->Children().begin(), c->Children().end());
  }
  return false;
}

// The nodes whose sub-nodes are being searched, innermost last. Items that
// lead back to one of them form a loop (a script's doing), not a way down.
thread_local std::vector<const TInheritanceModel*> tModelPath;

bool OnModelPath(const TInheritanceModel* node) {
  return std::find(tModelPath.begin(), tModelPath.end(), node) != tModelPath.end();
}

class ModelStep {
 public:
  explicit ModelStep(const TInheritanceModel* node) : entered_(!OnModelPath(node)) {
    if (entered_) tModelPath.push_back(node);
  }
  ~ModelStep() {
    if (entered_) tModelPath.pop_back();
  }
  ModelStep(const ModelStep&) = delete;
  ModelStep& operator=(const ModelStep&) = delete;
  bool Entered() const { return entered_; }

 private:
  bool entered_;
};
}  // namespace

SULKA_DEFINE_CLASS(TModelItems, kUnit) {}

SULKA_DEFINE_CLASS(TInheritanceModel, kUnit) {
  b.Object<TModelItems, &TInheritanceModel::GetItems>("Items");
  b.Boolean<&TInheritanceModel::GetNoItems>("NoItems");
  b.Object<TInheritanceModel, nullptr, &TInheritanceModel::SetNextItem>("NextItem").Never();
  b.String<&TInheritanceModel::GetElementClassName, &TInheritanceModel::SetElementClassName>("ElementClassName");
}

SULKA_DEFINE_CLASS(TInheritanceModelEntity, kUnit) {
  b.String<&TInheritanceModelEntity::GetItemClassName, &TInheritanceModelEntity::SetItemClassName>(
      "ItemClassName");
  b.Object<TInheritanceModel, &TInheritanceModelEntity::GetActualItem>("ActualItem");
  b.String<nullptr, &TInheritanceModelEntity::SetNewClassName>("NewClassName").Never();
  b.String<nullptr, &TInheritanceModelEntity::SetFindClassName>("FindClassName").Never();
  // Reading it is a query that sets Error; a saved tree has no current node.
  b.String<&TInheritanceModelEntity::GetActualClassName, &TInheritanceModelEntity::SetActualClassName>(
       "ActualClassName")
      .Never();
  b.Boolean<nullptr, &TInheritanceModelEntity::SetDeleteActualItem>("DeleteActualItem").Never();
  b.Boolean<&TInheritanceModelEntity::GetIsError>("IsError");
  b.Integer<&TInheritanceModelEntity::Error, &TInheritanceModelEntity::Error>("Error").Never();
}

SULKA_DEFINE_CLASS(TRegisterClassModel, kUnit) {
  b.String<&TRegisterClassModel::Alias, &TRegisterClassModel::Alias>("Alias");
  b.Integer<&TRegisterClassModel::ImageIndex, &TRegisterClassModel::ImageIndex>("ImageIndex");
  b.Integer<&TRegisterClassModel::ImageSelectedIndex, &TRegisterClassModel::ImageSelectedIndex>(
      "ImageSelectedIndex");
  b.String<&TRegisterClassModel::Editor, &TRegisterClassModel::Editor>("Editor");
  b.String<&TRegisterClassModel::Interpret, &TRegisterClassModel::Interpret>("Interpret");
  b.String<&TRegisterClassModel::SubClass, &TRegisterClassModel::SubClass>("SubClass");
  b.Object<TOwnerEntity, &TRegisterClassModel::GetPropertyModels>("PropertyModels");
  b.Object<TOwnerEntity, &TRegisterClassModel::GetShell>("Shell");
}

SULKA_DEFINE_CLASS(TRegisterPropertyModel, kUnit) {
  b.String<&TRegisterPropertyModel::Alias, &TRegisterPropertyModel::Alias>("Alias");
  b.Integer<&TRegisterPropertyModel::ImageIndex, &TRegisterPropertyModel::ImageIndex>("ImageIndex");
  b.String<&TRegisterPropertyModel::Editor, &TRegisterPropertyModel::Editor>("Editor");
}

SULKA_DEFINE_CLASS(TRegisterClassModels, kUnit) {
  b.Object<TRegisterClassModel, &TRegisterClassModels::GetActualClassModel>("ActualClassModel");
}

SULKA_DEFINE_CLASS(TSystemRegister, kUnit) {
  b.Object<TStringListElement, &TSystemRegister::GetImages>("Images");
  b.Object<TStringListElement, &TSystemRegister::GetCursors>("Cursors");
  b.Object<TRegisterClassModels, &TSystemRegister::GetClassModels>("ClassModels");
}

void RegisterSystemRegisterModule() {
  static bool done = false;
  if (done) return;
  done = true;
  // The tree nodes and their container are not in the catalogue.
  RegisterElementClass(TRegisterClassModel::StaticClass());
  RegisterElementClass(TRegisterPropertyModel::StaticClass());
  RegisterElementClass(TRegisterClassModels::StaticClass());
  RegisterElementClass(TSystemRegister::StaticClass());
}

// ---------------------------------------------------------------------------
// TInheritanceModel

TModelItems* TInheritanceModel::ExistingItems() const { return FindElementByClass<TModelItems>(); }

TModelItems* TInheritanceModel::GetItems() {
  if (TModelItems* items = ExistingItems()) return items;
  auto* items = new TModelItems();
  SetNextElement(items);
  return items;
}

bool TInheritanceModel::GetNoItems() const {
  const TModelItems* items = ExistingItems();
  return !items || items->GetCount() == 0;
}

void TInheritanceModel::SetNextItem(TInheritanceModel* node) {
  if (!node || node == this) return;
  ModelStep step(this);
  if (!step.Entered()) return;
  const ElementClass* cls = node->ElementClassRef();
  if (TModelItems* items = ExistingItems()) {
    // Backwards, so that moving an item out does not disturb the walk.
    for (int i = items->GetCount() - 1; i >= 0; --i) {
      if (i >= items->GetCount()) continue;
      TElement* e = items->GetElement(i);
      auto* item = e ? e->As<TInheritanceModel>() : nullptr;
      if (!item || item == node) continue;
      if (DerivesFrom(item->ElementClassRef(), cls)) {
        // Classes changed after insertion can put the node below the item;
        // moving the item there would close a loop.
        if (IsAtOrBelow(node, item)) continue;
        items->SetElementToRemove(item);
        node->GetItems()->SetNextElement(item);
      } else if (DerivesFrom(cls, item->ElementClassRef()) && node->HasNoOwner()) {
        // Only one branch may take the node, whatever the tree looks like.
        item->SetNextItem(node);
      }
    }
  }
  // A node that holds this one would end up below itself.
  if (node->HasNoOwner() && !IsAtOrBelow(this, node)) GetItems()->SetNextElement(node);
}

void TInheritanceModel::SetElementClass(const ElementClass* cls) {
  elementClass_ = cls;
  if (cls) SetName(cls->Name);
}

void TInheritanceModel::SetElementClassName(const std::string& name) {
  SetElementClass(FindElementClass(name));
}

TInheritanceModel* TInheritanceModel::FindModelFor(const ElementClass* cls) {
  ModelStep step(this);
  if (!step.Entered()) return nullptr;
  if (cls != elementClass_) {
    if (TModelItems* items = ExistingItems()) {
      for (TElement* e : items->Children()) {
        auto* item = e ? e->As<TInheritanceModel>() : nullptr;
        if (item && !OnModelPath(item) && item->CoversClass(cls)) return item->FindModelFor(cls);
      }
    }
  }
  return elementClass_ ? this : nullptr;
}

TInheritanceModel* TInheritanceModel::FindModelForName(std::string_view className) {
  const ElementClass* cls = FindElementClass(className);
  return cls ? FindModelFor(cls) : nullptr;
}

bool TInheritanceModel::CoversClass(const ElementClass* cls) const {
  return !elementClass_ || DerivesFrom(cls, elementClass_);
}

// ---------------------------------------------------------------------------
// TInheritanceModelEntity

void TInheritanceModelEntity::SetItemClassName(const std::string& name) {
  const ElementClass* cls = FindElementClass(name);
  itemClass_ = DerivesFrom(cls, &TInheritanceModel::StaticClass()) ? cls : &TInheritanceModel::StaticClass();
}

const ElementClass& TInheritanceModelEntity::GetItemClass() const {
  return itemClass_ ? *itemClass_ : TInheritanceModel::StaticClass();
}

std::string TInheritanceModelEntity::GetActualClassName() {
  if (TInheritanceModel* a = actual_.get()) return a->GetElementClassName();
  Error = kModelNoActual;
  return "NIL";
}

void TInheritanceModelEntity::SetNewClassName(const std::string& name) {
  Error = kModelNoError;
  actual_ = nullptr;
  if (name.empty()) return;
  const ElementClass* cls = FindElementClass(name);
  if (!cls) {
    Error = kModelNotRegistered;
    return;
  }
  Owned<TInheritanceModel> node = OwnedAs<TInheritanceModel>(TakeOwnership(GetItemClass().Create()));
  // An abstract item class: a plain node keeps the command working.
  if (!node) node = MakeOwned<TInheritanceModel>();
  node->SetElementClass(cls);
  actual_ = node.get();
  SetNextItem(node.release());
}

void TInheritanceModelEntity::FreeActual() {
  TInheritanceModel* a = actual_.get();
  actual_ = nullptr;
  // The root itself (a root given a class finds itself) or a node holding
  // it cannot be freed from under the command that is running on it.
  if (!a || IsAtOrBelow(this, a)) return;
  // Freed by the container that holds it, so that the tree forgets it.
  TElement* owner = a->GetOwner(0);
  if (TEntity* holder = owner ? owner->AsEntity() : nullptr; holder && holder->IndexOf(a) >= 0)
    holder->FreeElement(a);
  else
    a->Free();
}

void TInheritanceModelEntity::SetActualClassName(const std::string& name) {
  Error = kModelNoError;
  if (!actual_) {
    Error = kModelNoActual;
    return;
  }
  FreeActual();
  SetNewClassName(name);
}

void TInheritanceModelEntity::SetFindClassName(const std::string& name) {
  Error = kModelNoError;
  actual_ = nullptr;
  const ElementClass* cls = FindElementClass(name);
  if (!cls) {
    Error = kModelNotRegistered;
    return;
  }
  TInheritanceModel* found = FindModelFor(cls);
  if (!found) {
    Error = kModelNotFound;
    return;
  }
  actual_ = found;
}

void TInheritanceModelEntity::SetDeleteActualItem(bool) {
  Error = kModelNoError;
  FreeActual();
  // Whether or not there was one, there is no current node now.
  Error = kModelNoActual;
}

void TInheritanceModelEntity::Destroying() {
  actual_ = nullptr;
  TInheritanceModel::Destroying();
}

// ---------------------------------------------------------------------------
// TRegisterClassModel

TOwnerEntity* TRegisterClassModel::GetPropertyModels() { return NamedChild<TOwnerEntity>(this, "PROPERTY MODELS"); }
TOwnerEntity* TRegisterClassModel::GetShell() { return NamedChild<TOwnerEntity>(this, "SHELL"); }

// ---------------------------------------------------------------------------
// TRegisterClassModels

const ElementClass& TRegisterClassModels::GetItemClass() const { return TRegisterClassModel::StaticClass(); }

TRegisterClassModel* TRegisterClassModels::GetActualClassModel() const {
  TInheritanceModel* a = GetActualItem();
  return a ? a->As<TRegisterClassModel>() : nullptr;
}

TRegisterClassModel* TRegisterClassModels::ClassModelFor(const ElementClass& cls) {
  TInheritanceModel* m = FindModelFor(&cls);
  return m ? m->As<TRegisterClassModel>() : nullptr;
}

// ---------------------------------------------------------------------------
// TSystemRegister

TStringListElement* TSystemRegister::GetImages() {
  if (!images_) images_ = NamedChild<TStringListElement>(this, "IMAGES");
  return images_;
}

TStringListElement* TSystemRegister::GetCursors() {
  if (!cursors_) cursors_ = NamedChild<TStringListElement>(this, "CURSORS");
  return cursors_;
}

TRegisterClassModels* TSystemRegister::GetClassModels() {
  if (!classModels_) classModels_ = NamedChild<TRegisterClassModels>(this, "CLASS MODELS");
  return classModels_;
}

}  // namespace sulka
