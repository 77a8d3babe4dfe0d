// The tablet element over the scripted line: activation from its
// configuration file, the initialisation string, points to the handler.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "exchange/serial/tablet.h"
#include "serial/serial_fixture.h"

namespace sulka {
namespace {

using Script = ScriptedSerialDevice::Script;

// The fields stand in the order of the point handler's arguments, because the handlers fill a Got
// with the braced list {b, c, x, y}; reordering them would mix up button, change flag and
// coordinates.
struct Got {
  int32_t button;
  bool changed;
  double x, y;
};

class TabletScripted : public ::testing::Test {
 protected:
  // The device factory captures the shared script by value, so the devices it makes and the test
  // itself work on one Script, whichever of them lives longer.
  TabletScripted() {
    Services().Set<SerialDeviceService>([s = script] { return std::make_unique<ScriptedSerialDevice>(s); });
    testing::RecordReports(*tablet, reports);
    folder = std::filesystem::temp_directory_path() /
             ("sulka-tablet-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    tablet->SetPointHandler([this](int32_t b, bool c, double x, double y) { points.push_back({b, c, x, y}); });
  }
  // The tablet goes first because its callbacks write into reports and points. Left to the
  // members' reverse order of destruction, both vectors would be gone before the tablet was.
  ~TabletScripted() override {
    tablet.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::string Config(const std::string& text) {
    const std::string path = (folder / "tablet.tot").string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string Written() {
    std::lock_guard<std::mutex> lock(script->mutex);
    return script->written;
  }

  testing::SerialServices services;
  std::shared_ptr<Script> script = std::make_shared<Script>();
  Owned<TTablet> tablet{new TTablet()};
  std::vector<testing::PortReport> reports;
  std::vector<Got> points;
  std::filesystem::path folder;
};

// One item a line: port, speed, parity letter, data bits, stop bits, initialisation string, record
// format, control string. The sixth line splits at its semicolons into AB, CD, an empty part and
// EF, which go out without the blanks around CD.
const char* const kConfig = "'COM1'\r\n19200\r\n'O'\r\n7\r\n2\r\n'AB; CD ;;EF'\r\n'XXXXX,YYYYY,B'\r\n''\r\n";

TEST_F(TabletScripted, ActivationReadsTheFileOpensAndSendsTheInitString) {
  tablet->ConfigFile = Config(kConfig);
  tablet->SetMoveTolerance(0);
  EXPECT_EQ(tablet->GetMoveTolerance(), 1);
  EXPECT_EQ(tablet->GetPropertyText("MoveTolerance"), "1");
  const auto start = std::chrono::steady_clock::now();
  tablet->SetActive(true);
  ASSERT_TRUE(tablet->GetActive());
  EXPECT_EQ(script->openedName, "COM1");
  EXPECT_EQ(script->settings.BaudRate, 19200u);
  EXPECT_EQ(script->settings.Parity, 1);
  EXPECT_EQ(script->settings.DataBits, 7);
  EXPECT_EQ(script->settings.StopBits, 2);
  EXPECT_EQ(Written(), "") << "the first part waits its 100 ms";
  ASSERT_TRUE(services.pump.RunUntil([&] { return Written() == "ABCDEF"; }));
  // Four parts (one empty) at 100 ms each.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
}

TEST_F(TabletScripted, PointsGoToTheHandler) {
  tablet->ConfigFile = Config(kConfig);
  tablet->SetMoveTolerance(2);
  tablet->SetActive(true);
  ASSERT_TRUE(tablet->GetActive());
  // The difference is measured from the last reported point and must exceed the tolerance of 2:
  // 1235 is 1 away from 1234 and is dropped, 1237 is 3 away and passes, though it is just 2 from
  // the dropped one.
  ScriptedSerialDevice::Deliver(*script, "01234,00567,2\r\n01235,00567,2\r\n01237,00567,2\r");
  ASSERT_TRUE(services.pump.RunUntil([&] { return points.size() == 2; }));
  EXPECT_EQ(points[0].x, 1234);
  EXPECT_EQ(points[0].y, 567);
  EXPECT_EQ(points[0].button, 2);
  EXPECT_TRUE(points[0].changed);
  EXPECT_EQ(points[1].x, 1237);
  EXPECT_FALSE(points[1].changed);
  // A cluster with line errors is dropped whole.
  int lineErrors = 0;
  tablet->OnLineErrorEvent = [&](TSerialPort*) { ++lineErrors; };
  ScriptedSerialDevice::Deliver(*script, "\n05000,05000,1\r", serialerror::Framing);
  // The error forces the read in the cycle that saw it.
  ASSERT_TRUE(services.pump.RunUntil([&] { return lineErrors == 1; }));
  // Sent after the error has been counted, so these good bytes cannot join the cluster that is
  // dropped. The third point being 6000 shows that 5000 did not reach the handler.
  ScriptedSerialDevice::Deliver(*script, "\n06000,06000,1\r");
  ASSERT_TRUE(services.pump.RunUntil([&] { return points.size() == 3; }));
  EXPECT_EQ(points[2].x, 6000);
}

TEST_F(TabletScripted, ARecordArrivingWhileTheHandlerRunsIsKept) {
  tablet->ConfigFile = Config(kConfig);
  tablet->SetRTOExtraDelayTime(60000);
  tablet->SetActive(true);
  ASSERT_TRUE(tablet->GetActive());
  bool first = true;
  tablet->SetPointHandler([&](int32_t b, bool c, double x, double y) {
    points.push_back({b, c, x, y});
    // The second point calls this handler again; without the flag it would deliver the same bytes
    // a second time.
    if (!first) return;
    first = false;
    // The handler lets messages run; the rest of the next record comes in
    // meanwhile and must wait, not be lost.
    ScriptedSerialDevice::Deliver(*script, "0,00100,1\r");
    tablet->SetReadRequest(true);
    // The request falls back to false once it has been served, and ProcessMessages then lets the
    // result arrive while this handler is still on the stack.
    services.pump.WaitUntil([&] { return tablet->GetReadRequest() == false; });
    services.pump.ProcessMessages();
  });
  // One whole record and the first four characters of the next; the handler supplies the rest, so
  // 0200 and 0,00100,1 must join to give X = 2000.
  ScriptedSerialDevice::Deliver(*script, "01000,00100,1\r0200");
  tablet->SetReadRequest(true);
  ASSERT_TRUE(services.pump.RunUntil([&] { return points.size() == 2; }));
  EXPECT_EQ(points[1].x, 2000);
}

// Each attempt ends with the tablet inactive and no port opened, so the file has to be checked
// before the device is touched. The reports are cleared in between so that reports[0] belongs to
// the latest attempt.
TEST_F(TabletScripted, AMissingOrWrongFileLeavesTheTabletOff) {
  // Before its settings the tablet has no file: the message says what to do
  // instead of naming nothing.
  tablet->SetActive(true);
  EXPECT_FALSE(tablet->GetActive());
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0].msg,
            "konfigurační soubor tabletu není zvolen: zvolte ho v nastavení tabletu (Konfigurační soubor)");
  EXPECT_EQ(script->opens, 0);
  reports.clear();
  tablet->ConfigFile = (folder / "none.tot").string();
  tablet->SetActive(true);
  EXPECT_FALSE(tablet->GetActive());
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0].msg, "konfigurační soubor tabletu není: " + tablet->ConfigFile);
  EXPECT_EQ(script->opens, 0);
  reports.clear();
  // The seventh line has runs of X and Y but no B, so the record format is refused.
  tablet->ConfigFile = Config("'COM1'\r\n9600\r\n'E'\r\n8\r\n1\r\n''\r\n'XXXX,YYYY'\r\n''\r\n");
  tablet->SetActive(true);
  EXPECT_FALSE(tablet->GetActive());
  ASSERT_FALSE(reports.empty());
  EXPECT_NE(reports[0].msg.find("řádek 7"), std::string::npos) << reports[0].msg;
  EXPECT_EQ(script->opens, 0);
}

TEST_F(TabletScripted, ReachedByClassName) {
  Owned<TElement> e = CreateElementByName("TTablet");
  ASSERT_TRUE(e);
  e->SetPropertyText("MoveTolerance", "-3");
  EXPECT_EQ(e->GetPropertyText("MoveTolerance"), "1");
  EXPECT_EQ(e->GetPropertyText("CommPort"), "COM2");
  EXPECT_TRUE(CreateElementByName("TSerialPort"));
}

}  // namespace
}  // namespace sulka
