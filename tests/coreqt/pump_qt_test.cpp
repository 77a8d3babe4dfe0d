// The Qt message pump's repaint: a widget whose look changed is painted at
// once, while posted tasks, input and deferred deletes wait for the next
// run of messages; so a status text that repaints frees nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>

#include "platform/qt/qtservices.h"

namespace sulka {
namespace {

class CountingWidget : public QWidget {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

class SetFlag : public PumpTask {
 public:
  explicit SetFlag(bool& flag) : flag_(flag) {}
  void Run() override { flag_ = true; }

 private:
  bool& flag_;
};

TEST(QtPump, RepaintPaintsAndRunsNothingElse) {
  ScopedQtServices services;
  CountingWidget widget;
  widget.resize(200, 40);
  widget.show();
  const QDeadlineTimer deadline(20000);
  while (!(widget.windowHandle() && widget.windowHandle()->isExposed() && widget.paints > 0) &&
         !deadline.hasExpired())
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_GT(widget.paints, 0);
  QApplication::processEvents();
  widget.paints = 0;

  bool ran = false;
  services.pump.Post(std::make_unique<SetFlag>(ran));
  QPointer<QObject> doomed = new QObject();
  doomed->deleteLater();
  widget.update();
  services.pump.Repaint();
  EXPECT_EQ(widget.paints, 1);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(doomed.isNull());

  services.pump.ProcessMessages();
  EXPECT_TRUE(ran);
  // The deferred delete belongs to the event loop; none runs here.
  delete doomed.data();
}

}  // namespace
}  // namespace sulka
