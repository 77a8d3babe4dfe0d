// The forest-plan XML export of the sample unit as a planner runs it, and
// back: the forest model built by the shipped script from the sample
// project's block, the sample Kev 98 unit exported with the shipped DTD,
// the file valid by libxml2's check against that DTD, and the file read
// into a copy of the sample folder and a fresh forest model. Every record
// comes back with its published properties (the source as the export's
// clean-ups leave it) and every outline with its vertices.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/maintool/maintool.h"
#include "core/base/codepage.h"
#include "core/base/strutil.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "core/tools/world.h"
#include "forestdata/codelists/codes/databaseclass.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "forestdata/inventory/tools/kevutils.h"
#include "forestdata/inventory/xml/planxmlexport.h"
#include "forestdata/inventory/xml/planxmlreader.h"
#include "forestdata/records/model/records.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "geometry/geometryclasses.h"
#include "maintool_fixture.h"
#include "script/xml/xmlstream.h"
#include "support/core/golden.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// One line per record: its place in the unit and its class; then every
// published property that is not an object reference, as text.
struct RecordDump {
  std::vector<std::string> order;
  std::map<std::string, std::map<std::string, std::string>> values;
};

void DumpRecord(RecordDump& dump, const std::string& place, TElement* e) {
  const std::string key = place + " " + std::string(e->ClassType().Name);
  dump.order.push_back(key);
  auto& props = dump.values[key];
  for (int i = 0; i < GetPropCount(e); ++i) {
    if (GetPropKindByIndex(e, i) == tkClass || GetPropKindByIndex(e, i) == tkMethod) continue;
    props[GetPropNameByIndex(e, i)] = TrimSpaces(GetPropTextByIndex(e, i));
  }
}

// The unit of the folder, compartment by compartment; cleanUp runs on each
// compartment before it is dumped.
RecordDump DumpUnit(const std::string& folder, const std::function<void(TOddeleni&)>& cleanUp) {
  RecordDump dump;
  Owned<TLesniCelek> unit = MakeOwned<TLesniCelek>();
  unit->DetectDataKind(false, folder, false);
  EXPECT_EQ(unit->GetTypDat(), kTypDatKev98);
  if (!unit->Reload()) return dump;
  DumpRecord(dump, "LHC", unit->GetLHC());
  auto each = [&](TLesniMnozina* list, const std::string& place, const std::function<void(TElement*, const std::string&)>& f) {
    for (int i = 0; list && i < list->GetPocetPrvku(); ++i) {
      const std::string here = place + "/" + std::to_string(i);
      DumpRecord(dump, here, list->GetElement(i));
      if (f) f(list->GetElement(i), here);
    }
  };
  do {
    TOddeleni* odd = unit->GetLHC()->GetOddeleni();
    if (cleanUp) cleanUp(*odd);
    const std::string place = "ODD " + std::to_string(odd->GetODD());
    DumpRecord(dump, place, odd);
    each(odd->GetDilecMN(), place, [&](TElement* d, const std::string& dp) {
      each(static_cast<TDilec*>(d)->GetPorostMN(), dp, [&](TElement* p, const std::string& pp) {
        auto* stand = static_cast<TPorost*>(p);
        each(stand->GetKategorie1MN(), pp + "/KAT", {});
        each(stand->GetZvlStMN(), pp + "/ZVL", {});
        each(stand->GetBezlesiMN(), pp + "/BZL", {});
        each(stand->GetJinyPozemekMN(), pp + "/JP", {});
        each(stand->GetOstatniMN(), pp + "/OST", {});
        each(stand->GetPorostniSkupinaMN(), pp + "/PSK", [&](TElement* g, const std::string& gp) {
          each(static_cast<TPorostniSkupina*>(g)->GetEtazMN(), gp, [&](TElement* z, const std::string& zp) {
            each(static_cast<TEtaz*>(z)->GetZalesneniMN(), zp + "/ZAL", {});
            each(static_cast<TEtaz*>(z)->GetDrevinaMN(), zp + "/DRV", [&](TElement* sp, const std::string& sq) {
              each(static_cast<TDrevina*>(sp)->GetPoskozeniMN(), sq + "/POS", {});
            });
          });
        });
      });
    });
  } while (unit->LoadOddeleni(false));
  return dump;
}

