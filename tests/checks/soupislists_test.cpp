#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "checks/reports/soupislists.h"
#include "checks/reports/soupisparcel.h"
#include "forestdata/codelists/util/workbook.h"
#include "forestdata/codelists/util/xlsxreader.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "layertools_fixture.h"
#include "support/foresttools/detailgrid.h"
#include "support/foresttools/parcelgrid.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SoupisListsTest : public LayerToolsTest {
 protected:
  void SetUp() override {
    LayerToolsTest::SetUp();
    SetSoupisListWriterFactory(&MakeSoupisListWriter);
    ReleaseExcelReport();
    folder = fs::temp_directory_path() / ("sulka_soupislists_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    ReleaseExcelReport();
    fs::remove_all(folder);
    LayerToolsTest::TearDown();
  }
  // Stand groups in square cells: column c is compartment c+1, sub-
  // compartment a, stand 1, the group named by compartment and row.
  DetailGrid Forest(int columns, int rows, double side) {
    return MakeDetailGrid(holder, columns, rows, side, [](int c, int r) {
      const std::string number = std::to_string(c + 1);
      return CellPath{c + 1, "a", "1", number + "a1" + static_cast<char>('a' + r)};
    });
  }
  TSoupisParcel* Tool(const ParcelGrid& p, const DetailGrid& d) {
    auto* tool = MakeTool<TSoupisParcel>();
    tool->ByPAR = true;
    tool->SetParcelModel(p.model);
    tool->SetForestModel(d.model);
    tool->SetPARLines(p.linPar);
    tool->SetDETLines(d.linDet);
    tool->SetDETAreas(d.areDet);
    tool->ReportsFolder = folder.string();
    return tool;
  }
  // Official areas: each part and its parcel the given hectares.
  static void Official(const ParcelGrid& p, double ha) {
    for (Tgis_ParcelaCast* part : p.parts)
      if (part) {
        part->SetVymera(ha);
        part->GetParcela()->SetVymera(ha);
      }
  }
  // The run's workbook as the reports folder holds it; the held
  // application keeps no copy.
  std::unique_ptr<TWorkbook> WrittenBook(const TSoupisParcel* tool) {
    EXPECT_EQ(fs::path(tool->WrittenPath).parent_path(), folder / "vypocty");
    EXPECT_TRUE(HeldExcelApplication() == nullptr || HeldExcelApplication()->Count() == 0);
    if (tool->WrittenPath.empty()) return nullptr;
    return ReadXlsxWorkbook(tool->WrittenPath);
  }
  fs::path folder;
};

const WorkbookCell& CellOf(const TWorksheet& s, int row, int col) {
  static const WorkbookCell empty;
  const WorkbookCell* c = s.Cell(row, col);
  return c ? *c : empty;
}
std::string TextOf(const TWorksheet& s, int row, int col) { return CellOf(s, row, col).text; }
double NumberOf(const TWorksheet& s, int row, int col) { return CellOf(s, row, col).number; }
bool Filled(const TWorksheet& s, int row, int col) { return CellOf(s, row, col).kind != WorkbookCell::Kind::Empty; }

