#pragma once
// The structural consistency check of a parcel model: cadastral areas
// without parcels or groups, gaps in the numbering of the groups, parcels
// whose parts do not add up, parts of the parcel layer outside any area or
// group, empty groups, groups without links to the forest model, the flags
// that take parts into the plan against the group number, and each group's
// areas against the sums of its parcels. Every kind of finding has its own
// layer in the result container, named by its message and published, so
// scripts read the layers and show them on the map. The check changes
// nothing in the model.

#include <cstdint>
#include <string>

#include "forestmodel/tools/skpwalk.h"

namespace sulka {

class TKontrola_SKP : public TFindSKPInParcelModel {
  SULKA_CLASS(TKontrola_SKP, TFindSKPInParcelModel)
 public:
  TKontrola_SKP() = default;

  // The error layers in the order they are published.
  enum ErrorLayer : int {
    kEmptyKU,
    kKUNoPAR,
    kKUNoSKP,
    kKUNumbering,
    kMultiPARCheckSum,
    kPARNoKU,
    kPARNoSKP,
    kEmptySKP,
    kSKPNoPar,
    kSKPNoDET,
    kSKPParzar,
    kSKP_PARCheckSum,
    kSKPKvalp,
    kSKP0Parzar,
    kSKP0Geometry,
    kSKP0DET,
    kSKPPart,
    kSKPDETKvalp,
    kSKP_DETCheckSum,
    kErrorLayerCount
  };
  // The layer's name, which is its message.
  static const char* LayerName(int layer);

  // The parcel-part layer examined before the walk.
  TEntity* GetARE_PAR() const { return arePar_.get(); }
  void SetARE_PAR(TEntity* layer) { arePar_ = layer; }
  // The stand-group layer; kept for the scripts that set it, not consulted.
  TEntity* GetARE_DET() const { return areDet_.get(); }
  void SetARE_DET(TEntity* layer) { areDet_ = layer; }

  // The error layer, created empty when missing.
  TRectEntity* ErrorLayerOf(int layer);
  template <int L>
  TRectEntity* GetErrorLayer() const {
    return const_cast<TKontrola_SKP*>(this)->ErrorLayerOf(L);
  }

  void BeforeWalk() override;
  void ProcessKatastr(Tgis_Katastr* area) override;
  void ProcessSkupinaParcel(Tgis_SkupinaParcel* group) override;

 protected:
  std::string DefaultProcessName() const override { return "Kontrola parcelního modelu"; }

 private:
  void AddError(int layer, TElement* e) { AddHit(LayerName(layer), e); }
  // The layer of part findings takes another name to tell of a faulty
  // parcel-part layer; a later read makes a fresh "PAR bez KU!".
  void RenamePartLayer(const std::string& name);

  ElementRef<TEntity> arePar_;
  ElementRef<TEntity> areDet_;
};

void RegisterSkpCheckModule();

}  // namespace sulka
