/*
 * Tests the shapefile reader from bytes on disk to features in a layer. Most tests build a small
 * file with ShapeFileBuilder, add a .dbf where attributes matter, read it through TShapeFileImport
 * as points, lines or areas, and then check geometry, attributes, register and protocol.
 * ShapeReadTest keeps the readers and layers alive until its TearDown, since features answer
 * attributes through the register and table of their source. Tests on files made by other tools
 * are skipped when the shared folder is missing. Further tests free objects in the middle of a
 * read, cut files short, or hand the lines on to the areas tool.
 */
#include "exchange/shape/shapefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <span>
#include <ostream>
#include <tuple>

#include <unistd.h>

#include "core/base/fileio.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "tables/dbase/dbffile.h"
#include "exchange/shape/shaperecords.h"
#include "exchange_fixture.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "render/models/modelbuilder.h"
#include "render/models/modelscript.h"
#include "shape_fixture.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {
namespace {

// The fixture of the reading tests. What goes through Reader and Keep belongs to it and must not
// be freed by the test itself.
class ShapeReadTest : public ExchangeTest {
 protected:
  void TearDown() override {
    // The options are one object shared by the tests, so a code page or AsMavel set in one test
    // would change the next. Layers go before the readers they came from, and the base fixture
    // ends last.
    ShapefileOptions() = ShapefileSettings{};
    layers_.clear();
    readers_.clear();
    ExchangeTest::TearDown();
  }
  // A reader of the file; freed with the test.
  TShapeFileImport* Reader(const std::string& file) {
    // Each call gives a new reader, so a test that reads a file as points, lines and areas does so
    // with three of them.
    auto* r = new TShapeFileImport();
    readers_.emplace_back(r);
    r->SetFileName(file);
    return r;
  }
  // Layers stay until the test ends.
  template <class T> T* Keep(T* layer) {
    // Null passes through unchanged, so a read can be wrapped directly and its result compared
    // with null afterwards.
    if (layer) layers_.emplace_back(layer);
    return layer;
  }
  // A fresh folder under the test's temporary folder, made.
  std::string Dir(const std::string& name) {
    const std::string d = Folder(name);
    // Making a folder that exists already is no error. Tests therefore call Dir again with the
    // same name just to get the path, as they do for the table beside a shapefile.
    std::filesystem::create_directories(d);
    return d;
  }
  TSHPFileElement* Feature(TEntity* layer, int i) {
    // Null stands for both a missing element and one of another class.
    TElement* e = layer->GetElement(i);
    return e ? e->As<TSHPFileElement>() : nullptr;
  }
  // Joins the texts of the report boxes shown so far, one to a line. An empty answer means that
  // nothing was shown.
  std::string BoxTexts() const {
    std::string all;
    for (const std::string& t : services.ui.Texts()) all += t + "\n";
    return all;
  }
  void WriteDbf(const std::string& path, const std::vector<DbfField>& fields,
                const std::vector<std::vector<std::string>>& rows, DbfTextEncoding enc = {}) {
    DbfTable t;
    t.SetFields(fields);
    t.SetTextEncoding(enc);
    for (const auto& row : rows) {
      const int r = t.AppendRecord();
      // A fatal check leaves just this helper: the table is then not saved, but the calling test
      // goes on.
      for (size_t f = 0; f < row.size(); ++f) ASSERT_TRUE(t.SetText(r, int(f), row[f]));
    }
    t.Save(path);
  }

