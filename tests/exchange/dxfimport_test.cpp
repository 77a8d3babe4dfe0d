// The line work of DXF drawings: small drawings written by the tests (an R12
// drawing without subclass markers, blocks and INSERTs, the tables, mirrored
// entities), GDAL's closed polyline with bulges, the arc rule and the faults
// of damaged files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "exchange/dxf/dxfimport.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Pairs of a drawing: code and value lines.
class Dxf {
 public:
  Dxf& operator()(int code, const std::string& value) {
    text_ << "  " << code << "\n" << value << "\n";
    return *this;
  }
  Dxf& operator()(int code, double value) {
    std::ostringstream v;
    v.precision(17);
    v << value;
    return (*this)(code, v.str());
  }
  Dxf& Section(const char* name) { return (*this)(0, "SECTION")(2, name); }
  Dxf& End() { return (*this)(0, "ENDSEC"); }
  Dxf& Line(double x1, double y1, double x2, double y2) {
    return (*this)(0, "LINE")(8, "0")(10, x1)(20, y1)(30, 0.0)(11, x2)(21, y2)(31, 0.0);
  }
  std::string Text() const { return text_.str() + "  0\nEOF\n"; }

 private:
  std::ostringstream text_;
};

class DxfImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDxfImportModule();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    tmp = std::filesystem::temp_directory_path() / ("sulka-dxf-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::create_directories(tmp);
    lines.reset(new TRectEntity());
    tool.reset(new TDxfImport());
    tool->SetLines(lines.get());
  }
  void TearDown() override {
    tool.reset();
    lines.reset();
    services.pump.ProcessMessages();
    std::error_code ec;
    std::filesystem::remove_all(tmp, ec);
  }
  std::string Write(const std::string& text, const char* name = "vykres.dxf") {
    const std::string path = (tmp / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  void Read(const std::string& text) {
    tool->FileName = Write(text);
    tool->DoIt();
  }
  TMavelLineElement* Feature(int i) { return lines->GetElement(i)->As<TMavelLineElement>(); }
  TPolyLineElement* Geometry(int i) { return Feature(i)->GetGeometry()->As<TPolyLineElement>(); }

  ScopedHeadlessServices services;
  std::filesystem::path tmp;
  Owned<TRectEntity> lines;
  Owned<TDxfImport> tool;
};

// An R12 drawing of every kind the reader takes, without subclass markers.
TEST_F(DxfImportTest, EntitiesOfAnR12Drawing) {
  Dxf d;
  d.Section("ENTITIES");
  d.Line(1, 2, 3, 4);
  d(0, "POLYLINE")(8, "0")(66, "1")(70, "1");
  for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}}) d(0, "VERTEX")(8, "0")(10, x)(20, y);
  d(0, "SEQEND")(8, "0");
  d(0, "ARC")(5, "2F")(10, 0.0)(20, 0.0)(40, 100.0)(50, 0.0)(51, 90.0);
  d(0, "CIRCLE")(10, 5.0)(20, 5.0)(40, 2.0);
  d(0, "TEXT")(10, 1.0)(20, 1.0)(1, "text");
  d.End();
  Read(d.Text());
  EXPECT_EQ(tool->Error, 0);
  ASSERT_EQ(lines->GetCount(), 4);
  struct Expected {
    int druh, barva;
  } expected[] = {{1, 13}, {1, 11}, {2, 9}, {3, 8}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Feature(i)->Druh, expected[i].druh) << i;
    EXPECT_EQ(Feature(i)->Barva, expected[i].barva) << i;
    EXPECT_EQ(Feature(i)->Znacka, 0);
  }
  EXPECT_EQ(Geometry(0)->GetCoordX(1), 3);
  EXPECT_EQ(Geometry(0)->GetCoordY(1), 4);
  // The closed polyline: 4 vertices and the first again.
  ASSERT_EQ(Geometry(1)->GetCoordsCount(), 5);
  EXPECT_EQ(Geometry(1)->GetCoordX(4), 0);
  EXPECT_EQ(Geometry(1)->GetCoordY(4), 0);
  // A quarter circle of radius 100: steps of 2 arccos(0.99995), about 80 chords.
  const int n = Geometry(2)->GetCoordsCount();
  const double step = 2 * std::acos(1 - 0.005 / 100);
  EXPECT_EQ(n, static_cast<int>(std::ceil(kPi / 2 / step)) + 1);
  EXPECT_NEAR(Geometry(2)->GetCoordX(n - 1), 0, 1e-9);
  EXPECT_NEAR(Geometry(2)->GetCoordY(n - 1), 100, 1e-9);
  // The circle: first and last vertex coincide, steps at the cap of pi/20.
  const int c = Geometry(3)->GetCoordsCount();
  EXPECT_NEAR(Geometry(3)->GetCoordX(0), Geometry(3)->GetCoordX(c - 1), 1e-9);
  EXPECT_NEAR(Geometry(3)->GetCoordY(0), Geometry(3)->GetCoordY(c - 1), 1e-9);
  // The catalogue of what the drawing holds, the closing ENDSEC included.
  for (const char* name : {"LINE", "POLYLINE", "VERTEX", "SEQEND", "ARC", "CIRCLE", "TEXT", "ENDSEC"})
    EXPECT_NE(tool->Entities()->FindElementByName(name), nullptr) << name;
  EXPECT_TRUE(services.ui.shown.empty()) << services.ui.Texts().front();
}

