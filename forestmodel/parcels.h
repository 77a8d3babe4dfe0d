/*
 * Declares a tree searched from the top down: the model finds an area by number, the area finds a
 * group or parcel through its two collections, and a parcel finds its parts. Values also travel
 * upward, as parcels and parts have getters for the area, owner and group number that a group or
 * area holds. The model and the four collections each carry an index from an integer key to
 * children. That index has to be told of list and key changes, so changes must go through the
 * container overrides and KeyChanged. Four current-element references in the model mark a position
 * in the tree.
 */
#pragma once
// The cadastral parcel model: cadastral areas, parcel groups (the units of
// ownership the forest plan works with), parcels and their parts. No
// element keeps a pointer to its parent; parents are found by owner lookup
// through the collection classes. Parcel groups link the cadastre to the
// forest model through two link containers holding stands and stand groups.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "forestmodel/childindex.h"
#include "geometry/features.h"

namespace sulka {

// The classes refer to one another in a circle, so the names come first. Until a class is
// complete, inline bodies may only pass its pointer along or compare it with null, as
// GetIsKUMajitel does with Tgis_Majitel. Tgis_Katastr also has CachedRef members for collections
// defined further down, so CachedRef must accept incomplete types.
class Tgis_Majitel;
class Tgis_Katastr;
class Tgis_SkupinaParcel;
class Tgis_Parcela;
class Tgis_ParcelaCast;
class Tgis_SkupinyParcel;
class Tgis_KParcely;
class Tgis_Parcely;
class Tgis_ParCasti;
class TForest_ParcelConnectionEntity;
class TForest_ParcelDetailConnectionEntity;

// Common base of areas, groups, parcels and parts. It supplies the number, a name that is computed
// instead of stored, and the owner access that subclasses refine.
class Tgis_KatastralElement : public TPropertyGeometryElement {
  SULKA_CLASS(Tgis_KatastralElement, TPropertyGeometryElement)
 public:
  Tgis_KatastralElement() = default;

  int32_t Znacka = 0;
  int32_t Barva = 0;

  int32_t GetCislo() const { return cislo_; }
  // Use this for every number change. An index that found the element under its old number would
  // otherwise keep answering for that number and miss the new one.
  void SetCislo(int32_t v);
  std::string GetName() const override;
  // Assigning a name does nothing here, because GetName derives it. Areas and groups keep this
  // behaviour, while parcels and parts override it to take a name apart.
  void SetName(std::string_view) override {}
  bool IsNameStored() const override { return false; }
  bool GetMultiElement() const override { return true; }
  const ElementClass* GetMultiGeometryClass() const override;

  // Areas use these three as they stand. Groups and parcels override all three, but a part
  // overrides only GetMajitel, so SetMajitel on a part runs the base version and GetSameMajitel on
  // a part is always true.
  virtual Tgis_Majitel* GetMajitel() const;
  virtual void SetMajitel(Tgis_Majitel* owner);
  virtual bool GetSameMajitel() const { return true; }

  std::string GetVlastnik() const;
  int32_t GetMAJ_DRUH() const;
  std::string GetMAJ_KOD() const;
  std::string GetMAJ_Name() const;
  std::string GetMAJ_Adresa() const;
  // These two have the shape of setters but store nothing, so a value handed to them is lost.
  void IgnoreString(const std::string&) {}
  void IgnoreInt(int32_t) {}

  // The containers' indexes forget this element's key.
  void KeyChanged();

 protected:
  void Destroying() override;
  // The base answer: the owner holding this element itself.
  Tgis_Majitel* OwnMajitel() const;
  void MoveToMajitel(Tgis_Majitel* owner);

 private:
  // Private so that subclasses cannot write the number directly and bypass SetCislo.
  int32_t cislo_ = 0;
};

// A cadastral area, the level at which groups and parcels are looked up or created. It has its own
// descriptive fields, and the elements below expose similar ones through getters.
class Tgis_Katastr : public Tgis_KatastralElement {
  SULKA_CLASS(Tgis_Katastr, Tgis_KatastralElement)
 public:
  Tgis_Katastr() = default;

  // A public field in spite of the trailing underscore, which marks private members elsewhere in
  // this header. Tgis_ParcelaElement has both GetKU_KOD and GetKU_KOD_, so check the underscore
  // when choosing between them.
  int32_t KU_KOD_ = 0;
  std::string Nazev, ORP_Nazev, Kraj, Kraj_Nazev, Poznamka;
  int32_t ORP = 0;

