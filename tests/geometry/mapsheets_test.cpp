/*
 * Checks a map sheet system loaded from a text list, in which a line after the heading becomes a
 * 1:50000 sheet that can be divided down to 1:2000 quarters. Apart from the test of the shipped
 * list, the tests use a fixture that keeps their list files in a temporary directory. They look
 * sheets up by abbreviation or point, create detail where a case needs it, then check names,
 * boxes, neighbours, copies, pruning and an object file round trip. Model X and Y are negative
 * here, and sheet columns and rows count westwards and southwards from the north-east corner.
 */
#include "geometry/mapsheets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "geometry_fixture.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

class SheetSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test programs running at the same time apart, so TearDown
    // of one cannot delete a list that another is still reading.
    dir_ = fs::temp_directory_path() / ("sulka-mapsheets-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    // Binary mode keeps the line ends exactly as the test gave them. The unnamed stream is
    // destroyed at the end of this statement, which flushes and closes the file before its path is
    // handed out.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  // Sheet 30-50 "ABCD" and its neighbour to the south-west 31-50 "EFGH".
  Owned<TSMO> TwoSheets() {
    Owned<TSMO> smo(new TSMO());
    smo->LoadSheetList(Write("list.txt", "heading\r\n30 50 ABCD Horni Lhota\r\n31 50 EFGH Dolni Lhota\r\n"));
    return smo;
  }
  fs::path dir_;
};

TEST_F(SheetSystem, ListLinesGiveModelBoxes) {
  Owned<TSMO> smo = TwoSheets();
  TSMO_50* s = smo->FindSheetByAbbrev("ABCD");
  ASSERT_NE(s, nullptr);
  // Column 30 and row 50 are scaled by 25000 and 20000 and negated, so the index plus one gives
  // the minimum: X runs from -775000 to -750000 and Y from -1020000 to -1000000.
  EXPECT_EQ(s->GetMinX(), -31 * 25000.0);
  EXPECT_EQ(s->GetMaxX(), -30 * 25000.0);
  EXPECT_EQ(s->GetMinY(), -51 * 20000.0);
  EXPECT_EQ(s->GetMaxY(), -50 * 20000.0);
  EXPECT_EQ(s->GetName(), "Horni Lhota");
  EXPECT_EQ(smo->FindSheetByAbbrev("abcd"), nullptr);
}

