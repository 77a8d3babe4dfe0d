// The property editor: the three pages, applying a typed value of each
// kind (the first row of a page too), references only by handle and of the
// property's class, nested editors, the buttons and closing the window.

#include <gtest/gtest.h>

#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "shell/propertyeditor.h"
#include "shell_fixture.h"

namespace sulka::testing {

// Registers a target class with properties of several kinds, then drives a property editor over
// one such object and checks both what its grids show and what reaches the object. The fixture
// gives the target and the editor to the main element and opens the editor on the target. A
// simulated edit writes text into a grid row, posts an apply request and delivers the queued
// messages; the tests then read the refilled grid and the target's own fields. Edits, clicks and
// closing take full effect only after delivery, so checks of their results come after it.
SULKA_DEFINE_CLASS(TEditTarget, "ShellTests") {
  b.Integer<&TEditTarget::Number, &TEditTarget::Number>("Number");
  b.Float<&TEditTarget::Width, &TEditTarget::Width>("Width");
  b.String<&TEditTarget::Label, &TEditTarget::Label>("Label");
  b.Boolean<&TEditTarget::Shown, &TEditTarget::Shown>("Shown");
  // The template's class is the one a typed handle must resolve to: an element of another class is
  // refused and the link stays null.
  b.Object<TOwnerEntity, &TEditTarget::GetLink, &TEditTarget::SetLink>("Link");
  // Registered without accessors, so the row is listed but a typed value has nowhere to go.
  b.Opaque("OnDone", tkMethod);
}

namespace {

// Indexed by the editor's page constants, so the order here must follow them.
constexpr const char* kGrids[] = {"sgElementProperties", "sgAscProperties", "sgMethods"};

class PropertyEditorTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    target = new TEditTarget();
    target->SetName("Porost");
    main->SetNextElement(target);  // lives with the world
    editor = new TObjectPropertyEditor();
    main->AddTool(editor);
    // The input must be set before DoIt: an editor run without one stays hidden and its grid
    // empty.
    editor->SetInput(target);
    editor->DoIt();
  }
  IControl* Grid(int page) { return editor->GetForm()->FindControl(kGrids[page]); }
  // The names on a page.
  std::vector<std::string> Names(int page) {
    std::vector<std::string> out;
    // A row is "name<tab>value"; this keeps what stands before the tab, so "Number\t42" gives
    // "Number".
    for (const auto& row : Grid(page)->Items()) out.push_back(row.substr(0, row.find('\t')));
    return out;
  }
  std::string Value(int page, const std::string& name) {
    for (const auto& row : Grid(page)->Items())
      if (row.substr(0, row.find('\t')) == name) return row.substr(row.find('\t') + 1);
    // Differs from an empty value, which is what the "OnDone" row is expected to show.
    return "<none>";
  }
  int RowOf(int page, const std::string& name) {
    const auto names = Names(page);
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    return -1;
  }
  // Types the text into the value cell of the row and presses Enter.
  void Type(int page, const std::string& name, const std::string& text) {
    // PostApply is given a column and a row but no page, so the page has to be made active first.
    editor->SetActivePage(page);
    const int row = RowOf(page, name);
    auto items = Grid(page)->Items();
    if (row < 0) return;
    items[static_cast<size_t>(row)] = name + "\t" + text;
    Grid(page)->SetItems(items);
    // Column 1 is the value cell, column 0 the name; rows count from zero, so "Number" is applied
    // as row 0.
    editor->PostApply(1, row);
    Deliver();
  }
  TEditTarget* target = nullptr;
  TObjectPropertyEditor* editor = nullptr;
};