  void SetSwapCislo(bool);
  Tgis_SkupinyParcel* GetSkupinyParcel() const;
  void SetSkupinyParcel(Tgis_SkupinyParcel* c);
  Tgis_KParcely* GetParcely() const;
  void SetParcely(Tgis_KParcely* c);
  void SetNextSkupinaParcel(TElement* e);
  void SetNextParcela(TElement* e);

  // A negative former-area code matches every parcel.
  Tgis_Parcela* FindParcela(int32_t parcis, int32_t parpod, int32_t kuPuv);
  // Takes the group as well, since a parcel created here may need one. The model's method of the
  // same name has no such parameter.
  Tgis_Parcela* FindOrCreateParcela(int32_t parcis, int32_t parpod, int32_t kuPuv, Tgis_SkupinaParcel* group);
  Tgis_SkupinaParcel* FindSkupinaParcel(int32_t number);
  Tgis_SkupinaParcel* FindOrCreateSkupinaParcel(int32_t number);
  Tgis_SkupinaParcel* FindSkupinaParcelByComment(std::string_view comment);
  Tgis_SkupinaParcel* FindOrCreateSkupinaParcelByComment(std::string_view comment);
  bool NoParcely() const;
  bool NoSkupinyParcel() const;

  void SetElementToRemove(TElement* e) override;

 private:
  // Mutable so that const getters can still refresh the cached collections.
  mutable CachedRef<Tgis_SkupinyParcel> groups_;
  mutable CachedRef<Tgis_KParcely> parcels_;
};

// Base of groups, parcels and parts. It holds the entered area figure and reads the cadastral
// area's data through GetKatastr, which each subclass must answer in its own way.
class Tgis_ParcelaElement : public Tgis_KatastralElement {
  SULKA_CLASS(Tgis_ParcelaElement, Tgis_KatastralElement)
 public:
  Tgis_ParcelaElement() = default;

  uint8_t KVAL_P = 0;
  int32_t KATPAR_KOD = 0;

  virtual double GetPlocha() const;
  virtual Tgis_Katastr* GetKatastr() const = 0;
  virtual int32_t GetSKUPAR_CIS() const = 0;
  // Does nothing unless overridden. Parcels and parts override it, but a group does not, so
  // assigning an area to a group this way has no effect.
  virtual void SetKatastr(Tgis_Katastr*) {}
  virtual std::string GetSKUPAR_Comment() const { return {}; }
  // Only a group stores the comment. On a parcel or part this empty body runs and the text is
  // dropped, although GetSKUPAR_Comment is overridden there.
  virtual void SetSKUPAR_Comment(const std::string&) {}
  virtual void SetSKUPAR_CIS(int32_t) = 0;
  virtual double GetVymera() const { return vymera_; }
  virtual bool GetMultiparcela() const { return false; }
  virtual double GetMultiVymera() const { return 0; }

  void SetVymera(double v) { vymera_ = v; }
  // Adds to the stored figure instead of replacing it: with 100 stored, passing 50 leaves 150, and
  // passing 50 again leaves 200. Use SetVymera when repeating the call must not change the result.
  void SetAddVymera(double v) { vymera_ = GetVymera() + v; }
  // Converts square metres to hectares, so 25000 becomes 2.5. The call is virtual, so a parcel
  // converts the result of its own GetPlocha.
  double GetPlocha_ha() const { return GetPlocha() / 10000.0; }
  int32_t GetKU_KOD() const;
  int32_t GetKU_KOD_() const;
  std::string GetKU_Nazev() const;
  std::string GetORP_Nazev() const;
  std::string GetKraj() const;
  std::string GetKraj_Nazev() const;
  std::string GetKU_Poznamka() const;
  int32_t GetORP() const;
  bool GetIsKUMajitel() const { return GetKUMajitel() != nullptr; }
  Tgis_Majitel* GetKUMajitel() const;

 private:
  double vymera_ = 0;
};

// A parcel group. It is the level that stores the SKUPAR number and comment, and it reaches
// parcels, parts, stands and stand groups through four separate containers.
class Tgis_SkupinaParcel : public Tgis_ParcelaElement {
  SULKA_CLASS(Tgis_SkupinaParcel, Tgis_ParcelaElement)
 public:
  Tgis_SkupinaParcel() = default;

