#pragma once
// A serial port as an element: every setting is a published property, so
// scripts and tools configure it by name. While the port is open one
// background worker watches the line: it reads what arrived in clusters
// (when the line has been quiet for the character delays, when enough bytes
// wait, when a read is asked for, or when a line error is pending), follows
// the modem pins and the writes, and hands clusters, events and reports to
// the main thread through the message pump. The worker never waits for the
// main thread; handlers run on the main thread, one posted task at a time.
//
// By default a received cluster goes to the protocol as text; the tablet
// overrides that handler to decode its records.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/elements/element.h"
#include "platform/serialdevice.h"

namespace sulka {


// One block of received bytes and the line-error bits pending when they
// were read.
class TSerialCluster {
 public:
  std::string Bytes;
  uint32_t Errors = 0;
  size_t Size() const { return Bytes.size(); }
};

// The event-mask bits the port dispatches.
namespace commevent {
constexpr uint32_t RxChar = 0x01, RxFlag = 0x02, TxEmpty = 0x04, Cts = 0x08, Dsr = 0x10, Rlsd = 0x20, Break = 0x40,
                   Err = 0x80, Ring = 0x100;
constexpr uint32_t All = 511;
}  // namespace commevent

class TSerialPort : public TOwnerEntity {
  SULKA_CLASS(TSerialPort, TOwnerEntity)
 public:
  using NotifyEvent = std::function<void(TSerialPort* sender)>;
  using ErrorEvent = std::function<void(TSerialPort* sender, int32_t place, int32_t code, const std::string& msg)>;

  TSerialPort() = default;

  // The longest port name opened.
  static constexpr size_t kMaxPortName = 79;
  // The worker's cycle: pins, writes and the read decision at least this often.
  static constexpr int kCycleMs = 75;

  // --- overridable in slot order ---
  virtual void SetActive(bool value);
  // Takes the oldest waiting cluster: posted as protocol text by default.
  virtual void HandleRxCluster();

  // Closes the port when open, then opens it when asked.
  void OpenPort(bool open);
  // Starts writing; refused (901) while a write is pending.
  void SendData(std::string_view bytes);
  // The oldest waiting cluster: its size, its error bits (-1 when none),
  // its bytes (taken from the list; empty when none).
  int64_t NextClusterSize();
  int64_t NextClusterError();
  std::string ReadNextCluster();
  size_t WaitingClusters() const { return clusters_.size(); }
  // Runs fn on the main thread after ms milliseconds, unless the port has
  // closed by then; only while open.
  void PostAfter(int32_t ms, std::function<void(TSerialPort&)> fn);
  // Reports through OnProcessError when the level passes ErrorNoise.
  void ProcessError(int32_t place, int32_t code, int32_t level, const std::string& msg);
  // Re-applies the line settings to the open device.
  void ApplyCommSettings();
  // Both character delays from BaudRate.
  void SetAutoCharDelays();
  // The character delay of a line speed, in microseconds.
  static uint32_t CharDelayFor(uint32_t baudRate);

