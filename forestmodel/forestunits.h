#pragma once
// The forest management model: one tree of map features per forest
// management unit, going down unit > district > compartment >
// sub-compartment > stand > stand group. No unit keeps a pointer to its
// parent: the parent is the owner of the parent level's collection class,
// so a unit moved between collections or shared with a taxator or a parcel
// group never points at a stale parent.

#include <cstdint>
#include <string>
#include <string_view>

#include "forestmodel/childindex.h"
#include "geometry/features.h"

namespace sulka {

class Tgis_ForestModelCollection;
class Tgis_LHC;
class Tgis_LS;
class Tgis_Oddeleni;
class Tgis_Dilec;
class Tgis_Porost;
class Tgis_PorostniSkupina;
class Tgis_Taxator;
class Tgis_SkupinaParcel;
class Tgis_Majitel;
class Tgis_Katastr;

class Tgis_ForestUnit : public TPropertyGeometryElement {
  SULKA_CLASS(Tgis_ForestUnit, TPropertyGeometryElement)
 public:
  Tgis_ForestUnit() = default;

  int32_t Znacka = 0;
  int32_t Barva = 0;

  bool GetMultiElement() const override { return true; }
  const ElementClass* GetMultiGeometryClass() const override;
  void SetName(std::string_view name) override;

  // --- the ancestors, areas and taxator; nil, 0 or "?" in the base ---
  virtual Tgis_Dilec* Get_Dilec() const { return nullptr; }
  virtual Tgis_LHC* Get_LHC() const { return nullptr; }
  virtual Tgis_LS* Get_LS() const { return nullptr; }
  virtual Tgis_Oddeleni* Get_Oddeleni() const { return nullptr; }
  virtual Tgis_Porost* Get_Porost() const { return nullptr; }
  virtual double GetPlocha() const { return 0; }
  virtual double GetVymera() const { return 0; }
  virtual void Set_Porost(Tgis_Porost*) {}
  virtual void SetPlocha(double) {}
  virtual void SetVymera(double) {}
  // The effective taxator: the highest assignment on the unit's path.
  virtual Tgis_Taxator* Get_Taxator() const { return OwnTaxator(); }
  virtual void Set_Taxator(Tgis_Taxator* taxator);
  virtual std::string GetTaxPro() const { return "?"; }
  virtual void SetTaxatorIfEmpty(Tgis_Taxator* taxator, const ElementClass* unitClass);

  // The measured area as the levels above add it: square metres throughout.
  virtual double PlochaSquareMetres() const { return GetPlocha(); }

  // The taxator holding this unit itself, nil when none.
  Tgis_Taxator* OwnTaxator() const;
  std::string GetTaxatorName() const;
  int32_t GetTaxatorPIN() const;

  // The containers' indexes forget this unit's key; called when it changes.
  void KeyChanged();
  // Grows the boxes of the units above (those without a geometry of their
  // own) to hold this unit's box, so that a descent pruned by boxes still
  // reaches it. Runs when a geometry joins the unit and when the unit joins
  // a collection; boxes only shrink at UpdateAll.
  void GrowUpperBoxes();

  // A geometry joining the unit (set, added, or linked by a loaded file).
  void SetNextElement(TElement* e) override;
  void SetNextGeometry(TGeometry* geometry) override;

 protected:
  void Destroying() override;

 public:
  // Numbers of the units above for the published properties: 0 without one.
  int32_t LHCNumber() const;
  int32_t LHCZaz() const;
  int32_t LSNumber() const;
  int32_t OddeleniNumber() const;
  // First characters of the names above (a blank without one).
  uint8_t DilecChar() const;
  uint8_t PorostChar() const;

 public:
  // Setters of derived attributes: the value is dropped.
  void IgnoreInt(int32_t) {}
  void IgnoreFloat(double) {}
  void IgnoreString(const std::string&) {}
};

// A unit holding its children in one Items collection.
class Tgis_ItemsForestUnit : public Tgis_ForestUnit {
  SULKA_CLASS(Tgis_ItemsForestUnit, Tgis_ForestUnit)
 public:
  Tgis_ItemsForestUnit() = default;

