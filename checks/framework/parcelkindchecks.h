#pragma once
// Two layer checks: parcels whose parts lie in different parcel groups, and
// features of the block format whose kind code disagrees with their colour
// and symbol by the list of object kinds.

#include <cstdint>
#include <string>

#include "checks/framework/checktool.h"

namespace sulka {

class TMavelDruhCollection;
class TOwnerEntity;

class TCHeckPARDuplication : public TCheckTool {
  SULKA_CLASS(TCHeckPARDuplication, TCheckTool)
 public:
  TCHeckPARDuplication() = default;
  TEntity* GetARE_PAR() const { return arePar_.get(); }
  void SetARE_PAR(TEntity* e) { arePar_ = e; }
  void DoIt() override;
  // The part, its group number and its cadastral area code.
  std::string GetErrorMsg() override;

 private:
  // The parcels examined so far, across runs.
  TOwnerEntity* Examined();
  ElementRef<TEntity> arePar_;
};

class TCheck_Druhy : public TCheckSpaceEntity {
  SULKA_CLASS(TCheck_Druhy, TCheckSpaceEntity)
 public:
  TCheck_Druhy() = default;
  TEntity* GetLayer() const { return layer_.get(); }
  void SetLayer(TEntity* e) { layer_ = e; }
  TElement* GetDruhy() const { return druhy_.get(); }
  void SetDruhy(TElement* e) { druhy_ = e; }
  std::string Comment;
  // Empty names read as "Druh", "Barva" and "Znacka".
  std::string DruhPropertyName;
  std::string BarvaPropertyName;
  std::string ZnackaPropertyName;

  void DoIt() override;
  // The text of the last fault.
  std::string GetErrorMsg() override { return fault_; }

 private:
  ElementRef<TEntity> layer_;
  ElementRef<TElement> druhy_;
  std::string fault_;
};

void RegisterParcelKindChecksModule();

}  // namespace sulka
