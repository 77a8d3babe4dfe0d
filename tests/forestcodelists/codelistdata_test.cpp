// The code lists the program ships in data/ciselnik. They are Paradox tables
// written through the table engine: with the environment variable
// SULKA_WRITE_SAMPLE set this test writes them anew; otherwise it reads the
// shipped ones the way the records do.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/codes/databaseclass.h"
#include "records_fixture.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// Keeps the code lists as literal rows and checks the tables in the source tree against them.
// ShippedFiles joins each file name with its fields, key and rows, and both the writing test and
// the reading test walk that one list. An edited row reaches the shipped tables only through a run
// with SULKA_WRITE_SAMPLE set. Until then the reading test notices a changed number of rows but
// not a changed text, since its lookups compare the tables with texts of their own.
const fs::path kFolder = fs::path(SULKA_SOURCE_DIR) / "data" / "ciselnik";

using Rows = std::vector<std::vector<std::string>>;

// Describes one table. The cells of a row are matched to defs by position, so their order has to
// agree; key holds field names and must name entries of defs.
struct CodeFile {
  const char* file;
  FieldDefs defs;
  std::vector<std::string> key;
  Rows rows;
};

// Tree species: abbreviation, Czech name, Latin name.
const Rows kSpecies{
    {"SM", "smrk ztepilý", "Picea abies"},          {"SMP", "smrk pichlavý", "Picea pungens"},
    {"JD", "jedle bělokorá", "Abies alba"},          {"JDO", "jedle obrovská", "Abies grandis"},
    {"BO", "borovice lesní", "Pinus sylvestris"},    {"BC", "borovice černá", "Pinus nigra"},
    {"VJ", "borovice vejmutovka", "Pinus strobus"},  {"KOS", "borovice kleč", "Pinus mugo"},
    {"MD", "modřín opadavý", "Larix decidua"},       {"DG", "douglaska tisolistá", "Pseudotsuga menziesii"},
    {"TS", "tis červený", "Taxus baccata"},          {"BK", "buk lesní", "Fagus sylvatica"},
    {"DB", "dub letní", "Quercus robur"},            {"DBZ", "dub zimní", "Quercus petraea"},
    {"DBC", "dub červený", "Quercus rubra"},         {"HB", "habr obecný", "Carpinus betulus"},
    {"JS", "jasan ztepilý", "Fraxinus excelsior"},   {"JV", "javor klen", "Acer pseudoplatanus"},
    {"KL", "javor mléč", "Acer platanoides"},        {"BB", "javor babyka", "Acer campestre"},
    {"JL", "jilm horský", "Ulmus glabra"},           {"LP", "lípa srdčitá", "Tilia cordata"},
    {"BR", "bříza bělokorá", "Betula pendula"},      {"OL", "olše lepkavá", "Alnus glutinosa"},
    {"OLS", "olše šedá", "Alnus incana"},            {"OS", "topol osika", "Populus tremula"},
    {"TP", "topol", "Populus"},                      {"VR", "vrba", "Salix"},
    {"JR", "jeřáb ptačí", "Sorbus aucuparia"},       {"BRK", "jeřáb břek", "Sorbus torminalis"},
    {"TR", "třešeň ptačí", "Prunus avium"},          {"AK", "trnovník akát", "Robinia pseudoacacia"},
    {"KS", "kaštanovník jedlý", "Castanea sativa"},
};

// Forest categories after the forest act: commercial, protective and
// special-purpose forests.
const Rows kCategories{
    {"10", "les hospodářský"},
    {"21a", "les ochranný na mimořádně nepříznivém stanovišti"},
    {"21b", "les ochranný vysokohorský pod hranicí stromové vegetace"},
    {"21c", "les ochranný v klečovém vegetačním stupni"},
    {"31a", "les v pásmu hygienické ochrany vodního zdroje I. stupně"},
    {"31b", "les v ochranném pásmu zdroje přírodních léčivých a minerálních vod"},
    {"31c", "les na území národního parku nebo národní přírodní rezervace"},
    {"32a", "les v první zóně chráněné krajinné oblasti, přírodní rezervaci nebo přírodní památce"},
    {"32b", "les lázeňský"},
    {"32c", "les příměstský a další les se zvýšenou rekreační funkcí"},
    {"32d", "les sloužící lesnickému výzkumu a výuce"},
    {"32e", "les se zvýšenou funkcí půdoochrannou, vodoochrannou, klimatickou nebo krajinotvornou"},
    {"32f", "les potřebný pro zachování biologické různorodosti"},
    {"32g", "les v uznané oboře a samostatné bažantnici"},
    {"32h", "les, v němž jiný oprávněný veřejný zájem vyžaduje odlišný způsob hospodaření"},
};

