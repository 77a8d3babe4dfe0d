/*
 * Ties map elements to stand groups by looking up reference points. The check walks the detail
 * layer, asks a selector which stand lies at each group's point (or at the point of each part of a
 * multi-area), moves the group under that stand and lists the groups with no stand or with
 * several. The other tool puts the detail layer into a quad tree and asks it for the group under
 * each felling area. Both let messages run in the middle of their loops, so they hold the layers
 * in ElementRef and test these again before going on.
 */
#include "forestmodel/tools/forestconnection.h"

#include <string>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "forestmodel/features.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/selectors.h"
#include "forestmodel/tools/layerhelpers.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_ForestConnection";
constexpr int kConnectionPumpStep = 50;

// The first character of a UTF-8 name; empty for an empty name.
std::string FirstCharacter(const std::string& name) {
  if (name.empty()) return {};
  // Takes the lead byte and then the continuation bytes, whose two top bits are 10. "Č1" is C4 8C
  // 31: 8C belongs to the letter, 31 does not, so n ends at 2 and a letter is never cut in half.
  size_t n = 1;
  while (n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) ++n;
  return name.substr(0, n);
}

// Where a geometry is looked up: its reference point.
void ReferencePoint(TRectEntity* e, double& x, double& y) {
  x = e->GetAbsRefX();
  y = e->GetAbsRefY();
}

}  // namespace

// ---------------------------------------------------------------------------
// TCheckForestConnection

Tgis_ForestModel* TCheckForestConnection::GetForestModel() const {
  // The reference is kept as a plain TElement, because the header only declares the model class;
  // the cast is made here at each read.
  TElement* e = model_.get();
  return e ? e->As<Tgis_ForestModel>() : nullptr;
}
void TCheckForestConnection::SetForestModel(Tgis_ForestModel* m) { model_ = m; }

