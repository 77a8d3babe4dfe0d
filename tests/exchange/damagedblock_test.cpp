// Damaged blocks: each gives a clear report naming the file or the record,
// nothing crashes and nothing partial is taken silently.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include <fmt/format.h>

#include "core/base/fileio.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/blockreader.h"
#include "exchange/block/blockwriter.h"
#include "exchange_fixture.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka::testing {
namespace {

// Writes a block from a text description, in nearly every case damages one of its files, and
// checks what TMaveLBlokReader still reads and what it says about the rest. Patch alters a single
// record in place and Truncate cuts a file from its end. Each case gets a folder of its own, so
// damage does not pile up. Results are judged by element counts, Reports(), Error, message boxes
// and the protocol, and for the boundary search by areas and WalkSteps(). The counts in the tables
// start from this description: five lines, three areas, one point and two texts.
const char* const kBlock = R"(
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
LINE 2 1 5 0 E B C F
LINE 3 1 5 0 F D A
LINE 4 2 6 0 E F
LINE 5 2 6 0 G H I J G
AREA 1 110 3 25 50 +1 +4 +3
AREA 2 110 3 90 20 -4 +2
AREA 3 111 4 70 50 +5 FATHER 2
POINT 1 1 2 1001 30 50
TEXT 3 6 2.5 10 10 Porost 1a
TEXT 3 6 2.5 60 10 Porost 1b
TABLE P0110 CISLO:N:6:0 POR:C:10:0
ROW P0110 1|1a
ROW P0110 2|1b
)";

// Decodes record index of a file, lets change alter it and encodes it back, leaving all other
// bytes as they were. R and N must belong together as record type and size, and the file must
// really hold that record, since the offset index * N is not checked. ASSERT_TRUE leaves only this
// function, so after a failed read the calling test goes on with an undamaged file.
template <class R, int N>
void Patch(const std::string& dir, const char* file, int index, const std::function<void(R&)>& change) {
  const std::string path = dir + "/" + file;
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(path, bytes));
  auto* b = reinterpret_cast<uint8_t*>(bytes.data()) + size_t(index) * N;
  R r = R::Decode(std::span<const uint8_t, N>(b, N));
  change(r);
  r.Encode(std::span<uint8_t, N>(b, N));
  ReplaceFileContents(path, bytes);
}

// Cuts drop bytes off the end. drop must not be larger than the file, because the subtraction is
// unsigned and would wrap to a huge size.
void Truncate(const std::string& path, int drop) {
  std::string bytes;
  ReadFileBytes(path, bytes);
  bytes.resize(bytes.size() - size_t(drop));
  ReplaceFileContents(path, bytes);
}

class DamagedBlockTest : public ExchangeTest {};

