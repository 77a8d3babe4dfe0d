/*
 * Drives a serial line from a worker thread and hands what it sees to the main thread as tasks on
 * the message pump. The main thread keeps the properties, the cluster list and the event handlers;
 * the worker polls the device, groups the received bytes into clusters, times writes and releases
 * delayed work. The two sides meet only in the Shared block and the device: settings and write
 * progress are atomics, while the stop and wake flags and the timers lie under a mutex. Opening
 * configures the device before the worker starts, and closing joins the worker before the device
 * is released. Each closing raises a generation number, so tasks still queued from an earlier
 * opening do nothing when they run.
 */
#include "exchange/serial/serialport.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "platform/serialdevice.h"
#include "platform/ui.h"

namespace sulka {

namespace {

// A steady clock keeps the timeouts right when the system time is changed.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Report levels: errors, warnings, messages.
constexpr int32_t kError = 0, kWarning = 1, kMessage = 2;

// The micros are per character; the time limits multiply them by a byte count and divide by 1000
// to get milliseconds.
struct DelayEntry {
  uint32_t rate;
  uint32_t micros;
};
// Must stay sorted by rising rate, as CharDelayFor takes the first entry that is not below the
// rate asked for.
constexpr DelayEntry kDelays[] = {{110, 100000}, {300, 37000},  {600, 18000},   {1200, 9000},   {2400, 4500},
                                  {4800, 2300},  {9600, 1100},  {14400, 760},   {19200, 570},   {38400, 290},
                                  {56000, 200},  {57600, 190},  {115200, 95},   {128000, 85},   {256000, 43}};

}  // namespace

// Held through shared pointers by the port, the worker and each queued task, so a task that runs
// after the port is gone still finds valid memory and can see that port is null.
struct TSerialPort::Shared {
  // Main thread only: the port, nil once it went.
  TSerialPort* port = nullptr;
  // Counts the closings: a task posted by an earlier opening is dropped.
  std::atomic<uint64_t> generation{0};

  // Guards the two flags and the timers below; the other fields are atomics, or belong to the main
  // thread alone.
  std::mutex mutex;
  std::condition_variable cv;
  bool stop = false;  // under mutex
  bool wake = false;  // under mutex
  // Work for the main thread at a time (steady milliseconds); under mutex.
  std::vector<std::pair<int64_t, std::function<void(TSerialPort&)>>> timers;

  // The settings the worker decides by, copied from the properties.
  std::atomic<uint32_t> clusterSize{3072}, rtoChar{1100}, rtoExtra{250}, wtoChar{1100}, wtoExtra{250};
  std::atomic<bool> readRequest{false}, stripNull{false};
  std::atomic<int> eventChar{0};
  // The write in progress: started by the main thread, ended by the worker.
  std::atomic<bool> sendInProgress{false};
  // These two describe the one write in progress and are stored before sendInProgress is set, so a
  // worker that sees the flag reads the matching values.
  std::atomic<uint64_t> writeCount{0};
  std::atomic<int64_t> writeStartMs{0};

  // The flag is set under the mutex, so a wake that comes while the worker is still busy is found
  // at its next wait and not lost. Several wakes before that wait count as one.
  void Wake() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      wake = true;
    }
    cv.notify_all();
  }
};

namespace {

// A piece of the worker's news, run on the main thread unless the port went
// or was closed since.
class PortTask : public PumpTask {
 public:
  PortTask(std::shared_ptr<TSerialPort::Shared> s, uint64_t generation, std::function<void(TSerialPort&)> fn)
      : s_(std::move(s)), generation_(generation), fn_(std::move(fn)) {}
  void Run() override;

 private:
  std::shared_ptr<TSerialPort::Shared> s_;
  uint64_t generation_;
  std::function<void(TSerialPort&)> fn_;
};

}  // namespace

// The worker of one opening. It owns nothing of the port's: it talks to the
// device (which serialises its own calls) and posts what it saw.
struct SerialWorker {
  std::shared_ptr<TSerialPort::Shared> s;
  ISerialDevice* device = nullptr;
  uint64_t generation = 0;

  // The pins as last read, against which the next reading is compared; StartWorker fills it in so
  // that the opening state raises no event.
  uint32_t modem = 0;
  bool pinsFailed = false;
  int64_t lastPinsMs = 0;
  static constexpr int64_t kPinsRetryMs = 2000;
  uint32_t pendingErrors = 0;
  // The bytes that were waiting when pendingErrors was taken: the errors
  // belong to them, and bytes behind them make a cluster of their own.
  size_t errorBytes = 0;
  // The status last posted; a new one goes out only when one of the three values differs.
  uint32_t statErrors = 0, statIn = 0, statOut = 0;
  // Kept apart from statIn because a read lowers it at once, so that bytes arriving after the read
  // show as growth.
  size_t lastWaiting = 0;
  int64_t lastReadMs = 0;
  // True while the receive queue was last found empty; the first bytes after that start the quiet
  // time anew.
  bool sawEmpty = true;