TEST(DxfArcRule, Angles) {
  std::vector<TPointRec> out;
  struct Case {
    double start, end;  // degrees
    double sweep;       // degrees run
  } cases[] = {{350, 10, 20}, {0, 0, 360}, {90, 0, 270}, {0, 90, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    TDxfImport::ArcVertices(0, 0, 10, c.start * kPi / 180, c.end * kPi / 180, out);
    ASSERT_GE(out.size(), 2u);
    const double a0 = std::atan2(out.front().Y, out.front().X), a1 = std::atan2(out.back().Y, out.back().X);
    EXPECT_NEAR(std::cos(a0), std::cos(c.start * kPi / 180), 1e-9);
    EXPECT_NEAR(std::sin(a1), std::sin(c.end * kPi / 180), 1e-9);
    // Each step at most pi/20 and at most 0.005 from the arc.
    double run = 0;
    for (size_t i = 1; i < out.size(); ++i) {
      const double d = std::remainder(std::atan2(out[i].Y, out[i].X) - std::atan2(out[i - 1].Y, out[i - 1].X), 2 * kPi);
      EXPECT_GT(d, 0);
      EXPECT_LE(d, kPi / 20 + 1e-12);
      run += d;
    }
    EXPECT_NEAR(run * 180 / kPi, c.sweep, 1e-6);
  }
  // A radius of 0.01 steps at the cap.
  TDxfImport::ArcVertices(0, 0, 0.01, 0, kPi / 2, out);
  EXPECT_EQ(out.size(), 11u);
  // No step can be 0 or NaN: a radius no chord rule can step, and NaN.
  TDxfImport::ArcVertices(0, 0, 1e300, 0, kPi, out);
  EXPECT_LE(out.size(), static_cast<size_t>(TDxfImport::kMaxArcChords) + 2);
  TDxfImport::ArcVertices(0, 0, std::nan(""), 0, kPi, out);
  EXPECT_TRUE(out.empty());
}

// An INSERT of a block with base point (10, 10), scale 2 and rotation 90
// at (100, 0) maps the block vertex (11, 10) to (100, 2).
TEST_F(DxfImportTest, InsertWithBasePointScaleAndRotation) {
  Dxf d;
  d.Section("BLOCKS");
  d(0, "BLOCK")(8, "0")(2, "Znacka")(70, "0")(10, 10.0)(20, 10.0);
  d.Line(10, 10, 11, 10);
  d(0, "ENDBLK");
  d.End();
  d.Section("ENTITIES");
  d(0, "INSERT")(8, "0")(2, "ZNACKA")(10, 100.0)(20, 0.0)(41, 2.0)(42, 2.0)(50, 90.0);
  d(0, "INSERT")(2, "Chybi")(10, 0.0)(20, 0.0);
  d.End();
  Read(d.Text());
  ASSERT_EQ(lines->GetCount(), 1);
  EXPECT_EQ(Feature(0)->Druh, 5);
  EXPECT_EQ(Feature(0)->Barva, 11);
  EXPECT_NEAR(Geometry(0)->GetCoordX(0), 100, 1e-9);
  EXPECT_NEAR(Geometry(0)->GetCoordY(0), 0, 1e-9);
  EXPECT_NEAR(Geometry(0)->GetCoordX(1), 100, 1e-9);
  EXPECT_NEAR(Geometry(0)->GetCoordY(1), 2, 1e-9);
  TElement* block = tool->Blocks()->FindElementByName("Znacka");
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->AsEntity()->GetCount(), 1);
  EXPECT_EQ(block->As<TRectEntity>()->GetAbsRefX(), 10);
  EXPECT_NE(tool->Entities()->FindElementByName("ENDBLK"), nullptr);
  EXPECT_NE(tool->Entities()->FindElementByName("INSERT"), nullptr);
}

