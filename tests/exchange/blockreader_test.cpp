// Blocks written by our writers and read back into layers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fmt/format.h>

#include "core/base/fileio.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/blockreader.h"
#include "exchange/block/blockwriter.h"
#include "tables/dbase/dbffile.h"
#include "exchange_fixture.h"
#include "support/platform/smallstack.h"
#include "geometry/coordinate.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka::testing {
namespace {

// Two stands sharing a boundary line, an island inside the second one,
// two points, two texts and the stands' attribute rows.
const char* const kSmallBlock = R"(
SYSTEM S-JTSK
CODEPAGE 1250
BASE 700000 1100000
NODE A 0 0
NODE E 50 0
NODE B 100 0
NODE C 100 100
NODE F 50 100
NODE D 0 100
NODE G 60 40
NODE H 80 40
NODE I 80 60
NODE J 60 60
LINE 1 1 5 0 A E
LINE 2 1 5 2005 E B C F
LINE 3 1 5 0 F D A
LINE 4 2 6 0 E F
LINE 5 2 6 0 G H I J G
AREA 1 110 3 25 50 +1 +4 +3
AREA 2 110 3 90 20 -4 +2
AREA 3 110 4 70 50 +5 FATHER 2
POINT 1 1 2 1001 30 50
POINT 2 1 2 1002 70 80
TEXT 3 6 2.5 10 10 Porost 1a
TEXT 3 6 2.5 60 10 Ostrůvek č. 3 – žďárský
TABLE P0110 CISLO:N:6:0 POR:C:10:0 PLOCHA:N:10:2
ROW P0110 1|1a|0.50
ROW P0110 2|1b|0.46
ROW P0110 3|1c|0.04
)";

// Replaces the first occurrence only. The text must occur in s: otherwise find gives npos and
// replace throws std::out_of_range, so a test cannot go on with an unchanged description.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  s.replace(s.find(from), from.size(), to);
  return s;
}

// Writes described blocks and owns what the tests read from them. Readers made by Reader and
// layers passed through Keep are freed in TearDown, so a test that ends early at an ASSERT still
// gives them back.
class BlockReadTest : public ExchangeTest {
 protected:
  std::string WriteSmall(const std::string& description = kSmallBlock) {
    const std::string dir = Folder("TEST.BLK");
    const auto errors = WriteDescribedBlock(description, dir);
    // An EXPECT, because ASSERT returns without a value and cannot stand in a function that
    // returns a string. The conditional keeps front() from being called on an empty list.
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    return dir;
  }
  // Makes a new reader at each call, even for the same folder. The fixture frees it, so a test
  // that frees its reader itself must not get it from here.
  TMaveLBlokReader* Reader(const std::string& dir) {
    auto* r = new TMaveLBlokReader();
    r->SetBlockName(dir);
    readers_.push_back(r);
    return r;
  }
  template <class C>
  C* Keep(C* c) {
    // Gives its argument back, so a read can be registered and used in one expression.
    layers_.push_back(c);
    return c;
  }
  // Layers go first, then the readers that made them, and the base fixture is torn down last.
  void TearDown() override {
    for (TElement* l : layers_) l->Free();
    for (TElement* r : readers_) r->Free();
    ExchangeTest::TearDown();
  }
  std::vector<TElement*> readers_;
  std::vector<TElement*> layers_;
};

double Area(TElement* feature) {
  // The feature must carry an area geometry. The result is net of holes: the second stand of the
  // small block, 50 by 100 with a 20 by 20 island, gives 4600.
  auto* g = feature->As<TGeometryElement>()->GetGeometry()->As<TAreaElement>();
  return g->GetArea();
}

TEST_F(BlockReadTest, AnEmptyBlockHasNoObjects) {
  const std::string dir = Folder("EMPTY.BLK");
  CreateNewBlock(dir);
  // The files of an empty block are not of length 0. The sizes match one record where the layout
  // is plain: two six-byte reals make 12 for a coordinate, and the last real of a line starts at
  // 97, which makes 103. The reads below must not count that content as objects.
  const std::pair<const char*, size_t> sizes[] = {{"TN.CRD", 12}, {"TN.LIN", 103}, {"TN.ARE", 71},
                                                  {"TN.PNT", 35}, {"TN.TBX", 85}};
  for (const auto& [name, size] : sizes) {
    SCOPED_TRACE(name);
    EXPECT_EQ(std::filesystem::file_size(dir + "/" + name), size);
  }
  std::string ttx;
  ASSERT_TRUE(ReadFileBytes(dir + "/TN.TTX", ttx));
  EXPECT_EQ(ttx, "Fenra-export pro Mavel (2002) ... soubor textu pro blok " + dir + "\r\n");
  TMaveLBlokReader* r = Reader(dir);
  EXPECT_EQ(Keep(r->ReadLines())->GetCount(), 0);
  EXPECT_EQ(Keep(r->ReadAreas())->GetCount(), 0);
  EXPECT_EQ(Keep(r->ReadPoints())->GetCount(), 0);
  EXPECT_EQ(Keep(r->ReadTexts())->GetCount(), 0);
  EXPECT_TRUE(r->Reports().empty());
}

