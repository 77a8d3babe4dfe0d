#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "checks/reports/excelcells.h"
#include "checks/reports/listoutput.h"
#include "checks/reports/soupistyp.h"
#include "core/elements/attributes.h"
#include "core/elements/valueelements.h"
#include "forestdata/codelists/util/workbook.h"
#include "forestdata/codelists/util/xlsxreader.h"
#include "layertools_fixture.h"
#include "platform/services.h"
#include "ui/desktop.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

struct TypeBox {
  double x0, y0, x1, y1;
  const char* lt = "";
  const char* slt = "";
};

// One class of a block as the list shows it.
struct Row {
  std::string name;
  double ha;
  double share;
};

class SoupisTypTest : public LayerToolsTest {
 protected:
  void SetUp() override {
    LayerToolsTest::SetUp();
    ReleaseExcelReport();
    folder = fs::temp_directory_path() / ("sulka_soupistyp_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    areTyp = NewLayer<TAreaCollection>("ARE_TYP");
    linTyp = NewLayer<TPolyLineCollection>("LIN_TYP");
    are = NewLayer<TAreaCollection>("ARE_SKP");
    lin = NewLayer<TPolyLineCollection>("LIN_SKP");
  }
  void TearDown() override {
    ReleaseExcelReport();
    fs::remove_all(folder);
    LayerToolsTest::TearDown();
  }
  template <class L>
  L* NewLayer(const char* name) {
    auto* l = new L();
    l->SetName(name);
    holder->SetNextElement(l);
    return l;
  }
  // A line feature between the points, made once per layer and edge, so
  // that neighbouring boxes share their border as the map's areas do.
  TPolyLineElement* Edge(TPolyLineCollection* layer, double x1, double y1, double x2, double y2) {
    const std::array<double, 4> key{x1, y1, x2, y2};
    auto& lines = edges[layer];
    if (auto it = lines.find(key); it != lines.end()) return it->second;
    TMavelLineElement* f = AddLine(layer, {{x1, y1}, {x2, y2}});
    auto* l = f->GetGeometry()->As<TPolyLineElement>();
    lines[key] = l;
    return l;
  }
  // An area feature of the layer bounded by four line features of the
  // line layer, with the typology texts when given.
  void AddBox(TAreaCollection* areas, TPolyLineCollection* lines, const TypeBox& b) {
    auto* ring = new TPolyLineAreaElement();
    ring->AddLine(Edge(lines, b.x0, b.y0, b.x1, b.y0), true);
    ring->AddLine(Edge(lines, b.x1, b.y0, b.x1, b.y1), true);
    ring->AddLine(Edge(lines, b.x0, b.y1, b.x1, b.y1), false);
    ring->AddLine(Edge(lines, b.x0, b.y0, b.x0, b.y1), false);
    ring->RecalculateBoundsFromCoords();
    ring->SetAbsRefX((b.x0 + b.x1) / 2);
    ring->SetAbsRefY((b.y0 + b.y1) / 2);
    auto* f = new TPropertyGeometryElement();
    f->SetGeometry(ring);
    f->SetProperties(new TDynamicProperties());
    if (*b.lt || *b.slt) {
      f->SetPropertyText("LT", b.lt);
      f->SetPropertyText("SLT", b.slt);
    }
    areas->AddElement(f);
  }
  TSoupisTyp* Tool(const std::vector<TypeBox>& types, const std::vector<TypeBox>& listed) {
    for (const TypeBox& b : types) AddBox(areTyp, linTyp, b);
    for (const TypeBox& b : listed) AddBox(are, lin, b);
    for (TRectEntity* l : std::initializer_list<TRectEntity*>{areTyp, linTyp, are, lin}) l->RecalculateBounds();
    auto* tool = MakeTool<TSoupisTyp>();
    tool->SetAreTYP(areTyp);
    tool->SetLinTYP(linTyp);
    tool->SetARE_(are);
    tool->SetLIN_(lin);
    tool->ReportsFolder = folder.string();
    return tool;
  }
  // The classes of a block of the sheet from its header row, up to "SUMA";
  // the total row's area in total.
  static std::vector<Row> Block(const TWorksheet& sheet, int header, double& total) {
    std::vector<Row> rows;
    for (int r = header + 1; r < header + 100; ++r) {
      const WorkbookCell* a = sheet.Cell(r, 1);
      if (!a) break;
      if (a->text == "SUMA") {
        total = sheet.Cell(r, 2)->number;
        return rows;
      }
      rows.push_back({a->text, sheet.Cell(r, 2)->number, sheet.Cell(r, 3)->number});
    }
    ADD_FAILURE() << "no SUMA row below row " << header;
    return rows;
  }
  static int RowOf(const TWorksheet& sheet, const std::string& text) {
    for (const auto& [at, cell] : sheet.Cells())
      if (at.second == 1 && cell.text == text) return at.first;
    return 0;
  }

  TAreaCollection* areTyp = nullptr;
  TPolyLineCollection* linTyp = nullptr;
  TAreaCollection* are = nullptr;
  TPolyLineCollection* lin = nullptr;
  std::map<TPolyLineCollection*, std::map<std::array<double, 4>, TPolyLineElement*>> edges;
  fs::path folder;
};

void ExpectRows(const std::vector<Row>& got, const std::vector<Row>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(got[i].name, want[i].name);
    EXPECT_DOUBLE_EQ(got[i].ha, want[i].ha);
    EXPECT_DOUBLE_EQ(got[i].share, want[i].share);
  }
}