// Each forest unit of the model by its path, with the rings of its outline
// (outer rings and holes in order, each as its vertices).
using Rings = std::vector<std::vector<std::pair<double, double>>>;
void CollectOutlines(Tgis_ForestUnit* unit, const std::string& path, std::map<std::string, Rings>& out) {
  // The unit and district numbers are the map's own (the file names the
  // unit by its code): the path starts at the compartment.
  const bool top = unit->Is<Tgis_LHC>() || unit->Is<Tgis_LS>();
  const std::string here = top ? path : path + "/" + std::string(unit->ClassType().Name) + " " + unit->GetName();
  Rings rings;
  auto ring = [&](TElement* r) {
    rings.emplace_back();
    ForEachRingVertex(r, [&](double x, double y) { rings.back().emplace_back(x, y); });
  };
  auto part = [&](const TAreaElement* a) {
    ring(const_cast<TAreaElement*>(a));
    if (THolesEntity* holes = a->GetHoles())
      for (TElement* h : holes->Children()) ring(h);
  };
  if (const TGeometry* g = unit->GetGeometry()) {
    if (const auto* multi = g->As<TMultiAreaElement>()) {
      for (int i = 0; i < multi->GetCount(); ++i)
        if (const auto* p = multi->GetPart(i) ? multi->GetPart(i)->As<TAreaElement>() : nullptr) part(p);
    } else if (const auto* a = g->As<TAreaElement>()) {
      part(a);
    }
  }
  if (!top) out[here] = rings;
  if (auto* items = unit->As<Tgis_ItemsForestUnit>())
    for (int i = 0; i < items->ItemCount(); ++i) CollectOutlines(items->GetItems()->GetItem(i), here, out);
}

std::map<std::string, Rings> Outlines(Tgis_ForestModel& model) {
  std::map<std::string, Rings> out;
  for (TElement* e : model.Children())
    if (auto* lhc = e->As<Tgis_LHC>()) CollectOutlines(lhc, "", out);
  return out;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The plan export as the sample's unit goes out: the shipped DTD, two blanks
// a level, version 3.1, the sample map's model and layers.
Owned<TExportLHCtoXML> SampleExporter(const fs::path& base, const fs::path& file, TLesniCelek* unit,
                                      Tgis_ForestModel* model, TEntity* data) {
  auto exporter = MakeOwned<TExportLHCtoXML>();
  exporter->GetDTD()->SetTemplateDTDFileName((base / "QAR" / "xml" / "ISLH.dtd").string());
  exporter->SetLevelSpaceString("#32,#32");
  exporter->FileName = file.string();
  exporter->ISLH_version = "3.1";
  exporter->SetLesniCelek(unit);
  exporter->SetForestModel(model);
  exporter->SetLayers(data);
  return exporter;
}

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> Files(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) files[e.path().filename().string()] = ReadAll(e.path());
  return files;
}

class PlanXmlRoundTrip : public MainToolFixture {};

