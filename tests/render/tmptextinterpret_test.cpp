// The temporary texts' drawing on the recording canvas.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "exchange/tmptext.h"
#include "recording_canvas.h"
#include "render/drawing/device.h"
#include "render/drawing/tmptextinterpret.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using testing::TRecordingCanvas;

// A page of 100 x 100 pixels at 1 : 1000 centred on the origin: a pixel is
// 0.1 model units; the canvas has 254 pixels an inch (10,000 a metre).
class TmpTextInterpretTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device = new TCanvasDevice();
    device->GetPage()->PageRect = {0, 0, 100, 100};
    device->GetPage()->SetResolution(10000, 10000);
    device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
    device->SetCanvas(&canvas);
  }
  void TearDown() override { device->Free(); }
  TtmpText* Text(const std::string& text, double height) {
    auto* t = new TtmpText();
    t->SetBounds(TRectRec{-2, -2, 2, 2});
    t->SetAbsRefX(0);
    t->SetAbsRefY(0);
    t->Text = text;
    t->TextHeight = height;
    t->TextColor = 0x123456;
    t->FontName = "Arial";
    texts.reset(t);
    return t;
  }
  void Draw(TtmpText* t) {
    Owned<TTMPTextInterpret> interpret(new TTMPTextInterpret());
    interpret->Start(device);
    interpret->SetInput(t);
    interpret->DoIt();
    interpret->Finish();
  }
  std::vector<std::string> Calls(const char* prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : canvas.Calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
  // The pen colours in the order they changed.
  std::vector<std::string> Pens() const {
    std::vector<std::string> out;
    for (const std::string& c : Calls("SetPen "))
      if (out.empty() || out.back() != c) out.push_back(c);
    return out;
  }

  ScopedHeadlessServices services;
  TRecordingCanvas canvas;
  TCanvasDevice* device = nullptr;
  Owned<TtmpText> texts;
};

TEST_F(TmpTextInterpretTest, OnlyTheTemporaryTextClassItself) {
  TTMPTextInterpret i;
  TtmpText t;
  TRectEntity r;
  EXPECT_TRUE(i.IsItsClass(&t));
  EXPECT_TRUE(i.QProcessBefore(&t));
  EXPECT_FALSE(i.IsItsClass(&r));
  EXPECT_FALSE(i.IsItsClass(nullptr));
}

TEST_F(TmpTextInterpretTest, CrossBoxAndLinesOneTextHeightApartAboveThePoint) {
  TtmpText* t = Text("125\r\n3\r\nx", 2);
  Draw(t);
  // 2 / (10000 / (254 × 1000 / 25.4)) with the canvas's 254 pixels an inch.
  EXPECT_DOUBLE_EQ(t->TextSize, 2);
  const std::vector<std::string> pens = Pens();
  ASSERT_GE(pens.size(), 2u) << ::testing::PrintToString(canvas.Calls);
  EXPECT_EQ(pens[pens.size() - 2], "SetPen 0000FF 1");
  EXPECT_EQ(pens.back(), "SetPen 00FF00 1");
  // The cross: half a model unit is 5 pixels about (50, 50).
  EXPECT_NE(std::find(canvas.Calls.begin(), canvas.Calls.end(), "LineTo 55,50"), canvas.Calls.end());
  EXPECT_NE(std::find(canvas.Calls.begin(), canvas.Calls.end(), "LineTo 50,45"), canvas.Calls.end());
  // The box: (-2, -2) .. (2, 2) is 30 .. 70.
  EXPECT_NE(std::find(canvas.Calls.begin(), canvas.Calls.end(), "LineTo 70,70"), canvas.Calls.end());
  EXPECT_NE(std::find(canvas.Calls.begin(), canvas.Calls.end(), "LineTo 30,30"), canvas.Calls.end());
  // A cell 12 pixels high (1.2 model units) with the canvas's descent of 3
  // pixels: the block of three lines stands on the reference point (pixel
  // row 50) with the last base line on it, the lines one cell apart.
  const std::vector<std::string> texts = Calls("TextOut");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "TextOut 50,17 125 esc=0");
  EXPECT_EQ(texts[1], "TextOut 50,29 3 esc=0");
  EXPECT_EQ(texts[2], "TextOut 50,41 x esc=0");
  EXPECT_EQ(canvas.Font.Size, 20);
  EXPECT_EQ(canvas.Font.Color, TColor(0x123456));
}

TEST_F(TmpTextInterpretTest, TinyTextIsAFivePixelStroke) {
  TtmpText* t = Text("45", 0.1);
  Draw(t);
  EXPECT_TRUE(Calls("TextOut").empty());
  const std::vector<std::string> pens = Pens();
  ASSERT_GE(pens.size(), 3u) << ::testing::PrintToString(canvas.Calls);
  EXPECT_EQ(pens.back(), "SetPen 123456 1");
  EXPECT_EQ(canvas.Calls.back(), "LineTo 55,50");
}

TEST_F(TmpTextInterpretTest, TextSizeIsSetOnceAndKept) {
  TtmpText* t = Text("7", 2);
  t->TextSize = 0.5;
  Draw(t);
  EXPECT_DOUBLE_EQ(t->TextSize, 0.5);
  EXPECT_EQ(canvas.Font.Size, 5);
}

TEST_F(TmpTextInterpretTest, TurnedTextKeepsItsAngle) {
  TtmpText* t = Text("7", 2);
  t->TextAngle = 3.14159265358979323846 / 2;
  Draw(t);
  const std::vector<std::string> texts = Calls("TextOut");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("esc=900"), std::string::npos) << texts[0];
}

}  // namespace
}  // namespace sulka
