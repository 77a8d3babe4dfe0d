#include "checks/layers/generalize.h"

#include <algorithm>
#include <numbers>
#include <unordered_set>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "editing/editors/polylinedevice.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/tools/layerhelpers.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/universal.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_Generalize";
constexpr int kGeneralizePumpStep = 50;
constexpr double kLeastTolerance = 0.001;
// A chord whose ends lie closer than this has no direction of its own.
constexpr double kNoChord = 1e-18;

// Whether every vertex strictly between s and a lies at most the tolerance
// from the straight line through P(s) and P(a). The squared comparison
// c² <= t² |d|² is the distance test without a root or a division; a chord
// of two coincident ends (a closed ring seen from its start) is no line,
// and its vertices are measured from the point itself: otherwise every
// vertex of a ring would pass and the ring collapse onto one point.
bool ChordHolds(std::span<const TPointRec> p, size_t s, size_t a, double tol2) {
  const double sx = p[s].X, sy = p[s].Y;
  const double dx = p[a].X - sx, dy = p[a].Y - sy;
  const double len2 = dx * dx + dy * dy;
  if (len2 < kNoChord) {
    for (size_t k = s + 1; k < a; ++k) {
      const double qx = p[k].X - sx, qy = p[k].Y - sy;
      if (qx * qx + qy * qy > tol2) return false;
    }
    return true;
  }
  const double limit = tol2 * len2;
  for (size_t k = s + 1; k < a; ++k) {
    const double c = (p[k].X - sx) * dy - (p[k].Y - sy) * dx;
    if (c * c > limit) return false;
  }
  return true;
}

// The step of the copying tool's progress: a hundredth of the count,
// between 1 and 50.
int ProgressStep(int count) { return std::clamp(count / 100, 1, kGeneralizePumpStep); }

// The interpret the copying tool draws with: the registered class of the
// name (with or without its leading T), or for no name the universal
// interpret over the standard script built without the visible-rectangle
// test. Nil for a name that is no interpret class.
Owned<TInterpret> NewInterpret(const std::string& name) {
  if (name.empty()) {
    Owned<TUniversalMavelScriptCreator> creator(new TUniversalMavelScriptCreator());
    creator->SetNoRect(true);
    creator->DoIt();
    auto* script = creator->GetOutput() ? creator->GetOutput()->As<TInterpretScript>() : nullptr;
    Owned<TUniversalInterpret> universal(new TUniversalInterpret());
    universal->SetScript(script);
    return Owned<TInterpret>(universal.release());
  }
  const ElementClass* cls = FindElementClass(name);
  if (!cls) cls = FindElementClass("T" + name);
  if (!cls || !cls->InheritsFrom(TInterpret::StaticClass())) return nullptr;
  try {
    return OwnedAs<TInterpret>(TakeOwnership(cls->Create()));
  } catch (...) {
    // An interpret class that cannot be made draws nothing: the caller
    // reports it as it reports a name no interpret answers.
    return nullptr;
  }
}

}  // namespace

std::vector<char> ChordThinning(std::span<const TPointRec> p, double tolerance) {
  std::vector<char> keep(p.size(), 1);
  if (p.size() < 3) return keep;
  const double tol2 = tolerance * tolerance;
  size_t anchor = p.size() - 1;
  // j runs from the last but one vertex down to the first; the chord from
  // the anchor is tried to P(j - 1), one vertex beyond P(j).
  for (size_t j = anchor; j-- > 0;) {
    if (j >= 1 && ChordHolds(p, j - 1, anchor, tol2)) continue;
    for (size_t k = j + 1; k < anchor; ++k) keep[k] = 0;
    anchor = j;
  }
  return keep;
}

// ---------------------------------------------------------------------------
// TGeneralizeLines

std::string TGeneralizeLines::GetArgumentName(int index) {
  if (index == 0) return "Tolerance";
  return index > 0 ? "Comment" : std::string();
}

