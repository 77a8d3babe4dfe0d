#pragma once
// The world: the single root of the running system. It holds the class
// catalogue, the system register, the object model and the main tool, and
// routes every posted message and every unhandled failure of the message loop.

#include <string>

#include "core/elements/forward.h"
#include "core/elements/element.h"

namespace sulka {

// Holds the model data of the open project.
class TObjectModel : public TOwnerEntity {
  SULKA_CLASS(TObjectModel, TOwnerEntity)
 public:
  TObjectModel() = default;
};

class TWorld : public TEntity {
  SULKA_CLASS(TWorld, TEntity)
 public:
  TWorld();
  explicit TWorld(RawInit r) : TEntity(r) {}

  TOwnerEntity* GetObjectClasses() const;
  void SetObjectClasses(TOwnerEntity*) {}
  TSystemRegister* GetSystemRegister();
  void SetSystemRegister(TSystemRegister* reg);
  TObjectModel* GetObjectModel();
  void SetObjectModel(TObjectModel* model);
  TTechnology* GetMainTool();
  void SetMainTool(TTechnology* tool);
  void SetTestElement(TOwnerElement* e);
  // The element last handed over for testing, of any class (a view named
  // "VEKTOR" hands its model); nil once it is freed.
  void HoldTestElement(TElement* e);
  TElement* GetTestElement() const;

  // Settings of the application object.
  std::string GetApplicExeName() const;
  std::string GetApplicDir() const;
  std::string ApplicHelpFile;
  std::string ApplicHint;
  bool ApplicShowHint = true;
  int32_t ApplicHintColor = 0;
  int32_t ApplicHintPause = 500;
  std::string ApplicTitle = "SULKA";

  virtual void CreateMainTool() {}
  // The hook every message taken out of the queue passes: hands it to its
  // receiver, or to the main tool when it has none, then frees it. Failures
  // of handlers are swallowed.
  virtual void ApplicationMessage(TFenraMessage* msg, bool& handled);
  // The hook for unhandled failures of the message loop.
  virtual void ApplicationException(std::string_view message);

  // The running world ends with the program, freed by whoever made it: no
  // container it was put into may free it.
  bool CanBeFreed() override;

 protected:
  void Destroying() override;

 private:
  ElementRef<TSystemRegister> systemRegister_;
  ElementRef<TObjectModel> objectModel_;
  ElementRef<TTechnology> mainTool_;
};

// The running world; nullptr before it is created.
TWorld* World();
// Called by the world's constructor and destruction.
void SetWorld(TWorld* w);

void RegisterWorldModule();

}  // namespace sulka