  std::vector<Owned<TElement>> readers_;
  std::vector<Owned<TElement>> layers_;
};

// Answers -1 when there is no geometry or it is no single vertex list, so a missing geometry is
// not mistaken for an empty one.
int VertexCount(const TSHPFileElement* f) {
  const auto* g = f->GetGeometry() ? f->GetGeometry()->As<TPolyElement>() : nullptr;
  return g ? g->GetCoordsCount() : -1;
}

// No area and an area without a hole list both count as 0 holes.
int HoleCount(const TAreaElement* a) { return a && a->GetHoles() ? a->GetHoles()->GetCount() : 0; }

// The areas of a geometry: the parts of a multi-area, else the area itself.
std::vector<TAreaElement*> AreaParts(TGeometry* g) {
  std::vector<TAreaElement*> areas;
  if (auto* m = g->As<TMultiAreaElement>()) {
    for (TElement* e : m->Children())
      if (auto* a = e ? e->As<TAreaElement>() : nullptr) areas.push_back(a);
  } else if (auto* a = g->As<TAreaElement>()) {
    areas.push_back(a);
  }
  return areas;
}

// ---------------------------------------------------------------------------

TEST(ShapeRecords, ByteOrderAndUnitsOfEachField) {
  // The raw bytes are checked next to the getters, because a setter and a getter with the same
  // wrong byte order would still agree with each other.
  TShpFileHeader h;
  h.SetFileCode(kShpFileCode);
  // Four different bytes show where each one lands: the highest comes first, at byte 24. The
  // setter takes 16-bit words and the getter answers bytes, hence the doubling.
  h.SetFileLengthWords(0x01020304);
  h.SetVersion(1000);
  h.SetShapeType(5);
  EXPECT_EQ(h.Bytes[0], 0x00);
  EXPECT_EQ(h.Bytes[3], 0x0A);  // 9994 = 0x270A, big-endian
  EXPECT_EQ(h.Bytes[24], 0x01);
  EXPECT_EQ(h.GetFileLength(), int64_t(0x01020304) * 2);
  EXPECT_EQ(h.Bytes[28], 0xE8);  // 1000 = 0x3E8, little-endian
  EXPECT_EQ(h.GetShapeType(), 5);

  TShpIndexRec i;
  // The index record keeps both values in words on the way in and out, unlike the record header
  // below, where 10 words are answered as 20 bytes.
  i.SetOffset(50);
  i.SetContentLength(98);
  EXPECT_EQ(i.GetOffset(), 50);
  EXPECT_EQ(i.GetContentLength(), 98);
  EXPECT_EQ(i.Bytes[3], 50);
  EXPECT_EQ(i.Bytes[7], 98);

  TShpFileRecHeader r;
  // 258 is 0x0102, so the big-endian number ends in the bytes 1 and 2. The shape type after it is
  // little-endian, with its 1 in the first byte.
  r.SetRecNo(258);
  r.SetRecLengthWords(10);
  r.SetShapeType(1);
  EXPECT_EQ(r.Bytes[2], 1);
  EXPECT_EQ(r.Bytes[3], 2);
  EXPECT_EQ(r.GetRecNo(), 258);
  EXPECT_EQ(r.GetRecLength(), 20);
  EXPECT_EQ(r.Bytes[8], 1);
  EXPECT_EQ(r.GetShapeType(), 1);
}

TEST(ShapeRecords, CodePageNames) {
  struct Row {
    const char* name;
    bool known;
    bool utf8;
    CodePage page;
  };
  const Row rows[] = {
      {"1250", true, false, CodePage::Win1250},    {"windows-1250", true, false, CodePage::Win1250},
      {"ANSI 1250", true, false, CodePage::Win1250}, {"88592\n", true, false, CodePage::Iso88592},
      {"ISO-8859-2", true, false, CodePage::Iso88592}, {"UTF-8", true, true, CodePage::Win1250},
      {"utf8", true, true, CodePage::Win1250},     {"852", true, false, CodePage::Cp852},
      {"1252", false, false, CodePage::Win1250},   {"", false, false, CodePage::Win1250},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DbfTextEncoding e;
    EXPECT_EQ(ParseCodePageName(row.name, e), row.known);
    // The rest of the answer is looked at just for known names, and the page just where the text
    // is not UTF-8.
    if (row.known) {
      EXPECT_EQ(e.Utf8, row.utf8);
      if (!row.utf8) {
        EXPECT_EQ(e.Page, row.page);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The files other tools made

TEST_F(ShapeReadTest, RealPolygonsWithTheValuesTheirMakersReport) {
  const std::string dir = SharedShapeFolder();
  if (dir.empty()) GTEST_SKIP() << "shared test files missing";
  TShapeFileImport* r = Reader(dir + "/poly.shp");
  EXPECT_EQ(r->GetFileLength(), 4580);
  TAreaCollection* layer = Keep(r->ReadAreas());
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetName(), dir + "/poly.shp");
  ASSERT_EQ(layer->GetCount(), 10);
  // ogrinfo: AREA, EAS_ID, PRFEDEA; shpdump: nVertices.
  struct Row {
    const char* area;
    const char* easId;
    const char* prfedea;
    int vertices;
  };
  // The rows follow the order of the records. The vertex counts include the closing vertex, as the
  // last row's 5 for a four-sided polygon shows.
  const Row rows[] = {{"215229.266", "168", "35043411", 20}, {"247328.172", "179", "35043423", 20},
                      {"261752.781", "171", "35043414", 29}, {"547597.188", "173", "35043416", 26},
                      {"15775.758", "172", "35043415", 6},   {"101429.977", "169", "35043412", 20},
                      {"268597.625", "166", "35043409", 31}, {"1634833.375", "158", "35043369", 61},
                      {"-596610.313", "165", "35043408", 27}, {"5268.813", "170", "35043413", 5}};
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    TSHPFileElement* f = Feature(layer, i);
    if (!f) {
      ADD_FAILURE() << "no feature";
      continue;
    }
    EXPECT_EQ(f->RecNo, i + 1);
    EXPECT_EQ(f->ShapeType, 5);
    EXPECT_EQ(f->GetOrigNo(), i + 1);
    EXPECT_EQ(f->GetPropertyText("AREA"), rows[i].area);
    // Column names are asked for in mixed case here and below: the lookup does not depend on how
    // the table writes them.
    EXPECT_EQ(f->GetPropertyText("eas_id"), rows[i].easId);
    EXPECT_EQ(f->GetPropertyText("Prfedea"), rows[i].prfedea);
    EXPECT_EQ(VertexCount(f), rows[i].vertices);
    const auto* a = f->GetGeometry()->As<TAreaElement>();
    ASSERT_NE(a, nullptr);
    // The table gives a negative AREA in the ninth row, so sizes are compared without their sign,
    // with a small allowance for the rounding in the table.
    EXPECT_NEAR(std::fabs(a->GetArea()), std::fabs(std::stod(rows[i].area)), 0.05);
  }
  // shpdump: the first vertex of shape 0, and its bounds.
  TSHPFileElement* f0 = Feature(layer, 0);
  const auto* a0 = f0->GetGeometry()->As<TPolyElement>();
  EXPECT_EQ(a0->GetCoordX(0), 479819.84375);
  EXPECT_EQ(a0->GetCoordY(0), 4765180.5);
  EXPECT_EQ(a0->GetMinX(), 479647);
  EXPECT_EQ(a0->GetMaxY(), 4765610.5);
  // A whole file must leave no line of the import in the protocol.
  EXPECT_EQ(ProtocolCount("SHP import"), 0) << Protocol();
}

TEST_F(ShapeReadTest, RealTextsInTwoCodePagesReadAlike) {
  const std::string dir = SharedShapeFolder();
  if (dir.empty()) GTEST_SKIP() << "shared test files missing";
  TPointCollection* iso = Keep(Reader(dir + "/encoding_88592.shp")->ReadPoints());
  TPointCollection* utf = Keep(Reader(dir + "/encodings_utf-8.shp")->ReadPoints());
  ASSERT_NE(iso, nullptr);
  ASSERT_NE(utf, nullptr);
  ASSERT_EQ(iso->GetCount(), 18);
  ASSERT_EQ(utf->GetCount(), 18);
  // dbfdump: the ids of the rows in order.
  const int ids[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 14, 15, 16, 17, 18};
  for (int i = 0; i < 18; ++i) {
    SCOPED_TRACE(i);
    // "ID" is a property every element publishes: the row's own is asked for.
    for (TSHPFileElement* f : {Feature(iso, i), Feature(utf, i)}) {
      EXPECT_TRUE(f->GotoDBRecord());
      // The ids do not follow the record numbers: 15 comes twice and 12 is missing. A right answer
      // therefore shows that the row was found by its position and not by its id.
      EXPECT_EQ(f->GetDBProperty("id"), std::to_string(ids[i]));
    }
    if (Feature(iso, i)->GetPropertyText("encoding") == "ISO-8859-2") {
      EXPECT_EQ(Feature(iso, i)->GetPropertyText("DATA"), Feature(utf, i)->GetPropertyText("data"));
    }
  }
  // As ogrinfo shows row 2 (its .cpg says 88592).
  const std::string row2 = Feature(iso, 1)->GetPropertyText("data");
  EXPECT_NE(row2.find("ŔÁÂĂÄĹĆÇČÉĘËĚÍÎĎĐŃŇÓÔŐÖ×ŘŮÚŰÜÝŢß"), std::string::npos) << row2;
  EXPECT_EQ(Feature(iso, 1)->GetPropertyText("data"), Feature(utf, 1)->GetPropertyText("data"));
  // ogrinfo: POINT (-20 10), POINT (-20 0).
  EXPECT_EQ(Feature(iso, 0)->GetGeometry()->GetMinX(), -20);
  EXPECT_EQ(Feature(iso, 0)->GetGeometry()->GetMinY(), 10);
  EXPECT_EQ(Feature(iso, 1)->GetGeometry()->GetMinY(), 0);
}

// ---------------------------------------------------------------------------
// Czech attribute texts and the code page

TEST_F(ShapeReadTest, CzechTextsThroughTheCodePageOfTheTable) {
  struct Row {
    const char* name;
    const char* cpg;     // nullptr: no .cpg
    const char* option;  // the program's option
    bool utf8OnDisk;
    CodePage page;
  };
  // The order of choice these rows fix: the program's option first, then the .cpg file, then code
  // page 1250. In the fifth row the .cpg says UTF-8 but the bytes are 1250, so following the .cpg
  // would garble the text.
  const Row rows[] = {
      {"no cpg: 1250", nullptr, "", false, CodePage::Win1250},
      {"cpg 1250", "1250", "", false, CodePage::Win1250},
      {"cpg utf-8", "UTF-8", "", true, CodePage::Win1250},
      {"cpg 88592", "88592", "", false, CodePage::Iso88592},
      {"option wins over cpg", "UTF-8", "1250", false, CodePage::Win1250},
      {"option 852", nullptr, "cp852", false, CodePage::Cp852},
  };
  const std::string text = "Žluťoučký kůň úpěl ďábelské ódy";
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string base = Dir("cz" + std::to_string(n++)) + "/lesy";
    ShapeFileBuilder b;
    b.Type = 1;
    b.Add(PointContent(1, 1, 2));
    b.Write(base);
    DbfTextEncoding enc;
    enc.Utf8 = row.utf8OnDisk;
    enc.Page = row.page;
    // The column name DŘEVINA put in the code page's bytes as another
    // program writes it, not through the table code.
    const std::string name = enc.Utf8 ? std::string("DŘEVINA") : Utf8ToCodePage("DŘEVINA", enc.Page);
    const std::string placeholder(name.size(), 'Q');
    WriteDbf(base + ".dbf", {{"POPIS", 'C', 60, 0}, {placeholder, 'C', 20, 0}}, {{text, "Smrčina"}}, enc);
    std::string dbf;
    ASSERT_TRUE(ReadFileBytes(base + ".dbf", dbf));
    // The header's first 32 bytes and the 32-byte description of POPIS come first, so the second
    // column's name starts at byte 64.
    ASSERT_EQ(dbf.substr(64, name.size()), placeholder);
    dbf.replace(64, name.size(), name);
    ReplaceFileContents(base + ".dbf", dbf);
    if (row.cpg) ReplaceFileContents(base + ".cpg", row.cpg);
    // Set before the read, and in each row, because the value of the row before would otherwise
    // still hold.
    ShapefileOptions().CodePage = row.option;
    TPointCollection* layer = Keep(Reader(base + ".shp")->ReadPoints());
    if (!layer || layer->GetCount() != 1) {
      ADD_FAILURE() << "no point";
      continue;
    }
    EXPECT_EQ(Feature(layer, 0)->GetPropertyText("popis"), text);
    EXPECT_EQ(Feature(layer, 0)->GetPropertyText("DŘEVINA"), "Smrčina");
    // Lower case must match for the accented letter as well, not just for the ASCII ones.
    EXPECT_EQ(Feature(layer, 0)->GetPropertyText("dřevina"), "Smrčina");
  }
}

// ---------------------------------------------------------------------------
// Shape types and byte orders

TEST_F(ShapeReadTest, EveryShapeTypeReadForItsXY) {
  struct Row {
    int32_t type;
    int points, lines, areas;  // features each reader gives
  };
  // A multipoint record of three points gives three features, while a line or area record gives
  // one. A file read for another kind gives an empty layer, and types 31 and 0 give nothing to any
  // of the three readers.
  const Row rows[] = {{1, 1, 0, 0},  {11, 1, 0, 0}, {21, 1, 0, 0}, {8, 3, 0, 0},  {18, 3, 0, 0},
                      {28, 3, 0, 0}, {3, 0, 1, 0},  {13, 0, 1, 0}, {23, 0, 1, 0}, {5, 0, 0, 1},
                      {15, 0, 0, 1}, {25, 0, 0, 1}, {31, 0, 0, 0}, {0, 0, 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    ShapeFileBuilder b;
    b.Type = row.type;
    // The last digit gives the plain type behind the Z and M variants: 13 and 23 both become 3, 18
    // and 28 become 8.
    const int32_t base = row.type % 10;
    // 31 % 10 is 1, so type 31 would be built as a point if it were not caught first. It gets 40
    // zero bytes after its type, and type 0 gets the type word alone.
    if (row.type == 31 || row.type == 0)
      b.Add(LittleWord(row.type) + (row.type ? std::string(40, '\0') : std::string()));
    else if (base == 1)
      b.Add(PointContent(row.type, 3.5, -7.25));
    else if (base == 8)
      b.Add(MultiPointContent(row.type, {{3.5, -7.25}, {4, 5}, {6, 7}}));
    else if (base == 3)
      b.Add(PolyContent(row.type, {{{3.5, -7.25}, {4, 5}, {6, 7}}}));
    else
      b.Add(PolyContent(row.type, {Square(3.5, -7.25, 2, true)}));
    const std::string file = b.Write(Dir("t" + std::to_string(row.type)) + "/typ");
    TPointCollection* pts = Keep(Reader(file)->ReadPoints());
    TPolyLineCollection* lines = Keep(Reader(file)->ReadLines());
    TAreaCollection* areas = Keep(Reader(file)->ReadAreas());
    EXPECT_EQ(pts->GetCount(), row.points);
    EXPECT_EQ(lines->GetCount(), row.lines);
    EXPECT_EQ(areas->GetCount(), row.areas);
    for (TEntity* layer : {static_cast<TEntity*>(pts), static_cast<TEntity*>(lines), static_cast<TEntity*>(areas)}) {
      if (layer->GetCount() == 0) continue;
      TSHPFileElement* f = Feature(layer, 0);
      // The feature keeps the type as the file gives it, Z and M variants included, although just
      // X and Y are checked here.
      EXPECT_EQ(f->ShapeType, row.type);
      TGeometry* g = f->GetGeometry();
      if (auto* p = g->As<TPolyElement>()) {
        // 3.5 and -7.25 have exact binary values, so plain equality is right. They are the first
        // vertex of each record built above, which lets one check serve all types.
        EXPECT_EQ(p->GetCoordX(0), 3.5);
        EXPECT_EQ(p->GetCoordY(0), -7.25);
      } else {
        EXPECT_EQ(g->GetMinX(), 3.5);
        EXPECT_EQ(g->GetMinY(), -7.25);
      }
    }
  }
}

TEST_F(ShapeReadTest, RecordNumbersAreBigEndianAndFileTheFeatures) {
  ShapeFileBuilder b;
  b.Type = 1;
  b.Records.emplace_back(258, PointContent(1, 1, 1));  // 0x0102: a swapped read gives 513
  b.Records.emplace_back(3, PointContent(1, 2, 2));
  TShapeFileImport* r = Reader(b.Write(Dir("be") + "/cisla"));
  // The length in the header is in 16-bit words, but the reader answers it in bytes.
  EXPECT_EQ(r->GetFileLength(), int32_t(b.Shp().size()));
  TPointCollection* layer = Keep(r->ReadPoints());
  ASSERT_EQ(layer->GetCount(), 2);
  // The layer keeps the order of the file, 258 before 3, while the register finds the same
  // features by their record numbers.
  EXPECT_EQ(Feature(layer, 0)->RecNo, 258);
  EXPECT_EQ(Feature(layer, 1)->RecNo, 3);
  TBlockRegister* reg = r->GetRegister();
  ASSERT_NE(reg, nullptr);
  EXPECT_TRUE(reg->Is<TShapeBlockRegister>());
  EXPECT_EQ(reg->GetElement('B', 258), Feature(layer, 0));
  EXPECT_EQ(reg->GetElement('B', 3), Feature(layer, 1));
}

// Three hundred features of the shape type (1, 3 or 5) written to path,
// and the read that gives their layer.
std::string WriteThreeHundred(int32_t type, const std::string& path) {
  ShapeFileBuilder b;
  b.Type = type;
  for (int i = 0; i < 300; ++i) {
    // The numbering makes feature i carry record number i + 1, so the last of the 300 is found in
    // the register under 300.
    if (type == 1) b.Add(PointContent(1, i, i));
    else if (type == 3) b.Add(PolyContent(3, {{{i, 0}, {i, 10}}}));
    else b.Add(PolyContent(5, {Square(i * 10, 0, 5, true)}));
  }
  return b.Write(path);
}
TElement* ReadLayerOf(TShapeFileImport* r, int32_t type) {
  if (type == 1) return r->ReadPoints();
  if (type == 3) return r->ReadLines();
  return r->ReadAreas();
}
// A read of a file of that type with something freed in its n-th message run.
struct FreedInRun {
  const char* name;
  int32_t type;
  int run;
};

// The messages a read lets in (its progress start, then a run every
// hundredth of the file) may free the reader: the read ends there and gives
// no layer, and what was freed is given back whole.
TEST_F(ShapeReadTest, AReaderFreedByItsReadsMessagesGivesNoLayer) {
  for (const FreedInRun& c : {FreedInRun{"body na začátku", 1, 1}, FreedInRun{"body během čtení", 1, 5},
                              FreedInRun{"linie na začátku", 3, 1}, FreedInRun{"plochy během čtení", 5, 5}}) {
    SCOPED_TRACE(c.name);
    // Made without Reader, because the message run frees it: the fixture would free it once more
    // at the end.
    auto* r = new TShapeFileImport();
    r->SetFileName(WriteThreeHundred(
        c.type, Dir(std::string("volny") + std::to_string(c.type) + "_" + std::to_string(c.run)) + "/vrstva"));
    AtMessageRun(services.pump, c.run, [&] { r->Free(); });
    TElement* layer = ReadLayerOf(r, c.type);
    EXPECT_EQ(layer, nullptr);
    // Were a layer given against expectation, the fixture would free it; null is passed over.
    Keep(layer);
    // Objects freed while a read still uses them are set aside. The outermost message loop gives
    // them back, after which none may be left waiting.
    services.pump.RunAsOutermostLoop();
    EXPECT_EQ(DeferredObjectCount(), 0u);
  }
}

// The same messages may free the register the read files its features in
// (the source's, which other layers of the source share). Freed as the read
// starts, before anything is filed, it is made again and the layer is whole;
// freed at a later step, the read ends there, gives no layer, sets Error and
// says so.
TEST_F(ShapeReadTest, ARegisterFreedByTheReadsMessagesEndsTheRead) {
  for (const FreedInRun& c : {FreedInRun{"body na začátku", 1, 1}, FreedInRun{"body během čtení", 1, 5},
                              FreedInRun{"plochy během čtení", 5, 5}}) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    // The fixture can own this reader, since the message run frees just its register.
    TShapeFileImport* r = Reader(WriteThreeHundred(
        c.type, Dir(std::string("registr") + std::to_string(c.type) + "_" + std::to_string(c.run)) + "/vrstva"));
    bool freed = false;
    AtMessageRun(services.pump, c.run, [&] {
      freed = true;
      r->GetRegister()->Free();
    });
    TElement* layer = ReadLayerOf(r, c.type);
    // Shows that the message run was reached at all; without it the first case would pass even if
    // nothing had been freed.
    EXPECT_TRUE(freed);
    Keep(layer);
    if (c.run == 1) {
      ASSERT_NE(layer, nullptr);
      EXPECT_EQ(layer->AsEntity()->GetCount(), 300);
      // The register is asked for anew because the one from before the read is gone. Record 300 is
      // the layer's element 299, filed under B for points and P for areas.
      EXPECT_EQ(r->GetRegister()->GetElement(c.type == 1 ? 'B' : 'P', 300), layer->AsEntity()->GetElement(299));
      EXPECT_EQ(r->Error, 0);
      EXPECT_EQ(BoxTexts(), "");
    } else {
      EXPECT_EQ(layer, nullptr);
      // The later case is told twice over: Error is set for the caller and the text is shown to
      // the user, while no half-filled layer comes back.
      EXPECT_EQ(r->Error, 1);
      EXPECT_NE(BoxTexts().find("registr zdroje byl během čtení uvolněn; vrstva se nenačetla"), std::string::npos)
          << BoxTexts();
    }
    services.pump.RunAsOutermostLoop();
    EXPECT_EQ(DeferredObjectCount(), 0u);
  }
}

// The owners of the numbers to come are made ahead in runs: the register
// still ends at the highest number filed, and a second read of the file
// files its features beside those of the first.
TEST_F(ShapeReadTest, TheRegisterEndsAtTheHighestNumberFiled) {
  struct Row {
    const char* name;
    int32_t from, to;             // records with one point each
    std::vector<int32_t> empty;   // records among them without a point
    std::vector<int32_t> extra;   // records with a point after them
    int32_t owners;               // the object register's count after a read
  };
  // The count is the highest number filed plus one, for slot 0. Records 1 to 4 with 3 and 4 empty
  // end at 2 and give 3; 258 followed by 3 gives 259; 500001 is not filed, so records 1 and 2
  // still give 3.
  const Row rows[] = {
      {"one to three", 1, 3, {}, {}, 4},
      {"a run and one more", 1, 1025, {}, {}, 1026},
      {"the last records without points", 1, 4, {3, 4}, {}, 3},
      {"past a run, the last ones without points", 1, 1030, {1026, 1027, 1028, 1029, 1030}, {}, 1026},
      {"a number far up, then a low one", 258, 258, {}, {3}, 259},
      {"a number past the register", 1, 2, {}, {500001}, 3},
  };
  int k = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShapeFileBuilder b;
    // Multipoints are used because such a record can be well formed and still hold no point, and
    // so file no feature.
    b.Type = 8;
    auto content = [&](int32_t n) {
      const bool none = std::find(row.empty.begin(), row.empty.end(), n) != row.empty.end();
      return none ? MultiPointContent(8, {}) : MultiPointContent(8, {{double(n), 1}});
    };
    for (int32_t n = row.from; n <= row.to; ++n) b.Records.emplace_back(n, content(n));
    // The extra records come last in the file, so the register meets a low number after a high
    // one, or one past its range at the very end.
    for (int32_t n : row.extra) b.Records.emplace_back(n, content(n));
    const std::string file = b.Write(Dir("owners" + std::to_string(k++)) + "/body");
    for (int read = 1; read <= 2; ++read) {
      SCOPED_TRACE(read);
      TShapeFileImport* r = Reader(file);
      // The first layer stays alive during the second read. Its features are still in their owners
      // then, which the count of the last owner relies on.
      TPointCollection* layer = Keep(r->ReadPoints());
      ASSERT_NE(layer, nullptr);
      TObjectRegister* owners = r->GetRegister()->GetObjectRegister('B');
      ASSERT_NE(owners, nullptr);
      EXPECT_EQ(owners->GetCount(), row.owners);
      TObjectOwner* last = owners->OwnerAt(row.owners - 1);
      ASSERT_NE(last, nullptr);
      // One feature for each read so far: 1 after the first and 2 after the second, with the
      // number of owners unchanged.
      EXPECT_EQ(last->GetCount(), read);
      EXPECT_EQ(last->GetNumber(), row.owners - 1);
    }
  }
}

// ---------------------------------------------------------------------------
// Parts

TEST_F(ShapeReadTest, RingsBecomeHolesOrFurtherAreas) {
  struct Row {
    const char* name;
    std::vector<std::vector<XY>> rings;
    int areas;               // parts of the geometry (1: a plain area)
    std::vector<int> holes;  // holes of each area
    int shortParts;
  };
  // A counter-clockwise ring goes to the single area even when it lies outside it, while a
  // clockwise one starts an area wherever it lies. A part that is too short is dropped and
  // counted, but not when it is the record's first.
  const Row rows[] = {
      {"hole inside", {Square(0, 0, 10, true), Square(2, 2, 2, false)}, 1, {1}, 0},
      {"two holes, one outside and counter-clockwise",
       {Square(0, 0, 10, true), Square(2, 2, 2, false), Square(20, 20, 2, false)}, 1, {2}, 0},
      {"clockwise ring outside: a second area", {Square(0, 0, 10, true), Square(20, 0, 5, true)}, 2, {0, 0}, 0},
      {"clockwise ring inside: an area of its own", {Square(0, 0, 10, true), Square(2, 2, 2, true)}, 2, {0, 0}, 0},
      {"hole of the second area",
       {Square(0, 0, 10, true), Square(20, 0, 5, true), Square(21, 1, 1, false)}, 2, {0, 1}, 0},
      {"three-point part dropped", {Square(0, 0, 10, true), {{1, 1}, {2, 2}, {1, 1}}}, 1, {0}, 1},
      {"small first part kept", {{{0, 0}, {1, 1}, {0, 0}}}, 1, {0}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShapeFileBuilder b;
    b.Add(PolyContent(5, row.rings));
    // The row's index names a folder of its own, so that no row reads files or tables left by
    // another.
    const std::string file = b.Write(Dir(std::string("r") + std::to_string(&row - rows)) + "/plochy");
    // The protocol gathers lines across the rows, so it is emptied before each read for the counts
    // to speak of this row alone.
    main->protocol.clear();
    TAreaCollection* layer = Keep(Reader(file)->ReadAreas());
    if (layer->GetCount() != 1) {
      ADD_FAILURE() << "features: " << layer->GetCount();
      continue;
    }
    TGeometry* g = Feature(layer, 0)->GetGeometry();
    const std::vector<TAreaElement*> areas = AreaParts(g);
    EXPECT_EQ(int(areas.size()), row.areas);
    // A record that comes down to one area gets a plain area as its geometry; the multi-area is
    // kept for two and more.
    EXPECT_EQ(g->Is<TMultiAreaElement>(), row.areas > 1);
    for (size_t i = 0; i < areas.size() && i < row.holes.size(); ++i) EXPECT_EQ(HoleCount(areas[i]), row.holes[i]) << i;
    EXPECT_EQ(ProtocolCount("vynecháno 1 částí"), row.shortParts) << Protocol();
  }
}

// The rings of one record in any order: clockwise rings are areas, the
// others holes of the smallest area holding them. The areas are those GDAL
// gives for the same records (ogrinfo, ST_Area), worked out here by hand.
TEST_F(ShapeReadTest, RingsAreTakenByOrientationInAnyOrder) {
  // The sizes are 100 x 100 = 10000, 60 x 60 = 3600, 40 x 40 = 1600 and 10 x 10 = 100. Each ring
  // lies inside the one before it, with the direction alternating.
  const auto land = Square(0, 0, 100, true), lake = Square(20, 20, 60, false), island = Square(30, 30, 40, true),
             pond = Square(40, 40, 10, false);
  struct Row {
    const char* name;
    std::vector<std::vector<XY>> rings;
    int areas;
    double m2;
  };
  // For the island in a lake, land less lake is 6400 and the island adds 1600, so the sum is 8000
  // in two areas. The pond comes off the island, the smallest area around it. With two areas
  // present, a counter-clockwise ring that lies in neither becomes an area of its own: 100 + 100 +
  // 4.
  const Row rows[] = {
      {"island in a lake", {land, lake, island}, 2, 10000 - 3600 + 1600},
      {"the lake before its land", {lake, land}, 1, 10000 - 3600},
      {"the island first", {island, lake, land}, 2, 10000 - 3600 + 1600},
      {"a pond on the island is the island's", {land, lake, island, pond}, 2, 10000 - 3600 + 1600 - 100},
      {"the pond first", {pond, island, land, lake}, 2, 10000 - 3600 + 1600 - 100},
      {"a hole in no area of two is an area", {Square(0, 0, 10, true), Square(20, 0, 10, true), Square(50, 50, 2, false)},
       3, 100 + 100 + 4},
      {"a counter-clockwise ring alone", {Square(0, 0, 10, false)}, 1, 100},
      {"two counter-clockwise rings", {Square(0, 0, 10, false), Square(20, 0, 10, false)}, 2, 200},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShapeFileBuilder b;
    b.Add(PolyContent(5, row.rings));
    const std::string file = b.Write(Dir(std::string("o") + std::to_string(&row - rows)) + "/plochy");
    TAreaCollection* layer = Keep(Reader(file)->ReadAreas());
    ASSERT_EQ(layer->GetCount(), 1);
    const std::vector<TAreaElement*> areas = AreaParts(Feature(layer, 0)->GetGeometry());
    EXPECT_EQ(int(areas.size()), row.areas);
    double m2 = 0;
    // The sign of an area follows its direction, so the sizes are added without it. A hole is
    // already taken off the area that holds it.
    for (TAreaElement* a : areas) m2 += std::fabs(a->GetArea());
    EXPECT_DOUBLE_EQ(m2, row.m2);
  }
}

// A record of many disjoint squares: each is an area of its own, and finding
// that no earlier square holds it must not cost a look at every earlier one.
TEST_F(ShapeReadTest, ManyRingsFindTheirHoldersThroughBoxes) {
  // Two sizes show how the work grows: 100 squares, then 400.
  for (int side : {10, 20}) {
    SCOPED_TRACE(side);
    const int k = side * side;
    std::vector<std::vector<XY>> rings;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) rings.push_back(Square(3 * x, 3 * y, 2, true));
    // The small ring lies in the square of column 4 and row 7, at 12.5 and 21.5 inside the one
    // that starts at 12 and 21. Squares were added row by row, so its index is 7 * side + 4: 74,
    // then 144.
    rings.push_back(Square(3 * 4 + 0.5, 3 * 7 + 0.5, 1, false));  // a hole of one of them
    ShapeFileBuilder b;
    b.Add(PolyContent(5, rings));
    TShapeFileImport* r = Reader(b.Write(Dir("many" + std::to_string(side)) + "/plochy"));
    TAreaCollection* layer = Keep(r->ReadAreas());
    ASSERT_EQ(layer->GetCount(), 1);
    auto* multi = Feature(layer, 0)->GetGeometry()->As<TMultiAreaElement>();
    ASSERT_NE(multi, nullptr);
    ASSERT_EQ(multi->GetCount(), k);
    for (int i = 0; i < k; ++i) EXPECT_EQ(HoleCount(multi->GetElement(i)->As<TAreaElement>()), i == 7 * side + 4 ? 1 : 0) << i;
    // A few tries a ring, however many rings came before it.
    EXPECT_LE(r->HolderTests(), uint64_t(10 * k));
  }
}

TEST_F(ShapeReadTest, LinePartsAndTheirRules) {
  struct Row {
    const char* name;
    std::vector<std::vector<XY>> parts;
    int members;  // 0: a plain line
    int vertices;
    int shortParts;
    std::array<double, 4> box;  // the record's: minimum X, Y, maximum X, Y
  };
  // A record of several parts stays a multi-line with the record's box even
  // when only its first part is kept.
  const Row rows[] = {
      {"one part", {{{0, 0}, {1, 1}, {2, 0}}}, 0, 3, 0, {0, 0, 2, 1}},
      {"two long parts", {{{0, 0}, {1, 1}, {2, 0}, {3, 3}}, {{5, 5}, {6, 6}, {7, 5}, {8, 8}, {9, 9}}}, 2, 9, 0,
       {0, 0, 9, 9}},
      {"two-point second part kept", {{{0, 0}, {1, 1}}, {{5, 5}, {6, 6}}}, 2, 4, 0, {0, 0, 6, 6}},
      {"parts of three, two and three points", {{{0, 0}, {1, 1}, {2, 0}}, {{5, 5}, {6, 6}}, {{7, 7}, {8, 8}, {9, 7}}},
       3, 8, 0, {0, 0, 9, 8}},
      {"one-point later part refused", {{{0, 0}, {1, 1}, {2, 0}}, {{5, 5}}, {{7, 7}, {8, 8}}}, 2, 5, 1, {0, 0, 8, 8}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShapeFileBuilder b;
    b.Type = 3;
    b.Add(PolyContent(3, row.parts));
    main->protocol.clear();
    TPolyLineCollection* layer =
        Keep(Reader(b.Write(Dir(std::string("l") + std::to_string(&row - rows)) + "/cary"))->ReadLines());
    if (layer->GetCount() != 1) {
      ADD_FAILURE() << "features: " << layer->GetCount();
      continue;
    }
    TGeometry* g = Feature(layer, 0)->GetGeometry();
    auto* multi = g->As<TMultiPolyLineElement>();
    // A plain line counts as 0 members, which keeps it apart from a multi-line that holds a single
    // one.
    EXPECT_EQ(multi ? multi->GetCount() : 0, row.members);
    int vertices = 0;
    if (multi) {
      for (TElement* m : multi->Children())
        if (auto* l = m ? m->As<TPolyLineElement>() : nullptr) vertices += l->GetCoordsCount();
    } else {
      vertices = g->As<TPolyElement>()->GetCoordsCount();
    }
    EXPECT_EQ(vertices, row.vertices);
    // Each kept part's vertices in the file's order, as a line given them
    // one by one holds them.
    std::vector<TPolyLineElement*> lines;
    if (multi) {
      for (TElement* m : multi->Children())
        if (auto* l = m ? m->As<TPolyLineElement>() : nullptr) lines.push_back(l);
    } else if (auto* l = g->As<TPolyLineElement>()) {
      lines.push_back(l);
    }
    size_t kept = 0;
    for (size_t p = 0; p < row.parts.size(); ++p) {
      // The same rule as the reader's: a part after the first needs two points, while the first is
      // taken as it is.
      if (p > 0 && row.parts[p].size() < 2) continue;
      ASSERT_LT(kept, lines.size());
      // The expected line is built through AddXY, so the comparison also covers the stored points
      // as the geometry itself would hold them.
      Owned<TPolyLineElement> oneByOne(new TPolyLineElement());
      for (const XY& v : row.parts[p]) oneByOne->AddXY(v.first, v.second);
      const std::span<const TPointRec> got = lines[kept]->Points(), want = oneByOne->Points();
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].X, want[i].X);
        EXPECT_EQ(got[i].Y, want[i].Y);
      }
      ++kept;
    }
    // Catches lines in the result that no part of the file accounts for.
    EXPECT_EQ(kept, lines.size());
    EXPECT_EQ(ProtocolCount("vynecháno 1 částí"), row.shortParts) << Protocol();
    // The box comes out the same for the feature and for the layer, as the layer holds this one
    // feature.
    EXPECT_EQ((std::array<double, 4>{g->GetMinX(), g->GetMinY(), g->GetMaxX(), g->GetMaxY()}), row.box);
    EXPECT_EQ((std::array<double, 4>{layer->GetMinX(), layer->GetMinY(), layer->GetMaxX(), layer->GetMaxY()}),
              row.box);
  }
}