  virtual const ElementClass* ItemsClass() const { return nullptr; }
  virtual const ElementClass* ItemClass() const { return nullptr; }

  // The child collection, looked up once and remembered; nil when none.
  Tgis_ForestModelCollection* GetItems() const;
  // The old collection is freed; the new one becomes a child.
  void SetItems(Tgis_ForestModelCollection* items);
  bool GetNoItems() const;
  Tgis_ForestModelCollection* CreateItems();
  int ItemCount() const;
  Tgis_ForestUnit* NewNamedItem(std::string_view name);
  // Case ignored; the first match in order.
  Tgis_ForestUnit* FindNamedItem(std::string_view name) const;
  // Write-only: true recomputes the boxes of a unit without own geometry.
  void SetUpdateAll(bool update);

  double GetPlocha() const override;
  double GetVymera() const override;
  double PlochaSquareMetres() const override;
  void Set_Taxator(Tgis_Taxator* taxator) override;
  void SetTaxatorIfEmpty(Tgis_Taxator* taxator, const ElementClass* unitClass) override;
  // Drops the own assignments of every unit below.
  void ClearTaxatorsBelow();
  void SetElementToRemove(TElement* e) override;

 private:
  mutable CachedRef<Tgis_ForestModelCollection> items_;
};

// A unit identified by its number; its Name is the number.
class Tgis_CisloForestUnit : public Tgis_ItemsForestUnit {
  SULKA_CLASS(Tgis_CisloForestUnit, Tgis_ItemsForestUnit)
 public:
  Tgis_CisloForestUnit() = default;

  int32_t GetCislo() const { return cislo_; }
  void SetCislo(int32_t v);
  std::string GetName() const override;
  // A text that is no integer leaves the number as it was.
  void SetName(std::string_view name) override;
  bool IsNameStored() const override { return false; }

  Tgis_ForestUnit* NewItem(int32_t number);
  // Only numbered children count; nil without Items.
  Tgis_ForestUnit* FindItem(int32_t number) const;

 private:
  int32_t cislo_ = 0;
};

class Tgis_LHC : public Tgis_CisloForestUnit {
  SULKA_CLASS(Tgis_LHC, Tgis_CisloForestUnit)
 public:
  Tgis_LHC() = default;
  std::string Nazev;
  int32_t LHC_ZAZ = 0;
  const ElementClass* ItemsClass() const override;
  const ElementClass* ItemClass() const override;
};

class Tgis_LS : public Tgis_CisloForestUnit {
  SULKA_CLASS(Tgis_LS, Tgis_CisloForestUnit)
 public:
  Tgis_LS() = default;
  int32_t LS = 0;
  std::string LS_NAZ;
  std::string Nazev;  // also REV_NAZ
  Tgis_LHC* Get_LHC() const override;
  const ElementClass* ItemsClass() const override;
  const ElementClass* ItemClass() const override;
};

class Tgis_Oddeleni : public Tgis_CisloForestUnit {
  SULKA_CLASS(Tgis_Oddeleni, Tgis_CisloForestUnit)
 public:
  Tgis_Oddeleni() = default;
  Tgis_LHC* Get_LHC() const override;
  Tgis_LS* Get_LS() const override;
  std::string GetTaxPro() const override { return "ODD"; }
  const ElementClass* ItemsClass() const override;
  const ElementClass* ItemClass() const override;
};

class Tgis_Dilec : public Tgis_ItemsForestUnit {
  SULKA_CLASS(Tgis_Dilec, Tgis_ItemsForestUnit)
 public:
  Tgis_Dilec() = default;
  Tgis_LHC* Get_LHC() const override;
  Tgis_LS* Get_LS() const override;
  Tgis_Oddeleni* Get_Oddeleni() const override;
  Tgis_Taxator* Get_Taxator() const override;
  std::string GetTaxPro() const override;
  const ElementClass* ItemsClass() const override;
  const ElementClass* ItemClass() const override;
  uint8_t GetOwnChar() const;
};

class Tgis_Porost : public Tgis_ItemsForestUnit {
  SULKA_CLASS(Tgis_Porost, Tgis_ItemsForestUnit)
 public:
  Tgis_Porost() = default;
  Tgis_Dilec* Get_Dilec() const override;
  Tgis_LHC* Get_LHC() const override;
  Tgis_LS* Get_LS() const override;
  Tgis_Oddeleni* Get_Oddeleni() const override;
  double GetPlocha() const override;
  double GetVymera() const override;
  double PlochaSquareMetres() const override;
  Tgis_Taxator* Get_Taxator() const override;
  std::string GetTaxPro() const override;
  const ElementClass* ItemsClass() const override;
  const ElementClass* ItemClass() const override;