  // --- published ---
  bool GetActive() const { return active_; }
  const std::string& GetCommPort() const { return commPort_; }
  void SetCommPort(const std::string& v);
  uint32_t GetBaudRate() const { return baudRate_; }
  void SetBaudRate(uint32_t v);
  uint8_t GetParityType() const { return parityType_; }
  void SetParityType(uint8_t v) { SetApplied(parityType_, v); }
  uint8_t GetParityErrorChar() const { return parityErrorChar_; }
  void SetParityErrorChar(uint8_t v) { SetApplied(parityErrorChar_, v); }
  bool GetParityErrorReplacement() const { return parityErrorReplacement_; }
  void SetParityErrorReplacement(bool v) { SetApplied(parityErrorReplacement_, v); }
  uint8_t GetStopBits() const { return stopBits_; }
  void SetStopBits(uint8_t v) { SetApplied(stopBits_, v); }
  uint8_t GetDataBits() const { return dataBits_; }
  void SetDataBits(uint8_t v) { SetApplied(dataBits_, v); }
  uint8_t GetXONChar() const { return xonChar_; }
  void SetXONChar(uint8_t v) { SetApplied(xonChar_, v); }
  uint8_t GetXOFFChar() const { return xoffChar_; }
  void SetXOFFChar(uint8_t v) { SetApplied(xoffChar_, v); }
  uint8_t GetXONLimDiv() const { return xonLimDiv_; }
  void SetXONLimDiv(uint8_t v);
  uint8_t GetXOFFLimDiv() const { return xoffLimDiv_; }
  void SetXOFFLimDiv(uint8_t v);
  int32_t GetFlowControl() const { return flowControl_; }
  void SetFlowControl(int32_t v) { SetApplied(flowControl_, v); }
  bool GetStripNullChars() const { return stripNullChars_; }
  void SetStripNullChars(bool v);
  uint8_t GetEventChar() const { return eventChar_; }
  void SetEventChar(uint8_t v);
  uint32_t GetRTOCharDelayTime() const { return rtoCharDelay_; }
  void SetRTOCharDelayTime(uint32_t v);
  uint16_t GetRTOExtraDelayTime() const { return rtoExtraDelay_; }
  void SetRTOExtraDelayTime(uint16_t v);
  uint32_t GetWTOCharDelayTime() const { return wtoCharDelay_; }
  void SetWTOCharDelayTime(uint32_t v);
  uint16_t GetWTOExtraDelayTime() const { return wtoExtraDelay_; }
  void SetWTOExtraDelayTime(uint16_t v);
  bool GetXTOAuto() const { return xtoAuto_; }
  void SetXTOAuto(bool v);
  uint16_t GetClusterSize() const { return clusterSize_; }
  void SetClusterSize(uint16_t v);
  uint16_t GetRxQueueSize() const { return rxQueueSize_; }
  void SetRxQueueSize(uint16_t v);
  uint16_t GetTxQueueSize() const { return txQueueSize_; }
  void SetTxQueueSize(uint16_t v);
  uint8_t ErrorNoise = 255;
  bool GetReadRequest() const;
  void SetReadRequest(bool v);
  bool GetRTSState() const { return rtsState_; }
  void SetRTSState(bool v);
  bool GetDTRState() const { return dtrState_; }
  void SetDTRState(bool v);
  bool GetBREAKState() const { return breakState_; }
  void SetBREAKState(bool v);
  bool GetCTSState() const { return ctsState_; }
  bool GetDSRState() const { return dsrState_; }
  bool GetRLSDState() const { return rlsdState_; }
  bool GetRingState() const { return ringState_; }
  // No handle of the platform's kind exists here: the invalid one, or 1
  // while open.
  uint32_t GetComHandle() const { return active_ ? 1u : 0xFFFFFFFFu; }
  bool GetSendInProgress() const;
  uint32_t GetWrittenBytes() const { return writtenBytes_; }
  uint32_t GetCommError() const { return commError_; }
  // The held and sent states of the flow control (waiting for CTS, DSR,
  // RLSD or XON, XOFF sent, end of file, a character put first): a Linux
  // serial driver reports none of them, so none is ever set. The pins
  // themselves are GetCTSState and the others below.
  uint32_t GetCommStateFlags() const { return 0; }
  uint32_t GetCommStateInQueue() const { return inQueue_; }
  uint32_t GetCommStateOutQueue() const { return outQueue_; }
  uint32_t GetModemState() const { return modemState_; }
  uint32_t GetCommEvent() const { return commEvent_; }
  int32_t ScanTime = 0;

  // Handlers; each runs on the main thread.
  NotifyEvent OnCommEvent, OnCommStat, OnTxQueueEmptyEvent, OnWriteDone, OnBreakEvent, OnCTSEvent, OnDSREvent,
      OnLineErrorEvent, OnRingEvent, OnRLSDEvent, OnRxClusterEvent, OnRxCharEvent, OnRxEventCharEvent;
  ErrorEvent OnProcessError;

  // What the worker shares with the main thread and with the tasks it
  // posts; a task whose port went finds `port` nil.
  struct Shared;

 protected:
  void Destroying() override;

 private:
  friend struct SerialWorker;
  template <class T>
  void SetApplied(T& field, T v) {
    if (field == v) return;
    field = v;
    if (active_) ApplyCommSettings();
  }
  static std::shared_ptr<Shared> NewShared();
  void ClosePort(bool report);
  void StartWorker();
  void StopWorker();
  void PublishTimings();
  // Runs on the main thread for the worker.
  void AcceptCluster(std::unique_ptr<TSerialCluster> cluster);
  void DispatchCommEvents(uint32_t mask, uint32_t modem);
  void AcceptStatus(uint32_t errors, uint32_t inQueue, uint32_t outQueue);
  void AcceptWriteDone(uint32_t written);

  bool active_ = false;
  std::string commPort_ = "COM2";
  uint32_t baudRate_ = 9600;
  uint8_t parityType_ = 0;
  uint8_t parityErrorChar_ = 0;
  bool parityErrorReplacement_ = false;
  uint8_t stopBits_ = 0;
  uint8_t dataBits_ = 8;
  uint8_t xonChar_ = 17, xoffChar_ = 19;
  uint8_t xonLimDiv_ = 33, xoffLimDiv_ = 33;
  int32_t flowControl_ = 0;
  bool stripNullChars_ = false;
  uint8_t eventChar_ = 0;
  uint32_t rtoCharDelay_ = 1100;
  uint16_t rtoExtraDelay_ = 250;
  uint32_t wtoCharDelay_ = 1100;
  uint16_t wtoExtraDelay_ = 250;
  bool xtoAuto_ = true;
  uint16_t clusterSize_ = 3072;
  uint16_t rxQueueSize_ = 4096, txQueueSize_ = 4096;
  bool rtsState_ = true, dtrState_ = true, breakState_ = false;
  bool ctsState_ = false, dsrState_ = false, rlsdState_ = false, ringState_ = false;
  uint32_t writtenBytes_ = 0;
  uint32_t commError_ = 0, inQueue_ = 0, outQueue_ = 0, modemState_ = 0, commEvent_ = 0;
  bool destroying_ = false;

  std::deque<std::unique_ptr<TSerialCluster>> clusters_;
  std::unique_ptr<ISerialDevice> device_;
  std::shared_ptr<Shared> shared_ = NewShared();
  std::thread worker_;
};

void RegisterSerialPortModule();

}  // namespace sulka