// Each layer's box is that of its features, as the file's header gives it
// for the files other tools made: drawing and "all in view" go by it.
TEST_F(ShapeReadTest, ALayersBoxIsThatOfItsFeatures) {
  const std::string shared = SharedShapeFolder();
  if (shared.empty()) GTEST_SKIP() << "shared test files missing";
  ShapeFileBuilder lines;
  lines.Type = 3;
  // The first line spans -5 to 1 and 2 to 7, the second 10 to 12 and -3 to 4, so the box around
  // both is -5, -3, 12, 7. Neither line alone reaches all four sides.
  lines.Add(PolyContent(3, {{{-5, 2}, {1, 7}}}));
  lines.Add(PolyContent(3, {{{10, -3}, {12, 4}}}));
  const std::string lineFile = lines.Write(Dir("box") + "/cary");
  struct Row {
    const char* name;
    std::string file;
    char kind;  // A areas, L lines, P points
    bool asBlock;
    int count;
    std::array<double, 4> box;
  };
  const Row rows[] = {
      // ogrinfo: Extent (478315.531250, 4762880.500000) - (481645.312500, 4765610.500000)
      {"real polygons", shared + "/poly.shp", 'A', false, 10, {478315.53125, 4762880.5, 481645.3125, 4765610.5}},
      {"real polygons as block areas", shared + "/poly.shp", 'A', true, 10,
       {478315.53125, 4762880.5, 481645.3125, 4765610.5}},
      // ogrinfo: Extent (-20.000000, -10.000000) - (30.000000, 10.000000)
      {"real points", shared + "/encoding_88592.shp", 'P', false, 18, {-20, -10, 30, 10}},
      {"lines", lineFile, 'L', false, 2, {-5, -3, 12, 7}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!std::filesystem::exists(row.file)) {
      ADD_FAILURE() << "missing: " << row.file;
      continue;
    }
    // Set in each row, on or off, since the option lasts from one read to the next.
    ShapefileOptions().AsMavel = row.asBlock;
    TShapeFileImport* r = Reader(row.file);
    // Naming the common base class for Keep gives the three branches one type, which the
    // conditional expression needs.
    TGeometryElementCollection* layer = row.kind == 'A'   ? Keep<TGeometryElementCollection>(r->ReadAreas())
                                        : row.kind == 'L' ? Keep<TGeometryElementCollection>(r->ReadLines())
                                                          : Keep<TGeometryElementCollection>(r->ReadPoints());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetCount(), row.count);
    // Compared exactly: the box is made of coordinates taken from the file and not of computed
    // values.
    EXPECT_EQ((std::array<double, 4>{layer->GetMinX(), layer->GetMinY(), layer->GetMaxX(), layer->GetMaxY()}),
              row.box);
  }
}

