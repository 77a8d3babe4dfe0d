// The parcel-area table of a forest unit: its rows from a small Kev 98 unit
// and a small map with parcel pieces made by hand, its sort key, and the
// workbooks it is written to, read back from the .xlsx files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/files/inifile.h"
#include "forestcodelists/xlsxread.h"
#include "forestdata/codelists/codes/databaseclass.h"
#include "forestdata/codelists/util/workbook.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/inventory/transfer/parcelarea.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/records/model/records.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "support/forestinventory/kevunit.h"
#include "support/forestinventory/transfermap.h"
#include "support/core/scriptworld.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using sulka::testing::ReadXlsx;
using sulka::testing::TransferMap;
using sulka::testing::XlsxCell;
using sulka::testing::XlsxContent;

constexpr int kLhc = 611001;  // the unit code WriteKevUnit gives

// Compartment 1 lies in district 12, compartment 2 in district 5: the
// source order is the reverse of the sorted one. Cadastral area 712345
// carries a "*" in its name, which the sum row leaves out.
const std::vector<KevAreaElement>& Elements() {
  static const std::vector<KevAreaElement> elements = {
      {1, "a", "1", 'S', "1a", 1.2, 712345, 12, "10a/32a"},
      {1, "a", "1", 'B', "1", 0.35, 712345, 12, "10a/32a"},
      {2, "b", "1", 'S', "2 a", 0.5, 712346, 5, "10a"},
      {2, "b", "1", 'J', "2", 0.12, 712345, 5, "10a"},
      {2, "b", "1", 'O', "1", 0.05, 712346, 5, "10a"},
  };
  return elements;
}

// The Kev 98 source, its code lists and the program's template, written once.
class ParcelAreaSource {
 public:
  ParcelAreaSource() {
    WriteKevAreaUnit(folders.Data(), folders.Phs(), Elements(), {{5, "Revír Pod/Horou"}, {12, "Revír Zámek"}});
    WriteKevCodeLists(folders.Codes());
    WriteKevOpenCodeLists(folders.Codes());
    WriteKevCadastralAreas(folders.Codes(), {{712345, "Křižánky*"}, {712346, "Milovy"}});
    fs::create_directories(folders.Root() + "/sablony");
    fs::copy_file(fs::path(SULKA_SOURCE_DIR) / "data" / "sablony" / "PlochParc.txt",
                  folders.Root() + "/sablony/PlochParc.txt");
    IniFile gmr(folders.Root() + "/gmr.ini");
    gmr.WriteString("DATABASE", "DataNacist", "PATH=" + folders.Data());
    gmr.WriteString("DATABASE", "MANAGER", "NE");
    gmr.Save();
  }
  KevSourceFolders folders;
};