void TCheckForestConnection::DoIt() {
  // The failure value stands until the last lines of the run, so each early return, also one for a
  // layer or model freed midway, leaves Error at 1.
  Error = 1;
  if (!GetDetLayer()) {
    Report("Není nastavena vrstva ploch DETailu", MsgKind::Error);
    return;
  }
  Owned<TForestModelSelector> selector(new TForestModelSelector());
  selector->SetFrameClass(&Tgis_Porost::StaticClass());
  // A model set by the caller decides where the selector looks. Without one the selector's own
  // model is taken and stored in the tool, so that later steps and the next run use the same.
  if (GetForestModel()) selector->SetForestModel(GetForestModel());
  else SetForestModel(selector->GetForestModel());
  if (!GetForestModel()) {
    Report("Nelze najít Model LHC", MsgKind::Error);
    return;
  }
  // The run has references of its own: setting another layer or model on the tool while messages
  // run does not swap the one being walked.
  ElementRef<TEntity> layer(GetDetLayer());
  ElementRef<Tgis_ForestModel> model(GetForestModel());
  model->SetUpdateAll(true);

  Missing = Multiple = Updated = WithoutGeometry = 0;
  int32_t others = 0;
  StartProgress("Kontrola propojení Lesa(DET) a Lesa(ZAK)", 0, layer->GetLastIndex());
  ProgressEnd progressEnd(this);

  const layers::ProblemLists lists = layers::FreshProblemLists(
      this, "Chyby propojení DETailu na ZAK", "Pod částí skupiny chybí porost", "Skupina ve více porostech");
  ElementRef<TRectEntity> missingRef(lists.missing), multipleRef(lists.multiple);
  // Tests what the loop needs after messages have run: the walked layer, the model and the two
  // lists.
  auto alive = [&] { return layer && model && missingRef && multipleRef; };

  // Lists the group, counts it and shows the counts. It lets messages run at the end, so each
  // caller must test alive() straight after it, before it touches the layer or the lists again.
  auto problem = [&](TRectEntity* list, TElement* group, int32_t& counter) {
    list->AddElement(group);
    ++counter;
    ProgressText(IntToStr(Missing) + " Porostů chybí a " + IntToStr(Multiple) + " Skupin ve více porostech");
    MessagePump().ProcessMessages();
  };
  // X and Y are the selector's input and must be set before its DoIt. The answer is null when
  // nothing lies at the point or when the unit found is no stand.
  auto standAt = [&](TRectEntity* geometry) -> Tgis_Porost* {
    ReferencePoint(geometry, selector->X, selector->Y);
    selector->DoIt();
    Tgis_ForestUnit* found = selector->GetActualFrame();
    return found ? found->As<Tgis_Porost>() : nullptr;
  };
  // Moves the group under its stand. With FixPorost, a group that came from stand "b" and now lies
  // in stand "c" of some sub-compartment goes to stand "b" of that sub-compartment, made if need
  // be. If no such stand can be had, the found one is used.
  auto attach = [&](Tgis_PorostniSkupina* group, Tgis_Porost* found, const std::string& letter) {
    Tgis_Porost* target = found;
    // A group that had no stand has no letter to look for: it goes under
    // the stand found rather than under a stand named by a blank.
    if (FixPorost && !letter.empty()) {
      if (Tgis_Dilec* dilec = found->Get_Dilec()) {
        // Must come before FindOrCreatePorost, which is given the letter alone and not the
        // sub-compartment to work in.
        model->SetActualDilec(dilec);
        if (Tgis_Porost* named = model->FindOrCreatePorost(letter)) target = named;
      }
    }
    // A group already in place is left alone and not counted, so Updated holds real moves.
    if (group->Get_Porost() == target) return;
    group->Set_Porost(target);
    ++Updated;
  };

  for (int i = 0; i < layer->GetCount(); ++i) {
    // Messages run at elements 0, 50, 100 and so on. They may free the layer or shorten it, hence
    // the test of both before the element is read.
    if (i % kConnectionPumpStep == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
      if (!alive()) return;
      if (i >= layer->GetCount()) break;
    }
    auto* group = layer->Children()[static_cast<size_t>(i)]->As<Tgis_PorostniSkupina>();
    if (!group) {
      ++others;
      continue;
    }
    Tgis_Porost* old = group->Get_Porost();
    // Read before attach changes the parent: afterwards the old stand's letter could no longer be
    // had from the group.
    const std::string letter = old ? FirstCharacter(old->GetName()) : std::string();
    TGeometry* geometry = group->GetGeometry();
    if (!geometry) {
      ++WithoutGeometry;
      continue;
    }
    // The loop over parts goes on with the same group after a report, so there the group itself
    // must be tested too, not just the layers.
    ElementRef<Tgis_PorostniSkupina> groupRef(group);
    if (auto* multi = geometry->As<TMultiAreaElement>()) {
      Tgis_Porost* first = nullptr;
      // The first part that finds a stand places the group; later parts are only compared with it.
      // With parts in stand a, in none, in a and in b, the group goes to a, Missing grows by one
      // and Multiple by one. Missing counts parts, so one group can be counted and listed more
      // than once; Multiple counts a group once, as the loop ends there.
      for (int p = 0; p < multi->GetCount(); ++p) {
        auto* part = multi->GetPart(p) ? multi->GetPart(p)->As<TGeometry>() : nullptr;
        if (!part) continue;
        Tgis_Porost* stand = standAt(part);
        if (!stand) {
          problem(missingRef.get(), group, Missing);
          if (!alive() || !groupRef) return;
          continue;
        }
        if (!first) {
          first = stand;
          attach(group, stand, letter);
        } else if (stand != first) {
          problem(multipleRef.get(), group, Multiple);
          if (!alive()) return;
          break;
        }
      }
    } else if (Tgis_Porost* stand = standAt(geometry)) {
      attach(group, stand, letter);
    } else {
      problem(missingRef.get(), group, Missing);
      if (!alive()) return;
    }
  }
  missingRef->RecalculateBounds();
  multipleRef->RecalculateBounds();
  selector.reset();

  // The count is of the groups that moved to another stand; groups without
  // geometry and elements of other classes were left as they were.
  std::string text = "Hotovo, " + IntToStr(Updated) + " ploch aktualizováno, " + IntToStr(Missing) +
                     " porostů nenalezeno, " + IntToStr(Multiple) + "por.sk ve více porostech";
  if (WithoutGeometry > 0) text += "\r\nbez geometrie, nezměněno: " + IntToStr(WithoutGeometry);
  if (others > 0) text += "\r\njiných prvků vrstvy, nezměněno: " + IntToStr(others);
  Error = 0;
  Report(text, MsgKind::Information);
}