TEST_F(BlockReadTest, AWrittenBlockReadsBackEqual) {
  const std::string dir = WriteSmall();
  TMaveLBlokReader* r = Reader(dir);
  EXPECT_EQ(r->GetCodePage(), TCodePage::cpWindows);
  auto* lines = Keep(r->ReadLines());
  auto* areas = Keep(r->ReadAreas());
  auto* points = Keep(r->ReadPoints());
  auto* texts = Keep(r->ReadTexts());
  auto* symbols = Keep(r->ReadLineSymbols());
  EXPECT_EQ(lines->GetCount(), 5);
  EXPECT_EQ(areas->GetCount(), 3);
  EXPECT_EQ(points->GetCount(), 2);
  EXPECT_EQ(texts->GetCount(), 2);
  EXPECT_EQ(symbols->GetCount(), 1);
  EXPECT_TRUE(r->Reports().empty()) << r->Reports().front();
  // Each layer names its block and its type, for the block tools.
  const std::pair<TGeometryElementCollection*, const char*> layers[] = {
      {lines, "LIN"}, {areas, "ARE"}, {points, "PNT"}, {texts, "TXT"}, {symbols, "LINSYM"}};
  for (const auto& [layer, type] : layers) {
    EXPECT_EQ(layer->GetName(), dir + " " + type);
    EXPECT_EQ(layer->GetPropertyText("BlockName"), dir) << type;
    EXPECT_EQ(layer->GetPropertyText("TYPE"), type);
  }

  // Every area ring turns as an area (positive), holes subtracted once.
  struct Row {
    int no;
    double area;
    const char* por;
  };
  // Stand 1 is 50 by 100 and the island 20 by 20. Stand 2 is 5000 less 400; a hole subtracted
  // twice would give 4200, and a ring turned the wrong way a negative area.
  const Row rows[] = {{1, 5000, "1a"}, {2, 4600, "1b"}, {3, 400, "1c"}};
  TBlockRegister* reg = r->GetRegister();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.no);
    // The register finds an object by type letter and number: P for areas, B for points, T for
    // texts and L for lines.
    TElement* a = reg->GetElement('P', row.no);
    EXPECT_NE(a, nullptr);
    // EXPECT_NE lets the test run on, so a missing area is skipped before the lines below use it.
    if (!a) continue;
    EXPECT_NEAR(Area(a), row.area, 1e-6);
    EXPECT_EQ(a->GetPropertyText("POR"), row.por);
    EXPECT_EQ(a->GetPropertyText("Druh"), "110");
    // The table name is the type letter and the kind in four digits, P and 0110, joined to the
    // folder with a backslash even though the file on disk is opened with a slash.
    EXPECT_EQ(a->As<TMavelAreaElement>()->GetDBFName(), dir + "\\P0110.DBF");
  }
  auto* island = reg->GetElement('P', 3)->As<TMavelAreaElement>();
  EXPECT_EQ(island->PaterNo, 2);

  // Points and texts where they were put: S-JTSK negated.
  auto* p1 = reg->GetElement('B', 1)->As<TGeometryElement>();
  // Point 1 is described at 30, 50 from the base 700000, 1100000. The block holds 700030 and
  // 1100050, and the feature carries them with the sign turned.
  EXPECT_DOUBLE_EQ(p1->GetX(), -700030);
  EXPECT_DOUBLE_EQ(p1->GetY(), -1100050);
  EXPECT_EQ(p1->GetPropertyText("Znacka"), "1001");
  auto* t2 = reg->GetElement('T', 2)->As<TMavelTextElement>();
  // The dash and the Czech letters come through because the block is written in code page 1250,
  // which holds them all.
  EXPECT_EQ(t2->GetText(), "Ostrůvek č. 3 – žďárský");
  EXPECT_DOUBLE_EQ(t2->GetStartPoint()->GetX(), -700060);
  EXPECT_DOUBLE_EQ(t2->Height, 2.5);
  // The shared line is one feature in the line layer and in both areas.
  auto* line4 = reg->GetElement('L', 4)->As<TMavelLineElement>();
  EXPECT_EQ(line4->LeftArea + line4->RightArea, 3);
  EXPECT_EQ(lines->IndexOf(line4) >= 0, true);
  EXPECT_EQ(line4->GetPropertyText("OrigNo"), "4");
}

TEST_F(BlockReadTest, ReadingAreasTwiceBuildsNothingAgain) {
  const std::string dir = WriteSmall();
  TMaveLBlokReader* r = Reader(dir);
  auto* first = Keep(r->ReadAreas());
  auto* second = Keep(r->ReadAreas());
  ASSERT_EQ(first->GetCount(), 3);
  ASSERT_EQ(second->GetCount(), 3);
  // The two layers are separate collections, but they must hold the very same features, compared
  // here by pointer.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(first->GetElement(i), second->GetElement(i));
  auto* father = r->GetRegister()->GetElement('P', 2)->As<TGeometryElement>();
  auto* g = father->GetGeometry()->As<TAreaElement>();
  ASSERT_NE(g->GetHoles(), nullptr);
  // Reading again must not add the island to its father a second time, or its area would be
  // subtracted twice.
  EXPECT_EQ(g->GetHoles()->GetCount(), 1);
}

TEST_F(BlockReadTest, AreasReadAsRingsOfCoordinates) {
  const std::string dir = WriteSmall();
  TMaveLBlokReader* r = Reader(dir);
  // Must be set before the read: it makes the areas carry rings of coordinates instead of geometry
  // built from the shared lines. The areas in square metres must come out the same either way.
  r->ReadAreaAsBoundary = true;
  auto* areas = Keep(r->ReadAreas());
  ASSERT_EQ(areas->GetCount(), 3);
  const double expected[] = {5000, 4600, 400};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i + 1);
    TElement* a = r->GetRegister()->GetElement('P', i + 1);
    EXPECT_FALSE(a->As<TGeometryElement>()->GetGeometry()->Is<TPolyLineAreaElement>());
    EXPECT_NEAR(Area(a), expected[i], 1e-6);
  }
}

