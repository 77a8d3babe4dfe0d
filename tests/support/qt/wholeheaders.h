#pragma once
// The captions above the columns of a grid show whole, each inside its own
// column and clear of its edges: a caption whose last letter touches the
// line of the next column reads as cut there (a "C" as a clipped "O").

#include <gtest/gtest.h>

#include <algorithm>

#include <QHeaderView>
#include <QImage>
#include <QTableView>

namespace sulka::testing {

// As the header draws itself: for each column it shows whole, its caption's
// ink keeps three clear pixels from the lines at both edges of the column.
inline void ExpectWholeHeaders(QTableView* grid) {
  constexpr int kClear = 4, kInk = 96;
  QHeaderView* header = grid->horizontalHeader();
  const QImage shown = header->grab().toImage();
  int looked = 0;
  for (int c = 0; c < header->count(); ++c) {
    const int left = header->sectionViewportPosition(c), right = left + header->sectionSize(c) - 1;
    if (header->isSectionHidden(c) || left < 0 || right >= shown.width()) continue;
    ++looked;
    int first = -1, last = -1;
    for (int x = left; x <= right; ++x)
      for (int y = 0; y < shown.height(); ++y)
        if (qGray(shown.pixel(x, y)) < kInk) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    const std::string caption = grid->model()->headerData(c, Qt::Horizontal).toString().toStdString();
    ASSERT_GE(first, 0) << caption;
    EXPECT_GE(first - left, kClear) << caption;
    EXPECT_GE(right - last, kClear) << caption;
  }
  EXPECT_GT(looked, 0);
}

}  // namespace sulka::testing
