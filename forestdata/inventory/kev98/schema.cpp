#include "forestdata/inventory/kev98/schema.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "core/base/text.h"

namespace sulka {

namespace {

// --- Building the description ------------------------------------------------------------

KevColumn Col(std::string name, KevType type, int width = 0) {
  KevColumn c;
  c.Name = std::move(name);
  c.Type = type;
  c.Width = width;
  return c;
}
KevColumn A(std::string name, int width) { return Col(std::move(name), KevType::Alpha, width); }
KevColumn N(std::string name) { return Col(std::move(name), KevType::Number); }
KevColumn ShortColumn(std::string name) { return Col(std::move(name), KevType::Short); }
KevColumn I(std::string name) { return Col(std::move(name), KevType::Long); }
KevColumn D(std::string name) { return Col(std::move(name), KevType::Date); }
// Columns whose physical type the program does not fix: it stores whole
// numbers, short texts and reals in them.
KevColumn IntColumn(std::string name) { return I(std::move(name)); }
KevColumn Text(std::string name, int width = 20) { return A(std::move(name), width); }
KevColumn Real(std::string name) { return N(std::move(name)); }

// With a colour column named after it ("_br" appended, or the given name).
KevColumn Coloured(KevColumn c, std::string colour = {}) {
  c.Colour = colour.empty() ? c.Name + "_br" : std::move(colour);
  return c;
}
KevColumn Old(KevColumn c, int oldWidth) {
  c.OldWidth = oldWidth;
  return c;
}
KevColumn Storey(KevColumn c, KevStoreyLayout layout) {
  c.Storey = layout;
  return c;
}
KevColumn Req(KevColumn c) {
  c.Required = true;
  return c;
}
KevColumn Since(KevColumn c, KevSince since) {
  c.Since = since;
  return c;
}

class TableBuilder {
 public:
  TableBuilder(std::string file, KevDatabase db, std::string component) {
    t_.File = std::move(file);
    t_.Database = db;
    t_.Component = std::move(component);
  }
  // A record table of the data folder: VAZBA (or the given link column)
  // and ID first, keyed on both.
  TableBuilder& Record(std::string parent, std::string identity, std::string link = "VAZBA") {
    t_.Parent = std::move(parent);
    t_.IdentityName = std::move(identity);
    t_.LinkColumn = link;
    t_.PrimaryKey = {link, "ID"};
    Add(N(link));
    Add(N("ID"));
    return *this;
  }
  TableBuilder& Key(std::vector<std::string> key) {
    t_.PrimaryKey = std::move(key);
    return *this;
  }
  TableBuilder& Add(KevColumn c) {
    const std::string colour = c.Colour;
    KevColumn copy = c;
    t_.Columns.push_back(std::move(copy));
    if (!colour.empty()) {
      KevColumn br = I(colour);
      br.ColourOf = c.Name;
      br.Since = c.Since;
      br.Edition = c.Edition;
      br.Storey = c.Storey;
      t_.Columns.push_back(std::move(br));
    }
    return *this;
  }
  TableBuilder& Add(std::initializer_list<KevColumn> cs) {
    for (const KevColumn& c : cs) Add(c);
    return *this;
  }
  TableBuilder& Unfixed() {
    t_.ColumnsFixed = false;
    return *this;
  }
  TableBuilder& CreatedWhenMissing(std::string name) {
    t_.CreatedWhenMissing = true;
    t_.CreationName = std::move(name);
    return *this;
  }
  KevTable Build() { return std::move(t_); }

