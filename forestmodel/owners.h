#pragma once
// Owners of land and the owner list. An owner holds the cadastral features
// it owns as its children. Its number is a text whose first character is
// the kind of owner and whose rest is the owner's code, unless the owner
// carries fixed values of both (FixMaj).

#include <cstdint>
#include <string>
#include <string_view>

#include "forestmodel/childindex.h"

namespace sulka {

class Tgis_Majitel : public TOwnerEntity {
  SULKA_CLASS(Tgis_Majitel, TOwnerEntity)
 public:
  Tgis_Majitel() = default;

  std::string Jmeno, Prijmeni, Adresa, Comment;
  bool SwapJmeno = false;
  bool FullNameToName = false;
  bool AdresaToName = false;
  bool FixMaj = false;
  std::string Cislo;

  const std::string& GetCislo() const { return Cislo; }
  void SetCislo(const std::string& v);
  std::string GetFullName() const;
  int32_t GetMAJ_DRUH() const;
  void SetMAJ_DRUH(int32_t v) { majDruh_ = v; }
  std::string GetMAJ_KOD() const;
  void SetMAJ_KOD(const std::string& v) { majKod_ = v; }
  int32_t GetStoredMAJ_DRUH() const { return majDruh_; }
  const std::string& GetStoredMAJ_KOD() const { return majKod_; }

  std::string GetName() const override;
  void SetName(std::string_view) override {}
  bool IsNameStored() const override { return false; }

 protected:
  void Destroying() override;

 private:
  int32_t majDruh_ = 0;
  std::string majKod_;
};

class Tgis_Majitele : public TOwnerEntity {
  SULKA_CLASS(Tgis_Majitele, TOwnerEntity)
 public:
  Tgis_Majitele() = default;

  Tgis_Majitel* GetActualMajitel() const { return actual_.get(); }
  void SetActualMajitel(Tgis_Majitel* m) { actual_.set(m); }
  // Exact, case kept; the result (or nil) becomes the current owner.
  Tgis_Majitel* FindMajitel(std::string_view cislo);
  Tgis_Majitel* FindOrCreateMajitel(std::string_view cislo);
  // The owner of this list standing for one of another list.
  Tgis_Majitel* AddMajitelCopy(Tgis_Majitel* other);
  void SetFindMajitelCislo(const std::string& v) { FindMajitel(v); }
  void SetSortByCislo(bool sort);

  void SetNextElement(TElement* e) override;
  void InsertElement(int index, TElement* e) override;
  void PutElement(int index, TElement* e) override;
  void SetElementToRemove(TElement* e) override;
  void DeleteElement(int index) override;
  void FreeElement(TElement* e) override;
  void KeyChanged() { index_.Stale(); }

 protected:
  void ChildListChanged() override { KeyChanged(); }

 private:
  static bool Key(TElement* e, std::string& key);
  ChildIndex<std::string, ShortNameHash> index_{&Key};
  CachedRef<Tgis_Majitel> actual_;
};

void RegisterOwnerModule();

}  // namespace sulka
