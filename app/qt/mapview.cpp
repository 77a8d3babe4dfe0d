#include "app/qt/mapview.h"

#include <algorithm>
#include <exception>
#include <unordered_set>
#include <vector>

#include <QPainter>
#include <QResizeEvent>

#include "core/elements/owned.h"
#include "geometry/coordinate.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/universal.h"
#include "shell/graphicform.h"

namespace sulka {

namespace {

constexpr TColor kPaper = 0xFFFFFF;
// The share of the box's size left free around the map.
constexpr double kMargin = 0.04;

void Extend(TRectRec& box, bool& any, double minX, double minY, double maxX, double maxY) {
  if (!any) {
    box = {minX, minY, maxX, maxY};
    any = true;
    return;
  }
  box.MinX = std::min(box.MinX, minX);
  box.MinY = std::min(box.MinY, minY);
  box.MaxX = std::max(box.MaxX, maxX);
  box.MaxY = std::max(box.MaxY, maxY);
}

}  // namespace

bool MapExtent(TElement* e, TRectRec& box) {
  if (auto* r = e ? e->As<TRectEntity>() : nullptr; r && ModelSystemExtent(r, box)) return true;
  bool any = false;
  // Containers may be shared or even hold themselves: each is looked at once.
  std::unordered_set<TElement*> seen;
  std::vector<TElement*> todo;
  if (e) todo.push_back(e);
  while (!todo.empty()) {
    TElement* x = todo.back();
    todo.pop_back();
    if (!seen.insert(x).second) continue;
    if (auto* r = x->As<TRectEntity>(); r && r->GetIsValid()) {
      Extend(box, any, r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY());
      continue;
    }
    if (TEntity* en = x->AsEntity())
      for (TElement* c : en->Children())
        if (c) todo.push_back(c);
  }
  return any;
}

Owned<TUniversalInterpret> StandardMapInterpret() {
  Owned<TUniversalMavelScriptCreator> creator = MakeOwned<TUniversalMavelScriptCreator>();
  creator->DoIt();
  Owned<TUniversalInterpret> universal = MakeOwned<TUniversalInterpret>();
  universal->SetScript(static_cast<TInterpretScript*>(creator->GetOutput()));
  return universal;
}

QImage DrawMapPicture(TElement* input, int width, int height, TUniversalInterpret* interpret,
                      std::vector<ReportItem>* reports) {
  TRectRec box;
  if (!input || width <= 0 || height <= 0 || !MapExtent(input, box)) return {};
  std::unique_ptr<TBitmap> bitmap = CreateBitmap(width, height);
  auto* qtBitmap = dynamic_cast<TQtBitmap*>(bitmap.get());
  if (!qtBitmap || qtBitmap->IsNull()) return {};

  Owned<TBitmapDevice> device = MakeOwned<TBitmapDevice>();
  device->SetBitmap(bitmap.get());
  device->GetPage()->SetColor(kPaper);
  const double dx = std::max(box.MaxX - box.MinX, 1.0) * kMargin;
  const double dy = std::max(box.MaxY - box.MinY, 1.0) * kMargin;
  device->GetProjection()->FitRectToPage({box.MinX - dx, box.MinY - dy, box.MaxX + dx, box.MaxY + dy},
                                         device->GetPage());
  // Symbols and texts take the size the map has at the scale it is shown at.
  device->GetProjection()->SetVirtualScale(device->GetProjection()->GetScale());

  Owned<TUniversalInterpret> own;
  if (!interpret) {
    own = StandardMapInterpret();
    interpret = own.get();
  }
  {
    // What the drawing finds missing (a font, a symbol file) is told once
    // for the whole drawing, not once for each element that needs it.
    ReportScope scope;
    interpret->Start(device.get());
    interpret->SetInput(input);
    device->BeginDrawing();
    interpret->DoIt();
    device->EndDrawing();
    interpret->Finish();
    interpret->SetInput(nullptr);
    if (reports)
      for (ReportItem& r : scope.Take()) reports->push_back(std::move(r));
  }
  device->SetBitmap(nullptr);
  return qtBitmap->Image().copy();
}

// ---------------------------------------------------------------------------
// TMapView

TMapView::TMapView(QWidget* parent) : QWidget(parent) {
  setObjectName("MapView");
  setMinimumSize(200, 150);
  setAttribute(Qt::WA_OpaquePaintEvent);
  redraw_.setSingleShot(true);
  redraw_.setInterval(0);
  connect(&redraw_, &QTimer::timeout, this, [this] { Redraw(); });
}

TMapView::~TMapView() = default;

void TMapView::SetInput(TElement* input) {
  input_ = input;
  ScheduleRedraw();
}

void TMapView::ScheduleRedraw() { redraw_.start(); }

void TMapView::Redraw() {
  if (drawing_) {
    ScheduleRedraw();
    return;
  }
  drawing_ = true;
  std::vector<ReportItem> fresh;
  // Runs from the event loop: nothing may leave it.
  try {
    if (!interpret_) interpret_ = StandardMapInterpret();
    std::vector<ReportItem> reports;
    picture_ = DrawMapPicture(input_.get(), width(), height(), interpret_.get(), &reports);
    // Every resize draws anew; a missing font is told the first time only.
    for (ReportItem& r : reports)
      if (told_.insert(r.text).second) fresh.push_back(std::move(r));
  } catch (const std::exception& e) {
    picture_ = QImage();
    fresh.push_back({e.what(), MsgKind::Error});
  } catch (...) {
    picture_ = QImage();
  }
  drawing_ = false;
  update();
  try {
    Ui().ShowReports(fresh);
  } catch (...) {
    // A box that cannot be shown loses its text, nothing more.
  }
}

void TMapView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (!picture_.isNull()) painter.drawImage(0, 0, picture_);
}

void TMapView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (input_) ScheduleRedraw();
}

}  // namespace sulka

#include "moc_mapview.cpp"