  // A plain field, so writing it runs no code and notifies no container. The lookups by comment on
  // the area and the model search for this kind of text, so changing it changes which group they
  // can find.
  std::string Comment;

  Tgis_Majitel* GetMajitel() const override;
  void SetMajitel(Tgis_Majitel* owner) override;
  bool GetSameMajitel() const override;
  Tgis_Katastr* GetKatastr() const override;
  int32_t GetSKUPAR_CIS() const override { return GetCislo(); }
  std::string GetSKUPAR_Comment() const override { return Comment; }
  void SetSKUPAR_Comment(const std::string& v) override { Comment = v; }
  // For a group the SKUPAR number is its own number, so this renumbers the group itself and goes
  // through SetCislo.
  void SetSKUPAR_CIS(int32_t v) override { SetCislo(v); }

  Tgis_Parcely* GetParcely() const;
  void SetParcely(Tgis_Parcely* c);
  Tgis_ParCasti* GetParCasti() const;
  void SetParCasti(Tgis_ParCasti* c);
  TForest_ParcelConnectionEntity* GetPorosty() const;
  void SetPorosty(TForest_ParcelConnectionEntity* c);
  TForest_ParcelDetailConnectionEntity* GetSkupiny() const;
  void SetSkupiny(TForest_ParcelDetailConnectionEntity* c);
  void SetNextParcela(TElement* e);
  void SetNextParCast(TElement* e);
  void SetNextPorost(TElement* e);
  void SetNextSkupina(TElement* e);
  void SetDisconnect(bool disconnect);
  bool GetForestConnected() const;
  bool GetNoParcela() const;
  bool GetNoParcast() const;
  bool GetNoPorosty() const;
  bool GetNoSkupiny() const;
  int32_t GetLV() const;
  int32_t GetLVc() const;

  void RemoveParcela(TElement* e);
  void RemoveParCast(TElement* e);
  void RemovePorost(TElement* e);
  void RemoveSkupina(TElement* e);
  // The first element of ParCasti, else the first part of the first parcel.
  Tgis_ParcelaCast* FirstPart() const;

 private:
  // Declared without a body, so a call must be compiled where the definition is visible, or the
  // program will not link.
  template <class T> T* Child() const;
};

// A parcel, identified by its number, sub-number and former-area code. The first two form its
// index key and the third tells apart parcels that share that key.
class Tgis_Parcela : public Tgis_ParcelaElement {
  SULKA_CLASS(Tgis_Parcela, Tgis_ParcelaElement)
 public:
  Tgis_Parcela() = default;

  int32_t LV = 0;
  int32_t Kultura = 0;
  bool ParZar = false;
  bool PUPFL = false;
  bool PK = false;
  int32_t KATUZE_KOD_PUV = 0;

  int32_t GetPARPOD() const { return parpod_; }
  // The sub-number is half of the parcel's index key, so it has a setter and a private field,
  // unlike the plain public fields above.
  void SetPARPOD(int32_t v);
  int32_t GetPARCISAbs() const;
  std::string GetName() const override;
  // Splits at the first "/" into number and sub-number.
  void SetName(std::string_view name) override;
  int32_t GetPAR_SKU_KN() const;
  void SetPAR_SKU_KN(int32_t v);
  // The text is worked out from the flag on each call, "ANO" for true and "NE" for false, so the
  // two cannot disagree.
  std::string GetParZar_Text() const { return ParZar ? "ANO" : "NE"; }
  void SetParZar_Text(const std::string& v);
  std::string GetPUPFL_Text() const { return PUPFL ? "ANO" : "NE"; }
  void SetPUPFL_Text(const std::string& v);
  Tgis_SkupinaParcel* GetSkupinaParcel() const;
  void SetSkupinaParcel(Tgis_SkupinaParcel* group);

  Tgis_Majitel* GetMajitel() const override;
  void SetMajitel(Tgis_Majitel* owner) override;
  bool GetSameMajitel() const override;
  double GetPlocha() const override;
  Tgis_Katastr* GetKatastr() const override;
  int32_t GetSKUPAR_CIS() const override;
  void SetKatastr(Tgis_Katastr* area) override;
  std::string GetSKUPAR_Comment() const override;
  // Ignored, because the number belongs to the group. To change what GetSKUPAR_CIS reports, move
  // the parcel with SetSkupinaParcel or renumber the group.
  void SetSKUPAR_CIS(int32_t) override {}
  // True from two parts upward; a parcel with one part or none counts as undivided.
  bool GetMultiparcela() const override { return PartCount() > 1; }
  double GetMultiVymera() const override;

