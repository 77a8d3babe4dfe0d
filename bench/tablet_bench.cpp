// The tablet: its two record decoders alone (records a second), and the
// serial port on a pseudo-terminal pair that socat joins: how long a record
// takes to reach the handler, and what an idle open port costs the
// processor (getrusage over the run).

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "core/elements/owned.h"
#include "core/registration.h"
#include "exchange/serial/serialport.h"
#include "exchange/serial/tabletrecords.h"
#include "offscreenapp.h"
#include "platform/qt/qtserialdevice.h"
#include "platform/serialdevice.h"
#include "platform/ui.h"
#include "support/platform/socatpair.h"
#include "support/platform/waitingpump.h"

namespace sulka {
namespace {

std::string TextRecords(int n) {
  std::string s;
  char line[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "%05d,%05d,%d\r\n", i % 100000, (i * 7) % 100000, i % 4);
    s += line;
  }
  return s;
}

std::string BinaryRecords(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s.push_back(static_cast<char>(0x80 | (i % 4)));
    s.push_back(static_cast<char>(i & 0x7F));
    s.push_back(static_cast<char>((i >> 7) & 0x7F));
    s.push_back(static_cast<char>((i * 3) & 0x7F));
    s.push_back(static_cast<char>(((i * 3) >> 7) & 0x7F));
  }
  return s;
}

// One decoder over a hundred thousand records of its kind, fed at once.
void DecoderRun(benchmark::State& state, const char* format, const std::string& bytes) {
  TabletDecoder d;
  TabletConfig c;
  ParseRecordFormat(format, c);
  d.SetConfig(c);
  int64_t points = 0;
  for (auto _ : state) {
    d.Feed(bytes, [&](const TabletPoint&, bool) { ++points; });
    benchmark::DoNotOptimize(points);
  }
  state.counters["records/s"] = benchmark::Counter(100000.0 * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_TabletTextDecoder(benchmark::State& state) {
  DecoderRun(state, "'XXXXX,YYYYY,B'", TextRecords(100000));
}
BENCHMARK(BM_TabletTextDecoder)->Unit(benchmark::kMillisecond);

void BM_TabletBinaryDecoder(benchmark::State& state) {
  DecoderRun(state, "B128P000T1003S1427A", BinaryRecords(100000));
}
BENCHMARK(BM_TabletBinaryDecoder)->Unit(benchmark::kMillisecond);

// A port open on one end of a socat pair, the other end the benchmark's.
struct OpenLine {
  testing::WaitingPump pump;
  ScopedServices services{ServiceSet()
                              .With<MessagePumpService>(&pump)
                              .With<SerialDeviceService>([] { return NewQtSerialDevice(); })};
  testing::SocatPair pair;
  Owned<TSerialPort> port;
  bool Ready(benchmark::State& state) {
    EnsureOffscreenApplication();
    RegisterCoreClasses();
    port.reset(new TSerialPort());
    if (!pair.Ready()) {
      state.SkipWithError("socat did not start");
      return false;
    }
    port->SetCommPort(pair.Port());
    port->SetActive(true);
    return port->GetActive();
  }
};

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One 15-byte record at 9600 baud: from the write at the other end to the
// handler, plain and with ReadRequest; the quiet time alone is
// 15 x 1.1 + 250 = 266.5 ms.
void BM_SerialRecordLatency(benchmark::State& state) {
  OpenLine line;
  if (!line.Ready(state)) return;
  testing::WaitingPump& pump = line.pump;
  TSerialPort* port = line.port.get();
  testing::SocatPair& pair = line.pair;
  int got = 0;
  port->OnRxClusterEvent = [&](TSerialPort* p) {
    while (p->NextClusterSize() >= 0) {
      p->ReadNextCluster();
      ++got;
    }
  };
  const bool request = state.range(0) != 0;
  const std::string record = "01234,00567,1\r\n";
  for (auto _ : state) {
    const int before = got;
    pair.WritePeer(record);
    if (request) port->SetReadRequest(true);
    pump.RunUntil([&] { return got > before; }, std::chrono::milliseconds(5000));
  }
  state.SetLabel(request ? "ReadRequest" : "quiet time");
}
BENCHMARK(BM_SerialRecordLatency)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// An open port with nothing on the line, for ten seconds.
void BM_SerialIdlePort(benchmark::State& state) {
  OpenLine line;
  if (!line.Ready(state)) return;
  testing::WaitingPump& pump = line.pump;
  double share = 0;
  for (auto _ : state) {
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    pump.RunUntil([] { return false; }, std::chrono::milliseconds(10000));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    share = (CpuSeconds() - cpu0) / wall;
  }
  state.counters["core %"] = share * 100;
}
BENCHMARK(BM_SerialIdlePort)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace sulka
