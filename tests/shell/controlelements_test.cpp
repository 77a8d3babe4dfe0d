// The control tools scripts build windows from, on the headless widgets and
// on Qt's (offscreen): their hooks, their fills from the input, the check
// marks, the memo's lines and files, and what the bases answer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/text.h"
#include "core/commands/commandline.h"
#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "shell/controlelements.h"
#include "shell_fixture.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {
namespace {

// Creates control tools by class name, sends their controls events and property texts, and checks
// what they show and which scripts they post. The parameter picks the widget factory in SetUp,
// before a tool is made, so the tests run once on headless widgets and once on Qt's. Make and
// Children hang their elements in the world's object model, where scripts can reach them by path.
// Prop and Set work with property values as text, the way a script does. Hooks delivers the
// waiting messages before it reads them and then clears the record.
class ControlElementsTest : public ShellTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // With the parameter false the widgets the fixture installed stay in use. With true just the
    // factory is exchanged, and the other services remain.
    if (GetParam()) Services().Install(ServiceSet().With<WidgetFactoryService>(&QtWidgetFactory()));
  }
  // A tool of the class by name, kept by the world's object model.
  TControlTool* Make(const char* cls, const char* name = "C") {
    // The result is null if creation fails or if the element is no control tool. Otherwise the
    // released pointer is handed to the object model below.
    TElement* e = CreateElementByName(cls).release();
    EXPECT_NE(e, nullptr) << cls;
    auto* tool = e ? e->As<TControlTool>() : nullptr;
    if (!tool) return nullptr;
    tool->SetName(name);
    world->GetObjectModel()->SetNextElement(tool);
    return tool;
  }
  // An entity of named children; a child named with "*" gets Shown = TRUE.
  TEntity* Children(std::vector<std::string> names) {
    TEntity* list = Entity("List", world->GetObjectModel());
    for (std::string n : names) {
      auto* t = new TEditTarget();
      if (!n.empty() && n.back() == '*') {
        // The star is a mark and not part of the name: "a*" gives an element named a with Shown
        // set.
        n.pop_back();
        t->Shown = true;
      }
      t->SetName(n);
      list->SetNextElement(t);
    }
    return list;
  }
  static std::string Prop(TElement* e, const char* name) { return GetPropTextByName(e, name); }
  static void Set(TElement* e, const char* name, const std::string& v) { SetPropTextByName(e, name, v); }
  std::vector<std::string> Hooks() {
    // A hook is posted as a message, so it has to be delivered before it can be seen. Clearing the
    // record afterwards makes the next call report newer events alone.
    Deliver();
    std::vector<std::string> out = ScriptsRun();
    main->seen.clear();
    return out;
  }
  // 0 means that no message was seen.
  int32_t LastSender() const { return main->seen.empty() ? 0 : main->seen.back().sender; }
};

// Each hook: an empty one posts nothing, a set one exactly one message 112
// per event, sent by the tool.
TEST_P(ControlElementsTest, AHookPostsOneScriptPerEventAndNoneWhenEmpty) {
  struct Case {
    const char* cls;
    const char* hook;
    std::function<void(IControl*)> event;
  };
  const std::vector<Case> cases = {
      {"TFenra_Button", "OnClickScript", [](IControl* c) { c->Click(); }},
      {"TFenra_Panel", "OnClickScript", [](IControl* c) { c->Click(); }},
      {"TFenra_CheckBox", "OnClickScript", [](IControl* c) { c->Click(); }},
      {"TFenra_RadioGroup", "OnClickScript", [](IControl* c) { c->Click(); }},
      {"TFenra_ListBox", "OnClickScript", [](IControl* c) { c->Click(); }},
      {"TFenra_CheckListBox", "OnClickScript", [](IControl* c) { c->Click(); }},
      {"TFenra_CheckListBox", "OnClickCheckScript", [](IControl* c) { c->ClickCheck(1); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.cls) + "." + k.hook);
    TControlTool* tool = Make(k.cls);
    ASSERT_NE(tool, nullptr);
    // Two items, because the ClickCheck case acts on item 1.
    tool->SetInput(Children({"a", "b"}));
    k.event(tool->GetControl());
    // Checked with the hook still empty: neither the fill nor the event may post a script by
    // itself.
    EXPECT_TRUE(Hooks().empty());
    Set(tool, k.hook, "Hook.zof");
    k.event(tool->GetControl());
    k.event(tool->GetControl());
    // Two events must give two scripts; equal messages are not merged into one.
    EXPECT_EQ(Hooks(), (std::vector<std::string>{"Hook.zof", "Hook.zof"}));
  }
  TControlTool* button = Make("TFenra_Button", "B");
  Set(button, "OnClickScript", "x.zof");
  button->GetControl()->Click();
  // Deliver is called directly here, since Hooks would also clear the record from which LastSender
  // reads the sender.
  Deliver();
  EXPECT_EQ(LastSender(), HandleOf(button));
}

