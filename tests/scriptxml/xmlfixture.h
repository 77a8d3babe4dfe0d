#pragma once
// A folder of its own for each test, removed afterwards, and the headless
// services that record the reports.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/platform/headlessservices.h"

namespace sulka {

class XmlFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // One level: a parameterised test's names hold slashes, which made a
    // folder the removal afterwards left behind.
    std::string name = "sulka-xml-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The texts of every box shown so far, one string.
  std::string Shown() const {
    std::string all;
    for (const auto& t : services_.ui.Texts()) all += t + "\n";
    return all;
  }

  ScopedHeadlessServices services_;
  std::filesystem::path dir_;
};

}  // namespace sulka
