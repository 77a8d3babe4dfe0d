// The measure monitor: the label each report of the measuring tools
// becomes under the monitor's words, pictures and units, that the last
// report wins, that it leaves the window its messages, and that it ignores
// what is no report.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "core/elements/message.h"
#include "shell/measuremonitor.h"
#include "shell_fixture.h"

namespace sulka::testing {
namespace {

// Feeds text reports to a measure monitor the way a window would and compares the label it then
// shows. Each test gets its monitors through Monitor(), which hangs them on the recorder that
// SetUp places in the world, and passes messages through Send() or Report(). The decimal separator
// is shared by the whole process, so SetUp saves it and TearDown puts it back, whatever a test has
// set in between.
class MeasureMonitorTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    savedSeparator_ = DecimalSeparator();
    owner = new TShellRecorder();
    world->SetNextElement(owner);
  }
  void TearDown() override {
    SetDecimalSeparator(savedSeparator_);
    ShellTest::TearDown();
  }
  TMeasureMonitorFrame* Monitor() {
    auto* m = new TMeasureMonitorFrame();
    owner->AddTool(m);
    return m;
  }
  // The message as the window hands it on; whether the monitor kept it.
  static bool Send(TMeasureMonitorFrame* monitor, TFenraMessage* m) {
    // HandleMessage takes the pointer by reference and may clear it, so the message is freed here
    // only if the pointer is still set afterwards. The caller gives the message up and must not
    // use it after the call.
    TFenraMessage* msg = m;
    bool handled = false;
    monitor->HandleMessage(msg, handled);
    if (msg) msg->Free();
    return handled;
  }
  static bool Report(TMeasureMonitorFrame* monitor, MessageCode code, const std::string& text) {
    return Send(monitor, new TFenraTextMessage(code, nullptr, nullptr, text));
  }

  TShellRecorder* owner = nullptr;

 private:
  char savedSeparator_ = ',';
};

TEST_F(MeasureMonitorTest, ShowsEachReportByItsPicture) {
  struct Row {
    const char* name;
    MessageCode code;
    const char* report;
    const char* words;   // LengthText or AreaText
    const char* format;  // LengthFormat or AreaFormat
    bool inHectares;
    char separator;
    const char* label;
  };
  const MessageCode kLength = MessageCode::LengthText, kArea = MessageCode::AreaText;
  for (const Row& r : {
           Row{"length, general format", kLength, "12,5:2,5", "Délka", "", false, ',', "Délka 12,5 m"},
           Row{"length by a picture", kLength, "1234,5678:1", "Délka", "#,##0.00", false, ',', "Délka 1 234,57 m"},
           Row{"length with a point", kLength, "12.5:2.5", "L", "0.000", false, '.', "L 12.500 m"},
           Row{"the other separator read too", kLength, "12.5:2.5", "L", "0.0", false, ',', "L 12,5 m"},
           Row{"no words", kLength, "3:3", "", "0", false, ',', " 3 m"},
           Row{"no number", kLength, "nic:3", "Délka", "0.0", false, ',', "Délka 0,0 m"},
           Row{"no colon", kLength, "7", "Délka", "0", false, ',', "Délka 7 m"},
           Row{"square metres as reported", kArea, "25000:10", "Plocha", "0.0", false, ',', "Plocha 25000,0 m2"},
           Row{"hectares", kArea, "25000:10", "Plocha", "0.00", true, ',', "Plocha 2,50 ha"},
           Row{"hectares, general format", kArea, "12345:10", "Plocha", "", true, ',', "Plocha 1,2345 ha"},
           Row{"no area yet", kArea, "0:0", "Plocha", "0.00;;nic", true, ',', "Plocha nic ha"},
       }) {
    SCOPED_TRACE(r.name);
    // The separator must be set before the report is sent, since it governs the label's decimal
    // sign: 12.5 under the picture 0.0 reads 12,5 when the separator is a comma.
    SetDecimalSeparator(r.separator);
    // A new monitor for each row keeps the words and formats of one row from leaking into the
    // next.
    TMeasureMonitorFrame* monitor = Monitor();
    monitor->SetPropertyText(r.code == kLength ? "LengthText" : "AreaText", r.words);
    monitor->SetPropertyText(r.code == kLength ? "LengthFormat" : "AreaFormat", r.format);
    monitor->SetPropertyText("AreaInHA", r.inHectares ? "TRUE" : "FALSE");
    // The monitor must leave the message unhandled, so that others can still receive it.
    EXPECT_FALSE(Report(monitor, r.code, r.report));
    EXPECT_EQ(monitor->GetText(), r.label);
    owner->FreeTool(monitor);
  }
}

TEST_F(MeasureMonitorTest, TheLastReportWinsAndOthersAreIgnored) {
  SetDecimalSeparator(',');
  TMeasureMonitorFrame* monitor = Monitor();
  monitor->LengthText = "Délka";
  monitor->AreaText = "Plocha";
  monitor->AreaInHA = true;
  ASSERT_NE(monitor->GetFrame(), nullptr);
  EXPECT_EQ(monitor->GetText(), "");
  struct Step {
    TFenraMessage* message;
    const char* label;
  };
  // The steps share one monitor and their order matters: the two ignored messages must leave the
  // label at the 7 m set just before them. Send() disposes of each message, so a step can run only
  // once.
  const std::vector<Step> steps = {
      {new TFenraTextMessage(MessageCode::LengthText, nullptr, nullptr, "4:4"), "Délka 4 m"},
      {new TFenraTextMessage(MessageCode::AreaText, nullptr, nullptr, "20000:4"), "Plocha 2 ha"},
      {new TFenraTextMessage(MessageCode::LengthText, nullptr, nullptr, "7:3"), "Délka 7 m"},
      // not a text message with a report's code, another code's text
      {new TFenraMessage(CodeOf(MessageCode::AreaText), nullptr, nullptr, nullptr), "Délka 7 m"},
      {new TFenraTextMessage(MessageCode::StatusText, nullptr, nullptr, "5:5"), "Délka 7 m"},
      {new TFenraTextMessage(MessageCode::AreaText, nullptr, nullptr, "0:0"), "Plocha 0 ha"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    EXPECT_FALSE(Send(monitor, s.message));
    EXPECT_EQ(monitor->GetText(), s.label);
  }
  IControl* frame = monitor->GetFrame();
  EXPECT_EQ(frame->Width(), TMeasureMonitor_FRAME::kWidth);
  EXPECT_EQ(frame->Height(), TMeasureMonitor_FRAME::kHeight);
  EXPECT_NE(frame->FindControl("l_Text"), nullptr);
}

}  // namespace
}  // namespace sulka::testing
