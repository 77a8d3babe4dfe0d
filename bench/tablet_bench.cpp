// The tablet: its two record decoders alone (records a second), and the
// serial port on a pseudo-terminal pair that socat joins: how long a record
// takes to reach the handler, and what an idle open port costs the
// processor (getrusage over the run).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "core/elements/owned.h"
#include "core/registration.h"
#include "exchange/serial/serialport.h"
#include "exchange/serial/tabletrecords.h"
#include "offscreenapp.h"
#include "platform/qt/qtserialdevice.h"
#include "platform/serialdevice.h"
#include "platform/ui.h"

extern char** environ;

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

void BM_TabletTextDecoder(benchmark::State& state) {
  TabletDecoder d;
  TabletConfig c;
  ParseRecordFormat("'XXXXX,YYYYY,B'", c);
  d.SetConfig(c);
  const int n = 100000;
  const std::string bytes = TextRecords(n);
  int64_t points = 0;
  for (auto _ : state) {
    d.Feed(bytes, [&](const TabletPoint&, bool) { ++points; });
    benchmark::DoNotOptimize(points);
  }
  state.counters["records/s"] = benchmark::Counter(double(n) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TabletTextDecoder)->Unit(benchmark::kMillisecond);

void BM_TabletBinaryDecoder(benchmark::State& state) {
  TabletDecoder d;
  TabletConfig c;
  ParseRecordFormat("B128P000T1003S1427A", c);
  d.SetConfig(c);
  const int n = 100000;
  const std::string bytes = BinaryRecords(n);
  int64_t points = 0;
  for (auto _ : state) {
    d.Feed(bytes, [&](const TabletPoint&, bool) { ++points; });
    benchmark::DoNotOptimize(points);
  }
  state.counters["records/s"] = benchmark::Counter(double(n) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TabletBinaryDecoder)->Unit(benchmark::kMillisecond);

// A pump the benchmark waits on.
class Pump : public IMessagePump {
 public:
  void Post(std::unique_ptr<PumpTask> t) override {
    {
      std::lock_guard<std::mutex> l(m_);
      q_.push_back(std::move(t));
    }
    cv_.notify_all();
  }
  void ProcessMessages() override {
    std::deque<std::unique_ptr<PumpTask>> now;
    {
      std::lock_guard<std::mutex> l(m_);
      now.swap(q_);
    }
    for (auto& t : now) t->Run();
  }
  template <class Pred>
  bool RunUntil(Pred p, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      ProcessMessages();
      if (p()) return true;
      std::unique_lock<std::mutex> l(m_);
      if (!cv_.wait_until(l, end, [&] { return !q_.empty(); })) return false;
    }
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::unique_ptr<PumpTask>> q_;
};

// socat's two pseudo-terminals as links in a folder of its own.
struct Pair {
  std::string folder, port, peer;
  pid_t pid = -1;
  int fd = -1;
  bool ready = false;
  Pair() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sulka-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    folder = pattern;
    port = folder + "/port";
    peer = folder + "/peer";
    int err[2];
    if (pipe(err) != 0) return;
    posix_spawn_file_actions_t a;
    posix_spawn_file_actions_init(&a);
    posix_spawn_file_actions_adddup2(&a, err[1], 2);
    const std::string x = "pty,raw,echo=0,link=" + port, y = "pty,raw,echo=0,link=" + peer;
    char* argv[] = {const_cast<char*>("socat"), const_cast<char*>("-d"), const_cast<char*>("-d"),
                    const_cast<char*>(x.c_str()), const_cast<char*>(y.c_str()), nullptr};
    const int rc = posix_spawnp(&pid, "socat", &a, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&a);
    close(err[1]);
    std::string seen;
    while (rc == 0 && seen.find("starting data transfer loop") == std::string::npos) {
      pollfd p{err[0], POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0) break;
      char buf[256];
      const ssize_t n = read(err[0], buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, static_cast<size_t>(n));
    }
    close(err[0]);
    ready = seen.find("starting data transfer loop") != std::string::npos;
    if (ready) fd = open(peer.c_str(), O_RDWR | O_NOCTTY);
  }
  ~Pair() {
    if (fd >= 0) close(fd);
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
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
  EnsureOffscreenApplication();
  RegisterCoreClasses();
  Pump pump;
  ScopedServices services(ServiceSet()
                              .With<MessagePumpService>(&pump)
                              .With<SerialDeviceService>([] { return NewQtSerialDevice(); }));
  Pair pair;
  if (!pair.ready) {
    state.SkipWithError("socat did not start");
    return;
  }
  Owned<TSerialPort> port(new TSerialPort());
  port->SetCommPort(pair.port);
  port->SetActive(true);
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
    if (write(pair.fd, record.data(), record.size()) < 0) break;
    if (request) port->SetReadRequest(true);
    pump.RunUntil([&] { return got > before; }, std::chrono::seconds(5));
  }
  state.SetLabel(request ? "ReadRequest" : "quiet time");
}
BENCHMARK(BM_SerialRecordLatency)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// An open port with nothing on the line, for ten seconds.
void BM_SerialIdlePort(benchmark::State& state) {
  EnsureOffscreenApplication();
  RegisterCoreClasses();
  Pump pump;
  ScopedServices services(ServiceSet()
                              .With<MessagePumpService>(&pump)
                              .With<SerialDeviceService>([] { return NewQtSerialDevice(); }));
  Pair pair;
  if (!pair.ready) {
    state.SkipWithError("socat did not start");
    return;
  }
  Owned<TSerialPort> port(new TSerialPort());
  port->SetCommPort(pair.port);
  port->SetActive(true);
  double share = 0;
  for (auto _ : state) {
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    pump.RunUntil([] { return false; }, std::chrono::seconds(10));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    share = (CpuSeconds() - cpu0) / wall;
  }
  state.counters["core %"] = share * 100;
}
BENCHMARK(BM_SerialIdlePort)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace sulka
