#pragma once
// The map in the main window: an element's map drawn through the standard
// interpret script into a bitmap device and shown as a picture. Browsing
// the map (zoom, pan, tools) belongs to the map windows, not here.

#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QTimer>
#include <QWidget>

#include "core/elements/element.h"
#include "core/elements/owned.h"

namespace sulka {

struct ReportItem;
struct TRectRec;
class TUniversalInterpret;

// The model box of what the element holds: a rectangle entity's own valid
// box, else the union of its children's boxes. False when nothing has one.
bool MapExtent(TElement* e, TRectRec& box);

// A universal interpret that draws by a new standard interpret script.
Owned<TUniversalInterpret> StandardMapInterpret();

// The element's map drawn on a white picture of the size, the element's box
// fitted into it with a small margin, by the interpret given (nil: a new
// one by the standard script). What the drawing reports (a missing font or
// symbol file) is shown in one box once it has ended, or, with a list
// given, added to the list instead. A null image when the size is empty,
// the element has no box or the program has no bitmaps (QtBitmapServices).
QImage DrawMapPicture(TElement* input, int width, int height, TUniversalInterpret* interpret = nullptr,
                      std::vector<ReportItem>* reports = nullptr);

class TMapView : public QWidget {
  Q_OBJECT
 public:
  explicit TMapView(QWidget* parent = nullptr);
  ~TMapView() override;

  TElement* Input() const { return input_.get(); }
  // Kept by handle: an element freed elsewhere empties the view on its
  // next drawing. The drawing itself waits for the event loop.
  void SetInput(TElement* input);
  // Draws now at the view's size. What a drawing reports is shown once in
  // the view's life, not again at each drawing.
  void Redraw();
  // The last drawing; null while there is none.
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void ScheduleRedraw();

  ElementRef<TElement> input_;
  Owned<TUniversalInterpret> interpret_;
  QImage picture_;
  QTimer redraw_;
  std::set<std::string> told_;
  // A drawing lets window messages run; a request that comes meanwhile
  // waits for the next turn instead of drawing inside it.
  bool drawing_ = false;
};

}  // namespace sulka
