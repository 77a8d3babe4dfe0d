/*
 * Runs the shapefile exporter on small layers built in memory and checks what reaches the disk. A
 * typical test makes geometries with Ring, Line or Point, hangs them on a layer through
 * AddFeature, sets up an exporter and calls DoIt. It then examines the results, either byte by
 * byte at offsets the format fixes, or through DbfTable and TShapeFileImport. Layers, writers and
 * importers go into the fixture's kept_ list, except in the last test, which frees its own to
 * control the order. Failure has two forms: a refused request sets Error to 1 and shows one
 * message box, while a write that breaks off throws.
 */
#include "exchange/shape/shapewriter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/base/codepage.h"
#include "core/base/fileio.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "exchange/block/blockelements.h"
#include "tables/dbase/dbffile.h"
#include "exchange/shape/shapefile.h"
#include "exchange_fixture.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/wcs.h"
#include "shape_fixture.h"

namespace sulka::testing {
namespace {

// The format mixes byte orders: file code, lengths, record numbers and index entries are
// big-endian, types and counts little-endian. Each char passes through uint8_t first, because a
// signed char above 127 would otherwise spread its sign over the higher bytes.
int32_t Big(const std::string& b, size_t at) {
  return int32_t(uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
                 uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3])));
}
int32_t Little(const std::string& b, size_t at) {
  return int32_t(uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
                 uint32_t(uint8_t(b[at + 3])) << 24);
}
// Copied with memcpy because offsets such as 36 or 44 are not multiples of 8, so a cast pointer
// could be misaligned. The bytes are taken in the machine's own order, which matches the file on a
// little-endian host.
double Real(const std::string& b, size_t at) {
  double d;
  std::memcpy(&d, b.data() + at, 8);
  return d;
}

// Vertices go in exactly as given, with neither closing nor turning, so a test decides the
// direction of the ring by the order of its list. The bounds are computed last, once all vertices
// are there.
TAreaElement* Ring(const std::vector<XY>& pts) {
  auto* a = new TAreaElement();
  for (auto [x, y] : pts) a->AddXY(x, y);
  a->RecalculateBoundsFromCoords();
  return a;
}
TPolyLineElement* Line(const std::vector<XY>& pts) {
  auto* l = new TPolyLineElement();
  for (auto [x, y] : pts) l->AddXY(x, y);
  l->RecalculateBoundsFromCoords();
  return l;
}
TPointElement* Point(double x, double y) {
  auto* p = new TPointElement();
  // A point has no vertex list here; its position is a box whose two corners coincide.
  p->SetBounds({x, y, x, y});
  return p;
}

// Twice the signed area of a closed ring of records: negative when clockwise.
double Shoelace(const std::string& b, size_t at, int n) {
  // n counts the closing point too, so n points give n - 1 edges and nothing wraps round. The
  // clockwise unit square (0,0), (0,1), (1,1), (1,0), (0,0) has n = 5 and edge terms 0, -1, -1, 0,
  // which sum to -2.
  double s = 0;
  for (int i = 0; i + 1 < n; ++i)
    s += Real(b, at + 16 * i) * Real(b, at + 16 * (i + 1) + 8) - Real(b, at + 16 * (i + 1)) * Real(b, at + 16 * i + 8);
  return s;
}

// Adds to the exchange fixture the building of layers and writers and the ownership of what a test
// creates. The pointers that Layer and Writer return are borrowed from kept_, so a test must not
// free them itself.
class ShapeWriteTest : public ExchangeTest {
 protected:
  void TearDown() override {
    // Cleared here and not left to the destructor, which runs only after the base TearDown: the
    // elements would then be destroyed in an environment already taken down.
    kept_.clear();
    ExchangeTest::TearDown();
  }
  TGeometryElementCollection* Layer() {
    auto* l = new TGeometryElementCollection();
    kept_.emplace_back(l);
    return l;
  }
  // A block element as the feature: its Cislo and Druh travel to the table.
  TMavelAreaElement* AddFeature(TGeometryElementCollection* layer, TGeometry* g, int cislo) {
    auto* f = new TMavelAreaElement();
    f->Cislo = cislo;
    f->SetGeometry(g);
    layer->SetNextElement(f);
    return f;
  }
  // The layer may be null and the file name empty; the test of refused runs passes both on
  // purpose. No table is asked for until the caller sets ExportDBF.
  TExportSHPFile* Writer(TGeometryElementCollection* layer, const std::string& file) {
    auto* w = new TExportSHPFile();
    kept_.emplace_back(w);
    w->SetLayer(layer);
    w->FileName = file;
    return w;
  }
  std::string Bytes(const std::string& path) {
    std::string b;
    // A file that cannot be read records a failure but does not stop the test, so callers that
    // index into the result check its size first.
    EXPECT_TRUE(ReadFileBytes(path, b)) << path;
    return b;
  }
  std::string Dir(const std::string& name) {
    const std::string d = Folder(name);
    std::filesystem::create_directories(d);
    return d;
  }
  std::vector<Owned<TElement>> kept_;
};