TEST_F(PlanXmlRoundTrip, TheSampleUnitAndItsMapComeBackAsTheyWent) {
  TEntity* data = OpenSampleProjectData();
  ASSERT_NE(data, nullptr);
  auto* model = data->FindElementByName("LHC")->As<Tgis_ForestModel>();
  ASSERT_NE(model, nullptr);

  // The Kev 98 program's folder with its code lists, the unit's data below.
  const fs::path kev = base / "samples" / "kev98";
  SetInventoryProgramFolder(kev.string() + "/");
  // The code lists beside the program, as the program reads them.
  SetCodeListFolder((base / "ciselnik").string());
  Services().Set<SourceQuestionService>([](const SourceQuestion&) { return 0; });  // "Ano"
  const std::string source = (kev / "ZDROJ").string();
  const std::string copy = (kev / "ZPET").string();
  fs::copy(source, copy, fs::copy_options::recursive);

  const std::map<std::string, std::string> untouched = Files(source);

  const fs::path file = base / "export" / "vranov.xml";
  fs::create_directories(file.parent_path());
  std::string bytes;
  for (int run = 0; run < 2; ++run) {
    Owned<TLesniCelek> unit = MakeOwned<TLesniCelek>();
    // Only recognised: the export reads the header and the compartments.
    unit->DetectDataKind(false, source, false);
    ASSERT_EQ(unit->GetTypDat(), kTypDatKev98);
    Owned<TExportLHCtoXML> exporter = SampleExporter(base, file, unit.get(), model, data);
    exporter->DoIt();
    // The model built from the block's stand areas has outlines on its
    // stand groups only: the unit, its 2 compartments and 4 sub-compartments
    // are marked and counted.
    EXPECT_EQ(exporter->LastCounts().gerror, 7);
    EXPECT_EQ(exporter->LastCounts().compartments, 2);
    if (run == 0) bytes = ReadAll(file);
    else EXPECT_EQ(ReadAll(file), bytes);  // two exports of the same data, the same bytes
  }
  // And the bytes kept in the source tree (SULKA_UPDATE_GOLDEN=1 writes
  // them anew): a faster export writes what the slower one did.
  ExpectMatchesGolden(std::string(SULKA_SOURCE_DIR) + "/tests/data/planxml/vranov-export.xml", bytes);
  // libxml2's own check against the DTD written beside the file.
  EXPECT_EQ(ValidateXmlAgainstDtd(file.string(), fs::path(file).replace_extension(".dtd").string(), 5),
            std::vector<std::string>{});
  // The source's folder is as it was: the export changed records in memory only.
  // The source's tables are as they were: the export changed records in
  // memory only.
  EXPECT_EQ(Files(source), untouched);

  auto back = MakeOwned<Tgis_ForestModel>();
  auto parcels = MakeOwned<Tgis_ParcelModel>();
  auto layers = MakeOwned<TOwnerEntity>();
  {
    auto read = MakeOwned<TLHC_XMLLoader>();
    read->SetPripravLesniCelekZAdresare(copy);
    read->FileName = file.string();
    read->SetLHCModel(back.get());
    read->SetParcelModel(parcels.get());
    read->SetLayers(layers.get());
    read->DoIt();
    read->SetUkonciLesniCelek(true);
    EXPECT_EQ(read->LastFault(), "");
    EXPECT_EQ(read->LastCounts().recordFailures, 0);
  }
  // Both sides read the same way, after the runs (switches the export
  // leaves raised show in some derived values).
  const RecordDump before = DumpUnit(source, [](TOddeleni& odd) {
    odd.RemoveSelectedZvlSt();
    odd.FillMissingKategorie();
    odd.RemoveEmptyZalesneni();
  });
  ASSERT_GT(before.order.size(), 10u);
  const RecordDump after = DumpUnit(copy, {});

  // What does not come back, by class and property, with the reason.
  std::map<std::string, std::set<std::string>> notCarried;
  auto skip = [&](std::initializer_list<const char*> classes, std::initializer_list<const char*> props) {
    for (const char* c : classes) notCarried[c].insert(props.begin(), props.end());
  };
  const auto all = {"TLHC", "TOddeleni", "TDilec", "TPorost", "TKategorie1", "TPorostniSkupina", "TEtaz",
                    "TZalesneni", "TDrevina", "TPoskozeni"};
  // The rows' identities in the tables and in memory: the file has none,
  // the reader numbers the rows it writes afresh.
  skip(all, {"ID", "RId", "Vazba", "ODD_ID"});
  // The file carries volumes under bark in whole cubic metres (the export
  // raises the volume switch, as receivers expect); read back over bark
  // they may stand 1 m3 apart where that rounding lost it (a second round
  // keeps them), and so may every sum and share computed from them.
  skip(all, {"ZasobaCelkem", "HektarovaZasobaCelkem", "TezbyCelkem", "TezbyVychovne", "WholeCount", "WholeSize"});
  skip({"TLHC"}, {"ETAT_TO", "ETAT_TO_XML"});
  skip({"TEtaz"}, {"Etaz_TO", "Etaz_TV", "Etaz_ZAS_CELK", "Etaz_ZAS_HA", "EtazZAS_CELzeZASTaZAKM", "PlanovanyZasah",
                   "NejmensiTabulkovaZasoba", "RedukovanaPlochaEtDleZasoby", "RedukovanaPlochaT0",
                   "PocitaneZakmeneniFlo", "PocitaneZakmeneniInt", "ExistujeJedinaProTO_P"});
  skip({"TDrevina"}, {"DR_TO", "DR_TV", "DR_ZAS_CEL", "DR_ZAS_CEL_KEV", "DR_ZAS_CELed", "DR_ZAS_CELzeZASTaZAKM",
                      "DR_ZAS_HA", "DR_ZAS_HA_KEV", "DR_ZAS_HAed", "DR_ZAS_TAB", "DR_ZAS_TABed", "ZAS_TAB_HA",
                      "KontrolniDR_ZAS_CEL", "KontrolniDR_ZAS_HADleETAZ_PS", "RedukovanaPlochaDrDleZasoby",
                      "RedukovanaPlochaDrevT0", "ZastoupenizRedukPl", "SpocteneDR_TO", "SpocteneDR_TV",
                      "SpocteneN_ObjemHaTV", "JedinaProTO_P", "PrumerTloustTV", "PLOCHA_DREVINY",
                      "PLOCHA_DREVINY_XML"});
  // The reader computes the tabular values of a species row anew from the
  // tables (stem count and basal area), as it does for every plan it reads.
  skip({"TDrevina"}, {"POCET_KMENU", "POCET_KMENU_KEV", "POCET_KMENUed", "POCET_KMENUVypocteny", "VYCETNI_ZAKLADNA",
                      "VYCETNI_ZAKLADNA_KEV", "VYCETNI_ZAKLADNAed"});
  // The number of the group's parts comes from the map the unit was
  // opened with, not from its records.
  skip({"TPorostniSkupina"}, {"PocetCasti"});
  // The year the storey's stock was taken has no attribute in the storey's
  // element (only the method, M_Z_ZASOBY): the tables receive none, and
  // their two-digit year reads an empty one as 2000.
  skip({"TEtaz"}, {"Rok_zjisteni_zasoby"});
  EXPECT_EQ(after.order, before.order);
  std::vector<std::string> differences;
  // Values compared by class and property, where the source holds one.
  std::map<std::string, std::set<std::string>> compared;
  for (const std::string& key : before.order) {
    auto it = after.values.find(key);
    if (it == after.values.end()) continue;
    const std::string cls = key.substr(key.rfind(' ') + 1);
    auto skip = notCarried.find(cls);
    for (const auto& [prop, value] : before.values.at(key)) {
      if (skip != notCarried.end() && skip->second.count(prop)) continue;
      auto got = it->second.find(prop);
      const std::string other = got == it->second.end() ? "<chybí>" : got->second;
      if (!value.empty() && value != "0") compared[cls].insert(prop);
      if (other != value) differences.push_back(key + " " + prop + ": '" + value + "' -> '" + other + "'");
    }
  }
  EXPECT_TRUE(differences.empty()) << [&] {
    std::string all;
    for (const std::string& d : differences) all += d + "\n";
    return all;
  }();
  // The fields the file carries in a form of its own (office numbers,
  // zone, felling area, urgencies) are compared with values of the source.
  const std::map<std::string, std::vector<std::string>> ownForms = {
      {"TPorostniSkupina", {"LLES_URAD", "LES_URAD", "ORP", "LVS", "Skup_TO_P"}},
      {"TEtaz", {"TO_P", "TO_NAL", "TV_NAL", "TV_NALi", "MusiBytDTO"}},
  };
  for (const auto& [cls, props] : ownForms)
    for (const std::string& prop : props) EXPECT_EQ(compared[cls].count(prop), 1u) << cls << " " << prop;

  // Every outline the export wrote comes back vertex by vertex.
  const std::map<std::string, Rings> mine = Outlines(*model), theirs = Outlines(*back);
  int64_t vertices = 0;
  for (const auto& [path, rings] : mine) {
    SCOPED_TRACE(path);
    if (rings.empty()) continue;
    auto it = theirs.find(path);
    ASSERT_NE(it, theirs.end()) << [&] {
      std::string all;
      for (const auto& [p, r] : theirs) all += p + " " + std::to_string(r.size()) + "\n";
      return all;
    }();
    ASSERT_EQ(it->second.size(), rings.size()) << [&] {
      std::string all;
      for (const auto& [p, r] : theirs) all += p + " " + std::to_string(r.size()) + "\n";
      return all;
    }();
    for (size_t r = 0; r < rings.size(); ++r) {
      ASSERT_EQ(it->second[r].size(), rings[r].size()) << "ring " << r;
      for (size_t v = 0; v < rings[r].size(); ++v, ++vertices) {
        EXPECT_NEAR(it->second[r][v].first, rings[r][v].first, 1e-6);
        EXPECT_NEAR(it->second[r][v].second, rings[r][v].second, 1e-6);
      }
    }
  }
  EXPECT_GT(vertices, 0);
  SetInventoryProgramFolder("");
  SetCodeListFolder("");
}