// Each row damages a fresh copy of kBlock, reads one layer and compares the number of elements
// left with the report given. Damage to one record should cost only the elements that depend on
// it.
TEST_F(DamagedBlockTest, DamageIsReportedAndReadingGoesOn) {
  using Lin = LinRecord;
  using Are = AreRecord;
  struct Row {
    const char* name;
    std::function<void(const std::string&)> damage;
    const char* layer;  // LIN, ARE, PNT, TXT
    // An empty layer gives 0, which is not the same as a failed read: there the reader returns
    // null and the check below turns that into -1.
    int expectedCount;  // -1: the read fails, no layer
    const char* report;
    // Used where a shortened string could pass for a real one; null means there is nothing of the
    // kind to check.
    const char* notRead = nullptr;  // a text the read must not give
  };
  const Row rows[] = {
      {"line file cut inside its last record", [](const std::string& d) { Truncate(d + "/TN.LIN", 50); }, "LIN", 4,
       "TN.LIN: poslední záznam je neúplný"},
      {"coordinate file cut short",
       [](const std::string& d) { Truncate(d + "/TN.CRD", 12 * 5); }, "LIN", 4,
       "Lin reader error CISLO: 5 invalid Coordinate"},
      {"vertex index past the coordinates",
       [](const std::string& d) { Patch<Lin, kLinRecordSize>(d, "TN.LIN", 2, [](Lin& r) { r.LastVertex = 100000; }); },
       "LIN", 4, "Lin reader error CISLO: 2 invalid Coordinate"},
      {"negative vertex index",
       [](const std::string& d) { Patch<Lin, kLinRecordSize>(d, "TN.LIN", 1, [](Lin& r) { r.FirstVertex = -7; }); },
       "LIN", 4, "Lin reader error CISLO: 1 invalid Coordinate"},
      {"lines claiming another line's vertices",
       [](const std::string& d) {
         // The range is read from the file instead of being written out here, so the row still
         // holds if kBlock changes its vertex numbers. With the present block it is 3 to 6.
         std::string bytes;
         ReadFileBytes(d + "/TN.LIN", bytes);
         const Lin second = Lin::Decode(std::span<const uint8_t, kLinRecordSize>(
             reinterpret_cast<const uint8_t*>(bytes.data()) + 2 * kLinRecordSize, kLinRecordSize));
         for (int line : {3, 4})
           Patch<Lin, kLinRecordSize>(d, "TN.LIN", line, [&](Lin& r) {
             r.FirstVertex = second.FirstVertex;
             r.LastVertex = second.LastVertex;
           });
       },
       "LIN", 3, "Lin reader error CISLO: 4 invalid Coordinate"},
      {"a coordinate beyond every box",
       [](const std::string& d) {
         // Line 2 holds coordinate records 3 to 6.
         Patch<CrdRecord, kCrdRecordSize>(d, "TN.CRD", 4, [](CrdRecord& r) { r.Point.First = 1e37; });
       },
       "LIN", 4, "Lin reader error CISLO: 2 invalid Coordinate (" },
      {"link past the last line",
       [](const std::string& d) {
         Patch<Lin, kLinRecordSize>(d, "TN.LIN", 4, [](Lin& r) {
           r.SetNextLeft({999, true});
           r.SetNextRight({999, true});
         });
       },
       "ARE", 1, "nelze načíst další linii"},
      {"links going round in a circle",
       [](const std::string& d) {
         // Area 1 runs 3, 4, 1 backwards; line 1 now leads back to line 4.
         Patch<Lin, kLinRecordSize>(d, "TN.LIN", 1, [](Lin& r) { r.SetNextRight({4, false}); });
       },
       "ARE", 2, "se zacyklil"},
      {"fathers in a circle",
       [](const std::string& d) { Patch<Are, kAreRecordSize>(d, "TN.ARE", 2, [](Are& r) { r.PaterNo = 3; }); },
       "ARE", 3, "má chybně číslo otce"},
      {"its own father",
       [](const std::string& d) { Patch<Are, kAreRecordSize>(d, "TN.ARE", 1, [](Are& r) { r.PaterNo = 1; }); },
       "ARE", 3, "Jako otce má plocha č.1 sama sebe"},
      {"father past the area file",
       [](const std::string& d) { Patch<Are, kAreRecordSize>(d, "TN.ARE", 3, [](Are& r) { r.PaterNo = 77; }); },
       "ARE", 3, "Import: plocha č.3 má chybně číslo otce"},
      {"area file cut inside its last record", [](const std::string& d) { Truncate(d + "/TN.ARE", 10); }, "ARE", 2,
       "TN.ARE: poslední záznam je neúplný"},
      {"point far outside S-JTSK",
       [](const std::string& d) {
         // This is the only point in kBlock, so refusing it leaves an empty layer and not a failed
         // read.
         Patch<PntRecord, kPntRecordSize>(d, "TN.PNT", 1, [](PntRecord& r) { r.Point.First = 1e30; });
       },
       "PNT", 0, "Bod.c.1 je mimo rozsah"},
      {"text strings missing", [](const std::string& d) { std::filesystem::remove(d + "/TN.TTX"); }, "TXT", -1,
       "Chybný nebo neexistující soubor Textů"},
      {"fewer text strings than texts", [](const std::string& d) { Truncate(d + "/TN.TTX", 11); }, "TXT", 2,
       "řádků v TN.TTX"},
      {"text file cut inside its last record", [](const std::string& d) { Truncate(d + "/TN.TBX", 1); }, "TXT", 1,
       "TN.TBX: poslední záznam je neúplný"},
      {"text file shorter than one record", [](const std::string& d) { std::filesystem::resize_file(d + "/TN.TBX", 40); },
       "TXT", 0, "TN.TBX: poslední záznam je neúplný"},
      // "Porost 1b" loses its last letter and its line end.
      {"text strings cut inside the last line", [](const std::string& d) { Truncate(d + "/TN.TTX", 3); }, "TXT", 2,
       "TN.TTX: poslední řádek je neúplný", "Porost 1"},
      {"code page not known",
       [](const std::string& d) { ReplaceFileContents(d + "/INFO.TXT", "SOURADNYSYSTEM=S-JTSK\r\nCODEPAGE=1252\r\n"); },
       "TXT", -1, "INFO.TXT: kódová stránka 1252 není známá"},
      {"code page no number",
       [](const std::string& d) { ReplaceFileContents(d + "/INFO.TXT", "CODEPAGE=WIN1250\r\n"); }, "TXT", -1,
       "INFO.TXT: kódová stránka WIN1250 není známá"},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string dir = Folder("B" + std::to_string(++n) + ".BLK");
    // The block must be written without errors first, otherwise a report found later might not
    // come from the damage.
    const auto errors = WriteDescribedBlock(kBlock, dir);
    EXPECT_TRUE(errors.empty());
    row.damage(dir);
    auto* r = new TMaveLBlokReader();
    r->SetBlockName(dir);
    const std::string layer = row.layer;
    // The casts bring all the branches to one pointer type, as the conditional operator requires.
    // Any name other than the first three reads the texts.
    TElement* c = layer == "LIN"   ? static_cast<TElement*>(r->ReadLines())
                  : layer == "ARE" ? static_cast<TElement*>(r->ReadAreas())
                  : layer == "PNT" ? static_cast<TElement*>(r->ReadPoints())
                                   : static_cast<TElement*>(r->ReadTexts());
    EXPECT_EQ(c ? c->AsEntity()->GetCount() : -1, row.expectedCount);
    std::string all;
    for (const std::string& s : r->Reports()) all += s + "\n";
    // The report may be one of several and may carry more text around it, so it is searched for in
    // all of them joined. On failure the whole list is printed.
    EXPECT_NE(all.find(row.report), std::string::npos) << all;
    // Error must be set in every row, also where the full number of elements was read.
    EXPECT_NE(r->Error, 0);
    // A failed read has no elements to look through, hence the test of c.
    if (row.notRead && c)
      for (int i = 0; i < c->AsEntity()->GetCount(); ++i)
        EXPECT_NE(c->AsEntity()->GetElement(i)->As<TGeometryElement>()->GetGeometry()->As<TTextElement>()->Text,
                  row.notRead);
    if (c) c->Free();
    r->Free();
  }
}