TEST_P(ControlElementsTest, ListsFillFromTheInputsChildren) {
  struct Case {
    const char* cls;
    int32_t selectedAfterFill;
  };
  // A combo box and a list box select their first item after a fill; a check list box starts with
  // none, index -1.
  for (const Case k : {Case{"TFenra_ComboBox", 0}, Case{"TFenra_ListBox", 0}, Case{"TFenra_CheckListBox", -1}}) {
    SCOPED_TRACE(k.cls);
    TControlTool* tool = Make(k.cls);
    IControl* c = tool->GetControl();
    TEntity* three = Children({"a", "b", "c"});
    tool->SetInput(three);
    EXPECT_EQ(c->Items(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(c->ItemIndex(), k.selectedAfterFill);
    // The cast holds for the three classes of this loop. It is unchecked, so a class added here
    // must derive from TFenraListControl.
    auto* list = static_cast<TFenraListControl*>(tool);
    if (k.selectedAfterFill == 0) EXPECT_EQ(list->GetSelectedElement(), three->GetElement(0));
    // Written as a script writes it: the item of that element is selected.
    Set(tool, "SelectedElement", std::to_string(HandleOf(three->GetElement(2))));
    EXPECT_EQ(c->ItemIndex(), 2);
    EXPECT_EQ(list->GetSelectedElement(), three->GetElement(2));
    // No input, a plain element and a childless entity leave it empty.
    auto* plain = new TEditTarget();
    world->GetObjectModel()->SetNextElement(plain);
    for (TElement* input : std::vector<TElement*>{nullptr, plain, Children({})}) {
      // Filled with three items first, so that an empty list afterwards comes from the next input
      // and is not just left over.
      tool->SetInput(three);
      tool->SetInput(input);
      EXPECT_TRUE(c->Items().empty());
      EXPECT_EQ(c->ItemIndex(), -1);
      // Nothing selected: reading the selection is the caller's error.
      EXPECT_THROW(list->GetSelectedElement(), EListError);
    }
  }
}

TEST_P(ControlElementsTest, CheckMarksByPropertyTheirStringAndTheirNames) {
  auto* tool = static_cast<TFenra_CheckListBox*>(Make("TFenra_CheckListBox"));
  IControl* c = tool->GetControl();
  // Shown is true for a and c and false for b.
  TEntity* input = Children({"a*", "b", "c*"});
  tool->SetInput(input);
  EXPECT_EQ(Prop(tool, "CheckedString"), "") << "a fill without CheckByProperty checks nothing";
  Set(tool, "CheckByProperty", "TRUE");
  Set(tool, "CheckPropertyName", "Shown");
  // The marks are worked out during a fill, so the input is set again after the properties that
  // steer them change.
  tool->SetInput(input);
  EXPECT_EQ(Prop(tool, "CheckedString"), "a,c");
  Set(tool, "CHeckByPropertyReverse", "TRUE");
  tool->SetInput(input);
  // Reversed, the items whose property is false get the mark, which leaves b.
  EXPECT_EQ(Prop(tool, "CheckedString"), "b");
  // Writing CheckedString changes nothing.
  Set(tool, "CheckedString", "a,b,c");
  EXPECT_EQ(Prop(tool, "CheckedString"), "b");
  // Written by name, in any letter case: exactly those checked.
  TEntity* names = Children({"C", "A", "x"});
  tool->SetCheckedElements(names);
  // C and A match a and c, and the result follows the order of the items, not of the names. The
  // unknown x is ignored, and the earlier mark on b is gone.
  EXPECT_EQ(Prop(tool, "CheckedString"), "a,c");
  TOwnerEntity* checked = tool->GetCheckedElements();
  EXPECT_EQ(checked->GetName(), "ListBox_Check");
  EXPECT_EQ(checked->GetElement(0), input->GetElement(0)) << "the input's own elements, not the names";
  Set(tool, "CheckAll", "TRUE");
  EXPECT_EQ(Prop(tool, "CheckedString"), "a,b,c");
  // The pointer stays the same while the contents follow the marks, so a caller who keeps it will
  // see the list change at a later read.
  EXPECT_EQ(tool->GetCheckedElements(), checked) << "the same list at every read";
  Set(tool, "CheckAll", "FALSE");
  EXPECT_EQ(Prop(tool, "CheckedString"), "");
  // The selected item's mark; nothing selected reads false and sets nothing.
  EXPECT_EQ(Prop(tool, "SelectedIsChecked"), "False");
  Set(tool, "SelectedIsChecked", "TRUE");
  EXPECT_EQ(Prop(tool, "CheckedString"), "");
  // Item b becomes the selected one, so the same write that had no effect before now sets a mark.
  c->SetItemIndex(1);
  Set(tool, "SelectedIsChecked", "TRUE");
  EXPECT_EQ(Prop(tool, "CheckedString"), "b");
  // Written as TRUE, the value reads back as True.
  EXPECT_EQ(Prop(tool, "SelectedIsChecked"), "True");
}

TEST_P(ControlElementsTest, SelectedElementsIsOneListHoldingTheSelection) {
  auto* tool = static_cast<TFenra_ListBox*>(Make("TFenra_ListBox"));
  TEntity* input = Children({"a", "b", "c"});
  tool->SetInput(input);
  // The fill has selected the first item, so the list starts with a.
  TOwnerEntity* first = tool->GetSelectedElements();
  EXPECT_EQ(first->GetName(), "ListBox_Select");
  ASSERT_EQ(first->GetCount(), 1);
  EXPECT_EQ(first->GetElement(0), input->GetElement(0));
  tool->SetSelectedElement(input->GetElement(2));
  // Reading again refills the list instead of adding to it: c takes the place of a and the count
  // stays 1.
  TOwnerEntity* second = tool->GetSelectedElements();
  EXPECT_EQ(second, first);
  ASSERT_EQ(second->GetCount(), 1);
  EXPECT_EQ(second->GetElement(0), input->GetElement(2));
  EXPECT_EQ(tool->FindElementByName("ListBox_Select"), first) << "a child of the tool";
  // An element in no item, and nil, select nothing.
  tool->SetSelectedElement(Children({"z"}));
  EXPECT_EQ(tool->GetControl()->ItemIndex(), -1);
  EXPECT_EQ(tool->GetSelectedElements()->GetCount(), 0);
  // The input's elements stay the input's when the tool goes.
  tool->SetSelectedElement(input->GetElement(1));
  // Puts b in the tool's list just before the tool is freed. If that list owned its elements, b
  // would be freed with it and the input would lose a child.
  tool->GetSelectedElements();
  world->GetObjectModel()->FreeElement(tool);
  EXPECT_EQ(input->GetCount(), 3);
  EXPECT_EQ(input->GetElement(1)->GetName(), "b");
}

// With MultiSelect the selected elements are every selected item's, in
// item order; switching it off leaves the item at the item index alone.
TEST_P(ControlElementsTest, MultiSelectionHoldsEverySelectedItem) {
  struct Case {
    const char* cls;
    bool extended;
  };
  const Case cases[] = {{"TFenra_ListBox", true}, {"TFenra_ListBox", false}, {"TFenra_CheckListBox", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.cls) + (k.extended ? " extended" : " toggling"));
    TControlTool* tool = Make(k.cls);
    IControl* c = tool->GetControl();
    // ExtendedSelect is set for the list box alone; the check list box runs with what it has.
    if (std::string(k.cls) == "TFenra_ListBox") Set(tool, "ExtendedSelect", k.extended ? "TRUE" : "FALSE");
    // Set before the fill, because the fill selects the first item of a list box that takes a
    // single one.
    Set(tool, "MultiSelect", "TRUE");
    EXPECT_EQ(Prop(tool, "MultiSelect"), "True");
    EXPECT_TRUE(c->MultiSelect());
    TEntity* input = Children({"a", "b", "c", "d"});
    tool->SetInput(input);
    auto* list = static_cast<TFenraListControl*>(tool);
    // The fill selects nothing in a list of several.
    EXPECT_EQ(list->GetSelectedElements()->GetCount(), 0);
    // Item 3 is selected before item 1, yet b comes before d below: the order of selecting plays
    // no part.
    c->SetItemSelected(3, true);
    c->SetItemSelected(1, true);
    // The item index is moved to c, which is not selected. With several allowed, the index does
    // not add an item to the selection.
    c->SetItemIndex(2);
    TOwnerEntity* chosen = list->GetSelectedElements();
    ASSERT_EQ(chosen->GetCount(), 2);
    EXPECT_EQ(chosen->GetElement(0), input->GetElement(1));
    EXPECT_EQ(chosen->GetElement(1), input->GetElement(3));
    c->SetItemSelected(3, false);
    EXPECT_EQ(list->GetSelectedElements()->GetCount(), 1);
    // One item again: the one at the item index.
    Set(tool, "MultiSelect", "FALSE");
    EXPECT_FALSE(c->MultiSelect());
    // The index was last set to 2, so it goes to 0 first and the second call is a real change.
    c->SetItemIndex(0);
    c->SetItemIndex(2);
    chosen = list->GetSelectedElements();
    ASSERT_EQ(chosen->GetCount(), 1);
    EXPECT_EQ(chosen->GetElement(0), input->GetElement(2));
  }
}

TEST_P(ControlElementsTest, TheBasesAnswerWhereAClassDoesNotOverride) {
  TControlTool* panel = Make("TFenra_Panel");
  Set(panel, "Caption", "Nadpis");
  // A panel takes the write without an error, but reading gives the base's empty text.
  EXPECT_EQ(Prop(panel, "Caption"), "");
  Set(panel, "Color", "255");
  EXPECT_EQ(Prop(panel, "Color"), "255");
  TControlTool* edit = Make("TFenra_Edit");
  Set(edit, "Color", "255");
  EXPECT_EQ(Prop(edit, "Color"), "0") << "only panels, scroll boxes and list boxes take a colour";
  Set(edit, "AutoSize", "TRUE");
  EXPECT_EQ(Prop(edit, "AutoSize"), "False") << "only the label answers AutoSize";
  TControlTool* splitter = Make("TFenra_Splitter");
  Set(splitter, "Font_Name", "Arial");
  EXPECT_EQ(Prop(splitter, "Font_Name"), "") << "no font";
  EXPECT_EQ(Prop(splitter, "Font_Size"), "0");
  TControlTool* label = Make("TFenra_Label");
  Set(label, "Caption", "Popis");
  Set(label, "Font_Name", "Arial");
  EXPECT_EQ(Prop(label, "Caption"), "Popis");
  EXPECT_EQ(Prop(label, "Font_Name"), "Arial");
  // The font has to reach the control itself and not just be remembered by the tool.
  EXPECT_EQ(label->GetControl()->Font().Name, "Arial");
  // Published with their own spellings.
  TControlTool* check = Make("TFenra_CheckBox");
  EXPECT_GE(GetPropIndexByName(check, "Allignment"), 0);
  // A negative index means that no property of that name is published. Scripts depend on the odd
  // spelling, so correcting it would break them.
  EXPECT_LT(GetPropIndexByName(check, "Alignment"), 0);
  EXPECT_GE(GetPropIndexByName(Make("TFenra_CheckListBox"), "CHeckByPropertyReverse"), 0);
  Set(check, "Allignment", "taLeftJustify");
  EXPECT_EQ(Prop(check, "Allignment"), "taLeftJustify");
}

// Wrong values are refused with the property's error; the control keeps
// its state.
TEST_P(ControlElementsTest, AWrongValueLeavesTheControlAsItWas) {
  TControlTool* group = Make("TFenra_RadioGroup");
  // Writing NextItem appends an item, so the group has two items, 0 and 1, before the wrong values
  // arrive.
  Set(group, "NextItem", "jedna");
  Set(group, "NextItem", "dvě");
  Set(group, "ItemIndex", "1");
  // Index 5 lies beyond the two items and is refused, so 1 stays. Zero columns are refused in the
  // same way.
  Set(group, "ItemIndex", "5");
  Set(group, "Columns", "0");
  EXPECT_EQ(Prop(group, "ItemIndex"), "1");
  EXPECT_EQ(Prop(group, "Columns"), "1");
  EXPECT_EQ(group->GetControl()->Items(), (std::vector<std::string>{"jedna", "dvě"}));
  TControlTool* gauge = Make("TFenra_Gauge");
  Set(gauge, "MaxValue", "10");
  Set(gauge, "Progress", "4");
  // A minimum of 20 above the maximum of 10 is refused and 0 stays.
  Set(gauge, "MinValue", "20");
  // Too large a progress is no error: 40 is cut to the maximum, 10.
  Set(gauge, "Progress", "40");
  EXPECT_EQ(Prop(gauge, "MinValue"), "0");
  EXPECT_EQ(Prop(gauge, "Progress"), "10");
  // One message for each refused write: ItemIndex 5, Columns 0 and MinValue 20. The progress that
  // was cut adds none.
  ASSERT_EQ(services.ui.shown.size(), 3u);
  EXPECT_EQ(services.ui.shown[0].text.rfind("Error filling property ItemIndex", 0), 0u);
}

TEST_P(ControlElementsTest, TheMemosLinesAndFiles) {
  TControlTool* memo = Make("TFenra_Memo");
  EXPECT_EQ(Prop(memo, "LastText"), "");
  // In an empty memo there is no last line to replace, so this write adds one.
  Set(memo, "LastText", "první");
  EXPECT_EQ(memo->GetControl()->Items(), (std::vector<std::string>{"první"}));
  Set(memo, "NextText", "druhý");
  // Now a last line exists and is replaced: the second line changes and the count stays two.
  Set(memo, "LastText", "třetí");
  EXPECT_EQ(memo->GetControl()->Items(), (std::vector<std::string>{"první", "třetí"}));
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sulka-memo-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "memo.txt").string();
  Set(memo, "SaveToFile", file);
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(file, bytes));
  // The file is in code page 1250 with a CRLF after the last line too, so its bytes are compared
  // with the converted text.
  EXPECT_EQ(bytes, Utf8ToCp1250("první\r\ntřetí\r\n"));
  Set(memo, "ClearIt", "TRUE");
  EXPECT_TRUE(memo->GetControl()->Items().empty());
  Set(memo, "LoadFromFile", file);
  // The closing CRLF does not turn into a third, empty line on loading.
  EXPECT_EQ(memo->GetControl()->Items(), (std::vector<std::string>{"první", "třetí"}));
  // A failure is the property's error: the memo and the file stay.
  Set(memo, "LoadFromFile", (dir / "none.txt").string());
  // The directory "no" was not created, and saving does not create it.
  Set(memo, "SaveToFile", (dir / "no" / "such.txt").string());
  EXPECT_EQ(memo->GetControl()->Items(), (std::vector<std::string>{"první", "třetí"}));
  EXPECT_EQ(services.ui.shown.size(), 2u);
  // Makes the memo differ from the file, so that a save that went through would show in the bytes.
  Set(memo, "NextText", "čtvrtý");
  // Without the write permission no new file can be made in the directory, though the existing one
  // could still be overwritten in place. An unchanged file therefore shows that saving does not
  // write straight over the old contents.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  Set(memo, "SaveToFile", file);
  // Given back before the clean-up, which could not delete the file otherwise.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  ASSERT_TRUE(ReadFileBytes(file, bytes));
  // Permission bits do not hold root back, so under root the save may succeed and the check is
  // left out.
  if (::geteuid() != 0) EXPECT_EQ(bytes, Utf8ToCp1250("první\r\ntřetí\r\n")) << "the old file, whole";
  std::filesystem::remove_all(dir);
}

// Reading SelectedElement with nothing selected is the script's error.
TEST_P(ControlElementsTest, NothingSelectedIsTheScriptsError) {
  // The name given here is the one the script's path uses to find the tool.
  TControlTool* list = Make("TFenra_ListBox", "Seznam");
  // An input without children leaves nothing to select, so the read in the script must fail.
  list->SetInput(Children({}));
  Owned<TCommandLine> line(new TCommandLine());
  line->SetNextLine("s : STRING");
  // The error arises in the middle of the path: SelectedElement fails before Name is reached.
  line->SetNextLine("s = WORLD.ObjectModel.Seznam.SelectedElement.Name");
  line->DoIt();
  Deliver();
  // The script's error, naming the line.
  ASSERT_EQ(services.ui.shown.size(), 1u);
  for (const auto& box : services.ui.shown) EXPECT_NE(box.text.find("Seznam.SelectedElement"), std::string::npos) << box.text;
}

// The suffix in the test name tells which widgets a failure belongs to.
INSTANTIATE_TEST_SUITE_P(Widgets, ControlElementsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Qt" : "Headless"; });

}  // namespace
}  // namespace sulka::testing