class ParcelArea : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterForestInventoryClasses();
    source_ = new ParcelAreaSource();
  }
  static void TearDownTestSuite() {
    delete source_;
    source_ = nullptr;
  }

  void SetUp() override {
    SetInventoryProgramFolder(Root());
    SetCodeListFolder(source_->folders.Codes());
    fs::remove_all(Vypocty());
    // The parcel pieces: the stand group of compartment 1 lies on two
    // parcels, its unstocked land touches one by a sliver only; the stand
    // group "2 a" is named without the blank on the map; other land 1 has
    // no feature.
    Tgis_Parcela* p120 = map.Parcel(120, 3, 10);
    map.ParcelPiece(map.Feature(kLhc, 1, 1, "a", "1", "1a", 1.2), 0.8, p120);
    map.ParcelPiece(map.Feature(kLhc, 1, 1, "a", "1", "1a"), 0.4, map.Parcel(121, 0, 10));
    Tgis_PorostniSkupina* bzl = map.Feature(kLhc, 1, 1, "a", "1", "1", 0.35);
    map.ParcelPiece(bzl, 0.0008, map.Parcel(130, 0, 2));
    map.ParcelPiece(bzl, 0.0010, map.Parcel(131, 0, 2));
    map.ParcelPiece(map.Feature(kLhc, 1, 2, "b", "1", "2a", 0.5), 0.5, map.Parcel(150, 0, 10));
    map.ParcelPiece(map.Feature(kLhc, 1, 2, "b", "1", "1", 0.05), 0.05, map.Parcel(141, 2, 14));
  }
  void TearDown() override {
    ReleaseExcelReport();
    SetCodeListFolder("");
    SetInventoryProgramFolder("");
  }

  static std::string Root() { return source_->folders.Root(); }
  static fs::path Vypocty() { return fs::path(source_->folders.Data()) / "vypocty"; }

  // The table of a unit made for the test.
  TPlochovkaParcelySULKAmn* Compute() {
    provedVypoctySulka(*unit, [this](std::string_view s) { status.emplace_back(s); }, map.ObjectModel());
    return CurrentPlochovka();
  }

  std::vector<std::string> Written() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Vypocty())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static inline ParcelAreaSource* source_ = nullptr;
  ScopedHeadlessServices services;
  TransferMap map;
  Owned<TLesniCelek> unit{new TLesniCelek()};
  std::vector<std::string> status;
};

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(ParcelArea, RowsFollowTheParcelPiecesInSortedOrder) {
  std::vector<std::string> unitStatus;
  unit->StatusControl = [&](std::string_view s) { unitStatus.emplace_back(s); };
  TPlochovkaParcelySULKAmn* table = Compute();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetOwner(0), unit.get());
  EXPECT_EQ(table->GetLesniCelek(), unit.get());
  EXPECT_EQ(unitStatus, (std::vector<std::string>{"nacteno odd 1", "nacteno odd 2"}));
  EXPECT_EQ(status, std::vector<std::string>{"provedVypoctySulka hotovo"});
  // Only the table stays: the last compartment read is gone.
  EXPECT_EQ(unit->GetLHC()->GetOddeleni(), nullptr);

  struct Row {
    int org, ku;
    const char* parcela;
    const char* parPod;
    int druh;
    double vymera;
    int odd;
    const char* dil;
    const char* psk;
    const char* kateg;
    double por, bzl, jinp, ost;
  };
  const Row expected[] = {
      // District 5 sorts before district 12. Other land without a feature keeps one row without a parcel.
      {5, 712345, "", "", 0, 0, 2, "b", "2", "", 0, 0, 0.12, 0},
      {5, 712346, "141", "2", 14, 0.05, 2, "b", "1", "", 0, 0, 0, 0.05},
      {5, 712346, "150", "0", 10, 0.5, 2, "b", "2a", "10a", 0.5, 0, 0, 0},
      // The sliver of 0.0008 ha is left out, the piece of 0.0010 ha kept.
      {12, 712345, "131", "0", 2, 0.001, 1, "a", "1", "", 0, 0.35, 0, 0},
      // Two parcels, two rows; only the first carries the group's area.
      {12, 712345, "120", "3", 10, 0.8, 1, "a", "1a", "10a/32a", 1.2, 0, 0, 0},
      {12, 712345, "121", "0", 10, 0.4, 1, "a", "1a", "10a/32a", 0, 0, 0, 0},
  };
  ASSERT_EQ(table->GetCount(), int(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const Row& x = expected[i];
    const auto* r = table->GetElement(int(i))->As<TPlochovkaParcelySULKA>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->NOrgUr2, x.org);
    EXPECT_EQ(r->NKatastr, x.ku);
    EXPECT_EQ(r->Nparcela, x.parcela);
    EXPECT_EQ(r->NParPod, x.parPod);
    EXPECT_EQ(r->Ndruh_poz, x.druh);
    EXPECT_NEAR(r->Nvymera_PK_KN, x.vymera, 1e-9);
    EXPECT_EQ(r->NOdd, x.odd);
    EXPECT_EQ(r->NDil, x.dil);
    EXPECT_EQ(r->NPor, "1");
    EXPECT_EQ(r->NPSKBzlJpOst, x.psk);
    EXPECT_EQ(r->NKateg, x.kateg);
    EXPECT_DOUBLE_EQ(r->NporPuda, x.por);
    EXPECT_DOUBLE_EQ(r->NBzlPuda, x.bzl);
    EXPECT_DOUBLE_EQ(r->NJinpPuda, x.jinp);
    EXPECT_DOUBLE_EQ(r->NOstPuda, x.ost);
    EXPECT_EQ(r->NBZL_POZN, "");
    EXPECT_EQ(r->NJP_POZN, "");
  }
  EXPECT_EQ(table->GetElement(0)->GetName().rfind("PlochParc ", 0), 0u);
}