// Natural forest regions.
const Rows kRegions{
    {"1", "Krušné hory"},
    {"2", "Podkrušnohorské pánve"},
    {"3", "Karlovarská vrchovina"},
    {"4", "Doupovské hory"},
    {"5", "České středohoří"},
    {"6", "Západočeská pahorkatina"},
    {"7", "Brdská vrchovina"},
    {"8", "Křivoklátsko a Český kras"},
    {"9", "Rakovnicko-kladenská pahorkatina"},
    {"10", "Středočeská pahorkatina"},
    {"11", "Český les"},
    {"12", "Předhoří Šumavy a Novohradských hor"},
    {"13", "Šumava"},
    {"14", "Novohradské hory"},
    {"15", "Jihočeské pánve"},
    {"16", "Českomoravská vrchovina"},
    {"17", "Polabí"},
    {"18", "Severočeská pískovcová plošina a Český ráj"},
    {"19", "Lužická pískovcová vrchovina"},
    {"20", "Lužická pahorkatina"},
    {"21", "Jizerské hory a Ještěd"},
    {"22", "Krkonoše"},
    {"23", "Podkrkonoší"},
    {"24", "Sudetské mezihoří"},
    {"25", "Orlické hory"},
    {"26", "Předhoří Orlických hor"},
    {"27", "Hrubý Jeseník"},
    {"28", "Předhoří Hrubého Jeseníku"},
    {"29", "Nízký Jeseník"},
    {"30", "Drahanská vrchovina"},
    {"31", "Českomoravské mezihoří"},
    {"32", "Slezská nížina"},
    {"33", "Předhoří Českomoravské vrchoviny"},
    {"34", "Hornomoravský úval"},
    {"35", "Jihomoravské úvaly"},
    {"36", "Středomoravské Karpaty"},
    {"37", "Kelečská pahorkatina"},
    {"38", "Bílé Karpaty a Vizovické vrchy"},
    {"39", "Podbeskydská pahorkatina"},
    {"40", "Moravskoslezské Beskydy"},
    {"41", "Hostýnsko-vsetínské vrchy a Javorníky"},
};

// KOD is six characters wide, which the cadastral codes such as 712345 fill completely. A longer
// code needs a wider field here, and that widens it in each list sharing this layout.
FieldDefs KodPopis() { return {{"KOD", FieldType::String, 6}, {"POPIS", FieldType::String, 100}}; }

// The cadastral areas of the sample unit (data/samples/kev98), by their
// six-digit codes.
const Rows kCadastralAreas{{"712345", "Křižánky"}, {"712346", "Milovy"}, {"712347", "Herálec"}};

// Builds the whole list anew on each call. The regions and the cadastral areas each serve two
// files, so one edit to kRegions changes both Cis_LeOb.db and CisLeOb99.db at the next writing.
std::vector<CodeFile> ShippedFiles() {
  // The species table differs from the others: its code field is CKOD, and POPIS holds the Latin
  // name while POPIS_CS holds the Czech one. The row SM, smrk ztepilý, Picea abies fills CKOD,
  // POPIS_CS and POPIS in that order.
  return {
      {"CIS_DREV.DB",
       {{"CKOD", FieldType::String, 6}, {"POPIS_CS", FieldType::String, 40}, {"POPIS", FieldType::String, 40}},
       {"CKOD"},
       kSpecies},
      {"Kategori.db", KodPopis(), {"KOD"}, kCategories},
      {"Zpusob.db", KodPopis(), {"KOD"}, {{"1", "podrostní"}, {"2", "násečný"}, {"3", "holosečný"}, {"4", "výběrný"}}},
      {"tvar.db", KodPopis(), {"KOD"}, {{"1", "les vysoký"}, {"2", "les nízký"}, {"3", "les střední"}}},
      {"Cis_LeOb.db", KodPopis(), {"KOD"}, kRegions},
      {"CisLeOb99.db", KodPopis(), {"KOD"}, kRegions},
      {"KU6.DB", KodPopis(), {"KOD"}, kCadastralAreas},
      {"KatasCel.DB", KodPopis(), {"KOD"}, kCadastralAreas},
      // Municipalities with extended powers under their office numbers
      // (200000 + the number), with the code of their region.
      {"ORP.DB",
       {{"KOD", FieldType::String, 6}, {"POPIS", FieldType::String, 60}, {"KN", FieldType::String, 5}},
       {"KOD"},
       {{"206109", "Pacov", "CZ063"}}},
      {"CIS_Gen_PUV.DB",
       KodPopis(),
       {"KOD"},
       {{"1", "autochtonní (původní)"}, {"2", "alochtonní (nepůvodní)"}, {"3", "původ neznámý"}}},
  };
}

