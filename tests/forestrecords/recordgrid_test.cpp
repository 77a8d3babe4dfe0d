// The record grid without a window: columns from the records' class,
// filling, checking typed input, field colours, writing edits back and the
// Enter sequence.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/records/grid/gridrules.h"
#include "forestdata/records/grid/recordgrid.h"
#include "forestdata/records/model/records.h"
#include "support/platform/headlessservices.h"

namespace sulka {

// A record with three fields whose setters count their calls.
class TGridRow : public TObecnyLesniPrvek {
  SULKA_CLASS(TGridRow, TObecnyLesniPrvek)
 public:
  TGridRow() = default;
  std::string GetKod() const { return kod; }
  void SetKod(const std::string& v) { kod = v; ++kodWrites; }
  double GetObjem() const { return objem; }
  void SetObjem(double v) { objem = v; ++objemWrites; }
  int32_t GetPocet() const { return pocet; }
  void SetPocet(int32_t v) { pocet = v; ++pocetWrites; }
  void CreateVlastnostiMN() override {
    static constexpr std::string_view names[] = {"Kod", "Objem", "Pocet"};
    CreateVlastnostiMNFrom(names);
  }

  std::string kod;
  double objem = 0;
  int32_t pocet = 0;
  int kodWrites = 0;
  int objemWrites = 0;
  int pocetWrites = 0;
};

SULKA_DEFINE_CLASS(TGridRow, "RecordGridTest") {
  b.String<&TGridRow::GetKod, &TGridRow::SetKod>("Kod");
  b.Float<&TGridRow::GetObjem, &TGridRow::SetObjem>("Objem");
  b.Integer<&TGridRow::GetPocet, &TGridRow::SetPocet>("Pocet");
}

namespace {

// Cursor rules from a table: the targets of the two passes per key, and a
// log of every call in order.
class FakeRules : public IGridRules {
 public:
  void GetKursorTarget(const std::string& key, int pass, std::string& target) override {
    log.push_back("target" + std::to_string(pass) + " " + key);
    auto it = targets.find(key);
    if (it == targets.end()) {
      target = std::string(kNoCursorRules);
      return;
    }
    const std::string& t = pass == 0 ? it->second.first : it->second.second;
    target = t;
  }
  bool RunAkcePoEntru(const std::string& key) override { return Run("entru " + key); }
  bool RunAkcePoEntruIhned(const std::string& key) override { return Run("ihned " + key); }
  bool RunAkcePoExitu(const std::string& key) override { return Run("exitu " + key); }
  bool Run(const std::string& call) {
    log.push_back(call);
    return ran.count(call) > 0;
  }

  std::map<std::string, std::pair<std::string, std::string>> targets;
  std::set<std::string> ran;  // calls whose actions run
  std::vector<std::string> log;
};

class RecordGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rows = MakeOwned<TLesniMnozina>();
    rows->TridaPrvku = &TGridRow::StaticClass();
    rows->PredponaName = "R";
    grid = MakeOwned<TStringGridMuj>();
    grid->SetName("GridA");
    grid->FObLesMN = rows.get();
    SetGridRules(&rules);
  }
  void TearDown() override { SetGridRules(nullptr); }

  TGridRow* AddRow(const std::string& key, const std::string& kod, double objem, int32_t pocet) {
    rows->SetNovyPrvek(key);
    auto* r = rows->GetAktualniPrvek()->As<TGridRow>();
    r->kod = kod;
    r->objem = objem;
    r->pocet = pocet;
    r->EnsureVlastnostiMN();
    return r;
  }
  // Columns and rows as a form sets them up: the record's own three fields
  // shown, the base's fields hidden.
  void Show() {
    grid->BuildColumnsIfMissing();
    for (TElement* e : grid->Columns()->Children())
      if (auto* d = e->As<TVlastnostiSloupcu>())
        d->Visible = d->PropName == "Kod" || d->PropName == "Objem" || d->PropName == "Pocet";
    grid->BuildColumns();
    grid->FillFromMnozina();
  }
  TVlastnostiSloupcu* Column(const char* name) { return grid->ColumnDescription(grid->ColumnOfProperty(name)); }
  void Resetwrites() {
    for (TElement* e : rows->Children())
      if (auto* r = e->As<TGridRow>()) r->kodWrites = r->objemWrites = r->pocetWrites = 0;
  }