// Error tells of the read just made: a sound layer read after a damaged one
// (or the damaged one read again) is judged alone.
TEST_F(DamagedBlockTest, ErrorTellsOfTheLastReadAlone) {
  const std::string dir = Folder("E.BLK");
  ASSERT_TRUE(WriteDescribedBlock(kBlock, dir).empty());
  // Ten bytes less leaves the last area record incomplete. The other files stay whole, so only the
  // area layer has damage to report.
  Truncate(dir + "/TN.ARE", 10);
  Owned<TMaveLBlokReader> r(new TMaveLBlokReader());
  r->SetBlockName(dir);
  // The damaged area layer is read before and after each of the others with the same reader, so
  // Error has to fall to 0 and rise to 1 again every time. A value that stuck, or one that added
  // up, would fail here.
  const struct {
    const char* layer;
    int error;
  } reads[] = {{"ARE", 1}, {"LIN", 0}, {"ARE", 1}, {"PNT", 0}, {"ARE", 1}, {"TXT", 0}, {"ARE", 1}, {"LINSYM", 0}};
  for (const auto& read : reads) {
    SCOPED_TRACE(read.layer);
    const std::string layer = read.layer;
    Owned<TElement> c(layer == "LIN"    ? static_cast<TElement*>(r->ReadLines())
                      : layer == "ARE"  ? static_cast<TElement*>(r->ReadAreas())
                      : layer == "PNT"  ? static_cast<TElement*>(r->ReadPoints())
                      : layer == "TXT"  ? static_cast<TElement*>(r->ReadTexts())
                                        : static_cast<TElement*>(r->ReadLineSymbols()));
    // The damaged layer must still come back, with the areas that could be read, so a set Error
    // does not mean a null result.
    EXPECT_TRUE(c);
    EXPECT_EQ(r->Error, read.error);
  }
}

