// A graphic frame put into a form under Qt's offscreen platform shows the
// sample block, drawn by the standard interpret script, and switches to
// another element keeping its view; its picture is grabbed to a file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <chrono>
#include <filesystem>

#include "core/elements/owned.h"
#include "exchange/block/blockreader.h"
#include "geometry/features.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/rectentity.h"
#include "render/drawing/blockinterprets.h"
#include "render/drawing/device.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/standardscript.h"
#include "shell/graphicframe.h"
#include "shell_fixture.h"
#include "ui/formtool.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {
namespace {

const std::string kData = std::string(SULKA_SOURCE_DIR) + "/data/";

// Holds the sample as one entity in the world's object model, with Qt widget and bitmap services
// in place so that a frame made by a test draws real pixels. The script, interpret and frame
// modules are registered before a test makes objects of their classes.
class GraphicFrameQtTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RegisterStandardScriptModule();
    RegisterBlockInterpretClasses();
    RegisterGraphicFrameModule();
    Services().Install(ServiceSet().With(QtWidgetServices()).With(QtBitmapServices()));
    data = new TRectEntity();
    data->SetName("DATA");
    Owned<TMaveLBlokReader> reader(new TMaveLBlokReader());
    reader->SetBlockName(kData + "samples/VRANOV.BLK");
    // The casts give the list one element type. A layer the reader returns as null is left out, so
    // the entity may hold fewer than three children.
    for (TElement* layer : {static_cast<TElement*>(reader->ReadAreas()), static_cast<TElement*>(reader->ReadLines()),
                            static_cast<TElement*>(reader->ReadTexts())})
      if (layer) data->SetNextElement(layer);
    // Must follow the loop above, since the bounds come from the children added there.
    data->ExtendByChildren();
    world->GetObjectModel()->SetNextElement(data);
  }
  void TearDown() override {
    // Handling a message can post another, so both queues are turned several times before the base
    // fixture takes the world down.
    for (int i = 0; i < 6; ++i) {
      QApplication::processEvents();
      Deliver();
    }
    ShellTest::TearDown();
    QApplication::processEvents();
  }
  // Runs the queues until the frame reported a finished drawing to the main
  // tool, or a generous deadline passed.
  bool WaitForDrawing(TElement* frame) {
    // The main tool's list keeps earlier reports, so a wait ends only when the count exceeds the
    // one remembered from the last wait. After a first wait that stored 1, the second needs at
    // least 2.
    const size_t before = reported;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      QApplication::processEvents();
      Deliver();
      size_t n = 0;
      for (const auto& s : main->seen)
        if (s.code == 3 && s.data == HandleOf(frame)) ++n;
      if (n > before) {
        reported = n;
        // The picture the device finished goes to the image (message 52).
        for (int i = 0; i < 3; ++i) {
          QApplication::processEvents();
          Deliver();
        }
        return true;
      }
    }
    return false;
  }
  // Counts sampled pixels that differ from the middle one, not distinct colours. It takes every
  // third pixel of the central half in both directions: a 480 by 360 picture gives 80 by 60, or
  // 4800 samples.
  static int Colours(const QImage& img) {
    int colours = 0;
    const QRgb first = img.pixel(img.width() / 2, img.height() / 2);
    for (int y = img.height() / 4; y < img.height() * 3 / 4; y += 3)
      for (int x = img.width() / 4; x < img.width() * 3 / 4; x += 3)
        if (img.pixel(x, y) != first) ++colours;
    return colours;
  }
  TRectEntity* data = nullptr;
  size_t reported = 0;
};

TEST_F(GraphicFrameQtTest, AFormShowsTheSampleInItsFrame) {
  auto* form = new TFormTool();
  form->SetName("Prehled");
  world->SetNextElement(form);
  form->SetCaption("Přehled");
  form->SetWidth(480);
  form->SetHeight(360);
  auto* frame = new TFenraGraphicFrame();
  frame->SetName("Mapka");
  frame->GetFrame()->SetAlign(TAlign::alClient);
  form->AddTool(frame);
  Owned<TUniversalMavelScriptCreator> creator(new TUniversalMavelScriptCreator());
  creator->DoIt();
  auto* script = creator->GetOutput()->As<TInterpretScript>();
  ASSERT_NE(script, nullptr);
  // Detaches the script from the creator, which ends with this test's scope while the frame still
  // needs the script for drawing.
  creator->SetOutput(nullptr);
  world->SetNextElement(script);
  frame->SetInterpretScript(script);
  form->SetVisible(true);
  QApplication::processEvents();
  ASSERT_GT(frame->Image()->Width(), 300);
  frame->SetInput(data);
  frame->SetPropertyBoolean("ViewAll", true);
  frame->DoIt();
  ASSERT_TRUE(WaitForDrawing(frame));
  const std::string png = (std::filesystem::temp_directory_path() / "sulka_graphicframe.png").string();
  ASSERT_TRUE(form->GetForm()->GrabToFile(png));
  QImage img(QString::fromStdString(png));
  ASSERT_FALSE(img.isNull());
  // A picture of one flat colour would give 0 here.
  EXPECT_GT(Colours(img), 50);

  // Another element shown in its place keeps the view.
  const double scale = frame->GetScale();
  const double cx = frame->GetDevice()->GetProjection()->GetCenter_X();
  TElement* lines = nullptr;
  // There is no break, so the last polyline collection among the children is the one shown.
  for (TElement* c : data->Children())
    if (c->Is<TPolyLineCollection>()) lines = c;
  ASSERT_NE(lines, nullptr);
  frame->SetNewThematic(lines);
  frame->DoIt();
  ASSERT_TRUE(WaitForDrawing(frame));
  // Scale and centre were read before the switch; fitting the view to the lines alone could change
  // both.
  EXPECT_DOUBLE_EQ(frame->GetScale(), scale);
  EXPECT_DOUBLE_EQ(frame->GetDevice()->GetProjection()->GetCenter_X(), cx);
  const std::string only = (std::filesystem::temp_directory_path() / "sulka_graphicframe_lines.png").string();
  ASSERT_TRUE(form->GetForm()->GrabToFile(only));
  QImage linesImg(QString::fromStdString(only));
  EXPECT_GT(Colours(linesImg), 50);
}

}  // namespace
}  // namespace sulka::testing
