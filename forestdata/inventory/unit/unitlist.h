#pragma once
// The list of forest management units: for each unit the folders of its
// plan data, map, rasters, contour lines and auxiliary data and the
// switches its map is shown with; raster folders with their colour and
// layer; named rectangles of map folders. Plain data: scripts and the
// object-file loader create them by class name.

#include <cstdint>
#include <string>
#include <string_view>

#include "forestdata/codelists/base/lesniprvek.h"

namespace sulka {

class TLesniStringListElement;
class TRectEntity;
struct EnumType;

// The three-state print choice of the list's entries.
enum TAnoNeRozhodniSeSam : uint8_t { Ano, Ne, RozhodniSeSam };
const EnumType& TAnoNeRozhodniSeSamType();

class TpolozkaSeznamuCelku : public TObecnyLesniPrvek {
  SULKA_CLASS(TpolozkaSeznamuCelku, TObecnyLesniPrvek)
 public:
  TpolozkaSeznamuCelku() = default;

  int32_t GetLHC_KOD_nebo_P0110_KOD_SC() const { return LHC_KOD_P0110_SC != 0 ? LHC_KOD_P0110_SC : LHC_KOD_Sc; }
  // "zelená", "žlutá", "šedá", "bílá"; "neznam" for any other colour.
  std::string GetColorStr_SC() const;
  // White, then the named colour when it is one of the four.
  void SetColorStr_SC(const std::string& name);
  std::string GetVychDo40Str_SC() const;
  void SetVychDo40Str_SC(const std::string& text);
  std::string GetRamcSmerStr_SC() const;
  void SetRamcSmerStr_SC(const std::string& text);
  std::string GetAdresaNeniSoucastiJmenaStr_SC() const;
  void SetAdresaNeniSoucastiJmenaStr_SC(const std::string& text);

  int32_t LHC_KOD_Sc = 0;
  int32_t LHC_KOD_ID_Sc = 0;
  int32_t LHC_KOD_P0110_SC = 0;
  std::string LHC_NAZ_Sc, LHP_OD_Sc, LHP_DO_Sc, TypDatLHP_St_SC, TypMapyLHP_St_SC;
  std::string adresarObecnychDat_Sc, AdresarMapy_SC, AdresarRastru_SC, AdresarVrstevnic_SC;
  std::string AdresarPomDat_SC, AdresarSpolecnychPomDat_SC;
  bool ZobrazovatRastry_SC = false, ZobrazovatRastryNahore_SC = false, ZobrazovatVrstevnice_SC = false;
  bool NacitatMapuCelLHC_SC = false, NacitatVrstevnice_SC = false, SouvisleZobrazeni_SC = false;
  bool NasobneRastry_SC = false, Osnovy_SC = false, LHEvidence_SC = false, Viditelny = false;
  int32_t VirtualScale_SC = 0;
  uint8_t VychDo40_SC = Ano, RamcSmern_SC = Ano, AdresaNeniSoucastiJmena_SC = Ano;
  std::string Odkornene_SC1;
  // A window colour: red in the low byte, then green, then blue.
  int32_t Barva = 0;
};

class TpolozkaSeznamuCelkuMN : public TLesniMnozina {
  SULKA_CLASS(TpolozkaSeznamuCelkuMN, TLesniMnozina)
 public:
  TpolozkaSeznamuCelkuMN();
  // The values of a section of "gmr.ini" beside the program, read once.
  TLesniStringListElement* GetNacitaneFormaty();
  TLesniStringListElement* GetProhledavaneDisky();

  std::string AdresarPomDatu;
  bool MistoRozhodnutiDokumenty = false;
  std::string TriditLHC;
  std::string AdresaMojeMapSQL;

 private:
  ElementRef<TLesniStringListElement> formaty_, disky_;
};

class TAdresarRastru : public TObecnyLesniPrvek {
  SULKA_CLASS(TAdresarRastru, TObecnyLesniPrvek)
 public:
  TAdresarRastru() = default;
  // A stored colour gets "$" in front (kept so) when it lacks one.
  std::string GetBarvaRastru();
  void SetBarvaRastru(const std::string& v) { barva_ = v; }

  std::string adresarRastru;
  std::string VrstvaRastru;

 private:
  std::string barva_;
};

class TAdresarRastruMN : public TLesniMnozina {
  SULKA_CLASS(TAdresarRastruMN, TLesniMnozina)
 public:
  TAdresarRastruMN();
};

class TObdelniky : public TObecnyLesniPrvek {
  SULKA_CLASS(TObdelniky, TObecnyLesniPrvek)
 public:
  TObdelniky() = default;
  // The kept rectangle, else the first child rectangle, else a new child.
  TRectEntity* GetRecEnti();
  void SetRecEnti(TRectEntity* r);

  std::string AdresarMapy1;

 private:
  ElementRef<TRectEntity> rect_;
};

class TObdelnikyMN : public TLesniMnozina {
  SULKA_CLASS(TObdelnikyMN, TLesniMnozina)
 public:
  TObdelnikyMN();
};

void RegisterUnitListModule();

}  // namespace sulka