  // Stamps the task with the generation of this opening, which PortTask::Run compares before it
  // calls the function.
  void Post(std::function<void(TSerialPort&)> fn) {
    MessagePump().Post(std::make_unique<PortTask>(s, generation, std::move(fn)));
  }
  void PostError(int32_t place, int32_t code, int32_t level, std::string msg) {
    Post([place, code, level, msg = std::move(msg)](TSerialPort& p) { p.ProcessError(place, code, level, msg); });
  }

  // One pass posts in a fixed order: status, write result, line events, received cluster, then the
  // timers that fell due. The pass ends in a wait whose length is set by the read decision or by
  // the nearest timer, whichever is shorter.
  void Run() {
    lastReadMs = NowMs();
    for (;;) {
      uint32_t mask = CheckStatus();
      CheckWrite();
      if (mask) {
        // Copied because the worker may change modem again before the main thread runs the task.
        const uint32_t m = modem;
        Post([mask, m](TSerialPort& p) { p.DispatchCommEvents(mask, m); });
      }
      int64_t wait = DecideRead();
      std::vector<std::function<void(TSerialPort&)>> due;
      {
        // Due functions are only moved out under the lock and posted after it is released, so the
        // mutex is not held while the message pump is called.
        std::lock_guard<std::mutex> lock(s->mutex);
        const int64_t now = NowMs();
        auto& t = s->timers;
        for (auto it = t.begin(); it != t.end();) {
          if (it->first <= now) {
            due.push_back(std::move(it->second));
            it = t.erase(it);
          } else {
            // A timer due in 20 ms cuts a longer wait to 20, so it does not have to sit out a full
            // cycle.
            wait = std::min(wait, it->first - now);
            ++it;
          }
        }
      }
      for (auto& fn : due) Post(std::move(fn));
      std::unique_lock<std::mutex> lock(s->mutex);
      // The condition is tested before sleeping, so a stop or wake set during the pass above ends
      // the wait at once.
      s->cv.wait_for(lock, std::chrono::milliseconds(wait), [&] { return s->stop || s->wake; });
      if (s->stop) return;
      s->wake = false;
    }
  }

  // Pins, line errors and queue counts; answers the event-mask bits seen.
  uint32_t CheckStatus() {
    uint32_t mask = 0;
    uint32_t bits = 0;
    // A line without pins is asked again now and then only, so that an
    // idle port costs next to nothing.
    const int64_t now = NowMs();
    if (!pinsFailed || now - lastPinsMs >= kPinsRetryMs) {
      lastPinsMs = now;
      if (const SerialResult r = device->Pins(bits); r) {
        // The exclusive or leaves just the pins that differ: CTS and DSR before and CTS alone now
        // gives an event for DSR only.
        const uint32_t changed = bits ^ modem;
        if (changed & serialpin::Cts) mask |= commevent::Cts;
        if (changed & serialpin::Dsr) mask |= commevent::Dsr;
        if (changed & serialpin::Rlsd) mask |= commevent::Rlsd;
        if (changed & serialpin::Ring) mask |= commevent::Ring;
        modem = bits;
        pinsFailed = false;
      } else if (!pinsFailed) {
        // Told once: the pins of a line without them fail every time.
        pinsFailed = true;
        PostError(9905, r.Code, kError, "Error getting ModemStatus");
      }
    }
    size_t waitingAtErrors = 0;
    const uint32_t errors = device->TakeLineErrors(waitingAtErrors);
    if (errors) {
      // Errors add up until a cluster carries them off or DecideRead drops them, while the byte
      // count is that of the latest errors.
      pendingErrors |= errors;
      errorBytes = waitingAtErrors;
      mask |= commevent::Err;
      if (errors & serialerror::Break) mask |= commevent::Break;
    }
    const size_t waiting = device->BytesWaiting();
    // The output queue is asked only while it can hold anything.
    const size_t toWrite = s->sendInProgress.load() || statOut > 0 ? device->BytesToWrite() : 0;
    // Raised on growth only: 5 bytes waiting and then 8 is an event, while 8 and still 8 is none.
    if (waiting > lastWaiting) mask |= commevent::RxChar;
    // Marks the step from a queue last seen with bytes to an empty one, so it comes once: 40 and
    // then 0 raises it, and the next 0 does not.
    if (statOut > 0 && toWrite == 0) mask |= commevent::TxEmpty;
    lastWaiting = waiting;
    const auto in = static_cast<uint32_t>(waiting), out = static_cast<uint32_t>(toWrite);
    if (pendingErrors != statErrors || in != statIn || out != statOut) {
      statErrors = pendingErrors;
      statIn = in;
      statOut = out;
      const uint32_t e = pendingErrors;
      Post([e, in, out](TSerialPort& p) { p.AcceptStatus(e, in, out); });
    }
    return mask;
  }

