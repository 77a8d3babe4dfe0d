#pragma once
// Per-class settings kept in trees that follow the class tree: a node for a
// base class answers for every class derived from it unless a node for a more
// specific class exists below it. The system register keeps such a tree of
// class settings (display alias, image positions, editor and interpret class
// names, listing columns) together with the image and cursor file lists.
//
// Images and cursors are data here: file names in string lists and positions
// in them. Loading the pictures is the business of the window side.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/elements/forward.h"
#include "core/elements/element.h"

namespace sulka {

// The container of a node's sub-nodes. It stands for the node that holds it,
// so a sub-node looking upwards finds its parent node.
class TModelItems : public TEnvelopeEntity {
  SULKA_CLASS(TModelItems, TEnvelopeEntity)
 public:
  TModelItems() = default;
  std::string GetName() const override { return "ITEMS"; }
};

// One node of a class-keyed tree.
class TInheritanceModel : public TOwnerEntity {
  SULKA_CLASS(TInheritanceModel, TOwnerEntity)
 public:
  TInheritanceModel() = default;

  const ElementClass* ElementClassRef() const { return elementClass_; }
  std::string GetElementClassName() const { return elementClass_ ? elementClass_->Name : std::string(); }

  // Found among the children, created on first use.
  virtual TModelItems* GetItems();
  // True when there are no sub-nodes; creates nothing.
  virtual bool GetNoItems() const;
  // Inserts a node where the class tree puts it.
  virtual void SetNextItem(TInheritanceModel* node);
  virtual void SetElementClass(const ElementClass* cls);
  // An unregistered name leaves the node without class.
  virtual void SetElementClassName(const std::string& name);
  // The most specific node answering for the class below this one.
  virtual TInheritanceModel* FindModelFor(const ElementClass* cls);
  virtual TInheritanceModel* FindModelForName(std::string_view className);
  virtual bool CoversClass(const ElementClass* cls) const;

 protected:
  // The sub-node container if there is one.
  TModelItems* ExistingItems() const;

 private:
  const ElementClass* elementClass_ = nullptr;
};

// Error values of the look-up commands.
enum : int32_t {
  kModelNoError = 0,
  kModelNotFound = 1,      // no node answers for the class
  kModelNotRegistered = 2, // the class name is not in the catalogue
  kModelNoActual = 3,      // there is no current node
};

// The root of a class-keyed tree, with commands for scripts that work on a
// current node.
class TInheritanceModelEntity : public TInheritanceModel {
  SULKA_CLASS(TInheritanceModelEntity, TInheritanceModel)
 public:
  TInheritanceModelEntity() = default;

  int32_t Error = kModelNoError;

  std::string GetItemClassName() const { return GetItemClass().Name; }
  // Only a class derived from TInheritanceModel is taken; anything else
  // gives TInheritanceModel.
  void SetItemClassName(const std::string& name);
  TInheritanceModel* GetActualItem() const { return actual_.get(); }

  virtual std::string GetActualClassName();
  virtual bool GetIsError() const { return Error > 0; }
  virtual void SetNewClassName(const std::string& name);
  virtual void SetActualClassName(const std::string& name);
  virtual void SetFindClassName(const std::string& name);
  virtual void SetDeleteActualItem(bool);
  // The class of the nodes the commands create.
  virtual const ElementClass& GetItemClass() const;

 protected:
  void Destroying() override;

 private:
  void FreeActual();

  const ElementClass* itemClass_ = nullptr;
  ElementRef<TInheritanceModel> actual_;
};

// The register's settings of one class.
class TRegisterClassModel : public TInheritanceModel {
  SULKA_CLASS(TRegisterClassModel, TInheritanceModel)
 public:
  TRegisterClassModel() = default;

  std::string Alias;
  int32_t ImageIndex = 0;
  int32_t ImageSelectedIndex = 0;
  std::string Editor;     // class name of the editor dialog
  std::string Interpret;  // class name of the interpret that draws the class
  std::string SubClass;   // class whose property models give the listing columns

  // "PROPERTY MODELS": TRegisterPropertyModel elements named after properties.
  TOwnerEntity* GetPropertyModels();
  TOwnerEntity* GetShell();
};

// The register's settings of one property.
class TRegisterPropertyModel : public TOwnerEntity {
  SULKA_CLASS(TRegisterPropertyModel, TOwnerEntity)
 public:
  TRegisterPropertyModel() = default;

  std::string Alias;  // column caption
  int32_t ImageIndex = 0;
  std::string Editor;
};

class TRegisterClassModels : public TInheritanceModelEntity {
  SULKA_CLASS(TRegisterClassModels, TInheritanceModelEntity)
 public:
  TRegisterClassModels() = default;

  const ElementClass& GetItemClass() const override;
  TRegisterClassModel* GetActualClassModel() const;
  // The settings that answer for the class, nil when none do.
  TRegisterClassModel* ClassModelFor(const ElementClass& cls);
};

class TSystemRegister : public TOwnerEntity {
  SULKA_CLASS(TSystemRegister, TOwnerEntity)
 public:
  TSystemRegister() = default;

  // The image file list.
  TStringListElement* GetImages();
  // The cursor file list.
  TStringListElement* GetCursors();
  TRegisterClassModels* GetClassModels();

 private:
  ElementRef<TStringListElement> images_;
  ElementRef<TStringListElement> cursors_;
  ElementRef<TRegisterClassModels> classModels_;
};

void RegisterSystemRegisterModule();

}  // namespace sulka
