// One line of text cut to its room: a path loses the middle of its folders
// and keeps the words before it and its last part; other texts lose their
// end; "…" marks every cut, and the label keeps its whole text.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

#include "ui/qt/elidinglabel.h"

namespace sulka {
namespace {

const QString kEllipsis(QChar(0x2026));

TEST(ElideOneLine, CutsAPathInItsMiddleAndOtherTextsAtTheirEnd) {
  const QFontMetrics metrics(QApplication::font());
  const QString saved = QString::fromUtf8("Uloženo do složky /home/planovac/projekty/Vranov/2026/samples/vypocty/b:");
  const QString summary = QString::fromUtf8(
      "Katastr z VFK: parcel 120, budov 14, čísel parcel bez plochy 0; nové parcely leží v S-JTSK projektu.");
  struct Case {
    const char* name;
    QString whole;
    QString room;  // a text as wide as the room
    QString start, end;
  };
  const Case cases[] = {
      {"a path that fits", saved, saved, saved, saved},
      {"a path cut among its folders", saved, QString::fromUtf8("Uloženo do složky /home/…/vypocty/b:"),
       QString::fromUtf8("Uloženo do složky /"), "/b:"},
      {"a path whose ends alone do not fit", saved, QString::fromUtf8("Uloženo do"), QString::fromUtf8("Ulož"),
       kEllipsis},
      {"a sentence", summary, QString::fromUtf8("Katastr z VFK: parcel 120, budov 14"), "Katastr z VFK", kEllipsis},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int width = metrics.horizontalAdvance(c.room);
    const QString shown = ElideOneLine(c.whole, metrics, width);
    EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(c.start)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(c.end)) << shown.toStdString();
    EXPECT_EQ(shown.contains(kEllipsis), shown != c.whole) << shown.toStdString();
  }
}

TEST(ElidingLabel, KeepsItsWholeTextAndDrawsWhatFits) {
  ElidingLabel label;
  label.setWordWrap(false);
  const QString whole = QString::fromUtf8("Uloženo do složky /home/planovac/projekty/Vranov/samples/vypocty:");
  label.setText(whole);
  label.resize(label.fontMetrics().horizontalAdvance(whole) / 2, 20);
  EXPECT_EQ(label.text(), whole);
  EXPECT_TRUE(label.ShownText().endsWith("/vypocty:")) << label.ShownText().toStdString();
  EXPECT_TRUE(label.ShownText().contains(kEllipsis));
  // One line asks for no more room than a few letters.
  EXPECT_LT(label.minimumSizeHint().width(), label.width());
  label.setWordWrap(true);
  EXPECT_EQ(label.ShownText(), whole);
}

}  // namespace
}  // namespace sulka
