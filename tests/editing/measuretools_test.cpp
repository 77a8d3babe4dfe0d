// The measuring tools driven by the events a map window posts, on a page
// of 200 x 100 pixels where ten pixels are a metre: what they report after
// every change, that activation, finishing and deactivation start from an
// empty line, the user script and the hand-back to the flash tool, and how
// the area tool draws its polygon.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "core/elements/message.h"
#include "core/elements/valueelements.h"
#include "editing/editors/measuretools.h"
#include "editor_fixture.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"
#include "render/recording_canvas.h"
#include "ui/inputevents.h"

namespace sulka::testing {
namespace {

// Fixture for tools whose only visible outcome is the messages they post. Tool makes and activates
// one, the tests feed it events through Run, and Reports picks the measuring messages out of
// window->seen. The activation itself already posts a report, so tests clear the list before the
// part they want to look at.
class MeasureToolsTest : public EditorTest {
 protected:
  // The expected texts contain decimals such as "2,5", so the separator is fixed to a comma here,
  // whatever the machine uses, and the old one is put back in TearDown.
  void SetUp() override {
    EditorTest::SetUp();
    savedSeparator_ = DecimalSeparator();
    SetDecimalSeparator(',');
  }
  void TearDown() override {
    SetDecimalSeparator(savedSeparator_);
    EditorTest::TearDown();
  }

  // A tool of the kind on the page device, active as the window makes it.
  TMeasureTool* Tool(bool area, TDevice* device = nullptr) {
    // The cast gives both branches of the conditional the common base type; without it the two
    // pointer types wouldn't match.
    TMeasureTool* tool = area ? static_cast<TMeasureTool*>(NewEditor<TMeasureAreaTool>(false))
                              : NewEditor<TMeasureLengthTool>(false);
    tool->SetName(area ? "Plocha" : "Delka");
    tool->SetDevice(device ? device : NewPageDevice());
    tool->Activate();
    // Delivers what the activation posted, so its report is in window->seen by the time the caller
    // gets the tool.
    DeliverAll();
    return tool;
  }

  // The reports the window got, "<code> <text>".
  std::vector<std::string> Reports() const {
    // Keeps the order of arrival and skips other messages, so a test can compare the whole list
    // and notice a missing or doubled report.
    std::vector<std::string> out;
    for (const Seen& s : window->seen)
      if (s.code == CodeOf(MessageCode::LengthText) || s.code == CodeOf(MessageCode::AreaText))
        out.push_back(std::to_string(s.code) + " " + s.text);
    return out;
  }

  // Messages posted while the tool is freed are delivered first and cleared afterwards; otherwise
  // they would turn up in the next row's reports.
  void Drop(TMeasureTool* tool) {
    window->FreeTool(tool);
    DeliverAll();
    window->seen.clear();
    main->seen.clear();
  }

