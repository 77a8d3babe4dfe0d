/*
 * Exercises the Qt form and frame classes and the Qt services: file drops, refused closes, size
 * moves, posts and interface calls from other threads, and the nested wait cursor. Drops and
 * refused closes become posted messages, so a test first calls the widget, then Deliver to run the
 * event loop, and only then reads what a TNoteTool has noted. Two such tools exist: one is the
 * world's main tool, the other is set on the form or frame under test. Teardown delivers what is
 * left before either of them is freed.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "core/elements/message.h"
#include "core/elements/classbuilder.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "core/qt/fenraform.h"
#include "platform/qt/qtservices.h"

namespace sulka {
namespace {

constexpr int32_t kDropped = CodeOf(MessageCode::DroppedFile);

// Remembers the codes and texts of the messages it is given.
class TNoteTool : public TTechnology {
  SULKA_CLASS(TNoteTool, TTechnology)
 public:
  TNoteTool() = default;
  // A message that carries no text is noted as "-", so it can't be mistaken for a text message
  // whose text is empty, which is the end marker of a drop.
  std::vector<std::pair<int32_t, std::string>> notes;
  std::vector<TElement*> receivers;
  // Marks the message handled and neither frees it nor clears the pointer, so the message stays
  // with the caller. Code, text and receiver are copied out, as the tests look at them only after
  // delivery.
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    auto* t = msg->As<TFenraTextMessage>();
    notes.emplace_back(msg->Message, t ? t->Text : std::string("-"));
    receivers.push_back(msg->GetReceiver());
    handled = true;
  }
};
SULKA_DEFINE_CLASS(TNoteTool, "T_Tests") {}

// Qt delivers drops only from a real drag; the tests hand them over directly.
class DropForm : public TFENRAForm {
 public:
  using TFENRAForm::dropEvent;
};
class DropFrame : public TFenra_Frame {
 public:
  using TFenra_Frame::dropEvent;
};

class QtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    main = new TNoteTool();
    world->SetMainTool(main);
    tool = new TNoteTool();
  }
  // Messages still queued may name the tool as receiver, so they are delivered while it lives. The
  // tool is never handed to the world, so it is freed here on its own.
  void TearDown() override {
    Deliver();
    tool->Free();
    world->Free();
  }
  // Several rounds, because handling one event can post another that only a later round picks up.
  void Deliver() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // The event keeps only a pointer to the data, so the caller's QMimeData must outlive the
  // returned event. That is why it is passed in and not made here.
  static QDropEvent Drop(QMimeData& data, const QStringList& files) {
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    return QDropEvent(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  }

  ScopedQtServices services;
  TWorld* world = nullptr;
  TNoteTool* main = nullptr;
  TNoteTool* tool = nullptr;
};

TEST_F(QtTest, DroppedFilesBecomeMessagesToTheFormsTool) {
  DropForm form;
  form.SetTool(tool);
  form.SetAcceptDropFiles(true);
  EXPECT_TRUE(form.acceptDrops());
  QMimeData data;
  QDropEvent drop = Drop(data, {"/tmp/a.shp", "/tmp/lesy/b.dbf", "/tmp/č.txt"});
  form.dropEvent(&drop);
  Deliver();
  // One message for each file in the order of the drop, then one with an empty text that closes
  // the list: three files give four messages.
  std::vector<std::pair<int32_t, std::string>> expected = {
      {kDropped, "/tmp/a.shp"}, {kDropped, "/tmp/lesy/b.dbf"}, {kDropped, "/tmp/č.txt"}, {kDropped, ""}};
  EXPECT_EQ(tool->notes, expected);
  for (TElement* r : tool->receivers) EXPECT_EQ(r, tool);

  // Turned off, the form refuses drops.
  tool->notes.clear();
  form.SetAcceptDropFiles(false);
  EXPECT_FALSE(form.acceptDrops());
  QMimeData data2;
  QDropEvent drop2 = Drop(data2, {"/tmp/x"});
  form.dropEvent(&drop2);
  Deliver();
  EXPECT_TRUE(tool->notes.empty());
}

// With no tool set on the form the same messages, end marker included, go to the world's main
// tool, which is also their receiver.
TEST_F(QtTest, FormWithoutToolSendsDropsToTheMainTool) {
  TFENRAForm form;
  form.FilesDropped({"/tmp/a"});
  Deliver();
  std::vector<std::pair<int32_t, std::string>> expected = {{kDropped, "/tmp/a"}, {kDropped, ""}};
  EXPECT_EQ(main->notes, expected);
  EXPECT_EQ(main->receivers[0], main);
}

// A frame posts one message for each file and nothing after the last: two files give two messages,
// where a form would give three.
TEST_F(QtTest, FrameDropsHaveNoEndMarker) {
  DropFrame frame;
  frame.SetTool(tool);
  frame.SetAcceptDropFiles(true);
  QMimeData data;
  QDropEvent drop = Drop(data, {"/tmp/a", "/tmp/b"});
  frame.dropEvent(&drop);
  Deliver();
  std::vector<std::pair<int32_t, std::string>> expected = {{kDropped, "/tmp/a"}, {kDropped, "/tmp/b"}};
  EXPECT_EQ(tool->notes, expected);
}

TEST_F(QtTest, FormThatMayNotCloseAsksItsTool) {
  TFENRAForm form;
  form.SetTool(tool);
  // The refused close leaves the event unaccepted and posts a single message with code 2 to the
  // tool. Once closing is allowed, the same event is accepted.
  form.SetCanClose(false);
  QCloseEvent close;
  QCoreApplication::sendEvent(&form, &close);
  EXPECT_FALSE(close.isAccepted());
  Deliver();
  ASSERT_EQ(tool->notes.size(), 1u);
  EXPECT_EQ(tool->notes[0].first, 2);

  form.SetCanClose(true);
  QCloseEvent close2;
  QCoreApplication::sendEvent(&form, &close2);
  EXPECT_TRUE(close2.isAccepted());
}

TEST_F(QtTest, SizeMoveFlagAndEvents) {
  TFENRAForm form;
  int starts = 0, ends = 0;
  form.OnStartSizeMove = [&] { ++starts; };
  form.OnEndSizeMove = [&] { ++ends; };
  form.StartSizeMove();
  EXPECT_TRUE(form.InSizeMove());
  form.EndSizeMove();
  EXPECT_FALSE(form.InSizeMove());
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ends, 1);
}

TEST_F(QtTest, MessagesPostedFromAnyThreadRunOnTheEventLoop) {
  std::thread worker([this] {
    for (int i = 0; i < 20; ++i) (new TFenraMessage(200 + i, nullptr, tool, nullptr))->Post();
  });
  // Joining first means all twenty posts are queued before the loop runs, so the check covers
  // their order too: codes 200 to 219 as sent.
  worker.join();
  Deliver();
  ASSERT_EQ(tool->notes.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(tool->notes[static_cast<size_t>(i)].first, 200 + i);
}

TEST_F(QtTest, WaitCursorNests) {
  Ui().SetWaitCursor(true);
  Ui().SetWaitCursor(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  // Two calls switched the cursor on, so the first one off must leave it in place and only the
  // second removes it.
  Ui().SetWaitCursor(false);
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
  Ui().SetWaitCursor(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  std::string status;
  services.ui.statusSink = [&](const std::string& s) { status = s; };
  Ui().SetStatusText("Inicializace O.K.");
  EXPECT_EQ(status, "Inicializace O.K.");
}

// Widgets belong to the main thread. What needs no answer reaches it from
// another thread; a box, which would wait there, is refused with the text it
// was to show, and nothing is shown from the worker.
TEST_F(QtTest, CallsFromAnotherThreadReachTheMainThreadOrAreRefused) {
  std::vector<std::pair<std::string, std::thread::id>> status;
  // Notes the thread the sink runs on, which tells a text passed on to the main thread from one
  // shown directly by the worker.
  services.ui.statusSink = [&](const std::string& s) { status.emplace_back(s, std::this_thread::get_id()); };
  std::string refused;
  bool boxRefused = false, reportsRefused = false;
  std::thread worker([&] {
    Ui().SetWaitCursor(true);
    Ui().SetStatusText("Uvolňuji prvky");
    Ui().Beep();
    try {
      Ui().ShowMessage("Hotovo");
    } catch (const std::logic_error& e) {
      boxRefused = true;
      refused = e.what();
    }
    try {
      Ui().ShowReports({{"rozbitý prvek", MsgKind::Error}});
    } catch (const std::logic_error&) {
      reportsRefused = true;
    }
    Ui().SetWaitCursor(false);
  });
  worker.join();
  EXPECT_TRUE(boxRefused);
  EXPECT_TRUE(reportsRefused);
  EXPECT_NE(refused.find("Hotovo"), std::string::npos) << refused;
  // The worker has finished but the event loop has not run yet, so a text found here would have
  // been shown from the worker.
  EXPECT_TRUE(status.empty());
  Deliver();
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].first, "Uvolňuji prvky");
  EXPECT_EQ(status[0].second, std::this_thread::get_id());
  // The wait cursor came and went, on the main thread.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace sulka
