#include "forestmodel/tools/layerhelpers.h"

#include <algorithm>

#include "core/base/numtext.h"
#include "exchange/block/blockelements.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"

namespace sulka::layers {

int32_t MissingParameter(std::initializer_list<Required> params, std::string& message) {
  int32_t error = 0;
  for (const Required& r : params)
    if (!r.present) {
      error = r.error;
      message = std::string("Povinný parametr ") + r.name + " chybí";
    }
  return error;
}

void Append(TEntity* layer, TElement* e) {
  if (auto* r = layer->As<TRectEntity>()) r->AddElement(e);
  else layer->SetNextElement(e);
}

void ExtendBox(TEntity* e) {
  if (auto* r = e ? e->As<TRectEntity>() : nullptr) r->ExtendByChildren();
}

std::string Listed(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size() && i < kListedLines; ++i) out += "\r\n  " + lines[i];
  if (lines.size() > kListedLines) out += "\r\n  ... a další " + IntToStr(lines.size() - kListedLines);
  return out;
}

TGeometryElement* CopyLineFeature(TGeometryElement* source, TPolyLineElement* line) {
  auto* copy = new TMavelLineElement();
  if (auto* m = source->As<TMaveLElement>()) {
    copy->Cislo = m->Cislo;
    copy->Druh = m->Druh;
    copy->Barva = m->Barva;
    copy->Znacka = m->Znacka;
    copy->Presnost = m->Presnost;
    copy->Symbol = m->Symbol;
  }
  auto* l = new TPolyLineElement();
  std::vector<TPointRec> points;
  line->GetPoints(points);
  for (const TPointRec& p : points) l->AddXY(p.X, p.Y);
  l->RecalculateBoundsFromCoords();
  copy->SetGeometry(l);
  return copy;
}

std::vector<std::pair<double, double>> ProbePoints(TAreaElement* a) {
  std::vector<std::pair<double, double>> out{{a->GetAbsRefX(), a->GetAbsRefY()}};
  const double d = std::max(0.01, 0.001 * std::max(a->GetWidth(), a->GetHeight()));
  const double offsets[][2] = {{d, 0.618 * d}, {-d, -0.618 * d}, {0.618 * d, -d}, {-0.618 * d, d}};
  for (const auto& o : offsets) {
    const double x = a->GetAbsRefX() + o[0], y = a->GetAbsRefY() + o[1];
    if (a->IsPointInside(x, y)) out.emplace_back(x, y);
  }
  return out;
}

ProblemLists FreshProblemLists(TTool* tool, const std::string& container, const std::string& missing,
                               const std::string& multiple) {
  if (TElement* old = tool->FindElementByName(container)) tool->FreeElement(old);
  auto* result = new TOwnerEntity();
  result->SetName(container);
  tool->SetNextElement(result);
  tool->SetOutput(result);
  ProblemLists lists{new TRectEntity(), new TRectEntity()};
  lists.missing->SetName(missing);
  result->SetNextElement(lists.missing);
  lists.multiple->SetName(multiple);
  result->SetNextElement(lists.multiple);
  return lists;
}

}  // namespace sulka::layers