// Lines read from a shapefile make areas: two squares side by side, drawn
// as three lines meeting at two nodes.
TEST_F(ShapeReadTest, AreasAreBuiltFromTheLinesOfAShapefile) {
  ShapeFileBuilder b;
  b.Type = 3;
  // An open U to the left, one to the right and the side they share. All three lines end at the
  // corners 10, 0 and 10, 10, and no line closes an area alone.
  b.Add(PolyContent(3, {{{10, 0}, {0, 0}, {0, 10}, {10, 10}}}));
  b.Add(PolyContent(3, {{{10, 10}, {20, 10}, {20, 0}, {10, 0}}}));
  b.Add(PolyContent(3, {{{10, 0}, {10, 10}}}));
  TPolyLineCollection* layer = Keep(Reader(b.Write(Dir("faces") + "/hranice"))->ReadLines());
  ASSERT_EQ(layer->GetCount(), 3);
  Owned<TCreateAreasFromLinesTool> tool(new TCreateAreasFromLinesTool());
  tool->SetInput(layer);
  tool->DoIt();
  // The tool's output is taken after the messages have been delivered, not straight after DoIt.
  Deliver();
  auto* areas = tool->GetOutput() ? tool->GetOutput()->As<TAreaString>() : nullptr;
  ASSERT_NE(areas, nullptr);
  std::vector<double> sizes;
  for (TElement* e : areas->Children())
    if (auto* a = e ? e->As<TAreaElement>() : nullptr) sizes.push_back(std::fabs(a->GetArea()));
  // Two faces of 10 x 10. The unbounded outside must not appear as a third.
  EXPECT_EQ(sizes, (std::vector<double>{100, 100}));
  // The output is not owned by the tool's holder here, so the test frees it.
  areas->Free();
}

