#pragma once
// The data module of a Kev 97 source: the three connections ("DB_TX" the
// unit's data folder, "DB_PHS" the management-set folder "PHS" beside it,
// "DB_CIS" the code lists), one table component per table of the Kev 97
// description (schema.h) and the five views of NAVRH.DB, the parent links
// of the record tree and the proposal views restricted to the current
// storey. The program only reads Kev 97 data: the data folder's tables are
// opened read-only, and nothing but the land-table repairs ever writes
// there.
//
// Creating the module opens the source. The data folder comes from
// "gmr.ini" beside the program; unless "MANAGER" says "NE" the user is
// asked for it every time ("Vyhledej adresář dat kevu97."). Giving up the
// choice closes the source and raises EKevSourceClosed, quietly: the work
// that wanted the source ends, the program goes on, and nothing is written
// to "gmr.ini". A record
// or management-set table that cannot be opened ends the creation with the
// engine's error; a program code list that cannot be opened is told once
// and the source opens without it (codes then have no texts).

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forestdata/inventory/kev98/upgrade.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "tables/database.h"

namespace sulka {

class Dataset;
class Table;
class TKSekvenFind;

class TOvr {
 public:
  // Runs the opening steps. folderKnown: the folder "gmr.ini" names was
  // chosen by the user just now (the forest unit's own choice), so it is
  // not asked for a second time.
  explicit TOvr(bool folderKnown = false);
  ~TOvr();
  TOvr(const TOvr&) = delete;
  TOvr& operator=(const TOvr&) = delete;

  Database DB_zr;
  Database DB_ph;
  Database Db_cisel;

  // A component by name (case ignored); Component raises for an unknown one.
  Table* FindComponent(std::string_view name) const;
  Table& Component(std::string_view name) const;
  std::vector<std::string> ComponentNames() const;

  Table* Tb_LHC = nullptr;
  Table* TB_ODD = nullptr;
  Table* TB_DL = nullptr;
  Table* TB_Porost = nullptr;
  Table* TB_POR_POZN = nullptr;
  Table* TB_PREKRYV = nullptr;
  Table* TB_SK = nullptr;
  Table* TB_PS_POZN = nullptr;
  Table* Tb_BZL = nullptr;
  Table* Tb_jine = nullptr;
  Table* Tb_ost = nullptr;
  Table* TB_ETAZ = nullptr;
  Table* TB_DR = nullptr;
  Table* Tb_Poskoz = nullptr;
  Table* Tb_navrh1 = nullptr;  // every proposal row of the storey
  Table* TB_TEZOB = nullptr;   // regeneration felling (10)
  Table* TB_NAVRH = nullptr;   // thinning (11)
  Table* TB_Pror = nullptr;    // cleaning (12)
  Table* TB_ZAL = nullptr;     // afforestation (0 to 7)
  Table* TB_ID = nullptr;
  // KLIC.DB: declared, never opened.
  Table* Tb_klic = nullptr;

  // The finders over the thinning and the regeneration-felling view
  // (column N_Zkratka_Dreviny, from the top).
  TKSekvenFind* FindTezob() const { return finders_[0]; }
  TKSekvenFind* FindNavrh() const { return finders_[1]; }

  // The proposal-range operation: each kind view shows the current storey's
  // rows of its kinds, whatever their ID.
  void OmezNavrhyNaEtaz();
  std::string DejAdresarDat() const { return dataFolder_; }
  std::string DejAdresarPHS() const { return phsFolder_; }
  // The folder the code lists were taken from.
  std::string DejAdresarCiselniku() const { return codeFolder_; }
  // What the land-table repairs did when the source opened.
  const KevUpgradeResult& Opravy() const { return repairs_; }

 private:
  void Build();
  void Open(bool folderKnown);
  void OpenRecordTables();
  void CloseAll() noexcept;
  Table& Add(std::string_view name, std::string_view database, std::string_view file);

  KevComponents components_;
  TKSekvenFind* finders_[2] = {nullptr, nullptr};
  std::string dataFolder_, phsFolder_, codeFolder_;
  KevUpgradeResult repairs_;
};

// The folder the older installations kept their code lists in, looked for
// through the drive mapping before the program's own.
inline constexpr std::string_view kKev97CodeListFolder = "C:\\KDM\\CISELNIK";

}  // namespace sulka
