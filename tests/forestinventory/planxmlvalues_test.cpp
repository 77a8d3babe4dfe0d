// The forest-plan XML export of the sample Kev 98 unit writes every value
// the format carries as the unit's tables hold it: each attribute of the
// unit and compartment elements against the column of the same name in the
// row it came from. Read back into a Kev 98 folder (a new one made in an
// empty folder, or the unit's own copy), the plan is written there, and
// exported again it gives the same unit header and compartments.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <variant>
#include <vector>

#include "core/base/codepage.h"
#include "core/base/fileio.h"
#include "core/base/strutil.h"
#include "core/elements/owned.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "forestdata/inventory/xml/planxmlexport.h"
#include "forestdata/inventory/xml/planxmlreader.h"
#include "forestmodel/parcels.h"
#include "forestmodel/forestunits.h"
#include "support/forestinventory/kevunit.h"
#include "platform/services.h"
#include "support/platform/headlessservices.h"
#include "tables/store.h"
#include "tables/tablefiles.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

const fs::path kSample = fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "kev98";

using Attributes = std::map<std::string, std::string>;

// The attributes of every start tag of that element, in file order.
std::vector<Attributes> TagsOf(const std::string& text, const std::string& element) {
  std::vector<Attributes> tags;
  const std::regex tag("<" + element + "((?:\\s+\\w+=\"[^\"]*\")*)\\s*/?>");
  const std::regex attribute("(\\w+)=\"([^\"]*)\"");
  for (auto t = std::sregex_iterator(text.begin(), text.end(), tag); t != std::sregex_iterator(); ++t) {
    Attributes a;
    const std::string inside = (*t)[1];
    for (auto m = std::sregex_iterator(inside.begin(), inside.end(), attribute); m != std::sregex_iterator(); ++m)
      a[(*m)[1]] = (*m)[2];
    tags.push_back(std::move(a));
  }
  return tags;
}

bool Number(const std::string& text, double& value) {
  const std::string t = TrimSpaces(text);
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  return !t.empty() && ec == std::errc() && p == t.data() + t.size();
}

// A written attribute against the column's value: numbers as numbers (the
// file writes decimals with a point), texts as texts, an empty column as
// an empty attribute or 0.
bool SameValue(const std::string& written, const TableValue& column) {
  std::string stored = TrimSpaces(ValueToText(column));
  if (std::holds_alternative<double>(column))
    for (char& ch : stored)
      if (ch == ',') ch = '.';  // the table's text of a number has the decimal comma
  double a = 0, b = 0;
  if (Number(written, a) && Number(stored, b)) return std::fabs(a - b) < 1e-9;
  if (stored.empty()) return written.empty() || (Number(written, a) && a == 0);
  return written == stored;
}

// Each attribute named like a column of the row: the differences found.
std::vector<std::string> Compare(const std::string& where, const Attributes& written, const TableFileContent& table,
                                 size_t row) {
  std::vector<std::string> differences;
  int compared = 0;
  for (size_t c = 0; c < table.Defs.size(); ++c) {
    const auto it = written.find(table.Defs[c].Name);
    if (it == written.end()) continue;
    ++compared;
    if (!SameValue(it->second, table.Rows[row][c]))
      differences.push_back(where + " " + it->first + ": tabulka '" + ValueToText(table.Rows[row][c]) + "', XML '" +
                            it->second + "'");
  }
  if (compared == 0) differences.push_back(where + ": žádný atribut nemá sloupec");
  return differences;
}

