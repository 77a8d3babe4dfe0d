#pragma once
// A serial line as the program needs it: opening a terminal device, its
// line settings, reading what arrived, writing, the control lines and the
// modem pins, and the line errors the driver counted. The program installs
// the real device (platform/qt, over Qt SerialPort); tests install the
// scripted one below, which needs no hardware.
//
// Every operation may be called from any thread; an implementation
// serialises them itself. Operations that can fail answer a SerialResult:
// 0 for success, else the system's error number and a text.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace sulka {

struct SerialResult {
  int32_t Code = 0;  // 0 success; else errno or the implementation's code
  std::string Text;
  explicit operator bool() const { return Code == 0; }
  static SerialResult Ok() { return {}; }
  static SerialResult Fail(int32_t code, std::string text) { return {code == 0 ? -1 : code, std::move(text)}; }
};

// The line settings, in the codes the serial port element publishes.
struct SerialLineSettings {
  uint32_t BaudRate = 9600;
  uint8_t Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint8_t DataBits = 8;
  uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
  bool HardwareFlow = false;
  bool SoftwareFlow = false;
  bool StripNullChars = false;
  char EventChar = 0;
};

// Line-error bits, as a cluster carries them.
namespace serialerror {
constexpr uint32_t RxOverflow = 0x01, Overrun = 0x02, Parity = 0x04, Framing = 0x08, Break = 0x10;
constexpr uint32_t AnyReceive = 0x1F;
}  // namespace serialerror

// Modem-status bits.
namespace serialpin {
constexpr uint32_t Cts = 0x10, Dsr = 0x20, Ring = 0x40, Rlsd = 0x80;
}  // namespace serialpin

class ISerialDevice {
 public:
  virtual ~ISerialDevice() = default;
  // Opens the device of that name for reading and writing, exclusively.
  virtual SerialResult Open(const std::string& name) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual SerialResult Apply(const SerialLineSettings& settings) = 0;
  // The read buffer's size; data beyond it waits in the driver.
  virtual SerialResult SetQueueSizes(uint32_t rx, uint32_t tx) = 0;
  virtual SerialResult SetRts(bool on) = 0;
  virtual SerialResult SetDtr(bool on) = 0;
  virtual SerialResult SetBreak(bool on) = 0;
  // The modem-status bits (serialpin).
  virtual SerialResult Pins(uint32_t& bits) = 0;
  // Bytes received and not yet read.
  virtual size_t BytesWaiting() = 0;
  // Takes up to max received bytes.
  virtual SerialResult Read(size_t max, std::string& out) = 0;
  // Starts writing; the bytes are written in the background.
  virtual SerialResult Write(std::string_view bytes) = 0;
  // Bytes of the writes started that are not written yet.
  virtual size_t BytesToWrite() = 0;
  // Drops what waits to be read, to be written, or both.
  virtual void Purge(bool input, bool output) = 0;
  // The line-error bits (serialerror) seen since the last call, and in
  // `waiting` the bytes received and not yet read at that moment, taken
  // together: the errors belong to those bytes and to none that come later.
  virtual uint32_t TakeLineErrors(size_t& waiting) = 0;
  // Called (from any thread) when bytes arrived, a line error was seen or
  // a write completed; it must only wake its waiter.
  virtual void SetWakeUp(std::function<void()> wake) = 0;
};

using SerialDeviceFactory = std::function<std::unique_ptr<ISerialDevice>()>;
struct SerialDeviceService {
  using Value = SerialDeviceFactory;
  static constexpr std::string_view kName = "SerialDevice";
};
// A new device from the installed factory; without one, a device that
// cannot be opened (a process without serial lines).
std::unique_ptr<ISerialDevice> NewSerialDevice();

// The system path of a port name: a path as given, "COMn" as
// /dev/ttyS(n-1), another bare name under /dev.
std::string SerialDevicePath(std::string_view name);
// Whether the path names a terminal device: refuses (with the reason in
// `why`) regular files, pipes and other devices, some of which act when
// merely opened.
bool IsTerminalDevice(const std::string& path, std::string& why);

// A device the test drives: it answers with what the test scripted and
// records what the program did.
class ScriptedSerialDevice : public ISerialDevice {
 public:
  // What the test sees and scripts; shared, so that the test keeps it when
  // the port owns the device.
  struct Script {
    std::mutex mutex;
    bool open = false;
    std::string openedName;
    int opens = 0;
    // Failures to answer: a non-zero code makes the operation fail.
    int32_t failOpen = 0, failApply = 0, failRts = 0, failDtr = 0, failBreak = 0, failPins = 0, failRead = 0,
            failWrite = 0, failQueues = 0;
    // Bytes the line delivers, and error bits that come with them.
    std::string incoming;
    uint32_t lineErrors = 0;
    uint32_t pins = 0;
    // Written bytes; a write stays pending while holdWrites is set.
    std::string written;
    bool holdWrites = false;
    size_t pendingWrite = 0;
    SerialLineSettings settings;
    int applies = 0;
    bool rts = false, dtr = false, brk = false;
    uint32_t rxQueue = 0, txQueue = 0;
    std::function<void()> wake;
    // Runs once, on the reader's thread, right after it took line errors:
    // the test's way to send bytes at that very moment.
    std::function<void()> afterErrorsTaken;
  };

  explicit ScriptedSerialDevice(std::shared_ptr<Script> script) : s_(std::move(script)) {}

  // The test's side: bytes arrive, errors and pins change, writes finish.
  static void Deliver(Script& s, std::string_view bytes, uint32_t errors = 0);
  static void SetPins(Script& s, uint32_t pins);
  static void FinishWrites(Script& s);

  SerialResult Open(const std::string& name) override;
  void Close() override;
  bool IsOpen() const override;
  SerialResult Apply(const SerialLineSettings& settings) override;
  SerialResult SetQueueSizes(uint32_t rx, uint32_t tx) override;
  SerialResult SetRts(bool on) override;
  SerialResult SetDtr(bool on) override;
  SerialResult SetBreak(bool on) override;
  SerialResult Pins(uint32_t& bits) override;
  size_t BytesWaiting() override;
  SerialResult Read(size_t max, std::string& out) override;
  SerialResult Write(std::string_view bytes) override;
  size_t BytesToWrite() override;
  void Purge(bool input, bool output) override;
  uint32_t TakeLineErrors(size_t& waiting) override;
  void SetWakeUp(std::function<void()> wake) override;

 private:
  std::shared_ptr<Script> s_;
};

}  // namespace sulka