  // Ends the write in progress in one of two ways: the queue ran empty and the full count is
  // reported, or the time ran out and only the part that left is.
  void CheckWrite() {
    if (!s->sendInProgress.load()) return;
    const size_t pending = device->BytesToWrite();
    const uint64_t count = s->writeCount.load();
    if (pending == 0) {
      s->sendInProgress = false;
      Post([count](TSerialPort& p) { p.AcceptWriteDone(static_cast<uint32_t>(count)); });
      return;
    }
    // With 100 bytes written and 30 still queued, 70 went out. The comparison keeps the unsigned
    // subtraction from wrapping when the queue holds more than this write.
    const uint64_t done = count > pending ? count - pending : 0;
    // With the initial 1100 and 250, a write of 100 bytes may take 110 + 250 = 360 ms.
    const int64_t allowed = static_cast<int64_t>(count * s->wtoChar.load() / 1000 + s->wtoExtra.load());
    if (NowMs() - s->writeStartMs.load() <= allowed) return;
    // What did not go out in its time is dropped, so that the next write
    // starts on an empty queue.
    device->Purge(false, true);
    // Cleared only after the purge: SendData refuses new bytes while the flag is set, so the purge
    // cannot hit the bytes of a following write.
    s->sendInProgress = false;
    PostError(9701, 0, kError, "Error write TimeOut");
    Post([done](TSerialPort& p) { p.AcceptWriteDone(static_cast<uint32_t>(done)); });
  }

  // The read decision; answers how long the worker may wait before it
  // must decide again.
  int64_t DecideRead() {
    // Reads when one of four things holds: a read was asked for, receive errors are pending, a
    // full cluster is waiting, or the quiet time has passed. Otherwise the bytes stay in the
    // device and the answer is the time left.
    size_t n = device->BytesWaiting();
    const int64_t now = NowMs();
    if ((pendingErrors & serialerror::AnyReceive) != 0 && std::min(n, errorBytes) == 0) {
      // Errors that came with no byte still waiting (the bytes were lost,
      // or a break came alone) were shown by the events and the status;
      // they must not spoil the clean bytes that follow.
      pendingErrors = 0;
      errorBytes = 0;
    }
    // If the errors came with 5 bytes and 12 are waiting now, this cluster takes 5 and the other 7
    // are left for a later one without those errors.
    const bool failed = (pendingErrors & serialerror::AnyReceive) != 0;
    // A cluster with errors holds the bytes the errors came with and no
    // more: what arrived after them is read on its own.
    if (failed) n = std::min(n, errorBytes);
    if (n == 0) {
      // A read asked for waits for the first bytes.
      lastReadMs = now;
      sawEmpty = true;
      return TSerialPort::kCycleMs;
    }
    // The line woke the worker as the bytes came: the quiet time counts
    // from then, not from the last cycle that found the queue empty.
    if (sawEmpty) {
      sawEmpty = false;
      lastReadMs = now;
    }
    // Grows with the bytes waiting: at the initial settings 100 bytes give 110 + 250 = 360 ms,
    // counted from lastReadMs and not from the last byte that came.
    const int64_t quiet =
        static_cast<int64_t>(n * s->rtoChar.load() / 1000 + s->rtoExtra.load());
    const bool request = s->readRequest.load();
    // The test lets the exact limit pass, so the wait below adds 1 to land beyond it. With the
    // last read at 1000, a quiet time of 360 and now at 1355 it asks for 6 ms, held between 1 and
    // kCycleMs.
    if (!request && !failed && n < s->clusterSize.load() && now - lastReadMs <= quiet)
      return std::clamp<int64_t>(lastReadMs + quiet + 1 - now, 1, TSerialPort::kCycleMs);
    std::string bytes;
    const SerialResult r = device->Read(n, bytes);
    // A request is met by the clean bytes, not by a cluster of errors.
    if (!failed) s->readRequest = false;
    if (!r) {
      PostError(9804, r.Code, kError, "Error reading Data");
      return TSerialPort::kCycleMs;
    }
    lastReadMs = NowMs();
    // Counted again after the read, so that the next CheckStatus raises RxChar only for bytes
    // beyond those left here.
    lastWaiting = device->BytesWaiting();
    // Zero bytes go before the search below, so both the event character and the cluster see the
    // stripped bytes.
    if (s->stripNull.load()) bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
    // An event character of 0 means that none is set.
    const int eventChar = s->eventChar.load();
    const bool flagged = eventChar != 0 && bytes.find(static_cast<char>(eventChar)) != std::string::npos;
    auto cluster = std::make_shared<TSerialCluster>();
    cluster->Bytes = std::move(bytes);
    cluster->Errors = pendingErrors;
    pendingErrors = 0;
    errorBytes = 0;
    // std::function needs a callable that can be copied, which a unique_ptr inside it would
    // prevent; the cluster travels in a shared_ptr and is moved into a unique one on the main
    // thread.
    Post([cluster](TSerialPort& p) {
      auto c = std::make_unique<TSerialCluster>(std::move(*cluster));
      p.AcceptCluster(std::move(c));
    });
    if (flagged) {
      // Posted behind the cluster, so the bytes holding the character have been handed over before
      // the event is raised.
      const uint32_t m = modem;
      Post([m](TSerialPort& p) { p.DispatchCommEvents(commevent::RxFlag, m); });
    }
    return TSerialPort::kCycleMs;
  }
};