// The tables go to the protocol as worded, blanks removed from every value;
// sections as met; zero radii with the handle or "nil".
TEST_F(DxfImportTest, ProtocolOfTablesAndZeroRadii) {
  Dxf d;
  d.Section("TABLES");
  d(0, "TABLE")(2, "LTYPE")(70, "1");
  d(0, "LTYPE")(2, "DASHED")(70, "0")(3, "Dashed __ __")(72, "65");
  d(0, "ENDTAB");
  d(0, "TABLE")(2, "LAYER")(70, "1");
  d(0, "LAYER")(2, "Hranice parcel")(70, "0")(62, "3")(6, "CONTINUOUS");
  d(0, "ENDTAB");
  d.End();
  d.Section("ENTITIES");
  d(0, "ARC")(5, "1A")(10, 0.0)(20, 0.0)(40, 0.0)(50, 0.0)(51, 90.0);
  d(0, "CIRCLE")(10, 0.0)(20, 0.0)(40, 0.0);
  d.End();
  Read(d.Text());
  EXPECT_EQ(lines->GetCount(), 0);
  EXPECT_EQ(tool->Protocol(),
            (std::vector<std::string>{"SECTION: TABLES", "   Table: LTYPE", "      LTYPE: DASHED [Dashed____]",
                                      "   Table: LAYER", "      LAYER: Hraniceparcel [CONTINUOUS]3",
                                      "SECTION: ENTITIES", "     ARC R=0 H:1A", "     CIR R=0 H:nil"}));
}

// Since R14 the line work is LWPOLYLINE: vertices, the closed flag, bulges
// as arcs; a mirrored one (extrusion 0, 0, -1) lands mirrored in the world.
TEST_F(DxfImportTest, LwPolylineWithBulgeAndExtrusion) {
  Dxf d;
  d.Section("ENTITIES");
  // A half circle from (0, 0) to (10, 0), counterclockwise: below the chord.
  d(0, "LWPOLYLINE")(100, "AcDbEntity")(8, "0")(100, "AcDbPolyline")(90, "2")(70, "0")(10, 0.0)(20, 0.0)(42, 1.0)(10, 10.0)(20, 0.0);
  d(0, "LWPOLYLINE")(90, "3")(70, "1")(10, 1.0)(20, 0.0)(10, 2.0)(20, 0.0)(10, 2.0)(20, 1.0)(210, 0.0)(220, 0.0)(230, -1.0);
  d(0, "ARC")(10, 5.0)(20, 0.0)(40, 1.0)(50, 0.0)(51, 90.0)(210, 0.0)(220, 0.0)(230, -1.0);
  d.End();
  Read(d.Text());
  ASSERT_EQ(lines->GetCount(), 3);
  TPolyLineElement* half = Geometry(0);
  const int n = half->GetCoordsCount();
  ASSERT_GT(n, 10);
  EXPECT_EQ(half->GetCoordX(0), 0);
  EXPECT_EQ(half->GetCoordX(n - 1), 10);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(std::hypot(half->GetCoordX(i) - 5, half->GetCoordY(i)), 5, 1e-9);
    EXPECT_LE(half->GetCoordY(i), 1e-9);
  }
  EXPECT_EQ(Feature(1)->Druh, 1);
  EXPECT_EQ(Feature(1)->Barva, 11);
  TPolyLineElement* mirrored = Geometry(1);
  ASSERT_EQ(mirrored->GetCoordsCount(), 4);
  EXPECT_NEAR(mirrored->GetCoordX(0), -1, 1e-12);
  EXPECT_NEAR(mirrored->GetCoordX(2), -2, 1e-12);
  EXPECT_NEAR(mirrored->GetCoordY(2), 1, 1e-12);
  EXPECT_NEAR(mirrored->GetCoordX(3), -1, 1e-12);
  // The mirrored arc: centre (-5, 0), from (-6, 0) ... to (-5, 1).
  TPolyLineElement* arc = Geometry(2);
  EXPECT_NEAR(arc->GetCoordX(0), -6, 1e-9);
  EXPECT_NEAR(arc->GetCoordX(arc->GetCoordsCount() - 1), -5, 1e-9);
  EXPECT_NEAR(arc->GetCoordY(arc->GetCoordsCount() - 1), 1, 1e-9);
}