// What the areas tool answers, in an order that does not depend on the
// order of the faces: each area's size, label point, holes and vertices.
struct FaceSummary {
  double size;
  double labelX, labelY;
  int holes;
  int vertices;
  bool operator<(const FaceSummary& o) const {
    return std::tie(labelX, labelY, size) < std::tie(o.labelX, o.labelY, o.size);
  }
  bool operator==(const FaceSummary& o) const {
    return size == o.size && labelX == o.labelX && labelY == o.labelY && holes == o.holes && vertices == o.vertices;
  }
};

// Lets a failed comparison print the faces in readable form.
std::ostream& operator<<(std::ostream& os, const FaceSummary& f) {
  return os << "{" << f.size << " at " << f.labelX << " ; " << f.labelY << ", " << f.holes << " holes, "
            << f.vertices << " vertices}";
}

// Runs the areas tool on the input and gives its faces in sorted order; no output gives an empty
// list. The delivery is passed in because it belongs to the fixture, which a free function cannot
// reach. The tool's output is freed on return, so the summaries hold plain values.
std::vector<FaceSummary> AreasOf(TElement* input, const std::function<void()>& deliver) {
  Owned<TCreateAreasFromLinesTool> tool(new TCreateAreasFromLinesTool());
  tool->SetInput(input);
  tool->DoIt();
  deliver();
  std::vector<FaceSummary> faces;
  Owned<TElement> out(tool->GetOutput());
  auto* areas = out ? out->As<TAreaString>() : nullptr;
  if (!areas) return faces;
  for (TElement* e : areas->Children())
    if (auto* a = e ? e->As<TAreaElement>() : nullptr) {
      THolesEntity* holes = a->GetHoles();
      // The size is taken without its sign, so the direction in which a face was traced does not
      // count as a difference.
      faces.push_back({std::fabs(a->GetArea()), a->GetAbsRefX(), a->GetAbsRefY(), holes ? holes->GetCount() : 0,
                       a->GetCoordsCount()});
    }
  std::sort(faces.begin(), faces.end());
  return faces;
}

// Areas built from lines that came out of a shapefile through the model
// builder (a model script naming the file, as a user's project does) are
// the areas built from the same lines made in code: same sizes, label
// points, holes and vertices. Once the layer the builder made had no box,
// and nothing was built.
TEST_F(ShapeReadTest, AreasFromLinesReadThroughTheModelBuilderAreThoseOfTheLinesMadeInCode) {
  using Lines = std::vector<std::vector<XY>>;
  // n x n stands with wavy boundaries meeting exactly at the corners.
  auto grid = [](int n) {
    Lines lines;
    // A corner's place depends on i and j alone. Boundaries that meet there compute the same
    // doubles, which is what makes them meet exactly.
    auto corner = [](int i, int j) {
      return XY{-750000 + i * 100 + 20 * std::sin(i * 1.3 + j * 0.7), -1050000 + j * 100 + 20 * std::cos(i * 0.9 - j * 1.1)};
    };
    auto boundary = [&](int i1, int j1, int i2, int j2) {
      const XY a = corner(i1, j1), b = corner(i2, j2);
      std::vector<XY> v{a};
      for (int k = 1; k <= 4; ++k) {
        // Moves the four inner vertices sideways by up to 6, at right angles to the straight line
        // between the corners. The two ends stay untouched, and the phase differs from one
        // boundary to the next.
        const double t = k / 5.0, off = 6 * std::sin(t * 6.28318 + i1 * 0.37 + j1 * 0.53);
        const double dx = b.first - a.first, dy = b.second - a.second, len = std::hypot(dx, dy);
        v.push_back({a.first + dx * t - dy / len * off, a.second + dy * t + dx / len * off});
      }
      v.push_back(b);
      lines.push_back(v);
    };
    // For n = 3 this makes 4 x 3 boundaries in one direction and as many in the other: 24 lines
    // around 9 stands.
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i < n; ++i) boundary(i, j, i + 1, j);
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j < n; ++j) boundary(i, j, i, j + 1);
    return lines;
  };
  Lines island = grid(2);
  // A closed island in the first stand and a line crossing the second one,
  // which the cleaning divides.
  island.push_back({{-749960, -1049960}, {-749940, -1049960}, {-749940, -1049940}, {-749960, -1049940}, {-749960, -1049960}});
  island.push_back({{-749905, -1049950}, {-749770, -1049950}});
  struct Row {
    const char* name;
    Lines lines;
    size_t areas;
  };
  // In the second row the 2 x 2 grid gives four stands, the closed line one more, and the crossing
  // line cuts a stand in two: 4 + 1 + 1 = 6.
  const Row rows[] = {
      {"a grid of 3 x 3 stands", grid(3), 9},
      {"stands with an island and a crossing line", island, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShapeFileBuilder b;
    b.Type = 3;
    // Each line becomes a record with a single part, so the layer gets plain lines and not
    // multi-lines.
    for (const auto& l : row.lines) b.Add(PolyContent(3, {l}));
    const std::string shp = b.Write(Dir(std::string("model-") + std::to_string(&row - rows)) + "/hranice");

    Owned<TModelScriptCreator> script(new TModelScriptCreator());
    // The script names the layer's kind and file. Its output is the builder's input, and the model
    // the builder makes goes into the tool as a whole, with the line layer inside it.
    script->SetNextLayer("LIN=" + shp);
    script->DoIt();
    // The holder keeps the script's output alive while the builder works from it.
    Owned<TElement> scriptOut(script->GetOutput());
    ASSERT_NE(scriptOut.get(), nullptr);
    Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
    builder->SetInput(scriptOut.get());
    builder->DoIt();
    Owned<TElement> model(builder->GetOutput());
    ASSERT_NE(model.get(), nullptr);
    const std::vector<FaceSummary> read = AreasOf(model.get(), [&] { Deliver(); });

    Owned<TPolyLineString> made(new TPolyLineString());
    for (const auto& l : row.lines) {
      auto* line = new TPolyLineElement();
      for (const auto& [x, y] : l) line->AddXY(x, y);
      // Lines made in code get their bounds by this call, after the last vertex is in.
      line->RecalculateBoundsFromCoords();
      made->AddElement(line);
    }
    const std::vector<FaceSummary> built = AreasOf(made.get(), [&] { Deliver(); });

    // Counted apart from the comparison below, which two empty lists would pass.
    EXPECT_EQ(built.size(), row.areas);
    EXPECT_EQ(read, built);
  }
}

