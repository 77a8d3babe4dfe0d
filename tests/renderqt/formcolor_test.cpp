/*
 * Drives the palette editor TFormColor without a user: through its own methods, through mouse and
 * key events sent to its widgets, and through callbacks that stand in for the colour, file and
 * help dialogs. Palette files are written in code page 1250 to a temporary folder and hold
 * channels from 0 to 63, which the form scales to 0 to 255. The last two tests go through
 * EditPalette and compare the global palette and its file name afterwards. For these, the action
 * on the form must be queued before EditPalette is called, because that call returns only when the
 * editor is closed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include "core/base/paths.h"
#include "core/base/text.h"
#include "geometry/wcs.h"
#include "platform/ui.h"
#include "render/qt/formcolor.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// Gives each test its own world and an empty folder. The folder name holds the process id and the
// test name, so tests running in parallel processes don't touch each other's files.
class FormColorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWCSWorld();
    SetPaletteFileName("");
    dir = fs::temp_directory_path() / ("sulka_formcolor_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    world->Free();
    fs::remove_all(dir);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  void WriteBytes(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps the \r\n line ends as given. The temporary stream closes at the end of the
    // statement, so the file is complete when the next line reads it.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string ReadBytes(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The third row has no name on purpose, to exercise what saving does with an empty one. Its
  // channels 4, 8 and 12 correspond to 1, 2 and 3 in a file.
  static std::vector<PaletteFileEntry> ThreeRows() {
    return {{RGBColor(255, 0, 0), "Červená"}, {RGBColor(0, 128, 0), "Zelená"}, {RGBColor(4, 8, 12), ""}};
  }
  static void Mouse(TFormColor& form, QEvent::Type type, int row, int column) {
    // Events go to the viewport because a table's cells are drawn and hit-tested there, with
    // positions relative to it. The tests show the form before using this.
    QWidget* vp = form.Grid()->viewport();
    const QPointF pos = form.Grid()->visualRect(form.Grid()->model()->index(row, column)).center();
    // A move carries no button as its cause, while a press names the left one. sendEvent returns
    // after the event has been handled, so a test can check the result at once.
    QMouseEvent e(type, pos, vp->mapToGlobal(pos), Qt::LeftButton,
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &e);
  }
  // Copies colours and names out of the global palette, so that its state before and after an edit
  // can be compared by value.
  static std::vector<std::pair<TColor, std::string>> Palette() {
    std::vector<std::pair<TColor, std::string>> out;
    TColorPalette* p = GlobalPalette();
    for (int i = 0; i < p->GetCount(); ++i) out.emplace_back(p->GetColor(i), p->GetElement(i)->GetName());
    return out;
  }
  // Runs the action on the palette editor once EditPalette shows it.
  static void WhenEditorShows(std::function<void(TFormColor&)> action) {
    // A zero timer fires once an event loop runs, here the one inside EditPalette. Actions may
    // refer to locals of the test, since the test is still waiting in that call.
    QTimer::singleShot(0, [action] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TFormColor*>(w); f && f->isVisible()) {
          action(*f);
          return;
        }
      // If no editor is visible when the timer fires, the test fails here instead of silently
      // skipping its action.
      ADD_FAILURE() << "no palette editor shown";
    });
  }

  ScopedHeadlessServices services;
  TWCSWorld* world = nullptr;
  fs::path dir;
};

TEST_F(FormColorTest, SelectingShowsTheColourAndSpinningChangesIt) {
  TFormColor form;
  form.SetRows(ThreeRows());
  EXPECT_EQ(form.windowTitle(), "Color palette");
  EXPECT_EQ(form.Grid()->item(1, 0)->text(), "1");
  EXPECT_EQ(form.Grid()->item(1, 2)->text(), "Zelená");
  EXPECT_TRUE(form.OldPaletteBox()->isChecked());
  EXPECT_FALSE(form.OldPaletteBox()->isEnabled());

  // Selecting a row loads its channels into the spin boxes, which must not count as an edit even
  // though their values change.
  form.SelectCell(1, 0);
  EXPECT_EQ(form.CurrentRow(), 1);
  EXPECT_EQ(form.SpinR()->value(), 0);
  EXPECT_EQ(form.SpinG()->value(), 128);
  EXPECT_EQ(form.SpinB()->value(), 0);
  EXPECT_FALSE(form.Modified());
  EXPECT_TRUE(form.ModifiedLabel()->isHidden());

  // A spin box writes to the selected row only: row 1 turns from (0, 128, 0) to (0, 128, 200) and
  // row 0 stays as it was.
  form.SpinB()->setValue(200);
  EXPECT_EQ(form.RowColor(1), RGBColor(0, 128, 200));
  EXPECT_EQ(form.RowColor(0), RGBColor(255, 0, 0));
  EXPECT_TRUE(form.Modified());
  EXPECT_FALSE(form.ModifiedLabel()->isHidden());
}

TEST_F(FormColorTest, PressOnTheSwatchPicksAColour) {
  TFormColor form;
  form.SetRows(ThreeRows());
  form.show();
  std::vector<TColor> offered;
  std::optional<TColor> answer = RGBColor(1, 2, 3);
  // Stands in for the colour dialog: it records the colour offered and returns the current answer.
  // The answer is captured by reference, so emptying it later acts as a cancel.
  form.chooseColor = [&](TColor c) {
    offered.push_back(c);
    return answer;
  };
  Mouse(form, QEvent::MouseButtonPress, 2, 1);
  EXPECT_EQ(offered, std::vector<TColor>{RGBColor(4, 8, 12)});
  EXPECT_EQ(form.RowColor(2), RGBColor(1, 2, 3));
  EXPECT_EQ(form.CurrentRow(), 2);
  EXPECT_EQ(form.SpinB()->value(), 3);
  EXPECT_TRUE(form.Modified());

  // Cancelled, nothing changes; a press elsewhere opens nothing.
  form.SetModified(false);
  answer.reset();
  Mouse(form, QEvent::MouseButtonPress, 0, 1);
  Mouse(form, QEvent::MouseButtonPress, 1, 2);
  // Two in total: the accepted press and the cancelled one. The press on the name column adds
  // none.
  EXPECT_EQ(offered.size(), 2u);
  EXPECT_EQ(form.RowColor(0), RGBColor(255, 0, 0));
  EXPECT_FALSE(form.Modified());
}

TEST_F(FormColorTest, NamesAreEditableOnlyUnderThePointer) {
  TFormColor form;
  form.SetRows(ThreeRows());
  form.show();
  struct Case {
    int column;
    bool editable;
  };
  // The name column comes first and last, to show that editing is switched back on after the
  // pointer has been over a column that forbids it.
  for (const Case c : {Case{2, true}, Case{0, false}, Case{1, false}, Case{2, true}}) {
    Mouse(form, QEvent::MouseMove, 0, c.column);
    EXPECT_EQ(form.Grid()->editTriggers() != QAbstractItemView::NoEditTriggers, c.editable) << c.column;
  }
}

TEST_F(FormColorTest, CountButtonResizesTheRows) {
  TFormColor form;
  form.LoadDefaults();
  EXPECT_EQ(form.RowCount(), 16);
  EXPECT_TRUE(form.ConfirmCountButton()->isHidden());
  // Changing the number only brings up the confirm button; the rows stay as they are until
  // ApplyCount. New rows are black and named by their zero-based index, so growing from 16 to 18
  // ends with "Color 17".
  form.SpinCount()->setValue(18);
  EXPECT_FALSE(form.ConfirmCountButton()->isHidden());
  form.ApplyCount();
  ASSERT_EQ(form.RowCount(), 18);
  EXPECT_EQ(form.Rows()[17].name, "Color 17");
  EXPECT_EQ(form.Rows()[17].color, 0);
  EXPECT_TRUE(form.Modified());
  EXPECT_TRUE(form.ConfirmCountButton()->isHidden());
  form.SpinCount()->setValue(15);
  form.ApplyCount();
  EXPECT_EQ(form.RowCount(), 15);
}

TEST_F(FormColorTest, LoadingAFile) {
  WriteBytes("PALETA.TXT", Utf8ToCp1250("1 2 3\r\n63 0 0 Červená\r\n"));
  TFormColor form;
  form.SetRows(ThreeRows());
  form.SetModified(true);
  // A file that can't be loaded leaves both the rows and the modified flag as they were.
  EXPECT_FALSE(form.LoadFile(Path("chybi.txt")));
  EXPECT_EQ(form.RowCount(), 3);
  EXPECT_TRUE(form.Modified());

  std::vector<std::string> offered;
  form.chooseOpenFile = [&](const std::string& initial) {
    offered.push_back(initial);
    return Path("PALETA.TXT");
  };
  form.LoadFromFile();
  ASSERT_EQ(form.RowCount(), 2);
  // Without a name a colour is named by its value.
  EXPECT_EQ(form.Rows()[0].name, std::to_string(RGBColor(4, 8, 12)));
  EXPECT_EQ(form.Rows()[1].name, "Červená");
  EXPECT_EQ(form.Rows()[1].color, RGBColor(255, 0, 0));
  EXPECT_EQ(form.FileName(), Path("PALETA.TXT"));
  EXPECT_EQ(form.windowTitle().toStdString(), Path("PALETA.TXT"));
  EXPECT_FALSE(form.Modified());
}

TEST_F(FormColorTest, SavingAFile) {
  TFormColor form;
  form.SetRows(ThreeRows());
  form.SetModified(true);

  // The dialog opens on the editor's file, or on Paleta.txt in the program folder.
  std::vector<std::string> offered;
  // An empty path means that the dialog was cancelled, so SaveToFile returns false and the rows
  // still count as modified.
  form.chooseSaveFile = [&](const std::string& initial) {
    offered.push_back(initial);
    return std::string();
  };
  EXPECT_FALSE(form.SaveToFile());
  form.SetFileName(Path("moje.txt"));
  EXPECT_FALSE(form.SaveToFile());
  EXPECT_EQ(offered, (std::vector<std::string>{GetProgramDir() + "Paleta.txt", Path("moje.txt")}));
  EXPECT_TRUE(form.Modified());

  // An empty name is written as the row number and the blue component.
  ASSERT_TRUE(form.SaveFile(Path("out.txt")));
  // Each channel is padded to three places and scaled down: 255 becomes 63 and 128 becomes 32. The
  // unnamed row 2 has blue 12, hence its name "2 12", which uses the unscaled value.
  EXPECT_EQ(ReadBytes("out.txt"),
            Utf8ToCp1250(" 63   0   0 Červená\r\n  0  32   0 Zelená\r\n  1   2   3 2 12\r\n"));
  EXPECT_EQ(form.FileName(), Path("out.txt"));
  EXPECT_FALSE(form.Modified());

  // A failed write is reported and the colours stay unsaved.
  form.SetModified(true);
  // The folder chybi does not exist, so the file can't be opened. The file name stays that of the
  // last save that worked.
  EXPECT_FALSE(form.SaveFile(Path("chybi/out.txt")));
  ASSERT_EQ(services.ui.shown.size(), 1u);
  EXPECT_EQ(services.ui.shown[0].kind, MsgKind::Error);
  EXPECT_TRUE(form.Modified());
  EXPECT_EQ(form.FileName(), Path("out.txt"));
}

TEST_F(FormColorTest, OkOffersToSaveChanges) {
  struct Case {
    bool modified;
    MsgResult answer;
    bool saved;
  };
  // In the first case Yes is queued but must not be used, since an unchanged palette raises no
  // question and writes no file.
  const Case cases[] = {
      {false, MsgResult::Yes, false}, {true, MsgResult::No, false}, {true, MsgResult::Yes, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(&c - &cases[0]));
    // The services and the folder are shared by all cases, so old texts, answers and the saved
    // file are cleared before each one.
    services.ui.Clear();
    services.ui.QueueAnswer(c.answer);
    fs::remove(Path("ok.txt"));
    TFormColor form;
    form.SetRows(ThreeRows());
    form.SetModified(c.modified);
    form.chooseSaveFile = [&](const std::string&) { return Path("ok.txt"); };
    form.show();
    form.Confirm();
    // The answer decides only whether a file is written; the form closes as accepted even after
    // No.
    EXPECT_TRUE(form.Accepted());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(services.ui.Texts(), c.modified ? std::vector<std::string>{"Paleta byla změněna - uložit?"}
                                              : std::vector<std::string>{});
    EXPECT_EQ(fs::exists(Path("ok.txt")), c.saved);
  }
}

TEST_F(FormColorTest, HelpTopicNamesTheActiveControl) {
  TFormColor form;
  form.SetRows(ThreeRows());
  form.show();
  QApplication::setActiveWindow(&form);
  std::vector<std::string> topics;
  form.showHelp = [&](const std::string& t) { topics.push_back(t); };
  for (QWidget* w : std::initializer_list<QWidget*>{form.Grid(), form.SpinG()}) {
    w->setFocus();
    // Lets the focus change take effect before the key is sent. F1 goes to the form itself, so the
    // topic has to come from the focused control and not from the receiver of the key.
    QCoreApplication::processEvents();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &f1);
  }
  EXPECT_EQ(topics, (std::vector<std::string>{"TFormColor_DG", "TFormColor_SpinEditG"}));
}

TEST_F(FormColorTest, CancelledEditorLeavesThePaletteAlone) {
  WriteBytes("p.txt", Utf8ToCp1250("10 10 10 Jiná\r\n"));
  // A single known entry makes the palette differ from both the defaults and the file, so either
  // one leaking through after a cancel would be noticed.
  GlobalPalette()->FreeAll();
  GlobalPalette()->AddColor(RGBColor(1, 1, 1), "Moje");
  SetPaletteFileName("puvodni.txt");
  const auto before = Palette();
  // The first pass loads the defaults into the form and the second a file. Neither the colours nor
  // the file name may reach the global state after Cancel.
  for (int variant = 0; variant < 2; ++variant) {
    WhenEditorShows([&](TFormColor& f) {
      EXPECT_EQ(f.windowTitle(), "puvodni.txt");
      EXPECT_EQ(f.Rows()[0].name, "Moje");
      if (variant == 0)
        f.LoadDefaults();
      else
        f.LoadFile(Path("p.txt"));
      f.Cancel();
    });
    EXPECT_FALSE(EditPalette());
    EXPECT_EQ(Palette(), before);
    EXPECT_EQ(PaletteFileName(), "puvodni.txt");
  }
}

TEST_F(FormColorTest, ConfirmedEditorReplacesThePalette) {
  WriteBytes("p.txt", Utf8ToCp1250("10 10 10 Jiná\r\n63 63 63\r\n"));
  WhenEditorShows([&](TFormColor& f) {
    EXPECT_EQ(f.RowCount(), 16);
    EXPECT_EQ(f.windowTitle(), "Color palette");
    f.LoadFile(Path("p.txt"));
    // The row is selected first because the spin box changes the selected row. The file's 10 10 10
    // becomes (40, 40, 40), and setting red to 200 gives (200, 40, 40).
    f.SelectCell(0, 2);
    f.SpinR()->setValue(200);
    f.Grid()->item(1, 2)->setText("Bílá");
    // Queued before Confirm, which asks about saving because the rows were edited. Answering No
    // skips the file, yet the edits still enter the palette.
    services.ui.QueueAnswer(MsgResult::No);
    f.Confirm();
  });
  EXPECT_TRUE(EditPalette());
  std::vector<std::pair<TColor, std::string>> expected = {{RGBColor(200, 40, 40), "Jiná"},
                                                          {RGBColor(255, 255, 255), "Bílá"}};
  EXPECT_EQ(Palette(), expected);
  EXPECT_EQ(PaletteFileName(), Path("p.txt"));
  // Colour codes count palette entries from zero, so code 1 gives the second row, whose 63 63 63
  // was scaled to white.
  EXPECT_EQ(ColorCodeToColor(1), RGBColor(255, 255, 255));
}

}  // namespace
}  // namespace sulka
