#include "forestmodel/builders/featurebuilders.h"

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "forestmodel/features.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "forestmodel/selectors.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_CreateFeatureModels";

// What the runs' logs say, one line each.
// Layers hold every kind of feature; those of other kinds are for other
// builders, so the protocol notes them and the user is not asked to look.
constexpr const char* kFeatureOtherGroup = "prvky jiného druhu, než určuje AreasGroup, ponechány stranou";
constexpr const char* kOtherHighGroup =
    "plochy jiného druhu, než je nastaven pro lesní hospodářské celky, oddělení a dílce, ponechány stranou";
constexpr const char* kNoGeometry = "prvky bez geometrie nepřevzal žádný prvek modelu";
constexpr const char* kTezWithoutGroup =
    "plochy těžby mimo porostní skupiny s neúplnými atributy nepřevzala žádná porostní skupina";
constexpr const char* kTezLost = "plochy těžby bez porostní skupiny se bez přenosového modelu a vrstvy ploch nezachovaly";
constexpr const char* kTypeNotKept = "plochy lesních typů se bez přenosového modelu a vrstvy ploch nezachovaly";
constexpr const char* kNoDistrictName = "plochy revírů bez názvu revíru nepřevzal žádný revír";
constexpr const char* kNoDilecName = "plochy dílců bez názvu dílce nepřevzal žádný dílec";
constexpr const char* kNoUnit = "pro plochy nešlo najít ani založit jednotku";

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The geometry of a feature, or null with its lack logged.
TGeometry* GeometryOrLog(BuildLog& log, const TGeometryElement* feature) {
  TGeometry* g = feature->GetGeometry();
  if (!g) log.Add(kNoGeometry, FeatureLabel(feature));
  return g;
}

// The geometry of a feature the areas are built from: one of the areas'
// group, with a geometry; else null with the reason logged.
TGeometry* AreaGeometry(BuildLog& log, const TGeometryElement* feature, int32_t areasGroup) {
  if (feature->GetGroup() != areasGroup) {
    log.Add(kFeatureOtherGroup, FeatureLabel(feature), true);
    return nullptr;
  }
  return GeometryOrLog(log, feature);
}

std::string AttributeText(TElement* feature, const std::string& property) {
  return property.empty() ? std::string() : TrimSpaces(feature->GetPropertyText(property));
}

// A number attribute; missing or empty reads 0, a text that is no number
// reads 0 and is logged.
int32_t AttributeNumber(BuildLog& log, TElement* feature, const std::string& property, const char* what) {
  if (property.empty()) return 0;
  const std::string text = TrimSpaces(feature->GetPropertyText(property));
  int32_t value = 0;
  if (text.empty() || TryStrToIntVal(text, value)) return value;
  log.Add(std::string("klíč ") + what + " (" + property + ") není číslo, čte se jako 0",
          FeatureLabel(feature) + " \"" + text + "\"");
  return 0;
}

// The features of one class a container held before a run, by box, so that
// a run finds what an earlier one added without a scan per feature. Only
// what was there before counts: two features of one run at one place are
// two features.
class ShapeIndex {
 public:
  void Fill(TEntity* container, const ElementClass& cls) {
    if (!container) return;
    for (TElement* e : container->Children())
      if (auto* f = e && e->InheritsFrom(cls) ? e->As<TGeometryElement>() : nullptr; f && !f->GetNoGeometry())
        byBox_.emplace(KeyOf(f), ElementRef<TGeometryElement>(f));
  }
  bool Holds(const TGeometry* g) const {
    auto [from, to] = byBox_.equal_range(KeyOf(g));
    for (auto it = from; it != to; ++it)
      if (TGeometryElement* f = it->second.get(); f && HoldsGeometryPart(f, g)) return true;
    return false;
  }

 private:
  struct Key {
    double minX, minY, maxX, maxY;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      size_t h = std::hash<double>()(k.minX);
      for (double v : {k.minY, k.maxX, k.maxY}) h = h * 1000003u ^ std::hash<double>()(v);
      return h;
    }
  };
  static Key KeyOf(const TRectEntity* r) { return {r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY()}; }
  std::unordered_multimap<Key, ElementRef<TGeometryElement>, KeyHash> byBox_;
};