TEST_F(ShapeReadTest, EveryPointOfALongRecordIsReadAndTheNextRecordToo) {
  std::vector<XY> ring;
  for (int i = 0; i < 40000; ++i) {
    // The negative angle makes the ring clockwise, an outer ring. With the first point repeated at
    // the end it has 40001 vertices.
    const double a = -2 * M_PI * i / 40000;
    ring.emplace_back(100 * std::cos(a), 100 * std::sin(a));
  }
  ring.push_back(ring.front());
  ShapeFileBuilder b;
  b.Add(PolyContent(5, {ring}));
  b.Add(PolyContent(5, {Square(500, 500, 1, true)}));
  TAreaCollection* layer = Keep(Reader(b.Write(Dir("long") + "/dlouha"))->ReadAreas());
  ASSERT_EQ(layer->GetCount(), 2);
  EXPECT_EQ(VertexCount(Feature(layer, 0)), 40001);
  // The small record after the long one shows that the reader goes on at the right byte once the
  // long one is done.
  EXPECT_EQ(Feature(layer, 1)->RecNo, 2);
  EXPECT_EQ(VertexCount(Feature(layer, 1)), 5);
  EXPECT_EQ(Feature(layer, 1)->GetGeometry()->As<TPolyElement>()->GetCoordX(0), 500);
}

// The reader goes through the file a window at a time: records that
// straddle the window's edges, and one larger than the window, read as the
// record parser reads them from the whole file's bytes.
TEST_F(ShapeReadTest, AFileLargerThanTheReadWindowReadsAsItsWholeBytesParse) {
  ShapeFileBuilder b;
  b.Type = 3;
  for (int i = 0; i < 900; ++i) {
    // Sizes run from 2 to 601 points in a mixed order, so record edges fall at irregular places.
    // Record 400 alone has 70000 points of 16 bytes, over a million bytes.
    const int n = i == 400 ? 70000 : 2 + (i * 37) % 600;
    std::vector<XY> line;
    // Steps of a quarter and a half are exact in binary, and the record's index is part of both
    // coordinates, so a vertex taken from the wrong record shows.
    for (int k = 0; k < n; ++k) line.emplace_back(1000.0 * i + k * 0.25, -0.5 * k - i);
    b.Add(PolyContent(3, {line}));
  }
  // Guards the test itself: should the record sizes above be lowered, the file might no longer be
  // longer than the window.
  ASSERT_GT(b.Shp().size(), size_t(3) << 20);
  TPolyLineCollection* layer = Keep(Reader(b.Write(Dir("window") + "/okno"))->ReadLines());
  ASSERT_EQ(layer->GetCount(), int(b.Records.size()));
  for (size_t i = 0; i < b.Records.size(); ++i) {
    const std::string& content = b.Records[i].second;
    ShapeRecordView rec;
    std::string reason;
    // The expected values come from parsing the record's bytes in memory, where no window is
    // involved. The checks are fatal, so one misplaced record does not bring thousands of
    // failures.
    ASSERT_TRUE(ParseShapeContent({reinterpret_cast<const uint8_t*>(content.data()), content.size()}, rec, reason));
    const TSHPFileElement* f = Feature(layer, int(i));
    ASSERT_EQ(f->RecNo, b.Records[i].first);
    const auto* g = f->GetGeometry()->As<TPolyElement>();
    ASSERT_EQ(size_t(g->GetCoordsCount()), rec.PointCount()) << i;
    for (size_t k = 0; k < rec.PointCount(); ++k) {
      ASSERT_EQ(g->GetCoordX(int(k)), rec.X(k)) << i << " " << k;
      ASSERT_EQ(g->GetCoordY(int(k)), rec.Y(k)) << i << " " << k;
    }
  }
}

TEST_F(ShapeReadTest, SkippedTypesAreCountedInTheProtocol) {
  ShapeFileBuilder b;
  b.Add(PolyContent(5, {Square(0, 0, 1, true)}));
  b.Add(PointContent(1, 1, 1));
  b.Add(PointContent(1, 2, 2));
  b.Add(LittleWord(31) + std::string(40, '\0'));
  TAreaCollection* layer = Keep(Reader(b.Write(Dir("mix") + "/mix"))->ReadAreas());
  EXPECT_EQ(layer->GetCount(), 1);
  // The protocol gets one line for each skipped type with its count, not one for each record: two
  // points and one record of type 31 make two lines.
  EXPECT_EQ(ProtocolCount("přeskočeno 2 záznamů typu 1"), 1) << Protocol();
  EXPECT_EQ(ProtocolCount("přeskočeno 1 záznamů typu 31"), 1) << Protocol();
  // A polygon file read for lines: an empty layer named with the file.
  TPolyLineCollection* lines = Keep(Reader(b.Write(Dir("mix2") + "/mix"))->ReadLines());
  EXPECT_EQ(lines->GetCount(), 0);
  EXPECT_EQ(lines->GetName(), Dir("mix2") + "/mix.shp");
}

// ---------------------------------------------------------------------------
// Damaged files

TEST_F(ShapeReadTest, DamagedFilesNeverCrashTheReader) {
  const std::string good1 = PolyContent(5, {Square(0, 0, 1, true)});
  const std::string good3 = PolyContent(5, {Square(5, 5, 1, true)});
  // Puts false counts in a good record: bytes 36 to 39 hold the number of parts and 40 to 43 the
  // number of points. The points themselves stay as they were.
  auto setParts = [&](int32_t parts, int32_t points) {
    std::string c = good1;
    c.replace(36, 4, LittleWord(parts));
    c.replace(40, 4, LittleWord(points));
    return c;
  };
  // Byte 44 is where the first part's start stands, which is 0 in a sound record.
  auto setPart0 = [&](int32_t start) {
    std::string c = good1;
    c.replace(44, 4, LittleWord(start));
    return c;
  };
  std::string noParts = setParts(0, 5);
  noParts.erase(44, 4);  // no part starts: the points follow the counts
  std::string noPoints = setParts(0, 0);
  std::string twoParts = PolyContent(5, {Square(0, 0, 4, true), Square(1, 1, 1, false)});
  // The second part's start is at byte 48 and was 5. A value of -1 lies before the first part's 0,
  // and 99 lies past the ten points.
  std::string decreasing = twoParts;
  decreasing.replace(48, 4, LittleWord(-1));
  std::string pastEnd = twoParts;
  pastEnd.replace(48, 4, LittleWord(99));

  struct Row {
    const char* name;
    std::string record2;  // the middle record's content
    int features;         // polygons read of the three records
    const char* report;   // in the protocol, empty: none
  };
  // The damaged record stands between two good ones, so a count of 2 means that it was left out
  // and the reading went on to the third. With no parts but five points left, the points still
  // make a ring and the count is 3.
  const Row rows[] = {
      {"negative part count", setParts(-1, 5), 2, "záznam 2"},
      {"point count past the record", setParts(1, 5000), 2, "záznam 2"},
      {"huge counts", setParts(0x7fffffff, 0x7fffffff), 2, "záznam 2"},
      {"first part not at 0", setPart0(3), 2, "záznam 2"},
      {"part start decreasing", decreasing, 2, "záznam 2"},
      {"part start past the points", pastEnd, 2, "záznam 2"},
      {"head cut short", good1.substr(0, 20), 2, "záznam 2"},
      {"no parts: the points as one ring", noParts, 3, ""},
      {"no parts and no points: passed over", noPoints, 2, "bez bodů"},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShapeFileBuilder b;
    b.Add(good1);
    b.Add(row.record2);
    b.Add(good3);
    const std::string file = b.Write(Dir("d" + std::to_string(n++)) + "/vadny");
    main->protocol.clear();
    TAreaCollection* layer = Keep(Reader(file)->ReadAreas());
    if (!layer) {
      ADD_FAILURE() << "no layer";
      continue;
    }
    EXPECT_EQ(layer->GetCount(), row.features);
    if (*row.report) {
      // One line must carry the record's report and one the file's name. A second would mean that
      // the same damage was told twice.
      EXPECT_EQ(ProtocolCount(row.report), 1) << Protocol();
      EXPECT_EQ(ProtocolCount("vadny.shp"), 1) << Protocol();
    }
  }
}