TEST(PlanXmlValues, TheSampleUnitIsWrittenAsItsTablesHoldIt) {
  ScopedHeadlessServices services;
  RegisterForestInventoryClasses();
  KevSourceFolders copy;
  for (const char* f : {"ZDROJ", "PHS", "CISELNIK"})
    fs::copy(kSample / f, copy.Root() + "/" + f, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  SetInventoryProgramFolder(copy.Root() + "/");
  const std::string file = copy.Root() + "/plan.xml";
  {
    TLesniCelek unit;
    unit.DetectDataKind(false, copy.Data(), false);
    ASSERT_EQ(unit.GetTypDat(), kTypDatKev98);
    auto model = MakeOwned<Tgis_ForestModel>();
    auto tool = MakeOwned<TExportLHCtoXML>();
    tool->GetDTD()->SetTemplateDTDFileName(std::string(SULKA_SOURCE_DIR) + "/data/QAR/xml/ISLH.dtd");
    tool->FileName = file;
    tool->ISLH_version = "3.1";
    tool->SetLesniCelek(&unit);
    tool->SetForestModel(model.get());
    tool->DoIt();
    EXPECT_EQ(tool->LastCounts().compartments, 2);
  }
  SetInventoryProgramFolder("");
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(file, bytes));
  const std::string text = CodePageToUtf8(bytes, CodePage::Win1250);

  std::vector<std::string> differences;
  const TableFileContent lhc = ReadTableFile(copy.Data() + "/LHC.DB");
  const std::vector<Attributes> units = TagsOf(text, "LHC");
  ASSERT_EQ(units.size(), 1u);
  ASSERT_EQ(lhc.Rows.size(), 1u);
  for (const std::string& d : Compare("LHC", units[0], lhc, 0)) differences.push_back(d);
  // The two the format lost: the felling limit net of the unit's
  // indicators, and the unit's identifier, which was never read.
  EXPECT_EQ(units[0].at("ETAT_TO"), "9800");
  EXPECT_EQ(units[0].at("LHC_KOD_ID"), "611001");

  const TableFileContent odd = ReadTableFile(copy.Data() + "/ODDELENI.DB");
  const std::vector<Attributes> compartments = TagsOf(text, "ODD");
  ASSERT_EQ(compartments.size(), odd.Rows.size());
  int key = -1;
  for (size_t c = 0; c < odd.Defs.size(); ++c)
    if (odd.Defs[c].Name == "ODD") key = int(c);
  ASSERT_GE(key, 0);
  for (const Attributes& written : compartments) {
    bool found = false;
    for (size_t r = 0; r < odd.Rows.size(); ++r)
      if (SameValue(written.at("ODD"), odd.Rows[r][size_t(key)])) {
        found = true;
        for (const std::string& d : Compare("ODD " + written.at("ODD"), written, odd, r)) differences.push_back(d);
      }
    EXPECT_TRUE(found) << written.at("ODD");
  }
  EXPECT_TRUE(differences.empty()) << [&] {
    std::string all;
    for (const std::string& d : differences) all += d + "\n";
    return all;
  }();
}

// The file without the attributes a read back computes or numbers anew, or
// cannot carry.
std::string WithoutRecomputed(const std::string& text) {
  static const std::regex recomputed(
      "\\s(ODD_ID|ZAS_TAB_HA|DR_ZAS_TAB|DR_ZAS_HA|DR_ZAS_HA_KEV|DR_ZAS_CEL|DR_ZAS_CEL_KEV|POCET_KMENU|"
      "POCET_KMENU_KEV|VYCETNI_ZAKLADNA|VYCETNI_ZAKLADNA_KEV|DR_TV|DR_TO|PLOCHA_DREVINY|"
      // Not recomputed but not carried: the managers' table of a new unit
      // has no columns for them (the README names both).
      "OLH_PRAV_TIT|OLH_ID)=\"[^\"]*\"");
  return std::regex_replace(text, recomputed, "");
}

