#pragma once
// Model comparison: two element trees, the left and the right model, give a
// tree of comparison nodes that mirrors the left one. Each node says whether
// a counterpart was found on the right, whether the compared properties
// agree and whether anything below differs; right elements nobody took as a
// counterpart get nodes of their own. Which elements are counterparts and
// which properties count is set per class by the compare script; stop
// classes cut the walk.
//
// Counterparts are looked up through an index of each right container made
// once per container, so a comparison costs one pass over each tree. Shared
// ownership lets a tree hold itself: the walk never enters an element that
// is already on its path and tells so.

#include <cstdint>
#include <string>
#include <unordered_set>

#include "core/elements/sysreg.h"
#include "core/elements/valueelements.h"
#include "core/tools/tool.h"

namespace sulka {

enum TCompareStatus : int32_t { csOK, csLeftNotFound, csRightNotFound, csDifference, csClassNotFound };
enum TCompareType : int32_t { ctCompareNames, ctCompareNameAndClass, ctCompareAll };

const EnumType& CompareStatusType();
const EnumType& CompareTypeType();

class TCompareModel;
class TCompareNodes;
class TCompareClassModel;

class TCompareNode : public TOwnerEntity {
  SULKA_CLASS(TCompareNode, TOwnerEntity)
 public:
  TCompareNode() = default;

  int32_t Status = csOK;
  int32_t GlobalStatus = csOK;

  TElement* GetModel1() const { return model1_.get(); }
  void SetModel1(TElement* e);
  TElement* GetModel2() const { return model2_.get(); }
  virtual void SetModel2(TElement* e);
  std::string GetModel1Name() const;
  std::string GetModel2Name() const;
  TStringListElement* GetErrProps();
  TCompareNodes* GetNodes();

  virtual TCompareNode* NewChildNode();

  TCompareModel* Root() const { return root_; }
  double Weight = 0;

 protected:
  // Stores the element and, when it keeps a list of its owners, holds it as
  // a child too; an element that does not would be freed with the node.
  void Hold(ElementRef<TElement>& field, TElement* e);
  TCompareModel* root_ = nullptr;

  friend class TCompareModel;

 private:
  ElementRef<TElement> model1_;
  ElementRef<TElement> model2_;
};

class TCompareNodes : public TOwnerEntity {
  SULKA_CLASS(TCompareNodes, TOwnerEntity)
 public:
  TCompareNodes() = default;
  std::string GetName() const override { return "NODES"; }
};

class TCompareClassModel : public TInheritanceModel {
  SULKA_CLASS(TCompareClassModel, TInheritanceModel)
 public:
  TCompareClassModel() = default;
  TStringListElement* GetKeyProperties();
  TStringListElement* GetProperties();
  void SetNextKeyProperty(const std::string& name);
  void SetNextProperty(const std::string& name);
};

class TCompareClassModels : public TInheritanceModelEntity {
  SULKA_CLASS(TCompareClassModels, TInheritanceModelEntity)
 public:
  TCompareClassModels() = default;
  const ElementClass& GetItemClass() const override;
  TCompareClassModel* GetActualClassModel() const;
  // The settings answering for the element's class; the last answer is
  // remembered for the next element of the same class.
  TCompareClassModel* ModelFor(const TElement* e);
  void ForgetModels() { lastClass_ = nullptr; lastModel_ = nullptr; }

 private:
  const ElementClass* lastClass_ = nullptr;
  TCompareClassModel* lastModel_ = nullptr;
};

class TCompareStops : public TCompareClassModels {
  SULKA_CLASS(TCompareStops, TCompareClassModels)
 public:
  TCompareStops() = default;
};

class TCompareModel : public TCompareNode {
  SULKA_CLASS(TCompareModel, TCompareNode)
 public:
  TCompareModel() { root_ = this; }
  explicit TCompareModel(RawInit r) : TCompareNode(r) { root_ = this; }

  TCompareClassModels* GetCompareScript();
  void SetCompareScript(TCompareClassModels* m);
  TCompareStops* GetStopClasses();
  void SetStopClasses(TCompareStops* m);
  int32_t CompareType = ctCompareNames;
  bool CompareThruDifference = false;
  int32_t Differences = 0;
  std::string Comment;
  std::string DifferencesText;

  // Starts the comparison (Model1 must be set before).
  void SetModel2(TElement* e) override;

  // The tool that carries the progress reports, made on first use.
  TTool* GetProgress();
  // Where the progress stands and what was reported last.
  double Position() const { return position_; }
  int32_t LastReported() const { return lastReported_; }

 private:
  friend class TCompareNode;
  struct Walk;
  void CompareNode(TCompareNode* node, Walk& walk);
  void CompareProperties(TCompareNode* node);

  double position_ = 0;
  int32_t lastReported_ = 0;
};

void RegisterCompareModelModule();

}  // namespace sulka