// A coordinate that is no finite number is refused with its record: the
// other records are read, the file and the record named.
TEST_F(ShapeReadTest, NonFiniteCoordinatesAreRefusedWithTheirRecord) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  std::string nanBox = PolyContent(3, {{{0, 0}, {1, 1}}});
  // Bytes 4 to 11 hold the box's minimum X. They are patched by hand because the fixture's box
  // leaves out coordinates that are not numbers.
  nanBox.replace(4, 8, LittleDouble(nan));
  struct Row {
    const char* name;
    int32_t type;  // of the file: 1 points, 3 lines, 5 areas
    std::string good, bad;
  };
  // In the first row the box in the record is finite and just a vertex is not, so checking the box
  // alone would miss it. The nanBox row is the reverse, with good vertices under a bad box.
  const Row rows[] = {
      {"area vertex X not a number", 5, PolyContent(5, {Square(0, 0, 1, true)}),
       PolyContent(5, {{{0, 0}, {0, 1}, {nan, 1}, {1, 0}, {0, 0}}})},
      {"line vertex Y infinite", 3, PolyContent(3, {{{0, 0}, {1, 1}}}), PolyContent(3, {{{0, 0}, {1, inf}}})},
      {"line box not a number", 3, PolyContent(3, {{{0, 0}, {1, 1}}}), nanBox},
      {"point X minus infinity", 1, PointContent(1, 1, 2), PointContent(1, -inf, 2)},
      {"multipoint Y not a number", 1, PointContent(1, 1, 2), MultiPointContent(8, {{1, 1}, {2, nan}})},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShapeFileBuilder b;
    b.Type = row.type;
    b.Add(row.good);
    b.Add(row.bad);
    b.Add(row.good);
    const std::string file = b.Write(Dir("nf" + std::to_string(n++)) + "/nekonecne");
    main->protocol.clear();
    TShapeFileImport* reader = Reader(file);
    TGeometryElementCollection* layer = row.type == 5   ? Keep(reader->ReadAreas())
                                        : row.type == 3 ? static_cast<TGeometryElementCollection*>(Keep(reader->ReadLines()))
                                                        : Keep(reader->ReadPoints());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetCount(), 2);
    EXPECT_EQ(ProtocolCount("nekonecne.shp: záznam 2"), 1) << Protocol();
    EXPECT_EQ(ProtocolCount("konečnými čísly"), 1) << Protocol();
    // A single such value taken into the layer would spoil the box that drawing goes by.
    EXPECT_TRUE(std::isfinite(layer->GetMinX()) && std::isfinite(layer->GetMinY()) &&
                std::isfinite(layer->GetMaxX()) && std::isfinite(layer->GetMaxY()));
  }
}

TEST_F(ShapeReadTest, CutOrLyingFilesKeepWhatCameBefore) {
  ShapeFileBuilder b;
  b.Add(PolyContent(5, {Square(0, 0, 1, true)}));
  b.Add(PolyContent(5, {Square(5, 5, 1, true)}));
  const std::string whole = b.Shp();
  // With one square of 128 bytes before it, the second record starts at 100 + 8 + 128 = 236. Its
  // length stands four bytes further on, after the number.
  const size_t rec2 = 100 + 8 + b.Records[0].second.size();  // the second record's header
  std::string lengthPast = whole;  // record 2 claims more than the file holds
  lengthPast.replace(rec2 + 4, 4, BigWord(10000));
  std::string lengthNegative = whole;
  lengthNegative.replace(rec2 + 4, 4, BigWord(-6));
  std::string headerLies = whole;  // the header promises twice the bytes
  // The header counts 16-bit words, so writing the byte count there promises a file twice as long
  // as it is.
  headerLies.replace(24, 4, BigWord(int32_t(whole.size())));
  struct Row {
    const char* name;
    std::string bytes;
    int features;  // -1: no layer at all
    std::string report;
  };
  // What stands before the damage is kept in each case. A bare 100-byte header still gives a
  // layer, an empty one, while a shorter file gives none, which is written as -1.
  const Row rows[] = {
      {"whole", whole, 2, ""},
      {"cut inside record 2", whole.substr(0, whole.size() - 10), 1, "záznam 2"},
      {"cut inside a record header", whole.substr(0, rec2 + 5), 1, "uprostřed hlavičky"},
      {"record length past the end", lengthPast, 1, "záznam 2"},
      {"negative record length", lengthNegative, 1, "záznam 2"},
      {"header promises more", headerLies, 2, "je useknutý"},
      {"cut between records 1 and 2", whole.substr(0, rec2), 1, "soubor končí na pozici " + std::to_string(rec2)},
      {"header only", whole.substr(0, 100), 0, ""},
      {"no header", whole.substr(0, 60), -1, ""},
      {"empty file", std::string(), -1, ""},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = Dir("c" + std::to_string(n++)) + "/rez.shp";
    ReplaceFileContents(file, row.bytes);
    main->protocol.clear();
    TAreaCollection* layer = Keep(Reader(file)->ReadAreas());
    EXPECT_EQ(layer ? int(layer->GetCount()) : -1, row.features);
    if (!row.report.empty()) {
      EXPECT_EQ(ProtocolCount(row.report), 1) << Protocol();
    }
    EXPECT_EQ(ProtocolCount("XXXX"), 0);
  }
  // A missing file gives null as well, without an exception.
  EXPECT_EQ(Reader(Dir("none") + "/missing.shp")->ReadAreas(), nullptr);
}

// A .dbf cut anywhere would give every feature empty values: the layer is
// not read, Error is set and the table is named with the place where it
// ends. A table without its end mark is whole, and a missing one leaves the
// features without values, as the format allows.
TEST_F(ShapeReadTest, ACutTableRefusesTheLayerAndSaysWhere) {
  ShapeFileBuilder b;
  b.Type = 1;
  for (int i = 1; i <= 3; ++i) b.Add(PointContent(1, i, i));
  const std::string base = Dir("cuttable") + "/body";
  b.Write(base);
  WriteDbf(base + ".dbf", {{"CISLO", 'N', 6, 0}, {"NAZEV", 'C', 10, 0}}, {{"1", "Buk"}, {"2", "Smrk"}, {"3", "Jedle"}});
  std::string whole;
  ASSERT_TRUE(ReadFileBytes(base + ".dbf", whole));
  // The last byte is the end mark, which the limit in the loop below relies on.
  ASSERT_EQ(whole.back(), '\x1A');
  // Tries each length from an empty file to the whole one, so a cut in the header, in the column
  // descriptions and inside a row is met in turn.
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    ReplaceFileContents(base + ".dbf", whole.substr(0, cut));
    main->protocol.clear();
    TShapeFileImport* r = Reader(base + ".shp");
    TPointCollection* layer = Keep(r->ReadPoints());
    // Two lengths count as whole: the full file and the one that lacks just its last byte, the end
    // mark. Shorter ones must refuse the layer.
    if (cut + 1 < whole.size()) {
      EXPECT_EQ(layer, nullptr);
      EXPECT_EQ(r->Error, 1);
      EXPECT_EQ(ProtocolCount("body.dbf je poškozená"), 1) << Protocol();
      // Under 33 bytes the table is reported as having no header, from there on as cut short.
      EXPECT_EQ(ProtocolCount(cut < 33 ? "chybí hlavička" : "je useknutý"), 1) << Protocol();
      continue;
    }
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->GetCount(), 3);
    EXPECT_EQ(r->Error, 0);
    EXPECT_EQ(Feature(layer, 1)->GetPropertyText("NAZEV"), "Smrk");
  }
  // A new folder gets the .shp and .shx but no .dbf.
  TShapeFileImport* r = Reader(b.Write(Dir("notable") + "/body"));
  TPointCollection* layer = Keep(r->ReadPoints());
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetCount(), 3);
  EXPECT_EQ(r->Error, 0);
  EXPECT_EQ(Feature(layer, 1)->GetPropertyText("NAZEV"), "");
}

// ---------------------------------------------------------------------------
// Attributes

class ShapeAttributeTest : public ShapeReadTest {
 protected:
  // Six points, a table of five rows: NAZEV = "radek n", POCET = 10 n.
  std::string MakeFile(const std::string& name) {
    ShapeFileBuilder b;
    b.Type = 1;
    // The sixth point has no row in the table, which the tests use for a feature without values.
    for (int i = 1; i <= 6; ++i) b.Add(PointContent(1, i, i));
    const std::string base = Dir(name) + "/body";
    b.Write(base);
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= 5; ++i) rows.push_back({"radek " + std::to_string(i), std::to_string(i * 10)});
    WriteDbf(base + ".dbf", {{"NAZEV", 'C', 20, 0}, {"POCET", 'N', 5, 0}}, rows);
    return base + ".shp";
  }
};

TEST_F(ShapeAttributeTest, RowsAreAddressedByPhysicalOrder) {
  TPointCollection* layer = Keep(Reader(MakeFile("a"))->ReadPoints());
  ASSERT_EQ(layer->GetCount(), 6);
  struct Row {
    int index;
    const char* name;
    const char* value;
  };
  // Record n takes row n, so the feature at index 4 has record number 5 and answers from the fifth
  // row. The sixth record lies past the last row and a column that is not there has no value; both
  // answer with an empty text.
  const Row rows[] = {{4, "NAZEV", "radek 5"}, {0, "nazev", "radek 1"}, {2, "Pocet", "30"},
                      {5, "NAZEV", ""} /* beyond the last row */, {1, "CHYBI", ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.index) + " " + row.name);
    TSHPFileElement* f = Feature(layer, row.index);
    EXPECT_EQ(f->GetPropertyText(row.name), row.value);
  }
  // The table's columns count as the feature's properties, again in either letter case.
  EXPECT_TRUE(Feature(layer, 0)->HasProperty("nazev"));
  EXPECT_FALSE(Feature(layer, 0)->HasProperty("CHYBI"));
  // Back and forth between rows.
  EXPECT_EQ(Feature(layer, 3)->GetPropertyText("NAZEV"), "radek 4");
  EXPECT_EQ(Feature(layer, 1)->GetPropertyText("NAZEV"), "radek 2");
}