TEST_F(BlockReadTest, WritingAPropertyGoesThroughToTheSourceRow) {
  const std::string dir = WriteSmall();
  TMaveLBlokReader* r = Reader(dir);
  Keep(r->ReadAreas());
  TElement* a = r->GetRegister()->GetElement('P', 2);
  ASSERT_NE(a, nullptr);
  a->SetPropertyText("POR", "2x");
  EXPECT_EQ(a->GetPropertyText("POR"), "2x");
  // The file is loaded again through a separate table object, so the check sees what reached the
  // disk and not a value held by the reader.
  DbfTable t;
  std::string error;
  ASSERT_TRUE(t.Load(dir + "/P0110.DBF", error)) << error;
  EXPECT_EQ(t.GetText(2, t.FieldIndex("POR")), "2x");
  EXPECT_EQ(t.GetText(1, t.FieldIndex("POR")), "1a");
  // A value the field cannot hold leaves row and file as they were.
  std::string before;
  ReadFileBytes(dir + "/P0110.DBF", before);
  // The field is ten characters wide and the value has fourteen digits. The write must be dropped
  // whole: no shortened number in the file, and the feature still answers 0.46.
  a->SetPropertyText("PLOCHA", "12345678901234");
  std::string after;
  ReadFileBytes(dir + "/P0110.DBF", after);
  EXPECT_EQ(before, after);
  EXPECT_EQ(a->GetPropertyText("PLOCHA"), "0.46");
}

// The project may renumber its features (Cislo); the register keeps the
// number the feature was read under, and the row it reads is the one a
// write goes to.
TEST_F(BlockReadTest, AWriteAfterRenumberingGoesToTheRowTheFeatureReads) {
  struct Case {
    int area;
    int32_t newCislo;
    int changedRow;
  };
  // Area 2 renumbered to 1 is the telling case: a row with number 1 exists, yet the write must
  // reach row 2. Number 77 has no row at all, and the last case keeps its number as a control.
  const Case cases[] = {{2, 1, 2}, {1, 3, 1}, {3, 77, 3}, {2, 2, 2}};
  for (const Case& c : cases) {
    // The same sum names the folder below; the four cases give 201, 103, 377 and 202, so no two
    // share a block.
    SCOPED_TRACE(c.area * 100 + c.newCislo);
    // A folder of its own: the register of a block lives as long as the test.
    const std::string dir = Folder("R" + std::to_string(c.area * 100 + c.newCislo) + ".BLK");
    ASSERT_TRUE(WriteDescribedBlock(kSmallBlock, dir).empty());
    TMaveLBlokReader* r = Reader(dir);
    Keep(r->ReadAreas());
    auto* a = r->GetRegister()->GetElement('P', c.area)->As<TMaveLElement>();
    ASSERT_NE(a, nullptr);
    a->Cislo = c.newCislo;
    a->SetPropertyText("POR", "nove");
    EXPECT_EQ(a->GetPropertyText("POR"), "nove");
    DbfTable t;
    std::string error;
    ASSERT_TRUE(t.Load(dir + "/P0110.DBF", error)) << error;
    const char* const before[] = {"1a", "1b", "1c"};
    // All three rows are compared, so a write that lands in a second row as well is caught too.
    for (int row = 1; row <= 3; ++row)
      EXPECT_EQ(t.GetText(row, t.FieldIndex("POR")), row == c.changedRow ? "nove" : before[row - 1]) << row;
  }
}

TEST_F(BlockReadTest, GaussKrugerBlocksSurviveAWriteAndRead) {
  std::string description = Replace(kSmallBlock, "SYSTEM S-JTSK", "SYSTEM GAUSS-KRUGER");
  description = Replace(description, "BASE 700000 1100000", "BASE 3500000 5500000");
  const std::string dir = WriteSmall(description);
  TMaveLBlokReader* r = Reader(dir);
  auto* points = Keep(r->ReadPoints());
  auto* texts = Keep(r->ReadTexts());
  auto* areas = Keep(r->ReadAreas());
  auto* symbols = Keep(r->ReadLineSymbols());
  EXPECT_EQ(points->GetCount(), 2);
  EXPECT_EQ(texts->GetCount(), 2);
  EXPECT_EQ(areas->GetCount(), 3);
  ASSERT_EQ(symbols->GetCount(), 1);
  TBlockRegister* reg = r->GetRegister();
  auto* p1 = reg->GetElement('B', 1)->As<TGeometryElement>();
  ASSERT_NE(p1, nullptr);
  // In this system the coordinates keep their sign: 3500000 + 30, not the negated value an S-JTSK
  // block gives.
  EXPECT_DOUBLE_EQ(p1->GetX(), 3500030);
  EXPECT_DOUBLE_EQ(p1->GetY(), 5500050);
  auto* t1 = reg->GetElement('T', 1)->As<TMavelTextElement>();
  EXPECT_DOUBLE_EQ(t1->GetStartPoint()->GetX(), 3500010);
  EXPECT_DOUBLE_EQ(t1->GetStartPoint()->GetY(), 5500010);
  const double sx = symbols->GetElement(0)->As<TGeometryElement>()->GetX();
  EXPECT_GT(sx, 3500000);
  EXPECT_NEAR(Area(reg->GetElement('P', 1)), 5000, 1e-6);
  const auto rect = BlockModelRect(dir);
  ASSERT_TRUE(rect.has_value());
  // The rectangle is the base plus the extent of the nodes, 0 to 100 both ways, without negation.
  EXPECT_EQ(*rect, (std::array<double, 4>{3500000, 5500000, 3500100, 5500100}));
  EXPECT_TRUE(BlockIntersectsRect(dir, 3500050, 5500050, 3500060, 5500060));
  // The small block's place in S-JTSK, with its negative coordinates, must not meet this block.
  EXPECT_FALSE(BlockIntersectsRect(dir, -700100, -1100100, -700000, -1100000));
  EXPECT_TRUE(r->Reports().empty()) << r->Reports().front();
}

