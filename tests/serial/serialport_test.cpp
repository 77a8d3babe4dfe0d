// The serial port over the scripted line: properties, opening, the read
// decision, clusters, events, writes and control lines.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "serial/serial_fixture.h"
#include "support/core/protocoltexts.h"

namespace sulka {
namespace {

using testing::HasPlace;
using testing::PortReport;
using Script = ScriptedSerialDevice::Script;

// Runs a port against a scripted device: the test changes the script and pumps messages, the
// port's worker answers, and handlers and reports show the outcome. The services are declared
// first, so they exist before the port and outlive it.
class SerialPortScripted : public ::testing::Test {
 protected:
  SerialPortScripted() {
    // The factory holds its own share of the script, so each device it makes, also after a
    // reopening, works on the same script the test looks at.
    Services().Set<SerialDeviceService>([s = script] { return std::make_unique<ScriptedSerialDevice>(s); });
    testing::RecordReports(*port, reports);
  }
  // Opens the port with a quiet time long enough that only what the test
  // does makes a read.
  void OpenQuiet() {
    // 60000 ms is a minute of quiet, so in these tests a read comes from the cluster size, a read
    // request or a line error.
    port->SetRTOExtraDelayTime(60000);
    port->SetActive(true);
    ASSERT_TRUE(port->GetActive());
  }
  std::vector<std::string> clusters;
  // Call this after activation, which installs the port's own cluster handler over an earlier one.
  // The loop empties the queue, since one event may find several clusters; a negative size means
  // none is left.
  void KeepClusters() {
    port->OnRxClusterEvent = [this](TSerialPort* p) {
      while (p->NextClusterSize() >= 0) clusters.push_back(p->ReadNextCluster());
    };
  }

  testing::SerialServices services;
  std::shared_ptr<Script> script = std::make_shared<Script>();
  Owned<TSerialPort> port{new TSerialPort()};
  std::vector<PortReport> reports;
};

TEST_F(SerialPortScripted, PublishesItsDefaults) {
  struct Case {
    const char* property;
    const char* value;
  };
  for (const Case& c : {Case{"Active", "False"}, Case{"CommPort", "COM2"}, Case{"BaudRate", "9600"},
                        Case{"ErrorNoise", "255"}, Case{"RTSState", "True"}, Case{"DTRState", "True"},
                        Case{"BREAKState", "False"}, Case{"ClusterSize", "3072"}, Case{"RTOCharDelayTime", "1100"},
                        Case{"RTOExtraDelayTime", "250"}, Case{"WTOCharDelayTime", "1100"},
                        Case{"WTOExtraDelayTime", "250"}, Case{"XTOAuto", "True"}, Case{"RxQueueSize", "4096"},
                        Case{"TxQueueSize", "4096"}, Case{"DataBits", "8"}, Case{"XONLimDiv", "33"},
                        Case{"ReadRequest", "False"}, Case{"SendInProgress", "False"}})
    EXPECT_EQ(port->GetPropertyText(c.property), c.value) << c.property;
}

TEST_F(SerialPortScripted, DerivesCharacterDelaysFromTheSpeed) {
  struct Case {
    uint32_t baud;
    uint32_t micros;
  };
  // Up to 256000 baud the delay is about a tenth above the time of ten bits: at 9600 these take
  // 1042 us, and 1100 is expected. 460800 does not follow this and gets the 1100 of 9600; 100 gets
  // the same 100000 as 110.
  for (const Case& c : {Case{110, 100000}, Case{1200, 9000}, Case{9600, 1100}, Case{19200, 570},
                        Case{115200, 95}, Case{256000, 43}, Case{460800, 1100}, Case{100, 100000}}) {
    // Starts from another speed so that setting c.baud is a real change: 9600 is reached from
    // 19200, the others from 9600.
    port->SetBaudRate(c.baud == 9600 ? 19200 : 9600);
    port->SetBaudRate(c.baud);
    EXPECT_EQ(port->GetRTOCharDelayTime(), c.micros) << c.baud;
    EXPECT_EQ(port->GetWTOCharDelayTime(), c.micros) << c.baud;
  }
  // The last case left 100000 behind. With XTOAuto on, 19200 would turn it into 570.
  port->SetXTOAuto(false);
  port->SetBaudRate(19200);
  EXPECT_EQ(port->GetRTOCharDelayTime(), 100000u) << "kept without XTOAuto";
}

TEST_F(SerialPortScripted, FlowLimitsAbove100BecomeAWarning) {
  port->SetXONLimDiv(150);
  EXPECT_EQ(port->GetXONLimDiv(), 100);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].place, 100);
  EXPECT_EQ(reports[0].msg, "Warning XOnLimDef set to 100");
  // The limit is still cut to 100 at this level; only the report is held back, so the count stays
  // at the one from XONLimDiv.
  port->ErrorNoise = 0;
  port->SetXOFFLimDiv(200);
  EXPECT_EQ(port->GetXOFFLimDiv(), 100);
  EXPECT_EQ(reports.size(), 1u) << "warnings are above ErrorNoise 0";
}

