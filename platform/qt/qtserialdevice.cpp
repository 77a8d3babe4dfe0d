/*
 * Drives a serial port from a private thread and keeps what it receives in a buffer that other
 * threads take from. Calls that touch the port go through OnIo, which runs them on that thread and
 * waits; those that need just the buffer, the error bits or the callback take the mutex. Arriving
 * data makes Pull move bytes from the port to the buffer, gather line errors and call the wake-up
 * callback. Settings, pins and writes fail until Open has succeeded.
 */
#include "platform/qt/qtserialdevice.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>

#include <QMetaObject>
#include <QObject>
#include <QSerialPort>
#include <QThread>

namespace sulka {

namespace {

class QtSerialDevice : public ISerialDevice {
 public:
  QtSerialDevice() {
    thread_.setObjectName("SerialLine");
    // ctx_ has no parent, since Qt moves no object that has one. As the receiver of the queued
    // calls it makes them run on thread_.
    ctx_ = new QObject();
    ctx_->moveToThread(&thread_);
    thread_.start();
  }

  ~QtSerialDevice() override {
    // Qt objects have to be deleted on the thread they live on. The port goes first, because ctx_
    // is its parent and would delete it too.
    OnIo([this] {
      delete port_;
      port_ = nullptr;
      delete ctx_;
      ctx_ = nullptr;
      return 0;
    });
    thread_.quit();
    thread_.wait();
  }

  SerialResult Open(const std::string& name) override {
    std::string path = SerialDevicePath(name);
    std::error_code ec;
    // A link (as the test's pseudo-terminal pair makes) is opened as the
    // device it names.
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    // A path that cannot be resolved stays as given, and the terminal check below judges it. A
    // refusal there leaves a port opened earlier as it was.
    if (!ec) path = real.string();
    std::string why;
    if (!IsTerminalDevice(path, why)) return SerialResult::Fail(ENOTTY, path + ": " + why);
    return OnIo([this, path] {
      // Created here and not in the constructor, so that the port belongs to the line's thread; a
      // later Open reuses it with its connections.
      if (!port_) {
        port_ = new QSerialPort(ctx_);
        QObject::connect(port_, &QSerialPort::readyRead, ctx_, [this] { Pull(); });
        QObject::connect(port_, &QSerialPort::bytesWritten, ctx_, [this] { Wake(); });
      }
      if (port_->isOpen()) port_->close();
      port_->setPortName(QString::fromStdString(path));
      if (!port_->open(QIODevice::ReadWrite)) return Failure();
      {
        std::lock_guard<std::mutex> lock(m_);
        in_.clear();
        errors_ = 0;
      }
      // The counters' present state is the baseline, so errors from before the opening are not
      // reported.
      haveCounts_ = ReadCounts(counts_);
      return SerialResult{};
    });
  }

  void Close() override {
    OnIo([this] {
      if (port_ && port_->isOpen()) port_->close();
      std::lock_guard<std::mutex> lock(m_);
      in_.clear();
      return 0;
    });
  }

  bool IsOpen() const override {
    return const_cast<QtSerialDevice*>(this)->OnIo([this] { return port_ && port_->isOpen(); });
  }

  SerialResult Apply(const SerialLineSettings& s) override {
    return OnIo([this, s] {
      if (!Opened()) return Closed();
      SerialResult first;
      // Keeps the first failure while the remaining settings are still tried; clearing the error
      // each time stops one failure from showing up as the next one's.
      auto check = [&](bool ok) {
        if (!ok && first) first = Failure();
        port_->clearError();
      };
      port_->clearError();
      check(port_->setBaudRate(static_cast<qint32>(s.BaudRate)));
      QSerialPort::DataBits bits = QSerialPort::Data8;
      switch (s.DataBits) {
        case 5: bits = QSerialPort::Data5; break;
        case 6: bits = QSerialPort::Data6; break;
        case 7: bits = QSerialPort::Data7; break;
        default: break;
      }
      check(port_->setDataBits(bits));
      QSerialPort::Parity parity = QSerialPort::NoParity;
      switch (s.Parity) {
        case 1: parity = QSerialPort::OddParity; break;
        case 2: parity = QSerialPort::EvenParity; break;
        case 3: parity = QSerialPort::MarkParity; break;
        case 4: parity = QSerialPort::SpaceParity; break;
        default: break;
      }
      check(port_->setParity(parity));
      // The numbers are codes, not counts: 2 is two stop bits, 1 is one and a half, and anything
      // else is one.
      check(port_->setStopBits(s.StopBits == 2   ? QSerialPort::TwoStop
                               : s.StopBits == 1 ? QSerialPort::OneAndHalfStop
                                                 : QSerialPort::OneStop));
      check(port_->setFlowControl(s.HardwareFlow   ? QSerialPort::HardwareControl
                                  : s.SoftwareFlow ? QSerialPort::SoftwareControl
                                                   : QSerialPort::NoFlowControl));
      return first;
    });
  }