TEST_F(BlockReadTest, KindFilterAndConditionSelect) {
  const std::string dir = WriteSmall();
  struct Row {
    const char* name;
    const char* value;
    int lines;
  };
  const Row rows[] = {{"!DRUH", "1,2,3", 5}, {"!DRUH", "2", 2}, {"-DRUH", "2", 3}, {"!BARVA", "6", 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + "=" + row.value);
    TMaveLBlokReader* r = Reader(dir);
    r->SetKindFilter(KindFilter::FromItem("LIN", row.name, row.value));
    EXPECT_EQ(Keep(r->ReadLines())->GetCount(), row.lines);
  }
  // A key without a leading mark, or a value without a number, makes no filter at all rather than
  // one that admits nothing.
  EXPECT_FALSE(KindFilter::FromItem("LIN", "DRUH", "1").has_value());
  EXPECT_FALSE(KindFilter::FromItem("LIN", "!DRUH", "none").has_value());
}

TEST_F(BlockReadTest, NewObjectsProgressAndShortLines) {
  const std::string dir = WriteSmall(std::string(kSmallBlock) + "NODE K 10 10\nNODE L 13 11\nLINE 6 3 1 0 K L\n");
  TMaveLBlokReader* r = Reader(dir);
  int announced = 0;
  r->OnNewObject = [&](TElement*) { ++announced; };
  r->SetAtProperties({"@MinSize=5", "MinSize=100", "@Barva=9"});
  EXPECT_DOUBLE_EQ(r->MinSize, 5);
  auto* lines = Keep(r->ReadLines());
  EXPECT_EQ(lines->GetCount(), 6);
  EXPECT_EQ(announced, 6);
  // 3 m by 1 m is below MinSize: first and last vertex only; longer lines keep theirs.
  TBlockRegister* reg = r->GetRegister();
  auto* shortLine = reg->GetElement('L', 6)->As<TMavelLineElement>();
  auto* longLine = reg->GetElement('L', 2)->As<TMavelLineElement>();
  EXPECT_EQ(shortLine->GetGeometry()->As<TPolyElement>()->GetCoordsCount(), 2);
  EXPECT_EQ(longLine->GetGeometry()->As<TPolyElement>()->GetCoordsCount(), 4);
  EXPECT_EQ(longLine->Barva, 9);
  Keep(r->ReadAreas());
  EXPECT_EQ(announced, 9);  // the areas; their lines were announced already
  // The messages are counted after Deliver has run. Two layers were read, lines and areas, and
  // each of the two codes is expected twice in all.
  Deliver();
  for (int code : {10, 13}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(std::count(main->codes.begin(), main->codes.end(), code), 2);
  }
}

TEST_F(BlockReadTest, ABadConditionIsReportedOncePerRun) {
  const std::string dir = WriteSmall();
  TMaveLBlokReader* r = Reader(dir);
  r->SetCondition("Druh = = (");
  EXPECT_EQ(Keep(r->ReadLines())->GetCount(), 5);  // admitted
  Keep(r->ReadPoints());
  // The points are read with the same broken condition, yet the report must not be repeated for
  // them or for each of the five lines.
  EXPECT_EQ(ProtocolCount("Condition processing Error"), 1) << Protocol();
}

// Every file of the folder with its bytes, to tell that a read left it alone.
std::map<std::string, std::string> FolderListing(const std::string& dir) {
  // A map sorts by name, so two listings compare equal whatever order the file system gives the
  // entries in.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string bytes;
    // Anything but a regular file is listed with empty content, so its appearing or vanishing
    // still shows.
    if (e.is_regular_file()) ReadFileBytes(e.path().string(), bytes);
    files[e.path().filename().string()] = bytes;
  }
  return files;
}

