/*
 * Links the units of a forest layer to the parcel group found at the reference point of their
 * area, and collects units with no group or several in two result lists. DoIt holds the one
 * algorithm for both checks; the derived class only swaps the texts, the layer, the accepted unit
 * class and the link call through virtual methods. For a lookup the selector is given a point,
 * run, and then asked for its group. Messages are pumped while the loop runs, so the layer, the
 * model and both lists are held by references and tested again after each pump.
 */
#include "forestmodel/tools/forestparcelconnection.h"

#include <string>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "forestmodel/selectors.h"
#include "forestmodel/tools/layerhelpers.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_ForestParcelConnection";
constexpr int kParcelConnectionPumpStep = 50;

}  // namespace

// ---------------------------------------------------------------------------
// TCheckForestParcelDetailConnection

Tgis_ParcelModel* TCheckForestParcelDetailConnection::GetParcelModel() const {
  TElement* e = model_.get();
  return e ? e->As<Tgis_ParcelModel>() : nullptr;
}
void TCheckForestParcelDetailConnection::SetParcelModel(Tgis_ParcelModel* m) { model_ = m; }

const TCheckForestParcelDetailConnection::Texts& TCheckForestParcelDetailConnection::TextsOf() const {
  static const Texts texts{"Není nastavena vrstva ploch DETailu",
                           "Chyby propojení DETailu na parcely",
                           "Pod částí skupiny chybí parcela",
                           "Skupina ve více SKP",
                           " Skupin ve více SKP",
                           "por.sk ve více SKP"};
  return texts;
}

TGeometryElement* TCheckForestParcelDetailConnection::Unit(TElement* e) const {
  return e ? e->As<Tgis_PorostniSkupina>() : nullptr;
}

// The cast is unchecked because DoIt passes only what Unit returned, which is this class. A
// subclass that overrides Unit must override Link with the same class.
void TCheckForestParcelDetailConnection::Link(TGeometryElement* unit, Tgis_SkupinaParcel* group) const {
  static_cast<Tgis_PorostniSkupina*>(unit)->SetSkupinaParcel(group);
}

void TCheckForestParcelDetailConnection::DoIt() {
  const Texts& texts = TextsOf();
  if (!UnitLayer()) {
    Report(texts.noLayer, MsgKind::Error);
    return;
  }
  Owned<TParcelModelSelector> selector(new TParcelModelSelector());
  // A model set on the tool wins. Without one, the model the selector holds is stored in the tool,
  // so it stays set for later runs.
  if (GetParcelModel()) selector->SetParcelModel(GetParcelModel());
  else SetParcelModel(selector->GetParcelModel());
  if (!GetParcelModel()) {
    Report("Nelze najít Model parcel", MsgKind::Error);
    return;
  }
  ElementRef<TEntity> layer(UnitLayer());
  ElementRef<Tgis_ParcelModel> model(GetParcelModel());
  model->SetUpdateAll(true);

  Missing = 0;
  Multiple = 0;
  Updated = 0;
  int32_t withoutGeometry = 0, others = 0;
  StartProgress("Kontrola propojení Lesa a parcel", 0, layer->GetLastIndex());
  // Ends the progress on every way out, including the early returns in the loop below.
  ProgressEnd progressEnd(this);

  const layers::ProblemLists lists =
      layers::FreshProblemLists(this, texts.container, texts.missing, texts.multiple);
  ElementRef<TRectEntity> missingRef(lists.missing), multipleRef(lists.multiple);
  // False once any element the loop works on has gone. It has to be asked after each pump, before
  // the next use of these references.
  auto alive = [&] { return layer && model && missingRef && multipleRef; };

  auto progressText = [&] {
    ProgressText(IntToStr(Missing) + " SKP chybí a " + IntToStr(Multiple) + texts.multipleProgress);
    MessagePump().ProcessMessages();
  };
  // Looks up the group at one point, the area's reference point; the rest of the outline plays no
  // part. Gives null when the selector finds no group there.
  auto groupAt = [&](TGeometry* area) -> Tgis_SkupinaParcel* {
    selector->X = area->GetAbsRefX();
    selector->Y = area->GetAbsRefY();
    selector->DoIt();
    return selector->GetActualSkupinaParcel();
  };

  for (int i = 0; i < layer->GetCount(); ++i) {
    // Runs at elements 0, 50, 100 and so on. The layer may have become shorter during the pump, so
    // the index is compared with the count again before the element is read.
    if (i % kParcelConnectionPumpStep == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
      if (!alive()) return;
      if (i >= layer->GetCount()) break;
    }
    TGeometryElement* unit = Unit(layer->Children()[static_cast<size_t>(i)]);
    if (!unit) {
      ++others;
      continue;
    }
    TGeometry* geometry = unit->GetGeometry();
    if (!geometry) {
      ++withoutGeometry;
      continue;
    }
    // The unit is used again for its next part after progressText has pumped messages, so it needs
    // a reference of its own.
    ElementRef<TGeometryElement> unitRef(unit);
    ++Updated;
    // The first group found gets the link, and a different one ends the search. With parts on A,
    // on nothing and on B, the unit is linked to A, Missing and Multiple each rise by one, and
    // later parts are not looked at.
    if (auto* multi = geometry->As<TMultiAreaElement>()) {
      Tgis_SkupinaParcel* first = nullptr;
      for (int p = 0; p < multi->GetCount(); ++p) {
        auto* part = multi->GetPart(p) ? multi->GetPart(p)->As<TGeometry>() : nullptr;
        if (!part) continue;
        Tgis_SkupinaParcel* g = groupAt(part);
        if (!g) {
          missingRef->AddElement(unit);
          // Counts parts, not units: a unit with two parts on no group adds two.
          ++Missing;
          progressText();
          if (!alive() || !unitRef) return;
          continue;
        }
        if (!first) {
          first = g;
          Link(unit, g);
        } else if (g != first) {
          multipleRef->AddElement(unit);
          ++Multiple;
          progressText();
          // The unit itself need not be tested here, as the break leaves it without another use.
          if (!alive()) return;
          break;
        }
      }
    } else {
      Tgis_SkupinaParcel* g = groupAt(geometry);
      // Called even when no group was found, so a single area passes null to the unit in place of
      // its earlier group.
      Link(unit, g);
      if (!g) {
        missingRef->AddElement(unit);
        ++Missing;
        progressText();
        if (!alive()) return;
      }
    }
  }
  missingRef->ExtendByChildren();
  multipleRef->ExtendByChildren();

  // The count is of the units linked, not of the layer: elements of other
  // classes and units without geometry were left untouched and are named.
  std::string text = "Hotovo, " + IntToStr(Updated) + " ploch aktualizováno, " + IntToStr(Missing) +
                     " skupin parcel nenalezeno, " + IntToStr(Multiple) + texts.multipleDone;
  if (withoutGeometry > 0) text += "\r\nbez geometrie, nezměněno: " + IntToStr(withoutGeometry);
  if (others > 0) text += "\r\njiných prvků vrstvy, nezměněno: " + IntToStr(others);
  // Only the stand group check sets Error, to the sum of both counts: 2 missing and 1 multiple
  // give 3. In silent mode that number is the whole result and no text is shown.
  if (!Stands()) {
    Error = Missing + Multiple;
    if (SilentMode) return;
  }
  Report(text, MsgKind::Information);
}

