/*
 * Builds the find-and-replace window from tables of controls and reads the user's choices back
 * from it. The controls are not kept in fields: the methods look them up by name through Control,
 * so a name changed in a table must be changed in the rules and in Options too. The caller sets
 * mode and text, runs Execute and passes its result to Options. The Apply methods enable controls
 * to match the current choices, and Accept keeps the list of searched texts.
 */
#include "shell/syntaxfind.h"

#include <algorithm>

#include "shell/fenradialog.h"

namespace sulka {

namespace {

constexpr int32_t kWidth = 424;
constexpr int32_t kHeight = 400;
constexpr int32_t kLeastWidth = 360;

struct Choice {
  const char* name;
  const char* caption;
  const char* hint;
};

// The option check boxes, top to bottom.
constexpr Choice kOptions[] = {
    {"CaseCheckBox", "&Case sensitive", ""},
    {"WholeWordCheckBox", "&Whole words only", ""},
    {"NonSpacingCheckBox", "&Ignore non-spacing characters", ""},
    {"CompressCheckBox", "Space c&ompression", "Treat continous space characters as one space"},
    {"PromptCheckBox", "&Prompt on replace", ""},
    {"RECheckBox", "&Regular expression", ""},
};

// A framed group with its title and a pair of radio buttons, one chosen.
struct Group {
  const char* name;
  const char* title;
  Choice first;
  Choice second;
  // Which button of the pair is checked when the window is built; just the origin group starts
  // with its second one.
  bool secondChosen;
  int32_t left;
  int32_t top;
};
constexpr Group kGroups[] = {
    {"DirectionGroup", "Direction", {"ForwardRadioButton", "Forwar&d", ""}, {"BackwardRadioButton", "&Backward", ""},
     false, 216, 104},
    {"ScopeGroup", "Scope", {"GlobalRadioButton", "&Global", ""}, {"SelectedRadioButton", "&Selected text", ""}, false,
     216, 172},
    {"OriginGroup", "Origin", {"CursorRadioButton", "&From cursor", ""}, {"HomeRadioButton", "From &home position", ""},
     true, 216, 240},
    {"OperationGroup", "Operation", {"SearchRadioButton", "Search only", ""},
     {"ReplaceRadioButton", "Search and replace", ""}, false, 8, 266},
};
constexpr int32_t kGroupWidth = 200;
constexpr int32_t kGroupHeight = 62;

}  // namespace

TSyntaxFindDialog::TSyntaxFindDialog() { Build(); }

TSyntaxFindDialog::~TSyntaxFindDialog() {
  // The reference gives null when the window has already gone, so it is not destroyed twice. The
  // window must not outlive this object, because its handlers hold this.
  if (IControl* f = formRef_.get()) f->Destroy();
}

// form_ alone would not show that the window has gone; formRef_ does, so the pointer is handed out
// only while that is set.
IForm* TSyntaxFindDialog::Form() const { return formRef_ ? form_ : nullptr; }

IControl* TSyntaxFindDialog::Control(std::string_view name) const {
  IForm* f = Form();
  return f ? f->FindControl(name) : nullptr;
}

void TSyntaxFindDialog::Build() {
  IForm* f = WidgetFactory().CreateForm("SyntaxFindDialog");
  // Both are set before any control is made, because Control, used further down to attach the
  // handlers, finds the form through them.
  form_ = f;
  formRef_ = f;
  f->SetCaption("Find or replace text");
  f->SetBounds(250, 150, kWidth, kHeight);
  f->SetClientSize(kWidth, kHeight);
  // The window may narrow to 360 but not get lower than its first height, since the groups and the
  // buttons below them need the room. The last two limits stay as passed.
  f->OnConstrainedResize = [](int32_t& minWidth, int32_t& minHeight, int32_t&, int32_t&) {
    minWidth = kLeastWidth;
    minHeight = kHeight;
  };
  auto label = [f](const char* name, const char* caption, IControl* parent, int32_t left, int32_t top) {
    if (IControl* l = CreateControlAt(ControlKind::Label, name, parent, left, top, 180, 16)) l->SetCaption(caption);
  };
  label("FindTextLabel", "Text to find:", f, 8, 8);
  if (IControl* c = CreateControlAt(ControlKind::ComboBox, "FindTextComboBox", f, 8, 26, kWidth - 16, 22)) {
    // Anchored on both sides, the box widens with the window.
    c->SetAnchors(akLeft | akTop | akRight);
    c->SetTabOrder(0);
    c->OnChange = [this] { ApplyFindTextRule(); };
  }
  label("NewTextLabel", "Text to insert:", f, 8, 54);
  if (IControl* c = CreateControlAt(ControlKind::ComboBox, "NewTextComboBox", f, 8, 72, kWidth - 16, 22)) {
    c->SetAnchors(akLeft | akTop | akRight);
    c->SetTabOrder(1);
  }
  if (IControl* options = CreateControlAt(ControlKind::Panel, "OptionsGroup", f, 8, 104, kGroupWidth, 156)) {
    label("OptionsTitle", "Options", options, 6, 2);
    int32_t top = 20;
    for (const Choice& o : kOptions) {
      if (IControl* c = CreateControlAt(ControlKind::CheckBox, o.name, options, 8, top, kGroupWidth - 14, 20)) {
        c->SetCaption(o.caption);
        if (*o.hint) c->SetHint(o.hint);
      }
      // Moves on even when a box was not created, so the others keep their places. Six boxes from
      // 20 in steps of 22 put the last at 130, ending at 150 inside the panel's 156.
      top += 22;
    }
  }
  for (const Group& g : kGroups) {
    IControl* panel = CreateControlAt(ControlKind::Panel, g.name, f, g.left, g.top, kGroupWidth, kGroupHeight);
    if (!panel) continue;
    label((std::string(g.name) + "Title").c_str(), g.title, panel, 6, 2);
    int32_t top = 20;
    for (const Choice* choice : {&g.first, &g.second}) {
      if (IControl* c = CreateControlAt(ControlKind::RadioButton, choice->name, panel, 8, top, kGroupWidth - 14, 20)) {
        c->SetCaption(choice->caption);
        // Checks exactly one button of the pair. With secondChosen true, the first gives false ==
        // true, unchecked, and the second true == true, checked; with false it is the other way
        // round.
        c->SetChecked((choice == &g.second) == g.secondChosen);
      }
      top += 20;
    }
  }
  // Attached after the loop, as the buttons can be found by name only once their panels are built.
  for (const char* name : {"SearchRadioButton", "ReplaceRadioButton"})
    if (IControl* c = Control(name)) c->OnClick = [this] { ApplyOperationRule(); };
  for (const char* name : {"RECheckBox", "NonSpacingCheckBox"})
    if (IControl* c = Control(name)) c->OnClick = [this] { ApplyRegularExpressionRule(); };

  struct Button {
    const char* name;
    const char* caption;
    int32_t result;
    int32_t left;
    int32_t width;
  };
  // The places leave gaps of 6 and a right margin of 8: OK covers 168 to 243, "Replace all" 249 to
  // 341 and Cancel 347 to 416 of the width 424.
  const Button buttons[] = {{"OKButton", "OK", kResultOK, kWidth - 256, 75},
                            {"AllButton", "Replace &all", kFindResultAll, kWidth - 175, 92},
                            {"CancelButton", "Cancel", kResultStorno, kWidth - 77, 69}};
  for (const Button& b : buttons) {
    IControl* c = CreateControlAt(ControlKind::Button, b.name, f, b.left, kHeight - 38, b.width, 28);
    if (!c) continue;
    c->SetCaption(b.caption);
    c->SetModalResult(b.result);
    c->SetAnchors(akRight | akBottom);
    // Cancel gets no handler, so a cancelled run leaves the list of earlier texts as it was.
    if (b.result != kResultStorno) c->OnClick = [this] { Accept(); };
  }
  // The window is used again for later searches, so the buttons are matched to the present text
  // and mode at each showing.
  f->OnShow = [this] {
    ApplyOperationRule();
    ApplyFindTextRule();
  };
}

// A missing control counts as unchecked, so once the window has gone all the choices read as
// false.
bool TSyntaxFindDialog::IsChecked(std::string_view name) const {
  IControl* c = Control(name);
  return c && c->Checked();
}

void TSyntaxFindDialog::Enable(std::string_view name, bool on) {
  if (IControl* c = Control(name)) c->SetEnabled(on);
}

void TSyntaxFindDialog::SetReplaceMode(bool replace) {
  if (IControl* c = Control(replace ? "ReplaceRadioButton" : "SearchRadioButton")) c->SetChecked(true);
  // Called directly, so the controls fit the new mode without waiting for a click.
  ApplyOperationRule();
}

// The radio button itself holds the mode; no field repeats it that could fall out of step.
bool TSyntaxFindDialog::ReplaceMode() const { return IsChecked("ReplaceRadioButton"); }

void TSyntaxFindDialog::SetFindText(std::string_view text) {
  if (IControl* c = Control("FindTextComboBox")) c->SetCaption(text);
  ApplyFindTextRule();
}

std::string TSyntaxFindDialog::FindText() const {
  IControl* c = Control("FindTextComboBox");
  return c ? c->Caption() : std::string();
}

std::string TSyntaxFindDialog::NewText() const {
  IControl* c = Control("NewTextComboBox");
  return c ? c->Caption() : std::string();
}

void TSyntaxFindDialog::SetSelectedScope(bool selected) {
  if (IControl* c = Control(selected ? "SelectedRadioButton" : "GlobalRadioButton")) c->SetChecked(true);
}

std::vector<std::string> TSyntaxFindDialog::FindTexts() const {
  IControl* c = Control("FindTextComboBox");
  return c ? c->Items() : std::vector<std::string>();
}

void TSyntaxFindDialog::ApplyOperationRule() {
  const bool replace = ReplaceMode();
  for (const char* name : {"NewTextComboBox", "NewTextLabel", "PromptCheckBox"}) Enable(name, replace);
  // "Replace all" depends on the mode as well as on the text, so the text rule has to follow a
  // change of mode.
  ApplyFindTextRule();
}

// An empty text disables both buttons. With "abc" OK is enabled, and "Replace all" only in replace
// mode.
void TSyntaxFindDialog::ApplyFindTextRule() {
  const bool some = !FindText().empty();
  Enable("OKButton", some);
  Enable("AllButton", some && ReplaceMode());
}

// Changes just the enabling and unchecks nothing. Options reads the checks without asking whether
// a control is enabled, so a choice made earlier is still reported.
void TSyntaxFindDialog::ApplyRegularExpressionRule() {
  const bool plain = !IsChecked("RECheckBox");
  for (const char* name : {"CompressCheckBox", "WholeWordCheckBox", "ForwardRadioButton", "BackwardRadioButton"})
    Enable(name, plain);
}

// OK and "Replace all": the text found goes to the top of its list, once.
void TSyntaxFindDialog::Accept() {
  IControl* c = Control("FindTextComboBox");
  if (!c) return;
  // The text is copied before the list changes, because setting the items may alter what the box
  // shows; the last line puts it back if so.
  const std::string text = c->Caption();
  std::vector<std::string> items = c->Items();
  // Removing before inserting keeps the text in the list once: with "b" chosen, a, b, c becomes b,
  // a, c. The comparison is exact, so "Foo" and "foo" are two entries.
  items.erase(std::remove(items.begin(), items.end(), text), items.end());
  items.insert(items.begin(), text);
  c->SetItems(items);
  c->SetItemIndex(0);
  if (c->Caption() != text) c->SetCaption(text);
}

int32_t TSyntaxFindDialog::Execute() {
  IForm* f = Form();
  // Without a window the run ends like a cancelled one.
  return f ? f->ShowModal() : kResultStorno;
}

// Reads the controls as they are now, so it has to be called while the window still exists. The
// result affects ReplaceAll alone.
SyntaxSearchOptions TSyntaxFindDialog::Options(int32_t result) const {
  SyntaxSearchOptions o;
  o.MatchCase = IsChecked("CaseCheckBox");
  o.WholeWords = IsChecked("WholeWordCheckBox");
  o.Backwards = IsChecked("BackwardRadioButton");
  o.FromStart = IsChecked("HomeRadioButton");
  o.SelectedOnly = IsChecked("SelectedRadioButton");
  o.IgnoreNonSpacing = IsChecked("NonSpacingCheckBox");
  o.CompressSpace = IsChecked("CompressCheckBox");
  o.RegularExpression = IsChecked("RECheckBox");
  o.Prompt = IsChecked("PromptCheckBox");
  o.Replace = ReplaceMode();
  // Replace is required too, so ReplaceAll never comes without it, whatever the result.
  o.ReplaceAll = o.Replace && result == kFindResultAll;
  return o;
}

}  // namespace sulka