  uint8_t GetPorostChar() const;
  // Renames the stand to that one character.
  void SetPorostChar(int32_t c);

  // --- attributes ---
  uint8_t KVAL_P = 0;
  bool MultiKatastr = false;
  std::string KATS;
  std::string ZVL_STATUT;
  std::string KAT_Poznamka;

  Tgis_SkupinaParcel* GetSkupinaParcel() const;
  void SetSkupinaParcel(Tgis_SkupinaParcel* group);
  int32_t GetSK_PARC() const;
  int32_t GetKU_KOD() const;
  int32_t GetKATPAR_KOD() const;
  std::string GetVLASTNIK() const { return "0"; }
  std::string GetKAT() const;
  void SetKAT(const std::string& v);
  void SetNextKAT(const std::string& v);
  void SetNextZVL_STATUT(const std::string& v);
};

class Tgis_PorostniSkupina : public Tgis_ForestUnit {
  SULKA_CLASS(Tgis_PorostniSkupina, Tgis_ForestUnit)
 public:
  Tgis_PorostniSkupina() = default;

  int32_t GetGroup() const override { return 110; }
  // Own properties and record first, then the stand's of that name.
  std::string GetPropertyText(std::string_view name) const override;

  Tgis_Dilec* Get_Dilec() const override;
  Tgis_LHC* Get_LHC() const override;
  Tgis_LS* Get_LS() const override;
  Tgis_Oddeleni* Get_Oddeleni() const override;
  Tgis_Porost* Get_Porost() const override;
  double GetPlocha() const override;
  double GetVymera() const override;
  void Set_Porost(Tgis_Porost* stand) override;
  void SetVymera(double v) override { vymera_ = v; }
  Tgis_Taxator* Get_Taxator() const override;
  std::string GetTaxPro() const override;

  // --- the attribute accessors ---
  virtual uint8_t GetDilec() const { return DilecChar(); }
  virtual int32_t GetKATPAR_KOD() const;
  virtual int32_t GetKU_KOD() const;
  virtual int32_t GetKVAL_P() const;
  virtual int32_t GetLHC() const { return LHCNumber(); }
  virtual int32_t GetLS_Kod() const { return LSNumber(); }
  virtual int32_t GetOddeleni() const { return OddeleniNumber(); }
  virtual uint8_t GetPorost() const { return PorostChar(); }
  virtual int32_t GetSK_PARC() const;
  virtual std::string GetSkupina() const { return GetName(); }
  virtual std::string GetVLASTNIK() const;
  virtual void SetDilec(int32_t) {}
  virtual void SetKATPAR_KOD(int32_t) {}
  virtual void SetKU_KOD(int32_t) {}
  virtual void SetKVAL_P(int32_t v) { kvalP_ = static_cast<uint8_t>(v); }
  virtual void SetLHC(int32_t) {}
  virtual void SetLS_Kod(int32_t) {}
  virtual void SetOddeleni(int32_t) {}
  virtual void SetPorost(int32_t) {}
  virtual void SetSK_PARC(int32_t) {}
  virtual void SetSkupina(const std::string& v) { SetName(v); }
  virtual void SetVEK_ST(int32_t v) { VEK_ST = static_cast<uint8_t>(v); }
  virtual void SetVLASTNIK(const std::string&) {}

  uint8_t VEK_ST = 0;
  uint8_t LVS = 0;