// A block with many damaged records tells them in one box per read, with
// their count; every record is still in the protocol.
TEST_F(DamagedBlockTest, EachReadTellsItsDamageOnceWithTheCount) {
  using Lin = LinRecord;
  struct Row {
    const char* name;
    std::vector<int> badLines;  // lines whose first vertex is made negative
    // Boxes expected for one read, which is 1 however many lines are bad.
    size_t boxes;
  };
  const Row rows[] = {
      {"sound block", {}, 0},
      {"one bad line", {2}, 1},
      {"four bad lines", {1, 2, 3, 4}, 1},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string dir = Folder("R" + std::to_string(++n) + ".BLK");
    ASSERT_TRUE(WriteDescribedBlock(kBlock, dir).empty());
    for (int line : row.badLines)
      Patch<Lin, kLinRecordSize>(dir, "TN.LIN", line, [](Lin& r) { r.FirstVertex = -7; });
    // Box and protocol are emptied after the block is written, so the counts below hold only what
    // the two reads of this row produce.
    services.ui.Clear();
    main->protocol.clear();
    Owned<TMaveLBlokReader> r(new TMaveLBlokReader());
    r->SetBlockName(dir);
    for (int read = 1; read <= 2; ++read) {
      Owned<TElement> lines(r->ReadLines());
      ASSERT_TRUE(lines);
      // A second read counts again from zero.
      ASSERT_EQ(services.ui.shown.size(), row.boxes * size_t(read));
      if (row.boxes == 0) continue;
      const std::string expected =
          fmt::format("Blok {} (linie): počet chyb při čtení: {}", dir, row.badLines.size());
      // Searching backwards from position 0 can match only at the start, so this is a test of the
      // prefix; the box may go on after the count. The count must be the same after both reads,
      // for example 4 and not 8 the second time.
      EXPECT_EQ(services.ui.shown.back().text.rfind(expected, 0), 0u) << services.ui.shown.back().text;
    }
    Deliver();
    // The protocol gets one entry per bad line and read, so four bad lines read twice give 8,
    // against 2 boxes.
    EXPECT_EQ(ProtocolCount("invalid Coordinate"), int(row.badLines.size() * 2)) << Protocol();
  }
}

// A file that is there but cannot be read fails the layer that needs it,
// with the message of that layer; a missing file only gives an empty layer.
TEST_F(DamagedBlockTest, AFileThatCannotBeReadFailsItsLayer) {
  // Each row pairs one file with one layer that needs it. A layer may need several: lines need
  // TN.LIN and TN.CRD, areas also need TN.LIN, texts need TN.TBX and TN.TTX. The message names the
  // layer asked for and not the file, so TN.LIN appears with three different messages.
  struct Row {
    const char* file;
    bool unreadable;    // else removed
    const char* layer;  // LIN, LINSYM, ARE, PNT, TXT
    const char* message;  // empty: an empty layer and no message
  };
  const Row rows[] = {
      {"TN.PNT", true, "PNT", "Chybný nebo neexistující soubor Bodů -"},
      {"TN.LIN", true, "LIN", "Chybný nebo neexistující soubor Linií -"},
      {"TN.CRD", true, "LIN", "Chybný nebo neexistující soubor Linií -"},
      {"TN.LIN", true, "LINSYM", "Chybný soubor Linií -"},
      {"TN.ARE", true, "ARE", "Chybný nebo neexistující soubor Ploch -"},
      {"TN.LIN", true, "ARE", "Chybný nebo neexistující soubor Ploch -"},
      {"TN.TBX", true, "TXT", "Chybný nebo neexistující soubor Textů -"},
      {"TN.TTX", true, "TXT", "Chybný nebo neexistující soubor Textů -"},
      {"TN.PNT", false, "PNT", ""},
      {"TN.ARE", false, "ARE", ""},
      {"TN.LIN", false, "LINSYM", ""},
      {"TN.TBX", false, "TXT", ""},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.layer) + (row.unreadable ? " unreadable " : " missing ") + row.file);
    const std::string dir = Folder("U" + std::to_string(++n) + ".BLK");
    ASSERT_TRUE(WriteDescribedBlock(kBlock, dir).empty());
    // The file has to go before a folder of the same name can be made. For the rows about a
    // missing file this is all the damage.
    std::filesystem::remove(dir + "/" + row.file);
    // A folder in the file's place: there, and no way to read it.
    if (row.unreadable) std::filesystem::create_directory(dir + "/" + row.file);
    auto* r = new TMaveLBlokReader();
    r->SetBlockName(dir);
    const std::string layer = row.layer;
    TElement* c = layer == "LIN"      ? static_cast<TElement*>(r->ReadLines())
                  : layer == "LINSYM" ? static_cast<TElement*>(r->ReadLineSymbols())
                  : layer == "ARE"    ? static_cast<TElement*>(r->ReadAreas())
                  : layer == "PNT"    ? static_cast<TElement*>(r->ReadPoints())
                                      : static_cast<TElement*>(r->ReadTexts());
    // An empty string in the table marks the rows where the layer must be empty but present.
    if (*row.message) {
      EXPECT_EQ(c, nullptr);
      // The whole list is compared, so there must be exactly one report, made of the message
      // followed directly by the block folder.
      EXPECT_EQ(r->Reports(), std::vector<std::string>{row.message + dir});
    } else {
      EXPECT_EQ(c ? c->AsEntity()->GetCount() : -1, 0);
      EXPECT_TRUE(r->Reports().empty()) << r->Reports().front();
    }
    if (c) c->Free();
    r->Free();
  }
}

