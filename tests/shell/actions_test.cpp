// Actions, shortcut scripts and tool groups: shortcut texts, the shortcut
// set among a window's monitors, tool actions' names, and filling, reading
// and clearing a tool group.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/model.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "shell/actions.h"
#include "shell/extendedformtool.h"
#include "shell/toolgroup.h"
#include "shell_fixture.h"
#include "ui/inputevents.h"

namespace sulka::testing {

// A command whose DoIt does nothing but raise runs, so the tests can tell how often a tool was
// really executed.
class TCountingCommand : public TTool {
  SULKA_CLASS(TCountingCommand, TTool)
 public:
  TCountingCommand() = default;
  void DoIt() override { ++runs; }
  int runs = 0;
};
SULKA_DEFINE_CLASS(TCountingCommand, "ShellTests") {}

namespace {

using ActionsTest = ShellTest;

TEST(ShortCutText, ConvertsBothWays) {
  struct Row {
    const char* text;
    uint16_t shortCut;
    const char* back;
  };
  // The way back gives one fixed spelling: ctrl+shift+f5 returns as Shift+Ctrl+F5. Texts without a
  // known key, a lone Ctrl+ among them, give 0, and 0 gives an empty text.
  const Row rows[] = {
      {"Ctrl+S", static_cast<uint16_t>('S' | scCtrl), "Ctrl+S"},
      {"ctrl+shift+f5", static_cast<uint16_t>(116 | scCtrl | scShift), "Shift+Ctrl+F5"},
      {"Alt+X", static_cast<uint16_t>('X' | scAlt), "Alt+X"},
      {"Del", 46, "Del"},
      {"F12", 123, "F12"},
      {"Esc", 27, "Esc"},
      {"Ctrl+", 0, ""},
      {"Nonsense", 0, ""},
      {"", 0, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(TextToShortCut(r.text), r.shortCut);
    EXPECT_EQ(ShortCutToText(r.shortCut), r.back);
  }
  // Mouse button bits in the shift state, here ssLeft, must not reach the shortcut value.
  EXPECT_EQ(ShortCutOf('S', ssCtrl | ssLeft), 'S' | scCtrl);
}

TEST_F(ActionsTest, ShortCutScriptNameHoldsShortCutAndComment) {
  struct Row {
    const char* name;
    const char* shortCut;
    const char* comment;
    const char* readBack;
  };
  // Text before the bar replaces the shortcut and the rest, trimmed, is the comment. Without a bar
  // the whole text is the comment and the F2 set beforehand stays. Reading back joins both with a
  // blank, which remains when the comment is empty.
  const Row rows[] = {
      {"Ctrl+S | uložit projekt ", "Ctrl+S", "uložit projekt", "Ctrl+S uložit projekt"},
      {"jen komentář", "F2", "jen komentář", "F2 jen komentář"},
      {" F9|", "F9", "", "F9 "},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Owned<TFenraShortCutScript> s(new TFenraShortCutScript());
    s->SetShortCut("F2");
    s->SetName(r.name);
    EXPECT_EQ(s->GetShortCut(), r.shortCut);
    EXPECT_EQ(s->Comment, r.comment);
    EXPECT_EQ(s->GetName(), r.readBack);
    EXPECT_EQ(s->GetPropertyText("RealShortCut"), r.shortCut);
  }
}

TEST_F(ActionsTest, OnlyTheFirstShortCutOfAKeyRunsAndTheKeyStaysUnhandled) {
  Owned<TFenraShortCutScripts> set(new TFenraShortCutScripts());
  // Setting NewShortCutScriptName adds a script, and the Actual properties that follow address
  // that newest one, so the order of these calls matters. Ctrl+P is given twice on purpose:
  // second.zof must not run.
  set->SetPropertyText("NewShortCutScriptName", "Ctrl+P | tisk");
  set->SetPropertyText("ActualScript", "first.zof");
  set->SetPropertyText("NewShortCutScriptName", "Ctrl+P | znovu");
  set->SetPropertyText("ActualScript", "second.zof");
  set->SetPropertyText("NewShortCutScriptName", "F4 | jiný");
  set->SetPropertyText("ActualScript", "other.zof");
  EXPECT_EQ(set->GetPropertyText("ActualComment"), "jiný");

  struct Row {
    const char* name;
    uint16_t key;
    uint8_t shift;
    std::vector<std::string> scripts;
  };
  const Row rows[] = {
      {"Ctrl+P", 'P', ssCtrl, {"first.zof"}},
      {"P alone", 'P', 0, {}},
      {"F4", 115, 0, {"other.zof"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Cleared so that ScriptsRun reports the scripts of this row alone.
    main->seen.clear();
    TFenraMessage* m = new TFenraKeyEvent();
    auto* k = static_cast<TFenraKeyEvent*>(m);
    k->Message = CodeOf(MessageCode::Key);
    k->Key = r.key;
    k->Shift = r.shift;
    // Starts as true so that the check below proves HandleMessage cleared it.
    bool handled = true;
    set->HandleMessage(m, handled);
    EXPECT_FALSE(handled);
    m->Free();
    Deliver();
    EXPECT_EQ(ScriptsRun(), r.scripts);
  }
}

TEST(ToolActionName, TakesTheToolsNameOnlyWhileNamedAfterItsClass) {
  struct Row {
    const char* name;
    const char* start;
    bool withTool;
    const char* after;
  };
  // The name is compared as a whole with the class name: TToolAction becomes Action_ plus the
  // tool's name, while an empty or chosen name stays, and so does the class name when there is no
  // tool.
  const Row rows[] = {
      {"named after its class", "TToolAction", true, "Action_Lupa"},
      {"made by a tool group", "", true, ""},
      {"named otherwise", "MojeAkce", true, "MojeAkce"},
      {"no tool", "TToolAction", false, "TToolAction"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Declared before the action so that it outlives the action that points to it.
    Owned<TTool> tool(new TTool());
    tool->SetName("Lupa");
    TToolAction a;
    a.Name = r.start;
    a.SetTool(r.withTool ? tool.get() : nullptr);
    EXPECT_EQ(a.Name, r.after);
  }
}

TEST(ScriptAction, WithoutScriptOnlyTheHandlerRuns) {
  TScriptAction a;
  int ran = 0;
  EXPECT_FALSE(a.Execute());
  a.OnExecute = [&ran] { ++ran; };
  EXPECT_TRUE(a.Execute());
  EXPECT_EQ(ran, 1);
}

TEST_F(ActionsTest, AScriptActionRunsItsScriptAfterItsHandler) {
  const auto file = std::filesystem::temp_directory_path() / ("sulka_g23_action_" + std::to_string(::getpid()) + ".zof");
  // The temporary stream closes at the end of this statement, so Execute finds the whole script on
  // disk.
  std::ofstream(file) << "ACTIVEELEMENT = WORLD.ObjectModel\nCREATEELEMENT(StringElement, Hotovo)\n";
  TScriptAction a;
  a.Script = file.string();
  bool handlerFirst = false;
  // The handler records whether the element is still missing; the script creates Hotovo, so
  // finding it here would mean the script ran first.
  a.OnExecute = [&] { handlerFirst = world->GetObjectModel()->FindElementByName("Hotovo") == nullptr; };
  EXPECT_TRUE(a.Execute());
  EXPECT_TRUE(handlerFirst);
  EXPECT_NE(world->GetObjectModel()->FindElementByName("Hotovo"), nullptr);
  std::filesystem::remove(file);
}

TEST(ToolActionRun, DirectExecuteRunsTheTool) {
  Owned<TCountingCommand> tool(new TCountingCommand());
  TToolAction a;
  a.SetTool(tool.get());
  // Without DirectExecute the action does not run the tool itself, so the count stays at 0.
  a.Execute();
  EXPECT_EQ(tool->runs, 0);
  a.DirectExecute = true;
  a.Execute();
  EXPECT_EQ(tool->runs, 1);
}

// A 24-bit BMP of w x h whose pixel (0, 0) is `corner` and the rest `fill`
// (0x00BBGGRR).
void WriteCornerBmp(const std::filesystem::path& path, int w, int h, uint32_t corner, uint32_t fill) {
  // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored as 16.
  // The widths 4 and 16 used here need no padding.
  const int rowBytes = (w * 3 + 3) / 4 * 4;
  const uint32_t dataSize = static_cast<uint32_t>(rowBytes * h);
  std::vector<uint8_t> out(54 + dataSize, 0);
  auto put32 = [&out](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<uint32_t>(out.size()));
  // The pixels start behind the 14-byte file header and the 40-byte info header, hence 54.
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  out[26] = 1;
  out[28] = 24;
  put32(34, dataSize);
  for (int y = 0; y < h; ++y) {
    const int row = h - 1 - y;  // bottom-up
    for (int x = 0; x < w; ++x) {
      const uint32_t c = (x == 0 && y == 0) ? corner : fill;
      uint8_t* p = &out[54 + size_t(row) * rowBytes + size_t(x) * 3];
      // BMP stores blue, green, red, and the colour has blue in its third byte, so 0x00FF0000 is
      // written as FF 00 00.
      p[0] = static_cast<uint8_t>(c >> 16);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
    }
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                              static_cast<std::streamsize>(out.size()));
}

// Puts a form tool named Okno into the world and gives it one group, Nastroje, made through the
// form's NewGroupName property and then looked up by that name. The tests reach both through plain
// pointers.
class ToolGroupTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // SetUp runs before each test, but the static makes the registration happen once in the
    // process; the tool models below name TCountingCommand by its class name.
    static const bool registered = (RegisterElementClass(TCountingCommand::StaticClass()), true);
    (void)registered;
    form = new TExtendedFormTool();
    form->SetName("Okno");
    world->SetNextElement(form);
    form->SetPropertyText("NewGroupName", "Nastroje");
    group = form->FindTool("Nastroje")->As<TExtendedToolGroup>();
  }
  TExtendedFormTool* form = nullptr;
  TExtendedToolGroup* group = nullptr;
};

TEST_F(ToolGroupTest, AttachingMakesTheBarAndListsOnTheForm) {
  ASSERT_NE(group, nullptr);
  IControl* bar = form->GetForm()->FindControl("tb_Nastroje");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Parent()->Name(), "TopBar");
  EXPECT_EQ(group->GetActionList()->Name, "al_Nastroje");
  EXPECT_EQ(group->GetImageList()->Name, "img_Nastroje");
}

TEST_F(ToolGroupTest, ActualPropertiesAddressTheLastButton) {
  Owned<TCountingCommand> tool(new TCountingCommand());
  // The text passed here is not used: the new action stays without a name, which is why
  // FindActionName with an empty text finds it later.
  group->SetPropertyText("NewToolAction", "ignored");
  group->SetActualTool(tool.get());
  group->SetPropertyText("ActualCaption", "Lupa");
  group->SetPropertyText("ActualHint", "Zvětšit");
  group->SetPropertyText("ActualShortCut", "Ctrl+L");
  ASSERT_EQ(group->ButtonCount(), 1);
  EXPECT_EQ(group->Button(0)->Caption(), "Lupa");
  EXPECT_EQ(group->Button(0)->Hint(), "Zvětšit");
  // Reading the caption gives the action's component name: empty here.
  EXPECT_EQ(group->GetPropertyText("ActualCaption"), "");
  EXPECT_EQ(group->GetPropertyText("ActualShortCut"), "Ctrl+L");
  EXPECT_EQ(group->GetActualTool(), tool.get());
  EXPECT_EQ(group->GetPropertyText("ActualScript"), "");

  // The new action becomes the actual one, so the getters below now speak of it: it has a script,
  // no tool and no image, which reads as -1.
  group->SetPropertyText("NewScriptAction", "");
  group->SetPropertyText("ActualScript", "tisk.zof");
  EXPECT_EQ(group->GetPropertyText("ActualScript"), "tisk.zof");
  EXPECT_EQ(group->GetActualTool(), nullptr);
  EXPECT_EQ(group->GetActualImageIndex(), -1);

  // An empty name finds the first action without one.
  group->SetPropertyText("FindActionName", "");
  EXPECT_EQ(group->GetActualTool(), tool.get());
  // A name that matches nothing leaves no actual action; the getters then answer with empty text
  // and -1 instead of failing.
  group->SetPropertyText("FindActionName", "nic");
  EXPECT_EQ(group->GetActualAction(), nullptr);
  EXPECT_EQ(group->GetPropertyText("ActualHint"), "");
  EXPECT_EQ(group->GetActualImageIndex(), -1);
}

TEST_F(ToolGroupTest, SeparatorsAndModelSeparators) {
  group->SetPropertyText("NewSeparator", "|");
  group->SetPropertyText("NewSeparator", "-");
  ASSERT_EQ(group->ButtonCount(), 2);
  EXPECT_EQ(group->Button(0)->Name(), "ToolDivider");
  EXPECT_EQ(group->Button(1)->Name(), "ToolSeparator");
  EXPECT_EQ(group->Button(1)->Width(), 10);

  Owned<TToolModel> model(new TToolModel());
  // The bar as a name makes a divider even though the model gives a class: no tool is created,
  // null comes back, and the button count goes from 2 to 3.
  model->SetName("|");
  model->ElementClassName = "TCountingCommand";
  EXPECT_EQ(group->CreateToolByModel(model.get()), nullptr);
  EXPECT_EQ(group->ToolCount(), 0);
  EXPECT_EQ(group->ButtonCount(), 3);

  model->SetName("Pocitadlo");
  model->Alias = "Počítej";
  model->Comment = "Spočítá";
  model->ImageIndex = 2;
  TTool* made = group->CreateToolByModel(model.get());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(group->ToolCount(), 1);
  // Index 3, because the divider, the separator and the model's divider take 0 to 2. Alias becomes
  // the caption and Comment the hint.
  EXPECT_EQ(group->Button(3)->Caption(), "Počítej");
  EXPECT_EQ(group->GetActualHint(), "Spočítá");
  EXPECT_EQ(group->GetActualImageIndex(), 2);
}

TEST_F(ToolGroupTest, ImagesTakeTheListsSizeAndTheirCornerAsMask) {
  const auto dir = std::filesystem::temp_directory_path() / ("sulka_g23_img_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  WriteCornerBmp(dir / "same.bmp", 16, 16, 0x00FF00FF, 0x000000FF);
  WriteCornerBmp(dir / "small.bmp", 4, 4, 0x0000FF00, 0x00FF0000);
  struct Row {
    const char* name;
    std::string file;
    int32_t mask;
    uint32_t farPixel;  // pixel (15, 15), 0x00BBGGRR
  };
  // The corner pixel gives the mask. Pixel (15, 15) lies outside the 4 x 4 picture, so finding the
  // fill colour there shows that the picture was stretched and not just copied into a corner. A
  // file that cannot be read still adds a 16 x 16 image, so the list grows by one per call.
  const Row rows[] = {
      {"same size", (dir / "same.bmp").string(), 0x00FF00FF, 0x000000FF},
      {"stretched", (dir / "small.bmp").string(), 0x0000FF00, 0x00FF0000},
      {"unreadable", (dir / "missing.bmp").string(), 0x808080, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    group->SetPropertyText("NewImage", r.file);
    const TImageList::Image* img = group->GetImageList()->Get(group->GetImageList()->Count() - 1);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->MaskColor, r.mask);
    EXPECT_EQ(img->Width, 16);
    EXPECT_EQ(img->Height, 16);
    // Three bytes a pixel, row by row: (15 * 16 + 15) * 3 = 765. Red comes first, so the bytes are
    // put together as 0x00BBGGRR.
    const uint8_t* p = &img->Rgb[(15 * 16 + 15) * 3];
    EXPECT_EQ(uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)), r.farPixel);
  }
  EXPECT_EQ(group->GetImageList()->Count(), 3);
  std::filesystem::remove_all(dir);
}

TEST_F(ToolGroupTest, FillingFromATechnologyAndClearing) {
  Owned<TTechnology> tech(new TTechnology());
  Owned<TToolModel> techModel(new TToolModel());
  tech->SetSelfModel(techModel.get());
  auto* withModel = new TCountingCommand();
  withModel->SetName("S");
  Owned<TToolModel> m(new TToolModel());
  m->Alias = "Se vzorem";
  m->ShortCut = "F3";
  withModel->SetSelfModel(m.get());
  auto* withoutModel = new TCountingCommand();
  tech->AddTool(withModel);
  tech->AddTool(withoutModel);

  group->FillFromTechnology(tech.get());
  EXPECT_EQ(group->ToolCount(), 2);
  ASSERT_EQ(group->ButtonCount(), 1);  // a tool without a model gets no button
  EXPECT_EQ(group->Button(0)->Caption(), "Se vzorem");
  EXPECT_EQ(group->GetActualShortCut(), "F3");

  // The handle is kept because after clearing it can be looked up without touching a pointer that
  // might have been freed.
  const int32_t shared = HandleOf(withModel);
  group->ClearGroup();
  EXPECT_EQ(group->ToolCount(), 0);
  EXPECT_EQ(group->ButtonCount(), 0);
  EXPECT_EQ(group->GetActionList()->Count(), 0);
  EXPECT_EQ(group->GetActualAction(), nullptr);
  // Tools the technology still holds are only unlinked.
  EXPECT_NE(ElementByHandle(shared), nullptr);
  EXPECT_EQ(tech->ToolCount(), 2);
}

TEST_F(ToolGroupTest, AlignmentMovesTheBarBetweenTheFourBars) {
  IControl* bar = form->GetForm()->FindControl("tb_Nastroje");
  struct Row {
    const char* align;
    const char* container;
  };
  const Row rows[] = {
      {"alLeft", "LeftBar"}, {"alBottom", "BottomBar"}, {"alClient", "BottomBar"},
      {"alRight", "RightBar"}, {"alTop", "TopBar"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.align);
    group->SetPropertyText("Align", r.align);
    EXPECT_EQ(bar->Parent()->Name(), r.container);
  }
}

TEST_F(ToolGroupTest, BarsThatDoNotFitStartANewRowAsTheWindowNarrows) {
  // Three bars of 120 pixels: how many rows each window width gives them.
  for (const char* name : {"Dva", "Tri"}) form->SetPropertyText("NewGroupName", name);
  IForm* f = form->GetForm();
  IControl* top = f->FindControl("TopBar");
  std::vector<IControl*> bars;
  for (const char* name : {"tb_Nastroje", "tb_Dva", "tb_Tri"}) {
    IControl* bar = f->FindControl(name);
    ASSERT_NE(bar, nullptr) << name;
    bar->SetBounds(0, 0, 120, 22);
    bars.push_back(bar);
  }
  struct Row {
    int32_t width;
    int32_t tops[3];
    int32_t height;
  };
  // With 120 pixels a bar, 300 has room for two and the third would end at 360; at 200 a second
  // bar would already end at 240, so each bar gets a row. Each row adds 22 to the height.
  const Row rows[] = {
      {400, {0, 0, 0}, 22},
      {300, {0, 0, 22}, 44},
      {200, {0, 22, 44}, 66},
      {100, {0, 22, 44}, 66},  // a bar wider than the window still gets a row of its own
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.width);
    f->SetWidth(r.width);
    ArrangeToolBars(top);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bars[size_t(i)]->Top(), r.tops[i]) << i;
    EXPECT_EQ(bars[2]->Left(), r.width >= 360 ? 240 : 0);
    EXPECT_EQ(top->Height(), r.height);
  }
}

