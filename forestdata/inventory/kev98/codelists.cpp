#include "forestdata/inventory/kev98/codelists.h"

#include <string>
#include <string_view>
#include <utility>

#include "core/base/strutil.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "platform/ui.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {
namespace {

// The holder's table and the data module's component that stands for it.
const std::pair<CodeTable, std::string_view> kCodeTables[] = {
    {CodeTable::Tb_PorPO, "Tb_PorPO"},       {CodeTable::Tb_PorPP, "Tb_PorPP"},
    {CodeTable::Tb_PorPR, "Tb_PorPR"},       {CodeTable::Tb_PorNPP, "Tb_PorNPP"},
    {CodeTable::Tb_PorNPR, "Tb_PorNPR"},     {CodeTable::Tb_PorSCHU, "Tb_PorSCHU"},
    {CodeTable::Tb_PorEVL, "Tb_PorEVL"},     {CodeTable::Tb_PorNP, "Tb_PorNP"},
    {CodeTable::Tb_PorCHKO, "Tb_PorCHKO"},   {CodeTable::Tb_PorKtg, "TB_PorKtg"},
    {CodeTable::Tb_PorZvl, "Tb_PorZvl"},     {CodeTable::Tb_HS, "TB_HS"},
    {CodeTable::Tb_LT, "Tb_LT"},             {CodeTable::Tb_SLT, "Tb_SLT"},
    {CodeTable::Tb_Ktg, "Tb_kategorie"},     {CodeTable::Tb_PorKtg1, "TB_porKTG1"},
    {CodeTable::tb_PLT_LT, "Tb_PLT_LT"},     {CodeTable::Tb_PorZvlSt, "Tb_porZvlSt"},
    {CodeTable::tb_nal, "Tb_Nal"},           {CodeTable::tb_tvar, "Tb_tvar"},
    {CodeTable::tb_HZ, "TB_HZ"},             {CodeTable::tb_ZJZ, "TB_ZJZ"},
    {CodeTable::tb_ZVL_Stat, "Tb_Zvl_Stat"}, {CodeTable::tb_Druh_vla, "Tb_DRUH_VLA"},
    {CodeTable::Tb_PaOh, "Tb_paoh"},         {CodeTable::tb_LeOb98, "Tb_leob98"},
    {CodeTable::tb_LeOb99, "Tb_leob99"},     {CodeTable::tb_sdr_por, "Tb_sdr_por"},
    {CodeTable::tb_Druh_poz, "Tb_druh_poz"}, {CodeTable::tb_Pot_vla, "Tb_pot_vla"},
    {CodeTable::tb_TeTy1, "Tb_tety1"},       {CodeTable::tb_LDU, "TB_LDU"},
    {CodeTable::tb_Kval_P, "Tb_kval_p"},     {CodeTable::tb_Duv_tezb, "Tb_duv_tezb"},
    {CodeTable::tb_Druh_Zal, "Tb_druh_zal"}, {CodeTable::tb_Dan, "Tb_dan"},
    {CodeTable::tb_Majetky, "TB_Majetky"},   {CodeTable::tb_Katastry, "TB_KATAStry"},
    {CodeTable::tb_OLH, "TB_OLH"},           {CodeTable::tb_genKl, "TB_GenKL"},
    {CodeTable::tb_imise98, "tb_imise98"},   {CodeTable::tb_imise99, "TB_Imise99"},
    {CodeTable::Tb_puvod, "Tb_Puvod"},       {CodeTable::tb_posk, "TB_POSK"},
    {CodeTable::tb_DrevCis, "Tb_DrevCis"},   {CodeTable::Tb_OrgUr1, "TB_OrgUr1"},
    {CodeTable::Tb_OrgUr2, "TB_OrgUr2"},     {CodeTable::Tb_OrgUr3, "Tb_OrgUr3"},
    {CodeTable::TB_Mel_Drev, "TB_MEL_DREV"}, {CodeTable::TB_Cis_Bezl, "Tb_CIS_BEZL"},
    {CodeTable::TB_Cis_Jine, "TB_Cis_Jine"}, {CodeTable::TB_Zp_TEZBY, "Tb_ZP_TEZBY"},
    {CodeTable::TB_ODVOZ_TEZ, "Tb_ODVOZ_TEZ"}, {CodeTable::Tb_RustTab, "Tb_RustTab"},
};

std::string Text(Table& t, std::string_view column) { return TrimSpaces(t.FieldByName(column).AsString()); }

// Opens a management-set table of the module for one load and leaves it as
// it was found.
class OpenedForLoad {
 public:
  explicit OpenedForLoad(Table& t) : t_(t), wasActive_(t.Active()) {
    if (!wasActive_) t_.Open();
  }
  ~OpenedForLoad() {
    if (!wasActive_) t_.Close();
  }
  OpenedForLoad(const OpenedForLoad&) = delete;
  OpenedForLoad& operator=(const OpenedForLoad&) = delete;