  std::string GetPureSkupina() const;
  // The own link, else the stand's parcel group.
  Tgis_SkupinaParcel* GetSkupinaParcel() const;
  Tgis_SkupinaParcel* OwnSkupinaParcel() const;
  void SetSkupinaParcel(Tgis_SkupinaParcel* group);
  int32_t GetKU_KOD_() const;
  std::string GetKU_Nazev() const;
  std::string GetORP_Nazev() const;
  std::string GetKraj() const;
  std::string GetKraj_Nazev() const;
  int32_t GetORP() const;
  int32_t GetLV() const;
  int32_t GetLVc() const;
  Tgis_Majitel* GetMajitel() const;
  int32_t GetMAJ_DRUH() const;
  std::string GetMAJ_KOD() const;
  std::string GetMAJ_Name() const;
  std::string GetMAJ_Adresa() const;
  std::string GetKAT() const;
  void SetKAT(const std::string& v);
  std::string GetKATS() const;
  void SetKATS(const std::string& v);
  std::string GetZVL_STATUT() const;
  void SetZVL_STATUT(const std::string& v);
  std::string GetKAT_Poznamka() const;
  void SetKAT_Poznamka(const std::string& v);
  void SetNextKAT(const std::string& v);
  void SetNextZVL_STATUT(const std::string& v);
  bool GetSameKVAL_P() const;
  int32_t GetStoredKVAL_P() const { return kvalP_; }
  double GetStoredVymera() const { return vymera_; }

 private:
  Tgis_Katastr* AreaOfGroup() const;
  double vymera_ = 0;
  uint8_t kvalP_ = 0;
};

class Tgis_Etaz : public Tgis_ForestUnit {
  SULKA_CLASS(Tgis_Etaz, Tgis_ForestUnit)
 public:
  Tgis_Etaz() = default;
};

// The child collection of a unit; its name is fixed per class. It keeps an
// index of its children by number and by name.
class Tgis_ForestModelCollection : public TOwnerEntity {
  SULKA_CLASS(Tgis_ForestModelCollection, TOwnerEntity)
 public:
  Tgis_ForestModelCollection() = default;

  void SetName(std::string_view) override {}
  bool IsNameStored() const override { return false; }
  Tgis_ForestUnit* GetItem(int index) const;

  Tgis_ForestUnit* FindNumber(int32_t number);
  // Case ignored.
  Tgis_ForestUnit* FindName(std::string_view name);
  void KeyChanged() {
    numbers_.Stale();
    names_.Stale();
  }

  void SetNextElement(TElement* e) override;
  void InsertElement(int index, TElement* e) override;
  void PutElement(int index, TElement* e) override;
  void SetElementToRemove(TElement* e) override;
  void DeleteElement(int index) override;
  void FreeElement(TElement* e) override;

 protected:
  void ChildListChanged() override { KeyChanged(); }
  void Destroying() override;

 private:
  ChildIndex<int64_t, NumberHash> numbers_{&NumberKey};
  ChildIndex<std::string, ShortNameHash> names_{&NameKey};
  static bool NumberKey(TElement* e, int64_t& key);
  static bool NameKey(TElement* e, std::string& key);
};

#define SULKA_FOREST_COLLECTION(Cls, Fixed)                      \
  class Cls : public Tgis_ForestModelCollection {                \
    SULKA_CLASS(Cls, Tgis_ForestModelCollection)                 \
   public:                                                       \
    Cls() = default;                                             \
    std::string GetName() const override { return Fixed; }       \
  };

SULKA_FOREST_COLLECTION(Tgis_LSCollection, "LS")
SULKA_FOREST_COLLECTION(Tgis_OddeleniCollection, "Oddeleni")
SULKA_FOREST_COLLECTION(Tgis_DilecCollection, "Dilce")
SULKA_FOREST_COLLECTION(Tgis_PorostCollection, "Porosty")
SULKA_FOREST_COLLECTION(Tgis_PorostniSkupinaCollection, "Skupiny")
SULKA_FOREST_COLLECTION(Tgis_TezbaCollection, "TEZ")
SULKA_FOREST_COLLECTION(Tgis_UserCollection, "USER")

#undef SULKA_FOREST_COLLECTION

// The model: forest management units as children and a current unit per
// level (the cursor). Writing a level clears every level below it.
class Tgis_ForestModel : public TRectEntity {
  SULKA_CLASS(Tgis_ForestModel, TRectEntity)
 public:
  Tgis_ForestModel() = default;

  bool AutoCreate = false;

