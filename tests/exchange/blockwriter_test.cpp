// The block writers: record placement, flags, code pages, and what the
// readers make of it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "core/base/fileio.h"
#include "core/elements/owned.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/blockreader.h"
#include "exchange/block/blockwriter.h"
#include "exchange_fixture.h"
#include "geometry/coordinate.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka::testing {
namespace {

// Writes elements built in memory to a block folder with BlockWriter and checks the files by size,
// by decoded record or by raw bytes, often reading them back with TMaveLBlokReader as well. The
// writer lives in an inner scope and is committed before anything looks at the files. Line, point
// and area records are found by number: record n starts n record sizes into its file, so a highest
// number of n makes n + 1 records. Elements put in owned_ outlive writer and reader. Two tests
// need no writer: one sets import paths as properties, the other takes a text through an object
// file.
class BlockWriteTest : public ExchangeTest {
 protected:
  // Cislo and ID both get no, so a test that needs them to differ must change ID afterwards. The
  // bounds are computed after the last AddXY, so they cover the whole line. A single point is
  // accepted here, because refusing it is the job of WriteLine. The fixture keeps ownership of the
  // result.
  TMavelLineElement* Line(int no, std::initializer_list<std::pair<double, double>> pts) {
    auto* e = new TMavelLineElement();
    auto* g = new TPolyLineElement();
    for (auto [x, y] : pts) g->AddXY(x, y);
    g->RecalculateBoundsFromCoords();
    e->SetGeometry(g);
    e->Cislo = no;
    e->ID = no;
    e->Druh = 3;
    owned_.push_back(e);
    return e;
  }
  // The elements are freed first, while what the base fixture set up still stands.
  void TearDown() override {
    for (TElement* e : owned_) e->Free();
    ExchangeTest::TearDown();
  }
  // Each entry is freed once in TearDown, so a test that pushes an element here must not free it
  // itself.
  std::vector<TElement*> owned_;
};

// Neighbouring lines share end points here, yet each line must get a run of coordinate records of
// its own, and the one-point line must be refused without disturbing the others.
TEST_F(BlockWriteTest, LinesGetTheirOwnVertices) {
  const std::string dir = Folder("W.BLK");
  {
    BlockWriter w(dir);
    // With this set, the records of the written lines must carry kNoNodeStructure and nothing else
    // in Flags, which the loop below compares.
    w.NoMavelogy = true;
    EXPECT_TRUE(w.WriteLine(Line(1, {{-700000, -1100000}, {-700010, -1100000}})));
    EXPECT_TRUE(w.WriteLine(Line(2, {{-700010, -1100000}, {-700010, -1100010}, {-700020, -1100010}})));
    EXPECT_TRUE(w.WriteLine(Line(3, {{-700020, -1100010}, {-700030, -1100030}})));
    EXPECT_FALSE(w.WriteLine(Line(4, {{-700020, -1100010}})));  // one vertex is no line
    w.Commit();
    EXPECT_EQ(w.Errors().size(), 1u);
  }
  // The line that could not be written leaves a deleted record at its
  // number, so that no reader takes the gap for a line.
  EXPECT_EQ(std::filesystem::file_size(dir + "/TN.LIN"), 5u * kLinRecordSize);
  EXPECT_EQ(std::filesystem::file_size(dir + "/TN.CRD"), (1u + 7u) * kCrdRecordSize);
  std::string lin;
  ReadFileBytes(dir + "/TN.LIN", lin);
  struct Row {
    int no;
    int first, last;
  };
  const Row rows[] = {{1, 1, 2}, {2, 3, 5}, {3, 6, 7}, {4, 0, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.no);
    const auto rec = LinRecord::Decode(std::span<const uint8_t, kLinRecordSize>(
        reinterpret_cast<const uint8_t*>(lin.data()) + r.no * kLinRecordSize, kLinRecordSize));
    EXPECT_EQ(rec.Cislo, r.no);
    EXPECT_EQ(rec.FirstVertex, r.first);
    EXPECT_EQ(rec.LastVertex, r.last);
    EXPECT_EQ(rec.Flags, r.no == 4 ? LinRecord::kDeleted : LinRecord::kNoNodeStructure);
  }
  // Written without node structure, still read.
  auto* r = new TMaveLBlokReader();
  r->SetBlockName(dir);
  TElement* lines = r->ReadLines();
  EXPECT_EQ(lines->AsEntity()->GetCount(), 3);
  lines->Free();
  r->Free();
}

// An exporter numbers the lines and points it writes in ID; their Cislo is
// still the number in the block they came from. The record goes to the
// export number and carries it, and the area walk follows those numbers.
TEST_F(BlockWriteTest, LinesAndPointsGoWhereTheirExportNumberSays) {
  struct Row {
    const char* name;
    char letter;  // L line, B point
    int32_t id;   // -1: not numbered
    bool written;
  };
  const Row rows[] = {{"line", 'L', 2, true},
                      {"point", 'B', 3, true},
                      {"line not numbered", 'L', -1, false},
                      {"point not numbered", 'B', -1, false}};
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string dir = Folder("N" + std::to_string(++n) + ".BLK");
    // A closed line around area 1, so that the area is walked along it.
    TMavelLineElement* line = Line(57, {{-700000, -1100000}, {-700000, -1100010}, {-700010, -1100010},
                                        {-700010, -1100000}, {-700000, -1100000}});
    line->ID = row.id;
    auto* point = new TMavelPointElement();
    auto* pg = new TPointElement();
    pg->SetBounds({-700005, -1100005, -700005, -1100005});
    point->SetGeometry(pg);
    point->Cislo = 57;
    point->ID = row.id;
    owned_.push_back(point);
    {
      BlockWriter w(dir);
      if (row.letter == 'L') {
        // The line is linked as the ring of area 1 before it is written. Area 1 is then written
        // with the line's export number as its boundary line, so the reader can start its walk
        // from there.
        LinkAreaRing({{line, true}}, 1);
        auto* a = new TMavelAreaElement();
        auto* ring = new TAreaElement();
        for (auto [x, y] : {std::pair{-700000.0, -1100000.0}, {-700000.0, -1100010.0}, {-700010.0, -1100010.0},
                            {-700010.0, -1100000.0}})
          ring->AddXY(x, y);
        ring->RecalculateBoundsFromCoords();
        a->SetGeometry(ring);
        a->Cislo = 1;
        owned_.push_back(a);
        EXPECT_EQ(w.WriteLine(line), row.written);
        // The area is accepted even when its line number is -1; only the line itself is refused in
        // that case.
        EXPECT_TRUE(w.WriteArea(a, row.id));
      } else {
        EXPECT_EQ(w.WritePoint(point), row.written);
      }
      EXPECT_EQ(w.Errors().empty(), row.written);
      w.Commit();
    }
    const std::string file = dir + (row.letter == 'L' ? "/TN.LIN" : "/TN.PNT");
    const size_t size = row.letter == 'L' ? kLinRecordSize : kPntRecordSize;
    // The highest number decides the size: export number 2 gives 3 records, number 3 gives 4. A
    // refused element leaves just record 0.
    EXPECT_EQ(std::filesystem::file_size(file), size * size_t(row.written ? row.id + 1 : 1));
    // Nothing more can be checked for a refused element, and an id of -1 would place the pointer
    // below before the start of the buffer.
    if (!row.written) continue;
    std::string bytes;
    ReadFileBytes(file, bytes);
    const auto* at = reinterpret_cast<const uint8_t*>(bytes.data()) + size_t(row.id) * size;
    const int32_t number = row.letter == 'L'
                               ? LinRecord::Decode(std::span<const uint8_t, kLinRecordSize>(at, kLinRecordSize)).Cislo
                               : PntRecord::Decode(std::span<const uint8_t, kPntRecordSize>(at, kPntRecordSize)).Cislo;
    EXPECT_EQ(number, row.id);
    if (row.letter == 'L') {
      auto* r = new TMaveLBlokReader();
      r->SetBlockName(dir);
      TElement* areas = r->ReadAreas();
      EXPECT_EQ(areas->AsEntity()->GetCount(), 1);
      // The streamed part is evaluated only when the check fails, so front() is not called on an
      // empty list.
      EXPECT_TRUE(r->Reports().empty()) << r->Reports().front();
      areas->Free();
      r->Free();
    }
  }
}

