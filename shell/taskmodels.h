#pragma once
// Task models attach lists of task names to element classes (found per
// class along the class tree, as every inheritance model is), and a group
// passes the messages it gets on to its members.

#include "core/elements/sysreg.h"
#include "core/elements/valueelements.h"

namespace sulka {

class TTaskModel : public TInheritanceModel {
  SULKA_CLASS(TTaskModel, TInheritanceModel)
 public:
  TTaskModel() = default;
  // The child "TASKS", made on first use.
  TStringListElement* GetTasks();
};

class TTaskModelEntity : public TInheritanceModelEntity {
  SULKA_CLASS(TTaskModelEntity, TInheritanceModelEntity)
 public:
  TTaskModelEntity() = default;
  const ElementClass& GetItemClass() const override;
  TTaskModel* GetActualTaskModel() const;
};

// Hands every message to its members in order until one takes it; the
// member that sent it never gets it back.
class TGroup : public TOwnerEntity {
  SULKA_CLASS(TGroup, TOwnerEntity)
 public:
  TGroup() = default;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
};

void RegisterTaskModelModule();

}  // namespace sulka