// The attributes the README names as not carried by a round trip through
// an empty unit, each with its reason there; the DOCTYPE names the DTD
// beside each file.
std::string WithoutNamedDifferences(std::string xml) {
  static const char* const named[] = {"ODD_ID",           "ZAS_TAB_HA",           "DR_ZAS_TAB",     "POCET_KMENU",
                                      "POCET_KMENU_KEV",  "VYCETNI_ZAKLADNA",     "VYCETNI_ZAKLADNA_KEV",
                                      "PLOCHA_DREVINY",   "OLH_PRAV_TIT",         "OLH_ID"};
  for (const char* name : named) {
    const std::string key = std::string(" ") + name + "=\"";
    for (size_t at = xml.find(key); at != std::string::npos; at = xml.find(key, at + key.size())) {
      const size_t end = xml.find('"', at + key.size());
      xml.replace(at + key.size(), end - at - key.size(), "~");
    }
  }
  const size_t doctype = xml.find("<!DOCTYPE");
  if (doctype != std::string::npos) xml.erase(doctype, xml.find('\n', doctype) - doctype);
  return xml;
}

// Export, import into an empty folder (named as the folder window names
// it, with a separator at its end), export again: the second file is the
// first, apart from the differences the README names; the organisation
// units come back, the file's derived values are not refused, and the
// summaries say what was written and what came from failed look-ups.
TEST_F(PlanXmlRoundTrip, ThroughAnEmptyUnitTheFileComesBack) {
  TEntity* data = OpenSampleProjectData();
  ASSERT_NE(data, nullptr);
  auto* model = data->FindElementByName("LHC")->As<Tgis_ForestModel>();
  ASSERT_NE(model, nullptr);
  const fs::path kev = base / "samples" / "kev98";
  SetInventoryProgramFolder(base.string() + "/");
  SetCodeListFolder((base / "ciselnik").string());
  Services().Set<SourceQuestionService>([](const SourceQuestion&) { return 0; });
  // As the window's command exports: the unit opened with its code lists.
  auto exportFrom = [&](const std::string& folder, const fs::path& file, std::string* summary) {
    auto open = MakeOwned<TCreateLesniCelek>();
    open->Directory = folder;
    open->DoIt();
    TElement* opened = open->GetOutput();
    EXPECT_NE(opened, nullptr);
    if (!opened) return std::string();
    Owned<TLesniCelek> unit(opened->As<TLesniCelek>());
    Owned<TExportLHCtoXML> exporter = SampleExporter(base, file, unit.get(), model, data);
    exporter->DoIt();
    if (summary) *summary = exporter->GetSouhrn();
    EXPECT_EQ(ValidateXmlAgainstDtd(file.string(), fs::path(file).replace_extension(".dtd").string(), 5),
              std::vector<std::string>{});
    return ReadAll(file);
  };
  fs::create_directories(base / "export");
  std::string summary;
  const std::string first = exportFrom((kev / "ZDROJ").string(), base / "export" / "prvni.xml", &summary);
  // The code lists shipped beside the program hold every code the sample
  // looks up: the file holds names, no marks of a failed look-up, and the
  // summary names none.
  EXPECT_EQ(summary.find("neúspěšného hledání"), std::string::npos) << summary;
  for (const char* mark : {"*zz", "\"*++\""}) EXPECT_EQ(first.find(mark), std::string::npos) << mark;
  for (const char* named : {" KU_NAZ=\"Milovy\"", " KRAJ=\"CZ063\"", " OLH_PRAV_TIT=\"smlouva s vlastníkem lesa\"",
                            " GEN_PUVOD_NAZEV=\"autochtonní (původní)\""})
    EXPECT_NE(first.find(Utf8ToCodePage(named, CodePage::Win1250)), std::string::npos) << named;
  {
    // Without the lists of cadastral areas and offices the values go out
    // with the marks, and the summary names each attribute that carries
    // them with its count.
    const fs::path codes = base / "ciselnik";
    fs::rename(codes / "KU6.DB", base / "KU6.DB");
    fs::rename(codes / "ORP.DB", base / "ORP.DB");
    std::string marked;
    exportFrom((kev / "ZDROJ").string(), base / "export" / "bez.xml", &marked);
    fs::rename(base / "KU6.DB", codes / "KU6.DB");
    fs::rename(base / "ORP.DB", codes / "ORP.DB");
    for (const char* named : {"PSK.KU_NAZ 5×", "PSK.KRAJ 5×"}) EXPECT_NE(marked.find(named), std::string::npos) << marked;
  }
  // The same command again writes the same file.
  EXPECT_EQ(exportFrom((kev / "ZDROJ").string(), base / "export" / "prvni.xml", nullptr), first);
  ASSERT_NE(first.find("<OU1 LHC_KOD=\"611001\" KOD=\"1\" POPIS=\""), std::string::npos);

  const fs::path empty = base / "novy" / "ZDROJ";
  fs::create_directories(empty);
  {
    auto read = MakeOwned<TLHC_XMLLoader>();
    read->SetPripravLesniCelekZAdresare(empty.string() + "/");
    ASSERT_NE(read->GetLesniCelek(), nullptr);
    read->FileName = (base / "export" / "prvni.xml").string();
    read->DoIt();
    read->SetUkonciLesniCelek(true);
    EXPECT_EQ(read->LastFault(), "");
    EXPECT_EQ(read->LastCounts().valuesRefused, 0);
    EXPECT_EQ(read->LastCounts().recordFailures, 0);
    EXPECT_GT(read->LastCounts().rowsWritten, 50);
    EXPECT_NE(read->GetSouhrn().find("odmítnutých hodnot 0; do inventáře zapsáno záznamů "), std::string::npos)
        << read->GetSouhrn();
  }
  // The management-set folder beside the new unit's folder, not inside it.
  EXPECT_TRUE(fs::is_directory(base / "novy" / "PHS"));
  EXPECT_FALSE(fs::exists(empty / "PHS"));
  const std::string second = exportFrom(empty.string(), base / "export" / "druhy.xml", nullptr);
  EXPECT_EQ(WithoutNamedDifferences(second), WithoutNamedDifferences(first));
  SetInventoryProgramFolder("");
  SetCodeListFolder("");
}

