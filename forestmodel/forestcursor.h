#pragma once
// The forest model's cursor (its current unit at each level) kept while a
// run moves it to look units up, and put back afterwards.

#include "core/elements/element.h"
#include "forestmodel/forestunits.h"

namespace sulka {

class ForestCursor {
 public:
  explicit ForestCursor(Tgis_ForestModel* m)
      : model_(m),
        lhc_(m ? m->GetActualLHC() : nullptr),
        ls_(m ? m->GetActualLS() : nullptr),
        oddeleni_(m ? m->GetActualOddeleni() : nullptr),
        dilec_(m ? m->GetActualDilec() : nullptr),
        porost_(m ? m->GetActualPorost() : nullptr),
        skupina_(m ? m->GetActualSkupina() : nullptr) {}

  // The cursor as it was taken; a unit freed meanwhile reads none. Each
  // level's setter empties the levels below it: set top down.
  void Restore() const {
    Tgis_ForestModel* m = model_.get();
    if (!m) return;
    m->SetActualLHC(lhc_.get());
    m->SetActualLS(ls_.get());
    m->SetActualOddeleni(oddeleni_.get());
    m->SetActualDilec(dilec_.get());
    m->SetActualPorost(porost_.get());
    m->SetActualSkupina(skupina_.get());
  }

 private:
  ElementRef<Tgis_ForestModel> model_;
  ElementRef<Tgis_LHC> lhc_;
  ElementRef<Tgis_LS> ls_;
  ElementRef<Tgis_Oddeleni> oddeleni_;
  ElementRef<Tgis_Dilec> dilec_;
  ElementRef<Tgis_Porost> porost_;
  ElementRef<Tgis_PorostniSkupina> skupina_;
};

}  // namespace sulka