// Features keep asking the table their register opened; the answers stay
// those of opening the table by its file name for every feature, when the
// register is renamed to another file, back again, and after the table was
// closed.
TEST_F(ShapeAttributeTest, TheTableKeptOpenAnswersAsOpeningItByNameEachTime) {
  const std::string a = MakeFile("a");
  // Just a table is written under this name. Renaming the register changes where attributes come
  // from, not the geometry that was read.
  const std::string b = Dir("b") + "/body.shp";
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 6; ++i) rows.push_back({"jiny " + std::to_string(i), std::to_string(i)});
  WriteDbf(Dir("b") + "/body.dbf", {{"NAZEV", 'C', 20, 0}, {"POCET", 'N', 5, 0}}, rows);
  TPointCollection* layer = Keep(Reader(a)->ReadPoints());
  ASSERT_EQ(layer->GetCount(), 6);
  // The slow way: opens the table by the file name the feature gives at that moment, goes to its
  // record and reads the field.
  auto byName = [](TSHPFileElement* f, const char* name) {
    auto* t = f->GetDBFTable() ? f->GetDBFTable()->As<TShapeDBFTable>() : nullptr;
    return t && t->OpenTableAtRecord(f->GetDBFName(), f->RecNo) ? t->GetFieldValue(name) : std::string();
  };
  // The first check names a fixed value, since the two ways could otherwise agree on a wrong
  // table. Index 5 has no row in the first table but has one in the second, so the renaming shows
  // there as well.
  auto same = [&](const char* when, const char* first) {
    SCOPED_TRACE(when);
    EXPECT_EQ(Feature(layer, 0)->GetPropertyText("NAZEV"), first);
    for (int i : {5, 2, 0, 4})
      for (const char* name : {"NAZEV", "pocet", "CHYBI"}) {
        // Asked before byName, which opens the table at the right row and would so help the quick
        // answer along.
        const std::string quick = Feature(layer, i)->GetPropertyText(name);
        EXPECT_EQ(quick, byName(Feature(layer, i), name)) << i << " " << name;
      }
  };
  same("read", "radek 1");
  TBlockRegister* block = Feature(layer, 0)->GetBlockRegister();
  ASSERT_NE(block, nullptr);
  block->SetName(b);
  same("renamed", "jiny 1");
  block->SetName(a);
  same("back", "radek 1");
  // Closes the table behind the feature's back; the next question has to open it again.
  Feature(layer, 0)->GetDBFTable()->Close();
  same("closed", "radek 1");
}

// A shapefile feature finds its register once for an attribute; its
// answers are those of the registered feature's general way, which finds
// the register again for every step: for its own properties, fields, rows
// past the table, numbers outside the register, a closed table and a
// feature taken out of its register.
TEST_F(ShapeAttributeTest, TheFeaturesAnswerIsThatOfTheGeneralWay) {
  ShapeFileBuilder b;
  b.Type = 1;
  for (int i = 1; i <= 6; ++i) b.Add(PointContent(1, i, i));
  // A seventh feature with record number 0 falls outside the register's range. Its own properties
  // still answer, but it has no row.
  b.Records.emplace_back(0, PointContent(1, 7, 7));
  const std::string base = Dir("g") + "/body";
  b.Write(base);
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 5; ++i) rows.push_back({"radek " + std::to_string(i), std::to_string(i * 10)});
  WriteDbf(base + ".dbf", {{"NAZEV", 'C', 20, 0}, {"POCET", 'N', 5, 0}}, rows);
  TPointCollection* layer = Keep(Reader(base + ".shp")->ReadPoints());
  ASSERT_EQ(layer->GetCount(), 7);
  // Compares both ways for each feature and name, and answers how many values were not empty. The
  // callers check that number, because two ways that both gave nothing would agree too.
  auto compare = [&](const char* when) {
    SCOPED_TRACE(when);
    int answered = 0;
    for (int i = 0; i < layer->GetCount(); ++i)
      for (const char* name : {"NAZEV", "pocet", "CHYBI", "Barva", "RecNo"}) {
        TSHPFileElement* f = Feature(layer, i);
        const std::string quick = f->GetPropertyText(name);
        // The qualified name calls the base class's version directly and passes by the shapefile
        // feature's own override.
        EXPECT_EQ(quick, f->TRegisteredGeometryElement::GetPropertyText(name)) << i << " " << name;
        answered += quick.empty() ? 0 : 1;
      }
    return answered;
  };
  // Barva and RecNo of all seven, NAZEV and POCET of the five with rows.
  EXPECT_EQ(compare("read"), 7 * 2 + 5 * 2);
  Feature(layer, 0)->GetDBFTable()->Close();
  EXPECT_EQ(compare("closed"), 7 * 2 + 5 * 2);
  TSHPFileElement* taken = Feature(layer, 2);
  TObjectOwner* owner = taken->GetObjectOwner();
  ASSERT_NE(owner, nullptr);
  // Without an owner the feature has no way to its table: its NAZEV and POCET become empty while
  // Barva and RecNo still answer. The count drops from 14 + 10 = 24 to 14 + 8 = 22.
  owner->SetElementToRemove(taken);
  EXPECT_EQ(taken->GetPropertyText("NAZEV"), "");
  EXPECT_EQ(compare("taken out"), 7 * 2 + 4 * 2);
}

TEST_F(ShapeAttributeTest, RecordZeroAndNumbersPastTheRegisterReadEmpty) {
  ShapeFileBuilder b;
  b.Type = 1;
  // The record numbered 1 comes last in the file. That it gets the table's first row shows that
  // rows go by number and not by place in the file.
  b.Records.emplace_back(0, PointContent(1, 1, 1));
  b.Records.emplace_back(500001, PointContent(1, 2, 2));
  b.Records.emplace_back(1, PointContent(1, 3, 3));
  const std::string base = Dir("z") + "/body";
  b.Write(base);
  WriteDbf(base + ".dbf", {{"NAZEV", 'C', 20, 0}}, {{"prvni"}});
  TPointCollection* layer = Keep(Reader(base + ".shp")->ReadPoints());
  ASSERT_EQ(layer->GetCount(), 3);
  EXPECT_EQ(Feature(layer, 0)->GetPropertyText("NAZEV"), "");
  EXPECT_EQ(Feature(layer, 1)->GetPropertyText("NAZEV"), "");
  EXPECT_EQ(Feature(layer, 2)->GetPropertyText("NAZEV"), "prvni");
}

TEST_F(ShapeAttributeTest, SettingAnAttributeLeavesTheTableAlone) {
  const std::string file = MakeFile("s");
  std::string before;
  ASSERT_TRUE(ReadFileBytes(Dir("s") + "/body.dbf", before));
  TPointCollection* layer = Keep(Reader(file)->ReadPoints());
  TSHPFileElement* f = Feature(layer, 1);
  // NAZEV is a column of the table, so setting it has no effect, while Barva is the feature's own
  // property and is changed. The table's bytes are compared afterwards to show that nothing was
  // written.
  f->SetPropertyText("NAZEV", "jiny");
  f->SetPropertyText("Barva", "4");
  EXPECT_EQ(f->Barva, 4);
  EXPECT_EQ(f->GetPropertyText("NAZEV"), "radek 2");
  std::string after;
  ASSERT_TRUE(ReadFileBytes(Dir("s") + "/body.dbf", after));
  EXPECT_EQ(after, before);
}

TEST_F(ShapeAttributeTest, HandedOverAsBlockElementsTheAttributesStillComeFromTheTable) {
  ShapefileOptions().AsMavel = true;
  TPointCollection* layer = Keep(Reader(MakeFile("m"))->ReadPoints());
  ASSERT_EQ(layer->GetCount(), 6);
  // Index 2 is record 3, whose point lies at 3, 3 and whose row holds radek 3 and 30.
  auto* block = layer->GetElement(2)->As<TMavelPointElement>();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->Barva, 13);
  ASSERT_NE(block->GetGeometry(), nullptr);
  EXPECT_EQ(block->GetGeometry()->GetMinX(), 3);
  EXPECT_EQ(block->GetPropertyText("NAZEV"), "radek 3");
  EXPECT_EQ(block->GetPropertyText("pocet"), "30");
}

}  // namespace
}  // namespace sulka::testing

namespace sulka::testing {
namespace {

// A batch run without a world: the reader's own register answers the
// attributes while the reader lives, and both go away cleanly.
TEST(ShapeReadWithoutWorld, AttributesFromTheReadersOwnRegister) {
  // The services are set up without the fixture, so no object model stands behind the reader.
  ScopedHeadlessServices services;
  const auto dir = std::filesystem::temp_directory_path() / ("sulka-shape-noworld-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ShapeFileBuilder b;
  for (int i = 1; i <= 3; ++i) b.Add(PolyContent(5, {Square(i * 10, 0, 2, true)}));
  const std::string base = (dir / "bez").string();
  b.Write(base);
  DbfTable t;
  t.SetFields({{"CISLO", 'N', 5, 0}});
  for (int i = 1; i <= 3; ++i) t.SetText(t.AppendRecord(), 0, std::to_string(i * 7));
  t.Save(base + ".dbf");
  // Both orders of freeing must work, the layer outliving its reader included. The attribute is
  // asked for before either goes, while the register is there: record 3 has 3 * 7 = 21.
  for (bool layerFirst : {true, false}) {
    SCOPED_TRACE(layerFirst);
    auto* r = new TShapeFileImport();
    r->SetFileName(base + ".shp");
    TAreaCollection* layer = r->ReadAreas();
    ASSERT_EQ(layer->GetCount(), 3);
    EXPECT_EQ(layer->GetElement(2)->GetPropertyText("CISLO"), "21");
    if (layerFirst) {
      layer->Free();
      r->Free();
    } else {
      r->Free();
      layer->Free();
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sulka::testing

namespace sulka::testing {
namespace {

// The condition is set between naming the file and reading it, and is tried on each feature's row
// of the table.
TEST_F(ShapeAttributeTest, TheConditionChoosesFeaturesByTheirRows) {
  struct Row {
    const char* condition;
    int features;
    int errors;  // "Condition processing Error" in the protocol
  };
  // POCET runs from 10 to 50, so 30 is met once and three values are over 20; the sixth point has
  // no row and is not chosen. A condition that cannot be parsed is reported once and chooses
  // nothing out: all six features are read, as with an empty one.
  const Row rows[] = {{"", 6, 0}, {"POCET = 30", 1, 0}, {"POCET > 20", 3, 0}, {"POCET = = (", 6, 1}};
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.condition);
    main->protocol.clear();
    TShapeFileImport* r = Reader(MakeFile("cond" + std::to_string(n++)));
    r->Condition = row.condition;
    TPointCollection* layer = Keep(r->ReadPoints());
    EXPECT_EQ(layer->GetCount(), row.features);
    EXPECT_EQ(ProtocolCount("Condition processing Error"), row.errors) << Protocol();
  }
}

}  // namespace
}  // namespace sulka::testing