// The numbers of the column below its header row, each once, in order.
std::vector<double> ParcelNumbers(const TWorksheet& s, int column) {
  std::vector<double> numbers;
  for (const auto& [at, cell] : s.Cells())
    if (at.second == column && at.first > 1 && cell.kind == WorkbookCell::Kind::Number) numbers.push_back(cell.number);
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

TEST_F(SoupisListsTest, HtmlListMatchesItsGoldenBytes) {
  ParcelGrid p = MakeParcelGrid(holder, {"11."});
  DetailGrid d = Forest(2, 1, 10);
  Official(p, 12.5);
  p.katastr->Nazev = "Lhota <Dolní> & \"Horní\"";
  TSoupisParcel* tool = Tool(p, d);
  tool->HTML = true;
  tool->DynamicProps = "Name";
  const fs::path target = folder / "out" / "seznam.htm";
  tool->FileName = target.string();
  tool->DoIt();
  EXPECT_EQ(tool->Error, 0);
  // The script's name is kept; the file is put in place whole.
  EXPECT_EQ(tool->FileName, target.string());
  EXPECT_FALSE(fs::exists(target.string() + ".tmp"));
  const fs::path goldenPath = fs::path(SULKA_TEST_DATA_DIR) / "soupis_parcel.htm";
  if (std::getenv("SULKA_UPDATE_GOLDEN")) fs::copy_file(target, goldenPath, fs::copy_options::overwrite_existing);
  const std::string golden = ReadBytes(goldenPath);
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(ReadBytes(target), golden);
  // No workbook was made.
  EXPECT_TRUE(HeldExcelApplication() == nullptr || HeldExcelApplication()->Count() == 0);
}

// The list's own writer, failing after its first cadastral area.
class FailingWriter : public SoupisListWriter {
 public:
  explicit FailingWriter(TSoupisParcel& tool) : inner_(MakeSoupisListWriter(tool)) {}
  bool Open() override { return inner_->Open(); }
  void CadastralArea(Tgis_Katastr* area) override {
    inner_->CadastralArea(area);
    throw std::runtime_error("writing failed");
  }
  void CompartmentHeader() override {}
  void Compartment(Tgis_Oddeleni*) override {}
  void LandUseLists() override {}
  void Close() override { inner_->Close(); }

 private:
  std::unique_ptr<SoupisListWriter> inner_;
};

TEST_F(SoupisListsTest, HtmlFileGetsItsClosingLinesAfterAFailure) {
  ParcelGrid p = MakeParcelGrid(holder, {"1"});
  DetailGrid d = Forest(1, 1, 10);
  SetSoupisListWriterFactory(
      [](TSoupisParcel& tool) -> std::unique_ptr<SoupisListWriter> { return std::make_unique<FailingWriter>(tool); });
  TSoupisParcel* tool = Tool(p, d);
  tool->HTML = true;
  const fs::path target = folder / "Soupis.htm";
  tool->FileName = target.string();
  EXPECT_THROW(tool->DoIt(), std::runtime_error);
  const std::string text = ReadBytes(target);
  EXPECT_NE(text.find("<td>1</td>"), std::string::npos);
  EXPECT_TRUE(text.ends_with("  </tbody>\r\n</table>\r\n</body>\r\n</html>\r\n"));
  EXPECT_FALSE(fs::exists(target.string() + ".tmp"));
}

TEST_F(SoupisListsTest, HtmlFileThatCannotBeWrittenIsReported) {
  ParcelGrid p = MakeParcelGrid(holder, {"1"});
  DetailGrid d = Forest(1, 1, 10);
  { std::ofstream(folder / "plain") << "x"; }
  const fs::path target = folder / "plain" / "Soupis.htm";
  TSoupisParcel* tool = Tool(p, d);
  tool->HTML = true;
  tool->FileName = target.string();
  tool->DoIt();
  EXPECT_EQ(tool->Error, 3);
  EXPECT_EQ(LastBox(), "Nelze zapsat soubor " + target.string());
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(target.string() + ".tmp"));
}

TEST_F(SoupisListsTest, HtmlNamesAndTheDefaultFile) {
  EXPECT_EQ(HtmlEscape("a<b>&\"c\""), "a&lt;b&gt;&amp;&quot;c&quot;");
  const fs::path path(DefaultSoupisHtmlPath());
  EXPECT_EQ(path.filename(), "Soupis.htm");
  EXPECT_EQ(path.parent_path().filename(), "vypocty");
  // "Čáp" in code page 852; UTF-8 stays as it is.
  EXPECT_EQ(SoupisListText("\xAC\xA0p"), "Čáp");
  EXPECT_EQ(SoupisListText("Čáp"), "Čáp");
}

