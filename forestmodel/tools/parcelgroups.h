#pragma once
// Parcel groups rebuilt from the parcel parts, and the groups' geometry
// drawn anew from the boundary lines of the parcel line layer. Both tools
// make every check that can fail before they change anything, so a run that
// ends early leaves the model and the layers as they were, and both say at
// the end what they did and what they left undone.

#include <cstdint>
#include <string>
#include <vector>

#include "core/tools/tool.h"

namespace sulka {

class Tgis_ParcelModel;
class Tgis_SkupinaParcel;

// What the geometry step did; the tools report it.
struct GroupGeometryCounts {
  int boundaryLines = 0;
  int builtAreas = 0;
  int assignedAreas = 0;
  int splitGroups = 0;
  // Areas with no group under them (holes between parcels, parts outside
  // the plan): dropped.
  int droppedAreas = 0;
};

class TCreateSKPfromPAR : public TTool {
  SULKA_CLASS(TCreateSKPfromPAR, TTool)
 public:
  TCreateSKPfromPAR() = default;

  TEntity* GetARE_PAR() const { return arePar_.get(); }
  void SetARE_PAR(TEntity* e) { arePar_ = e; }
  TEntity* GetLIN_PAR() const { return linPar_.get(); }
  void SetLIN_PAR(TEntity* e) { linPar_ = e; }
  TEntity* GetARE_SKP() const { return areSkp_.get(); }
  void SetARE_SKP(TEntity* e) { areSkp_ = e; }
  TEntity* GetLIN_SKP() const { return linSkp_.get(); }
  void SetLIN_SKP(TEntity* e) { linSkp_ = e; }
  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* m);
  TEntity* GetFrameAreas() const { return frameAreas_.get(); }
  void SetFrameAreas(TEntity* e) { frameAreas_ = e; }

  std::string Comment;
  int32_t SKPColor = 0;
  bool SimpleKatparMode = false;
  bool ResetParZar = false;
  bool SolveParZar = false;
  bool ParzarByKATPAR_KOD13 = false;
  bool UseKATPAR_KOD = false;
  bool UseSuperID = false;
  bool UsePUPFL = false;
  bool UsePUPFLc = false;
  std::string ByPropertyList;
  std::string NumberByProperty;

  // The links of the old groups to stands and stand groups that the last
  // run dropped with those groups, one a line, so that the forest-to-parcel
  // connection check can restore them.
  std::string DroppedLinks;

  void DoIt() override;
  // The grouping key of a part taken into the plan.
  std::string GroupingKey(TElement* part);

 private:
  ElementRef<TEntity> arePar_, linPar_, areSkp_, linSkp_, frameAreas_;
  ElementRef<TElement> model_;
};

class TCreateSKPGeometry : public TTool {
  SULKA_CLASS(TCreateSKPGeometry, TTool)
 public:
  TCreateSKPGeometry() = default;

  TEntity* GetLIN_PAR() const { return linPar_.get(); }
  void SetLIN_PAR(TEntity* e) { linPar_ = e; }
  TEntity* GetARE_SKP() const { return areSkp_.get(); }
  void SetARE_SKP(TEntity* e) { areSkp_ = e; }
  TEntity* GetLIN_SKP() const { return linSkp_.get(); }
  void SetLIN_SKP(TEntity* e) { linSkp_ = e; }
  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* m);

  std::string Comment;
  int32_t SKPColor = 0;
  bool FreeEmptySKP = false;
  bool UseParZar = false;

  void DoIt() override;

 private:
  ElementRef<TEntity> linPar_, areSkp_, linSkp_;
  ElementRef<TElement> model_;
};

// The group tools and the searches they use.
void RegisterParcelGroupsModule();

}  // namespace sulka