TEST_F(SheetSystem, TextsAtPointsEdgesIncluded) {
  Owned<TSMO> smo = TwoSheets();
  const double maxX = -750000, maxY = -1000000, minX = -775000, minY = -1020000;
  struct Row {
    const char* what;
    double x, y;
    std::string name50, name25, name10, name5, name2;
  };
  // A point on an inner X edge belongs to the cell of smaller X: 2500 from the east edge is
  // already 1:5000 column 1, while the 5000 wide 1:10000 sheet is still 0-0. On the outer south
  // edge 20000 / 2000 would give row 10, but the last row, 9, is expected. A 1:10000 sheet is
  // numbered by its north-east 1:5000 cell, so its numbers go up in twos to 8-8.
  const std::vector<Row> rows = {
      {"one metre inside the north-east corner", maxX - 1, maxY - 1, "Horni Lhota", "ABCD25-2", "ABCD 0-0",
       "ABCD 0-0", "ABCD 0-0 / 2"},
      {"one metre inside the opposite corner", minX + 1, minY + 1, "Horni Lhota", "ABCD25-3", "ABCD 8-8", "ABCD 9-9",
       "ABCD 9-9 / 3"},
      {"on the outer north-east corner", maxX, maxY, "Horni Lhota", "ABCD25-2", "ABCD 0-0", "ABCD 0-0",
       "ABCD 0-0 / 2"},
      {"on the outer south edge", maxX - 1, minY, "Horni Lhota", "ABCD25-4", "ABCD 0-8", "ABCD 0-9", "ABCD 0-9 / 4"},
      {"on the edge shared with the sheet of smaller X", minX, maxY - 1, "Dolni Lhota", "EFGH25-2", "EFGH 0-0",
       "EFGH 0-0", "EFGH 0-0 / 2"},
      {"on an inner 1:5000 edge", maxX - 2500, maxY - 1, "Horni Lhota", "ABCD25-2", "ABCD 0-0", "ABCD 1-0",
       "ABCD 1-0 / 2"},
      {"outside every sheet", 0, 0, "", "", "", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const SheetTexts t = smo->TextsAt(row.x, row.y);
    EXPECT_EQ(t.Name50, row.name50);
    EXPECT_EQ(t.Name25, row.name25);
    EXPECT_EQ(t.Name10, row.name10);
    EXPECT_EQ(t.Name5, row.name5);
    EXPECT_EQ(t.Name2, row.name2);
    if (!t.Found) {
      EXPECT_EQ(t.Full50, "Není");
    }
  }
}

TEST_F(SheetSystem, FindSheetAtTakesEdgePoints) {
  Owned<TSMO> smo = TwoSheets();
  struct Row {
    const char* what;
    double x, y;
    const char* abbreviation;  // nullptr: none
  };
  const std::vector<Row> rows = {
      {"inside", -760000, -1010000, "ABCD"},
      {"outer edge", -750000, -1010000, "ABCD"},
      {"shared edge", -775000, -1010000, "EFGH"},
      {"outer corner of the system", -800000, -1020000, "EFGH"},
      {"outside", -740000, -1010000, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto* sheet = smo->FindSheetAt(1, row.x, row.y);
    auto* s50 = sheet ? sheet->As<TSMO_50>() : nullptr;
    // A missing sheet becomes "none" on both sides, because a std::string must not be built from a
    // null pointer.
    EXPECT_EQ(s50 ? s50->GetZkratka() : std::string("none"), row.abbreviation ? row.abbreviation : "none");
  }
}

TEST_F(SheetSystem, DetailsAreMadeOnce) {
  Owned<TSMO> smo = TwoSheets();
  TSMO_50* s = smo->FindSheetByAbbrev("ABCD");
  ASSERT_NE(s, nullptr);
  s->CreateDetail();
  s->CreateDetail25();
  // CreateDetail makes both the quarters and the 1:10000 sheets, so the two narrower calls must
  // add nothing to the 4 and 25 counted below.
  s->CreateDetail10();
  int quarters = 0;
  for (int i = 0; i < s->GetCount(); ++i)
    if (s->GetElement(i)->Is<TSMO_25>()) ++quarters;
  EXPECT_EQ(quarters, 4);
  int tens = 0;
  TSpaceMatrix* m = s->PeekMatrix();
  ASSERT_NE(m, nullptr);
  for (int i = 0; i < m->GetCount(); ++i) tens += m->GetElement(i)->As<TSpaces>()->GetCount();
  EXPECT_EQ(tens, 25);
  ASSERT_NE(s->Quarter(3), nullptr);
  EXPECT_EQ(s->Quarter(3)->GetName(), "ABCD25-3");
  EXPECT_EQ(s->Quarter(3)->GetFullName(), "Horni Lhota  25-3");

  // The 1:5000 sheet 3-4 and its 1:2000 quarters.
  auto* ten = s->FindSheetAt(1, s->GetMaxX() - 2500 * 3 - 1, s->GetMaxY() - 2000 * 4 - 1);
  // The point lies 7501 west and 8001 south of the corner, so it falls in the 5000 by 4000 sheet
  // that covers 1:5000 columns 2-3 and rows 4-5.
  ASSERT_NE(ten, nullptr);
  ASSERT_TRUE(ten->Is<TSMO_10>());
  static_cast<TSMO_10*>(ten)->CreateDetail();
  static_cast<TSMO_10*>(ten)->CreateDetail();
  TSMO_5* five = s->FindSheet5(3, 4);
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(five->GetName(), "ABCD 3-4");
  EXPECT_EQ(five->GetFullName(), "Horni Lhota  3-4");
  EXPECT_EQ(five->GetMaxX(), s->GetMaxX() - 2500 * 3);
  EXPECT_EQ(five->GetMaxY(), s->GetMaxY() - 2000 * 4);
  five->CreateDetail();
  auto* two = five->FindSheetAt(1, five->GetMaxX() - 1, five->GetMaxY() - 1);
  ASSERT_NE(two, nullptr);
  auto* q = two->As<TSMO_2>();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->Cislo, 2);
  EXPECT_EQ(q->GetName(), "ABCD 3-4 / 2");
  EXPECT_EQ(q->GetFullName(), "Horni Lhota  3-4 / 2");

  // Neighbours of the 1:5000 sheet by name.
  EXPECT_EQ(five->GetTopMSName(), "ABCD 3-3");
  // Columns grow westwards, so the left neighbour is 4-4 and the right one 2-4. This test divides
  // just one 1:10000 sheet, which does not contain 4-4 or 3-3, so a neighbour's name must not
  // depend on that 1:5000 sheet having been created.
  EXPECT_EQ(five->GetBottomMSName(), "ABCD 3-5");
  EXPECT_EQ(five->GetLeftMSName(), "ABCD 4-4");
  EXPECT_EQ(five->GetRightMSName(), "ABCD 2-4");
}

TEST_F(SheetSystem, BadListsRaise) {
  struct Row {
    const char* what;
    std::string text;
  };
  const std::vector<Row> rows = {
      {"only the heading", "heading\r\n"},
      {"a letter in the index", "heading\r\n3x 50 ABCD Name\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Owned<TSMO> smo(new TSMO());
    // A list without a sheet line is an error, not an empty system. Each row loads into a new
    // TSMO, so one failed load cannot influence the next.
    EXPECT_THROW(smo->LoadSheetList(Write("bad.txt", row.text)), EConvertError);
  }
  Owned<TSMO> smo(new TSMO());
  EXPECT_THROW(smo->LoadSheetList((dir_ / "missing.txt").string()), Exception);
}

TEST_F(SheetSystem, ShortAbbreviationKeepsItsBlanks) {
  Owned<TSMO> smo(new TSMO());
  // The abbreviation is a fixed field of four characters: two of the three blanks after AB belong
  // to it and the third separates it from the name.
  smo->LoadSheetList(Write("list.txt", "h\n30 50 AB   Name\n"));
  EXPECT_EQ(smo->FindSheetByAbbrev("AB"), nullptr);
  EXPECT_NE(smo->FindSheetByAbbrev("AB  "), nullptr);
}

TEST_F(SheetSystem, LeadingBlanksAreCountedInOnePass) {
  for (size_t blanks : {1000, 4000}) {
    SCOPED_TRACE(blanks);
    const std::string line = std::string(blanks, ' ') + "30 50 ABCD Horní Lhota";
    const SheetListColumns c = FindSheetListColumns(line);
    EXPECT_EQ(c.Column, blanks);
    EXPECT_EQ(c.Row, blanks + 3);
    EXPECT_EQ(c.Abbrev, blanks + 6);
    EXPECT_EQ(c.Name, blanks + 11);
    // The bound keeps the scan linear: with 4000 blanks it allows a little over 8000 steps,
    // whereas starting again at each blank would take about 8 million.
    EXPECT_LE(c.Steps, 2 * line.size());
    Owned<TSMO> smo(new TSMO());
    smo->LoadSheetList(Write("blanks.txt", "heading\n" + line + "\n"));
    EXPECT_NE(smo->FindSheetByAbbrev("ABCD"), nullptr);
  }
}

TEST(ShippedSheetList, CoversTheSampleBlock) {
  Owned<TSMO> smo(new TSMO());
  smo->LoadSheetList(std::string(SULKA_SOURCE_DIR) + "/data/MAPLSMO.TXT");
  // The sample block lies at S-JTSK Y 720000, X 1050000.
  const SheetTexts t = smo->TextsAt(-720300, -1050100);
  // 720300 / 25000 is 28.8 and 1050100 / 20000 is 52.5, so the point lies in column 28, row 52,
  // the digits expected in both name and abbreviation.
  EXPECT_TRUE(t.Found);
  EXPECT_EQ(t.Name50, "SMO 50 28-52");
  EXPECT_NE(smo->FindSheetByAbbrev("2852"), nullptr);
}

}  // namespace
}  // namespace sulka