TEST_F(ParcelArea, TheSortKeyPadsEveryPartWithZeros) {
  struct Case {
    int org, ku, odd;
    const char* dil;
    const char* por;
    const char* psk;
    const char* key;
  };
  const Case cases[] = {
      {5, 712345, 2, "b", "1", "2a", "0005000712345" "0002" "b" "1" "00000000000002a"},
      {12, 712345, 14, "a", "", "1", "0012000712345" "0014" "a" "0" "000000000000001"},
      // A longer text stays whole.
      {123456, 1234567890, 12345, "ab", "12", "1234567890123456", "123456" "1234567890" "12345" "ab" "12" "1234567890123456"},
  };
  for (const Case& c : cases) {
    TPlochovkaParcelySULKA row;
    row.NOrgUr2 = c.org;
    row.NKatastr = c.ku;
    row.NOdd = c.odd;
    row.NDil = c.dil;
    row.NPor = c.por;
    row.NPSKBzlJpOst = c.psk;
    EXPECT_EQ(row.GetPropertyText("OrgUrKatast"), c.key) << c.psk;
  }
}

TEST_F(ParcelArea, EachDistrictGetsAWorkbookWithASumRowPerCadastralArea) {
  Compute();
  ExportPlochovkaToExcel();
  EXPECT_TRUE(services.ui.Texts().empty()) << services.ui.Texts().front();
  // The district's name "Revír Pod/Horou" is one file name; nothing but
  // the districts' workbooks is written.
  EXPECT_EQ(Written(), (std::vector<std::string>{"Revír Pod_Horou.xlsx", "Revír Zámek.xlsx"}));

  struct Cell {
    int row, col;
    const char* text;  // nullptr: a number
    double number;
  };
  auto check = [](const XlsxContent& book, const std::vector<Cell>& cells, const std::vector<int>& bordered) {
    for (const Cell& c : cells) {
      SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
      auto it = book.cells.find({c.row, c.col});
      ASSERT_NE(it, book.cells.end());
      if (c.text) {
        EXPECT_EQ(it->second.kind, XlsxCell::Kind::Text);
        EXPECT_EQ(it->second.text, c.text);
      } else {
        EXPECT_EQ(it->second.kind, XlsxCell::Kind::Number);
        EXPECT_NEAR(it->second.number, c.number, 1e-9);
      }
    }
    for (int row = 6; row <= 12; ++row) {
      const bool wanted = std::find(bordered.begin(), bordered.end(), row) != bordered.end();
      for (int col : {1, 22}) {
        auto it = book.cells.find({row, col});
        EXPECT_EQ(it != book.cells.end() ? it->second.bottom : "", wanted ? "medium" : "") << row << "," << col;
      }
    }
  };

  const XlsxContent five = ReadXlsx((Vypocty() / "Revír Pod_Horou.xlsx").string());
  EXPECT_EQ(five.sheetNames, std::vector<std::string>{"List1"});
  EXPECT_EQ(five.cells.at({1, 1}).text, "Plochy prvků lesního celku po katastrálních parcelách");
  // The template's rows 6 to 8 are gone: the first data row is row 6.
  check(five,
        {
            {6, 1, "712345", 0}, {6, 5, "0", 0}, {6, 7, "2", 0}, {6, 8, "b", 0}, {6, 9, "1", 0},
            {6, 10, "2", 0}, {6, 19, nullptr, 0.12}, {6, 21, nullptr, 0.12},
            {7, 1, "Katastr:Křižánky", 0}, {7, 19, nullptr, 0.12}, {7, 21, nullptr, 0.12},
            {8, 1, "712346", 0}, {8, 3, "141", 0}, {8, 4, "2", 0}, {8, 5, "14", 0}, {8, 6, nullptr, 0.05},
            {8, 22, nullptr, 0.05},
            {9, 3, "150", 0}, {9, 10, "2a", 0}, {9, 6, nullptr, 0.5}, {9, 14, nullptr, 0.5}, {9, 16, nullptr, 0.5},
            {9, 21, nullptr, 0.5},
            {10, 1, "Katastr:Milovy", 0}, {10, 6, nullptr, 0.55}, {10, 14, nullptr, 0.5}, {10, 16, nullptr, 0.5},
            {10, 21, nullptr, 0.5}, {10, 22, nullptr, 0.05},
        },
        {6, 7, 9, 10});
  // Zeros and empty texts leave their cells blank.
  for (const std::pair<int, int>& empty : {std::pair{6, 3}, {6, 6}, {6, 14}, {6, 16}, {6, 17}, {6, 22}, {8, 14}, {7, 22}}) {
    auto it = five.cells.find(empty);
    EXPECT_TRUE(it == five.cells.end() || it->second.kind == XlsxCell::Kind::Blank) << empty.first << "," << empty.second;
  }
  EXPECT_EQ(five.cells.count({11, 1}), 0u);

  const XlsxContent twelve = ReadXlsx((Vypocty() / "Revír Zámek.xlsx").string());
  check(twelve,
        {
            {6, 3, "131", 0}, {6, 6, nullptr, 0.001}, {6, 14, nullptr, 0.35}, {6, 17, nullptr, 0.35},
            {6, 21, nullptr, 0.35},
            {7, 3, "120", 0}, {7, 4, "3", 0}, {7, 6, nullptr, 0.8}, {7, 10, "1a", 0}, {7, 16, nullptr, 1.2},
            {8, 3, "121", 0}, {8, 4, "0", 0}, {8, 6, nullptr, 0.4},
            {9, 1, "Katastr:Křižánky", 0}, {9, 6, nullptr, 1.201}, {9, 14, nullptr, 1.55}, {9, 16, nullptr, 1.2},
            {9, 17, nullptr, 0.35}, {9, 21, nullptr, 1.55},
        },
        {8, 9});
  EXPECT_EQ(twelve.cells.at({8, 16}).kind, XlsxCell::Kind::Blank);
}