// Runs on the main thread, where the port is also closed and destroyed, so neither can happen
// between these tests and the call.
void PortTask::Run() {
  TSerialPort* p = s_->port;
  if (!p || s_->generation.load() != generation_) return;
  fn_(*p);
}

std::shared_ptr<TSerialPort::Shared> TSerialPort::NewShared() { return std::make_shared<Shared>(); }

SULKA_DEFINE_CLASS(TSerialPort, "e_SerialPort") {
  using C = TSerialPort;
  b.Boolean<&C::GetActive, &C::SetActive>("Active");
  b.String<&C::GetCommPort, &C::SetCommPort>("CommPort", tkString);
  b.Integer<&C::GetBaudRate, &C::SetBaudRate>("BaudRate", OrdType::ULong);
  b.Integer<&C::GetParityType, &C::SetParityType>("ParityType", OrdType::UByte);
  b.Char<&C::GetParityErrorChar, &C::SetParityErrorChar>("ParityErrorChar");
  b.Boolean<&C::GetParityErrorReplacement, &C::SetParityErrorReplacement>("ParityErrorReplacement");
  b.Integer<&C::GetStopBits, &C::SetStopBits>("StopBits", OrdType::UByte);
  b.Integer<&C::GetDataBits, &C::SetDataBits>("DataBits", OrdType::UByte);
  b.Char<&C::GetXONChar, &C::SetXONChar>("XONChar");
  b.Char<&C::GetXOFFChar, &C::SetXOFFChar>("XOFFChar");
  b.Integer<&C::GetXONLimDiv, &C::SetXONLimDiv>("XONLimDiv", OrdType::UByte);
  b.Integer<&C::GetXOFFLimDiv, &C::SetXOFFLimDiv>("XOFFLimDiv", OrdType::UByte);
  b.Integer<&C::GetFlowControl, &C::SetFlowControl>("FlowControl");
  b.Boolean<&C::GetStripNullChars, &C::SetStripNullChars>("StripNullChars");
  b.Char<&C::GetEventChar, &C::SetEventChar>("EventChar");
  b.Integer<&C::GetRTOCharDelayTime, &C::SetRTOCharDelayTime>("RTOCharDelayTime", OrdType::ULong);
  b.Integer<&C::GetRTOExtraDelayTime, &C::SetRTOExtraDelayTime>("RTOExtraDelayTime", OrdType::UWord);
  b.Integer<&C::GetWTOCharDelayTime, &C::SetWTOCharDelayTime>("WTOCharDelayTime", OrdType::ULong);
  b.Integer<&C::GetWTOExtraDelayTime, &C::SetWTOExtraDelayTime>("WTOExtraDelayTime", OrdType::UWord);
  b.Boolean<&C::GetXTOAuto, &C::SetXTOAuto>("XTOAuto");
  b.Integer<&C::GetClusterSize, &C::SetClusterSize>("ClusterSize", OrdType::UWord);
  b.Integer<&C::GetRxQueueSize, &C::SetRxQueueSize>("RxQueueSize", OrdType::UWord);
  b.Integer<&C::GetTxQueueSize, &C::SetTxQueueSize>("TxQueueSize", OrdType::UWord);
  b.Integer<&C::ErrorNoise, &C::ErrorNoise>("ErrorNoise", OrdType::UByte);
  b.Boolean<&C::GetReadRequest, &C::SetReadRequest>("ReadRequest");
  b.Boolean<&C::GetRTSState, &C::SetRTSState>("RTSState");
  b.Boolean<&C::GetDTRState, &C::SetDTRState>("DTRState");
  b.Boolean<&C::GetBREAKState, &C::SetBREAKState>("BREAKState");
  b.Boolean<&C::GetCTSState>("CTSState").Never();
  b.Boolean<&C::GetDSRState>("DSRState").Never();
  b.Boolean<&C::GetRLSDState>("RLSDState").Never();
  b.Boolean<&C::GetRingState>("RingState").Never();
  b.Integer<&C::GetComHandle>("ComHandle", OrdType::ULong).Never();
  b.Boolean<&C::GetSendInProgress>("SendInProgress").Never();
  b.Integer<&C::GetWrittenBytes>("WrittenBytes", OrdType::ULong).Never();
  b.Integer<&C::GetCommError>("CommError", OrdType::ULong).Never();
  b.Integer<&C::GetCommStateFlags>("CommStateFlags").Never();
  b.Integer<&C::GetCommStateInQueue>("CommStateInQueue", OrdType::ULong).Never();
  b.Integer<&C::GetCommStateOutQueue>("CommStateOutQueue", OrdType::ULong).Never();
  b.Integer<&C::GetModemState>("ModemState", OrdType::ULong).Never();
  b.Integer<&C::GetCommEvent>("CommEvent", OrdType::ULong).Never();
  b.Integer<&C::ScanTime, &C::ScanTime>("ScanTime");
  for (const char* e : {"OnCommEvent", "OnCommStat", "OnTxQueueEmptyEvent", "OnWriteDone", "OnBreakEvent", "OnCTSEvent",
                        "OnDSREvent", "OnLineErrorEvent", "OnRingEvent", "OnRLSDEvent", "OnRxClusterEvent",
                        "OnRxCharEvent", "OnRxEventCharEvent", "OnProcessError"})
    b.Opaque(e, tkMethod);
}

