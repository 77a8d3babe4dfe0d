#pragma once
// The forest-to-parcel connection check: every stand group of the detail
// layer (or every stand of the base layer) is looked up in the parcel model
// under its area, or under each part of a multi-part area, and linked to
// the parcel group found there. Units with a part on no group and units on
// several groups are listed in the tool's result container.

#include <cstdint>
#include <string>

#include "core/tools/tool.h"

namespace sulka {

class Tgis_ParcelModel;
class Tgis_SkupinaParcel;
class TGeometryElement;

class TCheckForestParcelDetailConnection : public TTool {
  SULKA_CLASS(TCheckForestParcelDetailConnection, TTool)
 public:
  TCheckForestParcelDetailConnection() = default;

  TEntity* GetDetLayer() const { return layer_.get(); }
  void SetDetLayer(TEntity* e) { layer_ = e; }
  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* m);
  bool SilentMode = false;

  // What the last run found: parts on no parcel group, units on several.
  int32_t Missing = 0;
  int32_t Multiple = 0;
  // Units the last run linked to a group (the layer's other elements and
  // the units without geometry are left as they were).
  int32_t Updated = 0;

  void DoIt() override;

 protected:
  // What differs between the stand-group and the stand check.
  struct Texts {
    const char* noLayer;
    const char* container;
    const char* missing;
    const char* multiple;
    const char* multipleProgress;
    const char* multipleDone;
  };
  virtual const Texts& TextsOf() const;
  virtual TEntity* UnitLayer() const { return GetDetLayer(); }
  // The unit of the layer's element; nil for every other element.
  virtual TGeometryElement* Unit(TElement* e) const;
  virtual void Link(TGeometryElement* unit, Tgis_SkupinaParcel* group) const;
  // The stand check always tells its result and leaves Error alone.
  virtual bool Stands() const { return false; }

  ElementRef<TEntity> layer_;

 private:
  ElementRef<TElement> model_;
};

class TCHeckForestParcelZAKConnection : public TCheckForestParcelDetailConnection {
  SULKA_CLASS(TCHeckForestParcelZAKConnection, TCheckForestParcelDetailConnection)
 public:
  TCHeckForestParcelZAKConnection() = default;

  TEntity* GetZAKLayer() const { return zak_.get(); }
  void SetZAKLayer(TEntity* e) { zak_ = e; }

 protected:
  const Texts& TextsOf() const override;
  TEntity* UnitLayer() const override { return GetZAKLayer(); }
  TGeometryElement* Unit(TElement* e) const override;
  void Link(TGeometryElement* unit, Tgis_SkupinaParcel* group) const override;
  bool Stands() const override { return true; }

 private:
  ElementRef<TEntity> zak_;
};

void RegisterForestParcelConnectionModule();

}  // namespace sulka