TEST_F(PropertyEditorTest, PropertiesAreSortedOntoThreePages) {
  IForm* f = editor->GetForm();
  EXPECT_TRUE(f->Visible());
  EXPECT_EQ(f->Caption(), "Properties");
  EXPECT_EQ(f->FindControl("lbClassName")->Caption(), "Porost : TEditTarget");
  EXPECT_EQ(f->FindControl("tsElementProperties")->Caption(), "TOwnerEntity");
  // The framework base class's properties, the class's own, the events.
  std::vector<std::string> base;
  for (const PropInfo& p : TOwnerEntity::StaticClass().Props) base.push_back(p.Name);
  EXPECT_EQ(Names(TObjectPropertyEditor::kElementPage), base);
  // Rows keep the order in which the class registers its properties, not the alphabetical one.
  EXPECT_EQ(Names(TObjectPropertyEditor::kPropertiesPage),
            (std::vector<std::string>{"Number", "Width", "Label", "Shown", "Link"}));
  EXPECT_EQ(Names(TObjectPropertyEditor::kMethodsPage), std::vector<std::string>{"OnDone"});
  EXPECT_EQ(Value(TObjectPropertyEditor::kPropertiesPage, "Link"), "nil");
  EXPECT_EQ(Value(TObjectPropertyEditor::kPropertiesPage, "Shown"), "False");
}

TEST_F(PropertyEditorTest, TypedValueOfEachKindIsApplied) {
  auto* neighbour = new TOwnerEntity();
  neighbour->SetName("Soused");
  main->SetNextElement(neighbour);
  auto* child = new TOwnerEntity();
  child->SetName("Dítě");
  main->SetNextElement(child);
  using P = TObjectPropertyEditor;
  struct Row {
    int page;
    const char* name;
    std::string typed;
    std::string shown;
  };
  // What is shown can differ from what was typed: a handle comes back as the element's name, and
  // the text typed for "OnDone" is dropped. "2,5" uses a decimal comma and is stored as 2.5.
  const Row rows[] = {
      {P::kPropertiesPage, "Number", "42", "42"},  // the first row of its page
      {P::kPropertiesPage, "Width", "2,5", "2,5"},
      {P::kPropertiesPage, "Label", "Hráz č. 2", "Hráz č. 2"},
      {P::kPropertiesPage, "Shown", "True", "True"},
      {P::kPropertiesPage, "Link", std::to_string(HandleOf(neighbour)), "Soused"},
      {P::kMethodsPage, "OnDone", "1;2", ""},  // nothing to write it with
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Type(row.page, row.name, row.typed);
    EXPECT_EQ(Value(row.page, row.name), row.shown);
  }
  // Type itself put the text into the grid, so a matching row does not prove the value was
  // applied; the target's fields do.
  EXPECT_EQ(target->Number, 42);
  EXPECT_DOUBLE_EQ(target->Width, 2.5);
  EXPECT_EQ(target->Label, "Hráz č. 2");
  EXPECT_TRUE(target->Shown);
  EXPECT_EQ(target->GetLink(), neighbour);
  // The first row of the element page takes its edit too.
  ASSERT_EQ(RowOf(P::kElementPage, "ID"), 0);
  // (The refill reads the value back; later walks stamp ID again.)
  Type(P::kElementPage, "ID", "7");
  EXPECT_EQ(Value(P::kElementPage, "ID"), "7");
  // A write-only reference: the typed handle puts the child in.
  Type(P::kElementPage, "NextElement", std::to_string(HandleOf(child)));
  EXPECT_EQ(target->GetCount(), 1);
  EXPECT_EQ(target->GetElement(0), child);
  // No message appeared for any of these edits, not even for the method row that cannot be
  // written.
  EXPECT_TRUE(services.ui.Texts().empty());
}