TEST_F(SerialPortScripted, ControlLinesOfAClosedPortStayAsTheyAre) {
  // With no open line the setters have no effect, and the getters go on giving the defaults: True,
  // True and False.
  port->SetRTSState(false);
  port->SetDTRState(false);
  port->SetBREAKState(true);
  EXPECT_TRUE(port->GetRTSState());
  EXPECT_TRUE(port->GetDTRState());
  EXPECT_FALSE(port->GetBREAKState());
}

TEST_F(SerialPortScripted, OpeningAppliesTheSettingsAndRaisesTheLines) {
  // Set while closed, these values reach the device only when the port opens.
  port->SetCommPort("COM1");
  port->SetBaudRate(19200);
  port->SetParityType(2);
  port->SetActive(true);
  ASSERT_TRUE(port->GetActive());
  EXPECT_EQ(script->openedName, "COM1");
  EXPECT_EQ(script->settings.BaudRate, 19200u);
  EXPECT_EQ(script->settings.Parity, 2);
  EXPECT_TRUE(script->rts);
  EXPECT_TRUE(script->dtr);
  EXPECT_EQ(script->rxQueue, 4096u);
  EXPECT_TRUE(HasPlace(reports, 110));
  // A setting changed while open is applied at once; the same value is not.
  const int applies = script->applies;
  port->SetDataBits(7);
  EXPECT_EQ(script->applies, applies + 1);
  EXPECT_EQ(script->settings.DataBits, 7);
  port->SetDataBits(7);
  EXPECT_EQ(script->applies, applies + 1);
  port->SetRTSState(false);
  EXPECT_FALSE(script->rts);
  EXPECT_FALSE(port->GetRTSState());
  // A new name reopens the port.
  port->SetCommPort("COM3");
  // The first opening was COM1, the second comes from the change of name alone, without another
  // SetActive.
  EXPECT_EQ(script->opens, 2);
  EXPECT_EQ(script->openedName, "COM3");
  EXPECT_TRUE(port->GetActive());
  port->SetActive(false);
  EXPECT_FALSE(script->open);
  EXPECT_TRUE(HasPlace(reports, 100));
}

TEST_F(SerialPortScripted, FailuresReportTheirPlacesAndTheLineStaysOpen) {
  // The script makes raising both lines and applying the settings fail. Each failure is reported
  // at a place of its own, and none of them undoes the opening.
  script->failRts = 25;
  script->failDtr = 25;
  script->failApply = 22;
  port->SetActive(true);
  EXPECT_TRUE(port->GetActive());
  EXPECT_TRUE(HasPlace(reports, 501));
  EXPECT_TRUE(HasPlace(reports, 601));
  EXPECT_TRUE(HasPlace(reports, 802));
  // Lowering DTR fails at 602, while raising it failed at 601, so the place also tells the
  // direction.
  port->SetDTRState(false);
  EXPECT_TRUE(HasPlace(reports, 602));
  port->SetBREAKState(true);
  // No failure is scripted for BREAK, so its place stays absent and the new state is kept.
  EXPECT_FALSE(HasPlace(reports, 701));
  EXPECT_TRUE(port->GetBREAKState());
}

