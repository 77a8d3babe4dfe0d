#pragma once
// One line of text in a room too narrow for it. A path in the text loses
// the middle of its folders, so the words before it and its last part stay
// in sight; any other text loses its end. Either way "…" marks the cut.

#include <QLabel>
#include <QString>

class QFontMetrics;
class QPaintEvent;

namespace sulka {

// The text as it fits the width: the whole text when it fits.
QString ElideOneLine(const QString& whole, const QFontMetrics& metrics, int width);

// A label that keeps its whole text (its text() and so its caption and its
// owner's tip stay whole) and, while it does not wrap, draws it cut by
// ElideOneLine to the room it has.
class ElidingLabel : public QLabel {
 public:
  explicit ElidingLabel(QWidget* parent = nullptr) : QLabel(parent) {}
  // What the label draws now.
  QString ShownText() const;
  // One line does not ask for the room of its whole text.
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int Room() const;
};

}  // namespace sulka
