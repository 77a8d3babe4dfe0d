#include "forestmodel/tools/lhcgeometry.h"

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/selectors.h"
#include "forestmodel/tools/layerhelpers.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "platform/questions.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_LHCGeometry";
constexpr int kLhcPumpStep = 50;
constexpr const char* kLhcCrLf = "\r\n";
// Owners between a line-bounded area and its stand group are few (area,
// multi-area, group); a bound keeps a cycle of links from spinning.
constexpr int kLhcMaxClimb = 4;
// Levels of the forest model: a longer way up is a cycle of links.
constexpr int kLhcMaxLevels = 8;

Tgis_PorostniSkupina* ClimbToGroup(TElement* e, int depth) {
  if (!e || depth > kLhcMaxClimb) return nullptr;
  if (auto* g = e->As<Tgis_PorostniSkupina>()) return g;
  if (!e->Is<TAreaElement>()) return nullptr;
  for (int i = 0; i < e->GetOwnersCount(); ++i)
    if (Tgis_PorostniSkupina* g = ClimbToGroup(e->GetOwner(i), depth + 1)) return g;
  return nullptr;
}

Tgis_PorostniSkupina* GroupOfArea(TAreaElement* a) {
  if (a && a->GetIsHole()) a = a->GetHoleOwnerArea();
  return a ? ClimbToGroup(a, 0) : nullptr;
}

Tgis_ForestUnit* ParentUnit(Tgis_ForestUnit* u) {
  TElement* c = u->FindOwnerByClass(Tgis_ForestModelCollection::StaticClass());
  TElement* p = c ? c->FindOwnerByClass(Tgis_ForestUnit::StaticClass()) : nullptr;
  return p ? p->As<Tgis_ForestUnit>() : nullptr;
}

// The units of the level, in model order: a unit of exactly the class, or
// the children of a unit whose children are of it, or further down.
void CollectUnits(Tgis_ForestUnit* u, const ElementClass* cls, std::vector<Tgis_ForestUnit*>& out, int depth) {
  if (!u || depth > kLhcMaxLevels) return;
  if (&u->ClassType() == cls) {
    out.push_back(u);
    return;
  }
  auto* items = u->As<Tgis_ItemsForestUnit>();
  Tgis_ForestModelCollection* c = items ? items->GetItems() : nullptr;
  if (!c) return;
  const bool childLevel = items->ItemClass() == cls;
  for (TElement* e : c->Children()) {
    auto* child = e ? e->As<Tgis_ForestUnit>() : nullptr;
    if (!child) continue;
    if (childLevel) {
      out.push_back(child);
    } else if (auto* inner = child->As<Tgis_ItemsForestUnit>(); inner && !inner->GetNoItems()) {
      CollectUnits(child, cls, out, depth + 1);
    }
  }
}

bool SameBox(TAreaElement* a, TAreaElement* b) {
  return a->GetAbsRefX() == b->GetAbsRefX() && a->GetAbsRefY() == b->GetAbsRefY() &&
         a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight();
}

}  // namespace

Tgis_ForestUnit* ForestUnitOfClass(Tgis_ForestUnit* u, const ElementClass* unitClass) {
  for (int i = 0; u && i <= kLhcMaxLevels; ++i, u = ParentUnit(u))
    if (&u->ClassType() == unitClass) return u;
  return nullptr;
}

bool LineBoundsUnits(TPolyLineElement* line, const ElementClass* unitClass) {
  if (!line) return false;
  // The detail areas on the line with their units. An area a former run
  // built for a unit of this level sits on the same line beside the detail
  // area of its side: one shape per unit and side is counted.
  std::vector<std::pair<Tgis_ForestUnit*, TAreaElement*>> sides;
  for (int i = 0; i < line->GetOwnersCount(); ++i) {
    auto* area = line->GetOwner(i) ? line->GetOwner(i)->As<TPolyLineAreaElement>() : nullptr;
    Tgis_PorostniSkupina* group = area ? GroupOfArea(area) : nullptr;
    if (!group) continue;
    Tgis_ForestUnit* unit = ForestUnitOfClass(group, unitClass);
    bool known = false;
    for (const auto& [u, a] : sides) {
      if (u != unit) return true;
      known = known || SameBox(a, area);
    }
    if (!known) sides.emplace_back(unit, area);
  }
  return sides.size() == 1;
}