TEST_F(SerialPortScripted, APortThatCannotOpenStaysClosed) {
  script->failOpen = 2;
  port->SetActive(true);
  EXPECT_FALSE(port->GetActive());
  ASSERT_TRUE(HasPlace(reports, 112));
  // Without this the 112 of the first attempt would satisfy the check of the second.
  reports.clear();
  script->failOpen = 0;
  // 80 characters are one too many. The device would now open, so the failure can only come from
  // the name, and the count of openings stays 0.
  port->SetCommPort(std::string(80, 'x'));
  port->SetActive(true);
  EXPECT_FALSE(port->GetActive()) << "a name over 79 characters";
  EXPECT_TRUE(HasPlace(reports, 112));
  EXPECT_EQ(script->opens, 0);
}

TEST_F(SerialPortScripted, QuietLineDeliversACluster) {
  // Uses the default times: five characters at 1100 us plus 250 ms make about 256 ms of quiet
  // before the read.
  port->SetActive(true);
  KeepClusters();
  ScriptedSerialDevice::Deliver(*script, "abcde");
  ASSERT_TRUE(services.pump.RunUntil([&] { return !clusters.empty(); }));
  EXPECT_EQ(clusters[0], "abcde");
}

TEST_F(SerialPortScripted, ClusterSizeAndReadRequestForceARead) {
  OpenQuiet();
  KeepClusters();
  port->SetClusterSize(4);
  // Four bytes reach the cluster size of 4, so they are read at once despite the minute of quiet
  // time.
  ScriptedSerialDevice::Deliver(*script, "1234");
  ASSERT_TRUE(services.pump.RunUntil([&] { return clusters.size() == 1; }));
  EXPECT_EQ(clusters[0], "1234");
  // Back to the large size, or the next bytes would be measured against 4 instead of waiting for
  // the request.
  port->SetClusterSize(3072);
  ScriptedSerialDevice::Deliver(*script, "56");
  // Seeing 2 in the queue shows that the worker has noticed the bytes, so the missing cluster is
  // its decision and not a matter of timing.
  ASSERT_TRUE(services.pump.RunUntil([&] { return port->GetCommStateInQueue() == 2; }));
  EXPECT_TRUE(clusters.size() == 1) << "two bytes wait for the quiet time";
  port->SetReadRequest(true);
  ASSERT_TRUE(services.pump.RunUntil([&] { return clusters.size() == 2; }));
  EXPECT_EQ(clusters[1], "56");
  // The request is used up by the read it caused and need not be taken back.
  EXPECT_FALSE(port->GetReadRequest());
}

// Leaves OnRxClusterEvent alone, so the port's own handler takes the cluster and its text can be
// checked in the protocol.
TEST_F(SerialPortScripted, ALineErrorForcesTheReadAndMarksTheCluster) {
  OpenQuiet();
  std::vector<std::string> events;
  port->OnBreakEvent = [&](TSerialPort*) { events.push_back("break"); };
  port->OnLineErrorEvent = [&](TSerialPort*) { events.push_back("error"); };
  port->OnRxCharEvent = [&](TSerialPort*) { events.push_back("rxchar"); };
  port->OnCommEvent = [&](TSerialPort*) { events.push_back("comm"); };
  port->SetCommPort("COM2");
  // One delivery carries two errors: the break raises its own event first, then the general line
  // error event follows, before the events for the received characters.
  ScriptedSerialDevice::Deliver(*script, "xy", serialerror::Break | serialerror::Framing);
  // The default handler puts it into the protocol.
  ASSERT_TRUE(services.pump.RunUntil([&] { return !testing::ProtocolTexts().empty(); }));
  EXPECT_EQ(testing::ProtocolTexts()[0], "COM2: Errorxy");
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[0], "break");
  EXPECT_EQ(events[1], "error");
  EXPECT_EQ(events[2], "rxchar");
  EXPECT_EQ(events[3], "comm") << "OnCommEvent comes last";
  // A clean cluster goes as "Rec:".
  port->SetReadRequest(false);
  ScriptedSerialDevice::Deliver(*script, "ok");
  // Two bytes are far below the cluster size and no error comes with them, so only the request
  // brings them out before the minute is over.
  port->SetReadRequest(true);
  ASSERT_TRUE(services.pump.RunUntil([&] { return testing::ProtocolTexts().size() == 2; }));
  EXPECT_EQ(testing::ProtocolTexts()[1], "Rec:ok");
}

