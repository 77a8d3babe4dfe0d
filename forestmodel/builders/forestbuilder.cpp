/*
 * Turns the features of a source layer into units of a forest model: a feature's properties give
 * the keys of its levels, the unit is found or created from the top level down, and the geometry
 * is attached to it. TransferToModel picks one of two paths: AreaMode takes finished areas,
 * LinesAndPointsMode builds areas from lines and lets a point inside each one supply the keys.
 * Both call UnitFor, Attach, ApplyForestItems and LinkToParcels in that order, because UnitFor
 * leaves the model's current units for Attach, and ApplyForestItems leaves texts in fields for
 * LinkToParcels. Error stays 1 unless a path reaches its end.
 */
#include "forestmodel/builders/forestbuilder.h"

#include <cmath>
#include <vector>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "forestmodel/selectors.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_CreateForestModel";

// What the run's log says, one line each.
constexpr const char* kBuilderOtherGroup = "prvky jiného druhu, než je nastaven pro porostní skupiny a porosty, ponechány stranou";
constexpr const char* kBuilderNoGeometry = "prvky bez geometrie nepřevzala žádná jednotka";
constexpr const char* kBuilderNoUnit = "pro prvky nešlo najít ani založit jednotku";
constexpr const char* kPointOutside = "popisné body mimo všechny plochy nepřevzala žádná jednotka";
constexpr const char* kPointTwice = "popisné body v ploše, kterou už pojmenoval dřívější bod, nepřevzala žádná jednotka";
constexpr const char* kNoGroupName = "porostní skupina bez jména (atribut SkupinaPropertyName je prázdný)";
constexpr const char* kAreaUnnamed = "plochy z linií bez popisného bodu nepřevzala žádná jednotka";

bool IsAsciiLetterChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Edges are compared exactly, without tolerance, so a box shifted by 0.001 counts as another box.
bool SameBox(const TRectEntity* a, const TRectEntity* b) {
  return a->GetMinX() == b->GetMinX() && a->GetMinY() == b->GetMinY() && a->GetMaxX() == b->GetMaxX() &&
         a->GetMaxY() == b->GetMaxY();
}

// The same shape: one class, one box and, for lines and rings, the same
// vertices (and, for areas, the same holes by their area).
bool SameShape(const TGeometry* a, const TGeometry* b) {
  if (a == b) return true;
  // The cheap tests come first, so vertices are copied only for likely matches. The class must be
  // identical: an area and an object of a class derived from it are never the same shape.
  if (!a || !b || &a->ClassType() != &b->ClassType() || !SameBox(a, b)) return false;
  auto* pa = a->As<TPolyElement>();
  auto* pb = b->As<TPolyElement>();
  // A shape that is not a TPolyElement gives nil on both sides, and nil equals nil: for those,
  // class and box alone decide.
  if (!pa || !pb) return pa == pb;
  if (pa->GetCoordsCount() != pb->GetCoordsCount()) return false;
  std::vector<TPointRec> va, vb;
  pa->GetPoints(va);
  pb->GetPoints(vb);
  if (va.size() != vb.size()) return false;
  // Vertices are compared pairwise from the first one, so the ring A, B, C differs from the same
  // ring stored as B, C, A.
  for (size_t i = 0; i < va.size(); ++i)
    if (va[i].X != vb[i].X || va[i].Y != vb[i].Y) return false;
  auto* aa = a->As<TAreaElement>();
  auto* ab = b->As<TAreaElement>();
  if (aa && ab) {
    const double x = aa->GetArea(), y = ab->GetArea();
    // NaN never equals itself, so two areas that both have no computable size need the second test
    // to count as equal.
    if (!(x == y) && !(std::isnan(x) && std::isnan(y))) return false;
  }
  return true;
}

}  // namespace

// Fills gaps so that every feature can be placed. Keys ls 0, porost "" and dilec "" become 1, "a"
// and "A"; with labelPoint, porost "B1" and dilec "3" become "b1" and "B1". The lhc and oddeleni
// numbers stay as read, 0 included.
void NormaliseForestKeys(ForestKeys& keys, bool labelPoint) {
  if (keys.ls < 1) keys.ls = 1;
  if (keys.porost.empty()) keys.porost = "a";
  // Must follow the default for porost, or an empty dilec would be derived from an empty text. A
  // dilec that starts with a digit or any other character outside A to Z and a to z is replaced
  // too.
  if (keys.dilec.empty() || !IsAsciiLetterChar(keys.dilec[0])) keys.dilec = UpperCase(keys.porost);
  if (labelPoint) keys.porost = LowerCase(keys.porost);
}