// ---------------------------------------------------------------------------
// TFindDETforTEZ

void TFindDETforTEZ::DoIt() {
  if (!GetDET() || !GetTEZ()) {
    Report("Chybí jedna z vrstev DET nebo TEZ", MsgKind::Error);
    return;
  }
  ElementRef<TEntity> det(GetDET()), tez(GetTEZ());
  Owned<TElement> tree;
  {
    // The inner block frees the building tool as soon as the tree is made; the tree passes to the
    // outer owner, because the finder needs it for the whole loop.
    Owned<TAddEntityToQTree> add(new TAddEntityToQTree());
    add->SetInput(det.get());
    add->DoIt();
    add->EndProgress();
    tree.reset(add->GetOutput());
  }
  // Either layer may have gone while the tree was built.
  if (!det || !tez) return;
  Owned<TFindRectEntityInQTreeByXY> finder(new TFindRectEntityInQTreeByXY());
  finder->SetInput(tree.get());

  Assigned = 0;
  StartProgress("Zařazování těžebních ploch ke skupinám", 0, tez->GetLastIndex());
  ProgressEnd progressEnd(this);
  ProgressText("0/0");
  for (int i = 0; i < tez->GetCount(); ++i) {
    SetProgress(i);
    auto* area = tez->Children()[static_cast<size_t>(i)]->As<Tgis_UserAreaElement>();
    if (!area) continue;
    TGeometry* geometry = area->GetGeometry();
    // An area without geometry is looked up by its own reference point instead.
    ReferencePoint(geometry ? static_cast<TRectEntity*>(geometry) : area, finder->X, finder->Y);
    finder->DoIt();
    TElement* found = finder->GetOutput();
    auto* group = found ? found->As<Tgis_PorostniSkupina>() : nullptr;
    // A user area is no stand group of the detail map: taken as one, an
    // area could become its own group.
    if (!group || group->Is<Tgis_UserAreaElement>()) continue;
    area->Set_Skupina(group);
    ++Assigned;
    // Attached areas against layer elements passed: "2/5" means two attached among the first five
    // elements, those of other classes included.
    ProgressText(IntToStr(Assigned) + "/" + IntToStr(i + 1));
    MessagePump().ProcessMessages();
    // The layers may be freed while messages run; the tree would then
    // point at groups that are gone.
    if (!det || !tez || i >= tez->GetCount()) return;
  }
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TCheckForestConnection, kUnit) {
  using C = TCheckForestConnection;
  b.Object<TEntity, &C::GetDetLayer, &C::SetDetLayer>("DetLayer").Never();
  b.Object<Tgis_ForestModel, &C::GetForestModel, &C::SetForestModel>("ForestModel").Never();
  b.Boolean<&C::FixPorost, &C::FixPorost>("FixPorost");
}

SULKA_DEFINE_CLASS(TFindDETforTEZ, kUnit) {
  using C = TFindDETforTEZ;
  b.Object<TEntity, &C::GetDET, &C::SetDET>("DET").Never();
  b.Object<TEntity, &C::GetTEZ, &C::SetTEZ>("TEZ").Never();
}

void RegisterForestConnectionModule() {
  // Makes later calls return at once, so the classes are registered a single time.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCheckForestConnection::StaticClass());
  RegisterElementClass(TFindDETforTEZ::StaticClass());
}

}  // namespace sulka
