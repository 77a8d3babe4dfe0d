#include "checks/layers/novalidlines.h"

#include <cmath>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_ClearLines";
constexpr int kPumpStep = 50;
// Small layers are cleaned before a progress bar could be seen.
constexpr int kProgressAbove = 100;
constexpr double kSamePoint = 1e-8;

}  // namespace

bool IsNoValidLine(const TPolyLineElement* line) {
  const int n = line->GetCoordsCount();
  if (n <= 1) return true;
  if (n == 2) {
    TPointRec a, b;
    line->GetPointAt(0, a);
    line->GetPointAt(1, b);
    return std::fabs(a.X - b.X) < kSamePoint && std::fabs(a.Y - b.Y) < kSamePoint;
  }
  return line->GetLength() == 0;
}

void TClearNoValidLines::DoIt() {
  Removed = 0;
  TElement* in = GetInput();
  if (!in || !in->AsEntity()) return;
  ElementRef<TEntity> layer(in->AsEntity());
  const int count = layer->GetCount();
  const bool progress = count > kProgressAbove;
  if (progress) StartProgress(GetName(), 0, count - 1);
  ProgressEnd progressEnd(this);

  int done = 0;
  for (int i = count - 1; i >= 0; --i, ++done) {
    if (done % kPumpStep == 0) {
      if (progress) {
        SetProgress(done);
        ProgressText(IntToStr(done) + "/" + IntToStr(Removed));
      }
      // The user may work on the layer meanwhile: it may be gone or shorter.
      MessagePump().ProcessMessages();
      if (!layer) return;
      if (i >= layer->GetCount()) i = layer->GetCount() - 1;
      if (i < 0) break;
    }
    TElement* e = layer->GetElement(i);
    if (!e) continue;
    TPolyLineElement* line = nullptr;
    if (auto* f = e->As<TGeometryElement>()) {
      TGeometry* g = f->GetGeometry();
      if (!g) {
        layer->FreeElementAt(i);
        ++Removed;
        continue;
      }
      line = g->As<TPolyLineElement>();
    } else {
      line = e->As<TPolyLineElement>();
    }
    // The feature goes, and its line with it unless another container
    // (another feature sharing it) still holds it.
    if (line && IsNoValidLine(line)) {
      layer->FreeElementAt(i);
      ++Removed;
    }
  }
  if (!WithoutPrompt) Report("Bylo odstraněno " + IntToStr(Removed) + " chybných liní!", MsgKind::Information);
}

std::string TClearNoValidLines::GetArgumentName(int index) { return index == 0 ? "WithoutPrompt" : std::string(); }

SULKA_DEFINE_CLASS(TClearNoValidLines, kUnit) {
  using C = TClearNoValidLines;
  b.Boolean<&C::WithoutPrompt, &C::WithoutPrompt>("WithoutPrompt");
  b.Integer<&C::Removed, &C::Removed>("Removed").Never();
}

void RegisterNoValidLinesModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TClearNoValidLines::StaticClass());
}

}  // namespace sulka