// Without the program's list of all cadastral areas the sum rows take the
// names from the unit's own list of its areas, never a code marker.
TEST_F(ParcelArea, WithoutTheProgramsListTheUnitsOwnNamesTheAreas) {
  const fs::path list = fs::path(source_->folders.Codes()) / "KU6.DB";
  const fs::path kept = fs::path(Root()) / "KU6.kept";
  fs::rename(list, kept);
  Compute();
  ExportPlochovkaToExcel();
  fs::rename(kept, list);
  const XlsxContent five = ReadXlsx((Vypocty() / "Revír Pod_Horou.xlsx").string());
  EXPECT_EQ(five.cells.at({7, 1}).text, "Katastr:Křižánky");
  EXPECT_EQ(five.cells.at({10, 1}).text, "Katastr:Milovy");
}

// The files written are named to the caller, in order.
TEST_F(ParcelArea, TheExportNamesTheWorkbooksItWrote) {
  Compute();
  EXPECT_EQ(ExportPlochovkaToExcel(), (std::vector<std::string>{(Vypocty() / "Revír Pod_Horou.xlsx").string(),
                                                                (Vypocty() / "Revír Zámek.xlsx").string()}));
}

TEST(ParcelAreaFileName, TheDistrictsNameBecomesOneFileNameComponent) {
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {
      {"Revír Zámek", "Revír Zámek"},
      {"Pod/Horou", "Pod_Horou"},
      {"..\\..\\etc", "_.._etc"},
      {"C:\\x", "C__x"},
      {"a*b?c\"d<e>f|g", "a_b_c_d_e_f_g"},
      {"řádek\nnový\t", "řádek_nový_"},
      {" Revír. ", "Revír"},
      {"..", "7"},
      {"", "7"},
      {" . ", "7"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlochovkaFileName(c.name, 7), c.file) << c.name;
}

TEST_F(ParcelArea, AnOlderWorkbookIsReplacedOnlyByAWholeNewOne) {
  Compute();
  fs::create_directories(Vypocty());
  const fs::path five = Vypocty() / "Revír Pod_Horou.xlsx";
  const fs::path twelve = Vypocty() / "Revír Zámek.xlsx";
  std::ofstream(five, std::ios::binary) << "older five";
  std::ofstream(twelve, std::ios::binary) << "older twelve";
  // The workbook writer's temporary name beside the file is taken by a
  // folder, so the new workbook of district 5 cannot be written.
  const fs::path blocked = Vypocty() / (".Revír Pod_Horou.xlsx." + std::to_string(getpid()) + ".tmp");
  fs::create_directories(blocked / "x");

  ExportPlochovkaToExcel();
  EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{"Nepodařilo se uložení do souboru ** " + five.string()});
  EXPECT_EQ(Bytes(five), "older five");
  // The next district goes on, and its older file is replaced.
  EXPECT_EQ(ReadXlsx(twelve.string()).cells.at({6, 3}).text, "131");
  fs::remove_all(blocked);
  EXPECT_EQ(Written(), (std::vector<std::string>{"Revír Pod_Horou.xlsx", "Revír Zámek.xlsx"}));
}

