// The device that captures pen strokes as lines: what each sequence of pen
// moves leaves in its container, what still reaches the wrapped device, and
// the lines a real stroke-font letter and a real point symbol give.
#include "editing/editors/polylinedevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "core/elements/owned.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"
#include "render/drawing/pointsymbols.h"
#include "render/drawing/strokefont.h"
#include "render/recording_canvas.h"
#include "datafolders.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using testing::TRecordingCanvas;

// The captured lines as their vertices, "x,y x,y" each.
std::vector<std::string> Captured(TEntity* lines) {
  std::vector<std::string> out;
  for (TElement* e : lines->Children()) {
    auto* line = e ? e->As<TPolyLineElement>() : nullptr;
    if (!line) {
      out.push_back("not a line");
      continue;
    }
    std::string s;
    for (const TPointRec& p : line->Points()) s += fmt::format("{}{:g},{:g}", s.empty() ? "" : " ", p.X, p.Y);
    out.push_back(s);
  }
  return out;
}

// The capturing device over a canvas device at ten pixels a model unit
// (page 100 x 100, origin in its middle), and a container of its own.
struct CaptureFixture {
  CaptureFixture() {
    target = new TCanvasDevice();
    target->SetCanvas(&canvas);
    target->GetProjection()->Recalculate({0, 0}, target->GetPage(), 1000);
    device = new TPolyLine_Device();
    device->SetDevice(target);
    lines = new TRectEntity();
    device->SetLines(lines);
    canvas.Calls.clear();
  }
  ~CaptureFixture() {
    device->Free();
    target->Free();
  }

  ScopedHeadlessServices services;
  TRecordingCanvas canvas;
  TCanvasDevice* target = nullptr;
  TPolyLine_Device* device = nullptr;
  TRectEntity* lines = nullptr;
};

TEST(PolyLineDevice, PenMovesBecomeLines) {
  enum Op { Begin, Move, Line, End };
  struct Step {
    Op op;
    double x = 0, y = 0;
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"a stroke of three points", {{Begin}, {Move, 1, 2}, {Line, 3, 4}, {Line, 5, 2}, {End}}, {"1,2 3,4 5,2"}},
      {"two moves in a row leave no line for the first",
       {{Begin}, {Move, 1, 1}, {Move, 2, 2}, {Line, 3, 3}, {End}},
       {"2,2 3,3"}},
      {"a line before any move is ignored", {{Begin}, {Line, 9, 9}, {Move, 0, 0}, {Line, 1, 0}, {End}}, {"0,0 1,0"}},
      {"a move at the end leaves nothing", {{Begin}, {Move, 0, 0}, {Line, 1, 0}, {Move, 4, 4}, {End}}, {"0,0 1,0"}},
      {"each move starts a line", {{Begin}, {Move, 0, 0}, {Line, 1, 0}, {Move, 0, 1}, {Line, 1, 1}, {End}},
       {"0,0 1,0", "0,1 1,1"}},
      {"a new run does not go on with the last line",
       {{Begin}, {Move, 0, 0}, {Line, 1, 0}, {End}, {Begin}, {Line, 2, 0}, {End}},
       {"0,0 1,0"}},
      {"nothing drawn", {{Begin}, {End}}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CaptureFixture f;
    for (const Step& s : row.steps) {
      switch (s.op) {
        case Begin: f.device->BeginDrawing(); break;
        case Move: f.device->MoveTo(s.x, s.y); break;
        case Line: f.device->LineTo(s.x, s.y); break;
        case End: f.device->EndDrawing(); break;
      }
    }
    EXPECT_EQ(Captured(f.lines), row.lines);
    // Neither the pen moves nor the start and end of the run reach the
    // wrapped device (whose start would clear its picture).
    EXPECT_TRUE(f.canvas.Calls.empty());
  }
}

TEST(PolyLineDevice, OtherDrawingGoesOnToTheWrappedDevice) {
  CaptureFixture f;
  Owned<TPolyLineElement> ring(new TPolyLineElement());
  for (const TPointRec& p : {TPointRec{-1, -1}, {1, -1}, {1, 1}}) ring->AddXY(p.X, p.Y);
  f.device->BeginDrawing();
  f.device->Rectangle(-2, -2, 2, 2);
  f.device->Polyline(ring.get());
  f.device->MoveToDev(1, 2);
  f.device->LineToDev(3, 4);
  f.device->EllipseDev({10, 10, 21, 21});
  f.device->EndDrawing();
  EXPECT_EQ(f.canvas.Drawn(), (std::vector<std::string>{"Rectangle 30,30,70,70", "Polyline 40,60 60,60 60,40",
                                                        "LineTo 3,4", "Ellipse 10,10,21,21"}));
  EXPECT_TRUE(Captured(f.lines).empty());
}

