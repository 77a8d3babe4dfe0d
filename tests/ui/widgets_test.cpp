// The widget abstraction: the headless controls and forms, ownership, and
// the dialog driver that stands in for the user.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>
#include <stdexcept>

#include "platform/ui.h"
#include "support/platform/headlessservices.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

// The members are built in this order, so the headless services are in place before the widget
// factory is asked for.
class WidgetsTest : public ::testing::Test {
 protected:
  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  IWidgetFactory& wf = WidgetFactory();
};

TEST_F(WidgetsTest, ChildrenEndWithTheirParent) {
  IForm* form = wf.CreateForm("Form1");
  IControl* panel = wf.CreateControl(ControlKind::Panel, "Panel1", form);
  IControl* button = wf.CreateControl(ControlKind::Button, "b_OK", panel);
  // Destroy leaves the plain pointers dangling. A ControlRef turns false instead, so it is the one
  // thing that may be looked at afterwards.
  ControlRef panelRef(panel), buttonRef(button);
  EXPECT_EQ(button->Parent(), panel);
  // The button's parent is the panel; its owner form is found further up the chain.
  EXPECT_EQ(button->OwnerForm(), form);
  EXPECT_EQ(form->FindControl("B_OK"), button);  // names ignore case
  EXPECT_EQ(form->FindControl("nothing"), nullptr);
  form->Destroy();
  EXPECT_FALSE(panelRef);
  EXPECT_FALSE(buttonRef);
}

TEST_F(WidgetsTest, MovingAControlChangesItsOwner) {
  IForm* a = wf.CreateForm("A");
  IForm* b = wf.CreateForm("B");
  IControl* edit = wf.CreateControl(ControlKind::Edit, "e", nullptr);
  ControlRef ref(edit);
  EXPECT_EQ(edit->Parent(), nullptr);
  edit->SetParent(a);
  EXPECT_EQ(a->ChildCount(), 1);
  edit->SetParent(b);
  EXPECT_EQ(a->ChildCount(), 0);
  EXPECT_EQ(b->Child(0), edit);
  // A control never goes into its own subtree, a form into nothing.
  IControl* inner = wf.CreateControl(ControlKind::Panel, "p", edit);
  // inner is a child of edit, so this move would close a circle of parents. The call changes
  // nothing and edit stays in b.
  edit->SetParent(inner);
  EXPECT_EQ(edit->Parent(), b);
  b->SetParent(a);
  EXPECT_EQ(b->Parent(), nullptr);
  // a has no children left, so destroying it must not touch edit, which ends with b.
  a->Destroy();
  EXPECT_TRUE(ref);
  b->Destroy();
  EXPECT_FALSE(ref);
}

TEST_F(WidgetsTest, ClicksActAsTheUsersDo) {
  IForm* form = wf.CreateForm("F");
  IControl* check = wf.CreateControl(ControlKind::CheckBox, "c", form);
  IControl* r1 = wf.CreateControl(ControlKind::RadioButton, "r1", form);
  IControl* r2 = wf.CreateControl(ControlKind::RadioButton, "r2", form);
  int clicks = 0;
  check->OnClick = [&] { ++clicks; };
  check->Click();
  EXPECT_TRUE(check->Checked());
  check->Click();
  EXPECT_FALSE(check->Checked());
  EXPECT_EQ(clicks, 2);
  check->SetEnabled(false);
  // A disabled control ignores the click, so the count stays at the 2 from before.
  check->Click();
  EXPECT_EQ(clicks, 2);
  r1->Click();
  // Both buttons share the form as parent, so choosing r2 unchecks r1.
  r2->Click();
  EXPECT_FALSE(r1->Checked());
  EXPECT_TRUE(r2->Checked());
  form->Destroy();
}

