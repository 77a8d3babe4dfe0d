#pragma once
// Shared pieces of the exchange tests: a running world whose main tool keeps
// the protocol, temporary block folders, and a small block described as text
// (the same description the sample block is written from).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/elements/message.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {

class TProtocolRecorder : public TTechnology {
  SULKA_CLASS(TProtocolRecorder, TTechnology)
 public:
  TProtocolRecorder() = default;
  std::vector<std::string> protocol;
  std::vector<int32_t> codes;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    codes.push_back(msg->Message);
    if (auto* t = msg->As<TFenraTextMessage>(); t && msg->Message == 8) protocol.push_back(t->Text);
    TTechnology::HandleMessage(msg, handled);
  }
};

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Lets the posted protocol messages reach the main tool.
  void Deliver() { services.pump.ProcessMessages(); }
  // Protocol lines containing the text.
  int ProtocolCount(std::string_view text);
  std::string Protocol() const;
  // A fresh folder under the test's temporary folder.
  std::string Folder(const std::string& name);

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TProtocolRecorder* main = nullptr;
  std::filesystem::path tmp;
};

// Writes the block described by the text into dir with the program's own
// writers; answers the errors (empty when all was written).
std::vector<std::string> WriteDescribedBlock(const std::string& description, const std::string& dir);

// Every file of the folder, name and bytes, in name order.
std::vector<std::pair<std::string, std::string>> FolderFiles(const std::string& dir);

}  // namespace sulka::testing
