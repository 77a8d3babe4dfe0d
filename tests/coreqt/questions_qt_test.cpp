// The question boxes under Qt: each line of the question is a line of the
// box, whatever the lines hold.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "platform/qt/qtservices.h"
#include "platform/questions.h"

namespace sulka {
namespace {

// A message box shown by exec blocks its caller, so the reader is put on a timer first and runs
// inside the box's own event loop. The text must arrive as plain text: markup stays as typed, and
// a Windows line end counts as one break, so "<p>Obsah\r\nuložit?" shows two lines.
TEST(QtQuestions, LinesOfTheQuestionAreLinesOfTheBox) {
  ScopedQtServices services;
  struct Row {
    const char* name;
    std::function<void()> ask;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"three lines",
       [] {
         TdotazF1 q;
         q.Line1 = "Soubor \"VRANOV.FPR\"";
         q.Line2 = "je uživatelem \"PC12\" již otevřen pro zápis.";
         q.Line3 = "Chcete přesto zapsat?";
         q.ShowModal();
       },
       {"Soubor \"VRANOV.FPR\"", "je uživatelem \"PC12\" již otevřen pro zápis.", "Chcete přesto zapsat?"}},
      {"lines that look like markup",
       [] {
         TdotazF1 q;
         q.Line1 = "<b>Porost</b> 13c";
         q.Line2 = "nemá zásobu";
         q.Line3 = "Pokračovat?";
         q.ShowForAll = true;
         q.ShowModal();
       },
       {"<b>Porost</b> 13c", "nemá zásobu", "Pokračovat?"}},
      {"a yes/no question with Windows line ends", [] { AskYesNo("<p>Obsah\r\nuložit?"); }, {"<p>Obsah", "uložit?"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Starts as a value other than the expected one, so a label that is not found fails the check
    // below.
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    int height = 0, lineHeight = 0;
    bool seen = false;
    // The box is read while it is up, then answered.
    std::function<void()> look = [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        QTimer::singleShot(10, look);
        return;
      }
      seen = true;
      // The object name Qt itself gives to the label with the main text.
      auto* label = box->findChild<QLabel*>("qt_msgbox_label");
      if (label) {
        format = label->textFormat();
        shown = label->text();
        height = label->sizeHint().height();
        lineHeight = label->fontMetrics().height();
      }
      // Closes the box, without which the ask call below would never return.
      box->done(QMessageBox::No);
    };
    QTimer::singleShot(0, look);
    row.ask();
    ASSERT_TRUE(seen);
    EXPECT_EQ(format, Qt::PlainText);
    QStringList expected;
    for (const std::string& l : row.lines) expected << QString::fromStdString(l);
    EXPECT_EQ(shown, expected.join('\n'));
    // Joined text alone does not prove separate lines on screen, so the label must also be tall
    // enough for them.
    EXPECT_GE(height, lineHeight * static_cast<int>(row.lines.size()));
  }
}

}  // namespace
}  // namespace sulka