TEST_F(PropertyEditorTest, TypedReferenceMustNameALiveElementOfThePropertysClass) {
  // This element stays alive through the loop, so its handle is valid and only its class is a
  // reason to refuse it.
  Owned<TNameElement> wrongClass = MakeOwned<TNameElement>();
  Owned<TOwnerEntity> freed = MakeOwned<TOwnerEntity>();
  // The handle must be read before the reset, while the element still exists.
  const int32_t freedHandle = HandleOf(freed.get());
  freed.reset();
  struct Row {
    const char* name;
    std::string typed;
  };
  const Row rows[] = {
      {"an element of another class", std::to_string(HandleOf(wrongClass.get()))},
      {"a handle of a freed element", std::to_string(freedHandle)},
      {"a number no element has", "987654"},
      {"a name", "Soused"},
      {"an address", "0x7ffd5a3c2e10"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Cleared for each row, so that the count below means exactly one message per refused text.
    services.ui.shown.clear();
    Type(TObjectPropertyEditor::kPropertiesPage, "Link", row.typed);
    EXPECT_EQ(target->GetLink(), nullptr);
    EXPECT_EQ(Value(TObjectPropertyEditor::kPropertiesPage, "Link"), "nil");
    EXPECT_EQ(services.ui.Texts().size(), 1u);
  }
  // "nil" clears a reference.
  auto* neighbour = new TOwnerEntity();
  main->SetNextElement(neighbour);
  target->SetLink(neighbour);
  target->SetLink(nullptr);
  Type(TObjectPropertyEditor::kPropertiesPage, "Link", "nil");
  EXPECT_EQ(target->GetLink(), nullptr);
}

TEST_F(PropertyEditorTest, ElementValuedRowOpensAnotherEditor) {
  auto* neighbour = new TOwnerEntity();
  neighbour->SetName("Soused");
  main->SetNextElement(neighbour);
  target->SetLink(neighbour);
  // The link was set directly on the target after the editor had filled its grid; running it again
  // refreshes the row.
  editor->DoIt();
  // The text is arbitrary: with an element already in the row, applying opens an editor on that
  // element instead of reading the text.
  Type(TObjectPropertyEditor::kPropertiesPage, "Link", "123");
  TObjectPropertyEditor* nested = editor->LastOpened();
  ASSERT_NE(nested, nullptr);
  EXPECT_NE(nested, editor);
  EXPECT_EQ(nested->GetInput(), neighbour);
  EXPECT_TRUE(nested->GetForm()->Visible());
  // The row keeps the element; its text was not taken.
  EXPECT_EQ(target->GetLink(), neighbour);
  EXPECT_EQ(Value(TObjectPropertyEditor::kPropertiesPage, "Link"), "Soused");
}

TEST_F(PropertyEditorTest, ButtonsPostTheirCommandsWithTheElement) {
  struct Row {
    const char* button;
    int32_t code;
  };
  const Row rows[] = {{"btZobraz", 33}, {"btExplore", 39}, {"btOwners", 40}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.button);
    // Emptied before each click, so that the single message found belongs to this button.
    main->seen.clear();
    editor->GetForm()->FindControl(row.button)->Click();
    Deliver();
    ASSERT_EQ(main->seen.size(), 1u);
    EXPECT_EQ(main->seen[0].code, row.code);
    EXPECT_EQ(main->seen[0].sender, HandleOf(editor));
    EXPECT_EQ(main->seen[0].data, HandleOf(target));
  }
}

TEST_F(PropertyEditorTest, ClosingTheWindowEndsTheEditor) {
  // Kept because the editor is freed below: afterwards its pointer must not be used, while a
  // handle can still be looked up and gives null.
  const int32_t handle = HandleOf(editor);
  editor->GetForm()->Close();
  // Closing hides the form at once, but the editor lives until the messages are delivered, so its
  // form can still be asked here.
  EXPECT_FALSE(editor->GetForm()->Visible());
  Deliver();  // the close request
  Deliver();  // the owner's freeing
  EXPECT_EQ(ElementByHandle(handle), nullptr);
}

TEST_F(PropertyEditorTest, WithoutInputNothingIsShown) {
  // A second editor is needed because the fixture's own already has an input. Its form exists even
  // though it is never shown.
  auto* empty = new TObjectPropertyEditor();
  main->AddTool(empty);
  empty->DoIt();
  EXPECT_FALSE(empty->GetForm()->Visible());
  EXPECT_TRUE(empty->GetForm()->FindControl("sgAscProperties")->Items().empty());
}

}  // namespace
}  // namespace sulka::testing