namespace sulka {
namespace {

TEST_F(SheetSystem, SheetsSurviveAnObjectFile) {
  Owned<TSMO> smo = TwoSheets();
  TSMO_50* s = smo->FindSheetByAbbrev("ABCD");
  ASSERT_NE(s, nullptr);
  s->CreateDetail();
  s->Selected = true;
  Owned<TElement> loaded(testing::RoundTrip(smo.get()));
  ASSERT_TRUE(loaded);
  auto* copy = loaded->As<TSMO>();
  ASSERT_NE(copy, nullptr);
  TSMO_50* c = copy->FindSheetByAbbrev("ABCD");
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->Selected);
  EXPECT_EQ(c->GetName(), "Horni Lhota");
  EXPECT_EQ(c->GetMaxX(), s->GetMaxX());
  auto* ten = c->FindSheetAt(1, c->GetMinX() + 1, c->GetMinY() + 1);
  ASSERT_NE(ten, nullptr);
  ASSERT_TRUE(ten->Is<TSMO_10>());
  // Col and Row count 1:5000 cells, so the last of the 5 by 5 sheets has 4 * 2 = 8 in both.
  EXPECT_EQ(static_cast<TSMO_10*>(ten)->Col, 8);
  EXPECT_EQ(static_cast<TSMO_10*>(ten)->Row, 8);
  ASSERT_NE(c->Quarter(4), nullptr);
  // A quarter spans 5 by 5 cells of 1:5000, so the south-east one starts at column 0, row 5.
  EXPECT_EQ(c->Quarter(4)->Col, 0);
  EXPECT_EQ(c->Quarter(4)->Row, 5);
  EXPECT_EQ(copy->TextsAt(-760000, -1010000).Name5, smo->TextsAt(-760000, -1010000).Name5);
}

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

// Quarters are not part of this count: the copy made by SelfCopyWithDetail25 has all four and is
// still expected to give 0.
int CountSheets(TSpaceTree* t) { return static_cast<int>(t->Sheets().size()); }

TEST_F(SheetSystem, DetailByEntityKeepsWhatMeetsTheEntity) {
  // A box in the north-east corner of ABCD: 1:5000 cells 0-0 and 1-0 and
  // the touching edges of their neighbours.
  struct Row {
    bool fives;
    int tens;
    int fivesInFirstTen;
  };
  for (const Row& row : std::vector<Row>{{false, 1, 0}, {true, 1, 2}}) {
    SCOPED_TRACE(row.fives);
    Owned<TSMO> smo = TwoSheets();
    TSMO_50* s = smo->FindSheetByAbbrev("ABCD");
    Owned<TRectEntity> area(new TRectEntity());
    TRectangle* r = area->GetRectangle();
    // The box stays within one 1:10000 sheet of 5000 by 4000. Its 4000 width crosses the 1:5000
    // edge at 2500, but its depth of 1500 stays short of the edge at 2000, hence two 1:5000
    // sheets.
    r->SetMinX(s->GetMaxX() - 4000);
    r->SetMinY(s->GetMaxY() - 1500);
    r->SetMaxX(s->GetMaxX() - 10);
    r->SetMaxY(s->GetMaxY() - 10);
    if (row.fives)
      smo->SetCreate5DetailByEntity(area.get());
    else
      smo->SetCreate10DetailByEntity(area.get());
    EXPECT_EQ(CountSheets(s), row.tens);
    EXPECT_EQ(CountSheets(smo->FindSheetByAbbrev("EFGH")), 0);
    // The count check above does not stop the test, so this guards the access to element 0 when no
    // sheet was made.
    if (CountSheets(s) != 1) continue;
    auto* ten = s->Sheets()[0]->As<TSMO_10>();
    EXPECT_EQ(CountSheets(ten), row.fivesInFirstTen);
  }
}

TEST_F(SheetSystem, PruningLeavesSheetsWithDetail) {
  Owned<TSMO> smo = TwoSheets();
  smo->FindSheetByAbbrev("ABCD")->CreateDetail10();
  smo->PruneSheets();
  EXPECT_EQ(CountSheets(smo.get()), 1);
  EXPECT_NE(smo->FindSheetByAbbrev("ABCD"), nullptr);
  // The matrix must drop the cell of EFGH too, otherwise it would still refer to a sheet that has
  // been removed.
  EXPECT_EQ(smo->PeekMatrix()->GetCount(), 1);
}

TEST_F(SheetSystem, CopiesWithDetail) {
  Owned<TSMO> smo = TwoSheets();
  TSMO_50* s = smo->FindSheetByAbbrev("ABCD");
  Owned<TMapSpace> copy50(s->GetSelfCopyWithDetail());
  ASSERT_TRUE(copy50);
  EXPECT_EQ(copy50->GetName(), "Horni Lhota");
  EXPECT_EQ(CountSheets(copy50.get()), 25);

  s->CreateDetail();
  // Each of the 25 sheets is divided into four, giving 100 sheets of 1:5000. A quarter is 2.5
  // sheets of 1:10000 wide, so its copy has to be put together from the smaller ones.
  for (TRectEntity* ten : s->Sheets()) ten->As<TSMO_10>()->CreateDetail();
  // The quarter's copy takes the 25 existing 1:5000 sheets of its quarter.
  TMapSpace* quarterCopy = s->Quarter(3)->GetSelfCopyWithDetail();
  ASSERT_NE(quarterCopy, nullptr);
  EXPECT_EQ(quarterCopy->GetName(), " ");
  EXPECT_EQ(quarterCopy->GetCount(), 25);
  // This copy already hangs in smo as its last element, so it is held as a plain pointer, unlike
  // copy50, which the caller owns.
  EXPECT_EQ(smo->IndexOf(quarterCopy), smo->GetCount() - 1);
}

// Read by name, as scripts read them: each read a new sheet, the 1:50000
// sheet's own keeping its name, the partial ones named " ".
TEST_F(SheetSystem, CopiesWithDetailByName) {
  Owned<TSMO> smo = TwoSheets();
  TSMO_50* s = smo->FindSheetByAbbrev("ABCD");
  struct Row {
    const char* property;
    const char* name;
    int tens;
    bool quarters;
  };
  const Row rows[] = {{"SelfCopyWithDetail", "Horni Lhota", 25, true},
                      {"SelfCopyWithDetail10", " ", 25, false},
                      {"SelfCopyWithDetail25", " ", 0, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.property);
    Owned<TElement> copy(GetObjectPropByName(s, row.property));
    ASSERT_TRUE(copy);
    Owned<TElement> again(GetObjectPropByName(s, row.property));
    // The first copy must still be alive here, since a freed one could have its address reused by
    // the second and make the comparison meaningless.
    EXPECT_NE(copy.get(), again.get());
    auto* c = copy->As<TSMO_50>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetName(), row.name);
    EXPECT_EQ(c->GetZkratka(), "ABCD");
    EXPECT_EQ(c->GetMinX(), s->GetMinX());
    EXPECT_EQ(CountSheets(c), row.tens);
    for (int q = 1; q <= 4; ++q) EXPECT_EQ(c->Quarter(q) != nullptr, row.quarters) << q;
  }
  // Reading the properties must leave the source sheet undivided, as the detail belongs to the
  // copies.
  EXPECT_EQ(CountSheets(s), 0);
}

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

TEST_F(SheetSystem, NeighbourSheets) {
  Owned<TSMO> smo = TwoSheets();
  TSMO_50* a = smo->FindSheetByAbbrev("ABCD");
  TSMO_50* e = smo->FindSheetByAbbrev("EFGH");
  EXPECT_EQ(a->GetLeftSheet(), e);
  EXPECT_EQ(e->GetRightSheet(), a);
  EXPECT_EQ(a->GetTopSheet(), nullptr);
  // Both sheets need their quarters before these can be compared as neighbours. Numbers 1 and 2
  // are the northern pair and 3 and 4 the southern, west before east, so quarter 3 lies below
  // quarter 1.
  a->CreateDetail();
  e->CreateDetail();
  // The quarter 1 of ABCD (its west half) borders on quarter 2 of EFGH.
  EXPECT_EQ(a->Quarter(1)->GetLeftSheet(), e->Quarter(2));
  EXPECT_EQ(a->Quarter(1)->GetBottomSheet(), a->Quarter(3));
  EXPECT_EQ(a->Quarter(1)->GetLeftMSName(), "EFGH25-2");
}

}  // namespace
}  // namespace sulka