void TGeneralizeLines::Thin(TPolyLineElement* line, double tolerance, std::unordered_set<int32_t>& done) {
  if (!done.insert(HandleOf(line)).second) return;
  if (auto* multi = line->As<TMultiPolyLineElement>()) {
    // The vertices are the member lines': each is thinned as a line of its
    // own, so its ends, where the members meet, stay.
    bool changed = false;
    for (TElement* part : multi->Children())
      if (auto* member = part ? part->As<TPolyLineElement>() : nullptr) {
        const int before = member->GetCoordsCount();
        Thin(member, tolerance, done);
        changed = changed || member->GetCoordsCount() != before;
      }
    if (changed) multi->RecalculateBoundsFromCoords();
    return;
  }
  if (line->GetCoordsCount() < 3) return;
  const std::vector<char> keep = ChordThinning(line->Points(), tolerance);
  if (std::find(keep.begin(), keep.end(), 0) == keep.end()) return;
  line->KeepCoords(keep);
  line->RecalculateBoundsFromCoords();
  thinned_ = true;
}

void TGeneralizeLines::DoIt() {
  TElement* in = GetInput();
  if (!in || !in->AsEntity()) return;
  const double tolerance = Tolerance > 0 ? Tolerance : kLeastTolerance;
  ElementRef<TEntity> layer(in->AsEntity());
  thinned_ = false;
  StartProgress(Comment.empty() ? GetName() : Comment, 0, layer->GetLastIndex());
  ProgressEnd progressEnd(this);
  std::unordered_set<int32_t> done;
  for (int i = 0; i < layer->GetCount(); ++i) {
    if (i % kGeneralizePumpStep == 0) {
      SetProgress(i);
      // The user may work on the layer meanwhile: it may be gone or shorter.
      MessagePump().ProcessMessages();
      if (!layer || i >= layer->GetCount()) return;
    }
    TElement* e = layer->GetElement(i);
    TPolyLineElement* line = nullptr;
    if (auto* f = e ? e->As<TMavelLineElement>() : nullptr) {
      TGeometry* g = f->GetGeometry();
      line = g ? g->As<TPolyLineElement>() : nullptr;
    } else if (e) {
      line = e->As<TPolyLineElement>();
    }
    if (line) Thin(line, tolerance, done);
  }
}

// ---------------------------------------------------------------------------
// TCopyAsSimpleLines

TDevice* TCopyAsSimpleLines::GetDevice() const { return device_.get(); }

void TCopyAsSimpleLines::SetDevice(TDevice* d) { device_ = d; }

std::string TCopyAsSimpleLines::GetArgumentName(int index) {
  switch (index) {
    case 0: return "Device";
    case 1: return "Comment";
    case 2: return "Output";
    case 3: return "InterpretName";
    default: return {};
  }
}