// Area 5 is the only one written, so the writer has to fill records 1 to 4 itself, and these must
// not pass for areas.
TEST_F(BlockWriteTest, AnAreaPastTheEndExtendsTheFile) {
  const std::string dir = Folder("A.BLK");
  auto* a = new TMavelAreaElement();
  auto* ring = new TAreaElement();
  // The ring lists four corners without repeating the first. They span 10 by 10, which is the 100
  // expected in the record.
  for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, -10.0}, {-10.0, -10.0}, {-10.0, 0.0}}) ring->AddXY(x - 700000, y - 1100000);
  ring->RecalculateBoundsFromCoords();
  a->SetGeometry(ring);
  a->Cislo = 5;
  owned_.push_back(a);
  {
    BlockWriter w(dir);
    EXPECT_TRUE(w.WriteArea(a, 1));
    w.Commit();
  }
  EXPECT_EQ(std::filesystem::file_size(dir + "/TN.ARE"), 6u * kAreRecordSize);
  std::string are;
  ReadFileBytes(dir + "/TN.ARE", are);
  const auto rec = AreRecord::Decode(std::span<const uint8_t, kAreRecordSize>(
      reinterpret_cast<const uint8_t*>(are.data()) + 5 * kAreRecordSize, kAreRecordSize));
  EXPECT_EQ(rec.Cislo, 5);
  EXPECT_EQ(rec.LineNo, 1);
  EXPECT_DOUBLE_EQ(rec.Area, 100);
  // An area without a father stores -1 here.
  EXPECT_EQ(rec.PaterNo, -1);
  for (int i = 1; i < 5; ++i) {
    SCOPED_TRACE(i);
    const auto gap = AreRecord::Decode(std::span<const uint8_t, kAreRecordSize>(
        reinterpret_cast<const uint8_t*>(are.data()) + i * kAreRecordSize, kAreRecordSize));
    EXPECT_FALSE(gap.IsValidArea());
  }
}