 private:
  KevTable t_;
};

// A code list: a code and its text.
KevTable CodeList(std::string file, std::string component, KevColumn code, int textWidth) {
  TableBuilder b(std::move(file), KevDatabase::CodeLists, std::move(component));
  const std::string key = code.Name;
  b.Add(std::move(code)).Add(A("POPIS", textWidth)).Key({key});
  return b.Build();
}

KevTable Unfixed(std::string file, KevDatabase db, std::string component) {
  return TableBuilder(std::move(file), db, std::move(component)).Unfixed().Build();
}

// The stand list of one nature-protection category.
KevTable ProtectionList(std::string file, std::string component, std::string code, std::string zone) {
  TableBuilder b(file, KevDatabase::Phs, std::move(component));
  b.Add({I("ODDELENI"), A("DILEC", 1), A("POROST", 1), A("PSKBzlJP", 12), I("ID"), N(std::move(code))});
  if (!zone.empty()) b.Add(I(std::move(zone)));
  b.Add({A("NAZEV", 30), A("TEXT", 50)});
  b.Key({"ODDELENI", "DILEC", "POROST", "PSKBzlJP", "ID"});
  b.CreatedWhenMissing(file);
  return b.Build();
}

// Stands with a special status or a category.
KevTable StandList(std::string file, std::string component, KevColumn code) {
  TableBuilder b(file, KevDatabase::Phs, std::move(component));
  b.Add({I("ODDELENI"), A("DILEC", 1), A("POROST", 1), I("ID"), std::move(code), A("TEXT", 50)});
  b.Key({"ODDELENI", "DILEC", "POROST", "ID"});
  b.CreatedWhenMissing(file);
  return b.Build();
}

// --- The columns the upgrades add -----------------------------------------------------------

KevColumn Up(KevColumn c, KevEdition edition = KevEdition::Any) {
  c.Since = KevSince::Upgrade;
  c.Edition = edition;
  return c;
}

std::vector<KevColumn> UpList(std::initializer_list<KevColumn> cs, KevEdition edition = KevEdition::Any) {
  std::vector<KevColumn> out;
  for (const KevColumn& c : cs) out.push_back(Up(c, edition));
  return out;
}

// The site and nature-protection columns, data columns first and their
// colour columns after, as the older program added them.
std::vector<KevColumn> ProtectionColumns(bool withPlt) {
  std::vector<KevColumn> out;
  if (withPlt) out.push_back(A("PLT", 5));
  for (KevColumn c : {A("EVL_KOD", 25), I("PO_KOD"), I("CHKO_KOD"), I("CHKO_Z_KOD"), I("NP_KOD"), I("NP_Z_KOD"),
                      A("NPP_KOD", 25), A("NPR_KOD", 25), I("PP_KOD"), I("PR_KOD"), I("SCHU_KOD")})
    out.push_back(c);
  const size_t data = out.size();
  for (size_t i = 0; i < data; ++i) {
    KevColumn br = I(out[i].Name + "_BR");
    br.ColourOf = out[i].Name;
    out[i].Colour = br.Name;
    out.push_back(br);
  }
  for (KevColumn& c : out) c = Up(c);
  return out;
}

// Data columns and their colour columns as one added group.
std::vector<KevColumn> WithColour(std::initializer_list<std::pair<KevColumn, std::string>> cs,
                                  KevEdition edition = KevEdition::Any) {
  std::vector<KevColumn> out;
  for (const auto& [c, colour] : cs) {
    KevColumn data = Up(c, edition);
    if (!colour.empty()) data.Colour = colour;
    out.push_back(data);
    if (!colour.empty()) {
      KevColumn br = Up(I(colour), edition);
      br.ColourOf = c.Name;
      out.push_back(br);
    }
  }
  return out;
}

KevUpgradeStep Step(std::string table, std::string tested, std::vector<KevColumn> adds,
                    KevUpgradeFailure onFailure = KevUpgradeFailure::Fatal, KevEdition edition = KevEdition::Any) {
  KevUpgradeStep s;
  s.Table = std::move(table);
  s.Tested = std::move(tested);
  s.Adds = std::move(adds);
  for (KevColumn& c : s.Adds) c.Edition = edition;
  s.OnFailure = onFailure;
  s.Edition = edition;
  return s;
}

KevUpgradeStep Widen(std::string table, std::string column, int width) {
  KevUpgradeStep s;
  s.Table = std::move(table);
  s.Tested = std::move(column);
  s.WidenTo = width;
  return s;
}

const char* const kEtazOpenFailed = "Nemohu otevřít tabulku ETAZ.DB. Chyba na ";
const char* const kEtazColumnFailed = "Nemohu otevřít tabulku ETAZ.DB chyba ";

std::vector<KevUpgradeStep> BuildSteps() {
  using F = KevUpgradeFailure;
  using E = KevEdition;
  std::vector<KevUpgradeStep> s;
  // The management-set folder.
  s.push_back(Step("KATASTRY.DB", "ORP", UpList({I("ORP")}), F::Ignore));
  s.push_back(Step("TAB_HS.DB", "ODVOZ_TEZ", UpList({A("ODVOZ_TEZ", 1)}), F::Fatal));
  s.push_back(Step("TAB_HS.DB", "SEST_DTO", UpList({A("SEST_DTO", 2)}), F::Ignore));
  // The data folder, in the order the older program ran them.
  s.push_back(Step("PS.DB", "CISLO_TEL", UpList({A("CISLO_TEL", 80)}), F::Ignore));
  s.push_back(Step("PS.DB", "TXTNEPIS", UpList({A("TXTNEPIS", 255)})));
  s.push_back(Step("PS.DB", "TXTNEPIS_br", UpList({I("TXTNEPIS_br")})));
  s.push_back(Step("PS.DB", "PocCasti", UpList({I("PocCasti")})));
  s.push_back(Step("PS.DB", "MNG_REZIM", WithColour({{A("MNG_REZIM", 4), "MNG_REZIM_br"}}), F::Fatal, E::NationalPark));
  {
    KevUpgradeStep procHs = Step("ETAZ.DB", "PROC_HS", WithColour({{I("PROC_HS"), "PROC_HS_br"}}), F::Stop);
    procHs.FailureMessage = kEtazOpenFailed;
    s.push_back(procHs);
  }
  s.push_back(Step("ETAZ.DB", "TBH_P", UpList({N("TBH_P")})));
  s.push_back(Step("ETAZ.DB", "TBH_P_br", UpList({I("TBH_P_br")})));
  s.push_back(Step("ETAZ.DB", "ProcentoTBH", UpList({I("ProcentoTBH")})));
  s.push_back(Step("ETAZ.DB", "ProcentoTBH_br", UpList({I("ProcentoTBH_br")})));
  for (KevUpgradeStep st : {Step("ETAZ.DB", "KVAL_HS", WithColour({{I("KVAL_HS"), "KVAL_HS_BR"}}), F::Stop),
                            Step("ETAZ.DB", "EtVedle", WithColour({{A("EtVedle", 1), "EtVedle_BR"}}), F::Stop)}) {
    st.FailureMessage = kEtazColumnFailed;
    s.push_back(st);
  }
  s.push_back(Step("PS.DB", "TYPMANAG", UpList({A("TYPMANAG", 12)}), F::Fatal, E::CeskeSvycarsko));
  {
    KevUpgradeStep strVrs = Step("ETAZ.DB", "STR_VRS", UpList({A("STR_VRS", 3)}), F::Fatal, E::NationalPark);
    strVrs.CopyFrom = "EKOL_HOD";
    s.push_back(strVrs);
  }
  s.push_back(Step("POROST.DB", "ZONACE", UpList({A("ZONACE", 3), I("CISLO_ZONY")}), F::Fatal, E::NationalPark));
  s.push_back(Step("DREVINA.DB", "GEN_PUVOD",
                   UpList({I("GEN_PUVOD"), A("GEN_PUVOD_OBLAST", 10), I("RS_KLON"), I("GEN_PUVOD_br"),
                           I("GEN_PUVOD_OBLAST_br"), I("RS_KLON_br")})));
  s.push_back(Step("LHC.DB", "KU_DATUM", UpList({I("LHC_KOD_ID"), D("KU_DATUM"), I("LHC_IND_TV"), I("LHC_IND_TO")})));
  s.push_back(Step("POROST.DB", "LES_PODOBL", WithColour({{A("LES_PODOBL", 4), "LES_PODOBL_br"}})));
  s.push_back(Step("ZvlSt.DB", "IZVL_STAT", UpList({I("IZVL_STAT")}), F::Ignore));
  s.push_back(Step("BEZLESI.DB", "CISLO_TEL", UpList({A("CISLO_TEL", 80)})));
  s.push_back(Step("BEZLESI.DB", "Vyuziti", UpList({A("Vyuziti", 2)})));
  s.push_back(Step("BEZLESI.DB", "INV_CIS", WithColour({{A("INV_CIS", 6), "INV_CIS_br"}})));
  s.push_back(Widen("BEZLESI.DB", "BZL_VYUZ", 70));
  s.push_back(Step("BEZLESI.DB", "MNG_REZIM", WithColour({{A("MNG_REZIM", 4), "MNG_REZIM_br"}}), F::Fatal, E::NationalPark));
  {
    KevUpgradeStep v = Step("JINE_POZ.DB", "Vyuziti", UpList({A("Vyuziti", 2)}), F::Ignore);
    v.Notice = "V tabulce jiné vyplňte kolonku Vyuziti.Použijte program Vovuva.";
    s.push_back(v);
    KevUpgradeStep k = Step("JINE_POZ.DB", "Kategorie", UpList({A("Kategorie", 14)}));
    k.Notice = "V tabulce jiné vyplňte kolonku Kategorie. Použijte program Vovuva.";
    s.push_back(k);
  }
  s.push_back(Step("JINE_POZ.DB", "CISLO_TEL", UpList({A("CISLO_TEL", 80)})));
  s.push_back(Step("JINE_POZ.DB", "INV_CIS", WithColour({{A("INV_CIS", 6), "INV_CIS_br"}})));
  s.push_back(Widen("JINE_POZ.DB", "JP_VYUZ", 70));
  s.push_back(Step("JINE_POZ.DB", "MNG_REZIM", WithColour({{A("MNG_REZIM", 4), "MNG_REZIM_br"}}), F::Fatal, E::NationalPark));
  s.push_back(Step("OST_POZ.DB", "CISLO_TEL", UpList({A("CISLO_TEL", 80)})));
  s.push_back(Step("OST_POZ.DB", "Vyuziti", UpList({A("Vyuziti", 2)})));
  s.push_back(Step("OST_POZ.DB", "INV_CIS", WithColour({{A("INV_CIS", 6), "INV_CIS_br"}})));
  s.push_back(Widen("OST_POZ.DB", "OST_VYUZ", 70));
  // Site and nature-protection columns.
  const auto lvs = [] { return WithColour({{I("LVS"), "LVS_BR"}}); };
  s.push_back(Step("PS.DB", "LVS", lvs()));
  s.push_back(Step("PS.DB", "PLT", ProtectionColumns(true)));
  s.push_back(Step("BEZLESI.DB", "LVS", lvs()));
  s.push_back(Step("BEZLESI.DB", "PLT", ProtectionColumns(true)));
  s.push_back(Step("BEZLESI.DB", "LT", WithColour({{A("LT", 5), "LT_BR"}})));
  s.push_back(Step("BEZLESI.DB", "SLT", WithColour({{A("SLT", 3), "SLT_BR"}})));
  s.push_back(Step("JINE_POZ.DB", "LVS", lvs()));
  s.push_back(Step("JINE_POZ.DB", "EVL_KOD", ProtectionColumns(false)));
  s.push_back(Step("JINE_POZ.DB", "LT", WithColour({{A("LT", 5), "LT_BR"}})));
  s.push_back(Step("OST_POZ.DB", "EVL_KOD", ProtectionColumns(false)));
  return s;
}

// --- The tables ----------------------------------------------------------------------------

std::vector<KevTable> BuildTables() {
  using DB = KevDatabase;
  using L = KevStoreyLayout;
  std::vector<KevTable> t;

  // The record tree of the data folder.
  {
    TableBuilder b("LHC.DB", DB::Data, "TB_LHC");
    b.Add(N("ID")).Key({"ID"});
    b.Add({N("LHC_KOD"), A("LHC_NAZ", 40), Text("LHP_OD", 10), Text("LHP_DO", 10), Text("LHP_Z_OD", 10),
           Text("LHP_Z_DO", 10), Text("LHP_TAX", 40), Text("LHP_Z_TAX", 40), Text("LHP_LIC", 20), Text("LHP_Z_LIC", 20),
           Text("Puv_Dat", 20), IntColumn("ETAT"), IntColumn("ETAT_TO"), IntColumn("ETAT_TV"), IntColumn("ETAT_TVYB"), IntColumn("TEZ_PROC"),
           IntColumn("NOR_PAS"), IntColumn("LHC_PN_PRO"), IntColumn("LHC_IND"), IntColumn("LHC_MAX"), IntColumn("LHP_NEZDAR"), Real("MVYCH_DO40")});
    b.Add(Since(A("LHO", 1), KevSince::Writer));
    t.push_back(b.Build());
  }
  {
    TableBuilder b("ODDELENI.DB", DB::Data, "TB_ODD");
    b.Record("LHC.DB", "ODDELENI").Add(Coloured(ShortColumn("ODD")));
    t.push_back(b.Build());
  }
  {
    TableBuilder b("DILEC.DB", DB::Data, "TB_DL");
    b.Record("ODDELENI.DB", "DILEC").Add(Coloured(A("DIL", 1)));
    t.push_back(b.Build());
  }
  {
    TableBuilder b("POROST.DB", DB::Data, "TB_Porost");
    b.Record("DILEC.DB", "POROST");
    b.Add({Coloured(A("POR", 1)), Coloured(ShortColumn("KATEGORIE")), Coloured(A("PAS_OHR", 1)), Coloured(A("LES_OBL", 3)), Coloured(N("KAT_SPEC")),
           Coloured(N("ZVL_STATUS"), "ZVL_STATUT_BR"), Coloured(N("MAJ_KOD")), Coloured(N("MAJ_DRUH")), Coloured(A("Ktg_str", 4), "KTG_STR_br"),
           Coloured(N("ORG_UROVEN1")), Coloured(N("ORG_UROVEN2")), Coloured(IntColumn("ORG_UROVEN3")), Coloured(A("SDR_POR", 1)), Coloured(N("DRUH_POZ")),
           Coloured(A("OLH", 3))});
    t.push_back(b.Build());
  }
  {
    TableBuilder b("POR_POZN.DB", DB::Data, "TB_POR_POZN");
    b.Record("POROST.DB", "POR_POZN").Add(Coloured(A("POZNAMKA", 255)));
    t.push_back(b.Build());
  }
  {
    TableBuilder b("PREKRYV.DB", DB::Data, "TB_PREKRYV1");
    b.Record("POROST.DB", "PREKRYV").Add(Coloured(A("Ktg_str", 4)));
    t.push_back(b.Build());
  }
  {
    TableBuilder b("ZvlSt.DB", DB::Data, "Tb_ZvlSt");
    b.Record("POROST.DB", "ZVL_STATUT").Add(Coloured(A("ZVL_STATUT", 4), "ZVL_STATUT_BR")).CreatedWhenMissing("ZvlSt.DB");
    t.push_back(b.Build());
  }
  {
    TableBuilder b("PS.DB", DB::Data, "TB_SK");
    b.Record("POROST.DB", "PS");
    b.Add({Coloured(A("PSK", 12)), N("MAJ_KOD"), Coloured(I("KU_KOD")), Coloured(I("LES_URAD")), Coloured(A("LT", 3)), Coloured(A("SLT", 2)),
           Coloured(ShortColumn("PRIB_VZD")), Coloured(A("HOSP_TVAR", 1)), Coloured(ShortColumn("TER_TYP")), Coloured(A("Terenni_skupina", 1)), Coloured(N("Uzivatel")),
           N("OLH"), Coloured(N("HOSP_ZP")), Coloured(N("PSK_P")), Coloured(N("PSK_P0")), Coloured(N("PSK_V")), Coloured(N("KVAL_P")),
           Coloured(N("POT_VLAST")), Coloured(A("SKUPPARC", 8)), Coloured(A("DAN", 1)), Coloured(IntColumn("CIL_HS")), Coloured(Text("StareOzn")),
           IntColumn("Rok_Sum"), Text("BIOTOP"), Text("BotanLok"), Text("FACE"), Text("PRIORITNI"), Text("PrirStan"),
           Text("REVIZE"), Text("RSO"), Text("SegmVyv"), Text("StupPriroz")});
    t.push_back(b.Build());
  }
  {
    TableBuilder b("PS_POZN.DB", DB::Data, "TB_PS_POZN");
    b.Record("PS.DB", "PS_POZN").Add({Coloured(A("POZNAMKA", 255)), IntColumn("TXTNEPIS_br")});
    t.push_back(b.Build());
  }
  {
    TableBuilder b("BEZLESI.DB", DB::Data, "Tb_BZL");
    b.Record("POROST.DB", "BEZLESI");
    b.Add({Coloured(N("BZL")), Coloured(Text("BZL_DRUH", 10)), Coloured(N("MAJ_KOD")), Coloured(ShortColumn("MAJ_DRUH")), Coloured(N("KU_KOD")),
           Coloured(N("LES_URAD")), Coloured(N("BZL_P0")), Coloured(N("BZL_P")), Coloured(N("BZL_V")), Coloured(N("KVAL_P")),
           Coloured(Old(A("BZL_VYUZ", 70), 30)), Coloured(N("POT_VLAST")), Coloured(A("SKUPPARC", 8))});
    t.push_back(b.Build());
  }
  {
    TableBuilder b("JINE_POZ.DB", DB::Data, "Tb_jine");
    b.Record("POROST.DB", "JINE_POZ");
    b.Add({Coloured(N("JP")), Coloured(Text("JP_DRUH", 10)), Coloured(A("JP_PUPFL", 1)), Coloured(N("MAJ_KOD")), Coloured(ShortColumn("MAJ_DRUH")),
           Coloured(N("KU_KOD")), Coloured(N("LES_URAD")), Coloured(N("JP_P0")), Coloured(N("JP_P")), Coloured(N("JP_V")), Coloured(N("KVAL_P")),
           Coloured(N("DRUH_POZ")), Coloured(Old(A("JP_VYUZ", 70), 30)), Coloured(N("POT_VLAST")), Coloured(A("SKUPPARC", 8))});
    t.push_back(b.Build());
  }
  {
    TableBuilder b("OST_POZ.DB", DB::Data, "Tb_OST");
    b.Record("POROST.DB", "OST_POZ");
    b.Add({Coloured(N("OST")), Coloured(N("MAJ_KOD")), Coloured(ShortColumn("MAJ_DRUH")), Coloured(N("KU_KOD")), Coloured(N("LES_URAD")), Coloured(N("OST_P0")),
           Coloured(N("OST_P")), Coloured(N("OST_V")), Coloured(N("KVAL_P")), Coloured(N("DRUH_POZ")), Coloured(Old(A("OST_VYUZ", 70), 30)),
           Coloured(N("POT_VLAST")), Coloured(A("SKUPPARC", 8)), Coloured(A("Vyuziti", 2))});
    t.push_back(b.Build());
  }
  {
    TableBuilder b("ETAZ.DB", DB::Data, "TB_ETAZ");
    b.Record("PS.DB", "ETAZ");
    b.Add({Coloured(A("ETAZ", 3)), Coloured(ShortColumn("HS")), Coloured(N("ETAZ_PP")), Coloured(N("ETAZ_PS")), Coloured(ShortColumn("OBMYTI")), Coloured(ShortColumn("OBN_DOBA")),
           Coloured(ShortColumn("POC_OBNOVY")), Coloured(ShortColumn("VEK")), Storey(Coloured(ShortColumn("ZAKM")), L::Old), Storey(Coloured(IntColumn("ZAKM_ET")), L::Current),
           Storey(Coloured(IntColumn("PODIL_ET")), L::Current), Coloured(ShortColumn("Metoda_zjisteni_zasoby")), Coloured(ShortColumn("Rok_zjisteni_zasoby")),
           ShortColumn("HOSP_ZP"), Coloured(ShortColumn("MZD")), Coloured(A("HOSP_TV", 1)), Coloured(Text("TO_ZPUSOB", 10)), IntColumn("EKOL_HOD_br"),
           IntColumn("ZAL_P_KEV_br")});
    t.push_back(b.Build());
  }
  {
    TableBuilder b("DREVINA.DB", DB::Data, "TB_DR");
    b.Record("ETAZ.DB", "DREVINA");
    b.Add({Coloured(A("DR_ZKR", 3)), Coloured(ShortColumn("ZAST")), Coloured(ShortColumn("TLOUSTKA")), Coloured(ShortColumn("VYSKA")), Coloured(ShortColumn("BON_A")), Coloured(ShortColumn("BON_R")),
           Coloured(ShortColumn("ZAS_TAB_HA")), Coloured(ShortColumn("DR_ZAS_HA")), Coloured(N("DR_ZAS_CELK")), Coloured(I("POCET_KMENU")),
           Coloured(N("VYCETNI_ZAKLADNA")), Coloured(A("GEN_KLAS", 1)), Coloured(A("VYB_STR", 1)), Coloured(A("PUVOD_DR", 1)), Coloured(A("IMISE", 2)),
           Coloured(ShortColumn("PROC_SOUS")), Coloured(ShortColumn("DR_KVAL")), Coloured(N("Vi")), ShortColumn("METODA_ZJISTENI_PRIRUSTU"), ShortColumn("DR_CBP"),
           Coloured(N("PLOCHA_DREVINY")), A("ZPZADZAS", 1), Coloured(IntColumn("POC_JEHL")), Text("STAV_ZPRAC", 10)});
    t.push_back(b.Build());
  }
  {
    TableBuilder b("POSKOZ.DB", DB::Data, "Tb_Poskoz");
    // A species holds each kind of damage once: the key says so, and a row
    // has no identity of its own.
    b.Add({N("Vazba"), ShortColumn("Druh_poskozeni"), IntColumn("ID"), I("Druh_poskozeni_br"), Coloured(ShortColumn("Stupen_poskozeni"))});
    b.Key({"Vazba", "Druh_poskozeni"});
    KevTable table = b.Build();
    table.Parent = "DREVINA.DB";
    table.LinkColumn = "Vazba";
    table.Columns[1].Colour = "Druh_poskozeni_br";
    table.Columns[3].ColourOf = "Druh_poskozeni";
    t.push_back(std::move(table));
  }
  {
    TableBuilder b("NAVRH.DB", DB::Data, "Tb_navrh1");
    b.Record("ETAZ.DB", "NAVRH", "Vazba");
    b.Add({Coloured(ShortColumn("N_Druh_vykonu")), Coloured(A("N_Zkratka_dreviny", 3)), Coloured(ShortColumn("N_Nalehavost")), Coloured(N("N_Objem")),
           Coloured(N("N_ObjemHa")), Coloured(N("N_Procento")), Coloured(N("N_Plocha")), Coloured(ShortColumn("Pocet_Zasahu")), Coloured(ShortColumn("Duvod")), ShortColumn("Druh"),
           A("ZpZadTV", 1), Text("STAV_ZPRAC", 10)});
    t.push_back(b.Build());
  }
  {
    TableBuilder b("ID.DB", DB::Data, "TB_ID");
    b.Add({A("Tabulka", kKevIdentityNameWidth), N("ID")}).Key({"Tabulka"});
    t.push_back(b.Build());
  }

  // The management-set folder.
  {
    TableBuilder b("TAB_HS.DB", DB::Phs, "TB_HS");
    b.Add({ShortColumn("CISLO_HS"), A("NAZEV_HS", 30), N("OBMYTI"), N("OBN_DOBA"), N("POC_OBNOVY"), N("POC_PROR"),
           N("POC_MYTKLID"), N("POD_MEL_DR")})
        .Key({"CISLO_HS"});
    t.push_back(b.Build());
  }
  {
    TableBuilder b("MEL_DREV.DB", DB::Phs, "TB_MEL_DREV");
    b.Add(N("Cislo_HS"));
    for (int i = 1; i <= 10; ++i) b.Add(A(fmt::format("Mel_dr{}", i), 3));
    b.Add({ShortColumn("MZD"), A("LT", 80)});
    t.push_back(b.Build());
  }
  {
    TableBuilder b("OLH.DB", DB::Phs, "TB_OLH");
    b.Add({Text("KOD", 10), Text("POPIS", 60), Text("OLH_LIC", 20)}).Key({"KOD"});
    b.Add({Since(Text("ICO_RC", 12), KevSince::Writer), Since(Text("OKR_URAD", 40), KevSince::Writer),
           Since(Text("CIS_LIC", 20), KevSince::Writer)});
    t.push_back(b.Build());
  }
  {
    TableBuilder b("MAJETKY.DB", DB::Phs, "TB_Majetky");
    b.Add({N("MAJ_KOD"), N("MAJ_DRUH"), N("OLH"), A("MAJ_NAZ", 80)}).Key({"MAJ_KOD"});
    t.push_back(b.Build());
  }
  {
    TableBuilder b("KATASTRY.DB", DB::Phs, "TB_KATAStry");
    b.Add({N("Kod"), A("POPIS", 20)}).Key({"Kod"});
    t.push_back(b.Build());
  }
  for (const auto& [file, component] : {std::pair{"ORGUR1.DB", "TB_OrgUr1"}, std::pair{"ORGUR2.DB", "TB_OrgUr2"},
                                        std::pair{"ORGUR3.DB", "Tb_OrgUr3"}}) {
    TableBuilder b(file, DB::Phs, component);
    b.Add({Req(I("KOD")), Req(A("POPIS", 20))}).Key({"KOD"});
    t.push_back(b.Build());
  }
  {
    TableBuilder b("Probir.DB", DB::Phs, "Tb_probir");
    b.Add({Text("DREVINA", 3), Text("PODMINKA", 20)});
    for (int from = 6; from <= 96; from += 5) b.Add(IntColumn(fmt::format("Proc{:02}_{}", from, from + 4)));
    for (int i = 1; i <= 19; ++i) b.Add(IntColumn(fmt::format("ProcTV{}", i)));
    t.push_back(b.Build());
  }
  {
    TableBuilder b("CisSCHU.db", DB::Phs, "Tb_cisSchu");
    b.Add({N("SCHU_KOD"), A("SCHU_NAZEV", 50), A("SCHU_SML", 50), A("SCHU_POPIS", 255)}).Key({"SCHU_KOD"});
    b.CreatedWhenMissing("CisSchu.DB");
    t.push_back(b.Build());
  }
  t.push_back(ProtectionList("PorPO.DB", "Tb_PorPO", "PO_KOD", ""));
  t.push_back(ProtectionList("PorPP.DB", "Tb_PorPP", "PP_KOD", ""));
  t.push_back(ProtectionList("PorPR.DB", "Tb_PorPR", "PR_KOD", ""));
  t.push_back(ProtectionList("PorNPR.DB", "Tb_PorNPR", "NPR_KOD", ""));
  t.push_back(ProtectionList("PorNPP.DB", "Tb_PorNPP", "NPP_KOD", ""));
  t.push_back(ProtectionList("PorEVL.DB", "Tb_PorEVL", "EVL_KOD", ""));
  t.push_back(ProtectionList("PorSCHU.DB", "Tb_PorSCHU", "SCHU_KOD", ""));
  t.push_back(ProtectionList("PorCHKO.DB", "Tb_PorCHKO", "CHKO_KOD", "CHKO_Z_KOD"));
  t.push_back(ProtectionList("PorNP.DB", "Tb_PorNP", "NP_KOD", "NP_Z_KOD"));
  t.push_back(StandList("PorZvl.DB", "Tb_PorZvl", N("ZVL_KOD")));
  t.push_back(StandList("PorKtg.DB", "TB_PorKtg", A("KTG", 4)));
  t.push_back(Unfixed("KATEGPOR.DB", DB::Phs, "TB_porKTG1"));
  t.push_back(Unfixed("ZvlStPOR.DB", DB::Phs, "Tb_porZvlSt"));
  t.push_back(Unfixed("PLT_LT.DB", DB::Phs, "Tb_PLT_LT"));
  {
    TableBuilder b("MelDRVyhl.DB", DB::Phs, "");
    b.Add({IntColumn("oHS"), Text("LT", 80), Text("hDR", 40), IntColumn("p"), Text("DR", 80)});
    t.push_back(b.Build());
  }

  // The code lists.
  t.push_back(CodeList("ZPUSOB.DB", "TB_HZ", N("Kod"), 15));
  t.push_back(CodeList("CIS_ZJZ.DB", "TB_ZJZ", ShortColumn("Kod"), 30));
  t.push_back(CodeList("ZVL_STAT.DB", "Tb_Zvl_Stat", ShortColumn("Kod"), 40));
  t.push_back(CodeList("ZVL_STBzOchr.DB", "Tb_Zvl_Stat", ShortColumn("Kod"), 40));
  t.push_back(CodeList("DRUH_VLA.DB", "Tb_DRUH_VLA", ShortColumn("Kod"), 40));
  t.push_back(CodeList("CIS_PAOH.DB", "Tb_paoh", A("Kod", 1), 30));
  t.push_back(CodeList("CIS_LEOB.DB", "Tb_leob98", A("Kod", 3), 40));
  t.push_back(Unfixed("CISLOB99.DB", DB::CodeLists, "Tb_leob99"));
  t.push_back(CodeList("SDR_POR.DB", "Tb_sdr_por", A("Kod", 1), 28));
  t.push_back(CodeList("DRUH_POZ.DB", "Tb_druh_poz", ShortColumn("Kod"), 30));
  t.push_back(CodeList("POT_VLA.DB", "Tb_pot_vla", ShortColumn("Kod"), 30));
  t.push_back(CodeList("CIS_LT.DB", "Tb_LT", A("Kod", 3), 30));
  t.push_back(CodeList("Cis_SLT.DB", "Tb_SLT", A("KOD", 2), 30));
  t.push_back(CodeList("CIS_TETY.DB", "Tb_tety1", ShortColumn("Kod"), 30));
  t.push_back(CodeList("TechnTyp.db", "Tb_tety1", ShortColumn("Kod"), 30));
  t.push_back(CodeList("CIS_LDU.DB", "TB_LDU", ShortColumn("Kod"), 30));
  t.push_back(CodeList("KVAL_P.DB", "Tb_kval_p", ShortColumn("Kod"), 40));
  t.push_back(CodeList("DUV_TEZB.DB", "Tb_duv_tezb", ShortColumn("Kod"), 40));
  t.push_back(CodeList("DRUH_ZAL.DB", "Tb_druh_zal", ShortColumn("Kod"), 40));
  t.push_back(CodeList("CIS_DAN.DB", "Tb_dan", A("Kod", 1), 20));
  t.push_back(CodeList("TVAR.DB", "Tb_tvar", A("Kod", 1), 15));
  t.push_back(CodeList("CIS_NALEKomb.DB", "Tb_Nal", ShortColumn("KOD"), 30));
  t.push_back(CodeList("GEN_KLAS.DB", "TB_GenKL", A("Kod", 1), 40));
  t.push_back(CodeList("IMISE.DB", "tb_imise98", A("Kod", 2), 40));
  t.push_back(CodeList("PUVOD_DR.DB", "Tb_Puvod", ShortColumn("Kod"), 40));
  t.push_back(CodeList("CISPOSK1.DB", "TB_POSK", ShortColumn("KOD"), 30));
  {
    KevTable k = CodeList("KATEGORI.DB", "Tb_kategorie", A("Kod", 3), 45);
    k.Columns.push_back(A("KATEGOR", 19));
    t.push_back(std::move(k));
  }
  t.push_back(CodeList("Cis_jine.db", "TB_Cis_Jine", A("KOD", 3), 40));
  t.push_back(CodeList("CIS_BEZL.DB", "Tb_CIS_BEZL", A("KOD", 3), 40));
  {
    TableBuilder b("CIS_DREV.DB", DB::CodeLists, "tb_DrevCis");
    b.Add({A("CKOD", 3), A("POPIS_CS", 30), ShortColumn("NKOD"), A("POPIS_INT", 30), ShortColumn("CISLO_SLHP"), A("POP_NEMEC", 30),
           A("KOD_NEM", 4)})
        .Key({"CKOD"});
    t.push_back(b.Build());
  }
  for (const auto& [file, component] :
       {std::pair{"ZP_TEZBY.DB", "Tb_ZP_TEZBY"}, std::pair{"ODV_TEZ.DB", "Tb_ODVOZ_TEZ"},
        std::pair{"IMISE99.DB", "TB_Imise99"}, std::pair{"RustTab.db", "Tb_RustTab"}, std::pair{"9_6_WIN.db", "Tb9_6Win"},
        std::pair{"KU.db", "TbKU"}, std::pair{"Obce.db", "TbObce"}, std::pair{"Orp.db", "TbORP"},
        std::pair{"KU6.DB", "Tb_KU6"}, std::pair{"2001ku3q852.DB", "tb2001ku3q852"}})
    t.push_back(Unfixed(file, DB::CodeLists, component));

  // The columns the upgrades add follow the table's own, in the order the
  // upgrades add them.
  for (const KevUpgradeStep& step : KevUpgradeSteps()) {
    for (KevTable& table : t) {
      if (!SameTextAscii(table.File, step.Table)) continue;
      for (const KevColumn& c : step.Adds)
        if (!table.FindColumn(c.Name)) table.Columns.push_back(c);
    }
  }
  // The writers' columns stay last.
  for (KevTable& table : t)
    std::stable_partition(table.Columns.begin(), table.Columns.end(),
                          [](const KevColumn& c) { return c.Since != KevSince::Writer; });
  return t;
}

// --- The older generation ---------------------------------------------------------------------

constexpr std::string_view kKev97VyuzitiBezlesi = "V tabulce bezlesí vyplňte kolonku Vyuziti. Použijte program Vovuva.";
constexpr std::string_view kKev97VyuzitiJine = "V tabulce jiné vyplňte kolonku Vyuziti.Použijte program Vovuva.";
constexpr std::string_view kKev97KategorieJine = "V tabulce jiné vyplňte kolonku Katgorie. Použijte program Vovuva.";
constexpr std::string_view kKev97VyuzitiOstatni = "V tabulce ostatní vyplňte kolonku Vyuziti. Použijte program Vovuva.";

std::vector<KevUpgradeStep> BuildKev97Repairs() {
  using F = KevUpgradeFailure;
  std::vector<KevUpgradeStep> s;
  auto step = [&](std::string table, KevColumn column, F failure, std::string_view notice) {
    KevUpgradeStep st = Step(std::move(table), column.Name, UpList({column}), failure);
    st.Notice = std::string(notice);
    s.push_back(std::move(st));
  };
  step("BEZLESI.DB", A("Vyuziti", 2), F::Fatal, kKev97VyuzitiBezlesi);
  // The older program went on when this one failed.
  step("JINE_POZ.DB", A("Vyuziti", 2), F::Ignore, kKev97VyuzitiJine);
  step("JINE_POZ.DB", A("Kategorie", 14), F::Fatal, kKev97KategorieJine);
  step("OST_POZ.DB", A("Vyuziti", 2), F::Fatal, kKev97VyuzitiOstatni);
  return s;
}

std::vector<KevTable> BuildKev97Tables() {
  // The tables that came after Kev 97 (upper case).
  static const char* const kLater[] = {
      "ZVLST.DB",    "CISSCHU.DB",      "PROBIR.DB",    "PORPO.DB",     "PORPP.DB",      "PORPR.DB",
      "PORNPR.DB",   "PORNPP.DB",       "POREVL.DB",    "PORSCHU.DB",   "PORCHKO.DB",    "PORNP.DB",
      "PORZVL.DB",   "PORKTG.DB",       "ZVLSTPOR.DB",  "PLT_LT.DB",    "ORGUR3.DB",     "MELDRVYHL.DB",
      "CISLOB99.DB", "IMISE99.DB",      "ODV_TEZ.DB",   "RUSTTAB.DB",   "ZVL_STBZOCHR.DB", "TECHNTYP.DB",
      "CIS_NALEKOMB.DB", "9_6_WIN.DB",  "KU.DB",        "OBCE.DB",      "ORP.DB",        "KU6.DB",
      "2001KU3Q852.DB"};
  // Components the older module names its own way.
  static const std::pair<const char*, const char*> kComponents[] = {
      {"CIS_LEOB.DB", "Tb_leob"},     {"CIS_TETY.DB", "Tb_tety"}, {"IMISE.DB", "tb_imise"},
      {"KATASTRY.DB", "Tb_katastry"}, {"OST_POZ.DB", "Tb_ost"},   {"LHC.DB", "Tb_LHC"},
      {"PREKRYV.DB", "TB_PREKRYV"},   {"KATEGPOR.DB", "TB_porKTG"}};
  std::vector<KevTable> out;
  for (const KevTable& newer : Kev98Tables()) {
    const std::string upper = AsciiUpperCase(newer.File);
    if (std::any_of(std::begin(kLater), std::end(kLater), [&](const char* f) { return upper == f; })) continue;
    KevTable t = newer;
    t.CreatedWhenMissing = false;
    t.CreationName.clear();
    std::vector<KevColumn> columns;
    for (KevColumn c : t.Columns) {
      if (!c.ColourOf.empty() || c.Since != KevSince::Base || c.Storey == KevStoreyLayout::Current) continue;
      if (upper == "LHC.DB" && SameTextAscii(c.Name, "LHC_PN_PRO")) continue;
      // The land-use column is the repairs' (below).
      if (upper == "OST_POZ.DB" && SameTextAscii(c.Name, "Vyuziti")) continue;
      c.Colour.clear();
      c.Storey = KevStoreyLayout::Both;
      if (c.OldWidth > 0) c.Width = std::exchange(c.OldWidth, 0);
      columns.push_back(std::move(c));
    }
    t.Columns = std::move(columns);
    for (const auto& [file, component] : kComponents)
      if (upper == file) t.Component = component;
    if (upper == "JINE_POZ.DB" || upper == "OST_POZ.DB") t.Parent = "ODDELENI.DB";
    out.push_back(std::move(t));
  }
  {
    KevTable nal = CodeList("CIS_NALE.DB", "Tb_Nal", ShortColumn("KOD"), 30);
    out.push_back(std::move(nal));
  }
  {
    TableBuilder b("KLIC.DB", KevDatabase::Data, "Tb_klic");
    b.Add({A("CELE_JMENO", 30), A("ZKRATKA", 8), A("HESLO", 20), A("FUNKCE", 10), A("ADRESA", 50)});
    KevTable klic = b.Build();
    klic.NeverOpened = true;
    out.push_back(std::move(klic));
  }
  for (const KevUpgradeStep& step : Kev97RepairSteps())
    for (KevTable& table : out)
      if (SameTextAscii(table.File, step.Table))
        for (const KevColumn& c : step.Adds)
          if (!table.FindColumn(c.Name)) table.Columns.push_back(c);
  return out;
}

}  // namespace

std::string_view Kev97DatabaseName(KevDatabase db) {
  switch (db) {
    case KevDatabase::Data: return "DB_TX";
    case KevDatabase::Phs: return "DB_PHS";
    case KevDatabase::CodeLists: return "DB_CIS";
  }
  return {};
}

const std::vector<KevUpgradeStep>& Kev97RepairSteps() {
  static const std::vector<KevUpgradeStep> steps = BuildKev97Repairs();
  return steps;
}

const std::vector<KevTable>& Kev97Tables() {
  static const std::vector<KevTable> tables = BuildKev97Tables();
  return tables;
}

const KevTable* FindKev97Table(std::string_view file) {
  for (const KevTable& t : Kev97Tables())
    if (SameTextAscii(t.File, file)) return &t;
  return nullptr;
}

std::vector<const KevTable*> Kev97TablesOf(KevDatabase db) {
  std::vector<const KevTable*> out;
  for (const KevTable& t : Kev97Tables())
    if (t.Database == db) out.push_back(&t);
  return out;
}

FieldDefs Kev97Layout(const KevTable& table, KevLayoutKind kind) {
  FieldDefs defs;
  for (const KevColumn& c : table.Columns)
    if (c.Since == KevSince::Base || kind != KevLayoutKind::Oldest) defs.push_back(KevFieldDef(c));
  return defs;
}

std::string_view KevDatabaseName(KevDatabase db) {
  switch (db) {
    case KevDatabase::Data: return "DB_TX98";
    case KevDatabase::Phs: return "DB_PHS98";
    case KevDatabase::CodeLists: return "DB_CIS98";
  }
  return {};
}

const KevColumn* KevTable::FindColumn(std::string_view name) const {
  for (const KevColumn& c : Columns)
    if (SameTextAscii(c.Name, name)) return &c;
  return nullptr;
}

const std::vector<KevUpgradeStep>& KevUpgradeSteps() {
  static const std::vector<KevUpgradeStep> steps = BuildSteps();
  return steps;
}

const std::vector<KevTable>& Kev98Tables() {
  static const std::vector<KevTable> tables = BuildTables();
  return tables;
}

const KevTable* FindKevTable(std::string_view file) {
  for (const KevTable& t : Kev98Tables())
    if (SameTextAscii(t.File, file)) return &t;
  return nullptr;
}

std::vector<const KevTable*> KevTablesOf(KevDatabase db) {
  std::vector<const KevTable*> out;
  for (const KevTable& t : Kev98Tables())
    if (t.Database == db) out.push_back(&t);
  return out;
}

std::vector<const KevTable*> KevDataTables() { return KevTablesOf(KevDatabase::Data); }

std::vector<const KevTable*> KevTablesCreatedWhenMissing() {
  // The order the older program tried them in: the management-set folder's
  // tables first, the special statuses of the data folder last.
  std::vector<const KevTable*> out;
  for (const KevTable& t : Kev98Tables())
    if (t.CreatedWhenMissing && t.Database == KevDatabase::Phs) out.push_back(&t);
  for (const KevTable& t : Kev98Tables())
    if (t.CreatedWhenMissing && t.Database != KevDatabase::Phs) out.push_back(&t);
  return out;
}

FieldDef KevFieldDef(const KevColumn& c, bool oldWidth) {
  FieldDef d;
  d.Name = c.Name;
  d.Required = c.Required;
  switch (c.Type) {
    case KevType::Alpha:
      d.Type = FieldType::String;
      d.Size = oldWidth && c.OldWidth > 0 ? c.OldWidth : c.Width;
      break;
    case KevType::Number: d.Type = FieldType::Float; break;
    case KevType::Short: d.Type = FieldType::SmallInt; break;
    case KevType::Long: d.Type = FieldType::Integer; break;
    case KevType::Date: d.Type = FieldType::Date; break;
  }
  return d;
}

std::string KevTypeText(const KevColumn& c) {
  switch (c.Type) {
    case KevType::Alpha: return fmt::format("A {}", c.Width);
    case KevType::Number: return "N";
    case KevType::Short: return "S";
    case KevType::Long: return "I";
    case KevType::Date: return "D";
  }
  return {};
}

FieldDefs KevLayout(const KevTable& table, const KevLayoutOptions& o) {
  FieldDefs defs;
  for (const KevColumn& c : table.Columns) {
    if (c.Storey == KevStoreyLayout::Old && !o.OldStoreyLayout) continue;
    if (c.Storey == KevStoreyLayout::Current && o.OldStoreyLayout) continue;
    if (!o.Editions.Has(c.Edition)) continue;
    if (c.Since == KevSince::Upgrade && o.Kind == KevLayoutKind::Oldest) continue;
    if (c.Since == KevSince::Writer && o.Kind != KevLayoutKind::Current) continue;
    defs.push_back(KevFieldDef(c, o.Kind == KevLayoutKind::Oldest));
  }
  return defs;
}

std::string KevIdentityKey(std::string_view identityName) {
  return std::string(identityName.substr(0, size_t(kKevIdentityNameWidth)));
}

const std::vector<KevProposalView>& KevProposalViews() {
  static const std::vector<KevProposalView> views = {
      {"TB_TEZOB", "obnovní těžba", 10, 10, "Vazba;N_Druh_vykonu;ID"},
      {"TB_NAVRH", "výchovné zásahy", 11, 11, "Vazba;N_Druh_vykonu;ID"},
      {"TB_Pror", "prořezávky", 12, 12, "Vazba;N_Druh_vykonu;ID"},
      {"TB_ZAL", "zalesnění", 0, 7, "Vazba;N_Druh_vykonu;ID"},
      {"Tb_navrh1", "všechny návrhy", -32768, 32767, "Vazba"},
  };
  return views;
}

}  // namespace sulka