  SerialResult SetQueueSizes(uint32_t rx, uint32_t) override {
    return OnIo([this, rx] {
      {
        std::lock_guard<std::mutex> lock(m_);
        // At least one byte, because a capacity of 0 would never leave Pull any room, while 0 for
        // the port's own buffer means unlimited in Qt.
        cap_ = rx == 0 ? 1 : rx;
      }
      if (port_) port_->setReadBufferSize(rx);
      return SerialResult{};
    });
  }

  SerialResult SetRts(bool on) override {
    return OnIo([this, on] { return Checked([&] { return port_->setRequestToSend(on); }); });
  }
  SerialResult SetDtr(bool on) override {
    return OnIo([this, on] { return Checked([&] { return port_->setDataTerminalReady(on); }); });
  }
  SerialResult SetBreak(bool on) override {
    return OnIo([this, on] { return Checked([&] { return port_->setBreakEnabled(on); }); });
  }

  SerialResult Pins(uint32_t& bits) override {
    uint32_t out = 0;
    SerialResult r = OnIo([this, &out] {
      if (!Opened()) return Closed();
      port_->clearError();
      const QSerialPort::PinoutSignals p = port_->pinoutSignals();
      // A failed query shows only in the error state, which is why that is cleared beforehand; the
      // caller then gets no pins set.
      if (port_->error() != QSerialPort::NoError) {
        SerialResult f = Failure();
        port_->clearError();
        return f;
      }
      if (p & QSerialPort::ClearToSendSignal) out |= serialpin::Cts;
      if (p & QSerialPort::DataSetReadySignal) out |= serialpin::Dsr;
      if (p & QSerialPort::RingIndicatorSignal) out |= serialpin::Ring;
      if (p & QSerialPort::DataCarrierDetectSignal) out |= serialpin::Rlsd;
      return SerialResult{};
    });
    bits = out;
    return r;
  }

  size_t BytesWaiting() override {
    std::lock_guard<std::mutex> lock(m_);
    return in_.size();
  }

  // Does not wait: an empty buffer gives an empty string and success. With 4096 of 4096 bytes
  // held, reading 1000 leaves 3096, so the queued Pull has room for 1000 more.
  SerialResult Read(size_t max, std::string& out) override {
    {
      std::lock_guard<std::mutex> lock(m_);
      const size_t n = std::min(max, in_.size());
      out = in_.substr(0, n);
      in_.erase(0, n);
    }
    // What waited behind a full buffer comes in now.
    QMetaObject::invokeMethod(ctx_, [this] { Pull(); }, Qt::QueuedConnection);
    return {};
  }

  SerialResult Write(std::string_view bytes) override {
    std::string copy(bytes);
    return OnIo([this, copy] {
      if (!Opened()) return Closed();
      port_->clearError();
      // This only puts the bytes in the port's queue; they leave later, and BytesToWrite tells how
      // many remain.
      if (port_->write(copy.data(), static_cast<qint64>(copy.size())) < 0) return Failure();
      return SerialResult{};
    });
  }

  size_t BytesToWrite() override {
    return OnIo([this] { return port_ && port_->isOpen() ? static_cast<size_t>(port_->bytesToWrite()) : size_t{0}; });
  }

  void Purge(bool input, bool output) override {
    // Both clears happen on the line's thread, so Pull cannot move bytes from the port into in_
    // between them.
    OnIo([this, input, output] {
      if (Opened()) {
        QSerialPort::Directions d;
        if (input) d |= QSerialPort::Input;
        if (output) d |= QSerialPort::Output;
        port_->clear(d);
      }
      if (input) {
        std::lock_guard<std::mutex> lock(m_);
        in_.clear();
      }
      return 0;
    });
  }

