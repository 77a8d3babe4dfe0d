/*
 * Draws a label's text cut to the width at hand while the text itself stays whole. paintEvent
 * takes what fits from ShownText, leaves the work to QLabel when nothing was cut, and otherwise
 * paints frame and text itself in the label's own style. Wrapped text and text set to rich format
 * are not cut.
 */
#include "ui/qt/elidinglabel.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace sulka {

QString ElideOneLine(const QString& whole, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(whole) <= width) return whole;
  const qsizetype first = whole.indexOf('/');
  const qsizetype last = whole.lastIndexOf('/');
  // Two slashes are needed for folders to lie between them: "Saved: /a/b/c.txt" keeps "Saved: /"
  // and "/c.txt", and only "a/b" is shortened.
  if (first >= 0 && last > first) {
    // The words before the path with its root, and its last part with what
    // follows it, stay; the folders between give way.
    const QString head = whole.left(first + 1);
    const QString tail = whole.mid(last);
    const QString ellipsis(QChar(0x2026));
    const int left = width - metrics.horizontalAdvance(head) - metrics.horizontalAdvance(tail);
    if (left >= metrics.horizontalAdvance(ellipsis)) {
      const QString folders = whole.mid(first + 1, last - first - 1);
      QString middle = metrics.elidedText(folders, Qt::ElideMiddle, left);
      if (middle.isEmpty()) middle = ellipsis;
      return head + middle + tail;
    }
  }
  return metrics.elidedText(whole, Qt::ElideRight, width);
}

int ElidingLabel::Room() const { return std::max(0, contentsRect().width() - 2 * margin()); }

QString ElidingLabel::ShownText() const {
  if (wordWrap() || textFormat() == Qt::RichText) return text();
  return ElideOneLine(text(), fontMetrics(), Room());
}

QSize ElidingLabel::minimumSizeHint() const {
  QSize size = QLabel::minimumSizeHint();
  // Four letters' width is the most it insists on, so a layout can shrink the label; a smaller
  // hint from QLabel stands.
  if (!wordWrap()) size.setWidth(std::min(size.width(), fontMetrics().horizontalAdvance(QString(4, QChar('x')))));
  return size;
}

void ElidingLabel::paintEvent(QPaintEvent* event) {
  const QString shown = ShownText();
  if (shown == text()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(), isEnabled(),
                        shown, foregroundRole());
}

}  // namespace sulka