// Whether a felling area of the same shape hangs below the stand group.
bool GroupHoldsFelling(Tgis_PorostniSkupina* group, const TGeometry* g) {
  TElement* found = group->FindElementByClass(Tgis_TezbaCollection::StaticClass());
  TEntity* felling = found ? found->AsEntity() : nullptr;
  if (!felling) return false;
  for (TElement* e : felling->Children())
    if (auto* f = e ? e->As<TGeometryElement>() : nullptr; f && HoldsGeometryPart(f, g)) return true;
  return false;
}

// Extends the boxes of the units that have no geometry of their own: a
// unit's box is its geometry's, which a box extension would change.
void ExtendUnitBoxes(std::initializer_list<TRectEntity*> units, TElement* by) {
  for (TRectEntity* u : units) {
    if (!u) continue;
    if (auto* f = u->As<TGeometryElement>(); f && !f->GetNoGeometry()) continue;
    u->UpdateByElement(by);
  }
}
}  // namespace

// ---------------------------------------------------------------------------
// TCreateTEZModel

void TCreateTEZModel::TransferToModel() {
  LogFlush flush{this};
  Error = 1;
  if (!HasFeatures()) return;
  Points();
  Areas();
}

void TCreateTEZModel::Points() {
  TGeometryElementCollection* points = LayerCollection("PNT", TPointCollection::StaticClass());
  if (!points) return;
  TEntity* target = GetPointsLayer();
  if (!target) {
    Tell(": Není nastavena entita pro body");
    return;
  }
  ShapeIndex known;
  known.Fill(target, TTEZBod::StaticClass());
  // Felling points are taken whatever their group.
  for (TElement* e : points->Children()) {
    auto* feature = e ? e->As<TGeometryElement>() : nullptr;
    if (!feature) continue;
    TGeometry* g = GeometryOrLog(Log(), feature);
    if (!g) continue;
    if (known.Holds(g)) continue;
    Owned<TTEZBod> point(new TTEZBod());
    point->SetGeometry(g);
    PlainTransfer(feature, point.get(), FeatureLabel(feature));
    AddToTarget(target, point.release());
  }
}

Tgis_PorostniSkupina* TCreateTEZModel::GroupByAttributes(TElement* source) {
  BuildLog& log = Log();
  const int32_t lhc = AttributeNumber(log, source, LHCPropertyName, "LHC");
  const int32_t ls = std::max(1, AttributeNumber(log, source, LSPropertyName, "LS"));
  const int32_t oddeleni = AttributeNumber(log, source, OddeleniPropertyName, "oddělení");
  std::string dilec = AttributeText(source, DilecPropertyName);
  const std::string porost = AttributeText(source, PorostPropertyName);
  const std::string skupina = AttributeText(source, SkupinaPropertyName);
  // The stand's name as it is: felling areas name the stand exactly.
  if (dilec.empty() || !IsAsciiLetter(dilec[0])) dilec = porost;
  UseAttributes = lhc >= 1 && oddeleni >= 1 && !porost.empty() && IsAsciiLetter(porost[0]) && !skupina.empty();
  if (!UseAttributes) return nullptr;
  Tgis_ForestModel* model = GetForestModel();
  return model ? model->FindOrCreateSkupinaByPath(lhc, ls, oddeleni, dilec, porost, skupina) : nullptr;
}