TEST_F(ShapeWriteTest, ThreePointsLayOutAsTheFormatSays) {
  TGeometryElementCollection* layer = Layer();
  AddFeature(layer, Point(1, 2), 1);
  AddFeature(layer, Point(3, 4), 2);
  AddFeature(layer, Point(-5, 6.5), 3);
  const std::string base = Dir("pts") + "/body";
  // The made-up extension shows that DoIt replaces it: the files are looked for below as body.shp
  // and body.shx.
  TExportSHPFile* w = Writer(layer, base + ".xyz");
  w->DoIt();
  EXPECT_EQ(w->Error, 0);
  const std::string shp = Bytes(base + ".shp"), shx = Bytes(base + ".shx");
  // A point record takes 28 bytes: 8 of record header, 4 of shape type and two doubles. An index
  // entry takes 8. The sizes are asserted, not just expected, since the reads below index straight
  // into the strings.
  ASSERT_EQ(shp.size(), 100u + 3 * 28);
  ASSERT_EQ(shx.size(), 100u + 3 * 8);
  EXPECT_EQ(Big(shp, 0), 9994);
  // Lengths in the headers count 16-bit words and include the header itself: (100 + 3 * 28) / 2 =
  // 92 for the shapes and (100 + 3 * 8) / 2 = 62 for the index.
  EXPECT_EQ(Big(shp, 24), 92);
  EXPECT_EQ(Big(shx, 24), 62);
  EXPECT_EQ(Little(shp, 28), 1000);
  EXPECT_EQ(Little(shp, 32), 1);
  EXPECT_EQ(Little(shx, 32), 1);
  // The box is stored as min x, min y, max x, max y over the whole layer. Its sides come from
  // different points: -5 and 6.5 from the third, 2 from the first, 3 from the second.
  EXPECT_EQ(Real(shp, 36), -5);
  EXPECT_EQ(Real(shp, 44), 2);
  EXPECT_EQ(Real(shp, 52), 3);
  EXPECT_EQ(Real(shp, 60), 6.5);
  // Offsets are in 16-bit words as well: the first record starts at byte 100, word 50, and each
  // next one 28 bytes, or 14 words, later. The length of 10 words leaves out the 8-byte record
  // header, and doubling an offset gives the byte position in the .shp.
  const int offsets[] = {50, 64, 78};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Big(shx, 100 + 8 * i), offsets[i]);
    EXPECT_EQ(Big(shx, 104 + 8 * i), 10);
    EXPECT_EQ(Big(shp, 2 * offsets[i]), i + 1);
    EXPECT_EQ(Little(shp, 2 * offsets[i] + 8), 1);
  }
  // Within a record x follows 8 bytes of header and 4 of type, hence 12, and y comes 8 bytes
  // later.
  EXPECT_EQ(Real(shp, 2 * 78 + 12), -5);
  EXPECT_EQ(Real(shp, 2 * 78 + 20), 6.5);
  EXPECT_FALSE(std::filesystem::exists(base + ".dbf"));
}

TEST_F(ShapeWriteTest, RingsAreClosedAndTurnedTheFormatsWay) {
  // The model's outer ring runs counter-clockwise and its hole clockwise,
  // neither repeats its first vertex.
  struct Row {
    const char* name;
    bool outerCw, holeCw;
  };
  // The two rows turn both rings in opposite ways yet must give the same directions in the file,
  // so a writer that reversed rings blindly would fail one of them.
  const Row rows[] = {{"both the wrong way", false, true}, {"both right", true, false}};
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<XY> outer = {{0, 0}, {10, 0}, {10, 10}, {5, 12}, {0, 10}};  // counter-clockwise
    std::vector<XY> hole = {{2, 2}, {2, 4}, {4, 4}, {4, 2}};                 // clockwise
    // The lists above are the wrong way round for the format; reversing the vertex order changes
    // the direction and leaves the shape alone.
    if (row.outerCw) std::reverse(outer.begin(), outer.end());
    if (!row.holeCw) std::reverse(hole.begin(), hole.end());
    TAreaElement* area = Ring(outer);
    area->AddHole(Ring(hole));
    TGeometryElementCollection* layer = Layer();
    AddFeature(layer, area, 1);
    const std::string base = Dir("ring" + std::to_string(n++)) + "/plocha";
    Writer(layer, base)->DoIt();
    const std::string shp = Bytes(base + ".shp");
    // 160 bytes reach to the end of the two part indexes. A shorter file is reported and the loop
    // goes on, so the other row is still tried.
    if (shp.size() < 100 + 8 + 52) {
      ADD_FAILURE() << "no record";
      continue;
    }
    // Content length in words: 44 bytes for type, box and the two counts, 8 for two part indexes
    // and 11 * 16 for the points make 228 bytes, or 114 words.
    EXPECT_EQ(Big(shp, 104), (44 + 8 + 11 * 16) / 2);
    EXPECT_EQ(Little(shp, 108), 5);
    EXPECT_EQ(Little(shp, 144), 2);   // parts
    EXPECT_EQ(Little(shp, 148), 11);  // points: 6 + 5, both closed
    // Each part is given by the index of its first point: the outer ring begins at 0 and the hole
    // at 6, right after the five outer vertices and the repeated first one.
    EXPECT_EQ(Little(shp, 152), 0);
    EXPECT_EQ(Little(shp, 156), 6);
    const size_t pts = 160;
    // The sixth point of the outer ring must repeat the first, in x and then in y.
    EXPECT_EQ(Real(shp, pts), Real(shp, pts + 16 * 5));
    EXPECT_EQ(Real(shp, pts + 8), Real(shp, pts + 16 * 5 + 8));
    EXPECT_LT(Shoelace(shp, pts, 6), 0) << "outer ring clockwise";
    EXPECT_GT(Shoelace(shp, pts + 16 * 6, 5), 0) << "hole counter-clockwise";
  }
}