  int PartCount() const;
  Tgis_ParcelaCast* NewParCast();
  Tgis_ParcelaCast* FindParCastAt(double x, double y);
  Tgis_ParcelaCast* FindParCastPK(int32_t pkcis, int32_t pkpod, bool gp, bool checkGP);
  Tgis_ParcelaCast* FindParCastPKDil(int32_t pkcis, int32_t pkpod, int32_t pkDil, bool gp, bool checkGP);
  Tgis_ParcelaCast* FindParCastByPKDil(int32_t pkDil, bool gp, bool checkGP);
  // The FindNext forms take the criteria of the matching Find forms plus an element to continue
  // after, because several parts can carry the same numbers. Keep the criteria unchanged from call
  // to call when walking through the matches.
  Tgis_ParcelaCast* FindNextParCastPK(TElement* after, int32_t pkcis, int32_t pkpod, bool gp, bool checkGP);
  Tgis_ParcelaCast* FindNextParCastPKDil(TElement* after, int32_t pkcis, int32_t pkpod, int32_t pkDil, bool gp,
                                         bool checkGP);
  Tgis_ParcelaCast* FindNextParCastByPKDil(TElement* after, int32_t pkDil, bool gp, bool checkGP);

 private:
  int32_t parpod_ = 0;
};

// A part of a parcel. It has fields of its own and also accessors for parcel-level values, and it
// may be linked to a group other than its parcel's.
class Tgis_ParcelaCast : public Tgis_ParcelaElement {
  SULKA_CLASS(Tgis_ParcelaCast, Tgis_ParcelaElement)
 public:
  Tgis_ParcelaCast() = default;

  // The part's own value, distinct from GetLV. The same holds for KulturaC beside GetKultura and
  // PUPFLc beside GetPUPFL: this class has no LV, Kultura or PUPFL field, whereas Tgis_Parcela
  // stores all three.
  int32_t LVC = 0;
  bool ParZar = false;
  int32_t PKPOD = 0;
  int32_t PKCIS = 0;
  int32_t SuperID = 0;
  bool PUPFLc = false;
  int32_t PK_Dil = 0;
  bool GP = false;
  std::string Zmena, Poznamka;
  int32_t KulturaC = 0;
  bool NEP = false;

  Tgis_Parcela* GetParcela() const;
  void SetParcela(Tgis_Parcela* parcel);
  int32_t GetPARCIS() const;
  void SetPARCIS(int32_t v);
  int32_t GetPARPOD() const;
  void SetPARPOD(int32_t v);
  int32_t GetLV() const;
  void SetLV(int32_t v);
  int32_t GetKultura() const;
  void SetKultura(int32_t v);
  bool GetPUPFL() const;
  void SetPUPFL(bool v);
  std::string GetPUPFL_Text() const;
  void SetPUPFL_Text(const std::string& v);
  int32_t GetPARCISAbs() const;
  int32_t GetKATUZE_KOD_PUV() const;
  double GetPAR_Vymera() const;
  void SetPAR_Vymera(double v);
  // Derived from PKCIS, not stored: 57 gives true, while 0 and negative numbers give false.
  // Writing PKCIS therefore changes this answer and GetPK_Text at once.
  bool GetPK() const { return PKCIS > 0; }
  void SetPK(bool v);
  std::string GetPK_Text() const { return GetPK() ? "ANO" : "NE"; }
  int32_t GetPAR_SKU_KN() const;
  void SetPAR_SKU_KN(int32_t v);
  std::string GetParZar_Text() const { return ParZar ? "ANO" : "NE"; }
  void SetParZar_Text(const std::string& v);
  std::string GetPUPFLc_Text() const { return PUPFLc ? "ANO" : "NE"; }
  void SetPUPFLc_Text(const std::string& v);
  std::string GetGP_Text() const { return GP ? "ANO" : "NE"; }
  void SetGP_Text(const std::string& v);
  std::string GetNEP_TEXT() const { return NEP ? "ANO" : "NE"; }
  void SetNEP_TEXT(const std::string& v);
  std::string GetParName() const;
  std::string GetParNameAbs() const;
  std::string GetParNameAbsDTTO() const;
  std::string GetPKName() const;
  void SetPKName(const std::string& v);
  std::string GetPKNameDtto() const;
  int32_t GetPARCAST() const;
  // The own group link, else the parcel's group.
  Tgis_SkupinaParcel* GetSkupinaParcel() const;
  // Leaves out the fallback to the parcel. A null here together with a group from GetSkupinaParcel
  // means that the part takes its group from the parcel.
  Tgis_SkupinaParcel* OwnSkupinaParcel() const;
  void SetSkupinaParcel(Tgis_SkupinaParcel* group);