void TCreateTEZModel::Areas() {
  ElementRef<TGeometryElementCollection> areasRef(LayerCollection("ARE", TAreaCollection::StaticClass()));
  if (!areasRef) return;
  ElementRef<Tgis_ForestModel> modelRef(GetForestModel());
  if (!modelRef) {
    Report(Comment + ": Není nastaven lesní model", MsgKind::Warning);
    return;
  }
  const bool transfer = !GetNoTransferModel();
  ElementRef<TEntity> layerRef(GetAreasLayer());
  ShapeIndex inLayer;
  inLayer.Fill(layerRef.get(), TTEZPlocha::StaticClass());
  ElementRef<TForestModelSelector> selectorRef(GetSelector());
  // The selector searches the project's forest model as it is now (a
  // project opened since the last run brings another one), whatever model
  // this run fills, and keeps no unit of an earlier run.
  selectorRef->RefreshModel();
  selectorRef->SetActualFrame(nullptr);
  selectorRef->SetFrameClass(&Tgis_PorostniSkupina::StaticClass());

  const int count = areasRef->GetCount();
  LoopMaximum(count);
  for (int i = 0; i < count; ++i) {
    if (i % kProgressStep == 0) {
      Step(i);
      // Window messages ran: what the loop works on may be gone.
      if (!areasRef || !modelRef || GetForestModel() != modelRef.get() || !selectorRef) return;
    }
    TGeometryElementCollection* areas = areasRef.get();
    if (i >= areas->GetCount()) break;
    auto* feature = areas->Children()[static_cast<size_t>(i)]->As<TGeometryElement>();
    if (!feature) continue;
    TGeometry* g = AreaGeometry(Log(), feature, AreasGroup);
    if (!g) continue;
    Owned<TTEZPlocha> area(new TTEZPlocha());
    area->SetGeometry(g);

    TForestModelSelector* selector = selectorRef.get();
    selector->X = area->GetAbsRefX();
    selector->Y = area->GetAbsRefY();
    selector->DoIt();
    TElement* found = selector->GetActualFrame();
    Tgis_PorostniSkupina* group = found ? found->As<Tgis_PorostniSkupina>() : nullptr;
    if (!group) {
      group = GroupByAttributes(feature);
      if (group) {
        Tgis_ForestModel* model = modelRef.get();
        ExtendUnitBoxes({group, model->GetActualPorost(), model->GetActualDilec(), model->GetActualOddeleni(),
                         model->GetActualLS(), model->GetActualLHC(), model},
                        area.get());
      }
    }
    // A run over a layer read before finds its areas in place.
    if (group ? GroupHoldsFelling(group, g) : inLayer.Holds(g)) continue;
    if (!group) Log().Add(kTezWithoutGroup, FeatureLabel(feature));

    TTEZPlocha* kept = nullptr;
    if (group) {
      area->Set_Skupina(group);
      kept = area.release();
    }
    TEntity* layer = layerRef.get();
    if (transfer) {
      PlainTransfer(feature, kept ? kept : area.get(), FeatureLabel(feature));
      if (layer) {
        TTEZPlocha* a = kept ? kept : area.release();
        if (!a->IsOwnedBy(layer)) AddToTarget(layer, a);
        kept = a;
      }
    }
    if (!kept) Log().Add(kTezLost, FeatureLabel(feature));
  }
  Error = 0;
}

// ---------------------------------------------------------------------------
// TCreateSRFModel

void TCreateSRFModel::TransferToModel() {
  LogFlush flush{this};
  Error = 1;
  if (!HasFeatures()) {
    PostText(this, MessageCode::ProtocolText, Comment + ": Nebyla nalezena žádná data která by stála za import");
    return;
  }
  struct Kind {
    const char* layer;
    const ElementClass& source;
    TEntity* target;
    const char* missing;
    bool ofAreasGroup;
    std::function<TGeometryElement*()> make;
    const ElementClass& made;
  };
  const Kind kinds[] = {
      {"ARE", TAreaCollection::StaticClass(), GetAreasLayer(), ": Není nastavena entita pro Plochy", true,
       [] { return new TSRFPlocha(); }, TSRFPlocha::StaticClass()},
      {"PNT", TPointCollection::StaticClass(), GetPointsLayer(), ": Není nastavena entita pro body", false,
       [] { return new TSRFBod(); }, TSRFBod::StaticClass()},
  };
  for (const Kind& k : kinds) {
    TGeometryElementCollection* source = LayerCollection(k.layer, k.source);
    if (!source) continue;
    if (!k.target) {
      Tell(k.missing);
      continue;
    }
    ShapeIndex known;
    known.Fill(k.target, k.made);
    for (TElement* e : source->Children()) {
      auto* feature = e ? e->As<TGeometryElement>() : nullptr;
      if (!feature) continue;
      TGeometry* g = k.ofAreasGroup ? AreaGeometry(Log(), feature, AreasGroup) : GeometryOrLog(Log(), feature);
      if (!g) continue;
      if (known.Holds(g)) continue;
      Owned<TGeometryElement> made(k.make());
      made->SetGeometry(g);
      PlainTransfer(feature, made.get(), FeatureLabel(feature));
      AddToTarget(k.target, made.release());
    }
  }
  Error = 0;
}

// ---------------------------------------------------------------------------
// TCreateTYPModel