TEST_F(ToolGroupTest, TheMenuGroupWrapsTheFormsMenuBar) {
  auto* menu = new TMenuGroup();
  menu->SetName("Menu");
  form->AddTool(menu);
  EXPECT_EQ(form->GetMenu(), menu);
  // The menu group takes the MenuBar control of the form as its own, and it has no action list.
  EXPECT_EQ(menu->GetControl(), form->GetForm()->FindControl("MenuBar"));
  EXPECT_EQ(menu->GetActionList(), nullptr);
  // Without an action list the commands change nothing.
  menu->SetNewToolAction("");
  EXPECT_EQ(menu->GetActualAction(), nullptr);
  EXPECT_EQ(menu->GetPropertyText("ActualImageIndex"), "-1");
}

TEST_F(ToolGroupTest, AToolButtonAsksTheFormToolToSelectItsTool) {
  auto* tool = new TCountingCommand();
  group->AddTool(tool);
  group->SetPropertyText("NewToolAction", "");
  group->SetActualTool(tool);
  group->Button(0)->Click();
  // The click leads to a request that is handled when the messages are delivered, so the count is
  // checked after this.
  Deliver();
  // A command tool runs once per click and its button pops up again.
  EXPECT_EQ(tool->runs, 1);
  EXPECT_FALSE(group->Button(0)->Checked());
}

}  // namespace
}  // namespace sulka::testing