// ---------------------------------------------------------------------------
// Settings

void TSerialPort::PublishTimings() {
  // The worker reads these copies and not the members, so a setter of one of these values has to
  // publish it. Each copy is atomic by itself, but a pass of the worker may see some new values
  // beside old ones. Nothing here wakes the worker.
  Shared& s = *shared_;
  s.clusterSize = clusterSize_;
  s.rtoChar = rtoCharDelay_;
  s.rtoExtra = rtoExtraDelay_;
  s.wtoChar = wtoCharDelay_;
  s.wtoExtra = wtoExtraDelay_;
  s.stripNull = stripNullChars_;
  s.eventChar = eventChar_;
}

// Takes the next listed rate at or above the one given: 9600 gives 1100, and 10000 moves on to the
// 14400 entry with 760. A rate above 256000 finds no entry and gets 1100.
uint32_t TSerialPort::CharDelayFor(uint32_t baudRate) {
  for (const DelayEntry& e : kDelays)
    if (e.rate >= baudRate) return e.micros;
  return 1100;
}

void TSerialPort::SetAutoCharDelays() {
  rtoCharDelay_ = wtoCharDelay_ = CharDelayFor(baudRate_);
  PublishTimings();
}

// While open, OpenPort closes the old device and opens the new name; while closed, the name is
// only kept for the next opening.
void TSerialPort::SetCommPort(const std::string& v) {
  if (v == commPort_) return;
  commPort_ = v;
  // The port follows its name in the state it is in.
  if (active_) OpenPort(true);
}

void TSerialPort::SetBaudRate(uint32_t v) {
  if (v == baudRate_) return;
  baudRate_ = v;
  // Done before the settings are applied, so the worker has the delays of the new rate by the time
  // the line changes.
  if (xtoAuto_) SetAutoCharDelays();
  if (active_) ApplyCommSettings();
}

// A value of 150 is stored as 100 with a warning, which reaches the handler only if ErrorNoise is
// at least 1.
void TSerialPort::SetXONLimDiv(uint8_t v) {
  if (v > 100) {
    v = 100;
    ProcessError(100, 0, kWarning, "Warning XOnLimDef set to 100");
  }
  SetApplied(xonLimDiv_, v);
}

void TSerialPort::SetXOFFLimDiv(uint8_t v) {
  if (v > 100) {
    v = 100;
    ProcessError(100, 0, kWarning, "Warning XOffLimDef set to 100");
  }
  SetApplied(xoffLimDiv_, v);
}

void TSerialPort::SetStripNullChars(bool v) {
  SetApplied(stripNullChars_, v);
  // The worker strips the bytes by its own copy of this setting, so telling the device alone would
  // not be enough.
  PublishTimings();
}

void TSerialPort::SetEventChar(uint8_t v) {
  SetApplied(eventChar_, v);
  PublishTimings();
}

void TSerialPort::SetRTOCharDelayTime(uint32_t v) {
  rtoCharDelay_ = v;
  PublishTimings();
}

void TSerialPort::SetRTOExtraDelayTime(uint16_t v) {
  rtoExtraDelay_ = v;
  PublishTimings();
}

void TSerialPort::SetWTOCharDelayTime(uint32_t v) {
  if (v == wtoCharDelay_) return;
  wtoCharDelay_ = v;
  PublishTimings();
  if (active_) ApplyCommSettings();
}

void TSerialPort::SetWTOExtraDelayTime(uint16_t v) {
  if (v == wtoExtraDelay_) return;
  wtoExtraDelay_ = v;
  PublishTimings();
  if (active_) ApplyCommSettings();
}

