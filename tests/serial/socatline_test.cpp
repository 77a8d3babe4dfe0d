// The serial port on a real line: two pseudo-terminals joined by socat,
// the test at the other end.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/elements/owned.h"
#include "platform/qt/qtserialdevice.h"
#include "serial/serial_fixture.h"

namespace sulka {
namespace {

using testing::HasPlace;
using testing::PortReport;

// Drives the port through the Qt device on one end of the pair while the test reads and writes the
// other. The pair is declared before the port, so the terminals are still there when the port is
// destroyed.
class SerialPortOnPty : public ::testing::Test {
 protected:
  // Done here and not in a constructor, because a fatal assertion needs a function returning void,
  // and a failure here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(pair.Ready()) << "socat did not join the pseudo-terminals";
    Services().Set<SerialDeviceService>([] { return NewQtSerialDevice(); });
    testing::RecordReports(*port, reports);
    port->SetCommPort(pair.Port());
  }
  void Open() {
    port->SetActive(true);
    ASSERT_TRUE(port->GetActive());
    KeepClusters();
  }
  // Activation installs the port's own handler; the test's replaces it.
  void KeepClusters() {
    port->OnRxClusterEvent = [this](TSerialPort* p) {
      while (p->NextClusterSize() >= 0) {
        clusters.push_back(p->ReadNextCluster());
        arrived.push_back(std::chrono::steady_clock::now());
      }
    };
  }

  testing::SerialServices services;
  testing::SocatPair pair;
  Owned<TSerialPort> port{new TSerialPort()};
  std::vector<PortReport> reports;
  std::vector<std::string> clusters;
  std::vector<std::chrono::steady_clock::time_point> arrived;
};

TEST_F(SerialPortOnPty, WritesAndReadsAfterTheQuietTime) {
  Open();
  int done = 0;
  port->OnWriteDone = [&](TSerialPort*) { ++done; };
  port->SendData("hello");
  EXPECT_EQ(pair.ReadPeer(5), "hello");
  // The bytes can reach the peer before the completion is handled: OnWriteDone needs the pump to
  // run.
  ASSERT_TRUE(services.pump.RunUntil([&] { return done == 1; }));
  EXPECT_EQ(port->GetWrittenBytes(), 5u);

  // The clock starts before the write, so the measured time cannot come out shorter than the quiet
  // time. There is no upper bound, since a busy machine may add any delay.
  const auto sent = std::chrono::steady_clock::now();
  pair.WritePeer("0123456789");
  ASSERT_TRUE(services.pump.RunUntil([&] { return !clusters.empty(); }));
  EXPECT_EQ(clusters[0], "0123456789");
  // Ten characters at 1100 us and 250 ms: not before 261 ms of quiet.
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(arrived[0] - sent).count();
  EXPECT_GE(waited, 261);
  RecordProperty("quiet_time_delivery_ms", static_cast<int>(waited));
}

TEST_F(SerialPortOnPty, ClusterSizeAndReadRequestReadAtOnce) {
  port->SetRTOExtraDelayTime(60000);
  port->SetClusterSize(8);
  Open();
  pair.WritePeer("ABCDEFGH");
  ASSERT_TRUE(services.pump.RunUntil([&] { return !clusters.empty(); }));
  EXPECT_EQ(clusters[0], "ABCDEFGH");
  pair.WritePeer("xyz");
  // Three bytes stay below the cluster size of 8, so they wait in the queue until the request.
  ASSERT_TRUE(services.pump.RunUntil([&] { return port->GetCommStateInQueue() == 3; }));
  port->SetReadRequest(true);
  ASSERT_TRUE(services.pump.RunUntil([&] { return clusters.size() == 2; }));
  EXPECT_EQ(clusters[1], "xyz");
}

TEST_F(SerialPortOnPty, WhatAPseudoTerminalCannotDoIsReportedAndTheLineStaysOpen) {
  Open();
  // No modem lines on a pseudo-terminal: raising DTR and RTS and reading
  // the pins fail at their places.
  EXPECT_TRUE(HasPlace(reports, 601));
  EXPECT_TRUE(HasPlace(reports, 501));
  // DTR and RTS fail during the opening itself, but the pin failure arrives through the pump and
  // has to be waited for.
  ASSERT_TRUE(services.pump.RunUntil([&] { return HasPlace(reports, 9905); }));
  // Clears the reports of the opening, so the 802 below must come from the parity or data bits set
  // now.
  reports.clear();
  port->SetParityType(2);
  port->SetDataBits(7);
  EXPECT_TRUE(HasPlace(reports, 802));
  EXPECT_TRUE(port->GetActive());
  port->SendData("still");
  EXPECT_EQ(pair.ReadPeer(5), "still");
}

TEST_F(SerialPortOnPty, RefusesAPendingWriteAndClosesWithIt) {
  Open();
  // Nobody reads the other end: a megabyte cannot all go out.
  port->SendData(std::string(1 << 20, 'w'));
  EXPECT_TRUE(port->GetSendInProgress());
  port->SendData("next");
  EXPECT_TRUE(HasPlace(reports, 901));
  // Closing must not wait for the megabyte to drain; it ends the pending write, and SendInProgress
  // falls back to false.
  port->SetActive(false);
  EXPECT_FALSE(port->GetActive());
  EXPECT_FALSE(port->GetSendInProgress());
}

TEST_F(SerialPortOnPty, ClosesAndReopens) {
  Open();
  port->SetActive(false);
  EXPECT_FALSE(port->GetActive());
  port->SetActive(true);
  ASSERT_TRUE(port->GetActive());
  // Opening again put the port's own handler back, so the test's has to be installed a second
  // time.
  KeepClusters();
  pair.WritePeer("again");
  ASSERT_TRUE(services.pump.RunUntil([&] { return !clusters.empty(); }));
  EXPECT_EQ(clusters[0], "again");
}

TEST_F(SerialPortOnPty, FreedWhileDataFlows) {
  Open();
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop) pair.WritePeer("data data data\r\n");
  });
  // Waits for a first cluster, so the port is freed with data really flowing.
  ASSERT_TRUE(services.pump.RunUntil([&] { return !clusters.empty(); }));
  // The writer goes on while the port is freed and is stopped and joined only afterwards; it uses
  // the pair and the flag, which must outlive it.
  port.reset();
  stop = true;
  writer.join();
  // Tasks posted before the port was freed run now and must cope without it; reaching the end is
  // the result.
  services.pump.ProcessMessages();
  SUCCEED();
}

TEST_F(SerialPortOnPty, OnlyTerminalsAreOpened) {
  const std::string file = pair.Folder() + "/plain";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // port tries it.
  std::ofstream(file) << "x";
  struct Case {
    std::string name;
    const char* why;
  };
  for (const Case& c : {Case{file, "a regular file"}, Case{pair.Folder(), "a folder"},
                        Case{"/dev/null", "another device"}, Case{pair.Folder() + "/none", "nothing"}}) {
    // Each case must earn its own 112, not find the one of the case before.
    reports.clear();
    port->SetCommPort(c.name);
    port->SetActive(true);
    EXPECT_FALSE(port->GetActive()) << c.why;
    EXPECT_TRUE(HasPlace(reports, 112)) << c.why;
    port->SetActive(false);
  }
}

}  // namespace
}  // namespace sulka