void TCreateTYPModel::TransferToModel() {
  LogFlush flush{this};
  Error = 1;
  if (!HasFeatures()) return;
  if (!HandOnLines()) return;
  ElementRef<TGeometryElementCollection> areasRef(LayerCollection("ARE", TAreaCollection::StaticClass()));
  if (!areasRef) return;
  const bool transfer = !GetNoTransferModel();
  ElementRef<TEntity> layerRef(GetAreasLayer());
  ShapeIndex inLayer;
  inLayer.Fill(layerRef.get(), Tgis_LT::StaticClass());
  const int count = areasRef->GetCount();
  LoopMaximum(count);
  for (int i = 0; i < count; ++i) {
    if (i % kProgressStep == 0) {
      Step(i);
      if (!areasRef) return;
    }
    TGeometryElementCollection* areas = areasRef.get();
    if (i >= areas->GetCount()) break;
    auto* feature = areas->Children()[static_cast<size_t>(i)]->As<TGeometryElement>();
    if (!feature) continue;
    TGeometry* g = AreaGeometry(Log(), feature, AreasGroup);
    if (!g) continue;
    // Only a transfer model puts the polygon anywhere: without one, or
    // without a layer to put it in, nothing would hold it.
    TEntity* layer = layerRef.get();
    if (!transfer || !layer) {
      Log().Add(kTypeNotKept, FeatureLabel(feature));
      continue;
    }
    if (inLayer.Holds(g)) continue;
    Owned<Tgis_LT> type(new Tgis_LT());
    type->SetNextGeometry(g);
    TStringListElement* model = GetTransferModel();
    for (int j = 0; j < model->GetCount(); ++j) {
      const std::string name = ItemName(model, j);
      const std::string value = model->GetValue(j);
      if (name.empty() || value.empty()) continue;
      // "DYNAMIC" copies the attribute under its own name; the guarded
      // write gives the polygon its attribute bag when it needs one.
      const std::string& from = SameTextAscii(name, "DYNAMIC") ? value : name;
      WriteTransferred(type.get(), value, feature->GetPropertyText(from), FeatureLabel(feature));
    }
    AddToTarget(layer, type.release());
  }
  Error = 0;
}

// ---------------------------------------------------------------------------
// TCreateREV

void TCreateREV::TransferToModel() {
  LogFlush flush{this};
  // The error number stays as the reading left it: this step sets none.
  if (!HandOnLines()) return;
  TGeometryElementCollection* areas = LayerCollection("ARE", TAreaCollection::StaticClass());
  if (!areas) return;
  TEntity* layer = GetAreasLayer();
  if (!layer) {
    Tell(": Není nastavena entita pro Plochy");
    return;
  }
  // The districts of the layer by name, case ignored. A district's Name is
  // its number, so its text name is kept in REV_NAZ and found there too.
  std::unordered_map<std::string, ElementRef<Tgis_ForestUnit>> byName;
  auto remember = [&byName](Tgis_ForestUnit* u) {
    auto* ls = u->As<Tgis_LS>();
    if (ls && !ls->Nazev.empty()) byName.emplace(UpperCase(ls->Nazev), ElementRef<Tgis_ForestUnit>(u));
    // A district named by a text has number 0, which names no district.
    if (!ls || ls->GetCislo() != 0) byName.emplace(UpperCase(u->GetName()), ElementRef<Tgis_ForestUnit>(u));
  };
  for (TElement* e : layer->Children())
    if (auto* u = e ? e->As<Tgis_ForestUnit>() : nullptr) remember(u);

  for (TElement* e : areas->Children()) {
    auto* feature = e ? e->As<TGeometryElement>() : nullptr;
    if (!feature) continue;
    TGeometry* g = AreaGeometry(Log(), feature, AreasGroup);
    if (!g) continue;
    const std::string name = AttributeText(feature, RevPropertyName);
    if (name.empty()) {
      Log().Add(kNoDistrictName, FeatureLabel(feature));
      continue;
    }
    auto it = byName.find(UpperCase(name));
    Tgis_ForestUnit* district = it != byName.end() ? it->second.get() : nullptr;
    if (!district) {
      Owned<Tgis_LS> made(new Tgis_LS());
      made->SetName(name);  // a number becomes the district's number
      made->Nazev = name;
      made->SetNextGeometry(g);
      district = made.release();
      AddToTarget(layer, district);
      remember(district);
    } else if (!HoldsGeometryPart(district, g)) {
      district->SetNextGeometry(g);
      if (auto* rect = layer->As<TRectEntity>()) rect->UpdateByElement(district);
    } else {
      continue;  // taken by an earlier run
    }
    PlainTransfer(feature, district, FeatureLabel(feature));
  }
}

// ---------------------------------------------------------------------------
// TCreateSimpleHighLevelForestModel