// Switching it off keeps the delays last derived from the rate until they are set by hand.
void TSerialPort::SetXTOAuto(bool v) {
  xtoAuto_ = v;
  if (v) SetAutoCharDelays();
}

void TSerialPort::SetClusterSize(uint16_t v) {
  clusterSize_ = v;
  PublishTimings();
  // The bytes already waiting may fill the new size, so the worker decides again at once.
  shared_->Wake();
}

void TSerialPort::SetRxQueueSize(uint16_t v) {
  if (v == rxQueueSize_) return;
  rxQueueSize_ = v;
  // On a closed port the size is only remembered; OpenPort hands both sizes to the device.
  if (!active_ || !device_) return;
  if (const SerialResult r = device_->SetQueueSizes(rxQueueSize_, txQueueSize_); !r)
    ProcessError(101, r.Code, kError, "Error can not set Quesize");
}

void TSerialPort::SetTxQueueSize(uint16_t v) {
  if (v == txQueueSize_) return;
  txQueueSize_ = v;
  if (!active_ || !device_) return;
  if (const SerialResult r = device_->SetQueueSizes(rxQueueSize_, txQueueSize_); !r)
    ProcessError(102, r.Code, kError, "Error can not set Quesize");
}

bool TSerialPort::GetReadRequest() const { return shared_->readRequest.load(); }

// Setting it wakes the worker, which then reads what is waiting without the quiet time.
// Withdrawing it needs no wake, as the next decision sees the change.
void TSerialPort::SetReadRequest(bool v) {
  shared_->readRequest = v;
  if (v) shared_->Wake();
}

bool TSerialPort::GetSendInProgress() const { return shared_->sendInProgress.load(); }

// Passes the full set of line settings each time, so setters may call it after changing just one
// of them. A refusal is reported and the port stays open.
void TSerialPort::ApplyCommSettings() {
  if (!device_) return;
  SerialLineSettings s;
  s.BaudRate = baudRate_;
  s.Parity = parityType_;
  s.DataBits = dataBits_;
  s.StopBits = stopBits_;
  // The device-control bits of hardware (CTS or DSR output control, RTS
  // handshake) and software (XON/XOFF out or in) flow control.
  s.HardwareFlow = (flowControl_ & (0x0004 | 0x0008 | 0x2000)) != 0;
  // The two kinds are independent: flags of 0x2200 hold 0x2000 and 0x0200 and so turn on both.
  s.SoftwareFlow = (flowControl_ & (0x0100 | 0x0200)) != 0;
  s.StripNullChars = stripNullChars_;
  s.EventChar = static_cast<char>(eventChar_);
  if (const SerialResult r = device_->Apply(s); !r)
    ProcessError(802, r.Code, kError, "Error setting CommState, 87 indicate that Parms are incorrect");
}

// ---------------------------------------------------------------------------
// Opening and closing

void TSerialPort::SetActive(bool value) {
  // Replaces any cluster handler assigned before, and does so even when the port is already in the
  // wanted state.
  if (value) OnRxClusterEvent = [this](TSerialPort*) { HandleRxCluster(); };
  else OnRxClusterEvent = nullptr;
  if (value != active_) OpenPort(value);
}

// Serves opening, reopening and closing: an open device is closed first in each case, and a port
// being destroyed is not opened again.
void TSerialPort::OpenPort(bool open) {
  if (device_) ClosePort(true);
  if (!open || destroying_) return;
  ProcessError(110, 0, kMessage, "Msg start reactivating Port");
  if (commPort_.size() > kMaxPortName) {
    ProcessError(112, 0, kError, "Error reopening Port: název portu je delší než 79 znaků");
    return;
  }
  // Stays local until it has opened, so a failure leaves the port closed with no device and
  // active_ false.
  std::unique_ptr<ISerialDevice> device = NewSerialDevice();
  if (const SerialResult r = device->Open(commPort_); !r) {
    ProcessError(112, r.Code, kError, "Error reopening Port: " + r.Text);
    return;
  }
  device_ = std::move(device);
  active_ = true;
  if (const SerialResult r = device_->SetQueueSizes(rxQueueSize_, txQueueSize_); !r)
    ProcessError(111, r.Code, kError, "Error setup Queuesize");
  ApplyCommSettings();
  // Raised however they stood; a line without them reports and stays open.
  if (const SerialResult r = device_->SetDtr(true); !r) ProcessError(601, r.Code, kError, "Error setting DTR");
  dtrState_ = true;
  if (const SerialResult r = device_->SetRts(true); !r) ProcessError(501, r.Code, kError, "Error setting RTS");
  rtsState_ = true;
  // Last, so that the worker starts on a line that is already configured and whose control lines
  // have been set.
  StartWorker();
}

