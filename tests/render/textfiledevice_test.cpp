/*
 * Checks a device that writes text lines to a file in code page 1250 and draws nothing. Naming a
 * file creates it empty and opens it, EndDrawing closes it, and BeginDrawing starts it afresh for
 * the next run. The tests read the file's bytes back to see what reached the disk and when.
 */
#include "render/drawing/textfiledevice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TextFileDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("sulka-textdev-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    device = new TTextFileDevice();
  }
  void TearDown() override {
    // A test that frees the device itself sets the pointer to null.
    if (device) device->Free();
    std::filesystem::remove_all(dir);
  }
  ScopedHeadlessServices services;
  std::filesystem::path dir;
  TTextFileDevice* device = nullptr;
};

TEST_F(TextFileDeviceTest, ARunWritesExactlyItsLinesInCodePage1250) {
  const auto path = dir / "vypis.txt";
  { std::ofstream(path) << "old contents"; }
  device->SetFileName(path.string());
  EXPECT_EQ(device->GetFileName(), path.string());
  EXPECT_EQ(ReadAll(path), "");  // naming the file creates it afresh
  device->Write("before the run");
  device->EndDrawing();
  EXPECT_EQ(device->GetFileName(), "");  // closed: the name reads empty
  device->Write("while closed");
  // The device still knows its file although the name reads empty. The run starts the file over,
  // so "before the run" is gone as well.
  device->BeginDrawing();
  device->Write("Porost ");
  device->WriteLn("13c");
  device->WriteLn("Dřevina: smrk");
  device->EndDrawing();
  // The byte F8 is ř in this code page. The literal is split because the e after it would be read
  // as a hex digit.
  EXPECT_EQ(ReadAll(path),
            "Porost 13c\r\nD\xF8"
            "evina: smrk\r\n");
}

TEST_F(TextFileDeviceTest, WriteIsOnDiskAtOnce) {
  const auto path = dir / "a.txt";
  device->SetFileName(path.string());
  device->Write("abc");
  // The device still has the file open, so the text must have been flushed.
  EXPECT_EQ(ReadAll(path), "abc");
  device->Free();
  device = nullptr;
}

TEST_F(TextFileDeviceTest, ARunWithoutAFileFails) {
  EXPECT_THROW(device->BeginDrawing(), EInOutError);
  EXPECT_THROW(device->SetFileName((dir / "missing-folder" / "x.txt").string()), EInOutError);
  EXPECT_EQ(device->GetFileName(), "");
}

// A device read back from an object file leaves the file it names alone
// until its next drawing run.
TEST_F(TextFileDeviceTest, LoadingADeviceKeepsItsFile) {
  const auto listing = dir / "seznam.txt";
  device->SetFileName(listing.string());
  auto* save = new TSave();
  save->FileName = (dir / "device.fnr").string();
  save->SetInput(device);
  save->DoIt();
  save->Free();
  // Closes the listing so that the test can put its own contents there.
  device->EndDrawing();
  { std::ofstream(listing, std::ios::binary) << "kept"; }
  auto* load = new TLoad();
  load->FileName = (dir / "device.fnr").string();
  load->DoIt();
  auto* loaded = load->GetOutput() ? load->GetOutput()->As<TTextFileDevice>() : nullptr;
  // The loaded device outlives its loader, and the test frees it at the end.
  load->Free();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(ReadAll(listing), "kept");
  loaded->BeginDrawing();
  loaded->WriteLn("new");
  loaded->EndDrawing();
  EXPECT_EQ(ReadAll(listing), "new\r\n");
  loaded->Free();
}

TEST_F(TextFileDeviceTest, DrawingOperationsDoNothing) {
  device->Clear();
  device->SetVisible(false);
  device->SpareHook();
  device->UpdatePage(0);
  EXPECT_EQ(device->GetHandle(), nullptr);
}

}  // namespace
}  // namespace sulka