  ScopedHeadlessServices services;
  FakeRules rules;
  Owned<TLesniMnozina> rows;
  Owned<TStringGridMuj> grid;
};

TEST_F(RecordGridTest, ColumnsComeFromTheRecordClassAndRowsFromTheCollection) {
  AddRow("1", "SM", 12.5, 3);
  AddRow("2", "BK", 0.25, 7);
  Show();
  ASSERT_EQ(grid->ColCount(), 3);
  EXPECT_EQ(grid->Cell(0, 0), "Kod");
  EXPECT_EQ(grid->Cell(1, 0), "Objem");
  EXPECT_EQ(grid->ColWidth(2), 80);
  ASSERT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(grid->Cell(0, 1), "SM");
  EXPECT_EQ(grid->Cell(0, 2), "BK");
  EXPECT_EQ(grid->Cell(2, 2), "7");
  EXPECT_EQ(grid->RowRecord(2), rows->GetAktualniPrvek());
  EXPECT_EQ(grid->ColumnOfProperty("objem"), 1);
  EXPECT_EQ(grid->ColumnOfProperty("nic"), -1);
  // The collection's current element is the last one added: its row is current.
  EXPECT_EQ(grid->Row(), 2);
}

TEST_F(RecordGridTest, WithoutACollectionTheGridHasOneRowAndReadsReadOnly) {
  grid->FObLesMN = nullptr;
  grid->FillFromMnozina();
  EXPECT_EQ(grid->RowCount(), 1);
  EXPECT_TRUE(grid->GetPouzeCteni());
  grid->WriteBackAllCells();
  grid->DoExit();
  EXPECT_EQ(services.pump.Pending(), 0u);
}

TEST_F(RecordGridTest, ShownOnlyLeavesHiddenRecordsOut) {
  AddRow("1", "SM", 1, 1);
  AddRow("2", "BK", 1, 1)->Zobrazit = false;
  AddRow("3", "DB", 1, 1);
  grid->ShownOnly = true;
  Show();
  ASSERT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(grid->Cell(0, 2), "DB");
}

struct EditCase {
  char type;
  int32_t maxLength;
  int32_t maxDecimals;
  const char* text;
  bool accepted;
};