void TSerialPort::ClosePort(bool report) {
  if (!device_) return;
  if (report) ProcessError(100, 0, kMessage, "Msg start deactivating Port");
  active_ = false;
  // Joins the thread before the device is purged and released, because the worker holds a plain
  // pointer to it.
  StopWorker();
  device_->Purge(true, true);
  device_->Close();
  device_.reset();
  // A write cut off by closing gets no done event; with the flag left set, SendData would refuse
  // the first write after the next opening.
  shared_->sendInProgress = false;
}

void TSerialPort::StartWorker() {
  shared_->port = this;
  PublishTimings();
  {
    // The last closing left stop set, and a new worker would end after its first pass if it stayed
    // so.
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stop = false;
    shared_->wake = false;
  }
  // The device keeps only a weak pointer, so its callback neither prolongs the life of the shared
  // block nor fails once that is gone.
  std::weak_ptr<Shared> weak = shared_;
  device_->SetWakeUp([weak] {
    if (auto s = weak.lock()) s->Wake();
  });
  auto worker = std::make_shared<SerialWorker>();
  worker->s = shared_;
  worker->device = device_.get();
  // The closing before has already raised the number, so this worker's tasks differ from those it
  // left in the queue.
  worker->generation = shared_->generation.load();
  // The pins as they stand when the port opens; a change after this is an
  // event.
  uint32_t pins = 0;
  if (const SerialResult r = device_->Pins(pins); r) {
    modemState_ = pins;
    worker->modem = pins;
  } else {
    worker->pinsFailed = true;
    ProcessError(9905, r.Code, kError, "Error getting ModemStatus");
  }
  // The thread's function holds the worker object, which therefore lives exactly as long as the
  // thread needs it.
  worker_ = std::thread([worker] { worker->Run(); });
}

void TSerialPort::StopWorker() {
  {
    // Set under the mutex, so the worker cannot miss it between testing its condition and going to
    // sleep.
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stop = true;
  }
  shared_->cv.notify_all();
  if (worker_.joinable()) worker_.join();
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    // Delayed work that has not fallen due is dropped with the opening that asked for it.
    shared_->timers.clear();
  }
  if (device_) device_->SetWakeUp(nullptr);
  // What the worker posted and is still queued belongs to this opening.
  shared_->generation.fetch_add(1);
}

// The worker only watches the time; the function itself runs on the main thread. It is dropped if
// the port is closed now or gets closed before its turn.
void TSerialPort::PostAfter(int32_t ms, std::function<void(TSerialPort&)> fn) {
  if (!device_) return;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->timers.emplace_back(NowMs() + ms, std::move(fn));
  }
  // The worker may be in a longer wait than the new timer allows and has to work it out again.
  shared_->Wake();
}

void TSerialPort::Destroying() {
  // Set first: from here on ProcessError and DispatchCommEvents call no handler and OpenPort opens
  // nothing. The port pointer is cleared below for tasks still in the queue.
  destroying_ = true;
  ClosePort(false);
  shared_->port = nullptr;
  clusters_.clear();
  Inherited::Destroying();
}

// ---------------------------------------------------------------------------
// Writing, control lines

void TSerialPort::SendData(std::string_view bytes) {
  // One write at a time, since the count and start time in the shared block can describe only one.
  if (shared_->sendInProgress.load()) {
    ProcessError(901, 0, kMessage, "Msg, dont enter SendData while SendInProgress is set");
    return;
  }
  if (!device_) {
    ProcessError(903, 9, kError, "Error writing Data");
    return;
  }
  // Taken before the call, so time spent inside Write counts towards the timeout.
  const int64_t start = NowMs();
  if (const SerialResult r = device_->Write(bytes); !r) {
    ProcessError(903, r.Code, kError, "Error writing Data");
    return;
  }
  // Marked pending only once the device holds the bytes: the worker must
  // not find the write finished before it began.
  shared_->writeCount = bytes.size();
  shared_->writeStartMs = start;
  shared_->sendInProgress = true;
  shared_->Wake();
}

// Ignored while closed; opening raises the line whatever was asked before. The place number tells
// the direction that failed, 501 for setting and 502 for clearing.
void TSerialPort::SetRTSState(bool v) {
  if (!active_ || !device_) return;
  if (const SerialResult r = device_->SetRts(v); !r)
    ProcessError(v ? 501 : 502, r.Code, kError, v ? "Error setting RTS" : "Error clearing RTS");
  rtsState_ = v;
}

void TSerialPort::SetDTRState(bool v) {
  if (!active_ || !device_) return;
  if (const SerialResult r = device_->SetDtr(v); !r)
    ProcessError(v ? 601 : 602, r.Code, kError, v ? "Error setting DTR" : "Error clearing DTR");
  dtrState_ = v;
}