  Tgis_LHC* GetActualLHC() const { return actualLHC_.get(); }
  Tgis_LS* GetActualLS() const { return actualLS_.get(); }
  Tgis_Oddeleni* GetActualOddeleni() const { return actualOddeleni_.get(); }
  Tgis_Dilec* GetActualDilec() const { return actualDilec_.get(); }
  Tgis_Porost* GetActualPorost() const { return actualPorost_.get(); }
  Tgis_PorostniSkupina* GetActualSkupina() const { return actualSkupina_.get(); }
  void SetActualLHC(Tgis_LHC* u);
  void SetActualLS(Tgis_LS* u);
  void SetActualOddeleni(Tgis_Oddeleni* u);
  void SetActualDilec(Tgis_Dilec* u);
  void SetActualPorost(Tgis_Porost* u);
  void SetActualSkupina(Tgis_PorostniSkupina* u);

  int32_t GetLHC_Cislo() const;
  int32_t GetLS_Cislo() const;
  int32_t GetOddeleni_Cislo() const;
  std::string GetDilec_Name() const;
  std::string GetPorost_Name() const;
  std::string GetSkupina_Name() const;
  void SetLHC_Cislo(int32_t v);
  void SetLS_Cislo(int32_t v);
  void SetOddeleni_Cislo(int32_t v);
  void SetDilec_Name(const std::string& v);
  void SetPorost_Name(const std::string& v);
  void SetSkupina_Name(const std::string& v);
  void SetUpdateAll(bool);
  void SetSort(bool);

  Tgis_LHC* FindLHC(int32_t number);
  Tgis_LS* FindLS(int32_t number);
  Tgis_Oddeleni* FindOddeleni(int32_t number);
  Tgis_Dilec* FindDilec(std::string_view name);
  Tgis_Porost* FindPorost(std::string_view name);
  Tgis_PorostniSkupina* FindSkupina(std::string_view name);
  Tgis_LHC* FindOrCreateLHC(int32_t number);
  Tgis_LS* FindOrCreateLS(int32_t number);
  Tgis_Oddeleni* FindOrCreateOddeleni(int32_t number);
  Tgis_Dilec* FindOrCreateDilec(std::string_view name);
  Tgis_Porost* FindOrCreatePorost(std::string_view name);
  Tgis_PorostniSkupina* FindOrCreateSkupina(std::string_view name);
  Tgis_Porost* FindOrCreatePorostByPath(int32_t lhc, int32_t ls, int32_t oddeleni, std::string_view dilec,
                                        std::string_view porost);
  Tgis_PorostniSkupina* FindOrCreateSkupinaByPath(int32_t lhc, int32_t ls, int32_t oddeleni, std::string_view dilec,
                                                  std::string_view porost, std::string_view skupina);
  int32_t OddeleniCount();
  // The caller owns the result.
  TOwnerEntity* CollectOddeleni();

  void SetNextElement(TElement* e) override;
  void InsertElement(int index, TElement* e) override;
  void PutElement(int index, TElement* e) override;
  void SetElementToRemove(TElement* e) override;
  void DeleteElement(int index) override;
  void FreeAll() override;
  void KeyChanged() { units_.Stale(); }

 protected:
  void ChildListChanged() override { KeyChanged(); }

 private:
  Tgis_LHC* ScanLHC(int32_t number);
  void MakeFirstLHCCurrent();
  ChildIndex<int64_t, NumberHash> units_{&UnitNumber};
  static bool UnitNumber(TElement* e, int64_t& key);
  CachedRef<Tgis_LHC> actualLHC_;
  CachedRef<Tgis_LS> actualLS_;
  CachedRef<Tgis_Oddeleni> actualOddeleni_;
  CachedRef<Tgis_Dilec> actualDilec_;
  CachedRef<Tgis_Porost> actualPorost_;
  CachedRef<Tgis_PorostniSkupina> actualSkupina_;
};

// The comma-separated lists of category codes: v made the first item, and v
// appended unless it is an item already.
std::string ListPutFirst(const std::string& list, const std::string& v);
std::string ListAppend(const std::string& list, const std::string& v);

void RegisterForestUnitModule();

}  // namespace sulka