TEST_F(SoupisListsTest, AListWithoutHtmlFormGoesToAWorkbook) {
  ParcelGrid p = MakeParcelGrid(holder, {"11"});
  DetailGrid d = Forest(2, 1, 10);
  TSoupisParcel* tool = Tool(p, d);
  tool->HTML = true;
  tool->BySKP = true;
  tool->FileName = (folder / "x.htm").string();
  tool->DoIt();
  EXPECT_EQ(tool->Error, 0);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().front(), "Tento soupis nemá podobu HTML: zapisuje se do sešitu.");
  EXPECT_FALSE(fs::exists(folder / "x.htm"));
  EXPECT_EQ(tool->WrittenPath, (folder / "vypocty" / "Soupis parcel podle skupin.xlsx").string());
  std::unique_ptr<TWorkbook> book = WrittenBook(tool);
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->WorksheetAt(0).Name(), "Soupis parcel");
}

// Each list's workbook goes into the reports folder ("vypocty" of the
// project) under the list's name, and the held application lets it go.
TEST_F(SoupisListsTest, EachListIsWrittenIntoTheReportsFolderUnderItsName) {
  ParcelGrid p = MakeParcelGrid(holder, {"11"});
  DetailGrid d = Forest(2, 1, 10);
  Official(p, 0.01);
  struct Case {
    bool byPar, bySkp, kultury;
    const char* file;
    // The first sheet, and the column holding the parcel numbers (0: the
    // grid's parcels have no row there).
    const char* sheet;
    int parcelColumn;
  } cases[] = {
      {true, false, false, "Soupis parcel.xlsx", "Soupis parcel", 1},
      {true, true, false, "Soupis parcel podle skupin.xlsx", "Soupis parcel", 3},
      {false, false, false, "Soupis parcel podle oddělení.xlsx", "Soupis parcel", 7},
      {true, false, true, "Kultury.xlsx", "Ostatní pozemky", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TSoupisParcel* tool = Tool(p, d);
    tool->ByPAR = c.byPar;
    tool->BySKP = c.bySkp;
    tool->Kultury = c.kultury;
    tool->DoIt();
    EXPECT_EQ(tool->Error, 0);
    EXPECT_EQ(tool->WrittenPath, (folder / "vypocty" / c.file).string());
    EXPECT_EQ(Boxes().back(), "Sešit uložen do souboru " + tool->WrittenPath);
    std::unique_ptr<TWorkbook> book = WrittenBook(tool);
    ASSERT_NE(book, nullptr);
    const TWorksheet& s = book->WorksheetAt(0);
    EXPECT_EQ(s.Name(), c.sheet);
    if (c.parcelColumn == 0) continue;
    EXPECT_EQ(ParcelNumbers(s, c.parcelColumn), (std::vector<double>{1, 2}));
  }
}

// Building parcels carry a negative number: every list writes it with its
// sign, so a building parcel and the land parcel of the same number stay
// apart and each parcel reads the same in every list.
TEST_F(SoupisListsTest, EveryListWritesABuildingParcelWithItsSign) {
  // Parcel -56 in group 1; parcel -57 in group 0 (the small parcels).
  ParcelGrid p = MakeParcelGrid(holder, {"10"});
  DetailGrid d = Forest(2, 1, 10);
  Official(p, 0.01);
  p.Part(0, 0)->GetParcela()->SetCislo(-56);
  p.Part(1, 0)->GetParcela()->SetCislo(-57);
  struct Case {
    const char* name;
    bool byPar, bySkp, html;
    int parcelColumn;  // of the workbook; 0 for the HTML file
  } cases[] = {
      {"by parcel", true, false, false, 1},
      {"by parcel, HTML", true, false, true, 0},
      {"by parcel group", true, true, false, 3},
      {"by compartment", false, false, false, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSoupisParcel* tool = Tool(p, d);
    tool->ByPAR = c.byPar;
    tool->BySKP = c.bySkp;
    tool->HTML = c.html;
    const fs::path html = folder / (std::string(c.name) + ".htm");
    if (c.html) tool->FileName = html.string();
    tool->DoIt();
    ASSERT_EQ(tool->Error, 0);
    std::vector<double> parcels;
    if (c.html) {
      const std::string text = ReadBytes(html);
      for (double n : {-57.0, -56.0, 56.0, 57.0})
        if (text.find("<td>" + std::to_string(static_cast<int>(n)) + "</td>") != std::string::npos)
          parcels.push_back(n);
    } else {
      std::unique_ptr<TWorkbook> book = WrittenBook(tool);
      ASSERT_NE(book, nullptr);
      parcels = ParcelNumbers(book->WorksheetAt(0), c.parcelColumn);
    }
    EXPECT_EQ(parcels, (std::vector<double>{-57, -56}));
  }
}

// A listing that fails after its first cadastral area still leaves what it
// wrote in the reports folder; the failure passes on.
TEST_F(SoupisListsTest, AFailedListingWritesWhatItListed) {
  ParcelGrid p = MakeParcelGrid(holder, {"1"});
  DetailGrid d = Forest(1, 1, 10);
  SetSoupisListWriterFactory(
      [](TSoupisParcel& tool) -> std::unique_ptr<SoupisListWriter> { return std::make_unique<FailingWriter>(tool); });
  TSoupisParcel* tool = Tool(p, d);
  EXPECT_THROW(tool->DoIt(), std::runtime_error);
  std::unique_ptr<TWorkbook> book = WrittenBook(tool);
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(NumberOf(book->WorksheetAt(0), 4, 1), 1);
}

// A reports folder that cannot take the file: the message, no file, and
// the list stays in the held application; the run says it wrote nothing.
TEST_F(SoupisListsTest, AReportsFolderThatCannotBeWrittenKeepsTheListHeld) {
  ParcelGrid p = MakeParcelGrid(holder, {"1"});
  DetailGrid d = Forest(1, 1, 10);
  { std::ofstream(folder / "plain") << "x"; }
  TSoupisParcel* tool = Tool(p, d);
  tool->ReportsFolder = (folder / "plain").string();
  tool->DoIt();
  EXPECT_EQ(tool->Error, 4);
  EXPECT_EQ(tool->WrittenPath, "");
  EXPECT_EQ(LastBox(),
            "Nepodařilo se uložení do souboru " + (folder / "plain" / "vypocty" / "Soupis parcel.xlsx").string());
  EXPECT_FALSE(fs::exists(folder / "plain" / "vypocty"));
  ASSERT_NE(HeldExcelApplication(), nullptr);
  ASSERT_EQ(HeldExcelApplication()->Count(), 1);
  EXPECT_EQ(NumberOf(HeldExcelApplication()->ActiveWorkbook()->WorksheetAt(0), 4, 1), 1);
}

TEST_F(SoupisListsTest, ByParcelWorkbookCellByCell) {
  // Parcels 1 and 2 lie on compartments 1 and 2; parcel 3 outside the forest.
  ParcelGrid p = MakeParcelGrid(holder, {"112"});
  DetailGrid d = Forest(2, 1, 10);
  Official(p, 0.01);
  p.Part(0, 0)->GetParcela()->GetSkupinaParcel()->KVAL_P = 3;
  p.katastr->Nazev = "Lhota";
  TSoupisParcel* tool = Tool(p, d);
  tool->DynamicProps = "Name,KVAL_P";
  tool->PARDynamicProps = "ParZar_Text";
  tool->DoIt();
  ASSERT_EQ(tool->Error, 0);
  std::unique_ptr<TWorkbook> book = WrittenBook(tool);
  ASSERT_NE(book, nullptr);
  const TWorksheet& s = book->WorksheetAt(0);
  EXPECT_EQ(s.Name(), "Soupis parcel");
  EXPECT_EQ(TextOf(s, 1, 1), "Katastr: 600001 Lhota");
  EXPECT_TRUE(CellOf(s, 1, 1).format.bold);
  EXPECT_EQ(CellOf(s, 1, 1).format.fontSize, 10);
  const std::vector<std::string> heads = {"Parcela č.", "Podlomení", "Výměra",   "Plocha",   "Kvalita",     "Kategorie parcel",
                                          "Skupina parcel", "",       "Označení", "Poznámka", "Name",        "KVAL_P",
                                          "ParZar_Text"};
  for (int c = 1; c <= 13; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(TextOf(s, 2, c), heads[c - 1]);
    if (c == 8) continue;
    EXPECT_EQ(CellOf(s, 2, c).format.bold, c <= 10);
    if (c <= 10) {
      EXPECT_EQ(CellOf(s, 2, c).format.align, "center");
    }
  }
  EXPECT_EQ(s.ColumnWidth(6), 16);
  EXPECT_EQ(s.ColumnWidth(8), 1);
  EXPECT_EQ(s.ColumnWidth(9), 15);
  // Rows from 4: number, sub-number, official and drawn area, quality,
  // kind, group, a blank, the units.
  EXPECT_EQ(NumberOf(s, 4, 1), 1);
  EXPECT_EQ(NumberOf(s, 4, 2), 0);
  EXPECT_TRUE(Filled(s, 4, 2));
  EXPECT_DOUBLE_EQ(NumberOf(s, 4, 3), 0.01);
  EXPECT_NEAR(NumberOf(s, 4, 4), 0.01, 1e-12);
  EXPECT_EQ(NumberOf(s, 4, 5), 3);
  EXPECT_EQ(NumberOf(s, 4, 7), 1);
  EXPECT_EQ(TextOf(s, 4, 8), " ");
  EXPECT_EQ(CellOf(s, 4, 9).kind, WorkbookCell::Kind::Text);
  EXPECT_EQ(TextOf(s, 4, 9), "1 a");
  EXPECT_EQ(TextOf(s, 4, 11), "1a1a");
  EXPECT_EQ(NumberOf(s, 4, 12), 3);  // the parcel group's KVAL_P
  EXPECT_EQ(TextOf(s, 4, 13), "ANO");
  EXPECT_EQ(CellOf(s, 4, 1).format.align, "center");
  EXPECT_EQ(TextOf(s, 5, 9), "2 a");
  EXPECT_EQ(TextOf(s, 5, 11), "2a1a");
  // Outside the forest: no units, the stand columns keep their places.
  EXPECT_EQ(NumberOf(s, 6, 1), 3);
  EXPECT_EQ(TextOf(s, 6, 9), "");
  EXPECT_FALSE(Filled(s, 6, 11));
  EXPECT_EQ(TextOf(s, 6, 13), "ANO");
  // The sums.
  EXPECT_EQ(TextOf(s, 7, 2), "SUMA: ");
  EXPECT_EQ(CellOf(s, 7, 3).kind, WorkbookCell::Kind::Formula);
  EXPECT_EQ(TextOf(s, 7, 3), "=SUM(C4:C6)");
  EXPECT_NEAR(NumberOf(s, 7, 3), 0.03, 1e-12);
  EXPECT_TRUE(CellOf(s, 7, 3).format.bold);
  EXPECT_EQ(TextOf(s, 7, 4), "=SUM(D4:D6)");
  EXPECT_NEAR(NumberOf(s, 7, 4), 0.03, 1e-9);
  EXPECT_TRUE(CellOf(s, 7, 4).format.bold);
}

// A cadastral area whose parcels give no row (none at all, or none with a
// part) has no section: a header over nothing would carry totals whose
// range ends above where it starts, which the spreadsheet reads as the
// total's own cell. The area with rows keeps its section and its sums.
TEST_F(SoupisListsTest, AnAreaWithoutParcelRowsHasNoSection) {
  struct Case {
    const char* name;
    bool parcelWithoutPart;
    bool html;
  } cases[] = {
      {"no parcels", false, false},
      {"a parcel without part", true, false},
      {"no parcels, HTML", false, true},
      {"a parcel without part, HTML", true, true},
  };
  DetailGrid d = Forest(1, 1, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case's map under a holder of its own, freed after it.
    auto* own = new TOwnerEntity();
    holder->SetNextElement(own);
    ParcelGrid p = MakeParcelGrid(own, {"1"});
    Official(p, 0.01);
    Tgis_Katastr* bare = p.model->FindOrCreateKatastr(600002);
    Tgis_SkupinaParcel* group = bare->FindOrCreateSkupinaParcel(1);
    if (c.parcelWithoutPart) bare->FindOrCreateParcela(5, 0, -1, group);
    TSoupisParcel* tool = Tool(p, d);
    tool->HTML = c.html;
    const fs::path html = folder / "seznam.htm";
    if (c.html) tool->FileName = html.string();
    tool->DoIt();
    ASSERT_EQ(tool->Error, 0);
    if (c.html) {
      const std::string text = ReadBytes(html);
      EXPECT_NE(text.find("Katastr: 600001"), std::string::npos);
      EXPECT_EQ(text.find("Katastr: 600002"), std::string::npos);
      own->Free();
      continue;
    }
    std::unique_ptr<TWorkbook> book = WrittenBook(tool);
    ASSERT_NE(book, nullptr);
    const TWorksheet& s = book->WorksheetAt(0);
    std::vector<std::string> headers, formulas;
    for (const auto& [at, cell] : s.Cells()) {
      if (cell.text.starts_with("Katastr: ")) headers.push_back(cell.text);
      if (cell.kind == WorkbookCell::Kind::Formula) formulas.push_back(cell.text);
    }
    EXPECT_EQ(headers, (std::vector<std::string>{"Katastr: 600001 "}));
    EXPECT_EQ(formulas, (std::vector<std::string>{"=SUM(C4:C4)", "=SUM(D4:D4)"}));
    own->Free();
    ReleaseExcelReport();
  }
}

TEST_F(SoupisListsTest, OwnerLayoutWithLHO) {
  ParcelGrid p = MakeParcelGrid(holder, {"1"});
  DetailGrid d = Forest(1, 1, 10);
  p.Part(0, 0)->GetParcela()->LV = 77;
  TSoupisParcel* tool = Tool(p, d);
  tool->LHO = true;
  tool->VlastnikPropertyName = "Poznamka";
  p.Part(0, 0)->Poznamka = "Obec \"Horní\"";
  tool->DoIt();
  std::unique_ptr<TWorkbook> book = WrittenBook(tool);
  const TWorksheet& s = book->WorksheetAt(0);
  EXPECT_EQ(TextOf(s, 2, 5), "Jméno vlastníka");
  EXPECT_EQ(s.ColumnWidth(5), 16);
  EXPECT_EQ(s.ColumnWidth(6), 10);
  EXPECT_EQ(TextOf(s, 2, 8), "Operát");
  EXPECT_EQ(TextOf(s, 4, 5), "Obec \"Horní\"");
  EXPECT_FALSE(Filled(s, 4, 6));
  EXPECT_EQ(NumberOf(s, 4, 7), 77);
  EXPECT_EQ(TextOf(s, 4, 9), "1 a 1");
}

TEST_F(SoupisListsTest, ByGroupWorkbookCellByCell) {
  // Group 1: parcels 1 and 2; group 3: parcel 3 outside the forest; group
  // 2: parcel 4 alone; group 0: parcel 5, a small one.
  ParcelGrid p = MakeParcelGrid(holder, {"113", "20."});
  DetailGrid d = Forest(2, 2, 10);
  Official(p, 0.0123);
  p.katastr->Nazev = "Lhota";
  p.Part(0, 1)->GetParcela()->GetSkupinaParcel()->KVAL_P = 1;
  TSoupisParcel* tool = Tool(p, d);
  tool->BySKP = true;
  tool->DoIt();
  ASSERT_EQ(tool->Error, 0);
  std::unique_ptr<TWorkbook> book = WrittenBook(tool);
  const TWorksheet& s = book->WorksheetAt(0);
  EXPECT_EQ(TextOf(s, 1, 1), "Katastr: 600001 Lhota");
  const std::vector<std::string> heads = {"SK.PARC.", "ČÁST",    "PARCELA", "PODL.",  "VÝMĚRA",
                                          "ZAOK.VÝM.", "PLOCHA", "",        "KÓD LHP", "JED.ROZ.LESA"};
  for (int c = 1; c <= 10; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(TextOf(s, 2, c), heads[c - 1]);
    if (c == 8) continue;
    EXPECT_FALSE(CellOf(s, 2, c).format.bold);
    EXPECT_EQ(CellOf(s, 2, c).format.align, "center");
  }
  EXPECT_EQ(s.ColumnWidth(6), 10);
  EXPECT_EQ(s.ColumnWidth(8), 1);
  EXPECT_EQ(s.ColumnWidth(10), 16);
  // Group 1: two parcel rows, each with its unit line, totals below.
  EXPECT_EQ(NumberOf(s, 4, 1), 1);
  EXPECT_EQ(NumberOf(s, 4, 3), 1);
  EXPECT_EQ(TextOf(s, 4, 2), "");
  EXPECT_DOUBLE_EQ(NumberOf(s, 4, 5), 0.0123);
  EXPECT_EQ(CellOf(s, 4, 5).format.numberFormat, "0.0000");
  EXPECT_EQ(TextOf(s, 4, 10), "1 a");
  EXPECT_EQ(NumberOf(s, 5, 3), 2);
  EXPECT_EQ(TextOf(s, 5, 10), "2 a");
  EXPECT_DOUBLE_EQ(NumberOf(s, 6, 5), 0.0246);
  EXPECT_DOUBLE_EQ(NumberOf(s, 6, 6), 0.02);
  EXPECT_EQ(CellOf(s, 6, 6).format.numberFormat, "0.00");
  EXPECT_EQ(CellOf(s, 6, 7).format.numberFormat, "0.00");
  EXPECT_TRUE(CellOf(s, 6, 7).format.bold);  // KVAL_P not 1: the stand area counts
  EXPECT_FALSE(CellOf(s, 6, 6).format.bold);
  const double standArea = NumberOf(s, 6, 7);
  // Group 2 (KVAL_P 1): one parcel, its totals in its own row.
  EXPECT_EQ(NumberOf(s, 8, 1), 2);
  EXPECT_EQ(NumberOf(s, 8, 3), 4);
  EXPECT_DOUBLE_EQ(NumberOf(s, 8, 5), 0.0123);
  EXPECT_DOUBLE_EQ(NumberOf(s, 8, 6), 0.01);
  EXPECT_TRUE(CellOf(s, 8, 6).format.bold);
  EXPECT_FALSE(CellOf(s, 8, 7).format.bold);
  EXPECT_EQ(TextOf(s, 8, 10), "1 a");
  // Group 3: the red row, then zero totals.
  EXPECT_EQ(TextOf(s, 10, 1), "3 ERROR: buď malá plocha nebo lin kresba!");
  EXPECT_EQ(CellOf(s, 10, 1).format.fontColor, kFontColorRed);
  EXPECT_TRUE(CellOf(s, 10, 1).format.bold);
  EXPECT_EQ(NumberOf(s, 11, 5), 0);
  EXPECT_TRUE(Filled(s, 11, 5));
  // The sums and the small parcels.
  EXPECT_EQ(TextOf(s, 13, 1), "SOUČET:");
  EXPECT_NEAR(NumberOf(s, 13, 5), 0.0369, 1e-12);
  EXPECT_NEAR(NumberOf(s, 13, 6), 0.03, 1e-12);
  EXPECT_NEAR(NumberOf(s, 13, 7), standArea + NumberOf(s, 8, 7), 1e-12);
  EXPECT_EQ(TextOf(s, 15, 1), "SOUČET UŽITÝCH PLOCH A VÝMĚR:");
  EXPECT_NEAR(NumberOf(s, 15, 6), standArea + 0.01, 1e-12);
  EXPECT_TRUE(CellOf(s, 15, 6).format.bold);
  EXPECT_EQ(TextOf(s, 17, 1), "Parcely s výměrou pod 0,0050 ha:");
  EXPECT_EQ(NumberOf(s, 18, 3), 5);
  EXPECT_DOUBLE_EQ(NumberOf(s, 18, 5), 0.0123);
  EXPECT_EQ(NumberOf(s, 18, 9), 0);
  EXPECT_FALSE(Filled(s, 19, 3));
}

TEST_F(SoupisListsTest, GroupUnitLinesWithPRLBySKP) {
  ParcelGrid p = MakeParcelGrid(holder, {"11"});
  DetailGrid d = Forest(2, 1, 10);
  TSoupisParcel* tool = Tool(p, d);
  tool->BySKP = true;
  tool->PRLBySKP = true;
  tool->DoIt();
  EXPECT_EQ(tool->MaxPRLRowChars, 40);
  std::unique_ptr<TWorkbook> book = WrittenBook(tool);
  const TWorksheet& s = book->WorksheetAt(0);
  // Two parcel rows without units, the totals and one unit line below.
  EXPECT_EQ(NumberOf(s, 4, 3), 1);
  EXPECT_EQ(NumberOf(s, 5, 3), 2);
  EXPECT_TRUE(Filled(s, 6, 5));
  EXPECT_EQ(TextOf(s, 6, 10), "1 a, 2 a");
}

TEST_F(SoupisListsTest, SmallDifferenceAgainstTheTolerance) {
  // The forest leaves 0.5 m2 (0.00005 ha) of each parcel uncovered; two
  // parcels, so that the group's totals stand below their rows.
  ParcelGrid p = MakeParcelGrid(holder, {"1", "1"});
  DetailGrid d = Forest(1, 3, 9.95);
  Official(p, 0.02);
  struct Row {
    double tolerance;
    const char* mark;
    double official;
  } rows[] = {{0.0001, "", 0.02}, {0, "čp.", 0.0199}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tolerance);
    ReleaseExcelReport();
    TSoupisParcel* tool = Tool(p, d);
    tool->BySKP = true;
    tool->Test = true;
    tool->Tolerance = r.tolerance;
    tool->DoIt();
    std::unique_ptr<TWorkbook> book = WrittenBook(tool);
    const TWorksheet& s = book->WorksheetAt(0);
    for (int row : {4, 5}) {
      EXPECT_EQ(TextOf(s, row, 2), r.mark);
      EXPECT_NEAR(NumberOf(s, row, 5), r.official, 1e-12);
      EXPECT_EQ(Filled(s, row, 7), *r.mark != 0);
      if (*r.mark) {
        EXPECT_NEAR(NumberOf(s, row, 7), 0.5, 1e-9);
        EXPECT_EQ(CellOf(s, row, 7).format.numberFormat, "0.0000");
      }
    }
    EXPECT_NEAR(NumberOf(s, 6, 5), 2 * r.official, 1e-12);
  }
}

TEST_F(SoupisListsTest, MunicipalityLayout) {
  ParcelGrid p = MakeParcelGrid(holder, {"1"});
  DetailGrid d = Forest(1, 1, 10);
  Official(p, 0.01);
  p.Part(0, 0)->GetParcela()->PK = true;
  TSoupisParcel* tool = Tool(p, d);
  tool->BySKP = true;
  tool->Obce = true;
  tool->DoIt();
  std::unique_ptr<TWorkbook> book = WrittenBook(tool);
  const TWorksheet& s = book->WorksheetAt(0);
  EXPECT_EQ(TextOf(s, 2, 2), "KN/PK");
  EXPECT_EQ(TextOf(s, 2, 7), "JED.ROZ.LESA");
  EXPECT_EQ(s.ColumnWidth(7), 16);
  EXPECT_FALSE(Filled(s, 2, 9));
  EXPECT_EQ(TextOf(s, 4, 1), "1");
  EXPECT_EQ(TextOf(s, 4, 2), "PK");
  EXPECT_EQ(TextOf(s, 4, 7), "1 a");
  EXPECT_FALSE(Filled(s, 4, 9));
  // The group's totals stand in its only row; the sums two rows below.
  EXPECT_DOUBLE_EQ(NumberOf(s, 4, 6), 0.01);
  EXPECT_EQ(TextOf(s, 6, 1), "SOUČET:");
  EXPECT_TRUE(CellOf(s, 6, 5).format.bold);
  EXPECT_TRUE(CellOf(s, 6, 6).format.bold);
  EXPECT_FALSE(Filled(s, 8, 1));
}

}  // namespace
}  // namespace sulka::testing