void TSerialPort::SetBREAKState(bool v) {
  if (!active_ || !device_) return;
  if (const SerialResult r = device_->SetBreak(v); !r)
    ProcessError(v ? 701 : 702, r.Code, kError, v ? "Error setting BREAK State" : "Error clearing BREAK State");
  breakState_ = v;
}

// ---------------------------------------------------------------------------
// What the worker hands over

void TSerialPort::AcceptCluster(std::unique_ptr<TSerialCluster> cluster) {
  // Stored before the event, so the handler can take it with ReadNextCluster. Without a handler
  // the clusters collect in the list until they are read.
  clusters_.push_back(std::move(cluster));
  if (OnRxClusterEvent) OnRxClusterEvent(this);
}

void TSerialPort::AcceptStatus(uint32_t errors, uint32_t inQueue, uint32_t outQueue) {
  commError_ = errors;
  inQueue_ = inQueue;
  outQueue_ = outQueue;
  if (OnCommStat) OnCommStat(this);
}

void TSerialPort::AcceptWriteDone(uint32_t written) {
  writtenBytes_ = written;
  if (OnWriteDone) OnWriteDone(this);
}

// Raises the events of one pass in a fixed order, each after the state it reports is stored, with
// the general OnCommEvent last. A pin state is updated only when its bit is in the mask.
void TSerialPort::DispatchCommEvents(uint32_t mask, uint32_t modem) {
  if (destroying_) return;
  // The handle is a plain number that can be looked up after the port is gone, where this could no
  // longer be used.
  const int32_t self = HandleOf(this);
  // A handler may free the port: each step looks it up again.
  auto alive = [self] { return ElementByHandle(self) != nullptr; };
  // Checks for a handler as well as for a living port; the returns between the steps protect the
  // member accesses that follow.
  auto run = [&](const NotifyEvent& h) {
    if (h && alive()) h(this);
  };
  commEvent_ = mask;
  modemState_ = modem;
  if (mask & commevent::Break) run(OnBreakEvent);
  if (!alive()) return;
  if (mask & commevent::Cts) {
    ctsState_ = (modem & serialpin::Cts) != 0;
    run(OnCTSEvent);
  }
  if (!alive()) return;
  if (mask & commevent::Dsr) {
    dsrState_ = (modem & serialpin::Dsr) != 0;
    run(OnDSREvent);
  }
  if (!alive()) return;
  if (mask & commevent::Err) run(OnLineErrorEvent);
  if (!alive()) return;
  if (mask & commevent::Ring) {
    ringState_ = (modem & serialpin::Ring) != 0;
    run(OnRingEvent);
  }
  if (!alive()) return;
  if (mask & commevent::Rlsd) {
    rlsdState_ = (modem & serialpin::Rlsd) != 0;
    run(OnRLSDEvent);
  }
  if (!alive()) return;
  if (mask & commevent::RxChar) run(OnRxCharEvent);
  if (!alive()) return;
  if (mask & commevent::RxFlag) run(OnRxEventCharEvent);
  if (!alive()) return;
  if (mask & commevent::TxEmpty) run(OnTxQueueEmptyEvent);
  if (!alive()) return;
  if (mask) run(OnCommEvent);
}

// ---------------------------------------------------------------------------
// The cluster list

int64_t TSerialPort::NextClusterSize() {
  // -1 means that no cluster is waiting, while 0 is a cluster without bytes.
  return clusters_.empty() ? -1 : static_cast<int64_t>(clusters_.front()->Size());
}

// Belongs to the first cluster, so ask before ReadNextCluster, which removes that cluster together
// with its errors.
int64_t TSerialPort::NextClusterError() { return clusters_.empty() ? -1 : clusters_.front()->Errors; }

std::string TSerialPort::ReadNextCluster() {
  if (clusters_.empty()) return {};
  // Moved out before the pop destroys the cluster that holds them.
  std::string bytes = std::move(clusters_.front()->Bytes);
  clusters_.pop_front();
  return bytes;
}

void TSerialPort::HandleRxCluster() {
  if (clusters_.empty()) return;
  // Read before ReadNextCluster below, after which the front is another cluster or none.
  const bool failed = clusters_.front()->Errors != 0;
  const std::string text = Cp1250ToUtf8(ReadNextCluster());
  PostText(this, MessageCode::ProtocolText, failed ? commPort_ + ": Error" + text : "Rec:" + text);
  // May run further queued tasks, handlers of this port among them, so it stands last and nothing
  // after it relies on the port's state.
  MessagePump().ProcessMessages();
}

// An ErrorNoise of 0 lets only errors through, 1 adds warnings and 2 adds messages.
void TSerialPort::ProcessError(int32_t place, int32_t code, int32_t level, const std::string& msg) {
  if (destroying_ || ErrorNoise < level || !OnProcessError) return;
  OnProcessError(this, place, code, msg);
}

void RegisterSerialPortModule() { RegisterElementClass(TSerialPort::StaticClass()); }

}  // namespace sulka
