// Node marks on a recording canvas: the triangle, the colour and the text
// each interpret gives a node by its name and its number of branches.

#include "render/drawing/nodeinterprets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/nodes.h"
#include "platform/ui.h"
#include "recording_canvas.h"
#include "render/drawing/device.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using testing::TRecordingCanvas;

TPolyLineElement* Line(double x1, double y1, double x2, double y2) {
  auto* l = new TPolyLineElement();
  l->AddXY(x1, y1);
  l->AddXY(x2, y2);
  l->RecalculateBoundsFromCoords();
  return l;
}

TEST(NodeInterpretTest, TriangleColourAndTextByKindAndName) {
  struct Row {
    const char* name;
    bool ex;
    const char* nodeName;  // nullptr: no name of its own
    const char* pen;
    const char* text;
    int32_t fontSize;
  };
  const std::vector<Row> rows = {
      {"plain: red, the count", false, nullptr, "SetPen 0000FF 3", "TextOut 55,45 3 esc=0", 8},
      {"plain ignores the name", false, "3", "SetPen 0000FF 3", "TextOut 55,45 3 esc=0", 8},
      {"ex without a name: red", true, nullptr, "SetPen 0000FF 3", "TextOut 55,45  3 esc=0", 10},
      {"ex named 3: magenta, flagged !", true, "3", "SetPen FF00FF 3", "TextOut 55,45  3 ! esc=0", 10},
      {"ex named 2: green, flagged *", true, "2", "SetPen 00FF00 3", "TextOut 55,45  3 * esc=0", 10},
      {"ex named 7: green", true, "7", "SetPen 00FF00 3", "TextOut 55,45  3 esc=0", 10},
      {"ex named with no number: red", true, "3a", "SetPen 0000FF 3", "TextOut 55,45  3 esc=0", 10},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScopedHeadlessServices services;
    // Three lines of a layer leave the node at the model origin.
    auto* layer = new TPolyLineString();
    auto* node = new TNode();
    for (TPolyLineElement* l : {Line(0, 0, 2, 0), Line(0, 0, 0, 2), Line(0, 0, -2, -1)}) {
      layer->AddElement(l);
      node->AddLine(l, true);
    }
    if (r.nodeName) node->SetName(r.nodeName);
    // 100 x 100 pixels at 1 : 1000: a pixel is 0.1, the origin is pixel 50,50.
    TRecordingCanvas canvas;
    auto* device = new TCanvasDevice();
    device->GetPage()->PageRect = {0, 0, 100, 100};
    device->GetPage()->SetResolution(10000, 10000);
    device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
    device->SetCanvas(&canvas);
    TNodeInterpret* interpret = r.ex ? new TNodeInterpretEx() : new TNodeInterpret();
    interpret->Start(device);
    canvas.Calls.clear();
    interpret->SetInput(node);
    interpret->DoIt();
    interpret->Finish();
    ASSERT_FALSE(canvas.Calls.empty());
    EXPECT_EQ(canvas.Calls.front(), r.pen);
    // The triangle's corners five pixels off the node, then the text at the
    // upper right corner; nothing of the node's lines.
    EXPECT_EQ(canvas.Drawn(),
              (std::vector<std::string>{"LineTo 50,45", "LineTo 55,55", "LineTo 45,55", r.text}));
    EXPECT_EQ(canvas.Font.Size, r.fontSize);
    interpret->SetDevice(nullptr);
    interpret->Free();
    device->Free();
    node->Free();
    layer->Free();
  }
}

TEST(NodeInterpretTest, OnlyNodesAreDrawnAndBothAreRegistered) {
  ScopedHeadlessServices services;
  TPolyLineElement* line = Line(0, 0, 1, 1);
  for (TNodeInterpret* i : std::vector<TNodeInterpret*>{new TNodeInterpret(), new TNodeInterpretEx()}) {
    EXPECT_FALSE(i->IsItsClass(line));
    EXPECT_FALSE(i->QProcessBefore(line));
    i->Free();
  }
  EXPECT_NE(FindElementClass("TNodeInterpret"), nullptr);
  EXPECT_NE(FindElementClass("TNodeInterpretEx"), nullptr);
  line->Free();
}

}  // namespace
}  // namespace sulka