// The record tables of a Kev 98 folder: the rows of each, and the values
// of one column.
constexpr const char* kRecordTables[] = {"LHC.DB",   "ODDELENI.DB", "DILEC.DB",    "POROST.DB", "PS.DB",
                                         "ETAZ.DB",  "DREVINA.DB",  "NAVRH.DB",    "POSKOZ.DB", "POR_POZN.DB",
                                         "PS_POZN.DB", "PREKRYV.DB", "ZvlSt.DB",   "BEZLESI.DB", "JINE_POZ.DB",
                                         "OST_POZ.DB"};

std::map<std::string, int> RowsOf(const fs::path& folder) {
  std::map<std::string, int> rows;
  for (const char* name : kRecordTables) {
    if (!fs::exists(folder / name)) continue;
    Table t;
    t.SetDatabaseName(folder.string());
    t.SetTableName(name);
    t.Open();
    rows[name] = t.PhysicalRecordCount();
  }
  return rows;
}

std::vector<int64_t> ColumnOf(const fs::path& folder, const char* table, const char* column) {
  Table t;
  t.SetDatabaseName(folder.string());
  t.SetTableName(table);
  t.Open();
  std::vector<int64_t> values;
  for (t.First(); !t.Eof(); t.Next()) values.push_back(t.FieldByName(column).AsInteger());
  return values;
}