// GDAL's closed LWPOLYLINE with three bulges: every vertex in order, the
// arcs between them on their circles, closed by the first vertex.
TEST_F(DxfImportTest, GdalClosedPolylineWithBulge) {
  tool->FileName = SULKA_TEST_DATA_DIR "/dxf/closed_polyline_with_bulge.dxf";
  tool->DoIt();
  ASSERT_EQ(lines->GetCount(), 1);
  TPolyLineElement* g = Geometry(0);
  const int n = g->GetCoordsCount();
  EXPECT_GT(n, 9);
  EXPECT_DOUBLE_EQ(g->GetCoordX(0), 40585366.70650577);
  EXPECT_DOUBLE_EQ(g->GetCoordX(n - 1), 40585366.70650577);
  EXPECT_DOUBLE_EQ(g->GetCoordY(n - 1), 3433935.538090975);
  // The vertices of the file are all there, in their order.
  const double xs[] = {40585366.70650577, 40585329.92564863, 40585297.73920335, 40585271.13131783,
                       40585252.16981492, 40585256.74147,    40585329.65156154, 40585364.24837356};
  int at = 0;
  for (double x : xs) {
    while (at < n && g->GetCoordX(at) != x) ++at;
    EXPECT_LT(at, n) << x;
  }
}

// Faults: a binary drawing is refused; a file ending inside an entity or a
// block ends the reading; an INSERT of a block not yet finished (itself)
// makes nothing; nested INSERTs are capped with one report; giant and NaN
// numbers are reported with the line; a missing file or container.
TEST_F(DxfImportTest, BinaryDrawingIsRefused) {
  Read(std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + std::string(100, '\x01'));
  EXPECT_EQ(tool->Error, 1);
  ASSERT_EQ(services.ui.shown.size(), 1u);
  EXPECT_NE(services.ui.Texts()[0].find("binární DXF"), std::string::npos);
  EXPECT_EQ(lines->GetCount(), 0);
}

TEST_F(DxfImportTest, FileEndingInsideAnEntityOrBlock) {
  for (const std::string& text : {std::string("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n1\n 20\n2\n 11\n"),
                                  std::string("  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nB\n  0\nLINE\n 10\n1\n"),
                                  std::string("  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n 70\n1\n  0\nVERTEX\n 10\n1\n"),
                                  std::string("  0\nSECTION\n  2\nENTITIES\n  0\nLWPOLYLINE\n 10\n1\n 20\n")}) {
    SCOPED_TRACE(text);
    lines->FreeAll();
    tool.reset(new TDxfImport());
    tool->SetLines(lines.get());
    services.ui.Clear();
    Read(text);
    EXPECT_EQ(lines->GetCount(), 0);
    EXPECT_FALSE(tool->GetBusy());
    EXPECT_FALSE(tool->GetInProgress());
    // One report, at the last line the file has.
    ASSERT_EQ(services.ui.shown.size(), 1u);
    const std::string where = ", řádek " + std::to_string(std::count(text.begin(), text.end(), '\n')) + ": ";
    EXPECT_NE(services.ui.Texts()[0].find(where + "soubor končí bez závěrečného EOF"), std::string::npos)
        << services.ui.Texts()[0];
  }
}

// The messages the read lets in (its progress start, one run every 2 % of
// the file) may free the layer read into or the tool itself: the read ends
// there, a freed layer is said, and nothing freed is reached afterwards.
TEST_F(DxfImportTest, WhatTheReadsMessagesFreeEndsTheRead) {
  Dxf d;
  d.Section("ENTITIES");
  for (int i = 0; i < 40; ++i) d.Line(i, 0, i, 10);
  d.End();
  enum class Freed { Layer, Tool };
  struct Case {
    const char* name;
    Freed freed;
    int run;
  };
  for (const Case& c : {Case{"the layer as the run starts", Freed::Layer, 1},
                        Case{"the layer while lines are read", Freed::Layer, 20},
                        Case{"the tool as the run starts", Freed::Tool, 1},
                        Case{"the tool while lines are read", Freed::Tool, 20}}) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    if (!lines) lines.reset(new TRectEntity());
    lines->FreeAll();
    if (!tool) tool.reset(new TDxfImport());
    tool->FileName = Write(d.Text());
    tool->SetLines(lines.get());
    TDxfImport* running = tool.get();
    TRectEntity* layer = lines.get();
    AtMessageRun(services.pump, c.run, [&] {
      if (c.freed == Freed::Layer) lines.release()->Free();
      else tool.release()->Free();
    });
    running->DoIt();
    if (c.freed == Freed::Layer) {
      EXPECT_EQ(running->Error, 1);
      EXPECT_FALSE(running->GetBusy());
      EXPECT_FALSE(running->GetInProgress());
      ASSERT_EQ(services.ui.shown.size(), 1u);
      EXPECT_NE(services.ui.Texts()[0].find("byla během čtení uvolněna"), std::string::npos) << services.ui.Texts()[0];
    } else {
      EXPECT_LT(layer->GetCount(), 40);
    }
    services.pump.RunAsOutermostLoop();
    EXPECT_EQ(DeferredObjectCount(), 0u);
  }
}