TEST(ShippedCodeLists, WrittenByTheProgram) {
  // Only the presence of the variable counts, whatever its value. A normal run reports a skip here
  // and leaves the tables in the source tree untouched.
  if (!std::getenv("SULKA_WRITE_SAMPLE")) GTEST_SKIP() << "SULKA_WRITE_SAMPLE not set";
  fs::create_directories(kFolder);
  for (const CodeFile& f : ShippedFiles()) {
    Table t;
    t.SetDatabaseName(kFolder.string());
    t.SetTableName(f.file);
    // Folder and name must be set before the table is created, and it must exist before it can be
    // opened. f.key makes the code the key, so a code may occur only once in a list.
    t.CreateTable(f.defs, f.key);
    t.Open();
    // Append starts a record, the inner loop fills it and Post stores it. For ORP.DB the cells
    // 206109, Pacov and CZ063 go to fields 0, 1 and 2, which are KOD, POPIS and KN.
    for (const auto& row : f.rows) {
      t.Append();
      for (size_t i = 0; i < row.size(); ++i) t.FieldAt(int(i)).SetAsString(row[i]);
      t.Post();
    }
    t.Close();
  }
}

// A fresh installation shows code texts.
class ShippedCodeListsTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // The lookups are given a table kind and no path, so the folder has to be set before the test
    // body runs.
    SetCodeListFolder(kFolder.string());
  }
  void TearDown() override {
    // The setting lives outside the fixture object, so kFolder could otherwise stay in force for
    // tests that run later in this process.
    SetCodeListFolder("");
    RecordsTest::TearDown();
  }
};

TEST_F(ShippedCodeListsTest, TheRecordsFindTheirTexts) {
  Owned<tciselnik> holder(new tciselnik());
  // Some keys differ in case from the stored codes: sm must find SM and 32B must find 32b. Field
  // names vary too, with Kod standing for KOD, so the lookup has to ignore case in both. The two
  // tb_DrevCis cases read different result fields: sm gives a Czech name, DBZ a Latin one.
  struct Case {
    CodeTable table;
    const char *keyField, *key, *resultField, *text;
  } cases[] = {
      {CodeTable::tb_DrevCis, "CKOD", "sm", "POPIS_CS", "smrk ztepilý"},
      {CodeTable::tb_DrevCis, "CKOD", "DBZ", "POPIS", "Quercus petraea"},
      {CodeTable::Tb_Ktg, "KOD", "32B", "POPIS", "les lázeňský"},
      {CodeTable::tb_HZ, "Kod", "3", "POPIS", "holosečný"},
      {CodeTable::tb_tvar, "Kod", "2", "POPIS", "les nízký"},
      {CodeTable::tb_LeOb98, "Kod", "13", "POPIS", "Šumava"},
      {CodeTable::tb_LeOb99, "Kod", "41", "POPIS", "Hostýnsko-vsetínské vrchy a Javorníky"},
      {CodeTable::tb_KU6a, "Kod", "712346", "POPIS", "Milovy"},
      {CodeTable::tb_ORP, "Kod", "206109", "KN", "CZ063"},
      {CodeTable::tb_Gen_PUV, "Kod", "1", "POPIS", "autochtonní (původní)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LookupCodeText(holder->GetTable(c.table), c.keyField, c.key, c.resultField), c.text) << c.key;
  // Every shipped file opens with the rows it was written with.
  for (const CodeFile& f : ShippedFiles()) {
    Table t;
    t.SetTableName((kFolder / f.file).string());
    t.Open();
    // Only the count is compared: both region tables, for example, must have 41 records. Adding a
    // row above without writing the tables anew makes this fail, and the remaining files are still
    // checked.
    EXPECT_EQ(t.RecordCount(), int(f.rows.size())) << f.file;
  }
}

}  // namespace
}  // namespace sulka::testing