TEST_F(WidgetsTest, FailingClickHandlerStaysInside) {
  ScopedHeadlessServices services;
  IControl* b = wf.CreateControl(ControlKind::Button, "b", nullptr);
  // Click has to catch what the handler throws, so a failing handler does not unwind into the code
  // that clicked.
  b->OnClick = [] { throw std::runtime_error("boom"); };
  EXPECT_NO_THROW(b->Click());
  b->Destroy();
}

TEST_F(WidgetsTest, DriverAnswersModalRuns) {
  IForm* form = wf.CreateForm("Dlg");
  form->SetCaption("Otázka");
  IControl* edit = wf.CreateControl(ControlKind::Edit, "e_Name", form);
  IControl* ok = wf.CreateControl(ControlKind::Button, "b_OK", form);
  ok->SetModalResult(1);
  IControl* no = wf.CreateControl(ControlKind::Button, "b_No", form);
  no->SetModalResult(3);
  IControl* check = wf.CreateControl(ControlKind::CheckBox, "c_Box", form);
  IControl* list = wf.CreateControl(ControlKind::ListBox, "l_List", form);

  // One scripted answer with the state the form must be left in: the result of the run, the edit's
  // text, the box, the list's index and how many steps the driver could not carry out.
  struct Row {
    const char* name;
    DialogAnswer answer;
    int32_t result;
    std::string text;
    bool checked;
    int32_t index;
    size_t problems;
  };
  std::vector<Row> rows;
  // The result is the modal result of the clicked button, here 1 from b_OK.
  rows.push_back({"fill and confirm", DialogAnswer().SetText("e_Name", "Lesy").SetChecked("c_Box", true).Click("b_OK"),
                  1, "Lesy", true, -1, 0});
  // The click ends the answer: the text queued after it is not entered, and it is not counted as a
  // problem either.
  rows.push_back({"button with its own result", DialogAnswer().Click("b_No").SetText("e_Name", "late"), 3, "", false,
                  -1, 0});
  rows.push_back({"plain result", DialogAnswer().Result(2), 2, "", false, -1, 0});
  // An answer with neither a click nor a result ends the run with 1, here and in the next row.
  rows.push_back({"lists", DialogAnswer().SetItems("l_List", {"a", "b"}).SetItemIndex("l_List", 1), 1, "", false, 1, 0});
  // A step for a control that does not exist is noted as a problem, and the run still ends as
  // usual.
  rows.push_back({"unknown control", DialogAnswer().SetText("e_Missing", "x"), 1, "", false, -1, 1});
  // Expect is matched with the form's caption here; the form's name is Dlg.
  rows.push_back({"by caption", DialogAnswer().Expect("Otázka").Result(7), 7, "", false, -1, 0});
  // The text for the disabled edit is refused and counts as one problem. The later steps still
  // run, so the box is checked and b_OK gives 1.
  rows.push_back({"disabled control", DialogAnswer().SetText("e_Name", "x").SetChecked("c_Box", true).Click("b_OK"), 1,
                  "", true, -1, 1});
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The edit is disabled by the row's name, so renaming that row must change this line too.
    edit->SetEnabled(std::string(row.name) != "disabled control");
    edit->SetCaption("");
    check->SetChecked(false);
    // The rows share one form, so each starts from cleared controls. Emptying the list also takes
    // its index back to -1, which most rows expect.
    list->SetItems({});
    // Forgets the runs of the row before, so that exactly one run is on record below.
    driver->Reset();
    driver->Queue(row.answer);
    EXPECT_EQ(form->ShowModal(), row.result);
    EXPECT_EQ(edit->Caption(), row.text);
    EXPECT_EQ(check->Checked(), row.checked);
    EXPECT_EQ(list->ItemIndex(), row.index);
    EXPECT_FALSE(form->Visible());  // shown for the run only
    ASSERT_EQ(driver->Runs().size(), 1u);
    EXPECT_TRUE(driver->Runs()[0].answered);
    EXPECT_EQ(driver->Runs()[0].problems.size(), row.problems);
    EXPECT_EQ(driver->Pending(), 0u);
  }
  form->Destroy();
}

