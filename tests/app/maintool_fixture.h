#pragma once
// A main tool over a temporary base folder with headless services: what
// start-up reads (options, scripts, plug-ins) comes from that folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/maintool/hooks.h"
#include "app/maintool/maintool.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {

class MainToolFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // What the program ships (data/ with the stroke fonts beside the
  // program) copied into the base folder; reading the sample block writes
  // its table indexes beside the tables.
  void CopyShippedData();
  // A new main tool (and world); the previous one is freed.
  TMainTool* MakeTool();
  void FreeWorld();
  // Writes a file of that text (code page 1250) below the base folder.
  std::filesystem::path Write(const std::string& relative, const std::string& text);
  // Saves an element tree as an object file below the base folder.
  std::filesystem::path Save(TElement* root, const std::string& relative);
  std::string Read(const std::filesystem::path& path) const;
  bool HasBox(const std::string& part) const;
  // Lets posted messages run until none is left.
  void Drain();
  // The shipped data copied, a main tool on the sample project and its
  // forest-model script run: the project's "DATA" (nil without a project).
  TEntity* OpenSampleProjectData();
  HeadlessMainWindow* Window() const;

  ScopedHeadlessServices services;
  std::filesystem::path base;
  TMainTool* tool = nullptr;
};

}  // namespace sulka::testing
