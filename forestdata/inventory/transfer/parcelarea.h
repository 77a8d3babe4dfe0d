#pragma once
// The parcel-area table of a forest unit: for every stand group, unstocked
// land, other land and other area of the unit's Kev 98 source, the cadastral
// parcels its map feature lies on, with the piece's area on each. The parcel
// pieces are those an overlay of the forest map with the parcel layer left
// under the feature (container "OverlayPAR"); the table is written as one
// workbook per district (organisation unit of level 2) into the "vypocty"
// folder of the source, with a sum row after each cadastral area.
//
// The caller runs the parcel overlay before provedVypoctySulka and its
// finishing script before ExportPlochovkaToExcel.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <string_view>

#include "core/tools/tool.h"
#include "forestdata/codelists/base/lesniprvek.h"

namespace sulka {

class TLesniCelek;
class TOddeleni;

// One row: an element's piece on one parcel. Only the first row of an
// element carries the element's area (in the field of its kind); every row
// of an element carries the same identity fields.
class TPlochovkaParcelySULKA : public TOwnerEntity {
  SULKA_CLASS(TPlochovkaParcelySULKA, TOwnerEntity)
 public:
  TPlochovkaParcelySULKA() = default;

  // The sort key: the district, cadastral area, compartment,
  // sub-compartment, stand and designation, each padded on the left with
  // "0" to 4, 9, 4, 1, 1 and 15 characters (a longer text stays whole).
  std::string GetOrgUrKatast() const;

  int32_t NOrgUr2 = 0;
  int32_t NKatastr = 0;
  std::string Nparcela;
  std::string NParPod;
  int32_t Ndruh_poz = 0;
  double Nvymera_PK_KN = 0;
  int32_t NOdd = 0;
  std::string NDil;
  std::string NPor;
  // The stand group's PSK without blanks, or the element's number.
  std::string NPSKBzlJpOst;
  // The stand's categories joined by "/"; stand-group rows only.
  std::string NKateg;
  double NporPuda = 0;
  std::string NBZL_POZN;
  double NBzlPuda = 0;
  double NJinpPuda = 0;
  std::string NJP_POZN;
  double NOstPuda = 0;
};

// The table. Its forest unit is its nearest owner of class TLesniCelek.
class TPlochovkaParcelySULKAmn : public TLesniMnozina {
  SULKA_CLASS(TPlochovkaParcelySULKAmn, TLesniMnozina)
 public:
  TPlochovkaParcelySULKAmn();

  // Appends the rows of every area element of the compartment, stand by
  // stand; nothing unless filling is allowed. Each element's feature is
  // looked up on the forest map under the unit code; its parcel pieces of
  // 0.0009 ha or more become its rows. The object model holds the map; nil
  // takes the running world's.
  void PridejOddeleni(TOddeleni& oddeleni, std::string_view lhcKod, TElement* objectModel = nullptr);

  TLesniCelek* GetLesniCelek();

  // The compartment being added (nil between compartments).
  TOddeleni* GetOddeleni() const { return oddeleni_; }
  bool PlnitPovoleno = false;

 private:
  TOddeleni* oddeleni_ = nullptr;
};

// Builds a new table for the unit from its Kev 98 source (opened in source
// mode, the folder from "DataNacist" of "gmr.ini") and the forest map, adds
// it to the unit, makes it the current table and shows "provedVypoctySulka
// hotovo" in the status control. The data module stays open with the unit.
// Failures of the source reach the caller. The object model holds the map;
// nil takes the running world's.
void provedVypoctySulka(TLesniCelek& unit, const std::function<void(std::string_view)>& status = {},
                        TElement* objectModel = nullptr);

// The table provedVypoctySulka built last; nil when there is none (or it
// was freed with its unit).
TPlochovkaParcelySULKAmn* CurrentPlochovka();

// Writes the current table as one workbook per district into the "vypocty"
// folder of the unit's source, each named by the district's name from the
// code list of level 2. A workbook that cannot be saved is told; the next
// district goes on. An older file is replaced only by a complete new one.
// The files written, in order.
std::vector<std::string> ExportPlochovkaToExcel();

// The district's name as one file-name component: every character that
// cannot stand in a file name ("/", "\", ":", "*", "?", """, "<", ">", "|"
// and control characters) becomes "_", blanks and dots at the ends go; a
// name left empty or of dots only becomes the district's code.
std::string PlochovkaFileName(std::string_view name, int32_t orgUr2);

// Scripts reach the two operations as tools: the first takes the unit in
// LesniCelek, the second needs nothing.
class TprovedVypoctySulka : public TTool {
  SULKA_CLASS(TprovedVypoctySulka, TTool)
 public:
  TprovedVypoctySulka() = default;
  void DoIt() override;
  TLesniCelek* GetLesniCelek() const;
  void SetLesniCelek(TLesniCelek* unit);

 private:
  ElementRef<TLesniCelek> unit_;
};

class TExportPlochovkaToExcel : public TTool {
  SULKA_CLASS(TExportPlochovkaToExcel, TTool)
 public:
  TExportPlochovkaToExcel() = default;
  void DoIt() override;
};

void RegisterParcelAreaModule();

}  // namespace sulka