void TCreateSimpleHighLevelForestModel::TransferToModel() {
  LogFlush flush{this};
  Error = 1;
  if (!HasFeatures()) return;
  ElementRef<Tgis_ForestModel> modelRef(GetForestModel());
  if (!modelRef) {
    Report(Comment + ": Není nastaven lesní model", MsgKind::Warning);
    return;
  }
  SetProgress(0);
  ElementRef<TGeometryElementCollection> areasRef(LayerCollection("ARE", TAreaCollection::StaticClass()));
  if (!areasRef) return;
  BuildLog& log = Log();
  const int count = areasRef->GetCount();
  LoopMaximum(count);
  for (int i = 0; i < count; ++i) {
    if (i % kProgressStep == 0) {
      Step(i);
      if (!areasRef || !modelRef || GetForestModel() != modelRef.get()) return;
    }
    TGeometryElementCollection* areas = areasRef.get();
    if (i >= areas->GetCount()) break;
    auto* feature = areas->Children()[static_cast<size_t>(i)]->As<TGeometryElement>();
    if (!feature) continue;
    // The tests go unit, compartment, sub-compartment: a group number two
    // of them share counts as the first.
    const int32_t group = feature->GetGroup();
    const bool isLHC = group == LHCGroup;
    const bool isOddeleni = !isLHC && group == OddeleniGroup;
    if (!isLHC && !isOddeleni && group != DilecGroup) {
      log.Add(kOtherHighGroup, FeatureLabel(feature), true);
      continue;
    }
    TGeometry* g = GeometryOrLog(log, feature);
    if (!g) continue;
    Tgis_ForestModel* model = modelRef.get();
    Tgis_ForestUnit* unit = model->FindOrCreateLHC(AttributeNumber(log, feature, LHCPropertyName, "LHC"));
    if (!isLHC) {
      model->FindOrCreateLS(std::max(1, AttributeNumber(log, feature, LSPropertyName, "LS")));
      unit = model->FindOrCreateOddeleni(AttributeNumber(log, feature, OddeleniPropertyName, "oddělení"));
      if (unit && !isOddeleni) {
        const std::string name = AttributeText(feature, DilecPropertyName);
        if (name.empty()) {
          log.Add(kNoDilecName, FeatureLabel(feature));
          continue;
        }
        unit = model->FindOrCreateDilec(name);
      }
    }
    if (!unit) {
      log.Add(kNoUnit, FeatureLabel(feature));
      continue;
    }
    if (!HoldsGeometryPart(unit, g)) unit->SetNextGeometry(g);
  }
  if (Tgis_ForestModel* model = modelRef.get()) model->SetUpdateAll(true);
  Error = 0;
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TCreateTEZModel, kUnit) {
  b.Integer<&TCreateTEZModel::AreasGroup, &TCreateTEZModel::AreasGroup>("AreasGroup");
}

SULKA_DEFINE_CLASS(TCreateSRFModel, kUnit) {
  b.Integer<&TCreateSRFModel::AreasGroup, &TCreateSRFModel::AreasGroup>("AreasGroup");
}

SULKA_DEFINE_CLASS(TCreateTYPModel, kUnit) {
  b.Integer<&TCreateTYPModel::AreasGroup, &TCreateTYPModel::AreasGroup>("AreasGroup");
}

SULKA_DEFINE_CLASS(TCreateREV, kUnit) {
  b.Integer<&TCreateREV::AreasGroup, &TCreateREV::AreasGroup>("AreasGroup");
  b.String<&TCreateREV::RevPropertyName, &TCreateREV::RevPropertyName>("RevPropertyName");
}

SULKA_DEFINE_CLASS(TCreateSimpleHighLevelForestModel, kUnit) {
  using C = TCreateSimpleHighLevelForestModel;
  b.Integer<&C::LHCGroup, &C::LHCGroup>("LHCGroup");
  b.Integer<&C::OddeleniGroup, &C::OddeleniGroup>("OddeleniGroup");
  b.Integer<&C::DilecGroup, &C::DilecGroup>("DilecGroup");
}

void RegisterFeatureBuilderModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCreateTEZModel::StaticClass());
  RegisterElementClass(TCreateSRFModel::StaticClass());
  RegisterElementClass(TCreateTYPModel::StaticClass());
  RegisterElementClass(TCreateREV::StaticClass());
  RegisterElementClass(TCreateSimpleHighLevelForestModel::StaticClass());
}

}  // namespace sulka
