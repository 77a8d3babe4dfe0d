/*
 * Builds small maps in memory for the builder tests and turns what a run left into values they can
 * compare. Each feature gets a geometry and a property bag, and Layers puts the feature
 * collections under named entities. On the result side, the main tool records messages as they are
 * delivered, while AllReports and Parts sum up reports and geometry.
 */
#include "builder_fixture.h"

#include "core/elements/classbuilder.h"
#include "core/elements/messagecodes.h"

namespace sulka::testing {

SULKA_DEFINE_CLASS(TProgressSeen, "T_TestBuilders") {}

void TProgressSeen::HandleMessage(TFenraMessage*& msg, bool& handled) {
  if (auto* p = msg->As<TProgressMessage>()) {
    if (p->Message == MessageCode::ProgressStart) started.push_back(p->ProcessName);
    if (p->Message == MessageCode::ProgressPosition) positions.push_back(p->Progress);
    if (p->Message == MessageCode::ProgressMaximum) maxima.push_back(p->MaxProgress);
  }
  // Tested on the message itself, outside the cast above, so an end code counts whatever class
  // carries it.
  if (msg->Message == MessageCode::ProgressEnd) ++ended;
  if (auto* t = msg->As<TFenraTextMessage>(); t && t->Message == CodeOf(MessageCode::ProtocolText))
    protocol.push_back(t->Text);
  // Set for every message, including those that matched nothing above.
  handled = true;
}

// Four corners, clockwise with y upwards; the first is not repeated at the end.
TAreaElement* SquareRing(double x, double y, double side) {
  auto* a = new TAreaElement();
  a->AddXY(x, y);
  a->AddXY(x, y + side);
  a->AddXY(x + side, y + side);
  a->AddXY(x + side, y);
  a->RecalculateBoundsFromCoords();
  return a;
}

// With side 30 at (0, 0) the hole runs from (10, 10) to (20, 20).
TAreaElement* SquareWithHole(double x, double y, double side) {
  TAreaElement* a = SquareRing(x, y, side);
  TAreaElement* hole = SquareRing(x + side / 3, y + side / 3, side / 3);
  hole->SetIsHole(true);
  a->AddHole(hole);
  return a;
}

namespace {
void FillBag(TPropertyGeometryElement* f, const Attributes& attributes) {
  auto* bag = new TDynamicProperties();
  for (const auto& [name, value] : attributes) bag->SetPropertyText(name, value);
  f->SetProperties(bag);
}
}  // namespace

TMavelAreaElement* AreaFeature(int group, TAreaElement* geometry, const Attributes& attributes, int number) {
  auto* f = new TMavelAreaElement();
  f->SetGroup(group);
  f->Cislo = number;
  f->SetGeometry(geometry);
  FillBag(f, attributes);
  return f;
}

TMavelPointElement* PointFeature(int group, double x, double y, const Attributes& attributes, int number) {
  auto* f = new TMavelPointElement();
  f->SetGroup(group);
  f->Cislo = number;
  auto* p = new TPointElement();
  p->SetMinX(x);
  p->SetMinY(y);
  f->SetGeometry(p);
  FillBag(f, attributes);
  return f;
}

TMavelLineElement* LineFeature(const std::vector<std::pair<double, double>>& points, const Attributes& attributes) {
  auto* f = new TMavelLineElement();
  auto* l = new TPolyLineElement();
  for (const auto& [x, y] : points) l->AddXY(x, y);
  l->RecalculateBoundsFromCoords();
  f->SetGeometry(l);
  FillBag(f, attributes);
  return f;
}

std::string AllReports(const ReportScope& scope) {
  std::string all;
  for (const ReportItem& r : scope.Reports()) all += r.text + "\n";
  return all;
}

// A null unit or one without geometry gives 0, and a single area gives 1 even when it has a hole.
int Parts(const TGeometryElement* unit) {
  TGeometry* g = unit ? unit->GetGeometry() : nullptr;
  if (!g) return 0;
  return g->Is<TMultiAreaElement>() ? g->GetCount() : 1;
}

TRectEntity* Layers(std::initializer_list<std::pair<const char*, TGeometryElementCollection*>> layers) {
  auto* model = new TRectEntity();
  for (const auto& [name, collection] : layers) {
    auto* layer = new TRectEntity();
    layer->SetName(name);
    layer->SetNextElement(collection);
    model->SetNextElement(layer);
  }
  return model;
}

}  // namespace sulka::testing
