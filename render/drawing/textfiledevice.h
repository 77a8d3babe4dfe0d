#pragma once
// Text output through the device interface: interprets that list elements as
// text write lines into a file through this device.

#include <cstdio>
#include <string>
#include <string_view>

#include "core/base/exceptions.h"
#include "render/drawing/device.h"

namespace sulka {

// A file that cannot be opened, written or was never named.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

// Writes code page 1250 text with CR LF line ends.
class TTextFileDevice : public TDevice {
  SULKA_CLASS(TTextFileDevice, TDevice)
 public:
  TTextFileDevice() = default;

  // The name while the file is open for writing, else empty.
  std::string GetFileName() const { return file_ ? fileName_ : std::string(); }
  // Closes an open file and creates the named one afresh.
  void SetFileName(const std::string& name);

  void Write(std::string_view text) override;
  void WriteLn(std::string_view text) override;
  // Reopens the file last named, created afresh.
  void BeginDrawing() override;
  void EndDrawing() override;
  void Clear() override {}
  void SetVisible(bool) override {}
  TCanvas* GetHandle() override { return nullptr; }
  void SpareHook() override {}
  void UpdatePage(int32_t) override {}

 protected:
  void Destroying() override;

 private:
  void Open();
  void Close();
  void Put(std::string_view utf8);

  std::string fileName_;
  std::FILE* file_ = nullptr;
};

void RegisterTextFileDeviceModule();

}  // namespace sulka