std::string ForestUnitLabel(Tgis_ForestUnit* u) {
  if (!u) return "?";
  if (u->Is<Tgis_LHC>() || u->Is<Tgis_LS>()) return u->GetName();
  Tgis_Porost* stand = u->Is<Tgis_Porost>() ? u->As<Tgis_Porost>() : u->Get_Porost();
  Tgis_Dilec* dilec = u->Is<Tgis_Dilec>() ? u->As<Tgis_Dilec>() : u->Get_Dilec();
  std::string text = IntToStr(u->Is<Tgis_Oddeleni>() ? u->As<Tgis_Oddeleni>()->GetCislo() : u->OddeleniNumber());
  if (dilec) text += dilec->GetName();
  if (stand) text += stand->GetName();
  if (u->Is<Tgis_PorostniSkupina>()) text += "/" + u->GetName();
  return text;
}

// ---------------------------------------------------------------------------
// TCreateLHCGeometry

Tgis_ForestModel* TCreateLHCGeometry::GetForestModel() const {
  TElement* e = model_.get();
  return e ? e->As<Tgis_ForestModel>() : nullptr;
}
void TCreateLHCGeometry::SetForestModel(Tgis_ForestModel* m) { model_ = m; }

void TCreateLHCGeometry::DoIt() {
  UpdatedUnits = BoundaryLines = AssignedAreas = DroppedAreas = 0;
  UnitsWithoutGeometry.clear();
  auto tell = [&](const std::string& text, MsgKind kind) { Report(Comment + kLhcCrLf + text, kind); };

  std::string missing;
  Error = layers::MissingParameter({{GetLIN_DET() != nullptr, 1, "LIN_DET"},
                                    {GetARE_Unit() != nullptr, 2, "ARE_Unit"},
                                    {GetForestModel() != nullptr, 4, "Model LHC"}},
                                   missing);
  if (Error) {
    tell(missing, MsgKind::Error);
    return;
  }
  ElementRef<Tgis_ForestModel> model(GetForestModel());
  ElementRef<TEntity> linDet(GetLIN_DET()), areUnit(GetARE_Unit()), linUnit(GetLIN_Unit());
  const bool copyLines = linUnit.get() != nullptr;
  auto alive = [&] { return model && linDet && areUnit && (!copyLines || linUnit); };
  if (model->IsEmpty()) {
    tell("Model LHC není modelem LHC nebo neobsahuje žádné objekty!", MsgKind::Error);
    return;
  }
  if (!areUnit->IsEmpty() && !DontRemoveOldGeometry &&
      !AskYesNo("Jednotky PRL už jakousi geometrii mají, ta bude zrušena a nahrazena novou. Pokračovat?"))
    return;
  const ElementClass* unitClass = UnitClassName.empty() ? nullptr : FindElementClass(UnitClassName);
  // Only a class of the forest model can be a level of it.
  if (unitClass && !unitClass->InheritsFrom(Tgis_ForestUnit::StaticClass())) unitClass = nullptr;
  if (!unitClass) {
    if (!AskYesNo("Chybí (nebo je špatně)třída Jednotky PRL[" + UnitClassName +
                  "] a bude tudíž nahrazena Porostem (Tgis_Porost). Pokračovat?"))
      return;
    unitClass = &Tgis_Porost::StaticClass();
  }

  StartProgress(Comment, 0, 0);
  ProgressEnd progressEnd(this);

  // Worked out first, on the model as it is: the units of the level, the
  // boundary lines, the areas and the unit under each of them. Pending
  // window messages run in between and may free any of them, so each is
  // held by its handle and looked up again once they have run.
  std::vector<ElementRef<Tgis_ForestUnit>> units;
  {
    std::vector<Tgis_ForestUnit*> found;
    for (TElement* e : model->Children())
      if (auto* lhc = e ? e->As<Tgis_LHC>() : nullptr) CollectUnits(lhc, unitClass, found, 0);
    units.assign(found.begin(), found.end());
  }

  ProgressText("Přenos linií z DET...");
  Owned<TRectEntity> working(new TRectEntity());
  std::vector<std::pair<ElementRef<TGeometryElement>, ElementRef<TPolyLineElement>>> boundary;
  const int count = linDet->GetCount();
  SetProgressMax(count - 1);
  SetProgress(0);
  MessagePump().ProcessMessages();
  for (int i = 0; i < count; ++i) {
    if (i % kLhcPumpStep == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
      if (!alive() || i >= linDet->GetCount()) return;
    }
    auto* f = linDet->Children()[static_cast<size_t>(i)]->As<TMavelLineElement>();
    TGeometry* g = f ? f->GetGeometry() : nullptr;
    auto* line = g ? g->As<TPolyLineElement>() : nullptr;
    if (!line || !LineBoundsUnits(line, unitClass)) continue;
    boundary.emplace_back(f, line);
    working->AddElement(f);
  }
  working->ExtendByChildren();
  BoundaryLines = static_cast<int32_t>(boundary.size());

  ProgressText("Tvorba ploch Jednotek PRL ...");
  MessagePump().ProcessMessages();
  if (!alive()) return;
  std::vector<std::pair<ElementRef<TAreaElement>, ElementRef<Tgis_ForestUnit>>> assigned;
  TElement* built = nullptr;
  {
    Owned<TAreasFromClearLines> builder(new TAreasFromClearLines());
    builder->SetInput(working.get());
    builder->DoIt();
    built = builder->GetOutput();
  }
  // Areas no unit takes go with their collection.
  OwnedUnlessFreed<TElement> areas(built);
  model->SetUpdateAll(true);
  if (built && built->AsEntity()) {
    std::unordered_set<Tgis_ForestUnit*> level;
    for (const auto& u : units)
      if (Tgis_ForestUnit* unit = u.get()) level.insert(unit);
    Owned<TForestModelSelector> selector(new TForestModelSelector());
    selector->SetFrameClass(&Tgis_PorostniSkupina::StaticClass());
    selector->SetReferenceFrameClass(unitClass);
    selector->SetForestModel(model.get());
    for (TElement* e : built->AsEntity()->Children()) {
      auto* a = e ? e->As<TPolyLineAreaElement>() : nullptr;
      if (!a || a->GetIsHole()) continue;
      Tgis_ForestUnit* unit = nullptr;
      for (const auto& [x, y] : layers::ProbePoints(a)) {
        selector->X = x;
        selector->Y = y;
        selector->DoIt();
        auto* group = selector->GetOutput() ? selector->GetOutput()->As<Tgis_PorostniSkupina>() : nullptr;
        unit = group ? ForestUnitOfClass(group, unitClass) : nullptr;
        if (unit && level.count(unit)) break;
        unit = nullptr;
      }
      if (unit) assigned.emplace_back(a, unit);
      else ++DroppedAreas;
    }
  }

  // From here on the model and the layers change.
  SetProgress(0);
  ProgressText("Rušení stávajících Jednotek PRL Plochy ...");
  if (!DontRemoveOldGeometry) areUnit->FreeAll();
  MessagePump().ProcessMessages();
  if (!alive()) return;
  ProgressText("Rušení stávajících Jednotek PRL Linie ...");
  if (!DontRemoveOldGeometry && copyLines) linUnit->FreeAll();
  MessagePump().ProcessMessages();
  if (!alive()) return;
  ProgressText("Inicializace jednotek PRL: ");
  SetProgress(0);
  MessagePump().ProcessMessages();
  if (!alive()) return;
  // From here to the end no window messages run.
  std::vector<Tgis_ForestUnit*> present;
  for (const auto& ref : units)
    if (Tgis_ForestUnit* u = ref.get()) present.push_back(u);
  for (Tgis_ForestUnit* u : present) {
    if (!DontRemoveOldGeometry) u->SetGeometry(nullptr);
    u->Barva = UnitColor;
    u->Znacka = 1;
    if (!DontRemoveOldGeometry || areUnit->IndexOf(u) < 0) layers::Append(areUnit.get(), u);
  }
  layers::ExtendBox(areUnit.get());

  SetProgress(0);
  SetProgressMax(0);
  ProgressText("kopie linií...");
  if (copyLines) {
    for (const auto& [f, line] : boundary)
      if (f && line) layers::Append(linUnit.get(), layers::CopyLineFeature(f.get(), line.get()));
    layers::ExtendBox(linUnit.get());
  }
  std::unordered_set<Tgis_ForestUnit*> updated;
  for (const auto& [area, ref] : assigned) {
    TAreaElement* a = area.get();
    Tgis_ForestUnit* unit = ref.get();
    if (!a || !unit) continue;  // an area no unit takes goes with its collection
    unit->SetNextGeometry(a);
    updated.insert(unit);
    ++AssignedAreas;
  }
  UpdatedUnits = static_cast<int32_t>(updated.size());
  model->SetUpdateAll(true);

  std::vector<std::string> bare;
  for (Tgis_ForestUnit* u : present)
    if (u->GetNoGeometry()) bare.push_back(ForestUnitLabel(u));
  for (const std::string& b : bare) UnitsWithoutGeometry += b + "\n";

  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
  if (WithoutFinishPrompt) return;
  std::string text = bare.empty() ? "Operace se podařila (patrně)..."
                                  : "Operace skončila, ale některé jednotky PRL nemají geometrii.";
  text += std::string(kLhcCrLf) + "jednotek PRL s novou geometrií: " + IntToStr(UpdatedUnits) + " z " +
          IntToStr(static_cast<int64_t>(present.size()));
  text += std::string(kLhcCrLf) + "hraničních linií: " + IntToStr(BoundaryLines);
  if (DroppedAreas > 0)
    text += std::string(kLhcCrLf) + "ploch mimo porostní skupiny, vynechány: " + IntToStr(DroppedAreas);
  if (!bare.empty())
    text += std::string(kLhcCrLf) + "jednotek PRL bez geometrie: " + IntToStr(static_cast<int64_t>(bare.size())) +
            layers::Listed(bare);
  Report(text, bare.empty() ? MsgKind::Information : MsgKind::Warning);
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TCreateLHCGeometry, kUnit) {
  using C = TCreateLHCGeometry;
  b.Object<Tgis_ForestModel, &C::GetForestModel, &C::SetForestModel>("ForestModel").Never();
  b.Object<TEntity, &C::GetLIN_DET, &C::SetLIN_DET>("LIN_DET").Never();
  b.Object<TEntity, &C::GetLIN_Unit, &C::SetLIN_Unit>("LIN_Unit").Never();
  b.Object<TEntity, &C::GetARE_Unit, &C::SetARE_Unit>("ARE_Unit").Never();
  b.String<&C::UnitClassName, &C::UnitClassName>("UnitClassName");
  b.Integer<&C::UnitColor, &C::UnitColor>("UnitColor");
  b.String<&C::Comment, &C::Comment>("Comment");
  b.Boolean<&C::DontRemoveOldGeometry, &C::DontRemoveOldGeometry>("DontRemoveOldGeometry");
  b.Boolean<&C::WithoutFinishPrompt, &C::WithoutFinishPrompt>("WithoutFinishPrompt");
  b.Boolean<&C::FreeEmptyUnit, &C::FreeEmptyUnit>("FreeEmptyUnit");
  b.Integer<&C::UpdatedUnits, &C::UpdatedUnits>("UpdatedUnits").Never();
  b.Integer<&C::BoundaryLines, &C::BoundaryLines>("BoundaryLines").Never();
  b.Integer<&C::AssignedAreas, &C::AssignedAreas>("AssignedAreas").Never();
  b.Integer<&C::DroppedAreas, &C::DroppedAreas>("DroppedAreas").Never();
  b.String<&C::UnitsWithoutGeometry, &C::UnitsWithoutGeometry>("UnitsWithoutGeometry").Never();
}

void RegisterLHCGeometryModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCreateLHCGeometry::StaticClass());
}

}  // namespace sulka