// The values of one attribute of every element of one name, in file order.
std::vector<std::string> AttributeValues(const std::string& xml, const std::string& element, const std::string& name) {
  std::vector<std::string> values;
  const std::string open = "<" + element + " ";
  const std::string key = " " + name + "=\"";
  for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    const size_t end = xml.find('>', at);
    const size_t k = xml.find(key, at);
    if (k == std::string::npos || k > end) {
      values.push_back("<chybí>");
      continue;
    }
    const size_t from = k + key.size();
    values.push_back(xml.substr(from, xml.find('"', from) - from));
  }
  return values;
}

// The sample unit exported as the window's command exports it, and files
// read back into Kev 98 folders as the window's import reads them.
class PlanXmlRounds : public MainToolFixture {
 protected:
  void SetUp() override {
    MainToolFixture::SetUp();
    data_ = OpenSampleProjectData();
    ASSERT_NE(data_, nullptr);
    model_ = data_->FindElementByName("LHC")->As<Tgis_ForestModel>();
    ASSERT_NE(model_, nullptr);
    SetInventoryProgramFolder(base.string() + "/");
    SetCodeListFolder((base / "ciselnik").string());
    Answer(0);
  }
  void TearDown() override {
    SetInventoryProgramFolder("");
    SetCodeListFolder("");
    MainToolFixture::TearDown();
  }
  // The button the question about emptying a source gets: 0 "Ano", 1 "Ne".
  void Answer(int button) {
    Services().Set<SourceQuestionService>([button](const SourceQuestion&) { return button; });
  }
  fs::path Source() const { return base / "samples" / "kev98" / "ZDROJ"; }
  // A new empty folder for a unit, beside its management-set folder.
  fs::path EmptyFolder(const std::string& name) {
    const fs::path folder = base / name / "ZDROJ";
    fs::create_directories(folder);
    return folder;
  }
  std::string Export(const fs::path& folder, const fs::path& file) {
    auto open = MakeOwned<TCreateLesniCelek>();
    open->Directory = folder.string();
    open->DoIt();
    TElement* opened = open->GetOutput();
    EXPECT_NE(opened, nullptr);
    if (!opened) return std::string();
    Owned<TLesniCelek> unit(opened->As<TLesniCelek>());
    fs::create_directories(file.parent_path());
    Owned<TExportLHCtoXML> exporter = SampleExporter(base, file, unit.get(), model_, data_);
    exporter->DoIt();
    return ReadAll(file);
  }
  struct Imported {
    int32_t error = 0;
    std::string fault;
    std::string summary;
    TLHC_XMLLoader::Counts counts;
  };
  Imported Import(const fs::path& file, const fs::path& folder) {
    auto read = MakeOwned<TLHC_XMLLoader>();
    read->SetPripravLesniCelekZAdresare(folder.string() + "/");
    EXPECT_NE(read->GetLesniCelek(), nullptr);
    read->FileName = file.string();
    read->DoIt();
    read->SetUkonciLesniCelek(true);
    return {read->Error, read->LastFault(), read->GetSouhrn(), read->LastCounts()};
  }

