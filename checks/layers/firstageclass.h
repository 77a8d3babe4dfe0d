#pragma once
// The hatching layer of the stands of the first age class: the stands whose
// designation names age class 1 ("VS 1", and "VS 1/2" when it names class
// 2 too) and the hatching units lying on them are rebuilt into areas, and
// each area gets a new hatching unit of colour 14 whose hatch code a script
// tool (an interpret table) gives.

#include <cstdint>
#include <string>
#include <vector>

#include "core/tools/tool.h"

namespace sulka {

class TAreaCollection;
class TRectEntityQTree;
class TPolyLineString;

// The age-class numbers of a designation: its name split at "/" (the first
// four parts), each part's digits before its first lower-case letter, 0
// when there are none; with a base above 0, a number not below the base
// is taken less the base.
std::vector<int32_t> DesignationNumbers(const std::string& name, int32_t baseValue);

class TCreate1VSLayer : public TTool {
  SULKA_CLASS(TCreate1VSLayer, TTool)
 public:
  TCreate1VSLayer() = default;

  TEntity* GetDETLayer() const { return det_.get(); }
  void SetDETLayer(TEntity* e) { det_ = e; }
  TEntity* GetLayer() const { return layer_.get(); }
  void SetLayer(TEntity* e) { layer_ = e; }
  TEntity* GetSRFLayer() const { return srf_.get(); }
  void SetSRFLayer(TEntity* e) { srf_ = e; }
  // Held as children: setting one frees the one before.
  TResultTool* GetTab1() const { return tab1_.get(); }
  void SetTab1(TResultTool* t);
  TResultTool* GetTab2() const { return tab2_.get(); }
  void SetTab2(TResultTool* t);

  bool OtherSRFYellow = false;
  int32_t BaseValue = 0;
  std::string Comment;
  // The units the last run added to Layer.
  int32_t NewUnits = 0;

  void DoIt() override;
  // The layer is the run's own, made anew for it: a run that filled it,
  // if with nothing, changed the data.
  bool ChangedData() const override { return filled_; }

 private:
  void Hold(ElementRef<TResultTool>& field, TResultTool* t);
  // The hatch code the tool gives for the element; 0 when its result is
  // no number.
  int32_t Code(TResultTool* tab, TElement* e);
  // A fresh working collection of the name held by the tool.
  template <class T> T* Fresh(const char* name);

  ElementRef<TEntity> det_, layer_, srf_;
  ElementRef<TResultTool> tab1_, tab2_;
  bool filled_ = false;
};

void RegisterFirstAgeClassModule();

}  // namespace sulka