// Bytes that come after the worker took a line error are no part of the
// cluster the error marks: they are read on their own, clean.
TEST_F(SerialPortScripted, BytesBehindALineErrorMakeACleanCluster) {
  struct Got {
    std::string bytes;
    int64_t errors;
    bool operator==(const Got&) const = default;
  };
  struct Case {
    const char* withError;  // the bytes the error comes with
    const char* behind;     // sent just after the worker took the error
    std::vector<Got> clusters;
  };
  // In the first case "bad" keeps the framing error and "clean" gets 0. In the second the error
  // comes without bytes, so it makes no cluster and must not pass to "clean".
  const Case cases[] = {
      {"bad", "clean", {{"bad", serialerror::Framing}, {"clean", 0}}},
      {"", "clean", {{"clean", 0}}},
  };
  OpenQuiet();
  std::vector<Got> got;
  port->OnRxClusterEvent = [&](TSerialPort* p) {
    while (p->NextClusterSize() >= 0) {
      // The error belongs to the cluster at the head of the queue, so it is fetched before
      // ReadNextCluster takes that cluster away. Inside the braces the read would come first.
      const int64_t errors = p->NextClusterError();
      got.push_back({p->ReadNextCluster(), errors});
    }
  };
  for (const Case& c : cases) {
    got.clear();
    {
      // The worker uses the script from its own thread, so the hook is set under the script's
      // mutex.
      std::lock_guard<std::mutex> lock(script->mutex);
      // Captures the plain pointer, because a shared one stored inside the script would keep the
      // script alive for good.
      script->afterErrorsTaken = [s = script.get(), behind = std::string(c.behind)] {
        ScriptedSerialDevice::Deliver(*s, behind);
      };
    }
    port->SetReadRequest(true);
    ScriptedSerialDevice::Deliver(*script, c.withError, serialerror::Framing);
    ASSERT_TRUE(services.pump.RunUntil([&] { return got.size() == c.clusters.size(); })) << c.withError;
    // Waits for the request to be used up, so that it cannot run on into the next case.
    ASSERT_TRUE(services.pump.RunUntil([&] { return !port->GetReadRequest(); })) << c.withError;
    EXPECT_EQ(got, c.clusters) << c.withError;
  }
}

TEST_F(SerialPortScripted, ModemPinsRaiseTheirEvents) {
  port->SetActive(true);
  std::vector<std::string> events;
  port->OnCTSEvent = [&](TSerialPort* p) { events.push_back(p->GetCTSState() ? "cts+" : "cts-"); };
  port->OnRingEvent = [&](TSerialPort* p) { events.push_back(p->GetRingState() ? "ring+" : "ring-"); };
  port->OnRLSDEvent = [&](TSerialPort* p) { events.push_back(p->GetRLSDState() ? "rlsd+" : "rlsd-"); };
  ScriptedSerialDevice::SetPins(*script, serialpin::Cts | serialpin::Ring);
  ASSERT_TRUE(services.pump.RunUntil([&] { return events.size() >= 2; }));
  EXPECT_EQ(events[0], "cts+");
  EXPECT_EQ(events[1], "ring+");
  // CTS falls, RLSD rises and Ring stays, so exactly the two changed pins are expected to follow;
  // an unchanged pin raises no event.
  ScriptedSerialDevice::SetPins(*script, serialpin::Ring | serialpin::Rlsd);
  ASSERT_TRUE(services.pump.RunUntil([&] { return events.size() >= 4; }));
  EXPECT_EQ(events[2], "cts-");
  EXPECT_EQ(events[3], "rlsd+");
}