// A damaged table must not stop the areas from being read; it only leaves their attributes empty.
TEST_F(DamagedBlockTest, ADamagedAttributeTableIsReportedNotRead) {
  const std::string dir = Folder("T.BLK");
  ASSERT_TRUE(WriteDescribedBlock(kBlock, dir).empty());
  // The header claims more rows than the file holds.
  std::string bytes;
  ReadFileBytes(dir + "/P0110.DBF", bytes);
  // Byte 4 is the lowest byte of the row count in a DBF header. The table has 2 rows and now
  // claims 100.
  bytes[4] = 100;
  ReplaceFileContents(dir + "/P0110.DBF", bytes);
  auto* r = new TMaveLBlokReader();
  r->SetBlockName(dir);
  TElement* c = r->ReadAreas();
  TElement* a = r->GetRegister()->GetElement('P', 1);
  // Row 1 of the sound table would give "1a" for this area, so an empty value shows that no row of
  // the damaged table was used, not even one that is really there.
  EXPECT_EQ(a->GetPropertyText("POR"), "");
  // The damage is looked for in the protocol, and more than one mention of it is allowed.
  EXPECT_GE(ProtocolCount("P0110.DBF je poškozená"), 1) << Protocol();
  c->Free();
  r->Free();
}

// The island's line is the first line of the file: when the stored line of
// its father is bad, the search for a boundary must not take the island's
// ring for the father's outer boundary.
TEST_F(DamagedBlockTest, ABadLineNumberNeverMakesAnIslandTheOuterBoundary) {
  const char* const island_first = R"(
BASE 700000 1100000
NODE A 0 0
NODE B 100 0
NODE C 100 100
NODE D 0 100
NODE G 60 40
NODE H 80 40
NODE I 80 60
NODE J 60 60
LINE 1 2 6 0 G H I J G
LINE 2 1 5 0 A B C D A
AREA 1 110 3 10 10 +2
AREA 2 110 4 70 50 +1 FATHER 1
)";
  const std::string dir = Folder("I.BLK");
  ASSERT_TRUE(WriteDescribedBlock(island_first, dir).empty());
  // Number 0 names no line, so the reader has to find the boundary of area 1 from the lines that
  // have this area at their side.
  Patch<AreRecord, kAreRecordSize>(dir, "TN.ARE", 1, [](AreRecord& r) { r.LineNo = 0; });
  auto* r = new TMaveLBlokReader();
  r->SetBlockName(dir);
  TElement* c = r->ReadAreas();
  auto* father = r->GetRegister()->GetElement('P', 1)->As<TGeometryElement>();
  ASSERT_NE(father, nullptr);
  auto* g = father->GetGeometry()->As<TAreaElement>();
  // The outer ring gives 100 * 100 = 10000, and without the island of 400 there remain 9600. Had
  // the island's ring been taken as the outer boundary, the whole area would come out as 400.
  EXPECT_NEAR(g->GetWholeArea(), 10000, 1e-6);
  EXPECT_NEAR(g->GetArea(), 9600, 1e-6);
  c->Free();
  r->Free();
}

