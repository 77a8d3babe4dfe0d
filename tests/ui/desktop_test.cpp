// The desktop the editors ask for the mouse, the screen, a pop-up menu and
// the two sounds: the headless stand-in that tests steer, and the Qt one
// under the offscreen platform, where there is no audio device either.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/paths.h"
#include "platform/services.h"
#include "support/qt/rununtil.h"
#include "ui/desktop.h"
#include "ui/qt/qtdesktop.h"
#include "ui/qt/qtwidgets.h"

namespace sulka {
namespace {

using sulka::testing::RunUntil;

TEST(HeadlessDesktopTest, AnswersTheQueuedChoicesAndRecordsWhatItWasAsked) {
  struct Case {
    const char* name;
    std::vector<int32_t> queued;
    int menus;
    std::vector<int32_t> answers;
    size_t left;
  };
  const Case cases[] = {
      {"nothing queued: no choice", {}, 2, {-1, -1}, 0},
      {"one queued: then no choice", {2}, 2, {2, -1}, 0},
      {"each menu its own", {0, 1}, 2, {0, 1}, 0},
      {"left over for the next", {1, 0}, 1, {1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessDesktop desktop;
    desktop.menuChoices.assign(c.queued.begin(), c.queued.end());
    std::vector<int32_t> answers;
    for (int i = 0; i < c.menus; ++i) answers.push_back(desktop.PopupMenu({"X=1", "Y=2", "Potvrzení"}, {10 * i, 20}));
    EXPECT_EQ(answers, c.answers);
    ASSERT_EQ(desktop.menus.size(), static_cast<size_t>(c.menus));
    for (int i = 0; i < c.menus; ++i) {
      EXPECT_EQ(desktop.menus[i].items, (std::vector<std::string>{"X=1", "Y=2", "Potvrzení"}));
      EXPECT_EQ(desktop.menus[i].at.X, 10 * i);
      EXPECT_EQ(desktop.menus[i].at.Y, 20);
    }
    EXPECT_EQ(desktop.menuChoices.size(), c.left);
  }
}

TEST(HeadlessDesktopTest, IsTheDesktopUntilAnotherIsInstalled) {
  ScopedServices keep;
  Services().Set<DesktopService>(nullptr);
  EXPECT_EQ(&Desktop(), &TheHeadlessDesktop());
  TheHeadlessDesktop().sounds.clear();
  Desktop().Play(DesktopSound::Exclamation);
  Desktop().Play(DesktopSound::Asterisk);
  EXPECT_EQ(TheHeadlessDesktop().sounds, (std::vector<DesktopSound>{DesktopSound::Exclamation, DesktopSound::Asterisk}));
  TheHeadlessDesktop().sounds.clear();

  Services().Install(QtDesktopServices());
  EXPECT_EQ(&Desktop(), &QtDesktop());
}

// ---------------------------------------------------------------------------
// The Qt desktop

class QtDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedData_ = DataFolder();
    // The sounds as the build puts them beside the program.
    SetDataFolder((std::filesystem::path(SULKA_SOURCE_DIR) / "data").string());
    Services().Install(QtDesktopServices());
  }
  void TearDown() override {
    ReleaseDesktopSounds();
    ResetQtModalRunsWait();
    SetDataFolder(savedData_);
  }

  ScopedServices services_;
  std::string savedData_;
};

TEST_F(QtDesktopTest, TellsTheMouseAndTheSizeOfTheScreens) {
  const QRect all = QGuiApplication::primaryScreen()->virtualGeometry();
  const ScreenPoint size = Desktop().Size();
  EXPECT_GT(size.X, 0);
  EXPECT_GT(size.Y, 0);
  EXPECT_EQ(size.X, all.x() + all.width());
  EXPECT_EQ(size.Y, all.y() + all.height());
  for (const QPoint p : {QPoint(0, 0), QPoint(123, 45), QPoint(all.width() - 1, all.height() - 1)}) {
    QCursor::setPos(p);
    const ScreenPoint mouse = Desktop().MousePosition();
    EXPECT_EQ(mouse.X, p.x());
    EXPECT_EQ(mouse.Y, p.y());
  }
}

TEST_F(QtDesktopTest, TheTwoSoundsAreFilesOfTheirOwn) {
  std::vector<std::string> contents;
  for (DesktopSound sound : {DesktopSound::Asterisk, DesktopSound::Exclamation}) {
    const std::string file = ResolvePath(DesktopSoundFile(sound));
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents.back().substr(0, 4), "RIFF") << file;
    EXPECT_EQ(contents.back().substr(8, 4), "WAVE") << file;
  }
  EXPECT_NE(contents[0], contents[1]);
}

// Without an audio device (as here) playing returns at once and the sound
// is read all the same; played again while it is still being read, after
// it was read or after it failed, nothing breaks. A missing file fails
// silently.
TEST_F(QtDesktopTest, PlayingReturnsAtOnceWithoutAnAudioDevice) {
  const std::filesystem::path empty = std::filesystem::temp_directory_path() / "sulka-desktop-nosounds";
  std::filesystem::create_directories(empty);
  struct Case {
    const char* name;
    std::string folder;
    SoundState state;
  };
  const Case cases[] = {
      {"the shipped sounds", DataFolder(), SoundState::Ready},
      {"a folder without them", empty.string(), SoundState::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDataFolder(c.folder);
    ReleaseDesktopSounds();
    for (DesktopSound sound : {DesktopSound::Asterisk, DesktopSound::Exclamation}) {
      EXPECT_EQ(DesktopSoundState(sound), SoundState::NotRead);
      Desktop().Play(sound);
      Desktop().Play(sound);
    }
    for (DesktopSound sound : {DesktopSound::Asterisk, DesktopSound::Exclamation}) {
      EXPECT_TRUE(RunUntil([&] { return DesktopSoundState(sound) != SoundState::Reading; }));
      EXPECT_EQ(DesktopSoundState(sound), c.state);
      Desktop().Play(sound);
    }
  }
  std::filesystem::remove_all(empty);
}

TEST_F(QtDesktopTest, APopUpMenuAnswersTheChosenItem) {
  struct Case {
    const char* name;
    std::vector<std::string> items;
    int choose;  // -1: closed with Esc
  };
  const Case cases[] = {
      {"the first", {"X=12.5", "Y=-3", "Potvrzení"}, 0},
      {"the last", {"X=12.5", "Y=-3", "Potvrzení"}, 2},
      {"closed without a choice", {"X=12.5", "Y=-3", "Potvrzení"}, -1},
      {"a single item", {"Potvrzení"}, 0},
  };
  SetQtModalRunsWait(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> shown;
    QPoint shownAt;
    // Plays the user once the menu is up: the arrow keys to the item, then
    // Enter (or Esc).
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || !menu->isVisible()) return;
      user.stop();
      for (QAction* a : menu->actions()) shown.push_back(a->text().toStdString());
      shownAt = menu->pos();
      auto key = [menu](int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(menu, &press);
      };
      if (c.choose < 0) {
        key(Qt::Key_Escape);
        return;
      }
      for (int i = 0; i <= c.choose; ++i) key(Qt::Key_Down);
      key(Qt::Key_Return);
    });
    user.start();
    EXPECT_EQ(Desktop().PopupMenu(c.items, {40, 30}), c.choose);
    EXPECT_FALSE(user.isActive());
    EXPECT_EQ(shown, c.items);
    EXPECT_EQ(shownAt, QPoint(40, 30));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }
}

// Where nobody could choose (the offscreen platform, unless a test plays
// the user), no menu is shown and there is no choice.
TEST_F(QtDesktopTest, WithNobodyToChooseThereIsNoChoice) {
  bool shown = false;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      shown = true;
      popup->close();
    }
  });
  watch.start();
  EXPECT_EQ(Desktop().PopupMenu({"Potvrzení"}, {0, 0}), -1);
  SetQtModalRunsWait(true);
  EXPECT_EQ(Desktop().PopupMenu({}, {0, 0}), -1);
  EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace sulka