TEST_F(SerialPortScripted, WritesTheirCompletionAndTheirTimeOut) {
  port->SetActive(true);
  int done = 0;
  port->OnWriteDone = [&](TSerialPort*) { ++done; };
  // Holding writes keeps the first one pending, which makes the refusal of the second certain
  // rather than a race.
  script->holdWrites = true;
  port->SendData("abc");
  EXPECT_TRUE(port->GetSendInProgress());
  port->SendData("def");
  EXPECT_TRUE(HasPlace(reports, 901)) << "refused while the first is pending";
  EXPECT_EQ(script->written, "abc");
  ScriptedSerialDevice::FinishWrites(*script);
  ASSERT_TRUE(services.pump.RunUntil([&] { return done == 1; }));
  EXPECT_EQ(port->GetWrittenBytes(), 3u);
  EXPECT_FALSE(port->GetSendInProgress());
  // A write that does not go out in its time.
  port->SetXTOAuto(false);
  port->SetWTOCharDelayTime(0);
  port->SetWTOExtraDelayTime(0);
  script->holdWrites = true;
  port->SendData("ghij");
  ASSERT_TRUE(services.pump.RunUntil([&] { return done == 2; }));
  EXPECT_TRUE(HasPlace(reports, 9701));
  EXPECT_EQ(port->GetWrittenBytes(), 0u);
  EXPECT_FALSE(port->GetSendInProgress());
  // A write the device rejects is reported inside SendData itself: the checks follow without
  // running the pump.
  script->failWrite = 5;
  port->SendData("k");
  EXPECT_TRUE(HasPlace(reports, 903));
  EXPECT_FALSE(port->GetSendInProgress());
}

TEST_F(SerialPortScripted, NullBytesAndTheEventCharacter) {
  OpenQuiet();
  KeepClusters();
  int flagged = 0;
  port->OnRxEventCharEvent = [&](TSerialPort*) { ++flagged; };
  port->SetStripNullChars(true);
  port->SetEventChar('#');
  // The length is given because the text would otherwise end at the null byte. Of the four bytes
  // the null is dropped, while the event character is flagged and also stays in the cluster.
  ScriptedSerialDevice::Deliver(*script, std::string("a\0b#", 4));
  port->SetReadRequest(true);
  ASSERT_TRUE(services.pump.RunUntil([&] { return !clusters.empty() && flagged == 1; }));
  EXPECT_EQ(clusters[0], "ab#");
}

TEST_F(SerialPortScripted, ClosingDropsWhatTheWorkerStillHadQueued) {
  OpenQuiet();
  KeepClusters();
  ScriptedSerialDevice::Deliver(*script, "late");
  port->SetReadRequest(true);
  // Wait until the worker posted the cluster, then close before it runs.
  ASSERT_TRUE(services.pump.WaitUntil([&] {
    std::lock_guard<std::mutex> lock(script->mutex);
    return script->incoming.empty();
  }));
  port->SetActive(false);
  // Runs the tasks left over from the open port; they must not deliver "late" to the handler.
  services.pump.ProcessMessages();
  EXPECT_TRUE(clusters.empty());
}

TEST_F(SerialPortScripted, FreeingThePortWhileDataFlows) {
  port->SetActive(true);
  // Mixes clean and faulty data: i = 0, 7, ... 49 gives 8 of the 50 deliveries a parity error.
  for (int i = 0; i < 50; ++i) ScriptedSerialDevice::Deliver(*script, "data", i % 7 == 0 ? serialerror::Parity : 0);
  port->SetReadRequest(true);
  port.reset();
  // What the worker posted finds no port.
  services.pump.ProcessMessages();
  // The test's own share of the script keeps it readable after the port and its device are gone.
  EXPECT_FALSE(script->open);
}

}  // namespace
}  // namespace sulka
