#pragma once
// The features a forest map carries besides the management tree: user and
// felling areas that hang below a stand group, hatching areas and points,
// felling points and forest-type polygons.

#include <cstdint>
#include <string>

#include "exchange/block/blockelements.h"
#include "forestmodel/forestunits.h"

namespace sulka {

// An area a user attaches to a stand group. It sits in the group's "USER"
// collection and answers the stand group's attributes through that group's
// stand, so checks and exports read it like a stand group.
class Tgis_UserAreaElement : public Tgis_PorostniSkupina {
  SULKA_CLASS(Tgis_UserAreaElement, Tgis_PorostniSkupina)
 public:
  Tgis_UserAreaElement() = default;

  // The stand group whose collection of this kind holds the area; nil when
  // none does.
  virtual Tgis_PorostniSkupina* Get_Skupina() const;
  // Leaves the present group's collection and joins the given group's,
  // creating that collection on first use; nil only leaves.
  virtual void Set_Skupina(Tgis_PorostniSkupina* group);
  virtual void SetUserID(int32_t id);
  int32_t GetUserID() const { return userID_; }

  std::string GetName() const override;
  // A user area holds one geometry: a new one replaces the old.
  bool GetMultiElement() const override { return false; }
  std::string GetSkupina() const override;
  void SetSkupina(const std::string&) override {}
  Tgis_Porost* Get_Porost() const override;
  // The area follows its stand group: writing the stand moves that group.
  void Set_Porost(Tgis_Porost* stand) override;
  Tgis_SkupinaParcel* GetSkupinaParcel() const override;
  void SetSkupinaParcel(Tgis_SkupinaParcel* group) override;
  // Own properties and record first, then the stand group's.
  std::string GetPropertyText(std::string_view name) const override;

 private:
  int32_t userID_ = 0;
};

// A felling-proposal area, held by its stand group's "TEZ" collection.
class TTEZPlocha : public Tgis_UserAreaElement {
  SULKA_CLASS(TTEZPlocha, Tgis_UserAreaElement)
 public:
  TTEZPlocha() = default;

  int32_t Nalehavost = 0;  // urgency
  int32_t Zpusob = 0;      // felling method

  Tgis_PorostniSkupina* Get_Skupina() const override;
  void Set_Skupina(Tgis_PorostniSkupina* group) override;
  std::string GetName() const override;
  int32_t GetGroup() const override { return 135; }
};

// An area of the hatched layer that marks stand groups by age.
class TSRFPlocha : public Tgis_ForestUnit {
  SULKA_CLASS(TSRFPlocha, Tgis_ForestUnit)
 public:
  TSRFPlocha() = default;
  int32_t GetGroup() const override { return 144; }
};

// A forest-type polygon. Its measured area is in square metres, unlike a
// stand group's hectares.
class Tgis_LT : public Tgis_ForestUnit {
  SULKA_CLASS(Tgis_LT, Tgis_ForestUnit)
 public:
  Tgis_LT() = default;

  double GetPlocha() const override;
  double GetVymera() const override { return vymera_; }
  void SetVymera(double v) override { vymera_ = v; }

  int32_t LES_OBL = 0;
  std::string SLT;
  std::string LT;
  std::string LO_CAST;
  int32_t Udrzba = 0;
  std::string Zmena;
  std::string TVL;

 private:
  double vymera_ = 0;
};

// A felling-proposal point.
class TTEZBod : public TMavelPointElement {
  SULKA_CLASS(TTEZBod, TMavelPointElement)
 public:
  TTEZBod() = default;
  int32_t Nalehavost = 0;
};

// A point of the hatched layer, carrying the age class it marks.
class TSRFBod : public TMavelPointElement {
  SULKA_CLASS(TSRFBod, TMavelPointElement)
 public:
  TSRFBod() = default;
  int32_t VEK_ST = 0;
};

void RegisterForestFeatureModule();

}  // namespace sulka