TEST_F(BlockReadTest, AnAttributeTableIndexIsBuiltOnceAndRebuiltWhenStale) {
  const std::string dir = WriteSmall();
  const auto before = FolderListing(dir);
  TMaveLBlokReader* r = Reader(dir);
  Keep(r->ReadAreas());
  TElement* a1 = r->GetRegister()->GetElement('P', 1);
  EXPECT_EQ(a1->GetPropertyText("POR"), "1a");
  // The index is kept in memory: reading leaves the block's folder as it was.
  EXPECT_EQ(FolderListing(dir), before);
  EXPECT_FALSE(std::filesystem::exists(dir + "/P0110.IND"));
  // Four bytes for each number from 0 to 3, the highest number in the table, make 16.
  EXPECT_EQ(r->GetRegister()->GetObjectRegister('P')->GetDBF()->As<TMavelDBFTable>()->IndexSize(), 16u);

  // Rows reordered outside the program: the index is stale, rebuilt, found.
  DbfTable t;
  std::string error;
  ASSERT_TRUE(t.Load(dir + "/P0110.DBF", error));
  DbfTable reordered;
  reordered.SetFields(t.Fields());
  // Number 1 moves from row 1 to row 2, while the index in memory still names row 1, which now
  // holds number 3.
  for (int rec : {3, 1, 2}) {
    const int n = reordered.AppendRecord();
    for (int f = 0; f < 3; ++f) reordered.SetText(n, f, t.GetText(rec, f));
  }
  reordered.Save(dir + "/P0110.DBF");
  auto* table = r->GetRegister()->GetObjectRegister('P')->GetDBF()->As<TMavelDBFTable>();
  // The table has to be closed so that Locate opens the replaced file. It must notice that the row
  // named by the index holds another number, and rebuild instead of answering from that row.
  table->Close();
  EXPECT_TRUE(table->Locate(1));
  EXPECT_EQ(table->GetFieldText("POR"), "1a");
  EXPECT_TRUE(table->GetIndexRebuilt());
  // The same lookup by full table name must also succeed after the rebuild.
  EXPECT_TRUE(table->OpenAndLocate(dir + "\\P0110.DBF", 1));
  EXPECT_EQ(table->GetFieldText("POR"), "1a");
  EXPECT_FALSE(std::filesystem::exists(dir + "/P0110.IND"));
}

TEST_F(BlockReadTest, EachStaleIndexIsRebuiltOncePerTable) {
  // The island gets a kind of its own, so the areas read from two tables
  // through the one table object of their type letter.
  std::string description = Replace(kSmallBlock, "AREA 3 110 4", "AREA 3 111 4");
  description += "TABLE P0111 CISLO:N:6:0 POR:C:10:0\nROW P0111 3|ostr\n"
                 "TABLE L0001 CISLO:N:6:0 JMENO:C:20:0\nROW L0001 1|cesta\nROW L0001 2|potok\nROW L0001 3|hranice\n";
  const std::string dir = WriteSmall(description);
  // Every index exists and is stale: its entries point at the wrong rows.
  std::string stale;
  // Each entry names an existing row that belongs to another number: 1 leads to row 2, 2 to row 3
  // and 3 to row 1. Using them unchecked would give plausible but wrong values.
  SetIndexEntry(stale, 1, 2);
  SetIndexEntry(stale, 2, 3);
  SetIndexEntry(stale, 3, 1);
  for (const char* name : {"P0110.IND", "L0001.IND"}) ReplaceFileContents(dir + "/" + name, stale);
  std::string staleOne;  // P0111 has one row
  // This entry names row 2 of a table with a single row, so the lookup must also cope with an
  // entry past the end.
  SetIndexEntry(staleOne, 3, 2);
  ReplaceFileContents(dir + "/P0111.IND", staleOne);
  const auto before = FolderListing(dir);
  TMaveLBlokReader* r = Reader(dir);
  Keep(r->ReadAreas());
  Keep(r->ReadLines());
  TBlockRegister* reg = r->GetRegister();
  struct Row {
    char letter;
    int no;
    const char* field;
    const char* value;
  };
  // The order makes the area table switch from P0110 to P0111 and back. P0110 still has a row for
  // number 3 with 1c, so ostr shows that area 3 was looked up in the table of its own kind.
  const Row rows[] = {{'P', 1, "POR", "1a"},     {'P', 3, "POR", "ostr"},      {'P', 2, "POR", "1b"},
                      {'L', 1, "JMENO", "cesta"}, {'L', 3, "JMENO", "hranice"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(1, row.letter) + std::to_string(row.no));
    EXPECT_EQ(reg->GetElement(row.letter, row.no)->GetPropertyText(row.field), row.value);
  }
  // A rebuild must not leave a message that an object was not found, even when the first lookup
  // went astray.
  EXPECT_EQ(ProtocolCount("nenalezen"), 0) << Protocol();
  // The stale indexes are another program's files: rebuilt in memory, left as they were.
  EXPECT_EQ(FolderListing(dir), before);
}

// Marks row rec (from 1) of a dBASE file deleted, as dBASE does: "*" in
// the row's first byte.
void DeleteRow(const std::string& path, int rec) {
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(path, bytes));
  // Bytes 8 and 9 of a dBASE header hold the header's length and bytes 10 and 11 the row's, low
  // byte first. The casts to uint8_t keep bytes from 0x80 up from turning negative where char is
  // signed.
  const size_t header = uint8_t(bytes[8]) | size_t(uint8_t(bytes[9])) << 8;
  const size_t length = uint8_t(bytes[10]) | size_t(uint8_t(bytes[11])) << 8;
  // Rows follow the header directly, and row 1 starts at its end. In P0110 a row is 1 + 6 + 10 +
  // 10 = 27 bytes, so row 4 starts 81 bytes after the header. A row beyond the file makes at()
  // throw instead of writing outside the buffer.
  bytes.at(header + size_t(rec - 1) * length) = '*';
  ReplaceFileContents(path, bytes);
}