namespace sulka::testing {
namespace {

// Bars along the top of a window of a given width: those that would run
// past its edge start a new row, so no button lies out of reach.
TEST_F(ToolGroupTest, TopBarsWrapToTheWindowsWidth) {
  struct Row {
    const char* name;
    int32_t room;
    std::vector<int32_t> widths;
    std::vector<std::pair<int32_t, int32_t>> places;  // left, top of each bar
    int32_t height;
  };
  // A bar that ends exactly at the edge still fits: 3 * 100 in 300. In 250 the third would end at
  // 300 and wraps. In 90 the first stands alone, and the next two, 50 + 30 = 80, share the second
  // row. A width of 0 sets no limit.
  const Row rows[] = {
      {"all in one row", 300, {100, 100, 100}, {{0, 0}, {100, 0}, {200, 0}}, 20},
      {"the third on a new row", 250, {100, 100, 100}, {{0, 0}, {100, 0}, {0, 20}}, 40},
      {"a bar wider than the room stays alone", 90, {100, 50, 30}, {{0, 0}, {0, 20}, {50, 20}}, 40},
      {"a container not laid out yet keeps one row", 0, {100, 100}, {{0, 0}, {100, 0}}, 20},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    IControl* container = WidgetFactory().CreateControl(ControlKind::ControlBar, "TopBar", nullptr);
    // The height starts at 0, so the height checked below comes from ArrangeToolBars.
    container->SetBounds(0, 0, r.room, 0);
    std::vector<IControl*> bars;
    for (int32_t w : r.widths) {
      IControl* bar = WidgetFactory().CreateControl(ControlKind::ToolBar, "tb", container);
      bar->SetBounds(0, 0, w, 20);
      bars.push_back(bar);
    }
    ArrangeToolBars(container);
    for (size_t i = 0; i < bars.size(); ++i) {
      EXPECT_EQ(bars[i]->Left(), r.places[i].first) << i;
      EXPECT_EQ(bars[i]->Top(), r.places[i].second) << i;
    }
    EXPECT_EQ(container->Height(), r.height);
    container->Destroy();
  }
}

}  // namespace
}  // namespace sulka::testing