TEST_F(BlockWriteTest, TextsInTheBlocksCodePage) {
  const std::string text = "Lesní úsek Žďár";
  struct Row {
    TCodePage page;
    const char* bytes;
  };
  // One text in three encodings, so the bytes show which page was used: the letter Ž is 8E, A6 or
  // 92. A hex escape swallows any hex digits that follow it, so when changing these strings, split
  // the literal where a letter from a to f comes after an escape.
  const Row rows[] = {{TCodePage::cpWindows, "Lesn\xED \xFAsek \x8E\xEF\xE1r"},
                      {TCodePage::cpLatin2, "Lesn\xA1 \xA3sek \xA6\xD4\xA0r"},
                      {TCodePage::cpKamenickych, "Lesn\xA1 \xA3sek \x92\x83\xA0r"}};
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(CodePageNumber(row.page));
    const std::string dir = Folder("T" + std::to_string(++n) + ".BLK");
    // The page is set in the block here. BlockWriter is given only the folder, so it has to find
    // the page there.
    CreateNewBlock(dir, false, row.page);
    auto* t = new TMavelTextElement();
    auto* g = new TTextElement();
    g->Text = text;
    t->SetGeometry(g);
    t->Cislo = 1;
    t->GetStartPoint()->SetX(-700000);
    t->GetStartPoint()->SetY(-1100000);
    owned_.push_back(t);
    {
      BlockWriter w(dir);
      // A null text must leave no line in TN.TTX; the comparison below allows just the heading
      // line and one text.
      w.WriteText(nullptr);
      EXPECT_TRUE(w.WriteText(t));
      w.Commit();
    }
    std::string ttx;
    ReadFileBytes(dir + "/TN.TTX", ttx);
    EXPECT_EQ(ttx, std::string("FENRA 2002\r\n") + row.bytes + "\r\n");
    auto* r = new TMaveLBlokReader();
    r->SetBlockName(dir);
    EXPECT_EQ(r->GetCodePage(), row.page);
    TElement* texts = r->ReadTexts();
    EXPECT_EQ(texts->AsEntity()->GetCount(), 1);
    if (texts->AsEntity()->GetCount() == 1) {
      auto* back = texts->AsEntity()->GetElement(0)->As<TMavelTextElement>();
      EXPECT_EQ(back->GetText(), text);
      EXPECT_EQ(back->CodePage, row.page);
    }
    texts->Free();
    r->Free();
  }
}

