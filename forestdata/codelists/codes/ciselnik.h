#pragma once
// The code-list holder of a forest unit: one table per code list, most of
// them opened on first use from the code-list folder beside the program,
// some put in by the inventory loaders, and the code lists offered to the
// object model as browsable rows (TDatabaseClass). With it the code-text
// look-up behind every code-name property of the records.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/element.h"
#include "forestdata/codelists/codes/databaseclass.h"

namespace sulka {

class Dataset;
class Table;

// The tables of the holder: first those opened from the code-list folder,
// then those only the loaders put in.
enum class CodeTable : uint8_t {
  Tb_LT, Tb_SLT, Tb_Ktg, Tb_PaOh, tb_nal, tb_tvar, tb_HZ, tb_ZJZ, tb_ZVL_Stat, tb_ZVL_StatZkr, tb_Druh_vla,
  tb_LeOb98, tb_LeOb99, tb_Podob, tb_sdr_por, tb_Druh_poz, tb_Biotop, tb_Pot_vla, tb_TeTy1, tb_PLT, tb_EVL,
  tb_ZONA, tb_PO, tb_CHKO, tb_NP, tb_NPP, tb_NPR, tb_PP, tb_PR, tb_LVS, tb_Gen_PUV, tb_TypManag, tb_TechTyp,
  tb_LDU, tb_ORP, tb_KU6a, tb_KU6b, Tb9_6Win, tbObce6, tb_Kval_P, tb_Duv_tezb, Tb_RustTab, tb_Druh_Zal, tb_Dan,
  tb_genKl, tb_imise98, tb_imise99, Tb_puvod, tb_posk, tb_DrevCis, TB_Cis_Bezl, TB_Cis_Jine, TB_Cis_Ost,
  TB_Zp_TEZBY, TB_ODVOZ_TEZ,
  // Put in by the loaders only.
  Tb_PorPO, Tb_PorPR, Tb_PorPP, Tb_PorNPP, Tb_PorNPR, Tb_PorEVL, Tb_PorSCHU, Tb_PorNP, Tb_PorCHKO, Tb_PorZvl,
  Tb_PorKtg, tb_PLT_LT, Tb_PorZvlSt, Tb_PorKtg1, tb_Majetky, tb_Katastry, tb_OLH, Tb_HS, Tb_OrgUr1, Tb_OrgUr2,
  Tb_OrgUr3, TB_Mel_Drev,
  Count
};
inline constexpr int kCodeTableCount = static_cast<int>(CodeTable::Count);
inline constexpr int kLazyCodeTableCount = static_cast<int>(CodeTable::Tb_PorPO);

enum class CodeClass : uint8_t {
  Tb_LTClass, Tb_SLTClass, Tb_KTGClass, Tb_NalClass, Tb_TvarClass, Tb_HZClass, Tb_ZJZClass, Tb_ZVL_StatClass,
  Tb_ZVL_StatZkrClass, Tb_Druh_vlaClass, Tb_PaOhClass, Tb_LeOb98Class, Tb_LeOb99Class, Tb_PodobClass,
  Tb_Sdr_porClass, Tb_Druh_pozClass, Tb_BiotopClass, Tb_Pot_vlaClass, Tb_TetyClass, Tb_TypManagClass,
  Tb_LDUClass, Tb_Kval_PClass, Tb_Duv_tezbClass, Tb_Druh_zalClass, Tb_DanClass, Tb_KatastryClass, Tb_OLHClass,
  Tb_GenKLClass, Tb_Imise98Class, Tb_Imise99Class, Tb_PuvodClass, Tb_PoskClass, Tb_OrgUr1Class, Tb_OrgUr2Class,
  Tb_OrgUr3Class, TB_Cis_BezlClass, TB_Cis_JineClass, TB_Cis_OstClass, TB_Zp_TEZBYClass, TB_ODVOZ_TEZClass,
  Tb_HSClass, Tb_PorKtgClass, Tb_MAjetkyClass, Tb_DrevCisClass, Tb_Mel_DrevClass, Tb_RustTabClass,
  Count
};
inline constexpr int kCodeClassCount = static_cast<int>(CodeClass::Count);

// The property name of a table or class, and the file a lazily opened table
// reads (empty for the loaders' tables).
std::string_view CodeTableName(CodeTable t);
std::string_view CodeTableFile(CodeTable t);
std::string_view CodeClassName(CodeClass c);

class tciselnik : public TOwnerEntity {
  SULKA_CLASS(tciselnik, TOwnerEntity)
 public:
  tciselnik() = default;

  // A table put in by a loader is answered as it is. Otherwise a code-list
  // table opens its file on the first read; a file that is missing or
  // cannot be opened leaves nil, and it is not tried again.
  Table* GetTable(CodeTable t);
  // The loader's table (not owned); replaces whatever the property held.
  void SetTable(CodeTable t, Table* table);
  // Created on the first read from the source table's names as they stand
  // (a code-list table not read yet: its file in the code-list folder).
  TDatabaseClass* GetClass(CodeClass c);

  template <int I> TDatabaseClass* GetClassAt() { return GetClass(static_cast<CodeClass>(I)); }

 protected:
  void Destroying() override;

 private:
  std::array<Table*, kCodeTableCount> tables_{};
  std::array<bool, kLazyCodeTableCount> tried_{};
  std::vector<std::unique_ptr<Table>> opened_;
  std::array<ElementRef<TDatabaseClass>, kCodeClassCount> classes_{};
};

// The text of column resultField in the first row whose keyField text equals
// the key (without exact: letter case ignored, Czech letters included).
// Instead of failing it answers a marked text: "*zz1*" + key without a table,
// "*zz2*" + key when the key is not there, a step mark + "*zz3*" + key when
// the search fails ("i2" for a missing result column). Opening the table
// may raise. The dataset's rows, range and position are left as they were.
void LookupCodeText(Dataset* table, std::string_view keyField, std::string_view key, std::string_view resultField,
                    bool exact, std::string& text);
std::string LookupCodeText(Dataset* table, std::string_view keyField, std::string_view key,
                           std::string_view resultField, bool exact = false);
// Whether a row's field equals the value; resultIfEmpty for an empty value;
// false for a missing table. Leaves the dataset's position as it was.
bool IsCodeInTable(Dataset* table, std::string_view field, std::string_view value, bool exact, bool resultIfEmpty);
// "32A" gives 321, "32" gives 320: the first two characters as a number
// times ten, plus the letter's place in the alphabet for a third character.
int32_t KategorieToInt(std::string_view code);

void RegisterCiselnikModule();

}  // namespace sulka