TEST_F(BlockReadTest, DeletedRowsNeverAnswer) {
  struct Row {
    const char* name;
    std::string extraRows;  // appended to the table, each then deleted
    int deleteRow;          // a row of the table deleted as well (0: none)
    bool staleIndex;        // an index left naming row 4 for number 1
    int area;
    const char* por;
  };
  // In the first two cases number 1 stands in a live and a deleted row, and the live one must
  // answer even when the index points at the other. In the third nothing live is left for number
  // 3, and the answer is empty, not the deleted 1c.
  const Row rows[] = {
      {"a deleted row after the live one", "ROW P0110 1|stary|9.99\n", 0, false, 1, "1a"},
      {"an index naming the deleted row", "ROW P0110 1|stary|9.99\n", 0, true, 1, "1a"},
      {"the only row deleted", "", 3, false, 3, ""},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string dir = Folder("D" + std::to_string(++n) + ".BLK");
    ASSERT_TRUE(WriteDescribedBlock(kSmallBlock + row.extraRows, dir).empty());
    const std::string table = dir + "/P0110.DBF";
    // The small block's table has three rows, so the appended one is row 4.
    if (!row.extraRows.empty()) DeleteRow(table, 4);
    if (row.deleteRow) DeleteRow(table, row.deleteRow);
    if (row.staleIndex) {
      std::string index;
      // Only the entry for number 1 is wrong; 2 and 3 name their true rows.
      SetIndexEntry(index, 1, 4);
      SetIndexEntry(index, 2, 2);
      SetIndexEntry(index, 3, 3);
      ReplaceFileContents(dir + "/P0110.IND", index);
    }
    TMaveLBlokReader* r = Reader(dir);
    Keep(r->ReadAreas());
    EXPECT_EQ(r->GetRegister()->GetElement('P', row.area)->GetPropertyText("POR"), row.por);
    // Area 2 is untouched in all three cases, so its row must go on answering.
    EXPECT_EQ(r->GetRegister()->GetElement('P', 2)->GetPropertyText("POR"), "1b");
  }
}

// Makes a folder unwritable for the test's life: by its mode, or for the
// superuser, whom modes do not stop, by the file system's immutable flag.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::string& dir) : dir_(dir) {
    if (::geteuid() != 0) {
      std::filesystem::permissions(dir, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                            std::filesystem::perms::others_write,
                                   std::filesystem::perm_options::remove);
      // The effect is tested instead of assumed, and Ok reports the outcome so that a test can
      // skip itself.
      ok_ = ::access(dir.c_str(), W_OK) != 0;
      return;
    }
    // The descriptor stays open for the object's life, because the destructor needs it to take the
    // flag off again.
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    // The present flags are read first and one bit is added, so other attributes of the folder are
    // kept. A file system without such flags fails here and leaves Ok false.
    if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      immutable_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ok_ = immutable_ && ::access(dir.c_str(), W_OK) != 0;
  }
  // The immutable flag must go before the mode is changed, since the system refuses a mode change
  // on an immutable folder. Without this the folder could not be emptied or removed afterwards.
  ~ReadOnlyFolder() {
    if (immutable_) {
      int flags = 0;
      ::ioctl(fd_, FS_IOC_GETFLAGS, &flags);
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0) ::close(fd_);
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  }
  bool Ok() const { return ok_; }

 private:
  std::string dir_;
  int fd_ = -1;
  bool immutable_ = false;
  bool ok_ = false;
};

TEST_F(BlockReadTest, ReadingNeverWritesIntoAFolderItCannotWrite) {
  const std::string dir = WriteSmall();
  // Made after the block is written, which needs a writable folder. It is undone when the test
  // body ends, before TearDown runs.
  ReadOnlyFolder readOnly(dir);
  if (!readOnly.Ok()) GTEST_SKIP() << "no way to make a folder unwritable here";
  TMaveLBlokReader* r = Reader(dir);
  Keep(r->ReadAreas());
  EXPECT_EQ(r->GetRegister()->GetElement('P', 2)->GetPropertyText("POR"), "1b");
  EXPECT_EQ(r->GetRegister()->GetElement('P', 3)->GetPropertyText("POR"), "1c");
  EXPECT_FALSE(std::filesystem::exists(dir + "/P0110.IND"));
  // Being unable to write must not be mentioned either: the index lives in memory, so there is
  // nothing to save.
  EXPECT_EQ(ProtocolCount("Index"), 0) << Protocol();
}

TEST_F(BlockReadTest, AnIndexThatIsALinkIsNeitherFollowedNorWrittenThrough) {
  const std::string dir = WriteSmall();
  const std::string outside = Folder("OUTSIDE") + "/victim";
  // The target's folder has to exist before the file is written into it. It lies outside the
  // block, so a write through the link would show in a file the block does not own.
  std::filesystem::create_directories(Folder("OUTSIDE"));
  ReplaceFileContents(outside, "keep");
  std::filesystem::create_symlink(outside, dir + "/P0110.IND");
  TMaveLBlokReader* r = Reader(dir);
  Keep(r->ReadAreas());
  EXPECT_EQ(r->GetRegister()->GetElement('P', 3)->GetPropertyText("POR"), "1c");
  std::string kept;
  ASSERT_TRUE(ReadFileBytes(outside, kept));
  EXPECT_EQ(kept, "keep");
  // The link itself must survive too; replacing it with a plain index file would also be a write
  // into the block.
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/P0110.IND"));
  EXPECT_EQ(ProtocolCount("P0110.IND"), 0) << Protocol();
}