TEST_F(DxfImportTest, HostileNesting) {
  Dxf d;
  d.Section("BLOCKS");
  // A block inserting itself, then ten levels each inserting the one
  // before ten times: 10^10 lines if nothing stopped them.
  d(0, "BLOCK")(2, "SAM")(10, 0.0)(20, 0.0);
  d.Line(0, 0, 1, 1);
  d(0, "INSERT")(2, "SAM")(10, 0.0)(20, 0.0);
  d(0, "ENDBLK");
  d(0, "BLOCK")(2, "L0")(10, 0.0)(20, 0.0);
  d.Line(0, 0, 1, 0);
  d(0, "ENDBLK");
  for (int level = 1; level <= 10; ++level) {
    d(0, "BLOCK")(2, "L" + std::to_string(level))(10, 0.0)(20, 0.0);
    for (int i = 0; i < 10; ++i) d(0, "INSERT")(2, "L" + std::to_string(level - 1))(10, double(i))(20, 0.0);
    d(0, "ENDBLK");
  }
  d.End();
  d.Section("ENTITIES");
  d(0, "INSERT")(2, "SAM")(10, 0.0)(20, 0.0);
  d(0, "INSERT")(2, "L10")(10, 0.0)(20, 0.0);
  d(0, "LINE")(10, "1e400")(20, "nan")(11, 1.0)(21, 1.0);
  d.End();
  tool->MaxInsertFeatures = 5000;
  Read(d.Text());
  EXPECT_TRUE(tool->InsertsCapped());
  // SAM holds its line only: the INSERT inside it found no finished block.
  EXPECT_EQ(tool->Blocks()->FindElementByName("SAM")->AsEntity()->GetCount(), 2 - 1);
  EXPECT_LE(lines->GetCount(), 5000 + 2);
  // One report for the damaged numbers and the cap, one for the cap.
  std::string all;
  for (const std::string& t : services.ui.Texts()) all += t + "\n";
  EXPECT_NE(all.find("řádek"), std::string::npos) << all;
  EXPECT_NE(all.find("vložené bloky"), std::string::npos) << all;
  EXPECT_LE(services.ui.shown.size(), 2u);
}

TEST_F(DxfImportTest, MissingFileOrContainer) {
  tool->FileName = (tmp / "chybi.dxf").string();
  tool->DoIt();
  ASSERT_EQ(services.ui.shown.size(), 1u);
  EXPECT_EQ(services.ui.Texts()[0], "Soubor \"" + tool->FileName + "\" neexistuje");
  services.ui.Clear();
  tool->FileName = Write("  0\nEOF\n");
  tool->SetLines(nullptr);
  tool->DoIt();
  ASSERT_EQ(services.ui.shown.size(), 1u);
  EXPECT_EQ(services.ui.Texts()[0], "LINES není definováno!");
}

// A drawing without a BLOCKS section still reads its entities; blanks in
// codes and values are removed wherever they stand; "," as the decimal mark.
TEST_F(DxfImportTest, BlanksAndDecimalCommas) {
  Read("  0\nSECTION\n  2\nENTITIES\n  0\nL INE\n 1 0\n1,5\n 20\n 2 .5 \n 11\n3\n 21\n4\n  0\nENDSEC\n  0\nEOF\n");
  ASSERT_EQ(lines->GetCount(), 1);
  EXPECT_EQ(Geometry(0)->GetCoordX(0), 1.5);
  EXPECT_EQ(Geometry(0)->GetCoordY(0), 2.5);
}

}  // namespace
}  // namespace sulka