 private:
  Table& t_;
  bool wasActive_;
};

TObecnyLesniPrvek* NewRow(TLesniMnozina& set, const std::string& name) {
  set.SetNovyPrvekVzdy(name);
  return dynamic_cast<TObecnyLesniPrvek*>(set.GetAktualniPrvek());
}

void Put(TObecnyLesniPrvek* row, std::string_view prop, const std::string& value) {
  if (row) SetPropTextByName(row, prop, value);
}

void LoadOrgLevel(TLesniMnozina& set, Table& t) {
  OpenedForLoad open(t);
  for (t.First(); !t.Eof(); t.Next()) {
    const std::string kod = Text(t, "KOD"), popis = Text(t, "POPIS");
    TObecnyLesniPrvek* row = NewRow(set, kod + " - " + popis);
    Put(row, "Kod", kod);
    Put(row, "Popis", popis);
  }
}

}  // namespace

void InitFromOvr98(tciselnik& ciselnik, TOvr98& dm) {
  for (const auto& [table, component] : kCodeTables)
    if (Table* t = dm.FindComponent(component)) ciselnik.SetTable(table, t);
}

void NactiCiselniky_DB98(TCiselFenra& fenra, TOvr98& dm) {
  if (TLesniMnozina* olh = static_cast<TLesniMnozina*>(fenra.OLHMN.get()); olh && olh->GetPocetPrvku() == 0) {
    Table& t = dm.Component("TB_OLH");
    OpenedForLoad open(t);
    for (t.First(); !t.Eof(); t.Next()) {
      const std::string kod = Text(t, "KOD");
      TObecnyLesniPrvek* row = NewRow(*olh, kod);
      Put(row, "KOD", kod);
      Put(row, "JMENO", Text(t, "POPIS"));
      if (t.FindField("CIS_LIC")) Put(row, "CIS_LIC", Text(t, "CIS_LIC"));
      else if (t.FindField("OLH_LIC")) Put(row, "CIS_LIC", Text(t, "OLH_LIC"));
    }
  }
  if (TLesniMnozina* hs = static_cast<TLesniMnozina*>(fenra.CisHsMN.get()); hs && hs->GetPocetPrvku() == 0) {
    Table& t = dm.Component("TB_HS");
    OpenedForLoad open(t);
    const bool dto = t.FindField("SEST_DTO") != nullptr;
    for (t.First(); !t.Eof(); t.Next()) {
      const std::string cislo = Text(t, "Cislo_HS");
      TObecnyLesniPrvek* row = NewRow(*hs, cislo);
      Put(row, "CISLO_HS", cislo);
      Put(row, "NAZEV_HS", Text(t, "NAZEV_HS"));
      Put(row, "OBMYTI", Text(t, "OBMYTI"));
      Put(row, "OBN_DOBA", Text(t, "OBN_DOBA"));
      Put(row, "MZD", Text(t, "POD_MEL_DR"));
      Put(row, "ODVOZ_TEZ", Text(t, "ODVOZ_TEZ"));
      if (dto) Put(row, "JdeDoSestavDTO", Text(t, "SEST_DTO"));
    }
  }
  if (TLesniMnozina* schu = static_cast<TLesniMnozina*>(fenra.CisSCHUMN.get())) {
    const std::string folder = dm.DejAdresarPHS();
    if (KevTableExists(folder, "CisSCHU.db")) {
      Table t;
      t.SetDatabaseName(folder);
      t.SetTableName("CisSCHU.db");
      t.ReadOnly = true;
      t.Open();
      for (t.First(); !t.Eof(); t.Next()) {
        const std::string kod = std::to_string(t.FieldByName("SCHU_KOD").AsInteger());
        const std::string nazev = Text(t, "SCHU_NAZEV");
        TObecnyLesniPrvek* row = NewRow(*schu, kod + " - " + nazev);
        Put(row, "SCHU_KOD", kod);
        Put(row, "SCHU_NAZEV", nazev);
        Put(row, "SCHU_SML", Text(t, "SCHU_SML"));
        Put(row, "SCHU_POPIS", Text(t, "SCHU_POPIS"));
      }
    }
    bool hasZero = false;
    for (TElement* e : schu->Children())
      if (GetPropTextByName(e, "SCHU_KOD") == "0") hasZero = true;
    if (!hasZero) {
      TObecnyLesniPrvek* row = NewRow(*schu, "0 - Není SCHU");
      Put(row, "SCHU_KOD", "0");
      Put(row, "SCHU_NAZEV", "Není SCHU");
      Put(row, "SCHU_SML", "Není");
      Put(row, "SCHU_POPIS", "Plocha není součástí žádného smluvně chráněného území");
    }
  }
  if (auto* o1 = static_cast<TLesniMnozina*>(fenra.OrgUr1MN.get())) LoadOrgLevel(*o1, dm.Component("TB_OrgUr1"));
  if (auto* o2 = static_cast<TLesniMnozina*>(fenra.OrgUr2MN.get())) LoadOrgLevel(*o2, dm.Component("TB_OrgUr2"));
  if (auto* o3 = static_cast<TLesniMnozina*>(fenra.OrgUr3MN.get());
      o3 && KevTableExists(dm.DejAdresarPHS(), "ORGUR3.DB")) {
    try {
      LoadOrgLevel(*o3, dm.Component("Tb_OrgUr3"));
    } catch (const std::exception&) {
      // The third organisation level is an addition of later data; older
      // sources without a readable table simply have two levels.
    }
  }
}

}  // namespace sulka