TEST(PolyLineDevice, TheContainerIsHeldAsAChild) {
  CaptureFixture f;
  TRectEntity* first = f.lines;
  const int32_t firstHandle = HandleOf(first);
  EXPECT_GE(f.device->IndexOf(first), 0);
  f.device->SetLines(first);  // the same again keeps it
  EXPECT_EQ(ElementByHandle(firstHandle), first);

  f.device->MoveTo(0, 0);
  f.device->LineTo(1, 1);
  auto* second = new TEntity();
  f.device->SetLines(second);
  EXPECT_EQ(ElementByHandle(firstHandle), nullptr);
  // The line begun in the freed container is gone with it.
  f.device->LineTo(2, 2);
  f.device->MoveTo(5, 5);
  f.device->LineTo(6, 6);
  f.device->EndDrawing();
  EXPECT_EQ(Captured(second), (std::vector<std::string>{"5,5 6,6"}));

  f.device->SetLines(nullptr);
  f.device->BeginDrawing();
  f.device->MoveTo(0, 0);
  f.device->LineTo(1, 1);
  f.device->EndDrawing();
  EXPECT_EQ(f.device->GetLines(), nullptr);
  EXPECT_EQ(f.device->GetCount(), 2);  // the page and the projection alone
}

// The box of a line covers its points; its label point lies half way along.
void ExpectBoundsAndLabel(TPolyLineElement* line) {
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (const TPointRec& p : line->Points()) {
    minX = std::min(minX, p.X), minY = std::min(minY, p.Y), maxX = std::max(maxX, p.X), maxY = std::max(maxY, p.Y);
  }
  EXPECT_DOUBLE_EQ(line->GetMinX(), minX);
  EXPECT_DOUBLE_EQ(line->GetMinY(), minY);
  EXPECT_DOUBLE_EQ(line->GetMaxX(), maxX);
  EXPECT_DOUBLE_EQ(line->GetMaxY(), maxY);
  double x = 0, y = 0, angle = 0;
  line->PointAtLength(line->GetLength() / 2, x, y, angle);
  EXPECT_NEAR(line->GetAbsRefX(), x, 1e-9);
  EXPECT_NEAR(line->GetAbsRefY(), y, 1e-9);
}

void ExpectContainerCovers(TRectEntity* lines) {
  for (TElement* e : lines->Children()) {
    auto* line = e->As<TPolyLineElement>();
    ASSERT_NE(line, nullptr);
    EXPECT_LE(lines->GetMinX(), line->GetMinX());
    EXPECT_LE(lines->GetMinY(), line->GetMinY());
    EXPECT_GE(lines->GetMaxX(), line->GetMaxX());
    EXPECT_GE(lines->GetMaxY(), line->GetMaxY());
  }
}

using testing::DataFolders;

// The letter H of the plain stroke font is three strokes: two uprights and
// the bar. The text's start and the move past the letter leave no line.
TEST(PolyLineDevice, AStrokeFontLetterGivesALinePerStroke) {
  CaptureFixture f;
  DataFolders folders;
  Owned<TBGIFont> font(new TBGIFont());
  Owned<TBGIText> text(new TBGIText());
  text->SetVeta("H");
  text->FontNumber = 0;
  text->SizeMode = kSizeModeD;
  text->Height = 1;  // a model unit a font unit
  text->GetPosition()->SetX(100);
  text->GetPosition()->SetY(200);
  font->SetDevice(f.device);
  font->SetText(text.get());
  f.device->BeginDrawing();
  font->DrawText();
  f.device->EndDrawing();
  ASSERT_TRUE(font->IsFontLoaded());
  EXPECT_EQ(Captured(f.lines), (std::vector<std::string>{"101,200 101,212", "109,200 109,212", "101,206 109,206"}));
  for (TElement* e : f.lines->Children()) ExpectBoundsAndLabel(e->As<TPolyLineElement>());
  ExpectContainerCovers(f.lines);
  EXPECT_DOUBLE_EQ(f.lines->GetMinX(), 101);
  EXPECT_DOUBLE_EQ(f.lines->GetMaxY(), 212);
  EXPECT_TRUE(f.canvas.Drawn().empty());
}

// The point symbols draw through the same pen moves: the boundary stone is
// a square and its two diagonals.
TEST(PolyLineDevice, PointSymbolsAreCapturedToo) {
  CaptureFixture f;
  DataFolders folders;
  f.target->GetProjection()->SetVirtualScale(1000);
  TMaveLSymbols symbols(ServiceFile("Fonty.txt"));
  ASSERT_FALSE(symbols.Empty());
  symbols.SetDevice(f.device);
  f.device->BeginDrawing();
  symbols.DrawSymbol(0x0000FF, 1068, 0, 50, -20);
  f.device->EndDrawing();
  ASSERT_EQ(f.lines->GetCount(), 3);
  std::vector<size_t> vertices;
  for (TElement* e : f.lines->Children()) {
    auto* line = e->As<TPolyLineElement>();
    vertices.push_back(line->Points().size());
    ExpectBoundsAndLabel(line);
    // Around the symbol's point.
    EXPECT_LT(line->GetMinX(), 50);
    EXPECT_GT(line->GetMaxX(), 50);
  }
  EXPECT_EQ(vertices, (std::vector<size_t>{5, 2, 2}));
  ExpectContainerCovers(f.lines);
  EXPECT_TRUE(f.canvas.Drawn().empty());
}

}  // namespace
}  // namespace sulka