  TEntity* data_ = nullptr;
  Tgis_ForestModel* model_ = nullptr;
};

// Export, import into an empty folder, export, import, export: the second
// and the third file are one, and the first round already gives back every
// stock, felling and stem count that went out.
TEST_F(PlanXmlRounds, EveryRoundGivesBackWhatWentOut) {
  const struct {
    fs::path from;
    const char* file;
    const char* into;  // nullptr: the last round, not read back
  } rounds[] = {{Source(), "1", "A"}, {base / "A" / "ZDROJ", "2", "B"}, {base / "B" / "ZDROJ", "3", nullptr}};
  std::vector<std::string> files;
  for (const auto& r : rounds) {
    SCOPED_TRACE(r.file);
    // One name for every file: the DOCTYPE names the DTD beside it.
    const fs::path file = base / "kola" / r.file / "plan.xml";
    files.push_back(Export(r.from, file));
    ASSERT_FALSE(files.back().empty());
    if (!r.into) continue;
    const Imported in = Import(file, EmptyFolder(r.into));
    EXPECT_EQ(in.error, 0);
    EXPECT_EQ(in.counts.recordFailures, 0);
    EXPECT_EQ(in.counts.valuesRefused, 0);
  }
  EXPECT_TRUE(files[1] == files[2]) << "the second and the third export differ";
  // Stocks go out under bark and come back as they went, and the fellings
  // with them. (The table stock, stem count and basal area are computed
  // anew from the growth tables as a plan is read: the README names them.)
  const struct {
    const char* element;
    const char* attribute;
  } carried[] = {{"DRV", "DR_ZAS_HA"}, {"DRV", "DR_ZAS_CEL"}, {"DRV", "DR_ZAS_HA_KEV"}, {"DRV", "DR_ZAS_CEL_KEV"},
                 {"DRV", "DR_TV"},     {"DRV", "DR_TO"},      {"DRV", "HMOT"},          {"ETZ", "ZAKM"}};
  for (const auto& c : carried) {
    SCOPED_TRACE(std::string(c.element) + "." + c.attribute);
    const std::vector<std::string> went = AttributeValues(files[0], c.element, c.attribute);
    EXPECT_FALSE(went.empty());
    EXPECT_EQ(AttributeValues(files[1], c.element, c.attribute), went);
  }
}

