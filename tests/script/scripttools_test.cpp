/*
 * Runs script files through TForEachDoScript, which executes a script once per child of its input,
 * and TScriptTool, which executes it once. The fixture builds a world with three string elements
 * in DATA and a fourth, Cil, beside it, and writes the scripts into a temporary folder. Results
 * are read back from the Value of these elements, from the tool's variables and from the messages
 * recorded by the headless services. The data folder is a shared setting, so it is saved before
 * each test and restored after it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/valueelements.h"
#include "core/tools/world.h"
#include "script/scripttools.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// world / Object model / DATA: a, b, c (string elements), and Cil (a string
// element outside DATA that scripts reach through a variable).
class ScriptToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    data = new TOwnerEntity();
    data->SetName("DATA");
    world->GetObjectModel()->SetNextElement(data);
    for (const char* n : {"a", "b", "c"}) data->SetNextElement(TStringElement::CreateNamed(n, ""));
    cil = TStringElement::CreateNamed("Cil", "");
    world->GetObjectModel()->SetNextElement(cil);
    // The process id in the name keeps test programs running at the same time out of each other's
    // scripts.
    dir = fs::temp_directory_path() / ("sulka_scripttools_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    savedDataFolder = DataFolder();
  }
  void TearDown() override {
    SetDataFolder(savedDataFolder);
    world->Free();
    fs::remove_all(dir);
  }
  // The text is converted to code page 1250 and written in binary mode, so line ends stay as
  // given. The temporary stream closes at the end of the statement, and the file is complete when
  // a tool opens it.
  void Write(const char* name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << Utf8ToCp1250(text);
  }
  std::string Value(int i) { return data->GetElement(i)->GetPropertyText("Value"); }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TOwnerEntity* data = nullptr;
  TStringElement* cil = nullptr;
  fs::path dir;
  std::string savedDataFolder;
};

// The script counts its runs, marks the child and copies the child's name to Cil. Since c comes
// last, Cil ends with "c".
TEST_F(ScriptToolsTest, ForEachRunsTheScriptOnEveryChild) {
  Write("kazdy.zof",
        "pocet : INTEGER\n"
        "pocet = {pocet + 1}\n"
        "Value = 'hotovo'\n"
        "CIL.Value = Name\n");
  Owned<TForEachDoScript> each = MakeOwned<TForEachDoScript>();
  // Positional arguments: the folder, the file, then variables.
  SetToolArgument(each.get(), 0, dir.string());
  SetToolArgument(each.get(), 1, "kazdy.zof");
  // An element is passed as the text of its handle. The script then reaches it as CIL, after the
  // element's name.
  SetToolArgument(each.get(), 2, IntToStr(HandleOf(cil)));
  each->SetInput(data);
  each->DoIt();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Value(i), "hotovo");
  EXPECT_EQ(cil->GetAsString(), "c");
  // The count reaches 3 although each run meets the declaration of pocet again: the variables are
  // kept from one child to the next.
  EXPECT_EQ(each->GetVars()->FindElementByName("POCET")->GetPropertyText("Value"), "3");
  EXPECT_EQ(each->GetInput(), data->GetElement(2));
  // The same from a script line.
  for (int i = 0; i < 3; ++i) data->GetElement(i)->SetPropertyText("Value", "");
  // The values were emptied just before, so "hotovo" below can come only from this second way of
  // calling.
  Owned<TCommandLine> cl = MakeOwned<TCommandLine>();
  cl->Line = "WORLD.ObjectModel.DATA.TForEachDoScript('" + dir.string() + "', 'kazdy.zof', WORLD.ObjectModel.Cil)";
  cl->DoIt();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Value(i), "hotovo");
  EXPECT_TRUE(services.ui.shown.empty());
}

// Covers a container without children, an element that is no container, and null. The script would
// declare a variable if it ran, so an empty variable list shows that it did not.
TEST_F(ScriptToolsTest, ForEachOnNothingToWalkRunsNothing) {
  Write("kazdy.zof", "pocet : INTEGER\n");
  auto* empty = new TOwnerEntity();
  data->SetNextElement(empty);
  // The casts give the three inputs one type, which the braced list needs.
  for (TElement* input : {static_cast<TElement*>(empty), static_cast<TElement*>(cil), static_cast<TElement*>(nullptr)}) {
    Owned<TForEachDoScript> each = MakeOwned<TForEachDoScript>();
    each->SetActualDirectory(dir.string());
    each->SetFileName("kazdy.zof");
    each->SetInput(input);
    each->DoIt();
    EXPECT_EQ(each->GetVars()->GetCount(), 0);
  }
}

// The index moves on while the list shrinks. The first run frees a and leaves b, c; index 1 is now
// c, which the second run frees; index 2 is past the end. Hence a count of 2, "c" in Cil and b
// left over.
TEST_F(ScriptToolsTest, ForEachStopsWhereTheScriptRemovedTheChildren) {
  // Each run frees the child it is given: the round ends at the last child
  // still there, without running on freed ones.
  Write("kazdy.zof", "pocet : INTEGER\npocet = {pocet + 1}\nCIL.Value = Name\nACTIVEELEMENT.FREE()\n");
  Owned<TForEachDoScript> each = MakeOwned<TForEachDoScript>();
  each->ByDDE = true;
  each->SetActualDirectory(dir.string());
  each->SetFileName("kazdy.zof");
  each->SetNextAutoVar(cil);
  each->SetInput(data);
  each->DoIt();
  EXPECT_EQ(each->GetVars()->FindElementByName("POCET")->GetPropertyText("Value"), "2");
  EXPECT_EQ(cil->GetAsString(), "c");
  ASSERT_EQ(data->GetCount(), 1);
  EXPECT_EQ(data->GetElement(0)->GetName(), "b");
}

// The script fails for each of the three children, yet a single message is shown.
TEST_F(ScriptToolsTest, ForEachShowsTheErrorsOfAllRunsOnce) {
  Write("kazdy.zof", "Neni.Value = 1\n");
  Owned<TForEachDoScript> each = MakeOwned<TForEachDoScript>();
  each->SetActualDirectory(dir.string());
  each->SetFileName("kazdy.zof");
  each->SetInput(data);
  each->DoIt();
  ASSERT_EQ(services.ui.shown.size(), 1u);
}

TEST_F(ScriptToolsTest, ScriptToolRunsAFileFromTheProgramFolder) {
  // Relative names are taken from the program's folder (the data folder
  // when one is set); the tool's input is not the script's.
  Write("nastroj.zof", "WORLD.ObjectModel.DATA.a.Value = Name\n");
  SetDataFolder(dir.string());
  Owned<TScriptTool> tool = MakeOwned<TScriptTool>();
  SetToolArgument(tool.get(), 0, "nastroj.zof");
  EXPECT_EQ(tool->Script, "nastroj.zof");
  tool->SetInput(data->GetElement(1));
  tool->DoIt();
  // Name resolves to the world's name although the tool's input is b, which shows that the script
  // starts from the world.
  EXPECT_EQ(Value(0), world->GetName());
  EXPECT_TRUE(tool->IsRunning());
  // Through a script, with an absolute name; no script, nothing.
  Write("jiny.zof", "WORLD.ObjectModel.DATA.b.Value = 'jiný'\n");
  Owned<TCommandLine> cl = MakeOwned<TCommandLine>();
  cl->Line = "WORLD.TScriptTool('" + (dir / "jiny.zof").string() + "')";
  cl->DoIt();
  EXPECT_EQ(Value(1), "jiný");
  // With the script name cleared the run must do nothing. Value is emptied first so that a
  // repeated run of the old script would be seen.
  tool->Script.clear();
  data->GetElement(0)->SetPropertyText("Value", "");
  tool->DoIt();
  EXPECT_EQ(Value(0), "");
  EXPECT_TRUE(services.ui.shown.empty());
}

}  // namespace
}  // namespace sulka