// A father whose stored line is bad, with an island whose ring of many lines
// comes first in the file: every island line has the father on one side, and
// each would lead round the whole ring. The search must cost about the
// boundary's length, not its square.
TEST_F(DamagedBlockTest, SearchingABoundaryCostsAboutItsLength) {
  // Builds a block whose island ring has n lines, reads it and returns the steps the reader
  // walked. The lambda returns a value, so it uses EXPECT and not ASSERT, which can leave only a
  // function returning void.
  auto steps = [&](int n) -> uint64_t {
    std::string d = "BASE 700000 1100000\nNODE A 0 0\nNODE B 100 0\nNODE C 100 100\nNODE D 0 100\n";
    for (int i = 0; i < n; ++i) {
      const double t = 2 * 3.14159265358979 * i / n;
      // The nodes lie on a circle of radius 20 around 50, 50, well inside the father's square.
      d += fmt::format("NODE R{} {:.6f} {:.6f}\n", i, 50 + 20 * std::cos(t), 50 + 20 * std::sin(t));
    }
    std::string island;
    for (int i = 0; i < n; ++i) {
      d += fmt::format("LINE {} 2 6 0 R{} R{}\n", i + 1, i, (i + 1) % n);
      island += fmt::format(" +{}", i + 1);
    }
    // The father's ring comes after the whole island, as line n + 1, so the search passes all the
    // island lines before it finds the right one.
    d += fmt::format("LINE {} 1 5 0 A B C D A\n", n + 1);
    d += fmt::format("AREA 1 110 3 10 10 +{}\nAREA 2 110 4 50 50{} FATHER 1\n", n + 1, island);
    const std::string dir = Folder("R" + std::to_string(n) + ".BLK");
    EXPECT_TRUE(WriteDescribedBlock(d, dir).empty());
    Patch<AreRecord, kAreRecordSize>(dir, "TN.ARE", 1, [](AreRecord& r) { r.LineNo = 0; });
    auto* r = new TMaveLBlokReader();
    r->SetBlockName(dir);
    TElement* c = r->ReadAreas();
    EXPECT_EQ(c->AsEntity()->GetCount(), 2);
    auto* father = r->GetRegister()->GetElement('P', 1)->As<TGeometryElement>();
    // The step count means something only if the search found the proper boundary, so the result
    // is checked as well.
    EXPECT_NEAR(father->GetGeometry()->As<TAreaElement>()->GetWholeArea(), 10000, 1e-6);
    // The count is taken before the reader is freed.
    const uint64_t walked = r->WalkSteps();
    c->Free();
    r->Free();
    return walked;
  };
  // The ring lines grow from 100 to 400. A limit of 6 times leaves room above the expected 4 and
  // is still far below 16.
  const uint64_t small = steps(100), large = steps(400);
  // Four times the lines: about four times the steps (sixteen, were each
  // line of the ring to walk the whole ring).
  EXPECT_LT(large, 6 * small) << small << " -> " << large;
}

// Area 3 names area 2 as its father, and the filter keeps area 2 out. The father exists in the
// file, so this must not be reported like the wrong father numbers in the damage table.
TEST_F(DamagedBlockTest, AFatherLeftOutByTheFilterIsNoWrongFather) {
  const std::string dir = Folder("F.BLK");
  ASSERT_TRUE(WriteDescribedBlock(kBlock, dir).empty());
  auto* r = new TMaveLBlokReader();
  r->SetBlockName(dir);
  // In kBlock only area 3 is of kind 111, the other two are 110, so one area is left. The filter
  // must be set before the read.
  r->SetKindFilter(KindFilter::FromItem("ARE", "!DRUH", "111"));
  TElement* c = r->ReadAreas();
  EXPECT_EQ(c->AsEntity()->GetCount(), 1);
  // This word occurs in the reports on wrong fathers that the damage table expects, so finding
  // none of it means no such complaint was made.
  EXPECT_EQ(ProtocolCount("otce"), 0) << Protocol();
  c->Free();
  r->Free();
}

}  // namespace
}  // namespace sulka::testing
