/*
 * Defines task models holding a list of strings, the entity that keeps them, and a group that
 * relays messages to its children. The relay stops as soon as a member handles the message.
 */
#include "shell/taskmodels.h"

#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"

namespace sulka {

SULKA_DEFINE_CLASS(TTaskModel, "e_TaskModel") {
  b.Object<TStringListElement, &TTaskModel::GetTasks>("Tasks").Never();
}

TStringListElement* TTaskModel::GetTasks() { return FindOrCreateElement<TStringListElement>(this, "TASKS"); }

SULKA_DEFINE_CLASS(TTaskModelEntity, "e_TaskModel") {
  b.Object<TTaskModel, &TTaskModelEntity::GetActualTaskModel>("ActualTaskModel").Never();
}

const ElementClass& TTaskModelEntity::GetItemClass() const { return TTaskModel::StaticClass(); }

TTaskModel* TTaskModelEntity::GetActualTaskModel() const {
  // Null both when there is no actual item and when it is of another class.
  TInheritanceModel* m = GetActualItem();
  return m ? m->As<TTaskModel>() : nullptr;
}

SULKA_DEFINE_CLASS(TGroup, "e_Group") {}

void TGroup::HandleMessage(TFenraMessage*& msg, bool& handled) {
  if (!msg || IsEmpty()) return;
  const TElement* sender = msg->GetSender();
  // A member may leave the group while it handles the message.
  std::vector<int32_t> members;
  members.reserve(Children().size());
  for (TElement* c : Children()) members.push_back(HandleOf(c));
  for (int32_t h : members) {
    TElement* m = ElementByHandle(h);
    // Each handle is looked up just before use, so a member that an earlier one destroyed or moved
    // out is passed over.
    if (!m || m == sender || IndexOf(m) < 0) continue;
    m->HandleMessage(msg, handled);
    // The message is passed by reference, so a member can also end the round by setting it to
    // null.
    if (handled || !msg) return;
  }
}

void RegisterTaskModelModule() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const ElementClass* c : {&TTaskModel::StaticClass(), &TTaskModelEntity::StaticClass(), &TGroup::StaticClass()})
    RegisterElementClass(*c);
}

}  // namespace sulka