  std::string GetName() const override;
  void SetName(std::string_view name) override;
  Tgis_Majitel* GetMajitel() const override;
  Tgis_Katastr* GetKatastr() const override;
  int32_t GetSKUPAR_CIS() const override;
  void SetKatastr(Tgis_Katastr* area) override;
  std::string GetSKUPAR_Comment() const override;
  // Ignored as on a parcel; SetSkupinaParcel is the way to give a part another group.
  void SetSKUPAR_CIS(int32_t) override {}
  bool GetMultiparcela() const override;
  double GetMultiVymera() const override;
};

// The collections of areas and groups; their names are fixed.
#define SULKA_PARCEL_COLLECTION(Cls, Fixed)                \
  class Cls : public TAreaCollection {                     \
    SULKA_CLASS(Cls, TAreaCollection)                      \
   public:                                                 \
    Cls() = default;                                       \
    std::string GetName() const override { return Fixed; } \
    void SetName(std::string_view) override {}             \
    bool IsNameStored() const override { return false; }   \
    SULKA_INDEXED_CONTAINER                                \
  };

// What a container with a child index overrides to keep it in step.
#define SULKA_INDEXED_CONTAINER                           \
 public:                                                  \
  void SetNextElement(TElement* e) override;              \
  void InsertElement(int index, TElement* e) override;    \
  void PutElement(int index, TElement* e) override;       \
  void SetElementToRemove(TElement* e) override;          \
  void DeleteElement(int index) override;                 \
  void FreeElement(TElement* e) override;                 \
  void KeyChanged();                                      \
                                                          \
 protected:                                               \
  void ChildListChanged() override { KeyChanged(); }      \
  void Destroying() override;                             \
                                                          \
 private:                                                 \
  static bool IndexKey(TElement* e, int64_t& key);        \
  ChildIndex<int64_t, NumberHash> index_{&IndexKey};                  \
                                                          \
 public:                                                  \
  /* The children with the key, in order. */              \
  const std::vector<TElement*>& FindByKey(int64_t key) {  \
    return index_.FindAll(*this, key);                    \
  }

// The collection macro mentions SULKA_INDEXED_CONTAINER above that macro's definition. This works
// because the name is expanded only here, so both definitions must stay above this line. Each
// class gets its own index and its own static IndexKey, which decides the key its children are
// filed under.
SULKA_PARCEL_COLLECTION(Tgis_SkupinyParcel, "Skupiny parcel")
SULKA_PARCEL_COLLECTION(Tgis_KParcely, "PARCELY K")
SULKA_PARCEL_COLLECTION(Tgis_Parcely, "Parcely")
SULKA_PARCEL_COLLECTION(Tgis_ParCasti, "Parcely_Cast")

// The key of a parcel in the index of its area's parcels.
inline int64_t ParcelKey(int32_t parcis, int32_t parpod) {
  // Puts the number in the upper 32 bits and the sub-number in the lower 32, so 125/3 becomes 125
  // * 4294967296 + 3 = 536870912003. The casts to uint32_t matter for negative values: a
  // sub-number of -1 would otherwise be sign-extended and overwrite the upper half. The
  // former-area code is not part of the key, so one key can yield several parcels and the caller
  // must compare that code itself.
  return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(parcis)) << 32 |
                              static_cast<uint32_t>(parpod));
}

// Link containers derive from TOwnerEntity and get no child index, so they offer no FindByKey.
// Their names are fixed, and assigned names are dropped.
#define SULKA_LINK_CONTAINER(Cls, Fixed)                   \
  class Cls : public TOwnerEntity {                        \
    SULKA_CLASS(Cls, TOwnerEntity)                         \
   public:                                                 \
    Cls() = default;                                       \
    std::string GetName() const override { return Fixed; } \
    void SetName(std::string_view) override {}             \
    bool IsNameStored() const override { return false; }   \
  };