// The sample unit beside a program folder with its empty tables.
class PlanXmlRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterForestInventoryClasses();
    for (const char* f : {"ZDROJ", "PHS", "CISELNIK"})
      fs::copy(kSample / f, copy.Root() + "/" + f, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(fs::path(SULKA_SOURCE_DIR) / "data" / "PRAZDDATA", copy.Root() + "/PRAZDDATA", fs::copy_options::recursive);
    SetInventoryProgramFolder(copy.Root() + "/");
    Services().Set<SourceQuestionService>([](const SourceQuestion&) { return 0; });  // "Ano"
  }
  void TearDown() override { SetInventoryProgramFolder(""); }

  // The unit of the folder exported as folder/../<name>/plan.xml; its text.
  std::string Export(const std::string& folder, const std::string& name) {
    const std::string out = copy.Root() + "/" + name;
    fs::create_directories(out);
    TLesniCelek unit;
    unit.DetectDataKind(false, folder, false);
    EXPECT_EQ(unit.GetTypDat(), kTypDatKev98) << folder;
    auto model = MakeOwned<Tgis_ForestModel>();
    auto tool = MakeOwned<TExportLHCtoXML>();
    tool->GetDTD()->SetTemplateDTDFileName(std::string(SULKA_SOURCE_DIR) + "/data/QAR/xml/ISLH.dtd");
    tool->FileName = out + "/plan.xml";
    tool->ISLH_version = "3.1";
    tool->SetLesniCelek(&unit);
    tool->SetForestModel(model.get());
    tool->DoIt();
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(out + "/plan.xml", bytes));
    return bytes;
  }

  // Reads the plan into the Kev 98 folder; the loader's summary.
  std::string Import(const std::string& file, const std::string& folder) {
    auto model = MakeOwned<Tgis_ForestModel>();
    auto parcels = MakeOwned<Tgis_ParcelModel>();
    auto read = MakeOwned<TLHC_XMLLoader>();
    read->SetPripravLesniCelekZAdresare(folder);
    read->FileName = file;
    read->SetLHCModel(model.get());
    read->SetParcelModel(parcels.get());
    read->DoIt();
    read->SetUkonciLesniCelek(true);
    EXPECT_EQ(read->LastFault(), "");
    return read->GetSouhrn();
  }

  ScopedHeadlessServices services;
  KevSourceFolders copy;
};

TEST_F(PlanXmlRoundTrip, ThePlanGoesIntoTheFolderItNames) {
  const std::string first = Export(copy.Data(), "prvni");
  ASSERT_NE(first.find("<ODD "), std::string::npos);
  struct Case {
    const char* name;
    bool empty;  // a new, empty folder; else a copy of the unit's own
  };
  const Case cases[] = {{"copy of the unit", false}, {"empty folder", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = copy.Root() + "/" + (c.empty ? "NOVY" : "KOPIE") + "/ZDROJ";
    fs::create_directories(folder);
    // The copy (data and management set) holds the plan already: the
    // import replaces it.
    if (!c.empty) {
      fs::copy(copy.Data(), folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
      fs::copy(copy.Phs(), fs::path(folder).parent_path() / "PHS", fs::copy_options::recursive);
    }
    const std::string summary = Import(copy.Root() + "/prvni/plan.xml", folder);
    EXPECT_NE(summary.find("oddělení 2"), std::string::npos) << summary;
    EXPECT_NE(summary.find("záznamů s chybou 0"), std::string::npos) << summary;
    EXPECT_TRUE(fs::exists(folder + "/LHC.DB") || fs::exists(folder + "/lhc.db"));
    // Exported again from there: the same compartments and unit header.
    const std::string again = Export(folder, c.empty ? "nova" : "kopie");
    const std::regex header("<LHC [^>]*>");
    std::smatch a, b;
    ASSERT_TRUE(std::regex_search(first, a, header));
    ASSERT_TRUE(std::regex_search(again, b, header));
    EXPECT_EQ(b.str(), a.str());
    EXPECT_EQ(TagsOf(again, "ODD").size(), TagsOf(first, "ODD").size());
    // The whole file is the same but for what the README names: the
    // compartments' row identities (numbered on by the tables they went
    // into) and the species' stocks, fellings and areas computed anew.
    EXPECT_EQ(WithoutRecomputed(again), WithoutRecomputed(first));
  }
  // The stands' forest manager travels with its texts: the licence from the
  // manager table, and the other two as that table gives them.
  const std::vector<Attributes> stands = TagsOf(first, "POR");
  ASSERT_FALSE(stands.empty());
  EXPECT_EQ(stands.front().at("OLH"), "1");
  EXPECT_EQ(stands.front().at("OLH_LIC"), "OLH-77");
}

}  // namespace
}  // namespace sulka
