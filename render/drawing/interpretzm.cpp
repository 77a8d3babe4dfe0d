/*
 * Draws nested map sheet outlines through the device, level by level. DoIt takes the page's model
 * rectangle into view_, lets the base class run with it, and clears hasView_ afterwards so that
 * the next run takes a new one. Process sets the pen from the element, computes the corners of
 * each sheet and hands them to DrawIfVisible, which draws just those whose bounding box meets
 * view_.
 */
#include "render/drawing/interpretzm.h"

#include <algorithm>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "geometry/mapszm.h"
#include "render/drawing/device.h"

namespace sulka {

SULKA_DEFINE_CLASS(TInterpretZM, "R_InterpretZM") {}

void RegisterInterpretZMModule() {
  // Later calls return early, so the class is registered once however often this runs.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TInterpretZM::StaticClass());
}

namespace {

// Beyond these view scale numbers a level is too fine to show.
constexpr double kNoSeriesAbove = 8000000;
constexpr double k100Below = 4000000;
constexpr double k50Below = 2000000;
constexpr double k25Below = 1000000;
constexpr double k10Below = 400000;

// Compares the corners' bounding box, so a slanted sheet that lies just outside the rectangle can
// still pass; touching edges count as meeting.
bool BoxMeets(const TZMQuad& q, const TRectRec& r) {
  double minX = q.C[0].X, maxX = q.C[0].X, minY = q.C[0].Y, maxY = q.C[0].Y;
  for (const TPointRec& c : q.C) {
    minX = std::min(minX, c.X);
    maxX = std::max(maxX, c.X);
    minY = std::min(minY, c.Y);
    maxY = std::max(maxY, c.Y);
  }
  return minX <= r.MaxX && maxX >= r.MinX && minY <= r.MaxY && maxY >= r.MinY;
}

}  // namespace

bool TInterpretZM::TakeViewRect() {
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  hasView_ = p != nullptr;
  if (p) p->GetPageModelRect(view_);
  return hasView_;
}

void TInterpretZM::DoIt() {
  TakeViewRect();
  TInterpret::DoIt();
  hasView_ = false;
}

bool TInterpretZM::IsItsClass(TElement* e) { return e && e->Is<TMapsZM>(); }

bool TInterpretZM::QProcessBefore(TElement* e) { return e && &e->ClassType() == &TMapsZM::StaticClass(); }

void TInterpretZM::DrawIfVisible(const TZMQuad& q) {
  if (!BoxMeets(q, view_)) return;
  TDevice* d = GetDevice();
  d->MoveTo(q.C[0].X, q.C[0].Y);
  // The outline runs over corners 0, 1, 3, 2; in index order the lines would cross inside the
  // sheet.
  d->LineTo(q.C[1].X, q.C[1].Y);
  d->LineTo(q.C[3].X, q.C[3].Y);
  d->LineTo(q.C[2].X, q.C[2].Y);
  d->LineTo(q.C[0].X, q.C[0].Y);
}

void TInterpretZM::Process(TElement* e) {
  auto* zm = e ? e->As<TMapsZM>() : nullptr;
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!zm || !p) return;
  const double viewScale = p->GetScale();
  if (viewScale > kNoSeriesAbove) return;
  if (!hasView_ && !TakeViewRect()) return;

  TDevicePen pen;
  if (const TDevicePen* current = d->GetPen()) pen = *current;
  pen.Color = zm->Color;
  pen.Style = zm->PenStyle;
  d->SetPen(pen);
  d->SetPenWidth(zm->PenWidth);

  // The sheets are computed here rather than selected on the element: a
  // drawing must not change which sheet the element stands for.
  const int32_t scale = zm->Scale;
  for (int v = 1; v <= 58; ++v) {
    if (!IsValidZM200(v)) continue;
    const TZMQuad sheet = ZMSheet200(v);
    DrawIfVisible(sheet);
    // Each finer level needs both a small enough element Scale and a view scale number under its
    // limit. With Scale 50000 and a view scale of 3000000, the sheets and their quarters are
    // drawn, then k50Below stops the next level.
    if (scale > 100000 || viewScale >= k100Below) continue;
    for (int n100 = 1; n100 <= 4; ++n100) {
      const TZMQuad q100 = ZMQuarter(sheet, n100);
      DrawIfVisible(q100);
      if (scale > 50000 || viewScale >= k50Below) continue;
      for (int n50 = 1; n50 <= 4; ++n50) {
        const TZMQuad q50 = ZMQuarter(q100, n50);
        DrawIfVisible(q50);
        if (scale == 25000 && viewScale < k25Below)
          for (int n25 = 1; n25 <= 4; ++n25) DrawIfVisible(ZMQuarter(q50, n25));
        if (scale == 10000 && viewScale < k10Below)
          for (int n10 = 1; n10 <= 25; ++n10) DrawIfVisible(ZMPart(q50, n10));
      }
    }
  }
}

}  // namespace sulka