void TCopyAsSimpleLines::DoIt() {
  Error = 1;
  TDevice* target = device_.get();
  TElement* in = GetInput();
  if (!target || !in || !in->AsEntity()) return;
  if (!GetOutput()) {
    auto* layer = new TGeometryElementCollection();
    SetNextElement(layer);
    SetOutput(layer);
  }
  if (!GetOutput()->AsEntity()) return;
  Error = 0;
  ElementRef<TEntity> input(in->AsEntity());
  ElementRef<TEntity> output(GetOutput()->AsEntity());

  Owned<TInterpret> interpret = NewInterpret(InterpretName);
  if (!interpret) {
    PostText(this, MessageCode::ProtocolText,
             (Comment.empty() ? GetName() : Comment) + ": interpret " + InterpretName + " neexistuje, nic se nekreslí");
    return;
  }
  interpret->SetNoRect(true);

  // The strokes go to a list of the tool's own, which outlives the device.
  auto* captured = new TRectEntity();
  SetNextElement(captured);
  ElementRef<TRectEntity> strokes(captured);
  auto* device = new TPolyLine_Device();
  SetNextElement(device);
  device->SetDevice(target);
  device->SetLines(captured);

  StartProgress(Comment.empty() ? GetName() : Comment, 0, input->GetLastIndex());
  ProgressEnd progressEnd(this);
  const int step = ProgressStep(input->GetCount());
  device->BeginDrawing();
  if (interpret->Is<TUniversalInterpret>())
    interpret->SetDevice(device);
  else
    interpret->Start(device);
  for (int i = 0; i < input->GetCount(); ++i) {
    if (i % step == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
      if (!input || !output || i >= input->GetCount()) break;
    }
    interpret->SetInput(input->GetElement(i));
    interpret->DoIt();
  }
  interpret->SetInput(nullptr);
  interpret->Finish();
  device->EndDrawing();
  device->SetElementToRemove(captured);
  FreeElement(device);
  interpret.reset();
  if (!strokes) return;

  // From the last stroke to the first: each taken from the end of the list
  // costs no search over the strokes before it.
  const int count = captured->GetCount();
  const int back = ProgressStep(count);
  SetProgress(0);
  SetProgressMax(captured->GetLastIndex());
  for (int i = captured->GetLastIndex(), n = 0; i >= 0; --i, ++n) {
    if (n % back == 0) {
      SetProgress(n);
      MessagePump().ProcessMessages();
      if (!output || !strokes) break;
      if (i >= captured->GetCount()) i = captured->GetLastIndex();
      if (i < 0) break;
    }
    auto* stroke = captured->GetElement(i) ? captured->GetElement(i)->As<TPolyLineElement>() : nullptr;
    if (!stroke) continue;
    auto* line = new TMavelLineElement();
    line->Druh = 1;
    line->Barva = 13;
    line->Znacka = 0;
    line->SetGeometry(stroke);
    captured->DeleteElement(i);
    output->SetNextElement(line);
  }
  if (output) layers::ExtendBox(output.get());
  if (strokes) FreeElement(captured);
}

// ---------------------------------------------------------------------------
// TExtractSymbolsFromLines

void TExtractSymbolsFromLines::DoIt() {
  TElement* in = GetInput();
  if (!in || !in->AsEntity()) return;
  if (!GetOutput()) {
    auto* layer = new TPointCollection();
    SetNextElement(layer);
    SetOutput(layer);
  }
  TEntity* output = GetOutput()->AsEntity();
  if (!output) return;
  for (TElement* e : in->AsEntity()->Children()) {
    auto* line = e ? e->As<TMavelLineElement>() : nullptr;
    if (!line || line->Symbol <= 0) continue;
    TGeometry* g = line->GetGeometry();
    if (!g) continue;
    auto* at = new TPointElement();
    at->SetMinX(line->GetX());
    at->SetMinY(line->GetY());
    at->Angle = g->Angle + std::numbers::pi / 2;
    auto* point = new TMavelPointElement();
    point->Barva = line->Barva;
    point->Znacka = line->Symbol;
    point->Druh = static_cast<int16_t>(Group);
    point->SetGeometry(at);
    output->SetNextElement(point);
  }
  layers::ExtendBox(output);
}

// ---------------------------------------------------------------------------

SULKA_DEFINE_CLASS(TGeneralizeLines, kUnit) {
  using C = TGeneralizeLines;
  b.Float<&C::Tolerance, &C::Tolerance>("Tolerance");
  b.String<&C::Comment, &C::Comment>("Comment");
}

SULKA_DEFINE_CLASS(TCopyAsSimpleLines, kUnit) {
  using C = TCopyAsSimpleLines;
  b.Object<TDevice, &C::GetDevice, &C::SetDevice>("Device").Never();
  b.String<&C::Comment, &C::Comment>("Comment");
  b.String<&C::InterpretName, &C::InterpretName>("InterpretName");
}

SULKA_DEFINE_CLASS(TExtractSymbolsFromLines, kUnit) {
  using C = TExtractSymbolsFromLines;
  b.Integer<&C::Group, &C::Group>("Group");
}

void RegisterGeneralizeModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TGeneralizeLines::StaticClass());
  RegisterElementClass(TCopyAsSimpleLines::StaticClass());
  RegisterElementClass(TExtractSymbolsFromLines::StaticClass());
}

}  // namespace sulka
