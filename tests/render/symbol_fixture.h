#pragma once
// A canvas device on an in-memory picture at 10 pixels a millimetre of the
// symbol files: 254 pixels an inch, scale 1 : 1000 and virtual scale 1000,
// so one millimetre is one model unit and ten pixels. Pixel (px, py) is
// model ((px - W/2) / 10, (H/2 - py) / 10).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "core/base/text.h"
#include "pixel_canvas.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {

// A folder of this test process alone: tests run side by side. It goes
// when the process ends; every run left one behind.
inline std::string TestFolder() {
  struct Folder {
    std::string path;
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder folder{::testing::TempDir() + "sulka_symbols_" + std::to_string(getpid()) + "/"};
  std::filesystem::create_directories(folder.path);
  return folder.path;
}

// A file in code page 1250 in the test's folder.
inline std::string WriteTestFile(const std::string& name, const std::string& utf8) {
  const std::string path = TestFolder() + name;
  std::ofstream(path, std::ios::binary) << Utf8ToCp1250(utf8);
  return path;
}

inline std::string WriteTestBytes(const std::string& name, const std::string& bytes) {
  const std::string path = TestFolder() + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

class SymbolFixture : public ::testing::Test {
 protected:
  explicit SymbolFixture(int32_t w = 200, int32_t h = 150) : canvas(w, h) {}
  void SetUp() override {
    device = new TCanvasDevice();
    device->SetCanvas(&canvas);
    device->GetProjection()->SetVirtualScale(1000);
    device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
  }
  void TearDown() override { device->Free(); }
  double MX(double px) const { return (px - canvas.Width() / 2.0) / 10; }
  double MY(double py) const { return (canvas.Height() / 2.0 - py) / 10; }
  static std::string WriteFile(const std::string& name, const std::string& utf8) { return WriteTestFile(name, utf8); }
  // How many boxes shown so far contain the text.
  int BoxesWith(const std::string& text) const {
    int n = 0;
    for (const std::string& t : services.ui.Texts())
      if (t.find(text) != std::string::npos) ++n;
    return n;
  }

  ScopedHeadlessServices services;
  TPixelCanvas canvas;
  TCanvasDevice* device = nullptr;
};

}  // namespace sulka::testing
