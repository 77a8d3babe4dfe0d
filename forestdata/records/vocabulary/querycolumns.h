#pragma once
// Query columns: which property of which record class a query or export
// takes, under which condition, whether it is exported, and the kind and
// text length of its value; and the named set of such columns. Plain data,
// created by class name from object files and command scripts and filled
// through their published properties.

#include <cstdint>
#include <string>

#include "forestdata/codelists/base/lesniprvek.h"

namespace sulka {

class TKolonkaDotazu : public TObecnyLesniPrvek {
  SULKA_CLASS(TKolonkaDotazu, TObecnyLesniPrvek)
 public:
  TKolonkaDotazu() = default;

  const std::string& GetExportovat() const { return exportovat_; }
  // "ANO" when the trimmed, upper-cased value begins with A; else "NE".
  void SetExportovat(const std::string& value);
  // The name of the stored kind; empty for a code outside the names.
  std::string GetTypeKind_nazev() const;
  // Only one of the names, letter for letter, changes the kind.
  void SetTypeKind_nazev(const std::string& name);
  uint8_t GetTypeKind() const { return typeKind_; }
  void SetTypeKind(uint8_t code) { typeKind_ = code; }

  std::string Kolonka;
  std::string Objekt;
  std::string Podminka;
  int32_t DelkaFtString = 0;

 private:
  std::string exportovat_;
  uint8_t typeKind_ = 0;
};

class TKolonkaDotazuMN : public TLesniMnozina {
  SULKA_CLASS(TKolonkaDotazuMN, TLesniMnozina)
 public:
  TKolonkaDotazuMN();

  std::string Nazev;
  std::string OdkudPochazi;
};

// The names of the value kinds, by code 0 to 17.
inline constexpr int kQueryValueKinds = 18;
const char* QueryValueKindName(int code);

// Registers both classes (the vocabulary module does at its start).
void RegisterQueryColumnClasses();

}  // namespace sulka