struct Case {
  const char* name;
  std::vector<TypeBox> types;
  std::vector<TypeBox> listed;
  std::vector<Row> slt;
  std::vector<Row> lt;
};

TEST_F(SoupisTypTest, SumsSharesAndUnattributedAreaAsTheSheetShowsThem) {
  const double big = 12.3457 + 0.4;
  // Codes in the order of their texts, case ignored: "?" after the digits.
  const Case cases[] = {
      // Half of the stand lies outside every typology area.
      {"partly outside",
       {{0, 0, 100, 100, "1A1", "1A"}},
       {{50, 10, 150, 90}},
       {{"1A", 0.4, 0.5}, {"?", 0.4, 0.5}},
       {{"1A1", 0.4, 0.5}, {"?", 0.4, 0.5}}},
      // One group, two types: one SLT row, two LT rows.
      {"one group two types",
       {{0, 0, 100, 100, "3B1", "3B"}, {100, 0, 200, 100, "3b2", "3B"}},
       {{50, 10, 150, 90}},
       {{"3B", 0.8, 1.0}},
       {{"3B1", 0.4, 0.5}, {"3b2", 0.4, 0.5}}},
      // 123456.7 m2 is 12.34567 ha: listed as 12.3457, shares of the rounded values.
      {"rounded before the shares",
       {{0, 0, 3000, 100, "2C1", "2C"}, {3000, 0, 3100, 100, "2C2", "2D"}},
       {{10, 20, 2479.134, 70}, {3010, 20, 3090, 70}},
       {{"2C", 12.3457, 12.3457 / big}, {"2D", 0.4, 0.4 / big}},
       {{"2C1", 12.3457, 12.3457 / big}, {"2C2", 0.4, 0.4 / big}}},
      // A quarter of a square metre rounds to nothing: the total is 0, so are the shares.
      {"total of zero",
       {{0, 0, 100, 100, "4A1", "4A"}},
       {{10, 10, 10.5, 10.5}},
       {{"4A", 0, 0}},
       {{"4A1", 0, 0}}},
      // Neighbouring stands, borders on the typology's own lines.
      {"shared borders",
       {{0, 0, 100, 100, "5A1", "5A"}, {100, 0, 200, 100, "6B1", "6B"}},
       {{0, 0, 100, 100}, {100, 0, 150, 100}, {150, 0, 250, 100}},
       {{"5A", 1.0, 0.4}, {"6B", 1.0, 0.4}, {"?", 0.5, 0.2}},
       {{"5A1", 1.0, 0.4}, {"6B1", 1.0, 0.4}, {"?", 0.5, 0.2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    edges.clear();
    TSoupisTyp* tool = Tool(c.types, c.listed);
    tool->Caption = "Vranov";
    tool->DoIt();
    ASSERT_NE(tool->Workbook(), nullptr);
    TWorksheet& sheet = *tool->Workbook()->Worksheet("Typologie");
    EXPECT_EQ(sheet.Cell(1, 1)->text, "Vranov");
    EXPECT_EQ(sheet.Cell(2, 1)->text, "SLT");
    double sltTotal = -1, ltTotal = -1;
    ExpectRows(Block(sheet, 2, sltTotal), c.slt);
    const int ltHeader = RowOf(sheet, "LT");
    ASSERT_GT(ltHeader, 0);
    // One empty row between the blocks.
    EXPECT_EQ(sheet.Cell(ltHeader - 1, 1), nullptr);
    EXPECT_EQ(sheet.Cell(ltHeader - 2, 1)->text, "SUMA");
    ExpectRows(Block(sheet, ltHeader, ltTotal), c.lt);
    double want = 0;
    for (const Row& r : c.slt) want += r.ha;
    EXPECT_DOUBLE_EQ(sltTotal, want);
    EXPECT_DOUBLE_EQ(ltTotal, want);
    // The sums stay in the tool, in hectares now.
    auto* sums = tool->FindElementByName("SLT")->AsEntity();
    ASSERT_EQ(sums->GetCount(), static_cast<int>(c.slt.size()));
    for (const Row& r : c.slt) {
      TElement* e = sums->FindElementByName(r.name);
      ASSERT_NE(e, nullptr) << r.name;
      EXPECT_DOUBLE_EQ(e->As<TFloatElement>()->GetAsFloat(), r.ha);
    }
    EXPECT_EQ(Boxes().back(), "Hotovo");
  }
}

TEST_F(SoupisTypTest, WorkbookIsWrittenIntoTheReportsFolderCellByCell) {
  TSoupisTyp* tool = Tool({{0, 0, 100, 100, "1A1", "1A"}, {100, 0, 200, 100, "1A2", "1A"}}, {{50, 10, 150, 90}});
  tool->DoIt();
  // An empty caption becomes the list's own, in the property too.
  EXPECT_EQ(tool->Caption, "Bez názvu...");
  const fs::path path = folder / "vypocty" / "Soupis typologie.xlsx";
  EXPECT_EQ(tool->WrittenPath(), path.string());
  ASSERT_TRUE(fs::exists(path));
  // Without a display the path is told.
  EXPECT_NE(std::find(Boxes().begin(), Boxes().end(), "Sešit uložen do souboru " + path.string()), Boxes().end());
  // Nothing else is left in the folder (no temporary).
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "vypocty"), fs::directory_iterator()), 1);

  std::unique_ptr<TWorkbook> read = ReadXlsxWorkbook(path.string());
  ASSERT_EQ(read->WorksheetCount(), 1);
  const TWorksheet& s = read->WorksheetAt(0);
  EXPECT_EQ(s.Name(), "Typologie");
  struct Expect {
    int row, col;
    std::string text;  // empty: a number
    double number;
    std::string format;
    bool bold;
    double size;
    std::string align;
  } cells[] = {
      {1, 1, "Bez názvu...", 0, "", true, 12, ""},
      {2, 1, "SLT", 0, "", false, 0, "center"},
      {2, 2, "PLOCHA", 0, "", false, 0, "center"},
      {2, 3, "%", 0, "", false, 0, "center"},
      {3, 1, "1A", 0, "", false, 0, ""},
      {3, 2, "", 0.8, "0.00", false, 0, ""},
      {3, 3, "", 1.0, "0.0%", false, 0, ""},
      {4, 1, "SUMA", 0, "", true, 0, ""},
      {4, 2, "", 0.8, "0.00", true, 0, ""},
      {4, 3, "ha", 0, "", true, 0, ""},
      {6, 1, "LT", 0, "", false, 0, "center"},
      {6, 2, "PLOCHA", 0, "", false, 0, "center"},
      {6, 3, "%", 0, "", false, 0, "center"},
      {7, 1, "1A1", 0, "", false, 0, ""},
      {7, 2, "", 0.4, "0.00", false, 0, ""},
      {7, 3, "", 0.5, "0.0%", false, 0, ""},
      {8, 1, "1A2", 0, "", false, 0, ""},
      {8, 2, "", 0.4, "0.00", false, 0, ""},
      {8, 3, "", 0.5, "0.0%", false, 0, ""},
      {9, 1, "SUMA", 0, "", true, 0, ""},
      {9, 2, "", 0.8, "0.00", true, 0, ""},
      {9, 3, "ha", 0, "", true, 0, ""},
  };
  size_t filled = 0;
  for (const auto& [at, cell] : s.Cells())
    if (cell.kind != WorkbookCell::Kind::Empty) ++filled;
  EXPECT_EQ(filled, std::size(cells));
  for (const Expect& e : cells) {
    SCOPED_TRACE(WorkbookColumnLetters(e.col) + std::to_string(e.row));
    const WorkbookCell* c = s.Cell(e.row, e.col);
    ASSERT_NE(c, nullptr);
    if (e.text.empty()) {
      EXPECT_EQ(c->kind, WorkbookCell::Kind::Number);
      EXPECT_DOUBLE_EQ(c->number, e.number);
    } else {
      EXPECT_EQ(c->kind, WorkbookCell::Kind::Text);
      EXPECT_EQ(c->text, e.text);
    }
    EXPECT_EQ(c->format.numberFormat, e.format);
    EXPECT_EQ(c->format.bold, e.bold);
    EXPECT_EQ(c->format.fontSize == kDefaultFontSize ? 0 : c->format.fontSize, e.size);
    EXPECT_EQ(c->format.align, e.align);
  }
}