SULKA_LINK_CONTAINER(TForest_ParcelConnectionEntity, "SKP_Porosty")
SULKA_LINK_CONTAINER(TForest_ParcelDetailConnectionEntity, "SKP_Skupiny")

#undef SULKA_LINK_CONTAINER
#undef SULKA_PARCEL_COLLECTION

class Tgis_ParcelModel : public TRectEntity {
  // The root of the parcel tree. Beyond holding the areas, it offers lookups that need no area
  // argument and properties that address the current elements by number or text.
  SULKA_CLASS(Tgis_ParcelModel, TRectEntity)
 public:
  Tgis_ParcelModel() = default;

  bool FullTest = false;
  int32_t Version = 0;
  bool AutoCreate = false;

  // These four return the reference as it stands, without searching or creating anything, so
  // callers must be prepared for null.
  Tgis_Katastr* GetActualKatastr() const { return actualKatastr_.get(); }
  Tgis_SkupinaParcel* GetActualSkupinaParcel() const { return actualSkupina_.get(); }
  Tgis_Parcela* GetActualParcela() const { return actualParcela_.get(); }
  Tgis_ParcelaCast* GetActualParCast() const { return actualParCast_.get(); }
  void SetActualKatastr(Tgis_Katastr* e);
  void SetActualSkupinaParcel(Tgis_SkupinaParcel* e);
  void SetActualParcela(Tgis_Parcela* e);
  void SetActualParCast(Tgis_ParcelaCast* e);

  int32_t GetKatastr_Cislo() const;
  void SetKatastr_Cislo(int32_t v);
  int32_t GetSkupinaParcel_Cislo() const;
  void SetSkupinaParcel_Cislo(int32_t v);
  std::string GetSkupinaParcel_Comment() const;
  void SetSkupinaParcel_Comment(const std::string& v);
  std::string GetParcela_CisloPodlomeni() const;
  void SetParcela_CisloPodlomeni(const std::string& v);
  std::string GetParCastPK_CisloPodlomeni() const;
  void SetParCastPK_CisloPodlomeni(const std::string& v);
  void SetUpdateAll(bool);
  void SetSort(bool);
  void SetDisconnect(bool disconnect);

  Tgis_Katastr* FindKatastr(int32_t number);
  Tgis_Katastr* FindOrCreateKatastr(int32_t number);
  Tgis_SkupinaParcel* FindSkupinaParcel(int32_t number);
  Tgis_SkupinaParcel* FindOrCreateSkupinaParcel(int32_t number);
  Tgis_SkupinaParcel* FindSkupinaParcelByComment(std::string_view comment);
  Tgis_SkupinaParcel* FindOrCreateSkupinaParcelByComment(std::string_view comment);
  // Takes the three values that ParseParcelNumber produces. "125/3" gives 125, 3 and -1, and the
  // negative code matches 125/3 from any former area, while "125/3\612" asks for code 612 only.
  Tgis_Parcela* FindParcela(int32_t parcis, int32_t parpod, int32_t kuPuv);
  Tgis_Parcela* FindOrCreateParcela(int32_t parcis, int32_t parpod, int32_t kuPuv);
  Tgis_ParcelaCast* NewParCast();
  Tgis_ParcelaCast* FindParCastPK(int32_t pkcis, int32_t pkpod, bool gp, bool checkGP);
  Tgis_ParcelaCast* FindParCastPKDil(int32_t pkcis, int32_t pkpod, int32_t pkDil, bool gp, bool checkGP);
  Tgis_ParcelaCast* FindParCastByPKDil(int32_t pkDil, bool gp, bool checkGP);

  void FreeAll() override;
  // Added directly because the model derives from TRectEntity and not through the collection
  // macro. The macro switches access levels and ends in public, so the private label below is
  // needed to hide the references. It also declares Destroying and ChildListChanged, which must
  // not be declared again in this class.
  SULKA_INDEXED_CONTAINER

 private:
  CachedRef<Tgis_Katastr> actualKatastr_;
  CachedRef<Tgis_SkupinaParcel> actualSkupina_;
  CachedRef<Tgis_Parcela> actualParcela_;
  CachedRef<Tgis_ParcelaCast> actualParCast_;
};

// "125/3\612": parcel number, sub-number (0 when missing) and former-area
// code (-1 when missing); a piece that is no integer keeps its default.
void ParseParcelNumber(std::string_view text, int32_t& parcis, int32_t& parpod, int32_t& kuPuv);

void RegisterParcelModule();

}  // namespace sulka