TEST_F(BlockReadTest, AHugeNumberInATableDoesNotGrowTheIndex) {
  std::string description =
      Replace(kSmallBlock, "CISLO:N:6:0 POR", "CISLO:N:10:0 POR") + "ROW P0110 2000000000|obr|1.00\n";
  // The number field is widened from 6 to 10 characters because 2000000000 has ten digits.
  const std::string dir = WriteSmall(description);
  TMaveLBlokReader* r = Reader(dir);
  Keep(r->ReadAreas());
  EXPECT_EQ(r->GetRegister()->GetElement('P', 3)->GetPropertyText("POR"), "1c");
  const auto* table = r->GetRegister()->GetObjectRegister('P')->GetDBF()->As<TMavelDBFTable>();
  EXPECT_LE(table->IndexSize(), 4u * (kMaxIndexedNumber + 1));
  // The huge number gets no slot at all, so the index is sized by numbers 0 to 3: four slots of
  // four bytes. At that number's own position it would need about 8 GB.
  EXPECT_EQ(table->IndexSize(), 16u);
  EXPECT_FALSE(std::filesystem::exists(dir + "/P0110.IND"));
}

TEST_F(BlockReadTest, AMissingTableOrRowIsReportedAndReadingGoesOn) {
  // No row for area 3, and no table at all for the lines.
  const std::string dir = WriteSmall(Replace(kSmallBlock, "ROW P0110 3|1c|0.04\n", ""));
  TMaveLBlokReader* r = Reader(dir);
  EXPECT_EQ(Keep(r->ReadAreas())->GetCount(), 3);
  EXPECT_EQ(Keep(r->ReadLines())->GetCount(), 5);
  TBlockRegister* reg = r->GetRegister();
  EXPECT_EQ(reg->GetElement('P', 3)->GetPropertyText("POR"), "");
  EXPECT_EQ(reg->GetElement('P', 2)->GetPropertyText("POR"), "1b");
  EXPECT_EQ(reg->GetElement('L', 1)->GetPropertyText("JMENO"), "");
  // Without a table the property is unknown, which differs from area 3 above, where the table
  // exists but has no row for the number.
  EXPECT_FALSE(reg->GetElement('L', 1)->HasProperty("JMENO"));
  EXPECT_EQ(reg->GetElement('L', 2)->GetPropertyText("JMENO"), "");
  EXPECT_EQ(ProtocolCount("Pro objekt č. 3 nenalezen"), 1) << Protocol();
  // Two lines were asked and both lack their table, yet the message must appear once.
  EXPECT_EQ(ProtocolCount("L0001.DBF neexistuje"), 1) << Protocol();
  // These reports go to the protocol; no message is shown to the user.
  EXPECT_TRUE(services.ui.Texts().empty());
}

// The progress start of every read lets messages in, which may free the
// reader: the read ends there and gives no layer, and what was freed is
// given back whole once the outermost loop has control.
TEST_F(BlockReadTest, AReaderFreedAsItsReadStartsGivesNoLayer) {
  const std::string dir = WriteSmall();
  struct Case {
    const char* name;
    TElement* (*read)(TMaveLBlokReader*);
  };
  for (const Case& c : {Case{"body", [](TMaveLBlokReader* r) -> TElement* { return r->ReadPoints(); }},
                        Case{"linie", [](TMaveLBlokReader* r) -> TElement* { return r->ReadLines(); }},
                        Case{"liniové symboly", [](TMaveLBlokReader* r) -> TElement* { return r->ReadLineSymbols(); }},
                        Case{"plochy", [](TMaveLBlokReader* r) -> TElement* { return r->ReadAreas(); }},
                        Case{"texty", [](TMaveLBlokReader* r) -> TElement* { return r->ReadTexts(); }}}) {
    SCOPED_TRACE(c.name);
    // Made directly and not through Reader, since the callback below frees it and the fixture
    // would free it again.
    auto* r = new TMaveLBlokReader();
    r->SetBlockName(dir);
    // Arranged before the read, so that the reader is freed from inside its own method at the
    // first message run.
    AtMessageRun(services.pump, 1, [&] { r->Free(); });
    TElement* layer = c.read(r);
    EXPECT_EQ(layer, nullptr);
    // A layer returned against expectation is still handed to the fixture, so that a failing test
    // does not leak it.
    if (layer) Keep(layer);
    // An object freed within a nested message run is kept until the outermost loop has control,
    // because methods further up the stack may still use it. After this step none may be left
    // waiting.
    services.pump.RunAsOutermostLoop();
    EXPECT_EQ(DeferredObjectCount(), 0u);
  }
}