// Four shapes come from three features: the line gets no record because the file holds areas, and
// the two parts of the multi-area get a record each. That makes 3 written and 1 skipped, and the
// table must follow the same count.
TEST_F(ShapeWriteTest, OneRowForEveryShapeAndRecordsInStepWhenOneIsSkipped) {
  TGeometryElementCollection* layer = Layer();
  AddFeature(layer, Ring({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), 11);
  AddFeature(layer, Line({{0, 0}, {5, 5}}), 12);  // another kind: no record
  auto* multi = new TMultiAreaElement();
  multi->AddElement(Ring({{10, 0}, {10, 1}, {11, 1}, {11, 0}}));
  multi->AddElement(Ring({{20, 0}, {20, 2}, {22, 2}, {22, 0}}));
  AddFeature(layer, multi, 13);
  const std::string base = Dir("rows") + "/plochy";
  TExportSHPFile* w = Writer(layer, base);
  w->ExportDBF = true;
  w->SetNextFieldDef("CISLO,N,10,0");
  // This name is given in quotes and in capitals, while the transfer model below asks for it bare
  // and in small letters; both must lead to the same column. The next definition leaves out the
  // decimals.
  w->SetNextFieldDef("\"PLOCHA\",N,12,2");
  w->SetNextFieldDef("ZAZNAM,N,6");
  w->GetTransferModel()->AddValue("Cislo", "CISLO");
  w->GetTransferModel()->AddValue("G_Area", "plocha");
  // recno yields the number of the record being written, which ties a row of the table to its
  // shape.
  w->GetTransferModel()->AddValue("recno", "ZAZNAM");
  w->DoIt();
  EXPECT_EQ(w->GetWrittenCount(), 3);
  EXPECT_EQ(w->GetSkippedCount(), 1);
  EXPECT_EQ(ProtocolCount("nebylo zapsáno"), 1) << Protocol();
  const std::string shp = Bytes(base + ".shp"), shx = Bytes(base + ".shx");
  ASSERT_EQ(shx.size(), 100u + 3 * 8);
  DbfTable t;
  std::string error;
  ASSERT_TRUE(t.Load(base + ".dbf", error)) << error;
  ASSERT_EQ(t.RecordCount(), 3);
  struct Row {
    const char* cislo;
    const char* plocha;
  };
  // Both parts of feature 13 repeat its Cislo, but G_Area is that of the single part: 1 * 1 = 1
  // and 2 * 2 = 4, not the sum 5.
  const Row rows[] = {{"11", "1.00"}, {"13", "1.00"}, {"13", "4.00"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Going through the index instead of assuming fixed positions tests that index, shapes and
    // rows agree. Table records count from 1, the loop from 0.
    const int32_t offset = Big(shx, 100 + 8 * i);
    EXPECT_EQ(Big(shp, size_t(2 * offset)), i + 1) << "records numbered without a gap";
    EXPECT_EQ(t.GetText(i + 1, t.FieldIndex("CISLO")), rows[i].cislo);
    EXPECT_EQ(t.GetText(i + 1, t.FieldIndex("PLOCHA")), rows[i].plocha);
    EXPECT_EQ(t.GetText(i + 1, t.FieldIndex("ZAZNAM")), std::to_string(i + 1));
  }
}

// An area column holds the area whichever way the model's ring turns, and
// the files beside the table name its code page and the layer's system.
TEST_F(ShapeWriteTest, AreasAreNeverNegativeAndTheSystemAndCodePageAreNamed) {
  struct Case {
    const char* name;
    std::vector<XY> ring;
    const char* area;
  };
  // The sizes differ so that swapped rows would show: 300 * 200 = 60000 and 300 * 100 = 30000.
  // Rings of opposite direction have signed areas of opposite sign, so one of them would come out
  // negative if the sign were kept.
  const Case cases[] = {
      {"clockwise", {{0, 0}, {0, 200}, {300, 200}, {300, 0}}, "60000.00"},
      {"counter-clockwise", {{0, 0}, {300, 0}, {300, 100}, {0, 100}}, "30000.00"},
  };
  TGeometryElementCollection* layer = Layer();
  for (const Case& c : cases) AddFeature(layer, Ring(c.ring), 1);
  const std::string base = Dir("area") + "/ARE_PAR";
  TExportSHPFile* w = Writer(layer, base);
  w->ExportDBF = true;
  w->SetNextFieldDef("G_AREA,N,14,2");
  w->GetTransferModel()->AddValue("G_Area", "G_AREA");
  w->DoIt();
  DbfTable t;
  std::string error;
  ASSERT_TRUE(t.Load(base + ".dbf", error)) << error;
  ASSERT_EQ(t.RecordCount(), int(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(t.GetText(int(i) + 1, 0), cases[i].area) << cases[i].name;
  EXPECT_EQ(Bytes(base + ".cpg"), "1250");
  const std::string prj = Bytes(base + ".prj");
  EXPECT_TRUE(prj.starts_with("PROJCS[\"S-JTSK_Krovak_East_North\",GEOGCS[\"GCS_S_JTSK\"")) << prj;
  // The .prj text is also put back through the parser, so that the name written is one the program
  // itself recognises.
  EXPECT_EQ(CoordinateSystemOfWkt(prj).Type, 1);
}

// A layer read from a shapefile keeps the system its .prj named; one from a
// file without a .prj is taken to be in the model's system.
// A column name is text of the table's code page: a name of ten Czech
// letters fits the ten bytes the format gives it, stored in the bytes of
// the code page the .cpg names, and reads back as it was given.
TEST_F(ShapeWriteTest, CzechColumnNamesAreWrittenInTheTablesCodePage) {
  TGeometryElementCollection* layer = Layer();
  AddFeature(layer, Ring({{0, 0}, {0, 200}, {300, 200}, {300, 0}}), 1);
  const std::string base = Dir("czech") + "/ARE_PAR";
  TExportSHPFile* w = Writer(layer, base);
  w->ExportDBF = true;
  // Ten letters but 13 bytes in UTF-8, as Ř, Č and Á take two each. The limit of ten has to be
  // measured after conversion to the code page, or this name would be refused.
  w->SetNextFieldDef("DŘEVINAČÁS,C,20,0");
  w->SetNextFieldDef("G_AREA,N,14,2");
  w->GetTransferModel()->AddValue("G_Area", "G_AREA");
  w->DoIt();
  EXPECT_EQ(w->Error, 0);
  const std::string bytes = Bytes(base + ".dbf");
  // 64 bytes hold the 32-byte table header and the first field descriptor; with fewer than 32,
  // substr would throw.
  ASSERT_GT(bytes.size(), 64u);
  EXPECT_EQ(uint8_t(bytes[0]), 0x03);
  // A field descriptor begins with its name in 11 bytes. Ten letters leave room for just the
  // terminating zero.
  EXPECT_EQ(bytes.substr(32, 11), Utf8ToCodePage("DŘEVINAČÁS", CodePage::Win1250) + '\0');
  EXPECT_EQ(Bytes(base + ".cpg"), "1250");
  DbfTable t;
  std::string error;
  ASSERT_TRUE(t.Load(base + ".dbf", error)) << error;
  EXPECT_EQ(t.Fields()[0].Name, "DŘEVINAČÁS");
  EXPECT_EQ(t.GetText(1, 1), "60000.00");
}

// Source shapefiles with and without a .prj are read in and exported again. The writer gets no
// setting for the system, so what it names must come from the layer.
TEST_F(ShapeWriteTest, ALayerReadFromAShapefileKeepsItsSystem) {
  const std::string wgs = "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
                          "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
  struct Case {
    const char* name;
    // Serves only as a flag: the text put into the file is wgs, whatever the string here says.
    const char* prj;  // nullptr: no .prj beside the source
    bool sJtsk;       // the written .prj is the model's system
  };
  const Case cases[] = {{"WGS 84", "wgs", false}, {"no .prj", nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = Dir(std::string("source ") + c.name);
    ShapeFileBuilder b;
    b.Add(PolyContent(5, {Square(0, 0, 1, true)}));
    const std::string source = b.Write(folder + "/zdroj");
    if (c.prj) ReplaceFileContents(folder + "/zdroj.prj", wgs);
    auto* r = new TShapeFileImport();
    kept_.emplace_back(r);
    r->SetFileName(source);
    // The collection gets its own place in kept_ beside the importer, as the caller has to free
    // both.
    auto* read = r->ReadAreas();
    kept_.emplace_back(read);
    ASSERT_EQ(read->GetCount(), 1);
    auto* w = new TExportSHPFile();
    kept_.emplace_back(w);
    w->SetLayer(read);
    w->FileName = folder + "/cil";
    w->DoIt();
    const std::string prj = Bytes(folder + "/cil.prj");
    if (c.sJtsk)
      EXPECT_EQ(CoordinateSystemOfWkt(prj).Type, 1) << prj;
    else
      EXPECT_EQ(prj, wgs);
  }
}

// The transfer model gets no entries, so nothing fills the CISLO column. A row must still be added
// for each shape, because the two files are matched by record number alone.
TEST_F(ShapeWriteTest, WithoutATransferModelTheRowsStillMatchTheShapes) {
  TGeometryElementCollection* layer = Layer();
  AddFeature(layer, Point(1, 1), 1);
  AddFeature(layer, Point(2, 2), 2);
  const std::string base = Dir("empty") + "/body";
  TExportSHPFile* w = Writer(layer, base);
  w->ExportDBF = true;
  w->SetNextFieldDef("CISLO,N,10,0");
  w->DoIt();
  DbfTable t;
  std::string error;
  ASSERT_TRUE(t.Load(base + ".dbf", error)) << error;
  EXPECT_EQ(t.RecordCount(), 2);
}

// Files the process writes may not grow past the limit while it lives: a
// write beyond it fails as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // Going past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write returns an error instead, and the exporter gets the chance to handle it.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Starting from the old values keeps the hard limit as it was. Only the soft one is lowered,
    // since an unprivileged process could not raise a lowered hard limit again in the destructor.
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    // Put back after the limit, so the default action cannot strike while the low limit still
    // holds.
    std::signal(SIGXFSZ, oldHandler_);
  }
  // Has to be checked before relying on the object: if the limit was not set, the writes would
  // succeed and the test would prove nothing.
  bool Ok() const { return ok_; }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
  bool ok_ = false;
};

TEST_F(ShapeWriteTest, AFailedExportLeavesTheOldFilesAndNoTemporaries) {
  struct Row {
    const char* name;
    rlim_t limit;
    const char* field;  // of the second export's table
  };
  // 100 points make a .shp of 2,900 bytes; with the wide field their table
  // takes 25,000.
  const Row rows[] = {{"the shapes do not fit", 1000, "CISLO,N,10,0"},
                      {"the table does not fit", 8000, "POPIS,C,250"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string dir = Dir(std::string("limit") + std::to_string(row.limit));
    // The first export runs without a limit and leaves a complete set for the second to replace.
    // Ten points against a hundred make the old files differ from the new ones, so a partly
    // replaced set would be noticed.
    TGeometryElementCollection* few = Layer();
    for (int i = 1; i <= 10; ++i) AddFeature(few, Point(i, i), i);
    TExportSHPFile* first = Writer(few, dir + "/body");
    first->ExportDBF = true;
    first->SetNextFieldDef("CISLO,N,10,0");
    first->GetTransferModel()->AddValue("Cislo", "CISLO");
    first->DoIt();
    // .shp, .shx, .dbf and the .prj and .cpg beside them.
    const auto before = FolderFiles(dir);
    ASSERT_EQ(before.size(), 5u);

    TGeometryElementCollection* many = Layer();
    for (int i = 1; i <= 100; ++i) AddFeature(many, Point(i, i), i);
    TExportSHPFile* second = Writer(many, dir + "/body");
    second->ExportDBF = true;
    second->SetNextFieldDef(row.field);
    {
      // The limit holds for the whole process, so the block is kept to the one call; the checks
      // after it run with the old limit restored.
      FileSizeLimit limit(row.limit);
      ASSERT_TRUE(limit.Ok());
      // A write that fails part way leaves DoIt as an exception, unlike a table definition refused
      // beforehand, which sets Error and returns.
      EXPECT_ANY_THROW(second->DoIt());
    }
    EXPECT_EQ(FolderFiles(dir), before);
    size_t entries = 0;
    // Counts the directory entries themselves, so a leftover whose name starts with a dot is seen
    // too.
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 5u) << "no temporaries left";
  }
}

// A table asked for that cannot be made refuses the whole export: no part
// of a shapefile is written (an older set stays as it was), Error says so,
// and one box tells why.
TEST_F(ShapeWriteTest, AnExportWhoseTableCannotBeMadeWritesNothing) {
  struct Row {
    const char* name;
    const char* field;     // the manual definition, nullptr for none
    const char* templ;     // a template name in the folder, nullptr for none
    const char* templText; // its text, nullptr: not made
    bool oldSet;           // an earlier export lies there already
    const char* reason;
  };
  // Each row stops the table for a reason of its own: a name of 14 characters where 10 are
  // allowed, no definition at all, a template that is missing, or one with the wrong extension.
  // The last file does exist, but its extension is in small letters, and only .DBF and .CRT in
  // capitals are accepted.
  const Row rows[] = {
      {"a name longer than dBASE allows", "PLOCHA_PARCELY,N,12,2", nullptr, nullptr, false,
       "jméno pole \"PLOCHA_PARCELY\" je delší než 10 znaků"},
      {"the same over an older set", "PLOCHA_PARCELY,N,12,2", nullptr, nullptr, true, "PLOCHA_PARCELY"},
      {"no field defined", nullptr, nullptr, nullptr, false, "Pro tvorbu DBF Nutno zadat CRT nebo man.definici!"},
      {"a template that is not there", nullptr, "chybi.CRT", nullptr, true, "chybi.CRT neexistuje"},
      {"a template of another extension", nullptr, "sablona.crt", "PLOCHA N 12 2\n", false, "příponu .DBF nebo .CRT"},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string dir = Dir("refused" + std::to_string(n++));
    // Templates lie in a folder of their own so that they do not count among the entries of the
    // output folder. As n has already been raised, refused0 goes with templates1.
    const std::string templates = Dir("templates" + std::to_string(n));
    if (row.oldSet) {
      TGeometryElementCollection* old = Layer();
      AddFeature(old, Point(1, 1), 1);
      TExportSHPFile* first = Writer(old, dir + "/are_long");
      first->ExportDBF = true;
      first->SetNextFieldDef("CISLO,N,10,0");
      first->DoIt();
      ASSERT_EQ(first->Error, 0);
    }
    const auto before = FolderFiles(dir);
    TGeometryElementCollection* layer = Layer();
    AddFeature(layer, Ring({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), 7);
    // The older set was written without an extension and this one names .shp; both mean the same
    // files, so a writer that failed to refuse would overwrite the old set.
    TExportSHPFile* w = Writer(layer, dir + "/are_long.shp");
    w->Comment = "ARE_PAR";
    w->ExportDBF = true;
    if (row.field) w->SetNextFieldDef(row.field);
    w->GetTransferModel()->AddValue("G_Area", "PLOCHA_PARCELY");
    if (row.templ) {
      w->CRTFileName = templates + "/" + row.templ;
      // Without a text the template is named but not created, which is what the row about a
      // missing template needs.
      if (row.templText) ReplaceFileContents(w->CRTFileName, row.templText);
    }
    const size_t boxes = services.ui.Texts().size();
    w->DoIt();
    EXPECT_EQ(w->Error, 1);
    EXPECT_EQ(FolderFiles(dir), before);
    size_t entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, before.size()) << "no temporaries left";
    const std::vector<std::string> texts = services.ui.Texts();
    // Exactly one box may have been added. The assertion also guards texts.back(), which must not
    // be called on an empty list.
    ASSERT_EQ(texts.size(), boxes + 1);
    EXPECT_NE(texts.back().find("ARE_PAR Export do souboru"), std::string::npos) << texts.back();
    EXPECT_NE(texts.back().find("nic nebylo zapsáno"), std::string::npos) << texts.back();
    EXPECT_NE(texts.back().find(row.reason), std::string::npos) << texts.back();
    // A slash followed by a dot would betray the path of a hidden temporary file; the user should
    // read only the name that was asked for.
    EXPECT_EQ(texts.back().find("/."), std::string::npos) << "names no temporary: " << texts.back();
  }
}

TEST_F(ShapeWriteTest, AMultipartLineKeepsAllItsPartsAndVertices) {
  auto* multi = new TMultiPolyLineElement();
  multi->AddLine(Line({{0, 0}, {1, 0}, {2, 0}}), true);
  // With false the part is walked from its end, so the file must hold (8,8) before (9,9).
  multi->AddLine(Line({{9, 9}, {8, 8}}), false);  // used reversed
  multi->AddLine(Line({{20, 0}, {21, 1}, {22, 0}, {23, 1}}), true);
  multi->RecalculateBoundsFromCoords();
  TGeometryElementCollection* layer = Layer();
  AddFeature(layer, multi, 1);
  const std::string base = Dir("multi") + "/cara";
  Writer(layer, base)->DoIt();
  const std::string shp = Bytes(base + ".shp");
  ASSERT_GE(shp.size(), 100u + 8 + 44);
  EXPECT_EQ(Little(shp, 32), 3);
  EXPECT_EQ(Little(shp, 144), 3);
  EXPECT_EQ(Little(shp, 148), 9);
  // The parts have 3, 2 and 4 vertices, 9 in all, so they start at points 0, 3 and 5. The three
  // indexes fill bytes 152 to 163 and the points begin at 164.
  EXPECT_EQ(Little(shp, 152), 0);
  EXPECT_EQ(Little(shp, 156), 3);
  EXPECT_EQ(Little(shp, 160), 5);
  const size_t pts = 164;
  EXPECT_EQ(Real(shp, pts + 16 * 3), 8);  // the reversed part starts at its end
  EXPECT_EQ(Real(shp, pts + 16 * 8), 23);
  // 44 bytes of fixed fields, 12 of part indexes and 144 of points make 200 bytes, or 100 words.
  EXPECT_EQ(Big(shp, 104), (44 + 12 + 9 * 16) / 2);
}

TEST_F(ShapeWriteTest, WrittenFilesReadBackEqual) {
  TGeometryElementCollection* layer = Layer();
  TAreaElement* a = Ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  a->AddHole(Ring({{2, 2}, {4, 2}, {4, 4}, {2, 4}}));
  AddFeature(layer, a, 7);
  AddFeature(layer, Ring({{30, 0}, {30, 3}, {33, 3}, {33, 0}}), 8);
  const std::string base = Dir("back") + "/zpet";
  TExportSHPFile* w = Writer(layer, base);
  w->ExportDBF = true;
  w->SetNextFieldDef("NAZEV,C,40");
  w->SetNextFieldDef("CISLO,N,10,0");
  w->GetTransferModel()->AddValue("Cislo", "CISLO");
  w->DoIt();
  // Czech texts go through code page 1250 into the table.
  {
    // The transfer model fills CISLO only, so the Czech text is put straight into the finished
    // table and saved over it before the import reads it.
    DbfTable t;
    std::string error;
    ASSERT_TRUE(t.Load(base + ".dbf", error));
    ASSERT_TRUE(t.SetText(1, t.FieldIndex("NAZEV"), "Lesní úsek č. 1 – Žďár"));
    t.Save(base + ".dbf");
    std::string raw = Bytes(base + ".dbf");
    EXPECT_NE(raw.find(Utf8ToCodePage("Lesní úsek č. 1", CodePage::Win1250)), std::string::npos);
  }
  auto* r = new TShapeFileImport();
  kept_.emplace_back(r);
  r->SetFileName(base + ".shp");
  auto* back = r->ReadAreas();
  kept_.emplace_back(back);
  ASSERT_EQ(back->GetCount(), 2);
  auto* f = back->GetElement(0)->As<TSHPFileElement>();
  auto* g = f->GetGeometry()->As<TAreaElement>();
  ASSERT_NE(g, nullptr);
  // The four vertices come back as five because the importer keeps the closing point of the
  // record. The area is the 10 by 10 square less the 2 by 2 hole, and fabs makes the check
  // independent of the ring's direction.
  EXPECT_EQ(g->GetCoordsCount(), 5);
  EXPECT_EQ(std::fabs(g->GetArea()), 100 - 4);
  EXPECT_EQ(g->GetHoles() ? g->GetHoles()->GetCount() : 0, 1);
  EXPECT_EQ(f->GetPropertyText("NAZEV"), "Lesní úsek č. 1 – Žďár");
  EXPECT_EQ(back->GetElement(1)->As<TSHPFileElement>()->GetPropertyText("CISLO"), "8");

  // shapelib's own tools accept the files, when they are installed.
  if (std::system("command -v shpdump >/dev/null 2>&1 && command -v dbfdump >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "shpdump/dbfdump not installed";
  // GTEST_SKIP returns from the test, so without the tools the rest is left out, though the checks
  // above have run by then.
  const std::string out = base + ".txt";
  ASSERT_EQ(std::system(("shpdump -validate '" + base + ".shp' > '" + out + "' 2>&1").c_str()), 0);
  const std::string dump = Bytes(out);
  EXPECT_NE(dump.find("# of Shapes: 2"), std::string::npos) << dump;
  // Outer ring and hole have five points each once closed. The next check makes sure that the tool
  // does not complain about their direction.
  EXPECT_NE(dump.find("nVertices=10, nParts=2"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("incorrectly ordered"), std::string::npos) << dump;
  ASSERT_EQ(std::system(("dbfdump '" + base + ".dbf' > '" + out + "' 2>&1").c_str()), 0);
  const std::string rows = Bytes(out);
  EXPECT_NE(rows.find("CISLO"), std::string::npos) << rows;
  EXPECT_NE(rows.find("         8"), std::string::npos) << rows;
}

// Written, read and written again, a shapefile and its table come out the
// same, byte for byte: shapes, index, rows of every field type, the system
// and the code page.
TEST_F(ShapeWriteTest, WriteReadWriteGivesTheSameFiles) {
  TGeometryElementCollection* layer = Layer();
  TAreaElement* a = Ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  a->AddHole(Ring({{2, 2}, {4, 2}, {4, 4}, {2, 4}}));
  AddFeature(layer, a, 7);
  // Runs counter-clockwise, so the first export has to turn it and the second must leave it as
  // read. The side of 3.25 gives an area of 9.75, which puts decimals into the PLOCHA column.
  AddFeature(layer, Ring({{30, 0}, {33, 0}, {33, 3.25}, {30, 3.25}}), 8);
  const char* const fields[] = {"NAZEV,C,40", "CISLO,N,10,0", "PLOCHA,N,14,2", "ZALOZENO,D,8", "LES,L,1"};
  const std::string first = Dir("round1") + "/plochy";
  TExportSHPFile* w = Writer(layer, first);
  w->ExportDBF = true;
  for (const char* f : fields) w->SetNextFieldDef(f);
  w->GetTransferModel()->AddValue("Cislo", "CISLO");
  w->GetTransferModel()->AddValue("G_Area", "PLOCHA");
  w->DoIt();
  ASSERT_EQ(w->Error, 0);
  {
    // The values no feature property gives: a Czech text, a date, a truth value.
    DbfTable t;
    std::string error;
    ASSERT_TRUE(t.Load(first + ".dbf", error)) << error;
    ASSERT_TRUE(t.SetText(1, t.FieldIndex("NAZEV"), "Lesní úsek č. 1 – Žďár"));
    ASSERT_TRUE(t.SetText(1, t.FieldIndex("ZALOZENO"), "20261216"));
    ASSERT_TRUE(t.SetText(1, t.FieldIndex("LES"), "T"));
    // Record 2 gets only this value; its text and its ZALOZENO stay blank, so empty fields have to
    // survive the round as well.
    ASSERT_TRUE(t.SetText(2, t.FieldIndex("LES"), "F"));
    t.Save(first + ".dbf");
  }
  auto* r = new TShapeFileImport();
  kept_.emplace_back(r);
  r->SetFileName(first + ".shp");
  auto* back = r->ReadAreas();
  kept_.emplace_back(back);
  ASSERT_EQ(back->GetCount(), 2);
  const std::string second = Dir("round2") + "/plochy";
  auto* again = new TExportSHPFile();
  kept_.emplace_back(again);
  again->SetLayer(back);
  again->FileName = second;
  again->ExportDBF = true;
  for (const char* f : fields) again->SetNextFieldDef(f);
  // Here the columns are filled from the properties the importer read, under the same names.
  // PLOCHA is thus copied from the first table, not computed again from the geometry.
  for (const char* name : {"NAZEV", "CISLO", "PLOCHA", "ZALOZENO", "LES"}) again->GetTransferModel()->AddValue(name, name);
  again->DoIt();
  ASSERT_EQ(again->Error, 0);
  // Comparing inside EXPECT_TRUE keeps the raw bytes of binary files out of a failure message; the
  // extension tells which file differs.
  for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) EXPECT_TRUE(Bytes(first + ext) == Bytes(second + ext)) << ext;
}

TEST_F(ShapeWriteTest, RunsThatCannotWriteSayWhyAndWriteNothing) {
  struct Row {
    const char* name;
    int what;  // 0 no layer, 1 empty layer, 2 no file name, 3 text first
    const char* message;
  };
  const Row rows[] = {{"no layer", 0, "Vrstva pro export není definována nebo je prázdná!"},
                      {"empty layer", 1, "Vrstva pro export není definována nebo je prázdná!"},
                      {"no file name", 2, "Chybí jméno souboru pro export!"},
                      {"unknown kind", 3, "Vrstva obsahuje elementy neznámého typu!"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const size_t before = services.ui.Texts().size();
    // Rows 0 and 1 differ only here: a null layer and one without elements must give the same
    // message.
    TGeometryElementCollection* layer = row.what == 0 ? nullptr : Layer();
    if (row.what == 2) AddFeature(layer, Point(1, 1), 1);
    if (row.what == 3) AddFeature(layer, new TTextElement(), 1);
    const std::string dir = Dir(std::string("bad") + std::to_string(row.what));
    TExportSHPFile* w = Writer(layer, row.what == 2 ? "" : dir + "/x");
    w->DoIt();
    EXPECT_EQ(w->Error, 1);
    const std::vector<std::string> texts = services.ui.Texts();
    // Reported without ending the test, so the remaining rows still run, and texts.back() is not
    // reached when no box was shown.
    if (texts.size() != before + 1) {
      ADD_FAILURE() << "boxes: " << texts.size() - before;
      continue;
    }
    EXPECT_NE(texts.back().find(row.message), std::string::npos) << texts.back();
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.shp"));
  }
  const size_t before = services.ui.Texts().size();
  TExportSHPFile* w = Writer(Layer(), "x");
  // The definition lacks a width. It is rejected in the call itself, with a box of its own, and
  // DoIt is not needed to bring the error out.
  w->SetNextFieldDef("JEN,C");
  ASSERT_EQ(services.ui.Texts().size(), before + 1);
  EXPECT_EQ(services.ui.Texts().back(), "Error field definition: JEN,C");
}

}  // namespace
}  // namespace sulka::testing

namespace sulka::testing {
namespace {

// Built without the Layer and Writer helpers, since kept_ would put off both releases until
// TearDown, and here the writer must go first while the layer is still in use.
TEST_F(ShapeWriteTest, TheLayerOutlivesTheWriterWhole) {
  auto* layer = new TAreaCollection();
  TAreaElement* a = Ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  a->AddHole(Ring({{2, 2}, {4, 2}, {4, 4}, {2, 4}}));
  auto* f = new TMavelAreaElement();
  f->SetGeometry(a);
  layer->SetNextElement(f);
  auto* w = new TExportSHPFile();
  w->SetLayer(layer);
  w->FileName = Dir("outlive") + "/p.shp";
  w->DoIt();
  w->Free();
  ASSERT_EQ(f->GetGeometry(), a);
  // The record needs a fifth, closing point, but the model's ring must still have its four:
  // closing and turning may not alter the geometry of the layer.
  EXPECT_EQ(a->GetCoordsCount(), 4);
  ASSERT_NE(a->GetHoles(), nullptr);
  EXPECT_EQ(a->GetHoles()->GetCount(), 1);
  // Nothing here was given to kept_, so the layer is freed by hand, after the last look at its
  // elements.
  layer->Free();
}

}  // namespace
}  // namespace sulka::testing
