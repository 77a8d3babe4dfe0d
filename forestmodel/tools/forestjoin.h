#pragma once
// Units moved between forest models and what such moves leave behind: a
// second model joined into the input model (its sub-compartments shared,
// not copied), selected stands or stand groups copied into a model with the
// chain of their parent units (geometry and attribute records shared), and
// the clean-up that merges units met twice under one key and puts the
// names of sub-compartments and stands right.

#include <cstdint>
#include <string>

#include "core/tools/tool.h"

namespace sulka {

class Tgis_ForestModel;

class TJoinForestModel : public TTool {
  SULKA_CLASS(TJoinForestModel, TTool)
 public:
  TJoinForestModel() = default;

  // The target is the tool's input.
  Tgis_ForestModel* GetForestModel() const;
  void SetForestModel(Tgis_ForestModel* m);
  Tgis_ForestModel* GetForestModel1() const;
  void SetForestModel1(Tgis_ForestModel* m);

  bool CHeckLHCNumber = false;

  void DoIt() override;
  std::string GetArgumentName(int index) override;

 private:
  ElementRef<TElement> source_;
};

class TDuplicateForestModelForSelect : public TJoinForestModel {
  SULKA_CLASS(TDuplicateForestModelForSelect, TJoinForestModel)
 public:
  TDuplicateForestModelForSelect() = default;

  TEntity* GetSelect() const { return select_.get(); }
  void SetSelect(TEntity* e) { select_ = e; }
  TEntity* GetDETAreas() const { return detAreas_.get(); }
  void SetDETAreas(TEntity* e) { detAreas_ = e; }
  TEntity* GetZAKAreas() const { return zakAreas_.get(); }
  void SetZAKAreas(TEntity* e) { zakAreas_ = e; }

  bool SelectIsZAK = false;

  void DoIt() override;
  std::string GetArgumentName(int index) override;

 private:
  ElementRef<TEntity> select_, detAreas_, zakAreas_;
};

class TSolveForestModelMishMash : public TTool {
  SULKA_CLASS(TSolveForestModelMishMash, TTool)
 public:
  TSolveForestModelMishMash() = default;

  // The tool's input.
  Tgis_ForestModel* GetForestModel() const;
  void SetForestModel(Tgis_ForestModel* m);
  TEntity* GetZAKAreas() const { return zakAreas_.get(); }
  void SetZAKAreas(TEntity* e) { zakAreas_ = e; }
  TEntity* GetDETAreas() const { return detAreas_.get(); }
  void SetDETAreas(TEntity* e) { detAreas_ = e; }

  bool FreeEmptyItems = false;
  bool SilentMode = false;
  // The empty units the last run freed (the merged duplicates are in Error).
  int32_t FreedUnits = 0;

  void DoIt() override;
  // A run over a model renames, merges and frees its units and sets the
  // layers' boxes anew.
  bool ChangedData() const override { return cleaned_; }

 private:
  void Clean(TElement* unit, int depth);
  ElementRef<TEntity> zakAreas_, detAreas_;
  bool cleaned_ = false;
};

void RegisterForestJoinModule();

}  // namespace sulka