// ---------------------------------------------------------------------------
// TCHeckForestParcelZAKConnection

const TCheckForestParcelDetailConnection::Texts& TCHeckForestParcelZAKConnection::TextsOf() const {
  static const Texts texts{"Není nastavena vrstva ploch ZAKu",
                           "Chyby propojení ZAKu na parcely",
                           "Pod částí porostu chybí parcela",
                           "Porost ve více SKP",
                           " Porostů ve více SKP",
                           "por. ve více SKP"};
  return texts;
}

// Other elements of the layer give null, which DoIt counts and passes over.
TGeometryElement* TCHeckForestParcelZAKConnection::Unit(TElement* e) const {
  return e ? e->As<Tgis_Porost>() : nullptr;
}

// Relies on Unit above having accepted only Tgis_Porost.
void TCHeckForestParcelZAKConnection::Link(TGeometryElement* unit, Tgis_SkupinaParcel* group) const {
  static_cast<Tgis_Porost*>(unit)->SetSkupinaParcel(group);
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TCheckForestParcelDetailConnection, kUnit) {
  using C = TCheckForestParcelDetailConnection;
  b.Object<TEntity, &C::GetDetLayer, &C::SetDetLayer>("DetLayer").Never();
  b.Object<Tgis_ParcelModel, &C::GetParcelModel, &C::SetParcelModel>("ParcelModel").Never();
  b.Boolean<&C::SilentMode, &C::SilentMode>("SilentMode");
  b.Integer<&C::Missing, &C::Missing>("Missing").Never();
  b.Integer<&C::Multiple, &C::Multiple>("Multiple").Never();
  b.Integer<&C::Updated, &C::Updated>("Updated").Never();
}

SULKA_DEFINE_CLASS(TCHeckForestParcelZAKConnection, kUnit) {
  using C = TCHeckForestParcelZAKConnection;
  b.Object<TEntity, &C::GetZAKLayer, &C::SetZAKLayer>("ZAKLayer").Never();
}

// The flag makes repeated calls harmless: the classes are registered on the first one only.
void RegisterForestParcelConnectionModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCheckForestParcelDetailConnection::StaticClass());
  RegisterElementClass(TCHeckForestParcelZAKConnection::StaticClass());
}

}  // namespace sulka
