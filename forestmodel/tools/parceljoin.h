#pragma once
// Cadastral content copied from one parcel model into another: a whole
// second model joined into the input model, or only the parts of a
// selection with their parcels, areas, groups and owners. Areas, parcels
// and groups are found by their numbers before new ones are made, so runs
// repeated over the same source make no second copy of them. Geometry and
// attribute records are shared with the source; every other element of the
// target is its own. Both tools make every check that can fail before they
// change anything and say at the end what they did and what they left out.

#include <string>

#include "core/tools/tool.h"

namespace sulka {

class Tgis_ParcelModel;
class Tgis_Majitele;

class TJoinParcelModel : public TTool {
  SULKA_CLASS(TJoinParcelModel, TTool)
 public:
  TJoinParcelModel() = default;

  // The target is the tool's input.
  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* m);
  Tgis_ParcelModel* GetParcelModel1() const;
  void SetParcelModel1(Tgis_ParcelModel* m);
  Tgis_Majitele* GetMajitele() const;
  void SetMajitele(Tgis_Majitele* m);

  bool ForestOnly = false;
  bool SKPOnly = false;

  void DoIt() override;
  std::string GetArgumentName(int index) override;

 private:
  ElementRef<TElement> source_;
  ElementRef<TElement> owners_;
};

class TDuplicateParcelModelForSelect : public TJoinParcelModel {
  SULKA_CLASS(TDuplicateParcelModelForSelect, TJoinParcelModel)
 public:
  TDuplicateParcelModelForSelect() = default;

  TEntity* GetSelect() const { return select_.get(); }
  void SetSelect(TEntity* e) { select_ = e; }
  TEntity* GetPARAreas() const { return parAreas_.get(); }
  void SetPARAreas(TEntity* e) { parAreas_ = e; }

  void DoIt() override;
  std::string GetArgumentName(int index) override;

 private:
  ElementRef<TEntity> select_, parAreas_;
};

void RegisterParcelJoinModule();

}  // namespace sulka
