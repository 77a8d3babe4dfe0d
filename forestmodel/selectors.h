#pragma once
// The frame selectors of the forest map: the forest selector finds the unit
// of a chosen class (the stand group, the stand ...) under a model point,
// the parcel selector the parcel group, parcel and part under it. Both run
// on every mouse move of the finder and the map tools, so the unit found
// last is tested first (a move inside it costs one box test and one hit
// test) and the descent enters only units whose box holds the point. The
// boxes of units above the stand group grow with what joins below them
// (forestunits.h), so they never leave out a unit that was edited or added.

#include <string>

#include "core/walk/frameselector.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"

namespace sulka {

class TForestModelSelector : public TFrameSelector {
  SULKA_CLASS(TForestModelSelector, TFrameSelector)
 public:
  // Takes the forest model of the project data.
  TForestModelSelector();
  explicit TForestModelSelector(RawInit r) : TFrameSelector(r) {}

  // The first forest model among the children of the object model's "Data";
  // a different model than before drops the selection.
  void RefreshModel() override;
  // Finds the unit of the frame class under (X, Y); nothing while busy,
  // without a model or without a frame class.
  void DoIt() override;
  void SetOutput(TElement* e) override;

  Tgis_ForestModel* GetForestModel() const { return model_.get(); }
  void SetForestModel(Tgis_ForestModel* model) { model_.set(model); }
  const ElementClass* FrameClass() const { return frameClass_; }
  const ElementClass* ReferenceFrameClass() const { return referenceClass_; }
  // Another class drops the selection: a unit of the old class would stay
  // selected while the point still hits it.
  void SetFrameClass(const ElementClass* cls);
  void SetReferenceFrameClass(const ElementClass* cls) { referenceClass_ = cls; }

  // --- published ---
  // The class's name; empty when none. Writing looks the name up in the
  // catalogue (case ignored); an unknown name leaves no class.
  std::string GetFrameClassName() const;
  void SetFrameClassName(const std::string& name);
  std::string GetReferenceFrameClassName() const;
  void SetReferenceFrameClassName(const std::string& name);
  Tgis_ForestUnit* GetActualFrame() const { return frame_.get(); }
  void SetActualFrame(Tgis_ForestUnit* unit);
  // The last unit of the reference class passed on the way down.
  Tgis_ForestUnit* GetActualReferenceFrame() const { return reference_.get(); }
  void SetActualReferenceFrame(Tgis_ForestUnit* unit) { reference_.set(unit); }
  // Stored current units; writing one clears the levels below it.
  Tgis_LHC* GetActualLHC() const { return lhc_.get(); }
  Tgis_LS* GetActualLS() const { return ls_.get(); }
  Tgis_Oddeleni* GetActualOddeleni() const { return oddeleni_.get(); }
  Tgis_Dilec* GetActualDilec() const { return dilec_.get(); }
  Tgis_Porost* GetActualPorost() const { return porost_.get(); }
  Tgis_PorostniSkupina* GetActualSkupina() const { return skupina_.get(); }
  void SetActualLHC(Tgis_LHC* u);
  void SetActualLS(Tgis_LS* u);
  void SetActualOddeleni(Tgis_Oddeleni* u);
  void SetActualDilec(Tgis_Dilec* u);
  void SetActualPorost(Tgis_Porost* u);
  void SetActualSkupina(Tgis_PorostniSkupina* u) { skupina_.set(u); }

 private:
  // The first unit of the frame class under the point in the subtree of u.
  Tgis_ForestUnit* Search(Tgis_ItemsForestUnit* u, double x, double y);

  CachedRef<Tgis_ForestModel> model_;
  CachedRef<Tgis_ForestUnit> frame_;
  CachedRef<Tgis_ForestUnit> reference_;
  CachedRef<Tgis_LHC> lhc_;
  CachedRef<Tgis_LS> ls_;
  CachedRef<Tgis_Oddeleni> oddeleni_;
  CachedRef<Tgis_Dilec> dilec_;
  CachedRef<Tgis_Porost> porost_;
  CachedRef<Tgis_PorostniSkupina> skupina_;
  const ElementClass* frameClass_ = nullptr;
  const ElementClass* referenceClass_ = nullptr;
};

class TParcelModelSelector : public TFrameSelector {
  SULKA_CLASS(TParcelModelSelector, TFrameSelector)
 public:
  // Takes the parcel model of the project data.
  TParcelModelSelector();
  explicit TParcelModelSelector(RawInit r) : TFrameSelector(r) {}

  // The first parcel model among the children of the object model's "Data".
  void RefreshModel() override;
  // Finds the parcel group (and the parcel and part) under (X, Y); without
  // groups in a cadastral area, the part of a parcel.
  void DoIt() override;
  void SetOutput(TElement* e) override;

  // --- published ---
  Tgis_ParcelModel* GetParcelModel() const { return model_.get(); }
  void SetParcelModel(Tgis_ParcelModel* model) { model_.set(model); }
  // Select through the parcels' parts rather than the group's own geometry.
  bool SelectByParcely = false;
  Tgis_Katastr* GetActualKatastr() const { return katastr_.get(); }
  void SetActualKatastr(Tgis_Katastr* e) { katastr_.set(e); }
  Tgis_SkupinaParcel* GetActualSkupinaParcel() const { return group_.get(); }
  void SetActualSkupinaParcel(Tgis_SkupinaParcel* e);
  Tgis_Parcela* GetActualParcela() const { return parcela_.get(); }
  void SetActualParcela(Tgis_Parcela* e) { parcela_.set(e); }
  Tgis_ParcelaCast* GetActualParCast() const { return part_.get(); }
  void SetActualParCast(Tgis_ParcelaCast* e) { part_.set(e); }

 private:
  // Whether the group lies under the point; a hit through a part sets the
  // part and its parcel.
  bool GroupHit(Tgis_SkupinaParcel* g, double x, double y);
  // The part hit among the children of the container; sets it and its parcel.
  bool PartHit(TElement* parcelsOrParts, bool parcels, double x, double y);

  CachedRef<Tgis_ParcelModel> model_;
  CachedRef<Tgis_Katastr> katastr_;
  CachedRef<Tgis_SkupinaParcel> group_;
  CachedRef<Tgis_Parcela> parcela_;
  CachedRef<Tgis_ParcelaCast> part_;
};

void RegisterSelectorModule();

}  // namespace sulka
