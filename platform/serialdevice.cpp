/*
 * Supplies serial devices, translates port names to system paths, tells terminals from other
 * files, and implements two devices that touch no hardware. NewSerialDevice asks the installed
 * factory first and falls back to a device that never opens. The scripted device keeps its state
 * in a Script shared with the test, and its operations lock the script's mutex. The test changes
 * the script from its side, and the stored wake callback then tells the waiter to look again.
 */
#include "platform/serialdevice.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace sulka {

namespace {

// The process without serial lines: nothing opens.
class NoSerialDevice : public ISerialDevice {
 public:
  SerialResult Open(const std::string&) override {
    return SerialResult::Fail(ENODEV, "tento proces nemá sériové linky");
  }
  void Close() override {}
  bool IsOpen() const override { return false; }
  SerialResult Apply(const SerialLineSettings&) override { return Closed(); }
  SerialResult SetQueueSizes(uint32_t, uint32_t) override { return Closed(); }
  SerialResult SetRts(bool) override { return Closed(); }
  SerialResult SetDtr(bool) override { return Closed(); }
  SerialResult SetBreak(bool) override { return Closed(); }
  SerialResult Pins(uint32_t& bits) override {
    // Reset although the call fails, so a caller that ignores the result sees no pins instead of
    // an old value.
    bits = 0;
    return Closed();
  }
  size_t BytesWaiting() override { return 0; }
  SerialResult Read(size_t, std::string& out) override {
    out.clear();
    return Closed();
  }
  SerialResult Write(std::string_view) override { return Closed(); }
  size_t BytesToWrite() override { return 0; }
  void Purge(bool, bool) override {}
  uint32_t TakeLineErrors(size_t& waiting) override {
    waiting = 0;
    return 0;
  }
  void SetWakeUp(std::function<void()>) override {}

 private:
  static SerialResult Closed() { return SerialResult::Fail(EBADF, "port není otevřen"); }
};

}  // namespace

std::unique_ptr<ISerialDevice> NewSerialDevice() {
  SerialDeviceFactory& f = Services().Get<SerialDeviceService>();
  if (f) {
    // An installed factory may still return null; the fallback then serves, so the caller gets a
    // usable object either way.
    if (std::unique_ptr<ISerialDevice> d = f()) return d;
  }
  return std::make_unique<NoSerialDevice>();
}

std::string SerialDevicePath(std::string_view name) {
  std::string n(name);
  // A slash anywhere marks a path, even a relative one.
  if (n.find('/') != std::string::npos) return n;
  // The digit check and the limit of six characters leave stoi one to three digits, so it can
  // neither throw nor overflow. COM1 becomes /dev/ttyS0 and com12 /dev/ttyS11; COM0 and COM1000
  // fall through to /dev/COM0 and /dev/COM1000.
  if (n.size() > 3 && (n[0] == 'C' || n[0] == 'c') && (n[1] == 'O' || n[1] == 'o') && (n[2] == 'M' || n[2] == 'm') &&
      std::all_of(n.begin() + 3, n.end(), [](unsigned char c) { return std::isdigit(c) != 0; }) && n.size() <= 6) {
    const int number = std::stoi(n.substr(3));
    if (number >= 1) return "/dev/ttyS" + std::to_string(number - 1);
  }
  return "/dev/" + n;
}

// Judges by stat and sysfs without opening the path. stat follows symbolic links, so a link is
// judged by its target; `why` is written only on refusal.
bool IsTerminalDevice(const std::string& path, std::string& why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (!S_ISCHR(st.st_mode)) {
    why = S_ISREG(st.st_mode) ? "je to obyčejný soubor, ne terminál"
          : S_ISFIFO(st.st_mode) ? "je to roura, ne terminál"
          : S_ISDIR(st.st_mode)  ? "je to adresář, ne terminál"
                                 : "není to znakové zařízení terminálu";
    return false;
  }
  // st_rdev is the device the node stands for; st_dev would be the file system holding the node.
  const unsigned major = ::major(st.st_rdev), minor = ::minor(st.st_rdev);
  // The slaves of pseudo-terminals are not listed by the kernel's device
  // classes; their majors are fixed.
  if (major >= 136 && major <= 143) return true;
  std::error_code ec;
  const std::filesystem::path subsystem =
      "/sys/dev/char/" + std::to_string(major) + ":" + std::to_string(minor) + "/subsystem";
  // For device 4:64 this reads /sys/dev/char/4:64/subsystem, whose target ends in the class name.
  // With `ec` an unreadable link does not throw but leads to the refusal at the end.
  const std::filesystem::path target = std::filesystem::read_symlink(subsystem, ec);
  if (!ec && target.filename() == "tty") {
    // The console and the controlling terminal are terminals, but no line.
    if (major == 5 || (major == 4 && minor < 64)) {
      why = "je to konzole, ne sériová linka";
      return false;
    }
    return true;
  }
  why = "není to zařízení terminálu";
  return false;
}

// ---------------------------------------------------------------------------
// ScriptedSerialDevice

