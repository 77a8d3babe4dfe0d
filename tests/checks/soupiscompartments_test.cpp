/*
 * Checks the parcel list by compartment and the land-use lists by running their writers over small
 * drawn grids whose areas can be worked out by hand. A base fixture wires the grids into a tool
 * and owns a scratch folder; two derived fixtures build the drawings and prepare the tool's lines,
 * after which each Write call fills a workbook, saves it as xlsx and reads it back, so the cell
 * checks see what the file holds. A few tests look at the workbook in memory instead, and those
 * that go through DoIt hand the target sheet to the registered list writer in a shared pointer.
 * Small helpers at the top turn cells into numbers, texts and formats and report a cell of the
 * wrong kind.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "checks/reports/soupiscompartments.h"
#include "checks/reports/soupisparcel.h"
#include "core/base/codepage.h"
#include "core/elements/attributes.h"
#include "forestdata/codelists/util/workbook.h"
#include "forestdata/codelists/util/xlsxreader.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "layertools_fixture.h"

namespace sulka::testing {
namespace {

// A cell's value as the tests compare it: a number, a text, or "" for an
// empty cell.
struct Value {
  // Tells which of the two fields below counts. An empty cell leaves it false with an empty text,
  // so it looks the same as a text cell holding "".
  bool number = false;
  double x = 0;
  std::string text;
};

// A cell missing from the sheet and a stored cell of kind Empty both come back as the default
// Value.
Value Read(const TWorksheet& sheet, int row, int col) {
  const WorkbookCell* c = sheet.Cell(row, col);
  if (!c || c->kind == WorkbookCell::Kind::Empty) return {};
  if (c->kind == WorkbookCell::Kind::Number) return {true, c->number, {}};
  return {false, 0, c->text};
}

// An empty cell passes as "", so use Empty where its absence matters. A number cell marks the test
// as failed, but the caller goes on with "".
std::string Text(const TWorksheet& sheet, int row, int col) {
  const Value v = Read(sheet, row, col);
  EXPECT_FALSE(v.number) << "row " << row << " column " << col;
  return v.text;
}

// Stricter than Text: an empty cell is not a number either and fails the test, after which the
// caller goes on with 0.
double Number(const TWorksheet& sheet, int row, int col) {
  const Value v = Read(sheet, row, col);
  EXPECT_TRUE(v.number) << "row " << row << " column " << col;
  return v.x;
}

// A cell that carries a format but no value counts as empty, as the unused heading cells of the
// land-use lists do.
bool Empty(const TWorksheet& sheet, int row, int col) {
  const WorkbookCell* c = sheet.Cell(row, col);
  return !c || c->kind == WorkbookCell::Kind::Empty;
}

const WorkbookCellFormat& Format(const TWorksheet& sheet, int row, int col) {
  static const WorkbookCellFormat none;
  const WorkbookCell* c = sheet.Cell(row, col);
  return c ? c->format : none;
}

// The rows written from row 2 on, until the first empty one.
int LastRow(const TWorksheet& sheet) {
  // Takes the highest row that has a filled cell, whether or not there are gaps above it. Cells
  // with a format alone are skipped, and a sheet without values gives 0.
  int last = 0;
  for (const auto& [at, cell] : sheet.Cells())
    if (cell.kind != WorkbookCell::Kind::Empty) last = std::max(last, at.first);
  return last;
}

class SoupisCompartmentsTest : public LayerToolsTest {
 protected:
  void SetUp() override {
    LayerToolsTest::SetUp();
    // The process id and the test name keep test processes that run side by side out of each
    // other's folder.
    folder = std::filesystem::temp_directory_path() /
             ("soupiscompartments-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    // The factory is registered outside the fixture, so a writer set by one test would still be in
    // place for the next one without this.
    SetSoupisListWriterFactory(nullptr);
    std::error_code ec;
    // The overload with an error code does not throw, so a folder that can't be removed does not
    // fail the test.
    std::filesystem::remove_all(folder, ec);
    LayerToolsTest::TearDown();
  }

  // Sets the models and layers but does not prepare the lines. Tests that call the Write functions
  // directly must call PrepareLines themselves first; those that run DoIt leave it to the run.
  TSoupisParcel* Tool(const ParcelGrid& p, const DetailGrid& d) {
    auto* tool = MakeTool<TSoupisParcel>();
    tool->SetParcelModel(p.model);
    tool->SetForestModel(d.model);
    tool->SetPARLines(p.linPar);
    tool->SetDETLines(d.linDet);
    tool->SetDETAreas(d.areDet);
    return tool;
  }

  // A fresh workbook whose only sheet the run named.
  static std::unique_ptr<TWorkbook> Book(std::string_view sheetName) {
    std::unique_ptr<TWorkbook> book = TWorkbook::NewSingleSheet();
    book->RenameWorksheet(book->WorksheetAt(0), sheetName);
    return book;
  }

  // The workbook as the file holds it.
  std::unique_ptr<TWorkbook> WrittenAndRead(const TWorkbook& book) {
    // Each call in a test uses the same path and so replaces the file before. The returned
    // workbook is built from the file and does not depend on the one passed in.
    const std::string path = (folder / "soupis.xlsx").string();
    book.SaveXlsx(path);
    return ReadXlsxWorkbook(path);
  }

  // Stores the bytes as given, so the caller chooses the code page.
  static void SetNazev(const ParcelGrid& p, const std::string& name) { p.katastr->Nazev = name; }

  std::filesystem::path folder;
};

// --- The list by compartment -------------------------------------------------

// A cadastral name as old files hold it: the bytes of code page 852.
std::string Cp852Name() { return Utf8ToCodePage("Žďár", CodePage::Cp852); }

// Two parcels of 20 m under detail cells of 5 m. Stand 1 of 1a lies on
// both parcels (group 1a11 200 m2 on the left one, 1a12 50 m2 on the right
// one); stand 2 holds 1a21 (200 m2 left) and, on the right parcel, 1a22
// (150 m2) and 1a23 (200 m2). The left parcel is numbered 3, the right 2.
class CompartmentListTest : public SoupisCompartmentsTest {
 protected:
  // Must run before Write. The grids and the tool are kept in the fixture, so a test may change
  // the tool's settings and write again without building anew.
  void Build() {
    p = MakeParcelGrid(holder, {"11"}, 20);
    // Eight by four cells of 5 m cover the same 40 by 20 m as the two parcels; the first four
    // columns lie on the left one. Each cell is 25 m2, so the eight cells of 1a11 make 200 m2.
    d = MakeDetailGridOfTokens(holder,
                               {"1a11 1a11 1a21 1a21 1a12 1a22 1a22 1a22", "1a11 1a11 1a21 1a21 1a12 1a22 1a22 1a22",
                                "1a11 1a11 1a21 1a21 1a23 1a23 1a23 1a23", "1a11 1a11 1a21 1a21 1a23 1a23 1a23 1a23"},
                               5);
    left = p.Part(0, 0)->GetParcela();
    right = p.Part(1, 0)->GetParcela();
    // The numbers run against the position, so rows sorted by parcel number differ from rows taken
    // from left to right.
    left->SetCislo(3);
    // Each parcel is drawn with 400 m2, which is 0.04 ha. The slightly different recorded area
    // shows that the PARVYM column takes the recorded figure and not the drawn one.
    left->SetVymera(0.0401);
    right->SetVymera(0.04);
    SetNazev(p, Cp852Name());
    tool = Tool(p, d);
    tool->PrepareLines();
  }
  // The header and the rows of the compartment of the grid.
  std::unique_ptr<TWorkbook> Write() {
    std::unique_ptr<TWorkbook> book = Book("Soupis parcel");
    // The last member is the next row to write. The header moves it from 1 to 2, and each
    // compartment then continues where the one before stopped.
    TSoupisSheet out{book.get(), &book->WorksheetAt(0), 1};
    WriteCompartmentHeader(*tool, out);
    EXPECT_EQ(out.row, 2);
    // Fills what Compartments() returns, so it has to come before the loop, and again for each
    // Write, because the tolerance and the grouping may have changed in between.
    tool->BuildCompartmentList();
    for (Tgis_Oddeleni* c : tool->Compartments()) WriteCompartment(*tool, out, c);
    return WrittenAndRead(*book);
  }
  ParcelGrid p;
  DetailGrid d;
  Tgis_Parcela* left = nullptr;
  Tgis_Parcela* right = nullptr;
  TSoupisParcel* tool = nullptr;
};

// Stand, group, parcel number, area in hectares and the "Cela" mark of a
// row.
using StandRow = std::tuple<std::string, std::string, int, double, int>;

// Starts below the header row. Column 4 has a value only when the list is made by stand group;
// otherwise the group in the tuple is "".
std::vector<StandRow> StandRows(const TWorksheet& sheet) {
  std::vector<StandRow> rows;
  for (int r = 2; r <= LastRow(sheet); ++r)
    rows.emplace_back(Text(sheet, r, 3), Empty(sheet, r, 4) ? "" : Text(sheet, r, 4),
                      static_cast<int>(Number(sheet, r, 7)), Number(sheet, r, 10),
                      static_cast<int>(Number(sheet, r, 11)));
  return rows;
}

// Takes both lists by value because it may sort them. The size check ends this function alone,
// before the loop could index past the shorter list; the calling test goes on.
void ExpectRows(std::vector<StandRow> got, std::vector<StandRow> want, bool anyOrder) {
  if (anyOrder) {
    // The tuples compare stand, group and number before the area, so rounding in a computed area
    // can't change the order as long as those three differ between rows.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
  }
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::get<0>(got[i]), std::get<0>(want[i]));
    EXPECT_EQ(std::get<1>(got[i]), std::get<1>(want[i]));
    EXPECT_EQ(std::get<2>(got[i]), std::get<2>(want[i]));
    EXPECT_NEAR(std::get<3>(got[i]), std::get<3>(want[i]), 1e-9);
    EXPECT_EQ(std::get<4>(got[i]), std::get<4>(want[i]));
  }
}

TEST_F(CompartmentListTest, HeaderRowAndExtraColumnsKeepTheirPlaces) {
  Build();
  // The name is expected back as UTF-8 further down, which rests on its bytes being recognised as
  // code page 852. A wrong guess stops the test here instead of showing up as a garbled name.
  ASSERT_EQ(DetectCzechCodePage(Cp852Name()), kDetectedCp852);
  // The quotes keep a name with a space together: the list gives two columns, 12 and 13, and the
  // parcel property follows in column 14.
  tool->DynamicProps = "VEK, \"DRUH DR\"";
  tool->PARDynamicProps = "Poznamka";
  auto* record = new TDynamicProperties();
  // Cell (0, 0) belongs to 1a11 on the left parcel, while the note below goes to the right part.
  // Each of the first two rows thus has some extra columns filled and the others empty.
  d.Group(0, 0)->SetProperties(record);
  record->SetPropertyText("VEK", "45");
  record->SetPropertyText("DRUH DR", Utf8ToCodePage("jeřáb", CodePage::Cp852));
  p.Part(1, 0)->Poznamka = "mez";
  const std::unique_ptr<TWorkbook> book = Write();
  const TWorksheet& sheet = book->WorksheetAt(0);
  EXPECT_EQ(sheet.Name(), "Soupis parcel");
  const std::vector<std::string> header = {"ODDĚLENÍ", "DÍLEC", "POROST", "SKUPINA", "KATASTR", "NAZEV KU", "PARCIS",
                                           "PARPOD",   "PARVYM", "PLOCHA", "Cela",    "VEK",     "DRUH DR",  "Poznamka"};
  for (size_t c = 0; c < header.size(); ++c) {
    EXPECT_EQ(Text(sheet, 1, static_cast<int>(c) + 1), header[c]);
    EXPECT_EQ(Format(sheet, 1, static_cast<int>(c) + 1), WorkbookCellFormat{});
  }
  // Stand 1 on the right parcel (number 2) comes before the left one (3).
  ASSERT_EQ(LastRow(sheet), 5);
  // Row 2 is stand 1 of 1a on the right parcel.
  EXPECT_EQ(Number(sheet, 2, 1), 1);
  EXPECT_EQ(Text(sheet, 2, 2), "a");
  EXPECT_EQ(Text(sheet, 2, 3), "1");
  EXPECT_TRUE(Empty(sheet, 2, 4));
  EXPECT_EQ(Number(sheet, 2, 5), 600001);
  EXPECT_EQ(Text(sheet, 2, 6), "Žďár");
  EXPECT_EQ(Number(sheet, 2, 7), 2);
  EXPECT_EQ(Number(sheet, 2, 8), 0);
  EXPECT_DOUBLE_EQ(Number(sheet, 2, 9), 0.04);
  // Group 1a12 has two cells of 25 m2 here, so 50 m2 or 0.005 ha. That is far from the parcel's
  // 0.04 ha, hence the 0 in the "Cela" column.
  EXPECT_NEAR(Number(sheet, 2, 10), 0.005, 1e-12);
  EXPECT_EQ(Number(sheet, 2, 11), 0);
  EXPECT_EQ(Number(sheet, 3, 7), 3);
  EXPECT_DOUBLE_EQ(Number(sheet, 3, 9), 0.0401);
  // The group on the right parcel has no record: its columns stay empty,
  // the part's note keeps its own column.
  EXPECT_TRUE(Empty(sheet, 2, 12));
  EXPECT_TRUE(Empty(sheet, 2, 13));
  EXPECT_EQ(Text(sheet, 2, 14), "mez");
  // The property was set as the text "45" and yet is expected as a number cell, unlike a group
  // name, which has to stay a text.
  EXPECT_EQ(Number(sheet, 3, 12), 45);
  EXPECT_EQ(Text(sheet, 3, 13), "jeřáb");
  EXPECT_TRUE(Empty(sheet, 3, 14));
  // No number formats, widths or fonts in this list.
  for (const auto& [at, cell] : sheet.Cells()) EXPECT_EQ(cell.format, WorkbookCellFormat{});
  EXPECT_TRUE(sheet.ColumnWidths().empty());
}

TEST_F(CompartmentListTest, ToleranceAndStandGroups) {
  // Without ByPSK the areas of a stand's groups on one parcel are added up: stand 2 on parcel 2
  // has 150 + 200 m2, so one row of 0.035 ha. By group the same land gives two rows, 0.015 and
  // 0.02 ha.
  struct Row {
    const char* name;
    double tolerance;
    bool byPsk;
    std::vector<StandRow> rows;
  } rows[] = {
      {"a stand on two parcels, by number",
       0,
       false,
       {{"1", "", 2, 0.005, 0}, {"1", "", 3, 0.02, 0}, {"2", "", 2, 0.035, 0}, {"2", "", 3, 0.02, 0}}},
      // 50 m2 is below 0.01 ha; 0.035 ha lies within 0.01 of the 0.04 ha
      // drawn, 0.02 ha does not.
      {"tolerance 0.01", 0.01, false, {{"1", "", 3, 0.02, 0}, {"2", "", 2, 0.035, 1}, {"2", "", 3, 0.02, 0}}},
      {"by stand group: two groups of stand 2 on the right parcel",
       0,
       true,
       {{"1", "1a11", 3, 0.02, 0},
        {"1", "1a12", 2, 0.005, 0},
        {"2", "1a21", 3, 0.02, 0},
        {"2", "1a22", 2, 0.015, 0},
        {"2", "1a23", 2, 0.02, 0}}},
  };
  Build();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Both settings are changed after the lines were prepared; they take effect when Write builds
    // the compartment list again.
    tool->Tolerance = r.tolerance;
    tool->ByPSK = r.byPsk;
    const std::unique_ptr<TWorkbook> book = Write();
    // Within a stand the groups come in the order found.
    ExpectRows(StandRows(book->WorksheetAt(0)), r.rows, r.byPsk);
  }
}

TEST_F(CompartmentListTest, GroupNamesStayTexts) {
  // Names a typed value would turn into a number or a formula.
  p = MakeParcelGrid(holder, {"1"});
  d = MakeDetailGrid(holder, 1, 1, 10, [](int, int) { return CellPath{1, "a", "1", "0012"}; });
  tool = Tool(p, d);
  tool->ByPSK = true;
  tool->PrepareLines();
  // Replaces the name the grid gave the group. The list is built later, in Write, and so shows the
  // new one.
  d.Group(0, 0)->SetName("=\"1\"&A1");
  std::unique_ptr<TWorkbook> book = Write();
  const WorkbookCell* cell = book->WorksheetAt(0).Cell(2, 4);
  ASSERT_NE(cell, nullptr);
  // The kind is checked apart from the text, since the file must hold the name as a text cell and
  // not as a value worked out from it.
  EXPECT_EQ(cell->kind, WorkbookCell::Kind::Text);
  EXPECT_EQ(cell->text, "=\"1\"&A1");
}

// The run's list writer for the compartments, as the layouts register one.
TSoupisSheet* runSheet = nullptr;
// The factory function is given the tool and nothing else, so the sheet reaches this class through
// runSheet. A test must point that at a live TSoupisSheet before DoIt and clears it afterwards,
// because the sheet is a local of the test.
class CompartmentWriter : public SoupisListWriter {
 public:
  // Keeps a reference, so the tool has to outlive the writer.
  explicit CompartmentWriter(TSoupisParcel& tool) : tool_(tool) {}
  bool Open() override { return true; }
  // The compartment list has no rows of its own for a cadastral area, so there is nothing to write
  // here.
  void CadastralArea(Tgis_Katastr*) override {}
  void CompartmentHeader() override { WriteCompartmentHeader(tool_, *runSheet); }
  void Compartment(Tgis_Oddeleni* c) override { WriteCompartment(tool_, *runSheet, c); }
  void LandUseLists() override { WriteLandUseLists(tool_, *runSheet); }
  void Close() override {}

 private:
  TSoupisParcel& tool_;
};
std::unique_ptr<SoupisListWriter> MakeCompartmentWriter(TSoupisParcel& tool) {
  return std::make_unique<CompartmentWriter>(tool);
}

TEST_F(SoupisCompartmentsTest, CompartmentsOutOfRangeHaveNoRows) {
  ParcelGrid p = MakeParcelGrid(holder, {"111"});
  DetailGrid d = MakeDetailGridOfTokens(holder, {"1a11 2a11 3a11"});
  SetSoupisListWriterFactory(&MakeCompartmentWriter);
  // A bound of 0 means no limit on that side: 2 and 0 give compartments 2 and 3, while 0 and 2
  // give 1 and 2. Both bounds are inclusive. A range that matches nothing is no error and leaves
  // the header alone.
  struct Row {
    int32_t min, max;
    std::vector<double> compartments;
  } rows[] = {
      {2, 0, {2, 3}},
      {0, 2, {1, 2}},
      {2, 2, {2}},
      {4, 0, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.min) + ".." + std::to_string(r.max));
    TSoupisParcel* tool = Tool(p, d);
    tool->MinODD = r.min;
    tool->MaxOdd = r.max;
    std::unique_ptr<TWorkbook> book = Book("Soupis parcel");
    TSoupisSheet out{book.get(), &book->WorksheetAt(0), 1};
    runSheet = &out;
    tool->DoIt();
    runSheet = nullptr;
    EXPECT_EQ(tool->Error, 0);
    std::vector<double> got;
    // After the run out.row is one past the last row written, so the loop reads the compartment
    // number of each data row and none when there is just the header.
    for (int row = 2; row < out.row; ++row) got.push_back(Number(*out.sheet, row, 1));
    EXPECT_EQ(got, r.compartments);
    EXPECT_EQ(Text(*out.sheet, 1, 11), "Cela");
  }
  // The texts are looked at once, after all four runs; compartment 2 is in range in the first
  // three.
  Deliver();
  EXPECT_NE(std::find(main->texts.begin(), main->texts.end(), "Oddělení: 2  "), main->texts.end());
}

// --- The land-use lists ------------------------------------------------------

// Four parcels of 10 m under detail cells of 5 m, two cells a parcel:
//   P1 (land use 11) wholly under forest 12a1;
//   P2 (land use 10) half under 512a1, half under 530b1 ("vp", a note);
//   P3 (land use 10, PUPFL) half under 600a1, half under 901a1 ("ST");
//   P4 (land use 11) half under 12a2, half under 13a1, but in parcel
//   group 0.
class LandUseTest : public SoupisCompartmentsTest {
 protected:
  void Build() {
    p = MakeParcelGrid(holder, {"1110"});
    // The callback looks at the column alone, so a column is two cells of 25 m2: 50 m2 or 0.005
    // ha, half of a 100 m2 parcel. Two columns make one parcel.
    d = MakeDetailGrid(holder, 8, 2, 5, [](int c, int) {
      static const CellPath paths[] = {{12, "a", "1", "12a1"},   {12, "a", "1", "12a1"},  {512, "a", "1", "512a1"},
                                       {530, "b", "1", "530b1"}, {600, "a", "1", "600a1"}, {901, "a", "1", "901a1"},
                                       {12, "a", "2", "12a2"},   {13, "a", "1", "13a1"}};
      return paths[c];
    });
    for (int c = 0; c < 4; ++c) {
      parcels[c] = p.Part(c, 0)->GetParcela();
      p.Part(c, 0)->ParZar = true;
    }
    parcels[0]->Kultura = 11;
    // P1 is the one parcel given a recorded area here, as it is the one expected to be listed
    // whole. The filter test sets the area of P4 itself.
    parcels[0]->SetVymera(0.01);
    parcels[1]->Kultura = 10;
    parcels[2]->Kultura = 10;
    parcels[2]->PUPFL = true;
    parcels[3]->Kultura = 11;
    // Columns 3 and 5 are the groups 530b1 and 901a1, the right halves of P2 and P3.
    Note(d.Group(3, 0), "vp", "mez");
    Note(d.Group(5, 0), "ST", "");
    // Every group is linked with the forest, group 0 too.
    for (int c = 0; c < 8; c += 2) d.Group(c, 0)->SetSkupinaParcel(p.Part(c / 2, 0)->GetSkupinaParcel());
    SetNazev(p, Cp852Name());
    tool = Tool(p, d);
    tool->Kultury = true;
    tool->PrepareLines();
  }
  // The property names must be those the tool looks for by default, which ThreeSheetsInTheirOrder
  // asserts. An empty note leaves the property out altogether.
  static void Note(Tgis_PorostniSkupina* g, const std::string& kind, const std::string& note) {
    auto* record = new TDynamicProperties();
    g->SetProperties(record);
    record->SetPropertyText("DRUH_BZL", kind);
    if (!note.empty()) record->SetPropertyText("Poznamka", note);
  }
  std::unique_ptr<TWorkbook> Write() {
    std::unique_ptr<TWorkbook> book = Book("Kultury");
    TSoupisSheet out{book.get(), &book->WorksheetAt(0), 1};
    WriteLandUseLists(*tool, out);
    // The writer adds two more sheets to the book but must leave the caller's sheet pointer on the
    // first one.
    EXPECT_EQ(out.sheet, &book->WorksheetAt(0));
    return WrittenAndRead(*book);
  }

  ParcelGrid p;
  DetailGrid d;
  // P1 to P4 of the drawing, in that order.
  Tgis_Parcela* parcels[4] = {};
  TSoupisParcel* tool = nullptr;
};

// The figures of a row group's first row: parcel number, "č.", area, its
// weight, recorded and proposed land use, unit line, compartment and note.
struct LandUseRow {
  int cislo;
  // True when the compartment holds just a part of the parcel; the row then carries "č." in column
  // 5.
  bool partial;
  double area;
  // True when the area is the parcel's recorded one, which is written in bold. A part of a parcel
  // shows its drawn area in normal weight.
  bool official;
  int kultura, proposed;
  std::string units;
  int compartment;  // 0 for none
  std::string note;
};

// Rows 1 and 2 are the title and the headings, so entry i is expected in row 3 + i. That holds as
// long as each parcel part needs a single unit line; a second line would take a row more and fail
// the count.
void ExpectLandUseRows(const TWorksheet& sheet, const std::vector<LandUseRow>& rows, bool noteColumns) {
  ASSERT_EQ(LastRow(sheet), 2 + static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    const int r = 3 + static_cast<int>(i);
    const LandUseRow& want = rows[i];
    SCOPED_TRACE(r);
    EXPECT_EQ(Number(sheet, r, 1), 600001);
    EXPECT_EQ(Text(sheet, r, 2), "Žďár");
    EXPECT_EQ(Number(sheet, r, 3), want.cislo);
    EXPECT_TRUE(Empty(sheet, r, 4));
    if (want.partial) EXPECT_EQ(Text(sheet, r, 5), "č.");
    else EXPECT_TRUE(Empty(sheet, r, 5));
    // The centring is expected even where the cell has no "č.", so the format has to be written
    // without a value too.
    EXPECT_EQ(Format(sheet, r, 5).align, "center");
    EXPECT_NEAR(Number(sheet, r, 6), want.area, 1e-12);
    EXPECT_EQ(Format(sheet, r, 6).numberFormat, "0.0000");
    EXPECT_EQ(Format(sheet, r, 6).bold, want.official);
    EXPECT_EQ(Number(sheet, r, 7), want.kultura);
    EXPECT_EQ(Number(sheet, r, 8), want.proposed);
    EXPECT_EQ(Text(sheet, r, 9), want.units);
    for (int c : {7, 8, 9}) EXPECT_EQ(Format(sheet, r, c).align, "center");
    if (noteColumns) {
      EXPECT_EQ(Number(sheet, r, 10), want.compartment);
      if (want.note.empty()) EXPECT_TRUE(Empty(sheet, r, 11));
      else EXPECT_EQ(Text(sheet, r, 11), want.note);
    } else {
      EXPECT_TRUE(Empty(sheet, r, 10));
      EXPECT_TRUE(Empty(sheet, r, 11));
    }
  }
}

// Goes through eleven columns even for the list with nine headings: the last two cells must then
// be empty but still turned and centred like the rest.
void ExpectTitleAndHeader(const TWorksheet& sheet, const std::string& title, const std::vector<std::string>& header) {
  EXPECT_EQ(Text(sheet, 1, 2), title);
  EXPECT_TRUE(Format(sheet, 1, 2).bold);
  EXPECT_EQ(Format(sheet, 1, 2).fontSize, 10);
  for (int c = 1; c <= 11; ++c) {
    SCOPED_TRACE(c);
    if (c <= static_cast<int>(header.size())) EXPECT_EQ(Text(sheet, 2, c), header[c - 1]);
    else EXPECT_TRUE(Empty(sheet, 2, c));
    EXPECT_EQ(Format(sheet, 2, c).orientation, 90);
    EXPECT_EQ(Format(sheet, 2, c).align, "center");
  }
  const WorkbookCell* f = sheet.Cell(2, 6);
  ASSERT_NE(f, nullptr);
  // Reading the text alone would not show this: the heading consists of two runs, and just the
  // first is bold.
  EXPECT_EQ(f->runs, (std::vector<WorkbookTextRun>{{"VÝMĚRA", true}, {" / PLOCHA", false}}));
  EXPECT_GT(sheet.ColumnWidth(9), 0);
}

TEST_F(LandUseTest, ThreeSheetsInTheirOrder) {
  Build();
  // P4 must be missing from the lists because its parcel group has number 0. These two lines make
  // sure that the group has that number and that a missing link with the forest is not the cause.
  ASSERT_FALSE(p.Part(3, 0)->GetSkupinaParcel()->GetCislo());
  ASSERT_TRUE(p.Part(3, 0)->GetSkupinaParcel()->GetForestConnected());
  const std::unique_ptr<TWorkbook> book = Write();
  ASSERT_EQ(book->WorksheetCount(), 3);
  EXPECT_EQ(book->WorksheetAt(0).Name(), "Ostatní pozemky");
  EXPECT_EQ(book->WorksheetAt(1).Name(), "Převod do kultury 10");
  EXPECT_EQ(book->WorksheetAt(2).Name(), "Převod z kultury 10");
  const std::vector<std::string> common = {"KÓD KATASTRU",  "KATASTRÁLNÍ ÚZEMÍ", "PARCELA",
                                           "PODLOMENÍ",     "ČÁST",              "VÝMĚRA / PLOCHA",
                                           "KULTURA DLE KN", "NÁVRH KULTURY",    "JED.ROZ.LESA"};
  // The three lists share the first nine headings; two of them add a compartment column and a
  // note.
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> h = common;
    h.insert(h.end(), extra.begin(), extra.end());
    return h;
  };
  {
    SCOPED_TRACE("from land use 10");
    const TWorksheet& s = book->WorksheetAt(2);
    ExpectTitleAndHeader(s, "Převod z kultury 10", with({"JINÝ POZEMEK", "POZNÁMKA"}));
    // P2 gives two rows of 0.005 ha, one for each half: 14 is proposed where the group has no kind
    // and 11 for "vp". Of P3 just the 600 a half is here; its 901 a half belongs to the list of
    // other land.
    ExpectLandUseRows(s,
                      {{2, true, 0.005, false, 10, 14, "512 a", 512, ""},
                       {2, true, 0.005, false, 10, 11, "530 b", 530, "mez"},
                       {3, true, 0.005, false, 10, 14, "600 a", 600, ""}},
                      true);
  }
  {
    SCOPED_TRACE("to land use 10");
    const TWorksheet& s = book->WorksheetAt(1);
    ExpectTitleAndHeader(s, "Převod do kultury 10", common);
    // Both columns over P1 are 12a1, so the parcel is listed whole: no "č.", and its recorded 0.01
    // ha in bold. P4 has the same land use but does not appear.
    ExpectLandUseRows(s, {{1, false, 0.01, true, 11, 10, "12 a", 0, ""}}, false);
  }
  {
    SCOPED_TRACE("other land");
    const TWorksheet& s = book->WorksheetAt(0);
    ExpectTitleAndHeader(s, "Nesoulad PUPFL - ostatní pozemky", with({"OSTATNÍ POZEMEK", "POZNÁMKA"}));
    ExpectLandUseRows(s, {{3, true, 0.005, false, 10, 13, "901 a", 901, ""}}, true);
  }
  EXPECT_EQ(tool->PoznamkaPropertyName, "Poznamka");
  EXPECT_EQ(tool->Druh_BzlPropertyName, "DRUH_BZL");
}

TEST_F(LandUseTest, FilterByValidGroupsAndSeveralUnitLines) {
  Build();
  // Only group 0 is valid: P4 now qualifies, the others do not.
  tool->FilterSKP = true;
  // FilterSKP admits the groups in this list, and it holds nothing but the group of P4.
  tool->GetValidSKP()->SetNextElement(p.Part(3, 0)->GetSkupinaParcel());
  parcels[3]->SetVymera(0.01);
  // Without a limit each compartment is a unit line of its own.
  tool->MaxPRLRowChars = 0;
  const std::unique_ptr<TWorkbook> book = Write();
  const TWorksheet& toForest = book->WorksheetAt(1);
  // Title, headings and two rows for the single parcel P4, one for each unit line.
  ASSERT_EQ(LastRow(toForest), 4);
  EXPECT_EQ(Number(toForest, 3, 3), 4);
  EXPECT_EQ(Text(toForest, 3, 9), "12 a");
  EXPECT_EQ(Text(toForest, 4, 9), "13 a");
  EXPECT_EQ(Format(toForest, 4, 9).align, "center");
  // A further unit line fills column 9 alone; the parcel's figures stand in its first row and are
  // not repeated.
  for (int c : {1, 2, 3, 5, 6, 7, 8}) EXPECT_TRUE(Empty(toForest, 4, c)) << c;
  // The halves under 12 a and 13 a make 0.005 + 0.005 = 0.01 ha, the whole parcel, so the recorded
  // area is shown although two compartments share it.
  EXPECT_TRUE(Format(toForest, 3, 6).bold);
  EXPECT_EQ(LastRow(book->WorksheetAt(0)), 2);
  EXPECT_EQ(LastRow(book->WorksheetAt(2)), 2);
}

// Sheets of headers alone are no failed list: the user is told that no
// parcel's land use disagrees with the forest map, and only then.
TEST_F(LandUseTest, SaysWhenNoParcelWasFound) {
  const std::string nothing = "Žádná parcela nemá kulturu v rozporu s mapou lesa";
  struct Case {
    const char* name;
    bool filterAll;  // only groups of an empty list are valid: nothing qualifies
    bool told;
  } cases[] = {{"rows", false, false}, {"no rows", true, true}};
  Build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list of valid groups was never filled, so switching the filter on rules out each parcel.
    tool->FilterSKP = c.filterAll;
    // Drops the messages of the previous case, so that Boxes() holds those of this run alone.
    services.ui.Clear();
    const std::unique_ptr<TWorkbook> book = Write();
    ASSERT_EQ(book->WorksheetCount(), 3);
    bool told = false;
    for (const std::string& box : Boxes()) told = told || box.find(nothing) != std::string::npos;
    EXPECT_EQ(told, c.told) << ::testing::PrintToString(Boxes());
    if (c.filterAll)
      for (int i = 0; i < 3; ++i) EXPECT_EQ(LastRow(book->WorksheetAt(i)), 2) << i;
  }
}

TEST_F(SoupisCompartmentsTest, ProposedLandUseByTheKindOfTreelessLand) {
  // The kind is compared without regard to case and as a whole word: "vp" gives 11, but "VPX"
  // falls through to 14, as do an empty and a missing kind.
  struct Row {
    const char* kind;  // nullptr: no such element
    int32_t proposed;
  } rows[] = {{"VP", 11}, {"vp", 11}, {"St", 13}, {"ST", 13}, {"VPX", 14}, {"", 14}, {nullptr, 14}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind ? r.kind : "(none)");
    // Gives each case a parent of its own, so the grids of one round don't mix with those of the
    // next.
    auto* place = new TOwnerEntity();
    holder->SetNextElement(place);
    ParcelGrid p = MakeParcelGrid(place, {"1"});
    DetailGrid d = MakeDetailGrid(place, 1, 1, 10, [](int, int) { return CellPath{512, "a", "1", "512a1"}; });
    p.Part(0, 0)->ParZar = true;
    p.Part(0, 0)->GetParcela()->Kultura = 10;
    p.Part(0, 0)->GetParcela()->SetVymera(0.01);
    d.Group(0, 0)->SetSkupinaParcel(p.Part(0, 0)->GetSkupinaParcel());
    // No record at all and a record with an empty text are separate cases here, though both lead
    // to 14.
    if (r.kind) {
      auto* record = new TDynamicProperties();
      d.Group(0, 0)->SetProperties(record);
      record->SetPropertyText("KIND", r.kind);
    }
    TSoupisParcel* tool = Tool(p, d);
    // Uses another name than the default, which shows that the kind is looked up under the
    // configured property.
    tool->Druh_BzlPropertyName = "KIND";
    tool->PrepareLines();
    std::unique_ptr<TWorkbook> book = Book("Kultury");
    TSoupisSheet out{book.get(), &book->WorksheetAt(0), 1};
    WriteLandUseLists(*tool, out);
    // Looked up by name in the book in memory; this test does not go through the file.
    const TWorksheet* from = book->Worksheet("Převod z kultury 10");
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(Number(*from, 3, 8), r.proposed);
    // The whole parcel is in the compartment: its official area, bold.
    EXPECT_TRUE(Empty(*from, 3, 5));
    EXPECT_DOUBLE_EQ(Number(*from, 3, 6), 0.01);
    EXPECT_TRUE(Format(*from, 3, 6).bold);
  }
}

TEST_F(SoupisCompartmentsTest, TheLandUseRunValidatesTheParcelModel) {
  ParcelGrid p = MakeParcelGrid(holder, {"1"});
  DetailGrid d = MakeDetailGridOfTokens(holder, {"1a11"});
  SetSoupisListWriterFactory(&MakeCompartmentWriter);
  TSoupisParcel* tool = Tool(p, d);
  tool->Kultury = true;
  // Takes away the model that Tool has just set, so that the run stops with an error and a message
  // before anything is written.
  tool->SetParcelModel(nullptr);
  std::unique_ptr<TWorkbook> book = Book("Kultury");
  TSoupisSheet out{book.get(), &book->WorksheetAt(0), 1};
  runSheet = &out;
  tool->DoIt();
  runSheet = nullptr;
  EXPECT_EQ(tool->Error, 1);
  EXPECT_EQ(LastBox(), "Model parcel neni definován nebo neobsahuje katastry!");
  EXPECT_EQ(book->WorksheetCount(), 1);
  EXPECT_TRUE(book->WorksheetAt(0).Cells().empty());
  // Called without a parcel model the lists write nothing either.
  WriteLandUseLists(*tool, out);
  // A list that is written gives the first sheet a new name and adds two more, so one sheet still
  // called "Kultury" shows that the call returned early.
  EXPECT_EQ(book->WorksheetCount(), 1);
  EXPECT_EQ(book->WorksheetAt(0).Name(), "Kultury");
}

}  // namespace
}  // namespace sulka::testing