TEST_F(SoupisTypTest, MissingInputEndsBeforeAnythingIsComputed) {
  TSoupisTyp* tool = Tool({{0, 0, 100, 100, "1A1", "1A"}}, {{10, 10, 90, 90}});
  tool->SetLinTYP(nullptr);
  tool->DoIt();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Chybí vstupní parametry !"});
  EXPECT_EQ(tool->FindElementByName("LT"), nullptr);
  EXPECT_EQ(tool->Workbook(), nullptr);
  EXPECT_FALSE(fs::exists(folder / "vypocty"));
}

TEST_F(SoupisTypTest, EmptyLayersAreListedNotRefused) {
  TSoupisTyp* tool = Tool({}, {});
  tool->DoIt();
  ASSERT_NE(tool->Workbook(), nullptr);
  const TWorksheet& s = *tool->Workbook()->Worksheet("Typologie");
  EXPECT_EQ(s.Cell(3, 1)->text, "SUMA");
  EXPECT_EQ(s.Cell(3, 2)->number, 0);
  EXPECT_EQ(s.Cell(5, 1)->text, "LT");
  EXPECT_EQ(s.Cell(6, 1)->text, "SUMA");
}

TEST_F(SoupisTypTest, AReportsFolderThatCannotBeWrittenLeavesNoFile) {
  // "vypocty" is a file: no folder can be made there.
  std::ofstream(folder / "vypocty") << "x";
  TSoupisTyp* tool = Tool({{0, 0, 100, 100, "1A1", "1A"}}, {{10, 10, 90, 90}});
  tool->DoIt();
  EXPECT_EQ(tool->WrittenPath(), "");
  const std::string path = (folder / "vypocty" / "Soupis typologie.xlsx").string();
  EXPECT_NE(std::find(Boxes().begin(), Boxes().end(), "Nepodařilo se uložení do souboru " + path), Boxes().end());
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(SoupisTypTest, AnOlderFileIsReplacedWhole) {
  fs::create_directories(folder / "vypocty");
  const fs::path path = folder / "vypocty" / "Soupis typologie.xlsx";
  std::ofstream(path) << "older";
  TSoupisTyp* tool = Tool({{0, 0, 100, 100, "1A1", "1A"}}, {{10, 10, 90, 90}});
  tool->DoIt();
  EXPECT_EQ(ReadXlsxWorkbook(path.string())->WorksheetAt(0).Cell(3, 1)->text, "1A");
}

// The shared output: a display opens the file instead of telling the path;
// empty workbooks and workbooks already saved are left alone.
TEST_F(SoupisTypTest, ListWorkbooksOpenWithADisplayAndEmptyOnesAreSkipped) {
  std::vector<std::string> opened;
  ScopedServices display;
  display.Set<DocumentOpenerService>([&](const std::string& p) {
    opened.push_back(p);
    return true;
  });
  TExcelApplication& app = ConnectExcelApplication();
  app.Visible = true;
  TWorkbook* empty = app.AddNew();
  EXPECT_EQ(WriteListWorkbook(*empty, "Prázdný", folder.string()), "");
  EXPECT_FALSE(fs::exists(folder / "vypocty"));

  // A script's writer names the file after its first sheet when it goes.
  auto* w = MakeTool<TFenra_ExcelWriter>();
  w->SetPropertyText("NewWorkSheetName", "Seznam");
  w->SetPropertyText("ColA", "A");
  w->SetPropertyInteger("RowA", 1);
  w->SetPropertyText("RangeValue", "x");
  auto* unused = MakeTool<TFenra_ExcelWriter>();
  w->Free();
  unused->Free();
  const fs::path path = folder / "vypocty" / "Seznam.xlsx";
  // Without a project the folder comes from nowhere: told, not written.
  EXPECT_TRUE(opened.empty());
  EXPECT_NE(std::find(Boxes().begin(), Boxes().end(), "Není otevřen žádný projekt: sešit „Seznam“ nebyl uložen."),
            Boxes().end());
  EXPECT_EQ(WriteLeftWorkbook(app.Item(2), folder.string()), path.string());
  EXPECT_EQ(opened, std::vector<std::string>{path.string()});
  EXPECT_TRUE(fs::exists(path));
  // Saved now: a second time writes nothing.
  EXPECT_EQ(WriteLeftWorkbook(app.Item(2), folder.string()), "");
  // A desktop without a program for workbooks: the file stays and the user
  // is told in Czech where it is and why it did not open.
  display.Set<DocumentOpenerService>([](const std::string&) { return false; });
  const size_t boxes = Boxes().size();
  app.Item(2)->SetPath("");
  EXPECT_EQ(WriteListWorkbook(*app.Item(2), "Bez programu", folder.string()),
            (folder / "vypocty" / "Bez programu.xlsx").string());
  ASSERT_EQ(Boxes().size(), boxes + 1);
  EXPECT_EQ(Boxes().back(), "Sešit je uložen do souboru " + (folder / "vypocty" / "Bez programu.xlsx").string() +
                                ". Otevřít ho nelze: v počítači není program pro tabulky (například LibreOffice Calc).");
  // A list's name never leaves the reports folder.
  app.Item(2)->SetPath("");
  EXPECT_EQ(WriteListWorkbook(*app.Item(2), "../a\\b", folder.string()), (folder / "vypocty" / "_._a_b.xlsx").string());
}

}  // namespace
}  // namespace sulka::testing