// The messages of a read may free the block's register, which every layer
// of the block shares and files its features in. Freed as the read starts,
// before anything is filed, it is made again and the layer is whole; freed
// at a later step, the read ends there, gives no layer, sets Error and says so.
TEST_F(BlockReadTest, ARegisterFreedByTheReadsMessagesEndsTheRead) {
  // Enough objects for a read to let messages in a second time; the check of freed below fails if
  // a read becomes too short for that.
  constexpr int kCount = 120;
  std::string description = "SYSTEM S-JTSK\nCODEPAGE 1250\nBASE 700000 1100000\n";
  for (int k = 1; k <= kCount; ++k) {
    // Squares of side 10 stand 20 apart, so they share no boundary: the first runs from 20 to 30,
    // the second starts at 40. Each area thus has a line of its own.
    const int x = 20 * k;
    description += fmt::format("NODE a{0} {1} 0\nNODE b{0} {2} 0\nNODE c{0} {2} 10\nNODE d{0} {1} 10\n", k, x, x + 10);
    description += fmt::format("LINE {0} 1 5 0 a{0} b{0} c{0} d{0} a{0}\n", k);
    description += fmt::format("AREA {0} 110 3 {1} 5 +{0}\n", k, x + 5);
    description += fmt::format("POINT {0} 1 2 1001 {1} 20\n", k, x);
    description += fmt::format("TEXT 3 6 2.5 {} 30 Porost {}\n", x, k);
  }
  const std::string dir = WriteSmall(description);
  struct Case {
    const char* name;
    TElement* (*read)(TMaveLBlokReader*);
  };
  const Case cases[] = {{"body", [](TMaveLBlokReader* r) -> TElement* { return r->ReadPoints(); }},
                        {"linie", [](TMaveLBlokReader* r) -> TElement* { return r->ReadLines(); }},
                        {"plochy", [](TMaveLBlokReader* r) -> TElement* { return r->ReadAreas(); }},
                        {"texty", [](TMaveLBlokReader* r) -> TElement* { return r->ReadTexts(); }}};
  for (const Case& c : cases) {
    // Run 1 frees the register as the read starts and run 2 in the midst of it, which are the two
    // outcomes told apart below.
    for (int run : {1, 2}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(run));
      // Clears the messages of the case before, as the checks below count those of this read
      // alone.
      services.ui.Clear();
      TMaveLBlokReader* r = Reader(dir);
      bool freed = false;
      AtMessageRun(services.pump, run, [&] {
        freed = true;
        // The register is looked up when the messages run, not beforehand, so the one in use at
        // that moment is freed.
        r->GetRegister()->Free();
      });
      TElement* layer = c.read(r);
      EXPECT_TRUE(freed);
      if (run == 1) {
        ASSERT_NE(layer, nullptr);
        Keep(layer);
        EXPECT_EQ(layer->AsEntity()->GetCount(), kCount);
        EXPECT_EQ(r->Error, 0);
        EXPECT_TRUE(services.ui.Texts().empty()) << services.ui.Texts().front();
      } else {
        EXPECT_EQ(layer, nullptr);
        if (layer) Keep(layer);
        EXPECT_EQ(r->Error, 1);
        // Exactly one message for the whole read, not one for each object left unread. The ASSERT
        // also guards the call of front() that follows.
        ASSERT_EQ(services.ui.Texts().size(), 1u);
        EXPECT_NE(services.ui.Texts().front().find("registr bloku byl během čtení uvolněn"), std::string::npos)
            << services.ui.Texts().front();
      }
      services.pump.RunAsOutermostLoop();
      EXPECT_EQ(DeferredObjectCount(), 0u);
    }
  }
}

// Islands nested one in another, each the father of the next: a chain of
// ten thousand fathers is read on a small stack, every area with the next
// one's hole.
TEST_F(BlockReadTest, AChainOfNestedIslandsIsReadWithoutDeepRecursion) {
  constexpr int kAreas = 10000;
  // Sized so that the innermost ring still has room: for k = 10000 it runs from 20000 to 20004, a
  // square of side 4.
  constexpr int kSide = 4 * kAreas + 4;
  std::string description = "SYSTEM S-JTSK\nCODEPAGE 1250\nBASE 700000 1100000\n";
  // Ring k (1 outermost) is area kAreas + 1 - k: each island is read
  // before its father, which it reads first.
  for (int k = 1; k <= kAreas; ++k) {
    const int lo = 2 * k, hi = kSide - 2 * k;
    const std::string n = std::to_string(kAreas + 1 - k);
    description += fmt::format("NODE a{0} {1} {1}\nNODE b{0} {2} {1}\nNODE c{0} {2} {2}\nNODE d{0} {1} {2}\n", n, lo, hi);
    description += fmt::format("LINE {0} 1 5 0 a{0} b{0} c{0} d{0} a{0}\n", n);
    // The reference point lies one unit inside ring k, while the next ring starts two units
    // inside, so it falls in the area itself and not in its hole.
    description += fmt::format("AREA {0} 110 3 {1} {2} +{0}", n, lo + 1, kSide / 2);
    // The father is ring k - 1, whose area number is one higher: kAreas + 2 - k. The outermost
    // ring has none.
    description += k > 1 ? fmt::format(" FATHER {}\n", kAreas + 2 - k) : "\n";
  }
  const std::string dir = WriteSmall(description);
  TMaveLBlokReader* r = Reader(dir);
  TAreaCollection* areas = nullptr;
  // Area 1 is the innermost, so the first area read leads through all ten thousand fathers. A
  // nested call for each would use up the small stack. The result is carried out by reference and
  // checked on the normal stack.
  RunOnSmallStack([&] { areas = Keep(r->ReadAreas()); });
  ASSERT_NE(areas, nullptr);
  EXPECT_EQ(areas->GetCount(), kAreas);
  EXPECT_TRUE(r->Reports().empty()) << r->Reports().front();
  // Samples both ends of the chain and its middle; checking the first and last catches a chain cut
  // short at either end.
  for (int k : {1, kAreas / 2, kAreas - 1, kAreas}) {
    SCOPED_TRACE(k);
    auto* a = r->GetRegister()->GetElement('P', kAreas + 1 - k)->As<TGeometryElement>();
    auto* holes = a->GetGeometry()->As<TAreaElement>()->GetHoles();
    EXPECT_EQ(holes ? holes->GetCount() : 0, k < kAreas ? 1 : 0);
    // Ring k has side kSide - 4k, and its hole is the next ring. For k = 1 that is 40000 squared
    // less 39996 squared, 319984. The innermost has no hole and keeps its full 16.
    const double side = kSide - 4 * k, inner = kSide - 4 * (k + 1);
    EXPECT_NEAR(Area(a), k < kAreas ? side * side - inner * inner : side * side, 1e-6);
  }
}

}  // namespace
}  // namespace sulka::testing