// The same file imported a second time into the folder that holds its unit,
// the folder's data kept ("Ne"): no compartment is written twice, each is
// named, and the summary counts the rows the tables received.
TEST_F(PlanXmlRounds, ASecondImportWritesNoCompartmentTwice) {
  const fs::path file = base / "kola" / "plan.xml";
  ASSERT_FALSE(Export(Source(), file).empty());
  const fs::path folder = EmptyFolder("A");
  const Imported first = Import(file, folder);
  // Every row of the new unit's tables is one the import wrote.
  const std::map<std::string, int> once = RowsOf(folder);
  int written = 0;
  for (const auto& [table, rows] : once) written += rows;
  EXPECT_EQ(ColumnOf(folder, "ODDELENI.DB", "ODD"), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(first.counts.rowsWritten, written);
  EXPECT_NE(first.summary.find("do inventáře zapsáno záznamů " + std::to_string(written)), std::string::npos)
      << first.summary;

  Answer(1);  // "Ne"
  services.ui.shown.clear();
  const Imported again = Import(file, folder);
  EXPECT_EQ(ColumnOf(folder, "ODDELENI.DB", "ODD"), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(RowsOf(folder), once);
  EXPECT_EQ(again.counts.compartmentsKept, (std::vector<int32_t>{1, 2}));
  EXPECT_NE(again.summary.find("do inventáře zapsáno záznamů 1; oddělení, která ve zdroji už byla a ze souboru se "
                               "nezapsala: 1, 2"),
            std::string::npos)
      << again.summary;
  EXPECT_TRUE(HasBox("Oddělení 1 už v lesním celku ve složce"));
  EXPECT_TRUE(HasBox("Oddělení 2 už v lesním celku ve složce"));

  // Emptied first ("Ano"), the folder gets the unit once again, as the first time.
  Answer(0);
  const Imported anew = Import(file, folder);
  EXPECT_EQ(RowsOf(folder), once);
  EXPECT_EQ(anew.counts.rowsWritten, first.counts.rowsWritten);
  EXPECT_TRUE(anew.counts.compartmentsKept.empty());
}

// A damaged file: Error set, the fault named with the file and its line, the
// summary saying so, and the unit's tables given nothing of it.
TEST_F(PlanXmlRounds, ADamagedFileWritesNothingAndSaysWhere) {
  const fs::path good = base / "kola" / "plan.xml";
  const std::string bytes = Export(Source(), good);
  ASSERT_GT(bytes.size(), 20000u);
  const size_t firstDil = bytes.find("</DIL>");
  ASSERT_NE(firstDil, std::string::npos);
  std::string mismatched = bytes;
  mismatched.replace(firstDil, 6, "</DIX>");
  std::string ascii = bytes;
  const size_t encoding = ascii.find("Windows-1250");
  ASSERT_NE(encoding, std::string::npos);
  ascii.replace(encoding, 12, "US-ASCII");
  const size_t lastOdd = bytes.rfind("<ODD ");
  const struct {
    const char* what;
    std::string bytes;
    const char* fault;
  } cases[] = {
      {"cut at 20,000 bytes", bytes.substr(0, 20000), "useknut"},
      {"cut inside the last compartment", bytes.substr(0, lastOdd + 40), "řádek"},
      {"an end tag that does not match", mismatched, "neodpovídá"},
      {"a byte US-ASCII lacks", ascii, "nemá v kódování US-ASCII žádný znak"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = base / "poskozene" / (std::to_string(++n) + ".xml");
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << c.bytes;
    const fs::path folder = EmptyFolder("P" + std::to_string(n));
    services.ui.shown.clear();
    const Imported in = Import(file, folder);
    EXPECT_EQ(in.error, 1);
    EXPECT_NE(in.fault.find(file.string() + ", řádek "), std::string::npos) << in.fault;
    EXPECT_NE(in.fault.find(c.fault), std::string::npos) << in.fault;
    EXPECT_EQ(in.summary.rfind(in.fault + "; do inventáře se z poškozeného souboru nezapsalo nic", 0), 0u)
        << in.summary;
    EXPECT_TRUE(HasBox(in.fault));
    EXPECT_EQ(in.counts.rowsWritten, 0);
    for (const auto& [table, rows] : RowsOf(folder)) EXPECT_EQ(rows, 0) << table;
  }
}
}  // namespace
}  // namespace sulka::testing