TEST_F(WidgetsTest, UnansweredHeadlessRunTakesTheDefault) {
  IForm* form = wf.CreateForm("Dlg");
  IForm* other = wf.CreateForm("Other");
  // An answer for another form waits for it.
  driver->Queue().Expect("Other").Result(1);
  EXPECT_EQ(form->ShowModal(), 2);
  driver->SetDefaultResult(1);
  EXPECT_EQ(form->ShowModal(), 1);
  EXPECT_EQ(driver->Pending(), 1u);
  EXPECT_EQ(other->ShowModal(), 1);
  ASSERT_EQ(driver->Runs().size(), 3u);
  // Runs are recorded whether answered or not: the first two fell back to the default, the third
  // took the queued answer.
  EXPECT_FALSE(driver->Runs()[0].answered);
  EXPECT_TRUE(driver->Runs()[2].answered);
  form->Destroy();
  other->Destroy();
}

TEST_F(WidgetsTest, ChangesOfTextAndChoiceAreReported) {
  IForm* form = wf.CreateForm("F");
  struct Row {
    ControlKind kind;
    std::function<void(IControl&)> change;
    int changes;
  };
  // Only a real change counts. The edit starts empty although it is named c, so setting empty text
  // reports nothing. With two items, index 7 is out of range and means none chosen, which it was
  // already. A button's caption is not an input, so changing it is not reported.
  const Row rows[] = {
      {ControlKind::Edit, [](IControl& c) { c.SetCaption("a"); }, 1},
      {ControlKind::Edit, [](IControl& c) { c.SetCaption(""); }, 0},  // no change
      {ControlKind::Memo, [](IControl& c) { c.SetCaption("a\nb"); }, 1},
      {ControlKind::ListBox, [](IControl& c) { c.SetItemIndex(1); }, 1},
      {ControlKind::ListBox, [](IControl& c) { c.SetItemIndex(7); }, 0},  // none chosen before or after
      {ControlKind::ComboBox, [](IControl& c) { c.SetItemIndex(0); }, 1},
      {ControlKind::Button, [](IControl& c) { c.SetCaption("x"); }, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(ControlKindName(row.kind));
    IControl* c = wf.CreateControl(row.kind, "c", form);
    // The items are filled in before the handler is attached, so that filling them cannot be
    // counted.
    c->SetItems({"a", "b"});
    int changes = 0;
    c->OnChange = [&] { ++changes; };
    row.change(*c);
    EXPECT_EQ(changes, row.changes);
    c->Destroy();
  }
  form->Destroy();
}

TEST_F(WidgetsTest, ShowEventRunsForEachRun) {
  IForm* form = wf.CreateForm("Dlg");
  int shown = 0;
  bool visibleInRun = false;
  form->OnShow = [&] { ++shown; };
  // The step runs inside the first modal run, the only moment the form can be seen as visible. The
  // second run has no answer and ends with the default.
  driver->Queue().Do([&](IForm& f) { visibleInRun = f.Visible(); });
  form->ShowModal();
  form->ShowModal();
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(visibleInRun);
  form->Destroy();
}

// Without a screen a window still lays out its aligned controls as the
// windowed program does: what fills the window (a map's picture) has the
// window's size less its bars, whatever order they were made and sized in.
TEST_F(WidgetsTest, AlignedControlsShareTheirParentsArea) {
  struct Part {
    const char* name;
    TAlign align;
    int32_t width, height;  // the size asked for (the aligned side keeps it)
    bool shown = true;
  };
  struct Case {
    const char* name;
    std::vector<Part> parts;
    // Sizes the form after its controls are aligned, so the layout has to follow a later change of
    // the parent.
    bool sizeFormLast;
    // Left, top, width and height of each part, in order.
    std::vector<std::array<int32_t, 4>> expected;
  };
  // The form is 600 by 400. In the first case the bars take 30 and 19, so the rest starts at 30
  // and is 400 - 30 - 19 = 351 high, with the status bar at 400 - 19 = 381. In the second the rest
  // is 600 - 50 - 70 = 480 wide. The hidden bar still gets a place at 350, yet the rest is 400 -
  // 30 = 370 high as if it were not there. The free control takes no room, so the rest lies under
  // it at full size.
  const Case cases[] = {
      {"bars then the rest",
       {{"top", TAlign::alTop, 10, 30}, {"status", TAlign::alBottom, 10, 19}, {"rest", TAlign::alClient, 1, 1}},
       false,
       {{0, 0, 600, 30}, {0, 381, 600, 19}, {0, 30, 600, 351}}},
      {"the rest made first, the form sized last",
       {{"rest", TAlign::alClient, 1, 1}, {"left", TAlign::alLeft, 50, 5}, {"right", TAlign::alRight, 70, 5}},
       true,
       {{50, 0, 480, 400}, {0, 0, 50, 400}, {530, 0, 70, 400}}},
      {"a hidden bar takes no room",
       {{"top", TAlign::alTop, 10, 30}, {"hidden", TAlign::alBottom, 10, 50, false}, {"rest", TAlign::alClient, 1, 1}},
       false,
       {{0, 0, 600, 30}, {0, 350, 600, 50}, {0, 30, 600, 370}}},
      {"an unaligned control stays where it is",
       {{"free", TAlign::alNone, 40, 20}, {"rest", TAlign::alClient, 1, 1}},
       false,
       {{5, 5, 40, 20}, {0, 0, 600, 400}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IForm* form = wf.CreateForm("Okno");
    if (!c.sizeFormLast) form->SetBounds(0, 0, 600, 400);
    std::vector<IControl*> made;
    for (const Part& p : c.parts) {
      IControl* control = wf.CreateControl(ControlKind::Panel, p.name, form);
      // The position 5, 5 shows which controls the layout moved: only the unaligned one may still
      // be there at the end.
      control->SetBounds(5, 5, p.width, p.height);
      control->SetAlign(p.align);
      control->SetVisible(p.shown);
      made.push_back(control);
    }
    if (c.sizeFormLast) form->SetBounds(0, 0, 600, 400);
    for (size_t i = 0; i < made.size(); ++i) {
      SCOPED_TRACE(c.parts[i].name);
      const std::array<int32_t, 4> got{made[i]->Left(), made[i]->Top(), made[i]->Width(), made[i]->Height()};
      EXPECT_EQ(got, c.expected[i]);
    }
    form->Destroy();
  }
}

// A control filling a panel that fills the window follows the window.
TEST_F(WidgetsTest, NestedFillingControlsFollowTheWindow) {
  IForm* form = wf.CreateForm("Okno");
  form->SetBounds(0, 0, 591, 423);
  IControl* status = wf.CreateControl(ControlKind::Panel, "status", form);
  status->SetAlign(TAlign::alBottom);
  // The height is set after the alignment, so the new height must reach the layout of the controls
  // that share the form.
  status->SetHeight(19);
  IControl* panel = wf.CreateControl(ControlKind::Panel, "panel", form);
  panel->SetAlign(TAlign::alClient);
  IControl* image = wf.CreateControl(ControlKind::Image, "image", panel);
  image->SetAlign(TAlign::alClient);
  EXPECT_EQ(image->Width(), 591);
  // 423 less the status bar's 19 is 404. After the form grows to 600 it is 581, and the change has
  // to pass through the panel to reach the image.
  EXPECT_EQ(image->Height(), 404);
  form->SetClientSize(800, 600);
  EXPECT_EQ(image->Width(), 800);
  EXPECT_EQ(image->Height(), 581);
  form->Destroy();
}

}  // namespace
}  // namespace sulka