  uint32_t TakeLineErrors(size_t& waiting) override {
    std::lock_guard<std::mutex> lock(m_);
    waiting = in_.size();
    return std::exchange(errors_, 0u);
  }

  void SetWakeUp(std::function<void()> wake) override {
    std::lock_guard<std::mutex> lock(m_);
    wake_ = std::move(wake);
  }

 private:
  // Runs f on the line's thread and answers its result.
  template <class F>
  auto OnIo(F f) -> decltype(f()) {
    using R = decltype(f());
    // Waiting for one's own thread would deadlock, and the wake-up callback, which runs there, may
    // call back into the device. Callers must not hold m_, which the line's thread may need before
    // it can answer.
    if (QThread::currentThread() == &thread_ || !ctx_) return f();
    R result{};
    QMetaObject::invokeMethod(ctx_, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
  }

  bool Opened() const { return port_ && port_->isOpen(); }
  static SerialResult Closed() { return SerialResult::Fail(EBADF, "port není otevřen"); }
  SerialResult Failure() const {
    return SerialResult::Fail(port_ ? static_cast<int32_t>(port_->error()) : EBADF,
                              port_ ? port_->errorString().toStdString() : "port není otevřen");
  }
  template <class Op>
  SerialResult Checked(Op op) {
    if (!Opened()) return Closed();
    port_->clearError();
    if (op()) return {};
    SerialResult f = Failure();
    port_->clearError();
    return f;
  }

  bool ReadCounts(serial_icounter_struct& c) const {
    return port_ && port_->handle() >= 0 && ::ioctl(port_->handle(), TIOCGICOUNT, &c) == 0;
  }

  // The growth of the driver's error counters since the last look.
  uint32_t CountErrors() {
    serial_icounter_struct now{};
    if (!haveCounts_ || !ReadCounts(now)) return 0;
    uint32_t bits = 0;
    // What matters is that a counter grew, not by how much: parity going from 3 to 5 sets the
    // Parity bit once, and the new baseline below keeps the next look from reporting it again.
    if (now.buf_overrun > counts_.buf_overrun) bits |= serialerror::RxOverflow;
    if (now.overrun > counts_.overrun) bits |= serialerror::Overrun;
    if (now.parity > counts_.parity) bits |= serialerror::Parity;
    if (now.frame > counts_.frame) bits |= serialerror::Framing;
    if (now.brk > counts_.brk) bits |= serialerror::Break;
    counts_ = now;
    return bits;
  }

  // On the line's thread: takes what the port received, as much as the
  // buffer holds.
  void Pull() {
    if (!Opened()) return;
    size_t room = 0;
    {
      std::lock_guard<std::mutex> lock(m_);
      // The room stays valid after the lock is released, since bytes are added and cap_ is changed
      // only on this thread. A cap_ lowered below the held size gives 0, not a wrapped difference.
      room = cap_ > in_.size() ? cap_ - in_.size() : 0;
    }
    QByteArray bytes;
    if (room > 0 && port_->bytesAvailable() > 0) bytes = port_->read(static_cast<qint64>(room));
    const uint32_t errors = CountErrors();
    if (bytes.isEmpty() && errors == 0) return;
    {
      std::lock_guard<std::mutex> lock(m_);
      in_.append(bytes.constData(), static_cast<size_t>(bytes.size()));
      errors_ |= errors;
    }
    Wake();
  }

  void Wake() {
    // The callback is copied and then called without the lock, so that it may call Read or
    // SetWakeUp, which take m_ themselves.
    std::function<void()> wake;
    {
      std::lock_guard<std::mutex> lock(m_);
      wake = wake_;
    }
    if (wake) wake();
  }

  QThread thread_;
  QObject* ctx_ = nullptr;
  QSerialPort* port_ = nullptr;  // on the line's thread
  serial_icounter_struct counts_{};
  bool haveCounts_ = false;

  // Guards the fields below; port_ and the counters need no lock, being used on the line's thread.
  std::mutex m_;
  std::string in_;
  size_t cap_ = 4096;
  uint32_t errors_ = 0;
  std::function<void()> wake_;
};

}  // namespace

std::unique_ptr<ISerialDevice> NewQtSerialDevice() { return std::make_unique<QtSerialDevice>(); }

ServiceSet QtSerialServices() {
  return ServiceSet().With<SerialDeviceService>([] { return NewQtSerialDevice(); });
}

}  // namespace sulka