void ScriptedSerialDevice::Deliver(Script& s, std::string_view bytes, uint32_t errors) {
  // The callback is copied under the lock and called after it: the mutex is not recursive, so a
  // wake that asked this device for BytesWaiting would otherwise deadlock. Error bits add up until
  // TakeLineErrors collects them.
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.incoming.append(bytes);
    s.lineErrors |= errors;
    wake = s.wake;
  }
  if (wake) wake();
}

void ScriptedSerialDevice::SetPins(Script& s, uint32_t pins) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.pins = pins;
    wake = s.wake;
  }
  if (wake) wake();
}

void ScriptedSerialDevice::FinishWrites(Script& s) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // Ends the hold as well, so later writes count as finished at once until holdWrites is set
    // again.
    s.holdWrites = false;
    s.pendingWrite = 0;
    wake = s.wake;
  }
  if (wake) wake();
}

SerialResult ScriptedSerialDevice::Open(const std::string& name) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  // A scripted failure returns before any state changes, so `opens` counts successes only.
  if (s_->failOpen) return SerialResult::Fail(s_->failOpen, "scripted failure");
  s_->open = true;
  s_->openedName = name;
  ++s_->opens;
  return {};
}

void ScriptedSerialDevice::Close() {
  std::lock_guard<std::mutex> lock(s_->mutex);
  // Only the flag falls; waiting bytes, pins and the wake callback outlast a close.
  s_->open = false;
}

bool ScriptedSerialDevice::IsOpen() const {
  std::lock_guard<std::mutex> lock(s_->mutex);
  return s_->open;
}

SerialResult ScriptedSerialDevice::Apply(const SerialLineSettings& settings) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  if (s_->failApply) return SerialResult::Fail(s_->failApply, "scripted failure");
  s_->settings = settings;
  ++s_->applies;
  return {};
}

SerialResult ScriptedSerialDevice::SetQueueSizes(uint32_t rx, uint32_t tx) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  if (s_->failQueues) return SerialResult::Fail(s_->failQueues, "scripted failure");
  s_->rxQueue = rx;
  s_->txQueue = tx;
  return {};
}

SerialResult ScriptedSerialDevice::SetRts(bool on) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  if (s_->failRts) return SerialResult::Fail(s_->failRts, "scripted failure");
  s_->rts = on;
  return {};
}

SerialResult ScriptedSerialDevice::SetDtr(bool on) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  if (s_->failDtr) return SerialResult::Fail(s_->failDtr, "scripted failure");
  s_->dtr = on;
  return {};
}

SerialResult ScriptedSerialDevice::SetBreak(bool on) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  if (s_->failBreak) return SerialResult::Fail(s_->failBreak, "scripted failure");
  s_->brk = on;
  return {};
}

SerialResult ScriptedSerialDevice::Pins(uint32_t& bits) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  // Filled in before the failure check, so the caller gets the pins even with an error.
  bits = s_->pins;
  if (s_->failPins) return SerialResult::Fail(s_->failPins, "scripted failure");
  return {};
}

size_t ScriptedSerialDevice::BytesWaiting() {
  std::lock_guard<std::mutex> lock(s_->mutex);
  return s_->incoming.size();
}

SerialResult ScriptedSerialDevice::Read(size_t max, std::string& out) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  out.clear();
  if (s_->failRead) return SerialResult::Fail(s_->failRead, "scripted failure");
  // With 10 bytes waiting and max 4, the first 4 are taken and 6 stay. Nothing waiting is a
  // success with an empty `out`.
  const size_t n = std::min(max, s_->incoming.size());
  out = s_->incoming.substr(0, n);
  s_->incoming.erase(0, n);
  return {};
}

SerialResult ScriptedSerialDevice::Write(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  if (s_->failWrite) return SerialResult::Fail(s_->failWrite, "scripted failure");
  // Recorded at once even while writes are held; the hold shows only in pendingWrite.
  s_->written.append(bytes);
  if (s_->holdWrites) s_->pendingWrite += bytes.size();
  return {};
}

size_t ScriptedSerialDevice::BytesToWrite() {
  std::lock_guard<std::mutex> lock(s_->mutex);
  return s_->pendingWrite;
}

void ScriptedSerialDevice::Purge(bool input, bool output) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  if (input) s_->incoming.clear();
  if (output) s_->pendingWrite = 0;
}

uint32_t ScriptedSerialDevice::TakeLineErrors(size_t& waiting) {
  uint32_t errors = 0;
  std::function<void()> after;
  {
    std::lock_guard<std::mutex> lock(s_->mutex);
    // Count and bits are taken under one lock, so bytes delivered later are not counted with these
    // errors. The hook is moved out only when there were errors; a call without them leaves it
    // armed.
    waiting = s_->incoming.size();
    errors = std::exchange(s_->lineErrors, 0u);
    if (errors) after = std::exchange(s_->afterErrorsTaken, nullptr);
  }
  // Runs unlocked because it may call Deliver. With 3 bytes waiting and 2 more delivered here, the
  // caller still gets 3.
  if (after) after();
  return errors;
}

void ScriptedSerialDevice::SetWakeUp(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  s_->wake = std::move(wake);
}

}  // namespace sulka