class GridEditTest : public RecordGridTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(GridEditTest, TypedTextIsCheckedBeforeItMarksTheField) {
  const EditCase& c = GetParam();
  TGridRow* r = AddRow("1", "SM", 1, 1);
  Show();
  TVlastnostiSloupcu* d = Column("Kod");
  d->InputType = c.type;
  d->InputLimit1 = c.maxLength;
  d->InputLimit2 = c.maxDecimals;
  const bool taken = grid->SetEditText(0, 1, c.text);
  EXPECT_EQ(taken, c.accepted);
  if (c.accepted) {
    EXPECT_EQ(grid->Cell(0, 1), c.text);
    EXPECT_EQ(r->GetBarvaVlastnosti("Kod"), kClAqua);
    EXPECT_TRUE(r->BylEditovan);
    EXPECT_EQ(services.ui.beeps, 0);
  } else {
    // A refused text changes nothing: no colour, no edited mark.
    EXPECT_EQ(grid->Cell(0, 1), "SM");
    EXPECT_EQ(r->GetBarvaVlastnosti("Kod"), kClInfoBk);
    EXPECT_FALSE(r->BylEditovan);
    EXPECT_EQ(services.ui.beeps, 32);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GridEditTest,
                         ::testing::Values(EditCase{'I', 3, 0, "12", true}, EditCase{'I', 3, 0, "12a", false},
                                           EditCase{'I', 3, 0, "1234", false}, EditCase{'I', 0, 0, "", true},
                                           EditCase{'I', 0, 0, "-1", false}, EditCase{'A', 0, 0, "Jan-Kovar ml", true},
                                           EditCase{'A', 0, 0, "Jan1", false},
                                           EditCase{'A', 0, 0, "Žluťoučký kůň", true},
                                           EditCase{'F', 0, 2, "1,25", true}, EditCase{'F', 0, 2, "1.25", true},
                                           EditCase{'F', 0, 2, "1.257", false}, EditCase{'F', 0, 0, "1.257", true},
                                           EditCase{'F', 0, 0, "x1", false}, EditCase{'F', 4, 0, "12.5", true},
                                           EditCase{'F', 4, 0, "12.55", false}, EditCase{0, 2, 0, "ab", true},
                                           EditCase{0, 2, 0, "čřž", false}, EditCase{0, 0, 0, "cokoli 1,2", true}));

// A number field refuses what no number of its type begins with, whatever
// the column's own rules, names the field and keeps the old value; a text
// begun as a number but not one is refused when it is written back.
struct TypeCase {
  const char* column;
  const char* typed;
  bool taken;    // by the keystroke check
  bool written;  // by the write-back
};

class GridFieldTypeTest : public RecordGridTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(GridFieldTypeTest, ANumberFieldRefusesWhatItCannotHold) {
  const TypeCase& c = GetParam();
  TGridRow* r = AddRow("1", "SM", 16.8, 3);
  Show();
  Resetwrites();
  const int32_t col = grid->ColumnOfProperty(c.column);
  const std::string before = grid->Cell(col, 1);
  grid->SetCol(col);
  grid->SetRow(1);
  EXPECT_EQ(grid->SetEditText(col, 1, c.typed), c.taken);
  if (!c.taken) {
    EXPECT_EQ(grid->Cell(col, 1), before);
    EXPECT_FALSE(r->BylEditovan);
    EXPECT_EQ(r->GetBarvaVlastnosti(c.column), kClInfoBk);
  }
  grid->WriteBackAllCells();
  const std::string column = c.column;
  const int writes = column == "Objem" ? r->objemWrites : column == "Pocet" ? r->pocetWrites : r->kodWrites;
  EXPECT_EQ(writes, c.written ? 1 : 0);
  if (!c.written) {
    EXPECT_EQ(grid->Cell(col, 1), before);
    EXPECT_DOUBLE_EQ(r->objem, 16.8);
    EXPECT_EQ(r->pocet, 3);
    ASSERT_EQ(services.ui.shown.size(), 1u);
    EXPECT_NE(services.ui.shown.front().text.find(c.column), std::string::npos) << services.ui.shown.front().text;
    EXPECT_NE(services.ui.shown.front().text.find(c.typed), std::string::npos) << services.ui.shown.front().text;
  } else {
    EXPECT_TRUE(services.ui.shown.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GridFieldTypeTest,
                         ::testing::Values(TypeCase{"Objem", "abc", false, false}, TypeCase{"Objem", "1x", false, false},
                                           TypeCase{"Objem", "12,5", true, true}, TypeCase{"Objem", "-0.25", true, true},
                                           TypeCase{"Objem", "1e3", true, true}, TypeCase{"Objem", "", true, true},
                                           TypeCase{"Objem", "-", true, false}, TypeCase{"Pocet", "abc", false, false},
                                           TypeCase{"Pocet", "2.5", false, false}, TypeCase{"Pocet", "12", true, true},
                                           TypeCase{"Pocet", "99999999999", true, false}, TypeCase{"Kod", "abc", true, true}),
                         [](const ::testing::TestParamInfo<TypeCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(RecordGridTest, TheSameTextTypedAgainLeavesTheColourAlone) {
  TGridRow* r = AddRow("1", "SM", 1, 1);
  Show();
  EXPECT_TRUE(grid->SetEditText(0, 1, "SM"));
  EXPECT_EQ(r->GetBarvaVlastnosti("Kod"), kClInfoBk);
  EXPECT_FALSE(r->BylEditovan);
}

TEST_F(RecordGridTest, AFullFieldSwallowsCharactersButNotControlKeys) {
  AddRow("1", "123", 1, 1);
  Show();
  grid->SetCol(0);
  grid->SetRow(1);
  Column("Kod")->InputLimit1 = 3;
  grid->EditorText = "123";
  grid->EditorSelLength = 0;
  EXPECT_EQ(grid->KeyPress(U'4'), 0u);
  EXPECT_TRUE(rules.log.empty());  // swallowed: no Enter sequence
  EXPECT_EQ(grid->KeyPress(U'\b'), U'\b');
  grid->EditorSelLength = 1;  // typing replaces the selection
  EXPECT_EQ(grid->KeyPress(U'4'), U'4');
}

TEST_F(RecordGridTest, DollarTogglesTheColourAndRunsTheEnterSequence) {
  TGridRow* r = AddRow("1", "SM", 1, 1);
  Show();
  grid->SetCol(1);
  grid->SetRow(1);
  const TColor expected[] = {kClAqua, kClYellow, kClAqua};
  for (TColor colour : expected) {
    rules.log.clear();
    EXPECT_EQ(grid->KeyPress(U'$'), 0u);
    EXPECT_EQ(r->GetBarvaVlastnosti("Objem"), colour);
    EXPECT_TRUE(r->BylEditovan);
    ASSERT_FALSE(rules.log.empty());
    EXPECT_EQ(rules.log.front(), "target0 GridA#Objem");
    grid->SetCol(1);
  }
  // The value itself is not touched.
  EXPECT_EQ(r->objemWrites, 0);
}

TEST_F(RecordGridTest, EnterWritesBackOnlyTheCellsTheUserChanged) {
  TGridRow* a = AddRow("1", "SM", 0.1 + 0.2, 3);
  TGridRow* b = AddRow("2", "BK", 2.0 / 3.0, 4);
  Show();
  Resetwrites();
  grid->SetCol(0);
  grid->SetRow(1);
  ASSERT_TRUE(grid->SetEditText(0, 1, "JD"));
  grid->KeyPress(U'\r');
  EXPECT_EQ(a->kod, "JD");
  EXPECT_EQ(a->kodWrites, 1);
  // Numbers shown are not parsed back from their text: no drift, no setter.
  EXPECT_EQ(a->objemWrites + a->pocetWrites + b->kodWrites + b->objemWrites + b->pocetWrites, 0);
  EXPECT_EQ(a->objem, 0.1 + 0.2);
  EXPECT_EQ(b->objem, 2.0 / 3.0);
  // A second Enter and leaving the cell write nothing more.
  grid->SetCol(0);
  grid->KeyPress(U'\r');
  grid->MoveTo(1, 2);
  grid->DoExit();
  EXPECT_EQ(a->kodWrites, 1);
  EXPECT_EQ(a->objemWrites + b->objemWrites + b->kodWrites, 0);
}

TEST_F(RecordGridTest, ATextTheRecordChangesIsShownAsTheRecordHasIt) {
  TGridRow* a = AddRow("1", "SM", 1, 3);
  Show();
  grid->SetCol(1);
  grid->SetRow(1);
  ASSERT_TRUE(grid->SetEditText(1, 1, "2,50"));
  grid->WriteBackAllCells();
  EXPECT_EQ(a->objem, 2.5);
  grid->FillFromMnozina();
  EXPECT_EQ(grid->Cell(1, 1), GetPropTextByName(a, "Objem"));
  grid->WriteBackAllCells();
  EXPECT_EQ(a->objemWrites, 1);
}

struct EnterCase {
  const char* name;
  int32_t col;
  std::map<std::string, std::pair<std::string, std::string>> targets;
  int32_t expectedCol;
  int32_t expectedRow;
};

class GridEnterTest : public RecordGridTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(GridEnterTest, EnterMovesTheCursorWhereTheRulesSay) {
  const EnterCase& c = GetParam();
  AddRow("1", "SM", 1, 1);
  AddRow("2", "BK", 1, 1);
  Show();
  rules.targets = c.targets;
  grid->SetRow(1);
  grid->SetCol(c.col);
  grid->KeyPress(U'\r');
  EXPECT_EQ(grid->Col(), c.expectedCol) << c.name;
  EXPECT_EQ(grid->Row(), c.expectedRow) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GridEnterTest,
    ::testing::Values(
        EnterCase{"no rules, not the last column: the next column", 0, {}, 1, 1},
        EnterCase{"no rules, the last column: the cursor stays", 2, {}, 2, 1},
        EnterCase{"a first-pass target", 0, {{"GridA#Kod", {"GridA#Pocet", "GridA#Objem"}}}, 2, 1},
        EnterCase{"the second pass when the first finds none, any letter case", 2,
                  {{"GridA#Pocet", {"", "grida#kod"}}}, 0, 1},
        EnterCase{"a target no column shows leaves the column", 1, {{"GridA#Objem", {"GridA#Nic", ""}}}, 1, 1},
        EnterCase{"no target in either pass: the cursor stays", 1, {{"GridA#Objem", {"", ""}}}, 1, 1},
        EnterCase{"a target in another control leaves the grid alone", 0, {{"GridA#Kod", {"EditB", ""}}}, 0, 1}));

TEST_F(RecordGridTest, TheEnterSequenceRunsInOrderAndDefersTheExitAndEnterActions) {
  AddRow("1", "SM", 1, 1);
  AddRow("2", "BK", 1, 1);
  Show();
  grid->SetRow(1);
  grid->SetCol(0);
  rules.targets = {{"GridA#Kod", {"", "GridA#Pocet"}}};
  grid->KeyPress(U'\r');
  // The row's record became the collection's current element, and then the
  // jump went to that record's row.
  EXPECT_EQ(rows->GetAktualniPrvek(), grid->RowRecord(1));
  EXPECT_EQ(rules.log, (std::vector<std::string>{"target0 GridA#Kod", "ihned GridA#Kod", "target1 GridA#Kod"}));
  EXPECT_EQ(services.pump.Pending(), 1u);
  // The deferred message runs the exit and the Enter actions of the key.
  rules.ran = {"entru GridA#Kod"};
  grid->MessageElement()->RunRuleMessage("PoEntruIExitu,GridA#Kod");
  EXPECT_EQ(rules.log.back(), "entru GridA#Kod");
  EXPECT_EQ(rules.log[rules.log.size() - 2], "exitu GridA#Kod");
  EXPECT_FALSE(grid->MessageElement()->AkcePoExituProbehly);
  EXPECT_TRUE(grid->MessageElement()->AkcePoEntruProbehly);
}

TEST_F(RecordGridTest, AnImmediateActionThatRanRefillsTheGrid) {
  TGridRow* a = AddRow("1", "SM", 1, 1);
  Show();
  grid->SetRow(1);
  grid->SetCol(0);
  rules.ran = {"ihned GridA#Kod"};
  a->pocet = 9;  // what the action changed
  grid->KeyPress(U'\r');
  EXPECT_EQ(grid->Cell(2, 1), "9");
}

TEST_F(RecordGridTest, LeavingAnEditedCellWritesBackAndRunsItsExitActions) {
  TGridRow* a = AddRow("1", "SM", 1, 1);
  AddRow("2", "BK", 1, 1);
  Show();
  grid->SetRow(1);
  grid->SetCol(0);
  ASSERT_TRUE(grid->SetEditText(0, 1, "DB"));
  EXPECT_TRUE(grid->MoveTo(0, 2));
  EXPECT_EQ(a->kod, "DB");
  EXPECT_EQ(rules.log, (std::vector<std::string>{"exitu GridA#Kod"}));
  // An unchanged cell is left without running anything.
  rules.log.clear();
  EXPECT_TRUE(grid->MoveTo(1, 2));
  EXPECT_TRUE(rules.log.empty());
}

TEST_F(RecordGridTest, LeavingTheGridPostsTheExitOfTheCellAndOfTheGrid) {
  AddRow("1", "SM", 1, 1);
  AddRow("2", "BK", 1, 1);
  Show();
  grid->SetRow(1);
  grid->SetCol(2);
  grid->DoExit();
  EXPECT_EQ(rows->GetAktualniPrvek(), grid->RowRecord(1));
  ASSERT_EQ(services.pump.Pending(), 2u);
  // Without a running world the posted messages find no router; run their
  // texts as their arrival would.
  grid->MessageElement()->RunRuleMessage("PoExitu,GridA#Pocet");
  grid->MessageElement()->RunRuleMessage("PoExitu,GridA");
  EXPECT_EQ(rules.log, (std::vector<std::string>{"exitu GridA#Pocet", "exitu GridA"}));
}

TEST_F(RecordGridTest, ReadOnlyMovesTheCursorLeftAndStopsEditing) {
  for (int i = 0; i < 4; ++i) AddRow(std::to_string(i), "SM", 1, 1);
  grid->BuildColumnsIfMissing();  // every column shown
  grid->FillFromMnozina();
  grid->SetRow(1);
  grid->SetCol(3);
  grid->SetPouzeCteni(true);
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_FALSE(grid->Editing);
  EXPECT_TRUE(grid->GetPouzeCteni());
  grid->SetPouzeCteni(false);
  EXPECT_TRUE(grid->Editing);
}

TEST_F(RecordGridTest, DeletingTheCurrentRowFreesItsRecord) {
  AddRow("1", "SM", 1, 1);
  AddRow("2", "BK", 1, 1);
  AddRow("3", "DB", 1, 1);
  Show();
  grid->SetRow(3);
  grid->DeleteCurrentRow();
  EXPECT_EQ(rows->GetPocetPrvku(), 2);
  EXPECT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(grid->Row(), 2);
}

TEST_F(RecordGridTest, HighlightModesAndCellLook) {
  TGridRow* a = AddRow("1", "SM", 1, 1);
  Show();
  a->SetBarvaVlastnosti("Objem", kClYellow);
  grid->SetRow(1);
  grid->SetCol(0);
  EXPECT_EQ(grid->CellLook(1, 1).Background, kClYellow);
  grid->HighlightMode = 2;
  EXPECT_EQ(grid->CellLook(1, 1).Background, kClYellow);  // not the active control
  grid->Active = true;
  EXPECT_EQ(grid->CellLook(1, 1).Background, kClNavy);
  EXPECT_EQ(grid->CellLook(1, 1).TextColor, kClYellow);
  grid->HighlightMode = 1;
  EXPECT_EQ(grid->CellLook(1, 1).Background, kClYellow);
  grid->HighlightMode = 3;
  EXPECT_EQ(grid->CellLook(0, 1).Background, kClNavy);
}

// Every character 6 pixels wide, lines 10 pixels high, shrinking with the
// font; the drawn lines are kept.
class FixedPainter : public IGridTextPainter {
 public:
  int32_t TextWidth(std::string_view text) override {
    return static_cast<int32_t>(text.size()) * size_ * 6 / 10;
  }
  int32_t LineHeight() override { return size_; }
  int32_t FontSize() const override { return size_; }
  void SetFontSize(int32_t size) override { size_ = size; }
  void DrawText(int32_t x, int32_t y, std::string_view text) override {
    lines.push_back(std::to_string(x) + "," + std::to_string(y) + " " + std::string(text));
  }
  int32_t size_ = 10;
  std::vector<std::string> lines;
};

TEST(GridTextLayout, TwoWordsJoinedByTheBreakMarkAreTwoLines) {
  FixedPainter p;
  EXPECT_TRUE(DrawFittedText(p, "Smrk@$&Buk", 0, 50, 0, 30, 0));
  EXPECT_EQ(p.lines, (std::vector<std::string>{"0,0 Smrk", "0,10 Buk"}));
}

TEST(GridTextLayout, AlignmentPlacesOneLine) {
  FixedPainter right;
  LayoutCellText(right, "12", 0, 50, 0, 20, 1, true);
  EXPECT_EQ(right.lines, (std::vector<std::string>{"32,0 12"}));  // 50 - 12 - width of "I"
  FixedPainter centre;
  LayoutCellText(centre, "12", 0, 50, 0, 20, 2, true);
  EXPECT_EQ(centre.lines, (std::vector<std::string>{"19,0 12"}));
}

TEST(GridTextLayout, ATextTooLongShrinksTheFontNotBelowSeven) {
  FixedPainter p;
  EXPECT_FALSE(DrawFittedText(p, "dlouhy text pres mnoho slov v jedne bunce", 0, 40, 0, 12, 0));
  EXPECT_EQ(p.FontSize(), 10);  // given back
  ASSERT_FALSE(p.lines.empty());
}

TEST_F(RecordGridTest, GrowRowsGrowsTheRowUntilTheWrappedTextFits) {
  TGridRow* a = AddRow("1", "", 1, 1);
  a->kod = "jedle smrk buk dub modrin borovice";
  grid->GrowRows = true;
  Show();
  const int32_t before = grid->RowHeight(1);
  FixedPainter p;
  grid->DrawCellText(p, 0, 1, 0, 0, 40);
  const int32_t after = grid->RowHeight(1);
  EXPECT_GT(after, before);
  EXPECT_EQ((after - before) % 2, 0);
  EXPECT_TRUE(DrawFittedText(p, a->kod, 0, 40, 0, after, 0));
  EXPECT_FALSE(DrawFittedText(p, a->kod, 0, 40, 0, after - 2, 0));
  // One word wider than the cell never fits: the growth has a ceiling.
  a->kod = "nerozdelitelnedlouheslovo";
  grid->FillFromMnozina();
  grid->DrawCellText(p, 0, 1, 0, 0, 40);
  EXPECT_EQ(grid->RowHeight(1), TStringGridMuj::kMaxGrownRowHeight);
}

TEST(GridMarker, TheWedgeSitsAtTheRightEdge) {
  const std::vector<GridPoint> w = MarkerWedge(10, 20, 90, 40);
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[0].X, 90);
  EXPECT_EQ(w[0].Y, 20);
  EXPECT_EQ(w[1].X, 74);
  EXPECT_EQ(w[1].Y, 24);
  EXPECT_EQ(w[2].Y, 36);
  EXPECT_EQ(w[3].Y, 40);
}

TEST(CheckBoxNactQar, AClickExplainsTheOptionInTheMemo) {
  ScopedHeadlessServices services;
  Owned<TCheckBoxNactQar> box = MakeOwned<TCheckBoxNactQar>();
  box->Caption = "Porosty";
  box->Vysvetleni = "načte porostní skupiny";
  box->Click();  // without a memo only the check changes
  EXPECT_TRUE(box->Checked);
  std::vector<std::string> memo{"stará řádka"};
  box->Memo = &memo;
  box->Click();
  EXPECT_EQ(memo, (std::vector<std::string>{"Porosty - načte porostní skupiny"}));
}

}  // namespace
}  // namespace sulka