// Guards against adding a geometry twice when a run is repeated: true when the feature's geometry
// has the given shape, or when it is a multi geometry with such a part. A nil argument or a
// feature without geometry gives false.
bool HoldsGeometryPart(const TGeometryElement* feature, const TGeometry* geometry) {
  if (!feature || !geometry) return false;
  const TGeometry* present = feature->GetGeometry();
  if (!present) return false;
  if (SameShape(present, geometry)) return true;
  // Children count as parts only when the present geometry is of the feature's multi class; the
  // children of a plain geometry are not searched.
  const ElementClass* multi = feature->GetMultiElement() ? feature->GetMultiGeometryClass() : nullptr;
  if (!multi || !present->InheritsFrom(*multi)) return false;
  for (TElement* c : present->Children())
    if (auto* part = c ? c->As<TGeometry>() : nullptr; part && SameShape(part, geometry)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// TCreateForestModel

SULKA_DEFINE_CLASS(TCreateForestModel, kUnit) {
  using C = TCreateForestModel;
  b.Object<Tgis_ForestModel, &C::GetForestModel, &C::SetForestModel>("ForestModel").Never();
  b.Object<Tgis_ParcelModel, &C::GetParcelModel, &C::SetParcelModel>("ParcelModel").Never();
  b.Integer<&C::SkupinaGroup, &C::SkupinaGroup>("SkupinaGroup");
  b.Integer<&C::PorostGroup, &C::PorostGroup>("PorostGroup");
  // These fields hold the names of source properties, not key values. An empty name reads as 0 or
  // empty text, which NormaliseForestKeys may then fill: with LSPropertyName empty, every feature
  // lands in LS 1.
  b.String<&C::LHCPropertyName, &C::LHCPropertyName>("LHCPropertyName");
  b.String<&C::LSPropertyName, &C::LSPropertyName>("LSPropertyName");
  b.String<&C::OddeleniPropertyName, &C::OddeleniPropertyName>("OddeleniPropertyName");
  b.String<&C::DilecPropertyName, &C::DilecPropertyName>("DilecPropertyName");
  b.String<&C::PorostPropertyName, &C::PorostPropertyName>("PorostPropertyName");
  b.String<&C::SkupinaPropertyName, &C::SkupinaPropertyName>("SkupinaPropertyName");
  b.String<&C::KatastrPropertyName, &C::KatastrPropertyName>("KatastrPropertyName");
  b.String<&C::SkupinaParcelPropertyName, &C::SkupinaParcelPropertyName>("SkupinaParcelPropertyName");
  b.Boolean<&C::CreateByLinesAndPoints, &C::CreateByLinesAndPoints>("CreateByLinesAndPoints");
  b.Boolean<&C::UseAttributes, &C::UseAttributes>("UseAttributes");
  b.Boolean<&C::SKPByComment, &C::SKPByComment>("SKPByComment");
}

Tgis_ForestModel* TCreateForestModel::GetForestModel() const { return forest_.get(); }

Tgis_ParcelModel* TCreateForestModel::GetParcelModel() const { return parcelModel_.get(); }
void TCreateForestModel::SetParcelModel(Tgis_ParcelModel* model) { parcelModel_ = model; }

// The forest model is the tool's output, so both setters must go through SetOutput to keep forest_
// and the base's output in step.
void TCreateForestModel::SetForestModel(Tgis_ForestModel* model) { SetOutput(model); }

// An output of another class is still passed to the base but leaves forest_ nil, and
// TransferToModel then stops with a warning.
void TCreateForestModel::SetOutput(TElement* e) {
  TCreateModelFromLayer::SetOutput(e);
  forest_ = e ? e->As<Tgis_ForestModel>() : nullptr;
}

// Made on first use and added to this element; later calls return the same selector for as long as
// selector_ still holds it.
TForestModelSelector* TCreateForestModel::GetSelector() {
  if (TForestModelSelector* s = selector_.get()) return s;
  auto* s = new TForestModelSelector();
  SetNextElement(s);
  selector_ = s;
  return s;
}

// An unset property name gives empty text without asking the feature; spaces around a value are
// dropped so that they cannot create a second unit.
std::string TCreateForestModel::ReadName(TElement* feature, const std::string& name) const {
  return name.empty() ? std::string() : TrimSpaces(feature->GetPropertyText(name));
}

// Returns 0 for an unset name, an empty value and a value that is no number, but logs only the
// last: "" gives 0 silently, "12a" gives 0 with a log line that quotes the text.
int32_t TCreateForestModel::ReadNumber(TElement* feature, const std::string& name, const char* what) {
  if (name.empty()) return 0;
  const std::string text = TrimSpaces(feature->GetPropertyText(name));
  int32_t value = 0;
  if (text.empty() || TryStrToIntVal(text, value)) return value;
  Log().Add(std::string("klíč ") + what + " (" + name + ") není číslo, čte se jako 0",
            FeatureLabel(feature) + " \"" + text + "\"");
  return 0;
}

ForestKeys TCreateForestModel::ReadKeys(TElement* feature, bool labelPoint) {
  ForestKeys k;
  k.lhc = ReadNumber(feature, LHCPropertyName, "LHC");
  k.ls = ReadNumber(feature, LSPropertyName, "LS");
  k.oddeleni = ReadNumber(feature, OddeleniPropertyName, "oddělení");
  k.dilec = ReadName(feature, DilecPropertyName);
  k.porost = ReadName(feature, PorostPropertyName);
  NormaliseForestKeys(k, labelPoint);
  return k;
}

// Finds or creates the unit a feature belongs to and leaves the units above it current in the
// model, which Attach relies on. Returns nil, with a log line, for a feature of another group or
// when a level cannot be made. If both group numbers are equal, the feature is taken as a skupina.
Tgis_ForestUnit* TCreateForestModel::UnitFor(TGeometryElement* feature, bool labelPoint) {
  const int32_t group = feature->GetGroup();
  const bool isSkupina = group == SkupinaGroup;
  if (!isSkupina && group != PorostGroup) {
    // Layers hold every kind of area; the others are for other builders,
    // so the protocol notes them and the user is not asked to look.
    Log().Add(kBuilderOtherGroup, FeatureLabel(feature), true);
    return nullptr;
  }
  Tgis_ForestModel* model = GetForestModel();
  const ForestKeys k = ReadKeys(feature, labelPoint);
  // Each find answers the current unit at once when the key is the same,
  // else looks in its parent's index: no level is scanned.
  Tgis_ForestUnit* unit = nullptr;
  // The order is fixed: each call searches under the unit the previous one made current, so a
  // level cannot be looked up before its parent. The chain stops at the first level that fails.
  if (model->FindOrCreateLHC(k.lhc) && model->FindOrCreateLS(k.ls) && model->FindOrCreateOddeleni(k.oddeleni) &&
      model->FindOrCreateDilec(k.dilec)) {
    Tgis_Porost* stand = model->FindOrCreatePorost(k.porost);
    if (stand && isSkupina) {
      const std::string name = ReadName(feature, SkupinaPropertyName);
      // Nothing stands in for a missing name: the group is made without one.
      if (name.empty()) Log().Add(kNoGroupName, FeatureLabel(feature));
      unit = model->FindOrCreateSkupina(name);
    } else {
      // Also reached when a skupina feature got no stand; the unit then stays nil and is logged
      // below.
      unit = stand;
    }
  }
  if (!unit) Log().Add(kBuilderNoUnit, FeatureLabel(feature));
  return unit;
}

// Adds the geometry to the unit and widens the boxes of all levels above. Call it right after
// UnitFor for the same feature, since the levels are taken from the model's current units. Returns
// false, with no box touched, when the unit already holds the shape.
bool TCreateForestModel::Attach(Tgis_ForestUnit* unit, TGeometry* geometry) {
  if (!unit || !geometry || HoldsGeometryPart(unit, geometry)) return false;
  unit->SetNextGeometry(geometry);
  Tgis_ForestModel* model = GetForestModel();
  // The unit's box is looked up through its geometry once, not once for
  // every level above (this runs once per feature).
  const TRectangle* box = unit->GetRectangle();
  // A stand lies above the unit only when the unit is a skupina; when the unit is itself the
  // stand, that first entry is nil and is skipped.
  TRectEntity* const above[] = {unit->Is<Tgis_PorostniSkupina>() ? model->GetActualPorost() : nullptr,
                                model->GetActualDilec(),
                                model->GetActualOddeleni(),
                                model->GetActualLS(),
                                model->GetActualLHC(),
                                model};
  for (TRectEntity* e : above)
    if (e) e->GetRectangle()->ExtendByRectangle(box);
  return true;
}

// Carries out the transfer items for one feature. Callers must first check GetNoTransferModel,
// because the model is used without a nil test. The area may be nil: the fixed-area texts are then
// only kept in the fields, from which LinkToParcels passes them on.
void TCreateForestModel::ApplyForestItems(TElement* source, Tgis_ForestUnit* unit, TAreaElement* area) {
  TStringListElement* model = GetTransferModel();
  for (int i = 0; i < model->GetCount(); ++i) {
    const std::string name = ItemName(model, i);
    const std::string value = model->GetValue(i);
    // An item without a name or a value says nothing to do.
    if (name.empty() || value.empty()) continue;
    // For an item named DYNAMIC the value names both source and target property, so DYNAMIC with
    // the value X copies X to X. It is tested first, so the special values below have no meaning
    // in such an item.
    if (SameTextAscii(name, "DYNAMIC")) {
      WriteTransferred(unit, value, source->GetPropertyText(value), FeatureLabel(source));
    } else if (SameTextAscii(value, "FIXEDAREA")) {
      fixedArea_ = source->GetPropertyText(name);
      if (area) area->SetPropertyText("FixedArea", fixedArea_);
    } else if (SameTextAscii(value, "FIXEDAREAINDEX")) {
      fixedAreaIndex_ = source->GetPropertyText(name);
      if (area) area->SetPropertyText("FixedAreaIndex", fixedAreaIndex_);
    } else if (SameTextAscii(value, "KATPAR_KOD")) {
      parcelCode_ = source->GetPropertyText(name);
    } else {
      WriteTransferred(unit, value, source->GetPropertyText(name), FeatureLabel(source));
    }
  }
}

// Several features can end in the same unit, so a unit may arrive here repeatedly; the ownership
// test keeps it in the layer once.
void TCreateForestModel::AddToAreasLayer(Tgis_ForestUnit* unit) {
  TEntity* layer = GetAreasLayer();
  // The unit's owners are few; the layer's children may be many.
  if (!layer || unit->IsOwnedBy(layer)) return;
  AddToTarget(layer, unit);
}

void TCreateForestModel::SetParcelLink(Tgis_ForestUnit* unit, Tgis_SkupinaParcel* group) {
  // Through the published reference, by handle and checked against the
  // property's class, as a script would set it.
  const PropInfo* p = unit->ClassType().FindProp("SkupinaParcel");
  // The class stays nil when the property is missing, is not an object reference or cannot be
  // written; each case ends in the log line below instead of a failed write.
  const ElementClass* cls = p && p->Kind == tkClass && p->CanWrite() ? p->PropClass() : nullptr;
  TElement* target = ElementByHandle(HandleOf(group));
  if (!cls || !target || !target->InheritsFrom(*cls)) {
    Log().Add("jednotku nelze propojit se skupinou parcel", FeatureLabel(unit));
    return;
  }
  // An unchanged link is left alone, so a repeated run does not trigger the property's setter
  // again.
  if (GetObjectPropByName(unit, "SkupinaParcel") == target) return;
  SetObjectPropByName(unit, "SkupinaParcel", target);
}

// Connects the unit with the parcel group that the feature's two numbers name, creating the group
// if needed. The link is set in either case; giveValues decides only whether the group also
// receives the texts and the geometry.
void TCreateForestModel::LinkToParcels(TElement* source, Tgis_ForestUnit* unit, TGeometry* geometry,
                                       bool giveValues) {
  Tgis_ParcelModel* parcels = GetParcelModel();
  if (!parcels || KatastrPropertyName.empty() || SkupinaParcelPropertyName.empty()) return;
  const int32_t katastr = ReadNumber(source, KatastrPropertyName, "katastru");
  const int32_t skupina = ReadNumber(source, SkupinaParcelPropertyName, "skupiny parcel");
  // ReadNumber gives 0 for missing or unreadable text, so a feature without both numbers gets no
  // link and creates nothing in the parcel model.
  if (katastr < 1 || skupina < 1) return;
  // Comes first because the parcel group is looked up by its own number alone, within the
  // cadastral area this call has just made current.
  if (!parcels->FindOrCreateKatastr(katastr)) return;
  Tgis_SkupinaParcel* group = parcels->FindOrCreateSkupinaParcel(skupina);
  if (!group) return;
  // The values go with the geometry: a group that holds the geometry
  // already has them from an earlier run.
  if (giveValues && geometry && !HoldsGeometryPart(group, geometry)) {
    // These texts belong to the feature last handled by ApplyForestItems, so that call must come
    // before this one for the same feature; "0" means no item supplied a value.
    group->SetPropertyText("AddVymera", fixedArea_);
    group->SetPropertyText("KVAL_P", fixedAreaIndex_);
    group->SetPropertyText("KATPAR_KOD", parcelCode_);
    group->SetNextGeometry(geometry);
  }
  SetParcelLink(unit, group);
}

void TCreateForestModel::TransferToModel() {
  LogFlush flush{this};
  // Set to failure up front: every early return, here or in the two modes, leaves it at 1, and
  // only a mode that reaches its end sets 0.
  Error = 1;
  if (!HasFeatures()) return;
  if (!GetForestModel()) {
    Report(Comment + ": Není nastaven lesní model", MsgKind::Warning);
    return;
  }
  if (CreateByLinesAndPoints)
    LinesAndPointsMode();
  else
    AreaMode();
}

// First hands the lines to the lines layer, then gives each area feature to its unit. Without a
// line collection it returns at once, before any area is read.
void TCreateForestModel::AreaMode() {
  TGeometryElementCollection* lines = LayerCollection("LIN", TPolyLineCollection::StaticClass());
  if (!lines) return;
  if (TEntity* target = GetLinesLayer()) {
    TStringListElement* lineModel = GetNoLineTransferModel() ? nullptr : GetLineTransferModel();
    if (!lineModel) {
      // When the target is the source collection itself there is nothing to move, and adding to
      // the list while walking it would disturb the loop.
      if (target != lines) {
        for (TElement* e : lines->Children()) target->SetNextElement(e);
        if (auto* rect = target->As<TRectEntity>()) rect->RecalculateBounds();
      }
    } else {
      TransferLines(lines, target, lineModel);
    }
  } else {
    Tell(": Není nastavena entita pro linie");
  }
  SetProgress(0);
  MessagePump().ProcessMessages();

  ElementRef<TGeometryElementCollection> areasRef(LayerCollection("ARE", TAreaCollection::StaticClass()));
  if (!areasRef) return;
  // Whether the parcel model is empty is settled once, before the loop. LinkToParcels creates
  // cadastral areas as it goes, so asking again for each feature would stop the transfer of values
  // after the first link.
  Tgis_ParcelModel* parcels = GetParcelModel();
  // Only a parcel model without cadastral areas takes values and geometry
  // from the forest map.
  const bool emptyParcelModel = parcels && !parcels->FindElementByClass<Tgis_Katastr>();
  const bool transfer = !GetNoTransferModel();
  ElementRef<Tgis_ForestModel> modelRef(GetForestModel());
  // The count is taken once. Features added while messages run are not visited, and the test
  // against the current count inside the loop ends it if the collection has shrunk.
  const int count = areasRef->GetCount();
  LoopMaximum(count);
  for (int i = 0; i < count; ++i) {
    if (i % kProgressStep == 0) {
      Step(i);
      // Window messages ran: what the loop works on may be gone.
      if (!areasRef || !modelRef || forest_.get() != modelRef.get()) return;
    }
    TGeometryElementCollection* areas = areasRef.get();
    if (i >= areas->GetCount()) break;
    auto* feature = areas->Children()[static_cast<size_t>(i)]->As<TGeometryElement>();
    if (!feature) continue;
    TGeometry* geometry = feature->GetGeometry();
    if (!geometry) {
      Log().Add(kBuilderNoGeometry, FeatureLabel(feature));
      continue;
    }
    Tgis_ForestUnit* unit = UnitFor(feature, false);
    if (!unit) continue;
    Attach(unit, geometry);
    // Without a transfer model a feature still gives its geometry to the unit, but the unit goes
    // neither into the areas layer nor to the parcels.
    if (!transfer) continue;
    // Reset for each feature, or one without these items would pass the previous feature's values
    // to its parcel group.
    fixedArea_ = fixedAreaIndex_ = parcelCode_ = "0";
    ApplyForestItems(feature, unit, geometry->As<TAreaElement>());
    AddToAreasLayer(unit);
    LinkToParcels(feature, unit, geometry, emptyParcelModel);
  }
  // Requested once after the last feature instead of for every change.
  if (Tgis_ForestModel* model = modelRef.get()) model->SetUpdateAll(true);
  Error = 0;
}

void TCreateForestModel::TransferLines(TGeometryElementCollection* lines, TEntity* target, TStringListElement* model) {
  const int count = lines->GetCount();
  LoopMaximum(count);
  ElementRef<TGeometryElementCollection> linesRef(lines);
  ElementRef<TEntity> targetRef(target);
  for (int i = 0; i < count; ++i) {
    if (i % kProgressStep == 0) {
      Step(i);
      // The messages run by Step may have removed either object, so both are checked here and
      // their pointers fetched again below.
      if (!linesRef || !targetRef) return;
    }
    lines = linesRef.get();
    target = targetRef.get();
    if (i >= lines->GetCount()) break;
    TElement* line = lines->Children()[static_cast<size_t>(i)];
    if (!line) continue;
    // Every item is a plain renaming on the line itself here.
    for (int j = 0; j < model->GetCount(); ++j) {
      const std::string name = ItemName(model, j);
      const std::string value = model->GetValue(j);
      // The line is both source and target, so the order of items matters: with A to B followed by
      // B to C, C receives the value that A held, provided the first write took effect.
      if (!name.empty() && !value.empty()) WriteTransferred(line, value, line->GetPropertyText(name));
    }
    if (target != lines && !line->IsOwnedBy(target)) AddToTarget(target, line);
  }
}

// Builds areas from the lines, indexes them in a tree and looks up the area under each point. The
// point supplies the keys and values, the area supplies the geometry.
void TCreateForestModel::LinesAndPointsMode() {
  TEntity* linesLayer = GetLinesLayer();
  // Only a message: the run goes on, and every point then finds no built area to name. A missing
  // point collection, by contrast, ends the run.
  if (!linesLayer || linesLayer->IsEmpty()) Tell(": Vrstva linií chybí nebo je prázdná!");
  SetProgress(0);
  MessagePump().ProcessMessages();
  ElementRef<TGeometryElementCollection> pointsRef(LayerCollection("PNT", TPointCollection::StaticClass()));
  if (!pointsRef) return;

  // The working pieces live with the tool; a new run makes them anew.
  FreeWorkPieces();
  // Holds the areas that a point has already claimed. Belonging to this collection is the mark
  // tested for later points and in the closing report.
  auto* solved = new TAreaCollection();
  solved->SetName("SolvedA");
  SetNextElement(solved);
  solved_ = solved;
  TRectEntityQTree* tree = nullptr;
  linesLayer = GetLinesLayer();
  if (linesLayer && !linesLayer->IsEmpty()) {
    Owned<TCreateAreasFromLinesTool> builder(new TCreateAreasFromLinesTool());
    builder->SetInput(linesLayer);
    builder->DoIt();
    if (TEntity* areas = builder->GetOutput() ? builder->GetOutput()->AsEntity() : nullptr) {
      // The areas are still needed after the builder goes at the end of this block, so they are
      // attached to this element and remembered for FreeWorkPieces.
      SetNextElement(areas);
      builtAreas_ = areas;
      Owned<TAddEntityToQTree> add(new TAddEntityToQTree());
      add->SetInput(areas);
      add->DoIt();
      tree = add->GetOutput() ? add->GetOutput()->As<TRectEntityQTree>() : nullptr;
      if (tree) {
        SetNextElement(tree);
        tree_ = tree;
      } else if (add->GetOutput()) {
        // An output that is not the expected tree is attached to nothing, so it has to be freed
        // here.
        add->GetOutput()->Free();
      }
    }
  }
  auto* finder = new TFindRectEntityInQTreeByXY();
  finder->Tolerance = 0;
  finder->SetInput(tree);
  SetNextElement(finder);
  finder_ = finder;

  const bool transfer = !GetNoTransferModel();
  ElementRef<Tgis_ForestModel> modelRef(GetForestModel());
  const int count = pointsRef->GetCount();
  LoopMaximum(count);
  for (int i = 0; i < count; ++i) {
    if (i % kProgressStep == 0) {
      Step(i);
      // The loop uses solved and finder as plain pointers, so their references are tested too
      // after messages have run.
      if (!pointsRef || !modelRef || forest_.get() != modelRef.get() || !solved_ || !finder_) return;
    }
    TGeometryElementCollection* points = pointsRef.get();
    if (i >= points->GetCount()) break;
    auto* point = points->Children()[static_cast<size_t>(i)]->As<TGeometryElement>();
    if (!point) continue;
    // Taken from the reference each time, because the tree may have gone while messages ran.
    finder->SetInput(tree_.get());
    finder->X = point->GetAbsRefX();
    finder->Y = point->GetAbsRefY();
    finder->DoIt();
    auto* area = finder->GetOutput() ? finder->GetOutput()->As<TAreaElement>() : nullptr;
    if (!area) {
      Log().Add(kPointOutside, FeatureLabel(point));
      continue;
    }
    // Owners are few: asking the area is cheaper than searching the list.
    if (area->IsOwnedBy(solved)) {
      Log().Add(kPointTwice, FeatureLabel(point));
      continue;
    }
    // Claimed before the unit is looked up: if UnitFor fails, the area still counts as used, so a
    // second point in it is logged as a repeat and the area is not listed as unnamed.
    solved->SetNextElement(area);
    // The true argument marks a label point, whose porost is lowered, so "A" and "a" lead to the
    // same stand.
    Tgis_ForestUnit* unit = UnitFor(point, true);
    if (!unit) continue;
    Attach(unit, area);
    if (transfer) {
      fixedArea_ = fixedAreaIndex_ = parcelCode_ = "0";
      ApplyForestItems(point, unit, area);
    }
    // Unlike in AreaMode, this step and the parcel link also run when there is no transfer model.
    AddToAreasLayer(unit);
    // Only the link is made in this mode: with no geometry and giveValues false, the parcel group
    // receives neither shape nor texts.
    LinkToParcels(point, unit, nullptr, false);
  }
  // Reports built areas that no point claimed. Holes are left out, since they are not expected to
  // carry a point of their own.
  if (TEntity* areas = builtAreas_.get())
    for (TElement* e : areas->Children())
      if (e && e->Is<TAreaElement>() && !e->IsOwnedBy(solved) && !static_cast<TAreaElement*>(e)->GetIsHole())
        Log().Add(kAreaUnnamed, FeatureLabel(e));
  if (Tgis_ForestModel* model = modelRef.get()) model->SetUpdateAll(true);
  Error = 0;
}

// Frees users before what they use: the finder, then the tree it searches, then the areas the tree
// indexes. Pieces that were never made are nil and skipped, so it also works before the first run
// and after one that stopped early.
void TCreateForestModel::FreeWorkPieces() {
  for (TElement* e : {static_cast<TElement*>(finder_.get()), static_cast<TElement*>(tree_.get()),
                      static_cast<TElement*>(builtAreas_.get()), static_cast<TElement*>(solved_.get())})
    if (e) FreeElement(e);
  finder_ = nullptr;
  tree_ = nullptr;
  builtAreas_ = nullptr;
  solved_ = nullptr;
}

// The static flag makes repeated calls harmless: the class is registered once.
void RegisterForestBuilderModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCreateForestModel::StaticClass());
}

}  // namespace sulka