TEST_F(ParcelArea, AnOutputFolderThatCannotBeWrittenStopsTheListBeforeAnyFile) {
  Compute();
  fs::remove_all(Vypocty());
  // A file where the reports' folder should be: no folder can be made there.
  std::ofstream(Vypocty(), std::ios::binary) << "not a folder";
  const std::vector<std::string> before = [] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Vypocty().parent_path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }();
  ExportPlochovkaToExcel();
  EXPECT_EQ(services.ui.Texts(),
            std::vector<std::string>{"Sestavy nebudou uloženy v XLS. Nepodařilo se navázat spojení sExcelem"});
  std::vector<std::string> after;
  for (const auto& e : fs::directory_iterator(Vypocty().parent_path())) after.push_back(e.path().filename().string());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  EXPECT_EQ(Bytes(Vypocty()), "not a folder");
  fs::remove(Vypocty());
}

TEST_F(ParcelArea, WithoutTheTemplateNothingIsWritten) {
  Compute();
  const std::string tmpl = Root() + "/sablony/PlochParc.txt";
  const std::string kept = Root() + "/PlochParc.kept";
  fs::rename(tmpl, kept);
  ExportPlochovkaToExcel();
  fs::rename(kept, tmpl);
  ASSERT_FALSE(services.ui.Texts().empty());
  EXPECT_EQ(services.ui.Texts().back(), "Sestavy nebudou uloženy v XLS. Nepodařilo se navázat spojení sExcelem");
  EXPECT_FALSE(fs::exists(Vypocty()) && !fs::is_empty(Vypocty()));
}

// Scripts reach both operations by name; the running world's map has no
// forest here, so every element keeps one row without parcels.
TEST_F(ParcelArea, ScriptsRunBothOperationsByName) {
  sulka::testing::ScriptWorld script;
  for (const char* line : {"CREATEELEMENT(LesniCelek, U)", "CREATEELEMENT(provedVypoctySulka, P)", "P.LesniCelek = U",
                           "P.DOIT()", "CREATEELEMENT(ExportPlochovkaToExcel, E)", "E.DOIT()"})
    script.One(line);
  TPlochovkaParcelySULKAmn* table = CurrentPlochovka();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetCount(), int(Elements().size()));
  EXPECT_EQ(Written(), (std::vector<std::string>{"Revír Pod_Horou.xlsx", "Revír Zámek.xlsx"}));
}

TEST_F(ParcelArea, ExportingWithoutATableSaysSo) {
  ASSERT_EQ(CurrentPlochovka(), nullptr);  // the table of an earlier test went with its unit
  ExportPlochovkaToExcel();
  EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{"Tabulka ploch po parcelách není spočtena."});
}

}  // namespace
}  // namespace sulka