 private:
  char savedSeparator_ = ',';
};

TEST_F(MeasureToolsTest, ReportsAfterEveryChange) {
  using namespace vk;
  struct Row {
    const char* name;
    bool area;
    std::vector<Ev> events;
    std::vector<std::string> reports;  // after the activation's "0:0"
  };
  // Code 58 reports total length and last side, 59 the area and last side. Forty pixels are 4 m,
  // so the sides 4 and 3 give "7:3". The drag passes through (40,35), which is 20 and 15 pixels
  // from the first vertex, hence 25 pixels or 2,5, and ends 30 pixels away at 3. The triangle has
  // 40 x 40 / 2 = 800 square pixels, or 8 square metres, and stays positive when clicked the other
  // way round.
  const std::vector<Row> rows = {
      {"one vertex", false, {ClickAt(20, 20)}, {"58 0:0"}},
      {"a polyline", false, {ClickAt(20, 20), ClickAt(60, 20), ClickAt(60, 50)}, {"58 0:0", "58 4:4", "58 7:3"}},
      {"a vertex dragged",
       false,
       {ClickAt(20, 20), ClickAt(60, 20), DragFrom(60, 20, 20, 50)},
       {"58 0:0", "58 4:4", "58 2,5:2,5", "58 3:3"}},
      {"the last vertex deleted",
       false,
       {ClickAt(20, 20), ClickAt(60, 20), ClickAt(60, 50), Press(Back)},
       {"58 0:0", "58 4:4", "58 7:3", "58 4:4"}},
      {"two vertices have no area", true, {ClickAt(20, 20), ClickAt(60, 20)}, {"59 0:0", "59 0:4"}},
      {"a triangle", true, {ClickAt(20, 20), ClickAt(60, 20), ClickAt(60, 60)}, {"59 0:0", "59 0:4", "59 8:4"}},
      {"the triangle the other way round",
       true,
       {ClickAt(60, 60), ClickAt(60, 20), ClickAt(20, 20)},
       {"59 0:0", "59 0:4", "59 8:4"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TMeasureTool* tool = Tool(r.area);
    const std::string start = r.area ? "59 0:0" : "58 0:0";
    EXPECT_EQ(Reports(), std::vector<std::string>{start});
    window->seen.clear();
    Run(tool, r.events);
    EXPECT_EQ(Reports(), r.reports);
    Drop(tool);
  }
}

TEST_F(MeasureToolsTest, PublishesItsMeasuresByName) {
  auto* tool = static_cast<TMeasureAreaTool*>(Tool(true));
  Run(tool, {ClickAt(20, 20), ClickAt(60, 20), ClickAt(60, 60)});
  struct Row {
    const char* property;
    const char* text;
  };
  // Length 8 is the two clicked sides of 4 m each; the side that would close the triangle isn't
  // counted.
  for (const Row& r : {Row{"Length", "8"}, Row{"LastLength", "4"}, Row{"Area", "8"}}) {
    SCOPED_TRACE(r.property);
    // Both texts are turned into numbers first, so the check doesn't depend on how the property
    // writes its decimals.
    EXPECT_DOUBLE_EQ(StrToFloatAny(tool->GetPropertyText(r.property)), StrToFloatAny(r.text));
  }
  tool->SetPropertyText("UserScript", "Mereni.zof");
  EXPECT_EQ(tool->GetUserScript(), "Mereni.zof");
  tool->SetPropertyText("UsePattern", "TRUE");
  EXPECT_TRUE(tool->GetUsePattern());
  EXPECT_TRUE(tool->CanCreateNewObject);
}

TEST_F(MeasureToolsTest, FinishingRunsTheScriptStartsAnewAndHandsBack) {
  struct Row {
    const char* name;
    const char* script;
    bool canBeFlash;
    bool flashTool;
    bool scriptRun;
    bool handedBack;
  };
  // The script and the hand-back are independent. The script runs whenever one is named, while the
  // hand-back needs both CanBeFlash and a flash tool, so the last two rows, with one of them each,
  // hand nothing back.
  for (const Row& r : {Row{"plain", "", false, false, false, false},
                       Row{"with a script", "Mereni.zof", false, false, true, false},
                       Row{"flash", "", true, true, false, true},
                       Row{"flash without a flash tool", "", true, false, false, false},
                       Row{"a flash tool but no flash", "Mereni.zof", false, true, true, false}}) {
    SCOPED_TRACE(r.name);
    TMeasureTool* tool = Tool(false);
    tool->SetUserScript(r.script);
    tool->CanBeFlash = r.canBeFlash;
    TMeasureTool* other = nullptr;
    if (r.flashTool) {
      other = NewEditor<TMeasureAreaTool>(false);
      tool->SetFlashTool(other);
    }
    Run(tool, {ClickAt(20, 20), ClickAt(60, 20)});
    // Cleared after the two clicks, so what follows contains only what the finishing right click
    // causes.
    window->seen.clear();
    main->seen.clear();
    Run(tool, {RightAt(60, 20)});
    DeliverAll();
    // A new measurement, reported.
    ASSERT_NE(tool->Working(), nullptr);
    EXPECT_EQ(tool->Working()->GetCoordsCount(), 0);
    EXPECT_EQ(Reports(), std::vector<std::string>{"58 0:0"});
    // The script message is looked for in both the main and the window list, so a second run
    // posted to the other one would show up as an extra entry.
    std::vector<std::string> scripts;
    for (const Seen& s : main->seen)
      if (s.code == CodeOf(MessageCode::RunScriptFile)) scripts.push_back(s.text);
    for (const Seen& s : window->seen)
      if (s.code == CodeOf(MessageCode::RunScriptFile)) scripts.push_back(s.text);
    EXPECT_EQ(scripts, r.scriptRun ? std::vector<std::string>{r.script} : std::vector<std::string>{});
    // The message carries the handle of the tool to activate, which must be the flash tool and not
    // the measuring tool itself.
    std::vector<int32_t> handedTo;
    for (const Seen& s : window->seen)
      if (s.code == CodeOf(MessageCode::ActivateImageTool)) handedTo.push_back(s.data);
    EXPECT_EQ(handedTo, r.handedBack ? std::vector<int32_t>{HandleOf(other)} : std::vector<int32_t>{});
    if (other) window->FreeTool(other);
    Drop(tool);
  }
}

TEST_F(MeasureToolsTest, ActivationAndDeactivationStartFromAnEmptyLine) {
  for (const bool area : {false, true}) {
    SCOPED_TRACE(area ? "area" : "length");
    TMeasureTool* tool = Tool(area);
    Run(tool, {ClickAt(20, 20), ClickAt(60, 20), ClickAt(60, 60)});
    ASSERT_EQ(tool->Working()->GetCoordsCount(), 3);
    window->seen.clear();
    // Deactivating has to empty the three vertices and also report the empty line, so that no old
    // measure stays on display.
    tool->Deactivate();
    DeliverAll();
    EXPECT_FALSE(tool->GetActive());
    EXPECT_EQ(tool->Working()->GetCoordsCount(), 0);
    EXPECT_EQ(tool->GetLength(), 0);
    EXPECT_EQ(Reports(), std::vector<std::string>{area ? "59 0:0" : "58 0:0"});
    // Whatever these clicks leave in the tool while it is inactive, the activation that follows
    // must start with no vertices.
    Run(tool, {ClickAt(20, 20), ClickAt(60, 20)});
    tool->Activate();
    DeliverAll();
    EXPECT_TRUE(tool->GetActive());
    EXPECT_EQ(tool->Working()->GetCoordsCount(), 0);
    // Closing never asks, whatever was measured.
    Run(tool, {ClickAt(20, 20), ClickAt(60, 20)});
    EXPECT_TRUE(tool->CanCloseActive());
    EXPECT_TRUE(services.ui.shown.empty());
    // Esc starts anew without a question either.
    window->seen.clear();
    Run(tool, {Press(vk::Escape)});
    EXPECT_TRUE(services.ui.shown.empty());
    EXPECT_EQ(tool->Working()->GetCoordsCount(), 0);
    EXPECT_EQ(Reports(), std::vector<std::string>{area ? "59 0:0" : "58 0:0"});
    Drop(tool);
  }
}

TEST_F(MeasureToolsTest, NamesItsCursorsInOrder) {
  // These names are shared by both tools and follow the first cursor, the only one that differs.
  // The comparison covers the order too, as the position in the list matters here.
  const std::vector<std::string> rest{"MOVE_POINT", "INSERT_POINT", "SNAP_LPOINT", "SNAP_LBODY", "NOSELECT"};
  for (const bool area : {false, true}) {
    SCOPED_TRACE(area ? "area" : "length");
    TMeasureTool* tool = Tool(area);
    tool->GetCursor();
    std::vector<std::string> names;
    TIntegerListElement* cursors = tool->GetCursors();
    for (int i = 0; i < cursors->GetCount(); ++i) names.push_back(cursors->GetElement(i)->GetName());
    std::vector<std::string> expected{area ? "SELECTAREA" : "LINESELECT"};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(names, expected);
    Drop(tool);
  }
}

// The outline: a polyline from two vertices, the area tool's polygon from
// three, filled with the hatch only with UsePattern; nothing without a
// vertex.
TEST_F(MeasureToolsTest, DrawsTheMeasuredOutline) {
  struct Row {
    const char* name;
    bool area;
    bool pattern;
    int clicks;
    const char* outline;  // the outline's drawing call, "" none
    bool filled;          // the brush of the outline is not clear
  };
  // The hatch follows UsePattern and not the shape: two vertices of the area tool are still a
  // polyline, but are drawn with the hatched brush. A single vertex has no outline, though
  // something is drawn for it.
  for (const Row& r : {Row{"nothing yet", true, true, 0, "", false}, Row{"one vertex", false, false, 1, "", false},
                       Row{"a line", false, false, 3, "Polyline", false},
                       Row{"an area of two", true, true, 2, "Polyline", true},
                       Row{"an area", true, false, 3, "Polygon", false},
                       Row{"a hatched area", true, true, 3, "Polygon", true}}) {
    SCOPED_TRACE(r.name);
    TRecordingCanvas canvas;
    auto* device = new TCanvasDevice();
    device->SetCanvas(&canvas);
    device->GetProjection()->Recalculate({500, 300}, device->GetPage(), 1000);
    TMeasureTool* tool = Tool(r.area, device);
    if (r.pattern) tool->SetPropertyText("UsePattern", "TRUE");
    const Px at[] = {{20, 20}, {60, 20}, {60, 60}};
    for (int i = 0; i < r.clicks; ++i) Run(tool, {ClickAt(at[i].x, at[i].y)});
    // Drops what the clicks drew, so the calls examined come from the one DrawEdited below.
    canvas.Calls.clear();
    tool->DrawEdited();
    // The outline and the brush it was drawn with.
    std::string outline, brush;
    // Remembers the latest SetBrush while walking the calls, so at the outline brush holds the one
    // in force. Only the first outline counts; later calls no longer change the result.
    for (const std::string& c : canvas.Calls) {
      if (c.rfind("SetBrush", 0) == 0) brush = c;
      // The markers are closed paths of five points; the outline has fewer.
      const bool polyline = c.rfind("Polyline", 0) == 0 && std::count(c.begin(), c.end(), ' ') < 5;
      if (outline.empty() && (c.rfind("Polygon", 0) == 0 || polyline)) {
        outline = polyline ? "Polyline" : "Polygon";
        EXPECT_EQ(brush.find("clear") == std::string::npos, r.filled) << brush;
      }
    }
    EXPECT_EQ(outline, r.outline);
    EXPECT_EQ(canvas.Calls.empty(), r.clicks == 0);
    // The canvas lives on the stack for this row only, so the device must let go of it before the
    // row ends.
    device->SetCanvas(nullptr);
    Drop(tool);
  }
}

// Switching the hatch while the tool is active erases the drawing and draws
// it again, so the exclusive-or picture stays whole.
TEST_F(MeasureToolsTest, SwitchingTheHatchRedrawsWhileActive) {
  for (const bool active : {true, false}) {
    SCOPED_TRACE(active ? "active" : "inactive");
    TRecordingCanvas canvas;
    auto* device = new TCanvasDevice();
    device->SetCanvas(&canvas);
    device->GetProjection()->Recalculate({500, 300}, device->GetPage(), 1000);
    auto* tool = static_cast<TMeasureAreaTool*>(Tool(true, device));
    Run(tool, {ClickAt(20, 20), ClickAt(60, 20), ClickAt(60, 60)});
    // Uses SetActive and not Deactivate, which would empty the line and leave no polygon that
    // could be redrawn.
    if (!active) tool->SetActive(false);
    canvas.Calls.clear();
    tool->SetUsePattern(true);
    int polygons = 0;
    for (const std::string& c : canvas.Drawn()) polygons += c.rfind("Polygon", 0) == 0;
    // When active, one polygon erases the old picture and the second draws the new one. An
    // inactive tool has no picture to keep whole, so it draws none and only takes the setting.
    EXPECT_EQ(polygons, active ? 2 : 0);
    EXPECT_TRUE(tool->GetUsePattern());
    device->SetCanvas(nullptr);
    Drop(tool);
  }
}

}  // namespace
}  // namespace sulka::testing