TEST_F(BlockWriteTest, ACutRectangleSelects) {
  const std::string dir = Folder("C.BLK");
  {
    BlockWriter w(dir);
    w.WriteLine(Line(1, {{-700000, -1100000}, {-700010, -1100000}}));
    w.WriteLine(Line(2, {{-701000, -1101000}, {-701010, -1101000}}));
    w.Commit();
  }
  struct Row {
    const char* name;
    std::optional<std::array<double, 4>> cut;
    int lines;
  };
  // A cut rectangle runs from least X and Y to greatest X and Y. The one around the first line
  // reaches only to -700005 while the line goes on to -700010, so partial overlap is enough to
  // select it.
  const Row rows[] = {{"none", std::nullopt, 2},
                      {"around the first", std::array<double, 4>{-700005, -1100005, -699990, -1099990}, 1},
                      {"around both", std::array<double, 4>{-702000, -1102000, -699000, -1099000}, 2},
                      {"beside both", std::array<double, 4>{0, 0, 10, 10}, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* r = new TMaveLBlokReader();
    r->SetBlockName(dir);
    r->SetCutRect(row.cut);
    TElement* lines = r->ReadLines();
    EXPECT_EQ(lines->AsEntity()->GetCount(), row.lines);
    lines->Free();
    r->Free();
  }
}

// The properties starting with New act as commands: setting one adds a child holding the path, so
// setting NewBlock twice keeps both paths, in order.
TEST_F(BlockWriteTest, ImportSourcesKeepTheirPaths) {
  auto* source = new TMaveLImportSource();
  source->SetPropertyText("NewBlock", "/data/A.BLK");
  source->SetPropertyText("NewBlock", "/data/B.BLK");
  source->SetPropertyText("NewRaster", "/data/mapa.tif");
  source->SetPropertyText("NewLibrary", "");
  // Reading the property back gives an empty text, since the path sits in the child and not in the
  // property.
  EXPECT_EQ(source->GetPropertyText("NewBlock"), "");
  auto* blocks = source->FindElementByClass<TMaveLImportBlocks>();
  ASSERT_NE(blocks, nullptr);
  EXPECT_EQ(blocks->GetCount(), 2);
  EXPECT_EQ(blocks->GetElement(1)->GetPropertyText("Path"), "/data/B.BLK");
  EXPECT_EQ(source->FindElementByClass<TMaveLImportRasters>()->GetCount(), 1);
  // The empty path given to NewLibrary must not add a child, though the library list itself
  // exists.
  EXPECT_EQ(source->FindElementByClass<TMaveLImportLibraries>()->GetCount(), 0);
  source->Free();
}

}  // namespace
}  // namespace sulka::testing

namespace sulka::testing {
namespace {

// A block text saved in an object file (a project's data) reads back with
// its anchor held once.
TEST(BlockTextObjectFile, AnchorSurvivesARoundTrip) {
  // The process number keeps test processes running at the same time from sharing the file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("sulka-text-" + std::to_string(::getpid()) + ".fnr");
  {
    Owned<TMavelTextElement> t(new TMavelTextElement());
    auto* g = new TTextElement();
    g->Text = "Porost 12a";
    t->SetGeometry(g);
    t->GetStartPoint()->SetX(-720100);
    t->GetStartPoint()->SetY(-1050050);
    Owned<TSave> save(new TSave());
    save->FileName = file.string();
    save->SetInput(t.get());
    save->DoIt();
  }
  Owned<TLoad> load(new TLoad());
  load->FileName = file.string();
  EXPECT_NO_THROW(load->DoIt());
  Owned<TElement> root(load->GetOutput());
  // From here root alone owns the loaded element; without this the loader would still hold the
  // same pointer.
  load->SetOutput(nullptr);
  std::filesystem::remove(file);
  auto* back = root ? root->As<TMavelTextElement>() : nullptr;
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetText(), "Porost 12a");
  EXPECT_EQ(back->GetStartPoint()->GetX(), -720100);
  EXPECT_EQ(back->GetStartPoint()->GetY(), -1050050);
  // A second anchor could go unnoticed in the X and Y checks above, so the coordinates are counted
  // too.
  EXPECT_EQ(back->CountOfClass(TCoordinate::StaticClass()), 1);
}

}  // namespace
}  // namespace sulka::testing
